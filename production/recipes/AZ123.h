// AZ123: the on-screen keypad. It composes KeypadText from clicked keys (letters in either
// case, digits, a few symbols, a blank, today's date, delete, clear) and closes with OK or
// Cancel (which gives back the text it was opened with). Its window position is kept in row 7
// of config store 77, written only when the operator moved the window.
#pragma once
#include <string>

#include "platform/forms/forms.h"

struct AZ123 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 55};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 0};

  AZ123();
  void Form_Load();
  void Command1_Click(int index);
  // Captions of the letter keys 17..42 in the current case.
  void abab();
  // mode 0 places the window from the stored position, 1 stores the position (row 7).
  void getput(int mode, int row = 7);

  bool Lower = false;
  std::string TextAtOpening;
  int LeftAtOpening = 0, TopAtOpening = 0;
};
