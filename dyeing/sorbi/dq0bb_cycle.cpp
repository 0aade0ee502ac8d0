// The pot run cycle of the main screen: the start-up sequence, the running tick with the cup
// transfer selection and the carriage-set services, each pot's heating run, the resume after a
// restart, the direct loading of a pot and the program curves.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/controllerframe.h"
#include "dyeing/sorbi/PLC999.h"
#include "dyeing/sorbi/SORBI.h"
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/dq0bb.h"
#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/text/text.h"

using namespace sorbi;

namespace {
std::string F(double v, const char* mask) { return text::Format(v, mask); }
size_t Z(int v) { return static_cast<size_t>(v); }
}  // namespace

// StartupState picks one of two paths: below 4 the tick moves the start-up sequence on, from 4 it
// runs the pots. The status line is renewed after either, so drive and disk messages show during
// the start-up too.
void dq0bb::Timer1_Timer() {
  forms::DoEvents();
  if (StartupState < 4)
    StartupStep();
  else
    RunningTick();
  ShowStatus();
}

// The status line: the controller that does not answer, drives whose position is not known,
// run records, logs and snapshots that did not reach the disk; empty while all is well.
void dq0bb::ShowStatus() {
  auto& t = T();
  StatusFacts f;
  if (LinkMade() && Link().LineSilent()) f.silentPort = static_cast<int>(t.PlcWordBuffer[0]);
  for (int n = 1; n <= 14; ++n)
    if (t.StationPositionUnknown[Z(n)]) f.unknownDrives.push_back(n);
  // More than one archive of the same pot can be waiting; the search keeps its number from
  // appearing twice in one list.
  auto add = [](std::vector<int>& list, int p) {
    if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
  };
  for (const auto& a : t.PendingArchives) add(f.archive, a.pot);
  for (int p = 1; p <= 8; ++p) {
    if (t.LogWriteFailed[Z(p)]) add(f.logs, p);
    if (t.SnapshotWriteFailed[Z(p)]) add(f.snapshots, p);
  }
  for (int p = 1; p <= 8; ++p) {
    // Taken by reference, so a note that no longer applies is cleared in the member itself, not
    // just left out of this tick's text. Note 2 falls away once the pot's program state is 1 or
    // more.
    int& note = ResumeNote[Z(p)];
    if (note == 1 && !Command1[7].Enabled() && ResumeRequest[1] == 0) note = 0;  // no longer offered
    if (note == 2 && t.PotProgramState[Z(p)] >= 1) note = 0;
    if (note == 1) add(f.resumable, p);
    if (note == 2) add(f.old, p);
  }
  // Set when the facts change, not on every tick.
  const std::string words = StatusWords(f);
  if (words != StatusShown) {
    StatusShown = words;
    StatusLine.SetCaption(words);
  }
}

// Makes one line for each kind of fact present and joins them with line breaks. The text depends
// on the argument alone, so equal facts give equal words and ShowStatus can tell a change by
// comparing strings.
std::string dq0bb::StatusWords(const StatusFacts& f) {
  auto list = [](const std::vector<int>& v, const char* mask) {
    std::string s;
    for (int n : v) s += (s.empty() ? "" : ", ") + F(n, mask);
    return s;
  };
  std::vector<std::string> lines;
  if (f.silentPort > 0) lines.push_back(controllerframe::SilentLineText(f.silentPort));
  if (const std::string stations = list(f.unknownDrives, "000"); !stations.empty())
    lines.push_back("驅動 " + stations + " 位置不明 Drive " + stations +
                    ": position not known (homing made no progress) until it homes");
  if (!f.archive.empty())
    lines.push_back("歷史紀錄未存 Run history not written (disk full?): pot " + list(f.archive, "0") +
                    "; log kept, retried every 10 s");
  if (!f.logs.empty()) lines.push_back("溫度紀錄未存 Temperature log not written: pot " + list(f.logs, "0"));
  if (!f.snapshots.empty())
    lines.push_back("運轉狀態未存 Run state not saved: pot " + list(f.snapshots, "0") + "; a restart cannot resume it");
  if (!f.resumable.empty()) lines.push_back("按「恢復」續跑 Pot " + list(f.resumable, "0") + ": its run can go on, press 恢復");
  if (!f.old.empty())
    lines.push_back("運轉狀態太舊 Pot " + list(f.old, "0") + ": run state older than 30 min, not resumed; its cups are not known");
  std::string words;
  for (const auto& l : lines) words += (words.empty() ? "" : "\n") + l;
  return words;
}

