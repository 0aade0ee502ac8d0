// The simulated operator of the dispensing model: cups on when a carriage rests at its cup
// place, off when it comes back from dosing, and a new cup when the console calls for one after
// the old cup was taken off (a console started again mid-run).
#include <gtest/gtest.h>

#include "tools/controllersim/dispensemodel.h"

namespace {

using controllersim::DispenseModel;
using controllersim::Simulator;

struct Stand {
  double now = 100;
  Simulator sim{[this] { return now; }};
  DispenseModel model{sim};
  Stand() {
    model.SetCupPlace(1, 800);
    sim.SetAxisPosition(1, 5000);
    sim.SetAxisPosition(2, 800);
  }
  void Wait(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) {
      now += 0.1;
      model.Tend(now);
    }
  }
};

TEST(DispenseOperator, ACallAfterTheOldCupWasTakenOffGetsANewCup) {
  Stand s;
  s.Wait(4);
  ASSERT_TRUE(s.model.CupOn(1));
  s.model.Add(1, 12);                   // dispensed into
  s.sim.SetAxisPosition(2, 1500);       // away to the bottles
  s.Wait(1);
  s.sim.SetAxisPosition(2, 800);        // back (the console started again and homed)
  s.Wait(4);
  EXPECT_FALSE(s.model.CupOn(1));
  EXPECT_EQ(s.model.Weight(1), 0);
  s.Wait(10);                           // no call: no cup
  EXPECT_FALSE(s.model.CupOn(1));
  s.sim.SetWord(7006, 300);             // the console's alarm: it asks for a cup
  s.Wait(1);
  EXPECT_FALSE(s.model.CupOn(1));
  s.Wait(3);
  EXPECT_TRUE(s.model.CupOn(1));
  EXPECT_EQ(s.model.Weight(1), s.model.cupGrams);
  s.sim.SetWord(7006, 300);             // a call with the cup on changes nothing
  s.Wait(5);
  EXPECT_EQ(s.model.Weight(1), s.model.cupGrams);
}

// A simulator killed while a drip valve is open and started again on the machine it left: the
// valve's own timer ran on in the gap (the controller lives on while its line is gone), so the
// cup holds the whole drip; the carriages, registers, cups and tallies are those it left.
TEST(DispenseOperator, AMachineTakenUpAfterARestartHasRunOnItsValveTimers) {
  Stand a;
  a.model.SetSpot(7, 1, 5000, 800);
  a.model.noise = 0;
  a.Wait(4);
  ASSERT_TRUE(a.model.CupOn(1));
  a.sim.OpenValve(7, 4.0);              // 2 g at 0.5 g/s
  a.sim.SetValue(7000, 1234);
  a.Wait(1);
  a.sim.Advance();
  const std::string state = a.sim.MachineStateText() + a.model.StateText();
  ASSERT_NEAR(a.model.Delivered(1, 7), 0.5, 0.06);

  // Started again 2 s later, 1 s before the valve's time is out, and run past it.
  Stand b;
  b.now = a.now + 2;
  b.model.SetSpot(7, 1, 5000, 800);
  b.model.noise = 0;
  b.sim.SetAxisPosition(1, 0);
  b.sim.TakeMachineState(state);
  b.model.TakeState(state);
  EXPECT_DOUBLE_EQ(b.sim.Axis(1).position, 5000);
  EXPECT_EQ(b.sim.Value(7000), 1234);
  EXPECT_TRUE(b.sim.ValveOpen(7));
  EXPECT_NEAR(b.sim.ValveSecondsLeft(7), 1.0, 0.11);
  EXPECT_TRUE(b.model.CupOn(1));
  b.sim.Advance();
  b.Wait(3);
  b.sim.Advance();
  EXPECT_FALSE(b.sim.ValveOpen(7));
  EXPECT_NEAR(b.model.Delivered(1, 7), 2.0, 0.06);
  EXPECT_NEAR(b.model.Weight(1), b.model.cupGrams + 2.0, 0.06);
  // Nothing of another machine's text is taken.
  Stand c;
  c.sim.TakeMachineState("valve 999 0 1e9\nword -3 7\naxis 9 1 1 1 1 1 1 1\n");
  c.model.TakeState("weight 7 3\ndelivered 5 1 nan\n");
  EXPECT_FALSE(c.sim.ValveOpen(5));
  EXPECT_EQ(c.model.Delivered(1, 5), 0);
}

}  // namespace
