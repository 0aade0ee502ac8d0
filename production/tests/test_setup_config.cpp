// The machine configuration QZ09C and the three parameter tables QZ09A, QZ09A2, QZ09A3: the
// checks of the boxes, the code gate, Save into the stores and the core's reload.
#include <fstream>

#include "production/setup/QZ09A.h"
#include "production/setup/QZ09C.h"
#include "cfg_fixture.h"

using prodtables::T;

namespace {
constexpr const char* kCode = "7316284059*";
}

// The cases run in order on one screen, so a box still holds the result of its previous case when
// the next text arrives. Box 16 shows two outcomes: 121 is pulled back to 120 and 50 raised to 80,
// while 1000 is emptied rather than limited. Box 0 keeps even text that is no number.
TEST_F(Setup, ConfigurationBoxesCorrectTheirValuesOnLeaving) {
  QZ09C& c = cfgkit::ConfigScreen();
  c.Show();
  struct Case {
    int box;
    const char* typed;
    const char* kept;
  } cases[] = {
      {7, "2", "2"},     {7, "3", "1"},      {7, "12", "1"},    {7, "1.5", ""},  {7, "0", "1"},
      {10, "9", "5"},    {10, "12", "5"},    {10, "-1", "5"},   {10, "3", "3"},
      {16, "1000", ""},  {16, "50", "80"},   {16, "abc", "80"}, {16, "100", "100"}, {16, "121", "120"},
      {17, "200", "180"}, {17, "99", "130"}, {17, "1500", ""},
      {46, "", "2.7"},   {46, "5", "4.5"},   {46, "3", "3.0"},  {46, "3.14159", "3.1"},
      {0, "abc", "abc"},
  };
  for (const auto& k : cases) {
    Enter(c.Text1[k.box], k.typed, [&] { c.Text1_LostFocus(k.box); });
    EXPECT_EQ(c.Text1[k.box].Text(), k.kept) << "box " << k.box << " typed " << k.typed;
  }
}

TEST_F(Setup, ConfigurationOpensWithTheCodeOnly) {
  QZ09C& c = cfgkit::ConfigScreen();
  c.Show();
  // True only while all four buttons are disabled, so a false result proves no more than that one
  // of them is enabled.
  auto locked = [&] {
    for (int i : {1, 2, 3, 5})
      if (c.Command1[i].Enabled()) return false;
    return true;
  };
  EXPECT_TRUE(locked());
  // These three buttons must work before the code is entered.
  EXPECT_TRUE(c.Command1[4].Enabled() && c.Command1[6].Enabled() && c.Command1[7].Enabled());
  // The quick-fill label does nothing while the box does not hold the code.
  c.Label7_Click(47);
  EXPECT_TRUE(locked());
  EXPECT_EQ(c.Text1[48].Text(), "");
  // The code without its final asterisk is refused, so a partial match is not enough.
  Enter(c.Text1[48], "7316284059", [&] { c.Text1_LostFocus(48); });
  EXPECT_TRUE(locked());
  // Spaces around the code are ignored when it is compared.
  Enter(c.Text1[48], std::string("  ") + kCode + " ", [&] { c.Text1_LostFocus(48); });
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(c.Command1[i].Enabled()) << i;
  // Unloading locks it again; the label then acts once the code is typed.
  c.Command1_Click(0);
  c.Show();
  EXPECT_TRUE(locked());
  // SetText alone does not run the leave handler, so the unlocking below comes from the label
  // click.
  c.Text1[48].SetText(kCode);
  c.Label7_Click(47);
  EXPECT_FALSE(locked());
}

// Framed and with its doors beside it, the page keeps its two columns of boxes, the code box
// below the left one and the height it takes at load.
TEST_F(Setup, ConfigurationFramesKeepTheColumnsAndTheHeight) {
  QZ09C& c = cfgkit::ConfigScreen();
  c.Show();
  for (int i = 0; i <= 47; ++i) {
    // Boxes 0 to 23 form the left column and 24 to 47 the right one.
    EXPECT_EQ(c.Text1[i].Left(), i < 24 ? 3360 : 8640) << i;
    // The row within a column is i % 24: box 25 is second in the right column, at 360 + 360 * 1 =
    // 720.
    EXPECT_EQ(c.Text1[i].Top(), 360 + 360 * (i % 24)) << i;
    EXPECT_LT(c.Label7[i].Left() + c.Label7[i].Width(), c.Text1[i].Left()) << i;
  }
  EXPECT_EQ(c.Text1[48].Left(), 3360);
  EXPECT_GT(c.Text1[48].Top(), c.Text1[23].Top() + c.Text1[23].Height());
  for (int i = 0; i <= 7; ++i) EXPECT_GT(c.Command1[i].Left(), c.Text1[47].Left() + c.Text1[47].Width()) << i;
  EXPECT_EQ(c.Height(), 10400);
  int titled = 0;
  // The bool adds 0 or 1, so a frame without a title, or a title without a frame, is not counted.
  for (const auto& g : c.Groups()) titled += g.frame && !g.title.empty();
  EXPECT_EQ(titled, 4);
}

