// dyelab-simulators --root R --program P [--pacing on|off]: the simulated machines of program P.
//
// Starts the controller and balance simulators that P talks to on pseudo-terminals (the
// dyelab-controllersim and dyelab-balancesim programs next to this one), links each one as
// <root>/dev/comN and points port N of the data root's port table at that link. Prints one
// line per simulator and then "ready". Runs until SIGTERM or SIGINT, or until its parent
// ends; it then stops the simulators and removes their links. With a simulated controller the
// console's balances are not separate simulators: the controller simulator serves them and
// feeds their weights from its dispensing model (cups, drips and water). A program that talks to no
// machine needs nothing: the launcher ends at once. Each simulator paces its line at the
// settings the program opens it with; --pacing off (or DYELAB_SIM_PACING=off) turns that off.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tools/controllersim/linepace.h"
#include "tools/simulators/simulators.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr, "usage: dyelab-simulators --root <data root> --program <program> [--pacing on|off]\n");
  return 2;
}

struct Running {
  simulators::Simulator sim;
  pid_t pid = -1;
  int out = -1;          // the simulator's standard output
  fs::path link;
  std::string slave;     // what the link points at
  std::vector<fs::path> hostedLinks;  // the links of the balances the controller serves itself
};

fs::path BinFolder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(".") : self.parent_path();
}

// Starts the program with its standard output on a pipe; it gets SIGTERM when we end.
pid_t Spawn(const std::vector<std::string>& argv, int& out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    dup2(fds[1], 1);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  out = fds[0];
  return pid;
}

// The first line of the simulator's output (its slave path); empty after `seconds`.
std::string FirstLine(int fd, double seconds) {
  std::string line;
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n <= 0) return {};
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

