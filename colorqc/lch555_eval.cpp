// lch555: the evaluation of the batch (grid, charts, hue-chart points, report copy), the group
// evaluation, the ranking by difference, the largest pair and central sample of the batch and the
// group statistics.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "colorqc/cie.h"
#include "colorqc/lch555.h"
#include "colorqc/neqc.h"
#include "colorqc/neqceval.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

std::string Mask(float v, const char* mask) { return text::Format(v, mask); }

}  // namespace

// --- the charts on Picture1 -------------------------------------------------------------

void lch555::lab2(int16_t s, float L1, float a1, float b1, float L2, float a2, float b2, int16_t iss) {
  // The chart routine works on a copy of the form's chart state, so the scale and pointer values
  // go in before the call and everything it may change comes back after it. RunEvaluation depends
  // on the last two: PlotPointX and PlotPointY must hold the current sample's point when it is
  // written to the chart point file.
  NEQCplots::DiffVars v;
  v.scale = Draw1Scale;
  v.pointX = PlotPointX;
  v.pointY = PlotPointY;
  NEQCplots::lab2(NEQCplots::Target::Analysis(Picture1), v, s, L1, a1, b1, L2, a2, b2, iss);
  Draw1Scale = v.scale;
  PlotCentreX = v.centreX;
  PlotCentreY = v.centreY;
  PlotRadius = v.radius;
  PlotPointX = v.pointX;
  PlotPointY = v.pointY;
}

void lch555::PP04(int16_t s, const NEQCbatch::Curve& r, int16_t oo, int16_t N1, int16_t DR) {
  NEQCplots::PP04(NEQCplots::Target::Analysis(Picture1), s, r.data(), oo, N1, DR);
}

void lch555::PP05(int16_t s, int16_t j, const std::vector<int16_t>& r, int16_t oo, int16_t N1, int16_t) {
  // Only the scale is handed over here, and nothing is copied back, so unlike lab2 this chart
  // cannot change the form's Draw2Scale.
  NEQCplots::StrengthVars v;
  v.scale = Draw2Scale;
  NEQCplots::PP05(NEQCplots::Target::Analysis(Picture1), v, s, j, r, oo, N1);
}

// --- colour values --------------------------------------------------------------------------

void lch555::BatchDifference(float L1, float a1, float b1, float L2, float a2, float b2, float& dL, float& da,
                             float& db, float& C1, float& C2, float& h1, float& h2, float& dC, float& dH,
                             float& dE) {
  const int16_t formula = colorqc::G().DifferenceFormula;
  // This call must come first even for formulas 0 and 3, because it yields C1, h1, C2 and h2,
  // which the CMC step takes as input. da and db are not passed on to that step, so they keep the
  // values set here.
  cie::ColourDifference(L1, a1, b1, L2, a2, b2, dL, da, db, C1, C2, h1, h2, dC, dH, dE, formula);
  if (formula == 0 || formula == 3) cie::CmcDifference(L1, a1, b1, C1, h1, L2, a2, b2, C2, h2, dE, dL, dC, dH, formula);
}

float lch555::TurnAngle(float v) { return NEQC::PlotAngle(v); }

// The reference of an evaluation: its L, a, b, C and h shown in their row (masked as the
// layout shows them), its curve kept for the report and its strength sum in `Rs`.
lch555::Lab lch555::TakeReference(const char* mask, const char* hueMask, float& Rs) {
  const Lab ref = CurveLab(ReferenceCurve);
  // When the curve does not convert, the five captions keep their earlier text, but the report
  // copy and the strength sum below are still taken from the curve.
  if (ref.ok) {
    Label7[46].SetCaption(Mask(ref.L, mask));
    Label7[48].SetCaption(Mask(ref.a, mask));
    Label7[50].SetCaption(Mask(ref.b, mask));
    Label7[52].SetCaption(Mask(ref.C, mask));
    Label7[54].SetCaption(Mask(ref.h, hueMask));
  }
  ReportReferenceCurve = ReferenceCurve;
  Rs = 0;
  // Curves are used from element 1, so element 0 is skipped here as in each call that takes a raw
  // curve pointer.
  NEQC::StrengthSum(ReferenceCurve.data() + 1, Rs);
  return ref;
}

