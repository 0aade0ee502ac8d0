/*
 * Builds the stock-solution form, fills it from the stored tables and steps a preparation run from
 * its timer. The constructor places the controls and hooks their handlers; Form_Load then restores
 * the window position, clears the run and starts the timer last. Choosing a station or taking over
 * a chemical fills the Text1 boxes; Text1_LostFocus checks them and has gggttt work out the mother
 * liquor. OPADDCCC switches on RunState, whose cell 0 is the step and cell 2 the time of the last
 * stamp. It reads batch figures back from captions, so those captions are data as well as display.
 */
#include "production/qz66666.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/text/text.h"
#include "production/ADCC.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/opsdoors.h"
#include "production/prodtables.h"
#include "production/prodwords.h"

using prodtables::T;

namespace {
// Made by the first call of StockSolutionScreen and kept until the reset. StockSolutionScreenMade
// just looks at the pointer, so asking whether the screen exists does not create it.
std::unique_ptr<qz66666> g_screen;
int16_t g_handOver = 0;
std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
float ValOf(const forms::TextBox& t) { return static_cast<float>(text::Val(text::Trim(t.Text()))); }
float ValOf(const forms::Label& l) { return static_cast<float>(text::Val(text::Trim(l.Caption()))); }
// Sets output k of table A, or of table B for another letter, to a time in seconds and clears the
// companion cell at offset + k. A k outside 1 to the table's bound is dropped silently. Step 11 of
// OPADDCCC reads such a companion cell, so the two writes belong together.
void Output(char table, int k, float seconds) {
  auto& t = T();
  const auto b = QZQZ::Bounds();
  if (k < 1 || k > (table == 'A' ? b.OutputsA : b.OutputsB)) return;
  float* out = table == 'A' ? t.OutputTableA.data() : t.OutputTableB.data();
  const int offset = table == 'A' ? t.OutputStartOffsetA : t.OutputStartOffsetB;
  out[static_cast<size_t>(k)] = seconds;
  out[static_cast<size_t>(offset + k)] = 0;
}
}  // namespace

namespace lundr {
qz66666& StockSolutionScreen() {
  if (!g_screen) g_screen = std::make_unique<qz66666>();
  return *g_screen;
}
bool StockSolutionScreenMade() { return g_screen != nullptr; }
// The hand-over flag lives outside the form and is cleared with it: a 1 left behind would make the
// next screen fill itself from the chemical master row when it is first activated.
void ResetStockSolutionScreen() {
  g_screen.reset();
  g_handOver = 0;
}
int16_t& ChemicalHandOverFlag() { return g_handOver; }
}  // namespace lundr

// Place runs first, so that captions the handlers read back, such as the station numbers, exist
// before an event can arrive. The handlers capture this, so the form has to stay at one address;
// the unique_ptr above sees to that.
qz66666::qz66666() : Form("qz66666") {
  Place();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
}

void qz66666::Place() {
  SetCaption("母液調配 Stock solution");
  auto dark = [](forms::Label& l, std::string_view cap = "") {
    l.SetBorderStyle(1);
    l.SetAlignment(forms::vbCenter);
    l.SetBackColor(0);
    l.SetForeColor(15);
    if (!cap.empty()) l.SetCaption(cap);
  };
  auto plain = [](forms::Label& l, std::string_view cap) { l.SetCaption(cap); };
  // These captions are read back as numbers: Label1_Click and Form_Activate take StationNumber
  // from the text, so a changed caption would select another station.
  for (int i = 0; i <= 54; ++i) dark(Label1[i], std::to_string(i + 1));
  for (int i = 0; i <= 11; ++i) dark(Label6[i], std::to_string(i + 1));
  dark(Label7[2], "+");
  dark(Label7[3], "-");
  plain(Label7[1], "供水 Water supply");
  for (int i : {6, 7, 15, 16, 17, 46, 47, 58, 59, 60, 4, 19, 0, 2, 3, 65}) dark(Label4[i], i == 46 || i == 47 ? "---" : "-");
  plain(Label4[5], "編碼 Code");
  plain(Label4[8], "300kg");
  plain(Label4[38], "30kg");
  plain(Label4[11], "%");
  plain(Label4[20], "容量 Capacity kg");
  plain(Label4[21], "母液 Mother liquor %");
  plain(Label4[22], "調配 Preparation %");
  plain(Label4[23], "冷水 Cold water %");
  plain(Label4[24], "熱水 Hot water %");
  plain(Label4[27], "洗 Wash");
  plain(Label4[28], "排 Drain");
  plain(Label4[14], "加水 Add water");
  plain(Label4[13], "水泵 Water pump");
  plain(Label4[1], "攪拌 Stir");
  plain(Label4[66], "底水 Bottom water %");
  plain(Label4[37], "實際濃度 Actual conc.");
  plain(Label4[56], "誤差 Error %");
  plain(Label4[18], "秤 4 / 秤 5 Balances 4, 5");
  plain(Label5[0], "冷水 > Cold water >");
  plain(Label5[1], "冷水 < Cold water <");
  plain(Label5[2], "熱水 Hot water");
  for (int i : {3, 4, 5, 6, 7, 8}) dark(Label5[i], "---");
  dark(Label5[12], "10");
  dark(Label5[11], "-");
  dark(Label2[0], " ");
  dark(Label2[2], " ");
  dark(Label2[3], " ");
  const char* buttons[8] = {"結束 End", "基本資料 Basic data", "輸送 Convey", "狀態 Status", "+", "取消 Cancel", "確認 Confirm", "-"};
  for (int i = 0; i <= 7; ++i) Command1[i].SetCaption(buttons[i]);
  for (int i = 0; i <= 1; ++i) {
    // Gauge draws with the same 600 by 3000 as its D and H, and Describe gives the picture cells
    // that size too; the three have to change together.
    Picture1[i].SetBackColor(0);
    Picture1[i].canvas.SetDeviceSize(600, 3000);
  }
  Describe();
}

