// The shade-adjustment screen: step ratings, a whole adjustment on a prepared root with its
// saved record, the refused save, the additions and the depth strip's edge cases, and the
// bounded searches of the plot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "atlas/model/SOLID_0.h"
#include "atlas/navt/DATA.h"
#include "atlas/navt/DER.h"
#include "atlas/navt/DER2.h"
#include "atlas/navt/MOD123.h"
#include "atlas/navt/dep.h"
#include "atlas/navt/mod2.h"
#include "atlas/navt/mod3.h"
#include "atlas/navt/shadeadjust.h"
#include "common/DRAW3.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

namespace {

class Mod2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("navt_mod2_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    SOLID_0::Reset();
    DATA::Reset();
    DER2::Reset();
    navt::Keypad() = {};
  }
  void TearDown() override {
    files::SetRoot({});
    std::filesystem::remove_all(root_);
  }
  void Prepare() {
    std::vector<std::string> added;
    ASSERT_TRUE(prepare::AddAtlasStartData(added)) << prepare::StartDataFailure();
  }
  // Names the adjustment, picks model `model` and start swatch `swatch` and presses OK.
  static void Start(navt::mod2& f, int model, int swatch) {
    f.Text1[0].SetText("T1");
    f.Label4[model - 1].Click();
    f.Label6[swatch - 1].Click();
    ASSERT_TRUE(f.Command1[1].Enabled());
    f.Command1[1].Click();
  }
  // A step in "Name" mode: the recipe typed, then the target swatch named.
  static void Step(navt::mod2& f, float c1, float c2, float c3, int target) {
    const float c[3] = {c1, c2, c3};
    for (int k = 1; k <= 3; ++k) f.Text1[k].SetText(text::Format(c[k - 1], "#0.0000"));
    f.Label6[target - 1].Click();
  }
  static atlas::SwatchRecipeRecord Swatch(int model, int swatch) {
    int16_t op = 1, r = static_cast<int16_t>((model - 1) * 37 + swatch);
    DATA::SwatchRecipeFile(op, r);
    return DATA::G().Swatch;
  }
  static int16_t Count(int file) {
    int16_t op = 0, n = 0;
    DATA::ShadeAdjustFile(op, n, static_cast<int16_t>(file));
    return n;
  }
  forms::HeadlessApp app_;
  std::filesystem::path root_;
};

TEST(StepRating, SharesOfTheRemovedDifference) {
  struct Case {
    float e1, e2, rating;
  };
  const Case cases[] = {{1, 0.5f, 75}, {4, 1, 75}, {1, 0.8f, 30}, {0, 0, 0}, {2, 3, 0}, {3, 0, 100}};
  for (const auto& c : cases) EXPECT_NEAR(navt::StepRating(c.e1, c.e2), c.rating, 1e-4) << c.e1 << " " << c.e2;
}

