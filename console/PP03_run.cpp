// PP03: the step machine of a balance (ad111) with its component dosing loop, and the water
// phase (ppcccpp). A call never waits: every wait is a step that returns and is tried again
// on the next tick of the screen's timer.
#include <algorithm>
#include <cmath>

#include "console/PP03.h"
#include "console/UUPPA.h"
#include "console/consolefiles.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/uuppa_messages.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {

float Now() { return static_cast<float>(text::Timer()); }
int Base(int16_t balance) { return balance == 2 ? 50 : 0; }
int Cells(int16_t balance) { return balance == 2 ? 20 : 0; }
int CupBase(int16_t balance) { return balance == 2 ? 4 : 0; }
int LineBase(int16_t balance) { return balance == 2 ? 60 : 0; }
int16_t XAxis(int16_t balance) { return balance == 2 ? 3 : 1; }
int16_t YAxis(int16_t balance) { return balance == 2 ? 4 : 2; }
int FirstField(int16_t balance) { return balance == 2 ? 6 : 0; }
int Trays() {
  int n = T().TrayBalanceTable[7];
  return (n >= 1 && n <= 7) ? n : 5;
}
bool LiftInUse() { return T().DispensingOption > 0; }
int I(float v) { return text::CInt(v); }

}  // namespace

int16_t PP03::TrayOfCounter(int16_t balance, int c) const {
  return static_cast<int16_t>(balance == 2 ? Trays() - c + 1 : c);
}
float PP03::TrayX(int16_t balance, int c) const { return balance == 2 ? DCT(89 + c) : DCT(39 + c); }

void PP03::SayNumbered(int16_t balance, int16_t code) {
  int16_t fatal = 0;
  const std::string words = UUPPA::MessageText(code, fatal);
  // A message that ends the program is shown at once, as the program ends after it.
  if (fatal == 1) consolefiles::ShowMessage(code);
  else Say(balance, text::Trim(words));
}

void PP03::Status(int16_t balance, int16_t code) {
  int16_t fatal = 0;
  std::string text;
  UUPPA::ShowMessageByCode(code, 0, fatal, text);
  Label17[balance == 2 ? 15 : 14].SetCaption(text);
}

void PP03::Step(int16_t balance, float code, bool stamp) {
  const int s = Cells(balance);
  StepCells[s + 1] = code;
  if (stamp) StepCells[s + 12] = Now();
}

void PP03::Hold(int16_t balance) {
  auto& sh = PP03shared::S();
  const int other = 3 - balance;
  if (StepCells[Cells(static_cast<int16_t>(other)) + 1] > 6) {
    sh.PendingLineTable[1 + balance] = 1;
    sh.ScanDirectionFlag = 1;
  }
  Status(balance, -24);
  UUPPA::AbortAxisMove(XAxis(balance));
}

bool PP03::Yields(int16_t balance) {
  auto& sh = PP03shared::S();
  const int other = 3 - balance;
  const int16_t otherPending = sh.PendingLineTable[other - 1];
  const int16_t ownPending = sh.PendingLineTable[balance - 1];
  const int16_t otherHeld = sh.PendingLineTable[1 + other];
  bool yield = (otherPending >= 1 && otherPending <= 2 && ownPending > 5 && otherHeld != 0) ||
               (otherHeld == 1 && sh.CarriageBlocked == 1);
  if (yield) sh.CarriageBlocked = 0;
  return yield;
}

// Steps 2 and 7: 1 when the balance is clear to go on.
int16_t PP03::EmptyBalanceCheck(int16_t balance, bool seven) {
  auto& t = T();
  bool blocked = false;
  if (t.EmptyBalanceLimit != 0) {
    int16_t ok = 0;
    float w = 0;
    UUPPA::BalanceReading(balance, 1, ok, w);
    if (ok == 0) return 0;
    blocked = std::fabs(w) > t.EmptyBalanceLimit;
  } else {
    const float flag = DCT(84 + balance);
    if (!seven) {
      blocked = flag != 0;
    } else if (flag == 1) {
      t.AlarmLength = t.DosingAlarmLength;
      CommandSlot() = 7;
      blocked = true;
    }
  }
  if (!blocked) {
    emptyWarned_[balance - 1] = 0;
    EmptyWords[balance - 1].clear();
    return 1;
  }
  // One box per stay at the step; the check is repeated on every call, and the words stay in
  // the status line until the balance is clear.
  if (emptyWarned_[balance - 1] == 0) {
    emptyWarned_[balance - 1] = 1;
    int16_t fatal = 0;
    const std::string words = text::Trim(UUPPA::MessageText(34, fatal));
    if (fatal == 1) {
      consolefiles::ShowMessage(34);
    } else {
      EmptyWords[balance - 1] = "天平 " + std::to_string(balance) + ": " + words;
      Box(words);
    }
  }
  Label17[balance == 2 ? 15 : 14].SetCaption("");
  return 0;
}

// Gives up the balance's current line: it keeps the grams weighed into the cup before (the
// remaining amount of the last good reading), and the job of its cup is dropped from the run
// and recorded as not finished.
void PP03::GiveUpLine(int16_t balance, int16_t tray) {
  const int b = Base(balance), C = CupBase(balance), L = LineBase(balance);
  const int line = L + I(MS(b + 27));
  const float weighed = DCT(b + 1) - DCT(b + 2);
  if (I(MS(b + 27)) >= 1 && weighed > 0) {
    LineWeighed[line] = weighed;
    UUPPA::UpdateBottleStock(0, static_cast<int16_t>(I(DCT(b + 0))), weighed);
  }
  const int cup = I(MS(b + 28));
  const int box = (tray - 1) * 4 + cup - 1;
  if (cup >= 1) {
    CupUnfinished[C + cup - 1] = 1;
    Label29_Click(box);
    Label29[box].SetBackColor(14);
  }
  MS(b + 26) = 0;
}

