// UUPPA: balance service, motion, drip and bottle services of the console.
#include "console/UUPPA.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/consolefiles.h"
#include "console/consoletables.h"
#include "platform/forms/forms.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace UUPPA {

namespace {

float Now() { return static_cast<float>(text::Timer()); }
// The second balance has the same cells 50 higher: MS(b + 13) is MS(13) or MS(63). Any number
// other than 2 falls on the first balance.
int BalanceBase(int16_t balance) { return balance == 2 ? 50 : 0; }

// Axes of the range: one axis, or 1..4 for 0.
template <class F>
void ForAxes(int16_t axis, F f) {
  if (axis == 0) {
    for (int a = 1; a <= 4; ++a) f(a);
  } else if (axis >= 1 && axis <= 10) {
    f(axis);
  }
}

}  // namespace

// --- balance service -----------------------------------------------------------------------

void BalanceReading(int16_t balance, int16_t mode, int16_t& ok, float& value) {
  // Modes -9, -2 and -3 act at once on the cells as they stand. Modes 0 to 3 need a line no older
  // than 0.3 s, a wait since MS(b + 1) that has run out, and a status other than 12. Until then ok
  // stays 0 and the caller has to ask again.
  const int b = BalanceBase(balance);
  auto& t = T();
  const int N = t.HistoryLength > 0 ? t.HistoryLength : 3;
  switch (mode) {
    case -9:
      // Status 12 blocks modes 0 to 3 until something else changes it. This path returns without
      // setting ok or value.
      MS(b + 1) = Now();
      MS(b + 0) = 12;
      for (int j = 0; j < N; ++j) t.BalanceHistory[b + j] = -9999.0f;
      return;
    case -2:
      // Stores the present weight as the zero from which modes -3 and 3 measure.
      MS(b + 3) = MS(b + 2);
      value = MS(b + 2);
      ok = 1;
      return;
    case -3:
      value = MS(b + 2) - MS(b + 3);
      MS(b + 33) = 0;
      MS(b + 35) = 0;
      ok = 1;
      return;
    default:
      break;
  }
  ok = 0;
  value = 0;
  const float now = Now();
  const double age = text::ElapsedSince(MS(b + 13), now);
  if (age <= 0.3) {
    if (text::ElapsedSince(MS(b + 1), now) >= MS(b + 35) + MS(38) && MS(b + 0) != 12) {
      switch (mode) {
        case 0:
          MS(b + 1) = now;
          break;
        case 1:
          value = MS(b + 2);
          break;
        case 2:
          MS(b + 3) = MS(b + 2);
          value = MS(b + 3);
          // -9999 tells mode 3 that no earlier weight exists to compare with.
          MS(b + 43) = -9999;
          MS(b + 35) = 0;
          MS(b + 4) = 1;
          break;
        case 3: {
          value = MS(b + 2) - MS(b + 3);
          bool acceptNow = false;
          if (MS(b + 43) == -9999) {
            // A first weight of 0.1 or more above the zero is accepted at once. A smaller one is
            // compared with itself below, so its rise is 0 and it is held back if MS(23) is above
            // 0.
            MS(b + 43) = MS(b + 2);
            if (value >= 0.1) acceptNow = true;
          }
          if (!acceptNow) {
            float rise = MS(b + 2) - MS(b + 43);
            MS(b + 43) = MS(b + 2);
            if (rise < MS(23) && MS(b + 35) == 0) {
              // Held back once: the weight may still be creeping up.
              MS(b + 35) = MS(73);
              MS(b + 1) = now;
              return;
            }
          }
          break;
        }
        default:
          return;
      }
      MS(b + 33) = 0;
      MS(b + 35) = 0;
      ok = 1;
    }
    return;
  }
  // Stale: no fresh line for more than 0.3 s.
  if (MS(b + 33) == 0) {
    // Stamps the first stale call; an accepted reading clears the stamp.
    MS(b + 33) = now;
  } else if (text::ElapsedSince(MS(b + 33), now) > 120) {
    consolefiles::ShowMessage(38);
    // Takes the time afresh, since showing the message may have taken a while. The next message is
    // then at least another 120 s away.
    MS(b + 33) = Now();
  }
}

// --- motion ---------------------------------------------------------------------------------

