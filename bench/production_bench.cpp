// dyelab-bench-production [--no-header] [name]: the production machine's 30 ms cycle against
// the simulated controller on a pseudo-terminal paced at 19200 baud 7E1.
//
//   production-cycle-idle   passes with nothing requested: the stop word, axis status, inputs,
//                           balance signs and weights read on every pass
//   production-cycle-busy   passes that also switch outputs of both tables, send balance
//                           commands and move an axis
//   map-cycle-step          the map step of a pass with 12 pipes waiting for a move, none of
//                           which can go (every one examined), against the 30 ms of a pass
// Each against the wire time of the bytes the passes exchanged plus the controller's
// turnaround per exchange.
#include <fstream>
#include <memory>

#include "bench/bench.h"
#include "bench/benchline.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "production/DRAW3.h"
#include "production/PLCINPUT.h"
#include "production/QZQZ.h"
#include "production/prodtables.h"
#include "tools/controllersim/linepace.h"

namespace {

using namespace bench;

fs::path g_bin;

void Cycle(const Filter& filter, int argc, char** argv) {
  const bool idle = filter.Wants("production-cycle-idle"), busy = filter.Wants("production-cycle-busy");
  if (!idle && !busy) return;
  TempRoot root("production");
  files::SetRoot(root.path);
  const fs::path dev = root.path / "dev";
  fs::create_directories(dev);
  fs::create_directories(root.path / "config");
  {
    std::ofstream table(root.path / "config" / "ports.txt");
    table << "1\t" << (dev / "com1").string() << "\n";
  }
  QZQZ::PutStoreText(44, 1, "1");
  QZQZ::PutStoreText(44, 6, "5");
  int simOut = -1;
  const pid_t sim = SpawnSimulator({(g_bin / "dyelab-controllersim").string(), "--link", (dev / "com1").string(), "--model",
                                    "production", "--line", "19200,E,7,1", "--pacing", "on", "--reply-delay",
                                    std::to_string(kTurnaround)},
                                   1, simOut);
  if (sim < 0) {
    std::printf("production-cycle: the controller simulator did not start\n");
    return;
  }
  {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qtview::QtApp app(argc, argv);
    auto device = std::make_shared<CountingDevice>(serial::DevicePath(1));
    serial::Plug(1, device);
    PLCINPUT& link = lundr::Link();
    long long passes = 0;
    link.Load();
    link.Timer1.OnTimer([&] {
      ++passes;
      link.Timer1_Timer();
    });
    linepace::Framing line;
    linepace::ParseFraming("19200,E,7,1", line);
    const double ct = linepace::CharSeconds(line);
    app.WaitUntil([] { return false; }, 300);
    auto& t = prodtables::T();
    for (int mode = 0; mode < 2; ++mode) {
      if ((mode == 0 && !idle) || (mode == 1 && !busy)) continue;
      std::function<void()> request = [] {};
      if (mode == 1)
        request = [&t] {
          // Every pass: an output of each table switched, a balance command, an axis move.
          t.OutputTableA[5] = 0.05f;
          t.OutputTableA[49] = 0;
          t.OutputTableB[3] = 0.1f;
          t.OutputTableB[32] = 0;
          t.BalanceCommandTable[1] = 0.5f;
          if (t.ProductionAxisTable[1] == 0) {
            t.ProductionAxisTable[4] = t.ProductionAxisTable[3] + 10;
            t.ProductionAxisTable[1] = 1;
          }
        };
      std::vector<double> periods, wires;
      double exchanges = 0;
      for (int run = 0; run < Runs(); ++run) {
        const long long w0 = device->writes, o0 = device->out, i0 = device->in, p0 = passes;
        const double start = Now();
        while (Now() - start < 2) {
          request();
          app.WaitUntil([] { return false; }, 30);
        }
        const double elapsed = Now() - start;
        const long long n = passes - p0;
        if (n <= 0) continue;
        const double perPass = static_cast<double>(device->writes - w0) / static_cast<double>(n);
        const double wire = static_cast<double>((device->out - o0) + (device->in - i0)) * ct / static_cast<double>(n);
        periods.push_back(elapsed / static_cast<double>(n));
        wires.push_back(wire + perPass * kTurnaround);
        exchanges = perPass;
      }
      char note[160];
      std::snprintf(note, sizeof note, "%.1f exchanges a pass, 19200,E,7,1, %.0f ms turnaround each", exchanges, kTurnaround * 1e3);
      Row(mode == 0 ? "production-cycle-idle" : "production-cycle-busy", Median(periods), Median(wires),
          "wire time + turnaround of a pass's exchanges", note);
    }
    link.Timer1.SetInterval(0);
    lundr::ResetLink();
    serial::UnplugAll();
  }
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  if (simOut >= 0) close(simOut);
}

void MapStep(const Filter& filter) {
  if (!filter.Wants("map-cycle-step")) return;
  auto& t = prodtables::T();
  prodtables::Reset();
  DRAW3::Reset();
  t.PipeParkTable[0] = 760;
  t.PipeRestTable[0] = 970;
  t.MinimumClearance = 2;
  t.PipeCount = 12;
  DRAW3::BuildMapLayout();
  for (size_t k = 1; k <= 12; ++k) {
    t.PipeHoleTable[k] = DRAW3::kParkPositions[k];
    t.PipeReadyTable[k] = 1;
  }
  // Every pipe asked to the hole where the next one stands: each request conflicts, so the
  // step examines all twelve on every pass.
  for (size_t k = 1; k <= 12; ++k) t.PipeTargetTable[k] = t.PipeHoleTable[k % 12 + 1];
  Measure(
      "map-cycle-step", nullptr,
      [&] {
        for (int i = 0; i < 20; ++i) DRAW3::MapCycleStep();
      },
      [] { return 20 * 0.030; }, "20 passes' 30 ms (the cycle period)");
  if (t.TransferBlock[0] != 0) std::printf("  (warning: the map step started a transfer)\n");
}

}  // namespace

int main(int argc, char** argv) {
  const Start st = StartOf(argc, argv, DYELAB_SOURCE_DIR);
  g_bin = st.bin;
  int qtArgc = 1;
  MapStep(st.filter);
  Cycle(st.filter, qtArgc, argv);
  return 0;
}
