// AD2007E: one job of a queue as a dispensing sheet (lines, stock bottles, quantities, what
// was dispensed, water to add). Closes itself nine seconds after the last job it showed unless
// a click on a caption holds it.
#pragma once
#include "platform/forms/forms.h"

struct AD2007E : forms::Form {
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 12};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 5};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 14};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 14};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 14};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 14};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 14};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 14};
  forms::CommandButton Command1{this, "Command1"};
  forms::Timer Timer1{this, "Timer1"};

  AD2007E();
  void Layout();
  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void Fill();

  float LastShown = 0;
  int Hold = 0;
};

// QZKELVD: the daily transfer logs, 35 record numbers a page, newest first.
struct QZKELVD : forms::Form {
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 30};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 30};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 34};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 19};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 47, 61};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 9};

  QZKELVD();
  void Layout();
  void Form_Load();
  void SelectDay(int day);
  void List(int top);
  void SelectRow(int row);
  void printss(int row) {}
  void Command1_Click(int index);

  int SelectedDay = 1;
};
