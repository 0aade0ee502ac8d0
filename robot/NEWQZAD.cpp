// NEWQZAD: controls and captions, load and activation, the ports, the machine modes, the
// balance switches and the buttons of the main screen.
#include "robot/NEWQZAD.h"

#include "platform/text/text.h"
#include "robot/plsdat.h"
#include "robot/robotscreens.h"

namespace rp = robot::plsdat;

namespace {
// These are numbers of the sixteen-colour palette, like the 15 that BuildCaptions uses for white
// text.
constexpr int kBlack = 0, kDarkGrey = 8, kLightBlue = 9, kLightCyan = 11, kLightRed = 12;
}

NEWQZAD::NEWQZAD() : forms::Form("NEWQZAD") {
  SetCaption("dorl");
  SetSize(22000, 15600);
  BuildCaptions();
  Layout();
  WireHandlers();
  // Both timers start idle at interval 0. Form_Load starts the cycle timer, and the box timer runs
  // only while a message or question waits.
  Timer1.SetInterval(0);
  BoxTimer.SetInterval(0);
  screens.show = [](const char* name) { robotscreens::Show(name); };
}

NEWQZAD::~NEWQZAD() = default;

// CLng rounds halves to the even number, so "2.5" gives 2 and "3.5" gives 4.
int32_t NEWQZAD::Whole(const std::string& s) { return text::CLng(text::Val(s)); }

