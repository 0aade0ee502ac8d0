// Every program with a serial line ends cleanly while its line is open: started as `./dyelab run`
// starts it (its simulated machines on a prepared data root, its station root for a station
// program), left until it holds its simulated line open, then ended as its End ends it; it
// ends with status 0 (no abort while the objects of static storage that hold its ports are
// torn down).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Starts argv with `env` replacing the inherited variables of their names; standard output to
// `outFd` and standard error to `errPath` when given.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd = -1,
            const std::string& errPath = {}) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    bool replaced = false;
    for (const auto& g : env) replaced = replaced || s.compare(0, g.find('=') + 1, g, 0, g.find('=') + 1) == 0;
    if (!replaced) envText.push_back(s);
  }
  envText.insert(envText.end(), env.begin(), env.end());
  std::vector<char*> a, en;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (auto& s : envText) en.push_back(s.data());
  en.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  else posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (!errPath.empty()) posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), en.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Waits up to `seconds` for the process to end; its wait status, or -1 when it still runs.
int WaitFor(pid_t pid, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (Clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (WaitFor(pid, 5) == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The pseudo-terminals the simulators serve on this root (the targets of <root>/dev/comN).
std::set<std::string> SimulatedLines(const fs::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root / "dev", ec))
    if (fs::is_symlink(e.symlink_status())) out.insert(fs::read_symlink(e.path(), ec).string());
  return out;
}

// True when the process holds one of `lines` open.
bool HoldsLine(pid_t pid, const std::set<std::string>& lines) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code ec2;
    if (lines.count(fs::read_symlink(e.path(), ec2).string())) return true;
  }
  return false;
}

struct Program {
  const char* name;
  bool station;              // runs on its station root
  const char* click = "";   // the control of its first window that opens its line, where a user opens it
};

class ProgramEnd : public ::testing::TestWithParam<Program> {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("DYELAB_BIN");
    const char* source = std::getenv("DYELAB_SOURCE");
    if (!bin || !source) return;
    bin_ = bin;
    if (!fs::exists(bin_ / "dyelab-prepare") || !fs::exists(bin_ / "dyelab-simulators")) return;
    std::random_device rd;
    lab_ = fs::temp_directory_path() / ("dl_end_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(lab_);
    const pid_t p = Spawn({(bin_ / "dyelab-prepare").string(), "--root", lab_.string(), "--catalog",
                           (fs::path(source) / "catalog").string(), "--quiet"},
                          {});
    int status = -1;
    if (p > 0) waitpid(p, &status, 0);
    prepared_ = p > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!lab_.empty()) fs::remove_all(lab_, ec);
  }
  static inline fs::path bin_, lab_;
  static inline bool prepared_ = false;
};

TEST_P(ProgramEnd, EndsWithStatusZeroWithItsLineOpen) {
  const Program& prog = GetParam();
  if (bin_.empty()) GTEST_SKIP() << "run through ctest";
  if (!fs::exists(bin_ / prog.name)) GTEST_SKIP() << prog.name << " is not built";
  ASSERT_TRUE(prepared_) << "the data root could not be prepared";
  const fs::path root = prog.station ? lab_ / "stations" / prog.name : lab_;

  // Its simulated machines, up and linked.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t sim = Spawn({(bin_ / "dyelab-simulators").string(), "--root", root.string(), "--program", prog.name}, {},
                          fds[1]);
  close(fds[1]);
  ASSERT_GT(sim, 0);
  std::string out, line;
  bool ready = false;
  for (const auto until = Clock::now() + std::chrono::seconds(30); !ready && Clock::now() < until;) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    out += c;
    if (c != '\n') {
      line += c;
      continue;
    }
    ready = line == "ready";
    line.clear();
  }
  close(fds[0]);
  if (!ready) Stop(sim);
  ASSERT_TRUE(ready) << "its simulators did not come up: " << out;
  const std::set<std::string> lines = SimulatedLines(root);
  ASSERT_FALSE(lines.empty()) << out;

  // The program, until it holds its line.
  const fs::path endNow = root / (std::string("end-") + prog.name);
  const fs::path errors = root / (std::string("stderr-") + prog.name + ".txt");
  fs::remove(endNow);
  const pid_t app = Spawn({(bin_ / prog.name).string()},
                          {"DYELAB_ROOT=" + root.string(), "QT_QPA_PLATFORM=offscreen", "DYELAB_END_WHEN=" + endNow.string(),
                           std::string("DYELAB_CLICK=") + prog.click},
                          -1, errors.string());
  ASSERT_GT(app, 0);
  bool open = false, gone = false;
  int status = -1;
  for (const auto until = Clock::now() + std::chrono::seconds(60); !open && !gone && Clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    open = HoldsLine(app, lines);
    gone = waitpid(app, &status, WNOHANG) == app;
  }
  if (!open || gone) {
    if (!gone) Stop(app);
    Stop(sim);
    FAIL() << prog.name << (gone ? " ended before it opened its line" : " never opened its line") << "\n"
           << ReadAll(errors);
  }
  // A moment of its cycle on the open line, then its End.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::ofstream(endNow) << "\n";
  status = WaitFor(app, 60);
  if (status == -1) {
    Stop(app);
    Stop(sim);
    FAIL() << prog.name << " did not end\n" << ReadAll(errors);
  }
  Stop(sim);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << prog.name << ": " << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                                   : "exit status " + std::to_string(WEXITSTATUS(status)))
      << "\n"
      << ReadAll(errors);
}

// The device-table tool opens its line on "reopen"; the serial tester in its command tester.
const Program kPrograms[] = {
    {"tarv", false},  {"hollck", false}, {"hadr", false, "Command1(2)"}, {"mabbo", false}, {"fenwold", false, "Label1(0)"},
    {"kelvb", true},  {"kelv", true},    {"dorl", true},                 {"gantl", true},  {"lundr", true},
    {"ferra_2", true}, {"sorbi", true},
};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramEnd, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

}  // namespace
