// GANTLB: the manual panel "基礎操作程式": moves, homing, stirrer, bell, stop and restart, a test
// drip, and the station settings (record 101 of vesk10.80). Every machine action is a request
// in the shared tables; the link sends it.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

struct GANTLB : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 21};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 45};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 10};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 15};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 15};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 2};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 25};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}};
  forms::Timer Timer1{this, "Timer1"};

  float KeypadValue = 0;
  int16_t SelectedPosition = 0;
  int16_t DripState = 0;
  float DripStartWeight = 0;
  float DripStartTime = 0;
  int16_t FirstActivateDone = 0;

  GANTLB();
  void Form_Load();
  void Form_Activate();
  void putgets(int16_t& mode);
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& keyCode, int shift);
  void Text1_KeyPress(int index, int& key);
  void Timer1_Timer();

 private:
  void Layout();
  void StartStirring(int16_t run, int16_t pause);
};

namespace gantl {
GANTLB& ManualPanel();
void ResetManualPanel();
}  // namespace gantl
