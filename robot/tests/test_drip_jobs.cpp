// Drip arithmetic, the tray and cup side of the main screen and the bottle list's use of the
// fixed bottles.
#include "platform/text/text.h"
#include "robot/dripmath.h"
#include "robot/tests/robot_fixture.h"

namespace rp = robot::plsdat;
namespace dm = robot::dripmath;

// The second argument caps the tolerance: a target of 3.0 has 0.025, but a cap of 0.02 wins. The
// step up from 0.015 comes somewhere above 2.9 and at 3.0 at the latest.
TEST(DripMath, EndToleranceFactorsAndColours) {
  EXPECT_FLOAT_EQ(dm::EndTolerance(2.9f, 1), 0.015f);
  EXPECT_FLOAT_EQ(dm::EndTolerance(3.0f, 1), 0.025f);
  EXPECT_FLOAT_EQ(dm::EndTolerance(3.0f, 0.02f), 0.02f);
  // With 1 g or more remaining the learned factor of 100 has no effect and the current factor is
  // damped instead: 2.5 x 0.8 = 2.0 and 2.0 x 0.8 = 1.6, but 1.6 x 0.85 = 1.36, so the damping
  // weakens as the factor falls. Below 1 g the learned factor is the starting point: 1.1 x 0.95 =
  // 1.045, then 1.045 x 0.95 = 0.99275.
  struct Case {
    float target, remaining, learned, current, expected;
  } cases[] = {
      {5, 0.55f, 1.1f, 0.9f, 0.99275f},   // 1.1 x 0.95, damped x 0.95
      {0.5f, 0.2f, 2.2f, 0.9f, 1.35f},     // 1.76, capped to 1.5, damped x 0.9
      {5, 2, 100, 100, 2.5f},              // 1 g and more: only damped, then the limit
      {5, 2, 100, 2.5f, 2.0f},
      {5, 2, 100, 2.0f, 1.6f},
      {5, 2, 100, 1.6f, 1.36f},
      {5, 0.05f, 1.0f, 1, 0.9f},           // 0.65 falls to the lower limit
  };
  for (const Case& c : cases)
    EXPECT_NEAR(dm::NextDoseFactor(c.target, c.remaining, c.learned, c.current), c.expected, 1e-5)
        << c.target << " " << c.remaining;
  EXPECT_EQ(dm::ResultColour(-0.02f), 2);
  EXPECT_EQ(dm::ResultColour(-0.03f), 6);
  EXPECT_EQ(dm::ResultColour(-0.04f), 12);
}

TEST(DripMath, DoseTimeInterpolatesExtrapolatesAndFallsToTheShortestTime) {
  records::RobotMeteringCalibrationRecord t;
  const float times[3] = {4, 2, 1}, amounts[3] = {2, 1, 0.4f};
  for (int k = 1; k <= 3; ++k) {
    t.SetTime(k, times[k - 1]);
    t.SetAmount(k, amounts[k - 1]);
  }
  // The slope of entries 1 and 2 is carried on past amount 2: (4 - 2) / (2 - 1) = 2, so 4 + 2 x (3
  // - 2) = 6.
  EXPECT_FLOAT_EQ(dm::DoseTime(t, 3, 1), 6);          // above entry 1: extrapolated
  // The factor 0.5 scales only part of the time: halving the whole interpolated time of 3 would
  // give 1.5, not 2.
  EXPECT_FLOAT_EQ(dm::DoseTime(t, 1.5f, 0.5f), 2.0f);  // (4 - 2) x 0.5 + 2 x 0.5
  // Entry 4 is still time 0 at amount 0, so 0.3 lies between it and entry 3: 1 x 0.3 / 0.4 = 0.75.
  EXPECT_FLOAT_EQ(dm::DoseTime(t, 0.3f, 1), 0.75f);    // towards the empty entries after the last
  // All 30 entries are filled, down to time 0.01 at amount 0.005, so that no empty entry is left
  // to interpolate towards.
  for (int k = 1; k <= 30; ++k) {
    t.SetTime(k, 0.01f * (31 - k));
    t.SetAmount(k, 0.005f * (31 - k));
  }
  EXPECT_FLOAT_EQ(dm::DoseTime(t, 0.004f, 1), 0.01f);  // below every amount: the shortest time
  EXPECT_FLOAT_EQ(dm::DoseTime(records::RobotMeteringCalibrationRecord{}, 1, 1), 0);
}

TEST(RobotCups, LoadingPoints) {
  // Both results lie on a ring of 12: 3 gives 10, and 7, four further on, gives 14, which wraps to
  // 2.
  EXPECT_EQ(NEWQZAD::LoadingPoint(3, 6, 12), 10);
  EXPECT_EQ(NEWQZAD::LoadingPoint(7, 6, 12), 2);
}

