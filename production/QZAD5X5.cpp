/*
 * Runs a panel for moving the machine by hand: clicks become requests in the tables shared through
 * T() or calls to QZQZ::RequestAxisMove, and a timer paints the state those tables report. Target
 * values live in numbered text boxes, which are read from the configuration store when the form
 * loads and written back by the save button, enabled once the code has been entered. The click
 * handlers defined here first offer the event to the variant and do nothing more when it takes it.
 * Control indexes tie the parts together, since the layout, the store rows and the handlers reach
 * the same box by its number.
 */
#include "production/QZAD5X5.h"

#include <algorithm>
#include <memory>

#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/prodsetup.h"
#include "production/prodtables.h"
#include "production/prodwords.h"

using prodtables::T;

namespace {
std::unique_ptr<QZAD5X5> g_panel;
constexpr int kStore = 21;
// Element e of axis k in a flat table of 20 elements per axis, with k counted from 1: Axis(2, 6)
// is index 26. It returns a reference, so an assignment writes straight into the shared table.
float& Axis(int k, int e) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + e)]; }
// The boxes that are not shown. They still exist and are still loaded and saved with rows 1 to 85,
// so their stored values survive a save from this panel.
bool Hidden(int box) { return (box >= 41 && box <= 61) || (box >= 65 && box <= 76) || (box >= 80 && box <= 85); }
}  // namespace

namespace lundr {
// Makes the panel on first use. The reference is valid until ResetManualPanel destroys the object,
// so callers should not keep it across a reset.
QZAD5X5& ManualPanel() {
  if (!g_panel) g_panel = std::make_unique<QZAD5X5>();
  return *g_panel;
}
void OpenQZAD5X5() { ManualPanel().Show(); }
// Answers without creating the panel, which a call of ManualPanel() would do.
bool ManualPanelMade() { return g_panel != nullptr; }
void ResetManualPanel() { g_panel.reset(); }
}  // namespace lundr

