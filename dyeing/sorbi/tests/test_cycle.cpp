// The main screen on the simulated machine: the start-up sequence, a pot call served by the
// carriage set and the planners, the heating run to its archive, the resume after a restart, and
// the planner and selection steps that need no machine.
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/tests/sorbi_fixture.h"

using namespace sorbi;

// StartUpSeen looks at StartupState only between 50 ms steps of the virtual clock, so the exact
// list 0 to 4 also demands that no state is passed too quickly to be sampled.
TEST_F(Sorbi, StartUpClosesBothSetsSwingsThePotsAndHomesTheCarriages) {
  Prepared();
  Plug();
  std::vector<int> seen;
  ASSERT_TRUE(StartUpSeen(seen));
  dq0bb& main = MainScreen();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
  // State 4 alone is not taken as proof that the carriages stand still. Positions are compared
  // once field 1, the state, of drives 4 and 1 is back to 0.
  ASSERT_TRUE(RunUntil([] { return St(4, 1) == 0 && St(1, 1) == 0; }, 120000));
  EXPECT_TRUE(app_->messages().empty());
  auto& t = T();
  for (int p = 1; p <= 8; ++p) EXPECT_EQ(t.PotOutputStates[static_cast<size_t>(p)], 0) << p;
  EXPECT_FALSE(Writes(1280).empty()) << "the pot outputs were switched on and off";
  EXPECT_EQ(model_->DriveAt(4).position, 0);
  EXPECT_EQ(model_->DriveAt(1).position, 0);
  EXPECT_FALSE(Frames("51", 204).empty());
  EXPECT_NE(main.BackColor().ToRgb(), forms::QBColor(12).ToRgb());
}

// Plug() is left out on purpose, so COM 1 has no device. PlcWordBuffer[0] then stays 0 where an
// answering controller gives 1, and the interval of 0 keeps the cycle timer from ticking.
TEST_F(Sorbi, WithoutAControllerTheMainScreenTurnsRedAndNothingRuns) {
  Prepared();
  dq0bb& main = MainScreen();
  main.Show();
  EXPECT_EQ(T().PlcWordBuffer[0], 0);
  EXPECT_EQ(main.BackColor().ToRgb(), forms::QBColor(12).ToRgb());
  EXPECT_EQ(main.Timer1.Interval(), 0);
}

TEST_F(Sorbi, APotCallLoadsCupsRunsTheProgramMovesDueCupsAndArchivesTheRun) {
  ASSERT_NO_FATAL_FAILURE(PotOneCalled());
  auto& t = T();
  // Both conditions are needed: the second cup can be in the pot while the carriage set is still
  // busy with it, and CarriageServedPot returns to 0 when the set lets go of the pot.
  ASSERT_TRUE(RunUntil([&] { return model_->CupsIn(1) == 2 && t.CarriageServedPot[1] == 0; }, 120000))
      << "cups in pot 1: " << model_->CupsIn(1);
  EXPECT_EQ(t.PotProgramState[1], 1);
  EXPECT_EQ(Ps(1, 11), 3);
  EXPECT_EQ(t.PotCallTimes[1], 0);
  int stirring = 0;
  for (size_t j = 1; j <= 16; ++j) stirring += t.PotOuterPositionsA[j] > 0;
  EXPECT_EQ(stirring, 2);
  // The stirred cups go into the pot, the program heats, the held cups cool and leave.
  ASSERT_TRUE(RunUntil(
      [&] {
        // Inner places are numbered through, eight to a pot, so pot 1 has 1 to 8 and pot 2 starts
        // at 9. A positive entry means the place is taken.
        int inner = 0;
        for (size_t i = 1; i <= 8; ++i) inner += t.PotInnerPositions[i] > 0;
        return inner == 2;
      },
      400000));
  // The file name is built from the year and month of the virtual clock (200901) and the pot
  // (001), so another start date in SetUp would need other names here. The step is 100 ms because
  // up to half an hour is simulated.
  ASSERT_TRUE(RunUntil([&] { return files::Exists("c:\\RD09\\d12\\OP200901.001"); }, 1800000, 100));
  EXPECT_EQ(t.PotProgramState[1], 0);
  EXPECT_EQ(Ps(1, 11), 0);
  EXPECT_GT(model_->HeatedSeconds(1), 0);
  EXPECT_FALSE(Writes(1200).empty());
  EXPECT_EQ(model_->CupsIn(1), 0);
  int16_t mode = 1, record = 1;
  op777::RunHistoryFile(mode, record, "OP200901.001");
  // Log(0) holds the last slot written and samples start at slot 3, so a value above 3 means that
  // at least two samples were logged.
  EXPECT_GT(t.History.Log(0), 3);
  EXPECT_GT(t.History.Log(1), 2000) << "logged degrees x 100";
  // Program(1) to Program(20) are the minutes and Program(21) to Program(40) the temperatures, so
  // 22 is the temperature of step 2, which FourMinuteProgram sets to 45.
  EXPECT_EQ(t.History.Program(22), 45);
  // The snapshot has to go with the run, or the next start would offer an ended run for resuming.
  EXPECT_FALSE(files::Exists("c:\\RD09\\data\\OP024.001"));
  for (const auto& m : app_->messages()) ADD_FAILURE() << m.prompt;
}

