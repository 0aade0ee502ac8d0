// A second dorl on the same data root is refused: it says that the program runs already and
// ends, without opening the controller's port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/files/files.h"
#include "platform/launch/launch.h"
#include "platform/launch/testing/secondcopy.h"

namespace fs = std::filesystem;

TEST(DorlInstance, ASecondStartOnTheSameRootIsRefused) {
  const char* bin = std::getenv("DYELAB_BIN");
  if (!bin) GTEST_SKIP() << "run through ctest";
  const fs::path exe = fs::path(bin) / "dorl";
  if (!fs::exists(exe)) GTEST_SKIP() << "dorl is not built";
  std::random_device rd;
  const fs::path lab = fs::temp_directory_path() / ("dl_dorl1_" + std::to_string(rd()));
  const fs::path root = lab / "stations" / "dorl";
  fs::create_directories(root);
  files::SetRoot(root);
  // The first dorl on this root: the lock is held by this process.
  ASSERT_TRUE(launch::HoldInstanceLock("dorl"));
  const fs::path said = lab / "stderr.txt";
  // The second start tells why before it shows its box; the box is not answered here.
  const std::string expected = launch::AlreadyRunningText("dorl");
  std::string text;
  ASSERT_NO_FATAL_FAILURE(launchtesting::StartSecondCopy(exe, root, said, expected, text));
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // It never reached the main screen: no controller port was asked for.
  EXPECT_EQ(text.find("COM"), std::string::npos) << text;
  std::error_code ec;
  fs::remove_all(lab, ec);
}