namespace {
void LundrLayout(QZAD5X5& f) {
  using namespace forms::lay;
  std::vector<Node> axes;
  static const char* const kAxis[] = {"", "1 天平站 Stations", "2 吸管 Suction", "3 Y", "4 Z", "5 大行車", "6 小行車", "7 機手 Arm"};
  // The Command1 button that homes each axis, by axis number; entry 0 is unused. It must agree
  // with Command1_Click: axis 1 is homed by button 3 and axis 2 by button 2.
  static const int kHome[] = {0, 3, 2, 4, 5, 12, 13, 14};
  // Seven cells per axis, matching Grid(7, axes) below; a cell added or dropped here shifts all
  // the rows after it.
  for (int k = 1; k <= f.Axes(); ++k) {
    axes.push_back(Text(kAxis[k]));
    axes.push_back(Cell(f.Label5[k - 1]).Chars(3).Says({prodwords::kWord}));
    axes.push_back(Cell(f.Label6[k - 1]).Chars(8).Says({prodwords::kWord}));
    axes.push_back(Cell(f.Label8[k + 4]).Chars(2));
    axes.push_back(Cell(f.Command2[k - 1]).W(450));
    axes.push_back(Cell(f.Command2[k + 6]).W(450));
    axes.push_back(Cell(f.Command1[kHome[k]]).W(900));
  }
  std::vector<Node> positions;
  // Position i + 1 has its Y in box i + 5 and its Z in box i + 23, so 18 positions fill boxes 5 to
  // 40. Label7_Click, Label4_Click and the spread button rely on the same offsets.
  for (int i = 0; i < 18; ++i) {
    positions.push_back(Cell(f.Label7[i]).Chars(2));
    positions.push_back(Cell(f.Text1[i + 5]).Chars(6));
    positions.push_back(Cell(f.Text1[i + 23]).Chars(6));
    if (i < 15) {
      positions.push_back(Cell(f.Label9[i]));
      positions.push_back(Cell(f.Label10[i]));
    } else {
      // Positions 16 to 18 have no enable flag. The gaps stand in for the on and off cells, so
      // that each position still takes five cells and two positions fill a row of ten.
      positions.push_back(Gap(10, 10));
      positions.push_back(Gap(10, 10));
    }
  }
  std::vector<Node> moves = {Cell(f.Label2[9]), Cell(f.Text1[1]).Chars(6), Cell(f.Label2[10]), Cell(f.Text1[2]).Chars(6),
                             Cell(f.Label2[11]), Cell(f.Text1[3]).Chars(6), Cell(f.Label2[12]), Cell(f.Text1[4]).Chars(6),
                             Cell(f.Label2[46]), Cell(f.Text1[77]).Chars(6), Cell(f.Label2[47]), Cell(f.Text1[78]).Chars(6),
                             Cell(f.Label2[48]), Cell(f.Text1[79]).Chars(6), Cell(f.Label2[22]), Cell(f.Text1[62]).Chars(6),
                             Cell(f.Label2[23]), Cell(f.Text1[63]).Chars(6), Cell(f.Label2[24]), Cell(f.Text1[64]).Chars(6)};
  std::vector<Node> balances;
  const std::vector<std::string> weights = prodwords::BalanceWeights(prodwords::kStoredWeightPlaces);
  for (int b = 0; b < 5; ++b) balances.push_back(Cell(f.Label3[b]).Chars(9).Says(weights));
  for (int b = 0; b < 5; ++b) balances.push_back(Cell(f.Label8[b]).Chars(2));
  std::vector<Node> doors;
  for (int i : {6, 11, 18, 10, 15, 16, 17, 21, 22}) doors.push_back(Cell(f.Command1[i]));
  for (int i : {1, 2, 16, 18, 19}) doors.push_back(Cell(f.Label4[i]));
  f.SetLayout(Row({Col({Group("軸 Axes", Grid(7, axes)), Group("步距 Jog step", Cells(f.Label1)),
                        Group("移動 Moves", Grid(4, moves)),
                        Group("天平 Balances", Grid(5, balances))}),
                   Col({Group("位置 Positions  Y / Z / 使用 in use", Grid(10, positions)),
                        Group("位置 Z", Row({Cell(f.Label4[6]).W(600), Cell(f.Command1[1]).W(600)}))}),
                   Col({Group("控制 Control", Grid(2, {Cell(f.Command1[8]), Cell(f.Command1[9]), Cell(f.Command1[19]),
                                                      Cell(f.Command1[20]), Text("吸管 Pipe down ok"), Cell(f.Label5[7]).Chars(2).Says({"1", "-"})})),
                        Group("開關 Switches", Grid(3, {Text("1"), Cell(f.Label6[7]), Cell(f.Label6[8]), Text("2"),
                                                       Cell(f.Label6[9]), Cell(f.Label6[10])})),
                        Group("畫面 Screens", Grid(2, doors)),
                        Group("存檔 Save", Row({Cell(f.Text1[0]).Chars(12), Cell(f.Command1[7]), Cell(f.Command1[0])}))})}));
}
}  // namespace

