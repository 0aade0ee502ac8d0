// Start data of a fresh data root: the console's machine parameters, bottle positions and drip
// calibration, the hub's serial device table and a small sample dye master. Each file is written only when it is missing, so an
// installation's own settings and master data always stay as they are.
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/records/dyemaster.h"
#include "common/records/jobrecord.h"
#include "common/records/printlayout.h"
#include "common/records/stocksolution.h"
#include "common/records/machineparam.h"
#include "common/serialdevice.h"
#include "console/plsdat_records.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

namespace prepare {

namespace {

// Machine parameters of a two-balance drip-dispensing machine with its controller on COM1
// and the balances on COM2 and COM3 (number, first field, second field).
struct Parameter {
  int number;
  const char* first;
  const char* second;
};

const Parameter kMachineParameters[] = {
    {1, "1", "1"},          // controller port; second: contact caption 1
    {2, "2", "0"},          // balance 1 port; second: small-drip settle option
    {3, "3", "0"},          // balance 2 port
    {4, "9000", ""},        // travel limits of axes 1..4
    {5, "9000", ""},
    {6, "9000", ""},
    {7, "9000", ""},
    {9, "3", ""},           // least stock amount for a stock bottle
    {11, "650", ""},        // position error limit
    {13, "20", ""},         // stirring minutes
    {14, "1000", "500"},    // maximum / start speed of axes 1..4
    {15, "1000", "500"},
    {16, "1000", "500"},
    {17, "1000", "500"},
    {19, "0", ""},          // no re-sending of moves
    {20, "20", ""},         // cup-present weight
    {21, "1", ""},          // start-speed divisor
    // No idle purge (99): on the simulated machine a purge at a bottle's own place drips into
    // the cups below it, and its seconds of the standard drip bottle would be more than a
    // small line asks for.
    {22, "99", ""},         // idle-purge factor
    {24, "300", "2"},       // deceleration distance / divisor of axes 1..4
    {25, "300", "2"},
    {26, "300", "2"},
    {27, "300", "2"},
    {29, "3", ""},          // water tolerance, per cent
    {32, "300", "-1"},      // drip limit, the most it may be (seconds of valve time a line
                            // may take); a card for every dispensed job
    {33, "800", "800"},     // Y of both carriages at the trays
    {34, "30", ""},         // position tolerance of axes 1..4
    {35, "30", ""},
    {36, "30", ""},
    {37, "30", ""},
    {38, "1000", ""},       // Y park target
    {39, "0", "0"},         // dispensing option / empty-balance limit
    {40, "1111", "2227"},   // balance of trays 1..7, seven trays
    {41, "1000", "1000"},   // X of trays 1..7 for balance 1 / balance 2
    {42, "2000", "2000"},
    {43, "3000", "3000"},
    {44, "4000", "4000"},
    {45, "5000", "5000"},
    {46, "6000", "6000"},
    {47, "7000", "7000"},
    {48, "1", ""},          // drip correction scale
    {51, "0.1", ""},        // over-dose alarm margin, grams
    {52, "3", "10"},        // alarm lengths: dosing / water
    {53, "20", "20"},       // cup offset X / Y of balance 1
    {54, "20", "20"},       // of balance 2
    {55, "0.98", ""},       // clearance ratio of the X moves
    {56, "0", "0"},         // water amount settings
    {57, "1.2", ""},        // extra settle wait
    {58, "3", ""},          // balance history length
    {60, "120", ""},        // bottle positions
    {61, "0.03", ""},       // minimum valve-open time
    {62, "0.02", ""},       // small-pipe stop margin
    {63, "2", "2"},         // machine mode 2, two balances
    {70, "1", ""},          // settle wait at the bottle, seconds
    {72, "19200", "E7"},    // controller line
    {73, "9600", "E71704"}, // balance line: E,7,1, 17 characters, weight from column 4
    {79, "1", ""},          // dye / auxiliary amount factors
    {80, "1", ""},
    {84, "0", ""},          // water mode
    {88, "0000000", ""},    // no tray disabled
};

constexpr long kMachineParameterRecords = 90;  // all that the settings screen shows

std::string MachineParameterFile() {
  std::vector<records::MachineParameterRecord> recs(static_cast<size_t>(kMachineParameterRecords));
  for (const auto& p : kMachineParameters) {
    auto& r = recs[static_cast<size_t>(p.number - 1)];
    r.SetFirst(p.first);
    r.SetSecond(p.second);
  }
  std::string bytes;
  for (const auto& r : recs) bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  return bytes;
}

// Entry 1 is the hub's balance on COM4: 9600,E,7,1, a 17-character line "ST,   12.34 ..."
// whose weight is the 9 characters three places after "ST,", two decimals.
std::string SerialDeviceTable() {
  records::SerialDeviceRecord r;
  r.SetBaud(9600);
  r.SetParity("E");
  r.SetDataBits("7");
  r.SetStopBits("1");
  r.SetReplyLength("17");
  r.SetSearchText("ST,");
  r.SetValueOffset("3");
  r.SetValueLength("9");
  r.SetDecimals("2");
  r.SetPort(std::to_string(kHubBalancePort));
  r.SetName("配方室天平");
  r.SetFlag(0);
  return std::string(reinterpret_cast<const char*>(r.data()), r.kLength);
}

// The line's sample dyes and auxiliaries, each with the lab's stock solutions and bottles.
struct SampleDye {
  const char* code;
  const char* kind;
  const char* unit;
  const char* name;
  float concentrations[4];
  int16_t bottles[4];
};

const SampleDye kSampleDyes[] = {
    {"LR-101", "D", "%", "試驗紅 LR", {1.0f, 0.1f, 0.01f, 0}, {1, 41, 81, 0}},
    {"LY-102", "D", "%", "試驗黃 LY", {1.0f, 0.1f, 0.01f, 0}, {2, 42, 82, 0}},
    {"LB-103", "D", "%", "試驗藍 LB", {1.0f, 0.1f, 0.01f, 0}, {3, 43, 83, 0}},
    {"LK-104", "D", "%", "試驗黑 LK", {2.0f, 0.2f, 0, 0}, {4, 44, 0, 0}},
    {"LN-105", "D", "%", "試驗棕 LN", {1.0f, 0.1f, 0, 0}, {5, 45, 0, 0}},
    {"AS-201", "A", "g/l", "試驗元明粉", {20.0f, 0, 0, 0}, {21, 0, 0, 0}},
    {"AC-202", "A", "g/l", "試驗純鹼", {20.0f, 0, 0, 0}, {22, 0, 0, 0}},
    {"AL-203", "A", "g/l", "試驗勻染劑", {10.0f, 0, 0, 0}, {23, 0, 0, 0}},
    // The dyes of the colour generators' series and models (the swatch-recipe file's trios,
    // the atlas input's two trios): what the generators send reaches the hub with every code
    // known and a bottle for every depth they use.
    {"YA", "D", "%", "色卡黃 YA", {1.0f, 0.1f, 0.01f, 0}, {6, 46, 86, 0}},
    {"RA", "D", "%", "色卡紅 RA", {1.0f, 0.1f, 0.01f, 0}, {7, 47, 87, 0}},
    {"BA", "D", "%", "色卡藍 BA", {1.0f, 0.1f, 0.01f, 0}, {8, 48, 88, 0}},
    {"YY", "D", "%", "色卡黃 YY", {1.0f, 0.1f, 0.01f, 0}, {9, 49, 89, 0}},
    {"RF", "D", "%", "色卡紅 RF", {1.0f, 0.1f, 0.01f, 0}, {10, 50, 90, 0}},
    {"BB", "D", "%", "色卡藍 BB", {1.0f, 0.1f, 0.01f, 0}, {11, 51, 91, 0}},
    {"OY", "D", "%", "色卡橙黃 OY", {1.0f, 0.1f, 0.01f, 0}, {12, 52, 92, 0}},
    {"RU", "D", "%", "色卡紅 RU", {1.0f, 0.1f, 0.01f, 0}, {13, 53, 93, 0}},
    {"BK", "D", "%", "色卡黑 BK", {1.0f, 0.1f, 0.01f, 0}, {14, 54, 94, 0}},
    {"NA", "D", "%", "色卡藏青 NA", {1.0f, 0.1f, 0.01f, 0}, {15, 55, 95, 0}},
    {"BG", "D", "%", "色卡藍綠 BG", {1.0f, 0.1f, 0.01f, 0}, {16, 56, 96, 0}},
    {"RR", "D", "%", "色卡紅 RR", {1.0f, 0.1f, 0.01f, 0}, {17, 57, 97, 0}},
    {"VA", "D", "%", "色卡紫 VA", {1.0f, 0.1f, 0.01f, 0}, {18, 58, 98, 0}},
};

}  // namespace

size_t LineDyeCount() { return std::size(kSampleDyes); }

records::DyeMasterRecord LineDyeRecord(size_t i, const std::vector<StockEntry>& stock) {
  const SampleDye& d = kSampleDyes[i];
  records::DyeMasterRecord r;
  r.SetCode(d.code);
  for (int s = 1; s <= 4; ++s) {
    const bool have = static_cast<size_t>(s) <= stock.size();
    r.SetConcentration(s, have ? stock[static_cast<size_t>(s - 1)].concentration : 0);
    r.SetBottle(s, have ? stock[static_cast<size_t>(s - 1)].bottle : 0);
  }
  r.SetValidity("72");
  r.SetKind(d.kind);
  r.SetUnit(d.unit);
  r.SetLimit("");
  r.SetName(d.name);
  r.SetHac("");
  r.SetPrice("");
  r.SetSaveTime("");
  return r;
}

namespace {

std::string DyeMasterFile() {
  constexpr long kRecords = 660;
  const records::DyeMasterRecord zero{};
  std::string bytes;
  bytes.reserve(static_cast<size_t>(kRecords) * zero.kLength);
  for (size_t i = 0; i < std::size(kSampleDyes); ++i) {
    const SampleDye& d = kSampleDyes[i];
    std::vector<StockEntry> stock;
    for (int s = 0; s < 4; ++s) stock.push_back({d.concentrations[s], d.bottles[s]});
    const records::DyeMasterRecord r = LineDyeRecord(i, stock);
    bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  }
  for (long n = static_cast<long>(std::size(kSampleDyes)); n < kRecords; ++n)
    bytes.append(reinterpret_cast<const char*>(zero.data()), zero.kLength);
  return bytes;
}

// The stock-solution table ("ADD20.DAT", one record a bottle): every bottle of the master made
// up at its concentration when the root is prepared, so that none starts past its validity.
std::string StockSolutionFile() {
  const text::DateTime now = text::Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d/%02d/%02d", now.year, now.month, now.day, now.hour, now.minute);
  std::vector<records::StockSolutionRecord> recs;
  const auto put = [&](const SampleDye& d) {
    for (int s = 0; s < 4; ++s) {
      if (d.bottles[s] < 1 || d.concentrations[s] <= 0) continue;
      const size_t at = static_cast<size_t>(d.bottles[s]);
      if (recs.size() < at) recs.resize(at);
      records::StockSolutionRecord& r = recs[at - 1];
      r.SetEntry3(d.concentrations[s]);
      r.SetActualConcentration(d.concentrations[s]);
      r.SetStamp(stamp);
    }
  };
  for (const SampleDye& d : kSampleDyes) put(d);
  std::string bytes;
  for (const auto& r : recs) bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  return bytes;
}

// Bottle positions ("pbt.DAT", 320 records). The bottles stand in the seven trays of the
// machine parameters, tray t around X = 1000 t of balance 1's carriage: positions 1..10 in tray
// 1, 11..30 in tray 2 and so on by twenties, 111..120 in tray 7, the tray whose lift the console
// raises for the position. In a tray the bottles stand in two columns 500 apart and rows 700
// apart from Y = 1500, so every drip place lies well away from the cup place at the trays
// (Y 800) and the park place (Y 1000). Balance 2's carriage counts X from the other end of the
// rail, like its tray table: X2 = 8000 - X1 at the same spot. Record 121 is the water place of
// balance 1 (its pipes 121..124), 125 that of balance 2 (pipes 125..128) and 199 the water place
// of the stock-solution preparation; all other records stay zero.
constexpr long kPositionRecords = 320;
constexpr int kRailSpan = 8000;

void BottleSpot(int position, int16_t& x, int16_t& y) {
  int tray, first;
  if (position <= 10) {
    tray = 1;
    first = 1;
  } else if (position <= 110) {
    tray = 2 + (position - 11) / 20;
    first = 11 + 20 * (tray - 2);
  } else {
    tray = 7;
    first = 111;
  }
  const int i = position - first;
  x = static_cast<int16_t>(1000 * tray + (i % 2 == 0 ? -250 : 250));
  y = static_cast<int16_t>(1500 + 700 * (i / 2));
}

std::string PositionFile() {
  std::vector<records::PositionCoordinateRecord> recs(static_cast<size_t>(kPositionRecords));
  for (int p = 1; p <= kBottlePositions; ++p) {
    int16_t x = 0, y = 0;
    BottleSpot(p, x, y);
    auto& r = recs[static_cast<size_t>(p - 1)];
    r.SetX1(x);
    r.SetY1(y);
    r.SetX2(static_cast<int16_t>(kRailSpan - x));
    r.SetY2(y);
  }
  // The water pipes are at the near end of each carriage's travel.
  recs[121 - 1].SetX1(300);
  recs[121 - 1].SetY1(1200);
  recs[125 - 1].SetX2(300);
  recs[125 - 1].SetY2(1200);
  recs[199 - 1].SetX1(300);
  recs[199 - 1].SetY1(1200);
  std::string bytes;
  for (const auto& r : recs) bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  return bytes;
}

// Drip calibration ("plc24a.DAT", five records, record 1 used), as the drip calibration screen
// stores it on the prepared machine: floats 1-30 the 30 fixed valve-open times of its steps,
// 31-60 the grams the standard drip bottle gives at each (the amounts the console interpolates
// a bottle's drip time in), and for each water pipe the grams it gives at each time. The
// simulated machine's drip valves give the standard bottle's amounts, its pipes 20 g/s.
constexpr float kStepTimes[30] = {10,    7.5f,  5,     3.5f,  2,     1.5f,  1,     0.8f,  0.6f,  0.4f,
                                  0.35f, 0.3f,  0.25f, 0.2f,  0.18f, 0.16f, 0.14f, 0.13f, 0.12f, 0.11f,
                                  0.10f, 0.09f, 0.08f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f, 0.01f};
constexpr float kBottleAmounts[30] = {40.6f, 30,    19.55f, 13.5f, 7.6f,  5.61f, 3.7f,  2.92f, 2.14f, 1.4f,
                                      1.2f,  1.01f, 0.82f,  0.63f, 0.55f, 0.48f, 0.4f,  0.37f, 0.33f, 0.29f,
                                      0.25f, 0.21f, 0.18f,  0.15f, 0.12f, 0.09f, 0.06f, 0.04f, 0.02f, 0.01f};
constexpr double kPipeRate = 20;   // grams per second of a water pipe
constexpr long kDripCalibrationRecords = 5;

float Hundredths(double v) { return static_cast<float>(std::round(v * 100) / 100); }

}  // namespace

std::string DripCalibrationBytes() {
  records::DripCalibrationRecord r;
  for (int s = 1; s <= 30; ++s) {
    r.SetValue(s, kStepTimes[s - 1]);
    r.SetValue(30 + s, kBottleAmounts[s - 1]);
    for (int pipe = 121; pipe <= 129; ++pipe)
      r.SetValue(61 + 30 * (pipe - 121) + (s - 1), Hundredths(kStepTimes[s - 1] * kPipeRate));
  }
  std::string bytes(reinterpret_cast<const char*>(r.data()), r.kLength);
  bytes.append(static_cast<size_t>(kDripCalibrationRecords - 1) * r.kLength, '\0');
  return bytes;
}

namespace {

// Path settings of the hub ("AD002.DAT", 100 records of 40 characters): record 2, the default
// share, is "C:", the hub's own PC, so that the first metering lands in c:\ROROZA\AD000.DAT
// where the console reads its queue. Record 1 (the return path) stays blank: the hub then
// uses its recipe store c:\veskexe\dat\ad001.dat.
std::string PathSettingsFile() {
  std::string bytes(kPathSettingRecords * kPathSettingLength, ' ');
  const std::string share = "C:";
  bytes.replace(kPathSettingLength, share.size(), share);
  return bytes;
}

// Job pad of the hub ("AD000.DAT" in c:\veskexe\data): 100 blank recipes and record 101, the
// default header a new recipe starts from: a 200 ml cup, liquor ratio 1:10, 10 g of goods
// (a 100 g bath).
std::string JobPadFile() {
  records::JobRecord blank;
  blank.ClearRecipe(true);
  blank.SetCrLf();
  records::JobRecord header = blank;
  header.SetVolume("200");
  header.SetLiquorRatio("0010.00000");
  header.SetGoodsWeight("0010.00000");
  header.SetTotalBath("0100.00000");
  header.SetCrLf();
  std::string bytes;
  for (int r = 1; r <= kJobPadHeaderRecord - 1; ++r)
    bytes.append(reinterpret_cast<const char*>(blank.data()), blank.kLength);
  bytes.append(reinterpret_cast<const char*>(header.data()), header.kLength);
  return bytes;
}

// Card layouts ("tres.dat", eight layouts of 50 values, twips from the card's top-left
// corner). Layout 1 prints cards of about 5500 x 4600 twips, two across and three down an A4
// page: the titles and values of the header in three rows, the card number at the top right,
// then one line per component (code, requested amount, actual amount, unit, kind) 200 twips
// apart, in 8-point type. Layouts 2 to 8 start empty.
std::string CardLayoutFile() {
  struct Item {
    int value;
    int16_t v;
  };
  static const Item kLayout1[] = {
      {1, 1000}, {2, 200},    // job code
      {3, 1000}, {4, 450},    // material
      {5, 3900}, {6, 450},    // technician
      {7, 1000}, {8, 700},    // liquor ratio
      {9, 2700}, {10, 700},   // goods weight
      {11, 4400}, {12, 700},  // total bath
      {13, 1000}, {14, 950},  // date and time
      {15, 100}, {16, 1300},  // component code column, first line
      {17, 2600},             // actual amount column
      {18, 3800},             // unit column
      {19, 4400},             // kind column
      {20, 200},              // line pitch
      {21, 5800}, {22, 5300}, // card column and row pitch
      {23, 8},                // font size
      {24, 2}, {25, 3},       // cards a row, rows a page
      {26, 100}, {27, 200},   // titles: job code
      {28, 100}, {29, 450},   // material
      {30, 3000}, {31, 450},  // technician
      {32, 100}, {33, 700},   // liquor ratio
      {34, 1900}, {35, 700},  // goods weight
      {36, 3500}, {37, 700},  // total bath
      {38, 100}, {39, 950},   // date
      {40, 4200}, {41, 200},  // card number
      {42, 1500},             // requested amount column
  };
  records::PrintLayoutRecord layout, empty;
  for (const auto& i : kLayout1) layout.SetValue(i.value, i.v);
  std::string bytes(reinterpret_cast<const char*>(layout.data()), layout.kLength);
  for (int n = 2; n <= kCardLayouts; ++n) bytes.append(reinterpret_cast<const char*>(empty.data()), empty.kLength);
  return bytes;
}

}  // namespace

std::string& StartDataFailure() {
  static std::string failure;
  return failure;
}

bool WriteWhenMissing(const char* winPath, const std::string& bytes, std::vector<std::string>& added) {
  fs::path local = files::Map(winPath);
  if (local.empty()) {
    StartDataFailure() = std::string(winPath) + ": cannot be mapped into the data root";
    return false;
  }
  std::error_code ec;
  if (fs::exists(local, ec)) return true;
  errno = 0;
  if (!files::ReplaceAtomic(winPath, bytes)) {
    StartDataFailure() = local.string() + ": " + (errno ? std::strerror(errno) : "cannot be written");
    return false;
  }
  added.push_back(local.string());
  return true;
}

bool AddStationHubStartData(std::vector<std::string>& added) {
  bool ok = WriteWhenMissing(HADRA::kSerialDeviceFile, SerialDeviceTable(), added);
  ok = WriteWhenMissing(kDyeMasterPath, DyeMasterFile(), added) && ok;
  ok = WriteWhenMissing(kStockSolutionPath, StockSolutionFile(), added) && ok;
  ok = WriteWhenMissing(kPathSettingsPath, PathSettingsFile(), added) && ok;
  ok = WriteWhenMissing(kJobPadPath, JobPadFile(), added) && ok;
  ok = WriteWhenMissing(kCardLayoutPath, CardLayoutFile(), added) && ok;
  return ok;
}

bool AddStartData(std::vector<std::string>& added) {
  bool ok = WriteWhenMissing(kMachineParameterPath, MachineParameterFile(), added);
  ok = WriteWhenMissing(HADRA::kSerialDeviceFile, SerialDeviceTable(), added) && ok;
  ok = WriteWhenMissing(kDyeMasterPath, DyeMasterFile(), added) && ok;
  ok = WriteWhenMissing(kStockSolutionPath, StockSolutionFile(), added) && ok;
  ok = WriteWhenMissing(kPositionPath, PositionFile(), added) && ok;
  ok = WriteWhenMissing(kDripCalibrationPath, DripCalibrationBytes(), added) && ok;
  ok = WriteWhenMissing(kPathSettingsPath, PathSettingsFile(), added) && ok;
  ok = WriteWhenMissing(kJobPadPath, JobPadFile(), added) && ok;
  ok = WriteWhenMissing(kCardLayoutPath, CardLayoutFile(), added) && ok;
  ok = AddPrintingStartData(added) && ok;
  ok = AddServiceStartData(added) && ok;
  ok = AddAtlasStartData(added) && ok;
  return ok;
}

}  // namespace prepare
