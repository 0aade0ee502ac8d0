// SlotOrderRecord: 10 characters per recipe-store row: characters 1-9 the save order of the
// nine versions ("0" unused, 1 oldest, highest newest), character 10 the hold marker.
#pragma once
#include "common/records/fixedrecord.h"

namespace records {

struct SlotOrderRecord : FixedRecord<10> {
  SlotOrderRecord() { bytes.fill('0'); }
  std::string Order() const { return Raw(1, 10); }
  void SetOrder(std::string_view v) { SetRaw(1, 10, v, '0'); }
  char Hold() const { return static_cast<char>(bytes[9]); }
};

}  // namespace records
