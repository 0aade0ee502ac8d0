// A working day of the QC station with faults: batches stored under three standards by the
// main screen, each save in a process of its own that is killed at a random byte, and
// compactions killed at a random step of their replacement. After every fault the next start
// finds every standard with the colour it was stored with and every batch at most once, whole
// (a batch whose save was finished is there exactly once). DYELAB_LONG_TESTS=1 runs the day of
// 102 batches with three compactions, the power cut at random moments of the compactions that
// run through; the suite runs a short one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "colorqc/NEQCA.h"
#include "colorqc/cie.h"
#include "colorqc/delpp.h"
#include "colorqc/putgetrr.h"
#include "colorqc/tests/fixture.h"
#include "colorqc/tests/qc_station.h"
#include "platform/files/fileset.h"
#include "platform/files/testing/daycuts.h"
#include "platform/forms/headless.h"

namespace {

// The long day's power cuts come about once in this many moments of its compactions (the
// file layer's changes and syncs): a few a day.
constexpr long kCutGap = 20;

bool LongRun() {
  const char* v = std::getenv("DYELAB_LONG_TESTS");
  return v && *v && std::string(v) != "0";
}

class Day : public QcFiles {
 protected:
  void SetUp() override {
    QcFiles::SetUp();
    ASSERT_TRUE(PrepareRoot(root_));
    Start();
  }
  void TearDown() override {
    m.reset();
    QcFiles::TearDown();
  }
  // A start of the station on the files as they are.
  void Start() { StartQcStation(m); }
  static int32_t Flat(int value) { return StoreFlatCurve(value); }
  // Stores batch n under its standard: a new detail "LOT-n" and its entries, as the operator
  // does it on the screen. The curves go into the stored curves first (as the measurements'
  // promotion would), each entry's value naming the batch.
  void StoreBatch(int n, const std::string& code) {
    if (!SaveBatchOnScreen(*m, n, code)) _exit(5);
  }

  // What the files hold: each standard's colour, and per batch the whole entries of its
  // details (a detail without entries is a save cut before its batch).
  struct Seen {
    std::map<std::string, int> colour;
    std::map<int, int> wholeDetails;  // batch -> details holding its entries
    std::string problem;
  };
  Seen Look() {
    Seen s;
    int32_t n = 0;
    NEQC::StandardFile(0, n);
    for (int32_t r = 1; r <= n; ++r) {
      int32_t x = r;
      NEQC::StandardFile(1, x);
      const colorqc::QcStandardRecord st = NEQC::G().CurrentStandard;
      int32_t c = st.SampleCurve();
      NEQC::CurveFile(1, c);
      s.colour[text::Trim(st.Code())] = NEQC::G().CurveRecordBuffer.Value(1);
      std::vector<int32_t> details, entries;
      if (NEQC::DetailList(st.FirstDetail(), details) != NEQC::Walk::Complete) s.problem += " detail list of " + st.Code();
      for (int32_t d : details) {
        int32_t y = d;
        NEQC::StandardDetailFile(1, y);
        const std::string lot = text::Trim(NEQC::G().CurrentStandardDetail.Text1());
        if (lot.rfind("LOT-", 0) != 0) continue;
        const int b = std::atoi(lot.c_str() + 4);
        if (NEQC::EntryList(NEQC::G().CurrentStandardDetail.FirstEntry(), entries) != NEQC::Walk::Complete)
          s.problem += " entries of " + lot;
        if (entries.empty()) continue;
        const std::set<std::string> got = StoredEntries(entries), want = BatchEntriesSaved(b);
        if (got != want) {
          s.problem += " " + lot + " holds";
          for (const auto& g : got) s.problem += " " + g;
        }
        ++s.wholeDetails[b];
      }
    }
    return s;
  }

  // The next start on a power cut's files, in a child process of the day (DayCuts).
  void StartOnACut(const char* const (&codes)[3], const int (&colours)[3], const std::set<int>& finished,
                   files::testing::DayCuts::Found& found) {
    Start();
    const Seen s = Look();
    if (!s.problem.empty()) found.faults.push_back("the next start finds" + s.problem);
    for (int k = 0; k < 3; ++k)
      if (!s.colour.count(codes[k]) || s.colour.at(codes[k]) != colours[k]) {
        ++found.lost;
        found.faults.push_back(std::string("standard ") + codes[k] + " is not there with its colour");
      }
    for (int b : finished)
      if (!s.wholeDetails.count(b)) {
        ++found.lost;
        found.faults.push_back("batch " + std::to_string(b) + " is gone");
      }
    for (const auto& [b, count] : s.wholeDetails)
      if (count != 1) found.faults.push_back("batch " + std::to_string(b) + " is there " + std::to_string(count) + " times");
  }

