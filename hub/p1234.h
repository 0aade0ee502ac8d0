// p1234: the stock bottles of one recipe line's material with the amount of solution each
// would need; a click on a bottle fixes it as the line's preferred stock slot in CurrentJob.
// The caller sets BottleChoiceLine (1..15).
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

class p1234 : public forms::Form {
 public:
  p1234();
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 13};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 5};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 5};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 5};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};

  int16_t ChosenEntry = 0;

  void Layout();
  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void prints();
  void Label4_Click(int index);
  void Command1_Click(int index);
};
