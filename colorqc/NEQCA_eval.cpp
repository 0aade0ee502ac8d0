// NEQCA: the evaluation refresh, the list pages, the row clicks, the screen clearing and the
// three plots.
#include <cmath>
#include <optional>

#include "colorqc/NEQCA.h"
#include "colorqc/cie.h"
#include "colorqc/neqc.h"
#include "colorqc/neqcb.h"
#include "colorqc/neqceval.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

std::string F2(float v) { return text::Format(v, "00.00"); }

forms::Color Swatch(float L, float a, float b) {
  int16_t r = 0, g = 0, bl = 0;
  cie::LabToScreenRgb(L, a, b, r, g, bl);
  return forms::RGB(r, g, bl);
}

// The stored curves of a batch refresh, read together: records first.. of the curve file.
struct BatchCurves {
  // Record number of the first curve held in `bytes`. With `first` 40, curve 42 is asked for at
  // position 42 - 40 + 1 = 3, as positions inside the read count from 1.
  int32_t first = 0;
  std::string bytes;
};
// Set only while a BatchCurveRead that succeeded is alive. When it is null, ReadCurve reads each
// record on its own.
thread_local BatchCurves* t_batchCurves = nullptr;

// The furthest apart the stored curves of a batch may lie to be read in one go.
constexpr int32_t kBatchCurveSpan = 8192;

// For its life, the stored curves of the batch are taken from one read of the curve file (one
// lock, one read) when they lie close together; a curve that read did not bring whole (past
// the end, or the read failed) is read on its own as before.
class BatchCurveRead {
 public:
  // Finds the lowest and highest stored reference and reads the whole stretch between them.
  // Element 0 of `refs` is unused. Zero slots are empty and negative references belong to the
  // scratch file, so neither counts: 120, -5 and 131 give one read of 12 records from 120.
  explicit BatchCurveRead(const std::array<int32_t, NEQCA::kSlots + 1>& refs) {
    int32_t lo = 0, hi = 0;
    for (size_t e = 1; e < refs.size(); ++e) {
      const int32_t r = refs[e];
      if (r <= 0) continue;
      if (lo == 0 || r < lo) lo = r;
      if (r > hi) hi = r;
    }
    // `lo` still 0 means no slot holds a stored curve. Returning here leaves the pointer unset,
    // which is the fallback to single reads and not an error.
    if (lo == 0 || hi - lo >= kBatchCurveSpan) return;
    if (!NEQC::ReadCurveRecords(lo, hi - lo + 1, curves_.bytes)) return;
    curves_.first = lo;
    t_batchCurves = &curves_;
  }
  ~BatchCurveRead() {
    // An object whose read was skipped or failed never set the pointer, so it must not clear one
    // that belongs to another object.
    if (t_batchCurves == &curves_) t_batchCurves = nullptr;
  }
  // The thread's pointer refers to `curves_` inside this object, so a copy would not be the one
  // pointed at.
  BatchCurveRead(const BatchCurveRead&) = delete;
  BatchCurveRead& operator=(const BatchCurveRead&) = delete;

 private:
  BatchCurves curves_;
};

// Stored curve `ref` from the batch's read into the curve record buffer, as a read of the
// record leaves it; false when the read did not bring it.
bool TakeBatchCurve(int32_t ref) {
  const BatchCurves* c = t_batchCurves;
  return c && ref >= c->first && NEQC::G().CurveRecordBuffer.TakeFrom(c->bytes, ref - c->first + 1);
}

}  // namespace

// The sign of `ref` picks the file: positive is a stored curve, negative is record |ref| of the
// scratch file, 0 is no curve. Either way the record passes through the shared CurveRecordBuffer.
// The 16 points go to elements 1 to 16 divided by 100, so 4550 becomes 45.5. On false `curve` is
// left untouched, so callers zero it beforehand.
bool NEQCA::ReadCurve(int32_t ref, std::array<float, 17>& curve) {
  if (ref == 0) return false;
  int32_t r = ref > 0 ? ref : -ref;
  if (!(ref > 0 && TakeBatchCurve(ref)) && !(ref > 0 ? NEQC::CurveFile(1, r) : NEQC::ScratchCurveFile(1, r)))
    return false;
  for (int k = 1; k <= 16; ++k)
    curve[static_cast<size_t>(k)] = static_cast<float>(NEQC::G().CurveRecordBuffer.Value(k)) / 100.0f;
  return true;
}

