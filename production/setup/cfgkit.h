// What the configuration and calibration screens of the production machine share beside the
// set-up screens' common code (production/prodsetup.h: the technician code, catalogue
// captions, the doors between screens): the second code of the balance calibration, the
// switching of the outputs in OutputTableA and OutputTableB within the machine's bounds and
// the text-box manner of these screens.
//
// The screens serve both production programs: every index into a machine table is checked
// against QZQZ::Bounds() of the line the program runs (lundr line 1, the two-unit program
// line 2).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/forms/forms.h"

namespace cfgkit {

// The second code of the balance calibration: setting "BalanceCalibrationCode" of lundr.txt,
// default "8061779360".
std::string BalanceCalibrationCode();
// True when the typed text, trimmed, is the (non-empty) code; the technician code when no
// code is given.
bool IsCode(std::string_view typed, const std::string& code);
bool IsCode(std::string_view typed);

// Catalogue record n as the caption of a control, our own wording when the catalogue has
// none; CaptionText gives the text alone.
void Caption(forms::Label& c, int16_t record, std::string_view fallback);
void Caption(forms::CommandButton& c, int16_t record, std::string_view fallback);
std::string CaptionText(int16_t record, std::string_view fallback);

// Outputs: table 'A' (OutputTableA) or 'B' (OutputTableB), the start time of output k at
// element (the line's outputs of the table) + k: 44 + k and 29 + k on lundr's machine, 15 + k
// and 14 + k on the two-unit machine. An output past the line's bounds is never touched: it
// reads as not running.
bool HasOutput(char table, int k);
bool Running(char table, int k);
// The start time of output k (0 while idle or requested, and past the bounds).
float StartStamp(char table, int k);
// On-time and start time (the cycle switches the output on while the start time is 0).
void SetOutput(char table, int k, float seconds);
// On for `seconds` unless it runs already; false when it was running (or out of bounds).
bool SwitchOn(char table, int k, float seconds);
void SwitchOff(char table, int k);
// Seconds left of a running output (on-time less the time since its start).
float SecondsLeft(char table, int k);

// The boxes of these screens: typing overwrites the character at the cursor; on getting the
// focus a box has no length limit and the cursor goes to its start.
void OvertypeBox(forms::TextBox& box);
void BoxGotFocus(forms::TextBox& box);

}  // namespace cfgkit
