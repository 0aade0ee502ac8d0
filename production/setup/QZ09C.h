// QZ09C: the production machine's configuration, rows 1..48 of configuration store 44, one box
// per row; Save writes them and has the machine core reload its configuration. The screen is
// also the door to the other set-up and office screens. Save and the office doors open only
// with the technician code.
#pragma once
#include "platform/forms/forms.h"

struct QZ09C : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 7};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 47};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 47};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 48};

  QZ09C();
  void Form_Load();
  void pvbvb();
  void Command1_Click(int index);
  void Label7_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_LostFocus(int index);
  void Save();
  void Unlock();

 private:
  void Layout();
};

namespace cfgkit {
QZ09C& ConfigScreen();
void ShowConfigScreen();
}  // namespace cfgkit
