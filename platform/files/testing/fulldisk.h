// For tests: a disk that is full while the scope lasts. The process's file-size limit is lowered
// (writes past `bytes` fail with EFBIG, as on a full disk, and SIGXFSZ is ignored so that they fail
// instead of ending the process); both come back when the scope ends.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace files::testing {

class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes = 64) {
    ok_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_;
    small.rlim_cur = bytes;
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  // The limit took.
  bool ok() const { return ok_; }

 private:
  struct rlimit old_ {};
  void (*oldSignal_)(int) = SIG_DFL;
  bool ok_ = false;
};

}  // namespace files::testing
