/*
 * Turns clicks on the panel into entries in the shared tables of gantl::G(), and shows the
 * readings found there on a timer. A key sets KeypadValue, which feeds the travel target, the bell
 * time and the drip; a row click sets SelectedPosition and the targets of both axes. A test drip
 * is only armed by its button: Timer1_Timer carries it through DripState 1 and 2 and back to 0.
 * The settings live in the text boxes and labels while the panel is open, and putgets moves them
 * to and from the settings record.
 */
#include "weighing/GANTLB.h"

#include <algorithm>
#include <memory>

#include "common/controllerframe.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"
#include "weighing/GANTLA.h"
#include "weighing/a2006dat.h"
#include "weighing/gantltables.h"

using namespace gantl;  // the station's forms and their accessors

namespace {
std::unique_ptr<GANTLB> g_panel;
// Idle means both flags are below 1, so a negative flag passes too; one busy axis is enough to
// refuse.
bool AxesIdle() {
  const auto& sat = gantl::G().StationAxisTable;
  return sat[6] < 1 && sat[12] < 1;
}
}  // namespace

// Builds the panel on the first call and hands out the same one until ResetManualPanel destroys
// it; a reference kept across that reset dangles.
GANTLB& gantl::ManualPanel() {
  if (!g_panel) g_panel = std::make_unique<GANTLB>();
  return *g_panel;
}
void gantl::ResetManualPanel() { g_panel.reset(); }

