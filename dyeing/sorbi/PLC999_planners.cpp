// The transfer planners of the link form: step machines over the request blocks, one step per
// call after the planner's step time since the block's last stamp.
#include <cmath>

#include "dyeing/sorbi/PLC999.h"
#include "dyeing/sorbi/SORBI.h"
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/sorbitables.h"

using namespace sorbi;

namespace {

// Set 1 takes its three targets from settings 2, 3 and 4; a different value of s takes 6, 7 and 8.
float FirstStrokePosition(int s) { return T().MachineSettings[s == 1 ? 2 : 6]; }
float SecondStrokePosition(int s) { return T().MachineSettings[s == 1 ? 3 : 7]; }
float FarPosition(int s) { return T().MachineSettings[s == 1 ? 4 : 8]; }
// Five fields per set, so set 1 uses 1 to 5 and set 2 uses 6 to 10. The result is a reference into
// the shared table: writing 1 to field 1 is what starts CW123123 for that set, which is why the
// pot for field 4 can be filled in around it.
float& Turntable(int s, int k) { return T().TurntableRequests[static_cast<size_t>(5 * (s - 1) + k)]; }

// Places count from 1, eight to a pot: pot 2, place 3 is entry 11. A zero entry means an empty
// place.
void ClearInner(int p, int i) { T().PotInnerPositions[static_cast<size_t>(8 * (p - 1) + i)] = 0; }
// Sixteen outer places to a pot, kept in two tables that are emptied together: pot 2, place 3 is
// entry 19 in both.
void ClearOuter(int p, int o) {
  T().PotOuterPositionsA[static_cast<size_t>(16 * (p - 1) + o)] = 0;
  T().PotOuterPositionsB[static_cast<size_t>(16 * (p - 1) + o)] = 0;
}

}  // namespace

// Steps one pot through its 24 places, emptying each place's record and running the second stroke
// there. K[1] is the step, K[2] the last stamp, K[3] the next place, K[5] the pot and K[7] the
// misses at the present place. There is one block for both sets, so the set is worked out from the
// pot and handed back through the argument.
void PLC999::CW777A(int16_t& set) {
  auto& t = T();
  auto& K = t.PositionResetRequest;
  if (K[1] == 0) return;
  int16_t p = static_cast<int16_t>(Whole(K[5]));
  if (p < 1 || p > 8) return;
  const int s = SetOf(p);
  K[6] = static_cast<float>(s);
  set = static_cast<int16_t>(s);
  // Also the wait for the turntable request made in step 20: the next place is not begun until
  // CW123123 has set its field 1 back to 0.
  if (!Idle(PotDrive(p)) || !Idle(CarriageDrive(s)) || !Idle(FirstStroke(s)) || !Idle(SecondStroke(s)) ||
      Turntable(s, 1) > 0)
    return;
  const double now = Now();
  if (!(Elapsed(K[2], now) > 1.5)) return;
  auto stamp = [&] { K[2] = static_cast<float>(now); };
  if (K[1] == 1) {
    K[7] = 0;
    if (K[0] == 1 || K[9] == 1) {
      K[1] = 30;
    } else {
      const int c = Whole(K[3]);
      // Places 1 to 8 are inner and 9 to 24 are outer 1 to 16, so 9 gives outer 1 and 25 ends the
      // walk.
      if (c > 24) {
        K[1] = 30;
        K[9] = 0;
      } else {
        if (c <= 8) ClearInner(p, c);
        else ClearOuter(p, c - 8);
        K[3] += 1;
        int16_t outer = static_cast<int16_t>(c > 8 ? c - 8 : 0), inner = static_cast<int16_t>(c <= 8 ? c : 0), result = 0;
        ZEVRO::MoveToPotPosition(p, outer, inner, result);
        if (result == 1) return;
        K[1] = 2;
        stamp();
        return;
      }
    }
  }
  if (K[1] == 2) {
    // Only the target is set here; adlc7a starts the move when it finds the station at rest away
    // from its target.
    St(SecondStroke(s), 4) = SecondStrokePosition(s);
    K[1] = 5;
    stamp();
    return;
  }
  if (K[1] == 5) {
    if (Input(s, 3) != 0) {
      K[1] = 20;
    } else {
      // The first five misses repeat the stroke through step 2; the sixth ends the whole request,
      // not just this place.
      K[7] += 1;
      K[1] = K[7] > 5 ? 0 : 2;
      return;
    }
  }
  if (K[1] == 20) {
    if (Input(s, 0) == 1) Turntable(s, 1) = 1;
    K[1] = 1;
    stamp();
    return;
  }
  if (K[1] == 30) {
    Turntable(s, 4) = p;
    Turntable(s, 1) = 1;
    K[1] = 31;
  }
  if (K[1] == 31)
    for (size_t k = 2; k <= 8; ++k) K[k] = 0;
}

