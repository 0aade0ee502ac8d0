// codep: editor of rows 1 to 68 of the code table "code.DAT": rows 1-32 a chemical with its
// default amount and six bands (limit, amount), rows 33-68 groups of rows named by pairs of
// digits.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

class codep : public forms::Form {
 public:
  codep();
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 13};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 67};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 483};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 13};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};

  int16_t SelectedRow = 1;

  void Layout();
  void Form_Load();
  void Form_Activate();
  // mode 0 fills the grid, 1 loads the row into the edit boxes, 2 saves the boxes into it.
  void prints(int16_t mode, int16_t row);
  void Label2_Click(int index);
  void Command1_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& keyCode, int shift);
  void Text1_LostFocus(int index);
};
