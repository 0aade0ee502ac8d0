/*
 * Edits the position records on a screen of sixteen pages with sixteen rows each, seven boxes to a
 * row. Choosing a page numbers its rows, and prints then takes those row captions as the record
 * numbers to read or write, so the captions must be set first. Each row passes through the one
 * shared Position buffer. Saving stays disabled until the operator password is entered, and
 * leaving a coordinate box checks it against the axis limits taken at load.
 */
#include "console/pp04.h"

#include "common/vbdat.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/screenutil.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::T;

namespace {

constexpr int kBlack = 0, kGrey = 8, kLightBlue = 9;

// A failed read gives an empty string, so the caption concerned goes blank.
std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 1;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return vbdat::G().TextStoreResult;
}

}  // namespace

pp04::pp04() : Form("pp04") {
  SetSize(12500, 9000);
  Text1[kPasswordBox].SetPasswordChar("*");
  for (int p = 0; p <= 15; ++p) Label2[p].SetCaption(std::to_string(p + 1));
  Label3[8].SetCaption("計量座標 1 ~ 192");
  Label3[9].SetCaption("手臂座標 201 ~224");
  Label3[10].SetCaption("計量完成天平座標   200");
  Label3[11].SetCaption("加水座標   199");
  Label3[12].SetCaption("手臂天平座標   240");
  Label3[13].SetCaption("1");
  Label3[14].SetCaption("2");
  Command1[0].SetEnabled(false);
  for (int i = 0; i <= kPasswordBox; ++i) Text1[i].SetTabIndex(i);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label2.OnClick([this](int p) { Label2_Click(p); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void pp04::Form_Load() {
  CenterOnScreen();
  // Taken once per load, so a later change in the axis table is not seen until the form loads
  // again.
  for (int a = 1; a <= 4; ++a) AxisLimits[static_cast<size_t>(a - 1)] = Ax(a, 5);
}

// Each activation goes back to the first page and reads it from the file, which drops edits not
// yet saved.
void pp04::Form_Activate() {
  pvbvb();
  Label2_Click(0);
  Text1[kPasswordBox].SetFocus();
}

void pp04::pvbvb() {
  SetCaption(Catalogue(671));
  for (int i = 0; i <= 7; ++i) Label3[i].SetCaption(Catalogue(static_cast<int16_t>(672 + i)));
  Command1[0].SetCaption(Catalogue(680));
  Command1[1].SetCaption(Catalogue(681));
}

void pp04::Label2_Click(int p) {
  for (int i = 0; i <= 15; ++i) Label2[i].SetBackColor(kBlack);
  Label2[p].SetBackColor(kLightBlue);
  for (int r = 0; r <= 15; ++r) {
    // Page index 2, for example, gives records 33 to 48.
    Label1[r].SetCaption(std::to_string(16 * p + r + 1));
    Label4[r].SetCaption(std::to_string(16 * p + r + 1));
  }
  prints(1);
}

// Mode 1 fills the boxes from the file and mode 2 writes them back, one file call per row. A
// failure ends the loop, and rows written before it stay written.
void pp04::prints(int16_t mode) {
  auto& rec = plsdat::G().Position;
  if (mode == 2) Text1[kPasswordBox].SetFocus();
  for (int r = 0; r <= 15; ++r) {
    int16_t n = text::CInt(text::Val(Label1[r].Caption()));
    int16_t m = 1;
    if (mode == 1) {
      if (!plsdat::PositionCoordinateFile(m, n)) return;
      const int16_t xy[] = {rec.X1(), rec.Y1(), rec.X2(), rec.Y2()};
      for (int c = 0; c < 4; ++c) Text1[7 * r + c].SetText(text::Format(xy[c], "#####"));
      const float f[] = {rec.Tolerance(), rec.Value2(), rec.Value3()};
      for (int c = 0; c < 3; ++c) Text1[7 * r + 4 + c].SetText(text::Format(f[c], "###.##"));
    } else if (mode == 2) {
      // Box 7 * r + c holds field c of row r: 0 to 3 are the coordinates, 4 to 6 the Singles.
      auto v = [&](int c) { return text::Val(Text1[7 * r + c].Text()); };
      rec.SetX1(text::CInt(v(0)));
      rec.SetY1(text::CInt(v(1)));
      rec.SetX2(text::CInt(v(2)));
      rec.SetY2(text::CInt(v(3)));
      rec.SetTolerance(static_cast<float>(v(4)));
      rec.SetValue2(static_cast<float>(v(5)));
      rec.SetValue3(static_cast<float>(v(6)));
      m = 2;
      if (!plsdat::PositionCoordinateFile(m, n)) return;
    }
  }
}

void pp04::Command1_Click(int index) {
  if (index == 0) {
    prints(2);
  } else if (index == 1) {
    Unload();
  }
}

void pp04::Text1_GotFocus(int index) {
  for (int i = 0; i <= 15; ++i) Label4[i].SetBackColor(kGrey);
  // Box 37 lights row 5; the password box belongs to no row.
  if (index >= 0 && index <= 111) Label4[index / 7].SetBackColor(kLightBlue);
  screenutil::StartEntry(Text1[index], PreviousText);
}

void pp04::Text1_KeyDown(int index, int& code, int) {
  screenutil::UpToPrevious(Text1, index, code);
}

void pp04::Text1_KeyPress(int index, int& key) {
  if (key != forms::vbKeyReturn) return;
  key = 0;
  if (index == kPasswordBox) {
    if (text::Trim(Text1[kPasswordBox].Text()) == T().OperatorPassword) {
      Command1[0].SetEnabled(true);
      Command1[0].SetFocus();
    }
    return;
  }
  // From the last box the focus goes to Save; while Save is still locked it stays in the box.
  if (index == 111) Command1[0].SetFocus();
  else Text1[index + 1].SetFocus();
}

void pp04::Text1_LostFocus(int index) {
  // The password box skips both the end-of-entry step and the limit check.
  if (index == kPasswordBox) return;
  forms::TextBox& t = Text1[index];
  screenutil::EndEntry(t, PreviousText);
  const int c = index % 7;
  // Columns 0 to 3 match the limits of axes 1 to 4: box 37 is column 2, so a value above the limit
  // of axis 3 is cleared.
  if (index <= 111 && c < 4 && text::Val(t.Text()) > AxisLimits[static_cast<size_t>(c)]) t.SetText("");
}
