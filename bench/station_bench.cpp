// dyelab-bench-station [--no-header] [name]: the weighing station's controller link.
//
//   gantl-poll   the link's 30 ms poll tick against the simulated station on a pseudo-terminal
//                paced at 19200 baud 7E1: ticks a second, and the tick period against the wire
//                time of a tick's exchanges and the controller's turnaround before each reply
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "bench/bench.h"
#include "bench/benchline.h"
#include "common/records/stationsetting.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/linepace.h"
#include "weighing/GANTLA.h"
#include "weighing/a2006dat.h"
#include "weighing/gantltables.h"



namespace {

using namespace bench;

fs::path g_bin;

// The simulated station on <root>/dev/com1, paced; its device path comes on its first line.
pid_t SpawnStation(const fs::path& root, int& outFd) {
  const fs::path dev = root / "dev";
  fs::create_directories(dev);
  fs::create_directories(root / "config");
  {
    std::ofstream table(root / "config" / "ports.txt");
    table << 1 << "\t" << (dev / "com1").string() << "\n";
  }
  return SpawnSimulator({(g_bin / "dyelab-controllersim").string(), "--model", "station", "--link", (dev / "com1").string(),
                         "--line", "19200,E,7,1", "--pacing", "on", "--reply-delay", "0.005"},
                        1, outFd);
}

void Poll(const Filter& filter, int argc, char** argv) {
  if (!filter.Wants("gantl-poll")) return;
  TempRoot root("gantl");
  files::SetRoot(root.path);
  files::MkDir("c:\\veskexe\\data");
  auto& s = gantl::G().StationSettings;
  s.SetSingle(22, 1);
  s.SetNote("");
  int16_t r = 101;
  a2006dat::SettingsFile(2, r);
  int simOut = -1;
  const pid_t sim = SpawnStation(root.path, simOut);
  if (sim < 0) {
    std::printf("gantl-poll: the station simulator did not start\n");
    return;
  }
  {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qtview::QtApp app(argc, argv);
    auto device = std::make_shared<CountingDevice>(serial::DevicePath(1));
    serial::Plug(1, device);
    GANTLA& link = gantl::Link();
    link.Load();
    linepace::Framing line;
    linepace::ParseFraming("19200,E,7,1", line);
    const double ct = linepace::CharSeconds(line);
    app.WaitUntil([&] { return link.Ticks() > 3; }, 5000);
    std::vector<double> periods, wires, rates, perTick;
    for (int run = 0; run < Runs(); ++run) {
      const long long w0 = device->writes, o0 = device->out, i0 = device->in;
      const int t0 = link.Ticks();
      const double start = Now();
      app.WaitUntil([] { return false; }, 2000);
      const double elapsed = Now() - start;
      const int n = link.Ticks() - t0;
      if (n <= 0) continue;
      periods.push_back(elapsed / n);
      wires.push_back(static_cast<double>((device->out - o0) + (device->in - i0)) * ct / n);
      rates.push_back(n / elapsed);
      perTick.push_back(static_cast<double>(device->writes - w0) / n);
    }
    // The limit is the line's own time: the tick's bytes at the baud and the controller's 5 ms
    // turnaround before each reply, as the machine cycles are measured.
    const double limit = Median(wires) + Median(perTick) * 0.005;
    char note[200];
    std::snprintf(note, sizeof note,
                  "%.1f ticks/s at 19200,E,7,1, %.1f exchanges a tick, 5 ms turnaround each; %.2f over the wire time alone",
                  Median(rates), Median(perTick), Median(periods) / Median(wires));
    Row("gantl-poll", Median(periods), limit, "wire time + turnaround of a tick's exchanges", note);
    link.Timer1.SetInterval(0);
    gantl::ResetLink();
    serial::UnplugAll();
  }
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  if (simOut >= 0) close(simOut);
}

}  // namespace

int main(int argc, char** argv) {
  const Start st = StartOf(argc, argv, DYELAB_SOURCE_DIR);
  g_bin = st.bin;
  int qtArgc = 1;
  Poll(st.filter, qtArgc, argv);
  return 0;
}
