/*
 * Turns a picked depth, chroma and hue and three dye codes into a series of swatch recipes shown
 * in a grid. A click on a scale stores the pick and calls PP666, which runs the hue, chroma or
 * depth series named by SeriesMode; the solver results lie in the shared SOLID_0 state, CopySeries
 * takes over their colour values and PR6666 fills the grid. TOTO reads the amounts back from the
 * grid captions to write the order, so these captions are data and not just display. PUTGGG
 * carries the text boxes and picks to and from a numbered entry record.
 */
#include "atlas/quillo/KRV01.h"

#include <cmath>

#include "atlas/model/SOLID_0.h"
#include "atlas/quillo/GETPUT.h"
#include "atlas/model/plane.h"
#include "platform/text/text.h"

namespace quillo {

using atlas::Ring;
using atlas::WalkCircle;
using atlas::WalkPatch;

namespace {
constexpr int kBlack = 0, kMagenta = 5, kGrey = 8, kBlue = 9, kRed = 12;
const forms::Color kWindowGrey = forms::RGB(192, 192, 192);
const forms::Color kLightText = forms::RGB(224, 224, 224);
const forms::Color kDarkBlue = forms::RGB(0, 0, 192);
const forms::Color kGridGrey = forms::RGB(128, 128, 128);
constexpr const char* kFont = "新細明體";
// The dye rows of the dye-table view.
const char* const kViewCodes[9] = {"YY", "RF", "BB", "BG", "VA", "BK", "YA", "RA", "BA"};

struct Preset {
  float depth, chroma, hue;
  const char *f1, *f2, *f3;
};
// Entry 0 is an empty filler, so that the index equals the preset number 1 to 25 shown on the
// Label13 buttons.
const Preset kPresets[26] = {
    {0, 0, 0, "", "", ""},
    {12, 0, 0, "YA", "RA", "BA"},    {14, 33, 0, "YA", "RA", "BA"},   {16, 35, 120, "YA", "RA", "BA"},
    {18, 25, 240, "YA", "RA", "BA"}, {20, 39, 270, "YA", "BA", "BG"}, {22, 20, 60, "YY", "RF", "BB"},
    {24, 15, 180, "YY", "RF", "BB"}, {26, 20, 300, "YY", "RF", "BB"}, {30, 20, 80, "OY", "RU", "BB"},
    {32, 40, 60, "OY", "RU", "BB"},  {34, 20, 120, "OY", "RU", "BB"}, {36, 30, 180, "YY", "RF", "BB"},
    {38, 15, 240, "OY", "RU", "BB"}, {40, 13, 300, "YY", "RF", "BB"}, {42, 0, 0, "OY", "RU", "BK"},
    {44, 30, 60, "OY", "RU", "BK"},  {44, 20, 120, "OY", "RU", "BB"}, {46, 30, 180, "YY", "RF", "BB"},
    {48, 15, 240, "OY", "RU", "BB"}, {50, 24, 160, "OY", "RU", "BB"}, {58, 0, 0, "OY", "RU", "BK"},
    {54, 33, 220, "OY", "RU", "NA"}, {40, 57, 90, "OY", "RF", "RU"},  {38, 45, 240, "YY", "BB", "BG"},
    {40, 34, 300, "YY", "OY", "BB"},
};

// Drops zero bytes before trimming, because fields of a never-written entry record are zero-filled
// and would otherwise reach the text boxes as invisible characters.
std::string Trimmed(const std::string& s) {
  std::string t;
  for (char c : s)
    if (c != '\0') t += c;
  return text::Trim(t);
}

float Num(const forms::TextBox& t) { return static_cast<float>(text::Val(t.Text())); }
}  // namespace

// The three swatch arrays run from 0 to 200; CopySeries and StoreSwatch check against that upper
// end.
KRV01::KRV01() : Form("KRV01"), SwatchDepth(201), SwatchChroma(201), SwatchHue(201) {
  // The frame and title bar are added on top, so that the area inside stays 15240 by 10800 twips
  // and the fixed positions below fit.
  SetSize(15240 + 2 * kFrameTwips, 10800 + 2 * kFrameTwips + kTitleTwips);
  SetCaption("自由三染料輸入 Free three-dye entry");
  SetBackColor(kWindowGrey);
  for (auto* c : Controls()) {
    c->SetFontName(kFont);
    c->SetFontBold(true);
  }
  // Dye-table view: rows of four (code, C, H, D) with the values beside them.
  const char* codes[9] = {"YY", "RR", "BB", "BK", "BG", "OY", "NA", "VP", "RU"};
  const char* heads[3] = {"C", "H", "D"};
  for (int j = 0; j < 9; ++j) {
    for (int r = 0; r < 4; ++r) {
      // Dye j owns the indexes 4j to 4j + 3 in both Label1 and Text1, so nine dyes take 0 to 35.
      // For j = 2 and r = 1 the index is 9, the chroma of the third dye. PUTGGG fills the boxes by
      // the same rule.
      auto& l = Label1[4 * j + r];
      // Rows 270 twips apart: a box of the bold font needs that height.
      const int top = 360 + 1080 * j + 270 * r;
      l.Move(480, top, 450, 270);
      l.SetCaption(r == 0 ? codes[j] : heads[r - 1]);
      l.SetBackColor(r == 0 ? kDarkBlue : kGridGrey);
      l.SetForeColor(forms::RGB(255, 255, 255));
      Text1[4 * j + r].Move(960, top, 720, 270);
    }
  }
  const char* scaleHeads[3] = {"D", "C", "H"};
  for (int k = 0; k < 3; ++k) {
    Label1[36 + k].Move(1800 + 840 * k, 360, 780, 240);
    Label1[36 + k].SetCaption(scaleHeads[k]);
    Label1[36 + k].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i < 30; ++i) {
    const int top = 600 + 240 * i;
    Label2[i].Move(1800, top, 780, 240);
    Label3[i].Move(2640, top, 780, 240);
    Label4[i].Move(3480, top, 780, 240);
    // The click handlers read the number back from the caption, so changing a caption changes the
    // computation. Depth runs from 6 to 56 in steps of 2: position 15 is 36.
    Label2[i].SetCaption(i <= 25 ? std::to_string(6 + 2 * i) : "--");
    if (i <= 23) Label3[i].SetCaption(std::to_string(3 * i));
    if (i > 23) Label4[i].SetCaption("--");
    for (auto* l : {&Label2[i], &Label3[i], &Label4[i]}) {
      l->SetBackColor(kGrey);
      l->SetAlignment(forms::vbCenter);
    }
  }
  const char* chromaTail[6] = {"5.66", "11.33", "17", "22.66", "28.33", "34"};
  // Chroma goes by 3 up to 69 at position 23; the last six positions hold finer values of their
  // own.
  for (int i = 24; i < 30; ++i) Label3[i].SetCaption(chromaTail[i - 24]);
  for (int i = 0; i <= 23; ++i) {
    // Hue steps 0, 0.5, 1, ... as the scale shows them.
    const double v = 0.5 * i;
    Label4[i].SetCaption(v == std::floor(v) ? std::to_string(static_cast<int>(v)) : text::Format(v, "#0.0"));
  }
  const char* modes[3] = {"C H", "H C", "DD"};
  for (int k = 0; k < 3; ++k) {
    Label1[39 + k].Move(1800, 7920 + 360 * k, 600, 300);
    Label1[39 + k].SetCaption(modes[k]);
    Label1[39 + k].SetBackColor(kGrey);
    Label1[39 + k].SetAlignment(forms::vbCenter);
  }
  Text1[36].Move(2460, 7920, 600, 300);
  Text1[37].Move(3120, 7920, 600, 300);
  Text1[38].Move(2460, 8280, 600, 300);
  Text1[39].Move(3120, 8280, 600, 300);
  Text1[40].Move(2460, 8880, 600, 300);
  Text1[41].Move(3120, 8880, 600, 300);
  Text1[42].Move(3780, 8880, 600, 300);
  const char* seriesDefaults[7] = {"60", "60", "60", "0", "60", "60", "60"};
  // Box 36 is the hue count, 37 the unit of the chroma scale, 38 and 39 the chroma count and step,
  // and 40 to 42 the depth start, end and step. The 0 for box 39 makes PCCcc compute nothing until
  // a step is entered. An entry record that is read replaces these defaults.
  for (int k = 0; k < 7; ++k) Text1[36 + k].SetText(seriesDefaults[k]);
  const char* trios[5] = {"VA", "BG", "BK", "OY", "~"};
  for (int k = 0; k < 5; ++k) {
    Label15[k].Move(1800 + 480 * k, 9240, 450, 300);
    Label15[k].SetCaption(trios[k]);
    Label15[k].SetBackColor(kBlack);
    Label15[k].SetForeColor(kLightText);
    Label15[k].SetAlignment(forms::vbCenter);
  }
  const char* trioCodes[3] = {"YY", "RR", "BB"};
  for (int k = 0; k < 3; ++k) {
    Text1[43 + k].Move(1800 + 780 * k, 9600, 720, 420);
    Text1[43 + k].SetText(trioCodes[k]);
    Text1[43 + k].SetFontSize(12);
  }
  Command2[3].Move(480, 10080, 1260, 420);
  Command2[3].SetCaption("KRV 360");
  Label1[46].Move(1800, 10080, 360, 420);
  Label1[46].SetCaption("C");
  Text1[56].Move(2160, 10080, 720, 420);
  // Boxes 56 and 57 lie beyond the 0 to 55 kept in entry records and the 0 to 51 cleared by CLS,
  // so they hold their values through both.
  Text1[56].SetText("0.75");
  Label1[47].Move(2940, 10080, 360, 420);
  Label1[47].SetCaption("N");
  Text1[57].Move(3300, 10080, 720, 420);
  Text1[57].SetText("21");
  for (int k : {46, 47}) Label1[k].SetFontSize(12);
  for (int k : {56, 57}) Text1[k].SetFontSize(12);
  Command2[3].SetFontSize(12);

  for (int i = 0; i < kRows; ++i) {
    const int b = i / 42, r = i % 42, top = 360 + 240 * r;
    Label5[i].Move(4440 + 2880 * b, top, 600, 240);
    Label5[i].SetCaption("001");
    Label5[i].SetBackColor(kBlack);
    Label5[i].SetForeColor(kLightText);
    Label6[i].Move(5040 + 2880 * b, top, 720, 240);
    Label7[i].Move(5760 + 2880 * b, top, 720, 240);
    Label8[i].Move(6480 + 2880 * b, top, 720, 240);
    for (auto* l : {&Label6[i], &Label7[i], &Label8[i]}) {
      l->SetBackColor(kGridGrey);
      l->SetForeColor(kLightText);
      l->SetAlignment(forms::vbRightJustify);
    }
  }
  for (int k = 0; k < 40; ++k) {
    Label13[k].Move(13080 + 360 * (k % 5), 360 + 240 * (k / 5), 345, 240);
    Label13[k].SetCaption(std::to_string(k + 1));
    Label13[k].SetBackColor(kBlack);
    Label13[k].SetForeColor(kLightText);
    Label13[k].SetAlignment(forms::vbCenter);
  }
  const char* legend[9] = {"D", "50", "C", "50", "H", "50", "YY", "RR", "BB"};
  for (int k = 0; k < 9; ++k) {
    Label11[k].SetCaption(legend[k]);
    Label11[k].SetAlignment(forms::vbCenter);
  }
  for (int k = 0; k < 50; ++k) {
    Label9[k].Move(13080 + 360 * (k % 5), 3720 + 240 * (k / 5), 345, 240);
    Label9[k].SetCaption(std::to_string(k + 1));
    Label9[k].SetBackColor(kBlack);
    Label9[k].SetForeColor(kLightText);
    Label9[k].SetAlignment(forms::vbCenter);
  }
  Command1[4].Move(13080, 6120, 690, 300);
  Command1[4].SetCaption("CLS");
  Command1[2].Move(13800, 6120, 690, 300);
  Command1[2].SetCaption("SAVE");
  for (int k = 0; k < 3; ++k) {
    // The auxiliary boxes alternate: 46, 48 and 50 take the codes, and 47, 49 and 51 the amounts
    // beside them. TOTO picks them apart the same way.
    Text1[46 + 2 * k].Move(13080, 6480 + 270 * k, 690, 270);
    Text1[47 + 2 * k].Move(13800, 6480 + 270 * k, 690, 270);
  }
  const char* paramCaptions[4] = {"杯容量", "浴比", "物重", "總量"};
  for (int k = 0; k < 4; ++k) {
    Label1[42 + k].Move(13080, 7320 + 270 * k, 900, 270);
    Label1[42 + k].SetCaption(paramCaptions[k]);
    Text1[52 + k].Move(14040, 7320 + 270 * k, 1080, 270);
  }
  for (int k = 0; k < 6; ++k) Label10[k].Move(13080 + 690 * (k % 3), 8400 + 240 * (k / 3), 660, 240);
  Command1[3].Move(13080, 8880, 1020, 480);
  Command1[3].SetCaption("TO");
  Command2[0].Move(13080, 9420, 1020, 480);
  Command2[0].SetCaption("YFB");
  Command2[1].Move(14100, 9420, 1020, 480);
  Command2[1].SetCaption("BK1");
  Command1[0].Move(13080, 9960, 1020, 480);
  Command1[0].SetCaption("END");
  for (int k = 0; k < 58; ++k) Text1[k].SetOvertype(true);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  // Wraps a click method so that Busy is asked at the moment of the click. Text box events are
  // wired without it, and direct calls such as Label2_Click from PUTGGG are not held back either.
  auto guard = [this](void (KRV01::*f)(int)) {
    return [this, f](int i) {
      if (!Busy()) (this->*f)(i);
    };
  };
  Command1.OnClick(guard(&KRV01::Command1_Click));
  Command2.OnClick(guard(&KRV01::Command2_Click));
  Label1.OnClick(guard(&KRV01::Label1_Click));
  Label2.OnClick(guard(&KRV01::Label2_Click));
  Label3.OnClick(guard(&KRV01::Label3_Click));
  Label4.OnClick(guard(&KRV01::Label4_Click));
  Label5.OnClick(guard(&KRV01::Label5_Click));
  Label9.OnClick(guard(&KRV01::Label9_Click));
  Label13.OnClick(guard(&KRV01::Label13_Click));
  Label15.OnClick(guard(&KRV01::Label15_Click));
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
}

// The flag is in the state shared by the windows, so a batch started in another window blocks this
// one too.
bool KRV01::Busy() { return GETPUT::G().BatchRunning; }

void KRV01::Form_Load() {
  CenterOnScreen(-300);
  // Must happen before the form is activated, because Form_Activate reads an entry record from
  // c:\KRV360\KRV.
  GETPUT::MakeFolders();
}

// Sets a starting state by calling the click handlers: with the scales as built, depth 36, chroma
// 45 and hue step 0. Reading entry record 1 through Label9_Click then replaces the picks and the
// series mode, so Label1_Click(39) is repeated to end on the hue circle whatever mode the record
// held.
void KRV01::Form_Activate() {
  for (int i = 0; i < kRows; ++i) Label5[i].SetCaption(text::Format(i + 1, "##0"));
  Label2_Click(15);
  Label3_Click(15);
  Label4_Click(0);
  Label1_Click(39);
  Label9_Click(0);
  Label1_Click(39);
  Command2_Click(1);
}

void KRV01::Command1_Click(int index) {
  switch (index) {
    case 0: Unload(); break;
    case 2: PUTGGG(2); break;
    case 3:
      // Stays disabled after a successful order until pclsss runs for a new series, so the same
      // grid is not sent twice by a second click. TOTO enables it again if the write fails.
      Command1[3].SetEnabled(false);
      TOTO();
      break;
    case 4:
      // Stops at 51: the vessel, ratio, weight and total boxes keep their contents.
      for (int k = 0; k <= 51; ++k) Text1[k].SetText("");
      break;
  }
}

void KRV01::Command2_Click(int index) {
  if (index == 0) KSW1();
  else if (index == 3) PCH036B();
}

// The index must lie within 0 to 29; PUTGGG makes sure of that for positions read from a record.
void KRV01::Pick(forms::ControlArray<forms::Label>& scale, int index) {
  for (int k = 0; k < 30; ++k) scale[k].SetBackColor(kGrey);
  scale[index].SetBackColor(kBlue);
}

void KRV01::Label2_Click(int index) {
  Pick(Label2, index);
  PickDepth = static_cast<float>(text::Val(Label2[index].Caption()));
  // The position, not the depth, is what goes into the entry record.
  DepthIndex = static_cast<int16_t>(index);
  PP666();
}

void KRV01::Label3_Click(int index) {
  Pick(Label3, index);
  PickChroma = static_cast<float>(text::Val(Label3[index].Caption()));
  // Since the chroma scale can be rewritten through Label1_Click(37), a stored position stands for
  // whatever number the scale shows when the record is read again.
  ChromaIndex = static_cast<int16_t>(index);
  PP666();
}

void KRV01::Label4_Click(int index) {
  Pick(Label4, index);
  // With 0 the call turns a scale step into an angle; Label5_Click and PUTGGG use 1 for the way
  // back.
  SOLID_0::HueStepAngle(0, static_cast<float>(text::Val(Label4[index].Caption())), PickHue);
  HueIndex = static_cast<int16_t>(index);
  PP666();
}

void KRV01::Label1_Click(int index) {
  if (index == 37) {
    const float v = Num(Text1[37]);
    // Rebuilds the chroma scale as multiples of box 37: 1.5 gives 1.50, 3.00 and so on up to
    // 45.00. PickChroma and the grid keep their values until a position is clicked.
    for (int k = 0; k < 30; ++k) Label3[k].SetCaption(text::Format((k + 1) * v, "#0.00"));
  } else if (index >= 39 && index <= 41) {
    for (int k = 39; k <= 41; ++k) Label1[k].SetBackColor(kGrey);
    Label1[index].SetBackColor(kRed);
    // The mode is the label's own index, 39, 40 or 41, and is stored in entry records in that
    // form.
    SeriesMode = static_cast<int16_t>(index);
    PP666();
  }
}

void KRV01::Label15_Click(int index) {
  // Starts from YY, RF, BB and then swaps at most one dye: index 1 gives YY, RF, BG, while index 4
  // keeps the basic trio. The boxes must be set before Label1_Click, because the series read their
  // codes from them.
  Text1[43].SetText("YY");
  Text1[44].SetText("RF");
  Text1[45].SetText("BB");
  if (index == 0) Text1[44].SetText("VA");
  else if (index == 1) Text1[45].SetText("BG");
  else if (index == 2) Text1[45].SetText("BK");
  else if (index == 3) Text1[43].SetText("OY");
  Label1_Click(39);
}

void KRV01::Label13_Click(int index) {
  // Just the first 25 buttons have a preset behind them.
  if (index < 0 || index > 24) return;
  for (int k = 0; k <= 24; ++k) Label13[k].SetBackColor(kBlack);
  Label13[index].SetBackColor(kBlue);
  uuu333(static_cast<int16_t>(index + 1));
}

void KRV01::Label9_Click(int index) {
  for (int k = 0; k < 50; ++k) Label9[k].SetBackColor(kBlack);
  Label9[index].SetBackColor(kBlue);
  // Button 0 reads record 1. The boxes are overwritten at once, so entries not saved before the
  // click are gone. A number past the end of the file reads as an empty record.
  EntryRecordNo = text::CInt(text::Val(Label9[index].Caption()));
  PUTGGG(1);
}

void KRV01::Label5_Click(int index) {
  for (int i = 0; i < kRows; ++i) Label5[i].SetBackColor(kBlack);
  Label5[index].SetBackColor(kBlue);
  for (int k = 0; k < 3; ++k) Label10[k].SetCaption(RowCodes[index][k]);
  float step = 0;
  SOLID_0::HueStepAngle(1, SwatchHue[index], step);
  Label10[3].SetCaption(text::Format(SwatchDepth[index], "00.00"));
  Label10[4].SetCaption(text::Format(SwatchChroma[index], "00.00"));
  Label10[5].SetCaption(text::Format(step, "00.00"));
}

void KRV01::Text1_GotFocus(int index) {
  // Kept so that Text1_LostFocus can put the text back in the dye-table boxes.
  FocusText = text::Trim(Text1[index].Text());
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

void KRV01::Text1_KeyPress(int index, int& key) {
  if (key != 13) return;
  // Clearing the key keeps the Enter character out of the box.
  key = 0;
  // Enter walks from box to box but goes to the TO button after 51, the last auxiliary amount, and
  // from 55 on.
  if (index != 51 && index < 55) Text1[index + 1].SetFocus();
  else Command1[3].SetFocus();
}

void KRV01::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyUp && index > 0) Text1[index - 1].SetFocus();
}

