// The two set menus: grid display, trio choice, generators and their order export.
#include <cmath>

#include "atlas/model/models.h"
#include "atlas/quillo/KRV01.h"
#include "atlas/quillo/KRV02.h"
#include "atlas/quillo/KRVAA.h"
#include "quillo_fixture.h"

namespace {

using quillo::KRV02;
using quillo::KRVAA;

constexpr int kMagenta = 5, kGrey = 8;
// Turns a label's back colour into its palette number from 0 to 15, the form in which the grid
// code sets it; -1 means a colour outside the palette.
int Palette(const forms::Label& l) {
  for (int n = 0; n < 16; ++n)
    if (l.BackColor() == forms::QBColor(n)) return n;
  return -1;
}

TEST_F(QuilloTest, GridMarksAmountsBelowTheMargin) {
  KRVAA f;
  f.Show();
  auto& s = SOLID_0::G();
  // The two rows lie on either side of the one-percent margin. Row 0 sums to 2.98 with limit
  // -0.0298, so -0.02 stays grey; row 1 sums to 2.95 with limit -0.0295, so -0.05 turns magenta,
  // and only in its own cell.
  s.SeriesConc1[0] = 1.0f, s.SeriesConc2[0] = 2.0f, s.SeriesConc3[0] = -0.02f;
  s.SeriesConc1[1] = 1.0f, s.SeriesConc2[1] = 2.0f, s.SeriesConc3[1] = -0.05f;
  // Asking for 216 rows shows the 126 that the grid has. Rows not set above hold zero amounts, so
  // the last one reads "0.0".
  f.PR6666(216);
  EXPECT_EQ(f.ShownSwatchCount, 126);
  EXPECT_EQ(Palette(f.Label8[0]), kGrey);
  EXPECT_EQ(f.Label8[0].Caption(), "-0.02");
  EXPECT_EQ(Palette(f.Label6[1]), kGrey);
  EXPECT_EQ(Palette(f.Label8[1]), kMagenta);
  EXPECT_EQ(f.Label6[125].Caption(), "0.0");
}

// With DyeChoice 1 the solver picks among three trios that contain EK. The test solves each trio
// itself and compares K55555's choice with two rules: the first trio without a negative amount
// wins, otherwise the one whose smallest amount is highest.
TEST_F(QuilloTest, BlackTrioChoiceTakesTheLeastNegativeLastOfTies) {
  KRVAA f;
  f.DyeChoice = 1;
  const char* trios[3][3] = {{"EY", "ER", "EK"}, {"EY", "EB", "EK"}, {"ER", "EB", "EK"}};
  int checked = 0;
  // Hues are scanned until three have been found at which all trios go negative; hues passed on
  // the way check the other rule.
  for (float h = 0; h < 360 && checked < 3; h += 7.5f) {
    float mins[3];
    bool allNegative = true;
    for (int t = 0; t < 3; ++t) {
      float a, b, c;
      SOLID_0::SolveThreeDyes(0, trios[t][0], trios[t][1], trios[t][2], h, 90, 36, a, b, c);
      mins[t] = std::min(a, std::min(b, c));
      allNegative = allNegative && mins[t] < 0;
    }
    std::string f1, f2, f3;
    float r1, r2, r3;
    f.K55555(36, 90, h, f1, f2, f3, r1, r2, r3);
    if (!allNegative) {
      // The first trio without a negative amount is kept.
      int first = 0;
      while (mins[first] < 0) ++first;
      EXPECT_EQ(f1 + f2 + f3, std::string(trios[first][0]) + trios[first][1] + trios[first][2]) << h;
      continue;
    }
    int best = 0;
    // The >= lets a later trio win a tie: smallest amounts of -0.3, -0.1 and -0.1 move best from 0
    // to 1 and then to 2.
    for (int t = 1; t < 3; ++t)
      if (mins[t] >= mins[best]) best = t;
    EXPECT_EQ(f1 + f2 + f3, std::string(trios[best][0]) + trios[best][1] + trios[best][2]) << h;
    // The comparison is exact, so K55555 must return the very amounts of the chosen trio, not
    // those of the last one it tried.
    EXPECT_EQ(std::min(r1, std::min(r2, r3)), mins[best]);
    ++checked;
  }
  // Without this the test would pass even if no hue had reached the tie rule.
  EXPECT_GT(checked, 0);
}

TEST_F(QuilloTest, PatchAroundHueZeroChroma40) {
  KRVAA f;
  f.Show();
  f.Label13[32].Click();
  EXPECT_EQ(f.SetName, "D36 ");
  EXPECT_EQ(f.ShownSwatchCount, 91);
  struct P {
    float h, c;
  };
  // After the centre come six neighbours 1.2 chroma units away, 60 degrees apart. The second lies
  // at x = 40 + 0.6 and y = 1.04, which gives chroma 40.61 and hue 1.47; its mirror image below
  // the axis wraps round to 358.53.
  const P ring[] = {{0, 40}, {0, 41.2f}, {1.47f, 40.61f}, {1.51f, 39.41f}, {0, 38.8f}, {358.49f, 39.41f},
                    {358.53f, 40.61f}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(f.SwatchHue[i], ring[i].h, 0.01) << i;
    EXPECT_NEAR(f.SwatchChroma[i], ring[i].c, 0.01) << i;
    EXPECT_EQ(f.SwatchDepth[i], 36);
  }
  // The entry brings its own order parameters, which replace the 500 and 70 the constructor put in
  // these boxes.
  EXPECT_EQ(f.Text1[52].Text(), "100");
  EXPECT_EQ(f.Text1[55].Text(), "60");
  EXPECT_FALSE(f.Label6[0].Caption() == "---");
}

TEST_F(QuilloTest, VerticalSectionRows) {
  KRVAA f;
  f.KRV222(2);
  // A row runs through grey from one hue to the opposite one in steps of 9 chroma units. After 4.5
  // the next value would be -4.5, which is stored as chroma 4.5 at hue 300.
  const float row1[6][2] = {{120, 22.5f}, {120, 13.5f}, {120, 4.5f}, {300, 4.5f}, {300, 13.5f}, {300, 22.5f}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f.SwatchHue[i], row1[i][0]) << i;
    EXPECT_NEAR(f.SwatchChroma[i], row1[i][1], 1e-4) << i;
    EXPECT_EQ(f.SwatchDepth[i], 16);
  }
  // The row at depth 36 starts after 6 + 7 + 8 + 9 + 10 swatches.
  const float chromas[11] = {55, 46, 37, 28, 19, 10, 1, 8, 17, 26, 35};
  for (int k = 0; k < 11; ++k) {
    EXPECT_EQ(f.SwatchDepth[40 + k], 36);
    EXPECT_NEAR(f.SwatchChroma[40 + k], chromas[k], 1e-4);
    EXPECT_EQ(f.SwatchHue[40 + k], k < 7 ? 120 : 300);
  }
  EXPECT_EQ(f.ShownSwatchCount, 91);
  // Another section number computes nothing.
  f.SwatchDepth[0] = -1;
  f.KRV222(0);
  EXPECT_EQ(f.SwatchDepth[0], -1);
}

