// The multi-sample analysis form on small batches: its first display, the grid and its pages,
// the scales, the ranking, the hue sectors and bands, group choice and deletion, the export to
// the viewer and the evaluation's guard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "colorqc/NEQCA.h"
#include "colorqc/cie.h"
#include "colorqc/vbdatm.h"
#include "colorqc/lch555.h"
#include "colorqc/neqc.h"
#include "colorqc/neqceval.h"
#include "colorqc/qcrecords.h"
#include "colorqc/tests/fixture.h"
#include "platform/forms/headless.h"
#include "platform/launch/launch.h"
#include "tools/prepare/prepare.h"

namespace {

const char* kD100 = "c:\\hwexly\\dat\\naqc.d100";
const char* kD32 = "c:\\hwexly\\dat\\naqc.d32";
const char* kD12 = "c:\\hwexly\\dat\\naqc.d12";
const char* kHueplot = "C:\\veskqz\\hueplot.dat";

// Gives one 32-byte curve record with v at all 16 points, ready to be joined to others in a curve
// file. The unit is percent times 100, so 2000 means 20 %.
std::string Flat(int16_t v) {
  colorqc::QcCurveRecord c;
  for (int j = 1; j <= 16; ++j) c.SetValue(j, v);
  return std::string(reinterpret_cast<const char*>(c.data()), 32);
}

// Fixture that gives each test a fresh root holding the weighting tables for the colour
// conversion. A test writes its files with Batch and then calls Open, which shows the form on
// them. As app is declared before f, it is also destroyed after it.
class Analysis : public QcFiles {
 protected:
  forms::HeadlessApp app;
  std::unique_ptr<lch555> f;

