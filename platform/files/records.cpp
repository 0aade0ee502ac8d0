// Record files: RecordHandle (a file opened, locked and measured once for one procedure
// call) and RecordFile (each call opens the file again, or reaches it through a loop's kept
// descriptor, kept.cpp). Files are opened through calls.cpp; rewrites across a sector go
// through the journal (journal.cpp); what a call wrote is synced before it reports success
// (durable.cpp).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/files/internal.h"
#include "platform/files/kept.h"

namespace files {

using namespace detail;

// --- record files --------------------------------------------------------------------

// A short trailing record is a torn append, never a record.
long WholeRecords(long long bytes, size_t length) {
  if (bytes < 0 || length == 0) return -1;
  return static_cast<long>(bytes / static_cast<long long>(length));
}

namespace detail {

// The record lengths declared to end in text; few, so a look is a short scan.
struct TextEnded {
  std::mutex mu;
  std::vector<size_t> lengths;
  std::atomic<bool> any{false};
};

TextEnded& TextEndedLengths() {
  static TextEnded t;
  return t;
}

bool EndsInText(size_t length) {
  TextEnded& t = TextEndedLengths();
  if (!t.any.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> g(t.mu);
  return std::find(t.lengths.begin(), t.lengths.end(), length) != t.lengths.end();
}

// Of a file `size` bytes long open on fd, the bytes of its records up to the last one whose
// end is there (all whole records of a length not declared to end in text).
long long CountedBytes(int fd, long long size, size_t len) {
  if (size <= 0 || len == 0) return size < 0 ? size : 0;
  const long long l = static_cast<long long>(len);
  long long n = size / l;
  if (!EndsInText(len)) return n * l;
  while (n > 0) {
    uint8_t last = 0;
    size_t got = 0;
    if (!ReadAllAt(fd, &last, 1, static_cast<off_t>(n * l - 1), got) || got != 1 || last != 0) break;
    --n;
  }
  return n * l;
}

}  // namespace detail

void RecordsEndInText(size_t length) {
  TextEnded& t = TextEndedLengths();
  std::lock_guard<std::mutex> g(t.mu);
  if (std::find(t.lengths.begin(), t.lengths.end(), length) == t.lengths.end()) t.lengths.push_back(length);
  t.any.store(true, std::memory_order_release);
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
  if (fd_ >= 0) HeldThroughMoved(path(), &o, this);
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
    if (fd_ >= 0) HeldThroughMoved(path(), &o, this);
  }
  return *this;
}

// A handle may use a loop's kept descriptor (KeepOpen): its lock goes when it closes, the
// kept descriptor stays open for the loop. A descriptor of the handle's own is the only one
// of its open file, so its lock goes with the close, as that of a call's own open does.
// Rewrites a batch holds through it are written first, under its lock.
void RecordHandle::Close() {
  if (fd_ < 0) return;
  HeldThroughClosing(path(), this);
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
  return WholeRecords(CountedBytes(fd_, size_, len_), len_);
}

bool RecordHandle::ReadGot(long n, uint8_t* buf, const uint8_t* blank, size_t& got) const {
  got = 0;
  if (blank) std::memcpy(buf, blank, len_);
  else std::memset(buf, ' ', len_);
  if (n < 1 || fd_ < 0) return false;
  // A rewrite this batch holds is the record.
  if (HeldRead(path(), len_, n, buf)) {
    got = len_;
    return true;
  }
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
  if (size_ >= 0 || want > kSmallRange || EndsInText(len_)) {
    if (!KnowSize()) return false;
    const long long counted = CountedBytes(fd_, size_, len_);
    if (off >= counted) return true;
    want = std::min(want, (counted - off) / static_cast<long long>(len_) * static_cast<long long>(len_));
  }
  bytes.resize(static_cast<size_t>(want));
  size_t got = 0;
  FlushHeldUnlike(path(), len_);
  if (!ReadAllAt(fd_, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), static_cast<off_t>(off), got)) {
    bytes.clear();
    return false;
  }
  bytes.resize(got / len_ * len_);
  HeldRange(path(), len_, first, bytes.size() / len_, reinterpret_cast<uint8_t*>(bytes.data()));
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
  const size_t want = RangeBytes(CountedBytes(fd_, size_, len_), len_, first, count);
  if (bytes.capacity() < want) bytes = LargeBuffer(want);
  return ReadRangeOnto(first, count, bytes);
}

