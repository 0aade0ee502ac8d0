// A second kelvb or kelv on the same station root is refused: it says that the program runs
// already and ends, without reaching its main screen or opening the controller's port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/files/files.h"
#include "platform/launch/launch.h"
#include "platform/launch/testing/secondcopy.h"

namespace {

namespace fs = std::filesystem;

class StockInstance : public ::testing::TestWithParam<const char*> {};

TEST_P(StockInstance, ASecondStartOnTheSameRootIsRefused) {
  const std::string program = GetParam();
  const char* bin = std::getenv("DYELAB_BIN");
  if (!bin) GTEST_SKIP() << "run through ctest";
  const fs::path exe = fs::path(bin) / program;
  if (!fs::exists(exe)) GTEST_SKIP() << program << " is not built";
  std::random_device rd;
  const fs::path lab = fs::temp_directory_path() / ("dl_stock1_" + std::to_string(rd()) + std::to_string(rd()));
  const fs::path root = lab / "stations" / program;
  fs::create_directories(root);
  files::SetRoot(root);
  // The first copy on this root: the lock is held by this process.
  ASSERT_TRUE(launch::HoldInstanceLock(program));
  const fs::path said = lab / "stderr.txt";
  // The second start tells why before it shows its box; the box is not answered here.
  const std::string expected = launch::AlreadyRunningText(program);
  std::string text;
  ASSERT_NO_FATAL_FAILURE(launchtesting::StartSecondCopy(exe, root, said, expected, text));
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // It never reached the main screen: no controller port was asked for, no folder made.
  EXPECT_EQ(text.find("COM"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(root / "c")) << "the second copy started its main screen";
  std::error_code ec;
  fs::remove_all(lab, ec);
}

INSTANTIATE_TEST_SUITE_P(Builds, StockInstance, ::testing::Values("kelvb", "kelv"));

}  // namespace