  void SetUp() override {
    QcFiles::SetUp();
    cie::Reset();
    colorqc::ResetAnalysisGlobals();
    const char* src = std::getenv("DYELAB_SOURCE");
    // The assertion leaves SetUp before a null pointer can reach the path constructor.
    ASSERT_NE(src, nullptr);
    std::string bytes, why;
    ASSERT_TRUE(prepare::QcWeightingTables(std::filesystem::path(src) / "catalog" / "cie-tables.csv", bytes, why))
        << why;
    // The base fixture makes this folder in lower case; on a case-sensitive file system the
    // upper-case spelling is a folder of its own.
    std::filesystem::create_directories(root_ / "c/VESKQZ");
    PutBytes(cie::kTablePath, bytes);
  }
  void TearDown() override {
    // The form goes first, while its files still exist. The recorder is cleared because some tests
    // give it a lambda that refers to their local variables, which are gone by now.
    f.reset();
    launch::ClearRecorder();
    QcFiles::TearDown();
  }
  // A batch of flat curves (reflectance x 100 at every point) against a flat standard of 20 %.
  void Batch(const std::vector<int16_t>& values, const std::string& code = "STD-1") {
    // Curves, names and the two standard records go to three files. Curve i and name i belong
    // together by position alone, so both strings grow in the same loop.
    std::string curves, names;
    for (size_t i = 0; i < values.size(); ++i) {
      curves += Flat(values[i]);
      names += text::PadRight("S" + std::to_string(i + 1), 12);
    }
    PutBytes(kD32, curves);
    PutBytes(kD12, names);
    std::string r1;
    // Sixteen fields of six characters make 96, and PadRight adds the last four blanks of the
    // 100-character record.
    for (int i = 1; i <= 16; ++i) r1 += "020.00";
    PutBytes(kD100, text::PadRight(r1, 100) + text::PadRight(code, 100));
  }
  void Open() {
    f = std::make_unique<lch555>();
    f->Show();
  }
  // Lightness comes from the cie module and its installed tables, so the expected values follow
  // those tables instead of being fixed numbers.
  static float LOf(int16_t v) {
    std::vector<float> c(16, v / 100.0f);
    float L = 0, a = 0, b = 0, C = 0, h = 0;
    cie::ReflectanceToLab(c.data(), 16, L, a, b, C, h);
    return L;
  }
  // The flat curve whose lightness lies `dL` above that of value v.
  static int16_t Lighter(int16_t v, float dL) {
    // Tries each value from v to v + 999 and keeps the one nearest the target. The strict
    // comparison lets the earlier value win a tie, and a target out of reach gives the nearest
    // value found, not an error.
    const float target = LOf(v) + dL;
    int16_t best = v;
    for (int16_t w = v; w < v + 1000; ++w)
      if (std::fabs(LOf(w) - target) < std::fabs(LOf(best) - target)) best = w;
    return best;
  }
  std::string Cap(const forms::Label& l) { return l.Caption(); }
};

// Checks the form straight after it is shown, before any click: marked options, default sectors,
// strength bands and grid rows.
TEST_F(Analysis, FirstDisplay) {
  Batch({2000, 2100, 2200});
  Open();
  EXPECT_EQ(f->Label7[30].BackColor(), forms::QBColor(14));
  EXPECT_EQ(f->Label7[31].BackColor(), forms::QBColor(7));
  EXPECT_EQ(f->Label7[32].BackColor(), forms::QBColor(14));
  EXPECT_EQ(f->Label7[44].BackColor(), forms::QBColor(10));
  EXPECT_EQ(f->Label7[57].BackColor(), forms::QBColor(14));
  EXPECT_EQ(f->Label1[3].BackColor(), forms::QBColor(14));
  EXPECT_EQ(f->Label14[3].BackColor(), forms::QBColor(9));
  EXPECT_EQ(Cap(f->Label14[0]), "1");
  EXPECT_EQ(Cap(f->Label14[19]), "20");
  EXPECT_EQ(f->ReferenceKind, 30);
  EXPECT_EQ(f->CountedSectors, 4);
  EXPECT_EQ(Cap(f->Label7[38]), "10");
  EXPECT_EQ(colorqc::G().ObserverAngle, 10);
  EXPECT_EQ(f->PageStart, 1);
  EXPECT_EQ(Cap(f->Label7[34]), "3");
  EXPECT_EQ(Cap(f->Label7[17]), "STD-1");
  // Strength bands of width 4 about 100.
  // "##0.#" keeps its point.
  const char* bands[18] = {"114.", "-----", "110.", "114.", "106.", "110.", "102.", "106.", "98.",
                           "102.", "94.",   "98.",  "90.",  "94.",  "86.",  "90.",  "0",    "86."};
  // The labels go in pairs, lower limit then upper: labels 2 and 3 hold 110 and 114. The top band
  // has no upper limit and shows dashes; the last one runs from 0 to 86.
  for (int k = 0; k < 18; ++k) EXPECT_EQ(Cap(f->Label9[k]), bands[k]) << k;
  // Four sectors: handles at 0, 90, 180, 270 on the chart's rim.
  const char* limits[8] = {"0", "90", "90", "180", "180", "270", "270", "0"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Cap(f->Label2[k]), limits[k]) << k;
  // Handle 1 at hue 0 lies to the right of the centre and handle 2 at hue 90 above it. The radius
  // is subtracted there because y grows downwards.
  EXPECT_NEAR(f->SectorHandleX[1], f->PlotCentreX + f->PlotRadius, 0.05);
  EXPECT_NEAR(f->SectorHandleY[2], f->PlotCentreY - f->PlotRadius, 0.05);
  // The grid shows the samples with their record numbers.
  EXPECT_EQ(text::Trim(Cap(f->Label16[0])), "S1");
  // Three samples fill rows 0 to 2; the rows after them must be blank, number included.
  EXPECT_EQ(Cap(f->Label21[2]), "3");
  EXPECT_EQ(Cap(f->Label21[3]), "");
  EXPECT_EQ(Cap(f->Label16[3]), "");
}

// A page has 28 rows, so samples 29 to 40 take rows 0 to 11 of the second page and the rest of it
// is blank. The chart file must hold a 12-byte point for each of the 40, whatever page is shown.
TEST_F(Analysis, FortySamplesFillPageOneAndAllReachTheCharts) {
  std::vector<int16_t> v;
  // Values run from 1900 to 2290, so sample 40 lies above the standard's 2000.
  for (int i = 0; i < 40; ++i) v.push_back(static_cast<int16_t>(1900 + 10 * i));
  Batch(v);
  Open();
  EXPECT_EQ(Cap(f->Label21[0]), "1");
  EXPECT_EQ(Cap(f->Label21[27]), "28");
  EXPECT_EQ(text::Trim(Cap(f->Label16[27])), "S28");
  EXPECT_EQ(Size("c:\\hwexly\\dat\\QC333.dat"), 40 * 12);
  float x = 0, y = 0, s = 0;
  NEQC::HueChartPointFile(1, 40, x, y, s);
  // The stored strength must already be a whole number, so rounding it changes nothing beyond the
  // tolerance.
  EXPECT_NEAR(s, std::nearbyint(s), 1e-6);
  EXPECT_LT(s, 100);   // lighter than the standard: weaker
  // The band counts hold all 40.
  int counted = 0;
  for (int k = 0; k <= 8; ++k) counted += static_cast<int>(text::Val(f->Label10[k].Caption()));
  EXPECT_EQ(counted, 40);
  f->Label22[1].Click();
  EXPECT_EQ(f->PageStart, 29);
  EXPECT_EQ(Cap(f->Label21[0]), "29");
  EXPECT_EQ(Cap(f->Label21[11]), "40");
  EXPECT_EQ(text::Trim(Cap(f->Label16[11])), "S40");
  EXPECT_EQ(Cap(f->Label21[12]), "");
  EXPECT_EQ(Cap(f->Label16[12]), "");
  EXPECT_EQ(Cap(f->Label7[67]), "29");
  EXPECT_EQ(Cap(f->Label7[68]), "40");
}

// 28 samples fill the first page exactly, so the page click must leave PageStart at 1. With one
// sample more the same click opens a page of a single row, whose range reads 29 to 29.
TEST_F(Analysis, PagesExistOnlyForTheSamples) {
  Batch(std::vector<int16_t>(28, 2000));
  Open();
  f->Label22[1].Click();
  EXPECT_EQ(f->PageStart, 1);
  f.reset();
  Batch(std::vector<int16_t>(29, 2000));
  Open();
  f->Label22[1].Click();
  EXPECT_EQ(f->PageStart, 29);
  EXPECT_EQ(Cap(f->Label21[0]), "29");
  EXPECT_EQ(Cap(f->Label21[1]), "");
  EXPECT_EQ(Cap(f->Label7[67]), "29");
  EXPECT_EQ(Cap(f->Label7[68]), "29");
}

TEST_F(Analysis, ScalesAndThePalette) {
  Batch({2000});
  Open();
  // The first scale becomes 1 for 0 and for -2 but stays at 3. The second becomes 20 for 5 and for
  // 0 but stays at 10.
  struct Case { int16_t d1, d2, want1, want2; } cases[] = {{0, 5, 1, 20}, {3, 10, 3, 10}, {-2, 0, 1, 20}};
  for (auto c : cases) {
    f->Draw1Scale = c.d1;
    f->Draw2Scale = c.d2;
    f->pkkhh();
    EXPECT_EQ(f->Draw1Scale, c.want1);
    EXPECT_EQ(f->Draw2Scale, c.want2);
    EXPECT_EQ(Cap(f->Label7[64]), std::to_string(c.want1));
  }
  // Palette range "0", cell 7 (0.35): the chart scale rounds to 0 and becomes 1.
  f->Label15[0].Click();
  // The cells of this range go up in steps of 0.05: 7 x 0.05 = 0.35 and 19 x 0.05 = 0.95.
  EXPECT_EQ(Cap(f->Label14[7]), "0.35");
  EXPECT_EQ(Cap(f->Label14[19]), "0.95");
  f->Label14[7].Click();
  f->Label7[64].Click();
  EXPECT_EQ(f->Draw1Scale, 1);
  // The strength scale is taken only while "Draw. 2" is shown.
  f->Label15[3].Click();   // 40..59
  f->Label14[5].Click();   // 45
  f->Label7[65].Click();
  EXPECT_EQ(f->Draw2Scale, 20);
  f->Label7[58].Click();
  f->Label7[65].Click();
  EXPECT_EQ(f->Draw2Scale, 45);
  // With the second drawing shown, the chart scale in turn must stay at 1 although the chosen cell
  // holds 45.
  f->Label7[64].Click();
  EXPECT_EQ(f->Draw1Scale, 1);
}

TEST_F(Analysis, LargestPairAndCentreWithCie1976) {
  // Flat curves differ almost only in lightness, so under CIE 1976 a step of 2.0 in L gives a
  // colour difference of about 2.0.
  const int16_t far = Lighter(2000, 2.0f);
  Batch({2000, 2000, far});
  colorqc::G().DifferenceFormula = 1;
  Open();
  // Pairs 1-3 and 2-3 are equally far apart, and samples 1 and 2 are equally central. The lower
  // number is expected in both ties.
  EXPECT_EQ(Cap(f->Label7[28]), "1");
  EXPECT_EQ(Cap(f->Label7[29]), "3");
  EXPECT_NEAR(text::Val(Cap(f->Label7[27])), 2.0, 0.02);
  EXPECT_EQ(Cap(f->Label7[25]), "1");
  // Ordering by difference twice gives the same order; the standard is sample 1's colour.
  int16_t n = 0;
  f->CIE1(n);
  EXPECT_EQ(n, 3);
  const auto first = f->DisplayOrder;
  f->CIE1(n);
  EXPECT_EQ(f->DisplayOrder, first);
  // Samples 1 and 2 match the standard and sample 3 is farthest from it, so it takes the last
  // place; positions count from 1.
  EXPECT_EQ(f->DisplayOrder[3], 3);
}

TEST_F(Analysis, OneSampleIsItsOwnCentre) {
  Batch({2300});
  Open();
  EXPECT_EQ(Cap(f->Label7[25]), "1");
  // A single sample forms no pair, so both pair numbers are 0 and the distance is zero, shown with
  // its point kept.
  EXPECT_EQ(Cap(f->Label7[28]), "0");
  EXPECT_EQ(Cap(f->Label7[29]), "0");
  EXPECT_EQ(Cap(f->Label7[27]), "0.");
}

TEST_F(Analysis, EmptyBatchShowsTheReferenceAndNoPoints) {
  Batch({});
  Open();
  EXPECT_EQ(Cap(f->Label7[34]), "0");
  EXPECT_FALSE(Cap(f->Label7[46]).empty());
  EXPECT_EQ(Cap(f->Label16[0]), "");
  // Size gives -1 for an absent file and 0 for an empty one; either means that no point was
  // written.
  EXPECT_LE(Size("c:\\hwexly\\dat\\QC333.dat"), 0);
  EXPECT_EQ(Cap(f->Label7[25]), "0");
}

TEST_F(Analysis, ShadeTextNearTheReference) {
  const int16_t close = Lighter(2000, 0.25f);
  Batch({2000, close});
  colorqc::G().DifferenceFormula = 1;
  colorqc::G().CaptionMode = 2;
  Open();
  EXPECT_EQ(Cap(f->Label20[0]), "Near");
  const double dE = text::Val(Cap(f->Label19[1]));
  // Curve values are whole hundredths of a percent, so 0.25 is met only approximately. These
  // bounds make sure the sample really lies between 0.2 and 0.3 before its empty text is checked;
  // sample 1, equal to the standard, reads "Near".
  ASSERT_GT(dE, 0.2);
  ASSERT_LT(dE, 0.3);
  EXPECT_EQ(Cap(f->Label20[1]), "");
  EXPECT_EQ(Cap(f->Label7[11]), "???");   // view 44's headers come from the catalogue
}

TEST_F(Analysis, ViewsChangeHeadersAndValues) {
  Batch({2000, 2500});
  colorqc::G().DifferenceFormula = 1;
  Open();
  struct Case { int view; const char* h1; const char* h3; } cases[] = {
      {40, "DL", "Db"}, {41, "DL", "dh"}, {42, "L", "b"}, {43, "L", "H"}};
  for (auto c : cases) {
    f->Label7[c.view].Click();
    EXPECT_EQ(f->TableView, c.view);
    EXPECT_EQ(Cap(f->Label7[11]), c.h1);
    EXPECT_EQ(Cap(f->Label7[13]), c.h3);
    EXPECT_EQ(f->Label7[c.view].BackColor(), forms::QBColor(10));
  }
  f->Label7[42].Click();
  // View 42 shows the sample's own L and view 40 its difference from the standard of 2000. The
  // tolerance of 0.006 leaves room for rounding to two decimals.
  EXPECT_NEAR(text::Val(Cap(f->Label17[1])), LOf(2500), 0.006);
  f->Label7[40].Click();
  EXPECT_NEAR(text::Val(Cap(f->Label17[1])), LOf(2500) - LOf(2000), 0.006);
}

TEST_F(Analysis, GroupEvaluationWrapsItsRows) {
  Batch(std::vector<int16_t>(30, 2000));
  Open();
  std::string members;
  // Members are three-digit numbers run together, "001002...030". Member i goes to row (i - 1) mod
  // 28, so 29 and 30 replace 1 and 2 in the first rows while row 2 keeps 3.
  for (int i = 1; i <= 30; ++i) members += (i < 10 ? "00" : "0") + std::to_string(i);
  f->pkkhh2(members);
  EXPECT_EQ(Cap(f->Label21[0]), "29");
  EXPECT_EQ(Cap(f->Label21[1]), "30");
  EXPECT_EQ(Cap(f->Label21[2]), "3");
  EXPECT_EQ(Cap(f->Label21[27]), "28");
}

// The result is 90 minus the angle, plus 360 when that is 0 or below: 350 gives -260 + 360 = 100,
// and 90 gives 360 rather than 0.
TEST_F(Analysis, AngleRule) {
  struct Case { float in, out; } cases[] = {{90, 360}, {0, 90}, {45, 45}, {89.5f, 0.5f}, {350, 100}, {180, 270}};
  for (auto c : cases) EXPECT_FLOAT_EQ(lch555::TurnAngle(c.in), c.out) << c.in;
}

// Points of the hue-chart file placed about a chart centre of (4000, 4000) and radius 1000.
class Sectors : public Analysis {
 protected:
  // Each point is hue, radius in percent and strength. The points replace those the form wrote,
  // and the sample count and chart geometry are set to match, so qcp333 can be run on them alone.
  void Place(const std::vector<std::array<float, 3>>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
      float p = lch555::TurnAngle(points[i][0]), r = points[i][1], x = 0, y = 0, v = points[i][2];
      NEQC::PolarTransform(2, p, r, 1000, 4000, 4000, x, y);
      NEQC::HueChartPointFile(2, static_cast<int16_t>(i + 1), x, y, v);
    }
    f->Label7[34].SetCaption(std::to_string(points.size()));
    f->PlotCentreX = 4000;
    f->PlotCentreY = 4000;
    f->PlotRadius = 1000;
  }
  int Count(forms::ControlArray<forms::Label>& a, int k) { return static_cast<int>(text::Val(a[k].Caption())); }
};