// Brings one set's strokes, pot and carriage home in that order, then puts down a cup still shown
// by input 0. Field 1 is the step, 2 the stamp, 3 asks to wait for the enabled pots, 4 names a pot
// to send home and 5 leaves out the putting down. Steps that need no wait run on within the same
// call.
void PLC999::CW123123(int16_t& set) {
  const int s = set;
  auto& t = T();
  if (Turntable(s, 1) == 0) return;
  const int f = FirstStroke(s), g = SecondStroke(s), x = CarriageDrive(s);
  if (!Idle(f) || !Idle(g)) return;
  const double now = Now();
  if (!(Elapsed(Turntable(s, 2), now) > 1.5)) return;
  auto stamp = [&] { Turntable(s, 2) = static_cast<float>(now); };
  // Both strokes must be home before the pot or the carriage is sent, so neither travels with a
  // stroke out.
  if (Turntable(s, 1) == 1) {
    if (!AtHome(f)) {
      SendHome(f);
      return;
    }
    if (!AtHome(g)) {
      SendHome(g);
      return;
    }
    if (Turntable(s, 4) > 0) {
      SendHome(PotDrive(Whole(Turntable(s, 4))));
      Turntable(s, 4) = 0;
    }
    Turntable(s, 1) = 3;
  }
  if (Turntable(s, 1) == 3) {
    if (Turntable(s, 3) == 1) {
      // Set 1 has pots 1 to PotCounts[1] and set 2 the rest: with 3 pots in set 1 and 7 in total,
      // set 2 waits for pots 4 to 7.
      const int from = s == 1 ? 1 : t.PotCounts[1] + 1, to = s == 1 ? t.PotCounts[1] : t.PotCounts[0];
      for (int p = from; p <= to; ++p)
        if (t.PotEnabled[static_cast<size_t>(p)] == 1 && !Idle(PotDrive(p))) return;
      stamp();
    }
    if (!AtHome(x)) {
      stamp();
      SendHome(x);
    }
    Turntable(s, 1) = 4;
  }
  // The carriage is checked again once it rests and sent home again if it did not arrive, because
  // the cup may only be put down from there.
  if (Turntable(s, 1) == 4) {
    if (!Idle(x)) return;
    if (!AtHome(x)) {
      SendHome(x);
      return;
    }
    // Field 5 is set by the closing step of CW33312, which still needs the cup for another try and
    // so must not have it put down.
    if (Input(s, 0) == 1 && Turntable(s, 5) == 0) {
      t.CarriageCupPutDown[static_cast<size_t>(s)] = 1;
      St(f, 4) = FirstStrokePosition(s);
      stamp();
      Turntable(s, 1) = 5;
      return;
    }
    Turntable(s, 1) = 7;
  }
  if (Turntable(s, 1) == 5) {
    if (Input(s, 0) == 1 && Input(s, 2) == 0) {
      const int p = Whole(Turntable(s, 4));
      if (p > 0) bbbeee(static_cast<int16_t>(p), 5, 1, 0.5f);
      return;
    }
    Turntable(s, 1) = 7;
  }
  if (Turntable(s, 1) == 7) {
    // The request ends here: the set's group is released and its five fields are cleared, while
    // SeatSearchCount is one value shared by both sets.
    t.PotGroupBusy[static_cast<size_t>(s)] = 0;
    for (int k = 1; k <= 5; ++k) Turntable(s, k) = 0;
    t.SeatSearchCount = 0;
  }
}

