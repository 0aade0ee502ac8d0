// kelvb: the stock-solution machine. Its main screen QZKELVB lives for the whole run and loads
// the hidden controller link window.
#include "platform/qtview/qtview.h"
#include "stockmachine/QZKELVB.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  QZKELVB& main = MainScreen();
  main.Show();
  return app.Run();
}
