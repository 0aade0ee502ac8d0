// p3p3: raises or lowers the amount of one recipe line by a percentage picked from a fixed
// list. The caller puts the amount into ScaledAmountRequest; the dialog hands the result back
// in ScaledAmount.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class p3p3 : public forms::Form {
 public:
  p3p3();
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 1};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 1};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 39};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};

  std::string Sign = "+";
  int16_t Percentage = 0;
  bool Armed = false;

  static const int kPercentages[40];

  void Layout();
  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void ppp();
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Command1_Click(int index);
};
