// Configuration stores, the machine configuration loader, the pipe-hole file and the
// calibration histories.
#include "prod_fixture.h"

using prodtables::T;

TEST_F(Production, StoreIsCreatedWithItsBlankRowsAndReadsBlankPastTheEnd) {
  // Operation 0 creates the store if needed and hands back its row count through the row argument,
  // which therefore has to be a variable.
  int16_t op = 0, row = 0, store = 44;
  ASSERT_TRUE(QZQZ::ConfigStoreFile(op, row, store));
  EXPECT_EQ(row, 100);
  const auto path = files::Map("D:\\di2zi\\DATM\\No.1_45.DAT");
  ASSERT_TRUE(std::filesystem::exists(path));
  // 100 rows of 20 bytes each, with no line ends between them.
  EXPECT_EQ(std::filesystem::file_size(path), 2000u);
  op = 1;
  row = 150;
  // The shared row buffer is filled first, so that blanks afterwards prove the read replaced its
  // content.
  QZQZ::G().ConfigStoreRow = "junk";
  ASSERT_TRUE(QZQZ::ConfigStoreFile(op, row, store));
  EXPECT_EQ(QZQZ::G().ConfigStoreRow, std::string(20, ' '));
  // A write past the end extends the store; rows in between stay blank.
  QZQZ::G().ConfigStoreRow = "12";
  // Operation 2 writes the shared row buffer. Store 88 has not been used yet in this test, so this
  // write also has to create it, up to row 108.
  op = 2;
  row = 108;
  store = 88;
  ASSERT_TRUE(QZQZ::ConfigStoreFile(op, row, store));
  op = 0;
  ASSERT_TRUE(QZQZ::ConfigStoreFile(op, row, store));
  EXPECT_EQ(row, 108);
  EXPECT_EQ(QZQZ::StoreNumber(88, 108, 3), 12);
  EXPECT_EQ(QZQZ::StoreNumber(88, 60, 3), 0);
}

TEST_F(Production, StorePathsFollowLineAndFolder) {
  // The file number is the store number plus one: store 11 is file 12.
  EXPECT_EQ(QZQZ::ConfigStorePath(11), "D:\\di2zi\\DATM\\No.1_12.DAT");
  QZQZ::G().LineNumber = 2;
  QZQZ::G().BaseFolder = "D:\\di2zi2";
  EXPECT_EQ(QZQZ::ConfigStorePath(88), "D:\\di2zi2\\DATM\\No.2_89.DAT");
  // A calibration history uses its own number unchanged, padded to two digits, so 3 gives 03.
  EXPECT_EQ(QZQZ::CalibrationHistoryPath(3), "D:\\di2zi2\\DATM\\TWNo.2_03.DAT");
}

TEST_F(Production, DefaultsFromAnEmptyFolder) {
  QZQZ::LoadMachineConfig();
  const auto& t = T();
  EXPECT_EQ(t.MachineMode, 1);
  EXPECT_EQ(t.BucketCount, 1);
  EXPECT_EQ(t.PipeCount, 9);
  EXPECT_EQ(t.TankLowLevel, 90);
  EXPECT_EQ(t.TankHighLevel, 150);
  EXPECT_EQ(t.DrainPosition, 15);
  EXPECT_EQ(t.EmptyBucketWeight, 10);
  EXPECT_EQ(t.BottomWaterPercent, 50);
  EXPECT_EQ(t.DefaultTypeSelection, "D");
  EXPECT_EQ(t.MaxWeighingText, "12000");
  EXPECT_EQ(t.PipeParkTable[0], 760);
  EXPECT_EQ(t.PipeRestTable[0], 970);
  EXPECT_EQ(t.MinimumClearance, 2);
  EXPECT_EQ(t.StepperAxisCount, 7);
  EXPECT_EQ(t.MeteringPortTable[1], 10);
  EXPECT_EQ(t.MeteringPortTable[2], 300);
  EXPECT_EQ(t.MeteringPortTable[5], 0.75f);
  EXPECT_EQ(t.MeteringPortTable[10], 120);
  // Loading from an empty folder also creates the files it reads, among them store 11 as
  // No.1_12.DAT.
  for (const char* f : {"No.1_12.DAT", "No.1_21.DAT", "No.1_22.DAT", "No.1_45.DAT", "No.1_57.DAT", "No.1_58.DAT", "No.1_89.DAT", "Thhzz.dat"})
    EXPECT_TRUE(std::filesystem::exists(files::Map(std::string("D:\\di2zi\\DATM\\") + f))) << f;
}

