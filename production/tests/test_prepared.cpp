// A fresh station root with the machine's start data: the link comes up on the configured
// port and the configuration is the machine with the pipe map.
#include "prod_fixture.h"
#include "production/QZAD5X2.h"
#include "tools/prepare/stations.h"

using prodtables::T;

TEST_F(Production, StartDataGivesALinkedMachineWithThePipeMap) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  PlugController(1);
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  EXPECT_EQ(T().PlcWordBuffer[0], 1);
  EXPECT_EQ(main.Label19[3].Caption(), "COM1");
  EXPECT_EQ(T().MachineMode, 2);
  EXPECT_EQ(T().PipeCount, 9);
  EXPECT_EQ(T().BucketCount, 2);
  EXPECT_EQ(T().ConfiguredBalances, 5);
  EXPECT_EQ(T().HoleXTable[0], 1000);
  EXPECT_EQ(T().HoleYTable[0], 1000);
  EXPECT_EQ(T().HoleZTable[1], 900);
  EXPECT_EQ(T().PipeHoleTable[3], 173);
  EXPECT_EQ(DRAW3::G().BucketHoleTable[2], 163);
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(T().PositionEnableFlags[static_cast<size_t>(n)], 1) << n;
  EXPECT_EQ(ADCC::G().ChemicalRowStations[4], 4);
  // End saves the balance weights and ends the program.
  T().BalanceTable[10] = 12.5f;
  EXPECT_FALSE(main.Command1[0].Enabled());  // End is released first
  main.Label1[27].Click();
  main.Command1[0].Click();
  EXPECT_TRUE(app_->Ended());
  QZQZ::StoreNumber(23, 1, 10);
  EXPECT_EQ(QZQZ::G().ConfigStoreRow.substr(0, 10), "0000012.50");
}

// The start data on the simulated machine: the map step carries pipe 1 from its park
// position 170 to hole 59 (column 5, row 7) after the Z check at hole 1, where no pipe stands.
TEST_F(Production, StartDataCarriesAPipeToAHole) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  PlugController(1);
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  auto& t = T();
  ASSERT_EQ(t.PipeHoleTable[1], 170);
  ASSERT_TRUE(model_->PipeAt(1).present);
  t.TransferBlock[6] = 1;  // the operator confirmed the pipe positions
  for (int k = 1; k <= 9; ++k) t.PipeReadyTable[static_cast<size_t>(k)] = 1;
  t.PipeTargetTable[1] = 59;
  bool started = false;
  for (int i = 0; i < 6000; ++i) {
    app_->Advance(100);
    started = started || t.TransferBlock[0] > 0;
    if (started && t.TransferBlock[0] == 0) break;
  }
  ASSERT_TRUE(started);
  EXPECT_EQ(t.TransferBlock[0], 0);
  EXPECT_EQ(t.TransferBlock[1], 0) << noyesbox::MessageBoxString();
  EXPECT_EQ(t.PipeTargetTable[1], 0);
  EXPECT_EQ(t.PipeHoleTable[1], 59);
  EXPECT_NEAR(model_->PipeAt(1).x, 5000, 5);
  EXPECT_NEAR(model_->PipeAt(1).y, 7000, 5);
  EXPECT_EQ(model_->HeldPipe(), 0);  // set down and let go
  EXPECT_NEAR(model_->PipeAt(2).y, 200, 1);  // the others stay where they were
  QZQZ::PipeHoleFile(1, 1, 0);
  EXPECT_EQ(QZQZ::G().PipeHoleValue, 59);
}

// A pipe that does not press when lowered at its target: the press check asks, button 4
// abandons the pipe (-99) and the transfer ends aborted.
TEST_F(Production, StartDataTransferOfAPipeThatDoesNotPress) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  PlugController(1);
  model_->settings().noPress = true;
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  auto& t = T();
  t.TransferBlock[6] = 1;
  for (int k = 1; k <= 9; ++k) t.PipeReadyTable[static_cast<size_t>(k)] = 1;
  t.PipeTargetTable[1] = 59;
  std::string asked;
  app_->OnNextModal([&](forms::Form&) {
    asked = noyesbox::MessageBoxString().substr(0, 10);
    noyesbox::Box().Command1[3].Click();
  });
  bool started = false;
  for (int i = 0; i < 6000; ++i) {
    app_->Advance(100);
    started = started || t.TransferBlock[0] > 0;
    if (started && t.TransferBlock[0] == 0) break;
  }
  EXPECT_EQ(asked, "0011125000");
  EXPECT_EQ(t.TransferBlock[1], 1);
  EXPECT_EQ(t.PipeTargetTable[1], -99);
}

// A rinse of buffer bucket 1 on the simulated machine with the start data, pipes 2..8 held
// where they stand (locked) so that the map lets pipes 1 and 9 pass: pipe 1 moves aside to
// hole 59, spare pipe 9 comes to the bucket's hole 7, fills the bucket from water tank 2
// (balance 5) until its level input says full, the bucket drains, gets its water shot and
// drains again; the job ends done with element 5 the water taken from the tank.
TEST_F(Production, StartDataRinsesBufferBucketOne) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  PlugController(1);
  model_->SetWeight(5, 50000);
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  auto& t = T();
  auto& bb = t.BucketBlocks;
  t.TransferBlock[6] = 1;
  for (int k = 1; k <= 9; ++k) t.PipeReadyTable[static_cast<size_t>(k)] = 1;
  for (int k = 2; k <= 8; ++k) t.PipeLockTable[static_cast<size_t>(k)] = 1;
  ASSERT_EQ(DRAW3::G().BucketHoleTable[1], 7);
  const int16_t spare = 9;  // the spare pipe the starting screen chose
  const double before = model_->Weight(5);
  bb[1] = 1;
  bb[3] = 59;
  bb[9] = spare;
  bb[0] = 1;
  double fullest = 0;
  for (int i = 0; i < 12000 && bb[0] > 0; ++i) {
    app_->Advance(100);
    fullest = std::max(fullest, model_->settings().rinseWater[1]);
  }
  EXPECT_EQ(bb[0], 0);
  EXPECT_EQ(bb[9], 0) << noyesbox::MessageBoxString();
  EXPECT_GE(fullest, model_->settings().levelFull);
  EXPECT_LT(model_->settings().rinseWater[1], model_->settings().levelFull);
  EXPECT_NEAR(model_->PipeAt(9).x, 1000, 5);  // the spare pipe stands at the bucket
  EXPECT_NEAR(model_->PipeAt(9).y, 7000, 5);
  EXPECT_EQ(t.PipeHoleTable[9], 7);
  EXPECT_GT(bb[5], 2000);
  EXPECT_NEAR(bb[5], before - model_->Weight(5), 1);
  EXPECT_EQ(t.TankFillRequests[2], 0);
}
