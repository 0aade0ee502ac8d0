// Job queue, queue compaction, dispensing history and accuracy log.
#include <fcntl.h>
#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "console/tests/test_plsdat_fixture.h"
#include "platform/text/text.h"

namespace {

using records::JobRecord;

const char* kStore = "c:\\hub\\data\\store.DAT";

// A job of two lines; `metered` fills the actual amounts, the return address points into the
// hub's store.
JobRecord Job(const std::string& code, bool metered, const std::string& path = kStore, const std::string& rec = "3") {
  JobRecord j;
  j.SetJobCode(code);
  j.SetComponentCode(1, "RED");
  j.SetAmount(1, "1.5");
  j.SetComponentCode(2, "BLUE");
  j.SetAmount(2, "0.25");
  if (metered) {
    j.SetActualAmount(1, "1.49");
    j.SetActualAmount(2, "0.26");
  }
  j.SetPath(path);
  j.SetReturnRecord(rec);
  return j;
}

class Queue : public ConsoleFiles {
 protected:
  void WriteQueue(const std::vector<JobRecord>& jobs, const char* file = plsdat::kQueueFile) {
    std::string all;
    for (const auto& j : jobs) all.append(reinterpret_cast<const char*>(j.data()), j.kLength);
    PutBytes(file, all);
  }
  // The hub's store: `n` blank job records.
  void WriteStore(int n, const char* file = kStore) {
    std::vector<JobRecord> blank(static_cast<size_t>(n));
    WriteQueue(blank, file);
  }
  JobRecord Record(const std::string& file, long n) {
    JobRecord j;
    files::RecordFile(file, j.kLength).Read(n, j.data());
    return j;
  }
  long Count(const std::string& file) { return files::RecordFile(file, 872).Count(); }
  void Compact() {
    int16_t mode = 0, sel = 2;
    int32_t rec = 0;
    plsdat::JobQueueFile(mode, rec, sel);
  }
  std::vector<std::string> Codes() {
    std::vector<std::string> v;
    for (long i = 1; i <= Count(plsdat::kQueueFile); ++i) v.push_back(text::Trim(Record(plsdat::kQueueFile, i).JobCode()));
    return v;
  }
};

TEST_F(Queue, ReadWriteCountAndClear) {
  auto& job = plsdat::G().CurrentJob;
  job = Job("A-1", false);
  job.bytes[870] = 'x';
  int16_t mode = 2, sel = 0;
  int32_t rec = 2;
  plsdat::JobQueueFile(mode, rec, sel);
  mode = 0;
  plsdat::JobQueueFile(mode, rec, sel);
  EXPECT_EQ(rec, 2);
  EXPECT_TRUE(Record(plsdat::kQueueFile, 2).HasCrLf());
  mode = -1;
  plsdat::JobQueueFile(mode, rec, sel);
  EXPECT_EQ(text::Trim(job.JobCode()), "");
  EXPECT_EQ(text::Trim(job.Amount(1)), "");
  EXPECT_EQ(text::Trim(job.Path()), kStore);  // the return path is not cleared
  mode = 1;
  rec = 2;
  plsdat::JobQueueFile(mode, rec, sel);
  EXPECT_EQ(text::Trim(job.JobCode()), "A-1");
  // The second queue file is never written.
  sel = 1;
  mode = 2;
  plsdat::JobQueueFile(mode, rec, sel);
  EXPECT_FALSE(files::Exists(plsdat::kSecondQueueFile));
}

TEST_F(Queue, CompactionHandsBackFinishedJobsAndRenumbersTheSlots) {
  WriteStore(10);
  WriteQueue({Job("J1", false), Job("J2", true, kStore, "3"), Job("J3", false), Job("J4", true, kStore, "11"),
              Job("J5", false)});
  auto& t = consoletables::T();
  t.QueueSlotRecords[0] = 5;
  t.QueueSlotRecords[1] = 2;
  t.QueueSlotRecords[2] = 1;
  t.QueueSlotRecords[3] = 3;
  t.QueueSlotRecords[4] = 9;  // no such queue record
  t.ActiveJobRecords[0] = 4;
  t.ActiveJobRecords[7] = 5;
  Compact();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"J1", "J3", "J5"}));
  EXPECT_EQ(t.QueueSlotRecords[0], 3);
  EXPECT_EQ(t.QueueSlotRecords[1], 0);
  EXPECT_EQ(t.QueueSlotRecords[2], 1);
  EXPECT_EQ(t.QueueSlotRecords[3], 2);
  EXPECT_EQ(t.QueueSlotRecords[4], 0);
  EXPECT_EQ(t.ActiveJobRecords[0], 0);
  EXPECT_EQ(t.ActiveJobRecords[7], 3);
  // Job 2 is in its record, job 4 as the record after the last one (11 of 10).
  JobRecord j2 = Record(kStore, 3);
  EXPECT_EQ(text::Trim(j2.JobCode()), "J2");
  EXPECT_EQ(text::Trim(j2.ActualAmount(1)), "1.49");
  EXPECT_EQ(text::Trim(j2.Amount(1)), "1.5");
  EXPECT_EQ(text::Trim(Record(kStore, 11).JobCode()), "J4");
  EXPECT_EQ(Count(kStore), 11);
}