void qz66666::Describe() {
  using namespace forms::lay;
  auto labelled = [](forms::Label& l, Node n) { return Row({Cell(l).W(2600), std::move(n)}); };
  // Adds the catalogue's texts to the built-in words instead of replacing them and skips empty
  // records, so the samples cover both wordings.
  auto catalogue = [](std::initializer_list<int16_t> records, std::vector<std::string> words) {
    for (int16_t r : records)
      if (std::string s = noyesbox::CatalogueText(r); !s.empty()) words.push_back(s);
    return words;
  };
  // The chemical's code and name at their fields' full length.
  const std::string code(20, 'W');
  const std::string name = "REACTIVE DARK NAVY BLUE HF-GN 150 PERCENT LIQUID X";
  const std::vector<std::string> direction = catalogue({1989, 1990}, {"+ 加 Adding", "- 減 Taking away"});
  std::vector<std::string> line = catalogue({1984, 1985, 1986, 1992, 1993}, {"........"});
  // Step 21 copies the direction caption of Label4(19) into the message line, so the line's
  // samples need the direction words as well.
  line.insert(line.end(), direction.begin(), direction.end());
  const std::vector<std::string> weights = prodwords::BalanceWeights(prodwords::kStoredWeightPlaces, {"####0.0"});
  SetLayout(Col({
      Row({Group("站別 Stations", Grid(11, Each(Label1)).Uniform()),
           Group("化學品 Chemical", Col({labelled(Label4[5], Row({Cell(Label4[6]).Says({code, "-"}),
                                                                     Cell(Label4[17]).Chars(4).Says({"888", "-"})})),
                                         Cell(Label4[7]).W(5000).Says({name, "-"}).Lines(2),
                                         Row({Cell(Label4[15]).Chars(8).Says({"8888.88", "W", "-"}),
                                              Cell(Label4[16]).Chars(6).Says({"g/l", "W", "-"})}),
                                         Row({Cell(Command1[1]).W(2400)})}))}),
      Row({Group("批量 Batch", Col({labelled(Label4[20], Cell(Text1[1]).Chars(6)), labelled(Label4[21], Cell(Text1[2]).Chars(6)),
                                   labelled(Label4[22], Cell(Text1[3]).Chars(6)), labelled(Label4[23], Cell(Text1[4]).Chars(6)),
                                   labelled(Label4[24], Cell(Text1[5]).Chars(6)),
                                   Row({Cell(Label4[46]).Chars(8).Says({"-88888.8", "---"}), Cell(Label4[8]),
                                        Cell(Label4[47]).Chars(8).Says({"-88888.8", "---"}), Cell(Label4[38]),
                                        Cell(Label4[11])}),
                                   Row({Cell(Text1[0]).Chars(2)})})),
           Group("上次調配 Last preparation", Col({labelled(Label4[37], Cell(Label4[58]).Chars(8).Says({"-8888.8", "-"})),
                                                  labelled(Label4[56], Cell(Label4[59]).Chars(8).Says({"-8888.8", "-"})),
                                                  Cell(Label4[60]).W(3000).Sample("2024/03/15 09:00"),
                                                  labelled(Label4[66], Cell(Label4[4]).Chars(4).Says({"100", "-"}))}))}),
      Row({Group("暫存桶 Buffer bucket", Grid(12, Each(Label6)).Uniform()),
           Group("秤 4 Balance 4", Row({Cell(Label7[1]), Cell(Label7[2]).Chars(2), Cell(Label7[3]).Chars(2),
                                        Cell(Label4[19]).W(2400).Says(direction)}))}),
      Group("調配 Run", Col({Row({Cell(Label4[18]), Cell(Label4[2]).Chars(9).Says(weights), Cell(Label4[3]).Chars(9).Says(weights),
                                  Cell(Label4[0]).Chars(7).Says({"-88888", "---"}), Cell(Label4[65]).Chars(7).Says({"-8888.8", "-"}),
                                  Cell(Label5[11]).Chars(5).Says({"-88888", "-"})}),
                             Row({Cell(Label2[0]).W(5000).Says(line), Cell(Label2[2]).Chars(8).Says({"-88888.8"}),
                                  Cell(Label2[3]).Chars(4)}),
                             Row({Cell(Label4[1]), Cell(Label4[13]), Cell(Label4[14]), Cell(Label4[27]), Cell(Label4[28])}),
                             Row({Cell(Label5[0]), Cell(Label5[3]).Chars(4), Cell(Label5[1]), Cell(Label5[4]).Chars(4),
                                  Cell(Label5[2]), Cell(Label5[5]).Chars(4), Cell(Label5[6]).Chars(4), Cell(Label5[7]).Chars(4),
                                  Cell(Label5[8]).Chars(4), Cell(Label5[12]).Chars(3)}),
                             Row({Cell(Picture1[0]).W(600).H(3000), Cell(Picture1[1]).W(600).H(3000)})})),
      Row({Cell(Command1[6]).W(1500), Cell(Command1[5]).W(1500), Cell(Command1[2]).W(1500), Cell(Command1[3]).W(1500),
           Cell(Command1[4]).W(700), Cell(Command1[7]).W(700), Cell(Command1[0]).W(1500)}),
  }));
}

