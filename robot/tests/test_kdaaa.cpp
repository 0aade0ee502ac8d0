// The stock-solution preparation on the simulated robot: the dye weighed by the operator, the
// water through the three pipes, the record stored under the bottle.
#include "platform/text/text.h"
#include "robot/kdaaa.h"
#include "robot/tests/robot_fixture.h"

namespace pc = robot::plcne;

namespace {
std::string Reg(int n) {
  std::string a;
  pc::RegisterAddress(n, a);
  return a;
}
// The first value written to register n in the bodies.
int32_t Written(const std::vector<std::string>& bodies, int n) {
  for (const auto& b : bodies)
    if (b.rfind("0061" + Reg(n) + "04", 0) == 0) {
      std::array<int32_t, 1> v{};
      std::string reply = "\x02" "006100" + b.substr(10);
      pc::ConvertValues(1, 1, v, reply);
      if (v[0] != 0) return v[0];
    }
  return -1;
}
}  // namespace

class RobotPrep : public Robot {
 protected:
  kdaaa& Open() {
    StartData();
    auto& m = Machine();
    m.operatorOn = true;
    m.operatorDelay = 2;
    // Bytes 41..80 of the bottle's record must come through the preparation.
    pc::G().StockSolution.SetRaw(41, 4, "KEEP");
    int16_t rec = 1;
    EXPECT_TRUE(pc::StockSolutionFile(2, rec));
    form_.reset();
    prep_ = std::make_unique<kdaaa>();
    prep_->Show();
    kdaaa& k = *prep_;
    const char* values[4] = {"1000", "100", "1", "120"};
    for (int i = 0; i < 4; ++i) {
      k.Text2[i].SetText(values[i]);
      k.Text2_LostFocus(i);
    }
    return k;
  }
  void TearDown() override {
    prep_.reset();
    Robot::TearDown();
  }
  std::unique_ptr<kdaaa> prep_;
};

TEST_F(RobotPrep, APreparationMetersTheWaterAndStoresTheBottle) {
  kdaaa& k = Open();
  EXPECT_EQ(k.Label1[24].Caption(), "10.00");
  EXPECT_EQ(k.Text2[3].Text(), "100");   // 120 is capped
  EXPECT_EQ(k.Label1[25].Caption(), "0");
  k.Text2[3].SetText("30");
  k.Text2_LostFocus(3);
  EXPECT_EQ(k.Label1[25].Caption(), "70");
  const size_t from = Sim().Requests().size();
  k.Command1_Click(1);  // "~"
  k.Command1_Click(3);  // "放色料"
  ASSERT_EQ(k.PrepState, 1);
  ASSERT_TRUE(RunUntil([&] { return k.PrepState >= 5; }, 60)) << "step " << k.PrepState;
  EXPECT_EQ(k.Label4[0].Caption(), "1050.00");
  // 1039.5 g of water: 70 % hot through channel 92, 30 % cold through 90, each x 0.9.
  const auto bodies = Bodies(from);
  EXPECT_EQ(Written(bodies, 6004), text::CLng(1039.5 * 0.7 / 20 * 0.9 * 100));
  EXPECT_EQ(Written(bodies, 6000), text::CLng(1039.5 * 0.3 / 20 * 0.9 * 100));
  ASSERT_TRUE(RunUntil([&] { return k.PrepState == 8; }, 400))
      << "step " << k.PrepState << " " << k.Label4[0].Caption() << " " << k.Label4[1].Caption() << " "
      << k.Label4[2].Caption() << " " << k.Label4[3].Caption() << " " << model_->Weight(1) << " "
      << (app().messages().empty() ? "" : app().messages().back().prompt) << " " << k.Label1[26].Caption();
  EXPECT_GT(Written(Bodies(from), 6002), 0);  // the small pipe topped up
  EXPECT_NEAR(text::Val(k.Label4[1].Caption()), 1050, 0.03);
  int16_t rec = 1;
  pc::G().StockSolution = records::StockSolutionRecord{};
  ASSERT_TRUE(pc::StockSolutionFile(1, rec));
  const auto& s = pc::G().StockSolution;
  EXPECT_EQ(s.Entry1(), 1000);
  EXPECT_FLOAT_EQ(s.Entry2(), 100);
  EXPECT_FLOAT_EQ(s.Entry3(), 1);
  EXPECT_EQ(s.Entry4(), 30);
  EXPECT_NEAR(s.ActualConcentration(), 1.0, 0.0001);
  EXPECT_NEAR(s.Deviation(), 0, 0.01);
  EXPECT_EQ(s.Stamp().substr(0, 10), "2024/03/15");
  EXPECT_EQ(s.Raw(41, 4), "KEEP");
  ASSERT_TRUE(RunUntil([&] { return k.PrepState == 0; }, 10));
}

TEST_F(RobotPrep, StopEndsTheSequenceAndTheRunningPipes) {
  kdaaa& k = Open();
  k.Text2[3].SetText("30");
  k.Text2_LostFocus(3);
  k.Command1_Click(1);
  k.Command1_Click(3);
  ASSERT_TRUE(RunUntil([&] { return k.PrepState == 5; }, 60));
  Run(1);
  const double w = model_->Weight(1);
  k.Command1_Click(2);  // "停止"
  EXPECT_EQ(k.PrepState, 0);
  EXPECT_EQ(Sim().Value(6000), 0);
  EXPECT_EQ(Sim().Value(6004), 0);
  Run(3);
  EXPECT_NEAR(model_->Weight(1), w, 25);  // a tick's flow at most, then nothing
  const double after = model_->Weight(1);
  Run(3);
  EXPECT_DOUBLE_EQ(model_->Weight(1), after);
}

TEST_F(RobotPrep, APipeWithoutCalibrationIsNotStarted) {
  kdaaa& k = Open();
  // The hot pipe's table holds nothing: its water has no setting.
  robot::plsdat::G().Metering = records::RobotMeteringCalibrationRecord{};
  int16_t rec = 4;
  ASSERT_TRUE(robot::plsdat::MeteringCalibrationFile(2, rec));
  k.Text2[3].SetText("30");
  k.Text2_LostFocus(3);
  k.Command1_Click(1);
  k.Command1_Click(3);
  ASSERT_TRUE(RunUntil([&] { return k.WaterRequest == 1 && k.PrepState == 0; }, 60)) << k.PrepState;
  EXPECT_EQ(Sim().Value(6004), 0);
}
