/*
 * Shows the job queue by group, tray and position, and takes jobs from there into the slots of two
 * stations. A job's record number goes into AssignedSlots, is copied to LoadedSlots when its
 * station or slot is started, and is then worked by the station's cycle. The 30 ms timer drives it
 * all: it repaints, retries refused writes, recovers after a controller return and calls toadaaa
 * for each running station. Delete, clear and start-slot are modes, armed on Label4 and used up by
 * a later click on a button or label.
 */
#include "stockmachine/QZKELVB.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/stockfiles/W901.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"
#include "stockmachine/PLC09B.h"
#include "stockmachine/kelvbwindows.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "stockmachine/w900.h"

using namespace machinetables;

namespace kelvbmain {
namespace {
Shared g;
}
// This state lives outside the window object, so the manual panel can read StationRunFlags without
// going through the main screen.
Shared& G() { return g; }
void Reset() { g = Shared{}; }
}  // namespace kelvbmain

namespace {
std::unique_ptr<QZKELVB> g_main;
constexpr int kBlack = 0, kCyan = 3, kLightGrey = 7, kGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightRed = 12,
              kWhite = 15;
kelvbmain::Shared& S() { return kelvbmain::G(); }
// The queue file calls number the main queue 0 and the waiting queue 1, while QueueView holds 1
// and 2.
int16_t QueueSelector() { return S().QueueView == 1 ? 0 : 1; }
}  // namespace

// The window is made on the first call and kept. ResetMainScreen destroys it, after which
// references obtained earlier are no longer valid.
QZKELVB& MainScreen() {
  if (!g_main) g_main = std::make_unique<QZKELVB>();
  return *g_main;
}
bool MainScreenLoaded() { return g_main && g_main->Loaded(); }
void ResetMainScreen() { g_main.reset(); }