void qz66666::Form_Load() {
  SetControlBox(false);
  // Has to come before a getput(1): the saving call compares the window with the position that
  // this one remembers.
  getput(0);
  // Replays the stored direction as a click, which sets caption and colours together and writes
  // the flag back as plain 0 or 1.
  Label7_Click(T().BalanceMinusFlags[4] != 0 ? 3 : 2);
  for (int i = 1; i <= 12; ++i) Label6[i - 1].SetForeColor(i > T().BucketCount ? 8 : 15);
  RunTarget = 0;
  RunState = {};
  StationNumber = 0;
  // Step 12 takes the bottom-water percentage from this caption and does not go back to the table.
  Label4[4].SetCaption(text::Trim(text::Format(T().BottomWaterPercent, "##")));
  for (int i : {2, 4, 5, 6, 7}) Command1[i].SetEnabled(false);
  pvbvb();
  // Started last, because a tick can lead into OPADDCCC, which works on the run state and target
  // cleared above.
  Timer1.SetInterval(100);
}

void qz66666::pvbvb() {
  // Label4(19) names the direction chosen with Label7(2)/(3): "+" text 1989, "-" text 1990.
  const int16_t direction = T().BalanceMinusFlags[4] == 1 ? 1990 : 1989;
  const std::pair<forms::Control*, int16_t> captions[] = {
      {&Label4[19], direction}, {&Command1[1], 34},  {&Label4[5], 18},    {&Label4[20], 937},  {&Label4[21], 769},
      {&Label4[22], 770},  {&Label4[23], 771},  {&Label4[24], 772},  {&Command1[5], 779}, {&Command1[6], 1294},
      {&Label4[27], 2397}, {&Label4[28], 2396}, {&Label4[14], 2034}, {&Label4[13], 1262}, {&Label4[1], 88},
      {&Label7[1], 964},   {&Command1[2], 2154}, {&Label4[66], 1261}, {&Label4[37], 766}, {&Label4[56], 767},
      {&Command1[3], 1855}, {&Command1[0], 778}, {&Label5[0], 763},   {&Label5[1], 764},  {&Label5[2], 762}};
  // A record with an empty text leaves the built-in wording from Place standing, here and in the
  // loop below.
  const std::string title = noyesbox::CatalogueText(761);
  if (!title.empty()) SetCaption(title);
  for (const auto& [control, record] : captions) {
    const std::string s = noyesbox::CatalogueText(record);
    if (s.empty()) continue;
    // The kind decides the cast. The table above holds just buttons and labels, so the other
    // branch may assume a label; a text box added there would be cast to the wrong type.
    if (control->kind() == forms::Kind::CommandButton)
      static_cast<forms::CommandButton*>(control)->SetCaption(s);
    else
      static_cast<forms::Label*>(control)->SetCaption(s);
  }
  Describe();
}