TEST_F(QuilloTest, SeriesSetsOfTheFirstMenu) {
  KRVAA f;
  f.Show();
  struct Case {
    int entry, count;
    float lastDepth, lastChroma, lastHue;
  };
  // Each case gives the menu entry, the number of swatches and the target of the last one, so a
  // wrong step or a missing row shows at the end of the set. For entry 57 the last chroma is 24 +
  // 7 * 1.3 = 33.1.
  const Case cases[] = {{66, 24, 36, 69, 120}, {54, 25, 36, 52, 345}, {57, 48, 34, 24 + 7 * 1.3f, 300},
                        {56, 72, 33 + 7 * 0.8f, 44, 300}, {64, 25, 60, 0, 0}};
  for (const auto& c : cases) {
    f.Label13[c.entry].Click();
    EXPECT_EQ(f.ShownSwatchCount, c.count) << c.entry;
    EXPECT_NEAR(f.SwatchDepth[c.count - 1], c.lastDepth, 1e-4) << c.entry;
    EXPECT_NEAR(f.SwatchChroma[c.count - 1], c.lastChroma, 1e-4) << c.entry;
    EXPECT_NEAR(f.SwatchHue[c.count - 1], c.lastHue, 1e-4) << c.entry;
    // The dye choice is still at its default 0 here, and the sets start with EY.
    EXPECT_EQ(SOLID_0::G().SeriesCode1[0], "EY") << c.entry;
  }
  // Hue plane: 217 swatches, the grid shows 126.
  f.Label13[47].Click();
  // The count is that of the rows shown, not of the swatches computed.
  EXPECT_EQ(f.ShownSwatchCount, 126);
  EXPECT_EQ(f.Label11[1].Caption(), "60");
}

