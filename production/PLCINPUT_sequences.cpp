// The pipe transfer (TransferBlock) and the delivery run (DeliveryBlock): state machines
// stepped once per machine cycle. A step that has to wait returns and looks again on the next
// pass; the boxes that ask the operator hold the cycle until answered.
#include <algorithm>
#include <cmath>

#include "platform/text/text.h"
#include "production/DRAW3.h"
#include "production/PLCINPUT.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/prodtables.h"

using prodtables::T;

namespace {
// Axes count from 1 and take 20 floats each, so Axis(7, 6) is element 126. The steps below read
// element 6 as the origin word: 0 means at the origin.
float& Axis(int k, int e) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + e)]; }
bool AxisBusy(int k) { return Axis(k, 1) > 0 || Axis(k, 5) > 0; }
// Posted directly, past the interlocks of the gate: the sequence knows its axes are clear.
void Send(int k, float v) {
  // The rounded target goes in before element 1 is raised, since element 1 marks the axis as busy
  // and a request must not stand beside an old target.
  Axis(k, 4) = static_cast<float>(text::CLng(v));
  Axis(k, 1) = 1;
}
// The gate's result is dropped here and in Request, so a refused move goes unnoticed at this
// point. Steps that depend on the move look at the axis's origin word on a later pass.
void Home(int16_t k) {
  int16_t result = 0;
  int32_t target = 0;
  QZQZ::RequestAxisMove(result, k, target);
}
void Request(int16_t k, float v) {
  int16_t result = 0;
  int32_t target = text::CLng(v);
  QZQZ::RequestAxisMove(result, k, target);
}
// Returns the operator's answer. The steps that offer a choice compare it with "4", which gives up
// the sequence; any other answer carries on or tries again.
std::string Ask(int16_t record, const char* prefix) { return noyesbox::Show(prefix, noyesbox::CatalogueText(record)); }
// Output k's start time stands after the line's outputs (44 and 29 on lundr, 15 and 14 on the
// two-unit machine).
size_t StartA(int k) { return static_cast<size_t>(QZQZ::Bounds().OutputsA + k); }
size_t StartB(int k) { return static_cast<size_t>(QZQZ::Bounds().OutputsB + k); }
// The start time is cleared with every new duration, so RunsA reads false straight after this
// call. A step that waits for the output to finish therefore has to be entered through a time
// stamp. A duration of 0 ends an output early.
void OnA(int k, float seconds) {
  T().OutputTableA[static_cast<size_t>(k)] = seconds;
  T().OutputTableA[StartA(k)] = 0;
}
void OnB(int k, float seconds) {
  T().OutputTableB[static_cast<size_t>(k)] = seconds;
  T().OutputTableB[StartB(k)] = 0;
}
bool RunsA(int k) { return T().OutputTableA[StartA(k)] > 0; }
// The longest the delivery run waits for its balance to settle.
constexpr float kSettleLimit = 60;
}  // namespace

