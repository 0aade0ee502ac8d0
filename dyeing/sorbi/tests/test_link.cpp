// The controller link: frames and waits of opokaaa, the pot and input read, the temperature
// filter, the pot outputs, the station cycle and what a controller that answers badly changes.
#include "dyeing/sorbi/tests/sorbi_fixture.h"

using namespace sorbi;

TEST_F(Sorbi, PotReadAsksForTwentyFourItemsAtRegister1000AndTakesTheWholeReply) {
  Prepared();
  Plug();
  PLC999& link = Start();
  ASSERT_EQ(T().PlcWordBuffer[0], 1);
  std::string reply;
  int16_t command = 51, count = 24, reg = 1000, error = 0;
  link.opokaaa(command, count, reg, reply, error);
  EXPECT_EQ(error, 0);
  // An item is 4 bytes, sent as 8 hex digits: 24 x 8 = 192 characters, plus 10 of framing.
  EXPECT_EQ(reply.size(), 202u);
  const auto frames = Frames("51", 1000);
  ASSERT_FALSE(frames.empty());
  // The address is twice the register plus hex 1C00: 1000 x 2 is hex 7D0, which gives 23D0. The
  // byte count below is 24 x 4 = 96, hex 60.
  EXPECT_EQ(frames.back().substr(5, 4), "23D0");
  EXPECT_EQ(frames.back().substr(9, 2), "60");
  EXPECT_EQ(T().PlcWordBuffer[1], 220);  // pot 1 at the ambient 22.0 degrees (x 10)
}

TEST_F(Sorbi, AWriteSendsItemsLeastSignificantByteFirst) {
  Prepared();
  Plug();
  PLC999& link = Start();
  // Items to write are taken from PlcWordBuffer, starting at index 1; index 0 is the flag that the
  // controller answered.
  T().PlcWordBuffer[1] = 1000;
  std::string reply;
  int16_t command = 61, count = 1, reg = 1264, error = 0;
  link.opokaaa(command, count, reg, reply, error);
  const auto frames = Frames("61", 1264);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().substr(9, 2), "04");
  // 1000 is hex 000003E8, and its four bytes go out in reverse order as E8 03 00 00.
  EXPECT_EQ(frames.back().substr(11, 8), "E8030000");
}

TEST_F(Sorbi, StationStatusIsReadFrom204WithTwoSetsAndFrom222WithOne) {
  for (const char* set2 : {"4", "0"}) {
    SCOPED_TRACE(set2);
    // The second round gets a fresh root, tables and simulator; otherwise the first round's
    // setting and recorded frames would carry over.
    TearDown();
    SetUp();
    Prepared();
    Setting(22, 396, set2);
    Plug();
    PLC999& link = Start();
    link.adlc7a();
    const bool both = std::string(set2) != "0";
    // Three items of two registers make 6 registers per station, so station 4 starts at 204 + 3 x
    // 6 = 222. The byte counts are 14 x 3 x 4 = 168 (hex A8) and 7 x 3 x 4 = 84 (hex 54).
    const auto frames = Frames("51", both ? 204 : 222);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].substr(5, 4), both ? "1D98" : "1DBC");
    // Three items per station: stations 1..14, or 4..10 for four pots on one set.
    EXPECT_EQ(frames[0].substr(9, 2), both ? "A8" : "54");
  }
}

TEST_F(Sorbi, ASilentControllerEndsTheWaitAfterAQuarterSecond) {
  Prepared();
  Plug().SetFault(controllersim::Fault::Silent);
  PLC999& link = Start();
  // The cycle timer is stopped because opokaaa lets the clock run while it waits, and requests
  // made by the cycle would blur the measured time.
  link.Timer1.SetInterval(0);
  std::string reply;
  int16_t command = 51, count = 24, reg = 1000, error = 0;
  const double before = app_->NowMs();
  link.opokaaa(command, count, reg, reply, error);
  const double waited = app_->NowMs() - before;
  EXPECT_GE(waited, 250);
  EXPECT_LT(waited, 270);
  EXPECT_FALSE(link.LastReplyGood());
}

