// The axis gate, the pre-homing of axes 4 and 7 and the position move.
#include "prod_fixture.h"

using prodtables::T;

namespace {
// Each axis owns 20 consecutive floats and k counts from 1, so Axis(3, 4) is index 44. The
// returned reference lets a test both preset and read an element.
float& Axis(int k, int e) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + e)]; }

// Axes with a travel of 20000 and every interlock clear.
void ClearAxes() {
  // Only elements 11 and 6 are reset here. Elements 1, 4 and 5 keep their values, so tests that
  // loop over cases zero those themselves.
  for (int k = 1; k <= 7; ++k) {
    Axis(k, 11) = 20000;
    Axis(k, 6) = 0;
  }
  // AxisInterlocks takes these permissions away again: axis 3 is refused with HomingBlock[1] at 0,
  // axis 6 with elements 4 and 5 at 0, and axis 2 with PlcInputWords[14] at 0.
  T().HomingBlock[1] = 1;
  T().HomingBlock[5] = 1;
  T().PlcInputWords[14] = 1;
}
}  // namespace

TEST_F(Production, AxisGateWithoutLinkPostsNothing) {
  // The 7 shows that the gate writes the result itself: without a link it still reports 0, yet
  // neither a command nor a target reaches the axis table.
  int16_t result = 7;
  int32_t target = 500;
  QZQZ::RequestAxisMove(result, 1, target);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Axis(1, 1), 0);
  EXPECT_EQ(Axis(1, 4), 0);
}

TEST_F(Production, AxisGatePostsClampsAndHomes) {
  T().PlcWordBuffer[0] = 1;
  ClearAxes();
  int16_t result = 7;
  int32_t target = 0;
  // A stale marker that the homing request has to clear.
  T().DeliveryBlock[16] = 2;
  QZQZ::RequestAxisMove(result, 1, target);
  EXPECT_EQ(result, 0);
  // A target of 0 is posted as command 5, while the nonzero target further down is posted as
  // command 1.
  EXPECT_EQ(Axis(1, 1), 5);
  EXPECT_EQ(target, 0);
  EXPECT_EQ(T().DeliveryBlock[16], 0);
  // The target is passed by reference: 25000 exceeds the travel of 20000, so both the caller's
  // variable and element 4 end at 20000.
  target = 25000;
  QZQZ::RequestAxisMove(result, 3, target);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(target, 20000);
  EXPECT_EQ(Axis(3, 4), 20000);
  EXPECT_EQ(Axis(3, 1), 1);
  // A busy axis is refused without a message.
  target = 100;
  // Element 1 still holds the 1 posted by the previous request, which is what makes axis 3 busy.
  QZQZ::RequestAxisMove(result, 3, target);
  EXPECT_EQ(result, -1);
}

TEST_F(Production, AxisOneStaysWhileItsBalancesMeter) {
  T().PlcWordBuffer[0] = 1;
  ClearAxes();
  // These two positions decide the marker in DeliveryBlock[16]: target 1000 equals element 9 and
  // gives 1, 3004 is 4 away from element 8 and still gives 2, and 5000 matches neither and gives
  // 0.
  T().DeliveryBlock[9] = 1000;
  T().DeliveryBlock[8] = 3000;
  struct Case {
    std::function<void()> set;
    int32_t target;
    int16_t result;
    float marker;
  } cases[] = {
      {[] { T().MeteringBlocks[1] = 1; }, 1000, -1, -5},
      {[] { T().MeteringBlocks[21] = 1; }, 1000, -1, -5},
      {[] { T().OutputTableA[44 + 7] = 100; }, 1000, -1, -5},
      {[] { T().MeteringBlocks[1] = 1; }, 0, 0, 0},  // a homing request is not refused
      {[] {}, 1000, 0, 1},
      {[] {}, 3004, 0, 2},
      {[] {}, 5000, 0, 0},
  };
  for (const auto& c : cases) {
    // Each case only switches its own condition on, so the conditions and the command of the case
    // before must be cleared first, or the next request would be refused for the wrong reason.
    T().MeteringBlocks[1] = T().MeteringBlocks[21] = 0;
    T().OutputTableA[44 + 7] = 0;
    Axis(1, 1) = 0;
    // None of the accepted cases expects -5, so finding it afterwards proves that a refused
    // request left the marker alone.
    T().DeliveryBlock[16] = -5;
    c.set();
    int16_t result = 9;
    int32_t target = c.target;
    QZQZ::RequestAxisMove(result, 1, target);
    EXPECT_EQ(result, c.result) << c.target;
    EXPECT_EQ(T().DeliveryBlock[16], c.marker) << c.target;
  }
}

