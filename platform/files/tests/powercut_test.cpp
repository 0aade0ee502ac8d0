// The file layer's writers against a disk that loses its power (testing/powercut.h): cut at
// every moment of each writer's work, with only what was synced kept, everything kept, random
// parts kept and one file torn at a sector, the layer's own readers open each record file of
// the cut: every record reads as one of its versions, and none older than the last one whose
// write was reported done before the cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/fileset.h"
#include "platform/files/syscalls.h"
#include "platform/files/tests/sync_count.h"
#include "platform/files/testing/fulldisk.h"
#include "platform/files/testing/powercut.h"

namespace fs = std::filesystem;
using files::RecordFile;
using files::testing::PowerCut;

namespace {

// Job records as long as the queue's: they cross 512-byte sectors.
constexpr size_t kLen = 872;

// The tag overwrites the first bytes without changing the length: Rec('o', 2) is "2-o" followed by
// 869 more 'o'. For a one-digit n, two fills of the same record first differ at byte 2, and for
// every n they differ through to the last byte, so a rewrite from one to the other touches both
// sides of a sector bound.
std::string Rec(char c, int n) {
  std::string r(kLen, c);
  const std::string tag = std::to_string(n) + "-" + c;
  r.replace(0, tag.size(), tag);
  return r;
}

// Each record's versions in the order written, with the moments around the call that wrote
// it; version 0 is the record before the work ("" for none).
class Ledger {
 public:
  // The moments are inclusive: start is the first moment the call could have changed the disk at,
  // done the last. A record that was there before the work has 0 for both, which is below every
  // cut's moment, as those begin at 1.
  struct Version {
    std::string bytes;
    long start, done;
  };
  // This must come before any Wrote for the same record, because Check takes the first entry as
  // the state before the work.
  void Before(const std::string& file, long n, const std::string& bytes) { recs_[{file, n}].push_back({bytes, 0, 0}); }
  // Calls must follow the order in which the bytes were written. Versions of one batch share start
  // and done, so their order in the vector is what tells Check which of them is the last.
  void Wrote(const std::string& file, long n, const std::string& bytes, long start, long done) {
    auto& v = recs_[{file, n}];
    // A record that was not there before gets an empty version 0, so a cut taken before its write
    // finished may lack it.
    if (v.empty()) v.push_back({"", 0, 0});
    v.push_back({bytes, start, done});
  }
  // What a cut at `moment` may hold for each record; the faults found, in words.
  std::vector<std::string> Check(const fs::path& root, long moment, const std::string& how) const {
    // Each record is judged alone: the bytes read from the cut must equal one of the versions from
    // the last one done to the last one started. Nothing here relates two records or two files to
    // each other; a case that needs that checks it in its restart.
    std::vector<std::string> faults;
    std::map<std::string, long> counts;
    for (const auto& [key, versions] : recs_) {
      const auto& [file, n] = key;
      if (!counts.count(file)) {
        // The count is taken once per file and shared by its records. Just a negative count is a
        // fault here: a file that is absent has to count 0, or the cases that begin without their
        // file, or rename or delete one, would fail.
        counts[file] = RecordFile(root / file, kLen).Count();
        if (counts[file] < 0) faults.push_back(how + ": " + file + " does not open");
      }
      // A record past the end of the file stays "", which matches the empty version of one not yet
      // written, cut off or deleted. A record within the count that cannot be read becomes
      // "<unread>", which equals no version and so is a fault.
      std::string got;
      if (n <= counts[file]) {
        got.assign(kLen, '\0');
        if (!RecordFile(root / file, kLen).Read(n, reinterpret_cast<uint8_t*>(got.data()))) got = "<unread>";
      }
      // Done moments must not fall along the vector for this to find the newest finished version.
      // With equal ones the later entry wins: for o(0,0), x(1,9), y(1,9) a cut at 9 gives index 0,
      // a cut at 10 gives index 2, and from then on x is as wrong as o.
      size_t lastDone = 0;
      for (size_t j = 0; j < versions.size(); ++j)
        if (versions[j].done < moment) lastDone = j;
      bool ok = false;
      // Both comparisons are strict because a cut at moment m counts as taken before m's own
      // change. In the example above a cut at 1 accepts o alone, cuts at 2 to 9 accept o, x or y,
      // and a cut at 10 accepts y alone.
      for (size_t j = lastDone; j < versions.size() && versions[j].start < moment; ++j) ok = ok || versions[j].bytes == got;
      if (!ok)
        faults.push_back(how + " at moment " + std::to_string(moment) + ": " + file + " record " + std::to_string(n) +
                         " reads \"" + got.substr(0, 8) + "\" (" + std::to_string(got.size()) + " bytes), done: \"" +
                         versions[lastDone].bytes.substr(0, 8) + "\"");
    }
    return faults;
  }

