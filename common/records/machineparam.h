// MachineParameterRecord: 16 bytes, two 8-character texts (the value and a second value);
// record n is machine parameter n of "plc8.DAT".
#pragma once
#include "common/records/fixedrecord.h"

namespace records {

struct MachineParameterRecord : FixedRecord<16> {
  MachineParameterRecord() { bytes.fill(' '); }
  std::string First() const { return Text(1, 8); }
  void SetFirst(std::string_view v) { SetText(1, 8, v); }
  std::string Second() const { return Text(9, 8); }
  void SetSecond(std::string_view v) { SetText(9, 8, v); }
};

}  // namespace records
