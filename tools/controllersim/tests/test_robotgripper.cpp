// The robot model's carriages: travel at the written speed, the lift going down by the depth
// written for it, a gripper that takes what stands at its place, closes on nothing where
// nothing stands and cannot set a bottle down on a taken seat; the places from a station's
// machine parameters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/robotmodel.h"

namespace {

using controllersim::RobotModel;
using controllersim::Simulator;

class RobotGripper : public ::testing::Test {
 protected:
  double now = 0;
  Simulator sim{[this] { return now; }};
  RobotModel model{sim};

  void Run(double seconds) {
    for (double t = 0; t < seconds; t += 0.01) {
      now += 0.01;
      sim.Advance();
    }
  }
  // Axis n forward by dist at speed counts/s.
  void Move(int n, int dist, int speed) {
    sim.SetValue(4100 + 100 * (n - 1), dist);
    sim.SetValue(4102 + 100 * (n - 1), speed);
    model.OnBit(sim, 1101 + 100 * (n - 1), false);
  }
  void Lower(int carriage, int depth) {
    sim.SetValue(carriage == 1 ? 4110 : 4210, depth);
    model.OnBit(sim, carriage == 1 ? 1701 : 1801, false);
    Run(1);
  }
  void Raise(int carriage) {
    model.OnBit(sim, carriage == 1 ? 1700 : 1800, false);
    Run(1);
  }
  void Grip(int carriage, bool close) {
    model.OnBit(sim, (carriage == 1 ? 1105 : 1205) + (close ? 0 : 1), false);
    Run(0.5);
  }
  int State(int carriage) { return sim.Value(carriage == 1 ? 3132 : 3134); }
};

TEST_F(RobotGripper, TravelTakesTheTimeOfTheWrittenSpeed) {
  Move(1, 1000, 500);
  Run(1.0);
  EXPECT_TRUE(model.AxisMoving(1));
  EXPECT_EQ(sim.Value(3102), 2);
  Run(1.1);
  EXPECT_FALSE(model.AxisMoving(1));
  EXPECT_NEAR(model.Position(1), 1000, 1e-6);
  EXPECT_EQ(sim.Value(3100), 1000);
}

TEST_F(RobotGripper, PicksFromTheRackPlacesOnASeatAndRefusesATakenOne) {
  model.SetRackPlace(25, 400, 300, 25);
  model.SetRackPlace(26, 800, 300, 0);
  for (int k = 1; k <= 12; ++k) model.SetLoadingPoint(1, k, 1000 + 100 * k, 2000);
  model.SetSeatPositions(1, {100, 240, 380, 520, 660, 800, 940, 1080, 1220, 1360, 1500, 1640});
  model.SetSeatBottle(1, 4, 0);
  model.SetSeatBottle(1, 5, 7);

  // Closing over an empty rack place closes on nothing; the gripper then opens empty.
  Move(1, 800, 2000);
  Move(3, 300, 2000);
  Run(1);
  Lower(1, 150);
  EXPECT_EQ(sim.Value(3126), 1);  // the lift is down
  Grip(1, true);
  EXPECT_EQ(State(1), 2);
  EXPECT_EQ(model.Holding(1), 0);
  Grip(1, false);
  EXPECT_EQ(State(1), 0);
  Raise(1);
  EXPECT_EQ(sim.Value(3126), 0);

  // A gripper with its lift up does nothing.
  sim.SetValue(4100, 400);  // back to the rack place of bottle 25
  model.OnBit(sim, 1102, false);
  Run(1);
  ASSERT_NEAR(model.Position(1), 400, 1e-6);
  Grip(1, true);
  EXPECT_EQ(State(1), 0);
  Lower(1, 150);
  Grip(1, true);
  EXPECT_EQ(State(1), 1);
  EXPECT_EQ(model.Holding(1), 25);
  EXPECT_EQ(model.RackBottle(25), 0);
  Raise(1);

  // With the turntable at home loading point 5 is over seat 5, which holds bottle 7.
  Move(1, 1500 - 400, 2000);
  Move(3, 2000 - 300, 2000);
  Run(2);
  Lower(1, 200);
  Grip(1, false);
  EXPECT_EQ(State(1), 1) << "set down on a taken seat";
  EXPECT_EQ(model.Holding(1), 25);
  Raise(1);
  // Loading point 4 is over the free seat 4.
  sim.SetValue(4100, 100);
  model.OnBit(sim, 1102, false);
  Run(1);
  Lower(1, 200);
  Grip(1, false);
  EXPECT_EQ(State(1), 0);
  EXPECT_EQ(model.SeatBottle(1, 4), 25);
  // Turned to seat 2 at the drip station, loading point 2 stands over seat 4.
  Move(5, 240, 2000);
  Run(1);
  EXPECT_EQ(model.SeatAt(1, 2), 4);
  EXPECT_EQ(model.SeatAt(1, 12), 2);
}

TEST_F(RobotGripper, ASeatKnownEmptyDripsNothing) {
  model.SetSeatBottle(1, 3, 0);
  sim.SetValue(5000, 100);
  model.OnBit(sim, 701 + 2, false);
  Run(1.5);
  EXPECT_EQ(model.Dripped(1, 3), 0);
  sim.SetValue(5000, 100);  // seat 2: the operator's bottle
  model.OnBit(sim, 701 + 1, false);
  Run(1.5);
  EXPECT_GT(model.Dripped(1, 2), 0.3);
}

TEST_F(RobotGripper, PlacesComeFromTheStationsMachineParameters) {
  std::random_device rd;
  const auto root = std::filesystem::temp_directory_path() / ("dl_gripper_" + std::to_string(rd()));
  std::filesystem::create_directories(root / "c" / "VESKEXE" / "data");
  std::string bytes(16 * 716, ' ');
  auto put = [&](int n, const std::string& a, const std::string& b) {
    bytes.replace(static_cast<size_t>(16 * (n - 1)), a.size(), a);
    bytes.replace(static_cast<size_t>(16 * (n - 1) + 8), b.size(), b);
  };
  put(64 + 25, "1111", "2222");
  put(320 + 3, "1500.4", "5600");
  put(256 + 2, "240", "");
  {
    std::ofstream out(root / "c" / "VESKEXE" / "data" / "plc8.DAT", std::ios::binary);
    out << bytes;
  }
  EXPECT_FALSE(model.LoadPlaces(root / "nowhere"));
  ASSERT_TRUE(model.LoadPlaces(root));
  EXPECT_EQ(model.RackBottle(25), 25);
  // The bottle of rack place 25 is taken at (1111, 2222).
  Move(1, 1111, 2000);
  Move(3, 2222, 2000);
  Run(2);
  Lower(1, 150);
  Grip(1, true);
  EXPECT_EQ(model.Holding(1), 25);
  Raise(1);
  // Loading point 3 at (1500, 5600), over seat 3 at home and seat 5 with seat 2 at the station.
  EXPECT_EQ(model.SeatAt(1, 3), 3);
  Move(5, 240, 2000);
  Run(1);
  EXPECT_EQ(model.SeatAt(1, 3), 5);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

// The machine kept in its state file as it changes and read back by a model started anew on
// the same places: where the axes stand, the bottle in a gripper, the seats, the rack, the
// balance's load and the grams dripped come back; a valve open at the end does not.
TEST_F(RobotGripper, AModelStartedAgainStandsOnTheMachineItsStateFileKept) {
  std::random_device rd;
  const auto dir = std::filesystem::temp_directory_path() / ("dl_robotstate_" + std::to_string(rd()));
  model.stateFile = (dir / "sim" / "robot-machine.state").string();
  EXPECT_FALSE(model.LoadState());  // nothing kept yet (the folder is made for it)
  model.SetRackPlace(7, 300, 400, 7);
  model.SetRackPlace(8, 900, 400, 8);
  model.SetLoadingPoint(1, 1, 2000, 400);
  model.SetSeatBottle(1, 1, 0);
  model.SetSeatBottle(1, 2, 12);
  model.SetWeight(1, 80);
  // Seat 2's bottle drips 1 s, then bottle 7 is taken from the rack and held up.
  sim.SetValue(5000, 100);
  model.OnBit(sim, 702, false);
  Run(1.2);
  Move(1, 300, 2000);
  Move(3, 400, 2000);
  Run(1);
  Lower(1, 150);
  Grip(1, true);
  Raise(1);
  ASSERT_EQ(model.Holding(1), 7);
  // A valve left open at the end.
  sim.SetValue(5000, 500);
  model.OnBit(sim, 702, false);
  Run(0.2);
  Run(0.1);
  const double dripped = model.Dripped(1, 2);

  double later = now;
  Simulator again{[&later] { return later; }};
  RobotModel restarted{again};
  restarted.SetRackPlace(7, 300, 400, 7);
  restarted.SetRackPlace(8, 900, 400, 8);
  restarted.SetLoadingPoint(1, 1, 2000, 400);
  restarted.stateFile = model.stateFile;
  ASSERT_TRUE(restarted.LoadState());
  EXPECT_NEAR(restarted.Position(1), 300, 1);
  EXPECT_NEAR(restarted.Position(3), 400, 1);
  EXPECT_FALSE(restarted.AxisMoving(1));
  EXPECT_EQ(restarted.Holding(1), 7);
  EXPECT_EQ(again.Value(3132), 1);  // the gripper reads holding
  EXPECT_EQ(again.Value(3102), 1);  // axis 1 reads away from home, at rest
  EXPECT_EQ(restarted.RackBottle(7), 0);
  EXPECT_EQ(restarted.RackBottle(8), 8);
  EXPECT_EQ(restarted.SeatBottle(1, 1), 0);
  EXPECT_EQ(restarted.SeatBottle(1, 2), 12);
  EXPECT_NEAR(restarted.Dripped(1, 2), dripped, 0.05);
  EXPECT_NEAR(restarted.DrippedFromBottle(12), dripped, 0.05);
  EXPECT_NEAR(restarted.Weight(1), 80 + dripped, 0.05);
  // The valve is closed: nothing more drips.
  later += 2;
  again.Advance();
  EXPECT_NEAR(restarted.Dripped(1, 2), dripped, 0.05);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
