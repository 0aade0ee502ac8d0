// The poll cycle against the simulated machine on the virtual clock: moves, valves, balances,
// turntables, carriage stations and weight dosing; a silent or garbling controller.
#include <gtest/gtest.h>

#include "stock_fixture.h"
#include "stockmachine/w900.h"
#include "tools/prepare/stations.h"

using namespace machinetables;

TEST_F(StockMachine, MovesAreSentWithTheirRampSpeed) {
  WorkingMachine();
  PlugController();
  Start();
  app_->Advance(200);
  struct Case {
    int axis;
    float max, accel;
    int32_t target, speed, accelSent;
  } cases[] = {
      {2, 9000, 10, 500, 3000, 1000},    // a quarter of the full-speed distance
      {3, 30000, 50, 5000, 20000, 4000}, // speed capped, acceleration clamped to 40
      {6, 9000, 2, 2000, 9000, 600},     // acceleration at least 6
  };
  for (const Case& c : cases) {
    Ax(c.axis, 9) = c.max;
    Ax(c.axis, 8) = c.accel;
    Ax(c.axis, 4) = static_cast<float>(c.target);
  }
  ASSERT_TRUE(RunUntil([] { return Ax(2, 1) == 0 && Ax(3, 1) == 0 && Ax(6, 1) == 0 && Ax(3, 3) == 5000; }, 20000));
  for (const Case& c : cases) {
    auto writes = Writes(716 + 8 * (c.axis - 1));
    ASSERT_EQ(writes.size(), 1u) << c.axis;
    EXPECT_EQ(writes[0], (std::vector<int32_t>{1, c.speed, c.target, c.accelSent})) << c.axis;
    EXPECT_EQ(Ax(c.axis, 3), c.target);
    EXPECT_DOUBLE_EQ(model_->AxisAt(c.axis).position, c.target);
  }
}

TEST_F(StockMachine, ValvesAreSentOnceAndFreedAfterTheirTime) {
  WorkingMachine();
  PlugController();
  Start();
  app_->Advance(100);
  T().ValveTimes[1] = 2.5f;
  T().ValveTimes[3] = 2.5f;
  app_->Advance(200);
  EXPECT_EQ(Writes(500), (std::vector<std::vector<int32_t>>{{2500}}));
  EXPECT_EQ(Writes(504), (std::vector<std::vector<int32_t>>{{250}}));
  app_->Advance(2400);
  EXPECT_GT(T().ValveTimes[1], 0);  // still marked busy
  app_->Advance(600);
  EXPECT_EQ(T().ValveTimes[1], 0);
  EXPECT_EQ(T().ValveTimes[11], 0);
  EXPECT_EQ(Writes(500).size(), 1u);
}

TEST_F(StockMachine, BalanceSettlesWhenItsLastReadingsLieInTheBand) {
  WorkingMachine();
  auto& sim = PlugController(false);
  Start();
  // One balance read with this weight on balance 1.
  auto reading = [&](double grams) {
    sim.SetValue(196, static_cast<int32_t>(grams * 100 + 0.5));
    sim.SetValue(198, '+');
    const float last = T().BalanceReadings[0];
    for (int i = 0; i < 100 && T().BalanceReadings[0] == last; ++i) app_->Advance(5);
    app_->Advance(20);
    return Settled(1);
  };
  reading(0);
  EXPECT_FALSE(reading(10.00));
  EXPECT_FALSE(reading(10.01));
  EXPECT_TRUE(reading(10.02));
  EXPECT_FLOAT_EQ(Weight(1), 10.02f);
  EXPECT_FALSE(reading(10.05));
  EXPECT_FALSE(reading(10.05));
  EXPECT_TRUE(reading(10.05));
  // A sign that is neither "+" nor "-" reads 0 g.
  sim.SetValue(198, 'x');
  reading(10.05);
  sim.SetValue(198, 'x');
  app_->Advance(300);
  EXPECT_EQ(Weight(1), 0);
}

TEST_F(StockMachine, TurntableTurnsASeatToTheStationAndWeighsIt) {
  WorkingMachine();
  PlugController();
  Start();
  int16_t r = -1;
  w900::RequestSeatMove(1, 3, 0, r);
  EXPECT_EQ(r, 0);
  ASSERT_TRUE(RunUntil([] { return Tt(1, 1) == 0; }, 60000));
  EXPECT_EQ(model_->StationSeat(1), 3);
  EXPECT_EQ(model_->AxisAt(1).lift, 2);           // balance lift out
  EXPECT_DOUBLE_EQ(model_->AxisAt(4).position, 5000);
  EXPECT_NEAR(Tt(1, 5), 600, 0.02);               // the vessel's weight
  // Turn home and stop: the carriage retracts, the rotation homes.
  w900::RequestStationHoming(2, 1, r);
  ASSERT_TRUE(RunUntil([] { return Tt(1, 1) == 0; }, 60000));
  EXPECT_EQ(model_->AxisAt(1).lift, 0);
  EXPECT_DOUBLE_EQ(model_->AxisAt(2).position, 0);
  EXPECT_EQ(Ax(2, 3), 0);
}

