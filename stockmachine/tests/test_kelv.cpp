// The second build kelv: its link against the same simulated machine (moves, homing, the
// balances at register 180, the seat cycle and the transfer), where it differs from kelvb's.
#include <gtest/gtest.h>

#include "common/controllerframe.h"
#include "stock_fixture.h"
#include "stockmachine/w900.h"

using namespace machinetables;
using stockbuild::Build;

namespace {
int Reads(const controllersim::Simulator& sim, int reg) {
  std::string address;
  controllerframe::plcDDD(reg, address);
  int n = 0;
  for (const std::string& f : sim.Requests())
    if (f.size() > 9 && f.substr(3, 2) == "51" && f.substr(5, 4) == address) ++n;
  return n;
}
}  // namespace

TEST_F(StockMachine, TopSpeedAndRampOfEachBuild) {
  WorkingMachine();
  struct Case {
    Build build;
    float travel;
    int32_t target, speed;
  } cases[] = {
      {Build::kelvb, 3000, 2500, 20000},
      {Build::kelv, 3000, 2500, 12000},
      // A travel of 90000: kelv ramps over at least 30000 steps, kelvb over 2000.
      {Build::kelvb, 90000, 3000, 20000},
      {Build::kelv, 90000, 3000, 2100},
  };
  for (const Case& c : cases) {
    ResetLink();
    machinetables::Reset();
    stockbuild::Set(c.build);
    PlugController();
    Start();
    app_->Advance(200);
    Ax(2, 9) = 30000;
    Ax(2, 11) = c.travel;
    Ax(2, 8) = 3;
    Ax(3, 8) = 50;
    Ax(2, 4) = static_cast<float>(c.target);
    Ax(3, 4) = 1000;
    ASSERT_TRUE(RunUntil([&] { return Ax(2, 1) == 0 && Ax(3, 1) == 0 && Ax(2, 3) == c.target; }, 20000));
    auto writes = Writes(716 + 8);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (std::vector<int32_t>{1, c.speed, c.target, 600})) << c.travel;
    ASSERT_EQ(Writes(716 + 16).size(), 1u);
    EXPECT_EQ(Writes(716 + 16)[0][3], 4000);
  }
}

TEST_F(StockMachine, KelvHomesWithAFastApproachThenASlowPass) {
  WorkingMachine();
  stockbuild::Set(Build::kelv);
  PlugController();
  Start();
  app_->Advance(200);
  model_->SetAxisPosition(3, 5000);
  Ax(3, 3) = 5000;
  Ax(3, 4) = 5000;
  Ax(3, 11) = 10000;
  Ax(3, 8) = 50;
  app_->Advance(200);
  int16_t notStarted = 1, atHome = 1;
  vbdat::RequestAxisHoming(3, notStarted, atHome);
  EXPECT_EQ(notStarted, 0);
  EXPECT_EQ(atHome, 0);
  ASSERT_TRUE(RunUntil([] { return Ax(3, 1) == 0; }, 30000));
  auto writes = Writes(716 + 16);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0][0], 2);
  EXPECT_EQ(writes[0][2], 5000 - 20);  // position - travel x 0.002
  EXPECT_EQ(writes[0][3], 3000);       // acceleration within 6..30
  EXPECT_EQ(writes[1], (std::vector<int32_t>{2, 1000, 10500, 5000}));  // travel x 1.05
  EXPECT_DOUBLE_EQ(model_->AxisAt(3).position, 0);
  EXPECT_EQ(Ax(3, 3), 0);
}

TEST(StockFrames, KelvReadsTheBalancesAsFourteenItemsFromRegister180) {
  const std::string read = controllerframe::BuildRequest("51", 180, 14, "");
  EXPECT_EQ(read.substr(1, 10), "00511D6838");
  EXPECT_EQ(read.substr(12), "17");
  EXPECT_EQ(controllerframe::ExpectedReplyLength("51", 14), 122);
}

TEST_F(StockMachine, KelvBalancesAndStopWordAtTheirInterval) {
  WorkingMachine();
  Setting(33, 4, "5");
  stockbuild::Set(Build::kelv);
  auto& sim = PlugController(false);
  sim.SetValue(196, 12345);  // item 9
  sim.SetValue(198, '-');    // item 10
  sim.SetValue(1646, 1);
  Start();
  ASSERT_TRUE(RunUntil([] { return T().BalanceReadings[0] != 0; }, 2000));
  app_->Advance(100);
  EXPECT_FLOAT_EQ(Weight(1), -123.45f);
  EXPECT_EQ(T().MachineStopped, 1);
  app_->Advance(12000);
  // Read at the start and then every 5 s; nothing of kelvb's registers 184 and 1500.
  const int reads = Reads(sim, 180);
  EXPECT_GE(reads, 2);
  EXPECT_LE(reads, 3);
  EXPECT_EQ(Reads(sim, 1646), reads);
  EXPECT_EQ(Reads(sim, 184), 0);
  EXPECT_EQ(Reads(sim, 1500), 0);
}

