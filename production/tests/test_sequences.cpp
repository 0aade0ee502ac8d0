// The pipe transfer and the delivery run, stepped on the tables: the test plays the axes
// (a posted move is done at once) and the inputs.
#include "prod_fixture.h"

using prodtables::T;

namespace {
float& Axis(int k, int e) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + e)]; }
// Every posted move is done: the axes stand at their targets.
void MovesDone() {
  for (int k = 1; k <= 7; ++k) {
    if (Axis(k, 1) == 1) Axis(k, 3) = Axis(k, 4);
    if (Axis(k, 1) == 5) Axis(k, 3) = Axis(k, 4) = 0;
    Axis(k, 1) = 0;
  }
}
}  // namespace

TEST_F(Production, TransferCarriesAPipeAndWritesItsHole) {
  auto& t = T();
  auto& tb = t.TransferBlock;
  t.HomingBlock[5] = 1;  // axis 7 pre-homed
  Axis(7, 6) = 0;
  tb[6] = 1;
  tb[13] = 1;  // Z already verified
  tb[20] = 3;
  tb[3] = 1;
  tb[11] = 1000, tb[12] = 2000, tb[14] = 2100, tb[15] = 5000, tb[16] = 6100, tb[17] = 900, tb[19] = 6000;
  t.PipeHoleTable[3] = 40;  // already the target, as the map step leaves it
  t.PipeTargetTable[3] = -9;
  tb[0] = 1;
  std::vector<int> states;
  for (int i = 0; i < 40 && tb[0] > 0; ++i) {
    // The pipe presses once it is lowered at the target, the head away from its origin.
    t.PlcInputWords[13] = tb[18] == 1 ? 1 : 0;
    Axis(7, 6) = tb[18] == 1 ? 1 : 0;
    app_->Advance(1100);
    lundr::Link().to121to();
    states.push_back(static_cast<int>(tb[0]));
    MovesDone();
  }
  EXPECT_EQ(tb[0], 0);
  EXPECT_EQ(tb[1], 0);
  EXPECT_EQ(t.PipeTargetTable[3], 0);
  EXPECT_EQ(Axis(6, 4), 5000);
  EXPECT_EQ(Axis(5, 4), 6000);
  QZQZ::PipeHoleFile(1, 3, 0);
  EXPECT_EQ(QZQZ::G().PipeHoleValue, 40);
  EXPECT_EQ(states.front(), 2);
  EXPECT_EQ(noyesbox::MessageBoxString(), "");  // a clean run asks nothing
}

// After the plunge: the head still at its origin switch, or no press, is asked about; button 4
// abandons the pipe.
TEST_F(Production, TransferAsksWhenThePlungeFails) {
  struct Case {
    int wordB, pressed;
    std::string answer;
    int state, target;
  } cases[] = {{1, 1, "", 199, -9}, {0, 1, "4", 0, -99}, {1, 0, "4", 0, -99}, {0, 1, "3", 199, -9}};
  for (const auto& c : cases) {
    ResetAll();
    auto& t = T();
    auto& tb = t.TransferBlock;
    t.PipeTargetTable[3] = -9;
    tb[20] = 3;
    tb[16] = 6100;
    tb[0] = 9;
    Axis(7, 6) = static_cast<float>(c.wordB);
    t.PlcInputWords[13] = static_cast<int16_t>(c.pressed);
    bool asked = false;
    if (!c.answer.empty())
      app_->OnNextModal([&](forms::Form&) {
        asked = true;
        noyesbox::Box().Command1[std::stoi(c.answer) - 1].Click();
      });
    app_->Advance(1100);
    lundr::Link().to121to();
    EXPECT_EQ(tb[0], c.state) << c.wordB << c.pressed;
    EXPECT_EQ(t.PipeTargetTable[3], c.target) << c.wordB << c.pressed;
    EXPECT_EQ(asked, !c.answer.empty()) << c.wordB << c.pressed;
  }
}

