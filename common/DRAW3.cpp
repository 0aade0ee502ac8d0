#include "common/DRAW3.h"

#include <cmath>

namespace DRAW3 {

namespace {
constexpr float kPi = 3.141593f;
constexpr float kToRad = kPi / 180.0f;
constexpr float kToDeg = 180.0f / kPi;
}  // namespace

void ConvertPolarXY(int16_t mode, float& angle, float& distance, float referenceRadius, int16_t centreX,
                    int16_t centreY, float& x, float& y) {
  const float cx = centreX, cy = centreY;
  if (mode == 1) {
    float base, leg1, leg2;
    if (x <= cx && y <= cy) {
      base = 270, leg1 = cy - y, leg2 = cx - x;
    } else if (x >= cx && y <= cy) {
      base = 0, leg1 = x - cx, leg2 = cy - y;
    } else if (x >= cx && y >= cy) {
      base = 90, leg1 = y - cy, leg2 = x - cx;
    } else {
      base = 180, leg1 = cx - x, leg2 = y - cy;
    }
    // A point on an axis through the centre lies a quarter turn on from the base: in single
    // precision the arctangent over the small stand-in leg falls just short of 90 degrees, so
    // the point straight above would get 359.99997 and miss the wrap to 0. The centre itself
    // (both legs 0) keeps the base.
    float a;
    if (leg2 == 0 && leg1 != 0) {
      a = base + 90;
    } else {
      if (leg2 == 0) leg2 = 0.000001f;
      a = base + std::atan(leg1 / leg2) * kToDeg;
    }
    if (a >= 360) a = 0;
    angle = a;
    if (referenceRadius > 0) distance = std::sqrt(leg1 * leg1 + leg2 * leg2) / referenceRadius * 100.0f;
  } else if (mode == 2) {
    const float r = referenceRadius / 100.0f * distance;
    const int quadrant = static_cast<int>(std::floor(angle / 90.0f));
    float rest = angle - 90.0f * quadrant;
    if (rest == 0) rest = 0.000001f;
    const float s = r * std::sin(rest * kToRad), c = r * std::cos(rest * kToRad);
    switch (((quadrant % 4) + 4) % 4) {
      case 0: x = cx + s; y = cy - c; break;
      case 1: x = cx + c; y = cy + s; break;
      case 2: x = cx - s; y = cy + c; break;
      default: x = cx - c; y = cy - s; break;
    }
  }
}

void PolarDistance(float angle1, float radius1, float value1, float angle2, float radius2, float value2,
                   float& scaledChord, float& scaledDifference, float& distance) {
  scaledDifference = 0.33f * std::fabs(value1 - value2);
  float diff = std::fabs(angle1 - angle2);
  if (diff > 180) diff = 360 - diff;
  const float chord =
      std::sqrt(std::fabs(radius1 * radius1 + radius2 * radius2 - 2 * radius1 * radius2 * std::cos(diff * kToRad)));
  scaledChord = 0.42f * chord;
  const float between = 282.74337f / 180.0f;
  distance = std::sqrt(std::fabs(scaledChord * scaledChord + scaledDifference * scaledDifference -
                                 2 * scaledChord * scaledDifference * std::cos(between)));
}

}  // namespace DRAW3