// Two steps of model 1: the start swatch as target (nothing to remove: 0), then swatch 2's own
// recipe (all removed: 100). The reset stores the adjustment with its header and rows.
TEST_F(Mod2Test, AdjustmentIsRatedAndSavedByTheReset) {
  Prepare();
  navt::mod2 f;
  f.Show();
  Start(f, 1, 1);
  const auto start = Swatch(1, 1), second = Swatch(1, 2);
  EXPECT_EQ(f.Label10[0].Caption(), text::Format(start.Conc(1), "#0.0000"));
  EXPECT_EQ(f.Label5[9].Caption(), text::Trim(start.Code(1)));
  EXPECT_NE(f.Label10[3].Caption(), "-");

  Step(f, start.Conc(1), start.Conc(2), start.Conc(3), 1);
  EXPECT_EQ(f.StepEvaluated, 1);
  EXPECT_EQ(f.Label10[12].Caption(), "0.00");   // E1: the target is the start
  EXPECT_EQ(f.Label3[0].Caption(), "0.0");
  EXPECT_EQ(f.Label2[0].Caption(), "0.00~000");
  f.Label6[4].Click();                          // evaluated once: further clicks do nothing
  EXPECT_EQ(f.SwatchNo, 1);

  f.Command1[4].Click();
  EXPECT_EQ(f.StepCount, 2);
  f.Label6[0].Click();                          // swatch 1 was used in this adjustment
  EXPECT_EQ(f.StepEvaluated, 0);
  Step(f, second.Conc(1), second.Conc(2), second.Conc(3), 2);
  ASSERT_EQ(f.StepEvaluated, 1);
  EXPECT_GT(text::Val(f.Label10[12].Caption()), 0);
  EXPECT_EQ(f.Label10[15].Caption(), "0.00");   // E2: the new recipe is the target's
  EXPECT_EQ(f.Label3[1].Caption(), "100.0");
  EXPECT_EQ(f.Label1[27].Caption(), "50.0");

  EXPECT_FALSE(f.Command1[2].Enabled());       // an evaluated step is left by the next step
  f.Command1[4].Click();
  f.Command1[2].Click();                        // reset: the adjustment is saved
  EXPECT_EQ(f.StepCount, 0);
  ASSERT_EQ(Count(0), 1);
  EXPECT_EQ(f.Label9[0].Caption(), "1");
  EXPECT_EQ(f.Label8[0].Caption(), "1");        // the list shows the file just saved
  int16_t op = 1, r = 1;
  DATA::ShadeAdjustFile(op, r, 0);
  const auto& rec = DATA::ShadeBuffer();
  EXPECT_EQ(text::Trim(rec.Name()), "T1");
  EXPECT_EQ(rec.StartSwatch(), 1);
  EXPECT_EQ(rec.StepSwatch(1), 1);
  EXPECT_EQ(rec.StepSwatch(2), 2);
  EXPECT_EQ(rec.StepSwatch(3), 0);
  EXPECT_EQ(rec.StepMethod(2), 1);
  EXPECT_FLOAT_EQ(rec.StepPercent(1), 0);
  EXPECT_FLOAT_EQ(rec.StepPercent(2), 100);
  EXPECT_FLOAT_EQ(rec.StepDeltaE2(2), 0);
  const std::string h = rec.HeaderText();
  EXPECT_EQ(h.substr(0, 4), "00  ");
  EXPECT_EQ(text::Trim(h.substr(4, 3)), text::Trim(start.Code(1)));
  EXPECT_EQ(h.substr(14, 16), "2024-03-15 09:00");
  EXPECT_EQ(h.substr(33, 3), "D= ");
  // The colour: three numbers of three digits.
  for (char ch : h.substr(61, 9)) EXPECT_TRUE(ch >= '0' && ch <= '9') << h;
  // An adjustment of one step is dropped.
  Start(f, 1, 3);
  f.Command1[2].Click();
  EXPECT_EQ(Count(0), 1);
}

