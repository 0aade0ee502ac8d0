/*
 * Teaches where the carriages must stand for seven trays and keeps the result in machine
 * parameters 33 and 40 to 47. Picking a tray loads its target into the entry boxes, and the
 * buttons then run a cycle of 0, 4, 5 and 1, each step enabling the next. Taught values stay in
 * the labels until button 2, which the operator password enables, has PGRR(1) write them. The
 * records pass through one shared MachineParameter buffer, so a value must be used before the next
 * read.
 */
#include "console/ppw7.h"

#include <string>

#include "common/vbdat.h"
#include "console/UUPPA.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/screenutil.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::DCT;
using consoletables::T;

namespace {

constexpr int kBlack = 0, kGrey = 8, kLightRed = 12;

const char* const kSteps[] = {"5", "10", "15", "20", "25", "30", "40", "-5", "-10", "-15", "-20", "-25", "-30", "-40"};

std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 0;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return vbdat::G().TextStoreResult;
}

int16_t Whole(const std::string& s) { return text::CInt(text::Val(s)); }

bool ReadParameter(int16_t n) {
  int16_t m = 1;
  return plsdat::MachineParameterFile(m, n);
}

void WriteParameter(int16_t n, const std::string& first, const std::string& second) {
  auto& p = plsdat::G().MachineParameter;
  p.SetFirst(first);
  p.SetSecond(second);
  int16_t m = 2;
  plsdat::MachineParameterFile(m, n);
}

}  // namespace

