// PP01: the operator's manual controls of the main screen. None of them talks to the
// controller: they post requests into the shared tables, call the motion services or open
// the console's other screens.
#include <cmath>

#include "console/PP01.h"
#include "console/UUPPA.h"
#include "console/consolefiles.h"
#include "console/consoletables.h"
#include "console/uuppa_messages.h"
#include "console/hubstart.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {
constexpr int kBlack = 0, kGreen = 2, kMagenta = 5, kLightBlue = 9, kLightRed = 12;

// A box's value as a 16-bit target; false when it does not fit.
bool Int16Of(const std::string& s, int16_t& out) {
  // The range test comes before the cast because converting a double outside the int16_t range is
  // undefined. Rounding comes first, so 32767.4 becomes 32767 and fits, while 32767.6 becomes
  // 32768 and is refused with out left untouched.
  double v = std::nearbyint(text::Val(s));
  if (v < -32768 || v > 32767) return false;
  out = static_cast<int16_t>(v);
  return true;
}

void ShowMessage34() {
  int16_t fatal = 0;
  std::string text;
  UUPPA::ShowMessageByCode(34, 0, fatal, text);
}
}  // namespace

void PP01::Command1_Click(int i) {
  if (i < 0 || i > 3) return;
  for (int k = 0; k <= 6; ++k) Label14[k].SetBackColor(kBlack);
  const int axis = i + 1;
  // PPPKK passes over an axis whose column 8 is 1, so that hold is lifted before the move is asked
  // for.
  Ax(axis, 8) = 0;
  int16_t target = 0;
  if (!Int16Of(Text1[i].Text(), target)) return;  // a value beyond the axis range is not sent
  if (target == 0 && target <= Ax(axis, 5)) {
    SelectedAxis = static_cast<int16_t>(axis);
    Command2[6].SetEnabled(true);
    Command2_Click(6);
    return;
  }
  int16_t ok = 0;
  UUPPA::MoveAxis(static_cast<int16_t>(axis), target, ok);
}

void PP01::Label8_Click(int k) {
  for (int i = 0; i <= 32; ++i) Label8[i].SetBackColor(kBlack);
  Label8[k].SetBackColor(kLightBlue);
  PickedTarget = static_cast<float>(text::Val(Label8[k].Caption()));
}

void PP01::Label1_Click(int i) { Text1[i].SetText(text::Format(PickedTarget, "####0")); }

void PP01::Label10_Click(int k) {
  for (int i = 0; i <= 4; ++i) Label10[i].SetBackColor(kBlack);
  Label10[k].SetBackColor(kLightRed);
  SelectedAxis = static_cast<int16_t>(k);
  Command2[6].SetEnabled(true);
}

void PP01::Label13_Click(int k) {
  if (k != 0 && k != 1) return;
  SelectedCarriage = static_cast<int16_t>(k);
  Label13[k].SetBackColor(kLightBlue);
  Label13[1 - k].SetBackColor(kBlack);
}

// Sends the selected carriage to tray k + 1 by filling the boxes of its two axes and pressing
// their buttons. Each box must be filled first, since Command1_Click takes its target from there.
void PP01::Label14_Click(int k) {
  for (int i = 0; i <= 6; ++i) Label14[i].SetBackColor(kBlack);
  Label14[k].SetBackColor(kLightRed);
  const int tray = k + 1;
  auto& t = T();
  if (SelectedCarriage == 0) {
    Text1[0].SetText(text::Format(DCT(39 + tray), "###0"));
    Text1[1].SetText(text::Format(t.TrayYTarget[0], "###0"));
    Command1_Click(0);
    Command1_Click(1);
  } else {
    // Balance 2 counts the trays from the other end: with a table value of 7, tray 5 gives c = 3
    // and DCT(92), tray 7 gives c = 1 and DCT(90).
    const int c = t.TrayBalanceTable[7] - tray + 1;
    if (c < 1 || c > 7) return;  // no such tray on the balance 2 side
    Text1[2].SetText(text::Format(DCT(89 + c), "###0"));
    Text1[3].SetText(text::Format(t.TrayYTarget[1], "###0"));
    Command1_Click(2);
    Command1_Click(3);
  }
}