// The position of the highest digit picks the version, the first one on a tie, and each tray slot
// has a block of 9 job records. In slot 1 the 3 stands at position 2, so job 2; in slot 2 the
// first 2 stands at position 1, so 9 + 1 = 10. All zeros mean an empty slot, job 0.
TEST_F(Robot, TraySlotsTakeTheLatestVersionAndTheCaptionNamesTheTray) {
  struct Case {
    int32_t record;
    const char* order;
    int32_t job;
  } cases[] = {{1, "0310200000", 2}, {2, "2020000000", 10}, {3, "0000000000", 0}};
  for (const Case& c : cases) {
    rp::G().SlotOrder.SetOrder(c.order);
    int32_t r = c.record;
    ASSERT_TRUE(rp::SlotOrderFile(2, r));
  }
  NEWQZAD& f = Start();
  for (const Case& c : cases) EXPECT_EQ(f.TraySlotRecords[static_cast<size_t>(c.record - 1)], c.job) << c.order;
  EXPECT_EQ(f.Label8[0].BackColor(), forms::QBColor(9));
  EXPECT_EQ(f.Label8[2].BackColor(), forms::QBColor(0));
  // The three indexes count from 0: 23 is the letter X, 7 the digit 8 and 5 the slot 06.
  f.Label13_Click(5);
  f.Label14_Click(23);
  f.Label15_Click(7);
  EXPECT_EQ(f.Label4[27].Caption(), "X8.06");
}

TEST_F(Robot, CupsAssignedByRangeAreColouredByTheirJobs) {
  StartData();
  NEWQZAD& f = Start();
  // The range names tray slots, not cups: slots 2 and 3 (records 10 and 19) fill turntable 2 from
  // its first cup, index 12.
  f.Text1[2].SetText("2");
  f.Text1[3].SetText("3");
  f.Command2[1].Click();
  EXPECT_EQ(f.CupJobRecords[12], 10);
  EXPECT_EQ(f.CupJobRecords[13], 19);
  EXPECT_EQ(f.Label16[12].ForeColor(), forms::QBColor(15));
  // A range end beyond the tray empties its box and assigns nothing.
  f.Text1[2].SetText("1");
  f.Text1[3].SetText("25");
  f.Command2[0].Click();
  EXPECT_EQ(f.CupJobRecords[0], 0);
  EXPECT_EQ(f.Text1[3].Text(), "");
  // A done line makes the cup done; re-dispensing blanks it again.
  int32_t r = 10;
  // The record is read first because the write stores the whole shared buffer, not just the line
  // changed here.
  ASSERT_TRUE(rp::RecipeJobFile(1, r, 1));
  rp::G().Job.SetActualAmount(2, "0012.34000");
  ASSERT_TRUE(rp::RecipeJobFile(2, r, 1));
  int16_t first = 1;
  f.print24(0, first, 24);
  EXPECT_EQ(f.Label16[12].ForeColor(), forms::QBColor(12));
  f.Label4_Click(17);
  f.Label16_Click(12);
  EXPECT_EQ(f.Label16[12].ForeColor(), forms::QBColor(15));
}

TEST_F(Robot, FixedBottlesServeTheirLinesWithoutATransfer) {
  Param(1, "1");
  Param(36, "12", "12");
  // Three dyes on bottles 7, 12 and 31, fixed on seats 2, 5 and 9 of turntable 1.
  const std::pair<const char*, int> dyes[] = {{"D-7", 7}, {"D-12", 12}, {"D-31", 31}};
  std::string bytes;
  for (auto& [code, bottle] : dyes) {
    records::DyeMasterRecord d;
    d.SetCode(code);
    d.SetConcentration(1, 1);
    d.SetBottle(1, static_cast<int16_t>(bottle));
    d.SetKind("D");
    d.SetUnit("%");
    bytes.append(reinterpret_cast<const char*>(d.data()), d.kLength);
  }
  ASSERT_TRUE(files::ReplaceAtomic(rp::kDyeMasterFile, bytes));
  auto& job = rp::G().Job;
  job = records::JobRecord{};
  job.SetJobCode("J");
  // Each line needs 0.5 % of 10 goods weight = 0.05, which at a stock concentration of 1 % is 5 of
  // solution: the "05.00" expected below.
  for (int m = 1; m <= 3; ++m) {
    job.SetComponentCode(m, dyes[m - 1].first);
    job.SetAmount(m, "0000.50000");
  }
  job.SetGoodsWeight("10");
  job.SetTotalBath("100");
  int32_t rec = 5;
  ASSERT_TRUE(rp::RecipeJobFile(2, rec, 1));
  auto& set = rp::G().FixedBottles;
  set = records::FixedBottleRecord{};
  set.SetBottle(1, 2, 7);
  set.SetBottle(1, 5, 12);
  set.SetBottle(1, 9, 31);
  int16_t s = 1;
  ASSERT_TRUE(rp::FixedBottleFile(2, s));
  StillController();
  NEWQZAD& f = Start();
  f.ST(31) = 0;
  // The cup is pointed straight at record 5, and ppddd is called directly, so no tray slot and no
  // running cycle are involved.
  f.CupJobRecords[0] = 5;
  f.ST(1) = 1;
  f.ppddd(1);
  EXPECT_EQ(f.Label17[1].Caption(), "1");
  EXPECT_EQ(f.Label17[4].Caption(), "2");
  EXPECT_EQ(f.Label17[8].Caption(), "3");
  EXPECT_EQ(f.Label19[1].Caption(), "05.00");
  EXPECT_EQ(f.Label11[75].Caption(), "~~~");
  // Entry 117 would be 1 if a transfer had been requested for turntable 1.
  EXPECT_EQ(f.RobotAxisTable[117], 0);
  EXPECT_TRUE(app().messages().empty()) << app().messages().front().prompt;
}
