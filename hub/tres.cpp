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
constexpr int kBlack = 0, kLightGrey = 7, kGrey = 8, kLightBlue = 9, kLightRed = 12, kLightYellow = 14,
              kWhite = 15;
int32_t WholeL(const std::string& s) { return text::CLng(text::Val(s)); }
}  // namespace

tres::tres() : Form("tres") {
  SetSize(15360, 11400);
  for (int i = 0; i <= 14; ++i) Label2[i].SetCaption(std::to_string(i + 1));
  for (int m = 0; m <= 11; ++m) Label13[m].SetCaption(text::Format(m + 1, "00"));
  for (int b = 0; b <= 7; ++b) Label10[b].SetCaption(std::to_string(b + 1));
  const char* presets[] = {"48", "36", "30", "24", "18", "8", "12", "4", "2", "1"};
  for (int i = 0; i <= 9; ++i) Label11[i].SetCaption(presets[i]);
  Label1[12].SetCaption("Price");
  Label1[34].SetCaption("X");
  Label1[35].SetCaption("Y");
  Label1[50].SetCaption("c");
  Command1[2].SetCaption("~");
  Command1[3].SetCaption("測試存檔");
  Command1[5].SetCaption("KILL");
  // The search box takes the focus first: a layout box empties itself while it has the focus.
  Text3.SetTabIndex(0);
  for (int i = 0; i <= 45; ++i) Text2[i].SetTabIndex(100 + i);
  // The card window's layout, with the count of picked records below it.
  {
    using namespace forms::lay;
    SetLayout(cardprint::CardWindowLayout(*this, {Group("選取 Picked records", Cell(Label1[51]).Chars(3))}));
  }

  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  Label12.OnClick([this](int i) { Label12_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Label14.OnClick([this](int i) { Label13_Click(i); });
  Label15.OnClick([this](int i) { Label15_Click(i); });
  Picture1.OnClick([this] { Picture1_Click(); });
  Text2.OnGotFocus([this](int i) { Text2_GotFocus(i); });
  Text2.OnKeyDown([this](int i, int& c, int s) { Text2_KeyDown(i, c, s); });
  Text2.OnKeyPress([this](int i, int& k) { Text2_KeyPress(i, k); });
  Text2.OnLostFocus([this](int i) { Text2_LostFocus(i); });
}

print::Canvas& tres::Printer() { return print::Printer(); }

int32_t tres::Box(int index) const { return WholeL(Text2[index].Text()); }

int32_t tres::SetCount() {
  int32_t n = 0;
  adppdat::DispenseHistoryFiles(0, n, HistorySetName);
  return n;
}

void tres::pvbvb() {
  auto read = [](int16_t record, std::string& out) {
    int16_t mode = 1, set = 0;
    if (vbdat::TextStoreFile(mode, record, set)) out = vbdat::G().TextStoreResult;
  };
  std::string t;
  if (read(861, t), !t.empty()) SetCaption(t);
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
  CenterOnScreen();
  PreviewShown = 0;
  WeightView = 0;
  PrintToPrinter = 0;
  PUTPP(1);
  pvbvb();
  for (int k = 43; k <= 45; ++k) Text2[k].SetText("");
  Label10_Click(0);
  const int year = text::Now().year;
  for (int k = 0; k <= 9; ++k) Label12[k].SetCaption(text::Format(year - (9 - k), "0000"));
  Label12_Click(9);
}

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
  if (mode == 0) {
    int32_t n = SetCount();
    Label1[25].SetCaption(text::Format(n, "####0"));
    Text1.SetText(text::Format(n, "####0"));
  }
  int32_t n = WholeL(Text1.Text());
  for (int i = 0; i <= 59; ++i) {
    if (n < 1) {
      Label7[i].SetCaption("");
      Label8[i].SetCaption("");
    } else {
      Label7[i].SetCaption(text::Format(n, "####0"));
      int16_t colour = kLightGrey;
      PRINTS2(n, colour);
      Label8[i].SetCaption(text::Trim(adppdat::G().CurrentDispenseHistory.JobCode()));
      Label8[i].SetForeColor(colour);
    }
    --n;
  }
  Label7_Click(0);
  PaintPicks();
}

void tres::PaintPicks() {
  const int32_t p = WholeL(Label1[51].Caption());
  for (int i = 0; i <= 59; ++i) {
    const int32_t r = WholeL(Label7[i].Caption());
    bool picked = false;
    for (int k = 1; k <= p && k <= 100 && r > 0; ++k) picked = picked || SelectedRecords[k] == r;
    Label8[i].SetBackColor(picked ? kLightBlue : kBlack);
  }
}

void tres::PRINTS2(int32_t r, int16_t& c) {
  c = kLightGrey;
  cardprint::ClearCardLines(*this, kWhite);
  for (int i : {1, 3, 5, 7, 9, 11, 13, 15, 16, 17, 18, 19}) Label1[i].SetCaption("");
  if (r <= 0) return;
  ShownRecord = r;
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
    Label16[i].SetCaption(text::Format(h.bytes[records::DispenseHistoryRecord::kBottleMarks - 1 + i], "###0"));
    Label3[i].SetCaption(h.ComponentCode(k));
    Label6[i].SetCaption(h.Kind(k));
    const float t = static_cast<float>(weights.Target(k)) / 100.0f;
    const float w = static_cast<float>(weights.Weighed(k)) / 100.0f;
    const float d = std::fabs(t - w);
    const float o = amounts.OrderedAmount(k);
    if (WeightView == 0) {
      Label4[i].SetCaption(text::Format(a, "##0.0###"));
      Label9[i].SetCaption(text::Format(o, "###0.0###"));
      Label5[i].SetCaption(h.Unit(k));
    } else {
      Label4[i].SetCaption(text::Format(w, "##0.00"));
      Label9[i].SetCaption(text::Format(t, "##0.00"));
      Label5[i].SetCaption(text::Format(d, "#0.00"));
    }
    if (o > 0) {
      const float e = std::fabs(1.0f - a / o) * 100.0f;
      int colour = kLightGrey;
      if (e > 2.0f) colour = d > 0.02f ? kLightRed : kLightYellow;
      red = red || colour == kLightRed;
      yellow = yellow || colour == kLightYellow;
      Label4[i].SetForeColor(colour);
    }
  }
  float price = 0;
  code(price);
  Label1[13].SetCaption(text::Format(price, "##0.00"));
  if (any) {
    c = red ? kLightRed : (yellow ? kLightYellow : kLightGrey);
    Label1[1].SetCaption(h.JobCode());
    Label1[3].SetCaption(h.Material());
    Label1[5].SetCaption(h.Text20());
    Label1[7].SetCaption(h.LiquorRatio());
    Label1[9].SetCaption(h.GoodsWeight());
    Label1[11].SetCaption(h.TotalBath());
    Label1[15].SetCaption(h.Year());
    Label1[16].SetCaption(h.Month());
    Label1[17].SetCaption(h.Day());
    Label1[18].SetCaption(h.Hour());
    Label1[19].SetCaption(h.Minute());
  }
}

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
    const float divisor = text::Trim(m.Unit()) == "%" ? 100.0f : 1000.0f;
    p += a / divisor * static_cast<float>(text::Val(m.Price()));
  }
}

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
  PRINTS2(WholeL(Label7[i].Caption()), c);
}

