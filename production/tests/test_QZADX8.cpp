// The buffer-bucket water screen: outputs by step time, the armed water pump, the bucket
// switches, and the drain and add-water sequences, on the tables and on the simulated machine.
#include "setup_fixture.h"
#include "tools/prepare/stations.h"

using prodtables::T;

namespace {
float OutB(int k) { return T().OutputTableB[static_cast<size_t>(k)]; }
float OutA(int k) { return T().OutputTableA[static_cast<size_t>(k)]; }
}  // namespace

TEST_F(SetupScreens, BucketsOutputsRunForTheStepTime) {
  struct Case {
    int stepLabel;
    float pump, valve;
  } cases[] = {{11, 300, 120}, {3, 3, 3}, {0, 0.5f, 0.5f}, {10, 120, 120}};
  QZADX8& f = lundr::BucketWater();
  f.Show();
  for (const auto& c : cases) {
    T().OutputTableA = {};
    T().OutputTableB = {};
    f.Label12[c.stepLabel].Click();
    f.Label3[2].Click();
    f.Label1[12].Click();
    EXPECT_FLOAT_EQ(OutB(17), c.pump) << c.stepLabel;
    EXPECT_FLOAT_EQ(OutA(42), c.valve) << c.stepLabel;
  }
  // A running valve is left alone; a running pump is stopped by its label.
  T().OutputTableA[86] = 100;
  T().OutputTableB[46] = 100;
  f.Label12[3].Click();
  f.Label1[12].Click();
  EXPECT_FLOAT_EQ(OutA(42), 120);
  f.Label3[2].Click();
  EXPECT_EQ(OutB(17), 0);
  EXPECT_EQ(T().OutputTableB[46], 0);
  // The water pump only after arming, and the arm is spent by one run.
  f.Label3[12].Click();
  EXPECT_EQ(OutB(27), 0);
  f.Label3[8].Click();
  EXPECT_TRUE(f.Armed());
  f.Label3[12].Click();
  EXPECT_FLOAT_EQ(OutB(27), 3);
  EXPECT_FALSE(f.Armed());
  T().OutputTableB[56] = 0;
  T().OutputTableB[27] = 0;
  f.Label3[12].Click();
  EXPECT_EQ(OutB(27), 0);
  // Stop switches them all off.
  T().OutputTableB[20] = 5;
  T().OutputTableA[44] = 5;
  f.Command1[1].Click();
  EXPECT_EQ(OutB(20), 0);
  EXPECT_EQ(OutA(44), 0);
  EXPECT_EQ(OutA(42), 0);
  EXPECT_EQ(T().StirStopFlag, 1);
}

TEST_F(SetupScreens, BucketsSwitchesNeedTheCode) {
  Store(44, 8, "2");
  Store(44, 15, "3");
  QZQZ::LoadMachineConfig();
  QZADX8& f = lundr::BucketWater();
  f.Show();
  EXPECT_EQ(f.Label19[3].Caption(), "---");
  f.Label8[4].Click();
  EXPECT_EQ(f.SelectedBucket(), 0);
  f.Label8[1].Click();
  EXPECT_EQ(f.SelectedBucket(), 2);
  EXPECT_EQ(f.SelectedPipe(), 2);
  f.Label19[1].Click();
  EXPECT_EQ(T().PipeExclusionFlags[2], 0);
  f.Label9[0].Click();  // fills in the code only for whoever typed it
  EXPECT_FALSE(f.Command1[5].Enabled());
  TypeInto(f.Text1[0], kCode, f.Text1[1]);
  EXPECT_TRUE(f.Command1[5].Enabled());
  f.Label19[1].Click();
  EXPECT_EQ(T().PipeExclusionFlags[2], 1);
  EXPECT_EQ(f.Label19[1].Caption(), "off");
  f.Command1[5].Click();
  EXPECT_EQ(Row(57, 183), " 1" + std::string(18, ' '));
  f.Label19[1].Click();
  EXPECT_EQ(f.Label19[1].Caption(), "on");
}

