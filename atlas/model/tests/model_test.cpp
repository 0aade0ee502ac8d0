// The colour-solid model, the polar conversion and the three-dye solver against worked values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "atlas/model/SOLID_0.h"
#include "atlas/model/plane.h"
#include "atlas/model/swatchrecipe.h"
#include "common/DRAW3.h"
#include "platform/files/files.h"

namespace {

// Tests write into the shared state that SOLID_0::G() hands out, such as the point slots and the
// series arrays, so it is reset before each test and no test may lean on what an earlier one left.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { SOLID_0::Reset(); }
};

TEST_F(ModelTest, HueStepsAndDepthAmounts) {
  float r = 0;
  // Mode 0 turns a hue step into degrees at 30 degrees a step: 7.33 * 30 = 219.9. Mode 1 divides
  // again.
  SOLID_0::HueStepAngle(0, 7.33f, r);
  EXPECT_NEAR(r, 219.9f, 1e-4);
  SOLID_0::HueStepAngle(1, 219.9f, r);
  EXPECT_NEAR(r, 7.33f, 1e-5);

  struct Case {
    float depth, amount, depthAfter;
  };
  // Depths 67 and 67.5 both come back as 66 with the amount 8.916. Depth 66.5 keeps its value and
  // is interpolated halfway from 8.916 to 10, which gives 9.458.
  const Case cases[] = {{67, 8.916f, 66}, {67.5f, 8.916f, 66}, {66.5f, 8.916f + 0.5f * (10 - 8.916f), 66.5f}};
  for (const auto& c : cases) {
    // The depth is passed by reference and may be lowered, so each case works on a copy.
    float d = c.depth, a = 0;
    SOLID_0::DepthAmount(1, d, a);
    EXPECT_NEAR(a, c.amount, 1e-4) << c.depth;
    EXPECT_EQ(d, c.depthAfter) << c.depth;
  }
  // The inverse finds the depth of an amount again.
  float amount = 0, d = 35.25f;
  SOLID_0::DepthAmount(1, d, amount);
  float back = 0;
  // In mode 2 the amount goes in as the second argument and the depth comes out in the third.
  SOLID_0::DepthAmount(2, amount, back);
  EXPECT_NEAR(back, 35.25f, 1e-3);
}

TEST_F(ModelTest, ChromaScaleKeepsItsArgument) {
  float v = 100, r = 0;
  SOLID_0::ChromaScale(1, v, r);
  EXPECT_EQ(r, 100);
  // The scale has nearly reached its top here: 82.14 already gives 100 within 0.01, as 100 does
  // exactly.
  v = 82.14f;
  SOLID_0::ChromaScale(1, v, r);
  EXPECT_NEAR(r, 100, 0.01);
  EXPECT_EQ(v, 82.14f);
  v = 0;
  SOLID_0::ChromaScale(1, v, r);
  // Zero chroma maps to a tiny positive number, not to 0.
  EXPECT_NEAR(r, 0.000065, 0.00001);
  // The inverse undoes the scale.
  v = 37.5f;
  SOLID_0::ChromaScale(1, v, r);
  float back = 0;
  SOLID_0::ChromaScale(2, r, back);
  EXPECT_NEAR(back, 37.5f, 0.05);
}

TEST_F(ModelTest, HexagonRingCounts) {
  struct Case {
    int16_t count;
    int points;
  };
  // A count is cut to whole points per side: 20 / 6 gives 3, so six sides hold 18. A count of 3
  // gives none per side and leaves the centre point alone.
  for (const Case c : {Case{24, 24}, Case{20, 18}, Case{3, 1}}) {
    std::array<float, 101> dist{}, ang{};
    // -1 can be neither a distance nor an angle here, so an entry still at -1 was not written.
    // Points are numbered from 1.
    dist.fill(-1);
    ang.fill(-1);
    SOLID_0::HexagonRing(10, c.count, dist, ang);
    int written = 0;
    for (int k = 1; k <= 100; ++k) written += dist[k] != -1;
    EXPECT_EQ(written, c.points) << c.count;
    if (c.points == 1) {
      EXPECT_EQ(dist[1], 0);
      EXPECT_EQ(ang[1], 0);
    }
  }
  std::array<float, 101> dist{}, ang{};
  SOLID_0::HexagonRing(10, 24, dist, ang);
  // Each side starts at its corner, at the full radius; the middle of a side lies nearer.
  for (int s = 0; s < 6; ++s) {
    // With 24 points each side has 4, so the corners stand at 1, 5, 9 and so on up to 21.
    EXPECT_NEAR(dist[1 + 4 * s], 10, 1e-4);
    EXPECT_NEAR(ang[1 + 4 * s], 60 * s, 1e-4);
  }
  // Point 3 is the middle of the first side, at 10 * 0.866 = 8.66. Angles are spaced evenly, 60 /
  // 4 = 15 degrees, though the distances differ.
  EXPECT_NEAR(dist[3], 10 * std::sqrt(3.0f) / 2, 1e-3);
  EXPECT_NEAR(ang[2], 15, 1e-4);
}