void PP03::ad111(int16_t balance) {
  auto& t = T();
  auto& sh = PP03shared::S();
  const int b = Base(balance), s = Cells(balance), C = CupBase(balance), L = LineBase(balance);
  const int16_t ax = XAxis(balance), ay = YAxis(balance);
  const int other = 3 - balance;
  const int first = FirstField(balance);
  const int16_t N = static_cast<int16_t>(Trays());
  // Cups a stopped console left on this balance are counted and recorded first.
  if (LeftTrays[balance - 1].pending) return;

  // 1. Automatic merge of the second queue file, on the second call that sees the same count.
  if (AutoMergeOn == 1 && text::Val(Label5[4].Caption()) > 0) {
    const int16_t n = text::CInt(text::Val(Label5[4].Caption()));
    if (n != AutoMergeLastCount) {
      AutoMergeLastCount = n;
    } else {
      int16_t mode = 0, sel = 2;
      int32_t rec = 0;
      plsdat::JobQueueFile(mode, rec, sel);
      Label1_Click(0);
      Label5[4].SetCaption("");
      AutoMergeLastCount = 0;
    }
  }
  // 2, 3. Only while this machine owns the balance and its carriage is idle.
  if (MS(b + 7) != 1 || CommandSlot() == 3) return;
  int16_t idle = 0;
  UUPPA::CarriageIdle(balance, idle);
  if (idle != 1) return;
  // 4.
  if (StepCells[1] <= 5 && StepCells[21] <= 5) Command3[1].SetEnabled(true);
  // 5. Axis watchdog while dosing.
  float& step = StepCells[s + 1];
  if (step >= 20 && step <= 24) {
    if (t.AxisWatchdogTable[3 + ax] > t.AxisWatchdogTable[ax - 1]) {
      step = 20;
      Hold(balance);
      return;
    }
    if (t.AxisWatchdogTable[3 + ay] > t.AxisWatchdogTable[ay - 1]) step = -20;
  }

  const int c = I(MS(b + 31));
  const int16_t tray = TrayOfCounter(balance, c < 1 ? 1 : c);
  auto xMove = [&](float target) {
    int16_t ok = 0;
    UUPPA::MoveAxisWithClearance(ax, static_cast<int16_t>(I(target)), ok);
    if (ok == 0) {
      if (sh.CarriageBlocked == 0) sh.CarriageBlocked = 1;
      Hold(balance);
      return false;
    }
    sh.CarriageBlocked = 0;
    return true;
  };
  auto singleOrManual = [&] {
    return text::Trim(Label30[balance - 1].Caption()) == "1" || ManualCupFlag[balance - 1] == 1;
  };

  for (;;) {
    const int code = I(step);
    switch (code) {
      case 0:
        StepCells[s + 6] = -1;
        step = 1;
        continue;
      case 1: {
        bool requested = false;
        for (int16_t a : {ax, ay}) {
          if (Ax(a, 10) != 0) {
            UUPPA::AbortAxisMove(a);
            requested = true;
          }
        }
        if (requested) Status(balance, -2);
        Step(balance, 2, true);
        return;
      }
      case 2:
        if (EmptyBalanceCheck(balance, false) == 1) Step(balance, 5, true);
        return;
      case 5:
        printa(balance, 0);
        Command3[5].SetEnabled(true);
        Status(balance, -17);
        // A valve left open by a console that stopped runs on into whatever stands under it:
        // no cup goes under the bottles before its time is out (the words are in the status line).
        if (LeftOpenValvesRunning()) return;
        for (int k = 1; k <= N; ++k) {
          if (t.TrayBalanceTable[k - 1] == balance && text::Trim(Label28[k - 1].Caption()) == "ON") {
            step = 6;
            return;
          }
        }
        return;
      case 6: {
        UUPPA::SelectTrayForPosition(balance, 0);
        MS(b + 31) += 1;
        if (MS(b + 31) > N) MS(b + 31) = 1;
        PP24();
        MS(b + 17) = 0;
        MS(b + 26) = 0;
        int cc = I(MS(b + 31));
        bool loaded = false;
        for (int k = 0; k < N; ++k) {
          const int16_t tt = TrayOfCounter(balance, cc);
          int x = I(TrayX(balance, cc));
          const int16_t owner = t.TrayBalanceTable[tt - 1];
          if (owner == other) x = 0;
          Label3[balance == 2 ? 2 : 0].SetBackColor(0);
          Label3[balance == 2 ? 3 : 1].SetBackColor(0);
          if ((balance == 1 && AxisRecoveryRequest >= 1 && AxisRecoveryRequest <= 2) ||
              (balance == 2 && AxisRecoveryRequest > 2))
            AxisRecoveryRequest = 0;
          if (Label28[tt - 1].Caption() == "ON" && x > 0) {
            int16_t ok = 0;
            ddppa(1, balance, tt, ok);
            if (ok < 0) Label28[tt - 1].SetCaption("OFF");   // refused: the tray stops
            if (ok > 0) {
              // The balance's notices of its last tray give way to the new one.
              NoticeWords[balance].clear();
              NoticeWords[0].clear();
              Label28[tt - 1].SetCaption("GO");
              MS(b + 31) = static_cast<float>(cc);
              loaded = true;
              break;
            }
          }
          cc = cc + 1 > N ? 1 : cc + 1;
        }
        if (loaded) {
          step = 7;
          continue;
        }
        step = 0;
        printa(balance, 0);
        if (StepCells[1] == 0 && StepCells[21] == 0) {
          Command3[5].SetEnabled(true);
          Command3[0].SetEnabled(true);
          MS(b + 7) = 0;
          RunActive = 0;
          step = 5;
        }
        return;
      }
      case 7:
        Command3[1].SetEnabled(false);
        if (EmptyBalanceCheck(balance, true) == 1) step = 9;
        return;
      case 9: {
        if (!xMove(TrayX(balance, c))) return;
        int16_t ok = 0;
        UUPPA::MoveAxis(ay, static_cast<int16_t>(I(t.TrayYTarget[balance - 1])), ok);
        Step(balance, 10, true);
        return;
      }
      case 10: {
        Status(balance, -7);
        int16_t ok = 0;
        float tare = 0;
        UUPPA::BalanceReading(balance, -2, ok, tare);
        Label19[balance == 2 ? 7 : 0].SetCaption(text::Format(tare, "###0.0#"));
        Status(balance, -1);
        StatusCode = 1;
        PCLS(1, StatusCode, 12, balance);
        t.AlarmLength = t.DosingAlarmLength;
        CommandSlot() = 7;
        step = LiftInUse() ? 11 : 13;
        if (singleOrManual()) step = 13;
        return;
      }
      case 11:
        DCT(29 + tray) = 2;
        Status(balance, -27);
        Step(balance, 12, true);
        return;
      case 12:
        if (DCT(77 + tray) == 2) Step(balance, 13, true);
        return;
      case 13:
        Status(balance, -7);
        step = 15;
        continue;
      case 15: {
        const int16_t mode =
            (ManualCupFlag[balance - 1] > 0 || SingleCupPosition[balance - 1] > 0) ? 3 : -3;
        int16_t ok = 0;
        float net = 0;
        UUPPA::BalanceReading(balance, mode, ok, net);
        if (ok == 0) return;
        if (net >= t.CupPresentThreshold) {
          Step(balance, 18, true);
          return;
        }
        MS(b + 3) = MS(b + 2);
        Label19[balance == 2 ? 7 : 0].SetCaption(text::Format(MS(b + 3), "###0.0#"));
        return;
      }
      case 18: {
        PCLS(0, StatusCode, 12, balance);
        Status(balance, -21);
        MS(b + 5) = Now();
        Label32[first + 5].SetCaption("0");
        if (t.YParkTarget < 1000) SayNumbered(balance, 32);
        int16_t ok = 0;
        UUPPA::MoveAxis(ay, static_cast<int16_t>(I(t.YParkTarget)), ok);
        PCLS(0, StatusCode, 12, balance);
        step = 20;
        return;
      }
      case -20:
        if (LiftInUse() && !singleOrManual()) DCT(29 + tray) = 1;
        if (!xMove(TrayX(balance, c))) return;
        step = -21;
        return;
      case -21:
        UUPPA::AbortAxisMove(ay);
        step = -22;
        return;
      case -22: {
        Status(balance, -21);
        int16_t ok = 0;
        UUPPA::MoveAxis(ay, static_cast<int16_t>(I(t.YParkTarget)), ok);
        PCLS(0, StatusCode, 12, balance);
        step = -23;
        return;
      }
      case -23:
        if (LiftInUse() && !singleOrManual()) DCT(29 + tray) = 2;
        Status(balance, -27);
        step = 20;
        continue;

      // --- component dosing ------------------------------------------------------------
      case 20: {
        if (sh.PauseFlags[balance - 1] == 1) {
          Hold(balance);
          return;
        }
        const int16_t req = AxisRecoveryRequest;
        if (req == 1 || req == 3 || (req == 2 && balance == 1) || (req == 4 && balance == 2)) {
          t.AxisWatchdogTable[3 + req] = 999;
          Label3[req - 1].SetBackColor(0);
          AxisRecoveryRequest = 0;
          return;
        }
        int16_t bottle = 0, pending = 0;
        ppaaaaa(balance, bottle, pending);
        Label28[tray - 1].SetCaption(text::Format(pending, "#0"));
        sh.PendingLineTable[balance - 1] = pending;
        if ((pending > 0 && bottle == 0) || Yields(balance)) {
          sh.CarriageBlocked = 0;
          Hold(balance);
          return;
        }
        sh.ScanDirectionFlag = 0;
        if (pending == 0 || bottle == 0) {
          bool water = false;
          for (int k = 1; k <= 4; ++k)
            if (JobWaterTarget[C + k] > 0.02f) water = true;
          // The dye lines are done: what the cups gain from here on is water, not a line's.
          TaredLine[balance - 1] = 0;
          if (water) {
            sh.WaterPhase[balance - 1] = 0;
            step = 30;
          } else {
            step = 32;
          }
          return;
        }
        MS(b + 25) = 0;
        TaredLine[balance - 1] = 0;
        LineStartReading[balance - 1] = MS(b + 2);
        DCT(b + 0) = bottle;
        Label2[balance].SetCaption(text::Format(bottle, "##0"));
        DCT(b + 1) = LineTarget[L + I(MS(b + 27))];
        int16_t position = 0;
        UUPPA::BottlePosition(bottle, position);
        int16_t mode = 1;
        plsdat::PositionCoordinateFile(mode, position);
        const records::PositionCoordinateRecord pos = plsdat::G().Position;
        Status(balance, -2);
        if (pos.Tolerance() > 0 && pos.Tolerance() <= 0.2f) MS(b + 25) = pos.Tolerance();
        if (DCT(b + 9) > 0 && text::Trim(Label30[balance - 1].Caption()) == "4") {
          int16_t ok = 0;
          UUPPA::MoveAxis(ay, balance == 2 ? pos.Y2() : pos.Y1(), ok);
          UUPPA::MoveAxisWithClearance(ax, balance == 2 ? pos.X2() : pos.X1(), ok);
          if (ok == 0) {
            Hold(balance);
            return;
          }
          sh.PendingLineTable[1 + balance] = 0;
          UUPPA::SelectTrayForPosition(balance, bottle);
          step = 21;
          return;
        }
        sh.PendingLineTable[1 + balance] = 0;
        step = 22;
        return;
      }
      case 21: {
        int16_t position = 0;
        UUPPA::BottlePosition(static_cast<int16_t>(I(DCT(b + 0))), position);
        UUPPA::StartDrip(position, DCT(b + 9), balance);
        Step(balance, 22, true);
        return;
      }
      case 22: {
        if (DCT(b + 4) > 0) return;
        int16_t okY = 0, okX = 0;
        UUPPA::MoveAxis(ay, static_cast<int16_t>(I(DCT(b + 49))), okY);
        UUPPA::MoveAxisWithClearance(ax, static_cast<int16_t>(I(DCT(b + 48))), okX);
        UUPPA::SelectTrayForPosition(balance, 0);
        if (okX == 0) {
          step = 20;
          Hold(balance);
          return;
        }
        Status(balance, -2);
        sh.TrayRaiseStamp[balance - 1] = -1;
        if (DCT(b + 0) < 1) {
          step = 23;
          return;
        }
        int16_t position = 0;
        UUPPA::BottlePosition(static_cast<int16_t>(I(DCT(b + 0))), position);
        int16_t mode = 1;
        plsdat::PositionCoordinateFile(mode, position);
        const float marker = plsdat::G().Position.Value3();
        const int16_t sel = t.SelectedBottleTray[balance - 1];
        double idleFor = 100;
        if (sel >= 1) idleFor = text::ElapsedSince(sh.BottleTrayLastUse[sel - 1], Now());
        if (marker == -9 && idleFor < 8) {
          sh.TrayRaiseStamp[balance - 1] = Now();
          for (int k = 0; k <= 6; ++k) t.TrayRelayTable[k] = 71;
          CommandSlot() = 10;
        }
        step = 23;
        return;
      }
      case 23: {
        if (t.BalanceCount == 1 && sh.TrayRaiseStamp[0] != -1) {
          if (text::ElapsedSince(sh.TrayRaiseStamp[0], Now()) < 12) return;
          sh.TrayRaiseStamp[0] = -1;
          return;
        }
        const float limit = t.PositionErrorLimit;
        if (std::fabs(DCT(b + 48) - Ax(ax, 2)) > limit || std::fabs(DCT(b + 49) - Ax(ay, 2)) > limit) {
          step = -20;
          Hold(balance);
          return;
        }
        sh.SettleStamp[balance - 1] = text::Str(Now());
        step = 24;
        continue;
      }
      case 24: {
        if (text::ElapsedSince(text::Val(sh.SettleStamp[balance - 1]), Now()) < t.SettleWaitAtBottle) return;
        const int cup = I(MS(b + 28));
        const int32_t job = (cup >= 1 && cup <= 4) ? t.ActiveJobRecords[C + cup - 1] : 0;
        MS(b + 8) = LineTarget[L + I(MS(b + 27))];
        if (MS(b + 8) == 0) {
          step = 20;
          Hold(balance);
          return;
        }
        for (int k = 0; k < 4; ++k) Label29[(tray - 1) * 4 + k].SetBackColor(7);
        if (cup >= 1) Label29[(tray - 1) * 4 + cup - 1].SetBackColor(12);
        printa(balance, job);
        DCT(b + 2) = MS(b + 8);
        DCT(b + 7) = 0.7f;
        DCT(b + 6) = 0;
        Status(balance, -7);
        step = 26;
        continue;
      }
      case 26: {
        if (Ax(XAxis(static_cast<int16_t>(other)), 17) == 3) return;
        int16_t ok = 0;
        float ref = 0;
        UUPPA::BalanceReading(balance, 2, ok, ref);
        if (ok == 0) return;
        sh.SettleStamp[balance - 1] = "0";
        // The cup gained weight between the line's set-up and its tare at the bottle. After a
        // line weighed before on this balance in this tray they are that line's last drops,
        // still falling when it was weighed, and belong to it: the tare here leaves them out of
        // this one, which would else be given another bottle's grams. They are this bottle's
        // when its valve was left open from before a restart (the controller's timer closes it,
        // not this program), or when no line came before in the tray: then they count for the
        // line, which is weighed from the reading at the start of the line, and only the rest
        // is dripped.
        const float gained = ref - LineStartReading[balance - 1];
        const float tolerance = MS(b + 25) > 0 ? MS(b + 25) : MS(42);
        bool filled = false;
        if (DCT(b + 6) == 0 && gained > tolerance) {
          int16_t position = 0;
          UUPPA::BottlePosition(static_cast<int16_t>(I(DCT(b + 0))), position);
          const int before = LastLineWeighed[balance - 1];
          if (LeftOpenAtStart.erase(position) > 0 || before <= 0 || !(LineTarget[before] > 0)) {
            ref = LineStartReading[balance - 1];
            MS(b + 3) = ref;
            DCT(b + 2) = DCT(b + 1) - gained;
            filled = DCT(b + 2) <= tolerance;
          } else {
            LineWeighed[before] += gained;
          }
        }
        Label19[balance == 2 ? 7 : 0].SetCaption(text::Format(ref, "###0.0#"));
        // Noted before the first drip: a console stopped from here on leaves the line to be
        // counted from the balance.
        TaredLine[balance - 1] = L + I(MS(b + 27));
        TaredReference[balance - 1] = MS(b + 3);
        KeepTrayState();
        MS(b + 15) = Now();
        Status(balance, -4);
        UUPPA::SelectTrayForPosition(balance, static_cast<int16_t>(I(DCT(b + 0))));
        Step(balance, filled ? 29 : 27, true);
        return;
      }
      case 27: {
        if (MS(b + 10) > 0) {
          step = 33;
          return;
        }
        MS(b + 26) = 1;
        float amount = std::min(DCT(b + 7) * DCT(b + 2), 200.0f);
        // A drip asked for more than the longest valve time gives is held to that time and
        // gives what it gives: the portion is the one that amount stands for, so that the
        // next drip is judged by what was asked of the valve (judged by the larger amount, the
        // bottle would seem to give too little and the next drip would overshoot the line).
        amount = std::min(amount, UUPPA::LongestDripAmount(static_cast<int16_t>(I(DCT(b + 0)))));
        if (DCT(b + 2) > 0 && amount < DCT(b + 7) * DCT(b + 2)) DCT(b + 7) = amount / DCT(b + 2);
        float time = 0;
        UUPPA::DripTimeForAmount(static_cast<int16_t>(I(DCT(b + 0))), amount, time, 0, balance);
        DCT(b + 39) = DCT(b + 2);
        if (DCT(b + 6) > 15 || DCT(b + 6) * DCT(b + 3) > t.DripLimit) {
          // The drip just asked for has not gone out yet: it is withdrawn, so that what the
          // cup holds is what was weighed.
          if (DCT(b + 4) == 1) DCT(b + 4) = 0;
          GiveUpLine(balance, tray);
          step = 20;
          return;
        }
        DCT(b + 6) += 1;
        Label32[first + 1].SetCaption(text::Format(DCT(b + 6), "##0"));
        Label32[first + 2].SetCaption(text::Format(DCT(b + 7), "##0.00"));
        Label32[first + 3].SetCaption(text::Format(DCT(b + 2), "##0.00"));
        Label32[first + 4].SetCaption(text::Format(DCT(b + 3), "##0.00"));
        forms::DoEvents();
        Step(balance, 28, true);
        return;
      }
      case 28:
        if (StatusCode == 6) PCLS(0, 0, 12, balance);
        if (DCT(b + 4) > 0) return;
        Step(balance, 29, true);
        continue;
      case 29: {
        const int line = L + I(MS(b + 27));
        if (LineTarget[line] == 0) {
          step = 20;
          Hold(balance);
          return;
        }
        if (Ax(XAxis(static_cast<int16_t>(other)), 17) == 3) return;
        int16_t ok = 0;
        float net = 0;
        UUPPA::BalanceReading(balance, 3, ok, net);
        if (ok == 0) return;
        if (net < -kFallenReading) {
          // The balance reads clearly less than at the tare at the bottle: the cup was lifted,
          // or the balance started again without it. The remaining amount cannot be known
          // from such a reading (it would seem more than the whole line), so no drip is sized
          // from it: the cup's job keeps what was weighed before and is not finished.
          const int cup = I(MS(b + 28));
          const std::string code = cup >= 1 ? text::Trim(LoadedJobs[C + cup - 1].JobCode()) : std::string();
          GiveUpLine(balance, tray);
          Say(balance, "天平讀數低於皮重 Balance " + std::to_string(balance) + " reads " +
                           text::Trim(text::Format(-net, "##0.00")) + " g less than at its tare: job " + code + " in cup " +
                           std::to_string(cup) + " is not finished, nothing more is dripped into it");
          Step(balance, 20, true);
          return;
        }
        if (MS(b + 8) > 0.2f && net < 0.05f && DCT(b + 7) == 1.0f) {
          StatusCode = 3;
          PCLS(1, 3, 12, balance);
          step = -20;
          Hold(balance);
          return;
        }
        Label32[first].SetCaption(text::Format(text::ElapsedSince(MS(b + 15), Now()), "#0.0"));
        Label32[first + 5].SetCaption(text::Format(text::ElapsedSince(MS(b + 5), Now()), "#0.0"));
        float r = DCT(b + 1) - net;
        if (r < 100) r = static_cast<float>(text::Round(r, 2));
        DCT(b + 2) = r;
        const float tolerance = MS(b + 25) > 0 ? MS(b + 25) : MS(42);
        if (r > tolerance) {
          UUPPA::AdjustDripFactor(static_cast<int16_t>(I(DCT(b + 6))), DCT(b + 39), DCT(b + 2), DCT(b + 7),
                                  static_cast<int16_t>(I(DCT(b + 0))));
          if (DCT(b + 39) == -999) {
            StatusCode = 3;
            PCLS(1, 3, 12, balance);
          }
          Step(balance, 27, true);
          return;
        }
        FinishLine(balance, net, r, tolerance);
        Step(balance, 20, true);
        return;
      }

      // --- water, recording, end of the tray ---------------------------------------------
      case 30:
        WaterPosition(balance, false);
        return;
      case 31:
        WaterPosition(balance, true);
        return;
      case 32: {
        Label32[first + 5].SetCaption(text::Format(text::ElapsedSince(MS(b + 5), Now()), "#0.0"));
        int16_t ok = 0;
        ddppa(2, balance, tray, ok);
        step = 34;
        continue;
      }
      case 33:
        MS(b + 19) = 1;
        step = 34;
        continue;
      case 34:
        if (!xMove(TrayX(balance, c))) return;
        Step(balance, 35, true);
        return;
      case 35: {
        int16_t ok = 0;
        UUPPA::MoveAxis(ay, static_cast<int16_t>(I(t.TrayYTarget[balance - 1])), ok);
        Status(balance, -8);
        t.AlarmLength = t.DosingAlarmLength;
        CommandSlot() = 7;
        Step(balance, 40, true);
        return;
      }
      case 40: {
        prints(1);
        int16_t ok = 0;
        float tare = 0;
        UUPPA::BalanceReading(balance, -2, ok, tare);
        if (ok == 0) return;
        Status(balance, -23);
        const bool manual = ManualCupFlag[balance - 1] == 1;
        ManualCupFlag[balance - 1] = 0;
        if (text::Trim(Label30[balance - 1].Caption()) == "4" && LiftInUse() && !manual) DCT(29 + tray) = 1;
        Label30[balance - 1].SetCaption("4");
        for (int k = 0; k < 4; ++k) Label22[C + k].SetBackColor(0);
        std::string caption = "OK";
        if (MS(b + 19) == 1) {
          caption = "OFF";
          MS(b + 19) = 0;
        }
        if (MS(b + 10) == 1) {
          caption = "???";
          MS(b + 10) = 0;
        }
        KeptOfTray.erase(tray);
        if (RecordFailed[balance - 1]) {
          // Kept recordings written meanwhile no longer count against the tray.
          auto& kept = KeptJobs[balance - 1];
          for (auto it = kept.begin(); it != kept.end();) it = plsdat::IsPendingIdentity(*it) ? std::next(it) : kept.erase(it);
          if (caption == "OK" && !OtherRecordFault[balance - 1] && !kept.empty()) KeptOfTray[tray] = kept;
          if (OtherRecordFault[balance - 1] || !kept.empty() || caption != "OK") caption = "???";
          RecordFailed[balance - 1] = 0;
        }
        KeptJobs[balance - 1].clear();
        OtherRecordFault[balance - 1] = false;
        Label28[tray - 1].SetCaption(caption);
        for (int k = 0; k < 4; ++k) Label29[(tray - 1) * 4 + k].SetBackColor(8);
        StatusCode = 4;
        PCLS(1, StatusCode, 12, balance);
        MS(b + 10) = 0;
        Label7[balance == 2 ? 3 : 2].SetBackColor(0);
        step = 41;
        return;
      }
      case 41: {
        int16_t ok = 0;
        float net = 0;
        UUPPA::BalanceReading(balance, -3, ok, net);
        if (ok == 0) return;
        if (net < -t.CupPresentThreshold) {
          MS(b + 10) = 0;
          Label7[balance == 2 ? 3 : 2].SetBackColor(0);
          StatusCode = 0;
          PCLS(0, StatusCode, 12, balance);
          UUPPA::AbortAxisMove(ax);
          UUPPA::AbortAxisMove(ay);
          const int32_t setting = t.CardPrintState[0];
          if (setting > 0) {
            if (setting < 50) ulistp(1);
            if (setting > 101) ulistp(3);
          }
          step = 0;
        }
        return;
      }
      default:
        return;
    }
  }
}

