// Record formats that only the console's file layer uses: the accuracy log, position
// coordinates, last-use stamps, bottle maps, bottle stock and the two calibration files.
#pragma once
#include <cstdint>

#include "common/records/fixedrecord.h"

namespace records {

// One dose whose error reached 0.03 g ("ddaddp.dat", 16 bytes).
struct AccuracyLogRecord : FixedRecord<16> {
  int32_t Stamp() const { return I32(1); }          // DDHHMM read as one number
  void SetStamp(int32_t v) { SetI32(1, v); }
  int16_t Bottle() const { return I16(5); }
  void SetBottle(int16_t v) { SetI16(5, v); }
  int16_t Drips() const { return I16(7); }
  void SetDrips(int16_t v) { SetI16(7, v); }
  float Target() const { return F32(9); }
  void SetTarget(float v) { SetF32(9, v); }
  float Error() const { return F32(13); }
  void SetError(float v) { SetF32(13, v); }
};

// One position of "pbt.DAT" (20 bytes): X and Y for each balance's carriage and three Singles.
struct PositionCoordinateRecord : FixedRecord<20> {
  int16_t X1() const { return I16(1); }
  void SetX1(int16_t v) { SetI16(1, v); }
  int16_t Y1() const { return I16(3); }
  void SetY1(int16_t v) { SetI16(3, v); }
  int16_t X2() const { return I16(5); }
  void SetX2(int16_t v) { SetI16(5, v); }
  int16_t Y2() const { return I16(7); }
  void SetY2(int16_t v) { SetI16(7, v); }
  float Tolerance() const { return F32(9); }      // own dose tolerance (g), used when 0 < t <= 0.2
  void SetTolerance(float v) { SetF32(9, v); }
  float Value2() const { return F32(13); }
  void SetValue2(float v) { SetF32(13, v); }
  float Value3() const { return F32(17); }        // -9: refresh the tray relays at the bottle
  void SetValue3(float v) { SetF32(17, v); }
};

// Last dose of a bottle position ("pDs.DAT", 6 bytes); record 121 is the shutdown stamp.
struct LastUseStampRecord : FixedRecord<6> {
  int16_t Day() const { return I16(1); }
  void SetDay(int16_t v) { SetI16(1, v); }
  float Seconds() const { return F32(3); }        // seconds since midnight
  void SetSeconds(float v) { SetF32(3, v); }
};

// Bottle map ("PP120.DAT", 240 bytes): entry p (1..120) is the bottle standing at position p.
struct BottleMapRecord : FixedRecord<240> {
  static constexpr int kPositions = 120;
  int16_t Bottle(int p) const { return I16(1 + 2 * (p - 1)); }
  void SetBottle(int p, int16_t v) { SetI16(1 + 2 * (p - 1), v); }
};

// Stock of one bottle position ("TTBB2.DAT", 40 bytes).
struct BottleStockRecord : FixedRecord<40> {
  int16_t Filled() const { return I16(1); }
  void SetFilled(int16_t v) { SetI16(1, v); }
  float Remaining() const { return F32(3); }
  void SetRemaining(float v) { SetF32(3, v); }
  std::string FillTime() const { return Raw(7, 12); }          // YYYYMMDDhhmm
  void SetFillTime(std::string_view v) { SetRaw(7, 12, v); }
  float Estimated() const { return F32(19); }
  void SetEstimated(float v) { SetF32(19, v); }
  std::string UpdateTime() const { return Raw(23, 12); }       // YYYYMMDDhhmm
  void SetUpdateTime(std::string_view v) { SetRaw(23, 12, v); }
};

// Calibration of one carriage axis ("plc30.DAT", 72 bytes): twelve distances from the largest
// to the smallest and the correction at each, for positive and for negative moves.
struct AxisCalibrationRecord : FixedRecord<72> {
  static constexpr int kPoints = 12;
  int16_t Distance(int j) const { return I16(1 + 2 * (j - 1)); }
  void SetDistance(int j, int16_t v) { SetI16(1 + 2 * (j - 1), v); }
  int16_t PositiveCorrection(int j) const { return I16(25 + 2 * (j - 1)); }
  void SetPositiveCorrection(int j, int16_t v) { SetI16(25 + 2 * (j - 1), v); }
  int16_t NegativeCorrection(int j) const { return I16(49 + 2 * (j - 1)); }
  void SetNegativeCorrection(int j, int16_t v) { SetI16(49 + 2 * (j - 1), v); }
  int16_t Correction(int j, bool positive) const {
    return positive ? PositiveCorrection(j) : NegativeCorrection(j);
  }
};

// Drip calibration ("plc24a.DAT", record 1, 330 Singles).
struct DripCalibrationRecord : FixedRecord<1320> {
  static constexpr int kValues = 330;
  // i = 1..330
  float Value(int i) const { return F32(1 + 4 * (i - 1)); }
  void SetValue(int i, float v) { SetF32(1 + 4 * (i - 1), v); }
  // Valve-open time of amount step s (1..30) for bottles.
  float ValveTime(int s) const { return Value(s); }
  // Amount step s (1..30) of water pipe 121..129.
  float PipeStep(int pipe, int s) const { return Value(61 + 30 * (pipe - 121) + (s - 1)); }
};

}  // namespace records
