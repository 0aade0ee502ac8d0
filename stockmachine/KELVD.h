// KELVD: the turntable coordinates. Seat positions of the two stock-solution turntables, the
// stored positions of the two metering-cup turntables and thirty fixed axis positions (CCXX
// records 1..90), tried on the machine from here; the automatic weighing of the empty cup
// seats of a stock-solution turntable (CCXX 91..110). Only requests into the machine tables;
// the stirrers stand while the window is open.
#pragma once
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"

struct KELVD : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11}};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 89};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 90};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 29};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 29};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 19};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 13};
  forms::Timer Timer1{this, "Timer1"};

  KELVD();
  void Form_Load();
  void Form_Unload(int& cancel);
  void Timer1_Timer();
  void Command1_Click(int index);
  void Label2_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_LostFocus(int index);
  // One step of the automatic weighing of turntable t (1, 2).
  void sszzppp(int t);

  // The position of the last clicked row: 1, 2 stock turntables, 3, 4 metering-cup turntables.
  std::array<int32_t, 5> SelectedPositions{};
  // Weighing of turntable t at 5(t-1): +1 state (1 start, 2 next seat, 3 take the weight,
  // 20 finish), +2 step time, +3 row counter, +4 cancel mark (-99), +5 cleared at the start.
  std::array<float, 11> Weighing{};

 private:
  void Stirrers(int16_t value);
  void Layout();
};
