// The hub appends jobs to a station queue while the console compacts the same queue from
// another process: no job is lost or doubled, and an append that was refused wrote nothing.
#include <cstdio>
#include <set>

#include "platform/text/text.h"
#include "robust/tests/robust_fixture.h"

namespace {

using records::JobRecord;
constexpr size_t kJob = JobRecord::kLength;
const char* kQueue = "c:\\roroza\\AD000.DAT";
const char* kStore = "c:\\hub\\data\\store.DAT";

class Concurrency : public robust::Root {};

std::string Code(long n) {
  char b[24];
  std::snprintf(b, sizeof b, "H%07ld", n);
  return b;
}

// Every third job comes back metered, as the console would have dispensed it: the compaction
// hands it back to the hub's store at its record and drops it from the queue.
bool Metered(long i) { return i % 3 == 0; }

TEST_F(Concurrency, HubAppendsWhileConsoleCompacts) {
  const long jobs = robust::LongRun() ? 10000 : 1000;
  ASSERT_TRUE(files::ReplaceAtomic(kStore, std::string(static_cast<size_t>(jobs) * kJob, ' ')));
  pid_t hub = fork();
  if (hub == 0) {
    for (long i = 1; i <= jobs; ++i) {
      while (robust::AppendHubJob(Code(i), Metered(i), i, kStore, kQueue) == adppdat::kFail)
        ++shared_->refused;  // reported as refused: tried again
      shared_->acked = i;
    }
    shared_->done = 1;
    _exit(0);
  }
  pid_t console = fork();
  if (console == 0) {
    while (!shared_->done) {
      int16_t mode = 0, sel = 2;
      int32_t rec = 0;
      plsdat::JobQueueFile(mode, rec, sel);
      ++shared_->rounds;
    }
    _exit(0);
  }
  int status = 0;
  waitpid(hub, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  waitpid(console, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The last compaction, after the hub stopped.
  int16_t mode = 0, sel = 2;
  int32_t rec = 0;
  plsdat::JobQueueFile(mode, rec, sel);

  const std::string queue = Bytes(kQueue), store = Bytes(kStore);
  ASSERT_EQ(queue.size() % kJob, 0u);
  std::multiset<std::string> inQueue;
  long last = 0;
  for (size_t off = 0; off < queue.size(); off += kJob) {
    std::string code = text::Trim(std::string_view(queue).substr(off, 30));
    inQueue.insert(code);
    long n = std::atol(code.c_str() + 1);
    EXPECT_GT(n, last) << "queue out of order at " << off / kJob;
    last = n;
  }
  for (long i = 1; i <= jobs; ++i) {
    const std::string code = Code(i);
    const std::string back = text::Trim(std::string_view(store).substr(static_cast<size_t>(i - 1) * kJob, 30));
    if (Metered(i)) {
      EXPECT_EQ(inQueue.count(code), 0u) << code;
      EXPECT_EQ(back, code) << "not handed back: " << code;
    } else {
      EXPECT_EQ(inQueue.count(code), 1u) << code;
      EXPECT_EQ(back, "") << code;
    }
  }
  EXPECT_EQ(shared_->acked.load(), jobs);
  std::printf("%ld jobs, %ld compactions, %ld appends refused and repeated\n", jobs, shared_->rounds.load(),
              shared_->refused.load());
}

}  // namespace
