/*
 * Runs a shade-matching exercise: the user picks a block and a start swatch, then in up to 20
 * timed steps enters a recipe, an addition or a colour and names the swatch aimed at.
 * Command1_Click moves between reset, start, next step and end; Label6_Click takes the swatch and
 * has p3xyzb compute, draw, rate and record the step; SAVESS stores the gathered steps in the
 * block's history file. Captions and text boxes double as working storage, so the order in which
 * methods read and overwrite them matters. StepCount, StepArmed, StepEvaluated and Busy decide
 * which events are acted on.
 */
#include "atlas/navt/mod2.h"

#include <algorithm>
#include <cmath>

#include "atlas/model/SOLID_0.h"
#include "atlas/navt/DATA.h"
#include "atlas/navt/MOD123.h"
#include "atlas/navt/dep.h"
#include "atlas/navt/mod3.h"
#include "atlas/navt/shadeadjust.h"
#include "common/DRAW3.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace navt {

namespace {
constexpr int kBlack = 0, kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightCyan = 11, kLightRed = 12,
              kWhite = 15;
// A depth difference in the unit the screen shows it in.
constexpr float kDepthUnit = 0.074f;
const forms::Color kDark = forms::RGB(64, 64, 64);
const forms::Color kLight = forms::RGB(224, 224, 224);
const forms::Color kNavy = forms::RGB(0, 0, 192);
const print::Color kRimGrey = print::Color::Rgb(180, 180, 180);
const print::Color kMarkGrey = print::Color::Rgb(220, 220, 220);

// Most calculations read their inputs back from captions and boxes through this, so they work with
// values already rounded to the mask that wrote them.
float Num(const std::string& s) { return static_cast<float>(text::Val(s)); }
bool Blank(const std::string& s) { return text::Trim(s).empty(); }
float Now() { return static_cast<float>(text::Timer()); }
float Since(float start) { return static_cast<float>(text::ElapsedSince(start)); }
std::string F(double v, const char* mask) { return text::Format(v, mask); }

// Slots of the point arrays: 18 the target, 19 the start, 20 the new colour of a step.
float& Depth(int s) { return SOLID_0::G().PointX[s]; }
float& Chroma(int s) { return SOLID_0::G().PointY[s]; }
float& Hue(int s) { return SOLID_0::G().PointZ[s]; }

// Fills one slot from three dye concentrations. The colour comes back as hue, chroma, depth, in
// that order, while the x, y and z results are dropped.
void ToSlot(int slot, float c1, float c2, float c3) {
  float x = 0, y = 0, z = 0;
  SOLID_0::RecipeToColour(0, c1, c2, c3, x, y, z, Hue(slot), Chroma(slot), Depth(slot));
}

struct Difference {
  float chord = 0, depth = 0, total = 0;
};
// Arguments are hue angle, chroma and depth for each colour. The chord is the part of the
// difference that lies in hue and chroma, and total combines it with the depth part.
Difference Between(float h1, float c1, float d1, float h2, float c2, float d2) {
  Difference r;
  DRAW3::PolarDistance(h1, c1, d1, h2, c2, d2, r.chord, r.depth, r.total);
  return r;
}

// Operation 0 asks for the number of records, which comes back in n. The call reports failure by
// setting op to -9999, and a file that can't be read then counts as empty.
int16_t CountOf(int file) {
  int16_t op = 0, n = 0;
  DATA::ShadeAdjustFile(op, n, static_cast<int16_t>(file));
  return op == -9999 ? 0 : n;
}

// Writes `item` over `line` from position `pos` (1-based), never beyond the line's end.
void Put(std::string& line, size_t pos, const std::string& item) {
  // An item starting past the end is dropped and one that runs over is cut: in a 70-character
  // line, position 62 leaves room for exactly nine characters. The position must be at least 1,
  // because pos - 1 is used as an index.
  if (pos > line.size()) return;
  const size_t n = std::min(item.size(), line.size() - pos + 1);
  line.replace(pos - 1, n, item.substr(0, n));
}
}  // namespace

float StepRating(float e1, float e2) {
  if (e2 >= e1) return 0;
  const float r = (1 - e2 / e1) * 100;
  const float e = std::min(e1, 2.0f);
  const float w = 1 - e / 2;
  return r >= 50 ? w * (100 - r) + r : r * (w + 1);
}