// The end of a dose: stock, statistics, the weighed amount of the line.
void PP03::FinishLine(int16_t balance, float net, float r, float tolerance) {
  auto& t = T();
  auto& sh = PP03shared::S();
  const int b = Base(balance), C = CupBase(balance), L = LineBase(balance);
  const int16_t bottle = static_cast<int16_t>(I(DCT(b + 0)));
  UUPPA::UpdateBottleStock(0, bottle, net);
  if (MS(22) != 0 && std::fabs(r) > std::fabs(MS(22)) + 0.005f) SayNumbered(balance, 30);
  if (std::fabs(r) > tolerance + 0.01f) {
    DeviationIndex = static_cast<int16_t>(DeviationIndex >= 30 ? 1 : DeviationIndex + 1);
    DeviationRing[DeviationIndex] = {static_cast<float>(bottle), DCT(b + 8), DCT(b + 39), DCT(b + 6), r,
                                     DCT(b + 3)};
  }
  Label31_Click(1);
  MS(b + 26) = 0;
  RecentDoseIndex += 1;
  RecentDoseDrips[RecentDoseIndex] = DCT(b + 6);
  RecentDoseTargets[RecentDoseIndex] = DCT(b + 1);
  if (RecentDoseIndex >= 24) RecentDoseIndex = 0;
  const int drips = I(DCT(b + 6));
  if (drips >= 0 && drips <= 24) DripCountHistogram[drips] += 1;
  double sum = 0;
  int n = 0;
  for (int k = 1; k <= 24; ++k)
    if (RecentDoseDrips[k] >= 1) {
      sum += RecentDoseDrips[k];
      ++n;
    }
  Label26[19].SetCaption(text::Format(n > 0 ? sum / n : 0, "#0.0"));
  int best = 1;
  for (int k = 2; k <= 24; ++k)
    if (DripCountHistogram[k] > DripCountHistogram[best]) best = k;
  Label26[24].SetCaption(text::Format(best, "#0"));
  const int line = I(MS(b + 27));
  LineWeighed[L + line] = net;
  LastLineWeighed[balance - 1] = L + line;
  TaredLine[balance - 1] = 0;
  int16_t position = 0;
  UUPPA::BottlePosition(bottle, position);
  consolefiles::WriteLastUseStamp(position, static_cast<int16_t>(text::Now().day), Now());
  if (MS(b + 25) == 0) {
    const double e = std::fabs(text::Round(r, 2));
    int band = 4;
    if (e <= 0.0100001) band = 1;
    else if (std::fabs(e - 0.02) < 1e-6) band = 2;
    else if (std::fabs(e - 0.03) < 1e-6) band = 3;
    AccuracyBandCounts[band] += 1;
    if (bottle >= 1 && bottle <= 120) sh.BandCountsByBottle[band][bottle] += 1;
    if (e >= 0.03 - 1e-6) {
      const text::DateTime now = text::Now();
      auto& log = plsdat::G().AccuracyLog;
      log.SetStamp(now.day * 10000 + now.hour * 100 + now.minute);
      log.SetBottle(bottle);
      log.SetDrips(static_cast<int16_t>(drips));
      log.SetTarget(LineTarget[L + line]);
      log.SetError(static_cast<float>(e));
      int16_t mode = 2;
      int32_t rec = 0;
      plsdat::AccuracyLogFile(mode, rec);
    }
    for (int k = 1; k <= 4; ++k) Label26[19 + k].SetCaption(text::Format(AccuracyBandCounts[k], "###0"));
  }
  DCT(b + 0) = 0;
  const int16_t sel = t.SelectedBottleTray[balance - 1];
  if (sel > 0) sh.BottleTrayLastUse[sel - 1] = Now();
  UUPPA::SelectTrayForPosition(balance, 0);
  const int cup = I(MS(b + 28));
  const int32_t job = (cup >= 1 && cup <= 4) ? t.ActiveJobRecords[C + cup - 1] : 0;
  MS(b + 27) = 0;
  StepCells[Cells(balance) + 5] = 0;
  PCLS(0, StatusCode, 12, balance);
  printa(balance, job);
  MS(b + 25) = 0;
}

