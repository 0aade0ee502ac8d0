// QZAD2: the fixed bottle numbers of the two turntables: 36 sets of 24 bottles in
// PP12AB.DAT, the set chosen last kept in record 37, the material of each bottle beside it.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

class QZAD2 : public forms::Form {
 public:
  QZAD2();
  void Layout();

  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 35};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 1};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 23};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 23};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 23};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 23};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 23};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 23};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};

  int16_t SetRecord = 1;

  void Form_Load();
  void Form_Activate();
  void Label2_Click(int index);
  void Command1_Click(int index);
  // 0 stores the boxes as the set shown, 1 loads it.
  void GETPUT(int16_t mode);
  void prints();
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& keyCode, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);
};