TEST_F(Setup, TheTechnicianCodeIsASetting) {
  // The setting is written before the screen is opened and used, as a name and a value parted by a
  // tab.
  std::filesystem::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "lundr.txt") << "TechnicianCode\t4711\n";
  QZ09C& c = cfgkit::ConfigScreen();
  c.Show();
  // The code of the other tests must now fail: the setting replaces it and does not add a second
  // one.
  Enter(c.Text1[48], kCode, [&] { c.Text1_LostFocus(48); });
  EXPECT_FALSE(c.Command1[1].Enabled());
  Enter(c.Text1[48], "4711", [&] { c.Text1_LostFocus(48); });
  EXPECT_TRUE(c.Command1[1].Enabled());
}

TEST_F(Setup, AFreshConfigurationSavedLoadsTheCoreDefaults) {
  // Row 51 lies past the 48 rows that belong to the boxes, so Save must leave it alone.
  Store(44, 51, "kept by the recipes");
  QZ09C& c = cfgkit::ConfigScreen();
  c.Show();
  for (int i = 0; i <= 47; ++i) EXPECT_EQ(c.Text1[i].Text(), "") << i;
  auto& t = T();
  // None of these values is a default. If Save skipped the reload, they would survive and the
  // checks below would fail.
  t.MachineMode = 2;
  t.BucketCount = 5;
  t.PipeCount = 3;
  t.BottomWaterPercent = 77;
  c.Text1[48].SetText(kCode);
  c.Text1_LostFocus(48);
  c.Command1_Click(1);
  // An empty box is stored as a full row of 20 spaces, not as an empty string.
  for (int16_t r = 1; r <= 48; ++r) EXPECT_EQ(Row(44, r), std::string(20, ' ')) << r;
  EXPECT_EQ(text::Trim(Row(44, 51)), "kept by the recipes");
  // Blank rows make the loader fall back on its defaults, which replace the values set above.
  EXPECT_EQ(t.MachineMode, 1);
  EXPECT_EQ(t.BucketCount, 1);
  EXPECT_EQ(t.PipeCount, 9);
  EXPECT_EQ(t.BucketWashChoice, 0);
  EXPECT_EQ(t.BottomWaterPercent, 50);
  EXPECT_EQ(t.PipeParkTable[0], 760);
  EXPECT_EQ(t.DrainPosition, 15);
  EXPECT_EQ(t.MaxWeighingText, "12000");
}

TEST_F(Setup, ConfigurationSavesTheTrimmedTextsAndReloads) {
  // Box i shows row i + 1, so row 8 appears in box 7 and row 15 in box 14.
  Store(44, 8, "2");
  Store(44, 15, "4");
  QZ09C& c = cfgkit::ConfigScreen();
  c.Show();
  EXPECT_EQ(c.Text1[7].Text(), "2");
  EXPECT_EQ(c.Text1[14].Text(), "4");
  c.Text1[23].SetText("  11  ");
  // The text has 24 characters but a row holds 20, so the last four are cut off.
  c.Text1[40].SetText("123456789012345678901234");
  c.Text1[48].SetText(kCode);
  c.Text1_LostFocus(48);
  c.Command1_Click(1);
  EXPECT_EQ(Row(44, 24), text::PadRight("11", 20));
  EXPECT_EQ(Row(44, 41), "12345678901234567890");
  // The mode and the bucket count were only loaded and saved back, never typed. The count of 4
  // also depends on mode 2, since mode 1 holds it at 1.
  EXPECT_EQ(T().MachineMode, 2);
  EXPECT_EQ(T().BucketCount, 4);
  EXPECT_EQ(T().PipeCount, 11);
  EXPECT_TRUE(c.Loaded());  // Save keeps the screen open
}