// Steps the pipe transfer by the state in tb[0], one pass at a time, and only while axes 5 to 7
// are idle, the pre-homing of axis 7 is not running and a second has passed since tb[2]. Because
// of that guard a state can post moves and name its successor at once: the successor runs only
// after the moves are over. The result is left in tb[1], 0 for done and 1 for failed, with tb[0]
// back at 0.
void PLCINPUT::to121to() {
  auto& t = T();
  auto& tb = t.TransferBlock;
  if (AxisBusy(5) || AxisBusy(6) || AxisBusy(7) || t.HomingBlock[4] > 0) return;
  if (prodtables::Elapsed(tb[2]) < 1) return;
  // Pipe 0 stands for no pipe, which is why the pipe tables are written only behind n >= 1.
  const int n = std::clamp<int>(text::CInt(tb[20]), 0, 12);
  const size_t ni = static_cast<size_t>(n);
  const float raised = static_cast<float>(t.PipeOffsetTable[ni + 24]) + tb[10];
  auto enter = [&](float state) {
    tb[0] = state;
    tb[2] = prodtables::Now();
  };
  // Read afresh at each use, so that a step judges the present input and not a copy from the start
  // of the pass.
  auto word13 = [&] { return t.PlcInputWords[13]; };
  const int state = static_cast<int>(tb[0]);
  switch (state) {
    case 1:
      if (tb[6] == 0) {
        QZQZ::ShowMessage1187();
        enter(99);
        break;
      }
      // Clears the result of the previous run, because the bucket rinse takes a 1 here as a failed
      // transfer.
      tb[1] = 0;
      tb[18] = 0;
      if (tb[7] > 50) tb[13] = 0;
      if (tb[13] != 0) {
        tb[0] = 2;
        return;
      }
      Home(7);
      // With axis 7 already pre-homed the trial descent of states 111 and 112 is left out.
      // Otherwise it goes down to the first hole height, and an input word 13 of 1 there ends the
      // run.
      enter(t.HomingBlock[5] != 0 ? 114 : 111);
      return;
    case 111:
      Send(7, static_cast<float>(t.HoleZTable[1]));
      enter(112);
      return;
    case 112:
      if (word13() == 1) {
        Home(7);
        enter(113);
      } else {
        tb[13] = 1;
        Home(7);
        enter(114);
      }
      return;
    case 113:
      Ask(2333, "1000148000");
      tb[13] = 0;
      // Withdrawing the pre-homed mark makes the next run go through the trial descent again
      // instead of skipping it.
      t.HomingBlock[5] = 0;
      enter(99);
      break;
    case 114:
      if (t.AxisHomedFlags[7] == -999) {
        // The failure mark of axis 7 is used up here; left standing, it would end the next run as
        // well.
        t.AxisHomedFlags[7] = 0;
        enter(99);
        break;
      }
      {
        // A homing asked for here must run before the X/Y moves of state 2 are posted over it:
        // then state 2 waits for the axes like every other step.
        const bool homing = Axis(5, 6) != 0 || Axis(6, 6) != 0;
        if (Axis(5, 6) != 0) Home(5);
        if (Axis(6, 6) != 0) Home(6);
        tb[7] = 0;
        enter(2);
        if (homing) return;
      }
      [[fallthrough]];
    case 2:
      // A zero in tb[3] asks for the homing alone. The bucket rinse starts the transfer this way
      // to bring the axes home before it sets any pipe target.
      if (tb[3] == 0) {
        enter(100);
        break;
      }
      // The value -9 is neither 0 (served) nor -99 (failed), so a rinse waiting on this pipe keeps
      // waiting during the transfer.
      if (n >= 1) t.PipeTargetTable[ni] = -9;
      Send(5, tb[12]);
      Send(6, tb[11]);
      tb[7] += 1;
      enter(3);
      return;
    case 3:
      Send(7, raised);
      enter(4);
      return;
    case 4:
      Send(5, tb[14]);
      // A negative tb[16] means there is no second place to go to: states 5 to 110 are skipped and
      // the head plunges where it stands. State 7 makes the same choice again to pick the check
      // that follows.
      enter(tb[16] >= 0 ? 5 : 7);
      return;
    case 5:
      Home(7);
      QZQZ::G().PipeHoleValue = 0;  // the pipe is in transit
      QZQZ::PipeHoleFile(2, static_cast<int16_t>(n), 0);
      enter(6);
      return;
    case 6:
      Send(5, tb[16]);
      Send(6, tb[15]);
      tb[7] += 1;
      enter(109);
      return;
    case 109:
      Send(7, raised);
      enter(110);
      return;
    case 110:
      // The box comes up only when word 13 reads 1. An answer of "4" marks the pipe as failed with
      // -99, which also ends a rinse waiting for it.
      if (word13() == 1 && Ask(1142, "0011121000") == "4") {
        if (n >= 1) t.PipeTargetTable[ni] = -99;
        enter(99);
        break;
      }
      enter(7);
      return;
    case 7:
      tb[18] = 1;
      Send(7, tb[17]);
      enter(tb[16] >= 0 ? 9 : 8);
      return;
    case 8:
      tb[18] = 0;
      if (word13() != 0) {
        if (n >= 1) t.PipeTargetTable[ni] = 0;
        tb[16] = -100;
      } else {
        Ask(1139, "1000128000");
        if (n >= 1) t.PipeTargetTable[ni] = -99;
        tb[16] = -99;
      }
      Send(7, raised);
      enter(10);
      return;
    case 9:
      // After the plunge the head must have left its origin switch (word B non-zero: it is
      // down) and the pipe must press. A word B of 0 means the head never went down.
      if (Axis(7, 6) == 0 || word13() == 0) {
        if (Ask(Axis(7, 6) == 0 ? 1121 : 1139, "0011125000") == "4") {
          if (n >= 1) t.PipeTargetTable[ni] = -99;
          enter(99);
          break;
        }
      }
      enter(199);
      return;
    case 199:
      Send(7, raised);
      enter(10);
      return;
    case 10:
      Send(5, tb[19]);
      enter(11);
      return;
    case 11:
      Home(7);
      enter(12);
      return;
    case 12:
      if (n >= 1) {
        QZQZ::G().PipeHoleValue = t.PipeHoleTable[ni];
        QZQZ::PipeHoleFile(2, static_cast<int16_t>(n), 0);
        t.PipeTargetTable[ni] = 0;
      }
      if (tb[7] >= 50) {
        Home(5);
        Home(6);
        tb[7] = 0;
      }
      enter(100);
      break;
    case 20:
      // No state of this switch leads here, so 20 is an entry of its own, started from outside. It
      // repeats the homing about once a second until axis 7 is at its origin and pre-homed,
      // because axes 5 and 6 move next. Here tb[3] is the target of axis 6, not the go-ahead it is
      // in state 2.
      if (Axis(7, 6) != 0 || t.HomingBlock[5] == 0) {
        Home(7);
        tb[2] = prodtables::Now();
        return;
      }
      Send(5, tb[5]);
      Send(6, tb[3]);
      tb[7] += 1;
      enter(21);
      return;
    case 21:
      Send(7, static_cast<float>(text::CLng(tb[4])));
      // The run reports its end as soon as the move of axis 7 is posted. Whoever waits for tb[0]
      // to return to 0 must still watch the axis itself.
      enter(100);
      break;
    default:
      break;
  }
  // States 99 and 100 are handled in the same call that sets them, provided the case leaves by
  // break; a return would put the ending off to a later pass.
  if (tb[0] == 99) {
    tb[1] = 1;
    tb[13] = tb[18] = 0;
    tb[0] = 0;
  } else if (tb[0] == 100) {
    tb[1] = 0;
    tb[13] = tb[18] = 0;
    tb[0] = 0;
  }
}