// Mode 0 reads the window position, moves the form there and remembers it; another mode saves it.
// The record is two five-digit fields: left 1200 and top 340 are kept as "0120000340". The row
// argument is overwritten with 6, whatever the caller passes.
void qz66666::getput(int16_t mode, int16_t row) {
  row = 6;
  if (mode == 0) {
    QZQZ::StoreNumber(77, row, 5);
    const std::string r = QZQZ::G().ConfigStoreRow;
    StoredLeft = text::CLng(text::Val(text::Mid(r, 1, 5)));
    StoredTop = text::CLng(text::Val(text::Mid(r, 6, 5)));
    const int W = forms::ScreenWidth(), H = forms::ScreenHeight();
    // Keeps a strip of the form reachable when the stored position came from a larger screen: with
    // a width of 15360 the left edge can be at most 11560. The clamped values are the ones
    // remembered.
    if (StoredLeft < 0) StoredLeft = 0;
    if (StoredLeft > W - 3800) StoredLeft = W - 3800;
    if (StoredTop < 0) StoredTop = 0;
    if (StoredTop > H - 2200) StoredTop = H - 2200;
    Move(StoredLeft, StoredTop);
    return;
  }
  // An unmoved window causes no write to the store.
  if (Left() == StoredLeft && Top() == StoredTop) return;
  // Negative coordinates are saved as 0, since a minus sign would upset the fixed five-character
  // fields that mode 0 cuts apart.
  if (!QZQZ::PutStoreText(77, row, text::Format(std::max(0, Left()), "00000") + text::Format(std::max(0, Top()), "00000")))
    forms::MsgBox("視窗位置無法存檔 The window position could not be saved: " + QZQZ::ConfigStorePath(77));
}

// Takes over the chemical in ADCC's master row once the flag is 1 or more. Both 0 and the waiting
// value -123 fall below that, so coming back without a choice changes nothing. The flag is cleared
// at once, or the next activation would overwrite what the operator has typed since.
void qz66666::Form_Activate() {
  int16_t& flag = lundr::ChemicalHandOverFlag();
  if (flag < 1) return;
  flag = 0;
  const auto& m = ADCC::G().ChemicalMasterRow;
  Label4[6].SetCaption(text::Trim(m.Code()));
  Label4[7].SetCaption(text::Trim(m.Name()));
  Label4[15].SetCaption(text::Trim(m.Type()));
  Label4[16].SetCaption(text::Trim(m.Unit()) == "%" ? "%" : "g/l");
  Label4[17].SetCaption(text::Format(m.Station(), "###"));
  // Starting values for a new batch. With a concentration of 5 they give 150 * 5 / 100 = 7.5 of
  // mother liquor in gggttt.
  Text1[1].SetText("150");
  Text1[2].SetText("100");
  Text1[3].SetText(text::Format(m.Concentration(), "###0.0#"));
  Text1[4].SetText("100");
  // Setting the text is not leaving the box, so the handler is called by hand: it fills the
  // hot-water share, here 0, and computes the amounts.
  Text1_LostFocus(4);
  const int station = m.Station();
  // Label1 has 55 elements, 0 to 54; a station outside 1..55 would index past them, so the earlier
  // selection stays.
  if (station > 0 && station <= 55) {
    for (int i = 0; i <= 54; ++i) Label1[i].SetBackColor(0);
    Label1[station - 1].SetBackColor(9);
    StationNumber = static_cast<int16_t>(text::CInt(text::Val(Label1[station - 1].Caption())));
  }
}

void qz66666::Label1_Click(int index) {
  // While a run step is set the station stays locked, because printa would replace the batch
  // figures the run still reads.
  if (RunState[0] > 0) return;
  for (int i = 0; i <= 54; ++i) Label1[i].SetBackColor(0);
  Label1[index].SetBackColor(9);
  StationNumber = static_cast<int16_t>(text::CInt(text::Val(Label1[index].Caption())));
  printa(1, StationNumber);
}

