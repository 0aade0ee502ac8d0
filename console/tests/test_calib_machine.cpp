// Calibration runs of the console against the controller simulator with its calibration
// model: carriages that miss their targets by a set amount and valves that deliver a set
// weight onto a balance whose lines the test feeds to the console.
#include <cstdio>

#include "console/PP06.h"
#include "console/pp05.h"
#include "test_pp01_fixture.h"
#include "tools/controllersim/calibmodel.h"

using consoletables::Ax;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

class CalibRun : public Console {
 protected:
  // A working machine with axis 1 of travel 10000, fast moves, the calibration model as the
  // controller and balance 1 fed from the model's weight.
  controllersim::CalibDevice& Machine() {
    WorkingMachine();
    Param(2, "2");
    Param(4, "10000");
    Param(15, "4000", "2000");   // axis 1: top and lowest (homing) speed
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    device_ = std::make_shared<controllersim::CalibDevice>(*sim_);
    serial::Plug(1, device_);
    balance_ = PlugBalance(2);
    return *device_;
  }
  // Lets time pass in steps of 100 ms, a balance line with the model's weight each step,
  // until `done` holds or `ms` passed.
  bool RunUntil(const std::function<bool()>& done, double ms) {
    for (double t = 0; t < ms; t += 100) {
      if (done()) return true;
      balance_->Feed(Line(device_->Weight(1)));
      app().Advance(100);
    }
    return done();
  }
  void PutFailedText() {
    vbdat::G().CurrentMessage.SetText80("CALIBRATION FAILED");
    int16_t mode = 2, record = 701, set = 2;
    ASSERT_TRUE(vbdat::TextStoreFile(mode, record, set));
  }
  // The same in steps of 10 ms, to watch the requests of a screen.
  bool RunUntilFine(const std::function<bool()>& done, double ms) {
    for (double t = 0; t < ms; t += 10) {
      if (done()) return true;
      if (static_cast<long>(t) % 100 == 0) balance_->Feed(Line(device_->Weight(1)));
      app().Advance(10);
    }
    return done();
  }
  std::shared_ptr<controllersim::CalibDevice> device_;
  std::shared_ptr<serial::FakePort> balance_;
};

TEST_F(CalibRun, CarriageCalibrationMeasuresTheOvershootOfEveryPoint) {
  auto& dev = Machine();
  dev.SetAxisError(1, 7);
  Start();
  ASSERT_TRUE(RunUntil([] { return T().HomingStep == 0; }, 60000));
  ASSERT_EQ(Ax(1, 5), 10000);
  const int16_t tolerance = Ax(1, 7);
  pp05 f;
  f.Show();
  EXPECT_EQ(f.Text1[0].Text(), "8500");
  const char* distances[] = {"8500", "4000", "2000", "1000", "500", "250", "120", "60", "30", "20", "", ""};
  for (int k = 0; k < 12; ++k) f.Text1[k].SetText(distances[k]);
  f.Command1[2].Click();
  ASSERT_EQ(f.RunState, 1);
  // The first point: home, then to 8 % of the travel, up by 8500 and back down.
  std::vector<int> targets;
  ASSERT_TRUE(RunUntilFine([&] {
    if (Ax(1, 1) != 0 && (targets.empty() || targets.back() != Ax(1, 1))) targets.push_back(Ax(1, 1));
    return targets.size() >= 3;
  }, 60000));
  EXPECT_EQ(targets[0], 800);
  EXPECT_EQ(targets[1], 800 + 7 + 8500);   // from where the axis stopped, 7 beyond 800
  EXPECT_EQ(targets[2], 800 + 7 + 8500 + 7 - 8500);
  ASSERT_TRUE(RunUntil([&] { return f.RunState == 0; }, 600000));
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(f.Label2[k].Caption(), "7") << "point " << k + 1;
    EXPECT_EQ(f.Label3[k].Caption(), "7") << "point " << k + 1;
  }
  EXPECT_EQ(f.Label2[10].Caption(), "0");
  EXPECT_TRUE(f.Command1[1].Enabled());
  EXPECT_EQ(Ax(1, 7), tolerance);
  f.Command1[1].Click();
  auto& rec = plsdat::G().AxisCalibration;
  rec = records::AxisCalibrationRecord{};
  int16_t m = 1, r = 1;
  ASSERT_TRUE(plsdat::AxisCalibrationFile(m, r));
  EXPECT_EQ(rec.Distance(1), 8500);
  EXPECT_EQ(rec.Distance(10), 20);
  EXPECT_EQ(rec.Distance(11), 0);
  EXPECT_EQ(rec.PositiveCorrection(1), 7);
  EXPECT_EQ(rec.NegativeCorrection(10), 7);
  EXPECT_EQ(rec.PositiveCorrection(11), 0);
  EXPECT_FALSE(app().Ended());
}