TEST_F(Sectors, FourSectorsThresholdAndBands) {
  Batch(std::vector<int16_t>(6, 2000));
  Open();
  // Points within 30 % of the centre join the centre group whatever their hue: 29 goes there, 30.5
  // still counts in its sector.
  f->Label2[16].SetCaption("30");
  Place({{350, 50, 114}, {10, 50, 110}, {100, 29, 50}, {200, 30.5f, 86}, {95, 60, -5}, {280, 100, 113.9f}});
  f->qcp333();
  EXPECT_EQ(Count(f->Label3, 0), 1);   // hue 10
  EXPECT_EQ(Count(f->Label3, 1), 1);   // hue 95
  EXPECT_EQ(Count(f->Label3, 2), 1);   // hue 200 at 30.5 %
  EXPECT_EQ(Count(f->Label3, 3), 2);   // hues 350 and 280
  EXPECT_EQ(Count(f->Label3, 8), 1);   // 29 %: the centre group
  // Members are listed as three-digit sample numbers in file order: hues 350 and 280 belong to
  // samples 1 and 6.
  EXPECT_EQ(colorqc::AG().HueGroupMembers[3], "001006");
  EXPECT_EQ(colorqc::AG().HueGroupMembers[8], "003");
  EXPECT_EQ(Count(f->Label10, 0), 1);  // 114: band 1
  EXPECT_EQ(Count(f->Label10, 1), 2);  // 110 and 113.9: band 2
  EXPECT_EQ(Count(f->Label10, 7), 1);  // 86: band 8
  // The threshold does not apply to the strength bands, so the point of the centre group is
  // counted here. The point of strength -5 is not, although its hue sector counts it.
  EXPECT_EQ(Count(f->Label10, 8), 1);  // 50: band 9
  EXPECT_EQ(colorqc::AG().BandGroupMembers[1], "002006");
}

