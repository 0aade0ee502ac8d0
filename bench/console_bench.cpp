// dyelab-bench-console [--no-header] [name]: the console's queue and its controller cycle.
//
//   queue-compaction   compaction of a queue of 2000 finished jobs into the recipe store, set
//                      against the queue read, the jobs copied into their records and the new
//                      queue written and flushed, as its replacement through a scratch copy is
//                      (-20000: of 20000)
//   console-cycle      the main screen's controller cycle against the simulated controller on a
//                      pseudo-terminal paced at 19200 baud 7E1: exchanges per second and the
//                      cycle period against the wire time and the controller's turnaround of
//                      the cycle's exchanges
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "bench/bench.h"
#include "bench/benchline.h"
#include "common/records/jobrecord.h"
#include "console/PP01.h"
#include "console/consolescreens.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "tools/controllersim/linepace.h"
#include "tools/prepare/prepare.h"

namespace {

using namespace bench;

fs::path g_bin;
fs::path g_catalog;

void Prepare(const fs::path& root) {
  files::SetRoot(root);
  prepare::Result r;
  prepare::Prepare(root, g_catalog, r);
  consoletables::Reset();
  plsdat::Reset();
  vbdat::Reset();
  consolescreens::Reset();
  serial::UnplugAll();
}

// `kJobs` finished jobs in the queue (20000 for the -20000 row).
void Compaction(const Filter& filter, int kJobs, const std::string& name) {
  if (!filter.Wants(name)) return;
  TempRoot root("compaction");
  Prepare(root.path);
  forms::HeadlessApp app;
  const char* kStore = "c:\\veskexe\\dAT\\AD001.DAT";
  constexpr int kStoreRecords = 43224;
  files::MkDir("c:\\veskexe\\dAT");
  {
    records::JobRecord blank;
    blank.SetCrLf();
    std::string store;
    store.reserve(static_cast<size_t>(kStoreRecords) * records::JobRecord::kLength);
    for (int i = 0; i < kStoreRecords; ++i) store.append(reinterpret_cast<const char*>(blank.data()), records::JobRecord::kLength);
    files::ReplaceAtomic(kStore, store);
  }
  // 2000 metered jobs, each going back to its own record of the store.
  std::string queue;
  for (int i = 1; i <= kJobs; ++i) {
    records::JobRecord j;
    j.SetJobCode("C-" + std::to_string(i));
    for (int l = 1; l <= 3; ++l) {
      j.SetComponentCode(l, "D" + std::to_string(l));
      j.SetAmount(l, "1.5000");
      j.SetActualAmount(l, "1.4900");
    }
    j.SetPath(kStore);
    j.SetReturnRecord(text::Format((i * 20 - 1) % kStoreRecords + 1, "0000000000"));
    j.SetCrLf();
    queue.append(reinterpret_cast<const char*>(j.data()), records::JobRecord::kLength);
  }
  const fs::path queuePath = files::Map(plsdat::kQueueFile);
  const fs::path storePath = files::Map(kStore);
  long left = -1;
  Measure(name, [&] { files::ReplaceAtomic(plsdat::kQueueFile, queue); },
          [&] {
            int16_t mode = 0, sel = 2;
            int32_t rec = 0;
            plsdat::JobQueueFile(mode, rec, sel);
            left = files::RecordFile(plsdat::kQueueFile, records::JobRecord::kLength).Count();
          },
          [&] {
            // The queue's bytes read; the jobs handed back copied into their own records of the
            // store, scattered over it, through one mapping of it (cheaper here than a write call
            // a record), and synced; the jobs kept written as the new queue in one sequential pass.
            files::ReplaceAtomic(plsdat::kQueueFile, queue);
            const long long len = static_cast<long long>(records::JobRecord::kLength);
            const long long kept = std::max(left, 0L) * len;
            double t = SequentialRead({queuePath});
            t += Time([&] {
              const int fd = ::open(storePath.c_str(), O_RDWR | O_CLOEXEC);
              if (fd < 0) return;
              const size_t size = static_cast<size_t>(kStoreRecords) * static_cast<size_t>(len);
              void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
              if (map != MAP_FAILED) {
                for (int i = 1; i <= kJobs; ++i) {
                  const size_t record = static_cast<size_t>((i * 20 - 1) % kStoreRecords);
                  std::memcpy(static_cast<char*>(map) + record * static_cast<size_t>(len),
                              queue.data() + static_cast<size_t>(i - 1) * static_cast<size_t>(len), static_cast<size_t>(len));
                }
                ::munmap(map, size);
              }
              // The jobs handed back are on the disk before the queue that drops them.
              ::fdatasync(fd);
              ::close(fd);
            });
            // The new queue replaces the old through a scratch copy, written and flushed
            // before its rename (an empty one when every job went back).
            t += WriteAndFlush(root.Scratch(), {kept});
            return t;
          },
          "queue read, jobs into records synced, queue flushed");
  if (left != 0) std::printf("  (warning: %ld jobs left in the queue)\n", left);
}

pid_t SpawnController(const fs::path& root, int& outFd) {
  const fs::path dev = root / "dev";
  fs::create_directories(dev);
  {
    std::ofstream table(root / "config" / "ports.txt");
    for (int n = 1; n <= 3; ++n) table << n << "\t" << (dev / ("com" + std::to_string(n))).string() << "\n";
  }
  std::vector<std::string> args = {(g_bin / "dyelab-controllersim").string(),
                                   "--link", (dev / "com1").string(),
                                   "--balance-link", (dev / "com2").string(),
                                   "--balance-link", (dev / "com3").string(),
                                   "--line", "19200,E,7,1", "--balance-line", "9600,E,7,1",
                                   "--pacing", "on", "--reply-delay", std::to_string(kTurnaround)};
  // Its device paths, one line each (controller, balance 1, balance 2).
  return SpawnSimulator(args, 3, outFd);
}

void Cycle(const Filter& filter, int argc, char** argv) {
  if (!filter.Wants("console-cycle")) return;
  TempRoot root("cycle");
  Prepare(root.path);
  int simOut = -1;
  const pid_t sim = SpawnController(root.path, simOut);
  if (sim < 0) {
    std::printf("console-cycle: the controller simulator did not start\n");
    return;
  }
  {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qtview::QtApp app(argc, argv);
    auto device = std::make_shared<CountingDevice>(serial::DevicePath(1));
    serial::Plug(1, device);
    PP01 main;
    main.screens.show = [](const char*) {};
    long long ticks = 0;
    main.Show();
    main.Timer1.OnTimer([&] {
      ++ticks;
      main.Timer1_Timer();
    });
    auto& t = consoletables::T();
    app.WaitUntil([&] { return t.HomingStep == 0; }, 60000);
    linepace::Framing line;
    linepace::ParseFraming(main.ControllerLineSettings, line);
    const double ct = linepace::CharSeconds(line);
    std::vector<double> periods, wires, rates, perCycle;
    long long retries = 0;
    for (int run = 0; run < Runs(); ++run) {
      const long long w0 = device->writes, o0 = device->out, i0 = device->in, t0 = ticks;
      const int16_t r0 = t.PlcRetryCount;
      const double start = Now();
      app.WaitUntil([] { return false; }, 2000);
      const double elapsed = Now() - start;
      const long long n = ticks - t0;
      if (n <= 0) continue;
      const double wire = static_cast<double>((device->out - o0) + (device->in - i0)) * ct;
      periods.push_back(elapsed / static_cast<double>(n));
      wires.push_back(wire / static_cast<double>(n));
      rates.push_back(static_cast<double>(device->writes - w0) / elapsed);
      perCycle.push_back(static_cast<double>(device->writes - w0) / static_cast<double>(n));
      retries += t.PlcRetryCount - r0;
    }
    // The limit is the line's own time: the cycle's bytes at the baud and the controller's
    // turnaround before each reply, as the production machine's cycle is measured.
    const double limit = Median(wires) + Median(perCycle) * kTurnaround;
    char note[200];
    std::snprintf(note, sizeof note, "%.1f exchanges/s, %.1f a cycle, %lld failed attempts, %s, %.0f ms turnaround each; %.2f over the wire time alone",
                  Median(rates), Median(perCycle), retries, main.ControllerLineSettings.c_str(), kTurnaround * 1e3,
                  Median(periods) / Median(wires));
    Row("console-cycle", Median(periods), limit, "wire time + turnaround of a cycle's exchanges", note);
    main.Timer1.SetInterval(0);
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
  g_catalog = st.catalog;
  const Filter& filter = st.filter;
  Compaction(filter, 2000, "queue-compaction");
  Compaction(filter, 20000, "queue-compaction-20000");
  int qtArgc = 1;
  Cycle(filter, qtArgc, argv);
  return 0;
}
