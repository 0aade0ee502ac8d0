/*
 * Turns reflectance curves into tristimulus and L*a*b* values, L*a*b* values into screen colours,
 * and pairs of colours into colour differences. One shared state holds the weighting tables:
 * LoadWeightingTables in mode 1 fills it from the table file, and WeightedLab only reads it, so
 * the load has to come first, as ReflectanceToLab arranges. Differences come in two forms:
 * routines for a single pair, and a split form in which SideOf prepares each colour,
 * SideDifferences compares one standard with many samples and PairRows totals every pair. Both
 * forms must keep the same arithmetic, so a change to one formula belongs in all of them.
 */
#include "colorqc/cie.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "colorqc/qcshared.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace cie {
namespace {

// Until a load fills it, every table is zero, so WeightedLab finds no white point and gives zeros.
State g_state;
// Slightly more than 180/pi, so Hue(1, 1) comes out near 44.997 rather than 45. CmcWeights divides
// by the same constant to get back to radians.
constexpr float kDegPerRad = 57.3f;

float Sgn(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// Round to the nearest whole number, halves to even.
int16_t RoundEven(float v) { return static_cast<int16_t>(std::nearbyint(v)); }

// The 41 values stand from column 13 on, four bytes each, as text::GetF32 takes them (in the
// host's order): copied in one go, as every conversion reads the tables anew.
static_assert(12 + 4 * kPoints <= kTableRecordLength);
// Skips the 12 label bytes and fills entries 1 to 41; entry 0 is left alone, so table indexes
// match the 1-based point numbers.
void TableFrom(const uint8_t* rec, std::array<float, kPoints + 1>& into) {
  std::memcpy(into.data() + 1, rec + 12, 4 * static_cast<size_t>(kPoints));
}

bool ReadTable(const files::RecordHandle& h, long record, std::array<float, kPoints + 1>& into) {
  if (record > h.Count()) return false;
  uint8_t buf[kTableRecordLength];
  if (!h.Read(record, buf)) return false;
  TableFrom(buf, into);
  return true;
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

// Modes other than 0 and 1 only set the names and open the file. Only mode 1 touches the tables
// and the loaded flag.
bool LoadWeightingTables(int16_t mode, int32_t& count) {
  // Each call leaves the ten names in place; a name already there is left as it is.
  for (size_t n = 1; n <= 10; ++n)
    if (g_state.IlluminantNames[n] != kIlluminantNames[n]) g_state.IlluminantNames[n] = kIlluminantNames[n];
  files::RecordHandle h = files::RecordFile(kTablePath, kTableRecordLength).Use(true, true);
  if (!h.ok()) {
    if (mode == 1) g_state.loaded = false;
    return false;
  }
  if (mode == 0) {
    count = static_cast<int32_t>(h.Count());
    return true;
  }
  if (mode != 1) return true;
  const colorqc::Shared& s = colorqc::G();
  // Illuminant index 1 is record 7 and index 10 is record 16, behind the six observer tables.
  const long first = s.ObserverAngle == 2 ? 1 : 4;
  const long illuminant = s.IlluminantIndex + 6;
  // The three observer tables stand one after the other, the illuminant's a few records on:
  // one read for the records from the first of them to the last.
  const long from = illuminant >= 1 ? std::min(first, illuminant) : first;
  // With the 2 degree observer and index 6, first is 1 and illuminant is 12, so records 1 to 12
  // are read, 2160 bytes. An illuminant number below 1 is left out of the range, which then covers
  // the observer tables only.
  const long to = illuminant >= 1 ? std::max(first + 2, illuminant) : first + 2;
  // Read into the same memory at every conversion.
  thread_local std::string bytes;
  // A failed read leaves no bytes, so record() gives null for each table and the load ends as not
  // loaded.
  if (!h.ReadRange(from, to - from + 1, bytes)) bytes.clear();
  // Record r of the file in the bytes read, or null when the file ends before it.
  auto record = [&](long r) -> const uint8_t* {
    const size_t at = static_cast<size_t>(r - from) * kTableRecordLength;
    return at + kTableRecordLength <= bytes.size() ? reinterpret_cast<const uint8_t*>(bytes.data()) + at : nullptr;
  };
  std::array<float, kPoints + 1>* observer[3] = {&g_state.xbar, &g_state.ybar, &g_state.zbar};
  bool ok = true;
  // Stops at the first missing record. Tables copied before that stay in the state, so after a
  // failed load the set may be mixed and only the loaded flag tells.
  for (size_t t = 0; t < 3 && ok; ++t) {
    const uint8_t* rec = record(first + static_cast<long>(t));
    ok = rec != nullptr;
    if (ok) TableFrom(rec, *observer[t]);
  }
  if (ok && illuminant >= 1) {
    const uint8_t* rec = record(illuminant);
    ok = rec != nullptr;
    if (ok) TableFrom(rec, g_state.power);
  } else {
    // With ok still true this is reached only for an illuminant number below 1; after a missing
    // observer table the && skips the read.
    ok = ok && ReadTable(h, illuminant, g_state.power);
  }
  g_state.loaded = ok;
  return ok;
}

// Off the axes, the sign of b picks the half circle and the arctangent the place in it: (1, 1)
// gives about 45, (-1, 1) 135, (-1, -1) 225 and (1, -1) 315. On an axis a / b is useless or
// undefined, so the signs alone give 0, 90, 180 or 270. A pure grey (0, 0) gets 90.
float Hue(float a, float b) {
  const float ab = a * b;
  if (ab != 0) return 180.0f - 90.0f * Sgn(b) - std::atan(a / b) * kDegPerRad;
  return 90.0f * (Sgn(std::fabs(b)) - Sgn(a + b) + 1.0f);
}

void ChromaHue(float a, float b, float& C, float& h) {
  C = std::sqrt(a * a + b * b);
  h = Hue(a, b);
}

void WeightedLab(const float* curve, int16_t points, float& X, float& Y, float& Z, float& L, float& a, float& b,
                 float& C, float& h) {
  const State& t = g_state;
  X = Y = Z = L = a = b = 0;
  float wx = 0, wy = 0, wz = 0;
  // Any other number of points leaves the white sums at 0, so the function returns zeros further
  // down.
  if (points == 41 || points == 16) {
    for (int i = 1; i <= points; ++i) {
      const float r = curve[i - 1];
      // Written as a negated test so that a NaN is skipped too.
      if (!(r > 0)) continue;
      // The 16-point curve uses every second table entry: i = 1 takes entry 3, i = 16 takes entry
      // 33.
      const size_t j = static_cast<size_t>(points == 41 ? i : 2 * i + 1);
      X += r * t.power[j] * t.xbar[j] / 100.0f;
      Y += r * t.power[j] * t.ybar[j] / 100.0f;
      Z += r * t.power[j] * t.zbar[j] / 100.0f;
      // The white point is summed over the same points as the curve, so a curve of 100 percent at
      // its measured points still gives Y = 100 when others are absent.
      wx += t.xbar[j] * t.power[j];
      wy += t.ybar[j] * t.power[j];
      wz += t.zbar[j] * t.power[j];
    }
  }
  if (wx == 0 || wy == 0) {
    X = Y = Z = 0;
    return;
  }
  // Scales the white point to Y = 100. A 100 percent curve then has x = y = z = 1, hence L = 100
  // and a = b = 0.
  const float k = 100.0f / wy;
  X *= k;
  Y *= k;
  Z *= k;
  const float xn = k * wx, zn = k * wz;
  const float y = Y / 100.0f, x = X / xn, z = Z / zn;
  const float limit = 0.008856f;
  const float y3 = std::cbrt(y);
  L = y > limit ? 116.0f * y3 - 16.0f : 903.29f * y;
  a = x > limit ? 500.0f * (std::cbrt(x) - y3) : 3893.5f * (x - y);
  b = z > limit ? 200.0f * (y3 - std::cbrt(z)) : 1557.4f * (y - z);
  ChromaHue(a, b, C, h);
}

// The tables are read again at each call, so a change of illuminant or observer takes effect at
// the next conversion.
bool ReflectanceToLab(const float* curve, int16_t points, float& L, float& a, float& b, float& C, float& h) {
  int32_t count = 0;
  if (!LoadWeightingTables(1, count)) return false;
  float X = 0, Y = 0, Z = 0;
  WeightedLab(curve, points, X, Y, Z, L, a, b, C, h);
  return true;
}

void LabToScreenRgb(float& L, float a, float b, int16_t& red, int16_t& green, int16_t& blue) {
  float C = 0, h = 0;
  ChromaHue(a, b, C, h);
  float t = 0, k = 0, r = 0, g = 0, bl = 0;
  // k is the chroma at which the hue counts as fully saturated. At hue 65, t is 0.5 and k is 77.
  auto cap = [&](float v) { k = static_cast<float>(RoundEven(v)); };
  if (h > 20 && h <= 110) {
    t = (h - 20) / 90;
    cap(54 + 46 * t);
  } else if (h > 110 && h <= 150) {
    t = (h - 110) / 40;
    cap(95 + 5 * (1 - t));
  } else if (h > 150 && h <= 270) {
    t = (h - 150) / 120;
    cap(45 + 50 * (1 - t));
  } else if (h > 270) {
    t = (h - 270) / 110;
    cap(45 + 9 * (1 - t));
  } else {
    t = (h + 90) / 110;
    cap(45 + 9 * (1 - t));
  }
  // At most 1, however strong the chroma. The caps lie between 45 and 100, so the divisor is never
  // 0.
  const float f = std::min(C, k) / k;
  if (h > 20 && h <= 110) {
    r = 255 * f;
    g = 255 * f * t;
  } else if (h > 110 && h <= 150) {
    r = 255 * f * (150 - h) / 40;
    g = 255 * f;
  } else if (h > 150 && h <= 270) {
    g = 255 * f * (1 - t);
    bl = 255 * f * t;
  } else {
    r = 255 * f * t;
    bl = 255 * f * (1 - t);
  }
  if (L > 100) L = 100;
  const float gain = L > 50 ? 1 + 0.15f * (L - 50) / 30 : 1 - 0.2f * (50 - L) / 50;
  // The target for the sum of the three channels, 765 being three times 255. The gain is 1 at L =
  // 50, 0.8 at L = 0 and 1.15 at L = 80.
  const float K = gain * L / 100 * 765;
  // What the pure hue lacks to reach K is shared out 1.07 : 1.03 : 1, which add up to 3.1, so the
  // sum becomes K. A grey of L = 50 has K = 382.5 and ends as 132, 127, 123. The rest is negative
  // for a dark, saturated colour.
  const float rest = K - (r + g + bl);
  float R = r + rest * 1.07f / 3.1f, G = g + rest * 1.03f / 3.1f, B = bl + rest / 3.1f;
  // All three channels shrink by one factor, which keeps their proportions where clipping each
  // alone would shift the hue.
  const float top = std::max({R, G, B});
  if (top > 255) {
    R *= 255 / top;
    G *= 255 / top;
    B *= 255 / top;
  }
  auto out = [](float v) { return static_cast<int16_t>(std::max<int>(0, RoundEven(v))); };
  red = out(R);
  green = out(G);
  blue = out(B);
}

void ColourDifference(float L1, float a1, float b1, float L2, float a2, float b2, float& dL, float& da, float& db,
                      float& C1, float& C2, float& h1, float& h2, float& dC, float& dH, float& dE,
                      int16_t formula) {
  dL = L2 - L1;
  da = a2 - a1;
  db = b2 - b1;
  dE = std::sqrt(dL * dL + da * da + db * db);
  ChromaHue(a1, b1, C1, h1);
  ChromaHue(a2, b2, C2, h2);
  dC = C2 - C1;
  // The hue part is what dE squared has left after lightness and chroma. Rounding can push that
  // just below 0, hence fabs.
  dH = std::sqrt(std::fabs(dE * dE - dL * dL - dC * dC));
  if (h2 < h1) dH = -dH;
  // Must follow dH, which is derived from the CIE 1976 dE replaced here. The weights use the
  // standard's chroma only (C1 = 20 gives 1.9 and 1.3), so swapping the colours can change the
  // result. dL, dC and dH stay unweighted.
  if (formula == 2) {
    const float sc = 1 + 0.045f * C1, sh = 1 + 0.015f * C1;
    dE = std::sqrt(dL * dL + (dC / sc) * (dC / sc) + (dH / sh) * (dH / sh));
  }
}

namespace {

// The CMC weights of lightness, chroma and hue for a standard of lightness L, chroma C and hue h.
void CmcWeights(float L, float C, float h, float& SL, float& SC, float& SH) {
  const float T = (h > 164 && h < 345) ? 0.56f + std::fabs(0.2f * std::cos((h + 168) / kDegPerRad))
                                       : 0.36f + std::fabs(0.4f * std::cos((h + 35) / kDegPerRad));
  SL = L <= 16 ? 0.511f : 0.040975f * L / (1 + 0.01765f * L);
  SC = 0.0638f * C / (1 + 0.0131f * C) + 0.638f;
  const float c4 = C * C * C * C;
  // Near 0 for greys, where SH becomes SC and hue hardly matters, and near 1 for strong chroma,
  // where SH becomes SC * T. At C = 10 it is about 0.917.
  const float F = std::sqrt(c4 / (c4 + 1900));
  SH = SC * (F * T + 1 - F);
}

}  // namespace

void CmcDifference(float L1, float a1, float b1, float& C1, float& h1, float L2, float a2, float b2, float& C2,
                   float& h2, float& dE, float& dL, float& dC, float& dH, int16_t formula) {
  const float l = formula == 3 ? 1.0f : 2.0f;
  dL = L2 - L1;
  C1 = std::sqrt(a1 * a1 + b1 * b1);
  C2 = std::sqrt(a2 * a2 + b2 * b2);
  dC = C2 - C1;
  // dL * dL is added and taken away again. Dropping the pair could change the rounding, and the
  // split form carries the same expression.
  const float dH2 = dL * dL + (a2 - a1) * (a2 - a1) + (b2 - b1) * (b2 - b1) - dL * dL - dC * dC;
  dH = dH2 > 0 ? std::sqrt(dH2) : 0;
  h1 = Hue(a1, b1);
  h2 = Hue(a2, b2);
  float SL = 0, SC = 0, SH = 0;
  CmcWeights(L1, C1, h1, SL, SC, SH);
  // The weighting waits until here because dH2 needs the raw dL and dC.
  dL = dL / (l * SL);
  dC = dC / SC;
  dH = dH / SH;
  if (h2 - h1 < 0) dH = -dH;
  dE = std::sqrt(dC * dC + dL * dL + dH * dH);
}

// The same operations in the same order as ColourDifference and CmcDifference, so that the
// numbers are the same to the last bit.
DifferenceSide SideOf(float L, float a, float b, int16_t formula) {
  DifferenceSide s;
  s.L = L;
  s.a = a;
  s.b = b;
  ChromaHue(a, b, s.C, s.h);
  // For other formulas the weights stay 0, so a side prepared for formula 1 or 2 must not be
  // compared under 0 or 3, which divide by them. Formulas 0 and 3 differ in lSL as well.
  if (formula == 0 || formula == 3) {
    const float l = formula == 3 ? 1.0f : 2.0f;
    float SL = 0;
    CmcWeights(L, s.C, s.h, SL, s.SC, s.SH);
    s.lSL = l * SL;
  }
  return s;
}

// Only the standard's weights are used; those of the sample play no part.
float SideDifference(const DifferenceSide& r, const DifferenceSide& s, int16_t formula) {
  if (formula == 0 || formula == 3) {
    float dL = s.L - r.L;
    float dC = s.C - r.C;
    const float dH2 = dL * dL + (s.a - r.a) * (s.a - r.a) + (s.b - r.b) * (s.b - r.b) - dL * dL - dC * dC;
    float dH = dH2 > 0 ? std::sqrt(dH2) : 0;
    dL = dL / r.lSL;
    dC = dC / r.SC;
    dH = dH / r.SH;
    if (s.h - r.h < 0) dH = -dH;
    return std::sqrt(dC * dC + dL * dL + dH * dH);
  }
  const float dL = s.L - r.L, da = s.a - r.a, db = s.b - r.b;
  float dE = std::sqrt(dL * dL + da * da + db * db);
  if (formula == 2) {
    const float dC = s.C - r.C;
    float dH = std::sqrt(std::fabs(dE * dE - dL * dL - dC * dC));
    if (s.h < r.h) dH = -dH;
    const float sc = 1 + 0.045f * r.C, sh = 1 + 0.015f * r.C;
    dE = std::sqrt(dL * dL + (dC / sc) * (dC / sc) + (dH / sh) * (dH / sh));
  }
  return dE;
}

DifferenceColumns::DifferenceColumns(const std::vector<DifferenceSide>& sides) {
  for (auto* c : {&L, &a, &b, &C}) c->reserve(sides.size());
  for (const DifferenceSide& s : sides) {
    L.push_back(s.L);
    a.push_back(s.a);
    b.push_back(s.b);
    C.push_back(s.C);
  }
}

// The arithmetic of SideDifference term for term, on columns and without branches, so that the
// compiler runs it on several samples at once. The sign SideDifference gives dH goes nowhere
// but into its square, so it is left out.
void SideDifferences(const DifferenceSide& r, const DifferenceColumns& samples, int16_t formula, float* out) {
  // `out` needs room for n values and must not overlap the columns, as __restrict promises the
  // compiler.
  const size_t n = samples.size();
  const float* __restrict sL = samples.L.data();
  const float* __restrict sa = samples.a.data();
  const float* __restrict sb = samples.b.data();
  const float* __restrict sC = samples.C.data();
  float* __restrict d = out;
  if (formula == 0 || formula == 3) {
    const float rL = r.L, ra = r.a, rb = r.b, rC = r.C, lSL = r.lSL, SC = r.SC, SH = r.SH;
    for (size_t j = 0; j < n; ++j) {
      float dL = sL[j] - rL;
      float dC = sC[j] - rC;
      const float dH2 = dL * dL + (sa[j] - ra) * (sa[j] - ra) + (sb[j] - rb) * (sb[j] - rb) - dL * dL - dC * dC;
      float dH = std::sqrt(dH2 > 0 ? dH2 : 0.0f);
      dL = dL / lSL;
      dC = dC / SC;
      dH = dH / SH;
      d[j] = std::sqrt(dC * dC + dL * dL + dH * dH);
    }
    return;
  }
  const float rL = r.L, ra = r.a, rb = r.b, rC = r.C;
  if (formula != 2) {
    for (size_t j = 0; j < n; ++j) {
      const float dL = sL[j] - rL, da = sa[j] - ra, db = sb[j] - rb;
      d[j] = std::sqrt(dL * dL + da * da + db * db);
    }
    return;
  }
  const float sc = 1 + 0.045f * rC, sh = 1 + 0.015f * rC;
  for (size_t j = 0; j < n; ++j) {
    const float dL = sL[j] - rL, da = sa[j] - ra, db = sb[j] - rb;
    const float dE = std::sqrt(dL * dL + da * da + db * db);
    const float dC = sC[j] - rC;
    const float dH = std::sqrt(std::fabs(dE * dE - dL * dL - dC * dC));
    d[j] = std::sqrt(dL * dL + (dC / sc) * (dC / sc) + (dH / sh) * (dH / sh));
  }
}

// `use` needs an entry for each side. Rows of unmarked colours stay all zero.
std::vector<PairRow> PairRows(const std::vector<DifferenceSide>& sides, const std::vector<uint8_t>& use,
                              int16_t formula) {
  const size_t n = sides.size();
  std::vector<PairRow> rows(n);
  // Holds the unmarked colours too, so that column j is still sides[j]; they are skipped when
  // summing.
  const DifferenceColumns columns(sides);
  // Four standards at a time: their sums are added side by side, each still in the order of j.
  constexpr size_t kBlock = 4;
  std::vector<float> d(kBlock * n);
  std::vector<size_t> standards;
  for (size_t i = 0; i < n; ++i)
    if (use[i]) standards.push_back(i);
  for (size_t at = 0; at < standards.size(); at += kBlock) {
    // The last block may be short: six standards run as four and then two.
    const size_t m = std::min(kBlock, standards.size() - at);
    float sum[kBlock] = {0, 0, 0, 0}, largest[kBlock] = {0, 0, 0, 0};
    size_t where[kBlock] = {0, 0, 0, 0};
    // Standard k of the block has its differences in d from k * n on.
    for (size_t k = 0; k < m; ++k) SideDifferences(sides[standards[at + k]], columns, formula, d.data() + k * n);
    for (size_t j = 0; j < n; ++j) {
      if (!use[j]) continue;
      for (size_t k = 0; k < m; ++k) {
        const float v = d[k * n + j];
        // Strictly greater, so a tie keeps the earlier j.
        if (v > largest[k]) {
          largest[k] = v;
          where[k] = j;
        }
        sum[k] += v;
      }
    }
    for (size_t k = 0; k < m; ++k) rows[standards[at + k]] = PairRow{sum[k], largest[k], where[k]};
  }
  return rows;
}

std::string TableRecord(const std::string& label, const std::array<float, kPoints>& values) {
  uint8_t rec[kTableRecordLength];
  std::fill(rec, rec + kTableRecordLength, ' ');
  text::PutField(rec, 1, 12, label);
  // The last value takes columns 173 to 176; the four columns after it keep their spaces.
  for (int i = 0; i < kPoints; ++i) text::PutF32(rec, static_cast<size_t>(13 + 4 * i), values[static_cast<size_t>(i)]);
  return std::string(reinterpret_cast<const char*>(rec), kTableRecordLength);
}

}  // namespace cie