// No state waits in a loop: it starts its movements, notes the time and leaves it to a later tick
// to test whether they have ended. The timer is therefore not held up, and at most one state is
// passed per tick.
void dq0bb::StartupStep() {
  auto& t = T();
  Label4[20].SetCaption(F(StartupState, "0"));
  Label4[17].SetCaption(F(t.TurntableRequests[1], "0"));
  const double now = Now();
  const int pots = t.PotCounts[0];
  switch (StartupState) {
    case 0:
      t.TurntableRequests[3] = 1;
      t.TurntableRequests[1] = 1;
      // The second carriage set is used only when PotCounts[2] is above 0. Its turntable requests
      // lie five elements after those of the first set, so 1 and 3 become 6 and 8; movbt12 reckons
      // the same offset as 5 * (s - 1).
      if (t.PotCounts[2] > 0) {
        t.TurntableRequests[8] = 1;
        t.TurntableRequests[6] = 1;
      }
      StartupStepTime = now;
      StartupState = 1;
      break;
    case 1:
      // A request that is back at 0 or below counts as finished. The second set's request is
      // waited for only when that set exists.
      if (t.TurntableRequests[1] <= 0 && (t.PotCounts[2] <= 0 || t.TurntableRequests[6] <= 0)) {
        for (int p = 1; p <= pots; ++p) {
          Link().bbbeee(static_cast<int16_t>(p), 1.0f, 0.5f, 0.5f);
          if (t.PotEnabled[Z(p)] == 1) t.PotOutputStates[Z(p)] = 1;
        }
        St(4, 4) = 5000;
        if (t.PotCounts[2] > 0) St(1, 4) = 5000;
        StartupStepTime = now;
        StartupState = 2;
      }
      break;
    case 2:
      // Now() counts the seconds of the day, and the absolute difference keeps this step from
      // hanging over midnight: begun at 86398 and tested at 1, it gives 86397, so the wait counts
      // as over. Elements 1 and 5 of both stations must also be at rest.
      if (std::fabs(now - StartupStepTime) > 5 && St(4, 1) <= 0 && St(4, 5) <= 0 && St(1, 1) <= 0 && St(1, 5) <= 0) {
        St(4, 3) = 0;
        St(4, 4) = 0;
        St(4, 1) = 5;
        St(4, 2) = 5;
        if (t.PotCounts[2] > 0) {
          St(1, 3) = 0;
          St(1, 4) = 0;
          St(1, 1) = 5;
          St(1, 2) = 5;
        }
        for (int p = 1; p <= 8; ++p)
          if (t.PotEnabled[Z(p)] == 1) t.PotOutputStates[Z(p)] = 5;
        StartupStepTime = now;
        StartupState = 3;
      }
      break;
    case 3: {
      // State 2 left a 5 in the outputs of the enabled pots. Running begins only when no pot from
      // 1 to PotCounts[0] has an output above 0 and more than 2 s have passed.
      bool off = true;
      for (int p = 1; p <= pots; ++p) off = off && t.PotOutputStates[Z(p)] <= 0;
      if (std::fabs(now - StartupStepTime) > 2 && off) StartupState = 4;
      break;
    }
    default: break;
  }
}

