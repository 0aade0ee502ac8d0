// Writers killed by SIGKILL at random moments: after every kill each file is the old or the
// new whole version, no job is lost or doubled and no scratch copy piles up.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/plsdatfiles.h"
#include "platform/text/text.h"
#include "robust/tests/robust_fixture.h"

namespace {

using records::JobRecord;
using robust::LongRun;

constexpr size_t kJob = JobRecord::kLength;
const char* kQueue = "c:\\roroza\\AD000.DAT";

int Rounds() { return LongRun() ? 1000 : 60; }

std::string Code(char tag, long n) {
  char b[24];
  std::snprintf(b, sizeof b, "%c%07ld", tag, n);
  return b;
}

class Crash : public robust::Root {};

// Hub appends: the queue holds jobs 1..n in order, each whole, n the acknowledged count or one
// more (the append under way when the kill came); a record cut short is not counted.
TEST_F(Crash, AppendsKeepEveryAcknowledgedJobOnce) {
  for (int round = 0; round < Rounds(); ++round) {
    RunKilled(
        [&] {
          for (;;) {
            int16_t mode = 0, rec = 0, result = 0;
            adppdat::JobFileAtPath(mode, rec, kQueue, result);
            if (result == adppdat::kFail) continue;
            JobRecord& j = adppdat::G().CurrentJob;
            j = JobRecord();
            j.SetJobCode(Code('J', rec + 1));
            j.SetComponentCode(1, "RED");
            j.SetAmount(1, "1.5");
            mode = 2;
            rec = 0;
            adppdat::JobFileAtPath(mode, rec, kQueue, result);
            if (result != adppdat::kFail) shared_->acked = rec;
          }
        },
        3000);
    const std::string all = Bytes(kQueue);
    const long n = static_cast<long>(all.size() / kJob);
    ASSERT_GE(n, shared_->acked.load()) << "round " << round;
    ASSERT_LE(n, shared_->acked.load() + 1) << "round " << round;
    for (long i = 1; i <= n; ++i) {
      std::string_view r(all.data() + (i - 1) * kJob, kJob);
      ASSERT_EQ(r.substr(0, 8), Code('J', i)) << "round " << round << " record " << i;
      ASSERT_EQ(r.substr(kJob - 2), "\r\n");
    }
    int16_t mode = 0, rec = 0, result = 0;
    adppdat::JobFileAtPath(mode, rec, kQueue, result);
    ASSERT_EQ(rec, n);
    shared_->acked = n;
  }
}

// Records written in place: every record is one whole version, also the records that span a
// 4 KiB page boundary (the kernel copies a write a page at a time, and a kill can fall between
// two pages).
TEST_F(Crash, RecordWritesAreWholeRecords) {
  files::RecordFile f("c:\\veskexe\\data\\plc8.DAT", kJob);
  for (int round = 0; round < Rounds(); ++round) {
    RunKilled(
        [&] {
          for (long v = shared_->acked + 1;; ++v) {
            std::string rec(kJob - 2, static_cast<char>('A' + v % 26));
            rec += "\r\n";
            if (f.Write(v % 8 + 1, reinterpret_cast<const uint8_t*>(rec.data()))) shared_->acked = v;
          }
        },
        3000);
    const std::string all = Bytes("c:\\veskexe\\data\\plc8.DAT");
    ASSERT_EQ(all.size() % kJob, 0u) << "round " << round;
    for (size_t off = 0; off < all.size(); off += kJob) {
      std::string_view r(all.data() + off, kJob - 2);
      ASSERT_EQ(r.find_first_not_of(r[0]), std::string_view::npos) << "round " << round << " at " << off;
    }
  }
}

// The files the fill tests rewrite: every 41st record spans a page boundary.
constexpr size_t kFillLen = 100;
constexpr long kFillRecords = 3000;

// A file of `records` records of '0'.
bool ZeroFile(const char* file, size_t len, long records) {
  files::RecordHandle h = files::RecordFile(file, len).Use(true, true);
  const std::string zero(len, '0');
  return h.FillRange(1, records, reinterpret_cast<const uint8_t*>(zero.data()));
}

// Each whole record of a file's bytes is one version throughout.
::testing::AssertionResult WholeRecords(const std::string& all, size_t len) {
  for (size_t off = 0; off + len <= all.size(); off += len) {
    std::string_view r(all.data() + off, len);
    if (r.find_first_not_of(r[0]) != std::string_view::npos)
      return ::testing::AssertionFailure() << "record " << off / len + 1 << " is half one version, half another";
  }
  return ::testing::AssertionSuccess();
}

// A whole file rewritten with one record again and again (the store clear), the file kept
// open by a loop or opened for each fill: after every kill each record is one whole version,
// also the records across a page, and the file keeps its length.
TEST_F(Crash, FilledRecordsAreWholeRecords) {
  const char* file = "c:\\veskexe\\dat\\AD001.DAT";
  ASSERT_TRUE(ZeroFile(file, kFillLen, kFillRecords));
  for (int round = 0; round < Rounds(); ++round) {
    const bool loop = round % 2 == 1;
    RunKilled(
        [&] {
          std::optional<files::KeepOpen> keep;
          if (loop) keep.emplace();
          files::RecordFile f(file, kFillLen);
          for (long v = 1;; ++v) {
            const std::string rec(kFillLen, static_cast<char>('A' + (v + round) % 26));
            files::RecordHandle h = f.Use(false, true);
            h.FillRange(1, kFillRecords, reinterpret_cast<const uint8_t*>(rec.data()));
          }
        },
        3000);
    ASSERT_EQ(files::RecordFile(file, kFillLen).Count(), kFillRecords) << "round " << round;
    const std::string all = Bytes(file);
    ASSERT_EQ(all.size(), kFillRecords * kFillLen) << "round " << round;
    ASSERT_TRUE(WholeRecords(all, kFillLen)) << "round " << round;
  }
}

// A loop that gathers its record writes (one call a record, the whole file again and again,
// and a few records past the end): after every kill each record is one whole version, also
// the records across a page, and the file is as long as its whole records.
TEST_F(Crash, GatheredRecordsAreWholeRecords) {
  const char* file = "c:\\veskexe\\dat\\AD002.DAT";
  ASSERT_TRUE(ZeroFile(file, kFillLen, kFillRecords));
  for (int round = 0; round < Rounds(); ++round) {
    RunKilled(
        [&] {
          files::KeepOpen keep(files::KeepOpen::kGather);
          files::RecordFile f(file, kFillLen);
          for (long v = 1;; ++v) {
            const std::string rec(kFillLen, static_cast<char>('A' + (v + round) % 26));
            for (long n = 1; n <= kFillRecords + 5; ++n) f.Write(n, reinterpret_cast<const uint8_t*>(rec.data()));
          }
        },
        20000);  // a flush every few passes over the file
    const long count = files::RecordFile(file, kFillLen).Count();
    ASSERT_GE(count, kFillRecords) << "round " << round;
    const std::string all = Bytes(file);
    ASSERT_EQ(all.size() / kFillLen, static_cast<size_t>(count)) << "round " << round;
    ASSERT_TRUE(WholeRecords(all, kFillLen)) << "round " << round;
  }
}

// History sets: every record the count shows has its amounts and weights.
TEST_F(Crash, HistorySetsAreNeverHalfWritten) {
  for (int round = 0; round < Rounds(); ++round) {
    RunKilled(
        [&] {
          for (;;) {
            records::DispenseHistoryRecord h;
            records::DispenseHistoryAmountsRecord a;
            records::DispenseHistoryWeightsRecord w;
            int32_t rec = 0;
            plsdatfiles::DispenseHistoryFile(0, rec, "2403", h, a, w);
            const long next = rec + 1;
            h.SetJobCode(Code('H', next));
            a.SetOrderedAmount(1, static_cast<float>(next));
            w.SetTarget(1, static_cast<int16_t>(next % 30000));
            rec = 0;
            plsdatfiles::DispenseHistoryFile(2, rec, "2403", h, a, w);
            if (rec != plsdatfiles::kFailed) shared_->acked = rec;
          }
        },
        3000);
    records::DispenseHistoryRecord h;
    records::DispenseHistoryAmountsRecord a;
    records::DispenseHistoryWeightsRecord w;
    int32_t n = 0;
    plsdatfiles::DispenseHistoryFile(0, n, "2403", h, a, w);
    ASSERT_GE(n, shared_->acked.load());
    ASSERT_LE(n, shared_->acked.load() + 1);
    for (int32_t r = 1; r <= n; ++r) {
      int32_t rec = r;
      a = {};
      w = {};
      plsdatfiles::DispenseHistoryFile(1, rec, "2403", h, a, w);
      ASSERT_EQ(rec, r) << "round " << round;
      ASSERT_EQ(text::Trim(h.JobCode()), Code('H', r)) << "round " << round;
      ASSERT_EQ(a.OrderedAmount(1), static_cast<float>(r)) << "round " << round << " record " << r;
      ASSERT_EQ(w.Target(1), r % 30000) << "round " << round << " record " << r;
    }
    shared_->acked = n;
  }
}

// Whole-file replaces: the file is one whole version, and at most the scratch copy of the
// killed writer is left until the next replace of the file removes it.
TEST_F(Crash, ReplacesLeaveOneWholeVersionAndNoScratchPile) {
  const char* file = "c:\\veskexe\\dat\\TTBB2.DAT";
  for (int round = 0; round < Rounds(); ++round) {
    RunKilled(
        [&] {
          for (long v = shared_->acked + 1;; ++v)
            if (files::ReplaceAtomic(file, std::string(96 * 1024, static_cast<char>('a' + v % 26)))) shared_->acked = v;
        },
        5000);
    const std::string all = Bytes(file);
    if (shared_->acked > 0 || !all.empty()) {
      ASSERT_EQ(all.size(), 96u * 1024) << "round " << round;
      ASSERT_EQ(all.find_first_not_of(all[0]), std::string::npos) << "round " << round;
    }
    ASSERT_LE(ScratchFiles("c:\\veskexe\\dat"), 1) << "round " << round;
  }
  ASSERT_TRUE(files::ReplaceAtomic(file, "last"));
  EXPECT_EQ(ScratchFiles("c:\\veskexe\\dat"), 0);
}

std::string Jobs(char tag, int n) {
  std::string all;
  for (int i = 1; i <= n; ++i) {
    JobRecord j;
    j.SetJobCode(Code(tag, i));
    j.SetCrLf();
    all.append(reinterpret_cast<const char*>(j.data()), kJob);
  }
  return all;
}

void Compact() {
  int16_t mode = 0, sel = 2;
  int32_t rec = 0;
  plsdat::JobQueueFile(mode, rec, sel);
}

// Compaction with a merge of the second queue file, killed anywhere: after the restart (the
// console's next queue call and compaction) every job is in the queue exactly once.
TEST_F(Crash, CompactionMergesTheSecondQueueOnce) {
  // How long one compaction takes here, to spread the kills over it.
  ASSERT_TRUE(files::ReplaceAtomic(kQueue, Jobs('J', 40)));
  ASSERT_TRUE(files::ReplaceAtomic(plsdat::kSecondQueueFile, Jobs('K', 20)));
  auto t0 = std::chrono::steady_clock::now();
  Compact();
  const int span = std::max<int>(
      200, static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
                                .count() * 2));
  const std::string want = Jobs('J', 40) + Jobs('K', 20);
  for (int round = 0; round < Rounds(); ++round) {
    ASSERT_TRUE(files::ReplaceAtomic(kQueue, Jobs('J', 40)));
    ASSERT_TRUE(files::ReplaceAtomic(plsdat::kSecondQueueFile, Jobs('K', 20)));
    RunKilled([&] { Compact(); }, span);
    // Restart: the console reads the queue, then compacts again.
    int16_t mode = 0, sel = 0;
    int32_t rec = 0;
    plsdat::JobQueueFile(mode, rec, sel);
    Compact();
    ASSERT_EQ(Bytes(kQueue), want) << "round " << round;
    ASSERT_FALSE(files::Exists(plsdat::kSecondQueueFile)) << "round " << round;
    ASSERT_FALSE(files::Exists(plsdat::kMergeMarkerFile)) << "round " << round;
    ASSERT_EQ(ScratchFiles("c:\\roroza"), 0) << "round " << round;
  }
}