// The base class is initialised before the members, so formName is read before the variant is
// moved into variant_. From there on only variant_ may be used.
QZAD5X5::QZAD5X5(QZAD5X5Variant variant) : Form(variant.formName), variant_(std::move(variant)) {
  SetCaption(variant_.title);
  for (size_t i = 0; i < variant_.jogSteps.size(); ++i) {
    auto& l = Label1.Load(static_cast<int>(i));
    // The caption is also where the step is kept: Label1_Click reads the number back from it, so
    // it has to stay numeric.
    l.SetCaption(std::to_string(variant_.jogSteps[i]));
    l.SetAlignment(forms::vbCenter);
    l.SetForeColor(15);
    l.SetBackColor(0);
  }
  static const std::pair<int, const char*> kButtons[] = {
      {0, "結束 End"}, {1, "~"}, {2, "0"}, {3, "0"}, {4, "Y ~ 0"}, {5, "Z ~ 0"}, {6, "天平 Balances"}, {7, "存檔 Save"},
      {8, "即停止 Stop"}, {9, "~"}, {10, "進料 Stirrers"}, {11, "步進 Steppers"}, {12, "0"}, {13, "0"}, {14, "0"},
      {15, "管路名稱輸入 Holes"}, {16, "校正 Calibration"}, {17, "座標 Coordinates"}, {18, "電磁閥 Valves"},
      {19, "原點開關有效"}, {20, "原點開關失效"}, {21, "計量桶清空"}, {22, "清洗 Wash settings"}};
  for (const auto& [i, c] : kButtons) Command1[i].SetCaption(c);
  for (int i = 0; i < 7; ++i) {
    Command2[i].SetCaption("+");
    Command2[i + 7].SetCaption("-");
  }
  static const std::pair<int, const char*> kLabel2[] = {{9, "吸管升 Up"}, {10, "吸管降 Down"}, {11, "天平 1"}, {12, "天平 2"},
                                                        {22, "總時間"}, {23, "響時間"}, {24, "停止"},
                                                        {46, "大行車"}, {47, "小行車"}, {48, "機手 Arm"}};
  for (const auto& [i, c] : kLabel2) {
    Label2[i].SetCaption(c);
    Label2[i].SetBackColor(0);
    Label2[i].SetForeColor(15);
  }
  static const std::pair<int, const char*> kLabel4[] = {{1, "計量桶清空"}, {2, "供水桶清空"}, {6, "Z"},
                                                        {16, "天平狀態 Balance check"}, {18, "輸送管狀態 Pipe map"},
                                                        {19, "步進歸零 Arm home"}};
  for (const auto& [i, c] : kLabel4) {
    Label4[i].SetCaption(c);
    Label4[i].SetBackColor(0);
    Label4[i].SetForeColor(15);
    Label4[i].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i < 18; ++i) {
    Label7[i].SetCaption(std::to_string(i + 1));
    Label7[i].SetBackColor(0);
    Label7[i].SetForeColor(15);
    Label7[i].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i < 15; ++i) {
    Label9[i].SetCaption("on");
    Label10[i].SetCaption("off");
    for (auto* l : {&Label9[i], &Label10[i]}) {
      l->SetBackColor(0);
      l->SetForeColor(15);
      l->SetAlignment(forms::vbCenter);
    }
  }
  for (int i = 0; i <= 10; ++i) {
    Label6[i].SetBackColor(0);
    Label6[i].SetForeColor(15);
    Label6[i].SetAlignment(forms::vbRightJustify);
    Label6[i].SetCaption("0");
  }
  Label6[7].SetCaption("on"), Label6[8].SetCaption("off"), Label6[9].SetCaption("on"), Label6[10].SetCaption("off");
  for (int i = 0; i <= 7; ++i) {
    Label5[i].SetCaption("0");
    Label5[i].SetBackColor(0);
    Label5[i].SetForeColor(15);
    Label5[i].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i <= 11; ++i) {
    // Labels 0 to 4 number the balances 1 to 5, and labels 5 to 11 start again at 1 for the axes:
    // label 5 shows "1" and label 11 shows "7".
    Label8[i].SetCaption(i < 5 ? std::to_string(i + 1) : std::to_string(i - 4));
    Label8[i].SetBackColor(0);
    Label8[i].SetForeColor(15);
    Label8[i].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i <= 4; ++i) {
    Label3[i].SetCaption("0");
    Label3[i].SetBackColor(0);
    Label3[i].SetForeColor(15);
    Label3[i].SetAlignment(forms::vbRightJustify);
  }
  Text1[0].SetPasswordChar("*");
  for (int b = 41; b <= 85; ++b)
    if (Hidden(b)) Text1[b].SetVisible(false);
  // The timer stays off until Form_Load has filled the boxes and sets the variant's interval.
  Timer1.SetInterval(0);

  OnLoad([this] { Form_Load(); });
  OnActivate([this] {
    if (variant_.activate) variant_.activate(*this);
  });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  // Picks the box that gets the focus next, passing over hidden ones and wrapping from 84 to 1.
  // From box 40 it goes to 62, from 64 to 77, and from 79 over the hidden 80 to 84 back to 1. At
  // least one box from 1 to 84 must be visible for the search to end.
  prodsetup::OvertypeBoxes(Text1, [this](int i) {
    int next = i >= 84 ? 1 : i + 1;
    while (next <= Text1.UBound() && !Text1[next].Visible()) next = next >= 84 ? 1 : next + 1;
    if (Text1.Exists(next)) Text1[next].SetFocus();
  });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  if (variant_.layout)
    variant_.layout(*this);
  else
    LundrLayout(*this);
}

