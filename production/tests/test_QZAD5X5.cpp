// The manual control panel: store 21 in and out, jogs, spreading, the code gate and the doors.
#include "setup_fixture.h"

using prodtables::T;

namespace {
// Element e of axis k, twenty elements to an axis with k counted from 1: Axis(3, 4) is element 44.
// In these tests element 1 is the move request, 3 the position, 4 the target, 5 the busy mark, 11
// the travel limit and 13 the distance covered in the current move.
float& Axis(int k, int e) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + e)]; }
}  // namespace

TEST_F(SetupScreens, PanelOnAFreshStore) {
  QZAD5X5& f = lundr::ManualPanel();
  f.Show();
  // Moves the virtual clock on so that the panel's timer can run before the labels are checked.
  app_->Advance(100);
  EXPECT_EQ(f.Text1[5].Text(), "");
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(T().PositionEnableFlags[static_cast<size_t>(i + 1)], 0);
    EXPECT_EQ(f.Label10[i].BackColor(), forms::QBColor(12)) << i;
    EXPECT_EQ(f.Label9[i].BackColor(), forms::QBColor(0)) << i;
  }
  // The switch flags are inverted: 0 is on and 1 is off, so an empty store shows switch 1 as on.
  EXPECT_EQ(T().ManualSwitchFlags[1], 0);
  EXPECT_EQ(f.Label6[7].BackColor(), forms::QBColor(9));  // switch 1 on
  EXPECT_EQ(f.JogStep(), 200);
  // Button 7 saves and waits for the code; button 9 releases a stop and waits for button 8.
  EXPECT_FALSE(f.Command1[7].Enabled());
  EXPECT_FALSE(f.Command1[9].Enabled());
  // Stop, then release.
  f.Command1[8].Click();
  EXPECT_EQ(T().OutputResetRequest, 9);
  EXPECT_EQ(T().StopWordRequest, 1);
  EXPECT_FALSE(f.Command1[8].Enabled());
  f.Command1[9].Click();
  EXPECT_EQ(T().StopWordRequest, 0);
  EXPECT_TRUE(f.Command1[8].Enabled());
  EXPECT_FALSE(f.Command1[9].Enabled());
  // The origin switches: either button locks both.
  f.Command1[20].Click();
  EXPECT_EQ(T().OriginSwitchRequest, 2);
  EXPECT_FALSE(f.Command1[19].Enabled());
}

// Fifteen positions have fourteen gaps, so 1000 to 2400 gives steps of (2400 - 1000) / 14 = 100. A
// last position below the first, or a first position of 0, leaves the boxes alone.
TEST_F(SetupScreens, PanelSpreadsPositionsOneToFifteen) {
  struct Case {
    std::string y1, y15, z1;
    std::vector<std::string> want;  // boxes 5..19, empty: unchanged
  } cases[] = {
      {"1000", "2400", "700", {"1000", "1100", "1200", "1300", "1400", "1500", "1600", "1700", "1800", "1900", "2000", "2100", "2200", "2300", "2400"}},
      {"100", "1500", "", {"100", "200", "300", "400", "500", "600", "700", "800", "900", "1000", "1100", "1200", "1300", "1400", "1500"}},
      {"2400", "1000", "", {}},
      {"0", "1000", "", {}},
  };
  QZAD5X5& f = lundr::ManualPanel();
  f.Show();
  for (const auto& c : cases) {
    // Clears what the previous case filled in; otherwise the check that a refused case leaves box
    // 6 empty would fail.
    for (int b = 5; b <= 40; ++b) f.Text1[b].SetText("");
    f.Text1[5].SetText(c.y1);
    f.Text1[19].SetText(c.y15);
    f.Text1[23].SetText(c.z1);
    f.Command1[1].Click();
    if (c.want.empty()) {
      EXPECT_EQ(f.Text1[6].Text(), "") << c.y1;
      continue;
    }
    // Position p stands in box p + 4, from box 5 for position 1 to box 19 for position 15.
    for (int p = 1; p <= 15; ++p) EXPECT_EQ(f.Text1[p + 4].Text(), c.want[static_cast<size_t>(p - 1)]) << c.y1 << " " << p;
    // Box 23 is the first of the second set of fifteen and box 37 the last; its single value is
    // copied along rather than spread.
    EXPECT_EQ(f.Text1[37].Text(), c.z1.empty() ? "" : c.z1);
  }
}