// The trend mark of a step against the target: a step that went exactly as far as the target,
// as the two percentages read, counts as reached ("2"), whichever way the quotient of the
// start and target concentrations rounds in binary.
TEST_F(Mod2Test, TrendMarkAtTheBoundary) {
  Prepare();
  navt::mod2 f;
  f.Show();
  Start(f, 1, 1);
  struct Case {
    float start;
    const char *target, *step;
    char mark;
  };
  const Case cases[] = {
      {0.5f, "0.6000", "20.0", '2'},   {0.7f, "0.8400", "20.0", '2'},   {0.3f, "0.3600", "20.0", '2'},
      {0.5f, "0.6000", "19.9", '1'},   {0.5f, "0.6000", "20.1", '2'},   {0.5f, "0.4000", "-20.0", '2'},
      {0.5f, "0.4000", "-19.9", '1'},  {0.5f, "0.6000", "-5.0", '0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.step);
    f.StartConc = {0, c.start, 0, 0};
    f.Label10[6].SetCaption(c.target);
    f.Label10[18].SetCaption(c.step);
    for (int k = 1; k <= 3; ++k) f.Text1[k].SetText("0.5000");
    f.p3xyzb();
    const std::string label = f.Label2[f.StepCount - 1].Caption();
    ASSERT_GE(label.size(), 3u);
    EXPECT_EQ(label.substr(label.size() - 3), std::string(1, c.mark) + "00") << label;
  }
}

// Twenty steps: the next step after the twentieth saves the adjustment (twenty rows) and
// leaves the screen finished, so the reset does not save it again.
TEST_F(Mod2Test, TwentyStepsSavedOnceWithTwentyRows) {
  Prepare();
  navt::mod2 f;
  f.Show();
  Start(f, 2, 37);
  for (int s = 1; s <= 20; ++s) {
    const auto t = Swatch(2, s);
    Step(f, t.Conc(1), t.Conc(2), t.Conc(3), s);
    ASSERT_EQ(f.StepEvaluated, 1) << s;
    f.Command1[4].Click();
  }
  EXPECT_EQ(f.StepCount, 21);
  ASSERT_EQ(Count(1), 1);
  f.Command1[2].Click();
  EXPECT_EQ(Count(1), 1);
  int16_t op = 1, r = 1;
  DATA::ShadeAdjustFile(op, r, 1);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(DATA::ShadeBuffer().StepSwatch(i), i);
  EXPECT_EQ(DATA::ShadeBuffer().StartSwatch(), 37);
  // SAVESS holds at most twenty rows whatever the step counter says.
  f.ModelNo = 2;
  f.StepCount = 25;
  for (int k = 0; k < 20; ++k) f.Label3[k].SetCaption("42");
  EXPECT_TRUE(f.SAVESS());
  EXPECT_EQ(f.StepCount, 0);
  DATA::ShadeAdjustFile(op = 1, r = 2, 1);
  EXPECT_FLOAT_EQ(DATA::ShadeBuffer().StepPercent(20), 42);
}

// A history file that is full, or one that cannot be written, refuses the save in words.
TEST_F(Mod2Test, RefusedSaveIsShown) {
  Prepare();
  navt::mod2 f;
  f.Show();
  const std::string full = navt::ShadeAdjustPath(0);
  files::ReplaceAtomic(full, std::string(9999 * 626, ' '));
  f.ModelNo = 1;
  f.StepCount = 3;
  app_.ClearMessages();
  EXPECT_FALSE(f.SAVESS());
  ASSERT_EQ(app_.messages().size(), 1u);
  EXPECT_NE(app_.messages()[0].prompt.find("MOD_00.DAT"), std::string::npos);
  EXPECT_NE(app_.messages()[0].prompt.find("9999"), std::string::npos);
  EXPECT_EQ(files::FileLen(full), 9999LL * 626);

  // The history folder gone and a file in its place: the append fails.
  std::filesystem::remove_all(files::Map("C:\\MODQZ\\DAT"));
  files::ReplaceAtomic("C:\\MODQZ\\DAT", "x");
  f.ModelNo = 2;
  f.StepCount = 2;
  app_.ClearMessages();
  EXPECT_FALSE(f.SAVESS());
  ASSERT_EQ(app_.messages().size(), 1u);
  EXPECT_NE(app_.messages()[0].prompt.find("MOD_01.DAT"), std::string::npos);
  EXPECT_NE(app_.messages()[0].prompt.find("not"), std::string::npos);
}

// Additions: the start recipe scaled to the target's proportions; a target with no dye below
// the start adds nothing; a start concentration of 0 is shown as "-", not divided by.
TEST_F(Mod2Test, AdditionsAndTheirGuards) {
  navt::mod2 f;
  f.Show();
  f.Label1[42].Click();
  ASSERT_EQ(f.ModeWord, "+++");
  struct Case {
    float s[3], t[3], add[3];
    const char* shown[3];
  };
  const Case cases[] = {
      // f = 2 / 1 = 2: 2 x target - start.
      {{2, 1, 0.5f}, {1, 1, 1}, {0, 1, 1.5f}, {"0.0", "100.0", "300.0"}},
      // Every target dye above the start: nothing to add.
      {{1, 1, 1}, {2, 3, 4}, {0, 0, 0}, {"0.0", "0.0", "0.0"}},
      // No start amount of the third dye.
      {{2, 1, 0}, {1, 1, 1}, {0, 1, 2}, {"0.0", "100.0", "-"}},
  };
  for (const auto& c : cases) {
    for (int k = 0; k < 3; ++k) {
      f.Label10[k].SetCaption(text::Format(c.s[k], "#0.0000"));
      f.Label10[6 + k].SetCaption(text::Format(c.t[k], "#0.0000"));
      f.Text1[1 + k].SetText("");
    }
    f.wadddd();
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(f.Addition[k + 1], c.add[k], 1e-5) << k;
      EXPECT_EQ(f.Label5[9 + k].Caption(), c.shown[k]) << k;
    }
    // Half a second later the timer shows the amounts; an addition of 0 stays empty.
    app_.Advance(600);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(f.Label10[18 + k].Caption(), c.add[k] == 0 ? "" : text::Format(c.add[k], "#0.000")) << k;
    EXPECT_EQ(f.AdditionTime, 0);
  }
}

