// LineOrderRecord: one recipe line of the line-order file that goes to the production
// dispensing line. The hub writes 802-character records; the colour-order generator writes
// 800-character ones whose Ratio field is two characters narrower. Both end with CR LF, and
// the 540 characters before Vol are laid out alike.
#pragma once
#include <string_view>

#include "common/records/fixedrecord.h"

namespace records {

struct LineOrderRecord : FixedRecord<802> {
  static constexpr int kLines = 15;
  static constexpr size_t kName = 1, kNameW = 30;
  static constexpr size_t kMaterial = 31, kMaterialW = 30;
  static constexpr size_t kCodes = 61, kCodeW = 20;        // 15 x 20
  static constexpr size_t kAmounts = 361, kAmountW = 10;   // 15 x 10, "0000.00000"
  static constexpr size_t kUnits = 511;                    // 15 x 1, "%" or "g"
  static constexpr size_t kKinds = 526;                    // 15 x 1, "D" or "A"
  static constexpr size_t kVol = 541, kVolW = 4;
  static constexpr size_t kRatio = 545, kRatioW = 5;
  static constexpr size_t kWt = 550, kWtW = 6;
  static constexpr size_t kTotal = 556, kTotalW = 6;
  static constexpr size_t kReserved = 562, kReservedW = 239;
  // The generator's layout after the common part.
  static constexpr size_t kGeneratorLength = 800;
  static constexpr size_t kGenRatio = 545, kGenRatioW = 3;
  static constexpr size_t kGenWt = 548, kGenTotal = 554;
  static constexpr size_t kCommonPart = 544;   // name .. Vol, identical in both lengths

  // Every field blank, CR LF at the end.
  LineOrderRecord() { Clear(); }
  void Clear() {
    bytes.fill(' ');
    SetCrLf();
  }

  std::string Name() const { return Text(kName, kNameW); }
  void SetName(std::string_view v) { SetText(kName, kNameW, v); }
  std::string Material() const { return Text(kMaterial, kMaterialW); }
  void SetMaterial(std::string_view v) { SetText(kMaterial, kMaterialW, v); }
  // line 1..15
  std::string Code(int line) const { return Text(kCodes + kCodeW * (line - 1), kCodeW); }
  void SetCode(int line, std::string_view v) { SetText(kCodes + kCodeW * (line - 1), kCodeW, v); }
  std::string Amount(int line) const { return Text(kAmounts + kAmountW * (line - 1), kAmountW); }
  void SetAmount(int line, std::string_view v) { SetText(kAmounts + kAmountW * (line - 1), kAmountW, v); }
  std::string Unit(int line) const { return Raw(kUnits + line - 1, 1); }
  void SetUnit(int line, std::string_view v) { SetRaw(kUnits + line - 1, 1, v); }
  std::string Kind(int line) const { return Raw(kKinds + line - 1, 1); }
  void SetKind(int line, std::string_view v) { SetRaw(kKinds + line - 1, 1, v); }
  std::string Vol() const { return Text(kVol, kVolW); }
  void SetVol(std::string_view v) { SetText(kVol, kVolW, v); }
  std::string Ratio() const { return Text(kRatio, kRatioW); }
  void SetRatio(std::string_view v) { SetText(kRatio, kRatioW, v); }
  std::string Wt() const { return Text(kWt, kWtW); }
  void SetWt(std::string_view v) { SetText(kWt, kWtW, v); }
  std::string Total() const { return Text(kTotal, kTotalW); }
  void SetTotal(std::string_view v) { SetText(kTotal, kTotalW, v); }

  // Takes one line of an order file as it lies on disk (CR LF included or not). A line of the
  // generator's length is moved field by field into this layout; any other line is taken
  // byte for byte. Missing characters are blanks; CR LF ends the record either way.
  void FromLine(std::string_view line) {
    if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') line.remove_suffix(2);
    Clear();
    if (line.size() == kGeneratorLength - 2) {
      SetRaw(1, kCommonPart, line.substr(0, kCommonPart));
      SetRaw(kRatio, kRatioW, line.substr(kGenRatio - 1, kGenRatioW));
      SetRaw(kWt, kWtW, line.substr(kGenWt - 1, kWtW));
      SetRaw(kTotal, kTotalW, line.substr(kGenTotal - 1, kTotalW));
      SetRaw(kReserved, kReservedW, line.substr(kGenTotal - 1 + kTotalW, kReservedW));
    } else {
      SetRaw(1, kLength - 2, line.substr(0, kLength - 2));
    }
    // Fields a writer left unset may hold NUL bytes; they read as blanks.
    for (size_t i = 0; i + 2 < kLength; ++i)
      if (bytes[i] == 0) bytes[i] = ' ';
    SetCrLf();
  }
  // The record as it is written: 802 characters ending in CR LF.
  std::string ToLine() const {
    LineOrderRecord r = *this;
    r.SetCrLf();
    return r.Raw(1, kLength);
  }
};

// SampleOrderLine: the colour-order generator's form of the line-order record, 800 bytes.
// Fields up to Vol lie as in LineOrderRecord; then a 3-character ratio, goods weight and total;
// characters 560-798 are never written (zero bytes); CR LF ends the line.
struct SampleOrderLine : FixedRecord<800> {
  static constexpr int kLines = 15;
  static constexpr size_t kName = 1, kNameW = 30, kSecond = 31, kSecondW = 30;
  static constexpr size_t kCodes = 61, kCodeW = 20, kAmounts = 361, kAmountW = 10;
  static constexpr size_t kUnits = 511, kKinds = 526;
  static constexpr size_t kVol = 541, kVolW = 4, kRatio = 545, kRatioW = 3;
  static constexpr size_t kWt = 548, kWtW = 6, kTotal = 554, kTotalW = 6;
  static constexpr size_t kUnset = 560, kUnsetW = 239;

  std::string Name() const { return Text(kName, kNameW); }
  void SetName(std::string_view v) { SetText(kName, kNameW, v); }
  void SetSecond(std::string_view v) { SetText(kSecond, kSecondW, v); }
  std::string Code(int line) const { return Text(kCodes + kCodeW * (line - 1), kCodeW); }
  void SetCode(int line, std::string_view v) { SetText(kCodes + kCodeW * (line - 1), kCodeW, v); }
  std::string Amount(int line) const { return Text(kAmounts + kAmountW * (line - 1), kAmountW); }
  void SetAmount(int line, std::string_view v) { SetText(kAmounts + kAmountW * (line - 1), kAmountW, v); }
  std::string Unit(int line) const { return Raw(kUnits + line - 1, 1); }
  void SetUnit(int line, std::string_view v) { SetRaw(kUnits + line - 1, 1, v); }
  std::string Kind(int line) const { return Raw(kKinds + line - 1, 1); }
  void SetKind(int line, std::string_view v) { SetRaw(kKinds + line - 1, 1, v); }
  // Component line blank: code, amount, unit and kind.
  void BlankLine(int line) {
    SetCode(line, "");
    SetAmount(line, "");
    SetUnit(line, " ");
    SetKind(line, " ");
  }
  void SetVol(std::string_view v) { SetText(kVol, kVolW, v); }
  void SetRatio(std::string_view v) { SetText(kRatio, kRatioW, v); }
  void SetWt(std::string_view v) { SetText(kWt, kWtW, v); }
  void SetTotal(std::string_view v) { SetText(kTotal, kTotalW, v); }
};

}  // namespace records
