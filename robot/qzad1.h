// qzad1: the robot's machine parameter screen: plc8.DAT as twelve pages of 64 rows (two text
// fields each), page 1 with the names of the machine parameters; "SAVE" stores the page shown,
// "瓶位計算" computes the bottle-position table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

class qzad1 : public forms::Form {
 public:
  qzad1();
  void Layout();
  // Every name row r's label shows on one page or another (its words come and go with the page).
  static std::vector<std::string> RowNames(int r);

  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 11};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 63};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 63};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 127};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};

  int16_t Page = 1;

  void Form_Load();
  void Form_Activate();
  void Label3_Click(int index);
  void Command1_Click(int index);
  // 0 loads the page shown into the boxes, 1 stores the boxes.
  void prints(int16_t mode);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& keyCode, int shift);
  void Text1_KeyPress(int index, int& key);
};
