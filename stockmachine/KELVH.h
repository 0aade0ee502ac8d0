// KELVH: one kind of stock-solution data for the 180 bottle positions at a time. Kinds 1 and 2
// come from the dye master, kinds 3..30 from "c:\VESK09\data\D180.nnn"; a technician who types
// the access code edits and saves kinds 12..30.
#pragma once
#include <string>
#include <vector>

#include "platform/forms/forms.h"

struct KELVH : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 179};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 179};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 181};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 29};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 29};
  forms::Label Label5{this, "Label5"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};

  KELVH();
  void Layout();
  void Form_Load();
  void Form_Activate();
  void SelectKind(int index);
  void GETSSSP(int kind, int spare, int mode);
  void getput(int kind, std::vector<std::string>& values);
  void getput2(int kind);
  void Highlight(int index);
  void Command1_Click(int index);
  void Text1_LostFocus(int index);

  std::vector<std::string> Values = std::vector<std::string>(181);
  int16_t SelectedKind = 0;

 private:
  bool CodeTyped(int index) const;
};
