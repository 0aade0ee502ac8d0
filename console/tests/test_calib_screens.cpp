// The calibration and teaching screens on their own: what they write into the calibration,
// position and parameter files, the numbers they compute, and the refusals that keep the
// console running.
#include <cmath>

#include "console/PP06.h"
#include "console/PP08.h"
#include "console/PP120B.h"
#include "console/PP95.h"
#include "console/pp04.h"
#include "console/pp05.h"
#include "console/ppw7.h"
#include "console/tests/test_plsdat_fixture.h"
#include "console/uuppa_messages.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {

// Fixture for the screens driven by hand: no machine runs, so a test writes the table cells a
// screen would read and calls its handlers itself. The file helpers go through the shared record
// buffers of plsdat::G(), so each call overwrites what an earlier one left there.
class Calib : public ConsoleFiles {
 protected:
  void SetUp() override {
    ConsoleFiles::SetUp();
    T().OperatorPassword = "1234";
    MS(44) = 2;
    MS(36) = 120;
    // Bottle p stands at position p. A test that needs a bottle without a place sets its entry to
    // 0 afterwards.
    for (int p = 1; p <= 120; ++p) T().BottleMapTable[static_cast<size_t>(p)] = static_cast<int16_t>(p);
  }
  // Mode 2 writes the record and mode 1 reads it. The ASSERT leaves only this helper when it
  // fails; the calling test runs on.
  void Param(int16_t n, const std::string& a, const std::string& b = "") {
    plsdat::G().MachineParameter.SetFirst(a);
    plsdat::G().MachineParameter.SetSecond(b);
    int16_t m = 2;
    ASSERT_TRUE(plsdat::MachineParameterFile(m, n));
  }
  // Uses EXPECT because ASSERT cannot stand in a function that returns a value. The texts come
  // back padded to eight characters, so callers compare with "120     ", not "120".
  std::pair<std::string, std::string> ReadParam(int16_t n) {
    int16_t m = 1;
    EXPECT_TRUE(plsdat::MachineParameterFile(m, n));
    return {plsdat::G().MachineParameter.First(), plsdat::G().MachineParameter.Second()};
  }
  void PutPosition(int16_t n, int16_t x1, int16_t y1, int16_t x2, int16_t y2, float f = 0) {
    auto& r = plsdat::G().Position;
    // Cleared first, so that no field of a position read or written earlier slips into this
    // record.
    r = records::PositionCoordinateRecord{};
    r.SetX1(x1);
    r.SetY1(y1);
    r.SetX2(x2);
    r.SetY2(y2);
    r.SetTolerance(f);
    int16_t m = 2;
    ASSERT_TRUE(plsdat::PositionCoordinateFile(m, n));
  }
  // Returns a copy, so a later read of another position does not change a result the caller still
  // holds.
  records::PositionCoordinateRecord Position(int16_t n) {
    int16_t m = 1;
    EXPECT_TRUE(plsdat::PositionCoordinateFile(m, n));
    return plsdat::G().Position;
  }
  // A balance reading that the balance service accepts at once (fresh, settled, stable).
  void ReadyBalance(int b, float reference, float weight) {
    // Balance 1 has its cells from 0 and balance 2 the same cells from 50.
    const int c = b == 1 ? 0 : 50;
    const float now = static_cast<float>(text::Timer());
    MS(c + 0) = 2;
    MS(c + 1) = now - 100;
    MS(c + 13) = now;
    MS(c + 35) = 0;
    // The screens work with weight minus reference: 102 over a reference of 100 counts as 2 g.
    MS(c + 3) = reference;
    MS(c + 2) = weight;
    MS(c + 43) = -9999;
  }
  // Goes through focus, typing and the Return key, so that the box's own handlers check the entry.
  // Tests that only need a value in the box use SetText instead.
  void Enter(forms::TextBox& box, const std::string& typed) {
    box.SetFocus();
    box.Type(typed);
    box.PressKey(forms::vbKeyReturn);
  }
  std::string Shown(int16_t code) {
    int16_t mode = 1, set = 0, rec = UUPPA::MessageOfCode(code).record;
    vbdat::TextStoreFile(mode, rec, set);
    return vbdat::G().TextStoreResult;
  }
};

}  // namespace

// --- drip calibration ---------------------------------------------------------------------

