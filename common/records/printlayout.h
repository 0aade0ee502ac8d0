// PrintLayoutRecord: 100 bytes, 50 signed 16-bit values of a print layout.
#pragma once
#include "common/records/fixedrecord.h"

namespace records {

struct PrintLayoutRecord : FixedRecord<100> {
  static constexpr int kValues = 50;
  // i = 1..50
  int16_t Value(int i) const { return I16(1 + 2 * (i - 1)); }
  void SetValue(int i, int16_t v) { SetI16(1 + 2 * (i - 1), v); }
};

}  // namespace records