void KRV01::Text1_LostFocus(int index) {
  // The dye-table boxes 0 to 35 cannot be changed by typing: what stood there on entry comes back.
  // Leaving boxes 36 to 45 recomputes the series, since they hold its parameters and codes.
  if (index <= 35) Text1[index].SetText(FocusText);
  else if (index <= 45) PP666();
}

// Empties the grid and allows a new order. The row codes go together with the amounts, so no row
// keeps dyes from an earlier series.
void KRV01::pclsss() {
  Command1[3].SetEnabled(true);
  for (int i = 0; i < kRows; ++i) {
    for (auto* l : {&Label6[i], &Label7[i], &Label8[i]}) {
      l->SetCaption("---");
      l->SetBackColor(kGrey);
    }
    RowCodes[i] = {};
  }
}

// N is the index of the last row and not a count: N = 5 shows six rows. Clearing first removes the
// tail of a longer earlier series, and N = -1 leaves the grid empty.
void KRV01::PR6666(int16_t N) {
  pclsss();
  auto& s = SOLID_0::G();
  for (int i = 0; i <= N && i < kRows; ++i) {
    const float a[3] = {s.SeriesConc1[i], s.SeriesConc2[i], s.SeriesConc3[i]};
    forms::Label* cells[3] = {&Label6[i], &Label7[i], &Label8[i]};
    for (int k = 0; k < 3; ++k) {
      // Magenta marks a negative amount, a colour these dyes cannot reach; TOTO leaves such a row
      // out of the order.
      cells[k]->SetBackColor(a[k] < 0 ? kMagenta : kGrey);
      // At most four decimals are kept, and TOTO orders what is shown: 0.123456 becomes 0.1235.
      cells[k]->SetCaption(text::Format(a[k], "#0.0###"));
    }
    RowCodes[i] = {s.SeriesCode1[i], s.SeriesCode2[i], s.SeriesCode3[i]};
  }
}

