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

}  // namespace