TEST_F(Sorbi, ASilentControllerLeavesTheTablesOfTheRunningScreenAlone) {
  Prepared();
  Plug();
  dq0bb& main = MainScreen();
  main.Show();
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 4; }, 120000));
  ASSERT_TRUE(RunUntil([] { return St(4, 1) == 0 && St(1, 1) == 0; }, 120000));
  // These seconds let the temperature filter collect enough agreeing readings before the tables
  // are copied.
  app_->Advance(3000);
  auto& t = T();
  const auto stations = t.StationTable;
  const auto inputs = t.PlcInputValues;
  const float accepted = t.TemperatureFilterTable[10];
  // Without a real accepted temperature the last comparison would hold trivially, 0 against 0.
  ASSERT_GT(accepted, 15);
  sim_->SetFault(controllersim::Fault::Silent);
  app_->Advance(10000);
  EXPECT_EQ(t.StationTable, stations);
  EXPECT_EQ(t.PlcInputValues, inputs);
  EXPECT_EQ(t.TemperatureFilterTable[10], accepted);
}

TEST_F(Sorbi, ResumeRestoresTheSnapshotsOfTheRunsThatWereUnderWay) {
  Prepared();
  auto& t = T();
  const double now = Timer();
  // The cup went in 120 s before the save. ResetTables then wipes the tables, so whatever is found
  // later can only come from the snapshot file.
  t.PotInnerPositions[2] = static_cast<float>(now - 120);
  t.PotInnerPositionTimes[2] = 1200;
  Ps(1, 1) = 1;
  Ps(1, 11) = 3;
  Ps(1, 26) = 600;
  Ps(1, 20) = 50;
  int16_t mode = 2, record = 1, pot = 1;
  op777::RunStateFile(mode, record, pot);
  ResetTables();
  Plug();
  dq0bb& main = MainScreen();
  main.Show();
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 4; }, 120000));
  main.Command1[7].Click();
  EXPECT_FALSE(main.Command1[7].Enabled());
  // Timer2 drives the resume and stops itself at the end, while Timer1 must be back at its 50 ms
  // cycle.
  ASSERT_TRUE(RunUntil([&] { return main.Timer2.Interval() == 0; }, 5000));
  EXPECT_EQ(main.Timer1.Interval(), 50);
  EXPECT_GT(t.PotInnerPositions[2], 0);
  EXPECT_EQ(Ps(1, 11), 3);
  // The start-up takes time after the save, so an unchanged stamp would show more than 120 s. The
  // resume has to shift it by the time gone by.
  EXPECT_NEAR(Elapsed(t.PotInnerPositions[2], Timer()), 120, 2) << "the cup keeps the time it had at the save";
}

class SorbiAfterMidnight : public Sorbi {
 protected:
  // Times are seconds since midnight. The clock starts at 10, so stamps from the evening before
  // are larger than the present time.
  void SetUp() override { Begin(text::DateTime{2009, 1, 16, 0, 0, 10, 0}); }
};

// At 00:00:10 pot 2 has waited 5 s, pot 3 20 s (86400 - 86390 + 10) and pot 4 15 s. Pot 3 is full,
// so pot 4 is next; comparing the bare stamps would wrongly pick pot 2.
TEST_F(SorbiAfterMidnight, TheOldestCallIsServedFirstAlsoWhenItCameBeforeMidnight) {
  auto& t = T();
  t.PotCounts = {4, 4, 0, 0};
  dq0bb main;
  t.PotCallTimes[2] = 5;       // 00:00:05
  t.PotCallTimes[3] = 86390;   // 23:59:50 yesterday
  t.PotCallTimes[4] = 86395;
  t.PotCupCounts[3] = 16;      // full: its call stays pending
  t.PotOutputStates[2] = 3;
  main.inputto();
  EXPECT_EQ(t.CarriageServedPot[1], 4);
  EXPECT_EQ(t.TransferSubStates[1], 10);
  EXPECT_EQ(t.TransferSubStates[3], 4);
  // While a pot of the set has a due cup the set takes no call.
  t.CarriageServedPot[1] = 0;
  t.TransferSubStates[1] = 0;
  t.PotDueCups[1] = 1;
  main.inputto();
  EXPECT_EQ(t.CarriageServedPot[1], 0);
}