lch555::Lab lch555::CurveLab(const NEQCbatch::Curve& c) {
  Lab l;
  // Sixteen values from element 1 on are converted. The caller must test ok before using L, a, b,
  // C and h.
  l.ok = cie::ReflectanceToLab(c.data() + 1, 16, l.L, l.a, l.b, l.C, l.h);
  return l;
}

lch555::Lab lch555::SampleLab(int16_t rec) {
  // A record number outside the cache is still read, but its result is not stored. The cache has
  // one more element than there are samples, so that the record number is the index.
  const bool cached = rec >= 1 && static_cast<size_t>(rec) < labCache_.size();
  // Only good values are served from the cache; a record that failed is tried again on each call.
  // On a hit SampleCurve is left as it was, so code that needs the curve itself, and not just the
  // colour values, has to read the sample directly.
  if (cached && labCache_[static_cast<size_t>(rec)].ok) return labCache_[static_cast<size_t>(rec)];
  std::string name;
  Lab l;
  if (NEQCbatch::ReadSample(NEQCbatch::Files::Batch, rec, SampleCurve, name)) l = CurveLab(SampleCurve);
  if (cached) labCache_[static_cast<size_t>(rec)] = l;
  return l;
}

namespace {

// lch555::Lab is private, so code outside the class cannot name it; the template parameter lets
// the type be deduced from the argument instead. Every element is converted, also the unused
// element 0, which keeps positions equal to those in the caller's list and in the use flags passed
// with it.
template <class Lab>
std::vector<cie::DifferenceSide> Sides(const std::vector<Lab>& labs, int16_t formula) {
  std::vector<cie::DifferenceSide> sides;
  sides.reserve(labs.size());
  for (const auto& l : labs) sides.push_back(cie::SideOf(l.L, l.a, l.b, formula));
  return sides;
}

// The parameters are auto for the same reason as in Sides: the private type is deduced, not named.
// Only dE is kept, computed by the same formula choice as the grid, so rankings and grid agree.
float Difference(const auto& ref, const auto& s) {
  float dL = 0, da = 0, db = 0, C1 = 0, C2 = 0, h1 = 0, h2 = 0, dC = 0, dH = 0, dE = 0;
  lch555::BatchDifference(ref.L, ref.a, ref.b, s.L, s.a, s.b, dL, da, db, C1, C2, h1, h2, dC, dH, dE);
  return dE;
}

}  // namespace

// --- the grid ---------------------------------------------------------------------------------

