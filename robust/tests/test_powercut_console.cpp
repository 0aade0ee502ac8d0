// Power cuts while the console records a dispensed tray: its own dispensing screen on the
// simulated machine writes each job's history set (the month's history file and its two
// companions), the job's result back into its queue record, the kept-recordings file and the
// tray's files (its words and its plan), with a disk that loses its power under it
// (robust/tests/cut_table.h). Each cut is opened with the console's own readers: every file
// opens, every history and queue record is old or new, no job is in the history twice, and a
// tray the screen showed "OK" has each of its jobs in the history with its result in the queue.
#include <algorithm>
#include <map>
#include <string>

#include "console/tests/test_pp03_run_fixture.h"
#include "robust/tests/cut_table.h"

namespace {

using robust::CutRow;

const std::string kMonth = "2403";
std::string HistoryFile(const char* letter) { return std::string(plsdat::kHistoryFolder) + letter + kMonth + ".dat"; }
constexpr const char* kTrayFile = "c:\\veskexe\\dat\\ontray.txt";
constexpr const char* kTrayPlanFile = "c:\\veskexe\\dat\\ontray.dat";   // the tray's plan as numbers
// A slot of the kept-recordings file: its mark, the set's name, the three history records, the
// queue record, whether the history is written, the queue record and first history record
// numbers, its check.
constexpr size_t kPendingSlot = 1 + 4 + 640 + 60 + 60 + 872 + 1 + 10 + 10 + 16;

struct TrayCase {
  const char* name;
  std::vector<std::pair<std::string, std::vector<Dye>>> jobs;  // the cups of tray 1, in order
  bool historyBlocked;  // the history cannot be written at first: the recordings are kept
};

class CutDispensing : public Dispensing, public ::testing::WithParamInterface<TrayCase> {};

// The cut as the console's next start reads it.
CutRow::Found OpenCut(const CutRow& row, const CutRow::Fault& fault, const TrayCase& tc) {
  CutRow::Found found;
  consoletables::Reset();
  consoletables::T().DataSetSelector = 1;
  plsdat::Reset();
  // The history set, record by record.
  std::map<std::string, int> times;
  // While the history could not be written, its file was a folder: so it stands in a cut then.
  const bool blocked = tc.historyBlocked && std::filesystem::is_directory(files::Map(HistoryFile("A")));
  const int32_t count = blocked ? 0 : HistoryCount();
  if (count < 0) fault("the history does not open");
  for (int32_t r = 1; r <= count; ++r) {
    std::string name = kMonth;
    int16_t mode = 1;
    int32_t rec = r;
    plsdat::DispenseHistoryFile(mode, rec, name);
    if (rec == -999) fault("history record " + std::to_string(r) + " does not read");
    ++times[text::Trim(plsdat::G().History.JobCode())];
  }
  for (const char* letter : {"A", "b", "c"}) {
    std::string bytes;
    if (!(blocked && *letter == 'A') && files::Exists(HistoryFile(letter)) && files::ReadAll(HistoryFile(letter), bytes))
      row.EachOldOrNew(HistoryFile(letter), bytes, fault);
  }
  for (const auto& [code, n] : times)
    if (n > 1) fault("job " + code + " is in the history " + std::to_string(n) + " times");
  // The queue: each record old or new; a job whose result names its history record.
  std::string queue;
  if (!files::ReadAll(plsdat::kQueueFile, queue)) fault("the queue does not open");
  row.EachOldOrNew(plsdat::kQueueFile, queue, fault);
  int32_t jobs = 0;
  {
    int16_t mode = 0, sel = 0;
    plsdat::JobQueueFile(mode, jobs, sel);
  }
  std::map<std::string, bool> resulted;
  for (int32_t r = 1; r <= jobs; ++r) {
    int16_t mode = 1, sel = 0;
    int32_t rec = r;
    plsdat::JobQueueFile(mode, rec, sel);
    if (rec == -999) fault("queue record " + std::to_string(r) + " does not read");
    const records::JobRecord& j = plsdat::G().CurrentJob;
    resulted[text::Trim(j.JobCode())] = plsdat::RecordedInHistory(j);
  }
  // The kept recordings and the tray file open.
  plsdat::LoadPendingRecords();
  if (files::Exists(plsdat::kPendingRecordFile)) {
    std::string kept;
    if (!files::ReadAll(plsdat::kPendingRecordFile, kept)) fault("the kept recordings do not open");
    else row.EachOldOrNew(plsdat::kPendingRecordFile, kept, fault);
  }
  for (const char* file : {kTrayFile, kTrayPlanFile})
    if (files::Exists(file)) {
      std::string tray;
      if (!files::ReadAll(file, tray)) fault(std::string(file) + " does not open");
      else row.EachOldOrNew(file, tray, fault);
    }
  for (const auto& [code, dyes] : tc.jobs) {
    const bool inHistory = times.count(code + "-1") != 0;
    const bool kept = std::any_of(plsdat::G().PendingRecords.begin(), plsdat::G().PendingRecords.end(),
                                  [&](const plsdat::PendingRecord& p) { return text::Trim(p.job.JobCode()) == code; });
    // Found again unrecorded at the start, the job would be dispensed and recorded a second time.
    if (inHistory && !resulted[code] && !kept)
      fault("job " + code + " is in the history, but neither its queue record nor the kept recordings say so");
    if (inHistory && resulted[code]) found[code + " recorded"] = 1;
    if (inHistory || kept) found[code + " kept"] = 1;
  }
  return found;
}

}  // namespace

