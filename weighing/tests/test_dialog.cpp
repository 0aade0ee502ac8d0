// The weighing dialog on the shared tables alone (no link): pulse sizes, flow factors, warnings,
// the time limit and the hand pour.
#include <gtest/gtest.h>

#include "station_fixture.h"
#include "weighing/TTBB01.h"

using namespace gantl;  // the station's forms and their accessors

namespace {

class Dialog : public Station {
 protected:
  void SetUp() override {
    Station::SetUp();
    ResetWeighDialog();
    auto& s = gantl::G().StationSettings;
    s.SetSingle(17, 40.6f);
    s.SetSingle(18, 40.6f);
    s.SetSingle(19, 400);
    Weigh(10, 0);
  }
  void TearDown() override {
    ResetWeighDialog();
    Station::TearDown();
  }
  // The balance stands still at `grams`.
  static void Balance(float grams) {
    gantl::G().BalanceWeight[1] = grams;
    gantl::G().BalanceState[1] = 2;
  }
  static void Weigh(float target, float mode, float outlet = 3) {
    auto& w = gantl::G().WeighRequest;
    w.fill(0);
    w[0] = mode;
    w[3] = target;
    w[4] = outlet;
    w[11] = 40;
    w[12] = 100;
    w[13] = 0.02f;
  }
  // Shows the dialog and lets it reach its first pulse.
  void FirstPulse() {
    Balance(100);
    ShowWeighDialog();
    app_->Advance(200);
  }
  // The link finished the pulse and the balance shows what it delivered; the dialog sizes the next.
  void Delivered(float grams) {
    gantl::G().PulseTable[4] = 0;
    Balance(gantl::G().BalanceWeight[1] + grams);
    app_->Advance(2100);
  }
};

}  // namespace

TEST_F(Dialog, FirstPulseSizes) {
  struct Case {
    float target, requested;
  } cases[] = {{0.4f, 0.34f}, {10, 6.5f}, {100, 40}, {0.5f, 0.425f}};
  for (const Case& c : cases) {
    Weigh(c.target, 0);
    FirstPulse();
    EXPECT_EQ(WeighDialog().State(), 4) << c.target;
    EXPECT_NEAR(gantl::G().PulseTable[2], c.requested, 1e-4) << c.target;
    EXPECT_EQ(gantl::G().PulseTable[1], 3) << c.target;
    WeighDialog().Command1_Click(1);
    EXPECT_EQ(gantl::G().WeighRequest[8], -1);
  }
}

TEST_F(Dialog, FlowFactorsAndWarnings) {
  struct Case {
    float delivered, factor;
    int16_t warning;
    float bell;
  } cases[] = {{0.45f, 2.5f, 0, 0}, {0.42f, 2.5f, 2, 2}, {0, 1, 3, 3}, {1, 2, 0, 0}, {2.6f, 0.769f, 0, 0}};
  for (const Case& c : cases) {
    Weigh(2 / 0.65f, 0);  // the first pulse asks 2 g
    FirstPulse();
    gantl::G().OutputRequest[1] = 0;
    Delivered(c.delivered);
    EXPECT_NEAR(WeighDialog().LastFactor(), c.factor, 1e-3) << c.delivered;
    EXPECT_EQ(gantl::G().DoseWarning, c.warning) << c.delivered;
    EXPECT_EQ(gantl::G().OutputRequest[1], c.bell) << c.delivered;
    const float remaining = 2 / 0.65f - c.delivered;
    EXPECT_NEAR(gantl::G().PulseTable[2], std::min(remaining * c.factor * 0.96f, 40.0f), 1e-3) << c.delivered;
    WeighDialog().Command1_Click(1);
  }
}

TEST_F(Dialog, FlowSettingOfZeroIsTheReferenceOutlet) {
  gantl::G().StationSettings.SetSingle(17, 0);
  Weigh(10, 0);
  FirstPulse();
  EXPECT_NEAR(gantl::G().PulseTable[2], 6.5f, 1e-4);
  gantl::G().StationSettings.SetSingle(18, 20.3f);
  WeighDialog().Command1_Click(1);
  Weigh(10, 0, 121);
  FirstPulse();
  EXPECT_NEAR(gantl::G().PulseTable[2], 13, 1e-4);
  WeighDialog().Command1_Click(1);
}