TEST_F(QuilloTest, FirstMenuOrderLines) {
  KRVAA f;
  f.Show();
  f.Label13[54].Click();   // D36 hue circle, 25 swatches
  f.Text1[46].SetText("AB");
  f.Text1[47].SetText("2.5");
  f.Text1[48].SetText("CD");
  f.Text1[49].SetText("0");
  f.Command1[3].Click();
  EXPECT_FALSE(f.Command1[3].Enabled());
  const auto lines = OrderLines();
  // Repeats the export rule on the amounts the grid kept: a row is left out if an amount lies
  // below minus one percent of the sum, or if no amount is above zero.
  int expected = 0;
  for (int i = 0; i < 25; ++i) {
    const float a = f.RowAmounts[i][0], b = f.RowAmounts[i][1], c = f.RowAmounts[i][2], t = -(a + b + c) / 100;
    if (!(a < t || b < t || c < t) && !(a <= 0 && b <= 0 && c <= 0)) ++expected;
  }
  ASSERT_EQ(static_cast<int>(lines.size()), expected);
  ASSERT_GT(expected, 0);
  const std::string& l = lines[0];
  // The set name keeps its trailing blank, so "D36 " and " - 001" meet with two spaces between
  // them; the name field is filled up to 30 characters.
  EXPECT_EQ(l.substr(0, 30), "D36  - 001" + std::string(20, ' '));
  EXPECT_EQ(l.substr(30, 30), std::string(30, ' '));
  EXPECT_EQ(l.substr(60, 20), "EY" + std::string(18, ' '));
  EXPECT_EQ(l.substr(510, 4), "%%%g");
  EXPECT_EQ(l.substr(525, 4), "DDDA");
  EXPECT_EQ(l.substr(520 - 6, 1), " ");
  // Codes take 20 characters each from 60 and amounts 10 each from 360. The first auxiliary is the
  // fourth dye slot, so its code is at 60 + 3 * 20 = 120 and its amount at 360 + 3 * 10 = 390.
  EXPECT_EQ(l.substr(120, 20), "AB" + std::string(18, ' '));
  EXPECT_EQ(l.substr(390, 10), "0002.50000");
  EXPECT_EQ(l.substr(140, 20), std::string(20, ' '));   // amount 0: left out
  // Volume, ratio, weight and total stand in fields of 4, 3, 6 and 6 characters, 19 in all. Zero
  // bytes fill the line from 559 to 798, where CR LF completes the 800.
  EXPECT_EQ(l.substr(540, 19), "100 4  15    60    ");
  EXPECT_EQ(l.substr(559, 239), std::string(239, '\0'));
  EXPECT_EQ(l.substr(798, 2), "\r\n");
  // A second TO is refused until the next set; a set without a generator writes nothing.
  f.Label13[59].Click();
  EXPECT_TRUE(f.Command1[3].Enabled());
  EXPECT_EQ(f.SetName, "檢測器材");
  f.Command1[3].Click();
  // The order of the previous set must be gone as well: a TO without rows removes the file instead
  // of leaving old lines to be used again.
  EXPECT_TRUE(OrderLines().empty());
  EXPECT_FALSE(files::Exists(GETPUT::kOrderPath));
}

TEST_F(QuilloTest, FailedOrderWriteIsShownAndToStaysEnabled) {
  // A plain file in the folder's place makes the order write fail whatever the user's rights are.
  files::RmDir("C:\\LINE3");
  files::AppendBytes("C:\\LINE3", "x");   // a file where the folder should be
  KRVAA f;
  f.Show();
  f.Label13[54].Click();
  f.Command1[3].Click();
  ASSERT_EQ(app_.messages().size(), 1u);
  EXPECT_NE(app_.messages()[0].prompt.find("adline.TXT"), std::string::npos);
  // TO has to be usable again after the failure, since a successful export leaves it disabled
  // until the next set.
  EXPECT_TRUE(f.Command1[3].Enabled());
}

