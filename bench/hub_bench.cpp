// dyelab-bench-hub [--no-header] [name]: the hub's record scans and the programs' starts.
//
//   history-hit     history look-up over 37 full months of 5000 records, hit in the oldest month
//   history-miss    the same look-up for a code that is in no month
//   store-count     first count of a missing recipe store (it grows to 43224 records)
//   store-clear     the whole-store clear (-x10: ten clears in a row, against ten write passes)
//   slot-count      the hub's slot count D63999 on a full queue
//   tresb-100       printing 100 cards to PDF with tresb
//   start-hollck    start of hollck to its first shown window (offscreen)
//   start-tarv      start of tarv to its first shown window (offscreen, simulated machine)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "bench/bench.h"
#include "common/plsdatfiles.h"
#include "common/records/history.h"
#include "common/records/jobrecord.h"
#include "common/records/printlayout.h"
#include "common/vbdat.h"
#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/ccm.h"
#include "hub/adppdat.h"
#include "hub/hubhistory.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

extern char** environ;

namespace {

using namespace bench;

fs::path g_bin;      // folder of the suite's programs
fs::path g_catalog;  // the catalogue tables

constexpr int kMonths = hubhistory::kMonthsBack;
constexpr int kPerMonth = 5000;
const text::DateTime kToday{2026, 12, 15, 10, 0, 0, 0};

void Prepare(const fs::path& root) {
  files::SetRoot(root);
  prepare::Result r;
  prepare::Prepare(root, g_catalog, r);
  adppdat::Reset();
  vbdat::Reset();
  vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
  hollck::Reset();
  ccm::Reset();
}

// 37 month files of 5000 records; the oldest month's record 1 has the code "OLDEST".
std::vector<fs::path> WriteHistoryMonths() {
  std::vector<fs::path> paths;
  int year = kToday.year, month = kToday.month;
  for (int m = 0; m < kMonths; ++m) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(kPerMonth) * records::DispenseHistoryRecord::kLength);
    for (int r = 1; r <= kPerMonth; ++r) {
      records::DispenseHistoryRecord h;
      h.SetJobCode(m == kMonths - 1 && r == 1 ? std::string("OLDEST")
                                              : "J" + std::to_string(year % 100) + "-" + std::to_string(month) +
                                                    "-" + std::to_string(r));
      h.SetMaterial("COTTON");
      for (int l = 1; l <= 5; ++l) {
        h.SetComponentCode(l, "C" + std::to_string(l));
        h.SetAmount(l, "0001.50000");
      }
      bytes.append(reinterpret_cast<const char*>(h.data()), records::DispenseHistoryRecord::kLength);
    }
    const std::string path = hubhistory::HistoryPath(year, month);
    files::ReplaceAtomic(path, bytes);
    paths.push_back(files::Map(path));
    if (--month < 1) {
      month = 12;
      --year;
    }
  }
  return paths;
}

void History(const Filter& filter) {
  if (!filter.Wants("history-hit") && !filter.Wants("history-miss")) return;
  TempRoot root("history");
  files::SetRoot(root.path);
  files::MkDir("c:\\QZ07EXE\\DATM");
  forms::HeadlessApp app(kToday);
  const auto paths = WriteHistoryMonths();
  for (const char* name : {"history-hit", "history-miss"}) {
    if (!filter.Wants(name)) continue;
    const std::string code = std::strcmp(name, "history-hit") == 0 ? "OLDEST" : "NOWHERE";
    int32_t found = 0;
    Measure(name, nullptr, [&] { found = hubhistory::FindInHistory(code, kToday); },
            [&] { return SequentialRead(paths); }, "read of its 37 files (" + std::to_string(kMonths * kPerMonth / 1000) + "k rec)");
    if ((found > 0) != (code == "OLDEST")) std::printf("  (warning: %s found record %d)\n", name, found);
  }
}