// The depth strip draws no composition for a target without dyes, and no black bar for a dye
// of the target at 0.002 or less.
TEST_F(Mod2Test, DepthStripWithoutTargetDyes) {
  navt::mod2 f;
  f.Show();
  auto boxes = [&] {
    int n = 0;
    for (const auto& op : f.Picture2.canvas.ops)
      if (op.kind == print::OpKind::FilledBox) ++n;
    return n;
  };
  for (int k = 0; k < 3; ++k) {
    f.Label10[6 + k].SetCaption("0.0000");
    f.Text1[1 + k].SetText("1");
  }
  f.ppccb2(1);
  EXPECT_EQ(boxes(), 0);
  for (const auto& op : f.Picture2.canvas.ops) {
    EXPECT_TRUE(std::isfinite(op.y1));
    EXPECT_TRUE(std::isfinite(op.y2));
  }
  f.Label10[6].SetCaption("1.0000");
  f.Label10[7].SetCaption("0.0020");
  f.ppccb2(1);
  EXPECT_EQ(boxes(), 3 + 1);   // three coloured bars, a black bar for dye 1 only
}

// The rim search meets chroma 100; the direction search finds the colour at the asked
// difference and ends within its bounds when the difference cannot be reached.
TEST_F(Mod2Test, RimAndDirectionSearches) {
  navt::mod2 f;
  f.Show();
  const float R = f.PlotGeometry[1];
  ASSERT_FLOAT_EQ(R, 4035 * 0.9f);
  int32_t gx = 0, gy = 0;
  f.STOKCb(4035, 4035, 0, 20, 90, 30, R, gx, gy);
  float a = 0, c = 0, x = static_cast<float>(gx), y = static_cast<float>(gy), r = R;
  DRAW3::ConvertPolarXY(1, a, c, r, 4035, 4035, x, y);
  EXPECT_NEAR(c, 100, 1.0);

  float h1 = 60, c1 = 30, d = 30;
  for (float dist : {0.0f, 2.0f, 5.0f}) {
    float c2 = 0, h2 = 0;
    f.kkppp(200, d, c1, h1, dist, c2, h2);
    float hh1 = h1, cc1 = c1, dd1 = d, dd2 = d, chord = 0, diff = 0, total = 0;
    DRAW3::PolarDistance(hh1, cc1, dd1, h2, c2, dd2, chord, diff, total);
    EXPECT_NEAR(total, dist, 0.01) << dist;
  }
  float c2 = 0, h2 = 0;
  f.kkppp(200, d, c1, h1, 1e6f, c2, h2);   // never reached: one bounded pass
  EXPECT_TRUE(std::isfinite(c2));
}

