// What the production machine's set-up screens share: the technician code that unlocks their
// Save and edit buttons, captions from the message catalogue over the built-in ones, the
// whole value of a typed box, the text-box keys (overtype, Enter and Up) and the doors by
// which one screen opens another. A door that no screen of the program has registered says
// so in words instead of opening nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/forms/forms.h"

namespace prodsetup {

// The setting "TechnicianCode" of lundr.txt; default "7316284059*".
std::string TechnicianCode();
// True when the trimmed text equals the technician code.
bool IsCode(std::string_view typed);

// Catalogue record `record` as the caption, when the catalogue has it; else the built-in one.
void Caption(forms::Label& c, int16_t record);
void Caption(forms::CommandButton& c, int16_t record);

// Row of a config store as text (blank when it cannot be read), and a row written from a text
// at character 1 (false when the write failed).
std::string StoreRow(int16_t store, int16_t row);
bool PutRow(int16_t store, int16_t row, const std::string& text);
// A message in the common box, OK only, on light red.
void Say(const std::string& text);

// Val of the text rounded to a whole number, halves to even.
int32_t Whole(std::string_view s);
// A whole number as the masks "0", "#0", "##0", ... show it (rounded; "" never: 0 is "0").
std::string Num(double v);
// True when v fits a 16-bit signed coordinate.
inline bool Fits16(long long v) { return v >= -32768 && v <= 32767; }

// The boxes of a set-up screen: overtype, the caret at the start on getting the focus, no
// length limit. `next(i)` names the box (or -1: nothing) Enter moves to; Up goes to i - 1.
void OvertypeBoxes(forms::ControlArray<forms::TextBox>& boxes, std::function<void(int index)> onEnter);

// Doors between screens: a screen registers how it is opened; Open shows it modeless.
void Register(const std::string& form, std::function<void()> open);
// False (and a message) when no screen of that name is part of the program yet.
bool Open(const std::string& form);
void ResetDoors();
// Closes and forgets the set-up screens of this folder (tests, screen shots).
void ResetScreens();

}  // namespace prodsetup
