// QZ09F: the production machine's balance calibration. For the selected balance it shows the
// live reading, posts the controller's calibration command (BalanceCalibrationFlags and
// BalanceCalibrationIndex, which the machine cycle sends as D699 + balance), records the
// calibrated reading with its stamp in the balance's history TWNo.<line>_NN.DAT and lists that
// history twelve rows at a time. It keeps a calibration interval in days per balance (history
// file 00) and shows the days left; a snapshot shows the reading's drift from a captured value.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

struct QZ09F : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 7};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 8};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 7};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 5};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 7};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 5};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 11};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 71};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 6};
  forms::Timer Timer1{this, "Timer1"};

  QZ09F();
  void Form_Load();
  void pvbvb();
  void PRINTWSS(int32_t row);
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label4_Click(int index);
  void Label7_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_LostFocus(int index);
  void Timer1_Timer();

  int16_t SelectedBalance = 0;
  int16_t SelectedGroup = 0;
  float LastSlowRefresh = 0;
  int16_t SnapshotState = 0;
  // When the machine cycle was seen to have sent the calibration request (0: not yet).
  float RequestSentAt = 0;

  // The interval last saved for balance n (0 when none), from history file 00.
  static int32_t StoredInterval(int n);

 private:
  // True when balance b is one the machine's tables hold.
  static bool Handled(int b);
};

namespace cfgkit {
QZ09F& BalanceCalibrationScreen();
}
