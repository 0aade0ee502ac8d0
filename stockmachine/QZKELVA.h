// QZKELVA: the manual operation panel. Homes and jogs the stepper axes, sends the carriage
// stations and turntables home, switches stirrers, valves, heater and alarms, stops and
// restarts the machine, and opens the set-up windows; all through the machine tables.
#pragma once
#include <string>

#include "platform/forms/forms.h"

struct QZKELVA : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 21};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", {0, 1, 2, 4, 5, 6, 7, 8}};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 23};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 36};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 59};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 29};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 17};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 17};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 17};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 35};
  forms::Timer Timer1{this, "Timer1"};

  QZKELVA();
  void Form_Load();
  void Timer1_Timer();
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_LostFocus(int index);
  void Text1_KeyPress(int index, int& key);
  void Text1_KeyDown(int index, int& code, int shift);

  float StepValue = 0.5f;
  std::string PreviousText;

 private:
  void Layout();
  void JogTo(int axisIndex);
  bool StationRuns() const;
};
