/*
 * Fills a table of 120 bottles from the dye-master and stock-solution files and puts the same rows
 * on a preview picture or on the printer. An activation hides the preview and runs prints(), which
 * reads the records and writes them into the label captions. DrawPage takes its rows from those
 * captions and not from the files, so preview and paper repeat what the table last showed. YMDDD
 * works on the shared StockSolution buffer, which prints() has to load for the bottle first.
 */
#include "console/pp10c.h"

#include "console/longestwords.h"
#include "console/plsdat.h"
#include "console/pp10print.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

namespace {

constexpr int kBlack = 0, kLightGrey = 7, kGrey = 8, kCyan = 11, kWhite = 15;

void Draw(print::Canvas& c, double x, double y, const std::string& s) {
  c.SetCurrentX(x);
  c.SetCurrentY(y);
  c.Print(s);
}

}  // namespace

// The 120 bottles in five panels of 24 rows (bottle, code, concentration, preparation date)
// under their headings, the buttons below.
void pp10c::Layout() {
  using namespace forms::lay;
  std::vector<Node> panels;
  for (int panel = 0; panel < 5; ++panel) {
    std::vector<Node> g;
    // The first three panels carry the window's heading labels; the others repeat their texts.
    for (int k = 0; k < 4; ++k) g.push_back(panel < 3 ? Cell(Label1[4 * panel + k]) : Text(Label1[k].Caption()));
    for (int i = 24 * panel; i < 24 * panel + 24; ++i) {
      g.push_back(Cell(Label2[i]).Chars(3).Says({"120"}));
      g.push_back(Cell(Label3[i]).Says({longestwords::kDyeCode, "---"}));
      g.push_back(Cell(Label4[i]).Sample("888.888"));
      g.push_back(Cell(Label5[i]).Sample("12/31 - 8888"));
    }
    panels.push_back(Grid(4, g));
  }
  SetLayout(Col({Group("母液瓶 Stock bottles", Row(panels)), Row(Each(Command1))}));
}

pp10c::pp10c() : Form("pp10c") {
  SetSize(12600, 11400);
  SetCaption("pp10c");
  static const char* kHeaders[4] = {"瓶號", "代碼", "濃度", "泡製日期"};
  static const int kColumnX[4] = {0, 600, 1800, 2700};
  static const int kColumnW[4] = {600, 1200, 900, 1200};
  for (int panel = 0; panel < 3; ++panel) {
    const int x0 = 120 + panel * 4000;
    for (int k = 0; k < 4; ++k) {
      auto& h = Label1[4 * panel + k];
      h.SetCaption(kHeaders[k]);
      h.SetBackColor(kGrey);
      h.SetForeColor(kWhite);
      h.Move(x0 + kColumnX[k], 120, kColumnW[k], 240);
    }
  }
  for (int i = 0; i <= 119; ++i) {
    // The panels take 42, 42 and 36 rows, so i = 83 falls in panel 1, row 41, and i = 84 starts
    // panel 2 at row 0.
    const int panel = i < 42 ? 0 : (i < 84 ? 1 : 2);
    const int row = i - (panel == 0 ? 0 : (panel == 1 ? 42 : 84));
    const int x0 = 120 + panel * 4000, y = 360 + 240 * row;
    forms::Label* cells[4] = {&Label2[i], &Label3[i], &Label4[i], &Label5[i]};
    for (int k = 0; k < 4; ++k) {
      cells[k]->SetBackColor(kBlack);
      cells[k]->SetForeColor(k == 3 ? kCyan : kLightGrey);
      cells[k]->Move(x0 + kColumnX[k], y, kColumnW[k], 240);
    }
  }
  Command1[0].SetCaption("END");
  Command1[1].SetCaption("~");
  Command1[2].SetCaption("PRINT");
  Picture1.Move(-1, -1, 1, 1);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Picture1.OnClick([this] { Picture1_Click(); });
}

void pp10c::Form_Load() { CenterOnScreen(); }

void pp10c::Form_Activate() {
  LIST(0);
  prints();
}

