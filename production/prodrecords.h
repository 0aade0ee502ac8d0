// Record formats of the production machine's files (the two-unit program reads the same).
// Byte positions are 1-based as in the format tables; Integer 2 bytes, Long and Single 4,
// little-endian; text in code page 950 on disk.
#pragma once
#include "common/records/fixedrecord.h"

namespace prodrecords {

// <base>\DAT\ADD20.DAT: one row per station.
struct StockSolutionRecord : records::FixedRecord<80> {
  // Blanks the text spans 21-40, 53-72 and 73-80; the last has no accessor here. Bytes 1-20 and
  // 41-52 stay as the base class leaves them.
  StockSolutionRecord() {
    Blank(21, 20);
    Blank(53, 20);
    Blank(73, 8);
  }
  std::string Date() const { return Text(21, 20); }
  std::string Name() const { return Text(53, 20); }
};

// <base>\DAT\totoxx.dat: a usage-log month and row that matched a search.
struct SearchHitRecord : records::FixedRecord<10> {
  // Only the month is text. The row number follows it directly at bytes 7-10, which fills the
  // 10-byte record.
  SearchHitRecord() { Blank(1, 6); }
  std::string Month() const { return Text(1, 6); }
  void SetMonth(std::string_view v) { SetText(1, 6, v); }
  int32_t Row() const { return I32(7); }
  void SetRow(int32_t v) { SetI32(7, v); }
};

// <base>\DATM\Thhzz.dat: chemical master, at least 600 rows; a blank row has concentration 100.
struct ChemicalMasterRecord : records::FixedRecord<168> {
  // The spans step around the number fields: concentration at 29-32, station at 98-99 and station
  // value at 126-127. A number must stay out of Blank, since two space bytes read as an Integer
  // give 8224. The concentration is then set explicitly, so a row that was never filled in reads
  // as 100 and not as zero.
  ChemicalMasterRecord() {
    Blank(1, 20);
    Blank(33, 3);
    Blank(36, 54);
    Blank(102, 24);
    Blank(128, 41);
    SetConcentration(100);
  }
  std::string Code() const { return Text(1, 20); }
  void SetCode(std::string_view v) { SetText(1, 20, v); }
  float Concentration() const { return F32(29); }
  void SetConcentration(float v) { SetF32(29, v); }
  // Unit and Type are single characters at 33 and 34; the constructor's three-byte span also
  // covers byte 35, which has no accessor.
  std::string Unit() const { return Text(33, 1); }
  void SetUnit(std::string_view v) { SetText(33, 1, v); }
  std::string Type() const { return Text(34, 1); }
  void SetType(std::string_view v) { SetText(34, 1, v); }
  // The name takes 36-85, while the blanked span runs on to byte 89.
  std::string Name() const { return Text(36, 50); }
  void SetName(std::string_view v) { SetText(36, 50, v); }
  int16_t Station() const { return I16(98); }
  void SetStation(int16_t v) { SetI16(98, v); }
  std::string ShortName() const { return Text(102, 24); }
  int16_t StationValue() const { return I16(126); }
  void SetStationValue(int16_t v) { SetI16(126, v); }
};

// <base>\DATM\T<yyyymm>.dat: usage log of a month.
struct UsageLogRecord : records::FixedRecord<176> {
  // Blanks 1-70, 83-137 and 154-176. Bytes 71-82 and 138-153 are left out of the blanking, so a
  // new field placed there starts with what the base class puts in it.
  UsageLogRecord() {
    Blank(1, 70);
    Blank(83, 55);
    Blank(154, 23);
  }
  std::string Code() const { return Text(1, 20); }
  void SetCode(std::string_view v) { SetText(1, 20, v); }
  std::string Stamp() const { return Text(83, 6); }  // day, hour, minute
};

// <base>\DAT3\GN12AS<line>.12: twelve values of the metering-output test screen.
struct OutputTestValuesRecord : records::FixedRecord<48> {
  // The index i runs from 1 to 12 and is not checked here: i = 1 reads bytes 1-4 and i = 12 reads
  // 45-48, the end of the record.
  float Value(int i) const { return F32(static_cast<size_t>(1 + 4 * (i - 1))); }
  void SetValue(int i, float v) { SetF32(static_cast<size_t>(1 + 4 * (i - 1)), v); }
};

// <base>\DAT3\GNEP<nn>.888: one line of 80 characters.
struct NoteLineRecord : records::FixedRecord<80> {
  NoteLineRecord() { Blank(1, 80); }
  std::string Line() const { return Text(1, 80); }
  void SetLine(std::string_view v) { SetText(1, 80, v); }
};

// <base>\DAT3\GNEPP.777: one printed item of the recipe sheet.
struct RecipePrintLayoutRecord : records::FixedRecord<80> {
  RecipePrintLayoutRecord() { Blank(1, 60); }
  // Ten Integers follow the 60 characters of text: i = 1 lies at 61-62 and i = 10 at 79-80, the
  // last bytes of the record. The caller must keep i within 1 to 10.
  int16_t Value(int i) const { return I16(static_cast<size_t>(61 + 2 * (i - 1))); }
  void SetValue(int i, int16_t v) { SetI16(static_cast<size_t>(61 + 2 * (i - 1)), v); }
};

// <base>\DAT3\G<yyyymm>.666: a production recipe (all text), lines 1..15.
struct ProductionRecipeRecord : records::FixedRecord<932> {
  // The text takes 930 of the 932 bytes; the remaining two are left to SetCrLf for the line end,
  // so Blank must not reach them.
  ProductionRecipeRecord() {
    Blank(1, 930);
    SetCrLf();
  }
  std::string Code() const { return Text(1, 30); }
  void SetCode(std::string_view v) { SetText(1, 30, v); }
  // Twenty characters for each line: k = 1 starts at 125, k = 2 at 145 and k = 15 at 405, ending
  // at 424.
  std::string LineCode(int k) const { return Text(static_cast<size_t>(125 + 20 * (k - 1)), 20); }
  void SetLineCode(int k, std::string_view v) { SetText(static_cast<size_t>(125 + 20 * (k - 1)), 20, v); }
  std::string Target(int k) const { return Text(static_cast<size_t>(545 + 9 * (k - 1)), 9); }
  std::string Actual(int k) const { return Text(static_cast<size_t>(680 + 9 * (k - 1)), 9); }
  void SetActual(int k, std::string_view v) { SetText(static_cast<size_t>(680 + 9 * (k - 1)), 9, v); }
};

// <base>\DAT2\toabcd<p>.dat: the metering jobs of position p; rows k = 1..12.
struct ProductionJobRecord : records::FixedRecord<603> {
  // Each byte is either blanked here or belongs to a number field below. The gaps are 241-360
  // (stations, targets, actuals), 373-424 (station values, position, hole list row), 473-476
  // (recipe row), 497-520 (recipe lines), 551-554 (start time) and 561-566 (total, state). Whoever
  // moves a field must move these spans with it.
  ProductionJobRecord() {
    Blank(1, 240);
    Blank(361, 12);
    Blank(425, 48);
    Blank(477, 20);
    Blank(521, 30);
    Blank(555, 6);
    Blank(567, 37);
  }
  // The job is stored by column, not by row: all twelve codes, then all twelve stations, and so
  // on. Row k = 3 has its code at 41, station at 245, target at 273 and actual at 321. A k of 13
  // would run into the next column: Code(13) starts at 241, on the first station.
  std::string Code(int k) const { return Text(static_cast<size_t>(1 + 20 * (k - 1)), 20); }
  void SetCode(int k, std::string_view v) { SetText(static_cast<size_t>(1 + 20 * (k - 1)), 20, v); }
  int16_t Station(int k) const { return I16(static_cast<size_t>(241 + 2 * (k - 1))); }
  void SetStation(int k, int16_t v) { SetI16(static_cast<size_t>(241 + 2 * (k - 1)), v); }
  float Target(int k) const { return F32(static_cast<size_t>(265 + 4 * (k - 1))); }
  void SetTarget(int k, float v) { SetF32(static_cast<size_t>(265 + 4 * (k - 1)), v); }
  float Actual(int k) const { return F32(static_cast<size_t>(313 + 4 * (k - 1))); }
  void SetActual(int k, float v) { SetF32(static_cast<size_t>(313 + 4 * (k - 1)), v); }
  std::string Kind(int k) const { return Text(static_cast<size_t>(361 + (k - 1)), 1); }
  void SetKind(int k, std::string_view v) { SetText(static_cast<size_t>(361 + (k - 1)), 1, v); }
  float StationValue(int k) const { return F32(static_cast<size_t>(373 + 4 * (k - 1))); }
  void SetStationValue(int k, float v) { SetF32(static_cast<size_t>(373 + 4 * (k - 1)), v); }
  int16_t Position() const { return I16(421); }
  void SetPosition(int16_t v) { SetI16(421, v); }
  int16_t HoleListRow() const { return I16(423); }
  void SetHoleListRow(int16_t v) { SetI16(423, v); }
  // The finish stamp and the recipe month lie back to back at 461-466 and 467-472, the last twelve
  // bytes of the text span that the constructor blanks from 425.
  std::string FinishStamp() const { return Text(461, 6); }
  void SetFinishStamp(std::string_view v) { SetText(461, 6, v); }
  std::string RecipeMonth() const { return Text(467, 6); }
  void SetRecipeMonth(std::string_view v) { SetText(467, 6, v); }
  int32_t RecipeRow() const { return I32(473); }
  void SetRecipeRow(int32_t v) { SetI32(473, v); }
  int16_t RecipeLine(int k) const { return I16(static_cast<size_t>(497 + 2 * (k - 1))); }
  void SetRecipeLine(int k, int16_t v) { SetI16(static_cast<size_t>(497 + 2 * (k - 1)), v); }
  std::string RecipeCode() const { return Text(521, 30); }
  void SetRecipeCode(std::string_view v) { SetText(521, 30, v); }
  float StartTime() const { return F32(551); }
  void SetStartTime(float v) { SetF32(551, v); }
  std::string StartStamp() const { return Text(555, 6); }
  void SetStartStamp(std::string_view v) { SetText(555, 6, v); }
  float Total() const { return F32(561); }
  void SetTotal(float v) { SetF32(561, v); }
  int16_t State() const { return I16(565); }
  void SetState(int16_t v) { SetI16(565, v); }
};

// <base>\DAT2\qzn<pp><g>.dat: the rows of a job that lie in station group g.
struct DeliveryQueueRecord : records::FixedRecord<176> {
  // Again stored by column, with j from 1 to 12: stations 1-24, targets 25-72, actuals 73-120 and
  // a further Single for each j at 121-168. The two single values at 169 and 173 complete the 176
  // bytes. All the fields are numbers, so no constructor has to blank text.
  int16_t Station(int j) const { return I16(static_cast<size_t>(1 + 2 * (j - 1))); }
  void SetStation(int j, int16_t v) { SetI16(static_cast<size_t>(1 + 2 * (j - 1)), v); }
  float Target(int j) const { return F32(static_cast<size_t>(25 + 4 * (j - 1))); }
  void SetTarget(int j, float v) { SetF32(static_cast<size_t>(25 + 4 * (j - 1)), v); }
  float Actual(int j) const { return F32(static_cast<size_t>(73 + 4 * (j - 1))); }
  void SetActual(int j, float v) { SetF32(static_cast<size_t>(73 + 4 * (j - 1)), v); }
  float Fourth(int j) const { return F32(static_cast<size_t>(121 + 4 * (j - 1))); }
  void SetFourth(int j, float v) { SetF32(static_cast<size_t>(121 + 4 * (j - 1)), v); }
  // Water taken from water tank 1 for this record, added to the job's total when it finishes.
  float TankWater() const { return F32(169); }
  void SetTankWater(float v) { SetF32(169, v); }
  float StartTime() const { return F32(173); }
  void SetStartTime(float v) { SetF32(173, v); }
};

}  // namespace prodrecords
