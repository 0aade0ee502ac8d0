// LIST8: the text-line editor. One text-line file <base>\DAT3\GNEP<nn>.888 (320 lines of 80
// characters) in five pages of 64 lines. Without the technician code a click on a line picks
// it for the recipe sheet (PickedLineText) and closes the editor; with the code a click
// selects the line for editing and SAVE stores the edit box into it.
#pragma once
#include "platform/forms/forms.h"

struct LIST8 : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 63};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 64};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 4};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 1};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};

  LIST8();
  void Form_Load();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label3_Click(int index);
  // 0 selected line into the edit box; 1 the current page into Label2; 2 the edit box into
  // the selected line.
  void PRINT8(int mode);

  int Page = 1;
  int Selected = 0;
};
