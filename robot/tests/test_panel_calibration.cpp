// The manual panel, the metering tables and both calibration runs, alone and on the
// simulated robot.
#include <cmath>

#include "platform/text/text.h"
#include "robot/plcne.h"
#include "robot/tests/robot_fixture.h"

namespace rp = robot::plsdat;

namespace {
std::string Bit(int n) {
  std::string a;
  robot::plcne::BitAddress(n, a);
  return a;
}
std::string Reg(int n) {
  std::string a;
  robot::plcne::RegisterAddress(n, a);
  return a;
}
}  // namespace

// Drives the panel through its click handlers and the runs through single calls of their step
// methods, with arrivals and times supplied by hand.
class RobotPanel : public Robot {
 protected:
  NEWQZAD& StartStill() {
    Param(1, "1");
    for (int16_t n = 45; n <= 52; ++n) Param(n, n <= 46 ? "4800" : n <= 48 ? "2000" : "1800");
    Param(38, "9000");
    // The gripper preset read by the first test: 12.5 is shown as "12.50" and written in
    // hundredths as 1250.
    Param(227, "3", "12.5");
    StillController();
    NEWQZAD& f = Start();
    f.ST(31) = 0;
    return f;
  }
};

TEST_F(RobotPanel, NumberGridRangesPicksTargetsAndPresets) {
  NEWQZAD& f = StartStill();
  f.Label7_Click(8);
  EXPECT_EQ(f.Label2[0].Caption(), "3200");
  EXPECT_EQ(f.Label3[0].Caption(), "3201");
  // The two label arrays interleave: Label2[k] shows 3200 + 2k and Label3[k] one more, so the last
  // cell is 3201 + 198.
  EXPECT_EQ(f.Label3[99].Caption(), "3399");
  f.Label7_Click(14);
  EXPECT_EQ(f.Label2[0].Caption(), "18000");
  // This range counts in fives over the 200 cells: 18000 + 199 x 5.
  EXPECT_EQ(f.Label3[99].Caption(), "18995");
  // Halves go to the even number, so 2.5 picks 2 while 3.5 picks 4.
  for (auto [caption, picked] : {std::pair<const char*, int>{"2.5", 2}, {"3.5", 4}, {"1250", 1250}}) {
    f.Label3[5].SetCaption(caption);
    f.Label3_Click(5);
    EXPECT_EQ(f.PickedNumber, picked) << caption;
  }
  // A target click with an empty box takes the picked number; 0 homes the axis.
  f.Label1_Click(47);
  EXPECT_EQ(f.Ax(2, 2), 1250);
  // A target other than 0 is a move, so no homing is requested; the picked 0 below puts the axis
  // number 2 here instead.
  EXPECT_EQ(f.ST(31), 0);
  f.Label3[5].SetCaption("0");
  f.Label3_Click(5);
  f.Label1_Click(47);
  EXPECT_EQ(f.ST(31), 2);
  f.Text1[0].SetText("700");
  f.Label1_Click(3);
  EXPECT_EQ(f.Ax(1, 2), 700);
  // The typed 700 wins over the picked 0, and the box is emptied so that the next click does not
  // use it again.
  EXPECT_EQ(f.Text1[0].Text(), "");

  // Gripper descent preset 3 of carriage 2.
  f.Label21_Click(1);
  const size_t from = Sim().Requests().size();
  f.Label23_Click(3);
  EXPECT_EQ(f.Label23[8].Caption(), "12.50");
  EXPECT_EQ(Sim().Value(4210), 1250);
  const auto b = Bodies(from);
  // Exactly two requests, the travel before the start bit, so the gripper does not start on an old
  // travel.
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].substr(0, 8), "0061" + Reg(4210));
  EXPECT_EQ(b[1], "0070" + Bit(1801));
}

