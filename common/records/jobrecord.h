// JobRecord: the 872-character record of the job queue files, the hub's recipe store and
// its job pad. All fields are text; numbers are kept as text through masks.
#pragma once
#include "common/records/fixedrecord.h"
#include "platform/files/files.h"

namespace records {

struct JobRecord : FixedRecord<872> {
  // Field positions (1-based) and widths.
  static constexpr size_t kCode = 1, kCodeW = 30;
  static constexpr size_t kMaterial = 31, kMaterialW = 30;
  static constexpr size_t kComponents = 61, kComponentW = 20;       // 15 x 20
  static constexpr size_t kAmounts = 361, kAmountW = 10;            // 15 x 10
  static constexpr size_t kActuals = 511, kActualW = 10;            // 15 x 10
  static constexpr size_t kResult = 661, kResultW = 10;
  static constexpr size_t kCup = 671, kCupW = 10;
  static constexpr size_t kFlags = 681, kFlagsW = 30;               // 15 units, 15 kinds
  static constexpr size_t kStamp = 711, kStampW = 20;
  static constexpr size_t kPath = 731, kPathW = 40;
  static constexpr size_t kVolume = 771, kLiquorRatio = 781, kGoodsWeight = 791, kTotalBath = 801;
  static constexpr size_t kReturnRecord = 811;
  static constexpr size_t kNumberW = 10;
  static constexpr size_t kTechnician = 821, kTechnicianW = 20;
  static constexpr size_t kStatus = 841, kStatusW = 7;
  static constexpr size_t kVersion = 848;
  static constexpr size_t kBottleChoice = 849, kBottleChoiceW = 15;
  static constexpr size_t kDispatchVersion = 864;
  static constexpr size_t kReserved = 865, kReservedW = 6;
  static constexpr int kLines = 15;

  JobRecord() { bytes.fill(' '); SetCrLf(); }

  std::string JobCode() const { return Text(kCode, kCodeW); }
  void SetJobCode(std::string_view v) { SetText(kCode, kCodeW, v); }
  std::string Material() const { return Text(kMaterial, kMaterialW); }
  void SetMaterial(std::string_view v) { SetText(kMaterial, kMaterialW, v); }
  // line 1..15
  std::string ComponentCode(int line) const { return Text(kComponents + 20 * (line - 1), kComponentW); }
  void SetComponentCode(int line, std::string_view v) { SetText(kComponents + 20 * (line - 1), kComponentW, v); }
  std::string Amount(int line) const { return Text(kAmounts + 10 * (line - 1), kAmountW); }
  void SetAmount(int line, std::string_view v) { SetText(kAmounts + 10 * (line - 1), kAmountW, v); }
  std::string ActualAmount(int line) const { return Text(kActuals + 10 * (line - 1), kActualW); }
  void SetActualAmount(int line, std::string_view v) { SetText(kActuals + 10 * (line - 1), kActualW, v); }
  std::string ResultText() const { return Text(kResult, kResultW); }
  void SetResultText(std::string_view v) { SetText(kResult, kResultW, v); }
  std::string CupNumber() const { return Text(kCup, kCupW); }
  void SetCupNumber(std::string_view v) { SetText(kCup, kCupW, v); }
  // Unit flag of a line: "%" percent of goods weight, anything else grams per litre.
  std::string UnitFlag(int line) const { return Raw(kFlags + line - 1, 1); }
  void SetUnitFlag(int line, std::string_view v) { SetRaw(kFlags + line - 1, 1, v); }
  // Kind flag of a line: "D" dye, another letter an auxiliary.
  std::string KindFlag(int line) const { return Raw(kFlags + 15 + line - 1, 1); }
  void SetKindFlag(int line, std::string_view v) { SetRaw(kFlags + 15 + line - 1, 1, v); }
  std::string SaveStamp() const { return Text(kStamp, kStampW); }
  void SetSaveStamp(std::string_view v) { SetText(kStamp, kStampW, v); }
  std::string Path() const { return Text(kPath, kPathW); }
  void SetPath(std::string_view v) { SetText(kPath, kPathW, v); }
  std::string Volume() const { return Text(kVolume, kNumberW); }
  void SetVolume(std::string_view v) { SetText(kVolume, kNumberW, v); }
  std::string LiquorRatio() const { return Text(kLiquorRatio, kNumberW); }
  void SetLiquorRatio(std::string_view v) { SetText(kLiquorRatio, kNumberW, v); }
  std::string GoodsWeight() const { return Text(kGoodsWeight, kNumberW); }
  void SetGoodsWeight(std::string_view v) { SetText(kGoodsWeight, kNumberW, v); }
  std::string TotalBath() const { return Text(kTotalBath, kNumberW); }
  void SetTotalBath(std::string_view v) { SetText(kTotalBath, kNumberW, v); }
  std::string ReturnRecord() const { return Text(kReturnRecord, kNumberW); }
  void SetReturnRecord(std::string_view v) { SetText(kReturnRecord, kNumberW, v); }
  std::string Technician() const { return Text(kTechnician, kTechnicianW); }
  void SetTechnician(std::string_view v) { SetText(kTechnician, kTechnicianW, v); }
  std::string Status() const { return Text(kStatus, kStatusW); }
  void SetStatus(std::string_view v) { SetText(kStatus, kStatusW, v); }
  std::string Version() const { return Raw(kVersion, 1); }
  void SetVersion(std::string_view v) { SetRaw(kVersion, 1, v); }
  // Preferred stock bottle digit of a line (0 or blank = automatic, 1-6 = that bottle).
  std::string BottleChoice(int line) const { return Raw(kBottleChoice + line - 1, 1); }
  void SetBottleChoice(int line, std::string_view v) { SetRaw(kBottleChoice + line - 1, 1, v); }
  std::string BottleChoices() const { return Raw(kBottleChoice, kBottleChoiceW); }
  void SetBottleChoices(std::string_view v) { SetText(kBottleChoice, kBottleChoiceW, v); }
  std::string DispatchVersion() const { return Raw(kDispatchVersion, 1); }
  void SetDispatchVersion(std::string_view v) { SetRaw(kDispatchVersion, 1, v); }
  bool HasCrLf() const { return bytes[870] == '\r' && bytes[871] == '\n'; }

  // Blanks the recipe fields (1, 2, 3, 4, 5, 8, 9, 15, 16), and the status field 17 when
  // asked; the header, routing and version fields stay.
  void ClearRecipe(bool clearStatus) {
    Blank(kCode, kCodeW);
    Blank(kMaterial, kMaterialW);
    Blank(kComponents, 300);
    Blank(kAmounts, 150);
    Blank(kActuals, 150);
    Blank(kFlags, kFlagsW);
    Blank(kStamp, kStampW);
    Blank(kReturnRecord, kNumberW);
    Blank(kTechnician, kTechnicianW);
    if (clearStatus) Blank(kStatus, kStatusW);
  }
};

// Every field is text and the record ends in CR LF: a queue record whose end is not on the
// disk is no job (files::RecordsEndInText), in every program that reads these files.
inline const bool kJobRecordEndsInText = (files::RecordsEndInText(JobRecord::kLength), true);

}  // namespace records
