#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "common/records/dyemaster.h"
#include "common/records/machineparam.h"
#include "common/serialdevice.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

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

TEST_F(StartDataTest, ExistingFilesAreNeverOverwritten) {
  files::SetRoot(root_);
  const char* paths[] = {prepare::kMachineParameterPath, HADRA::kSerialDeviceFile, prepare::kDyeMasterPath};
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
