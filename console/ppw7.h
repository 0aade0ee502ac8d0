// ppw7: robot-arm position teaching. For the seven trays it keeps which carriage serves the
// tray and the X of each carriage there, one Y per carriage and the tray count, in machine
// parameters 33 and 40..47; a tray's X is taught by moving its carriage and lowering the tray.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

class ppw7 : public forms::Form {
 public:
  ppw7();

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 6};     // trays
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 10};    // headings, Y, current XY
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 6};     // carriage digits
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 13};    // X of carriage 1, 2
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 5};     // tray counts 2..7
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 13};    // X steps
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 2};     // target X, Y, password
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 5};

  void Layout();
  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void PGRR(int16_t mode);
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label3_Click(int index);
  void Label5_Click(int index);
  void Label7_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);

  int16_t TrayCount = 0;
  int16_t SelectedTray = 0;

 private:
  int16_t CarriageOfSelectedTray() const;
};
