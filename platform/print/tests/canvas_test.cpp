/*
 * Exercises the print canvas without a printer or a file: calls on a Canvas are recorded as
 * operations in its public ops vector, and the tests read that list back together with the current
 * position and scale. Each drawing operation carries a copy of the settings in force when it was
 * made, so a later change must not show in earlier entries. The last tests split the list into
 * pages and check how clearing, ending a page and cancelling a document cut it. Positions are in
 * twips, 1440 to the inch, unless a test sets another scale.
 */
#include <gtest/gtest.h>

#include "platform/print/canvas.h"

using print::Canvas;
using print::Color;
using print::LineKind;
using print::OpKind;

namespace {

// Settings are recorded in ops as well, so tests that care about drawing alone filter them out
// here. The pointers lead into c.ops: they hold only until the canvas records or drops another
// operation.
std::vector<const print::Op*> Drawing(const Canvas& c) {
  std::vector<const print::Op*> out;
  for (const auto& op : c.ops)
    if (op.kind == OpKind::Print || op.kind == OpKind::Line || op.kind == OpKind::Box ||
        op.kind == OpKind::FilledBox || op.kind == OpKind::Circle)
      out.push_back(&op);
  return out;
}

TEST(Canvas, PrintAdvancesLikeBasicPrint) {
  Canvas c;
  c.SetFontSize(10);
  c.SetCurrentX(500);
  c.SetCurrentY(1000);
  c.Print("AB");  // to the next line: X back to the left edge, Y down one text height
  EXPECT_DOUBLE_EQ(c.CurrentX(), 0);
  EXPECT_DOUBLE_EQ(c.CurrentY(), 1000 + c.TextHeight());
  // The line spacing adds a fifth to the font's height: 200 * 1.2 = 240.
  EXPECT_DOUBLE_EQ(c.TextHeight(), 240);  // 10 pt = 200 twips, with line spacing
  c.SetCurrentX(500);
  c.Print("AB", false);  // Print "AB"; stays on the line
  // The first Print moved Y from 1000 to 1240; the second must leave it there and advance X alone.
  EXPECT_DOUBLE_EQ(c.CurrentY(), 1240);
  EXPECT_DOUBLE_EQ(c.CurrentX(), 500 + c.TextWidth("AB"));
  // A double-byte character is twice as wide as a single-byte one.
  EXPECT_DOUBLE_EQ(c.TextWidth("色"), c.TextWidth("AB"));

  auto d = Drawing(c);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0]->text, "AB");
  EXPECT_DOUBLE_EQ(d[0]->x1, 500);
  EXPECT_DOUBLE_EQ(d[0]->y1, 1000);
  EXPECT_DOUBLE_EQ(d[0]->state.fontSize, 10);
  // The second text starts at the X set before it, not at the left edge the first Print returned
  // to.
  EXPECT_DOUBLE_EQ(d[1]->x1, 500);
  EXPECT_DOUBLE_EQ(d[1]->y1, 1240);
}

TEST(Canvas, PrintReturnsToTheMovedLeftEdge) {
  Canvas c;
  // With the left edge at -300, a finished line returns X to -300 rather than to 0.
  c.SetScaleLeft(-300);
  c.Print("x");
  EXPECT_DOUBLE_EQ(c.CurrentX(), -300);
}