  forms::HeadlessApp app;
  std::unique_ptr<NEQCA> m;
};

TEST_F(Day, BatchesAndCompactionsKilledAnywhereLeaveAWholeDatabase) {
  const int batches = LongRun() ? 102 : 12;
  const int compactions = LongRun() ? 3 : 1;
  const char* codes[3] = {"STD-A", "STD-B", "STD-C"};
  const int colours[3] = {2500, 4100, 6300};
  for (int s = 0; s < 3; ++s) {
    m->Label1[11].SetCaption(std::to_string(Flat(colours[s])));
    m->Label1[11].Click();
    m->Text1[0].SetText(codes[s]);
    m->Command6[0].Click();
  }
  std::mt19937 rng(20261219);
  files::testing::DayCuts cuts(root_, "QC day: ", 20260304, kCutGap);
  std::set<int> finished;
  int killedSaves = 0, killedCompactions = 0, kept = 0;
  auto check = [&](const std::string& when) {
    Start();
    const Seen s = Look();
    EXPECT_EQ(s.problem, "") << when;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.colour.count(codes[k]) ? s.colour.at(codes[k]) : -1, colours[k]) << when;
    for (const auto& [b, count] : s.wholeDetails) EXPECT_EQ(count, 1) << "batch " << b << " " << when;
    for (int b : finished) EXPECT_EQ(s.wholeDetails.count(b), 1u) << "batch " << b << " " << when;
    return s;
  };
  for (int n = 1; n <= batches; ++n) {
    const std::string code = codes[n % 3];
    // Every other save is killed at a random byte of what it writes.
    const long cut = n % 2 == 0 ? std::uniform_int_distribution<long>(0, 3000)(rng) : -1;
    const pid_t pid = fork();
    if (pid == 0) {
      files::EndAfterWriting(cut);
      StoreBatch(n, code);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) || WIFSIGNALED(status));
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "batch " << n;
    if (WIFEXITED(status)) finished.insert(n);
    else ++killedSaves;
    const Seen s = check("after batch " + std::to_string(n));
    if (!s.wholeDetails.count(n)) {
      // The operator stores the batch again.
      const pid_t again = fork();
      if (again == 0) {
        StoreBatch(n, code);
        _exit(0);
      }
      ASSERT_EQ(waitpid(again, &status, 0), again);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      finished.insert(n);
      check("after batch " + std::to_string(n) + " again");
    } else {
      finished.insert(n);
    }
    if (n % (batches / compactions) == 0) {
      // A compaction that keeps every standard, killed at a random step of its replacement.
      const int step = std::uniform_int_distribution<int>(0, 6)(rng);
      const pid_t c = fork();
      if (c == 0) {
        files::EndAtSetStep(step);
        delpp d;
        d.Show();
        d.Label2[4].SetCaption("3");
        _exit(d.pppjjj() ? 0 : 4);
      }
      ASSERT_EQ(waitpid(c, &status, 0), c);
      ASSERT_TRUE(WIFSIGNALED(status)) << "step " << step;
      ++killedCompactions;
      check("after a compaction killed at step " + std::to_string(step));
      // And one that runs to its end, in the long day with the power cut at random moments of
      // it (a cut copies the whole prepared root: seconds). It runs in this process: a model
      // made just before covers everything it writes. The next start on each cut finds every
      // standard with its colour and every finished batch once.
      Start();
      if (LongRun())
        cuts.Start({}, [&](const std::filesystem::path&, const std::map<std::string, std::string>&,
                           files::testing::DayCuts::Found& found) { StartOnACut(codes, colours, finished, found); });
      delpp d;
      d.Show();
      d.Label2[4].SetCaption("3");
      ASSERT_TRUE(d.pppjjj());
      cuts.End();
      ++kept;
      check("after a compaction");
    }
  }
  if (LongRun()) std::printf("QC day: %s (%ld moments of compactions)\n", cuts.Summary().c_str(), cuts.moments());
  EXPECT_EQ(cuts.lost(), 0);
  EXPECT_TRUE(cuts.faults().empty()) << cuts.faults().size() << " faults at power cuts, the first:\n" << cuts.FirstFaults();
  const Seen s = check("at the end of the day");
  EXPECT_EQ(static_cast<int>(s.wholeDetails.size()), batches);
  std::printf("QC day: %d batches under 3 standards, %d saves killed, %d compactions killed and %d run through; "
              "every standard's colour as stored, every batch once\n",
              batches, killedSaves, killedCompactions, kept);
}

}  // namespace