void KRV01::PP666() {
  if (SeriesMode == 39) {
    SetName = "CH";
    PCCHH();
  } else if (SeriesMode == 40) {
    SetName = "HC";
    PCCcc();
  } else if (SeriesMode == 41) {
    SetName = "DD";
    PDDDD();
  }
  // Refreshes the detail labels, which would otherwise still describe a row of the previous
  // series.
  Label5_Click(0);
}

void KRV01::Trio(std::string& f1, std::string& f2, std::string& f3) {
  f1 = text::Trim(Text1[43].Text());
  f2 = text::Trim(Text1[44].Text());
  f3 = text::Trim(Text1[45].Text());
}

// Takes `last` as an inclusive index. The solver has left concentrations and colour values in the
// shared state; the codes are added beside them here, because PR6666 reads both from there.
void KRV01::CopySeries(int last, const std::string& f1, const std::string& f2, const std::string& f3) {
  auto& s = SOLID_0::G();
  for (int i = 0; i <= last && i <= 200; ++i) {
    s.SeriesCode1[i] = SOLID_0::Code2(f1);
    s.SeriesCode2[i] = SOLID_0::Code2(f2);
    s.SeriesCode3[i] = SOLID_0::Code2(f3);
    SwatchDepth[i] = s.SeriesDepth[i];
    SwatchChroma[i] = s.SeriesChroma[i];
    SwatchHue[i] = s.SeriesHue[i];
  }
}

