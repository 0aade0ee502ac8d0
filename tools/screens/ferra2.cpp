// ferra_2: the two-unit production machine's panel on its simulated controller, and its common
// message box (no timer, alarm pattern 1).
#include "common/vbdat.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "production/PLCINPUT.h"
#include "production/QZAD5X4.h"
#include "production/QZAD5X5B.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/prodtables.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/productionmodel.h"
#include "tools/controllersim/simdevice.h"
#include "tools/prepare/stations.h"
#include "tools/screens/screens.h"

namespace screens {

// Sets up the two-unit panel against a simulated controller and lists its screens. setUp first
// clears the shared state, then sets the line and start data, and last plugs in the simulator. The
// screens use the program's own shared forms instead of making new ones in the session, so the end
// step has to reset them too.
Program Ferra2Screens() {
  Program p;
  p.name = "ferra_2";
  p.setUp = [](Session& s) {
    ferra2::ResetPanel();
    lundr::ResetLink();
    noyesbox::Reset();
    prodtables::Reset();
    QZQZ::Reset();
    vbdat::Reset();
    serial::UnplugAll();
    // These follow QZQZ::Reset, which would otherwise undo them.
    QZQZ::G().LineNumber = 2;
    QZQZ::G().UnitBaseFolder = QZQZ::kUnitBaseFolder;
    std::vector<std::string> added;
    // The call needs a list to fill, but its contents are not used here.
    prepare::AddFerra2StartData(added);
    auto& app = s.app();
    auto& sim = s.Make<controllersim::Simulator>([&app] { return app.NowMs() / 1000.0; });
    controllersim::ProductionModel::Settings settings;
    settings.twoUnit = true;
    settings.balances = 3;
    auto& model = s.Make<controllersim::ProductionModel>(sim, settings);
    // The model is built on the simulator and then handed back to it, so the two refer to each
    // other; this is done before the port is plugged in.
    sim.SetModel(&model);
    serial::Plug(4, std::make_shared<controllersim::SimDevice>(sim));
    // The message box and panel are reset while the port is still plugged in, and the shared QZQZ
    // state goes last.
    s.AtEnd([] {
      noyesbox::Reset();
      ferra2::ResetPanel();
      lundr::ResetLink();
      serial::UnplugAll();
      QZQZ::Reset();
    });
  };
  p.screens.push_back({"QZAD5X5B", [](Session& s) -> forms::Form* {
                         ferra2::Panel().Show();
                         // Gives the panel's timers a moment to fill in the display before it is
                         // returned.
                         s.Run(100);
                         return &ferra2::Panel();
                       }});
  // The delivery sequence screen of line 2, restored from its minimised start, with its "end"
  // button.
  p.screens.push_back({"QZAD5X4", [](Session& s) -> forms::Form* {
                         QZAD5X4& f = ferra2::DeliveryScreen();
                         f.SetWindowState(0);
                         f.Show();
                         s.Run(100);
                         return &f;
                       }});
  AddHeldBucketScreen(p);
  p.screens.push_back({"noyes", [](Session& s) -> forms::Form* {
                         // The message string is set before the box is fetched and shown, so the
                         // box finds its text and options ready.
                         noyesbox::MessageBoxString() = "0011121000" + noyesbox::CatalogueText(1145);
                         noyes& box = noyesbox::Box();
                         box.Show();
                         s.Run(100);
                         return &box;
                       }});
  return p;
}

}  // namespace screens