// The tray of the case is dispensed on balance 1 up to its last line; from there the disk may
// lose its power at any moment until the tray is taken off.
TEST_P(CutDispensing, NothingTheConsoleToldRecordedIsLost) {
  const TrayCase& tc = GetParam();
  EarlierHistory(7);
  int record = 0;
  for (const auto& [code, dyes] : tc.jobs) QueueJob(code, dyes, 1 + record++);
  const std::filesystem::path blocked = files::Map(HistoryFile("A"));
  if (tc.historyBlocked) {
    std::filesystem::rename(blocked, blocked.string() + ".away");
    std::filesystem::create_directories(blocked);
  }
  PP03& f = OpenScreen();
  for (int box = 0; box < static_cast<int>(tc.jobs.size()); ++box) Slot(box, box + 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  auto open = [&] {
    int n = 0;
    for (int l = 1; l <= 60; ++l) n += f.LineTarget[l] > 0 && f.LineWeighed[l] == 0;
    return n;
  };
  ASSERT_TRUE(Run(400000, [&] { return f.StepCells[1] >= 20 && f.LineTarget[1] > 0 && open() == 1; })) << f.StepCells[1];

  CutRow row(root_, 3);
  row.Watch(HistoryFile("b"), 60);
  row.Watch(HistoryFile("c"), 60);
  row.Watch(plsdat::kQueueFile, 872);
  row.Watch(plsdat::kPendingRecordFile, kPendingSlot);
  row.Watch(kTrayFile, 0);
  row.Watch(kTrayPlanFile, 0);
  if (!tc.historyBlocked) row.Watch(HistoryFile("A"), 640);
  row.Start();
  // What the screen tells: a tray "OK" has its jobs recorded; a recording kept is said so.
  const auto told = [&] {
    const bool ok = text::Trim(f.Label28[0].Caption()) == "OK";
    for (const auto& [code, dyes] : tc.jobs) {
      if (ok) row.Told(code + " recorded");
      if (ok || Shown(app(), "(kept: written again when the disk has room)")) row.Told(code + " kept");
    }
  };
  ASSERT_TRUE(Run(400000, [&] {
    told();
    return f.StepCells[1] == 5 && !cupOn_[1];
  })) << "step " << f.StepCells[1];
  if (tc.historyBlocked) {
    EXPECT_EQ(text::Trim(f.Label28[0].Caption()), "???");
    // Room again, through the layer (its changes reach the disk as the console's do).
    ASSERT_TRUE(files::RmDir(HistoryFile("A")));
    ASSERT_TRUE(files::RenameFile(HistoryFile("A") + ".away", HistoryFile("A")));
    row.Watch(HistoryFile("A"), 640);
    ASSERT_TRUE(Run(20000, [&] {
      told();
      return plsdat::G().PendingRecords.empty() && text::Trim(f.Label28[0].Caption()) == "OK";
    })) << f.Label28[0].Caption();
    Run(300, [&] { told(); return false; });
  }
  row.Stop();
  ASSERT_EQ(row.told().size(), 2 * tc.jobs.size()) << "the tray was not told recorded";
  ASSERT_EQ(HistoryCount(), 7 + static_cast<int>(tc.jobs.size()));
  const long moments = row.moments();

  const long lost = row.Check([&](const CutRow::Cut&, const CutRow::Fault& fault) { return OpenCut(row, fault, tc); });
  std::printf("%zu power cuts over %ld moments of a tray recorded (%s): %ld reported-done items lost\n", row.cuts(),
              moments, tc.name, lost);
  EXPECT_TRUE(row.faults().empty()) << row.faults().size() << " faults, the first:\n" << row.FirstFaults();
}

INSTANTIATE_TEST_SUITE_P(Trays, CutDispensing,
                         ::testing::Values(TrayCase{"two jobs", {{"JOB-A", {{"D1", 1, 0.5}, {"D2", 2, 0.3}}}, {"JOB-B", {{"D3", 3, 0.4}}}}, false},
                                           TrayCase{"kept, then written", {{"JOB-K", {{"D1", 1, 0.4}}}}, true}),
                         [](const auto& info) { return info.index == 0 ? std::string("Recorded") : std::string("KeptThenWritten"); });
