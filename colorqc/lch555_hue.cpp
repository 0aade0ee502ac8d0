// lch555: the hue sectors on the a*b* chart (equal layout, drawing, moving a handle with the
// mouse) and the counting of the samples by hue sector and strength band.
#include <cmath>
#include <cstdio>

#include "colorqc/lch555.h"
#include "colorqc/neqc.h"
#include "colorqc/neqceval.h"
#include "platform/text/text.h"

using print::Color;

// Spreads s handles evenly over the circle and clears the counts' colours and the group choices.
// With s = 4 the step is 90, so the hue angles are 0, 90, 180 and 270. Handle arrays are used from
// element 1 and hold at most 8 handles. An s below 1 still clears everything but leaves
// SectorCount as it was.
void lch555::gh111(int16_t& s) {
  for (int k = 0; k <= 8; ++k) {
    Label3[k].SetBackColor(0);
    Label10[k].SetBackColor(0);
  }
  BandGroupChoice = 0;
  HueGroupChoice = 0;
  for (int j = 1; j <= 8; ++j) {
    SectorHandleX[static_cast<size_t>(j)] = 0;
    SectorHandleY[static_cast<size_t>(j)] = 0;
    SectorHandleAngle[static_cast<size_t>(j)] = 0;
  }
  if (s < 1) return;
  SectorCount = s;
  SectorHandleRadius = 100;
  SelectedSectorHandle = 0;
  const float step = 360.0f / static_cast<float>(s);
  float h = 0;
  for (int j = 1; j <= s && j <= 8; ++j) {
    // The hue angle is turned into the chart's angle for the position, then turned back for
    // storage. The code relies on TurnAngle undoing itself; 360 is stored as 0 so that sorting
    // puts that handle first.
    float p = TurnAngle(h), r = 100, x = 0, y = 0;
    NEQC::PolarTransform(2, p, r, PlotRadius, PlotCentreX, PlotCentreY, x, y);
    SectorHandleX[static_cast<size_t>(j)] = x;
    SectorHandleY[static_cast<size_t>(j)] = y;
    float back = TurnAngle(p);
    if (back >= 360) back -= 360;
    SectorHandleAngle[static_cast<size_t>(j)] = back;
    h = h + step;
  }
  pkkhh();
}

// Sorts the handles by angle, draws them and writes each sector's limits into Label2, from which
// qcp333 later reads them. Sorting comes first because a sector runs from one handle to the next.
void lch555::P888() {
  if (SectorCount < 1) return;
  const int n = std::min<int>(SectorCount, 8);
  for (int pass = 1; pass <= n; ++pass)
    for (int j = 2; j <= n; ++j)
      if (SectorHandleAngle[static_cast<size_t>(j - 1)] > SectorHandleAngle[static_cast<size_t>(j)]) {
        // Angle, x and y belong to one handle and must be swapped together, or a handle would be
        // drawn away from its angle.
        std::swap(SectorHandleAngle[static_cast<size_t>(j - 1)], SectorHandleAngle[static_cast<size_t>(j)]);
        std::swap(SectorHandleX[static_cast<size_t>(j - 1)], SectorHandleX[static_cast<size_t>(j)]);
        std::swap(SectorHandleY[static_cast<size_t>(j - 1)], SectorHandleY[static_cast<size_t>(j)]);
      }
  print::Canvas& c = Picture1.canvas;
  c.SetFillStyle(print::kFillSolid);
  c.SetFillColor(Color::Palette(0));
  c.Circle(PlotCentreX, PlotCentreY, 50, Color::Palette(0));
  for (int j = 1; j <= n; ++j) {
    const float x = SectorHandleX[static_cast<size_t>(j)], y = SectorHandleY[static_cast<size_t>(j)];
    c.Line(PlotCentreX, PlotCentreY, x, y, Color::Palette(0));
    c.SetFillColor(Color::Palette(7));
    c.Circle(x, y, SectorHandleRadius, Color::Palette(7));
    c.SetFontSize(8);
    c.SetFillColor(Color::Palette(0));
    c.SetCurrentX(x - 40);
    c.SetCurrentY(y - 60);
    c.Print(std::to_string(j), false);
  }
  // Label2[16] holds the centre circle's radius as a percentage of PlotRadius; 30 gives 0.3 of it.
  // The clearing loop below stops at 15 and so keeps this entry.
  const double t = Value(Label2[16]) / 100 * PlotRadius;
  c.SetFillColor(Color::Palette(8));
  c.SetFillStyle(print::kFillTransparent);
  c.Circle(PlotCentreX, PlotCentreY, t, Color::Palette(0));
  c.SetFillStyle(print::kFillTransparent);
  // Sorting may have given the handles new numbers, so an earlier selection could now point to
  // another handle.
  SelectedSectorHandle = 0;
  for (int k = 0; k <= 15; ++k) Label2[k].SetCaption("");
  for (int v = 1; v <= n; ++v) {
    Label2[2 * v - 2].SetCaption(text::Format(SectorHandleAngle[static_cast<size_t>(v)], "##0"));
    // The last sector ends where the first begins. Handles at 20, 110, 200 and 290 give 290 to 20
    // for sector 4, a range across 0 that qcp333 treats separately.
    const float upper = SectorHandleAngle[static_cast<size_t>(v == n ? 1 : v + 1)];
    Label2[2 * v - 1].SetCaption(text::Format(upper, "##0"));
  }
}

