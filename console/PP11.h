// PP11: the bottle map editor. Fifteen maps of which stock bottle stands at each of the 120
// positions are kept as records 1..15 of "PP120.DAT"; the map in use is BottleMapSet with its
// entries in BottleMapTable. The editor shows 40 positions a page on three pages with the
// material that holds each bottle, saves a page after the operator password and copies one map
// onto another.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class PP11 : public forms::Form {
 public:
  static constexpr int kPasswordBox = 40;
  PP11();
  void Layout();

  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 14};   // maps 1..15
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 2};    // pages
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 39};   // position of the row
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, kPasswordBox};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 39};   // material code
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 39};   // concentration
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 39};   // unit
  forms::Label Label8{this, "Label8"};                               // "COPY"
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};

  int16_t CurrentMap = 1;
  int16_t CopyFlag = 0;
  std::string RememberedText;

  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void Label7_Click(int index);
  void Label6_Click(int index);
  void Label8_Click();
  void Command1_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);
  void prints(int16_t mode);

 private:
  void ShowMaterial(int row, int16_t bottle);
};
