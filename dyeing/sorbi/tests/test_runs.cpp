// Settings, programs, set-points and pulses, the temperature log, the run-state snapshot, the
// run history and the position finders.
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/tests/sorbi_fixture.h"

using namespace sorbi;

namespace {
// Stores a heating program under record n through the shared T().Program buffer, overwriting
// whatever the buffer held. Segments count from 1 while the vector counts from 0, and segments not
// listed keep the values of a fresh record.
void Program(int16_t n, const std::vector<std::pair<float, float>>& segments) {
  records::HeatingProgramRecord r;
  for (size_t i = 0; i < segments.size(); ++i) {
    r.SetMinutes(static_cast<int>(i + 1), segments[i].first);
    r.SetTemperature(static_cast<int>(i + 1), segments[i].second);
  }
  T().Program = r;
  int16_t mode = 2, record = n, error = 0;
  op777::HeatingProgramFile(mode, record, error);
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_EQ(error, 0);
}
}  // namespace

// Pots 1 and 8 are the two ends of the per-pot tables, so a wrong stride shows here. For pot 8 the
// last outer place is 16 * 7 + 16 = 128 and the first inner one 8 * 7 + 1 = 57.
TEST_F(Sorbi, BlankProcessSettingsGiveTheDefaults) {
  op777::LoadPotSettings();
  auto& t = T();
  for (int p : {1, 8}) {
    EXPECT_EQ(Ps(p, 1), 1);
    EXPECT_EQ(Ps(p, 3), 3);
    EXPECT_EQ(Ps(p, 4), 4);
    EXPECT_EQ(Ps(p, 5), 1);
    EXPECT_EQ(Ps(p, 6), 30);
    EXPECT_EQ(Ps(p, 7), 6);
    EXPECT_EQ(Ps(p, 8), 180);
    EXPECT_EQ(Ps(p, 9), 0);
    EXPECT_EQ(Ps(p, 10), 180);
    EXPECT_EQ(t.PotEnabled[static_cast<size_t>(p)], 0);
    EXPECT_EQ(t.TemperatureOffsets[static_cast<size_t>(p)], 0);
    EXPECT_EQ(t.PotOuterPositionTimesA[static_cast<size_t>(16 * (p - 1) + 16)], 180);
    EXPECT_EQ(t.PotInnerPositionTimes[static_cast<size_t>(8 * (p - 1) + 1)], 0);
  }
  int16_t count = 0;
  // Mode 0 returns the number of records through the second argument.
  ASSERT_TRUE(SORBI::SettingFile(0, count, 33));
  EXPECT_EQ(count, 200) << "an empty settings file is filled with its blank records";
}

// Each setting record is the pot number plus a fixed offset, so 2 + 95 is the program number of
// pot 2. Values outside the range are moved to its limit: 2 stirring minutes would be 120 s but
// load as 180, and rise rate 9 loads as 6. The 2 holding minutes are within range and become 120
// s.
TEST_F(Sorbi, ProcessSettingsAreLimitedAndTheProgramGivesTotalTopAndHolding) {
  Setting(33, 2 + 151, "2");   // stirring minutes of pot 2
  Setting(33, 2 + 159, "2");   // holding minutes
  Setting(33, 2 + 119, "9");   // rise rate
  Setting(33, 2 + 95, "3");    // program 3
  Setting(33, 1 + 95, "4");    // program 4 for pot 1
  Program(3, {{20, 50}, {15, 90}, {40, 95}, {10, 60}});
  Program(4, {{20, 95}, {15, 90}});
  op777::LoadPotSettings();
  auto& t = T();
  EXPECT_EQ(Ps(2, 8), 180);
  EXPECT_EQ(t.PotInnerPositionTimes[9], 120);
  EXPECT_EQ(Ps(2, 4), 6);
  // The total is the sum of the segment minutes, 20 + 15 + 40 + 10 = 85, and the top is the
  // highest segment temperature.
  EXPECT_EQ(Ps(2, 20), 85);
  EXPECT_EQ(Ps(2, 19), 95);
  EXPECT_EQ(Ps(2, 9), 40 - 60 * 15) << "top in segment 3 replaces the holding time";
  EXPECT_EQ(Ps(1, 9), 0) << "top in segment 1 keeps the loaded holding time";
  // The program tables hold 20 segments a pot, so pot 2 starts at index 21 and its third segment
  // is 23.
  EXPECT_EQ(t.PotProgramMinutes[20 + 3], 40);
}

