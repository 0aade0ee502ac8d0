#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>

#include "common/records/dyemaster.h"
#include "common/records/machineparam.h"
#include "common/serialdevice.h"
#include "console/plsdat_records.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"

namespace fs = std::filesystem;

namespace {

class StartDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dyelab-startdata-XXXXXX";
    base_ = mkdtemp(tmpl);
    root_ = base_ / "root";
    catalog_ = base_ / "catalog";
    fs::create_directories(catalog_);
  }
  void TearDown() override {
    files::SetRoot({});
    HADRA::Reset();
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  bool Prepare() {
    prepare::Result r;
    return prepare::Prepare(root_, catalog_, r);
  }
  static records::MachineParameterRecord Param(long n) {
    records::MachineParameterRecord r;
    files::RecordFile(prepare::kMachineParameterPath, r.kLength).Read(n, r.data());
    return r;
  }
  static std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  }
  fs::path base_, root_, catalog_;
};

TEST_F(StartDataTest, FreshRootGetsConsoleParameters) {
  ASSERT_TRUE(Prepare());
  fs::path plc8 = files::Map(prepare::kMachineParameterPath);
  ASSERT_TRUE(fs::exists(plc8));
  EXPECT_GE(fs::file_size(plc8), 64u * 16u);
  EXPECT_EQ(fs::file_size(plc8) % 16, 0u);
  struct Case {
    long n;
    double first, second;
  };
  // Ports, travel limits, cup offsets, clearance ratio, two-balance mode, balance line.
  const Case cases[] = {{1, 1, 1},       {2, 2, 0},     {3, 3, 0},       {4, 9000, 0},   {5, 9000, 0},
                        {6, 9000, 0},    {7, 9000, 0},  {53, 20, 20},    {54, 20, 20},   {55, 0.98, 0},
                        {63, 2, 2},      {72, 19200, 0}, {73, 9600, 0}};
  for (const auto& c : cases) {
    auto p = Param(c.n);
    EXPECT_DOUBLE_EQ(text::Val(text::Trim(p.First())), c.first) << "parameter " << c.n;
    EXPECT_DOUBLE_EQ(text::Val(text::Trim(p.Second())), c.second) << "parameter " << c.n;
  }
  // Each value lies within the limits the console applies, so none falls back silently.
  EXPECT_GT(text::Val(Param(53).First()), 10);
  EXPECT_GT(text::Val(Param(54).First()), 10);
  EXPECT_EQ(text::Trim(Param(72).Second()), "E7");
  EXPECT_EQ(text::Trim(Param(73).Second()), "E71704");
  double p20 = text::Val(Param(20).First());
  EXPECT_TRUE(p20 > 10 && p20 <= 2000);
  double p58 = text::Val(Param(58).First());
  EXPECT_TRUE(p58 >= 2 && p58 <= 20);
  EXPECT_LE(text::Val(Param(60).First()), 120);
}

TEST_F(StartDataTest, FreshRootGetsHubBalanceEntry) {
  ASSERT_TRUE(Prepare());
  int16_t mode = 1, record = 1, replyLength = 0, offset = 0, length = 0, port = 0;
  std::string settings, search, format;
  ASSERT_TRUE(HADRA::SerialDeviceFile(mode, record, settings, replyLength, search, offset, length, format, port));
  EXPECT_EQ(settings, "9600,E,7,1");
  EXPECT_EQ(port, prepare::kHubBalancePort);
  EXPECT_EQ(replyLength, 17);
  EXPECT_EQ(search, "ST,");
  EXPECT_EQ(offset, 3);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(format, "#####0.0#");
  // The balance port does not clash with the console's ports.
  for (long n = 1; n <= 3; ++n) EXPECT_NE(text::Val(Param(n).First()), port);
}

TEST_F(StartDataTest, SampleDyesHaveBottles) {
  ASSERT_TRUE(Prepare());
  fs::path master = files::Map(prepare::kDyeMasterPath);
  std::string all = Slurp(master);
  ASSERT_EQ(all.size(), 660u * 256u);
  int inUse = 0;
  for (size_t i = 0; i < 660; ++i) {
    records::DyeMasterRecord r;
    std::copy_n(all.data() + i * 256, 256, r.bytes.begin());
    if (!r.InUse()) continue;
    ++inUse;
    EXPECT_FALSE(text::Trim(r.Code()).empty());
    EXPECT_TRUE(r.Kind() == "D" || r.Kind() == "A");
    EXPECT_GE(r.Bottle(1), 1);
    EXPECT_LE(r.Bottle(1), 120);
  }
  EXPECT_GE(inUse, 3);
}