TEST_F(Production, TransferWithoutConfirmedPositionsAborts) {
  auto& tb = T().TransferBlock;
  tb[6] = 0;
  tb[0] = 1;
  lundr::Link().to121to();
  EXPECT_EQ(tb[0], 0);
  EXPECT_EQ(tb[1], 1);
  EXPECT_EQ(noyesbox::MessageBoxString().substr(0, 10), "1000128000");
}

TEST_F(Production, PressAtTheCurrentHoleIsConfirmedByTheInput) {
  auto& t = T();
  auto& tb = t.TransferBlock;
  t.HomingBlock[5] = 1;
  tb[6] = 1;
  tb[13] = 1;
  t.PipeHoleTable[4] = 50;
  DRAW3::SetPipeTransferTarget(4);
  EXPECT_EQ(tb[16], -1);
  tb[0] = 1;
  for (int i = 0; i < 30 && tb[0] > 0; ++i) {
    t.PlcInputWords[13] = tb[18] == 1 ? 1 : 0;
    app_->Advance(1100);
    lundr::Link().to121to();
    MovesDone();
  }
  EXPECT_EQ(tb[16], -100);
  EXPECT_EQ(tb[1], 0);
}

TEST_F(Production, DeliveryRunEndsAfterTheHomingChecks) {
  auto& d = T().DeliveryBlock;
  d[4] = 2;
  d[0] = 1;
  for (int i = 0; i < 10 && d[0] > 0; ++i) {
    app_->Advance(1100);
    lundr::Link().p222222p();
  }
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(T().PositionMoveBlock[0], 1);  // the position move was started
  EXPECT_EQ(T().TankFillRequests[1], 0);
}

TEST_F(Production, WaterEntryWithoutACalibratedValveEndsAtOnce) {
  auto& d = T().DeliveryBlock;
  T().BalanceTable[8] = 3;
  d[15] = 1000;
  d[0] = 50;
  for (int i = 0; i < 10; ++i) {
    app_->Advance(1100);
    lundr::Link().p222222p();
  }
  EXPECT_EQ(d[0], 51);
  EXPECT_EQ(d[3], -99);
  EXPECT_EQ(d[4], 2);
  EXPECT_LT(T().OutputTableA[13], 0.01f);
}

TEST_F(Production, DeliveryRunStopsWhenTheTankBalanceNeverSettles) {
  auto& d = T().DeliveryBlock;
  T().BalanceTable[8] = 12;
  d[0] = 88;
  for (int i = 0; i < 70 && d[0] > 0; ++i) {
    app_->Advance(1100);
    lundr::Link().p222222p();
  }
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], -999);
  EXPECT_EQ(noyesbox::MessageBoxString().substr(0, 10), "1000124000");
}

TEST_F(Production, DeliveryRunEmptiesTheBucketAndReturns) {
  auto& t = T();
  auto& d = t.DeliveryBlock;
  d[8] = 1000;
  d[9] = 3000;
  d[10] = 5000;
  t.PlcWordBuffer[0] = 1;  // linked: the gate posts the requests
  for (int k = 1; k <= 7; ++k) Axis(k, 11) = 20000;
  d[16] = 1;  // over station 1: balance 2 weighs the bucket
  d[1] = 2;
  d[0] = 1;
  t.PlcInputWords[14] = 1;
  t.BalanceTable[20] = 2000;
  t.BalanceTable[28] = 3;
  Axis(4, 3) = 1000;
  std::vector<int> states;
  for (int i = 0; i < 200 && d[0] > 0; ++i) {
    app_->Advance(1100);
    lundr::Link().p222222p();
    if (states.empty() || states.back() != static_cast<int>(d[0])) states.push_back(static_cast<int>(d[0]));
    MovesDone();
    // Axis 2 lowered stands away from its origin; the position move ends at once.
    Axis(2, 6) = Axis(2, 3) > 0 ? 1 : 0;
    t.PositionMoveBlock[0] = 0;
    // Output A13 runs out and hands over to B13; the bucket empties while B13 runs.
    if (t.OutputTableA[13] > 0) {
      t.OutputTableA[13] = -1;
      t.OutputTableB[13] = d[17];
      t.OutputTableB[42] = 1;
      d[17] = -987;
    }
    if (t.OutputTableB[13] > 0 && t.BalanceTable[20] > 100) t.BalanceTable[20] -= 300;
  }
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 0);
  EXPECT_LT(t.BalanceTable[20], 1000);
  const std::vector<int> road = {2, 3, 5, 7, 88, 8, 9, 12, 1, 2, 3, 0};
  std::vector<int> seen;
  for (int s : states)
    if (std::find(road.begin(), road.end(), s) != road.end() && (seen.empty() || seen.back() != s)) seen.push_back(s);
  EXPECT_EQ(seen, road);
}