void AbortAxisMove(int16_t axis) {
  // Only axes with a nonzero Ax(a, 10) and neither flag 3 nor 19 set are touched. HomeAxis, by
  // contrast, clears flag 3 and sets 19 without asking.
  ForAxes(axis, [](int a) {
    if (Ax(a, 10) == 0) return;
    if (Ax(a, 3) == 0 && Ax(a, 19) == 0) Ax(a, 19) = 1;
  });
  forms::DoEvents();
}

void HomeAxis(int16_t axis) {
  ForAxes(axis, [](int a) {
    Ax(a, 3) = 0;
    Ax(a, 19) = 1;
  });
  forms::DoEvents();
}

void MoveAxis(int16_t axis, int16_t target, int16_t& ok) {
  // Leaves the move as a request: flag 17 and the target in Ax(axis, 1). A pending request or flag
  // 19 refuses it. A target within Ax(axis, 7) of the position needs no request and still counts
  // as ok.
  ok = 0;
  if (axis < 1 || axis > 10) return;
  if (Ax(axis, 17) > 0 || Ax(axis, 19) > 0) return;
  if (std::abs(target - Ax(axis, 2)) > Ax(axis, 7)) {
    Ax(axis, 17) = 1;
    Ax(axis, 1) = target;
    // The start time goes to MS(90) for axis 1 and MS(92) for axis 3, where MoveAxisWithClearance
    // looks for it.
    if (axis <= 10) MS(89 + axis) = Now();
    Ax(axis, 11) = 0;
  }
  ok = 1;
  forms::DoEvents();
}

void MoveAxisWithClearance(int16_t axis, int16_t target, int16_t& ok) {
  // Keeps axes 1 and 3 apart by adding the shares of their travel. With travels of 10000, the
  // other's target at 4000 and MS(20) at 0.98, a target of 5700 gives 0.97 and passes, while 5900
  // gives 0.99 and is refused. A pending request of this axis is not tested, so the caller has to
  // ask AxisIdle first.
  ok = 0;
  if (axis != 1 && axis != 3) return;
  const int other = axis == 1 ? 3 : 1;
  if (MS(20) < 0.8f || MS(20) > 1.03f) MS(20) = 0.98f;
  // A travel of 0 is taken as 1 to avoid dividing by zero.
  const double limit = Ax(axis, 5) != 0 ? Ax(axis, 5) : 1;
  const double otherLimit = Ax(other, 5) != 0 ? Ax(other, 5) : 1;
  double sum = target / limit + Ax(other, 1) / otherLimit;
  if (sum > MS(20)) return;
  int diff = target - Ax(axis, 2);
  // When the other axis is drawing back and this one wants to advance, it gets a head start of 1
  // s; until then ok stays 0.
  if (Ax(other, 17) >= 1 && Ax(other, 1) < Ax(other, 2) && diff > 0) {
    double since = text::ElapsedSince(MS(axis == 1 ? 92 : 90));
    if (since < 1) return;
  }
  if (std::abs(diff) <= Ax(axis, 7)) {
    ok = 1;
    forms::DoEvents();
    return;
  }
  Ax(axis, 17) = 1;
  Ax(axis, 1) = target;
  MS(89 + axis) = Now();
  Ax(axis, 11) = 0;
  ok = 1;
  forms::DoEvents();
}

void MoveCarriageXY(int16_t balance, int16_t x, int16_t y, int16_t& ok) {
  if (balance != 1 && balance != 2) {
    ok = 0;
    return;
  }
  const int ax = balance == 1 ? 1 : 3, ay = ax + 1;
  // Both axes are tested before either is ordered, so a refused call changes nothing.
  if (Ax(ax, 17) > 0 || Ax(ay, 17) > 0) {
    ok = 0;
    return;
  }
  if (Ax(ax, 7) < std::abs(x - Ax(ax, 2))) {
    Ax(ax, 17) = 1;
    Ax(ax, 1) = x;
    MS(89 + ax) = Now();
    Ax(1, 11) = 0;
  }
  if (Ax(ay, 7) < std::abs(y - Ax(ay, 2))) {
    Ax(ay, 17) = 1;
    Ax(ay, 1) = y;
    MS(89 + ay) = Now();
    Ax(3, 11) = 0;
  }
  forms::DoEvents();
  ok = 1;
}

