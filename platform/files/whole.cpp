// Whole-file operations: existence and length, reads of a whole file, replaces through a
// scratch copy renamed over the file (Replacement and Commit for several at once), appends,
// deletes, renames, copies and folders. Each first lets this thread's gathered record writes
// reach their files (kept.cpp) and maps its path (paths.cpp); files are opened through
// calls.cpp, large files losing their name are freed by closing.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/files/internal.h"
#include "platform/files/syscalls.h"

namespace files {

using namespace detail;

namespace {

std::atomic<unsigned> g_scratch{0};

// Scratch copies of `local` left by programs that were killed while replacing it: named
// "." + name + ".~" + pid + "-" + n by a process that no longer runs.
void RemoveStaleScratch(const fs::path& dir, const std::string& name) {
  const std::string prefix = "." + name + ".~";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string f = it->path().filename().string();
    if (f.size() <= prefix.size() || f.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = f.substr(prefix.size());
    size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0) continue;
    bool digits = rest.find_first_not_of("0123456789-") == std::string::npos;
    if (!digits) continue;
    long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
    std::error_code rm;
    fs::remove(it->path(), rm);
  }
}

// The folder of a file replaced.
fs::path FolderOf(const fs::path& local) { return local.has_parent_path() ? local.parent_path() : fs::path("."); }

// A new scratch copy for replacing `local` (a file within the data root, not held by another
// program), open for writing; -1 when none can be made. The scratch copies that killed
// programs left of the same file go first.
int OpenScratch(const fs::path& local, fs::path& tmp) {
  if (local.empty() || !local.has_filename()) return -1;
  if (!WithinDataRoot(local)) return -1;
  MakeParents(local);
  if (Busy(local)) return -1;
  const fs::path dir = FolderOf(local);
  RemoveStaleScratch(dir, local.filename().string());
  tmp = dir / ("." + local.filename().string() + ".~" + std::to_string(::getpid()) + "-" + std::to_string(g_scratch++));
  return ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_CLOEXEC, 0644);
}

// A flushed scratch copy renamed over its file; a rewrite journal that a killed writer left
// belongs to the file replaced. The scratch copy goes when the rename fails.
bool RenameOver(const fs::path& tmp, const fs::path& local) {
  const int old = OpenToFreeApart(local);
  if (Rename(tmp.c_str(), local.c_str()) != 0) {
    if (old >= 0) ::close(old);
    Unlink(tmp.c_str());
    return false;
  }
  if (old >= 0) CloseApart(old);
  Unlink(JournalOf(local).c_str());
  return true;
}

// The folder's names on the disk; false when the sync failed.
bool FlushFolder(const fs::path& dir) { return SyncFolderNow(dir); }

bool ReplaceLocal(const fs::path& local, std::string_view bytes,
                  const std::function<bool(const FileId&)>& beforeRename = {}) {
  // What this thread wrote before (a batch's hand-back of records) is on the disk before the
  // replacement can take the place of what relied on it.
  if (!SyncAllNow()) return false;
  fs::path tmp;
  int fd = OpenScratch(local, tmp);
  if (fd < 0) return false;
  bool ok = WriteAllAt(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0) &&
            testing::Calls().fsync(fd) == 0;
  ForgetWritten(fd);
  FileId id;
  struct stat st;
  if (ok && fstat(fd, &st) == 0) {
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  } else {
    ok = false;
  }
  ok = (::close(fd) == 0) && ok;
  if (ok && beforeRename) ok = beforeRename(id);
  if (!ok) {
    Unlink(tmp.c_str());
    return false;
  }
  if (!RenameOver(tmp, local)) return false;
  // The folders made for it, then its own.
  return SyncAllNow() && FlushFolder(FolderOf(local));
}

// The mapping usable for this call (its path mapped and reachable), or null. A whole-file
// operation comes after the record writes this thread's loop gathered.
std::shared_ptr<const MapEntry> ReachableEntry(std::string_view winPath) {
  FlushAllGathered();
  std::shared_ptr<const MapEntry> e = MapEntryOf(winPath);
  if (e->m.local.empty() || !e->m.reachable()) return nullptr;
  return e;
}

}  // namespace

