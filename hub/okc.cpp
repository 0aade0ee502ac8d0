#include "hub/okc.h"

#include "hub/adppd_services.h"

okc::okc() : Form("okc") {
  SetDefaultTitle("確認 Question");
  SetSize(6000, 2700);
  Text1.Move(120, 120, 5640, 1300);
  Text1.SetMultiLine(true);
  Text1.SetLocked(true);
  Text1.SetBackColor(forms::RGB(0, 0x40, 0));
  Text1.SetFontSize(12);
  for (int i = 0; i <= 2; ++i) uu[i].Move(120 + 1900 * i, 1560, 1700, 450);
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Text1.OnGotFocus([this] { Text1_GotFocus(); });
  uu.OnClick([this](int i) { uu_Click(i); });
}

void okc::Form_Load() {
  hollck::Globals& g = hollck::G();
  CenterOnScreen();
  Text1.SetForeColor(15);
  Text1.SetText("\r\n    " + g.OkcMessage);
  Layout = g.OkcChoice;
  for (int i = 0; i <= 2; ++i) uu[i].SetEnabled(true);
  switch (Layout) {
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

void okc::Form_Activate() { uu[1].SetFocus(); }

void okc::Text1_GotFocus() { uu[1].SetFocus(); }

void okc::uu_Click(int index) {
  hollck::Globals& g = hollck::G();
  if (Layout == 0) g.OkcChoice = 1;
  else if (index == 0) g.OkcChoice = 1;
  else if (index == 1) g.OkcChoice = 0;
  Unload();
}
