// Start data of the stock-solution machine's station root: numbered settings (CC11 axes, CC22
// balances, CC33 machine, CCXX seat and slot positions), gripper profiles and places (station 1's
// take-cup place in BBXYZ.111, station 2's metering-bottle and calibration-cup places), valve
// calibration rows matching the simulated machine, bottle calibration codes, a dye master whose
// stock entries name the fixed-seat bottles 161-167 and 171-177 (seat 8 holds a cup holder), and
// two sample jobs in the main queue at A-1-1 and A-1-2. Each file is written only when it is missing.
#include <string>
#include <vector>

#include "common/records/dyemaster.h"
#include "common/records/jobrecord.h"
#include "common/records/stockrecords.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

namespace prepare {

namespace {

constexpr const char* kData = "c:\\VESK09\\data\\";

bool WriteMissing(const std::string& winPath, const std::string& bytes, std::vector<std::string>& added) {
  fs::path local = files::Map(winPath);
  if (local.empty()) return false;
  std::error_code ec;
  if (fs::exists(local, ec)) return true;
  if (!files::ReplaceAtomic(winPath, bytes)) return false;
  added.push_back(local.string());
  return true;
}

template <class R>
void Put(std::string& bytes, long n, const R& r) {
  const size_t at = static_cast<size_t>(n - 1) * R::kLength;
  if (bytes.size() < at + R::kLength) bytes.resize(at + R::kLength, '\0');
  bytes.replace(at, R::kLength, reinterpret_cast<const char*>(r.data()), R::kLength);
}

// A settings file of `count` records, blank except those given.
std::string Settings(long count, const std::vector<std::pair<int, std::string>>& values) {
  records::StockMachineSettingRecord blank;
  std::string bytes;
  for (long n = 1; n <= count; ++n) Put(bytes, n, blank);
  for (const auto& [n, v] : values) {
    records::StockMachineSettingRecord r;
    r.SetValue(v);
    Put(bytes, n, r);
  }
  return bytes;
}

// Per axis: maximum speed, start speed, full-speed distance, acceleration, travel limit.
struct AxisSetting {
  int max, start, ramp, accel, travel;
};
const AxisSetting kAxes[18] = {
    {9000, 1000, 2000, 10, 10},      // 1 balance lift of turntable 1 (two positions)
    {6000, 1000, 2000, 10, 12000},   // 2 turntable 1 rotation
    {9000, 1000, 2000, 10, 20000},   // 3 positioner of station 1
    {6000, 1000, 2000, 10, 6000},    // 4 turntable 1 lift
    {9000, 1000, 2000, 10, 10},      // 5 balance lift of turntable 2
    {6000, 1000, 2000, 10, 12000},   // 6 turntable 2 rotation
    {9000, 1000, 2000, 10, 20000},   // 7 positioner of station 2
    {6000, 1000, 2000, 10, 6000},    // 8 turntable 2 lift
    {12000, 1500, 4000, 12, 100000}, // 9 Y of station 1
    {9000, 1000, 2000, 10, 20000},   // 10 X of station 1
    {6000, 1000, 2000, 10, 8000},    // 11 lift of station 1
    {3000, 500, 1000, 8, 2000},      // 12 gripper of station 1
    {12000, 1500, 4000, 12, 100000}, // 13 Y of station 2
    {9000, 1000, 2000, 10, 20000},   // 14 X of station 2
    {6000, 1000, 2000, 10, 8000},    // 15 lift of station 2
    {3000, 500, 1000, 8, 2000},      // 16 gripper of station 2
    {6000, 1000, 2000, 10, 5000},    // 17 powder metering
    {6000, 1000, 2000, 10, 5000},    // 18 cup washing
};

std::string AxisFile() {
  std::vector<std::pair<int, std::string>> v;
  for (int a = 1; a <= 18; ++a) {
    const AxisSetting& s = kAxes[a - 1];
    const int b = (a - 1) * 10;
    v.push_back({b + 1, std::to_string(s.max)});
    v.push_back({b + 2, std::to_string(s.start)});
    v.push_back({b + 3, std::to_string(s.ramp)});
    v.push_back({b + 4, std::to_string(s.accel)});
    v.push_back({b + 5, std::to_string(s.travel)});
  }
  return Settings(280, v);
}

std::string BalanceFile() {
  std::vector<std::pair<int, std::string>> v;
  for (int b = 0; b < 4; ++b) {
    v.push_back({b * 10 + 2, "2"});
    v.push_back({b * 10 + 3, "3"});      // readings in the stability window
    v.push_back({b * 10 + 6, "0.02"});   // stability band, g
    v.push_back({b * 10 + 7, "1"});      // metering correction factor
    v.push_back({b * 10 + 8, "2"});      // largest second-correction ratio
    v.push_back({b * 10 + 9, "0.03"});   // dosing tolerance, g
  }
  return Settings(280, v);
}

std::string MachineFile() {
  return Settings(68, {{1, "1"},      // controller on COM 1
                       {2, "18"},     // stepper axes
                       {3, "4"},      // balances
                       {4, "0.3"},    // balance read interval, s
                       {5, "0.95"},   // carriage clearance
                       {6, "10"},     // timed valves
                       {7, "8"},      // stirrer motors
                       {8, "120"},    // cup holder weight, g
                       {9, "35"},     // cup weight, g
                       {11, "8"},     // job slots per station
                       {37, "2"},     // powder valve: open time, knock, pause (s), difference
                       {38, "0.5"},
                       {39, "0.5"},
                       {40, "0.2"},
                       {50, "2"},
                       {51, "2"},
                       {52, "2"},
                       {53, "2"},
                       {61, "5"},     // strong stirrer run and pause
                       {62, "5"},
                       {63, "10"},    // stock-cup stirring run and pause
                       {64, "20"}});
}

// Seats 1000 steps apart on both turntables; the cup positions of the slots on the two
// positioners; the turntable lift heights.
std::string PositionSettingsFile() {
  std::vector<std::pair<int, std::string>> v;
  for (int i = 1; i <= 10; ++i) {
    v.push_back({i, std::to_string(1000 * i)});
    v.push_back({10 + i, std::to_string(1000 * i)});
  }
  for (int i = 1; i <= 20; ++i) {
    v.push_back({20 + i, std::to_string(1000 + 1000 * i)});
    v.push_back({40 + i, std::to_string(1000 + 1000 * i)});
  }
  // Fixed axis positions 1..30: the turntables' valve positions (axes 4, 8), the water and
  // powder valve positions of axis 17, the bottle, pouring and cold/hot water positions of
  // axis 18; the spare ones 0.
  const std::pair<int, const char*> fixed[] = {{63, "5000"}, {64, "5000"}, {65, "2000"}, {66, "4000"},
                                               {68, "1000"}, {69, "2500"}, {70, "4000"}};
  for (int n = 61; n <= 90; ++n) {
    const char* value = "0";
    for (auto [record, v] : fixed)
      if (record == n) value = v;
    v.push_back({n, value});
  }
  return Settings(110, v);
}

std::string PlacesFile() {
  records::MachinePositionRecord blank;
  std::string bytes;
  for (long n = 1; n <= 381; ++n) Put(bytes, n, blank);
  auto place = [&](long n, int32_t a, int32_t b, int32_t c = 0, int32_t d = 0) {
    records::MachinePositionRecord r;
    r.SetValue(1, a);
    r.SetValue(2, b);
    r.SetValue(3, c);
    r.SetValue(4, d);
    Put(bytes, n, r);
  };
  // Gripper profiles: grip, open, travel height, work height. The lifts travel fully raised
  // (at home): the powder and cup-washing axes move only while station 2's lift is at home.
  for (long n = 321; n <= 326; ++n) place(n, 1500, 300, 0, 6000);
  for (long n = 339; n <= 350; ++n) place(n, 1500, 300, 0, 6000);
  place(336, 15000, 60000);  // clearance points
  place(337, 15000, 40000);
  for (long n = 361; n <= 365; ++n) place(n, 5000 + 1000 * static_cast<int32_t>(n - 361), 20000);
  // Turntable 2's carriage position 5, across from its station seat, where station 1 sets the
  // standard cup for the turntable-2 rows of the calibration program (seat 8 + 5).
  place(373, 9000, 60000);
  // Place 1 of station 2's bottle places: where the calibration runs take the metering
  // bottle from (the simulated machine has an empty one standing there).
  place(1, 12000, 30000);
  // Place 2: the calibration-cup place that the bottle path of the standard-cup and
  // repeat-dose runs picks up at.
  place(2, 14000, 30000);
  place(370, 8000, 30000);   // places 6, 7, 8
  place(371, 9000, 30000);
  place(372, 10000, 30000);
  place(381, 15000, 90000);  // homing safety point of station 2
  return bytes;
}

// Station 1's own places: place 1 is the take-cup place of the standard-cup and repeat-dose
// runs, where the standard cup stands (clear of the turntable places).
std::string StationOnePlacesFile() {
  records::MachinePositionRecord blank;
  std::string bytes;
  for (long n = 1; n <= 240; ++n) Put(bytes, n, blank);
  records::MachinePositionRecord take;
  take.SetValue(1, 3000);
  take.SetValue(2, 40000);
  Put(bytes, 1, take);
  return bytes;
}

// Rows 1 and 2: the drain valves of the simulated machine give 2 g/s.
std::string CalibrationFile() {
  std::string bytes;
  records::CalibrationTableRecord zero;
  for (long n = 1; n <= 30; ++n) Put(bytes, n, zero);
  const double times[] = {15, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01};
  for (long row = 1; row <= 2; ++row) {
    records::CalibrationTableRecord r;
    int i = 1;
    for (double t : times) {
      r.SetTime(i, static_cast<float>(t));
      r.SetAmount(i, static_cast<float>(t * 2.0));
      ++i;
    }
    r.SetAmount(26, 0.01f);
    Put(bytes, row, r);
  }
  return bytes;
}

// Bottle data kind 26: the calibration row of each bottle (turntable 1 bottles row 1).
std::string CalibrationCodes() {
  std::string bytes;
  records::BottleDataRecord blank;
  for (long n = 1; n <= 180; ++n) Put(bytes, n, blank);
  for (int i = 1; i <= 8; ++i) {
    records::BottleDataRecord one, two;
    one.SetValue("01");
    two.SetValue("02");
    Put(bytes, 160 + i, one);
    Put(bytes, 170 + i, two);
  }
  return bytes;
}

struct StockDye {
  const char* code;
  const char* kind;
  const char* unit;
  const char* name;
  float strong, weak;
  int16_t strongBottle, weakBottle;
};
const StockDye kStockDyes[] = {
    {"SR-301", "D", "%", "母液紅 SR", 1.0f, 0.1f, 161, 165},
    {"SY-302", "D", "%", "母液黃 SY", 1.0f, 0.1f, 162, 166},
    {"SB-303", "D", "%", "母液藍 SB", 1.0f, 0.1f, 163, 167},
    // Seat 8 of each turntable carries the empty holder where the standard-cup run sets its
    // cup, not a stock bottle: the black stocks have no weak bottle there.
    {"SK-304", "D", "%", "母液黑 SK", 1.0f, 0.0f, 164, 0},
    {"TR-311", "D", "%", "母液紅 TR", 1.0f, 0.1f, 171, 175},
    {"TY-312", "D", "%", "母液黃 TY", 1.0f, 0.1f, 172, 176},
    {"TB-313", "D", "%", "母液藍 TB", 1.0f, 0.1f, 173, 177},
    {"TK-314", "D", "%", "母液黑 TK", 1.0f, 0.0f, 174, 0},
};

std::string DyeMaster() {
  std::string bytes;
  records::DyeMasterRecord zero{};
  for (long n = 1; n <= 264; ++n) Put(bytes, n, zero);
  long n = 1;
  for (const auto& d : kStockDyes) {
    records::DyeMasterRecord r;
    r.SetCode(d.code);
    r.SetConcentration(1, d.strong);
    r.SetBottle(1, d.strongBottle);
    r.SetConcentration(2, d.weak);
    r.SetBottle(2, d.weakBottle);
    r.SetValidity("72");
    r.SetKind(d.kind);
    r.SetUnit(d.unit);
    r.SetName(d.name);
    Put(bytes, n++, r);
  }
  // The line's sample dyes, as the lab enters them, from this machine's fixed-seat bottles;
  // behind the machine's own stocks, so that a bottle is found under its own code first.
  const std::vector<std::vector<StockEntry>> line = {
      {{1.0f, 161}, {0.1f, 165}}, {{1.0f, 162}, {0.1f, 166}}, {{1.0f, 163}, {0.1f, 167}},
      {{1.0f, 164}},              {{1.0f, 171}, {0.1f, 175}}, {{20.0f, 172}},
      {{20.0f, 173}},             {{10.0f, 174}},
  };
  // The codes of the line without a bottle here stand with no stock solution.
  for (size_t i = 0; i < LineDyeCount(); ++i)
    Put(bytes, n++, LineDyeRecord(i, i < line.size() ? line[i] : std::vector<StockEntry>{}));
  return bytes;
}

// The main queue with two jobs for station 1 at group A, tray 1, positions 1 and 2.
std::string MainQueue() {
  records::JobRecord blank;
  std::string bytes;
  bytes.reserve(4608u * blank.kLength);
  for (long n = 1; n <= 4608; ++n) bytes.append(reinterpret_cast<const char*>(blank.data()), blank.kLength);
  struct Line {
    const char* code;
    const char* amount;
  };
  auto job = [&](long n, const char* name, std::initializer_list<Line> lines) {
    records::JobRecord r;
    r.SetJobCode(name);
    r.SetMaterial("COTTON");
    int i = 1;
    for (const Line& l : lines) {
      r.SetComponentCode(i, l.code);
      r.SetAmount(i, l.amount);
      r.SetActualAmount(i, "0000000000");
      ++i;
    }
    r.SetGoodsWeight("20");
    r.SetTotalBath("200");
    r.SetStatus("0000000");
    Put(bytes, n, r);
  };
  job(1, "K-0001", {{"SR-301", "0000.50000"}, {"SY-302", "0000.30000"}});
  job(2, "K-0002", {{"SB-303", "0000.40000"}});
  return bytes;
}

}  // namespace

bool AddKelvbStartData(std::vector<std::string>& added) {
  const std::string d = kData;
  bool ok = WriteMissing(d + "CC11.DAT", AxisFile(), added);
  ok = WriteMissing(d + "CC22.DAT", BalanceFile(), added) && ok;
  ok = WriteMissing(d + "CC33.DAT", MachineFile(), added) && ok;
  ok = WriteMissing(d + "CCXX.DAT", PositionSettingsFile(), added) && ok;
  ok = WriteMissing(d + "BBXYZ.111", StationOnePlacesFile(), added) && ok;
  ok = WriteMissing(d + "BBXYZ.222", PlacesFile(), added) && ok;
  ok = WriteMissing(d + "ad26.DAT", CalibrationFile(), added) && ok;
  ok = WriteMissing(d + "D180.026", CalibrationCodes(), added) && ok;
  ok = WriteMissing("c:\\veskexe\\data\\vesk50.80", DyeMaster(), added) && ok;
  ok = WriteMissing("c:\\roroza\\AD000.DAT", MainQueue(), added) && ok;
  return ok;
}

}  // namespace prepare