namespace detail {

// Mapped path usable for this call, or empty.
fs::path Usable(std::string_view winPath) {
  const std::shared_ptr<const MapEntry> e = ReachableEntry(winPath);
  return e ? e->m.local : fs::path();
}

}  // namespace detail

// --- whole files -----------------------------------------------------------------------

bool Exists(std::string_view winPath) {
  const std::shared_ptr<const MapEntry> e = ReachableEntry(winPath);
  if (!e) return false;
  // A remembered walk was checked (or made) by this mapping: a file it found is there.
  if (e->walk.foundFile()) return true;
  std::error_code ec;
  return fs::exists(e->m.local, ec);
}

long long FileLen(std::string_view winPath) {
  fs::path p = Usable(winPath);
  std::error_code ec;
  if (p.empty() || !fs::is_regular_file(p, ec)) return -1;
  auto n = fs::file_size(p, ec);
  return ec ? -1 : static_cast<long long>(n);
}

bool ReadAll(std::string_view winPath, std::string& bytes) {
  fs::path p = Usable(winPath);
  return !p.empty() && ReadFileBytes(p, bytes);
}

bool ReplaceAtomic(std::string_view winPath, std::string_view bytes) {
  fs::path p = Usable(winPath);
  return !p.empty() && ReplaceLocal(p, bytes);
}

bool ReplaceAtomic(const fs::path& local, std::string_view bytes) {
  FlushAllGathered();
  return ReplaceLocal(local, bytes);
}

bool ReplaceAtomic(std::string_view winPath, std::string_view bytes,
                   const std::function<bool(const FileId&)>& beforeRename) {
  fs::path p = Usable(winPath);
  return !p.empty() && ReplaceLocal(p, bytes, beforeRename);
}

Replacement::Replacement(std::string_view winPath) {
  const fs::path p = Usable(winPath);
  fd_ = OpenScratch(p, tmp_);
  if (fd_ >= 0) local_ = p;
}

Replacement::Replacement(Replacement&& o) noexcept
    : local_(std::move(o.local_)), tmp_(std::move(o.tmp_)), fd_(o.fd_), size_(o.size_), failed_(o.failed_) {
  o.fd_ = -1;
}

Replacement& Replacement::operator=(Replacement&& o) noexcept {
  if (this != &o) {
    Drop();
    local_ = std::move(o.local_);
    tmp_ = std::move(o.tmp_);
    fd_ = o.fd_;
    size_ = o.size_;
    failed_ = o.failed_;
    o.fd_ = -1;
  }
  return *this;
}

Replacement::~Replacement() { Drop(); }

void Replacement::Drop() {
  if (fd_ < 0) return;
  ::close(fd_);
  Unlink(tmp_.c_str());
  fd_ = -1;
}

