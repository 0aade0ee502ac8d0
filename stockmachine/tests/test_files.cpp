// The record files: queue pre-fill and occupancy, log purge, dye master searches, hour clock,
// stock amounts per recipe line.
#include <gtest/gtest.h>

#include "stock_fixture.h"

namespace {
// Writes record n with its (concentration, bottle) pairs packed from entry 1 upward, so a test
// that needs a later entry filled on its own, such as 5 or 6, builds the record by hand. The
// ASSERT here ends only this helper, not the calling test.
void DyeMaster(int n, const std::string& code, std::initializer_list<std::pair<float, int16_t>> entries,
               const char* kind = "D", const char* unit = "%") {
  records::DyeMasterRecord r;
  r.SetCode(code);
  r.SetKind(kind);
  r.SetUnit(unit);
  int e = 1;
  for (auto [c, b] : entries) {
    r.SetConcentration(e, c);
    r.SetBottle(e, b);
    ++e;
  }
  files::RecordFile f(W901::kDyeMaster, r.kLength);
  ASSERT_TRUE(f.Write(n, r.data()));
}
}  // namespace

TEST_F(StockMachine, MissingQueuesArePreFilledAndShortOnesExtended) {
  int16_t n = 0, err = 0;
  W901::JobQueueFile(0, n, 0, 0, 0, err);
  EXPECT_EQ(n, 4608);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(files::FileLen(W901::kMainQueue), 4608LL * 872);
  EXPECT_EQ(files::FileLen(W901::kWaitingQueue), 4608LL * 872);
  // A short main queue keeps its jobs when extended.
  files::DeleteFile(W901::kMainQueue);
  records::JobRecord job;
  job.SetJobCode("K-100");
  // Writing only record 100 leaves a file 100 records long; the read below must extend it to 4608
  // without losing that job.
  files::RecordFile main(W901::kMainQueue, 872);
  ASSERT_TRUE(main.Write(100, job.data()));
  n = 100;
  W901::JobQueueFile(1, n, 0, 0, 0, err);
  EXPECT_EQ(text::Trim(W901::G().Job.JobCode()), "K-100");
  EXPECT_EQ(files::FileLen(W901::kMainQueue), 4608LL * 872);
  // Occupancy: a group whose only job is at tray 8, position 24; a group of blank names.
  W901::G().Job.SetJobCode("LAST");
  // Record 576, the last of group 3 (385..576): a scan that stops short of a group's end would
  // report it empty.
  n = 2 * 192 + 192;
  W901::JobQueueFile(2, n, 0, 0, 0, err);
  W901::G().Job.SetJobCode("");
  W901::G().Job.SetMaterial("cotton");
  // Record 581, in group 4. It has a material but no job code, and the expected colour 8 shows
  // that the code alone decides occupancy.
  n = 3 * 192 + 5;
  W901::JobQueueFile(2, n, 0, 0, 0, err);
  W901::JobQueueFile(4, n, 0, 0, 0, err);
  const auto& colours = W901::G().MainQueueGroupColours;
  EXPECT_EQ(colours[1], 15);  // record 100
  EXPECT_EQ(colours[2], 8);
  EXPECT_EQ(colours[3], 15);
  EXPECT_EQ(colours[4], 8);
  EXPECT_EQ(err, 0);
  // Blanking a range, the actual amounts only, and a record out of range.
  n = 1;
  W901::G().Job.SetJobCode("A");
  W901::G().Job.SetActualAmount(3, "0000.50000");
  W901::JobQueueFile(2, n, 0, 0, 0, err);
  W901::JobQueueFile(0, n, -4, 1, 1, err);
  // n is set again because mode 0 also returns the record count through it, as in the first call.
  n = 1;
  W901::JobQueueFile(1, n, 0, 0, 0, err);
  EXPECT_EQ(W901::G().Job.ActualAmount(3), std::string(10, ' '));
  EXPECT_EQ(text::Trim(W901::G().Job.JobCode()), "A");
  // Third argument 3 blanks whole records 1..100, so K-100 at the end of the range goes too, while
  // -4 above cleared just the actual amounts and kept code A.
  W901::JobQueueFile(0, n, 3, 1, 100, err);
  n = 100;
  W901::JobQueueFile(1, n, 0, 0, 0, err);
  EXPECT_EQ(text::Trim(W901::G().Job.JobCode()), "");
  EXPECT_EQ(err, 0);
  n = 4609;
  W901::JobQueueFile(1, n, 0, 0, 0, err);
  EXPECT_EQ(err, -9999);
}