void Store(const Filter& filter) {
  const char* kStore = "c:\\veskexe\\dAT\\AD001.DAT";
  if (filter.Wants("store-count")) {
    TempRoot root("store");
    Prepare(root.path);
    forms::HeadlessApp app(kToday);
    const fs::path store = files::Map(kStore);
    Measure("store-count", [&] { fs::remove(store); },
            [&] {
              int32_t count = 0;
              adppdat::LocalJobFile(0, count, 1);
            },
            [&] { return SequentialWrite(root.Scratch(), SizeOf(store)); }, "write of the same bytes");
  }
  for (int times : {1, 10}) {
    const std::string name = times == 1 ? "store-clear" : "store-clear-x10";
    if (!filter.Wants(name)) continue;
    TempRoot root("clear");
    Prepare(root.path);
    forms::HeadlessApp app(kToday);
    adppd form;
    form.Show();
    int32_t count = 0;
    adppdat::LocalJobFile(0, count, 1);
    long long bytes = 0;
    // The operator's way: the confirmation word in the password box, then the delete label.
    Measure(name, nullptr,
            [&] {
              for (int t = 0; t < times; ++t) {
                form.Text1[41].SetText(form.StoreClearWord);
                form.Label12_Click(4);
              }
            },
            [&] {
              bytes = 0;
              // Every file the clear writes: the job store, the slot orders, the name index
              // and the two curve files.
              for (const char* f : {kStore, "c:\\veskexe\\dat\\AD003.DAT", "c:\\veskexe\\data\\namead.DAT",
                                    ccm::kStandardCurvePath, ccm::kSampleCurvePath})
                bytes += SizeOf(files::Map(f));
              return SequentialWrites(root.Scratch(), bytes, times);
            },
            times == 1 ? "write of the same bytes" : "10 writes of the same bytes");
  }
}

void SlotCount(const Filter& filter) {
  if (!filter.Wants("slot-count")) return;
  TempRoot root("slots");
  Prepare(root.path);
  forms::HeadlessApp app(kToday);
  // A full queue: every slot of every page holds a job of one line.
  const char* kQueue = "c:\\ROROZA\\AD000.DAT";
  files::MkDir("c:\\ROROZA");
  std::string bytes;
  for (int r = 1; r <= adppdat::kSlotOrderRecords; ++r) {
    records::JobRecord j;
    j.SetJobCode("Q" + std::to_string(r));
    j.SetComponentCode(1, "R1");
    j.SetAmount(1, "1.5");
    j.SetCrLf();
    bytes.append(reinterpret_cast<const char*>(j.data()), records::JobRecord::kLength);
  }
  files::ReplaceAtomic(kQueue, bytes);
  adppd form;
  form.Show();
  form.Text1[38].SetText("C:");
  form.Text1[42].SetText("A");
  form.Text1[43].SetText("1");
  // The 24 slots of the row, one record each, in one opening of the queue: the two counts
  // shown are of the same rows.
  const long long read = 24LL * records::JobRecord::kLength;
  Measure("slot-count", nullptr, [&] { form.D63999(); },
          [&] { return SequentialRead({files::Map(kQueue)}, {read}); }, "read of the 24 records it reads");
  if (text::Trim(form.Label20[6].Caption()) != "24") std::printf("  (warning: counted %s)\n", form.Label20[6].Caption().c_str());
}

// Runs a program to its end; seconds from the start, or -1 when it failed.
double RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> a, en;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) en.push_back(const_cast<char*>(s.c_str()));
  en.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const double start = Now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), en.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  // A program that does not end within 60 s (a message box waiting for an answer) is stopped.
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Now() - start > 60) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(200);
  }
  const double took = Now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

double EmptyStart() {
  return RunProgram({(g_bin / "dyelab-bench-empty").string()}, {"QT_QPA_PLATFORM=offscreen"});
}

// The same window showing one line of text: Qt's font set-up, which every window with text pays.
double TextStart() {
  return RunProgram({(g_bin / "dyelab-bench-empty").string(), "--text"}, {"QT_QPA_PLATFORM=offscreen"});
}

// A start row: set against an empty Qt program, with its ratio to a window showing text beside.
void MeasureStart(const std::string& name, const std::function<void()>& op) {
  std::vector<double> times, empty, text;
  for (int i = 0; i < Runs(); ++i) {
    times.push_back(Time(op));
    empty.push_back(EmptyStart());
    text.push_back(TextStart());
  }
  char note[80];
  std::snprintf(note, sizeof note, "%.2f of a Qt window showing text", Median(times) / Median(text));
  Row(name, Median(times), Median(empty), "start of an empty Qt program", note);
}

