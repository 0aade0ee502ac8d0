// kelv: the second build of the stock-solution machine. The same main screen and windows as
// kelvb, on its own machine's link: slower moves, the balances read from register 180, longer
// step times of the seat cycles and carriage transfers.
#include <cstdio>
#include <string>

#include "platform/launch/launch.h"
#include "platform/qtview/qtview.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/stockbuild.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  // One stock-solution program per station root: a second one would drive the same machine
  // and run a second job cycle over the station's files.
  if (!launch::HoldInstanceLock("kelv")) {
    const std::string text = launch::AlreadyRunningText("kelv");
    std::fprintf(stderr, "%s\n", text.c_str());
    forms::MsgBox(text, forms::vbOKOnly | forms::vbExclamation, "kelv");
    return 1;
  }
  stockbuild::Set(stockbuild::Build::kelv);
  QZKELVB& main = MainScreen();
  main.Show();
  return app.Run();
}
