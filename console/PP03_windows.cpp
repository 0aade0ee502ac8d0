/*
 * Paints three windows from shared state and record files, keeping much of the display state in
 * the controls themselves. PP02 polls a shared job number with a timer, repaints when it changes
 * and closes when it drops below 1. DD120 spreads shared band counters over 120 bottle cells and
 * opens ddadd on request. In ddadd the click handlers set the minimum deviation, the highlights or
 * the anchor caption in Label1[0] and then call prints, which reads these back and fills both the
 * rows and the counts. The anchor therefore has to be written before prints runs.
 */
#include "console/PP03_windows.h"

#include <cmath>
#include <vector>

#include "common/vbdat.h"
#include "console/PP03.h"
#include "console/plsdat.h"
#include "platform/text/text.h"

namespace {

constexpr int kBlack = 0, kLightGrey = 7, kGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
              kLightRed = 12, kYellow = 14;

// The text arrives in the shared TextStoreResult, so it is copied out here before another lookup
// can replace it. A failed lookup gives an empty caption instead of the previous text.
std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 0;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return text::Trim(vbdat::G().TextStoreResult);
}

// Zero becomes a dash, which Label8_Click later parses as no count, so a bottle without records
// cannot be selected.
std::string CountText(int v) { return v == 0 ? "-" : text::Format(v, "##0"); }

}  // namespace

// --- PP02: job status ---------------------------------------------------------------------------

PP02::PP02() : Form("PP02") {
  SetDefaultTitle("工作狀態 Job status");
  SetSize(9000, 7000);
  Command1.SetCaption("END");
  Label2[7].SetCaption("加水 Water (g)");
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this] {
    // Stopped before unloading, so that no further tick works on a closing window.
    Timer1.SetInterval(0);
    Unload();
  });
}

void PP02::Form_Load() {
  auto& a = forms::app();
  Move((a.ScreenWidth() - Width()) / 2 - 1200, (a.ScreenHeight() - Height()) / 2 - 2900);
  // Valid job records start at 1, so 0 makes the first tick see a change and paint.
  ShownRecord = 0;
}

// Closes at once when no job is selected. Otherwise it only fills the captions and starts the
// timer; the first tick does the painting.
void PP02::Form_Activate() {
  if (PP03shared::S().StatusJobRecord < 1) {
    Unload();
    return;
  }
  SetCaption(Catalogue(661));
  for (int k = 0; k <= 5; ++k) Label2[k].SetCaption(Catalogue(static_cast<int16_t>(662 + k)));
  Command1.SetCaption(Catalogue(668));
  Timer1.SetInterval(50);
}

void PP02::Timer1_Timer() {
  const int32_t r = PP03shared::S().StatusJobRecord;
  if (r < 1) {
    Timer1.SetInterval(0);
    Unload();
    return;
  }
  // The job is read and its bottles are chosen once per selection, not on each tick.
  if (r != ShownRecord) {
    Clear();
    printa();
  }
}

void PP02::Clear() {
  // Item 7 is the heading of the water, whose back colour warns of a negative water amount.
  for (int k : {6, 8, 9, 10}) Label2[k].SetCaption("");
  for (int k = 0; k <= 5; ++k) Label3[k].SetCaption("");
  for (int i = 1; i <= 15; ++i)
    for (auto* a : {&Label1, &Label5, &Label6, &Label7, &Label8, &Label9}) (*a)[i].SetCaption("");
}