// Little-endian fields of a raw record, 1-based like the record layouts.
int16_t I16At(const std::string& b, size_t pos) {
  const auto lo = static_cast<unsigned char>(b[pos - 1]), hi = static_cast<unsigned char>(b[pos]);
  return static_cast<int16_t>(lo | (hi << 8));
}
float F32At(const std::string& b, size_t pos) {
  uint32_t u = 0;
  for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(b[pos - 1 + static_cast<size_t>(k)]);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

TEST_F(StartDataTest, BottlePositionsLieInsideTheTravel) {
  ASSERT_TRUE(Prepare());
  const std::string all = Slurp(files::Map(prepare::kPositionPath));
  ASSERT_EQ(all.size(), 320u * 20u);  // the console's full table, nothing left to extend
  double limit[5];
  for (int a = 1; a <= 4; ++a) limit[a] = text::Val(Param(3 + a).First());
  const double clearance = text::Val(Param(55).First());
  const double trayY[2] = {text::Val(Param(33).First()), text::Val(Param(33).Second())};
  const double cupX = text::Val(Param(53).First()), cupY = text::Val(Param(53).Second());
  auto record = [&](int n) { return all.substr(static_cast<size_t>(n - 1) * 20, 20); };
  auto inside = [&](int n, int balance) {
    const std::string r = record(n);
    const int x = I16At(r, balance == 1 ? 1 : 5), y = I16At(r, balance == 1 ? 3 : 7);
    // Reachable with the cup offsets of a four-cup layout, and off the cup place at the trays,
    // where the operator puts the cups on.
    EXPECT_GT(x - cupX, 0) << "position " << n << " balance " << balance;
    EXPECT_LT(x + cupX, limit[balance == 1 ? 1 : 3]) << "position " << n << " balance " << balance;
    EXPECT_GT(y - cupY, 0) << "position " << n << " balance " << balance;
    EXPECT_LT(y + cupY, limit[balance == 1 ? 2 : 4]) << "position " << n << " balance " << balance;
    EXPECT_GT(std::fabs(y - trayY[balance - 1]), 250) << "position " << n << " balance " << balance;
    return std::make_pair(x, y);
  };
  std::set<std::pair<int, int>> spots;
  for (int n = 1; n <= 120; ++n) {
    auto a = inside(n, 1), b = inside(n, 2);
    spots.insert(a);
    EXPECT_EQ(a.second, b.second) << n;
    // Both carriages may stand over the same bottle (one after the other) within the clearance.
    EXPECT_LE(a.first / limit[1] + b.first / limit[3], clearance) << n;
    EXPECT_DOUBLE_EQ(F32At(record(n), 9), 0) << n;  // the general dose tolerance applies
  }
  EXPECT_EQ(spots.size(), 120u);  // no two bottles share a place
  // Bottles of a tray lie nearer to that tray's X than to any other.
  struct Case {
    int position, tray;
  };
  for (const Case c : {Case{1, 1}, {10, 1}, {11, 2}, {30, 2}, {45, 3}, {81, 5}, {110, 6}, {111, 7}, {120, 7}}) {
    const double x = I16At(record(c.position), 1);
    EXPECT_LT(std::fabs(x - text::Val(Param(40 + c.tray).First())), 500) << c.position;
  }
  // Water places of both balances and of the stock-solution preparation.
  inside(121, 1);
  inside(125, 2);
  inside(199, 1);
}

TEST_F(StartDataTest, DripCalibrationMatchesTheDispenser) {
  ASSERT_TRUE(Prepare());
  const std::string all = Slurp(files::Map(prepare::kDripCalibrationPath));
  ASSERT_EQ(all.size(), 5u * 1320u);
  EXPECT_EQ(all.find_first_not_of('\0', 1320), std::string::npos);  // records 2..5 unused
  auto value = [&](int i) { return F32At(all, static_cast<size_t>(1 + 4 * (i - 1))); };
  // The same values through the console's record layout.
  records::DripCalibrationRecord rec;
  std::copy_n(all.data(), rec.kLength, rec.bytes.begin());
  // The drip calibration screen's fixed step times, the standard drip bottle's grams at each.
  const float times[30] = {10,    7.5f,  5,     3.5f,  2,     1.5f,  1,     0.8f,  0.6f,  0.4f,
                           0.35f, 0.3f,  0.25f, 0.2f,  0.18f, 0.16f, 0.14f, 0.13f, 0.12f, 0.11f,
                           0.10f, 0.09f, 0.08f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f, 0.01f};
  const float grams[30] = {40.6f, 30,    19.55f, 13.5f, 7.6f,  5.61f, 3.7f,  2.92f, 2.14f, 1.4f,
                           1.2f,  1.01f, 0.82f,  0.63f, 0.55f, 0.48f, 0.4f,  0.37f, 0.33f, 0.29f,
                           0.25f, 0.21f, 0.18f,  0.15f, 0.12f, 0.09f, 0.06f, 0.04f, 0.02f, 0.01f};
  for (int s = 1; s <= 30; ++s) {
    const float time = value(s);
    EXPECT_FLOAT_EQ(rec.ValveTime(s), time);
    EXPECT_FLOAT_EQ(time, times[s - 1]) << s;
    EXPECT_FLOAT_EQ(value(30 + s), grams[s - 1]) << s;
    for (int pipe = 121; pipe <= 129; ++pipe) {
      const float grams = rec.PipeStep(pipe, s);
      EXPECT_FLOAT_EQ(grams, value(61 + 30 * (pipe - 121) + s - 1));
      EXPECT_NEAR(grams, 20 * time, 0.006) << pipe << " step " << s;
      if (s > 1) {
        EXPECT_LT(grams, rec.PipeStep(pipe, s - 1)) << pipe << " step " << s;
      }
    }
  }
  // The longest drip a line asks for (200 g) stays well inside the 120 s valve limit.
  EXPECT_LT(200 / value(31) * value(1), 60.0f);
}

TEST_F(StartDataTest, TheToolsCodeFilesOfAnInstallationStay) {
  fs::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "sindl.txt") << "TechnicianCode\t1111\n";
  std::ofstream(root_ / "config" / "hadr.txt") << "TableAccessCode\t2222\n";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Slurp(root_ / "config" / "sindl.txt"), "TechnicianCode\t1111\n");
  EXPECT_EQ(Slurp(root_ / "config" / "hadr.txt"), "TableAccessCode\t2222\n");
}