// Mode 2 first writes the boxes into the station's row; either way the row is then read back, so
// the boxes end up showing what the table holds.
void qz66666::printa(int16_t mode, int16_t station) {
  if (mode == 2) {
    // The first argument is a position counted from 1, and the fields join without gaps: 1-2
    // capacity, 3-6 mother liquor, 7-10 preparation, 11-12 cold water, 13-16 and 17-20 the two
    // results, 21-40 the date. Moving one field shifts those behind it, and the reads further down
    // use the same positions.
    auto& s = ADCC::G().StockSolutionRow;
    s.SetI16(1, text::CInt(ValOf(Text1[1])));
    s.SetF32(3, ValOf(Text1[2]));
    s.SetF32(7, ValOf(Text1[3]));
    s.SetI16(11, text::CInt(ValOf(Text1[4])));
    s.SetF32(13, 0);
    s.SetF32(17, 0);
    const text::DateTime now = text::Now();
    s.SetText(21, 20, std::to_string(now.year) + "/" + TwoDigits(now.month) + "/" + TwoDigits(now.day) + " " +
                          TwoDigits(now.hour) + ":" + TwoDigits(now.minute));
    int16_t row = station;
    if (!ADCC::StockSolutionTableFile(2, row)) forms::MsgBox("母液表無法存檔 The stock-solution table could not be written");
  }
  const auto& a = ADCC::G();
  int16_t r = 0;
  // There is no break, so if several rows name the station the last one counts. An r of 0 means
  // that none does, and dashes are shown.
  for (int16_t i = 1; i <= 48; ++i)
    if (a.ChemicalRowStations[static_cast<size_t>(i)] == station) r = i;
  if (r == 0) {
    for (int i : {6, 7, 15, 16}) Label4[i].SetCaption("-");
  } else {
    int16_t error = 0;
    ADCC::ChemicalMasterFile(1, r, error, "");
    const auto& m = ADCC::G().ChemicalMasterRow;
    Label4[6].SetCaption(text::Trim(m.Code()));
    Label4[7].SetCaption(text::Trim(m.Name()));
    Label4[15].SetCaption(text::Format(m.Concentration(), "###0.0#"));
    Label4[16].SetCaption(text::Trim(m.Type()));
  }
  int16_t row = station;
  ADCC::StockSolutionTableFile(1, row);
  const auto& s = ADCC::G().StockSolutionRow;
  const int16_t capacity = s.I16(1);
  const float mother = s.F32(3), preparation = s.F32(7);
  const int16_t cold = s.I16(11);
  Text1[1].SetText(capacity == 0 ? "" : text::Trim(text::Format(capacity, "#####")));
  Text1[2].SetText(text::Trim(text::Format(mother, "####0.0")));
  Text1[3].SetText(text::Trim(text::Format(preparation, "####0.0")));
  Text1[4].SetText(text::Trim(text::Format(cold, "####0")));
  Label4[58].SetCaption(text::Format(s.F32(13), "###0.0"));
  Label4[59].SetCaption(text::Format(s.F32(17), "###0.0"));
  Label4[60].SetCaption(s.Date());
  // Hot water is not stored but is the rest to 100: a cold share of 70 gives 30. The call then
  // recomputes the amounts as if the cold-water box had been left.
  if (preparation > 0) {
    Text1[5].SetText(text::Trim(text::Format(100 - cold, "####0.0")));
    Text1_LostFocus(4);
  }
}

// Mother liquor = capacity * preparation / mother-liquor strength: 150 * 5 / 50 = 15. The three
// tests against 0 also keep the division from having a zero divisor. The result goes out through
// ok and amount and also into Label4(46) and (47), from which the run takes it rounded to one
// decimal.
void qz66666::gggttt(int16_t& ok, float& amount, int16_t) {
  Label4[47].SetCaption("-");
  const float A = ValOf(Text1[1]), B = ValOf(Text1[2]), C = ValOf(Text1[3]);
  if (A > 0 && B > 0 && C > 0) {
    amount = A * C / B;
    Label4[46].SetCaption(text::Trim(text::Format(A, "####0.0")));
    Label4[47].SetCaption(text::Trim(text::Format(amount, "####0.0")));
    ok = 1;
    return;
  }
  ok = 0;
  amount = 0;
}

void qz66666::Text1_GotFocus(int index) {
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

// Return moves on to the next box, from 5 back to 0, and is swallowed by setting key to 0. Other
// keys first select the character after the caret, so typing overwrites instead of inserting;
// Text1_GotFocus puts the caret at the start for this.
void qz66666::Text1_KeyPress(int index, int& key) {
  if (key == forms::vbKeyReturn) {
    key = 0;
    Text1[index >= 5 ? 0 : index + 1].SetFocus();
    return;
  }
  Text1[index].SetSelLength(1);
}

void qz66666::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyUp && index > 0) Text1[index - 1].SetFocus();
}