// `mode` selects the refresh: 1 the standards page, 2 a new detail chain and then its first page,
// 22 the detail page alone, 3 the evaluation and plots. Another mode only lets pending events run.
// `value` matters to mode 2 alone, which takes the chain's first record in it and hands back 0.
void NEQCA::prints(int16_t mode, int32_t& value) {
  NEQC::State& q = NEQC::G();
  if (mode == 1) {
    for (int r = 0; r <= 15; ++r) {
      Label2[r].SetCaption("");
      Label3[r].SetCaption("");
      Label4[r].SetCaption("");
    }
    const int32_t first = Number(Label1[59]), last = Number(Label1[58]);
    if (first < 1) return;
    int row = 0;
    // Counts down, so the highest record stands on top: captions 40 and 25 fill the 16 rows with
    // 40 to 25. A record that cannot be read ends the page and leaves the rows below blank.
    for (int32_t k = first; k >= last && row <= 15; --k, ++row) {
      int32_t rec = k;
      if (!NEQC::StandardFile(1, rec)) break;
      const auto& s = q.CurrentStandard;
      const forms::Color c = forms::QBColor(s.DeleteMark() == '*' ? 12 : 0);
      for (auto* a : {&Label2, &Label3, &Label4}) (*a)[row].SetForeColor(c);
      Label2[row].SetCaption(s.Code());
      Label3[row].SetCaption(s.FieldA());
      Label4[row].SetCaption(s.FieldB());
    }
    // The loop read through the shared CurrentStandard. Without this reset the first detail of the
    // last standard listed would stay there as if it were the chosen one's.
    q.CurrentStandard.SetFirstDetail(0);
  } else if (mode == 2) {
    // Emptied before the walk, so a refused chain leaves no details of the previous standard that
    // a row click could open.
    StandardDetailList.fill(0);
    std::vector<int32_t> chain;
    const NEQC::Walk w = NEQC::DetailList(value, chain);
    value = 0;
    if (w != NEQC::Walk::Complete) {
      Refuse(w == NEQC::Walk::FileError ? "明細無法讀取 A detail record cannot be read"
                                        : "明細超過 500 筆或連結成環 The detail list is longer than 500 or runs in a circle");
      return;
    }
    for (size_t k = 0; k < chain.size(); ++k) StandardDetailList[k + 1] = chain[k];
    const int32_t n = static_cast<int32_t>(chain.size());
    Label1[63].SetCaption(text::Format(n, "######0"));
    Label1[61].SetCaption("1");
    // The first page ends at 16 or at the end of the list: 40 details show 1 to 16, 5 show 1 to 5.
    // An empty list gives 0, on which mode 22 stops after blanking the rows.
    Label1[62].SetCaption(text::Format(std::min(n, 16), "######0"));
    // Tells Label5_Click to look rows up in StandardDetailList and not in the file of found
    // details.
    DetailListMode = 1;
    prints(22);
  } else if (mode == 22) {
    for (int r = 0; r <= 15; ++r) {
      Label5[r].SetCaption("");
      Label6[r].SetCaption("");
      Label7[r].SetCaption("");
    }
    const int32_t from = Number(Label1[61]), to = Number(Label1[62]);
    int32_t count = 0;
    // Mode 0 delivers the record count, and the caption shows the number the next new detail would
    // get. This stands before the early return so that an empty page shows it too.
    NEQC::StandardDetailFile(0, count);
    Label1[75].SetCaption(text::Format(count + 1, "#######0"));
    if (from == 0 || to == 0) return;
    int row = 0;
    for (int32_t j = from; j <= to && row <= 15 && j <= kSlots; ++j, ++row) {
      int32_t rec = StandardDetailList[static_cast<size_t>(j)];
      // A slot that cannot be read leaves its row blank but still uses it up. Label5_Click works
      // out the list position as row plus first position, so closing the gap would make clicks
      // open the wrong detail.
      if (rec < 1 || !NEQC::StandardDetailFile(1, rec)) continue;
      const auto& d = q.CurrentStandardDetail;
      Label5[row].SetCaption(d.Text1());
      Label6[row].SetCaption(d.Text2());
      Label7[row].SetCaption(text::Format(d.Qty(), "#######0"));
      forms::app().DoEvents();
    }
    q.CurrentStandardDetail.SetQty(0);
  } else if (mode == 3) {
    // The refresh reads the curve of every sample: the curve file stays open for it, each
    // read still locked alone.
    files::KeepOpen keep;
    // View 70 evaluates the whole batch and rebuilds its rows. In other views only the selected
    // sample is evaluated, and the rows keep what they show.
    if (ViewMode == 70) ClearBatchRows();
    pkkpp();
    // pkkpp has to run first: it zeroes StandardLab and fills it only when the standard's curve
    // was read and converted. L* above 0 is therefore the sign that there is something to evaluate
    // against.
    if (StandardLab[0] > 0) {
      if (ViewMode == 70) pkkhh();
      else pkkhhb();
    } else {
      FillBatchRows();
    }
  } else {
    forms::app().DoEvents();
  }
}

void NEQCA::ClearBatchRows() {
  for (int r = 0; r <= 16; ++r) {
    Text2[r].SetText("");
    for (auto* a : {&Label8, &Label9, &Label10, &Label11}) (*a)[r].SetCaption("");
  }
}

