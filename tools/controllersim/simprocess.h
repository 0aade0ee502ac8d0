// A simulator program run as a process of its own, for tests that pull its plug: Kill ends it
// at once (SIGKILL), so its pseudo-terminals go away as an unplugged USB adapter does, and Start
// again with the same --link serves the same device path.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace controllersim {

class SimProcess {
 public:
  // A test that runs a simulator program without pacing (its replies there at once, for speed)
  // says so twice: kUnpaced among the simulator's arguments, and kInstantWord after the device
  // on the controller port's line of the port table (serial::InstantPeer), so that the program's
  // link judges no reply there by its timing. A link never decides that from the traffic.
  static inline const std::vector<std::string> kUnpaced = {"--pacing", "off"};
  static constexpr const char* kInstantWord = "\tinstant";

  SimProcess() = default;
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess() { Kill(); }

  // The simulator program `name` of the build (DYELAB_BIN); empty when it is not built.
  static std::string Program(const char* name) {
    const char* bin = std::getenv("DYELAB_BIN");
    const std::string exe = std::string(bin ? bin : ".") + "/" + name;
    return std::filesystem::exists(exe) ? exe : std::string();
  }

  // Starts exe with args (DYELAB_ROOT set to root when not empty) and waits up to 5 s for
  // `lines` lines of its output (the slave paths it prints once it serves them). False when it
  // did not start or printed less.
  bool Start(const std::string& exe, const std::vector<std::string>& args, const std::string& root = {},
             int lines = 1) {
    Kill();
    output.clear();
    links_.clear();
    for (size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == "--link" || args[i] == "--balance-link") links_.push_back(args[i + 1]);
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<std::string> argText = {exe};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    if (!root.empty()) env.push_back("DYELAB_ROOT=" + root);
    for (char** e = environ; *e; ++e)
      if (root.empty() || std::string(*e).rfind("DYELAB_ROOT=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int err = posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (err != 0) {
      pid_ = -1;
      ::close(out[0]);
      return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int seen = 0;
    while (seen < lines && std::chrono::steady_clock::now() < until) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      output.append(buf, static_cast<size_t>(n));
      seen = 0;
      for (char c : output) seen += c == '\n';
    }
    outFd_ = out[0];  // kept open, so that later output never ends the simulator
    return seen >= lines;
  }

  // Ends the process at once and waits for it. Its device paths go with it, as a pulled
  // adapter's device node does: the links it left would name pseudo-terminals that the system
  // hands to the next program asking for one, and a program opening its line again would take
  // that other program's line for its own.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (outFd_ >= 0) ::close(outFd_);
    outFd_ = -1;
    for (const std::string& link : links_) {
      std::error_code ec;
      if (std::filesystem::is_symlink(link, ec)) std::filesystem::remove(link, ec);
    }
  }

  bool Running() const { return pid_ > 0; }
  std::string output;  // what it printed before Start returned

 private:
  pid_t pid_ = -1;
  int outFd_ = -1;
  std::vector<std::string> links_;  // the device paths it serves (--link, --balance-link)
};

}  // namespace controllersim