void KRV01::PCCHH() {
  std::string f1, f2, f3;
  Trio(f1, f2, f3);
  const int16_t n = text::CInt(text::Val(Text1[36].Text()));
  // A count outside 1..200 has no circle: nothing is computed.
  if (n < 1 || n > 200) {
    pclsss();
    return;
  }
  SOLID_0::HueCircle(PickDepth, PickChroma, n, f1, f2, f3);
  // The count serves as the last index, so a circle of 60 fills rows 0 to 60, which is 61 rows.
  CopySeries(n, f1, f2, f3);
  PR6666(n);
}

void KRV01::PCCcc() {
  pclsss();
  std::string f1, f2, f3;
  Trio(f1, f2, f3);
  const float step = Num(Text1[39]);
  if (step == 0) return;   // no chroma step: no series
  int16_t count = text::CInt(text::Val(Text1[38].Text()));
  SOLID_0::ChromaSeries(PickDepth, PickHue, count, step, f1, f2, f3);
  // A count of 0 goes on and shows the single row 0; a count of 4 shows rows 0 to 4.
  if (count < 0) return;
  CopySeries(count, f1, f2, f3);
  PR6666(count);
}

void KRV01::PDDDD() {
  pclsss();
  std::string f1, f2, f3;
  Trio(f1, f2, f3);
  const float start = Num(Text1[40]), end = Num(Text1[41]), step = Num(Text1[42]);
  if (step == 0) return;   // no depth step: no series
  int16_t count = 0;
  // The number of swatches comes back in count, which is why it starts at 0 and is tested
  // afterwards.
  SOLID_0::DepthSeries(start, end, PickHue, PickChroma, count, step, f1, f2, f3);
  if (count < 1) return;
  CopySeries(count, f1, f2, f3);
  // Here count is a true number of rows, so the last index is one less: 6 swatches are rows 0 to
  // 5.
  PR6666(static_cast<int16_t>(count - 1));
}