// The order of the calls matters. get0816 counts the due cups first, because inputto and stosa
// choose pots by those counts; movbt12 then works for the sets that already have a pot. stosa
// comes last, so a pot it chooses is first worked on in the next tick.
void dq0bb::RunningTick() {
  auto& t = T();
  auto& K = t.PositionResetRequest;
  if (K[1] > 0 && EmptyOutPot > 0) {
    Label12[4 * (EmptyOutPot - 1)].SetCaption(F(K[3] - 1, "#0"));
    if (K[1] == 31) Label6_Click(EmptyOutPot - 1);
  }
  const text::DateTime clock = text::Now();
  Label4[17].SetCaption(F(clock.hour, "00"));
  Label4[18].SetCaption(F(clock.minute, "00"));
  Label4[20].SetCaption(F(clock.second, "00"));
  Label4[9].SetCaption(F(t.CupTransferRequests[1], "0"));
  Label4[15].SetCaption(F(t.TurntableRequests[1], "0"));
  Label4[16].SetCaption(F(t.CupMoveSequences[1], "0"));
  Label4[24].SetCaption(F(t.CupTransferRequests[11], "0"));
  Label4[26].SetCaption(F(t.TurntableRequests[6], "0"));
  Label4[27].SetCaption(F(t.CupMoveSequences[11], "0"));
  Label4[21].SetBackColor(St(4, 6) == 0 ? 9 : 0);
  Label4[22].SetBackColor(St(1, 6) == 0 ? 9 : 0);
  // Each pair is a label and the PLC input that colours it; the caption shows the input two
  // further on. Label 10 is coloured by input 17 and shows input 19.
  const int inputs[4][2] = {{10, 17}, {11, 18}, {12, 21}, {13, 22}};
  for (const auto& in : inputs) {
    Label4[in[0]].SetBackColor(t.PlcInputValues[Z(in[1])] == 1 ? 12 : 0);
    Label4[in[0]].SetCaption(F(t.PlcInputValues[Z(in[1] + 2)], "0"));
  }
  int16_t work = 0;
  get0816(work);
  // PotCounts[3] decides how called pots are loaded: at 0 inputto sends a carriage set, from 1
  // upwards PotStep loads them through in8888.
  if (t.PotCounts[3] == 0) inputto();
  int16_t s1 = 1, s2 = 2;
  if (t.CarriageServedPot[1] > 0) movbt12(s1);
  if (t.CarriageServedPot[2] > 0) movbt12(s2);
  for (int p = 1; p <= t.PotCounts[0]; ++p) PotStep(p);
  if (t.PotProgramState[0] > 0) stosa(work);
  // Gives back a reset request that the block below parked in K[9] while a set was serving a pot.
  // The parking is needed because movbt12 does nothing while K[1] is above 0, so the pot in hand
  // could not be finished. The request returns as step 1, whatever step it stood at before.
  if (K[9] > 0 && t.CarriageServedPot[1] == 0 && t.CarriageServedPot[2] == 0 && St(4, 6) == 0 &&
      t.TransferSubStates[1] == 0) {
    K[9] = 0;
    K[1] = 1;
  }
  if (K[1] > 0 && (t.CarriageServedPot[1] > 0 || t.CarriageServedPot[2] > 0)) {
    K[1] = 0;
    K[9] = 1;
  }
  ZEVRO::RetryArchives();
}

