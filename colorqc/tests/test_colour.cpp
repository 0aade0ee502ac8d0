// Colorimetry, colour differences, strength, curve shape and shade texts against the weighting
// tables the data-root preparation writes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <cstdlib>

#include "colorqc/cie.h"
#include "colorqc/neqceval.h"
#include "colorqc/tests/fixture.h"
#include "common/records/message.h"
#include "tools/prepare/prepare.h"

namespace {

class Colour : public QcFiles {
 protected:
  void SetUp() override {
    QcFiles::SetUp();
    cie::Reset();
    const char* src = std::getenv("DYELAB_SOURCE");
    ASSERT_NE(src, nullptr);
    std::string bytes, why;
    ASSERT_TRUE(prepare::QcWeightingTables(std::filesystem::path(src) / "catalog" / "cie-tables.csv", bytes, why)) << why;
    std::filesystem::create_directories(root_ / "c/VESKQZ");
    PutBytes(cie::kTablePath, bytes);
  }
  static std::vector<float> Flat(int points, float r) { return std::vector<float>(static_cast<size_t>(points), r); }
  // A table file of `records` records whose value i of record r is base + 100 r + i.
  static std::string TableFile(int records, int base = 0) {
    std::string bytes;
    for (int r = 1; r <= records; ++r) {
      std::array<float, cie::kPoints> v{};
      for (int i = 0; i < cie::kPoints; ++i) v[static_cast<size_t>(i)] = static_cast<float>(base + 100 * r + i);
      bytes += cie::TableRecord("R" + std::to_string(r), v);
    }
    return bytes;
  }
  struct Lab { float L = 0, a = 0, b = 0, C = -1, h = -1; };
  static Lab Convert(const std::vector<float>& c) {
    Lab v;
    EXPECT_TRUE(cie::ReflectanceToLab(c.data(), static_cast<int16_t>(c.size()), v.L, v.a, v.b, v.C, v.h));
    return v;
  }
};

TEST_F(Colour, FlatCurvesGiveTheirLightness) {
  struct Case { float r; float L; } cases[] = {{50, 76.0693f}, {20, 51.8372f}, {0.5f, 4.5165f}};
  for (auto c : cases)
    for (int points : {41, 16}) {
      Lab v = Convert(Flat(points, c.r));
      EXPECT_NEAR(v.L, c.L, 0.0005) << c.r << " " << points;
      EXPECT_NEAR(v.a, 0, 0.0005);
      EXPECT_NEAR(v.b, 0, 0.0005);
    }
  // Points at 0 count nowhere, the white point included: a flat curve stays neutral.
  std::vector<float> holes = Flat(41, 50);
  for (int i : {0, 7, 40}) holes[static_cast<size_t>(i)] = 0;
  Lab v = Convert(holes);
  EXPECT_NEAR(v.L, 76.0693f, 0.0005);
  EXPECT_NEAR(v.a, 0, 0.0005);
}

TEST_F(Colour, SixteenPointCurveUsesTablePointsThreeToThirtyThree) {
  std::vector<float> c16(16), c41(41, 0);
  for (int i = 1; i <= 16; ++i) {
    c16[static_cast<size_t>(i - 1)] = 10.0f + 4.5f * static_cast<float>(i);
    c41[static_cast<size_t>(2 * i)] = c16[static_cast<size_t>(i - 1)];   // point 2i + 1
  }
  for (int16_t ill : {6, 1, 10}) {
    colorqc::G().IlluminantIndex = ill;
    Lab a = Convert(c16), b = Convert(c41);
    EXPECT_FLOAT_EQ(a.L, b.L);
    EXPECT_FLOAT_EQ(a.a, b.a);
    EXPECT_FLOAT_EQ(a.b, b.b);
  }
  EXPECT_EQ(cie::G().IlluminantNames[8], "U3000");
  EXPECT_EQ(cie::G().IlluminantNames[10], "TL84");
  // Every load puts the names back, in either mode.
  int32_t n = 0;
  for (int16_t mode : {1, 1, 0}) {
    cie::G().IlluminantNames[8] = "U30";
    cie::G().IlluminantNames[1] = "";
    ASSERT_TRUE(cie::LoadWeightingTables(mode, n));
    EXPECT_EQ(cie::G().IlluminantNames[8], "U3000") << mode;
    EXPECT_EQ(cie::G().IlluminantNames[1], "A") << mode;
  }
}

TEST_F(Colour, HueRule) {
  struct Case { float a, b, h; } cases[] = {{20, 20, 44.9967f}, {5, 0, 0}, {0, -3, 270}, {0, 0, 90}, {-4, 0, 180}, {0, 2, 90}};
  for (auto c : cases) EXPECT_NEAR(cie::Hue(c.a, c.b), c.h, 0.0002) << c.a << "," << c.b;
}

TEST_F(Colour, ScreenColours) {
  struct Case { float L, a, b; int r, g, bl; } cases[] = {
      {50, 0, 0, 132, 127, 123}, {100, 0, 0, 255, 245, 238}, {50, 20, 20, 192, 111, 79}};
  for (auto c : cases) {
    int16_t r = 0, g = 0, b = 0;
    float L = c.L;
    cie::LabToScreenRgb(L, c.a, c.b, r, g, b);
    EXPECT_EQ(r, c.r) << c.L << " " << c.a;
    EXPECT_EQ(g, c.g) << c.L << " " << c.a;
    EXPECT_EQ(b, c.bl) << c.L << " " << c.a;
  }
  float L = 120;
  int16_t r, g, b;
  cie::LabToScreenRgb(L, 0, 0, r, g, b);
  EXPECT_EQ(L, 100);
}

TEST_F(Colour, DifferenceFormulas) {
  float dL, da, db, C1, C2, h1, h2, dC, dH, dE;
  cie::ColourDifference(50, 20, 20, 51, 21, 19, dL, da, db, C1, C2, h1, h2, dC, dH, dE, 1);
  EXPECT_NEAR(dE, 1.7321, 0.0001);
  EXPECT_NEAR(dC, 0.0353, 0.0001);
  EXPECT_NEAR(dH, -1.4138, 0.0001);
  cie::ColourDifference(50, 20, 20, 51, 21, 19, dL, da, db, C1, C2, h1, h2, dC, dH, dE, 2);
  EXPECT_NEAR(dE, 1.4091, 0.0001);
  float cmcL, cmcC, cmcH;
  cie::CmcDifference(50, 20, 20, C1, h1, 51, 21, 19, C2, h2, dE, cmcL, cmcC, cmcH, 0);
  EXPECT_NEAR(dE, 1.7424, 0.0001);
  EXPECT_NEAR(cmcL, 0.4594, 0.0001);
  EXPECT_NEAR(cmcC, 0.0181, 0.0001);
  EXPECT_NEAR(cmcH, -1.6806, 0.0001);
  EXPECT_NEAR(std::sqrt(cmcL * cmcL + cmcC * cmcC + cmcH * cmcH), dE, 0.0001);
  cie::CmcDifference(50, 20, 20, C1, h1, 51, 21, 19, C2, h2, dE, cmcL, cmcC, cmcH, 3);
  EXPECT_NEAR(dE, 1.9155, 0.0001);
  // 358 degrees against 2 degrees: no wrap, a negative dH in both routines.
  const float a1 = 30 * std::cos(358 / 57.2958f), b1 = 30 * std::sin(358 / 57.2958f);
  const float a2 = 30 * std::cos(2 / 57.2958f), b2 = 30 * std::sin(2 / 57.2958f);
  cie::ColourDifference(50, a1, b1, 50, a2, b2, dL, da, db, C1, C2, h1, h2, dC, dH, dE, 1);
  EXPECT_LT(dH, 0);
  cie::CmcDifference(50, a1, b1, C1, h1, 50, a2, b2, C2, h2, dE, cmcL, cmcC, cmcH, 0);
  EXPECT_LT(cmcH, 0);
  // Identical colours: nothing, and dH not negative.
  cie::ColourDifference(40, 3, 4, 40, 3, 4, dL, da, db, C1, C2, h1, h2, dC, dH, dE, 1);
  EXPECT_EQ(dE, 0);
  EXPECT_FALSE(std::signbit(dH));
}

// The difference of two colours worked out once per colour gives the very numbers of the two
// routines, for every formula, also at the weights' bounds and for grey colours.
TEST_F(Colour, DifferenceFromSidesIsTheRoutinesNumber) {
  std::mt19937 rnd(3);
  auto some = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rnd() % 100000) / 100000.0f; };
  std::vector<std::array<float, 3>> colours = {{50, 0, 0}, {16, 5, -3}, {15.9f, 0, 7}, {100, -40, 0}, {0, 0, 0}};
  for (int k = 0; k < 300; ++k) colours.push_back({some(0, 100), some(-80, 80), some(-80, 80)});
  for (int16_t formula = 0; formula <= 4; ++formula) {
    std::vector<cie::DifferenceSide> sides;
    for (const auto& y : colours) sides.push_back(cie::SideOf(y[0], y[1], y[2], formula));
    const cie::DifferenceColumns columns(sides);
    std::vector<float> row(colours.size());
    for (const auto& x : colours) {
      // A whole row against one standard at once: the same numbers, bit for bit.
      cie::SideDifferences(cie::SideOf(x[0], x[1], x[2], formula), columns, formula, row.data());
      for (size_t j = 0; j < colours.size(); ++j) {
        const auto& y = colours[j];
        float dL, da, db, C1, C2, h1, h2, dC, dH, dE;
        cie::ColourDifference(x[0], x[1], x[2], y[0], y[1], y[2], dL, da, db, C1, C2, h1, h2, dC, dH, dE, formula);
        if (formula == 0 || formula == 3)
          cie::CmcDifference(x[0], x[1], x[2], C1, h1, y[0], y[1], y[2], C2, h2, dE, dL, dC, dH, formula);
        const float d = cie::SideDifference(cie::SideOf(x[0], x[1], x[2], formula), cie::SideOf(y[0], y[1], y[2], formula),
                                            formula);
        ASSERT_TRUE(std::memcmp(&d, &dE, sizeof d) == 0)
            << formula << ": " << x[0] << "," << x[1] << "," << x[2] << " / " << y[0] << "," << y[1] << "," << y[2];
        ASSERT_TRUE(std::memcmp(&row[j], &dE, sizeof d) == 0)
            << "row, " << formula << ": " << x[0] << "," << x[1] << "," << x[2] << " / " << y[0] << "," << y[1] << ","
            << y[2];
      }
    }
  }
}