// Limits the configured count to the seven axes that have controls: 0 gives 1 and 9 gives 7. The
// layout and the timer index fixed arrays with it, so the limit also guards those accesses.
int QZAD5X5::Axes() const { return std::clamp<int>(QZQZ::Bounds().Axes, 1, 7); }

void QZAD5X5::Form_Load() {
  CenterOnScreen();
  if (variant_.load) variant_.load(*this);
  // No position is chosen yet, so the Z label does nothing until Label7_Click has set one.
  selected_ = 0;
  Label1_Click(variant_.firstStep);
  putget(0);
  Label1_Click(variant_.loadedStep);
  // Saving is locked at each load; Text1_LostFocus or Label6_Click unlocks it when box 0 holds the
  // code.
  Command1[7].SetEnabled(false);
  Command1[8].SetEnabled(true);
  Command1[9].SetEnabled(false);
  Command1[9].SetVisible(variant_.release);
  Command1[19].SetEnabled(true);
  Command1[20].SetEnabled(true);
  Timer1.SetInterval(variant_.timerMs);
  pvbvb();
}

// Runs at the end of Form_Load, after the constructor's captions. Controls not listed here keep
// the caption the constructor gave them.
void QZAD5X5::pvbvb() {
  using prodsetup::Caption;
  Caption(Command1[0], 80);
  Caption(Command1[6], 746);
  Caption(Command1[7], 41);
  Caption(Command1[8], 2237);
  Caption(Command1[10], 1970);
  Caption(Command1[11], 1961);
  Caption(Command1[15], 2380);
  Caption(Command1[16], 100);
  Caption(Command1[17], 2268);
  Caption(Command1[18], 1050);
  Caption(Command1[22], 1147);
  Caption(Label2[9], 2388);
  Caption(Label2[10], 2389);
  Caption(Label2[11], 742);
  Caption(Label2[12], 743);
  Caption(Label2[22], 470);
  Caption(Label2[23], 471);
  Caption(Label2[24], 472);
  Caption(Label2[46], 118);
  Caption(Label2[47], 119);
  Caption(Label2[48], 2178);
  Caption(Label4[16], 1973);
  Caption(Label4[18], 1971);
  Caption(Label4[19], 1965);
}

