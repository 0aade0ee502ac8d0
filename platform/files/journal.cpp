// Rewrites in place across a page: the journal beside the file (".<file>.~rw") that holds
// the new bytes of a rewrite until they are in place, so that a writer killed meanwhile leaves
// each record old or new. Written by the record writes (records.cpp, kept.cpp) under the
// file's exclusive lock; replayed or dropped by Settle when a call (calls.cpp) finds one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/files/internal.h"
#include "platform/files/syscalls.h"

namespace files {

using namespace detail;

namespace detail {

// --- rewrites in place across a sector ---------------------------------------------------
//
// The kernel copies a write into the file a page at a time, and a kill that arrives meanwhile
// ends the write at a page boundary; a disk that loses its power ends a write at a sector
// bound (512 bytes), and of what was not synced keeps any part. A record rewritten in place
// across a sector bound would be new up to the bound and old after it. Such a rewrite goes
// through a journal beside the file, "." + name + ".~rw": the new bytes with their place, the
// file's identity and a check sum, written and synced (with its name) before the file is
// touched; the rewrite is synced before the journal goes, and its removal is synced before
// the call returns. The writer holds the file alone (exclusive lock) for the journal's life,
// so a journal that a caller holding any lock finds was left by a writer that was killed or
// cut off; it is replayed (the rewrite done again) before the file is used, or dropped when
// it is cut short or belongs to another file.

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
bool WriteJournal(int fd, const fs::path& path, const std::vector<Extent>& ext, long long size, int kept,
                  bool keptEmpty) {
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
  // What this thread wrote to the file before (a batch's writes, the length the journal
  // names) is on the disk before the journal can be replayed over it.
  if (!SyncFileNow(fd)) return false;
  const fs::path jp = JournalOf(path);
  int jfd = kept >= 0 ? kept : ::open(jp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (jfd < 0) return false;
  // A kept journal is emptied first unless it is (its truncation is dearer than a look).
  if (kept >= 0 && !keptEmpty) {
    struct stat js;
    if ((::fstat(jfd, &js) != 0 || js.st_size != 0) && ::ftruncate(jfd, 0) != 0) return false;
  }
  // The journal and its name are on the disk before the file is touched.
  bool ok = WritePiecesAt(jfd, pieces.data(), pieces.size(), 0) && SyncNow(jfd);
  ForgetWritten(jfd);
  if (kept >= 0) {
    if (!ok && Truncate(jfd, 0) != 0) Unlink(jp.c_str());
    return ok;
  }
  ok = ::close(jfd) == 0 && ok && SyncNameNow(jp);
  if (!ok) Unlink(jp.c_str());
  return ok;
}

// A journal that a loop of this process keeps open stays, emptied (its folder unchanged);
// another goes, its folder synced. False when that could not be made sure.
bool DropJournal(const fs::path& path) {
  const fs::path jp = JournalOf(path);
  struct stat js;
  if (::lstat(jp.c_str(), &js) == 0 && S_ISREG(js.st_mode) && KeptJournal(js.st_dev, js.st_ino)) {
    Fd kept(::open(jp.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (kept.ok() && Truncate(kept.get(), 0) == 0 && SyncNow(kept.get())) return true;
  }
  if (Unlink(jp.c_str()) != 0 && errno != ENOENT) return false;
  return SyncNameNow(jp);
}

// After a rewrite through the journal: the rewrite synced, then the journal emptied (`kept`,
// a loop's journal) or removed, each step on the disk before the next.
bool EndJournal(int fd, const fs::path& path, int kept) {
  if (!SyncNow(fd)) return false;
  // The file's writes so far are on the disk: the call's own sync at its end would repeat it.
  ForgetWritten(fd);
  // A kept journal emptied: on the disk before the call returns (within a batch, at its end,
  // before the batch's other writes).
  if (kept >= 0 && Truncate(kept, 0) == 0) {
    if (InBatch()) {
      NoteWritten(kept);
      return true;
    }
    if (SyncNow(kept)) return true;
  }
  return DropJournal(path);
}

// A journal of one record, kept in a mapping and rewritten before each record of a batch is
// copied into the file, for a batch whose records need only be whole after a kill: the copy
// under way when a kill comes is the only record that can be half new, and its journal is
// complete by then. A kill while the journal is rewritten leaves it failing its check sum
// (it is dropped), with the record it was being rewritten for not yet touched. Its layout is
// WriteJournal's of one stretch, replayed the same way.

// Makes the journal for the first record (n bytes at off of the file open on fd, `size`
// long). False when it could not be made; then no journal is left.
bool RecordJournal::Start(int fd, long long size, off_t off, const uint8_t* p) {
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
    Unlink(jp.c_str());
  }
  return ok;
}

// The journal rewritten for the record at off: its place, its bytes, then the sum over
// them, all before the caller's copy of the record begins.
void RecordJournal::Put(off_t off, const uint8_t* p) {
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
void RecordJournal::Finish() {
  Unmap();
  DropJournal(path_);
}

void RecordJournal::Unmap() {
  if (map_) ::munmap(map_, kJournalHeader + 16 + len_);
  map_ = nullptr;
}

void DropInOneSector(int fd, std::vector<Extent>& ext) {
  // The file's bytes are read a window of about a megabyte at a time, from the first stretch
  // not in the window on (the stretches of a batch come in file order).
  constexpr size_t kWindow = 1 << 20;
  std::vector<uint8_t> window;
  off_t at = 0;
  size_t held = 0;
  std::vector<uint8_t> own;
  size_t k = 0;
  for (const Extent& e : ext) {
    const uint8_t* old = nullptr;
    if (e.n <= kWindow) {
      if (e.off < at || e.off + static_cast<off_t>(e.n) > at + static_cast<off_t>(held)) {
        window.resize(kWindow);
        at = e.off;
        if (!ReadAllAt(fd, window.data(), kWindow, at, held)) held = 0;
      }
      if (e.off >= at && e.off + static_cast<off_t>(e.n) <= at + static_cast<off_t>(held))
        old = window.data() + (e.off - at);
    } else {
      own.resize(e.n);
      size_t got = 0;
      if (ReadAllAt(fd, own.data(), e.n, e.off, got) && got == e.n) old = own.data();
    }
    bool oneSector = false;
    if (old) {
      // A stretch that changes nothing (a pass that writes most records as they are) is told
      // by one comparison; only a changed one is searched byte by byte for its changed part.
      size_t a = 0, z = e.n;
      if (std::memcmp(old, e.p, e.n) == 0) {
        a = z;
      } else {
        while (a < z && old[a] == e.p[a]) ++a;
        while (z > a && old[z - 1] == e.p[z - 1]) --z;
      }
      oneSector = a == z || (e.off + static_cast<off_t>(a)) / kSector == (e.off + static_cast<off_t>(z) - 1) / kSector;
    }
    if (!oneSector) ext[k++] = e;
  }
  ext.resize(k);
}

// The rewrite of the stretches through the journal (`kept`: a loop's empty journal, or -1):
// the journal synced, `write` made in place, synced, then the journal goes. When the write in
// place fails (a full disk), the stretches' old bytes are put back the same way, so that the
// call that failed leaves them as they were: at once, or, when the file cannot be written
// yet, at the next call's replay of the journal, which then holds the old bytes.
bool RewriteThroughJournal(int fd, const fs::path& path, const std::vector<Extent>& ext, long long size, int kept,
                           const std::function<bool()>& write) {
  // The old bytes are kept for a rewrite of a few records; a large one that fails (a store
  // rewritten whole) keeps its journal, which the next call completes.
  size_t total = 0;
  for (const Extent& e : ext) total += e.n;
  const bool keepOld = total <= kSmallRewrite;
  std::vector<std::vector<uint8_t>> before(keepOld ? ext.size() : 0);
  std::vector<Extent> old;
  for (size_t i = 0; keepOld && i < ext.size(); ++i) {
    size_t got = 0;
    before[i].resize(ext[i].n);
    if (!ReadAllAt(fd, before[i].data(), ext[i].n, ext[i].off, got)) return false;
    // Bytes past the end were not there: a stretch reaching past it goes back to its part
    // inside.
    if (got > 0) old.push_back(Extent{ext[i].off, before[i].data(), got});
  }
  if (!WriteJournal(fd, path, ext, size, kept)) return false;
  if (write()) return EndJournal(fd, path, kept);
  if (!keepOld || old.empty() || !WriteJournal(fd, path, old, size, kept)) return false;
  bool back = true;
  for (const Extent& e : old) back = back && WriteAllAt(fd, e.p, e.n, e.off);
  if (back) EndJournal(fd, path, kept);
  return false;
}

// Writes n bytes at off in place through the journal. The caller holds the file exclusively.
// A rewrite that changes the file within one sector needs none.
bool JournaledWrite(int fd, const fs::path& path, const uint8_t* p, size_t n, off_t off, long long size, int kept) {
  std::vector<Extent> ext{Extent{off, p, n}};
  DropInOneSector(fd, ext);
  if (ext.empty()) return WriteAllAt(fd, p, n, off);
  return RewriteThroughJournal(fd, path, ext, size, kept < 0 ? LoopJournal(path) : kept,
                               [&] { return WriteAllAt(fd, p, n, off); });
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
  if (testing::Calls().fstat(fd, &st) != 0) return false;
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
      // The replay is on the disk before the journal goes.
      const bool synced = SyncNow(w.get());
      ForgetWritten(w.get());
      if (!synced) return false;
    }
  }
  Unlink(jp.c_str());
  SyncNameNow(jp);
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

}  // namespace detail

}  // namespace files