// The pair rows are the two plain loops' numbers: each sum added in the order of j, the
// largest at its first j, unused colours in no row and no sum; batches of sizes that do not
// fill the rows' blocks, and colours that repeat (ties).
TEST_F(Colour, PairRowsAreThePlainLoopsNumbers) {
  std::mt19937 rnd(5);
  auto some = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rnd() % 100000) / 100000.0f; };
  for (size_t n : {1u, 2u, 5u, 38u}) {
    for (int16_t formula = 0; formula <= 3; ++formula) {
      std::vector<cie::DifferenceSide> sides;
      std::vector<uint8_t> use;
      for (size_t k = 0; k < n; ++k) {
        // Every third colour repeats the one before it; every fifth is not used.
        if (k % 3 == 2) sides.push_back(sides.back());
        else sides.push_back(cie::SideOf(some(0, 100), some(-60, 60), some(-60, 60), formula));
        use.push_back(k % 5 != 4);
      }
      const std::vector<cie::PairRow> rows = cie::PairRows(sides, use, formula);
      ASSERT_EQ(rows.size(), n);
      for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(testing::Message() << n << " colours, formula " << formula << ", row " << i);
        float sum = 0, largest = 0;
        size_t at = 0;
        if (use[i])
          for (size_t j = 0; j < n; ++j) {
            if (!use[j]) continue;
            const float d = cie::SideDifference(sides[i], sides[j], formula);
            if (d > largest) {
              largest = d;
              at = j;
            }
            sum += d;
          }
        EXPECT_EQ(std::memcmp(&rows[i].sum, &sum, sizeof sum), 0) << rows[i].sum << " " << sum;
        EXPECT_EQ(rows[i].largest, largest);
        EXPECT_EQ(rows[i].at, at);
      }
    }
  }
}

