// Metering by weight: timed pulses of a metering valve (an output of OutputTableA) into the
// bucket on a balance, the first sized from the valve's calibrated flow, every later one from
// what the last pulse really delivered, until the rest lies within the tolerance. One step
// per call; every wait is a comparison with a stored time.
#include <algorithm>
#include <cmath>

#include "production/PLCINPUT.h"
#include "production/QZQZ.h"
#include "production/prodtables.h"

using prodtables::T;

namespace {
// Result codes of a metering.
constexpr float kDone = 10, kNotSettled = 995, kNoFlow = 996, kTimeOut = 997, kTooManyPulses = 998;
// A reset of the output tables stopped the metering: the amount is what arrived so far.
constexpr float kStopped = 999;
}  // namespace

void PLCINPUT::z9bbb(int16_t c) {
  const auto n = QZQZ::Bounds();
  const bool two = QZQZ::TwoUnit();
  if (c < 1 || c > n.Balances) return;
  auto& t = T();
  auto& m = t.MeteringBlocks;
  const size_t S = static_cast<size_t>(20 * (c - 1)), ci = static_cast<size_t>(c);
  auto e = [&](int k) -> float& { return m[S + static_cast<size_t>(k)]; };
  const int b = std::clamp(static_cast<int>(e(16)), 1, static_cast<int>(n.Balances));
  const int p = std::clamp(static_cast<int>(e(7)), 1, static_cast<int>(n.OutputsA));
  const size_t startA = static_cast<size_t>(n.OutputsA);
  // The two-unit machine meters off a balance as well as onto one (its direction flag): the
  // amount is then what the balance lost.
  const float sign = two && t.BalanceMinusFlags[static_cast<size_t>(c)] == 1 ? -1.0f : 1.0f;
  const size_t B = static_cast<size_t>(10 * (b - 1)), P = static_cast<size_t>(10 * (p - 1));
  auto& bal = t.BalanceTable;
  const float weight = bal[B + 10];
  const bool settled = bal[B + 8] != 12;
  auto end = [&](float code) {
    e(10) = code;
    e(1) = 0;
    SettleTimer[ci] = 0;
  };
  // While the controller does not answer, the balance's weight is the last reading before the
  // line went silent, not what the bucket holds: nothing is judged or pulsed on it, and no
  // wait runs out. When the line answers again the balance counts as not settled until three
  // new readings agree, so that the metering goes on from the weight the bucket really holds.
  if (LineSilent()) {
    if (!SilentDuring[ci]) SilentSince[ci] = prodtables::Now();
    SilentDuring[ci] = true;
    if (SettleTimer[ci] != 0) SettleTimer[ci] = prodtables::Now();
    return;
  }
  if (SilentDuring[ci]) {
    SilentDuring[ci] = false;
    bal[B + 1] = -999999;
    bal[B + 2] = -99998;
    bal[B + 3] = -99997;
    bal[B + 8] = 12;
    // The time the line was away does not count towards the metering's time-out; the next
    // step waits for the new readings as after a pulse.
    if (e(14) > 0) {
      e(13) += prodtables::Elapsed(SilentSince[ci]);
      if (e(13) >= 86400) e(13) -= 86400;
      SettleTimer[ci] = prodtables::Now();
    }
    e(2) = prodtables::Now();
    return;
  }
  if (two && t.PlcInputWords[14] != 1) {
    // Without the interlock nothing is metered: the metering stops as a reset stops it, not
    // as a metering that reached its target.
    QZQZ::PlainMessage(2336);
    end(kStopped);
    return;
  }

  float tolerance = e(12) != 0 ? e(12) : t.DeliverySettings[static_cast<size_t>(10 * (c - 1) + 8)];
  if (tolerance <= 0) tolerance = 0.1f;
  const float relative = t.DeliverySettings[static_cast<size_t>(10 * (c - 1) + 9)];
  const float calTime = t.MeteringPortTable[P + 1], calAmount = t.MeteringPortTable[P + 2];
  const float flow = calTime > 0 ? calAmount / calTime : 0;
  const float target = e(11);

  if (SettleTimer[ci] != 0) {
    e(20) = std::max(0.0f, sign * (weight - e(19)));
    if (prodtables::Elapsed(SettleTimer[ci]) > 12) {
      end(kNotSettled);
      return;
    }
  }
  if (e(1) != 1 || prodtables::Elapsed(e(2)) <= 1.5f) return;

  float pulse = 0, expected = 0;
  if (e(14) == 0) {
    e(19) = weight;
    NoFlowCount[ci] = 0;
    if (!settled) {
      if (SettleTimer[ci] == 0) SettleTimer[ci] = prodtables::Now();
      return;
    }
    SettleTimer[ci] = 0;
    e(3) = e(4) = e(6) = e(18) = 0;
    e(13) = prodtables::Now();
    expected = t.MeteringPortTable[P + 5] * target;
    pulse = flow > 0 ? expected / flow : 0;
  } else {
    e(20) = std::max(0.0f, sign * (weight - e(19)));
    const float gain = sign * (weight - e(3));
    if (t.OutputTableA[startA + static_cast<size_t>(p)] > 0) {
      SettleTimer[ci] = 0;
      return;
    }
    const float rest = target - e(20);
    if (!settled) {
      if (SettleTimer[ci] == 0) SettleTimer[ci] = prodtables::Now();
      return;
    }
    if (prodtables::Elapsed(e(13)) > e(8)) return end(kTimeOut);
    if (e(14) > 15) return end(kTooManyPulses);
    if (prodtables::Elapsed(e(2)) < 5) return;
    SettleTimer[ci] = 0;
    if (t.OutputResetRequest > 0) return end(kStopped);
    if (rest <= tolerance || (target != 0 && rest / target * 100 <= relative)) return end(kDone);
    const float ratio = e(17) != 0 ? gain / e(17) : 0;
    if (e(17) > 0.8f && ratio < 0.1f) {
      if (++NoFlowCount[ci] > 2) return end(kNoFlow);
      pulse = (1 - ratio) * e(18);
      expected = rest;
    } else {
      NoFlowCount[ci] = 0;
      if (ratio < 0.3f && rest > 20) {
        if (SlowFlowTimer[ci] == 0) SlowFlowTimer[ci] = prodtables::Now();
        if (prodtables::Elapsed(SlowFlowTimer[ci]) < 3) return;
        expected = 0.9f * rest;
        pulse = flow > 0 ? expected / flow : 0;
      } else {
        const float l3 = t.MeteringPortTable[P + 3], l4 = t.MeteringPortTable[P + 4];
        if (e(14) == 1 || gain > 10) ValveLeadTime[ci] = l4 - (l4 - l3) * (ratio - 0.4f) / 0.6f;
        const float lead = ValveLeadTime[ci];
        if (gain < 0.1f) {
          pulse = e(18) + 0.005f;
        } else if (gain < 1 && e(4) != 0) {
          pulse = lead + (e(6) - lead) * rest / e(4);
        } else {
          pulse = lead + (e(18) - lead) * rest / gain;
          e(4) = gain;
          e(6) = e(18);
        }
        expected = rest;
      }
    }
  }

  // The pulse.
  SlowFlowTimer[ci] = 0;
  float k = bal[B + 4];
  if (!(k > 0.5f && k <= 1)) {
    k = 1;
    bal[B + 4] = 1;
  }
  if (e(14) == 1 || expected > 3) {
    pulse *= k;
    expected *= k;
  }
  pulse = std::max(pulse, ValveLeadTime[ci]);
  e(17) = expected;
  e(3) = weight;
  pulse = std::clamp(pulse, 0.015f, 60.0f);
  t.OutputTableA[startA + static_cast<size_t>(p)] = 0;
  t.OutputTableA[static_cast<size_t>(p)] = pulse;
  e(18) = pulse;
  e(14) += 1;
  bal[B + 1] = -999999;
  bal[B + 2] = -99998;
  bal[B + 3] = -99997;
  bal[B + 8] = 12;
  e(2) = prodtables::Now();
}
