// The model of a disk that loses its power (powercut.h). It reads the files with the system's
// own calls, never through the layer or its table.
#include "platform/files/testing/powercut.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "platform/files/syscalls.h"

namespace files::testing {

namespace fs = std::filesystem;

struct PowerCut::Node {
  int fd = -1;  // held open, so that the file stays readable (and its number is not reused)
  bool dir = false;
  std::string bytes;                     // a file's bytes on the disk
  std::map<std::string, Key> names;      // a folder's names on the disk
  ~Node() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

PowerCut* g_cut = nullptr;
SystemCalls g_saved{};

constexpr size_t kSector = 512;

std::string ReadFd(int fd) {
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) != 0) return out;
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t r = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(got));
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  return out;
}

// The names of a folder open on fd, with their identities (files and folders only).
std::map<std::string, PowerCut::Key> ListFd(int fd) {
  std::map<std::string, PowerCut::Key> names;
  const int d = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return names;
  DIR* dir = ::fdopendir(d);
  if (!dir) {
    ::close(d);
    return names;
  }
  while (dirent* e = ::readdir(dir)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st;
    if (::fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    names[n] = {st.st_dev, st.st_ino};
  }
  ::closedir(dir);
  return names;
}

int Reopen(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

struct PowerCutCalls {
  static int Fdatasync(int fd) {
    g_cut->Moment();
    const int r = g_saved.fdatasync(fd);
    if (r == 0) g_cut->Synced(fd);
    return r;
  }
  static int Fsync(int fd) {
    g_cut->Moment();
    const int r = g_saved.fsync(fd);
    if (r == 0) g_cut->Synced(fd);
    return r;
  }
  static ssize_t Pwritev(int fd, const iovec* v, int n, off_t off) {
    g_cut->Moment();
    return g_saved.pwritev(fd, v, n, off);
  }
  static int Ftruncate(int fd, off_t len) {
    g_cut->Moment();
    return g_saved.ftruncate(fd, len);
  }
  static int Rename(const char* a, const char* b) {
    g_cut->Moment();
    return g_saved.rename(a, b);
  }
  static int Unlink(const char* p) {
    g_cut->Moment();
    return g_saved.unlink(p);
  }
  static int Fstat(int fd, struct stat* st) {
    const int r = g_saved.fstat(fd, st);
    if (r == 0) g_cut->Original(*st);
    return r;
  }
};

bool PowerCut::Original(struct stat& st) const {
  const auto it = cutFiles_.find({st.st_dev, st.st_ino});
  if (it == cutFiles_.end()) return false;
  st.st_dev = it->second.first;
  st.st_ino = it->second.second;
  return true;
}

PowerCut::Node* PowerCut::Known(int fd, bool synced) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return nullptr;
  const Key k{st.st_dev, st.st_ino};
  auto it = nodes_.find(k);
  if (it != nodes_.end()) return it->second.get();
  auto n = std::make_unique<Node>();
  n->fd = Reopen(fd);
  n->dir = S_ISDIR(st.st_mode);
  if (synced) {
    if (n->dir) n->names = ListFd(n->fd);
    else n->bytes = ReadFd(n->fd);
  }
  Node* raw = n.get();
  nodes_.emplace(k, std::move(n));
  return raw;
}

PowerCut::PowerCut(const fs::path& root) : root_(root) {
  // The tree as it stands is on the disk.
  std::vector<int> todo;
  const int r = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (r >= 0) {
    struct stat st;
    ::fstat(r, &st);
    rootKey_ = {st.st_dev, st.st_ino};
    Node* n = Known(r, true);
    ::close(r);
    std::vector<Node*> dirs{n};
    while (!dirs.empty()) {
      Node* d = dirs.back();
      dirs.pop_back();
      for (const auto& [name, key] : d->names) {
        if (nodes_.count(key)) continue;
        const int fd = ::openat(d->fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        Node* c = Known(fd, true);
        ::close(fd);
        if (c && c->dir) dirs.push_back(c);
      }
    }
  }
  g_cut = this;
  g_saved = Calls();
  Calls() = SystemCalls{PowerCutCalls::Fdatasync, PowerCutCalls::Fsync, PowerCutCalls::Pwritev,
                        PowerCutCalls::Ftruncate, PowerCutCalls::Rename, PowerCutCalls::Unlink,
                        PowerCutCalls::Fstat};
}

PowerCut::~PowerCut() {
  Calls() = g_saved;
  g_cut = nullptr;
}

void PowerCut::Moment() {
  ++moments_;
  if (inMoment_ || !onMoment_) return;
  inMoment_ = true;
  onMoment_(moments_);
  inMoment_ = false;
}

void PowerCut::Synced(int fd) {
  ++syncs_;
  Node* n = Known(fd, false);
  if (!n) return;
  if (n->dir) n->names = ListFd(n->fd);
  else n->bytes = ReadFd(n->fd);
}

void PowerCut::CutInto(const fs::path& to, Outcome how, uint64_t seed) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::create_directories(to, ec);
  std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + 1);
  auto coin = [&] { return (rng() & 1) != 0; };

  // The tree as it is now: every folder reached from the root, every file in them; a file or
  // folder the model does not know was never synced.
  std::map<Key, std::map<std::string, Key>> liveNames;
  std::map<Key, std::unique_ptr<Node>> fresh;  // met now for the first time
  auto nodeOf = [&](const Key& k) -> Node* {
    if (auto it = nodes_.find(k); it != nodes_.end()) return it->second.get();
    if (auto it = fresh.find(k); it != fresh.end()) return it->second.get();
    return nullptr;
  };
  {
    const int r = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::pair<int, Key>> dirs;
    if (r >= 0) dirs.push_back({r, rootKey_});
    std::set<Key> seen{rootKey_};
    while (!dirs.empty()) {
      auto [fd, key] = dirs.back();
      dirs.pop_back();
      liveNames[key] = ListFd(fd);
      for (const auto& [name, k] : liveNames[key]) {
        if (!seen.insert(k).second) continue;
        const int c = ::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (c < 0) continue;
        struct stat st;
        ::fstat(c, &st);
        if (!nodeOf(k)) {
          auto n = std::make_unique<Node>();
          n->fd = ::fcntl(c, F_DUPFD_CLOEXEC, 0);
          n->dir = S_ISDIR(st.st_mode);
          fresh.emplace(k, std::move(n));
        }
        if (S_ISDIR(st.st_mode)) dirs.push_back({c, k});
        else ::close(c);
      }
      ::close(fd);
    }
  }

  // Files with changes not on the disk: the one torn (kTorn).
  std::vector<Key> changed;
  auto current = [&](const Key& k, Node* n) { return n->dir ? std::string() : ReadFd(n->fd); };
  if (how == Outcome::kTorn) {
    for (auto* table : {&nodes_, &fresh})
      for (auto& [k, n] : *table)
        if (!n->dir && current(k, n.get()) != n->bytes) changed.push_back(k);
  }
  const Key torn = changed.empty() ? Key{} : changed[rng() % changed.size()];

  std::map<Key, std::string> made;  // each file's bytes once, for a file under two names
  auto bytesOf = [&](const Key& k, Node* n) -> std::string {
    if (auto it = made.find(k); it != made.end()) return it->second;
    const std::string& old = n->bytes;
    const std::string now = current(k, n);
    std::string out;
    if (how == Outcome::kSynced) out = old;
    else if (how == Outcome::kAll || (how == Outcome::kTorn && k != torn)) out = now;
    else {
      const size_t common = std::min(old.size(), now.size());
      const size_t sectors = (std::max(old.size(), now.size()) + kSector - 1) / kSector;
      std::vector<bool> keep(sectors);
      if (how == Outcome::kSubset) {
        for (size_t s = 0; s < sectors; ++s) keep[s] = coin();
      } else {
        // Cut at a sector: the changed sectors up to one of them are new, those after old.
        std::vector<size_t> diff;
        for (size_t s = 0; s < sectors; ++s) {
          const size_t a = s * kSector, z = std::min((s + 1) * kSector, std::max(old.size(), now.size()));
          if (old.size() < z || now.size() < z || old.compare(a, z - a, now, a, z - a) != 0) diff.push_back(s);
        }
        const size_t cut = diff.empty() ? 0 : rng() % (diff.size() + 1);
        for (size_t i = 0; i < cut; ++i) keep[diff[i]] = true;
      }
      // The length: the old one, or grown over new bytes kept from the old end on.
      size_t len = old.size();
      if (now.size() > old.size()) {
        size_t s = old.size() / kSector;
        // The sector that holds the old end is kept or not as a whole.
        size_t end = old.size();
        for (; s < sectors && keep[s]; ++s) end = std::min(now.size(), (s + 1) * kSector);
        len = how == Outcome::kSubset && coin() ? now.size() : end;
        if (how == Outcome::kSubset && len == now.size())
          for (size_t t = old.size() / kSector; t < sectors; ++t) keep[t] = true;
      } else if (now.size() < old.size()) {
        len = coin() ? now.size() : old.size();
      }
      out.assign(len, '\0');
      for (size_t s = 0; s * kSector < len; ++s) {
        const size_t a = s * kSector, z = std::min(len, a + kSector);
        for (size_t i = a; i < z; ++i) {
          const bool fromNew = i < now.size() && (keep[s] || i >= old.size());
          out[i] = fromNew ? now[i] : (i < old.size() ? old[i] : '\0');
        }
      }
      (void)common;
    }
    made[k] = out;
    return out;
  };

  std::set<Key> built;
  std::map<Key, bool> moved;  // the choice made for a file whose names changed
  std::function<void(const Key&, const fs::path&)> build = [&](const Key& dk, const fs::path& dest) {
    if (!built.insert(dk).second) return;
    Node* d = nodeOf(dk);
    static const std::map<std::string, Key> none;
    const std::map<std::string, Key>& was = d ? d->names : none;
    auto lit = liveNames.find(dk);
    const std::map<std::string, Key>& is = lit == liveNames.end() ? none : lit->second;
    std::set<std::string> names;
    for (const auto& [n, k] : was) names.insert(n);
    for (const auto& [n, k] : is) names.insert(n);
    for (const std::string& name : names) {
      const auto w = was.find(name), i = is.find(name);
      const bool inWas = w != was.end(), inIs = i != is.end();
      bool takeNow;
      if (how == Outcome::kSynced) {
        takeNow = false;
      } else if (how == Outcome::kSubset && !(inWas && inIs && w->second == i->second)) {
        // One choice for each file whose names changed: a rename reaches the disk whole (the
        // file under its old name or its new one, never under neither or both).
        const Key k = inIs ? i->second : w->second;
        auto d = moved.find(k);
        if (d == moved.end()) d = moved.emplace(k, coin()).first;
        takeNow = d->second;
      } else {
        takeNow = true;
      }
      if (takeNow ? !inIs : !inWas) continue;
      const Key k = takeNow ? i->second : w->second;
      Node* n = nodeOf(k);
      if (!n) continue;
      const fs::path p = dest / name;
      if (n->dir) {
        fs::create_directories(p, ec);
        build(k, p);
      } else {
        const std::string b = bytesOf(k, n);
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0) cutFiles_[{st.st_dev, st.st_ino}] = k;
        for (size_t at = 0; at < b.size();) {
          const ssize_t w2 = ::pwrite(fd, b.data() + at, b.size() - at, static_cast<off_t>(at));
          if (w2 <= 0) break;
          at += static_cast<size_t>(w2);
        }
        ::close(fd);
      }
    }
  };
  build(rootKey_, to);
}

}  // namespace files::testing
