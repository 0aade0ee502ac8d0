// lundr's configuration and calibration screens, each in the scene worth looking at: the
// configuration unlocked, the parameter tables on a set, the metering-port calibration during
// a timed shot on the simulated machine, the balance calibration with a history, the balance
// check and the stirrer test with a stirrer running.
#include <string>

#include "production/QZQZ.h"
#include "production/prodtables.h"
#include "production/setup/QZ09A.h"
#include "production/setup/QZ09C.h"
#include "production/setup/QZ09F.h"
#include "production/setup/QZADX6.h"
#include "production/setup/QZADX7.h"
#include "production/setup/QZADX9.h"
#include "production/setup/setupscreens.h"
#include "platform/text/text.h"
#include "tools/screens/screens.h"

namespace screens {

namespace {
// Adds the configuration and calibration screens to the production program's list, relying on that
// program's set-up for the machine. Each opener fetches a shared form, shows it and clicks its way
// to the wanted scene, then lets the session run so that the form can catch up. This helper finds
// a form by name, for openers that need no typed accessor.
forms::Form* Shown(Session& s, const std::string& name) {
  forms::Form* f = cfgkit::SetupScreen(name);
  f->Show();
  s.Run(100);
  return f;
}
}  // namespace

void AddProductionSetupScreens(Program& p) {
  p.screens.push_back({"QZ09C", [](Session& s) -> forms::Form* {
                         // Registered when this opener runs, so the shared set-up forms are reset
                         // at the session's end.
                         s.AtEnd([] { cfgkit::ResetSetupScreens(); });
                         QZ09C& c = cfgkit::ConfigScreen();
                         c.Show();
                         // The box must hold its text before Unlock is called.
                         c.Text1[48].SetText("*");
                         c.Unlock();
                         s.Run(100);
                         return &c;
                       }});
  for (const char* name : {"QZ09A", "QZ09A2", "QZ09A3"})
    p.screens.push_back({name, [n = std::string(name)](Session& s) -> forms::Form* {
                           // The cast is unchecked, so a name added to this loop must belong to a
                           // ParameterTableForm. The lambda keeps its own copy of the name.
                           auto* f = static_cast<ParameterTableForm*>(Shown(s, n));
                           f->Label8_Click(2);
                           return f;
                         }});
  p.screens.push_back({"QZADX9", [](Session& s) -> forms::Form* {
                         QZADX9& f = cfgkit::CalibrationScreen();
                         f.Show();
                         // The clicks build on each other and their order matters; the run
                         // afterwards lets the started shot progress.
                         f.Label4_Click(3);
                         f.Label1_Click(45);
                         f.Label1_Click(53);
                         s.Run(300);
                         return &f;
                       }});
  p.screens.push_back({"QZ09F", [](Session& s) -> forms::Form* {
                         for (int i = 1; i <= 14; ++i) {
                           // Each row is twelve blanks and a ten-character number: i = 1 gives
                           // 0000100.50 and i = 14 gives 0000113.50. All fourteen are stored
                           // before the screen is fetched, so it finds the history there.
                           QZQZ::G().CalibrationHistoryRow = std::string(12, ' ') + text::Format(99.5 + i, "0000000.00");
                           int32_t row = 0;
                           QZQZ::CalibrationHistoryFile(2, row, 1);
                         }
                         QZ09F& f = cfgkit::BalanceCalibrationScreen();
                         f.Show();
                         f.Label1_Click(1);
                         f.Label1_Click(7);
                         s.Run(300);
                         return &f;
                       }});
  p.screens.push_back({"QZADX6", [](Session& s) -> forms::Form* {
                         // Stored before showing, because the form reads its results from the
                         // shared tables.
                         prodtables::T().BalanceCheckResults = {-9, 0, -1, -1, -1, -1};
                         return Shown(s, "QZADX6");
                       }});
  p.screens.push_back({"QZADX7", [](Session& s) -> forms::Form* {
                         QZADX7& f = cfgkit::OutputTestScreen();
                         f.Show();
                         f.Label6_Click(3);
                         f.Label3_Click(1);
                         s.Run(300);
                         return &f;
                       }});
}

}  // namespace screens
