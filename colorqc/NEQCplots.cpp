/*
 * Turns colour differences, 16-point curves and sample strengths into drawing calls on a canvas.
 * Each plot first settles its size: from the box on the analysis surface, from fixed dimensions
 * with a moved origin on the list and paper. It then draws the frame if `s` asks for it, and
 * either returns or goes on to the data. The analysis frame clears the box, so it has to come
 * before any sample or curve that should stay visible. Fill style, line style, colours and font
 * belong to the canvas and outlast a step, so the order of the setters matters throughout.
 */
#include "colorqc/NEQCplots.h"

#include <cmath>
#include <string>

#include "platform/text/text.h"

namespace NEQCplots {

using print::Color;

namespace {

Color Pal(int n) { return Color::Palette(n); }
Color Rgb(int r, int g, int b) { return Color::Rgb(r, g, b); }

// Text placed by its top-left corner.
void TextAt(print::Canvas& c, double x, double y, const std::string& s) {
  c.SetCurrentX(x);
  c.SetCurrentY(y);
  c.Print(s, false);
}

// Places the plot's (0, 0) at (x, y) of the surface.
void MoveOrigin(print::Canvas& c, double x, double y) {
  // The scale's left and top are the coordinates of the surface's corner, hence the minus: with
  // left at -150, plot coordinate 0 lies 150 to the right of the edge.
  c.SetScaleLeft(-x);
  c.SetScaleTop(-y);
}

// The picture box's background (clearing it) on the analysis surface.
void DarkBackground(const Target& t) {
  if (t.box) t.box->SetBackColor(8);
  t.Canvas().Cls();
}

// Fills only while the canvas's fill style is solid, so callers switch to solid before a run of
// dots and back afterwards.
void Dot(print::Canvas& c, double x, double y, double r, Color col) {
  c.SetFillColor(col);
  c.Circle(x, y, r, col);
}

// The list and paper plots' fixed areas.
constexpr double kListSize = 3500, kListHeight = 3550;

}  // namespace

// Pending handlers may run here, between two drawing steps of a plot. lab2 yields on the list and
// paper only; PP04 and PP05 also yield on the analysis surface.
void Target::Events() const {
  if (events)
    events();
  else
    forms::DoEvents();
}

// The box's width is set before it is read back, because cy derives from the width and cx from the
// height. A height of 6000 gives width 6600, cx 3000, cy 2937 and xs 5937; the strip, 0.2 cy wide,
// then ends near 6524, still inside the box. Other surfaces, or a target without a box, get cx =
// cy = 1750, m 87.5 and xs 3500.
DiffGeometry DiffPlotGeometry(const Target& t) {
  DiffGeometry g;
  if (t.surface == Surface::Analysis && t.box) {
    const int16_t H = text::CInt(t.box->Height());
    t.box->SetWidth(static_cast<int>(std::lround(H * 1.1)));
    const int16_t W = text::CInt(t.box->Width());
    g.cx = text::CInt(H / 2.0);
    g.cy = text::CInt(W / 2.0 * 0.89);
  } else {
    g.cx = g.cy = text::CInt(kListSize / 2);
  }
  g.m = g.cy - 0.95 * g.cy;
  g.xs = g.cx + g.cy;
  return g;
}

// The signs are split off and applied as a direction, since Y grows downwards. At scale 5, k is
// 20, so on the list da = 2.5 gives 2.5 / 100 * 1750 * 20 = 875, half of cy, and X = 2625. Larger
// differences are not clipped and land outside the plane.
void DiffPoint(const DiffGeometry& g, int16_t scale, float da, float db, float& X, float& Y) {
  if (scale < 1) scale = 5;
  const float k = 100.0f / static_cast<float>(scale);
  const float fcy = static_cast<float>(g.cy);
  const float fx = std::fabs(da) / 100.0f * fcy * k, fy = std::fabs(db) / 100.0f * fcy * k;
  X = static_cast<float>(da >= 0 ? g.cx + fx : g.cx - fx);
  Y = static_cast<float>(db >= 0 ? g.cy - fy : g.cy + fy);
}

// Both the frame and the sample take their positions from DiffPlotGeometry, so a sample-only call
// matches a frame drawn earlier as long as the box keeps its height. The sample part also needs
// the same `scale` from call to call, or markers on one plane stop being comparable.
void lab2(const Target& t, DiffVars& v, int16_t s, float L1, float a1, float b1, float L2, float a2, float b2,
          int16_t iss) {
  print::Canvas& c = t.Canvas();
  const bool analysis = t.surface == Surface::Analysis;
  const bool paper = t.surface == Surface::Paper;
  if (paper) c.SetFontSize(8);
  c.SetFillStyle(print::kFillTransparent);
  const DiffGeometry g = DiffPlotGeometry(t);
  const double cx = g.cx, cy = g.cy, m = g.m, xs = g.xs;
  const double stripBottom = 2 * cy * 1.012, stripMiddle = cy * 1.012;
  if (analysis) {
    v.centreX = static_cast<int16_t>(cx);
    v.centreY = static_cast<int16_t>(cy);
    v.radius = static_cast<float>(cy * 0.89);
  } else {
    MoveOrigin(c, 150, 800);
    if (!paper) c.SetFontSize(8);
    t.Events();
  }

  if (s == 0 || s == 2) {
    if (analysis) {
      DarkBackground(t);
      c.Circle(cx, cy, 0.9 * cy, Rgb(80, 80, 80));
      c.SetFillStyle(print::kFillSolid);
      Dot(c, cx + 20, m, m, Rgb(230, 230, 0));
      Dot(c, cx + 20, 2 * cy - m, m, Rgb(0, 0, 250));
      Dot(c, cx + cy - m, cy, m, Rgb(250, 0, 0));
      Dot(c, cx - cy + m, cy, m, Rgb(0, 200, 0));
      // Left solid, the strip's box and later circles would be filled with the last dot's colour.
      c.SetFillStyle(print::kFillTransparent);
      c.Line(xs, 0, xs + 0.2 * cy, stripBottom, Pal(0), print::LineKind::Box);
      c.Line(xs + 0.1 * cy, 0, xs + 0.1 * cy, stripBottom, Pal(0));
      c.Line(xs, stripMiddle, xs + 0.2 * cy, stripMiddle, Pal(0));
      // The strip is 2 * 1.012 cy high and the ticks are a tenth of that apart: tick 5 falls on
      // the middle line, tick 10 on the bottom edge.
      for (int k = 1; k <= 10; ++k) {
        const double y = k * cy * 1.012 / 5;
        c.Line(xs + 0.05 * cy, y, xs + 0.15 * cy, y, Pal(0));
      }
      c.SetFontSize(12);
      c.SetForeColor(Pal(0));
      TextAt(c, cx - 140, 90, "+b");
      TextAt(c, cx - 100, 2 * cy - 300, "-b");
      TextAt(c, 150, cy - 150, "-a");
      TextAt(c, 2 * cx - 400, cy - 150, "+a");
      // The strip's captions stand at a fixed x, whatever the box's size.
      TextAt(c, 7200, 100, "+L");
      TextAt(c, 7200, 2 * cy - 250, "-L");
    } else {
      c.Line(cx, 0, cx, 2 * cy, Rgb(200, 200, 200));
      c.Line(cx - cy, cy, cx + cy, cy, Rgb(200, 200, 200));
      c.SetFillStyle(print::kFillSolid);
      Dot(c, cx, m, m, Rgb(230, 230, 0));
      Dot(c, cx, 2 * cy - m, m, Rgb(0, 0, 250));
      Dot(c, cx + cy - m, cy, m, Rgb(250, 0, 0));
      Dot(c, cx - cy + m, cy, m, Rgb(0, 250, 0));
      // Must precede the rings: filled, each larger ring would cover the smaller ones and the
      // axes.
      c.SetFillStyle(print::kFillTransparent);
      for (int i = 1; i <= 5; ++i) c.Circle(cx, cy, i * 0.88 * cy / 5, Rgb(180, 180, 180));
      t.Events();
      c.Line(xs, 0, xs + 0.2 * cy, stripBottom, Pal(0), print::LineKind::Box);
      c.Line(xs + 0.1 * cy, 0, xs + 0.1 * cy, stripBottom, Pal(0));
      c.Line(xs, stripMiddle, xs + 0.2 * cy, stripMiddle, Rgb(200, 200, 200));
      for (int k = 1; k <= 10; ++k) {
        const double y = k * cy * 1.012 / 5;
        c.Line(xs + 0.05 * cy, y, xs + 0.15 * cy, y, Pal(0));
      }
      t.Events();
      c.SetFontSize(paper ? 8 : 9);
      c.SetForeColor(Pal(0));
      TextAt(c, cx - 340, 30, "+b");
      TextAt(c, cx - 310, 2 * cy - 200, "-b");
      TextAt(c, 50, cy - 300, "-a");
      TextAt(c, 2 * cx - 200, cy - 300, "+a");
      TextAt(c, 2 * cx - 300, 100, "+L");
      TextAt(c, 2 * cx - 300, 2 * cy - 250, "-L");
      c.Line(0, 0, 2 * cx, stripBottom, Pal(0), print::LineKind::Box);
      t.Events();
    }
    if (s == 0) return;
  }

  // The sample.
  if (v.scale < 1) v.scale = 5;
  c.SetForeColor(Pal(0));
  if (!analysis) TextAt(c, 150, 200, std::to_string(v.scale));
  const float dL = L2 - L1, da = a2 - a1, db = b2 - b1;
  const float k = 100.0f / static_cast<float>(v.scale);
  float fX = 0, fY = 0;
  DiffPoint(g, v.scale, da, db, fX, fY);
  const double X = fX, Y = fY;
  int16_t radius = 120;
  if (!analysis) {
    if (v.markerSize == 0) v.markerSize = 120;
    radius = v.markerSize;
  }
  c.SetFillColor(paper ? Pal(15) : Pal(0));
  c.SetFillStyle(print::kFillSolid);
  c.Circle(X, Y, radius, paper ? Pal(0) : Pal(12));
  // From here on circles are outlines only, so the lightness mark stays an open ring. The
  // connecting line ends at the marker's centre and crosses its fill; the number is printed later
  // so that it lies on top.
  c.SetFillStyle(print::kFillTransparent);
  c.Line(cx, cy, X, Y, Rgb(140, 140, 140));
  const float lo = std::fabs(dL) * k;
  c.Circle(xs + 0.1 * cy, dL >= 0 ? cy - lo : cy + lo, 50, paper ? Pal(0) : Pal(12));
  v.pointX = static_cast<float>(X);
  v.pointY = static_cast<float>(Y);
  c.SetFontSize(8);
  c.SetFillColor(paper ? Pal(0) : Pal(15));
  c.SetForeColor(paper ? Pal(0) : Pal(15));
  // The offset of 60 is fixed and fits a marker of radius 120, which the analysis surface always
  // has.
  if (analysis || v.markerSize == 120) TextAt(c, X - 60, Y - 60, std::to_string(iss));
  c.SetForeColor(Pal(0));
  if (paper) {
    c.SetFontSize(12);
    t.Events();
    t.Events();
  } else if (!analysis) {
    t.Events();
  }
}

// The curve part draws no frame, so several curves can share one grid: one call with `s` 1 or 3,
// then one with 2 for each further curve. N1 must be at least 2, because the plot is divided into
// N1 - 1 columns.
void PP04(const Target& t, int16_t s, const float* r, int16_t oo, int16_t N1, int16_t DR) {
  print::Canvas& c = t.Canvas();
  const bool analysis = t.surface == Surface::Analysis;
  if (t.surface == Surface::Paper && t.colourFlag == 0) oo = 0;
  c.SetDrawStyle(print::kDrawSolid);
  double w = kListSize, h = kListHeight;
  if (analysis) {
    // The margins of 60 and 50 keep the last grid lines inside the box's edge. Without a box the
    // canvas's own size is used.
    w = text::CInt(t.box ? t.box->Width() - 60.0 : c.state().deviceWidth - 60.0);
    h = text::CInt(t.box ? t.box->Height() - 50.0 : c.state().deviceHeight - 50.0);
  } else {
    MoveOrigin(c, 4050, 800);
  }
  if (s == 1 || s == 3) {
    const Color grid = analysis ? Rgb(100, 100, 100) : Rgb(200, 200, 200);
    if (analysis) DarkBackground(t);
    // Sixteen points span 15 columns, about 233 wide on the list, with 14 inner verticals; 355 is
    // a tenth of the fixed height 3550.
    const double xstep = w / (N1 - 1), ystep = analysis ? h / 10 : 355;
    for (int l = 1; l <= 10; ++l) c.Line(0, l * ystep, w, l * ystep, grid);
    for (int i = 1; i <= N1 - 2; ++i) c.Line(i * xstep, 0, i * xstep, h, grid);
    t.Events();
    if (!analysis) c.Line(0, 0, w, h, Pal(0), print::LineKind::Box);
    if (s == 1) return;
  }
  c.SetDrawStyle(DR);
  if (s == 2 || s == 3) {
    // The pen starts at point 1 even when its value is 0, which puts it on the bottom edge.
    c.SetCurrentX(0);
    c.SetCurrentY(h - h * r[1] / 100);
    for (int i = 2; i <= N1; ++i) {
      // A skipped point does not break the curve: with r[5] at 0 the line runs straight from point
      // 4 to point 6. On the list 25 percent lies at 3550 - 887.5 = 2662.5.
      if (r[i] > 0) c.LineTo((i - 1) * w / (N1 - 1), h - h * r[i] / 100, Pal(oo));
    }
  }
  // The line style stays on the canvas, so a dotted curve would otherwise make later lines dotted.
  c.SetDrawStyle(print::kDrawSolid);
  t.Events();
}

// The limits belong to the smaller size: 14 samples give 90, 15 give 70, 50 give 30.
int StrengthDotRadius(int16_t j) {
  if (j < 15) return 90;
  if (j < 30) return 70;
  if (j < 50) return 50;
  return 30;
}

void PP05(const Target& t, StrengthVars& v, int16_t s, int16_t j, const int16_t* r, int16_t oo, int16_t N1) {
  print::Canvas& c = t.Canvas();
  const bool analysis = t.surface == Surface::Analysis;
  const bool paper = t.surface == Surface::Paper;
  double w = kListSize, h = kListHeight;
  if (analysis) {
    // Every analysis call wipes the box, so a grid from an earlier call with `s` 1 is lost; use 3
    // to get grid and dots together. The list and paper can be drawn in two calls.
    c.Cls();
    c.SetDrawStyle(print::kDrawSolid);
    w = text::CInt(t.box ? t.box->Width() - 60.0 : c.state().deviceWidth - 60.0);
    h = text::CInt(t.box ? t.box->Height() - 50.0 : c.state().deviceHeight - 50.0);
  } else {
    MoveOrigin(c, 7600, 800);
    if (v.scale < 10) v.scale = 20;
    c.SetDrawStyle(print::kDrawSolid);
  }
  if (s == 1 || s == 3) {
    const Color grid = analysis ? Rgb(100, 100, 100) : Rgb(200, 200, 200);
    if (analysis) DarkBackground(t);
    const double xstep = w / (N1 - 1), ystep = analysis ? h / 20 : 177.5;
    for (int l = 1; l <= 20; ++l) c.Line(0, l * ystep, w, l * ystep, grid);
    for (int i = 1; i <= N1 - 2; ++i) c.Line(i * xstep, 0, i * xstep, h, grid);
    if (!analysis) c.Line(0, 0, w, h, Pal(0), print::LineKind::Box);
    if (s == 1) return;
  }
  // `unit` is the height of one percent: 1775 / 20 = 88.75 on the list at scale 20. Dividing by j
  // + 1 leaves a gap at both ends: four samples stand at 700, 1400, 2100 and 2800.
  const double mid = h / 2, unit = mid / v.scale, dx = w / (j + 1);
  const std::string kText = std::to_string(v.scale);
  c.SetFillStyle(print::kFillSolid);
  if (analysis) {
    c.SetFillColor(Pal(oo));
    const int radius = StrengthDotRadius(j);
    for (int i = 1; i <= j; ++i) {
      // The difference is taken from 100 because Y grows downwards: strength 110 gives -10 and, at
      // scale 20 on the list, y = 887.5, above the middle.
      const int16_t d = static_cast<int16_t>(100 - r[i]);
      c.Circle(i * dx, d * unit + mid, radius, Pal(oo));
    }
    const double m100 = text::CInt(h / 2);
    c.Line(0, m100, w, m100, Rgb(220, 0, 0));
    c.SetForeColor(Pal(7));
    TextAt(c, 50, 0, "+" + kText);
    TextAt(c, w - 500, h / 2 - 70, "100");
    TextAt(c, 50, h - 400, "-" + kText);
    // Lines at 10 percent either side of 100; at scale 20 they lie halfway to the edges, at scale
    // 10 on them.
    c.Line(0, 10 * unit + mid, w, 10 * unit + mid, Pal(7));
    c.Line(0, -10 * unit + mid, w, -10 * unit + mid, Pal(7));
    t.Events();
    t.Events();
    return;
  }
  if (v.dotSize == 0) v.dotSize = 50;
  if (!paper) c.SetFillColor(Pal(0));
  for (int i = 1; i <= j; ++i) {
    const int16_t d = static_cast<int16_t>(100 - r[i]);
    const double x = i * dx, y = d * unit + mid;
    // Set again for every dot, as the number step below leaves another fill colour behind.
    c.SetFillColor(paper ? Pal(15) : Pal(0));
    c.Circle(x, y, v.dotSize, paper ? Pal(0) : Pal(12));
    c.SetFontSize(8);
    if (paper) {
      t.Events();
      c.SetFillColor(Pal(0));
      c.SetForeColor(Pal(0));
    } else {
      c.SetFillColor(Pal(15));
      c.SetForeColor(Pal(15));
    }
    if (v.dotSize == 120) TextAt(c, x - 60, y - 60, std::to_string(i));
  }
  c.SetFontSize(8);
  c.SetFillColor(Pal(0));
  // 1775 is half the fixed height 3550, the 100 percent line.
  c.Line(0, 1775, 3500, 1775, Rgb(0, 0, 250));
  c.SetForeColor(Pal(0));
  TextAt(c, 50, paper ? 50 : 0, "+" + kText);
  TextAt(c, 50, 3300, "-" + kText);
  c.Line(0, 10 * unit + mid, w, 10 * unit + mid, Pal(7));
  c.Line(0, -10 * unit + mid, w, -10 * unit + mid, Pal(7));
  if (paper) {
    c.SetFontSize(12);
    t.Events();
    t.Events();
  } else {
    t.Events();
  }
}

}  // namespace NEQCplots
