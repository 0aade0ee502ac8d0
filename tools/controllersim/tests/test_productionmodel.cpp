// The production machine's axes travel at the speed their move is written with, on the
// one-unit and on the two-unit machine alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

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

// Axis 4's word B (D216): at the origin only, unless D300 is 1 and the arm stands still within
// its zone (9000 steps); the two-unit machine's arm has the same cam (its program writes D300
// as lundr's does, and checks word B after the move to a position's stop).
TEST(ProductionAxes, AxisFourReadsItsCamOnlyWithTheAuxiliaryWord) {
  struct Case {
    bool twoUnit;
    int aux;
    double position;
    int wordB;
  } cases[] = {{false, 0, 0, 0},    {false, 0, 4500, 1}, {false, 1, 4500, 0}, {false, 1, 9000, 0},
               {false, 1, 10000, 1}, {false, 1, 0, 0},    {true, 1, 4500, 0}, {true, 0, 4500, 1},
               {true, 1, 10000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.twoUnit) + " aux " + std::to_string(c.aux) + " at " + std::to_string(c.position));
    double now = 10;
    controllersim::Simulator sim{[&now] { return now; }};
    ProductionModel::Settings settings;
    settings.twoUnit = c.twoUnit;
    ProductionModel model(sim, settings);
    sim.SetModel(&model);
    sim.SetWord(300, static_cast<uint16_t>(c.aux));
    model.OnWrite(sim, 300, 1);
    model.SetAxisPosition(4, c.position);
    EXPECT_EQ(sim.Word(212 + 3 * 3 + 1), c.wordB);
  }
  // While the arm moves the cam reads open.
  double now = 10;
  controllersim::Simulator sim{[&now] { return now; }};
  ProductionModel model(sim, ProductionModel::Settings{});
  sim.SetModel(&model);
  sim.SetWord(300, 1);
  model.OnWrite(sim, 300, 1);
  model.SetAxisPosition(4, 1000);
  for (int w : {720, 721, 722, 723}) sim.SetWord(w, w == 720 ? 1 : w == 721 ? 1000 : w == 722 ? 2000 : 0);
  model.OnWrite(sim, 720, 4);
  now += 0.5;
  sim.Advance();
  EXPECT_TRUE(model.AxisAt(4).busy);
  EXPECT_EQ(sim.Word(222), 1);
  now += 2;
  sim.Advance();
  EXPECT_FALSE(model.AxisAt(4).busy);
  EXPECT_EQ(sim.Word(222), 0);
}

// A controller started again on the machine it left: the axes stand where they stood and the
// buckets and tanks hold what they held (a restart loses the registers, not the machine), so
// that axis 1 still stands at station 2 and the valves pour into the bucket the program weighs.
TEST(ProductionRestart, TheMachineIsWhereTheControllerLeftIt) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dl_prodsim_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ProductionModel::Settings settings;
  settings.stateFile = (dir / "machine.state").string();
  double now = 10;
  {
    controllersim::Simulator sim{[&now] { return now; }};
    ProductionModel model(sim, settings);
    sim.SetModel(&model);
    model.SetAxisPosition(1, 3000);  // station 2
    model.SetAxisPosition(4, 4200);
    model.SetWeight(2, 270);
    model.SetWeight(3, 118000);
    now += 1;
    sim.Advance();
    EXPECT_EQ(model.Station(), 2);
  }
  controllersim::Simulator sim{[&now] { return now; }};
  ProductionModel model(sim, settings);
  sim.SetModel(&model);
  EXPECT_EQ(model.AxisAt(1).position, 3000);
  EXPECT_EQ(model.AxisAt(4).position, 4200);
  EXPECT_EQ(model.Station(), 2);
  EXPECT_EQ(model.Weight(2), 270);
  EXPECT_EQ(model.Weight(3), 118000);
  EXPECT_EQ(sim.Word(212 + 3 * 3 + 1), 1);  // D300 is 0 again: axis 4's cam reads open
  // Without a state file a controller starts on the settings' machine.
  controllersim::Simulator fresh{[&now] { return now; }};
  ProductionModel plain(fresh, ProductionModel::Settings{});
  EXPECT_EQ(plain.AxisAt(1).position, ProductionModel::Axis{}.position);
  std::filesystem::remove_all(dir);
}

}  // namespace
