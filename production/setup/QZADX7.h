// QZADX7: the stirrer-output test of the metering ports. Per port the stirrer (output k of
// OutputTableB) is switched on for a time from the step table, or off; it stops by itself when
// the port's input flag (PlcInputWordsB element k) comes up. The twelve values (kg on the
// screen, grams in the output-test record of the line) are saved with SAVE.
#pragma once
#include "platform/forms/forms.h"

struct QZADX7 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 2};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 11};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 11};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 11};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 11};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 15};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 11};
  forms::Timer Timer1{this, "Timer1"};

  QZADX7();
  void Form_Load();
  void Command1_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label6_Click(int index);
  void Timer1_Timer();
  // Takes the Close command off the window's menu (no screen calls it).
  void Disabled(void* windowHandle);

  float SelectedTime = 1;
};

namespace cfgkit {
QZADX7& OutputTestScreen();
}