TEST_F(Production, AxisInterlocks) {
  T().PlcWordBuffer[0] = 1;
  struct Case {
    int16_t axis;
    std::function<void()> set;
    std::string prefix;  // "" = refused without a box
  } cases[] = {
      {1, [] { Axis(2, 6) = 1; }, "1000121000"},
      {2, [] { Axis(1, 5) = 1; }, "1000121000"},
      {3, [] { T().HomingBlock[1] = 0; }, "1000121000"},
      {4, [] { Axis(3, 5) = 1; }, ""},
      {5, [] { Axis(7, 6) = 1; }, "1000125000"},
      {6, [] { T().HomingBlock[4] = T().HomingBlock[5] = 0; }, "1000125000"},
      {7, [] { Axis(6, 5) = 1; }, ""},
  };
  for (const auto& c : cases) {
    ClearAxes();
    // ClearAxes leaves these two elements alone. Without this line the Axis(1, 5) set by the
    // second case would still be there for the later ones.
    for (int k = 1; k <= 7; ++k) Axis(k, 5) = Axis(k, 1) = 0;
    noyesbox::MessageBoxString().clear();
    c.set();
    int16_t result = 0;
    int32_t target = 100;
    QZQZ::RequestAxisMove(result, c.axis, target);
    EXPECT_EQ(result, -1) << c.axis;
    EXPECT_EQ(Axis(c.axis, 1), 0) << c.axis;
    EXPECT_EQ(noyesbox::MessageBoxString().substr(0, c.prefix.size()), c.prefix) << c.axis;
    // With an empty prefix the comparison above holds for whatever text is there, so the silent
    // refusals need this check of the whole string.
    if (c.prefix.empty()) {
      EXPECT_EQ(noyesbox::MessageBoxString(), "") << c.axis;
    }
  }
  // The suction pipe (axis 2) goes down only when the machine says it may.
  ClearAxes();
  T().PlcInputWords[14] = 0;
  int16_t result = 0;
  int32_t target = 100;
  QZQZ::RequestAxisMove(result, 2, target);
  EXPECT_EQ(result, -1);
  // This refusal is looked up in the application's message list, not in the noyesbox text. The
  // assertion stops the test before back() is called on an empty list.
  ASSERT_FALSE(app_->messages().empty());
  EXPECT_EQ(app_->messages().back().prompt.substr(0, 9), "2336  <<<");
}

TEST_F(Production, PreHomingGivesUpAfterThreeFailures) {
  T().PlcWordBuffer[0] = 1;
  // Leaves Axis(4, 6) at 0, which reads as standing at the origin switch, so every attempt fails
  // until the second half of the test sets it to 1.
  ClearAxes();
  T().HomingBlock[1] = 0;
  T().HomingBlock[0] = 1;
  PLCINPUT& link = lundr::Link();
  // The limit of 12 rounds keeps a sequence that never ends from hanging the test; element 0
  // returning to 0 is the normal way out.
  for (int i = 0; i < 12 && T().HomingBlock[0] > 0; ++i) {
    app_->Advance(1600);
    link.PH6921(4);
  }
  EXPECT_EQ(T().HomingBlock[0], 0);
  EXPECT_EQ(T().HomingBlock[1], 0);
  // Element 3 counts the failures, and each of the three also leaves one message.
  EXPECT_EQ(T().HomingBlock[3], 3);
  EXPECT_EQ(app_->messages().size(), 3u);
  EXPECT_EQ(app_->messages().front().prompt.substr(0, 4), "2166");
  // Away from the origin switch it completes, clears the count and asks for the homing.
  T().HomingBlock[0] = 1;
  Axis(4, 6) = 1;
  app_->Advance(1600);
  link.PH6921(4);
  EXPECT_EQ(T().HomingBlock[0], 0);
  EXPECT_EQ(T().HomingBlock[1], 1);
  EXPECT_EQ(T().HomingBlock[3], 0);
  EXPECT_EQ(Axis(4, 1), 5);
}