// At 1200 s the run is 20 minutes old: segment 1 took 10, and 10 of the 20 minutes of segment 2
// have passed. The set-point is 60 + 38 * 10 / 20 = 79 and the slope 38 / 20 = 1.9 a minute.
TEST_F(Sorbi, SetPointFollowsTheSegmentAndSegmentOneStartsFromZero) {
  auto& t = T();
  const double now = Timer();
  // Pot 2: 10 min to 60, 20 min to 98; pot 1's program fills all 20 segments.
  for (int i = 1; i <= 20; ++i) t.PotProgramTemperatures[static_cast<size_t>(i)] = 77;
  t.PotProgramMinutes[21] = 10;
  t.PotProgramTemperatures[21] = 60;
  t.PotProgramMinutes[22] = 20;
  t.PotProgramTemperatures[22] = 98;
  Ps(2, 20) = 30;
  Ps(2, 12) = static_cast<float>(now - 1200);
  t.PotTransferNumbers[2] = 1;
  int16_t pot = 2;
  op777::UpdateSetPoint(pot);
  EXPECT_NEAR(Ps(2, 24), 79.0, 1e-3);
  EXPECT_NEAR(Ps(2, 30), 1.9, 1e-5);
  EXPECT_NEAR(Ps(2, 17), 10, 1e-3);
  EXPECT_NEAR(Ps(2, 26), 1200, 1e-2);
  Ps(2, 12) = static_cast<float>(now - 300);
  op777::UpdateSetPoint(pot);
  // Segment 1 has no predecessor and must start from 0. Index 20, just before pot 2's first
  // segment, belongs to pot 1 and holds 77; starting from it would give 68.5 at half time instead
  // of 60 * 5 / 10 = 30.
  EXPECT_EQ(Ps(2, 14), 0);
  EXPECT_NEAR(Ps(2, 24), 30, 1e-3);
}

// Segment 1 has no minutes, so the run goes straight to segment 2, which starts from 60. At 54
// degrees the start time is moved up to now and the set-point stays at 60. At 56 the minute that
// has passed counts: 38 / 20 = 1.9 degrees more.
TEST_F(Sorbi, SegmentTwoWaitsForACupInsideAndAPotNearTheTemperature) {
  auto& t = T();
  const double now = Timer();
  t.PotProgramMinutes[1] = 0;
  t.PotProgramTemperatures[1] = 60;
  t.PotProgramMinutes[2] = 20;
  t.PotProgramTemperatures[2] = 98;
  Ps(1, 20) = 20;
  Ps(1, 12) = static_cast<float>(now - 60);
  t.TemperatureFilterTable[10] = 54;
  t.PotInnerPositions[1] = static_cast<float>(now);
  int16_t pot = 1;
  op777::UpdateSetPoint(pot);
  EXPECT_NEAR(Ps(1, 12), now, 1e-2) << "6 degrees below: the run time starts again";
  EXPECT_EQ(Ps(1, 24), 60);
  t.TemperatureFilterTable[10] = 56;
  Ps(1, 12) = static_cast<float>(now - 60);
  op777::UpdateSetPoint(pot);
  EXPECT_NEAR(Ps(1, 24), 60 + 38 * 0.05, 1e-3);
}