void PP01::Label4_Click(int k) {
  if (k == 140) return;  // the retry count, not a position
  int16_t idle = 0;
  // While the carriage is busy the click changes no box or colour. CarriageIdle numbers the
  // carriages from 1, SelectedCarriage from 0.
  UUPPA::CarriageIdle(static_cast<int16_t>(SelectedCarriage + 1), idle);
  if (idle != 1) return;
  for (int i = 0; i <= 139; ++i) Label4[i].SetBackColor(kBlack);
  Label4[k].SetBackColor(kGreen);
  const int p = text::CInt(text::Val(Label4[k].Caption()));
  Text2[6].SetText(text::Format(p, "##0"));
  // Numbers above MS(36) are turned away except 121 to 138. With MS(36) at 80, 100 empties the
  // fields and stops, while 125 goes on.
  if (p > MS(36) && !(p >= 121 && p <= 138)) {
    Text2[6].SetText("");
    Label7[8].SetCaption("");
    Label7[9].SetCaption("");
    return;
  }
  int rec = p;
  // Four consecutive numbers share one record, stored under the first: 126 gives 121 + 4 * (5 / 4)
  // = 125, and 138 gives 137.
  if (p >= 121 && p <= 140) rec = 121 + 4 * ((p - 121) / 4);
  consolefiles::Position pos;
  consolefiles::ReadPosition(static_cast<int16_t>(rec), pos);
  const bool second = SelectedCarriage == 1;
  Label7[8].SetCaption(text::Format(second ? pos.x2 : pos.x1, "##0"));
  Label7[9].SetCaption(text::Format(second ? pos.y2 : pos.y1, "##0"));
  Text3[SelectedCarriage].SetText(text::Format(PickedDripTime, "####0"));
  Command2_Click(7);
}

void PP01::Label15_Click(int k) {
  for (int i = 0; i <= 13; ++i) Label15[i].SetBackColor(kLightBlue);
  Label15[k].SetBackColor(kMagenta);
  PickedDripTime = static_cast<float>(text::Val(Label15[k].Caption()));
}

// Posts tray lift requests into DCT(30) to DCT(36), one entry per tray, for ptsoooo to send: 1
// from buttons 0 to 6 and 14, 2 from buttons 7 to 13 and 15.
void PP01::Command4_Click(int k) {
  if (k == 16) {
    ShowScreen("ppw7");
    return;
  }
  if (k < 0 || k > 15) return;
  // Column 17 at 1 is a move that PPPKK has yet to send; while one waits, no lift request is
  // posted.
  for (int a = 1; a <= 4; ++a)
    if (Ax(a, 17) == 1) return;
  // Cleared ahead of the balance checks, so a refused lowering also drops lift requests that were
  // still waiting.
  for (int t = 1; t <= 7; ++t) DCT(29 + t) = 0;
  const bool lower = (k >= 7 && k <= 13) || k == 15;
  if (lower) {
    // With a limit set, a weight beyond it in either direction refuses the lowering. With a limit
    // of 0 the cup flags DCT(85) and DCT(86), which ptsoooo fills from the controller's registers,
    // decide instead.
    const float limit = T().EmptyBalanceLimit;
    if (limit != 0) {
      int16_t ok = 0;
      float weight = 0;
      UUPPA::BalanceReading(1, -2, ok, weight);
      if (std::fabs(weight) > limit) {
        ShowMessage34();
        return;
      }
    } else if (DCT(85) != 0 || DCT(86) != 0) {
      ShowMessage34();
      return;
    }
  }
  if (k <= 6) DCT(29 + k + 1) = 1;
  else if (k <= 13) DCT(29 + k - 6) = 2;
  else
    for (int t = 1; t <= 7; ++t) DCT(29 + t) = k == 14 ? 1 : 2;
}

// Labels 1 to 12 post command codes that plc000 carries out later; label 3 posts 13, from which
// plc000 takes 10 to get tray 3. Label 13 bypasses the command slot: p2121 writes the stirring
// times at once.
void PP01::Label11_Click(int k) {
  if (k >= 1 && k <= 7) {
    consoletables::PostCommand(static_cast<int16_t>(10 + k));
  } else if (k == 8) {
    consoletables::PostCommand(18);
  } else if (k == 9) {
    consoletables::PostCommand(19);
  } else if (k == 10) {
    consoletables::PostCommand(20);
    StirringStart = static_cast<float>(text::Timer());
  } else if (k == 11) {
    consoletables::PostCommand(21);
    StirringStart = 0;
    Label11[0].SetCaption("");
  } else if (k == 12) {
    consoletables::PostCommand(22);
  } else if (k == 13) {
    SleepStirring = SleepStirring == 0 ? 1 : 0;
    Label11[13].SetBackColor(SleepStirring == 1 ? kLightRed : kBlack);
    p2121(SleepStirring);
  }
}

void PP01::Label9_Click(int k) {
  if (k == 0) {
    consoletables::PostCommand(3);
    Label9[0].SetBackColor(kLightBlue);
    Label9[1].SetBackColor(kBlack);
  } else if (k == 1) {
    consoletables::PostCommand(4);
    Label9[0].SetBackColor(kBlack);
    Label9[1].SetBackColor(kLightBlue);
  }
}

