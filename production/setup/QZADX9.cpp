/*
 * Calibrates metering ports: it opens valves by hand, fires timed shots, meters by weight and runs
 * a wash, and weighs a timed shot to get seconds and grams. Clicks set a choice or write a
 * request; Timer1_Timer refreshes the displays and moves an active run on step by step. WashRun,
 * MeteringRun and TimedRun are state machines whose element 0 is the step, with 0 for idle. They
 * fill DeliveryBlock or MeteringBlocks, set its start element and wait until that is no longer
 * above 0. Save stores the label texts; until then a measured pair is only shown.
 */
#include "production/setup/QZADX9.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/text/text.h"
#include "production/PLCINPUT.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/prodtables.h"
#include "production/prodsetup.h"
#include "production/prodwords.h"
#include "production/setup/cfgkit.h"
#include "production/setup/setupscreens.h"

using prodtables::T;

namespace {
std::unique_ptr<QZADX9> g_screen;
const char* const kTimes[20] = {"0.2", "0.4", "0.7", "1", "2", "3", "6", "10", "15", "25",
                                "40", "60", "90", "150", "300", "700", "1500", "3000", "6000", "9000"};
// The span is 0.85 of the height (8055 * 0.85 = 6846.75): a full target ends below the top and
// leaves room for about 17 percent of overshoot.
constexpr float kBarHeight = 8055, kBarSpan = 6846.75f;

// The off switch of port (or row output) o: element (o - 1) * 10 + 8 of the valve table.
bool PortOff(int o) { return o >= 1 && o <= 44 && T().MeteringPortTable[static_cast<size_t>((o - 1) * 10 + 8)] == 1; }

// Axis k owns twenty elements counted from 1, so Axis(2, 6) is element 26, which the timer also
// reads directly.
float& Axis(int k, int e) { return T().ProductionAxisTable[static_cast<size_t>(20 * (k - 1) + e)]; }

std::string Masked(int b) {
  const auto& t = T();
  const std::string mask = t.BalanceDisplayFormats[static_cast<size_t>(b)];
  return text::Format(t.BalanceTable[static_cast<size_t>(10 * b)], mask.empty() ? "######0.0" : mask);
}
}  // namespace

namespace cfgkit {
QZADX9& CalibrationScreen() {
  if (!g_screen) g_screen = std::make_unique<QZADX9>();
  return *g_screen;
}
void ResetCalibrationScreen() { g_screen.reset(); }
}  // namespace cfgkit

