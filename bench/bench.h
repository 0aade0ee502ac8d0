// Shared parts of the benchmark programs: timing, medians, the physical limits each figure is
// set against, and the table rows.
//
// Every benchmark runs its operation several times and reports the median beside a limit that
// is measured in the same run on the same machine: the same bytes read (or written) in one
// sequential pass for a file scan, the wire time at the line's baud for controller exchanges,
// the start of an empty program for a program start. The ratio is median / limit; machines are
// shared and noisy, so the ratios are what to compare, not the times.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

inline double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds of one call of f.
inline double Time(const std::function<void()>& f) {
  const double start = Now();
  f();
  return Now() - start;
}

// How often each benchmark runs: DYELAB_BENCH_RUNS, default 5.
inline int Runs() {
  const char* v = std::getenv("DYELAB_BENCH_RUNS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 5;
}

// Seconds to read the files (or their first `bytes[i]` bytes) in one sequential read loop each.
inline double SequentialRead(const std::vector<fs::path>& paths, const std::vector<long long>& bytes = {}) {
  static std::vector<char> buf(1 << 20);
  const double start = Now();
  for (size_t i = 0; i < paths.size(); ++i) {
    int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    long long left = i < bytes.size() ? bytes[i] : -1;
    for (;;) {
      size_t want = buf.size();
      if (left >= 0 && static_cast<long long>(want) > left) want = static_cast<size_t>(left);
      if (want == 0) break;
      ssize_t n = ::read(fd, buf.data(), want);
      if (n <= 0) break;
      if (left >= 0) left -= n;
    }
    ::close(fd);
  }
  return Now() - start;
}

// Seconds to write `bytes` to a scratch file in one sequential write loop and sync it once, as
// a write reported done must be on the disk (then removed).
inline double SequentialWrite(const fs::path& scratch, long long bytes) {
  static std::vector<char> buf(1 << 20, ' ');
  const double start = Now();
  int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  while (bytes > 0) {
    const size_t want = static_cast<size_t>(std::min<long long>(bytes, static_cast<long long>(buf.size())));
    ssize_t n = ::write(fd, buf.data(), want);
    if (n <= 0) break;
    bytes -= n;
  }
  ::fdatasync(fd);
  ::close(fd);
  const double took = Now() - start;
  ::unlink(scratch.c_str());
  return took;
}

// Seconds for `passes` such write passes of `bytes` each: the limit of an operation that
// writes the same files again and again (ten stores' bytes as ten passes over one store's
// files, not one pass of ten times the bytes, which the page cache would throttle).
inline double SequentialWrites(const fs::path& scratch, long long bytes, int passes) {
  double took = 0;
  for (int i = 0; i < passes; ++i) took += SequentialWrite(scratch, bytes);
  return took;
}

// Seconds to write files of these sizes to scratch files of their own and flush them to the
// disk, as files replaced through scratch copies must be before the rename: every file written
// first, then each flushed (side by side, as replacements are committed together), then
// closed; the files are removed after the timing.
inline double WriteAndFlush(const fs::path& scratch, const std::vector<long long>& sizes) {
  static std::vector<char> buf(1 << 20, ' ');
  std::vector<fs::path> names;
  std::vector<int> fds;
  const double start = Now();
  for (size_t f = 0; f < sizes.size(); ++f) {
    names.push_back(scratch.string() + "-" + std::to_string(f));
    const int fd = ::open(names.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    fds.push_back(fd);
    for (long long left = sizes[f]; left > 0;) {
      const ssize_t n = ::write(fd, buf.data(), static_cast<size_t>(std::min<long long>(left, 1 << 20)));
      if (n <= 0) break;
      left -= n;
    }
  }
  for (int fd : fds) ::fsync(fd);
  for (int fd : fds) ::close(fd);
  const double took = Now() - start;
  for (const fs::path& n : names) ::unlink(n.c_str());
  return took;
}

inline long long SizeOf(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? 0 : static_cast<long long>(n);
}

// A fresh temporary data root, removed with the object, and beside it a folder for the
// limits' scratch files: a limit's file made and removed inside the data root would change the
// root folder between two runs of the operation, which then finds its mappings stale.
struct TempRoot {
  fs::path path, scratchFolder;
  explicit TempRoot(const std::string& tag) {
    std::random_device rd;
    path = fs::temp_directory_path() / ("dyelab-bench-" + tag + "-" + std::to_string(rd()));
    scratchFolder = path.string() + "-scratch";
    fs::create_directories(path);
    fs::create_directories(scratchFolder);
  }
  fs::path Scratch() const { return scratchFolder / "scratch"; }
  ~TempRoot() {
    std::error_code ec;
    fs::remove_all(scratchFolder, ec);
    if (std::getenv("DYELAB_BENCH_KEEP")) return;  // left for a look at what a benchmark wrote
    fs::remove_all(path, ec);
  }
};

// Which benchmarks to run: all, or those whose name starts with the filter.
struct Filter {
  std::string prefix;
  bool Wants(const std::string& name) const { return prefix.empty() || name.rfind(prefix, 0) == 0; }
};

inline std::string Seconds(double s) {
  char b[32];
  if (s >= 1) std::snprintf(b, sizeof b, "%.2f s", s);
  else if (s >= 0.001) std::snprintf(b, sizeof b, "%.1f ms", s * 1e3);
  else std::snprintf(b, sizeof b, "%.0f us", s * 1e6);
  return b;
}

inline void Header() {
  std::printf("%-26s %10s %10s  %-34s %7s\n", "benchmark", "median", "limit", "limit is", "ratio");
  std::fflush(stdout);
}

// One row of the table; `note` follows the ratio (counts, rates).
inline void Row(const std::string& name, double median, double limit, const std::string& what,
                const std::string& note = "") {
  char ratio[32] = "-";
  if (limit > 0) std::snprintf(ratio, sizeof ratio, "%.2f", median / limit);
  std::printf("%-26s %10s %10s  %-34s %7s%s%s\n", name.c_str(), Seconds(median).c_str(), Seconds(limit).c_str(),
              what.c_str(), ratio, note.empty() ? "" : "  ", note.c_str());
  std::fflush(stdout);
}

// Runs `op` Runs() times after `setup` (not timed) and measures `limit` after each run;
// prints the medians.
inline void Measure(const std::string& name, const std::function<void()>& setup, const std::function<void()>& op,
                    const std::function<double()>& limit, const std::string& what) {
  std::vector<double> times, limits;
  for (int i = 0; i < Runs(); ++i) {
    if (setup) setup();
    times.push_back(Time(op));
    limits.push_back(limit());
  }
  Row(name, Median(times), Median(limits), what);
}

// What a benchmark program starts from: its command line (`--no-header`, a name prefix), the
// folder of the suite's programs (beside this one) and the catalogue tables of the source tree.
struct Start {
  bool header = true;
  Filter filter;
  fs::path bin;
  fs::path catalog;
};

inline Start StartOf(int argc, char** argv, const char* sourceDir) {
  Start st;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--no-header") st.header = false;
    else st.filter.prefix = a;
  }
  std::error_code ec;
  st.bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  const char* src = std::getenv("DYELAB_SOURCE");
  st.catalog = fs::path(src ? src : sourceDir) / "catalog";
  // A benchmark that hangs (a program waiting on a message box) ends the run.
  alarm(600);
  if (st.header) Header();
  return st;
}

}  // namespace bench
