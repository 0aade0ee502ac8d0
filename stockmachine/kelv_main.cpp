// kelv: the second build of the stock-solution machine. The same main screen and windows as
// kelvb, on its own machine's link: slower moves, the balances read from register 180, longer
// step times of the seat cycles and carriage transfers.
#include "platform/qtview/qtview.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/stockbuild.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  stockbuild::Set(stockbuild::Build::kelv);
  QZKELVB& main = MainScreen();
  main.Show();
  return app.Run();
}