// A queue of a thousand jobs, more than one read of the compaction brings in: every finished
// job is in its record of the store, every other one stays in the queue in order.
TEST_F(Queue, LongQueueHandsBackEveryFinishedJob) {
  constexpr int kJobs = 1000;
  WriteStore(kJobs);
  std::vector<JobRecord> jobs;
  std::vector<std::string> stay;
  for (int i = 1; i <= kJobs; ++i) {
    const std::string code = "L" + std::to_string(i);
    const bool finished = i % 3 != 0;
    jobs.push_back(Job(code, finished, kStore, std::to_string(kJobs + 1 - i)));
    if (!finished) stay.push_back(code);
  }
  WriteQueue(jobs);
  Compact();
  EXPECT_EQ(Codes(), stay);
  for (int i = 1; i <= kJobs; ++i) {
    const JobRecord r = Record(kStore, kJobs + 1 - i);
    EXPECT_EQ(text::Trim(r.JobCode()), i % 3 != 0 ? "L" + std::to_string(i) : "") << i;
  }
}

TEST_F(Queue, HandBackSwitchExchangesTheColumnsAndMarksNegativeLines) {
  for (const char* sw : {"1", "0"}) {
    SCOPED_TRACE(sw);
    consoletables::T().QueueFileSwitch = sw;
    WriteStore(5);
    JobRecord j = Job("J", true, kStore, "2");
    j.SetActualAmount(2, "-0.3");
    j.SetComponentCode(3, "NONE");
    j.SetAmount(3, "0");
    j.SetActualAmount(3, "2");  // requested 0: never changed
    WriteQueue({j});
    Compact();
    JobRecord back = Record(kStore, 2);
    bool exchanged = std::string(sw) == "1";
    EXPECT_EQ(text::Trim(back.Amount(1)), exchanged ? "1.49" : "1.5");
    EXPECT_EQ(text::Trim(back.ActualAmount(1)), exchanged ? "1.5" : "1.49");
    EXPECT_EQ(back.ActualAmount(2), "-1        ");
    EXPECT_EQ(text::Trim(back.Amount(3)), "0");
    EXPECT_EQ(text::Trim(back.ActualAmount(3)), "2");
    EXPECT_EQ(Count(plsdat::kQueueFile), 0);
  }
}