// The deviation is taken against the set-point moved on by its slope: 60 + 1 = 61, less the
// measured 50, gives a pulse of 11. The link writes it in tenths, hence 110.
TEST_F(Sorbi, HeatingPulseOfTheLookAheadDeviation) {
  Prepared();
  Plug();
  PLC999& link = Start();
  // The timer is stopped so that the one QQ11A call below makes the only write to 1200.
  link.Timer1.SetInterval(0);
  auto& t = T();
  Ps(1, 14) = 40;
  Ps(1, 15) = 98;
  Ps(1, 24) = 60;
  Ps(1, 30) = 1;
  Ps(1, 7) = 6;
  Ps(1, 5) = 1;
  Ps(1, 4) = 4;
  Ps(1, 20) = 30;
  t.TemperatureFilterTable[10] = 50;
  int16_t pot = 1;
  op777::HeatingControlStep(pot);
  EXPECT_NEAR(t.PotPulseTable[1], 11, 1e-5);
  link.QQ11A();
  EXPECT_EQ(Writes(1200), (std::vector<std::vector<int32_t>>{{110}}));
  // A small deviation waits 5 s after the last pending tick and adds the factor term.
  t.PotPulseTable[1] = 0;
  t.PotPulseTable[9] = 0;
  t.TemperatureFilterTable[10] = 58;
  // With the last tick set to now the 5 s have not passed and no pulse is given. After 6 s the
  // deviation 61 - 58 = 3 is used, with 0.0625 and 0.5 added, together 3.5625.
  Ps(1, 29) = static_cast<float>(Timer());
  op777::HeatingControlStep(pot);
  EXPECT_EQ(t.PotPulseTable[1], 0);
  app_->Advance(6000);
  op777::HeatingControlStep(pot);
  EXPECT_NEAR(t.PotPulseTable[1], 3 + 1.0 / 4 * 0.25 + 0.5, 1e-4);
}

TEST_F(Sorbi, TemperatureLogSlotsAndAProgramWithoutMinutesLogsNothing) {
  auto& t = T();
  Ps(1, 20) = 990;  // one slot a minute
  t.TemperatureFilterTable[10] = 41.5f;
  int16_t pot = 1;
  int16_t mode = 0, count = 0;
  for (int minute : {1, 2, 3}) {
    Ps(1, 26) = static_cast<float>(60 * minute);
    // The last log time is put a minute back so that a slot is due on each pass.
    Ps(1, 25) = static_cast<float>(Timer() - 60);
    op777::HeatingControlStep(pot);
  }
  // Mode 0 returns the number of slots. Mode 1 reads the slot named by the second argument into
  // T().LogValue, in hundredths of a degree: 41.5 is 4150.
  op777::TemperatureLogFile(mode, count, pot);
  EXPECT_EQ(count, 3);
  mode = 1;
  int16_t record = 3;
  op777::TemperatureLogFile(mode, record, pot);
  EXPECT_FLOAT_EQ(t.LogValue, 4150);
  // Pot 2 has no minutes: no slot.
  int16_t pot2 = 2;
  Ps(2, 26) = 100;
  Ps(2, 25) = static_cast<float>(Timer() - 60);
  op777::HeatingControlStep(pot2);
  mode = 0;
  op777::TemperatureLogFile(mode, count, pot2);
  EXPECT_EQ(count, 0);
}

// Starts ten minutes before midnight, so a short advance of the clock carries a test into the next
// day, where the seconds of the day begin again at 0.
class SorbiAtNight : public Sorbi {
 protected:
  void SetUp() override { Begin(text::DateTime{2009, 1, 15, 23, 50, 0, 0}); }
  void Save() {
    auto& t = T();
    const double now = Timer();
    t.PotInnerPositions[1] = static_cast<float>(now - 100);
    t.PotOuterPositionsB[3] = static_cast<float>(now - 30);
    t.PotInnerPositionTimes[1] = 900;
    Ps(1, 1) = 2;
    Ps(1, 26) = 300;
    Ps(1, 20) = 25;
    t.PotProgramMinutes[1] = 5;
    t.PotProgramTemperatures[1] = 40;
    t.PotProgramState[1] = 1;
    int16_t mode = 2, record = 1, pot = 1;
    op777::RunStateFile(mode, record, pot);
    ASSERT_EQ(files::FileLen("c:\\RD09\\data\\OP024.001"), 2592);
    // The tables are emptied after saving, so values found after Restore can only come from the
    // file.
    ResetTables();
  }
  // RunStateFile reports through its reference arguments: a restored snapshot leaves mode and
  // record at 1.
  bool Restore() {
    int16_t mode = 1, record = 1, pot = 1;
    op777::RunStateFile(mode, record, pot);
    return mode == 1 && record == 1;
  }
};

