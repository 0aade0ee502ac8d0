// Record formats that only the hub keeps: path settings, position sets, the code table,
// the job-name index and the three record kinds of the colour library's keyword index.
#pragma once
#include "common/records/fixedrecord.h"

namespace hub {

// 40 characters of text.
struct PathSettingsRecord : records::FixedRecord<40> {
  PathSettingsRecord() { bytes.fill(' '); }
  std::string Text40() const { return Text(1, 40); }
  void SetText40(std::string_view v) { SetText(1, 40, v); }
};

// One saved position set of the main screen (positions p = 1..24).
struct PositionSetRecord : records::FixedRecord<1012> {
  static constexpr int kPositions = 24;
  PositionSetRecord() { Clear(); }
  // All texts blank, all numbers 0.
  void Clear() {
    bytes.fill(' ');
    Fill(841, 144, 0);
  }
  std::string JobCode(int p) const { return Text(30 * (p - 1) + 1, 30); }
  void SetJobCode(int p, std::string_view v) { SetText(30 * (p - 1) + 1, 30, v); }
  std::string RowAddress(int p) const { return Text(720 + 5 * (p - 1) + 1, 5); }
  void SetRowAddress(int p, std::string_view v) { SetText(720 + 5 * (p - 1) + 1, 5, v); }
  int32_t Record(int p) const { return I32(841 + 4 * (p - 1)); }
  void SetRecord(int p, int32_t v) { SetI32(841 + 4 * (p - 1), v); }
  int16_t Version(int p) const { return I16(937 + 2 * (p - 1)); }
  void SetVersion(int p, int16_t v) { SetI16(937 + 2 * (p - 1), v); }
  std::string Stamp() const { return Text(985, 8); }
  void SetStamp(std::string_view v) { SetText(985, 8, v); }
  std::string QueryPage() const { return Raw(993, 1); }
  void SetQueryPage(std::string_view v) { SetRaw(993, 1, v); }
  std::string QueryGroup() const { return Raw(994, 1); }
  void SetQueryGroup(std::string_view v) { SetRaw(994, 1, v); }
  std::string Reserved() const { return Raw(995, 18); }
};

// One entry of the code table: name, default amount and ten bands (limit, value).
struct CodeTableRecord : records::FixedRecord<160> {
  CodeTableRecord() { Blank(1, 20); Blank(105, 56); }
  std::string Name() const { return Text(1, 20); }
  void SetName(std::string_view v) { SetText(1, 20, v); }
  float Default() const { return F32(21); }
  void SetDefault(float v) { SetF32(21, v); }
  float Limit(int band) const { return F32(25 + 4 * (band - 1)); }
  void SetLimit(int band, float v) { SetF32(25 + 4 * (band - 1), v); }
  float Value(int band) const { return F32(65 + 4 * (band - 1)); }
  void SetValue(int band, float v) { SetF32(65 + 4 * (band - 1), v); }
  std::string Note() const { return Text(105, 56); }
  void SetNote(std::string_view v) { SetText(105, 56, v); }
};

// One entry of the job-name index (record = row number 1..4608).
struct JobNameRecord : records::FixedRecord<39> {
  JobNameRecord() { Clear(); }
  void Clear() { Blank(1, 35); SetI32(36, 0); }
  std::string Name() const { return Text(1, 30); }
  void SetName(std::string_view v) { SetText(1, 30, v); }
  std::string RowAddress() const { return Text(31, 5); }
  void SetRowAddress(std::string_view v) { SetText(31, 5, v); }
  int32_t Record() const { return I32(36); }
  void SetRecord(int32_t v) { SetI32(36, v); }
};

// 95 key cells of 5 characters and the number of cells used.
struct IndexCellRecord : records::FixedRecord<480> {
  static constexpr int kCells = 95;
  IndexCellRecord() { bytes.fill(' '); SetI16(476, 0); SetI16(478, 0); }
  std::string Cell(int c) const { return Raw(5 * c - 4, 5); }
  void SetCell(int c, std::string_view key) { SetRaw(5 * c - 4, 5, key); }
  int16_t Used() const { return I16(476); }
  void SetUsed(int16_t v) { SetI16(476, v); }
};

// Up to 18 library record numbers of one key, their count and the previous posting.
struct IndexPostingRecord : records::FixedRecord<80> {
  static constexpr int kSlots = 18;
  int32_t Value(int i) const { return I32(1 + 4 * (i - 1)); }   // i = 1..20
  void SetValue(int i, int32_t v) { SetI32(1 + 4 * (i - 1), v); }
  int32_t Used() const { return Value(19); }
  int32_t Previous() const { return Value(20); }
};

}  // namespace hub
