// The built programs whose forms the layout test and the screenshots go through. A program
// built later adds its registry function here, one line each (and a file of its own beside
// this one). Programs that cannot be linked with these go to registry_stations.cpp.
#include "tools/screens/screens.h"

namespace screens {

std::vector<Program> Programs() {
  return {
      HubScreens(),
      ConsoleScreens(),
      CardPrinterScreens(),
      ParameterEditorScreens(),
      TicketServerScreens(),
      SheetPrinterScreens(),
      DeviceTableScreens(),
      PortTesterScreens(),
      RobotScreens(),
      SampleSetScreens(),
      AtlasScreens(),
      StockMachineScreens(),
      SecondStockMachineScreens(),
      ProductionScreens(),
      ProductionRecipeScreens(),
      Ferra2Screens(),
      ColorQcScreens(),
      SorbiScreens(),
      WeighingStationScreens(),
  };
}

}  // namespace screens
