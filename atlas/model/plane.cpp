#include "atlas/model/plane.h"

#include <array>

#include "atlas/model/SOLID_0.h"
#include "common/DRAW3.h"
#include "platform/text/text.h"

namespace atlas {

namespace {
struct Centre {
  int16_t x, y;
};

// The centre's plane point, each coordinate rounded to a whole number (halves to even).
Centre CentreOf(float hue, float chroma) {
  float h = hue, c = chroma, ref = 500, x = 0, y = 0;
  DRAW3::ConvertPolarXY(2, h, c, ref, 500, 500, x, y);
  return {text::CInt(x), text::CInt(y)};
}

// Hue and chroma about the grey of the point at (angle, distance) from the centre.
void Swatch(const Centre& centre, float angle, float distance, float& hue, float& chroma) {
  float ref = 500, x = 0, y = 0;
  DRAW3::ConvertPolarXY(2, angle, distance, ref, centre.x, centre.y, x, y);
  DRAW3::ConvertPolarXY(1, hue, chroma, ref, 500, 500, x, y);
}
}  // namespace

void WalkPatch(float centreHue, float centreChroma, float centreDepth, const std::vector<Ring>& rings,
               const SwatchFn& each) {
  const Centre centre = CentreOf(centreHue, centreChroma);
  float h = 0, c = 0;
  Swatch(centre, 0, 0, h, c);
  each(centreDepth, c, h);
  for (const auto& ring : rings) {
    std::array<float, 101> distances{}, angles{};
    SOLID_0::HexagonRing(ring.r, ring.n, distances, angles);
    for (int k = 1; k <= ring.n && k <= 100; ++k) {
      Swatch(centre, angles[k], distances[k], h, c);
      each(ring.depth, c, h);
    }
  }
}

void WalkCircle(float centreHue, float centreChroma, float depth, int16_t n, float d, const SwatchFn& each) {
  if (n <= 0) return;
  const Centre centre = CentreOf(centreHue, centreChroma);
  const float t = 360.0f / n;
  for (int k = 1; k <= n; ++k) {
    float h = 0, c = 0;
    Swatch(centre, (k - 1) * t, d, h, c);
    each(depth, c, h);
  }
}

}  // namespace atlas