TEST_F(Sorbi, PotReadScalesTemperaturesKeepsOutOfRangeItemsAndRaisesCallsAtMostEvery3s) {
  Prepared();
  // Without the dyeing model nothing but the test sets the registers, so the values written below
  // stay as they are.
  controllersim::Simulator& sim = Plug(false);
  PLC999& link = Start();
  auto& t = T();
  t.TemperatureOffsets[1] = 1.5f;
  struct Case {
    int32_t item;
    float expected;
  };
  // Items are tenths of a degree and the offset is added after scaling: 523 gives 52.3 + 1.5 =
  // 53.8. Items from -20 to 4999 are taken. The order matters, as 5000 and -21 must leave the 53.8
  // of the first case standing.
  const Case cases[] = {{523, 53.8f}, {5000, 53.8f}, {-21, 53.8f}, {-20, -0.5f}, {4999, 501.4f}};
  for (const Case& c : cases) {
    sim.SetValue(1000, c.item);
    link.QQ11A();
    EXPECT_NEAR(t.PlcInputValues[1], c.expected, 1e-3) << c.item;
  }
  // A call word of 1 for pot 1 (item 9), held.
  sim.SetValue(1016, 1);
  link.QQ11A();
  EXPECT_GT(t.PotCallTimes[1], 0);
  // The call is kept as a time stamp in PotCallTimes, and the input value itself stays 0.
  EXPECT_EQ(t.PlcInputValues[9], 0);
  // Clearing the stamp stands for a served call while the call word is still 1. After 1 s it may
  // not be raised again; after 3.5 s it is.
  t.PotCallTimes[1] = 0;
  app_->Advance(1000);
  link.QQ11A();
  EXPECT_EQ(t.PotCallTimes[1], 0) << "within 3 s of the last call";
  app_->Advance(2500);
  link.QQ11A();
  EXPECT_GT(t.PotCallTimes[1], 0);
  // Pot 9 does not exist; a pot beyond the pot count is not called.
  t.PotCounts[0] = 2;
  sim.SetValue(1000 + 2 * 10, 1);  // pot 3's call word
  // More than 3 s pass, so the missing call is due to the pot count and not to the repeat limit.
  app_->Advance(4000);
  link.QQ11A();
  EXPECT_EQ(t.PotCallTimes[3], 0);
}

TEST_F(Sorbi, FilterAcceptsFiveAgreeingReadingsAndTheFirstLargestGroup) {
  auto& t = T();
  t.PotCounts[0] = 1;
  PLC999 link;
  t.PlcInputValues[1] = 50.0f;
  // Entries 1 to 9 are the ring, 10 the accepted value and 11 the last place written. The ring
  // starts with zeros: after four passes five zeros still outnumber four readings of 50, and the
  // fifth pass turns the majority.
  for (int pass = 1; pass <= 5; ++pass) {
    link.TemperatureFilter();
    EXPECT_FLOAT_EQ(t.TemperatureFilterTable[10], pass < 5 ? 0.0f : 50.0f) << pass;
  }
  // Ring 30 30 30 40 40 40 50 50 and a new 0: two groups of three, the first wins.
  const float ring[] = {30, 30, 30, 40, 40, 40, 50, 50, 7};
  for (size_t i = 0; i < 9; ++i) t.TemperatureFilterTable[1 + i] = ring[i];
  // The index moves on before the write, so the new 0 lands in place 9 and replaces the 7.
  t.TemperatureFilterTable[11] = 8;
  t.PlcInputValues[1] = 0;
  link.TemperatureFilter();
  EXPECT_FLOAT_EQ(t.TemperatureFilterTable[9], 0);
  EXPECT_FLOAT_EQ(t.TemperatureFilterTable[10], 30);
}

TEST_F(Sorbi, MoveSpeedRisesToTheMaximumOverTheRampAndAccelerationIsClamped) {
  struct Case {
    float top, start, ramp, accel;
    double distance;
    int32_t speed, acceleration;
  };
  // Speed rises linearly from the start speed, with the top speed capped at 20000: 1000 + 19000 x
  // 2000 / 4000 = 10500. Acceleration is 100 times the setting, held between 600 and 6000: 20
  // gives 2000, 3 would give 300 and is raised, 80 would give 8000 and is cut.
  const Case cases[] = {
      {30000, 1000, 4000, 3, 2000, 10500, 600},
      {30000, 1000, 4000, 80, 4000, 20000, 6000},
      {8000, 1000, 1000, 20, 250, 2750, 2000},
      {8000, 1000, 0, 20, 250, 8000, 2000},  // no ramp: the maximum speed, no division by zero
  };
  for (const Case& c : cases) {
    St(4, 9) = c.top;
    St(4, 10) = c.start;
    St(4, 12) = c.ramp;
    St(4, 8) = c.accel;
    EXPECT_EQ(PLC999::MoveSpeed(4, c.distance), c.speed) << c.distance;
    EXPECT_EQ(PLC999::MoveAcceleration(4), c.acceleration);
  }
}