TEST_F(ModelTest, PrimarySharesBothWays) {
  // Equal shares are a grey, with hue and chroma 0 and the sum in s. The -1 starts prove that both
  // zeros were written.
  float X = 1, Y = 1, Z = 1, h = -1, c = -1, s = 0;
  SOLID_0::PrimaryShares(1, X, Y, Z, h, c, s);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(s, 3);
  // A single share is a pure primary: hue 0 at full chroma 100.
  X = 2, Y = 0, Z = 0;
  SOLID_0::PrimaryShares(1, X, Y, Z, h, c, s);
  EXPECT_NEAR(h, 0, 1e-4);
  EXPECT_NEAR(c, 100, 1e-4);
  // Mode 2 and back.
  for (float hue : {10.0f, 100.0f, 130.0f, 200.0f, 250.0f, 350.0f}) {
    // The hues take one value on either side of each sector's middle: 10 and 100 around 60, 130
    // and 200 around 180, 250 and 350 around 300. The X, Y and Z of mode 2 feed mode 1 directly.
    float hh = hue, cc = 40;
    SOLID_0::PrimaryShares(2, X, Y, Z, hh, cc, s);
    float h2 = 0, c2 = 0;
    SOLID_0::PrimaryShares(1, X, Y, Z, h2, c2, s);
    EXPECT_NEAR(h2, hue, 1e-3) << hue;
    EXPECT_NEAR(c2, 40, 1e-3) << hue;
  }
}

TEST_F(ModelTest, HueWarpKeepsPrimariesAndMiddles) {
  // The three primaries and the three middles between them are fixed points of the warp. 120.005
  // lies a hair past a primary and must not jump.
  for (float hue : {0.0f, 120.0f, 240.0f, 60.0f, 180.0f, 300.0f, 120.005f}) {
    float r = -1;
    SOLID_0::HueWarp(1, hue, 20, r);
    EXPECT_NEAR(r, hue, 1e-3) << hue;
  }
  float r = 0, back = 0;
  SOLID_0::HueWarp(1, 30, 20, r);
  EXPECT_GT(r, 30);   // moved towards the middle of the sector at low chroma
  // The way back needs the same chroma, 20, because the size of the shift depends on it.
  SOLID_0::HueWarp(2, r, 20, back);
  EXPECT_NEAR(back, 30, 0.05);
}

TEST_F(ModelTest, ColourPointOfAGrey) {
  float X, Y, Z;
  SOLID_0::ColourPoint(0, 0, 35, X, Y, Z);
  // At depth 35 this is (32 / 67) squared, about 0.228. Adding the three offsets times t back
  // makes X, Y and Z of a grey equal again.
  const float t = (1 - 35.0f / 67) * (1 - 35.0f / 67);
  EXPECT_NEAR((X + 0.0041f * t) - (Y + 0.004f * t), 0, 1e-5);
  EXPECT_NEAR((Y + 0.004f * t) - (Z + 0.0039f * t), 0, 1e-5);
  // At depth 4 the factor is about 0.884, and the offset outweighs the small X, so a light grey
  // has a negative coordinate.
  SOLID_0::ColourPoint(0, 0, 4, X, Y, Z);
  EXPECT_LT(X, 0);
}

