// PP01: construction, load, activation, the 30 ms main cycle and the button row.
#include "console/PP01.h"

#include <cmath>

#include "common/vbdat.h"
#include "console/UUPPA.h"
#include "console/consolefiles.h"
#include "console/consolescreens.h"
#include "console/consoletables.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {

// Captions for Label8(0) to Label8(12). BuildCaptions reads exactly thirteen entries, so a shorter
// list would be read past its end.
const char* const kTargetList[] = {"0", "1", "3", "5", "10", "15", "25", "50", "75", "100", "150",
                                   "200", "250"};
// One caption for each of Label15(0) to Label15(13). Form_Activate passes index 4 to
// Label15_Click, the entry "1", so an entry inserted before it changes which time that call stands
// for.
const char* const kDripTimes[] = {"0.05", "0.1", "0.25", "0.5", "1", "2", "3",
                                  "4",    "5",   "10",   "25",  "50", "100", "200"};

}  // namespace

// Sets up captions, handlers and the controller link before the layout is built. The start-up
// exchanges with the machine are left to Form_Activate.
PP01::PP01() : Form("PP01") {
  SetSize(15360, 11520);
  BuildCaptions();
  // The selector and status labels are coloured panels: black until the screen lights one
  // (blue, red, green, magenta, grey). They set no fore colour: the lettering is shown black
  // or white, whichever reads on the panel's colour of the moment.
  auto panel = [](auto& labels) {
    for (int i : labels.Indexes()) labels[i].SetBackColor(0);
  };
  panel(Label4);
  panel(Label5);
  panel(Label6);
  panel(Label7);
  panel(Label8);
  panel(Label9);
  panel(Label10);
  panel(Label11);
  panel(Label13);
  panel(Label14);
  panel(Label15);
  panel(Label19);
  panel(Label21);
  WireHandlers();
  // Interval 0 keeps the main cycle stopped; Form_Activate starts it once its own exchanges are
  // done.
  Timer1.SetInterval(0);
  // linkPort_ owns the adapter and link_ only borrows the raw pointer, so the adapter must live as
  // long as link_ is used.
  linkPort_ = std::make_unique<controllerframe::PortOf<serial::Port>>(MSComm1);
  link_.port = linkPort_.get();
  // The link counts in seconds and the form library in whole milliseconds; adding 0.5 rounds to
  // the nearest, so 0.0016 s becomes 2 ms and not 1.
  link_.wait = [](const std::function<bool()>& pred, double seconds) {
    forms::WaitUntil(pred, static_cast<int>(seconds * 1000 + 0.5));
  };
  link_.clock = [] { return forms::app().NowMs() / 1000.0; };
  // Reads the flag at the time of the call instead of copying it, so a later change to
  // PortUnusable[1] is seen by the link.
  link_.unusable = [this] { return PortUnusable[1] == 1; };
  link_.retryCount = &T().PlcRetryCount;
  link_.onFailedAttempt = [this] {
    ShowRetryCount();
    WatchLines();
  };
  link_.onLineState = [this](bool silent) { ShowLineWords(silent); };
  // All three ports start as unusable; index 0 stands for no port. The cycle leaves out balance
  // reads and controller exchanges while their entries are not 0.
  PortUnusable = {0, 1, 1, 1};
  screens.show = [](const char* name) { consolescreens::Show(name); };
  Layout();
}

PP01::~PP01() = default;

