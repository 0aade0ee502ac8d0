// pp04: position coordinate entry. Sixteen positions of "pbt.DAT" to a page: X/Y of each
// carriage and the three values of the record; Save needs the operator password.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class pp04 : public forms::Form {
 public:
  static constexpr int kPasswordBox = 140;
  pp04();

  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, kPasswordBox};  // grid 7r+c, password
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 15};            // position numbers
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 15};            // page buttons
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 15};            // positions again
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 14};            // headings, legend
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1}; // Save, End

  void Layout();
  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void Label2_Click(int p);
  void prints(int16_t mode);
  void Command1_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);

  std::array<int16_t, 4> AxisLimits{};
  std::string PreviousText;
};
