// sorbi killed and started again on the same machine, a start-up left to itself on a paced line,
// a controller that stops answering while the drives home, and a run's end on a full disk.
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/tests/sorbi_fixture.h"
#include "platform/files/testing/fulldisk.h"

using namespace sorbi;

namespace {
int Count(const auto& table, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from; i <= to; ++i) n += table[i] > 0;
  return n;
}

// Timer value of the last snapshot of a pot (-1: none).
double SnapshotSaved(int pot) {
  records::PotRunStateRecord r;
  files::RecordFile f("c:\\RD09\\data\\OP024." + op777::PotSuffix(pot), records::PotRunStateRecord::kLength);
  if (!f.Read(1, r.data())) return -1;
  return r.F(records::PotRunStateRecord::kSaved);
}

// The month's history of pot 1 holds a run; pot 1 runs program 7, has logged slots 3 to 12
// (4003 to 4012) and saved its snapshot: the state of a run about to end.
void PotOneAboutToEndItsSecondRun() {
  auto& t = T();
  int16_t mode = 2, record = 0, pot = 1;
  op777::RunHistoryFile(mode, record, "OP200901.001");
  ASSERT_EQ(record, 1);
  for (int16_t slot = 3; slot <= 12; ++slot) {
    t.LogValue = 4000.0f + slot;
    int16_t m = 2, s = slot;
    op777::TemperatureLogFile(m, s, pot);
  }
  Ps(1, 1) = 7;
  int16_t save = 2, one = 1;
  op777::RunStateFile(save, one, pot);
}

// That run, once written, is the history's second record, with its log and program number.
void ExpectTheSecondRunWritten() {
  auto& t = T();
  t.History = records::RunHistoryRecord();
  int16_t read = 1, two = 2;
  op777::RunHistoryFile(read, two, "OP200901.001");
  EXPECT_EQ(t.History.Log(0), 12);
  EXPECT_EQ(t.History.Log(1), 4003);
  EXPECT_EQ(t.History.Log(10), 4012);
  EXPECT_EQ(t.History.ProgramNumber(), 7);
}
}  // namespace

class SorbiRestart : public Sorbi {
 protected:
  // The program ends as if killed: nothing of it is left but its files; the machine lives on.
  void Kill() {
    Drop();
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(*sim_));
  }
  dq0bb& StartAgain() {
    dq0bb& main = MainScreen();
    main.Show();
    EXPECT_TRUE(RunUntil([&] { return main.StartupState == 4; }, 120000));
    return main;
  }
};

TEST_F(SorbiRestart, AfterAKillTheResumedPotIsServedAndItsSnapshotKept) {
  ASSERT_NO_FATAL_FAILURE(PotOneCalled());
  auto& t = T();
  ASSERT_TRUE(RunUntil([&] { return model_->CupsIn(1) == 2 && t.CarriageServedPot[1] == 0; }, 120000));
  ASSERT_EQ(Count(t.PotOuterPositionsA, 1, 16), 2);
  ASSERT_EQ(Count(t.PotInnerPositions, 1, 8), 0);
  app_->Advance(15000);
  ASSERT_GT(SnapshotSaved(1), 0);

  Kill();
  dq0bb& again = StartAgain();
  EXPECT_NE(again.StatusLine.Caption().find("Pot 1: its run can go on, press 恢復"), std::string::npos)
      << again.StatusLine.Caption();
  again.Command1[7].Click();
  ASSERT_TRUE(RunUntil([&] { return again.Timer2.Interval() == 0; }, 30000));
  EXPECT_EQ(Ps(1, 11), 3);
  EXPECT_EQ(Count(t.PotOuterPositionsA, 1, 16), 2) << "both stirring cups come back";
  // The stirring cups become due and go into the pot as they would have without the kill, and
  // the run's snapshot is saved again as the run goes on.
  ASSERT_TRUE(RunUntil([&] { return Count(t.PotInnerPositions, 1, 8) == 2; }, 400000))
      << "inner cups " << Count(t.PotInnerPositions, 1, 8) << ", due " << t.PotDueCups[1];
  EXPECT_EQ(t.PotProgramState[1], 1);
  app_->Advance(15000);
  EXPECT_NEAR(Elapsed(SnapshotSaved(1), Timer()), 5, 6) << "the snapshot is kept every 10 s";
  EXPECT_EQ(model_->CupsIn(1), 2) << "no cup lost or doubled";
  EXPECT_EQ(again.StatusLine.Caption(), "");
  for (const auto& m : app_->messages()) ADD_FAILURE() << m.prompt;
}