void MoveCarriageToPosition(int16_t balance, int16_t position, int16_t& ok) {
  // ok is the answer of CarriageIdle and isn't changed afterwards. It stays 1 even if neither axis
  // needs to move or Ax(…, 8) holds one back.
  CarriageIdle(balance, ok);
  if (ok == 0) return;
  consolefiles::Position p;
  // Positions 193 to 199 share the record of 199.
  int16_t rec = (position >= 193 && position <= 199) ? 199 : position;
  consolefiles::ReadPosition(rec, p);
  const int b = BalanceBase(balance);
  MS(b + 4) = 1;
  const int ax = balance == 1 ? 1 : 3, ay = ax + 1;
  const int x = text::CInt(balance == 1 ? p.x1 : p.x2), y = text::CInt(balance == 1 ? p.y1 : p.y2);
  if (std::abs(x - Ax(ax, 2)) > Ax(ax, 7) && Ax(ax, 8) == 0) {
    Ax(ax, 17) = 1;
    Ax(ax, 1) = static_cast<int16_t>(x);
    MS(89 + ax) = Now();
  }
  Ax(1, 11) = 0;
  if (std::abs(y - Ax(ay, 2)) > Ax(ay, 7) && Ax(ay, 8) == 0) {
    Ax(ay, 17) = 1;
    Ax(ay, 1) = static_cast<int16_t>(y);
    MS(89 + ay) = Now();
  }
  Ax(3, 11) = 0;
  forms::DoEvents();
}

void CarriageIdle(int16_t balance, int16_t& idle) {
  if (balance != 1 && balance != 2) {
    idle = 0;
    return;
  }
  // With MS(44) at 9 the carriage counts as idle whatever its axes' flags say.
  if (MS(44) == 9) {
    idle = 1;
    return;
  }
  const int ax = balance == 1 ? 1 : 3;
  idle = 1;
  for (int a : {ax, ax + 1})
    if (Ax(a, 3) > 0 || Ax(a, 17) > 0 || Ax(a, 19) > 0) idle = 0;
}

void AxisIdle(int16_t axis, int16_t& idle) {
  // An axis number out of range is reported as busy, so a caller that waits for idle does nothing.
  if (axis < 1 || axis > 10) {
    idle = 0;
    return;
  }
  idle = (Ax(axis, 3) > 0 || Ax(axis, 17) > 0 || Ax(axis, 19) > 0) ? 0 : 1;
}

// --- bottles and drips ------------------------------------------------------------------------

bool FindBottlePosition(int16_t bottle, int16_t& position) {
  // Numbers above 120 are their own position. The others are searched in the first MS(36) entries
  // of the map, at most 120, and the first match wins. When nothing matches, position is left
  // untouched.
  if (bottle > 120) {
    position = bottle;
    return true;
  }
  const int n = std::min(120, static_cast<int>(text::CInt(MS(36))));
  for (int p = 1; p <= n; ++p) {
    int16_t v = T().BottleMapTable[p];
    if (v > 0 && v == bottle) {
      position = static_cast<int16_t>(p);
      return true;
    }
  }
  return false;
}

void BottlePosition(int16_t bottle, int16_t& position) {
  // The callers use the position without a test, so a bottle missing from the map ends the
  // program.
  if (FindBottlePosition(bottle, position)) return;
  forms::MsgBox("bb220ppp ??????");
  forms::EndProgram(0);
}

void BottleTargetXY(int16_t balance, int16_t bottle, int16_t cup, int16_t layout, int16_t& x, int16_t& y,
                    float& tolerance) {
  int16_t position = 0;
  BottlePosition(bottle, position);
  consolefiles::Position p;
  consolefiles::ReadPosition(position, p);
  const int b = BalanceBase(balance);
  // The record's own tolerance counts only above 0 and up to 0.2; 0.25 is dropped in favour of
  // MS(42), and MS(b + 25) becomes 0.
  float own = (p.tolerance > 0 && p.tolerance <= 0.2f) ? p.tolerance : 0;
  tolerance = own > 0 ? own : MS(42);
  MS(b + 25) = own;
  int dx, dy;
  if (balance == 2) {
    dx = text::CInt(MS(30));
    dy = text::CInt(MS(80));
  } else {
    dx = text::CInt(MS(29));
    dy = text::CInt(MS(79));
  }
  if (dx <= 10 || dy <= 10) consolefiles::ShowMessage(29);
  int X = text::CInt(balance == 2 ? p.x2 : p.x1), Y = text::CInt(balance == 2 ? p.y2 : p.y1);
  if (balance == 2 && X == 0 && Y == 0 && bottle < 300) consolefiles::ShowMessage(36);
  const int s = balance == 2 ? -1 : 1;  // balance 2 mirrors X
  // With a centre of 5000/4000, dx 300 and dy 200, cup 1 of four lies at 5300/3800 on balance 1
  // and at 4700/3800 on balance 2. With two cups only Y moves, to 3800 or 4200. Other cups and
  // layouts keep the centre.
  if (layout == 4 && cup >= 1 && cup <= 4) {
    static const int kX[] = {1, -1, 1, -1}, kY[] = {-1, -1, 1, 1};
    X += s * kX[cup - 1] * dx;
    Y += kY[cup - 1] * dy;
  } else if (layout == 2 && (cup == 1 || cup == 2)) {
    Y += cup == 1 ? -dy : dy;
  }
  const int xAxis = balance == 2 ? 3 : 1;
  // The lower bound comes second: a travel of 0 first gives -1 and so ends at 0.
  if (Ax(xAxis, 5) < X) X = Ax(xAxis, 5) - 1;
  if (X < 0) X = 0;
  x = static_cast<int16_t>(X);
  y = static_cast<int16_t>(Y);
}

