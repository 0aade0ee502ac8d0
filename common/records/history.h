// The dispensing history: one DispenseHistoryRecord (640 bytes of text) per dispensed job,
// with two companion records at the same record number: the ordered amounts (15 Singles)
// and the target and weighed weights (30 16-bit hundredths of a gram).
#pragma once
#include <algorithm>
#include <cmath>

#include "common/records/fixedrecord.h"

namespace records {

struct DispenseHistoryRecord : FixedRecord<640> {
  static constexpr size_t kCode = 1, kCodeW = 30;
  static constexpr size_t kMaterial = 31, kMaterialW = 30;
  static constexpr size_t kComponents = 61;     // 15 x 20
  static constexpr size_t kAmounts = 361;       // 15 x 10, "0000.00000"
  static constexpr size_t kUnits = 511;         // 15 x 3
  static constexpr size_t kKinds = 556;         // 15 x 1
  static constexpr size_t kLiquorRatio = 571, kLiquorRatioW = 3;    // "000"
  static constexpr size_t kGoodsWeight = 574, kGoodsWeightW = 5;    // "00.00"
  static constexpr size_t kTotalBath = 579, kTotalBathW = 7;        // "0000.00"
  static constexpr size_t kText20 = 586, kText20W = 20;
  static constexpr size_t kYear = 606, kMonth = 610, kDay = 612, kHour = 614, kMinute = 616;
  static constexpr size_t kBottleMarks = 618;   // 15 x 1
  static constexpr size_t kReserved = 633, kReservedW = 6;

  DispenseHistoryRecord() { bytes.fill(' '); SetCrLf(); }

  std::string JobCode() const { return Text(kCode, kCodeW); }
  void SetJobCode(std::string_view v) { SetText(kCode, kCodeW, v); }
  std::string Material() const { return Text(kMaterial, kMaterialW); }
  void SetMaterial(std::string_view v) { SetText(kMaterial, kMaterialW, v); }
  std::string ComponentCode(int line) const { return Text(kComponents + 20 * (line - 1), 20); }
  void SetComponentCode(int line, std::string_view v) { SetText(kComponents + 20 * (line - 1), 20, v); }
  std::string Amount(int line) const { return Text(kAmounts + 10 * (line - 1), 10); }
  void SetAmount(int line, std::string_view v) { SetText(kAmounts + 10 * (line - 1), 10, v); }
  std::string Unit(int line) const { return Text(kUnits + 3 * (line - 1), 3); }
  void SetUnit(int line, std::string_view v) { SetText(kUnits + 3 * (line - 1), 3, v); }
  std::string Kind(int line) const { return Raw(kKinds + line - 1, 1); }
  void SetKind(int line, std::string_view v) { SetRaw(kKinds + line - 1, 1, v); }
  std::string LiquorRatio() const { return Text(kLiquorRatio, kLiquorRatioW); }
  void SetLiquorRatio(std::string_view v) { SetText(kLiquorRatio, kLiquorRatioW, v); }
  std::string GoodsWeight() const { return Text(kGoodsWeight, kGoodsWeightW); }
  void SetGoodsWeight(std::string_view v) { SetText(kGoodsWeight, kGoodsWeightW, v); }
  std::string TotalBath() const { return Text(kTotalBath, kTotalBathW); }
  void SetTotalBath(std::string_view v) { SetText(kTotalBath, kTotalBathW, v); }
  std::string Text20() const { return Text(kText20, kText20W); }
  void SetText20(std::string_view v) { SetText(kText20, kText20W, v); }
  std::string Year() const { return Text(kYear, 4); }
  std::string Month() const { return Text(kMonth, 2); }
  std::string Day() const { return Text(kDay, 2); }
  std::string Hour() const { return Text(kHour, 2); }
  std::string Minute() const { return Text(kMinute, 2); }
  // Stamps the time of writing (year "0000", month, day, hour, minute "00") and CR LF.
  void Stamp(const text::DateTime& t) {
    SetText(kYear, 4, text::Format(t.year, "0000"));
    SetText(kMonth, 2, text::Format(t.month, "00"));
    SetText(kDay, 2, text::Format(t.day, "00"));
    SetText(kHour, 2, text::Format(t.hour, "00"));
    SetText(kMinute, 2, text::Format(t.minute, "00"));
    SetCrLf();
  }
  // Bottle mark of a line: the byte whose code is the bottle number + 20 (0 above 140).
  int BottleOfLine(int line) const { return static_cast<int>(bytes[kBottleMarks + line - 2]) - 20; }
  void SetBottleOfLine(int line, int bottle) {
    int code = bottle + 20;
    bytes[kBottleMarks + line - 2] = static_cast<uint8_t>(code > 140 || code < 0 ? 0 : code);
  }
};

struct DispenseHistoryAmountsRecord : FixedRecord<60> {
  float OrderedAmount(int line) const { return F32(1 + 4 * (line - 1)); }
  void SetOrderedAmount(int line, float v) { SetF32(1 + 4 * (line - 1), v); }
};

struct DispenseHistoryWeightsRecord : FixedRecord<60> {
  // Hundredths of a gram.
  int16_t Target(int line) const { return I16(1 + 2 * (line - 1)); }
  void SetTarget(int line, int16_t v) { SetI16(1 + 2 * (line - 1), v); }
  int16_t Weighed(int line) const { return I16(31 + 2 * (line - 1)); }
  void SetWeighed(int line, int16_t v) { SetI16(31 + 2 * (line - 1), v); }
  // Grams to the stored hundredths: the console's single-precision amount times 100, rounded
  // as all its numbers are (a half to the even one, so 0.125 g is stored as 12); weights
  // beyond the 16-bit range saturate instead of wrapping round.
  static int16_t Hundredths(double grams) {
    const int32_t h = text::CLng(static_cast<float>(grams) * 100.0f);
    return static_cast<int16_t>(std::clamp<int32_t>(h, -32768, 32767));
  }
};

}  // namespace records
