// Start data of the two-unit production machine's station root (ferra_2, line 2), in its unit
// folder D:\di2zi2\DATM: the panel's settings (store 21: the controller on COM 4 in row 38,
// axis-1 stations at 1000 and 3000 as the simulated machine has them, the suction pipe's
// working depth, the axis-3 and axis-4 coordinates of the positions, drain position 15, every
// position enabled; the station of element 9 at 1000, where the suction pipe stands over the
// bucket on balance 2), the four stepper axes (store 11), the three balances (store 22), the
// metering valves at 30 g/s as the simulated valves give (store 34) and the machine settings
// (store 44: periodic re-runs on, the alarm channel quiet). Each file only when it is missing.
#include <string>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"

namespace prepare {

namespace {

constexpr const char* kStores = "D:\\di2zi2\\DATM\\";

std::string PanelSettings() {
  std::vector<std::pair<int, std::string>> v = {{1, "100"}, {2, "1500"}, {3, "1000"}, {4, "3000"},
                                                 {99, "151"}, {100, "00"}, {101, "111111111111111"}};
  for (int n = 1; n <= 18; ++n) {
    v.push_back({4 + n, std::to_string(1000 * n)});
    if (n != 16 && n != 17) v.push_back({22 + n, std::to_string(500 + 500 * n)});
  }
  v.push_back({38, "4"});   // position 16's field: the controller port
  v.push_back({39, "15"});  // position 17's field: the drain position
  return ProductionStore(100, v);
}

std::string Axes() {
  std::vector<std::pair<int, std::string>> v;
  for (int k = 1; k <= 4; ++k) {
    const int base = (k - 1) * 10;
    v.push_back({base + 1, "3000"});   // move speed, steps/s
    v.push_back({base + 2, "500"});    // search speed
    v.push_back({base + 4, "10"});     // speed setting
    v.push_back({base + 5, "20000"});  // travel
  }
  return ProductionStore(160, v);
}

std::string Balances() {
  std::vector<std::pair<int, std::string>> v;
  for (int j = 1; j <= 3; ++j) {
    const int base = (j - 1) * 10;
    v.push_back({base + 1, "0.5"});
    v.push_back({base + 2, "1"});
    v.push_back({base + 4, j == 3 ? "2" : "1"});
    v.push_back({base + 5, "0.2"});
    v.push_back({base + 6, "1"});
    v.push_back({base + 7, "5"});
    v.push_back({base + 8, "0.5"});
    v.push_back({base + 9, "0.02"});
  }
  return ProductionStore(160, v);
}

std::string Valves() {
  std::vector<std::pair<int, std::string>> v;
  for (int k = 1; k <= 12; ++k) {
    const int base = (k - 1) * 10;
    v.push_back({base + 1, "10"});
    v.push_back({base + 2, "300"});
    v.push_back({base + 5, "0.9"});
    v.push_back({base + 9, "0"});
    v.push_back({base + 10, "1800"});
  }
  return ProductionStore(50, v);
}

std::string MachineSettings() { return ProductionStore(100, {{13, "1"}, {25, "-1"}, {26, "0"}, {27, "0"}}); }

}  // namespace

bool AddFerra2StartData(std::vector<std::string>& added) {
  for (const char* folder : {"D:\\QZ2013\\vbpp", "D:\\di2zi\\DAT", "D:\\di2zi\\DATM", "D:\\di2zi\\DATa", "D:\\di2zi\\DAT2",
                             "D:\\di2zi\\DAT3", "D:\\di2zi2\\DAT", "D:\\di2zi2\\DATM", "D:\\di2zi2\\DATa", "D:\\di2zi2\\DAT2",
                             "D:\\di2zi2\\DAT3"})
    files::MkDir(folder);
  const std::string d = kStores;
  bool ok = WriteWhenMissing((d + "No.2_22.DAT").c_str(), PanelSettings(), added);
  ok = WriteWhenMissing((d + "No.2_12.DAT").c_str(), Axes(), added) && ok;
  ok = WriteWhenMissing((d + "No.2_23.DAT").c_str(), Balances(), added) && ok;
  ok = WriteWhenMissing((d + "No.2_35.DAT").c_str(), Valves(), added) && ok;
  ok = WriteWhenMissing((d + "No.2_45.DAT").c_str(), MachineSettings(), added) && ok;
  return ok;
}

}  // namespace prepare