// A stirring cup on its way into the pot when the program is killed: (a) taken off its place and
// still on the carriage, which the restart's closing step puts down where the carriage stands at
// home; (b) put into the pot already, before the program noted it. After 恢復 the moved cup is
// not at its old place, and at its new one only when it was put there.
class SorbiCutTransfer : public SorbiRestart, public ::testing::WithParamInterface<bool> {};

TEST_P(SorbiCutTransfer, ResumeFindsTheCupWhereTheCarriageLeftIt) {
  const bool putDown = GetParam();
  ASSERT_NO_FATAL_FAILURE(PotOneCalled());
  auto& t = T();
  ASSERT_TRUE(RunUntil([&] { return model_->CupsIn(1) == 2 && t.CarriageServedPot[1] == 0; }, 120000));
  int from = 0;
  // The transfer from a stirring place into the pot (states 20..24 of set 1's block).
  ASSERT_TRUE(RunUntil(
      [&] {
        const int state = Whole(t.CupTransferRequests[1]);
        if (state == 20) from = Whole(t.CupTransferRequests[3]);
        return putDown ? state == 24 && !model_->Carrying(1) : state == 22 && model_->Carrying(1);
      },
      600000, 10))
      << "state " << t.CupTransferRequests[1];
  ASSERT_GT(from, 0);
  const int into = Whole(t.CupTransferRequests[4]);
  ASSERT_GT(into, 0);
  const int cups = model_->CupsIn(1) + (model_->Carrying(1) ? 1 : 0);
  ASSERT_EQ(cups, 2);

  Kill();
  dq0bb& again = StartAgain();
  EXPECT_FALSE(model_->Carrying(1)) << "the closing step of the start puts the carriage's cup down";
  again.Command1[7].Click();
  ASSERT_TRUE(RunUntil([&] { return again.Timer2.Interval() == 0; }, 30000));
  EXPECT_EQ(t.PotOuterPositionsA[static_cast<size_t>(from)], 0) << "the cup is not back at its old place " << from;
  EXPECT_EQ(t.PotInnerPositions[static_cast<size_t>(into)] > 0, putDown) << "inner place " << into;
  // The cup the closing step put down stands where the carriage was at home, at no position.
  EXPECT_EQ(Count(t.PotOuterPositionsA, 1, 16) + Count(t.PotOuterPositionsB, 1, 16) + Count(t.PotInnerPositions, 1, 8),
            putDown ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(OnTheCarriageOrPutDown, SorbiCutTransfer, ::testing::Bool());

// On a line paced at its baud every write waits for its reply and lets the main screen's cycle
// run meanwhile; the start-up's switch-off of the swinging pots must stand all the same.
TEST_F(Sorbi, TheStartUpLeftAloneOnAPacedLineEndsWithEveryPotOff) {
  Prepared();
  Plug();
  sim_->SetCharSeconds(controllersim::CharSeconds(19200, 'E', 7, 1));
  std::vector<int> seen;
  ASSERT_TRUE(StartUpSeen(seen));
  EXPECT_EQ(seen.back(), 4);
  EXPECT_EQ(seen[seen.size() - 2], 3);
  auto allIdle = [] {
    for (int n = 1; n <= 14; ++n)
      if (St(n, 1) != 0) return false;
    return true;
  };
  ASSERT_TRUE(RunUntil(allIdle, 120000));
  app_->Advance(5000);
  for (int p = 1; p <= 8; ++p) {
    EXPECT_EQ(T().PotOutputStates[static_cast<size_t>(p)], 0) << p;
    EXPECT_FALSE(model_->DriveAt(p + 6).busy) << "pot " << p << "'s drive still swings";
  }
}

TEST_F(Sorbi, AStartUpEndedByTheSecondsLabelWhileThePotsSwingSwitchesThemOff) {
  Prepared();
  Plug();
  dq0bb& main = MainScreen();
  main.Show();
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 2; }, 120000));
  app_->Advance(1000);
  int on = 0;
  for (int p = 1; p <= 8; ++p) on += T().PotOutputStates[static_cast<size_t>(p)] > 0;
  ASSERT_GT(on, 0);
  main.Label4[20].Click();
  EXPECT_EQ(main.StartupState, 4);
  ASSERT_TRUE(RunUntil(
      [] {
        for (int p = 1; p <= 8; ++p)
          if (St(p + 6, 1) != 0 || T().PotOutputStates[static_cast<size_t>(p)] != 0) return false;
        return true;
      },
      120000));
  app_->Advance(5000);
  for (int p = 1; p <= 8; ++p) {
    EXPECT_EQ(T().PotOutputStates[static_cast<size_t>(p)], 0) << p;
    EXPECT_FALSE(model_->DriveAt(p + 6).busy) << "pot " << p << "'s drive still swings";
  }
}