QZADX9::QZADX9() : Form("QZADX9") {
  SetSize(14070, 8985);
  Label1.ForEach([](int, forms::Label& l) {
    l.SetAlignment(forms::vbCenter);
    l.SetBorderStyle(1);
    l.SetBackColor(0);
    l.SetForeColor(15);
  });
  for (int i = 0; i <= 19; ++i) {
    Label3[i].SetCaption(kTimes[i]);
    Label3[i].SetAlignment(forms::vbCenter);
    Label3[i].SetBackColor(0);
    Label3[i].SetForeColor(15);
  }
  for (int k = 0; k <= 12; ++k) {
    Label4[k].SetCaption(k == 0 ? "" : std::to_string(k));
    Label4[k].SetAlignment(forms::vbCenter);
    Label4[k].SetBackColor(0);
    Label4[k].SetForeColor(15);
  }
  for (int i = 0; i <= 13; ++i) {
    Label5[i].SetCaption("on");
    Label6[i].SetCaption("off");
    for (forms::Label* l : {&Label5[i], &Label6[i], &Label7[i], &Label8[i]}) {
      l->SetAlignment(forms::vbCenter);
      l->SetBorderStyle(1);
    }
    Label5[i].SetBackColor(7);
    Label6[i].SetBackColor(9);
    Label6[i].SetForeColor(15);
  }
  for (int i = 0; i <= 11; ++i) {
    Label9[i].SetCaption(std::to_string(i + 1));
    Label9[i].SetBackColor(0);
    Label9[i].SetForeColor(15);
    Label10[i].SetCaption("on");
    Label11[i].SetCaption("off");
    Label10[i].SetBackColor(7);
    Label11[i].SetBackColor(9);
    Label11[i].SetForeColor(15);
    for (forms::Label* l : {&Label9[i], &Label10[i], &Label11[i], &Label13[i]}) l->SetAlignment(forms::vbCenter);
  }
  // Sixty labels form five columns of twelve: stirrer seconds left from 0, stirring time from 12,
  // pause from 24, time to the next run from 36, metering seconds left from 48. Port 3 is thus 2,
  // 14, 26, 38 and 50.
  for (int i = 0; i <= 59; ++i) {
    Label12[i].SetAlignment(forms::vbRightJustify);
    Label12[i].SetBorderStyle(1);
  }
  for (int i = 0; i <= 3; ++i) Label2[i].SetAlignment(forms::vbCenter);
  for (int b = 0; b <= 1; ++b) {
    Picture1[b].canvas.SetDeviceSize(615, 5400);
    Picture1[b].SetBackColor(15);
  }
  Text1[0].SetPasswordChar("*");
  Text1[0].SetForeColor(9);
  cfgkit::OvertypeBox(Text1[0]);
  cfgkit::OvertypeBox(Text1[1]);
  // Below the window's visible area in the machine's screen: never shown here.
  Text1[1].SetVisible(false);
  Command1[9].SetVisible(false);
  Command1[10].SetVisible(false);
  Command1[7].SetCaption("0");
  Command1[12].SetCaption("天平");

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });

  using namespace forms::lay;
  // The read-outs are sized from the longest words the timer and the runs give them, never
  // from the numbers of the moment: a reading growing by a digit moves no control.
  std::vector<std::string> weight = prodwords::BalanceWeights(prodwords::kReadingPlaces);   // a balance, or none
  weight.push_back("----");
  const std::vector<std::string> grams = {"-88888.8"};                           // "###0.0", "####0.0"
  const std::vector<std::string> word = {prodwords::kWord};                      // a table word, "0"
  const std::vector<std::string> position = {"-8888888"};                        // an axis, "#######0"
  const std::vector<std::string> outputLeft = {"--", "off", "9000"};              // an output's seconds, "###"
  const std::vector<std::string> count = {"-8888"};                              // "###0"
  std::vector<std::string> times(kTimes, kTimes + 20);
  times.push_back("---");   // the metering run's mark on the 1 s entry
  auto L1 = [this](int i) { return Cell(Label1[i]).Chars(5); };
  auto R1 = [this](int i, const std::vector<std::string>& words) { return Cell(Label1[i]).Chars(5).Says(words); };
  std::vector<Node> ports = {Text("#"), Cell(Label4[0]).Chars(6), Text(""), Cell(Label1[13]), Cell(Label1[29]), Text("s")};
  // Each pass pushes six cells to match Grid(6). The wash and fill rows have no seconds-left
  // label, so a Gap fills the sixth column and keeps the next row aligned.
  for (int r = 1; r <= 14; ++r) {
    const int i = r - 1;
    ports.push_back(r <= 12 ? Cell(Label4[r]).Chars(2) : Cell(Label1[r == 13 ? 35 : 48]).Chars(3));
    ports.push_back(Cell(Label5[i]).Chars(3));
    ports.push_back(Cell(Label6[i]).Chars(3));
    // A calibration pair: seconds as stored or as the run value ("###0.0"), grams.
    ports.push_back(Cell(Label7[i]).Chars(4).Says({"9000.0"}));
    ports.push_back(Cell(Label8[i]).Chars(6).Says(grams));
    // Seconds left of the metering output ("#0.0", at most 600 s).
    ports.push_back(r <= 12 ? Cell(Label12[47 + r]).Chars(5).Says({"600.0", "-0.1"}) : Gap(10, 10));
  }
  std::vector<Node> stirrers = {Text("#"), Text("on"), Text("off"), Text("s"), Text("stir"), Text("pause"), Text("next"), Text("")};
  for (int i = 0; i <= 11; ++i) {
    stirrers.push_back(Cell(Label9[i]).Chars(2));
    stirrers.push_back(Cell(Label10[i]).Chars(3));
    stirrers.push_back(Cell(Label11[i]).Chars(3));
    stirrers.push_back(Cell(Label12[i]).Chars(4).Says({"9000", "-1"}));                  // the stirrer's seconds left
    stirrers.push_back(Cell(Label12[12 + i]).Chars(4).Says({"600"}));                     // stirring time, 0..600 s
    stirrers.push_back(Cell(Label12[24 + i]).Chars(5).Says({"43200"}));                   // pause, 120..43200 s
    stirrers.push_back(Cell(Label12[36 + i]).Chars(5).Says({"--", "~~~", "-1000", "43200"}));   // to the next run
    stirrers.push_back(Cell(Label13[i]).W(60));
  }
  SetLayout(Row({
      Group("天平 Balances", Col({Row({R1(1, weight), R1(2, weight)}), Row({R1(28, weight), Cell(Label1[37])}),
                                  Row({Cell(Picture1[0]).W(615).H(5400), Cell(Picture1[1]).W(615).H(5400)}),
                                  Grid(2, {R1(30, grams), R1(32, grams), R1(31, grams), R1(33, grams)})})),
      Col({Row({Group("計量口 Metering ports", Grid(6, ports)), Group("攪拌 Stirrers", Grid(8, stirrers))}),
           Group("時間 s", Grid(20, Each(Label3)).Uniform().Says(times)),
           Row({Group("軸 Axes", Grid(4, {L1(0), L1(3), R1(4, word), R1(5, position), L1(6), L1(7), R1(16, word),
                                         R1(17, position), Cell(Command1[7]), L1(11), Cell(Label2[0]).Chars(3).Says({"-888"}),
                                         R1(15, word), Cell(Label2[1]).Chars(3)})),
                Group("水 Water", Grid(6, {L1(8), R1(18, outputLeft), L1(12), L1(14), R1(19, outputLeft), R1(9, {"-88"}),
                                          L1(10), R1(20, outputLeft), L1(22), R1(23, outputLeft), R1(43, {"off", "-8888"}),
                                          R1(42, {"A41 off", "-8888"}), L1(26), R1(27, outputLeft),
                                          R1(36, {"-8888.88"}), R1(24, {"0", "1"}), R1(25, {"0", "1"}),
                                          R1(49, {"600.0", "-0.1"})})),
                Group("測試 Test runs", Grid(5, {L1(45), L1(50), L1(51), R1(53, {"9000.0"}), L1(56), L1(54), L1(55),
                                                R1(47, count), Cell(Label2[2]).Chars(3).Says(count),
                                                Cell(Label2[3]).Chars(5).Says(count), R1(38, count), R1(39, count),
                                                R1(40, count), R1(41, {"-8888", "600.0"}), R1(34, {"8"})}))}),
           Row({Cell(Command1[1]), Cell(Command1[6]), Cell(Command1[2]), Cell(Text1[0]).Chars(12), Cell(Command1[3]),
                Cell(Command1[4]), Cell(Command1[12]), Cell(Command1[0])})}),
  }));
}

// --- loading and activation -----------------------------------------------------------------------