// The expected indices follow the order of the calls: six settings take 0 to 5, so the first line
// is ops[6] and the circle ops[10].
TEST(Canvas, SettingsAreRecordedAndCarriedByDrawing) {
  Canvas c;
  c.SetFontName("Arial");
  c.SetFontBold(true);
  c.SetForeColor(Color::Palette(12));
  c.SetDrawWidth(3);
  c.SetFillStyle(print::kFillSolid);
  c.SetFillColor(Color::Rgb(1, 2, 3));
  c.Line(10, 20, 30, 40);
  c.Line(0, 0, 100, 50, Color::Palette(10), LineKind::FilledBox);
  c.Line(0, 0, 100, 50, std::nullopt, LineKind::Box);
  c.LineTo(7, 8);
  c.Circle(500, 600, 90, Color::Palette(0));

  std::vector<OpKind> kinds;
  for (auto& op : c.ops) kinds.push_back(op.kind);
  std::vector<OpKind> want = {OpKind::FontName, OpKind::FontBold, OpKind::ForeColor, OpKind::DrawWidth,
                              OpKind::FillStyle, OpKind::FillColor, OpKind::Line, OpKind::FilledBox,
                              OpKind::Box, OpKind::Line, OpKind::Circle};
  EXPECT_EQ(kinds, want);
  EXPECT_EQ(c.ops[0].text, "Arial");
  const auto& line = c.ops[6];
  EXPECT_EQ(line.color, Color::Palette(12));  // the fore colour when none is given
  EXPECT_EQ(line.state.drawWidth, 3);
  EXPECT_TRUE(line.state.fontBold);
  EXPECT_EQ(c.ops[7].color, Color::Palette(10));
  EXPECT_EQ(c.ops[8].state.fillColor, Color::Rgb(1, 2, 3));
  // Line -(7, 8) starts where the box ended.
  EXPECT_DOUBLE_EQ(c.ops[9].x1, 100);
  EXPECT_DOUBLE_EQ(c.ops[9].y1, 50);
  // A circle keeps its radius in x2 and leaves the current position at its centre.
  EXPECT_DOUBLE_EQ(c.ops[10].x2, 90);
  EXPECT_DOUBLE_EQ(c.CurrentX(), 500);
  EXPECT_DOUBLE_EQ(c.CurrentY(), 600);
  // A colour given as such or as an optional one records the same; none gives the fore colour.
  Canvas a, b;
  // Both canvases get the same fore colour, so the last pair of circles can compare colour 12
  // given outright with colour 12 taken by default.
  a.SetForeColor(Color::Palette(12));
  b.SetForeColor(Color::Palette(12));
  a.Line(1, 2, 3, 4, Color::Rgb(9, 8, 7), LineKind::Box);
  b.Line(1, 2, 3, 4, std::optional<Color>(Color::Rgb(9, 8, 7)), LineKind::Box);
  a.Circle(5, 6, 7, Color::Palette(3));
  b.Circle(5, 6, 7, std::optional<Color>(Color::Palette(3)));
  a.Circle(5, 6, 7, Color::Palette(12));
  b.Circle(5, 6, 7);
  ASSERT_EQ(a.ops.size(), b.ops.size());
  for (size_t i = 0; i < a.ops.size(); ++i) {
    EXPECT_EQ(a.ops[i].kind, b.ops[i].kind) << i;
    EXPECT_EQ(a.ops[i].color, b.ops[i].color) << i;
    EXPECT_DOUBLE_EQ(a.ops[i].x2, b.ops[i].x2) << i;
    EXPECT_DOUBLE_EQ(a.ops[i].state.currentX, b.ops[i].state.currentX) << i;
  }
  // Index 0 is the fore colour setting, so the box is at 1.
  EXPECT_EQ(a.ops[1].kind, OpKind::Box);
  EXPECT_EQ(a.ops[1].color, Color::Rgb(9, 8, 7));
}

// Numbers outside 0 to 15 give black, as the cases 16 and -1 show.
TEST(Canvas, PaletteColours) {
  struct Case {
    int n, r, g, b;
  } cases[] = {{0, 0, 0, 0},     {1, 0, 0, 128},     {4, 128, 0, 0},   {7, 192, 192, 192},
               {9, 0, 0, 255},   {10, 0, 255, 0},    {12, 255, 0, 0},  {14, 255, 255, 0},
               {15, 255, 255, 255}, {16, 0, 0, 0},   {-1, 0, 0, 0}};
  for (auto& k : cases) {
    Color c = Color::Palette(k.n);
    EXPECT_EQ(c.R(), k.r) << k.n;
    EXPECT_EQ(c.G(), k.g) << k.n;
    EXPECT_EQ(c.B(), k.b) << k.n;
  }
  // Red sits in the lowest byte, then green, then blue.
  EXPECT_EQ(Color::Rgb(140, 140, 140).ToRgb(), 140u + 140u * 256u + 140u * 65536u);
}