TEST_F(StockMachine, LogPurgeRemovesTheTenDaysAfterToday) {
  app_->SetClock(text::DateTime{2024, 3, 25, 8, 0, 0, 0});
  for (int d = 1; d <= 31; ++d) files::AppendBytes(W901::DailyLogPath(d), std::string(150, '\0'));
  int32_t r = 0;
  ASSERT_TRUE(W901::DailyLogFile(-9, r, 0));
  for (int d = 1; d <= 31; ++d) {
    // From 25 March the ten days are 26..31 (six) and, past the month's end, 1..4 (four).
    const bool removed = d >= 26 || d <= 4;
    EXPECT_EQ(files::Exists(W901::DailyLogPath(d)), !removed) << d;
  }
  EXPECT_EQ(W901::DailyLogPath(4), "c:\\VESKDAT\\AD04DAT");
}

TEST_F(StockMachine, AppendedLogRecordsDoNotCarryTheViewersRead) {
  W901::G().DailyLogAppend.SetStationValue(1, 7);
  int32_t r = 0;
  W901::DailyLogFile(2, r, 0);
  // Reading and appending use separate buffers; if the append took its record from this one, the
  // 99 would turn up in record 2.
  W901::G().DailyLog.SetStationValue(2, 99);  // what a viewer read
  W901::G().DailyLogAppend.SetStationValue(1, 8);
  W901::DailyLogFile(2, r, 0);
  EXPECT_EQ(r, 2);
  int32_t n = 2;
  W901::DailyLogFile(1, n, 15);
  EXPECT_EQ(W901::G().DailyLog.StationValue(2), 0);
  EXPECT_EQ(W901::G().DailyLog.Hour(), "09");
}

TEST_F(StockMachine, DyeMasterSearches) {
  DyeMaster(3, "Red-3B", {{1.0f, 31}});
  DyeMaster(5, "BLUE", {{1, 11}, {0, 12}});
  records::DyeMasterRecord r9;
  r9.SetCode("YELLOW");
  r9.SetConcentration(6, 1.5f);
  r9.SetBottle(6, 12);
  files::RecordFile(W901::kDyeMaster, 256).Write(9, r9.data());
  // Record 265 lies beyond the range the code search covers, so LATE is expected to give 0 like an
  // unknown code.
  DyeMaster(265, "LATE", {{1, 40}});
  struct Case {
    std::string key;
    int16_t record;
  } cases[] = {{"  red-3b ", 3}, {"blue", 5}, {"LATE", 0}, {"none", 0}};
  for (const Case& c : cases) {
    // Starts at -1 so that the 0 of a failed search must have been written by the call.
    int16_t n = -1;
    std::string key = c.key;
    float unused = 0;
    W901::DyeMasterFile(7, n, key, unused);
    EXPECT_EQ(n, c.record) << c.key;
  }
  // Bottle 12 stands in two records: BLUE has it at concentration 0, which the search passes over,
  // so YELLOW's entry 6 answers.
  int16_t bottle = 12;
  std::string code = "unchanged";
  float conc = -1;
  W901::DyeMasterFile(8, bottle, code, conc);
  EXPECT_EQ(text::Trim(code), "YELLOW");
  EXPECT_FLOAT_EQ(conc, 1.5f);
  // No record has bottle 77, and the caller's code must then stay as it was.
  bottle = 77;
  code = "unchanged";
  W901::DyeMasterFile(8, bottle, code, conc);
  EXPECT_EQ(code, "unchanged");
}

