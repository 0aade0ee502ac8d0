// Durability: a write whose success a call reports is on the disk when the call returns. The
// units note what they wrote (a file's data, a name made, renamed or removed in a folder); the
// public call syncs what its thread noted before it returns success: the data of each file
// written (fdatasync), then each folder whose names changed (fsync). A sync that fails makes
// the call fail. Within a SyncBatch the syncs wait for the batch's end, once for each file and
// folder, in the same order. Steps that a later step relies on (a rewrite's journal before the
// rewrite, the rewrite before the journal goes) sync at once, batch or not. Every sync goes
// through the table of system calls (syscalls.h), which a test may replace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/internal.h"
#include "platform/files/syscalls.h"

namespace files {

namespace testing {

SystemCalls SystemOwn() {
  return SystemCalls{::fdatasync, ::fsync, ::pwritev, ::ftruncate, ::rename, ::unlink, ::fstat};
}

SystemCalls& Calls() {
  static SystemCalls calls = SystemOwn();
  return calls;
}

}  // namespace testing

using namespace detail;

namespace {

// What this thread wrote and has not synced yet.
struct Unsynced {
  std::map<std::pair<dev_t, ino_t>, int> data;  // a descriptor of its own for each file
  std::vector<std::pair<dev_t, ino_t>> order;
  std::vector<std::string> folders;
  int batches = 0;      // SyncBatch scopes open on this thread
  bool failed = false;  // a sync of the open batch failed
  // The empty rewrite journals the open batch keeps beside the files it rewrote, by path.
  struct Journal {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  std::map<std::string, Journal> journals;
  ~Unsynced() {
    for (auto& [id, fd] : data) ::close(fd);
  }
};

Unsynced& Mine() {
  thread_local Unsynced u;
  return u;
}

bool FolderSync(const std::string& dir) {
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return errno == ENOENT;  // a folder removed since: nothing of it to keep
  const bool ok = testing::Calls().fsync(dfd) == 0;
  ::close(dfd);
  return ok;
}

// Syncs everything this thread noted: the files' data first, then the folders.
bool SyncNoted(Unsynced& u) {
  bool ok = true;
  for (const auto& id : u.order) {
    const auto it = u.data.find(id);
    if (it == u.data.end()) continue;
    if (testing::Calls().fdatasync(it->second) != 0) ok = false;
    ::close(it->second);
    u.data.erase(it);
  }
  u.order.clear();
  std::vector<std::string> folders;
  folders.swap(u.folders);
  for (const std::string& dir : folders)
    if (!FolderSync(dir)) ok = false;
  return ok;
}

}  // namespace

namespace detail {

int BatchJournal(const fs::path& path) {
  Unsynced& u = Mine();
  if (u.batches == 0) return -1;
  Unsynced::Journal& j = u.journals[path.native()];
  const fs::path jp = JournalOf(path);
  struct stat js;
  if (j.fd >= 0 && ::lstat(jp.c_str(), &js) == 0 && js.st_dev == j.dev && js.st_ino == j.ino) return j.fd;
  if (j.fd >= 0) {
    KeepJournal(j.dev, j.ino, false);
    ::close(j.fd);
    j.fd = -1;
  }
  const int fd = ::open(jp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  // Its name is on the disk before a rewrite relies on it.
  if (::fstat(fd, &js) != 0 || !SyncNameNow(jp)) {
    ::close(fd);
    Unlink(jp.c_str());
    return -1;
  }
  j = Unsynced::Journal{fd, js.st_dev, js.st_ino};
  KeepJournal(j.dev, j.ino, true);
  return fd;
}

bool InBatch() { return Mine().batches > 0; }

void FailBatch() { Mine().failed = true; }

bool SyncFileNow(int fd) {
  struct stat st;
  Unsynced& u = Mine();
  if (u.data.empty() || ::fstat(fd, &st) != 0) return true;
  const auto it = u.data.find({st.st_dev, st.st_ino});
  if (it == u.data.end()) return true;
  const bool ok = testing::Calls().fdatasync(it->second) == 0;
  ::close(it->second);
  u.data.erase(it);
  return ok;
}

void NoteWritten(int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return;
  Unsynced& u = Mine();
  const auto id = std::make_pair(st.st_dev, st.st_ino);
  if (u.data.count(id) > 0) return;
  // A descriptor of its own on the file, not a copy of fd: a copy would keep the call's lock
  // after the call.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int own = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (own < 0) {
    // No descriptor to keep: synced now.
    if (testing::Calls().fdatasync(fd) != 0) u.failed = true;
    return;
  }
  u.data.emplace(id, own);
  u.order.push_back(id);
}

void ForgetWritten(int fd) {
  struct stat st;
  Unsynced& u = Mine();
  if (u.data.empty() || fd < 0 || ::fstat(fd, &st) != 0) return;
  const auto it = u.data.find({st.st_dev, st.st_ino});
  if (it == u.data.end()) return;
  ::close(it->second);
  u.data.erase(it);
}

void NoteFolder(const fs::path& dir) {
  Unsynced& u = Mine();
  const std::string& d = dir.native();
  if (std::find(u.folders.begin(), u.folders.end(), d) == u.folders.end()) u.folders.push_back(d);
}

void NoteNameOf(const fs::path& p) { NoteFolder(p.has_parent_path() ? p.parent_path() : fs::path(".")); }

bool SyncWritten() {
  Unsynced& u = Mine();
  if (u.batches > 0) return !u.failed;
  const bool ok = SyncNoted(u) && !u.failed;
  u.failed = false;
  return ok;
}

bool SyncAllNow() {
  Unsynced& u = Mine();
  if (u.data.empty() && u.folders.empty()) return !u.failed;
  if (!SyncNoted(u)) u.failed = true;
  const bool ok = !u.failed;
  if (u.batches == 0) u.failed = false;
  return ok;
}

bool SyncNow(int fd) { return testing::Calls().fdatasync(fd) == 0; }

bool SyncFolderNow(const fs::path& dir) { return FolderSync(dir.native()); }

bool SyncNameNow(const fs::path& p) { return SyncFolderNow(p.has_parent_path() ? p.parent_path() : fs::path(".")); }

void MakeFolders(const fs::path& dir) {
  if (dir.empty()) return;
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) return;
  if (dir.has_parent_path() && dir.parent_path() != dir) MakeFolders(dir.parent_path());
  if (::mkdir(dir.c_str(), 0755) == 0) NoteNameOf(dir);
}

int Unlink(const char* path) { return testing::Calls().unlink(path); }
int Rename(const char* from, const char* to) { return testing::Calls().rename(from, to); }
int Truncate(int fd, off_t length) { return testing::Calls().ftruncate(fd, length); }

}  // namespace detail

SyncBatch::SyncBatch() { ++Mine().batches; }

SyncBatch::~SyncBatch() {
  if (!finished_) Finish();
}

bool SyncBatch::Finish() {
  if (finished_) return ok_;
  finished_ = true;
  Unsynced& u = Mine();
  // The rewrites the batch held reach their files first, each file's through one journal,
  // while the batch is open (their other syncs wait for the ones below).
  if (u.batches == 1) FlushAllHeld();
  if (--u.batches > 0) {
    ok_ = !u.failed;
    return ok_;
  }
  // The batch's journals emptied on the disk first (so that none replays an earlier version
  // over a later write), then the rest, then the journals go.
  bool ok = true;
  for (auto& [path, j] : u.journals) {
    ok = testing::Calls().fdatasync(j.fd) == 0 && ok;
    ForgetWritten(j.fd);
  }
  ok = SyncNoted(u) && ok;
  for (auto& [path, j] : u.journals) {
    const fs::path jp = JournalOf(fs::path(path));
    struct stat js;
    if (::lstat(jp.c_str(), &js) == 0 && js.st_dev == j.dev && js.st_ino == j.ino && js.st_size == 0) {
      Unlink(jp.c_str());
      NoteNameOf(jp);
    }
    KeepJournal(j.dev, j.ino, false);
    ::close(j.fd);
  }
  u.journals.clear();
  ok_ = SyncNoted(u) && ok && !u.failed;
  u.failed = false;
  return ok_;
}

bool PlaceSynced(const fs::path& scratch, const fs::path& local) {
  const int fd = ::open(scratch.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = detail::SyncNow(fd);
  ::close(fd);
  return synced && detail::Rename(scratch.c_str(), local.c_str()) == 0 && detail::SyncNameNow(local);
}

}  // namespace files
