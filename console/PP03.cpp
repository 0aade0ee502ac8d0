// PP03: loading and activation of the dispensing screen, its timer, the job slots and trays,
// the run buttons, and the status displays of both balances.
#include "console/PP03.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/vbdat.h"
#include "console/UUPPA.h"
#include "console/consolefiles.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/hubstart.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"

using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

// Runs the dispensing screen: the operator puts queue records into the four job boxes of each tray
// and arms trays, and a timer works the balances while a run is active. Form_Load resets the
// state, the first Form_Activate completes the set-up, and Timer1_Timer then repeats housekeeping,
// fault texts, displays and, for released balances, the run steps. The handlers steer the run
// through shared MS, DCT and StepCells entries instead of calling it directly. Balance 2 uses MS
// and DCT entries 50 above those of balance 1, and its step is in StepCells[21] instead of
// StepCells[1].
int32_t PP03QueueCount(int16_t selector);

namespace PP03shared {
namespace {
State g_state;
}
// The one state object that the screen's source files share; callers get a reference, so their
// changes are seen by all users.
State& S() { return g_state; }
// Assigning a fresh State returns every member to its initial value, while references obtained
// from S() stay valid.
void Reset() { g_state = State{}; }
}  // namespace PP03shared

namespace {

float Now() { return static_cast<float>(text::Timer()); }
// The eighth digit of the tray table is the number of trays; outside 1 to 7 it counts as 5.
int Trays() {
  int n = T().TrayBalanceTable[7];
  return (n >= 1 && n <= 7) ? n : 5;
}
// A failed read gives an empty text, so a stale result of an earlier read is not shown.
std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 0;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return text::Trim(vbdat::G().TextStoreResult);
}
// Rounds down before converting, so "3.7" means record 3 and not 4. The callers take a result
// below 1 as an empty box.
int32_t BoxValue(const forms::TextBox& box) { return text::CLng(std::floor(text::Val(box.Text()))); }

}  // namespace

PP03::PP03() : Form("PP03") {
  SetSize(15360, 11000);
  Label2[15].SetCaption("0");
  // Two blocks of fifteen line numbers, one per balance: label 14 shows 15 and label 15 starts
  // again at 1.
  for (int i = 0; i < 30; ++i) Label11[i].SetCaption(std::to_string(i % 15 + 1));
  for (int p = 0; p <= 11; ++p) Label1[p].SetCaption(std::to_string(p + 1));
  WireHandlers();
  Layout();
}