void PP01::BuildCaptions() {
  static const char* const kAxisButtons[] = {"A1", "B1", "A2", "B2"};
  for (int i = 0; i <= 3; ++i) Command1[i].SetCaption(kAxisButtons[i]);
  for (int i = 0; i <= 12; ++i) Label8[i].SetCaption(kTargetList[i]);
  // Steps of 250: i = 13 gives 500 and i = 31 gives 5000. The last caption, 5500, breaks the step
  // and is therefore set separately.
  for (int i = 13; i <= 31; ++i) Label8[i].SetCaption(std::to_string(500 + 250 * (i - 13)));
  Label8[32].SetCaption("5500");
  static const char* const kAxisLabels[] = {"0", "A1", "B1", "A2", "B2"};
  for (int i = 0; i <= 4; ++i) Label10[i].SetCaption(kAxisLabels[i]);
  Label13[0].SetCaption("1");
  Label13[1].SetCaption("2");
  for (int i = 0; i <= 6; ++i) Label14[i].SetCaption(std::to_string(i + 1));
  for (int i = 0; i <= 139; ++i) Label4[i].SetCaption(std::to_string(i + 1));
  Label4[140].SetCaption("0");
  for (int i = 0; i <= 13; ++i) Label15[i].SetCaption(kDripTimes[i]);
  for (int i = 0; i <= 6; ++i) Command4[i].SetCaption("升");
  for (int i = 7; i <= 13; ++i) Command4[i].SetCaption("降");
  Command4[14].SetCaption("全升");
  Command4[15].SetCaption("全 降");
  Command4[16].SetCaption("輸入");
  Label11[0].SetCaption("");
  for (int i = 1; i <= 7; ++i) Label11[i].SetCaption(std::to_string(i));
  Label11[8].SetCaption("ON");
  Label11[9].SetCaption("OFF");
  Label11[10].SetCaption("快");
  Label11[11].SetCaption("慢");
  Label11[12].SetCaption("手");
  Label11[13].SetCaption("睡眠攪拌");
  Label9[0].SetCaption("停止");
  Label9[1].SetCaption("使用 ");
  Label16.SetCaption("---");
  Label7[5].SetCaption("0");
  // The indexes are spelled out because Command3 has no elements 10 to 12, so a plain counting
  // loop would not fit.
  static const std::pair<int, const char*> kScreenButtons[] = {
      {0, "設定"}, {1, "台車校正"}, {2, "計量校正"}, {3, "計量"}, {4, "配方輸入"}, {5, "母液泡製"},
      {6, "~"},    {7, "~"},        {8, "警鈴"},     {9, "託"},   {13, "滴液資料"}};
  for (auto& [i, c] : kScreenButtons) Command3[i].SetCaption(c);
  static const char* const kRow[] = {"歸零1", "座標", "END", "排液", "歸零2", "自動排液", "原點", "到瓶", "滴位"};
  for (int i = 0; i <= 8; ++i) Command2[i].SetCaption(kRow[i]);
}