TEST_F(StartDataTest, ExistingFilesAreNeverOverwritten) {
  files::SetRoot(root_);
  const char* paths[] = {prepare::kMachineParameterPath, HADRA::kSerialDeviceFile, prepare::kDyeMasterPath,
                         prepare::kPositionPath, prepare::kDripCalibrationPath};
  for (const char* p : paths) {
    ASSERT_TRUE(files::MkDir(std::string(p).substr(0, std::string(p).rfind('\\'))));
    ASSERT_TRUE(files::ReplaceAtomic(p, std::string("installation's own ") + p));
  }
  ASSERT_TRUE(Prepare());
  for (const char* p : paths) EXPECT_EQ(Slurp(files::Map(p)), std::string("installation's own ") + p);
  // A second run over a prepared root changes nothing either.
  std::string before = Slurp(files::Map(prepare::kMachineParameterPath));
  prepare::Result again;
  ASSERT_TRUE(prepare::Prepare(root_, catalog_, again));
  EXPECT_EQ(Slurp(files::Map(prepare::kMachineParameterPath)), before);
}

}  // namespace

namespace {

// The start data of the main road: the hub starts on the local queue with a default header,
// the console prints a card for every job with a layout that places every item on the card,
// and every code of the installation has its documented default.
TEST_F(StartDataTest, MainRoadStartData) {
  ASSERT_TRUE(Prepare());
  const std::string paths = Slurp(files::Map(prepare::kPathSettingsPath));
  ASSERT_EQ(paths.size(), 100u * 40u);
  EXPECT_EQ(paths.substr(0, 40), std::string(40, ' '));
  EXPECT_EQ(paths.substr(40, 40), "C:" + std::string(38, ' '));
  const std::string pad = Slurp(files::Map(prepare::kJobPadPath));
  ASSERT_EQ(pad.size(), 101u * 872u);
  const std::string header = pad.substr(100 * 872, 872);
  EXPECT_EQ(text::Val(header.substr(770, 10)), 200);   // cup volume
  EXPECT_EQ(text::Val(header.substr(780, 10)), 10);    // liquor ratio
  EXPECT_EQ(text::Val(header.substr(790, 10)), 10);    // goods weight
  EXPECT_EQ(header.substr(870, 2), "\r\n");
  EXPECT_EQ(text::Val(Param(32).Second()), -1);        // a card for every job

  const std::string layouts = Slurp(files::Map(prepare::kCardLayoutPath));
  ASSERT_EQ(layouts.size(), 8u * 100u);
  auto value = [&](int n) {
    return static_cast<int16_t>(static_cast<uint8_t>(layouts[2 * (n - 1)]) | (static_cast<uint8_t>(layouts[2 * n - 1]) << 8));
  };
  // Every printed item of layout 1 has a place (X and Y above 0) inside its card cell, and
  // the grid fits an A4 page (11906 x 16838 twips) from the first card's origin (300, 300).
  const int dx = value(21), dy = value(22), across = value(24), down = value(25);
  for (int n : {1, 3, 5, 7, 9, 11, 13, 26, 28, 30, 32, 34, 36, 38, 40}) {
    EXPECT_GT(value(n), 0) << n;
    EXPECT_GT(value(n + 1), 0) << n + 1;
    EXPECT_LT(value(n), dx) << n;
    EXPECT_LT(value(n + 1), dy) << n + 1;
  }
  EXPECT_LT(value(16) + 15 * value(20), dy);   // fifteen component lines
  EXPECT_LE(300 + across * dx, 11906);
  EXPECT_LE(300 + down * dy, 16838);
  EXPECT_GE(value(23), 6);
  for (size_t i = 100; i < layouts.size(); ++i) EXPECT_EQ(layouts[i], 0) << "layouts 2 to 8 start empty";

  struct Code {
    const char* file;
    const char* name;   // "" for a file of one line
    const char* value;
  } codes[] = {
      {"technician-code.txt", "", "1234567890123"},
      {"console-password.txt", "", "1234567890*"},
      {"console-technician.txt", "", "1234567890123"},
      {"hollck.txt", "operator-code", "1234567890*"},
      {"hollck.txt", "store-clear-word", "zorzor"},
      {"hollck.txt", "LibraryDeleteWord", "zorzor"},
      {"hollck.txt", "TechnicianCode", "1234567890123"},
      {"hollck.txt", "Station1", "STATION1"},
      {"hollck.txt", "Station2", "KELVB"},
      {"hollck.txt", "Station3", "DORL"},
      {"hollck.txt", "Station4", "GANTL"},
      {"hollck.txt", "FirstStationHost", "KELVB"},
      {"sindl.txt", "TechnicianCode", "7316284059"},
      {"hadr.txt", "TableAccessCode", "58204729150"},
      {"hadr.txt", "TechnicianCode", "7316284059*"},
  };
  for (const auto& c : codes) {
    const std::string got = *c.name ? files::ConfigValue(c.file, c.name, "?") : files::ConfigLine(c.file, "?");
    EXPECT_EQ(got, c.value) << c.file << " " << c.name;
  }
  // Station 1 is this PC: its share is the root's own c: drive.
  EXPECT_NE(Slurp(root_ / "config" / "shares.txt").find("\\\\STATION1\\C\tc\n"), std::string::npos);
}

}  // namespace