TEST_F(Setup, EndRestoresTheRecipeEntryWindowOnlyWhenItIsOpen) {
  struct Recipe : forms::Form {
    Recipe() : Form("input22") {}
  } recipe;
  // The form exists but has not been shown, so closing the configuration must not touch its window
  // state.
  recipe.SetWindowState(1);
  QZ09C& c = cfgkit::ConfigScreen();
  c.Show();
  c.Command1_Click(0);
  EXPECT_FALSE(c.Loaded());
  EXPECT_EQ(recipe.WindowState(), 1);  // not open: left alone
  recipe.Show();
  recipe.SetWindowState(1);
  // The state is set again after Show, so that the 0 expected below can only come from closing the
  // configuration.
  c.Show();
  c.Command1_Click(0);
  EXPECT_EQ(recipe.WindowState(), 0);
}

TEST_F(Setup, ConfigurationIsTheDoorToTheOtherScreens) {
  QZ09C& c = cfgkit::ConfigScreen();
  c.Show();
  // The code has not been typed: both doors used here open from the locked screen.
  c.Command1_Click(7);
  ASSERT_NE(cfgkit::LoadedForm("QZADX9"), nullptr);
  c.Command1_Click(4);
  EXPECT_NE(cfgkit::LoadedForm("QZAD5X5"), nullptr);
  // A screen that the program has not registered says so.
  std::string shown;
  // The answer to the message box has to be in place before the click that raises it, because the
  // box is modal.
  app_->OnNextModal([&](forms::Form&) {
    shown = noyesbox::MessageBoxString();
    noyesbox::Box().Command1[0].Click();
  });
  c.Command1_Click(2);
  EXPECT_NE(shown.find("QZAD3"), std::string::npos);
  int opened = 0;
  // Once a function is registered under the name, the same button calls it, exactly once per
  // click.
  prodsetup::Register("QZAD3", [&] { ++opened; });
  c.Command1_Click(2);
  EXPECT_EQ(opened, 1);
}

// --- the parameter tables -------------------------------------------------------------------------

TEST_F(Setup, ValveTableBoxesCorrectTheirValuesOnLeaving) {
  auto& v = static_cast<QZ09A3&>(*cfgkit::SetupScreen("QZ09A3"));
  v.Show();
  struct Case {
    int box;
    const char* typed;
    const char* kept;
  } cases[] = {{4, "0.5", "0.95"}, {4, "1.5", "0.95"}, {4, "0.8", "0.8"}, {4, "", "0.95"}, {5, "0.05", ""},
               {5, "0.01", "0.01"}, {0, "25", ""},     {0, "20", "20"},    {1, "6001", ""},  {2, "0.07", ""},
               {3, "0.05", "0.05"}, {8, "12345678", ""}, {9, "1800", "1800"}};
  // Box 4 falls back to 0.95 on an empty or unacceptable value, whereas the refused entries of the
  // other boxes are emptied. The message counts rows from 1, so box 4 is reported as row 5.
  for (const auto& k : cases) {
    Enter(v.Text1[k.box], k.typed, [&] { v.Text1_LostFocus(k.box); });
    EXPECT_EQ(v.Text1[k.box].Text(), k.kept) << "row " << k.box + 1 << " typed " << k.typed;
  }
  // The code box: the code unlocks, any other text of 8 or more characters is emptied.
  Enter(v.Text1[10], "12345678", [&] { v.Text1_LostFocus(10); });
  EXPECT_EQ(v.Text1[10].Text(), "");
  EXPECT_FALSE(v.Command1[1].Enabled());
  Enter(v.Text1[10], kCode, [&] { v.Text1_LostFocus(10); });
  EXPECT_TRUE(v.Command1[1].Enabled());
}

TEST_F(Setup, ValveTableSetsThatDoNotRespond) {
  Store(34, 1, "7");
  auto& v = static_cast<QZ09A3&>(*cfgkit::SetupScreen("QZ09A3"));
  v.Show();
  v.Text1[10].SetText(kCode);
  v.Text1_LostFocus(10);
  v.Label8_Click(2);
  // This unsaved text is a marker: loading any set into the boxes would overwrite it.
  v.Text1[0].SetText("typed");
  v.Label7_Click(10);
  ASSERT_TRUE(v.CopyArmed());
  // A label that does not respond must leave the current set, the boxes and the armed copy as they
  // were.
  for (int label : {12, 39}) {
    v.Label8_Click(label);
    EXPECT_EQ(v.CurrentSet(), 3);
    EXPECT_EQ(v.Text1[0].Text(), "typed");
    EXPECT_TRUE(v.CopyArmed());
  }
  // Set 14 answers (the wash row's calibration rows).
  v.Label7_Click(10);
  v.Label8_Click(13);
  EXPECT_EQ(v.CurrentSet(), 14);
}