TEST_F(Sectors, SevenSectorsUseWholeDegrees) {
  Batch(std::vector<int16_t>(2, 2000));
  Open();
  f->Label1[6].Click();
  EXPECT_EQ(f->SectorCount, 7);
  const char* limits[14] = {"0", "51", "51", "103", "103", "154", "154", "206", "206", "257", "257", "309", "309", "0"};
  for (int k = 0; k < 14; ++k) EXPECT_EQ(Cap(f->Label2[k]), limits[k]) << k;
  // 360 / 7 is 51.43; the handle keeps the fraction while the label shows 51.
  EXPECT_NEAR(f->SectorHandleAngle[2], 51.43f, 0.01f);
  // Both hues lie below the handle's 51.43, yet 51.2 must fall in the second sector, because the
  // whole-degree limit of 51 decides.
  Place({{51.2f, 80, 100}, {50.9f, 80, 100}});
  f->qcp333();
  EXPECT_EQ(colorqc::AG().HueGroupMembers[1], "001");
  EXPECT_EQ(colorqc::AG().HueGroupMembers[0], "002");
  // One sector: every sample beyond the threshold is in it.
  f->Label1[0].Click();
  EXPECT_EQ(Cap(f->Label2[0]), "0");
  EXPECT_EQ(Cap(f->Label2[1]), "0");
  Place({{51.2f, 80, 100}, {300, 80, 100}});
  f->qcp333();
  EXPECT_EQ(colorqc::AG().HueGroupMembers[0], "001002");
}