void lch555::FillRow(RowTexts& texts, int row, int16_t rec, const std::string& name, const Lab& ref, const Lab& s,
                     float dL, float da, float db, float dC, float dH, float dE, float M, float S, bool group) {
  // A name that is empty or only blanks would leave the row unmarked, so the record number stands
  // in for it.
  std::string shown = text::Trim(name).empty() ? std::to_string(rec) : name;
  const char* heads[3] = {nullptr, nullptr, nullptr};
  float values[3] = {0, 0, 0};
  bool known = true;
  switch (TableView) {
    case 40: heads[0] = "DL", heads[1] = "Da", heads[2] = "Db", values[0] = dL, values[1] = da, values[2] = db; break;
    case 41: heads[0] = "DL", heads[1] = "Dc", heads[2] = "dh", values[0] = dL, values[1] = dC, values[2] = dH; break;
    case 42: heads[0] = "L", heads[1] = "a", heads[2] = "b", values[0] = s.L, values[1] = s.a, values[2] = s.b; break;
    case 43: heads[0] = "L", heads[1] = "C", heads[2] = "H", values[0] = s.L, values[1] = s.C, values[2] = s.h; break;
    case 44:
      // The three head texts have consecutive catalogue numbers: 1309 to 1311 for the whole batch,
      // 1313 to 1315 for a group. They are fetched on the first row that needs them and reused for
      // the rest of the pass.
      if (!texts.catalogueHeads) {
        texts.catalogueHeads.emplace();
        for (int k = 0; k < 3; ++k)
          (*texts.catalogueHeads)[static_cast<size_t>(k)] = VBDATM::Caption(static_cast<int16_t>((group ? 1313 : 1309) + k));
      }
      values[0] = M, values[1] = S, values[2] = dE;
      break;
    default: known = false; break;
  }
  // With a TableView outside 40 to 44 the heads stay as they are and the value columns are not
  // written; name, shade and record number are still shown.
  if (known) {
    if (!texts.headsShown) {
      for (int k = 0; k < 3; ++k)
        Label7[11 + k].SetCaption(heads[k] ? std::string(heads[k]) : (*texts.catalogueHeads)[static_cast<size_t>(k)]);
      texts.headsShown = true;
    }
    Label16[row].SetCaption(shown);
    Label17[row].SetCaption(Mask(values[0], "00.00"));
    Label18[row].SetCaption(Mask(values[1], "00.00"));
    Label19[row].SetCaption(Mask(values[2], "00.00"));
  } else {
    Label16[row].SetCaption(shown);
  }
  if (!texts.near) texts.near = colorqc::G().CaptionMode == 2 ? std::string("Near") : VBDATM::Caption(1312);
  std::string shade = *texts.near;
  // Up to and including 0.2 the row shows the near text. Above that, the description gets both
  // hues as plot angles: a hue of 30 becomes 60, and a hue of 200 becomes 250.
  if (dE > 0.2f) {
    int16_t cx = 0, cy = 0;
    float scale = 0, x = 0, y = 0, angle = 0;
    NEQC::ShadeDescription(cx, cy, TurnAngle(ref.h), ref.C, TurnAngle(s.h), s.C, scale, x, y, angle, S, dE, shade);
  }
  Label20[row].SetCaption(shade);
  Label21[row].SetCaption(text::Format(rec, "###0"));
}

// --- the evaluation -------------------------------------------------------------------------

void lch555::pkkhh() {
  // While suspended, a request is dropped, not remembered: the pending flag is left alone.
  if (EvaluationSuspended == 1) return;
  // A click handled while the evaluation yields asks for another one: it runs once this one has
  // ended, never inside it.
  if (evaluating_ > 0) {
    evaluationPending_ = true;
    return;
  }
  // The flag is cleared before each run, so a request made during the run is seen by the loop
  // test. Several requests during one run lead to a single further run.
  do {
    evaluationPending_ = false;
    ++evaluating_;
    RunEvaluation();
    --evaluating_;
  } while (evaluationPending_ && EvaluationSuspended != 1);
}

