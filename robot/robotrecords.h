// The robot's own record formats: the fixed bottle sets of its two turntables, the metering
// tables of its drip valve and water pipes, and the position correction tables of its axes.
// The robot's "plc30.DAT" and "plc24a.DAT" share their names with the console's files, not
// their layouts.
#pragma once
#include <cstdint>

#include "common/records/fixedrecord.h"

namespace records {

// FixedBottleRecord: 48 bytes, 24 Integers: the bottle standing on seats 1..12 of turntable 1,
// then of turntable 2 (0 = no fixed bottle). Record 37 keeps the chosen set minus one.
struct FixedBottleRecord : FixedRecord<48> {
  // turntable 1 or 2, seat 1..12.
  int16_t Bottle(int turntable, int seat) const { return I16(Pos(turntable, seat)); }
  void SetBottle(int turntable, int seat, int16_t v) { SetI16(Pos(turntable, seat), v); }
  // The i-th Integer of the block (1..24).
  int16_t Value(int i) const { return I16(1 + 2 * (i - 1)); }
  void SetValue(int i, int16_t v) { SetI16(1 + 2 * (i - 1), v); }
  static constexpr size_t Pos(int turntable, int seat) { return 1 + 2 * (12 * (turntable - 1) + seat - 1); }
};

// RobotMeteringCalibrationRecord: 240 bytes, 30 Singles of settings (opening times in
// seconds, the longest first), then 30 Singles of the grams each delivered.
struct RobotMeteringCalibrationRecord : FixedRecord<240> {
  float Time(int k) const { return F32(1 + 4 * (k - 1)); }
  void SetTime(int k, float v) { SetF32(1 + 4 * (k - 1), v); }
  float Amount(int k) const { return F32(121 + 4 * (k - 1)); }
  void SetAmount(int k, float v) { SetF32(121 + 4 * (k - 1), v); }
};

// RobotAxisCalibrationRecord: 786 bytes: twelve tables of 30 Integer corrections (table
// 2n - 1 forward moves of axis n, 2n backward), 30 shared Integer break points (the largest
// first), a 6-character text.
struct RobotAxisCalibrationRecord : FixedRecord<786> {
  int16_t Value(int table, int i) const { return I16(1 + 2 * (30 * (table - 1) + i - 1)); }
  void SetValue(int table, int i, int16_t v) { SetI16(1 + 2 * (30 * (table - 1) + i - 1), v); }
  int16_t Distance(int i) const { return I16(721 + 2 * (i - 1)); }
  void SetDistance(int i, int16_t v) { SetI16(721 + 2 * (i - 1), v); }
  std::string Note() const { return Text(781, 6); }
  void SetNote(std::string_view v) { SetText(781, 6, v); }
};

}  // namespace records
