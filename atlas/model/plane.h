// Walks over the hue-chroma plane of the sample sets: a colour of hue H and chroma C is the
// point at angle H and distance C from the grey, in plane units of a 500 reference radius
// (one chroma unit is 5 plane units, the grey at (500, 500)). Patches are a centre colour and
// hexagonal rings around it; circles are points at one distance around a centre.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace atlas {

// A ring of n points r chroma units from the centre, at the given depth.
struct Ring {
  int16_t n;
  float r;
  float depth;
};

// Each swatch of a walk: its depth, chroma and hue about the grey.
using SwatchFn = std::function<void(float depth, float chroma, float hue)>;

// The centre colour first (at centreDepth), then every ring's points in order.
void WalkPatch(float centreHue, float centreChroma, float centreDepth, const std::vector<Ring>& rings,
               const SwatchFn& each);
// n points at distance d around the centre colour, at angles (k - 1) x 360 / n; no centre.
void WalkCircle(float centreHue, float centreChroma, float depth, int16_t n, float d, const SwatchFn& each);

}  // namespace atlas
