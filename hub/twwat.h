// twwat: weighs one quantity on the hub balance against a target. It tares on the first stable
// reading, shows the net weight, the remainder and a bar, and hands the weighed net weight
// back in WeighResult (-99 when cancelled).
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

class twwat : public forms::Form {
 public:
  twwat();
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 5};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};
  forms::PictureBox Picture1{this, "Picture1"};
  forms::Timer Timer1{this, "Timer1"};

  int16_t State = 1;
  float Tare = 0;
  double StateStart = 0;
  int LoadedLeft = 0, LoadedTop = 0;

  // The bar beside the balance displays and the buttons, each in a titled frame.
  void Layout();
  void Form_Load();
  void Timer1_Timer();
  void Command1_Click(int index);

 private:
  void DrawBar(float net, float target);
  void Close();
};
