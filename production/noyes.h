// noyes: the production machine's common message box. The caller puts a 10-character prefix
// and the text into MessageBoxString and shows the box; the prefix says which of the four
// buttons are offered (characters 1-4), the background colour (5-6), the alarm-signal
// pattern for the controller (7) and a self-closing time in seconds (8-9, 00 = stays).
// A pressed button comes back as "1".."4" in MessageBoxString; a box that closed itself
// leaves the string as it was.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

struct noyes : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 0};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 1};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};
  forms::Timer Timer1{this, "Timer1"};

  noyes();
  void Form_Load();
  void Timer1_Timer();
  void Command1_Click(int index);

 private:
  void Layout();
  float opened_ = 0;
};

namespace noyesbox {
std::string& MessageBoxString();
noyes& Box();
bool BoxMade();
void Reset();
// MessageBoxString := prefix + text, then the box, modal or not; returns MessageBoxString.
std::string Show(const std::string& prefix, const std::string& text, bool modal = true);
// The values an alarm pattern 1..8 puts into AlarmSignalTable (channel 1: 1..3, 2: 4..6).
void ApplyAlarmPattern(int pattern);
// Catalogue text n of the default set; empty when it cannot be read.
std::string CatalogueText(int16_t record);
}  // namespace noyesbox