// A job is finished when a line with an amount above 0 has a metered amount other than 0, the
// numbers read as Basic's Val reads them (blanks inside, a second point or a letter ending the
// number, an exponent); a negative metered amount goes back as "-1".
TEST_F(Queue, FinishedLinesAreToldByTheValueOfTheirNumbers) {
  consoletables::T().QueueFileSwitch = "0";
  struct Case {
    const char *amount, *actual;
    bool handed;
    const char* back;  // the metered amount in the store
  } cases[] = {
      {"1.5", "1.49", true, "1.49"},   {"1.5", "0.000", false, ""},   {"1.5", " - 0.3", true, "-1"},
      {"1.5", "1E-400", false, ""},    {"1.5", "2E3", true, "2E3"},   {"0.0.5", "1", false, ""},
      {"-1", "1", false, ""},          {" 1 5", "1", true, "1"},      {"1.5", "-0", false, ""},
      {"1.5", "x1", false, ""},        {"1.5", "1x", true, "1x"},     {"1d1", "1", true, "1"},
      {"1E-400", "1", false, ""},      {"+.5", "-.", false, ""},      {"1.5", "-1E2", true, "-1"},
      {"1.5", "0.0.1", false, ""},     {"1.5", ".0.5", false, ""},    {"1.5", "0 0 0 1", true, "0 0 0 1"},
      {"1.5", "0000.00000", false, ""}, {"1.5", "\t1", true, "\t1"},   {"0.00", "1", false, ""},
      {"1.", "0000000001", true, "0000000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.amount) + " / " + c.actual);
    WriteStore(2);
    JobRecord j;
    j.SetJobCode("V");
    j.SetComponentCode(1, "RED");
    j.SetAmount(1, c.amount);
    j.SetActualAmount(1, c.actual);
    j.SetPath(kStore);
    j.SetReturnRecord("2");
    WriteQueue({j});
    Compact();
    EXPECT_EQ(Count(plsdat::kQueueFile), c.handed ? 0 : 1);
    EXPECT_EQ(text::Trim(Record(kStore, 2).JobCode()), c.handed ? "V" : "");
    if (c.handed) {
      EXPECT_EQ(text::Trim(Record(kStore, 2).ActualAmount(1)), c.back);
    }
  }
}

// The record a finished job goes back to is the number its field reads as, however the
// station that sent it spelled it; 0 when it went to none (the job stays in the queue).
TEST_F(Queue, ReturnRecordIsTheNumberItsFieldReadsAs) {
  struct Case {
    const char* rec;
    long back;
  } cases[] = {
      {"0000000002", 2}, {"2", 2},   {"   2      ", 2}, {"0 2", 2},  {"1 0", 0}, {"2.4", 2}, {"1.6", 2},
      {"2E0", 2},        {"+2", 2},  {"-2", 0},         {"", 0},     {"x2", 0},  {"5", 5},   {"6", 0},
      {"0000000000", 0}, {"99999999999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.rec + "\"");
    WriteStore(4);
    WriteQueue({Job("V", true, kStore, c.rec)});
    Compact();
    long back = 0;
    for (long r = 1; r <= Count(kStore); ++r)
      if (text::Trim(Record(kStore, r).JobCode()) == "V") back = r;
    EXPECT_EQ(back, c.back);
    EXPECT_EQ(Count(plsdat::kQueueFile), c.back ? 0 : 1);
  }
}

// A finished job goes back only into an existing job file of the data root or a share, at a
// record inside it or the next one; otherwise it stays in the queue as it was read.
TEST_F(Queue, UnusableReturnAddressesKeepTheJob) {
  WriteStore(4);
  PutBytes("c:\\hub\\data\\odd.DAT", std::string(872 * 2 + 5, ' '));
  // A job file outside the data root, reached through a link inside it.
  const auto outside = root_.parent_path() / (root_.filename().string() + "_outside.DAT");
  std::ofstream(outside, std::ios::binary) << std::string(872 * 3, ' ');
  std::filesystem::create_symlink(outside, Local("c:\\hub\\data") / "link.DAT");
  struct Case {
    const char* what;
    std::string path, rec;
  } cases[] = {
      {"empty path", "", "1"},
      {"record 0", kStore, "0"},
      {"missing file", "c:\\hub\\data\\none.DAT", "1"},
      {"length not whole records", "c:\\hub\\data\\odd.DAT", "1"},
      {"record beyond the next one", kStore, "6"},
      {"climbing out of the drive", "c:\\hub\\..\\..\\..\\x.DAT", "1"},
      {"link leading out of the data root", "c:\\hub\\data\\link.DAT", "1"},
      {"relative to the working folder", "store.DAT", "1"},
      {"unreachable share", "\\\\PC9\\share\\store.DAT", "1"},
  };
  consoletables::T().QueueFileSwitch = "1";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Bytes(kStore);
    JobRecord bad = Job("BAD", true, c.path, c.rec);
    // A good job before the bad one must not let the bad one pass as handed back.
    WriteQueue({Job("GOOD", true, kStore, "1"), bad});
    consoletables::T().QueueSlotRecords[0] = 2;
    Compact();
    EXPECT_EQ(Codes(), (std::vector<std::string>{"BAD"}));
    EXPECT_EQ(consoletables::T().QueueSlotRecords[0], 1);
    EXPECT_EQ(Record(plsdat::kQueueFile, 1), bad);  // kept unchanged: no exchanged columns
    EXPECT_EQ(text::Trim(Record(kStore, 1).JobCode()), "GOOD");
    PutBytes(kStore, before);
  }
  std::ifstream in(outside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(872 * 3, ' '));
  std::filesystem::remove(outside);
}