// Files the codes and colour values of swatch i and moves i on. Callers must therefore store the
// concentrations at index i before calling, or they would land one row too low.
void KRV01::StoreSwatch(int& i, const std::string& f1, const std::string& f2, const std::string& f3, float d,
                        float c, float h) {
  auto& s = SOLID_0::G();
  s.SeriesCode1[i] = SOLID_0::Code2(f1);
  s.SeriesCode2[i] = SOLID_0::Code2(f2);
  s.SeriesCode3[i] = SOLID_0::Code2(f3);
  if (i <= 200) {
    SwatchDepth[i] = d;
    SwatchChroma[i] = c;
    SwatchHue[i] = h;
  }
  ++i;
}

void KRV01::uuu333(int16_t s) {
  if (s < 1 || s > 25) return;
  const auto& p = kPresets[s];
  const std::string f1 = p.f1, f2 = p.f2, f3 = p.f3;
  Label11[6].SetCaption(f1);
  Label11[7].SetCaption(f2);
  Label11[8].SetCaption(f3);
  Label11[1].SetCaption(text::Format(p.depth, "#0"));
  Label11[3].SetCaption(text::Format(p.chroma, "#0"));
  Label11[5].SetCaption(text::Format(p.hue, "#0"));
  auto& g = SOLID_0::G();
  int i = 0;
  // Visits the points around the preset's colour, with rings of 6, 12 and 18 at the preset's own
  // depth. The callback solves each point into slot i, and StoreSwatch then advances i.
  WalkPatch(p.hue, p.chroma, p.depth, {{6, 1.2f, p.depth}, {12, 2.4f, p.depth}, {18, 3.6f, p.depth}},
            [&](float d, float c, float h) {
              SOLID_0::SolveThreeDyes(0, f1, f2, f3, h, c, d, g.SeriesConc1[i], g.SeriesConc2[i], g.SeriesConc3[i]);
              StoreSwatch(i, f1, f2, f3, d, c, h);
            });
  // After the walk i is the number of swatches, so the last row is i - 1; had the walk given no
  // point, -1 would just clear the grid.
  PR6666(static_cast<int16_t>(i - 1));
}