void QZADX9::Form_Load() {
  CenterOnScreen();
  SelectedTarget = 0;
  CalibrateMode = 0;
  CycleTestPort = 0;
  CycleTestTime = 0;
  MeteringRun = {};
  Label3_Click(5);
  for (int k = 1; k <= 12; ++k) {
    // Port k has seconds at row 10k - 9 and grams at 10k - 8 of store 34: port 3 uses rows 21 and
    // 22, the same rows Save writes.
    Label7[k - 1].SetCaption(text::Format(QZQZ::StoreNumber(34, static_cast<int16_t>(10 * k - 9), 8), "###"));
    Label8[k - 1].SetCaption(text::Format(QZQZ::StoreNumber(34, static_cast<int16_t>(10 * k - 8), 8), "###0.0"));
  }
  // Cleared before the Label1_Click calls below: that method returns at once while WashRun[0] is
  // above 0, and the default position and mode would not be set.
  WashRun = {};
  TimedRun = {};
  Label7[12].SetCaption(text::Format(QZQZ::StoreNumber(34, 131, 8), "###"));
  Label8[12].SetCaption(text::Format(QZQZ::StoreNumber(34, 132, 8), "###0.0"));
  Label1_Click(50);
  Label1_Click(54);
  Label1[45].SetBackColor(0);
  // SAVE stays off until Text1_LostFocus has accepted the code, which is emptied below so that it
  // must be typed on every load.
  Command1[3].SetEnabled(false);
  Command1[2].SetEnabled(false);
  for (int i : {0, 1, 6, 7, 9, 10}) Command1[i].SetEnabled(true);
  Text1[0].SetText("");
  Timer1.SetInterval(10);
  pvbvb();
}

void QZADX9::pvbvb() {
  SetCaption("計量口校正 Metering-port calibration");
  cfgkit::Caption(Command1[0], 80, "結束 END");
  cfgkit::Caption(Command1[1], 2397, "清洗 Wash");
  cfgkit::Caption(Command1[2], 2214, "停止 STOP");
  cfgkit::Caption(Command1[3], 41, "存檔 SAVE");
  cfgkit::Caption(Command1[4], 1050, "閥參數 Valves");
  cfgkit::Caption(Command1[6], 2027, "計量 Metering");
  cfgkit::Caption(Command1[9], 2214, "停止 STOP");
  cfgkit::Caption(Command1[10], 2214, "停止 STOP");
  cfgkit::Caption(Label4[0], 2400, "計量口 Ports");
  struct Named {
    int index;
    int16_t record;
    const char* text;
  };
  // Each entry pairs a Label1 index with a record number and a text. Label1[53] is set by
  // Label1_Click(54) in Form_Load before this runs, so it must stay out of these lists or the run
  // value is lost.
  const Named named[] = {{6, 2388, "管上 Pipe up"},     {7, 2389, "管下 Pipe down"}, {8, 2397, "清洗 Wash"},
                         {10, 2340, "抽水泵 Pump B13"},  {11, 1978, "排水位 Drain"},  {12, 2034, "加水 Add water"},
                         {14, 2153, "注水 Fill"},        {22, 2338, "供水泵 Supply pump"}, {26, 2339, "供水閥 Supply valve"},
                         {35, 2397, "清洗 Wash"},        {45, 1065, "校正 Calibrate"}, {48, 2153, "注水 Fill"},
                         {54, 113, "時間 Time"},         {55, 294, "計量 Metering"},   {56, 2209, "暫停 Pause"}};
  for (const auto& n : named) cfgkit::Caption(Label1[n.index], n.record, n.text);
  for (int i : {23, 27, 36, 42, 43}) Label1[i].SetCaption(i == 42 ? "A41 off" : "off");
  Label1[0].SetCaption("1");
  Label1[3].SetCaption("2");
  Label1[50].SetCaption("1");
  Label1[51].SetCaption("2");
  Label1[13].SetCaption("s");
  Label1[29].SetCaption("g");
  Label1[37].SetCaption("kg");
  Label2[1].SetCaption("--");
}

// Rereads the port table on activation and not on load, so settings changed on another screen,
// such as the ones opened by Command1[4] and Command1[12], show on return.
void QZADX9::Form_Activate() {
  const auto& t = T();
  Label2[0].SetCaption(text::Format(t.DrainPosition, "#0"));
  for (int k = 1; k <= 12; ++k) {
    // Port k starts after offset 10(k - 1): for port 2 the off switch is element 18, the stirring
    // time 19 and the pause 20. A switched-off port gets colour 12.
    const size_t o = static_cast<size_t>((k - 1) * 10);
    const int colour = t.MeteringPortTable[o + 8] == 1 ? 12 : 15;
    Label9[k - 1].SetForeColor(colour);
    Label4[k].SetForeColor(colour);
    Label12[k + 11].SetCaption(text::Format(t.MeteringPortTable[o + 9], "###"));
    Label12[k + 23].SetCaption(text::Format(t.MeteringPortTable[o + 10], "###"));
  }
}

// --- the labels ---------------------------------------------------------------------------------

float QZADX9::RunValue() const { return static_cast<float>(text::Val(Label1[53].Caption())); }

void QZADX9::Label3_Click(int index) {
  if (index < 0 || index > 19) return;
  for (int i = 0; i <= 19; ++i) Label3[i].SetBackColor(0);
  Label3[index].SetBackColor(9);
  SelectedTime = static_cast<float>(text::Val(Label3[index].Caption()));
}

void QZADX9::Label4_Click(int index) {
  if (index == 0) {
    // The heading toggles the cycle test. Setting CycleTestPort is enough: the timer opens that
    // port and steps on from it, and 0 stops it from opening another.
    if (CycleTestPort < 1) {
      CycleTestPort = 1;
      Label4[0].SetBackColor(12);
    } else {
      CycleTestPort = 0;
      Label4[0].SetBackColor(0);
    }
    return;
  }
  if (index < 1 || index > 12) return;
  for (int k = 1; k <= 12; ++k) Label4[k].SetBackColor(0);
  Label4[index].SetBackColor(9);
  SelectedTarget = static_cast<int16_t>(index);
  TimedRun[4] = static_cast<float>(index);
  Label1[48].SetBackColor(0);
  Label1[35].SetBackColor(0);
}