// Used when the standard has no colour values. Label12 gives the batch slot each row stands for;
// rows whose number lies outside 1 to kSlots are passed over. Names are shown, and 99 marks the
// rows that have a curve.
void NEQCA::FillBatchRows() {
  bool unevaluated = false;
  for (int r = 0; r <= 16; ++r) {
    const int32_t e = Number(Label12[r]);
    if (e < 1 || e > kSlots) continue;
    Text2[r].SetText(BatchSampleNames[static_cast<size_t>(e)]);
    const int32_t ref = BatchCurveRefs[static_cast<size_t>(e)];
    if (ref != 0) {
      Label8[r].SetCaption("99");
      unevaluated = true;
    }
    // A curve from the scratch file, with a negative reference, gets its own background colour.
    Label8[r].SetBackColor(forms::QBColor(ref < 0 ? 11 : 7));
  }
  // The rows show 99 because the standard has no curve to evaluate them against: said once
  // per standard.
  const int32_t standard = Number(Label1[74]);
  // Missing tables also leave the standard without colour values, though its curve may exist, so
  // the message would then name the wrong cause. NoCurveTold keeps repeated refreshes of the same
  // standard from raising the box again.
  if (unevaluated && !TablesMissing && NoCurveTold != standard) {
    NoCurveTold = standard;
    Refuse("標準沒有測色曲線，批次無法評估 (99) The standard has no measured curve: its batch rows cannot be "
           "evaluated and show 99. Measure the standard and store it again.");
  }
}

// Loads the chosen standard's curve and derives what Evaluate compares against: L*a*b*, shape
// curve and strength sum. StandardSlot is the index of the label, 10 or 11, whose caption holds
// the curve reference. Each early return leaves StandardLab at zero, which prints(3) takes as "not
// evaluable".
void NEQCA::pkkpp() {
  StandardLab.fill(0);
  StandardStrength = 0;
  StandardCurve.fill(0);
  if (StandardSlot != 10 && StandardSlot != 11) return;
  const int32_t ref = Number(Label1[StandardSlot]);
  if (!ReadCurve(ref, StandardCurve)) return;
  NEQC::NormalisedStrengthCurve(StandardCurve.data() + 1, StandardShapeCurve.data() + 1);
  float L = 0, a = 0, b = 0, C = 0, h = 0;
  if (!cie::ReflectanceToLab(StandardCurve.data() + 1, 16, L, a, b, C, h)) return;   // no tables: no values
  StandardLab = {L, a, b};
  Label1[20].SetCaption(F2(L));
  Label1[21].SetCaption(F2(a));
  Label1[22].SetCaption(F2(b));
  Label1[23].SetCaption(F2(C));
  Label1[24].SetCaption(F2(h));
  Label14[0].SetBackColor(Swatch(L, a, b));
  NEQC::StrengthSum(StandardCurve.data() + 1, StandardStrength);
}

// Compares one sample with the standard that pkkpp prepared, so pkkpp must have succeeded before.
// Besides the output arguments it leaves the sample's normalised curve in SampleShapeCurve, which
// the callers plot straight afterwards; the next call overwrites it.
void NEQCA::Evaluate(int32_t ref, float& L1, float& a1, float& b1, float& C1, float& h1, float& dL, float& da,
                     float& db, float& dC, float& dH, float& dE, float& M, float& strength, bool& haveStrength,
                     float& C0, float& h0) {
  const int16_t formula = colorqc::G().DifferenceFormula;
  // The result of ReadCurve is not looked at, and a failed read leaves the array as it was. The
  // zeroes keep the previous sample's curve from being evaluated under this reference.
  SampleCurve.fill(0);
  ReadCurve(ref, SampleCurve);
  L1 = a1 = b1 = C1 = h1 = 0;
  cie::ReflectanceToLab(SampleCurve.data() + 1, 16, L1, a1, b1, C1, h1);
  float L0 = StandardLab[0], a0 = StandardLab[1], b0 = StandardLab[2];
  cie::ColourDifference(L0, a0, b0, L1, a1, b1, dL, da, db, C0, C1, h0, h1, dC, dH, dE, formula);
  // Must follow ColourDifference, which supplies the C0 and h0 passed in here. For formulas 0 and
  // 3 the differences are worked out again by this call.
  if (formula == 0 || formula == 3) cie::CmcDifference(L0, a0, b0, C0, h0, L1, a1, b1, C1, h1, dE, dL, dC, dH, formula);
  M = 0;
  NEQC::CurveShapeIndex(StandardCurve.data() + 1, SampleCurve.data() + 1, StandardShapeCurve.data() + 1,
                        SampleShapeCurve.data() + 1, M);
  float sum = 0;
  NEQC::StrengthSum(SampleCurve.data() + 1, sum);
  // A standard without strength (no point above 0) gives no percentage.
  haveStrength = StandardStrength > 0;
  // Strength is relative to the standard in percent: a sum of 5.4 against 6.0 gives 90.
  strength = haveStrength ? sum / StandardStrength * 100.0f : 0;
}

void NEQCA::ShowSampleValues(float L, float a, float b, float C, float h, float dL, float da, float db, float dC,
                             float dH) {
  const float v[10] = {L, a, b, C, h, dL, da, db, dC, dH};
  const int labels[10] = {35, 36, 37, 38, 39, 45, 46, 47, 48, 49};
  for (int i = 0; i < 10; ++i) Label1[labels[i]].SetCaption(F2(v[i]));
}

