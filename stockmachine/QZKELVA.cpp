/*
 * Lets an operator work the machine by hand and watch its live state. Clicks do not reach the
 * controller from here: they write requests into the shared machine tables, which the link
 * window's poll pass exchanges with the controller. Form_Load fills the boxes from the setting
 * file and starts the timer only when there is a port; Timer1_Timer then repaints the cells from
 * the same tables. Typed positions and jog clicks share one route, ending in Text1_LostFocus,
 * which requests the move. While a station runs, StationRuns holds back axis moves and part of the
 * valve commands.
 */
#include "stockmachine/QZKELVA.h"

#include <algorithm>

#include "common/controllerframe.h"
#include "common/stockfiles/W901.h"
#include "platform/text/text.h"
#include "stockmachine/PLC09B.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "stockmachine/w900.h"

using namespace machinetables;

namespace {
constexpr int kBlack = 0, kCyan = 3, kLightGrey = 7, kGrey = 8, kLightBlue = 9, kLightRed = 12;
// One value for each Label4 cell, by index. The first seven (0.5 to 20) also serve as valve
// seconds in Label4_Click, and the first eight all jog to 100, because JogTo raises smaller values
// to that minimum.
constexpr float kSteps[30] = {0.5f, 1, 1.5f, 2, 5, 10, 20, 40, 100, 500, 800, 1000, 1500, 2000, 3000,
                              4000, 6000, 8000, 10000, 12000, 14000, 16000, 20000, 25000, 30000, 35000,
                              40000, 45000, 50000, 60000};
float Number(const std::string& s) { return static_cast<float>(text::Val(text::Trim(s))); }
}  // namespace

QZKELVA::QZKELVA() : Form("QZKELVA") {
  SetCaption("機台操作");

  for (int i = 0; i <= 17; ++i) {
    Command1[i].SetCaption("0");
    Label5[i].SetCaption(std::to_string(i + 1));
  }
  Command1[18].SetCaption("1~ 0");
  Command1[19].SetCaption("2~ 0");
  Command1[20].SetCaption("1~ 0");
  Command1[21].SetCaption("2~ 0");
  const std::pair<int, const char*> buttons[] = {{0, "END"}, {1, "急停"}, {2, "起動"}, {4, "盤座標"},
                                                 {5, "瓶位座標"}, {6, "母液資料"}, {7, "原料座標"}, {8, "校正"}};
  for (auto [i, c] : buttons) Command2[i].SetCaption(c);
  Command2[2].SetEnabled(false);
  for (int i = 0; i <= 15; ++i) Label1[i].SetCaption(std::to_string(i + 1));
  for (int i = 16; i <= 23; ++i) Label1[i].SetCaption(std::to_string(i - 15));
  // This caption is also the switch state: Label2_Click compares it with "ON", so the first click
  // on "---" counts as switching on.
  for (int i = 18; i <= 25; ++i) Label2[i].SetCaption("---");
  Label2[26].SetCaption("杯電眼");
  Label2[28].SetCaption("加水電眼");
  Label2[33].SetCaption("機械手電眼");
  Label2[29].SetCaption("溫度");
  Label2[36].SetCaption("加熱");
  const char* rows[] = {"天平升降", "上轉盤", "下轉盤", "電磁閥前後", "大行車", "小行車", "手 升降", "手 開抓", "粉計量", "洗杯"};
  for (int i = 0; i <= 9; ++i) Label3[i].SetCaption(rows[i]);
  const std::pair<int, const char*> l3[] = {
      {10, "攪拌"},     {11, "全開"},  {12, "全關"},  {13, "高速"},   {14, "慢速"},   {17, "4  強力攪拌"},
      {18, "開"},       {19, "關"},    {22, "電磁閥"}, {23, "1"},      {24, "2"},      {25, "轉盤"},
      {26, "轉盤"},     {27, "上水"},  {28, "下水"},  {29, "上水"},   {30, "下水"},   {31, " 冷 1"},
      {32, " 冷 2"},    {33, "冷水"},  {35, "粉體 電磁閥"}, {36, "警鈴 1"}, {37, "警鈴 2"}, {45, "秒"},
      {46, "熱水"},     {47, "20 強力攪拌"}, {48, "開"}, {49, "關"}, {52, "2  強力攪拌"}, {53, "開"},
      {54, "關"},       {59, "10"}};
  for (auto [i, c] : l3) Label3[i].SetCaption(c);
  Label3[15].SetCaption("正反");
  Label3[16].SetCaption("停止");
  Label3[20].SetCaption("運轉");
  Label3[21].SetCaption("停止");
  if (stockbuild::Second()) {
    // kelv's machine has one strong stirrer and neither heater nor photo eyes.
    Label3[17].SetCaption("強力攪拌");
    Label2[26].SetCaption("杯眼");
    Label2[27].SetCaption("杯眼");
    Label2[28].SetCaption("加水");
    Label2[29].SetCaption("加水");
    // These indexes do not exist on the second build from here on. Form_Load, Label3_Click and
    // Timer1_Timer test Second() before touching them, and new code has to do the same.
    for (int i = 30; i <= 36; ++i) Label2.Unload(i);
    for (int i = 47; i <= 59; ++i) Label3.Unload(i);
    for (int i = 32; i <= 35; ++i) Text1.Unload(i);
  }
  for (int i = 0; i < 30; ++i) Label4[i].SetCaption(text::Format(kSteps[i], "####0.0#"));
  Timer1.SetInterval(0);
  Layout();
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Label1.OnClick([this](int i) {
    // Axis numbers act as their home-flag cells; the stirrer numbers move nothing.
    if (i <= 15) Label2_Click(i);
  });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
}

