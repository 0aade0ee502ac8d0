// hadr: the serial reading-device table tool, on unplugged (silent) lines.
#include "platform/serial/serial.h"
#include "service/hadr/HADR.h"
#include "tools/screens/screens.h"

namespace screens {

// Builds the entry for the device table tool: the set-up clears the serial lines, gives ports 1 to
// 8 a separate fake port each, and unplugs them at the end; its screen is a new form.
Program DeviceTableScreens() {
  Program p;
  p.name = "hadr";
  p.setUp = [](Session& s) {
    serial::UnplugAll();
    for (int port = 1; port <= 8; ++port) serial::Plug(port, std::make_shared<serial::FakePort>());
    s.AtEnd([] { serial::UnplugAll(); });
  };
  p.screens.push_back({"HADR", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<HADR>();
                         f.Show();
                         return &f;
                       }});
  return p;
}

}  // namespace screens