// A click on Label22 sets both the turntable's target and the channel of the test dose, which
// keeps the two together. Parameters 257 and 320 hold the positions for channel 1 and the large
// pipe.
TEST_F(RobotPanel, TurntableLabelsAndTheTestDose) {
  Param(257, "300");
  Param(320, "1750");
  NEWQZAD& f = StartStill();
  f.Label21_Click(0);
  f.Label22_Click(0);
  EXPECT_EQ(f.Ax(5, 2), 300);
  EXPECT_EQ(f.TestDoseChannel, 1);
  f.Text1[1].SetText("0.5");
  size_t from = Sim().Requests().size();
  f.Command1_Click(4);
  EXPECT_EQ(Sim().Value(5000), 50);
  EXPECT_TRUE(Has(Bodies(from), "0070" + Bit(701)));
  // "水大": the large pipe, channel 90, register 6000 and bit 791.
  f.Label22_Click(13);
  EXPECT_EQ(f.Ax(5, 2), 1750);
  EXPECT_EQ(f.TestDoseChannel, 90);
  from = Sim().Requests().size();
  f.Command1_Click(4);
  EXPECT_EQ(Sim().Value(6000), 50);
  EXPECT_TRUE(Has(Bodies(from), "0070" + Bit(791)));
  f.Label22_Click(14);
  EXPECT_EQ(f.TestDoseChannel, 91);
  // "0" homes the turntable and leaves no channel.
  f.Label22_Click(12);
  EXPECT_EQ(f.ST(31), 5);
  from = Sim().Requests().size();
  f.Command1_Click(4);
  // The 0.5 s still stands in the box; without a channel the dose button sends nothing.
  EXPECT_TRUE(Bodies(from).empty());
}

// tres8(0) lays out 99 dose times, with neighbouring cells repeating a time; tres8(1) condenses
// the cells of equal time into the 30 entries of the metering table.
TEST_F(RobotPanel, MeteringTablePresetCondenseAndAGroupOfDifferentTimes) {
  NEWQZAD& f = StartStill();
  f.tres8(0);
  EXPECT_EQ(f.Label2[0].Caption(), "10");
  EXPECT_EQ(f.Label2[50].Caption(), "0.07");
  EXPECT_EQ(f.Label2[98].Caption(), "0.01");
  EXPECT_EQ(f.Label2[99].Caption(), "");
  f.tres8(1);
  const auto& t = rp::G().Metering;
  EXPECT_FLOAT_EQ(t.Time(1), 10);
  EXPECT_FLOAT_EQ(t.Time(30), 0.01f);
  // Cells without a weight are no error; their entries get amount 0.
  for (int k = 1; k <= 30; ++k) EXPECT_EQ(t.Amount(k), 0);
  const char* w[] = {"0.70", "0.71", "0.69", "0.70", "0.70", "0.72", "0.68"};
  for (int i = 0; i < 7; ++i) f.Label3[50 + i].SetCaption(w[i]);
  f.tres8(1);
  EXPECT_FLOAT_EQ(t.Time(24), 0.07f);
  // Cells 50 to 56 share 0.07 s, and their weights add up to 4.90: divided by 7 this gives 0.70 in
  // entry 24.
  EXPECT_NEAR(t.Amount(24), 0.70f, 1e-6);
  // t refers to the live table, so a copy is needed to show that the refused call changed nothing.
  const auto kept = t;
  // One cell now differs from the time of its group, so an average would belong to no single time.
  // The call is refused with a message and the earlier table stays whole.
  f.Label2[13].SetCaption("0.31");
  f.tres8(1);
  ASSERT_EQ(app().messages().size(), 1u);
  EXPECT_NE(app().messages()[0].prompt.find("555"), std::string::npos);
  EXPECT_TRUE(rp::G().Metering == kept);
  EXPECT_FALSE(app().Ended());
}

