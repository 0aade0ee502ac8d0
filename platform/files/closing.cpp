// The closing thread: the last descriptor of a large file that no name reaches any more is
// closed off the caller's way (whole.cpp's replaces and removes, the end of a Hold in
// records.cpp), so that freeing its blocks does not hold up the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/files/internal.h"

namespace files {

using namespace detail;

namespace detail {

// Closing the last descriptor of a large file that no name reaches any more (replaced or
// removed) frees its blocks and drops its pages from the cache: milliseconds for a dozen
// megabytes, which a program waiting on the replace need not spend. Such descriptors are
// closed by a thread of their own; a process forked from this one closes them itself.
struct Closer {
  std::mutex mu;
  std::condition_variable ready;
  std::vector<int> fds;
  pid_t owner = 0;
};

void CloseApart(int fd) {
  static Closer* c = [] {
    auto* k = new Closer;  // never destroyed: its thread outlives every static
    k->owner = ::getpid();
    try {
      std::thread([k] {
        std::unique_lock<std::mutex> g(k->mu);
        for (;;) {
          k->ready.wait(g, [k] { return !k->fds.empty(); });
          std::vector<int> now;
          now.swap(k->fds);
          g.unlock();
          for (int f : now) ::close(f);
          g.lock();
        }
      }).detach();
    } catch (...) {
      k->owner = -1;  // no thread to be had: every descriptor is closed where it is handed over
    }
    return k;
  }();
  if (c->owner != ::getpid()) {
    ::close(fd);
    return;
  }
  {
    std::lock_guard<std::mutex> g(c->mu);
    c->fds.push_back(fd);
  }
  c->ready.notify_one();
}

// A descriptor on the file at `local` when it is a large file about to lose its name (-1 for
// any other): kept open over the rename or unlink and handed to CloseApart, it has the kernel
// free the file's blocks and cached pages at that last close, on the closing thread, instead
// of inside the call that took the name away.
int OpenToFreeApart(const fs::path& local) {
  struct stat st;
  if (::lstat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kFreedApart) return -1;
  return ::open(local.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace detail

}  // namespace files