// The simulated machines of a program, as the run command starts them; stopped with the object.
struct Simulators {
  pid_t pid = -1;
  Simulators(const fs::path& root, const std::string& program) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    const std::string exe = (g_bin / "dyelab-simulators").string();
    const std::string r = root.string();
    std::vector<char*> a = {const_cast<char*>(exe.c_str()), const_cast<char*>("--root"), const_cast<char*>(r.c_str()),
                            const_cast<char*>("--program"), const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    // Wait for "ready".
    std::string out;
    char c;
    const double until = Now() + 10;
    while (Now() < until && read(fds[0], &c, 1) == 1) {
      out += c;
      if (out.size() >= 6 && out.compare(out.size() - 6, 6, "ready\n") == 0) break;
    }
    close(fds[0]);
  }
  ~Simulators() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

void Starts(const Filter& filter) {
  for (const char* program : {"hollck", "tarv"}) {
    const std::string name = std::string("start-") + program;
    if (!filter.Wants(name)) continue;
    TempRoot root(program);
    Prepare(root.path);
    std::unique_ptr<Simulators> sims;
    if (std::string(program) == "tarv") sims = std::make_unique<Simulators>(root.path, program);
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "DYELAB_EXIT_WHEN_SHOWN=1",
                                          "DYELAB_ROOT=" + root.path.string(), "DYELAB_BIN=" + g_bin.string()};
    bool failed = false;
    MeasureStart(name, [&] { failed = RunProgram({(g_bin / program).string()}, env) < 0 || failed; });
    if (failed) std::printf("  (warning: %s did not end cleanly)\n", program);
  }
}

void Tresb(const Filter& filter) {
  if (!filter.Wants("tresb-100")) return;
  TempRoot root("tresb");
  Prepare(root.path);
  // 100 records of the current month's history, one job of three lines each.
  const text::DateTime now = text::Now();
  const std::string name = text::Format(now.year % 100, "00") + text::Format(now.month, "00");
  std::string A, b, c;
  for (int r = 1; r <= 100; ++r) {
    records::DispenseHistoryRecord h;
    records::DispenseHistoryAmountsRecord am;
    records::DispenseHistoryWeightsRecord w;
    h.SetJobCode("JOB-" + std::to_string(r));
    h.SetMaterial("COTTON");
    h.SetGoodsWeight("05.00");
    h.SetTotalBath("0050.00");
    h.Stamp(now);
    for (int l = 1; l <= 15; ++l) h.SetAmount(l, "0000.00000");
    for (int l = 1; l <= 3; ++l) {
      h.SetComponentCode(l, "C" + std::to_string(l));
      h.SetAmount(l, "0001.50000");
      h.SetUnit(l, "%");
      h.SetKind(l, "D");
      am.SetOrderedAmount(l, 1.5f);
      w.SetTarget(l, 150);
      w.SetWeighed(l, 151);
    }
    A.append(reinterpret_cast<const char*>(h.data()), 640);
    b.append(reinterpret_cast<const char*>(am.data()), 60);
    c.append(reinterpret_cast<const char*>(w.data()), 60);
  }
  bool ok = files::ReplaceAtomic(plsdatfiles::HistoryPath("A", name), A) &&
            files::ReplaceAtomic(plsdatfiles::HistoryPath("b", name), b) &&
            files::ReplaceAtomic(plsdatfiles::HistoryPath("c", name), c);
  // Card layout 1: the card number on each card, five cards a row, ten rows a page.
  {
    records::PrintLayoutRecord layout, zero;
    for (auto [k, v] : {std::pair{40, 100}, {41, 50}, {21, 2000}, {22, 3000}, {24, 5}, {25, 10}})
      layout.SetValue(k, static_cast<int16_t>(v));
    files::RecordFile f("c:\\veskexe\\data\\tres.dat", records::PrintLayoutRecord::kLength);
    ok = f.Write(1, layout.data(), zero.data()) && ok;
  }
  if (!ok) std::printf("  (warning: history or layout not written)\n");
  const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "DYELAB_ROOT=" + root.path.string()};
  bool failed = false;
  MeasureStart("tresb-100", [&] { failed = RunProgram({(g_bin / "tresb").string(), "0000001000100"}, env) < 0 || failed; });
  long pdfs = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root.path / "print", ec)) pdfs += e.path().extension() == ".pdf";
  if (failed || pdfs == 0) std::printf("  (warning: tresb failed or wrote no PDF)\n");
}

}  // namespace

int main(int argc, char** argv) {
  const Start st = StartOf(argc, argv, DYELAB_SOURCE_DIR);
  g_bin = st.bin;
  g_catalog = st.catalog;
  const Filter& filter = st.filter;
  History(filter);
  Store(filter);
  SlotCount(filter);
  Tresb(filter);
  Starts(filter);
  return 0;
}
