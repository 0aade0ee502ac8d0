// The batch plots on their three surfaces: the analysis form's picture box, the result list's
// preview and the printed page. Positions are read from the canvas's recorded operations.
#include <gtest/gtest.h>

#include <vector>

#include "colorqc/NEQCplots.h"
#include "platform/forms/headless.h"

namespace {

using print::Color;
using print::Op;
using print::OpKind;

// Fixture for the three surfaces. The box's own canvas serves the analysis form and the list,
// while `paper` stands in for the printed page. GoogleTest builds a new fixture for each test, so
// recorded operations don't carry over from one test to the next, but they can pile up between
// plot calls inside one test.
class Plots : public ::testing::Test {
 protected:
  forms::HeadlessApp app;
  forms::Form form{"plots"};
  forms::PictureBox box{&form, "Picture1"};
  print::Canvas paper;
  int events = 0;

  // The three helpers replace the target's `events` hook with one that counts into the fixture, so
  // a test can tell whether a plot yielded while drawing. The hook captures `this`, so a target
  // must not outlive the fixture.
  NEQCplots::Target Analysis() {
    auto t = NEQCplots::Target::Analysis(box);
    t.events = [this] { ++events; };
    return t;
  }
  NEQCplots::Target List() {
    auto t = NEQCplots::Target::List(box);
    t.events = [this] { ++events; };
    return t;
  }
  NEQCplots::Target Paper(int16_t colours = 1) {
    auto t = NEQCplots::Target::Paper(paper, colours);
    t.events = [this] { ++events; };
    return t;
  }
  // Keeps the drawing order, which the tests rely on when they pick an operation by index or from
  // the end. The result holds copies, so it stays valid after the canvas is reset or drawn on
  // again.
  static std::vector<Op> Of(const print::Canvas& c, OpKind k) {
    std::vector<Op> r;
    for (const Op& o : c.ops)
      if (o.kind == k) r.push_back(o);
    return r;
  }
  // Finds the first printed text that matches in full, so "5" does not match "50". Returns null
  // when there is none. The pointer leads into the canvas's own list, so use it before the canvas
  // is drawn on or reset.
  static const Op* TextOp(const print::Canvas& c, const std::string& text) {
    for (const Op& o : c.ops)
      if (o.kind == OpKind::Print && o.text == text) return &o;
    return nullptr;
  }
};

TEST_F(Plots, AnalysisGeometryFollowsThePictureBox) {
  box.SetHeight(7575);
  NEQCplots::DiffVars v;
  v.scale = 2;
  NEQCplots::lab2(Analysis(), v, 0, 50, 0, 0, 50, 0, 0, 1);
  EXPECT_EQ(box.Width(), 8333);
  EXPECT_EQ(v.centreX, 3788);
  EXPECT_EQ(v.centreY, 3708);
  EXPECT_NEAR(v.radius, 3300.12f, 0.01f);
  EXPECT_TRUE(Of(box.canvas, OpKind::Circle).size() == 5u);  // ring and four axis dots
  EXPECT_EQ(box.BackColor(), forms::QBColor(8));
  EXPECT_EQ(TextOp(box.canvas, "+L")->x1, 7200);
  EXPECT_EQ(v.pointX, 0.0f);  // no sample drawn

  // da 1 at scale 2: 1854 right of the centre; dL 1: lightness marker 50 up.
  NEQCplots::lab2(Analysis(), v, 1, 50, 0, 0, 51, 1, 0, 7);
  // The sample's two circles come last, marker first and then lightness, so counting from the end
  // finds them whatever the earlier call left on the canvas.
  const auto circles = Of(box.canvas, OpKind::Circle);
  ASSERT_GE(circles.size(), 2u);
  const Op& marker = circles[circles.size() - 2];
  const Op& light = circles.back();
  // The offset is da / scale x centreY: 1 / 2 x 3708 = 1854. The lightness marker moves by 100 /
  // scale for each unit of dL, here 50.
  EXPECT_NEAR(marker.x1, 3788 + 1854, 1e-3);
  EXPECT_DOUBLE_EQ(marker.y1, 3708);
  EXPECT_EQ(marker.x2, 120);
  EXPECT_EQ(marker.color, Color::Palette(12));
  EXPECT_EQ(marker.state.fillColor, Color::Palette(0));
  EXPECT_DOUBLE_EQ(light.y1, 3708 - 50);
  EXPECT_DOUBLE_EQ(light.x1, 3788 + 3708 + 370.8);
  EXPECT_NEAR(v.pointX, 3788 + 1854, 1e-3);
  const Op* number = TextOp(box.canvas, "7");
  ASSERT_TRUE(number);
  EXPECT_NEAR(number->x1, 3788 + 1854 - 60, 1e-3);
  EXPECT_EQ(number->state.foreColor, Color::Palette(15));
  EXPECT_EQ(events, 0);  // the analysis form's plot never yields
}

// The replacement scale is written back into the caller's variables, for zero and for negative
// values. The sample number is 1, so the text "5" is not a marker's number.
TEST_F(Plots, ScaleBelowOneBecomesFive) {
  box.SetHeight(7575);
  NEQCplots::DiffVars v;
  v.scale = 0;
  NEQCplots::lab2(Analysis(), v, 2, 50, 0, 0, 50, 0, 0, 1);
  EXPECT_EQ(v.scale, 5);
  v.scale = -3;
  NEQCplots::lab2(List(), v, 1, 50, 0, 0, 50, 0, 0, 1);
  EXPECT_EQ(v.scale, 5);
  EXPECT_TRUE(TextOp(box.canvas, "5"));
}

TEST_F(Plots, ListAndPaperShareTheFixedGeometry) {
  struct Case { bool paper; Color fill, ring; } cases[] = {
      {false, Color::Palette(0), Color::Palette(12)}, {true, Color::Palette(15), Color::Palette(0)}};
  for (const auto& c : cases) {
    print::Canvas& cv = c.paper ? paper : box.canvas;
    cv.Reset();
    NEQCplots::DiffVars v;
    v.scale = 5;
    // Zero asks for the default of 120, the size at which the sample number is printed too.
    v.markerSize = 0;
    NEQCplots::lab2(c.paper ? Paper() : List(), v, 2, 50, 10, 10, 51, 11, 9, 3);
    EXPECT_EQ(cv.ScaleLeft(), -150);
    EXPECT_EQ(cv.ScaleTop(), -800);
    EXPECT_EQ(v.markerSize, 120);
    const auto circles = Of(cv, OpKind::Circle);
    const Op& marker = circles[circles.size() - 2];
    // Centre and half-width are both 1750 here. At scale 5, da = 1 gives 1750 + 350 = 2100, and db
    // = -1 gives the same downwards, as y grows down the page. The lightness marker stands at 1750
    // - 100 / 5 = 1730.
    EXPECT_DOUBLE_EQ(marker.x1, 2100);
    EXPECT_DOUBLE_EQ(marker.y1, 2100);
    EXPECT_EQ(marker.color, c.ring);
    EXPECT_EQ(marker.state.fillColor, c.fill);
    EXPECT_DOUBLE_EQ(circles.back().x1, 3675);
    EXPECT_DOUBLE_EQ(circles.back().y1, 1730);
    EXPECT_TRUE(TextOp(cv, "3"));
    EXPECT_TRUE(TextOp(cv, "5"));
    // Five circles about the centre of radius 308 .. 1540.
    EXPECT_NEAR(circles[4].x2, 308, 1e-9);
    EXPECT_NEAR(circles[8].x2, 1540, 1e-9);
    EXPECT_EQ(TextOp(cv, "+b")->state.fontSize, c.paper ? 8 : 9);
  }
}

TEST_F(Plots, SmallerMarkersCarryNoNumber) {
  NEQCplots::DiffVars v;
  v.markerSize = 80;
  NEQCplots::lab2(List(), v, 1, 50, 0, 0, 50, 0, 0, 42);
  EXPECT_FALSE(TextOp(box.canvas, "42"));
  // In mode 1 no rings are drawn, so the marker is the first circle.
  EXPECT_EQ(Of(box.canvas, OpKind::Circle)[0].x2, 80);
}

TEST_F(Plots, PaperPlotsOutsideTheSquareUnclipped) {
  NEQCplots::DiffVars v;
  v.scale = 3;
  NEQCplots::lab2(Paper(), v, 1, 50, 0, 0, 48, -3, 4, 1);
  // With da = -3 at scale 3 the marker lands on the left edge, 1750 - 1750 = 0. With db = 4 it
  // passes the top: 1750 - 4 / 3 x 1750 = -583.33. For dL = -2 the lightness marker goes down by
  // 66.67.
  const auto circles = Of(paper, OpKind::Circle);
  EXPECT_NEAR(circles[0].x1, 0, 1e-3);
  EXPECT_NEAR(circles[0].y1, -583.33, 0.01);
  EXPECT_NEAR(circles[1].y1, 1816.67, 0.01);
  EXPECT_EQ(paper.FontSize(), 12);
}

TEST_F(Plots, CurvePassesOverPointsAtOrBelowZero) {
  // Points are numbered from 1, so the array has 17 entries for 16 points and entry 0 is not a
  // point.
  std::vector<float> r(17, 50.0f);
  r[5] = 0;
  NEQCplots::PP04(List(), 3, r.data(), 10, 16, 2);
  EXPECT_EQ(box.canvas.ScaleLeft(), -4050);
  const auto lines = Of(box.canvas, OpKind::Line);
  // 10 horizontal + 14 vertical grid lines, then 14 curve lines (point 5 passed over).
  ASSERT_EQ(lines.size(), 24u + 14u);
  EXPECT_NEAR(lines[10].x1, 233.333, 0.001);
  // The fourth curve line joins point 4 to point 6, at x steps 3 and 5 of 3500 / 15. A value of 50
  // lies half-way up the height of 3550, at 1775.
  const Op& toSix = lines[24 + 3];
  EXPECT_NEAR(toSix.x1, 3 * 3500.0 / 15, 1e-6);
  EXPECT_NEAR(toSix.x2, 5 * 3500.0 / 15, 1e-6);
  EXPECT_DOUBLE_EQ(toSix.y2, 1775);
  EXPECT_EQ(toSix.state.drawStyle, 2);
  EXPECT_EQ(toSix.color, Color::Palette(10));
  EXPECT_EQ(Of(box.canvas, OpKind::Box).size(), 1u);
}

TEST_F(Plots, PaperCurveIsBlackWithoutColours) {
  std::vector<float> r(17, 100.0f);
  r[1] = 0;
  // Mode 2 draws the curve without the grid, hence 15 lines for 16 points. Colour 12 is passed in,
  // but with colours off the line is black.
  NEQCplots::PP04(Paper(0), 2, r.data(), 12, 16, 0);
  const auto lines = Of(paper, OpKind::Line);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_DOUBLE_EQ(lines[0].y1, 3550);  // the pen starts at the first point, even at 0
  EXPECT_DOUBLE_EQ(lines[0].y2, 0);
  EXPECT_EQ(lines[0].color, Color::Palette(0));
}

TEST_F(Plots, AnalysisCurveGridOnTheDarkBox) {
  box.SetHeight(4050);
  box.SetWidth(4560);
  std::vector<float> r(17, 100.0f);
  // Mode 1 draws the grid alone: 10 horizontal and 14 vertical lines, with no curve although
  // values are passed. The plot area is 4000 x 4500 in a box of 4050 x 4560.
  NEQCplots::PP04(Analysis(), 1, r.data(), 9, 16, 0);
  EXPECT_EQ(box.BackColor(), forms::QBColor(8));
  const auto lines = Of(box.canvas, OpKind::Line);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_DOUBLE_EQ(lines[9].y1, 4000);
  EXPECT_DOUBLE_EQ(lines[10].x1, 4500.0 / 15);
}

TEST_F(Plots, AnalysisStrengthDotsBySampleCount) {
  box.SetHeight(4050);
  box.SetWidth(4560);
  // The counts 14 and 15, and 29 and 30, sit on either side of a change in dot size.
  struct Case { int16_t j; int radius; } cases[] = {{12, 90}, {14, 90}, {15, 70}, {29, 70}, {30, 50}, {50, 30}};
  for (auto c : cases) {
    std::vector<int16_t> r(static_cast<size_t>(c.j) + 1, 100);
    NEQCplots::StrengthVars v;
    v.scale = 10;
    NEQCplots::PP05(Analysis(), v, 3, c.j, r, 9, 30);
    const auto circles = Of(box.canvas, OpKind::Circle);
    // The canvas is not reset between cases, so an exact count also requires each mode 3 plot to
    // clear the dots of the one before.
    ASSERT_EQ(circles.size(), static_cast<size_t>(c.j));
    EXPECT_EQ(circles[0].x2, c.radius) << c.j;
    EXPECT_DOUBLE_EQ(circles[0].y1, 2000);
    EXPECT_EQ(circles[0].color, Color::Palette(9));
  }
}

TEST_F(Plots, AnalysisStrengthModeTwoDrawsNoGrid) {
  box.SetHeight(4050);
  box.SetWidth(4560);
  std::vector<int16_t> r = {0, 110, 90};
  NEQCplots::StrengthVars v;
  v.scale = 20;
  NEQCplots::PP05(Analysis(), v, 2, 2, r, 9, 30);
  EXPECT_FALSE(box.BackColorSet());
  const auto lines = Of(box.canvas, OpKind::Line);
  ASSERT_EQ(lines.size(), 3u);  // 100 %, 90 % and 110 % lines
  const auto circles = Of(box.canvas, OpKind::Circle);
  EXPECT_DOUBLE_EQ(circles[0].y1, 1000);  // 110 % half-way up at scale 20
  EXPECT_TRUE(TextOp(box.canvas, "+20"));
  EXPECT_TRUE(TextOp(box.canvas, "100"));
}

TEST_F(Plots, ListAndPaperStrengthScaleAndDots) {
  std::vector<int16_t> r = {0, 100, 95, 105, 110, 88};
  for (bool onPaper : {false, true}) {
    print::Canvas& cv = onPaper ? paper : box.canvas;
    cv.Reset();
    // Both settings are replaced and written back: scale 5 becomes 20 and dot size 0 becomes 50.
    NEQCplots::StrengthVars v;
    v.scale = 5;
    v.dotSize = 0;
    NEQCplots::PP05(onPaper ? Paper() : List(), v, 3, 5, r, 9, 30);
    EXPECT_EQ(v.scale, 20);
    EXPECT_EQ(v.dotSize, 50);
    EXPECT_EQ(cv.ScaleLeft(), -7600);
    const auto circles = Of(cv, OpKind::Circle);
    ASSERT_EQ(circles.size(), 5u);
    // Dots are spaced at width / (samples + 1), so the first of five is at 3500 / 6 = 583.33.
    // Heights are measured from 1775 at 100 %: 95 gives 1775 + 5 / 20 x 1775 = 2218.75, and 88
    // gives 2840.
    EXPECT_NEAR(circles[0].x1, 583.333, 0.001);
    EXPECT_DOUBLE_EQ(circles[1].y1, 2218.75);
    EXPECT_DOUBLE_EQ(circles[3].y1, 887.5);
    EXPECT_DOUBLE_EQ(circles[4].y1, 2840);
    EXPECT_EQ(circles[0].color, onPaper ? Color::Palette(0) : Color::Palette(12));
    EXPECT_EQ(TextOp(cv, "+20")->y1, onPaper ? 50 : 0);
    EXPECT_EQ(TextOp(cv, "-20")->y1, 3300);
    EXPECT_FALSE(TextOp(cv, "100"));
    EXPECT_FALSE(TextOp(cv, "1"));  // numbers only with dots of 120
  }
}

TEST_F(Plots, StrengthNumbersWithLargeDots) {
  std::vector<int16_t> r = {0, 100, 100};
  NEQCplots::StrengthVars v;
  v.dotSize = 120;
  NEQCplots::PP05(Paper(), v, 2, 2, r, 9, 30);
  ASSERT_TRUE(TextOp(paper, "2"));
  EXPECT_EQ(TextOp(paper, "2")->state.foreColor, Color::Palette(0));
  // No samples: the lines and texts still come.
  paper.Reset();
  // The count argument decides how many dots are drawn, not the length of the vector, which still
  // holds two samples.
  NEQCplots::PP05(Paper(), v, 2, 0, r, 9, 30);
  EXPECT_TRUE(Of(paper, OpKind::Circle).empty());
  EXPECT_EQ(Of(paper, OpKind::Line).size(), 3u);
}

}  // namespace