TEST_F(QuilloTest, SecondMenuNamesAndAmountsAsShown) {
  KRVAA first;
  first.Show();
  first.Command1[1].Click();
  KRV02& f = *first.Second();
  ASSERT_TRUE(f.Visible());
  f.Label13[39].Click();
  EXPECT_EQ(f.Text1[46].Text(), "HAC");
  EXPECT_EQ(f.Text1[53].Text(), "7");
  auto& s = SOLID_0::G();
  // The amounts are put straight into the shared arrays to reach the rounding cases: one that
  // rounds up in the fourth decimal, a tiny negative one, and a row whose amounts all round to
  // zero at four decimals.
  s.SeriesConc1[0] = 1.23456f, s.SeriesConc2[0] = 0.5f, s.SeriesConc3[0] = 0;
  s.SeriesConc1[1] = -0.0001f, s.SeriesConc2[1] = 1, s.SeriesConc3[1] = 1;
  s.SeriesConc1[2] = 0.00004f, s.SeriesConc2[2] = 0.00003f, s.SeriesConc3[2] = 0.00002f;
  f.PR6666(2);
  EXPECT_EQ(f.Label6[0].Caption(), "1.2346");
  EXPECT_EQ(f.Label6[1].Caption(), "-0.0001");
  // This window is stricter than the first: -0.0001 is well above the row's one-percent limit of
  // about -0.02, yet it is marked.
  EXPECT_EQ(Palette(f.Label6[1]), kMagenta);
  f.Command1[3].Click();
  const auto lines = OrderLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 10), "B39  - 001");
  // The export takes the amount as the grid shows it: 1.23456 appears as 1.2346 and is written as
  // 0001.23460, not 0001.23456.
  EXPECT_EQ(lines[0].substr(360, 30), "0001.234600000.500000000.00000");
  EXPECT_EQ(lines[0].substr(120, 20), "HAC" + std::string(17, ' '));
  EXPECT_EQ(lines[0].substr(140, 20), "JRJ" + std::string(17, ' '));
  EXPECT_EQ(lines[0].substr(160, 20), std::string(20, ' '));
  EXPECT_EQ(lines[0].substr(540, 19), "500 7  10    70    ");
  // END closes this window only.
  f.Command1[0].Click();
  EXPECT_FALSE(f.Loaded());
  EXPECT_TRUE(first.Visible());
}

TEST_F(QuilloTest, SaveWritesTheModelsOverTheFirstRecords) {
  files::MkDir("C:\\MODQZ");
  // An older, longer file: records past 1147 stay as they are.
  atlas::SwatchRecipeRecord old;
  // Old records carry the code ZZ, which tells apart what Save replaced from what it left alone.
  old.SetCode(1, "ZZ");
  std::string bytes;
  for (int i = 0; i < 1500; ++i) bytes.append(reinterpret_cast<const char*>(old.data()), 40);
  files::ReplaceAtomic(atlas::kSwatchRecipePath, bytes);
  KRVAA first;
  first.Show();
  KRV02& f = first.ShowSecond();
  // A click that arrives while the batch runs is refused.
  app_.Post([&] { first.Label13[53].Click(); f.Label13[40].Click(); });
  f.Command1[2].Click();
  EXPECT_EQ(f.SwatchRecordNo, 0);
  EXPECT_EQ(f.Label1[0].Caption(), "1147");
  EXPECT_EQ(f.SetName, "A30 ");
  EXPECT_EQ(first.SetName, "");
  ASSERT_TRUE(files::ReadAll(atlas::kSwatchRecipePath, bytes));
  ASSERT_EQ(bytes.size(), 1500u * 40);
  // Record numbers start at 1, so record n begins at byte (n - 1) * 40.
  auto rec = [&](int n) {
    atlas::SwatchRecipeRecord r;
    std::copy(bytes.begin() + (n - 1) * 40, bytes.begin() + n * 40, r.bytes.begin());
    return r;
  };
  // Each model takes 37 records, so record 38 is the first of the second model. Model 14 runs from
  // 14 * 37 + 1 = 519 to 555 and uses the trio YY RF BB.
  EXPECT_EQ(rec(38).Code(1), "YA      ");
  EXPECT_EQ(rec(38).Code(2), "RA      ");
  EXPECT_EQ(rec(38).Code(3), "BA      ");
  EXPECT_EQ(rec(14 * 37 + 1).Code(1) + rec(14 * 37 + 37).Code(3), "YY      BB      ");
  EXPECT_EQ(rec(14 * 37 + 1).Code(2), "RF      ");
  EXPECT_EQ(rec(1147).Code(1), "YA      ");
  EXPECT_EQ(rec(1148).Code(1), "ZZ      ");
  EXPECT_EQ(rec(1).Raw(37, 4), std::string(4, '\0'));
  // Model 0's centre is the grey of depth 12.
  float a, b, c;
  SOLID_0::SolveThreeDyes(0, "YA", "RA", "BA", 270, 0, 12, a, b, c);
  EXPECT_NEAR(rec(1).Conc(1), a, 1e-6);
  EXPECT_TRUE(app_.messages().empty());
}

