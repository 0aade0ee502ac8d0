// The technician code of the production machine's screens (the pipe map's lock, unlock and
// ready switches, the two-unit program's screens alike): the setting TechnicianCode of
// <root>/config/lundr.txt, by default "7316284059*".
#pragma once
#include <string>

namespace prodaccess {
std::string TechnicianCode();
// True when `typed` (blanks trimmed) is the technician code.
bool IsTechnicianCode(const std::string& typed);
}  // namespace prodaccess