void KRV01::KSW1() {
  pclsss();
  int i = 0;
  for (int k = 1; k <= 6; ++k) {
    // Ring k has chroma 7.8k and 6k swatches, 60 / k degrees apart. For k = 2 that is chroma 15.6
    // and 12 swatches every 30 degrees; the six rings make 6 * 21 = 126.
    const float C = 7.8f * k, t = 360.0f / (6 * k);
    // Stopping at 359 instead of 360 keeps the start point from being added twice when the summed
    // float angle ends slightly below 360.
    for (float H = 0; H <= 359 && i < kRows; H += t) {
      std::string f1 = "YA", f2 = "RA", f3 = "BA";
      float a, b, c;
      SOLID_0::SolveThreeDyes(0, f1, f2, f3, H, C, 36, a, b, c);
      // If the YA, RA, BA trio needs a negative amount, the third dye is changed to BG and the
      // point is solved once more. That second result is kept even if it is negative again, and is
      // then shown in magenta.
      if (a < 0 || b < 0 || c < 0) {
        f3 = "BG";
        SOLID_0::SolveThreeDyes(0, f1, f2, f3, H, C, 36, a, b, c);
      }
      const float v[3] = {a, b, c};
      forms::Label* cells[3] = {&Label6[i], &Label7[i], &Label8[i]};
      for (int n = 0; n < 3; ++n) {
        cells[n]->SetCaption(text::Format(v[n], "#0.0###"));
        cells[n]->SetBackColor(v[n] < 0 ? kMagenta : kGrey);
      }
      // The cells and codes are filled right here and not through PR6666, so TOTO finds the dyes
      // that were really used for this row, BA or BG.
      RowCodes[i] = {SOLID_0::Code2(f1), SOLID_0::Code2(f2), SOLID_0::Code2(f3)};
      StoreSwatch(i, f1, f2, f3, 36, C, H);
    }
  }
}