// The atlas generator's window opens the screen; the screen opens the difference table, the
// browser and, during a step, the keypad, whose values come back at the next activation.
TEST_F(Mod2Test, ReachedFromTheGeneratorAndOpensItsWindows) {
  Prepare();
  navt::DER der;
  der.Show();
  der.Command4.Click();
  navt::mod2* f = der.ShadeScreen();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Visible());
  f->Label1[32].Click();
  ASSERT_NE(f->DifferenceTable(), nullptr);
  EXPECT_TRUE(f->DifferenceTable()->Visible());
  f->DifferenceTable()->Command1.Click();
  f->Label3[28].Click();
  ASSERT_NE(f->Browser(), nullptr);
  EXPECT_TRUE(f->Browser()->Visible());
  f->Browser()->Command1[1].Click();
  app_.DoEvents();
  Start(*f, 1, 1);
  f->Picture2.Click();
  auto* pad = f->KeypadPanel();
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(pad->Visible());
  EXPECT_FLOAT_EQ(navt::Keypad().KeypadValues[1], static_cast<float>(text::Val(f->Label10[0].Caption())));
  pad->Command1[12].Click();   // ok
  app_.DoEvents();
  EXPECT_EQ(f->StepCount, 1);   // a keypad return does not reset the screen
  EXPECT_EQ(f->Text1[1].Text(), f->Label10[0].Caption());
}


// The step clock and the total time run on the virtual clock; the step label blinks.
TEST_F(Mod2Test, StepClockAndBlink) {
  Prepare();
  navt::mod2 f;
  f.Show();
  Start(f, 1, 1);
  app_.Advance(2400);
  EXPECT_EQ(text::Trim(f.Label2[0].Caption()), "2.4");
  EXPECT_EQ(text::Trim(f.Label5[18].Caption()), "2");   // whole seconds
  EXPECT_EQ(text::Trim(f.Label3[28].Caption()), "2.4");
  bool blue = false, grey = false;
  for (int t = 0; t < 60; ++t) {
    app_.Advance(50);
    blue = blue || f.Label2[0].BackColor() == forms::QBColor(9);
    grey = grey || f.Label2[0].BackColor() == forms::QBColor(8);
  }
  EXPECT_TRUE(blue && grey);
}

// Guards of the screen: a model needs a name and no open adjustment; a swatch number outside
// the block empties the entry box; the record list pages by 32 and never below the first page.
TEST_F(Mod2Test, ModelChoiceSwatchEntryAndPaging) {
  Prepare();
  files::MkDir("C:\\MODQZ\\DAT");
  for (int i = 0; i < 40; ++i) {
    int16_t op = 2, r = 0;
    DATA::ShadeAdjustFile(op, r, 5);
  }
  navt::mod2 f;
  f.Show();
  f.Label4[3].Click();
  EXPECT_EQ(f.ModelNo, 0);   // no name
  f.Label9[5].Click();
  EXPECT_EQ(f.Label9[5].Caption(), "40");
  EXPECT_EQ(text::Trim(f.Label8[0].Caption()), "40");
  EXPECT_EQ(text::Trim(f.Label8[31].Caption()), "9");
  f.Command2[0].Click();   // "-": 32 further down, but not below the first page
  EXPECT_EQ(text::Trim(f.Label8[0].Caption()), "32");
  EXPECT_EQ(text::Trim(f.Label8[31].Caption()), "1");
  f.Command2[1].Click();
  EXPECT_EQ(text::Trim(f.Label8[0].Caption()), "32");
  Start(f, 1, 1);
  for (int k = 1; k <= 3; ++k) f.Text1[k].SetText("1");
  for (const char* n : {"0", "38"}) {
    f.Text1[8].SetText(n);
    f.Text1_LostFocus(8);
    EXPECT_EQ(f.Text1[8].Text(), "") << n;
    EXPECT_EQ(f.StepEvaluated, 0) << n;
  }
  f.Text1[8].SetText("5");
  f.Text1_LostFocus(8);
  EXPECT_EQ(f.StepEvaluated, 1);
  EXPECT_EQ(DATA::ShadeBuffer().StepSwatch(1), 5);
  f.Label4[3].Click();
  EXPECT_EQ(f.ModelNo, 1);   // an adjustment is open
}

}  // namespace