namespace {
// Bucket 1 on the tables: the spare pipe's fill output 27 pours 1 g/s from water tank 2
// (balance 5) into the bucket, the drain output 15 takes 2 g/s out; the level input says full
// from 10 g. The output step runs the outputs' times; pipe requests are served at once.
struct Bucket {
  float water = 0;
  void Pass(forms::HeadlessApp& app) {
    auto& t = T();
    app.Advance(1000);
    lundr::Link().bt121212();
    if (t.OutputTableB[29 + 27] > 0) {
      water += 1;
      t.BalanceTable[50] -= 1;
    }
    if (t.OutputTableB[29 + 15] > 0) water = std::max(0.0f, water - 2);
    t.PlcInputWordsB[1] = water >= 10 ? 1 : 0;
    for (size_t k = 1; k <= 12; ++k)
      if (t.PipeTargetTable[k] > 0) t.PipeTargetTable[k] = 0;
    if (t.TransferBlock[0] > 0) t.TransferBlock[0] = 0;  // the Z check run
    lundr::Link().dcc12cc(1);
  }
};
}  // namespace

TEST_F(Production, BucketRinseEndsDoneWithTheWaterUsed) {
  auto& t = T();
  auto& bb = t.BucketBlocks;
  t.BalanceTable[50] = 5000;
  t.BalanceTable[48] = 3;
  t.PipeRestTable[1] = 14;
  DRAW3::G().BucketHoleTable[1] = 7;
  bb[1] = 1;
  bb[3] = 20;
  bb[9] = 9;
  bb[0] = 1;
  Bucket bucket;
  for (int i = 0; i < 400 && bb[0] > 0; ++i) bucket.Pass(*app_);
  EXPECT_EQ(bb[0], 0);
  EXPECT_EQ(bb[9], 0);
  EXPECT_GT(bb[5], 10);
  EXPECT_FLOAT_EQ(bb[5], 5000 - t.BalanceTable[50]);
  EXPECT_EQ(t.TankFillRequests[2], 0);
}

TEST_F(Production, BucketRinseWithoutASparePipeAborts) {
  auto& bb = T().BucketBlocks;
  bb[1] = 1;
  bb[9] = 0;
  bb[0] = 1;
  Bucket bucket;
  for (int i = 0; i < 5 && bb[0] > 0; ++i) bucket.Pass(*app_);
  EXPECT_EQ(bb[0], 0);
  EXPECT_EQ(bb[9], -99);
  EXPECT_EQ(noyesbox::MessageBoxString().substr(0, 10), "1000148000");
}

TEST_F(Production, BucketRinseStopsWhenItsPipeIsNeverMoved) {
  auto& t = T();
  auto& bb = t.BucketBlocks;
  t.BalanceTable[48] = 3;
  bb[1] = 1;
  bb[3] = 20;
  bb[9] = 9;
  bb[0] = 1;
  for (int i = 0; i < 3; ++i) {
    app_->Advance(1100);
    if (t.TransferBlock[0] > 0) t.TransferBlock[0] = 0;
    lundr::Link().dcc12cc(1);
  }
  ASSERT_EQ(bb[0], 2);
  EXPECT_EQ(t.PipeTargetTable[1], 20);  // nobody serves it
  for (int i = 0; i < 320 && bb[0] > 0; ++i) {
    app_->Advance(1000);
    lundr::Link().dcc12cc(1);
  }
  EXPECT_EQ(bb[0], 0);
  EXPECT_EQ(bb[9], -99);
}
