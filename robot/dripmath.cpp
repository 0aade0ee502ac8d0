/*
 * Works out how long the drip valve opens and how that changes from dose to dose. DoseTime turns
 * remaining grams and a factor into seconds, and NextDoseFactor gives the factor for the following
 * dose from what is still missing. No state is kept here, so the caller carries the factors along.
 */
#include "robot/dripmath.h"

#include <cmath>

#include "platform/text/text.h"

namespace robot::dripmath {

// CLng rounds half the target to a whole number, which puts the change at 3 g: 2.9 g gives 1 and
// so 0.015, while 3 g gives 1.5, rounded to 2, and so 0.025.
float EndTolerance(float target, float minimumDripError) {
  const int32_t h = text::CLng(static_cast<double>(target) / 200 * 100);
  float t = static_cast<float>(h / 100.0) < 0.015f ? 0.015f : 0.025f;
  if (t > minimumDripError) t = minimumDripError;
  return t;
}

float DoseTime(const records::RobotMeteringCalibrationRecord& table, float remaining, float factor) {
  int i = 0;
  for (int k = 1; k <= 30; ++k)
    if (remaining > table.Amount(k)) {
      i = k;
      break;
    }
  if (i == 1 && table.Amount(1) > 0)
    return static_cast<float>(static_cast<double>(remaining) / table.Amount(1) * table.Time(1) * factor);
  if (i > 1 && table.Amount(i - 1) != table.Amount(i)) {
    // With entries of 10 g at 5 s and 5 g at 3 s, 8 g at factor 0.9 gives f = 0.6 and 2 * 0.6 + 3
    // * 0.9 = 3.9 s.
    const double f = (static_cast<double>(remaining) - table.Amount(i)) / (table.Amount(i - 1) - table.Amount(i));
    return static_cast<float>((table.Time(i - 1) - table.Time(i)) * f + static_cast<double>(table.Time(i)) * factor);
  }
  // No entry below the amount (or no usable pair): the shortest calibrated time.
  for (int k = 30; k >= 1; --k)
    if (table.Time(k) > 0 && table.Amount(k) > 0) return table.Time(k);
  return 0;
}

float NextDoseFactor(float target, float remaining, float learned, float current) {
  const float r = remaining;
  const double L = learned;
  float f = current;
  if (r >= 0.5f && r < 1.0f) f = static_cast<float>(L * 0.95);
  else if (r >= 0.25f && r < 0.5f) f = static_cast<float>(L * 0.9);
  else if (r >= 0.15f && r < 0.25f) f = static_cast<float>(L * 0.8);
  else if (r >= 0.08f && r < 0.15f) f = static_cast<float>(L * 0.7);
  else if (r < 0.08f) f = static_cast<float>(L * 0.65);
  if (target < 0.15f) {
    if (r >= 0.1f && r < 0.15f && f > 1.4f) f = 1.4f;
    else if (r >= 0.05f && r < 0.1f && f > 1.3f) f = 1.3f;
    else if (r < 0.05f && f > 1.2f) f = 1.2f;
  } else if (target < 0.65f) {
    if (r >= 0.4f && f > 2.0f) f = 2.0f;
    else if (r >= 0.25f && r < 0.4f && f > 1.7f) f = 1.7f;
    else if (r < 0.25f && f > 1.6f) f = 1.5f;
  }
  if (target != 0) {
    // The bands are tested upwards and each one lowers f, so a dose is damped at most once. Target
    // 10, remaining 0.3 and learned 1.5 give 1.35 from the ladder and 1.215 here.
    if (f > 0.95f && f <= 1.2f) f = static_cast<float>(f * 0.95);
    if (f > 1.2f && f <= 1.5f) f = static_cast<float>(f * 0.9);
    if (f > 1.5f && f <= 1.9f) f = static_cast<float>(f * 0.85);
    if (f > 1.9f) f = static_cast<float>(f * 0.8);
  }
  if (f > 2.5f) f = 2.5f;
  if (f < 0.9f) f = 0.9f;
  return f;
}

int ResultColour(float remaining) {
  const float a = std::fabs(remaining);
  if (a > 0.03f) return 12;
  if (a == 0.03f) return 6;
  return 2;
}

}  // namespace robot::dripmath
