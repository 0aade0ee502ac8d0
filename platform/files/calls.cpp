// A file opened for one call: opened (writes only within the data root and the share
// folders), locked without blocking behind another program's hold, checked to be the file the
// path names (and the file the remembered walk found), with a journal left by a killed writer
// replayed (journal.cpp) before the call uses it. Also the locks of RecordFile::Hold, the
// writes and reads every unit makes on a descriptor, and the fault tests' write budget.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <utility>

#include "platform/files/internal.h"
#include "platform/files/syscalls.h"

namespace files {

using namespace detail;

namespace detail {

HeldFiles& Held() {
  static HeldFiles h;
  return h;
}

// Empty rewrite journals that loops of this process keep open (KeepOpen), by identity.
struct KeptJournals {
  std::mutex mu;
  std::map<std::pair<dev_t, ino_t>, int> count;
};
KeptJournals& Journals() {
  static KeptJournals j;
  return j;
}
bool KeptJournal(dev_t dev, ino_t ino) {
  std::lock_guard<std::mutex> g(Journals().mu);
  return Journals().count.count({dev, ino}) > 0;
}
void KeepJournal(dev_t dev, ino_t ino, bool keep) {
  std::lock_guard<std::mutex> g(Journals().mu);
  auto& c = Journals().count;
  if (keep) ++c[{dev, ino}];
  else if (auto it = c.find({dev, ino}); it != c.end() && --it->second == 0) c.erase(it);
}

bool HeldHere(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  std::lock_guard<std::mutex> g(Held().mu);
  return Held().count.count({st.st_dev, st.st_ino}) > 0;
}

// Identity of an open file and of the file a path names now.
bool SameFile(int fd, const fs::path& p) {
  struct stat a, b;
  if (fstat(fd, &a) != 0 || ::stat(p.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// How many write opens were given a read-only descriptor (OpenChecked, on a read-only file
// system). While none was, every descriptor opened for writing writes, and no call asks.
std::atomic<long> g_readOnlyOpens{0};

// True when writes through fd can reach its file: an open for writing on a read-only file
// system gives a read-only descriptor (OpenChecked). False sets errno to EROFS, for the
// caller's report.
bool WritableFd(int fd) {
  if (g_readOnlyOpens.load(std::memory_order_relaxed) == 0) return true;
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0 && (fl & O_ACCMODE) != O_RDONLY) return true;
  errno = EROFS;
  return false;
}

// A lock held by another program's short call (an append, a write) is waited for this long;
// a program that holds the file for longer (Hold) makes the call fail after it.
constexpr int kLockWaitMs = 20;

bool TakeLock(int fd, int op) {
  for (int waited = 0;; ++waited) {
    if (flock(fd, op | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= kLockWaitMs) return false;
    ::usleep(1000);
  }
}

// Fault tests: bytes this process may still write before it ends as if killed (-1: no limit).
std::atomic<long long> g_writeBudget{-1};

// Writes the pieces at off in their order, each call as much as the system takes: the bytes
// reach the file in their order, and the test's write budget cuts them where a kill would.
// The pieces are moved past what was written.
bool WritePiecesAt(int fd, iovec* pieces, size_t total, off_t off) {
  // Synced before the call that wrote reports success (durable.cpp).
  for (size_t k = 0; k < total; ++k)
    if (pieces[k].iov_len > 0) {
      NoteWritten(fd);
      break;
    }
  size_t first = 0;
  while (first < total) {
    if (pieces[first].iov_len == 0) {
      ++first;
      continue;
    }
    const size_t count = std::min<size_t>(total - first, IOV_MAX);
    size_t n = 0;
    for (size_t k = first; k < first + count; ++k) n += pieces[k].iov_len;
    const iovec* from = pieces + first;
    int parts = static_cast<int>(count);
    std::vector<iovec> cut;
    long long budget = g_writeBudget.load(std::memory_order_relaxed);
    if (budget >= 0) {
      if (budget == 0) ::raise(SIGKILL);
      if (static_cast<unsigned long long>(budget) < n) {
        // Only the budget's bytes: the pieces up to it, the last one cut short.
        for (size_t k = first, left = static_cast<size_t>(budget); left > 0; ++k) {
          cut.push_back(pieces[k]);
          cut.back().iov_len = std::min(left, pieces[k].iov_len);
          left -= cut.back().iov_len;
        }
        from = cut.data();
        parts = static_cast<int>(cut.size());
        n = static_cast<size_t>(budget);
      }
      g_writeBudget.store(budget - static_cast<long long>(n), std::memory_order_relaxed);
    }
    ssize_t w = testing::Calls().pwritev(fd, from, parts, off);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += w;
    // Past the bytes written: whole pieces dropped, a piece written in part moved on.
    for (size_t done = static_cast<size_t>(w); done > 0;) {
      iovec& v = pieces[first];
      const size_t d = std::min(done, v.iov_len);
      v.iov_base = static_cast<uint8_t*>(v.iov_base) + d;
      v.iov_len -= d;
      done -= d;
      if (v.iov_len == 0) ++first;
    }
  }
  return true;
}

bool WriteAllAt(int fd, const uint8_t* p, size_t n, off_t off) {
  iovec one{const_cast<uint8_t*>(p), n};
  return WritePiecesAt(fd, &one, 1, off);
}

bool ReadAllAt(int fd, uint8_t* buf, size_t n, off_t off, size_t& got) {
  got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, buf + got, n - got, off + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return true;
}

// Opens p with `flags`; O_CREAT makes a missing file, never through a link at its name. A
// descriptor for writing is given only for a file within the data root or a share folder (a
// file this call made elsewhere, through a linked folder, is removed again).
// `defer`: the check is left to the caller (made after the lock), `made` tells whether this
// call made the file.
//
// A file that is there on a read-only file system (a prepared root mounted read-only) is
// opened read-only instead of for reading and writing: the call's reads work, and each of its
// writes fails as a write (WritableFd tells the callers). Only EROFS: a file refused for want
// of permission stays refused, since a rewrite's journal could be made beside a file that
// then cannot be written. A missing file is not made there and stays a failure.
int OpenChecked(const fs::path& p, int flags, int& err, bool defer, bool* madeOut) {
  const bool create = (flags & O_CREAT) != 0;
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  flags &= ~O_CREAT;
  int fd = ::open(p.c_str(), flags | O_CLOEXEC);
  bool made = false;
  if (fd < 0 && errno == ENOENT && create) {
    fd = ::open(p.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(p.c_str(), flags | O_CLOEXEC);
  }
  if (fd < 0 && errno == EROFS && (flags & O_ACCMODE) == O_RDWR) {
    fd = ::open(p.c_str(), (flags & ~O_ACCMODE) | O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd);
      fd = -1;
    }
    if (fd >= 0) g_readOnlyOpens.fetch_add(1, std::memory_order_relaxed);
    else errno = EROFS;
  }
  if (fd < 0) {
    err = errno;
    return -1;
  }
  if (madeOut) *madeOut = made;
  // A file made: its name is synced with the call's writes.
  if (made) NoteNameOf(p);
  if (writing && !defer && !OpenFileWithin(fd, p)) {
    if (made) Unlink(p.c_str());
    ::close(fd);
    err = EACCES;
    return -1;
  }
  return fd;
}

// Opens a file for one call and locks it (shared, or exclusive for a call that counts and
// writes). A lock of another program fails the call. After the lock the path must still name
// the file held: a program that replaced the file meanwhile (a queue compaction renaming a
// new queue over it) leaves the descriptor on the old, unlinked file, which is then dropped
// and the path opened again. `err` gets errno on failure.
//
// With the walk that mapped the path: when the file opened is the one the walk found and the
// walk's folders are still as they were after the lock, the path names the file held, the file
// lies within the data root or its share, and a journal lies beside it only if the walk saw one.
// `stale`: the walk was taken unchecked; when it does not hold (the file opened is not the
// one it found, or its folders changed), nothing is opened and *stale is set, for the caller
// to map the path again.
int OpenForCall(const fs::path& p, int flags, int& err, int lockOp, bool* lockedOut, struct stat* stOut,
                const Walk* w, bool* stale) {
  const bool known = w && w->foundFile();
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  // On an unchecked mapping a missing file is no reason to make one: the path is mapped
  // again first (the file may lie under another spelling now).
  if (known && stale) flags &= ~O_CREAT;
  for (int attempt = 0; attempt < 16; ++attempt) {
    bool made = false;
    int fd = OpenChecked(p, flags, err, known, &made);
    if (fd < 0) {
      if (known && stale) *stale = true;
      return -1;
    }
    struct stat st, now;
    bool locked = true, holding;
    {
      std::lock_guard<std::mutex> g(Held().mu);
      holding = !Held().count.empty();
    }
    // The identity comes first only when this process holds files (a held file is not locked
    // again); else one look after the lock gives the identity and the length under the lock.
    if (holding) {
      if (fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        return -1;
      }
      std::lock_guard<std::mutex> g(Held().mu);
      locked = Held().count.count({st.st_dev, st.st_ino}) == 0;
    }
    if (locked && !TakeLock(fd, lockOp)) {
      err = errno == EINTR ? EWOULDBLOCK : errno;
      if (made && known && writing && !OpenFileWithin(fd, p)) Unlink(p.c_str());
      ::close(fd);
      return -1;
    }
    if (!holding && fstat(fd, &st) != 0) {
      err = errno;
      if (locked) ::flock(fd, LOCK_UN);
      ::close(fd);
      return -1;
    }
    if (known && st.st_dev == w->dev && st.st_ino == w->ino && Fresh(*w)) {
      if (lockedOut) *lockedOut = locked;
      if (w->journal && !Settle(fd, p, lockOp, locked)) {
        err = EWOULDBLOCK;
        ::close(fd);
        return -1;
      }
      // Measured after the lock (and after a journal's replay, which may lengthen the file).
      if (stOut) {
        if (!holding && !w->journal) *stOut = st;
        else if (fstat(fd, stOut) != 0) {
          err = errno;
          ::close(fd);
          return -1;
        }
      }
      return fd;
    }
    if (known && stale && !made) {
      if (locked) ::flock(fd, LOCK_UN);
      ::close(fd);
      *stale = true;
      err = ESTALE;
      return -1;
    }
    if (known && writing && !OpenFileWithin(fd, p)) {
      if (made) Unlink(p.c_str());
      ::close(fd);
      err = EACCES;
      return -1;
    }
    if (::stat(p.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      if (lockedOut) *lockedOut = locked;
      if (Settle(fd, p, lockOp, locked)) {
        if (stOut && fstat(fd, stOut) != 0) {
          err = errno;
          ::close(fd);
          return -1;
        }
        return fd;
      }
      err = EWOULDBLOCK;
      ::close(fd);
      return -1;
    }
    ::close(fd);  // replaced or removed meanwhile: open what the path names now
  }
  err = EAGAIN;
  return -1;
}

// Fills [from, to) with the blank record pattern, aligned on record boundaries.
bool FillBlank(int fd, off_t from, off_t to, const uint8_t* blank, size_t len) {
  // A short trailing record (a torn append) is no record: the fill starts on its first byte.
  if (len > 0) from -= from % static_cast<off_t>(len);
  // So are the records at the end of a text-ended file that were never written.
  if (len > 0 && EndsInText(len)) from = static_cast<off_t>(CountedBytes(fd, from, len));
  if (from >= to || len == 0) return from >= to;
  std::vector<uint8_t> chunk;
  const size_t per = std::max<size_t>(1, 65536 / len);
  chunk.reserve(per * len);
  for (size_t i = 0; i < per; ++i) chunk.insert(chunk.end(), blank, blank + len);
  off_t off = from;
  while (off < to) {
    size_t phase = static_cast<size_t>(off % static_cast<off_t>(len));
    size_t n = std::min<size_t>(chunk.size() - phase, static_cast<size_t>(to - off));
    if (!WriteAllAt(fd, chunk.data() + phase, n, off)) return false;
    off += static_cast<off_t>(n);
  }
  return true;
}

std::vector<uint8_t> Blanks(const uint8_t* blank, size_t len) {
  if (blank) return std::vector<uint8_t>(blank, blank + len);
  return std::vector<uint8_t>(len, ' ');
}

void MakeParents(const fs::path& p) {
  if (p.has_parent_path()) MakeFolders(p.parent_path());
}

bool ReadFileBytes(const fs::path& p, std::string& bytes) {
  int err = 0;
  Fd fd(OpenForCall(p, O_RDONLY, err));
  if (!fd.ok()) return false;
  bytes.clear();
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd.get(), buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    bytes.append(buf, static_cast<size_t>(r));
  }
  return true;
}

// A file of another program's Hold cannot be replaced, renamed or deleted meanwhile.
bool Busy(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool busy = !HeldHere(fd) && flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  return busy;
}

}  // namespace detail

void EndAfterWriting(long long bytes) { g_writeBudget.store(bytes); }

}  // namespace files
