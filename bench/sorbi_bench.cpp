// dyelab-bench-sorbi [--no-header] [name]: the sample-dyeing controller's link.
//
//   sorbi-tick   one tick of the link form's controller cycle (pot and input read, station read,
//                queued writes) against the simulated sample-dyeing machine on a pseudo-terminal
//                paced at 19200 baud 7E1: the tick's time against the wire time of its bytes and
//                the controller's turnaround before each reply
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>

#include "bench/bench.h"
#include "bench/benchline.h"
#include "dyeing/sorbi/PLC999.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/linepace.h"
#include "tools/prepare/prepare.h"

namespace {

using namespace bench;

constexpr double kTurnaround = 0.005;

void Tick(const Start& st, int argc, char** argv) {
  if (!st.filter.Wants("sorbi-tick")) return;
  TempRoot root("sorbi");
  prepare::Result r;
  prepare::Prepare(root.path, st.catalog, r);
  const fs::path station = root.path / "stations" / "sorbi";
  files::SetRoot(station);
  sorbi::ResetTables();
  serial::UnplugAll();
  int simOut = -1;
  const fs::path dev = station / "dev";
  fs::create_directories(dev);
  {
    std::ofstream table(station / "config" / "ports.txt");
    table << 1 << "\t" << (dev / "com1").string() << "\n";
  }
  const pid_t sim = SpawnSimulator({(st.bin / "dyelab-controllersim").string(), "--model", "dyeing", "--link",
                                    (dev / "com1").string(), "--line", "19200,E,7,1", "--pacing", "on",
                                    "--reply-delay", std::to_string(kTurnaround)},
                                   1, simOut);
  if (sim < 0) {
    std::printf("sorbi-tick: the controller simulator did not start\n");
    return;
  }
  {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qtview::QtApp app(argc, argv);
    auto device = std::make_shared<CountingDevice>(serial::DevicePath(1));
    serial::Plug(1, device);
    PLC999& link = sorbi::Link();
    link.Load();
    link.Timer1.SetInterval(0);
    linepace::Framing line;
    linepace::ParseFraming("19200,E,7,1", line);
    const double ct = linepace::CharSeconds(line);
    std::vector<double> ticks, wires;
    long long exchanges = 0;
    for (int run = 0; run < Runs() * 4; ++run) {
      const long long o0 = device->out, i0 = device->in, w0 = device->writes;
      ticks.push_back(Time([&] { link.Timer1_Timer(); }));
      wires.push_back(static_cast<double>((device->out - o0) + (device->in - i0)) * ct);
      exchanges = device->writes - w0;
    }
    // The limit is the line's own time: the tick's bytes at the baud and the controller's
    // turnaround before each reply, as the other machine cycles are measured.
    const double limit = Median(wires) + static_cast<double>(exchanges) * kTurnaround;
    char note[160];
    std::snprintf(note, sizeof note, "%lld exchanges a tick, 19200,E,7,1, %.0f ms turnaround each; %.2f over the wire time alone",
                  exchanges, kTurnaround * 1e3, Median(ticks) / Median(wires));
    Row("sorbi-tick", Median(ticks), limit, "wire time + turnaround of a tick's exchanges", note);
    sorbi::ResetLink();
    serial::UnplugAll();
  }
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  if (simOut >= 0) close(simOut);
}

}  // namespace

int main(int argc, char** argv) {
  const Start st = StartOf(argc, argv, DYELAB_SOURCE_DIR);
  int qtArgc = 1;
  Tick(st, qtArgc, argv);
  return 0;
}
