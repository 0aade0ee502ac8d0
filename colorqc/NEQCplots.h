// Module NEQCplots: the batch plots of the analysis forms, drawn on a print::Canvas.
//
//   lab2  colour-difference plot: a*b* difference plane about the reference and a lightness strip
//   PP04  curve plot: a grid and one 16-point curve (percent of the plot height) per call
//   PP05  strength plot: a grid and one dot per sample at its strength in percent of the reference
//
// Each plot is drawn on one of three surfaces, which differ in geometry, colours and sizes:
//   Surface::Analysis  the multi-sample analysis form's picture box: sized from the box, on a dark
//                      background that the frame sets and clears;
//   Surface::List      the result list's preview box: fixed size, origin moved (lab2 to 150, 800;
//                      PP04 to 4050, 800; PP05 to 7600, 800), drawn over what is there;
//   Surface::Paper     the printed report page: the list's geometry with paper colours (white
//                      markers with black rings and numbers, curves black without colours).
// A caller draws the frame once and then one sample per call. The form variables a plot reads and
// stores (scales, marker sizes, the plane's centre and the last point) live in the Vars structs,
// which the caller keeps between calls.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/print/canvas.h"

namespace NEQCplots {

enum class Surface { Analysis, List, Paper };

// Where to draw. `box` is needed on the analysis surface only (its size sets the geometry and its
// background is set); `canvas` defaults to the box's canvas. `events` runs pending window events
// where the plots yield (default: the program's event loop).
struct Target {
  Surface surface = Surface::Analysis;
  print::Canvas* canvas = nullptr;
  forms::PictureBox* box = nullptr;
  std::function<void()> events;
  // Paper only: 0 prints the curves in black.
  int16_t colourFlag = 1;

  static Target Analysis(forms::PictureBox& b) { return Target{Surface::Analysis, &b.canvas, &b, {}, 1}; }
  static Target List(forms::PictureBox& b) { return Target{Surface::List, &b.canvas, &b, {}, 1}; }
  static Target Paper(print::Canvas& c, int16_t colourFlag = 1) { return Target{Surface::Paper, &c, nullptr, {}, colourFlag}; }

  print::Canvas& Canvas() const { return canvas ? *canvas : box->canvas; }
  void Events() const;
};

// Variables of the colour-difference plot.
struct DiffVars {
  // Colour difference reaching cy from the centre (Draw1Scale / DiffScale); below 1 -> 5, stored.
  int16_t scale = 5;
  // Radius of the sample marker on the list and paper (MarkerSize); 0 -> 120, stored. The number
  // is printed only at 120. The analysis surface always uses 120.
  int16_t markerSize = 120;
  // Written by every analysis-surface call: the plane's centre and 100 hue-sector radius units.
  int16_t centreX = 0, centreY = 0;
  float radius = 0;
  // Written by every sample call: the centre of the marker drawn last.
  float pointX = 0, pointY = 0;
};

// Variables of the strength plot.
struct StrengthVars {
  // Strength deviation in percent at the top and bottom edges (Draw2Scale / StrengthScale). The
  // list and paper surfaces replace a value below 10 by 20 (stored); the analysis surface takes
  // it as it is (its caller makes it at least 10).
  int16_t scale = 20;
  // Radius of the dots on the list and paper (DotSize); 0 -> 50, stored; numbers only at 120.
  int16_t dotSize = 50;
};

// Geometry of the colour-difference plot (twips, plot coordinates).
struct DiffGeometry {
  double cx = 0, cy = 0;   // centre; cy is the plane's unit length
  double m = 0;            // radius of the axis-end dots
  double xs = 0;           // left edge of the lightness strip
};
// Works it out; on the analysis surface the box's width is set to 1.1 x its height first.
DiffGeometry DiffPlotGeometry(const Target& t);

// Centre of the sample marker for differences da, db at `scale` (below 1 taken as 5), as a
// sample call places it: +a* right, +b* up, a difference of `scale` reaching cy.
void DiffPoint(const DiffGeometry& g, int16_t scale, float da, float db, float& X, float& Y);

// s 0: the frame only; 2: the frame, then the sample; any other value: the sample only.
// Reference first (L1, a1, b1), sample second; `iss` is the number shown in the marker.
void lab2(const Target& t, DiffVars& v, int16_t s, float L1, float a1, float b1, float L2, float a2, float b2,
          int16_t iss);

// s 1: the grid only; 3: the grid, then the curve; 2: the curve only; other values: nothing.
// `r` holds points 1..N1 (element 0 unused) in percent of the plot height; `oo` the palette colour,
// `DR` the line style (0 solid, 2 dotted). A point of 0 or below (but the first) is passed over.
void PP04(const Target& t, int16_t s, const float* r, int16_t oo, int16_t N1, int16_t DR);

// s 1: the grid only; 3: the grid, then the dots; any other value: the dots only (on the analysis
// surface over a cleared box). `r` holds strengths 1..j (element 0 unused); `oo` the dots' palette
// colour on the analysis surface; `N1` the grid's column count plus one.
void PP05(const Target& t, StrengthVars& v, int16_t s, int16_t j, const int16_t* r, int16_t oo, int16_t N1);
inline void PP05(const Target& t, StrengthVars& v, int16_t s, int16_t j, const std::vector<int16_t>& r, int16_t oo,
                 int16_t N1) {
  PP05(t, v, s, j, r.data(), oo, N1);
}

// Radius of the analysis surface's strength dots for j samples: 90, 70, 50 or 30.
int StrengthDotRadius(int16_t j);

}  // namespace NEQCplots
