// The delivery-hole table: store 56 in and out, the grid's captions and the add and delete
// switches; a save hands the holes to the machine at once.
#include "setup_fixture.h"

using prodtables::T;

TEST_F(SetupScreens, HoleTableGridCaptions) {
  T().PipeRestTable[1] = 7;     // a stir hole on the middle row: still "-"
  T().PipeRestTable[2] = 8;
  DRAW3::G().BucketSecondHoleTable[3] = 14;
  QZADSX6& f = lundr::HoleTable();
  f.Show();
  struct Case {
    int hole;
    std::string caption;
    int colour;
  } cases[] = {{7, "-", 12}, {5, "A", 8}, {148, "B", 8}, {22, "C", 8}, {130, "D", 8}, {8, "T2", 12}, {14, "T3", 12}, {1, "1", 11}, {169, "169", 11}};
  for (const auto& c : cases) {
    EXPECT_EQ(f.Label1[c.hole - 1].Caption(), c.caption) << c.hole;
    EXPECT_EQ(f.Label1[c.hole - 1].ForeColor(), forms::QBColor(c.colour)) << c.hole;
  }
}

TEST_F(SetupScreens, HoleTablePicksAddsAndDeletes) {
  QZADSX6& f = lundr::HoleTable();
  f.Show();
  // A reserved hole gives no picked hole, unless the add switch takes its number.
  f.Label1[4].Click();
  EXPECT_EQ(f.PickedHole(), 0);
  EXPECT_EQ(f.Label2[2].ForeColor(), forms::QBColor(12));
  f.Label11[0].Click();
  EXPECT_EQ(f.Label11[0].Caption(), "");
  f.Label2[1].Click();
  f.Label11[0].Click();
  EXPECT_EQ(text::Trim(f.Label11[0].Caption()), "5");
  // A numbered hole; a second entry may not take it.
  f.Label1[29].Click();
  EXPECT_EQ(f.PickedHole(), 30);
  f.Label11[1].Click();
  EXPECT_EQ(text::Trim(f.Label11[1].Caption()), "30");
  EXPECT_EQ(f.Label1[29].ForeColor(), forms::QBColor(14));
  f.Label11[2].Click();
  EXPECT_EQ(f.Label11[2].Caption(), "");
  // Delete: the hole cell, or with the number label the name too.
  f.Text1[2].SetText("Tank");
  f.Label10[1].Click();  // the switch is off: nothing
  EXPECT_EQ(f.Text1[2].Text(), "Tank");
  f.Label2[0].Click();
  f.Label10[1].Click();
  EXPECT_EQ(f.Text1[2].Text(), "");
  EXPECT_EQ(f.Label11[1].Caption(), "");
  EXPECT_EQ(f.Label1[29].ForeColor(), forms::QBColor(11));
}

TEST_F(SetupScreens, HoleTableSavesNamesAndReloadsTheMachine) {
  Store(56, 2, "0040old");
  QZQZ::LoadMachineConfig();
  ASSERT_EQ(T().AssignedHoleMarks[39], '1');
  QZADSX6& f = lundr::HoleTable();
  f.Show();
  EXPECT_EQ(text::Trim(f.Label11[1].Caption()), "40");
  EXPECT_EQ(f.Text1[2].Text(), "old");
  // A name of 17 bytes is emptied on leaving the box; 16 stay.
  TypeInto(f.Text1[1], "ABCDEFGHIJKLMNOPQ", f.Text1[2]);
  EXPECT_EQ(f.Text1[1].Text(), "");
  TypeInto(f.Text1[1], "清洗桶 Tank 1234", f.Text1[2]);  // 6 + 10 bytes
  EXPECT_EQ(f.Text1[1].Text(), "清洗桶 Tank 1234");
  TypeInto(f.Text1[3], "ABCDEFGHIJKLMNOP", f.Text1[4]);
  f.Label2[3].Click();  // the code label does nothing without the code
  EXPECT_FALSE(f.Command1[1].Enabled());
  TypeInto(f.Text1[0], kCode, f.Text1[1]);
  ASSERT_TRUE(f.Command1[1].Enabled());
  f.Label2[0].Click();
  f.Label11[1].Click();  // hole 40 out of entry 2
  f.Command1[1].Click();
  EXPECT_EQ(Row(56, 1), "0000清洗桶 Tank 1234");
  EXPECT_EQ(Row(56, 2), "0000old             ");
  EXPECT_EQ(Row(56, 3), "0000ABCDEFGHIJKLMNOP");
  EXPECT_EQ(T().AssignedHoleMarks[39], ' ');  // the machine no longer counts hole 40 as used
  EXPECT_EQ(f.Label11[0].Caption(), "");
}

// Enter walks the boxes; from the lower name boxes it goes to SAVE once Save is unlocked.
TEST_F(SetupScreens, SetupBoxesEnterAndUp) {
  QZADSX6& f = lundr::HoleTable();
  f.Show();
  f.Text1[10].SetFocus();
  f.Text1[10].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(f.Text1[11].HasFocus());
  f.Text1[64].SetFocus();
  f.Text1[64].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(f.Text1[64].HasFocus());
  TypeInto(f.Text1[0], kCode, f.Text1[64]);
  f.Text1[64].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(f.Command1[1].HasFocus());
  QZADX8& b = lundr::BucketWater();
  b.Show();
  b.Text1[0].SetFocus();
  b.Text1[0].PressKey(forms::vbKeyUp);
  EXPECT_TRUE(b.Text1[0].HasFocus());
  b.Text1[0].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(b.Text1[1].HasFocus());
  b.Text1[1].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(b.Text1[1].HasFocus());
  b.Text1[1].PressKey(forms::vbKeyUp);
  EXPECT_TRUE(b.Text1[0].HasFocus());
}