bool IsSymlink(const fs::path& p) {
  struct stat st{};
  return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Links `link` to `target`, replacing only a symbolic link that is there.
bool MakeLink(const fs::path& link, const std::string& target) {
  std::error_code ec;
  fs::create_directories(link.parent_path(), ec);
  struct stat st{};
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      std::fprintf(stderr, "dyelab-simulators: %s is not a link, left alone\n", link.c_str());
      return false;
    }
    unlink(link.c_str());
  }
  if (symlink(target.c_str(), link.c_str()) != 0) {
    std::fprintf(stderr, "dyelab-simulators: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// Removes the links of a simulator that ended: its own when it still points at it, and those of
// the balances it served. Left behind, a link would name a pseudo-terminal that the system hands
// to the next program asking for one, and a program opening its port would take that line.
void RemoveLink(const Running& r) {
  std::error_code ec;
  if (!r.link.empty() && IsSymlink(r.link) && fs::read_symlink(r.link, ec).string() == r.slave && !ec)
    unlink(r.link.c_str());
  for (const fs::path& link : r.hostedLinks)
    if (IsSymlink(link)) unlink(link.c_str());
}

void StopAll(std::vector<Running>& running) {
  for (auto& r : running)
    if (r.pid > 0) kill(r.pid, SIGTERM);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (auto& r : running) {
    while (r.pid > 0) {
      if (waitpid(r.pid, nullptr, WNOHANG) == r.pid) {
        r.pid = -1;
      } else if (std::chrono::steady_clock::now() >= until) {
        kill(r.pid, SIGKILL);
        waitpid(r.pid, nullptr, 0);
        r.pid = -1;
      } else {
        usleep(20000);
      }
    }
    RemoveLink(r);
    if (r.out >= 0) close(r.out);
    r.out = -1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string rootArg, program, pacing;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) rootArg = argv[++i];
    else if (a == "--program" && i + 1 < argc) program = argv[++i];
    else if (a == "--pacing" && i + 1 < argc && (std::string(argv[i + 1]) == "on" || std::string(argv[i + 1]) == "off"))
      pacing = argv[++i];
    else return Usage();
  }
  if (rootArg.empty() || program.empty()) return Usage();

  // End with the parent (the entry script), even when it is killed.
  pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  if (getppid() != parent) return 0;

  std::error_code ec;
  fs::path root = fs::absolute(rootArg, ec);
  files::SetRoot(root);
  std::vector<simulators::Simulator> needed = simulators::Needed(program);
  // One simulator per port: a port named twice is served once.
  std::vector<int> ports;
  std::vector<simulators::Simulator> unique;
  for (const auto& s : needed) {
    if (std::find(ports.begin(), ports.end(), s.port) != ports.end()) continue;
    ports.push_back(s.port);
    unique.push_back(s);
  }
  if (unique.empty()) return 0;

  // The controllers' simulators run without pacing when told so (or by DYELAB_SIM_PACING=off, as
  // the test suite sets it): their lines say so in the port table for the programs' links.
  const bool paced = pacing.empty() ? linepace::PacingByDefault() : pacing == "on";
  std::vector<int> instant;
  if (!paced)
    for (const auto& s : unique)
      if (s.kind == simulators::Simulator::Kind::Controller) instant.push_back(s.port);
  std::vector<int> skipped;
  if (!simulators::PointPortTable(root, ports, skipped, instant)) {
    std::fprintf(stderr, "dyelab-simulators: cannot write the port table of %s\n", root.c_str());
    return 1;
  }
  const fs::path bin = BinFolder();
  auto isSkipped = [&](const simulators::Simulator& s) {
    return std::find(skipped.begin(), skipped.end(), s.port) != skipped.end();
  };
  // With a simulated controller the console's balances are served by the controller simulator
  // itself, so that what its valves dispense shows on the balances.
  std::vector<simulators::Simulator> hosted;
  const bool controller = std::any_of(unique.begin(), unique.end(), [&](const simulators::Simulator& s) {
    return s.kind == simulators::Simulator::Kind::Controller && !isSkipped(s);
  });
  if (controller)
    for (const auto& s : unique)
      if (s.kind == simulators::Simulator::Kind::Balance && s.balance > 0 && !isSkipped(s)) hosted.push_back(s);
  auto isHosted = [&](const simulators::Simulator& s) {
    return std::any_of(hosted.begin(), hosted.end(), [&](const simulators::Simulator& h) { return h.port == s.port; });
  };
  std::vector<Running> running;
  for (const auto& s : unique) {
    if (isSkipped(s)) {
      std::printf("port %d: %s left to the device in the port table\n", s.port, s.what.c_str());
      continue;
    }
    if (isHosted(s)) continue;
    if (s.servedByController) {
      std::printf("port %d: simulated %s on %s\n", s.port, s.what.c_str(), simulators::LinkPath(root, s.port).c_str());
      continue;
    }
    Running r;
    r.sim = s;
    r.link = simulators::LinkPath(root, s.port);
    std::vector<std::string> args;
    if (s.kind == simulators::Simulator::Kind::Controller) {
      args = {(bin / "dyelab-controllersim").string(), "--link", r.link.string()};
    } else {
      args = {(bin / "dyelab-balancesim").string()};
    }
    args.insert(args.end(), s.arguments.begin(), s.arguments.end());
    if (!s.line.empty()) args.insert(args.end(), {"--line", s.line});
    if (!pacing.empty()) args.insert(args.end(), {"--pacing", pacing});
    if (s.kind == simulators::Simulator::Kind::Controller && !hosted.empty()) {
      const auto more = simulators::DispensingArguments(root, hosted);
      args.insert(args.end(), more.begin(), more.end());
      for (const auto& h : hosted) r.hostedLinks.push_back(simulators::LinkPath(root, h.port));
    }
    r.pid = Spawn(args, r.out);
    r.slave = r.pid > 0 ? FirstLine(r.out, 5) : std::string();
    bool ok = !r.slave.empty();
    // The controller simulator links itself; the balance simulator is linked here.
    if (ok && s.kind == simulators::Simulator::Kind::Balance) ok = MakeLink(r.link, r.slave);
    if (!ok) {
      std::fprintf(stderr, "dyelab-simulators: the %s simulator of port %d did not start\n", s.what.c_str(),
                   s.port);
      std::vector<Running> one{r};
      StopAll(one);
      continue;
    }
    std::printf("port %d: simulated %s on %s\n", s.port, s.what.c_str(), r.link.c_str());
    if (s.kind == simulators::Simulator::Kind::Controller)
      for (const auto& h : hosted)
        std::printf("port %d: simulated %s on %s, fed by the controller's valves\n", h.port, h.what.c_str(),
                    simulators::LinkPath(root, h.port).c_str());
    running.push_back(r);
  }
  std::printf("ready\n");
  std::fflush(stdout);

  while (!g_stop && getppid() == parent && !running.empty()) {
    for (auto& r : running) {
      if (r.pid <= 0) continue;
      if (waitpid(r.pid, nullptr, WNOHANG) == r.pid) {
        std::fprintf(stderr, "dyelab-simulators: the %s simulator of port %d ended\n", r.sim.what.c_str(),
                     r.sim.port);
        r.pid = -1;
        RemoveLink(r);
      }
    }
    running.erase(std::remove_if(running.begin(), running.end(), [](const Running& r) { return r.pid <= 0; }),
                  running.end());
    usleep(100000);
  }
  StopAll(running);
  return 0;
}
