// The controller simulator as the drip-dispensing robot (dyelab-controllersim --model robot):
// the robot's machine on the controller's pseudo-terminal and each balance line on one of
// its own (--balance-link PATH, balance 1 then 2; "-" serves none).
//
//   --link PATH  --balance-link PATH...  [--drip-rate G] [--pipe-rate G] [--speed-factor F]
//   [--silent | --late SECONDS | --bad-status [SS] | --garble | --bad-sum | --wrong-echo |
//    --doubled | --doubled-later GAP | --other-peer | --short] [--reply-delay SECONDS]
//   [--machine-state FILE] [--pacing on|off] [--line SETTINGS] [--adapter-ms MS]
// The controller's replies go out at the line's speed, as on the console's machine: each
// character one character time after the one before, at the baud the robot opened the line with
// and the framing of --line (default "19200,E,7,1"); --pacing off (or DYELAB_SIM_PACING=off)
// sends them at once; --adapter-ms MS hands them over as a USB adapter's latency timer does.
// Arguments meant for the console's machine (--positions FILE, --cup-place B Y, --line-length,
// --column, --decimals) are accepted and not used.
// The places the grippers reach are those of the machine as its station was set up: the rack,
// loading points, cup places and seat positions in the station's machine parameters
// (<root>/c/veskexe/data/plc8.DAT, the root being the folder above the link's "dev"). Every
// rack place holds its bottle; the seats hold what the operator put there. With --machine-state
// the machine itself is kept in FILE as it changes and read back at the start, over those
// places: started again, the simulator stands for a controller restarted on the machine it left.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <filesystem>

#include "tools/controllersim/faultargs.h"
#include "tools/controllersim/ptyserver.h"
#include "tools/controllersim/robotmodel.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One balance line on a pseudo-terminal, linked under the port table's path.
struct Line {
  int balance = 0;
  std::string link;
  int master = -1;
  int keep = -1;
  std::string slave;

  bool Open() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* name = ptsname(master);
    if (!name) return false;
    slave = name;
    keep = ::open(name, O_RDWR | O_NOCTTY);
    if (keep >= 0) {
      termios t{};
      if (tcgetattr(keep, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(keep, TCSANOW, &t);
      }
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (link.empty()) return true;
    struct stat st{};
    if (lstat(link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) return false;
      ::unlink(link.c_str());
    }
    return symlink(slave.c_str(), link.c_str()) == 0;
  }
  void Send(const std::string& text) {
    if (master >= 0 && !text.empty()) (void)!::write(master, text.data(), text.size());
  }
  void Close() {
    if (!link.empty()) {
      char buf[4096];
      const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
      if (n > 0 && std::string(buf, static_cast<size_t>(n)) == slave) ::unlink(link.c_str());
    }
    if (keep >= 0) ::close(keep);
    if (master >= 0) ::close(master);
  }
};

int Usage() {
  std::fprintf(stderr,
               "usage: dyelab-controllersim --model robot --link PATH [--balance-link PATH]... [--drip-rate G] "
               "[--pipe-rate G] [--speed-factor F] [--silent | --late S | --bad-status [SS] | --garble | --bad-sum | "
               "--wrong-echo | --doubled | --doubled-later GAP | --other-peer | --short] [--reply-delay SECONDS] "
               "[--machine-state FILE] [--pacing on|off] [--line SETTINGS] [--adapter-ms MS]\n");
  return 2;
}

}  // namespace

int RunRobotModel(int argc, char** argv) {
  std::string link, stateFile;
  controllersim::Options options;
  controllersim::LineOptions line;
  std::vector<Line> lines;
  double dripRate = -1, pipeRate = -1, speedFactor = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v, w;
    if (a == "--model") {
      if (!value(v)) return Usage();
    } else if (a == "--link") {
      if (!value(link)) return Usage();
    } else if (a == "--balance-link") {
      if (!value(v)) return Usage();
      Line l;
      l.balance = static_cast<int>(lines.size()) + 1;
      if (v != "-") l.link = v;
      if (l.balance > 2) return Usage();
      lines.push_back(l);
    } else if (a == "--drip-rate" || a == "--pipe-rate" || a == "--speed-factor" || a == "--reply-delay") {
      if (!value(v)) return Usage();
      const double x = std::atof(v.c_str());
      if (a == "--drip-rate") dripRate = x;
      else if (a == "--pipe-rate") pipeRate = x;
      else if (a == "--speed-factor") speedFactor = x;
      else options.replyDelay = x;
    } else if (a == "--machine-state") {
      if (!value(stateFile)) return Usage();
    } else if (bool good = true; controllersim::ParseLineOption(argc, argv, i, line, good)) {
      if (!good) return Usage();
    } else if (a == "--positions" || a == "--line-length" || a == "--column" || a == "--decimals" ||
               a == "--cup-grams" || a == "--cup-delay") {
      if (!value(v)) return Usage();
    } else if (a == "--cup-place") {
      if (!value(v) || !value(w)) return Usage();
    } else {
      return Usage();
    }
  }
  options.adapterSeconds = line.adapterSeconds;
  controllersim::Simulator sim(Now, options);
  if (line.fault != controllersim::Fault::None) sim.SetFault(line.fault, -1, line.delay, line.status);
  controllersim::RobotModel model(sim);
  if (dripRate > 0) model.dripRate = dripRate;
  if (pipeRate > 0) model.pipeRate = pipeRate;
  model.speedFactor = speedFactor;
  model.backlash = 2;
  model.lineInterval = 0.07;
  model.operatorOn = true;
  model.LoadPlaces(std::filesystem::path(link).parent_path().parent_path());
  model.stateFile = stateFile;
  model.LoadState();
  controllersim::PtyServer server(sim);
  server.SetPacing(line.paced, line.framing);
  std::string error;
  if (!server.Open(link, error)) {
    std::fprintf(stderr, "dyelab-controllersim: %s\n", error.c_str());
    return 1;
  }
  for (Line& l : lines) {
    if (!l.Open()) {
      std::fprintf(stderr, "dyelab-controllersim: cannot serve balance %d\n", l.balance);
      for (Line& o : lines) o.Close();
      server.Close();
      return 1;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("%s\n", server.SlavePath().c_str());
  for (const Line& l : lines) std::printf("balance %d %s\n", l.balance, l.slave.c_str());
  std::fflush(stdout);
  while (!g_stop) {
    server.Poll(5);
    sim.Advance();
    for (Line& l : lines) l.Send(model.TakeLine(l.balance));
  }
  for (Line& l : lines) l.Close();
  server.Close();
  return 0;
}
