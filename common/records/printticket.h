// PrintTicketRecord: the 74-byte request record of the print-queue server's queue files
// c:\wexlys\no01.DAT..no10.DAT (record 1 is the request): a four-character name of the record
// pair C:\LINE5\QZ<name>.dat / BB<name>.dat, fifteen record numbers (32-bit, little-endian;
// 0 or less = none) and a ten-character text the server does not use.
#pragma once
#include "common/records/fixedrecord.h"

namespace records {

struct PrintTicketRecord : FixedRecord<74> {
  static constexpr size_t kName = 1, kNameW = 4;
  static constexpr size_t kNumbers = 5;   // 15 x 4
  static constexpr size_t kText = 65, kTextW = 10;
  static constexpr int kCount = 15;

  PrintTicketRecord() {
    Blank(kName, kNameW);
    Blank(kText, kTextW);
  }
  // The name's bytes as stored (untrimmed).
  std::string RawName() const { return Raw(kName, kNameW); }
  void SetName(std::string_view v) { SetText(kName, kNameW, v); }
  int32_t Number(int i) const { return I32(kNumbers + 4 * (i - 1)); }   // i = 1..15
  void SetNumber(int i, int32_t v) { SetI32(kNumbers + 4 * (i - 1), v); }
};

}  // namespace records
