// Helpers shared by the hub's small dialogs and the second half of the main screen.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

namespace hubdlg {

// Text of a text-store record in the current caption set (empty when it cannot be read).
std::string CatalogText(int16_t record);
// Seconds from `start` to `now` on the seconds-since-midnight clock, across midnight.
double Elapsed(double now, double start);
// Reads / writes record 7 of numbered setting file 77: a window position "00000" "00000".
bool ReadWindowPosition(int16_t record, int& left, int& top);
void WriteWindowPosition(int16_t record, int left, int top);

}  // namespace hubdlg
