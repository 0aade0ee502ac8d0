// dyelab-bench-stock [--no-header] [name]: the stock-solution machine's poll pass.
//
//   kelvb-pass / kelv-pass   the link's poll pass (18 axes, the balances at their interval)
//                            against the simulated machine on a pseudo-terminal paced at 19200
//                            baud 7E1, from the station's start data: exchanges per second and
//                            the pass period against the wire time of the pass's exchanges and
//                            the controller's turnaround before each reply
#include <signal.h>
#include <sys/wait.h>

#include <fstream>

#include "bench/bench.h"
#include "bench/benchline.h"
#include "common/stockfiles/W901.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "stockmachine/PLC09B.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "tools/controllersim/linepace.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"

namespace {

using namespace bench;

constexpr const char* kLine = "19200,E,7,1";

void Pass(const Start& st, stockbuild::Build build, int argc, char** argv) {
  stockbuild::Set(build);
  const std::string name = std::string(stockbuild::P().program) + "-pass";
  if (!st.filter.Wants(name)) return;
  TempRoot root(name);
  prepare::Result r;
  prepare::Prepare(root.path, st.catalog, r);
  const fs::path station = root.path / prepare::StationFolder(stockbuild::P().program);
  files::SetRoot(station);
  const fs::path dev = station / "dev";
  fs::create_directories(dev);
  {
    std::ofstream table(station / "config" / "ports.txt");
    table << 1 << "\t" << (dev / "com1").string() << "\n";
  }
  int simOut = -1;
  const pid_t sim = SpawnSimulator({(st.bin / "dyelab-controllersim").string(), "--link", (dev / "com1").string(),
                                    "--model", "stock", "--axes", "18", "--line", kLine, "--pacing", "on",
                                    "--reply-delay", std::to_string(kTurnaround)},
                                   1, simOut);
  if (sim < 0) {
    std::printf("%s: the controller simulator did not start\n", name.c_str());
    return;
  }
  {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qtview::QtApp app(argc, argv);
    W901::Reset();
    machinetables::Reset();
    ResetLink();
    serial::UnplugAll();
    auto device = std::make_shared<CountingDevice>(serial::DevicePath(1));
    serial::Plug(1, device);
    PLC09B& link = Link();
    long long ticks = 0;
    link.Timer1.OnTimer([&] {
      ++ticks;
      link.Timer1_Timer();
    });
    link.Load();
    linepace::Framing line;
    linepace::ParseFraming(kLine, line);
    const double ct = linepace::CharSeconds(line);
    std::vector<double> periods, wires, rates, perPass;
    app.WaitUntil([] { return false; }, 500);
    for (int run = 0; run < Runs(); ++run) {
      const long long w0 = device->writes, o0 = device->out, i0 = device->in, t0 = ticks;
      const double start = Now();
      app.WaitUntil([] { return false; }, 2000);
      const double elapsed = Now() - start;
      const long long n = ticks - t0;
      if (n <= 0) continue;
      const double wire = static_cast<double>((device->out - o0) + (device->in - i0)) * ct;
      periods.push_back(elapsed / static_cast<double>(n));
      wires.push_back(wire / static_cast<double>(n));
      rates.push_back(static_cast<double>(device->writes - w0) / elapsed);
      perPass.push_back(static_cast<double>(device->writes - w0) / static_cast<double>(n));
    }
    // The limit is the line's own time: the pass's bytes at the baud and the controller's
    // turnaround before each reply, as the other machine cycles are measured.
    const double limit = Median(wires) + Median(perPass) * kTurnaround;
    char note[200];
    std::snprintf(note, sizeof note, "%.1f exchanges/s, %.1f a pass, %d axes, %s, %.0f ms turnaround each; %.2f over the wire time alone",
                  Median(rates), Median(perPass), machinetables::AxisCount(), kLine, kTurnaround * 1e3,
                  Median(periods) / Median(wires));
    Row(name, Median(periods), limit, "wire time + turnaround of a pass's exchanges", note);
    link.Timer1.SetInterval(0);
    ResetLink();
    serial::UnplugAll();
  }
  stockbuild::Set(stockbuild::Build::kelvb);
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  if (simOut >= 0) close(simOut);
}

}  // namespace

int main(int argc, char** argv) {
  const Start st = StartOf(argc, argv, DYELAB_SOURCE_DIR);
  int qtArgc = 1;
  Pass(st, stockbuild::Build::kelvb, qtArgc, argv);
  Pass(st, stockbuild::Build::kelv, qtArgc, argv);
  return 0;
}