void qz66666::Text1_LostFocus(int index) {
  const std::string t = text::Trim(Text1[index].Text());
  const float v = static_cast<float>(text::Val(t));
  switch (index) {
    case 2:
      if (t.size() > 4) return Text1[2].SetText("");
      if (v > 100) return Text1[2].SetText("100");
      break;
    case 3:
      // Four characters are the limit: "12.5" passes and "12.25" is cleared.
      if (t.size() > 4) return Text1[3].SetText("");
      // A preparation can't be stronger than the liquor it is made from: 45 against a mother
      // liquor of 40 is cleared.
      if (v > 50 || v > ValOf(Text1[2])) return Text1[3].SetText("");
      break;
    case 4:
      if (t.size() > 3) return Text1[4].SetText("");
      // Cold and hot shares are kept at a sum of 100, whichever box was edited: cold 70 sets hot
      // 30, and case 5 does the reverse.
      Text1[5].SetText(text::Trim(text::Format(text::CInt(100 - v), "####0")));
      break;
    case 5:
      if (t.size() > 3) return Text1[5].SetText("");
      Text1[4].SetText(text::Trim(text::Format(text::CInt(100 - v), "####0")));
      break;
    default: break;
  }
  int16_t ok = 0;
  float amount = 0;
  gggttt(ok, amount);
  // Boxes 1 to 4 must be above 0 for a run. Box 5 is left out, so a batch without hot water passes
  // while one without cold water does not. With RunTarget at 0 OPADDCCC sends a run in progress to
  // step 100.
  for (int i = 1; i <= 4; ++i)
    if (ValOf(Text1[i]) <= 0) {
      Command1[6].SetEnabled(false);
      RunTarget = 0;
      break;
    }
}

// RunTarget holds the choice, counted from 1, not the highlight: Timer1_Timer repaints the buckets
// in use at each tick.
void qz66666::Label6_Click(int index) {
  for (int i = 0; i <= 11; ++i) Label6[i].SetBackColor(0);
  Label6[index].SetBackColor(9);
  RunTarget = static_cast<int16_t>(index + 1);
}

void qz66666::Label7_Click(int index) {
  if (index != 2 && index != 3) return;
  const std::string s = noyesbox::CatalogueText(index == 2 ? 1989 : 1990);
  Label4[19].SetCaption(s.empty() ? (index == 2 ? "+ 加 Adding" : "- 減 Taking away") : s);
  // This flag is in the shared tables, and steps 21 and 22 of the run read it, so a click here
  // also affects a run in progress.
  T().BalanceMinusFlags[4] = index == 2 ? 0 : 1;
  Label7[2].SetBackColor(index == 2 ? 9 : 0);
  Label7[3].SetBackColor(index == 2 ? 0 : 9);
}

void qz66666::Command1_Click(int index) {
  switch (index) {
    case 0:
      getput(1);
      // The timer is stopped before the form is unloaded, so no tick works on a form that is going
      // away.
      Timer1.SetInterval(0);
      Unload();
      break;
    case 1:
      // Set before the table is shown; being below 1, it keeps Form_Activate idle until the table
      // puts in a 1.
      lundr::ChemicalHandOverFlag() = -123;
      opsdoors::ShowChemicalTable();
      break;
    case 2:
      // Step 26 waits out 180 seconds counted from this stamp and then goes to step 30. Without a
      // fresh stamp the wait could be over at once.
      RunState[0] = 26;
      RunState[2] = prodtables::Now();
      Label2[0].SetCaption(noyesbox::CatalogueText(1993));
      Command1[2].SetEnabled(false);
      break;
    case 6:
      // Targets 1 to 12 are stirred first, from step 23; higher ones go straight to the move in
      // step 30.
      if (RunTarget < 13) {
        RunState[0] = 23;
      } else {
        RunState[5] = 0;
        RunState[0] = 30;
        Command1[2].SetEnabled(true);
      }
      Command1[6].SetEnabled(false);
      break;
    default: break;
  }
}

void qz66666::Timer1_Timer() {
  const auto& t = T();
  for (int b = 4; b <= 5; ++b) {
    // Balance b has its weight at cell 10 * b and its state two cells before: 40 and 38 for
    // balance 4, 50 and 48 for balance 5. The state serves directly as the colour number, hence
    // the clamp to 0..15.
    const size_t e = static_cast<size_t>(10 * b);
    const std::string& f = t.BalanceDisplayFormats[static_cast<size_t>(b)];
    Label4[b - 2].SetCaption(text::Format(t.BalanceTable[e], f.empty() ? "####0.0" : f));
    Label4[b - 2].SetBackColor(std::clamp<int>(text::CInt(t.BalanceTable[e - 2]), 0, 15));
  }
  for (int j = 1; j <= t.BucketCount && j <= 12; ++j) Label6[j - 1].SetBackColor(t.PlcInputWords[1] == 1 ? 9 : 0);
  if (RunState[0] <= 0) return;
  OPADDCCC();
}