// Relies on the cup counts that get0816 has renewed earlier in the same tick; the end of the
// program is judged by them.
void dq0bb::PotStep(int p) {
  auto& t = T();
  const int k = p - 1;
  const size_t ps = Z(p);
  const double now = Now();
  Label9[k].SetBackColor(St(p + 6, 6) == 0 ? 9 : 0);
  Label9[k].SetCaption(t.PotOutputStates[ps] >= 1 && t.PotOutputStates[ps] <= 4 ? "ON" : "OFF");
  Label2[k].SetBackColor(t.PotCallTimes[ps] != 0 ? 12 : 0);
  Label4[k].SetCaption(F(Ps(p, 1), "#0"));
  Label12[40 + k].SetCaption(F(t.PlcInputValues[ps], "##0.0"));
  Label12[4 * k + 3].SetCaption(F(t.TemperatureFilterTable[Z(15 * k + 10)], "##0.0"));
  if (t.PotCallTimes[ps] == 0 && t.PotAutoCall[ps] > 0) Label2_Click(k);
  if (t.PotCounts[3] >= 1) {
    const int served = t.CarriageServedPot[Z(SetOf(p))];
    // Loading starts only from step 0 and only for a called pot that its carriage set is not
    // serving, so that the two do not begin on one pot together. Once above 0, the step brings
    // in8888 back on each tick.
    if (t.PotCallTimes[ps] > 0 && served != p && PotLoadSteps[Z(5 * k + 1)] == 0) PotLoadSteps[Z(5 * k + 1)] = 1;
    int16_t pot = static_cast<int16_t>(p);
    if (PotLoadSteps[Z(5 * k + 1)] > 0) in8888(pot);
  }
  // Ps(p, 11) is the state of the run: 1 asks for a new one, 3 is one under way. The 1 becomes 3
  // in the same tick, so the start stamp and the rate samples are reset once per run.
  if (Ps(p, 11) == 1) {
    t.PotTransferNumbers[ps] = 0;
    // A new run measures its rise rate from its own first sample.
    t.RateSampleTimes[ps] = t.RateSampleTemperatures[ps] = t.PotRiseRates[ps] = 0;
    LINEP(static_cast<int16_t>(p));
    Ps(p, 12) = static_cast<float>(now);
    // An inner place without a time of its own gets the length of the whole program: 45 minutes
    // become 2700 s. Times already set are kept.
    for (size_t i = 1; i <= 8; ++i) {
      auto& v = t.PotInnerPositionTimes[Z(8 * k) + i];
      if (v == 0) v = Whole(Ps(p, 20) * 60);
    }
    kk555(0);
    Ps(p, 11) = 3;
  }
  if (Ps(p, 11) == 3) {
    // A pulse with 100 s or more to run shows its seconds rounded up to whole ones.
    std::string pulse = "-";
    int colour = 0;
    if (t.PotPulseTable[ps] != 0) {
      colour = 12;
      const double rest = t.PotPulseTable[ps] - (t.PotPulseTable[ps + 8] > 0 ? Elapsed(t.PotPulseTable[ps + 8], now) : 0);
      pulse = rest < 100 ? F(rest, "###0.0") : F(std::ceil(rest), "###0");
    }
    Label12[32 + k].SetCaption(pulse);
    Ps(p, 28) = t.TemperatureFilterTable[Z(15 * k + 10)];
    Label12[4 * k + 2].SetCaption(F(Ps(p, 24), "##0.0"));
    // Ps(p, 20) is in minutes and Ps(p, 26) in seconds: 60 and 900 leave 45 minutes.
    // UpdateSetPoint must run before HeatingControlStep, which works with the set point, slope and
    // elapsed time it writes.
    const double remaining = Ps(p, 20) - Ps(p, 26) / 60;
    if (remaining > 0) {
      int16_t pot = static_cast<int16_t>(p);
      op777::UpdateSetPoint(pot);
      op777::HeatingControlStep(pot);
      LINEPb(pot, 0);
    }
    Label12[4 * k].SetCaption(F(remaining, "##0.00"));
    Label12[4 * k + 1].SetCaption(F(Ps(p, 16) - Ps(p, 17), "##0.00"));
    Label3[k].SetCaption(F(Ps(p, 19), "##0"));
    Label12[4 * k + 3].SetBackColor(colour);
    Label12[48 + k].SetCaption(F(t.PotRiseRates[ps], "#0.0"));
    Label12[56 + k].SetCaption(F(Ps(p, 30), "#0.0"));
    if (t.PotPositionFlags[0] >= 2) kk555(0);
    bool inner = false, stir = false;
    for (size_t i = 1; i <= 8; ++i) inner = inner || t.PotInnerPositions[Z(8 * k) + i] > 0;
    for (size_t j = 1; j <= 16; ++j) stir = stir || t.PotOuterPositionsA[Z(16 * k) + j] > 0;
    int16_t pot = static_cast<int16_t>(p), record = 0;
    // More than Ps(p, 3) minutes into the run, with no cup inside and some still in the outer A
    // places, the run is closed and a new one begins for the cups outside. ArchiveRun comes first,
    // before the start stamp and elapsed time of the old run are overwritten.
    if (Ps(p, 26) > Ps(p, 3) * 60 && !inner && stir) {
      ZEVRO::ArchiveRun(pot, record);
      LINEP(pot);
      Ps(p, 12) = static_cast<float>(now);
      for (size_t i = 1; i <= 8; ++i) {
        auto& v = t.PotInnerPositionTimes[Z(8 * k) + i];
        if (v == 0) v = Whole(Ps(p, 20) * 60);
      }
      Ps(p, 26) = 0;
      Ps(p, 11) = 3;
      kk555(0);
    }
    // At the end of the program a pot with cups and Ps(p, 9) above 0 runs the program again. An
    // empty pot has its run archived and its positions cleared. A pot with cups but Ps(p, 9) at 0
    // stays as it is until its cups are gone.
    if (static_cast<float>(Ps(p, 26) / 60) >= Ps(p, 20)) {
      if (Ps(p, 9) > 0 && t.PotCupCounts[ps] > 0) {
        LINEP(pot);
        Ps(p, 12) = static_cast<float>(now);
        Ps(p, 26) = 0;
        Ps(p, 11) = 3;
      } else if (t.PotCupCounts[ps] == 0) {
        ZEVRO::ArchiveRun(pot, record);
        ZEVRO::ClearPotPositions(pot);
      }
    }
  }
  if (t.PotProgramState[ps] >= 1) {
    // Every 10 s, and at once when a cup transfer of the pot begins, moves on or ends: a
    // restart finds the transfer that was under way with the positions as they were.
    if (std::fabs(now - Ps(p, 27)) > 10 || ZEVRO::TransferUnderWay(p) != t.SavedTransfer[ps]) {
      // RunStateFile takes its arguments by reference and can change them, hence the locals. Mode
      // 2 saves, and record 1 is the one used in the pot's file.
      int16_t mode = 2, record = 1, pot = static_cast<int16_t>(p);
      op777::RunStateFile(mode, record, pot);
      Ps(p, 27) = static_cast<float>(now);
    }
    // Element 0 tells RunningTick that a pot is active; without it stosa is not called and no due
    // cup is given to a carriage set.
    t.PotProgramState[0] = 1;
    Label6[k].SetForeColor(15);
    Label5[k].SetForeColor(15);
  } else {
    Label6[k].SetForeColor(8);
    Label5[k].SetForeColor(8);
  }
}

