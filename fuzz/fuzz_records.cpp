// Record files of any content: counted, read record by record and in one pass, and taken
// apart through the record formats the programs read (job, history set, stock solution,
// dye master, text store).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/plsdatfiles.h"
#include "common/records/dyemaster.h"
#include "common/records/history.h"
#include "common/records/jobrecord.h"
#include "common/records/message.h"
#include "common/records/stocksolution.h"
#include "platform/files/files.h"

namespace {

// The files of one history set. The harness maps their paths and opens them once, when the
// fuzzer starts, and writes each input into the same open files: a run costs the openings
// of the code under test, not the harness's own setup (the mapping of paths has a harness of
// its own).
struct Set {
  const char* win[3] = {"c:\\ROROZA2\\A2403.dat", "c:\\ROROZA2\\b2403.dat", "c:\\ROROZA2\\c2403.dat"};
  std::filesystem::path local[3];
  int fd[3] = {-1, -1, -1};
};
Set& TheSet() {
  static Set s;
  return s;
}

// One opening per record format (by the mapped path): the count, the whole file in one pass
// and the records one by one through the same handle.
template <class R>
void Each(const std::filesystem::path& local, int limit, void (*use)(const R&)) {
  files::RecordFile f(local, R::kLength);
  files::RecordHandle h = f.Use();
  long n = h.Count();
  std::string all;
  h.ReadRange(1, n, all);
  for (long i = 1; i <= n + 1 && i <= limit; ++i) {
    R r;
    h.ReadOrBlank(i, r.data());
    use(r);
  }
}

void Job(const records::JobRecord& j) {
  (void)j.JobCode();
  (void)j.Path();
  (void)j.ReturnRecord();
  for (int l = 1; l <= records::JobRecord::kLines; ++l) {
    (void)j.Amount(l);
    (void)j.ActualAmount(l);
    (void)j.ComponentCode(l);
  }
}

void History(const records::DispenseHistoryRecord& h) {
  (void)h.JobCode();
  (void)h.Material();
  for (int l = 1; l <= 15; ++l) {
    (void)h.Amount(l);
    (void)h.BottleOfLine(l);
  }
}

void Stock(const records::StockSolutionRecord& s) {
  (void)s.AgeHours(text::DateTime{2024, 3, 5, 12, 0, 0, 0});
  (void)s.Stamp();
}

void Dye(const records::DyeMasterRecord& d) {
  (void)d.Code();
  for (int st = 1; st <= 6; ++st) {
    (void)d.Concentration(st);
    (void)d.Bottle(st);
  }
}

void Message(const records::MessageRecord& m) { (void)m.Text(1, 70); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Under $TMPDIR, which ./dyelab fuzz points at a folder in memory that it removes afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "dyelab-fuzz-records-XXXXXX").string();
  char* tmpl = dir.data();
  if (!mkdtemp(tmpl)) return 0;
  files::SetRoot(tmpl);
  files::MkDir("c:\\ROROZA2");
  files::MkDir("c:\\veskexe\\data");
  Set& set = TheSet();
  for (int i = 0; i < 3; ++i) {
    set.local[i] = files::Map(set.win[i]);
    set.fd[i] = ::open(set.local[i].c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Set& set = TheSet();
  // The same bytes as every file of a history set, the b and c files cut differently.
  // Written plainly (the files are the input here, not the replace under test), over the
  // previous input and cut to length. The code under test only reads, so the open files
  // stay the ones the paths name.
  for (int i = 0; i < 3; ++i) {
    if (set.fd[i] < 0) return 0;
    const size_t n = size >> i;
    if ((n != 0 && ::pwrite(set.fd[i], data, n, 0) != static_cast<ssize_t>(n)) ||
        ::ftruncate(set.fd[i], static_cast<off_t>(n)) != 0)
      return 0;
  }
  Each<records::JobRecord>(set.local[0], 8, Job);
  Each<records::DispenseHistoryRecord>(set.local[0], 8, History);
  Each<records::StockSolutionRecord>(set.local[0], 16, Stock);
  Each<records::DyeMasterRecord>(set.local[0], 8, Dye);
  Each<records::MessageRecord>(set.local[0], 16, Message);
  records::DispenseHistoryRecord h;
  records::DispenseHistoryAmountsRecord a;
  records::DispenseHistoryWeightsRecord w;
  int32_t n = 0;
  plsdatfiles::DispenseHistoryFile(0, n, "2403", h, a, w);
  // The first set and the last, whose companions the shorter b and c files may not reach.
  for (int32_t r = 1; r <= n; r = r < n ? n : n + 1) {
    int32_t rec = r;
    plsdatfiles::DispenseHistoryFile(1, rec, "2403", h, a, w);
  }
  return 0;
}
