// Module NEQC, evaluation routines: the Kubelka-Munk colour strength of a 16-point curve, the
// normalised strength curve, the curve-shape index, the chord distance of two colours, the
// polar transform of the plots and the worded shade description of a sample against its
// standard (message catalogue texts 1481-1496). Single precision; pi = 3.141593.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace NEQC {

inline constexpr float kPi = 3.141593f;

// K/S of one point, reflectance in percent (above 0).
float KubelkaMunk(float reflectance);
// Sum of K/S over the points above 0 (a curve with none gives 0).
void StrengthSum(const float* curve16, float& sum);
// Left untouched when point 1 is 0 or below.
void NormalisedStrengthCurve(const float* curve16, float* normalised16);
// The index stays as the caller had it when point 1 of a curve is 0 or below; a point whose K/S
// or neighbour ratio cannot be formed makes the index -1.
void CurveShapeIndex(const float* standard16, const float* sample16, float* standardWork16, float* sampleWork16,
                     float& index);
void ChordDistance(float C1, float angle1, float C2, float angle2, float& distance);
// mode 1: angle and radius of (x, y) about (cx, cy); mode 2: the point of angle and radius.
void PolarTransform(int16_t mode, float& angle, float& radius, float scale, int16_t cx, int16_t cy, float& x,
                    float& y);
// A CIE hue as a plot angle (clockwise from +b*).
float PlotAngle(float hue);
// While one lives, ShadeDescription on this thread takes each message text from the catalogue
// once (per language): a refresh that describes a page of rows reads every text it shows a
// single time. Scopes nest; the outermost one keeps the texts.
class ShadeTexts {
 public:
  ShadeTexts();
  ~ShadeTexts();
  ShadeTexts(const ShadeTexts&) = delete;
  ShadeTexts& operator=(const ShadeTexts&) = delete;

 private:
  std::map<std::pair<int16_t, int16_t>, std::string> texts_;  // by language and record
};
void ShadeDescription(int16_t& cx, int16_t& cy, float pStandard, float cStandard, float pSample, float cSample,
                      float& scale, float& outX, float& outY, float& outAngle, float strength, float dE,
                      std::string& text);
// The descriptions ShadeDescription gives with the message catalogues delivered with the
// station (Chinese and English): every hue, chroma and strength word together, for sizing the
// labels that show them.
std::vector<std::string> ShadeDescriptionWords();

}  // namespace NEQC