// Keeps the position because the click handler receives none.
void lch555::Picture1_MouseMove(int, int, float x, float y) {
  PointerX = x;
  PointerY = y;
}

// Moves a handle with two clicks: the first picks it and paints it in another colour, the second
// sets it down at the angle clicked.
void lch555::Picture1_Click() {
  float p = 0, r = 0;
  float px = PointerX, py = PointerY;
  NEQC::PolarTransform(1, p, r, PlotRadius, PlotCentreX, PlotCentreY, px, py);
  // Mode 1 gives the distance on a scale where 100 is the rim, so clicks up to 3 percent outside
  // it still count.
  if (r > 103) {
    pkkhh();
    return;
  }
  if (SelectedSectorHandle >= 1) {
    // A fixed radius of 100 puts the handle back on the rim, however far from the centre the click
    // was.
    float x = 0, y = 0, radius = 100;
    NEQC::PolarTransform(2, p, radius, PlotRadius, PlotCentreX, PlotCentreY, x, y);
    const size_t i = static_cast<size_t>(SelectedSectorHandle);
    SectorHandleX[i] = x;
    SectorHandleY[i] = y;
    SectorHandleAngle[i] = TurnAngle(p);
    pkkhh();
    return;
  }
  for (int i = 1; i <= SectorCount && i <= 8; ++i) {
    const int16_t hx = text::CInt(SectorHandleX[static_cast<size_t>(i)]);
    const int16_t hy = text::CInt(SectorHandleY[static_cast<size_t>(i)]);
    float a = 0, d = 0;
    // Here the handle is the centre and its own radius the scale, so d up to 100 means the click
    // fell inside its circle. Where circles overlap, the lowest number wins.
    NEQC::PolarTransform(1, a, d, SectorHandleRadius, hx, hy, px, py);
    if (d <= 100) {
      SelectedSectorHandle = static_cast<int16_t>(i);
      print::Canvas& c = Picture1.canvas;
      c.SetFillStyle(print::kFillSolid);
      c.SetFillColor(Color::Palette(0));
      c.Circle(hx, hy, SectorHandleRadius, Color::Palette(0));
      c.SetFillStyle(print::kFillTransparent);
      return;
    }
  }
}