void NEWQZAD::BuildCaptions() {
  // Lamps, selectors and cells that turn black, grey, red or blue carry white text.
  auto dark = [](auto& array) {
    array.ForEach([](int, forms::Label& l) {
      l.SetBackColor(kBlack);
      l.SetForeColor(15);
    });
  };
  dark(Label1);
  dark(Label2);
  dark(Label3);
  dark(Label4);
  dark(Label5);
  dark(Label6);
  dark(Label7);
  dark(Label8);
  dark(Label9);
  dark(Label10);
  dark(Label13);
  dark(Label14);
  dark(Label15);
  dark(Label17);
  dark(Label18);
  dark(Label19);
  dark(Label20);
  dark(Label21);
  dark(Label22);
  dark(Label23);
  // Each button is named by its index because the Command1 array has gaps: 5, 13, 14 and 16 do not
  // exist, so a plain counting loop would address missing controls.
  static const std::pair<int, const char*> kButtons[] = {
      {0, "End"},  {1, "Save"}, {2, "啟動"},     {3, "歸零"},     {4, "試滴"},     {6, "固定瓶號設定"}, {7, "啟動"},
      {8, "Save"}, {9, "設定"}, {10, "母液砲製"}, {11, "計量"}, {12, "計量"}, {15, "停"},          {17, "停"}};
  for (auto& [i, c] : kButtons) {
    Command1[i].SetCaption(c);
    Command1[i].SetWidth(i == 6 || i == 10 ? 1500 : 900);
  }
  Command2[0].SetCaption("TO 1");
  Command2[1].SetCaption("TO 2");
  for (int i = 0; i <= 34; ++i) {
    Label4[i].SetWidth(900);
    Label4[i].SetBorderStyle(1);
  }
  Label4[0].SetCaption("台車校正");
  Label4[1].SetCaption("運轉");
  Label4[31].SetCaption("滴液校正");
  Label4[11].SetCaption("天平1");
  Label4[14].SetCaption("天平2");
  Label4[2].SetCaption("COM");
  Label4[16].SetCaption("刪");
  Label4[17].SetCaption("清");
  Label4[27].SetCaption("A1.01");
  for (int i = 32; i <= 34; ++i) Label4[i].SetCaption(std::to_string(i - 31));
  for (int i = 0; i <= 2; ++i) Label5[i].SetWidth(600);
  for (int i = 0; i <= 7; ++i) Label9[i].SetCaption(std::to_string(i + 1));
  for (int i = 0; i <= 3; ++i) {
    Label21[i].SetCaption(i % 2 == 0 ? "1" : "2");
    Label10[i].SetCaption(std::to_string(i + 1));
  }
  for (int i = 0; i <= 87; ++i) Label1[i].SetWidth(600);
  // Each base b starts a block of the same shape: "+" at b+2, "-" at b+3 and the digits 0 to 2 at
  // b+4 to b+6. The bases come in pairs 44 apart, as do the cells 11/55 and 12/56 below. Base 81
  // fills 83 to 87, and 87 is the last cell of Label1, so a higher base would run past the array.
  for (int b : {3, 47, 27, 71, 37, 81, 17, 61}) {
    Label1[b + 2].SetCaption("+");
    Label1[b + 3].SetCaption("-");
    for (int s = 0; s <= 2; ++s) Label1[b + 4 + s].SetCaption(std::to_string(s));
  }
  Label1[11].SetCaption("抓");
  Label1[12].SetCaption("放");
  Label1[55].SetCaption("抓");
  Label1[56].SetCaption("放");
  for (int i = 0; i <= 11; ++i) Label22[i].SetCaption(std::to_string(i + 1));
  Label22[12].SetCaption("0");
  Label22[13].SetCaption("水大");
  Label22[14].SetCaption("水小");
  Label23[0].SetCaption("0");
  for (int i = 1; i <= 7; ++i) Label23[i].SetCaption(std::to_string(i));
  Label23[8].SetCaption("抓子下降");
  Label23[9].SetCaption("0");
  for (int i = 0; i <= 14; ++i) Label7[i].SetCaption(std::to_string(i + 1));
  for (int i = 0; i <= 6; ++i) {
    Text1[i].SetWidth(900);
    Text1[i].SetOvertype(true);
  }
  for (int i = 0; i <= 5; ++i) Label13[i].SetCaption(text::Format(i + 1, "00"));
  for (int i = 0; i <= 23; ++i) {
    Label14[i].SetCaption(std::string(1, static_cast<char>('A' + i)));
    Label8[i].SetCaption(std::to_string(i + 1));
    // Numbers run 1 to 12 twice: cell 11 shows 12 and cell 12 starts again at 1.
    Label16[i].SetCaption(std::to_string(i % 12 + 1));
    Label20[i].SetCaption(std::to_string(i + 1));
    Label6[i].SetCaption(std::to_string(i % 12 + 1));
    for (auto* a : {&Label14, &Label8, &Label16, &Label20, &Label6, &Label17, &Label18, &Label19}) (*a)[i].SetWidth(600);
  }
  for (int i = 0; i <= 7; ++i) Label15[i].SetCaption(std::to_string(i + 1));
  // Two sets of the same five headings, the second 13 cells after the first: 9 and 22 carry the
  // same words, as do 1 and 14.
  static const std::pair<int, const char*> kHeaders[] = {{9, "杯容量"}, {7, "浴比"},  {5, "物重"},
                                                         {3, "總量"},   {1, "加水計量"}, {22, "杯容量"},
                                                         {20, "浴比"},  {18, "物重"}, {16, "總量"},
                                                         {14, "加水計量"}};
  for (auto& [i, c] : kHeaders) Label12[i].SetCaption(c);
  for (int i = 0; i <= 179; ++i) {
    // The 180 cells are taken in runs of 15. The first and last runs are wide throughout, and in
    // the others only the first cell is: cell 15 gets 1200, cell 16 gets 700.
    Label11[i].SetWidth(i % 15 == 0 || (i >= 165 && i < 180) || i < 15 ? 1200 : 700);
    Label11[i].SetBorderStyle(1);
  }
  for (int i = 0; i <= 1; ++i) {
    Picture1[i].SetWidth(400);
    Picture1[i].SetHeight(2000);
  }
  for (int i = 0; i <= 99; ++i) {
    Label2[i].SetWidth(540);
    Label3[i].SetWidth(540);
    Label2[i].SetBorderStyle(1);
    Label3[i].SetBorderStyle(1);
  }
}

