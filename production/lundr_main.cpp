// lundr: the production dissolving and delivery machine. Its main screen QZAD5X2 lives for
// the whole run and loads the hidden controller window.
#include "platform/qtview/qtview.h"
#include "production/QZAD5X2.h"
#include "production/masterdata/masterforms.h"
#include "production/opsdoors.h"
#include "production/prodsetup.h"
#include "production/setup/setupscreens.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  lundr::InstallRecipeScreens();
  prodsetup::InstallDoors();
  cfgkit::RegisterScreens();
  opsdoors::D().MachineSetup = [] { cfgkit::ShowScreen("QZ09C"); };
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  return app.Run();
}
