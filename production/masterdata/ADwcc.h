// ADwcc: the chemical master editor: 600 rows in 20 pages of 30 (code, position, group,
// concentration, unit, type, flag, name, H and Z coordinates), the month's usage of each
// chemical from the usage log, the daily usage of the selected one and a range total, and
// hand moves of axes 2 (H) and 3 (Z) and of a group's axis through the machine core.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"
#include "production/prodrecords.h"

struct ADwcc : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 23};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 29};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 29};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 29};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 29};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 29};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 29};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 29};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 29};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 29};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 29};
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 29};
  forms::ControlArray<forms::Label> Label20{this, "Label20", 0, 29};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 19};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 7};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 23};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 30};
  forms::ControlArray<forms::Label> Label21{this, "Label21", 0, 11};
  forms::ControlArray<forms::Label> Label22{this, "Label22", 0, 30};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", {0, 1, 2, 3, 4, 5, 7, 8}};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 3, 4}};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", {0, 1, 2, 4}};

  ADwcc();
  void Form_Load();
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label4_Click(int index);
  void Label11_Click(int index);
  void Label12_Click(int index);
  void Label13_Click(int index);
  void Label14_Click(int index);
  void Label21_Click(int index);
  void Text1_LostFocus(int index);

  void print3131(int row);
  void printww();
  void print333();
  void pvbvb();

  int16_t Year = 0, Month = 0;
  std::string MonthKey;
  std::array<int16_t, 32> DayMarks{};
  int Page = 0, RowOnPage = 0;
  std::array<float, 601> Totals{};
  float JogStep = 100;
  int16_t GroupLimit = 0;
  bool ChemicalMasterUnlocked = false;
  // The row as it was read when selected: a save keeps its other fields.
  prodrecords::ChemicalMasterRecord Selected;

 private:
  void Layout();
  void MoveAxis(int16_t axis, int32_t target, int box);
};