TEST_F(StockMachine, StationTransferRunsToItsEndAndLogsPickAndPlace) {
  WorkingMachine();
  Position(2, 322, 400, 100, 200, 3000);  // grip, open, travel height, work height
  Position(2, 361, 5000, 8000);
  Position(2, 362, 7000, 12000);
  PlugController();
  Start();
  int16_t r = -1;
  w900::RequestTransfer(1, 3, 3, 1, 2, 0, r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(T().TransferCodes[1], 1001);
  ASSERT_TRUE(RunUntil([] { return St(1, 1) == 0; }, 120000));
  EXPECT_DOUBLE_EQ(model_->AxisAt(10).position, 7000);
  EXPECT_DOUBLE_EQ(model_->AxisAt(9).position, 12000);
  EXPECT_DOUBLE_EQ(model_->AxisAt(11).position, 200);
  EXPECT_DOUBLE_EQ(model_->AxisAt(12).position, 100);
  int32_t count = 0;
  ASSERT_TRUE(W901::DailyLogFile(0, count, static_cast<int16_t>(text::Now().day)));
  ASSERT_EQ(count, 2);
  int32_t n = 1;
  W901::DailyLogFile(1, n, static_cast<int16_t>(text::Now().day));
  EXPECT_EQ(W901::G().DailyLog.StationValue(1), 1001);
  n = 2;
  W901::DailyLogFile(1, n, static_cast<int16_t>(text::Now().day));
  EXPECT_EQ(W901::G().DailyLog.StationValue(1), 0);
}

// Records 366..373 of the start data's places file serve two kinds of transfer: the turntable
// seats (kind 3, record position + 360) and the job cycle's kind 5 (record position + 365).
// Kind 5 position 8 and kind 3 position 13 are both turntable 2's carriage position 5; kind 5
// positions 5..7 are the fixed places 6..8. On the simulated machine, station 1 carries the
// vessel standing at turntable 2's position 5 to turntable 1's position 5 and logs the
// caller's code + 1000.
TEST_F(StockMachine, TurntablePlacesOfTheStartDataServeBothTransferKinds) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddKelvbStartData(added));
  adjustModel_ = [](controllersim::StockModel::Settings& s) {
    ASSERT_TRUE(controllersim::StockModel::LoadPlaces(files::Map("c:\\VESK09\\data\\BBXYZ.222").string(), s));
    s.noise = 0;
  };
  PlugController();
  Start();
  app_->Advance(200);
  ASSERT_TRUE(RunUntil([] { return St(1, 1) == 0 && St(2, 1) == 0 && Tt(1, 1) == 0 && Tt(2, 1) == 0; }, 600000));
  auto sourceOf = [](int16_t kind, int16_t position) {
    int16_t r = -1;
    w900::RequestTransfer(1, kind, 0, position, 0, 0, r);
    EXPECT_EQ(r, 0);
    const std::pair<float, float> xy{St(1, 8), St(1, 7)};
    St(1, 1) = 0;  // not run: only the resolved source is looked at
    return xy;
  };
  EXPECT_EQ(sourceOf(5, 8), (std::pair<float, float>{9000, 60000}));
  EXPECT_EQ(sourceOf(3, 13), sourceOf(5, 8));
  EXPECT_EQ(sourceOf(5, 5), (std::pair<float, float>{8000, 30000}));   // place 6, balance 4
  EXPECT_EQ(sourceOf(5, 6), (std::pair<float, float>{9000, 30000}));   // place 7, balance 3
  EXPECT_EQ(sourceOf(5, 7), (std::pair<float, float>{10000, 30000}));  // place 8, the water place
  EXPECT_EQ(sourceOf(3, 5), (std::pair<float, float>{9000, 20000}));   // turntable 1's position 5
  // The turntables at home: seat 5 stands at position 5 of each.
  const double onTwo = model_->Vessel(2, 5), onOne = model_->Vessel(1, 5);
  ASSERT_GT(onTwo, 0);
  T().StationBlocks[0] = 7;
  int16_t r = -1;
  w900::RequestTransfer(1, 5, 3, 8, 5, 0, r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(T().TransferCodes[1], 1007);
  ASSERT_TRUE(RunUntil([] { return St(1, 1) == 0; }, 600000));
  EXPECT_EQ(model_->Vessel(2, 5), 0);
  EXPECT_NEAR(model_->Vessel(1, 5), onOne + onTwo, 0.01);
  int32_t n = 1;
  ASSERT_TRUE(W901::DailyLogFile(1, n, static_cast<int16_t>(text::Now().day)));
  EXPECT_EQ(W901::G().DailyLog.StationValue(1), 1007);
}