TEST_F(StockMachine, KelvWritesOnlyItsOwnOneShotRegisters) {
  WorkingMachine();
  stockbuild::Set(Build::kelv);
  PlugController();
  Start();
  auto& t = T();
  t.ControlBlock1 = {1, 3, 4};
  t.ControlBlock2 = {1, 5, 6};
  t.ControlBlock3 = {1, 7, 8};
  t.HeaterBlock[0] = 5;
  t.SettingsWriteRequest = 1;
  app_->Advance(500);
  EXPECT_EQ(Writes(1644), (std::vector<std::vector<int32_t>>{{1}}));
  EXPECT_EQ(Writes(7004), (std::vector<std::vector<int32_t>>{{30, 40}}));
  for (int reg : {1640, 1642, 1660, 7008, 7012, 7016}) EXPECT_TRUE(Writes(reg).empty()) << reg;
}

TEST_F(StockMachine, HomingRequestOfEachBuild) {
  struct Case {
    Build build;
    int16_t notStarted;
    float state;
    int16_t seat;
  } cases[] = {{Build::kelvb, 1, 1, 4}, {Build::kelv, 0, 5, 0}};
  for (const Case& c : cases) {
    machinetables::Reset();
    stockbuild::Set(c.build);
    // Turntable 1's rotation moving away from home, its balance lift and valve axis at home.
    Ax(2, 1) = 1;
    Ax(2, 6) = 1;
    T().TurntableSeat[1] = 4;
    int16_t notStarted = -1, atHome = -1;
    vbdat::RequestAxisHoming(2, notStarted, atHome);
    EXPECT_EQ(notStarted, c.notStarted);
    EXPECT_EQ(Ax(2, 1), c.state);
    EXPECT_EQ(T().TurntableSeat[1], c.seat);
  }
  // An axis at home answers atHome and is left as it is.
  Ax(3, 6) = 0;
  int16_t notStarted = -1, atHome = -1;
  vbdat::RequestAxisHoming(3, notStarted, atHome);
  EXPECT_EQ(notStarted, 0);
  EXPECT_EQ(atHome, 1);
  EXPECT_EQ(Ax(3, 1), 0);
}

TEST_F(StockMachine, KelvSeatCycleModesFourAndNinetyNine) {
  WorkingMachine();
  stockbuild::Set(Build::kelv);
  PlugController();
  Start();
  app_->Advance(200);
  int16_t r = -1;
  // Mode 99: the turntable turns and the seat is weighed; the valve axis 4 is never sent
  // anywhere (a full cycle sends it to its valve position, CCXX record 63).
  w900::RequestSeatMove(1, 3, 99, r);
  EXPECT_EQ(r, 0);
  ASSERT_TRUE(RunUntil([] { return Tt(1, 1) == 0; }, 90000));
  EXPECT_EQ(model_->StationSeat(1), 3);
  EXPECT_EQ(model_->AxisAt(1).lift, 2);
  EXPECT_TRUE(Writes(716 + 24).empty());
  // Mode 4: the balance lift goes home, the turntable turns and the cycle ends there.
  w900::RequestSeatMove(1, 5, 4, r);
  ASSERT_TRUE(RunUntil([] { return Tt(1, 1) == 0; }, 90000));
  EXPECT_EQ(model_->StationSeat(1), 5);
  EXPECT_EQ(model_->AxisAt(1).lift, 0);
  EXPECT_TRUE(Writes(716 + 24).empty());
  // A full cycle does move it.
  w900::RequestSeatMove(1, 2, 0, r);
  ASSERT_TRUE(RunUntil([] { return Tt(1, 1) == 0; }, 90000));
  EXPECT_DOUBLE_EQ(model_->AxisAt(4).position, 5000);
}

TEST_F(StockMachine, KelvTransferWithStopAfterThreeEndsAtTheSource) {
  WorkingMachine();
  stockbuild::Set(Build::kelv);
  PlugController();
  Start();
  app_->Advance(200);
  St(1, 7) = 8000;  // Y
  St(1, 8) = 5000;  // X
  St(1, 6) = 100;   // gripper open
  St(1, 4) = 3000;  // lower height
  St(1, 11) = 3;
  St(1, 1) = 1;
  ASSERT_TRUE(RunUntil([] { return St(1, 1) == 0; }, 60000));
  EXPECT_DOUBLE_EQ(model_->AxisAt(9).position, 8000);
  EXPECT_DOUBLE_EQ(model_->AxisAt(10).position, 5000);
  EXPECT_DOUBLE_EQ(model_->AxisAt(12).position, 100);
  EXPECT_DOUBLE_EQ(model_->AxisAt(11).position, 0);
  EXPECT_TRUE(Writes(716 + 80).empty());  // the lift never lowered
}