float ValveTimeForAmount(int16_t n, float amount, float factor) {
  static const float kSteps[30] = {40.6f, 30,    19.55f, 13.5f, 7.6f,  5.61f, 3.7f,  2.92f, 2.14f, 1.4f,
                                   1.2f,  1.01f, 0.82f,  0.63f, 0.55f, 0.48f, 0.4f,  0.37f, 0.33f, 0.29f,
                                   0.25f, 0.21f, 0.18f,  0.15f, 0.12f, 0.09f, 0.06f, 0.04f, 0.02f, 0.01f};
  // The factor only stretches amounts below 0.07, and only when it is above 1; callers pass 0 for
  // no correction.
  double x = (amount < 0.07f && factor > 1) ? amount * factor : amount;
  auto S = [n](int i) -> double {
    if (n >= 121 && n <= 129) return consolefiles::DripCalibrationPipeStep(n, i);
    return kSteps[i - 1];
  };
  auto Tm = [](int i) -> double { return consolefiles::DripCalibrationTime(i); };
  int i = 0;
  for (int k = 1; k <= 30; ++k)
    if (x > S(k)) {
      // The steps fall, so the first one below x is the lower neighbour and i - 1 the upper. For x
      // = 6.605 in kSteps, i is 6 and x lies halfway between 5.61 and 7.6, so the time is halfway
      // between Tm(6) and Tm(5).
      i = k;
      break;
    }
  double t = 0;
  if (i > 1) {
    double span = S(i - 1) - S(i);
    if (span == 0) span = 0.0001;
    t = Tm(i) + (Tm(i - 1) - Tm(i)) * (x - S(i)) / span;
  } else if (S(1) > 0) {
    // Above the largest step, or not above the smallest, the time is proportional to the first
    // step: 81.2 in kSteps gives twice Tm(1).
    t = x / S(1) * Tm(1);
  }
  double m = MS(40);
  if (m < 0.02) m = 0.02;
  if (m > 0.04) m = 0.04;
  // The shortest time is applied first and the longest last, so kLongestDrip holds in any case.
  if (t < m) t = m;
  if (t > kLongestDrip) t = kLongestDrip;
  return static_cast<float>(t);
}

float LongestDripAmount(int16_t n) {
  // Inverts ValveTimeForAmount by halving 0 to 2000 sixty times. This relies on the time growing
  // with the amount; lo keeps to amounts that stay below the longest time.
  double lo = 0, hi = 2000;
  for (int k = 0; k < 60; ++k) {
    const double mid = (lo + hi) / 2;
    (ValveTimeForAmount(n, static_cast<float>(mid), 0) < kLongestDrip ? lo : hi) = mid;
  }
  return static_cast<float>(lo);
}

