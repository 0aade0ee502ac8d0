// The water-tank supervision, the stirrer stamps and the transfer pump's interlock of the
// output step.
#include "prod_fixture.h"

using prodtables::T;

namespace {
// A linked machine whose cycle is stopped: the test calls the output step itself.
PLCINPUT& Stopped(Production&, PLCINPUT& link) {
  // With interval 0 the timer never fires, so Advance in a test moves the clock without running a
  // cycle behind its back.
  link.Timer1.SetInterval(0);
  return link;
}
}  // namespace

TEST_F(Production, TankRefillsBelowItsLowLevel) {
  WorkingMachine();
  PlugController();
  PLCINPUT& link = Stopped(*this, Start());
  auto& t = T();
  t.WaterSupplyFlag[0] = 1;
  t.TankLowLevel = 90;
  t.TankReference[0] = 150;
  // The balances 100 and 49 lie on either side of 90, both as levels and as drops from the
  // reference 150 (50 and 101).
  struct Case {
    float balance3;
    bool refill;
  } cases[] = {{100, false}, {49, true}};
  for (const auto& c : cases) {
    // Each case starts again from an idle output, since a fill begun by an earlier case would
    // otherwise still stand in the table.
    t.OutputTableA[15] = -1;
    t.OutputTableA[59] = 0;
    t.BalanceTable[30] = c.balance3;
    model_->SetInput(23, 0);
    link.bt121212();
    EXPECT_EQ(model_->OutputOn('A', 15), c.refill) << c.balance3;
    EXPECT_EQ(t.OutputTableA[15], c.refill ? 60 : -1) << c.balance3;
  }
  // The full switch ends the fill and takes the reference.
  t.BalanceTable[30] = 160;
  model_->SetInput(23, 1);
  link.bt121212();
  EXPECT_FALSE(model_->OutputOn('A', 15));
  EXPECT_EQ(t.TankReference[0], 160);
}

TEST_F(Production, SlowFillWarnsWithoutHoldingTheCycle) {
  WorkingMachine();
  PlugController();
  PLCINPUT& link = Stopped(*this, Start());
  auto& t = T();
  t.MachineMode = 2;  // only tank 1 is supervised
  t.WaterSupplyFlag[0] = 1;
  t.BalanceTable[30] = 20;
  link.bt121212();  // no reference yet: the fill starts
  ASSERT_EQ(t.OutputTableA[15], 60);
  // The balance gains only 0.1 in these 11 seconds, so the next call raises the warning.
  app_->Advance(11000);
  t.BalanceTable[30] = 20.1f;
  link.bt121212();
  ASSERT_TRUE(noyesbox::BoxMade());
  EXPECT_TRUE(noyesbox::Box().Visible());
  EXPECT_EQ(noyesbox::MessageBoxString().substr(0, 10), "1000124050");
  // Nobody answers the box; it must unload by itself within 5.2 seconds.
  app_->Advance(5200);
  EXPECT_FALSE(noyesbox::Box().Loaded());
}

TEST_F(Production, SuspendedTankStopsItsFill) {
  WorkingMachine();
  PlugController();
  PLCINPUT& link = Stopped(*this, Start());
  auto& t = T();
  t.WaterSupplyFlag[0] = 1;
  link.bt121212();
  ASSERT_TRUE(model_->OutputOn('A', 15));
  // The tank behind WaterSupplyFlag[0] has index 1 here. The output step acknowledges request 1 by
  // turning it into 2, and while 2 stands no fill starts.
  t.TankFillRequests[1] = 1;
  link.bt121212();
  EXPECT_EQ(t.TankFillRequests[1], 2);
  EXPECT_FALSE(model_->OutputOn('A', 15));
  link.bt121212();
  EXPECT_FALSE(model_->OutputOn('A', 15));  // suspended: no new fill
}

TEST_F(Production, StirrerEndIsStamped) {
  WorkingMachine();
  PlugController();
  PLCINPUT& link = Stopped(*this, Start());
  app_->SetClock({2024, 3, 15, 10, 0, 0, 0});
  T().OutputTableB[4] = 21;
  T().OutputTableB[33] = 0;
  link.bt121212();
  // The first call started the 21-second run at 10:00:00; after 21.4 seconds the next call finds
  // it over and stamps the end.
  app_->Advance(21400);
  link.bt121212();
  EXPECT_EQ(T().OutputTableB[4], -1);
  QZQZ::StoreNumber(35, 4, 20);
  // The row opens with month and day, 0315, then the whole seconds of the day: 36000 for 10:00
  // plus 21. The port table keeps the fraction.
  EXPECT_EQ(QZQZ::G().ConfigStoreRow.substr(0, 9), "031536021");
  EXPECT_NEAR(T().MeteringPortTable[36], 36021.4, 0.1);
}

TEST_F(Production, TransferPumpNeedsItsAxesClear) {
  WorkingMachine();
  PlugController();
  PLCINPUT& link = Stopped(*this, Start());
  auto& t = T();
  t.ProductionAxisTable[40 + 6] = 0;  // axis 3 at its origin
  t.OutputTableB[13] = 5;
  t.OutputTableB[42] = 0;
  link.bt121212();
  EXPECT_EQ(t.OutputTableB[13], -1);
  EXPECT_FALSE(model_->OutputOn('B', 13));
  EXPECT_EQ(noyesbox::MessageBoxString().substr(0, 10), "1000121000");
  t.ProductionAxisTable[40 + 6] = 1;
  t.ProductionAxisTable[60 + 11] = 10000;
  t.ProductionAxisTable[60 + 3] = 8000;
  // The refusal left -1 in the entry, so the pump has to be requested again.
  t.OutputTableB[13] = 5;
  link.bt121212();
  EXPECT_TRUE(model_->OutputOn('B', 13));
}

TEST_F(Production, AllOutputsOffKeepsTheTransferOutputs) {
  auto& t = T();
  // The value 5 marks entries the call leaves alone; those it switches off read 0, not the -1 of a
  // finished or refused output.
  for (int k = 1; k <= 44; ++k) t.OutputTableA[static_cast<size_t>(k)] = 5;
  for (int k = 1; k <= 29; ++k) t.OutputTableB[static_cast<size_t>(k)] = 5;
  t.StirStopFlag = 0;
  QZQZ::AllOutputsOff();
  for (int k = 1; k <= 44; ++k) EXPECT_EQ(t.OutputTableA[static_cast<size_t>(k)], k == 13 || k == 14 ? 5 : 0) << k;
  for (int k = 1; k <= 29; ++k) EXPECT_EQ(t.OutputTableB[static_cast<size_t>(k)], k == 13 || k >= 28 ? 5 : 0) << k;
  EXPECT_EQ(t.StopWordRequest, 1);
  EXPECT_EQ(t.StirStopFlag, 1);
}