// Carries out one set's cup request by moving the pot to a place and handing the stroke work to
// CW33312. R(1) is the state, R(2) the stamp, R(3) and R(4) the outer and inner place, R(6) the
// start of the wait for a cup and R(8) the pot. Entry state 1 takes a cup out, 10 moves one from
// inner to outer, 20 from outer to inner, and 31 loads a new cup.
void PLC999::CW111A(int16_t& set) {
  const int s = set;
  auto& t = T();
  const size_t e = static_cast<size_t>(10 * (s - 1));
  auto R = [&](int k) -> float& { return t.CupTransferRequests[e + static_cast<size_t>(k)]; };
  auto M = [&](int k) -> float& { return t.CupMoveSequences[e + static_cast<size_t>(k)]; };
  // While CW33312 works, M(1) stays above 0 and this planner stands still, so a state that follows
  // kind() can read the finished result in M(9).
  if (t.PositionResetRequest[1] > 0 || M(1) > 0 || R(1) == 0) return;
  int16_t p = static_cast<int16_t>(Whole(R(8)));
  if (p < 1 || p > 8) {
    R(1) = 0;
    return;
  }
  const size_t ps = static_cast<size_t>(p);
  t.PotTransferFlags[ps] = 1;
  if (!Idle(CarriageDrive(s)) || !Idle(PotDrive(p))) return;
  // A new cup for an idle pot requests the pot's run, as the direct loading does: the cup
  // starts the pot.
  if (R(1) == 31 && t.PotProgramState[ps] == 0) {
    t.PotProgramState[ps] = 1;
    Ps(p, 12) = static_cast<float>(Now());
    Ps(p, 11) = 1;
  }
  // A pot without a run loses its request, as after GiveUp, and the carriage is cleared through
  // CW123123. State 31 gets past this because the run was started just above.
  if (t.PotProgramState[ps] == 0) {
    R(1) = 0;
    Turntable(s, 1) = 1;
    return;
  }
  const double now = Now();
  if (!(Elapsed(R(2), now) > 0.5)) return;
  const int o = Whole(R(3)), i = Whole(R(4));
  // Stamps as it changes state, so the next state waits more than 0.5 s; callers return straight
  // after it.
  auto go = [&](int state) {
    R(1) = static_cast<float>(state);
    R(2) = static_cast<float>(now);
  };
  // Callers break rather than return after this, so the tail of the method closes the request in
  // the same call.
  auto end = [&] { R(1) = 35; };
  // A refused move leaves the state and stamp alone, so the same state asks again on the next
  // call.
  auto move = [&](int outer, int inner) {
    int16_t ou = static_cast<int16_t>(outer), in = static_cast<int16_t>(inner), result = 0;
    ZEVRO::MoveToPotPosition(p, ou, in, result);
    return result == 0;
  };
  // Starts CW33312: kind 1 picks a cup up with the second stroke, kind 2 puts one down with the
  // first. The place code in M(7) must already be set. The far flag is only ever raised here;
  // CW33312 lowers it after a confirmed pick-up.
  auto kind = [&](int k, bool far) {
    M(9) = 0;
    M(6) = 0;
    if (far) M(10) = 1;
    M(1) = 1;
    M(3) = static_cast<float>(k);
    M(5) = p;
  };
  // Left null when no such place was asked for, which also keeps entry 0 of a pot's block, the
  // last place of the pot before it, from being touched.
  float* inner = i > 0 ? &t.PotInnerPositions[static_cast<size_t>(8 * (p - 1) + i)] : nullptr;
  float* outerA = o > 0 ? &t.PotOuterPositionsA[static_cast<size_t>(16 * (p - 1) + o)] : nullptr;
  float* outerB = o > 0 ? &t.PotOuterPositionsB[static_cast<size_t>(16 * (p - 1) + o)] : nullptr;
  // The added 0.001 keeps the mark above 0 even at clock value 0, since 0 means empty.
  const float placed = static_cast<float>(now + 0.001);
  switch (Whole(R(1))) {
    case 1:
    case 31:
      // Inner places keep their number as code and outer ones add 8, so outer 3 becomes 11.
      M(7) = static_cast<float>(o > 0 ? o + 8 : i);
      if (!move(o > 0 ? o : 0, i > 0 ? i : 0)) return;
      go(R(1) == 1 ? 2 : 32);
      return;
    case 2:
      kind(1, true);
      go(3);
      return;
    case 3:
      if (M(9) == 0) SendHome(PotDrive(p));
      if (o > 0) ClearOuter(p, o);
      else if (i > 0) ClearInner(p, i);
      if (t.PotPositionFlags[0] == 1) t.PotPositionFlags[0] = 2;
      end();
      break;
    case 10:
      M(7) = static_cast<float>(i);
      if (!move(0, i)) return;
      go(11);
      return;
    case 11:
      kind(1, false);
      go(12);
      return;
    case 12:
      if (i > 0) ClearInner(p, i);
      if (M(9) == 0) {
        SendHome(PotDrive(p));
        end();
        break;
      }
      // Neither input shows a cup, so there is nothing to put into the outer place.
      if (Input(s, 0) == 0 && Input(s, 1) == 0) {
        end();
        break;
      }
      if (o <= 0) {
        // With no outer place given, CW33312 is entered at its step 20, which takes the cup away
        // from the pot.
        M(1) = 20;
        end();
        break;
      }
      M(7) = static_cast<float>(o + 8);
      if (!move(o, 0)) return;
      go(13);
      return;
    case 13:
    case 23:
      kind(2, false);
      go(R(1) == 13 ? 14 : 24);
      return;
    // A cup coming from an inner place is marked in table B, a newly loaded one in table A (state
    // 34); the other table's mark is cleared.
    case 14:
      if (outerB) {
        *outerB = placed;
        *outerA = 0;
        if (M(9) == 0) {
          SendHome(PotDrive(p));
          *outerB = 0;
        }
      }
      end();
      break;
    case 20:
      M(7) = static_cast<float>(o + 8);
      if (!move(o, 0)) return;
      go(21);
      return;
    case 21:
      kind(1, false);
      go(22);
      return;
    case 22:
      if (o > 0) ClearOuter(p, o);
      if (M(9) == 0) {
        SendHome(PotDrive(p));
        end();
        break;
      }
      M(7) = static_cast<float>(i);
      if (!move(0, i)) return;
      go(23);
      return;
    case 24:
      if (inner) {
        *inner = placed;
        if (M(9) == 0) {
          SendHome(PotDrive(p));
          *inner = 0;
        }
      }
      end();
      break;
    case 32:
      // Waits out the first second of the clock so that the start stamp, now - 0.05, stays
      // positive.
      if (now < 1.0) return;
      R(6) = static_cast<float>(now - 0.05);
      R(1) = 33;
      [[fallthrough]];
    case 33: {
      const double waited = Elapsed(R(6), now);
      if (waited > 8) {
        t.PotCallTimes[ps] = 0;
        bbbeee(p, 3, 3, 0);
        t.TransferSubStates[e + 1] = 1;
        t.PotTransferFlags[ps] = 0;
        R(1) = 0;
      } else if (Input(s, 0) == 1) {
        kind(2, false);
        R(1) = 34;
      } else {
        bbbeee(p, 0.1f, 0.05f, 0.05f);
        // The new stamp spaces the repeated commands more than 0.5 s apart while the wait in R(6)
        // runs on.
        R(2) = static_cast<float>(now);
      }
      return;
    }
    case 34:
      if (inner) {
        *inner = placed;
      } else if (outerA) {
        *outerA = placed;
        *outerB = 0;
      }
      if (M(9) == 1) {
        // Clearing the call time lets QQ11A accept the pot's next call; after an unconfirmed cup
        // it is left standing.
        t.PotCallTimes[ps] = 0;
      } else {
        // An unconfirmed cup: an outer place is marked not to be used; an inner place has no
        // mark of its own, and nothing outside the pot is touched.
        if (o > 0 && !inner) t.PotOuterPositionCodes[static_cast<size_t>(16 * (p - 1) + o)] = 1;
        SendHome(PotDrive(p));
        if (inner) *inner = 0;
        else if (outerA) *outerA = 0;
      }
      end();
      break;
    case 35:
      break;
    default:
      R(1) = 0;
      return;
  }
  if (R(1) == 35) {
    t.PotTransferFlags[ps] = 0;
    R(1) = 0;
  }
}