TEST_F(Calib, DripCalibrationSavesTheThirtyStepTimesAndShowsTheRepeatCounts) {
  PP06 f;
  f.Show();
  EXPECT_EQ(consoletables::CommandSlot(), 4);
  const float times[30] = {10,   7.5f, 5,    3.5f, 2,    1.5f, 1,    0.8f, 0.6f, 0.4f, 0.35f, 0.3f, 0.25f, 0.2f, 0.18f,
                           0.16f, 0.14f, 0.13f, 0.12f, 0.11f, 0.1f, 0.09f, 0.08f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f, 0.01f};
  // Drips averaged for each step: the smaller the dose, the more of them, from 1 at 10 s to 10 at
  // 0.01 s.
  const int repeats[30] = {1, 1, 1, 1, 1, 2, 2, 3, 4, 4, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 8, 8, 9, 9, 9, 9, 9, 10, 10};
  for (int s = 0; s < 30; ++s) {
    // The labels lie in columns of 30, one row a step: column 0 is the bottle, column 1 pipe 121
    // and column 6 pipe 126, so index 180 + s is pipe 126 at step s + 1.
    EXPECT_EQ(f.Label5[s].Caption(), std::to_string(repeats[s])) << "step " << s + 1;
    EXPECT_EQ(f.Label5[180 + s].Caption(), "1");   // pipe 126 drips once per step
    EXPECT_EQ(f.Label5[270 + s].Caption(), "1");
  }
  f.Label4[30 + 4].SetCaption("7.61");   // pipe 121, step 5
  f.Label4[0].SetCaption("40.50");       // bottle, step 1
  f.putget(1);
  auto& rec = plsdat::G().DripCalibration;
  // The buffer is emptied before the read, so the values checked below can only come from the
  // file.
  rec = records::DripCalibrationRecord{};
  int16_t m = 1, r = 1;
  ASSERT_TRUE(plsdat::DripCalibrationFile(m, r));
  for (int s = 1; s <= 30; ++s) EXPECT_FLOAT_EQ(rec.Value(s), times[s - 1]) << "step " << s;
  // The record holds the 30 times first and then the means column by column: bottle step 1 is
  // value 30 + 1 = 31, and pipe 121 step 5 is 30 + 30 + 5 = 65.
  EXPECT_FLOAT_EQ(rec.Value(31), 40.5f);
  EXPECT_FLOAT_EQ(rec.Value(65), 7.61f);
  EXPECT_FLOAT_EQ(rec.PipeStep(121, 5), 7.61f);
  // Bottle step 2 had an empty label, which is stored as 0; the loading below turns a 0 back into
  // an empty label.
  EXPECT_FLOAT_EQ(rec.Value(32), 0);
  // Loading shows stored means and blanks the steps without one.
  PP06 g;
  g.Show();
  EXPECT_EQ(g.Label4[34].Caption(), "7.61");
  EXPECT_EQ(g.Label4[35].Caption(), "");
}

TEST_F(Calib, StockSolutionStationAveragesTheColdSmallPipeLikeTheBottle) {
  // With 9 in this cell pipe 126 takes the bottle's repeat counts; with the fixture's 2 it drips
  // once per step.
  MS(44) = 9;
  PP06 f;
  f.Show();
  for (int s = 0; s < 30; ++s) EXPECT_EQ(f.Label5[180 + s].Caption(), f.Label5[s].Caption());
}

TEST_F(Calib, DripRunsThatCannotDeliverAreRefusedAndTheConsoleGoesOn) {
  PutText(519, "CHECK DRIP BELOW 5 G");
  // Three refusals with the same message: column 9 under mode 2, the bottle column with 121 typed
  // as the bottle, and the bottle column under mode 9.
  struct Case {
    int column;
    const char* box;
    float mode;
  } cases[] = {{9, "1", 2}, {0, "121", 2}, {0, "1", 9}};
  for (const Case& c : cases) {
    MS(44) = c.mode;
    PP06 f;
    f.Show();
    f.Text1[0].SetText(c.box);
    // Cleared after the screen is shown, so that the count of one message below belongs to the
    // click alone.
    app.ClearMessages();
    f.Command2[c.column].Click();
    EXPECT_EQ(f.RunState, 0) << "column " << c.column;
    ASSERT_EQ(app.messages().size(), 1u);
    EXPECT_EQ(app.messages()[0].prompt, "CHECK DRIP BELOW 5 G");
    EXPECT_FALSE(app.Ended());
    // A refusal has to leave the buttons usable, or the operator could not start another run
    // without reopening the screen.
    EXPECT_TRUE(f.Command2[0].Enabled());
  }
}

TEST_F(Calib, ACheckDripBelowFiveGramsEndsTheRunNotTheConsole) {
  PutText(519, "CHECK DRIP BELOW 5 G");
  T().CupPresentThreshold = 20;
  Ax(1, 10) = 1;
  PP06 f;
  f.Show();
  f.Command2[1].Click();   // pipe 121
  EXPECT_EQ(f.Text1[0].Text(), "121");
  // The run is put straight into the state that weighs the check drip, with its stamp 10 s back so
  // that the waiting time is already over. One call of ppcccc then makes one step of the run.
  f.RunState = 6;
  f.DripPosition = 121;
  f.DripStamp = static_cast<float>(text::Timer()) - 10;
  ReadyBalance(1, 100, 102);   // 2 g came out
  app.ClearMessages();
  f.ppcccc();
  EXPECT_EQ(f.RunState, 0);
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_EQ(app.messages()[0].prompt, "CHECK DRIP BELOW 5 G");
  EXPECT_FALSE(app.Ended());
  EXPECT_EQ(Ax(1, 19), 1);              // the carriage goes home
  EXPECT_TRUE(f.Command2[3].Enabled()); // a new run may start
  // Saving stays locked, because the aborted run has no complete set of means.
  EXPECT_FALSE(f.Command1[1].Enabled());
}

