// lch555: loading, activation, captions, the option handlers and commands, the batch reader and
// the export to the outside viewer.
#include "colorqc/lch555.h"

#include <algorithm>
#include <cmath>

#include "colorqc/cie.h"
#include "colorqc/qcrecords.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "common/records/fixedrecord.h"
#include "platform/files/files.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"

namespace colorqc {

AnalysisGlobals& AG() {
  static AnalysisGlobals g;
  return g;
}
// Assigns over the one instance, so references already taken from AG() stay valid and see the
// defaults.
void ResetAnalysisGlobals() { AG() = AnalysisGlobals{}; }

}  // namespace colorqc

namespace {

using cie::kFormulaNames;
const char* const kIlluminants[11] = {"", "A", "B", "C", "D50", "D55", "D65", "D75", "U3000", "CWF", "TL84"};

std::string FormulaName(int16_t f) { return f >= 0 && f <= 3 ? kFormulaNames[f] : ""; }

// Prefers the name loaded with the weighting tables and falls back to the built-in one while that
// is blank, so index 6 shows D65 before anything is loaded. Indexes outside 1 to 10 give an empty
// name.
std::string IlluminantName(int16_t i) {
  if (i < 1 || i > 10) return "";
  const std::string& n = cie::G().IlluminantNames[static_cast<size_t>(i)];
  return text::Trim(n).empty() ? kIlluminants[i] : n;
}

bool English() { return colorqc::G().CaptionMode == 2; }

// One record of the viewer's export file.
struct HueplotRecord : records::FixedRecord<100> {
  // Spaces show in the file wherever no field is set: Command2_Click fills bytes 1 to 46, so 47 to
  // 100 stay blank.
  HueplotRecord() { bytes.fill(' '); }
};

}  // namespace

// The hook that opens the report. It is empty until something assigns it, so callers must test it
// before the call, as Command1_Click does.
std::function<void()>& lch555::OpenReport() {
  static std::function<void()> f;
  return f;
}