// A finished job `n` of a queue, going back to record `rec` of `store`; its bytes differ from a
// blank record's up to the last field, so a record half written shows.
JobRecord FinishedJob(long n, const char* store, long rec) {
  JobRecord j;
  j.SetJobCode(Code('F', n));
  for (int l = 1; l <= JobRecord::kLines; ++l) {
    j.SetComponentCode(l, Code('D', n * 100 + l));
    j.SetAmount(l, "1.5000");
    j.SetActualAmount(l, "1.4900");
  }
  j.SetPath(store);
  j.SetReturnRecord(std::to_string(rec));
  j.SetTechnician(Code('T', n));
  j.SetStatus("DONE");
  j.SetCrLf();
  return j;
}

// A compaction handing many finished jobs back into their records of a store, killed anywhere
// (also in the middle of a record's copy, a record across a page among them): every record of
// the store is blank or its job whole, and after the restart every job is in its record and
// the queue is empty.
TEST_F(Crash, HandedBackJobsAreWholeRecords) {
  const char* store = "c:\\veskexe\\dat\\AD001.DAT";
  constexpr long kStore = 3000, kJobs = 600;
  const JobRecord blank;
  const std::string blankStore = [&] {
    std::string b;
    for (long r = 0; r < kStore; ++r) b.append(reinterpret_cast<const char*>(blank.data()), kJob);
    return b;
  }();
  // Job n goes back to record 5n - 2: every fifth record, a good share of them across a page.
  std::string queue, want = blankStore;
  for (long n = 1; n <= kJobs; ++n) {
    const long rec = 5 * n - 2;
    const JobRecord j = FinishedJob(n, store, rec);
    queue.append(reinterpret_cast<const char*>(j.data()), kJob);
    want.replace(static_cast<size_t>(rec - 1) * kJob, kJob, reinterpret_cast<const char*>(j.data()), kJob);
  }
  ASSERT_TRUE(files::ReplaceAtomic(store, blankStore));
  ASSERT_TRUE(files::ReplaceAtomic(kQueue, queue));
  auto t0 = std::chrono::steady_clock::now();
  Compact();
  const int span = std::max<int>(
      200, static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
                                .count() * 2));
  ASSERT_EQ(Bytes(store), want);
  for (int round = 0; round < Rounds(); ++round) {
    ASSERT_TRUE(files::ReplaceAtomic(store, blankStore));
    ASSERT_TRUE(files::ReplaceAtomic(kQueue, queue));
    RunKilled([&] { Compact(); }, span);
    const std::string after = Bytes(store);
    ASSERT_EQ(after.size(), want.size()) << "round " << round;
    for (size_t off = 0; off < after.size(); off += kJob) {
      const std::string_view r(after.data() + off, kJob);
      ASSERT_TRUE(r == std::string_view(blankStore.data() + off, kJob) || r == std::string_view(want.data() + off, kJob))
          << "round " << round << ": record " << off / kJob + 1 << " is half written";
    }
    // The queue is the old one or empty; the restart hands back what is left.
    const std::string q = Bytes(kQueue);
    ASSERT_TRUE(q == queue || q.empty()) << "round " << round;
    Compact();
    ASSERT_EQ(Bytes(store), want) << "round " << round;
    ASSERT_EQ(Bytes(kQueue), "") << "round " << round;
    ASSERT_EQ(ScratchFiles("c:\\veskexe\\dat"), 0) << "round " << round;
  }
}

}  // namespace

