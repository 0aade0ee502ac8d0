// tarv: the console's main screen on the simulated controller, and every screen it opens.
#include "console/PP01.h"
#include "console/PP03.h"
#include "console/PP03_windows.h"
#include "console/consolescreens.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/pp10b.h"
#include "console/pp10c.h"
#include "common/vbdat.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/simdevice.h"
#include "tools/screens/screens.h"

namespace screens {

namespace {

PP01* g_main = nullptr;

// A screen the main screen opens by name.
Screen Opened(const std::string& name) {
  return {name, [name](Session&) {
            consolescreens::Show(name);
            return consolescreens::Find(name);
          }};
}

// A window of the dispensing screen.
Screen FromDispensing(const std::string& name) {
  return {name, [name](Session& s) {
            consolescreens::Show("PP03");
            auto* pp03 = static_cast<PP03*>(consolescreens::Find("PP03"));
            forms::Form& f = pp03->Window(name);
            f.Show();
            return &f;
          }};
}

}  // namespace

Program ConsoleScreens() {
  Program p{"tarv"};
  p.setUp = [](Session& s) {
    consoletables::Reset();
    plsdat::Reset();
    vbdat::Reset();
    consolescreens::Reset();
    serial::UnplugAll();
    auto& app = s.app();
    auto& sim = s.Make<controllersim::Simulator>([&app] { return app.NowMs() / 1000.0; });
    for (int a = 1; a <= 4; ++a) sim.SetAxisPosition(a, 0);
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(sim));
    for (int port : {2, 3}) serial::Plug(port, std::make_shared<serial::FakePort>());
    s.AtEnd([] {
      consolescreens::Reset();
      g_main = nullptr;
    });
    auto& main = s.Make<PP01>();
    g_main = &main;
    main.Show();
    s.WaitUntil([] { return consoletables::T().HomingStep == 0; }, 5000);
    s.AtEnd([] { serial::UnplugAll(); });
  };
  p.screens.push_back({"PP01", [](Session&) -> forms::Form* {
                         g_main->Show();
                         return g_main;
                       }});
  for (const char* n : {"PP03", "PP09", "pp04", "pp05", "PP06", "PP08", "PP95", "PP120B", "ppw7", "pp10", "tres", "PP11"})
    p.screens.push_back(Opened(n));
  for (const char* n : {"PP02", "DD120", "PP67"}) p.screens.push_back(FromDispensing(n));
  p.screens.push_back({"ddadd", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<ddadd>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"pp10b", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<pp10b>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"pp10c", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<pp10c>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"StandIn", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<consolescreens::StandIn>("PP99");
                         f.Show();
                         return &f;
                       }});
  return p;
}

}  // namespace screens
