// Module p235 of the recipe-sheet printer sindl: the monthly sheet archive, the sheet templates,
// the 18 layouts of field attributes and ruled lines, the name lists, the recipe handed over by
// the hub and the dye-code look-up. Each procedure opens its file, does one thing and closes it.
// A procedure returns false when its file could not be opened, read or written; the screen then
// says so and refuses the action.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/records/dyemaster.h"
#include "common/records/fixedrecord.h"
#include "common/records/recipesheet.h"

namespace p235 {

inline constexpr int kFields = 236;
inline constexpr int kSlots = 577;
inline constexpr int kLayouts = 18;
inline constexpr int kNames = 1200;
inline constexpr const char* kArchiveFolder = "c:\\zevivaze\\";
inline constexpr const char* kTemplateFolder = "c:\\sindl\\";
inline constexpr const char* kLayoutPath = "c:\\sindl\\bb235.dat";
inline constexpr const char* kLinePath = "c:\\sindl\\CC235.dat";
inline constexpr const char* kHandoffPath = "c:\\zevivaze\\cc235.dat";
inline constexpr const char* kDyeMasterPath = "c:\\veskexe\\data\\vesk50.80";
// The sheet templates of the layouts: month 0 of the first year the archive accepts.
inline constexpr int16_t kTemplateYear = 2005;
inline constexpr int16_t kTemplateMonth = 0;

// One recipe sheet: 236 fields of 30 bytes and the layout number it was saved with.
struct SheetArchiveRecord : records::FixedRecord<7094> {
  SheetArchiveRecord() { Clear(); }
  void Clear() {
    bytes.fill(0);
    for (int k = 0; k < kFields; ++k) Blank(1 + 30 * k, 30);
  }
  std::string Field(int k) const { return Text(1 + 30 * k, 30); }
  void SetField(int k, std::string_view v) { SetText(1 + 30 * k, 30, v); }
  int16_t LayoutNumber() const { return I16(7081); }
  void SetLayoutNumber(int16_t v) { SetI16(7081, v); }
};

// Print attributes of the 236 fields of one layout.
struct SheetLayoutRecord : records::FixedRecord<3404> {
  SheetLayoutRecord() { Reset(); }
  // Every field at 0, 0 in colour 0 and 9 points, without a tab target.
  void Reset() {
    bytes.fill(0);
    for (int i = 0; i < kFields; ++i) SetSize(i, 9);
  }
  int32_t X(int i) const { return I32(1 + 4 * i); }
  void SetX(int i, int32_t v) { SetI32(1 + 4 * i, v); }
  int32_t Y(int i) const { return I32(945 + 4 * i); }
  void SetY(int i, int32_t v) { SetI32(945 + 4 * i, v); }
  int16_t Colour(int i) const { return I16(1889 + 2 * i); }
  void SetColour(int i, int16_t v) { SetI16(1889 + 2 * i, v); }
  int16_t Size(int i) const { return I16(2361 + 2 * i); }
  void SetSize(int i, int16_t v) { SetI16(2361 + 2 * i, v); }
  int16_t Tab(int i) const { return I16(2833 + 2 * i); }
  void SetTab(int i, int16_t v) { SetI16(2833 + 2 * i, v); }
};

// The ruled lines of one layout: 577 slots (kind 1 line, 4 rectangle, 0 circle) and offsets.
struct SheetLineRecord : records::FixedRecord<12798> {
  SheetLineRecord() { Reset(); }
  void Reset() {
    bytes.fill(0);
    for (int j = 0; j < kSlots; ++j) {
      SetKind(j, 1);
      SetWidth(j, 1);
    }
  }
  int32_t X1(int j) const { return I32(1 + 4 * j); }
  void SetX1(int j, int32_t v) { SetI32(1 + 4 * j, v); }
  int32_t Y1(int j) const { return I32(2309 + 4 * j); }
  void SetY1(int j, int32_t v) { SetI32(2309 + 4 * j, v); }
  int32_t X2(int j) const { return I32(4617 + 4 * j); }
  void SetX2(int j, int32_t v) { SetI32(4617 + 4 * j, v); }
  int32_t Y2(int j) const { return I32(6925 + 4 * j); }
  void SetY2(int j, int32_t v) { SetI32(6925 + 4 * j, v); }
  int16_t Colour(int j) const { return I16(9233 + 2 * j); }
  void SetColour(int j, int16_t v) { SetI16(9233 + 2 * j, v); }
  int16_t Kind(int j) const { return I16(10387 + 2 * j); }
  void SetKind(int j, int16_t v) { SetI16(10387 + 2 * j, v); }
  int16_t Width(int j) const { return I16(11541 + 2 * j); }
  void SetWidth(int j, int16_t v) { SetI16(11541 + 2 * j, v); }
  int16_t OffsetX() const { return I16(12695); }
  void SetOffsetX(int16_t v) { SetI16(12695, v); }
  int16_t OffsetY() const { return I16(12697); }
  void SetOffsetY(int16_t v) { SetI16(12697, v); }
  void SetSlot(int j, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t kind, int16_t width = 1,
               int16_t colour = 0) {
    SetX1(j, x1);
    SetY1(j, y1);
    SetX2(j, x2);
    SetY2(j, y2);
    SetKind(j, kind);
    SetWidth(j, width);
    SetColour(j, colour);
  }
};

struct NameListRecord : records::FixedRecord<54> {
  NameListRecord() {
    bytes.fill(0);
    Blank(1, 40);
  }
  std::string Name() const { return Text(1, 40); }
  void SetName(std::string_view v) { SetText(1, 40, v); }
};

struct State {
  SheetArchiveRecord SheetBuffer;
  SheetArchiveRecord ScanBuffer;
  SheetLayoutRecord LayoutBuffer;
  SheetLineRecord LineBuffer;
  NameListRecord NameBuffer;
  records::RecipeSheetRecord HandoffBuffer;
  records::DyeMasterRecord DyeBuffer;
  std::string SearchText;
  int16_t SearchField = 0;
  std::array<int32_t, 31> SearchHits{};
  int16_t NameListNo = 0;
  std::string ChosenName;
};
State& G();
void Reset();

// k<yy><mm>.dat of a year 2005..2105 and month 0..12 (month 0 in c:\sindl), empty otherwise.
std::string SheetPath(int year, int month);
std::string NameListPath(int list);

// op 0 count (an empty month file is deleted after counting), 1 read into SheetBuffer, 2 write
// SheetBuffer (record >= 1), 3 delete. Month 0 is created with 18 blank records. A year outside
// 2005..2105 or a month outside 0..12 does nothing (true).
bool SheetArchiveFile(int16_t op, int32_t& record, int16_t year, int16_t month);
// op 0 count, 1 read into ScanBuffer, 4 search SearchField for SearchText (newest first, up to
// 27 hits into SearchHits 1..27; pending events run every 21 records).
bool SheetScanFile(int16_t op, int32_t& record, int16_t year, int16_t month);
// Layouts and line sets 1..18; a new file is written with 18 default records, a short one is
// filled up to 18 with default records, keeping those it has.
bool SheetLayoutFile(int16_t op, int16_t& layout);
bool SheetLineFile(int16_t op, int16_t& layout);
// Name list NameListNo, entries 1..1200 (filled up as the layouts).
bool NameListFile(int16_t op, int16_t& record);
// The newest hand-over into HandoffBuffer; the file is deleted after reading when it holds
// 1000 records or more. A missing file counts 0.
bool RecipeHandoffFile(int16_t& count);
// result := first master record whose trimmed code equals the code, without regard to case.
bool FindDye(int16_t& result, const std::string& code);

}  // namespace p235