// Jobs going back to two files: each file gets its own, the queue keeps the unfinished ones
// in their order.
TEST_F(Queue, JobsGoBackToEachOfTheirFiles) {
  const char* kOther = "c:\\hub\\data\\other.DAT";
  WriteStore(4);
  WriteStore(3, kOther);
  WriteQueue({Job("A1", true, kStore, "2"), Job("K1", false), Job("B1", true, kOther, "3"), Job("A2", true, kStore, "4"),
              Job("K2", false), Job("B2", true, kOther, "1")});
  consoletables::T().QueueSlotRecords[0] = 5;
  Compact();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"K1", "K2"}));
  EXPECT_EQ(consoletables::T().QueueSlotRecords[0], 2);
  EXPECT_EQ(text::Trim(Record(kStore, 2).JobCode()), "A1");
  EXPECT_EQ(text::Trim(Record(kStore, 4).JobCode()), "A2");
  EXPECT_EQ(text::Trim(Record(kOther, 3).JobCode()), "B1");
  EXPECT_EQ(text::Trim(Record(kOther, 1).JobCode()), "B2");
}

// A write-back that fails keeps its jobs in the queue exactly as they were read (the columns
// not exchanged). Here the files may grow no larger than the store: the rewrite journal of
// the jobs going back is larger, so the write-back fails while the new queue can be written.
TEST_F(Queue, FailedWriteBackKeepsTheJobsAsRead) {
  consoletables::T().QueueFileSwitch = "1";
  constexpr int kJobs = 32;
  WriteStore(kJobs);
  std::vector<JobRecord> jobs;
  for (int i = 1; i <= kJobs; ++i) jobs.push_back(Job("F" + std::to_string(i), true, kStore, std::to_string(kJobs + 1 - i)));
  WriteQueue(jobs);
  const std::string queueBefore = Bytes(plsdat::kQueueFile), storeBefore = Bytes(kStore);
  consoletables::T().QueueSlotRecords[0] = 7;
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = static_cast<rlim_t>(storeBefore.size() + 96);
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Compact();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(Bytes(plsdat::kQueueFile), queueBefore);
  EXPECT_EQ(Bytes(kStore), storeBefore);
  EXPECT_EQ(consoletables::T().QueueSlotRecords[0], 7);
  // Without the limit the same queue goes back whole.
  Compact();
  EXPECT_EQ(Count(plsdat::kQueueFile), 0);
  EXPECT_EQ(text::Trim(Record(kStore, 1).JobCode()), "F32");
  EXPECT_EQ(text::Trim(Record(kStore, 1).Amount(1)), "1.49");
}

TEST_F(Queue, ShareReturnAddressIsWritten) {
  std::filesystem::create_directories(root_ / "shares" / "PC2" / "d");
  WriteStore(3, "\\\\PC2\\d\\store.DAT");
  WriteQueue({Job("S", true, "\\\\PC2\\d\\store.DAT", "2")});
  Compact();
  EXPECT_EQ(Count(plsdat::kQueueFile), 0);
  EXPECT_EQ(text::Trim(Record("\\\\PC2\\d\\store.DAT", 2).JobCode()), "S");
}

TEST_F(Queue, SecondQueueFileIsAppendedAndRemoved) {
  WriteStore(3);
  WriteQueue({Job("Q1", false), Job("Q2", true, kStore, "1")});
  WriteQueue({Job("N1", false), Job("N2", false), Job("N3", false)}, plsdat::kSecondQueueFile);
  consoletables::T().QueueSlotRecords[5] = 1;
  Compact();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"Q1", "N1", "N2", "N3"}));
  EXPECT_FALSE(files::Exists(plsdat::kSecondQueueFile));
  EXPECT_EQ(consoletables::T().QueueSlotRecords[5], 1);
  // No second file: nothing changes.
  Compact();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"Q1", "N1", "N2", "N3"}));
}