TEST_F(CalibRun, AnAxisThatKeepsFallingShortEndsTheRunWithItsToleranceBack) {
  auto& dev = Machine();
  dev.SetAxisError(1, -9);
  Start();
  ASSERT_TRUE(RunUntil([] { return T().HomingStep == 0; }, 60000));
  PutFailedText();
  const int16_t tolerance = Ax(1, 7);
  pp05 f;
  f.Show();
  f.Text1[0].SetText("3000");
  for (int k = 1; k < 12; ++k) f.Text1[k].SetText("");
  f.Command1[2].Click();
  ASSERT_TRUE(RunUntil([&] { return f.RunState == 0; }, 600000));
  EXPECT_EQ(f.PointIndex, 0);
  EXPECT_EQ(Ax(1, 7), tolerance);
  EXPECT_FALSE(f.Command1[1].Enabled());
  EXPECT_TRUE(f.Command1[2].Enabled());
  ASSERT_FALSE(app().messages().empty());
  EXPECT_EQ(app().messages().back().prompt, "CALIBRATION FAILED");
  EXPECT_FALSE(app().Ended());
}

TEST_F(CalibRun, DripCalibrationOfAWaterPipeRunsToItsEnd) {
  auto& dev = Machine();
  dev.SetDripRate(0, 2.0);   // 2 g per second of opening
  Param(20, "15");           // a cup counts from 15 g
  Start();
  ASSERT_TRUE(RunUntil([] { return T().HomingStep == 0; }, 60000));
  PP06 f;
  f.Show();
  f.Command2[1].Click();     // pipe 121
  ASSERT_EQ(f.RunState, 1);
  // The run waits for a cup: put one on once the balance has been tared.
  ASSERT_TRUE(RunUntil([&] { return f.RunState == 3; }, 60000));
  dev.SetWeight(1, dev.Weight(1) + 50);
  ASSERT_TRUE(RunUntil([&] { return f.RunState == 0; }, 900000));
  EXPECT_TRUE(f.Command1[1].Enabled());
  EXPECT_EQ(f.StepIndex, 30);
  // Each step's mean is what the valve delivers in the step's time.
  const double times[] = {10, 7.5, 5, 3.5, 2, 1.5, 1, 0.8, 0.6, 0.4};
  for (int s = 0; s < 10; ++s)
    EXPECT_NEAR(text::Val(f.Label4[30 + s].Caption()), 2.0 * times[s], 0.05 + 0.01 * times[s]) << "step " << s + 1;
  f.Command1[1].Click();
  int16_t m = 1, r = 1;
  ASSERT_TRUE(plsdat::DripCalibrationFile(m, r));
  EXPECT_NEAR(plsdat::G().DripCalibration.PipeStep(121, 1), 20, 0.2);
  EXPECT_FLOAT_EQ(plsdat::G().DripCalibration.ValveTime(1), 10);
  EXPECT_FALSE(app().Ended());
}