namespace {

// A stand-in is named in the program table for each of its programs the table does not name
// yet; an installation's own line (in any letter case) stays, and a second run adds nothing.
TEST_F(StartDataTest, StandInsAreNamedOnlyWhereTheTableHasNoLine) {
  const fs::path bin = base_ / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "dyelab-fake") << "#!/bin/sh\n";
  const char* kept = std::getenv("DYELAB_BIN");
  const std::string keptBin = kept ? kept : "";
  setenv("DYELAB_BIN", bin.c_str(), 1);
  files::SetRoot(root_);
  const fs::path table = root_ / "config" / "programs.txt";
  fs::create_directories(table.parent_path());
  std::ofstream(table, std::ios::binary) << "# programs\nSPECREAD\t/opt/reader";
  std::vector<std::string> added;
  EXPECT_TRUE(prepare::NameStandIn(table, "dyelab-fake", {{"specread", ""}, {"specreads", " --hub"}}, "reader", added));
  const std::string once = Slurp(table);
  EXPECT_EQ(once, "# programs\nSPECREAD\t/opt/reader\nspecreads\t" + (bin / "dyelab-fake").string() + " --hub\n");
  EXPECT_EQ(added.size(), 1u);
  EXPECT_TRUE(prepare::NameStandIn(table, "dyelab-fake", {{"specread", ""}, {"specreads", " --hub"}}, "reader", added));
  EXPECT_EQ(Slurp(table), once);
  EXPECT_EQ(added.size(), 1u);
  // A stand-in that is not built is not named.
  EXPECT_TRUE(prepare::NameStandIn(table, "dyelab-none", {{"other", ""}}, "reader", added));
  EXPECT_EQ(Slurp(table), once);
  if (kept) setenv("DYELAB_BIN", keptBin.c_str(), 1);
  else unsetenv("DYELAB_BIN");
}

}  // namespace