float DripLimitReach(int16_t n, float tolerance) {
  // The dosing loop run on paper with a bottle that gives what its calibration says: the first
  // drip asks for 70 % of what remains, a drip asks for at most what the longest valve time
  // gives, the portion follows the last drip as the loop corrects it. The largest target whose
  // loop ends within the drip count and the drip limit is what the machine delivers.
  const float limit = consoletables::T().DripLimit > 0 ? consoletables::T().DripLimit : 60;
  double scale = MS(86);
  if (scale < 0.76 || scale > 1) scale = 1;
  const double perLongest = LongestDripAmount(n);  // grams a drip of the longest time gives
  auto reaches = [&](double target) {
    double remaining = target, portion = 0.7;
    for (int drips = 0;; ++drips) {
      // For a target of 10 and a scale of 1 the first drip asks for 7 and the second for the
      // remaining 3, unless 200 or the longest drip is less.
      const double amount = std::min({portion * remaining, 200.0, perLongest});
      const double time = ValveTimeForAmount(n, static_cast<float>(amount), 0);
      // drips counts the drips already given, so the first is never refused and at most 16 are
      // run.
      if (drips > 15 || drips * time > limit) return false;
      remaining -= amount;
      if (remaining <= tolerance) return true;
      portion = std::clamp(scale, 0.75, 3.5);
    }
  };
  double lo = 0, hi = 400;
  // 400 is the most this reports. Below that, lo stays on a target that was reached and hi on one
  // that was not.
  if (reaches(hi)) return static_cast<float>(hi);
  for (int k = 0; k < 40; ++k) {
    const double mid = (lo + hi) / 2;
    (reaches(mid) ? lo : hi) = mid;
  }
  return static_cast<float>(lo);
}

void DripTimeForAmount(int16_t n, float amount, float& time, float factor, int16_t balance) {
  const int b = BalanceBase(balance);
  // A time other than 0 is taken as given; 0 is replaced and handed back to the caller.
  if (time == 0) time = ValveTimeForAmount(n, amount, factor);
  if (n >= 121 && n <= 128) {
    // 121 to 124 use DCT(10) to DCT(13), and 125 to 128 use DCT(60) to DCT(63). The cell 4 higher
    // must be 0 or the time is not written: for 126 that is DCT(61), with DCT(65) tested.
    const int slot = n <= 124 ? 10 + (n - 121) : 60 + (n - 125);
    if (DCT(slot + 4) == 0) DCT(slot) = time;
  } else if (n >= 1 && n <= 120) {
    int16_t position = 0;
    BottlePosition(n, position);
    DCT(b + 8) = position;
    DCT(b + 3) = time;
    DCT(b + 4) = 1;
  }
}

void StartDrip(int16_t n, float time, int16_t balance) {
  if (n == 0) return;
  const int b = BalanceBase(balance);
  // Restarts the wait that BalanceReading tests, so the weight isn't read right after the drip.
  // While MS(b + 35) is nonzero, mode 3 does not hold a small rise back either.
  MS(b + 1) = Now();
  MS(b + 35) = (time <= 0.08f && MS(b + 14) != 0) ? 1.5f : 0.3f;
  if (n > 120) {
    if (n >= 121 && n <= 128) {
      const int slot = n <= 124 ? 10 + (n - 121) : 60 + (n - 125);
      if (DCT(slot + 4) == 0) DCT(slot) = time;
    }
    return;
  }
  // n goes in as it stands, whereas DripTimeForAmount looks up the position first.
  DCT(b + 8) = n;
  DCT(b + 3) = time;
  DCT(b + 4) = 1;
  UpdateBottleStock(2, n, time);
}

void SelectTrayForPosition(int16_t balance, int16_t position) {
  int tray;
  if (position <= 0) tray = 0;
  else if (position <= 10) tray = 1;
  else if (position <= 30) tray = 2;
  else if (position <= 50) tray = 3;
  else if (position <= 70) tray = 4;
  else if (position <= 90) tray = 5;
  else if (position <= 110) tray = 6;
  else tray = 7;
  auto& t = T();
  if (balance == 1 || balance == 2) t.SelectedBottleTray[balance - 1] = static_cast<int16_t>(tray);
  // The table is rebuilt from the choices of both balances, so selecting a tray for one keeps the
  // other's at 70. Position 35 is tray 3 and sets entry 2.
  for (int i = 0; i <= 6; ++i) t.TrayRelayTable[i] = 71;
  for (int k = 0; k < 2; ++k)
    if (t.SelectedBottleTray[k] > 0) t.TrayRelayTable[t.SelectedBottleTray[k] - 1] = 70;
  CommandSlot() = 10;
}