TEST_F(SorbiAtNight, ASnapshotIsRestoredWithinHalfAnHourAcrossMidnight) {
  Save();
  app_->Advance(20 * 60 * 1000.0);  // 00:10
  ASSERT_TRUE(Restore());
  auto& t = T();
  // Times are restored by their age, not as clock values. The cup was 100 s in the pot when saved,
  // so at 00:10, which is 600 s, its start becomes 500; the 20 minutes in between do not count.
  // The run start follows the same rule: 600 - 300 = 300.
  EXPECT_NEAR(t.PotInnerPositions[1], 600 - 100, 0.01);
  EXPECT_NEAR(t.PotOuterPositionsB[3], 600 - 30, 0.01);
  EXPECT_EQ(t.PotInnerPositionTimes[1], 900);
  EXPECT_EQ(Ps(1, 1), 2);
  EXPECT_NEAR(Ps(1, 12), 300, 0.01);
  EXPECT_EQ(t.PotProgramMinutes[1], 5);
  EXPECT_TRUE(files::Exists("c:\\RD09\\data\\OP024.001"));
}

TEST_F(SorbiAtNight, AnOlderSnapshotIsDroppedAndDeleted) {
  Save();
  // 35 minutes is past the half hour, and a snapshot refused for its age is also deleted from the
  // disk.
  app_->Advance(35 * 60 * 1000.0);  // 00:25
  EXPECT_FALSE(Restore());
  EXPECT_EQ(T().PotInnerPositions[1], 0);
  EXPECT_FALSE(files::Exists("c:\\RD09\\data\\OP024.001"));
}

// By time of day alone the snapshot would look one minute old, 23:50 against 23:51, so the date
// has to be compared as well.
TEST_F(SorbiAtNight, ASnapshotOfAnEarlierDayIsDroppedThoughItsTimeOfDayIsClose) {
  Save();
  app_->Advance(60 * 1000.0);
  app_->SetClock(text::DateTime{2009, 1, 16, 23, 51, 0, 0});
  EXPECT_FALSE(Restore());
  EXPECT_FALSE(files::Exists("c:\\RD09\\data\\OP024.001"));
}

// Slot 2 is left empty on purpose to show how the archive treats a gap. Archiving also removes the
// pot's temperature log and snapshot, which the next run would otherwise find.
TEST_F(Sorbi, TheFinishedRunGoesToTheMonthsHistoryOfThePot) {
  auto& t = T();
  int16_t pot = 3, mode = 2;
  for (int16_t slot : {1, 3, 4}) {
    t.LogValue = 4000.0f + slot;
    int16_t s = slot;
    op777::TemperatureLogFile(mode, s, pot);
  }
  t.PotProgramMinutes[41] = 10.4f;
  t.PotProgramTemperatures[41] = 60.6f;
  Ps(3, 1) = 2;
  int16_t snap = 1, two = 2;
  op777::RunStateFile(two, snap, pot);
  int16_t record = 0;
  ZEVRO::ArchiveRun(pot, record);
  const std::string name = "c:\\RD09\\d12\\OP200901.003";
  EXPECT_EQ(op777::HistoryName(3, 2009, 1), "OP200901.003");
  ASSERT_EQ(files::FileLen(name), 2106);
  EXPECT_FALSE(files::Exists("c:\\RD09\\data\\OP1000.003"));
  EXPECT_FALSE(files::Exists("c:\\RD09\\data\\OP024.003"));
  int16_t read = 1, one = 1;
  // The buffer is cleared first, so the checks below see what was read from the file.
  t.History = records::RunHistoryRecord();
  op777::RunHistoryFile(read, one, "OP200901.003");
  // Place 0 holds the slot count, 4, in place of the first reading, 4001. The empty slot 2 is left
  // out, so 4003 and 4004 move up to places 1 and 2.
  EXPECT_EQ(t.History.Log(0), 4);
  EXPECT_EQ(t.History.Log(1), 4003);
  EXPECT_EQ(t.History.Log(2), 4004);
  EXPECT_EQ(t.History.Log(3), 0);
  // Minutes stand at 1 to 20 and temperatures from 21 on, both rounded to whole numbers: 10.4 to
  // 10 and 60.6 to 61.
  EXPECT_EQ(t.History.Program(1), 10);
  EXPECT_EQ(t.History.Program(21), 61);
  EXPECT_EQ(t.History.ProgramNumber(), 2);
  EXPECT_EQ(t.History.Day(), "15");
  EXPECT_EQ(t.History.Hour(), "09");
}

