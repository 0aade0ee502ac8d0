// A fresh station root with the machine's start data: the link comes up on the configured
// port and the configuration is the machine with the pipe map.
#include "prod_fixture.h"
#include "production/QZAD5X2.h"
#include "tools/prepare/readonly.h"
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

// A prepared station root mounted read-only: the main screen lists the delivery holes of the
// start data.
TEST_F(Production, ReadOnlyPreparedRootListsTheDeliveryHoles) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  const std::string found = readonly::Run(root_, [&] {
    readonly::Findings r;
    QZAD5X2& main = lundr::MainScreen();
    main.Show();
    app_->Advance(500);
    r.Check(main.Label26[0].Caption() == "27", "hole 1 reads '" + main.Label26[0].Caption() + "'");
    r.Check(main.Label25[0].Caption() == "染機 A1", "hole 1 is named '" + main.Label25[0].Caption() + "'");
    r.Check(main.Label25[7].Caption() == "染機 B4", "hole 8 is named '" + main.Label25[7].Caption() + "'");
    return r.text;
  });
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");
}

// The start data on the simulated machine: the map step carries pipe 3 from its park
// position 173 to hole 59 (column 5, row 7) after the Z check at hole 1, where no pipe stands;
// its carriage point follows it. (Pipe 1 could not go: its arm would cross the arms of the
// parked pipes 2 and 9.)
TEST_F(Production, StartDataCarriesAPipeToAHole) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  PlugController(1);
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  auto& t = T();
  ASSERT_EQ(t.PipeHoleTable[3], 173);
  ASSERT_TRUE(model_->PipeAt(3).present);
  t.TransferBlock[6] = 1;  // the operator confirmed the pipe positions
  for (int k = 1; k <= 9; ++k) t.PipeReadyTable[static_cast<size_t>(k)] = 1;
  std::array<float, 13> none{};
  DRAW3::CountPipeConflicts(none, 1, 59);
  EXPECT_GE(none[0], 1);
  const auto parked = DRAW3::G().CarriageX;
  int16_t blocked = 0;
  DRAW3::CheckPipeReach(3, 59, blocked);
  const float at59 = DRAW3::G().CarriageX[3];
  DRAW3::G().CarriageX = parked;
  t.PipeTargetTable[3] = 59;
  bool started = false;
  for (int i = 0; i < 6000; ++i) {
    app_->Advance(100);
    started = started || t.TransferBlock[0] > 0;
    if (started && t.TransferBlock[0] == 0) break;
  }
  ASSERT_TRUE(started);
  EXPECT_EQ(t.TransferBlock[0], 0);
  EXPECT_EQ(t.TransferBlock[1], 0) << noyesbox::MessageBoxString();
  EXPECT_EQ(t.PipeTargetTable[3], 0);
  EXPECT_EQ(t.PipeHoleTable[3], 59);
  EXPECT_EQ(DRAW3::G().CarriageX[3], at59);
  EXPECT_NEAR(model_->PipeAt(3).x, 5000, 5);
  EXPECT_NEAR(model_->PipeAt(3).y, 7000, 5);
  EXPECT_EQ(model_->HeldPipe(), 0);  // set down and let go
  EXPECT_NEAR(model_->PipeAt(1).y, 200, 1);  // the others stay where they were
  EXPECT_NEAR(model_->PipeAt(2).y, 200, 1);
  QZQZ::PipeHoleFile(1, 3, 0);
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
  t.PipeTargetTable[3] = 59;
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
  EXPECT_EQ(t.PipeTargetTable[3], -99);
}

