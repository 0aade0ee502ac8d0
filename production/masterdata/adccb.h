// adccb: the usage-log search. Year and month views of the monthly usage logs
// <base>\DATM\T<yyyymm>.dat with their counts, the month's records newest first in pages of
// 32, the search by serial code, notes, chemical code and day range into the hit list
// <base>\DAT\totoxx.dat, and the print of a range of hits (LISTS).
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

struct adccb : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 30};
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
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 31};
  forms::ControlArray<forms::Label> Label17{this, "Label17", 0, 31};
  forms::ControlArray<forms::Label> Label18{this, "Label18", 0, 31};
  forms::ControlArray<forms::Label> Label19{this, "Label19", 0, 31};
  forms::ControlArray<forms::Label> Label20{this, "Label20", 0, 31};
  forms::ControlArray<forms::Label> Label21{this, "Label21", 0, 31};
  forms::ControlArray<forms::Label> Label22{this, "Label22", 0, 31};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 7};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 23};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 30};
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 89};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 10};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 4, 5, 7}};

  adccb();
  void Form_Load();
  void Command1_Click(int index);
  void Label12_Click(int index);
  void Label13_Click(int index);
  void Label15_Click(int index);
  void Label16_Click(int index);
  void CellClick(forms::ControlArray<forms::Label>& column, int index);
  void Text1_GotFocus(int index);
  void Text1_LostFocus(int index);
  void Text1_KeyPress(int index, int& key);

  void stonnnn(int mode, const std::string& unused);
  void printppp(int32_t count);
  void print333();
  void pvbvb();
  void Clear();

  int16_t Year = 0, Month = 0, Day = 0;
  std::string MonthString;
  int ListMode = -9;
  int SelectedMonthIndex = 0;
  bool StopRequest = false;
  std::string TextAtFocus;

 private:
  void Layout();
  void ClearGrid();
};
