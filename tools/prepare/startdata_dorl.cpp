// Start data of the drip-dispensing robot's station root: its machine parameters (controller
// on COM1, balances on COM2 and COM3, both balances in use, drip settings, travel limits, cup
// and water positions of both turntables, a rack of 120 positions and the turntable circles),
// the drip valve's and the water pipes' metering tables as the simulated machine delivers
// them, no axis correction, the fixed bottle sets with bottles 1..3 and 7..12 on both
// turntables (seats 4..6 stay free for bottles the carriages bring), a dye master naming those
// bottles and three rack bottles 25..27, and four sample recipes at A-1 positions 1-4 with
// their slot orders: the fourth uses only rack bottles. Each file is written only when it is
// missing.
#include <string>
#include <vector>

#include "common/records/dyemaster.h"
#include "common/records/jobrecord.h"
#include "common/records/machineparam.h"
#include "common/records/slotorder.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "robot/plsdat.h"
#include "robot/robotrecords.h"
#include "tools/prepare/prepare.h"

namespace prepare {

bool AddDorlStartData(std::vector<std::string>& added);

namespace {

namespace rp = robot::plsdat;

struct Parameter {
  int number;
  const char* first;
  const char* second;
};

const Parameter kParameters[] = {
    {1, "1", ""},   {2, "2", ""},   {3, "3", ""},                              // ports
    {4, "0", ""},   {5, "0", ""},   {6, "0", ""},  {7, "0", ""},               // jitter corrections
    {8, "0", ""},   {9, "0", ""},   {10, "0", ""}, {11, "0", ""},
    {12, "2", ""},  {13, "2", ""},  {14, "2", ""}, {15, "2", ""},               // allowed errors
    {16, "2", ""},  {17, "2", ""},  {18, "2", ""}, {19, "2", ""},
    {20, "0", ""},
    {29, "25", ""},                                                             // 25 mm between positions
    {30, "400", ""},                                                            // = 400 pulses
    {31, "400", ""},  {32, "600", ""}, {33, "300", ""},                          // rack rows
    {34, "1500", "5600"}, {35, "5500", "5600"},                                 // turntable centres
    {36, "12", "12"},                                                           // seats per circle
    {37, "60", "30"},                                                           // radii, mm
    {38, "14000", ""},                                                          // carriage pair limit
    {39, "1", "1"},                                                             // both balances in use
    {40, "0", "0"},
    {41, "0.05", ""},                                                           // smallest drip error, g
    {42, "1", ""},                                                              // stable for 1 s
    {43, "0.02", ""},                                                           // shortest dose, s
    {44, "20", ""},                                                             // longest dose, s
    {45, "7000", ""}, {46, "7000", ""}, {47, "7000", ""}, {48, "7000", ""},    // travel limits
    {49, "1800", ""}, {50, "1800", ""}, {51, "1800", ""}, {52, "1800", ""},
    {53, "10", "10"}, {54, "10", "10"}, {55, "10", "10"},                        // 60 positions
    {56, "10", "10"}, {57, "10", "10"}, {58, "10", "10"},                        // and 60 more
    {225, "1.5", "1.5"}, {226, "2", "2"}, {227, "2.5", "2.5"}, {228, "3", "3"},  // gripper descent
    {229, "3.5", "3.5"}, {230, "4", "4"}, {231, "4.5", "4.5"},
    {320, "1750", ""}, {576, "1750", ""},                                       // water positions
};

// Metering tables: the drip valve drips 0.5 g/s, the small water pipe (record 2) runs 1 g/s,
// the large ones 20 g/s.
const float kTimes[30] = {10,   7.5f, 5,    3.5f, 2,    1.5f, 1,    0.8f, 0.6f, 0.5f, 0.4f, 0.35f, 0.3f, 0.25f, 0.2f,
                          0.15f, 0.14f, 0.13f, 0.12f, 0.11f, 0.1f, 0.09f, 0.08f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f,
                          0.02f, 0.01f};
constexpr double kDripRate = 0.5, kSmallPipeRate = 1, kPipeRate = 20;

struct Dye {
  const char* code;
  int bottle;
  float concentration;
};
const Dye kDyes[] = {{"RED-101", 1, 1.0f},  {"YEL-102", 2, 1.0f},  {"BLU-103", 3, 0.5f},  {"RED-104", 4, 0.2f},
                     {"YEL-105", 5, 0.2f},  {"BLU-106", 6, 0.2f},  {"BLK-107", 7, 1.0f},  {"ORG-108", 8, 0.5f},
                     {"VIO-109", 9, 0.5f},  {"GRN-110", 10, 0.5f}, {"BRN-111", 11, 1.0f}, {"NAV-112", 12, 1.0f},
                     {"RED-125", 25, 1.0f}, {"YEL-126", 26, 1.0f}, {"BLU-127", 27, 1.0f}};

struct Recipe {
  const char* code;
  const char* lines[3];
  const char* amounts[3];
};
// On 10 g of goods: 1 % of a 1 % stock is 10 g of stock solution. Seat 12 is not used: the
// turntable ring counts parameter 36 minus one seats.
const Recipe kRecipes[] = {{"DORL-A1-1", {"RED-101", "YEL-102", "BLU-103"}, {"0.3", "0.2", "0.1"}},
                           {"DORL-A1-2", {"BLK-107", "ORG-108", ""}, {"0.25", "0.15", ""}},
                           {"DORL-A1-3", {"VIO-109", "GRN-110", "BRN-111"}, {"0.1", "0.2", "0.4"}},
                           {"DORL-A1-4", {"RED-125", "YEL-126", "BLU-127"}, {"0.2", "0.15", "0.1"}}};
// Seats of the turntables without a fixed bottle.
bool FreeSeat(int seat) { return seat >= 4 && seat <= 6; }

bool Missing(const char* winPath) {
  std::error_code ec;
  fs::path p = files::Map(winPath);
  return !p.empty() && !fs::exists(p, ec);
}

void Note(const char* winPath, std::vector<std::string>& added) { added.push_back(files::Map(winPath).string()); }

bool Parameters(std::vector<std::string>& added) {
  if (!Missing(rp::kMachineParameterFile)) return true;
  for (const Parameter& p : kParameters) {
    rp::MachineParameter().SetFirst(p.first);
    rp::MachineParameter().SetSecond(p.second);
    int16_t record = static_cast<int16_t>(p.number);
    if (!rp::MachineParameterFile(2, record)) return false;
  }
  std::string why;
  if (!rp::BuildPositionTable(why)) return false;
  // The cup positions of the turntables: seat k of either turntable at 100 + 140 (k - 1).
  for (int k = 1; k <= 12; ++k)
    for (int base : {256, 512}) {
      rp::MachineParameter().SetFirst(std::to_string(100 + 140 * (k - 1)));
      rp::MachineParameter().SetSecond("");
      int16_t record = static_cast<int16_t>(base + k);
      if (!rp::MachineParameterFile(2, record)) return false;
    }
  Note(rp::kMachineParameterFile, added);
  return true;
}

bool Metering(std::vector<std::string>& added) {
  if (!Missing(rp::kMeteringCalibrationFile)) return true;
  std::string bytes;
  for (int rec = 1; rec <= 100; ++rec) {
    records::RobotMeteringCalibrationRecord r;
    if (rec <= 4)
      for (int k = 1; k <= 30; ++k) {
        r.SetTime(k, kTimes[k - 1]);
        r.SetAmount(k, static_cast<float>(kTimes[k - 1] * (rec == 1 ? kDripRate : rec == 2 ? kSmallPipeRate : kPipeRate)));
      }
    bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  }
  if (!files::ReplaceAtomic(rp::kMeteringCalibrationFile, bytes)) return false;
  Note(rp::kMeteringCalibrationFile, added);
  return true;
}

bool AxisCorrection(std::vector<std::string>& added) {
  if (!Missing(rp::kAxisCorrectionFile)) return true;
  if (!files::ReplaceAtomic(rp::kAxisCorrectionFile, std::string(5 * records::RobotAxisCalibrationRecord::kLength, '\0')))
    return false;
  Note(rp::kAxisCorrectionFile, added);
  return true;
}

bool FixedBottles(std::vector<std::string>& added) {
  if (!Missing(rp::kFixedBottleFile)) return true;
  std::string bytes;
  for (int rec = 1; rec <= 37; ++rec) {
    records::FixedBottleRecord r;
    if (rec == 1)
      for (int seat = 1; seat <= 12; ++seat) {
        const int16_t bottle = FreeSeat(seat) ? int16_t{0} : static_cast<int16_t>(seat);
        r.SetBottle(1, seat, bottle);
        r.SetBottle(2, seat, bottle);
      }
    bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  }
  files::MkDir("c:\\veskexe\\datA");
  if (!files::ReplaceAtomic(rp::kFixedBottleFile, bytes)) return false;
  Note(rp::kFixedBottleFile, added);
  return true;
}

bool DyeMaster(std::vector<std::string>& added) {
  if (!Missing(rp::kDyeMasterFile)) return true;
  std::string bytes;
  for (const Dye& d : kDyes) {
    records::DyeMasterRecord r;
    r.SetCode(d.code);
    r.SetConcentration(1, d.concentration);
    r.SetBottle(1, static_cast<int16_t>(d.bottle));
    r.SetKind("D");
    r.SetUnit("%");
    r.SetName(d.code);
    bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  }
  // The line's sample dyes, as the lab enters them, from the seat bottles of the same shade;
  // the auxiliaries have no bottle on the robot.
  const std::vector<std::vector<StockEntry>> line = {{{1.0f, 1}}, {{1.0f, 2}}, {{0.5f, 3}}, {{1.0f, 7}}, {{1.0f, 11}}};
  for (size_t i = 0; i < LineDyeCount(); ++i) {
    const records::DyeMasterRecord r = LineDyeRecord(i, i < line.size() ? line[i] : std::vector<StockEntry>{});
    bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  }
  if (!files::ReplaceAtomic(rp::kDyeMasterFile, bytes)) return false;
  Note(rp::kDyeMasterFile, added);
  return true;
}

bool Recipes(std::vector<std::string>& added) {
  if (!Missing(rp::kRecipeStore)) return true;
  const records::JobRecord blank;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(rp::kRecipeStoreRecords) * blank.kLength);
  for (long n = 1; n <= rp::kRecipeStoreRecords; ++n) {
    records::JobRecord r;
    // A-1 positions 1..4, version 1: records 1, 10, 19, 28.
    if (n <= 28 && (n - 1) % 9 == 0) {
      const Recipe& rc = kRecipes[(n - 1) / 9];
      r.SetJobCode(rc.code);
      r.SetMaterial("COTTON");
      for (int m = 1; m <= 15; ++m) {
        const bool used = m <= 3 && rc.lines[m - 1][0] != '\0';
        if (used) r.SetComponentCode(m, rc.lines[m - 1]);
        r.SetAmount(m, used ? text::Format(text::Val(rc.amounts[m - 1]), "0000.00000") : "0000.00000");
        r.SetActualAmount(m, "0000000000");
      }
      r.SetVolume("150");
      r.SetLiquorRatio("10");
      r.SetGoodsWeight("10");
      r.SetTotalBath("100");
    }
    bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  }
  files::MkDir("c:\\veskexe\\dAT");
  if (!files::ReplaceAtomic(rp::kRecipeStore, bytes)) return false;
  Note(rp::kRecipeStore, added);
  if (Missing(rp::kSlotOrderFile)) {
    std::string orders;
    for (long n = 1; n <= rp::kSlotOrderRecords; ++n) orders += n <= 4 ? "1000000000" : "0000000000";
    if (!files::ReplaceAtomic(rp::kSlotOrderFile, orders)) return false;
    Note(rp::kSlotOrderFile, added);
  }
  return true;
}

}  // namespace

bool AddDorlStartData(std::vector<std::string>& added) {
  bool ok = Parameters(added);
  ok = Metering(added) && ok;
  ok = AxisCorrection(added) && ok;
  ok = FixedBottles(added) && ok;
  ok = DyeMaster(added) && ok;
  ok = Recipes(added) && ok;
  return ok;
}

}  // namespace prepare
