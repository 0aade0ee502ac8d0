// QZAD3: the per-station chemical table, rows 1..96 of the chemical master in three pages of
// 32: code, name, concentration, type, station, unit, short name and two small numbers. SAVE
// needs the chemical table code in Text1(0); END after a save reloads the machine
// configuration. The stock-solution run picks a chemical here through ChemicalHandOverFlag.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"
#include "production/prodrecords.h"

struct QZAD3 : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 9};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 2};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 31};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 31};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 31};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 31};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 31};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 31};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 31};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 31};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 31};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 31};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 31};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 10};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};

  QZAD3();
  void Form_Load();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label13_Click(int index);
  void Text1_LostFocus(int index);
  // 1 load row into the boxes (ends a pick), 2 save the boxes, 3 fill the page's list.
  void PUTSSS(int mode, int row);
  void pvbvb();

  int Page = 0;
  int SelectedRow = 0;
  int Position = 1;
  bool Saved = false;
  // The row as it was read when selected: a save keeps its other fields.
  prodrecords::ChemicalMasterRecord Selected;

 private:
  void Layout();
};