TEST_F(RobotPanel, MeteringRunOnALargePipeOfBalance2AndOnTheDripValve) {
  Param(2, "2");
  Param(3, "3");
  Param(39, "1", "1");
  NEWQZAD& f = StartStill();
  f.Label4_Click(31);
  f.Label21_Click(1);
  f.Label10_Click(2);  // record 3: the large pipe
  f.ST(83) = 1700;
  f.Command1_Click(7);
  // cccpc does one step per call, chosen by ST(38): it sends the turntable to the pipe, waits for
  // its arrival and a settled balance, then doses the cell in ST(41).
  f.cccpc();
  EXPECT_EQ(f.Ax(6, 2), 1700);
  EXPECT_EQ(f.ST(38), 2);
  f.Ax(6, 3) = 1700;
  // Balance 2 keeps its values 50 places after those of balance 1, so this is its settle clock,
  // set far enough back to count as settled.
  f.DS(50 + 19) = static_cast<float>(text::Timer()) - 5;
  const size_t from = Sim().Requests().size();
  f.cccpc();
  EXPECT_EQ(f.ST(38), 4);
  // The first cell is 10 s, written in hundredths.
  EXPECT_EQ(Sim().Value(6010), 1000);
  EXPECT_TRUE(Has(Bodies(from), "0070" + Bit(891)));

  // The drip valve with an empty seat box doses seat 1.
  f.Label21_Click(0);
  f.Label10_Click(0);
  f.Text1[0].SetText("");
  f.Command1_Click(7);
  f.cccpc();
  EXPECT_EQ(f.Text1[0].Text(), "1");
  EXPECT_EQ(f.RobotAxisTable[246], 1);
  // After cell 99 the grid is condensed and "Save" comes on.
  f.Command1[8].SetEnabled(false);
  // The run is put behind its last cell by hand, so this one call must condense the grid and
  // finish.
  f.ST(38) = 5;
  f.ST(41) = 99;
  f.cccpc();
  EXPECT_EQ(f.ST(38), 0);
  EXPECT_TRUE(f.Command1[8].Enabled());
  EXPECT_FLOAT_EQ(rp::G().Metering.Time(1), 10);
}

// PLC222 advances the run by ST(8), its state, and ST(9), its cell; ST(12) is the pass and ST(13)
// the reported end of a move. No axis moves here, so the test sets ST(13) itself before each step
// that waits for it.
TEST_F(RobotPanel, AxisCalibrationStepsSkipsRehomesAndRepeats) {
  NEWQZAD& f = StartStill();
  f.Label4_Click(0);
  f.Label9_Click(0);
  ASSERT_EQ(f.Label3[0].Caption(), "12000");
  f.Command1_Click(2);
  int16_t u = 0;
  f.Ax(1, 16) = 0;  // at home
  f.PLC222(u);      // state 0, then 1: 12000 + 336 > 4800, skipped
  EXPECT_EQ(f.ST(9), 1);
  EXPECT_EQ(f.ST(8), 0);
  // A step of 2000 from 3000 goes home first, same cell.
  f.ST(9) = 18;
  // 3000 + 2000 + 336 = 5336 lies beyond the top of 4800, so the step cannot start from here. The
  // cell number must stay, or its measurement would be lost.
  f.Ax(1, 3) = 3000;
  f.Ax(1, 16) = 1;
  f.ST(8) = 1;
  f.ST(13) = 1;
  f.PLC222(u);
  EXPECT_EQ(f.ST(8), 0);
  EXPECT_EQ(f.ST(9), 18);
  f.PLC222(u);
  EXPECT_EQ(f.ST(31), 1);
  // From home the step is made; a move 3 short repeats the cell.
  f.Ax(1, 3) = 0;
  f.ST(13) = 1;
  f.PLC222(u);
  // From 0 the same step needs 2336 and fits.
  EXPECT_EQ(f.Ax(1, 2), 2000);
  EXPECT_EQ(f.ST(8), 2);
  f.Ax(1, 3) = 1997;
  f.ST(13) = 1;
  f.PLC222(u);
  // 1997 - 2000: the error is noted, but the run stays on the cell and measures it again.
  EXPECT_EQ(f.Label2[18].Caption(), "-3");
  EXPECT_EQ(f.ST(9), 18);
  // After cell 29 the backward pass: home, then top - m7, from cell 30.
  f.ST(9) = 29;
  f.ST(8) = 2;
  f.Ax(1, 2) = 1000;
  // One count too far is accepted, so the run goes on to the next cell.
  f.Ax(1, 3) = 1001;
  f.ST(13) = 1;
  f.PLC222(u);
  EXPECT_EQ(f.ST(9), 30);
  EXPECT_EQ(f.ST(12), 2);
  f.ST(13) = 1;
  f.Ax(1, 16) = 0;
  f.PLC222(u);
  EXPECT_EQ(f.Ax(1, 2), 4800 - 336);
  EXPECT_EQ(f.ST(8), 4);
}