bool RecordHandle::ReadRangeOnto(long first, long count, LargeBuffer& bytes) const {
  if (fd_ < 0 || first < 1 || count < 0 || !KnowSize()) return false;
  const size_t want = RangeBytes(CountedBytes(fd_, size_, len_), len_, first, count);
  if (want == 0) return true;
  const size_t at = bytes.size();
  if (want > bytes.capacity() - at) return false;
  size_t got = 0;
  const off_t off = static_cast<off_t>(first - 1) * static_cast<off_t>(len_);
  FlushHeldUnlike(path(), len_);
  if (!ReadAllAt(fd_, reinterpret_cast<uint8_t*>(bytes.data()) + at, want, off, got)) return false;
  bytes.resize(at + got / len_ * len_);
  HeldRange(path(), len_, first, got / len_, reinterpret_cast<uint8_t*>(bytes.data()) + at);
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
  const CallEnd end;
  if (fd_ < 0 || len_ == 0 || bytes.size() != numbers.size() * len_ || !KnowSize() || !Writable()) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!numbers.empty()) {
    const auto [lo, hi] = std::minmax_element(numbers.begin(), numbers.end());
    if (*lo < 1) return false;
    FlushHeldOver(path(), len_, static_cast<long long>(*lo - 1) * static_cast<long long>(len_),
                  static_cast<long long>(*hi) * static_cast<long long>(len_));
  }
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
    // The batch goes through one journal, synced before the copies, which are synced before
    // it goes: after a power cut each record is old or new (all of them, kAllOrNone, or each
    // on its own), which a journal of one record rewritten before each copy, unsynced, would
    // not give.
    // Records that need only be whole each: those whose change lies within one sector need
    // no journal.
    std::vector<Extent> journal;
    if (ok && batch == Batch::kAllOrNone) {
      journal = all;
    } else if (ok) {
      for (const Extent& e : all)
        if (SpansSector(e.off, e.n)) journal.push_back(e);
      DropInOneSector(fd_, journal);
    }
    if (ok) {
      ok = journal.empty() || WriteJournal(fd_, path(), journal, size_);
      for (size_t i = 0; ok && i < all.size(); ++i) std::memcpy(m + (all[i].off - base), all[i].p, all[i].n);
      ::munmap(map, mapped);
      if (ok) NoteWritten(fd_);
      ok = ok && (journal.empty() || EndJournal(fd_, path()));
    }
    Shared();
    if (ok || map != MAP_FAILED) return ok && SyncWritten();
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
  }) && SyncWritten();
}

bool RecordHandle::Write(long n, const uint8_t* buf, const uint8_t* blank) {
  const CallEnd end;
  if (n < 1 || fd_ < 0 || !KnowSize() || !Writable()) return false;
  off_t off = static_cast<off_t>(n - 1) * static_cast<off_t>(len_);
  std::vector<uint8_t> b = Blanks(blank, len_);
  if (!FillBlank(fd_, static_cast<off_t>(size_), off, b.data(), len_)) return false;
  // A record across a page boundary goes through the journal past the file's end too, as
  // RecordFile::Write's does: a kill between its pages would leave a record cut short. One
  // rewritten across a sector does: a power cut may end it there; within a batch it is held.
  bool held = false;
  const bool ok = HoldInBatch(
      off, off + static_cast<off_t>(len_), [&](long long) { return buf; },
      [&](long long a, long long z) {
        return WriteAllAt(fd_, buf + (a - off), static_cast<size_t>(z - a), static_cast<off_t>(a));
      },
      held);
  if (held) return ok && SyncWritten();
  FlushHeldOver(path(), len_, off, off + static_cast<off_t>(len_));
  const bool journal = SpansPage(off, len_) || NeedsJournal(off, len_, size_);
  if (!(journal ? JournaledAt(off, buf, len_) : WriteAllAt(fd_, buf, len_, off))) return false;
  size_ = std::max<long long>(size_, static_cast<long long>(off) + static_cast<long long>(len_));
  return SyncWritten();
}