// Evaluates the samples of all slots, not only those on the page. Each one goes into the plots,
// while only the 17 rows from the slot in Label12[0] get texts. The plots are cleared first and
// then drawn over, sample by sample.
void NEQCA::pkkhh() {
  float z = 0;
  // Mode 0 returns before it uses the colour arguments, so one dummy can stand for all six.
  lab2(0, z, z, z, z, z, z);
  PP04(1, StandardShapeCurve.data() + 1, 15, 16, 0);
  const int32_t first = Number(Label12[0]);
  std::vector<int16_t> strengths;
  const bool english = colorqc::G().CaptionMode == 2;
  // The texts of the rows shown: each read once for the refresh.
  NEQC::ShadeTexts texts;
  // Must stay alive through the loop: Evaluate reaches it by way of ReadCurve, not through an
  // argument.
  BatchCurveRead curves(BatchCurveRefs);
  std::optional<std::string> near;
  for (int32_t e = 1; e <= kSlots; ++e) {
    const int32_t ref = BatchCurveRefs[static_cast<size_t>(e)];
    if (ref == 0) continue;
    float L1, a1, b1, C1, h1, dL, da, db, dC, dH, dE, M, strength, C0, h0;
    bool haveStrength = false;
    Evaluate(ref, L1, a1, b1, C1, h1, dL, da, db, dC, dH, dE, M, strength, haveStrength, C0, h0);
    // Samples without a strength are left out, so the strength plot spaces only the points that
    // exist.
    if (haveStrength) strengths.push_back(static_cast<int16_t>(std::nearbyint(strength)));
    float L0 = StandardLab[0], a0 = StandardLab[1], b0 = StandardLab[2];
    lab2(1, L0, a0, b0, L1, a1, b1);
    PP04(2, SampleShapeCurve.data() + 1, 14, 16, 0);
    // With 18 as the first slot of the page, slot 20 lands in row 2. Slots outside the page have
    // already been plotted and need no row.
    const int32_t r = e - first;
    if (r < 0 || r > 16) continue;
    const int row = static_cast<int>(r);
    Text2[row].SetText(BatchSampleNames[static_cast<size_t>(e)]);
    Label8[row].SetCaption(F2(M));
    Label8[row].SetForeColor(forms::QBColor(ref > 0 ? 0 : 9));
    Label9[row].SetCaption(haveStrength ? text::Format(strength, "000.0") : "");
    Label10[row].SetCaption(F2(dE));
    // Only the selected row fills the swatch and the value labels. BatchRow is set by
    // SelectBatchRow and put back to 0 when another detail is opened.
    if (row == BatchRow) {
      Label14[1].SetBackColor(Swatch(L1, a1, b1));
      ShowSampleValues(L1, a1, b1, C1, h1, dL, da, db, dC, dH);
    }
    if (!near) near = english ? std::string("Near") : VBDATM::Caption(1192);
    std::string shade = *near;
    // Up to a difference of 0.2 the text stays "Near"; above it the shade is described from hue
    // and chroma. A sample without strength is passed as 100, equal to the standard.
    if (dE > 0.2f) {
      int16_t cx = 0, cy = 0;
      float scale = 0, x = 0, y = 0, angle = 0;
      NEQC::ShadeDescription(cx, cy, NEQC::PlotAngle(h0), C0, NEQC::PlotAngle(h1), C1, scale, x, y, angle,
                             haveStrength ? strength : 100.0f, dE, shade);
    }
    Label11[row].SetCaption(shade);
  }
  // Drawn once more at the end because the samples' curves were drawn over the clean grid and
  // would otherwise cover the standard's.
  PP04(2, StandardShapeCurve.data() + 1, 15, 16, 0);
  int16_t scale = 0;
  PP05(3, static_cast<int16_t>(strengths.size()), scale, strengths, 14, 16);
}

// The single-sample counterpart of pkkhh: it evaluates the slot in BatchEntry and leaves the batch
// rows alone. With no valid slot or an empty one it returns before clearing, so the plots keep
// their last picture.
void NEQCA::pkkhhb() {
  if (StandardLab[0] == 0 || BatchEntry < 1 || BatchEntry > kSlots) return;
  const int32_t ref = BatchCurveRefs[static_cast<size_t>(BatchEntry)];
  if (ref == 0) return;
  float z = 0;
  lab2(0, z, z, z, z, z, z);
  PP04(1, StandardShapeCurve.data() + 1, 15, 16, 0);
  NEQC::StrengthSum(StandardCurve.data() + 1, StandardStrength);
  float L1, a1, b1, C1, h1, dL, da, db, dC, dH, dE, M, strength, C0, h0;
  bool haveStrength = false;
  Evaluate(ref, L1, a1, b1, C1, h1, dL, da, db, dC, dH, dE, M, strength, haveStrength, C0, h0);
  float L0 = StandardLab[0], a0 = StandardLab[1], b0 = StandardLab[2];
  lab2(1, L0, a0, b0, L1, a1, b1);
  PP04(2, SampleShapeCurve.data() + 1, 14, 16, 0);
  PP04(2, StandardShapeCurve.data() + 1, 15, 16, 0);
  // Holds one value or none. Without a strength the plot still gets its grid and guide lines, but
  // no point.
  std::vector<int16_t> one;
  if (haveStrength) one.push_back(static_cast<int16_t>(std::nearbyint(strength)));
  int16_t scale = 0;
  PP05(3, static_cast<int16_t>(one.size()), scale, one, 14, 16);
  Label14[0].SetBackColor(Swatch(L0, a0, b0));
  Label14[1].SetBackColor(Swatch(L1, a1, b1));
  ShowSampleValues(L1, a1, b1, C1, h1, dL, da, db, dC, dH);
}