// PLC333(1) stores the grid for the axis in ST(5). Leading zeros, as left by steps too long for
// the axis, take the first measured value, here 7.
TEST_F(RobotPanel, SavedTablesFillLeadingCellsAndKeepOtherAxes) {
  NEWQZAD& f = StartStill();
  f.Label4_Click(0);
  f.ST(5) = 1;
  for (int k = 0; k < 60; ++k) f.Label2[k].SetCaption(k < 2 ? "0" : k == 2 ? "7" : "5");
  for (int k = 0; k < 30; ++k) f.Label3[k].SetCaption(std::to_string(3000 - 100 * k));
  f.PLC333(1);
  EXPECT_EQ(f.Label2[0].Caption(), "7");
  f.ST(5) = 5;
  for (int k = 0; k < 60; ++k) f.Label2[k].SetCaption("2");
  for (int k = 0; k < 30; ++k) f.Label3[k].SetCaption(std::to_string(1500 - 50 * k));
  f.PLC333(1);
  // Emptied, so that the values checked below must come from the file.
  rp::G().AxisCorrection = records::RobotAxisCalibrationRecord{};
  int16_t rec = 1;
  ASSERT_TRUE(rp::AxisCorrectionFile(1, rec));
  const auto& t = rp::G().AxisCorrection;
  EXPECT_EQ(t.Value(1, 1), 7);
  EXPECT_EQ(t.Value(1, 2), 7);
  EXPECT_EQ(t.Value(1, 3), 7);
  EXPECT_EQ(t.Value(1, 4), 5);
  // Axis 5 has its forward cells in column 9 and axis 1 in column 1, so the second save leaves the
  // first one's errors alone.
  EXPECT_EQ(t.Value(9, 1), 2);
  // The distances have no column per axis: the second save has replaced 3000 by 1500.
  EXPECT_EQ(t.Distance(1), 1500);
}

TEST_F(RobotPanel, ACalibrationRunWithoutTopPositionIsRefused) {
  NEWQZAD& f = StartStill();
  f.Label4_Click(0);
  // Without a top position no step can be checked for room, so the first call ends the run, tells
  // the operator and shows another screen.
  f.Ax(1, 1) = 0;
  f.Command1_Click(2);
  int16_t u = 0;
  f.PLC222(u);
  EXPECT_EQ(f.ST(11), 0);
  ASSERT_EQ(app().messages().size(), 1u);
  EXPECT_EQ(app().messages()[0].prompt, "<<<<   沒校正最高位置資料  >>>>");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "qzad1");
  EXPECT_FALSE(app().Ended());
}

// --- on the simulated robot ---------------------------------------------------------------