bool RecordHandle::WriteRange(long first, std::string_view bytes, const uint8_t* blank) {
  return WriteRecords(first, bytes, blank, true);
}

bool RecordHandle::WriteRangeUnreached(long first, std::string_view bytes, const uint8_t* blank) {
  return WriteRecords(first, bytes, blank, false);
}

bool RecordHandle::WriteRecords(long first, std::string_view bytes, const uint8_t* blank, bool journaled) {
  const CallEnd end;
  if (first < 1 || fd_ < 0 || len_ == 0 || bytes.size() % len_ != 0 || !KnowSize() || !Writable()) return false;
  off_t off = static_cast<off_t>(first - 1) * static_cast<off_t>(len_);
  std::vector<uint8_t> b = Blanks(blank, len_);
  if (!FillBlank(fd_, static_cast<off_t>(size_), off, b.data(), len_)) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const off_t past = off + static_cast<off_t>(bytes.size());
  if (journaled) {
    // Within a batch the records across a sector are held.
    bool held = false;
    const bool ok = HoldInBatch(
        off, past, [&](long long at) { return p + (at - off); },
        [&](long long a, long long z) {
          return WriteAllAt(fd_, p + (a - off), static_cast<size_t>(z - a), static_cast<off_t>(a));
        },
        held);
    if (held) return ok && SyncWritten();
  }
  // Records written without the journal are unreached because of writes made before them
  // (a key cleared, in this file or another): the rewrites held meanwhile reach their files
  // first, synced, so that a kill or a cut after this write never finds them undone.
  if (!journaled) FlushAllHeld();
  FlushHeldOver(path(), len_, off, past);
  if (!(journaled ? WriteAt(off, p, bytes.size()) : WriteAllAt(fd_, p, bytes.size(), off))) return false;
  size_ = std::max<long long>(size_, static_cast<long long>(off) + static_cast<long long>(bytes.size()));
  return SyncWritten();
}

bool RecordHandle::WriteOver(long long from, long long to, const std::function<const uint8_t*(long long)>& rec,
                             const std::function<bool(long long, long long)>& span) {
  // In place: a kill ends a write between pages, a power cut between sectors, so only the
  // records across a sector can be left half new; their new bytes go to the journal first
  // (within a batch, they are held).
  bool held = false;
  const bool ok = HoldInBatch(from, to, rec, span, held);
  if (held) return ok && SyncWritten();
  FlushHeldOver(path(), len_, from, to);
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
  return SyncWritten();
}

