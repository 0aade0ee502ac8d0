// ReflectanceRecord: one record of the measurement hand-off files (82 bytes): 41 little-endian
// signed 16-bit integers, reflectance in percent x 100 at the 41 points of the weighting
// tables. A request record carries -999, a sequence number 1..100, 1 and 999 in points 1, 2,
// 40 and 41.
#pragma once
#include "common/records/fixedrecord.h"

namespace records {

struct ReflectanceRecord : FixedRecord<82> {
  static constexpr int kPoints = 41;
  int16_t Point(int i) const { return I16(static_cast<size_t>(2 * i - 1)); }   // i = 1..41
  void SetPoint(int i, int16_t v) { SetI16(static_cast<size_t>(2 * i - 1), v); }
};

}  // namespace records
