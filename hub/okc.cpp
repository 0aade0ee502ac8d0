/*
 * Shows a question with up to three buttons and returns the answer through the same global field
 * that chose the buttons. Form_Load copies OkcChoice into ButtonLayout, and uu_Click later
 * interprets the click by that copy and overwrites OkcChoice.
 */
#include "hub/okc.h"

#include "hub/adppd_services.h"

okc::okc() : Form("okc") {
  SetDefaultTitle("確認 Question");
  Text1.SetMultiLine(true);
  Text1.SetLocked(true);
  Text1.SetBackColor(forms::RGB(0, 0x40, 0));
  Text1.SetFontSize(12);
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Text1.OnGotFocus([this] { Text1_GotFocus(); });
  uu.OnClick([this](int i) { uu_Click(i); });
}

// The message on top, wide enough for a catalogue message on one or two lines after the
// blank line the box starts with; the three buttons on one line below it, by index.
void okc::Layout() {
  using namespace forms::lay;
  SetLayout(Col({Group("訊息 Message", Cell(Text1).Chars(44).Lines(4)),
                 Group("回答 Answer", Cells(uu).Samples({"取消(Cancel)", "重試(Retry)"}))}));
}

void okc::Form_Load() {
  hollck::Globals& g = hollck::G();
  CenterOnScreen();
  Text1.SetForeColor(15);
  Text1.SetText("\r\n    " + g.OkcMessage);
  ButtonLayout = g.OkcChoice;
  // The cases below only disable buttons, so all three start enabled.
  for (int i = 0; i <= 2; ++i) uu[i].SetEnabled(true);
  switch (ButtonLayout) {
    case 0:
      uu[0].SetCaption("是(Yes)");
      uu[0].SetEnabled(false);
      uu[1].SetCaption("確定(ok)");
      uu[2].SetCaption("取消(Cancel)");
      uu[2].SetEnabled(false);
      break;
    case 1:
      uu[0].SetCaption("確定(ok)");
      uu[1].SetCaption("取消(Cancel)");
      uu[2].SetCaption("取消(Cancel)");
      uu[2].SetEnabled(false);
      break;
    case 2:
      uu[0].SetCaption("是(Yes)");
      uu[1].SetCaption("否(No)");
      uu[2].SetCaption("取消(Cancel)");
      uu[2].SetEnabled(false);
      break;
    case 3:
      uu[0].SetCaption("重試(Retry)");
      uu[1].SetCaption("取消(Cancel)");
      uu[2].SetCaption("取消(Cancel)");
      uu[2].SetEnabled(false);
      break;
    default:
      uu[0].SetCaption("是(Yes)");
      uu[1].SetCaption("");
      uu[2].SetCaption("取消(Cancel)");
      break;
  }
}

// Button 1 gets the focus; in the two-button layouts that is the declining answer.
void okc::Form_Activate() { uu[1].SetFocus(); }

// Hands the focus straight on, so the message box never keeps it.
void okc::Text1_GotFocus() { uu[1].SetFocus(); }

void okc::uu_Click(int index) {
  hollck::Globals& g = hollck::G();
  // Layout 0 has only button 1 enabled, as "ok", so its click counts as 1 instead of 0. Elsewhere
  // button 2 matches no branch and leaves the entry value.
  if (ButtonLayout == 0) g.OkcChoice = 1;
  else if (index == 0) g.OkcChoice = 1;
  else if (index == 1) g.OkcChoice = 0;
  Unload();
}