void lch555::RunEvaluation() {
  NEQCbatch::Curve none{};
  std::string name;
  // Settled before the marks are cleared below, so it reflects the group choice the pass started
  // with. For a chosen group pkkhh2 makes the same two kinds of call, 5 once and 6 per member.
  const bool copy = ReportCopyFlag == 1 && HueGroupChoice == 0 && BandGroupChoice == 0;
  if (copy) get999(5, 0, none, name);
  if (ResetMarks == 1) {
    for (int k = 0; k <= 8; ++k) {
      Label3[k].SetBackColor(0);
      Label12[k].SetBackColor(7);
    }
    HueGroupChoice = 0;
    BandGroupChoice = 0;
    ResetMarks = 0;
  }
  // The two limits differ: the first scale is raised to 1, while a second scale under 10 jumps to
  // 20. The initial Draw2Scale of 0 therefore becomes 20.
  if (Draw1Scale < 1) Draw1Scale = 1;
  if (Draw2Scale < 10) Draw2Scale = 20;
  Label7[64].SetCaption(std::to_string(Draw1Scale));
  Label7[65].SetCaption(std::to_string(Draw2Scale));
  for (int r = 0; r < kRows; ++r)
    for (auto* a : {&Label16, &Label17, &Label18, &Label19, &Label20}) (*a)[r].SetCaption("");
  const bool diffChart = DrawKind == 57 || DrawKind == 58;
  if (diffChart)
    lab2(0, 0, 0, 0, 0, 0, 0, 0);
  else
    PP04(1, ReferenceKsCurve, 0, 16, 0);

  // The reference has to be settled here, ahead of TakeReference, which works from ReferenceCurve.
  // Kind 30 forces the sample number to 0, so the caption shows 0 whatever was chosen before.
  if (ReferenceKind == 30) {
    ReferenceSample = 0;
    Label7[66].SetCaption(text::Format(ReferenceSample, "###0"));
    get999(1, 0, none, name);
  } else {
    Label7[66].SetCaption(text::Format(ReferenceSample, "###0"));
    get999(2, ReferenceSample, ReferenceCurve, name);
  }
  // Clicks can be handled here; evaluating_ is already above zero, so a nested pkkhh only sets the
  // pending flag. The sample count is read afterwards and stays fixed for the pass.
  forms::DoEvents();
  // The pass reads every sample and writes its chart point: the samples come from one read of
  // each batch file, and the chart points are gathered and reach their file in one flush,
  // before anything reads them.
  std::optional<files::KeepOpen> keep;
  keep.emplace(files::KeepOpen::kGather);
  const int16_t n = SampleCount();
  float Rs = 0;
  const Lab ref = TakeReference("#0.0#", "##0.0", Rs);
  std::optional<NEQCbatch::BatchRead> batch;
  batch.emplace(n);
  RowTexts texts;
  std::optional<NEQC::ShadeTexts> shadeTexts;
  shadeTexts.emplace();

  // Indexed by display position and not by record number, so the strength chart follows the
  // current order. Element 0 is unused, and an unreadable sample leaves 0 at its position.
  std::vector<int16_t> strengths(static_cast<size_t>(n) + 1, 0);
  // Emptied at the start of each pass so that no value from an earlier state of the batch
  // survives.
  labCache_.assign(static_cast<size_t>(n) + 1, Lab{});
  unreadable_.assign(static_cast<size_t>(n) + 1, false);
  // Where the a*b* chart would place a sample when it is not drawn (the K/S chart).
  const NEQCplots::DiffGeometry geometry = NEQCplots::DiffPlotGeometry(NEQCplots::Target::Analysis(Picture1));
  // Counts grid rows separately from the loop, which runs over the whole batch. With PageStart 29,
  // positions 29 to 56 fill rows 0 to 27. Unreadable samples on the page also take a row, so later
  // rows do not shift.
  int row = 0;
  for (int i = 1; i <= n; ++i) {
    const int16_t rec = DisplayOrder[static_cast<size_t>(i)];
    const bool onPage = i >= PageStart && i <= PageStart + kRows - 1;
    Lab s;
    std::string sampleName;
    if (NEQCbatch::ReadSample(NEQCbatch::Files::Batch, rec, SampleCurve, sampleName)) s = CurveLab(SampleCurve);
    if (!s.ok) {
      // A sample that cannot be read or converted keeps its row empty but for its number, and
      // joins no group (no chart point is written for it).
      if (rec >= 1 && rec <= n) unreadable_[static_cast<size_t>(rec)] = true;
      if (onPage) {
        Label16[row].SetCaption(std::to_string(rec));
        Label21[row].SetCaption(text::Format(rec, "###0"));
        ++row;
      }
      if (copy) get999(6, rec, none, name);
      continue;
    }
    // Stored by record number, whatever the display order, so that CIE3 finds the values through
    // SampleLab without reading the batch again.
    if (rec >= 1 && rec <= n) labCache_[static_cast<size_t>(rec)] = s;
    float dL = 0, da = 0, db = 0, C1 = 0, C2 = 0, h1 = 0, h2 = 0, dC = 0, dH = 0, dE = 0;
    BatchDifference(ref.L, ref.a, ref.b, s.L, s.a, s.b, dL, da, db, C1, C2, h1, h2, dC, dH, dE);
    float M = 0;
    NEQC::CurveShapeIndex(ReferenceCurve.data() + 1, SampleCurve.data() + 1, ReferenceKsCurve.data() + 1,
                          SampleKsCurve.data() + 1, M);
    float sum = 0;
    NEQC::StrengthSum(SampleCurve.data() + 1, sum);
    // The strength is a percentage of the reference: a sum of 12 against 10 gives 120. A reference
    // sum of zero or less gives 0 and avoids the division.
    const float S = Rs > 0 ? sum / Rs * 100 : 0;
    strengths[static_cast<size_t>(i)] = text::CInt(S);
    // Both branches must leave the sample's place in PlotPointX and PlotPointY, because the point
    // file is written whichever chart is shown.
    if (diffChart) {
      lab2(1, ref.L, ref.a, ref.b, s.L, s.a, s.b, rec);
    } else {
      PP04(2, SampleKsCurve, 10, 16, 2);
      NEQCplots::DiffPoint(geometry, Draw1Scale, da, db, PlotPointX, PlotPointY);
    }
    if (onPage) {
      // The chroma and hue shown are those the difference calculation returned. They go into
      // copies, so that ref stays unchanged for the next sample.
      Lab refShown = ref, sampleShown = s;
      refShown.C = C1, refShown.h = h1, sampleShown.C = C2, sampleShown.h = h2;
      FillRow(texts, row, rec, sampleName, refShown, sampleShown, dL, da, db, dC, dH, dE, M, S, false);
      ++row;
    }
    float strength = strengths[static_cast<size_t>(i)];
    NEQC::HueChartPointFile(2, rec, PlotPointX, PlotPointY, strength);
    if (copy) get999(6, rec, none, name);
  }
  shadeTexts.reset();
  batch.reset();
  if (DrawKind == 57 && SectorCount > 0) P888();
  // Drawn after the loop because it needs the strengths of the whole batch at once.
  if (DrawKind == 58) PP05(3, n, strengths, 9, 30, 0);
  if (DrawKind == 59) PP04(2, ReferenceKsCurve, 12, 16, 0);
  // Runs after the loop, when the cache holds each readable sample.
  CIE3();
  qcp333();
  keep.reset();
  forms::DoEvents();
}