// The controller stops answering for 10 s as the start-up homes the carriages: a drive is taken
// as home only when the controller says it is there.
TEST_F(Sorbi, AStallWhileTheCarriagesHomeLeavesNoDriveElsewhereThanTheProgramPlacesIt) {
  Prepared();
  Plug();
  dq0bb& main = MainScreen();
  main.Show();
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 2; }, 120000));
  // The line falls silent as the start-up homes the carriages (their return move or their
  // search for the switch under way).
  ASSERT_TRUE(RunUntil([&] { return St(4, 1) >= 5 && St(4, 1) <= 7; }, 60000, 1));
  sim_->SetFault(controllersim::Fault::Silent);
  app_->Advance(10000);
  EXPECT_NE(main.StatusLine.Caption().find(controllerframe::SilentLineText(1)), std::string::npos)
      << "the silent line is told: " << main.StatusLine.Caption();
  sim_->SetFault(controllersim::Fault::None, 0);
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 4 && St(4, 1) == 0 && St(1, 1) == 0; }, 120000));
  for (int n : {1, 4}) {
    EXPECT_EQ(model_->DriveAt(n).position, 0) << "drive " << n << " homed again once the line answered";
    EXPECT_EQ(St(n, 3), model_->DriveAt(n).position) << n;
    EXPECT_EQ(T().StationPositionUnknown[static_cast<size_t>(n)], 0);
  }
  for (const auto& m : app_->messages()) ADD_FAILURE() << m.prompt;
  app_->Advance(1000);
  EXPECT_EQ(main.StatusLine.Caption(), "");
}

// A drive that cannot reach its home switch on a line that answers: the diagnostic is shown once
// the cycle's tick is over, the cycle goes on, and the status line says its position is not known
// until a homing reaches the switch.
TEST_F(Sorbi, AHomingWithoutProgressTellsThePositionIsNotKnownUntilTheDriveHomes) {
  Prepared();
  Plug();
  model_->settings().noHomeDrive = 4;
  dq0bb& main = MainScreen();
  main.Show();
  ASSERT_TRUE(RunUntil([this] { return !app_->messages().empty(); }, 120000));
  EXPECT_EQ(app_->messages()[0].prompt, PLC999::HomingDiagnostic(4));
  EXPECT_EQ(T().StationPositionUnknown[4], 1);
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 4; }, 60000)) << "the start-up goes on";
  app_->Advance(500);
  EXPECT_NE(main.StatusLine.Caption().find("Drive 004: position not known"), std::string::npos) << main.StatusLine.Caption();
  model_->settings().noHomeDrive = 0;
  ASSERT_TRUE(RunUntil([] { return St(4, 1) == 0; }, 20000));
  SendHome(4);
  ASSERT_TRUE(RunUntil([] { return T().StationPositionUnknown[4] == 0 && St(4, 1) == 0; }, 30000));
  EXPECT_EQ(model_->DriveAt(4).position, 0);
  app_->Advance(1000);
  EXPECT_EQ(main.StatusLine.Caption(), "");
}