// Mode 2 writes the settings and any other mode reads them. Rows 1 to 85 hold the boxes of the
// same number, row 100 the two switches and row 101 the fifteen position flags, one character
// each. Box 0, where the code is typed, is outside the range and is not stored.
void QZAD5X5::putget(int mode) {
  if (mode == 2) {
    bool ok = true;
    // PutRow stands before "&& ok" so that it is called for each row even after one has failed.
    // The other order would skip the remaining rows after the first failure.
    for (int16_t r = 1; r <= 85; ++r) ok = prodsetup::PutRow(kStore, r, text::Trim(Text1[r].Text())) && ok;
    const auto& t = T();
    std::string switches = std::string(t.ManualSwitchFlags[1] == 1 ? "1" : "0") + (t.ManualSwitchFlags[2] == 1 ? "1" : "0");
    ok = prodsetup::PutRow(kStore, 100, switches) && ok;
    std::string enabled;
    for (size_t p = 1; p <= 15; ++p) enabled += t.PositionEnableFlags[p] == 1 ? '1' : '0';
    ok = prodsetup::PutRow(kStore, 101, enabled) && ok;
    // The variant's own settings are written even when a row above failed; the message comes
    // afterwards.
    if (variant_.store) variant_.store(*this, 2);
    if (!ok) prodsetup::Say("存檔失敗 The settings could not be saved: " + QZQZ::ConfigStorePath(kStore));
  }
  for (int16_t r = 1; r <= 85; ++r) Text1[r].SetText(text::Trim(prodsetup::StoreRow(kStore, r)));
  auto& t = T();
  const std::string s = prodsetup::StoreRow(kStore, 100);
  // A missing or short row counts as 0: with "1" stored, flag 1 becomes 1 and flag 2 becomes 0.
  t.ManualSwitchFlags[1] = s.size() > 0 && s[0] == '1' ? 1 : 0;
  t.ManualSwitchFlags[2] = s.size() > 1 && s[1] == '1' ? 1 : 0;
  const std::string e = prodsetup::StoreRow(kStore, 101);
  // Position p is character p - 1, and an empty row clears all fifteen flags. The shared flags are
  // replaced here, so a change that was toggled but not saved is lost on loading.
  for (size_t p = 1; p <= 15; ++p) t.PositionEnableFlags[p] = p <= e.size() && e[p - 1] == '1' ? 1 : 0;
  PaintEnableFlags();
  if (variant_.store) variant_.store(*this, 0);
}

// Shows the flags as they stand in the shared table, so it has to be called after each change to
// them: the timer does not repaint these labels.
void QZAD5X5::PaintEnableFlags() {
  for (int i = 0; i < 15; ++i) {
    const bool on = T().PositionEnableFlags[static_cast<size_t>(i + 1)] == 1;
    Label9[i].SetBackColor(on ? 9 : 0);
    Label10[i].SetBackColor(on ? 0 : 12);
  }
}

// Asks for an axis move to the number in a text box. The box is read at the click, so an edited
// value is used without having been saved. The labels change colour only when the request returns
// 0, so the lit one stands for the last request that went through.
void QZAD5X5::Move(int axis, int box, forms::Label* highlight, forms::Label* other) {
  int16_t result = 0;
  int32_t target = prodsetup::Whole(Text1[box].Text());
  QZQZ::RequestAxisMove(result, static_cast<int16_t>(axis), target);
  if (result != 0) return;
  if (highlight) highlight->SetBackColor(9);
  if (other) other->SetBackColor(0);
}

