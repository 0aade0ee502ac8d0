// Record formats of the QC station's standards database: standards, details, batch entries,
// curves, hue-chart points and report settings, the keyword index files, the batch files the
// export writes and the transfer file. Byte positions are 1-based as in the file layouts.
#pragma once
#include <cstdint>

#include "common/records/fixedrecord.h"

namespace colorqc {

using records::FixedRecord;

// QC60.qzs: one standard.
struct QcStandardRecord : FixedRecord<60> {
  QcStandardRecord() { bytes.fill(' '); SetSampleCurve(0); SetConfirmCurve(0); SetFirstDetail(0); }
  std::string Code() const { return Text(1, 16); }
  void SetCode(std::string_view v) { SetText(1, 16, v); }
  std::string FieldA() const { return Text(17, 4); }
  void SetFieldA(std::string_view v) { SetText(17, 4, v); }
  std::string FieldB() const { return Text(21, 4); }
  void SetFieldB(std::string_view v) { SetText(21, 4, v); }
  int32_t SampleCurve() const { return I32(25); }
  void SetSampleCurve(int32_t v) { SetI32(25, v); }
  int32_t ConfirmCurve() const { return I32(29); }
  void SetConfirmCurve(int32_t v) { SetI32(29, v); }
  std::string Year() const { return Text(33, 4); }
  void SetYear(std::string_view v) { SetText(33, 4, v); }
  std::string Month() const { return Text(37, 2); }
  void SetMonth(std::string_view v) { SetText(37, 2, v); }
  std::string Day() const { return Text(39, 2); }
  void SetDay(std::string_view v) { SetText(39, 2, v); }
  std::string Remark() const { return Text(41, 12); }
  void SetRemark(std::string_view v) { SetText(41, 12, v); }
  int32_t FirstDetail() const { return I32(53); }
  void SetFirstDetail(int32_t v) { SetI32(53, v); }
  char DeleteMark() const { return static_cast<char>(bytes[56]); }
  void SetDeleteMark(char c) { bytes[56] = static_cast<uint8_t>(c); }
};

// QC100.qzs: one detail (a batch compared with a standard).
struct QcStandardDetailRecord : FixedRecord<100> {
  QcStandardDetailRecord() {
    bytes.fill(' ');
    SetQty(0); SetOwner(0); SetNextDetail(0); SetFirstEntry(0);
  }
  std::string Text1() const { return Text(1, 16); }
  void SetText1(std::string_view v) { SetText(1, 16, v); }
  std::string Text2() const { return Text(17, 16); }
  void SetText2(std::string_view v) { SetText(17, 16, v); }
  float Qty() const { return F32(33); }
  void SetQty(float v) { SetF32(33, v); }
  int32_t Owner() const { return I32(37); }
  void SetOwner(int32_t v) { SetI32(37, v); }
  std::string Text3() const { return Text(41, 14); }
  void SetText3(std::string_view v) { SetText(41, 14, v); }
  std::string Text4() const { return Text(55, 12); }
  void SetText4(std::string_view v) { SetText(55, 12, v); }
  std::string Text5() const { return Text(67, 8); }
  void SetText5(std::string_view v) { SetText(67, 8, v); }
  std::string AcceptYear() const { return Text(75, 4); }
  void SetAcceptYear(std::string_view v) { SetText(75, 4, v); }
  std::string AcceptMonth() const { return Text(79, 2); }
  void SetAcceptMonth(std::string_view v) { SetText(79, 2, v); }
  std::string AcceptDay() const { return Text(81, 2); }
  void SetAcceptDay(std::string_view v) { SetText(81, 2, v); }
  std::string FinishYear() const { return Text(83, 4); }
  void SetFinishYear(std::string_view v) { SetText(83, 4, v); }
  std::string FinishMonth() const { return Text(87, 2); }
  void SetFinishMonth(std::string_view v) { SetText(87, 2, v); }
  std::string FinishDay() const { return Text(89, 2); }
  void SetFinishDay(std::string_view v) { SetText(89, 2, v); }
  int32_t NextDetail() const { return I32(91); }
  void SetNextDetail(int32_t v) { SetI32(91, v); }
  int32_t FirstEntry() const { return I32(95); }
  void SetFirstEntry(int32_t v) { SetI32(95, v); }
};

// QC30.qzs: one batch entry (a sample).
struct QcNoteRecord : FixedRecord<30> {
  QcNoteRecord() { bytes.fill(' '); SetCurve(0); SetNextEntry(0); }
  std::string Name() const { return Text(1, 12); }
  void SetName(std::string_view v) { SetText(1, 12, v); }
  int32_t Curve() const { return I32(13); }
  void SetCurve(int32_t v) { SetI32(13, v); }
  int32_t NextEntry() const { return I32(17); }
  void SetNextEntry(int32_t v) { SetI32(17, v); }
};

// QC32.qzs and QC32b.dat (also naqc.d32): 16 points, reflectance in percent x 100.
struct QcCurveRecord : FixedRecord<32> {
  int16_t Value(int j) const { return I16(static_cast<size_t>(2 * j - 1)); }   // j = 1..16
  void SetValue(int j, int16_t v) { SetI16(static_cast<size_t>(2 * j - 1), v); }
};

// QC333.dat: one hue-chart point.
struct HueChartPointRecord : FixedRecord<12> {
  float First() const { return F32(1); }
  void SetFirst(float v) { SetF32(1, v); }
  float Second() const { return F32(5); }
  void SetSecond(float v) { SetF32(5, v); }
  float Value() const { return F32(9); }
  void SetValue(float v) { SetF32(9, v); }
};

// QC150.qzs: one setting of the result list and report, 150 characters.
struct ReportSettingsRecord : FixedRecord<150> {
  ReportSettingsRecord() { bytes.fill(' '); }
  std::string Setting() const { return Text(1, 150); }
  void SetSetting(std::string_view v) { SetText(1, 150, v); }
};

// Keyword index, file .480: 95 key cells of 5 characters and the number of cells in use.
struct IndexCellRecord : FixedRecord<480> {
  static constexpr int kCells = 95;
  IndexCellRecord() { bytes.fill(' '); SetCellCount(0); SetSpare(0); }
  std::string CellText() const { return Raw(1, 475); }
  std::string Cell(int c) const { return Raw(static_cast<size_t>(5 * (c - 1) + 1), 5); }
  void SetCell(int c, std::string_view key5) { SetRaw(static_cast<size_t>(5 * (c - 1) + 1), 5, key5); }
  int16_t CellCount() const { return I16(476); }
  void SetCellCount(int16_t v) { SetI16(476, v); }
  int16_t Spare() const { return I16(478); }
  void SetSpare(int16_t v) { SetI16(478, v); }
};

// Keyword index, file .4: the head posting record of one key cell.
struct IndexPointerRecord : FixedRecord<4> {
  int32_t Head() const { return I32(1); }
  void SetHead(int32_t v) { SetI32(1, v); }
};

// Keyword index, file .80: up to 18 record numbers, their count and the next posting record.
struct IndexPostingRecord : FixedRecord<80> {
  static constexpr int kSlots = 18;
  int32_t Slot(int s) const { return I32(static_cast<size_t>(4 * (s - 1) + 1)); }   // s = 1..20
  void SetSlot(int s, int32_t v) { SetI32(static_cast<size_t>(4 * (s - 1) + 1), v); }
  int32_t Count() const { return Slot(19); }
  void SetCount(int32_t v) { SetSlot(19, v); }
  int32_t Next() const { return Slot(20); }
  void SetNext(int32_t v) { SetSlot(20, v); }
};

// Found lists NEQCAA.004 and NEQCBB.004: one record number per hit.
using FoundListRecord = IndexPointerRecord;

// naqc.d100: the standard's curve (record 1) and identification (record 2), 100 characters.
struct QcBatchHeaderRecord : FixedRecord<100> {
  QcBatchHeaderRecord() { bytes.fill(' '); }
};

// naqc.d12: one sample's name.
struct QcSampleNameRecord : FixedRecord<12> {
  QcSampleNameRecord() { bytes.fill(' '); }
};

// Transfer file: 108 characters per record (two header records, then one per sample).
struct QcTransferRecord : FixedRecord<108> {
  QcTransferRecord() { bytes.fill(' '); }
};

}  // namespace colorqc
