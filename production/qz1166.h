// qz1166: the wash, stir and drain settings, config store 88 rows 1..108: the holes allowed as
// drain destinations (six columns of twelve), and per buffer bucket or delivery pipe the drain
// hole, the stir hole and the bucket's own position; with built-in suggestions that can be
// copied into the right-hand columns. End hands those three columns to the machine core.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

struct qz1166 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 108};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 20};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 83};

  qz1166();
  void Form_Load();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Text1_LostFocus(int index);

  // 2 writes the boxes to the store; every mode then shows the store in the boxes.
  void putget5(int mode);
  // Rows 97..104, 73..80 and 85..96 into the bucket positions, drain holes and stir holes.
  void p7k11();
  int SelectedColumn() const { return column_; }

 private:
  int column_ = 0;
};

namespace lundr {
qz1166& WashSettings();
void Openqz1166();
bool WashSettingsMade();
void ResetWashSettings();
}  // namespace lundr
