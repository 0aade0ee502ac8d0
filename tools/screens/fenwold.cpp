// fenwold: the serial-port tester's start window and the three testers it opens.
#include "platform/serial/serial.h"
#include "service/fenwold/SVV1.h"
#include "service/fenwold/fenwold.h"
#include "tools/screens/screens.h"

namespace screens {

namespace {
// Makes a form of type F in the session, shows it and hands it back; the session keeps ownership.
template <class F>
Screen Plain(const std::string& name) {
  return {name, [](Session& s) -> forms::Form* {
            auto& f = s.Make<F>();
            f.Show();
            return &f;
          }};
}
}  // namespace

// Every tester starts from reset shared state with fake ports on 1 to 8, so no real serial
// hardware is needed. Unplugging before and after keeps ports from leaking between programs.
Program PortTesterScreens() {
  Program p;
  p.name = "fenwold";
  p.setUp = [](Session& s) {
    SVV1::Reset();
    serial::UnplugAll();
    for (int port = 1; port <= 8; ++port) serial::Plug(port, std::make_shared<serial::FakePort>());
    s.AtEnd([] { serial::UnplugAll(); });
  };
  p.screens.push_back(Plain<fenwold::comppp>("comppp"));
  p.screens.push_back(Plain<fenwold::mosk600>("mosk600"));
  p.screens.push_back(Plain<fenwold::mosk600b>("mosk600b"));
  p.screens.push_back(Plain<fenwold::mosk600c>("mosk600c"));
  return p;
}

}  // namespace screens
