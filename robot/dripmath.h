// The arithmetic of the drip control: the end tolerance of a seat, the valve time of a dose
// from the drip valve's metering table, the dose factor of the next dose and the colour of a
// finished line. Comparisons run on 32-bit floats as the tables hold them.
#pragma once
#include "robot/robotrecords.h"

namespace robot::dripmath {

// 0.015 below 3 g, else 0.025; never above the smallest drip error.
float EndTolerance(float target, float minimumDripError);

// Valve-open seconds for `remaining` grams: interpolated between the two table entries
// around it (the factor multiplies the lower entry's time), extrapolated from entry 1 above
// the largest amount. Below every calibrated amount, or with an empty table, the shortest
// calibrated time. Not clamped to the minimum and maximum seconds.
float DoseTime(const records::RobotMeteringCalibrationRecord& table, float remaining, float factor);

// The dose factor after a weighing that left `remaining` grams of `target`, from the learned
// factor (the approach ladder, the caps of small targets, the damping and the limits).
// `current` is the factor of the dose just given (kept at 1 g and more).
float NextDoseFactor(float target, float remaining, float learned, float current);

// Palette colour of a finished line: green, brown at exactly 0.03 g off, light red beyond.
int ResultColour(float remaining);

}  // namespace robot::dripmath
