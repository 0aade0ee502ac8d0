// NELIST: the three plots at the top of the report. The preview's plots (lab2, PP04, PP05) and
// their printed twins (lab2b, PP04b, PP05b) are the same routines of NEQCplots, on the preview
// box or on the printer page; the form keeps the scales and marker sizes they read and store.
#include "colorqc/NELIST.h"
#include "colorqc/NEQCplots.h"
#include "platform/print/print.h"

namespace {

void DiffPlot(const NEQCplots::Target& t, int16_t& scale, int16_t& marker, int16_t mode, float L1, float a1,
              float b1, float L2, float a2, float b2, int16_t iss) {
  NEQCplots::DiffVars v;
  v.scale = scale;
  v.markerSize = marker;
  NEQCplots::lab2(t, v, mode, L1, a1, b1, L2, a2, b2, iss);
  scale = v.scale;
  marker = v.markerSize;
}

void StrengthPlot(const NEQCplots::Target& t, int16_t& scale, int16_t& dot, int16_t mode, int16_t count,
                  const int16_t* values, int16_t colour, int16_t columns) {
  NEQCplots::StrengthVars v;
  v.scale = scale;
  v.dotSize = dot;
  NEQCplots::PP05(t, v, mode, count, values, colour, columns);
  scale = v.scale;
  dot = v.dotSize;
}

}  // namespace

void NELIST::lab2(int16_t mode, float L1, float a1, float b1, float L2, float a2, float b2, int16_t iss) {
  DiffPlot(NEQCplots::Target::List(Picture1), DiffScale, MarkerSize, mode, L1, a1, b1, L2, a2, b2, iss);
}

void NELIST::lab2b(int16_t mode, float L1, float a1, float b1, float L2, float a2, float b2, int16_t iss) {
  DiffPlot(NEQCplots::Target::Paper(print::Printer(), ColourFlag), DiffScale, MarkerSize, mode, L1, a1, b1, L2, a2,
           b2, iss);
}

void NELIST::PP04(int16_t mode, const float* values, int16_t colour, int16_t points, int16_t lineStyle) {
  NEQCplots::PP04(NEQCplots::Target::List(Picture1), mode, values, colour, points, lineStyle);
}

void NELIST::PP04b(int16_t mode, const float* values, int16_t colour, int16_t points, int16_t lineStyle) {
  NEQCplots::PP04(NEQCplots::Target::Paper(print::Printer(), ColourFlag), mode, values, colour, points, lineStyle);
}

void NELIST::PP05(int16_t mode, int16_t count, const int16_t* values, int16_t colour, int16_t columns, int16_t) {
  StrengthPlot(NEQCplots::Target::List(Picture1), StrengthScale, DotSize, mode, count, values, colour, columns);
}

void NELIST::PP05b(int16_t mode, int16_t count, const int16_t* values, int16_t colour, int16_t columns, int16_t) {
  StrengthPlot(NEQCplots::Target::Paper(print::Printer(), ColourFlag), StrengthScale, DotSize, mode, count, values,
               colour, columns);
}
