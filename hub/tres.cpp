// hub::tres: month choice, the list page, the record display with tolerance colours and price,
// the search, picks, and the label drawing on the preview and the printer.
#include "hub/tres.h"

#include <cmath>

#include "common/cardprint/card.h"
#include "common/cardprint/cardlayout.h"
#include "common/vbdat.h"
#include "hub/adppdat.h"
#include "platform/files/files.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace hub {

namespace {
// Light blue marks what is chosen (year, month, picked records, the weight view switch). Light red
// marks the list number or search hit last clicked, and together with light yellow it also grades
// a record's tolerance.
constexpr int kBlack = 0, kLightGrey = 7, kGrey = 8, kLightBlue = 9, kLightRed = 12, kLightYellow = 14,
              kWhite = 15;
int32_t WholeL(const std::string& s) { return text::CLng(text::Val(s)); }

// The label run's range from the range boxes (43 and 44), within the month's `count` records,
// written back into the boxes. Only a range more than 100 past its first record is cut to 100
// labels; a first and last 100 apart print all 101.
void LabelRange(tres& w, int32_t count, int32_t& first, int32_t& last) {
  first = WholeL(w.Text2[43].Text());
  last = WholeL(w.Text2[44].Text());
  // A last number below the first collapses the range to one label: 120 and 5 become 120 to 120.
  if (last < first) last = first;
  // The difference is taken in 64 bits because typed numbers far apart could overflow 32. With
  // first 1, a last of 150 becomes 100.
  if (static_cast<int64_t>(last) - first > 100) last = first + 99;
  // With 30 records, a range of 50 to 60 becomes 30 to 30. An empty month turns the first number
  // into 0, which PUTPP takes as nothing to draw.
  if (count < first) first = count;
  if (count < last) last = count;
  if (last < first) last = first;
  w.Text2[43].SetText(text::Format(first, "####0"));
  w.Text2[44].SetText(text::Format(last, "####0"));
}
}  // namespace

tres::tres() : Form("tres") {
  SetSize(15360, 11400);
  cardprint::CardCaptions(*this);
  Label1[12].SetCaption("Price");
  // The search box takes the focus first: a layout box empties itself while it has the focus.
  Text3.SetTabIndex(0);
  for (int i = 0; i <= 45; ++i) Text2[i].SetTabIndex(100 + i);
  // The card window's layout, with the count of picked records below it.
  {
    using namespace forms::lay;
    SetLayout(cardprint::CardWindowLayout(*this, {Group("選取 Picked records", Cell(Label1[51]).Says({"888"}).Chars(3))}));
  }

  cardprint::ConnectCardEvents(*this);
  // The list's job codes pick records for the print run.
  Label8.OnClick([this](int i) { Label8_Click(i); });
}

print::Canvas& tres::Printer() { return print::Printer(); }

int32_t tres::Box(int index) const { return WholeL(Text2[index].Text()); }

// Mode 0 hands the record count of the selected month's set back through n, so HistorySetName must
// be set first.
int32_t tres::SetCount() {
  int32_t n = 0;
  adppdat::DispenseHistoryFiles(0, n, HistorySetName);
  return n;
}

void tres::pvbvb() {
  // Leaves out untouched when the record can't be read, which is why the loops below empty t
  // before each call.
  auto read = [](int16_t record, std::string& out) {
    int16_t mode = 1, set = 0;
    if (vbdat::TextStoreFile(mode, record, set)) out = vbdat::G().TextStoreResult;
  };
  std::string t;
  // The window title is replaced only when a text was found, whereas the labels and buttons below
  // go blank without one.
  if (read(861, t), !t.empty()) SetCaption(t);
  // Pairs of label index and text record. Records 880 and 900 each serve two labels.
  const std::pair<int, int16_t> labels[] = {
      {0, 862},  {2, 863},  {4, 864},  {6, 865},  {8, 880},  {10, 866}, {14, 867}, {20, 868}, {21, 869},
      {22, 870}, {23, 871}, {26, 872}, {48, 900}, {24, 875}, {27, 876}, {28, 877}, {29, 878}, {30, 879},
      {31, 880}, {32, 881}, {33, 882}, {36, 883}, {37, 884}, {38, 885}, {39, 886}, {40, 887}, {41, 888},
      {42, 889}, {43, 890}, {44, 891}, {45, 892}, {46, 873}, {47, 874}, {49, 900}};
  for (auto [i, r] : labels) {
    t.clear();
    read(r, t);
    Label1[i].SetCaption(t);
  }
  const std::pair<int, int16_t> buttons[] = {{6, 893}, {8, 895}, {0, 896}, {1, 897}, {4, 898}, {7, 899}};
  for (auto [i, r] : buttons) {
    t.clear();
    read(r, t);
    Command1[i].SetCaption(t);
  }
}