double IdleSecondsSince(int16_t stampDay, float stampSeconds) {
  constexpr double kLongIdle = 2 * 86400.0;
  // The stamp holds a day of the month but no month. An impossible day counts as two days idle.
  if (stampDay < 1 || stampDay > 31) return kLongIdle;
  text::DateTime now = text::Now();
  const double nowSeconds = now.hour * 3600.0 + now.minute * 60.0 + now.second + now.millisecond / 1000.0;
  int y = now.year, m = now.month;
  // The most recent date with that day of the month whose stamp lies not after now.
  auto fits = [&](int yy, int mm) {
    if (stampDay > text::DaysInMonth(yy, mm)) return false;
    if (yy == now.year && mm == now.month)
      return stampDay < now.day || (stampDay == now.day && stampSeconds <= nowSeconds);
    return true;
  };
  // Steps back month by month until the day exists and isn't in the future. On March 5 of a common
  // year a stamp of day 31 skips March and February and lands on January 31, 33 days back.
  for (int k = 0; k < 4 && !fits(y, m); ++k) {
    if (--m < 1) {
      m = 12;
      --y;
    }
  }
  if (!fits(y, m)) return kLongIdle;
  long days = text::DayNumber(now.year, now.month, now.day) - text::DayNumber(y, m, stampDay);
  return days * 86400.0 + nowSeconds - stampSeconds;
}

void IdlePurgeAmount(int16_t balance, int16_t bottle, float amount) {
  const int b = BalanceBase(balance);
  // Cleared first, so the early returns below mean no purge.
  DCT(b + 9) = 0;
  int16_t position = 0;
  BottlePosition(bottle, position);
  int16_t day = 0;
  float seconds = 0;
  consolefiles::ReadLastUseStamp(position, day, seconds);
  double idle = IdleSecondsSince(day, seconds);
  double t = std::fabs(std::nearbyint(idle)) / 60.0;
  const double a = amount;
  if (t < 10) return;
  static const struct {
    double minutes, grams;
  } kNoPurge[] = {{480, 14}, {420, 12}, {360, 10}, {300, 9}, {240, 8}, {180, 7}, {160, 6}, {140, 5},
                  {120, 4},  {100, 3},  {80, 2.5}, {60, 2},  {50, 1.5}, {40, 1}, {30, 0.5}, {20, 0.2}};
  // A large enough dose needs no purge after a short idle time. After 45 minutes, 2 g is above the
  // 1.5 g of the 50 minute row and returns, while 1 g passes the whole table and is purged.
  for (auto& r : kNoPurge)
    if (t < r.minutes && a > r.grams) return;
  // Gives one to eight times MS(62), as any idle time under an hour counts as a full hour; the
  // result is cut at 3.
  double held = std::clamp(t, 60.0, 480.0);
  double purge = held / 60.0 * MS(62);
  DCT(b + 9) = static_cast<float>(std::min(purge, 3.0));
}

void UpdateBottleStock(int16_t mode, int16_t n, float value) {
  consolefiles::BottleStock s;
  if (!consolefiles::ReadBottleStock(n, s)) return;
  s.updated = text::StampCompact(text::Now());
  if (mode == 0) {
    s.remaining -= value;
  } else if (mode == 1) {
    // value is delivered over planned. For a fill of 900 a ratio of 0.8 estimates 540, one above 1
    // the full 900 and one of 0.4 only 45.
    if (value > 1) s.estimate = s.filled;
    else if (value < 0.5f) s.estimate = s.filled * 0.05f;
    else s.estimate = s.filled * (value - 0.5f) / 0.5f;
  } else if (mode == 2) {
    // Here value is a valve time, and 4 are taken off for each unit of it.
    s.remaining -= 4 * value;
  }
  consolefiles::WriteBottleStock(n, s);
}

void AdjustDripFactor(int16_t count, float& requested, float remaining, float& fraction, int16_t bottle) {
  if (count <= 0) return;
  // For 10 requested at a fraction of 0.7, 7 were planned. If 4 remain, 6 were delivered, and with
  // MS(86) at 1 the next fraction is 7 / 6, about 1.17.
  double planned = requested * fraction;
  if (!(planned > 0)) planned = 0.0001;
  double delivered = requested - remaining;
  if (delivered <= 0) return;
  if (count > 12) requested = -999;
  double ratio = delivered / planned;
  // Less than a tenth of the plan sets requested to -999 and leaves fraction alone. Amounts up to
  // 0.07 are exempt.
  if (ratio < 0.1 && requested > 0.07f) {
    requested = -999;
    return;
  }
  // Only a first drip planned above 1 is used to judge how full the bottle is.
  if (planned > 1 && count == 1) UpdateBottleStock(1, bottle, static_cast<float>(ratio));
  double f = planned / delivered * MS(86);
  fraction = static_cast<float>(std::clamp(f, 0.75, 3.5));
}

}  // namespace UUPPA