namespace {

// Every share that a prepared root's start data names is in its share table, and each one
// that stands for a PC of the line leads to that PC's root: the master copy's data sets, the
// history copy's source, the stations' queues.
TEST_F(StartDataTest, EveryShareTheStartDataNamesIsInTheShareTable) {
  ASSERT_TRUE(Prepare());
  files::SetRoot(root_);
  const std::string table = Slurp(root_ / "config" / "shares.txt");
  auto listed = [&](const std::string& share) { return table.find(share + "\t") != std::string::npos; };
  struct Named {
    std::string share;
    fs::path folder;   // empty: no PC of this line stands behind it
  };
  std::vector<Named> named;
  // The station roots are named in lower case, the PCs in upper case.
  auto stationC = [&](std::string pc) {
    for (char& c : pc)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return root_ / "stations" / pc / "c";
  };
  const std::string host = files::ConfigValue("hollck.txt", "FirstStationHost", "?");
  named.push_back({"\\\\" + host + "\\C", stationC(host)});
  for (int n = 1; n <= 4; ++n) {
    const std::string pc = files::ConfigValue("hollck.txt", "Station" + std::to_string(n), "?");
    named.push_back({"\\\\" + pc + "\\C", n == 1 ? root_ / "c" : stationC(pc)});
  }
  for (const auto& st : prepare::Stations()) named.push_back({st.share, stationC(st.program)});
  for (int n = 1; n <= 6; ++n) named.push_back({"\\\\DIPC" + std::to_string(n) + "\\C", {}});
  for (const auto& n : named) {
    EXPECT_TRUE(listed(n.share)) << n.share << " is not in the share table";
    if (n.folder.empty()) {
      EXPECT_FALSE(files::MapPath(n.share + "\\x").reachable()) << n.share;
      continue;
    }
    EXPECT_EQ(files::Map(n.share + "\\veskexe\\data\\vesk50.80"), n.folder / "veskexe" / "data" / "vesk50.80") << n.share;
    EXPECT_TRUE(fs::is_directory(n.folder)) << n.share;
  }
  // From a station's PC the lab PC and the other stations are reached through the same shares.
  for (const auto& st : prepare::Stations()) {
    files::SetRoot(root_ / "stations" / st.program);
    EXPECT_EQ(fs::weakly_canonical(files::Map("\\\\STATION1\\C\\veskexe")), root_ / "c" / "veskexe") << st.program;
    EXPECT_TRUE(files::MapPath("\\\\STATION1\\C\\veskexe\\x").reachable()) << st.program;
    for (const auto& other : prepare::Stations()) {
      if (std::string(other.program) == st.program) continue;
      EXPECT_EQ(fs::weakly_canonical(files::Map(std::string(other.share) + "\\ROROZA")),
                stationC(other.program) / "ROROZA")
          << st.program << " to " << other.share;
    }
  }
  files::SetRoot(root_);
  // The stations are not the hub itself.
  EXPECT_NE(files::Map("\\\\" + files::ConfigValue("hollck.txt", "Station2", "?") + "\\C\\x"), files::Map("c:\\x"));
  EXPECT_NE(files::Map("\\\\" + host + "\\C\\x"), files::Map("c:\\x"));
}

// The hub that a station program starts on its PC finds the lab hub's share box, header and
// balance table there, and the station's own files stay the station's.
TEST_F(StartDataTest, StationRootsCarryTheirHubsStartData) {
  ASSERT_TRUE(Prepare());
  for (const auto& st : prepare::Stations()) {
    SCOPED_TRACE(st.program);
    files::SetRoot(root_ / "stations" / st.program);
    std::string paths;
    ASSERT_TRUE(files::ReadAll(prepare::kPathSettingsPath, paths));
    EXPECT_EQ(text::Trim(paths.substr(prepare::kPathSettingLength, prepare::kPathSettingLength)), "C:");
    std::string pad;
    ASSERT_TRUE(files::ReadAll(prepare::kJobPadPath, pad));
    ASSERT_GE(pad.size(), static_cast<size_t>(prepare::kJobPadHeaderRecord) * 872);
    const std::string header = pad.substr(static_cast<size_t>(prepare::kJobPadHeaderRecord - 1) * 872, 872);
    EXPECT_EQ(text::Val(header.substr(770, 10)), 200);   // volume
    EXPECT_EQ(text::Val(header.substr(790, 10)), 10);    // goods weight
    EXPECT_TRUE(fs::exists(files::Map(HADRA::kSerialDeviceFile)));
    EXPECT_TRUE(fs::exists(files::Map(prepare::kDyeMasterPath)));
    EXPECT_EQ(files::ConfigValue("hollck.txt", "operator-code", "?"), "1234567890*");
  }
  // The console's machine parameters are not the robot's.
  files::SetRoot(root_ / "stations" / "dorl");
  const std::string robot = Slurp(files::Map(prepare::kMachineParameterPath));
  files::SetRoot(root_);
  EXPECT_NE(robot, Slurp(files::Map(prepare::kMachineParameterPath)));
}

}  // namespace