// The month's history of pot 1 already holds a run; a second writer keeps the disk full, so the
// next record fits only in part.
TEST_F(Sorbi, ARunEndingOnAFullDiskIsToldKeepsItsLogAndIsWrittenWholeOnceThereIsRoom) {
  Prepared();
  Plug();
  dq0bb& main = MainScreen();
  main.Show();
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 4; }, 120000));
  auto& t = T();
  const std::string history = "c:\\RD09\\d12\\OP200901.001", log = "c:\\RD09\\data\\OP1000.001",
                    snapshot = "c:\\RD09\\data\\OP024.001";
  int16_t pot = 1;
  ASSERT_NO_FATAL_FAILURE(PotOneAboutToEndItsSecondRun());
  {
    files::testing::FullDisk full(4096);
    ASSERT_TRUE(full.ok());
    int16_t r = 0;
    ZEVRO::ArchiveRun(pot, r);
    app_->Advance(25000);  // two more attempts, both on the full disk
    files::RecordFile f(history, records::RunHistoryRecord::kLength);
    EXPECT_EQ(f.Count(), 1);
    EXPECT_FALSE(files::Exists(log)) << "the pot's next run begins a log of its own";
    ASSERT_EQ(op777::WaitingRuns().size(), 1u);
    const std::string waiting = op777::WaitingRuns().front();
    EXPECT_TRUE(files::Exists(waiting + ".LOG")) << "the log stays until its record is written";
    EXPECT_TRUE(files::Exists(waiting + ".RUN"));
    EXPECT_NE(main.StatusLine.Caption().find("Run history not written (disk full?): pot 1"), std::string::npos)
        << main.StatusLine.Caption();
  }
  app_->Advance(11000);
  EXPECT_EQ(files::FileLen(history), 2 * 2106) << "the record is written whole over the cut tail";
  ExpectTheSecondRunWritten();
  EXPECT_EQ(t.History.Hour(), "09");
  EXPECT_FALSE(files::Exists(log));
  EXPECT_FALSE(files::Exists(snapshot));
  EXPECT_TRUE(op777::WaitingRuns().empty());
  EXPECT_TRUE(t.PendingArchives.empty());
  app_->Advance(1000);
  EXPECT_EQ(main.StatusLine.Caption(), "");
}

// A run's record that waits for room is on the disk as its log and snapshot: killed before the
// retry, the program writes it at its next start, and does not offer that ended run to 恢復.
TEST_F(SorbiRestart, ARunRecordWaitingForRoomIsWrittenByTheNextStartAfterAKill) {
  Prepared();
  Plug();
  StartAgain();
  auto& t = T();
  int16_t pot = 1;
  ASSERT_NO_FATAL_FAILURE(PotOneAboutToEndItsSecondRun());
  std::array<int, 41> program{};
  for (size_t i = 1; i <= 20; ++i) {
    program[i] = Whole(t.PotProgramMinutes[i]);
    program[20 + i] = Whole(t.PotProgramTemperatures[i]);
  }
  std::string hour;
  {
    files::testing::FullDisk full(4096);
    ASSERT_TRUE(full.ok());
    int16_t r = 0;
    ZEVRO::ArchiveRun(pot, r);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(t.PendingArchives.size(), 1u);
    hour = t.PendingArchives.front().record.Hour();
    Kill();
  }
  dq0bb& again = StartAgain();
  const std::string history = "c:\\RD09\\d12\\OP200901.001";
  ASSERT_TRUE(RunUntil([&] { return files::FileLen(history) == 2 * 2106; }, 30000)) << files::FileLen(history);
  ExpectTheSecondRunWritten();
  EXPECT_EQ(t.History.Hour(), hour);
  for (int i = 1; i <= 40; ++i) EXPECT_EQ(t.History.Program(i), program[static_cast<size_t>(i)]) << i;
  EXPECT_TRUE(op777::WaitingRuns().empty());
  EXPECT_FALSE(files::Exists("c:\\RD09\\data\\OP1000.001"));
  EXPECT_FALSE(files::Exists("c:\\RD09\\data\\OP024.001"));
  app_->Advance(1000);
  EXPECT_EQ(again.StatusLine.Caption(), "") << "an ended run is not offered to 恢復";
  // Written once: a later start finds nothing more to write.
  Kill();
  StartAgain();
  app_->Advance(15000);
  EXPECT_EQ(files::FileLen(history), 2 * 2106);
}

// Counting or reading a pot's log makes no file; a log write that a full disk refuses leaves no
// empty file and is told.
TEST_F(Sorbi, OnlyALogWriteMakesTheLogFileAndAFailedOneLeavesNone) {
  auto& t = T();
  for (int16_t p = 1; p <= 8; ++p) {
    int16_t mode = 0, n = 0, pot = p;
    op777::TemperatureLogFile(mode, n, pot);
    EXPECT_EQ(n, 0);
    int16_t read = 1, r = 3;
    op777::TemperatureLogFile(read, r, pot);
    EXPECT_FALSE(files::Exists("c:\\RD09\\data\\OP1000." + op777::PotSuffix(p))) << p;
  }
  int16_t pot = 2;
  {
    files::testing::FullDisk full(0);
    ASSERT_TRUE(full.ok());
    int16_t write = 2, slot = 3;
    t.LogValue = 2500;
    op777::TemperatureLogFile(write, slot, pot);
  }
  EXPECT_FALSE(files::Exists("c:\\RD09\\data\\OP1000.002"));
  EXPECT_EQ(t.LogWriteFailed[2], 1);
  int16_t write = 2, slot = 3;
  op777::TemperatureLogFile(write, slot, pot);
  EXPECT_TRUE(files::Exists("c:\\RD09\\data\\OP1000.002"));
  EXPECT_EQ(t.LogWriteFailed[2], 0);
}

