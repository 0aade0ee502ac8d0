/*
 * Computes strength figures from 16-point curves and puts the shade difference between a standard
 * and a sample into words. The curve routines share KubelkaMunk, which turns a percentage into
 * K/S. ShadeDescription extends the line from standard to sample to the rim of a plot circle,
 * using PolarTransform both ways, and the rim angle picks the hue word. Words come from the
 * message catalogue through MessageText, which remembers them while a ShadeTexts scope is alive.
 */
#include "colorqc/neqceval.h"

#include <cmath>

#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/forms/forms.h"

namespace NEQC {
namespace {

// Event handlers can run inside this call, so shared state may change across it. Without an
// application it does nothing.
void Yield() {
  if (forms::CurrentAppOrNull()) forms::app().DoEvents();
}

float Radians(float degrees) { return degrees * kPi / 180.0f; }
float Degrees(float radians) { return radians * 180.0f / kPi; }

// The texts of the outermost ShadeTexts scope alive on this thread, by language and record.
thread_local std::map<std::pair<int16_t, int16_t>, std::string>* t_texts = nullptr;

std::string ReadMessageText(int16_t record) {
  int16_t n = record, error = 0;
  std::string t;
  VBDATM::MessageCatalogueText(1, n, error, t);
  return error ? std::string() : VBDATM::G().CatalogueTextResult;
}

// The key carries the language because ShadeDescription switches LanguageNumber for a while.
// Within a scope a failed read is remembered too, as an empty text.
std::string MessageText(int16_t record) {
  if (!t_texts) return ReadMessageText(record);
  const std::pair<int16_t, int16_t> key{VBDATM::G().LanguageNumber, record};
  if (auto it = t_texts->find(key); it != t_texts->end()) return it->second;
  std::string t = ReadMessageText(record);
  t_texts->emplace(key, t);
  return t;
}

}  // namespace

ShadeTexts::ShadeTexts() {
  if (!t_texts) t_texts = &texts_;
}

// Only the scope that set the pointer clears it, so an inner one leaves the outer texts in use.
ShadeTexts::~ShadeTexts() {
  if (t_texts == &texts_) t_texts = nullptr;
}

// The argument is a percentage and must not be 0, the divisor: 50 gives 0.25 / 1 = 0.25, and 100
// gives 0.
float KubelkaMunk(float r) {
  const float f = r / 100.0f;
  return (1 - f) * (1 - f) / (2 * f);
}

void StrengthSum(const float* curve, float& sum) {
  sum = 0;
  for (int i = 0; i < 16; ++i)
    if (curve[i] > 0) sum += KubelkaMunk(curve[i]);
  Yield();
}

// Scales the K/S values to a sum of 600. The small addend keeps the division defined when every
// point is 100. Only the first point is tested, and the output stays untouched if it is not above
// 0; the other fifteen must be above 0 as well.
void NormalisedStrengthCurve(const float* curve, float* normalised) {
  if (!(curve[0] > 0)) return;
  float ks[16], total = 0;
  for (int i = 0; i < 16; ++i) total += ks[i] = KubelkaMunk(curve[i]);
  const float factor = 600.0f / (total + 0.00001f);
  for (int i = 0; i < 16; ++i) normalised[i] = factor * ks[i];
}

// Compares the ratios between neighbouring points: K/S going 2 to 4 in the standard and 2 to 3 in
// the sample adds |1.5 - 2| = 0.5. If either curve's first point is not above 0, index keeps the
// caller's value.
void CurveShapeIndex(const float* standard, const float* sample, float* sw, float* mw, float& index) {
  for (int i = 0; i < 16; ++i) sw[i] = mw[i] = 0;
  if (!(standard[0] > 0)) return;
  // A point at 0 (no K/S) or at 100 (K/S 0, no neighbour ratio) gives no defined index.
  bool undefined = false;
  float total = 0;
  for (int i = 0; i < 16; ++i) {
    if (!(standard[i] > 0)) {
      undefined = true;
      continue;
    }
    total += sw[i] = KubelkaMunk(standard[i]);
  }
  const float factor = 600.0f / (total + 0.00001f);
  for (int i = 0; i < 16; ++i) sw[i] *= factor;
  if (!(sample[0] > 0)) return;
  for (int i = 0; i < 16; ++i) {
    if (!(sample[i] > 0)) {
      undefined = true;
      continue;
    }
    // The standard's factor is used here too, so mw still shows the sample's strength relative to
    // sw.
    mw[i] = KubelkaMunk(sample[i]) * factor;
  }
  float sum = 0;
  for (int i = 0; i < 15; ++i) {
    if (sw[i] == 0 || mw[i] == 0) {
      undefined = true;
      continue;
    }
    sum += std::fabs(mw[i + 1] / mw[i] - sw[i + 1] / sw[i]);
  }
  index = sum / 4;
  if (undefined || index > 500) index = -1;
}

// Law of cosines on two polar points, taking the shorter way round: 350 and 10 differ by 340,
// which becomes 20.
void ChordDistance(float C1, float angle1, float C2, float angle2, float& distance) {
  float d = std::fabs(angle1 - angle2);
  if (d > 180) d = 360 - d;
  distance = 0.33f * std::sqrt(std::fabs(C1 * C1 + C2 * C2 - 2 * C1 * C2 * std::cos(Radians(d))));
}

// Angles run clockwise in degrees from straight up, and radius 100 lies scale units from the
// centre. With centre and scale 2244, the point (3366, 2244) gives about 90 and 50 in mode 1; mode
// 2 is the reverse.
void PolarTransform(int16_t mode, float& angle, float& radius, float scale, int16_t cx, int16_t cy, float& x,
                    float& y) {
  if (mode == 1) {
    float base, o, t;
    if (x <= cx && y <= cy) {
      base = 270, o = cy - y, t = cx - x;
    } else if (x >= cx && y <= cy) {
      base = 0, o = x - cx, t = cy - y;
    } else if (x >= cx && y >= cy) {
      base = 90, o = y - cy, t = x - cx;
    } else {
      base = 180, o = cx - x, t = y - cy;
    }
    if (t == 0) t = 0.000001f;
    angle = base + Degrees(std::atan(o / t));
    radius = std::sqrt(o * o + t * t) * 100 / scale;
  } else if (mode == 2) {
    const float e = radius * scale / 100;
    x = cx + e * std::sin(Radians(angle));
    y = cy - e * std::cos(Radians(angle));
  }
}

// Turns a counter-clockwise angle from the right into PolarTransform's convention: 0 becomes 90,
// 90 becomes 360, 180 becomes 270.
float PlotAngle(float h) { return (h >= 0 && h < 90) ? 90 - h : 360 - (h - 90); }

void ShadeDescription(int16_t& cx, int16_t& cy, float pStandard, float cStandard, float pSample, float cSample,
                      float& scale, float& outX, float& outY, float& outAngle, float strength, float dE,
                      std::string& text) {
  cx = 2244;
  cy = 2244;
  scale = 2244.0f;
  float chord = 0;
  ChordDistance(cStandard, pStandard, cSample, pSample, chord);
  float sx = 0, sy = 0, mx = 0, my = 0;
  PolarTransform(2, pStandard, cStandard, scale, cx, cy, sx, sy);
  PolarTransform(2, pSample, cSample, scale, cx, cy, mx, my);
  const int16_t ox = static_cast<int16_t>(std::nearbyint(sx)), oy = static_cast<int16_t>(std::nearbyint(sy));
  float theta = 0, r = 0;
  PolarTransform(1, theta, r, scale, ox, oy, mx, my);
  float px = 0, py = 0, rho = 0, a = 0;
  auto step = [&] {
    PolarTransform(2, theta, r, scale, ox, oy, px, py);
    PolarTransform(1, a, rho, scale, cx, cy, px, py);
  };
  // Strides of 10 pass the rim, then steps of 1 come back to it; the limits end both loops in any
  // case.
  for (int k = 0; k < 2001; ++k) {
    r += 10;
    step();
    if (rho >= 100) break;
  }
  for (int k = 0; k < 2001; ++k) {
    r -= 1;
    step();
    if (rho <= 100) break;
  }
  outX = px;
  outY = py;
  PolarTransform(1, outAngle, rho, scale, cx, cy, px, py);
  // The texts come in English while the screens show English.
  VBDATM::State& v = VBDATM::G();
  const int16_t keep = v.LanguageNumber;
  const bool english = colorqc::G().CaptionMode == 2;
  if (english) v.LanguageNumber = 2;
  std::string strengthText, hueText, chromaText;
  if (strength < 93) strengthText = MessageText(1481);
  else if (strength > 107) strengthText = MessageText(1482);
  // For nearly equal colours the direction is mostly rounding of the origin, so no hue is named.
  if (chord > 0.05f) {
    const float p = outAngle;
    int16_t m;
    if (p >= 340 || p < 20) m = 1483;
    else if (p < 30) m = 1484;
    else if (p < 50) m = 1485;
    else if (p < 70) m = 1486;
    else if (p < 100) m = 1487;
    else if (p < 120) m = 1488;
    else if (p < 150) m = 1489;
    else if (p < 180) m = 1490;
    else if (p < 200) m = 1491;
    else if (p < 240) m = 1492;
    else if (p < 320) m = 1493;
    else m = 1494;
    hueText = MessageText(m);
  }
  if (std::fabs(cStandard - cSample) >= 2.0f) chromaText = MessageText(cSample > cStandard ? 1495 : 1496);
  if (english) v.LanguageNumber = keep;
  text = hueText + chromaText + strengthText;
  // The rim point and angle stay set even when the text is dropped.
  if (dE <= 0.3f) text.clear();
  Yield();
}

// Lists only full three-part texts, in ShadeDescription's order: 12 x 2 x 2 = 48 per language.
std::vector<std::string> ShadeDescriptionWords() {
  // Messages 1483-1494 (hue), 1495-1496 (chroma), 1481-1482 (strength) of catalogues 1 and 2.
  struct Words {
    std::vector<const char*> hue, chroma, strength;
  };
  static const Words languages[] = {
      {{"[偏黃]", "[偏橙黃]", "[偏橙]", "[偏紅橙]", "[偏紅]", "[偏紫紅]", "[偏紫]", "[偏藍紫]", "[偏藍]", "[偏青]", "[偏綠]",
        "[偏黃綠]"},
       {"[較鮮]", "[較暗]"},
       {"[偏淡]", "[偏濃]"}},
      {{"[yellower]", "[more orange-yellow]", "[more orange]", "[more red-orange]", "[redder]", "[more magenta]",
        "[more violet]", "[more blue-violet]", "[bluer]", "[more cyan]", "[greener]", "[more yellow-green]"},
       {"[brighter]", "[duller]"},
       {"[weaker]", "[stronger]"}},
  };
  std::vector<std::string> out;
  for (const Words& w : languages)
    for (const char* h : w.hue)
      for (const char* c : w.chroma)
        for (const char* s : w.strength) out.push_back(std::string(h) + c + s);
  return out;
}

}  // namespace NEQC
