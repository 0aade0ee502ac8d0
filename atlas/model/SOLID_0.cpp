/*
 * Converts a colour given as hue, chroma and depth into a point of three primary amounts, converts
 * such a point back, and solves for the three dye concentrations whose points add up to a target.
 * ColourPoint chains the model steps, and PointToColour undoes them with the other mode of each
 * step, so the two modes of a step must be changed together. SolveThreeDyes fills the shared point
 * slots of G() and then calls SolveCramer. RecipeToColour reuses the dye slots of that solve, so
 * it must come after one. The series functions repeat the solve and store their rows in G().
 */
#include "atlas/model/SOLID_0.h"

#include <cmath>

#include "platform/text/text.h"

namespace SOLID_0 {

namespace {
constexpr float kPi = 3.141593f;
constexpr float kToRad = kPi / 180.0f;
constexpr float kToDeg = 180.0f / kPi;

// Columns are code, reference, depth, chroma and hue step: RF at 0.5 percent has depth 32, chroma
// 64 and hue 3.5 x 30 = 105 degrees. A reference must not be 0, because DyeData reports an unknown
// code that way.
constexpr DyeRow kSampleSetDyes[] = {
    {"YY", 0.5f, 35, 69, 0},       {"RF", 0.5f, 32, 64, 3.5f},    {"BB", 0.5f, 42.7f, 52, 7.33f},
    {"BG", 0.5f, 28, 60, 8.66f},   {"RR", 0.5f, 36.4f, 58, 3.5f}, {"BK", 0.5f, 42.4f, 13, 7.33f},
    {"OY", 0.5f, 33.5f, 64, 1.5f}, {"RU", 0.5f, 36, 51, 3.4f},    {"NA", 0.5f, 40.2f, 41, 7.4f},
    {"VA", 0.5f, 33, 62, 5.4f},    {"YA", 0.5f, 27.5f, 69, 0},    {"RA", 0.5f, 27, 64, 3.5f},
    {"BA", 0.5f, 32.3f, 52, 7.2f}, {"EY", 0.7f, 38, 76, 0},       {"ER", 0.43f, 38, 64, 4},
    {"EB", 0.6f, 38, 60, 8},       {"EK", 0.29f, 38, 15, 7.1666f},
};

// Depth table: entry 67 is 10, entries 66 down to 1 are 10 x 0.892^(67 - i) - 0.004 with the
// power built by repeated multiplication, entry 0 is 0.
std::array<float, 68> DepthTable() {
  std::array<float, 68> t{};
  t[67] = 10;
  float power = 1;
  for (int i = 66; i >= 1; --i) {
    power = power * 0.892f;
    t[i] = 10 * power - 0.004f;
  }
  t[0] = 0;
  return t;
}

// The sector [start, end) of 120 degrees that holds the hue.
void Sector(float hue, float& start, float& end) {
  if (hue < 120) start = 0, end = 120;
  else if (hue < 240) start = 120, end = 240;
  else start = 240, end = 360;
}

// Determinant of the matrix with rows a, b and c; its callers pass one colour point per row.
float Det(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3) {
  return a1 * b2 * c3 + c2 * b1 * a3 + c1 * b3 * a2 - a3 * b2 * c1 - c2 * b3 * a1 - b1 * c3 * a2;
}

int16_t RoundCount(float v) { return text::CInt(v); }
}  // namespace

std::span<const DyeRow> SampleSetDyeTable() { return kSampleSetDyes; }

State& G() {
  static State s;
  return s;
}

// Also drops a table chosen by UseDyeTable, which has to be called again afterwards.
void Reset() { G() = State{}; }

// Only the span is stored, so the rows must outlive their use here.
void UseDyeTable(std::span<const DyeRow> table, bool slotRows) {
  G().DyeTable = table;
  G().SlotRows = slotRows;
}

std::string Code2(std::string_view code) { return text::PadRight(text::Left(code, 2), 2); }

void HueStepAngle(int16_t mode, float value, float& result) {
  result = mode == 0 ? value * 30.0f : value / 30.0f;
}

// Mode 1 interpolates linearly between table entries: depth 65.5 lies halfway between 7.953 and
// 8.916 and gives 8.434. Mode 2 goes back from amount to depth.
void DepthAmount(int16_t mode, float& depth, float& result) {
  // The limit is written back to the caller. Without it, depth 67 in mode 1 would read entry 68,
  // past the end of the table.
  if (depth >= 67) depth = 66;
  const auto t = DepthTable();
  if (mode == 1) {
    if (depth < 0) {   // below the table: callers keep depths from 0 up
      result = 0;
      return;
    }
    const int i = static_cast<int>(std::floor(depth));
    result = t[i] + (depth - i) * (t[i + 1] - t[i]);
    return;
  }
  const float amount = depth;
  // The entries rise, so the first one above the amount closes its interval. For an amount of 10
  // or more none does, and result keeps the value the caller gave it.
  for (int i = 1; i <= 67; ++i) {
    if (t[i] > amount) {
      result = (i - 1) + (amount - t[i - 1]) / (t[i] - t[i - 1]);
      return;
    }
  }
}

// The factor k is 1 at depth 44 and falls off along a circle of radius 63 on both sides. Mode 1
// divides by it, mode 2 multiplies: at depth 23, k is 0.943 and chroma 50 becomes 53.0 in mode 1.
// A negative chroma or a depth of 0 leaves result as it was, so callers preset it.
void ChromaAtDepth(int16_t mode, float chroma, float depth, float& result) {
  if (!(chroma >= 0 && depth > 0)) return;
  const float h = std::fabs(depth + 19 - 63);
  const float k = std::sqrt(63.0f * 63.0f - h * h) / 63.0f;
  if (mode == 1) result = (1 / k) * chroma;
  else if (mode == 2) result = (k / 1) * chroma;
}

// Mode 1 stretches chroma by 84/69 and bends it with two curves: 69 becomes 84, then 95.29, then
// 93.72. Mode 2 undoes the curves in reverse order. Values from 100 up pass unchanged in either
// mode.
void ChromaScale(int16_t mode, float& value, float& result) {
  const float saved = value;
  float u = value;
  if (u >= 100) {
    result = u;
    return;
  }
  float r = 0;
  if (mode == 1) {
    u = u * (84.0f / 69.0f);
    value = u;
    float p = u / 100;
    if (p == 0) p = 0.000001f;
    const float s = 100 * (1 - (1 - p) * (1 - p * p));
    r = s * (1 - 0.35f * (1 - s / 100));
  } else if (mode == 2) {
    // Positive root of 0.0035 u^2 + 0.65 u = value, the inverse of the second curve of mode 1.
    u = (std::sqrt(1.4f * 0.01f * u + 0.4225f) - 0.65f) / (0.7f * 0.01f);
    value = u;
    float p = u / 100;
    if (p == 0) p = 0.000001f;
    // Solves (1 - x)(1 - a x) = 1 - p for x. Once x equals a, this is the first curve of mode 1,
    // (1 - x)(1 - x^2) = 1 - p, so repeating the pass inverts the cubic without a closed formula.
    // Since it divides by a, the estimate must stay above 0.
    auto pass = [p](float a) {
      float e = (1 - a) * (1 - a) + 4 * a * (1 - p);
      if (e <= 0) e = 0.0001f;
      return 1 - (a - 1 + std::sqrt(e)) / (2 * a);
    };
    float q = pass(p);
    for (int n = 0; n < 20; ++n) {
      if (q <= 0) q = 0.0001f;
      q = pass(q);
    }
    r = q * 100 * 69.0f / 84.0f;
  } else {
    return;
  }
  value = saved;
  if (r < 0) r = 0;
  result = r;
}

// angleA lies between the two sides. The angle opposite the shorter side is computed first because
// it is below 90 degrees, where atan is unambiguous; the other follows from the sum of 180. Angle
// 120 between sides of 100 gives a third side of 173.2 and two angles of 30.
void SolveTriangleSAS(float angleA, float side1, float side2, float& thirdSide, float& oppositeSide2,
                      float& oppositeSide1) {
  const float a = angleA * kToRad;
  thirdSide = std::sqrt(side1 * side1 + side2 * side2 - 2 * side1 * side2 * std::cos(a));
  if (side2 <= side1) {
    const float t = side2 * std::sin(a);
    float u = side2 * std::cos(a);
    if (u == 0) u = 0.0000001f;
    u = side1 - u;
    if (u == 0) u = 0.000001f;
    oppositeSide2 = std::atan(t / u) * kToDeg;
    oppositeSide1 = 180 - angleA - oppositeSide2;
  } else {
    const float t = side1 * std::sin(a);
    float u = side1 * std::cos(a);
    if (u == 0) u = 0.0000001f;
    oppositeSide1 = std::atan(t / (side2 - u)) * kToDeg;
    oppositeSide2 = 180 - angleA - oppositeSide1;
  }
}

// The side lies between angles B and C, and the results are the sides opposite them. A zero angle
// is nudged because its tangent is a divisor.
void SolveTriangleASA(float side, float angleB, float angleC, float& oppositeB, float& oppositeC) {
  float b = angleB * kToRad, c = angleC * kToRad;
  if (b == 0) b = 0.0000001f;
  if (c == 0) c = 0.0000001f;
  oppositeB = side / (std::sin(c) / std::tan(b) + std::cos(c));
  oppositeC = side / (std::sin(b) / std::tan(c) + std::cos(b));
}

// The ray at this hue meets the line joining the two sector corners at distance e from the grey.
// The fraction then moves e towards 100: with sides of 100 in a 120 degree sector, a hue 30
// degrees in gives e = 57.74, and fraction 0.5 gives 78.87.
void TriangleRadius(float sectorStart, float sectorEnd, float side1, float side2, float hue, float fraction,
                    float& result) {
  const float a = sectorEnd - sectorStart;
  float third, beta, other;
  SolveTriangleSAS(a, side1, side2, third, beta, other);
  const float d = hue - sectorStart;
  float oppD, e;
  SolveTriangleASA(side1, d, beta, oppD, e);
  // Both forms agree at e = 50, so the radius has no jump there.
  const float v = e > 50 ? (100 - e) * fraction : e * fraction;
  result = e + v;
}

// Mode 1 divides by the radius from TriangleRadius: hue 30 and chroma 50 give 100 / 78.87 x 50 =
// 63.4.
void TriangleChroma(int16_t mode, float hue, float chroma, float& result, float&) {
  float s0, s1;
  Sector(hue, s0, s1);
  float r = 0;
  if (mode == 1) {
    TriangleRadius(s0, s1, 100, 100, hue, chroma / 100, r);
    result = 100 / r * chroma;
  } else {
    // The radius depends on the chroma being sought, so the inverse is iterated, starting from the
    // given chroma.
    float t = chroma;
    for (int n = 0; n < 20; ++n) {
      TriangleRadius(s0, s1, 100, 100, hue, t / 100, r);
      t = r / 100 * chroma;
    }
    result = t;
  }
}

// Shifts a hue inside its 120 degree sector while the sector's ends and middle stay in place. Each
// half is handled as a distance d of 0 to 60 from its own end, so the halves mirror each other. At
// chroma 0, hue 30 becomes 35.25 in mode 1, and mode 2 brings it back to about 30.
void HueWarp(int16_t mode, float hue, float chroma, float& result) {
  float middle, start;
  if (hue < 120) middle = 60, start = 0;
  else if (hue >= 240) middle = 300, start = 240;
  else middle = 180, start = 120;
  const bool firstHalf = hue <= middle;
  const float d = firstHalf ? hue - start : 60 - (hue - middle);
  const float e = std::pow(chroma / 100, 5.0f);
  if (d < 0.01f) {
    result = hue;
    return;
  }
  // With e = 0 this is the identity; a higher chroma pulls values below 60 down and keeps 0 and 60
  // fixed.
  auto curve = [e](float x) { return 60 * std::pow(x / 60, 1 + e + e * x / 60); };
  float r = 0;
  if (mode == 1) {
    const float g = curve(d);
    const float k = 60 - g;
    r = 60 - k * (1 - 0.35f * (1 - k / 60));
  } else if (mode == 2) {
    // Root of the quadratic of mode 1: d = 35.25 gives k = 30.
    const float k = (std::sqrt(0.1225f + (4.0f / 60) * 0.35f * (60 - d) + 0.3f) - 0.65f) / ((2.0f / 60) * 0.35f);
    const float g = 60 - k;
    float x = g, coarse = 0;
    // The curve has no simple inverse, so it is searched. It never lies above x up to 60, so the
    // answer is at or above g; steps of 0.5 pass it, and steps of 0.01 then come back down to it.
    for (; x <= 61; x += 0.5f) {
      if (curve(x) > g) {
        coarse = x;
        break;
      }
    }
    r = 0;
    for (x = coarse; x >= 0; x -= 0.01f) {
      if (curve(x) < g) {
        r = x;
        break;
      }
    }
  } else {
    return;
  }
  float out = firstHalf ? start + r : start + 120 - r;
  if (out >= 360) out = 0;
  result = out;
}

// Mode 2 splits 1 into an equal grey part and a mix of the two primaries next to the hue: hue 60
// and chroma 40 give 0.4, 0.4, 0.2. Mode 1 reverses this, and there the smallest share sets the
// chroma, (1 - 3 x 0.2) x 100 = 40.
void PrimaryShares(int16_t mode, float& X, float& Y, float& Z, float& hue, float& chroma, float& sum) {
  if (mode == 2) {
    const float q = 1 - chroma / 100;
    const float base = q / 3, m = 1 - q;
    float x, y, z;
    if (hue < 120) {
      const float f = hue / 120;
      x = 1 - f, y = f, z = 0;
    } else if (hue < 240) {
      const float f = (hue - 120) / 120;
      x = 0, y = 1 - f, z = f;
    } else {
      const float f = (hue - 240) / 120;
      x = f, y = 0, z = 1 - f;
    }
    X = m * x + base;
    Y = m * y + base;
    Z = m * z + base;
    return;
  }
  if (mode != 1) return;
  const float s = X + Y + Z;
  sum = s;
  // The sum is already set here, while hue and chroma keep the caller's values.
  if (s <= 0) return;
  const float x = X / s, y = Y / s, z = Z / s;
  if (x == y && y == z) {
    hue = 0, chroma = 0;
    return;
  }
  auto mix = [](float a, float b) {
    float ab = a + b;
    if (ab == 0) ab = 0.00001f;
    return 1 - a / ab;
  };
  if (x <= y && x <= z) {
    chroma = (1 - 3 * x) * 100;
    hue = mix(y - x, z - x) * 120 + 120;
  } else if (y <= z) {
    chroma = (1 - 3 * y) * 100;
    float h = mix(z - y, x - y) * 120 + 240;
    if (h >= 360) h = 0;
    hue = h;
  } else {
    chroma = (1 - 3 * z) * 100;
    hue = mix(x - z, y - z) * 120;
  }
}

// The order matters: DepthAmount may lower d, which the later steps use, and HueWarp needs the
// chroma that TriangleChroma returns.
void ColourPoint(float hue, float chroma, float depth, float& X, float& Y, float& Z) {
  float h = hue, c = chroma, d = depth;
  float amount = 0;
  DepthAmount(1, d, amount);
  float u = 0;
  ChromaAtDepth(1, c, d, u);
  float v = 0;
  ChromaScale(1, u, v);
  float w = 0, unused = 0;
  TriangleChroma(1, h, v, w, unused);
  float hw = h;
  HueWarp(1, h, w, hw);
  float x = 0, y = 0, z = 0, sum = 0;
  PrimaryShares(2, x, y, z, hw, w, sum);
  const float s = x + y + z;
  X = x / s * amount;
  Y = y / s * amount;
  Z = z / s * amount;
  // The correction is strongest at depth 0 and fades to nothing towards 67.
  const float t = (1 - d / 67) * (1 - d / 67);
  X = X - 0.0041f * t;
  Y = Y - 0.004f * t;
  Z = Z - 0.0039f * t;
}

// Walks the six sides from corner to corner. Count 12 and radius 2.4 give two points a side: a
// corner at distance 2.4, then the side's midpoint at 2.4 x cos 30 = 2.078, 30 degrees on. The
// angles are spaced evenly.
void HexagonRing(float radius, int16_t count, std::array<float, 101>& distances, std::array<float, 101>& angles) {
  const int m = text::CInt(count / 6.0);
  if (m < 1) {
    distances[1] = 0;
    angles[1] = 0;
    return;
  }
  int k = 1;
  for (int s = 1; s <= 6; ++s) {
    float side, corner, other;
    SolveTriangleSAS(60, radius, radius, side, corner, other);
    const float seg = side / m;
    for (int j = 1; j <= m && k <= 100; ++j, ++k) {
      float dist, a2, a1;
      SolveTriangleSAS(corner, radius, (j - 1) * seg, dist, a2, a1);
      distances[k] = dist;
      angles[k] = (j - 1) * (60.0f / m) + (s - 1) * 60.0f;
    }
  }
}

void DyeData(int16_t, std::string_view code, float& reference, float& depth, float& chroma, float& hue) {
  // A code that is not found leaves reference at 0, which SolveThreeDyes tests.
  reference = depth = chroma = hue = 0;
  for (const auto& row : G().DyeTable) {
    if (row.code == code) {
      reference = row.reference;
      depth = row.depth;
      chroma = row.chroma;
      HueStepAngle(0, row.hueStep, hue);
      return;
    }
  }
  if (!G().SlotRows || code.size() != 2 || (code[0] != 'N' && code[0] != 'C')) return;
  static constexpr std::string_view kLast = "YRBKOG";
  const auto k = kLast.find(code[1]);
  if (k == std::string_view::npos) return;
  const auto& slots = code[0] == 'N' ? G().PointX : G().PointY;
  // Four slots per letter: B is at position 2, so its values start at slot 28.
  const size_t first = 20 + 4 * k;
  reference = slots[first];
  depth = slots[first + 1];
  chroma = slots[first + 2];
  HueStepAngle(0, slots[first + 3], hue);
}

void PointToColour(float& X, float& Y, float& Z, float& hue, float& chroma, float& depth) {
  float x = X, y = Y, z = Z, d = 0;
  // The correction depends on the depth of the corrected point, which is not known yet. Each pass
  // therefore adds it to the original X, Y, Z, using the depth found by the pass before.
  for (int pass = 0; pass < 5; ++pass) {
    float sum = x + y + z;
    DepthAmount(2, sum, d);
    const float t = (1 - d / 67) * (1 - d / 67);
    x = X + 0.0041f * t;
    y = Y + 0.004f * t;
    z = Z + 0.0039f * t;
  }
  X = x, Y = y, Z = z;
  float h = 0, w = 0, sum = 0;
  PrimaryShares(1, X, Y, Z, h, w, sum);
  float hh = h;
  // HueWarp comes before TriangleChroma because ColourPoint passed the unwarped hue to
  // TriangleChroma and that step's chroma to HueWarp.
  HueWarp(2, h, w, hh);
  hue = hh;
  float v = 0, unused = 0;
  TriangleChroma(2, hue, w, v, unused);
  float u = 0;
  ChromaScale(2, v, u);
  // Depth must be known before ChromaAtDepth can undo its scaling.
  DepthAmount(2, sum, depth);
  ChromaAtDepth(2, u, depth, chroma);
}

// Adds the three dye points, each weighted by concentration over reference, so a dye at its
// reference counts once. The determinant d is multiplied in and divided out again.
void RecipeToColour(float, float conc1, float conc2, float conc3, float& X, float& Y, float& Z, float& hue,
                    float& chroma, float& depth) {
  const auto& s = G();
  if (s.PointX[10] == 0 || s.PointY[10] == 0 || s.PointZ[10] == 0) return;
  const auto& P = s.PointX;
  const auto& Q = s.PointY;
  const auto& R = s.PointZ;
  float d = Det(P[1], Q[1], R[1], P[2], Q[2], R[2], P[3], Q[3], R[3]);
  if (d == 0) d = 0.00001f;
  const float a1 = d * conc1 / s.PointX[10], a2 = d * conc2 / s.PointY[10], a3 = d * conc3 / s.PointZ[10];
  X = (a1 * P[1] + a2 * P[2] + a3 * P[3]) / d;
  Y = (a1 * Q[1] + a2 * Q[2] + a3 * Q[3]) / d;
  Z = (a1 * R[1] + a2 * R[2] + a3 * R[3]) / d;
  PointToColour(X, Y, Z, hue, chroma, depth);
}

void ScreenColour(float& depth, float chroma, float hue, int16_t& red, int16_t& green, int16_t& blue) {
  if (depth < 7) depth = 7;
  float b = depth - 7;
  if (b > 60) b = 60;
  // Depth 7 gives 710, depth 37 gives 355, and from 67 on it is 0.
  const float brightness = (60 - b) / 60 * 710;
  ScreenChannels(brightness, hue, chroma, red, green, blue);
}

void ScreenChannels(float brightness, float hue, float chroma, int16_t& red, int16_t& green, int16_t& blue) {
  // Model hue 0, yellow, moves to 60, where X and Y are equal, so red and green come out equal.
  float h = hue + 60;
  if (h >= 360) h -= 360;
  float sX = 0, sY = 0, sZ = 0, c = chroma, sum = 0;
  PrimaryShares(2, sX, sY, sZ, h, c, sum);
  float cX = sX * brightness, cY = sY * brightness, cZ = sZ * brightness;
  // The three channels add up to the brightness, so only a total above 255 can push one of them
  // past 255.
  if (brightness > 255) {
    const float m = brightness / 3, n = 255 - m;
    // max, mid, min of the shares and their channels, in the first ordering that holds
    float* cs[3];
    float ss[3];
    bool first = false;
    if (sX >= sY && sY >= sZ) cs[0] = &cX, cs[1] = &cY, cs[2] = &cZ, ss[0] = sX, ss[1] = sY, ss[2] = sZ, first = true;
    else if (sX >= sZ && sZ >= sY) cs[0] = &cX, cs[1] = &cZ, cs[2] = &cY, ss[0] = sX, ss[1] = sZ, ss[2] = sY;
    else if (sY >= sZ && sZ >= sX) cs[0] = &cY, cs[1] = &cZ, cs[2] = &cX, ss[0] = sY, ss[1] = sZ, ss[2] = sX;
    else if (sY >= sX && sX >= sZ) cs[0] = &cY, cs[1] = &cX, cs[2] = &cZ, ss[0] = sY, ss[1] = sX, ss[2] = sZ;
    else if (sZ >= sY && sY >= sX) cs[0] = &cZ, cs[1] = &cY, cs[2] = &cX, ss[0] = sZ, ss[1] = sY, ss[2] = sX;
    else cs[0] = &cZ, cs[1] = &cX, cs[2] = &cY, ss[0] = sZ, ss[1] = sX, ss[2] = sY;
    // The ceiling runs from a third of the brightness for a grey to 255 when the smallest share is
    // 0.
    const float lim = m + n * (1 - 3 * ss[2]);
    if (*cs[0] > lim) {
      *cs[0] = lim;
      float den = ss[1] - ss[2];
      if (first) den += 0.0000001f;
      else if (den == 0) den = 0.000001f;
      // Keeps the ratio (max - min) / (mid - min) and the channel total after the cut. At
      // brightness 600, hue 0 and chroma 100, the channels 300, 300, 0 become 255, 255, 90.
      const float q = (ss[0] - ss[2]) / den;
      *cs[1] = ((q - 1) * brightness - (q - 2) * lim) / (2 * q - 1);
      *cs[2] = brightness - lim - *cs[1];
    }
  }
  red = text::CInt(cY);
  green = text::CInt(cX);
  blue = text::CInt(cZ);
}

// Cramer's rule: each numerator replaces one dye's row by the target of slot 0. The quotient is a
// multiple of that dye's reference, so it is scaled by slot 10. Concentrations can be negative.
// With a zero reference slot 4 keeps its former content.
void SolveCramer() {
  auto& s = G();
  if (s.PointX[10] == 0 || s.PointY[10] == 0 || s.PointZ[10] == 0) return;
  const auto& X = s.PointX;
  const auto& Y = s.PointY;
  const auto& Z = s.PointZ;
  float d = Det(X[1], Y[1], Z[1], X[2], Y[2], Z[2], X[3], Y[3], Z[3]);
  if (d == 0) d = 0.000001f;
  const float n1 = Det(X[0], Y[0], Z[0], X[2], Y[2], Z[2], X[3], Y[3], Z[3]);
  const float n2 = Det(X[1], Y[1], Z[1], X[0], Y[0], Z[0], X[3], Y[3], Z[3]);
  const float n3 = Det(X[1], Y[1], Z[1], X[2], Y[2], Z[2], X[0], Y[0], Z[0]);
  auto clamp = [](float v) { return v > 99.9999f ? 99.9999f : (v < -99.9999f ? -99.9999f : v); };
  s.PointX[4] = clamp((n1 / d) / (1 / s.PointX[10]));
  s.PointY[4] = clamp((n2 / d) / (1 / s.PointY[10]));
  s.PointZ[4] = clamp((n3 / d) / (1 / s.PointZ[10]));
  s.PointX[11] = n1;
  s.PointY[11] = n2;
  s.PointZ[11] = n3;
}

void SolveThreeDyes(int16_t selector, std::string_view code1, std::string_view code2, std::string_view code3,
                    float hue, float chroma, float depth, float& conc1, float& conc2, float& conc3) {
  conc1 = conc2 = conc3 = 0;
  // The point slots still hold the previous solve after this return.
  if (depth < 4 || depth > 68) return;
  auto& s = G();
  const std::string_view codes[3] = {code1, code2, code3};
  float* refs[3] = {&s.PointX[10], &s.PointY[10], &s.PointZ[10]};
  bool known = true;
  for (int k = 1; k <= 3; ++k) {
    float ref, d, c, h;
    DyeData(selector, codes[k - 1], ref, d, c, h);
    *refs[k - 1] = ref;
    if (ref == 0) known = false;
    // An unknown code still stores its reference of 0, which makes a later RecipeToColour write
    // nothing.
    ColourPoint(h, c, d, s.PointX[k], s.PointY[k], s.PointZ[k]);
  }
  ColourPoint(hue, chroma, depth, s.PointX[0], s.PointY[0], s.PointZ[0]);
  // A dye outside the table has no point: the solve gives nothing (and not the last result).
  if (!known) return;
  SolveCramer();
  conc1 = s.PointX[4];
  conc2 = s.PointY[4];
  conc3 = s.PointZ[4];
}

// Fills entries 0 to count - 1: depths 10 to 50 in steps of 5 make 9 rows. The count used is
// returned to the caller.
void DepthSeries(float startDepth, float endDepth, float hue, float chroma, int16_t& count, float step,
                 std::string_view code1, std::string_view code2, std::string_view code3) {
  count = RoundCount((endDepth - startDepth) / step + 1);
  if (count == 0 || count > 200) count = 200;
  auto& s = G();
  for (int i = 1; i <= count; ++i) {
    const float depth = (i - 1) * step + startDepth;
    SolveThreeDyes(0, code1, code2, code3, hue, chroma, depth, s.SeriesConc1[i - 1], s.SeriesConc2[i - 1],
                   s.SeriesConc3[i - 1]);
    s.SeriesDepth[i - 1] = depth;
    s.SeriesChroma[i - 1] = chroma;
    s.SeriesHue[i - 1] = hue;
  }
}

void ChromaSeries(float depth, float hue, int16_t& count, float step, std::string_view code1,
                  std::string_view code2, std::string_view code3) {
  count = RoundCount(100 / step);
  if (count == 0 || count > 200) count = 200;
  if (count < 0) return;
  auto& s = G();
  // Runs to count inclusive, so step 10 fills 11 entries, chroma 0 to 100.
  for (int i = 0; i <= count; ++i) {
    const float chroma = i * step;
    SolveThreeDyes(0, code1, code2, code3, hue, chroma, depth, s.SeriesConc1[i], s.SeriesConc2[i], s.SeriesConc3[i]);
    s.SeriesDepth[i] = depth;
    s.SeriesChroma[i] = chroma;
    s.SeriesHue[i] = hue;
  }
}

// Entry 0 is the grey of this depth and the hues follow from entry 1: with count 12, entry 4 is
// hue 90.
void HueCircle(float depth, float chroma, int16_t count, std::string_view code1, std::string_view code2,
               std::string_view code3) {
  if (count == 0 || count > 200) return;
  auto& s = G();
  SolveThreeDyes(0, code1, code2, code3, 0, 0, depth, s.SeriesConc1[0], s.SeriesConc2[0], s.SeriesConc3[0]);
  s.SeriesDepth[0] = depth;
  s.SeriesChroma[0] = 0;
  s.SeriesHue[0] = 0;
  const float step = 360.0f / count;
  for (int i = 1; i <= count; ++i) {
    const float hue = (i - 1) * step;
    SolveThreeDyes(0, code1, code2, code3, hue, chroma, depth, s.SeriesConc1[i], s.SeriesConc2[i], s.SeriesConc3[i]);
    s.SeriesDepth[i] = depth;
    s.SeriesChroma[i] = chroma;
    s.SeriesHue[i] = hue;
  }
}

}  // namespace SOLID_0