QZKELVB::QZKELVB() : Form("QZKELVB") {
  SetCaption(stockbuild::Second() ? "KELV  母液計量" : "KELVB  母液計量");
  SetSize(19200, 13200);
  const char* groups = "ABCDEFGHIJKLMNOPQRSTUVWX";
  for (int g = 0; g < 24; ++g) {
    Label3[g].SetCaption(std::string(1, groups[g]));
    Label11[g].SetCaption(std::to_string(g + 1));
  }
  for (int t = 0; t < 8; ++t) Label7[t].SetCaption(std::to_string(t + 1));
  for (int i = 16; i <= 31; ++i) Label2[i].SetCaption(std::to_string(i - 15));
  for (int i = 93; i <= 107; ++i) Label2[i].SetCaption(std::to_string(i - 92));
  for (int i = 153; i <= 164; ++i) Label2[i].SetVisible(false);
  Label4[0].SetCaption("暫停");
  Label4[1].SetCaption("暫停");
  Label4[2].SetCaption("待入");
  Label4[3].SetCaption("主");
  Label4[5].SetCaption("刪除");
  Label4[6].SetCaption("清除");
  Label4[13].SetCaption("計量");
  Label6[16].SetCaption("END");
  const char* heads[] = {"瓶號", "計量重", "尚須重", "尚須重", "計量重", "瓶號"};
  for (int i = 16; i <= 21; ++i) Label1[i].SetCaption(heads[i - 16]);
  const char* units[] = {"天平升降", "上轉盤", "下轉盤", "電磁閥前後", "大行車", "小行車", "手 升降", "手 開抓"};
  for (int i = 22; i <= 29; ++i) Label1[i].SetCaption(units[i - 22]);
  const char* captions[] = {"END", "中止", "中止", "傳入", "TO 1", "TO 2", "列印", "配方輸入", "計量",
                            "計量", "歸位", "起動", "輸入 操作", "中止", "設定", "加水", "取消"};
  for (int i = 0; i <= 16; ++i) Command1[i].SetCaption(captions[i]);
  // END stays locked until Label6_Click arms it, the two stop buttons until their station starts,
  // and button 10 until the timer finds both stations stopped after a change.
  Command1[0].SetEnabled(false);
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(false);
  Command1[10].SetEnabled(false);
  Timer1.SetInterval(0);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  BoxTimer.SetInterval(0);
  BoxTimer.OnTimer([this] { ShowBoxes(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Label14.OnClick([this](int i) { Label13_Click(i); });
  Label15.OnClick([this](int i) { Label13_Click(i); });
}

// --- start-up ---------------------------------------------------------------------------------

void QZKELVB::Form_Load() {
  CenterOnScreen();
  for (const char* f : {"c:\\VESKDAT", "c:\\VESK09", "c:\\VESK09\\data", "c:\\ROROZA", "c:\\ROROZA2", "c:\\veskexe",
                        "c:\\veskexe\\data", "c:\\veskexe\\dat", "c:\\veskexe\\Line", "c:\\veskexe\\vbpp", "c:\\QZ07EXE",
                        "c:\\QZ07EXE\\DAT", "c:\\QZ07EXE\\DATM", "c:\\QZ07EXE\\DATa", "c:\\sindl", "c:\\zevivaze",
                        "c:\\LINE3", "c:\\ruzedori", "c:\\veskqz", "c:\\hwexly", "c:\\hwexly\\ccm", "c:\\hwexly\\ccs",
                        "c:\\veskQZ\\NEQC"})
    files::MkDir(f);
  TakeUpOwed();
  TakeUpLost();
  TakeUpSeatWeights();
  TellJobsBehindThePositions();
  // Loading the link window fills the machine tables and opens the port. Everything below that
  // reads LinkWords or BalanceSettings depends on this having been done.
  Link().Load();
  auto& t = T();
  {
    int16_t r = 11;
    W901::SettingFile(1, r, 33);
    SlotsPerStation = static_cast<int16_t>(text::Val(text::Left(W901::G().Setting.Value(), 5)));
    // Kept within 6 to 16: a setting of 4 gives 6 and one of 20 gives 16. Sixteen is the room each
    // station has in the slot arrays and among the slot labels.
    if (SlotsPerStation < 6) SlotsPerStation = 6;
    if (SlotsPerStation > 16) SlotsPerStation = 16;
  }
  const int colour = t.LinkWords[0] < 1 ? kLightRed : kGrey;
  // Without a port the timer stays off, so no station cycle advances even if a start button is
  // pressed.
  Timer1.SetInterval(t.LinkWords[0] < 1 ? 0 : 30);
  for (int i = 22; i <= 29; ++i) Label1[i].SetBackColor(colour);
  // Four balances or more select the large machine with 16 lamps, and the count is cut to 4; fewer
  // select 12 lamps.
  if (t.BalanceSettings[0] >= 4) {
    MS(2) = 18;
    AxisLampCount = 16;
    t.BalanceSettings[0] = 4;
  } else {
    MS(2) = 12;
    AxisLampCount = 12;
  }
  auto lead2 = [](int16_t rec) {
    int16_t r = rec;
    W901::SettingFile(1, r, 33);
    return static_cast<int16_t>(text::Val(text::Left(W901::G().Setting.Value(), 2)));
  };
  // Records 61 to 64 are the ones the manual panel shows in boxes 20, 21, 18 and 19.
  t.ControlBlock1[1] = lead2(61);
  t.ControlBlock1[2] = lead2(62);
  t.OutputRequests[22] = lead2(63);
  t.OutputRequests[23] = lead2(64);
  // Entry 0 at 1 with the single entries at 0 is the state the manual panel calls all on, so the
  // stirrers are requested on from the start.
  t.OutputRequests[0] = 1;
  for (int i = 1; i <= StirrerCount(); ++i) t.OutputRequests[static_cast<size_t>(i)] = 0;
  {
    auto& b = W901::G().BottleData;
    b.SetValue(text::Format(Whole(text::Timer()), "00000"));
    const std::string path = W901::BottleDataPath(8);
    std::string all;
    // All 180 records get the same five-digit value, for example 00042 for 42. They are collected
    // in memory first and put in place with one call.
    for (int r = 1; r <= 180; ++r) all.append(reinterpret_cast<const char*>(b.data()), b.kLength);
    files::ReplaceAtomic(path, all);
  }
  for (int i = 1; i <= 8; ++i) {
    for (int half = 0; half < 2; ++half) {
      // Bottles 161 to 168 belong to seats 1 to 8 and bottles 171 to 178 to seats 9 to 16. For i =
      // 3 in the second half that is bottle 173, seat 11 and label 10.
      int16_t bottle = static_cast<int16_t>(i + (half == 0 ? 160 : 170));
      std::string code;
      // Each lookup starts from nothing found, so a seat never takes the previous bottle's value.
      float conc = 0;
      W901::DyeMasterFile(8, bottle, code, conc);
      if (conc > 0) {
        SeatBottle[static_cast<size_t>(i + 8 * half)] = bottle;
        Label8[i - 1 + 8 * half].SetCaption(text::Format(bottle, "##0"));
        Label8[i - 1 + 8 * half].SetBackColor(kBlack);
      }
    }
  }
  int32_t unused = 0;
  W901::DailyLogFile(-9, unused, 0);
  auto point = [](int16_t rec, int i) {
    int16_t r = rec;
    W901::PositionFile(1, r, 2);
    return static_cast<float>(W901::G().Position.Value(i));
  };
  // The records are crossed: 336 fills points 3 and 4, and 337 fills points 1 and 2.
  t.ClearancePoints[3] = point(336, 1);
  t.ClearancePoints[4] = point(336, 2);
  t.ClearancePoints[1] = point(337, 1);
  t.ClearancePoints[2] = point(337, 2);
}

void QZKELVB::Form_Activate() {
  // A window can be activated many times; the flag lets the homing requests go out on the first
  // activation only. The shading below is painted each time.
  if (!activated_) {
    activated_ = true;
    SelectQueueView(1);
    int16_t r = 0, done = 0;
    vbdat::RequestAxisHoming(3, r, done);
    vbdat::RequestAxisHoming(7, r, done);
    for (int s = 1; s <= 2; ++s) {
      // With a lost dose still to be weighed, the turntable must not turn yet. The flag leaves the
      // homing to Timer1_Timer, which posts it once SettleLostDose has finished.
      if (lostDose_[static_cast<size_t>(s)].pending) homeAfterLost_[static_cast<size_t>(s)] = true;
      else HomeTurntable(s);
    }
    St(1, 1) = 1;
    St(1, 11) = 3;
    St(2, 1) = 1;
    St(2, 11) = 3;
  }
  for (int b = 0; b <= 15; ++b) {
    // The grey darkens by 4 from cell to cell, from 160 down to 100 at the sixteenth cell.
    const int n = 160 - 4 * b;
    Label2[b].SetBackColor(forms::RGB(n, n, n));
    Label2[b + 32].SetBackColor(forms::RGB(n, n, n));
  }
  for (int d = 0; d <= 23; ++d) {
    const int n = 160 - 4 * d;
    Label12[d].SetBackColor(forms::RGB(n, n, n));
  }
}

void QZKELVB::TellJobsBehindThePositions() {
  // 24 groups of 8 trays with 24 positions make 4608 records. A record behind them cannot be
  // reached through the group, tray and position labels.
  constexpr long kPositions = 4608;
  files::RecordFile queue(W901::kMainQueue, records::JobRecord::kLength);
  const long count = queue.Count();
  if (count <= kPositions) return;
  std::string names;
  int jobs = 0;
  for (long n = kPositions + 1; n <= count; ++n) {
    records::JobRecord job;
    if (!queue.Read(n, job.data())) continue;
    const std::string code = text::Trim(job.JobCode());
    bool anyLine = false;
    // One line with a code and an amount above zero is enough to count the job; records without
    // such a line are passed over.
    for (int j = 1; j <= 15 && !anyLine; ++j)
      anyLine = !text::Trim(job.ComponentCode(j)).empty() && text::Val(job.Amount(j)) > 0;
    if (!anyLine) continue;
    // Every such job is counted but only ten are named: with 13 jobs the message says 13, lists
    // ten and ends in dots.
    if (++jobs <= 10) names += (names.empty() ? "" : ", ") + (code.empty() ? std::string("(no code)") : code);
  }
  if (jobs == 0) return;
  forms::MsgBox("佇列位置外的工作 " + std::to_string(jobs) + " job(s) stand behind the " + std::to_string(kPositions) +
                    " cup positions of " + W901::kMainQueue + " (appended, not written at a position): " + names +
                    (jobs > 10 ? ", ..." : "") +
                    ". They are listed on no tray and not dosed here; send them again from the hub to a cup position",
                forms::vbExclamation);
}

void QZKELVB::LearnAxesAgain() {
  const int axes = std::min(AxisCount(), 21);
  for (int n = 1; n <= axes; ++n) {
    // States 1 to 4 are cancelled, and Ax(n,4) is set equal to Ax(n,3) so that no distance is left
    // open. Other states are not touched.
    if (Ax(n, 1) >= 1 && Ax(n, 1) <= 4) {
      // A move under way is gone with the controller that ran it.
      Ax(n, 1) = 0;
      Ax(n, 4) = Ax(n, 3);
    }
    // Has to come after the cancelling above, so that axes just set to 0 are cleared along with
    // those that were idle.
    if (Ax(n, 1) == 0) {
      Ax(n, 5) = 0;
      Ax(n, 7) = 0;
      Ax(n, 13) = 0;
      Ax(n, 16) = -999;
      Ax(n, 18) = 0;
    }
    if (AtHome(n) && Ax(n, 1) == 0) {
      Ax(n, 3) = 0;
      Ax(n, 4) = 0;
    }
  }
  int16_t r = 0, done = 0;
  vbdat::RequestAxisHoming(3, r, done);
  vbdat::RequestAxisHoming(7, r, done);
  for (int s = 1; s <= 2; ++s) {
    // A cut dose is weighed first, with the bottle still on the lifted balance (also one that
    // the station's cycle has not yet taken up as cut).
    if (lostDose_[static_cast<size_t>(s)].pending || T().DoseReadingLost[static_cast<size_t>(s)] != 0)
      homeAfterLost_[static_cast<size_t>(s)] = true;
    else HomeTurntable(s);
    // Only a station with no job entered gets the homing job here, whereas the first activation of
    // the window writes it without asking.
    if (St(s, 1) == 0) {
      St(s, 1) = 1;
      St(s, 11) = 3;
    }
    // Each station owns 20 entries, with its state in the first: entry 1 for station 1 and entry
    // 21 for station 2. Only states 20 and 25 are sent back to 3; the others go on as they are.
    auto& cycle = StationCycle[static_cast<size_t>((s - 1) * 20 + 1)];
    if (Whole(cycle) == 20 || Whole(cycle) == 25) cycle = 3;
  }
}

// Overwrites whatever job is entered, so a caller must make sure that turning the table is allowed
// at that moment.
void QZKELVB::HomeTurntable(int s) {
  Tt(s, 1) = 1;
  Tt(s, 3) = 0;
  Tt(s, 4) = 4;
}

// --- main timer --------------------------------------------------------------------------------

void QZKELVB::Timer1_Timer() {
  // The order of the pass matters. A controller return is handled before lost doses are settled,
  // because LearnAxesAgain may set homeAfterLost_, and both come before the station cycles run.
  auto& t = T();
  const int window = t.MachineStopped == 1 ? kLightRed : kLightGrey;
  SetBackColor(window);
  for (int b = 1; b <= 4; ++b) {
    Label2[164 + b].SetCaption(text::Format(Br(b, 10), "####0.00#"));
    const int status = Whole(Br(b, 8));
    Label2[164 + b].SetBackColor(status >= 0 && status <= 15 ? status : kLightRed);
  }
  // A lamp whose value is not 0, 1 or 2 takes the colour of the lamp before it, and the first one
  // the window's colour. Values 1, 7, 0 give cyan, cyan, black.
  forms::Color previous = forms::QBColor(window);
  for (int c = 1; c <= AxisLampCount; ++c) {
    const int v = Whole(Ax(c, 6));
    Label6[c - 1].SetCaption(text::Format(v, "0"));
    forms::Color colour = previous;
    if (v == 0) colour = forms::QBColor(kBlack);
    if (v == 1) colour = forms::QBColor(kCyan);
    if (v == 2) colour = forms::QBColor(kLightRed);
    Label6[c - 1].SetBackColor(colour);
    previous = colour;
  }
  // The controller line in words: silent, lost, or no port.
  const std::string line = Link().LineStateText();
  if (LineState.Caption() != line) LineState.SetCaption(line);
  LineState.SetBackColor(line.empty() ? window : kLightRed);
  // Actual amounts and seat weights a full disk refused are written again, once a second.
  if ((!OwedWrites.empty() || seatsOwed_) && Since(owedTried_) > 1) {
    // Noted before the attempt, so a write that fails again also waits a second instead of being
    // repeated on each 30 ms tick.
    owedTried_ = static_cast<float>(Now());
    WriteOwed();
    if (seatsOwed_) KeepSeatWeights();
  }
  // Only a write fault clears itself, once nothing is owed any more. Other faults stay on the line
  // until a station is started.
  if (faultIsWrite_ && OwedWrites.empty() && !seatsOwed_) {
    faultIsWrite_ = false;
    FaultState.SetCaption("");
    FaultState.SetBackColor(window);
  }
  // The counter is compared with the value last seen, so one return is handled once. The restart
  // counter is checked separately, because a line can come back without the controller having
  // started again; only a restart is told to the operator.
  if (t.ControllerBack != controllerBackSeen_) {
    controllerBackSeen_ = t.ControllerBack;
    if (t.ControllerRestarts != controllerRestartsSeen_) {
      controllerRestartsSeen_ = t.ControllerRestarts;
      // A dose it cut is told by the station's cycle, with what was weighed.
      bool dosing = false;
      for (int s = 1; s <= 2; ++s) dosing = dosing || t.DoseReadingLost[static_cast<size_t>(s)] != 0;
      if (!dosing)
        Tell(ControllerRestartWords(t.LinkWords[0]));
    }
    LearnAxesAgain();
  }
  // SettleLostDose is called only after the station's cycle has taken up the cut (DoseReadingLost
  // back at 0). The flag is dropped before the homing is posted, so the turntable is sent home
  // once.
  for (int s = 1; s <= 2; ++s)
    if (homeAfterLost_[static_cast<size_t>(s)] && t.DoseReadingLost[static_cast<size_t>(s)] == 0 && SettleLostDose(s)) {
      homeAfterLost_[static_cast<size_t>(s)] = false;
      HomeTurntable(s);
    }
  if (S().StationRunFlags[1] > 0) toadaaa(1);
  if (S().StationRunFlags[2] > 0) toadaaa(2);
  // Entry 3 is a one-time note: StartStation and StopStation set it to 0, and here it goes back to
  // -1 after button 10 has been brought up to date.
  if (S().StationRunFlags[3] >= 0) {
    Command1[10].SetEnabled(S().StationRunFlags[1] == 0 && S().StationRunFlags[2] == 0);
    S().StationRunFlags[3] = -1;
  }
}

// --- buttons -------------------------------------------------------------------------------------

void QZKELVB::StopStation(int s) {
  if (s < 1 || s > 2) return;
  const size_t us = static_cast<size_t>(s);
  // Stopped mid-dose: the dose ends after the shot under way and is recorded with what the
  // balance weighed, then the station stops (its cycle does it, state 26).
  if (Whole(StationCycle[static_cast<size_t>((s - 1) * 20 + 1)]) == 26 && Dz(s, 1) > 0 &&
      S().StationRunFlags[us] > 0) {
    // The run flag stays set so that the cycle can finish and record the dose. The stop button
    // goes off, and the start button stays off, because the station still counts as running.
    stopAfterDose_[us] = true;
    T().DoseEndRequested[us] = 1;
    Command1[s].SetEnabled(false);
    return;
  }
  // From here on the station stops at once. A pending dose-end request is withdrawn first, so that
  // it cannot cut short a dose of the next run.
  stopAfterDose_[us] = false;
  T().DoseEndRequested[us] = 0;
  Command1[7 + s].SetEnabled(true);
  Command1[s].SetEnabled(false);
  // With this flag at 0 the timer no longer calls the station's cycle; setting entry 3 below makes
  // it look at button 10 again.
  S().StationRunFlags[static_cast<size_t>(s)] = 0;
  S().StationRunFlags[0] = 0;
  S().StationRunFlags[3] = 0;
  for (int i = 0; i < 20; ++i) Label5[(s - 1) * 20 + i].SetCaption("");
  StationCycle[static_cast<size_t>((s - 1) * 20 + 1)] = 0;
}

// The words go both to the status line and to the box queue. The write argument decides whether
// Timer1_Timer may clear the line by itself when the owed writes have succeeded.
void QZKELVB::Tell(const std::string& words, bool write) {
  FaultState.SetCaption(words);
  FaultState.SetBackColor(kLightRed);
  faultIsWrite_ = write;
  boxes_.Add(words);
}

void QZKELVB::ShowBoxes() { boxes_.ShowNext(); }

void QZKELVB::StartStation(int s) {
  // A write fault is kept, because the amounts it speaks of are still not on the disk.
  if (!faultIsWrite_ && !FaultState.Caption().empty()) {
    FaultState.SetCaption("");
    FaultState.SetBackColor(kLightGrey);
  }
  const int o = (s - 1) * 16;
  S().StationRunFlags[static_cast<size_t>(s)] = 1;
  S().StationRunFlags[0] = 0;
  S().StationRunFlags[3] = 0;
  Command1[7 + s].SetEnabled(false);
  Command1[s].SetEnabled(true);
  for (int i = 1; i <= 16; ++i) {
    // The loaded slots are rebuilt from the assigned ones, so a slot left unassigned starts empty.
    // Slot 3 of station 2 is entry 19.
    LoadedSlots[static_cast<size_t>(o + i)] = 0;
    if (AssignedSlots[static_cast<size_t>(o + i)] > 0) {
      LoadedSlots[static_cast<size_t>(o + i)] = AssignedSlots[static_cast<size_t>(o + i)];
      rd0001(s, i, 0);
    }
  }
  // A started station enters its job cycle at once.
  StationCycle[static_cast<size_t>((s - 1) * 20 + 1)] = 1;
  StationCycle[static_cast<size_t>((s - 1) * 20 + 2)] = 0;
}

void QZKELVB::Command1_Click(int index) {
  switch (index) {
    case 0:
      Command1[0].SetEnabled(false);
      forms::EndProgram(0);
    case 1:
    case 2:
      StopStation(index);
      break;
    case 4:
    case 5: {
      // o is the station's offset in the slot arrays and L the one in Label2: button 4 gives
      // station 1 with 0 and 0, button 5 gives station 2 with 16 and 32.
      const int s = index - 3, o = (s - 1) * 16, L = (s - 1) * 32;
      if (DeleteMode == 1) {
        // An armed mode is used up by this click, and no jobs are filled in. Delete empties only
        // slots that are assigned but not loaded; a loaded slot keeps its job.
        SetMode(DeleteMode, 5, 0);
        for (int i = 1; i <= SlotsPerStation; ++i)
          if (LoadedSlots[static_cast<size_t>(o + i)] == 0) {
            AssignedSlots[static_cast<size_t>(o + i)] = 0;
            Label2[L + i - 1].SetCaption("");
          }
        return;
      }
      if (ClearMode == 1) {
        // Clear takes back the loading but leaves the job assigned, so the next start of the
        // station loads it again.
        SetMode(ClearMode, 6, 0);
        for (int i = 1; i <= SlotsPerStation; ++i)
          if (LoadedSlots[static_cast<size_t>(o + i)] > 0) {
            LoadedSlots[static_cast<size_t>(o + i)] = 0;
            Label2[L + i - 1].SetForeColor(kWhite);
          }
        return;
      }
      int c = 1;
      std::string away;
      // Told once the listed jobs are put into slots, in one message.
      struct TellAway {
        std::string& away;
        int s;
        // The destructor gives the message on each way out, also on the early return when the last
        // slot is filled. It holds a reference to away, which therefore has to be declared before
        // it.
        ~TellAway() {
          if (!away.empty())
            forms::MsgBox("不在轉盤上 " + away + ": stands on no seat of station " + std::to_string(s) +
                              "'s turntable; not put into a slot of station " + std::to_string(s),
                          forms::vbExclamation);
        }
      } tell{away, s};
      // Starts at the selected position and runs to the end of the tray; positions before it are
      // not looked at.
      for (int p = S().SelectedPosition; p <= 23; ++p) {
        const std::string name = text::Trim(Label12[p].Caption());
        if (name.empty()) continue;
        // A job whose lines have all received their grams is done, and one that stands in a
        // slot already is on its way: neither takes a slot again.
        const int32_t record = RecordOf(S().SelectedGroup, S().SelectedTray, p);
        if (InASlot(record) || JobFinished(record)) continue;
        // Nor does a job with an open line whose bottle stands on the other station's turntable
        // (nothing brings bottles during a run): the station would stop at that bottle.
        {
          JobLineTable lines;
          records::JobRecord job;
          if (JobLines(record, lines, &job)) {
            const std::string awayHere = AwayLines(s, lines);
            if (!awayHere.empty()) {
              away += (away.empty() ? "" : "; ") + text::Trim(job.JobCode()) + " " + awayHere;
              continue;
            }
          }
        }
        int found = 0;
        // The search goes on from the slot after the last one filled, so the jobs keep their tray
        // order even when earlier slots are free.
        for (int i = c; i <= SlotsPerStation; ++i)
          if (text::Trim(Label2[L + i - 1].Caption()).empty()) {
            found = i;
            break;
          }
        if (found == 0) continue;
        AssignedSlots[static_cast<size_t>(o + found)] = static_cast<int16_t>(RecordOf(S().SelectedGroup, S().SelectedTray, p));
        Label2[L + found - 1].SetCaption(name);
        c = found + 1;
        // Moves the selection past the job just taken, so the next press goes on from there. Both
        // modes are off at this point, so the call does nothing but select.
        if (p < 23) Label11_Click(p + 1);
        if (c > SlotsPerStation) return;
      }
      break;
    }
    case 7:
      launch::Shell("c:\\veskexe\\hollck.exe P");
      break;
    case 8:
    case 9:
      StartStation(index - 7);
      break;
    case 12:
      kelvbwindows::ShowManualPanel();
      break;
    case 14:
      kelvbwindows::ShowSettings();
      break;
    default:
      break;
  }
}

// Changes a mode and its lamp together, so that the red cell shows whether the next click deletes,
// clears or starts.
void QZKELVB::SetMode(int16_t& mode, int label, int value) {
  mode = static_cast<int16_t>(value);
  Label4[label].SetBackColor(value == 1 ? kLightRed : kBlack);
}

// --- labels ---------------------------------------------------------------------------------------

void QZKELVB::SelectQueueView(int view) {
  S().QueueView = static_cast<float>(view);
  Label4[3].SetBackColor(view == 1 ? kLightBlue : kGrey);
  Label4[2].SetBackColor(view == 2 ? kLightBlue : kGrey);
  int16_t n = 0, err = 0;
  // This call must come before the colours are read, since it brings the queue's group colours up
  // to date. Those arrays count from 1, the labels from 0.
  W901::JobQueueFile(4, n, QueueSelector(), 0, 0, err);
  const auto& colours = view == 1 ? W901::G().MainQueueGroupColours : W901::G().WaitingQueueGroupColours;
  for (int g = 0; g < 24; ++g) Label3[g].SetForeColor(colours[static_cast<size_t>(g + 1)]);
  Label3_Click(0);
}

bool QZKELVB::InASlot(int32_t record) const {
  // Both arrays are searched for both stations, since a loaded slot can differ from its
  // assignment. Entry 0 is not used.
  for (size_t e = 1; e <= 32; ++e)
    if (AssignedSlots[e] == record || LoadedSlots[e] == record) return true;
  return false;
}

bool QZKELVB::OnSlotLabel(const std::string& name) const {
  // Compares the names on the slot labels of both stations. An empty name would match a free slot,
  // so callers sort out blank names first.
  for (int i = 0; i < 16; ++i)
    if (text::Trim(Label2[i].Caption()) == name || text::Trim(Label2[i + 32].Caption()) == name) return true;
  return false;
}

void QZKELVB::Label1_Click(int index) {
  // The cell captioned 大行車 doubles as the way into the log viewer.
  if (index == 26) kelvbwindows::ShowLogViewer();
}

void QZKELVB::Label3_Click(int g) {
  int16_t n = 0, err = 0;
  if (DeleteMode == 1) {
    SetMode(DeleteMode, 5, 0);
    // Only the records whose job is on no slot label are blanked.
    const int16_t selector = QueueSelector() == 0 ? 3 : 4;
    // A group is 192 records, so group index 2 covers 385 to 576. They are blanked one at a time,
    // because a job standing on a slot label has to be left out.
    for (int r = g * 192 + 1; r <= g * 192 + 192; ++r) {
      int16_t rec = static_cast<int16_t>(r);
      W901::JobQueueFile(1, rec, QueueSelector(), 0, 0, err);
      const std::string name = text::Trim(W901::G().Job.JobCode());
      if (name.empty() || OnSlotLabel(name)) continue;
      W901::JobQueueFile(0, n, selector, static_cast<int16_t>(r), static_cast<int16_t>(r), err);
    }
    PRINTM(1, 0);
  }
  if (ClearMode == 1) {
    SetMode(ClearMode, 6, 0);
    W901::JobQueueFile(0, n, -4, static_cast<int16_t>(g * 192 + 1), static_cast<int16_t>(g * 192 + 192), err);
  }
  for (int i = 0; i < 24; ++i) Label3[i].SetBackColor(kBlack);
  Label3[g].SetBackColor(kLightBlue);
  S().SelectedGroup = static_cast<int16_t>(g);
  // Both modes are off by now, so this only selects: the first tray, and through it the first
  // position.
  Label7_Click(0);
}

void QZKELVB::Label7_Click(int t) {
  if (DeleteMode == 1) {
    int16_t found = -1;
    delp11(1, 0, "", found);
    SetMode(DeleteMode, 5, 0);
    return;
  }
  if (ClearMode == 1) {
    SetMode(ClearMode, 6, 0);
    int16_t n = 0, err = 0;
    // Group index 1 and tray index 2 give 192 + 48 + 1 = 241, and the tray ends at 264.
    const int first = S().SelectedGroup * 192 + t * 24 + 1;
    W901::JobQueueFile(0, n, -4, static_cast<int16_t>(first), static_cast<int16_t>(first + 23), err);
  }
  for (int i = 0; i < 8; ++i) Label7[i].SetBackColor(kGrey);
  Label7[t].SetBackColor(kLightBlue);
  // Has to be set before the calls below, since Label11_Click works out the record number from the
  // selected tray.
  S().SelectedTray = static_cast<int16_t>(t);
  prints1();
  Label11_Click(0);
  PRINTM(0, 0);
}

void QZKELVB::Label11_Click(int k) {
  if (DeleteMode == 1) {
    int16_t found = -1;
    delp11(0, k, text::Trim(Label12[k].Caption()), found);
    SetMode(DeleteMode, 5, 0);
    prints1();
    return;
  }
  if (ClearMode == 1) {
    SetMode(ClearMode, 6, 0);
    int16_t n = 0, err = 0;
    const int16_t r = static_cast<int16_t>(RecordOf(S().SelectedGroup, S().SelectedTray, k));
    W901::JobQueueFile(0, n, -4, r, r, err);
    prints1();
  }
  for (int i = 0; i < 24; ++i) Label11[i].SetBackColor(kBlack);
  Label11[k].SetBackColor(kLightBlue);
  // The next transfer to a station, or a click on a free slot, takes its job from this position.
  S().SelectedPosition = static_cast<int16_t>(k);
  Label4[4].SetCaption(std::to_string(RecordOf(S().SelectedGroup, S().SelectedTray, k)));
}

void QZKELVB::Label2_Click(int i) {
  // Slots can be changed only while the main queue is shown, as the slot arrays hold no mark of
  // which queue a record number came from.
  if (S().QueueView != 1) return;
  // The numbers between the two stations choose which slot is shown in detail, for both stations
  // at once.
  if (i >= 16 && i <= 31) {
    for (int j = 16; j <= 31; ++j) Label2[j].SetBackColor(kBlack);
    Label2[i].SetBackColor(kLightBlue);
    ShownSlot = static_cast<int16_t>(i - 15);
    rd0003(1, i - 15);
    rd0003(2, i - 15);
    return;
  }
  int s = 0, k = 0;
  if (i >= 0 && i <= 15) {
    s = 1;
    k = i + 1;
  } else if (i >= 32 && i <= 47) {
    s = 2;
    k = i - 31;
  } else {
    return;
  }
  // Labels past the configured slot count do nothing. For the others, label 33 is slot 2 of
  // station 2, which is entry 18.
  if (k > SlotsPerStation) return;
  const size_t e = static_cast<size_t>((s - 1) * 16 + k);
  if (StartSlotMode == 1) {
    SetMode(StartSlotMode, 13, 0);
    // Loads this one slot only; unlike StartStation it leaves the station's other loaded slots as
    // they are.
    if (AssignedSlots[e] > 0) {
      LoadedSlots[e] = AssignedSlots[e];
      rd0001(s, k, 0);
      if (k == ShownSlot) rd0003(s, k);
    }
    S().StationRunFlags[static_cast<size_t>(s)] = 1;
    S().StationRunFlags[0] = 0;
    S().StationRunFlags[3] = 0;
    Command1[7 + s].SetEnabled(false);
    Command1[s].SetEnabled(true);
    StationCycle[static_cast<size_t>((s - 1) * 20 + 1)] = 1;
    return;
  }
  if (DeleteMode == 1) {
    SetMode(DeleteMode, 5, 0);
    // Unlike the delete on the transfer buttons, this one also empties a slot that is already
    // loaded.
    AssignedSlots[e] = 0;
    LoadedSlots[e] = 0;
    Label2[i].SetCaption("");
    if (S().StationRunFlags[static_cast<size_t>(s)] == 1) rd0001(s, k, 0);
    return;
  }
  if (ClearMode == 1) {
    SetMode(ClearMode, 6, 0);
    if (LoadedSlots[e] > 0) {
      LoadedSlots[e] = 0;
      Label2[i].SetForeColor(kWhite);
    }
    return;
  }
  const std::string name = text::Trim(Label12[S().SelectedPosition].Caption());
  // An occupied slot is never overwritten by a plain click; it has to be deleted first.
  if (!name.empty() && AssignedSlots[e] == 0) {
    const int32_t record = RecordOf(S().SelectedGroup, S().SelectedTray, S().SelectedPosition);
    if (InASlot(record)) {
      forms::MsgBox("工作 " + name + " 已在工作槽中 This job stands in a slot already", forms::vbExclamation);
      return;
    }
    if (JobFinished(record)) {
      forms::MsgBox("工作 " + name + " 已計量完成 Every line of this job has been dosed; it is not put into a slot again",
                    forms::vbExclamation);
      return;
    }
    Label2[i].SetCaption(name);
    AssignedSlots[e] = static_cast<int16_t>(RecordOf(S().SelectedGroup, S().SelectedTray, S().SelectedPosition));
    // After the last position of the tray the selection goes back to the first.
    Label11_Click(S().SelectedPosition >= 23 ? 0 : S().SelectedPosition + 1);
  }
}

void QZKELVB::Label4_Click(int i) {
  switch (i) {
    case 0:
    case 1:
      PauseToggle[static_cast<size_t>(i)] = static_cast<int16_t>(PauseToggle[static_cast<size_t>(i)] == 0 ? 1 : 0);
      Label4[i].SetBackColor(PauseToggle[static_cast<size_t>(i)] == 1 ? kLightRed : kBlack);
      break;
    case 2: SelectQueueView(2); break;
    case 3: SelectQueueView(1); break;
    // Switches between 0 and 1, so a second click on an armed cell takes the mode back without
    // using it.
    case 5: SetMode(DeleteMode, 5, DeleteMode + 1 > 1 ? 0 : DeleteMode + 1); break;
    case 6: SetMode(ClearMode, 6, ClearMode + 1 > 1 ? 0 : ClearMode + 1); break;
    case 13: SetMode(StartSlotMode, 13, StartSlotMode + 1 > 1 ? 0 : StartSlotMode + 1); break;
    default: break;
  }
}

void QZKELVB::Label6_Click(int i) {
  if (i != 16) return;
  // The first click on this cell unlocks the END button and the second locks it again, so the
  // program cannot be ended by a single stray click.
  EndArmCount = static_cast<int16_t>(EndArmCount + 1 > 1 ? 0 : EndArmCount + 1);
  Command1[0].SetEnabled(EndArmCount == 1);
  Label6[16].SetBackColor(EndArmCount == 1 ? kLightRed : kBlack);
}

void QZKELVB::Label13_Click(int k) {
  // Left in the shared state before the window opens, because ShowJobSheet takes no argument.
  S().SheetRecord = RecordOf(S().SelectedGroup, S().SelectedTray, k);
  kelvbwindows::ShowJobSheet();
}
