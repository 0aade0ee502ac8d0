// File layer implementation: path mapping under the data root, record files with
// non-blocking shared locks, whole-file operations and text files of lines.
#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/text/text.h"

namespace files {

namespace {

fs::path& RootOverride() {
  static fs::path r;
  return r;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::vector<std::string> SplitComponents(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Drops "." and resolves ".."; false when ".." climbs above the start.
bool Normalise(std::vector<std::string>& comps) {
  std::vector<std::string> out;
  for (auto& c : comps) {
    if (c == ".") continue;
    if (c == "..") {
      if (out.empty()) return false;
      out.pop_back();
      continue;
    }
    out.push_back(std::move(c));
  }
  comps = std::move(out);
  return true;
}

// The share table of the data root, read again only when the file changed (another root,
// or the file's identity, length or time differ), with the folders writers may write in
// resolved through their links: the data root first, then the share table's folders.
struct ShareTable {
  std::string root;
  bool missing = true;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {}, ctime {};
  std::string bytes;
  // The table's lines parsed once per change: "\\pc\share" in lower case, and its folder.
  std::vector<std::pair<std::string, fs::path>> shares;
  unsigned version = 0;  // counts the changes seen, so that a remembered mapping can tell
  std::shared_ptr<const std::vector<fs::path>> bases;  // resolved lazily
};

std::vector<std::pair<std::string, fs::path>> ParseShares(const std::string& bytes);

std::mutex& ShareTableMutex() {
  static std::mutex mu;
  return mu;
}
ShareTable& CachedShareTable() {
  static ShareTable t;
  return t;
}

// Brings the cached table up to date; called with the mutex held.
ShareTable& CurrentShareTable() {
  ShareTable& t = CachedShareTable();
  const fs::path root = Root();
  const fs::path table = root / "config" / "shares.txt";
  struct stat st;
  const bool missing = ::stat(table.c_str(), &st) != 0;
  const bool same = t.root == root.string() && t.missing == missing &&
                    (missing || (t.dev == st.st_dev && t.ino == st.st_ino && t.size == st.st_size &&
                                 t.mtime.tv_sec == st.st_mtim.tv_sec && t.mtime.tv_nsec == st.st_mtim.tv_nsec &&
                                 t.ctime.tv_sec == st.st_ctim.tv_sec && t.ctime.tv_nsec == st.st_ctim.tv_nsec));
  if (same) return t;
  const unsigned version = t.version + 1;
  t = ShareTable();
  t.version = version;
  t.root = root.string();
  t.missing = missing;
  if (!missing) {
    t.dev = st.st_dev;
    t.ino = st.st_ino;
    t.size = st.st_size;
    t.mtime = st.st_mtim;
    t.ctime = st.st_ctim;
    if (FILE* f = std::fopen(table.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) t.bytes.append(buf, n);
      std::fclose(f);
      t.shares = ParseShares(t.bytes);
    } else {
      t.missing = true;
    }
  }
  return t;
}

// The version of the share table as it is now.
unsigned ShareTableVersion() {
  std::lock_guard<std::mutex> g(ShareTableMutex());
  return CurrentShareTable().version;
}

// The share table: "\\PC\share <TAB> /local/folder" per line, '#' starts a comment. The
// first line of a share counts. `version` gets the table's version looked at.
bool LookupShare(const std::string& pc, const std::string& share, fs::path& folder, unsigned& version) {
  std::lock_guard<std::mutex> g(ShareTableMutex());
  ShareTable& t = CurrentShareTable();
  version = t.version;
  if (t.missing) return false;
  const std::string key = "\\\\" + Lower(pc) + "\\" + Lower(share);
  for (const auto& [name, f] : t.shares)
    if (name == key) {
      folder = f.is_absolute() ? f : Root() / f;
      return true;
    }
  return false;
}

std::vector<std::pair<std::string, fs::path>> ParseShares(const std::string& bytes) {
  std::vector<std::pair<std::string, fs::path>> out;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t eol = bytes.find('\n', pos);
    if (eol == std::string::npos) eol = bytes.size();
    std::string line = bytes.substr(pos, eol - pos);
    pos = eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = text::Trim(line);
    if (t.empty() || t[0] == '#') continue;
    size_t sep = t.find('\t');
    if (sep == std::string::npos) sep = t.find(' ');
    if (sep == std::string::npos) continue;
    std::string name = t.substr(0, sep);
    std::string local = t.substr(sep + 1);
    size_t a = local.find_first_not_of(" \t");
    if (a == std::string::npos) continue;
    local = local.substr(a);
    while (!local.empty() && (local.back() == ' ' || local.back() == '\t')) local.pop_back();
    std::replace(name.begin(), name.end(), '/', '\\');
    while (name.size() > 2 && name.back() == '\\') name.pop_back();
    out.emplace_back(Lower(name), fs::path(local));
  }
  return out;
}

// --- remembered walks -------------------------------------------------------------------
//
// Mapping a path walks its folders and looks at each name (a name in other letter case reads
// the folder). A walk is remembered with the folders it went through, each held open (O_PATH)
// with its identity, link count and modification and change times as they were before its
// names were looked at. A name added, removed, renamed or replaced in a folder changes the
// folder's times, and a folder moved, removed or replaced by a link changes those of its
// parent (and its own change time). So while one look at the folders (a stat of the first
// folder's path, an fstat of each) finds them as they were, the walk gives what it gave: the
// same local path, naming the same file, with or without a rewrite journal beside it, inside
// the data root or the share's folder. Only walks without links below their first folder, on
// local file systems whose times the kernel keeps, are remembered; a folder changed within
// the trust margin (10 ms) before the walk is not trusted (a change under way in the same clock tick), so
// such a walk is made again on each call until its folders have settled.

std::atomic<long long> g_trustMarginNs{10'000'000};  // 10 ms
constexpr size_t kMaxWalks = 4096, kMaxFolders = 512;

struct Snap {
  dev_t dev = 0;
  ino_t ino = 0;
  nlink_t nlink = 0;
  struct timespec mtime {}, ctime {};
};

Snap SnapOf(const struct stat& st) { return Snap{st.st_dev, st.st_ino, st.st_nlink, st.st_mtim, st.st_ctim}; }

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameSnap(const Snap& a, const Snap& b) {
  return a.dev == b.dev && a.ino == b.ino && a.nlink == b.nlink && SameTime(a.mtime, b.mtime) &&
         SameTime(a.ctime, b.ctime);
}

long long Ns(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

// --- folder watches ------------------------------------------------------------------------
//
// A folder held for remembered walks is also watched (inotify) for every change of its names
// (a name made, removed, renamed in or out) and of itself (moved, removed). The kernel
// queues the event before the call that made the change returns, so one read of the queue
// at the start of a call tells whether any change came since a walk looked at the folder: a walk through watched folders is checked by that read instead of a stat of
// each folder, and a folder just changed needs no settling time (a change after the watch
// was placed is queued; one before it is seen by the walk's own look at the names). A lost
// event (queue overflow) counts as a change of every folder; a watch the kernel drops (the
// folder removed, its file system unmounted) as a change of its folder for good. A child
// process starts without the parent's watches (the queue is the parent's).

struct Watch;

struct WatchState {
  std::mutex mu;
  int fd = -1;               // the inotify queue; -1 while there is none
  bool failed = false;       // none to be had: walks fall back on folder stats
  unsigned generation = 0;   // of the queue (a child process makes its own)
  uint64_t overflows = 0;    // events lost: every folder counts as changed
  std::unordered_map<int, Watch*> byWd;
};

WatchState& Watches() {
  static WatchState* w = new WatchState;  // never destroyed: watches may outlive statics
  return *w;
}

struct Watch : std::enable_shared_from_this<Watch> {
  int wd = -1;
  unsigned generation = 0;
  uint64_t changes = 0;  // events seen for the folder
  // Events naming each of these (the folder above a walk's first folder, watched for the name
  // that leads down to it), or of the folder itself.
  std::unordered_map<std::string, uint64_t> names;
  bool dead = false;     // the kernel dropped the watch
  ~Watch() {
    WatchState& s = Watches();
    std::lock_guard<std::mutex> g(s.mu);
    if (wd < 0 || generation != s.generation) return;
    auto it = s.byWd.find(wd);
    if (it == s.byWd.end() || it->second != this) return;
    s.byWd.erase(it);
    if (s.fd >= 0) ::inotify_rm_watch(s.fd, wd);
  }
};

// Events of the folder's names and of the folder itself, none of its entries' attributes: a
// watch for those has the kernel mark every cached entry of the folder when it is placed
// (milliseconds for a large one, such as a shared temporary folder above the data root), and
// a walk depends on names alone. A folder removed while held is told by its parent's watch.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR;

// Reads every queued event and counts it to its folder; called with the mutex held.
void DrainWatches(WatchState& s) {
  if (s.fd < 0) return;
  alignas(struct inotify_event) char buf[16384];
  for (;;) {
    const ssize_t n = ::read(s.fd, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) ++s.overflows;  // the queue cannot be read: trust none
      return;
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
      const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
      if (ev->mask & IN_Q_OVERFLOW) ++s.overflows;
      auto it = s.byWd.find(ev->wd);
      if (it == s.byWd.end()) continue;
      Watch* w = it->second;
      ++w->changes;
      if (!w->names.empty()) {
        if (ev->len > 0) {
          auto n = w->names.find(std::string(ev->name));
          if (n != w->names.end()) ++n->second;
        } else {
          for (auto& n : w->names) ++n.second;
        }
      }
      if (ev->mask & IN_IGNORED) {
        w->dead = true;
        w->wd = -1;
        s.byWd.erase(it);
      }
    }
  }
}

// Until this moment (steady clock, ns) no folder is watched: see DeferWatches.
std::atomic<long long> g_watchesFrom{0};

long long SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool WatchesDeferred() {
  const long long from = g_watchesFrom.load(std::memory_order_relaxed);
  return from != 0 && SteadyNs() < from;
}

// A watch on the folder open on fd (null when none can be placed, or while watches are deferred).
std::shared_ptr<Watch> WatchFolder(int fd) {
  if (WatchesDeferred()) return nullptr;
  WatchState& s = Watches();
  std::lock_guard<std::mutex> g(s.mu);
  if (s.fd < 0) {
    if (s.failed) return nullptr;
    s.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (s.fd < 0) {
      s.failed = true;
      return nullptr;
    }
  }
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  const int wd = ::inotify_add_watch(s.fd, proc, kWatchMask);
  if (wd < 0) return nullptr;
  // Events of a watch placed before on the same folder count for it too.
  DrainWatches(s);
  auto it = s.byWd.find(wd);
  if (it != s.byWd.end()) {
    if (auto same = it->second->weak_from_this().lock()) return same;
    s.byWd.erase(it);  // going: its end leaves the watch to the new one
  }
  auto w = std::make_shared<Watch>();
  w->wd = wd;
  w->generation = s.generation;
  s.byWd[wd] = w.get();
  return w;
}

// In a child process after fork: the queue is shared with the parent, so the child lets go
// of its descriptor without touching the watches and makes its own queue when it needs one.
void WatchesForked() {
  WatchState& s = Watches();
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.failed = false;
  ++s.generation;
  s.byWd.clear();
}

// The names of a held folder by their lower-case spelling (the least name of each), as listed
// when the folder's watch had counted `changes` in the queue's `generation` and `overflows`.
struct Listing {
  unsigned generation = 0;
  uint64_t overflows = 0, changes = 0;
  std::unordered_map<std::string, std::string> names;
};

// A folder held open for remembered walks (one descriptor a folder, shared by the walks),
// with its watch.
struct FolderFd {
  int fd = -1;
  std::shared_ptr<Watch> watch;
  std::mutex listingMu;
  std::shared_ptr<const Listing> listing;  // the last listing of the folder, if any
  explicit FolderFd(int f) : fd(f) {}
  ~FolderFd() {
    watch.reset();
    if (fd >= 0) ::close(fd);
  }
  FolderFd(const FolderFd&) = delete;
  FolderFd& operator=(const FolderFd&) = delete;
};

// File systems whose folder times change with every change of their names, kept by this
// kernel (not a network file system's server).
bool LocalTimes(int fd) {
  struct statfs sf;
  if (::fstatfs(fd, &sf) != 0) return false;
  switch (static_cast<unsigned long>(sf.f_type)) {
    case 0xEF53UL:      // ext2/3/4
    case 0x01021994UL:  // tmpfs
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
      return true;
    default:
      return false;
  }
}

}  // namespace

// What a remembered walk found: its folders, and the last name as it was then.
struct Walk {
  bool remembered = false;  // every folder is held and trusted
  std::string base;         // path of the first folder
  struct Dir {
    std::shared_ptr<FolderFd> folder;
    Snap snap;
    uint64_t changes = 0;  // of its watch, before its names were looked at
  };
  std::vector<Dir> dirs;
  bool watched = false;     // every folder is watched (checked by the watches, not by stats)
  bool deferred = false;    // made while no folder was watched yet: walked again once they are
  // The folders above the first, each watched for the name leading down (when `anchored`,
  // the first folder's path is known to name it without a stat of the path).
  struct Above {
    std::shared_ptr<FolderFd> folder;
    std::string name;
    uint64_t changes = 0;
  };
  std::vector<Above> above;
  bool anchored = false;
  unsigned generation = 0;  // of the watches
  uint64_t overflows = 0;
  unsigned shares = 0;      // version of the share table looked at (share paths); 0: none
  bool reached = false;     // the last name's folder is dirs.back()
  bool exists = false;      // the last name names a regular file (not a link) ...
  dev_t dev = 0;            // ... this one
  ino_t ino = 0;
  bool journal = false;     // a rewrite journal lies beside it
  ino_t journalIno = 0;
  // The last name as the path spells it and the path of its folder as the walk found it, when
  // the mapping depends on nothing past that folder but the name (else `last` is empty).
  std::string last, lastFolder;
  bool lastAsSpelled = false;  // the last name is not matched without regard to case
  // A remembered walk that reached the last name and found a file there.
  bool foundFile() const { return remembered && reached && exists; }
};

struct MapEntry {
  Mapped m;
  Walk walk;
};

namespace {

struct WalkCache {
  std::mutex mu;
  std::unordered_map<std::string, std::shared_ptr<const MapEntry>> maps;
  std::map<std::pair<dev_t, ino_t>, std::shared_ptr<FolderFd>> folders;
  // Counts the times the maps were let go, so that a thread's last mappings go with them.
  std::atomic<uint64_t> cleared{0};
  void Clear() {
    maps.clear();
    folders.clear();
    cleared.fetch_add(1);
  }
};

void ForkSeen();

WalkCache& Walks() {
  static WalkCache* c = [] {
    auto* w = new WalkCache;
    // A child process starts without the parent's remembered walks.
    pthread_atfork(
        [] {
          Walks().mu.lock();
          Watches().mu.lock();
        },
        [] {
          Watches().mu.unlock();
          Walks().mu.unlock();
        },
                   [] {
                     Walks().mu.unlock();
                     Watches().mu.unlock();
                     WatchesForked();
                     Walks().Clear();
                     ForkSeen();
                   });
    return w;
  }();
  return *c;
}

// A folder's watch tells its changes (or none can be had, and the folder is checked by stats).
bool Watching(const Watch* w) {
  WatchState& s = Watches();
  std::lock_guard<std::mutex> g(s.mu);
  if (!w) return s.failed;
  return !w->dead && w->generation == s.generation;
}

// A held folder serves another walk while its watch tells its changes, or while watches are
// deferred and it has none (no watch would be placed on it then either): once they are placed,
// a folder held without one is held anew, with a watch.
bool Serves(const FolderFd& f) { return Watching(f.watch.get()) || (!f.watch && WatchesDeferred()); }

// The folder held for an open descriptor: one already held for the same folder, or this one.
std::shared_ptr<FolderFd> HoldFolder(int fd, const struct stat& st) {
  WalkCache& c = Walks();
  std::lock_guard<std::mutex> g(c.mu);
  auto key = std::make_pair(st.st_dev, st.st_ino);
  auto it = c.folders.find(key);
  if (it != c.folders.end() && Serves(*it->second)) {
    ::close(fd);
    return it->second;
  }
  if (c.folders.size() >= kMaxFolders) c.Clear();
  // A folder held before whose watch was dropped is held anew, with a new watch (the walks
  // that hold the old one count it as changed).
  auto f = std::make_shared<FolderFd>(fd);
  f->watch = WatchFolder(fd);
  c.folders[key] = f;
  return f;
}

// The folder held for a folder of this identity, when one is (its descriptor keeps the folder,
// so no other folder can have the identity meanwhile); null when none is held that serves.
std::shared_ptr<FolderFd> HeldFolder(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return nullptr;
  WalkCache& c = Walks();
  std::lock_guard<std::mutex> g(c.mu);
  auto it = c.folders.find(std::make_pair(st.st_dev, st.st_ino));
  if (it == c.folders.end() || !Serves(*it->second)) return nullptr;
  return it->second;
}

// The folder held for a descriptor just opened on a folder of a local file system (closed and
// null when it is none); `st` gets what the descriptor found.
std::shared_ptr<FolderFd> HoldOpened(int fd, struct stat& st) {
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || !LocalTimes(fd)) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return HoldFolder(fd, st);
}

// True when no event came for the walk's folders since it looked at them (nor for the names
// leading down to its first folder, when it is anchored).
// `s` is locked and drained; `lastToo` false leaves out the events of the walk's last folder
// (its watch must still be in place).
bool NoEventsSince(const WatchState& s, const Walk& w, bool lastToo) {
  if (s.overflows != w.overflows) return false;
  for (size_t i = 0; i < w.dirs.size(); ++i) {
    const Watch* watch = w.dirs[i].folder->watch.get();
    if (!watch || watch->dead || watch->generation != s.generation) return false;
    if ((lastToo || i + 1 < w.dirs.size()) && watch->changes != w.dirs[i].changes) return false;
  }
  if (w.anchored) {
    for (const Walk::Above& a : w.above) {
      const Watch* watch = a.folder->watch.get();
      if (!watch || watch->dead || watch->generation != s.generation) return false;
      auto n = watch->names.find(a.name);
      if (n == watch->names.end() || n->second != a.changes) return false;
    }
  }
  return true;
}

bool Unchanged(const Walk& w) {
  WatchState& s = Watches();
  std::lock_guard<std::mutex> g(s.mu);
  if (s.generation != w.generation) return false;
  DrainWatches(s);
  return NoEventsSince(s, w, true);
}

// Looks for the journal beside the file `name` of the folder open on dfd (see JournalOf) and
// records it in the walk; false when whether there is one cannot be told.
bool NoteJournal(int dfd, const std::string& name, Walk& w) {
  const std::string j = "." + name + ".~rw";
  struct stat st;
  if (::fstatat(dfd, j.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    w.journal = true;
    w.journalIno = st.st_ino;
    return true;
  }
  return errno == ENOENT;
}

// Watches the folders above `base` (an absolute path), each for the name leading down to it,
// before that name is looked at; `dev`/`ino` get the identity of the folder the names lead to.
// False when a name is no folder (a link on the way: the path is then checked by a stat).
bool WatchAbove(const std::string& base, Walk& w, dev_t& dev, ino_t& ino) {
  // While watches are deferred no folder above has one.
  if (base.empty() || base[0] != '/' || WatchesDeferred()) return false;
  std::vector<std::string> names;
  for (const std::string& c : SplitComponents(base)) {
    if (c == "." || c == "..") return false;
    names.push_back(c);
  }
  struct stat st;
  std::shared_ptr<FolderFd> f;
  if (::stat("/", &st) == 0) f = HeldFolder(st);
  if (!f) f = HoldOpened(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), st);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!f) return false;
    {
      WatchState& ws = Watches();
      std::lock_guard<std::mutex> g(ws.mu);
      Watch* watch = f->watch.get();
      if (!watch || watch->dead || watch->generation != ws.generation) return false;
      w.above.push_back(Walk::Above{f, names[i], watch->names[names[i]]});
    }
    // The name is looked at after its watch's count was taken: a change after it is an event.
    if (::fstatat(f->fd, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (i + 1 == names.size()) break;
    std::shared_ptr<FolderFd> next = HeldFolder(st);
    f = next ? std::move(next) : HoldOpened(::openat(f->fd, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), st);
  }
  dev = st.st_dev;
  ino = st.st_ino;
  return true;
}

// True when the walk's folders are as they were: the walk would give what it gave.
bool Fresh(const Walk& w) {
  if (!w.remembered || w.dirs.empty()) return false;
  if (w.deferred && !WatchesDeferred()) return false;
  struct stat st;
  if (!(w.watched && w.anchored) &&
      (::stat(w.base.c_str(), &st) != 0 || st.st_dev != w.dirs[0].snap.dev || st.st_ino != w.dirs[0].snap.ino))
    return false;
  if (w.watched) {
    if (!Unchanged(w)) return false;
  } else {
    for (const Walk::Dir& d : w.dirs)
      if (::fstat(d.folder->fd, &st) != 0 || !SameSnap(SnapOf(st), d.snap)) return false;
  }
  return w.shares == 0 || ShareTableVersion() == w.shares;
}

// The least name of a held folder whose lower-case spelling is `want` ("" when none): from the
// folder's last listing when the folder's watch counted no change since (`changes` is its count
// taken by the walk before it looked at the folder's names), else from a listing made now.
std::string CaseMatch(FolderFd& f, uint64_t changes, const Walk& w, const std::string& want) {
  std::shared_ptr<const Listing> l;
  {
    std::lock_guard<std::mutex> g(f.listingMu);
    l = f.listing;
  }
  if (!l || l->changes != changes || l->generation != w.generation || l->overflows != w.overflows) {
    auto made = std::make_shared<Listing>();
    made->generation = w.generation;
    made->overflows = w.overflows;
    made->changes = changes;
    const int lfd = ::openat(f.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = lfd >= 0 ? ::fdopendir(lfd) : nullptr;
    if (!d) {
      if (lfd >= 0) ::close(lfd);
      return {};
    }
    while (const struct dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      auto [it, fresh] = made->names.emplace(Lower(name), name);
      if (!fresh && name < it->second) it->second = name;
    }
    ::closedir(d);
    l = made;
    std::lock_guard<std::mutex> g(f.listingMu);
    f.listing = std::move(made);
  }
  auto it = l->names.find(want);
  return it == l->names.end() ? std::string() : it->second;
}

// Joins comps under base, matching existing names without regard to case (the first
// `literal` are taken as spelled); `anchorAt` components in, `anchor` gets the path so far.
// When `w` is given, the walk is recorded in it (remembered when it may be).
fs::path Resolve(const fs::path& base, const std::vector<std::string>& comps, size_t literal, size_t anchorAt,
                 fs::path* anchor, Walk* w) {
  std::string cur = base.native();
  bool missing = false, remember = w != nullptr;
  struct timespec began {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
  struct stat st;
  int dfd = -1;
  // `held`: the folder already held for the identity in st, which the caller just looked at;
  // else `fd`, a descriptor just opened on it.
  auto snapshot = [&](int fd, std::shared_ptr<FolderFd> held = nullptr) {
    // The folder is looked at before any of its names.
    std::shared_ptr<FolderFd> f = held ? std::move(held) : HoldOpened(fd, st);
    if (!f) {
      remember = false;
      dfd = -1;
      return;
    }
    const Snap s = SnapOf(st);
    dfd = f->fd;
    Walk::Dir d{std::move(f), s, 0};
    {
      // The watch's count before the names are looked at: a change after it is an event.
      WatchState& ws = Watches();
      std::lock_guard<std::mutex> g(ws.mu);
      const Watch* watch = d.folder->watch.get();
      if (watch && !watch->dead && watch->generation == ws.generation && w->generation == ws.generation &&
          w->overflows == ws.overflows) {
        d.changes = watch->changes;
      } else {
        w->watched = false;
      }
    }
    w->dirs.push_back(std::move(d));
  };
  if (remember) {
    w->base = cur;
    w->deferred = WatchesDeferred();
    {
      WatchState& ws = Watches();
      std::lock_guard<std::mutex> g(ws.mu);
      DrainWatches(ws);
      w->watched = true;
      w->generation = ws.generation;
      w->overflows = ws.overflows;
    }
    dev_t baseDev = 0;
    ino_t baseIno = 0;
    const bool above = WatchAbove(cur, *w, baseDev, baseIno);
    std::shared_ptr<FolderFd> held;
    if (::stat(cur.c_str(), &st) == 0) held = HeldFolder(st);
    if (held) snapshot(-1, std::move(held));
    else snapshot(::open(cur.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Anchored when the names above led to the very folder the walk starts from.
    w->anchored = above && !w->dirs.empty() && w->dirs[0].snap.dev == baseDev && w->dirs[0].snap.ino == baseIno;
  }
  for (size_t i = 0; i < comps.size(); ++i) {
    if (i == anchorAt && anchor) *anchor = fs::path(cur);
    const std::string& c = comps[i];
    const size_t parent = cur.size();
    if (!cur.empty() && cur.back() != '/') cur += '/';
    const size_t name = cur.size();
    cur += c;
    if (missing) continue;
    const bool last = i + 1 == comps.size();
    if (last && w && (!anchor || anchorAt < comps.size())) {
      w->last = c;
      w->lastFolder = cur.substr(0, parent);
      w->lastAsSpelled = i < literal;
    }
    bool found = remember ? ::fstatat(dfd, c.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 : ::lstat(cur.c_str(), &st) == 0;
    if (!found && i >= literal) {
      std::string want = Lower(c);
      std::string best;
      std::error_code ec;
      const fs::path dir(cur.substr(0, parent));
      if (remember && w->watched && !w->dirs.empty()) {
        // The folder held and watched: its listing serves while no name of it changed.
        best = CaseMatch(*w->dirs.back().folder, w->dirs.back().changes, *w, want);
      } else if (fs::is_directory(dir, ec)) {
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
          std::string f = it->path().filename().string();
          if (Lower(f) == want && (best.empty() || f < best)) best = f;
        }
      }
      if (!best.empty()) {
        cur.resize(name);
        cur += best;
        found = remember ? ::fstatat(dfd, best.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 : ::lstat(cur.c_str(), &st) == 0;
        if (!found) remember = false;  // gone meanwhile: named as found, not remembered
        found = true;
      }
    }
    if (!found) {
      missing = true;
      if (remember && last) w->reached = true;
      continue;
    }
    if (!remember) continue;
    if (last) {
      w->reached = true;
      w->exists = S_ISREG(st.st_mode);
      w->dev = st.st_dev;
      w->ino = st.st_ino;
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) remember = false;  // a link, or no file
    } else if (S_ISDIR(st.st_mode)) {
      if (std::shared_ptr<FolderFd> held = HeldFolder(st)) snapshot(-1, std::move(held));
      else snapshot(::openat(dfd, cur.c_str() + name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    } else if (S_ISLNK(st.st_mode)) {
      remember = false;  // the rest is walked by path, through the link
    } else {
      missing = true;  // a file where a folder should be: nothing below it
    }
  }
  if (comps.size() <= anchorAt && anchor) *anchor = fs::path(cur);
  if (remember && w->reached && !comps.empty()) {
    if (!NoteJournal(dfd, cur.substr(cur.rfind('/') + 1), *w)) remember = false;
  }
  if (remember && !w->watched) {
    // Folders that are not all watched are trusted by their times once these have settled.
    const long long before = Ns(began) - g_trustMarginNs.load(std::memory_order_relaxed);
    for (const Walk::Dir& d : w->dirs)
      if (Ns(d.snap.mtime) >= before || Ns(d.snap.ctime) >= before) remember = false;
  }
  if (w) w->remembered = remember && !w->dirs.empty();
  return fs::path(std::move(cur));
}

// A remembered walk whose folders are all as they were but the last one (a name made, removed
// or renamed in it, as a loop over the files of one folder does): the walk again from that
// folder on, its last name looked at as Resolve looks at it (the folder's names taken from a
// listing made after the change when the name is spelled otherwise). The folders above are
// checked as Fresh checks them, the last one is the very folder held (moved, removed or
// replaced, it changes the folder above). Null when more changed or the walk is not one
// that can be taken up so: it is then made whole again.
std::shared_ptr<MapEntry> RewalkLastName(const MapEntry& old) {
  const Walk& o = old.walk;
  if (!o.remembered || !o.watched || !o.anchored || !o.reached || o.dirs.empty() || o.last.empty()) return nullptr;
  if (o.shares != 0 && ShareTableVersion() != o.shares) return nullptr;
  auto e = std::make_shared<MapEntry>(old);
  Walk& w = e->walk;
  {
    WatchState& s = Watches();
    std::lock_guard<std::mutex> g(s.mu);
    if (s.generation != w.generation) return nullptr;
    DrainWatches(s);
    if (!NoEventsSince(s, w, false)) return nullptr;
    // The last folder's count before its names are looked at: a change after it is an event.
    w.dirs.back().changes = w.dirs.back().folder->watch->changes;
  }
  FolderFd& folder = *w.dirs.back().folder;
  w.exists = false;
  w.dev = 0;
  w.ino = 0;
  w.journal = false;
  w.journalIno = 0;
  bool remember = true;
  std::string cur = w.lastFolder;
  if (!cur.empty() && cur.back() != '/') cur += '/';
  const size_t name = cur.size();
  cur += w.last;
  struct stat st;
  bool found = ::fstatat(folder.fd, w.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!found && !w.lastAsSpelled) {
    const std::string best = CaseMatch(folder, w.dirs.back().changes, w, Lower(w.last));
    if (!best.empty()) {
      cur.resize(name);
      cur += best;
      found = ::fstatat(folder.fd, best.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      if (!found) remember = false;  // gone meanwhile: named as found, not remembered
      found = true;
    }
  }
  if (found && remember) {
    w.exists = S_ISREG(st.st_mode);
    w.dev = st.st_dev;
    w.ino = st.st_ino;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) remember = false;  // a link, or no file
  }
  if (remember && !NoteJournal(folder.fd, cur.substr(name), w)) remember = false;
  w.remembered = remember;
  e->m.local = fs::path(std::move(cur));
  return e;
}

// Locks this process holds through RecordFile::Hold, by file identity. Calls of this
// process on a file it holds skip the lock test.
struct HeldFiles {
  std::mutex mu;
  std::map<std::pair<dev_t, ino_t>, int> count;
};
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

// Open file descriptor closed on scope exit.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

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
    ssize_t w = ::pwritev(fd, from, parts, off);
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

// --- rewrites in place across a page -----------------------------------------------------
//
// The kernel copies a write into the file a page at a time, and a kill that arrives meanwhile
// ends the write at a page boundary: a record rewritten in place across a 4 KiB boundary would
// be new up to the boundary and old after it. Such a rewrite goes through a journal beside
// the file, "." + name + ".~rw": the new bytes with their place, the file's identity and a
// check sum, written before the file is touched and removed after. The writer holds the file
// alone (exclusive lock) for the journal's life, so a journal that a caller holding any lock
// finds was left by a writer that was killed; it is replayed (the rewrite done again) before
// the file is used, or dropped when it is cut short or belongs to another file.

constexpr off_t kPage = 4096;
// Batches of at least this many records inside the file are copied through a mapping.
constexpr size_t kMappedBatch = 32;
constexpr char kJournalMagic[8] = {'d', 'l', 'r', 'w', 'j', 'n', 'l', '2'};
// The first layout, the same but for its check sum (Fnv64 over the table and the bytes in one
// run), as a writer of an earlier build may have left it: still replayed.
constexpr char kJournalMagic1[8] = {'d', 'l', 'r', 'w', 'j', 'n', 'l', '1'};
constexpr size_t kJournalHeader = 8 + 6 * 8;  // then 16 bytes a stretch, then the bytes

// Every open looks for one, so the name is built in one string.
fs::path JournalOf(const fs::path& p) {
  const std::string& s = p.native();
  const size_t slash = s.rfind('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  std::string j;
  j.reserve(s.size() + 5);
  j.append(s, 0, name).append(1, '.').append(s, name, std::string::npos).append(".~rw");
  return fs::path(std::move(j));
}

// A write of [off, off + n) that lies across a page boundary: a kill can end it between the
// kernel's copies of its pages.
bool SpansPage(off_t off, size_t n) { return n > 0 && off / kPage != (off + static_cast<off_t>(n) - 1) / kPage; }

// A write of [off, off + n) that changes bytes the file holds across a page boundary.
bool NeedsJournal(off_t off, size_t n, long long size) { return off < size && SpansPage(off, n); }

// Check sum of the journal: FNV-1a over 8-byte words, then the bytes left.
uint64_t Fnv64(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h ^= w;
    h *= 1099511628211ull;
  }
  for (; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

void Put64(std::string& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void Store64(uint8_t* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xff);
}

uint64_t Get64(const std::string& b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

// One stretch of bytes written in place (the record handle's rewrites hand them on).
struct Extent {
  off_t off;
  const uint8_t* p;
  size_t n;
};

namespace {

// Journal: magic, file device and inode, file length before, number of stretches, their bytes
// in all, check sum; then offset and length of each stretch; then their bytes. The sum is
// Fnv64Lanes over the table and the bytes, from Fnv64 of the fields before it.
//
// Fnv64Lanes: four FNV-1a runs over the words of each 32-byte block (word k of a block goes to
// run k), folded into one, then the bytes of an incomplete last block as Fnv64 takes them.
// The runs do not wait on each other's multiplications: a journal of megabytes is summed
// about four times as fast as by one run. Bytes may come in pieces: the sum is the same as
// over their concatenation.
class Fnv64Lanes {
 public:
  explicit Fnv64Lanes(uint64_t h) : h_(h) {
    for (uint64_t k = 0; k < 4; ++k) lane_[k] = (h ^ k) * kPrime;
  }
  void Add(const uint8_t* p, size_t n) {
    if (pending_ > 0) {
      const size_t take = std::min(n, sizeof block_ - pending_);
      std::memcpy(block_ + pending_, p, take);
      pending_ += take;
      p += take;
      n -= take;
      if (pending_ < sizeof block_) return;
      Blocks(block_, 1);
      pending_ = 0;
    }
    Blocks(p, n / 32);
    pending_ = n % 32;
    std::memcpy(block_, p + n / 32 * 32, pending_);
  }
  uint64_t Sum() const {
    uint64_t h = h_;
    for (uint64_t l : lane_) {
      h ^= l;
      h *= kPrime;
    }
    return Fnv64(block_, pending_, h);
  }

 private:
  static constexpr uint64_t kPrime = 1099511628211ull;
  void Blocks(const uint8_t* p, size_t blocks) {
    uint64_t a = lane_[0], b = lane_[1], c = lane_[2], d = lane_[3];
    for (size_t i = 0; i < blocks; ++i, p += 32) {
      uint64_t w[4];
      std::memcpy(w, p, 32);
      a = (a ^ w[0]) * kPrime;
      b = (b ^ w[1]) * kPrime;
      c = (c ^ w[2]) * kPrime;
      d = (d ^ w[3]) * kPrime;
    }
    lane_[0] = a;
    lane_[1] = b;
    lane_[2] = c;
    lane_[3] = d;
  }
  uint64_t h_;
  uint64_t lane_[4];
  uint8_t block_[32] = {};
  size_t pending_ = 0;
};

// A journal's header: the file's identity and its length before the rewrite, the number of
// stretches and of their bytes, and room for the check sum (at kJournalHeader - 8).
std::string JournalHead(const struct stat& st, long long size, size_t stretches, size_t total) {
  std::string head(kJournalMagic, sizeof kJournalMagic);
  Put64(head, st.st_dev);
  Put64(head, st.st_ino);
  Put64(head, static_cast<uint64_t>(size));
  Put64(head, stretches);
  Put64(head, total);
  Put64(head, 0);
  return head;
}

// The journal: the header with the file's identity, its length before the rewrite, the
// stretches and the check sum, the table of stretches, then their bytes, written by one call
// straight from the caller's memory (no copy of them, which for a whole-store rewrite would be
// as large as the store).
// `kept`: an empty journal held open (a kept record file's), written in place of a new one.
bool WriteJournal(int fd, const fs::path& path, const std::vector<Extent>& ext, long long size, int kept = -1,
                  bool keptEmpty = false) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  size_t total = 0;
  for (const Extent& e : ext) total += e.n;
  std::string head = JournalHead(st, size, ext.size(), total);
  head.resize(kJournalHeader + 16 * ext.size());
  auto* hb = reinterpret_cast<uint8_t*>(head.data());
  for (size_t i = 0; i < ext.size(); ++i) {
    Store64(hb + kJournalHeader + 16 * i, static_cast<uint64_t>(ext[i].off));
    Store64(hb + kJournalHeader + 16 * i + 8, ext[i].n);
  }
  Fnv64Lanes sum(Fnv64(hb, kJournalHeader - 8));
  sum.Add(hb + kJournalHeader, head.size() - kJournalHeader);
  std::vector<iovec> pieces;
  pieces.reserve(1 + ext.size());
  pieces.push_back(iovec{hb, head.size()});
  for (const Extent& e : ext) {
    sum.Add(e.p, e.n);
    pieces.push_back(iovec{const_cast<uint8_t*>(e.p), e.n});
  }
  Store64(hb + kJournalHeader - 8, sum.Sum());
  const fs::path jp = JournalOf(path);
  int jfd = kept >= 0 ? kept : ::open(jp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (jfd < 0) return false;
  // A kept journal is emptied first unless it is (its truncation is dearer than a look).
  if (kept >= 0 && !keptEmpty) {
    struct stat js;
    if ((::fstat(jfd, &js) != 0 || js.st_size != 0) && ::ftruncate(jfd, 0) != 0) return false;
  }
  bool ok = WritePiecesAt(jfd, pieces.data(), pieces.size(), 0);
  if (kept >= 0) {
    if (!ok && ::ftruncate(jfd, 0) != 0) ::unlink(jp.c_str());
    return ok;
  }
  ok = ::close(jfd) == 0 && ok;
  if (!ok) ::unlink(jp.c_str());
  return ok;
}

bool KeptJournal(dev_t dev, ino_t ino);

// A journal that a loop of this process keeps open stays, emptied (its folder unchanged).
void DropJournal(const fs::path& path) {
  const fs::path jp = JournalOf(path);
  struct stat js;
  if (::lstat(jp.c_str(), &js) == 0 && S_ISREG(js.st_mode) && KeptJournal(js.st_dev, js.st_ino) &&
      ::truncate(jp.c_str(), 0) == 0)
    return;
  ::unlink(jp.c_str());
}

// A journal of one record, kept in a mapping and rewritten before each record of a batch is
// copied into the file, for a batch whose records need only be whole after a kill: the copy
// under way when a kill comes is the only record that can be half new, and its journal is
// complete by then. A kill while the journal is rewritten leaves it failing its check sum
// (it is dropped), with the record it was being rewritten for not yet touched. Its layout is
// WriteJournal's of one stretch, replayed the same way.
class RecordJournal {
 public:
  RecordJournal(const fs::path& path, size_t len) : path_(path), len_(len) {}
  RecordJournal(const RecordJournal&) = delete;
  RecordJournal& operator=(const RecordJournal&) = delete;
  ~RecordJournal() { Unmap(); }
  // Makes the journal for the first record (n bytes at off of the file open on fd, `size`
  // long). False when it could not be made; then no journal is left.
  bool Start(int fd, long long size, off_t off, const uint8_t* p) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    std::string head = JournalHead(st, size, 1, len_);
    prefix_ = Fnv64(reinterpret_cast<const uint8_t*>(head.data()), kJournalHeader - 8);
    Put64(head, static_cast<uint64_t>(off));
    Put64(head, len_);
    head.append(reinterpret_cast<const char*>(p), len_);
    auto* b = reinterpret_cast<uint8_t*>(head.data());
    Fnv64Lanes sum(prefix_);
    sum.Add(b + kJournalHeader, 16 + len_);
    Store64(b + kJournalHeader - 8, sum.Sum());
    const fs::path jp = JournalOf(path_);
    const int jfd = ::open(jp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (jfd < 0) return false;
    bool ok = WriteAllAt(jfd, b, head.size(), 0);
    if (ok) {
      void* m = ::mmap(nullptr, head.size(), PROT_READ | PROT_WRITE, MAP_SHARED, jfd, 0);
      ok = m != MAP_FAILED;
      if (ok) map_ = static_cast<uint8_t*>(m);
    }
    ok = ::close(jfd) == 0 && ok;
    if (!ok) {
      Unmap();
      ::unlink(jp.c_str());
    }
    return ok;
  }
  // The journal rewritten for the record at off: its place, its bytes, then the sum over
  // them, all before the caller's copy of the record begins.
  void Put(off_t off, const uint8_t* p) {
    Store64(map_ + kJournalHeader, static_cast<uint64_t>(off));
    std::memcpy(map_ + kJournalHeader + 16, p, len_);
    // Summed from the caller's bytes, not read back from the stores just made.
    Fnv64Lanes sum(prefix_);
    sum.Add(map_ + kJournalHeader, 16);
    sum.Add(p, len_);
    Store64(map_ + kJournalHeader - 8, sum.Sum());
    // A kill stops the program between two instructions: what memory shows then follows
    // program order, which only the compiler could change.
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  // After the last copy: the journal goes.
  void Finish() {
    Unmap();
    DropJournal(path_);
  }

 private:
  void Unmap() {
    if (map_) ::munmap(map_, kJournalHeader + 16 + len_);
    map_ = nullptr;
  }
  const fs::path& path_;
  size_t len_;
  uint64_t prefix_ = 0;  // check sum of the header's fields before the sum
  uint8_t* map_ = nullptr;
};

// Writes n bytes at off in place through the journal. The caller holds the file exclusively.
// A failed write in place keeps the journal: the next call on the file completes it.
int LoopJournal(const fs::path& path);

bool JournaledWrite(int fd, const fs::path& path, const uint8_t* p, size_t n, off_t off, long long size) {
  if (!WriteJournal(fd, path, {Extent{off, p, n}}, size, LoopJournal(path))) return false;
  if (!WriteAllAt(fd, p, n, off)) return false;
  DropJournal(path);
  return true;
}

// Replays or drops the journal `jp` of the file open on fd; the caller holds the file
// exclusively. False when a valid journal could not be replayed (it is kept).
bool ApplyJournal(int fd, const fs::path& path, const fs::path& jp) {
  std::string j;
  {
    Fd jfd(::open(jp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!jfd.ok()) return errno == ENOENT;
    struct stat js;
    if (fstat(jfd.get(), &js) != 0) return false;
    if (S_ISREG(js.st_mode) && js.st_size <= (1ll << 30)) {
      j.resize(static_cast<size_t>(js.st_size));
      size_t got = 0;
      if (!ReadAllAt(jfd.get(), reinterpret_cast<uint8_t*>(j.data()), j.size(), 0, got)) return false;
      j.resize(got);
    }
  }
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(j.data());
  const bool first = j.size() >= kJournalHeader && std::memcmp(j.data(), kJournalMagic1, sizeof kJournalMagic1) == 0;
  bool valid = first || (j.size() >= kJournalHeader && std::memcmp(j.data(), kJournalMagic, sizeof kJournalMagic) == 0);
  std::vector<Extent> ext;
  if (valid) {
    const uint64_t dev = Get64(j, 8), ino = Get64(j, 16), before = Get64(j, 24), count = Get64(j, 32),
                   total = Get64(j, 40), sum = Get64(j, 48);
    const uint64_t room = j.size() - kJournalHeader;
    auto expected = [&] {
      const uint64_t h = Fnv64(b, kJournalHeader - 8);
      if (first) return Fnv64(b + kJournalHeader, room, h);
      Fnv64Lanes lanes(h);
      lanes.Add(b + kJournalHeader, room);
      return lanes.Sum();
    };
    valid = count <= room / 16 && total == room - 16 * count && sum == expected() &&
            dev == static_cast<uint64_t>(st.st_dev) && ino == static_cast<uint64_t>(st.st_ino);
    uint64_t end = before, at = kJournalHeader + 16 * count, sumN = 0;
    for (uint64_t i = 0; valid && i < count; ++i) {
      const uint64_t off = Get64(j, kJournalHeader + 16 * i), n = Get64(j, kJournalHeader + 16 * i + 8);
      sumN += n;
      valid = n <= total && sumN <= total && off <= (1ull << 62);
      if (!valid) break;
      ext.push_back(Extent{static_cast<off_t>(off), b + at, static_cast<size_t>(n)});
      at += n;
      end = std::max(end, off + n);
    }
    // The file is as the writer found it, or longer by what its writes under way added.
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    valid = valid && sumN == total && size >= before && size <= end;
    if (valid) {
      // The descriptor may be read-only: write through one of our own on the same file.
      Fd w(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
      if (!w.ok() || !SameFile(w.get(), path) || !SameFile(fd, path)) return false;
      for (const Extent& e : ext)
        if (!WriteAllAt(w.get(), e.p, e.n, e.off)) return false;
    }
  }
  ::unlink(jp.c_str());
  return true;
}

// After the lock of a call (lockOp, or none when this process holds the file): a journal left
// by a killed writer is replayed first. The lock is made exclusive for the replay and given
// back as it was. False when the call must fail (the lock could not be had again).
bool Settle(int fd, const fs::path& path, int lockOp, bool locked) {
  const fs::path jp = JournalOf(path);
  struct stat js;
  if (::lstat(jp.c_str(), &js) != 0) return true;
  // An empty journal holds no rewrite: one that a loop of this process keeps open between
  // its rewrites stays; another (a writer killed before its first byte, or a loop of another
  // program) goes when the file can be had alone.
  const bool empty = S_ISREG(js.st_mode) && js.st_size == 0;
  if (empty && KeptJournal(js.st_dev, js.st_ino)) return true;
  const bool convert = locked && lockOp != LOCK_EX;
  if (convert && !TakeLock(fd, LOCK_EX)) {
    // Another call holds the file too; it replays the journal when this one cannot.
    return TakeLock(fd, lockOp) && (empty || ::lstat(jp.c_str(), &js) != 0);
  }
  ApplyJournal(fd, path, jp);
  return !convert || TakeLock(fd, lockOp);
}

// Opens a file for one call and locks it (shared, or exclusive for a call that counts and
// writes). A lock of another program fails the call. After the lock the path must still name
// the file held: a program that replaced the file meanwhile (a queue compaction renaming a
// new queue over it) leaves the descriptor on the old, unlinked file, which is then dropped
// and the path opened again. `err` gets errno on failure.
bool OpenFileWithin(int fd, const fs::path& p);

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
int OpenChecked(const fs::path& p, int flags, int& err, bool defer = false, bool* madeOut = nullptr) {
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
  if (writing && !defer && !OpenFileWithin(fd, p)) {
    if (made) ::unlink(p.c_str());
    ::close(fd);
    err = EACCES;
    return -1;
  }
  return fd;
}

//
// With the walk that mapped the path: when the file opened is the one the walk found and the
// walk's folders are still as they were after the lock, the path names the file held, the file
// lies within the data root or its share, and a journal lies beside it only if the walk saw one.
// `stale`: the walk was taken unchecked; when it does not hold (the file opened is not the
// one it found, or its folders changed), nothing is opened and *stale is set, for the caller
// to map the path again.
int OpenForCall(const fs::path& p, int flags, int& err, int lockOp = LOCK_SH, bool* lockedOut = nullptr,
                struct stat* stOut = nullptr, const Walk* w = nullptr, bool* stale = nullptr) {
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
      if (made && known && writing && !OpenFileWithin(fd, p)) ::unlink(p.c_str());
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
      if (made) ::unlink(p.c_str());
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
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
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

// A file replaced or deleted of at least this size has its blocks freed off the caller's way.
constexpr off_t kFreedApart = 1 << 20;

// A descriptor on the file at `local` when it is a large file about to lose its name (-1 for
// any other): kept open over the rename or unlink and handed to CloseApart, it has the kernel
// free the file's blocks and cached pages at that last close, on the closing thread, instead
// of inside the call that took the name away.
int OpenToFreeApart(const fs::path& local) {
  struct stat st;
  if (::lstat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kFreedApart) return -1;
  return ::open(local.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

// A flushed scratch copy renamed over its file; a rewrite journal that a killed writer left
// belongs to the file replaced. The scratch copy goes when the rename fails.
bool RenameOver(const fs::path& tmp, const fs::path& local) {
  const int old = OpenToFreeApart(local);
  if (::rename(tmp.c_str(), local.c_str()) != 0) {
    if (old >= 0) ::close(old);
    ::unlink(tmp.c_str());
    return false;
  }
  if (old >= 0) CloseApart(old);
  ::unlink(JournalOf(local).c_str());
  return true;
}

void FlushFolder(const fs::path& dir) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

bool ReplaceLocal(const fs::path& local, std::string_view bytes,
                  const std::function<bool(const FileId&)>& beforeRename = {}) {
  fs::path tmp;
  int fd = OpenScratch(local, tmp);
  if (fd < 0) return false;
  bool ok = WriteAllAt(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0) &&
            ::fsync(fd) == 0;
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
    ::unlink(tmp.c_str());
    return false;
  }
  if (!RenameOver(tmp, local)) return false;
  FlushFolder(FolderOf(local));
  return true;
}

void FlushAllGathered();

std::shared_ptr<const MapEntry> MapEntryOf(std::string_view winPath, bool unchecked = false);

// The mapping usable for this call (its path mapped and reachable), or null. A whole-file
// operation comes after the record writes this thread's loop gathered.
std::shared_ptr<const MapEntry> ReachableEntry(std::string_view winPath) {
  FlushAllGathered();
  std::shared_ptr<const MapEntry> e = MapEntryOf(winPath);
  if (e->m.local.empty() || !e->m.reachable()) return nullptr;
  return e;
}

// Mapped path usable for this call, or empty.
fs::path Usable(std::string_view winPath) {
  const std::shared_ptr<const MapEntry> e = ReachableEntry(winPath);
  return e ? e->m.local : fs::path();
}

}  // namespace

void EndAfterWriting(long long bytes) { g_writeBudget.store(bytes); }

void DeferWatches(int ms) { g_watchesFrom.store(ms > 0 ? SteadyNs() + 1'000'000LL * ms : 0); }

void TrustFoldersAtOnce(bool on) { g_trustMarginNs.store(on ? -1'000'000'000'000LL : 10'000'000); }

// --- root and mapping --------------------------------------------------------------

fs::path Root() {
  if (!RootOverride().empty()) return RootOverride();
  if (const char* r = std::getenv("DYELAB_ROOT"); r && *r) return fs::path(r);
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "dyelab";
}

void SetRoot(const fs::path& root) { RootOverride() = root; }

bool Mapped::reachable() const {
  if (local.empty()) return false;
  if (!share) return true;
  std::error_code ec;
  return fs::is_directory(anchor, ec);
}

namespace {

// The last paths a thread mapped, as the calls spelled them, with the root they were mapped
// under: a loop calling on a few files finds its entry without building the key again.
struct LastMapping {
  std::string win, root;
  uint64_t cleared = 0;
  std::shared_ptr<const MapEntry> entry;
};
constexpr size_t kLastMappings = 4;
thread_local std::array<LastMapping, kLastMappings> t_lastMappings;
thread_local size_t t_lastMappingNext = 0;

// The root the mappings are made under, when it is at hand without building a path.
std::string_view RootSpelled() {
  if (!RootOverride().empty()) return RootOverride().native();
  const char* r = std::getenv("DYELAB_ROOT");
  return r ? std::string_view(r) : std::string_view();
}

bool UsableEntry(const MapEntry& e, bool unchecked) {
  // Unchecked, a walk is given only when it found the file (the call's open checks it then).
  return (unchecked && e.walk.reached && e.walk.exists) || Fresh(e.walk);
}

// Maps a path, with the walk that found it; a walk remembered for the same path and root is
// used while its folders are as they were.
// `unchecked`: a remembered walk is given without looking at its folders (a kept call looks
// at them under its lock).
std::shared_ptr<const MapEntry> MapEntryOf(std::string_view winPath, bool unchecked) {
  const std::string_view rootNow = RootSpelled();
  const uint64_t clearedNow = Walks().cleared.load(std::memory_order_relaxed);
  if (!rootNow.empty()) {
    for (LastMapping& l : t_lastMappings)
      if (l.entry && l.cleared == clearedNow && l.win == winPath && l.root == rootNow) {
        if (UsableEntry(*l.entry, unchecked)) return l.entry;
        l.entry.reset();
        break;
      }
  }
  auto remember = [&](std::shared_ptr<const MapEntry> e) {
    if (!rootNow.empty() && e->walk.remembered) {
      LastMapping& l = t_lastMappings[t_lastMappingNext++ % kLastMappings];
      l.win.assign(winPath);
      l.root.assign(rootNow);
      l.cleared = clearedNow;
      l.entry = e;
    }
    return e;
  };
  std::string s = text::Trim(winPath);
  if (s.empty()) return std::make_shared<MapEntry>();
  std::replace(s.begin(), s.end(), '/', '\\');
  // The root set by the program is not copied for the key (a path copies its components).
  const fs::path& set = RootOverride();
  const fs::path env = set.empty() ? Root() : fs::path();
  const fs::path& root = set.empty() ? env : set;
  std::string key = root.native();
  key.push_back('\0');
  key += s;
  WalkCache& cache = Walks();
  std::shared_ptr<const MapEntry> known;
  {
    std::lock_guard<std::mutex> g(cache.mu);
    auto it = cache.maps.find(key);
    if (it != cache.maps.end()) known = it->second;
  }
  if (known && UsableEntry(*known, unchecked)) return remember(known);
  if (known) {
    if (std::shared_ptr<MapEntry> again = RewalkLastName(*known)) {
      if (again->walk.remembered) {
        std::lock_guard<std::mutex> g(cache.mu);
        cache.maps[key] = again;
      }
      return remember(again);
    }
  }
  auto e = std::make_shared<MapEntry>();
  Mapped& m = e->m;
  std::vector<std::string> rest;
  Walk& w = e->walk;
  if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
    std::vector<std::string> parts = SplitComponents(s.substr(2));
    if (parts.size() < 2) return e;
    for (int i = 0; i < 2; ++i)
      if (parts[i] == "." || parts[i] == "..") return e;
    m.share = true;
    rest.assign(parts.begin() + 2, parts.end());
    if (!Normalise(rest)) return e;
    fs::path folder;
    if (LookupShare(parts[0], parts[1], folder, w.shares)) {
      m.local = Resolve(folder, rest, 0, 0, &m.anchor, &w);
    } else {
      std::vector<std::string> comps = {"shares", parts[0], parts[1]};
      comps.insert(comps.end(), rest.begin(), rest.end());
      m.local = Resolve(root, comps, 0, 3, &m.anchor, &w);
    }
    if (w.shares == 0) w.remembered = false;  // no version to tell a change of the table by
  } else {
    std::string drive = "c";
    if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) {
      drive[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
      rest = SplitComponents(s.substr(2));
    } else {
      // The root of the current drive, or no drive at all: the programs' own drive, c:,
      // never the working folder of the process.
      rest = SplitComponents(s);
    }
    if (!Normalise(rest)) return e;
    rest.insert(rest.begin(), drive);
    m.local = Resolve(root, rest, 1, 1, &m.anchor, &w);
  }
  if (w.remembered) {
    std::lock_guard<std::mutex> g(cache.mu);
    if (cache.maps.size() >= kMaxWalks) {
      cache.maps.clear();
      cache.cleared.fetch_add(1);
    }
    cache.maps[key] = e;
  }
  return remember(e);
}

}  // namespace

Mapped MapPath(std::string_view winPath) { return MapEntryOf(winPath)->m; }

fs::path Map(std::string_view winPath) { return MapPath(winPath).local; }

// --- containment --------------------------------------------------------------------

namespace {

// Folders of the share table (relative ones under the root).
std::vector<fs::path> ShareFolders(const std::string& bytes) {
  std::vector<fs::path> out;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t eol = bytes.find('\n', pos);
    if (eol == std::string::npos) eol = bytes.size();
    std::string t = text::Trim(bytes.substr(pos, eol - pos));
    pos = eol + 1;
    while (!t.empty() && (t.back() == '\r' || t.back() == ' ' || t.back() == '\t')) t.pop_back();
    if (t.empty() || t[0] == '#') continue;
    size_t sep = t.find_first_of("\t ");
    if (sep == std::string::npos) continue;
    size_t a = t.find_first_not_of(" \t", sep);
    if (a == std::string::npos) continue;
    fs::path p(t.substr(a));
    out.push_back(p.is_absolute() ? p : Root() / p);
  }
  return out;
}

// `base` resolved through its links.
bool Below(const fs::path& real, const fs::path& b) {
  if (b.empty()) return false;
  auto r = real.begin();
  for (auto it = b.begin(); it != b.end(); ++it, ++r) {
    if (it->empty()) continue;  // a trailing separator
    if (r == real.end() || *r != *it) return false;
  }
  return true;
}

// The data root and the share table's folders, resolved through their links.
std::shared_ptr<const std::vector<fs::path>> WritableBases() {
  std::lock_guard<std::mutex> g(ShareTableMutex());
  ShareTable& t = CurrentShareTable();
  if (!t.bases) {
    auto bases = std::make_shared<std::vector<fs::path>>();
    std::vector<fs::path> folders = ShareFolders(t.bytes);
    folders.insert(folders.begin(), Root());
    for (const fs::path& f : folders) {
      std::error_code ec;
      fs::path b = fs::weakly_canonical(fs::absolute(f, ec), ec);
      if (!ec && !b.empty()) bases->push_back(std::move(b));
    }
    t.bases = std::move(bases);
  }
  return t.bases;
}

bool RealPathWithin(const fs::path& real) {
  for (const fs::path& b : *WritableBases())
    if (Below(real, b)) return true;
  return false;
}

}  // namespace

bool WithinDataRoot(const fs::path& local) {
  if (local.empty()) return false;
  std::error_code ec;
  fs::path real = fs::weakly_canonical(fs::absolute(local, ec), ec);
  if (ec) return false;
  return RealPathWithin(real);
}

namespace {

// The file open on fd lies within the data root or a share folder: the kernel's own name of
// the open file, links resolved (the path's check when that name is not to be had).
bool OpenFileWithin(int fd, const fs::path& p) {
  char link[40];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char buf[4096];
  ssize_t n = ::readlink(link, buf, sizeof buf);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf) || buf[0] != '/') return WithinDataRoot(p);
  return RealPathWithin(fs::path(std::string(buf, static_cast<size_t>(n))));
}

}  // namespace

bool IdOf(std::string_view winPath, FileId& id) {
  fs::path p = Usable(winPath);
  struct stat st;
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return false;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return true;
}

// --- record files --------------------------------------------------------------------

// A short trailing record is a torn append, never a record.
long WholeRecords(long long bytes, size_t length) {
  if (bytes < 0 || length == 0) return -1;
  return static_cast<long>(bytes / static_cast<long long>(length));
}

namespace {

// Opens a record file for writing, made (with its folders) when missing; `size` gets its
// length. -1 when it cannot be opened or measured, or lies outside the data root.
int OpenForWriting(const fs::path& path, off_t& size, int lockOp = LOCK_SH, const Walk* w = nullptr,
                   bool* stale = nullptr) {
  int err = 0;
  struct stat st;
  int fd = OpenForCall(path, O_RDWR, err, lockOp, nullptr, &st, w, stale);
  if (fd < 0 && stale && *stale) return -1;
  if (fd < 0 && err == ENOENT) {
    // A new file: its folders are made first, and only within the data root.
    if (!WithinDataRoot(path)) return -1;
    MakeParents(path);
    fd = OpenForCall(path, O_RDWR | O_CREAT, err, lockOp, nullptr, &st);
  }
  if (fd < 0) return -1;
  size = st.st_size;
  return fd;
}

}  // namespace

RecordHandle::RecordHandle(RecordHandle&& o) noexcept
    : fd_(o.fd_), len_(o.len_), size_(o.size_), path_(std::move(o.path_)),
      mapped_(std::move(o.mapped_)), lock_(o.lock_), shared_(std::move(o.shared_)) {
  o.fd_ = -1;
}

RecordHandle& RecordHandle::operator=(RecordHandle&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    len_ = o.len_;
    size_ = o.size_;
    path_ = std::move(o.path_);
    mapped_ = std::move(o.mapped_);
    lock_ = o.lock_;
    shared_ = std::move(o.shared_);
    o.fd_ = -1;
  }
  return *this;
}

// A handle may use a loop's kept descriptor (KeepOpen): its lock goes when it closes, the
// kept descriptor stays open for the loop. A descriptor of the handle's own is the only one
// of its open file, so its lock goes with the close, as that of a call's own open does.
void RecordHandle::Close() {
  if (fd_ < 0) return;
  if (shared_) {
    if (lock_ != 0) ::flock(fd_, LOCK_UN);
  } else {
    ::close(fd_);
  }
  shared_.reset();
  fd_ = -1;
}

RecordHandle::~RecordHandle() { Close(); }

FileId RecordHandle::id() const {
  FileId id;
  struct stat st;
  if (fd_ >= 0 && fstat(fd_, &st) == 0) {
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  return id;
}

bool RecordHandle::Writable() const { return fd_ >= 0 && WritableFd(fd_); }

bool RecordHandle::KnowSize() const {
  if (size_ >= 0) return true;
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  size_ = st.st_size;
  return true;
}

long RecordHandle::Count(Rounding) const {
  if (fd_ < 0 || len_ == 0 || !KnowSize()) return -1;
  return WholeRecords(size_, len_);
}

bool RecordHandle::ReadGot(long n, uint8_t* buf, const uint8_t* blank, size_t& got) const {
  got = 0;
  if (blank) std::memcpy(buf, blank, len_);
  else std::memset(buf, ' ', len_);
  if (n < 1 || fd_ < 0) return false;
  off_t off = static_cast<off_t>(n - 1) * static_cast<off_t>(len_);
  // A size not learnt is not needed: a read past the end brings no bytes.
  if (size_ >= 0 && off >= size_) return true;
  // Read in place: a record cut short at the end keeps the blank past its bytes.
  if (!ReadAllAt(fd_, buf, len_, off, got)) {
    if (blank) std::memcpy(buf, blank, len_);
    else std::memset(buf, ' ', len_);
    got = 0;
    return false;
  }
  return true;
}

bool RecordHandle::Read(long n, uint8_t* buf, const uint8_t* blank) const {
  size_t got = 0;
  return ReadGot(n, buf, blank, got) && got > 0;
}

bool RecordHandle::ReadOrBlank(long n, uint8_t* buf, const uint8_t* blank, bool* whole) const {
  if (whole) *whole = false;
  if (n < 1 || fd_ < 0) return false;
  size_t got = 0;
  ReadGot(n, buf, blank, got);
  if (whole) *whole = got == len_;
  return true;
}

// The largest range read without the file's size.
constexpr long long kSmallRange = 64 * 1024;

bool RecordHandle::ReadRange(long first, long count, std::string& bytes) const {
  bytes.clear();
  if (fd_ < 0 || first < 1 || count < 0) return false;
  long long off = static_cast<long long>(first - 1) * static_cast<long long>(len_);
  long long want = static_cast<long long>(count) * static_cast<long long>(len_);
  // A few records need no size: the read itself ends at the end of the file. A larger range
  // is cut to the file first, so that no buffer is made larger than the file.
  if (size_ >= 0 || want > kSmallRange) {
    if (!KnowSize()) return false;
    if (off >= size_) return true;
    want = std::min(want, (size_ - off) / static_cast<long long>(len_) * static_cast<long long>(len_));
  }
  bytes.resize(static_cast<size_t>(want));
  size_t got = 0;
  if (!ReadAllAt(fd_, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), static_cast<off_t>(off), got)) {
    bytes.clear();
    return false;
  }
  bytes.resize(got / len_ * len_);
  return true;
}

namespace {

// The bytes of the whole records from `first` on, `count` of them, that a file of `size` bytes
// holds: fewer at its end, none past it.
size_t RangeBytes(long long size, size_t len, long first, long count) {
  const long long l = static_cast<long long>(len);
  const long long off = static_cast<long long>(first - 1) * l;
  if (off >= size) return 0;
  return static_cast<size_t>(std::min(static_cast<long long>(count) * l, (size - off) / l * l));
}

}  // namespace

bool RecordHandle::ReadRange(long first, long count, LargeBuffer& bytes) const {
  bytes.clear();
  if (fd_ < 0 || first < 1 || count < 0 || !KnowSize()) return false;
  const size_t want = RangeBytes(size_, len_, first, count);
  if (bytes.capacity() < want) bytes = LargeBuffer(want);
  return ReadRangeOnto(first, count, bytes);
}

bool RecordHandle::ReadRangeOnto(long first, long count, LargeBuffer& bytes) const {
  if (fd_ < 0 || first < 1 || count < 0 || !KnowSize()) return false;
  const size_t want = RangeBytes(size_, len_, first, count);
  if (want == 0) return true;
  const size_t at = bytes.size();
  if (want > bytes.capacity() - at) return false;
  size_t got = 0;
  const off_t off = static_cast<off_t>(first - 1) * static_cast<off_t>(len_);
  if (!ReadAllAt(fd_, reinterpret_cast<uint8_t*>(bytes.data()) + at, want, off, got)) return false;
  bytes.resize(at + got / len_ * len_);
  return true;
}

// Changing the lock lets go of it for a moment, so the path must still name this file
// afterwards (no replace came between).
bool RecordHandle::Exclusive() {
  if (lock_ == LOCK_SH && !TakeLock(fd_, LOCK_EX)) {
    TakeLock(fd_, LOCK_SH);
    return false;
  }
  if (SameFile(fd_, path())) return true;
  Shared();
  return false;
}

void RecordHandle::Shared() {
  if (lock_ == LOCK_SH) TakeLock(fd_, LOCK_SH);
}

bool RecordHandle::WriteAt(long long off, const uint8_t* p, size_t n) {
  if (!NeedsJournal(static_cast<off_t>(off), n, size_)) return WriteAllAt(fd_, p, n, static_cast<off_t>(off));
  return JournaledAt(off, p, n);
}

bool RecordHandle::JournaledAt(long long off, const uint8_t* p, size_t n) {
  if (!Exclusive()) return false;
  bool ok = JournaledWrite(fd_, path(), p, n, static_cast<off_t>(off), size_);
  Shared();
  return ok;
}

bool RecordHandle::WriteMany(const std::vector<long>& numbers, std::string_view bytes, const uint8_t* blank,
                             Batch batch) {
  if (fd_ < 0 || len_ == 0 || bytes.size() != numbers.size() * len_ || !KnowSize() || !Writable()) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  std::vector<Extent> journaled;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] < 1) return false;
    const off_t off = static_cast<off_t>(numbers[i] - 1) * static_cast<off_t>(len_);
    if (NeedsJournal(off, len_, size_)) journaled.push_back(Extent{off, data + i * len_, len_});
  }
  // Many records inside the file: copied into a mapping of the file, much cheaper than a
  // write call a record. All of them go through the journal first (it covers a kill in the
  // middle of a copy as well), or, when each record need only be whole and the batch is
  // large, each one through a journal of one record just before its copy.
  bool inside = numbers.size() >= kMappedBatch;
  off_t lo = std::numeric_limits<off_t>::max(), hi = 0;
  for (size_t i = 0; inside && i < numbers.size(); ++i) {
    const off_t off = static_cast<off_t>(numbers[i] - 1) * static_cast<off_t>(len_);
    inside = off + static_cast<off_t>(len_) <= static_cast<off_t>(size_);
    lo = std::min(lo, off);
    hi = std::max(hi, off + static_cast<off_t>(len_));
  }
  if (inside) {
    // A record named more than once is copied once, with the bytes of its last naming, when
    // the batch lies close enough for a table of its records; else each naming is copied in
    // order and the last one wins all the same.
    const long first = static_cast<long>(lo / static_cast<off_t>(len_)) + 1;
    const size_t span = static_cast<size_t>((hi - lo) / static_cast<off_t>(len_));
    std::vector<size_t> last;  // 1 + the index of a record's last naming, or 0
    if (span <= 16 * numbers.size() + 4096) {
      last.assign(span, 0);
      for (size_t i = 0; i < numbers.size(); ++i) last[static_cast<size_t>(numbers[i] - first)] = i + 1;
    }
    std::vector<Extent> all;
    all.reserve(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
      if (last.empty() || last[static_cast<size_t>(numbers[i] - first)] == i + 1)
        all.push_back(Extent{static_cast<off_t>(numbers[i] - 1) * static_cast<off_t>(len_), data + i * len_, len_});
    if (!Exclusive()) return false;
    // The mapping starts on a 2 MiB bound of the file: the page cache holds a file in folios
    // of up to that size, which a mapping aligned with them takes whole; one that starts
    // inside a folio makes each page of it fault (and be unmapped) on its own.
    constexpr off_t kFolioBound = 2 << 20;
    const off_t base = lo / kFolioBound * kFolioBound;
    // It ends on such a bound too (or at the file's last page): a folio that reaches past
    // the mapping's end cannot be mapped whole, and each page of it written faults alone.
    const off_t fileEnd = (static_cast<off_t>(size_) + kPage - 1) / kPage * kPage;
    const off_t end = std::min(fileEnd, (hi + kFolioBound - 1) / kFolioBound * kFolioBound);
    const size_t mapped = static_cast<size_t>(end - base);
    void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, base);
    bool ok = map != MAP_FAILED;
    auto* m = static_cast<uint8_t*>(map);
    // A small batch goes through one journal even when each record need only be whole: its
    // journal costs no more than the mapping of a journal of one record.
    constexpr size_t kBatchJournalMost = 64 << 10;
    if (ok && (batch == Batch::kAllOrNone || all.size() * len_ <= kBatchJournalMost)) {
      ok = WriteJournal(fd_, path(), all, size_);
      for (size_t i = 0; ok && i < all.size(); ++i) std::memcpy(m + (all[i].off - base), all[i].p, all[i].n);
      ::munmap(map, mapped);
      if (ok) DropJournal(path());
    } else if (ok) {
      RecordJournal j(path(), len_);
      ok = j.Start(fd_, size_, all[0].off, all[0].p);
      for (size_t i = 0; ok && i < all.size(); ++i) {
        if (i > 0) j.Put(all[i].off, all[i].p);
        std::memcpy(m + (all[i].off - base), all[i].p, all[i].n);
      }
      ::munmap(map, mapped);
      if (ok) j.Finish();
    }
    Shared();
    if (ok || map != MAP_FAILED) return ok;
    // No mapping to be had (a read-only handle): a write call a record.
  }
  std::vector<uint8_t> b = Blanks(blank, len_);
  return ThroughJournal(journaled, [&] {
    for (size_t i = 0; i < numbers.size(); ++i) {
      const off_t off = static_cast<off_t>(numbers[i] - 1) * static_cast<off_t>(len_);
      if (!FillBlank(fd_, static_cast<off_t>(size_), off, b.data(), len_) || !WriteAllAt(fd_, data + i * len_, len_, off))
        return false;
      size_ = std::max<long long>(size_, static_cast<long long>(off) + static_cast<long long>(len_));
    }
    return true;
  });
}

bool RecordHandle::Write(long n, const uint8_t* buf, const uint8_t* blank) {
  if (n < 1 || fd_ < 0 || !KnowSize() || !Writable()) return false;
  off_t off = static_cast<off_t>(n - 1) * static_cast<off_t>(len_);
  std::vector<uint8_t> b = Blanks(blank, len_);
  if (!FillBlank(fd_, static_cast<off_t>(size_), off, b.data(), len_)) return false;
  // A record across a page boundary goes through the journal past the file's end too, as
  // RecordFile::Write's does: a kill between its pages would leave a record cut short.
  if (!(SpansPage(off, len_) ? JournaledAt(off, buf, len_) : WriteAllAt(fd_, buf, len_, off))) return false;
  size_ = std::max<long long>(size_, static_cast<long long>(off) + static_cast<long long>(len_));
  return true;
}

bool RecordHandle::WriteRange(long first, std::string_view bytes, const uint8_t* blank) {
  return WriteRecords(first, bytes, blank, true);
}

bool RecordHandle::WriteRangeUnreached(long first, std::string_view bytes, const uint8_t* blank) {
  return WriteRecords(first, bytes, blank, false);
}

bool RecordHandle::WriteRecords(long first, std::string_view bytes, const uint8_t* blank, bool journaled) {
  if (first < 1 || fd_ < 0 || len_ == 0 || bytes.size() % len_ != 0 || !KnowSize() || !Writable()) return false;
  off_t off = static_cast<off_t>(first - 1) * static_cast<off_t>(len_);
  std::vector<uint8_t> b = Blanks(blank, len_);
  if (!FillBlank(fd_, static_cast<off_t>(size_), off, b.data(), len_)) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!(journaled ? WriteAt(off, p, bytes.size()) : WriteAllAt(fd_, p, bytes.size(), off))) return false;
  size_ = std::max<long long>(size_, static_cast<long long>(off) + static_cast<long long>(bytes.size()));
  return true;
}

bool RecordHandle::WriteOver(long long from, long long to, const std::function<const uint8_t*(long long)>& rec,
                             const std::function<bool(long long, long long)>& span) {
  // In place: a kill ends a write between pages, so only the records across a page can be
  // left half new; their new bytes go to the journal first.
  const off_t L = static_cast<off_t>(len_);
  const off_t inside = std::min<off_t>(static_cast<off_t>(to), static_cast<off_t>(size_));
  std::vector<Extent> spanning;
  for (off_t at = static_cast<off_t>(from); at < inside; at += L)
    if (NeedsJournal(at, len_, size_)) spanning.push_back(Extent{at, rec(at), len_});
  if (from < inside && !ThroughJournal(spanning, [&] { return span(from, inside); })) return false;
  // Then the records past the end, appended in order.
  if (inside < to) {
    if (!span(inside, to)) return false;
    size_ = std::max<long long>(size_, to);
  }
  return true;
}

size_t RecordHandle::WriteRunsInside(const std::vector<std::pair<long, std::string_view>>& runs) {
  if (fd_ < 0 || len_ == 0 || !KnowSize() || !Writable()) return 0;
  const off_t L = static_cast<off_t>(len_);
  std::vector<Extent> spanning;
  for (const auto& [first, bytes] : runs) {
    const off_t from = static_cast<off_t>(first - 1) * L;
    if (first < 1 || bytes.size() % len_ != 0 || from + static_cast<off_t>(bytes.size()) > static_cast<off_t>(size_))
      return 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (off_t at = from; at < from + static_cast<off_t>(bytes.size()); at += L)
      if (NeedsJournal(at, len_, size_)) spanning.push_back(Extent{at, data + (at - from), len_});
  }
  // One journal for all the runs (a record in two runs is in it twice, in their order, so that
  // a replay leaves the later bytes).
  size_t done = 0;
  ThroughJournal(spanning, [&] {
    for (const auto& [first, bytes] : runs) {
      if (!WriteAllAt(fd_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                      static_cast<off_t>(first - 1) * L))
        return false;
      ++done;
    }
    return true;
  });
  return done;
}

bool RecordHandle::ThroughJournal(const std::vector<Extent>& spanning, const std::function<bool()>& write) {
  const bool journal = !spanning.empty();
  if (journal && !Exclusive()) return false;
  // The loop's own journal, found beside the file under this exclusive lock, is emptied
  // through its descriptor; any other is dropped by its name.
  const int kept = journal ? LoopJournal(path()) : -1;
  const bool ok = (!journal || WriteJournal(fd_, path(), spanning, size_, kept)) && write();
  // A failed write keeps the journal: the next call on the file completes the rewrites.
  if (ok && journal && (kept < 0 || ::ftruncate(kept, 0) != 0)) DropJournal(path());
  if (journal) Shared();
  return ok;
}

bool RecordHandle::FillRange(long first, long count, const uint8_t* rec, const uint8_t* blank) {
  if (first < 1 || count < 0 || fd_ < 0 || len_ == 0 || !KnowSize()) return false;
  if (count == 0) return true;
  if (!Writable()) return false;
  const off_t L = static_cast<off_t>(len_);
  const off_t from = static_cast<off_t>(first - 1) * L, to = from + static_cast<off_t>(count) * L;
  std::vector<uint8_t> b = Blanks(blank, len_);
  if (!FillBlank(fd_, static_cast<off_t>(size_), from, b.data(), len_)) return false;
  size_ = std::max<long long>(size_, from);
  // The pattern: as many copies of the record as fill about 1 MiB, written again and again.
  const size_t per = std::max<size_t>(1, (1u << 20) / len_);
  std::vector<uint8_t> chunk;
  chunk.reserve(per * len_);
  for (size_t i = 0; i < per; ++i) chunk.insert(chunk.end(), rec, rec + len_);
  return WriteOver(
      from, to, [&](long long) { return rec; },
      [&](long long a, long long z) {
        for (long long at = a; at < z;) {
          const size_t n = static_cast<size_t>(std::min<long long>(z - at, static_cast<long long>(chunk.size())));
          if (!WriteAllAt(fd_, chunk.data(), n, static_cast<off_t>(at))) return false;
          at += static_cast<long long>(n);
        }
        return true;
      });
}

bool RecordHandle::WriteRun(long first, std::string_view bytes, const uint8_t* blank) {
  if (first < 1 || fd_ < 0 || len_ == 0 || bytes.size() % len_ != 0 || !KnowSize()) return false;
  if (bytes.empty()) return true;
  if (!Writable()) return false;
  const long long from = static_cast<long long>(first - 1) * static_cast<long long>(len_);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  std::vector<uint8_t> b = Blanks(blank, len_);
  if (!FillBlank(fd_, static_cast<off_t>(size_), static_cast<off_t>(from), b.data(), len_)) return false;
  size_ = std::max<long long>(size_, from);
  return WriteOver(
      from, from + static_cast<long long>(bytes.size()), [&](long long at) { return data + (at - from); },
      [&](long long a, long long z) {
        return WriteAllAt(fd_, data + (a - from), static_cast<size_t>(z - a), static_cast<off_t>(a));
      });
}

bool RecordHandle::CutTo(long count) {
  if (count < 0 || fd_ < 0 || !KnowSize()) return false;
  const long long keep = static_cast<long long>(count) * static_cast<long long>(len_);
  if (size_ <= keep) return true;
  if (!Writable() || ::ftruncate(fd_, static_cast<off_t>(keep)) != 0) return false;
  size_ = keep;
  return true;
}

bool RecordHandle::ExtendTo(long count, const uint8_t* blank) {
  if (fd_ < 0 || !KnowSize()) return false;
  off_t want = static_cast<off_t>(count) * static_cast<off_t>(len_);
  // Long enough already: there is nothing to write, on a read-only handle neither.
  if (want <= static_cast<off_t>(size_)) return true;
  if (!Writable()) return false;
  std::vector<uint8_t> b = Blanks(blank, len_);
  if (!FillBlank(fd_, static_cast<off_t>(size_), want, b.data(), len_)) return false;
  size_ = std::max<long long>(size_, static_cast<long long>(want));
  return true;
}

// --- large buffers ---------------------------------------------------------------------

namespace {
constexpr size_t kLargePage = 2u << 20;
constexpr size_t kSmallBuffer = 8u << 20;  // below this, ordinary memory (reused by the heap)
}  // namespace

size_t LargeMappingLength(size_t bytes) { return (bytes + 2 * kLargePage - 1) / kLargePage * kLargePage; }

char* LargePagesIn(void* map, size_t len, size_t room) {
  const uintptr_t m = reinterpret_cast<uintptr_t>(map);
  char* at = reinterpret_cast<char*>((m + room + kLargePage - 1) / kLargePage * kLargePage);
#ifdef MADV_HUGEPAGE
  ::madvise(at, len - static_cast<size_t>(reinterpret_cast<uintptr_t>(at) - m), MADV_HUGEPAGE);
#endif
  return at;
}

LargeBuffer::LargeBuffer(size_t capacity) : capacity_(capacity) {
  if (capacity == 0) return;
  if (capacity >= kSmallBuffer) {
    mapped_ = LargeMappingLength(capacity);
    void* m = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m != MAP_FAILED) {
      map_ = m;
      data_ = LargePagesIn(m, mapped_);
      return;
    }
    mapped_ = 0;
  }
  data_ = static_cast<char*>(std::malloc(capacity));
  if (!data_) capacity_ = 0;
}

LargeBuffer::~LargeBuffer() {
  if (map_) ::munmap(map_, mapped_);
  else std::free(data_);
}

LargeBuffer::LargeBuffer(LargeBuffer&& o) noexcept
    : data_(o.data_), size_(o.size_), capacity_(o.capacity_), map_(o.map_), mapped_(o.mapped_) {
  o.data_ = nullptr;
  o.map_ = nullptr;
  o.size_ = o.capacity_ = o.mapped_ = 0;
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& o) noexcept {
  if (this != &o) {
    LargeBuffer old(std::move(*this));
    data_ = o.data_;
    size_ = o.size_;
    capacity_ = o.capacity_;
    map_ = o.map_;
    mapped_ = o.mapped_;
    o.data_ = nullptr;
    o.map_ = nullptr;
    o.size_ = o.capacity_ = o.mapped_ = 0;
  }
  return *this;
}

bool LargeBuffer::append(std::string_view bytes) {
  if (bytes.size() > capacity_ - size_) return false;
  if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return true;
}

bool LargeBuffer::resize(size_t n) {
  if (n > capacity_) return false;
  size_ = n;
  return true;
}

// --- record files kept open for a loop ----------------------------------------------------

namespace {

// A record file kept open by a KeepOpen, with the empty rewrite journal its rewrites across a
// page keep beside it meanwhile.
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

std::atomic<unsigned> g_forks{0};  // a child process keeps none of its parent's loop files

void ForkSeen() { g_forks.fetch_add(1); }

}  // namespace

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

struct KeepOpen::Files {
  unsigned forks = 0;
  std::unordered_map<std::string, std::unique_ptr<Kept>> byPath;
  // The empty journals kept beside the files this loop rewrites across pages (jfd of a Kept
  // with no record descriptor), so that no rewrite makes and removes one each time.
  std::unordered_map<std::string, std::unique_ptr<Kept>> journals;
  // Gathering: the writes held, by path, the paths in the order of their first write.
  bool gather = false, flushing = false;
  std::unordered_map<std::string, std::unique_ptr<Gathered>> gathered;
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
    Kept* kept = nullptr;
    Gathered* gathered = nullptr;
  } last;
};

namespace {

thread_local KeepOpen::Files* t_keep = nullptr;

KeepOpen::Files* Keeping() {
  KeepOpen::Files* f = t_keep;
  return f && f->forks == g_forks.load(std::memory_order_relaxed) ? f : nullptr;
}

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
  // n bytes at off, in place across a page: through the loop's journal, kept empty after.
  // With the loop's journal found empty under this call's lock and still the one the walk
  // saw beside the file (its folder unchanged), it is written in place and emptied after.
  bool JournaledWrite(const uint8_t* p, size_t n, off_t off, off_t size) {
    if (jfd_ < 0 || !locked_ || lockOp_ != LOCK_EX) return files::JournaledWrite(k_->fd, k_->path, p, n, off, size);
    if (!WriteJournal(k_->fd, k_->path, {Extent{off, p, n}}, size, jfd_, true)) return false;
    if (!WriteAllAt(k_->fd, p, n, off)) return false;
    if (::ftruncate(jfd_, 0) != 0) DropJournal(k_->path);
    return true;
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

// After a call made the usual way inside a KeepOpen: the file is kept open for the next calls
// when the walk that mapped its path is remembered and names it.
void Adopt(const fs::path& p, const Walk* w, bool write) {
  KeepOpen::Files* files = Keeping();
  if (!files || !w || !w->remembered || !w->exists) return;
  auto it = files->byPath.find(p.native());
  if (it != files->byPath.end() && (it->second->forWriting || !write) &&
      it->second->ino == w->ino && it->second->dev == w->dev)
    return;
  int err = 0;
  int fd = OpenChecked(p, write ? O_RDWR : O_RDONLY, err);
  struct stat st;
  if (fd < 0) return;
  if (::fstat(fd, &st) != 0 || st.st_dev != w->dev || st.st_ino != w->ino || !Fresh(*w)) {
    ::close(fd);
    return;
  }
  auto k = std::make_unique<Kept>();
  k->holder = std::make_shared<KeptFd>(fd, p);
  k->fd = fd;
  k->forWriting = write;
  k->writable = write && WritableFd(fd);
  k->dev = st.st_dev;
  k->ino = st.st_ino;
  k->path = p;
  if (it != files->byPath.end()) {
    // The journal descriptor stays with the file.
    std::swap(k->jfd, it->second->jfd);
    std::swap(k->jdev, it->second->jdev);
    std::swap(k->jino, it->second->jino);
    it->second = std::move(k);
  } else {
    files->byPath.emplace(p.native(), std::move(k));
  }
  ++files->changes;
}

// The empty journal that the loop of this thread keeps beside a file it keeps open (made now
// when it has none); -1 when no loop keeps the file. The caller holds the file alone.
int LoopJournal(const fs::path& path) {
  KeepOpen::Files* files = Keeping();
  if (!files) return -1;
  std::unique_ptr<Kept>& slot = files->journals[path.native()];
  if (!slot) {
    slot = std::make_unique<Kept>();
    slot->path = path;
  }
  Kept& k = *slot;
  const fs::path jp = JournalOf(path);
  struct stat js;
  if (k.jfd >= 0 && ::lstat(jp.c_str(), &js) == 0 && js.st_dev == k.jdev && js.st_ino == k.jino) return k.jfd;
  k.DropJournalFd();
  k.jfd = ::open(jp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (k.jfd < 0) return -1;
  if (::fstat(k.jfd, &js) != 0) {
    ::close(k.jfd);
    k.jfd = -1;
    return -1;
  }
  k.jdev = js.st_dev;
  k.jino = js.st_ino;
  KeepJournal(k.jdev, k.jino, true);
  return k.jfd;
}

constexpr size_t kGatherBytes = 1 << 20;  // a flush when about this much is gathered
constexpr int kFlushAttempts = 8, kFlushRetryMs = 20;

}  // namespace

// Runs gathered all inside the file: written together, their records across a page through
// one journal instead of one journal a run. Returns the runs written (0 when some run reaches
// past the end: the runs then go one by one).
struct GatheredRuns {
  static size_t Inside(RecordHandle& h, const Gathered& g) {
    const size_t len = g.file.recordLength();
    std::vector<std::pair<long, std::string_view>> runs;
    runs.reserve(g.runs.size());
    for (const Gathered::Run& r : g.runs)
      runs.emplace_back(r.first, std::string_view(g.data).substr(r.at, static_cast<size_t>(r.count) * len));
    // It writes none of them when one reaches past the end.
    return h.WriteRunsInside(runs);
  }
};

namespace {

// Writes the records gathered for one file: on one handle locked alone (through the kept
// descriptor while it still is the file the path names), else the usual way one by one.
// Returns the records that did not reach the file.
long FlushOne(KeepOpen::Files& files, Gathered& g) {
  files.flushing = true;
  long failed = 0;
  {
    const size_t len = g.file.recordLength();
    RecordHandle h = g.file.Use(false, true, true);
    // A queue file that another program holds for a moment: the flush waits for it as the
    // calls' own retries would have.
    for (int attempt = 1; !h.ok() && attempt < kFlushAttempts && g.file.exists(); ++attempt) {
      ::usleep(kFlushRetryMs * 1000);
      h = g.file.Use(false, true, true);
    }
    size_t from = 0;
    if (h.ok() && g.runs.size() > 1) from = GatheredRuns::Inside(h, g);
    for (size_t i = from; i < g.runs.size(); ++i) {
      const Gathered::Run& r = g.runs[i];
      const std::string_view bytes = std::string_view(g.data).substr(r.at, static_cast<size_t>(r.count) * len);
      if (h.ok()) {
        if (!h.WriteRun(r.first, bytes, g.blank.data())) failed += r.count;
        continue;
      }
      for (long k = 0; k < r.count; ++k)
        if (!g.file.Write(r.first + k, reinterpret_cast<const uint8_t*>(bytes.data()) + static_cast<size_t>(k) * len,
                          g.blank.data()))
          ++failed;
    }
  }
  files.flushing = false;
  return failed;
}

// The buffers of flushed files, kept for the next files this thread gathers, in this loop or
// a later one: a buffer made anew faults in each of its pages again as it fills.
constexpr size_t kSpareBuffers = 4;
std::vector<std::string>& SpareBuffers() {
  thread_local std::vector<std::string> spare;
  return spare;
}

void FlushPath(KeepOpen::Files& files, const std::string& key) {
  auto it = files.gathered.find(key);
  if (it == files.gathered.end()) return;
  std::unique_ptr<Gathered> g = std::move(it->second);
  files.gathered.erase(it);
  ++files.changes;
  files.order.erase(std::find(files.order.begin(), files.order.end(), key));
  files.bytes -= g->data.size();
  files.failed += FlushOne(files, *g);
  // The buffer serves the next file gathered: no memory is made anew for each flush.
  g->data.clear();
  if (SpareBuffers().size() < kSpareBuffers) SpareBuffers().push_back(std::move(g->data));
}

void FlushAll(KeepOpen::Files& files) {
  if (files.flushing) return;
  while (!files.order.empty()) FlushPath(files, files.order.front());
}

// Before another call on a file of this thread: the writes gathered for it reach it first.
void FlushGathered(const fs::path& p) {
  KeepOpen::Files* files = Keeping();
  if (files && !files->gathered.empty() && !files->flushing) FlushPath(*files, p.native());
}

// Before a whole-file operation of this thread: every gathered write reaches its file.
void FlushAllGathered() {
  KeepOpen::Files* files = Keeping();
  if (files && !files->gathered.empty()) FlushAll(*files);
}

// A record write of a gathering loop: true when it is held, false when it goes the usual way
// (the writes held for the file reached it first).
bool GatherWrite(const RecordFile& file, const fs::path& p, const Walk* w, long n, const uint8_t* buf,
                 const uint8_t* blank) {
  KeepOpen::Files* files = Keeping();
  if (!files || !files->gather || files->flushing) return false;
  const size_t len = file.recordLength();
  KeepOpen::Files::Last& last = files->last;
  Kept* kept = nullptr;
  Gathered* g = nullptr;
  const bool again = last.changes == files->changes && last.path == p.native();
  if (again) {
    kept = last.kept;
    g = last.gathered;
  } else {
    auto k = files->byPath.find(p.native());
    if (k == files->byPath.end() || !k->second->writable) {
      // The loop's first write to the file keeps it open, so that it is gathered too.
      Adopt(p, w, true);
      k = files->byPath.find(p.native());
    }
    if (k != files->byPath.end()) kept = k->second.get();
    auto it = files->gathered.find(p.native());
    if (it != files->gathered.end()) g = it->second.get();
  }
  const bool usable = w && w->remembered && w->exists && kept && kept->writable && kept->dev == w->dev &&
                      kept->ino == w->ino;
  const long long off = static_cast<long long>(n - 1) * static_cast<long long>(len);
  const bool sameBlank =
      g && (blank ? !g->blanks && std::memcmp(g->blank.data(), blank, len) == 0 : g->blanks);
  // A gap before the record, another gap record or a path that names another file now: the
  // call goes the usual way, after what is held.
  if (!usable || (g && (!sameBlank || off > g->end))) {
    if (g) FlushPath(*files, p.native());
    return false;
  }
  if (!g) {
    struct stat st;
    if (::fstat(kept->fd, &st) != 0 || off > st.st_size) return false;
    auto made = std::make_unique<Gathered>(file);
    g = made.get();
    if (std::vector<std::string>& spare = SpareBuffers(); !spare.empty()) {
      g->data = std::move(spare.back());
      spare.pop_back();
    } else {
      g->data.reserve(kGatherBytes + len);
    }
    g->blank = Blanks(blank, len);
    g->blanks = blank == nullptr;
    g->end = st.st_size;
    files->gathered.emplace(p.native(), std::move(made));
    ++files->changes;
    files->order.push_back(p.native());
  }
  if (!g->runs.empty() && g->runs.back().first + g->runs.back().count == n) {
    ++g->runs.back().count;
  } else {
    g->runs.push_back(Gathered::Run{n, g->data.size(), 1});
  }
  g->data.append(reinterpret_cast<const char*>(buf), len);
  g->end = std::max(g->end, off + static_cast<long long>(len));
  files->bytes += len;
  if (!again) {
    last.path = p.native();
    last.kept = kept;
    last.gathered = g;
    last.changes = files->changes;
  }
  if (files->bytes >= kGatherBytes) FlushAll(*files);
  return true;
}

}  // namespace

KeepOpen::KeepOpen(Mode mode) : files_(std::make_unique<Files>()), outer_(t_keep) {
  // A loop checks its folders at every call: watched, a check reads the watches' queue once
  // instead of looking at each folder, which pays for placing the watches within a few calls.
  DeferWatches(0);
  // The calls of this scope come after what the scope around it gathered.
  if (KeepOpen::Files* outer = Keeping()) FlushAll(*outer);
  files_->forks = g_forks.load(std::memory_order_relaxed);
  files_->gather = mode == kGather;
  t_keep = files_.get();
}

long KeepOpen::Flush() {
  if (files_->forks == g_forks.load(std::memory_order_relaxed)) FlushAll(*files_);
  const long failed = files_->failed;
  files_->failed = 0;
  return failed;
}

KeepOpen::~KeepOpen() {
  // A child process leaves what its parent gathered to the parent.
  if (files_->forks == g_forks.load(std::memory_order_relaxed)) FlushAll(*files_);
  t_keep = outer_;
}

// A Windows path is mapped by each call (reachable), not here.
RecordFile::RecordFile(std::string_view winPath, size_t recordLength)
    : win_(winPath), len_(recordLength) {}

fs::path RecordFile::path() const {
  if (!win_.empty()) reachable();
  return local();
}

RecordFile::RecordFile(const fs::path& local, size_t recordLength) : path_(local), len_(recordLength) {}

bool RecordFile::reachable(bool unchecked) const {
  if (!win_.empty()) entry_ = MapEntryOf(win_, unchecked);
  if (local().empty() || len_ == 0) return false;
  if (win_.empty() || !entry_->m.share) return true;
  std::error_code ec;
  return fs::is_directory(entry_->m.anchor, ec);
}

// The path of the last mapping (a Windows path), held by the mapping itself, or the local
// path given.
const fs::path& RecordFile::local() const { return !win_.empty() && entry_ ? entry_->m.local : path_; }

const Walk* RecordFile::walk() const { return entry_ ? &entry_->walk : nullptr; }

bool RecordFile::exists() const {
  std::error_code ec;
  // A file whose writes this thread's loop holds is there for the loop: the writes reach what
  // the path names at the flush, and a flush that finds no file counts them as not written.
  if (KeepOpen::Files* files = Keeping();
      files && files->gather && !files->flushing && !files->gathered.empty() && reachable(true) &&
      files->gathered.count(local().native()) > 0)
    return true;
  if (!reachable()) return false;
  // A remembered walk was checked (or made) by this mapping: it tells whether the file is there.
  if (const Walk* w = walk(); w && w->remembered && w->reached) return w->exists;
  return fs::is_regular_file(local(), ec);
}

RecordHandle RecordFile::Use(bool create, bool write, bool exclusive) const {
  RecordHandle h;
  h.len_ = len_;
  const bool loop = Keeping() != nullptr;
  if (!reachable(true)) return h;
  FlushGathered(local());
  const int lockOp = exclusive ? LOCK_EX : LOCK_SH;
  if (loop) {
    // In a loop: a handle on the descriptor kept (shared with the loop, which keeps it open
    // as long as the handle lives), locked as an open would lock it.
    KeptCall kept(local(), walk(), write || create, lockOp);
    if (kept.failed) return h;
    if (kept.ready) {
      h.fd_ = kept.fd();
      // The handle shares the kept descriptor and the path kept with it (no copy per call).
      const std::shared_ptr<KeptFd> holder = kept.Holder();
      h.shared_ = std::shared_ptr<const fs::path>(holder, &holder->path);
      h.size_ = -1;  // learnt by the first call that needs it
      h.lock_ = kept.Locked() ? lockOp : 0;
      kept.Release();
      return h;
    }
  }
  // Writes and a created file only within the data root (checked on the file opened).
  int flags = write || create ? O_RDWR : O_RDONLY;
  if (create) flags |= O_CREAT;  // a missing file is made when its folder is there
  int err = 0;
  bool locked = true, stale = false;
  struct stat st;
  int fd = OpenForCall(local(), flags, err, lockOp, &locked, &st, walk(), &stale);
  if (fd < 0 && stale && reachable()) fd = OpenForCall(local(), flags, err, lockOp, &locked, &st, walk());
  if (fd < 0) return h;
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return h;
  }
  if (loop) Adopt(local(), walk(), write || create);
  h.fd_ = fd;
  h.size_ = st.st_size;
  // A mapped path is held with its mapping, which no later mapping changes.
  if (!win_.empty() && entry_) h.mapped_ = std::shared_ptr<const fs::path>(entry_, &entry_->m.local);
  else h.path_ = local();
  h.lock_ = locked ? lockOp : 0;
  return h;
}

bool RecordFile::Open() const { return Use(true).ok(); }

long RecordFile::Count(Rounding) const {
  if (!reachable(true)) return -1;
  FlushGathered(local());
  {
    KeptCall kept(local(), walk(), false, LOCK_SH);
    if (kept.failed) return -1;
    off_t size = 0;
    if (kept.ready) return kept.Size(size) ? WholeRecords(size, len_) : -1;
  }
  int err = 0;
  bool stale = false;
  int opened = OpenForCall(local(), O_RDONLY, err, LOCK_SH, nullptr, nullptr, walk(), &stale);
  if (opened < 0 && stale) {
    if (!reachable()) return -1;
    opened = OpenForCall(local(), O_RDONLY, err, LOCK_SH, nullptr, nullptr, walk());
  }
  Fd fd(opened);
  if (!fd.ok()) return err == ENOENT ? 0 : -1;
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return -1;
  return WholeRecords(st.st_size, len_);
}

bool RecordFile::Read(long n, uint8_t* buf, const uint8_t* blank) const {
  bool there = false;
  return ReadRecord(n, buf, blank, there);
}

bool RecordFile::ReadOrBlank(long n, uint8_t* buf, const uint8_t* blank) const {
  bool there = false;
  ReadRecord(n, buf, blank, there);
  return there;
}

bool RecordFile::ReadRecord(long n, uint8_t* buf, const uint8_t* blank, bool& there) const {
  there = false;
  std::vector<uint8_t> b = Blanks(blank, len_);
  std::memcpy(buf, b.data(), len_);
  if (n < 1 || !reachable(true)) return false;
  FlushGathered(local());
  const off_t off = static_cast<off_t>(n - 1) * static_cast<off_t>(len_);
  const auto readFrom = [&](int fd) {
    size_t got = 0;
    if (!ReadAllAt(fd, buf, len_, off, got)) {
      std::memcpy(buf, b.data(), len_);
      return false;
    }
    there = true;
    // A record cut short at the end of the file keeps its bytes; the rest is blank.
    if (got < len_) std::memcpy(buf + got, b.data() + got, len_ - got);
    return got > 0;
  };
  KeptCall kept(local(), walk(), false, LOCK_SH);
  if (kept.failed) return false;
  if (kept.ready) return readFrom(kept.fd());
  int err = 0;
  bool stale = false;
  int opened = OpenForCall(local(), O_RDONLY, err, LOCK_SH, nullptr, nullptr, walk(), &stale);
  if (opened < 0 && stale) {
    if (!reachable()) return false;
    opened = OpenForCall(local(), O_RDONLY, err, LOCK_SH, nullptr, nullptr, walk());
  }
  Fd fd(opened);
  if (!fd.ok()) return false;
  Adopt(local(), walk(), false);
  return readFrom(fd.get());
}

bool RecordFile::Write(long n, const uint8_t* buf, const uint8_t* blank) const {
  if (n < 1 || !reachable(true)) return false;
  if (GatherWrite(*this, local(), walk(), n, buf, blank)) return true;
  off_t size = 0;
  off_t off = static_cast<off_t>(n - 1) * static_cast<off_t>(len_);
  // A record across a page boundary goes through the journal, which needs the file alone: a
  // kill between the kernel's copies of its two pages would leave it half written, over an
  // old record or, past the file's end, as a record cut short.
  const bool spans = SpansPage(off, len_);
  {
    KeptCall kept(local(), walk(), true, spans ? LOCK_EX : LOCK_SH);
    if (kept.failed) return false;
    if (kept.ready) {
      if (!kept.Writable() || !kept.Size(size)) return false;
      std::vector<uint8_t> b = Blanks(blank, len_);
      if (!FillBlank(kept.fd(), size, off, b.data(), len_)) return false;
      if (spans) return kept.JournaledWrite(buf, len_, off, size);
      return WriteAllAt(kept.fd(), buf, len_, off);
    }
  }
  bool stale = false;
  int opened = OpenForWriting(local(), size, spans ? LOCK_EX : LOCK_SH, walk(), &stale);
  if (opened < 0 && stale) {
    if (!reachable()) return false;
    opened = OpenForWriting(local(), size, spans ? LOCK_EX : LOCK_SH, walk());
  }
  Fd fd(opened);
  if (!fd.ok()) return false;
  Adopt(local(), walk(), true);
  if (!WritableFd(fd.get())) return false;
  std::vector<uint8_t> b = Blanks(blank, len_);
  if (!FillBlank(fd.get(), size, off, b.data(), len_)) return false;
  if (spans) return SameFile(fd.get(), local()) && JournaledWrite(fd.get(), local(), buf, len_, off, size);
  return WriteAllAt(fd.get(), buf, len_, off);
}

long RecordFile::Append(const uint8_t* buf) const {
  if (!reachable(true)) return -1;
  FlushGathered(local());
  off_t size = 0;
  // Counted under the exclusive lock, so two appenders never take the same number.
  bool stale = false;
  int opened = OpenForWriting(local(), size, LOCK_EX, walk(), &stale);
  if (opened < 0 && stale) {
    if (!reachable()) return -1;
    opened = OpenForWriting(local(), size, LOCK_EX, walk());
  }
  Fd fd(opened);
  if (!fd.ok() || !WritableFd(fd.get())) return -1;
  long n = static_cast<long>(size / static_cast<off_t>(len_)) + 1;
  off_t off = static_cast<off_t>(n - 1) * static_cast<off_t>(len_);
  return WriteAllAt(fd.get(), buf, len_, off) ? n : -1;
}

bool RecordFile::ExtendTo(long count, const uint8_t* blank) const {
  if (!reachable(true)) return false;
  FlushGathered(local());
  off_t size = 0;
  bool stale = false;
  int opened = OpenForWriting(local(), size, LOCK_SH, walk(), &stale);
  if (opened < 0 && stale) {
    if (!reachable()) return false;
    opened = OpenForWriting(local(), size, LOCK_SH, walk());
  }
  Fd fd(opened);
  if (!fd.ok()) return false;
  off_t want = static_cast<off_t>(count) * static_cast<off_t>(len_);
  // A file long enough needs no write: on a read-only file system the open gave a read-only
  // descriptor, which measures it all the same.
  if (want <= size) return true;
  if (!WritableFd(fd.get())) return false;
  std::vector<uint8_t> b = Blanks(blank, len_);
  return FillBlank(fd.get(), size, want, b.data(), len_);
}

namespace {

// Removes a mapped file within the data root or a share folder that no other program holds,
// and the rewrite journal beside it. A remembered walk, checked by this mapping, that found
// the file went there from the data root or a share folder through folders alone (never a
// link): it lies within them, and is a file. `fileOnly`: a path not so found must name a
// regular file.
bool RemoveMapped(const fs::path& p, const Walk* w, bool fileOnly) {
  std::error_code ec;
  if (!(w && w->foundFile()) && ((fileOnly && !fs::is_regular_file(p, ec)) || !WithinDataRoot(p))) return false;
  if (Busy(p)) return false;
  const int old = OpenToFreeApart(p);
  if (::unlink(p.c_str()) != 0) {
    if (old >= 0) ::close(old);
    return false;
  }
  if (old >= 0) CloseApart(old);
  ::unlink(JournalOf(p).c_str());
  return true;
}

}  // namespace

bool RecordFile::Delete() const {
  if (!reachable()) return false;
  FlushGathered(local());
  return RemoveMapped(local(), walk(), false);
}

RecordFile::Lock& RecordFile::Lock::operator=(Lock&& o) noexcept {
  if (this != &o) {
    Lock old(std::move(*this));
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

RecordFile::Lock::~Lock() {
  if (fd_ < 0) return;
  struct stat st;
  if (fstat(fd_, &st) == 0) {
    {
      std::lock_guard<std::mutex> g(Held().mu);
      auto it = Held().count.find({st.st_dev, st.st_ino});
      if (it != Held().count.end() && --it->second == 0) Held().count.erase(it);
    }
    // The last hold on a large file replaced meanwhile: let go of the lock now, and leave
    // freeing the file to the closing thread.
    if (st.st_nlink == 0 && st.st_size >= kFreedApart) {
      ::flock(fd_, LOCK_UN);
      CloseApart(fd_);
      return;
    }
  }
  ::close(fd_);
}

RecordFile::Lock RecordFile::Hold() const {
  if (!reachable()) return Lock();
  FlushGathered(local());
  if (!WithinDataRoot(local())) return Lock();
  MakeParents(local());
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = ::open(local().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Lock();
    struct stat st;
    if (fstat(fd, &st) != 0) {
      ::close(fd);
      return Lock();
    }
    std::lock_guard<std::mutex> g(Held().mu);
    auto key = std::make_pair(st.st_dev, st.st_ino);
    auto it = Held().count.find(key);
    if (it != Held().count.end()) {
      ++it->second;  // held already by this process: the first lock covers this one
      return Lock(fd);
    }
    if (!TakeLock(fd, LOCK_EX)) {
      ::close(fd);
      return Lock();
    }
    // The file may have been replaced between the open and the lock: hold what the path
    // names now.
    if (!SameFile(fd, local())) {
      ::close(fd);
      continue;
    }
    if (!Settle(fd, local(), LOCK_EX, true)) {
      ::close(fd);
      return Lock();
    }
    Held().count[key] = 1;
    return Lock(fd);
  }
  return Lock();
}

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
  ::unlink(tmp_.c_str());
  fd_ = -1;
}

bool Replacement::Append(std::string_view bytes) {
  if (!ok()) return false;
  if (bytes.empty()) return true;
  const off_t at = static_cast<off_t>(size_);
  if (!WriteAllAt(fd_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at)) {
    failed_ = true;
    return false;
  }
  size_ += static_cast<long long>(bytes.size());
  // The piece starts on its way to the disk now, while the caller makes the next one.
  ::sync_file_range(fd_, at, static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
  return true;
}

bool Commit(std::vector<Replacement>& replacements) {
  FlushAllGathered();
  bool ok = true;
  for (Replacement& r : replacements) ok = ok && r.ok() && ::fsync(r.fd_) == 0;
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
      ::unlink(r.tmp_.c_str());
      continue;
    }
    if (!RenameOver(r.tmp_, r.local_)) {
      ok = false;
      continue;
    }
    const fs::path dir = FolderOf(r.local_);
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  }
  for (const fs::path& dir : dirs) FlushFolder(dir);
  return ok;
}

bool AppendBytes(std::string_view winPath, std::string_view bytes) {
  fs::path p = Usable(winPath);
  if (p.empty() || !WithinDataRoot(p)) return false;
  MakeParents(p);
  int err = 0;
  struct stat st;
  Fd fd(OpenForCall(p, O_WRONLY | O_CREAT, err, LOCK_EX, nullptr, &st));
  if (!fd.ok()) return false;
  return WriteAllAt(fd.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), st.st_size);
}

bool DeleteFile(std::string_view winPath) {
  const std::shared_ptr<const MapEntry> e = ReachableEntry(winPath);
  return e && RemoveMapped(e->m.local, &e->walk, true);
}

bool RenameFile(std::string_view from, std::string_view to) {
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
  if (::rename(a.c_str(), b.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Another file system (a share mounted elsewhere): copy, then remove the original.
  std::string bytes;
  if (!ReadFileBytes(a, bytes) || !ReplaceLocal(b, bytes)) return false;
  return ::unlink(a.c_str()) == 0;
}

bool CopyFile(std::string_view from, std::string_view to) {
  fs::path a = Usable(from), b = Usable(to);
  std::string bytes;
  if (a.empty() || b.empty() || !ReadFileBytes(a, bytes)) return false;
  return ReplaceLocal(b, bytes);
}

bool MkDir(std::string_view winPath) {
  fs::path p = Usable(winPath);
  if (p.empty() || !WithinDataRoot(p)) return false;
  std::error_code ec;
  fs::create_directories(p, ec);
  return fs::is_directory(p, ec);
}

bool RmDir(std::string_view winPath) {
  fs::path p = Usable(winPath);
  std::error_code ec;
  if (p.empty() || !fs::is_directory(p, ec) || !WithinDataRoot(p)) return false;
  return ::rmdir(p.c_str()) == 0;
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

// --- text files ---------------------------------------------------------------------------

bool ReadLines(std::string_view winPath, std::vector<std::string>& lines) {
  std::string bytes;
  lines.clear();
  if (!ReadAll(winPath, bytes)) return false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t eol = bytes.find('\n', pos);
    size_t end = eol == std::string::npos ? bytes.size() : eol;
    size_t len = end - pos;
    if (len > 0 && bytes[pos + len - 1] == '\r') --len;
    lines.push_back(text::FromCp950(std::string_view(bytes).substr(pos, len)));
    if (eol == std::string::npos) break;
    pos = eol + 1;
  }
  return true;
}

bool WriteLines(std::string_view winPath, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& l : lines) {
    bytes += text::ToCp950(l);
    bytes += "\r\n";
  }
  return ReplaceAtomic(winPath, bytes);
}

bool WriteFixedLines(std::string_view winPath, const std::vector<std::string>& lines, size_t width) {
  std::string bytes;
  for (const auto& l : lines) {
    std::string b = text::CutCp950(text::ToCp950(l), width);
    b.resize(width, ' ');
    bytes += b;
    bytes += "\r\n";
  }
  return ReplaceAtomic(winPath, bytes);
}

namespace {
std::string TrimSetting(std::string_view v) {
  size_t a = v.find_first_not_of(" \t\r"), b = v.find_last_not_of(" \t\r");
  return a == std::string_view::npos ? std::string() : std::string(v.substr(a, b - a + 1));
}
}  // namespace

std::string ConfigValue(std::string_view file, std::string_view name, std::string_view fallback) {
  std::string bytes;
  fs::path p = Root() / "config" / std::string(file);
  if (!ReadFileBytes(p, bytes)) return std::string(fallback);
  std::string_view all(bytes);
  while (!all.empty()) {
    size_t nl = all.find('\n');
    std::string_view line = all.substr(0, nl);
    all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos || TrimSetting(line.substr(0, tab)) != name) continue;
    std::string v = TrimSetting(line.substr(tab + 1));
    return v.empty() ? std::string(fallback) : v;
  }
  return std::string(fallback);
}


std::string ConfigLine(std::string_view file, std::string_view fallback) {
  std::string bytes;
  if (!ReadFileBytes(Root() / "config" / std::string(file), bytes)) return std::string(fallback);
  std::string v = TrimSetting(std::string_view(bytes).substr(0, bytes.find('\n')));
  return v.empty() ? std::string(fallback) : v;
}

}  // namespace files