ppw7::ppw7() : Form("ppw7") {
  SetSize(11000, 7500);
  for (int t = 0; t <= 6; ++t) Label1[t].SetCaption(std::to_string(t + 1));
  static const std::pair<int, const char*> kHeadings[] = {{0, "1 or 2"}, {1, "X1"}, {2, "X2"}, {7, "Y1"},
                                                          {8, "Y2"},     {3, "X"},  {4, "Y"}};
  for (auto& [i, c] : kHeadings) Label2[i].SetCaption(c);
  for (int i = 0; i <= 5; ++i) Label5[i].SetCaption(std::to_string(i + 2));
  for (int i = 0; i <= 13; ++i) Label7[i].SetCaption(kSteps[i]);
  Text1[2].SetPasswordChar("*");
  for (int i : {0, 4, 1, 5, 2}) Command1[i].SetEnabled(false);
  for (int i = 0; i <= 2; ++i) Text1[i].SetTabIndex(i);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void ppw7::Form_Load() { CenterOnScreen(); }

// An activation reloads the stored parameters, so positions taught but not saved are replaced by
// what can be read.
void ppw7::Form_Activate() {
  pvbvb();
  PGRR(0);
}

void ppw7::pvbvb() {
  SetCaption(Catalogue(911));
  static const int kButtons[] = {0, 4, 1, 5, 2, 3};
  for (int i = 0; i < 6; ++i) Command1[kButtons[i]].SetCaption(Catalogue(static_cast<int16_t>(912 + i)));
}

void ppw7::PGRR(int16_t mode) {
  auto& p = plsdat::G().MachineParameter;
  if (mode == 0) {
    if (!ReadParameter(40)) return;
    // Both halves are padded to four characters so that character t stays the carriage digit of
    // tray t and character 8 the tray count. "1122" and "2005" make "11222005": tray 3 has
    // carriage 2, trays 6 and 7 have none, and there are five trays.
    const std::string s = text::PadRight(text::Left(p.First(), 4), 4) + text::PadRight(text::Left(p.Second(), 4), 4);
    const int16_t n = Whole(text::Mid(s, 8, 1));
    // A count outside 2 to 7 has no button, so TrayCount and the marked button stay as they were.
    if (n >= 2 && n <= 7) Label5_Click(n - 2);
    for (int t = 1; t <= 7; ++t) Label3[t - 1].SetCaption(text::Mid(s, static_cast<size_t>(t), 1));
    for (int d = 1; d <= 7; ++d) {
      if (!ReadParameter(static_cast<int16_t>(40 + d))) return;
      Label4[d - 1].SetCaption(text::Format(text::Val(p.First()), "####0"));
      // Carriage 2's X values are stored from the last tray backwards. With n = 5, record 41 holds
      // tray 5 and record 45 tray 1; records 46 and 47 give 0 and -1 and are skipped.
      const int tray = n + 1 - d;
      if (tray >= 1 && tray <= 7) Label4[7 + tray - 1].SetCaption(text::Format(text::Val(p.Second()), "####0"));
    }
    if (!ReadParameter(33)) return;
    Label2[9].SetCaption(text::Format(text::Val(p.First()), "####0"));
    Label2[10].SetCaption(text::Format(text::Val(p.Second()), "####0"));
    return;
  }
  // One character per tray: a blank digit cell is stored as "0" (no carriage) in its place,
  // so the digits of the later trays and the count keep their positions.
  std::string s;
  for (int t = 0; t <= 6; ++t) {
    std::string d = text::Trim(Label3[t].Caption());
    s += d.empty() ? std::string("0") : text::Left(d, 1);
  }
  s += text::Format(TrayCount, "0");
  WriteParameter(40, text::Mid(s, 1, 4), text::Mid(s, 5, 4));
  for (int d = 1; d <= 7; ++d) {
    // Reversed in the same way as the load: with TrayCount 5, d = 1 takes Label4[11], which is
    // tray 5. Records past the count get "0".
    const std::string second = d <= TrayCount ? text::Trim(Label4[7 + (TrayCount + 1 - d) - 1].Caption()) : "0";
    WriteParameter(static_cast<int16_t>(40 + d), text::Trim(Label4[d - 1].Caption()), second);
  }
  WriteParameter(33, text::Trim(Label2[9].Caption()), text::Trim(Label2[10].Caption()));
}

int16_t ppw7::CarriageOfSelectedTray() const { return Whole(Label3[SelectedTray].Caption()); }

// The target comes from the column of the carriage serving the tray: index 2 with carriage 2 reads
// X from Label4[9] and Y from Label2[10]. Without a carriage the boxes are emptied and button 0 is
// disabled, so no move can start from it.
void ppw7::Label1_Click(int index) {
  for (int t = 0; t <= 6; ++t) Label1[t].SetBackColor(kGrey);
  Label1[index].SetBackColor(kLightRed);
  SelectedTray = static_cast<int16_t>(index);
  const int16_t c = CarriageOfSelectedTray();
  if (c < 1) {
    Text1[0].SetText("");
    Text1[1].SetText("");
    Command1[0].SetEnabled(false);
    return;
  }
  Text1[0].SetText(text::Trim(Label4[(c == 1 ? 0 : 7) + index].Caption()));
  Text1[1].SetText(text::Trim(Label2[c == 1 ? 9 : 10].Caption()));
  Command1[0].SetEnabled(true);
  Command1[0].SetFocus();
}

// Cycles blank or 0 to 1, 1 to 2 and 2 to 0; another character stays as it is.
void ppw7::Label3_Click(int index) {
  const std::string s = text::Trim(Label3[index].Caption());
  if (s.empty() || s == "0") Label3[index].SetCaption("1");
  else if (s == "1") Label3[index].SetCaption("2");
  else if (s == "2") Label3[index].SetCaption("0");
}

void ppw7::Label5_Click(int index) {
  for (int i = 0; i <= 5; ++i) Label5[i].SetBackColor(kBlack);
  Label5[index].SetBackColor(kLightRed);
  TrayCount = static_cast<int16_t>(index + 2);
}

void ppw7::Label7_Click(int index) {
  for (int i = 0; i <= 13; ++i) Label7[i].SetBackColor(kGrey);
  Label7[index].SetBackColor(kLightRed);
  // A target of 1200 with the step "-5" becomes 1195; only the entry box changes, and nothing
  // moves until button 0 is pressed.
  const int x = text::CInt(text::Val(Text1[0].Text()) + Whole(Label7[index].Caption()));
  Text1[0].SetText(text::Format(x, "###0"));
}

void ppw7::Command1_Click(int index) {
  const int16_t c = CarriageOfSelectedTray();
  // Carriage 1 has axes 1 and 2; another digit selects axes 3 and 4.
  const int16_t xAxis = c == 1 ? 1 : 3, yAxis = static_cast<int16_t>(xAxis + 1);
  int16_t idle = 0, ok = 0;
  auto carriageIdle = [&] {
    if (c == 0) return false;
    UUPPA::CarriageIdle(c, idle);
    return idle != 0;
  };
  switch (index) {
    case 0:
      // A busy carriage ends the step without touching the buttons, so the same one can be pressed
      // again.
      if (!carriageIdle()) return;
      UUPPA::MoveAxisWithClearance(xAxis, Whole(Text1[0].Text()), ok);
      if (ok == 0) return;
      UUPPA::MoveAxis(yAxis, Whole(Text1[1].Text()), ok);
      Command1[4].SetEnabled(true);
      Command1[0].SetEnabled(false);
      Command1[4].SetFocus();
      break;
    case 4:
      if (!carriageIdle()) return;
      Label2[5].SetCaption(text::Format(Ax(xAxis, 2), "####0"));
      Label2[6].SetCaption(text::Format(Ax(yAxis, 2), "####0"));
      // X is taken from what the axis reports, so a stop away from the typed target is recorded as
      // it is, while Y is taken from the entry box.
      Label4[(c == 1 ? 0 : 7) + SelectedTray].SetCaption(text::Format(Ax(xAxis, 2), "####0"));
      Label2[c == 1 ? 9 : 10].SetCaption(text::Trim(Text1[1].Text()));
      // Tray indexes 0 to 6 map to entries 30 to 36; the 2 set here is replaced by 1 in the next
      // step.
      DCT(30 + SelectedTray) = 2;
      Command1[4].SetEnabled(false);
      Command1[5].SetEnabled(true);
      Command1[5].SetFocus();
      break;
    case 5:
      DCT(30 + SelectedTray) = 1;
      Command1[5].SetEnabled(false);
      Command1[1].SetEnabled(true);
      Command1[1].SetFocus();
      break;
    case 1:
      if (!carriageIdle()) return;
      UUPPA::AbortAxisMove(xAxis);
      UUPPA::AbortAxisMove(yAxis);
      Command1[1].SetEnabled(false);
      Command1[0].SetEnabled(true);
      Command1[0].SetFocus();
      break;
    case 2:
      PGRR(1);
      break;
    case 3:
      Unload();
      break;
    default:
      break;
  }
}

void ppw7::Text1_GotFocus(int index) {
  screenutil::TypeOver(Text1[index]);
}

void ppw7::Text1_KeyDown(int index, int& code, int) {
  screenutil::UpToPrevious(Text1, index, code);
}

void ppw7::Text1_KeyPress(int index, int& key) {
  if (key != forms::vbKeyReturn) return;
  key = 0;
  if (index == 0) Text1[1].SetFocus();
  else if (index == 1 && Command1[0].Enabled()) Command1[0].SetFocus();
  else if (index == 2 && Command1[1].Enabled()) Command1[1].SetFocus();
}

// The password is compared when its box loses the focus; a mismatch changes nothing, so a button
// once enabled stays enabled.
void ppw7::Text1_LostFocus(int index) {
  if (index == 2 && text::Trim(Text1[2].Text()) == T().OperatorPassword) Command1[2].SetEnabled(true);
}