TEST_F(ModelTest, SolverOnTheDyeRows) {
  struct Case {
    float hue, chroma, depth, c1, c2, c3, tol;
  };
  // A target at a dye's own hue, chroma and depth takes that dye's reference amount, 0.5, and
  // nothing of the others. Hue 105 is step 3.5 times 30. Depths 3.99 and 68.01 lie just outside
  // the range and must give exact zeros, hence the tolerance of 0.
  const Case cases[] = {
      {0, 69, 27.5f, 0.5f, 0, 0, 1e-4},
      {105, 64, 27, 0, 0.5f, 0, 1e-4},
      {0, 0, 35, 0.365f, 0.353f, 0.301f, 0.002},
      {0, 0, 3.99f, 0, 0, 0, 0},
      {0, 0, 68.01f, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    float a = -1, b = -1, d = -1;
    SOLID_0::SolveThreeDyes(0, "YA", "RA", "BA", c.hue, c.chroma, c.depth, a, b, d);
    EXPECT_NEAR(a, c.c1, c.tol) << c.hue << " " << c.depth;
    EXPECT_NEAR(b, c.c2, c.tol) << c.hue << " " << c.depth;
    EXPECT_NEAR(d, c.c3, c.tol) << c.hue << " " << c.depth;
  }
  float a = 0, b = 0, d = 0;
  // The limit itself, 68, is still solved.
  SOLID_0::SolveThreeDyes(0, "YA", "RA", "BA", 0, 0, 68, a, b, d);
  EXPECT_GT(a, 0);
}

TEST_F(ModelTest, UnknownCodeGivesZerosNotThePreviousSolve) {
  float a, b, c;
  // The first solve leaves non-zero amounts in a, b and c. Without the assertion after it, the
  // zeros below could pass without proving anything.
  SOLID_0::SolveThreeDyes(0, "YA", "RA", "BA", 0, 0, 35, a, b, c);
  ASSERT_GT(a, 0);
  SOLID_0::SolveThreeDyes(0, "YA", "XX", "BA", 0, 0, 35, a, b, c);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
  // Codes compare exactly.
  SOLID_0::SolveThreeDyes(0, "ya", "RA", "BA", 0, 0, 35, a, b, c);
  EXPECT_EQ(a, 0);
}

TEST_F(ModelTest, SeriesCounts) {
  auto& s = SOLID_0::G();
  int16_t count = 0;
  SOLID_0::DepthSeries(20, 60, 0, 0, count, 5, "YA", "RA", "BA");
  // Both ends count: (60 - 20) / 5 + 1 = 9, stored from index 0, so the last depth is at 8.
  EXPECT_EQ(count, 9);
  EXPECT_EQ(s.SeriesDepth[8], 60);
  SOLID_0::DepthSeries(20, 60, 0, 0, count, 0.1f, "YA", "RA", "BA");
  // A step of 0.1 would need 401 entries; the series is cut at 200.
  EXPECT_EQ(count, 200);
  SOLID_0::ChromaSeries(36, 0, count, 10, "YA", "RA", "BA");
  EXPECT_EQ(count, 10);
  // The chroma steps stand at 1 to 10, so index 10 holds 10 * 10 = 100.
  EXPECT_EQ(s.SeriesChroma[10], 100);
  s.SeriesHue.fill(-1);
  SOLID_0::HueCircle(36, 40, 24, "YA", "RA", "BA");
  // Index 0 is the grey centre and the 24 hues follow, 15 degrees apart: the last is 23 * 15 =
  // 345. Index 25 keeps its -1, which shows where the circle stops.
  EXPECT_EQ(s.SeriesChroma[0], 0);
  EXPECT_EQ(s.SeriesHue[1], 0);
  EXPECT_EQ(s.SeriesHue[24], 345);
  EXPECT_EQ(s.SeriesHue[25], -1);
}

TEST(Draw3, PolarConversionAboutACentre) {
  struct Case {
    float x, y, angle, distance;
  };
  // Screen y grows downwards, and angles run clockwise from straight up. Distance is a percentage
  // of the reference length: 200 of 500 is 40, and the diagonal 141.42 gives 28.2843.
  const Case cases[] = {{500, 300, 0, 40}, {700, 500, 90, 40}, {500, 700, 180, 40}, {300, 500, 270, 40},
                        {600, 400, 45, 28.2843f}};
  for (const auto& c : cases) {
    float a = -1, d = -1, ref = 500, x = c.x, y = c.y;
    DRAW3::ConvertPolarXY(1, a, d, ref, 500, 500, x, y);
    EXPECT_NEAR(a, c.angle, 1e-3) << c.x << "," << c.y;
    EXPECT_NEAR(d, c.distance, 1e-3) << c.x << "," << c.y;
    float x2 = 0, y2 = 0;
    DRAW3::ConvertPolarXY(2, a, d, ref, 500, 500, x2, y2);
    EXPECT_NEAR(x2, c.x, 1e-2);
    EXPECT_NEAR(y2, c.y, 1e-2);
  }
  // Points on the axes through the centre, near and far: straight above is hue 0 (not a hair
  // below 360), and the other axes lie exactly on their quarter turns.
  for (float r : {0.5f, 1.2f, 6.0f, 30.0f, 200.0f}) {
    const Case axes[] = {{500, 500 - r, 0, 0}, {500 + r, 500, 90, 0}, {500, 500 + r, 180, 0}, {500 - r, 500, 270, 0}};
    for (const auto& c : axes) {
      float a = -1, d = -1, ref = 500, x = c.x, y = c.y;
      DRAW3::ConvertPolarXY(1, a, d, ref, 500, 500, x, y);
      EXPECT_EQ(a, c.angle) << c.x << "," << c.y;
    }
  }
  // The swatch straight above the grey centre of a patch, on its first ring, is hue 0.
  std::vector<std::pair<float, float>> swatches;
  // Each swatch is kept as hue first, then chroma; the grey centre comes first and the ring after
  // it.
  atlas::WalkPatch(0, 0, 36, {{6, 1.2f, 36}}, [&](float, float c, float h) { swatches.emplace_back(h, c); });
  ASSERT_GE(swatches.size(), 2u);
  EXPECT_EQ(swatches[1].first, 0);
  EXPECT_NEAR(swatches[1].second, 1.2f, 1e-4);
  // A zero radius leaves the distance unwritten.
  float a = 0, d = 7, ref = 0, x = 510, y = 500;
  DRAW3::ConvertPolarXY(1, a, d, ref, 500, 500, x, y);
  EXPECT_EQ(d, 7);
}

TEST(Draw3, PolarDistanceIsTheRootOfTwoSquares) {
  float a1 = 10, r1 = 30, v1 = 40, a2 = 10, r2 = 20, v2 = 10, chord, diff, dist;
  DRAW3::PolarDistance(a1, r1, v1, a2, r2, v2, chord, diff, dist);
  // At equal angles the chord is the difference of the radii, 10 * 0.42 = 4.2. The third pair
  // differs by 30, and 30 * 0.33 = 9.9.
  EXPECT_NEAR(chord, 4.2f, 1e-3);
  EXPECT_NEAR(diff, 9.9f, 1e-3);
  EXPECT_NEAR(dist, std::sqrt(4.2f * 4.2f + 9.9f * 9.9f), 1e-3);
  // Angles fold to at most 180 degrees.
  a1 = 350, a2 = 10, r1 = r2 = 10, v1 = v2 = 0;
  DRAW3::PolarDistance(a1, r1, v1, a2, r2, v2, chord, diff, dist);
  // 350 and 10 are 20 degrees apart after folding, so the chord is 2 * 10 * sin(10), about 3.47,
  // times 0.42.
  EXPECT_NEAR(chord, 0.42f * 2 * 10 * std::sin(10 * 3.141593f / 180), 1e-3);
}

TEST(SwatchRecipe, RecordsAndFailures) {
  namespace fs = std::filesystem;
  // The process id keeps test runs side by side out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("atlas_model_" + std::to_string(::getpid()));
  fs::remove_all(root);
  // Paths such as C:\MODQZ now resolve below this folder. The root is put back at the end, before
  // the folder is removed.
  files::SetRoot(root);
  atlas::SwatchRecipeRecord rec;
  rec.SetCode(1, "YA");
  rec.SetConc(1, 0.25f);
  int16_t mode = 2, n = 38;
  atlas::SwatchRecipeFile(mode, n, rec);
  EXPECT_EQ(mode, -9999);   // no C:\MODQZ folder
  files::MkDir("C:\\MODQZ");
  // The failed call left -9999 in mode, so it is set anew before the next one.
  mode = 2;
  atlas::SwatchRecipeFile(mode, n, rec);
  EXPECT_EQ(mode, 2);
  // Mode 0 returns the record count in n. Writing record 38 first made the file 38 records long.
  mode = 0;
  atlas::SwatchRecipeFile(mode, n, rec);
  EXPECT_EQ(n, 38);
  std::string bytes;
  ASSERT_TRUE(files::ReadAll("C:\\MODQZ\\MOD.DAT", bytes));
  EXPECT_EQ(bytes.size(), 38u * 40);
  // Record 38 starts at byte 37 * 40 = 1480, with its code padded to 8 characters.
  EXPECT_EQ(bytes.substr(37 * 40, 8), "YA      ");
  EXPECT_EQ(bytes.substr(37 * 40 + 36, 4), std::string(4, '\0'));
  EXPECT_EQ(bytes[0], '\0');   // the gap is zero records
  atlas::SwatchRecipeRecord back;
  mode = 1, n = 38;
  atlas::SwatchRecipeFile(mode, n, back);
  EXPECT_EQ(back.Conc(1), 0.25f);
  files::SetRoot({});
  fs::remove_all(root);
}

}  // namespace