TEST_F(Calib, AveragingKeepsTheMeanOfTheRoundedReadings) {
  PP06 f;
  f.Show();
  f.Command2[0].Click();
  // StepIndex counts from 0, so 5 is step 6, the first step with two drips in the repeat table.
  f.StepIndex = 5;   // step 6: two drips
  f.RunState = 8;
  f.StateStamp = static_cast<float>(text::Timer()) - 1;
  // 15.614 - 10 = 5.614 g, shown as 5.61. The step is not complete after one drip, so the state
  // goes back to 7 for the second.
  ReadyBalance(1, 10, 15.614f);
  f.ppcccc();
  EXPECT_EQ(f.RunState, 7);
  EXPECT_EQ(f.Label3[0].Caption(), "5.61");
  EXPECT_EQ(f.DripCounter, 1);
  f.RunState = 8;
  f.StateStamp = static_cast<float>(text::Timer()) - 1;
  ReadyBalance(1, 10, 15.63f);
  f.ppcccc();
  EXPECT_EQ(f.Label4[5].Caption(), "5.62");   // (5.61 + 5.63) / 2
  // The second reading completes the step: the mean is written, the index moves on and the single
  // readings are blanked for the next step.
  EXPECT_EQ(f.StepIndex, 6);
  EXPECT_EQ(f.Label3[0].Caption(), "");
}

// --- carriage calibration -------------------------------------------------------------------

TEST_F(Calib, CarriageCalibrationLoadsEightyFivePercentOfTheTravelAndStoresTheScreen) {
  // 85 % of this travel is 8500, and that replaces the stored first distance of 2300 on the
  // screen.
  Ax(1, 5) = 10000;
  Ax(1, 7) = 30;
  auto& rec = plsdat::G().AxisCalibration;
  rec = records::AxisCalibrationRecord{};
  rec.SetDistance(1, 2300);
  rec.SetDistance(2, 1900);
  // Beyond the travel of 10000, so the screen shows an empty box for it and a later save stores 0.
  rec.SetDistance(3, 21151);
  rec.SetPositiveCorrection(2, 12);
  // A correction this large is likewise blanked on loading, while the 12 of the same point is
  // kept.
  rec.SetNegativeCorrection(2, 1151);
  int16_t m = 2, r = 1;
  ASSERT_TRUE(plsdat::AxisCalibrationFile(m, r));
  // The cell is set to 0 while the screen is open and put back when it is left, as a whole number:
  // 120.4 returns as 120.
  MS(29) = 120.4f;
  MS(30) = 80;
  pp05 f;
  f.Show();
  EXPECT_EQ(f.Text1[0].Text(), "8500");
  EXPECT_EQ(f.Text1[1].Text(), "1900");
  EXPECT_EQ(f.Text1[2].Text(), "");
  EXPECT_EQ(f.Label2[1].Caption(), "12");
  EXPECT_EQ(f.Label3[1].Caption(), "");
  EXPECT_EQ(f.Label5[4].Caption(), "10000");
  EXPECT_EQ(MS(29), 0);
  // A distance greater than the one before it is blanked and the run does not start.
  f.Text1[3].SetText("5000");
  f.Command1[2].Click();
  EXPECT_EQ(f.RunState, 0);
  EXPECT_EQ(f.Text1[3].Text(), "");
  // The first click emptied the offending box, so the same click now finds a descending list and
  // starts the run.
  f.Command1[2].Click();
  EXPECT_EQ(f.RunState, 1);
  f.getput(2, 1);
  // The mode is passed by reference and still holds 2 from the write above; it is set to 1 here to
  // read. rec refers to the shared buffer and so shows the record just read.
  ASSERT_TRUE(plsdat::AxisCalibrationFile(m = 1, r));
  EXPECT_EQ(rec.Distance(1), 8500);
  EXPECT_EQ(rec.Distance(3), 0);
  EXPECT_EQ(rec.NegativeCorrection(2), 0);
  f.Command1[0].Click();
  EXPECT_EQ(MS(29), 120);
  EXPECT_EQ(T().MainButtonsRequest, 2);
}

TEST_F(Calib, CalibrateWithAFineToleranceIsRefusedWithoutEndingTheConsole) {
  PutText(528, "TOLERANCE BELOW 5");
  Ax(1, 5) = 10000;
  // One below the lowest tolerance the run accepts, which is 5.
  Ax(1, 7) = 4;
  pp05 f;
  f.Show();
  f.Command1[2].Click();
  EXPECT_EQ(f.RunState, 0);
  ASSERT_FALSE(app.messages().empty());
  EXPECT_EQ(app.messages().back().prompt, "TOLERANCE BELOW 5");
  EXPECT_FALSE(app.Ended());
}

// --- position coordinate entry -------------------------------------------------------------

