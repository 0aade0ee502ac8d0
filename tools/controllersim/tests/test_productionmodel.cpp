// The production machine's axes travel at the speed their move is written with, on the
// one-unit and on the two-unit machine alike.
#include <gtest/gtest.h>

#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/productionmodel.h"

namespace {

using controllersim::ProductionModel;

TEST(ProductionAxes, AMoveTakesItsDistanceOverItsSpeed) {
  for (bool twoUnit : {false, true}) {
    SCOPED_TRACE(twoUnit ? "two-unit machine" : "one-unit machine");
    double now = 10;
    controllersim::Simulator sim{[&now] { return now; }};
    ProductionModel::Settings settings;
    settings.twoUnit = twoUnit;
    ProductionModel model(sim, settings);
    sim.SetModel(&model);
    model.SetAxisPosition(1, 1000);
    // Axis 1 (move words 708..711): forward 2000 steps at 1000 steps/s.
    for (int w : {708, 709, 710, 711}) sim.SetWord(w, w == 708 ? 1 : w == 709 ? 1000 : w == 710 ? 2000 : 0);
    model.OnWrite(sim, 708, 4);
    sim.Advance();
    for (int i = 0; i < 10; ++i) {
      now += 0.1;
      sim.Advance();
    }
    EXPECT_NEAR(model.AxisAt(1).position, 2000, 1e-6);
    EXPECT_TRUE(model.AxisAt(1).busy);
    for (int i = 0; i < 15; ++i) {
      now += 0.1;
      sim.Advance();
    }
    EXPECT_NEAR(model.AxisAt(1).position, 3000, 1e-6);
    EXPECT_FALSE(model.AxisAt(1).busy);
  }
}

}  // namespace
