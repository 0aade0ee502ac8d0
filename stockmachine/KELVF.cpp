/*
 * Calibrates metering valves by weighing what they pass for a series of opening times, and also
 * runs repeat-dose, powder and water-flow trials. A click on a run row picks balance, station and
 * seat and loads the stored table. A start button puts step 1 into a run block and starts that
 * run's timer, whose handler is a step machine polling the machine tables. Runs that measure a
 * valve hand over to the loop in Timer3 through MeasureBlock and wait until its step is back at 0.
 * At the end clsscl stops the timers and returns the start buttons.
 */
#include "stockmachine/KELVF.h"

#include "platform/forms/layout.h"

#include <algorithm>
#include <cmath>

#include "common/stockfiles/W901.h"
#include "platform/text/text.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/w900.h"

using namespace machinetables;

namespace {
constexpr int kBlack = 0, kLightGrey = 7, kLightBlue = 9, kLightRed = 12;
// Opening times in seconds, longest first. The order matters: the measurement stops at the first
// row whose average falls below 0.01 g, and getput looks for the shortest usable time just before
// the first weak row.
const char* const kTimes[25] = {"10",   "5",    "2",    "1",    "0.8",  "0.5",  "0.4",  "0.3",  "0.25",
                                "0.2",  "0.18", "0.16", "0.14", "0.12", "0.11", "0.1",  "0.09", "0.08",
                                "0.07", "0.06", "0.05", "0.04", "0.03", "0.02", "0.01"};
// Doses averaged per opening time, more of them for the short times. No value may exceed 7, since
// a row of Label6 has seven result cells and the eighth shows this count.
const int kDoses[25] = {1, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7};
// One row of the run list, index 0 being run 1. The balance is copied into a caption, and
// Label2_Click reads it back from there, so after construction the caption is the working copy.
struct RunRow {
  const char* name;
  int balance;
};
const RunRow kRuns[23] = {{"上冷水 ", 1}, {"加水杯", 1},  {"---", 1},     {"---", 1},    {"上冷水", 2},   {" 加水杯", 2},
                          {"---", 2},     {"", 2},        {"", 3},        {"冷水,熱水", 3}, {"冷 1", 3}, {"冷 2", 3},
                          {"粉狀計量", 4}, {"粉狀計量", 4}, {"粉狀計量", 4}, {"標準杯", 1}, {"標準杯", 1}, {"標準杯", 1},
                          {"標準杯", 2},  {"標準杯", 2},  {"標準杯", 3},  {"標準杯", 3}, {"標準杯", 3}};
float Num(const std::string& s) { return static_cast<float>(text::Val(text::Trim(s))); }
}  // namespace