TEST_F(StockMachine, HourClockCountsRealTimeBetweenStamps) {
  app_->SetClock(text::DateTime{2024, 2, 28, 12, 0, 0, 0});
  float stamp = 0, elapsed = -1;
  // A stamp of 0 means not yet started: the call sets the stamp and leaves elapsed alone.
  W902::ElapsedHours(stamp, elapsed);
  EXPECT_EQ(elapsed, -1);
  EXPECT_FLOAT_EQ(stamp, static_cast<float>(W902::HoursOf(2024, 2, 28, 12, 0)));
  app_->SetClock(text::DateTime{2024, 2, 28, 13, 0, 0, 0});
  W902::ElapsedHours(stamp, elapsed);
  // The tolerance leaves room for the rounding of an hour count held in a float.
  EXPECT_NEAR(elapsed, 1, 0.13);
  // Across the leap day: 48 hours, not 24.
  app_->SetClock(text::DateTime{2024, 3, 1, 12, 0, 0, 0});
  // Still counted from the first stamp, 28 February 12:00, as the call at 13:00 did not move it;
  // from 13:00 the result would be 47.
  W902::ElapsedHours(stamp, elapsed);
  EXPECT_NEAR(elapsed, 48, 0.13);
}

TEST_F(StockMachine, StockAmountsPerRecipeLine) {
  DyeMaster(1, "D1", {{10, 31}, {2, 32}, {0.5f, 33}});
  DyeMaster(2, "D2", {{10, 41}, {0.5f, 42}});
  DyeMaster(3, "AUX", {{10, 51}}, "A", "g/l");
  DyeMaster(4, "D4", {{10, 61}, {0, 62}, {1, 63}});
  records::DyeMasterRecord r5;
  r5.SetCode("D5");
  r5.SetKind("D");
  r5.SetUnit("%");
  r5.SetConcentration(5, 150);
  r5.SetBottle(5, 70);
  files::RecordFile(W901::kDyeMaster, 256).Write(5, r5.data());
  // For % the quantity is amount x goods / concentration: 0.5 x 10000 / 10 = 500. For g/l it is
  // amount x bath / (10 x concentration): 2 x 200 / 100 = 4. D2 would need just 0.1 from its 10 %
  // bottle, below the minimum, so the 0.5 % bottle is chosen and gives 2.
  struct Case {
    std::string code;
    float amount, goods, bath;
    int16_t preferred, bottle;
    float quantity;
    std::string unit;
  } cases[] = {
      {"D1", 0.5f, 10000, 0, 0, 31, 500, "%"},
      {"D2", 0.1f, 10, 0, 0, 42, 2, "%"},
      {"AUX", 2, 0, 200, 0, 51, 4, "g/l"},
      {"D4", 0.5f, 1000, 0, 2, 61, 50, "%"},   // preferred entry of concentration 0: automatic
      {"D4", 0.5f, 1000, 0, 3, 63, 500, "%"},  // preferred entry: no minimum applies
      {"D5", 1, 1000, 0, 0, 0, 0, "%"},        // entry 5 above 100 %: never
      {"none", 1, 1000, 0, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    std::string type, unit, stored;
    // In and out: the preferred entry number goes in (0 for automatic), the chosen bottle number
    // comes out, 0 when none fits.
    int16_t bottle = c.preferred;
    float conc = -1, q = -1;
    W901::LineDispenseAmount(c.code, c.amount, c.goods, c.bath, type, unit, stored, bottle, conc, q);
    EXPECT_EQ(bottle, c.bottle) << c.code << " " << c.preferred;
    EXPECT_NEAR(q, c.quantity, 1e-3) << c.code;
    EXPECT_EQ(unit, c.unit) << c.code;
  }
}

TEST_F(StockMachine, RecordsWrittenPastTheEndLeaveZeroRecordsBetween) {
  Position(2, 381, 7, 8);
  int16_t n = 0;
  W901::PositionFile(0, n, 2);
  EXPECT_EQ(n, 381);
  n = 350;
  W901::PositionFile(1, n, 2);
  // Records 350 and 370 were never written themselves; reading them must overwrite the shared
  // Position buffer with zeros.
  EXPECT_EQ(W901::G().Position.Value(1), 0);
  n = 370;
  W901::PositionFile(1, n, 2);
  EXPECT_EQ(W901::G().Position.Value(2), 0);
}