void QZADX9::Label1_Click(int index) {
  if (WashRun[0] > 0) return;
  auto& t = T();
  int16_t result = 0;
  int32_t target = 0;
  switch (index) {
    case 0:
    case 3:
      // The pairing is crossed: caption 1 goes to the position in DeliveryBlock[9] and caption 2
      // to the one in DeliveryBlock[8].
      target = static_cast<int32_t>(index == 0 ? t.DeliveryBlock[9] : t.DeliveryBlock[8]);
      QZQZ::RequestAxisMove(result, 1, target);
      Label1[0].SetBackColor(0);
      Label1[3].SetBackColor(0);
      break;
    case 6:
      QZQZ::RequestAxisMove(result, 2, target);
      break;
    case 7:
      if (t.PlcInputWords[14] == 1) {
        target = static_cast<int32_t>(t.DeliveryBlock[10]);
        QZQZ::RequestAxisMove(result, 2, target);
      } else {
        QZQZ::PlainMessage(2336);
      }
      break;
    case 8:
    case 12: cfgkit::SwitchOn('A', 14, SelectedTime); break;
    case 10: cfgkit::SwitchOn('B', 13, SelectedTime); break;
    case 11:
      // A move under way is not overwritten. The position is written before the start element, so
      // the request is complete when that element is set.
      if (!(t.PositionMoveBlock[0] > 0)) {
        t.PositionMoveBlock[3] = static_cast<float>(text::Val(Label2[0].Caption()));
        t.PositionMoveBlock[0] = 1;
      }
      break;
    case 14: cfgkit::SwitchOn('A', 13, SelectedTime); break;
    case 22: cfgkit::SwitchOn('B', 14, SelectedTime); break;
    case 23:
    case 43: cfgkit::SwitchOff('B', 14); break;
    case 26: cfgkit::SwitchOn('A', 15, SelectedTime); break;
    case 27:
    case 36: cfgkit::SwitchOff('A', 15); break;
    case 42: cfgkit::SwitchOff('A', 41); break;
    case 35:
    case 48:
      Label1[48].SetBackColor(0);
      Label1[35].SetBackColor(0);
      for (int k = 1; k <= 12; ++k) Label4[k].SetBackColor(0);
      SelectedTarget = index == 35 ? 13 : 14;
      TimedRun[4] = SelectedTarget;
      Label1[index].SetBackColor(9);
      Command1[6].SetEnabled(true);
      break;
    case 45:
      // While this is 1, a finished timed shot overwrites the pair of its row and Label6_Click
      // refuses to cut an output short.
      CalibrateMode = CalibrateMode == 0 ? 1 : 0;
      Label1[45].SetBackColor(CalibrateMode != 0 ? 12 : 0);
      break;
    case 50:
    case 51:
      PositionChoice = static_cast<int16_t>(index);
      Label1[index].SetBackColor(9);
      Label1[index == 50 ? 51 : 50].SetBackColor(0);
      break;
    case 53: {
      // The choice is clamped to the mode: 25 becomes 15 in the timed mode 54, and 25 becomes 50
      // in the weight mode 55.
      float v = SelectedTime;
      if (RunMode == 54 && v > 15) v = 15;
      if (RunMode == 55 && v < 50) v = 50;
      Label1[53].SetCaption(text::Format(v, "###0.0"));
      break;
    }
    case 54: {
      Label1[54].SetBackColor(9);
      Label1[55].SetBackColor(0);
      RunMode = 54;
      float v = RunValue();
      // Coming from a weight such as 300, the value drops to 10 seconds, not to the limit of 15; a
      // value of 12 is kept.
      if (v > 15) v = 10;
      Label1[53].SetCaption(text::Format(v, "###0"));
      break;
    }
    case 55: {
      Label1[54].SetBackColor(0);
      Label1[55].SetBackColor(9);
      RunMode = 55;
      float v = RunValue();
      if (v < 50) v = 50;
      Label1[53].SetCaption(text::Format(v, "###0"));
      break;
    }
    case 56:
      t.StirStopFlag = t.StirStopFlag == 0 ? 1 : 0;
      Label1[56].SetBackColor(t.StirStopFlag == 1 ? 12 : 0);
      break;
    default:
      break;
  }
}

void QZADX9::Label5_Click(int index) {
  if (index < 0 || index > 13) return;
  if (index <= 11) Label4_Click(index + 1);
  if (WashRun[0] > 0) return;
  const int o = index <= 11 ? index + 1 : index == 12 ? 14 : 13;
  // An open or switched-off output is left alone. The time is capped: the entry 1500 gives 600
  // seconds.
  if (!cfgkit::Running('A', o) && !PortOff(o)) cfgkit::SetOutput('A', o, std::min(SelectedTime, 600.0f));
}

void QZADX9::Label6_Click(int index) {
  // In calibration mode the off labels do nothing, since a shot cut short would be stored with the
  // full run time.
  if (index < 0 || index > 13 || WashRun[0] > 0 || CalibrateMode != 0) return;
  // The wash row is output A14 and the fill row A13, as their "on" labels.
  cfgkit::SwitchOff('A', index <= 11 ? index + 1 : index == 12 ? 14 : 13);
}

void QZADX9::Label10_Click(int index) {
  if (index < 0 || index > 11) return;
  const int k = index + 1;
  if (!cfgkit::Running('B', k) && !PortOff(k)) cfgkit::SetOutput('B', k, SelectedTime);
}

void QZADX9::Label11_Click(int index) {
  if (index >= 0 && index <= 11) cfgkit::SwitchOff('B', index + 1);
}

void QZADX9::Label8_Click(int index) {
  // The quick-fill label acts only once the code has been typed.
  if (index == 13) Text1_LostFocus(0);
}

void QZADX9::Text1_GotFocus(int index) { cfgkit::BoxGotFocus(Text1[index]); }

void QZADX9::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyReturn && index == 0) {
    // Enter takes the code as leaving the box does: the box it moves to is hidden, so the
    // focus may not leave this one, and the code would not be checked.
    Text1_LostFocus(0);
    Text1[1].SetFocus();
  } else if (code == forms::vbKeyUp && index > 0) Text1[index - 1].SetFocus();
}

