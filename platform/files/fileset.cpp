#include "platform/files/fileset.h"
#include "platform/files/syscalls.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace files {

namespace {

std::atomic<int> g_endAt{-1};

// The fault tests' kill at a step of a set commit.
void StepReached(int step) {
  if (g_endAt.load() == step) ::raise(SIGKILL);
}

constexpr const char* kHeading = "dyelab file set 1";

fs::path MarkerOf(const fs::path& first) {
  return (first.has_parent_path() ? first.parent_path() : fs::path(".")) /
         ("." + first.filename().string() + ".~set");
}

// The folder's names on the disk; false when the sync failed.
bool FlushFolder(const fs::path& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  const bool ok = testing::Calls().fsync(dfd) == 0;
  ::close(dfd);
  return ok;
}

fs::path FolderOf(const fs::path& p) { return p.has_parent_path() ? p.parent_path() : fs::path("."); }

// A rewrite journal that a killed writer left beside a file belongs to the file replaced.
void DropJournal(const fs::path& local) {
  testing::Calls().unlink((FolderOf(local) / ("." + local.filename().string() + ".~rw")).c_str());
}

// Another program holds the file (its Hold): the set is not replaced under it.
bool HeldElsewhere(const fs::path& local) {
  const int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool busy = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  return busy;
}

// The identity of the file at p (never through a link), as the table of system calls tells it.
bool IdOfLocal(const fs::path& p, FileId& id) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = testing::Calls().fstat(fd, &st) == 0;
  ::close(fd);
  if (!ok) return false;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return true;
}

// Scratch copies of `local` that killed programs left: "." + name + ".~" + pid + "-" + n,
// the pid no longer running. True when one was removed.
bool RemoveLeftScratch(const fs::path& local) {
  const std::string prefix = "." + local.filename().string() + ".~";
  bool removed = false;
  std::error_code ec;
  for (fs::directory_iterator it(FolderOf(local), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string f = it->path().filename().string();
    if (f.size() <= prefix.size() || f.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = f.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || rest.find_first_not_of("0123456789-") != std::string::npos) continue;
    const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
    std::error_code rm;
    if (fs::remove(it->path(), rm)) removed = true;
  }
  return removed;
}

struct Entry {
  fs::path scratch, target;
  FileId id;
};

std::string MarkerText(const fs::path& dir, const std::vector<Entry>& entries) {
  std::string t = std::string(kHeading) + "\n";
  for (const Entry& e : entries)
    t += e.scratch.lexically_relative(dir).string() + "\t" + e.target.lexically_relative(dir).string() + "\t" +
         std::to_string(e.id.dev) + " " + std::to_string(e.id.ino) + "\n";
  return t + "end\n";
}

// The entries of a marker; false for one that is not whole (it is written through a scratch
// copy and a rename, so that means it was made by something else).
bool ParseMarker(const fs::path& dir, const std::string& t, std::vector<Entry>& entries) {
  std::istringstream in(t);
  std::string line;
  if (!std::getline(in, line) || line != kHeading) return false;
  bool ended = false;
  while (std::getline(in, line)) {
    if (line == "end") {
      ended = true;
      break;
    }
    const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) return false;
    Entry e;
    const fs::path scratch(line.substr(0, a)), target(line.substr(a + 1, b - a - 1));
    // Only names inside the marker's folder tree are taken.
    for (const fs::path* p : {&scratch, &target})
      if (p->empty() || p->is_absolute() || *p->begin() == "..") return false;
    e.scratch = dir / scratch;
    e.target = dir / target;
    std::istringstream ids(line.substr(b + 1));
    if (!(ids >> e.id.dev >> e.id.ino)) return false;
    entries.push_back(std::move(e));
  }
  return ended && !entries.empty();
}

bool RemoveMarker(const fs::path& marker) {
  if (testing::Calls().unlink(marker.c_str()) != 0 && errno != ENOENT) return false;
  return FlushFolder(FolderOf(marker));
}

}  // namespace

std::string SetMarkerPath(std::string_view firstFile) {
  const fs::path first = Map(firstFile);
  return first.empty() ? std::string() : MarkerOf(first).string();
}

void EndAtSetStep(int step) { g_endAt.store(step); }