void NEWQZAD::WireHandlers() {
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  BoxTimer.OnTimer([this] { ShowLater(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Label14.OnClick([this](int i) { Label14_Click(i); });
  Label15.OnClick([this](int i) { Label15_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label16.OnClick([this](int i) { Label16_Click(i); });
  Label20.OnClick([this](int i) { Label20_Click(i); });
  Label21.OnClick([this](int i) { Label21_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label22.OnClick([this](int i) { Label22_Click(i); });
  Label23.OnClick([this](int i) { Label23_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  // The key is passed by reference so that the handler can change it for the text box; the shift
  // state is only read.
  Text1.OnKeyDown([this](int i, int& k, int s) { Text1_KeyDown(i, k, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
}

void NEWQZAD::Report(const std::string& message) {
  // A box opened inside the tick would hold the tick, and with it the whole machine, until
  // its OK: both balances, the line, the other carriage. It is shown after the tick instead;
  // the cycle runs on under it. Outside the tick (a click, the load) the box's own loop lets
  // the cycle run.
  // A box of the load or the first showing would open before the window is up and arranged,
  // inside its showing: it waits for the box timer too.
  if (Timer1.InTick() || FirstActivationDone == 0) {
    boxes_.Add(message);
    return;
  }
  forms::MsgBox(message, forms::vbOKOnly);
}

void NEWQZAD::AskLater(int b, const std::string& ask, std::function<void(int answer)> answered) {
  questions_.push_back({b, ask, std::move(answered)});
  // Wakes ShowLater, which asks the questions one by one in the order they were queued.
  BoxTimer.SetInterval(1);
}

void NEWQZAD::ShowLater() {
  // A box's own loop keeps timers running, so this can be entered again while an earlier box is
  // still open; the depth test keeps a second box from opening over it.
  if (forms::app().DispatchDepth() > 1) return;   // inside another handler: on a later tick
  if (questions_.empty()) {
    boxes_.ShowNext();
    return;
  }
  // The question is copied and removed before its box opens. The cycle runs on under the box and
  // may queue more questions, which can move the vector's storage and would leave a reference to
  // the front dangling.
  const LaterQuestion q = questions_.front();
  questions_.erase(questions_.begin());
  const int answer = forms::MsgBox(q.ask, forms::vbYesNo | forms::vbQuestion);
  if (q.answered) q.answered(answer);
  // Tested after the answer was handled, since that may have queued something new. If a message
  // still waits, the timer stays on and a later tick shows it.
  if (questions_.empty() && !boxes_.Pending()) BoxTimer.SetInterval(0);
}

void NEWQZAD::ShowScreen(const char* name) {
  // Calling an empty std::function would throw, so a form without a screen opener simply shows
  // nothing.
  if (screens.show) screens.show(name);
}

// --- load and activation ------------------------------------------------------------------

void NEWQZAD::Form_Load() {
  CenterOnScreen(-100);
  Timer1.SetInterval(50);
  // While this is 0, Report queues its messages, so a calibration file that cannot be read is told
  // only after the window is up.
  FirstActivationDone = 0;
  for (int k = 0; k <= 99; ++k) {
    Label2[k].SetCaption(text::Format(k + 1, "##0"));
    Label3[k].SetForeColor(forms::RGB(0, 200, 250));
    Label3[k].SetCaption("0.5");
  }
  ptptpt();
  for (int k = 1; k <= 3; ++k) {
    double v = 0, second = 0;
    rp::ParameterValues(static_cast<int16_t>(k), v, second);
    // Records 1 to 3 become the port numbers in ST(20) to ST(22): controller, balance 1, balance
    // 2. pkhnn reads them, so this loop has to run before the ports are opened below.
    ST(19 + k) = text::CInt(v);
    Label5[k - 1].SetCaption(text::Format(ST(19 + k), "#0"));
  }
  pkhnn(1);
  LoadSeatRecord();
  // The drip table keeps 50 cells per balance, so 19 and 69 are the same cell for balances 1 and
  // 2. Both take the current time as their starting point.
  DS(19) = DS(69) = static_cast<float>(text::Timer());
  PLC333(2);
  int16_t record = 1;
  if (!rp::MeteringCalibrationFile(1, record)) Report("滴液計量表 plc30.DAT 無法讀取");
}

void NEWQZAD::Form_Activate() {
  GETPPP();
  // The ports come back before anything is sent after the stock-solution screen.
  if (PortsReleased == 1) {
    pkhnn(1);
    PortsReleased = 0;
  }
  // Sent on each activation, not just the first, and so placed after the ports have been reopened.
  for (int cell : {7, 8, 11, 12}) BitCommand("71", RobotBitTable[static_cast<size_t>(cell)]);
  if (FirstActivationDone == 0) {
    // The starting state is set through the same click handlers the operator uses, so that the
    // lamps, the enabled buttons and the state cells agree from the start.
    Command1_Click(3);
    Label21_Click(0);
    ST(37) = 1;
    Label9_Click(0);
    Label4_Click(1);
    Label4_Click(32);
    int16_t record = rp::kFixedBottleChoice;
    if (rp::FixedBottleFile(1, record)) {
      int set = rp::G().FixedBottles.Value(1);
      // A stored set number outside the range falls back to the first set, because it is used as a
      // Label20 index next.
      if (set < 0 || set >= rp::kFixedBottleSets) set = 0;
      Label20_Click(set);
    } else {
      Report("固定瓶號檔 PP12AB.DAT 無法讀取");
    }
    Label13_Click(0);
    ReconcileWithMachine();
    // Set last, so that messages from the whole block above, the check of the machine included,
    // are still held back until the showing is over.
    FirstActivationDone = 1;
  }
}

// --- ports --------------------------------------------------------------------------------

void NEWQZAD::pkhnn(int16_t open, int16_t) {
  // The lamp starts black and turns red at the first step that fails. Later steps still run, so
  // one bad port does not keep the others from being tried.
  Label4[2].SetBackColor(kBlack);
  bool failed = false;
  auto step = [&](bool ok) {
    if (!ok && !failed) {
      failed = true;
      Label4[2].SetBackColor(kLightRed);
    }
  };
  if (open == 0) {
    // A port that is closed afterwards counts as success even if the close call reported failure,
    // so closing twice does not light the lamp.
    step(MSComm1.SetPortOpen(false) || !MSComm1.PortOpen());
    step(MSComm2[0].SetPortOpen(false) || !MSComm2[0].PortOpen());
    step(MSComm2[1].SetPortOpen(false) || !MSComm2[1].PortOpen());
    return;
  }
  if (open != 1) return;
  struct P {
    serial::Port& port;
    int16_t number;
    const char* settings;
  } ports[] = {{MSComm1, ST(20), "19200,E,7,1"}, {MSComm2[0], ST(21), "9600,E,7,1"},
               {MSComm2[1], ST(22), "9600,E,7,1"}};
  for (P& p : ports) {
    if (p.port.PortOpen()) {
      // An open port is left as it is, with its old number and settings, and counts as a failure.
      // Changed port numbers take effect only after pkhnn(0).
      step(false);  // already open
      continue;
    }
    step(p.port.SetCommPort(p.number));
    step(p.port.SetSettings(p.settings));
    step(p.port.SetPortOpen(true));
  }
}

// --- modes and buttons ----------------------------------------------------------------------

void NEWQZAD::eeeppp(int16_t mode) {
  // A mode touches only the buttons it lists and leaves the others as an earlier call set them, so
  // the outcome depends on the order of calls.
  auto set = [this](std::initializer_list<int> buttons, bool on) {
    for (int b : buttons) Command1[b].SetEnabled(on);
  };
  if (mode == 0) {
    set({1, 2, 3}, true);
    set({1, 2, 7, 8}, false);
  } else if (mode == 1) {
    set({1, 2, 3}, false);
    set({7}, true);
  } else if (mode == 2) {
    set({1, 2, 3}, false);
    set({2}, true);
  }
}

void NEWQZAD::ChooseMode(int label) {
  // Mode 0 gives a common base: of buttons 1, 2, 3, 7 and 8 only 3 stays enabled. The branch then
  // adjusts it: label 0 ends with only 2 enabled, label 1 with only 3, label 31 with only 7.
  eeeppp(0);
  if (label == 0) {
    ST(4) = 0;
    ST(49) = 0;
    Label9_Click(0);
    eeeppp(2);
    ST(33) = 0;
  } else if (label == 1) {
    ST(11) = 0;
    ST(4) = 1;
    ST(13) = 0;
    eeeppp(0);
    ST(33) = 0;
  } else {
    Label21_Click(0);
    ST(4) = 2;
    ST(38) = 0;
    eeeppp(1);
    Label10_Click(0);
  }
  // The three labels act as one choice: the chosen one lights up and the other two go grey.
  for (int l : {0, 1, 31}) Label4[l].SetBackColor(l == label ? kLightCyan : kDarkGrey);
}

void NEWQZAD::Label4_Click(int index) {
  switch (index) {
    case 0:
    case 1:
    case 31:
      ChooseMode(index);
      break;
    case 11:
    case 14: {
      // A reference into the state table, so the increment changes the cell itself. It flips
      // between 0 and 1; blue shows 1, red shows 0.
      int16_t& inUse = ST(index == 11 ? 23 : 24);
      if (++inUse > 1) inUse = 0;
      Label4[index].SetBackColor(inUse == 1 ? kLightBlue : kLightRed);
      break;
    }
    case 16:
    case 17: {
      int16_t& m = index == 16 ? RemoveCupsMode : RedispenseMode;
      if (++m > 1) m = 0;
      // Here red means the mode is on, unlike the balance lamps above.
      Label4[index].SetBackColor(m == 1 ? kLightRed : kBlack);
      break;
    }
    case 32:
    case 33:
    case 34:
      for (int l = 32; l <= 34; ++l) Label4[l].SetBackColor(l == index ? kLightBlue : kBlack);
      // printb receives the label index, 32 to 34, not the 1 to 3 shown on the labels.
      printb(static_cast<int16_t>(index));
      break;
    default:
      break;
  }
}

void NEWQZAD::Command1_Click(int index) {
  switch (index) {
    case 0:
      pkhnn(0);
      // No break follows: the code relies on EndProgram not returning, otherwise it would run on
      // into the save.
      forms::EndProgram(0);
    case 1:
      PLC333(1);
      break;
    case 2:
      ST(11) = 1;
      ST(9) = 0;
      ST(12) = 1;
      ST(33) = 0;
      break;
    case 3:
      // A carriage under way is called home too: its transfer stops, said as the operator's.
      for (int b = 1; b <= 2; ++b)
        if (ST(b) > 0 && TransferStep[static_cast<size_t>(b)] != 0) homedInTransfer_[static_cast<size_t>(b)] = true;
      // ST(31) holds one request at a time. The start buttons write 5 or 6 into the same cell, so
      // the last button pressed wins.
      ST(31) = 9;
      break;
    case 4: {
      if (TestDoseChannel == 0) break;
      // A test dose is accepted only while ST(5) is 5 or 6; at other values the click does
      // nothing.
      if (ST(5) != 5 && ST(5) != 6) break;
      int16_t busy = 0;
      // A seat n opens the valve of channel n - 1; a water pipe is its own channel.
      const int16_t channel = TestDoseChannel >= 90 ? TestDoseChannel : static_cast<int16_t>(TestDoseChannel - 1);
      // Seat 3 doses on channel 2, while 90 stays 90. The seconds come from Text1[1], and the busy
      // result is not used here.
      pdccc(0, ST(5), channel, static_cast<float>(text::Val(Text1[1].Text())), busy);
      break;
    }
    case 6:
      ShowScreen("QZAD2");
      break;
    case 7:
      // The run's cells are cleared before ST(38) is set to 1; choosing the mode through label 31
      // had put ST(38) back to 0.
      DS(48) = DS(49) = 0;
      ST(40) = 0;
      ST(41) = 0;
      ST(38) = 1;
      break;
    case 8: {
      int16_t record = ST(39);
      // Only records 1 to 4 are written. With another value in ST(39) the click does nothing, and
      // no message appears.
      if (record < 1 || record > 4) break;
      if (!rp::MeteringCalibrationFile(2, record)) Report("滴液計量表 plc30.DAT 無法寫入");
      break;
    }
    case 9:
      ShowScreen("qzad1");
      break;
    case 10:
      // All three ports are closed before the screen opens. The flag must be set before
      // ShowScreen, which returns only when the screen closes, so that the next activation finds
      // it and reopens them.
      pkhnn(0);
      PortsReleased = 1;
      ShowScreen("kdaaa");
      break;
    case 11:
    case 12: {
      // Button 11 gives balance 1 and button 12 balance 2; ST(31) then gets 5 or 6.
      const int b = index - 10;
      Command1[9].SetEnabled(false);
      ST(31) = static_cast<int16_t>(4 + b);
      // Cell 45 of axis 5 or axis 6: 50 * 4 + 45 = 245 and 50 * 5 + 45 = 295.
      RobotAxisTable[b == 1 ? 245 : 295] = 0;
      // A seat stopped by the drip time limit gets its time again, and the factor it learned
      // from a bottle that did not drip is forgotten.
      if (dripStalled_[static_cast<size_t>(b)]) {
        // Offset of this balance's half of the drip table. For balance 2 it is 50, so the cells
        // reset are 59, 60, 61 and 94.
        const int c = 50 * (b - 1);
        DS(c + 9) = static_cast<float>(text::Timer());
        DS(c + 10) = 0;
        DS(c + 11) = 0.9f;
        DS(c + 44) = 0.9f;
        dripStalled_[static_cast<size_t>(b)] = false;
      }
      // A transfer stopped half way goes on from its step with that step's time limit anew, and
      // the seat it interrupted gets its drip time again.
      TransferStepTime[static_cast<size_t>(b)] = static_cast<float>(text::Timer());
      if (transferStopped_[static_cast<size_t>(b)]) {
        DS(50 * (b - 1) + 9) = static_cast<float>(text::Timer());
        transferStopped_[static_cast<size_t>(b)] = false;
      }
      // The run flag goes on last, after the time limits were renewed, so the balance does not
      // start against old times.
      ST(b) = 1;
      break;
    }
    case 15:
      // Only the run flag is cleared. The transfer step stays, so a carriage stopped on its way
      // goes on from there at the next start.
      ST(1) = 0;
      break;
    case 17:
      ST(2) = 0;
      break;
    default:
      break;
  }
}

void NEWQZAD::StopBalance(int balance) {
  // The other cells of ST hold unrelated state: without this test a balance of 4 would overwrite
  // the machine mode.
  if (balance == 1 || balance == 2) ST(balance) = 0;
}
