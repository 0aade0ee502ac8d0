/*
 * Turns requests for axes, carriage stations and turntables into entries in the shared machine
 * tables, after checking the interlocks between neighbouring units. Single axes are posted through
 * Ax, station jobs through St and turntable jobs through Tt, where a nonzero first field means the
 * unit is taken. Station homing and stored-position moves build on the axis requests, while a
 * transfer fills a whole station job from position records and the profile table. Valve doses go a
 * separate way, from a calibration row to an open time.
 */
#include "stockmachine/w900.h"

#include <cmath>
#include <cstdlib>

#include "common/stockfiles/W901.h"
#include "platform/forms/forms.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"

using namespace machinetables;

namespace vbdat {

// An axis number outside 1..25 only shows a message; refused and done keep the caller's values.
void RequestAxisHoming(int16_t n, int16_t& refused, int16_t& done) {
  if (n <= 0 || n > 25) {
    forms::MsgBox("步進馬達 軸 0 原點復歸要求", forms::vbOKOnly);
    return;
  }
  // Set in advance, so that each interlock below can refuse by simply returning.
  refused = 1;
  done = 0;
  // kelvb refuses to home a busy axis; kelv's request does not look at the axis's state.
  if (stockbuild::P().homingChecksState && !Idle(n)) {
    done = 1;
    return;
  }
  switch (n) {
    case 1: case 5: {
      const int t = n == 1 ? 1 : 2;
      if (!Idle(RotationAxis(t)) || !AtHome(TurntableLift(t))) return;
      break;
    }
    case 2: case 6: {
      const int t = n == 2 ? 1 : 2;
      if (!AtHome(CarriageAxis(t)) || !AtHome(TurntableLift(t))) return;
      // The seat is forgotten even when the axis proves to be at home already and no homing is
      // posted.
      T().TurntableSeat[static_cast<size_t>(t)] = 0;
      break;
    }
    case 4: case 8:
      if (!Idle(RotationAxis(n == 4 ? 1 : 2))) return;
      break;
    case 9: case 10:
      // Axes 9 and 10 home only while 11 is at home, and 11 only while both are idle, so the two
      // requests guard each other. Axes 13, 14 and 15 follow the same pattern.
      if (!AtHome(11)) return;
      break;
    case 13: case 14:
      if (!AtHome(15)) return;
      break;
    case 11:
      if (!Idle(9) || !Idle(10)) return;
      break;
    case 15:
      if (!Idle(13) || !Idle(14)) return;
      break;
    default: break;
  }
  refused = 0;
  if (AtHome(n)) {
    done = 1;
    return;
  }
  // Axes 1 and 5 are homed through their turntable's carriage request, not through the axis table.
  if (n == 1 || n == 5)
    T().CarriageRequests[n == 1 ? 1 : 2] = 2;
  else
    Ax(n, 1) = 5;
}

}  // namespace vbdat

