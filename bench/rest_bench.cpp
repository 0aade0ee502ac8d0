// dyelab-bench-rest [--no-header] [name]: the programs at rest.
//
//   rest-<program>   the processor time (user and system) of 10 s of the program, started as
//                    `./dyelab run` starts it (its simulated machines on a prepared data root,
//                    its station root for a station program) and left alone after it settled,
//                    against an empty Qt program that runs the same timers and writes one label
//                    anew at each tick (dyelab-bench-idle). The program's running timers are the
//                    ones it reports (DYELAB_TIMER_REPORT) once settled, and still at the end.
//                    The history browser watches a file: its limit ticks once at the classic
//                    timer resolution (16 ms) whatever its own timers.
//
// The programs run side by side with their limits (each on a processor time of its own, so the
// figures hold on a shared machine): about 20 s for the whole table.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench.h"

extern char** environ;

namespace {

using namespace bench;

constexpr double kSettle = 4;     // seconds after the start before the measurement
constexpr double kMeasured = 10;  // seconds measured

// The programs measured; the station programs run on their station roots. A program whose
// work at rest is to watch something has for its limit what the watching needs, not its own
// timers: an empty Qt program ticking at the timer resolution of the desktop the programs were
// made for (about 16 ms), the most often a change could have been seen there.
struct Program {
  const char* name;
  bool station;
  const char* watchTimer = nullptr;  // the limit's one timer (ms) of a watching program
};
const Program kPrograms[] = {
    {"kelvb", true}, {"kelv", true},         {"dorl", true},    {"gantl", true},   {"lundr", true},  {"ferra_2", true},
    {"sorbi", true}, {"wexly", false, "16"}, {"vantry", false}, {"navt", false},   {"quillo", false},
};

// Processor seconds (user + system) a process has used so far, from the clock ticks of
// /proc/<pid>/stat; -1 when it is gone.
double TickSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // The fields after the command name (which may hold spaces) in parentheses.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The same from the scheduler's own count, in nanoseconds over all the process's threads, where
// the system keeps it: the clock ticks move by 10 ms, a good part of a program's figure at rest.
double CpuSeconds(pid_t pid) {
  std::error_code ec;
  double ns = 0;
  bool counted = false;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long run = 0;
    if (in >> run) {
      ns += static_cast<double>(run);
      counted = true;
    }
  }
  return counted ? ns / 1e9 : TickSeconds(pid);
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int outFd = -1) {
  std::vector<char*> a;
  for (const auto& s : args) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  // The variables given replace the inherited ones of their names: a program reads the first
  // of a name (a DYELAB_ROOT inherited from the shell would put a station program on another
  // root than its simulators').
  std::vector<std::string> envStrings;
  auto given = [&env](std::string_view inherited) {
    for (const auto& e : env) {
      const size_t eq = e.find('=');
      if (inherited.size() > eq && inherited.compare(0, eq + 1, e, 0, eq + 1) == 0) return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!given(*e)) envStrings.push_back(*e);
  for (const auto& e : env) envStrings.push_back(e);
  std::vector<char*> en;
  for (auto& s : envStrings) en.push_back(s.data());
  en.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  pid_t pid = -1;
  if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), en.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The simulated machines of a program on its root, up and linked ("ready"); 0 when the
// program needs none, -1 when they did not come up in 10 s.
pid_t StartSimulators(const fs::path& bin, const fs::path& root, const std::string& program) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = Spawn({(bin / "dyelab-simulators").string(), "--root", root.string(), "--program", program}, {}, fds[1]);
  close(fds[1]);
  std::string line;
  char c;
  bool ready = false;
  const double until = Now() + 10;
  while (!ready && Now() < until && read(fds[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    ready = line == "ready";
    line.clear();
  }
  close(fds[0]);
  if (!ready) {
    // A program that talks to no machine needs none: the launcher ends at once, with 0.
    int status = -1;
    for (int i = 0; i < 50 && pid > 0; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
      usleep(20000);
    }
    Stop(pid);
    return -1;
  }
  return pid;
}

struct Run {
  const Program* p = nullptr;
  fs::path root, report;
  pid_t sim = -1, app = -1, idle = -1;
  double cpu = -1, limit = -1;
  std::vector<std::string> timers;
  std::string failed;
};

// Processor seconds the processes use in kMeasured seconds, from now.
std::vector<double> Measure(const std::vector<pid_t>& pids) {
  std::vector<double> start;
  for (pid_t p : pids) start.push_back(p > 0 ? CpuSeconds(p) : -1);
  usleep(static_cast<useconds_t>(kMeasured * 1e6));
  std::vector<double> used;
  for (size_t i = 0; i < pids.size(); ++i) {
    const double now = pids[i] > 0 ? CpuSeconds(pids[i]) : -1;
    used.push_back(now >= 0 && start[i] >= 0 ? now - start[i] : -1);
  }
  return used;
}

}  // namespace

int main(int argc, char** argv) {
  const Start st = StartOf(argc, argv, DYELAB_SOURCE_DIR);
  std::vector<Run> runs;
  for (const Program& p : kPrograms) {
    if (!st.filter.Wants(std::string("rest-") + p.name)) continue;
    if (!fs::exists(st.bin / p.name)) {
      std::printf("rest-%s: the program is not built\n", p.name);
      continue;
    }
    Run r;
    r.p = &p;
    runs.push_back(r);
  }
  if (runs.empty()) return 0;
  TempRoot root("rest");
  const std::string prepare = (st.bin / "dyelab-prepare").string() + " --root '" + root.path.string() + "' --catalog '" +
                              st.catalog.string() + "' --quiet >/dev/null 2>&1";
  if (std::system(prepare.c_str()) != 0) {
    std::printf("rest: the data root could not be prepared\n");
    return 0;
  }
  // The programs side by side, each with its machines.
  for (Run& r : runs) {
    r.root = r.p->station ? root.path / "stations" / r.p->name : root.path;
    r.report = root.path / (std::string("timers-") + r.p->name + ".txt");
    r.sim = StartSimulators(st.bin, r.root, r.p->name);
    if (r.sim < 0) {
      r.failed = "its simulators did not start";
      continue;
    }
    r.app = Spawn({(st.bin / r.p->name).string()},
                  {"DYELAB_ROOT=" + r.root.string(), "DYELAB_BIN=" + st.bin.string(), "QT_QPA_PLATFORM=offscreen",
                   "DYELAB_TIMER_REPORT=" + r.report.string()});
    if (r.app < 0) r.failed = "it did not start";
  }
  usleep(static_cast<useconds_t>(kSettle * 1e6));
  // Their limits beside them: the same timers (as reported once settled), one label written a
  // tick. They settle too, then programs and limits are measured in the same 10 s, so that both
  // meet the same machine (on a shared machine its load moves from one 10 s to the next).
  std::vector<pid_t> pids;
  for (Run& r : runs) {
    std::ifstream in(r.report);
    std::string t;
    while (in >> t) r.timers.push_back(t);
    std::vector<std::string> args{(st.bin / "dyelab-bench-idle").string()};
    if (r.p->watchTimer) args.push_back(r.p->watchTimer);
    else args.insert(args.end(), r.timers.begin(), r.timers.end());
    r.idle = r.failed.empty() ? Spawn(args, {"QT_QPA_PLATFORM=offscreen"}) : -1;
  }
  usleep(static_cast<useconds_t>(kSettle * 1e6));
  for (Run& r : runs) pids.push_back(r.app);
  for (Run& r : runs) pids.push_back(r.idle);
  const std::vector<double> used = Measure(pids);
  std::vector<double> limits(used.begin() + static_cast<long>(runs.size()), used.end());
  for (size_t i = 0; i < runs.size(); ++i) {
    Run& r = runs[i];
    r.cpu = used[i];
    if (r.app > 0 && r.cpu < 0 && r.failed.empty()) r.failed = "it ended before the measurement did";
    // Timers the program started or stopped meanwhile make the limit another program's.
    std::ifstream in(r.report);
    std::vector<std::string> now;
    std::string t;
    while (in >> t) now.push_back(t);
    if (r.failed.empty() && now != r.timers) r.failed = "its timers changed while it was measured";
    Stop(r.app);
    Stop(r.sim);
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    Run& r = runs[i];
    r.limit = limits[i];
    Stop(r.idle);
    const std::string name = std::string("rest-") + r.p->name;
    if (!r.failed.empty()) {
      std::printf("%s: %s\n", name.c_str(), r.failed.c_str());
      continue;
    }
    std::string timers;
    for (const auto& t : r.timers) timers += (timers.empty() ? "" : " ") + t;
    char note[200];
    std::snprintf(note, sizeof note, "cpu in %.0f s; timers (ms): %s", kMeasured, timers.empty() ? "none" : timers.c_str());
    // A limit below a clock tick (a program without timers that sleeps) is counted as one.
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    const std::string limit = r.p->watchTimer ? std::string("empty Qt program, one ") + r.p->watchTimer +
                                                    " ms timer (the watch at the classic timer resolution)"
                                              : "empty Qt program, same timers";
    Row(name, r.cpu, std::max(r.limit, tick), limit, note);
  }
  return 0;
}