TEST_F(Sectors, ClickPicksMovesOrRedraws) {
  Batch(std::vector<int16_t>(2, 2000));
  Open();
  // Fixes the centre and a radius of 1000, so a distance in a click reads directly as a share of
  // the radius: 1031 is 103.1 %.
  auto setGeometry = [&] {
    f->PlotCentreX = 4000;
    f->PlotCentreY = 4000;
    f->PlotRadius = 1000;
  };
  // Handle 2 (hue 90) stands at the top of the rim; a click 90 twips beside it picks it.
  const float hx = f->SectorHandleX[2], hy = f->SectorHandleY[2];
  // Click carries no position, so the pointer has to be moved there first.
  f->Picture1.MouseMove(0, hx + 90, hy);
  f->Picture1.Click();
  EXPECT_EQ(f->SelectedSectorHandle, 2);
  // 103.1 % of the radius: only a redraw, the pick is dropped.
  setGeometry();
  f->Picture1.MouseMove(0, 4000, 4000 - 1031);
  f->Picture1.Click();
  EXPECT_EQ(f->SelectedSectorHandle, 0);
  EXPECT_EQ(Cap(f->Label2[2]), "90");
  // Pick handle 1 again and move it to the hue of a click just within 103 %, up and left.
  f->Picture1.MouseMove(0, f->SectorHandleX[1] - 60, f->SectorHandleY[1] + 60);
  f->Picture1.Click();
  ASSERT_EQ(f->SelectedSectorHandle, 1);
  setGeometry();
  // 0.7853982 is 45 degrees in radians, so the click goes equally far left and up, which is hue
  // 135. Its distance of 1029.99 is just inside the limit that 1031 exceeded.
  f->Picture1.MouseMove(0, 4000 - 1029.99 * std::sin(0.7853982), 4000 - 1029.99 * std::cos(0.7853982));
  f->Picture1.Click();
  EXPECT_EQ(f->SelectedSectorHandle, 0);
  // The moved handle (hue 135) is sorted between 90 and 180.
  const char* limits[8] = {"90", "135", "135", "180", "180", "270", "270", "90"};
  // The handles now stand at 90, 135, 180 and 270, so the last sector runs from 270 through 0 to
  // 90.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Cap(f->Label2[k]), limits[k]) << k;
}