void tres::Form_Load() {
  cardprint::StartCardWindow(*this, WeightView);
  for (int k = 43; k <= 45; ++k) Text2[k].SetText("");
  Label10_Click(0);
  const int year = text::Now().year;
  // The ten labels run from nine years ago up to this year: in 2024, label 0 shows 2015 and label
  // 9 shows 2024.
  for (int k = 0; k <= 9; ++k) Label12[k].SetCaption(text::Format(year - (9 - k), "0000"));
  // Choosing the last year sets off the rest of the start: it counts the months, selects one and
  // fills the list. It must follow the loop, since it reads the year back from the label's
  // caption.
  Label12_Click(9);
}

// Recounts all twelve months of the chosen year, then opens today's calendar month, even when the
// year is a past one. A set is named by two year digits and two month digits, so March 2024 is
// 2403.
void tres::Label12_Click(int i) {
  for (int k = 0; k <= 9; ++k) Label12[k].SetBackColor(kBlack);
  Label12[i].SetBackColor(kLightBlue);
  SelectedYear = text::Trim(Label12[i].Caption());
  for (int m = 1; m <= 12; ++m) {
    int32_t n = 0;
    adppdat::DispenseHistoryFiles(0, n, text::Mid(SelectedYear, 3, 2) + text::Format(m, "00"));
    Label14[m - 1].SetCaption(text::Format(n, "####0"));
  }
  Label13_Click(text::Now().month - 1);
}

// Switches the window to another month's set. Picks are record numbers within one set, so they are
// dropped here; kept, they would point at unrelated records of the new month. The list is filled
// last because it reads both the new set name and the emptied picks.
void tres::Label13_Click(int i) {
  for (int k = 0; k <= 11; ++k) Label13[k].SetBackColor(kBlack);
  Label13[i].SetBackColor(kLightBlue);
  SelectedMonth = static_cast<int16_t>(i + 1);
  HistorySetName = text::Mid(SelectedYear, 3, 2) + text::Format(SelectedMonth, "00");
  Label1[46].SetCaption(HistorySetName);
  SelectedRecords.fill(0);
  Label1[51].SetCaption("0");
  Command1[7].SetEnabled(false);
  PRINTSS(0);
}

void tres::PRINTSS(int16_t mode) {
  if (mode == 0) cardprint::ShowListCount(*this, SetCount());
  // PRINTS2 loads each row's record and returns its colour; the job code callback then reads the
  // buffer PRINTS2 has just filled. Filling the list therefore also changes the card display and
  // ShownRecord.
  cardprint::FillList(
      *this, [this](int32_t r, int16_t& colour) { PRINTS2(r, colour); },
      [] { return adppdat::G().CurrentDispenseHistory.JobCode(); });
  PaintPicks();
}

void tres::PaintPicks() {
  const int32_t p = WholeL(Label1[51].Caption());
  for (int i = 0; i <= 59; ++i) {
    const int32_t r = WholeL(Label7[i].Caption());
    bool picked = false;
    // The test on r keeps rows without a record from being painted as picked.
    for (int k = 1; k <= p && k <= 100 && r > 0; ++k) picked = picked || SelectedRecords[k] == r;
    Label8[i].SetBackColor(picked ? kLightBlue : kBlack);
  }
}

// Loads record r into the shared buffers, shows it on the card and returns its list colour in c.
// The list fill, the clicks and the label run all go through here. Zero or less only blanks the
// card and leaves ShownRecord as it was.
void tres::PRINTS2(int32_t r, int16_t& c) {
  c = kLightGrey;
  cardprint::ClearCardLines(*this, kWhite);
  for (int i : {1, 3, 5, 7, 9, 11, 13, 15, 16, 17, 18, 19}) Label1[i].SetCaption("");
  if (r <= 0) return;
  ShownRecord = r;
  // The access routine takes the number by reference, so it gets a copy and r stays intact.
  int32_t record = r;
  adppdat::DispenseHistoryFiles(1, record, HistorySetName);
  const auto& h = adppdat::G().CurrentDispenseHistory;
  const auto& amounts = adppdat::G().CurrentDispenseAmounts;
  const auto& weights = adppdat::G().CurrentDispenseWeights;
  bool any = false, yellow = false, red = false;
  for (int k = 1; k <= 15; ++k) {
    const int i = k - 1;
    const float a = static_cast<float>(text::Val(h.Amount(k)));
    if (!(a > 0)) continue;
    any = true;
    cardprint::ShowLineCodes(*this, k, h);
    // The hub's labels reckon in Singles.
    const float t = static_cast<float>(weights.Target(k)) / 100.0f;
    const float w = static_cast<float>(weights.Weighed(k)) / 100.0f;
    const float d = std::fabs(t - w);
    const float o = amounts.OrderedAmount(k);
    cardprint::ShowLineAmounts(*this, k, WeightView != 0, a, o, w, t, d, h.Unit(k));
    // Without an ordered amount there is nothing to measure the deviation against, so the line is
    // not graded.
    if (o > 0) {
      const int colour = cardprint::ToleranceColour(a, o, d);
      red = red || colour == kLightRed;
      yellow = yellow || colour == kLightYellow;
      Label4[i].SetForeColor(colour);
    }
  }
  float price = 0;
  // The price is worked out from the captions of the lines, so this has to come after the loop.
  code(price);
  Label1[13].SetCaption(text::Format(price, "##0.00"));
  if (any) {
    // The worst line decides for the whole record: one red line outranks any number of yellow
    // ones.
    c = red ? kLightRed : (yellow ? kLightYellow : kLightGrey);
    cardprint::ShowCardHeader(*this, h);
  }
}