TEST_F(Setup, ValveTableCopiesOneSetOntoAnother) {
  // Each set owns ten rows, and set 3 starts after (3 - 1) * 10 = 20, so these are rows 21 to 30.
  for (int r = 1; r <= 10; ++r) Store(34, static_cast<int16_t>(20 + r), "3." + std::to_string(r));
  auto& v = static_cast<QZ09A3&>(*cfgkit::SetupScreen("QZ09A3"));
  v.Show();
  // The label index is one less than the set number: label 2 selects set 3.
  v.Label8_Click(2);
  EXPECT_EQ(v.Text1[0].Text(), "3.1");
  // Without the code the COPY label does nothing.
  v.Label7_Click(10);
  EXPECT_FALSE(v.CopyArmed());
  v.Text1[10].SetText(kCode);
  v.Text1_LostFocus(10);
  v.Label7_Click(10);
  EXPECT_TRUE(v.CopyArmed());
  EXPECT_EQ(v.Label7[10].BackColor(), forms::QBColor(12));
  // With the copy armed, choosing a set makes it the target. The copy is then disarmed, so the
  // next choice selects without writing.
  v.Label8_Click(6);
  EXPECT_FALSE(v.CopyArmed());
  EXPECT_EQ(v.CurrentSet(), 7);
  // Both sets are checked, because the source rows must remain after the copy. Row 4 of the
  // source, 24, lands in row 64.
  for (int r = 1; r <= 10; ++r) {
    EXPECT_EQ(text::Trim(Row(34, static_cast<int16_t>(60 + r))), "3." + std::to_string(r)) << r;
    EXPECT_EQ(text::Trim(Row(34, static_cast<int16_t>(20 + r))), "3." + std::to_string(r)) << r;
  }
  EXPECT_EQ(v.Text1[0].Text(), "3.1");
  // The copy reloaded the core: port 7's calibration pair.
  EXPECT_FLOAT_EQ(T().MeteringPortTable[61], 3.1f);
}

TEST_F(Setup, BalanceTableDecimalsAndSwitch) {
  Store(44, 6, "5");
  auto& b = static_cast<QZ09A2&>(*cfgkit::SetupScreen("QZ09A2"));
  b.Show();
  b.Text1[10].SetText(kCode);
  b.Text1_LostFocus(10);
  // The typed digit sets the zeros after the point: 2 gives two and 4 gives four. An entry of 5
  // yields the same mask as 0, without decimals.
  for (auto [typed, mask] : {std::pair<const char*, const char*>{"5", "######0"}, {"2", "######0.00"}, {"0", "######0"}, {"4", "######0.0000"}}) {
    b.Text1[3].SetText(typed);
    b.Command1_Click(1);
    EXPECT_EQ(T().BalanceDisplayFormats[1], mask) << typed;
  }
  for (auto [typed, kept] : {std::pair<const char*, const char*>{"0", ""}, {"1", "1"}, {"2", ""}}) {
    Enter(b.Text1[5], typed, [&] { b.Text1_LostFocus(5); });
    EXPECT_EQ(b.Text1[5].Text(), kept) << typed;
  }
  // A set whose row 6 is not "1" loads with the box empty.
  Store(22, 16, "0");
  b.Label8_Click(1);
  EXPECT_EQ(b.Text1[5].Text(), "");
}

TEST_F(Setup, StepperTableLimitsTheAxisTravel) {
  auto& s = static_cast<QZ09A&>(*cfgkit::SetupScreen("QZ09A"));
  s.Show();
  EXPECT_EQ(s.Caption(), "步進系數");
  EXPECT_FALSE(s.Command1[1].Enabled());
  // Label 4 selects set 5 and box 4 is its fifth row, hence store row (5 - 1) * 10 + 5 = 45.
  s.Label8_Click(4);
  s.Text1[4].SetText("9000");
  s.Command1_Click(1);  // locked: nothing written
  EXPECT_EQ(text::Trim(Row(11, 45)), "");
  s.Label7_Click(9);  // the quick-fill label without the code typed
  EXPECT_FALSE(s.Command1[1].Enabled());
  EXPECT_EQ(s.Text1[10].Text(), "");
  s.Text1[10].SetText(kCode);
  // The refused Save left the typed 9000 in its box, so after unlocking the same text can be saved
  // without typing it again.
  s.Label7_Click(9);
  ASSERT_TRUE(s.Command1[1].Enabled());
  s.Command1_Click(1);
  EXPECT_EQ(text::Trim(Row(11, 45)), "9000");
  // The core keeps 20 cells per axis, so the fifth axis starts at 4 * 20 and its limit is cell 91.
  EXPECT_EQ(T().ProductionAxisTable[4 * 20 + 11], 9000);
}