// The place is the first of the longest taken row plus half the count, counted round the circle.
// Row 3 to 5 of 16 gives 3 + 8 = 11; row 15, 16, 1 starts at 15 and gives 23 - 16 = 7; a single
// cup at 2 of 8 gives 6. A full circle gives 0.
TEST_F(Sorbi, FreeSeatGoesHalfACircleFromTheLongestRow) {
  struct Case {
    std::vector<int> taken;
    int count;
    int expected;
  };
  const Case cases[] = {{{3, 4, 5}, 16, 11}, {{15, 16, 1}, 16, 7}, {{1, 2, 3, 4, 5, 6, 7, 8}, 8, 0}, {{2}, 8, 6}};
  for (const Case& c : cases) {
    std::array<int16_t, 17> occ{};
    for (int k : c.taken) occ[static_cast<size_t>(k)] = 1;
    int16_t pot = 1, result = -1, count = static_cast<int16_t>(c.count);
    ZEVRO::FindFreeSeat(pot, occ, result, count);
    EXPECT_EQ(result, c.expected) << c.taken.size();
    // The finder marks the place it returns as taken in the caller's array.
    if (c.expected > 0) {
      EXPECT_EQ(occ[static_cast<size_t>(c.expected)], 1);
    }
  }
}

TEST_F(Sorbi, AnEmptyPotTakesThePlaceOfTheClocksSecondsAndAllBlockedGivesNone) {
  auto& t = T();
  app_->SetClock(text::DateTime{2009, 1, 15, 9, 0, 37, 0});
  std::array<int16_t, 17> occ{};
  int16_t pot = 1, result = 0, count = 16;
  ZEVRO::FindFreeSeat(pot, occ, result, count);
  EXPECT_EQ(result, 37 % 16);
  for (size_t j = 1; j <= 16; ++j) t.PotOuterPositionCodes[j] = 1;
  // The first call marked its place in occ; clearing it leaves the position codes as the only
  // reason for finding none.
  occ.fill(0);
  result = -1;
  ZEVRO::FindFreeSeat(pot, occ, result, count);
  EXPECT_EQ(result, 0);
  int16_t full = 0;
  ZEVRO::FindSeatForNewCup(pot, result, full);
  EXPECT_EQ(full, 1);
}

// At 00:01:16 the cup has been in for 10 + 76 = 86 s of its 100. With 14 s left it counts as due;
// two seconds earlier, with 16 s left, it does not.
TEST_F(Sorbi, DueFindersTakeTheSmallestRemainingTimeAcrossMidnight) {
  app_->SetClock(text::DateTime{2009, 1, 16, 0, 1, 16, 0});
  auto& t = T();
  t.PotInnerPositions[2] = 86390;  // 23:59:50 yesterday
  t.PotInnerPositionTimes[2] = 100;
  t.PotOuterPositionTimesB[1] = 180;
  int16_t pot = 1, due = 0, free = 0;
  ZEVRO::FindDueHoldPosition(pot, due, free);
  EXPECT_EQ(due, 2);
  EXPECT_GT(free, 0);
  t.PotOuterPositionTimesB[1] = 0;
  due = 0;
  ZEVRO::FindDueHoldPosition(pot, due, free);
  EXPECT_EQ(free, -999) << "no cooling stage";
  app_->SetClock(text::DateTime{2009, 1, 16, 0, 1, 14, 0});
  due = 0;
  ZEVRO::FindDueHoldPosition(pot, due, free);
  EXPECT_EQ(due, 0);
}