// Takes the stamp apart by fixed 1-based positions: year at 1, month at 6, day at 9, hour at 12,
// minute at 15. The hour difference ignores the minutes and the minute difference then corrects
// it: 08:50 to 10:20 on one day gives 2 hours, then -30 / 60, so 1.5.
void pp10c::YMDDD(float& hours) {
  const auto& r = plsdat::G().StockSolution;
  const std::string s = r.Stamp();
  auto v = [&](size_t pos, size_t n) { return static_cast<int64_t>(text::Val(text::Mid(s, pos, n))); };
  const text::DateTime now = text::Now();
  // Whole hours between the two moments on the real calendar (leap days counted), then the
  // minutes as a fraction; no upper limit.
  const int64_t d = records::StockSolutionRecord::HourCount(now.year, now.month, now.day, now.hour) -
                    records::StockSolutionRecord::HourCount(v(1, 4), v(6, 2), v(9, 2), v(12, 2));
  hours = static_cast<float>(static_cast<double>(d) + static_cast<double>(now.minute - v(15, 2)) / 60.0);
}

void pp10c::prints() {
  auto& g = plsdat::G();
  for (int b = 1; b <= 120; ++b) {
    Label2[b - 1].SetCaption(text::Format(b, "##0"));
    int16_t mode = 8, rec = static_cast<int16_t>(b);
    std::string code;
    float concentration = 0;
    // rec is tested after the call as well, so a bottle counts as unused both when the read fails
    // and when the number comes back as 0 or less.
    if (!plsdat::DyeMasterFile(mode, rec, code, concentration) || rec <= 0) {
      Label3[b - 1].SetCaption("---");
      // The empty concentration is also the mark by which DrawPage leaves the bottle out.
      Label4[b - 1].SetCaption("");
      Label5[b - 1].SetCaption("");
      continue;
    }
    Label3[b - 1].SetCaption(text::Trim(code));
    Label4[b - 1].SetCaption(text::Format(concentration, "#0.0###"));
    int16_t smode = 1, srec = static_cast<int16_t>(b);
    float age = 0;
    // A failed read puts an empty record in the buffer; otherwise the stamp of an earlier bottle
    // could be dated and shown here.
    if (!plsdat::StockSolutionFile(smode, srec, age)) g.StockSolution = records::StockSolutionRecord();
    float hours = 0;
    YMDDD(hours);
    std::string days;
    // An age of 50000 hours (about 2083 days) or more leaves the part after the dash blank; 48
    // hours gives 2.
    if (hours < 50000) days = text::Format(text::CInt(hours / 24.0), "#0");
    Label5[b - 1].SetCaption(text::Mid(g.StockSolution.Stamp(), 6, 5) + " - " + days);
  }
}

void pp10c::DrawPage(print::Canvas& c) {
  c.SetFontSize(9);
  c.SetForeColor(forms::QBColor(0));
  c.SetFillStyle(print::kFillTransparent);
  const text::DateTime t = text::Now();
  char now[32];
  std::snprintf(now, sizeof now, "%04d/%02d/%02d %02d:%02d:%02d", t.year % 10000, t.month % 100, t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100);
  Draw(c, 1300, 300, now);
  double x0 = 1200, y = 700;
  int lines = 0;
  for (int b = 1; b <= 120; ++b) {
    if (text::Trim(Label4[b - 1].Caption()).empty()) continue;
    Draw(c, x0, y, Label2[b - 1].Caption());
    Draw(c, x0 + 500, y, Label3[b - 1].Caption());
    Draw(c, x0 + 1700, y, Label4[b - 1].Caption());
    Draw(c, x0 + 2500, y, Label5[b - 1].Caption());
    y += 220;
    ++lines;
    // Row 61 starts the second column at x 5400. The test is met at most once a page, and 120
    // bottles fill no more than two columns of 60.
    if (lines == 60) {
      y = 700;
      x0 += 4200;
    }
  }
}

void pp10c::LIST(int16_t mode) {
  Picture1.Cls();
  // Mode 0 clears and hides the picture; another mode draws it anew from the current captions.
  if (mode == 0) {
    Picture1.Move(-1, -1, 1, 1);
    return;
  }
  Picture1.Move(0, 0, 10000, 10500);
  DrawPage(Picture1.canvas);
}

void pp10c::LISTB(int16_t) {
  Picture1.Cls();
  Picture1.Move(-1, -1, 1, 1);
  print::Canvas& p = pp10print::Printer();
  p.SetScaleLeft(0);
  p.SetScaleTop(0);
  DrawPage(p);
  p.EndDoc();
}

void pp10c::Command1_Click(int index) {
  switch (index) {
    case 0:
      Unload();
      break;
    case 1:
      LIST(1);
      break;
    case 2:
      LISTB(0);
      break;
    default:
      break;
  }
}

void pp10c::Picture1_Click() { LIST(0); }
