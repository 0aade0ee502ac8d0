// KELVC: the numbered machine settings: ten values per stepper motor (CC11), ten per balance
// (CC22) and the 69 general settings (CC33), stored as typed text. The three SAVE buttons write
// only with the technician code typed into the code field.
#pragma once
#include <string>

#include "platform/forms/forms.h"

// The stock-solution machine's technician code (<root>/config/stock-technician.txt, shared by
// kelvb and kelv; default 7316284059).
std::string StockTechnicianCode();

struct KELVC : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 1};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 89};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 88};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 88};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 55};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};

  KELVC();
  void Layout();
  void Form_Load();
  void Label4_Click(int index);
  void Command1_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyPress(int index, int& key);
  void Text1_KeyDown(int index, int& code, int shift);

  int16_t MotorGroup = 1, BalanceGroup = 1;

 private:
  bool CodeTyped() const;
};