void PLC999::HoldCupWaits() {
  auto& t = T();
  const double now = Now();
  for (size_t e : {size_t{0}, size_t{10}}) {
    if (Whole(t.CupTransferRequests[e + 1]) != 33) continue;
    const double waited = Elapsed(t.CupTransferRequests[e + 6], now);
    // With 7.9 s gone the start moves to now - 7.5, leaving about 0.5 s in which an answered tick
    // can still show the cup.
    if (waited > 7.5) t.CupTransferRequests[e + 6] = static_cast<float>(now - 7.5);
  }
}

// Ends the pot's run after too many misses. With PotProgramState at 0 and the move sequence
// stopped, CW111A drops its own request on its next call and has the carriage cleared.
void PLC999::GiveUp(int s, int p, int code, bool sendCommand) {
  auto& t = T();
  const size_t e = static_cast<size_t>(10 * (s - 1));
  SORBI::RecordSeatUse(static_cast<int16_t>(p), static_cast<int16_t>(code), 1);
  if (sendCommand) bbbeee(static_cast<int16_t>(p), 2, 1, 0.5f);
  int16_t pot = static_cast<int16_t>(p);
  ZEVRO::ClearPotPositions(pot);
  t.PotProgramState[static_cast<size_t>(p)] = 0;
  t.TransferSubStates[e + 1] = 0;
  Ps(p, 11) = 0;
  t.PotTransferNumbers[static_cast<size_t>(p)] = 0;
  // State 5 makes wwww212121 switch the output off and home the pot; a pot whose output is already
  // off is left at 0.
  if (t.PotOutputStates[static_cast<size_t>(p)] > 0) t.PotOutputStates[static_cast<size_t>(p)] = 5;
  t.CupMoveSequences[e + 1] = 0;
}