TEST_F(Calib, CoordinateEntryChecksTheTravelAndSavesWithThePassword) {
  // Each coordinate column is checked against the travel of its own axis: X1, Y1, X2 and Y2
  // against axes 1 to 4. Axis 3 is left without a travel on purpose.
  Ax(1, 5) = 9000;
  Ax(2, 5) = 3000;
  Ax(4, 5) = 3000;
  PutPosition(199, 100, 200, 300, 400, 0.05f);
  pp04 f;
  f.Show();
  f.Label2[12].Click();
  EXPECT_EQ(f.Label1[0].Caption(), "193");
  EXPECT_EQ(f.Label1[6].Caption(), "199");
  // A row has seven boxes, so row 6 (position 199) begins at 6 x 7 = 42: X1, Y1, X2, Y2 and then
  // the tolerance in box 46.
  EXPECT_EQ(f.Text1[42].Text(), "100");
  EXPECT_EQ(f.Text1[46].Text(), ".05");
  Enter(f.Text1[42], "9001");   // above axis 1's travel: emptied
  EXPECT_EQ(f.Text1[42].Text(), "");
  Enter(f.Text1[43], "0");
  EXPECT_EQ(f.Text1[43].Text(), "");
  Enter(f.Text1[44], "9000");   // column 3 is axis 3 (no travel set: 0): emptied
  EXPECT_EQ(f.Text1[44].Text(), "");
  f.Text1[45].SetFocus();
  f.Text1[45].PressKey(forms::vbKeyReturn);   // left blank: the old text comes back
  EXPECT_EQ(f.Text1[45].Text(), "400");
  EXPECT_FALSE(f.Command1[0].Enabled());
  forms::TextBox& pw = f.Text1[pp04::kPasswordBox];
  pw.SetFocus();
  pw.SetText("999");
  pw.PressKey(forms::vbKeyReturn);
  EXPECT_FALSE(f.Command1[0].Enabled());
  // Spaces around the password are ignored, so this one unlocks saving where 999 did not.
  pw.SetText(" 1234 ");
  pw.PressKey(forms::vbKeyReturn);
  ASSERT_TRUE(f.Command1[0].Enabled());
  f.Text1[42].SetText("8999");
  f.Command1[0].Click();
  auto p = Position(199);
  EXPECT_EQ(p.X1(), 8999);
  // The boxes emptied by the checks are saved as 0, replacing the 200 and 300 the file held; the
  // untouched 400 and the tolerance survive.
  EXPECT_EQ(p.Y1(), 0);
  EXPECT_EQ(p.X2(), 0);
  EXPECT_EQ(p.Y2(), 400);
  EXPECT_FLOAT_EQ(p.Tolerance(), 0.05f);
}

// --- automatic draining ------------------------------------------------------------------------

TEST_F(Calib, DrainingRangesOfTheBalances) {
  // Empty boxes share the positions out evenly, 120 as 1 to 60 and 61 to 120. Typed ranges are
  // corrected: with two balances the first one's 110 is cut to 100, with one balance 200 is cut to
  // the 90 positions there are, and a last bottle before the first (40, 20) becomes 40 to 40.
  struct Case {
    int balances, positions;
    const char* boxes[4];
    float b1first, b1last, b2first, b2last;
  } cases[] = {
      {2, 120, {"", "", "", ""}, 1, 60, 61, 120},
      {2, 100, {"", "", "", ""}, 1, 50, 51, 100},
      {2, 120, {"1", "110", "111", "120"}, 1, 100, 111, 120},
      {1, 120, {"40", "20", "", ""}, 40, 40, 0, 0},
      {1, 90, {"", "", "", ""}, 1, 90, 0, 0},
      {1, 90, {"10", "200", "", ""}, 10, 90, 0, 0},
  };
  for (const Case& c : cases) {
    T().BalanceCount = static_cast<int16_t>(c.balances);
    MS(36) = static_cast<float>(c.positions);
    PP08 f;
    f.Show();
    for (int i = 0; i < 4; ++i) f.Text1[i].SetText(c.boxes[i]);
    f.Command1[0].Click();
    EXPECT_EQ(f.RunMode, 1);
    // Cells 1 and 2 hold the first and last bottle of balance 1 and cell 11 its step; balance 2
    // has the same cells 50 higher.
    EXPECT_EQ(f.DrainTable[1], c.b1first);
    EXPECT_EQ(f.DrainTable[2], c.b1last);
    EXPECT_EQ(f.DrainTable[11], 1);
    if (c.balances == 2) {
      EXPECT_EQ(f.DrainTable[51], c.b2first);
      EXPECT_EQ(f.DrainTable[52], c.b2last);
      EXPECT_EQ(f.DrainTable[61], 1);
    } else {
      EXPECT_EQ(f.DrainTable[61], 0);
    }
    // The corrected limit is written back into the box, so the operator sees the range that is
    // really drained.
    EXPECT_EQ(f.Text1[1].Text(), text::Format(c.b1last, "###0"));
    EXPECT_EQ(consoletables::CommandSlot(), 10);
    EXPECT_EQ(T().TrayRelayTable[0], 70);
  }
}

TEST_F(Calib, DrainingWithFewerThanFortyPositionsIsRefused) {
  PutText(513, "FEWER THAN 40");
  // One below the 40 positions that draining needs.
  MS(36) = 39;
  PP08 f;
  f.Show();
  f.Command1[0].Click();
  EXPECT_EQ(f.RunMode, 0);
  EXPECT_EQ(app.messages().back().prompt, "FEWER THAN 40");
  EXPECT_FALSE(app.Ended());
  EXPECT_TRUE(f.Command1[0].Enabled());
}