void PP01::WireHandlers() {
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Label14.OnClick([this](int i) { Label14_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label15.OnClick([this](int i) { Label15_Click(i); });
  Command4.OnClick([this](int i) { Command4_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label16.OnClick([this] { Label16_Click(); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Command3.OnClick([this](int i) { Command3_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& k, int s) { Text1_KeyDown(i, k, s); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text2.OnGotFocus([this](int i) { Text2_GotFocus(i); });
  Text2.OnKeyDown([this](int i, int& k, int s) { Text2_KeyDown(i, k, s); });
  Text2.OnLostFocus([this](int i) { Text2_LostFocus(i); });
  Text3.OnGotFocus([this](int i) { Text3_GotFocus(i); });
  Text3.OnKeyDown([this](int i, int& k, int s) { Text3_KeyDown(i, k, s); });
  Text3.OnLostFocus([this](int i) { Text3_LostFocus(i); });
  for (int i : Text1.Indexes()) Text1[i].SetOvertype(true);
  for (int i : Text2.Indexes()) Text2[i].SetOvertype(true);
  for (int i : Text3.Indexes()) Text3[i].SetOvertype(true);
}

// An empty callback makes this a no-op, so screens.show may be left unset.
void PP01::ShowScreen(const char* name) {
  if (screens.show) screens.show(name);
}

void PP01::Form_Load() {
  // 1. centre the window
  SetLeft((forms::ScreenWidth() - Width()) / 2);
  SetTop((forms::ScreenHeight() - Height()) / 2 - 100);

  // 2. data set from record 2389 of catalogue set 1
  auto& vb = vbdat::G();
  {
    // TextStoreSet is shared through vbdat::G(), so its value is kept here and put back after the
    // read from set 1.
    int16_t keep = vb.TextStoreSet;
    int16_t mode = 1, rec = 2389, set = 1;
    vbdat::TextStoreFile(mode, rec, set);
    std::string first = text::Left(text::Trim(vb.CurrentMessage.Text80()), 1);
    // Only the first character after trimming counts: "2" selects data set 2, while an empty
    // record or any other start, even "12", selects 1.
    T().DataSetSelector = (text::Val(first) == 2) ? 2 : 1;
    vb.TextStoreSet = keep;
  }

  // 3. folders (an existing folder is no error)
  for (const char* d : {"c:\\ROROZA", "c:\\ROROZA2", "c:\\veskexe", "c:\\veskexe\\data", "c:\\veskexe\\dat",
                        "c:\\veskexe\\Line", "c:\\veskexe\\vbpp"})
    if (!files::Exists(d)) files::MkDir(d);   // a folder that is there costs a look-up only

  // 4.
  StirringStart = 0;
  // Zero makes the next activation that gets past the MS(44) test run the start-up sequence.
  T().MainStartupDone = 0;
  T().AxisCount = 4;

  // 5. ports and parameters
  pkhnn(1);
  PKSSSS();

  // 6. passwords
  {
    int16_t mode = 1, rec = 1000, set = 1;
    vbdat::TextStoreFile(mode, rec, set);
    std::string pw = vb.TextStoreResult;
    // An empty record 1000 falls back to the default password; record 997 below is stored just as
    // it was read.
    T().OperatorPassword = pw.empty() ? consoletables::DefaultOperatorPassword() : pw;
    // Record and set are both assigned again, so the second read does not depend on what the first
    // call left in them.
    rec = 997;
    set = 1;
    vbdat::TextStoreFile(mode, rec, set);
    T().StockSolutionPassword = vb.TextStoreResult;
  }
}

// Runs at every activation. The tables and history are reset each time, but the machine's start-up
// sequence runs only the first time or on request.
void PP01::Form_Activate() {
  pvbvb();
  for (int i = 0; i <= 6; ++i) Label14[i].SetBackColor(0);
  // Resets the map to identity, bottle p at entry p; entry 0 is not touched.
  for (int p = 1; p <= 120; ++p) T().BottleMapTable[p] = static_cast<int16_t>(p);
  // The filler lies far from ordinary weights, so autoc finds the readings unequal and calls the
  // balance unstable until real weights have replaced it.
  T().BalanceHistory.fill(-99999.0f);
  // autoc advances this index before storing, so with a history of 3 the next weights of balance 1
  // go to places 2, 3 and then 1. Place 1 is the one the others are compared with, and it is
  // filled last.
  MS(34) = 1;
  Label15_Click(4);
  PKSSSS();

  // With MS(44) at 0 the activation ends here: the two buttons are not enabled, no start-up runs
  // and the timer is not started.
  if (MS(44) == 0) return;

  Command3[3].SetEnabled(true);
  Command3[5].SetEnabled(true);

  // Coming back from another screen normally skips this block. A positive MainReactivateFlag asks
  // for it again and is cleared at once, so one request gives one run.
  if (T().MainStartupDone == 0 || T().MainReactivateFlag > 0) {
    T().MainReactivateFlag = 0;
    // The start-up exchanges below wait for the controller and let window events run; a tick
    // of a main cycle still running from before would talk over them on the same line (each
    // takes the other's reply). The cycle starts again once they are done.
    Timer1.SetInterval(0);
    if (PortUnusable[1] == 0) {
      // Sets DCT(30) to DCT(36), one entry for each t from 1 to 7; Command2(6) sets the same
      // entries before homing an axis.
      for (int t = 1; t <= 7; ++t) DCT(29 + t) = 1;
      Label9_Click(1);
      Label13_Click(0);
      Label11[10].SetBackColor(0);
      Label11[11].SetBackColor(0);
      Label11[12].SetBackColor(0);
      consoletables::PostCommand(18);
      p2121(0);
      ptsoooo();
      SelectedAxis = 0;
      // A value above 0 makes each tick with a usable controller port call uu2200, so homing goes
      // on in the main cycle after this function returns.
      T().HomingStep = 1;
      Label8_Click(1);
    }
    // Started even when the controller port is unusable, because the cycle also serves the
    // balances and the timed stirring.
    Timer1.SetInterval(30);

    // Idle time since the last shutdown: a long rest starts a timed stirring run.
    {
      int16_t day = 0;
      float seconds = 0;
      // Reads the stamp that END writes under the same number, 121.
      consolefiles::ReadLastUseStamp(121, day, seconds);
      double idle = UUPPA::IdleSecondsSince(day, seconds);
      // The limit is in minutes: 14400 s is exactly 240 and does nothing, 14460 s is 241 and
      // starts the run. A negative difference counts by its size.
      if (std::abs(idle) / 60.0 > 240) Label11_Click(10);
    }
    // Set even if the controller part was skipped, so a later activation does not make up for it
    // unless MainReactivateFlag is raised.
    T().MainStartupDone = 1;
  }
}

void PP01::Timer1_Timer() {
  auto& t = T();
  // 1. requests of the other screens to disable or enable the calibration buttons
  if (t.MainButtonsRequest == 1) {
    // Request 1 is not cleared, so the buttons are disabled again at every tick until the request
    // changes; request 2 is served once and then cleared.
    Command3[1].SetEnabled(false);
    Command3[2].SetEnabled(false);
    Command2[3].SetEnabled(false);
  } else if (t.MainButtonsRequest == 2) {
    Command3[1].SetEnabled(true);
    Command3[2].SetEnabled(true);
    Command2[3].SetEnabled(true);
    t.MainButtonsRequest = 0;
  }
  ShowStatusWords();
  // 2. balance lines
  if (PortUnusable[2] == 0) autoc(1);
  if (PortUnusable[3] == 0) autoc(2);
  // 3. zero requests
  for (int b = 1; b <= 2; ++b) {
    // A request goes from 1 (wanted) to 2 (zero taken). If no valid reading comes, it stays at 1
    // and the next tick tries again.
    if (ZeroRequest[b] != 1) continue;
    int16_t ok = 0;
    float value = 0;
    UUPPA::BalanceReading(static_cast<int16_t>(b), 2, ok, value);
    if (ok == 1) {
      ZeroRequest[b] = 2;
      // From now on autoc also shows the weight less this reference: with a reference of 1.25, a
      // weight of 3.75 is shown as 2.50.
      ZeroReference[b] = value;
      Label7[9 + b].SetCaption(text::Format(value, "###0.00"));
    }
  }
  // 4. timed stirring
  if (StirringStart > 0) {
    // StirringMinutes is turned into seconds: 5 minutes with 120 s gone leaves 180. StirringStart
    // at 0 means that no run is being timed.
    double remaining = t.StirringMinutes * 60.0 - text::ElapsedSince(StirringStart);
    if (remaining <= 0) {
      // Clearing the start ends the countdown, so command 21 is posted once per run and not at
      // every later tick.
      StirringStart = 0;
      consoletables::PostCommand(21);
      remaining = 0;
    }
    Label11[0].SetCaption(text::Format(remaining, "###0"));
  }
  // 5. pending machine command
  if (CommandSlot() > 0) plc000();
  consoletables::NextPostedCommand();
  // 6. exchange tasks
  if (PortUnusable[1] == 0) {
    // These exchanges share one line and run one after another. uu2200 and pppyyuu join in only
    // while their step or request is above 0.
    J777P(0);
    PPPYY(0);
    if (t.HomingStep > 0) uu2200();
    ptsoooo();
    kk0000();
    PPPKK();
    if (t.Register3150Request > 0) pppyyuu();
  }
  // 7. failed exchanges; a controller line that went down is tried again; lines that went away
  // or came back are told
  ShowRetryCount();
  // Failed attempts already call this through the link; the call here also covers ticks in which
  // no exchange failed, such as when a line has come back.
  WatchLines();
  if (ControllerLine == LineState::Down && text::ElapsedSince(LineReopenStamp) >= kReopenSeconds)
    ReopenControllerPort();
}

void PP01::Command2_Click(int index) {
  switch (index) {
    case 0:
      // Only leaves a request; the cycle takes the reading at a later tick. Going back to 1 also
      // stops autoc updating the net weight until the new zero is taken.
      ZeroRequest[1] = 1;
      Label11_Click(9);
      Label13_Click(0);
      break;
    case 1:
      ShowScreen("pp04");
      break;
    case 2: {
      // The cycle is stopped first, so that no tick starts an exchange of its own during the
      // shutdown calls below.
      Timer1.SetInterval(0);
      {
        text::DateTime now = text::Now();
        // Stores the day and the seconds since midnight, from which the next start works out the
        // idle time.
        consolefiles::WriteLastUseStamp(121, static_cast<int16_t>(now.day), static_cast<float>(text::Timer()));
      }
      p2121(1);
      pkhnn(0);
      forms::EndProgram(0);
    }
    case 3: {
      Label11_Click(9);
      DCT(8) = static_cast<float>(text::Val(Text2[6].Text()));
      DCT(3) = PickedDripTime;
      // DCT(4) is raised only for a positive drip time; with 0 picked, DCT(3) is still written but
      // DCT(4) keeps its value.
      if (PickedDripTime > 0) DCT(4) = 1;
      break;
    }
    case 4:
      ZeroRequest[2] = 1;
      Label11_Click(9);
      Label13_Click(1);
      break;
    case 5:
      ShowScreen("PP08");
      break;
    case 6:
      for (int t = 1; t <= 7; ++t) DCT(29 + t) = 1;
      Command2[6].SetEnabled(false);
      for (int i = 0; i <= 4; ++i) Label10[i].SetBackColor(0);
      UUPPA::HomeAxis(SelectedAxis);
      break;
    case 7: {
      Label11_Click(9);
      int16_t ok = 0;
      // SelectedCarriage counts from 0 and the move from 1. The target is read back from the
      // captions of Label7(8) and Label7(9), so these must hold plain numbers.
      UUPPA::MoveCarriageXY(static_cast<int16_t>(SelectedCarriage + 1), text::CInt(text::Val(Label7[8].Caption())),
                            text::CInt(text::Val(Label7[9].Caption())), ok);
      break;
    }
    case 8:
      ShowScreen("PP120B");
      break;
    default:
      break;
  }
}
