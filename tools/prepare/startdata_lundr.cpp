// Start data of the production machine's station root: the machine configuration (store 44:
// the controller on COM1, five balances, the machine with the pipe map, 9 pipes and 2 buffer
// buckets), the stepper axes (store 11), the manual-control settings with every position
// enabled and the stations of axis 1 at the simulated machine's 1000 and 3000 (store 21), the balances (store 22), the metering ports (store 34, 30 g/s each as
// the simulated valves give), the hole coordinates (store 57: a 1000-step grid), the bucket,
// drain and rest holes (store 88), the pipes at their park positions (xyz0.DAT) and a
// chemical master whose first rows stand at stations 1..6. Each file is written only when it
// is missing.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/prodrecords.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"

namespace prepare {

std::string ProductionStore(int rows, const std::vector<std::pair<int, std::string>>& values) {
  std::string bytes(static_cast<size_t>(rows) * 20, ' ');
  for (const auto& [row, v] : values) {
    if (static_cast<size_t>(row) * 20 > bytes.size()) bytes.resize(static_cast<size_t>(row) * 20, ' ');
    const std::string cp = text::ToCp950(v).substr(0, 20);
    bytes.replace(static_cast<size_t>(row - 1) * 20, cp.size(), cp);
  }
  return bytes;
}

namespace {

constexpr const char* kStores = "D:\\di2zi\\DATM\\";

std::string Store(int rows, const std::vector<std::pair<int, std::string>>& values) { return ProductionStore(rows, values); }

std::string MachineConfig() {
  return Store(100, {{1, "1"}, {4, "7"}, {5, "12"}, {6, "5"}, {7, "44"}, {8, "2"}, {10, "AD"}, {11, "1"},
                     {12, "12"}, {13, "0"}, {14, "60"}, {15, "2"}, {17, "90"}, {18, "150"}, {22, "15"},
                     {24, "9"}, {25, "0"}, {26, "0"}, {27, "0"}, {44, "500"}, {45, "760"}, {46, "970"}, {47, "2"}});
}

std::string Axes() {
  std::vector<std::pair<int, std::string>> v;
  for (int k = 1; k <= 7; ++k) {
    const int base = (k - 1) * 10;
    v.push_back({base + 1, "3000"});   // top speed, steps/s
    v.push_back({base + 2, "500"});    // lowest speed
    v.push_back({base + 3, "0"});
    v.push_back({base + 4, "10"});     // acceleration
    v.push_back({base + 5, "20000"});  // travel
  }
  return Store(160, v);
}

// Rows 3 and 4: metering positions 1 and 2 of the carriage (axis 1) at the simulated
// machine's stations 1000 and 3000; row 2 the suction pipe's lowered position.
std::string ManualSettings() {
  std::vector<std::pair<int, std::string>> v = {{2, "5000"}, {3, "1000"}, {4, "3000"}, {100, "00"}, {101, "111111111111111"}};
  for (int n = 1; n <= 18; ++n) {
    v.push_back({4 + n, std::to_string(1000 * n)});
    v.push_back({22 + n, std::to_string(500 + 500 * n)});
  }
  return Store(100, v);
}

std::string Balances() {
  std::vector<std::pair<int, std::string>> v;
  for (int j = 1; j <= 5; ++j) {
    const int base = (j - 1) * 10;
    const bool fine = j == 3 || j == 5;
    v.push_back({base + 1, "0.5"});
    v.push_back({base + 2, "1"});
    v.push_back({base + 4, fine ? "2" : "1"});
    v.push_back({base + 5, "0.2"});
    v.push_back({base + 6, "1"});
    v.push_back({base + 7, "5"});
    v.push_back({base + 8, "5"});
    v.push_back({base + 9, "0.02"});
  }
  return Store(160, v);
}

std::string MeteringPorts() {
  std::vector<std::pair<int, std::string>> v;
  for (int p = 1; p <= 12; ++p) {
    const int base = (p - 1) * 10;
    v.push_back({base + 1, "10"});
    v.push_back({base + 2, "300"});
    v.push_back({base + 5, "0.9"});
    v.push_back({base + 9, "0"});
    v.push_back({base + 10, "1800"});
  }
  return Store(120, v);
}

// Hole h of the 13 x 13 grid (numbered down each column) at X = 1000 c, Y = 1000 r, Z 900;
// the extra positions 170..181 above and below the field.
std::string HoleCoordinates() {
  std::vector<std::pair<int, std::string>> v;
  auto xyz = [](int x, int y, int z) {
    char row[24];
    std::snprintf(row, sizeof row, "%6d%6d%6d", x, y, z);
    return std::string(row);
  };
  for (int h = 1; h <= 169; ++h) {
    const int c = (h - 1) / 13 + 1, r = (h - 1) % 13 + 1;
    v.push_back({h, xyz(1000 * c, 1000 * r, 900)});
  }
  const int extra[12][2] = {{1, -1}, {27, -1}, {66, -1}, {13, 1}, {39, 1}, {78, 1}, {157, -1}, {131, -1}, {92, -1}, {169, 1}, {143, 1}, {104, 1}};
  for (int i = 0; i < 12; ++i) {
    const int h = extra[i][0], c = (h - 1) / 13 + 1, r = (h - 1) % 13 + 1;
    v.push_back({170 + i, xyz(1000 * c, extra[i][1] < 0 ? 200 : 1000 * r + 800, 900)});
  }
  v.push_back({182, "   100   300"});
  for (int k = 1; k <= 12; ++k) {
    v.push_back({200 + k, "     0     0     0"});
    v.push_back({220 + k, "     0     0"});
  }
  return Store(232, v);
}

// Buckets 1 and 2 at holes 7 and 163, the pipes' rest holes. A bucket's second place is where
// its own pipe stands aside while the spare pipe serves the bucket: the park positions 170 and
// 171 of pipes 1 and 2, from which the spare pipe's arm passes clear of theirs.
std::string WashSettings() {
  std::vector<std::pair<int, std::string>> v = {{97, "7"}, {98, "163"}, {73, "170"}, {74, "171"}};
  const int rest[13] = {0, 14, 40, 66, 92, 144, 118, 104, 156, 3, 160, 0, 0};
  for (int k = 1; k <= 10; ++k) v.push_back({84 + k, std::to_string(rest[k])});
  return Store(108, v);
}

// Pipe k stands at its park position.
std::string PipeHoles() {
  const int park[13] = {0, 170, 171, 173, 174, 176, 177, 180, 179, 172, 178, 173, 179};
  std::string bytes(400, '\0');
  for (int k = 1; k <= 9; ++k) {
    bytes[static_cast<size_t>(2 * (k - 1))] = static_cast<char>(park[k] & 0xFF);
    bytes[static_cast<size_t>(2 * (k - 1) + 1)] = static_cast<char>(park[k] >> 8);
  }
  return bytes;
}

std::string ChemicalMaster() {
  struct Chemical {
    const char* code;
    const char* name;
    float concentration;
    const char* unit;
    const char* type;
  } chemicals[] = {
      {"R-101", "活性紅 Reactive red", 20, "%", "D"},   {"Y-102", "活性黃 Reactive yellow", 20, "%", "D"},
      {"B-103", "活性藍 Reactive blue", 20, "%", "D"},  {"NACL", "元明粉 Salt", 100, "g", "A"},
      {"SODA", "純鹼 Soda ash", 100, "g", "A"},         {"LEV", "勻染劑 Levelling agent", 50, "%", "A"},
  };
  std::string bytes;
  for (int r = 1; r <= 600; ++r) {
    prodrecords::ChemicalMasterRecord rec;
    if (r <= 6) {
      const auto& c = chemicals[r - 1];
      rec.SetCode(c.code);
      rec.SetName(c.name);
      rec.SetConcentration(c.concentration);
      rec.SetUnit(c.unit);
      rec.SetType(c.type);
      rec.SetStation(static_cast<int16_t>(r));
    }
    bytes.append(reinterpret_cast<const char*>(rec.data()), rec.kLength);
  }
  return bytes;
}

}  // namespace

bool AddLundrStartData(std::vector<std::string>& added) {
  const std::string d = kStores;
  for (const char* folder : {"D:\\QZ2013\\vbpp", "D:\\di2zi\\DAT", "D:\\di2zi\\DATM", "D:\\di2zi\\DATa", "D:\\di2zi\\DAT2", "D:\\di2zi\\DAT3"})
    files::MkDir(folder);
  bool ok = WriteWhenMissing((d + "No.1_45.DAT").c_str(), MachineConfig(), added);
  ok = WriteWhenMissing((d + "No.1_12.DAT").c_str(), Axes(), added) && ok;
  ok = WriteWhenMissing((d + "No.1_22.DAT").c_str(), ManualSettings(), added) && ok;
  ok = WriteWhenMissing((d + "No.1_23.DAT").c_str(), Balances(), added) && ok;
  ok = WriteWhenMissing((d + "No.1_35.DAT").c_str(), MeteringPorts(), added) && ok;
  ok = WriteWhenMissing((d + "No.1_58.DAT").c_str(), HoleCoordinates(), added) && ok;
  ok = WriteWhenMissing((d + "No.1_89.DAT").c_str(), WashSettings(), added) && ok;
  ok = WriteWhenMissing((d + "xyz0.DAT").c_str(), PipeHoles(), added) && ok;
  ok = WriteWhenMissing((d + "Thhzz.dat").c_str(), ChemicalMaster(), added) && ok;
  ok = AddLundrOperationData(added) && ok;
  ok = AddLundrUsageStartData(added) && ok;
  return ok;
}

}  // namespace prepare