void lch555::pkkhh2(const std::string& members) {
  NEQCbatch::Curve none{};
  std::string name;
  for (int r = 0; r < kRows; ++r)
    for (auto* a : {&Label16, &Label17, &Label18, &Label19, &Label20, &Label21}) (*a)[r].SetCaption("");
  if (ReportCopyFlag == 1) get999(5, 0, none, name);
  lab2(0, 0, 0, 0, 0, 0, 0, 0);
  float Rs = 0;
  const Lab ref = TakeReference("00.00", "00.00", Rs);
  // Three digits make one record number: "005012" gives two members, 5 and 12. An empty string
  // gives none, and the loop is skipped.
  const size_t k = members.size() / 3;
  int row = 0;
  RowTexts texts;
  NEQC::ShadeTexts shadeTexts;
  for (size_t i = 1; i <= k; ++i) {
    const int16_t rec = static_cast<int16_t>(text::Val(members.substr(3 * i - 3, 3)));
    Lab s;
    std::string sampleName;
    // Read directly and not through SampleLab, because the shape index, the strength sum and the
    // row need the curve and the name as well as the colour values.
    if (NEQCbatch::ReadSample(NEQCbatch::Files::Batch, rec, SampleCurve, sampleName)) s = CurveLab(SampleCurve);
    if (s.ok) {
      float dL = 0, da = 0, db = 0, C1 = 0, C2 = 0, h1 = 0, h2 = 0, dC = 0, dH = 0, dE = 0;
      BatchDifference(ref.L, ref.a, ref.b, s.L, s.a, s.b, dL, da, db, C1, C2, h1, h2, dC, dH, dE);
      float M = 0;
      NEQC::CurveShapeIndex(ReferenceCurve.data() + 1, SampleCurve.data() + 1, ReferenceKsCurve.data() + 1,
                            SampleKsCurve.data() + 1, M);
      float sum = 0;
      NEQC::StrengthSum(SampleCurve.data() + 1, sum);
      const float S = Rs > 0 ? sum / Rs * 100 : 0;
      lab2(1, ref.L, ref.a, ref.b, s.L, s.a, s.b, rec);
      Lab refShown = ref, sampleShown = s;
      refShown.C = C1, refShown.h = h1, sampleShown.C = C2, sampleShown.h = h2;
      FillRow(texts, row, rec, sampleName, refShown, sampleShown, dL, da, db, dC, dH, dE, M, S, true);
    } else {
      Label16[row].SetCaption(std::to_string(rec));
      Label21[row].SetCaption(text::Format(rec, "###0"));
    }
    // After row 27 the next member goes back to row 0, so a group of 30 ends with members 29 and
    // 30 over the first two. Every member is still plotted.
    row = row + 1 >= kRows ? 0 : row + 1;
    // Called only once the member has been read and shown, since both steps above need its record.
    if (DeleteArmed == 1) get999(3, rec, none, name);
    if (ReportCopyFlag == 1) get999(6, rec, none, name);
  }
  forms::DoEvents();
}

