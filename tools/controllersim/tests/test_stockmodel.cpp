// The stock-solution machine's controller as the simulator models it across a restart of the
// controller: the machine stays where it is, the controller's counts and registers start again.
#include <gtest/gtest.h>

#include <memory>

#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/stockmodel.h"

namespace {

using controllersim::Simulator;
using controllersim::StockModel;

constexpr int kMove2 = 716 + 8, kStatus2 = 208 + 6, kValve1 = 500;

struct StockController : ::testing::Test {
  double now = 100;
  Simulator sim{[this] { return now; }};
  std::unique_ptr<StockModel> model;
  void SetUp() override {
    StockModel::Settings s;
    for (int i = 0; i < 10; ++i) {
      s.seats[0][static_cast<size_t>(i)] = 1000 * i;
      s.vessels[0][static_cast<size_t>(i)] = 600;
    }
    model = std::make_unique<StockModel>(sim, s);
    sim.SetModel(model.get());
  }
  // A move of axis 2 written as the program writes it: direction, speed, distance, ramp.
  void Move(int direction, int speed, int distance) {
    sim.SetValue(kMove2, direction);
    sim.SetValue(kMove2 + 2, speed);
    sim.SetValue(kMove2 + 4, distance);
    sim.SetValue(kMove2 + 6, 1000);
    model->OnWrite(sim, kMove2, 8);
  }
  void Run(double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
      now += 0.05;
      sim.Advance();
    }
  }
};

TEST_F(StockController, ACountHoldsUntilTheNextMoveAndARestartStartsItAgain) {
  Move(1, 1000, 2000);
  Run(2.5);
  // Ended: the count of the move stays reported.
  EXPECT_EQ(sim.Value(kStatus2), 0);
  EXPECT_EQ(sim.Value(kStatus2 + 4), 2000);
  Run(5);
  EXPECT_EQ(sim.Value(kStatus2 + 4), 2000);
  // Under way to the next seat, the controller starts again: the turntable stops where it is,
  // between the seats, and the count begins again at 0 with no move asked.
  Move(1, 1000, 2000);
  Run(0.6);
  const double between = model->AxisAt(2).position;
  EXPECT_GT(between, 2300);
  EXPECT_LT(between, 3900);
  sim.SetValue(kValve1, 5000);
  model->OnWrite(sim, kValve1, 2);
  model->RestartController(sim);
  EXPECT_EQ(sim.Value(kStatus2), 0);
  EXPECT_EQ(sim.Value(kStatus2 + 4), 0);
  EXPECT_EQ(sim.Value(kMove2 + 4), 0);
  EXPECT_EQ(sim.Value(kValve1), 0);
  Run(1);
  EXPECT_DOUBLE_EQ(model->AxisAt(2).position, between);
  // Between two seats: no seat stands at the outlet.
  EXPECT_EQ(model->StationSeat(1), 0);
}

}  // namespace