// Reads the job, then lets the stock bottle choice turn each requested amount into a solution
// weight; the sum of these weights decides the water. Clear must run first, because unused rows
// are skipped here, not blanked.
void PP02::printa() {
  const int32_t record = PP03shared::S().StatusJobRecord;
  Label2[6].SetCaption(text::Format(record, "##0"));
  int16_t mode = 1, sel = 0;
  int32_t rec = record;
  plsdat::JobQueueFile(mode, rec, sel);
  // A copy, so the values stay those of this job if a later call refills CurrentJob.
  const records::JobRecord job = plsdat::G().CurrentJob;
  float goods = static_cast<float>(text::Val(job.GoodsWeight()));
  float bath = static_cast<float>(text::Val(job.TotalBath()));
  Label3[0].SetCaption(text::Trim(job.JobCode()));
  Label3[1].SetCaption(text::Trim(job.Material()));
  Label3[2].SetCaption(text::Format(bath, "##0.0"));
  Label3[3].SetCaption(text::Format(goods, "#0.0#"));
  Label3[4].SetCaption(text::Format(text::Val(job.LiquorRatio()), "####0.0#"));
  Label3[5].SetCaption(text::Format(text::Val(job.Volume()), "####0"));
  double sum = 0;
  for (int i = 1; i <= 15; ++i) {
    Label1[i].SetCaption("~");
    std::string code = text::Trim(job.ComponentCode(i));
    float amount = static_cast<float>(text::Val(job.Amount(i)));
    // A row without a code or a positive amount keeps just its "~" and adds nothing to the sum.
    if (!(amount > 0) || code.empty()) continue;
    Label5[i].SetCaption(code);
    Label6[i].SetCaption(text::Format(amount, "#0.0###"));
    std::string kind, unit, unitText;
    // The bottle stored in the job goes in as the starting choice. Bottle, concentration and
    // solution are read back after the call, and a bottle of 0 or less turns code and bottle light
    // red.
    int16_t bottle = static_cast<int16_t>(text::Val(job.BottleChoice(i)));
    float concentration = 0, solution = 0;
    plsdat::ChooseStockBottle(code, amount, goods, bath, kind, unit, unitText, bottle, concentration, solution);
    Label7[i].SetCaption(text::Format(bottle, "##0"));
    Label8[i].SetCaption(text::Format(concentration, "#0.0###"));
    Label9[i].SetCaption(text::Format(solution, "#00.00"));
    Label5[i].SetBackColor(bottle > 0 ? kBlack : kLightRed);
    Label7[i].SetBackColor(bottle > 0 ? kBlack : kLightRed);
    sum += solution;
    const double actual = text::Val(job.ActualAmount(i));
    if (actual > 0) {
      Label1[i].SetCaption(text::Format(actual, "#0.0###"));
      // The solution still to come. With amount 2 and solution 10, an actual 1.9 leaves 0.5, or 5
      // %, and the full 10.00 stays on show; 1.98 leaves 0.1 and shows "1.0%". A remainder up to
      // 0.025, including a negative one after overdosing, is shown as a weight.
      const double d = solution - actual / amount * solution;
      if (d <= 0.025) Label9[i].SetCaption(text::Format(d, "#0.00"));
      else if (solution > 0 && std::fabs(d) / solution * 100 <= 2)
        Label9[i].SetCaption(text::Format(std::fabs(d) / solution * 100, "#0.0") + "%");
    }
  }
  const double status = text::Val(job.Status());
  double water = bath - sum;
  // This also keeps the heading black below, since its colour is taken from the same variable.
  if (status < -9999) water = 0;
  Label2[8].SetCaption(text::Format(water, "###0.0#"));
  Label2[10].SetCaption(text::Format(sum, "###0.0#"));
  Label2[9].SetCaption(text::Format(status < 0 ? 0 : status, "###0.0#"));
  Label2[7].SetBackColor(water < 0 ? kLightRed : kBlack);
  // Without this each tick would clear and repaint the window.
  ShownRecord = record;
}

// --- DD120: doses per bottle and error band -----------------------------------------------------

DD120::DD120() : Form("DD120") {
  SetDefaultTitle("滴液統計 Doses and error bands");
  SetSize(12000, 8000);
  static const char* const kViews[] = {"+", " 0.01", "0.02", " 0.03", ">= 0.03", ">= 0.04", "~"};
  for (int v = 0; v <= 6; ++v) Label3[v].SetCaption(kViews[v]);
  Command1.SetCaption("END");
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Command1.OnClick([this] { Unload(); });
}

// Defined here because ddadd is still incomplete where the header declares DD120, and unique_ptr
// needs the complete type to delete it.
DD120::~DD120() = default;

void DD120::Form_Load() {
  CenterOnScreen();
  for (int i = 0; i < 120; ++i) Label1[i].SetCaption(text::Format(i + 1, "##0"));
}