// Takes five field captions from records 161 to 165 of a file of 40-byte records. If the file
// cannot be opened or is empty, the captions already on the screen stay.
void NEQCA::ssss40() {
  files::RecordHandle h =
      files::RecordFile(NEQC::G().QcRootFolder + "\\rrdat\\ssss40.qzs", 40).Use(false, false);
  if (!h.ok() || h.Count() < 1) return;
  const int labels[5] = {1, 2, 26, 27, 28};
  for (int k = 0; k < 5; ++k) {
    uint8_t b[40];
    if (!h.Read(161 + k, b)) continue;   // past the end: the caption stays
    // Trimmed before the cut, so leading blanks do not use up the 20 characters, and again after
    // it, because the cut can fall just behind a word.
    Label1[labels[k]].SetCaption(text::RTrim(text::Left(text::Trim(text::GetField(b, 1, 36)), 20)));
  }
}

// Colour difference plot: mode 0 draws the empty chart, mode 1 adds one sample to it, mode 2 does
// both. Point 1 is the centre and point 2 is placed by its distance from it, so only the
// differences count.
void NEQCA::lab2(int16_t mode, float& L1, float& a1, float& b1, float& L2, float& a2, float& b2) {
  print::Canvas& c = Picture1.canvas;
  const int H = static_cast<int>(std::nearbyint(Picture1.Height()));
  // The width follows the height; a window takes it in whole twips (3615 high gives 3976 wide).
  Picture1.SetWidth(static_cast<int>(std::floor(1.1 * H)));
  const int W = Picture1.Width();
  // A, B is the centre of the circle and B also its radius; m is the marker radius. A height of
  // 3615 gives width 3976, A 1808 and B 1769. The lightness strip runs from A + B to A + 1.2 B,
  // about 3577 to 3931, and so still fits the width.
  const double A = std::nearbyint(H / 2.0), B = std::nearbyint(0.89 * W / 2.0), m = 0.05 * B;
  if (mode == 0 || mode == 2) {
    Picture1.SetBackColor(forms::RGB(160, 170, 180));
    c.Cls();
    c.Line(A, 0, A, 2 * B, forms::RGB(100, 100, 100));
    c.Line(A - B, B, A + B, B, forms::RGB(100, 100, 100));
    const std::pair<std::pair<double, double>, forms::Color> markers[] = {
        {{A + 20, m}, forms::RGB(230, 230, 0)},
        {{A + 20, 2 * B - m}, forms::RGB(0, 0, 250)},
        {{A + B - m, B}, forms::RGB(250, 0, 0)},
        {{A - B + m, B}, forms::RGB(0, 200, 0)}};
    for (const auto& [p, col] : markers) {
      c.SetFillStyle(print::kFillSolid);
      c.SetFillColor(col);
      c.Circle(p.first, p.second, m, col);
    }
    c.SetFillStyle(print::kFillTransparent);
    // Five rings split the radius evenly, so each stands for a fifth of PlotScale: one unit at
    // scale 5.
    for (int k = 1; k <= 5; ++k) c.Circle(A, B, k * B / 5, forms::RGB(80, 80, 80));
    c.Line(A + B, 0, A + 1.2 * B, 2 * B, forms::RGB(0, 128, 0), print::LineKind::Box);
    c.Line(A + 1.1 * B, 0, A + 1.1 * B, 2 * B, forms::RGB(0, 128, 0));
    c.Line(A + B, B, A + 1.2 * B, B, forms::RGB(0, 128, 128));
    for (int k = 1; k <= 10; ++k) c.Line(A + 1.05 * B, k * B / 5, A + 1.15 * B, k * B / 5, forms::RGB(0, 128, 128));
    c.SetForeColor(forms::QBColor(0));
    const std::pair<std::pair<double, double>, const char*> labels[] = {
        {{A - 300, 90}, "+b"},   {{A - 300, 2 * B - 300}, "-b"}, {{100, B + 100}, "-a"},
        {{2 * A - 300, B + 100}, "+a"}, {{3300, 100}, "+L"},     {{3300, 2 * B - 250}, "-L"}};
    for (const auto& [p, t] : labels) {
      c.SetCurrentX(p.first);
      c.SetCurrentY(p.second);
      c.Print(t, false);
    }
    if (mode == 0) return;
  }
  // PlotScale divides below, so an unset 0 has to be replaced first.
  if (PlotScale < 1) PlotScale = 5;
  c.SetForeColor(forms::QBColor(0));
  c.SetCurrentX(150);
  c.SetCurrentY(200);
  c.Print(std::to_string(PlotScale), false);
  const double dL = L2 - L1, da = a2 - a1, db = b2 - b1;
  // PlotScale units reach the outer ring. At scale 5 with B 1769, da = 2 moves the point 707.6 to
  // the right and db = -1 moves it 353.8 down, as Y grows downwards. Nothing is clamped: a larger
  // difference falls outside the circle.
  const double X = A + da * B / PlotScale, Y = B - db * B / PlotScale;
  c.SetFillStyle(print::kFillSolid);
  c.SetFillColor(forms::QBColor(0));
  c.Circle(X, Y, 50, forms::RGB(255, 0, 0));
  c.SetFillStyle(print::kFillTransparent);
  c.Line(A, B, X, Y, forms::RGB(255, 255, 0));
  // Lightness uses the same scale on the strip, with a lighter sample above the middle line.
  c.Circle(A + 1.1 * B, B - dL * B / PlotScale, 50, forms::RGB(255, 0, 0));
  c.SetForeColor(forms::QBColor(0));
}

