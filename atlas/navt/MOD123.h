// MOD123: the keypad panel of the shade-adjustment windows: the three dye concentrations of
// the current swatch changed by a percentage step or typed anew. The opener puts the values
// into KeypadValues and reads KeypadResult when the panel has closed with "ok".
#pragma once
#include <array>
#include <string>

#include "platform/forms/forms.h"

namespace navt {

struct KeypadExchange {
  // 0: 1 in the addition mode; 1..3 the given values; 4..6 the percentage bases.
  std::array<float, 7> KeypadValues{};
  // 0: "OK" after "ok", empty after cancel; 1..3 the edited values.
  std::array<std::string, 4> KeypadResult;
};
KeypadExchange& Keypad();

class MOD123 : public forms::Form {
 public:
  MOD123();

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 8};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 27};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 13};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 5};

  int EditIndex = 0;
  float StepSize = 0;

  void Form_Load();
  void Form_Activate();
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Command1_Click(int index);
  void Command2_Click(int index);
  void PRINTSS();
};

}  // namespace navt