 private:
  // Keyed by the path below the root and the record number from 1, so that the same key finds the
  // record in the working folder and in every cut.
  std::map<std::pair<std::string, long>, std::vector<Version>> recs_;
};

// One row of the test's table. The work lambdas return void so that ASSERT macros can be used in
// them; a failed one leaves just the lambda, and the cuts made so far are still read against what
// the ledger holds by then.
struct Case {
  const char* name;
  // Files there before the work (record bytes by file), written and synced as they were.
  std::map<std::string, std::vector<std::string>> before;
  // Has to enter each write into the ledger once its moments are known, under the path relative to
  // the root, though the layer itself is called with the "c:\\" form of the name.
  std::function<void(PowerCut&, Ledger&)> work;
  // What the program does first at its restart, before it reads (none when empty); faults in
  // words of what the records alone do not show.
  std::function<std::vector<std::string>(const fs::path&)> restart = {};
};

// A call that writes, with the moments around it.
bool Timed(PowerCut& pc, long& start, long& done, const std::function<bool()>& call) {
  // With 4 moments gone before the call and 7 after it, start is 5 and done is 7: a cut at 5 must
  // show the old record, at 6 or 7 either one, at 8 the new one. The call has to make at least one
  // change or sync, or start would lie after done and Check would find no version to accept.
  start = pc.moments() + 1;  // its first change or sync
  const bool ok = call();
  done = pc.moments();  // its last one: a cut after it finds the call's work done
  return ok;
}

// The ledger's name for the file that the layer's calls name "c:\\q\\JOBS.DAT"; both mean the same
// file below the root set by SetRoot.
const char* kQueue = "c/q/JOBS.DAT";

// Built anew at each call, by the instantiation for the number of cases and their names and by
// each test for its own case, so a case added here is run without further changes. Names must stay
// distinct once their punctuation has become underscores.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"appends to a new file in a new folder", {}, [](PowerCut& pc, Ledger& l) {
                     for (int n = 1; n <= 4; ++n) {
                       const std::string r = Rec('a', n);
                       long s, d;
                       ASSERT_TRUE(Timed(pc, s, d, [&] {
                         // Append answers with the new record's number, so this also checks that
                         // records are numbered from 1 in the order appended.
                         return RecordFile("c:\\q\\JOBS.DAT", kLen).Append(reinterpret_cast<const uint8_t*>(r.data())) == n;
                       }));
                       l.Wrote(kQueue, n, r, s, d);
                     }
                   }});
  cases.push_back({"records rewritten in place",
                   {{kQueue, {Rec('o', 1), Rec('o', 2), Rec('o', 3), Rec('o', 4), Rec('o', 5)}}},
                   [](PowerCut& pc, Ledger& l) {
                     // Record 2 is rewritten twice, with other records between: once 'y' is
                     // reported done, a cut that brings back 'x' is a fault just like one that
                     // brings back 'o'. Record 5 is the last of the file, with nothing behind it.
                     for (const auto& [n, c] : std::vector<std::pair<int, char>>{{2, 'x'}, {3, 'n'}, {5, 'n'}, {2, 'y'}}) {
                       const std::string r = Rec(c, n);
                       long s, d;
                       ASSERT_TRUE(Timed(pc, s, d, [&] {
                         return RecordFile("c:\\q\\JOBS.DAT", kLen).Write(n, reinterpret_cast<const uint8_t*>(r.data()));
                       }));
                       l.Wrote(kQueue, n, r, s, d);
                     }
                   }});
  cases.push_back({"fields of records changed in place, within a sector and across one",
                   {{kQueue, {Rec('o', 1), Rec('o', 2), Rec('o', 3)}}},
                   [](PowerCut& pc, Ledger& l) {
                     // Record 2 lies at 872..1743: bytes 600..610 of it lie within one sector,
                     // bytes 100..200 across the sector bound at 1024.
                     std::string r = Rec('o', 2);
                     // The upper bounds are exclusive, and r keeps the earlier changes, so each
                     // version is the whole record as it then stands. Bytes 600..610 are file
                     // bytes 1472..1482, inside the sector 1024..1535; bytes 100..200 are
                     // 972..1072. The third change goes over the first one's bytes, so that it
                     // makes a new version.
                     for (const auto& [from, to, c] : std::vector<std::tuple<size_t, size_t, char>>{
                              {600, 611, 's'}, {100, 201, 't'}, {600, 611, 'u'}}) {
                       for (size_t i = from; i < to; ++i) r[i] = c;
                       long s, d;
                       ASSERT_TRUE(Timed(pc, s, d, [&] {
                         return RecordFile("c:\\q\\JOBS.DAT", kLen).Write(2, reinterpret_cast<const uint8_t*>(r.data()));
                       }));
                       l.Wrote(kQueue, 2, r, s, d);
                     }
                   }});
  cases.push_back({"records rewritten through a handle",
                   {{kQueue, {Rec('o', 1), Rec('o', 2), Rec('o', 3)}}},
                   [](PowerCut& pc, Ledger& l) {
                     auto h = RecordFile("c:\\q\\JOBS.DAT", kLen).Use(false, true);
                     ASSERT_TRUE(h.ok());
                     // Record 4 is one past the end of a file of three, so the last write through
                     // the handle makes the file longer; the ledger gives it an empty version 0.
                     for (int n : {1, 3, 4}) {
                       const std::string r = Rec('h', n);
                       long s, d;
                       ASSERT_TRUE(Timed(pc, s, d, [&] { return h.Write(n, reinterpret_cast<const uint8_t*>(r.data())); }));
                       l.Wrote(kQueue, n, r, s, d);
                     }
                   }});
  cases.push_back({"a loop's gathered rewrites",
                   {{kQueue, {Rec('o', 1), Rec('o', 2), Rec('o', 3), Rec('o', 4)}}},
                   [](PowerCut& pc, Ledger& l) {
                     // Single writes are not timed here, since a gathered write that returns true
                     // has not yet promised anything. The span runs from before the loop object is
                     // made until its Flush has answered.
                     const long s = pc.moments() + 1;
                     files::KeepOpen loop(files::KeepOpen::kGather);
                     RecordFile f("c:\\q\\JOBS.DAT", kLen);
                     for (int n = 1; n <= 4; ++n) {
                       const std::string r = Rec('g', n);
                       ASSERT_TRUE(f.Write(n, reinterpret_cast<const uint8_t*>(r.data())));
                     }
                     // Zero is the answer that counts as success. The closing moment is read after
                     // it and before the loop object goes, so whatever the destructor still did
                     // would fall where just the new records are accepted.
                     ASSERT_EQ(loop.Flush(), 0);
                     const long d = pc.moments();
                     // Each record carries the whole span: a cut in the middle may hold any mix of
                     // old and new records, one after Flush must hold all four new.
                     for (int n = 1; n <= 4; ++n) l.Wrote(kQueue, n, Rec('g', n), s, d);
                   }});
  cases.push_back({"a batch of appends synced at its end", {{kQueue, {Rec('o', 1)}}}, [](PowerCut& pc, Ledger& l) {
                     const long s = pc.moments() + 1;
                     files::SyncBatch batch;
                     for (int n = 2; n <= 5; ++n) {
                       const std::string r = Rec('b', n);
                       // The numbers go on from the one record there before, so an append in a
                       // batch has to count the batch's earlier appends although none is synced
                       // yet.
                       ASSERT_EQ(RecordFile("c:\\q\\JOBS.DAT", kLen).Append(reinterpret_cast<const uint8_t*>(r.data())), n);
                     }
                     // The promise for the appends is made here and not by Append, so the moment
                     // for done is read after it.
                     ASSERT_TRUE(batch.Finish());
                     const long d = pc.moments();
                     for (int n = 2; n <= 5; ++n) l.Wrote(kQueue, n, Rec('b', n), s, d);
                   }});
  cases.push_back({"a batch of rewrites in place, one record twice",
                   {{kQueue, {Rec('o', 1), Rec('o', 2), Rec('o', 3), Rec('o', 4)}}},
                   [](PowerCut& pc, Ledger& l) {
                     // The versions wait here because their done moment is known only after the
                     // batch is finished; the order of the writes is kept for the ledger.
                     std::vector<std::pair<int, std::string>> wrote;
                     const long s = pc.moments() + 1;
                     {
                       files::SyncBatch batch;
                       for (const auto& [n, c] : std::vector<std::pair<int, char>>{{2, 'x'}, {1, 'x'}, {4, 'x'}, {2, 'y'}}) {
                         std::string r = Rec(c, n);
                         // Record 4 starts at byte 2616, so its ten changed bytes are 3216..3225,
                         // inside the sector 3072..3583. The batch thus mixes a change within one
                         // sector with rewrites that cross several.
                         if (n == 4) r = Rec('o', 4).replace(600, 10, "xxxxxxxxxx");  // within one sector
                         ASSERT_TRUE(RecordFile("c:\\q\\JOBS.DAT", kLen).Write(n, reinterpret_cast<const uint8_t*>(r.data())));
                         wrote.emplace_back(n, r);
                       }
                       ASSERT_TRUE(batch.Finish());
                     }
                     // Read after the inner block, so that anything the batch's destructor does
                     // belongs to the span as well.
                     const long d = pc.moments();
                     // Record 2 gets 'x' and then 'y' with the same moments: during the batch
                     // either may be found, after it 'y' alone.
                     for (const auto& [n, r] : wrote) l.Wrote(kQueue, n, r, s, d);
                   }});
  cases.push_back({"a batch's rewrites, one changed again within a sector, one read",
                   {{kQueue, {Rec('o', 1), Rec('o', 2), Rec('o', 3)}}},
                   [](PowerCut& pc, Ledger& l) {
                     const long s = pc.moments() + 1;
                     RecordFile f("c:\\q\\JOBS.DAT", kLen);
                     std::string again = Rec('x', 2);
                     again.replace(600, 10, "zzzzzzzzzz");
                     {
                       files::SyncBatch batch;
                       for (int n = 1; n <= 3; ++n) {
                         const std::string r = Rec('x', n);
                         ASSERT_TRUE(f.Write(n, reinterpret_cast<const uint8_t*>(r.data())));
                       }
                       std::string got(kLen, '\0');
                       // The batch is not finished yet, so this read has to show a rewrite that
                       // may not have reached the file.
                       ASSERT_TRUE(f.Read(3, reinterpret_cast<uint8_t*>(got.data())));
                       ASSERT_EQ(got, Rec('x', 3));
                       // Record 2 changed within one sector: written after the batch's first.
                       ASSERT_TRUE(f.Write(2, reinterpret_cast<const uint8_t*>(again.data())));
                       ASSERT_TRUE(f.Read(2, reinterpret_cast<uint8_t*>(got.data())));
                       ASSERT_EQ(got, again);
                       ASSERT_TRUE(batch.Finish());
                     }
                     const long d = pc.moments();
                     for (int n = 1; n <= 3; ++n) l.Wrote(kQueue, n, Rec('x', n), s, d);
                     // Entered after the loop's version of record 2, as it was written later; the
                     // other way round Check would demand the bytes that were overwritten.
                     l.Wrote(kQueue, 2, again, s, d);
                   }});
  cases.push_back({"a batch's rewrites through a handle kept past its end, one read, one appended",
                   {{kQueue, {Rec('o', 1), Rec('o', 2), Rec('o', 3), Rec('o', 4), Rec('o', 5)}}},
                   [](PowerCut& pc, Ledger& l) {
                     const auto data = [](const std::string& r) { return reinterpret_cast<const uint8_t*>(r.data()); };
                     // Opened before the batch and outside its block, so the handle is still open
                     // when the batch finishes and has to take part in that finish.
                     auto h = RecordFile("c:\\q\\JOBS.DAT", kLen).Use(false, true);
                     ASSERT_TRUE(h.ok());
                     const long s = pc.moments() + 1;
                     {
                       files::SyncBatch batch;
                       ASSERT_TRUE(h.Write(2, data(Rec('x', 2))));
                       // The two records' bytes go in one call, as records 3 and 4; FillRange
                       // below writes one record from number 5. Each of the handle's ways of
                       // writing thus meets the same batch.
                       ASSERT_TRUE(h.WriteRange(3, Rec('x', 3) + Rec('x', 4)));
                       ASSERT_TRUE(h.FillRange(5, 1, data(Rec('x', 5))));
                       ASSERT_TRUE(h.Write(2, data(Rec('y', 2))));
                       std::string got(kLen, '\0');
                       ASSERT_TRUE(h.Read(2, reinterpret_cast<uint8_t*>(got.data())));
                       ASSERT_EQ(got, Rec('y', 2));
                       // The file has five records, so this one is appended while rewrites of
                       // earlier records are still open in the batch.
                       ASSERT_TRUE(h.Write(6, data(Rec('x', 6))));
                       ASSERT_TRUE(batch.Finish());
                     }
                     const long d = pc.moments();
                     for (int n = 2; n <= 6; ++n) l.Wrote(kQueue, n, Rec('x', n), s, d);
                     l.Wrote(kQueue, 2, Rec('y', 2), s, d);
                   }});
  cases.push_back({"a batch's rewrites through a handle that closes within it, then a call's",
                   {{kQueue, {Rec('o', 1), Rec('o', 2), Rec('o', 3), Rec('o', 4)}}},
                   [](PowerCut& pc, Ledger& l) {
                     const auto data = [](const std::string& r) { return reinterpret_cast<const uint8_t*>(r.data()); };
                     RecordFile f("c:\\q\\JOBS.DAT", kLen);
                     const long s = pc.moments() + 1;
                     {
                       files::SyncBatch batch;
                       {
                         // The block closes the handle before the batch finishes. Its writes must
                         // outlive it, and stay subject to the batch's Finish.
                         auto h = f.Use(false, true);
                         ASSERT_TRUE(h.ok());
                         ASSERT_TRUE(h.Write(1, data(Rec('h', 1))));
                         ASSERT_TRUE(h.WriteRun(2, Rec('h', 2) + Rec('h', 3)));
                       }
                       // Record 3 was just written through the handle by WriteRun. This later
                       // write has to win, though it came by another way; the ledger enters 'h'
                       // and then 'c' for it.
                       ASSERT_TRUE(f.Write(3, data(Rec('c', 3))));
                       ASSERT_TRUE(f.Write(4, data(Rec('c', 4))));
                       ASSERT_TRUE(batch.Finish());
                     }
                     const long d = pc.moments();
                     for (int n = 1; n <= 3; ++n) l.Wrote(kQueue, n, Rec('h', n), s, d);
                     l.Wrote(kQueue, 3, Rec('c', 3), s, d);
                     l.Wrote(kQueue, 4, Rec('c', 4), s, d);
                   }});
  cases.push_back({"a file replaced whole, then appended to",
                   {{kQueue, {Rec('o', 1), Rec('o', 2), Rec('o', 3)}}},
                   [](PowerCut& pc, Ledger& l) {
                     const std::string bytes = Rec('r', 1) + Rec('r', 2);
                     long s, d;
                     ASSERT_TRUE(Timed(pc, s, d, [&] { return files::ReplaceAtomic("c:\\q\\JOBS.DAT", bytes); }));
                     l.Wrote(kQueue, 1, Rec('r', 1), s, d);
                     l.Wrote(kQueue, 2, Rec('r', 2), s, d);
                     // The new file has two records, so the third is gone: "" is its version from
                     // here until the append below gives it bytes again.
                     l.Wrote(kQueue, 3, "", s, d);
                     const std::string r = Rec('r', 3);
                     ASSERT_TRUE(Timed(pc, s, d, [&] {
                       return RecordFile("c:\\q\\JOBS.DAT", kLen).Append(reinterpret_cast<const uint8_t*>(r.data())) == 3;
                     }));
                     l.Wrote(kQueue, 3, r, s, d);
                   }});
  cases.push_back({"a set of files replaced as one",
                   {{"c/qc/A.DAT", {Rec('o', 1)}}, {"c/qc/B.DAT", {Rec('o', 1)}}},
                   [](PowerCut& pc, Ledger& l) {
                     long s, d;
                     ASSERT_TRUE(Timed(pc, s, d, [] {
                       std::vector<files::Replacement> set;
                       set.emplace_back("c:\\qc\\A.DAT");
                       set.emplace_back("c:\\qc\\B.DAT");
                       // The set is committed only if both new files took their bytes. The vector
                       // goes at the end of this lambda, so what its elements do on destruction
                       // still falls before the done moment.
                       return set[0].Append(Rec('n', 1)) && set[1].Append(Rec('n', 1)) && files::CommitSet(set);
                     }));
                     l.Wrote("c/qc/A.DAT", 1, Rec('n', 1), s, d);
                     l.Wrote("c/qc/B.DAT", 1, Rec('n', 1), s, d);
                   },
                   [](const fs::path& root) {
                     // The set is read after its replacement is finished or undone: both old or
                     // both new.
                     std::vector<std::string> faults;
                     // The root is already the cut's folder, so the "c:\\" names mean the cut's
                     // files. The ledger would accept A old beside B new during the commit, so
                     // whether they agree has to be asked here.
                     if (files::FinishSet({"c:\\qc\\A.DAT", "c:\\qc\\B.DAT"}) == files::SetState::kFailed)
                       faults.push_back("the set cannot be finished");
                     // A record that cannot be read is left to the ledger, which reports it; this
                     // part just compares the two.
                     std::string a(kLen, '\0'), b(kLen, '\0');
                     RecordFile(root / "c/qc/A.DAT", kLen).Read(1, reinterpret_cast<uint8_t*>(a.data()));
                     RecordFile(root / "c/qc/B.DAT", kLen).Read(1, reinterpret_cast<uint8_t*>(b.data()));
                     // Both old and new records begin with "1-", so byte 2 is the first to tell
                     // 'o' from 'n'.
                     if (a[2] != b[2]) faults.push_back("the set holds an old file beside a new one");
                     return faults;
                   }});
  cases.push_back({"a file renamed, another deleted",
                   {{kQueue, {Rec('o', 1), Rec('o', 2)}}, {"c/q/OLD.DAT", {Rec('d', 1)}}},
                   [](PowerCut& pc, Ledger& l) {
                     long s, d;
                     ASSERT_TRUE(Timed(pc, s, d, [] { return files::RenameFile("c:\\q\\JOBS.DAT", "c:\\q\\DONE.DAT"); }));
                     for (int n = 1; n <= 2; ++n) {
                       // For the ledger a rename empties the old name's records and gives the new
                       // name the same bytes; the new name, unknown until now, starts from an
                       // empty version 0.
                       l.Wrote(kQueue, n, "", s, d);
                       l.Wrote("c/q/DONE.DAT", n, Rec('o', n), s, d);
                     }
                     ASSERT_TRUE(Timed(pc, s, d, [] { return files::DeleteFile("c:\\q\\OLD.DAT"); }));
                     l.Wrote("c/q/OLD.DAT", 1, "", s, d);
                   }});
  return cases;
}

