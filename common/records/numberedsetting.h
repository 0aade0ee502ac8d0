// NumberedSettingRecord: 20 characters of text in the numbered settings files QZ<nn>.DAT.
#pragma once
#include "common/records/fixedrecord.h"

namespace records {

struct NumberedSettingRecord : FixedRecord<20> {
  NumberedSettingRecord() { bytes.fill(' '); }
  std::string Text20() const { return Text(1, 20); }
  void SetText20(std::string_view v) { SetText(1, 20, v); }
};

}  // namespace records