bool Replacement::Append(std::string_view bytes) {
  if (!ok()) return false;
  if (bytes.empty()) return true;
  const off_t at = static_cast<off_t>(size_);
  const bool written = WriteAllAt(fd_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at);
  // Flushed by the commit, before its rename.
  ForgetWritten(fd_);
  if (!written) {
    failed_ = true;
    return false;
  }
  size_ += static_cast<long long>(bytes.size());
  // The piece starts on its way to the disk now, while the caller makes the next one.
  ::sync_file_range(fd_, at, static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
  return true;
}

bool Commit(std::vector<Replacement>& replacements) {
  const CallEnd end;
  FlushAllGathered();
  bool ok = SyncAllNow();
  for (Replacement& r : replacements) ok = ok && r.ok() && testing::Calls().fsync(r.fd_) == 0;
  // A file of another program's Hold is replaced by none of them.
  for (Replacement& r : replacements) ok = ok && !Busy(r.local_);
  if (!ok) {
    for (Replacement& r : replacements) r.Drop();
    return false;
  }
  std::vector<fs::path> dirs;
  for (Replacement& r : replacements) {
    const bool closed = ::close(r.fd_) == 0;
    r.fd_ = -1;
    if (!ok || !closed) {
      ok = false;
      Unlink(r.tmp_.c_str());
      continue;
    }
    if (!RenameOver(r.tmp_, r.local_)) {
      ok = false;
      continue;
    }
    const fs::path dir = FolderOf(r.local_);
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  }
  ok = SyncAllNow() && ok;
  for (const fs::path& dir : dirs) ok = FlushFolder(dir) && ok;
  return ok;
}

bool AppendBytes(std::string_view winPath, std::string_view bytes) {
  const CallEnd end;
  fs::path p = Usable(winPath);
  if (p.empty() || !WithinDataRoot(p)) return false;
  MakeParents(p);
  int err = 0;
  struct stat st;
  Fd fd(OpenForCall(p, O_WRONLY | O_CREAT, err, LOCK_EX, nullptr, &st));
  if (!fd.ok()) return false;
  return WriteAllAt(fd.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), st.st_size) &&
         SyncWritten();
}

bool DeleteFile(std::string_view winPath) {
  const CallEnd end;
  const std::shared_ptr<const MapEntry> e = ReachableEntry(winPath);
  return e && RemoveMapped(e->m.local, &e->walk, true) && SyncWritten();
}

bool RenameFile(std::string_view from, std::string_view to) {
  const CallEnd end;
  fs::path a = Usable(from), b = Usable(to);
  std::error_code ec;
  if (a.empty() || b.empty() || !fs::exists(a, ec) || fs::exists(b, ec) || Busy(a)) return false;
  if (!WithinDataRoot(a) || !WithinDataRoot(b)) return false;
  {
    // A rewrite that a killed writer left in its journal is done before the file moves.
    int err = 0;
    Fd settled(OpenForCall(a, O_RDONLY, err));
    if (!settled.ok()) return false;
  }
  if (Rename(a.c_str(), b.c_str()) == 0) {
    NoteNameOf(b);
    NoteNameOf(a);
    return SyncWritten();
  }
  if (errno != EXDEV) return false;
  // Another file system (a share mounted elsewhere): copy, then remove the original.
  std::string bytes;
  if (!ReadFileBytes(a, bytes) || !ReplaceLocal(b, bytes)) return false;
  if (Unlink(a.c_str()) != 0) return false;
  NoteNameOf(a);
  return SyncWritten();
}

bool CopyFile(std::string_view from, std::string_view to) {
  fs::path a = Usable(from), b = Usable(to);
  std::string bytes;
  if (a.empty() || b.empty() || !ReadFileBytes(a, bytes)) return false;
  return ReplaceLocal(b, bytes);
}

bool MkDir(std::string_view winPath) {
  const CallEnd end;
  fs::path p = Usable(winPath);
  if (p.empty() || !WithinDataRoot(p)) return false;
  std::error_code ec;
  MakeFolders(p);
  return fs::is_directory(p, ec) && SyncWritten();
}

bool RmDir(std::string_view winPath) {
  const CallEnd end;
  fs::path p = Usable(winPath);
  std::error_code ec;
  if (p.empty() || !fs::is_directory(p, ec) || !WithinDataRoot(p)) return false;
  if (::rmdir(p.c_str()) != 0) return false;
  NoteNameOf(p);
  return SyncWritten();
}

std::vector<std::string> ListDir(std::string_view winPath) {
  std::vector<std::string> names;
  fs::path p = Usable(winPath);
  std::error_code ec;
  if (p.empty() || !fs::is_directory(p, ec)) return names;
  for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) {
      std::string name = it->path().filename().string();
      // The layer's own scratch copies and rewrite journals (".<file>.~...") are no files of
      // the programs.
      if (name.size() > 1 && name[0] == '.' && name.find(".~") != std::string::npos) continue;
      names.push_back(std::move(name));
    }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace files
