// The colour-solid model of both colour generators: a colour (hue angle, chroma, depth) as a
// point of three primaries (yellow at 0, red at 120, blue at 240 degrees), the triangle
// operations it rests on, the hexagon layout of sample points, the dye table and the
// three-dye solver with its series. Single precision throughout, pi = 3.141593.
//
// The two generators differ only in their dye table: UseDyeTable picks it (quillo's table is
// the default).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace SOLID_0 {

// One row of a dye table: at its reference concentration (percent) the dye has this depth,
// chroma and hue step (hue angle / 30).
struct DyeRow {
  std::string_view code;
  float reference, depth, chroma, hueStep;
};

// The dye table of the colour-order sample-set generator.
std::span<const DyeRow> SampleSetDyeTable();
// `slotRows`: after the table, the codes NY, NR, NB, NK, NO, NG read their four values
// (reference, depth, chroma, hue step) from PointX slots 20-23, 24-27, ..., 40-43, and CY, CR,
// CB, CK, CO, CG from the same slots of PointY (the atlas generator's table).
void UseDyeTable(std::span<const DyeRow> table, bool slotRows = false);

constexpr int kSeriesLast = 1500;

// Module state: the points of the last solve by slot (0 target, 1-3 the dyes at reference
// concentration, 4 the result, 10 the reference concentrations, 11 the Cramer numerators) and
// the series arrays the sample-set forms read.
struct State {
  std::array<float, 44> PointX{}, PointY{}, PointZ{};
  std::array<float, kSeriesLast + 1> SeriesConc1{}, SeriesConc2{}, SeriesConc3{};
  std::array<float, kSeriesLast + 1> SeriesDepth{}, SeriesChroma{}, SeriesHue{};
  std::array<std::string, kSeriesLast + 1> SeriesCode1, SeriesCode2, SeriesCode3;
  std::span<const DyeRow> DyeTable = SampleSetDyeTable();
  bool SlotRows = false;
};
State& G();
void Reset();   // zero state, the sample-set dye table

// --- model ----------------------------------------------------------------------------
void HueStepAngle(int16_t mode, float value, float& result);
void DepthAmount(int16_t mode, float& depth, float& result);
void ChromaAtDepth(int16_t mode, float chroma, float depth, float& result);
void ChromaScale(int16_t mode, float& value, float& result);
void TriangleRadius(float sectorStart, float sectorEnd, float side1, float side2, float hue, float fraction,
                    float& result);
void TriangleChroma(int16_t mode, float hue, float chroma, float& result, float& unused);
void HueWarp(int16_t mode, float hue, float chroma, float& result);
void PrimaryShares(int16_t mode, float& X, float& Y, float& Z, float& hue, float& chroma, float& sum);
void SolveTriangleSAS(float angleA, float side1, float side2, float& thirdSide, float& oppositeSide2,
                      float& oppositeSide1);
void SolveTriangleASA(float side, float angleB, float angleC, float& oppositeB, float& oppositeC);
void ColourPoint(float hue, float chroma, float depth, float& X, float& Y, float& Z);
// Fills distances(1..6m) and angles(1..6m), m = count / 6 rounded (halves to even); with m < 1
// only distances(1) = angles(1) = 0. The arrays hold indexes 0 to 100.
void HexagonRing(float radius, int16_t count, std::array<float, 101>& distances, std::array<float, 101>& angles);

// --- dye table and solver --------------------------------------------------------------
void DyeData(int16_t selector, std::string_view code, float& reference, float& depth, float& chroma, float& hue);
void SolveCramer();
// Three concentrations in percent of the dyes for the target; 0, 0, 0 for a depth outside
// 4..68 or a code outside the dye table.
void SolveThreeDyes(int16_t selector, std::string_view code1, std::string_view code2, std::string_view code3,
                    float hue, float chroma, float depth, float& conc1, float& conc2, float& conc3);
void DepthSeries(float startDepth, float endDepth, float hue, float chroma, int16_t& count, float step,
                 std::string_view code1, std::string_view code2, std::string_view code3);
void ChromaSeries(float depth, float hue, int16_t& count, float step, std::string_view code1,
                  std::string_view code2, std::string_view code3);
void HueCircle(float depth, float chroma, int16_t count, std::string_view code1, std::string_view code2,
               std::string_view code3);

// --- the inverse direction and screen colours (atlas generator) --------------------------
// Hue, chroma and depth of a colour point; X, Y, Z lose their depth correction in place.
void PointToColour(float& X, float& Y, float& Z, float& hue, float& chroma, float& depth);
// The mixture of the last solve's three dyes at these concentrations: its point (without the
// depth correction) and its hue, chroma and depth. Nothing is written when a reference is 0.
void RecipeToColour(float unused, float conc1, float conc2, float conc3, float& X, float& Y, float& Z,
                    float& hue, float& chroma, float& depth);
// A screen colour for a model colour; a depth below 7 is set to 7 in place.
void ScreenColour(float& depth, float chroma, float hue, int16_t& red, int16_t& green, int16_t& blue);
void ScreenChannels(float brightness, float hue, float chroma, int16_t& red, int16_t& green, int16_t& blue);

// Two characters, left-aligned: a longer code is cut, a shorter one padded with blanks.
std::string Code2(std::string_view code);

}  // namespace SOLID_0