void QZADX9::Text1_LostFocus(int index) {
  if (index == 0 && cfgkit::IsCode(Text1[0].Text())) Command1[3].SetEnabled(true);
}

// --- buttons ------------------------------------------------------------------------------------

void QZADX9::RunButtons(bool on) {
  // Button 6 is also set by the timer, which enables it when neither a metering nor a timed run is
  // active and a target is chosen.
  for (int i : {6, 7, 1, 10, 9}) Command1[i].SetEnabled(on);
}

void QZADX9::Command1_Click(int index) {
  auto& t = T();
  switch (index) {
    case 0:
      Timer1.SetInterval(0);
      Unload();
      break;
    case 1:
      // The button only locks the others and sets step 1; PPPWWWA does the work from the timer.
      // The stamp of 0 leaves no earlier step to wait out.
      for (int i : {7, 6, 10, 9, 0, 1}) Command1[i].SetEnabled(false);
      Command1[2].SetEnabled(true);
      WashRun[0] = 1;
      WashRun[2] = 0;
      break;
    case 2:
      // The request and the wash run are cleared in one handler: with the request alone gone,
      // PPPWWWA would take the wash as finished at its next tick.
      t.DeliveryBlock[0] = 0;
      WashRun[0] = 0;
      Command1[0].SetEnabled(true);
      Command1[1].SetEnabled(true);
      t.StirStopFlag = 1;
      for (int k = 1; k <= 12; ++k) {
        cfgkit::SwitchOff('A', k);
        cfgkit::SwitchOff('B', k);
      }
      cfgkit::SwitchOff('A', 14);
      cfgkit::SwitchOff('A', 13);
      cfgkit::SwitchOff('B', 13);
      cfgkit::SwitchOff('B', 14);
      cfgkit::SwitchOff('A', 15);
      MeteringRun[0] = 0;
      Command1[6].SetEnabled(true);
      break;
    case 3:
      Save();
      break;
    case 4:
      cfgkit::ShowScreen("QZ09A3");
      break;
    case 6:
      // A start is refused without a target or while either run is active, since both use the
      // delivery cycle and would overwrite each other's request.
      if (SelectedTarget < 1 || MeteringRun[0] > 0 || TimedRun[0] > 0) break;
      if (RunMode == 55) {
        // Metering by weight needs the port's flow: the wash and fill rows have none.
        if (SelectedTarget > 12) {
          noyesbox::Show("1000124000", "清洗與注水列不可依重量計量 The wash and fill rows cannot meter by weight");
          break;
        }
        RunButtons(false);
        // The elements are step, start of the wait for the balance, stamp of the last step,
        // balance and port. TimedRun is laid out alike, but its element 3 is the weight before the
        // shot.
        MeteringRun = {1, 0, 0, 0, static_cast<float>(SelectedTarget)};
      } else {
        RunButtons(false);
        TimedRun[0] = 1;
        TimedRun[1] = 0;
        TimedRun[2] = 0;
        TimedRun[4] = SelectedTarget;
      }
      break;
    case 7: {
      int16_t result = 0;
      int32_t target = 0;
      QZQZ::RequestAxisMove(result, 1, target);
      break;
    }
    case 9:
      for (int k = 1; k <= 12; ++k) cfgkit::SwitchOff('B', k);
      break;
    case 10:
      cfgkit::SwitchOff('B', 14);
      cfgkit::SwitchOff('A', 40);
      cfgkit::SwitchOff('A', 15);
      cfgkit::SwitchOff('A', 41);
      break;
    case 12:
      cfgkit::ShowScreen("QZ09A2");
      break;
    default:
      break;
  }
}

void QZADX9::Save() {
  bool ok = true;
  // The store call stands before && ok, so later rows are still written after a failure, and one
  // failure is enough to clear ok.
  auto put = [&](int row, const std::string& v) { ok = QZQZ::PutStoreText(34, static_cast<int16_t>(row), v) && ok; };
  auto seconds = [](const forms::Label& l) { return text::Format(text::CInt(text::Val(l.Caption())), "00"); };
  for (int k = 1; k <= 12; ++k) {
    put(10 * k - 9, seconds(Label7[k - 1]));
    put(10 * k - 8, text::Format(text::Val(Label8[k - 1].Caption()), "0000.0"));
  }
  put(131, seconds(Label7[12]));
  put(401, seconds(Label7[13]));
  if (!ok) forms::MsgBox("校正值無法存檔 The calibration could not be saved: " + QZQZ::ConfigStorePath(34));
}

// --- the timer ----------------------------------------------------------------------------------

bool QZADX9::Settled(int b) const {
  if (b < 1 || b > QZQZ::Bounds().Balances) return false;
  // Status 12 means not settled. The same element, 18 for balance 2, gives the reading's label its
  // colour.
  return T().BalanceTable[static_cast<size_t>(10 * b - 2)] != 12;
}

bool QZADX9::WaitedTooLong(std::array<float, 5>& run) {
  // A 0 in run[1] means the wait has not begun, so the stamp is held at 0.001 or more in case the
  // clock stands at 0 at midnight. Callers reset it to 0 when a new step starts.
  if (run[1] == 0) run[1] = std::max(prodtables::Now(), 0.001f);
  return prodtables::Elapsed(run[1]) > kSettleLimit;
}