// Steps the delivery run by d[0]: axis 2 home, axis 1 to its place, axis 2 out, bucket emptied,
// optionally rinsed, then both axes home again. The element d[4] names the state after which the
// run stops (2, 3, 5 or 7); another value lets it go through to the emptying. States 50 and 51 are
// a separate entry that doses by the tank's loss of weight and uses d[3] and d[4] for its own
// purposes. The result replaces the request in d[1]: 0 for done, -999 for failed.
void PLCINPUT::p222222p() {
  auto& t = T();
  auto& d = t.DeliveryBlock;
  if (AxisBusy(1) || AxisBusy(2)) return;
  // The two-unit machine: its own prefixes (no alarm signal), the tank filling stopped only
  // once the pipe is down, a lowered position only when one is given, and an emptying that
  // ends when the drop between samples is 150 g or less and the bucket got lighter at all.
  const bool two = QZQZ::TwoUnit();
  auto ask = [two](int16_t record, const char* prefix) { return Ask(record, two ? "0011120000" : prefix); };
  auto tell = [two](int16_t record, const char* prefix) { return Ask(record, two ? "1000120000" : prefix); };
  if (prodtables::Elapsed(d[2]) < 1) return;
  const float marker = d[16];
  // A marker of 1 weighs the bucket on balance 2 and any other positive marker on balance 1, both
  // with balance 3 as the tank. Without a marker both weights come from balance 1. Balance 3 has
  // its weight at element 30 and its settled state at 28, where 12 means not settled.
  const size_t wb = static_cast<size_t>(marker > 0 ? (marker == 1 ? 2 : 1) : 1), tk = static_cast<size_t>(marker > 0 ? 3 : 1);
  const float W = t.BalanceTable[10 * wb], Tk = t.BalanceTable[10 * tk];
  const bool tankSettled = t.BalanceTable[10 * tk - 2] != 12;
  auto stamp = [&] { d[2] = prodtables::Now(); };
  auto enter = [&](float state) {
    d[0] = state;
    stamp();
  };
  // A tank balance that does not settle within a minute ends the run.
  auto waitTank = [&]() {
    // False means either still waiting or given up. Callers leave by break in both cases: the
    // ending below acts only if d[0] has become 99, so a mere wait passes through it without
    // effect.
    if (tankSettled) {
      DeliverySettleSince = 0;
      return true;
    }
    if (DeliverySettleSince == 0) DeliverySettleSince = prodtables::Now();
    if (prodtables::Elapsed(DeliverySettleSince) > kSettleLimit) {
      DeliverySettleSince = 0;
      noyesbox::Show(two ? "1000120000" : "1000124000", "秤 " + std::to_string(tk) + " 不穩定 Balance " + std::to_string(tk) +
                                        " did not settle within 60 s: the delivery run stops");
      d[0] = 99;
    }
    return false;
  };
  auto bWord = [](int k) { return Axis(k, 6); };
  switch (static_cast<int>(d[0])) {
    case 1:
      DeliveryFillHeld = t.TankFillRequests[1] != 0;
      if (!two) t.TankFillRequests[1] = 1;
      OnA(13, 0), OnA(14, 0), OnB(13, 0), OnB(14, 0);
      if (!two || d[11] > 0) {
        // The position number is written before the state that starts to15to. Position 0 makes
        // that move bring axes 4 and 3 home and stop there, and state 8 waits for it to finish
        // before emptying.
        t.PositionMoveBlock[3] = d[11];
        t.PositionMoveBlock[0] = 1;
      }
      if (bWord(2) != 0) Home(2);
      enter(2);
      return;
    case 2:
      if (bWord(2) != 0) {
        if (ask(1130, "0011125000") == "4") {
          d[0] = 99;
          break;
        }
        Home(2);
        stamp();
        return;
      }
      if (d[4] == 2) {
        d[0] = 100;
        break;
      }
      if (bWord(1) != 0) {
        Home(1);
        stamp();
      }
      // Set without a new stamp, so when axis 1 is already at its origin the next pass goes on
      // without another second's wait.
      d[0] = 3;
      return;
    case 3:
      // The check after the homing of axis 1 looks at axis 1.
      if (bWord(1) != 0) {
        if (ask(1131, "0011124000") == "4") {
          d[0] = 99;
          break;
        }
        Home(1);
        stamp();
        return;
      }
      if (d[4] == 3) {
        d[0] = 100;
        break;
      }
      d[0] = 4;
      [[fallthrough]];
    case 4: {
      // Axis 1 may move only while axis 2 is at its origin. If axis 2 has left it, the run starts
      // over from its homing.
      if (bWord(2) != 0) {
        enter(1);
        return;
      }
      for (int j = 1; j <= 12; ++j)
        if (RunsA(j)) {
          stamp();
          return;
        }
      // A d[1] of 1 selects the target in d[8], any other positive value the one in d[9]. At 0 or
      // below axis 1 stays where it is.
      if (d[1] > 0) Request(1, d[1] == 1 ? d[8] : d[9]);
      enter(5);
      return;
    }
    case 5:
      if (t.PlcInputWords[14] != 1) {
        // Any answer but "4" goes back to state 4, which checks axis 2 and posts the move of axis
        // 1 again before the input is looked at once more.
        d[0] = ask(1996, "0011124000") == "4" ? 99 : 4;
        if (d[0] == 99) break;
        return;
      }
      if (d[4] == 5) {
        d[0] = 100;
        break;
      }
      d[0] = 6;
      [[fallthrough]];
    case 6:
      Request(2, d[10]);
      enter(7);
      return;
    case 7:
      // Axis 2 was sent out in state 6, so an origin word still at 0 means it never left.
      if (bWord(2) == 0) {
        tell(1162, "1000124000");
        d[0] = 99;
        break;
      }
      if (d[4] == 7) {
        d[0] = 100;
        break;
      }
      if (two) t.TankFillRequests[1] = 1;
      enter(88);
      return;
    case 88:
      // The starting weights are taken only from a settled tank balance, since the amount in d[7]
      // is later worked out against d[6].
      if (!waitTank()) break;
      d[5] = W;
      d[6] = Tk;
      OnB(14, 500);
      enter(8);
      return;
    case 8:
      if (t.PositionMoveBlock[0] > 0 || prodtables::Elapsed(d[2]) < 3) return;
      if (Axis(4, 3) > 300) {
        d[17] = 20;
        d[13] = d[20] = 0;
        DrainSampleLog = {};
        DrainSampled = false;
        d[7] = 0;
        OnA(13, 2.5f);
        enter(9);
        return;
      }
      tell(2384, "1000124000");
      d[0] = 99;
      break;
    case 9: {
      // Keeps the highest bucket weight seen during this state, against which the emptying is
      // judged.
      if (W > d[5]) d[5] = W;
      // This method never writes -987 itself; until it appears from outside, no sample is taken.
      if (d[17] != -987) return;
      // The first sample is only the starting point. Without it the first drop would be reckoned
      // from the 0 set in state 8.
      if (!DrainSampled) {
        DrainSampled = true;
        d[20] = W;
        stamp();
        return;
      }
      d[13] += 1;
      const float drop = d[20] - W;
      const int sample = static_cast<int>(d[13]);
      if (sample >= 1 && sample <= 6) DrainSampleLog[static_cast<size_t>(sample - 1)] = drop;
      d[20] = W;
      // Samples lie at least a second apart and go on until three drops are counted and the last
      // one is small. Weights of 5000, 3000, 2200 and 2150 give drops of 2000, 800 and 50, so the
      // third ends the emptying.
      if (drop > (two ? 150 : 100) || d[13] < 3) {
        stamp();
        return;
      }
      OnB(13, 0);
      // The sample counter now takes the change from the highest weight, negative when the bucket
      // got lighter: 2150 - 5000 = -2850.
      d[13] = W - d[5];
      if (two ? d[13] < 0 : d[5] - W > 100) {
        // State 11 sets d[3] to 0 after a rinse, so the second emptying passes on to state 12 and
        // the bucket is rinsed at most once.
        if (d[3] > 1) {
          d[0] = 10;
        } else {
          OnB(14, 0);
          enter(12);
          return;
        }
      } else {
        d[0] = ask(1997, "0011122000") == "4" ? 99 : 8;
        if (d[0] == 99) break;
        return;
      }
    }
      [[fallthrough]];
    case 10: {
      d[5] = W;
      // A calibrated rinse valve gives the rinse amount by its flow; otherwise 8 s.
      float seconds = 8;
      const float cal = t.MeteringPortTable[131], amount = t.MeteringPortTable[132];
      // With a calibration of 500 in 10 s the flow is 50 per second, so a rinse of 600 takes 12 s.
      // The cap of 20 s holds for larger amounts.
      if (d[14] > 0 && cal > 0 && amount > 0) seconds = d[14] / (amount / cal);
      OnA(14, std::min(seconds, 20.0f));
      enter(11);
      return;
    }
    case 11: {
      const float gained = W - d[5];
      // With an amount given, the valve is closed early once the bucket has gained more than
      // d[14]; without one the timer alone decides.
      if (RunsA(14) && (d[14] <= 0 || gained <= d[14])) return;
      OnA(14, 0);
      if (gained < 500 && ask(1144, "0011124000") == "4") {
        d[0] = 99;
        break;
      }
      d[3] = 0;
      enter(8);
      return;
    }
    case 12:
      if (prodtables::Elapsed(d[2]) < 3) return;
      if (two && d[12] == 1 && !tankSettled) return;
      d[7] = d[6] - Tk;
      // Sends the run through states 1 to 3 once more, now stopping after 3, so that it ends with
      // axes 1 and 2 at their origins. Position 0 goes with it.
      d[4] = 3;
      d[11] = 0;
      enter(1);
      return;
    case 50:
      if (!waitTank()) break;
      d[3] = 0;
      d[5] = W;
      d[6] = Tk;
      OnB(14, 300);
      enter(51);
      return;
    case 51: {
      const float cal = t.MeteringPortTable[121], amount = t.MeteringPortTable[122];
      const float flow = cal > 0 ? amount / cal : 0;
      // Here d[3] is the phase: 0 before the first half, 1 during it, 2 during the rest, then 9999
      // for done or -99 for failed. After either of these the method does nothing more in state 51
      // until d[0] is changed from outside.
      if (d[3] == 0) {
        if (prodtables::Elapsed(d[2]) < 5) return;
        if (flow <= 0) {
          // Without a calibrated water valve there is nothing to size the first half by.
          d[3] = -99;
          d[4] = 2;
          d[11] = 0;
          return;
        }
        d[3] = 1;
        // The first half is sized by the calibrated flow: 1000 wanted at 50 per second opens the
        // valve for 10 s. These seconds stay in d[4] for the next phase.
        d[4] = d[15] * 0.5f / flow;
        OnA(13, d[4]);
        stamp();
      } else if (d[3] == 1) {
        if (RunsA(13) || !waitTank()) break;
        const float taken = d[6] - Tk;
        // If no more than 30 % of the half arrived, 150 of 500 for example, the measured flow is
        // too poor to size the rest by.
        if (taken / (d[15] * 0.5f) <= 0.3f) {
          d[3] = -99;
          d[4] = 2;
          d[11] = 0;
        } else {
          d[3] = 2;
          // The rest is timed by the flow really measured. If 400 came in 10 s, the missing 600
          // take 15 s.
          OnA(13, (d[15] - taken) / (taken / d[4]));
          if (d[17] <= 0) d[17] = 20;
          d[20] = -77;
          stamp();
        }
      } else if (d[3] == 2) {
        if (RunsA(13) || !waitTank()) break;
        d[7] = d[6] - Tk;
        d[3] = 9999;
        d[4] = 2;
        d[11] = 0;
      }
      return;
    }
    default:
      break;
  }
  // A failure closes all four outputs and clears the rinse request. As d[1] is overwritten in both
  // endings, it has to be set again before the next run.
  if (d[0] == 99) {
    if (!DeliveryFillHeld) t.TankFillRequests[1] = 0;
    OnA(13, 0), OnA(14, 0), OnB(13, 0), OnB(14, 0);
    d[3] = 0;
    d[1] = -999;
    d[0] = 0;
  } else if (d[0] == 100) {
    if (!DeliveryFillHeld) t.TankFillRequests[1] = 0;
    OnB(14, 0);
    d[3] = 0;
    d[1] = 0;
    d[0] = 0;
  }
}

