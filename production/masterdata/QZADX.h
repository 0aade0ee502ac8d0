// QZADX: the stock-solution table viewer: the rows of <base>\DAT\ADD20.DAT (code, capacity,
// mother-liquor and preparation percentages, cold and hot water, time of preparation) in four
// pages of 30 rows or newest first. It changes no field of the table.
#pragma once
#include "platform/forms/forms.h"

struct QZADX : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1"};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 29};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 59};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 1};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};

  QZADX();
  void Form_Load();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  // 1 "+", 2 "-", 3 "0": the newest-first view.
  void printss(int button);
  void pvbvb();

  int ViewMode = 0;

 private:
  void Layout();
  void ClearLine(int k);
  void FillLine(int k, int row);
  int Rows();
};
