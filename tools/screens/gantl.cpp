// gantl: the weighing station's main screen on its station root and the simulated station, the
// start data's queued job shown, and every screen it opens.
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/simdevice.h"
#include "tools/controllersim/stationmodel.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"
#include "tools/screens/screens.h"
#include "weighing/GANTLA.h"
#include "weighing/GANTLB.h"
#include "weighing/LIST123.h"
#include "weighing/QZ06B.h"
#include "weighing/TTBB01.h"
#include "weighing/TTBB02.h"
#include "weighing/a2006dat.h"
#include "weighing/gantltables.h"

using namespace gantl;  // the station's forms and their accessors

namespace screens {

namespace {

// Builds the weighing station's program entry: a set-up that puts the station on a simulated
// controller, then openers that each bring up one form and return it. The forms apart from the
// list are reached through shared accessors, so an opener works on the same main screen the set-up
// has shown. That is why this reset runs both before the set-up and at the session's end: forms,
// link and station data would otherwise carry over into the next session.
void ResetAll() {
  ResetStockScreen();
  ResetManualPanel();
  ResetWeighDialog();
  ResetMainScreen();
  ResetLink();
  gantl::Reset();
}

}  // namespace

Program WeighingStationScreens() {
  Program p;
  p.name = "gantl";
  p.setUp = [](Session& s) {
    ResetAll();
    serial::UnplugAll();
    files::SetRoot(s.root() / prepare::StationFolder("gantl"));
    auto& app = s.app();
    // The simulator takes its time in seconds from the application's own clock, so 2500 ms reads
    // as 2.5, and simulated and screen time advance together.
    auto& sim = s.Make<controllersim::Simulator>([&app] { return app.NowMs() / 1000.0; });
    s.Make<controllersim::StationModel>(sim);
    // The device is plugged in before the main screen is first shown, so the port is already
    // answered when the screen starts running.
    serial::Plug(prepare::kGantlControllerPort, std::make_shared<controllersim::SimDevice>(sim));
    s.AtEnd([] {
      ResetAll();
      serial::UnplugAll();
    });
    MainScreen().Show();
    s.Run(400);
  };
  p.screens.push_back({"QZ06B", [](Session& s) -> forms::Form* {
                         QZ06B& m = MainScreen();
                         m.Show();
                         m.Label14_Click(0);
                         s.Run(200);
                         return &m;
                       }});
  p.screens.push_back({"TTBB01", [](Session& s) -> forms::Form* {
                         auto& w = gantl::G().WeighRequest;
                         // The request is shared data, so it is cleared first and an earlier
                         // request leaves nothing behind; slots 3 and 4 must be set before the
                         // dialog is shown.
                         w.fill(0);
                         w[3] = 10;
                         w[4] = 1;
                         ShowWeighDialog();
                         s.Run(300);
                         return &WeighDialog();
                       }});
  p.screens.push_back({"GANTLB", [](Session& s) -> forms::Form* {
                         ManualPanel().Show();
                         s.Run(200);
                         return &ManualPanel();
                       }});
  p.screens.push_back({"TTBB02", [](Session& s) -> forms::Form* {
                         StockScreen().Show();
                         s.Run(200);
                         return &StockScreen();
                       }});
  p.screens.push_back({"LIST123", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<LIST123>();
                         f.Show();
                         return &f;
                       }});
  return p;
}

}  // namespace screens