// Each case converts one point by (value - scale origin) * twips per unit. Moving the left edge to
// -1500 puts x = 100 at 1600; a scale 100 wide over 10000 twips puts 50 at 5000; 25.4 mm is one
// inch, 1440 twips; a pixel is 15 twips.
TEST(Canvas, ScaleMapsToTwips) {
  Canvas c;
  c.SetDeviceSize(10000, 5000);
  struct Case {
    const char* what;
    std::function<void(Canvas&)> set;
    double x, y, tx, ty;
  } cases[] = {
      {"twips", [](Canvas&) {}, 100, 200, 100, 200},
      {"origin moved to a cell", [](Canvas& k) { k.SetScaleLeft(-1500); k.SetScaleTop(-800); }, 100, 200,
       1600, 1000},
      {"negative scale top", [](Canvas& k) { k.SetScaleTop(-6700); }, 0, 0, 0, 6700},
      {"user scale", [](Canvas& k) { k.Scale(0, 0, 100, 100); }, 50, 10, 5000, 500},
      {"millimetres", [](Canvas& k) { k.SetScaleMode(print::kMillimetres); }, 25.4, 0, 1440, 0},
      {"pixels", [](Canvas& k) { k.SetScaleMode(print::kPixels); }, 2, 4, 30, 60},
      {"scale width", [](Canvas& k) { k.SetScaleWidth(1000); }, 500, 0, 5000, 0},
  };
  for (auto& k : cases) {
    // A fresh canvas for each case keeps one case's scale from leaking into the next.
    Canvas s;
    s.SetDeviceSize(10000, 5000);
    k.set(s);
    EXPECT_NEAR(s.state().ToTwipsX(k.x), k.tx, 1e-6) << k.what;
    EXPECT_NEAR(s.state().ToTwipsY(k.y), k.ty, 1e-6) << k.what;
  }
  // A unit scale follows a resized surface; a user scale stays.
  c.SetDeviceSize(20000, 5000);
  EXPECT_DOUBLE_EQ(c.ScaleWidth(), 20000);
  c.Scale(0, 0, 100, 100);
  c.SetDeviceSize(10000, 5000);
  EXPECT_DOUBLE_EQ(c.ScaleWidth(), 100);
  // Scale without arguments drops the user scale and goes back to twips over the whole surface.
  c.Scale();
  EXPECT_EQ(c.ScaleMode(), print::kTwips);
  EXPECT_DOUBLE_EQ(c.ScaleWidth(), 10000);
}

// A picture redrawn a thousand times must not grow the list: each Cls discards what came before it
// on the page, which leaves one Cls and one box.
TEST(Canvas, ClsDropsWhatWasDrawnSoRedrawingStaysBounded) {
  Canvas c;
  for (int i = 0; i < 1000; ++i) {
    c.Cls();
    c.Line(0, 598.25, 615, 698.25, Color::Palette(12), LineKind::FilledBox);
  }
  ASSERT_EQ(c.ops.size(), 2u);
  EXPECT_EQ(c.ops[0].kind, OpKind::Cls);
  // Cls also resets the position, so 615 is the far corner of the last box alone.
  EXPECT_DOUBLE_EQ(c.CurrentX(), 615);
  c.Cls();
  EXPECT_DOUBLE_EQ(c.CurrentX(), 0);
  EXPECT_DOUBLE_EQ(c.CurrentY(), 0);
}

TEST(Canvas, PagesLeaveNoEmptyPageAtTheEnd) {
  Canvas c;
  c.Print("one");
  c.NewPage();
  EXPECT_DOUBLE_EQ(c.CurrentY(), 0);
  c.Print("two");
  c.NewPage();  // the page is full right at the end of the document
  auto pages = print::Pages(c.ops);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0][0]->text, "one");
  EXPECT_EQ(pages[1][0]->text, "two");
  // Cls on the second page drops only that page.
  c.Print("three");
  c.Cls();
  pages = print::Pages(c.ops);
  // "three" comes after the second page break; once it is dropped, the Cls left behind does not
  // count as a page.
  EXPECT_EQ(pages.size(), 2u);
  EXPECT_TRUE(print::Pages(Canvas().ops).empty());
  // Operations cut by other hands (the page breaks among them): Cls finds the page again.
  c.ops.erase(c.ops.begin() + 1, c.ops.end());
  // Only "one" is left and both page breaks are gone, so "four" joins it on a single page and Cls
  // has to drop both.
  c.Print("four");
  c.Cls();
  ASSERT_EQ(c.ops.size(), 1u);
  EXPECT_EQ(c.ops[0].kind, OpKind::Cls);
}

TEST(Canvas, EndAndKillDocStartAfresh) {
  Canvas c;
  c.Print("x");
  c.KillDoc();
  ASSERT_EQ(c.ops.size(), 1u);
  EXPECT_EQ(c.ops[0].kind, OpKind::KillDoc);
  // The KillDoc entry stays in the list but makes no page.
  EXPECT_TRUE(print::Pages(c.ops).empty());
  c.SetFontSize(0);  // refused
  // No size was accepted before, so 9 is the size a canvas starts with.
  EXPECT_DOUBLE_EQ(c.FontSize(), 9);
}

}  // namespace
