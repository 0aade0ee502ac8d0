// name15: a narrow always-on-top window beside the recipe screen that shows, about twice a
// second, the dye name of each of the 15 recipe lines of CurrentJob. Its End button centres
// the recipe screen horizontally again.
#pragma once
#include <functional>

#include "platform/forms/forms.h"

class name15 : public forms::Form {
 public:
  name15();
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 14};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 14};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 0};
  forms::Timer Timer1{this, "Timer1"};

  double LastRefresh = 0;
  bool Refreshed = false;
  // The recipe screen whose window End centres again.
  forms::Form* RecipeScreen = nullptr;

  void Layout();
  void Form_Load();
  void Timer1_Timer();
  void Refresh15();
  void Command1_Click(int index);
};