// Steps 30 and 31: the carriage to the water head (and to its second place for a layout of
// two cups), then the balance is handed to the water phase.
void PP03::WaterPosition(int16_t balance, bool second) {
  auto& t = T();
  auto& sh = PP03shared::S();
  const int b = Base(balance), C = CupBase(balance);
  const int16_t ax = XAxis(balance), ay = YAxis(balance);
  float& step = StepCells[Cells(balance) + 1];
  if (!second && MS(b + 37) <= 0.005f) {
    for (int k = 1; k <= 4; ++k) JobWaterTarget[C + k] = 999;
    // The water phase is never entered: mark the water value here, so that the job is
    // recorded as one that got no water rather than as one whose water was added.
    MS(b + 17) = 9999;
    Label18[balance == 2 ? 15 : 14].SetCaption(text::Format(9999, "#0.00"));
    step = 32;
    return;
  }
  MS(b + 26) = 1;
  if (!second) MS(b + 4) = 0;
  int16_t x = 0, y = 0;
  float tol = 0;
  UUPPA::BottleTargetXY(balance, balance == 2 ? 125 : 121, 0, 0, x, y, tol);
  Status(balance, -2);
  const int w = I(MS(28 + balance)), h = I(MS(78 + balance));
  int X = x, Y = y;
  const std::string layout = text::Left(t.WaterLayout[balance - 1], 2);
  if (!second) {
    if (text::Trim(Label30[balance - 1].Caption()) == "1") {
      const int k = SingleCupPosition[balance - 1];
      const int sx = balance == 2 ? -1 : 1;
      if (k == 1) { X -= sx * w; Y += h; }
      if (k == 2) { X += sx * w; Y += h; }
      if (k == 3) { X -= sx * w; Y -= h; }
      if (k == 4) { X += sx * w; Y -= h; }
    }
  } else {
    const int w2 = 2 * w, h2 = 2 * h, sx = balance == 2 ? -1 : 1;
    if (layout == "12") Y += h2;
    if (layout == "34") Y -= h2;
    if (layout == "13") X -= sx * w2;
    if (layout == "24") X += sx * w2;
  }
  int16_t ok = 0;
  UUPPA::MoveAxisWithClearance(ax, static_cast<int16_t>(X), ok);
  if (ok == 0) {
    sh.CarriageBlocked = 1;
    Hold(balance);
    return;
  }
  sh.CarriageBlocked = 0;
  UUPPA::MoveAxis(ay, static_cast<int16_t>(Y), ok);
  if (!second) SingleCupPosition[balance - 1] = 0;
  const bool twoCups = layout == "12" || layout == "34" || layout == "13" || layout == "24";
  if (second) {
    sh.WaterPass = 2;
    step = 32;
  } else if (!twoCups) {
    sh.WaterPass = 0;
    step = 32;
  } else {
    sh.WaterPass = 1;
    step = 31;
  }
  MS(b + 7) = 2;
}