namespace {

uint64_t Fnv(std::string_view b) {
  uint64_t h = 1469598103934665603ull;
  for (char c : b) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// The state a kill leaves exactly between the rename of the new queue and the delete of the
// second queue file (the merged jobs in both), made on purpose: the next queue call finishes
// the merge, also when the second file was filled further meanwhile; a marker whose new queue
// never arrived is dropped and the merge done once.
TEST_F(Crash, KillBetweenRenameAndDeleteOfTheSecondQueue) {
  struct Case {
    const char* what;
    bool renamed;
    int addedMeanwhile;
  } cases[] = {{"renamed", true, 0}, {"renamed, one job added meanwhile", true, 1}, {"not renamed", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path second = files::Map(plsdat::kSecondQueueFile);
    const std::filesystem::path kept = second.string() + ".kept";
    ASSERT_TRUE(files::ReplaceAtomic(kQueue, Jobs('J', 3)));
    ASSERT_TRUE(files::ReplaceAtomic(plsdat::kSecondQueueFile, Jobs('K', 2)));
    if (c.renamed) {
      std::filesystem::create_hard_link(second, kept);  // the second file survives its delete
      Compact();
      std::filesystem::rename(kept, second);
    }
    files::FileId q{}, s{};
    ASSERT_TRUE(files::IdOf(kQueue, q));
    ASSERT_TRUE(files::IdOf(plsdat::kSecondQueueFile, s));
    if (!c.renamed) q = {q.dev, q.ino + 1000000};
    const std::string merged = Jobs('K', 2);
    const std::string marker = std::to_string(q.dev) + " " + std::to_string(q.ino) + " " + std::to_string(s.dev) + " " +
                               std::to_string(s.ino) + " " + std::to_string(merged.size()) + " " +
                               std::to_string(Fnv(merged)) + "\r\n";
    ASSERT_TRUE(files::ReplaceAtomic(plsdat::kMergeMarkerFile, marker));
    std::string extra;
    if (c.addedMeanwhile) {
      JobRecord j;
      j.SetJobCode(Code('K', 3));
      j.SetCrLf();
      extra.assign(reinterpret_cast<const char*>(j.data()), kJob);
      ASSERT_TRUE(files::AppendBytes(plsdat::kSecondQueueFile, extra));
    }
    int16_t mode = 0, sel = 1;
    int32_t rec = 0;
    plsdat::JobQueueFile(mode, rec, sel);  // the console's count of the second file
    EXPECT_EQ(rec, c.renamed ? c.addedMeanwhile : 2);
    EXPECT_FALSE(files::Exists(plsdat::kMergeMarkerFile));
    Compact();
    EXPECT_EQ(Bytes(kQueue), Jobs('J', 3) + merged + extra);
    EXPECT_FALSE(files::Exists(plsdat::kSecondQueueFile));
  }
}

}  // namespace

namespace {

// A rewrite in place of a record across a page boundary, cut at every byte the writer puts
// out (the journal first, then the record): the process ends there as a kill would. The next
// call on the file sees the old record or the new one whole, never a mix, and the new one as
// soon as the journal was complete; no journal is left behind.
class PageRewrite : public robust::Root {
 protected:
  static constexpr size_t kLen = 100;
  static constexpr long kSpanning = 41;  // bytes 4000..4099: across the first page boundary
  static constexpr long kRecords = 60;
  const char* file = "c:\\veskexe\\data\\plc8.DAT";

  // Written plainly (no flush to the disk, which a kill does not need): the file is the
  // starting point here, not the write under test.
  void Fill(char c) {
    // A journal a cut run left goes with the file it was for.
    std::error_code ec;
    std::filesystem::remove(files::Map(file).parent_path() / ".plc8.DAT.~rw", ec);
    std::FILE* f = std::fopen(files::Map(file).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes(kLen * kRecords, c);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Runs `work` in a child that ends as if killed after `budget` bytes written; true when the
  // child finished its work before.
  bool RunCut(long long budget, const std::function<void()>& work) {
    pid_t pid = fork();
    if (pid == 0) {
      files::EndAfterWriting(budget);
      work();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Bytes a whole rewrite of the spanning record puts out (journal and record): the least
  // budget with which it finishes.
  long long BytesOfRewrite() {
    const std::string fresh(kLen, 'n');
    long long lo = 0, hi = 4096;
    while (lo < hi) {
      const long long mid = (lo + hi) / 2;
      Fill('o');
      if (RunCut(mid, [&] {
            files::RecordFile(file, kLen).Write(kSpanning, reinterpret_cast<const uint8_t*>(fresh.data()));
          }))
        hi = mid;
      else
        lo = mid + 1;
    }
    return lo;
  }
  // A rewrite of the spanning record cut halfway through its write in place: the journal is
  // complete and the record half new.
  void LeaveHalfRewritten() {
    static long long total = BytesOfRewrite();
    const std::string fresh(kLen, 'n');
    Fill('o');
    ASSERT_FALSE(RunCut(total - static_cast<long long>(kLen) / 2, [&] {
      files::RecordFile(file, kLen).Write(kSpanning, reinterpret_cast<const uint8_t*>(fresh.data()));
    }));
    std::string raw;
    std::FILE* f = std::fopen(files::Map(file).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    raw.resize(kLen);
    std::fseek(f, static_cast<long>((kSpanning - 1) * kLen), SEEK_SET);
    ASSERT_EQ(std::fread(raw.data(), 1, kLen, f), kLen);
    std::fclose(f);
    ASSERT_EQ(raw, std::string(kLen / 2, 'n') + std::string(kLen / 2, 'o'));
    ASSERT_TRUE(JournalLeft());
  }
  // Record n as the next call reads it.
  std::string Record(long n) {
    std::string r(kLen, '?');
    files::RecordFile(file, kLen).Read(n, reinterpret_cast<uint8_t*>(r.data()));
    return r;
  }
  bool JournalLeft() {
    for (const auto& e : std::filesystem::directory_iterator(files::Map("c:\\veskexe\\data")))
      if (e.path().filename().string().find(".~rw") != std::string::npos) return true;
    return false;
  }
};

TEST_F(PageRewrite, CutAnywhereLeavesTheOldOrTheNewRecord) {
  const std::string fresh(kLen, 'n'), old(kLen, 'o');
  struct Way {
    const char* what;
    std::function<bool(const uint8_t*)> write;
  } ways[] = {
      {"one call", [&](const uint8_t* b) { return files::RecordFile(file, kLen).Write(kSpanning, b); }},
      {"handle, shared lock",
       [&](const uint8_t* b) {
         files::RecordHandle h = files::RecordFile(file, kLen).Use(false, true);
         return h.Write(kSpanning, b);
       }},
      {"handle, range of records",
       [&](const uint8_t* b) {
         files::RecordHandle h = files::RecordFile(file, kLen).Use(false, true, true);
         return h.WriteRange(kSpanning, std::string_view(reinterpret_cast<const char*>(b), kLen));
       }},
      {"loop keeping the file open",
       [&](const uint8_t* b) {
         files::TrustFoldersAtOnce(true);
         files::KeepOpen loop;
         files::RecordFile f(file, kLen);
         // The first call (record 1 as it is) opens the file for the loop; the rewrite goes
         // through the descriptor kept.
         return f.Write(1, reinterpret_cast<const uint8_t*>(old.data())) && f.Write(kSpanning, b);
       }},
      {"loop keeping the file and its journal open",
       [&](const uint8_t* b) {
         files::TrustFoldersAtOnce(true);
         files::KeepOpen loop;
         files::RecordFile f(file, kLen);
         // The first rewrite across the page makes the loop's journal, which the next call's
         // mapping sees beside the file; the rewrite under test then goes through it.
         const auto* o = reinterpret_cast<const uint8_t*>(old.data());
         return f.Write(kSpanning, o) && f.Write(1, o) && f.Write(kSpanning, b);
       }},
      {"several records, one journal",
       [&](const uint8_t* b) {
         files::RecordHandle h = files::RecordFile(file, kLen).Use(false, true);
         const std::string two = std::string(reinterpret_cast<const char*>(b), kLen) + std::string(kLen, 'n');
         return h.WriteMany({3, kSpanning}, two);
       }},
  };
  // Every third byte, each way from another start, so that they together cut at every byte
  // of the writes.
  long long start = 0;
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    bool sawNew = false, sawOld = false;
    for (long long cut = start++;; cut += 3) {
      Fill('o');
      const bool finished = RunCut(cut, [&] { w.write(reinterpret_cast<const uint8_t*>(fresh.data())); });
      const std::string r = Record(kSpanning);
      ASSERT_TRUE(r == old || r == fresh) << "cut after " << cut << " bytes: " << r;
      // Once the new record is there it stays (the journal was complete).
      if (r == fresh) sawNew = true;
      else ASSERT_FALSE(sawNew) << "cut after " << cut << " bytes";
      if (r == old) sawOld = true;
      ASSERT_EQ(Record(kSpanning - 1), old);
      ASSERT_EQ(Record(kSpanning + 1), old);
      ASSERT_FALSE(JournalLeft()) << "cut after " << cut << " bytes";
      if (finished) {
        ASSERT_EQ(r, fresh);
        break;
      }
      ASSERT_LT(cut, 4096) << "the write never finished";
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
  }
}

// Many records at once go through one journal and a mapping of the file: cut anywhere, the
// next call sees all of them old or all of them new.
TEST_F(PageRewrite, BatchOfRecordsIsAllOldOrAllNew) {
  std::vector<long> numbers;
  for (long n = kRecords; n > kRecords - 40; --n) numbers.push_back(n);
  const std::string fresh(kLen * numbers.size(), 'n');
  bool sawOld = false;
  for (long long cut = 0;; cut += 97) {
    Fill('o');
    const bool finished = RunCut(cut, [&] {
      files::RecordHandle h = files::RecordFile(file, kLen).Use(false, true);
      h.WriteMany(numbers, fresh);
    });
    std::string all;
    files::ReadAll(file, all);
    const std::string head(kLen * (kRecords - 40), 'o');
    ASSERT_EQ(all.substr(0, head.size()), head) << "cut after " << cut << " bytes";
    const std::string tail = all.substr(head.size());
    ASSERT_TRUE(tail == std::string(tail.size(), 'o') || tail == std::string(tail.size(), 'n'))
        << "cut after " << cut << " bytes";
    if (tail[0] == 'o') sawOld = true;
    ASSERT_FALSE(JournalLeft());
    if (finished) {
      ASSERT_EQ(tail[0], 'n');
      break;
    }
    ASSERT_LT(cut, 1 << 16);
  }
  EXPECT_TRUE(sawOld);
}

// A range filled with one record, cut where a kill cuts a write (between two pages of the
// file) or anywhere in its journal: every record is whole, the one across the page new as
// soon as the journal was complete, those before the cut new and those after it old.
// The same for a loop that gathers its writes of the records one by one.
TEST_F(PageRewrite, FilledRangeCutBetweenPagesLeavesWholeRecords) {
  const std::string fresh(kLen, 'n'), old(kLen, 'o');
  const std::function<void()> fills[] = {
      [&] {
        files::RecordHandle h = files::RecordFile(file, kLen).Use(false, true);
        h.FillRange(1, kRecords, reinterpret_cast<const uint8_t*>(fresh.data()));
      },
      [&] {
        files::KeepOpen loop(files::KeepOpen::kGather);
        files::RecordFile f(file, kLen);
        for (long n = 1; n <= kRecords; ++n) f.Write(n, reinterpret_cast<const uint8_t*>(fresh.data()));
      },
  };
  for (const auto& fill : fills) {
    // The journal's length: the least budget that changes the file's first byte, less one.
    long long lo = 0, hi = 1 << 16;
    while (lo < hi) {
      const long long mid = (lo + hi) / 2;
      Fill('o');
      RunCut(mid, fill);
      if (Record(1)[0] == 'n') hi = mid;
      else lo = mid + 1;
    }
    const long long journal = lo - 1;
    std::vector<long long> cuts;
    for (long long c = 0; c < journal; c += 7) cuts.push_back(c);
    cuts.push_back(journal);
    cuts.push_back(journal + 4096);  // the file's first page written, the second not
    for (long long cut : cuts) {
      Fill('o');
      ASSERT_FALSE(RunCut(cut, fill)) << cut;
      const bool complete = cut >= journal;
      for (long n = 1; n <= kRecords; ++n) {
        const std::string r = Record(n);
        // The records across a sector bound go through the journal: new once it is complete.
        const bool crosses = (n - 1) * static_cast<long>(kLen) / 512 != (n * static_cast<long>(kLen) - 1) / 512;
        const bool written = cut >= journal + static_cast<long long>(n * kLen) || (crosses && complete);
        ASSERT_EQ(r, written ? fresh : old) << "cut after " << cut << " bytes, record " << n;
      }
      ASSERT_FALSE(JournalLeft()) << cut;
    }
    Fill('o');
    ASSERT_TRUE(RunCut(-1, fill));
    for (long n = 1; n <= kRecords; ++n) ASSERT_EQ(Record(n), fresh) << n;
  }
}

// The replay itself killed anywhere: the journal stays until the record is whole.
TEST_F(PageRewrite, ReplayCutAnywhereIsDoneAgain) {
  const std::string fresh(kLen, 'n');
  for (long long replayCut = 0; replayCut <= static_cast<long long>(kLen); replayCut += 5) {
    LeaveHalfRewritten();
    RunCut(replayCut, [&] { (void)files::RecordFile(file, kLen).Count(); });
    ASSERT_EQ(Record(kSpanning), fresh) << "replay cut after " << replayCut << " bytes";
    ASSERT_FALSE(JournalLeft());
  }
}

// A loop gathering records that lie apart (several runs, all inside the file, one record
// across a page written twice), cut anywhere in its journal, between two of its records or
// where a kill cuts a write (between two pages of the file): every record is whole. The
// records across a page share the flush's journal: old before it is complete, then as their
// last write left them; the others as the writes before the cut left them.
TEST_F(PageRewrite, GatheredRunsCutAnywhereLeaveWholeRecords) {
  constexpr long kMany = 200;  // records 41, 82, 123 and 164 lie across a page
  struct Put {
    long n;
    char c;
  };
  const Put puts[] = {{40, 'a'}, {41, 'b'}, {82, 'c'}, {100, 'd'}, {123, 'e'}, {124, 'f'},
                      {41, 'g'}, {100, 'h'}, {164, 'i'}, {7, 'j'}};
  const size_t kPuts = std::size(puts);
  constexpr long long L = kLen;
  auto spans = [](long n) { return (n - 1) * L / 4096 != (n * L - 1) / 4096; };
  const std::string old(kLen, 'o');
  auto fill = [&] {
    std::FILE* f = std::fopen(files::Map(file).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes(kLen * kMany, 'o');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  auto gather = [&] {
    files::KeepOpen loop(files::KeepOpen::kGather);
    files::RecordFile f(file, kLen);
    for (const Put& p : puts) f.Write(p.n, reinterpret_cast<const uint8_t*>(std::string(kLen, p.c).data()));
  };
  // Record n after the first `done` writes (old when none of them wrote it).
  auto after = [&](long n, size_t done) {
    std::string r = old;
    for (size_t k = 0; k < done; ++k)
      if (puts[k].n == n) r = std::string(kLen, puts[k].c);
    return r;
  };
  // The journal's length: the least budget that changes the first record written, less one.
  long long lo = 0, hi = 1 << 16;
  while (lo < hi) {
    const long long mid = (lo + hi) / 2;
    fill();
    RunCut(mid, gather);
    if (Record(puts[0].n)[0] == puts[0].c) hi = mid;
    else lo = mid + 1;
  }
  const long long journal = lo - 1;
  // The writes after the journal come in the order made, a record's bytes after another's.
  struct Cut {
    long long at;
    size_t done;  // writes complete
  };
  std::vector<Cut> cuts;
  for (long long c = 0; c < journal; c += 7) cuts.push_back({c, 0});
  for (size_t k = 0; k < kPuts; ++k) {
    const long long start = journal + static_cast<long long>(k) * L;
    cuts.push_back({start, k});
    if (spans(puts[k].n)) cuts.push_back({start + 4096 - (puts[k].n - 1) * L % 4096, k});
  }
  for (const Cut& cut : cuts) {
    fill();
    ASSERT_FALSE(RunCut(cut.at, gather)) << cut.at;
    for (long n = 1; n <= kMany; ++n) {
      const std::string expected = !spans(n) ? after(n, cut.done) : cut.at < journal ? old : after(n, kPuts);
      ASSERT_EQ(Record(n), expected) << "cut after " << cut.at << " bytes, record " << n;
    }
    ASSERT_FALSE(JournalLeft()) << cut.at;
  }
  fill();
  ASSERT_TRUE(RunCut(-1, gather));
  for (long n = 1; n <= kMany; ++n) ASSERT_EQ(Record(n), after(n, kPuts)) << n;
  EXPECT_FALSE(JournalLeft());
}

// A journal in the first layout (its check sum one FNV-1a run over the table and the bytes),
// as a writer of an earlier build killed halfway through its rewrite leaves it, is replayed;
// one whose sum does not hold is dropped.
TEST_F(PageRewrite, JournalOfTheFirstLayoutIsReplayed) {
  const std::string fresh(kLen, 'n'), old(kLen, 'o');
  auto put64 = [](std::string& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto fnv = [](const std::string& b, size_t from, uint64_t h) {
    size_t i = from;
    for (; i + 8 <= b.size(); i += 8) {
      uint64_t w = 0;
      for (int k = 7; k >= 0; --k) w = (w << 8) | static_cast<uint8_t>(b[i + static_cast<size_t>(k)]);
      h = (h ^ w) * 1099511628211ull;
    }
    for (; i < b.size(); ++i) h = (h ^ static_cast<uint8_t>(b[i])) * 1099511628211ull;
    return h;
  };
  // A journal that fails its sum is dropped and the record left as the kill left it.
  const std::string half = std::string(kLen / 2, 'n') + std::string(kLen / 2, 'o');
  struct Case {
    const char* what;
    uint64_t sumOff;  // added to the right sum
    const std::string& expected;
  } cases[] = {{"sum right", 0, fresh}, {"sum wrong", 1, half}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill('o');
    const std::filesystem::path local = files::Map(file);
    // The record half rewritten in place, as the kill left it.
    {
      std::FILE* f = std::fopen(local.c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      std::fseek(f, static_cast<long>((kSpanning - 1) * kLen), SEEK_SET);
      std::fwrite(fresh.data(), 1, kLen / 2, f);
      std::fclose(f);
    }
    struct stat st;
    ASSERT_EQ(::stat(local.c_str(), &st), 0);
    std::string j = "dlrwjnl1";
    put64(j, st.st_dev);
    put64(j, st.st_ino);
    put64(j, static_cast<uint64_t>(kLen * kRecords));
    put64(j, 1);
    put64(j, kLen);
    const std::string head = j;  // the fields before the sum
    put64(j, 0);
    put64(j, static_cast<uint64_t>((kSpanning - 1) * kLen));
    put64(j, kLen);
    j += fresh;
    const uint64_t sum = fnv(j, 56, fnv(head, 0, 1469598103934665603ull)) + c.sumOff;
    for (int i = 0; i < 8; ++i) j[48 + static_cast<size_t>(i)] = static_cast<char>((sum >> (8 * i)) & 0xff);
    const std::filesystem::path jp = local.parent_path() / ("." + local.filename().string() + ".~rw");
    std::FILE* f = std::fopen(jp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(j.data(), 1, j.size(), f);
    std::fclose(f);
    EXPECT_EQ(Record(kSpanning), c.expected);
    EXPECT_EQ(Record(kSpanning - 1), old);
    EXPECT_FALSE(JournalLeft());
  }
}

// A journal left beside a file that was replaced since (copied over by another program) is
// dropped, never applied to the new file.
TEST_F(PageRewrite, JournalOfAReplacedFileIsDropped) {
  LeaveHalfRewritten();
  const std::filesystem::path local = files::Map(file), other = local.string() + ".new";
  {
    std::FILE* f = std::fopen(other.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes(kLen * kRecords, 'x');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::filesystem::rename(other, local);
  EXPECT_EQ(Record(kSpanning), std::string(kLen, 'x'));
  EXPECT_FALSE(JournalLeft());
}

}  // namespace
