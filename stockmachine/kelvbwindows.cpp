#include "stockmachine/kelvbwindows.h"

#include <memory>

#include "platform/forms/forms.h"
#include "stockmachine/AD2007E.h"

namespace kelvbwindows {

namespace {
std::unique_ptr<AD2007E> g_sheet;
std::unique_ptr<QZKELVD> g_log;

// A window this build does not have yet says so instead of doing nothing.
void NotBuilt(const char* name) {
  forms::MsgBox(std::string(name) + "  本版尚未提供", forms::vbOKOnly | forms::vbInformation);
}

template <class F>
F& Window(std::unique_ptr<F>& w) {
  if (!w) w = std::make_unique<F>();
  return *w;
}
}  // namespace

void ShowManualPanel() { NotBuilt("QZKELVA"); }
void ShowSettings() { NotBuilt("KELVC"); }
void ShowLogViewer() { Window(g_log).Show(); }
void ShowJobSheet() { Window(g_sheet).Show(); }
AD2007E* JobSheet() { return g_sheet.get(); }
QZKELVD* LogViewer() { return g_log.get(); }
void Reset() {
  g_sheet.reset();
  g_log.reset();
}

}  // namespace kelvbwindows
