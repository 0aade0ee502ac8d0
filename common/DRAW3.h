// Plane geometry of the map module that several programs build in: polar coordinates about a
// centre point on a screen-style plane (y grows downwards), and the distance of two colours
// given as angle, radius and value. Angles are degrees clockwise from straight up.
#pragma once
#include <cstdint>

namespace DRAW3 {

// Mode 1: the point (x, y) becomes angle and distance (percent of the reference radius; the
// distance is written only when the radius is above 0). Mode 2: angle and distance become
// the point (x, y).
void ConvertPolarXY(int16_t mode, float& angle, float& distance, float referenceRadius, int16_t centreX,
                    int16_t centreY, float& x, float& y);

// The chord between two polar points, scaled by 0.42, against 0.33 times the difference of
// their values; distance combines the two at a right angle.
void PolarDistance(float angle1, float radius1, float value1, float angle2, float radius2, float value2,
                   float& scaledChord, float& scaledDifference, float& distance);

}  // namespace DRAW3