void QZAD5X5::Command1_Click(int index) {
  if (Variant("Command1", index)) return;
  auto& t = T();
  // Requests a move to 0. The result is not looked at, so a request that is not taken leaves no
  // sign on the panel.
  auto home = [](int axis) {
    int16_t result = 0;
    int32_t target = 0;
    QZQZ::RequestAxisMove(result, static_cast<int16_t>(axis), target);
  };
  switch (index) {
    case 0:
      Timer1.SetInterval(0);
      Unload();
      return;
    case 1: {
      // The end values are read before the loop, which writes boxes 5 and 19 as well.
      const double y1 = text::Val(Text1[5].Text()), y15 = text::Val(Text1[19].Text()), z1 = text::Val(Text1[23].Text());
      // Both ends must be filled in and rising, otherwise the boxes stay as they are.
      if (y1 == 0 || y15 == 0 || y15 <= y1) return;
      const std::string z = Text1[23].Text();
      for (int p = 1; p <= 15; ++p) {
        // Spreads positions 1 to 15 evenly, in 14 equal steps, rounded to whole numbers. With 100
        // in the first box and 1500 in the fifteenth the step is 100, so position 2 gets 200 and
        // position 15 gets 1500 again. Positions 16 to 18 are left alone, and nothing is stored
        // until the save button is pressed.
        Text1[p + 4].SetText(text::Format(y1 + (y15 - y1) / 14 * (p - 1), "###0"));
        // The Z of position 1 is copied to the others only when it is above 0, so an empty box
        // does not wipe the Z values already entered.
        if (z1 > 0) Text1[p + 22].SetText(z);
      }
      return;
    }
    case 2: home(2); return;
    case 3: home(1); return;
    case 4: home(3); return;
    case 5: home(4); return;
    case 12: home(5); return;
    case 13: home(6); return;
    case 14: home(7); return;
    case 6: prodsetup::Open("QZ09A2"); return;
    case 7: putget(2); return;
    case 8:
      t.OutputResetRequest = 9;
      t.StopWordRequest = 1;
      Command1[8].SetEnabled(false);
      // The button that clears the stop word is offered only in variants that have it; Form_Load
      // hides it in the others.
      if (variant_.release) Command1[9].SetEnabled(true);
      return;
    case 9:
      t.StopWordRequest = 0;
      Command1[8].SetEnabled(true);
      Command1[9].SetEnabled(false);
      return;
    case 10: prodsetup::Open("QZADX7"); return;
    case 11: prodsetup::Open("QZ09A"); return;
    case 15: prodsetup::Open("QZADSX6"); return;
    case 16: prodsetup::Open("QZ09F"); return;
    case 17:
      // The coordinates screen opens only while element 6 of TransferBlock is not 0; otherwise the
      // message is shown instead.
      if (t.TransferBlock[6] == 0)
        QZQZ::ShowMessage1187();
      else
        prodsetup::Open("QZADSX7");
      return;
    case 18: prodsetup::Open("QZ09A3"); return;
    case 19:
    case 20:
      // Button 19 requests 1 and button 20 requests 2. Both are then disabled, and Form_Load is
      // where they are enabled again.
      t.OriginSwitchRequest = static_cast<int16_t>(index - 18);
      Command1[19].SetEnabled(false);
      Command1[20].SetEnabled(false);
      return;
    case 21: prodsetup::Open("QZADX9"); return;
    case 22: prodsetup::Open("qz1166"); return;
    default: return;
  }
}

// Jogs an axis by the chosen step. It writes the axis table directly instead of going through
// RequestAxisMove, so the checks for a busy axis and for the travel limits are made here.
void QZAD5X5::Command2_Click(int index) {
  if (Variant("Command2", index)) return;
  // Buttons 0 to 6 are plus for axes 1 to 7, and buttons 7 to 13 are minus for the same axes:
  // button 9 is minus for axis 3.
  const int axis = index <= 6 ? index + 1 : index - 6;
  if (axis > Axes()) return;
  // Element 1 or 5 above 0 means a move is requested or under way, the same test the timer uses.
  // Without it a second click would change the target in the middle of a move.
  if (Axis(axis, 1) > 0 || Axis(axis, 5) > 0) return;
  float target;
  if (index <= 6)
    target = std::min(Axis(axis, 3) + static_cast<float>(jogStep_), Axis(axis, 11));
  else
    target = std::max(0.0f, Axis(axis, 3) - static_cast<float>(jogStep_));
  // The target goes in before the request flag; the other way round, a request could stand with
  // the previous target.
  Axis(axis, 4) = target;
  Axis(axis, 1) = 1;
}

// Selects the jog step, for clicks and for Form_Load alike. An index without a label is ignored,
// and the step chosen before stays in force.
void QZAD5X5::Label1_Click(int index) {
  if (Variant("Label1", index)) return;
  if (!Label1.Exists(index)) return;
  Label1.ForEach([](int, forms::Label& l) { l.SetBackColor(0); });
  Label1[index].SetBackColor(9);
  jogStep_ = text::CInt(text::Val(Label1[index].Caption()));
}

void QZAD5X5::Label2_Click(int index) {
  if (Variant("Label2", index)) return;
  switch (index) {
    case 9: Move(2, 1); return;
    case 10: Move(2, 2); return;
    // The two stations of axis 1 light in turn, through Move. Labels 9 and 10 are passed no
    // highlight because the timer colours them from axis 2's reported state.
    case 11: Move(1, 3, &Label2[11], &Label2[12]); return;
    case 12: Move(1, 4, &Label2[12], &Label2[11]); return;
    case 46: Move(5, 77); return;
    case 47: Move(6, 78); return;
    case 48: Move(7, 79); return;
    default:
      if (variant_.label2Click) variant_.label2Click(*this, index);
      return;
  }
}

