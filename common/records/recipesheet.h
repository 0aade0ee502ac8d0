// RecipeSheetRecord: the 832-byte colour-library record, also the hand-off record of the
// recipe-sheet printer and the recipe-update program. All fields are text.
#pragma once
#include "common/records/fixedrecord.h"

namespace records {

// Lays an 832-character text buffer out as numbered fields, so callers can work by field name
// while positions and widths stay in one table. Most named accessors pass a field number to Field
// or SetField, which look up kFields. The component-line accessors instead compute a slice inside
// fields 3 to 6, so setting one of those fields whole replaces the slices of all fifteen lines.
// Everything works on the same inherited bytes, and the setters need no particular order.
struct RecipeSheetRecord : FixedRecord<832> {
  // Field table: field number -> (position, width); fields 3-6 are per line.
  struct F { size_t pos, width; };
  // Positions count from 1 and the fields adjoin without gaps: from field 2 on, a position is the
  // previous position plus the previous width, as in 571 + 3 = 574. Field 29 ends at 832, the
  // record length. Widening one field moves all later ones, and the component-line accessors
  // repeat the starts 61, 361, 511 and 556 as literals.
  static constexpr F kFields[30] = {
      {0, 0},                                                    // (no field 0)
      {1, 30},   {31, 30},  {61, 300}, {361, 150}, {511, 45},    // 1-5
      {556, 15}, {571, 3},  {574, 5},  {579, 7},   {586, 20},    // 6-10
      {606, 4},  {610, 2},  {612, 2},  {614, 2},   {616, 2},     // 11-15
      {618, 4},  {622, 4},  {626, 4},  {630, 9},   {639, 16},    // 16-20
      {655, 32}, {687, 10}, {697, 2},  {699, 6},   {705, 6},     // 21-25
      {711, 30}, {741, 30}, {771, 60}, {831, 2}};                // 26-29
  static constexpr int kLines = 15;

  // Covers field 29 as well, so whatever is not set afterwards holds blanks.
  RecipeSheetRecord() { bytes.fill(' '); }

  // Whole field n (1..28) as text, and setting it.
  std::string Field(int n) const { return Text(kFields[n].pos, kFields[n].width); }
  void SetField(int n, std::string_view v) { SetText(kFields[n].pos, kFields[n].width, v); }

  std::string Code() const { return Field(1); }
  void SetCode(std::string_view v) { SetField(1, v); }
  std::string Material() const { return Field(2); }
  void SetMaterial(std::string_view v) { SetField(2, v); }
  std::string ComponentCode(int line) const { return Text(61 + 20 * (line - 1), 20); }
  void SetComponentCode(int line, std::string_view v) { SetText(61 + 20 * (line - 1), 20, v); }
  std::string Amount(int line) const { return Text(361 + 10 * (line - 1), 10); }
  void SetAmount(int line, std::string_view v) { SetText(361 + 10 * (line - 1), 10, v); }
  std::string Unit(int line) const { return Text(511 + 3 * (line - 1), 3); }
  void SetUnit(int line, std::string_view v) { SetText(511 + 3 * (line - 1), 3, v); }
  std::string Kind(int line) const { return Raw(556 + line - 1, 1); }
  void SetKind(int line, std::string_view v) { SetRaw(556 + line - 1, 1, v); }
  std::string LiquorRatio() const { return Field(7); }
  void SetLiquorRatio(std::string_view v) { SetField(7, v); }
  std::string Technician() const { return Field(10); }
  void SetTechnician(std::string_view v) { SetField(10, v); }
  std::string Year() const { return Field(11); }
  std::string Month() const { return Field(12); }
  std::string Day() const { return Field(13); }
  std::string Hour() const { return Field(14); }
  std::string Minute() const { return Field(15); }
  // Fills five adjacent fields, positions 606 to 617, with zero-padded numbers: 7 March 2024, 9:05
  // is stored as 202403070905. The values are not range-checked.
  void SetStamp(int year, int month, int day, int hour, int minute) {
    SetField(11, text::Format(year, "0000"));
    SetField(12, text::Format(month, "00"));
    SetField(13, text::Format(day, "00"));
    SetField(14, text::Format(hour, "00"));
    SetField(15, text::Format(minute, "00"));
  }
  std::string Free1() const { return Field(16); }
  void SetFree1(std::string_view v) { SetField(16, v); }
  std::string Free2() const { return Field(17); }
  void SetFree2(std::string_view v) { SetField(17, v); }
  std::string CustomerCode() const { return Field(20); }
  void SetCustomerCode(std::string_view v) { SetField(20, v); }
  std::string ColourName() const { return Field(21); }
  void SetColourName(std::string_view v) { SetField(21, v); }
  std::string Rgb() const { return Field(22); }
  void SetRgb(std::string_view v) { SetField(22, v); }
  std::string ReshadeCount() const { return Field(23); }
  void SetReshadeCount(std::string_view v) { SetField(23, v); }
  std::string Programme() const { return Field(24); }
  void SetProgramme(std::string_view v) { SetField(24, v); }
  std::string Temperature() const { return Field(25); }
  void SetTemperature(std::string_view v) { SetField(25, v); }
  std::string AdditionalText() const { return Field(26); }
  void SetAdditionalText(std::string_view v) { SetField(26, v); }
  std::string Remark() const { return Field(28); }
  void SetRemark(std::string_view v) { SetField(28, v); }
};

}  // namespace records
