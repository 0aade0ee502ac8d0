// tarv: the drip-dispensing console. Its main screen PP01 lives for the whole run.
#include "console/PP01.h"
#include "console/pp10print.h"
#include "platform/print/print.h"
#include "platform/qtview/qtview.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  pp10print::SetPrinter(&print::Printer());
  PP01 main;
  main.Show();
  return app.Run();
}
