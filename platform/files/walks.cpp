// Remembered walks and folder watches: mapping a path walks its folders, and the walk is
// remembered with the folders it went through (held open) while those stay as they were, as
// their watches (inotify) or their times tell. paths.cpp asks for walks (Resolve, Fresh,
// RewalkLastName); the units that open a file check its walk again under their lock (Fresh).
// A walk also notes whether a rewrite journal (journal.cpp) lay beside the file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/files/internal.h"

namespace files {

using namespace detail;

namespace detail {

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
constexpr size_t kMaxFolders = 512;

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

}  // namespace detail

void DeferWatches(int ms) { g_watchesFrom.store(ms > 0 ? SteadyNs() + 1'000'000LL * ms : 0); }

void TrustFoldersAtOnce(bool on) { g_trustMarginNs.store(on ? -1'000'000'000'000LL : 10'000'000); }

}  // namespace files