void KRV01::PCH036B() {
  std::string f1, f2, f3;
  Trio(f1, f2, f3);
  const int16_t n = text::CInt(text::Val(Text1[57].Text()));
  const float d = Num(Text1[56]);
  // A ring count outside 1..200 has no ring: nothing is computed.
  if (n < 1 || n > 200) {
    pclsss();
    return;
  }
  auto& g = SOLID_0::G();
  int i = 0;
  // Walks a ring of n points around the current pick, with box 56 as the distance. As in uuu333,
  // solving comes before StoreSwatch because the latter advances i.
  WalkCircle(PickHue, PickChroma, PickDepth, n, d, [&](float dd, float c, float h) {
    SOLID_0::SolveThreeDyes(0, f1, f2, f3, h, c, dd, g.SeriesConc1[i], g.SeriesConc2[i], g.SeriesConc3[i]);
    StoreSwatch(i, f1, f2, f3, dd, c, h);
  });
  PR6666(static_cast<int16_t>(i - 1));
}

void KRV01::TOTO() {
  std::vector<GETPUT::OrderRow> rows;
  for (int i = 0; i < kRows; ++i) {
    std::array<float, 3> a{};
    a[0] = static_cast<float>(text::Val(Label6[i].Caption()));
    a[1] = static_cast<float>(text::Val(Label7[i].Caption()));
    a[2] = static_cast<float>(text::Val(Label8[i].Caption()));
    // One negative amount drops the whole row.
    if (a[0] < 0 || a[1] < 0 || a[2] < 0) continue;
    // A row is dropped when it has no dye at all, but amounts of 0, 0.5 and 0.2 stay in. If no row
    // is left, WriteOrderFile deletes the order file.
    if (a[0] <= 0 && a[1] <= 0 && a[2] <= 0) continue;
    // The swatch keeps its grid number, so with the second row dropped the order holds swatches 1
    // and 3.
    rows.push_back({i + 1, RowCodes[i], a});
  }
  GETPUT::OrderParams p;
  for (int k = 0; k < 3; ++k) {
    p.auxCodes[k] = Text1[46 + 2 * k].Text();
    p.auxAmounts[k] = Text1[47 + 2 * k].Text();
  }
  p.volume = Text1[52].Text();
  p.ratio = Text1[53].Text();
  p.weight = Text1[54].Text();
  p.total = Text1[55].Text();
  std::string failure;
  if (!GETPUT::WriteOrderFile(SetName, rows, p, failure)) {
    Command1[3].SetEnabled(true);
    forms::MsgBox("訂單檔寫入失敗 Order file not written: " + failure, forms::vbExclamation);
  }
}