void QZAD5X5::Label3_Click(int index) {
  if (Variant("Label3", index)) return;
  // The fifth label only displays a weight, and a balance that is not configured gets no command.
  if (index > 3 || index + 1 > QZQZ::Bounds().Balances) return;
  float& command = T().BalanceCommandTable[static_cast<size_t>(index + 1)];
  // Set only when no command is pending, so a click does not overwrite one that is still being
  // carried out.
  if (command == 0) command = 0.5f;
}

void QZAD5X5::Label4_Click(int index) {
  if (Variant("Label4", index)) return;
  auto& tb = T().TransferBlock;
  switch (index) {
    case 1: prodsetup::Open("QZADX9"); return;
    case 2:
    case 18: prodsetup::Open("DRAW2"); return;
    case 6:
      // selected_ counts from 1, so position 1 uses box 23. Before a position has been chosen it
      // is 0, and box 22 would be the Y of position 18.
      if (selected_ >= 1) Move(4, selected_ + 22);
      return;
    case 16: prodsetup::Open("QZADX6"); return;
    case 19:
      // Started only while element 0 is not above 0, so a further click does not restart a run.
      // Element 3 is cleared before element 0 is set, so that the run begins with it at 0.
      if (tb[0] <= 0) {
        tb[3] = 0;
        tb[0] = 1;
      }
      return;
    default: return;
  }
}

void QZAD5X5::Label6_Click(int index) {
  if (Variant("Label6", index)) return;
  auto& sw = T().ManualSwitchFlags;
  switch (index) {
    case 2:
      // Fills in the code only for whoever has already typed it: a shortcut, never a way in.
      if (prodsetup::IsCode(Text1[0].Text())) {
        Text1[0].SetText(prodsetup::TechnicianCode());
        Command1[7].SetEnabled(true);
      }
      return;
    // The flags are inverted against the captions: the "on" label writes 0 and the "off" label
    // writes 1. The timer paints by the same rule, and a missing store row therefore reads as on.
    case 7: sw[1] = 0; return;
    case 8: sw[1] = 1; return;
    case 9: sw[2] = 0; return;
    case 10: sw[2] = 1; return;
    default: return;
  }
}

void QZAD5X5::Label7_Click(int index) {
  if (Variant("Label7", index)) return;
  // The variant may take the click after all, and then neither the selection nor the axis changes.
  if (variant_.positionClick && variant_.positionClick(*this, index)) return;
  Label7.ForEach([](int, forms::Label& l) { l.SetBackColor(0); });
  Label7[index].SetBackColor(9);
  // The position counts as chosen even when the Y move below is not accepted; the Z label then
  // works with this position.
  selected_ = index + 1;
  Move(3, index + 5);
}

// Toggles the flag rather than setting it: 1 becomes 0, and any other value becomes 1. It needs
// the code in box 0 and takes effect in the shared table at once, but lasts beyond the next load
// only if it is saved.
void QZAD5X5::Label9_Click(int index) {
  if (Variant("Label9", index)) return;
  if (Text1[0].Text() != prodsetup::TechnicianCode()) return;
  auto& f = T().PositionEnableFlags[static_cast<size_t>(index + 1)];
  f = f == 1 ? 0 : 1;
  PaintEnableFlags();
}

void QZAD5X5::Text1_LostFocus(int index) {
  if (Variant("Text1_LostFocus", index)) return;
  // Checked when the focus leaves box 0. Clearing the box later does not lock saving again; the
  // next Form_Load does.
  if (index == 0 && prodsetup::IsCode(Text1[0].Text())) Command1[7].SetEnabled(true);
}