// Sums the recipe's price from the codes and amounts on display, replacing the current dye master
// with each one looked up. Lines without a code, a positive amount or a master record add nothing.
void tres::code(float& p) {
  p = 0;
  for (int k = 0; k <= 14; ++k) {
    const std::string c = text::Trim(Label3[k].Caption());
    const float a = static_cast<float>(text::Val(Label4[k].Caption()));
    if (c.empty() || !(a > 0)) continue;
    std::string key = text::PadRight(c, 12);
    int16_t number = 0;
    if (!adppdat::DyeMasterFile(6, number, key) || number == 0) continue;
    const auto& m = adppdat::G().CurrentDyeMaster;
    // At a price of 50, an amount of 2 in % adds 2 / 100 * 50 = 1.00, while 500 in another unit
    // adds 500 / 1000 * 50 = 25.00.
    const float divisor = text::Trim(m.Unit()) == "%" ? 100.0f : 1000.0f;
    p += a / divisor * static_cast<float>(text::Val(m.Price()));
  }
}

// Lists up to 40 records of the month whose first 30 bytes, trimmed, begin with the search text,
// highest record number first. The text is converted to code page 950 because it is compared with
// the record's raw bytes. An empty search matches every record and so gives the last 40.
void tres::j8889() {
  const std::string s = text::ToCp950(text::Trim(Text3.Text()));
  for (int i = 0; i <= 39; ++i) Label15[i].SetCaption("");
  const int32_t count = SetCount();
  int hits = 0;
  for (int32_t r = count; r >= 1 && hits < 40; --r) {
    int32_t record = r;
    adppdat::DispenseHistoryFiles(1, record, HistorySetName);
    const std::string t = text::Trim(adppdat::G().CurrentDispenseHistory.Raw(1, 30));
    if (t.compare(0, s.size(), s) == 0 && t.size() >= s.size())
      Label15[hits++].SetCaption(text::Format(r, "####0"));
  }
}

void tres::Label15_Click(int i) {
  const int32_t r = WholeL(Label15[i].Caption());
  if (r <= 0) return;
  for (int k = 0; k <= 39; ++k) Label15[k].SetBackColor(kBlack);
  Label15[i].SetBackColor(kLightRed);
  int16_t c = 0;
  PRINTS2(r, c);
}

void tres::Label7_Click(int i) {
  for (int k = 0; k <= 59; ++k) Label7[k].SetBackColor(kGrey);
  Label7[i].SetBackColor(kLightRed);
  int16_t c = 0;
  // A row without a number gives record 0, which blanks the card.
  PRINTS2(WholeL(Label7[i].Caption()), c);
}

void tres::Label1_Click(int i) {
  if (i != 50) return;
  WeightView = WeightView == 0 ? 1 : 0;
  Label1[50].SetBackColor(WeightView == 1 ? kLightBlue : kBlack);
  int16_t c = 0;
  // Redraws whichever record PRINTS2 loaded last, so the new view shows at once.
  PRINTS2(ShownRecord, c);
}

// Toggles a record in the pick list, whose slots run from 1 to 100 in the order of clicking, which
// is also the printing order. Once all are taken, a further record is not added.
void tres::Label8_Click(int i) {
  const int32_t r = WholeL(Label7[i].Caption());
  // Zero marks a free slot, so it can't be picked as a record.
  if (r == 0) return;
  Command1[6].SetEnabled(true);
  Command1[7].SetEnabled(true);
  bool found = false;
  for (int k = 1; k <= 100; ++k)
    if (SelectedRecords[k] == r) {
      SelectedRecords[k] = 0;
      found = true;
      break;
    }
  if (!found)
    for (int k = 1; k <= 100; ++k)
      if (SelectedRecords[k] == 0) {
        SelectedRecords[k] = r;
        break;
      }
  // Closes the gap a removed pick leaves, because readers take just the first p slots. Removing 9
  // from 5, 9, 12 gives 5, 0, 12 and then 5, 12, 0. One pass is enough, as a click opens at most
  // one gap.
  for (int k = 1; k <= 99; ++k)
    if (SelectedRecords[k] == 0) {
      SelectedRecords[k] = SelectedRecords[k + 1];
      SelectedRecords[k + 1] = 0;
    }
  int p = 0;
  for (int k = 1; k <= 100; ++k) p += SelectedRecords[k] != 0;
  Label1[51].SetCaption(text::Format(p, "##0"));
  PaintPicks();
}