lch555::lch555() : Form("lch555") {
  SetCaption("QC1");
  SetDefaultTitle("多樣分析 Batch analysis");
  for (int i = 1; i <= kMaxSamples; ++i) DisplayOrder[static_cast<size_t>(i)] = static_cast<int16_t>(i);
  PlaceControls();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this] { Command2_Click(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this] { Label8_Click(); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Label13.OnClick([this] { Label13_Click(); });
  Label14.OnClick([this](int i) { Label14_Click(i); });
  Label15.OnClick([this](int i) { Label15_Click(i); });
  Label21.OnClick([this](int r) { Label21_Click(r); });
  Label22.OnClick([this](int k) { Label22_Click(k); });
  Picture1.OnClick([this] { Picture1_Click(); });
  Picture1.OnMouseMove([this](int b, int s, double x, double y) {
    Picture1_MouseMove(b, s, static_cast<float>(x), static_cast<float>(y));
  });
  Picture1.OnMouseDown([this](int b, int s, double x, double y) {
    // A click without a move before it (a touch screen) still picks at the pointer.
    Picture1_MouseMove(b, s, static_cast<float>(x), static_cast<float>(y));
  });
}

std::string lch555::ExportValue(float v) { return text::Format(v, "###0.0#").substr(0, 8); }

double lch555::Value(const forms::Label& l) { return text::Val(l.Caption()); }

// The count is read back from its label. Clamping keeps loops over DisplayOrder inside the array:
// a batch of 620 gives 500.
int16_t lch555::SampleCount() const {
  const double n = text::Val(Label7[34].Caption());
  return static_cast<int16_t>(std::clamp<double>(std::nearbyint(n), 0, kMaxSamples));
}

// The order is a positional contract with NEQCbatch. These are pointers to this form's labels, so
// they must not outlive the form.
NEQCbatch::Captions lch555::BatchCaptions() {
  return {&Label7[34], &Label7[17], &Label7[18], &Label7[19], &Label7[21], &Label7[23],
          &Label7[7],  &Label7[9],  &Label7[63]};
}

void lch555::get999(int16_t mode, int16_t n, NEQCbatch::Curve& curve, std::string& name) {
  NEQCbatch::Get999Analysis(mode, n, curve, name, ReferenceCurve, BatchCaptions());
}

// Lights one label of a range like a radio button. A chosen index outside the range leaves the
// whole range unlit.
void lch555::Mark(forms::ControlArray<forms::Label>& a, int first, int last, int chosen, int on, int off) {
  for (int i = first; i <= last; ++i) a[i].SetBackColor(off);
  if (chosen >= first && chosen <= last) a[chosen].SetBackColor(on);
}

// --- captions ---------------------------------------------------------------------------

void lch555::vbdatp() {
  VBDATM::LoadLanguage();
  SetCaption(VBDATM::Caption(1271));
  // Caption numbers run on from 1272 while the labels do not, so the array maps offset to label:
  // offset 2 puts caption 1274 on Label7[22]. An inserted entry would shift the captions after it.
  const int l7a[] = {16, 20, 22, 6, 8, 62, 10, 11, 12, 13, 14, 15};
  for (int k = 0; k < 12; ++k) Label7[l7a[k]].SetCaption(VBDATM::Caption(static_cast<int16_t>(1272 + k)));
  Label1[8].SetCaption(VBDATM::Caption(1284));
  for (int k = 0; k <= 5; ++k) Label7[k].SetCaption(VBDATM::Caption(static_cast<int16_t>(1285 + k)));
  const int l7b[] = {55, 56, 24, 26, 44, 36, 35, 57, 58, 59};
  for (int k = 0; k < 10; ++k) Label7[l7b[k]].SetCaption(VBDATM::Caption(static_cast<int16_t>(1291 + k)));
  Label8.SetCaption(VBDATM::Caption(1301));
  for (int k = 0; k <= 3; ++k) Label7[30 + k].SetCaption(VBDATM::Caption(static_cast<int16_t>(1302 + k)));
  Label13.SetCaption(VBDATM::Caption(1306));
  Command1[3].SetCaption(VBDATM::Caption(1307));
  Command1[0].SetCaption(VBDATM::Caption(1308));
}

// Captions come from the caption table unless CaptionMode is 2, when the built-in English texts
// are used and the table is not read.
void lch555::zzzppp() {
  if (!English()) {
    vbdatp();
    return;
  }
  const char* legends[6] = {"SEQ", "Place", "No.", "Max-D", "The Mose - DE", "averaqe DE"};
  for (int k = 0; k <= 5; ++k) Label7[k].SetCaption(legends[k]);
  Label7[6].SetCaption("yy");
  Label7[8].SetCaption("mm");
  Label7[62].SetCaption("dd");
  const char* heads[5] = {"NAME", " M.", "Strength", " DE", "Describe"};
  for (int k = 0; k <= 4; ++k) Label7[10 + k].SetCaption(heads[k]);
  Label7[16].SetCaption("CODE");
  Label7[24].SetCaption("Mid-color");
  Label7[26].SetCaption("Max-D");
  Label7[30].SetCaption("Standard");
  Label7[31].SetCaption("CHOOSE");
  Label7[32].SetCaption("SEQ");
  Label7[33].SetCaption("PRINT");
  Label7[35].SetCaption("Illuminants");
  Label7[36].SetCaption("V-Angle");
  Label7[44].SetCaption("M.   Strength  DE");
  Label7[55].SetCaption("Strength");
  Label7[56].SetCaption("~ DE ~");
  Label7[57].SetCaption("Draw. 1");
  Label7[58].SetCaption("Draw. 2");
  Label7[59].SetCaption("Draw. 3");
  Label1[8].SetCaption("the center");
  Label8.SetCaption("Del");
  Command1[3].SetCaption("Print");
  Command1[0].SetCaption("End");
}

// --- loading and activation ---------------------------------------------------------------

void lch555::Form_Load() {
  CenterOnScreen();
  SetTop(0);   // the title bar stays on the screen
  colorqc::Shared& g = colorqc::G();
  // An unset illuminant becomes 6, which is D65 in the built-in list. The names are loaded before
  // the captions below ask for one.
  if (g.IlluminantIndex < 1) g.IlluminantIndex = 6;
  if (cie::G().IlluminantNames[6].empty()) {
    int32_t count = 0;
    cie::LoadWeightingTables(1, count);
  }
  Label7[37].SetCaption(IlluminantName(g.IlluminantIndex));
  Label7[39].SetCaption(FormulaName(g.DifferenceFormula));
  Draw1Scale = 2;
  for (int i = 1; i <= kMaxSamples; ++i) DisplayOrder[static_cast<size_t>(i)] = static_cast<int16_t>(i);
  // These colours are set by hand and must match the choices stored below: Label14[3] with
  // PaletteChoice, Label7[57] with DrawKind and Label7[44] with TableView.
  Label7[32].SetBackColor(14);
  Label7[30].SetBackColor(14);
  Label7[44].SetBackColor(10);
  Label14[3].SetBackColor(9);
  Label7[57].SetBackColor(14);
  PaletteChoice = 3;
  DrawKind = 57;
  TableView = 44;
}

void lch555::ShowSamplesWarning() {
  // The flag is set only once the message is due, so a small batch does not use it up and the
  // warning comes at most once per form.
  if (warnedTooMany_) return;
  const double n = Value(Label7[34]);
  if (n <= kMaxSamples) return;
  warnedTooMany_ = true;
  forms::MsgBox("批次有 " + text::Format(n, "##0") + " 個樣本，只分析前 500 個 The batch holds " +
                    text::Format(n, "##0") + " samples: the first 500 are analysed",
                forms::vbInformation, Caption());
}

void lch555::Form_Activate() {
  zzzppp();
  colorqc::G().ObserverAngle = 10;
  Label7[38].SetCaption("10");
  // Raised while the option handlers below run, because Label9_Click ends in pkkhh before the
  // batch count is known. It must be 0 again before Label7_Click(30), which starts the real
  // evaluation.
  EvaluationSuspended = 1;
  lab2(0, 0, 0, 0, 0, 0, 0, 0);
  // Label15_Click fills the palette numbers that Label9_Click then reads, so the two cannot change
  // places.
  Label15_Click(1);
  Label9_Click(0);
  Label1_Click(3);
  for (int r = 0; r < kRows; ++r) Label21[r].SetCaption(std::to_string(r + 1));
  // The count first, so that the page buttons know the batch before the first evaluation.
  NEQCbatch::ShowBatch(NEQCbatch::Files::Batch, 1, ReferenceCurve, BatchCaptions());
  ShowSamplesWarning();
  EvaluationSuspended = 0;
  Label7_Click(30);
  forms::DoEvents();
}

// --- options -----------------------------------------------------------------------------

void lch555::Label7_Click(int i) {
  colorqc::Shared& g = colorqc::G();
  const double palette = Value(Label14[PaletteChoice]);
  switch (i) {
    case 30:
    case 31:
      Label7[i].SetBackColor(14);
      Label7[i == 30 ? 31 : 30].SetBackColor(7);
      // Sample 0 stands for the standard as reference; kind 31 takes the sample number shown in
      // Label7[25].
      ReferenceSample = i == 30 ? 0 : text::CInt(Value(Label7[25]));
      ResetMarks = 1;
      ReferenceKind = static_cast<int16_t>(i);
      pkkhh();
      // Goes back to page one and evaluates again. On an empty batch it returns at once, so the
      // pkkhh before it is then the only evaluation.
      Label22_Click(0);
      break;
    case 32:
      for (int k = 1; k <= kMaxSamples; ++k) DisplayOrder[static_cast<size_t>(k)] = static_cast<int16_t>(k);
      Label7[32].SetBackColor(14);
      Label7[33].SetBackColor(7);
      ResetMarks = 1;
      Label22_Click(0);
      break;
    case 33: {
      int16_t n = 0;
      CIE1(n);
      Label7[33].SetBackColor(14);
      Label7[32].SetBackColor(7);
      ResetMarks = 1;
      Label22_Click(0);
      break;
    }
    case 37:
      g.IlluminantIndex = static_cast<int16_t>(g.IlluminantIndex >= 10 ? 1 : g.IlluminantIndex + 1);
      Label7[37].SetCaption(IlluminantName(g.IlluminantIndex));
      pkkhh();
      break;
    case 38:
      g.ObserverAngle = g.ObserverAngle == 10 ? 2 : 10;
      Label7[38].SetCaption(g.ObserverAngle == 2 ? "2" : "10");
      pkkhh();
      break;
    case 39:
      g.DifferenceFormula = static_cast<int16_t>(g.DifferenceFormula >= 3 ? 0 : g.DifferenceFormula + 1);
      Label7[39].SetCaption(FormulaName(g.DifferenceFormula));
      pkkhh();
      break;
    case 40: case 41: case 42: case 43: case 44:
      Mark(Label7, 40, 44, i, 10, 7);
      TableView = static_cast<int16_t>(i);
      pkkhh();
      break;
    case 57: case 58: case 59:
      Mark(Label7, 57, 59, i, 14, 7);
      ResetMarks = 1;
      DrawKind = static_cast<int16_t>(i);
      pkkhh();
      break;
    case 64:
      if (DrawKind != 57) break;
      // The scale is kept from 1 to 100, so a palette number such as 0.35 cannot make it zero.
      Draw1Scale = static_cast<int16_t>(std::clamp<int>(text::CInt(palette), 1, 100));
      pkkhh();
      break;
    case 65:
      if (DrawKind != 58) break;
      Draw2Scale = static_cast<int16_t>(std::clamp<int>(text::CInt(palette), 10, 100));
      pkkhh();
      break;
    default:
      break;
  }
}

// Answers for labels 0 to 7 in drawing 57 only. Label 8 cannot be chosen, though Mark resets its
// colour with the others.
void lch555::Label1_Click(int i) {
  if (DrawKind != 57 || i < 0 || i > 7) return;
  Mark(Label1, 0, 8, i, 14, 7);
  CountedSectors = static_cast<int16_t>(i + 1);
  int16_t s = static_cast<int16_t>(i + 1);
  gh111(s);
}

void lch555::Label2_Click(int i) {
  if (i != 16) return;
  Label2[16].SetCaption(text::Format(Value(Label14[PaletteChoice]), "##0"));
  pkkhh();
}

void lch555::Label14_Click(int i) {
  Mark(Label14, 0, 19, i, 9, 0);
  PaletteChoice = static_cast<int16_t>(i);
}

// Refills the palette without moving PaletteChoice, so the chosen number changes with the
// captions. Label 0 gives 0.00 to 0.95 in steps of 0.05; another label captioned 10 would give 10
// to 29.
void lch555::Label15_Click(int i) {
  const double v = Value(Label15[i]);
  if (i == 0) {
    float step = 0;
    for (int j = 0; j <= 19; ++j) {
      Label14[j].SetCaption(text::Format(step, "0.00"));
      step += 0.05f;
    }
    return;
  }
  for (int j = 0; j <= 19; ++j) Label14[j].SetCaption(text::Format(v + j, "##0"));
}

// Divides a scale into nine bands as wide as the chosen number, with the fifth centred on 100. A
// width of 10 starts at 5 + 40 + 100 = 145: the bands run from 145 to 135, down to 105 to 95 in
// the middle and 65 to 55 at the end.
void lch555::Label9_Click(int) {
  const float x = static_cast<float>(Value(Label14[PaletteChoice]));
  float t = x / 2 + 4 * x + 100;
  for (int a = 0; a <= 8; ++a) {
    Label9[2 * a + 1].SetCaption(text::Format(t, "##0.#"));
    Label9[2 * a].SetCaption(text::Format(t - x, "##0.#"));
    t = t - x;
  }
  // The outer bands are open: the top one has no upper limit and the bottom one reaches 0.
  Label9[1].SetCaption("-----");
  Label9[16].SetCaption("0");
  for (int k = 0; k <= 8; ++k) {
    Label3[k].SetBackColor(0);
    Label12[k].SetBackColor(7);
  }
  HueGroupChoice = 0;
  BandGroupChoice = 0;
  pkkhh();
}

void lch555::ChooseGroup(bool hue, int i) {
  if (Evaluating()) return;   // a deletion never starts inside a running evaluation
  forms::ControlArray<forms::Label>& chosen = hue ? Label3 : Label10;
  forms::ControlArray<forms::Label>& other = hue ? Label10 : Label3;
  if (!(Value(chosen[i]) > 1)) return;
  for (int k = 0; k <= 8; ++k) other[k].SetBackColor(0);
  for (int k = 0; k <= 8; ++k) chosen[k].SetBackColor(0);
  chosen[i].SetBackColor(5);
  // Stored from 1, with 0 for no group; this leaves exactly one of the two set.
  HueGroupChoice = static_cast<int16_t>(hue ? i + 1 : 0);
  BandGroupChoice = static_cast<int16_t>(hue ? 0 : i + 1);
  // The evaluation must see the new choice before an armed deletion proceeds. After the deletion
  // Form_Activate reads the batch count again and puts the options it sets back to their start
  // values.
  pkkhh();
  if (DeleteArmed == 1) {
    // Disarmed before the work, so one arming allows one deletion.
    DeleteArmed = 0;
    Label8.SetBackColor(7);
    NEQCbatch::Curve c{};
    std::string name;
    get999(4, 0, c, name);
    ResetMarks = 1;
    Form_Activate();
  }
}

void lch555::Label3_Click(int i) { ChooseGroup(true, i); }
void lch555::Label10_Click(int i) { ChooseGroup(false, i); }

// Deletes nothing itself: it arms the next click on a group or a sample number, and a second click
// disarms it.
void lch555::Label8_Click() {
  DeleteArmed = DeleteArmed == 0 ? 1 : 0;
  Label8.SetBackColor(DeleteArmed == 1 ? 12 : 7);
}

void lch555::Label21_Click(int r) {
  if (Evaluating()) return;
  // Rows past the end of the batch have an empty caption and give 0, which the tests below pass
  // over. An armed click on such a row still disarms.
  const int16_t n = text::CInt(Value(Label21[r]));
  NEQCbatch::Curve c{};
  std::string name;
  if (DeleteArmed == 1) {
    DeleteArmed = 0;
    Label8.SetBackColor(7);
    if (n > 0) {
      // Two steps: mode 3 gets the sample number, and mode 4, which group deletions use as well,
      // gets none.
      get999(3, n, c, name);
      get999(4, 0, c, name);
      pkkhh();
    }
    return;
  }
  if (n > 0 && ReferenceKind == 31) {
    Label7[24].SetBackColor(7);
    ReferenceSample = n;
    pkkhh();
  }
}

void lch555::Label22_Click(int k) {
  const int16_t n = SampleCount();
  // Rounds up: a batch of kRows + 1 samples has two pages. A page that does not exist leaves the
  // screen and PageStart as they are, with no evaluation.
  const int pages = n / kRows + (n % kRows ? 1 : 0);
  if (n <= 0 || pages < k + 1) return;
  Mark(Label22, 0, 9, k, 11, 7);
  PageStart = static_cast<int16_t>(kRows * k + 1);
  Label7[67].SetCaption(std::to_string(PageStart));
  for (int r = 0; r < kRows; ++r) {
    const int p = PageStart + r;
    if (p > n) {
      Label21[r].SetCaption("");
    } else {
      Label21[r].SetCaption(std::to_string(p));
      Label7[68].SetCaption(std::to_string(p));
    }
  }
  forms::DoEvents();
  pkkhh();
}

void lch555::Label13_Click() {
  colorqc::Shared& g = colorqc::G();
  if (g.CaptionMode == 1) {
    g.CaptionMode = 2;
    Label13.SetCaption("English");
  } else {
    g.CaptionMode = 1;
    Label13.SetCaption("中文");
  }
  // In table mode vbdatp writes Label13 again, so the caption set above lasts only for English.
  zzzppp();
  pkkhh();
}

// --- commands ----------------------------------------------------------------------------

void lch555::Command1_Click(int index) {
  switch (index) {
    case 0:
      Unload();
      break;
    case 2:
      SectorCount = 0;
      ResetMarks = 1;
      pkkhh();
      break;
    case 3: {
      if (Evaluating()) return;
      // The flag is up for this one evaluation only. That evaluation and the mode 7 call must both
      // finish before the report opens, or it would start from earlier data.
      ReportCopyFlag = 1;
      pkkhh();
      ReportCopyFlag = 0;
      std::string name;
      get999(7, 0, ReportReferenceCurve, name);
      if (OpenReport()) {
        OpenReport()();
        // The report leaves the illuminant and formula it last set in force: named here too.
        const colorqc::Shared& g = colorqc::G();
        Label7[37].SetCaption(IlluminantName(g.IlluminantIndex));
        Label7[39].SetCaption(FormulaName(g.DifferenceFormula));
      } else {
        forms::MsgBox("品管報表尚未提供；報表的樣本已寫入批次檔 The QC result list is not part of this version; the "
                      "report's samples are written to the batch files",
                      forms::vbInformation, Caption());
      }
      break;
    }
    default:
      break;
  }
}

void lch555::Command2_Click() {
  // Every step passes over its own failure: the file is written as far as it can be.
  const std::string path = "C:\\veskqz\\hueplot.dat";
  files::DeleteFile(path);
  files::RecordFile out(path, HueplotRecord::kLength);
  std::string name;
  // For kind 30 the local curve is dropped: the first record below uses ReferenceCurve, which
  // get999 passes along in every call.
  if (ReferenceKind == 30) {
    NEQCbatch::Curve c{};
    get999(1, 0, c, name);
    ReferenceSample = 0;
  } else {
    get999(2, ReferenceSample, ReferenceCurve, name);
  }
  Label7[66].SetCaption(text::Format(ReferenceSample, "###0"));
  // Only formula 3 is written as '1'; the other formulas share '2'.
  const char code = colorqc::G().DifferenceFormula == 3 ? '1' : '2';
  auto line = [&](const NEQCbatch::Curve& curve, const std::string& nm) {
    HueplotRecord r;
    float L = 0, a = 0, b = 0, C = 0, h = 0;
    cie::ReflectanceToLab(curve.data() + 1, 16, L, a, b, C, h);
    r.SetText(1, 8, ExportValue(L));
    r.SetText(9, 8, ExportValue(a));
    r.SetText(17, 8, ExportValue(b));
    r.SetRaw(25, 1, std::string(1, code));
    r.SetText(26, 20, nm);
    r.SetRaw(46, 1, "1");
    return r;
  };
  std::string bytes;
  {
    // The reference goes first, then up to 500 samples in display order, so 20 samples give 21
    // records.
    HueplotRecord r = line(ReferenceCurve, text::Trim(Label7[17].Caption()));
    bytes.append(reinterpret_cast<const char*>(r.data()), HueplotRecord::kLength);
  }
  const int16_t n = SampleCount();
  for (int k = 1; k <= n; ++k) {
    NEQCbatch::Curve sample{};
    std::string sampleName;
    get999(2, DisplayOrder[static_cast<size_t>(k)], sample, sampleName);
    SampleCurve = sample;
    HueplotRecord r = line(sample, sampleName);
    bytes.append(reinterpret_cast<const char*>(r.data()), HueplotRecord::kLength);
  }
  forms::DoEvents();
  // All records are collected first and written in one call. A failed write is reported, yet the
  // viewer is still started.
  if (!files::ReplaceAtomic(path, bytes))
    forms::MsgBox(std::string("匯出檔無法寫入 The export file ") + path + " cannot be written", forms::vbExclamation,
                  Caption());
  if (!launch::Shell("c:\\veskqz\\hueplot.exe"))
    forms::MsgBox("檢視程式無法啟動，匯出檔已寫入 The viewer hueplot cannot be started; the export file is written",
                  forms::vbExclamation, Caption());
}