// --- ranking and statistics ---------------------------------------------------------------

void lch555::CIE1(int16_t& n) {
  n = SampleCount();
  // The ranking may run outside an evaluation, so it starts from an empty cache sized for the
  // current count.
  labCache_.assign(static_cast<size_t>(n) + 1, Lab{});
  std::vector<float> list(static_cast<size_t>(n) + 1, 0);
  std::string name;
  NEQCbatch::Curve none{};
  if (ReferenceKind == 30) {
    ReferenceSample = 0;
    get999(1, 0, none, name);
  } else {
    get999(2, ReferenceSample, ReferenceCurve, name);
  }
  const Lab ref = CurveLab(ReferenceCurve);
  for (int r = 1; r <= n; ++r) {
    const Lab s = SampleLab(static_cast<int16_t>(r));
    // A sample that cannot be read goes to the end of the order.
    list[static_cast<size_t>(r)] = s.ok && ref.ok ? Difference(ref, s) : FLT_MAX;
  }
  for (int i = 1; i <= n; ++i) DisplayOrder[static_cast<size_t>(i)] = static_cast<int16_t>(i);
  // An exchange sort that moves the record numbers along with their differences. Differences 3, 1,
  // 2 for records 1, 2, 3 end as 1, 2, 3 with the order 2, 3, 1. The grid pages follow this order.
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (list[static_cast<size_t>(i)] > list[static_cast<size_t>(j)]) {
        std::swap(DisplayOrder[static_cast<size_t>(i)], DisplayOrder[static_cast<size_t>(j)]);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
      }
  forms::DoEvents();
}

void lch555::CIE3() {
  const int16_t n = SampleCount();
  float largest = 0, best = 30000;
  int16_t pi = 0, pj = 0, centre = 0;
  std::vector<Lab> labs(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) labs[static_cast<size_t>(i)] = SampleLab(static_cast<int16_t>(i));
  // Every pair of samples that could be read, in the order of i and then j: the largest
  // difference (its first pair) and the sample whose differences to the others add up least.
  const int16_t formula = colorqc::G().DifferenceFormula;
  // Element 0 holds no sample and must stay 0, or it would count as a member of the pairs.
  std::vector<uint8_t> use(labs.size(), 0);
  for (int i = 1; i <= n; ++i) use[static_cast<size_t>(i)] = labs[static_cast<size_t>(i)].ok;
  const std::vector<cie::PairRow> rows = cie::PairRows(Sides(labs, formula), use, formula);
  for (int i = 1; i <= n; ++i) {
    if (!use[static_cast<size_t>(i)]) continue;
    const cie::PairRow& r = rows[static_cast<size_t>(i)];
    // The strict test keeps the first pair among equals. With differences 1 between samples 1 and
    // 2, 4 between 1 and 3, and 2 between 2 and 3, the largest is 4 for the pair 1 and 3, and the
    // sums 5, 3 and 6 make sample 2 the centre. If no difference exceeds 0, both pair numbers show
    // 0.
    if (r.largest > largest) {
      largest = r.largest;
      pi = static_cast<int16_t>(i);
      pj = static_cast<int16_t>(r.at);
    }
    // Only a sum below 30000 can win; otherwise the centre caption shows 0.
    if (r.sum < best) {
      best = r.sum;
      centre = static_cast<int16_t>(i);
    }
  }
  Label7[27].SetCaption(Mask(largest, "##0.##"));
  Label7[28].SetCaption(std::to_string(pi));
  Label7[29].SetCaption(std::to_string(pj));
  Label7[25].SetCaption(std::to_string(centre));
}

