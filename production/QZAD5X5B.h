// QZAD5X5B: the start-up window and technician's panel of ferra_2, the set-up and service
// program of the production machine's second unit (line 2). Its load starts the program: line 2,
// the folder trees "D:\di2zi" (jobs, queues, output test) and "D:\di2zi2" (stores, calibration
// histories), the hidden controller window PLCINPUT with its 10 ms cycle, the window position
// and the panel's settings of store 21. The panel shows the four axes, the three balances and
// the homing, jogs, homes and moves the axes, switches sleep stirring, water filling, lowering
// and wash modes, stops every output and pauses the delivery sequence. It never touches the
// port: every action is a request in the shared tables.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

struct QZAD5X5B : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 22};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 13};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 5};
  forms::ControlArray<forms::Label> Label2{this, "Label2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 22, 23, 24, 46, 47, 48}};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 4};
  forms::ControlArray<forms::Label> Label4{this, "Label4", {1, 2, 5, 6, 16, 17, 18, 19}};
  forms::ControlArray<forms::Label> Label5{this, "Label5", {0, 1, 2, 3, 7}};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 10};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 17};
  forms::ControlArray<forms::Label> Label8{this, "Label8", {0, 1, 2, 5, 6, 7, 8}};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 14};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 14};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 86};
  forms::Timer Timer1{this, "Timer1"};

  QZAD5X5B();
  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Label9_Click(int index);
  void Label10_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyPress(int index, int& key);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_LostFocus(int index);

  // mode 2 saves store 21 and reloads; any other mode only loads.
  void putget(int16_t mode);
  // 1 places the window from row 12 of store 77; 2 stores a changed position.
  void SCGET234(int16_t mode);
  // The captions of the message catalogue.
  void pvbvb();

  // The panel's own state.
  int JogStep = 30;
  int SelectedPosition = 0;  // 0 none, 1..18
  int LoweringMode = 0;
  int WashMode = 0;
  int WashBucket = 0;        // 0 none, 1 or 2
  int EndArmed = 0;
  int KeptLeft = -1, KeptTop = -1;

 private:
  bool CodeTyped() const;
  void TogglePosition(int i);
};

namespace ferra2 {
// The technician access code of ferra_2's screens (setting TechnicianCode of
// <root>/config/production.txt, default "7316284059*").
std::string TechnicianCode();
QZAD5X5B& Panel();
bool PanelMade();
void ResetPanel();
}  // namespace ferra2
