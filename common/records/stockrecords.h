// The record formats of the stock-solution machine's own files: daily transfer log, place and
// gripper coordinates, prepared solutions, numbered settings, bottle data and valve calibration
// tables. Texts are CP950, numbers little-endian (Integer 16-bit, Long 32-bit, Single float).
#pragma once
#include <cstdio>

#include "common/records/fixedrecord.h"

namespace records {

// 150 bytes, "c:\VESKDAT\ADddDAT": one transfer of a carriage station.
struct MachineDailyLogRecord : FixedRecord<150> {
  static constexpr size_t kValues = 1;          // 20 Integers
  static constexpr size_t kStationValues = 61;  // 2 Integers
  static constexpr size_t kGroupA = 85, kGroupB = 95, kGroupC = 105;  // 5 Integers each
  static constexpr size_t kHour = 115, kMinute = 117, kSecond = 119;
  static constexpr size_t kText = 121, kTextW = 30;
  int16_t Value(int i) const { return I16(kValues + 2 * (i - 1)); }            // 1..20
  void SetValue(int i, int16_t v) { SetI16(kValues + 2 * (i - 1), v); }
  int16_t StationValue(int s) const { return I16(kStationValues + 2 * (s - 1)); }  // 1, 2
  void SetStationValue(int s, int16_t v) { SetI16(kStationValues + 2 * (s - 1), v); }
  int16_t Group(size_t base, int i) const { return I16(base + 2 * (i - 1)); }  // i 1..5
  std::string Hour() const { return Raw(kHour, 2); }
  std::string Minute() const { return Raw(kMinute, 2); }
  std::string Second() const { return Raw(kSecond, 2); }
  void SetTime(int h, int m, int s) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", (h % 100 + 100) % 100, (m % 100 + 100) % 100, (s % 100 + 100) % 100);
    SetRaw(kHour, 6, buf);
  }
};

// 20 bytes, "c:\VESK09\data\BBXYZ.111" .. ".444": a place (X, Y, lowering) or gripper values.
struct MachinePositionRecord : FixedRecord<20> {
  static constexpr size_t kText = 17, kTextW = 4;
  int32_t Value(int i) const { return I32(1 + 4 * (i - 1)); }  // 1..4
  void SetValue(int i, int32_t v) { SetI32(1 + 4 * (i - 1), v); }
};

// 80 bytes, "c:\VESK09\data\BB03.DAT": one prepared stock solution; record = bottle number.
struct PreparedSolutionRecord : FixedRecord<80> {
  static constexpr size_t kCode = 1, kCodeW = 12;
  static constexpr size_t kConcentration = 13, kType = 17, kStamp = 18, kTimeLimit = 22;
  static constexpr size_t kStored = 26, kRemaining = 30, kTotalTime = 34, kKnockTime = 38;
  static constexpr size_t kPauseTime = 42, kDifference = 46, kSpare = 50;
  static constexpr size_t kText = 54, kTextW = 27;
  std::string Code() const { return Text(kCode, kCodeW); }
  void SetCode(std::string_view v) { SetText(kCode, kCodeW, v); }
  std::string Type() const { return Raw(kType, 1); }
  void SetType(std::string_view v) { SetRaw(kType, 1, v); }
  float Get(size_t pos) const { return F32(pos); }
  void Set(size_t pos, float v) { SetF32(pos, v); }
};

// 20 bytes: one numbered setting as text (CC11, CC22, CC33, CCXX).
struct StockMachineSettingRecord : FixedRecord<20> {
  StockMachineSettingRecord() { bytes.fill(' '); }
  std::string Value() const { return Text(1, 20); }
  void SetValue(std::string_view v) { SetText(1, 20, v); }
};

// 10 bytes, "c:\VESK09\data\D180.nnn": one bottle's value of one kind of bottle data.
struct BottleDataRecord : FixedRecord<10> {
  BottleDataRecord() { bytes.fill(' '); }
  std::string Value() const { return Text(1, 10); }
  void SetValue(std::string_view v) { SetText(1, 10, v); }
};

// 240 bytes, "c:\VESK09\data\ad26.DAT": one valve calibration row. Entries 1..25 pair an opening
// time with the grams it gave; amount entry 26 is the shortest usable opening time.
struct CalibrationTableRecord : FixedRecord<240> {
  static constexpr size_t kTimes = 1, kAmounts = 105, kText = 209, kTextW = 32;
  float Time(int i) const { return F32(kTimes + 4 * (i - 1)); }  // 1..26
  void SetTime(int i, float v) { SetF32(kTimes + 4 * (i - 1), v); }
  float Amount(int i) const { return F32(kAmounts + 4 * (i - 1)); }
  void SetAmount(int i, float v) { SetF32(kAmounts + 4 * (i - 1), v); }
};

}  // namespace records
