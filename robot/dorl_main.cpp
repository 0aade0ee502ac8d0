// dorl: the drip-dispensing robot. Its main screen NEWQZAD lives for the whole run.
#include <cstdio>
#include <string>

#include "platform/launch/launch.h"
#include "platform/qtview/qtview.h"
#include "robot/NEWQZAD.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  // One robot program per data root: a second one would find the controller's port taken and
  // the seats' record in use.
  if (!launch::HoldInstanceLock("dorl")) {
    const std::string text = launch::AlreadyRunningText("dorl");
    std::fprintf(stderr, "%s\n", text.c_str());
    forms::MsgBox(text, forms::vbOKOnly | forms::vbExclamation, "dorl");
    return 1;
  }
  NEWQZAD main;
  main.Show();
  return app.Run();
}
