// Test support for the one-copy-a-root rule: a second copy of a program started on a station
// root whose instance lock the test holds, and what that copy wrote to its error output.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace launchtesting {

// Starts `exe` on `root` (DYELAB_ROOT, the offscreen window system) with its error output going
// to the file `said`, waits up to 10 s for that output to hold `expected` or for the copy to
// end, kills the copy if it has not ended, and gives its whole error output in `text`. Call it
// through ASSERT_NO_FATAL_FAILURE.
inline void StartSecondCopy(const std::filesystem::path& exe, const std::filesystem::path& root,
                            const std::filesystem::path& said, const std::string& expected, std::string& text) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("DYELAB_ROOT", root.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!freopen(said.c_str(), "w", stderr)) _exit(126);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  text.clear();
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
  std::ifstream in(said);
  text.assign(std::istreambuf_iterator<char>(in), {});
}

}  // namespace launchtesting