// Runs the strokes for one pick-up or put-down and leaves the result in M(9), 1 when confirmed.
// M(1) is the step, M(2) the stamp, M(3) the kind, M(5) the pot, M(6) the misses, M(7) the place
// code and M(10) the far flag. Kind 1 starts at step 10 and kind 2 at step 2, each after its first
// stroke.
void PLC999::CW33312(int16_t& set) {
  const int s = set;
  auto& t = T();
  const size_t e = static_cast<size_t>(10 * (s - 1));
  auto M = [&](int k) -> float& { return t.CupMoveSequences[e + static_cast<size_t>(k)]; };
  if (t.PositionResetRequest[1] > 0 || M(1) == 0) return;
  int16_t p = static_cast<int16_t>(Whole(M(5)));
  if (p < 1 || p > 8) {
    M(1) = 0;
    return;
  }
  const size_t ps = static_cast<size_t>(p);
  int16_t code = static_cast<int16_t>(Whole(M(7)));
  const int f = FirstStroke(s), g = SecondStroke(s), x = CarriageDrive(s), pd = PotDrive(p);
  // The pot's output must be off before a stroke goes in, so the sequence waits until wwww212121
  // has brought the state to 0.
  if (t.PotOutputStates[ps] > 0) {
    t.PotOutputStates[ps] = 5;
    return;
  }
  if (Turntable(s, 1) > 0 || !Idle(f) || !Idle(g) || !Idle(pd)) return;
  if (!AtHome(f)) {
    SendHome(f);
    return;
  }
  if (!AtHome(g)) {
    SendHome(g);
    return;
  }
  if (t.PotProgramState[ps] == 0) {
    M(1) = 0;
    Turntable(s, 1) = 1;
    return;
  }
  const double now = Now();
  if (!(Elapsed(M(2), now) > 0.5)) return;
  auto stamp = [&] { M(2) = static_cast<float>(now); };
  auto use = [&] { SORBI::RecordSeatUse(p, code, 0); };
  // Has CW123123 bring strokes, pot and carriage home with the cup kept. The check of Turntable(s,
  // 1) above holds the following step until that is done.
  auto closing = [&] {
    Turntable(s, 5) = 1;
    Turntable(s, 4) = p;
    Turntable(s, 1) = 1;
  };
  // Brings the pot back to the place from home, over several calls; true only once the move has
  // been accepted.
  auto reposition = [&](bool clearResult) {
    if (!Idle(pd)) return false;
    if (!AtHome(pd)) {
      SendHome(pd);
      return false;
    }
    int16_t result = 0;
    ZEVRO::MoveToPositionCode(p, code, result);
    if (result == 1) return false;
    if (clearResult) M(9) = 0;
    return true;
  };
  switch (Whole(M(1))) {
    case 1:
      M(9) = 0;
      M(6) = 0;
      M(4) = 0;
      if (M(3) == 2) {
        St(f, 4) = FirstStrokePosition(s);
        M(1) = 2;
      } else {
        St(g, 4) = SecondStrokePosition(s);
        M(1) = 10;
      }
      stamp();
      return;
    case 2:
      // Input 2 at 0 means the put-down was not confirmed, so the second stroke tries to take the
      // cup up again for a fresh attempt.
      if (Input(s, 2) == 0) {
        use();
        bbbeee(p, 10, 2, 1);
        St(g, 4) = SecondStrokePosition(s);
        M(1) = 6;
        stamp();
      } else {
        M(9) = 1;
        M(1) = 0;
      }
      return;
    case 4:
      St(g, 4) = SecondStrokePosition(s);
      M(1) = 6;
      stamp();
      return;
    case 6:
      if (Input(s, 3) == 1) {
        closing();
        M(1) = 7;
        stamp();
        return;
      }
      // M(6) is not reset between rounds of this kind, so misses add up over the whole sequence
      // and the sixth gives up.
      M(6) += 1;
      if (M(6) < 6) {
        use();
        M(1) = 4;
        return;
      }
      GiveUp(s, p, code, true);
      return;
    case 7:
      if (!reposition(true)) return;
      M(1) = 8;
      stamp();
      return;
    case 8:
      if (!Idle(x) || !Idle(pd)) return;
      St(f, 4) = FirstStrokePosition(s);
      M(1) = 9;
      stamp();
      return;
    case 9:
      if (Input(s, 2) != 0) {
        M(1) = 2;
        return;
      }
      use();
      // M(9) serves as a miss counter here, so it is zeroed before step 2, which may end the
      // sequence with it as the result. The sixth miss goes to step 2 to take the cup up again.
      M(9) += 1;
      if (M(9) > 5) {
        M(9) = 0;
        M(1) = 2;
      } else {
        M(1) = 8;
      }
      return;
    case 10:
      if (Input(s, 3) == 1) {
        M(9) = 1;
        // M(10) is read before it is cleared; left set, it would send a later pick-up to the far
        // position too.
        M(1) = M(10) == 1 ? 20 : 0;
        M(10) = 0;
        return;
      }
      use();
      // With input 0 at 0, M(6) from 0 to 3 repeats the second stroke, so the fifth miss changes
      // over to the first stroke in step 13.
      if (Input(s, 0) != 0 || M(6) <= 3) {
        M(6) += 1;
        bbbeee(p, 2, 1, 0.5f);
        St(g, 4) = SecondStrokePosition(s);
      } else {
        M(6) = 0;
        St(f, 4) = FirstStrokePosition(s);
        M(1) = 13;
      }
      stamp();
      return;
    case 11:
      if (!reposition(false)) return;
      M(1) = 12;
      stamp();
      return;
    case 12:
      if (!Idle(pd) || !Idle(x)) return;
      M(6) += 1;
      St(g, 4) = SecondStrokePosition(s);
      M(1) = 10;
      stamp();
      return;
    case 13:
      if (Input(s, 2) == 1) {
        closing();
        M(1) = 11;
        stamp();
        return;
      }
      use();
      M(6) += 1;
      bbbeee(p, 2, 1, 0.5f);
      if (M(6) > 5) {
        // No command is asked of GiveUp, as the same one was sent just above.
        GiveUp(s, p, code, false);
        return;
      }
      St(f, 4) = FirstStrokePosition(s);
      stamp();
      return;
    case 20:
      // Group 2 delivers at the far position, repeating the first stroke until input 2 confirms
      // it; other pots leave the cup to CW123123.
      if (t.PotGroupSelect[ps] == 2) {
        St(x, 4) = FarPosition(s);
        M(1) = 21;
        stamp();
      } else {
        Turntable(s, 1) = 1;
        M(1) = 0;
      }
      return;
    case 21:
      if (!Idle(x)) return;
      St(f, 4) = FirstStrokePosition(s);
      M(1) = 23;
      stamp();
      return;
    case 23:
      if (Input(s, 2) != 0) {
        M(1) = 0;
      } else {
        bbbeee(p, 5, 1, 0.5f);
        M(1) = 21;
      }
      return;
    case 24:
    default:
      M(1) = 0;
      return;
  }
}
