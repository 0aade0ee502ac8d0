// n123: the numeric keypad, sibling of the on-screen keyboard: four number lines with a sign
// each, handed over in KeyboardTexts elements 1 to 4 (colorqc::G()).
#pragma once
#include <array>
#include <cstdint>

#include "colorqc/keylines.h"
#include "platform/forms/forms.h"

class n123 : public forms::Form {
 public:
  n123();
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 3};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 3};
  forms::ControlArray<forms::PictureBox> Picture1{this, "Picture1", 0, 3};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 10};
  forms::CommandButton Command5{this, "Command5"};
  forms::CommandButton Command4{this, "Command4"};
  forms::CommandButton Command2{this, "Command2"};

  std::array<colorqc::KeyLine, 5> LineTexts;   // lines 1..4
  int16_t CurrentLine = 1;
  int16_t LineCount = 4;
  int16_t Activating = 1;

  void PPP();
  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Label4_Click(int index);
  void Label6_Click(int index);
  void Picture1_Click(int index);
  void Command5_Click();
  void Command4_Click();
  void Command2_Click();

 private:
  void Layout();
  bool activated_ = false;
};