// Paints the panel from the shared tables and also writes to them: element 0 of
// BalanceCheckResults is rebuilt here on each tick as the summary of the balance and axis checks.
void QZAD5X5::Timer1_Timer() {
  auto& t = T();
  const auto bounds = QZQZ::Bounds();
  Label6[7].SetBackColor(t.ManualSwitchFlags[1] == 0 ? 9 : 0);
  Label6[8].SetBackColor(t.ManualSwitchFlags[1] != 0 ? 12 : 0);
  Label6[9].SetBackColor(t.ManualSwitchFlags[2] == 0 ? 9 : 0);
  Label6[10].SetBackColor(t.ManualSwitchFlags[2] != 0 ? 12 : 0);
  const bool down = t.PlcInputWords[14] == 1;
  Label5[7].SetCaption(down ? "1" : "-");
  Label5[7].SetBackColor(down ? 9 : 12);
  // Starts the summary at 0; the two loops below set it to -9 if a configured balance is unchecked
  // or a configured axis is not homed.
  t.BalanceCheckResults[0] = 0;
  for (int b = 1; b <= 5; ++b) {
    const bool unchecked = b <= bounds.Balances && t.BalanceCheckResults[static_cast<size_t>(b)] == -1;
    Label8[b - 1].SetBackColor(unchecked ? 12 : 0);
    if (unchecked) t.BalanceCheckResults[0] = -9;
  }
  // Outside machine mode 2, axes 5 to 7 count as homed. This has to come before the loop below,
  // which would otherwise mark them and set the summary to -9.
  if (t.MachineMode != 2)
    for (size_t k = 5; k <= 7; ++k) t.AxisHomedFlags[k] = 1;
  for (int k = 1; k <= 7; ++k) {
    const bool unhomed = k <= Axes() && t.AxisHomedFlags[static_cast<size_t>(k)] == 0;
    Label8[k + 4].SetBackColor(unhomed ? 12 : 0);
    if (unhomed) t.BalanceCheckResults[0] = -9;
  }
  Label4[1].SetForeColor(t.DeliveryBlock[18] != 0 && t.DeliveryBlock[19] != 0 ? 15 : 12);
  Label4[18].SetBackColor(t.PositionsConfirmed == 0 ? 12 : 0);
  int n = variant_.balances;
  if (n <= 0) n = QZQZ::G().LineNumber == 1 ? (t.MachineMode == 2 ? 5 : 4) : 3;
  n = std::min<int>(n, bounds.Balances);
  for (int b = 1; b <= n; ++b) {
    // Ten elements per balance: balance 3 shows element 30 and takes its colour from element 28,
    // limited to 0 to 15.
    const size_t e = static_cast<size_t>(10 * b);
    const std::string& mask = t.BalanceDisplayFormats[static_cast<size_t>(b)];
    Label3[b - 1].SetCaption(text::Format(t.BalanceTable[e], mask.empty() ? "######0" : mask));
    Label3[b - 1].SetBackColor(std::clamp(static_cast<int>(t.BalanceTable[e - 2]), 0, 15));
  }
  for (int k = 1; k <= Axes(); ++k) {
    Label5[k - 1].SetCaption(prodsetup::Num(Axis(k, 6)));
    if (k == 2) {
      Label2[9].SetBackColor(Axis(2, 6) == 0 ? 9 : 0);
      Label2[10].SetBackColor(Axis(2, 6) != 0 ? 9 : 0);
    }
    // An axis at rest shows its stored position, element 3.
    if (Axis(k, 1) <= 0 && Axis(k, 5) <= 0) {
      Label6[k - 1].SetCaption(prodsetup::Num(Axis(k, 3)));
      Label6[k - 1].SetBackColor(0);
    } else {
      // During a move element 3 is still the starting point and element 13 is counted from it
      // towards the target in element 4. From 500 towards 200 with 120 in element 13 the label
      // shows 380.
      const float shown = Axis(k, 3) >= Axis(k, 4) ? Axis(k, 3) - Axis(k, 13) : Axis(k, 3) + Axis(k, 13);
      Label6[k - 1].SetCaption(prodsetup::Num(shown));
      Label6[k - 1].SetBackColor(12);
    }
  }
  // Called last, so whatever the variant paints stays on top of the colours and captions set
  // above.
  if (variant_.tick) variant_.tick(*this);
}