// The TEST_F tests below use the same fixture for its folder and root. They have no parameter, so
// GetParam() must not be called from them, nor from SetUp or TearDown.
class PowerCutTest : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose into this array, so it has to be writable and not a pointer
    // to a literal.
    char tmpl[] = "/tmp/dyelab-cut-XXXXXX";
    base_ = mkdtemp(tmpl);
    // One level below base_, so that the cuts' folders can lie beside the working root and not
    // inside it.
    root_ = base_ / "root";
    fs::create_directories(root_);
    files::SetRoot(root_);
  }
  void TearDown() override {
    // The root is process-wide state: it is put back before the folder goes, so no later test runs
    // against a folder that is no longer there.
    files::SetRoot({});
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  fs::path base_, root_;
};

TEST_P(PowerCutTest, EveryRecordOldOrNewAndNothingReportedDoneLost) {
  // A copy, because the vector returned by Cases() is gone at the end of this statement.
  const Case c = Cases()[GetParam()];
  SCOPED_TRACE(c.name);
  Ledger ledger;
  // The starting files are written with a plain stream before the model exists, so they make no
  // moments and their ledger entries stay at 0. The stream closes at the end of each round, which
  // puts its bytes in the file before the work begins.
  for (const auto& [file, recs] : c.before) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream out(root_ / file, std::ios::binary);
    for (size_t i = 0; i < recs.size(); ++i) {
      out << recs[i];
      ledger.Before(file, static_cast<long>(i + 1), recs[i]);
    }
  }
  struct Cut {
    fs::path dir;
    long moment;
    std::string how;
  };
  // Cuts are gathered during the work and judged after it: a cut falls in the middle of a call,
  // before the ledger has been told of that call's version, and reading it would need another root
  // while the call is still using this one.
  std::vector<Cut> cuts;
  std::vector<std::string> faults;
  {
    PowerCut pc(root_);
    const auto cutAt = [&](long m) {
      // kSubset is asked for twice, with a different number each time, so that two choices of what
      // survives are tried at each moment.
      const std::pair<PowerCut::Outcome, const char*> hows[] = {{PowerCut::Outcome::kSynced, "synced only"},
                                                                {PowerCut::Outcome::kAll, "all kept"},
                                                                {PowerCut::Outcome::kSubset, "a part kept"},
                                                                {PowerCut::Outcome::kSubset, "another part kept"},
                                                                {PowerCut::Outcome::kTorn, "torn at a sector"}};
      int k = 0;
      for (const auto& [how, words] : hows) {
        // k is raised here, so the number passed below is one more than the one in the folder's
        // name. At moment 3 the folders are cut3-0 to cut3-4 and the numbers 22 to 26; moment 4
        // begins at 29, so no two cuts of a run share one, and a failing cut comes out the same
        // when run again.
        const fs::path dir = base_ / ("cut" + std::to_string(m) + "-" + std::to_string(k++));
        pc.CutInto(dir, how, static_cast<uint64_t>(m * 7 + k));
        cuts.push_back({dir, m, words});
      }
    };
    pc.OnMoment(cutAt);
    c.work(pc, ledger);
    // Set back before the last cut and the reading, so that nothing done from here on makes
    // further cuts.
    pc.OnMoment({});
    // One past the last moment, where each call counts as done. Without it no cut would require
    // the last call's writes to be there.
    cutAt(pc.moments() + 1);
    // The model stays while the cuts are read: it gives their files the numbers they had.
    for (const Cut& cut : cuts) {
      // Both restart and the layer's own names have to resolve inside this cut.
      files::SetRoot(cut.dir);
      // This runs before the ledger's check, since finishing or undoing an interrupted change may
      // alter what the records hold.
      if (c.restart)
        for (std::string& f : c.restart(cut.dir)) faults.push_back(cut.how + " at moment " + std::to_string(cut.moment) + ": " + f);
      for (std::string& f : ledger.Check(cut.dir, cut.moment, cut.how)) faults.push_back(std::move(f));
      std::error_code ec;
      // Each cut goes as soon as it is read, as there are five for each moment.
      fs::remove_all(cut.dir, ec);
    }
    // Put back before the model goes at the end of the block, so the layer is at the working root
    // again by then.
    files::SetRoot(root_);
  }
  std::string words;
  for (size_t i = 0; i < faults.size() && i < 12; ++i) words += faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << cuts.size() << " cuts, the first:\n" << words;
}

