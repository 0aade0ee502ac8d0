// The pipe-and-hole map geometry, without forms.
#include "prod_fixture.h"

using prodtables::T;

namespace {
// Gives the tests one known geometry. Slot 0 of the park and rest tables holds no pipe here:
// ArmLength gives 970 / 760 * 90 = 114.87 from the two values.
void DefaultMap() {
  T().PipeParkTable[0] = 760;
  T().PipeRestTable[0] = 970;
  T().MinimumClearance = 2;
  T().PipeCount = 9;
  DRAW3::BuildMapLayout();
}
}  // namespace

// Holes are numbered down 13 columns of 13 rows, 450 map units apart: hole 85 is column 7, row 7,
// so x = 6950 + 6 * 450 = 9650 and y = 1200 + 6 * 450 = 3900. Positions from 170 on lie outside
// that grid, at y 300 or 7500.
TEST_F(Production, MapPointsOfHolesAndExtraPositions) {
  DefaultMap();
  const auto& s = DRAW3::G();
  struct Case {
    int position;
    float x, y;
  } cases[] = {{1, 6950, 1200}, {13, 6950, 6600}, {85, 9650, 3900}, {169, 12350, 6600}, {170, 6950, 300},
               {171, 8075, 300}, {174, 8075, 7500}, {176, 12350, 300}, {177, 11225, 300}, {181, 10100, 7500}};
  for (const auto& c : cases) {
    EXPECT_EQ(s.MapPositionX[static_cast<size_t>(c.position)], c.x) << c.position;
    EXPECT_EQ(s.MapPositionY[static_cast<size_t>(c.position)], c.y) << c.position;
  }
  int16_t column = 0, row = 0;
  // The last row of a column is the edge case: 25 / 13 gives column 2 and the remainder 12 gives
  // row 13, where dividing 26 itself would give column 3, row 0.
  DRAW3::ColumnRow(26, column, row);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 13);
  DRAW3::ColumnRow(85, column, row);
  EXPECT_EQ(column, 7);
  EXPECT_EQ(row, 7);
}

TEST_F(Production, CarriageHomePointsAndArmLength) {
  DefaultMap();
  const auto& s = DRAW3::G();
  // Entry 0 only fills the place of the unused index, so that k is the pipe number. The home
  // points lie 675 units outside the first and last hole columns, and pipes 11 and 12 share those
  // of pipes 4 and 8.
  const float home[13][2] = {{0, 0},       {6275, 1070},  {6275, 3334},  {6275, 4466},  {6275, 6730},
                             {13025, 1070}, {13025, 3334}, {13025, 4466}, {13025, 6730}, {6275, 3900},
                             {13025, 3900}, {6275, 6730},  {13025, 6730}};
  for (size_t k = 1; k <= 12; ++k) {
    EXPECT_FLOAT_EQ(s.PipeHomeX[k], home[k][0]) << k;
    EXPECT_NEAR(s.PipeHomeY[k], home[k][1], 0.01) << k;
  }
  EXPECT_NEAR(DRAW3::ArmLength(), 114.87, 0.01);
  // Written as 970.0 because the whole-number division 970 / 760 would give 1 and an arm of 90.
  EXPECT_NEAR(DRAW3::ArmLength(), 970.0 / 760 * 90, 0.001);
  DRAW3::LoadPipePositions(0);
  // Pipes 11 and 12 share park positions 173 and 179 with pipes 3 and 8, so a park position does
  // not identify a single pipe.
  const int park[13] = {0, 170, 171, 173, 174, 176, 177, 180, 179, 172, 178, 173, 179};
  for (size_t k = 1; k <= 12; ++k) EXPECT_EQ(T().PipeParkTable[k], park[k]) << k;
}