GANTLB::GANTLB() : Form("GANTLB") {
  SetCaption("基礎操作程式");
  // Row captions are data as well as text: Label1_Click parses the clicked one into
  // SelectedPosition, so row 12 selects 121, not 13. Changing a caption changes the outlet a drip
  // asks for.
  for (int k = 0; k < 12; ++k) Label1[k].SetCaption(text::Format(k + 1, "#0"));
  Label1[12].SetCaption("121");
  Label1[13].SetCaption("122");
  Label1[14].SetCaption("123");
  Label1[15].SetCaption("~~~");
  static const char* const kFlows[6] = {"1 ~ 12 10秒g", "121  10 秒g", "122  10 秒g", "123  10 秒g", "124  10 秒g", "COM"};
  for (int i = 0; i < 6; ++i) Label1[16 + i].SetCaption(kFlows[i]);
  for (int k = 0; k <= 15; ++k) {
    Label4[k].SetCaption("1");
    Label5[k].SetCaption("A");
    Label4[k].SetBorderStyle(1);
    Label5[k].SetBorderStyle(1);
  }
  // Label2_Click parses these captions, so the text is the key's value. The order matters too:
  // Form_Activate presses key 13 ("2"), and keys after index 18 ("0") also set the travel target.
  static const char* const kKeys[42] = {"0.01", "0.02", "0.03", "0.04", "0.05", "0.06", "0.07", "0.08", "0.09", "0.1", "0.2",
                                        "0.5",  "1",    "2",    "5",    "10",   "16",   "32",   "0",    "60",   "80",  "100",
                                        "200",  "300",  "400",  "500",  "600",  "700",  "800",  "900",  "1000", "1200", "1400",
                                        "1600", "1800", "2000", "2500", "3000", "4000", "5000", "6000", "7000"};
  for (int i = 0; i < 42; ++i) {
    Label2[i].SetCaption(kKeys[i]);
    Label2[i].SetBorderStyle(1);
    Label2[i].SetAlignment(forms::vbCenter);
  }
  // The raw axis status labels lie outside the panel's working area: hidden.
  for (int i = 42; i <= 45; ++i) {
    Label2[i].SetVisible(false);
    Label2[i].Move(0, 0, 15, 15);
  }
  // Entries 4 ("15") and 10 ("5") are starting values, not mere text: Command1_Click reads them
  // back as the travel target and the bell seconds.
  static const char* const kLabel3[11] = {"正反", "停止", "", "", "15", "0.00", "-", "-", "", "", "5"};
  for (int i = 0; i <= 10; ++i) Label3[i].SetCaption(kLabel3[i]);
  for (int i : {4, 5, 6, 7, 10}) Label3[i].SetBorderStyle(1);
  for (int i : {2, 3, 8, 9}) {
    Label3[i].SetVisible(false);
    Label3[i].Move(0, 0, 15, 15);
  }
  for (int i = 0; i <= 2; ++i) {
    Label6[i].SetCaption(text::Format(i, "0"));
    Label6[i].SetBorderStyle(1);
  }
  // Boxes 22 and 23 hold the stirring run and pause. These four defaults stand only until the
  // first activation loads the settings over them.
  Text1[22].SetText("7");
  Text1[23].SetText("7");
  Text1[24].SetText("30");
  Text1[25].SetText("300");
  static const std::pair<int, const char*> kButtons[] = {{0, "End"},  {1, "緊急停止"}, {2, "滴液"}, {3, "攪拌"},
                                                         {4, "停止"}, {5, "台車歸零"}, {6, "行車"}, {7, "警玲"},
                                                         {9, "重新啟動"}, {10, "存檔"}};
  for (auto [i, c] : kButtons) Command1[i].SetCaption(c);
  // Keeps the timer stopped until Form_Activate gives it its 30 ms interval.
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& k, int s) { Text1_KeyDown(i, k, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Layout();
}

void GANTLB::Layout() {
  using namespace forms::lay;
  std::vector<Node> rows;
  rows.push_back(Text("行"));
  rows.push_back(Text("位置 Position"));
  rows.push_back(Text("站"));
  rows.push_back(Text("方式"));
  for (int k = 0; k <= 15; ++k) {
    rows.push_back(Cell(Label1[k]).Sample("~~~"));
    rows.push_back(Cell(Text1[k]).Chars(6));
    // The station (1..3) and the way (A, F) a row's click switches.
    rows.push_back(Cell(Label4[k]).Chars(2).Says({"1", "2", "3"}));
    rows.push_back(Cell(Label5[k]).Chars(2).Says({"A", "F"}));
  }
  std::vector<Node> flows;
  for (int i = 0; i <= 5; ++i) {
    flows.push_back(Cell(Label1[16 + i]));
    flows.push_back(Cell(Text1[16 + i]).Chars(7));
  }
  // The port heading holds the controller line's state in words, whole.
  std::vector<std::string> line = GANTLA::LineStateSamples();
  line.emplace_back("COM");
  // Label and box alternate in flows, so entry 10 is the label of i = 5, Label1[21], the one
  // Timer1_Timer writes the line state into.
  flows[10].Says(line);
  SetLayout(Row({
      Group("站位 Station rows", Grid(4, rows)),
      Col({
          Group("流量與埠 Flows and port", Grid(2, flows)),
          Group("攪拌 Stirring", Grid(2, {Cell(Label3[0]), Cell(Text1[22]).Chars(5), Cell(Label3[1]), Cell(Text1[23]).Chars(5),
                                           Text("Int 24"), Cell(Text1[24]).Chars(5), Text("Int 25"), Cell(Text1[25]).Chars(5)})),
          // The balance's readings; the drip amount's cell also tells a save that failed.
          Group("天平 Balance", Grid(2, {Text("重量 Weight"), Cell(Label3[5]).Says({"-9999.99"}), Text("滴液前 Start"),
                                         Cell(Label3[6]).Says({"-9999.99"}), Text("滴液量 Drip"),
                                         Cell(Label3[7]).Says({"-9999.99", "存檔失敗 Save failed"}),
                                         Text("行車 Travel"), Cell(Label3[4]).Sample("99999"), Text("警玲秒 Bell s"),
                                         Cell(Label3[10]).Sample("99999")})),
          Group("定位 Positioner", Cells(Label6)),
      }),
      Col({
          Group("數字 Keypad", Grid(6, Each(Label2, 0, 41)).Uniform()),
          Group("操作 Operation", Grid(5, Each(Command1))),
      }),
  }));
}

// Clearing FirstActivateDone makes the next activation run the start-up sequence again, and
// clearing DripState drops a drip left over from an earlier showing.
void GANTLB::Form_Load() {
  Move(3000, 1600);
  FirstActivateDone = 0;
  DripState = 0;
}

// Restarts the timer on every activation, but runs the start-up sequence once per load. The
// settings must come first, because the stirring start reads its run and pause from the boxes
// putgets fills. Key 13 then makes KeypadValue 2, and button 5 asks for homing.
void GANTLB::Form_Activate() {
  Timer1.SetInterval(30);
  if (FirstActivateDone != 0) return;
  int16_t load = 1;
  putgets(load);
  Command1_Click(3);
  Label2_Click(13);
  gantld::gantld();
  Command1_Click(5);
  FirstActivateDone = 1;
}

// Mode 1 fills the controls from record 101, mode 0 stores them; other modes do nothing. Settings
// count from 1 and controls from 0, so item k belongs to Text1[k - 1].
void GANTLB::putgets(int16_t& mode) {
  auto& s = gantl::G().StationSettings;
  if (mode == 1) {
    int16_t r = 101;
    a2006dat::SettingsFile(1, r);
    for (int k = 1; k <= 16; ++k) Text1[k - 1].SetText(text::Format(s.Single(k), "####0"));
    for (int k = 22; k <= 24; ++k) Text1[k - 1].SetText(text::Format(s.Single(k), "####0"));
    for (int k = 17; k <= 21; ++k) Text1[k - 1].SetText(text::Format(s.Single(k), "####0.00"));
    for (int k = 1; k <= 16; ++k) {
      // A station outside 1..3 is shown as 1, and a flag other than "A" as "F", so the click
      // handlers and the next save start from a legal choice.
      const int16_t v = s.Integer(k);
      Label4[k - 1].SetCaption(text::Format(v >= 1 && v <= 3 ? v : 1, "0"));
      Label5[k - 1].SetCaption(s.Flag(k) == "A" ? "A" : "F");
    }
    // Integer items 24 and 25 keep the control's own index. Integer 24 is Text1[24], while Single
    // 24 is Text1[23], the stirring pause; the two must not be merged.
    Text1[24].SetText(text::Format(s.Integer(24), "####0"));
    Text1[25].SetText(text::Format(s.Integer(25), "####0"));
  } else if (mode == 0) {
    for (int k = 1; k <= 24; ++k) s.SetSingle(k, static_cast<float>(text::Val(Text1[k - 1].Text())));
    for (int k = 1; k <= 16; ++k) {
      s.SetInteger(k, text::CInt(text::Val(Label4[k - 1].Caption())));
      s.SetFlag(k, text::Left(text::Trim(Label5[k - 1].Caption()), 1));
    }
    s.SetInteger(24, text::CInt(text::Val(Text1[24].Text())));
    s.SetInteger(25, text::CInt(text::Val(Text1[25].Text())));
    s.SetNote("");
    int16_t r = 101;
    // The message stays in the drip amount cell until a drip or a click on that cell overwrites
    // it.
    if (!a2006dat::SettingsFile(2, r)) Label3[7].SetCaption("存檔失敗 Save failed");
  }
}

// Word 0 marks a request for a start and a stop alike; word 1 tells them apart, 0 to run and 1 to
// stop. The two buttons are switched so that only the opposite action can be clicked next.
void GANTLB::StartStirring(int16_t run, int16_t pause) {
  auto& g = gantl::G();
  Command1[3].SetEnabled(false);
  Command1[4].SetEnabled(true);
  g.CommandWordTable[11] = run;
  g.CommandWordTable[12] = pause;
  g.CommandWordTable[0] = 1;
  g.CommandWordTable[1] = 0;
}

void GANTLB::Command1_Click(int index) {
  auto& g = gantl::G();
  switch (index) {
    case 0: {
      // Both times are taken from the boxes before Unload, so the stirring request made after
      // closing does not depend on the closed form's text.
      const int16_t run = text::CInt(text::Val(Text1[22].Text())), pause = text::CInt(text::Val(Text1[23].Text()));
      Timer1.SetInterval(0);
      Unload();
      StartStirring(run, pause);
      break;
    }
    case 1:
      g.OutputRequest[0] = 1;
      break;
    case 2:
      // An enabled stop button means stirring was last started here, so it is stopped before the
      // drip is armed. The pulse itself is posted later, by the timer.
      if (Command1[4].Enabled()) Command1_Click(4);
      DripState = 1;
      break;
    case 3:
      StartStirring(text::CInt(text::Val(Text1[22].Text())), text::CInt(text::Val(Text1[23].Text())));
      break;
    case 4:
      Command1[4].SetEnabled(false);
      Command1[3].SetEnabled(true);
      g.CommandWordTable[0] = 1;
      g.CommandWordTable[1] = 1;
      break;
    case 5:
      // The axes are checked separately: one that is busy is skipped while the other still gets
      // its homing request.
      if (g.StationAxisTable[6] == 0) g.HomingRequest[1] = 1;
      if (g.StationAxisTable[12] == 0) g.HomingRequest[2] = 1;
      break;
    case 6:
      // Only the first axis matters here, unlike in AxesIdle, so a busy positioner does not hold
      // back the travel.
      if (g.StationAxisTable[6] > 0) return;
      g.StationAxisTable[5] = text::CInt(text::Val(Label3[4].Caption()));
      break;
    case 7:
      g.OutputRequest[1] = static_cast<float>(text::Val(Label3[10].Caption()));
      break;
    case 9:
      // Shares its slot with the stop of button 1, so the later press replaces a request still
      // waiting there.
      g.OutputRequest[0] = 2;
      break;
    case 10: {
      int16_t save = 0;
      putgets(save);
      break;
    }
    default:
      break;
  }
}

// Sends both axes for one row: the position from its text box, then the positioner through
// Label6_Click, station "2" becoming index 1. Indexes above 15 are the flow and port captions.
// Setting the first target leaves the busy flags alone, so the second idle check is not upset by
// it.
void GANTLB::Label1_Click(int index) {
  if (index > 15 || !AxesIdle()) return;
  auto& g = gantl::G();
  for (int k = 0; k <= 15; ++k) Label1[k].SetBackColor(0);
  Label1[index].SetBackColor(9);
  SelectedPosition = text::CInt(text::Val(Label1[index].Caption()));
  g.StationAxisTable[5] = text::CInt(text::Val(Text1[index].Text()));
  Label6_Click(text::CInt(text::Val(Label4[index].Caption())) - 1);
}

void GANTLB::Label6_Click(int index) {
  if (index < 0 || index > 2 || !AxesIdle()) return;
  for (int i = 0; i <= 2; ++i) Label6[i].SetBackColor(0);
  Label6[index].SetBackColor(9);
  gantl::G().StationAxisTable[11] = static_cast<int16_t>(index);
}

void GANTLB::Label2_Click(int index) {
  if (index > 41) return;
  for (int i = 0; i <= 41; ++i) Label2[i].SetBackColor(0);
  Label2[index].SetBackColor(12);
  KeypadValue = static_cast<float>(text::Val(Label2[index].Caption()));
  // Key 22 ("200") sets both KeypadValue and the travel target to 200; key 13 ("2") leaves the
  // target as it was.
  if (index > 18) Label3[4].SetCaption(text::Format(KeypadValue, "####0"));
}

void GANTLB::Label3_Click(int index) {
  // Starts stirring with a fixed 4 and 3, whatever boxes 22 and 23 say.
  if (index == 6) StartStirring(4, 3);
  else if (index == 10 || index == 7) Label3[index].SetCaption(text::Format(KeypadValue, "####0"));
}

void GANTLB::Label4_Click(int index) {
  int v = text::CInt(text::Val(Label4[index].Caption())) + 1;
  if (v > 3) v = 1;
  Label4[index].SetCaption(text::Format(v, "0"));
}

void GANTLB::Label5_Click(int index) { Label5[index].SetCaption(Label5[index].Caption() == "A" ? "F" : "A"); }

void GANTLB::Text1_GotFocus(int index) {
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

// Selecting one character before the typed one lands makes the box overtype: with the caret at the
// start, typing 5 turns 300 into 500.
void GANTLB::Text1_KeyPress(int index, int& key) {
  if (key == forms::vbKeyReturn) return;
  Text1[index].SetSelLength(1);
}

void GANTLB::Text1_KeyDown(int index, int& keyCode, int) {
  // Enter walks boxes 0 to 20 and then returns to 0; from boxes 21 to 25 it also goes to 0.
  if (keyCode == forms::vbKeyReturn) Text1[index >= 20 ? 0 : index + 1].SetFocus();
  else if (keyCode == forms::vbKeyUp && index > 0) Text1[index - 1].SetFocus();
}

void GANTLB::Timer1_Timer() {
  auto& g = gantl::G();
  // The port heading: in words when the controller on the port does not answer.
  const std::string line = g.PlcPortNumber > 0 ? GANTLA::LineStateText() : "";
  Label1[21].SetCaption(!line.empty() ? line : "COM");
  // With this port number no reading is shown, and the early return also keeps a drip from
  // advancing.
  if (g.PlcPortNumber == -99) {
    Label3[5].SetBackColor(12);
    Label3[5].SetCaption("9999.99");
    return;
  }
  // Axis 1 fills labels 42 and 43, axis 2 labels 44 and 45: the first six characters of the
  // status, then the next two.
  for (int k = 1; k <= 2; ++k) {
    const std::string& st = g.AxisStatusText[static_cast<size_t>(k)];
    Label2[40 + 2 * k].SetCaption(text::Left(st, 6));
    Label2[41 + 2 * k].SetCaption(text::Mid(st, 7, 2));
  }
  // Events handled here may include the End button, which unloads the panel; hence the check
  // before the controls and the drip are touched again.
  forms::DoEvents();
  if (!Loaded()) return;
  Label3[5].SetCaption(text::Format(g.BalanceWeight[1], "##0.00"));
  Label3[5].SetBackColor(g.BalanceState[1]);
  if (DripState == 1) {
    Label3[6].SetCaption("-");
    Label3[7].SetCaption("-");
    // State 12 holds the drip back, so the start weight is not taken yet; the next tick tries
    // again.
    if (g.BalanceState[1] == 12) return;
    DripStartWeight = g.BalanceWeight[1];
    Label3[6].SetCaption(text::Format(DripStartWeight, "###0.00"));
    // The drip length is capped at 20: key "200" still gives 20, key "2" gives 2.
    const float length = std::min(KeypadValue, 20.0f);
    // If the pulse slot is taken, DripState stays 1 and a later tick weighs the start afresh
    // before trying again.
    if (g.PulseTable[4] == 0) {
      g.PulseTable[1] = SelectedPosition;
      g.PulseTable[2] = 0;
      g.PulseTable[3] = length;
      g.PulseTable[4] = 0;
      DripState = 2;
      DripStartTime = gantl::Now();
    }
  } else if (DripState == 2) {
    // After the wait the difference is shown anew on each tick, and the drip ends only when the
    // balance has left state 12 and the pulse entry is back to 0. A start of 100.00 and a reading
    // of 101.95 show 1.95.
    if (gantl::Since(DripStartTime) < 2) return;
    Label3[7].SetCaption(text::Format(g.BalanceWeight[1] - DripStartWeight, "###0.00"));
    if (g.BalanceState[1] != 12 && g.PulseTable[1] == 0) DripState = 0;
  }
}
