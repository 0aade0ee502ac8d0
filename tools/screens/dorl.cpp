// dorl: the drip-dispensing robot's main screen on its station root with the simulated robot
// and balances, and the three screens it opens (shown here without their modal wait).
#include "console/plsdat.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "robot/NEWQZAD.h"
#include "robot/QZAD2.h"
#include "robot/kdaaa.h"
#include "robot/plcne.h"
#include "robot/plsdat.h"
#include "robot/qzad1.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/robotdevice.h"
#include "tools/controllersim/robotmodel.h"
#include "tools/controllersim/simdevice.h"
#include "tools/prepare/stations.h"
#include "tools/screens/screens.h"

namespace screens {

namespace {
// Points at the main form that setUp makes in the session, so the NEWQZAD screen can show that
// same form again instead of making a second one. The session owns the form; the pointer is
// cleared when the session ends.
NEWQZAD* g_robot = nullptr;

// Makes and shows a new form of type F on each call, for screens that need no preparation beyond
// setUp.
template <class F>
Screen Plain(const std::string& name) {
  return {name, [](Session& s) -> forms::Form* {
            auto& f = s.Make<F>();
            f.Show();
            return &f;
          }};
}
}  // namespace

Program RobotScreens() {
  Program p;
  p.name = "dorl";
  p.setUp = [](Session& s) {
    files::SetRoot(s.root() / prepare::StationFolder("dorl"));
    robot::plsdat::Reset();
    robot::plcne::Reset();
    ::plsdat::Reset();
    serial::UnplugAll();
    auto& app = s.app();
    // The simulator takes its time in seconds from the application's millisecond clock, so 2500 ms
    // reads as 2.5.
    auto& sim = s.Make<controllersim::Simulator>([&app] { return app.NowMs() / 1000.0; });
    auto& model = s.Make<controllersim::RobotModel>(sim);
    // The controller and both balances are plugged in before the main form is made, so its
    // start-up finds them on ports 1 to 3. The balances share one model, which works on the same
    // simulator as the controller.
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(sim));
    serial::Plug(2, std::make_shared<controllersim::RobotBalanceDevice>(model, 1));
    serial::Plug(3, std::make_shared<controllersim::RobotBalanceDevice>(model, 2));
    s.AtEnd([] { g_robot = nullptr; });
    auto& main = s.Make<NEWQZAD>();
    g_robot = &main;
    main.Show();
    // Lets the start-up run until both axis values are back at 0, with a limit of 5000, so the
    // screens are not taken halfway through it.
    s.WaitUntil([&main] { return main.Ax(1, 9) == 0 && main.Ax(5, 9) == 0; }, 5000);
    // The timer is stopped before the ports go, so no tick can reach for a port that is already
    // unplugged.
    s.AtEnd([&main] {
      main.Timer1.SetInterval(0);
      serial::UnplugAll();
    });
  };
  p.screens.push_back({"NEWQZAD", [](Session&) -> forms::Form* {
                         g_robot->Show();
                         return g_robot;
                       }});
  p.screens.push_back(Plain<qzad1>("qzad1"));
  p.screens.push_back(Plain<QZAD2>("QZAD2"));
  p.screens.push_back(Plain<kdaaa>("kdaaa"));
  return p;
}

}  // namespace screens