// Targets are held between 0 and the limit: 8500 + 1000 stops at 9000, 300 - 500 stops at 0, and
// 1000 - 100 gives 900 unchanged. Buttons 0 and 2 are the plus of axes 1 and 3, buttons 7 and 9
// their minus.
TEST_F(SetupScreens, PanelJogsByTheStepWithinTheTravel) {
  struct Case {
    int stepLabel, button, axis;
    float position, limit, busy;
    float target;  // -1: nothing posted
  } cases[] = {
      {7, 0, 1, 8500, 9000, 0, 9000},   // "+" 1000 from 8500, limit 9000
      {6, 7, 1, 300, 9000, 0, 0},       // "-" 500 from 300
      {4, 9, 3, 1000, 20000, 0, 900},   // "-" 100 on axis 3
      {4, 2, 3, 1000, 20000, 1, -1},    // busy: nothing
  };
  QZAD5X5& f = lundr::ManualPanel();
  f.Show();
  for (const auto& c : cases) {
    // The third case leaves a request on axis 3, which would make the busy case on the same axis
    // fail its check for 0.
    T().ProductionAxisTable = {};
    Axis(c.axis, 3) = c.position;
    Axis(c.axis, 11) = c.limit;
    Axis(c.axis, 5) = c.busy;
    f.Label1[c.stepLabel].Click();
    f.Command2[c.button].Click();
    if (c.target < 0) {
      EXPECT_EQ(Axis(c.axis, 1), 0);
      continue;
    }
    EXPECT_EQ(Axis(c.axis, 1), 1) << c.button;
    EXPECT_EQ(Axis(c.axis, 4), c.target) << c.button;
  }
}

// Enable labels and the quick-fill label do nothing until the code stands in box 0.
TEST_F(SetupScreens, PanelCodeGate) {
  QZAD5X5& f = lundr::ManualPanel();
  f.Show();
  // Label index 2 belongs to position 3, whose flag is element 3.
  f.Label9[2].Click();
  EXPECT_EQ(T().PositionEnableFlags[3], 0);
  f.Label6[2].Click();
  EXPECT_EQ(f.Text1[0].Text(), "");
  EXPECT_FALSE(f.Command1[7].Enabled());
  // TypeInto moves the focus to box 1, so the panel sees box 0 being left, as it would with a
  // technician.
  TypeInto(f.Text1[0], "1234", f.Text1[1]);
  EXPECT_FALSE(f.Command1[7].Enabled());
  TypeInto(f.Text1[0], kCode, f.Text1[1]);
  EXPECT_TRUE(f.Command1[7].Enabled());
  f.Label9[2].Click();
  EXPECT_EQ(T().PositionEnableFlags[3], 1);
  EXPECT_EQ(f.Label9[2].BackColor(), forms::QBColor(9));
  // Label9 sets the flag of a position and Label10 clears it.
  f.Label10[2].Click();
  EXPECT_EQ(T().PositionEnableFlags[3], 0);
}