TEST_F(Calib, ThePurgePreviewOfAnUnmappedBottleIsRefused) {
  T().BottleMapTable[7] = 0;   // bottle 7 stands nowhere
  PP08 f;
  f.Show();
  EXPECT_FALSE(app.Ended());
  ASSERT_FALSE(app.messages().empty());
  EXPECT_EQ(app.messages().back().prompt, "bb220ppp ??????");
  // The refused preview still leaves the screen with its drip time, on which the later runs
  // depend.
  EXPECT_FLOAT_EQ(f.DripTime, 2);
}

TEST_F(Calib, DrainedWeightColoursAndLastUseStamps) {
  // The weight is the difference of two readings: with these references 2.80 g comes out as
  // 2.7999878 and 5.60 g as 5.6000061, and both still belong to the yellow band.
  struct Case {
    // Below 2.80 g the label is light red (12), from 2.80 to 5.60 g light yellow (14) and above
    // that black (0). The 2.79 and 5.61 g cases use the same awkward references, so any slack for
    // rounding must stay under 0.01 g.
    float grams;
    int colour;
    bool stamped;
    float reference = 100;
  } cases[] = {{1.5f, 12, false},        {2.5f, 12, true},         {2.85f, 14, true}, {5.55f, 14, true},
               {5.7f, 0, true},          {2.8f, 14, true, 312.37f}, {5.6f, 14, true, 150.3f},
               {2.79f, 12, true, 312.37f}, {5.61f, 0, true, 150.3f}};
  // Every case takes a bottle of its own, so a stamp written by an earlier case cannot pass for
  // this one's.
  int16_t bottle = 5;
  for (const Case& c : cases) {
    PP08 f;
    f.Show();
    ASSERT_FLOAT_EQ(f.DripTime, 2);
    f.DrainTable[1] = bottle;
    f.DrainTable[2] = 20;
    // Step 6 is the weighing; one call reads the balance, colours the label, stamps the bottle if
    // it gave enough and moves on to step 7.
    f.DrainTable[11] = 6;
    ReadyBalance(1, c.reference, c.reference + c.grams);
    f.GOGOGO(1);
    EXPECT_EQ(f.DrainTable[11], 7);
    EXPECT_EQ(f.Label2[bottle - 1].Caption(), text::Format(c.grams, "###0.0#"));
    EXPECT_EQ(f.Label2[bottle - 1].ForeColor(), forms::QBColor(c.colour)) << c.grams;
    int16_t m = 1, r = bottle;
    // Emptied so that a bottle without a stamp does not show the day of the one read before.
    plsdat::G().LastUse = records::LastUseStampRecord{};
    ASSERT_TRUE(plsdat::LastUseStampFile(m, r));
    EXPECT_EQ(plsdat::G().LastUse.Day() == 15, c.stamped) << c.grams;
    ++bottle;
  }
}

TEST_F(Calib, DrainingBatchesHomeTheCarriageAndGoOn) {
  PP08 f;
  f.Show();
  f.Label5_Click(2);   // batch size 3
  f.DrainTable[1] = 1;
  f.DrainTable[2] = 7;
  int homings = 0;
  for (int bottle = 1; bottle <= 7; ++bottle) {
    // Each pass pretends that a bottle is finished (step 7). The call then goes on to the next
    // bottle, or to step 8 when the batch of three is full or the range is at its end.
    f.DrainTable[11] = 7;
    f.GOGOGO(1);
    if (f.DrainTable[11] == 8) {
      ++homings;
      // Two calls bring the carriage home and end the batch: step 2 starts the next bottle, and
      // after bottle 7 the step is 0 and the run is over.
      f.GOGOGO(1);
      f.GOGOGO(1);
      if (bottle < 7) {
        EXPECT_EQ(f.DrainTable[11], 2);
      }
    }
  }
  EXPECT_EQ(homings, 3);   // after bottles 3 and 6, and at the end
  EXPECT_EQ(f.DrainTable[11], 0);
  EXPECT_EQ(f.RunMode, 0);
}

TEST_F(Calib, AFlushStartedBeforeMidnightEnds) {
  // The flush starts at 86340 s of the day and lasts 100 s, so its end would be 86440, beyond the
  // 86400 s a day has. An end compared with the time of day alone would not be reached.
  app.SetClock(text::DateTime{2024, 3, 15, 23, 59, 0, 0});
  PP08 f;
  f.Show();
  f.Label8_Click(0);
  f.Label8_Click(4);
  f.Label4_Click(6);   // 1 s
  f.Label5_Click(4);   // 5 s between cycles
  f.Label9_Click(1);   // 100 s
  f.Command1[2].Click();
  EXPECT_EQ(f.RunMode, 2);
  app.Advance(100);
  EXPECT_FLOAT_EQ(DCT(10), 1);
  EXPECT_FLOAT_EQ(DCT(60), 1);
  app.Advance(110000);   // the flush runs across midnight and ends after its 100 s
  // The screen closes itself when the flush ends.
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(T().TrayRelayTable[3], 71);
}