// Bearings run clockwise from 0 at smaller y, so (150, 50) about (100, 100) is 45. The centre
// itself has no direction and is expected to give 270 with distance 0.
TEST_F(Production, BearingsAboutACentre) {
  struct Case {
    float x, y, bearing;
  } cases[] = {{100, 50, 0}, {150, 100, 90}, {100, 150, 180}, {50, 100, 270}, {100, 100, 270}, {150, 50, 45}};
  for (const auto& c : cases) {
    // Starting at -1 shows that the call really writes its results; a start of 0 would let the
    // first case pass by itself.
    float angle = -1, distance = -1, x = c.x, y = c.y;
    DRAW3::ConvertPolarXY(1, angle, distance, 6000, 100, 100, x, y);
    EXPECT_NEAR(angle, c.bearing, 1e-3) << c.x << "," << c.y;
    // Back to x/y from the polar point.
    if (c.x != 100 || c.y != 100) {
      float bx = 0, by = 0;
      DRAW3::ConvertPolarXY(2, angle, distance, 6000, 100, 100, bx, by);
      EXPECT_NEAR(bx, c.x, 0.01) << c.x << "," << c.y;
      EXPECT_NEAR(by, c.y, 0.01) << c.x << "," << c.y;
    }
  }
  float angle = 0, distance = 0, x = 100, y = 100;
  DRAW3::ConvertPolarXY(1, angle, distance, 6000, 100, 100, x, y);
  EXPECT_NEAR(distance, 0, 1e-6);
  float chord = 0, height = 0, d = 0;
  // Opposite bearings at radius 10 put the points 20 apart, and the expected d is that chord
  // scaled by 0.42, which is 8.4.
  DRAW3::PolarDistance(0, 10, 34, 180, 10, 34, chord, height, d);
  EXPECT_NEAR(d, 0.42 * 20, 1e-4);
  EXPECT_EQ(height, 0);
}

TEST_F(Production, CarriageReachesAHoleOneArmAway) {
  DefaultMap();
  int16_t blocked = 9;
  // Pipe 0 stands for no pipe: blocked must be overwritten with 0 and no carriage point may move.
  DRAW3::CheckPipeReach(0, 85, blocked);
  EXPECT_EQ(blocked, 0);
  EXPECT_EQ(DRAW3::G().CarriageX[2], 0);  // untouched
  T().PipeHoleTable[2] = 30;
  DRAW3::CheckPipeReach(2, 30, blocked);
  const float cx = DRAW3::G().CarriageX[2], cy = DRAW3::G().CarriageY[2];
  const float dx = cx - DRAW3::G().MapPositionX[30], dy = cy - DRAW3::G().MapPositionY[30];
  // The carriage must stand one arm from the hole, with 60 map units to one unit of arm length:
  // 114.87 * 60 is about 6892. Its y stays at pipe 2's home value, so the reach is found by moving
  // along x.
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy) / 60, DRAW3::ArmLength(), 0.2);
  EXPECT_EQ(cy, 3334);
}

TEST_F(Production, NoSparePipeTenWithNinePipes) {
  DefaultMap();
  T().PipeReadyTable[9] = 1;
  T().PipeReadyTable[10] = 1;
  int16_t pipe = -1;
  DRAW3::G().BucketHoleTable[1] = 40;
  T().PipeReadyTable[9] = 0;
  // Pipe 10 is marked ready but lies beyond PipeCount 9, so it must not be offered, and with pipe
  // 9 not ready the answer is 0.
  DRAW3::ChooseSparePipe(1, pipe);
  EXPECT_EQ(pipe, 0);
  EXPECT_EQ(noyesbox::MessageBoxString().substr(0, 10), "1000121000");
  T().PipeCount = 10;
  T().PipeHoleTable[10] = 178;
  DRAW3::ChooseSparePipe(1, pipe);
  // With ten pipes counted, this checks only that pipe 9, still not ready, is not chosen; it does
  // not fix which pipe is.
  EXPECT_NE(pipe, 9);
}