// Counts afresh from the position stamps: a stamp above 0 marks a taken place, and its time less
// the elapsed seconds is what is left. A place with 600 s, stamped 510 s ago, has 90 s left and
// shows 1.5. Below DueMarginSeconds the cup is due; an overdue one shows negative minutes and
// stays due.
void dq0bb::get0816(int16_t& work) {
  auto& t = T();
  const double now = Now();
  for (int p = 1; p <= t.PotCounts[0]; ++p) {
    work = static_cast<int16_t>(p);
    const size_t ps = Z(p);
    t.PotDueCups[ps] = t.PotCupCounts[ps] = t.PotDueInnerCups[ps] = 0;
    int n = 0;
    for (int i = 1; i <= 8; ++i) {
      const size_t at = Z(8 * (p - 1) + i);
      std::string caption;
      if (t.PotInnerPositions[at] > 0) {
        // Counts the cups inside, which the outer loop needs to know whether an inner place is
        // free; the inner loop must therefore come first.
        ++n;
        ++t.PotCupCounts[ps];
        const double rest = t.PotInnerPositionTimes[at] - Elapsed(t.PotInnerPositions[at], now);
        caption = F(rest / 60, "###0.0");
        if (rest < t.DueMarginSeconds) {
          ++t.PotDueCups[ps];
          ++t.PotDueInnerCups[ps];
        }
      }
      Label1[24 * (p - 1) + i - 1].SetCaption(caption);
      Label1[24 * (p - 1) + i - 1].SetForeColor(12);
    }
    for (int j = 1; j <= 16; ++j) {
      const size_t at = Z(16 * (p - 1) + j);
      std::string caption;
      auto& l = Label1[24 * (p - 1) + 8 + j - 1];
      if (t.PotOuterPositionsA[at] > 0) {
        ++t.PotCupCounts[ps];
        const double rest = t.PotOuterPositionTimesA[at] - Elapsed(t.PotOuterPositionsA[at], now);
        caption = F(rest / 60, "###0.0");
        l.SetForeColor(15);
        // A cup in the A places is due only if one of the eight inner places is free and the run
        // still takes cups in: Ps(p, 9) is 0, or the run is within its first Ps(p, 3) minutes, or
        // that limit is not above 0. Otherwise a set would be sent for a cup that cannot go in.
        if (rest < t.DueMarginSeconds && n < 8 &&
            (Ps(p, 9) == 0 || Ps(p, 26) < Ps(p, 3) * 60 || Ps(p, 3) * 60 <= 0))
          ++t.PotDueCups[ps];
      } else if (t.PotOuterPositionsB[at] > 0) {
        ++t.PotCupCounts[ps];
        const double rest = t.PotOuterPositionTimesB[at] - Elapsed(t.PotOuterPositionsB[at], now);
        caption = F(rest / 60, "###0.0");
        l.SetForeColor(11);
        if (rest < t.DueMarginSeconds) ++t.PotDueCups[ps];
      }
      l.SetCaption(caption);
    }
    Label8[p - 1].SetCaption(F(t.PotDueCups[ps], "###0"));
    Label8[p - 1].SetForeColor(15);
    Label7[p - 1].SetCaption(F(t.PotCupCounts[ps], "###0"));
    Label7[p - 1].SetForeColor(14);
  }
}