// Reads the run flags that the main screen sets to 1 in StartStation and back to 0 in StopStation.
bool QZKELVA::StationRuns() const {
  const auto& f = kelvbmain::G().StationRunFlags;
  return f[1] != 0 || f[2] != 0;
}

void QZKELVA::Form_Load() {
  CenterOnScreen();
  auto& t = T();
  // Only the first two characters of the setting count, so a stored "120" gives 12.
  auto lead2 = [](int rec) {
    int16_t r = static_cast<int16_t>(rec);
    W901::SettingFile(1, r, 33);
    return static_cast<int16_t>(text::Val(text::Left(W901::G().Setting.Value(), 2)));
  };
  if (stockbuild::Second()) {
    // The main screen has queued these times at start; the panel shows them.
    const std::pair<int, int> shown[] = {{20, 61}, {21, 62}, {18, 63}, {19, 64}};
    for (auto [box, record] : shown) Text1[box].SetText(text::Format(lead2(record), "#0"));
  } else {
    // Each row covers two neighbouring records. Record 57 goes to ControlBlock2[1] and box 32,
    // record 58 to ControlBlock2[2] and box 33. Opening the panel therefore also puts the stored
    // times back into the tables.
    struct Pair {
      int record;
      int16_t* a;
      int16_t* b;
      int ta, tb;
    } pairs[] = {{57, &t.ControlBlock2[1], &t.ControlBlock2[2], 32, 33},
                 {59, &t.ControlBlock3[1], &t.ControlBlock3[2], 34, 35},
                 {61, &t.ControlBlock1[1], &t.ControlBlock1[2], 20, 21},
                 {63, &t.OutputRequests[22], &t.OutputRequests[23], 18, 19}};
    for (const Pair& p : pairs) {
      *p.a = lead2(p.record);
      *p.b = lead2(p.record + 1);
      Text1[p.ta].SetText(text::Format(*p.a, "#0"));
      Text1[p.tb].SetText(text::Format(*p.b, "#0"));
    }
  }
  // Records 34 to 36 fill boxes 25 to 27, and records 67 to 69 fill boxes 28 to 30.
  for (int i = 0; i < 3; ++i) {
    Text1[25 + i].SetText(text::Format(lead2(34 + i), "#0"));
    Text1[28 + i].SetText(text::Format(lead2(67 + i), "#0"));
  }
  // Acts as a click on both alarm labels, which copies the six boxes into SetpointRequests[1..6].
  // It has to follow the loop that fills those boxes.
  Label3_Click(36);
  Label3_Click(37);
  // These three values are only shown here; they reach ValveGroupBlock when label 35 is clicked.
  for (int i = 0; i < 3; ++i) Text1[22 + i].SetText(text::Format(MS(37 + i), "#0.0#"));
  // A LinkWords[0] below 1 means that no port is open. The timer then stays off, so the red box
  // and the other cells keep what is set here.
  const bool up = t.LinkWords[0] >= 1;
  Timer1.SetInterval(up ? 30 : 0);
  Label3[39].SetBackColor(up ? kLightBlue : kLightRed);
  Label3[39].SetCaption(text::Format(t.LinkWords[0], "#0"));
  if (StationRuns()) {
    for (int i : {1, 2, 4, 5, 6, 7, 8}) Command2[i].SetEnabled(false);
    for (int i = 0; i <= 18; ++i) Command1[i].SetEnabled(false);
  }
  // Selects the 0.5 step and, because it is not above 20, also puts 0.5 into the valve seconds
  // box.
  Label4_Click(0);
}

