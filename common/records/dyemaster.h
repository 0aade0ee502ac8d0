// DyeMasterRecord: the 256-byte record of the dye and chemical master ("vesk50.80" and its
// companion sets). Texts are CP950, Singles and Integers little-endian. A blank record is
// 256 zero bytes.
#pragma once
#include "common/records/fixedrecord.h"

namespace records {

struct DyeMasterRecord : FixedRecord<256> {
  static constexpr size_t kCode = 1, kCodeW = 12;
  static constexpr size_t kValidity = 37, kValidityW = 4;
  static constexpr size_t kKind = 41;
  static constexpr size_t kUnit = 42, kUnitW = 3;
  static constexpr size_t kReservedA = 45, kReservedAW = 26;
  static constexpr size_t kReservedB = 71, kReservedBW = 64;
  static constexpr size_t kLimit = 135, kLimitW = 8;
  static constexpr size_t kName = 143, kNameW = 50;
  static constexpr size_t kHac = 193, kHacW = 8;
  static constexpr size_t kPrice = 201, kPriceW = 8;
  static constexpr size_t kSaveTime = 209, kSaveTimeW = 10;
  static constexpr size_t kCalcKind = 231;
  static constexpr size_t kReservedC = 232, kReservedCW = 25;
  static constexpr int kStocks = 6;

  // Byte positions of stock solution s (1..6): solutions 5 and 6 lie in a later block,
  // both concentrations before both bottle numbers.
  static constexpr size_t ConcentrationPos(int s) { return s <= 4 ? 13 + 4 * (s - 1) : 219 + 4 * (s - 5); }
  static constexpr size_t BottlePos(int s) { return s <= 4 ? 29 + 2 * (s - 1) : 227 + 2 * (s - 5); }

  std::string Code() const { return Text(kCode, kCodeW); }
  void SetCode(std::string_view v) { SetText(kCode, kCodeW, v); }
  float Concentration(int s) const { return F32(ConcentrationPos(s)); }
  void SetConcentration(int s, float v) { SetF32(ConcentrationPos(s), v); }
  int16_t Bottle(int s) const { return I16(BottlePos(s)); }
  void SetBottle(int s, int16_t v) { SetI16(BottlePos(s), v); }
  std::string Validity() const { return Text(kValidity, kValidityW); }
  void SetValidity(std::string_view v) { SetText(kValidity, kValidityW, v); }
  std::string Kind() const { return Raw(kKind, 1); }
  void SetKind(std::string_view v) { SetRaw(kKind, 1, v); }
  std::string Unit() const { return Text(kUnit, kUnitW); }
  void SetUnit(std::string_view v) { SetText(kUnit, kUnitW, v); }
  std::string Limit() const { return Text(kLimit, kLimitW); }
  void SetLimit(std::string_view v) { SetText(kLimit, kLimitW, v); }
  std::string Name() const { return Text(kName, kNameW); }
  void SetName(std::string_view v) { SetText(kName, kNameW, v); }
  std::string Hac() const { return Text(kHac, kHacW); }
  void SetHac(std::string_view v) { SetText(kHac, kHacW, v); }
  std::string Price() const { return Text(kPrice, kPriceW); }
  void SetPrice(std::string_view v) { SetText(kPrice, kPriceW, v); }
  std::string SaveTime() const { return Text(kSaveTime, kSaveTimeW); }
  void SetSaveTime(std::string_view v) { SetText(kSaveTime, kSaveTimeW, v); }
  std::string CalculationKind() const { return Raw(kCalcKind, 1); }
  void SetCalculationKind(std::string_view v) { SetRaw(kCalcKind, 1, v); }
  // In use when the first (strongest) stock solution has a concentration above 0.
  bool InUse() const { return Concentration(1) > 0; }
};

}  // namespace records