// A box and its row in store 21 share a number. Row 100 holds one digit for each manual switch and
// row 101 one for each position, so "101" enables positions 1 and 3.
TEST_F(SetupScreens, PanelSaveWritesEveryRowAndTheCoreTakesThem) {
  Store(21, 7, "3210");
  Store(21, 100, "10");
  Store(21, 101, "101");
  QZAD5X5& f = lundr::ManualPanel();
  f.Show();
  EXPECT_EQ(f.Text1[7].Text(), "3210");
  EXPECT_EQ(T().ManualSwitchFlags[1], 1);
  EXPECT_EQ(T().PositionEnableFlags[3], 1);
  // Rows 100 and 101 written even when no box changed: the blanks after the flags included.
  Store(21, 100, "10xx");
  // The rows are changed after the panel has loaded them, so the checks below show that Save
  // writes the panel's own flags over the junk.
  Store(21, 101, "101   junk");
  TypeInto(f.Text1[0], kCode, f.Text1[1]);
  f.Command1[7].Click();
  EXPECT_EQ(Row(21, 100), "10" + std::string(18, ' '));
  // Fifteen flags and five blanks fill the row of 20; the positions missing from "101" are written
  // as 0.
  EXPECT_EQ(Row(21, 101), "101000000000000" + std::string(5, ' '));
  f.Label6[10].Click();  // switch 2 off
  f.Text1[5].SetText(" 2500 ");
  f.Command1[7].Click();
  EXPECT_EQ(Row(21, 100).substr(0, 2), "11");
  // The typed blanks are trimmed before the text is padded to 20 characters.
  EXPECT_EQ(Row(21, 5), "2500" + std::string(16, ' '));
  QZQZ::LoadMachineConfig();
  // Box 5 is position 1, which the loaded table keeps at index 0.
  EXPECT_EQ(T().PositionAxis3Targets[0], 2500);
  EXPECT_EQ(T().ManualSwitchFlags[2], 1);
}

TEST_F(SetupScreens, PanelMovesAndDoors) {
  WorkingMachine();
  QZQZ::LoadMachineConfig();
  QZAD5X5& f = lundr::ManualPanel();
  f.Show();
  // Without a controller link a move counts as accepted: the station labels change.
  f.Text1[3].SetText("1000");
  f.Label2[11].Click();
  EXPECT_EQ(f.Label2[11].BackColor(), forms::QBColor(9));
  EXPECT_EQ(f.Label2[12].BackColor(), forms::QBColor(0));
  // The coordinates only with confirmed pipe positions.
  f.Command1[17].Click();
  EXPECT_EQ(Prefix(), "1000128000");
  // A refusal must come before the form is built, not merely leave it hidden.
  EXPECT_FALSE(lundr::PipeCoordinatesMade());
  T().TransferBlock[6] = 1;
  f.Command1[17].Click();
  ASSERT_TRUE(lundr::PipeCoordinatesMade());
  EXPECT_TRUE(lundr::PipeCoordinates().Visible());
  f.Command1[22].Click();
  EXPECT_TRUE(lundr::WashSettings().Visible());
  f.Command1[15].Click();
  EXPECT_TRUE(lundr::HoleTable().Visible());
  // A screen that the program does not have yet says so.
  noyesbox::MessageBoxString().clear();
  // This fixture registers no doors of its own, so QZ09A is still missing at the first click.
  f.Command1[11].Click();
  EXPECT_NE(noyesbox::MessageBoxString().find("QZ09A"), std::string::npos);
  bool opened = false;
  // The callback refers to a local variable and must not run after this test; TearDown resets the
  // doors.
  prodsetup::Register("QZ09A", [&] { opened = true; });
  f.Command1[11].Click();
  EXPECT_TRUE(opened);
  // Balance zero, transfer start.
  f.Label3[1].Click();
  EXPECT_FLOAT_EQ(T().BalanceCommandTable[2], 0.5f);
  f.Label4[19].Click();
  EXPECT_EQ(T().TransferBlock[0], 1);
}

TEST_F(SetupScreens, PanelShowsTheAxesWhileTheyMove) {
  QZAD5X5& f = lundr::ManualPanel();
  f.Show();
  Axis(3, 1) = 1;
  Axis(3, 3) = 1000;
  Axis(3, 4) = 3000;
  Axis(3, 13) = 400;
  app_->Advance(40);
  // During a move the label shows position plus distance covered, 1000 + 400 = 1400.
  EXPECT_EQ(f.Label6[2].Caption(), "1400");
  EXPECT_EQ(f.Label6[2].BackColor(), forms::QBColor(12));
  Axis(3, 1) = 0;
  app_->Advance(40);
  // Once the request is gone the position alone counts, although element 13 still holds 400.
  EXPECT_EQ(f.Label6[2].Caption(), "1000");
  EXPECT_EQ(f.Label6[2].BackColor(), forms::QBColor(0));
}