// Buttons 0 to 17 home axes 1 to 18, buttons 18 and 19 post a job for station 1 or 2, and buttons
// 20 and 21 for turntable 1 or 2.
void QZKELVA::Command1_Click(int index) {
  if (index <= 17) {
    int16_t r = 0, done = 0;
    vbdat::RequestAxisHoming(static_cast<int16_t>(index + 1), r, done);
    return;
  }
  if (index == 18 || index == 19) {
    // A homing job of the carriage station, as the whole machine's homing posts it.
    const int s = index - 17;
    // A job is posted only when none is entered, so a second click cannot reset the steps of one
    // under way.
    if (St(s, 1) <= 0) {
      St(s, 1) = 1;
      St(s, 3) = 0;
      St(s, 4) = 0;
      St(s, 7) = 0;
      St(s, 8) = 0;
      St(s, 11) = 3;
    }
    return;
  }
  const int tt = index - 19;
  // The same guard as for the stations. The three values are those QZKELVB::HomeTurntable writes,
  // but that method writes them without asking.
  if (Tt(tt, 1) <= 0) {
    Tt(tt, 1) = 1;
    Tt(tt, 3) = 0;
    Tt(tt, 4) = 4;
  }
}

void QZKELVA::Command2_Click(int index) {
  auto& t = T();
  switch (index) {
    case 0:
      Command2[0].SetEnabled(false);
      // The button is off while Unload runs and is touched again afterwards, so the form object
      // has to outlive its unloading.
      Unload();
      Command2[0].SetEnabled(true);
      break;
    case 1:
      // Stop and start only set or clear this request word. The two buttons swap their enabled
      // state, so after a click just the opposite action is on offer.
      t.StopWordRequest = 1;
      Command2[1].SetEnabled(false);
      Command2[2].SetEnabled(true);
      break;
    case 2:
      t.StopWordRequest = 0;
      Command2[1].SetEnabled(true);
      Command2[2].SetEnabled(false);
      break;
    default:
      kelvbwindows::ShowSetupWindow(index);
      break;
  }
}

// The step is used as the target itself; no present position is added. The order of the limits
// matters: 0.5 becomes 100, 60000 with an axis limit of 45000 becomes 45000, and a limit of 80
// wins over the minimum of 100.
void QZKELVA::JogTo(int i) {
  int target = Whole(StepValue);
  if (target < 100) target = 100;
  const int limit = Whole(Ax(i + 1, 11));
  if (target > limit) target = limit;
  if (target < 0) target = 0;
  // No focus event comes before this call, so the old text is saved here; Text1_LostFocus puts it
  // back when the move is refused.
  PreviousText = Text1[i].Text();
  Text1[i].SetText(text::Format(target, "#####0"));
  Text1_LostFocus(i);
}

void QZKELVA::Label2_Click(int index) {
  if (index <= 17) {
    JogTo(index);
    return;
  }
  if (index >= 18 && index <= 25) {
    const int k = index - 17;
    auto& o = T().OutputRequests;
    // The request is inverted: 0 goes with "ON" and 1 with "OFF". Cell 20 stands for
    // OutputRequests[3].
    if (Label2[index].Caption() != "ON") {
      o[static_cast<size_t>(k)] = 0;
      Label2[index].SetCaption("ON");
    } else {
      o[static_cast<size_t>(k)] = 1;
      Label2[index].SetCaption("OFF");
    }
    return;
  }
  if (index == 36 && !stockbuild::Second()) T().HeaterBlock[0] = Number(Label3[59].Caption());
}