TEST_F(Production, ClampsOfTheMachineConfiguration) {
  struct Case {
    int16_t row;
    std::string value;
    std::function<double()> read;
    double expected;
  } cases[] = {
      {24, "5", [] { return T().PipeCount; }, 5},
      {24, "0", [] { return T().PipeCount; }, 9},
      {24, "15", [] { return T().PipeCount; }, 12},
      {17, "200", [] { return T().TankLowLevel; }, 120},
      {17, "50", [] { return T().TankLowLevel; }, 80},
      {18, "100", [] { return T().TankHighLevel; }, 130},
      {22, "0", [] { return T().DrainPosition; }, 15},
      {22, "7", [] { return T().DrainPosition; }, 7},
      {44, "5000", [] { return T().EmptyBucketWeight; }, 3000},
      {45, "500", [] { return T().PipeParkTable[0]; }, 600},
      {46, "1200", [] { return T().PipeRestTable[0]; }, 1100},
      {47, "9", [] { return T().MinimumClearance; }, 4.5},
      {8, "7", [] { return T().MachineMode; }, 1},
      {11, "9", [] { return T().BucketWashChoice; }, 5},
      {14, "99", [] { return T().BottomWaterPercent; }, 80},
  };
  // Each value is written, loaded and then blanked, so a case sees defaults in the other rows. A
  // zero can mean the default rather than the lower limit: row 24 gives 9 pipes for 0 but 12 for
  // 15.
  for (const auto& c : cases) {
    Store(44, c.row, c.value);
    QZQZ::LoadMachineConfig();
    EXPECT_DOUBLE_EQ(c.read(), c.expected) << "row " << c.row << " = " << c.value;
    Store(44, c.row, "");
  }
}

TEST_F(Production, BucketCountDependsOnTheMachineMode) {
  Store(44, 15, "8");
  Store(44, 8, "1");
  QZQZ::LoadMachineConfig();
  // Mode 1 always has one bucket, so the stored 8 has no effect until the mode changes.
  EXPECT_EQ(T().BucketCount, 1);
  Store(44, 8, "2");
  QZQZ::LoadMachineConfig();
  EXPECT_EQ(T().BucketCount, 8);
}

TEST_F(Production, HoleWithAnyCoordinateBelowOneHasNone) {
  // A row holds X, Y and Z in fields of six characters. Here only Z is 0, yet X and Y must be
  // dropped too.
  Store(57, 5, "  1200  2400     0");
  Store(57, 6, "  1200  2400   300");
  Store(57, 7, " 40000  2400   300");
  QZQZ::LoadMachineConfig();
  EXPECT_EQ(T().HoleXTable[4], 0);
  EXPECT_EQ(T().HoleYTable[4], 0);
  // Z is indexed by the row number itself, while X and Y use the row number less one. This cell
  // therefore belongs to row 5, and row 6 has its Z in cell 6 but its X and Y in cell 5.
  EXPECT_EQ(T().HoleZTable[5], 0);
  EXPECT_EQ(T().HoleXTable[5], 1200);
  EXPECT_EQ(T().HoleYTable[5], 2400);
  EXPECT_EQ(T().HoleZTable[6], 300);
  EXPECT_EQ(T().HoleXTable[6], 0);  // above 32000 counts as 0
}

