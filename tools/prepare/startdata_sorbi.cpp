// Start data of the sample-dyeing machine's station root (sorbi): the settings files CC11 (the
// 14 drives), CC22 (cup-position coordinates of eight pots on two carriage sets of four, the
// stroke and far positions, the set sizes; a homing search covers the drive's whole travel), CC33 (the controller on COM 1 and the process
// settings of the pots, all in use) and a blank CC44, RD00.DAT with two heating programs and the
// technician code of the settings screens in config/sorbi.txt.
// The coordinates are those the simulated machine knows: pot g of a set (g = 1..4) is faced from
// carriage 20000 g (inner places) and 20000 g + 4000 (outer places); inner place k turns the
// pot to 1000 k, outer place j to 500 j + 250. Each file is written only when it is missing.
#include <string>
#include <vector>

#include "dyeing/sorbi/sorbirecords.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

namespace prepare {

bool AddSorbiStartData(std::vector<std::string>& added);

namespace {

template <class R>
void Put(std::string& bytes, long n, const R& r) {
  const size_t at = static_cast<size_t>(n - 1) * R::kLength;
  if (bytes.size() < at + R::kLength) bytes.resize(at + R::kLength, ' ');
  bytes.replace(at, R::kLength, reinterpret_cast<const char*>(r.data()), R::kLength);
}

// A settings file of `count` ten-character records, blank except those given.
std::string Settings(long count, const std::vector<std::pair<int, std::string>>& values) {
  std::string bytes;
  const records::DyeingSettingRecord blank;
  for (long n = 1; n <= count; ++n) Put(bytes, n, blank);
  for (const auto& [n, v] : values) {
    records::DyeingSettingRecord r;
    r.SetValue(v);
    Put(bytes, n, r);
  }
  return bytes;
}

std::string DriveFile() {
  std::vector<std::pair<int, std::string>> v;
  for (int n = 1; n <= 14; ++n) {
    const bool carriage = n == 1 || n == 4, pot = n >= 7;
    const int values[7] = {carriage ? 20000 : pot ? 6000 : 8000, pot ? 500 : 1000, carriage ? 4000 : 1000, 20,
                           carriage ? 100000 : pot ? 9000 : 3000, 0, pot ? 1 : 0};
    for (int j = 1; j <= 7; ++j)
      if (j != 6) v.push_back({10 * (n - 1) + j, std::to_string(values[j - 1])});
  }
  return Settings(180, v);
}

std::string MachineFile() {
  std::vector<std::pair<int, std::string>> v;
  for (int p = 1; p <= 8; ++p) {
    const int g = (p - 1) % 4 + 1;
    for (int c = 1; c <= 24; ++c) {
      const bool inner = c <= 8;
      v.push_back({48 * (p - 1) + c, std::to_string(inner ? 20000 * g : 20000 * g + 4000)});
      v.push_back({48 * (p - 1) + 24 + c, std::to_string(inner ? 1000 * c : 500 * (c - 8) + 250)});
    }
    // The stirring places turned to the loading point of direct loading.
    for (int j = 1; j <= 16; ++j) v.push_back({410 + 16 * (p - 1) + j, std::to_string(500 * j + 250)});
  }
  const char* machine[8] = {"0", "2000", "2000", "90000", "0", "2000", "2000", "90000"};
  for (int i = 1; i <= 8; ++i) v.push_back({384 + i, machine[i - 1]});
  v.push_back({393, "5"});   // pot-drive moves between homings
  v.push_back({394, "0"});   // cups brought by the carriages
  v.push_back({395, "4"});   // pots of carriage set 1
  v.push_back({396, "4"});   // pots of carriage set 2
  for (int p = 1; p <= 8; ++p) v.push_back({396 + p, "1"});
  return Settings(540, v);
}

std::string ProcessFile() {
  std::vector<std::pair<int, std::string>> v = {{89, "1"}};  // controller on COM 1
  for (int p = 1; p <= 8; ++p) {
    v.push_back({p + 95, p <= 4 ? "1" : "2"});  // heating program
    v.push_back({p + 103, "0"});                 // temperature correction
    v.push_back({p + 111, "5"});                 // minutes before no cup goes in
    v.push_back({p + 119, "4"});                 // rise rate, degrees per minute
    v.push_back({p + 127, "1"});                 // pulse factor
    v.push_back({p + 135, "30"});
    v.push_back({p + 143, "6"});                 // deviation for the factor term
    v.push_back({p + 151, "3"});                 // stirring minutes
    v.push_back({p + 159, "0"});                 // holding minutes: the whole program
    v.push_back({p + 167, "3"});                 // cooling minutes
    v.push_back({p + 175, "1"});                 // in use
  }
  return Settings(200, v);
}

std::string ProgramFile() {
  struct Segment {
    float minutes, temperature;
  };
  const std::vector<std::vector<Segment>> programs = {
      {{10, 60}, {20, 98}, {10, 98}, {10, 60}},  // 1: to 98 degrees, held, cooled to 60
      {{5, 40}, {10, 80}, {10, 80}},             // 2: to 80 degrees and held
  };
  const char* names[] = {"98度標準", "80度短程"};
  std::string bytes;
  for (size_t n = 0; n < programs.size(); ++n) {
    records::HeatingProgramRecord r;
    for (size_t i = 0; i < programs[n].size(); ++i) {
      r.SetMinutes(static_cast<int>(i + 1), programs[n][i].minutes);
      r.SetTemperature(static_cast<int>(i + 1), programs[n][i].temperature);
    }
    for (int k = 1; k <= 8; ++k) text::PutField(r.data(), static_cast<size_t>(160 + 10 * (k - 1) + 1), 10, "");
    r.SetName(names[n]);
    Put(bytes, static_cast<long>(n + 1), r);
  }
  return bytes;
}

}  // namespace

bool AddSorbiStartData(std::vector<std::string>& added) {
  files::MkDir("c:\\RD09\\data");
  files::MkDir("c:\\RD09\\d12");
  bool ok = WriteWhenMissing("c:\\RD09\\data\\CC11.DAT", DriveFile(), added);
  ok = WriteWhenMissing("c:\\RD09\\data\\CC22.DAT", MachineFile(), added) && ok;
  ok = WriteWhenMissing("c:\\RD09\\data\\CC33.DAT", ProcessFile(), added) && ok;
  ok = WriteWhenMissing("c:\\RD09\\data\\CC44.DAT", Settings(400, {}), added) && ok;
  ok = WriteWhenMissing("c:\\RD09\\data\\RD00.DAT", ProgramFile(), added) && ok;
  // The technician code of the settings screens, a setting of the station.
  const fs::path code = files::Root() / "config" / "sorbi.txt";
  std::error_code ec;
  if (!fs::exists(code, ec)) {
    fs::create_directories(code.parent_path(), ec);
    if (!files::ReplaceAtomic(code, "# Technician access code of sorbi's settings screens\nTechnicianCode\t7316284059\n")) {
      StartDataFailure() = code.string() + ": cannot be written";
      return false;
    }
    added.push_back(code.string());
  }
  return ok;
}

}  // namespace prepare