namespace {

// One set of dye codes for the whole line: every PC whose programs read a dye master finds
// the lab's codes in it, and the hub's data sets 2..4 are its stations' masters byte for byte.
TEST_F(StartDataTest, EveryMasterOfTheLineHoldsTheLabsCodes) {
  ASSERT_TRUE(Prepare());
  auto codes = [&](const fs::path& root, const char* path) {
    files::SetRoot(root);
    std::string bytes;
    files::ReadAll(path, bytes);
    std::set<std::string> out;
    for (size_t at = 0; at + 256 <= bytes.size(); at += 256) {
      const std::string c = text::Trim(bytes.substr(at, 12));
      if (!c.empty() && c[0] != '\0') out.insert(c);
    }
    return out;
  };
  const std::set<std::string> lab = codes(root_, prepare::kDyeMasterPath);
  ASSERT_TRUE(lab.count("LR-101"));
  for (const char* st : {"kelvb", "kelv", "dorl", "gantl"}) {
    const std::set<std::string> here = codes(root_ / "stations" / st, prepare::kDyeMasterPath);
    for (const auto& c : lab) EXPECT_TRUE(here.count(c)) << st << " lacks " << c;
  }
  files::SetRoot(root_);
  const char* sets[] = {"c:\\veskexe\\data\\VESK50b.80", "c:\\veskexe\\data\\VESK50C.80", "c:\\veskexe\\data\\VESK50D.80"};
  for (int n = 2; n <= 4; ++n) {
    const std::string pc = files::ConfigValue("hollck.txt", "Station" + std::to_string(n), "?");
    files::SetRoot(root_);
    EXPECT_EQ(Slurp(files::Map(sets[n - 2])), Slurp(files::Map("\\\\" + pc + "\\C\\veskexe\\data\\vesk50.80"))) << pc;
  }
}

}  // namespace