namespace w900 {

void RequestAxisMove(int32_t p, int16_t n, int16_t& refused) {
  refused = 1;
  if (n < 1 || n > 25) return;
  // A target must lie within 0 and the axis's travel limit, both ends included.
  if (!Idle(n) || p > Ax(n, 11) || p < 0) return;
  auto& t = T();
  switch (n) {
    case 1: case 5: {
      const int tt = n == 1 ? 1 : 2;
      if (!Idle(RotationAxis(tt)) || !AtHome(TurntableLift(tt))) return;
      // The exact position is not passed on: anything but 0 posts 1, and 0 posts 2, the same
      // request as homing.
      t.CarriageRequests[static_cast<size_t>(tt)] = p != 0 ? 1 : 2;
      refused = 0;
      return;
    }
    case 2: case 6: {
      const int tt = n == 2 ? 1 : 2;
      if (t.TurntableLocks[static_cast<size_t>(tt)] == 1 || !AtHome(TurntableLift(tt)) ||
          !AtHome(CarriageAxis(tt)))
        return;
      break;
    }
    case 4: case 8: {
      const int tt = n == 4 ? 1 : 2;
      if (!Idle(RotationAxis(tt)) || Ax(CarriageAxis(tt), 6) != 2) return;
      break;
    }
    case 9: case 13: {
      int16_t r = 1;
      CheckCarriageClearance(n, p, r);
      if (r != 0) return;
      break;
    }
    case 11:
      if (!Idle(9) || !Idle(10)) return;
      break;
    case 15:
      if (!Idle(13) || !Idle(14)) return;
      break;
    case 17: case 18:
      if (!AtHome(15)) return;
      break;
    default: break;
  }
  Ax(n, 4) = static_cast<float>(p);
  refused = 0;
}

// Adds the wanted position of one carriage to the posted target of the other, each as a share of
// its limit. With limits of 1000 and the other target at 400, p = 500 gives 0.9 and passes at
// 0.99; p = 600 gives 1.0 and is refused.
void CheckCarriageClearance(int16_t n, int32_t p, int16_t& refused) {
  refused = 1;
  double l9 = Ax(9, 11), l13 = Ax(13, 11);
  // Avoids dividing by zero; with a limit of 0.01, even position 1 counts as 100 and is refused.
  if (l9 == 0) l9 = 0.01;
  if (l13 == 0) l13 = 0.01;
  double f;
  if (n == 9)
    f = p / l9 + Whole(Ax(13, 4)) / l13;
  else
    f = Whole(Ax(9, 4)) / l9 + p / l13;
  double limit = MS(5);
  // A setting outside 0.5..1.02, such as 0, falls back to 0.99.
  if (limit < 0.5 || limit > 1.02) limit = 0.99;
  if (f < limit) refused = 0;
}

// tX and tY refer to the axis targets, so assigning them posts the preliminary move; detour stays
// 1 only on paths that do so. With the safety point at x 100, y 500, a carriage at 50, 300 bound
// for 300, 600 is first sent to 100, 500. Asked again from there, the function answers 0 and the
// real move can follow.
void StationTwoDetour(int16_t s, int32_t x, int32_t y, int16_t& detour) {
  auto& t = T();
  const double xs = t.HomingSafetyPoint[1], ys = t.HomingSafetyPoint[2];
  const double X = Ax(14, 3), Y = Ax(13, 3);
  float& tX = Ax(14, 4);
  float& tY = Ax(13, 4);
  detour = 0;
  if (s != 2) return;
  if (y > ys && Y > ys) return;
  if (x < xs && X < xs) return;
  detour = 1;
  if (Y < ys) {
    if (y < ys) {
      if (xs >= x) {
        detour = 0;
      } else if ((y == t.ClearancePoints[2] || y == t.ClearancePoints[4]) &&
                 std::fabs(Y - t.ClearancePoints[2]) > 200) {
        tY = static_cast<float>(y);
      } else {
        detour = 0;
      }
    } else {
      if (tX > xs) {
        tX = static_cast<float>(xs);
      } else if (xs < x) {
        tX = static_cast<float>(xs);
        tY = static_cast<float>(ys);
      } else {
        detour = 0;
      }
    }
  } else {
    if (y >= ys) {
      detour = 0;
    } else if (tX <= xs) {
      // X is still within the safety point, so Y travels first and X follows later.
      if (xs < x)
        tY = static_cast<float>(y);
      else
        detour = 0;
    } else {
      tX = static_cast<float>(xs);
      tY = static_cast<float>(ys);
    }
  }
}

namespace {
// Uses the same job row as a transfer, with the source point cleared and stop state 3.
void HomingJob(int s) {
  St(s, 1) = 1;
  St(s, 3) = 0;
  St(s, 4) = 0;
  St(s, 7) = 0;
  St(s, 8) = 0;
  St(s, 11) = 3;
}
void TurnHome(int t) {
  Tt(t, 1) = 1;
  Tt(t, 3) = 0;
  Tt(t, 4) = 4;
  T().TurntableSeat[static_cast<size_t>(t)] = 0;
}
}  // namespace

void RequestStationHoming(int16_t k, int16_t n, int16_t& refused) {
  int16_t r = 0, done = 0;
  // Units that are busy are passed over, and the answer is 0 whatever the single axes reply.
  if (k == 99) {
    for (int16_t a : {3, 7, 17, 18}) vbdat::RequestAxisHoming(a, r, done);
    for (int s = 1; s <= 2; ++s)
      if (St(s, 1) == 0) HomingJob(s);
    for (int t = 1; t <= 2; ++t)
      if (Tt(t, 1) == 0) TurnHome(t);
    refused = 0;
    return;
  }
  if (n != 1 && n != 2) {
    refused = 1;
    return;
  }
  refused = 0;
  // Only the station's own positioner is homed: the other station may be dosing.
  if (k == 0 || k == 1 || k == 2) {
    vbdat::RequestAxisHoming(static_cast<int16_t>(Positioner(n)), r, done);
    refused = r;
  }
  // The parts are requested independently: with k = 0, a refusal can mean that one part was busy
  // while the others were posted.
  if (k == 0 || k == 1) {
    if (St(n, 1) != 0)
      refused = 1;
    else
      HomingJob(n);
  }
  if (k == 0 || k == 2) {
    if (Tt(n, 1) != 0)
      refused = 1;
    else
      TurnHome(n);
  }
}

void RequestSeatMove(int16_t k, int16_t n, int16_t v, int16_t& refused) {
  refused = 0;
  auto& t = T();
  if (k == 1 || k == 2) {
    t.TurntableSeat[static_cast<size_t>(k)] = n;
    // Each turntable has ten entries, so seat 3 of turntable 2 is entry 13. An index outside 1..20
    // gives position 0.
    const int idx = (k - 1) * 10 + n;
    const int32_t position = idx >= 1 && idx <= 20 ? t.SeatPositionsA[static_cast<size_t>(idx)] : 0;
    if (Tt(k, 1) > 0) {
      refused = 1;
      return;
    }
    Tt(k, 1) = 1;
    Tt(k, 3) = static_cast<float>(position);
    Tt(k, 4) = v;
    return;
  }
  if ((k == 3 || k == 7) && n >= 1 && n <= 20)
    RequestAxisMove(t.SeatPositionsB[static_cast<size_t>(k == 3 ? n : 20 + n)], k, refused);
}

namespace {
struct Point {
  int32_t x = 0, y = 0;
};
// A failed read gives the point 0, 0, which RequestTransfer treats as a missing source.
Point ReadPoint(int16_t selector, int16_t record) {
  int16_t r = record;
  if (!W901::PositionFile(1, r, selector)) return {};
  return {W901::G().Position.Value(1), W901::G().Position.Value(2)};
}
// Point and profile index of a source or destination kind; code receives the transfer code
// where the kind gives one.
Point Place(int s, int kind, int position, int& e, bool source, bool& codeSet, int16_t& code) {
  codeSet = false;
  e = 0;
  switch (kind) {
    case 1:
      e = s == 1 ? 49 : 57;
      if (position > 0) {
        codeSet = true;
        code = static_cast<int16_t>(position);
        return ReadPoint(static_cast<int16_t>(s == 1 ? 1 : 2), static_cast<int16_t>(position));
      }
      return {};
    case 2:
      e = 65;
      if (position > 0) {
        codeSet = true;
        // The offset keeps the kinds apart in the transfer code: position 15 is 2015 here and 1015
        // for kind 3.
        code = static_cast<int16_t>(position + 2000);
        return ReadPoint(3, static_cast<int16_t>(position));
      }
      return {};
    case 3:
      e = 53;
      codeSet = true;
      code = static_cast<int16_t>(position + 1000);
      if (!source && position <= 0) return {};
      return ReadPoint(2, static_cast<int16_t>(position + 360));
    case 5:
      e = 21;
      codeSet = true;
      code = static_cast<int16_t>(Whole(T().StationBlocks[0] + 1000));
      return ReadPoint(2, static_cast<int16_t>(position + 365));
    case 6: e = 37; return ReadPoint(2, 370);
    case 7: e = 41; return ReadPoint(2, 371);
    case 8: e = 45; return ReadPoint(2, 372);
    default: return {};
  }
}
}  // namespace

void RequestTransfer(int16_t s, int16_t sourceKind, int16_t destinationKind, int16_t sourcePosition,
                     int16_t destinationPosition, int16_t stopState, int16_t& refused) {
  refused = 1;
  if (s != 1 && s != 2) return;
  if (St(s, 1) > 0) return;
  auto& t = T();
  int e = 0, e2 = 0;
  bool codeSet = false;
  int16_t code = 0;
  const Point src = Place(s, sourceKind, sourcePosition, e, true, codeSet, code);
  if (codeSet) t.TransferCodes[static_cast<size_t>(s)] = code;
  // Only the source decides the transfer code; the one set by this call is not stored.
  const Point dst = Place(s, destinationKind, destinationPosition, e2, false, codeSet, code);
  auto prof = [&](int i) { return static_cast<float>(i >= 0 && i <= 72 ? t.ProfileTable[static_cast<size_t>(i)] : 0); };
  St(s, 1) = destinationPosition == -9 ? 8 : 1;
  St(s, 3) = prof(e + 2);
  St(s, 4) = prof(e + 3);
  St(s, 5) = prof(e);
  St(s, 6) = prof(e + 1);
  St(s, 7) = static_cast<float>(src.y);
  St(s, 8) = static_cast<float>(src.x);
  St(s, 9) = static_cast<float>(dst.y);
  St(s, 10) = static_cast<float>(dst.x);
  St(s, 11) = stopState;
  St(s, 13) = prof(e2 + 2);
  St(s, 14) = prof(e2 + 3);
  St(s, 15) = prof(e2);
  St(s, 16) = prof(e2 + 1);
  // A source without a usable point is still accepted, but the job gets state 7 and stop state 0
  // instead of the requested ones.
  if (src.x == 0 || src.y == 0) {
    St(s, 1) = 7;
    St(s, 11) = 0;
  }
  t.StationLogged[static_cast<size_t>(s)] = 0;
  refused = 0;
}

void RequestValveDose(int16_t c, float a, float& time, int16_t v, float m) {
  if (a <= 0) return;
  int16_t rec = c;
  W901::CalibrationTableFile(1, rec);
  const auto& cal = W901::G().Calibration;
  // Entries 1..25 are rows 0..24 of the falling table.
  auto T_ = [&](int j) { return cal.Time(j + 1); };
  auto W_ = [&](int j) { return cal.Amount(j + 1); };
  // Finds the first row whose amount is below a, then interpolates between it and the row before.
  // With 10 g in 5 s and 6 g in 3 s, 8 g gives 3 + 2 * 2 / 4 = 4 s.
  int found = -1;
  for (int j = 0; j <= 24; ++j)
    if (a > W_(j)) {
      found = j;
      break;
    }
  if (found >= 1) {
    float d = W_(found - 1) - W_(found);
    if (d == 0) d = 0.0001f;
    time = T_(found) + (T_(found - 1) - T_(found)) * (a - W_(found)) / d;
  } else if (T_(0) > 0 && W_(0) > 0) {
    // Above the largest amount, the first row is scaled: 20 g gives 20 / 10 * 5 = 10 s.
    time = a / W_(0) * T_(0);
  }
  if (time < m) time = m;
  // Applied after the minimum, so 30 s holds even when m is larger.
  if (time > 30) time = 30;
  if (v >= 1 && v <= 40) T().ValveTimes[static_cast<size_t>(v)] = time;
}

}  // namespace w900
