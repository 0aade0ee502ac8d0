// NELIST: the report. The redraw `prints` (result list layout) and `prints2` (three
// illuminants), the page frame, the list heading, the result rows with their pass/fail and the
// three-illuminant sample blocks. Each drawing is one routine over a print::Canvas, run on the
// preview and, while printing, on the printer page.
#include <algorithm>
#include <cmath>
#include <limits>

#include "colorqc/NELIST.h"
#include "colorqc/cie.h"
#include "colorqc/neqceval.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace {

// Draws the QC report on the preview and, while PrintFlag is 1, again on the printer page. prints
// is the entry: it hands the block layout to prints2, or draws plots, frame and heading and runs
// pkkhh2 twice, first to plot the samples, then to write their rows. get999(1) must load the
// standard before DrawPageFrame converts it, because the L*a*b* kept there is what the samples are
// plotted against. EvaluateSample leaves its curves and strengths in members that the plots read
// next. Rows and blocks are placed by a negative ScaleTop and drawn from y = 0.
constexpr int kBlack = 0, kLightBlue = 9, kLightGreen = 10, kLightRed = 12;

// Caption modes 0 and 1 take their text from the catalogue; every other value gives the built-in
// English.
bool English() { return colorqc::G().CaptionMode != 0 && colorqc::G().CaptionMode != 1; }

// A caption of the catalogue, or its built-in English text.
std::string CaptionText(int16_t record, const char* english) { return English() ? english : VBDATM::Caption(record); }

void TextAt(print::Canvas& c, double x, double y, const std::string& s) {
  c.SetCurrentX(x);
  c.SetCurrentY(y);
  c.Print(s);
}

// The step of a column grid: (width - 440) / parts - 1, divided in double precision, kept single.
float Step(int32_t width, int parts) { return static_cast<float>((width - 440) / static_cast<double>(parts) - 1.0); }
// The x of grid rule k, counted from the box's left edge at 150. With a width of 11400 and 15
// parts the step is 10960 / 15 - 1 = 729.67, so rule 15 falls at 11095, just inside the right edge
// at 11100.
float RuleX(int k, float step) { return static_cast<float>(k) * step + 150.0f; }

}  // namespace