// Calls come after the cups already in the machine: a due cup or a flagged position in one of the
// set's pots, or a carriage drive that is not at rest, puts them off to a later tick.
void dq0bb::inputto() {
  auto& t = T();
  const double now = Now();
  for (int s = 1; s <= 2; ++s) {
    // The pots are split between the sets by number. With PotCounts[1] at 3 and PotCounts[0] at 5,
    // set 1 has pots 1 to 3 and set 2 has pots 4 and 5.
    const int from = s == 1 ? 1 : t.PotCounts[1] + 1, to = s == 1 ? t.PotCounts[1] : t.PotCounts[0];
    if (s == 2 && t.PotCounts[2] == 0) break;
    bool busy = false;
    for (int p = from; p <= to; ++p) {
      busy = busy || t.PotDueCups[Z(p)] > 0;
      for (int q = 1; q <= 24; ++q) busy = busy || t.PotPositionFlags[Z(24 * (p - 1) + q)] > 0;
    }
    if (busy || St(CarriageDrive(s), 6) != 0) continue;
    int chosen = 0;
    // Starting at -1 lets a call of 0 s be chosen, and on a tie the lower pot wins. Calls made at
    // 36000 and 36030 have waited 60 s and 30 s at 36060, so the first is served. A pot with 16 or
    // more cups is passed over and keeps its call.
    double longest = -1;
    for (int p = from; p <= to; ++p) {
      if (!(t.PotCallTimes[Z(p)] > 0) || t.PotCupCounts[Z(p)] >= 16) continue;
      const double waited = Elapsed(t.PotCallTimes[Z(p)], now);
      if (waited > longest) {
        longest = waited;
        chosen = p;
      }
    }
    if (chosen == 0) continue;
    if (t.PotOutputStates[Z(chosen)] > 0) t.PotOutputStates[Z(chosen)] = 5;
    t.CarriageServedPot[Z(s)] = static_cast<int16_t>(chosen);
    // Sub-state 10 makes movbt12 look for a seat for the new cup first, instead of beginning with
    // the cups already in the pot.
    t.TransferSubStates[Z(10 * (s - 1) + 1)] = 10;
    t.TransferSubStates[Z(10 * (s - 1) + 3)] = static_cast<float>(chosen);
  }
}

// Gives each free set its next pot by rank: one with a flagged position, then the one with the
// most due inner cups, then the one with the most due cups altogether. Pots that are being loaded
// directly are left out of all three.
void dq0bb::stosa(int16_t& work) {
  auto& t = T();
  for (int s = 1; s <= 2; ++s) {
    if (t.CarriageServedPot[Z(s)] != 0) continue;
    if (s == 2 && t.PotCounts[2] == 0) break;
    const int from = s == 1 ? 1 : t.PotCounts[1] + 1, to = s == 1 ? t.PotCounts[1] : t.PotCounts[0];
    int chosen = 0;
    for (int p = from; p <= to; ++p) {
      work = static_cast<int16_t>(p);
      if (PotLoadSteps[Z(5 * (p - 1) + 1)] != 0) continue;
      for (int q = 1; q <= 24; ++q)
        if (t.PotPositionFlags[Z(24 * (p - 1) + q)] > 0) chosen = p;
    }
    auto largest = [&](const std::array<int16_t, 9>& table) {
      // Only pots whose program state is 1 compete, and the strict comparison gives a tie to the
      // lower pot: counts of 1, 3 and 3 choose the second.
      int best = 0, value = 0;
      for (int p = from; p <= to; ++p) {
        if (PotLoadSteps[Z(5 * (p - 1) + 1)] != 0 || t.PotProgramState[Z(p)] != 1) continue;
        if (table[Z(p)] > 0 && table[Z(p)] > value) {
          value = table[Z(p)];
          best = p;
        }
      }
      return best;
    };
    if (chosen == 0) chosen = largest(t.PotDueInnerCups);
    if (chosen == 0) chosen = largest(t.PotDueCups);
    if (chosen == 0) continue;
    t.TransferSubStates[Z(10 * (s - 1) + 1)] = 1;
    t.TransferSubStates[Z(10 * (s - 1) + 3)] = static_cast<float>(chosen);
    t.CarriageServedPot[Z(s)] = static_cast<int16_t>(chosen);
  }
}

