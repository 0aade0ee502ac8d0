// A temporary data root with the hub's and the console's folders, and the helpers of the
// fault tests: a child process killed at a random moment, counters shared with it, and the
// sizes of the long runs.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "console/consoletables.h"
#include "console/plsdat.h"
#include "hub/adppdat.h"
#include "platform/files/files.h"

namespace robust {

// DYELAB_LONG_TESTS=1 switches to the long runs.
inline bool LongRun() {
  const char* v = std::getenv("DYELAB_LONG_TESTS");
  return v && *v && std::string(v) != "0";
}

// Appends one job to `queue` as the hub's module does: the job `code` of one line, metered
// (its actual amount set, as the console hands a dispensed job back) or not, that the
// compaction hands back to record `storeRecord` of `store`. Returns the module's result.
inline int16_t AppendHubJob(const std::string& code, bool metered, long storeRecord, const char* store,
                            const char* queue) {
  records::JobRecord& j = adppdat::G().CurrentJob;
  j = records::JobRecord();
  j.SetJobCode(code);
  j.SetComponentCode(1, "RED");
  j.SetAmount(1, "1.5");
  if (metered) j.SetActualAmount(1, "1.49");
  j.SetPath(store);
  j.SetReturnRecord(std::to_string(storeRecord));
  int16_t mode = 2, rec = 0, result = 0;
  adppdat::JobFileAtPath(mode, rec, queue, result);
  return result;
}

// Counters a child shares with the test (lock-free atomics work across processes on a
// shared mapping).
struct Shared {
  std::atomic<long> acked{0};      // last operation the child finished
  std::atomic<long> refused{0};
  std::atomic<long> done{0};
  std::atomic<long> rounds{0};
};
static_assert(std::atomic<long>::is_always_lock_free);

class Root : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_robust_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    for (const char* f : {"c:\\roroza", "c:\\ROROZA2", "c:\\veskexe\\data", "c:\\veskexe\\dat", "c:\\hub\\data"})
      files::MkDir(f);
    consoletables::Reset();
    plsdat::Reset();
    adppdat::Reset();
    void* m = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    shared_ = new (m) Shared();
    rng_.seed(rd());
  }
  void TearDown() override {
    munmap(shared_, sizeof(Shared));
    files::SetRoot({});
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // Runs `work` in a child process and kills it with SIGKILL after a random wait of up to
  // `maxUs` microseconds (the child may also finish first).
  void RunKilled(const std::function<void()>& work, int maxUs) {
    int wait = std::uniform_int_distribution<int>(0, maxUs)(rng_);
    pid_t pid = fork();
    if (pid == 0) {
      work();
      _exit(0);
    }
    usleep(static_cast<useconds_t>(wait));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  // Scratch copies in the folder of a Windows path.
  int ScratchFiles(const std::string& winFolder) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(files::Map(winFolder), ec))
      if (e.path().filename().string().find(".~") != std::string::npos) ++n;
    return n;
  }
  std::string Bytes(const std::string& win) {
    std::string b;
    files::ReadAll(win, b);
    return b;
  }

  std::filesystem::path root_;
  Shared* shared_ = nullptr;
  std::mt19937 rng_;
};

}  // namespace robust
