// Module adppdat of the calibration tool mabbo: the valve calibration file
// c:\veskexe\data\ADCCC.DAT (step tables of the valves, record 300 the tool's ports) and the
// name table c:\veskexe\ADDAT.QZ.
#pragma once
#include <cstdint>
#include <string>

#include "common/records/fixedrecord.h"

namespace adppdat {

inline constexpr const char* kCalibrationPath = "c:\\veskexe\\data\\ADCCC.DAT";
inline constexpr const char* kNameTablePath = "c:\\veskexe\\ADDAT.QZ";
inline constexpr int kPortRecord = 300;

// 24 step times (seconds) and the 24 amounts (grams) one shot of each step delivered.
struct ValveCalibrationRecord : records::FixedRecord<192> {
  float StepTime(int k) const { return F32(1 + 4 * (k - 1)); }   // k = 1..24
  void SetStepTime(int k, float v) { SetF32(1 + 4 * (k - 1), v); }
  float StepAmount(int k) const { return F32(97 + 4 * (k - 1)); }
  void SetStepAmount(int k, float v) { SetF32(97 + 4 * (k - 1), v); }
};

struct NameTableRecord : records::FixedRecord<60> {
  // Field f: 1 name (20), 2 D (8), 3 M (8), 4 % (12), 5 $ (12).
  static constexpr size_t kPos[6] = {0, 1, 21, 29, 37, 49};
  static constexpr size_t kWidth[6] = {0, 20, 8, 8, 12, 12};
  std::string Field(int f) const { return Text(kPos[f], kWidth[f]); }
  void SetField(int f, std::string_view v) { SetText(kPos[f], kWidth[f], v); }
};

struct State {
  ValveCalibrationRecord Valve;
  NameTableRecord Name;
};
State& G();
void Reset();

// Mode 0: n := records; 1 reads record n; 2 writes the buffer as record n. A file of fewer than
// 300 records is first brought to 300 with zero records, keeping those it holds. False when the
// file cannot be opened, read or written.
bool ValveCalibrationFile(int16_t mode, int16_t& n);
// As ValveCalibrationFile on the name table; mode -9 deletes it.
bool NameTableFile(int16_t mode, int16_t& n);

}  // namespace adppdat