// Lays out the controls in twips and then connects the events. The index of a control within its
// array carries meaning in the rest of the class, so changing an index here means changing the
// handlers and the calculations too.
mod2::mod2() : Form("mod2") {
  SetSize(15240 + 2 * kFrameTwips, 10575 + 2 * kFrameTwips + kTitleTwips);
  SetCaption("調色練習 Shade adjustment");
  SetBackColor(forms::RGB(128, 128, 128));
  // Element 28 is loaded before the loop over Controls() so that the loop can give it the common
  // font as well.
  Label3.Load(28);
  for (auto* c : Controls()) {
    c->SetFontName("新細明體");
    c->SetFontSize(9);
    c->SetFontBold(true);
  }
  auto dark = [](forms::Label& l) {
    l.SetBackColor(kDark);
    l.SetForeColor(kLight);
  };
  auto black = [](forms::Label& l) {
    l.SetBackColor(kBlack);
    l.SetForeColor(kLight);
  };
  Picture1.Move(760, 240, 8170, 8170);
  Picture2.Move(8940, 240, 1215, 8175);
  Picture2.SetBackColor(forms::RGB(96, 96, 96));
  for (int k = 0; k < 32; ++k) {
    Label8[k].Move(240, 480 + 240 * k, 495, 240);
    Label8[k].SetBackColor(forms::RGB(128, 128, 128));
    Label8[k].SetAlignment(forms::vbRightJustify);
  }
  Command2[0].Move(240, 195, 495, 285);
  Command2[0].SetCaption("-");
  Command2[1].Move(240, 8175, 495, 285);
  Command2[1].SetCaption("+");
  // The 32 blocks stand in four columns of eight. Block 13, for example, falls in column 1 and row
  // 5, at left 11520 and top 1440.
  const int fileLefts[4] = {10200, 11520, 12720, 13920};
  for (int n = 0; n < 32; ++n) {
    const int left = fileLefts[n / 8], top = 240 + 240 * (n % 8);
    Label4[n].Move(left, top, 495, 240);
    Label4[n].SetCaption(std::to_string(n));
    Label4[n].SetBackColor(forms::RGB(128, 128, 128));
    Label4[n].SetAlignment(forms::vbCenter);
    Label9[n].Move(left + 495, top, 600, 240);
    Label9[n].SetBackColor(forms::RGB(192, 192, 192));
    Label9[n].SetAlignment(forms::vbRightJustify);
  }
  Label1[42].Move(10200, 2280, 705, 375);
  Label1[42].SetCaption("Name");
  Label1[42].SetFontSize(12);
  Text1[0].Move(10920, 2280, 2415, 375);
  Command1[2].Move(13440, 2280, 615, 375);
  Command1[2].SetCaption("~ 0 ~");
  Command1[1].Move(14160, 2280, 615, 375);
  Command1[1].SetCaption("OK");
  Command1[1].SetEnabled(false);   // until a start swatch is chosen
  // Swatches run eight to a row. The caption is one more than the index, and SwatchNo uses the
  // caption's numbering.
  for (int i = 0; i < 37; ++i) {
    Label6[i].Move(10200 + 600 * (i % 8), 2760 + 360 * (i / 8), 585, 345);
    Label6[i].SetCaption(std::to_string(i + 1));
    black(Label6[i]);
    Label6[i].SetFontSize(12);
    Label6[i].SetAlignment(forms::vbCenter);
  }
  for (int k = 0; k < 5; ++k) {
    Label7[k].Move(13200 + 360 * k, 4200, 345, 345);
    Label7[k].SetCaption(std::to_string(26 + k));
    Label7[k].SetBackColor(forms::RGB(192, 192, 192));
  }
  const char* dyes[3] = {"Y", "R", "B"};
  // One row per dye. Label5[9 + k] holds the dye code, Label10[6 + k] the target's concentration,
  // Label10[k] the start's, Text1[1 + k] the amount typed and Label10[18 + k] its percentage
  // against the start. Code that counts dyes from 1 to 3 reaches the same cells as 8 + k, 5 + k, k
  // - 1, k and 17 + k.
  for (int k = 0; k < 3; ++k) {
    const int top = 4680 + 360 * k;
    Label5[9 + k].Move(10200, top, 705, 345);
    Label5[9 + k].SetCaption(dyes[k]);
    Label5[9 + k].SetBackColor(forms::RGB(128, 128, 128));
    Label5[9 + k].SetForeColor(forms::RGB(255, 255, 255));
    Label10[6 + k].Move(10920, top, 945, 345);
    Label10[k].Move(11880, top, 960, 345);
    Text1[1 + k].Move(12960, top, 1215, 345);
    Label10[18 + k].Move(14280, top, 735, 345);
    for (auto* l : {&Label5[9 + k], &Label10[6 + k], &Label10[k], &Label10[18 + k]}) l->SetFontSize(12);
    Text1[1 + k].SetFontSize(12);
    dark(Label10[6 + k]);
    dark(Label10[k]);
    dark(Label10[18 + k]);
  }
  // Sixteen increments, the second eight being the negatives of the first. Label11_Click reads the
  // number from the caption, so these texts are the actual values and not just labels.
  const char* steps[8] = {"20", "5", "2", "1.5", "1", "0.5", "0.1", "0.02"};
  const int stepLefts[8] = {10200, 10680, 11160, 11640, 12120, 12600, 13200, 13680};
  for (int k = 0; k < 16; ++k) {
    Label11[k].Move(stepLefts[k % 8], k < 8 ? 5880 : 6120, k % 8 == 5 ? 585 : 465, 240);
    Label11[k].SetCaption(k < 8 ? std::string(steps[k]) : "-" + std::string(steps[k - 8]));
    black(Label11[k]);
    Label11[k].SetAlignment(forms::vbCenter);
  }
  Text1[7].Move(14280, 5880, 735, 345);
  Text1[8].Move(14280, 6240, 735, 345);
  // Column headings, the start colour, the new colour and the target colour.
  const int cols[5] = {10200, 10920, 11760, 12720, 13440};
  const int widths[5] = {705, 825, 945, 705, 705};
  // The pairs give the Label1 index and its heading for each column. The index arrays below follow
  // the same column order: chroma, hue, depth, then the distance and hue used when picking a
  // colour on the plot.
  const std::pair<int, const char*> heads[5] = {{2, "C"}, {3, "H"}, {1, "D"}, {5, "CH-DE"}, {6, "H"}};
  for (int k = 0; k < 5; ++k) {
    Label1[heads[k].first].Move(cols[k], 6480, widths[k], 240);
    Label1[heads[k].first].SetCaption(heads[k].second);
    dark(Label1[heads[k].first]);
    Label1[heads[k].first].SetAlignment(forms::vbCenter);
  }
  Label1[5].SetBackColor(kNavy);
  Label1[42].SetBackColor(forms::RGB(192, 192, 192));
  const int startRow[5] = {4, 5, 3, 21, 22};
  for (int k = 0; k < 5; ++k) {
    Label10[startRow[k]].Move(cols[k], 6720, widths[k], 240);
    dark(Label10[startRow[k]]);
  }
  Label10[3].SetBackColor(kNavy);
  Label10[21].SetBackColor(kNavy);
  Label10[21].SetCaption("1");
  black(Label10[22]);
  // The boxes for the new colour are Text1[5] chroma, Text1[6] hue and Text1[4] depth, so the
  // order on screen differs from the index order.
  const int newRow[3] = {5, 6, 4};
  for (int k = 0; k < 3; ++k) Text1[newRow[k]].Move(cols[k], 6960, widths[k], 345);
  const int targetRow[3] = {10, 11, 9};
  for (int k = 0; k < 3; ++k) {
    Label10[targetRow[k]].Move(cols[k], 7320, widths[k], 240);
    dark(Label10[targetRow[k]]);
  }
  Label10[9].SetBackColor(kNavy);
  Command1[4].Move(14280, 6720, 735, 600);
  Command1[4].SetCaption("~  0  ~");
  Label5[18].Move(12720, 7200, 900, 360);
  Label5[18].SetForeColor(forms::RGB(255, 255, 255));
  Label5[18].SetBackColor(forms::RGB(128, 128, 128));
  Label5[0].Move(13680, 7200, 540, 360);
  Label5[0].SetCaption("~D ");
  black(Label5[0]);
  Label1[0].Move(14280, 7335, 735, 255);
  Label1[0].SetCaption("123...");
  black(Label1[0]);
  // Colour differences: target to start, target to new.
  Label1[33].Move(10200, 7800, 345, 345);
  Label1[33].SetCaption("D");
  Label1[34].Move(10200, 8160, 345, 345);
  Label1[34].SetCaption("CH");
  for (int k : {33, 34}) dark(Label1[k]);
  // Cells 12 to 14 show the total, depth and chord differences between target and start; 15 to 17
  // show the same three between target and new colour.
  for (int k : {13, 14, 16, 17}) {
    Label10[k].Move(k < 16 ? 10560 : 11160, k == 13 || k == 16 ? 7800 : 8160, k < 16 ? 585 : 690, 345);
    dark(Label10[k]);
  }
  Label1[32].Move(11880, 7800, 705, 615);
  Label1[32].SetCaption("DE");
  Label1[32].SetFontSize(24);
  dark(Label1[32]);
  for (int k : {12, 15}) {
    Label10[k].Move(k == 12 ? 12600 : 13800, 7800, 1185, 615);
    Label10[k].SetFontSize(24);
    Label10[k].SetBackColor(kBlack);
    Label10[k].SetForeColor(forms::RGB(0, 255, 255));
  }
  Label1[27].Move(12360, 8520, 2655, 1170);
  Label1[27].SetCaption("--");
  Label1[27].SetFontSize(48);
  Label1[27].SetBackColor(kBlack);
  Label1[27].SetForeColor(forms::RGB(255, 255, 255));
  Label1[27].SetAlignment(forms::vbCenter);
  for (int k = 0; k < 20; ++k) {
    const int left = 240 + 1200 * (k % 10), top = k < 10 ? 8520 : 9480;
    Label2[k].Move(left, top, 1185, 240);
    Label2[k].SetCaption(std::to_string(k + 1));
    Label2[k].SetBackColor(forms::RGB(192, 192, 192));
    Label3[k].Move(left, top + 240, 1185, 615);
    Label3[k].SetCaption("100");
    black(Label3[k]);
    Label3[k].SetFontSize(24);
    Label3[k].SetAlignment(forms::vbCenter);
  }
  Label3[28].Move(12360, 9720, 1335, 615);
  black(Label3[28]);
  Label3[28].SetFontSize(26.25);
  Command1[0].Move(13800, 9720, 1215, 615);
  Command1[0].SetCaption("End");
  // Overtype works together with Text1_GotFocus, which puts the caret at the front, so typing
  // writes over the old value.
  for (int i = 0; i <= 8; ++i) Text1[i].SetOvertype(true);

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& code, int shift) { Text1_KeyDown(i, code, shift); });
  Text1.OnKeyPress([this](int i, int& key) { Text1_KeyPress(i, key); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  // The click has no position of its own: the pointer is where the button went down.
  Picture1.OnMouseDown([this](int, int, double x, double y) { Picture1_MouseMove(x, y); });
  Picture1.OnClick([this] { Picture1_Click(); });
  Picture2.OnClick([this] { Picture2_Click(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Timer2.OnTimer([this] { Timer2_Timer(); });
}

mod2::~mod2() = default;

// Zeroing the counters means that no block, no swatch and no step is active, which is the state
// Label4_Click and Label9_Click require before they act.
void mod2::Form_Load() {
  CenterOnScreen(-300);
  ModelNo = SwatchNo = StepCount = StepEvaluated = StepArmed = 0;
  Timer1.SetInterval(50);
  Timer2.SetInterval(50);
  ModeWord = "Name";
  DATA::UseAtlasDyeTable();
  // The parent directory has to exist before the one inside it can be made.
  files::MkDir("C:\\MODQZ");
  files::MkDir("C:\\MODQZ\\DAT");
}

// Handles two cases. When KeypadOpen is set, the form is coming back from the keypad and takes
// over its amounts; any other activation resets the exercise and redraws the lists and the plot.
void mod2::Form_Activate() {
  if (KeypadOpen == 1) {
    KeypadOpen = 0;
    const auto& res = Keypad().KeypadResult;
    // The amounts are copied only after an OK. Text1_LostFocus is called by hand for each box so
    // that the text is formatted and the percentage beside it is worked out, as it would be after
    // typing.
    if (res[0] == "OK") {
      for (int k = 1; k <= 3; ++k) {
        Text1[k].SetText(res[k]);
        Text1_LostFocus(k);
      }
    }
    return;
  }
  // The reset comes first because it returns StepCount to 0. Label11_Click(4) then selects the
  // increment 1 without marking an increment change for a step.
  Command1_Click(2);
  GETPPP(0);
  Label11_Click(4);
  PPCCA();
  for (int k = 0; k < 20; ++k) Label3[k].SetCaption("-");
}

// --- buttons ------------------------------------------------------------------------------

void mod2::Command1_Click(int index) {
  // The index selects the phase: 0 ends the program, 1 starts an adjustment, 2 resets and 4 opens
  // the next step. Other values do nothing.
  auto& rec = DATA::ShadeBuffer();
  switch (index) {
    case 0:
      // The range 2 to 20 means that a second step has been opened and the adjustment has not been
      // stored yet. At 21 the next-step branch has already saved it.
      if (StepCount >= 2 && StepCount <= 20) SAVESS();
      forms::app().EndProgram();
    case 1: {
      // Both a block and a start swatch are needed, since the record number below is computed from
      // the two.
      if (ModelNo < 1 || SwatchNo < 1) return;
      // A step is open for evaluation while StepEvaluated is 0, and StepArmed lets the keypad
      // open. Both clocks start together here, but only StepStartTime is set again for later
      // steps.
      StepEvaluated = 0;
      StepArmed = 1;
      StepCount = 1;
      StepStartTime = RunStartTime = Now();
      for (int i = 0; i < 37; ++i) Label6[i].SetBackColor(kBlack);
      for (int k = 0; k < 20; ++k) {
        Label3[k].SetBackColor(kBlack);
        Label3[k].SetCaption("---");
        Label2[k].SetCaption(F(k + 1, "#0"));
        Label2[k].SetBackColor(kDarkGrey);
      }
      for (int k = 18; k <= 20; ++k) Label10[k].SetCaption("");
      Label1[27].SetCaption("---");
      Command1[1].SetEnabled(false);
      // Recipes are stored 37 to a block, counted from 1. Block number 3 and swatch 5 give 2 * 37
      // + 5 = 79.
      int16_t op = 1, r = static_cast<int16_t>((ModelNo - 1) * 37 + SwatchNo);
      DATA::SwatchRecipeFile(op, r);
      const auto& sw = DATA::G().Swatch;
      // The start recipe is kept twice: in StartConc and DyeCode, which stay fixed for the whole
      // adjustment, and in the labels, which p3xyz reads.
      for (int k = 1; k <= 3; ++k) {
        DyeCode[k] = text::Trim(sw.Code(k));
        StartConc[k] = sw.Conc(k);
        Label5[8 + k].SetCaption(DyeCode[k]);
        Label10[k - 1].SetCaption(F(StartConc[k], "#0.0000"));
      }
      // Must follow the loop above, because p3xyz takes the dye codes and concentrations from the
      // labels just filled.
      p3xyz();
      Text1[1].SetFocus();
      if (AutoKeypad == 1) Picture2_Click();
      return;
    }
    case 2: {
      // SAVESS sets StepCount to 0 and the reset below clears ModelNo, so the block number is
      // remembered here to show the stored adjustment afterwards.
      int16_t saved = 0;
      if (StepCount >= 2 && StepCount <= 20) {
        saved = ModelNo;
        SAVESS();
      }
      PPCCA();
      for (int k = 0; k < 32; ++k) {
        Label8[k].SetBackColor(kDarkGrey);
        Label8[k].SetCaption("");
        Label4[k].SetBackColor(kDarkGrey);
      }
      for (int k = 0; k < 5; ++k) Label7[k].SetBackColor(kLightGrey);
      ModelNo = SwatchNo = StepCount = AltModelNo = 0;
      for (int i = 0; i < 37; ++i) {
        Label6[i].SetBackColor(kBlack);
        Label6[i].SetForeColor(kLightGrey);
      }
      for (int k = 0; k < 20; ++k) Label2[k].SetBackColor(kDarkGrey);
      // The step fields are cleared after SAVESS has written them, so that a shorter adjustment
      // doesn't carry over steps from the one before it.
      for (int i = 1; i <= 20; ++i) {
        rec.SetStepSeconds(i, 0), rec.SetStepPercent(i, 0), rec.SetStepDeltaE1(i, 0), rec.SetStepDeltaE2(i, 0);
        rec.SetStepSwatch(i, 0), rec.SetStepMethod(i, 0), rec.SetStepIncrementChanged(i, 0);
      }
      for (int k = 1; k <= 6; ++k) Text1[k].SetText("");
      for (int k = 0; k <= 17; ++k) Label10[k].SetCaption("-");
      for (int k = 1; k <= 3; ++k) DyeCode[k].clear(), StartConc[k] = 0;
      Command1[4].SetEnabled(false);
      // ModelNo counts from 1 and history files from 0, hence the minus 1. Label9_Click acts only
      // while StepCount is 0, so this has to come after the reset.
      if (saved > 0) {
        Label9_Click(saved - 1);
        Label8_Click(0);
      }
      return;
    }
    case 4: {
      // Opens the next step by undoing the marks of the last evaluation: StepArmed and
      // StepEvaluated go back to the values that Label6_Click and Picture2_Click check.
      StepArmed = 1;
      StepEvaluated = 0;
      StepStartTime = Now();
      AltModelNo = 0;
      Text1[7].SetText("");
      Text1[8].SetText("");
      Label10[22].SetCaption("");
      Command1[4].SetEnabled(false);
      Command1[2].SetEnabled(true);
      // Evaluating a step writes percentages over the dye codes in these labels. They are restored
      // from DyeCode because p3xyz and p3xyzb read the codes from here again.
      for (int k = 1; k <= 3; ++k) Label5[8 + k].SetCaption(DyeCode[k]);
      for (int k = 0; k < 5; ++k) Label7[k].SetBackColor(kLightGrey);
      for (int i = 0; i < 37; ++i) Label6[i].SetBackColor(kBlack);
      for (int k = 1; k <= 6; ++k) Text1[k].SetText("");
      for (int k = 6; k <= 17; ++k) Label10[k].SetCaption("-");
      for (int k = 18; k <= 20; ++k) Label10[k].SetCaption("");
      Text1[1].SetFocus();
      // The label of the step being left is set to its resting colour before the count moves on,
      // since Timer1_Timer blinks only the current step.
      if (StepCount >= 1 && StepCount <= 20) Label2[StepCount - 1].SetBackColor(kDarkGrey);
      ++StepCount;
      if (StepCount <= 20) rec.SetStepIncrementChanged(StepCount, 0);
      // After 20 steps the adjustment is stored at once. SAVESS leaves StepCount at 0, so 21 is
      // set afterwards as the mark of a full and finished adjustment; Label6_Click then refuses
      // further swatches until a reset.
      if (StepCount > 20) {
        SAVESS();
        StepCount = 21;
      }
      if (AutoKeypad == 1) Picture2_Click();
      return;
    }
    default:
      return;
  }
}

// Pages through the record numbers 32 at a time, highest first. With 100 records and 100 at the
// top, the minus button shows 68 downwards, then 36, then 32, where it stops. The plus button goes
// straight to the page that starts at 32. With fewer than 32 records the top is the count itself
// and the remaining rows are blank.
void mod2::Command2_Click(int index) {
  const int count = CountOf(BrowseFile);
  if (count == 0) return;
  int top = index == 0 ? static_cast<int>(Num(Label8[0].Caption())) - 32 : 32;
  top = std::min(std::max(top, 32), count);
  for (int k = 0; k < 32; ++k) Label8[k].SetCaption(top - k >= 1 ? F(top - k, "####") : "");
  Label8_Click(0);
}

// --- labels -------------------------------------------------------------------------------

void mod2::Label1_Click(int index) {
  switch (index) {
    case 42:
      // Switches between entering whole recipes ("Name") and entering additions to the start
      // recipe ("+++"). The word itself is the flag that other methods compare against.
      ModeWord = ModeWord == "Name" ? "+++" : "Name";
      Label1[42].SetCaption(ModeWord);
      return;
    case 33:
      // Operation 3 runs on the history files only when the name box holds exactly del or DEL. op
      // and r are set anew for each file because the call can change them.
      if (const std::string t = text::Trim(Text1[0].Text()); t == "del" || t == "DEL") {
        for (int16_t n = 0; n < kShadeFiles; ++n) {
          int16_t op = 3, r = 0;
          DATA::ShadeAdjustFile(op, r, n);
        }
        for (int n = 0; n < 32; ++n) Label9[n].SetCaption("");
        Text1[0].SetText("");
      }
      return;
    case 32:
      // The form opens only when no adjustment is active. An instance that is still loaded is
      // reused, otherwise a new one replaces it.
      if (StepCount <= 0) {
        if (!dep_ || !dep_->Loaded()) dep_ = std::make_unique<dep>();
        dep_->Show();
      }
      return;
    case 0:
      AutoKeypad = AutoKeypad == 1 ? 0 : 1;
      Label1[0].SetBackColor(AutoKeypad == 1 ? kLightBlue : kBlack);
      return;
    case 5:
      // Sets the wanted distance for picking on the plot back to 0. Label10_Click(21) raises it
      // again by the current increment.
      Label10[21].SetCaption("0");
      return;
    default:
      return;
  }
}

void mod2::Label3_Click(int index) {
  if (index != 28) return;
  if (!mod3_ || !mod3_->Loaded()) mod3_ = std::make_unique<mod3>();
  mod3_->Show();
}

// Chooses the block for the next adjustment. A name must have been entered and no adjustment may
// be under way.
void mod2::Label4_Click(int index) {
  if (Blank(Text1[0].Text()) || StepCount != 0) return;
  for (int n = 0; n < 32; ++n) {
    Label9[n].SetBackColor(kLightGrey);
    Label4[n].SetBackColor(kDarkGrey);
  }
  // The reset clears ModelNo and the block colours, so it has to run before the new choice is
  // marked and stored.
  Command1_Click(2);
  Label4[index].SetBackColor(kLightBlue);
  ModelNo = static_cast<int16_t>(index + 1);
  for (int k = 0; k < 20; ++k) Label2[k].SetBackColor(kDarkGrey);
  auto& rec = DATA::ShadeBuffer();
  for (int i = 1; i <= 20; ++i) {
    rec.SetStepSeconds(i, 0), rec.SetStepPercent(i, 0), rec.SetStepDeltaE1(i, 0);
    rec.SetStepSwatch(i, 0), rec.SetStepMethod(i, 0);
  }
}

void mod2::Label5_Click(int index) {
  // The second block choice exists only for ModelNo 27 to 31, which are the blocks captioned 26 to
  // 30, the same numbers that Label7 shows.
  if (index != 0 || ModelNo < 27 || ModelNo > 31) return;
  AltBlockMode = AltBlockMode >= 1 ? 0 : 1;
  Label5[0].SetBackColor(AltBlockMode == 1 ? kLightBlue : kBlack);
}

void mod2::Label7_Click(int index) {
  if (AltBlockMode != 1 || ModelNo < 27 || ModelNo > 31) return;
  for (int k = 0; k < 5; ++k) Label7[k].SetBackColor(kLightGrey);
  Label7[index].SetBackColor(kLightCyan);
  // The caption counts blocks from 0 and AltModelNo from 1, so 26 becomes 27.
  AltModelNo = static_cast<int16_t>(Num(Label7[index].Caption()) + 1);
}

// Clears the plot first, so a row without a number leaves an empty plot and not the card shown
// before.
void mod2::Label8_Click(int index) {
  for (int k = 0; k < 32; ++k) Label8[k].SetBackColor(kDarkGrey);
  Label8[index].SetBackColor(kLightBlue);
  PPCCA();
  const int n = text::CInt(text::Val(Label8[index].Caption()));
  if (n != 0) PRINTS(static_cast<int16_t>(n));
}

// Selects a history file and lists its highest 32 record numbers, then shows the top one. With 40
// records the list runs from 40 down to 9.
void mod2::Label9_Click(int index) {
  if (StepCount != 0) return;
  for (int n = 0; n < 32; ++n) Label9[n].SetBackColor(kLightGrey);
  Label9[index].SetBackColor(kLightCyan);
  BrowseFile = static_cast<int16_t>(index);
  const int count = CountOf(index);
  for (int k = 0; k < 32; ++k) Label8[k].SetCaption(count - k >= 1 ? F(count - k, "####") : "");
  Label8_Click(0);
}

// Clicking a result cell copies it or moves it by the chosen increment. Cells 0 to 2 act on one
// dye, 3 and 9 on the new depth, 18 to 20 on a dye's percentage and 21 on the distance for plot
// picking.
void mod2::Label10_Click(int index) {
  const float v = Num(Label10[index].Caption());
  const bool add = ModeWord == "+++";
  if (index <= 2) {
    if (!add) {
      Label10[index + 18].SetCaption("0");
      Text1[index + 1].SetText(Label10[index].Caption());
    } else {
      Text1[index + 1].SetText("");
    }
  } else if (index == 3) {
    Text1[4].SetText(Label10[3].Caption());
    Label10[9].SetCaption("0");
  } else if (index == 9) {
    // An empty depth box takes the start's depth first, so the increment is counted from there and
    // not from zero.
    if (Blank(Text1[4].Text())) Text1[4].SetText(Label10[3].Caption());
    Text1[4].SetText(F(std::max(0.0f, Num(Text1[4].Text()) + Increment), "##0.0"));
  } else if (index >= 18 && index <= 20) {
    // The percentage is turned back into an amount using the start concentration. With a start of
    // 0.5 and a percentage of 5, recipe mode gives 0.5 * 1.05 = 0.5250 and addition mode gives 0.5
    // * 0.05 = 0.0250. Only addition mode holds the percentage at 0 or above, since a recipe may
    // lower a dye.
    const float s = StartConc[index - 17];
    float p = v + Increment;
    if (!add) {
      Label10[index].SetCaption(F(p, "##0.0"));
      Text1[index - 17].SetText(F(s * (p / 100 + 1), "#0.0000"));
    } else {
      p = std::max(p, 0.0f);
      Label10[index].SetCaption(F(p, "##0.0"));
      Text1[index - 17].SetText(F(s * p / 100, "#0.0000"));
    }
  } else if (index == 21) {
    Label10[21].SetCaption(F(std::max(0.0f, v + Increment), "##0.00"));
  }
}

void mod2::Label11_Click(int index) {
  for (int k = 0; k < 16; ++k) Label11[k].SetBackColor(kBlack);
  Label11[index].SetBackColor(kLightBlue);
  Increment = Num(Label11[index].Caption());
  // Notes in the step's record that the increment was changed while this step was open; opening a
  // step sets the mark back to 0.
  if (StepCount >= 1 && StepCount <= 20) DATA::ShadeBuffer().SetStepIncrementChanged(StepCount, 1);
}

// --- entry boxes ----------------------------------------------------------------------------

void mod2::Text1_GotFocus(int index) {
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

void mod2::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyUp && index > 0) Text1[index - 1].SetFocus();
}

// Return leads from the name through the three dyes to the swatch box, or to the block box first
// when a second block is in use. The colour boxes 4, 5 and 6 follow each other and then lead back
// to the first dye.
void mod2::NextFocus(int index) {
  static constexpr int kNext[9] = {1, 2, 3, 8, 5, 6, 1, 8, 1};
  int next = kNext[index];
  if (index == 3 && AltBlockMode >= 1) next = 7;
  Text1[next].SetFocus();
}

void mod2::Text1_KeyPress(int index, int& key) {
  if (key == forms::vbKeyReturn) {
    // The key is cleared so that the box doesn't handle Return as well.
    key = 0;
    NextFocus(index);
    return;
  }
  // The name box takes any text. The others take digits, point, slash, ampersand and backspace, so
  // a minus sign can't be typed.
  if (index == 0) return;
  const bool allowed = key == '.' || key == '/' || (key >= '0' && key <= '9') || key == '&' || key == forms::vbKeyBack;
  if (!allowed) key = 0;
}

// Tells whether enough dye boxes are filled: one will do for an addition, while a recipe needs all
// three.
bool mod2::Ready() const {
  if (ModeWord == "+++") {
    for (int k = 1; k <= 3; ++k)
      if (!Blank(Text1[k].Text())) return true;
    return false;
  }
  for (int k = 1; k <= 3; ++k)
    if (Blank(Text1[k].Text())) return false;
  return true;
}

// Completes an entry when its box is left. Dye boxes are formatted and get their percentage, box 7
// chooses the second block, and box 8 names the target swatch and so evaluates the step.
void mod2::Text1_LostFocus(int index) {
  if (Busy == 1) return;
  const bool add = ModeWord == "+++";
  if (index >= 1 && index <= 3) {
    const float v = Num(Text1[index].Text());
    Text1[index].SetText(F(v, "#0.0000"));
    const float s = Num(Label10[index - 1].Caption());
    // For 0.6 against a start of 0.5 the label shows 120.0 in addition mode and 20.0, the change,
    // in recipe mode. If either number is zero, the amount and its percentage are both blanked.
    if (v > 0 && s > 0) {
      Label10[index + 17].SetCaption(add ? F(v / s * 100, "##0.0") : F(v / s * 100 - 100, "##0.0"));
    } else {
      Label10[index + 17].SetCaption("");
      Text1[index].SetText("");
    }
    if (add) return;
  }
  if (!Ready()) {
    Busy = 0;
    return;
  }
  if (index == 7 && AltBlockMode >= 1) {
    const int n = text::CInt(text::Val(Text1[7].Text()));
    // Valid numbers map to the Label7 index, 26 to 0 and 30 to 4. Anything else is replaced by 26
    // and the focus goes back to the box.
    if (n >= 26 && n <= 30) {
      Label7_Click(n - 26);
      Text1[8].SetFocus();
    } else {
      Text1[7].SetText("26");
      Text1[7].SetFocus();
    }
  }
  if (index == 8) {
    // Label6_Click moves the focus, which would bring this handler in again for the box being
    // left. Busy makes that nested call return at once.
    Busy = 1;
    const int n = text::CInt(text::Val(Text1[8].Text()));
    if (n < 1 || n > 37) {
      Text1[8].SetText("");
    } else {
      Label6_Click(n - 1);
      if (Command1[4].Enabled()) Command1[4].SetFocus();
      if (add && StepEvaluated == 1) {
        AdditionDepths();
        forms::DoEvents();
        // Starts the half-second wait after which Timer2_Timer shows the calculated additions.
        AdditionTime = Now();
      }
    }
    Busy = 0;
  }
}

// --- evaluation of a step ---------------------------------------------------------------------

void mod2::p3xyz() {
  // Prepares the start colour from the labels: looks up each dye, places its colour point in slots
  // 1 to 3, colours its label, and computes the start recipe into slot 19. The dye codes must be
  // in the Label5 captions when this runs.
  auto& g = SOLID_0::G();
  for (int k = 1; k <= 3; ++k) {
    const std::string code = text::Trim(Label5[8 + k].Caption());
    float ref = 0, d = 0, c = 0, h = 0;
    SOLID_0::DyeData(0, code, ref, d, c, h);
    (k == 1 ? g.PointX : k == 2 ? g.PointY : g.PointZ)[10] = ref;
    SOLID_0::ColourPoint(h, c, d, g.PointX[k], g.PointY[k], g.PointZ[k]);
    auto& col = DyeColour[k];
    SOLID_0::ScreenColour(d, c, h, col[0], col[1], col[2]);
    Label5[8 + k].SetBackColor(forms::RGB(col[0], col[1], col[2]));
  }
  ToSlot(19, Num(Label10[0].Caption()), Num(Label10[1].Caption()), Num(Label10[2].Caption()));
  Label10[3].SetCaption(F(Depth(19), "#0.00"));
  Label10[4].SetCaption(F(Chroma(19), "#0.00"));
  // Hue angles are shown divided by 30, so 60 degrees reads 2.00, matching the numbers on the
  // plot's rim. Code that reads such a cell back multiplies by 30.
  Label10[5].SetCaption(F(Hue(19) / 30, "#0.00"));
  PPCCB(0, Depth(19), Chroma(19), Hue(19), kWhite);
}

void mod2::Label6_Click(int index) {
  // A block must be chosen, and a step takes just one swatch until the next step is opened.
  if (ModelNo < 1 || StepEvaluated > 0 || StepCount > 20) return;
  if (AltBlockMode == 1 && AltModelNo == 0 && StepCount > 0) return;
  auto& rec = DATA::ShadeBuffer();
  auto allBlack = [this] {
    for (int i = 0; i < 37; ++i) Label6[i].SetBackColor(kBlack);
  };
  allBlack();
  Label6[index].SetBackColor(kLightBlue);
  SwatchNo = static_cast<int16_t>(index + 1);
  // Before the adjustment starts, a click only chooses the start swatch and enables the OK button;
  // nothing is evaluated.
  if (StepCount == 0) {
    Command1[1].SetEnabled(true);
    rec.SetStartSwatch(SwatchNo);
    return;
  }
  // A swatch that was the target of an earlier step in this adjustment is refused.
  for (int i = 1; i <= 20; ++i)
    if (rec.StepSwatch(i) == SwatchNo) {
      allBlack();
      return;
    }
  if (ModeWord == "+++") {
    if (!Ready()) return;
  } else {
    // Recipe mode accepts either three concentrations or three colour values. A mixture with gaps
    // in both groups is turned down.
    bool concs = true, colour = true;
    for (int k = 1; k <= 3; ++k) {
      concs = concs && !Blank(Text1[k].Text());
      colour = colour && !Blank(Text1[3 + k].Text());
    }
    if (!concs && !colour) {
      allBlack();
      return;
    }
  }
  Command1[4].SetEnabled(true);
  // Reset is locked until the next step is opened, which enables it again.
  Command1[2].SetEnabled(false);
  // Same numbering as for the start swatch. If a second block is in use it replaces the first:
  // AltModelNo 29 and swatch 5 give 28 * 37 + 5 = 1041.
  int16_t record = static_cast<int16_t>((ModelNo - 1) * 37 + SwatchNo);
  if (AltBlockMode > 0 && AltModelNo > 0 && ModelNo >= 27 && ModelNo <= 31)
    record = static_cast<int16_t>((AltModelNo - 1) * 37 + SwatchNo);
  int16_t op = 1;
  DATA::SwatchRecipeFile(op, record);
  // p3xyzb reads the target recipe from these labels, so they are filled before it is called.
  for (int k = 1; k <= 3; ++k) Label10[5 + k].SetCaption(F(DATA::G().Swatch.Conc(k), "#0.0000"));
  // The swatch's text stays black after the cell returns to a black background at the next step,
  // so its number disappears until a reset restores the light text.
  Label6[index].SetForeColor(kBlack);
  forms::DoEvents();
  p3xyzb();
  forms::DoEvents();
  StepEvaluated = 1;
  // With the start time at zero, Timer1_Timer stops writing seconds into the step's label, which
  // now holds its result.
  StepStartTime = 0;
  Text1[8].SetText(F(index + 1, "#0"));
  if (ModeWord == "+++") {
    // wadddd replaces the target concentrations in the labels with percentages, so it can run only
    // after p3xyzb has used them.
    Busy = 1;
    wadddd();
    forms::app().Sleep(200);
  }
  Command1[4].SetEnabled(true);
  Command1[4].SetFocus();
  Busy = 0;
  // The keypad stays shut until the next step is opened.
  StepArmed = 0;
}

// Evaluates the current step: computes target and new colour, measures both differences, writes
// the rating and the trend, fills the step's record and redraws the pictures. It relies on slot 19
// still holding the start colour from p3xyz.
void mod2::p3xyzb() {
  if (StepCount > 20 || StepCount < 1) return;
  const int s = StepCount;
  const bool add = ModeWord == "+++";
  auto& rec = DATA::ShadeBuffer();
  // The seconds are taken from the label now, because the same label receives the result text
  // further down.
  rec.SetStepSeconds(s, Num(Label2[s - 1].Caption()));
  PPCCB(0, Depth(19), Chroma(19), Hue(19), kWhite);
  // The target.
  ToSlot(18, Num(Label10[6].Caption()), Num(Label10[7].Caption()), Num(Label10[8].Caption()));
  PPCCB(1, Depth(18), Chroma(18), Hue(18), kBlack);
  Label10[9].SetCaption(F(Depth(18), "#0.00"));
  Label10[10].SetCaption(F(Chroma(18), "#0.00"));
  Label10[11].SetCaption(F(Hue(18) / 30, "#0.00"));
  // Target against start; in the addition mode the depth does not count (but for model 31).
  const float startDepth = add && ModelNo != 31 ? Depth(18) : Depth(19);
  const Difference d1 = Between(Hue(18), Chroma(18), Depth(18), Hue(19), Chroma(19), startDepth);
  Label10[12].SetCaption(F(d1.total, "#0.00"));
  Label10[13].SetCaption(F(d1.depth, "#0.00"));
  Label10[14].SetCaption(F(d1.chord, "#0.00"));
  const float e1 = d1.total;
  // The new recipe, or the new colour for the solver.
  std::array<float, 4> c{};
  bool any = false;
  for (int k = 1; k <= 3; ++k) {
    // In addition mode the new recipe is the start plus what was typed, otherwise the typed
    // amounts are the whole recipe.
    c[k] = add ? Num(Label10[k - 1].Caption()) + Num(Text1[k].Text()) : Num(Text1[k].Text());
    any = any || c[k] > 0;
  }
  if (any) {
    ToSlot(20, c[1], c[2], c[3]);
    Text1[4].SetText(F(Depth(20), "#0.00"));
    Text1[5].SetText(F(Chroma(20), "#0.00"));
    Text1[6].SetText(F(Hue(20) / 30, "#0.00"));
    // The method is recorded as 1 for a recipe, 3 for an addition and 2, below, for a typed
    // colour.
    rec.SetStepMethod(s, add ? 3 : 1);
    // The depth box has already been given the real depth. Replacing the slot's value by the
    // target's afterwards leaves only hue and chroma to count in the second difference.
    if (add && ModelNo != 31) Depth(20) = Depth(18);
  } else {
    rec.SetStepMethod(s, 2);
    const float depth = Num(Text1[4].Text()), chroma = Num(Text1[5].Text()), hue = Num(Text1[6].Text()) * 30;
    std::array<std::string, 4> codes;
    // The codes must be read here, since the loop that shows the target's percentages overwrites
    // these captions.
    for (int k = 1; k <= 3; ++k) codes[k] = text::Trim(Label5[8 + k].Caption());
    if (depth > 0 && !codes[1].empty() && !codes[2].empty() && !codes[3].empty()) {
      Depth(20) = depth, Chroma(20) = chroma, Hue(20) = hue;
      // Works backwards from the typed colour to three concentrations, which then fill the recipe
      // boxes and percentages as if they had been typed.
      SOLID_0::SolveThreeDyes(0, codes[1], codes[2], codes[3], hue, chroma, depth, c[1], c[2], c[3]);
      for (int k = 1; k <= 3; ++k) {
        Text1[k].SetText(F(c[k], "#0.0000"));
        const float sk = Num(Label10[k - 1].Caption());
        if (sk > 0 && c[k] > 0) Label10[17 + k].SetCaption(F(c[k] / sk * 100 - 100, "##0.0"));
      }
    }
  }
  // How far the target lies from the adjustment's start recipe, per dye. The step's own
  // percentage is read from its label, to one decimal; the target's is compared as shown
  // beside it, so that a step that went exactly as far as the target (20.0 against 20.0)
  // counts as having reached it whatever the last bits of the two quotients.
  std::array<double, 4> p{};
  for (int k = 1; k <= 3; ++k) {
    // For a start of 0.5 and a target of 0.6 this gives 20.0. A dye missing from the start recipe
    // has no quotient and is marked with -999.
    const double exact =
        StartConc[k] > 0 ? (text::Val(Label10[5 + k].Caption()) / static_cast<double>(StartConc[k]) - 1) * 100 : -999;
    Label5[8 + k].SetCaption(text::Format(exact, "##0.0"));
    p[k] = text::Val(Label5[8 + k].Caption());
  }
  // One digit per dye: 1 for a step in the target's direction that falls short, 2 for one that
  // reaches or passes it, 0 otherwise. If the target asks for +20, a step of +12 gives 1 and +25
  // gives 2; if it asks for -10, -4 gives 1 and -12 gives 2.
  std::string trend = "000";
  for (int k = 1; k <= 3; ++k) {
    const double n = text::Val(Label10[17 + k].Caption());
    if (n > 0 && p[k] > 0) trend[k - 1] = n >= p[k] ? '2' : '1';
    else if (n < 0 && p[k] < 0) trend[k - 1] = n > p[k] ? '1' : '2';
  }
  rec.SetStepTrend(s, trend);
  PPCCB(1, Depth(20), Chroma(20), Hue(20), kLightRed);
  const Difference d2 = Between(Hue(18), Chroma(18), Depth(18), Hue(20), Chroma(20), Depth(20));
  Label10[15].SetCaption(F(d2.total, "#0.00"));
  Label10[16].SetCaption(F(d2.depth, "#0.00"));
  Label10[17].SetCaption(F(d2.chord, "#0.00"));
  const float e2 = d2.total;
  Label3[s - 1].SetCaption(F(StepRating(e1, e2), "##0.0"));
  rec.SetStepSwatch(s, SwatchNo);
  rec.SetStepDeltaE1(s, e1);
  rec.SetStepDeltaE2(s, e2);
  // The large figure is the mean rating of the steps so far, read from their labels: 80 and 60
  // give 70.0.
  float sum = 0;
  for (int k = 0; k < s; ++k) sum += Num(Label3[k].Caption());
  Label1[27].SetCaption(F(sum / s, "##0.0"));
  Label2[s - 1].SetCaption(F(e1, "##0.00") + "~" + trend);
  // Rim marks: towards the new colour and towards the target.
  const float x0 = PlotGeometry[0], R = PlotGeometry[1];
  const float sc = Num(Label10[4].Caption()), sh = Num(Label10[5].Caption()) * 30;
  auto& pic = Picture1.canvas;
  int32_t gx = 0, gy = 0;
  STOKCb(x0, x0, sh, sc, Num(Text1[6].Text()) * 30, Num(Text1[5].Text()), R, gx, gy);
  pic.SetFillStyle(print::kFillSolid);
  pic.SetFillColor(kMarkGrey);
  pic.Circle(gx, gy, 70, kMarkGrey);
  // The target's mark uses 0.97 of the radius, about 109 units further in than the other one, so
  // that neither hides the other completely when both directions agree.
  STOKCb(x0, x0, sh, sc, Num(Label10[11].Caption()) * 30, Num(Label10[10].Caption()), 0.97f * R, gx, gy);
  pic.SetFillColor(print::Color::Palette(kBlack));
  pic.Circle(gx, gy, 70, print::Color::Palette(kBlack));
  ppccb2(1);
}

// Calculates what must be added to the start to reach the target's proportions, given that dye
// can't be taken out. The target is scaled up by the largest start-to-target ratio among the dyes
// it has less of. For a target of 0.4, 0.5, 0.2 and a start of 0.5, 0.5, 0.1 the factor is 1.25,
// and the additions are 0, 0.125 and 0.15.
void mod2::wadddd() {
  std::array<float, 4> t{}, s{}, r{};
  float f = 0;
  for (int k = 1; k <= 3; ++k) {
    t[k] = Num(Label10[5 + k].Caption());
    s[k] = Num(Label10[k - 1].Caption());
    r[k] = t[k] > 0 && t[k] < s[k] ? s[k] / t[k] : 0;
    f = std::max(f, r[k]);
  }
  // With no dye of the target below the start there is nothing to scale to: no additions.
  for (int k = 1; k <= 3; ++k) Addition[k] = f > 0 ? f * t[k] - s[k] : 0;
  AdditionTime = Now();
  AdditionDepths();
  forms::DoEvents();
  // Set again because DoEvents lets Timer2_Timer run; the half-second wait counts from here.
  AdditionTime = Now();
  // Replaces target concentrations by the typed additions, and dye labels by the calculated ones,
  // both as percentages of the start. This comes last because the target was read from the same
  // labels.
  for (int k = 1; k <= 3; ++k) {
    Label10[5 + k].SetCaption(s[k] > 0 ? F(Num(Text1[k].Text()) / s[k] * 100, "#0.0") : "-");
    Label5[8 + k].SetCaption(s[k] > 0 ? F(Addition[k] / s[k] * 100, "#0.0") : "-");
  }
}

// Shows how much deeper the shade becomes with the calculated additions (Text1[7]) and with the
// typed ones (Label10[22]). Both are differences from the start recipe's depth in units of 0.074,
// so a gain of 0.148 reads 2.0.
void mod2::AdditionDepths() {
  std::array<float, 4> s{};
  for (int k = 1; k <= 3; ++k) s[k] = Num(Label10[k - 1].Caption());
  auto depthOf = [](float a, float b, float c) {
    float x = 0, y = 0, z = 0, h = 0, ch = 0, d = 0;
    SOLID_0::RecipeToColour(0, a, b, c, x, y, z, h, ch, d);
    return d;
  };
  const float typed = depthOf(s[1] + Num(Text1[1].Text()), s[2] + Num(Text1[2].Text()), s[3] + Num(Text1[3].Text()));
  const float calc = depthOf(s[1] + Addition[1], s[2] + Addition[2], s[3] + Addition[3]);
  const float start = depthOf(s[1], s[2], s[3]);
  Text1[7].SetText(F((calc - start) / kDepthUnit, "#0.0"));
  Label10[22].SetCaption(F((typed - start) / kDepthUnit, "#0.0"));
}

// --- the plot --------------------------------------------------------------------------------

void mod2::PlotPoint(float hue, float distance, float& x, float& y) const {
  // Turns a hue and a distance into a position on the plot. Distance 100 lies at the plot's
  // radius, so larger values fall outside it.
  float a = hue, d = distance, r = PlotGeometry[1];
  const auto c = static_cast<int16_t>(PlotGeometry[0]);
  DRAW3::ConvertPolarXY(2, a, d, r, c, c, x, y);
}

// Clears both pictures and draws the empty hue circle. It also sets PlotGeometry, the centre and
// radius that the other plot methods use, so it has to run before them.
void mod2::PPCCA() {
  ppccb2(0);
  auto& c = Picture1.canvas;
  Picture1.Cls();
  c.SetFontSize(9);
  c.SetFillColor(print::Color::Palette(kBlack));
  c.SetForeColor(print::Color::Palette(kBlack));
  c.SetFillStyle(print::kFillTransparent);
  PlotGeometry = {4035, 4035 * 0.9f};
  Picture1.Move(760, 240, 8170, 8170);
  Picture1.SetBackColor(forms::RGB(120, 120, 120));
  c.Circle(4035, 4035, 20, kRimGrey);
  c.Circle(4035, 4035, 0.98 * PlotGeometry[1], kRimGrey);
  c.SetFillStyle(print::kFillSolid);
  struct Marker {
    float hue;
    int r, g, b;
    const char* label;
  };
  static constexpr Marker kMarkers[6] = {{0, 250, 250, 0, "0"},    {60, 250, 130, 80, "2"},
                                         {120, 250, 0, 120, "4"},  {180, 120, 0, 250, "6"},
                                         {240, 0, 50, 250, "8"},   {300, 0, 200, 0, "10"}};
  for (const auto& m : kMarkers) {
    float x = 0, y = 0;
    // At distance 105 the markers sit just outside the circle. Their outer edge is about 4013 from
    // the centre, which still fits the half width of 4035.
    PlotPoint(m.hue, 105, x, y);
    const auto col = print::Color::Rgb(m.r, m.g, m.b);
    c.SetFillColor(col);
    c.Circle(x, y, 200, col);
    const bool wide = std::string_view(m.label) == "10";
    c.SetCurrentX(x - (wide ? 90 : 30));
    c.SetCurrentY(y - (wide ? 40 : 50));
    c.Print(m.label);
  }
  // Waiting events are handled inside this call, so a handler may run before the caller goes on
  // drawing.
  forms::DoEvents();
}

// Draws a colour as a circle whose radius is its chroma and a line from the centre to the rim at
// its hue; the colour lies where they cross. A redraw of 0 clears the plot first, other values add
// to it. White, used for the start colour, also paints a sample disc in the corner.
void mod2::PPCCB(int16_t redraw, float& depth, float chroma, float hue, int16_t colour) {
  if (redraw == 0) PPCCA();
  auto& c = Picture1.canvas;
  float rx = 0, ry = 0;
  PlotPoint(hue, 100, rx, ry);
  const double r = chroma / 100.0 * PlotGeometry[1];
  const double centre = static_cast<int16_t>(PlotGeometry[0]);
  const auto pen = print::Color::Palette(colour);
  c.SetFillStyle(print::kFillTransparent);
  c.Circle(centre, centre, r, pen);
  c.Line(rx, ry, centre, centre, pen);
  if (colour == kWhite) {
    int16_t red = 0, green = 0, blue = 0;
    SOLID_0::ScreenColour(depth, chroma, hue, red, green, blue);
    c.SetFillStyle(print::kFillSolid);
    c.SetFillColor(print::Color::Rgb(red, green, blue));
    c.Circle(300, 300, 200, print::Color::Palette(kBlack));
  }
}

// Mode 0 clears the side picture and draws its scale. Mode 1 goes on to draw the target's
// composition as coloured bars, the new recipe as thin black bars inside them and the depth
// difference as a disc.
void mod2::ppccb2(int16_t mode) {
  auto& c = Picture2.canvas;
  c.SetFontSize(24);
  c.SetFillColor(print::Color::Palette(kBlack));
  c.SetForeColor(print::Color::Palette(kLightGrey));
  c.SetFillStyle(print::kFillSolid);
  if (mode == 0 || mode == 1) {
    Picture2.Cls();
    c.Line(0, 4087.5, 1215, 4087.5, print::Color::Palette(kLightGrey));
    c.SetCurrentX(290);
    c.SetCurrentY(30);
    c.Print("-5");
    c.SetCurrentX(250);
    c.SetCurrentY(7500);
    c.Print("+5");
    if (mode == 0) return;
  }
  const bool add = ModeWord == "+++";
  std::array<float, 4> t{}, h{};
  float T = 0;
  for (int k = 1; k <= 3; ++k) T += t[k] = Num(Label10[5 + k].Caption());
  // A target without dyes has no composition to draw.
  if (T > 0) {
    // The width is split into sevenths for three bars with equal gaps. A third of a seventh then
    // places the black bar in the middle of the coloured one.
    const double u = 1215.0 / 7, v = 1215.0 / 21;
    for (int k = 1; k <= 3; ++k) {
      // Height is the dye's share of the target: in 0.2, 0.2, 0.4 the third dye gets half of 8175.
      // The bars stand on a base 700 above the bottom edge.
      h[k] = t[k] / T * 8175;
      const auto& col = DyeColour[k];
      const auto fill = print::Color::Rgb(col[0], col[1], col[2]);
      c.Line((2 * k - 1) * u, 8175 - h[k] - 700, 2 * k * u, 7475, fill, print::LineKind::FilledBox);
    }
    for (int k = 1; k <= 3; ++k) {
      const float n = add ? Num(Label10[k - 1].Caption()) + Num(Text1[k].Text()) : Num(Text1[k].Text());
      // A dye the target hardly contains is skipped, since the division below would give a
      // meaningless or endless height.
      if (!(t[k] > 0.002f)) continue;
      // A ratio of 1 makes the black bar as tall as the coloured one; a taller bar means more of
      // the dye than the target has.
      const double q = n / t[k];
      const double left = (6 * k - 2) * v;
      c.Line(left, 8175 - q * h[k] - 700, left + v, 7475, print::Color::Palette(kBlack), print::LineKind::FilledBox);
    }
  }
  // The disc moves down when the new colour is deeper than the target. A difference of 1 is about
  // 817 units, and 5 reaches the end of the scale.
  const float delta = Num(Text1[4].Text()) - Num(Label10[9].Caption());
  const double y = 4083 + 4083.0 / 5 * delta;
  c.SetFillStyle(print::kFillSolid);
  c.SetFillColor(print::Color::Rgb(70, 70, 70));
  c.Circle(608, y, 100, print::Color::Rgb(50, 50, 50));
}

// Finds where the line from the first colour through the second meets the rim, and returns the
// point in gx and gy. It walks outwards from just past the second colour in steps of 10 until the
// chroma reaches 100, then back in steps of 1 until it no longer exceeds 100. A smaller R moves
// the rim inwards. Both walks are capped at 2000 rounds.
void mod2::STOKCb(float x0, float y0, float h1, float c1, float h2, float c2, float R, int32_t& gx, int32_t& gy) {
  const auto cx = static_cast<int16_t>(x0), cy = static_cast<int16_t>(y0);
  float ax = 0, ay = 0, bx = 0, by = 0;
  DRAW3::ConvertPolarXY(2, h1, c1, R, cx, cy, ax, ay);
  DRAW3::ConvertPolarXY(2, h2, c2, R, cx, cy, bx, by);
  const auto axi = static_cast<int16_t>(std::lround(ax)), ayi = static_cast<int16_t>(std::lround(ay));
  float a = 0, dist = 0;
  DRAW3::ConvertPolarXY(1, a, dist, R, axi, ayi, bx, by);
  float s = dist + 10, px = 0, py = 0, c = 0;
  // Recomputes the point and its chroma from s, so it has to be called after each change of s.
  auto at = [&] {
    float aa = a, ss = s, rr = R, hh = 0;
    DRAW3::ConvertPolarXY(2, aa, ss, rr, axi, ayi, px, py);
    DRAW3::ConvertPolarXY(1, hh, c, rr, cx, cy, px, py);
  };
  at();
  for (int n = 0; c < 100 && n < 2000; ++n) {
    s += 10;
    at();
  }
  s -= 1;
  at();
  for (int n = 0; c > 100 && n < 2000; ++n) {
    s -= 1;
    at();
  }
  gx = static_cast<int32_t>(std::lround(px));
  gy = static_cast<int32_t>(std::lround(py));
}

// Searches from the start colour towards hue hd for the colour whose difference from the start
// equals dist, at unchanged depth. The result goes to c2 and h2. Below depth 4 they keep what the
// caller put in, so they must be set beforehand.
void mod2::kkppp(float hd, float d, float c1, float h1, float dist, float& c2, float& h2) {
  if (d < 4) return;
  const auto x0 = static_cast<int16_t>(PlotGeometry[0]);
  float R = PlotGeometry[1];
  float px = 0, py = 0, bx = 0, by = 0;
  {
    float a = hd, r = 93;
    DRAW3::ConvertPolarXY(2, a, r, R, x0, x0, px, py);
    float hh = h1, cc = c1;
    DRAW3::ConvertPolarXY(2, hh, cc, R, x0, x0, bx, by);
  }
  // The walk starts at the start colour itself (not at the nearest whole twip): a rounded start
  // lies a little off the colour, so a small difference could never be met and the search
  // would walk on past the start.
  const float len = std::hypot(px - bx, py - by);
  // If the start colour is the aimed point itself there is no direction, and the walk goes
  // straight up.
  const float ux = len > 0 ? (px - bx) / len : 0, uy = len > 0 ? (py - by) / len : -1;
  // The first pass moves in steps of 5 until the difference is within 5 of the goal. Each further
  // pass halves both step and tolerance, to 2.5, 1.25 and so on, and turns back when it has gone
  // too far. It ends within 0.005 or when a pass exceeds 2000 moves.
  float s = 0, step = 5, tolerance = 5, D = 0;
  for (;;) {
    int counter = 0;
    for (;;) {
      s += step;
      float qx = bx + R / 100 * s * ux, qy = by + R / 100 * s * uy;
      DRAW3::ConvertPolarXY(1, h2, c2, R, x0, x0, qx, qy);
      D = Between(h1, c1, d, h2, c2, d).total;
      if (std::fabs(D - dist) < tolerance) break;
      if (++counter > 2000) break;
    }
    tolerance = std::fabs(step) / 2;
    step = D > dist ? -tolerance : tolerance;
    if (counter > 2000 || std::fabs(D - dist) <= 0.005f) break;
  }
}

void mod2::Picture1_MouseMove(double x, double y) {
  MouseX = static_cast<float>(x);
  MouseY = static_cast<float>(y);
}

// Picks a new colour from the plot: the click gives the direction from the centre, and Label10[21]
// gives how far from the start to go. The result fills the colour boxes, ready for a swatch to be
// chosen.
void mod2::Picture1_Click() {
  // An evaluated step is closed first. This also puts the dye codes back into the labels, which
  // p3xyz needs below.
  if (Command1[4].Enabled()) Command1_Click(4);
  const float d = Num(Label10[3].Caption()), c1 = Num(Label10[4].Caption());
  float h1 = 0;
  SOLID_0::HueStepAngle(0, Num(Label10[5].Caption()), h1);
  if (d < 8) return;
  float hd = 0, chroma = 0, R = PlotGeometry[1], mx = MouseX, my = MouseY;
  const auto x0 = static_cast<int16_t>(PlotGeometry[0]);
  DRAW3::ConvertPolarXY(1, hd, chroma, R, x0, x0, mx, my);
  Label10[22].SetCaption(F(hd / 30, "#0.00"));
  const float dist = Num(Label10[21].Caption());
  // The start colour is the answer if kkppp returns without searching.
  float c2 = c1, h2 = h1;
  kkppp(hd, d, c1, h1, dist, c2, h2);
  Text1[5].SetText(F(c2, "#0.00"));
  Text1[6].SetText(F(h2 / 30, "#0.00"));
  if (Blank(Text1[4].Text())) Text1[4].SetText(Label10[3].Caption());
  // Redraws the plot from scratch, so the rim mark and the picked colour have to be drawn after
  // it.
  p3xyz();
  float rx = 0, ry = 0;
  PlotPoint(hd, 100, rx, ry);
  auto& pic = Picture1.canvas;
  pic.SetFillStyle(print::kFillSolid);
  pic.SetFillColor(kMarkGrey);
  pic.Circle(rx, ry, 70, kMarkGrey);
  PickX = static_cast<int32_t>(std::lround(rx));
  PickY = static_cast<int32_t>(std::lround(ry));
  float depth = d;
  PPCCB(1, depth, c2, h2, kBlack);
}

void mod2::Picture2_Click() {
  // The keypad opens only between the start of a step and its evaluation.
  if (StepArmed == 0) return;
  OpenKeypad();
}

// Hands the keypad the entry mode and the start concentrations. The old result is cleared so that
// an earlier OK can't be taken for a new one, and KeypadOpen tells Form_Activate what the return
// to this form means.
void mod2::OpenKeypad() {
  auto& v = Keypad().KeypadValues;
  v[0] = ModeWord == "+++" ? 1 : 0;
  for (int k = 1; k <= 3; ++k) v[k] = Num(Label10[k - 1].Caption());
  Keypad().KeypadResult = {};
  KeypadOpen = 1;
  if (!keypad_ || !keypad_->Loaded()) keypad_ = std::make_unique<MOD123>();
  keypad_->Show();
}

// --- clocks ------------------------------------------------------------------------------

void mod2::Timer1_Timer() {
  // The lower limit also keeps the mean time per step below from dividing by zero.
  if (StepCount < 1 || StepCount > 19) return;
  const float now = Now();
  if (StepStartTime > 0) Label2[StepCount - 1].SetCaption(F(Since(StepStartTime), "##0.0"));
  const float t = Since(RunStartTime);
  Label5[18].SetCaption(F(t, "###0"));
  // The mean time per step so far: 90 seconds in the third step show as 30.0.
  Label3[28].SetCaption(F(t / StepCount, "###0.0"));
  // The current step's label blinks: dark for the first second after BlinkTime, blue for the next,
  // and then the cycle starts again.
  const float d = std::fabs(Since(BlinkTime));
  if (d > 1) {
    Label2[StepCount - 1].SetBackColor(kLightBlue);
    if (d > 2) BlinkTime = now;
  } else {
    Label2[StepCount - 1].SetBackColor(kDarkGrey);
  }
}

void mod2::Timer2_Timer() {
  // Half a second after AdditionTime was set, the calculated amounts replace the percentages in
  // Label10[18] to [20]. Setting it to 0 makes this happen once per request.
  if (AdditionTime > 0 && std::fabs(Since(AdditionTime)) > 0.5f) {
    for (int k = 1; k <= 3; ++k) Label10[17 + k].SetCaption(Addition[k] == 0 ? "" : F(Addition[k], "#0.000"));
    AdditionTime = 0;
  }
}

// --- the history files ----------------------------------------------------------------------

bool mod2::SAVESS() {
  // The next-step branch calls this with a count of 21, but the record has 20 places.
  if (StepCount > 20) StepCount = 20;
  auto& rec = DATA::ShadeBuffer();
  rec.SetName(text::Trim(Text1[0].Text()));
  for (int i = 1; i <= StepCount; ++i) rec.SetStepPercent(i, Num(Label3[i - 1].Caption()));
  rec.SetTotalSeconds(Num(Label5[18].Caption()));
  // The header has fixed columns counted from 1: block at 1, dye codes at 5, 8 and 11, date at 15,
  // time at 26, start colour at 34 and its screen colour as three 3-digit numbers at 62. Put
  // overwrites, so an overlong item loses its tail to the field written after it.
  std::string header(70, ' ');
  Put(header, 1, F(ModelNo - 1, "00"));
  Put(header, 5, text::Trim(Label5[9].Caption()));
  Put(header, 8, text::Trim(Label5[10].Caption()));
  Put(header, 11, text::Trim(Label5[11].Caption()));
  const text::DateTime now = text::Now();
  Put(header, 15, F(now.year, "0000") + "-");
  Put(header, 20, F(now.month, "00") + "-");
  Put(header, 23, F(now.day, "00"));
  Put(header, 26, F(now.hour, "00") + ":");
  Put(header, 29, F(now.minute, "00"));
  Put(header, 34, "D= " + text::Trim(Label10[3].Caption()) + "  C= " + text::Trim(Label10[4].Caption()) +
                      "  H= " + text::Trim(Label10[5].Caption()));
  float depth = Depth(19);
  int16_t red = 0, green = 0, blue = 0;
  SOLID_0::ScreenColour(depth, Chroma(19), Hue(19), red, green, blue);
  Put(header, 62, F(red, "000") + F(green, "000") + F(blue, "000"));
  rec.SetHeaderText(header);
  const auto file = static_cast<int16_t>(ModelNo - 1);
  const int count = CountOf(file);
  int16_t op = 2, r = 0;
  // Operation 2 stores the buffer as a record. A full file is left untouched, and both that case
  // and a failed write make the method return false after a message.
  if (count < kMaxShadeRecords) DATA::ShadeAdjustFile(op, r, file);
  const bool stored = count < kMaxShadeRecords && op != -9999;
  // The adjustment is over before the message shows, so nothing can save it a second time.
  GETPPP(0);
  StepCount = 0;
  if (!stored) {
    const std::string path = ShadeAdjustPath(file);
    forms::MsgBox(count >= kMaxShadeRecords
                      ? "調色記錄未儲存 Adjustment not saved: " + path + " holds 9999 records, the most a history file takes"
                      : "調色記錄未儲存 Adjustment not saved: " + path + " could not be written",
                  forms::vbExclamation);
  }
  return stored;
}

// Mode 0 refreshes the record counts beside the blocks; other modes do nothing. A file that can't
// be read shows 0.
void mod2::GETPPP(int16_t mode) {
  if (mode != 0) return;
  for (int n = 0; n < kShadeFiles; ++n) Label9[n].SetCaption(F(CountOf(n), "###0"));
}

// Shows one stored adjustment as a card on the plot. A number of 0 or less means the last record,
// and one beyond the count is ignored.
void mod2::PRINTS(int16_t n) {
  const int count = CountOf(BrowseFile);
  if (count == 0 || n > count) return;
  int16_t op = 1, r = static_cast<int16_t>(n <= 0 ? count : n);
  // Operation 1 reads the record into the shared buffer, from which the card is then drawn. If it
  // fails, the plot is left as it was.
  DATA::ShadeAdjustFile(op, r, BrowseFile);
  if (op == -9999) return;
  Picture1.Cls();
  DrawShadeCard(Picture1.canvas, DATA::ShadeBuffer(), 12, 300, print::Color::Palette(kLightGrey));
}

}  // namespace navt
