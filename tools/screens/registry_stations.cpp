// The second set: programs whose modules share names with the lab programs' (the history
// browser's W901 with the stock-solution machine's, the valve tool's adppdat with the hub's), so
// that they are linked into a screenshot tool and a layout test of their own. One line each.
#include "tools/screens/screens.h"

namespace screens {

std::vector<Program> Programs() {
  return {
      HistoryBrowserScreens(),
      ValveCalibrationScreens(),
  };
}

}  // namespace screens
