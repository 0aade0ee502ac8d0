// LIST123: a grid of print positions (24 rows of X, Y, size, colour and text, a row of page
// settings) with 100 numbered slots chosen through 60 block buttons, and two print procedures.
// No screen of the station opens it yet.
#pragma once
#include "platform/forms/forms.h"

struct LIST123 : forms::Form {
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 125};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 24};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 10};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 99};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 59};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};
  forms::PictureBox Picture1{this, "Picture1"};

  LIST123();
  void Form_Load();
  void Label4_Click(int index);
  void Label3_Click(int index);
  void Command1_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& keyCode, int shift);
  void Text1_KeyPress(int index, int& key);
  void PRINT55();
  void PRINTSSS();

 private:
  void Layout();
};
