// Descriptors kept open for a loop (KeepOpen) and the writes it gathers: the types that
// kept.cpp and records.cpp share (RecordFile's calls reach their files through a KeptCall
// while a loop keeps them open). Only the file layer's units include this.
#pragma once
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files/internal.h"

namespace files {

namespace detail {

// A descriptor that a loop keeps open, shared with the handles made on it.
struct KeptFd {
  int fd = -1;
  fs::path path;  // the path the loop reached it by (the handles made on it share it)
  KeptFd(int f, fs::path p) : fd(f), path(std::move(p)) {}
  ~KeptFd() {
    if (fd >= 0) ::close(fd);
  }
  KeptFd(const KeptFd&) = delete;
  KeptFd& operator=(const KeptFd&) = delete;
};

// A record file kept open by a KeepOpen, with the empty rewrite journal its rewrites across a
// page keep beside it meanwhile.
struct Kept {
  int fd = -1;  // holder->fd
  std::shared_ptr<KeptFd> holder;
  // Opened for writing, and whether its writes reach the file: on a read-only file system the
  // open gave a read-only descriptor, which serves a call that would write all the same, and
  // its writes fail.
  bool forWriting = false;
  bool writable = false;
  dev_t dev = 0;
  ino_t ino = 0;
  int jfd = -1;
  dev_t jdev = 0;
  ino_t jino = 0;
  fs::path path;
  Kept() = default;
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  void DropJournalFd() {
    if (jfd < 0) return;
    // Still the empty journal this loop kept: it goes, as a rewrite's journal does.
    struct stat js;
    const fs::path jp = JournalOf(path);
    if (::lstat(jp.c_str(), &js) == 0 && js.st_ino == jino && js.st_size == 0) ::unlink(jp.c_str());
    KeepJournal(jdev, jino, false);
    ::close(jfd);
    jfd = -1;
  }
  ~Kept() { DropJournalFd(); }
};

// The record writes a gathering loop holds for one file: runs of neighbouring records, in the
// order made.
struct Gathered {
  explicit Gathered(const RecordFile& f) : file(f) {}
  RecordFile file;            // as the calls named it: the flush maps it again
  std::vector<uint8_t> blank;  // the calls' gap record (given, or blanks)
  bool blanks = false;         // the calls gave no gap record
  long long end = 0;           // the file's end as the calls leave it: its size when the
                               // gathering began, or the records gathered past that
  struct Run {
    long first;
    size_t at;  // in data
    long count;
  };
  std::vector<Run> runs;
  std::string data;
};

}  // namespace detail

struct KeepOpen::Files {
  unsigned forks = 0;
  std::unordered_map<std::string, std::unique_ptr<detail::Kept>> byPath;
  // The empty journals kept beside the files this loop rewrites across pages (jfd of a Kept
  // with no record descriptor), so that no rewrite makes and removes one each time.
  std::unordered_map<std::string, std::unique_ptr<detail::Kept>> journals;
  // Gathering: the writes held, by path, the paths in the order of their first write.
  bool gather = false, flushing = false;
  std::unordered_map<std::string, std::unique_ptr<detail::Gathered>> gathered;
  std::vector<std::string> order;
  size_t bytes = 0;
  long failed = 0;  // records gathered that did not reach their file, since the last Flush
  // Counts the changes of byPath and gathered (an entry added, replaced or removed), so that
  // a gathered write can use the entries the last one found while they stand: a pass writing
  // tens of thousands of records into one file looks its path up once.
  uint64_t changes = 0;
  struct Last {
    std::string path;
    uint64_t changes = ~uint64_t{0};
    detail::Kept* kept = nullptr;
    detail::Gathered* gathered = nullptr;
  } last;
};

namespace detail {

// The files of this thread's loop (null when none, or in a child process of its maker).
KeepOpen::Files* Keeping();
// After a call made the usual way inside a KeepOpen: the file is kept open for the next calls
// when the walk that mapped its path is remembered and names it.
void Adopt(const fs::path& p, const Walk* w, bool write);
// Before another call on a file of this thread: the writes gathered for it reach it first.
void FlushGathered(const fs::path& p);
// A record write of a gathering loop: true when it is held, false when it goes the usual way
// (the writes held for the file reached it first).
bool GatherWrite(const RecordFile& file, const fs::path& p, const Walk* w, long n, const uint8_t* buf,
                 const uint8_t* blank);

// One call through a kept descriptor: locked as the call's own open would lock it, and used
// only while the walk that mapped the path shows that the path still names the file kept (and
// no journal but the loop's own empty one lies beside it). Otherwise the call goes the usual
// way (`ready` false), or fails when the lock could not be had (`failed`).
class KeptCall {
 public:
  KeptCall(const fs::path& p, const Walk* w, bool write, int lockOp) {
    KeepOpen::Files* files = Keeping();
    if (!files || !w || !w->remembered || !w->exists) return;
    auto it = files->byPath.find(p.native());
    if (it == files->byPath.end()) return;
    Kept* k = it->second.get();
    if (k->dev != w->dev || k->ino != w->ino) {
      files->byPath.erase(it);
      ++files->changes;
      return;
    }
    if (write && !k->forWriting) return;
    {
      std::lock_guard<std::mutex> g(Held().mu);
      locked_ = Held().count.count({k->dev, k->ino}) == 0;
    }
    if (locked_ && !TakeLock(k->fd, lockOp)) {
      locked_ = false;
      failed = true;
      return;
    }
    lockOp_ = lockOp;
    fd_ = k->fd;
    bool usable = Fresh(*w);
    if (usable && w->journal) {
      struct stat js;
      auto j = files->journals.find(p.native());
      usable = j != files->journals.end() && j->second->jfd >= 0 && w->journalIno == j->second->jino &&
               ::fstat(j->second->jfd, &js) == 0 && js.st_size == 0;
      if (usable) jfd_ = j->second->jfd;
    }
    if (!usable) {
      Unlock();
      if (!w->journal) {
        files->byPath.erase(it);  // else the usual call replays the journal first
        ++files->changes;
      }
      return;
    }
    k_ = k;
    w_ = w;
    ready = true;
  }
  ~KeptCall() { Unlock(); }
  KeptCall(const KeptCall&) = delete;
  KeptCall& operator=(const KeptCall&) = delete;
  int fd() const { return k_->fd; }
  std::shared_ptr<KeptFd> Holder() const { return k_->holder; }
  bool Writable() const { return k_->writable; }
  bool Size(off_t& size) const {
    struct stat st;
    if (::fstat(k_->fd, &st) != 0) return false;
    size = st.st_size;
    return true;
  }
  // n bytes at off, in place across a sector: through the loop's journal, kept empty after.
  // With the loop's journal found empty under this call's lock and still the one the walk
  // saw beside the file (its folder unchanged), it is written in place and emptied after.
  bool JournaledWrite(const uint8_t* p, size_t n, off_t off, off_t size) {
    if (jfd_ < 0 || !locked_ || lockOp_ != LOCK_EX) return detail::JournaledWrite(k_->fd, k_->path, p, n, off, size);
    return detail::JournaledWrite(k_->fd, k_->path, p, n, off, size, jfd_);
  }
  bool Locked() const { return locked_; }
  // The lock goes with a handle made on the descriptor (it lets go when it closes).
  void Release() { locked_ = false; }
  bool ready = false, failed = false;

 private:
  void Unlock() {
    if (locked_ && fd_ >= 0) ::flock(fd_, LOCK_UN);
    locked_ = false;
  }
  Kept* k_ = nullptr;
  const Walk* w_ = nullptr;
  int fd_ = -1;
  int jfd_ = -1;  // the loop's empty journal, checked by this call
  int lockOp_ = 0;
  bool locked_ = false;
};

}  // namespace detail

}  // namespace files