TEST_F(Sorbi, AControllerThatAnswersBadlyChangesNoTable) {
  for (auto fault : {controllersim::Fault::Silent, controllersim::Fault::Short, controllersim::Fault::Garble}) {
    TearDown();
    SetUp();
    Prepared();
    Plug();
    PLC999& link = Start();
    // One tick with good replies comes first, so the tables hold a normal state before the fault
    // sets in.
    link.Timer1_Timer();
    auto& t = T();
    // Position and target are made equal, so the cycle has no move of its own to start and a
    // changed table can only come from a bad reply.
    St(4, 3) = 7000;
    St(4, 4) = 7000;
    St(4, 6) = 1;
    St(7, 3) = 1200;
    St(7, 4) = 1200;
    St(7, 6) = 1;
    t.PlcInputValues[1] = 63.5f;
    t.PlcInputValues[17] = 1;
    const auto stations = t.StationTable;
    const auto inputs = t.PlcInputValues;
    sim_->SetFault(fault);
    for (int i = 0; i < 5; ++i) {
      link.Timer1_Timer();
      app_->Advance(50);
    }
    EXPECT_EQ(t.StationTable, stations) << static_cast<int>(fault);
    EXPECT_EQ(t.PlcInputValues, inputs) << static_cast<int>(fault);
  }
}

TEST_F(Sorbi, StationCycleMovesADriveAndHomesIt) {
  Prepared();
  Plug();
  Start();
  St(4, 4) = 24000;
  // The state must be seen leaving 0 first; otherwise the wait for 0 further down would be met
  // before the move had begun.
  ASSERT_TRUE(RunUntil([] { return St(4, 1) == 1; }, 500));
  // Each drive has a block of 8 registers from 716 on, so drive 4 is at 740. The four items are
  // the move command, the speed (capped at 20000), the target and the acceleration.
  const auto moves = Writes(716 + 8 * 3);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], (std::vector<int32_t>{1, 20000, 24000, 2000}));
  ASSERT_TRUE(RunUntil([] { return St(4, 1) == 0; }, 10000));
  EXPECT_FLOAT_EQ(St(4, 3), 24000);
  EXPECT_NEAR(model_->DriveAt(4).position, 24000, 1);
  SendHome(4);
  // RunUntil tests its condition before it moves the clock, so this wait relies on SendHome
  // leaving the state non-zero at once.
  ASSERT_TRUE(RunUntil([] { return St(4, 1) == 0; }, 20000));
  EXPECT_FLOAT_EQ(St(4, 3), 0);
  EXPECT_EQ(model_->DriveAt(4).position, 0);
  EXPECT_TRUE(app_->messages().empty());
}

TEST_F(Sorbi, StrokeDrivesReturnHomeAfterEveryMove) {
  Prepared();
  Plug();
  Start();
  St(5, 4) = 2000;
  ASSERT_TRUE(RunUntil([] { return St(5, 1) == 1; }, 500));
  // No SendHome is called: the target was set once, and the cycle itself brings a stroke drive
  // back to 0.
  ASSERT_TRUE(RunUntil([] { return St(5, 1) == 0 && St(5, 6) == 0; }, 10000));
  EXPECT_FLOAT_EQ(St(5, 3), 0);
  EXPECT_EQ(model_->DriveAt(5).position, 0);
}

TEST_F(Sorbi, ADriveStoppingShortIsCorrectedByTheStepsItReported) {
  Prepared();
  Plug();
  model_->settings().stallDrive = 4;
  Start();
  St(4, 4) = 24000;
  ASSERT_TRUE(RunUntil([] { return St(4, 1) == 1; }, 500));
  ASSERT_TRUE(RunUntil([] { return St(4, 1) == 0; }, 15000));
  // The drive stops half way. The table has to take the 12000 steps reported and not the 24000
  // asked for, or later moves would start from a wrong position.
  EXPECT_NEAR(St(4, 3), 12000, 1);
  EXPECT_NEAR(model_->DriveAt(4).position, 12000, 1);
}

