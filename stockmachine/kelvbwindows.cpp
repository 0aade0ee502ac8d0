#include "stockmachine/kelvbwindows.h"

#include "platform/forms/forms.h"

namespace kelvbwindows {

namespace {
// A window this build does not have yet says so instead of doing nothing.
void NotBuilt(const char* name) {
  forms::MsgBox(std::string(name) + "  本版尚未提供", forms::vbOKOnly | forms::vbInformation);
}
}  // namespace

void ShowManualPanel() { NotBuilt("QZKELVA"); }
void ShowSettings() { NotBuilt("KELVC"); }
void ShowLogViewer() { NotBuilt("QZKELVD"); }
void ShowJobSheet() { NotBuilt("AD2007E"); }
void Reset() {}

}  // namespace kelvbwindows
