// tarv: the drip-dispensing console. Its main screen PP01 lives for the whole run.
#include <cstdio>
#include <string>

#include "console/PP01.h"
#include "platform/launch/launch.h"
#include "console/pp10print.h"
#include "platform/print/print.h"
#include "platform/qtview/qtview.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  // One console per data root: a second one would take over the first one's machine lines.
  if (!launch::HoldInstanceLock("tarv")) {
    const std::string text = launch::AlreadyRunningText("tarv");
    std::fprintf(stderr, "%s\n", text.c_str());
    forms::MsgBox(text, forms::vbOKOnly | forms::vbExclamation, "tarv");
    return 1;
  }
  pp10print::SetPrinter(&print::Printer());
  PP01 main;
  main.Show();
  return app.Run();
}