TEST_F(QuilloTest, ModelSetsAndLegend) {
  KRVAA first;
  KRV02& f = first.ShowSecond();
  f.Label13[26].Click();
  EXPECT_EQ(f.Label11[1].Caption(), "29");
  EXPECT_EQ(f.Label11[3].Caption(), "0");
  EXPECT_EQ(f.Label11[6].Caption() + f.Label11[7].Caption() + f.Label11[8].Caption(), "YARABA");
  f.Label13[0].Click();
  // The centre of this model is grey with chroma 0, so its six neighbours all have chroma 1.2 and
  // hues 0, 60 and on to 300.
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(f.SwatchChroma[i], 1.2f, 1e-3) << i;
    // The remainder folds the difference into -180 to 180, so a hue of 359.999 counts as close to
    // 0.
    EXPECT_NEAR(std::remainder(f.SwatchHue[i] - 60 * (i - 1), 360.0f), 0, 0.01) << i;
  }
  // A model fills rows 0 to 36; row 37 is the first empty one.
  EXPECT_EQ(f.Label6[37].Caption(), "---");
  // Outside a Save batch a click on a model only shows it: the recipe file is either absent or
  // empty.
  EXPECT_FALSE(files::Exists(atlas::kSwatchRecipePath) && files::FileLen(atlas::kSwatchRecipePath) > 0);
  f.Label13[52].Click();
  EXPECT_EQ(f.Label11[6].Caption() + f.Label11[7].Caption() + f.Label11[8].Caption() + f.Label11[1].Caption(),
            "YARABG18");
  f.Label13[61].Click();   // 24 swatches 10 chroma units around hue 60, chroma 24
  // The set is a ring alone, so no swatch may lie at its centre.
  for (int i = 0; i < 24; ++i) EXPECT_FALSE(std::fabs(f.SwatchChroma[i] - 24) < 0.5f && std::fabs(f.SwatchHue[i] - 60) < 0.5f);
  EXPECT_EQ(f.Label6[23].Caption() == "---", false);
  EXPECT_EQ(f.Label6[24].Caption(), "---");
}

// All three windows compute through the same series arrays, and the entry window does so last. The
// exports then run in the order second, first, entry, so each one passes only if it uses the rows
// kept by its own window.
TEST_F(QuilloTest, EachWindowExportsItsOwnSet) {
  KRVAA first;
  first.Show();
  KRV02& second = first.ShowSecond();
  quillo::KRV01& entry = first.ShowEntry();
  second.Label13[1].Click();   // model A01 with YA RA BA
  first.Label13[54].Click();   // hue circle with EY ER EB, computed last
  // Every activation of the entry window loads entry record 1: keep the circle there.
  entry.Text1[36].SetText("24");
  entry.Label2[15].Click();
  entry.Label3[15].Click();
  entry.Label15[4].Click();    // YY RF BB circle on the entry window, computed after both
  // Saved to record 1, so that when the entry window is activated again it reloads this circle and
  // not an empty entry.
  entry.Command1[2].Click();
  second.Command1[3].Click();
  auto lines = OrderLines();
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) {
    EXPECT_EQ(l.substr(0, 4), "A01 ");
    EXPECT_EQ(l.substr(60, 2) + l.substr(80, 2) + l.substr(100, 2), "YARABA");
  }
  // Each TO replaces the order file, so the lines read next belong to this window alone.
  first.Command1[3].Click();
  lines = OrderLines();
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) EXPECT_EQ(l.substr(60, 2) + l.substr(80, 2) + l.substr(100, 2), "EYEREB");
  entry.Command1[3].Click();
  lines = OrderLines();
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) {
    EXPECT_EQ(l.substr(0, 5), "CH - ");
    EXPECT_EQ(l.substr(60, 2) + l.substr(80, 2) + l.substr(100, 2), "YYRFBB");
  }
}

}  // namespace

namespace {

// The model file can come from WriteModelFile or from the Save batch, and both have to give the
// same bytes. A change to the models, their order or the record layout must therefore be made on
// both paths.
TEST_F(QuilloTest, StartDataModelsAreWhatSaveWrites) {
  files::MkDir("C:\\MODQZ");
  ASSERT_TRUE(atlas::WriteModelFile());
  std::string prepared, saved;
  ASSERT_TRUE(files::ReadAll(atlas::kSwatchRecipePath, prepared));
  // Save overwrites records in place, so the prepared file is removed first; otherwise its bytes
  // could stand in for records that Save did not write.
  files::DeleteFile(atlas::kSwatchRecipePath);
  quillo::KRVAA first;
  first.ShowSecond().Command1[2].Click();
  ASSERT_TRUE(files::ReadAll(atlas::kSwatchRecipePath, saved));
  EXPECT_EQ(prepared.size(), 1147u * 40);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both files, 1147 * 40 = 45880 bytes
  // each.
  EXPECT_TRUE(prepared == saved);
}

}  // namespace