// Starts at most one cup transfer per call. In the set's requests, elements 3 and 4 are the outer
// and inner place, 8 is the pot, and element 1, written last, sets the transfer going. The first
// test then ends each call early until that transfer, the turntable request and any position reset
// are done.
void dq0bb::movbt12(int16_t& set) {
  auto& t = T();
  const int s = set;
  const size_t e = Z(10 * (s - 1));
  int16_t c = static_cast<int16_t>(Whole(t.TransferSubStates[e + 3]));
  const double now = Now();
  const double el = now - t.TransferSubTimes[e + 2];
  auto R = [&](int k) -> float& { return t.CupTransferRequests[e + Z(k)]; };
  if (t.PositionResetRequest[1] > 0 || R(1) > 0 || t.TurntableRequests[Z(5 * (s - 1) + 1)] > 0) return;
  if (c < 1 || c > 8) {
    t.TransferSubStates[e + 1] = 0;
    t.CarriageServedPot[Z(s)] = 0;
    return;
  }
  auto& sub = t.TransferSubStates[e + 1];
  // Going back to sub-state 1 makes the next visit try the kinds of transfer from the top again,
  // so a newly flagged position goes ahead of cups that are merely due.
  auto endStep = [&] {
    if (t.PotOutputStates[Z(c)] > 0) t.PotOutputStates[Z(c)] = 5;
    sub = 1;
    t.TransferSubStates[e + 2] = static_cast<float>(now);
  };
  // A local copy: the steps from 1 to 4 are tried within one call, while sub itself changes only
  // when a transfer is requested or nothing is left to move.
  int state = Whole(sub);
  if (state == 1) {
    if (!(el > 0.5)) {
      endStep();
      return;
    }
    for (int q = 1; q <= 24; ++q) {
      auto& flag = t.PotPositionFlags[Z(24 * (c - 1) + q)];
      if (flag <= 0) continue;
      // Flags 1 to 8 are inner places and 9 to 24 outer ones: q = 13 asks for outer place 5, with
      // 0 for the inner place.
      if (q <= 8) {
        R(3) = 0;
        R(4) = static_cast<float>(q);
      } else {
        R(3) = static_cast<float>(q - 8);
        R(4) = 0;
      }
      R(8) = c;
      R(1) = 1;
      t.PotPositionFlags[0] = 1;
      // Cleared as the request is made, so that the next visit does not ask for the same place
      // again.
      flag = 0;
      endStep();
      return;
    }
    state = 2;
  }
  if (state == 2) {
    int16_t i = 0, o = 0;
    ZEVRO::FindDueHoldPosition(c, i, o);
    // Both a due inner place and an outer place for its cup are needed. Trying this before state 3
    // can free an inner place for a cup that waits outside.
    if (i > 0 && o != 0) {
      R(5) = 2;
      R(3) = o;
      R(4) = i;
      R(8) = c;
      R(1) = 10;
      endStep();
      return;
    }
    state = 3;
  }
  if (state == 3) {
    int16_t o = 0, i = 0;
    ZEVRO::FindDueStirSeat(c, o, i);
    if (o > 0 && i > 0) {
      R(3) = o;
      R(4) = i;
      R(8) = c;
      R(1) = 20;
      endStep();
      return;
    }
    state = 4;
  }
  if (state == 4) {
    int16_t o = 0;
    ZEVRO::FindDueCoolSeat(c, o);
    if (o > 0) {
      R(3) = o;
      R(4) = 0;
      R(8) = c;
      R(1) = 1;
      endStep();
      return;
    }
    sub = 5;
    return;
  }
  if (state == 5) {
    if (!(el > 0.5)) {
      endStep();
      return;
    }
    if (St(s == 1 ? 3 : 6, 6) != 0) return;  // the set's watch station (elements 46 / 106)
    if (t.PotCupCounts[Z(c)] > 0) {
      if (t.PotOutputStates[Z(c)] == 0) t.PotOutputStates[Z(c)] = 1;
    } else if (St(c + 6, 1) == 0 && St(c + 6, 5) == 0) {
      St(c + 6, 1) = 5;
    }
    // The pot number is written before the request that uses it. Setting the served pot to 0 then
    // frees the set for inputto and stosa.
    t.TurntableRequests[Z(5 * (s - 1) + 4)] = c;
    t.TurntableRequests[Z(5 * (s - 1) + 1)] = 1;
    t.CarriageServedPot[Z(s)] = 0;
    sub = 0;
    return;
  }
  if (state == 10) {
    if (!(el > 0.5)) {
      endStep();
      return;
    }
    int16_t q = 0, full = 0;
    ZEVRO::FindSeatForNewCup(c, q, full);
    // The sign of q tells the kind of place: 5 is outer place 5, -3 becomes R(3) = 0 and R(4) = 3,
    // and 0 means no seat. Without a seat the call is dropped and the set goes on with the pot's
    // other cups.
    if (q != 0) {
      R(3) = q > 0 ? q : 0;
      R(4) = q < 0 ? -q : 0;
      R(8) = c;
      R(1) = 31;
    } else {
      t.TurntableRequests[Z(5 * (s - 1) + 4)] = c;
      t.TurntableRequests[Z(5 * (s - 1) + 1)] = 1;
      t.PotCallTimes[Z(c)] = 0;
      sub = 1;
    }
    return;
  }
  endStep();
}