TEST_F(Robot, AMeteringRunOnTheDripValveGivesATableTheDripControlFinishesWith) {
  StartData();
  Param(42, "0.4");
  auto& machine = Machine();
  machine.dripRate = 0.4;  // the valve the stored table does not describe
  NEWQZAD& f = Start();
  // The axes must have finished their start-up movement before the run takes the turntable over.
  ASSERT_TRUE(RunUntil([&] { return f.Ax(5, 9) == 0 && f.Ax(1, 9) == 0; }, 30));
  f.Label4_Click(31);
  f.Text1[0].SetText("2");
  f.Command1_Click(7);
  ASSERT_TRUE(RunUntil([&] { return f.ST(38) == 0; }, 1500)) << "cell " << f.ST(41);
  ASSERT_TRUE(f.Command1[8].Enabled());
  f.Command1_Click(8);
  int16_t rec = 1;
  // Clears the table in memory, so the amounts checked are those that "Save" wrote.
  rp::G().Metering = records::RobotMeteringCalibrationRecord{};
  ASSERT_TRUE(rp::MeteringCalibrationFile(1, rec));
  EXPECT_NEAR(rp::G().Metering.Amount(1), 4.0, 0.15);   // 10 s at 0.4 g/s
  EXPECT_NEAR(rp::G().Metering.Amount(12), 0.14, 0.015);  // 0.35 s

  // The run mode drips the first sample cup with the measured table.
  f.Label4_Click(1);
  f.Text1[2].SetText("1");
  f.Text1[3].SetText("1");
  f.Command2[0].Click();
  f.Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0; }, 600));
  EXPECT_TRUE(app().messages().empty());
  EXPECT_NEAR(machine.Dripped(1, 1), 3.0, 0.05);
  int32_t job = 1;
  ASSERT_TRUE(rp::RecipeJobFile(1, job, 1));
  // The job stores a tenth of the grams that the machine dripped: 0.3 for 3.0, here within 2 %.
  EXPECT_NEAR(text::Val(rp::G().Job.ActualAmount(1)), 0.3, 0.006);
}

TEST_F(Robot, AnAxisCalibrationRunMeasuresTheAxisAndItsTablesCorrectTheMoves) {
  StartData();
  auto& machine = Machine();
  // The carriage overshoots by a little more the longer the move.
  machine.SetAxisError(1, [](int dir, int dist) { return dir > 0 ? dist / 1000 + 1 : dist / 500 + 2; });
  NEWQZAD& f = Start();
  ASSERT_TRUE(RunUntil([&] { return f.Ax(1, 9) == 0; }, 30));
  f.Label4_Click(0);
  f.Label9_Click(0);
  f.Command1_Click(2);
  ASSERT_TRUE(RunUntil([&] { return f.ST(11) == 0; }, 900)) << "cell " << f.ST(9) << " state " << f.ST(8);
  // Forward cell 12 is the step of 4000, backward cell 30 + 13 the step of 3700.
  EXPECT_EQ(f.Label2[12].Caption(), "5");
  // Whole-number division in the error function gives 3700 / 500 + 2 = 9 backward, and 4000 / 1000
  // + 1 = 5 for the forward cell.
  EXPECT_EQ(f.Label2[43].Caption(), "9");
  EXPECT_TRUE(f.Command1[1].Enabled());
  f.Command1_Click(1);

  // Run mode: from home a move of 3000 is sent shortened by the measured error and ends on
  // target (uncorrected it would end 4 counts beyond).
  f.Label4_Click(1);
  f.ST(31) = 1;
  // Both the program's mark and the machine's own position are awaited, so the corrected move
  // really starts from 0.
  ASSERT_TRUE(RunUntil([&] { return f.Ax(1, 9) == 0 && machine.Position(1) == 0; }, 30));
  Run(2);
  f.Ax(1, 2) = 3000;
  ASSERT_TRUE(RunUntil([&] { return f.Ax(1, 9) == 0 && std::abs(f.Ax(1, 3) - 3000) <= 2; }, 60))
      << f.Ax(1, 3) << " " << f.Ax(1, 2) << " " << f.Ax(1, 9) << " " << machine.Position(1) << " "
      << (app().messages().empty() ? "" : app().messages()[0].prompt) << " " << f.ST(13) << " " << f.ST(4);
  // The shortened move of 2996 overshoots by 2996 / 1000 + 1 = 3 and ends at 2999, hence the
  // tolerance of one count.
  EXPECT_LE(std::abs(machine.Position(1) - 3000), 1);
  // The target less the forward error for 3000, which is 3000 / 1000 + 1 = 4.
  EXPECT_EQ(Sim().Value(4100), 2996);
}