void tres::Label1_Click(int i) {
  if (i != 50) return;
  WeightView = WeightView == 0 ? 1 : 0;
  Label1[50].SetBackColor(WeightView == 1 ? kLightBlue : kBlack);
  int16_t c = 0;
  PRINTS2(ShownRecord, c);
}

void tres::Label8_Click(int i) {
  const int32_t r = WholeL(Label7[i].Caption());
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
  for (int k = 0; k <= 9; ++k) Label11[k].SetBackColor(kBlack);
  Label11[i].SetBackColor(kLightBlue);
  const int32_t count = SetCount();
  if (count <= 0) return;
  const int32_t n = WholeL(Label11[i].Caption());
  Text2[43].SetText(text::Format(std::max(count - n + 1, 1), "###0"));
  Text2[44].SetText(text::Format(count, "###0"));
  Command1[6].SetEnabled(true);
  Command1[7].SetEnabled(true);
  Command1[6].SetFocus();
}

void tres::Command1_Click(int index) {
  switch (index) {
    case 0:
    case 1: {
      const int32_t count = SetCount();
      int32_t a = WholeL(Text1.Text()) + (index == 0 ? 60 : -60);
      if (a < 60) a = 60;
      if (a > count) a = count;
      Text1.SetText(text::Format(a, "####0"));
      PRINTSS(1);
      break;
    }
    case 2:
      j8889();
      break;
    case 3: {
      // A numbered test record in the display buffers; the hub's history access stores nothing.
      ++TestCounter;
      const int n = TestCounter;
      auto& h = adppdat::G().CurrentDispenseHistory;
      auto& am = adppdat::G().CurrentDispenseAmounts;
      h = records::DispenseHistoryRecord{};
      h.SetJobCode("NAME-" + std::to_string(n));
      h.SetMaterial("KIND-" + std::to_string(n));
      for (int k = 1; k <= 15; ++k) {
        h.SetComponentCode(k, "K-" + text::Str(k + 100));
        h.SetAmount(k, text::Format(k / 1000.0 + n, "0000.00000"));
        am.SetOrderedAmount(k, static_cast<float>(text::Round(k / 900.0 + n, 5)));
        h.SetUnit(k, k <= 9 ? "%" : "g/l");
        h.SetKind(k, k <= 9 ? "D" : "A");
      }
      h.SetLiquorRatio("20");
      h.SetGoodsWeight("09.99");
      h.SetTotalBath("1234.56");
      h.SetText20("12345678901234567890");
      h.Stamp(text::DateTime{2004, 8, 23, 11, 20, 0, 0});
      int32_t r = 0;
      adppdat::DispenseHistoryFiles(2, r, HistorySetName);
      PRINTSS(0);
      break;
    }
    case 4:
      if (PreviewShown == 1) PUTPP(1);
      else Hide();
      break;
    case 5: {
      // The month's set goes as a whole: the history and both companions, so that later
      // records are never paired with a stale companion.
      int32_t r = 0;
      adppdat::DispenseHistoryFiles(5, r, HistorySetName);
      files::DeleteFile("c:\\ROROZA2\\b" + HistorySetName + ".dat");
      PRINTSS(0);
      break;
    }
    case 6:
      PrintToPrinter = 0;
      PUTPP(0);
      break;
    case 7:
      Command1[7].SetEnabled(false);
      PrintToPrinter = 1;
      PUTPP(0);
      Text2[43].SetText("");
      Text2[44].SetText("");
      Hide();
      break;
    case 8:
      lisepp(2);
      break;
    default:
      break;
  }
}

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
  int32_t first = Box(43), last = Box(44);
  if (last < first) last = first;
  if (last - first > 100) last = first + 99;
  const int32_t count = SetCount();
  if (first > count) first = count;
  if (last > count) last = count;
  if (last < first) last = first;
  Text2[43].SetText(text::Format(first, "####0"));
  Text2[44].SetText(text::Format(last, "####0"));
  std::vector<int32_t> steps;
  const int32_t p = WholeL(Label1[51].Caption());
  if (p >= 1) {
    for (int k = 1; k <= p && k <= 100; ++k) steps.push_back(SelectedRecords[k]);
  } else {
    for (int32_t k = first; k <= last; ++k) steps.push_back(k);
  }
  const bool drawn = !steps.empty() && steps.front() > 0;
  if (drawn) {
    cardprint::CardGrid g = cardprint::CardGrid::FromBoxes([this](int i) { return Box(i); });
    for (int32_t r : steps) {
      int16_t c = 0;
      PRINTS2(r, c);
      ppkkkk(r, g.x, g.y);
      if (!g.Advance(PrintToPrinter == 1 ? &Printer() : nullptr)) break;
    }
  }
  if (PrintToPrinter == 1) {
    if (drawn) Printer().EndDoc();
    Picture1_Click();
  }
}

void tres::ppkkkk(int32_t r, int32_t x, int32_t y) {
  cardprint::CardPen pen(Picture1.canvas, PrintToPrinter == 1 ? &Printer() : nullptr);
  auto box = [this](int i) { return Box(i); };
  // The hub's labels carry the price of the recipe beside the header.
  cardprint::DrawCard(*this, pen, r, x, y, box, [&] {
    pen.Text(Box(4) + 500, Box(5), "Price: " + text::Trim(Label1[13].Caption()));
  });
}

}  // namespace hub