TEST_F(Production, NearestPipeTiesSwapInEvenSeconds) {
  DefaultMap();
  T().BucketCount = 8;
  for (size_t k = 1; k <= 8; ++k) T().PipeReadyTable[k] = 0;
  // Pipes 2 and 3 at holes mirrored about hole 85's row: equally far from hole 84.
  T().PipeReadyTable[2] = T().PipeReadyTable[3] = 1;
  // Holes 83, 84 and 85 are rows 5, 6 and 7 of column 7, so both pipes are one 450-unit step from
  // the hole asked for.
  T().PipeHoleTable[2] = 83;
  T().PipeHoleTable[3] = 85;
  std::array<float, 13> result{};
  int16_t pipe = 0;
  float distance = 0;
  // The sixth clock field, the seconds, decides the tie: an odd second gives pipe 2, an even one
  // pipe 3. Without a fixed clock the result would vary from run to run.
  app_->SetClock({2024, 3, 15, 9, 0, 1, 0});
  DRAW3::FindNearestPipe(84, pipe, distance, result);
  EXPECT_EQ(pipe, 2);
  // Pipe 1 is not ready, and its entry holds this mark instead of a distance.
  EXPECT_EQ(result[1], -9999);
  app_->SetClock({2024, 3, 15, 9, 0, 2, 0});
  DRAW3::FindNearestPipe(84, pipe, distance, result);
  EXPECT_EQ(pipe, 3);
  for (size_t k = 1; k <= 8; ++k) T().PipeReadyTable[k] = 0;
  DRAW3::FindNearestPipe(84, pipe, distance, result);
  EXPECT_EQ(pipe, 0);
  EXPECT_EQ(distance, 99999);
}

TEST_F(Production, MapCycleStepClearsARequestAtThePipesOwnHole) {
  DefaultMap();
  T().PipeReadyTable[2] = 1;
  T().PipeHoleTable[2] = 30;
  T().PipeTargetTable[2] = 30;
  // Target and hole are both 30, so the request is dropped without a transfer starting, though the
  // block still names pipe 2.
  DRAW3::MapCycleStep();
  EXPECT_EQ(T().PipeTargetTable[2], 0);
  EXPECT_EQ(T().TransferBlock[0], 0);
  EXPECT_EQ(T().TransferBlock[20], 2);
  // A pipe whose hole is not known keeps its request.
  T().PipeHoleTable[2] = 0;
  T().PipeTargetTable[2] = 31;
  DRAW3::MapCycleStep();
  EXPECT_EQ(T().PipeTargetTable[2], 31);
}

TEST_F(Production, MapCycleStepStartsATransferWithWideSums) {
  DefaultMap();
  auto& t = T();
  // Entry 11 of each axis's 20 is its travel limit; 40000 lies above the 16-bit maximum of 32767.
  for (int k = 1; k <= 7; ++k) t.ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + 11)] = 40000;
  t.HoleXTable[29] = 5000;
  t.HoleYTable[29] = 3000;
  t.HoleXTable[30] = 5400;
  t.HoleYTable[30] = 3200;
  t.HoleZTable[31] = 900;
  t.PipeOffsetTable[2] = 30;
  t.PipeReadyTable[2] = 1;
  t.PipeHoleTable[2] = 30;
  t.PipeTargetTable[2] = 31;
  int16_t blocked = 0;
  // CheckPipeReach writes the carriage point, so hole 31 is asked first to note the expected x,
  // and hole 30 afterwards to put the carriage back where the pipe stands before the step.
  DRAW3::CheckPipeReach(2, 31, blocked);
  const float at31 = DRAW3::G().CarriageX[2];
  DRAW3::CheckPipeReach(2, 30, blocked);
  DRAW3::MapCycleStep();
  EXPECT_EQ(t.TransferBlock[0], 1);
  EXPECT_EQ(t.PipeTargetTable[2], -9);
  EXPECT_EQ(t.PipeHoleTable[2], 31);
  EXPECT_EQ(DRAW3::G().CarriageX[2], at31);  // the carriage point follows the pipe
  // Hole 31's x is at index 30, one lower than the hole number, while its z is at index 31: 5400
  // plus pipe 2's offset 30 gives 5430.
  EXPECT_EQ(t.TransferBlock[15], 5430);
  EXPECT_EQ(t.TransferBlock[17], 900);
  // A target beyond the travel of axis 6 is refused with a message.
  t.TransferBlock[0] = 0;
  t.HoleXTable[31] = 32000;
  t.PipeOffsetTable[2] = 900;
  // Index 111 is axis 6's limit. Hole 32 needs 32000 + 900 = 32900, which is over it, so the
  // target becomes -99 and the pipe keeps hole 30.
  t.ProductionAxisTable[100 + 11] = 32000;
  t.PipeHoleTable[2] = 30;
  t.PipeTargetTable[2] = 32;
  DRAW3::MapCycleStep();
  EXPECT_EQ(t.TransferBlock[0], 0);
  EXPECT_EQ(t.PipeTargetTable[2], -99);
  EXPECT_EQ(t.PipeHoleTable[2], 30);
}