// Refreshes the labels from the shared tables around the run steps. A run routine may show a
// message box while ticks go on, so it must put its state in order before showing the box.
void QZADX9::Timer1_Timer() {
  auto& t = T();
  const auto bounds = QZQZ::Bounds();
  // 1: the two station words.
  for (int i : {24, 25}) {
    const bool on = t.DeliveryBlock[static_cast<size_t>(i == 24 ? 18 : 19)] == 1;
    Label1[i].SetCaption(on ? "1" : "0");
    Label1[i].SetBackColor(on ? 9 : 12);
  }
  // 2: the cycle test opens the metering outputs in turn, one second each.
  if (CycleTestPort > 0 && std::fabs(prodtables::Now() - CycleTestTime) > 1) {
    // A port whose output is missing or already started is passed over; the stamp and the port
    // below move on regardless, so the test cannot stall on it. After port 12 it returns to 1.
    if (cfgkit::HasOutput('A', CycleTestPort) && cfgkit::StartStamp('A', CycleTestPort) == 0)
      cfgkit::SetOutput('A', CycleTestPort, 1);
    CycleTestTime = prodtables::Now();
    CycleTestPort = static_cast<int16_t>(CycleTestPort >= 12 ? 1 : CycleTestPort + 1);
  }
  // 3.
  if (!(MeteringRun[0] > 0) && !(TimedRun[0] > 0)) {
    Label1[53].SetBackColor(t.PlcInputWords[14] == 1 ? 0 : 12);
    Command1[6].SetEnabled(SelectedTarget > 0);
  }
  // 4: the runs.
  if (WashRun[0] > 0) PPPWWWA();
  if (MeteringRun[0] > 0) dddccc();
  if (TimedRun[0] > 0) dddaaa();
  // 5-7.
  Label1[11].SetBackColor(t.PositionMoveBlock[0] > 0 ? 12 : 0);
  SetBackColor(t.DeliveryBlock[18] != 0 && t.DeliveryBlock[19] != 0 ? 8 : 5);
  Label1[9].SetCaption(text::Format(text::CInt(t.DeliveryBlock[0]), "0"));
  // 8: balances 1 and 2, and the water tank's balance.
  auto balance = [&](int label, int b) {
    // Checked before the tables are indexed: on a machine with two balances the third label shows
    // dashes.
    if (b > bounds.Balances) {
      Label1[label].SetCaption("----");
      Label1[label].SetBackColor(0);
      return;
    }
    Label1[label].SetCaption(Masked(b));
    Label1[label].SetBackColor(text::CInt(t.BalanceTable[static_cast<size_t>(10 * b - 2)]) & 15);
  };
  balance(1, 1);
  balance(2, 2);
  balance(28, t.MachineMode == 2 ? 5 : 3);
  // 9: axes 1 and 2.
  for (auto [k, a, p] : {std::tuple<int, int, int>{1, 4, 5}, {2, 16, 17}}) {
    Label1[a].SetCaption(text::Format(Axis(k, 6), "0"));
    if (!(Axis(k, 1) > 0) && !(Axis(k, 5) > 0)) {
      Label1[p].SetCaption(text::Format(Axis(k, 3), "#######0"));
      Label1[a].SetBackColor(0);
    } else {
      Label1[a].SetBackColor(12);
      // While the axis moves, element 13 is counted from element 3 towards element 4: 5000, a
      // target of 2000 and 800 travelled give 4200; a target of 9000 gives 5800.
      const float pos = Axis(k, 3) >= Axis(k, 4) ? Axis(k, 3) - Axis(k, 13) : Axis(k, 3) + Axis(k, 13);
      Label1[p].SetCaption(text::Format(pos, "#######0"));
    }
  }
  // 10, 11.
  const bool down = t.ProductionAxisTable[26] != 0;
  Label1[7].SetBackColor(down ? 9 : 0);
  Label1[6].SetBackColor(down ? 0 : 9);
  Label1[15].SetCaption(text::Format(t.PlcInputWords[14], "0"));
  Label1[11].SetBackColor(t.PositionMoveBlock[0] > 0 ? 12 : 0);
  // 12: the named outputs.
  struct Named {
    char table;
    int k, colour, time;
  };
  for (const Named& n : {Named{'A', 14, 8, 18}, {'A', 13, 14, 19}, {'B', 13, 10, 20}, {'B', 14, 22, 23}, {'A', 15, 26, 27}}) {
    if (cfgkit::Running(n.table, n.k)) {
      Label1[n.time].SetCaption(text::Format(cfgkit::SecondsLeft(n.table, n.k), "###"));
      Label1[n.colour].SetBackColor(12);
    } else {
      Label1[n.time].SetCaption("--");
      Label1[n.colour].SetBackColor(0);
    }
  }
  // 13: per port.
  for (int k = 1; k <= 12; ++k) {
    const size_t o = static_cast<size_t>((k - 1) * 10);
    std::string next = "--";
    // The countdown to the next stirring exists only while element 0 is 1 and the stirrer stands
    // still. Port elements begin at 1, so element 0 is free for this switch.
    if (t.MeteringPortTable[0] == 1 && !cfgkit::Running('B', k)) {
      float since = prodtables::Now() - t.MeteringPortTable[o + 6];
      // The stamps are seconds of the day. Last stirred at 86300 and now 100 gives -86200,
      // corrected to 200; with a pause of 1800 the label shows 1600.
      if (since < 0) since += 86400;
      const float left = t.MeteringPortTable[o + 10] - since;
      next = left < -1000 ? "~~~" : text::Format(left, "###0");
    }
    Label12[k + 35].SetCaption(next);
    if (cfgkit::Running('A', k)) {
      const std::string left = text::Format(cfgkit::SecondsLeft('A', k), "#0.0");
      Label1[49].SetCaption(left);
      Label12[k + 47].SetCaption(left);
      Label5[k - 1].SetBackColor(12);
      Label6[k - 1].SetBackColor(7);
    } else {
      Label5[k - 1].SetBackColor(7);
      Label6[k - 1].SetBackColor(9);
    }
    if (cfgkit::Running('B', k)) {
      Label10[k - 1].SetBackColor(12);
      Label11[k - 1].SetBackColor(7);
      Label12[k - 1].SetCaption(text::Format(cfgkit::SecondsLeft('B', k), "#0"));
    } else {
      Label10[k - 1].SetBackColor(7);
      Label11[k - 1].SetBackColor(9);
    }
  }
}

