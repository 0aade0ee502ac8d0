// Form KKFFf: the name lists of the recipe sheet (lists 1, 3, 5, 7, 9, 11, 13 of 1200 names),
// shown 40 names a page. A click on an entry number picks that name for the sheet; the names
// are saved page by page once the technician code has been typed.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class KKFFf : public forms::Form {
 public:
  KKFFf();

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 39};    // entry numbers
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 40};    // names; 40 the code
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 29};    // pages
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};

  int16_t CurrentPage = 0;

  void prints(int n);
  void Form_Activate();
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Command1_Click(int index);
  void Text1_LostFocus(int index);
  void Text1_KeyPress(int index, int& key);
  void Text1_KeyDown(int index, int& code, int shift);

  // The installation's technician code (config/sindl.txt, TechnicianCode).
  static std::string TechnicianCode();
};
