// RD88A: the coordinate and stepper settings screen of sorbi, opened from the main screen by
// "座標輸入". This version shows the screen's frame only; its settings come with a later version.
#pragma once
#include "platform/forms/forms.h"

struct RD88A : forms::Form {
  forms::Label Label1{this, "Label1"};
  forms::CommandButton Command1{this, "Command1"};
  RD88A();
};

RD88A& CoordinateScreen();
bool CoordinateScreenMade();
void ResetCoordinateScreen();
