// The dispensing model's drip valves as the machine is built: each opening gives what the
// standard drip bottle gives for its open time, written to the valve's time register as the
// console writes it, however the simulator's clock steps through the opening.
#include <gtest/gtest.h>

#include "tools/controllersim/dispensemodel.h"

namespace {

using controllersim::DispenseModel;
using controllersim::Simulator;

struct Bench {
  double now = 100;
  Simulator sim{[this] { return now; }};
  DispenseModel model{sim};
  Bench() {
    model.standardBottle = true;
    model.noise = 0;
    model.SetSpot(7, 1, 5000, 1500);
    sim.SetAxisPosition(1, 5000);
    sim.SetAxisPosition(2, 1500);
  }
  // Opens valve 7 for `seconds` (its time register holding them) and lets the clock run past the
  // opening in steps of `step` seconds.
  double Drip(double seconds, double step) {
    const double before = model.Delivered(1, 7);
    sim.SetValue(2100 + 2 * 6, static_cast<int32_t>(std::lround(seconds * 100)));
    sim.OpenValve(7, seconds);
    for (double t = 0; t < seconds + 1; t += step) {
      now += step;
      sim.Advance();
    }
    return model.Delivered(1, 7) - before;
  }
};

TEST(DispenseBottle, AnOpeningGivesTheStandardDripBottlesGramsForItsTime) {
  struct Case {
    double seconds, grams;
  };
  // Steps of the bottle's calibration, a time between two of them, and openings longer than the
  // longest step (4.06 g a second).
  for (const Case c : {Case{0.01, 0.01}, Case{0.03, 0.04}, Case{0.1, 0.25}, Case{0.9, 3.31}, Case{1, 3.7},
                       Case{10, 40.6}, Case{49.26, 200}}) {
    for (double step : {0.005, 0.1, 2.0}) {
      Bench b;
      EXPECT_NEAR(b.Drip(c.seconds, step), c.grams, 0.006) << c.seconds << " s in steps of " << step;
    }
  }
  // Openings follow one another: each starts the bottle's curve afresh.
  Bench b;
  EXPECT_NEAR(b.Drip(0.1, 0.01) + b.Drip(0.1, 0.01), 0.5, 0.006);
}

}  // namespace