// Counts each readable sample in one sector group and in at most one strength band, and collects
// its number in the matching member strings. The limits come from the label texts, so sector
// limits have the whole degrees that P888 wrote.
void lch555::qcp333() {
  colorqc::AnalysisGlobals& ag = colorqc::AG();
  for (int k = 1; k <= 9; ++k) {
    BandLow[static_cast<size_t>(k)] = static_cast<float>(Value(Label9[2 * k - 2]));
    BandHigh[static_cast<size_t>(k)] = static_cast<float>(Value(Label9[2 * k - 1]));
  }
  // Replaces the label's upper limit so that band 1 is open upwards for values below 10000.
  BandHigh[1] = 10000;
  for (int k = 1; k <= 8; ++k) {
    SectorLow[static_cast<size_t>(k)] = static_cast<float>(Value(Label2[2 * k - 2]));
    SectorHigh[static_cast<size_t>(k)] = static_cast<float>(Value(Label2[2 * k - 1]));
  }
  const float t = static_cast<float>(Value(Label2[16]));
  SectorLow[9] = t;
  for (int k = 1; k <= 9; ++k) {
    SectorPointCount[static_cast<size_t>(k)] = 0;
    BandPointCount[static_cast<size_t>(k)] = 0;
    ag.HueGroupMembers[static_cast<size_t>(k - 1)].clear();
    ag.BandGroupMembers[static_cast<size_t>(k - 1)].clear();
  }
  const int16_t n = SampleCount();
  const int C = std::clamp<int>(CountedSectors, 0, 8);
  // The points in one read; one the read did not bring is read alone.
  std::string points;
  NEQC::ReadHueChartPoints(n, points);
  for (int g = 1; g <= n; ++g) {
    // A sample the evaluation could not read or convert is in no group.
    if (static_cast<size_t>(g) < unreadable_.size() && unreadable_[static_cast<size_t>(g)]) continue;
    float v = 0;
    if (!NEQC::TakeHueChartPoint(points, static_cast<int16_t>(g), PlotPointX, PlotPointY, v))
      NEQC::HueChartPointFile(1, static_cast<int16_t>(g), PlotPointX, PlotPointY, v);
    float p = 0, r = 0, x = PlotPointX, y = PlotPointY;
    NEQC::PolarTransform(1, p, r, PlotRadius, PlotCentreX, PlotCentreY, x, y);
    const float h = TurnAngle(p);
    char code[8];
    // Three digits per sample give the member strings a fixed width; samples 7 and 12 together
    // read 007012.
    std::snprintf(code, sizeof code, "%03d", g % 1000);
    int k = 0;
    // Samples nearer the centre than t skip the hue test, and k stays 0.
    if (r >= t) {
      for (int kk = 1; kk <= C - 1; ++kk)
        if (SectorLow[static_cast<size_t>(kk)] <= h && h < SectorHigh[static_cast<size_t>(kk)]) {
          k = kk;
          break;
        }
      // The last sector may cross 0, so it takes whatever lies outside the gap from its upper to
      // its lower limit. With 290 to 20, hues 300 and 10 belong to it and 100 does not.
      if (k == 0 && C >= 1 && !(h < SectorLow[static_cast<size_t>(C)] && h >= SectorHigh[static_cast<size_t>(C)]))
        k = C;
    }
    // Group 9 takes the centre samples and those no sector claimed, so every sample counted gets a
    // sector group.
    if (k == 0) k = 9;
    SectorPointCount[static_cast<size_t>(k)] += 1;
    ag.HueGroupMembers[static_cast<size_t>(k - 1)] += code;
    // Bands include their lower limit and exclude the upper. A value outside all bands is counted
    // in none, so the band counts can add up to less than the sector counts.
    for (int b = 1; b <= 9; ++b)
      if (BandLow[static_cast<size_t>(b)] <= v && v < BandHigh[static_cast<size_t>(b)]) {
        BandPointCount[static_cast<size_t>(b)] += 1;
        ag.BandGroupMembers[static_cast<size_t>(b - 1)] += code;
        break;
      }
  }
  for (int k = 1; k <= 9; ++k) {
    Label10[k - 1].SetCaption(text::Format(BandPointCount[static_cast<size_t>(k)], "##0"));
    Label3[k - 1].SetCaption(text::Format(SectorPointCount[static_cast<size_t>(k)], "##0"));
  }
  CIE2();
}