// --- the runs -----------------------------------------------------------------------------------

void QZADX9::PPPWWWA() {
  // Step 1 fills DeliveryBlock and starts the delivery cycle; step 2 is reached when the cycle has
  // finished and gives the buttons back. The read-outs ahead of the steps are refreshed in both.
  auto& run = WashRun;
  auto& t = T();
  auto& d = t.DeliveryBlock;
  if (prodtables::Elapsed(run[2]) < 1) return;
  Label1[9].SetCaption(text::Format(d[0], "##"));
  const bool link = lundr::LinkLoaded();
  for (int i = 0; i <= 5; ++i)
    Label1[38 + i].SetCaption(text::Format(link ? lundr::Link().DrainSampleLog[static_cast<size_t>(i)] : 0.0f, "###0"));
  Label1[36].SetCaption(text::Format(d[7], "###0.00"));
  Label1[47].SetCaption(text::Format(d[13], "###0"));
  // Element 0 above 0 means the cycle is busy. Step 1 thus never overwrites a request under way,
  // and step 2 gets past here only when the cycle has let go of it.
  if (d[0] > 0) return;
  if (run[0] == 1) {
    for (int i = 38; i <= 43; ++i) Label1[i].SetCaption("");
    if (link) lundr::Link().DrainSampleLog = {};
    d[4] = 0;
    d[3] = 2;
    Label2[2].SetCaption(text::Format(d[7], "##"));
    d[11] = t.DrainPosition;
    // The wash needs a drain position of at least 1. The run is set idle before the box opens,
    // otherwise the ticks during it would enter step 1 again and open another.
    if (t.DrainPosition < 1) {
      run[0] = 0;
      // The run never started: its buttons come back.
      for (int i : {0, 1, 7, 6, 10, 9}) Command1[i].SetEnabled(true);
      Command1[2].SetEnabled(false);
      noyesbox::Show("1000124000", noyesbox::CatalogueText(1181));
      return;
    }
    d[14] = 6000;
    Label2[3].SetCaption(text::Format(d[14], "##0"));
    // Label 50 means 1 here, but 2 in the metering and timed runs; the mapping must not be shared
    // between them.
    d[1] = PositionChoice == 50 ? 1 : 2;
    // Written last, once the other elements are in place, because this one starts the cycle.
    d[0] = 1;
    for (int i : {0, 1, 3}) Command1[i].SetEnabled(false);
    run[0] = 2;
    run[2] = prodtables::Now();
  } else if (run[0] == 2) {
    Command1[0].SetEnabled(true);
    Command1[1].SetEnabled(true);
    Command1[2].SetEnabled(false);
    for (int i : {7, 6, 10, 9}) Command1[i].SetEnabled(true);
    run[0] = 0;
  }
}

void QZADX9::EndMeteringRun(const std::string& why) {
  // Idle first, then the stirrer and the buttons, then the box: ticks go on while it is open.
  // Element 4 still holds the port, as only the step is cleared.
  MeteringRun[0] = 0;
  cfgkit::SwitchOff('B', text::CInt(MeteringRun[4]));
  RunButtons(true);
  noyesbox::Show("1000124000", why);
}

void QZADX9::DrawBar(int b, float metered, float target) {
  auto& c = Picture1[b - 1].canvas;
  c.Cls();
  c.Scale(0, 0, 615, kBarHeight);
  const float f = target != 0 ? metered / target : 0;
  c.Line(0, kBarHeight - kBarSpan - 100, 615, kBarHeight - kBarSpan, forms::QBColor(12), print::LineKind::FilledBox);
  c.Line(0, kBarHeight - 0.9 * kBarSpan - 100, 615, kBarHeight - 0.9 * kBarSpan, forms::QBColor(7), print::LineKind::FilledBox);
  // The bar grows upwards from the bottom: 45 of 50 gives f = 0.9 and a top at 8055 - 0.9 *
  // 6846.75 = 1892.925, level with the 90 percent mark drawn above.
  c.Line(153.75, kBarHeight - f * kBarSpan, 430.5, kBarHeight, forms::QBColor(10), print::LineKind::FilledBox);
}