TEST_F(Dialog, EndsAtTheToleranceOrTheTimeLimit) {
  Weigh(2 / 0.65f, 0);
  gantl::G().WeighRequest[12] = 30;  // raised to 100 s
  FirstPulse();
  EXPECT_EQ(gantl::G().WeighRequest[12], 100);
  // An outlet that delivers nothing goes on until 100 s have passed.
  for (int i = 0; i < 45; ++i) Delivered(0);
  EXPECT_EQ(gantl::G().WeighRequest[9], 0);
  app_->Advance(12000);
  gantl::G().PulseTable[4] = 0;
  app_->Advance(2100);
  EXPECT_EQ(gantl::G().WeighRequest[9], 1);
  EXPECT_FLOAT_EQ(gantl::G().WeighRequest[8], 0);
  // Within the tolerance: done with what arrived.
  Weigh(1, 0);
  FirstPulse();
  Delivered(0.99f);
  EXPECT_EQ(gantl::G().WeighRequest[9], 1);
  EXPECT_NEAR(gantl::G().WeighRequest[8], 0.99f, 1e-4);
}

TEST_F(Dialog, HandPourWithTheAcousticGuide) {
  Weigh(10, 1, 0);
  Balance(100);
  ShowWeighDialog();
  app_->Advance(200);
  EXPECT_EQ(WeighDialog().State(), 10);
  struct Step {
    float gained, bell;
  } steps[] = {{7.9f, 0}, {8.5f, 0.1f}, {9.5f, 0}, {10.2f, 0.2f}};
  for (const Step& s : steps) {
    gantl::G().OutputRequest[1] = 0;
    Balance(100 + s.gained);
    app_->Advance(800);
    EXPECT_FLOAT_EQ(gantl::G().OutputRequest[1], s.bell) << s.gained;
  }
  EXPECT_EQ(WeighDialog().State(), 11);
  app_->Advance(4000);
  EXPECT_EQ(gantl::G().WeighRequest[9], 0);
  app_->Advance(400);
  EXPECT_EQ(gantl::G().WeighRequest[9], 1);
  EXPECT_NEAR(gantl::G().WeighRequest[8], 10.2f, 1e-4);
}

TEST_F(Dialog, CancelReachesOnlyTheOpenDialog) {
  gantl::G().WeighCancelRequest = 1;
  Weigh(10, 0);
  FirstPulse();
  EXPECT_TRUE(WeighDialogOpen());
  gantl::G().WeighCancelRequest = 1;
  app_->Advance(60);
  EXPECT_FALSE(WeighDialogOpen());
  EXPECT_EQ(gantl::G().WeighRequest[8], -1);
  EXPECT_EQ(gantl::G().WeighRequest[9], 1);
}

TEST_F(Dialog, WaitsRunAcrossMidnight) {
  app_.reset();
  app_ = std::make_unique<forms::HeadlessApp>(text::DateTime{2024, 3, 15, 23, 59, 58, 500});
  // A pulse requested just before midnight: the next one comes 2 s later, after midnight.
  Weigh(2 / 0.65f, 0);
  FirstPulse();
  gantl::G().PulseTable[4] = 0;
  Balance(101);
  app_->Advance(2500);
  EXPECT_GT(text::Timer(), 0);
  EXPECT_LT(text::Timer(), 10);
  EXPECT_EQ(gantl::G().WeighRequest[7], 2);
  WeighDialog().Command1_Click(1);
  // A hand pour that passes its target just before midnight settles 5 s and ends after it.
  app_.reset();
  app_ = std::make_unique<forms::HeadlessApp>(text::DateTime{2024, 3, 15, 23, 59, 58, 0});
  Weigh(10, 1, 0);
  Balance(100);
  ShowWeighDialog();
  app_->Advance(200);
  Balance(110.5f);
  app_->Advance(300);
  ASSERT_EQ(WeighDialog().State(), 11);
  app_->Advance(4000);
  EXPECT_EQ(gantl::G().WeighRequest[9], 0);
  app_->Advance(1200);
  EXPECT_EQ(gantl::G().WeighRequest[9], 1);
}
