// The printer of the stock-solution label and list forms (pp10b, pp10c). The program hands
// them its printer at start; until then (and in tests that set their own) the drawing goes to a
// canvas that only records it.
#pragma once
#include "platform/print/canvas.h"

namespace pp10print {

// The canvas the label and list prints go to.
print::Canvas& Printer();
// nullptr goes back to the recording canvas.
void SetPrinter(print::Canvas* printer);

}  // namespace pp10print
