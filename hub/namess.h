// namess: the dye and chemical master in three pages of 77 entries; clicking codes fills the
// 15 component codes of the recipe (NamePickerCodes), taken over by the recipe screen.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

class namess : public forms::Form {
 public:
  namess();
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 2};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 76};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 76};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 76};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 14};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 14};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {2}};

  int16_t SelectedLine = 0;

  void Layout();
  void Form_Load();
  void ttww();
  void h77();
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label2_Click(int index);
  void Label6_Click(int index);
  void Command1_Click(int index);
};