TEST_F(SetupScreens, BucketsDrainRefusals) {
  auto& t = T();
  QZADX8& f = lundr::BucketWater();
  f.Show();
  // A hole that a pipe stands at cannot be selected.
  t.PipeHoleTable[3] = 70;
  f.Label14[69].Click();
  EXPECT_EQ(f.SelectedHole(), 61);
  t.PipeHoleTable[3] = 0;
  f.Label14[60].Click();
  // An unflagged hole: message 1182, nothing started, the buttons back.
  ASSERT_EQ(f.SelectedBucket(), 1);
  ASSERT_TRUE(f.Command1[6].Enabled());
  f.Command1[6].Click();
  app_->Advance(20);
  EXPECT_EQ(Prefix(), "1000128000");
  EXPECT_EQ(f.DrainStep(), 0);
  EXPECT_EQ(t.BucketBlocks[0], 0);
  EXPECT_TRUE(f.Command1[2].Enabled());
  EXPECT_FALSE(f.Command1[5].Enabled());  // Save only with the code
  // A flagged hole without a usable spare pipe: message 1170 once, then the drain ends.
  t.AssignedHoleMarks[60] = '1';
  noyesbox::MessageBoxString().clear();
  int shown = 0;
  for (int i = 0; i < 3; ++i) app_->OnNextModal([&](forms::Form&) { ++shown; });
  f.Command1[6].Click();
  app_->Advance(50);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Prefix(), "1000121000");
  EXPECT_EQ(f.DrainStep(), 0);
  EXPECT_EQ(t.BucketBlocks[0], 0);
  EXPECT_TRUE(f.Command1[0].Enabled());
}

// The drain on the simulated machine with the start data and a delivery entry at hole 1, the
// one hole of the field pipe 1's arm reaches from its park position past the parked pipes 2..8
// (held where they stand, locked): spare pipe 9 carries bucket 1, pipe 1 moves aside to hole 1,
// and the bucket job runs to its end.
TEST_F(SetupScreens, BucketsDrainRunsABucketJobToItsEnd) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  Store(56, 1, "0001排液 Drain");
  PlugController(1);
  model_->SetWeight(5, 50000);
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  auto& t = T();
  t.TransferBlock[6] = 1;
  for (int k = 1; k <= 9; ++k) t.PipeReadyTable[static_cast<size_t>(k)] = 1;
  for (int k = 2; k <= 8; ++k) t.PipeLockTable[static_cast<size_t>(k)] = 1;
  QZADX8& f = lundr::BucketWater();
  f.Show();
  f.Label8[0].Click();
  f.Label14[0].Click();
  ASSERT_EQ(f.SelectedHole(), 1);
  ASSERT_TRUE(f.Command1[6].Enabled());
  f.Command1[6].Click();
  app_->Advance(20);
  ASSERT_EQ(f.DrainStep(), 2) << noyesbox::MessageBoxString();
  EXPECT_EQ(t.BucketBlocks[9], 9);
  EXPECT_FALSE(f.Command1[2].Enabled());
  EXPECT_TRUE(f.Command1[1].Enabled());
  for (int i = 0; i < 12000 && f.DrainStep() > 0; ++i) app_->Advance(100);
  EXPECT_EQ(f.DrainStep(), 0);
  EXPECT_EQ(t.BucketBlocks[0], 0);
  EXPECT_EQ(t.BucketBlocks[9], 0) << noyesbox::MessageBoxString();
  EXPECT_EQ(t.PipeHoleTable[9], 7);
  EXPECT_EQ(t.PipeHoleTable[1], 14);  // after the job pipe 1 goes to its rest hole
  EXPECT_GT(t.BucketBlocks[5], 0);  // the water the rinse took from tank 2
  EXPECT_TRUE(f.Command1[2].Enabled());
}

// Adding water at the drain position: the delivery run positions the machine, its water entry
// pours the typed kilograms by the weight of tank 1, and the carriage goes back.
TEST_F(SetupScreens, BucketsAddWaterShowsTheWaterAdded) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  PlugController(1);
  model_->SetWeight(3, 60000);
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  auto& t = T();
  t.MeteringPortTable[121] = 10;  // the water valve gives 20 g/s
  t.MeteringPortTable[122] = 200;
  QZADX8& f = lundr::BucketWater();
  f.Show();
  f.Text1[1].SetText("1");
  const double before = model_->Weight(3);
  f.Command1[2].Click();
  bool started = false;
  for (int i = 0; i < 6000 && (f.AddStep() > 0 || t.DeliveryBlock[0] > 0); ++i) {
    app_->Advance(100);
    started = started || t.DeliveryBlock[0] == 51;
  }
  EXPECT_TRUE(started) << noyesbox::MessageBoxString();
  EXPECT_EQ(f.AddStep(), 0);
  EXPECT_EQ(t.DeliveryBlock[0], 0);
  EXPECT_EQ(t.DeliveryBlock[3], 0);
  const double taken = before - model_->Weight(3);
  EXPECT_NEAR(taken, 1000, 150);
  EXPECT_NEAR(text::Val(f.Label13[13].Caption()), taken / 1000, 0.1);
  EXPECT_TRUE(f.Command1[2].Enabled());
}