// --- jog and random-move test ------------------------------------------------------------------

TEST_F(Calib, RandomTargetsStayInTheTravelAndApart) {
  Ax(1, 5) = 10000;
  PP95 f;
  f.Show();
  f.Label4[0].Click();
  f.Label6_Click(0);
  f.TestState = 1;
  int previous = 0;
  for (int i = 0; i < 40; ++i) {
    f.TestState = 1;
    // The dwell is set 5 s back and the axis marked as free, so that GOSS draws the next target at
    // once.
    f.DwellStart = static_cast<float>(text::Timer()) - 5;
    Ax(1, 17) = 0;
    f.GOSS();
    const int t = text::CInt(text::Val(f.Label1[9].Caption()));
    // Targets keep 300 away from both ends of the travel, here 300 to 9700, and at least 150 from
    // the one before, so that each move is a real one.
    EXPECT_GE(t, 300);
    EXPECT_LE(t, 9700);
    EXPECT_GE(std::abs(t - previous), 150);
    previous = t;
    // The carriage is put on its target, from which the next draw measures its distance.
    Ax(1, 2) = static_cast<int16_t>(t);
  }
}

TEST_F(Calib, AShortTravelStopsTheTestInsteadOfDrawingForEver) {
  PutText(702, "TRAVEL TOO SHORT");
  // With 300 kept free at each end only 300 to 400 is left. From 400 no target there is 150 away,
  // so a draw that simply repeated would not end.
  Ax(2, 5) = 700;
  PP95 f;
  f.Show();
  f.Label4[1].Click();
  f.Text1[0].SetText("400");
  f.Command1[0].Click();
  Ax(2, 19) = 0;
  f.Command1[1].Click();
  Ax(2, 17) = 0;
  Ax(2, 2) = 400;
  f.Command1[2].Click();
  // At most 200 turns of 100 ms, with the carriage put on each target at once; a test still
  // running after these 20 s fails below.
  for (int i = 0; i < 200 && f.TestState > 0; ++i) {
    app.Advance(100);
    Ax(2, 17) = 0;
    Ax(2, 2) = Ax(2, 1);
  }
  EXPECT_EQ(f.TestState, 0);
  EXPECT_EQ(app.messages().back().prompt, "TRAVEL TOO SHORT");
}

// --- drip-position teaching ----------------------------------------------------------------------

TEST_F(Calib, InterpolationBetweenTheEndRows) {
  // The eight middle rows divide the distance into nine parts, and each is rounded by itself: from
  // 100 to 105 a part is 0.556, so row 2 is 100.56, shown as 101, and row 3 is 101.11, also 101. A
  // falling pair works the same way.
  struct Case {
    int first, last;
    std::vector<std::string> middle;
  } cases[] = {
      {1000, 1090, {"1010", "1020", "1030", "1040", "1050", "1060", "1070", "1080"}},
      {100, 105, {"101", "101", "102", "102", "103", "103", "104", "104"}},
      {2000, 1991, {"1999", "1998", "1997", "1996", "1995", "1994", "1993", "1992"}},
  };
  for (const Case& c : cases) {
    PP120B f;
    f.Show();
    f.Label4[0].SetCaption(std::to_string(c.first));
    f.Label4[9].SetCaption(std::to_string(c.last));
    // An end row at 0 counts as not taught, so this column must not be interpolated.
    f.Label5[0].SetCaption("0");
    f.Label5[9].SetCaption("500");
    f.Label5[4].SetCaption("77");
    f.PKKKK();
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(f.Label4[r].Caption(), c.middle[static_cast<size_t>(r - 1)]) << c.first;
    EXPECT_EQ(f.Label5[4].Caption(), "77");   // an end at 0: the middle rows stay
  }
}

TEST_F(Calib, CupOffsetsOfTheMove) {
  // The spacing of 120 and 80 is added or subtracted by cup. For balance 1 cup 3 gives 2000 + 120
  // and 1500 + 80; for balance 2 the X side is mirrored, 2000 - 120. Cup 0 moves to the position
  // itself.
  struct Case {
    int balance, cup, x, y;
  } cases[] = {{1, 3, 2120, 1580}, {2, 3, 1880, 1580}, {1, 1, 2120, 1420}, {1, 0, 2000, 1500}, {2, 2, 2120, 1420}};
  for (const Case& c : cases) {
    // Clears the targets of the case before; the travels and tolerances go with them and are set
    // again below.
    consoletables::Reset();
    for (int a = 1; a <= 4; ++a) {
      Ax(a, 5) = 10000;
      Ax(a, 7) = 5;
    }
    MS(20) = 0.98f;
    PP120B f;
    f.Show();
    f.Label2_Click(c.balance - 1);
    f.Label10_Click(c.cup);
    f.Text1[0].SetText("2000");
    f.Text1[1].SetText("1500");
    // Balance 1 reads its spacing from boxes 2 and 3, balance 2 from 4 and 5.
    f.Text1[c.balance == 1 ? 2 : 4].SetText("120");
    f.Text1[c.balance == 1 ? 3 : 5].SetText("80");
    f.Command1_Click(1);
    // Balance 1 moves axes 1 and 2, balance 2 axes 3 and 4.
    const int xAxis = c.balance == 1 ? 1 : 3;
    EXPECT_EQ(Ax(xAxis, 1), c.x) << c.balance << "/" << c.cup;
    EXPECT_EQ(Ax(xAxis + 1, 1), c.y) << c.balance << "/" << c.cup;
  }
}

