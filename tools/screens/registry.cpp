// The built programs whose forms the layout test and the screenshots go through. A program
// built later adds its registry function here (and a file of its own beside this one).
#include "tools/screens/screens.h"

namespace screens {

std::vector<Program> Programs() {
  return {
      HubScreens(),
      ConsoleScreens(),
      CardPrinterScreens(),
      ParameterEditorScreens(),
      SampleSetScreens(),
      AtlasScreens(),
      StockMachineScreens(),
      SecondStockMachineScreens(),
      ProductionScreens(),
      ColorQcScreens(),
      SorbiScreens(),
      WeighingStationScreens(),
  };
}

}  // namespace screens