TEST_F(Sorbi, MachineSettingsLoadLimitsAndRanges) {
  Prepared();
  Setting(22, 393, "1");
  Setting(22, 396, "0");
  ZEVRO::LoadMachineSettings();
  auto& t = T();
  EXPECT_EQ(t.PotMoveLimit, 3);
  EXPECT_EQ(t.PotCounts[0], 4);
  EXPECT_EQ(St(1, 9), 0) << "set 2 is not loaded";
  EXPECT_EQ(St(4, 9), 20000);
  EXPECT_EQ(St(7, 20), 1);
  EXPECT_EQ(t.MachineSettings[2], 2000);
  Setting(22, 393, "");
  // A blank record gives the default limit of 5, while the "1" before came out as 3.
  ZEVRO::LoadMachineSettings();
  EXPECT_EQ(t.PotMoveLimit, 5);
}

// A move sets the targets of the carriage drive 4 and of the pot's own drive, 6 + pot, and returns
// 0. Result 1 means that the move was not started and has to be asked for again.
TEST_F(Sorbi, PositionMovesWaitForIdleDrivesAndRehomeAWornPotDrive) {
  Prepared();
  ZEVRO::LoadMachineSettings();
  auto& t = T();
  int16_t pot = 2, outer = 3, inner = 0, result = 0;
  ZEVRO::MoveToPotPosition(pot, outer, inner, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(St(4, 4), 44000);
  EXPECT_EQ(St(8, 4), 1750);
  EXPECT_EQ(t.PotGroupBusy[1], 2);
  int16_t both = 1;
  // Only the carriage target is cleared. The pot drive still has its target of 1750, so the next
  // move is refused and must leave the carriage target at 0.
  St(4, 4) = 0;
  ZEVRO::MoveToPotPosition(pot, outer, both, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(St(4, 4), 0);
  // At the move limit the pot drive is sent to state 5 instead of to its position, and the caller
  // gets 1.
  t.PotMoveCounts[2] = 5;
  ZEVRO::MoveToPotPosition(pot, outer, inner, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(St(8, 1), 5);
  int16_t code = 5;
  St(8, 1) = 0;
  ZEVRO::MoveToPositionCode(pot, code, result);
  EXPECT_EQ(result, 0) << "no homing limit";
  EXPECT_EQ(St(8, 4), 5000);
}

// The file has 48 records a pot: 24 marks, then 24 use counters. Seat 10 of pot 2 thus counts in
// record 48 + 24 + 10 = 82. Seats 1 to 8 are the inner places and later ones the outer, so seat 10
// is outer place 2.
TEST_F(Sorbi, SeatUseCountsMarksAndReloads) {
  SORBI::RecordSeatUse(2, 10, 0);
  SORBI::RecordSeatUse(2, 10, 0);
  EXPECT_EQ(SORBI::SettingNumber(44, 48 + 24 + 10, 6), 2);
  int16_t r = 48 + 24 + 10;
  SORBI::SettingFile(1, r, 44);
  EXPECT_EQ(T().Setting.Value().substr(0, 6), "000002");
  SORBI::RecordSeatUse(2, 10, 1);
  SORBI::RecordSeatUse(2, 3, 1);
  EXPECT_EQ(T().PotOuterPositionCodes[16 + 2], 1);
  ResetTables();
  // Pot -9 records no use but loads the marks back from the file into the emptied tables.
  SORBI::RecordSeatUse(-9, 0, 0);
  EXPECT_EQ(T().PotOuterPositionCodes[16 + 2], 1);
  EXPECT_EQ(T().PotInnerPositionCodes[8 + 3], 1);
  EXPECT_EQ(T().PotInnerPositionCodes[8 + 4], 0);
}