TEST_F(Sectors, GroupChoiceNeedsTwoAndDeletesWhenArmed) {
  Batch({2000, 2000, 2000, 2000});
  Open();
  // Every sample equals the standard: all four in the centre group.
  ASSERT_EQ(Count(f->Label3, 8), 4);
  f->Label3[0].Click();   // count 0: nothing
  EXPECT_EQ(f->HueGroupChoice, 0);
  EXPECT_EQ(f->Label3[0].BackColor(), forms::QBColor(0));
  f->Label3[8].Click();
  // The choice is the label's index plus one, which leaves 0 to mean that no group is chosen.
  EXPECT_EQ(f->HueGroupChoice, 9);
  EXPECT_EQ(f->Label3[8].BackColor(), forms::QBColor(5));
  EXPECT_EQ(Cap(f->Label21[3]), "4");   // the group's evaluation fills the grid
  // A count of 1 cannot be chosen.
  f->Label3[8].SetCaption("1");
  f->Label3[8].SetBackColor(0);
  f->Label3[8].Click();
  EXPECT_EQ(f->Label3[8].BackColor(), forms::QBColor(0));
  // Armed: the chosen group is purged and the form starts again.
  f->pkkhh();
  f->Label8.Click();
  EXPECT_EQ(f->DeleteArmed, 1);
  f->Label3[8].Click();
  EXPECT_EQ(f->DeleteArmed, 0);
  // All four samples were in the purged group, so the curve file is left with no record.
  EXPECT_EQ(Size(kD32), 0);
  EXPECT_EQ(Cap(f->Label7[34]), "0");
}

TEST_F(Analysis, RowClickDeletesOrChoosesTheReference) {
  Batch({2000, 2100, 2200});
  Open();
  // Label8 arms the deletion and the next row click uses it up. Row 1 is sample 2, so S3 moves up
  // into its row.
  f->Label8.Click();
  f->Label21[1].Click();
  EXPECT_EQ(f->DeleteArmed, 0);
  EXPECT_EQ(Cap(f->Label7[34]), "2");
  EXPECT_EQ(text::Trim(Cap(f->Label16[1])), "S3");
  // Armed, an empty row disarms and deletes nothing.
  f->Label8.Click();
  f->Label21[5].Click();
  EXPECT_EQ(f->DeleteArmed, 0);
  EXPECT_EQ(Cap(f->Label7[34]), "2");
  // With the central sample as reference, a row click takes that sample.
  f->Label7[31].Click();
  EXPECT_EQ(f->ReferenceKind, 31);
  f->Label21[1].Click();
  // Rows count from 0 and samples from 1, so row 1 gives sample 2 of the two that remain.
  EXPECT_EQ(f->ReferenceSample, 2);
  EXPECT_EQ(Cap(f->Label7[66]), "2");
}

TEST_F(Analysis, SamplesThatCannotBeConvertedStayEmptyAndJoinNoGroup) {
  Batch({2000, 2100});
  Open();
  // Shows that the conversion worked at first, so the blanks below come from the tables deleted
  // next. The row numbers stay, while values, shade texts and group counts do not.
  ASSERT_FALSE(Cap(f->Label17[0]).empty());
  files::DeleteFile(cie::kTablePath);
  f->pkkhh();
  EXPECT_EQ(Cap(f->Label21[0]), "1");
  EXPECT_EQ(Cap(f->Label17[0]), "");
  EXPECT_EQ(Cap(f->Label20[1]), "");
  for (int k = 0; k <= 8; ++k) {
    EXPECT_EQ(Cap(f->Label3[k]), "0") << k;
    EXPECT_EQ(Cap(f->Label10[k]), "0") << k;
  }
}