void KRV01::PUTGGG(int16_t mode) {
  auto& rec = GETPUT::G().Entry;
  // The file procedure changes its arguments, so copies are passed and EntryRecordNo stays as
  // chosen.
  int16_t op = mode, n = EntryRecordNo;
  if (mode == 1) {
    GETPUT::ManualEntryFile(op, n);
    if (op == GETPUT::kFailed) {
      forms::MsgBox(std::string("輸入記錄讀取失敗 Entry record not read: ") + GETPUT::kEntryPath, forms::vbExclamation);
    } else {
      // Box i is kept in field i + 1, which leaves field 0 unused. The boxes are filled before the
      // picks are restored, because each click below recomputes the series from them.
      for (int i = 0; i <= 55; ++i) Text1[i].SetText(Trimmed(rec.Field(i + 1)));
      auto index = [&](int field) {
        const int v = text::CInt(text::Val(Trimmed(rec.Field(field))));
        // An empty or out-of-range position becomes 0, as the scales have just 30 labels.
        return v >= 0 && v < 30 ? v : 0;
      };
      DepthIndex = static_cast<int16_t>(index(57));
      Label2_Click(DepthIndex);
      ChromaIndex = static_cast<int16_t>(index(58));
      Label3_Click(ChromaIndex);
      HueIndex = static_cast<int16_t>(index(59));
      Label4_Click(HueIndex);
      SeriesMode = text::CInt(text::Val(Trimmed(rec.Field(60))));
      // Runs last, so the final series uses the restored depth, chroma, hue and mode together.
      Label1_Click(SeriesMode);
    }
  } else if (mode == 2) {
    for (int i = 0; i <= 55; ++i) rec.SetField(i + 1, text::Trim(Text1[i].Text()));
    // Eight digits fill the eight-character field exactly: position 15 is stored as 00000015 and
    // read back as 15.
    rec.SetField(57, text::Format(DepthIndex, "00000000"));
    rec.SetField(58, text::Format(ChromaIndex, "00000000"));
    rec.SetField(59, text::Format(HueIndex, "00000000"));
    rec.SetField(60, text::Format(SeriesMode, "00000000"));
    GETPUT::ManualEntryFile(op, n);
    if (op == GETPUT::kFailed)
      forms::MsgBox(std::string("輸入記錄寫入失敗 Entry record not saved: ") + GETPUT::kEntryPath, forms::vbExclamation);
  }
  // Runs after a read, a write or a failure alike and puts fresh dye data into boxes 0 to 35, over
  // whatever the record held for them. Dye j = 1 is RF: label 4, with its values in boxes 4 to 7.
  for (int j = 0; j < 9; ++j) {
    float ref, depth, chroma, hue, step;
    SOLID_0::DyeData(0, kViewCodes[j], ref, depth, chroma, hue);
    SOLID_0::HueStepAngle(1, hue, step);
    Label1[4 * j].SetCaption(kViewCodes[j]);
    Text1[4 * j].SetText(text::Format(ref, "0.00"));
    Text1[4 * j + 1].SetText(text::Format(chroma, "0.00"));
    Text1[4 * j + 2].SetText(text::Format(step, "00.00"));
    Text1[4 * j + 3].SetText(text::Format(depth, "00.00"));
  }
}

}  // namespace quillo
