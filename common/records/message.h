// MessageRecord: one text of the message catalogues / text store (80 characters of CP950
// text and a 16-bit number, 82 bytes). CatalogueTextRecord: an 80-byte entry of the
// parameter-name catalogues.
#pragma once
#include "common/records/fixedrecord.h"

namespace records {

struct MessageRecord : FixedRecord<82> {
  static constexpr size_t kText = 1, kTextW = 80;
  static constexpr size_t kNumber = 81;

  MessageRecord() { Blank(kText, kTextW); }

  std::string Text80() const { return Text(kText, kTextW); }
  void SetText80(std::string_view v) { SetText(kText, kTextW, v); }
  int16_t Number() const { return I16(kNumber); }
  void SetNumber(int16_t v) { SetI16(kNumber, v); }
};

struct CatalogueTextRecord : FixedRecord<80> {
  static constexpr size_t kText = 1, kTextW = 60;
  static constexpr size_t kField2 = 61, kField3 = 66, kFieldW = 5;
  static constexpr size_t kField4 = 71, kField4W = 10;

  CatalogueTextRecord() { bytes.fill(' '); }

  std::string Text60() const { return Text(kText, kTextW); }
  void SetText60(std::string_view v) { SetText(kText, kTextW, v); }
  std::string Field2() const { return Text(kField2, kFieldW); }
  void SetField2(std::string_view v) { SetText(kField2, kFieldW, v); }
  std::string Field3() const { return Text(kField3, kFieldW); }
  void SetField3(std::string_view v) { SetText(kField3, kFieldW, v); }
  std::string Field4() const { return Text(kField4, kField4W); }
  void SetField4(std::string_view v) { SetText(kField4, kField4W, v); }
};

}  // namespace records