void PP01::Label16_Click() {
  auto& t = T();
  // The first click starts the reading, which pppyyuu repeats while the request is 1. The next
  // click sets 2, on which pppyyuu writes 0 to the register and returns the request to 0.
  if (t.Register3150Request == 0) {
    t.Register3150Request = 1;
  } else {
    t.Register3150Request = 2;
    Label16.SetCaption("---");
  }
}

void PP01::Label7_Click(int index) {
  if (index != 5) return;
  if (PortUnusable[1] == 0) MSComm1.SetPortOpen(false);
  Label7[5].SetBackColor(kLightRed);
  // PLCPPPb2 sends nothing while this is set; ReopenControllerPort clears it when it manages to
  // open the port.
  PortUnusable[1] = 1;
}

void PP01::Command3_Click(int k) {
  auto& t = T();
  // Code 2 does nothing in plc000, but it replaces a command still waiting in the slot.
  if (k != 8 && k != 9) CommandSlot() = 2;
  if (k == 0 || k == 1 || k == 2 || k == 3 || k == 6 || k == 13) t.MainButtonsRequest = 1;
  switch (k) {
    case 0:
      ShowScreen("PP09");
      break;
    case 1:
      t.MainStartupDone = 0;
      ShowScreen("pp05");
      break;
    case 2:
      Label11_Click(9);
      ShowScreen("PP06");
      break;
    case 3:
      if (MS(44) == 2) {
        for (int tray = 1; tray <= 6; ++tray) DCT(29 + tray) = 1;
        Label11_Click(8);
        ShowScreen("PP03");
      }
      break;
    case 4:
      hubstart::StartHub();
      break;
    case 5:
      t.MainStartupDone = 0;
      // While axis 1 reports a non-zero status the button aborts the move; otherwise, unless axis
      // 1 is homing, carriage 1 is sent to position 199.
      if (Ax(1, 10) != 0) {
        UUPPA::AbortAxisMove(0);
      } else if (Ax(1, 19) < 1) {
        t.MainButtonsRequest = 1;
        consolefiles::Position water;
        consolefiles::ReadPosition(199, water);
        int16_t ok = 0;
        UUPPA::MoveCarriageXY(1, text::CInt(water.x1), text::CInt(water.y1), ok);
        ShowScreen("pp10");
      }
      break;
    case 6:
      ShowScreen("PP95");
      break;
    case 7: {
      int16_t v = 0;
      if (!Int16Of(Text2[3].Text(), v)) return;  // not a 16-bit value: nothing is posted
      t.AlarmRegisterValue = v;
      CommandSlot() = 7;
      break;
    }
    case 8:
      t.AlarmLength = t.DosingAlarmLength;
      // plc000 enables the button again once it has carried out command 7.
      Command3[8].SetEnabled(false);
      CommandSlot() = 7;
      break;
    case 9:
      if (SelectedCarriage == 0) {
        Text1[1].SetText(text::Format(t.YParkTarget, "###0"));
        Command1_Click(1);
      } else {
        Text1[3].SetText(text::Format(t.YParkTarget, "###0"));
        Command1_Click(3);
      }
      break;
    case 13:
      ShowScreen("tres");
      break;
    default:
      break;
  }
}

// --- edit boxes ------------------------------------------------------------------------------

namespace {
void EmptyWhenNotPositive(forms::TextBox& box) {
  if (!(text::Val(box.Text()) > 0)) box.SetText("");
}
}  // namespace

// Text1 starts empty on each visit, unlike Text2 and Text3, which keep their value for editing.
void PP01::Text1_GotFocus(int i) {
  Text1[i].SetMaxLength(0);
  Text1[i].SetText("");
  Text1[i].SetSelStart(0);
}

void PP01::Text1_KeyDown(int i, int& code, int) {
  if (code == forms::vbKeyReturn && i < 3) Text1[i + 1].SetFocus();
  else if (code == forms::vbKeyUp && i > 0) Text1[i - 1].SetFocus();
}

void PP01::Text1_LostFocus(int i) { EmptyWhenNotPositive(Text1[i]); }

void PP01::Text2_GotFocus(int i) {
  Text2[i].SetMaxLength(0);
  Text2[i].SetSelStart(0);
}

void PP01::Text2_KeyDown(int, int&, int) {}

void PP01::Text2_LostFocus(int i) { EmptyWhenNotPositive(Text2[i]); }

void PP01::Text3_GotFocus(int i) {
  Text3[i].SetMaxLength(0);
  Text3[i].SetSelStart(0);
}

void PP01::Text3_KeyDown(int i, int& code, int) {
  if (code == forms::vbKeyReturn && i == 0) Text3[1].SetFocus();
  else if (code == forms::vbKeyUp && i == 1) Text3[0].SetFocus();
}

void PP01::Text3_LostFocus(int i) { EmptyWhenNotPositive(Text3[i]); }