// Applies the last view again, so the counts are fresh whenever the window becomes active.
void DD120::Form_Activate() { Label3_Click(View); }

void DD120::Label3_Click(int index) {
  // The log entry is no view: it leaves View and the highlight alone. The log window is created on
  // the first click and reused afterwards.
  if (index == 6) {
    if (!log_) log_ = std::make_unique<ddadd>();
    log_->Show();
    return;
  }
  View = static_cast<int16_t>(index);
  for (int v = 0; v <= 5; ++v) Label3[v].SetBackColor(kGrey);
  Label3[index].SetBackColor(kLightRed);
  const auto& bands = PP03shared::S().BandCountsByBottle;
  for (int b = 1; b <= 120; ++b) {
    int n = 0, colour = kLightRed;
    // With 5, 3, 2 and 1 doses in bands 1 to 4, view 0 shows 11, view 4 shows 3 and view 5 shows
    // 1. Views 4 and 5 keep the light red set above.
    switch (index) {
      case 0: n = bands[1][b] + bands[2][b] + bands[3][b] + bands[4][b]; colour = kLightGreen; break;
      case 1: n = bands[1][b]; colour = kLightGreen; break;
      case 2: n = bands[2][b]; colour = kLightCyan; break;
      case 3: n = bands[3][b]; colour = kYellow; break;
      case 4: n = bands[3][b] + bands[4][b]; break;
      default: n = bands[4][b]; break;
    }
    Label2[b - 1].SetCaption(n == 0 ? "-" : text::Format(n, "##0"));
    Label2[b - 1].SetForeColor(n == 0 ? kLightGrey : colour);
  }
}

// --- ddadd: the accuracy log --------------------------------------------------------------------

ddadd::ddadd() : Form("ddadd") {
  SetDefaultTitle("精度記錄 Accuracy log");
  SetSize(15000, 11000);
  static const char* const kMins[] = {"0.03", "0.04", "0.05", "0.06", "0.08", "0.1", "0.15", "0.2"};
  for (int k = 0; k <= 7; ++k) Label9[k].SetCaption(kMins[k]);
  // The first record of each page: 1, 81, 161 and so on up to 2161. Label11_Click passes the
  // index, not this caption.
  for (int k = 0; k <= 27; ++k) Label11[k].SetCaption(std::to_string(80 * k + 1));
  static const char* const kButtons[] = {"-", "+", "0", "END"};
  for (int k = 0; k <= 3; ++k) Command1[k].SetCaption(kButtons[k]);
  Layout();
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
}

// The 80 rows of a page in four blocks of 20 under their column headings; below them the bottle
// buttons with each bottle's count under its number, the minimum deviations, the size classes,
// the fixed pages, the record count and the paging buttons.
void ddadd::Layout() {
  using namespace forms::lay;
  auto block = [&](int first) {
    // The headings are the first seven cells of a seven-column grid, so each record must add
    // exactly seven cells to stay aligned with them.
    std::vector<Node> g = {Text("No."), Text("時間"), Text("瓶號"), Text("滴數"), Text("偏差 g"), Text("目標 g"), Text("%")};
    for (int j = first; j < first + 20; ++j) {
      // Record number, stamp, bottle and drips (16 bits), deviation, target, deviation in %.
      g.push_back(Cell(Label1[j]).Chars(4).Says({"88888"}));
      g.push_back(Cell(Label2[j]).Says({" 312359"}));
      g.push_back(Cell(Label3[j]).Chars(3).Says({"-88888"}));
      g.push_back(Cell(Label4[j]).Chars(4).Says({"-88888"}));
      g.push_back(Cell(Label5[j]).Says({"99.99"}));
      g.push_back(Cell(Label6[j]).Says({"8888.88"}));
      g.push_back(Cell(Label7[j]).Says({"8888.8%"}));
    }
    return Grid(7, g);
  };
  std::vector<Node> bottles;
  for (int r = 0; r < 5; ++r) {
    for (int i = 24 * r; i < 24 * r + 24; ++i) bottles.push_back(Cell(Label8[i]).Chars(3));
    for (int i = 24 * r; i < 24 * r + 24; ++i) bottles.push_back(Cell(Label10[i]).Chars(3).Says({"8888", "-"}));
  }
  std::vector<Node> classes;
  // The order must match kBounds in prints, whose class counts go to Label9[10] to Label9[17].
  for (const char* bound : {"≤0.03", "≤0.04", "≤0.05", "≤0.06", "≤0.08", "≤0.1", "≤0.15", ">0.15"}) classes.push_back(Text(bound));
  for (int k = 10; k <= 17; ++k) classes.push_back(Cell(Label9[k]).Chars(4).Says({"88888", "-"}));
  SetLayout(Col({
      Group("記錄 Log records, 0.03 g off or more", Row({block(0), block(20), block(40), block(60)})),
      Row({Group("瓶號 Bottles: records at or above the minimum deviation", Grid(24, bottles)),
           Col({Group("最小偏差 Minimum deviation", Grid(8, Each(Label9, 0, 7)).Chars(4)),
                Group("偏差分級 Records by deviation", Grid(8, classes)),
                Row({Group("頁 Pages", Grid(7, Each(Label11)).Chars(4)),
                     Col({Group("筆數 Records", Cell(Label9[8]).Chars(4).Says({"88888"})), Row(Each(Command1))})})})}),
  }));
}

