// The machine sequences against the simulated machine on the virtual clock.
#include "prod_fixture.h"

using prodtables::T;

namespace {
float& M(int k) { return T().MeteringBlocks[static_cast<size_t>(k)]; }
}  // namespace

class ProductionMachine : public Production {
 protected:
  // A machine with metering port 1 calibrated at 30 g/s, balance 1 settling within 0.2 g over
  // 0.5 s samples and a metering tolerance of 0.5 g; axis 1 stands at station 1.
  void SetUpMachine() {
    WorkingMachine();
    Store(34, 1, "10");
    Store(34, 2, "300");
    Store(34, 5, "0.9");
    Store(22, 1, "0.5");
    Store(22, 5, "0.2");
    Store(22, 8, "0.5");
    PlugController();
    model_->SetAxisPosition(1, 1000);
    model_->SetWeight(1, 500);
    Start();
    app_->Advance(3000);
  }
  void Meter(float grams) {
    M(7) = 1;
    M(8) = 600;
    M(11) = grams;
    M(12) = 0;
    M(16) = 1;
    M(10) = -77;
    M(14) = 0;
    M(19) = 0;
    M(1) = 1;
    for (int i = 0; i < 3000 && M(1) != 0; ++i) app_->Advance(50);
  }
};

TEST_F(ProductionMachine, MetersAHundredGramsWithinTolerance) {
  SetUpMachine();
  Meter(100);
  EXPECT_EQ(M(10), 10);
  EXPECT_NEAR(M(20), 100, 0.5);
  EXPECT_NEAR(model_->Weight(1), 600, 0.5);
  EXPECT_LE(M(14), 4);
}

TEST_F(ProductionMachine, DryValveEndsWithNoFlow) {
  SetUpMachine();
  model_->settings().dryValve = 1;
  Meter(100);
  EXPECT_EQ(M(10), 996);
  EXPECT_EQ(M(14), 3);
  EXPECT_NEAR(M(20), 0, 0.2);
}

TEST_F(ProductionMachine, RestlessBalanceEndsBeforeAnyPulse) {
  SetUpMachine();
  model_->settings().restlessBalance = 1;
  app_->Advance(2000);  // the balance's readings have gone unsteady
  Meter(100);
  EXPECT_EQ(M(10), 995);
  EXPECT_EQ(M(14), 0);
}