void QZKELVA::Label3_Click(int index) {
  auto& t = T();
  // Text1_LostFocus corrects the box to 20 as well, but only when the focus leaves it; the cap
  // here also covers a value still being edited.
  const float seconds = std::min(20.0f, Number(Text1[31].Text()));
  auto valve = [&](int v) {
    // A valve whose entry is not 0 yet keeps it, so repeated clicks do not lengthen the time.
    if (t.ValveTimes[static_cast<size_t>(v)] == 0) t.ValveTimes[static_cast<size_t>(v)] = seconds;
  };
  // kelv has no second and third strong stirrer and no heater.
  if (stockbuild::Second() && index >= 47) return;
  switch (index) {
    case 11:
    case 12: {
      const bool on = index == 11;
      // Entry 0 is 1 for all on, while the single entries use 0 for on. With MS(7) at 6, a click
      // on 11 sets entries 1 to 6 to 0 and shows "---" in the last two cells.
      t.OutputRequests[0] = on ? 1 : 0;
      Label3[11].SetBackColor(on ? kLightBlue : kBlack);
      Label3[12].SetBackColor(on ? kBlack : kLightBlue);
      for (int k = 1; k <= 8; ++k) {
        if (k > Whole(MS(7))) {
          Label2[17 + k].SetCaption("---");
        } else {
          t.OutputRequests[static_cast<size_t>(k)] = on ? 0 : 1;
          Label2[17 + k].SetCaption(on ? "ON" : "OFF");
        }
      }
      break;
    }
    case 13:
    case 14:
      t.OutputRequests[21] = index == 13 ? 1 : 0;
      Label3[13].SetBackColor(index == 13 ? kLightBlue : kBlack);
      Label3[14].SetBackColor(index == 14 ? kLightBlue : kBlack);
      break;
    case 18: case 19: case 48: case 49: case 53: case 54: {
      const bool on = index == 18 || index == 48 || index == 53;
      auto& block = index <= 19 ? t.ControlBlock1 : index <= 49 ? t.ControlBlock2 : t.ControlBlock3;
      block[0] = on ? 1 : 0;
      // The off label always follows its on label. Index 54 clears ControlBlock3[0], takes 53 as
      // onLabel and so paints label 54 red.
      const int onLabel = index <= 19 ? 18 : index <= 49 ? 48 : 53;
      Label3[onLabel].SetBackColor(on ? kLightRed : kBlack);
      Label3[onLabel + 1].SetBackColor(on ? kBlack : kLightRed);
      break;
    }
    case 25: case 26: case 27: case 28: case 29: case 30: case 31: case 32: case 33:
      if (!StationRuns()) valve(index - 24);
      break;
    case 46:
      // Labels 25 to 33 hold valves 1 to 9, so the tenth has its cell at 46; Timer1_Timer uses the
      // same mapping.
      valve(10);
      break;
    case 35:
      if (!StationRuns())
        for (int i = 0; i < 3; ++i) t.ValveGroupBlock[static_cast<size_t>(1 + i)] = Number(Text1[22 + i].Text());
      break;
    case 36:
      for (int i = 0; i < 3; ++i) t.SetpointRequests[static_cast<size_t>(1 + i)] = Number(Text1[25 + i].Text());
      break;
    case 37:
      for (int i = 0; i < 3; ++i) t.SetpointRequests[static_cast<size_t>(4 + i)] = Number(Text1[28 + i].Text());
      break;
    case 59:
      t.HeaterBlock[0] = Number(Label3[59].Caption());
      break;
    default:
      break;
  }
}

void QZKELVA::Label4_Click(int index) {
  for (int i = 0; i < 30; ++i) Label4[i].SetBackColor(i == index ? kLightBlue : kBlack);
  StepValue = kSteps[index];
  // A step up to 20 doubles as valve seconds: cell 6 puts 20 into the box, while cell 7 (40)
  // leaves the box as it was.
  if (StepValue <= 20) Text1[31].SetText(text::Format(StepValue, "##0.0#"));
}

void QZKELVA::Text1_GotFocus(int index) {
  PreviousText = Text1[index].Text();
  Text1[index].SetSelStart(0);
}

void QZKELVA::Text1_LostFocus(int index) {
  auto& box = Text1[index];
  const std::string typed = text::Trim(box.Text());
  // Six or more characters are refused in any box, which keeps a typed position at 99999 or below.
  if (text::Len(typed) >= 6) {
    box.SetText(PreviousText);
    return;
  }
  if (index <= 17) {
    if (StationRuns()) {
      box.SetText("");
      return;
    }
    // Starts as refused, so the old text also comes back when the call leaves the variable alone.
    int16_t refused = 1;
    w900::RequestAxisMove(Whole(text::Val(typed)), static_cast<int16_t>(index + 1), refused);
    if (refused != 0) box.SetText(PreviousText);
    return;
  }
  if (index == 31 && text::Val(typed) > 20) box.SetText("20");
}

