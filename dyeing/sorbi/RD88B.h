// RD88B: the process settings screen of sorbi: eleven values per pot and fourteen machine values
// of CC33 (record 89 the controller port), and the use table of one pot's 24 cup positions in
// CC44 (ON / OFF with the use counters). Both saves need the technician code typed into the code
// box; the caption "COM" only confirms a typed code.
#pragma once
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"

struct RD88B : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 25};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 23};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 23};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 23};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 23};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 7};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 5};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 5};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 102};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};

  RD88B();
  void Form_Load();
  void GETPUT(int16_t mode);
  void GETPUT2(int16_t mode);
  void Command1_Click(int i);
  void Label1_Click(int i);
  void Label3_Click(int i);
  void Label4_Click(int i);
  void Label6_Click(int i);
  void Text1_GotFocus(int i);
  void Text1_KeyPress(int i, int& key);
  void Text1_KeyDown(int i, int& code, int shift);
  void Text1_LostFocus(int i);

  int SelectedSeatPot = 0;
  std::array<int16_t, 25> PositionCodeRow{};

 private:
  void Layout();
  void ColourRow(int i);
};

namespace sorbi {

// Shows the process settings screen (made and loaded on first use) modeless.
void ShowProcessSettings();
RD88B* ProcessSettingsScreen();
void ResetProcessSettings();

}  // namespace sorbi
