// A second kelvb or kelv on the same station root is refused: it says that the program runs
// already and ends, without reaching its main screen or opening the controller's port.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "platform/launch/launch.h"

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
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("DYELAB_ROOT", root.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!freopen(said.c_str(), "w", stderr)) _exit(126);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The second start tells why before it shows its box; the box is not answered here.
  const std::string expected = launch::AlreadyRunningText(program);
  std::string text;
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 200 && text.find(expected) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(said);
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  {
    std::ifstream in(said);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // It never reached the main screen: no controller port was asked for, no folder made.
  EXPECT_EQ(text.find("COM"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(root / "c")) << "the second copy started its main screen";
  std::error_code ec;
  fs::remove_all(lab, ec);
}

INSTANTIATE_TEST_SUITE_P(Builds, StockInstance, ::testing::Values("kelvb", "kelv"));

}  // namespace