TEST_F(Production, MapCycleStepReportsADeliveringPipeOnce) {
  DefaultMap();
  auto& t = T();
  t.PipeReadyTable[2] = 1;
  t.PipeHoleTable[2] = 30;
  t.PipeTargetTable[2] = 31;
  t.OutputTableB[29 + 2] = 100;  // pipe 2's output runs
  int shown = 0;
  app_->OnNextModal([&](forms::Form&) { ++shown; });
  // A second handler is queued so that a repeated box would be counted and fail the test.
  app_->OnNextModal([&](forms::Form&) { ++shown; });
  for (int i = 0; i < 5; ++i) DRAW3::MapCycleStep();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(t.TransferBlock[0], 0);
  t.OutputTableB[29 + 2] = 0;
  // The request outlived the refusals: once the output is off, the transfer starts without being
  // asked for again.
  DRAW3::MapCycleStep();
  EXPECT_EQ(t.TransferBlock[0], 1);
}

TEST_F(Production, PipePositionsByMode) {
  DefaultMap();
  Store(88, 97, "7");
  Store(88, 98, "163");
  Store(88, 85, "14");
  T().PipeCount = 9;
  for (size_t k = 1; k <= 12; ++k) T().PipeHoleTable[k] = 60;
  // Mode 0 reads the stored settings into the bucket and rest tables but leaves the current pipe
  // holes at 60.
  DRAW3::LoadPipePositions(0);
  EXPECT_EQ(DRAW3::G().BucketHoleTable[1], 7);
  EXPECT_EQ(DRAW3::G().BucketHoleTable[2], 163);
  EXPECT_EQ(T().PipeRestTable[1], 14);
  EXPECT_EQ(T().PipeHoleTable[1], 60);
  DRAW3::LoadPipePositions(2);
  EXPECT_EQ(T().PipeHoleTable[1], 170);
  EXPECT_FALSE(std::filesystem::exists(files::Map(QZQZ::PipeHolePath(0))));
  DRAW3::LoadPipePositions(8);
  EXPECT_EQ(T().PipeHoleTable[1], 14);  // its rest hole
  EXPECT_EQ(T().PipeHoleTable[9], 172);
  // Reads pipe 9's saved hole back, which shows that mode 8 writes the file, unlike mode 2 before
  // it.
  QZQZ::PipeHoleFile(1, 9, 0);
  EXPECT_EQ(QZQZ::G().PipeHoleValue, 172);
  // While planning, the planned table moves and nothing is saved.
  QZQZ::PipeHoleFile(5, 0, 0);
  DRAW3::G().PlannedPipeHoleTable[0] = 1;
  DRAW3::LoadPipePositions(9);
  EXPECT_EQ(DRAW3::G().PlannedPipeHoleTable[1], 170);
  EXPECT_EQ(T().PipeHoleTable[1], 14);
  QZQZ::PipeHoleFile(1, 9, 0);
  EXPECT_EQ(QZQZ::G().PipeHoleValue, 0);
}

// Pipe 2 belongs to the low-x side and pipe 6 to the other. Going from row 1 to hole 100 in row 9
// covers pipe 6's row 8; going to hole 95 in row 4 does not.
TEST_F(Production, CrossingCheckLooksAtTheOtherSidesPipesInTheRowBand) {
  DefaultMap();
  T().PipeCount = 10;
  T().PipeHoleTable[2] = 40;  // column 4, row 1
  T().PipeHoleTable[6] = 60;  // column 5, row 8
  int16_t clear = 9;
  DRAW3::CheckPipePath(2, 14, clear);  // towards its own side (column 2)
  EXPECT_EQ(clear, 1);
  DRAW3::CheckPipePath(2, 100, clear);  // column 8, row 9: pipe 6 stands in the band
  EXPECT_EQ(clear, 0);
  DRAW3::CheckPipePath(2, 95, clear);  // column 8, row 4: band 1..4 is free
  EXPECT_EQ(clear, 1);
  T().PipeHoleTable[6] = 0;  // a pipe without a hole is no obstacle
  DRAW3::CheckPipePath(2, 100, clear);
  EXPECT_EQ(clear, 1);
}

