// WeighingStationSettingRecord: 195 bytes per record of the weighing station's settings file
// "c:\veskexe\data\vesk10.80". Record 101 holds the station settings, records 1..11 the bottle
// layouts (Singles 1..15 = the bottle at station positions 1..15).
//   1-100   Singles 1..25 (IEEE single, Single k at 4k-3)
//   101-150 Integers 1..25 (16-bit, Integer k at 99 + 2k)
//   151-175 flags 1..25, one character each
//   176-195 a text of 20 characters
#pragma once
#include <cstdint>
#include <string>

#include "common/records/fixedrecord.h"

namespace records {

struct WeighingStationSettingRecord : FixedRecord<195> {
  static constexpr size_t kFlags = 151, kText = 176, kTextW = 20;
  static constexpr int kSettingsRecord = 101;

  float Single(int k) const { return F32(static_cast<size_t>(4 * k - 3)); }
  void SetSingle(int k, float v) { SetF32(static_cast<size_t>(4 * k - 3), v); }
  int16_t Integer(int k) const { return I16(static_cast<size_t>(99 + 2 * k)); }
  void SetInteger(int k, int16_t v) { SetI16(static_cast<size_t>(99 + 2 * k), v); }
  std::string Flag(int k) const { return Raw(kFlags + static_cast<size_t>(k) - 1, 1); }
  void SetFlag(int k, std::string_view v) { SetRaw(kFlags + static_cast<size_t>(k) - 1, 1, v); }
  std::string Note() const { return Text(kText, kTextW); }
  void SetNote(std::string_view v) { SetText(kText, kTextW, v); }
};

}  // namespace records