void lch555::CIE2() {
  colorqc::AnalysisGlobals& ag = colorqc::AG();
  for (int pass = 0; pass < 2; ++pass) {
    const bool hue = pass == 0;
    for (int g = 1; g <= 9; ++g) {
      // A copy, not a reference: pkkhh2 lets the form handle events, and the group lists are
      // global, so the text in use must not change underneath.
      const std::string members = hue ? ag.HueGroupMembers[static_cast<size_t>(g - 1)]
                                      : ag.BandGroupMembers[static_cast<size_t>(g - 1)];
      const bool chosen = hue ? HueGroupChoice == g : BandGroupChoice == g;
      float largest = 0, fromCentre = 0, mean = 0;
      const size_t k = members.size() / 3;
      std::vector<Lab> labs(k + 1);
      std::vector<int16_t> recs(k + 1, 0);
      for (size_t i = 1; i <= k; ++i) {
        recs[i] = static_cast<int16_t>(text::Val(members.substr(3 * i - 3, 3)));
        labs[i] = SampleLab(recs[i]);
      }
      if (k > 0) {
        float best = 30000;
        size_t centre = 0;
        const int16_t formula = colorqc::G().DifferenceFormula;
        // Members count from 1, so the unused first element is switched off.
        std::vector<uint8_t> use(k + 1, 1);
        use[0] = 0;
        const std::vector<cie::PairRow> rows = cie::PairRows(Sides(labs, formula), use, formula);
        for (size_t i = 1; i <= k; ++i) {
          if (rows[i].largest > largest) largest = rows[i].largest;
          if (rows[i].sum < best) {
            best = rows[i].sum;
            centre = i;
          }
        }
        if (centre == 0) {
          // No centre within reach: the group shows nothing and is not evaluated.
          largest = 0;
        } else {
          float sum = 0;
          for (size_t j = 1; j <= k; ++j) {
            // The centre is also measured against itself, which adds 0, and the mean divides by
            // all k members. Differences 0, 1 and 2 in a group of three give a mean of 1 and a
            // farthest value of 2.
            const float d = Difference(labs[centre], labs[j]);
            if (d > fromCentre) fromCentre = d;
            sum += d;
          }
          mean = sum / static_cast<float>(k);
          if (chosen) {
            std::string name;
            // The central member takes over as reference before the group is shown, because pkkhh2
            // measures against whatever ReferenceCurve holds. ReferenceSample keeps its value.
            get999(2, recs[centre], ReferenceCurve, name);
            pkkhh2(members);
          }
        }
      }
      // An empty group shows zeros formatted by the mask. The mean is shown for hue groups only.
      if (hue) {
        Label4[g - 1].SetCaption(Mask(largest, "##0.##"));
        Label5[g - 1].SetCaption(Mask(fromCentre, "##0.##"));
        Label6[g - 1].SetCaption(Mask(mean, "##0.##"));
      } else {
        Label11[g - 1].SetCaption(Mask(largest, "##0.##"));
        Label12[g - 1].SetCaption(Mask(fromCentre, "##0.##"));
      }
    }
  }
}
