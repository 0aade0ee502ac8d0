// okc: the hub's modal question box. The caller sets OkcMessage and the button layout in
// OkcChoice, shows it modally and reads the answer back from OkcChoice (1 first button,
// 0 second button; the entry value stays when the window is closed otherwise).
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

class okc : public forms::Form {
 public:
  okc();
  forms::TextBox Text1{this, "Text1"};
  forms::ControlArray<forms::CommandButton> uu{this, "uu", 0, 2};

  int16_t ButtonLayout = 2;   // OkcChoice on entry

  void Layout();
  void Form_Load();
  void Form_Activate();
  void Text1_GotFocus();
  void uu_Click(int index);
};