// Mode 1 clears and draws the grid, mode 2 adds a curve, mode 3 does both. `v` counts from 0, so
// callers pass the address of element 1 of their arrays. The height covers 0 to 100.
void NEQCA::PP04(int16_t mode, const float* v, int16_t colour, int16_t n, int16_t lineStyle) {
  print::Canvas& c = Picture2.canvas;
  const double w = std::nearbyint(Picture2.Width() - 60.0), h = std::nearbyint(Picture2.Height() - 50.0);
  c.SetDrawStyle(print::kDrawSolid);
  if (mode == 1 || mode == 3) {
    Picture2.SetBackColor(forms::QBColor(8));
    c.Cls();
    for (int k = 1; k <= 10; ++k) c.Line(0, k * h / 10, w, k * h / 10, forms::RGB(100, 100, 100));
    // n points have n - 1 gaps, so 16 points need 14 inner lines; the outer two are the picture's
    // edges.
    for (int k = 1; k <= n - 2; ++k) c.Line(k * w / (n - 1), 0, k * w / (n - 1), h, forms::RGB(100, 100, 100));
    forms::app().DoEvents();
    if (mode == 1) return;
  }
  c.SetDrawStyle(lineStyle);
  if (mode == 2 || mode == 3) {
    double lx = 0, ly = h - h * v[0] / 100;
    for (int k = 2; k <= n; ++k) {
      // Points at or below 0 are skipped and the line runs on to the next positive one. The first
      // point is the start of the line whatever its value.
      if (!(v[k - 1] > 0)) continue;
      const double x = (k - 1) * w / (n - 1), y = h - h * v[k - 1] / 100;
      c.Line(lx, ly, x, y, forms::QBColor(colour));
      lx = x;
      ly = y;
    }
  }
  // The canvas keeps its style between calls, so the caller's line style must not carry over to
  // the next grid.
  c.SetDrawStyle(print::kDrawSolid);
  forms::app().DoEvents();
}

// Plots strengths around a middle line of 100 percent. Mode 1 draws the grid alone, mode 3 the
// grid and the points. `scale` is only an output: it returns StrengthPlotScale, which is set to 20
// first if it is below 10.
void NEQCA::PP05(int16_t mode, int16_t count, int16_t& scale, const std::vector<int16_t>& values, int16_t colour,
                 int16_t n) {
  print::Canvas& c = Picture3.canvas;
  if (StrengthPlotScale < 10) StrengthPlotScale = 20;
  scale = StrengthPlotScale;
  const double w = std::nearbyint(Picture3.Width() - 60.0), h = std::nearbyint(Picture3.Height() - 50.0);
  c.SetDrawStyle(print::kDrawSolid);
  if (mode == 1 || mode == 3) {
    Picture3.SetBackColor(forms::QBColor(8));
    c.Cls();
    for (int k = 1; k <= 20; ++k) c.Line(0, k * h / 20, w, k * h / 20, forms::RGB(100, 100, 100));
    for (int k = 1; k <= n - 2; ++k) c.Line(k * w / (n - 1), 0, k * w / (n - 1), h, forms::RGB(100, 100, 100));
    if (mode == 1) return;
  }
  // `u` is the height of one percent and `s` the distance between points. At scale 20 and h 1750,
  // u is 43.75, so a strength of 110 sits at 437.5, above the middle at 875. Dividing by count + 1
  // keeps points off the edges and also works for an empty list.
  const double mid = h / 2, u = mid / scale, s = w / (count + 1.0);
  const double radius = count < 15 ? 90 : count < 30 ? 70 : count < 50 ? 50 : 30;
  c.SetFillStyle(print::kFillSolid);
  c.SetFillColor(forms::QBColor(colour));
  for (int i = 1; i <= count && i <= static_cast<int>(values.size()); ++i)
    c.Circle(i * s, (100 - values[static_cast<size_t>(i - 1)]) * u + mid, radius, forms::QBColor(colour));
  c.SetFillStyle(print::kFillTransparent);
  c.Line(0, std::nearbyint(h / 2), w, std::nearbyint(h / 2), forms::RGB(220, 0, 0));
  c.SetForeColor(forms::QBColor(7));
  const std::pair<std::pair<double, double>, std::string> labels[] = {
      {{50, 0}, "+" + std::to_string(scale)}, {{w - 300, h / 2 - 70}, "100"}, {{50, h - 200}, "-" + std::to_string(scale)}};
  for (const auto& [p, t] : labels) {
    c.SetCurrentX(p.first);
    c.SetCurrentY(p.second);
    c.Print(t, false);
  }
  // Guide lines at 110 and 90 percent; they move apart or together with the chosen scale.
  c.Line(0, mid + 10 * u, w, mid + 10 * u, forms::QBColor(7));
  c.Line(0, mid - 10 * u, w, mid - 10 * u, forms::QBColor(7));
  forms::app().DoEvents();
  forms::app().DoEvents();
}

