// Form krrr1 of the calibration tool: the name table c:\veskexe\ADDAT.QZ, 288 entries of a name
// and four columns, twelve a page.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class krrr1 : public forms::Form {
 public:
  krrr1();
  void Layout();
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 5};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 5};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 11};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 59};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 23};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};

  int16_t Page = 0, Row = 0, Entry = 1;
  std::string SavedText;

  void ShowPage(int p);
  void ChooseRow(int r);
  void GETPUT();
};