TEST_F(Colour, CmcWeightsAtTheirBounds) {
  // SL 0.511 at L1 = 16, the formula just above it.
  float C1, h1, C2, h2, dE, dL, dC, dH;
  cie::CmcDifference(16, 10, 0, C1, h1, 17, 10, 0, C2, h2, dE, dL, dC, dH, 3);
  EXPECT_NEAR(dL, 1 / 0.511f, 0.0001);
  cie::CmcDifference(16.01f, 10, 0, C1, h1, 17.01f, 10, 0, C2, h2, dE, dL, dC, dH, 3);
  EXPECT_NEAR(dL, 1 / (0.040975f * 16.01f / (1 + 0.01765f * 16.01f)), 0.0001);
}

TEST_F(Colour, MissingTablesGiveNoValues) {
  std::filesystem::remove(Local(cie::kTablePath));
  float L = -7, a = -7, b = -7, C = -7, h = -7;
  const std::vector<float> c = Flat(16, 50);
  EXPECT_FALSE(cie::ReflectanceToLab(c.data(), 16, L, a, b, C, h));
  EXPECT_EQ(L, -7);
  PutBytes(cie::kTablePath, std::string(180 * 10, '\0'));   // short: the illuminant is missing
  EXPECT_FALSE(cie::ReflectanceToLab(c.data(), 16, L, a, b, C, h));
  int32_t n = 0;
  EXPECT_TRUE(cie::LoadWeightingTables(0, n));
  EXPECT_EQ(n, 10);
}

