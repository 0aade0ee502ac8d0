// Module putgetrr: the QC station's measurement hand-off file C:\Veskqz\rrr41.rrr, a file of
// ReflectanceRecords shared with the outside measuring program. The station writes a request
// as record 1 (-999, the sequence number, ..., 1, 999); the measuring program replaces record 1
// with the measured curve and makes the file hold two records or more when it is done.
#pragma once
#include <array>
#include <cstdint>

#include "common/records/reflectance.h"

namespace putgetrr {

inline constexpr const char* kHandOffPath = "C:\\Veskqz\\rrr41.rrr";
inline constexpr const char* kMeasuringProgram = "c:\\veskqz\\specread.exe";

struct State {
  int16_t MeasurementSequence = 0;               // the first request carries 1
  records::ReflectanceRecord ReflectanceBuffer;
  std::array<float, 42> MeasuredCurve{};         // index 1..41, percent
  std::array<float, 42> SecondMeasuredCurve{};
};
State& G();
void Reset();

// mode -1: n = record count; 0: reads the answer records into the curves, then deletes the file
// (mode becomes 3); 1: writes the buffer as record n; 2: reads record n into the buffer;
// 3: deletes the file. False when a file step failed.
bool ReflectanceFile(int16_t& mode, int16_t& n);

// Fills the buffer as a request (the next sequence number, 1 to 100) and writes it as record 1
// after deleting the old file. False when it could not be written.
bool WriteRequest();

}  // namespace putgetrr