// Steps the rinse of bucket b on its own ten elements, with the state in e(0): weigh, place pipes
// e(1) and e(9), fill until the level input answers, drain, flush briefly and return the first
// pipe. Pipes are moved by writing a target into PipeTargetTable and waiting until it reads 0. The
// result replaces the pipe number in e(9), 0 for done and -99 for failed.
void PLCINPUT::dcc12cc(int16_t b) {
  auto& t = T();
  if (b < 1 || b > 12) return;
  auto& bb = t.BucketBlocks;
  const size_t B = static_cast<size_t>(10 * (b - 1));
  auto e = [&](int i) -> float& { return bb[B + static_cast<size_t>(i)]; };
  const float transfer = t.TransferBlock[0];
  // The rinse stands still while the transfer is in states 1 to 9 or above 100. From state 10 on
  // the head has finished its plunge, and the rinse may step again.
  if (transfer > 100 || (transfer > 0 && transfer < 10)) return;
  if (prodtables::Elapsed(e(2)) < 1) return;
  const int k = std::clamp<int>(text::CInt(e(1)), 0, 12), s = std::clamp<int>(text::CInt(e(9)), 0, 12);
  const int f = s == 9 ? 27 : 28, d = 14 + b;
  const int16_t level = b <= 12 ? t.PlcInputWordsB[static_cast<size_t>(std::min<int>(b, 12))] : 0;
  const size_t ki = static_cast<size_t>(k), si = static_cast<size_t>(s), bi = static_cast<size_t>(b);
  auto runsB = [&](int o) { return t.OutputTableB[StartB(o)] > 0; };
  auto enter = [&](float state) {
    e(0) = state;
    e(2) = prodtables::Now();
  };
  auto since = [&](float seconds) { return prodtables::Elapsed(e(2)) >= seconds; };
  // A pipe request that is not served within 5 minutes (the pipe not ready, locked, or in
  // conflict) ends the rinse.
  auto pipeServed = [&](size_t pipe) {
    const float v = t.PipeTargetTable[pipe];
    if (v == -99 || t.TransferBlock[1] == 1) {
      PipeWaitSince[bi] = 0;
      e(0) = 99;
      return false;
    }
    // A target that is neither 0 nor -99 is still waiting its turn. The stored time is cleared on
    // each way out, so the second pipe gets five minutes of its own.
    if (v != 0) {
      if (PipeWaitSince[bi] == 0) PipeWaitSince[bi] = prodtables::Now();
      if (prodtables::Elapsed(PipeWaitSince[bi]) > 300) {
        PipeWaitSince[bi] = 0;
        noyesbox::Show("1000124000", "管 " + std::to_string(pipe) + " 未能移動 Pipe " + std::to_string(pipe) +
                                          " was not moved within 5 minutes: the bucket rinse stops");
        e(0) = 99;
      }
      return false;
    }
    PipeWaitSince[bi] = 0;
    return true;
  };
  switch (static_cast<int>(e(0))) {
    case 1:
      t.TankFillRequests[2] = 1;
      t.TransferBlock[3] = 0;
      t.TransferBlock[0] = 1;
      enter(201);
      return;
    case 201:
      if (t.TransferBlock[1] == 1) {
        e(0) = 99;
        break;
      }
      if (s == 0) {
        Ask(1169, "1000148000");
        e(0) = 99;
        break;
      }
      // Elements 48 and 50 are the settled state and weight of balance 5. The starting weight must
      // be a steady one because the ending subtracts from it.
      if (t.BalanceTable[48] == 12) {
        if (PipeWaitSince[bi] == 0) PipeWaitSince[bi] = prodtables::Now();
        if (prodtables::Elapsed(PipeWaitSince[bi]) > kSettleLimit) {
          PipeWaitSince[bi] = 0;
          noyesbox::Show("1000124000", "秤 5 不穩定 Balance 5 did not settle within 60 s: the bucket rinse stops");
          e(0) = 99;
          break;
        }
        return;
      }
      PipeWaitSince[bi] = 0;
      e(5) = t.BalanceTable[50];
      // With e(7) at 1 the pipe first goes to its rest place, and only state 32 sends it on to
      // e(3) after a short draining.
      if (k >= 1) t.PipeTargetTable[ki] = e(7) == 1 ? t.PipeRestTable[ki] : e(3);
      enter(2);
      return;
    case 2:
      if (k >= 1 && !pipeServed(ki)) break;
      if (s >= 1 && k >= 1 && k <= 8) t.PipeTargetTable[si] = static_cast<float>(DRAW3::G().BucketHoleTable[ki]);
      enter(3);
      return;
    case 3:
      if (s >= 1 && !pipeServed(si)) break;
      // A bucket that already shows a level is not filled again but goes straight to draining.
      if (level == 0) {
        e(8) = 0;
        OnB(f, 50);
        enter(4);
      } else if (e(7) == 1) {
        e(0) = 31;
      } else {
        OnB(d, 60);
        enter(10);
      }
      return;
    case 4:
      if (!since(5)) return;
      if (level == 1) {
        // The first level reading only sets the mark in e(8) and restarts the 5 s; the valve is
        // closed on a second reading, so that a brief splash does not count as full.
        if (e(8) == 0) {
          e(8) = 1;
          e(2) = prodtables::Now();
          return;
        }
        OnB(f, 0);
        if (e(7) == 1) {
          e(0) = 31;
        } else {
          OnB(d, 100);
          enter(10);
        }
        return;
      }
      // Filling that runs out its time without a level asks the operator; any answer but "4"
      // returns to state 3, which opens the valve anew.
      if (runsB(f)) return;
      if (Ask(1980, "0011126000") == "4") {
        e(0) = 99;
        break;
      }
      e(0) = 3;
      return;
    case 10:
      if (!since(10)) return;
      if (level == 0) {
        enter(11);
        return;
      }
      if (runsB(d)) return;
      if (Ask(1129, "0011127000") == "4") {
        e(0) = 99;
        break;
      }
      OnB(d, 0);
      enter(4);
      return;
    case 11:
      if (!since(5)) return;
      // The drain is still open from before, so this short flush runs out through it. State 12
      // closes the drain only after the flush has ended.
      OnB(f, 12);
      enter(12);
      return;
    case 12:
      if (runsB(f)) return;
      OnB(d, 0);
      if (level == 1) {
        Ask(1184, "0011126000");
        e(0) = 99;
        break;
      }
      enter(15);
      return;
    case 15:
      if (!since(8)) return;
      OnB(f, 0);
      if (k >= 1) t.PipeTargetTable[ki] = t.PipeRestTable[ki];
      if (e(7) == 1 && e(6) == 1) {
        e(6) = 0;
        e(0) = 3;
        return;
      }
      e(0) = 100;
      break;
    case 31:
      OnB(d, 10);
      enter(32);
      return;
    case 32:
      if (runsB(d)) return;
      // Cleared so that a later return to state 4 drains directly and does not repeat this short
      // stage.
      e(7) = 0;
      if (k >= 1) t.PipeTargetTable[ki] = e(3);
      enter(33);
      return;
    case 33:
      OnB(d, 60);
      enter(10);
      return;
    default:
      break;
  }
  if (e(0) == 99) {
    t.TankFillRequests[2] = 0;
    // The pipe number is gone after either ending. A restart without a new one is clamped to 0 and
    // stopped by the check in state 201.
    e(9) = -99;
    e(0) = 0;
  } else if (e(0) == 100) {
    t.TankFillRequests[2] = 0;
    e(9) = 0;
    // Turns the starting weight into the amount balance 5 lost: 8000 at the start and 6500 now
    // give 1500. After a failure e(5) is left as it was.
    e(5) = e(5) - t.BalanceTable[50];
    e(0) = 0;
  }
}