TEST_F(Production, ConflictsOfAPipeAtAnotherPipesHole) {
  DefaultMap();
  auto& t = T();
  t.PipeCount = 9;
  for (size_t k = 1; k <= 9; ++k) {
    t.PipeHoleTable[k] = DRAW3::kParkPositions[k];
    int16_t blocked = 0;
    DRAW3::CheckPipeReach(static_cast<int16_t>(k), t.PipeHoleTable[k], blocked);
  }
  // These must be copies, since a reference would follow any change and the comparison at the end
  // could not fail.
  const auto carriageX = DRAW3::G().CarriageX, carriageY = DRAW3::G().CarriageY;
  t.PipeLockTable[4] = 1;
  std::array<float, 13> result{};
  // The fill value 5 makes it visible which entries a call leaves alone. Entry 0 takes the number
  // of conflicts, the others a clearance for each pipe.
  result.fill(5);
  DRAW3::CountPipeConflicts(result, 0, 30);
  EXPECT_EQ(result[0], 0);
  EXPECT_EQ(result[3], 5);  // untouched
  DRAW3::CountPipeConflicts(result, 2, t.PipeHoleTable[3]);
  EXPECT_GE(result[0], 1);
  EXPECT_LT(result[3], t.MinimumClearance);  // pipe 3 stands at the very hole
  EXPECT_EQ(result[4], -99);                 // locked: not examined
  EXPECT_EQ(result[2], -99);                 // the pipe itself
  // Asking moves nothing: every carriage point stays at its pipe's hole, the asked-about pipe's too.
  DRAW3::CountPipeConflicts(result, 9, 40);
  EXPECT_EQ(DRAW3::G().CarriageX, carriageX);
  EXPECT_EQ(DRAW3::G().CarriageY, carriageY);
}

// Hole 14 reads x and y at index 13 but z at 14. Pipe 5's own corrections give 2000 + 7 = 2007 and
// 1000 - 3 = 997, while the shared 100 gives 900 and 1100 around y. Only the target is prepared;
// entry 0 stays 0.
TEST_F(Production, PressTargetAtTheCurrentHole) {
  auto& t = T();
  t.PipeHoleTable[5] = 14;  // column 2, row 1
  t.HoleXTable[13] = 2000;
  t.HoleYTable[13] = 1000;
  t.HoleZTable[14] = 900;
  t.PipeOffsetTable[5 + 36] = 7;
  t.PipeOffsetTable[5 + 48] = -3;
  t.TransferBlock[9] = 100;
  DRAW3::SetPipeTransferTarget(5);
  const auto& tb = t.TransferBlock;
  EXPECT_EQ(tb[12], 900);   // beyond row 13 of column 1: Y - offset
  EXPECT_EQ(tb[11], 2007);
  EXPECT_EQ(tb[14], 997);
  EXPECT_EQ(tb[17], 900);
  EXPECT_EQ(tb[19], 1100);
  EXPECT_EQ(tb[16], -1);
  EXPECT_EQ(tb[3], 1);
  EXPECT_EQ(tb[20], 5);
  EXPECT_EQ(tb[0], 0);
}

TEST_F(Production, AxesFiveAndSixMoveInOneFrame) {
  WorkingMachine();
  PlugController();
  model_->SetAxisPosition(5, 1000);
  model_->SetAxisPosition(6, 1000);
  Start();
  app_->Advance(100);
  // Each axis has 20 entries, so axis 5's entry 3 is index 83. The reference return lets the test
  // set entries as well as read them.
  auto axis = [](int k, int e) -> float& { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + e)]; };
  axis(5, 3) = 1000;
  axis(6, 3) = 1000;
  lundr::Link().p565656(1500, 1000);
  const auto frames = Writes(724);
  ASSERT_FALSE(frames.empty());
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(frames.back(), (std::vector<int>{1, 3000, 500, 1000, 0, 0, 0, 0}));
  EXPECT_EQ(axis(5, 1), 2);
  // Axis 6 is marked as moving too, although its target of 1000 is where it already stands.
  EXPECT_EQ(axis(6, 1), 2);
  app_->Advance(3000);
  EXPECT_EQ(axis(5, 1), 0);
  EXPECT_EQ(axis(5, 3), 1500);
  EXPECT_DOUBLE_EQ(model_->AxisAt(5).position, 1500);
}
