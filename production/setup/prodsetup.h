// What the production machine's set-up and calibration screens share: the two access codes
// (settings of the installation), captions from the message catalogue, the switching of the
// outputs in OutputTableA and OutputTableB within the machine's bounds, the text-box manner
// of the set-up screens and the doors to screens that other parts of the program provide.
//
// The screens serve both production programs: every index into a machine table is checked
// against QZQZ::Bounds() of the line the program runs (lundr line 1, the two-unit program
// line 2).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/forms/forms.h"

namespace prodsetup {

// The technician code that unlocks Save and the edit buttons (<root>/config/
// production-technician.txt, default "7316284059*"), and the second code of the balance
// calibration (production-balance-code.txt, default "8061779360").
std::string TechnicianCode();
std::string BalanceCalibrationCode();
// True when the typed text, trimmed, is the (non-empty) code.
bool IsCode(std::string_view typed, const std::string& code);

// Catalogue record n of the current text set, or `fallback` when the catalogue has no text.
std::string Caption(int16_t record, std::string_view fallback);

// Outputs: table 'A' (OutputTableA, start time at 44 + k) or 'B' (OutputTableB, 29 + k).
// An output past the line's bounds is never touched: it reads as not running.
bool HasOutput(char table, int k);
bool Running(char table, int k);
// On-time and start time (the cycle switches the output on while the start time is 0).
void SetOutput(char table, int k, float seconds);
// On for `seconds` unless it runs already; false when it was running (or out of bounds).
bool SwitchOn(char table, int k, float seconds);
void SwitchOff(char table, int k);
// Seconds left of a running output (on-time less the time since its start).
float SecondsLeft(char table, int k);

// The set-up screens' text boxes: typing overwrites the character at the cursor; on getting
// the focus a box has no length limit and the cursor goes to its start.
void OvertypeBox(forms::TextBox& box);
void BoxGotFocus(forms::TextBox& box);

// Screens of other parts of the program that a set-up screen opens (the manual panel, the
// delivery-hole table, the office screens): each registers how it is shown; a door without
// one says so in a message.
void RegisterScreen(const std::string& name, std::function<void()> show);
bool OpenScreen(const std::string& name);
void ResetScreens();

}  // namespace prodsetup