TEST_F(Production, BalanceAndPortParameters) {
  Store(44, 6, "2");
  Store(22, 1, "2");     // interval, above 1.5
  Store(22, 3, "-1");    // minus flag
  Store(22, 4, "2");     // decimals
  Store(22, 5, "0");     // tolerance 0 -> 0.1
  Store(22, 8, "5");
  Store(22, 9, "0.02");
  // Row 14 is (2 - 1) * 10 + 4, the decimals of balance 2.
  Store(22, 14, "1.5");  // balance 2: a fraction keeps the format
  Store(34, 4, "0.5");
  Store(34, 8, "1");
  Store(34, 9, "900");
  // Each character of this row and the next is one flag, counted from 1: "01" leaves flag 1 off
  // and sets flag 2.
  Store(21, 100, "01");
  Store(21, 101, "101");
  Store(20, 3, "1");
  // Assigned holes are numbered from 1 and the marks from 0, so hole 17 sets mark 16 and hole 181
  // sets mark 180.
  Store(56, 1, "  17");
  Store(88, 100, "181");
  QZQZ::LoadMachineConfig();
  const auto& t = T();
  EXPECT_EQ(t.BalanceTable[7], 1.5f);
  EXPECT_FLOAT_EQ(t.BalanceTable[5], 0.1f);
  EXPECT_EQ(t.BalanceMinusFlags[1], 1);
  EXPECT_EQ(t.BalanceDisplayFormats[1], "######0.00");
  EXPECT_EQ(t.BalanceDisplayFormats[2], "");
  EXPECT_EQ(t.DeliverySettings[12], 2);
  EXPECT_EQ(t.DeliverySettings[8], 5);
  EXPECT_FLOAT_EQ(t.DeliverySettings[9], 0.02f);
  EXPECT_FLOAT_EQ(t.MeteringPortTable[4], 0.2f);
  EXPECT_EQ(t.MeteringPortTable[8], 1);
  EXPECT_EQ(t.MeteringPortTable[9], 600);
  EXPECT_EQ(t.ManualSwitchFlags[1], 0);
  EXPECT_EQ(t.ManualSwitchFlags[2], 1);
  EXPECT_EQ(t.PositionEnableFlags[1], 1);
  EXPECT_EQ(t.PositionEnableFlags[2], 0);
  EXPECT_EQ(t.PositionEnableFlags[3], 1);
  EXPECT_EQ(t.PipeLockTable[3], 1);
  EXPECT_EQ(t.AssignedHoleMarks[16], '1');
  EXPECT_EQ(t.AssignedHoleMarks[180], '1');
  // The count shows that no other hole was marked by mistake.
  EXPECT_EQ(std::count(t.AssignedHoleMarks.begin(), t.AssignedHoleMarks.end(), '1'), 2);
}

TEST_F(Production, StirStampsAgeOnTheCalendar) {
  struct Case {
    text::DateTime now;
    std::string stamp;
    float elapsed;  // seconds since the stir as the cycle reckons it
  } cases[] = {
      {{2024, 3, 15, 14, 0, 0, 0}, "031543200", 7200},
      {{2024, 3, 16, 6, 0, 0, 0}, "031543200", 64800},
      {{2024, 4, 1, 6, 0, 0, 0}, "033143200", 64800},   // across a month end
      {{2023, 3, 1, 6, 0, 0, 0}, "022843200", 64800},   // a common year's February
      {{2024, 1, 1, 6, 0, 0, 0}, "123143200", 64800},   // across a year end
  };
  for (const auto& c : cases) {
    // The clock must be set before the load, which turns the stamp into a start time. A stamp is
    // month, day and seconds of the day, without a year: 0315 and 43200 is noon on 15 March, so at
    // 06:00 the next day 43200 + 21600 = 64800 seconds have passed.
    app_->SetClock(c.now);
    Store(35, 1, c.stamp);
    QZQZ::LoadMachineConfig();
    EXPECT_FLOAT_EQ(prodtables::Elapsed(T().MeteringPortTable[6]), c.elapsed) << c.stamp << " " << c.now.day;
  }
  // Two days old: a whole day, whatever the time of day.
  app_->SetClock({2024, 3, 20, 6, 0, 0, 0});
  Store(35, 1, "031543200");
  QZQZ::LoadMachineConfig();
  // The cell itself is read here, without Elapsed: a stamp this old is stored as the fixed value
  // 86400.
  EXPECT_EQ(T().MeteringPortTable[6], 86400);
}