KELVF::KELVF() : Form("KELVF") {
  SetCaption("校正程式");
  SetSize(19000, 12500);
  for (int i = 0; i < 25; ++i) {
    Label3[i].SetCaption(std::to_string(i + 1));
    Label4[i].SetCaption(kTimes[i]);
    // Cell 8 * i + 7 is data as well as display: Timer3_Timer reads the number of doses from it,
    // and the clearing loops stop at cell 6 to leave it in place.
    Label6[8 * i + 7].SetCaption(std::to_string(kDoses[i]));
  }
  for (int i = 0; i < 24; ++i) Label3[25 + i].SetCaption(std::to_string(i + 1));
  Label8[0].SetCaption("時間");
  Label8[1].SetCaption("計量");
  Label8[3].SetCaption("取杯位");
  Label8[4].SetCaption("校正杯位");
  Label8[5].SetCaption("計量轉盤位置選擇");
  Label8[12].SetCaption("總時間");
  Label8[13].SetCaption("敲時間");
  Label8[14].SetCaption("停時間");
  Label8[16].SetCaption("差 %");
  for (int i = 0; i < 8; ++i) Label9[i].SetCaption(std::to_string(i + 1));
  const char* balances[] = {"天平 1  ( 3200g )", "天平 2  ( 3200g )", "天平 3 ( 3200g )", "天平 4  ( 500g )"};
  for (int i = 0; i < 4; ++i) Label1[4 + i].SetCaption(balances[i]);
  Label1[12].SetCaption("1 or 2");
  Label1[13].SetCaption("1");
  Label1[14].SetCaption("2");
  Label1[27].SetCaption("自動加水");
  Label1[41].SetCaption("是");
  Label1[42].SetCaption("否");
  for (int r = 0; r < 23; ++r) {
    Label2[r].SetCaption(std::to_string(r + 1));
    Label2[23 + r].SetCaption(std::to_string(kRuns[r].balance));
  }
  // Row names beside the run list, on the labels the window uses for nothing else.
  static const int kNameLabels[23] = {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                      28, 29, 31, 32, 33, 34, 35, 36, 37, 38, 39};
  for (int r = 0; r < 23; ++r) Label1[kNameLabels[r]].SetCaption(kRuns[r].name);
  // This box is read as seconds in time mode and as a weight in weight mode and in the powder run.
  Text1[0].SetText("3");
  const char* buttons[] = {"END", "SAVE", "取消", "校正", "起動", "起動"};
  for (int i = 0; i < 6; ++i) Command1[i].SetCaption(buttons[i]);
  Command2[1].SetCaption("急停");
  Command2[2].SetCaption("起動");
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(false);
  Command2[2].SetEnabled(false);
  Layout();
  OnLoad([this] { Form_Load(); });
  OnUnload([this](int& cancel) { Form_Unload(cancel); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Timer2.OnTimer([this] { Timer2_Timer(); });
  Timer3.OnTimer([this] { Timer3_Timer(); });
  Timer4.OnTimer([this] { Timer4_Timer(); });
  Timer5.OnTimer([this] { Timer5_Timer(); });
  Timer6.OnTimer([this] { Timer6_Timer(); });
  Timer7.OnTimer([this] { Timer7_Timer(); });
  Timer8.OnTimer([this] { Timer8_Timer(); });
  Timer9.OnTimer([this] { Timer9_Timer(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
}

void KELVF::Form_Load() {
  CenterOnScreen();
  // Comes first because it also sets balance, station, seat and the stored amounts for run 1. The
  // calls after it fill in the other choices: automatic water on and dosing by weight.
  Label2_Click(0);
  Label1_Click(41);
  Label9_Click(0);
  Label8_Click(1);
  for (int i = 1; i <= StirrerCount(); ++i) T().OutputRequests[static_cast<size_t>(i)] = 1;
  // Boxes 4 to 7 start with MS(37) to MS(40) and feed the powder run, which reads them again
  // before each dose.
  for (int i = 0; i < 4; ++i) Text1[4 + i].SetText(text::Format(MS(37 + i), "#0.0#"));
  Timer1.SetInterval(30);
}

// Whatever closes the window starts the stirrers again.
void KELVF::Form_Unload(int& /*cancel*/) {
  for (int i = 1; i <= StirrerCount(); ++i) T().OutputRequests[static_cast<size_t>(i)] = 0;
  Timer1.SetInterval(0);
}

void KELVF::Timer1_Timer() {
  SetBackColor(T().MachineStopped == 1 ? kLightRed : kLightGrey);
  for (int b = 1; b <= 4; ++b) {
    Label1[b + 7].SetCaption(text::Format(Br(b, 10), "####0.00#"));
    const int status = Whole(Br(b, 8));
    Label1[b + 7].SetBackColor(status >= 0 && status <= 15 ? status : kLightRed);
  }
}

// A nonzero argument locks the start buttons and SAVE and enables cancel. Zero ends whatever is
// running by clearing the steps and stopping Timer2 to Timer9, while Timer1 goes on showing the
// balances. It sends no request to the machine, so the runs ask for homing themselves before they
// call it.
void KELVF::clsscl(int s) {
  if (s != 0) {
    for (int i : {5, 4, 3, 1}) Command1[i].SetEnabled(false);
    Command1[2].SetEnabled(true);
    return;
  }
  RunSteps[1] = 0;
  RunSteps[6] = 0;
  RunSteps[11] = 0;
  RunKind = 0;
  for (forms::Timer* t : {&Timer2, &Timer3, &Timer4, &Timer5, &Timer6, &Timer7, &Timer8, &Timer9}) t->SetInterval(0);
  Command1[2].SetEnabled(false);
  // SAVE is left as it is, because a successful run has enabled it shortly before this call.
  Command1[5].SetEnabled(true);
  Command1[4].SetEnabled(true);
}

// With 0 the captions are written to the table record of the selected run; otherwise that record
// is read and shown. A fresh measurement lives in the Label5 captions until SAVE, so selecting
// another run replaces unsaved amounts.
void KELVF::getput(int s) {
  auto& cal = W901::G().Calibration;
  int16_t rec = SelectedRow;
  if (s == 0) {
    for (int i = 0; i < 25; ++i) {
      cal.SetTime(i + 1, Num(Label4[i].Caption()));
      cal.SetAmount(i + 1, Num(Label5[i].Caption()));
    }
    // The shortest usable time: the row before the first one (from the second on) that gives
    // 0.01 g or less; without one, the shortest time of the table.
    float shortest = Num(Label4[24].Caption());
    // If 0.06 s, at index 19, is the first time to give 0.01 g or less, the stored value is 0.07.
    // The search starts at index 1 so that row i - 1 exists.
    for (int i = 1; i < 25; ++i)
      if (Num(Label5[i].Caption()) <= 0.01f) {
        shortest = Num(Label4[i - 1].Caption());
        break;
      }
    // Entry 26, behind the 25 measured amounts, carries this time rather than a weight.
    cal.SetAmount(26, shortest);
    if (!W901::CalibrationTableFile(2, rec)) forms::MsgBox("ad26.DAT 寫入失敗", forms::vbOKOnly | forms::vbCritical);
    Command1[1].SetEnabled(false);
    return;
  }
  for (int i = 0; i < 25; ++i)
    for (int k = 0; k < 7; ++k) Label6[8 * i + k].SetCaption("");
  W901::CalibrationTableFile(1, rec);
  for (int i = 0; i < 25; ++i) {
    const float a = cal.Amount(i + 1);
    Label5[i].SetCaption(a > 0 ? text::Format(a, "##0.00##") : "-");
  }
}

// Three choices share this handler and are told apart by label number. A balance (4 to 7) also
// decides the station by rewriting n before the next test: balances 2 and 3 continue as label 14,
// station 2, and balances 1 and 4 as label 13, station 1. A station clicked directly leaves the
// balance unchanged.
void KELVF::Label1_Click(int n) {
  if (n >= 4 && n <= 7) {
    for (int i = 4; i <= 7; ++i) Label1[i].SetBackColor(kBlack);
    Label1[n].SetBackColor(kLightBlue);
    SelectedBalance = static_cast<int16_t>(n - 3);
    n = SelectedBalance == 2 || SelectedBalance == 3 ? 14 : 13;
  }
  if (n == 13 || n == 14) {
    Label1[13].SetBackColor(kBlack);
    Label1[14].SetBackColor(kBlack);
    Label1[n].SetBackColor(kLightBlue);
    SelectedStation = static_cast<int16_t>(n == 13 ? 1 : 2);
  } else if (n == 41 || n == 42) {
    Label1[41].SetBackColor(kBlack);
    Label1[42].SetBackColor(kBlack);
    Label1[n].SetBackColor(kLightBlue);
    AutoWaterChoice = n == 41;
  }
}

void KELVF::Label2_Click(int n) {
  // The balance cells of runs 16 to 23 change when clicked: 1 becomes 2, and 2 or 3 becomes 1.
  // Clicking another balance cell just selects its row.
  if (n >= 38 && n <= 45) {
    int v = Whole(Num(Label2[n].Caption())) + 1;
    if (v > 2) v = 1;
    Label2[n].SetCaption(text::Format(v, "0"));
  }
  // The number cell and the balance cell of a row are 23 apart: cell 38 leads to cell 15, which is
  // run 16.
  if (n > 22) n -= 23;
  for (int i = 0; i <= 22; ++i) Label2[i].SetBackColor(kBlack);
  Label2[n].SetBackColor(kLightBlue);
  SelectedRow = static_cast<int16_t>(Num(Label2[n].Caption()));
  RowBalance = static_cast<int16_t>(Num(Label2[n + 23].Caption()));
  // Going through Label1_Click keeps the highlight, SelectedBalance and SelectedStation in step
  // with each other.
  if (RowBalance >= 1 && RowBalance <= 4) Label1_Click(RowBalance + 3);
  // Has to follow the assignment of SelectedRow, which names the record to read.
  getput(1);
  // Runs 1, 2, 5 and 6 show seat 1, the seat their handlers ask for by a fixed number. Other runs
  // start at seat 2 and can be given another one by a click.
  const bool firstSeat = SelectedRow == 1 || SelectedRow == 2 || SelectedRow == 5 || SelectedRow == 6;
  Label9_Click(firstSeat ? 0 : 1);
}

void KELVF::Label8_Click(int n) {
  if (n > 1) return;
  Label8[0].SetBackColor(kBlack);
  Label8[1].SetBackColor(kBlack);
  Label8[n].SetBackColor(kLightBlue);
  DoseMode = static_cast<int16_t>(n == 0 ? 1 : 2);
}

void KELVF::Label9_Click(int n) {
  for (int i = 0; i < 8; ++i) Label9[i].SetBackColor(kBlack);
  SelectedSeat = static_cast<int16_t>(Num(Label9[n].Caption()));
  Label9[n].SetBackColor(kLightBlue);
}

void KELVF::Command1_Click(int index) {
  switch (index) {
    case 0:
      Command1[0].SetEnabled(false);
      Unload();
      // Form_Load does not enable END, so it is switched on here for the next time the window
      // opens.
      Command1[0].SetEnabled(true);
      break;
    case 1:
      getput(0);
      Command1[1].SetEnabled(false);
      Command1[3].SetEnabled(true);
      break;
    case 2:
      clsscl(0);
      break;
    case 3:
    case 4:
    case 5: {
      // The three start buttons share this code. Button 3 chooses its handler by run number and
      // does nothing for runs without one, such as 3 or 13. Button 4 starts the repeat-dose run
      // and button 5 the powder run, whichever row is selected.
      const int r = SelectedRow;
      if (index == 3 && (r == 1 || r == 5 || r == 2 || r == 6)) {
        RunKind = 0;
        RunStation = static_cast<int16_t>(r <= 2 ? 1 : 2);
        Run(RunStation, 1) = 1;
        Run(RunStation, 2) = 0;
        // Runs 1 and 5 measure a filling valve under Timer2, runs 2 and 6 a draining valve under
        // Timer4. Runs 1 and 2 use station 1, runs 5 and 6 station 2.
        const bool top = r == 1 || r == 5;
        RunKind = static_cast<int16_t>(top ? 2 : 4);
        (top ? Timer2 : Timer4).SetInterval(30);
        Label1[30].SetCaption("");
        clsscl(1);
        break;
      }
      if (index == 3 && r == 10) {
        RunStation = 2;
        RunKind = 4;
        Run(1, 1) = 1;
        Run(1, 2) = 0;
        Timer9.SetInterval(30);
        Label1[30].SetCaption("");
        clsscl(1);
        break;
      }
      if (index == 3 && (r == 11 || r == 12)) {
        RunStation = static_cast<int16_t>(r == 11 ? 1 : 2);
        RunKind = 5;
        Run(3, 1) = 1;
        Run(3, 2) = 0;
        // The valve number travels in the block itself, 7 for run 11 and 8 for run 12, and
        // Timer5_Timer hands it to StartMeasurement.
        Run(3, 3) = static_cast<float>(r == 11 ? 7 : 8);
        Timer5.SetInterval(30);
        Label1[30].SetCaption("");
        clsscl(1);
        break;
      }
      if (index == 3 && r >= 16 && r <= 23) {
        // Timer6_Timer works on blocks 1 to 3 and returns at once for another number, hence the
        // clamp.
        RunStation = std::clamp<int16_t>(RowBalance, 1, 3);
        RunKind = 6;
        Run(RunStation, 1) = 1;
        Run(RunStation, 2) = 0;
        Timer6.SetInterval(30);
        Label1[30].SetCaption("");
        clsscl(1);
        break;
      }
      if (index == 5) {
        Run(2, 1) = 1;
        Run(2, 2) = 0;
        Timer7.SetInterval(30);
        Label1[30].SetCaption("");
        clsscl(1);
        break;
      }
      if (index == 4) {
        RunStation = SelectedStation;
        Run(RunStation, 1) = 1;
        Run(RunStation, 2) = 0;
        Timer8.SetInterval(30);
        Label1[30].SetCaption("");
        clsscl(1);
        break;
      }
      break;
    }
    default:
      break;
  }
}

void KELVF::Command2_Click(int index) {
  if (index == 1) {
    // The request stays at 1 until the other button sets it back to 0. The two buttons are enabled
    // in turn, so the enabled one shows which state holds.
    T().StopWordRequest = 1;
    Command2[1].SetEnabled(false);
    Command2[2].SetEnabled(true);
  } else if (index == 2) {
    T().StopWordRequest = 0;
    Command2[1].SetEnabled(true);
    Command2[2].SetEnabled(false);
  }
}

// --- the measurement loop and the valve calibration runs ------------------------------------------

void KELVF::StartMeasurement(int balance, int valve) {
  // Entry 0 marks the loop as busy at once, before Timer3 first fires, so a run that looks for 0
  // on its next tick does not take the end of an earlier measurement for this one. Entry 6 is
  // cleared for the same reason; it later holds 6 for a good end or -9 for too little water.
  MeasureBlock[0] = 1;
  MeasureBlock[3] = static_cast<float>(balance);
  MeasureBlock[4] = static_cast<float>(valve);
  MeasureBlock[6] = 0;
  MeasureBlock[2] = 0;
  Timer3.SetInterval(30);
}

// The measurement loop shared by the calibration runs. A 5 s test dose must move at least 10 g;
// then the opening times are worked through from the longest, a dose being the difference between
// two settled readings. In MeasureBlock entry 1 is the row, 2 the time of the last action, 5 the
// weight before the dose and 7 the doses done in this row.
void KELVF::Timer3_Timer() {
  auto& m = MeasureBlock;
  const int b = std::clamp(Whole(m[3]), 1, 4), v = Whole(m[4]);
  const float w = Weight(b);
  const bool stable = Settled(b);
  auto& t = T();
  // Valve number 9 stands for the valve group, which is finished when entries 1 and 4 of its block
  // have run down. A single valve is finished when its own time has.
  const bool doseDone = v == 9 ? t.ValveGroupBlock[4] <= 0 && t.ValveGroupBlock[1] <= 0 : t.ValveTimes[static_cast<size_t>(v)] <= 0;
  auto dose = [&](float seconds) {
    if (v == 9) {
      t.ValveGroupBlock[1] = seconds;
      t.ValveGroupBlock[2] = seconds;
      t.ValveGroupBlock[3] = 0;
    } else {
      t.ValveTimes[static_cast<size_t>(v)] = seconds;
    }
  };
  // Valves 1 and 2 drain and higher numbers fill, so the subtraction is turned round to make a
  // dose positive: for valve 1, 500 g before and 480 g after give 20.
  const float amount = v > 2 ? w - m[5] : m[5] - w;
  const int step = Whole(m[0]);
  const bool waited = Since(m[2]) > 2;
  auto stamp = [&] { m[2] = static_cast<float>(Now()); };
  const int row = Whole(m[1]);
  switch (step) {
    case 1:
      RowValues.fill(0);
      for (int i = 0; i < 25; ++i) {
        for (int k = 0; k < 7; ++k) Label6[8 * i + k].SetCaption("");
        Label5[i].SetCaption("");
      }
      m[1] = 0;
      m[6] = 0;
      m[0] = 2;
      stamp();
      return;
    case 2:
      if (!waited || !stable) return;
      m[5] = w;
      dose(5);
      m[0] = 3;
      stamp();
      return;
    case 3:
      if (!waited || !stable || !doseDone) return;
      if (amount >= 10) {
        m[1] = 0;
        m[7] = 0;
        m[0] = 4;
      } else {
        m[0] = 98;
      }
      stamp();
      return;
    case 4:
      if (!waited || !stable || !doseDone) return;
      m[5] = w;
      dose(Num(Label4[0].Caption()));
      m[0] = 5;
      stamp();
      return;
    case 5: {
      if (!waited || !stable || !doseDone) return;
      const int done = Whole(m[7]);
      Label6[8 * row + done].SetCaption(text::Format(amount, "##0.00#"));
      m[7] = static_cast<float>(done + 1);
      RowValues[static_cast<size_t>(done + 1)] = amount;
      float sum = 0;
      // Sums just the doses of the current row. Values left from an earlier row lie beyond done +
      // 1 and are not read.
      for (int i = 1; i <= done + 1; ++i) sum += RowValues[static_cast<size_t>(i)];
      const float average = sum / static_cast<float>(done + 1);
      Label5[row].SetCaption(text::Format(average, "##0.00#"));
      int next = row;
      // Row index 2 needs 3 doses: 6.0, 6.2 and 6.1 give 6.1, the dose count returns to 0 and the
      // next dose uses the time at index 3. Until the count is reached, next stays at row and the
      // same time is repeated.
      if (done + 1 == Whole(Num(Label6[8 * row + 7].Caption()))) {
        m[7] = 0;
        next = row + 1;
        m[1] = static_cast<float>(next);
        // Shorter times are not tried once the average is this small; their cells stay empty, and
        // the last average remains on show.
        if (next > 24 || average < 0.01f) {
          m[0] = 6;
          return;
        }
      }
      // The reading that closed this dose opens the next one, so step 5 repeats itself through the
      // rest of the table without a separate weighing.
      m[5] = w;
      dose(Num(Label4[next].Caption()));
      stamp();
      return;
    }
    case 6:
      if (!waited) return;
      // Callers read entry 6 as soon as entry 0 is 0, so both are set in the same tick.
      m[6] = 6;
      m[0] = 0;
      Timer3.SetInterval(0);
      return;
    case 98:
      Label1[30].SetCaption("計量杯水 重量不足  !!");
      t.SetpointRequests[1] = 10;
      t.SetpointRequests[2] = 1;
      t.SetpointRequests[3] = 1;
      m[6] = -9;
      m[0] = 0;
      Timer3.SetInterval(0);
      return;
    default:
      return;
  }
}

// Common end of the Timer2 and Timer4 runs, after success and failure alike. It asks for homing,
// frees the block by setting its step to 0 and gives the start buttons back.
void KELVF::EndRun(int block) {
  int16_t r = 0, done = 0;
  w900::RequestStationHoming(99, 0, r);
  vbdat::RequestAxisHoming(static_cast<int16_t>(Positioner(block)), r, done);
  auto& t = T();
  t.SetpointRequests[1] = 8;
  t.SetpointRequests[2] = 2;
  t.SetpointRequests[3] = 1;
  Run(block, 1) = 0;
  clsscl(0);
}

// Calibrates the filling valve of station r, valve 3 or 5. It notes the balance reading before
// seat 1 is brought, drains the cup if it holds water and then lets the measurement loop fill it.
void KELVF::Timer2_Timer() {
  const int r = RunStation;
  if (r != 1 && r != 2) return;
  const int step = Whole(Run(r, 1));
  Label8[2].SetCaption(text::Format(step, "#0"));
  const float w = Weight(r);
  const bool stable = Settled(r);
  const bool waited = Since(Run(r, 2)) > 2;
  auto stamp = [&] { Run(r, 2) = static_cast<float>(Now()); };
  int16_t refused = 0, done = 0;
  const int lift = CarriageAxis(r), rot = RotationAxis(r);
  switch (step) {
    case 1:
      w900::RequestStationHoming(99, 0, refused);
      vbdat::RequestAxisHoming(static_cast<int16_t>(Positioner(r)), refused, done);
      Run(r, 3) = 0;
      Run(r, 1) = 2;
      stamp();
      return;
    case 2:
      if (!waited || Ax(lift, 6) != 0 || Ax(rot, 1) > 0 || Ax(rot, 5) > 0 || !stable) return;
      // Base for the check in step 3, taken when the axes are at rest and the balance has settled;
      // a reading caught during a movement would shift the result.
      Run(r, 4) = w;
      w900::RequestSeatMove(static_cast<int16_t>(r), 1, 0, refused);
      Run(r, 1) = 3;
      stamp();
      return;
    case 3: {
      if (!waited || Ax(lift, 6) != 2 || Tt(r, 1) > 0 || !stable) return;
      // What remains after subtracting the earlier reading and the expected MS(9) + MS(8) is
      // judged as water. With 0 before and 400 expected, a reading of 650 gives 250 and the cup is
      // drained, while 250 gives -150 and the cup is reported as missing.
      const float d = w - Run(r, 4) - (MS(9) + MS(8));
      if (d < -100) {
        Label1[30].SetCaption("轉盤杯座 計量杯 ?????");
        Run(r, 1) = 99;
      } else if (d > 100) {
        Run(r, 1) = 4;
      } else {
        Run(r, 1) = 6;
      }
      return;
    }
    case 4:
      if (!waited) return;
      T().ValveTimes[static_cast<size_t>(r)] = 10;
      T().ValveTimes[static_cast<size_t>(r + ValveCount())] = 0;
      Run(r, 1) = 5;
      stamp();
      return;
    case 5:
      if (!waited || T().ValveTimes[static_cast<size_t>(r)] > 0) return;
      Run(r, 3) += 1;
      // The first ten drainings lead back to the weighing in step 3. The eleventh ends the run, so
      // a cup that does not get empty cannot keep it going without end.
      Run(r, 1) = Run(r, 3) > 10 ? 99 : 3;
      stamp();
      return;
    case 6:
      if (!waited) return;
      StartMeasurement(r, r == 1 ? 3 : 5);
      Run(r, 1) = 7;
      stamp();
      return;
    case 7:
      // StartMeasurement set entry 0 to 1 in the step before, so 0 means the loop has ended. A
      // result other than 6 closes the run with SAVE still locked.
      if (!waited || MeasureBlock[0] != 0) return;
      if (MeasureBlock[6] == 6) {
        Label1[30].SetCaption("ok");
        Command1[1].SetEnabled(true);
      }
      Run(r, 1) = 99;
      return;
    case 99:
      Timer2.SetInterval(0);
      EndRun(r);
      return;
    default:
      return;
  }
}

// Calibrates the draining valve of station r. That needs water to let out, so the cup is first
// topped up to about 1000 g, unless it already holds 950 g, and then measured through valve r.
void KELVF::Timer4_Timer() {
  const int r = RunStation;
  if (r != 1 && r != 2) return;
  const int step = Whole(Run(r, 1));
  Label8[2].SetCaption(text::Format(step, "#0"));
  const float w = Weight(r);
  const bool stable = Settled(r);
  const bool waited = Since(Run(r, 2)) > 2;
  auto stamp = [&] { Run(r, 2) = static_cast<float>(Now()); };
  int16_t refused = 0, done = 0;
  const int rot = RotationAxis(r);
  switch (step) {
    case 1:
      w900::RequestStationHoming(99, 0, refused);
      vbdat::RequestAxisHoming(static_cast<int16_t>(Positioner(r)), refused, done);
      Run(r, 3) = 0;
      Run(r, 1) = 2;
      stamp();
      return;
    case 2:
      if (!waited || St(r, 1) > 0 || Tt(r, 1) > 0 || Ax(rot, 1) > 0 || Ax(rot, 5) > 0 || !stable) return;
      Run(r, 4) = w;
      w900::RequestSeatMove(static_cast<int16_t>(r), 1, 0, refused);
      Run(r, 1) = 3;
      stamp();
      return;
    case 3: {
      if (!waited || Tt(r, 1) > 0) return;
      const float d = w - Run(r, 4) - (MS(9) + MS(8));
      if (d < -240) {
        Label1[30].SetCaption("轉盤杯座 計量杯 ?????");
        Run(r, 1) = 99;
      } else if (d >= 950) {
        Run(r, 1) = 5;
      } else {
        Tu(r, 3) = static_cast<float>(r == 1 ? 3 : 5);
        // Asks for the missing water alone: with d = 150 the target is the present reading plus
        // 850. Tu(r, 1) follows last, when the other entries are in place, and step 4 waits until
        // it is back at 0.
        Tu(r, 4) = w + 1000 - d;
        Tu(r, 5) = 5;
        Tu(r, 6) = static_cast<float>(r);
        Tu(r, 7) = static_cast<float>(Now());
        Tu(r, 8) = 600;
        Tu(r, 10) = 0;
        Tu(r, 2) = 0;
        Tu(r, 1) = 1;
        Run(r, 1) = 4;
      }
      return;
    }
    case 4:
      if (!waited || Tu(r, 1) > 0) return;
      // -999 is treated as a failed filling: the run ends without measuring.
      if (Tu(r, 10) == -999) {
        MeasureBlock[6] = 0;
        Run(r, 1) = 99;
      } else {
        Run(r, 1) = 5;
      }
      return;
    case 5:
      if (!waited) return;
      // Balance and valve have the same number here, 1 or 2, which is the range Timer3_Timer
      // weighs as a loss.
      StartMeasurement(r, r);
      Run(r, 1) = 6;
      stamp();
      return;
    case 6:
      if (!waited || MeasureBlock[0] != 0) return;
      if (MeasureBlock[6] == 6) {
        Label1[30].SetCaption("ok");
        Command1[1].SetEnabled(true);
      }
      Run(r, 1) = 99;
      return;
    case 99:
      Timer4.SetInterval(0);
      EndRun(r);
      return;
    default:
      return;
  }
}

// Repeat-dose run: 24 doses of one valve (time mode) or one weight-dosing unit (weight mode).
void KELVF::Timer8_Timer() {
  // Entry 3 of the block remembers how the vessel got into place: 0 when a cup was already on the
  // seat, 1 when the run fetched a cup, 2 when it fetched the bottle for balance 3. The steps from
  // 103 on use it to put back what was fetched.
  const int st = RunStation;
  if (st != 1 && st != 2) return;
  const int bal = SelectedBalance;
  const int v = bal == 3 ? 9 : st;
  const int f = bal == 1 ? 0 : 8;
  // The seat half a turn away among eight: seat 2 gives 6 and seat 6 gives 2. A cup is set down or
  // picked up with this seat requested; after setting one down, the selected seat is requested
  // again.
  const int opposite = SelectedSeat + 4 > 8 ? SelectedSeat - 4 : SelectedSeat + 4;
  const int step = Whole(Run(st, 1));
  Label8[2].SetCaption(text::Format(step, "#0"));
  const float w = Weight(bal);
  const bool stable = Settled(bal);
  const bool waited = Since(Run(st, 2)) > 2;
  // With keepStart the old time stays, so the next step does not wait another 2 s. Without it the
  // wait begins anew, as it should after a request was sent.
  auto go = [&](int next, bool keepStart = false) {
    Run(st, 1) = static_cast<float>(next);
    if (!keepStart) Run(st, 2) = static_cast<float>(Now());
  };
  int16_t refused = 0, done = 0;
  auto seat = [&](int n, int mode) { w900::RequestSeatMove(static_cast<int16_t>(st), static_cast<int16_t>(n), static_cast<int16_t>(mode), refused); };
  // Takes the source kind and place, then the destination kind and place, and reorders them, since
  // RequestTransfer wants both kinds before both places.
  auto transfer = [&](int sk, int sp, int dk, int dp, int stop) {
    w900::RequestTransfer(static_cast<int16_t>(st), static_cast<int16_t>(sk), static_cast<int16_t>(dk), static_cast<int16_t>(sp),
                          static_cast<int16_t>(dp), static_cast<int16_t>(stop), refused);
  };
  const int take = Whole(Num(Text1[2].Text())), calCup = Whole(Num(Text1[3].Text()));
  auto& t = T();
  // Stands before the wait below, so the closing requests go out on the next tick.
  if (step == 999) {
    w900::RequestStationHoming(99, 0, refused);
    t.SetpointRequests[1] = 8;
    t.SetpointRequests[2] = 2;
    t.SetpointRequests[3] = 1;
    Run(st, 1) = 0;
    Timer8.SetInterval(0);
    clsscl(0);
    return;
  }
  if (step != 1 && step != 103 && step != 120 && step != 130 && !waited) return;
  const bool stationIdle = St(st, 1) <= 0;
  const bool turntableIdle = Tt(st, 1) <= 0;
  switch (step) {
    case 1:
      w900::RequestStationHoming(99, 0, refused);
      for (int i = 0; i < 24; ++i) Label7[i].SetCaption("");
      Run(st, 3) = 0;
      Run(st, 5) = 0;
      go(2);
      return;
    case 2:
      if (!stationIdle || !stable) return;
      Run(st, 4) = w;
      // Balance 3 needs a calibration-cup position, and balance 4 has no steps in this run; both
      // cases go to the end before a vessel is moved.
      if ((bal >= 3 && calCup == 0) || bal == 4) return go(999, true);
      if (bal == 3) return go(51, true);
      seat(SelectedSeat, 0);
      return go(3);
    case 3: {
      if (!turntableIdle || !stable) return;
      const float d = w - Run(st, 4) - (MS(9) + MS(8));
      if (std::fabs(d) > 100) {
        Label1[30].SetCaption("轉盤杯座 沒計量杯 ");
        seat(opposite, 4);
        return go(4);
      }
      return go(101, true);
    }
    case 4:
      if (!turntableIdle) return;
      transfer(1, take, 3, f + 5, 0);
      return go(5);
    case 5:
      if (!stationIdle) return;
      seat(SelectedSeat, 0);
      return go(6);
    case 6:
      if (!turntableIdle) return;
      Run(st, 3) = 1;
      return go(101, true);
    case 51:
      if (!turntableIdle || !stable) return;
      Run(st, 4) = w;
      // The bottle is judged by its weight over this reading. With more than 10 g on the balance,
      // the run halts in step 99 until it is cancelled.
      if (std::fabs(w) > 10) {
        Label1[30].SetCaption(" 請將天平歸零");
        return go(99);
      }
      transfer(1, take, 7, 1, 0);
      return go(52);
    case 52: {
      if (!stationIdle || !stable) return;
      const float d = w - Run(st, 4) - MS(9);
      if (d > 100) {
        Label1[30].SetCaption("計量杯內有液水  !!");
        return go(201);
      }
      if (d < -100) {
        Label1[30].SetCaption("計量杯  ??");
        return go(201);
      }
      w900::RequestAxisMove(t.SettingsXXLong[5], 17, refused);
      // A refused move leaves the step unchanged, so the request is repeated on a later tick.
      // Going on regardless would start the next transfer without axis 17 having been sent to its
      // position.
      if (refused == 0) go(53);
      return;
    }
    case 53:
      if (!stationIdle) return;
      transfer(1, calCup, 0, 0, 8);
      return go(54);
    case 54:
      if (!stationIdle) return;
      Run(st, 3) = 2;
      return go(101, true);
    case 101: {
      const float value = Num(Text1[0].Text());
      // In time mode the run opens the valve itself and weighs before and after. In weight mode it
      // hands the target to the Dz block and later takes the amount from Dz(st, 6). Dz(st, 1) is
      // written last, when the values it depends on are in place.
      if (DoseMode == 1) {
        if (!stable) return;
        Run(st, 4) = w;
        if (v == 9) {
          t.ValveGroupBlock[1] = value;
          t.ValveGroupBlock[2] = value;
          t.ValveGroupBlock[3] = 0;
        } else {
          t.ValveTimes[static_cast<size_t>(v)] = value;
        }
      } else {
        Dz(st, 3) = static_cast<float>(v);
        Dz(st, 4) = static_cast<float>(bal);
        Dz(st, 5) = value;
        Dz(st, 6) = 0;
        Dz(st, 7) = 0.02f;
        Dz(st, 8) = 120;
        Dz(st, 9) = 0.01f;
        Dz(st, 10) = 0;
        // The calibration row is the selected row of the run list (its number is the code),
        // named only for a run with a calibration-cup position; without one the unit keeps
        // the row it had.
        if (calCup >= 1) Dz(st, 14) = static_cast<float>(SelectedRow);
        Dz(st, 1) = 1;
      }
      return go(102);
    }
    case 102: {
      float amount = 0;
      if (DoseMode == 1) {
        const bool valveDone = v == 9 ? t.ValveGroupBlock[1] <= 0 : t.ValveTimes[static_cast<size_t>(v)] <= 0;
        if (!valveDone || !stable) return;
        amount = v > 2 ? w - Run(st, 4) : Run(st, 4) - w;
      } else {
        if (Dz(st, 1) > 0) return;
        amount = Dz(st, 6);
      }
      const int n = Whole(Run(st, 5));
      if (n >= 0 && n < 24) Label7[n].SetCaption(text::Format(amount, "##0.00#"));
      Run(st, 5) = static_cast<float>(n + 1);
      // Doses count from 0 to 23: after the 24th, n + 1 is 24 and the vessel is put back. The old
      // time is kept, so the next dose needs no further 2 s wait.
      return go(n + 1 > 23 ? 103 : 101, true);
    }
    case 103:
      // A cup that stood on the seat before the run stays there; a fetched vessel goes back to its
      // take place.
      if (Run(st, 3) == 0) return go(202, true);
      return go(bal > 2 ? 130 : 120, true);
    case 120:
      seat(opposite, 4);
      return go(121);
    case 121:
      if (!turntableIdle) return;
      t.StationBlocks[0] = 0;
      // Step 4 in reverse, with source and destination exchanged.
      transfer(3, f + 5, 1, take, 0);
      return go(122);
    case 122:
      if (!stationIdle) return;
      return go(202, true);
    case 130:
      transfer(1, calCup, 0, 0, 0);
      vbdat::RequestAxisHoming(17, refused, done);
      return go(131);
    case 131:
      if (!stationIdle || Ax(17, 6) != 0) return;
      transfer(7, 0, 1, take, 0);
      return go(202);
    case 202:
      if (!stationIdle) return;
      w900::RequestStationHoming(99, 0, refused);
      return go(203);
    case 203:
      if (!stationIdle) return;
      return go(999, true);
    default:
      return;  // 99 and 201: the run halts until "取消"
  }
}

bool KELVF::StoreWaterAmount(int16_t record, float grams) {
  // Fixed-width text, so 12.5 is stored as "012.50". The caller learns from the return value
  // whether the record was written.
  W901::G().Setting.SetValue(text::Format(grams, "000.00"));
  int16_t r = record;
  return W901::SettingFile(2, r, 33);
}

// Water-flow run: cold and hot water for 20 s each into the metering bottle on balance 3.
void KELVF::Timer9_Timer() {
  // Steps 5 to 9 and 10 to 14 are one sequence, run for cold and then for hot water: move axis 18
  // to the filling position, open the valve, move back, return the bottle to balance 3 and weigh.
  // The shared cases tell the two rounds apart by the step number.
  const int step = Whole(Run(1, 1));
  Label8[2].SetCaption(text::Format(step, "#0"));
  const float w = Weight(3);
  const bool stable = Settled(3);
  const bool waited = Since(Run(1, 2)) > 2;
  auto go = [&](int next) {
    Run(1, 1) = static_cast<float>(next);
    Run(1, 2) = static_cast<float>(Now());
  };
  int16_t refused = 0;
  auto& t = T();
  auto transfer = [&](int sk, int sp, int dk, int dp) {
    w900::RequestTransfer(2, static_cast<int16_t>(sk), static_cast<int16_t>(dk), static_cast<int16_t>(sp),
                          static_cast<int16_t>(dp), 0, refused);
  };
  auto axis18 = [&](int i) { w900::RequestAxisMove(t.SettingsXXLong[static_cast<size_t>(i)], 18, refused); };
  const bool station = St(2, 1) <= 0;
  const bool axisIdle = Ax(18, 1) <= 0 && Ax(18, 5) <= 0;
  if (step == 999) return;  // halted until "取消"
  if (step != 18 && !waited) return;
  switch (step) {
    case 1:
      w900::RequestStationHoming(99, 0, refused);
      return go(2);
    case 2: {
      if (!station || !stable) return;
      t.ValveTimes[9] = 5;
      t.ValveTimes[10] = 5;
      axis18(8);
      Run(1, 4) = w;
      if (Whole(Num(Text1[2].Text())) == 0) return go(999);
      return go(3);
    }
    case 3:
      transfer(1, Whole(Num(Text1[2].Text())), 7, 1);
      return go(4);
    case 4: {
      if (!station || !stable) return;
      // The reading from before the bottle was fetched and the expected MS(9) are taken off; a
      // rest of up to 100 g either way is accepted. The bottle's real weight then becomes the base
      // for the first water amount.
      const float d = w - Run(1, 4) - MS(9);
      if (d > 100) {
        Label1[30].SetCaption("計量瓶內有液水  !!");
        return go(999);
      }
      if (d < -100) {
        Label1[30].SetCaption("計量瓶  ??");
        return go(999);
      }
      Run(1, 4) = w;
      transfer(7, 0, 8, 1);
      return go(5);
    }
    case 5:
    case 10:
      if (!station) return;
      axis18(10);
      return go(step + 1);
    case 6:
    case 11:
      if (!axisIdle) return;
      // Valve 9 in step 6, valve 10 in step 11. The following step waits until the same entry has
      // run down.
      t.ValveTimes[step == 6 ? 9 : 10] = 20;
      return go(step + 1);
    case 7:
    case 12:
      if (t.ValveTimes[step == 7 ? 9 : 10] > 0) return;
      axis18(8);
      return go(step + 1);
    case 8:
    case 13:
      if (!axisIdle) return;
      transfer(8, 0, 7, 1);
      return go(step + 1);
    case 9:
    case 14: {
      if (!station || !stable) return;
      const float d = w - Run(1, 4);
      if (!StoreWaterAmount(step == 9 ? 27 : 28, d)) Label1[30].SetCaption("CC33.DAT 寫入失敗");
      Label6[step == 9 ? 0 : 1].SetCaption(text::Format(d, "000.00"));
      // The hot water is weighed on top of the cold: 300 g for the bottle, 420 g after cold and
      // 530 g after hot give 120 and 110. Without the new base the second amount would come out as
      // 230.
      Run(1, 4) = w;
      // After each weighing the bottle goes back to place 8: after the hot water to be poured
      // out there before it returns to its take-cup place (a transfer from the empty place 8
      // would lower the hand onto the bottle standing at place 7 and leave it there).
      transfer(7, 0, 8, 1);
      return go(step + 1);
    }
    case 15:
      if (!station) return;
      Run(1, 5) = static_cast<float>(Now());
      axis18(9);
      return go(16);
    case 16:
      // The 8 s count from the move request in step 15, so travel time is part of them, and the
      // axis must also have stopped.
      if (!axisIdle || Since(Run(1, 5)) < 8) return;
      axis18(8);
      return go(17);
    case 17:
      if (!axisIdle) return;
      transfer(8, 0, 1, Whole(Num(Text1[2].Text())));
      return go(18);
    case 18:
      if (!station) return;
      w900::RequestStationHoming(99, 0, refused);
      t.SetpointRequests[1] = 8;
      t.SetpointRequests[2] = 2;
      t.SetpointRequests[3] = 1;
      Run(1, 1) = 0;
      Timer9.SetInterval(0);
      clsscl(0);
      return;
    default:
      return;
  }
}

// Powder run: 24 doses of timed unit 4 (the valve group) on balance 4.
void KELVF::Timer7_Timer() {
  // TimedUnitGroup[0] counts the doses of this run and Run(2, 5) keeps the weight from before the
  // current one.
  const int step = Whole(Run(2, 1));
  Label8[2].SetCaption(text::Format(step, "#0"));
  const float w = Weight(4);
  const bool stable = Settled(4);
  const bool waited = Since(Run(2, 2)) > 2;
  auto go = [&](int next, bool keep = false) {
    Run(2, 1) = static_cast<float>(next);
    if (!keep) Run(2, 2) = static_cast<float>(Now());
  };
  int16_t refused = 0;
  auto& t = T();
  const bool station = St(2, 1) <= 0;
  if (step != 99 && !waited) return;
  switch (step) {
    case 1:
      w900::RequestStationHoming(99, 0, refused);
      for (int i = 0; i < 24; ++i) Label7[i].SetCaption("");
      t.TimedUnitGroup[0] = 0;
      return go(2);
    case 2:
      if (Tt(2, 1) > 0) return;
      w900::RequestTransfer(2, 1, 6, static_cast<int16_t>(Whole(Num(Text1[2].Text()))), 1, 0, refused);
      return go(3);
    case 3:
      if (!station) return;
      w900::RequestAxisMove(t.SettingsXXLong[6], 17, refused);
      if (refused == 0) go(4);
      return;
    case 4:
      if (!station) return;
      w900::RequestTransfer(2, 2, 0, static_cast<int16_t>(Whole(Num(Text1[3].Text()))), 0, 8, refused);
      return go(5);
    case 5:
      if (!station || !stable) return;
      Run(2, 5) = w;
      for (int i = 1; i <= 3; ++i) t.TimedUnitGroup[static_cast<size_t>(i)] = Num(Text1[3 + i].Text());
      Tu(4, 3) = 9;
      // Powder from earlier doses is still on the balance, so the target is counted from the
      // present reading: with 12.4 shown and 3 in the box it is 15.4, and step 6 reports the gain
      // over 12.4.
      Tu(4, 4) = w + Num(Text1[0].Text());
      Tu(4, 5) = Num(Text1[7].Text());
      Tu(4, 6) = 4;
      Tu(4, 7) = static_cast<float>(Now());
      Tu(4, 8) = 120;
      Tu(4, 10) = 0;
      Tu(4, 2) = 0;
      // Written after the other entries, because step 6 takes a value of 0 here as the end of the
      // dose.
      Tu(4, 1) = 1;
      return go(6);
    case 6: {
      if (Tu(4, 1) > 0 || !stable) return;
      const int n = Whole(t.TimedUnitGroup[0]);
      if (n >= 0 && n < 24) Label7[n].SetCaption(text::Format(w - Run(2, 5), "##0.00#"));
      t.TimedUnitGroup[0] = static_cast<float>(n + 1);
      if (n + 1 > 23) {
        Command1[1].SetEnabled(true);
        return go(99);
      }
      return go(5, true);
    }
    case 99:
      w900::RequestStationHoming(99, 0, refused);
      t.SetpointRequests[1] = 8;
      t.SetpointRequests[2] = 2;
      t.SetpointRequests[3] = 1;
      Run(2, 1) = 0;
      Timer7.SetInterval(0);
      clsscl(0);
      return;
    default:
      return;
  }
}

// Standard-cup run: a standard cup (balances 1, 2) or the metering bottle (balance 3) is
// filled and its outlet measured with the measurement loop.
void KELVF::Timer6_Timer() {
  // RunStation comes from the row's balance and picks the block, while SelectedBalance picks the
  // valve and the route. Balances 1 and 2 use a cup on a turntable seat, steps 3 to 7 and 102 to
  // 104; balance 3 uses the bottle, steps 51 to 54 and 201 to 204. Both routes meet at step 101,
  // where the measurement starts.
  const int st = RunStation;
  if (st < 1 || st > 3) return;
  const int bal = SelectedBalance;
  const int v = bal == 3 ? 9 : (st == 1 ? 1 : 2);
  const int carrier = bal == 3 ? 2 : 1;
  const int f = bal == 1 ? 0 : 8;
  const int opposite = SelectedSeat + 4 > 8 ? SelectedSeat - 4 : SelectedSeat + 4;
  const int step = Whole(Run(st, 1));
  Label8[2].SetCaption(text::Format(step, "#0"));
  const float w = Weight(std::clamp(bal, 1, 4));
  const bool stable = Settled(std::clamp(bal, 1, 4));
  const bool waited = Since(Run(st, 2)) > 2;
  auto go = [&](int next, bool keep = false) {
    Run(st, 1) = static_cast<float>(next);
    if (!keep) Run(st, 2) = static_cast<float>(Now());
  };
  int16_t refused = 0, done = 0;
  auto& t = T();
  // Three blocks share two turntables here, so block 3 is mapped to turntable 2 to keep the index
  // valid, and turntableIdle does not hold that block up.
  const int tt = std::min(st, 2);
  const bool turntableIdle = st > 2 || Tt(tt, 1) <= 0;
  auto seat = [&](int n, int mode) { w900::RequestSeatMove(static_cast<int16_t>(tt), static_cast<int16_t>(n), static_cast<int16_t>(mode), refused); };
  auto transfer = [&](int s, int sk, int sp, int dk, int dp, int extra) {
    w900::RequestTransfer(static_cast<int16_t>(s), static_cast<int16_t>(sk), static_cast<int16_t>(dk), static_cast<int16_t>(sp),
                          static_cast<int16_t>(dp), static_cast<int16_t>(extra), refused);
  };
  const int take = Whole(Num(Text1[2].Text())), calCup = Whole(Num(Text1[3].Text()));
  const float change = st <= 2 ? Tt(tt, 5) : 0;
  if (step == 999) {
    w900::RequestStationHoming(99, 0, refused);
    t.SetpointRequests[1] = 8;
    t.SetpointRequests[2] = 2;
    t.SetpointRequests[3] = 1;
    Run(st, 1) = 0;
    Timer6.SetInterval(0);
    clsscl(0);
    return;
  }
  if (!waited) return;
  const bool loopIdle = MeasureBlock[0] == 0;
  switch (step) {
    case 1:
      w900::RequestStationHoming(99, 0, refused);
      return go(2);
    case 2: {
      const int rot = RotationAxis(tt);
      // The seat is requested when the rotation axis and the four listed axes are idle; otherwise
      // the step is tried again on the next tick.
      for (int a : {rot, 9, 10, 13, 14})
        if (!Idle(a)) return;
      if (St(carrier, 1) > 0 || !turntableIdle) return;
      if ((bal >= 3 && calCup == 0) || bal == 4) return go(999, true);
      if (bal == 3) return go(51, true);
      seat(SelectedSeat, 99);
      return go(3);
    }
    case 3:
      if (!turntableIdle) return;
      // This run wants an empty seat: a reading within 200 g of MS(8) lets it fetch a cup. Other
      // readings are taken as a cup already standing there, which is put away through steps 102 to
      // 104, and the run ends without measuring.
      if (std::fabs(change - MS(8)) <= 200) {
        seat(opposite, 4);
        return go(4);
      }
      CupWarning = 1;
      Label1[30].SetCaption("轉盤杯座  計量杯 ???");
      return go(102, true);
    case 4:
      if (!turntableIdle) return;
      transfer(1, 1, take, 3, f + 5, 0);
      return go(5);
    case 5:
      if (St(1, 1) > 0 || !Idle(StationLift(tt))) return;
      seat(SelectedSeat, 0);
      return go(6);
    case 6: {
      if (!turntableIdle) return;
      const float d = change - (MS(9) + MS(8));
      if (std::fabs(d) > 100) {
        Label1[30].SetCaption("轉盤杯座 計量杯 ?????");
        return go(999, true);
      }
      Tu(tt, 3) = static_cast<float>(tt == 1 ? 3 : 5);
      // Fills to 1000 g over the expected cup weight: a cup that reads 30 g too much counts as
      // holding 30 g already, and the target is 970 above the present reading.
      Tu(tt, 4) = w + 1000 - d;
      Tu(tt, 5) = 5;
      Tu(tt, 6) = static_cast<float>(bal);
      Tu(tt, 7) = static_cast<float>(Now());
      Tu(tt, 8) = 600;
      Tu(tt, 10) = 0;
      Tu(tt, 2) = 0;
      Tu(tt, 1) = 1;
      return go(7, true);
    }
    case 7:
      if (Tu(tt, 1) > 0) return;
      if (Tu(tt, 10) == -999) {
        MeasureBlock[6] = 0;
        return go(999, true);
      }
      Run(st, 3) = 1;
      return go(101, true);
    case 51:
      if (!stable) return;
      Run(st, 4) = w;
      if (std::fabs(w) > 10) {
        Label1[30].SetCaption(" 請將天平歸零");
        return go(99);
      }
      transfer(2, 1, take, 7, 1, 0);
      return go(52);
    case 52: {
      if (St(2, 1) > 0 || !stable) return;
      const float d = w - Run(st, 4) - MS(9);
      if (d > 100) {
        Label1[30].SetCaption("計量瓶內有液水  !!");
        return go(201, true);
      }
      if (d < -100) {
        Label1[30].SetCaption("計量瓶  ??");
        return go(201, true);
      }
      w900::RequestAxisMove(t.SettingsXXLong[5], 17, refused);
      if (refused == 0) go(53);
      return;
    }
    case 53:
      if (!Idle(17)) return;
      transfer(2, 1, calCup, 0, 0, 8);
      return go(54);
    case 54:
      if (St(2, 1) > 0) return;
      Run(st, 3) = 2;
      return go(101, true);
    case 101:
      StartMeasurement(std::clamp(bal, 1, 4), v);
      // StartMeasurement has just made the loop busy, so the next step can follow without a new
      // time: it waits for loopIdle, which stays false until the measurement is over.
      return go(Run(st, 3) != 2 ? 102 : 201, true);
    case 102:
      if (!loopIdle) return;
      if (bal < 3) {
        seat(opposite, 4);
        return go(103);
      }
      return go(201, true);
    case 103:
      if (!turntableIdle) return;
      t.StationBlocks[0] = 0;
      transfer(1, 3, f + 5, 1, take, 0);
      return go(104);
    case 104:
      if (St(1, 1) > 0) return;
      // Set in step 3 for an occupied seat. It is cleared for the next run, and step 998 is passed
      // over because there is no measurement to judge.
      if (CupWarning == 1) {
        CupWarning = 0;
        return go(999, true);
      }
      return go(998, true);
    case 201:
      if (!loopIdle) return;
      vbdat::RequestAxisHoming(17, refused, done);
      // A refused homing is requested again on a later tick, before the transfer is sent.
      if (refused != 0) return;
      transfer(2, 1, 0, 1, calCup, 0);
      return go(202);
    case 202:
      if (St(2, 1) > 0 || Ax(17, 6) != 0) return;
      transfer(2, 7, 0, 1, take, 0);
      return go(203);
    case 203:
      if (St(2, 1) > 0) return;
      w900::RequestStationHoming(99, 0, refused);
      return go(204);
    case 204:
      if (St(2, 1) > 0) return;
      return go(999, true);
    case 998:
      if (!loopIdle) return;
      if (MeasureBlock[6] == 6) {
        Label1[30].SetCaption("ok");
        Command1[1].SetEnabled(true);
      }
      // Cleared after use, so that this result is not read again as that of a later run.
      MeasureBlock[6] = 0;
      return go(999, true);
    default:
      return;  // 99: halted until "取消"
  }
}

// Balance-3 bottle run: the metering bottle on place 7 (balance 3), carried by station 2, and
// the measurement loop on cold-water valve 7 or 8. Block 3 of RunSteps; k 3 holds the valve.
void KELVF::Timer5_Timer() {
  const int step = Whole(Run(3, 1));
  Label8[2].SetCaption(text::Format(step, "#0"));
  const float w = Weight(3);
  const bool stable = Settled(3);
  const bool waited = Since(Run(3, 2)) > 2;
  auto go = [&](int next) {
    Run(3, 1) = static_cast<float>(next);
    Run(3, 2) = static_cast<float>(Now());
  };
  int16_t refused = 0, done = 0;
  auto& t = T();
  const int take = Whole(Num(Text1[2].Text()));
  auto transfer = [&](int sk, int sp, int dk, int dp) {
    w900::RequestTransfer(2, static_cast<int16_t>(sk), static_cast<int16_t>(dk), static_cast<int16_t>(sp),
                          static_cast<int16_t>(dp), 0, refused);
  };
  if (step == 999) {
    w900::RequestStationHoming(99, 0, refused);
    vbdat::RequestAxisHoming(17, refused, done);
    t.SetpointRequests[1] = 8;
    t.SetpointRequests[2] = 2;
    t.SetpointRequests[3] = 1;
    Run(3, 1) = 0;
    Timer5.SetInterval(0);
    clsscl(0);
    return;
  }
  if (!waited) return;
  switch (step) {
    case 1:
      w900::RequestStationHoming(99, 0, refused);
      vbdat::RequestAxisHoming(18, refused, done);
      return go(2);
    case 2:
      // Nothing has been fetched yet, so the run can go straight to the end. From step 3 on the
      // bottle has left its place, and a failure goes through step 6, which carries it back.
      if (take == 0) {
        MeasureBlock[6] = 0;
        return go(999);
      }
      if (!Idle(17) || !stable || St(2, 1) > 0) return;
      Run(3, 4) = w;
      transfer(1, take, 7, 1);
      return go(3);
    case 3: {
      if (St(2, 1) > 0 || !stable) return;
      const float d = w - Run(3, 4) - MS(9);
      if (d > 100 || d < -100) {
        Label1[30].SetCaption(d > 100 ? "計量瓶內有液水  !!" : "計量瓶  ??");
        return go(6);
      }
      w900::RequestAxisMove(t.SettingsXXLong[10], 18, refused);
      return go(4);
    }
    case 4:
      if (!Idle(18)) return;
      // Both possible valves, 7 and 8, are above 2 and are therefore weighed as a gain.
      StartMeasurement(3, Whole(Run(3, 3)));
      return go(5);
    case 5:
      if (MeasureBlock[0] != 0) return;
      // Axis 18 is sent home before the result is looked at, since the bottle has to be carried
      // back after a failed measurement too.
      vbdat::RequestAxisHoming(18, refused, done);
      if (MeasureBlock[6] == 6) {
        Label1[30].SetCaption("ok");
        Command1[1].SetEnabled(true);
      }
      return go(6);
    case 6:
      if (St(2, 1) > 0) return;
      transfer(7, 0, 1, take);
      return go(7);
    case 7:
      if (St(2, 1) > 0) return;
      return go(999);
    default:
      return;
  }
}