void QZADX9::dddccc() {
  // Step 1 sends the carriage and starts the stirrer, step 2 waits for the balance and hands the
  // order to the metering cycle, step 3 follows its progress until the cycle clears its start
  // element.
  auto& run = MeteringRun;
  auto& t = T();
  auto& d = t.DeliveryBlock;
  const float e = prodtables::Elapsed(run[2]);
  if (e < 1) return;
  const int b = text::CInt(d[16]);
  Label1[34].SetCaption(text::Format(run[0], "0"));
  if (d[0] > 0) return;
  const int target = text::CInt(run[4]);
  if (run[0] == 1) {
    d[4] = 5;
    d[11] = 0;
    d[1] = PositionChoice == 50 ? 2 : 1;
    d[0] = 1;
    cfgkit::SetOutput('B', target, 300);
    run[0] = 2;
    run[1] = 0;
    run[2] = prodtables::Now();
  } else if (run[0] == 2) {
    Label1[41].SetCaption(text::Format(10 - e, "###0"));
    // b is the carriage position and picks the balance, the metering block and the bar, so only 1
    // or 2 may pass, or just 1 on a machine with one balance.
    if (b < 1 || b > std::min<int>(2, QZQZ::Bounds().Balances)) {
      EndMeteringRun("計量車不在計量位置 The carriage stands at neither metering position");
      return;
    }
    if (e < 5) return;
    if (!Settled(b)) {
      if (WaitedTooLong(run)) EndMeteringRun("天平不穩定 The balance does not settle: the metering did not start");
      return;
    }
    // Twenty elements per block, counted from 1: on balance 2 m is 20 and the target weight goes
    // into element 31.
    const size_t m = static_cast<size_t>((b - 1) * 20);
    auto& mb = t.MeteringBlocks;
    mb[m + 1] = 1;
    mb[m + 3] = t.BalanceTable[static_cast<size_t>(10 * b)];
    mb[m + 7] = target;
    mb[m + 8] = 220;
    // Marks the order as not yet taken up; step 3 does not accept an ended run while -77 still
    // stands here.
    mb[m + 10] = -77;
    mb[m + 11] = RunValue();
    mb[m + 12] = t.DeliverySettings[static_cast<size_t>((b - 1) * 10 + 8)];
    mb[m + 13] = prodtables::Now();
    mb[m + 14] = 0;
    mb[m + 15] = target;
    mb[m + 16] = static_cast<float>(b);
    mb[m + 19] = 0;
    mb[m + 20] = 0;
    Label3[3].SetCaption("---");
    run[2] = prodtables::Now();
    // Kept in the run so that step 3 goes on reading the same block and labels whatever element 16
    // says later.
    run[3] = static_cast<float>(b);
    run[0] = 3;
  } else if (run[0] == 3) {
    const int mbBalance = text::CInt(run[3]);
    const size_t m = static_cast<size_t>((mbBalance - 1) * 20);
    const auto& mb = t.MeteringBlocks;
    Label1[mbBalance == 1 ? 30 : 32].SetCaption(text::Format(mb[m + 19], "###0.0"));
    Label1[mbBalance == 1 ? 31 : 33].SetCaption(text::Format(mb[m + 11] - mb[m + 20], "####0.0"));
    DrawBar(mbBalance, mb[m + 20], mb[m + 11]);
    if (!(mb[m + 1] > 0) && mb[m + 10] != -77) {
      run[0] = 0;
      cfgkit::SwitchOff('B', target);
      RunButtons(true);
    }
  }
}

void QZADX9::dddaaa() {
  // A timed shot: step 1 places the carriage, step 2 waits for a quiet balance and opens the
  // output, step 3 weighs the result and step 4 cleans up.
  auto& run = TimedRun;
  auto& t = T();
  auto& d = t.DeliveryBlock;
  const float e = prodtables::Elapsed(run[2]);
  if (e < 1) return;
  const int target = text::CInt(run[4]);
  const bool port = target >= 1 && target <= 12;
  // Port 5 uses A5 and stirrer B5. Wash, target 13, uses A14 and fill, target 14, uses A13, both
  // with B14.
  const int o = port ? target : target == 13 ? 14 : 13;
  const int s = port ? target : 14;
  // A port is weighed on the balance at the carriage's position, wash and fill on the other one:
  // with element 16 at 1, port 5 uses balance 1 and the wash balance 2.
  const int b = port ? (d[16] == 1 ? 1 : 2) : (d[16] == 1 ? 2 : 1);
  const int first = b == 1 ? 30 : 32, second = b == 1 ? 31 : 33;
  Label1[34].SetCaption(text::Format(run[0], "0"));
  if (t.TransferBlock[0] > 0 || d[0] > 0) return;
  // A balance the machine lacks reads as 0 here and is refused by Settled, so the run ends through
  // the time limit.
  const float weight = b <= QZQZ::Bounds().Balances ? t.BalanceTable[static_cast<size_t>(10 * b)] : 0;
  switch (text::CInt(run[0])) {
    case 1:
      d[4] = port ? 5 : 7;
      d[11] = t.DrainPosition;
      d[1] = PositionChoice == 50 ? 2 : 1;
      d[0] = 1;
      cfgkit::SetOutput('B', s, 300);
      run[2] = prodtables::Now();
      run[1] = 0;
      run[0] = 2;
      break;
    case 2:
      if (d[16] == 0) {
        run[0] = 4;
        break;
      }
      if (e < 7) {
        Label1[41].SetCaption(text::Format(10 - e, "###0"));
        break;
      }
      if (!Settled(b)) {
        if (WaitedTooLong(run)) {
          run[0] = 4;  // before the box: the timer ticks on while it is shown
          noyesbox::Show("1000124000", "天平不穩定 The balance does not settle: no shot");
        }
        break;
      }
      Label1[first].SetCaption(text::Format(weight, "###0.0"));
      // The weight before the shot must be taken ahead of SetOutput, as step 3 subtracts it: 812.4
      // after 800.0 gives 12.4 g.
      run[3] = weight;
      cfgkit::SetOutput('A', o, RunValue());
      run[1] = 0;
      run[2] = prodtables::Now();
      run[0] = 3;
      break;
    case 3: {
      const float g = weight - run[3];
      Label1[second].SetCaption(text::Format(g, "####0.0"));
      if (cfgkit::Running('A', o)) {
        Label1[41].SetCaption(text::Format(cfgkit::SecondsLeft('A', o), "#0.0"));
        // Held at 0 while the output is open, so the settling time counts from its closing and not
        // from the start of the shot.
        run[1] = 0;
        break;
      }
      if (!Settled(b)) {
        if (WaitedTooLong(run)) {
          run[0] = 4;
          noyesbox::Show("1000124000", "天平不穩定 The balance does not settle: the shot is not measured");
        }
        break;
      }
      // Outside calibration mode the result is just shown. Otherwise grams and run value go to the
      // target's row, index 12 for the wash, and stay there until Save.
      if (CalibrateMode != 0) {
        Label8[target - 1].SetCaption(text::Format(g, "####0.0"));
        Label7[target - 1].SetCaption(Label1[53].Caption());
      }
      run[0] = 4;
      break;
    }
    default:
      break;
  }
  // Any step that sets 4 leaves here in the same tick. A tick during a message box may have done
  // it already; the step is then 0 and the exit is not repeated.
  if (run[0] == 4) {
    run[0] = 0;
    cfgkit::SwitchOff('B', target);
    cfgkit::SwitchOff('B', s);
    RunButtons(true);
  }
}