// The first rise-rate sample of a run has nothing to rise from: no rate until 20 s later.
TEST_F(Sorbi, TheFirstRiseRateSampleOfARunGivesNoRate) {
  auto& t = T();
  Ps(1, 14) = 0;
  Ps(1, 15) = 40;
  Ps(1, 20) = 30;
  t.TemperatureFilterTable[10] = 22;
  int16_t pot = 1;
  op777::HeatingControlStep(pot);
  EXPECT_EQ(t.PotRiseRates[1], 0);
  app_->Advance(21000);
  t.TemperatureFilterTable[10] = 23;
  op777::HeatingControlStep(pot);
  EXPECT_NEAR(t.PotRiseRates[1], 3, 1e-4);
}

// A snapshot older than half an hour is not resumed; the screen says so rather than nothing.
TEST_F(Sorbi, ASnapshotTooOldToResumeIsToldAfterTheResume) {
  Prepared();
  auto& t = T();
  t.PotInnerPositions[9] = static_cast<float>(Timer() - 60);
  t.PotInnerPositionTimes[9] = 1200;
  Ps(2, 1) = 1;
  Ps(2, 11) = 3;
  Ps(2, 20) = 50;
  int16_t mode = 2, record = 1, pot = 2;
  op777::RunStateFile(mode, record, pot);
  ResetTables();
  app_->Advance(1900 * 1000.0);
  Plug();
  dq0bb& main = MainScreen();
  main.Show();
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 4; }, 120000));
  EXPECT_NE(main.StatusLine.Caption().find("Pot 2: its run can go on"), std::string::npos) << main.StatusLine.Caption();
  main.Command1[7].Click();
  ASSERT_TRUE(RunUntil([&] { return main.Timer2.Interval() == 0; }, 30000));
  app_->Advance(200);
  EXPECT_EQ(t.PotProgramState[2], 0);
  EXPECT_NE(main.StatusLine.Caption().find("Pot 2: run state older than 30 min, not resumed"), std::string::npos)
      << main.StatusLine.Caption();
}

// The controller stops answering for 30 s while the carriage loads a cup: once it answers again
// the loading goes on and every cup the feeder gave ends in the pot.
TEST_F(Sorbi, AStallWhileACupIsLoadedDropsNoCup) {
  ASSERT_NO_FATAL_FAILURE(PotOneCalled());
  auto& t = T();
  ASSERT_TRUE(RunUntil([&] { return t.CupTransferRequests[1] > 0 && model_->Carrying(1); }, 60000));
  sim_->SetFault(controllersim::Fault::Silent);
  app_->Advance(30000);
  sim_->SetFault(controllersim::Fault::None, 0);
  ASSERT_TRUE(RunUntil([&] { return model_->CupsIn(1) == 2 && t.CarriageServedPot[1] == 0; }, 180000))
      << "cups in pot 1: " << model_->CupsIn(1) << ", carrying " << model_->Carrying(1);
  EXPECT_EQ(Count(t.PotOuterPositionsA, 1, 16), 2);
  EXPECT_FALSE(model_->Carrying(1));
  for (const auto& m : app_->messages()) ADD_FAILURE() << m.prompt;
}

// A move the controller did not hear (no answer, no sign of it in the drive's status) is sent
// again, not taken as done where the drive never went.
TEST_F(Sorbi, AMoveTheControllerDidNotHearIsSentAgain) {
  Prepared();
  Plug();
  PLC999& link = Start();
  link.Timer1.SetInterval(0);
  St(5, 4) = 2000;
  sim_->SetFaultAfter(1, controllersim::Fault::Silent, 1);  // the status read is answered, the move is not
  link.adlc7a();
  EXPECT_EQ(St(5, 1), 1);
  link.Timer1.SetInterval(50);
  ASSERT_TRUE(RunUntil([] { return St(5, 1) == 0 && St(5, 3) == 0; }, 20000));
  int up = 0;
  for (const auto& items : Writes(716 + 8 * 4)) up += !items.empty() && items[0] == 1 && items[2] == 2000;
  EXPECT_EQ(up, 2) << "the move is sent once more";
  EXPECT_EQ(model_->DriveAt(5).position, 0);
  EXPECT_GT(model_->DriveAt(5).travelled, 1000) << "the stroke drive went out and came home";
}