TEST_F(StockMachine, StopStateSevenEndsAfterThePickWithOneLogRecord) {
  WorkingMachine();
  Position(2, 322, 400, 100, 200, 3000);
  Position(2, 361, 5000, 8000);
  PlugController();
  Start();
  int16_t r = -1;
  w900::RequestTransfer(1, 3, 3, 1, 2, 7, r);
  ASSERT_TRUE(RunUntil([] { return St(1, 1) == 0; }, 120000));
  int32_t count = 0;
  W901::DailyLogFile(0, count, static_cast<int16_t>(text::Now().day));
  EXPECT_EQ(count, 1);
  EXPECT_DOUBLE_EQ(model_->AxisAt(9).position, 8000);
}

TEST_F(StockMachine, WeightDoseEndsWithinTolerance) {
  WorkingMachine();
  CalibrationRow(1, 2.0);  // the simulated drain valves give 2 g/s
  PlugController();
  Start();
  int16_t r = -1;
  w900::RequestSeatMove(1, 2, 0, r);
  ASSERT_TRUE(RunUntil([] { return Tt(1, 1) == 0; }, 60000));
  Dz(1, 3) = 1;     // valve 1
  Dz(1, 4) = 1;     // balance 1
  Dz(1, 5) = 10;    // grams
  Dz(1, 7) = 0.05f; // tolerance
  Dz(1, 8) = 300;
  Dz(1, 9) = 0.01f;
  Dz(1, 14) = 1;
  Dz(1, 1) = 1;
  ASSERT_TRUE(RunUntil([] { return Dz(1, 1) == 0; }, 120000));
  EXPECT_NEAR(Dz(1, 6), 10, 0.06);
  EXPECT_NEAR(600 - model_->Vessel(1, 2), 10, 0.06);
  EXPECT_GE(Dz(1, 13), 2);
  EXPECT_NEAR(Writes(500)[0][0], 3250, 1);  // first shot 6.5 g at 2 g/s
}

TEST_F(StockMachine, DoseWithoutCalibrationCodeEndsWithNothingDosed) {
  WorkingMachine();
  PlugController();
  Start();
  Dz(2, 3) = 1;
  Dz(2, 4) = 1;
  Dz(2, 5) = 10;
  Dz(2, 14) = 0;
  Dz(2, 1) = 1;
  ASSERT_TRUE(RunUntil([] { return Dz(2, 1) == 0; }, 10000));
  EXPECT_EQ(Dz(2, 6), 0);
  ASSERT_FALSE(app_->messages().empty());
  EXPECT_EQ(app_->messages().back().prompt, "<<<   ad5995    校正碼    P%=0  >>>");
  EXPECT_FALSE(app_->Ended());
}

TEST_F(StockMachine, AStalledAxisIsClosedAtItsCountedDistance) {
  WorkingMachine();
  PlugController();
  model_->settings().stallAxis = 3;
  Start();
  Ax(3, 4) = 4000;
  app_->Advance(300);
  EXPECT_EQ(Ax(3, 1), 1);
  ASSERT_TRUE(RunUntil([] { return Ax(3, 1) == 0; }, 30000));
  EXPECT_EQ(Ax(3, 3), 2000);
  EXPECT_EQ(Ax(3, 4), 2000);
}

TEST_F(StockMachine, HomingEndsAtTheHomeSensor) {
  WorkingMachine();
  PlugController();
  model_->SetAxisPosition(10, 8000);
  Start();
  app_->Advance(200);
  Ax(10, 3) = 8000;
  Ax(10, 4) = 8000;
  int16_t r = -1, done = -1;
  vbdat::RequestAxisHoming(10, r, done);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(done, 0);
  ASSERT_TRUE(RunUntil([] { return Ax(10, 1) == 0; }, 60000));
  EXPECT_EQ(Ax(10, 3), 0);
  EXPECT_DOUBLE_EQ(model_->AxisAt(10).position, 0);
  EXPECT_TRUE(app_->messages().empty());
  // At home already: done at once, nothing requested.
  vbdat::RequestAxisHoming(10, r, done);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Ax(10, 1), 0);
}

TEST_F(StockMachine, SilentOrGarblingControllerSkipsAxesAndReadsNothing) {
  for (auto fault : {controllersim::Fault::Silent, controllersim::Fault::Garble}) {
    machinetables::Reset();
    ResetLink();
    WorkingMachine();
    auto& sim = PlugController();
    Start();
    ASSERT_TRUE(RunUntil([] { return Weight(1) == 0 && Settled(1); }, 5000));
    T().MachineStopped = 1;
    sim.SetFault(fault);
    Ax(2, 4) = 3000;
    app_->Advance(10000);
    EXPECT_EQ(Weight(3), 0);
    EXPECT_EQ(Ax(2, 3), 0);          // never completed: the status is not believed
    EXPECT_EQ(T().MachineStopped, 1);  // a failed read leaves the stop state
    sim.SetFault(controllersim::Fault::None);
    app_->Advance(6000);
    EXPECT_FALSE(Link().PassRunning());
  }
}