TEST_F(Analysis, AClickDuringTheEvaluationRunsAfterIt) {
  Batch({2000, 2100});
  Open();
  // The timer belongs to a second form, so it does not depend on the form under test.
  forms::Form other("other");
  forms::Timer t(&other, "t");
  bool nested = false;
  // Fires while the evaluation is running, which nested records. Interval 0 makes it a single
  // shot; otherwise the click could be repeated.
  t.OnTimer([&] {
    t.SetInterval(0);
    nested = f->Evaluating();
    f->Label7[41].Click();
  });
  other.Load();
  t.SetInterval(1);
  f->pkkhh();
  EXPECT_TRUE(nested);
  EXPECT_EQ(f->TableView, 41);
  EXPECT_EQ(Cap(f->Label7[13]), "dh");   // the evaluation asked for ran after the running one
  EXPECT_FALSE(f->Evaluating());
}

TEST_F(Analysis, MoreThanFiveHundredSamplesAnalyseTheFirst) {
  // Three samples over the limit: a message names 500, and the chart file ends at 500 points of 12
  // bytes.
  Batch(std::vector<int16_t>(503, 2000));
  Open();
  ASSERT_FALSE(app.messages().empty());
  EXPECT_NE(app.messages().back().prompt.find("500"), std::string::npos);
  EXPECT_EQ(f->SampleCount(), 500);
  EXPECT_EQ(Size("c:\\hwexly\\dat\\QC333.dat"), 500 * 12);
}

TEST_F(Analysis, ExportValuesAndRecords) {
  struct Case { float v; const char* s; } cases[] = {{45.678f, "45.68"}, {-3.1f, "-3.1"}, {20, "20.0"},
                                                     {100, "100.0"}, {-12345.6f, "-12345.6"}};
  // These values get at most two decimals and at least one: 45.678 gives 45.68 and 20 gives 20.0.
  for (auto c : cases) EXPECT_EQ(lch555::ExportValue(c.v), c.s) << c.v;

  std::vector<launch::Start> starts;
  launch::SetRecorder([&](const launch::Start& s) {
    starts.push_back(s);
    return true;
  });
  std::filesystem::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "programs.txt") << "hueplot\t/bin/true\n";
  Batch({2000, 3000}, "STD-CODE");
  for (int16_t formula : {1, 3}) {
    colorqc::G().DifferenceFormula = formula;
    Open();
    f->Label7[31].Click();   // the central sample as reference
    f->Command2.Click();
    const std::string b = Bytes(kHueplot);
    // One header record and two sample records of 100 bytes each.
    ASSERT_EQ(b.size(), 300u);
    // Formula 3 is written as "1" and formula 1 as "2", so the viewer's code differs from the
    // station's own number.
    EXPECT_EQ(b.substr(24, 1), formula == 3 ? "1" : "2");
    EXPECT_EQ(text::Trim(b.substr(25, 20)), "STD-CODE");   // the standard's code also for a sample reference
    EXPECT_EQ(b.substr(45, 1), "1");
    EXPECT_EQ(b.substr(46, 54), std::string(54, ' '));
    EXPECT_EQ(b.substr(125, 20), text::PadRight("S1", 20));
    // Record 1 carries the reference sample's colour.
    EXPECT_EQ(b.substr(0, 24), b.substr(100 * f->ReferenceSample, 24));
    f.reset();
  }
  Batch({});
  Open();
  f->Command2.Click();
  // With no samples the header record is still written.
  EXPECT_EQ(Size(kHueplot), 100);
}

}  // namespace

namespace {

// A measured curve of the batch curve file (flat at v / 100 %); its record number.
int32_t ScratchCurve(int16_t v) {
  for (int j = 1; j <= 16; ++j) NEQC::G().CurveRecordBuffer.SetValue(j, v);
  int32_t n = 0;
  // Mode 0 puts the record count into n, so the buffer is then added as the next record.
  NEQC::ScratchCurveFile(0, n);
  int32_t r = n + 1;
  NEQC::ScratchCurveFile(2, r);
  return r;
}

TEST_F(Analysis, CurveChartPlacesEachPointAsTheDifferenceChart) {
  Batch({1800, 2000, 2300});
  Open();
  // Reads back the positions of the three points and leaves the strengths out.
  auto points = [] {
    std::vector<std::pair<float, float>> p;
    for (int16_t r = 1; r <= 3; ++r) {
      float x = 0, y = 0, v = 0;
      NEQC::HueChartPointFile(1, r, x, y, v);
      p.emplace_back(x, y);
    }
    return p;
  };
  // The scale is fixed so that both charts are drawn to the same one and their positions can be
  // compared.
  f->Draw1Scale = 1;
  f->pkkhh();
  const auto drawn = points();
  f->Label7[59].Click();
  EXPECT_EQ(f->DrawKind, 59);
  const auto placed = points();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(placed[i].first, drawn[i].first, 0.01) << i;
    EXPECT_NEAR(placed[i].second, drawn[i].second, 0.01) << i;
  }
  // Rules out an empty match in which all the points lie on the same spot.
  EXPECT_NE(drawn[0], drawn[2]);
}