TEST_F(Production, HomingOfAxisFourRunsItsPreHomingFirst) {
  WorkingMachine();
  PlugController();
  model_->SetAxisPosition(4, 1000);
  Start();
  app_->Advance(100);
  int16_t result = -1;
  int32_t target = 0;
  QZQZ::RequestAxisMove(result, 4, target);
  ASSERT_EQ(result, 0);
  // Polls in steps of 50 for at most 400 rounds, so a homing that never finishes fails at the
  // checks below.
  for (int i = 0; i < 400 && T().AxisHomedFlags[4] != 1; ++i) app_->Advance(50);
  EXPECT_EQ(T().AxisHomedFlags[4], 1);
  EXPECT_EQ(T().HomingBlock[1], 1);
  EXPECT_DOUBLE_EQ(model_->AxisAt(4).position, 0);
  // The last value written to word 300 is the one the next test writes by hand to imitate an axis
  // still held as homed.
  EXPECT_EQ(Writes(300).back(), std::vector<int>{1});
}

// A controller that lived on through a restart of the program still holds the auxiliary word
// of the homed axis 4, so its long origin cam reads "at the origin" with the axis standing
// 2000 steps out: the pre-homing searches from the origin switch itself and homes the axis,
// without the pre-homing alarm.
TEST_F(Production, PreHomingOfAnAxisTheControllerStillHoldsAsHomedFindsItsOrigin) {
  WorkingMachine();
  PlugController();
  model_->SetAxisPosition(4, 2000);
  PLCINPUT& link = Start();
  app_->Advance(100);
  link.WriteWords(300, {1});
  app_->Advance(200);
  // Guards the premise: if the cam did not read 0 here, the test could pass without meeting the
  // situation it is about.
  ASSERT_EQ(Axis(4, 6), 0) << "the cam reads the axis at its origin";
  int16_t result = -1;
  int32_t target = 0;
  QZQZ::RequestAxisMove(result, 4, target);
  ASSERT_EQ(result, 0);
  for (int i = 0; i < 800 && T().AxisHomedFlags[4] != 1; ++i) app_->Advance(50);
  EXPECT_EQ(T().AxisHomedFlags[4], 1);
  EXPECT_EQ(T().HomingBlock[1], 1);
  EXPECT_DOUBLE_EQ(model_->AxisAt(4).position, 0);
  // rfind with position 0 returns 0 only if the prompt begins with 2166, so this rejects that
  // alarm wherever it stands in the list.
  for (const auto& m : app_->messages()) EXPECT_NE(m.prompt.rfind("2166", 0), 0u) << m.prompt;
}

TEST_F(Production, PositionMoveToADisabledPositionAborts) {
  T().PlcWordBuffer[0] = 1;
  ClearAxes();
  T().PositionEnableFlags[2] = 0;
  auto& pm = T().PositionMoveBlock;
  // Element 3 names the position and element 0 starts the move. A single call ends it, with
  // element 1 at 1 as the mark of an aborted move.
  pm[3] = 2;
  pm[0] = 1;
  lundr::Link().to15to();
  EXPECT_EQ(pm[0], 0);
  EXPECT_EQ(pm[1], 1);
  EXPECT_EQ(noyesbox::MessageBoxString().substr(0, 10), "0011128000");
}

