// Loops: while a KeepOpen lives, this thread's record calls reach their files through
// descriptors kept open (a KeptCall, kept.h, in records.cpp's calls), and a gathering loop's
// record writes are held and flushed in runs. A kept descriptor is used only while the walk
// of its path (walks.cpp) shows the path still names it; its rewrites across a page keep an
// empty journal (journal.cpp) beside the file between them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/files/internal.h"
#include "platform/files/kept.h"

namespace files {

using namespace detail;

namespace detail {

std::atomic<unsigned> g_forks{0};  // a child process keeps none of its parent's loop files

void ForkSeen() { g_forks.fetch_add(1); }

}  // namespace detail

namespace detail {

thread_local KeepOpen::Files* t_keep = nullptr;

KeepOpen::Files* Keeping() {
  KeepOpen::Files* f = t_keep;
  return f && f->forks == g_forks.load(std::memory_order_relaxed) ? f : nullptr;
}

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
  // Without a loop, a batch keeps one.
  if (!files) return BatchJournal(path);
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
  // Its name is on the disk before a rewrite relies on it.
  if (!SyncNameNow(jp)) return -1;
  return k.jfd;
}

constexpr size_t kGatherBytes = 1 << 20;  // a flush when about this much is gathered
// Within a SyncBatch, where each flush through the journal costs its syncs, more is gathered.
constexpr size_t kBatchGatherBytes = 64 << 20;
constexpr int kFlushAttempts = 8, kFlushRetryMs = 20;

}  // namespace detail

// The runs gathered from `begin` on up to the first that reaches past the end of the file:
// written together, their records across a page through one journal instead of one journal a
// run. Sets `tried` to the runs it took (0 when fewer than two lie inside: those go one by
// one) and returns the runs written.
struct GatheredRuns {
  static size_t Inside(RecordHandle& h, const Gathered& g, size_t begin, size_t& tried) {
    const size_t len = g.file.recordLength();
    const long long size = h.size();
    std::vector<std::pair<long, std::string_view>> runs;
    for (size_t i = begin; i < g.runs.size(); ++i) {
      const Gathered::Run& r = g.runs[i];
      const size_t bytes = static_cast<size_t>(r.count) * len;
      if (static_cast<long long>(r.first - 1) * static_cast<long long>(len) + static_cast<long long>(bytes) > size) break;
      runs.emplace_back(r.first, std::string_view(g.data).substr(r.at, bytes));
    }
    tried = runs.size() < 2 ? 0 : runs.size();
    return tried == 0 ? 0 : h.WriteRunsInside(runs);
  }
};

namespace detail {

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
    // In their order: the runs inside the file together, each run that reaches past its end
    // (extending the file, after which the runs inside it are again taken together) alone.
    // Once a write of runs together fell short, the rest go one by one.
    bool together = h.ok();
    for (size_t i = 0; i < g.runs.size(); ++i) {
      if (together) {
        size_t tried = 0;
        const size_t written = GatheredRuns::Inside(h, g, i, tried);
        together = written == tried;
        i += written;
        if (i >= g.runs.size()) break;
      }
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
struct SpareBuffer {
  std::string data;
  size_t filled = 0;  // how much it held last: the memory it has already touched
};
std::vector<SpareBuffer>& SpareBuffers() {
  thread_local std::vector<SpareBuffer> spare;
  return spare;
}

void FlushPath(KeepOpen::Files& files, const std::string& key) {
  auto it = files.gathered.find(key);
  if (it == files.gathered.end()) return;
  std::unique_ptr<Gathered> g = std::move(it->second);
  files.gathered.erase(it);
  ++files.changes;
  files.order.erase(std::find(files.order.begin(), files.order.end(), key));
  const size_t filled = g->data.size();
  files.bytes -= filled;
  files.failed += FlushOne(files, *g);
  // The buffer serves the next file gathered: no memory is made anew for each flush.
  g->data.clear();
  if (SpareBuffers().size() < kSpareBuffers) SpareBuffers().push_back(SpareBuffer{std::move(g->data), filled});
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
  FlushAllHeld();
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
    // Room for a rewrite of the whole file (up to what may be gathered before a flush), taken
    // at once: a buffer grown step by step copies its bytes and faults in fresh memory at each
    // step. Of the spare buffers, the one whose last fill is nearest to that: a big file
    // rewritten again reuses the memory its last pass touched.
    const size_t most = (InBatch() ? kBatchGatherBytes : kGatherBytes) + len;
    const size_t expect = std::min<size_t>(static_cast<size_t>(st.st_size) + len, most);
    const size_t room = std::max<size_t>(expect, kGatherBytes + len);
    if (std::vector<SpareBuffer>& spare = SpareBuffers(); !spare.empty()) {
      auto distance = [expect](const SpareBuffer& b) { return b.filled > expect ? b.filled - expect : expect - b.filled; };
      auto best = std::min_element(spare.begin(), spare.end(),
                                   [&](const SpareBuffer& a, const SpareBuffer& b) { return distance(a) < distance(b); });
      g->data = std::move(best->data);
      spare.erase(best);
    }
    g->data.reserve(room);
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
  if (files->bytes >= (InBatch() ? kBatchGatherBytes : kGatherBytes)) FlushAll(*files);
  return true;
}

}  // namespace detail

KeepOpen::KeepOpen(Mode mode) : files_(std::make_unique<Files>()), outer_(t_keep) {
  // A loop checks its folders at every call: watched, a check reads the watches' queue once
  // instead of looking at each folder, which pays for placing the watches within a few calls.
  // A gathering loop (bulk writes) ends a program's first moments without watches for that.
  // A loop that reads or writes record by record does not: a start's loops (some tens of
  // calls each) are checked by the folders' times as the rest of the start is, and a short
  // program that ends with them pays no watches to place and retire.
  if (mode == kGather) DeferWatches(0);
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

}  // namespace files
