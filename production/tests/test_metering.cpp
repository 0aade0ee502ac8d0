// Metering by weight, step by step on the tables: the balance and the valve are played by the
// test (the cycle's exchange is not running).
#include "prod_fixture.h"

using prodtables::T;

namespace {

// Channel 1 on balance 1 through metering output 1: 100 g in 10 s, first pulse 90 % of the
// target, valve lead times 0.05 s (full flow) and 0.1 s (poor flow).
struct Meter {
  Production* test;
  forms::HeadlessApp& app;
  float& e(int k) { return T().MeteringBlocks[static_cast<size_t>(k)]; }
  float& weight() { return T().BalanceTable[10]; }

  void Start(float target, float tolerance = 0, float timeout = 600) {
    auto& t = T();
    t.MeteringPortTable[1] = 10;
    t.MeteringPortTable[2] = 100;
    t.MeteringPortTable[3] = 0.05f;
    t.MeteringPortTable[4] = 0.1f;
    t.MeteringPortTable[5] = 0.9f;
    t.BalanceTable[4] = 1;
    t.BalanceTable[8] = 3;
    e(7) = 1;
    e(8) = timeout;
    e(11) = target;
    e(12) = tolerance;
    e(16) = 1;
    e(10) = -77;
    e(14) = 0;
    e(19) = 0;
    e(1) = 1;
  }
  void Step(double ms = 1600) {
    app.Advance(ms);
    lundr::Link().z9bbb(1);
  }
  // The valve's pulse ends having delivered `grams`; the balance settles.
  void Deliver(float grams) {
    weight() += grams;
    T().OutputTableA[1] = -1;
    T().OutputTableA[45] = 0;
    T().BalanceTable[8] = 3;
  }
  float Pulse() const { return T().OutputTableA[1]; }
};

}  // namespace

TEST_F(Production, FirstPulseFromTheCalibratedFlow) {
  struct Case {
    float target, pulse;
  } cases[] = {{100, 9}, {0.05f, 0.015f}, {1000, 60}};
  for (const auto& c : cases) {
    Meter m{this, *app_};
    T().OutputTableA[1] = -1;
    m.Start(c.target);
    m.Step();
    EXPECT_FLOAT_EQ(m.Pulse(), c.pulse) << c.target;
    EXPECT_EQ(m.e(14), 1);
    EXPECT_EQ(T().OutputTableA[45], 0);
    // The balance counts as unsettled until three new readings agree.
    EXPECT_EQ(T().BalanceTable[1], -999999);
    EXPECT_EQ(T().BalanceTable[2], -99998);
    EXPECT_EQ(T().BalanceTable[3], -99997);
    EXPECT_EQ(T().BalanceTable[8], 12);
    m.e(1) = 0;
  }
}

TEST_F(Production, MetersWithinTheDefaultTolerance) {
  Meter m{this, *app_};
  m.Start(100);
  m.Step();
  m.Deliver(88);  // 90 expected
  m.Step(5100);
  EXPECT_EQ(m.e(14), 2);
  // Next: the rest 12 g scaled from what the first pulse gave, with the lead time of its flow
  // (88 of 90 g: between the poor-flow 0.1 s and the full-flow 0.05 s).
  const float lead = 0.1f - 0.05f * (88.0f / 90 - 0.4f) / 0.6f;
  EXPECT_NEAR(m.Pulse(), lead + (9 - lead) * 12 / 88, 1e-4);
  m.Deliver(11.95f);
  m.Step(5100);
  EXPECT_EQ(m.e(1), 0);
  EXPECT_EQ(m.e(10), 10);
  EXPECT_NEAR(m.e(20), 99.95f, 1e-3);
}

TEST_F(Production, EndingsOfAMetering) {
  struct Case {
    const char* what;
    std::function<void(Meter&)> run;
    float code;
  } cases[] = {
      {"no flow", [](Meter& m) {
         for (int i = 0; i < 3; ++i) {
           m.Step(5100);
           m.Deliver(0);
         }
         m.Step(5100);
       }, 996},
      {"time-out", [](Meter& m) {
         m.e(8) = 4;
         m.Step();
         m.Deliver(10);
         m.Step(5100);
       }, 997},
      {"overshoot", [](Meter& m) {
         m.Step();
         m.Deliver(130);
         m.Step(5100);
       }, 10},
      {"reset pending", [](Meter& m) {
         m.Step();
         m.Deliver(20);
         T().OutputResetRequest = 9;
         m.Step(5100);
       }, 999},
      {"never settles", [](Meter& m) {
         T().BalanceTable[8] = 12;
         for (int i = 0; i < 10; ++i) m.Step(1600);
       }, 995},
      {"too many pulses", [](Meter& m) {
         m.e(12) = 0.0001f;
         m.Step();
         for (int i = 0; i < 20 && m.e(1) == 1; ++i) {
           m.Deliver(0.5f * m.e(17));
           m.Step(5100);
         }
       }, 998},
  };
  for (const auto& c : cases) {
    T().OutputResetRequest = 0;
    T().OutputTableA[1] = -1;
    T().OutputTableA[45] = 0;
    T().BalanceTable[10] = 0;
    lundr::Link().SettleTimer = {};
    Meter m{this, *app_};
    m.Start(100);
    c.run(m);
    EXPECT_EQ(m.e(1), 0) << c.what;
    EXPECT_EQ(m.e(10), c.code) << c.what;
  }
}

TEST_F(Production, SmallExpectedAmountsNeverCountAsNoFlow) {
  Meter m{this, *app_};
  m.Start(0.5f);  // every pulse expects at most 0.8 g
  for (int i = 0; i < 6 && m.e(1) == 1; ++i) {
    m.Step(5100);
    m.Deliver(0);
  }
  EXPECT_NE(m.e(10), 996);
}

TEST_F(Production, ToleranceZeroMetersToATenthOfAGram) {
  Meter m{this, *app_};
  m.Start(100);
  m.Step();
  m.Deliver(99.85f);
  m.Step(5100);
  EXPECT_EQ(m.e(1), 1);  // 0.15 g short: one more pulse
  EXPECT_EQ(m.e(14), 2);
  m.Deliver(0.06f);
  m.Step(5100);
  EXPECT_EQ(m.e(1), 0);
  EXPECT_EQ(m.e(10), 10);
}
