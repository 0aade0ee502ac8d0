// Balance reading: the line reader of the main cycle and the balance service, fed by the
// balance simulator's lines on a fake port.
#include "test_pp01_fixture.h"

#include "console/UUPPA.h"
#include "tools/balancesim/balancesim.h"

using consoletables::MS;
using consoletables::T;

namespace {

struct Reading {
  int16_t ok = 0;
  float value = 0;
};

Reading Read(int16_t balance, int16_t mode) {
  Reading r;
  UUPPA::BalanceReading(balance, mode, r.ok, r.value);
  return r;
}

}  // namespace

class Balances : public Console {
 protected:
  void SetUp() override {
    Console::SetUp();
    Param(2, "2");
    Param(3, "3");
    Param(63, "2", "2");
    bal1 = PlugBalance(2);
    bal2 = PlugBalance(3);
    Start();
  }
  // One line of the simulated balance every 100 ms for `ms`.
  void Feed(serial::FakePort& port, balancesim::Balance& sim, double ms) {
    for (double t = 0; t < ms; t += 100) {
      port.Feed(sim.NextLine());
      app().Advance(100);
    }
  }
  std::shared_ptr<serial::FakePort> bal1, bal2;
};

TEST_F(Balances, ReadingFollowsTheBalanceWithTheStabilityRule) {
  PP01& f = *form_;
  EXPECT_EQ(f.PortUnusable[1], 1);   // no controller: the balances are still read
  EXPECT_EQ(f.PortUnusable[2], 0);
  balancesim::Balance sim;
  sim.SetWeight(12.34);
  Read(1, -9);
  // Two lines are not yet enough for a history of three.
  Feed(*bal1, sim, 200);
  EXPECT_EQ(MS(0), 12);
  Feed(*bal1, sim, 100);
  EXPECT_EQ(MS(0), 2);
  EXPECT_FLOAT_EQ(MS(2), 12.34f);
  EXPECT_EQ(f.Label5[0].Caption(), "12.34");
  // The settle time (1.2 s by default) counts from the last unstable line.
  EXPECT_EQ(Read(1, 1).ok, 0);
  Feed(*bal1, sim, 1200);
  Reading r = Read(1, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_FLOAT_EQ(r.value, 12.34f);

  // An unstable balance: the state turns 12 and no reading is given.
  sim.SetStable(false);
  Feed(*bal1, sim, 500);
  EXPECT_EQ(MS(0), 12);
  EXPECT_EQ(Read(1, 1).ok, 0);
  // 0.02 g away from the first entry of the ring is unstable too.
  sim.SetStable(true);
  sim.SetWeight(20.00);
  Feed(*bal1, sim, 2000);
  EXPECT_EQ(Read(1, 1).ok, 1);
  sim.SetWeight(20.02);
  Feed(*bal1, sim, 100);
  EXPECT_EQ(MS(0), 12);
  // Balance 2 is kept apart in slots 50 and up.
  balancesim::Balance sim2;
  sim2.SetWeight(3.5);
  Feed(*bal2, sim2, 1700);
  r = Read(2, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_FLOAT_EQ(r.value, 3.5f);
  EXPECT_FLOAT_EQ(MS(52), 3.5f);
}

TEST_F(Balances, ReadingsMustBeFresh) {
  balancesim::Balance sim;
  sim.SetWeight(5);
  Feed(*bal1, sim, 2000);
  EXPECT_EQ(Read(1, 1).ok, 1);
  // No line for more than 0.3 s: no reading.
  app().Advance(400);
  EXPECT_EQ(Read(1, 1).ok, 0);
  EXPECT_GT(MS(33), 0);
  // Tare and net answer without a fresh line.
  EXPECT_EQ(Read(1, -2).ok, 1);
  Reading net = Read(1, -3);
  EXPECT_EQ(net.ok, 1);
  EXPECT_FLOAT_EQ(net.value, 0);
  // A balance silent for more than 120 s shows message 38 (and the program goes on).
  Read(1, 1);
  app().Advance(121000);
  EXPECT_TRUE(app().messages().empty());
  Read(1, 1);
  EXPECT_EQ(app().messages().size(), 1u);
  EXPECT_FALSE(app().Ended());
  Read(1, 1);
  EXPECT_EQ(app().messages().size(), 1u);
}

TEST_F(Balances, NetAfterTareIsHeldBackOnceWhenItBarelyRose) {
  balancesim::Balance sim;
  sim.SetWeight(50);
  Feed(*bal1, sim, 1500);
  Reading tare = Read(1, 2);
  ASSERT_EQ(tare.ok, 1);
  EXPECT_FLOAT_EQ(MS(3), 50);
  sim.SetWeight(50.05);
  Feed(*bal1, sim, 1500);
  Reading r = Read(1, 3);
  EXPECT_EQ(r.ok, 0);          // held back for 0.1 s
  EXPECT_FLOAT_EQ(MS(35), 0.1f);
  Feed(*bal1, sim, 1400);
  r = Read(1, 3);
  EXPECT_EQ(r.ok, 1);
  EXPECT_NEAR(r.value, 0.05, 1e-4);
}

TEST_F(Balances, LineReaderTakesTheLastCompleteLine) {
  PP01& f = *form_;
  // Half a line and then a complete one: the weight of the complete one counts.
  bal1->Feed("ST,     1.00");
  bal1->Feed(" g \r\nST,     7.25 g \r\n");
  app().Advance(60);
  EXPECT_FLOAT_EQ(MS(2), 7.25f);
  // A buffer without a complete line is dropped.
  bal1->Feed("xxxxxxxxxxxxxxxxxxxxx");
  app().Advance(60);
  EXPECT_FLOAT_EQ(MS(2), 7.25f);
  EXPECT_EQ(f.BalanceLineLength, 17);
}

TEST_F(Balances, ZeroRequestTakesTheReferenceOnTheNextGoodReading) {
  PP01& f = *form_;
  balancesim::Balance sim;
  sim.SetWeight(2.5);
  f.Command2[0].Click();
  EXPECT_EQ(f.ZeroRequest[1], 1);
  Feed(*bal1, sim, 1700);
  EXPECT_EQ(f.ZeroRequest[1], 2);
  EXPECT_EQ(f.Label7[10].Caption(), "2.50");
  sim.SetWeight(3.75);
  Feed(*bal1, sim, 300);
  EXPECT_EQ(f.Label5[2].Caption(), "1.25");
}