INSTANTIATE_TEST_SUITE_P(Writers, PowerCutTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                           // gtest takes only letters, digits and underscores in a parameter's
                           // name, so the case's sentence is turned into one.
                           std::string n = Cases()[i.param].name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A sync that fails is a failed write, told as one.
TEST_F(PowerCutTest, AFailedSyncFailsTheWrite) {
  // A copy of the whole table, put back below before the first expectation. No ASSERT stands
  // between, as one that failed would return with the failing calls still in place for the tests
  // after it.
  const files::testing::SystemCalls saved = files::testing::Calls();
  // errno is set as the real call would set it, in case the layer looks at it. The lambdas capture
  // nothing, which lets them stand in for plain functions.
  files::testing::Calls().fdatasync = [](int) {
    errno = EIO;
    return -1;
  };
  const std::string r = Rec('f', 1);
  RecordFile f("c:\\q\\JOBS.DAT", kLen);
  const long appended = f.Append(reinterpret_cast<const uint8_t*>(r.data()));
  const bool written = f.Write(1, reinterpret_cast<const uint8_t*>(r.data()));
  bool batchOk;
  {
    files::SyncBatch batch;
    // The answer is not looked at: in a batch the sync is put off, so the failure has to come out
    // of Finish.
    f.Append(reinterpret_cast<const uint8_t*>(r.data()));
    batchOk = batch.Finish();
  }
  // fdatasync goes on failing as well, so replacing a file and making a folder are tried with
  // neither kind of sync working.
  files::testing::Calls().fsync = [](int) {
    errno = EIO;
    return -1;
  };
  const bool replaced = files::ReplaceAtomic("c:\\q\\OTHER.DAT", "x");
  const bool made = files::MkDir("c:\\new\\folder");
  files::testing::Calls() = saved;
  EXPECT_EQ(appended, -1);
  EXPECT_FALSE(written);
  EXPECT_FALSE(batchOk);
  EXPECT_FALSE(replaced);
  EXPECT_FALSE(made);
}

// A rewrite refused by a full disk after its journal was made leaves the old record, then and
// after the disk has room again (the journal then holds the old bytes, or is gone).
TEST_F(PowerCutTest, ARefusedRewriteLeavesTheOldRecord) {
  RecordFile f("c:\\q\\JOBS.DAT", kLen);
  // Six records, so that record 5, the one refused, has another behind it and is not the end of
  // the file.
  for (int n = 1; n <= 6; ++n) {
    const std::string r = Rec('o', n);
    ASSERT_EQ(f.Append(reinterpret_cast<const uint8_t*>(r.data())), n);
  }
  const std::string fresh = Rec('n', 5);
  {
    // Record 5 lies past 3488 bytes: its rewrite cannot reach it, its journal can be made.
    files::testing::FullDisk full(3000);
    ASSERT_TRUE(full.ok());
    EXPECT_FALSE(f.Write(5, reinterpret_cast<const uint8_t*>(fresh.data())));
  }
  // The limit ended with the block above, so this read happens with room on the disk again, when
  // the layer could also write.
  std::string got(kLen, '\0');
  ASSERT_TRUE(f.Read(5, reinterpret_cast<uint8_t*>(got.data())));
  EXPECT_EQ(got, Rec('o', 5));
}

// A batch syncs each file once, at its end, however many records it wrote.
TEST_F(PowerCutTest, ABatchSyncsOnceAtItsEnd) {
  SyncCount syncs;
  const std::string r = Rec('s', 1);
  RecordFile f("c:\\q\\JOBS.DAT", kLen);
  ASSERT_EQ(f.Append(reinterpret_cast<const uint8_t*>(r.data())), 1);
  // The first append alone is the measure: one sync. Later counts are taken relative to it.
  const int one = syncs();
  int inBatch;
  {
    files::SyncBatch batch;
    for (int i = 0; i < 50; ++i) ASSERT_GT(f.Append(reinterpret_cast<const uint8_t*>(r.data())), 0);
    // Taken before Finish, to show that the 50 appends made no sync of their own; the one that
    // follows then has to be the batch's.
    inBatch = syncs() - one;
    ASSERT_TRUE(batch.Finish());
  }
  syncs.Stop();
  EXPECT_EQ(one, 1);
  EXPECT_EQ(inBatch, 0);
  EXPECT_EQ(syncs() - one, 1);
}

// Rewrites across sectors in a batch: one journal for the batch, synced at its end with the
// file, each once; reads in the batch see the records rewritten.
TEST_F(PowerCutTest, ABatchOfRewritesAcrossSectorsSyncsOnceAtItsEnd) {
  constexpr int kRecords = 200;
  RecordFile f("c:\\q\\JOBS.DAT", kLen);
  {
    // The 200 records are laid down in a batch of their own, finished before SyncCount is made, so
    // its syncs are not among those counted.
    files::SyncBatch fill;
    for (int n = 1; n <= kRecords; ++n) {
      const std::string r = Rec('o', n);
      ASSERT_EQ(f.Append(reinterpret_cast<const uint8_t*>(r.data())), n);
    }
    ASSERT_TRUE(fill.Finish());
  }
  const fs::path file = root_ / "c/q/JOBS.DAT";
  SyncCount syncs;
  int inBatch = 0;
  {
    files::SyncBatch batch;
    for (int n = 1; n <= kRecords; ++n) {
      // At 872 bytes each record spans at least one sector bound, and going from 'o' to 'n'
      // changes it from byte 2 to its end, so not one of these is a change within a single sector.
      const std::string r = Rec('n', n);
      ASSERT_TRUE(f.Write(n, reinterpret_cast<const uint8_t*>(r.data())));
    }
    std::string got(kLen, '\0');
    ASSERT_TRUE(f.Read(7, reinterpret_cast<uint8_t*>(got.data())));
    EXPECT_EQ(got, Rec('n', 7));
    // Rewrites still held by the batch must not change the number of records.
    EXPECT_EQ(f.Count(), kRecords);
    inBatch = syncs();
    ASSERT_TRUE(batch.Finish());
  }
  syncs.Stop();
  EXPECT_EQ(inBatch, 0);
  EXPECT_EQ(SyncCount::Of(file), 1);
  EXPECT_LE(syncs(), 2) << "the file and the batch's journal, once each";
  // The journal lies in the file's own folder and has to be gone once the batch is finished, not
  // left for the next opening.
  EXPECT_FALSE(fs::exists(root_ / "c/q/.JOBS.DAT.~rw"));
  // The first, an inner and the last record, read with the batch gone, so that they come from the
  // file itself.
  for (int n : {1, 7, kRecords}) {
    std::string got(kLen, '\0');
    ASSERT_TRUE(f.Read(n, reinterpret_cast<uint8_t*>(got.data())));
    EXPECT_EQ(got, Rec('n', n));
  }
}

// Rewrites across sectors in a batch through a handle kept open, one record a call, by each
// of the handle's writers: held as a call's are, and written at the batch's end (or when the
// handle closes) through one journal; the handle, and a call on the file, read them back
// meanwhile.
TEST_F(PowerCutTest, ABatchOfRewritesThroughAHandleSyncsOnceAtItsEnd) {
  constexpr int kRecords = 200;
  using files::RecordHandle;
  const auto data = [](const std::string& r) { return reinterpret_cast<const uint8_t*>(r.data()); };
  // One of the handle's writers brought to the same shape, one record a call, so that the same
  // checks run over all of them. closesInBatch decides whether the handle goes before or after
  // Finish.
  struct Way {
    const char* name;
    bool closesInBatch;
    std::function<bool(RecordHandle&, long, const std::string&)> write;
  };
  const Way ways[] = {
      {"Write", false, [&](RecordHandle& h, long n, const std::string& r) { return h.Write(n, data(r)); }},
      {"Write, the handle closed within the batch", true,
       [&](RecordHandle& h, long n, const std::string& r) { return h.Write(n, data(r)); }},
      {"WriteRange", false, [](RecordHandle& h, long n, const std::string& r) { return h.WriteRange(n, r); }},
      {"WriteRun", false, [](RecordHandle& h, long n, const std::string& r) { return h.WriteRun(n, r); }},
      {"FillRange", false, [&](RecordHandle& h, long n, const std::string& r) { return h.FillRange(n, 1, data(r)); }},
  };
  const fs::path file = root_ / "c/q/JOBS.DAT";
  RecordFile f("c:\\q\\JOBS.DAT", kLen);
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Each round starts without the file; otherwise the first append below would answer 201 and
    // not 1.
    fs::remove(file);
    {
      files::SyncBatch fill;
      for (int n = 1; n <= kRecords; ++n) ASSERT_EQ(f.Append(data(Rec('o', n))), n);
      ASSERT_TRUE(fill.Finish());
    }
    SyncCount syncs;
    int inBatch = 0;
    {
      // Optional so that it can be closed early by reset(). Declared before the batch, it
      // otherwise outlives it, as locals go in reverse order.
      std::optional<RecordHandle> h = f.Use(false, true);
      ASSERT_TRUE(h->ok());
      files::SyncBatch batch;
      for (int n = 1; n <= kRecords; ++n) ASSERT_TRUE(way.write(*h, n, Rec('n', n)));
      std::string got(kLen, '\0');
      ASSERT_TRUE(h->Read(7, reinterpret_cast<uint8_t*>(got.data())));
      EXPECT_EQ(got, Rec('n', 7));
      std::string range;
      ASSERT_TRUE(h->ReadRange(5, 3, range));
      EXPECT_EQ(range, Rec('n', 5) + Rec('n', 6) + Rec('n', 7));
      files::LargeBuffer large;
      // Five records are asked for from 199 on, but the file ends at 200: the answer is the two
      // that exist, and still a success.
      ASSERT_TRUE(h->ReadRange(kRecords - 1, 5, large));
      EXPECT_EQ(large.view(), Rec('n', kRecords - 1) + Rec('n', kRecords));
      // A read by a separate call, not by the handle, must also see what was written through the
      // handle.
      ASSERT_TRUE(f.Read(9, reinterpret_cast<uint8_t*>(got.data())));
      EXPECT_EQ(got, Rec('n', 9));
      EXPECT_EQ(h->Count(), kRecords);
      // Counted before the handle is closed, since closing it may write what it held.
      inBatch = syncs();
      if (way.closesInBatch) h.reset();
      ASSERT_TRUE(batch.Finish());
    }
    syncs.Stop();
    EXPECT_EQ(inBatch, 0);
    EXPECT_EQ(SyncCount::Of(file), 1);
    EXPECT_LE(syncs(), 2) << "the file and the batch's journal, once each";
    EXPECT_FALSE(fs::exists(root_ / "c/q/.JOBS.DAT.~rw"));
    for (int n : {1, 7, kRecords}) {
      std::string got(kLen, '\0');
      ASSERT_TRUE(f.Read(n, reinterpret_cast<uint8_t*>(got.data())));
      EXPECT_EQ(got, Rec('n', n));
    }
  }
}