// While another program holds the queue (the hub appending), the compaction leaves it alone
// rather than lose the append; so does a held second queue file for the merge.
TEST_F(Queue, HeldQueueIsNotCompacted) {
  WriteStore(3);
  WriteQueue({Job("H1", true, kStore, "1"), Job("H2", false)});
  consoletables::T().QueueSlotRecords[0] = 2;
  int fd = ::open(Local(plsdat::kQueueFile).c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  Compact();
  ::close(fd);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"H1", "H2"}));
  EXPECT_EQ(consoletables::T().QueueSlotRecords[0], 2);
  EXPECT_EQ(text::Trim(Record(kStore, 1).JobCode()), "");

  WriteQueue({Job("N1", false)}, plsdat::kSecondQueueFile);
  fd = ::open(Local(plsdat::kSecondQueueFile).c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  Compact();
  ::close(fd);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"H2"}));
  EXPECT_TRUE(files::Exists(plsdat::kSecondQueueFile));
  Compact();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"H2", "N1"}));
}

// --- history ------------------------------------------------------------------------------

class History : public ConsoleFiles {
 protected:
  int32_t Call(int16_t mode, int32_t rec, std::string name = "2403") {
    plsdat::DispenseHistoryFile(mode, rec, name);
    return rec;
  }
};

TEST_F(History, AppendStampsAndKeepsTheThreeFilesInStep) {
  PutBytes("c:\\ROROZA2\\A2403.dat", std::string(41 * 640, ' '));
  auto& g = plsdat::G();
  g.History.SetJobCode("JOB-1");
  g.HistoryAmounts.SetOrderedAmount(1, 1.25f);
  g.HistoryWeights.SetTarget(1, records::DispenseHistoryWeightsRecord::Hundredths(12.346));
  app.SetClock(text::DateTime{2024, 3, 7, 8, 5, 0, 0});
  EXPECT_EQ(Call(2, 0), 42);
  EXPECT_EQ(Size("c:\\ROROZA2\\A2403.dat"), 42 * 640);
  EXPECT_EQ(Size("c:\\ROROZA2\\b2403.dat"), 42 * 60);
  EXPECT_EQ(Size("c:\\ROROZA2\\c2403.dat"), 42 * 60);
  EXPECT_EQ(Call(0, 0), 42);

  plsdat::Reset();
  EXPECT_EQ(Call(1, 42), 42);
  EXPECT_EQ(text::Trim(g.History.JobCode()), "JOB-1");
  EXPECT_EQ(g.History.Raw(606, 12), "202403070805");
  EXPECT_EQ(g.History.Raw(639, 2), "\r\n");
  EXPECT_FLOAT_EQ(g.HistoryAmounts.OrderedAmount(1), 1.25f);
  EXPECT_EQ(g.HistoryWeights.Target(1), 1235);

  // Past the count nothing is read and the number comes back unchanged.
  plsdat::Reset();
  EXPECT_EQ(Call(1, 43), 43);
  EXPECT_EQ(text::Trim(g.History.JobCode()), "");
  EXPECT_EQ(Call(1, 0), -999);
}

TEST_F(History, FailuresReportMinus999) {
  // The history folder is taken by a file: nothing can be opened.
  files::RmDir("c:\\ROROZA2");
  PutBytes("c:\\ROROZA2", "x");
  EXPECT_EQ(Call(0, 5), -999);
  EXPECT_EQ(Call(2, 0), -999);
  EXPECT_EQ(Call(1, 1), -999);
  files::DeleteFile("c:\\ROROZA2");
  files::MkDir("c:\\ROROZA2");
  EXPECT_EQ(Call(0, 5), 0);  // the set is created empty
  EXPECT_EQ(Call(5, 0), 0);
  EXPECT_FALSE(files::Exists("c:\\ROROZA2\\A2403.dat"));
  EXPECT_FALSE(files::Exists("c:\\ROROZA2\\c2403.dat"));
  EXPECT_EQ(Call(5, 0), -999);  // nothing left to delete
}

