// The station programs and their start data. A station's start-data function lives beside its
// program's other start data in tools/prepare/; one line here makes it part of a prepared line.
#include "tools/prepare/stations.h"

namespace prepare {

bool AddDorlStartData(std::vector<std::string>& added);
bool AddSorbiStartData(std::vector<std::string>& added);
bool AddGantlStartData(std::vector<std::string>& added);

const std::vector<Station>& Stations() {
  static const std::vector<Station> stations = {
      {"kelvb", "\\\\KELVB\\C", AddKelvbStartData},
      // The second build of the stock-solution machine starts from the same data.
      {"kelv", "\\\\KELV\\C", AddKelvbStartData},
      {"dorl", "\\\\DORL\\C", AddDorlStartData},
      {"lundr", "\\\\LUNDR\\C", AddLundrStartData},
      {"sorbi", "\\\\SORBI\\C", AddSorbiStartData},
      {"gantl", "\\\\GANTL\\C", AddGantlStartData},
      {"ferra_2", "\\\\FERRA_2\\C", AddFerra2StartData},
  };
  return stations;
}

std::string StationFolder(const std::string& program) { return "stations/" + program; }

}  // namespace prepare
