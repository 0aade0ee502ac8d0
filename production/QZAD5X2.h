// QZAD5X2: the production machine's main screen. Its load starts the program: the data
// folders, the data folder and line number, the hidden controller window PLCINPUT with its
// 30 ms machine cycle, and the initial machine state. End saves the balance weights and ends
// the program; STOP switches every output off.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

struct QZAD5X2 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 13}};
  // 3: the controller's port ("-" without a link); 9: the link indicator (blue linked, red not).
  forms::ControlArray<forms::Label> Label19{this, "Label19", {2, 3, 9}};
  forms::Timer Timer1{this, "Timer1"};

  QZAD5X2();
  void Form_Load();
  void Command1_Click(int index);
  void Timer1_Timer();
  // The link indicator from PlcWordBuffer element 0.
  void ShowLink();
  // Window position in config store 78 row 1: mode 0 restores it, 1 stores it.
  void getput(int mode);
};

// The program's one main screen (namespaced: other machine programs have their own).
namespace lundr {
QZAD5X2& MainScreen();
bool MainScreenMade();
void ResetMainScreen();
}  // namespace lundr