// Empties the entry fields, curves and batch columns before another standard is loaded. The
// standards page, StandardDetailList and the slot numbers in Label12 are not touched; Label2_Click
// relies on the first of these. Both arguments are ignored.
void NEQCA::clss(int16_t, int16_t) {
  for (int e = 1; e <= 16; ++e) BatchCurveRefs[static_cast<size_t>(e)] = 0;
  StandardCurve.fill(0);
  SampleCurve.fill(0);
  StandardShapeCurve.fill(0);
  SampleShapeCurve.fill(0);
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16}) Text1[i].SetText("");
  for (int r = 0; r <= 16; ++r) Text2[r].SetText("");
  for (int r = 0; r <= 15; ++r)
    for (auto* a : {&Label5, &Label6, &Label7}) (*a)[r].SetCaption("");
  for (int r = 0; r <= 16; ++r)
    for (auto* a : {&Label8, &Label9, &Label10, &Label11}) (*a)[r].SetCaption("");
}

// Opens the standard of the clicked row by searching for its three captions, since the row keeps
// no record number. Criteria go out and the hit comes back through the shared state, so they must
// be set before the modal form is shown.
void NEQCA::Label2_Click(int row) {
  colorqc::Shared& g = colorqc::G();
  for (int i : {11, 10, 20, 21, 22, 23, 24}) Label1[i].SetCaption("");
  clss();
  auto& crit = g.SearchCriteria.standard;
  crit.SetCode(text::Trim(Label2[row].Caption()));
  crit.SetFieldA(text::Trim(Label3[row].Caption()));
  crit.SetFieldB(text::Trim(Label4[row].Caption()));
  g.SearchMode = "1";
  g.SearchAutoRun = "1";
  g.SearchSilent = "1";
  // A click on a blank row prepares a new standard: the number shown is the one after the last
  // record. SearchSilent is reset here because this path leaves before the common reset below.
  if (text::Trim(Label2[row].Caption()).empty()) {
    for (int i = 0; i <= 6; ++i) Text1[i].SetText("");
    int32_t n = 0;
    NEQC::StandardFile(0, n);
    Label1[74].SetCaption(text::Format(n + 1, "######0"));
    Text1[0].SetFocus();
    g.SearchSilent = "";
    return;
  }
  {
    neqcb d;
    d.Show(forms::vbModal);
  }
  if (g.SearchFirstHit > 0) {
    // The record's mark is handled first and the page redrawn after it, so that the row takes its
    // new colour.
    if (DeleteMark == 1) {
      int32_t r = g.SearchFirstHit;
      NEQC::StandardFile(3, r);
      prints(1);
    }
    int32_t r = g.SearchFirstHit;
    // Has to come after prints(1), which reuses the shared CurrentStandard and leaves its first
    // detail at 0. The chain start read next would otherwise be lost.
    PUTGET1(1, r);
    int32_t first = NEQC::G().CurrentStandard.FirstDetail();
    prints(2, first);
  }
  g.SearchSilent = "";
  NEQC::G().CurrentStandardDetail.SetFirstEntry(0);
  // The delete switch holds for one click only.
  DeleteMark = 0;
  Label1[79].SetBackColor(forms::QBColor(7));
}