void PP03::WireHandlers() {
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  BoxTimer.OnTimer([this] { Boxes.ShowNext(); });
  Command3.OnClick([this](int i) { Command3_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int sh) { Text1_KeyDown(i, c, sh); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  OnUnload([this](int& cancel) { Form_Unload(cancel); });
  Label29.OnClick([this](int i) { Label29_Click(i); });
  Label24.OnClick([this](int i) { Label24_Click(i); });
  Label28.OnClick([this](int i) { Label28_Click(i); });
  Label27.OnClick([this](int i) { Label27_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label32.OnClick([this](int i) { Label32_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label22.OnClick([this](int i) { Label22_Click(i); });
  Label30.OnClick([this](int i) { Label30_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label31.OnClick([this](int i) { Label31_Click(i); });
  Label26.OnClick([this](int i) { Label26_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Text2.OnGotFocus([this](int i) { Text2_GotFocus(i); });
  Text2.OnKeyDown([this](int i, int& c, int sh) { Text2_KeyDown(i, c, sh); });
  Text2.OnKeyPress([this](int i, int& k) { Text2_KeyPress(i, k); });
  Text2.OnLostFocus([this](int i) { Text2_LostFocus(i); });
  // A click on a message panel takes it down. Action 0 ignores the colour; panel 0 belongs to
  // balance 1.
  Picture2.OnClick([this](int i) { PCLS(0, StatusCode, 12, static_cast<int16_t>(i + 1)); });
}

void PP03::Form_Load() {
  auto& t = T();
  CenterOnScreen(-100);
  Timer1.SetInterval(10);
  // An interval of 0 keeps this timer off until there are boxes to show.
  BoxTimer.SetInterval(0);
  // Makes the next activation run its once-only part again, also when the screen is reopened.
  FirstActivationDone = 0;
  MarkMode = 0;
  RunActive = 0;
  StatusCode = 0;
  for (int i = 1; i <= 40; ++i) StepCells[i] = 0;
  LeftOpen = consolefiles::ValvesStillOpen();
  // The seconds left of each valve are counted from this moment, so the two values belong together
  // and must be set together.
  LeftOpenFrom = text::Timer();
  LeftOpenAtStart.clear();
  for (const auto& v : LeftOpen)
    if (v.valve >= 1 && v.valve <= 120) LeftOpenAtStart.insert(v.valve);
  LastLineWeighed = {0, 0};
  TaredLine = {0, 0};
  LeftTrays = {};
  ShowLineWords();
  ShowFaultWords();
  for (int tray = 1; tray <= 7; ++tray) {
    Label24[tray - 1].SetCaption(std::to_string(tray));
    Label27[tray - 1].SetCaption(std::to_string(tray));
    Label28[tray - 1].SetCaption("OFF");
    // A tray that belongs to neither balance is shown in other colours, and a click on its Label27
    // does nothing.
    if (t.TrayBalanceTable[tray - 1] != 1 && t.TrayBalanceTable[tray - 1] != 2) {
      Label28[tray - 1].SetForeColor(8);
      Label27[tray - 1].SetForeColor(0);
    }
  }
  for (int i = 4; i <= 7; ++i) t.AxisWatchdogTable[i] = 0;
  t.QueueSlotRecords.fill(0);
  AutoMergeOn = 0;
  ClearTrayArmed = 0;
  ExcludedCodes.clear();
  for (int16_t r = 201; r <= 264; ++r) {
    int16_t mode = 1, rec = r;
    std::string code;
    float conc = 0;
    // Codes are joined into one text, each padded to 12 characters, and records that cannot be
    // read are left out.
    if (plsdat::DyeMasterFile(mode, rec, code, conc))
      ExcludedCodes += text::PadRight(plsdat::G().DyeMaster.Code(), 12);
  }
  t.BottleMapSet = 1;
  ManualCupFlag = {0, 0};
  JobWaterMeasured.fill(-1);
  WaterGot.fill(-1);
  for (int k = 0; k <= 3; ++k) Label3[k].SetCaption(k == 0 ? "A1" : k == 1 ? "B1" : k == 2 ? "A2" : "B2");
  for (int k = 0; k <= 7; ++k) Label22[k].SetCaption(std::to_string(k % 4 + 1));
  // A screen opened again after End starts with Start and End usable, as at the first opening.
  Command3[0].SetEnabled(true);
  Command3[1].SetEnabled(true);
  Command3[3].SetEnabled(false);
  Command3[5].SetEnabled(false);
  Command3[6].SetEnabled(false);
  Command3[9].SetEnabled(false);
  Text2[0].SetPasswordChar("*");
}

void PP03::Form_Activate() {
  auto& t = T();
  Label23[1].SetCaption(text::Format(t.DyeAmountFactor, "##0.0##"));
  Label23[3].SetCaption(text::Format(t.AuxiliaryAmountFactor, "##0.0##"));
  pvbvb();
  Label5[3].SetCaption(text::Format(PP03QueueCount(0), "##0"));
  Label5[4].SetCaption(text::Format(PP03QueueCount(1), "##0"));
  int16_t mode = 1, rec = t.BottleMapSet;
  plsdat::BottleMapFile(mode, rec);
  Label2[0].SetCaption(text::Format(t.BottleMapSet, "##0"));
  Label2[0].SetBackColor(t.BottleMapSet == 1 ? 0 : 12);
  // What stands above is refreshed at every activation. What follows runs once per loading, so
  // returning from another window does not reset the counts or the displays of a run.
  if (FirstActivationDone != 0) return;
  {
    int16_t m = 1, r = 996, set = 1;
    std::string buf;
    if (vbdat::TextStoreFile(m, r, set)) buf = vbdat::G().TextStoreResult;
    buf = text::PadRight(buf, 20);
    std::array<float, 5> counts{};
    bool tooBig = false;
    for (int k = 1; k <= 4; ++k) {
      // Record 996 holds four numbers of five characters each, so the second one starts at
      // position 6. The End button writes them in the same form.
      counts[k] = static_cast<float>(text::Val(text::Mid(buf, 5 * (k - 1) + 1, 5)));
      // One count above 10000 discards all four, as the record is then taken as a whole to be
      // unusable.
      if (counts[k] > 10000) tooBig = true;
    }
    for (int k = 1; k <= 4; ++k) {
      AccuracyBandCounts[k] = tooBig ? 0 : counts[k];
      Label26[19 + k].SetCaption(text::Format(AccuracyBandCounts[k], "####0"));
    }
  }
  // "4" stands for all four cups. Label30_Click accepts a single-cup request only while this
  // caption is shown, then changes it to "1".
  Label30[0].SetCaption("4");
  Label30[1].SetCaption("4");
  CommandSlot() = 18;
  for (int k = 0; k <= 1; ++k) {
    Picture2[k].Move(30, 30, 1, 1);
    Picture2[k].Cls();
  }
  Label7[2].SetBackColor(MS(39) == 1.0f ? 0 : 12);
  Label7[3].SetBackColor(MS(89) == 1.0f ? 0 : 12);
  {
    int16_t m = 1, r = 1;
    plsdat::DripCalibrationFile(m, r);
  }
  Label31_Click(2);
  Label1_Click(0);
  FirstActivationDone = 1;
  TellInterruptedTray();
}

void PP03::ShowLineWords() {
  // The main screen's words for the lines, which this screen covers (the card printer's are
  // among the run's faults).
  const std::string& words = T().LineWords;
  // The timer calls this on each tick, so unchanged words leave the label alone.
  if (LineLabel.Caption() == words) return;
  LineLabel.SetCaption(words);
  LineLabel.SetBackColor(words.empty() ? 8 : 12);
}

void PP03::Say(int16_t balance, const std::string& words) {
  // Slots 1 and 2 belong to the balances; any other number goes to slot 0.
  std::string& notice = NoticeWords[balance == 1 || balance == 2 ? balance : 0];
  // Words already contained in the notice are not added again, so a repeated message does not make
  // the fault line grow. The box is still raised each time.
  if (notice.find(words) == std::string::npos) notice += (notice.empty() ? "" : "; ") + words;
  Box(words);
}

void PP03::Box(const std::string& words) {
  ShowFaultWords();
  // Inside a timer cycle the words are queued, since a modal message box would hold up the cycle
  // until somebody answers it. BoxTimer shows the queued boxes. Outside the cycle the box appears
  // at once.
  if (inCycle_) Boxes.Add(words);
  else forms::MsgBox(words, forms::vbOKOnly | forms::vbExclamation);
}

bool PP03::LeftOpenValvesRunning() {
  if (LeftOpen.empty()) return false;
  const double since = text::ElapsedSince(LeftOpenFrom, text::Timer());
  // Drops the valves whose remaining time has passed since loading: one with 30 s left is gone
  // when 30 s have elapsed. The result tells whether any are still waiting.
  LeftOpen.erase(std::remove_if(LeftOpen.begin(), LeftOpen.end(), [&](const auto& v) { return v.secondsLeft <= since; }),
                 LeftOpen.end());
  return !LeftOpen.empty();
}

std::string PP03::LeftOpenWords() const {
  if (LeftOpen.empty()) return "";
  const double since = text::ElapsedSince(LeftOpenFrom, text::Timer());
  std::string valves;
  double longest = 0;
  for (const auto& v : LeftOpen) {
    valves += (valves.empty() ? "" : ", ") + std::to_string(v.valve);
    // The longest remaining time decides. With 12 s and 40 s noted at loading and 10 s gone since,
    // the text says 30 s. Nothing is removed here, so ShowFaultWords drops the expired valves
    // first.
    longest = std::max(longest, v.secondsLeft - since);
  }
  return "閥門未關 valve " + valves + " left open by the console that stopped: no tray starts for " +
         text::Trim(text::Format(std::max(0.0, longest), "##0")) + " s, until its time is out";
}

void PP03::ShowFaultWords() {
  std::vector<std::string> parts;
  LeftOpenValvesRunning();   // those shut by now are dropped
  if (const std::string v = LeftOpenWords(); !v.empty()) parts.push_back(v);
  const auto& g = plsdat::G();
  std::string history, queue;
  for (const auto& p : g.PendingRecords) {
    // A kept recording is listed under one heading only: as long as its history is not written it
    // counts there, afterwards it waits for the queue.
    std::string& list = p.historyWritten ? queue : history;
    list += (list.empty() ? "" : ", ") + text::Trim(p.job.JobCode());
  }
  if (!history.empty()) parts.push_back("history not written, kept: " + history + " (written again when the disk has room)");
  if (!queue.empty()) parts.push_back("queue not updated, kept: " + queue + " (written again when the disk has room)");
  if (!g.PendingRecords.empty()) {
    if (!g.PendingRecordsSaved)
      parts.push_back("recordings not kept on the disk (" + std::string(plsdat::kPendingRecordFile) +
                      "): lost if the console ends before they are written");
  }
  if (consolefiles::ValveNoteFailing())
    parts.push_back("valve openings not noted on the disk (" + std::string(consolefiles::kOpenValvesFile) + ")");
  for (const std::string& e : EmptyWords)
    if (!e.empty()) parts.push_back(e);
  for (const std::string& n : NoticeWords)
    if (!n.empty()) parts.push_back(n);
  if (const std::string& cards = PP03shared::S().CardWords; !cards.empty()) parts.push_back(cards);
  std::string words;
  for (const std::string& p : parts) words += (words.empty() ? "" : "; ") + p;
  // Rebuilt on each tick, but the label is touched only when the words have changed.
  if (FaultLabel.Caption() == words) return;
  FaultLabel.SetCaption(words);
  FaultLabel.SetBackColor(words.empty() ? 8 : 12);
}

void PP03::Timer1_Timer() {
  inCycle_ = true;
  // The destructor clears the flag on every way out, exceptions included. A flag left set would
  // make Box queue messages that should appear at once.
  struct Out {
    bool& flag;
    ~Out() { flag = false; }
  } out{inCycle_};
  auto& t = T();
  // Every two seconds: recordings still to be written, cards the printer could not write.
  const double now = text::Timer();
  // A negative time means that housekeeping has not run yet. The absolute difference also covers
  // midnight, when the clock falls from about 86400 to 0: the large negative step counts as due
  // instead of blocking the work for a day.
  if (housekeepingAt_ < 0 || std::fabs(now - housekeepingAt_) >= 2) {
    housekeepingAt_ = now;
    RetryPendingRecords();
    TellMissingCards();
    FollowCardStarts();
    // A card printer start that failed is made again; the batch rule's 5 s keep it apart.
    if (PP03shared::S().CardRetryMode != 0 && t.CardPrintState[0] > 0) ulistp(PP03shared::S().CardRetryMode);
    TrayStateDigest.clear();   // what the cups hold is written again if its last write failed
  }
  TakeUpLeftTrays();
  KeepTrayState();
  ShowLineWords();
  ShowFaultWords();
  Label5[3].SetCaption(text::Format(PP03QueueCount(0), "##0"));
  Label5[4].SetCaption(text::Format(PP03QueueCount(1), "##0"));
  // The displays are refreshed with or without a run. The run steps below need an active run and a
  // value of 1 in MS(39) or MS(89), so one balance can be held while the other goes on.
  ttbb12(1);
  if (t.BalanceCount == 2) ttbb12(2);
  if (RunActive == 1) {
    if (MS(39) == 1.0f) {
      ad111(1);
      ppcccpp(1);
    }
    if (t.BalanceCount == 2 && MS(89) == 1.0f) {
      ad111(2);
      ppcccpp(2);
    }
  }
}

// --- job slots --------------------------------------------------------------------------------

void PP03::Text1_GotFocus(int index) { PreviousBoxText = Text1[index].Text(); }

void PP03::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyUp && index > 0 && Text1.Exists(index - 1)) {
    // Clearing the code keeps the box from handling the key as well.
    code = 0;
    Text1[index - 1].SetFocus();
  }
}

void PP03::Text1_KeyPress(int index, int& key) {
  if (key != forms::vbKeyReturn) return;
  key = 0;
  // The last slot of trays 1 to 6 (and of tray 7) hands over to the recipe-entry button.
  if (index == 23 || !Text1.Exists(index + 1)) Command3[4].SetFocus();
  else Text1[index + 1].SetFocus();
}

// A tray runs from step 7 on, where the state machine disables End; at step 5 or below (a held
// balance included) End may close the screen, and so may the window's close command.
bool PP03::TrayRunning() const { return RunActive == 1 && (StepCells[1] > 5 || StepCells[21] > 5); }

void PP03::Form_Unload(int& cancel) {
  if (!TrayRunning()) return;
  // Setting cancel keeps the window open while a tray is running.
  cancel = 1;
  // The built-in words are used when the catalogue has no text for this message.
  std::string text = consolefiles::CatalogueText(consolefiles::kRunningCloseText);
  forms::MsgBox(text.empty() ? "run in progress: press END first" : text, forms::vbOKOnly | forms::vbExclamation);
}

void PP03::Text1_LostFocus(int index) {
  auto& t = T();
  int32_t n = BoxValue(Text1[index]);
  const std::string typed = text::Trim(Text1[index].Text());
  // With two balances, a star and a job code may be typed instead of a record number in the first
  // 24 boxes. The queue is searched from record 1 and the first match wins: "*AB12" becomes 7 if
  // record 7 is the first with that code.
  if (!typed.empty() && typed[0] == '*' && index < 24 && t.BalanceCount == 2) {
    const std::string code = typed.substr(1);
    const int32_t count = PP03QueueCount(0);
    int32_t found = 0;
    for (int32_t r = 1; r <= count && found == 0; ++r) {
      int16_t mode = 1, sel = 0;
      int32_t rec = r;
      plsdat::JobQueueFile(mode, rec, sel);
      if (text::Trim(plsdat::G().CurrentJob.JobCode()) == code) found = r;
    }
    // An unknown code empties the box, and the slots are left as they were.
    if (found == 0) {
      Text1[index].SetText("");
      return;
    }
    Text1[index].SetText(text::Format(found, "##0"));
    n = found;
  }
  // A record may stand in one slot only. If another slot has it already, the box gets back the
  // text it had on receiving focus.
  if (n > 0)
    for (int k = 0; k < 28; ++k)
      if (k != index && t.QueueSlotRecords[k] == n) Text1[index].SetText(PreviousBoxText);
  PP24();
}

void PP03::Label29_Click(int index) { DELPAS(static_cast<int16_t>(index)); }

void PP03::Label24_Click(int index) {
  // An armed tray keeps its jobs; it has to be switched off first.
  if (text::Trim(Label28[index].Caption()) == "ON") return;
  for (int j = 0; j < 4; ++j) {
    // Each tray owns four consecutive boxes: index 2, the third tray, has boxes 8 to 11.
    Text1[index * 4 + j].SetText("");
    Label29[index * 4 + j].SetCaption("");
    Label29[index * 4 + j].SetBackColor(8);
  }
  Label28[index].SetCaption("OFF");
  PP24();
}

void PP03::Label28_Click(int index) {
  std::string caption = text::Trim(Label28[index].Caption());
  if (caption == "???") {
    Label28[index].SetCaption("OFF");
    Label24_Click(index);
    return;
  }
  // A finished tray is emptied and then passes through the check below, which finds no job and
  // leaves it at OFF.
  if (caption == "OK") {
    for (int j = 0; j < 4; ++j) {
      Text1[index * 4 + j].SetText("");
      Label29[index * 4 + j].SetCaption("");
    }
    caption = "OFF";
    Label28[index].SetCaption("OFF");
  }
  if (caption != "OFF" && caption != "ON") return;
  bool any = false;
  for (int j = 0; j < 4; ++j) {
    // Boxes without a usable record number are wiped while the tray is checked, so stray text does
    // not stay in a tray that gets armed.
    if (BoxValue(Text1[index * 4 + j]) < 1) {
      Text1[index * 4 + j].SetText("");
      Label29[index * 4 + j].SetCaption("");
    } else {
      any = true;
    }
  }
  // Only a tray with at least one job can change to ON.
  if (!any) Label28[index].SetCaption("OFF");
  else Label28[index].SetCaption(caption == "OFF" ? "ON" : "OFF");
}

void PP03::Label27_Click(int index) {
  auto& t = T();
  Command3[6].SetEnabled(false);
  // Index 7 is no tray but the clear switch: armed, it makes the next click on a tray empty that
  // tray instead of filling it.
  if (index == 7) {
    ClearTrayArmed = ClearTrayArmed == 1 ? 0 : 1;
    Label27[7].SetBackColor(ClearTrayArmed == 1 ? 12 : 9);
    return;
  }
  const int16_t b = t.TrayBalanceTable[index];
  if (b != 1 && b != 2) return;
  std::string caption = text::Trim(Label28[index].Caption());
  if ((caption == "OFF" && ClearTrayArmed == 1) || caption == "OK") {
    for (int j = 0; j < 4; ++j) {
      Text1[index * 4 + j].SetText("");
      Label29[index * 4 + j].SetCaption("");
    }
    Label28[index].SetCaption("OFF");
    caption = "OFF";
  }
  // The clear switch works for one click on a tray and is then released, even if that tray was ON
  // and kept its jobs.
  if (ClearTrayArmed == 1) {
    ClearTrayArmed = 0;
    Label27[7].SetBackColor(9);
    return;
  }
  if (caption != "OFF") return;
  const int N = Trays();
  // Balance 2 counts its trays from the other end: with five trays, index 4 uses DCT(90) and index
  // 0 uses DCT(94), while balance 1 uses DCT(40) for index 0. Without a positive entry no jobs are
  // taken.
  const float x = b == 2 ? DCT(89 + (N - index)) : DCT(40 + index);
  if (x > 0) {
    int f = 0;
    // Goes through the twelve pages of 24 rows in order until the four boxes of the tray are
    // filled. f is both the number of jobs placed and the next box, so filling starts at the
    // tray's first box.
    for (int p = 0; p <= 11 && f < 4; ++p) {
      Label1_Click(p);
      for (int i = 0; i <= 23 && f < 4; ++i) {
        const int32_t r = text::CLng(text::Val(Label6[i].Caption()));
        const std::string cls = text::Trim(Label25[i].Caption());
        if (r > 0 && cls == "5") TellRefused(r);
        // Class "0" may go to either balance, "1" only to balance 1 and "2" only to balance 2.
        // Class "5" is reported as refused, and any class but the first three is passed over.
        if (r <= 0 || !(cls == "0" || cls == "1" || cls == "2")) continue;
        if ((cls == "1" && b == 2) || (cls == "2" && b == 1)) continue;
        bool held = false;
        // Compares with the boxes themselves, so that jobs placed earlier in this same pass count
        // as taken too.
        for (int k = 0; k < 28; ++k)
          if (BoxValue(Text1[k]) == r) held = true;
        if (held) continue;
        Text1[index * 4 + f].SetText(text::Format(r, "#0"));
        Label29[index * 4 + f].SetCaption(Label10[i].Caption());
        ++f;
      }
    }
  }
  PP24();
}

// --- buttons --------------------------------------------------------------------------------

void PP03::Command3_Click(int index) {
  auto& t = T();
  auto& sh = PP03shared::S();
  switch (index) {
    case 0:
      // Start clears what an earlier run has left, puts both balances at step 0 and only then sets
      // RunActive, which the timer tests before working a balance.
      for (int e = 30; e <= 35; ++e) DCT(e) = 0;
      MS(10) = 0;
      MS(60) = 0;
      MS(31) = 0;
      MS(81) = 0;
      Label31_Click(2);
      Command3[5].SetEnabled(true);
      StepCells[1] = 0;
      StepCells[21] = 0;
      MS(7) = 1;
      MS(57) = 1;
      RunActive = 1;
      Command3[0].SetEnabled(false);
      break;
    case 1: {
      // Recordings still kept are written now when they can be; those that could not even be
      // kept on the disk are named before the console ends.
      RetryPendingRecords();
      if (!plsdat::G().PendingRecordsSaved && !plsdat::SavePendingRecords()) {
        UnkeptTold = false;
        TellUnkept();
      }
      if (t.CardPrintState[0] > 0) ulistp(2);
      std::string buf;
      // Five digits per count, 12 becoming "00012", because the first activation reads the record
      // back in columns of five.
      for (int k = 1; k <= 4; ++k) buf += text::Format(AccuracyBandCounts[k], "00000");
      vbdat::G().CurrentMessage.SetText80(text::PadRight(buf, 80));
      int16_t m = 2, r = 996, set = 1;
      vbdat::TextStoreFile(m, r, set);
      sh.StatusJobRecord = 0;
      // The requests to the main screen are set before unloading, so they are in place when this
      // window closes.
      t.MainButtonsRequest = 2;
      t.MainReactivateFlag = 1;
      Unload();
      break;
    }
    case 2:
      // The marking mode chosen with Label7 decides what is carried out, and it is dropped
      // afterwards so that a second press does not repeat it.
      if (MarkMode == 6) prints5(0);
      else if (MarkMode == 8) prints5(2);
      MarkMode = 0;
      Label7[6].SetBackColor(0);
      Label7[8].SetBackColor(0);
      break;
    case 3:
      Window("PP11").Show();
      break;
    case 4:
      hubstart::StartHub();
      break;
    case 7:
      Window("tres").Show();
      break;
    case 5:
      // Treats every tray as if its own button had been clicked: six trays with one balance, seven
      // with two. Trays that are ON are therefore not refilled.
      for (int k = 0; k <= (t.BalanceCount == 1 ? 5 : 6); ++k) Label27_Click(k);
      break;
    case 6: {
      // This button has to be enabled anew with Label5[5] before each use, and several other
      // clicks disable it again. Its action covers both queue selectors.
      Command3[6].SetEnabled(false);
      for (int16_t sel : {0, 1}) {
        int16_t mode = 3;
        int32_t rec = 0;
        plsdat::JobQueueFile(mode, rec, sel);
      }
      Label1_Click(0);
      break;
    }
    case 8: {
      int16_t mode = 0, sel = 2;
      int32_t rec = 0;
      plsdat::JobQueueFile(mode, rec, sel);
      // The boxes are filled again from QueueSlotRecords after the queue call, and the job code
      // beside each one is read by its record number.
      for (int k = 0; k < 28; ++k) {
        const int32_t r = t.QueueSlotRecords[k];
        if (r != 0) {
          Text1[k].SetText(text::Format(r, "##0"));
          int16_t m = 1, s0 = 0;
          int32_t rr = r;
          plsdat::JobQueueFile(m, rr, s0);
          Label29[k].SetCaption(text::Trim(plsdat::G().CurrentJob.JobCode()));
        } else {
          Text1[k].SetText("");
        }
      }
      Label1_Click(0);
      break;
    }
    case 9:
      Command3[9].SetEnabled(false);
      break;
    default:
      break;
  }
}

void PP03::Label5_Click(int index) {
  auto& sh = PP03shared::S();
  if (index == 0 || index == 2) {
    int16_t& f = sh.PauseFlags[index == 0 ? 0 : 1];
    // Switches between 0 and 1.
    f = f + 1 >= 2 ? 0 : f + 1;
    Label5[index].SetBackColor(f == 1 ? 12 : 0);
  } else if (index == 1) {
    AutoMergeOn = AutoMergeOn == 1 ? 0 : 1;
    Label5[1].SetBackColor(AutoMergeOn == 1 ? 9 : 0);
    // The button for this action is usable only while the automatic setting is off.
    Command3[8].SetEnabled(AutoMergeOn == 0);
  } else if (index == 5) {
    Command3[6].SetEnabled(true);
  } else if (index == 6) {
    // Presets the range 1 to 24 and selects marking mode 8; Command3[2] then carries it out.
    Text2[2].SetText("1");
    Text2[3].SetText("24");
    Label7_Click(8);
    Command3[2].SetEnabled(true);
  } else if (index == 7) {
    Command3[1].SetEnabled(true);
  }
}

void PP03::Label7_Click(int index) {
  if (index == 6 || index == 8) {
    // Marking modes: a second click on the active mode drops it.
    Command3[6].SetEnabled(false);
    Label7[6].SetBackColor(0);
    Label7[8].SetBackColor(0);
    if (MarkMode == index) {
      MarkMode = 0;
    } else {
      MarkMode = static_cast<int16_t>(index);
      Label7[index].SetBackColor(12);
    }
    return;
  }
  if (index != 2 && index != 3) return;
  Command3[6].SetEnabled(false);
  // This sets the entry to 1 and does not switch it back; Label32_Click toggles the same entries,
  // and Start clears them.
  MS(index == 2 ? 10 : 60) = 1;
  Label7[index].SetBackColor(12);
  const int first = index == 2 ? 0 : 4;
  for (int k = 0; k < 4; ++k) Label22[first + k].SetBackColor(0);
}

void PP03::Label32_Click(int index) {
  if (index != 4 && index != 10) return;
  float& abort = MS(index == 4 ? 10 : 60);
  abort += 1;
  if (abort > 1) abort = 0;
  Label32[index].SetBackColor(abort == 1 ? 12 : 0);
}

void PP03::Label3_Click(int index) {
  for (int k = 0; k <= 3; ++k) Label3[k].SetBackColor(0);
  Label3[index].SetBackColor(9);
  // Requests are numbered from 1, so the four labels give 1 to 4. One label is marked at a time,
  // and the choice enables Command3[9].
  AxisRecoveryRequest = static_cast<int16_t>(index + 1);
  Command3[9].SetEnabled(true);
}

// The trays of a balance that the cup controls look at: trays 1..N owned by the balance (the
// one-balance screen has six trays).
namespace {
std::vector<int> TraysOf(int16_t balance) {
  std::vector<int> list;
  const int n = std::min(Trays(), T().BalanceCount == 1 ? 6 : 7);
  for (int tray = 1; tray <= n; ++tray)
    if (T().TrayBalanceTable[tray - 1] == balance) list.push_back(tray);
  return list;
}
}  // namespace

// Cups marked by hand: with exactly one tray of the balance holding jobs, that tray is armed and
// its cups are taken as set by the operator.
void PP03::Label22_Click(int index) {
  if (index < 0 || index > 7) return;
  const int16_t balance = index < 4 ? 1 : 2;
  if (balance == 2 && T().BalanceCount == 1) return;
  // Refused when the cups are already marked or the balance has not reached step 5.
  if (ManualCupFlag[balance - 1] == 1 || StepCells[balance == 1 ? 1 : 21] < 5) return;
  int found = 0, trays = 0;
  for (int tray : TraysOf(balance)) {
    bool held = false;
    for (int j = 0; j < 4; ++j)
      if (BoxValue(Text1[(tray - 1) * 4 + j]) >= 1) held = true;
    if (held) {
      ++trays;
      found = tray;
    }
  }
  // With no tray or several trays holding jobs it would be unclear which one is meant, so nothing
  // changes.
  if (trays != 1) return;
  Label28[found - 1].SetCaption("ON");
  ManualCupFlag[balance - 1] = 1;
  const int first = balance == 1 ? 0 : 4;
  // The flag applies to the whole tray, so all four cup labels light up whichever was clicked.
  for (int k = 0; k < 4; ++k) Label22[first + k].SetBackColor(12);
}

// Single-cup run: with exactly one box of the balance's trays holding a job, only that cup is
// dispensed.
void PP03::Label30_Click(int index) {
  if (index < 0 || index > 1) return;
  const int16_t balance = static_cast<int16_t>(index + 1);
  if (balance == 2 && T().BalanceCount == 1) return;
  if (StepCells[balance == 1 ? 1 : 21] < 5 || text::Trim(Label30[index].Caption()) != "4") return;
  int count = 0, tray = 0, position = 0;
  for (int t : TraysOf(balance)) {
    // The search stops at the second job found, as more than one already rules out a single-cup
    // run.
    for (int j = 0; j < 4 && count < 2; ++j) {
      if (BoxValue(Text1[(t - 1) * 4 + j]) > 0) {
        ++count;
        tray = t;
        position = j + 1;
      }
    }
    if (count >= 2) break;
  }
  if (count != 1) return;
  // Stored as 1 to 4, the place of the box within its tray.
  SingleCupPosition[balance - 1] = static_cast<int16_t>(position);
  Label28[tray - 1].SetCaption("ON");
  Label30[index].SetCaption("1");
}

// --- status displays ------------------------------------------------------------------------------

void PP03::printa(int16_t balance, int32_t record) {
  // Offsets for the second balance: h for the heading labels, row0 for the component rows, b for
  // MS entries, C for cups and L for the lines, where each balance has 4 cups of 15 lines.
  const int h = balance == 2 ? 7 : 0, row0 = balance == 2 ? 15 : 0;
  const int b = balance == 2 ? 50 : 0, C = balance == 2 ? 4 : 0, L = balance == 2 ? 60 : 0;
  for (int k = 0; k <= 6; ++k) Label18[h + k].SetCaption("");
  for (int i = 0; i < 15; ++i) {
    for (auto* a : {&Label12, &Label13, &Label14, &Label15, &Label16}) (*a)[row0 + i].SetCaption("");
    Label16[row0 + i].SetForeColor(7);
    Label12[row0 + i].SetBackColor(0);
    Label13[row0 + i].SetBackColor(0);
    Label14[row0 + i].SetBackColor(0);
  }
  // The display has been cleared by now, so a record below 1 serves to blank it.
  if (record < 1) return;
  int16_t mode = 1, sel = 0;
  int32_t rec = record;
  plsdat::JobQueueFile(mode, rec, sel);
  // A copy is taken because CurrentJob is shared and the next queue read overwrites it.
  const records::JobRecord job = plsdat::G().CurrentJob;
  Label18[h + 0].SetCaption(text::Trim(job.JobCode()));
  Label18[h + 1].SetCaption(text::Trim(job.Material()));
  Label18[h + 2].SetCaption(text::Format(text::Val(job.TotalBath()), "##0.0"));
  Label18[h + 3].SetCaption(text::Format(text::Val(job.LiquorRatio()), "####0.0"));
  Label18[h + 4].SetCaption(text::Format(text::Val(job.GoodsWeight()), "#0.0#"));
  Label18[h + 5].SetCaption(text::Format(text::Val(job.Volume()), "####0"));
  const int cup = text::CInt(MS(b + 28));
  // Without a cup from 1 to 4 only the job's heading is shown, since the line numbers below depend
  // on the cup.
  if (cup < 1 || cup > 4) return;
  for (int i = 1; i <= 15; ++i) {
    if (!(text::Val(job.Amount(i)) > 0) || text::Trim(job.ComponentCode(i)).empty()) continue;
    const int line = L + (cup - 1) * 15 + i, row = row0 + i - 1;
    Label12[row].SetCaption(text::Trim(job.ComponentCode(i)));
    Label13[row].SetCaption(text::Format(text::Val(job.Amount(i)), "#0.0###"));
    Label14[row].SetCaption(text::Format(LineBottle[line], "##0"));
    Label15[row].SetCaption(text::Format(LineTarget[line], "##0.00"));
    const float rest = LineTarget[line] - LineWeighed[line];
    // A small shortfall on a line already weighed is shown in percent: target 2.00 and weighed
    // 1.97 leave 0.03, which is above 0.025 and within 2 percent, so "1.5%" appears. With 1.98
    // weighed the rest is shown as "0.02".
    if (LineWeighed[line] > 0 && rest > 0.025f && LineTarget[line] > 0 && rest <= 0.02f * LineTarget[line])
      Label16[row].SetCaption(text::Format(rest / LineTarget[line] * 100, "#0.0") + "%");
    else
      Label16[row].SetCaption(text::Format(rest, "#0.00"));
  }
  const int current = text::CInt(MS(b + 27));
  if (current > 0) {
    // Turns the running line number into a row of the cup: 31 gives row 1, and 30 has remainder 0
    // and therefore means row 15.
    int r = current % 15;
    if (r == 0) r = 15;
    for (auto* a : {&Label12, &Label13, &Label14}) (*a)[row0 + r - 1].SetBackColor(9);
  }
  Label18[h + 6].SetCaption(text::Format(JobWaterTarget[C + cup], "###0.0#"));
  Label18[balance == 2 ? 15 : 14].SetCaption(text::Format(JobWaterTarget[C + cup], "###0.0#"));
}

void PP03::ttbb12(int16_t balance) {
  const int b = balance == 2 ? 50 : 0;
  const float now = Now();
  // Keeps the counter within the display: once past 99 s it continues from 9 s.
  if (text::ElapsedSince(MS(b + 1), now) > 99) MS(b + 1) = now - 9;
  Label32[balance == 2 ? 13 : 12].SetCaption(text::Format(text::ElapsedSince(MS(b + 1), now), "##0.0"));
  Label32[balance == 2 ? 15 : 14].SetCaption(text::Format(MS(b + 34), "##0"));
  forms::Label& reading = Label19[balance == 2 ? 8 : 1];
  reading.SetBackColor(text::CInt(MS(b + 0)) == 2 ? 2 : 12);
  reading.SetCaption(text::Format(MS(b + 2), "####0.00"));
  forms::Label& rest = Label19[balance == 2 ? 13 : 6];
  if (!(MS(b + 4) == 1 && RunActive == 1)) {
    rest.SetCaption("-----");
  } else {
    // What is still to come is the target less the gain since the starting weight: target 40,
    // start 100 and reading 112.5 leave 27.5.
    const float r = DCT(b + 1) - (MS(b + 2) - MS(b + 3));
    rest.SetCaption(text::Format(r, "##0.00"));
    auto& bar = Picture1[balance - 1];
    bar.Cls();
    // MS(b + 8) is the divisor of the bar's height and must not be 0. When the rest equals it, the
    // bar's top is at 641.5 + 5773.5 = 6415, its bottom, so there is no height; at a rest of 0 the
    // bar is full.
    if (DCT(b + 1) > 0 && MS(b + 26) == 1 && MS(b + 8) != 0) {
      bar.canvas.Line(0, 541.5, 615, 641.5, forms::QBColor(12), print::LineKind::FilledBox);
      bar.canvas.Line(150, 641.5 + 5773.5 * r / MS(b + 8), 390, 6415, forms::RGB(0, 240, 160),
                      print::LineKind::FilledBox);
    } else {
      rest.SetCaption("---");
    }
  }
  // One blinking state serves both balances; it changes when more than a second has passed,
  // whichever balance is being drawn.
  if (text::ElapsedSince(StepCells[15], now) > 1) {
    StepCells[14] = StepCells[14] == 0 ? 1 : 0;
    StepCells[15] = now;
  }
  Label17[balance == 2 ? 15 : 14].SetForeColor(StepCells[14] == 0 ? 11 : 12);
  if (StatusCode > 0 && text::ElapsedSince(PanelRedraw, now) > PanelPeriod) {
    // The blinking speeds up: the period starts at 1.5 s and loses 0.05 s at each redraw down to
    // 0.3 s. Below 1 s the colour pair changes as well.
    PanelPeriod = std::max(0.3f, PanelPeriod - 0.05f);
    PanelCounter = PanelCounter == 0 ? 1 : 0;
    int16_t colour = PanelPeriod >= 1 ? (PanelCounter == 1 ? 14 : 8) : (PanelCounter == 1 ? 15 : 12);
    PCLS(2, StatusCode, colour, balance);
    PanelRedraw = now;
  }
}

// Action 0 takes the panel of a balance down, action 1 builds it up, and action 2 only repaints
// its text in another colour. StatusCode is cleared here but not set; it has to be set by the
// caller for ttbb12 to keep the panel blinking.
void PP03::PCLS(int16_t action, int16_t code, int16_t colour, int16_t balance) {
  auto& t = T();
  auto& panel = Picture2[balance - 1];
  if (action == 0) {
    // The panel is put away by shrinking it to one unit, after which the covered lines are shown
    // again.
    panel.Move(0, 0, 1, 1);
    panel.Cls();
    CoverLines(balance, false);
    StatusCode = 0;
    return;
  }
  static const struct {
    int16_t code, record;
    double size, x, y;
  } kPanels[] = {{1, 969, 48, 500, 800}, {3, 970, 20, 500, 900}, {4, 971, 44, 250, 800},
                 {5, 972, 20, 200, 900}, {6, 973, 24, 600, 900}};
  const auto* p = std::find_if(std::begin(kPanels), std::end(kPanels), [&](const auto& e) { return e.code == code; });
  // A code without an entry in the table, such as 2, draws nothing.
  if (p == std::end(kPanels)) return;
  const std::string message = Catalogue(p->record);
  if (action == 1) {
    if (code == 3) {
      t.AlarmLength = t.DosingAlarmLength;
      CommandSlot() = 7;
    }
    if (code == 5) CommandSlot() = 7;
    panel.Cls();
    panel.SetBackColor(9);
    panel.SetForeColor(0);
    panel.SetFontSize(p->size);
    panel.SetFontBold(true);
    // Restarts the blinking at its slow pace for the new message.
    PanelRedraw = Now();
    PanelPeriod = 1.5f;
    CoverLines(balance, true);
    // The text is first printed in black and then again in colour, shifted by 30 both ways, which
    // gives it a shadow. Action 2 repeats only the second print at the same place.
    panel.canvas.SetForeColor(forms::QBColor(0));
    panel.canvas.SetCurrentX(p->x);
    panel.canvas.SetCurrentY(p->y);
    panel.canvas.Print(message);
  }
  panel.canvas.SetForeColor(forms::QBColor(colour));
  panel.canvas.SetCurrentX(p->x + 30);
  panel.canvas.SetCurrentY(p->y + 30);
  panel.canvas.Print(message);
}

// The message panel of a balance stands over the first of that balance's component lines, in
// its own half of the screen; the lines it covers are hidden while it is up.
void PP03::CoverLines(int16_t balance, bool up) {
  const int row0 = balance == 2 ? 15 : 0;
  auto& panel = Picture2[balance - 1];
  // The position is taken from the balance's first line, so the panel follows the layout.
  const int left = Label11[row0].Left(), top = Label11[row0].Top();
  if (up) panel.Move(left, top, 5160, 2500);
  for (int r = row0; r < row0 + 15; ++r) {
    // A line is hidden when its top lies above the panel's lower edge, even if it is covered only
    // in part. With up false all fifteen lines become visible.
    const bool covered = up && Label11[r].Top() < top + 2500;
    for (auto* cells : {&Label11, &Label12, &Label13, &Label14, &Label15, &Label16}) (*cells)[r].SetVisible(!covered);
  }
}
