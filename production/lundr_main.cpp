// lundr: the production dissolving and delivery machine. Its main screen QZAD5X2 lives for
// the whole run and loads the hidden controller window.
#include "platform/qtview/qtview.h"
#include "production/QZAD5X2.h"
#include "production/setup/setupscreens.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  cfgkit::RegisterScreens();
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  return app.Run();
}