TEST_F(Production, PositionMoveEndings) {
  T().PlcWordBuffer[0] = 1;
  struct Case {
    float position, last;
    float axis3, axis4;  // requested targets afterwards (0 = none)
  } cases[] = {{0, 0, 0, 0}, {3, 1, 0, 0}, {3, 3, 4000, 0}, {3, 0, 4000, 2500}};
  for (const auto& c : cases) {
    ClearAxes();
    for (int k = 1; k <= 7; ++k) Axis(k, 1) = Axis(k, 4) = 0;
    T().PositionEnableFlags[3] = 1;
    // The target tables count positions from 0 while the enable flags count from 1, so position 3
    // uses index 2 here and index 3 above.
    T().PositionAxis3Targets[2] = 4000;
    T().PositionAxis4Targets[2] = 2500;
    auto& pm = T().PositionMoveBlock;
    // Preset to a value that is no expected outcome, so the 0 checked below must have been written
    // by the move.
    pm[1] = 7;
    pm[2] = 0;
    pm[3] = c.position;
    pm[4] = c.last;
    pm[0] = 1;
    for (int i = 0; i < 10 && pm[0] > 0; ++i) {
      app_->Advance(1100);
      lundr::Link().to15to();
      // Only the command is cleared. Element 4 keeps the requested target, which the checks after
      // the loop read.
      for (int k : {3, 4}) Axis(k, 1) = 0;  // the moves are done at once
    }
    EXPECT_EQ(pm[0], 0) << c.position << " " << c.last;
    EXPECT_EQ(pm[1], 0) << c.position << " " << c.last;
    EXPECT_EQ(Axis(3, 4), c.axis3) << c.position << " " << c.last;
    EXPECT_EQ(Axis(4, 4), c.axis4) << c.position << " " << c.last;
  }
}

TEST_F(Production, LowAccelerationGoesOutAsTwoHundred) {
  WorkingMachine();
  Store(11, 24, "1");  // axis 3's acceleration
  PlugController();
  Start();
  app_->Advance(100);
  Axis(3, 3) = 1000;
  Axis(3, 4) = 1500;
  Axis(3, 1) = 1;
  app_->Advance(100);
  // The third word is the distance from element 3 to element 4, 1500 - 1000 = 500; the last is the
  // acceleration, raised from the stored 1 to 200.
  EXPECT_EQ(Writes(716).back(), (std::vector<int>{1, 3000, 500, 200}));
}

TEST_F(Production, HomingFromNearTheOriginSkipsTheApproach) {
  WorkingMachine();
  PlugController();
  model_->SetAxisPosition(2, 150);
  Start();
  app_->Advance(100);
  Axis(2, 3) = 150;
  Axis(2, 1) = 5;
  for (int i = 0; i < 100 && T().AxisHomedFlags[2] != 1; ++i) app_->Advance(50);
  EXPECT_EQ(T().AxisHomedFlags[2], 1);
  // No move down to an approach point: only the search (lowest speed, 105 % of the travel)
  // and the stop words.
  const std::vector<int> search{2, 500, 21000, 1000}, stop(4, 0);
  int searches = 0;
  for (const auto& w : Writes(712)) {
    EXPECT_TRUE(w == search || w == stop) << ::testing::PrintToString(w);
    // Counts the searches, since the check above would also accept the same search sent twice.
    searches += w == search;
  }
  EXPECT_EQ(searches, 1);
}

TEST_F(Production, SearchThatNeverMeetsItsOriginAsksAndIsAbandoned) {
  WorkingMachine();
  PlugController();
  model_->settings().noOrigin = 2;
  model_->SetAxisPosition(2, 150);
  Start();
  app_->Advance(100);
  Axis(2, 3) = 150;
  int asked = 0;
  // The answer must be registered before the homing starts, because the box opens while the clock
  // is being advanced in the loop below.
  app_->OnNextModal([&](forms::Form&) {
    ++asked;
    EXPECT_EQ(noyesbox::MessageBoxString().substr(0, 10), "1100125000");
    noyesbox::Box().Command1[1].Click();  // Cancel
  });
  Axis(2, 1) = 5;
  for (int i = 0; i < 400 && Axis(2, 1) != 0; ++i) app_->Advance(50);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Axis(2, 1), 0);
  // An abandoned search leaves -999 in the flag, distinct from the 1 of a homed axis.
  EXPECT_EQ(T().AxisHomedFlags[2], -999);
}
