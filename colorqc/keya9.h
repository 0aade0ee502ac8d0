// keya9: the on-screen keyboard. It edits three lines at once, handed over in KeyboardTexts
// elements 1 to 3 (colorqc::G()), and writes them back only when left with ok.
#pragma once
#include <array>
#include <cstdint>

#include "colorqc/keylines.h"
#include "platform/forms/forms.h"

class keya9 : public forms::Form {
 public:
  keya9();
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 94};
  forms::CommandButton Command6{this, "Command6"};
  forms::CommandButton Command5{this, "Command5"};
  forms::CommandButton Command4{this, "Command4"};
  forms::ControlArray<forms::CommandButton> Command3{this, "Command3", {0, 3, 4}};
  forms::Label Label3{this, "Label3"};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 2};
  forms::ControlArray<forms::PictureBox> Picture1{this, "Picture1", 0, 2};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 17};
  forms::CommandButton Command2{this, "Command2"};

  // The character of key i (0..94).
  static const char* KeyCharacter(int i);

  std::array<colorqc::KeyLine, 4> LineTexts;   // lines 1..3
  int16_t CurrentLine = 1;
  int16_t InsertMode = 0;

  void PPP();
  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Command3_Click(int index);
  void Command4_Click();
  void Command5_Click();
  void Command6_Click();
  void Command2_Click();
  void Label1_Click(int index);
  void Label3_Click();
  void Label4_Click(int index);
  void Picture1_Click(int index);

 private:
  void Layout();
  void Draw(int line);
  bool activated_ = false;
};
