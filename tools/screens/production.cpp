// lundr: the production machine's main screen on the simulated controller, and its common
// message box.
#include "production/PLCINPUT.h"
#include "production/QZAD5X2.h"
#include "production/QZQZ.h"
#include "production/QZAD5X4.h"
#include "production/noyes.h"
#include "production/prodtables.h"
#include "common/vbdat.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/productionmodel.h"
#include "tools/controllersim/simdevice.h"
#include "tools/screens/screens.h"

namespace screens {

// The held bucket's question with the longest job code: its words wrap inside the screen.
void AddHeldBucketScreen(Program& p) {
  p.screens.push_back({"noyes held bucket", [](Session& s) -> forms::Form* {
                         // The box takes its message from a shared string, so the string is set
                         // before showing. Ten leading characters come before the question text,
                         // as in the other message below. Thirty capital W's make a very wide job
                         // code, and 99999 fills five digits.
                         noyesbox::MessageBoxString() =
                             "0011121000" + QZAD5X4::HeldBucketQuestion(QZAD5X4::HeldBucketWords(2, 15, std::string(30, 'W'), 99999), 15);
                         noyes& box = noyesbox::Box();
                         box.Show();
                         s.Run(100);
                         return &box;
                       }});
}

// The helpers append to the same list, so the order of calls is the order of screens: main screen,
// panel screens, held bucket, message box, operation screens, set-up screens.
Program ProductionScreens() {
  Program p;
  p.name = "lundr";
  p.setUp = [](Session& s) {
    lundr::ResetMainScreen();
    lundr::ResetLink();
    noyesbox::Reset();
    prodtables::Reset();
    QZQZ::Reset();
    vbdat::Reset();
    serial::UnplugAll();
    auto& app = s.app();
    auto& sim = s.Make<controllersim::Simulator>([&app] { return app.NowMs() / 1000.0; });
    auto& model = s.Make<controllersim::ProductionModel>(sim);
    // The model is built on the simulator and then handed back to it by pointer; the session makes
    // both.
    sim.SetModel(&model);
    // These two store texts are written after the resets above, which could otherwise clear them,
    // and before any screen is shown.
    QZQZ::PutStoreText(44, 1, "1");
    QZQZ::PutStoreText(44, 6, "5");
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(sim));
    s.AtEnd([] {
      noyesbox::Reset();
      lundr::ResetMainScreen();
      lundr::ResetLink();
      serial::UnplugAll();
    });
  };
  p.screens.push_back({"QZAD5X2", [](Session& s) -> forms::Form* {
                         QZAD5X2& f = lundr::MainScreen();
                         f.Show();
                         // The screen runs first and the table values are written afterwards, so
                         // its start-up cannot overwrite them.
                         s.Run(100);
                         // The two-unit machine running its tanks' stirrers (389 s left) with
                         // both tanks filled, as the next tick shows it.
                         auto& t = prodtables::T();
                         t.MachineMode = 2;
                         for (int k : {14, 27}) {
                           // Each output gets a length of 400 and a start 11 seconds ago, which
                           // leaves 400 - 11 = 389. The start is kept in the same table, at the
                           // output's index plus the start offset.
                           t.OutputTableB[static_cast<size_t>(k)] = 400;
                           t.OutputTableB[static_cast<size_t>(t.OutputStartOffsetB + k)] = prodtables::Now() - 11;
                         }
                         t.TankReference = {1000, 1000};
                         t.BalanceTable[30] = 998.88f;
                         t.BalanceTable[50] = 998.88f;
                         // The tick is called directly, so the values just written are shown
                         // without waiting for the timer.
                         f.Timer1.Tick();
                         return &f;
                       }});
  AddProductionPanelScreens(p);
  // A question of the homing search with its countdown.
  AddHeldBucketScreen(p);
  p.screens.push_back({"noyes", [](Session& s) -> forms::Form* {
                         noyesbox::MessageBoxString() = "1100125000" + noyesbox::CatalogueText(1123);
                         noyes& box = noyesbox::Box();
                         box.Show();
                         s.Run(100);
                         return &box;
                       }});
  AddProductionOperationScreens(p);
  AddProductionSetupScreens(p);
  return p;
}

}  // namespace screens