void NEQCA::Label5_Click(int row) {
  for (int r = 0; r <= 16; ++r) Label12[r].SetBackColor(forms::QBColor(7));
  Label12[row].SetBackColor(forms::QBColor(14));
  BatchEntry = static_cast<int16_t>(Number(Label12[row]));
  BatchRow = 0;
  for (int e = 1; e <= 16; ++e) BatchCurveRefs[static_cast<size_t>(e)] = 0;
  const int32_t from = Number(Label1[61]), to = Number(Label1[62]);
  // Position in the list, not a record number: on a page starting at 17, row 3 is position 20.
  const int32_t p = row + from;
  // The record shown in the row: from the standard's own list, or from the found list.
  int32_t shown = 0;
  if (DetailListMode == 2) {
    files::RecordHandle h = files::RecordFile(neqcb::FoundDetailsPath(), 4).Use(true, false);
    uint8_t b[4] = {0, 0, 0, 0};
    if (h.ok() && p >= 1 && p <= h.Count() && h.Read(p, b)) shown = text::GetI32(b, 1);
  } else if (p >= 1 && p <= kSlots) {
    shown = StandardDetailList[static_cast<size_t>(p)];
  }
  if (DeleteMark == 1) {
    DeleteMark = 0;
    Label1[79].SetBackColor(forms::QBColor(7));
    // Unlinking acts on the standard's own list only; a found list is no chain.
    if (DetailListMode == 2 || p < 1 || p > kSlots) return;
    // Unlinks by zeroing the slot and closing the gap, so 12, 0, 15 becomes 12, 15. The detail
    // record itself is not deleted here. The page then goes back to the start, as positions have
    // shifted.
    StandardDetailList[static_cast<size_t>(p)] = 0;
    std::array<int32_t, kSlots + 1> packed{};
    int32_t n = 0;
    for (int s = 1; s <= kSlots; ++s)
      if (StandardDetailList[static_cast<size_t>(s)] > 0) packed[static_cast<size_t>(++n)] = StandardDetailList[static_cast<size_t>(s)];
    StandardDetailList = packed;
    Label1[63].SetCaption(text::Format(n, "######0"));
    Label1[61].SetCaption("1");
    Label1[62].SetCaption(text::Format(std::min(n, 16), "######0"));
    std::vector<int32_t> slots(StandardDetailList.begin(), StandardDetailList.end());
    int32_t head = 0;
    // The chain is written before the standard that points to it. If that fails, the standard
    // keeps its old first detail.
    if (!NEQC::RewriteDetailList(slots, head)) {
      Refuse("明細無法寫入 The detail list cannot be written");
      return;
    }
    int32_t standard = Number(Label1[74]);
    // The standard is read again before the change so that its other fields are written back as
    // stored. Its first detail needs updating because the unlinked record may have been the head.
    if (NEQC::StandardFile(1, standard)) {
      NEQC::G().CurrentStandard.SetFirstDetail(head);
      NEQC::StandardFile(2, standard);
    }
    prints(22);
    return;
  }
  BatchNoteRecords.fill(0);
  BatchCurveRefs.fill(0);
  for (auto& s : BatchSampleNames) s.clear();
  for (int r = 0; r <= 16; ++r) {
    Text2[r].SetText("");
    for (auto* a : {&Label8, &Label9, &Label10, &Label11}) (*a)[r].SetCaption("");
    Label12[r].SetCaption(std::to_string(r + 1));
  }
  forms::app().DoEvents();
  if (from > 0 && to >= p && shown > 0) {
    int32_t rec = shown;
    PUTGET2(1, rec);
    // The batch's first entry is taken out before the shared record is cleared; PUTGET3 starts
    // from this copy.
    int32_t e = NEQC::G().CurrentStandardDetail.FirstEntry();
    NEQC::G().CurrentStandardDetail.SetFirstEntry(0);
    NEQC::G().CurrentStandardDetail.SetQty(0);
    int16_t count = 0;
    PUTGET3(1, e, count);
    if (EntryMode == 1) Text2[0].SetFocus();
    NEQC::G().CurrentStandardDetail.SetQty(0);
    return;
  }
  // No record behind the row: the fields are emptied for a new detail, numbered one past the last.
  for (int i : {7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19}) Text1[i].SetText("");
  int32_t n = 0;
  NEQC::StandardDetailFile(0, n);
  Label1[75].SetCaption(text::Format(n + 1, "######0"));
  Text1[7].SetFocus();
}

// With the delete switch on, a click empties the slot in memory and evaluates again; nothing is
// written to a file here. Otherwise the click selects the row.
void NEQCA::Label12_Click(int row) {
  if (DeleteMark == 1) {
    const int32_t k = Number(Label12[row]);
    if (k >= 1 && k <= kSlots) BatchCurveRefs[static_cast<size_t>(k)] = 0;
    DeleteMark = 0;
    Label1[79].SetBackColor(forms::QBColor(7));
    prints(3);
    return;
  }
  SelectBatchRow(row);
}

// Sets both forms of the selection, since the views use different ones: pkkhh picks the row to
// show in detail by BatchRow, pkkhhb the slot to evaluate by BatchEntry.
void NEQCA::SelectBatchRow(int row) {
  for (int r = 0; r <= 16; ++r) Label12[r].SetBackColor(forms::QBColor(7));
  Label12[row].SetBackColor(forms::QBColor(14));
  BatchEntry = static_cast<int16_t>(Number(Label12[row]));
  BatchRow = static_cast<int16_t>(row);
  prints(3);
}

// Each click takes the next scale, 2, 3, 5, 10, 20, 50, 100 and back to 2. A scale not in the
// table, such as 7, goes to 2.
void NEQCA::Picture1_Click() {
  static const int16_t next[][2] = {{2, 3}, {3, 5}, {5, 10}, {10, 20}, {20, 50}, {50, 100}, {100, 2}};
  int16_t s = 2;
  if (PlotScale >= 2) {
    s = 2;
    for (auto& p : next)
      if (PlotScale == p[0]) s = p[1];
  }
  PlotScale = s;
  prints(3);
}

void NEQCA::Picture3_Click() {
  // Steps through 20, 40, 60, 80 and 100, then starts over: 80 is not above 80 and still becomes
  // 100.
  StrengthPlotScale = static_cast<int16_t>(StrengthPlotScale > 80 ? 20 : StrengthPlotScale + 20);
  prints(3);
}

// The constant false lets a caller show the reason and fail in one return statement.
bool NEQCA::Refuse(const std::string& why) {
  forms::MsgBox(why, forms::vbExclamation, Caption());
  return false;
}