// Draws an upright bar for share on a canvas whose y grows downwards. The full mark stands at 85
// percent of the height, 2550 of 3000, so a share of 0.5 reaches up 1275. The 0.8 mark drawn with
// confirmMarks is the share at which step 22 enables Confirm.
void qz66666::Gauge(forms::PictureBox& box, float share, bool confirmMarks) {
  auto& c = box.canvas;
  c.Cls();
  box.SetBackColor(0);
  const double H = 3000, D = 600, y = 0.85 * H;
  c.Line(0, H - y, D, H - y - 100, forms::QBColor(12), print::LineKind::FilledBox);
  c.Line(0, H - (confirmMarks ? 0.95 : 0.9) * y, D, H - (confirmMarks ? 0.95 : 0.9) * y - 100, forms::QBColor(7),
         print::LineKind::FilledBox);
  if (confirmMarks) c.Line(0, H - 0.8 * y, D, H - 0.8 * y - 100, forms::QBColor(11), print::LineKind::FilledBox);
  // The limit of 1.2 lets an overshoot show above the full mark; 1.2 * 2550 = 3060 just fills the
  // picture.
  c.Line(0.25 * D, H - std::clamp<double>(share, 0, 1.2) * y, 0.7 * D, H, forms::QBColor(10), print::LineKind::FilledBox);
}

