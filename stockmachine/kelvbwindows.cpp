/*
 * Owns the windows opened from the main screen and the manual panel, one pointer for each window
 * type. The Show functions go through Window(), which builds a window on first use, while the
 * lookup functions return the pointer as it stands and create nothing, so callers must test for
 * null.
 */
#include "stockmachine/kelvbwindows.h"

#include <memory>

#include "platform/forms/forms.h"
#include "stockmachine/AD2007E.h"
#include "stockmachine/KELVB.h"
#include "stockmachine/KELVC.h"
#include "stockmachine/KELVD.h"
#include "stockmachine/KELVF.h"
#include "stockmachine/KELVG.h"
#include "stockmachine/KELVH.h"
#include "stockmachine/QZKELVA.h"

namespace kelvbwindows {

namespace {
std::unique_ptr<AD2007E> g_sheet;
std::unique_ptr<QZKELVD> g_log;
std::unique_ptr<QZKELVA> g_panel;
std::unique_ptr<KELVC> g_settings;
std::unique_ptr<KELVB> g_prepared;
std::unique_ptr<KELVH> g_bottles;
std::unique_ptr<KELVG> g_places;
std::unique_ptr<KELVF> g_calibration;
std::unique_ptr<KELVD> g_turntables;

template <class F>
F& Window(std::unique_ptr<F>& w) {
  // Without this test a second Show would destroy the existing window and put a new one in its
  // place.
  if (!w) w = std::make_unique<F>();
  return *w;
}
}  // namespace

void ShowManualPanel() { Window(g_panel).Show(); }
KELVF* Calibration() { return g_calibration.get(); }
KELVD* TurntablePositions() { return g_turntables.get(); }
KELVG* Places() { return g_places.get(); }
KELVH* BottleData() { return g_bottles.get(); }
KELVB* PreparedSolutions() { return g_prepared.get(); }
QZKELVA* ManualPanel() { return g_panel.get(); }
// A number outside 4 to 8 matches no branch, so 3 neither creates nor shows a window.
void ShowSetupWindow(int button) {
  if (button == 4)
    Window(g_turntables).Show();
  else if (button == 7)
    Window(g_prepared).Show();
  else if (button == 6)
    Window(g_bottles).Show();
  else if (button == 5)
    Window(g_places).Show();
  else if (button == 8)
    Window(g_calibration).Show();
}
void ShowSettings() { Window(g_settings).Show(); }
KELVC* Settings() { return g_settings.get(); }
void ShowLogViewer() { Window(g_log).Show(); }
void ShowJobSheet() { Window(g_sheet).Show(); }
AD2007E* JobSheet() { return g_sheet.get(); }
QZKELVD* LogViewer() { return g_log.get(); }
// Pointers fetched earlier dangle after this; the next Show builds a new window.
void Reset() {
  g_sheet.reset();
  g_log.reset();
  g_panel.reset();
  g_settings.reset();
  g_prepared.reset();
  g_bottles.reset();
  g_places.reset();
  g_calibration.reset();
  g_turntables.reset();
}

}  // namespace kelvbwindows
