// Counts the file layer's data syncs (fdatasync) from its making until Stop(), which puts the
// system calls back as they were (its end does too); the counts stay readable after, in all
// and for one file.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <utility>

#include "platform/files/syscalls.h"

class SyncCount {
 public:
  SyncCount() : saved_(files::testing::Calls()) {
    count_ = 0;
    byFile_.clear();
    files::testing::Calls().fdatasync = [](int fd) {
      ++count_;
      struct stat st;
      if (::fstat(fd, &st) == 0) ++byFile_[{st.st_dev, st.st_ino}];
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
  // The syncs of the file at `path` (as it stands now) counted so far.
  static int Of(const std::filesystem::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    const auto it = byFile_.find({st.st_dev, st.st_ino});
    return it == byFile_.end() ? 0 : it->second;
  }

 private:
  static inline int count_ = 0;
  static inline std::map<std::pair<dev_t, ino_t>, int> byFile_;
  files::testing::SystemCalls saved_;
  bool stopped_ = false;
};
