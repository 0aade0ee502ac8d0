// Power cuts across the programs: the hub appends jobs to a station's queue, the console
// compacts it (the metered jobs handed back to the hub's store, the queue replaced), and a
// disk that loses its power (platform/files/testing/powercut.h) is cut at every moment of the
// work, or at random moments in the long runs: the files as the disk holds them, read with the
// programs' own readers and compacted again at the restart, lose no job the hub was told was
// appended, hold no torn record, and keep a handed-back job in the store or in the queue.
#include <cstdio>
#include <map>
#include <set>

#include "common/records/jobrecord.h"
#include "platform/files/testing/powercut.h"
#include "platform/text/text.h"
#include "robust/tests/robust_fixture.h"

namespace {

using files::testing::PowerCut;
using records::JobRecord;
using robust::LongRun;

constexpr size_t kJob = JobRecord::kLength;
const char* kQueue = "c:\\roroza\\AD000.DAT";
const char* kStore = "c:\\hub\\data\\store.DAT";

std::string Code(long n) {
  char b[16];
  std::snprintf(b, sizeof b, "P%07ld", n);
  return b;
}
bool Metered(long i) { return i % 3 != 1; }

class PowerCuts : public robust::Root {
 protected:
  void ResetPrograms() {
    consoletables::Reset();
    plsdat::Reset();
    adppdat::Reset();
  }
  std::string Read(const std::string& win) {
    std::string b;
    files::ReadAll(win, b);
    return b;
  }
};

TEST_F(PowerCuts, NoJobReportedAppendedOrHandedBackIsLost) {
  const long jobs = LongRun() ? 40 : 7;
  const JobRecord blank;
  std::string blankStore;
  for (long r = 0; r < jobs; ++r) blankStore.append(reinterpret_cast<const char*>(blank.data()), kJob);
  ASSERT_TRUE(files::ReplaceAtomic(kStore, blankStore));
  ::sync();

  struct Cut {
    std::filesystem::path dir;
    long moment;
    const char* how;
  };
  std::vector<Cut> cuts;
  std::map<long, long> appended;  // job -> moment its append was reported done
  long compacted = -1;            // moment the compaction returned
  std::map<std::string, std::string> jobBytes;
  std::string finalStore;
  std::vector<std::string> faults;
  long lost = 0;
  {
    PowerCut pc(root_);
    std::mt19937 pick(static_cast<unsigned>(rng_()));
    const auto cutAt = [&](long m) {
      // Every moment in the short run; in the long run each moment one chance in four.
      if (LongRun() && pick() % 4 != 0) return;
      const std::pair<PowerCut::Outcome, const char*> hows[] = {{PowerCut::Outcome::kSynced, "synced only"},
                                                                {PowerCut::Outcome::kSubset, "a part kept"},
                                                                {PowerCut::Outcome::kTorn, "torn at a sector"}};
      int k = 0;
      for (const auto& [how, words] : hows) {
        const auto dir = root_.parent_path() / (root_.filename().string() + "-cut" + std::to_string(m) + "-" + std::to_string(k++));
        pc.CutInto(dir, how, static_cast<uint64_t>(pick()));
        cuts.push_back({dir, m, words});
      }
    };
    pc.OnMoment(cutAt);
    for (long i = 1; i <= jobs; ++i) {
      ASSERT_NE(robust::AppendHubJob(Code(i), Metered(i), i, kStore, kQueue), adppdat::kFail) << "job " << i;
      appended[i] = pc.moments();
    }
    pc.OnMoment({});
    const std::string queue = Read(kQueue);
    for (size_t off = 0; off + kJob <= queue.size(); off += kJob)
      jobBytes[text::Trim(std::string_view(queue).substr(off, 30))] = queue.substr(off, kJob);
    pc.OnMoment(cutAt);
    {
      int16_t mode = 0, sel = 2;
      int32_t rec = 0;
      plsdat::JobQueueFile(mode, rec, sel);
    }
    compacted = pc.moments();
    pc.OnMoment({});
    cutAt(pc.moments() + 1);
    finalStore = Read(kStore);
    ASSERT_EQ(finalStore.size(), blankStore.size());
    for (long i = 1; i <= jobs; ++i)
      ASSERT_EQ(text::Trim(finalStore.substr(static_cast<size_t>(i - 1) * kJob, 30)), Metered(i) ? Code(i) : "");

    // Each cut as the programs find it at the restart. The model stays while they read: it
    // gives the cut's files the numbers they had.
    for (const Cut& cut : cuts) {
      files::SetRoot(cut.dir);
      ResetPrograms();
      const std::string where = std::string(cut.how) + " at moment " + std::to_string(cut.moment) + ": ";
      const auto fault = [&](const std::string& f) { faults.push_back(where + f); };
      const std::string q = Read(kQueue), s = Read(kStore);
      std::set<std::string> inQueue;
      for (size_t off = 0; off + kJob <= q.size(); off += kJob) {
        const std::string code = text::Trim(std::string_view(q).substr(off, 30));
        const auto it = jobBytes.find(code);
        if (it == jobBytes.end() || it->second != q.substr(off, kJob))
          fault("queue record " + std::to_string(off / kJob + 1) + " is no job appended (\"" + code + "\")");
        if (!inQueue.insert(code).second) fault("job " + code + " twice in the queue");
      }
      if (s.size() != blankStore.size()) fault("the store holds " + std::to_string(s.size()) + " bytes");
      for (long i = 1; i <= jobs && s.size() == blankStore.size(); ++i) {
        const size_t off = static_cast<size_t>(i - 1) * kJob;
        const std::string_view r(s.data() + off, kJob);
        if (r != std::string_view(blankStore.data() + off, kJob) && r != std::string_view(finalStore.data() + off, kJob))
          fault("store record " + std::to_string(i) + " is torn");
      }
      // The restart: the console's next queue call compacts again.
      int16_t mode = 0, sel = 2;
      int32_t rec = 0;
      plsdat::JobQueueFile(mode, rec, sel);
      const std::string q2 = Read(kQueue), s2 = Read(kStore);
      std::set<std::string> after;
      for (size_t off = 0; off + kJob <= q2.size(); off += kJob) after.insert(text::Trim(std::string_view(q2).substr(off, 30)));
      for (const auto& [i, done] : appended) {
        if (done >= cut.moment) continue;  // not yet reported appended
        const bool inStore = s2.size() == blankStore.size() &&
                             text::Trim(std::string_view(s2).substr(static_cast<size_t>(i - 1) * kJob, 30)) == Code(i);
        if (!after.count(Code(i)) && !inStore) {
          ++lost;
          fault("job " + Code(i) + ", reported appended, is in neither the queue nor the store");
        }
      }
      if (compacted < cut.moment)
        for (long i = 1; i <= jobs; ++i)
          if (Metered(i) && after.count(Code(i))) fault("handed-back job " + Code(i) + " is in the queue again");
      std::error_code ec;
      std::filesystem::remove_all(cut.dir, ec);
    }
    files::SetRoot(root_);
  }
  std::printf("%zu power cuts over %ld appends and a compaction: %ld reported-done jobs lost\n", cuts.size(), jobs, lost);
  std::string words;
  for (size_t i = 0; i < faults.size() && i < 12; ++i) words += faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first:\n" << words;
}

}  // namespace
