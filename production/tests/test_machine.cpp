// The machine sequences against the simulated machine on the virtual clock.
#include <algorithm>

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

// A full delivery run, without and with the rinse: the bucket it stands over is emptied
// (and, rinsed, filled with the rinse water and emptied again) and every axis comes back.
TEST_F(ProductionMachine, DeliveryRunEmptiesTheBucketItStandsOver) {
  struct Case {
    float rinse;
    std::vector<int> road;  // states as each pass leaves them (4, 6 and 10 pass on within their call)
  } cases[] = {{0, {2, 3, 5, 7, 88, 8, 9, 12, 1, 2, 3, 0}}, {2, {2, 3, 5, 7, 88, 8, 9, 11, 8, 9, 12, 1, 2, 3, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rinse);
    ResetAll();
    model_.reset();
    sim_.reset();
    SetUpMachine();
    model_->settings().rinseRate = 100;  // g/s of the rinse valve A14
    auto& t = T();
    auto& d = t.DeliveryBlock;
    // Stations: axis 1 at 1000 (station 1, the position of element 9: the valves over bucket 1,
    // the suction pipe over bucket 2 on balance 2) and at 3000; axis 2 lowered at 5000; the
    // delivery head to position 3 (axis 3 at 3000, axis 4 at 2000).
    d[8] = 3000;
    d[9] = 1000;
    d[10] = 5000;
    d[11] = 3;
    d[1] = 2;  // the station of element 9
    d[3] = c.rinse;
    d[14] = 6000;
    t.PositionEnableFlags[3] = 1;
    t.PositionAxis3Targets[2] = 3000;
    t.PositionAxis4Targets[2] = 2000;
    model_->SetWeight(2, 4000);  // the bucket with what was metered
    app_->Advance(1000);
    d[0] = 1;
    std::vector<int> states;
    double most = 0;
    for (int i = 0; i < 6000 && d[0] > 0; ++i) {
      app_->Advance(50);
      if (states.empty() || states.back() != static_cast<int>(d[0])) states.push_back(static_cast<int>(d[0]));
      if (d[0] == 11) most = std::max(most, model_->Weight(2));
    }
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 0) << ::testing::PrintToString(states) << noyesbox::MessageBoxString();
    EXPECT_EQ(d[3], 0);
    EXPECT_LT(model_->Weight(2), 500);
    if (c.rinse > 1) {
      EXPECT_GT(most, 600);  // the rinse water went in before the second emptying
    }
    EXPECT_DOUBLE_EQ(model_->AxisAt(1).position, 0);  // the return homes axis 1
    std::vector<int> seen;
    for (int s : states)
      if (seen.empty() || seen.back() != s) seen.push_back(s);
    EXPECT_EQ(seen, c.road) << ::testing::PrintToString(states);
  }
}