int16_t NELIST::StrengthEntry(float strength) {
  // Only NaN differs from itself, and it is stored as 0. The clamp has to come before the cast,
  // since converting a double outside the 16-bit range is undefined. With the default rounding
  // mode 98.5 becomes 98 and 99.5 becomes 100; 40000 is held to 32767.
  if (!(strength == strength)) return 0;
  const double v = std::nearbyint(static_cast<double>(strength));
  return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

namespace {

// Differences by the station's formula, standard first; the CMC terms are the weighted ones.
void Difference(float L1, float a1, float b1, float L2, float a2, float b2, float& dL, float& da, float& db,
                float& C1, float& C2, float& h1, float& h2, float& dC, float& dH, float& dE) {
  // The plain difference always runs first because its C1, C2, h1 and h2 are inputs of the CMC
  // call. Under formulas 0 and 3 that call then takes over dE, dL, dC and dH, while da and db stay
  // as the plain difference left them.
  const int16_t formula = colorqc::G().DifferenceFormula;
  cie::ColourDifference(L1, a1, b1, L2, a2, b2, dL, da, db, C1, C2, h1, h2, dC, dH, dE, formula);
  if (formula == 0 || formula == 3) cie::CmcDifference(L1, a1, b1, C1, h1, L2, a2, b2, C2, h2, dE, dL, dC, dH, formula);
}

}  // namespace

// Beyond dE 0.2 the description is worded by NEQC (empty up to 0.3).

std::string NELIST::ShadeRemark(float hStd, float cStd, float hSmp, float cSmp, float strength, float dE) {
  std::string remark = CaptionText(1245, "Near");
  if (dE > 0.2f) {
    // The description call also takes plot geometry. Its x, y and angle are local and dropped
    // here; only the remark is kept. A dE of exactly 0.2f, or NaN, does not get this far and keeps
    // the "near" text.
    int16_t cx = 100, cy = 100;
    float scale = 50.0f, x = 0, y = 0, angle = 0;
    NEQC::ShadeDescription(cx, cy, NEQC::PlotAngle(hStd), cStd, NEQC::PlotAngle(hSmp), cSmp, scale, x, y, angle,
                           strength, dE, remark);
  }
  return remark;
}

namespace {

// The three value captions of a column mode (empty outside 0..3).
void ValueCaptions(int16_t mode, std::string out[3]) {
  static const char* captions[4][3] = {
      {"DL*", "Da*", "Db*"}, {"DL*", "Dc*", "Dh*"}, {"L*", "a*", "b*"}, {"L*", "c*", "h*"}};
  for (int k = 0; k < 3; ++k) out[k] = mode >= 0 && mode <= 3 ? captions[mode][k] : "";
}

// A curve with at least one point above 0 (a sample past the end of the selection reads as zeros).
bool Measured(const std::array<float, 17>& curve) {
  // Element 0 is unused in these curves, so the search starts at 1. A NaN point does not count as
  // measured, because the comparison with 0 is false.
  return std::any_of(curve.begin() + 1, curve.end(), [](float v) { return v > 0; });
}

// Resets a flag on every way out of the scope.
struct ClearOnExit {
  int16_t& flag;
  ~ClearOnExit() { flag = 0; }
};

}  // namespace

// --- the page frame ----------------------------------------------------------------------------

void NELIST::DrawPageFrame() {
  // Converts the standard once and keeps the result in FrameL, FrameA and FrameB, so that both
  // surfaces show the same numbers and the callers can use them afterwards as the standard.
  // StandardCurve and the illuminant in G() must be set before the call.
  colorqc::Shared& g = colorqc::G();
  float L = 0, a = 0, b = 0, C = 0, h = 0;
  // Without weighting tables the standard has no values: the frame shows zeros.
  cie::ReflectanceToLab(StandardCurve.data() + 1, 16, L, a, b, C, h);
  FrameL = L;
  FrameA = a;
  FrameB = b;
  if (g.IlluminantIndex < 1) g.IlluminantIndex = 6;
  FrameOn(Preview(), false);
  if (PrintFlag == 1) FrameOn(Paper(), true);
}

// Draws everything above the sample rows in page coordinates: title, batch box, the standard's row
// and swatch. The batch cells are read from the Label2 captions, so get999(1) has to fill them
// first.
void NELIST::FrameOn(print::Canvas& c, bool printer) {
  const colorqc::Shared& g = colorqc::G();
  const std::string tolerance = CaptionText(1234, "Tolerance"), observer = CaptionText(1235, "V-Angle"),
                    illuminant = CaptionText(1236, "Illuminants"), formula = CaptionText(1237, "Formula"),
                    standard = CaptionText(1238, "Sample   L*"), code = CaptionText(1239, "Code"),
                    remark1 = CaptionText(1240, "REMARK"), remark2 = CaptionText(1241, "REMARK"),
                    year = CaptionText(1242, "YY"), month = CaptionText(1243, "MM"), day = CaptionText(1244, "DD");
  float L = FrameL, a = FrameA, b = FrameB, C = 0, h = 0;
  cie::ChromaHue(a, b, C, h);
  // Modes 1 and 3 show the standard as c* and h*, the other modes as a* and b*. The same flag
  // picks the two headings further down, so values and headings stay in step.
  const bool chroma = ColumnMode == 1 || ColumnMode == 3;
  const float first = chroma ? C : a, second = chroma ? h : b;
  const forms::Color header = Tint(kLightBlue), value = Tint(kLightRed), black = forms::QBColor(kBlack);
  const double right = PageWidth - 300;

  c.SetFontSize(12);
  c.SetFillColor(black);
  // Rows, blocks and the list heading leave ScaleTop at their own offset. Without this reset a
  // redraw would place the frame relative to the last row drawn.
  c.SetScaleLeft(0);
  c.SetScaleTop(0);
  // Title: the three-illuminant layout writes it in black, the list in the colour in force.
  if (ReportLayout > 0) c.SetForeColor(black);
  const int t = TitleChoice >= 0 && TitleChoice <= 5 ? TitleChoice : 0;
  TextAt(c, CaptionNumber(Label2[32].Caption()), 400, text::Trim(Text1[t].Text()));
  // Batch header box.
  c.Line(150, 4600, right, 5400, black, print::LineKind::Box);
  // These two rules start at 5000, halfway down the box, because the code heading above spans the
  // three cells of Label2(2), (3) and (4). The rules from 4400 on run the full height.
  c.Line(3000, 5000, 3000, 5400, black);
  c.Line(3700, 5000, 3700, 5400, black);
  c.Line(150, 5000, right, 5000, black);
  for (double x : {4400.0, 6600.0, 8600.0, 9400.0, 10200.0}) c.Line(x, 4600, x, 5400, black);
  // The page's lower edge, on the long preview of the three-illuminant layout.
  if (ReportLayout > 0 && !printer)
    for (double y : {15400.0, 15500.0, 15600.0}) c.Line(0, y, 11400, y, black);
  c.SetForeColor(header);
  const std::pair<double, int> cells[] = {{300, 2},  {3100, 3},  {3800, 4},  {4500, 7},
                                          {6700, 8}, {8750, 11}, {9700, 13}, {10550, 15}};
  for (const auto& [x, label] : cells) TextAt(c, x, 5100, text::Trim(Label2[label].Caption()));
  // The standard's row and its swatch.
  c.SetForeColor(black);
  c.Line(1300, 5600, right, 6400, black, print::LineKind::Box);
  c.Line(1300, 6000, right, 6000, black);
  int16_t red = 0, green = 0, blue = 0;
  // A copy goes to the conversion, so L still holds the value printed below whatever the call does
  // with its argument.
  float Ls = L;
  cie::LabToScreenRgb(Ls, a, b, red, green, blue);
  c.Line(150, 5600, 1200, 6400, forms::RGB(red, green, blue), print::LineKind::FilledBox);
  // Each entry holds the x of the rule, the x of its caption and a pointer to the caption text;
  // the strings are locals of this routine and outlive the loop.
  const std::pair<double, std::pair<double, const std::string*>> rules[] = {
      {9900, {9950, &tolerance}}, {8900, {8950, &observer}}, {7400, {7550, &illuminant}}, {5400, {5950, &formula}}};
  for (const auto& [x, cap] : rules) {
    c.Line(x, 5600, x, 6400, black);
    TextAt(c, cap.first, 5650, *cap.second);
  }
  TextAt(c, 1550, 5650, standard);
  c.Line(3000, 5600, 3000, 6400, black);
  c.Line(4200, 5600, 4200, 6400, black);
  TextAt(c, 3550, 5650, chroma ? "c*" : "a*");
  TextAt(c, 4750, 5650, chroma ? "h*" : "b*");
  const std::pair<double, const std::string*> heads[] = {{2000, &code},  {5100, &remark1}, {7100, &remark2},
                                                         {8900, &year},  {9700, &month},   {10500, &day}};
  for (const auto& [x, s] : heads) TextAt(c, x, 4650, *s);
  c.SetForeColor(value);
  TextAt(c, 1950, 6100, text::Format(L, "##0.0"));
  TextAt(c, 3350, 6100, text::Format(first, "##0.0"));
  TextAt(c, 4550, 6100, text::Format(second, "##0.0"));
  c.SetForeColor(header);
  TextAt(c, 5900, 6100, FormulaCaption);
  // The name follows the illuminant in force: prints sets it from position 4 of ReportIlluminants,
  // prints2 from position 1.
  TextAt(c, 7900, 6100, IlluminantName(g.IlluminantIndex));
  TextAt(c, 9250, 6100, ObserverCaption);
  TextAt(c, 10300, 6100, text::Format(DeTolerance, "##0.0"));
}

// --- the result list ---------------------------------------------------------------------------

// The scales from their captions, then the empty a*b* chart, curve and strength plots on the
// screen and, when printing, on the paper.
void NELIST::PlotFrames() {
  // The scales are taken from the captions on each redraw. lab2 and PP05 write the scale and
  // marker sizes back to the form, so the printed twins below start from the values the preview's
  // plots left.
  DiffScale = CaptionNumber(Label2[35].Caption());
  StrengthScale = CaptionNumber(Label2[37].Caption());
  Picture1.Cls();
  lab2(0, 0, 0, 0, 0, 0, 0, 0);
  PP04(1, StandardCurve.data(), 9, 16, 0);
  PP05(1, 0, SampleStrengths.data(), 0, 30, 0);
  if (PrintFlag == 1) {
    lab2b(0, 0, 0, 0, 0, 0, 0, 0);
    PP04b(1, StandardCurve.data(), 9, 16, 0);
    PP05b(1, 0, SampleStrengths.data(), 0, 30, 0);
    Paper().SetFontSize(12);
  }
}

void NELIST::prints() {
  // DoEvents further down can run an event handler in the middle of a report. If that handler asks
  // for a redraw, it returns here at once and does not draw into the unfinished page.
  if (ReportBusy == 1) return;
  ReportBusy = 1;
  ClearOnExit done{ReportBusy};   // a redraw that fails never blocks the next one
  colorqc::Shared& g = colorqc::G();
  if (ReportLayout > 0) {
    prints2();
    // Clearing the flag makes the next redraw of this layout go to the preview only, unless
    // printing is asked for again.
    PrintFlag = 0;
    return;
  }
  g.IlluminantIndex = ReportIlluminants[4];
  PlotFrames();
  std::string none;
  get999(1, 0, none);
  DrawPageFrame();
  HeadingOn(Preview(), false);
  if (PrintFlag == 1) HeadingOn(Paper(), true);
  ReportPass = 1;
  // Pass 0 adds the samples to the plots, pass 1 writes the rows. Both need the standard's values
  // that DrawPageFrame has just stored.
  pkkhh2(0, FrameL, FrameA, FrameB);
  pkkhh2(1, FrameL, FrameA, FrameB);
}

void NELIST::HeadingOn(print::Canvas& c, bool printer) {
  const forms::Color black = forms::QBColor(kBlack);
  c.SetScaleLeft(0);
  // Moves the origin so that y = 0 lies 6600 down the page. The heading is 400 high and ends at
  // 7000, where pkkhh2 puts the first row. The font size is the 12 points that FrameOn set.
  c.SetScaleTop(-6600);
  c.Line(150, 0, PageWidth - 300, 400, black, print::LineKind::Box);
  const float w = Step(PageWidth, 15);
  // The missing rules make wide columns: 1 to 3 holds the name, 9 to 13 the remark and 13 to 15
  // the verdict. RowOn uses the same list, and the two must change together for the columns to
  // line up.
  for (int k : {1, 3, 4, 5, 6, 7, 8, 9, 13, 15}) c.Line(RuleX(k, w), 0, RuleX(k, w), 400, black);
  std::string values[3];
  ValueCaptions(ColumnMode, values);
  const std::pair<double, std::string> captions[] = {
      {230, CaptionText(1260, "NO.")},      {1300, CaptionText(1261, "Name")}, {2520, values[0]},
      {3230, values[1]},                {3950, values[2]},             {4600, CaptionText(1262, "M.")},
      {5350, CaptionText(1263, "D. %")},    {6090, CaptionText(1264, "DE")},
      {printer ? 7800.0 : 8000.0, CaptionText(1265, "Describe")},
      {printer ? 9900.0 : 10000.0, CaptionText(1266, "pass/fail")}};
  c.SetForeColor(black);
  for (const auto& [x, s] : captions) TextAt(c, x, 70, s);
}

bool NELIST::EvaluateSample(int16_t n, float SS, std::string& name, float& L, float& a, float& b, float& C, float& h,
                            float& M, float& strength) {
  const bool read = get999(2, n, name);
  // The checks run in this order and stop at the first failure, so an empty or all-zero curve is
  // not converted. The outputs keep the caller's starting values when one of the first two checks
  // fails.
  const bool usable = read && Measured(SampleCurve) && cie::ReflectanceToLab(SampleCurve.data() + 1, 16, L, a, b, C, h);
  if (usable) {
    // The two K/S curves handed over here are the ones the callers plot next with PP04, so a
    // sample has to be evaluated before its curve is drawn.
    NEQC::CurveShapeIndex(StandardCurve.data() + 1, SampleCurve.data() + 1, StandardKsCurve.data() + 1,
                          SampleKsCurve.data() + 1, M);
    float sum = 0;
    NEQC::StrengthSum(SampleCurve.data() + 1, sum);
    // Strength is a percentage of the standard's sum: a sample sum of 11 against SS = 10 gives
    // 110. Both callers return early unless SS is above 0, so the division is by a positive
    // number.
    strength = sum / SS * 100.0f;
  }
  // A sample that cannot be read or converted has no strength either.
  SampleStrengths[static_cast<size_t>(n)] = usable ? StrengthEntry(strength) : 0;
  return usable;
}

// One pass over the selected samples with the given L*a*b* as the standard. Pass 0 plots each
// usable sample and, after the loop, the standard's curve and the strengths; any other pass writes
// one row per sample, usable or not.
void NELIST::pkkhh2(int16_t pass, float L, float a, float b) {
  ReportPass = 1;
  // P is the row position on paper and Q the one on the preview. They part at the first page
  // break, since the preview is one long page.
  int32_t P = -7000, Q = -7000;
  float SS = 0;
  NEQC::StrengthSum(StandardCurve.data() + 1, SS);
  // Written as a negation so that a NaN sum is turned away along with zero and negative ones. The
  // frame then stands without samples.
  if (!(SS > 0)) return;
  // The layouts report the first 500 samples of a selection.
  const int n = std::min<int>(CaptionNumber(Label2[9].Caption()), kMaxSamples);
  for (int i = 1; i <= n; ++i) {
    std::string name;
    float L2 = 0, a2 = 0, b2 = 0, C2 = 0, h2 = 0, M = 0, strength = 0;
    const bool usable = EvaluateSample(static_cast<int16_t>(i), SS, name, L2, a2, b2, C2, h2, M, strength);
    float dL = 0, da = 0, db = 0, C1 = 0, h1 = 0, dC = 0, dH = 0, dE = 0;
    if (usable) Difference(L, a, b, L2, a2, b2, dL, da, db, C1, C2, h1, h2, dC, dH, dE);
    if (pass == 0) {
      // An unusable sample is left off the difference and curve plots, but its entry in
      // SampleStrengths is already 0, so the strength plot keeps its position.
      if (!usable) continue;
      lab2(1, L, a, b, L2, a2, b2, static_cast<int16_t>(i));
      PP04(2, SampleKsCurve.data(), 10, 16, 2);
      if (PrintFlag == 1) {
        lab2b(1, L, a, b, L2, a2, b2, static_cast<int16_t>(i));
        PP04b(2, SampleKsCurve.data(), 10, 16, 2);
      }
      continue;
    }
    // Emptied for each sample so that one without values shows blanks after its number and name,
    // not the previous sample's results.
    for (auto& cell : ResultRowCells) cell.clear();
    ResultRowCells[0] = std::to_string(i);
    ResultRowCells[1] = name;
    if (usable) {
      // Mode 0 keeps these starting values, dL, da and db. Modes 2 and 3 show the sample's own
      // coordinates instead of differences, but dE and the verdict are still taken against the
      // standard.
      float v1 = dL, v2 = da, v3 = db;
      if (ColumnMode == 1) {
        v2 = dC;
        v3 = dH;
      } else if (ColumnMode == 2 || ColumnMode == 3) {
        v1 = L2;
        v2 = ColumnMode == 2 ? a2 : C2;
        v3 = ColumnMode == 2 ? b2 : h2;
      }
      const std::string remark = ShadeRemark(h1, C1, h2, C2, strength, dE);
      ResultRowCells[2] = text::Format(v1, "##0.0");
      ResultRowCells[3] = text::Format(v2, "##0.0");
      ResultRowCells[4] = text::Format(v3, "##0.0");
      ResultRowCells[5] = text::Format(M, "0.00");
      ResultRowCells[6] = text::Format(strength, "000.0");
      ResultRowCells[7] = text::Format(dE, "#0.00");
      ResultRowCells[8] = remark;
      // A dE equal to the tolerance passes. The unrounded value is compared, so with a tolerance
      // of 1.0 a dE of 1.004 is shown as 1.00 and still fails.
      ResultRowCells[9] = dE > DeTolerance ? "Fail" : "pass";
    }
    PPRRR(P, Q);
    P -= 400;
    Q -= 400;
    // The first page starts at -7000 and takes 21 rows: after the 21st, P is -15400 and below the
    // limit. Later pages start at -800 and take 36, as -800 - 36 * 400 = -15200.
    if (PrintFlag == 1 && P < -15100) {
      Paper().NewPage();
      P = -800;
    }
    if (Q < -60000) Q = -60000;
  }
  if (pass == 0) {
    // Drawn after the loop so that the standard's curve lies over those of the samples, and
    // because the strength plot needs the whole array filled.
    PP04(2, StandardKsCurve.data(), 12, 16, 0);
    PP05(3, static_cast<int16_t>(n), SampleStrengths.data(), 9, 30, 0);
    if (PrintFlag == 1) {
      PP04b(2, StandardKsCurve.data(), 12, 16, 0);
      PP05b(3, static_cast<int16_t>(n), SampleStrengths.data(), 9, 30, 0);
    }
  }
  forms::app().DoEvents();
}

// Both curves are converted under the illuminant in G(), so prints2 sets it before each call. dE
// is set whatever the column mode; a mode outside 0 to 3 leaves the three values alone and still
// returns true.
bool NELIST::juuup(float& first, float& second, float& third, float& dE) {
  float L1 = 0, a1 = 0, b1 = 0, C1 = 0, h1 = 0, L2 = 0, a2 = 0, b2 = 0, C2 = 0, h2 = 0;
  if (!cie::ReflectanceToLab(StandardCurve.data() + 1, 16, L1, a1, b1, C1, h1)) return false;
  if (!cie::ReflectanceToLab(SampleCurve.data() + 1, 16, L2, a2, b2, C2, h2)) return false;
  float dL = 0, da = 0, db = 0, dC = 0, dH = 0;
  Difference(L1, a1, b1, L2, a2, b2, dL, da, db, C1, C2, h1, h2, dC, dH, dE);
  switch (ColumnMode) {
    case 0: first = dL; second = da; third = db; break;
    case 1: first = dL; second = dC; third = dH; break;
    case 2: first = L2; second = a2; third = b2; break;
    case 3: first = L2; second = C2; third = h2; break;
    default: break;
  }
  return true;
}

// The first argument is the row's top on paper, the second its top on the preview.
void NELIST::PPRRR(int32_t ja, int32_t jab) {
  RowOn(Preview(), jab);
  if (PrintFlag == 1) RowOn(Paper(), ja);
}

void NELIST::RowOn(print::Canvas& c, int32_t top) {
  const forms::Color black = forms::QBColor(kBlack);
  c.SetFillStyle(print::kFillTransparent);
  c.SetScaleLeft(0);
  c.SetScaleTop(top);
  c.Line(150, 0, PageWidth - 300, 400, black, print::LineKind::Box);
  c.SetFontSize(12);
  const float s = Step(PageWidth, 15);
  for (int k : {1, 3, 4, 5, 6, 7, 8, 9, 13, 15}) c.Line(RuleX(k, s), 0, RuleX(k, s), 400, black);
  static const double xs[10] = {400, 1000, 2470, 3180, 3880, 4700, 5300, 6090, 7000, 10000};
  static const int colours[10] = {kBlack,     kLightBlue, kLightGreen, kLightGreen, kLightGreen,
                                  kLightBlue, kLightBlue, kLightBlue,  kLightBlue,  kLightBlue};
  for (int k = 0; k < 10; ++k) {
    int colour = colours[k];
    // Anything but "pass" selects red; for a sample without values the cell is empty, so nothing
    // shows.
    if (k == 9 && ResultRowCells[9] != "pass") colour = kLightRed;
    c.SetForeColor(Tint(colour));
    TextAt(c, xs[k], 100, ResultRowCells[static_cast<size_t>(k)]);
  }
}

// --- the three-illuminant layout ---------------------------------------------------------------

void NELIST::prints2() {
  colorqc::Shared& g = colorqc::G();
  PlotFrames();
  g.IlluminantIndex = ReportIlluminants[1];
  std::string none;
  get999(1, 0, none);
  DrawPageFrame();
  const float Ls = FrameL, as = FrameA, bs = FrameB;
  // As in pkkhh2, P is the paper position and Q the preview's. A block is 1600 high and the step
  // is 1900, which leaves a gap of 300.
  int32_t P = -6700, Q = -6700;
  float SS = 0;
  NEQC::StrengthSum(StandardCurve.data() + 1, SS);
  if (!(SS > 0)) return;
  const int n = std::min<int>(CaptionNumber(Label2[9].Caption()), kMaxSamples);
  ReportPass = 1;
  while (ReportPass <= 2) {
    for (int i = 1; i <= n; ++i) {
      std::string name;
      float L = 0, a = 0, b = 0, C = 0, h = 0, M = 0, strength = 0;
      // In pass 2 the loop below changes the illuminant, so L, a and b here may belong to the
      // third one. That pass uses only the name, M, strength and usable flag from this call.
      const bool usable = EvaluateSample(static_cast<int16_t>(i), SS, name, L, a, b, C, h, M, strength);
      if (ReportPass == 1) {
        if (!usable) continue;
        lab2(1, Ls, as, bs, L, a, b, static_cast<int16_t>(i));
        PP04(2, SampleKsCurve.data(), 10, 16, 2);
        if (PrintFlag == 1) {
          lab2b(1, Ls, as, bs, L, a, b, static_cast<int16_t>(i));
          PP04b(2, SampleKsCurve.data(), 10, 16, 2);
          Paper().SetFontSize(12);
          forms::app().DoEvents();
        }
        continue;
      }
      std::string remark;
      for (int r = 1; r <= 3; ++r) {
        g.IlluminantIndex = ReportIlluminants[static_cast<size_t>(r)];
        float* T = IlluminantResults[r];
        // When the sample is unusable juuup is skipped and T keeps older numbers; the false flag
        // is what stops BlockTextsOn from showing them.
        ResultValid[static_cast<size_t>(r)] = usable && juuup(T[1], T[2], T[3], T[4]);
        if (r != 1 || !ResultValid[1]) continue;
        float L1 = 0, a1 = 0, b1 = 0, C1 = 0, h1 = 0, L2 = 0, a2 = 0, b2 = 0, C2 = 0, h2 = 0;
        // juuup does not hand back chroma and hue, so both curves are converted again while the
        // first illuminant is still set. The block's single remark describes the shade under that
        // illuminant only, and stays empty when its result is not valid.
        cie::ReflectanceToLab(StandardCurve.data() + 1, 16, L1, a1, b1, C1, h1);
        cie::ReflectanceToLab(SampleCurve.data() + 1, 16, L2, a2, b2, C2, h2);
        remark = ShadeRemark(h1, C1, h2, C2, strength, T[4]);
      }
      PPRRREE(P, Q, static_cast<int16_t>(i), name, remark, strength, M);
      P -= 1900;
      Q -= 1900;
      // Four blocks fit on the first page: -6700 - 4 * 1900 = -14300 passes the limit. Later pages
      // start at -800 and take eight.
      if (P < -14200 && PrintFlag == 1) {
        P = -800;
        Paper().NewPage();
      }
      if (Q < -60000) Q = -60000;
    }
    if (ReportPass == 1) {
      PP04(2, StandardKsCurve.data(), 12, 16, 0);
      PP05(3, static_cast<int16_t>(n), SampleStrengths.data(), 9, 30, 0);
      if (PrintFlag == 1) {
        PP04b(2, StandardKsCurve.data(), 12, 16, 0);
        PP05b(3, static_cast<int16_t>(n), SampleStrengths.data(), 9, 30, 0);
        Paper().SetFontSize(12);
        forms::app().DoEvents();
      }
    }
    forms::app().DoEvents();
    ++ReportPass;
  }
}

// Draws one sample block with its top at ja on paper and at jab on the preview. The results come
// from IlluminantResults and ResultValid, which prints2 must fill first; dd receives the strength
// and mm the index M.
void NELIST::PPRRREE(int32_t ja, int32_t jab, int16_t jnn, const std::string& NAM, const std::string& qzb, float dd,
                     float mm) {
  PageWidth = 11400;
  print::Canvas& v = Preview();
  v.SetScaleLeft(0);
  v.SetScaleTop(jab);
  if (PrintFlag == 1) {
    print::Canvas& p = Paper();
    p.SetScaleLeft(0);
    p.SetScaleTop(ja);
    p.SetFillStyle(print::kFillTransparent);
    p.SetFontSize(12);
    BlockGridOn(p);
  }
  v.SetFillStyle(print::kFillTransparent);
  BlockGridOn(v);
  v.SetFontSize(12);
  BlockTextsOn(v, false, jnn, NAM, qzb, dd, mm);
  if (PrintFlag == 1) {
    print::Canvas& p = Paper();
    p.SetFontSize(12);
    p.SetForeColor(forms::QBColor(kBlack));
    forms::app().DoEvents();
    BlockTextsOn(p, true, jnn, NAM, qzb, dd, mm);
  }
}

void NELIST::BlockGridOn(print::Canvas& c) {
  const forms::Color black = forms::QBColor(kBlack);
  c.Line(150, 0, 9270, 1600, black, print::LineKind::Box);
  c.Line(9450, 0, PageWidth - 300, 1600, black, print::LineKind::Box);
  for (double y : {400.0, 800.0, 1200.0}) c.Line(150, y, 9270, y, black);
  const float s = Step(PageWidth, 12);
  // With 12 parts the step is 912.33, so rule 10 falls at 9273, next to the left box's edge at
  // 9270. Rule 9 is left out, which gives the sample's texts one wide cell from rule 8 on.
  for (int k : {2, 3, 4, 5, 6, 7, 8, 10}) c.Line(RuleX(k, s), 0, RuleX(k, s), 1600, black);
}

void NELIST::BlockTextsOn(print::Canvas& c, bool printer, int16_t jnn, const std::string& NAM,
                          const std::string& qzb, float dd, float mm) {
  std::string values[3];
  ValueCaptions(ColumnMode, values);
  // Each entry is x, then y and text. The first six head the columns of the result table, and the
  // last four stand one above the other beside it, at 100, 500, 900 and 1300.
  const std::pair<double, std::pair<double, std::string>> heads[] = {
      {450, {100, CaptionText(1246, "Illuminants")}}, {2250, {100, values[0]}},
      {3150, {100, values[1]}},                   {4050, {100, values[2]}},
      {4960, {100, CaptionText(1247, "DE")}},         {5610, {100, CaptionText(1248, "Pass/Fail")}},
      {6700, {100, CaptionText(1249, "NAME")}},       {6700, {500, CaptionText(1250, "M.")}},
      {6570, {900, CaptionText(1251, "Strength")}},   {6530, {1300, CaptionText(1252, "Describe")}}};
  c.SetForeColor(forms::QBColor(kBlack));
  for (const auto& [x, yt] : heads) {
    c.SetForeColor(forms::QBColor(kBlack));
    TextAt(c, x, yt.first, yt.second);
  }
  c.SetForeColor(Tint(kLightBlue));
  TextAt(c, 10200, 500, std::to_string(jnn));
  TextAt(c, 7600, 100, NAM);
  TextAt(c, 7860, 500, text::Format(mm, "##0.##"));
  TextAt(c, 7860, 900, text::Format(dd, "##0.#"));
  TextAt(c, 7500, 1300, qzb);
  for (int r = 1; r <= 3; ++r) {
    // Illuminants 1 to 3 land at 500, 900 and 1300, one in each 400-high line under the headings.
    const double y = 100 + 400 * r;
    const float* T = IlluminantResults[r];
    const bool valid = ResultValid[static_cast<size_t>(r)];
    c.SetForeColor(forms::QBColor(kBlack));
    TextAt(c, 450, y, IlluminantName(ReportIlluminants[static_cast<size_t>(r)]));
    c.SetForeColor(Tint(kLightGreen));
    for (int k = 1; k <= 3; ++k) TextAt(c, 2150 + 900 * (k - 1), y, valid ? text::Format(T[k], "##0.##") : "");
    c.SetForeColor(Tint(printer ? kLightBlue : kLightGreen));
    TextAt(c, 4860, y, valid ? text::Format(T[4], "##0.##") : "");
    // The same strict comparison as in the list, made separately for each illuminant, so one
    // sample can pass under one and fail under another.
    const std::string verdict = !valid ? "" : (T[4] > DeTolerance ? "Fail" : "pass");
    c.SetForeColor(Tint(verdict == "pass" ? kLightBlue : kLightRed));
    TextAt(c, 5690, y, verdict);
  }
}
