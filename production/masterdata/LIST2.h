// LIST2: one month of the usage log totalled per chemical-master row (actual weight weighted
// by concentration, in grams), previewed and printed for every row or only the used ones.
#pragma once
#include <array>

#include "platform/forms/forms.h"

namespace print {
class Canvas;
}

struct LIST2 : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 1};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 4};
  forms::PictureBox Picture1{this, "Picture1"};

  LIST2();
  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void print333();
  void PRINTS(int mode);
  void lPRINTS(int mode);
  void pvbvb();

  std::array<float, 601> Totals{};

 private:
  void Layout();
  void DrawRow(print::Canvas& c, int i, double y);
};