// The argument is not used: the labels of all pots are recoloured. Outer labels get only their
// background here, because get0816 sets their text colour by the kind of place.
void dq0bb::kk555(int16_t) {
  auto& t = T();
  for (int p = 1; p <= t.PotCounts[0]; ++p) {
    for (int i = 1; i <= 8; ++i) {
      auto& l = Label1[24 * (p - 1) + i - 1];
      const bool flag = t.PotPositionFlags[Z(24 * (p - 1) + i)] == 1;
      l.SetBackColor(flag ? 12 : 0);
      l.SetForeColor(flag ? 15 : 12);
    }
    for (int j = 1; j <= 16; ++j)
      Label1[24 * (p - 1) + 8 + j - 1].SetBackColor(t.PotPositionFlags[Z(24 * (p - 1) + 8 + j)] == 1 ? 12 : 0);
  }
}

// Timer1 is stopped first, so that no running tick moves cups or saves a snapshot while the runs
// are being restored. Timer2 returns here until the stations are at rest, the request stands and
// more than 1 s has passed; after the restore it switches itself off and Timer1 on.
void dq0bb::Timer2_Timer() {
  auto& t = T();
  Timer1.SetInterval(0);
  const int m = Whole(ResumeRequest[0]);
  const double elapsed = Now() - ResumeRequest[2];
  const bool idle = St(1, 1) <= 0 && St(1, 5) <= 0 && (m == 1 ? St(6, 1) <= 0 && St(6, 5) <= 0 : St(3, 1) <= 0 && St(3, 5) <= 0);
  if (!idle || ResumeRequest[1] != 1 || !(elapsed > 1)) return;
  for (int p = 1; p <= t.PotCounts[0]; ++p) {
    int16_t pot = static_cast<int16_t>(p), mode = 1, record = 1;
    LINEP(pot);
    Label3[p - 1].SetCaption(F(Ps(p, 19), "##0"));
    op777::RunStateFile(mode, record, pot);
    // A snapshot that is too old comes back with mode 3 and record 0. The pot then gets note 2 for
    // the status line and the block below is skipped.
    if (ResumeNote[Z(p)] == 1) ResumeNote[Z(p)] = record > 0 && mode == 1 ? 0 : 2;
    if (record > 0 && mode == 1) {
      // A transfer under way when the program ended: where its cup is, by what the set's
      // carriage reports.
      const int s = SetOf(p);
      const bool held = Input(s, 0) == 1 || t.CarriageCupPutDown[Z(s)] == 1;
      // The transfer is read from the shared RunState buffer, which the next pot's load
      // overwrites, so it must be settled inside this loop.
      ZEVRO::SettleTransfer(p, t.RunState.I16(records::PotRunStateRecord::kTransfer), held);
      LINEPb(pot, pot);
      int16_t work = 0;
      get0816(work);
      // The snapshot brings the run back, not the pot's place in the cycle (the start cleared
      // it): a pot whose run goes on is active again, as a resume by its own label makes it, so
      // that its due cups are moved and its snapshot is saved as before the restart.
      if (Ps(p, 11) > 0) {
        // State 3, not 1: PotStep would take 1 as a new run and replace the start stamp that
        // RunStateFile has just worked back from the elapsed time.
        Ps(p, 11) = 3;
        t.PotProgramState[Z(p)] = 1;
        t.PotProgramState[0] = 1;
        if (t.PotOutputStates[Z(p)] == 0) t.PotOutputStates[Z(p)] = 1;
      }
    }
  }
  Timer1.SetInterval(50);
  Timer2.SetInterval(0);
  ResumeRequest[1] = 0;
}