void tres::Label11_Click(int i) {
  cardprint::ChooseQuickRange(*this, i, [this] { return SetCount(); });
}

void tres::Command1_Click(int index) {
  // The shared card commands get the button first; only those they don't handle reach the switch.
  if (cardprint::CardCommand(*this, index, [this] { return SetCount(); }, [this] { Hide(); })) return;
  switch (index) {
    case 3: {
      // A numbered test record in the display buffers; the hub's history access stores nothing.
      ++TestCounter;
      const int n = TestCounter;
      auto& h = adppdat::G().CurrentDispenseHistory;
      auto& am = adppdat::G().CurrentDispenseAmounts;
      // Starts from an empty record, so nothing of the record last read remains in the test one.
      h = records::DispenseHistoryRecord{};
      cardprint::FillTestRecord(h, am, n, [n](int k) { return static_cast<float>(text::Round(k / 900.0 + n, 5)); });
      h.SetText20("12345678901234567890");
      h.Stamp(text::DateTime{2004, 8, 23, 11, 20, 0, 0});
      int32_t r = 0;
      adppdat::DispenseHistoryFiles(2, r, HistorySetName);
      PRINTSS(0);
      break;
    }
    case 5: {
      // The month's set goes as a whole: the history and both companions, so that later
      // records are never paired with a stale companion.
      int32_t r = 0;
      adppdat::DispenseHistoryFiles(5, r, HistorySetName);
      files::DeleteFile("c:\\ROROZA2\\b" + HistorySetName + ".dat");
      PRINTSS(0);
      break;
    }
    case 7:
      cardprint::PrintOnPrinter(*this);
      Hide();
      break;
    default:
      break;
  }
}

// Mode 1 shrinks the preview away and stops there. Any other mode opens it and draws the labels,
// on the printer too when PrintToPrinter is 1. Picked records take precedence over the range
// boxes.
void tres::PUTPP(int16_t m) {
  Picture1.Cls();
  if (m == 1) {
    PreviewShown = 0;
    Picture1.Move(1, 1, 1, 1);
  } else {
    Picture1.Move(10, 10, 11400, 88000);
    PreviewShown = 1;
  }
  Picture1.SetBackColor(forms::RGB(220, 220, 220));
  if (m == 1) return;
  int32_t first = 0, last = 0;
  LabelRange(*this, SetCount(), first, last);
  std::vector<int32_t> steps;
  const int32_t p = WholeL(Label1[51].Caption());
  if (p >= 1) {
    for (int k = 1; k <= p && k <= 100; ++k) steps.push_back(SelectedRecords[k]);
  } else {
    for (int32_t k = first; k <= last; ++k) steps.push_back(k);
  }
  // A run starting at record 0 or below draws nothing, and then no print document is ended either.
  const bool drawn = !steps.empty() && steps.front() > 0;
  if (drawn) {
    cardprint::CardGrid g = cardprint::CardGrid::FromBoxes([this](int i) { return Box(i); });
    for (int32_t r : steps) {
      int16_t c = 0;
      // The card is drawn from what the window shows, so each record must be displayed before
      // ppkkkk runs.
      PRINTS2(r, c);
      ppkkkk(r, g.x, g.y);
      // Moves to the next label position; a false result ends the run early.
      if (!g.Advance(PrintToPrinter == 1 ? &Printer() : nullptr)) break;
    }
  }
  if (PrintToPrinter == 1) {
    if (drawn) Printer().EndDoc();
    Picture1_Click();
  }
}

// Draws one label on the preview and, when printing, on the printer through the same pen. The
// price comes from the caption PRINTS2 set, so r must be the record now on display.
void tres::ppkkkk(int32_t r, int32_t x, int32_t y) {
  cardprint::CardPen pen(Picture1.canvas, PrintToPrinter == 1 ? &Printer() : nullptr);
  auto box = [this](int i) { return Box(i); };
  // The hub's labels carry the price of the recipe beside the header.
  cardprint::DrawCard(*this, pen, r, x, y, box, [&] {
    pen.Text(Box(4) + 500, Box(5), "Price: " + text::Trim(Label1[13].Caption()));
  });
}

}  // namespace hub