void ddadd::Form_Load() {
  CenterOnScreen();
  for (int i = 0; i < 120; ++i) Label8[i].SetCaption(text::Format(i + 1, "##0"));
  // Label1[0] is still empty at this point, so the list starts at the newest record.
  Label9_Click(0);
}

// Mode 0 lists page p in ascending order without a filter. Other modes walk down from a start
// record and list up to 80 records that reach MinDeviation, from bottle p or, when p is 0, from
// all bottles. Both then recount the records from the newest down to low.
void ddadd::prints(int16_t mode, int16_t p) {
  auto& log = plsdat::G().AccuracyLog;
  int16_t m = 0;
  int32_t n = 0;
  plsdat::AccuracyLogFile(m, n);
  Label9[8].SetCaption(text::Format(n, "###0"));
  for (int j = 0; j <= 79; ++j) {
    // Row 0 keeps its record number because the walk below reads it as the start.
    if (j != 0) Label1[j].SetCaption("");
    for (auto* a : {&Label2, &Label3, &Label4, &Label5, &Label6, &Label7}) (*a)[j].SetCaption("");
  }
  // Returns a copy, so a record stays intact when the next read refills the shared log entry.
  auto read = [&](int32_t r) {
    int16_t rm = 1;
    int32_t rr = r;
    plsdat::AccuracyLogFile(rm, rr);
    return log;
  };
  auto show = [&](int row, int32_t r, const records::AccuracyLogRecord& e, const char* targetMask) {
    Label1[row].SetCaption(text::Format(r, "###0"));
    Label2[row].SetCaption(text::Str(e.Stamp()));
    Label3[row].SetCaption(text::Format(e.Bottle(), "###0"));
    Label4[row].SetCaption(text::Format(e.Drips(), "###0"));
    Label5[row].SetCaption(text::Format(e.Error(), "#0.00"));
    Label6[row].SetCaption(text::Format(e.Target(), targetMask));
    const double pct = e.Target() != 0 ? static_cast<double>(e.Error()) / e.Target() * 100 : 0;
    Label7[row].SetCaption(text::Format(pct, "###0.0") + "%");
  };
  int32_t low = 1;
  if (mode == 0) {
    // Page 2 lists records 161 to 240, cut off at the record count n. A page beyond n stays empty.
    const int32_t first = 80 * static_cast<int32_t>(p) + 1;
    for (int j = 0; j <= 79 && first + j <= n; ++j) show(j, first + j, read(first + j), "###0");
    low = first;
  } else {
    // A chosen bottle is searched from the newest record; otherwise the walk starts at the anchor.
    // An empty anchor or one beyond the log falls back to n.
    int32_t d = p != 0 ? text::CLng(text::Val(Label9[8].Caption())) : text::CLng(text::Val(Label1[0].Caption()));
    if (d == 0 || d > n) d = n;
    int row = 0;
    int32_t last = 0;
    for (int32_t r = d; r >= 1 && row < 80; --r) {
      const records::AccuracyLogRecord e = read(r);
      if ((p == 0 || e.Bottle() == p) && e.Error() >= MinDeviation) {
        // Row 0 overwrites the anchor: starting at 500 with the first match at 497, the anchor
        // becomes 497.
        show(row++, r, e, "###0.00");
        last = r;
      }
    }
    // A full page: the counts cover the records from the newest down to where the walk stopped.
    low = (row >= 80 && last > 1) ? last - 1 : 1;
  }
  std::array<int, 129> byBottle{};
  std::array<int, 8> classes{};
  static const float kBounds[] = {0.03f, 0.04f, 0.05f, 0.06f, 0.08f, 0.1f, 0.15f};
  // Starts at n even when the list starts further down. The chosen bottle does not restrict these
  // counts, and the classes ignore MinDeviation too.
  for (int32_t r = n; r >= low; --r) {
    const records::AccuracyLogRecord e = read(r);
    // Bottles outside 0..128 have no counter and are left out of the per-bottle counts.
    if (e.Error() >= MinDeviation && e.Bottle() >= 0 && e.Bottle() <= 128) ++byBottle[static_cast<size_t>(e.Bottle())];
    // The first bound not exceeded wins, so 0.045 falls in class 2 (up to 0.05); above 0.15 the
    // class stays 7.
    int c = 7;
    for (int k = 0; k < 7; ++k)
      if (e.Error() <= kBounds[k]) {
        c = k;
        break;
      }
    ++classes[static_cast<size_t>(c)];
  }
  for (int i = 0; i < 120; ++i) Label10[i].SetCaption(CountText(byBottle[static_cast<size_t>(i + 1)]));
  for (int k = 0; k < 8; ++k) Label9[10 + k].SetCaption(CountText(classes[static_cast<size_t>(k)]));
}