TEST_F(Calib, TeachingSavesNeedThePassword) {
  PutPosition(1, 1000, 500, 7, 8, 0.1f);
  PutPosition(10, 1090, 590, 9, 9);
  PP120B f;
  f.Show();
  f.Label3_Click(11);   // both end rows visited
  // Choosing the rows or a cup is not enough: saving needs the right password as well, and a wrong
  // one changes nothing.
  EXPECT_FALSE(f.Command1[0].Enabled());
  f.Label10_Click(3);   // a cup chosen
  EXPECT_FALSE(f.Command1[5].Enabled());
  Enter(f.Text1[PP120B::kPasswordBox], "4321");
  EXPECT_FALSE(f.Command1[0].Enabled());
  EXPECT_FALSE(f.Command1[6].Enabled());
  Enter(f.Text1[PP120B::kPasswordBox], "1234");
  f.Text1[0].SetFocus();
  EXPECT_TRUE(f.Command1[0].Enabled());
  EXPECT_TRUE(f.Command1[5].Enabled());
  EXPECT_TRUE(f.Command1[6].Enabled());
  f.Label10_Click(0);
  EXPECT_FALSE(f.Command1[5].Enabled());
  // Saving the page interpolated from the end rows keeps the other balance's values.
  f.PKKKK();
  f.Command1[0].Click();
  // Row 5 lies four ninths of the way: 1000 + 90 x 4 / 9 = 1040, and 500 + 40 = 540.
  EXPECT_EQ(Position(5).X1(), 1040);
  EXPECT_EQ(Position(5).Y1(), 540);
  EXPECT_EQ(Position(1).X2(), 7);
  EXPECT_FLOAT_EQ(Position(1).Tolerance(), 0.1f);
  // A save locks its button again.
  EXPECT_FALSE(f.Command1[0].Enabled());
  EXPECT_EQ(f.Label7[0].BackColor(), forms::QBColor(9));
  // Cup spacings go to parameters 53 and 54 as typed.
  f.Label10_Click(2);
  f.Text1[2].SetText("120");
  f.Text1[3].SetText("80");
  f.Text1[4].SetText("115");
  f.Text1[5].SetText("75");
  f.Command1[5].Click();
  EXPECT_EQ(ReadParam(53).first, "120     ");
  EXPECT_EQ(ReadParam(53).second, "80      ");
  EXPECT_EQ(ReadParam(54).first, "115     ");
}

TEST_F(Calib, WholeTableShiftOfBalanceTwo) {
  // Three kinds of position: taught for balance 2, not taught at all (both 0), and with only its X
  // at 0. The shift leaves the second alone but moves the third, from 0 to 10.
  MS(36) = 3;
  PutPosition(1, 100, 100, 500, 600);
  PutPosition(2, 100, 100, 0, 0);
  PutPosition(3, 100, 100, 0, 50);
  PP120B f;
  f.Show();
  Enter(f.Text1[PP120B::kPasswordBox], "1234");
  Enter(f.Text1[8], "150");
  EXPECT_EQ(f.Text1[8].Text(), "");   // above 100: blanked
  Enter(f.Text1[8], "10");
  f.Command1[7].Click();
  EXPECT_EQ(Position(1).X2(), 510);
  EXPECT_EQ(Position(1).Y2(), 600);
  EXPECT_EQ(Position(1).X1(), 100);
  EXPECT_EQ(Position(2).X2(), 0);
  EXPECT_EQ(Position(3).X2(), 10);
  EXPECT_EQ(f.Text1[8].Text(), "");
}

TEST_F(Calib, TestDripTakesTheCarriagePositionAsTheEndRow) {
  PP120B f;
  f.Show();
  f.Label2_Click(1);
  f.Label3_Click(11);
  // Axes 3 and 4 are balance 2's carriage. The test drip copies where it stands into the chosen
  // end row.
  Ax(3, 2) = 2345;
  Ax(4, 2) = 678;
  f.Label6_Click(2);
  f.Command1_Click(3);
  EXPECT_FLOAT_EQ(DCT(4), 1);
  EXPECT_FLOAT_EQ(DCT(8), 10);
  EXPECT_FLOAT_EQ(DCT(3), 2);
  EXPECT_EQ(f.Label4[9].Caption(), "2345");
  EXPECT_EQ(f.Label5[9].Caption(), "678");
  EXPECT_EQ(consoletables::CommandSlot(), 19);
}

// --- robot-arm position teaching --------------------------------------------------------------------