void PP03::ppcccpp(int16_t balance) {
  auto& t = T();
  auto& sh = PP03shared::S();
  const int b = Base(balance), C = CupBase(balance), s = Cells(balance);
  if (MS(b + 7) != 2) return;
  if (MS(b + 10) == 1) {
    MS(b + 7) = 1;
    return;
  }
  int16_t idle = 0;
  UUPPA::CarriageIdle(balance, idle);
  if (idle != 1) return;
  if (MS(b + 37) <= 0.005f) {
    MS(b + 17) = 9999;
    Label18[balance == 2 ? 15 : 14].SetCaption(text::Format(9999, "#0.00"));
    StepCells[s + 12] = Now();
    StepCells[s + 17] = 8;
  }
  int16_t& phase = sh.WaterPhase[balance - 1];
  const bool pipeByPipe = t.WaterMode == 777;
  const int statusLabel = balance == 2 ? 15 : 14;
  if (phase >= 2) {
    const float since = static_cast<float>(text::ElapsedSince(MS(b + 15), Now()));
    Label32[FirstField(balance)].SetCaption(text::Format(since, "##0"));
    if (since > 120) {
      StatusCode = 3;
      PCLS(1, 3, 12, balance);
    }
  }
  const std::string layout = text::Left(t.WaterLayout[balance - 1], 2);
  const bool twoCups = layout == "12" || layout == "34" || layout == "13" || layout == "24";
  // The cups a pass serves and the pipe over each. A two-cup head has pipes over the layout's
  // two cups; for the second pass the carriage has moved by twice the cup offset, which puts
  // those same pipes over the other two cups ("12" over 3 and 4, "34" over 1 and 2, "13" over
  // 2 and 4, "24" over 1 and 3), so every cup gets its water once.
  struct Pass {
    std::array<int, 4> cups{}, pipes{};
    int n = 0;
  };
  auto cupsOfPass = [&] {
    Pass pass;
    if (twoCups && sh.WaterPass >= 1) {
      const int p1 = layout[0] - '0', p2 = layout[1] - '0';
      int q1 = p1, q2 = p2;
      if (sh.WaterPass == 2) {
        if (layout == "12") { q1 = 3; q2 = 4; }
        if (layout == "34") { q1 = 1; q2 = 2; }
        if (layout == "13") { q1 = 2; q2 = 4; }
        if (layout == "24") { q1 = 1; q2 = 3; }
      }
      pass.cups = {q1, q2};
      pass.pipes = {120 + C + p1, 120 + C + p2};
      pass.n = 2;
    } else {
      for (int k = 1; k <= 4; ++k) {
        pass.cups[pass.n] = k;
        pass.pipes[pass.n++] = 120 + C + k;
      }
    }
    return pass;
  };
  // A cup whose water failed is recorded with what reached it, or with the no-water value
  // when nothing did (an amount that would show as 0.00 cannot be told from a good addition).
  auto failedWater = [&](int cup, float grams) {
    if (cup >= 1 && cup <= 4) {
      JobWaterMeasured[C + cup] = grams >= 0.005f ? grams : 9999;
      WaterGot[C + cup] = std::max(0.0f, grams);
    }
  };
  // Noted before a valve opens: a console stopped while the water runs leaves the cups it runs
  // into to be counted from the balance, from the reading `from` taken before it began.
  auto waterRuns = [&](int cups, float from) {
    WaterOnCups[balance - 1] = cups;
    WaterFrom[balance - 1] = from;
    KeepTrayState();
  };
  // The water that ran has been weighed: `grams` of it into `cup`.
  auto waterWeighed = [&](int cup, float grams) {
    if (cup >= 1 && cup <= 4) WaterGot[C + cup] = std::max(0.0f, WaterGot[C + cup]) + std::max(0.0f, grams);
  };

  for (;;) {
    switch (phase) {
      case 0:
        phase = pipeByPipe ? 101 : 1;
        return;
      case 1: {
        int16_t ok = 0;
        float v = 0;
        UUPPA::BalanceReading(balance, 2, ok, v);
        if (ok == 0) return;
        MS(b + 26) = 1;
        MS(b + 4) = 1;
        Status(balance, -14);
        MS(b + 1) = Now();
        WaterValveTimes[balance - 1] = 0;
        WaterValveTimes[balance + 1] = 0;
        const Pass pass = cupsOfPass();
        float total = 0;
        for (int i = 0; i < pass.n; ++i) total += JobWaterTarget[C + pass.cups[i]];
        Label18[balance == 2 ? 13 : 6].SetCaption(text::Format(total, "##0.0"));
        if (total <= 1) {
          phase = 8;
          continue;
        }
        MS(b + 8) = total;
        DCT(b + 1) = total;
        MS(b + 26) = 1;
        int runs = 0;
        for (int i = 0; i < pass.n; ++i)
          if (JobWaterTarget[C + pass.cups[i]] > 0.02f) runs |= 1 << (pass.cups[i] - 1);
        if (runs != 0) waterRuns(runs, v);
        bool any = false;
        for (int i = 0; i < pass.n; ++i) {
          const int k = pass.cups[i];
          if (JobWaterTarget[C + k] > 0.02f) {
            float time = 0;
            UUPPA::DripTimeForAmount(static_cast<int16_t>(pass.pipes[i]), JobWaterTarget[C + k], time, 0, balance);
            WaterValveTimes[balance - 1] = std::max(WaterValveTimes[balance - 1], time);
            any = true;
          }
        }
        if (any) {
          WaterValveTimes[balance + 1] = Now();
          phase = 3;
        } else {
          phase = 8;
          continue;
        }
        return;
      }
      case 3: {
        if (!pipeByPipe) {
          const double since = text::ElapsedSince(WaterValveTimes[balance + 1], Now());
          if (since < WaterValveTimes[balance - 1] + 0.5f) return;
        }
        for (int k = 0; k < 4; ++k)
          if (DCT(C + b + 10 + k) > 0) return;
        int16_t ok = 0;
        float v = 0;
        UUPPA::BalanceReading(balance, -9, ok, v);
        phase = 4;
        sh.SettleStamp[balance - 1] = text::Str(Now());
        return;
      }
      case 4: {
        int16_t ok = 0;
        float net = 0;
        const bool settled = text::ElapsedSince(text::Val(sh.SettleStamp[balance - 1]), Now()) < 3;
        UUPPA::BalanceReading(balance, settled ? 3 : -3, ok, net);
        if (ok == 0) return;
        MS(b + 26) = 0;
        float expected = 0;
        std::array<int, 4> cups{};
        int n = 0;
        if (text::Trim(t.WaterLayout[balance - 1]).empty()) {
          for (int k = 1; k <= 4; ++k) cups[n++] = k;
        } else if (twoCups && sh.WaterPass >= 1) {
          const Pass pass = cupsOfPass();
          for (int i = 0; i < pass.n; ++i) cups[n++] = pass.cups[i];
        } else {
          for (char ch : layout)
            if (ch >= '1' && ch <= '4') cups[n++] = ch - '0';
        }
        for (int i = 0; i < n; ++i) expected += JobWaterTarget[C + cups[i]];
        if (expected <= 0) return;
        bool failed;
        if (pipeByPipe) {
          failed = WaterStep[balance - 1] == -999;
        } else {
          const float deviation = std::fabs(expected - net) / expected * 100;
          Label19[balance == 2 ? 7 : 0].SetCaption(text::Format(deviation, "##0.0"));
          failed = deviation > t.WaterTolerance;
        }
        // Pipe by pipe, each cup's water was weighed as its step ended.
        for (int i = 0; i < n && !pipeByPipe; ++i)
          if (JobWaterTarget[C + cups[i]] > 0.02f) waterWeighed(cups[i], net * JobWaterTarget[C + cups[i]] / expected);
        WaterOnCups[balance - 1] = 0;
        if (failed) {
          StatusCode = 5;
          PCLS(1, 5, 12, balance);
          t.AlarmLength = t.WaterAlarmLength;
          CommandSlot() = 7;
          // The cups of the check get their share of the water that was measured (pipe by
          // pipe, the cups were marked when the step gave up).
          for (int i = 0; i < n && !pipeByPipe; ++i) {
            const int k = cups[i];
            if (JobWaterTarget[C + k] > 0.02f) failedWater(k, net * JobWaterTarget[C + k] / expected);
          }
        }
        phase = 8;
        continue;
      }
      case 8:
        MS(b + 26) = 0;
        Status(balance, -8);
        Label17[balance == 2 ? 13 : 6].SetBackColor(0);
        phase = 0;
        MS(b + 26) = 0;
        MS(b + 4) = 0;
        MS(b + 7) = 1;
        return;
      case 101: {
        for (int k = 0; k < 4; ++k) {
          WaterPlanAmount[C + k] = 0;
          WaterPlanPipe[C + k] = 0;
          WaterPlanCup[C + k] = 0;
        }
        const Pass pass = cupsOfPass();
        for (int i = 0; i < pass.n; ++i) {
          WaterPlanAmount[C + i] = JobWaterTarget[C + pass.cups[i]];
          WaterPlanPipe[C + i] = static_cast<int16_t>(pass.pipes[i]);
          WaterPlanCup[C + i] = static_cast<int16_t>(pass.cups[i]);
        }
        WaterStep[balance - 1] = 0;
        phase = 102;
        continue;
      }
      case 102: {
        int16_t ok = 0;
        float v = 0;
        UUPPA::BalanceReading(balance, 2, ok, v);
        if (ok == 0) return;
        int next = 0;
        for (int k = 1; k <= 4 && next == 0; ++k)
          if (WaterPlanAmount[C + k - 1] > 0.02f) next = k;
        if (next == 0) {
          phase = 3;
          return;
        }
        WaterStep[balance - 1] = static_cast<int16_t>(next);
        waterRuns(1 << (WaterPlanCup[C + next - 1] - 1), v);
        DCT(b + 4) = 0;
        MS(b + 15) = Now();
        MS(b + 26) = 1;
        MS(b + 4) = 1;
        DCT(b + 1) = WaterPlanAmount[C + next - 1];
        Label17[statusLabel].SetCaption(text::Format(next, "0"));
        MS(b + 1) = Now();
        phase = 103;
        return;
      }
      case 103: {
        const int k = WaterStep[balance - 1];
        const float since = static_cast<float>(text::ElapsedSince(MS(b + 15), Now()));
        if (since > 150) Label17[statusLabel].SetCaption("??????????????");
        if (since > 240) {
          // The pipe gave up: the step is marked failed and the check ends the pass, so the
          // balance is not left waiting for the operator.
          WaterStep[balance - 1] = -999;
          int16_t ok = 0;
          float net = 0;
          UUPPA::BalanceReading(balance, -3, ok, net);
          // The failed cup has what the balance weighed since its step began; the steps not
          // yet reached got no water at all.
          WaterOnCups[balance - 1] = 0;
          if (k >= 1) {
            failedWater(WaterPlanCup[C + k - 1], net);
            for (int j = k + 1; j <= 4; ++j)
              if (WaterPlanAmount[C + j - 1] > 0.02f) failedWater(WaterPlanCup[C + j - 1], 0);
          }
          phase = 3;
          return;
        }
        if (k < 1) {
          phase = 102;
          continue;
        }
        // A pipe whose valve time is still running is not weighed yet.
        const int16_t pipe = WaterPlanPipe[C + k - 1];
        const int slot = pipe <= 124 ? 10 + (pipe - 121) : 60 + (pipe - 125);
        if (DCT(b + 4) > 0 || DCT(slot) > 0) return;
        int16_t ok = 0;
        float net = 0;
        UUPPA::BalanceReading(balance, 3, ok, net);
        if (ok == 0) return;
        const float remaining = WaterPlanAmount[C + k - 1] - net;
        if (remaining <= 0.02f) {
          waterWeighed(WaterPlanCup[C + k - 1], net);
          WaterOnCups[balance - 1] = 0;
          WaterPlanAmount[C + k - 1] = 0;
          phase = 102;
          return;
        }
        float time = 0;
        UUPPA::DripTimeForAmount(pipe, remaining, time, 0, balance);
        return;
      }
      default:
        return;
    }
  }
}
