// QZADX6: the balance zero and span check. The technician watches the live readings, sends a
// balance its zero command and confirms it once its reading is close enough to zero; until
// then the balance counts as unconfirmed (BalanceCheckResults -1) here and on the other
// screens.
#pragma once
#include "platform/forms/forms.h"

struct QZADX6 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 5};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 5};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 4};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 5};
  forms::Timer Timer1{this, "Timer1"};

  QZADX6();
  void Form_Load();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_LostFocus(int index);
  void Timer1_Timer();

  // Balances 1..5 in machine mode 2, else 1..3; never past the machine's balances.
  static bool Handled(int b);

 private:
  void MarkUnconfirmed();
};

namespace cfgkit {
QZADX6& BalanceCheckScreen();
}
