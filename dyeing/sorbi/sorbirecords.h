// Record layouts of the sample-dyeing controller's files (c:\RD09\data, c:\RD09\d12).
//   DyeingSettingRecord      10 characters, one setting value per record (CC11..CC44.DAT)
//   HeatingProgramRecord     260 bytes of RD00.DAT: minutes of segments 1..20 (Singles at 0),
//                            end temperatures 1..20 (Singles at 80), eight 10-character fields
//                            (at 160) and a 20-character text (at 240)
//   PotTemperatureLogRecord  one Single: record 1 the timer value of the first sample, record 2
//                            of the latest, records 3.. the temperature x 100 of the log slot
//   RunHistoryRecord         2106 bytes of OP<yyyy><mm>.<pot>: 1001 Integers of the log (entry 0
//                            the number of log records), 40 Integers of the program (minutes
//                            1..20, temperatures 21..40), day, hour and minute (two characters
//                            each), the program number (Integer) and two 8-character texts
//   PotRunStateRecord        2592 bytes of OP024.<pot>, the run-state snapshot (op777.h)
// Binary numbers are little-endian.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/text/text.h"

namespace records {

struct DyeingSettingRecord {
  static constexpr size_t kLength = 10;
  std::array<uint8_t, kLength> bytes{};
  DyeingSettingRecord() { bytes.fill(' '); }
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  std::string Value() const { return text::GetField(bytes.data(), 1, kLength); }
  void SetValue(const std::string& v) { text::PutField(bytes.data(), 1, kLength, v); }
  // The number at the start of the first n characters.
  double Number(size_t n) const { return text::Val(text::Left(Value(), n)); }
};

struct HeatingProgramRecord {
  static constexpr size_t kLength = 260;
  std::array<uint8_t, kLength> bytes{};
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  float Minutes(int i) const { return text::GetF32(bytes.data(), static_cast<size_t>(4 * (i - 1) + 1)); }
  void SetMinutes(int i, float v) { text::PutF32(bytes.data(), static_cast<size_t>(4 * (i - 1) + 1), v); }
  float Temperature(int i) const { return text::GetF32(bytes.data(), static_cast<size_t>(80 + 4 * (i - 1) + 1)); }
  void SetTemperature(int i, float v) { text::PutF32(bytes.data(), static_cast<size_t>(80 + 4 * (i - 1) + 1), v); }
  std::string Field(int k) const { return text::GetField(bytes.data(), static_cast<size_t>(160 + 10 * (k - 1) + 1), 10); }
  std::string Name() const { return text::GetField(bytes.data(), 241, 20); }
  void SetName(const std::string& v) { text::PutField(bytes.data(), 241, 20, v); }
};

struct PotTemperatureLogRecord {
  static constexpr size_t kLength = 4;
  std::array<uint8_t, kLength> bytes{};
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  float Value() const { return text::GetF32(bytes.data(), 1); }
  void SetValue(float v) { text::PutF32(bytes.data(), 1, v); }
};

struct RunHistoryRecord {
  static constexpr size_t kLength = 2106;
  std::array<uint8_t, kLength> bytes{};
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  // Log entry k = 0..1000.
  int16_t Log(int k) const { return text::GetI16(bytes.data(), static_cast<size_t>(2 * k + 1)); }
  void SetLog(int k, int16_t v) { text::PutI16(bytes.data(), static_cast<size_t>(2 * k + 1), v); }
  // Program entry i = 1..40 (1..20 minutes, 21..40 temperatures).
  int16_t Program(int i) const { return text::GetI16(bytes.data(), static_cast<size_t>(2002 + 2 * (i - 1) + 1)); }
  void SetProgram(int i, int16_t v) { text::PutI16(bytes.data(), static_cast<size_t>(2002 + 2 * (i - 1) + 1), v); }
  std::string Day() const { return text::GetField(bytes.data(), 2083, 2); }
  std::string Hour() const { return text::GetField(bytes.data(), 2085, 2); }
  std::string Minute() const { return text::GetField(bytes.data(), 2087, 2); }
  void SetStamp(const std::string& d, const std::string& h, const std::string& m) {
    text::PutField(bytes.data(), 2083, 2, d);
    text::PutField(bytes.data(), 2085, 2, h);
    text::PutField(bytes.data(), 2087, 2, m);
  }
  int16_t ProgramNumber() const { return text::GetI16(bytes.data(), 2089); }
  void SetProgramNumber(int16_t v) { text::PutI16(bytes.data(), 2089, v); }
  std::string Text(int k) const { return text::GetField(bytes.data(), static_cast<size_t>(2091 + 8 * (k - 1)), 8); }
  void SetText(int k, const std::string& v) { text::PutField(bytes.data(), static_cast<size_t>(2091 + 8 * (k - 1)), 8, v); }
};

struct PotRunStateRecord {
  static constexpr size_t kLength = 2592;
  std::array<uint8_t, kLength> bytes{};
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  float F(size_t offset) const { return text::GetF32(bytes.data(), offset + 1); }
  void SetF(size_t offset, float v) { text::PutF32(bytes.data(), offset + 1, v); }
  void SetI16(size_t offset, int16_t v) { text::PutI16(bytes.data(), offset + 1, v); }
  int16_t I16(size_t offset) const { return text::GetI16(bytes.data(), offset + 1); }
  static constexpr size_t kStir = 0, kCool = 64, kHold = 128, kStirTimes = 160, kCoolTimes = 224,
                          kHoldTimes = 288, kSettings = 328, kMinutes = 1288, kTemperatures = 1928,
                          kStates = 2568, kSaved = 2588;
  // The cup transfer of the pot under way when the snapshot was saved (the two bytes between
  // the states and the time, 0 in snapshots without one): stage x 10000 + from x 100 + to, the
  // positions 1..24 (0: a new cup from the feeder, or a cup taken out of the machine), stage 1
  // while the cup is at its from position, 2 once it has left it.
  static constexpr size_t kTransfer = 2586;
};

}  // namespace records