TEST_F(Sorbi, AnUnconfirmedInnerCupMarksNothingOutsideItsPot) {
  auto& t = T();
  t.PotCounts = {8, 4, 4, 0};
  PLC999 link;
  t.PotProgramState[1] = 1;
  // Set 1's request block starts at 1: entry 1 is the state, 3 the outer place, 4 the inner place
  // and 8 the pot. Place 0 means that no such place takes part.
  t.CupTransferRequests[1] = 34;
  t.CupTransferRequests[3] = 0;
  t.CupTransferRequests[4] = 3;
  t.CupTransferRequests[8] = 1;
  t.CupMoveSequences[9] = 0;  // not confirmed
  // The whole table is compared, so that a mark written at index 0 for the missing outer place
  // would show as well.
  const auto codes = t.PotOuterPositionCodes;
  int16_t s = 1;
  link.CW111A(s);
  EXPECT_EQ(t.PotOuterPositionCodes, codes);
  EXPECT_EQ(t.PotInnerPositions[3], 0);
  EXPECT_EQ(St(7, 1), 5) << "the pot drive goes home";
  EXPECT_EQ(t.CupTransferRequests[1], 0);
  // An unconfirmed outer cup marks its own place.
  t.CupTransferRequests[1] = 34;
  t.CupTransferRequests[3] = 5;
  t.CupTransferRequests[4] = 0;
  t.CupTransferRequests[2] = 0;
  // The first call left the pot drive homing; this puts it back to idle for the second.
  St(7, 1) = 0;
  link.CW111A(s);
  EXPECT_EQ(t.PotOuterPositionCodes[5], 1);
}

TEST_F(Sorbi, ATransferForAPotWithoutAProgramEndsAndClosesTheSet) {
  auto& t = T();
  t.PotCounts = {8, 4, 4, 0};
  PLC999 link;
  // Set 2's block lies ten entries after set 1's, so 11 is its state and 18 its pot. Pot 6 has no
  // program, as PotProgramState[6] was never set.
  t.CupTransferRequests[11] = 10;
  t.CupTransferRequests[18] = 6;
  int16_t s = 2;
  link.CW111A(s);
  EXPECT_EQ(t.CupTransferRequests[11], 0);
  EXPECT_EQ(t.TurntableRequests[6], 1);
}

TEST_F(Sorbi, EmptyOutWorksThroughThePositionsAndHandsTheCupsToTheClosingStep) {
  Prepared();
  ZEVRO::LoadMachineSettings();
  auto& t = T();
  PLC999 link;
  // K refers to the table itself, so what CW777A changes is seen here. K[1] is the step: 1 to
  // begin a position, 2 for the move, 5 for the stroke, 31 after finish and 0 when ended.
  auto& K = t.PositionResetRequest;
  t.PotInnerPositions[1] = 100;
  K[1] = 1;
  K[3] = 1;
  K[5] = 6;  // a pot of set 2
  int16_t s = 0;
  link.CW777A(s);
  // The caller passes 0 and gets back the set that pot 6 belongs to.
  EXPECT_EQ(s, 2);
  EXPECT_EQ(K[6], 2);
  EXPECT_EQ(K[1], 2);
  EXPECT_EQ(K[3], 2);
  EXPECT_EQ(t.PotInnerPositions[41], 0);
  EXPECT_EQ(St(1, 4), 40000) << "set 2's carriage to pot 6's inner place 1";
  EXPECT_EQ(St(12, 4), 1000);
  // No simulator is plugged in, so the test plays the machine: copying the target (field 4) into
  // the position (field 3) reports both drives as arrived.
  St(1, 3) = St(1, 4);
  St(12, 3) = St(12, 4);
  app_->Advance(1600);
  link.CW777A(s);
  EXPECT_EQ(K[1], 5);
  EXPECT_EQ(St(3, 4), 2000) << "a stroke of set 2's second stroke drive";
  St(3, 4) = 0;
  t.PlcInputValues[24] = 1;  // D: the cup is on the carriage
  t.PlcInputValues[21] = 1;  // A
  app_->Advance(1600);
  link.CW777A(s);
  EXPECT_EQ(K[1], 1);
  EXPECT_EQ(t.TurntableRequests[6], 1) << "the closing step takes the cup away";
  t.TurntableRequests[6] = 0;
  K[0] = 1;  // finish
  app_->Advance(1600);
  link.CW777A(s);
  EXPECT_EQ(K[1], 31);
  EXPECT_EQ(t.TurntableRequests[9], 6);
  // Five unanswered strokes end the request.
  K[0] = 0;
  K[1] = 5;
  K[5] = 6;
  // The stroke counter is preset to its limit instead of playing five strokes, and the cup signal
  // is taken away below so that this one counts as unanswered.
  K[7] = 5;
  t.TurntableRequests[6] = 0;
  t.PlcInputValues[24] = 0;
  app_->Advance(1600);
  link.CW777A(s);
  EXPECT_EQ(K[1], 0);
}