size_t RecordHandle::WriteRunsInside(const std::vector<std::pair<long, std::string_view>>& runs) {
  const CallEnd end;
  if (fd_ < 0 || len_ == 0 || !KnowSize() || !Writable()) return 0;
  const off_t L = static_cast<off_t>(len_);
  std::vector<Extent> spanning;
  for (const auto& [first, bytes] : runs) {
    const off_t from = static_cast<off_t>(first - 1) * L;
    if (first < 1 || bytes.size() % len_ != 0 || from + static_cast<off_t>(bytes.size()) > static_cast<off_t>(size_))
      return 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    FlushHeldOver(path(), len_, from, from + static_cast<off_t>(bytes.size()));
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
  if (!SyncWritten()) return 0;
  return done;
}

bool RecordHandle::ThroughJournal(const std::vector<Extent>& crossing, const std::function<bool()>& write) {
  if (!crossing.empty() && !Exclusive()) return false;
  std::vector<Extent> spanning = crossing;
  DropInOneSector(fd_, spanning);
  if (spanning.empty() && !crossing.empty()) Shared();
  const bool journal = !spanning.empty();
  // The loop's own journal, found beside the file under this exclusive lock, is emptied
  // through its descriptor; any other is dropped by its name.
  const int kept = journal ? LoopJournal(path()) : -1;
  const bool ok = journal ? RewriteThroughJournal(fd_, path(), spanning, size_, kept, write) : write();
  if (journal) Shared();
  return ok;
}

bool RecordHandle::HoldInBatch(long long from, long long to, const std::function<const uint8_t*(long long)>& rec,
                               const std::function<bool(long long, long long)>& span, bool& held) {
  held = false;
  if (!InBatch() || from >= to) return false;
  const long long L = static_cast<long long>(len_);
  // Only records the file holds are held: a record cut short at its end, or one of which
  // only the length reached the disk, goes the usual way (then it is a record at once, and
  // nothing added after the last one lands on it).
  const long long inside = std::min(to, CountedBytes(fd_, size_, len_));
  if (from >= inside || std::min(to, size_) != inside) return false;
  bool any = false;
  for (long long at = from; at < inside && !any; at += L) any = SpansSector(static_cast<off_t>(at), len_);
  if (!any || !CanHold(path(), len_, this)) return false;
  held = true;
  // The records within one sector are whole after a cut or a kill: written now, in runs.
  long long run = from;
  for (long long at = from; at < inside; at += L) {
    if (!SpansSector(static_cast<off_t>(at), len_)) continue;
    if (run < at && !span(run, at)) return false;
    if (!HoldRewrite(path(), len_, static_cast<long>(at / L) + 1, rec(at), size_, this) &&
        !JournaledAt(at, rec(at), len_))
      return false;
    run = at + L;
  }
  // Then the records past the end, appended in order.
  if (run < to && !span(run, to)) return false;
  size_ = std::max(size_, to);
  return true;
}

bool RecordHandle::FillRange(long first, long count, const uint8_t* rec, const uint8_t* blank) {
  const CallEnd end;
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
  const CallEnd end;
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
  const CallEnd end;
  if (count < 0 || fd_ < 0 || !KnowSize()) return false;
  const long long keep = static_cast<long long>(count) * static_cast<long long>(len_);
  if (size_ <= keep) return true;
  // Rewrites held past the cut would lengthen the file again.
  FlushHeldOver(path(), len_, keep, std::numeric_limits<long long>::max());
  if (!Writable() || Truncate(fd_, static_cast<off_t>(keep)) != 0) return false;
  NoteWritten(fd_);
  size_ = keep;
  return SyncWritten();
}

bool RecordHandle::ExtendTo(long count, const uint8_t* blank) {
  const CallEnd end;
  if (fd_ < 0 || !KnowSize()) return false;
  off_t want = static_cast<off_t>(count) * static_cast<off_t>(len_);
  // Long enough already: there is nothing to write, on a read-only handle neither.
  if (want <= static_cast<off_t>(CountedBytes(fd_, size_, len_))) return true;
  if (!Writable()) return false;
  std::vector<uint8_t> b = Blanks(blank, len_);
  if (!FillBlank(fd_, static_cast<off_t>(size_), want, b.data(), len_)) return false;
  size_ = std::max<long long>(size_, static_cast<long long>(want));
  return SyncWritten();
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
  FlushHeld(local());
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

bool RecordFile::Open() const { return Use(true).ok() && SyncWritten(); }

long RecordFile::Count(Rounding) const {
  if (!reachable(true)) return -1;
  FlushGathered(local());
  {
    KeptCall kept(local(), walk(), false, LOCK_SH);
    if (kept.failed) return -1;
    off_t size = 0;
    if (kept.ready) return kept.Size(size) ? WholeRecords(CountedBytes(kept.fd(), size, len_), len_) : -1;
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
  return WholeRecords(CountedBytes(fd.get(), st.st_size, len_), len_);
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
  // A rewrite this batch holds is the record.
  if (HeldRead(local(), len_, n, buf)) {
    there = true;
    return true;
  }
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
  const CallEnd end;
  if (n < 1 || !reachable(true)) return false;
  if (GatherWrite(*this, local(), walk(), n, buf, blank)) return true;
  // Within a batch, a rewrite across a sector is held with the batch's others of the file;
  // any other write comes after them.
  if (HoldAgain(local(), len_, n, buf)) return SyncWritten();
  FlushHeld(local());
  off_t size = 0;
  off_t off = static_cast<off_t>(n - 1) * static_cast<off_t>(len_);
  // A record across a page boundary goes through the journal, which needs the file alone: a
  // kill between the kernel's copies of its two pages would leave it half written, over an
  // old record or, past the file's end, as a record cut short.
  // One across a sector goes through it when it rewrites bytes the file holds: a power cut
  // may end the write at a sector bound.
  const bool spans = SpansPage(off, len_) || SpansSector(off, len_);
  const auto journaled = [&](off_t size) { return SpansPage(off, len_) || NeedsJournal(off, len_, size); };
  {
    KeptCall kept(local(), walk(), true, spans ? LOCK_EX : LOCK_SH);
    if (kept.failed) return false;
    if (kept.ready) {
      if (!kept.Writable() || !kept.Size(size)) return false;
      std::vector<uint8_t> b = Blanks(blank, len_);
      if (!FillBlank(kept.fd(), size, off, b.data(), len_)) return false;
      if (journaled(size) && HoldRewrite(local(), len_, n, buf, CountedBytes(kept.fd(), size, len_)))
        return SyncWritten();
      if (journaled(size)) return kept.JournaledWrite(buf, len_, off, size) && SyncWritten();
      return WriteAllAt(kept.fd(), buf, len_, off) && SyncWritten();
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
  // Held only over a record the file holds (CountedBytes): see HoldInBatch.
  if (journaled(size) && SameFile(fd.get(), local()) &&
      HoldRewrite(local(), len_, n, buf, CountedBytes(fd.get(), size, len_)))
    return SyncWritten();
  if (journaled(size))
    return SameFile(fd.get(), local()) && JournaledWrite(fd.get(), local(), buf, len_, off, size) && SyncWritten();
  return WriteAllAt(fd.get(), buf, len_, off) && SyncWritten();
}

long RecordFile::Append(const uint8_t* buf) const {
  const CallEnd end;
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
  // Over the records at the end that were never written, if any.
  long n = static_cast<long>(CountedBytes(fd.get(), size, len_) / static_cast<off_t>(len_)) + 1;
  off_t off = static_cast<off_t>(n - 1) * static_cast<off_t>(len_);
  // Past the end: a power cut leaves the record whole or cut short (counted out), never
  // another record; it is on the disk before its number is told.
  return WriteAllAt(fd.get(), buf, len_, off) && SyncWritten() ? n : -1;
}

bool RecordFile::ExtendTo(long count, const uint8_t* blank) const {
  const CallEnd end;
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
  if (want <= CountedBytes(fd.get(), size, len_)) return true;
  if (!WritableFd(fd.get())) return false;
  std::vector<uint8_t> b = Blanks(blank, len_);
  return FillBlank(fd.get(), size, want, b.data(), len_) && SyncWritten();
}

namespace detail {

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
  if (Unlink(p.c_str()) != 0) {
    if (old >= 0) ::close(old);
    return false;
  }
  if (old >= 0) CloseApart(old);
  Unlink(JournalOf(p).c_str());
  NoteNameOf(p);
  return true;
}

}  // namespace detail

namespace detail {

namespace {

// The rewrites a batch holds for one file: each record once, with its last bytes.
struct HeldFile {
  size_t len = 0;
  long long size = 0;  // the file's length when the first was held: they all lie inside it
  std::unordered_map<long, size_t> at;  // record number -> its place in bytes
  std::vector<long> numbers;  // in the order first held: numbers[i]'s bytes at i * len
  std::string bytes;
  // The handle open on the file that holds them, through which they are written (none: the
  // flush opens the file).
  RecordHandle* through = nullptr;
};

struct HeldRewrites {
  std::unordered_map<std::string, HeldFile> byPath;
  size_t bytes = 0;
  bool flushing = false;
};

HeldRewrites& Holding() {
  thread_local HeldRewrites h;
  return h;
}

// About this much held in all: written then, so that a batch rewriting a large store does
// not keep a copy of it.
constexpr size_t kHeldBytes = 64 << 20;

void Add(HeldRewrites& h, HeldFile& f, long n, const uint8_t* buf) {
  const auto [it, fresh] = f.at.emplace(n, f.bytes.size());
  if (fresh) {
    f.numbers.push_back(n);
    f.bytes.append(reinterpret_cast<const char*>(buf), f.len);
    h.bytes += f.len;
  } else {
    std::memcpy(f.bytes.data() + it->second, buf, f.len);
  }
}

}  // namespace

bool HoldRewrite(const fs::path& p, size_t len, long n, const uint8_t* buf, long long size, RecordHandle* through) {
  HeldRewrites& h = Holding();
  if (!InBatch() || h.flushing || len == 0 || n < 1) return false;
  if (static_cast<long long>(n) * static_cast<long long>(len) > size) return false;
  // A handle's call is no new open of a file: what is held may be written here.
  if (through && h.bytes >= kHeldBytes) FlushAllHeld();
  if (!CanHold(p, len, through)) return false;
  HeldFile& f = h.byPath[p.native()];
  if (f.len == 0) {
    f.len = len;
    f.size = size;
  }
  if (through) {
    // The handle has the file open: the rewrites held for it go through the handle (those a
    // call held too), and what it knows of the file's length holds.
    if (!f.through) f.through = through;
    f.size = std::max(f.size, size);
  }
  Add(h, f, n, buf);
  return true;
}

bool CanHold(const fs::path& p, size_t len, const RecordHandle* through) {
  HeldRewrites& h = Holding();
  if (!InBatch() || h.flushing || len == 0) return false;
  const auto it = h.byPath.find(p.native());
  if (it == h.byPath.end()) return true;
  // Rewrites another handle holds go through that one, which may have another file open.
  return it->second.len == len && (!through || !it->second.through || it->second.through == through);
}

void HeldRange(const fs::path& p, size_t len, long first, size_t count, uint8_t* bytes) {
  HeldRewrites& h = Holding();
  if (h.byPath.empty() || count == 0 || first < 1) return;
  const auto it = h.byPath.find(p.native());
  if (it == h.byPath.end() || it->second.len != len) return;
  const HeldFile& f = it->second;
  const long last = first + static_cast<long>(count) - 1;
  if (count <= f.numbers.size()) {
    for (long n = first; n <= last; ++n)
      if (const auto rec = f.at.find(n); rec != f.at.end())
        std::memcpy(bytes + static_cast<size_t>(n - first) * len, f.bytes.data() + rec->second, len);
    return;
  }
  for (size_t i = 0; i < f.numbers.size(); ++i)
    if (f.numbers[i] >= first && f.numbers[i] <= last)
      std::memcpy(bytes + static_cast<size_t>(f.numbers[i] - first) * len, f.bytes.data() + i * len, len);
}

void FlushHeldUnlike(const fs::path& p, size_t len) {
  HeldRewrites& h = Holding();
  if (h.byPath.empty()) return;
  const auto it = h.byPath.find(p.native());
  if (it != h.byPath.end() && it->second.len != len) FlushHeld(p);
}

void FlushHeldOver(const fs::path& p, size_t len, long long from, long long to) {
  HeldRewrites& h = Holding();
  if (h.byPath.empty() || h.flushing || from >= to) return;
  const auto it = h.byPath.find(p.native());
  if (it == h.byPath.end()) return;
  const HeldFile& f = it->second;
  bool over = f.len != len;
  if (!over) {
    // The records of the stretch, 1-based: each looked up, or each held one looked at.
    const long long L = static_cast<long long>(f.len);
    const long long a = from / L + 1, z = (to - 1) / L + 1;
    if (z - a + 1 <= static_cast<long long>(f.numbers.size())) {
      for (long long n = a; n <= z && !over; ++n) over = f.at.count(static_cast<long>(n)) > 0;
    } else {
      for (long n : f.numbers) over = over || (n >= a && n <= z);
    }
  }
  if (over) FlushHeld(p);
}

void HeldThroughMoved(const fs::path& p, const RecordHandle* from, RecordHandle* to) {
  HeldRewrites& h = Holding();
  if (h.byPath.empty()) return;
  const auto it = h.byPath.find(p.native());
  if (it != h.byPath.end() && it->second.through == from) it->second.through = to;
}

void HeldThroughClosing(const fs::path& p, const RecordHandle* handle) {
  HeldRewrites& h = Holding();
  if (h.byPath.empty()) return;
  const auto it = h.byPath.find(p.native());
  if (it == h.byPath.end() || it->second.through != handle) return;
  // Not while a flush is under way (it opens the file itself then).
  if (h.flushing) it->second.through = nullptr;
  else FlushHeld(p);
}

bool HoldAgain(const fs::path& p, size_t len, long n, const uint8_t* buf) {
  HeldRewrites& h = Holding();
  if (h.byPath.empty() || h.flushing || !InBatch()) return false;
  // Called before the write opens its file: what is held may be written here.
  if (h.bytes >= kHeldBytes) {
    FlushAllHeld();
    return false;
  }
  const auto it = h.byPath.find(p.native());
  if (it == h.byPath.end() || it->second.len != len) return false;
  const off_t off = static_cast<off_t>(n - 1) * static_cast<off_t>(len);
  if (off + static_cast<off_t>(len) > it->second.size || !SpansSector(off, len)) return false;
  Add(h, it->second, n, buf);
  return true;
}

bool HeldRead(const fs::path& p, size_t len, long n, uint8_t* buf) {
  HeldRewrites& h = Holding();
  if (h.byPath.empty()) return false;
  const auto it = h.byPath.find(p.native());
  if (it == h.byPath.end()) return false;
  if (it->second.len != len) {
    FlushHeld(p);
    return false;
  }
  const auto rec = it->second.at.find(n);
  if (rec == it->second.at.end()) return false;
  std::memcpy(buf, it->second.bytes.data() + rec->second, len);
  return true;
}

void FlushHeld(const fs::path& p) {
  HeldRewrites& h = Holding();
  if (h.byPath.empty() || h.flushing) return;
  const auto it = h.byPath.find(p.native());
  if (it == h.byPath.end()) return;
  HeldFile f = std::move(it->second);
  h.byPath.erase(it);
  h.bytes -= f.bytes.size();
  h.flushing = true;
  // All of them through one journal, synced before they are copied in place: after a power
  // cut each is old or new. Through the handle that holds them, which has the file open and
  // locked, or through an open of the file alone.
  bool ok = false;
  if (f.through) {
    ok = f.through->ok() && f.through->WriteMany(f.numbers, f.bytes, nullptr, RecordHandle::Batch::kAllOrNone);
  } else {
    RecordHandle w = RecordFile(p, f.len).Use(false, true, true);
    ok = w.ok() && w.WriteMany(f.numbers, f.bytes, nullptr, RecordHandle::Batch::kAllOrNone);
  }
  h.flushing = false;
  if (!ok) FailBatch();
}

void FlushAllHeld() {
  HeldRewrites& h = Holding();
  while (!h.byPath.empty() && !h.flushing) {
    const fs::path p(h.byPath.begin()->first);
    FlushHeld(p);
  }
}

}  // namespace detail

bool RecordFile::Delete() const {
  const CallEnd end;
  if (!reachable()) return false;
  FlushGathered(local());
  FlushHeld(local());
  return RemoveMapped(local(), walk(), false) && SyncWritten();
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
  FlushHeld(local());
  if (!WithinDataRoot(local())) return Lock();
  MakeParents(local());
  for (int attempt = 0; attempt < 16; ++attempt) {
    bool made = false;
    int fd = ::open(local().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(local().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      made = fd >= 0;
    }
    if (fd < 0) return Lock();
    // A file made for the hold is there after a power cut too.
    if (made && (!SyncNameNow(local()) || !SyncWritten())) {
      ::close(fd);
      return Lock();
    }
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

}  // namespace files
