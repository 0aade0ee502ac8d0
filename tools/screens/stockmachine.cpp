// kelvb and kelv: the stock-solution machine's main screen on its station root with the
// simulated machine, and every window it and its manual panel open. kelv lists the windows
// that its build shows otherwise (main screen, manual panel, coordinates, turntables).
#include "common/stockfiles/W901.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "stockmachine/AD2007E.h"
#include "stockmachine/KELVB.h"
#include "stockmachine/KELVC.h"
#include "stockmachine/KELVD.h"
#include "stockmachine/KELVF.h"
#include "stockmachine/KELVG.h"
#include "stockmachine/KELVH.h"
#include "stockmachine/PLC09B.h"
#include "stockmachine/QZKELVA.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/simdevice.h"
#include "tools/controllersim/stockmodel.h"
#include "tools/prepare/stations.h"
#include "tools/screens/screens.h"

namespace screens {

namespace {

// Builds two programs from one set of helpers that differ in the build they select and the windows
// they list. The set-up function puts the globals, the station root and a simulated machine on
// port 1 in place, then shows the main screen; the show functions open further windows on that
// state. Drop takes the windows, link and ports down again, both before a set-up and at the end of
// a session.
void Drop() {
  kelvbwindows::Reset();
  ResetMainScreen();
  ResetLink();
  serial::UnplugAll();
  stockbuild::Set(stockbuild::Build::kelvb);
}

// Only returns the function, so listing the programs changes no globals; the work happens when the
// runner calls it with a session.
std::function<void(Session&)> SetUp(stockbuild::Build build) {
  return [build](Session& s) {
    // Selected before the next line, which takes the station folder from the current build.
    stockbuild::Set(build);
    files::SetRoot(s.root() / prepare::StationFolder(stockbuild::P().program));
    W901::Reset();
    machinetables::Reset();
    kelvbmain::Reset();
    vbdat::Reset();
    Drop();
    // Drop has just gone back to kelvb, so the build is chosen again; without this a kelv set-up
    // would go on as kelvb.
    stockbuild::Set(build);
    auto& app = s.app();
    // The simulator's clock is the application's, turned from milliseconds to seconds: 2500 gives
    // 2.5.
    auto& sim = s.Make<controllersim::Simulator>([&app] { return app.NowMs() / 1000.0; });
    auto& model = s.Make<controllersim::StockModel>(sim);
    sim.SetModel(&model);
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(sim));
    // Runs while the simulator and its model still exist, so the port is unplugged before they are
    // destroyed.
    s.AtEnd([] { Drop(); });
    MainScreen().Show();
    s.Run(300);
  };
}

Screen Main() {
  return {"QZKELVB", [](Session&) -> forms::Form* {
            QZKELVB& m = MainScreen();
            m.Show();
            return &m;
          }};
}

Screen Panel() {
  return {"QZKELVA", [](Session& s) -> forms::Form* {
            kelvbwindows::ShowManualPanel();
            s.Run(100);
            return kelvbwindows::ManualPanel();
          }};
}

// A set-up window of the manual panel by its button.
template <class F>
Screen Setup(const char* name, int button, F* (*get)()) {
  // The getter is called only after the window was opened and had 100 ms to run, so it is asked
  // for the form that is there then.
  return {name, [button, get](Session& s) -> forms::Form* {
            kelvbwindows::ShowSetupWindow(button);
            s.Run(100);
            return get();
          }};
}

}  // namespace

Program StockMachineScreens() {
  Program p;
  p.name = "kelvb";
  p.setUp = SetUp(stockbuild::Build::kelvb);
  p.screens.push_back(Main());
  p.screens.push_back(Panel());
  p.screens.push_back(Setup("KELVD", 4, &kelvbwindows::TurntablePositions));
  p.screens.push_back(Setup("KELVG", 5, &kelvbwindows::Places));
  p.screens.push_back(Setup("KELVH", 6, &kelvbwindows::BottleData));
  p.screens.push_back(Setup("KELVB", 7, &kelvbwindows::PreparedSolutions));
  p.screens.push_back(Setup("KELVF", 8, &kelvbwindows::Calibration));
  p.screens.push_back({"KELVC", [](Session& s) -> forms::Form* {
                         kelvbwindows::ShowSettings();
                         s.Run(100);
                         return kelvbwindows::Settings();
                       }});
  // The job sheet of the first sample job (it closes at once without a job).
  p.screens.push_back({"AD2007E", [](Session& s) -> forms::Form* {
                         // ShowJobSheet takes no argument, so the record is chosen in the shared
                         // globals before the call.
                         kelvbmain::G().SheetRecord = 1;
                         kelvbwindows::ShowJobSheet();
                         s.Run(100);
                         return kelvbwindows::JobSheet();
                       }});
  p.screens.push_back({"QZKELVD", [](Session& s) -> forms::Form* {
                         kelvbwindows::ShowLogViewer();
                         s.Run(100);
                         return kelvbwindows::LogViewer();
                       }});
  return p;
}

// The screen names repeat those of kelvb; the program name keeps the pictures apart, as in
// kelvb-KELVD.png and kelv-KELVD.png.
Program SecondStockMachineScreens() {
  Program p;
  p.name = "kelv";
  p.setUp = SetUp(stockbuild::Build::kelv);
  p.screens.push_back(Main());
  p.screens.push_back(Panel());
  p.screens.push_back(Setup("KELVD", 4, &kelvbwindows::TurntablePositions));
  p.screens.push_back(Setup("KELVG", 5, &kelvbwindows::Places));
  return p;
}

}  // namespace screens