bool CommitSet(std::vector<Replacement>& replacements) {
  if (replacements.empty()) return true;
  bool ok = true;
  for (Replacement& r : replacements) ok = ok && r.ok() && testing::Calls().fsync(r.fd_) == 0;
  for (Replacement& r : replacements) ok = ok && !HeldElsewhere(r.local_);
  std::vector<Entry> entries;
  for (Replacement& r : replacements) {
    if (!ok) break;
    Entry e{r.tmp_, r.local_, {}};
    ok = IdOfLocal(r.tmp_, e.id);
    entries.push_back(std::move(e));
  }
  for (Replacement& r : replacements) {
    if (r.fd_ < 0) continue;
    ok = ::close(r.fd_) == 0 && ok;
    r.fd_ = -1;
  }
  const fs::path marker = MarkerOf(replacements.front().local_);
  const fs::path dir = FolderOf(marker);
  auto dropAll = [&] {
    for (Replacement& r : replacements) testing::Calls().unlink(r.tmp_.c_str());
    return false;
  };
  // The scratch copies' names are on the disk before the marker names them.
  for (size_t k = 0; ok && k < entries.size(); ++k)
    if (k == 0 || FolderOf(entries[k].scratch) != FolderOf(entries[k - 1].scratch))
      ok = FlushFolder(FolderOf(entries[k].scratch));
  if (!ok) return dropAll();
  StepReached(0);
  // Every new file is whole on the disk: from the marker on, the set is the new one.
  if (!ReplaceAtomic(marker, MarkerText(dir, entries))) return dropAll();
  std::vector<fs::path> dirs;
  for (size_t k = 0; k < entries.size(); ++k) {
    StepReached(static_cast<int>(k) + 1);
    if (testing::Calls().rename(entries[k].scratch.c_str(), entries[k].target.c_str()) != 0)
      return false;  // FinishSet completes it
    DropJournal(entries[k].target);
    const fs::path d = FolderOf(entries[k].target);
    if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
  }
  // The marker goes only once the renames are on the disk (else FinishSet completes them).
  for (const fs::path& d : dirs)
    if (!FlushFolder(d)) return false;
  StepReached(static_cast<int>(entries.size()) + 1);
  const bool removed = RemoveMarker(marker);
  StepReached(static_cast<int>(entries.size()) + 2);
  return removed;
}

SetState FinishSet(const std::vector<std::string>& winPaths) {
  if (winPaths.empty()) return SetState::kWhole;
  std::vector<fs::path> locals;
  for (const std::string& w : winPaths) locals.push_back(Map(w));
  for (const fs::path& l : locals)
    if (l.empty()) return SetState::kFailed;
  const fs::path marker = MarkerOf(locals.front());
  std::error_code ec;
  if (!fs::exists(marker, ec)) {
    bool removed = false;
    for (const fs::path& l : locals) removed = RemoveLeftScratch(l) || removed;
    return removed ? SetState::kUndone : SetState::kWhole;
  }
  std::string text;
  std::vector<Entry> entries;
  {
    std::ifstream in(marker, std::ios::binary);
    if (!in) return SetState::kFailed;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!ParseMarker(FolderOf(marker), text, entries)) return SetState::kFailed;
  std::vector<fs::path> dirs;
  for (const Entry& e : entries) {
    FileId now;
    if (fs::exists(e.scratch, ec)) {
      FileId scratch;
      if (!IdOfLocal(e.scratch, scratch) || !(scratch == e.id)) return SetState::kFailed;
      if (testing::Calls().rename(e.scratch.c_str(), e.target.c_str()) != 0) return SetState::kFailed;
      DropJournal(e.target);
    } else if (!IdOfLocal(e.target, now) || !(now == e.id)) {
      return SetState::kFailed;  // neither the new file nor its scratch copy is there
    }
    const fs::path d = FolderOf(e.target);
    if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
  }
  for (const fs::path& d : dirs)
    if (!FlushFolder(d)) return SetState::kFailed;
  if (!RemoveMarker(marker)) return SetState::kFailed;
  for (const fs::path& l : locals) RemoveLeftScratch(l);
  return SetState::kFinished;
}

}  // namespace files
