// KELVB: the list of prepared stock solutions (c:\VESK09\data\BB03.DAT), 32 bottles a page,
// with the hours each has been stored; edit and save, mark a bottle refilled, clear a bottle.
#pragma once
#include <array>

#include "platform/forms/forms.h"

struct KELVB : forms::Form {
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 31};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 320};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 95};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 5};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 13};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};

  KELVB();
  void Layout();
  void Form_Load();
  void ShowPage(int k);
  // row 1..32; mode 0 show, 1 save, -2 clear (then show).
  void printaa(int row, int bottle, int mode);
  void Text1_LostFocus(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label1_Click(int index);
  void Command1_Click(int index);

  int RefillArmed = 0, ClearArmed = 0;
  std::array<float, 33> RowStamp{};
};
