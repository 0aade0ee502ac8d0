// Paths: the data root, Windows drive and share paths mapped under it (the share table is
// read again when it changes), and containment: the data root and the share table's folders,
// which every writer checks a path against. A mapping is made by a walk of the folders, which
// walks.cpp remembers; the units that open files take their paths from MapEntryOf.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/files/internal.h"
#include "platform/text/text.h"

namespace files {

using namespace detail;

namespace {

fs::path& RootOverride() {
  static fs::path r;
  return r;
}

}  // namespace

namespace detail {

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

}  // namespace detail

namespace {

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

}  // namespace

namespace detail {

// The version of the share table as it is now.
unsigned ShareTableVersion() {
  std::lock_guard<std::mutex> g(ShareTableMutex());
  return CurrentShareTable().version;
}

}  // namespace detail

namespace {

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

}  // namespace

// --- root and mapping --------------------------------------------------------------

fs::path Root() {
  if (!RootOverride().empty()) return RootOverride();
  if (const char* r = std::getenv("DYELAB_ROOT"); r && *r) return fs::path(r);
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "dyelab";
}

void SetRoot(const fs::path& root) {
  // Rewrites a batch holds reach their files under the root they were made in.
  detail::FlushAllHeld();
  RootOverride() = root;
}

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

}  // namespace

namespace detail {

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

}  // namespace detail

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

namespace detail {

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

}  // namespace detail

bool IdOf(std::string_view winPath, FileId& id) {
  fs::path p = Usable(winPath);
  struct stat st;
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return false;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return true;
}

}  // namespace files
