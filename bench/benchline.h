// What the benchmarks of the controller cycles share: the controller port counting what
// crosses the line, the simulated controller's turnaround, and the start of a simulator program.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench.h"
#include "platform/serial/serial.h"

extern char** environ;

namespace bench {

// The controller port as a program opens it, counting what crosses the line.
class CountingDevice : public serial::Device {
 public:
  explicit CountingDevice(std::string path) : tty_(std::move(path)) {}
  int Open(const serial::LineSettings& s, bool dtr, bool rts) override { return tty_.Open(s, dtr, rts); }
  void Close() override { tty_.Close(); }
  bool Write(std::string_view bytes) override {
    if (std::getenv("DYELAB_BENCH_TRACE"))
      std::fprintf(stderr, "%.2f write %zu (last read %.2f, got %lld)\n", Now() * 1e3, bytes.size(), lastRead * 1e3, in - inAtWrite);
    inAtWrite = in;
    ++writes;
    out += static_cast<long long>(bytes.size());
    return tty_.Write(bytes);
  }
  bool Read(std::string& append) override {
    const size_t before = append.size();
    const bool ok = tty_.Read(append);
    in += static_cast<long long>(append.size() - before);
    if (append.size() > before) lastRead = Now();
    return ok;
  }
  void Flush() override { tty_.Flush(); }
  void SetDtr(bool on) override { tty_.SetDtr(on); }
  void SetRts(bool on) override { tty_.SetRts(on); }
  long long writes = 0, out = 0, in = 0, inAtWrite = 0;
  double lastRead = 0;

 private:
  serial::TtyDevice tty_;
};

// The simulated controller's turnaround: from the end of a request to its reply.
constexpr double kTurnaround = 0.005;

// Starts a simulator program with its standard output on outFd and waits (at most 10 s) for
// the `lines` lines that name its devices; its process id, or -1 when it did not come up.
inline pid_t SpawnSimulator(std::vector<std::string> args, int lines, int& outFd) {
  std::vector<char*> a;
  for (auto& s : args) a.push_back(s.data());
  a.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  pid_t pid = -1;
  if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  outFd = fds[0];
  int seen = 0;
  char c;
  const double until = Now() + 10;
  while (seen < lines && Now() < until && read(outFd, &c, 1) == 1)
    if (c == '\n') ++seen;
  return seen == lines ? pid : -1;
}

}  // namespace bench