// The main screen's export and the road on to the analysis and the viewer, on a prepared root.
class Road : public QcFiles {
 protected:
  forms::HeadlessApp app;
  void SetUp() override {
    QcFiles::SetUp();
    ASSERT_TRUE(PrepareRoot(root_));
    // The base set-up reset the modules before the root was prepared; resetting here makes them
    // start on the prepared files.
    NEQC::Reset();
    VBDATM::Reset();
    cie::Reset();
    colorqc::ResetShared();
    colorqc::ResetAnalysisGlobals();
  }
  void TearDown() override {
    launch::ClearRecorder();
    QcFiles::TearDown();
  }
};

TEST_F(Analysis, MainScreenExportWritesTheSlotsInOrderAndTheStandard) {
  NEQCA m;
  m.Show();
  // The six fillers differ from 2500, so a wrong record number would show in the result. The
  // eleven stored curves before record 12 serve the same end.
  for (int k = 1; k <= 6; ++k) ScratchCurve(static_cast<int16_t>(1000 + k));
  ScratchCurve(2500);   // record 7
  for (int k = 1; k <= 11; ++k) qcfix::AddCurve(static_cast<int16_t>(100 * k));
  m.BatchCurveRefs.fill(0);
  // A negative reference names a record of the scratch curve file and a positive one a stored
  // curve: -7 gives 2500 and 12 gives 3000. Slots at 0 are skipped.
  m.BatchCurveRefs[3] = -7;
  m.BatchCurveRefs[10] = 12;
  qcfix::AddCurve(3000);   // record 12
  m.BatchSampleNames[3] = "FIRST SAMPLE NAME";
  m.BatchSampleNames[10] = "SECOND";
  m.StandardCurve.fill(0);
  m.StandardCurve[1] = 45.678f;
  m.StandardCurve[2] = 100;
  m.StandardCurve[3] = 3.2f;
  m.pu999();
  const std::string d32 = Bytes(kD32), d12 = Bytes(kD12), d100 = Bytes(kD100);
  // The two used slots, 3 and 10, are packed into records 1 and 2 without a gap, so the second
  // curve starts at byte 33.
  ASSERT_EQ(d32.size(), 64u);
  EXPECT_EQ(LeI16(d32, 1), 2500);
  EXPECT_EQ(LeI16(d32, 33), 3000);
  // Names are cut or padded to 12 characters.
  EXPECT_EQ(d12, "FIRST SAMPLESECOND      ");
  ASSERT_EQ(d100.size(), 200u);
  // Each value takes six characters with leading zeros and two decimals: 45.678 becomes 045.68 and
  // 3.2 becomes 003.20.
  EXPECT_EQ(d100.substr(0, 18), "045.68100.00003.20");
  EXPECT_EQ(d100.substr(96, 4), "    ");
}

TEST_F(Road, BatchGoesThroughTheAnalysisToTheViewer) {
  std::vector<launch::Start> starts;
  launch::SetRecorder([&](const launch::Start& s) {
    starts.push_back(s);
    return true;
  });
  NEQCA m;
  m.Show();
  m.BatchCurveRefs.fill(0);
  m.BatchCurveRefs[1] = -ScratchCurve(2100);
  m.BatchCurveRefs[2] = -ScratchCurve(2400);
  m.BatchSampleNames[1] = "LOT A";
  m.BatchSampleNames[2] = "LOT B";
  for (int j = 1; j <= 16; ++j) m.StandardCurve[static_cast<size_t>(j)] = 20.0f;
  bool shown = false;
  // The analysis opens as a modal form inside the click below, so its checks and clicks have to be
  // registered beforehand.
  app.OnNextModal([&](forms::Form& form) {
    auto* a = dynamic_cast<lch555*>(&form);
    ASSERT_NE(a, nullptr);
    shown = true;
    EXPECT_EQ(a->Label7[34].Caption(), "2");
    EXPECT_EQ(text::Trim(a->Label16[1].Caption()), "LOT B");
    EXPECT_NE(a->Label7[57].Caption(), "???");   // captions from the prepared catalogue
    a->Command2.Click();
    a->Command1[0].Click();
  });
  m.Command1[1].Click();
  // A failed assertion in the callback leaves only the callback, so this flag carries its outcome
  // to the test itself.
  EXPECT_TRUE(shown);
  const std::string b = Bytes(kHueplot);
  ASSERT_EQ(b.size(), 300u);
  // Sample 2 starts at offset 200 and its name 25 bytes later.
  EXPECT_EQ(text::Trim(b.substr(225, 20)), "LOT B");
  // The prepared program table names the stand-in for the viewer.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(std::filesystem::path(starts[0].program).filename(), "dyelab-hueplot");
  EXPECT_TRUE(starts[0].args.empty());
}

}  // namespace