// A rewrite through the journal syncs its file once: none again after the journal went.
TEST_F(PowerCutTest, AJournalledRewriteSyncsItsFileOnce) {
  RecordFile f("c:\\q\\JOBS.DAT", kLen);
  for (int n = 1; n <= 3; ++n) {
    const std::string r = Rec('o', n);
    ASSERT_EQ(f.Append(reinterpret_cast<const uint8_t*>(r.data())), n);
  }
  const fs::path file = root_ / "c/q/JOBS.DAT";
  SyncCount syncs;
  // The same bytes go to records 1 and 2; here the syncs are what matters, not the tags.
  const std::string r = Rec('n', 2);
  {
    auto h = RecordFile("c:\\q\\JOBS.DAT", kLen).Use(false, true);
    ASSERT_TRUE(h.ok());
    ASSERT_TRUE(h.Write(1, reinterpret_cast<const uint8_t*>(r.data())));
  }
  // Counted after the handle has closed, so a second sync at its closing would show too. The
  // counts run on, so the call's rewrite below makes it 2.
  EXPECT_EQ(SyncCount::Of(file), 1) << "a handle's rewrite";
  ASSERT_TRUE(f.Write(2, reinterpret_cast<const uint8_t*>(r.data())));
  EXPECT_EQ(SyncCount::Of(file), 2) << "a call's rewrite";
  syncs.Stop();
  EXPECT_EQ(syncs(), 4) << "each rewrite: its journal, then its file";
}

}  // namespace