TEST_F(Sorbi, AHomingSearchWithoutProgressShowsTheDiagnosticWithTheStation) {
  Prepared();
  Plug();
  model_->settings().noHomeDrive = 5;
  Start();
  St(5, 4) = 2000;
  ASSERT_TRUE(RunUntil([this] { return !app_->messages().empty(); }, 20000));
  const std::string text = app_->messages()[0].prompt;
  // The message ends with the station as three digits, which is how an operator can tell which
  // drive is meant.
  EXPECT_EQ(text.substr(text.size() - 3), "005");
  EXPECT_EQ(PLC999::HomingDiagnostic(5), text);
  ASSERT_TRUE(RunUntil([] { return St(5, 1) == 0; }, 2000));
  EXPECT_FLOAT_EQ(St(5, 3), 0);
}

TEST_F(Sorbi, PotOutputSwingsThePotAndSwitchesOffWithAReturnHome) {
  Prepared();
  Plug();
  PLC999& link = Start();
  auto& t = T();
  t.PotOutputStates[1] = 1;
  t.PotOutputStates[2] = 1;
  // Called directly, without moving the clock, so exactly one tick of the output step is seen.
  link.wwww212121();
  EXPECT_EQ(t.PotOutputStates[1], 2);
  EXPECT_EQ(t.PotOutputStates[2], 1) << "one pot per tick";
  EXPECT_FLOAT_EQ(St(7, 4), 450);  // 5 % of the swing base 9000
  ASSERT_TRUE(RunUntil([&] { return t.PotOutputStates[1] >= 3; }, 5000));
  EXPECT_EQ(Writes(1280).back(), std::vector<int32_t>{1});
  EXPECT_EQ(t.PotOutputSteps[1], 9000);
  // 9450 is the first move of 450 plus the 9000 steps of the swing.
  ASSERT_TRUE(RunUntil([] { return St(7, 3) >= 9450; }, 10000));
  // State 5 asks for the switch-off: the output is written as 0 and the pot drive goes home before
  // the state returns to 0.
  t.PotOutputStates[1] = 5;
  ASSERT_TRUE(RunUntil([&] { return t.PotOutputStates[1] == 0 && St(7, 1) == 0; }, 20000));
  EXPECT_EQ(Writes(1280).back(), std::vector<int32_t>{0});
  EXPECT_EQ(model_->DriveAt(7).position, 0);
}

TEST_F(Sorbi, CommandsPulsesAndTheControllerValueAreWrittenOnce) {
  Prepared();
  Plug();
  PLC999& link = Start();
  auto& t = T();
  // Pulse lengths are seconds, sent in tenths, so 11 goes out as 110. Pot 2's register is 1200 + 2
  // x (2 - 1) = 1202.
  t.PotPulseTable[2] = 11;
  // Each pot has three queue entries, and pot 2's are 4 to 6. Entry 6 stays empty and goes out as
  // 0, while 0.05 still goes out as 1 and is not lost.
  t.PotCommandQueue[4] = 0.05f;
  t.PotCommandQueue[5] = 0.05f;
  // 0 is a real value to send; -1 marks that nothing is waiting.
  t.ControllerCommandValue = 0;
  link.QQ11A();
  // The second read must add no frame, which is why the lists below hold exactly one write each.
  link.QQ11A();
  EXPECT_EQ(Writes(1202), (std::vector<std::vector<int32_t>>{{110}}));
  EXPECT_EQ(Writes(1222), (std::vector<std::vector<int32_t>>{{1, 1, 0}}));
  EXPECT_EQ(Writes(1264), (std::vector<std::vector<int32_t>>{{0}}));
  EXPECT_EQ(t.ControllerCommandValue, -1);
  // Just past the 11 s of the pulse, so the next read clears its entry and the one 8 places on.
  app_->Advance(11100);
  link.QQ11A();
  EXPECT_EQ(t.PotPulseTable[2], 0);
  EXPECT_EQ(t.PotPulseTable[10], 0);
  link.bbbeee(3, 0.1f, 0.05f, 0.05f);
  EXPECT_EQ(Writes(1228).back(), (std::vector<int32_t>{1, 1, 1}));
  link.bbbeee(0, 1, 1, 1);
  // Pot p's three commands start at 1216 + 6 x (p - 1), as with 1228 for pot 3. Pot 0 would come
  // out at 1210, so that is where a stray write would show.
  EXPECT_TRUE(Writes(1210).empty()) << "pot 0 writes nothing";
}