namespace {

TEST_F(ModelTest, PointToColourInvertsColourPoint) {
  struct Case {
    float h, c, d;
  };
  // One hue from each 120-degree sector, so the way back is tried with each primary pair.
  for (const Case k : {Case{30, 30, 35}, Case{200, 50, 40}, Case{300, 20, 25}}) {
    float X, Y, Z, h = -1, c = -1, d = -1;
    SOLID_0::ColourPoint(k.h, k.c, k.d, X, Y, Z);
    SOLID_0::PointToColour(X, Y, Z, h, c, d);
    EXPECT_NEAR(h, k.h, 0.02) << k.h;
    EXPECT_NEAR(c, k.c, 0.05) << k.h;
    EXPECT_NEAR(d, k.d, 0.01) << k.h;
  }
}

TEST_F(ModelTest, RecipeToColourGivesTheTargetBack) {
  float a, b, c;
  SOLID_0::SolveThreeDyes(0, "YA", "RA", "BA", 50, 20, 30, a, b, c);
  float X, Y, Z, h, ch, d;
  // This call takes amounts but no dye codes; it follows directly on the solve for YA, RA and BA.
  SOLID_0::RecipeToColour(0, a, b, c, X, Y, Z, h, ch, d);
  EXPECT_NEAR(h, 50, 0.02);
  EXPECT_NEAR(ch, 20, 0.05);
  EXPECT_NEAR(d, 30, 0.01);
}

TEST_F(ModelTest, ScreenColours) {
  struct Case {
    float depth, chroma, hue;
    int r, g, b, tol;
  };
  // Depth 67 and anything deeper is black, whatever the chroma. The last case allows 1 for
  // rounding.
  const Case cases[] = {{7, 0, 0, 237, 237, 237, 0}, {67, 0, 0, 0, 0, 0, 0}, {80, 50, 0, 0, 0, 0, 0},
                        {7, 100, 300, 228, 255, 228, 1}};
  for (const auto& k : cases) {
    float d = k.depth;
    int16_t r, g, b;
    SOLID_0::ScreenColour(d, k.chroma, k.hue, r, g, b);
    EXPECT_NEAR(r, k.r, k.tol) << k.depth << " " << k.hue;
    EXPECT_NEAR(g, k.g, k.tol) << k.depth << " " << k.hue;
    EXPECT_NEAR(b, k.b, k.tol) << k.depth << " " << k.hue;
  }
  float d = 3;
  int16_t r, g, b;
  SOLID_0::ScreenColour(d, 0, 0, r, g, b);
  // A depth below 7 is raised to 7 in the caller's own variable.
  EXPECT_EQ(d, 7);
}

TEST_F(ModelTest, SlotRowsOnlyWhereTheTableAsksForThem) {
  auto& s = SOLID_0::G();
  // The four slots from 24 hold amount, depth, chroma and hue step in that order; step 4 comes
  // back as 120 degrees.
  s.PointX[24] = 0.4f, s.PointX[25] = 30, s.PointX[26] = 50, s.PointX[27] = 4;
  s.PointY[40] = 0.3f;
  float ref, d, c, h;
  SOLID_0::DyeData(0, "NR", ref, d, c, h);
  EXPECT_EQ(ref, 0);   // the sample-set table has no slot rows
  // The rows are the same as before; only the flag differs, and it alone switches the slot rows
  // on.
  SOLID_0::UseDyeTable(SOLID_0::SampleSetDyeTable(), true);
  SOLID_0::DyeData(0, "NR", ref, d, c, h);
  EXPECT_EQ(ref, 0.4f);
  EXPECT_EQ(d, 30);
  EXPECT_EQ(c, 50);
  EXPECT_EQ(h, 120);
  SOLID_0::DyeData(0, "CG", ref, d, c, h);
  EXPECT_EQ(ref, 0.3f);
  // A leading C is not enough: a code without a slot row still gives 0.
  SOLID_0::DyeData(0, "CX", ref, d, c, h);
  EXPECT_EQ(ref, 0);
}

}  // namespace