TEST_F(Calib, ArmTableSavesTheTrayStringAndTheMirroredXOfCarriageTwo) {
  ppw7 f;
  f.Show();
  const char* digits[] = {"1", "1", "2", "2", "1", "0", "0"};
  for (int t = 0; t <= 6; ++t) {
    f.Label3[t].SetCaption(digits[t]);
    f.Label4[t].SetCaption(std::to_string(1000 + t));
    f.Label4[7 + t].SetCaption(std::to_string(2000 + t));
  }
  f.Label2[9].SetCaption("900");
  f.Label2[10].SetCaption("950");
  f.Label5_Click(3);   // 5 trays
  Enter(f.Text1[2], "1234");
  f.Text1[0].SetFocus();   // the password counts when the box is left
  ASSERT_TRUE(f.Command1[2].Enabled());
  f.Command1[2].Click();
  // Parameter 40 holds the carriage digits of trays 1 to 4, then those of trays 5 to 7 followed by
  // the tray count: 1, 0, 0 and 5 make 1005.
  EXPECT_EQ(ReadParam(40).first, "1122    ");
  EXPECT_EQ(ReadParam(40).second, "1005    ");
  // From parameter 41 on, the first value is carriage 1's X for trays 1, 2 and so on, while the
  // second runs backwards for carriage 2: with 5 trays, 41 holds tray 5 and 45 tray 1.
  EXPECT_EQ(ReadParam(41).first, "1000    ");
  EXPECT_EQ(ReadParam(41).second, "2004    ");   // carriage 2 at tray 5
  EXPECT_EQ(ReadParam(45).first, "1004    ");
  EXPECT_EQ(ReadParam(45).second, "2000    ");   // carriage 2 at tray 1
  // Parameter 46 would be a sixth tray counted backwards; with 5 trays there is none, so 0 is
  // stored.
  EXPECT_EQ(ReadParam(46).second, "0       ");
  EXPECT_EQ(ReadParam(47).first, "1006    ");
  EXPECT_EQ(ReadParam(33).first, "900     ");
  // Loading shows them again in the same places.
  ppw7 g;
  g.Show();
  EXPECT_EQ(g.TrayCount, 5);
  EXPECT_EQ(g.Label4[7 + 4].Caption(), "2004");
  EXPECT_EQ(g.Label4[7].Caption(), "2000");
  EXPECT_EQ(g.Label4[6].Caption(), "1006");
  EXPECT_EQ(g.Label3[2].Caption(), "2");
}

TEST_F(Calib, ABlankCarriageDigitIsStoredAsNoCarriageInItsPlace) {
  ppw7 f;
  f.Show();
  const char* digits[] = {"1", "", "2", "2", "1", "1", "2"};
  for (int t = 0; t <= 6; ++t) f.Label3[t].SetCaption(digits[t]);
  f.Label5_Click(5);
  f.PGRR(1);
  // The blank becomes a 0 in the second place. Dropping it would move the digits of trays 3 and 4
  // one tray forward.
  EXPECT_EQ(ReadParam(40).first, "1022    ");
  // Digits 1, 1 and 2 of trays 5 to 7, then the count of 7.
  EXPECT_EQ(ReadParam(40).second, "1127    ");
}

TEST_F(Calib, ArmTeachingCycleTakesXFromTheCarriageAndYFromTheBox) {
  for (int a = 1; a <= 4; ++a) {
    Ax(a, 5) = 10000;
    Ax(a, 7) = 5;
  }
  MS(20) = 0.98f;
  ppw7 f;
  f.Show();
  f.Label3_Click(3);
  f.Label3_Click(3);   // tray 4: carriage 2
  EXPECT_EQ(f.Label3[3].Caption(), "2");
  f.Label1_Click(3);
  EXPECT_TRUE(f.Command1[0].Enabled());
  f.Text1[0].SetText("25");
  f.Label7_Click(13);   // -40
  EXPECT_EQ(f.Text1[0].Text(), "-15");
  f.Text1[0].SetText("3000");
  f.Text1[1].SetText("777");
  f.Command1_Click(0);
  EXPECT_EQ(Ax(3, 1), 3000);
  EXPECT_EQ(Ax(4, 1), 777);
  EXPECT_TRUE(f.Command1[4].Enabled());
  f.Command1_Click(4);   // carriage busy: nothing
  EXPECT_TRUE(f.Command1[4].Enabled());
  // The move has ended: both axes of carriage 2 are marked as free, without which the button does
  // nothing.
  Ax(3, 17) = Ax(4, 17) = 0;
  // The carriage stopped 10 short of its target and at another Y, so the checks can tell the
  // sources apart: X is the 2990 it reached, Y the 777 typed and not the 500 it stands at.
  Ax(3, 2) = 2990;
  Ax(4, 2) = 500;
  f.Command1_Click(4);
  EXPECT_EQ(f.Label4[7 + 3].Caption(), "2990");
  EXPECT_EQ(f.Label2[10].Caption(), "777");
  EXPECT_FLOAT_EQ(DCT(33), 2);
  f.Command1_Click(5);
  EXPECT_FLOAT_EQ(DCT(33), 1);
  EXPECT_TRUE(f.Command1[1].Enabled());
}
