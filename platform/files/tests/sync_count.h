// Counts the file layer's data syncs (fdatasync) from its making until Stop(), which puts the
// system calls back as they were (its end does too); the count stays readable after.
#pragma once
#include <unistd.h>

#include "platform/files/syscalls.h"

class SyncCount {
 public:
  SyncCount() : saved_(files::testing::Calls()) {
    count_ = 0;
    files::testing::Calls().fdatasync = [](int fd) {
      ++count_;
      return ::fdatasync(fd);
    };
  }
  ~SyncCount() { Stop(); }
  SyncCount(const SyncCount&) = delete;
  SyncCount& operator=(const SyncCount&) = delete;
  void Stop() {
    if (stopped_) return;
    files::testing::Calls() = saved_;
    stopped_ = true;
  }
  // The syncs counted so far.
  int operator()() const { return count_; }

 private:
  static inline int count_ = 0;
  files::testing::SystemCalls saved_;
  bool stopped_ = false;
};
