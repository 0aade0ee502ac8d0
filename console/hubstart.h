// The console's start of the recipe hub (the "配方輸入" buttons of the main and the dispensing
// screens): one hub started at a time, a start that cannot be made told in words.
#pragma once

namespace hubstart {

// Starts "c:\veskexe\hollck.exe" unless the hub this console started is still running.
void StartHub();
// For tests: forgets the hub started before.
void Reset();

}  // namespace hubstart
