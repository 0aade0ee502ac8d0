// Module cie: colorimetry of the QC station. Reflectance curves (percent, 41 points at the
// weighting tables' 10 nm steps, or the 16-point QC curve of points 3, 5, ..., 33) become CIE
// tristimulus values and L*a*b*, C*, h under the run's illuminant and observer
// (colorqc::G().IlluminantIndex, ObserverAngle), with the weighting tables of
// c:\VESKQZ\CIExyz.qz. All arithmetic is single precision; hue angles use 57.3 degrees per
// radian. Also the colour-difference formulas (CIE 1976, CIE 1994, CMC l:c).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cie {

inline constexpr const char* kTablePath = "c:\\VESKQZ\\CIExyz.qz";
inline constexpr size_t kTableRecordLength = 180;
inline constexpr int kTableRecords = 16;   // 3 + 3 observer tables, 10 illuminants
inline constexpr int kPoints = 41;
// The names of illuminants 1..10 (entry 0 unused), and of the colour-difference formulas 0..3.
inline constexpr const char* kIlluminantNames[11] = {"", "A", "B", "C", "D50", "D55", "D65", "D75", "U3000", "CWF", "TL84"};
inline constexpr const char* kFormulaNames[4] = {"CMC 2:1", "CIE 1976", "CIE 1994", "CMC 1:1"};

struct State {
  std::array<float, kPoints + 1> xbar{}, ybar{}, zbar{}, power{};   // index 1..41
  bool loaded = false;             // the last load found every table it needs
  std::array<std::string, 13> IlluminantNames;   // entries 1..10 (11, 12 stay empty)
};
State& G();
void Reset();

// mode 0: count = records of the table file (length / 180, to the nearest); mode 1: loads the
// observer's tables (records 1-3 for 2 degrees, else 4-6) and illuminant IlluminantIndex (record
// index + 6). A missing file is created empty. False when the file cannot be opened or lacks a
// record the load needs (the tables then count as not loaded).
bool LoadWeightingTables(int16_t mode, int32_t& count);

// The eight values of a curve of 41 or 16 points with the tables as loaded. Points at 0 or
// below count nowhere, the white point included. Without a white point X..b stay 0 and C, h
// stay as they were.
void WeightedLab(const float* curve, int16_t points, float& X, float& Y, float& Z, float& L, float& a, float& b,
                 float& C, float& h);
// Loads the tables from the current settings, then converts. False (and no values: the
// outputs stay as they were) when the tables cannot be loaded.
bool ReflectanceToLab(const float* curve, int16_t points, float& L, float& a, float& b, float& C, float& h);

void ChromaHue(float a, float b, float& C, float& h);
float Hue(float a, float b);

// Approximate screen colour of an L*a*b* colour (0..255 each); L above 100 becomes 100.
void LabToScreenRgb(float& L, float a, float b, int16_t& red, int16_t& green, int16_t& blue);

// Standard first, sample second. dE is CIE 1976, or CIE 1994 when `formula` is 2.
void ColourDifference(float L1, float a1, float b1, float L2, float a2, float b2, float& dL, float& da, float& db,
                      float& C1, float& C2, float& h1, float& h2, float& dC, float& dH, float& dE,
                      int16_t formula);
// CMC(l:1), l = 1 for formula 3, else 2; dL, dC, dH are the weighted terms.
void CmcDifference(float L1, float a1, float b1, float& C1, float& h1, float L2, float a2, float b2, float& C2,
                   float& h2, float& dE, float& dL, float& dC, float& dH, int16_t formula);

// The parts of a difference that depend on one colour only, worked out once for a colour
// compared with many (a ranking over all pairs). `formula` as in the two routines above.
struct DifferenceSide {
  float L = 0, a = 0, b = 0, C = 0, h = 0;
  float lSL = 0, SC = 0, SH = 0;  // its CMC weights as the standard
};
DifferenceSide SideOf(float L, float a, float b, int16_t formula);
// dE of the sample against the standard: the number ColourDifference gives, followed by
// CmcDifference for formulas 0 and 3.
float SideDifference(const DifferenceSide& standard, const DifferenceSide& sample, int16_t formula);
// Many samples kept column by column, so that their differences against one standard are
// worked out several at a time.
struct DifferenceColumns {
  std::vector<float> L, a, b, C;
  explicit DifferenceColumns(const std::vector<DifferenceSide>& sides);
  size_t size() const { return L.size(); }
};
// out[j] = SideDifference(standard, sample j, formula), the same numbers, for every sample.
void SideDifferences(const DifferenceSide& standard, const DifferenceColumns& samples, int16_t formula, float* out);
// The differences of every pair of colours, row by row: for each colour i that `use` marks as
// the standard, the sum of its differences to the colours j that `use` marks, added in the
// order of j, and the largest of them (0 and `at` 0 when none is above 0) at the first j that
// gives it. The same numbers as SideDifference in two loops over i and j.
struct PairRow {
  float sum = 0, largest = 0;
  size_t at = 0;
};
std::vector<PairRow> PairRows(const std::vector<DifferenceSide>& sides, const std::vector<uint8_t>& use,
                              int16_t formula);

// The writer of the table file's records (the data-root preparation): label and 41 values.
std::string TableRecord(const std::string& label, const std::array<float, kPoints>& values);

}  // namespace cie
