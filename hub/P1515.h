// P1515: the nine versions of the recipe slot on screen side by side (15 lines by 9
// versions). While RoundPick is -9 a click on a version heading picks that version.
#pragma once
#include "platform/forms/forms.h"

class P1515 : public forms::Form {
 public:
  P1515();
  forms::ControlArray<forms::Label> Label1{this, "Label1", 1, 10};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 14};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 14};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 134};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 0};

  void Layout();
  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void PRINTSS();
  void Label1_Click(int index);
};
