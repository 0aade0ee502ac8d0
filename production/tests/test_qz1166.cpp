// The wash, stir and drain settings: store 88, the checks of the boxes, the suggestions and
// the hand-over of the right-hand columns on End.
#include "setup_fixture.h"

using prodtables::T;

TEST_F(SetupScreens, WashSettingsBoxesAndSave) {
  qz1166& f = lundr::WashSettings();
  f.Show();
  struct Case {
    std::string typed, kept;
  } cases[] = {{"170", ""}, {"0", "0"}, {"1000", ""}, {"169", "169"}, {"12", "12"}};
  for (const auto& c : cases) {
    TypeInto(f.Text1[5], c.typed, f.Text1[6]);
    EXPECT_EQ(f.Text1[5].Text(), c.kept) << c.typed;
  }
  f.Text1[5].SetText("0");
  f.Text1[6].SetText("44");
  f.Label2[83].Click();  // without the code: nothing
  EXPECT_FALSE(f.Command1[1].Enabled());
  TypeInto(f.Text1[0], kCode, f.Text1[1]);
  ASSERT_TRUE(f.Command1[1].Enabled());
  f.Command1[1].Click();
  EXPECT_EQ(Row(88, 5), std::string(20, ' '));
  EXPECT_EQ(Row(88, 6), "44" + std::string(18, ' '));
  EXPECT_EQ(f.Text1[5].Text(), "");
  EXPECT_FALSE(f.Command1[1].Enabled());
  f.Command1[2].Click();  // cls empties the boxes, writes nothing
  EXPECT_EQ(f.Text1[6].Text(), "");
  EXPECT_EQ(Row(88, 6).substr(0, 2), "44");
}

TEST_F(SetupScreens, WashSettingsSuggestionsAndHandOver) {
  Store(88, 97, "25");
  qz1166& f = lundr::WashSettings();
  f.Show();
  f.Label1[9].Click();  // no column chosen: only the cells are reset
  EXPECT_EQ(f.Label1[9].Caption(), "-");
  EXPECT_EQ(f.Text1[85].Text(), "");
  f.Label1[0].Click();
  EXPECT_EQ(text::Trim(f.Label1[9].Caption()), "5");
  EXPECT_EQ(text::Trim(f.Label1[20].Caption()), "17");
  f.Label1[9].Click();  // column "1" is not copied
  EXPECT_EQ(f.Text1[1].Text(), "");
  f.Text1[95].SetText("99");
  f.Label1[7].Click();
  f.Label1[9].Click();
  const int stir[] = {1, 6, 8, 13, 157, 162, 164, 169, 7, 163};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(text::Trim(f.Text1[85 + i].Text()), std::to_string(stir[i])) << i;
  EXPECT_EQ(f.Text1[95].Text(), "99");
  EXPECT_EQ(f.Text1[96].Text(), "");
  // End hands the stored rows over; an empty row keeps what the tables held.
  DRAW3::G().BucketHoleTable[2] = 163;
  T().PipeRestTable[1] = 14;
  f.Command1[0].Click();
  EXPECT_EQ(DRAW3::G().BucketHoleTable[1], 25);
  EXPECT_EQ(DRAW3::G().BucketHoleTable[2], 163);
  EXPECT_EQ(T().PipeRestTable[1], 14);  // copied suggestions are not saved
  EXPECT_FALSE(f.Visible());
}
