// kelvb: the stock-solution machine. Its main screen QZKELVB lives for the whole run and loads
// the hidden controller link window.
#include <cstdio>
#include <string>

#include "platform/launch/launch.h"
#include "platform/qtview/qtview.h"
#include "stockmachine/QZKELVB.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  // One stock-solution program per station root: a second one would drive the same machine
  // and run a second job cycle over the station's files.
  if (!launch::HoldInstanceLock("kelvb")) {
    const std::string text = launch::AlreadyRunningText("kelvb");
    std::fprintf(stderr, "%s\n", text.c_str());
    forms::MsgBox(text, forms::vbOKOnly | forms::vbExclamation, "kelvb");
    return 1;
  }
  QZKELVB& main = MainScreen();
  main.Show();
  return app.Run();
}