TEST_F(History, WeightsRoundHalvesToEvenAndSaturateInsteadOfWrapping) {
  using W = records::DispenseHistoryWeightsRecord;
  struct Case {
    double grams;
    int16_t stored;
  } cases[] = {{0, 0},         {12.344, 1234},  {0.125, 12},     {12.345, 1234},  {0.375, 38},     {0.625, 62},
               {-0.125, -12},  {0.126, 13},     {327.67, 32767}, {327.68, 32767}, {500, 32767},
               {-400, -32768}, {-327.685, -32768}};
  for (const auto& c : cases) EXPECT_EQ(W::Hundredths(c.grams), c.stored) << c.grams;
  auto& g = plsdat::G();
  g.HistoryWeights.SetWeighed(15, W::Hundredths(400.0));
  EXPECT_EQ(Call(2, 0), 1);
  plsdat::Reset();
  EXPECT_EQ(Call(1, 1), 1);
  EXPECT_EQ(g.HistoryWeights.Weighed(15), 32767);
}

// --- accuracy log -------------------------------------------------------------------------

class AccuracyLog : public ConsoleFiles {
 protected:
  void Fill(int n) {
    std::string all;
    for (int i = 1; i <= n; ++i) {
      records::AccuracyLogRecord r;
      r.SetStamp(i);
      all.append(reinterpret_cast<const char*>(r.data()), r.kLength);
    }
    PutBytes(plsdat::kAccuracyLogFile, all);
  }
  int32_t Count() {
    int16_t mode = 0;
    int32_t rec = 0;
    EXPECT_TRUE(plsdat::AccuracyLogFile(mode, rec));
    return rec;
  }
};

TEST_F(AccuracyLog, RotationKeepsTheNewest1501InOrder) {
  Fill(2241);
  EXPECT_EQ(Count(), 1501);
  int16_t mode = 1;
  for (int32_t rec : {1, 1501}) {
    EXPECT_TRUE(plsdat::AccuracyLogFile(mode, rec));
    EXPECT_EQ(plsdat::G().AccuracyLog.Stamp(), rec + 740);
  }
  EXPECT_EQ(Size(plsdat::kAccuracyLogFile), 1501 * 16);
}

TEST_F(AccuracyLog, LogOf2240IsLeftAloneAndAppendsGoAtTheEnd) {
  Fill(2240);
  EXPECT_EQ(Count(), 2240);
  auto& r = plsdat::G().AccuracyLog;
  r.SetStamp(51407);
  r.SetBottle(12);
  r.SetDrips(3);
  r.SetTarget(1.5f);
  r.SetError(0.04f);
  int16_t mode = 2;
  int32_t rec = 0;
  EXPECT_TRUE(plsdat::AccuracyLogFile(mode, rec));
  EXPECT_EQ(Size(plsdat::kAccuracyLogFile), 2241 * 16);
  EXPECT_EQ(Count(), 1501);  // the next call rotates
  mode = 1;
  rec = 1501;
  plsdat::Reset();
  EXPECT_TRUE(plsdat::AccuracyLogFile(mode, rec));
  EXPECT_EQ(r.Stamp(), 51407);
  EXPECT_EQ(r.Bottle(), 12);
  EXPECT_FLOAT_EQ(r.Error(), 0.04f);
  mode = 3;
  EXPECT_TRUE(plsdat::AccuracyLogFile(mode, rec));
  EXPECT_FALSE(files::Exists(plsdat::kAccuracyLogFile));
}

}  // namespace

// Another program (a process of its own here) appends to the queue over and over, holding it a
// while each time as the hub's writes do: every read of a queued job gives that job, never the
// job buffer of an earlier read, which a read that failed at once on the held queue left.
TEST_F(Queue, ReadsWhileAnotherProgramAppendsGiveTheirOwnJob) {
  WriteQueue({Job("A1", false), Job("A2", false)});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    files::RecordFile queue(plsdat::kQueueFile, 872);
    for (int n = 1; std::chrono::steady_clock::now() < until; ++n) {
      {
        files::RecordFile::Lock hold = queue.Hold();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const JobRecord j = Job("B" + std::to_string(n), false);
        if (hold.held()) queue.Append(j.data());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::_exit(0);
  }
  int wrong = 0, failed = 0;
  for (int i = 0; i < 300; ++i) {
    int16_t mode = 1, sel = 0;
    int32_t rec = 1 + i % 2;
    plsdat::JobQueueFile(mode, rec, sel);
    if (rec == -999) ++failed;
    else if (text::Trim(plsdat::G().CurrentJob.JobCode()) != (i % 2 ? "A2" : "A1")) ++wrong;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_GT(Count(plsdat::kQueueFile), 10);
}