void QZKELVA::Text1_KeyPress(int index, int& key) {
  // Overtype: each key (kelv: Backspace too) first selects the character at the caret.
  if (key >= 32 || (key == 8 && stockbuild::Second())) Text1[index].SetSelLength(1);
}

void QZKELVA::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyReturn) {
    // Moving the focus is what sends a typed position, through Text1_LostFocus of the box being
    // left. The last box hands the focus to a button instead.
    if (index >= (stockbuild::Second() ? 31 : 30))
      Command1[3].SetFocus();
    else
      Text1[index + 1].SetFocus();
  } else if (code == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}

void QZKELVA::Timer1_Timer() {
  auto& t = T();
  const bool second = stockbuild::Second();
  // The port box: the controller's port, or in words that the controller there does not answer.
  if (LinkLoaded() && t.LinkWords[0] >= 1) {
    const std::string line = Link().LineStateText();
    Label3[39].SetCaption(!line.empty() ? line : text::Format(t.LinkWords[0], "#0"));
    Label3[39].SetBackColor(!line.empty() ? kLightRed : kLightBlue);
  }
  SetBackColor(t.MachineStopped == 1 ? kLightRed : kLightGrey);
  if (!second) {
    Label3[59].SetBackColor(t.HeaterBlock[3] > 0 ? kLightRed : kBlack);
    // Pairs of label and flag, not in parallel order: label 32 shows flag 3 and label 31 flag 4.
    const std::pair<int, int> eyes[] = {{27, 1}, {30, 2}, {32, 3}, {31, 4}, {34, 5}, {35, 6}};
    for (auto [label, flag] : eyes) Label2[label].SetBackColor(t.InputFlags[static_cast<size_t>(flag)] == 1 ? kLightRed : kBlack);
    Label3[57].SetCaption(text::Format(t.HeaterBlock[1], "####0.0"));
    Label3[58].SetCaption(text::Format(t.HeaterBlock[2], "####0.0"));
  }
  for (int b = 1; b <= 4; ++b) {
    Label3[39 + b].SetCaption(text::Format(Br(b, 10), "####0.00#"));
    // The status number is itself the colour number, so status 3 shows cyan; a value outside 0 to
    // 15 shows light red.
    const int status = Whole(Br(b, 8));
    Label3[39 + b].SetBackColor(status >= 0 && status <= 15 ? status : kLightRed);
  }
  for (int n = 1; n <= 18; ++n) {
    // kelvb shows the position under way while an axis moves; kelv the last position.
    if (!second && Ax(n, 5) > 0) {
      // With Ax(n,3) at 5000, Ax(n,4) at 2000 and Ax(n,13) at 1200 the cell shows 3800; from 2000
      // towards 5000 it shows 3200. The other cells of the row stay unchanged meanwhile.
      const float live = Ax(n, 3) >= Ax(n, 4) ? Ax(n, 3) - Ax(n, 13) : Ax(n, 13) + Ax(n, 3);
      Label7[n - 1].SetCaption(text::Format(live, "#######0"));
      continue;
    }
    const int v = Whole(Ax(n, 6));
    Label2[n - 1].SetCaption(text::Format(v, "0"));
    if (v == 0) Label2[n - 1].SetBackColor(kGrey);
    if (v == 1) Label2[n - 1].SetBackColor(kCyan);
    if (v == 2) Label2[n - 1].SetBackColor(kLightRed);
    Label6[n - 1].SetCaption(text::Format(Ax(n, 3), "####0"));
    Label7[n - 1].SetCaption(text::Format(Ax(n, 4), "####0"));
  }
  int m = Whole(MS(6));
  if (m > 9) m = 10;
  for (int v = 1; v <= m; ++v) {
    // Requests are written at entry v, but the open state is read from the entries behind them:
    // with MS(6) at 9, valve 1 is read from entry 10. The offset uses the uncapped MS(6), while m
    // is limited to the ten cells.
    const bool open = t.ValveTimes[static_cast<size_t>(Whole(MS(6)) + v)] > 0;
    Label3[v == 10 ? 46 : 24 + v].SetBackColor(open ? kLightRed : kGrey);
  }
}