namespace {

// A real ext4 file system in an image on a loop device (root only): the layer's writers work
// on it, its device is copied a moment after they report done (what the disk holds if the
// power goes then), and the copy, mounted (its journal recovered), holds all they reported.
class Ext4Image {
 public:
  // Empty when it could be made; else why not.
  std::string Make(const fs::path& base) {
    // Each step that cannot be done ends with its reason, and the test is skipped with it. What
    // was set up by then is recorded in device_ and mounted_, from which the destructor knows what
    // to undo.
    if (::geteuid() != 0) return "needs root for a loop device and a mount";
    if (std::system("command -v losetup >/dev/null 2>&1 && command -v mkfs.ext4 >/dev/null 2>&1") != 0)
      return "needs losetup and mkfs.ext4 (e2fsprogs)";
    base_ = base;
    image_ = base / "disk.img";
    copy_ = base / "copy.img";
    mount_ = base / "mnt";
    copyMount_ = base / "copymnt";
    fs::create_directories(mount_);
    fs::create_directories(copyMount_);
    // -F is needed because the target is a plain file and not a block device.
    if (!Run("truncate -s 48M " + image_.string() + " && mkfs.ext4 -q -F " + image_.string()))
      return "mkfs.ext4 failed";
    // losetup prints the device it chose; an empty answer means it failed.
    device_ = Output("losetup -f --show " + image_.string());
    if (device_.empty()) return "no loop device to be had (losetup -f failed)";
    if (!Run("mount -t ext4 " + device_ + " " + mount_.string())) return "mount of " + device_ + " failed";
    mounted_ = true;
    return "";
  }
  // Unmounted at once from the folders (the layer may still hold folders of them open, which
  // go with the process), the loop devices let go when their file systems are.
  ~Ext4Image() {
    // A device is let go after its mount, and the copy before the disk it was taken from. The
    // flags are set only once a mount succeeded, so a half-made image is undone just as far as it
    // got.
    if (copyMounted_) Run("umount -l " + copyMount_.string());
    if (!copyDevice_.empty()) Run("losetup -d " + copyDevice_);
    if (mounted_) Run("umount -l " + mount_.string());
    if (!device_.empty()) Run("losetup -d " + device_);
  }
  const fs::path& root() const { return mount_; }
  // The device's contents as they stand (read past the page cache), mounted as a disk after a
  // power cut; its root, or empty.
  fs::path CopyNow() {
    // O_DIRECT reads what the device holds. Through the page cache the copy could contain bytes
    // that were never sent to it, and a missing sync would go unseen.
    const int in = ::open(device_.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    const int out = ::open(copy_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) return {};
    constexpr size_t kChunk = 1 << 20;
    // O_DIRECT needs an aligned buffer and length: 4096 bytes for the first, and 1 MiB chunks are
    // a multiple of it.
    void* buf = nullptr;
    if (::posix_memalign(&buf, 4096, kChunk) != 0) return {};
    for (;;) {
      const ssize_t n = ::read(in, buf, kChunk);
      if (n <= 0) break;
      if (::write(out, buf, static_cast<size_t>(n)) != n) break;
    }
    std::free(buf);
    ::close(in);
    ::close(out);
    // The first file system is still mounted and was never shut down, so the copy is in the state
    // a power cut leaves; mounting it makes ext4 replay its own journal.
    copyDevice_ = Output("losetup -f --show " + copy_.string());
    if (copyDevice_.empty() || !Run("mount -t ext4 " + copyDevice_ + " " + copyMount_.string())) return {};
    copyMounted_ = true;
    return copyMount_;
  }

 private:
  static bool Run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }
  // Trailing newlines and blanks are cut off so that the answer can be put straight into the next
  // command. A command that fails without printing gives "".
  static std::string Output(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen((cmd + " 2>/dev/null").c_str(), "r")) {
      char b[256];
      while (std::fgets(b, sizeof b, p)) out += b;
      ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  fs::path base_, image_, copy_, mount_, copyMount_;
  std::string device_, copyDevice_;
  bool mounted_ = false, copyMounted_ = false;
};

// The writers run once each against a real file system, and the copy is taken when all have
// reported done. Unlike the cuts above there is no old version to accept: each record must be the
// last one written.
TEST(PowerCutOnExt4, WhatTheWritersReportedDoneIsOnTheDevice) {
  char tmpl[] = "/tmp/dyelab-ext4-XXXXXX";
  const fs::path base = mkdtemp(tmpl);
  std::string faults;
  {
    // Within a block of its own, so that the mounts are gone before the base folder is removed at
    // the end.
    Ext4Image disk;
    const std::string why = disk.Make(base);
    if (!why.empty()) {
      std::error_code ec;
      fs::remove_all(base, ec);
      GTEST_SKIP() << "no ext4 image to cut: " << why;
    }
    const fs::path root = disk.root() / "root";
    fs::create_directories(root / "c" / "q");
    ::sync();  // the empty tree is on the disk
    files::SetRoot(root);
    // What each record holds when the work is done, by file.
    std::map<std::string, std::vector<std::string>> done;
    RecordFile queue("c:\\q\\JOBS.DAT", kLen);
    for (int n = 1; n <= 6; ++n) {
      const std::string r = Rec('a', n);
      ASSERT_EQ(queue.Append(reinterpret_cast<const uint8_t*>(r.data())), n);
      done[kQueue].push_back(r);
    }
    for (int n : {2, 5}) {
      const std::string r = Rec('w', n);
      ASSERT_TRUE(queue.Write(n, reinterpret_cast<const uint8_t*>(r.data())));
      // done holds the final bytes alone, with record n at index n - 1, so each rewrite replaces
      // its entry.
      done[kQueue][static_cast<size_t>(n - 1)] = r;
    }
    {
      std::string r = done[kQueue][2];
      // Record 3 starts at byte 1744, so these are file bytes 2344..2354, inside the sector
      // 2048..2559.
      for (size_t i = 600; i < 611; ++i) r[i] = 's';  // a field within one sector
      ASSERT_TRUE(queue.Write(3, reinterpret_cast<const uint8_t*>(r.data())));
      done[kQueue][2] = r;
    }
    {
      files::SyncBatch batch;
      // Neither folder of this path exists yet, so when Finish answers true the new folders'
      // entries must be on the disk as well as the records.
      RecordFile store("c:\\new\\store\\AD001.DAT", kLen);
      for (int n = 1; n <= 40; ++n) {
        const std::string r = Rec('b', n);
        ASSERT_EQ(store.Append(reinterpret_cast<const uint8_t*>(r.data())), n);
        done["c/new/store/AD001.DAT"].push_back(r);
      }
      ASSERT_TRUE(batch.Finish());
    }
    {
      files::KeepOpen loop(files::KeepOpen::kGather);
      RecordFile store("c:\\new\\store\\AD001.DAT", kLen);
      // Records 10 to 30 of the 40 are rewritten, so the store must come back with 'b' records on
      // both sides of the 'g' ones.
      for (int n = 10; n <= 30; ++n) {
        const std::string r = Rec('g', n);
        ASSERT_TRUE(store.Write(n, reinterpret_cast<const uint8_t*>(r.data())));
        done["c/new/store/AD001.DAT"][static_cast<size_t>(n - 1)] = r;
      }
      ASSERT_EQ(loop.Flush(), 0);
    }
    const std::string whole = Rec('r', 1) + Rec('r', 2);
    ASSERT_TRUE(files::ReplaceAtomic("c:\\q\\REPLACED.DAT", whole));
    done["c/q/REPLACED.DAT"] = {Rec('r', 1), Rec('r', 2)};
    ASSERT_TRUE(files::RenameFile("c:\\q\\REPLACED.DAT", "c:\\q\\MOVED.DAT"));
    done["c/q/MOVED.DAT"] = done["c/q/REPLACED.DAT"];
    // The entry stays, with no records: the check then asks for a count of 0 under the old name,
    // so a rename that did not reach the disk is found from both sides.
    done["c/q/REPLACED.DAT"].clear();

    // No sync() comes before this. One would push out whatever the writers had left unsynced, and
    // the test would pass whether or not their reports were true.
    const fs::path copy = disk.CopyNow();
    ASSERT_FALSE(copy.empty()) << "the device's copy could not be mounted";
    files::SetRoot(copy / "root");
    for (const auto& [file, recs] : done) {
      RecordFile f(copy / "root" / file, kLen);
      // The count finds records too many as well as too few, which reading only the expected ones
      // would not.
      if (f.Count() != static_cast<long>(recs.size()))
        faults += file + " holds " + std::to_string(f.Count()) + " records of " + std::to_string(recs.size()) + "\n";
      for (size_t i = 0; i < recs.size(); ++i) {
        std::string got(kLen, '\0');
        if (!f.Read(static_cast<long>(i + 1), reinterpret_cast<uint8_t*>(got.data())) || got != recs[i])
          faults += file + " record " + std::to_string(i + 1) + " reads \"" + got.substr(0, 8) + "\", reported \"" +
                    recs[i].substr(0, 8) + "\"\n";
      }
    }
    // Put back while the copy is still mounted, before the disk's destructor takes both mounts
    // away.
    files::SetRoot({});
  }
  std::error_code ec;
  fs::remove_all(base, ec);
  // The expectation comes last, with the faults kept in words outside the block, so the image is
  // taken down whatever was found.
  EXPECT_TRUE(faults.empty()) << faults;
}

}  // namespace