TEST_F(Production, HistoryStampAgeInHours) {
  app_->SetClock({2023, 1, 15, 10, 20, 0, 0});
  // The first 12 characters are left blank for the time stamp, which the write fills in from the
  // clock.
  QZQZ::G().CalibrationHistoryRow = std::string(12, ' ') + "  1.000  2.000";
  int32_t row = 0;
  ASSERT_TRUE(QZQZ::CalibrationHistoryFile(2, row, 1));
  ASSERT_TRUE(QZQZ::CalibrationHistoryFile(0, row, 1));
  EXPECT_EQ(row, 1);
  app_->SetClock({2023, 3, 1, 10, 50, 0, 0});
  float hours = 0;
  QZQZ::HoursSinceStamp(1, 1, hours);
  // From 15 January 10:20 to 1 March 10:50 is 45 days and 30 minutes: 45 * 24 + 0.5 = 1080.5
  // hours.
  EXPECT_FLOAT_EQ(hours, 1080.5f);
  QZQZ::HoursSinceStamp(7, 1, hours);  // no such row
  EXPECT_EQ(hours, 99999);
  // Twelve years come to more than 106000 hours, so the age stops at 99999, the value also given
  // for a row that does not exist.
  app_->SetClock({2035, 3, 1, 10, 50, 0, 0});
  QZQZ::HoursSinceStamp(1, 1, hours);
  EXPECT_EQ(hours, 99999);
}

TEST_F(Production, EmptyHistoryLeavesNoFile) {
  int32_t row = 5;
  // Reading a missing history succeeds with a blank row of 30 characters and, unlike reading a
  // configuration store, creates nothing.
  ASSERT_TRUE(QZQZ::CalibrationHistoryFile(1, row, 4));
  EXPECT_EQ(QZQZ::G().CalibrationHistoryRow, std::string(30, ' '));
  EXPECT_FALSE(std::filesystem::exists(files::Map(QZQZ::CalibrationHistoryPath(4))));
}

TEST_F(Production, PipeHoleFileKeepsTwoHundredRows) {
  QZQZ::G().PipeHoleValue = 85;
  ASSERT_TRUE(QZQZ::PipeHoleFile(2, 3, 0));
  // 200 rows of two bytes each: writing row 3 alone already creates the file at its full size.
  EXPECT_EQ(std::filesystem::file_size(files::Map("D:\\di2zi\\DATM\\xyz0.DAT")), 400u);
  // Cleared so that the 85 below can only come from the file.
  QZQZ::G().PipeHoleValue = 0;
  ASSERT_TRUE(QZQZ::PipeHoleFile(1, 3, 0));
  EXPECT_EQ(QZQZ::G().PipeHoleValue, 85);
  // Operation 5 resets the file, after which row 3 reads 0 again.
  ASSERT_TRUE(QZQZ::PipeHoleFile(5, 0, 0));
  ASSERT_TRUE(QZQZ::PipeHoleFile(1, 3, 0));
  EXPECT_EQ(QZQZ::G().PipeHoleValue, 0);
}

TEST_F(Production, BalanceWeightsAtExit) {
  T().BalanceTable[10] = 123.456f;
  T().BalanceTable[50] = -2;
  app_->SetClock({2024, 5, 6, 7, 8, 0, 0});
  ASSERT_TRUE(QZQZ::SaveBalanceWeights(9));
  // Called for its side effect: it leaves the raw text of the row in ConfigStoreRow, where the
  // exact layout can be compared.
  QZQZ::StoreNumber(23, 1, 20);
  // The weight is rounded to two decimals, filled with zeros to ten characters and padded with
  // spaces to the row width of 20.
  EXPECT_EQ(QZQZ::G().ConfigStoreRow, "0000123.46          ");
  QZQZ::StoreNumber(23, 100, 20);
  // Row 100 records the time of saving to the minute in 12 digits, then the argument 9
  // right-aligned in the remaining 8 columns.
  EXPECT_EQ(QZQZ::G().ConfigStoreRow, "202405060708       9");
}