// Does one pass of the run, called from the timer while the step is above 0. A step acts, may
// stamp the time and names the next step, so nothing here blocks. Cell 4 holds the tank weight at
// the start, 5 the water wanted, 7 and 8 the readings of balance 4 before and after a bucket is
// put on, and 9 the share reached.
void qz66666::OPADDCCC() {
  auto& t = T();
  auto& s = RunState;
  const int tk = t.MachineMode == 2 ? 5 : 3;
  const int waterA = t.MachineMode == 2 ? 43 : 41, waterB = t.MachineMode == 2 ? 14 : 27;
  const int T_ = RunTarget;
  const int stirrer = T_ + 14, targetOut = T_ + 27;
  const float W = t.BalanceTable[static_cast<size_t>(10 * tk)];
  const bool invalid = t.BalanceTable[static_cast<size_t>(10 * tk - 2)] == 12;
  // Blink colour: 12 for the first second after the stamp in cell 6, then 8; past two seconds the
  // stamp is renewed and the cycle starts again.
  const int Q = prodtables::Elapsed(s[6]) <= 1 ? 12 : 8;
  if (prodtables::Elapsed(s[6]) > 2) s[6] = prodtables::Now();
  const float E = prodtables::Elapsed(s[2]);
  // Steps wait at least a second after a stamp, although the timer ticks ten times as often. That
  // gives outputs and readings time to change and keeps a message such as 1986 visible before step
  // 4 moves on.
  if (E < 1) return;
  if (T_ <= 0) s[0] = 100;
  // The water is measured by what the tank has lost. Cell 5 is above 0 just while an amount is
  // wanted, which also guards the division.
  if (s[5] > 0) Gauge(Picture1[1], (s[4] - W) / s[5], false);
  auto stamp = [&] { s[2] = prodtables::Now(); };
  // The lambda shares its name with the namespace text; text::Format still works, because a name
  // before :: is not looked up among variables.
  auto text = [&](int16_t record) { Label2[0].SetCaption(noyesbox::CatalogueText(record)); };
  // Buckets take ten cells each, so bucket 3 starts at 20. The max keeps a target of 0 from giving
  // a negative index, which would turn huge as size_t.
  const size_t bucket = static_cast<size_t>(10 * std::max(0, T_ - 1));
  const float bucketState = T_ >= 1 && T_ <= 12 ? t.BucketBlocks[bucket] : 0;
  switch (static_cast<int>(s[0])) {
    case 1:
      s[9] = s[8] = -999;
      s[5] = 0;
      for (int i : {0, 1, 2, 6}) Command1[i].SetEnabled(false);
      Command1[5].SetEnabled(true);
      Label4[0].SetCaption("---");
      if (T_ >= 12) {
        s[0] = 10;
      } else if (bucketState > 0) {
        s[0] = 100;
      } else {
        text(1984);
        stamp();
        s[0] = 2;
      }
      break;
    case 2:
      if (bucketState > 0) break;
      if (t.BucketBlocks[bucket + 9] == 0) {
        text(1985);
        s[0] = 99;
      } else {
        stamp();
        s[0] = 3;
      }
      break;
    case 3:
      if (invalid) break;
      s[4] = W;
      if (W < t.TankHighLevel) {
        text(1986);
        s[0] = 4;
      } else {
        s[0] = 10;
      }
      stamp();
      break;
    case 4: s[0] = 10; break;
    case 10:
      Output('A', waterA, 20);
      Output('B', waterB, 20);
      stamp();
      s[0] = 11;
      break;
    case 11:
      if (t.OutputTableA[static_cast<size_t>(t.OutputStartOffsetA + waterA)] > 0 || invalid) break;
      s[4] = W;
      Label4[0].SetCaption(text::Format(W, "####0"));
      if (T_ > 12) s[5] = 0;
      Output('A', waterA, 500);
      Output('B', waterB, 500);
      stamp();
      break;
    case 12:
      if (invalid) break;
      // Bottom water as a percentage of the batch: 150 at 20 percent is 30. The tank weight of the
      // same pass becomes the starting point for step 13.
      s[5] = ValOf(Label4[46]) * ValOf(Label4[4]) / 100;
      s[4] = W;
      Output('A', targetOut, 200);
      Output('A', targetOut, 0);
      stamp();
      s[0] = 13;
      break;
    case 13:
      // Closes both water outputs once the tank has lost more than the wanted weight: from 200
      // with 30 wanted, when it reads below 170.
      if (s[4] - W > s[5]) {
        Output('A', waterA, 0);
        Output('B', waterB, 0);
        s[0] = 14;
      }
      break;
    case 14:
      if (invalid) break;
      s[3] = W;
      // Zero stops the redrawing of the water gauge at the top of this method.
      s[5] = 0;
      s[0] = 20;
      break;
    case 20:
      Label2[0].SetCaption("........");
      if (t.BalanceTable[38] == 12) break;
      s[7] = t.BalanceTable[40];
      break;
    case 21: {
      Label2[0].SetCaption(Label4[19].Caption());
      Label4[19].SetBackColor(Q);
      Label2[0].SetForeColor(Q);
      // Rise since step 20 took its base. Under 1 the run goes back for a new base, so slow drift
      // is not counted. A bucket is taken as present above the empty weight, plus 1000 when taking
      // away: with an empty weight of 800 that is above 800 or above 1800.
      const float d = t.BalanceTable[40] - s[7];
      Label2[2].SetCaption(text::Format(d, "###0.0"));
      if (d < 1) {
        s[0] = 20;
      } else if (d > t.EmptyBucketWeight + (t.BalanceMinusFlags[4] == 1 ? 1000 : 0)) {
        Label4[19].SetBackColor(8);
        Label2[0].SetForeColor(11);
        s[8] = t.BalanceTable[40];
        Label4[65].SetCaption(text::Format(s[7], "###0.0"));
        s[0] = 22;
      }
      break;
    }
    case 22: {
      const float X = ValOf(Label4[47]);
      const float e = t.BalanceMinusFlags[4] == 1 ? s[8] - W : -W - s[8];
      Label2[2].SetCaption(text::Format(X - e, "####0.0"));
      s[9] = X != 0 ? e / X : 0;
      if (s[9] >= 0.8f) Command1[6].SetEnabled(true);
      // The batch that the liquor so far is enough for: a capacity of 150 at a share of 0.8 shows
      // 120.
      s[11] = ValOf(Text1[1]) * s[9];
      Label4[46].SetCaption(text::Format(s[11], "#####0"));
      Gauge(Picture1[0], X != 0 ? e / X : 0, true);
      break;
    }
    case 23:
      // The stirrer is set for 600 seconds, longer than the 180 that step 24 counts from the stamp
      // below.
      if (stirrer >= 15) Output('B', stirrer, 600);
      text(1992);
      stamp();
      s[0] = 24;
      break;
    case 24:
    case 26:
      // Steps 24 and 26 share one countdown, showing 120 when 60 seconds have passed. From 24 the
      // run rests in step 25 with Command1(2) enabled; that button starts 26, which leads to the
      // move in 30.
      Label4[19].SetBackColor(Q);
      Label5[11].SetCaption(text::Format(180 - E, "####0"));
      if (E > 180) {
        Label5[11].SetCaption("-");
        if (s[0] == 24) Command1[2].SetEnabled(true);
        stamp();
        s[0] = s[0] == 24 ? 25 : 30;
      }
      break;
    case 25: Label4[19].SetBackColor(Q); break;
    case 30:
      text(1994);
      // Both branches request the same move, with the target written before cell 0 is set to 1;
      // they differ in the step that follows.
      if (T_ > 12) {
        t.PositionMoveBlock[3] = static_cast<float>(T_);
        t.PositionMoveBlock[0] = 1;
        stamp();
        s[0] = 33;
      } else if (t.MachineMode == 2) {
        t.PositionMoveBlock[3] = static_cast<float>(T_);
        t.PositionMoveBlock[0] = 1;
        stamp();
        s[0] = 32;
      }
      break;
    default: break;
  }
}