TEST_F(Colour, StrengthShapeAndChartAngles) {
  std::vector<float> standard = Flat(16, 50), sample = Flat(16, 40);
  float s1 = 0, s2 = 0;
  NEQC::StrengthSum(standard.data(), s1);
  NEQC::StrengthSum(sample.data(), s2);
  EXPECT_NEAR(100 * s2 / s1, 180.0, 0.001);
  float sw[16], mw[16], index = 99;
  NEQC::CurveShapeIndex(standard.data(), sample.data(), sw, mw, index);
  EXPECT_NEAR(index, 0, 1e-5);
  std::vector<float> holes = sample;
  holes[5] = 0;
  NEQC::StrengthSum(holes.data(), s2);
  EXPECT_NEAR(s2, 15 * NEQC::KubelkaMunk(40), 1e-4);
  NEQC::CurveShapeIndex(standard.data(), holes.data(), sw, mw, index);
  EXPECT_EQ(index, -1);
  struct Angle { float hue, plot; } angles[] = {{0, 90}, {90, 360}, {359, 91}, {180, 270}, {270, 180}};
  for (auto a : angles) EXPECT_FLOAT_EQ(NEQC::PlotAngle(a.hue), a.plot) << a.hue;
  struct Polar { float x, y, angle; } polar[] = {{110, 100, 90}, {100, 110, 180}, {90, 100, 270}};
  for (auto p : polar) {
    float angle = 0, radius = 0, x = p.x, y = p.y;
    NEQC::PolarTransform(1, angle, radius, 100, 100, 100, x, y);
    EXPECT_NEAR(angle, p.angle, 0.001) << p.x << "," << p.y;
    EXPECT_NEAR(radius, 10, 0.001);
  }
}

