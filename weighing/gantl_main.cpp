// gantl: the weighing and stock-solution station. Its main screen QZ06B lives for the whole run
// and loads the hidden link form.
#include <cstdio>
#include <string>

#include "platform/launch/launch.h"
#include "platform/qtview/qtview.h"
#include "weighing/QZ06B.h"

using namespace gantl;  // the station's forms and their accessors

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  // One station program per data root: a second one would take over the first one's line.
  if (!launch::HoldInstanceLock("gantl")) {
    const std::string text = launch::AlreadyRunningText("gantl");
    std::fprintf(stderr, "%s\n", text.c_str());
    forms::MsgBox(text, forms::vbOKOnly | forms::vbExclamation, "gantl");
    return 1;
  }
  MainScreen().Show();
  return app.Run();
}