// The start data's pipes stand at their park positions with their carriage points set by the
// main screen's start: spare pipe 9 serves both buckets, and the map's questions leave the map
// as it was, so that asking about one move (pipe 9 to a bucket) does not change the answer
// about another (pipe 3 to hole 59).
TEST_F(Production, StartDataFindsTheSparePipeForEitherBucket) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  PlugController(1);
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  auto& t = T();
  for (int k = 1; k <= 9; ++k) t.PipeReadyTable[static_cast<size_t>(k)] = 1;
  const auto carriageX = DRAW3::G().CarriageX, carriageY = DRAW3::G().CarriageY;
  for (size_t k = 1; k <= 9; ++k) EXPECT_NE(carriageX[k], 0) << k;  // placed at the pipe's hole
  std::array<float, 13> first{}, result{};
  DRAW3::CountPipeConflicts(first, 3, 59);
  EXPECT_EQ(first[0], 0);
  for (int round = 0; round < 2; ++round)
    for (int16_t bucket = 1; bucket <= 2; ++bucket) {
      int16_t pipe = -1;
      DRAW3::ChooseSparePipe(bucket, pipe);
      EXPECT_EQ(pipe, 9) << "bucket " << bucket << ", round " << round;
      DRAW3::CountPipeConflicts(result, 3, 59);
      EXPECT_EQ(result, first) << "bucket " << bucket << ", round " << round;
    }
  EXPECT_EQ(noyesbox::MessageBoxString(), "");
  EXPECT_EQ(DRAW3::G().CarriageX, carriageX);
  EXPECT_EQ(DRAW3::G().CarriageY, carriageY);
}

// A rinse of a buffer bucket on the simulated machine with the start data, set up as the main
// screen sets it up: the spare pipe the map chooses, the bucket's own pipe aside to the
// bucket's second place (its park position, where it already stands), spare pipe 9 comes to
// the bucket's hole (7 or 163), fills the bucket from water tank 2 (balance 5) until its level
// input says full, the bucket drains, gets its water shot and drains again; the job ends done
// with element 5 the water taken from the tank.
class StartDataRinse : public Production, public ::testing::WithParamInterface<int> {};

TEST_P(StartDataRinse, RinsesTheBucketThroughTheSparePipe) {
  const int16_t bucket = static_cast<int16_t>(GetParam());
  const size_t b = static_cast<size_t>(bucket), base = 10 * (b - 1);
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  PlugController(1);
  model_->SetWeight(5, 50000);
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  auto& t = T();
  auto bb = [&](size_t e) -> float& { return t.BucketBlocks[base + e]; };
  t.TransferBlock[6] = 1;
  for (int k = 1; k <= 9; ++k) t.PipeReadyTable[static_cast<size_t>(k)] = 1;
  const int16_t hole = DRAW3::G().BucketHoleTable[b];
  ASSERT_EQ(hole, bucket == 1 ? 7 : 163);
  int16_t spare = 0;
  DRAW3::ChooseSparePipe(bucket, spare);
  ASSERT_EQ(spare, 9) << noyesbox::MessageBoxString();
  const double before = model_->Weight(5);
  bb(1) = bucket;
  bb(3) = DRAW3::G().BucketSecondHoleTable[b];
  bb(9) = spare;
  bb(0) = 1;
  double fullest = 0;
  for (int i = 0; i < 12000 && bb(0) > 0; ++i) {
    app_->Advance(100);
    fullest = std::max(fullest, model_->settings().rinseWater[b]);
  }
  EXPECT_EQ(bb(0), 0);
  EXPECT_EQ(bb(9), 0) << noyesbox::MessageBoxString();
  EXPECT_GE(fullest, model_->settings().levelFull);
  EXPECT_LT(model_->settings().rinseWater[b], model_->settings().levelFull);
  EXPECT_NEAR(model_->PipeAt(9).x, model_->settings().bucketAt[b].x, 5);  // the spare pipe stands at the bucket
  EXPECT_NEAR(model_->PipeAt(9).y, model_->settings().bucketAt[b].y, 5);
  EXPECT_EQ(t.PipeHoleTable[9], hole);
  EXPECT_GT(bb(5), 2000);
  EXPECT_NEAR(bb(5), before - model_->Weight(5), 1);
  EXPECT_EQ(t.TankFillRequests[2], 0);
}

INSTANTIATE_TEST_SUITE_P(Buckets, StartDataRinse, ::testing::Values(1, 2));