TEST_F(Colour, ShadeTexts) {
  std::string kin;
  for (int r = 1; r <= 1496; ++r) {
    records::CatalogueTextRecord rec;
    rec.SetText60(r >= 1481 ? "<" + std::to_string(r) + ">" : "");
    kin.append(reinterpret_cast<const char*>(rec.data()), 80);
  }
  PutBytes(VBDATM::MessageCataloguePath(1), kin);
  VBDATM::G().LanguageNumber = 1;
  auto shade = [](float pStd, float cStd, float pSmp, float cSmp, float strength, float dE) {
    int16_t cx = 0, cy = 0;
    float scale = 0, x, y, angle;
    std::string t = "old";
    NEQC::ShadeDescription(cx, cy, pStd, cStd, pSmp, cSmp, scale, x, y, angle, strength, dE, t);
    EXPECT_EQ(cx, 2244);
    return t;
  };
  EXPECT_EQ(shade(45, 28, 45, 28, 93, 1), "");
  EXPECT_EQ(shade(45, 28, 45, 28, 107, 1), "");
  EXPECT_EQ(shade(45, 28, 45, 28, 92, 1), "<1481>");
  EXPECT_EQ(shade(45, 28, 45, 30, 100, 1), "<1485><1495>");   // a chroma step of 2, outwards
  EXPECT_EQ(shade(45, 28, 45, 30, 120, 0.3f), "");
  // The direction of the shift decides, where the line from the standard through the sample
  // leaves the circle of chroma 100: from 45 to 10 degrees at chroma 28 it leaves near 290.
  EXPECT_EQ(shade(45, 28, 10, 28, 100, 2), "<1493>");
  EXPECT_EQ(shade(45, 28, 45, 40, 100, 2), "<1485><1495>");
  EXPECT_EQ(shade(45, 40, 45, 28, 100, 2), "<1492><1496>");
}

}  // namespace

namespace {

// The tables a load takes: the observer's three records and the illuminant's, for each
// observer and illuminant, and from a file that ends before them as far as it goes.
TEST_F(Colour, LoadTakesTheObserverAndIlluminantRecords) {
  PutBytes(cie::kTablePath, TableFile(16));
  int32_t n = 0;
  for (int16_t observer : {2, 10})
    for (int16_t illuminant = 1; illuminant <= 10; ++illuminant) {
      colorqc::G().ObserverAngle = observer;
      colorqc::G().IlluminantIndex = illuminant;
      ASSERT_TRUE(cie::LoadWeightingTables(1, n)) << observer << " " << illuminant;
      const int first = observer == 2 ? 1 : 4;
      EXPECT_EQ(cie::G().xbar[1], 100 * first);
      EXPECT_EQ(cie::G().ybar[41], 100 * (first + 1) + 40);
      EXPECT_EQ(cie::G().zbar[2], 100 * (first + 2) + 1);
      EXPECT_EQ(cie::G().power[1], 100 * (illuminant + 6)) << observer << " " << illuminant;
    }
  // Cut short: what stands before the end is taken, the rest stays as it was.
  colorqc::G().ObserverAngle = 10;
  colorqc::G().IlluminantIndex = 6;
  cie::Reset();
  PutBytes(cie::kTablePath, TableFile(8));
  EXPECT_FALSE(cie::LoadWeightingTables(1, n));
  EXPECT_EQ(cie::G().zbar[1], 600);
  EXPECT_EQ(cie::G().power[1], 0);
  cie::Reset();
  PutBytes(cie::kTablePath, TableFile(5));
  EXPECT_FALSE(cie::LoadWeightingTables(1, n));
  EXPECT_EQ(cie::G().ybar[1], 500);
  EXPECT_EQ(cie::G().zbar[1], 0);
}

}  // namespace
