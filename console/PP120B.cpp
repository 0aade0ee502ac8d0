/*
 * Teaches the carriage coordinates of the bottle positions for two balances. Choosing a balance
 * reloads the current page, choosing a page fills ten rows from the position file, and selecting
 * its first or last row puts the stored point into the two target boxes. The move button drives
 * the carriage there, and the test drip takes the axis values into that row and recalculates the
 * rows between. The captions are the working copy: stored points change only through the page save
 * and the shift buttons, which stay disabled until the operator password is given.
 */
#include "console/PP120B.h"

#include "common/vbdat.h"
#include "console/UUPPA.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/screenutil.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {

constexpr int kBlack = 0, kGrey = 8, kLightBlue = 9, kLightRed = 12;

const char* const kSteps[] = {"100", "80", "60", "50", "40", "35", "30", "25", "20", "15", "10", "5"};
const char* const kDripTimes[] = {"0.5", "1", "2", "3", "4", "5", "6", "8", "10"};

std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 0;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return vbdat::G().TextStoreResult;
}

int16_t Whole(const std::string& s) { return text::CInt(text::Val(s)); }

}  // namespace

PP120B::PP120B() : Form("PP120B") {
  SetSize(15000, 10000);
  for (int k = 0; k <= 11; ++k) {
    Label1[k].SetCaption(std::to_string(10 * k + 1) + "  ~  " + std::to_string(10 * k + 10));
    Label7[k].SetBackColor(kGrey);
  }
  for (int j = 0; j <= 47; ++j) {
    // The 48 buttons are four runs of twelve: X plus, X minus, Y plus, Y minus, each repeating
    // kSteps. Label8_Click relies on this order: index 26 is Y plus with kSteps[2], so 60.
    Label8[j].SetCaption((j <= 11 || (j >= 24 && j <= 35)) ? "+" : "-");
    Label9[j].SetCaption(kSteps[j % 12]);
  }
  for (int i = 0; i <= 8; ++i) Label6[i].SetCaption(kDripTimes[i]);
  for (int i = 0; i <= 4; ++i) Label10[i].SetCaption(std::to_string(i));
  Label3[13].SetCaption("X");
  Label3[14].SetCaption("Y");
  Label3[19].SetCaption("X");
  Label3[20].SetCaption("Y");
  Label3[21].SetCaption("X");
  Label3[22].SetCaption("Y");
  Label3[1].SetCaption("X");
  Label3[23].SetCaption("Y");
  Label3[25].SetCaption("X");
  Label3[26].SetCaption("Y");
  Text1[kPasswordBox].SetPasswordChar("*");
  for (int i = 0; i <= kPasswordBox; ++i) Text1[i].SetTabIndex(i);
  for (int i : {0, 5, 6, 7}) Command1[i].SetEnabled(false);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void PP120B::Form_Load() {
  CenterOnScreen();
  SelectedPage = 0;
  ScreenInitialised = 0;
}

void PP120B::Form_Activate() {
  pvbvb();
  // The defaults are set once per load; a later activation refreshes the captions but keeps the
  // selected balance, page and typed values.
  if (ScreenInitialised != 0) return;
  Label6_Click(1);
  Label2_Click(0);
  Text1[2].SetText(text::Format(MS(29), "###0"));
  Text1[3].SetText(text::Format(MS(79), "###0"));
  Text1[4].SetText(text::Format(MS(30), "###0"));
  Text1[5].SetText(text::Format(MS(80), "###0"));
  ScreenInitialised = 1;
}

void PP120B::pvbvb() {
  SetCaption(Catalogue(841));
  Label2[0].SetCaption(Catalogue(842));
  Label2[1].SetCaption(Catalogue(843));
  Label3[0].SetCaption(Catalogue(844));
  Label3[24].SetCaption(Catalogue(845));
  // Catalogue records 846 to 853 follow this order, not the button index: 846 goes to button 5,
  // 849 to button 0 and 853 to button 4.
  static const int kButtons[] = {5, 1, 2, 0, 3, 6, 7, 4};
  for (int i = 0; i < 8; ++i) Command1[kButtons[i]].SetCaption(Catalogue(static_cast<int16_t>(846 + i)));
}

// The saves change stored coordinates and machine parameters: each needs the password as
// well as its own condition.
void PP120B::UpdatePageSave() {
  Command1[0].SetEnabled(PasswordGiven && FirstRowVisited == 1 && LastRowVisited == 1);
}

void PP120B::UpdateCupSave() { Command1[5].SetEnabled(PasswordGiven && SelectedCup >= 1 && SelectedCup <= 4); }

void PP120B::Label2_Click(int index) {
  // Set before Label1_Click, which picks X1/Y1 or X2/Y2 by it. The page marks are greyed because
  // they show the pages saved for the balance selected before.
  SelectedBalance = static_cast<int16_t>(index == 0 ? 1 : 2);
  Label2[index].SetBackColor(kLightBlue);
  Label2[1 - index].SetBackColor(kBlack);
  for (int k = 0; k <= 11; ++k) Label7[k].SetBackColor(kGrey);
  Label1_Click(SelectedPage);
  Label10_Click(0);
}

void PP120B::Label1_Click(int index) {
  for (int k = 0; k <= 11; ++k) Label1[k].SetBackColor(kBlack);
  Label1[index].SetBackColor(kLightRed);
  auto& rec = plsdat::G().Position;
  for (int r = 0; r <= 9; ++r) {
    int16_t n = static_cast<int16_t>(10 * index + r + 1);
    Label3[r + 2].SetCaption(text::Format(n, "##0"));
    int16_t m = 1;
    if (!plsdat::PositionCoordinateFile(m, n)) continue;
    Label4[r].SetCaption(text::Format(SelectedBalance == 1 ? rec.X1() : rec.X2(), "####0"));
    Label5[r].SetCaption(text::Format(SelectedBalance == 1 ? rec.Y1() : rec.Y2(), "####0"));
  }
  SelectedPage = static_cast<int16_t>(index);
  // Cleared before Label3_Click(2), which sets the first flag, so a newly opened page still lacks
  // the visit to its last row.
  FirstRowVisited = 0;
  LastRowVisited = 0;
  Label3_Click(2);
  Command1[0].SetEnabled(false);
}

void PP120B::Label3_Click(int index) {
  // Only the first and last rows can be selected; index 11 of Label3 belongs to Label4[9] and
  // Label5[9]. The point is read from the file again, so the target boxes show stored values, not
  // unsaved ones from the grid. A failed read returns before the row counts as visited.
  if (index != 2 && index != 11) return;
  for (int r = 0; r <= 9; ++r) {
    Label3[r + 2].SetBackColor(kGrey);
    Label4[r].SetBackColor(kGrey);
    Label5[r].SetBackColor(kGrey);
  }
  Label3[index].SetBackColor(kLightBlue);
  Label4[index - 2].SetBackColor(kLightBlue);
  Label5[index - 2].SetBackColor(kLightBlue);
  SelectedRow = static_cast<int16_t>(index);
  int16_t n = Whole(Label3[index].Caption());
  Label3[12].SetCaption(text::Format(n, "##0"));
  if (n < 1) return;
  auto& rec = plsdat::G().Position;
  int16_t m = 1;
  if (!plsdat::PositionCoordinateFile(m, n)) return;
  const int16_t x = SelectedBalance == 1 ? rec.X1() : rec.X2(), y = SelectedBalance == 1 ? rec.Y1() : rec.Y2();
  Text1[0].SetText("");
  Text1[1].SetText("");
  Text1[0].SetText(text::Format(x, "###0"));
  Text1[1].SetText(text::Format(y, "###0"));
  Label3[15].SetCaption(text::Format(x, "###0"));
  Label3[16].SetCaption(text::Format(y, "###0"));
  if (index == 2) FirstRowVisited = 1;
  else LastRowVisited = 1;
  UpdatePageSave();
}

void PP120B::Label6_Click(int index) {
  for (int i = 0; i <= 8; ++i) Label6[i].SetBackColor(kBlack);
  Label6[index].SetBackColor(kLightRed);
  TestDripTime = static_cast<float>(text::Val(Label6[index].Caption()));
}

void PP120B::Label8_Click(int j) {
  const bool onX = j <= 23;
  const int first = onX ? 0 : 24;
  for (int i = first; i <= first + 23; ++i) Label8[i].SetBackColor(kBlack);
  Label8[j].SetBackColor(kLightRed);
  const int s = Whole(Label9[j].Caption());
  const bool plus = onX ? j <= 11 : j <= 35;
  forms::TextBox& box = Text1[onX ? 0 : 1];
  // Changes only the target box; the carriage moves on Command1[1]. With 1200 in the X box, button
  // 14 means minus 60 and leaves 1140.
  const int v = Whole(box.Text()) + (plus ? s : -s);
  box.SetText(text::Format(v, "####0"));
}

void PP120B::Label10_Click(int index) {
  for (int i = 0; i <= 4; ++i) Label10[i].SetBackColor(kBlack);
  Label10[index].SetBackColor(kLightBlue);
  SelectedCup = static_cast<int16_t>(index);
  UpdateCupSave();
}

// Puts rows 1..8 on a straight line between the end rows, X and Y separately. Ten rows have nine
// intervals: ends 100 and 190 give a step of 10, so row 1 is 110 and row 8 is 180. An axis with an
// end that is not above zero is left unchanged.
void PP120B::PKKKK() {
  auto run = [](forms::ControlArray<forms::Label>& cells) {
    const int16_t a = Whole(cells[0].Caption()), z = Whole(cells[9].Caption());
    if (!(a > 0 && z > 0)) return;
    const float step = static_cast<float>(z - a) / 9.0f;
    for (int r = 1; r <= 8; ++r)
      cells[r].SetCaption(text::Format(text::CInt(static_cast<float>(a) + static_cast<float>(r) * step), "###0"));
  };
  run(Label5);
  run(Label4);
}

// The button decides the balance here, not SelectedBalance: 6 shifts balance 1 by boxes 6 and 7, 7
// shifts balance 2 by boxes 8 and 9. The offsets are added to the stored values, so repeated
// shifts add up.
void PP120B::SAVEUUT(int16_t index) {
  const bool first = index == 6;
  forms::TextBox& bx = Text1[first ? 6 : 8];
  forms::TextBox& by = Text1[first ? 7 : 9];
  const int dx = Whole(bx.Text()), dy = Whole(by.Text());
  if (dx == 0 && dy == 0) return;
  auto& rec = plsdat::G().Position;
  const int count = text::CInt(MS(36));
  for (int16_t n = 1; n <= count; ++n) {
    int16_t m = 1, r = n;
    if (!plsdat::PositionCoordinateFile(m, r)) return;
    const int x = first ? rec.X1() : rec.X2(), y = first ? rec.Y1() : rec.Y2();
    // A point with neither coordinate above zero counts as not taught; shifting it could make it
    // look taught.
    if (!(x > 0 || y > 0)) continue;
    if (first) {
      rec.SetX1(static_cast<int16_t>(x + dx));
      rec.SetY1(static_cast<int16_t>(y + dy));
    } else {
      rec.SetX2(static_cast<int16_t>(x + dx));
      rec.SetY2(static_cast<int16_t>(y + dy));
    }
    m = 2;
    if (!plsdat::PositionCoordinateFile(m, r)) return;
  }
  bx.SetText("");
  by.SetText("");
}

void PP120B::Command1_Click(int index) {
  const int16_t b = SelectedBalance;
  const int16_t xAxis = b == 1 ? 1 : 3, yAxis = static_cast<int16_t>(xAxis + 1);
  int16_t idle = 0, ok = 0;
  switch (index) {
    case 0: {
      auto& rec = plsdat::G().Position;
      for (int r = 0; r <= 9; ++r) {
        const int16_t X = Whole(Label4[r].Caption()), Y = Whole(Label5[r].Caption());
        int16_t n = Whole(Label3[r + 2].Caption());
        if (n == 0 || !(X > 0 || Y > 0)) continue;
        // The record holds the points of both balances, so it is read first and only the selected
        // pair is replaced. Without the read, the other pair would come from whichever position
        // was read last.
        int16_t m = 1;
        if (!plsdat::PositionCoordinateFile(m, n)) continue;
        if (b == 1) {
          rec.SetX1(X);
          rec.SetY1(Y);
        } else {
          rec.SetX2(X);
          rec.SetY2(Y);
        }
        m = 2;
        plsdat::PositionCoordinateFile(m, n);
      }
      for (int r = 0; r <= 9; ++r) {
        Label4[r].SetCaption("");
        Label5[r].SetCaption("");
      }
      for (int k = 0; k <= 11; ++k) Label1[k].SetBackColor(kBlack);
      Label7[SelectedPage].SetBackColor(kLightBlue);
      Command1[0].SetEnabled(false);
      break;
    }
    case 1: {
      UUPPA::CarriageIdle(b, idle);
      if (idle == 0) return;
      int X = Whole(Text1[0].Text()), Y = Whole(Text1[1].Text());
      if (SelectedCup >= 1 && SelectedCup <= 4) {
        const int a = Whole(Text1[b == 1 ? 2 : 4].Text()), s = Whole(Text1[b == 1 ? 3 : 5].Text());
        static const int kX[] = {1, -1, 1, -1}, kY[] = {-1, -1, 1, 1};
        // With cup 2 and spacings 300 and 200, balance 1 goes to X - 300 and Y - 200, balance 2 to
        // X + 300 and Y - 200. Cup 0 adds nothing and aims at the bottle position itself.
        const int sense = b == 1 ? 1 : -1;  // balance 2 mirrors X
        X += sense * kX[SelectedCup - 1] * a;
        Y += kY[SelectedCup - 1] * s;
      }
      UUPPA::MoveAxisWithClearance(xAxis, static_cast<int16_t>(X), ok);
      if (ok == 0) return;
      UUPPA::MoveAxis(yAxis, static_cast<int16_t>(Y), ok);
      break;
    }
    case 2:
      UUPPA::CarriageIdle(b, idle);
      if (idle == 0) return;
      UUPPA::AbortAxisMove(xAxis);
      UUPPA::AbortAxisMove(yAxis);
      break;
    case 3: {
      UUPPA::CarriageIdle(b, idle);
      // DCT(4) is set to 1 below when a drip starts, so another click is refused while it is above
      // 0.2.
      if (idle == 0 || DCT(4) > 0.2f) return;
      Label3[15].SetCaption(text::Format(Ax(xAxis, 2), "####0"));
      Label3[16].SetCaption(text::Format(Ax(yAxis, 2), "####0"));
      CommandSlot() = 19;
      DCT(8) = static_cast<float>(text::Val(Label3[12].Caption()));
      DCT(3) = TestDripTime;
      if (DCT(3) > 0.2f) {
        DCT(4) = 1;
        // SelectedRow is 2 or 11, so the taught point goes to row 0 or 9 before PKKKK recalculates
        // the rows between. These are captions only; the file changes with the page save.
        const int r = SelectedRow == 2 ? 0 : 9;
        Label4[r].SetCaption(text::Format(Whole(Label3[15].Caption()), "###0"));
        Label5[r].SetCaption(text::Format(Whole(Label3[16].Caption()), "###0"));
        PKKKK();
      }
      break;
    }
    case 4:
      Unload();
      break;
    case 5: {
      auto& p = plsdat::G().MachineParameter;
      // Parameter 53 takes boxes 2 and 3, parameter 54 boxes 4 and 5: the same pairs the move uses
      // for balances 1 and 2.
      for (int16_t param : {53, 54}) {
        const int box = param == 53 ? 2 : 4;
        p.SetFirst(text::PadRight(Text1[box].Text(), 8));
        p.SetSecond(text::PadRight(Text1[box + 1].Text(), 8));
        int16_t m = 2, r = param;
        plsdat::MachineParameterFile(m, r);
      }
      break;
    }
    case 6:
    case 7:
      SAVEUUT(static_cast<int16_t>(index));
      break;
    default:
      break;
  }
}

void PP120B::Text1_GotFocus(int index) {
  screenutil::StartEntry(Text1[index], PreviousText);
}

void PP120B::Text1_KeyDown(int index, int& code, int) {
  screenutil::UpToPrevious(Text1, index, code);
}

void PP120B::Text1_KeyPress(int index, int& key) {
  if (key != forms::vbKeyReturn) return;
  key = 0;
  // Boxes 0 to 5 form pairs, and the second of each leads to the move button; boxes 6 to 9 run on
  // to the password box.
  if (index == 1 || index == 3 || index == 5 || index == kPasswordBox) Command1[1].SetFocus();
  else Text1[index + 1].SetFocus();
}

void PP120B::Text1_LostFocus(int index) {
  forms::TextBox& t = Text1[index];
  // The right password returns before the handling of number entries below. PasswordGiven stays
  // set, so later row and cup clicks can enable their own save buttons.
  if (index == kPasswordBox && text::Trim(t.Text()) == T().OperatorPassword) {
    PasswordGiven = true;
    Command1[6].SetEnabled(true);
    Command1[7].SetEnabled(true);
    Command1[5].SetEnabled(true);
    UpdatePageSave();
    return;
  }
  if (text::Trim(t.Text()).empty()) t.SetText(PreviousText);
  // Coming after the restore, this leaves the box empty when 0 was typed instead of bringing the
  // old number back.
  if (t.Text() == "0") t.SetText("");
  if (index >= 6 && index <= 9 && Whole(t.Text()) > 100) t.SetText("");
}