void ddadd::Command1_Click(int index) {
  if (index == 3) {
    Unload();
    return;
  }
  int16_t m = 0;
  int32_t n = 0;
  plsdat::AccuracyLogFile(m, n);
  int32_t a = text::CLng(text::Val(Label1[0].Caption()));
  // The anchor is the top of a descending list. From 500, "-" goes to 421 and "+" returns to 500,
  // so unfiltered neighbouring pages share one record. Below 80, "-" gives 80, which lists records
  // 80 to 1.
  if (index == 0) a = a < 80 ? 80 : a - 79;
  else if (index == 1) a = a + 79;
  else a = n;
  if (a > n) a = n;
  Label1[0].SetCaption(text::Format(a, "####0"));
  prints(2, 0);
}

void ddadd::Label9_Click(int index) {
  // The record count and the class counts belong to the same control array, and clicks on them
  // must not change the minimum.
  if (index < 0 || index > 7) return;
  for (int k = 0; k <= 7; ++k) Label9[k].SetBackColor(kBlack);
  Label9[index].SetBackColor(kLightBlue);
  MinDeviation = static_cast<float>(text::Val(Label9[index].Caption()));
  prints(2, 0);
}

void ddadd::Label11_Click(int index) {
  for (int k = 0; k <= 27; ++k) Label11[k].SetBackColor(kBlack);
  Label11[index].SetBackColor(kLightBlue);
  // The page lists every record, but the bottle counts still use the minimum, so field and
  // highlight go back to 0.03 together.
  MinDeviation = 0.03f;
  for (int k = 0; k <= 7; ++k) Label9[k].SetBackColor(kBlack);
  Label9[0].SetBackColor(kLightBlue);
  prints(0, static_cast<int16_t>(index));
}

// Lists one bottle from the newest record; button 0 stands for bottle 1.
void ddadd::Label8_Click(int index) {
  if (!(text::Val(Label10[index].Caption()) > 0)) return;
  for (int k = 0; k < 120; ++k) Label8[k].SetBackColor(kBlack);
  Label8[index].SetBackColor(kLightBlue);
  prints(2, static_cast<int16_t>(index + 1));
}
