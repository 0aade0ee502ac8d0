#include "colorqc/dappp.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "colorqc/neqc.h"
#include "colorqc/qcrecords.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace DAPPP {
namespace {

using colorqc::IndexCellRecord;
using colorqc::IndexPointerRecord;
using colorqc::IndexPostingRecord;
using files::RecordFile;
using files::RecordHandle;

constexpr int kCells = IndexCellRecord::kCells;

struct IndexFiles {
  RecordHandle cells, pointers, postings;
  bool ok() const { return cells.ok() && pointers.ok() && postings.ok(); }
};

RecordHandle OpenCells(const std::string& name) {
  return RecordFile(IndexFilePath(name, "480"), IndexCellRecord::kLength).Use(true, true);
}
RecordHandle OpenPointers(const std::string& name) {
  return RecordFile(IndexFilePath(name, "4"), IndexPointerRecord::kLength).Use(true, true);
}
RecordHandle OpenPostings(const std::string& name) {
  return RecordFile(IndexFilePath(name, "80"), IndexPostingRecord::kLength).Use(true, true);
}

IndexFiles Open(const std::string& name) {
  IndexFiles f;
  f.cells = OpenCells(name);
  f.pointers = OpenPointers(name);
  f.postings = OpenPostings(name);
  return f;
}

template <class R>
bool Get(const RecordHandle& h, long n, R& r) {
  const R blank;
  return h.ReadOrBlank(n, r.data(), blank.data());
}
template <class R>
bool Put(RecordHandle& h, long n, const R& r) {
  const R blank;
  return h.Write(n, r.data(), blank.data());
}

// First .480 record holding the key: its number and the cell (0 when none).
bool FindKey(const IndexFiles& f, const std::string& key, long& record, int& cell) {
  record = 0;
  cell = 0;
  const long n = f.cells.Count();
  IndexCellRecord r;
  for (long k = 1; k <= n; ++k) {
    if (!Get(f.cells, k, r)) return false;
    size_t pos = r.CellText().find(key);
    if (pos == std::string::npos) continue;
    record = k;
    cell = static_cast<int>((pos + 1) / 5 + 1);
    return true;
  }
  return true;
}

// Appends a posting record holding one record number; its number comes back.
bool NewPosting(IndexFiles& f, int32_t record, int32_t next, int32_t& number) {
  IndexPostingRecord p;
  p.SetSlot(1, record);
  p.SetCount(1);
  p.SetNext(next);
  number = static_cast<int32_t>(f.postings.Count() + 1);
  return Put(f.postings, number, p);
}

bool SetHead(IndexFiles& f, long slot, int32_t head) {
  IndexPointerRecord s;
  s.SetHead(head);
  return Put(f.pointers, slot, s);
}

}  // namespace

std::string IndexKey(const std::string& textIn) {
  std::string digits;
  bool ascii = true;
  for (unsigned char ch : textIn) ascii = ascii && ch < 0x80;
  if (!ascii) {
    // Code-page values: a double-byte character is negative; only those (and 255) give digits.
    const size_t n = text::Len(textIn);
    for (size_t i = 1; i <= n; ++i) {
      int v = text::Asc(text::Mid(textIn, i, 1));
      if (v < 0 || v > 254) digits += std::to_string(std::abs(v));
    }
  }
  std::string keyText = text::Trim(digits.empty() ? textIn : digits);
  if (keyText.empty()) return {};
  const size_t len = text::Len(keyText);
  const size_t start = len > 7 ? len / 2 - 2 : 1;
  std::string key = text::ToCp950(text::Mid(keyText, start, 3));
  while (key.size() < 5) key += '~';
  return key;
}

std::string IndexFilePath(const std::string& indexName, const std::string& ext) {
  return NEQC::G().QcFolder + "\\dat\\" + indexName + "." + ext;
}

struct IndexWriter::Impl {
  IndexFiles f;
  std::vector<IndexCellRecord> cells;
  bool loaded = false;

  bool Load() {
    if (loaded) return true;
    const long n = f.cells.Count();
    cells.resize(static_cast<size_t>(n));
    for (long k = 1; k <= n; ++k)
      if (!Get(f.cells, k, cells[static_cast<size_t>(k - 1)])) return false;
    loaded = true;
    return true;
  }
  bool PutCells(long r, const IndexCellRecord& rec) {
    if (!Put(f.cells, r, rec)) return false;
    if (static_cast<long>(cells.size()) < r) cells.resize(static_cast<size_t>(r));
    cells[static_cast<size_t>(r - 1)] = rec;
    return true;
  }

  // A key is looked for as a text in each cell record in turn, the first record holding it
  // anywhere in its cell text wins. The records before the last are never written again by
  // the writer (keys go into the last one, or a new one), so where each text of a key's length
  // first stands in them is kept in a table (one per key length, made when a key of that
  // length first comes); only the last record is searched as text.
  static constexpr size_t kText = 475;
  long frozen = 0;  // records 1..frozen are in the tables
  std::map<size_t, std::unordered_map<std::string, std::pair<long, size_t>>> first;
  void Enter(std::unordered_map<std::string, std::pair<long, size_t>>& table, size_t len, long k) {
    const char* text = reinterpret_cast<const char*>(cells[static_cast<size_t>(k - 1)].data());
    for (size_t p = 0; p + len <= kText; ++p) table.emplace(std::string(text + p, len), std::make_pair(k, p));
  }
  // The first record holding the key and the key's place in its text (0-based).
  bool Find(const std::string& key, long& record, size_t& pos) {
    const long n = static_cast<long>(cells.size());
    if (n == 0 || key.size() > kText) return false;
    if (frozen < n - 1) {
      for (auto& [len, table] : first)
        for (long k = frozen + 1; k <= n - 1; ++k) Enter(table, len, k);
      frozen = n - 1;
    }
    auto t = first.find(key.size());
    if (t == first.end()) {
      t = first.emplace(key.size(), std::unordered_map<std::string, std::pair<long, size_t>>()).first;
      for (long k = 1; k <= frozen; ++k) Enter(t->second, key.size(), k);
    }
    auto hit = t->second.find(key);
    if (hit != t->second.end()) {
      record = hit->second.first;
      pos = hit->second.second;
      return true;
    }
    const std::string_view last(reinterpret_cast<const char*>(cells.back().data()), kText);
    pos = last.find(key);
    if (pos == std::string_view::npos) return false;
    record = n;
    return true;
  }
};

IndexWriter::IndexWriter(const std::string& indexName) : impl_(new Impl) { impl_->f = Open(indexName); }
IndexWriter::~IndexWriter() { delete impl_; }
bool IndexWriter::ok() const { return impl_->f.ok(); }

bool IndexWriter::Add(const std::string& textIn, int32_t record) {
  Impl& x = *impl_;
  IndexFiles& f = x.f;
  if (!f.ok()) return false;
  const std::string key = IndexKey(textIn);
  if (key.empty()) return true;
  if (!x.Load()) return false;
  long r = 0;
  int c = 0;
  size_t pos = 0;
  if (x.Find(key, r, pos)) c = static_cast<int>((pos + 1) / 5 + 1);
  if (r > 0) {
    const long slot = (r - 1) * kCells + c;
    IndexPointerRecord s;
    if (!Get(f.pointers, slot, s)) return false;
    const int32_t p = s.Head();
    IndexPostingRecord post;
    if (p > 0 && !Get(f.postings, p, post)) return false;
    if (p > 0 && post.Count() >= 0 && post.Count() < IndexPostingRecord::kSlots) {
      post.SetCount(post.Count() + 1);
      post.SetSlot(post.Count(), record);
      return Put(f.postings, p, post);
    }
    int32_t fresh = 0;
    return NewPosting(f, record, p > 0 ? p : 0, fresh) && SetHead(f, slot, fresh);
  }
  const long n = static_cast<long>(x.cells.size());
  if (n > 0 && x.cells.back().CellCount() < kCells) {
    IndexCellRecord last = x.cells.back();
    const int cell = last.CellCount() + 1;
    const long slot = (n - 1) * kCells + cell;
    if (slot > kMaxCells) return true;  // a cell the 16-bit cell number cannot name
    last.SetCell(cell, key);
    last.SetCellCount(static_cast<int16_t>(cell));
    if (!x.PutCells(n, last)) return false;
    int32_t fresh = 0;
    return NewPosting(f, record, 0, fresh) && SetHead(f, slot, fresh);
  }
  const long m = n + 1;
  const long first = (m - 1) * kCells + 1;
  if (first > kMaxCells) return true;
  IndexCellRecord rec;
  rec.SetCell(1, key);
  rec.SetCellCount(1);
  rec.SetSpare(0);
  if (!x.PutCells(m, rec)) return false;
  int32_t fresh = 0;
  if (!NewPosting(f, record, 0, fresh)) return false;
  std::string zeros(static_cast<size_t>(kCells) * IndexPointerRecord::kLength, '\0');
  if (!f.pointers.WriteRange(first, zeros)) return false;
  return SetHead(f, first, fresh);
}

namespace {

// A key as the builder holds it: its bytes in a small buffer (a key is 5 bytes, a few more for
// an odd text).
struct Key {
  char b[16];
  size_t n = 0;
  std::string_view view() const { return std::string_view(b, n); }
};

bool KeyOf(const std::string& key, Key& k) {
  if (key.size() > sizeof k.b) return false;
  std::memcpy(k.b, key.data(), key.size());
  k.n = key.size();
  return true;
}

// The key of a text field's bytes, as IndexKey(Trim(GetField(field, 1, width))): straight from
// the bytes when they are all single-byte characters, through the text otherwise. False when
// the key does not fit a Key.
bool FieldKey(const uint8_t* field, size_t width, Key& k) {
  if (!text::SingleBytes(field, width)) return KeyOf(IndexKey(text::Trim(text::GetField(field, 1, width))), k);
  size_t a = 0, b = width;
  while (a < b && field[a] == ' ') ++a;
  while (b > a && field[b - 1] == ' ') --b;
  const size_t len = b - a;
  k.n = 0;
  if (len == 0) return true;
  const size_t start = len > 7 ? len / 2 - 2 : 1;
  const size_t take = std::min<size_t>(3, len - start + 1);
  std::memcpy(k.b, field + a + start - 1, take);
  std::memset(k.b + take, '~', 5 - take);
  k.n = 5;
  return true;
}

// Keys of up to 8 bytes as one number (the table of each key length holds one length only).
uint64_t Packed(const char* p, size_t len) {
  uint64_t v = 0;
  switch (len) {  // copies of a fixed length, which the compiler makes single loads
    case 1: std::memcpy(&v, p, 1); break;
    case 2: std::memcpy(&v, p, 2); break;
    case 3: std::memcpy(&v, p, 3); break;
    case 4: std::memcpy(&v, p, 4); break;
    case 5: std::memcpy(&v, p, 5); break;
    case 6: std::memcpy(&v, p, 6); break;
    case 7: std::memcpy(&v, p, 7); break;
    default: std::memcpy(&v, p, 8); break;
  }
  return v;
}

// Open-addressed table from a packed key to the first value entered for it; a value that is
// Free() marks a free entry. The table keeps at least `kSpread` entries for each one in use.
template <class V, size_t kSpread = 2>
class FirstTable {
  struct Entry {
    uint64_t key = 0;
    V value;
  };

 public:
  FirstTable() : entries_(64) {}
  // The key's value, or null.
  const V* Find(uint64_t key) const { return Reader(*this).Find(key); }
  // Find for a run of look-ups with no Enter among them: the table's place and size are taken
  // once.
  class Reader {
   public:
    explicit Reader(const FirstTable& t) : t_(t), entries_(t.entries_.data()), mask_(t.entries_.size() - 1) {}
    const V* Find(uint64_t key) const {
      const Entry& home = entries_[Home(key, mask_)];
      if (home.key == key && !home.value.Free()) return &home.value;
      return t_.Probe(key);
    }
    // The key's value, or `missing` when it has none, for a key that is not 0 (the key of a
    // free entry): a home entry with the key is one in use.
    V ValueOf(uint64_t key, const V& missing) const {
      const Entry& home = entries_[Home(key, mask_)];
      if (home.key == key) [[likely]] return home.value;
      const V* v = t_.Probe(key);
      return v ? *v : missing;
    }

   private:
    const FirstTable& t_;
    const Entry* entries_;
    size_t mask_;
  };
  // Enters the value unless the key has one already (the first stays).
  void Enter(uint64_t key, const V& value) {
    if (kSpread * (used_ + 1) > entries_.size()) Grow();
    for (size_t i = Home(key);; i = (i + 1) & (entries_.size() - 1)) {
      Entry& e = entries_[i];
      if (e.value.Free()) {
        e = Entry{key, value};
        ++used_;
        return;
      }
      if (e.key == key) return;
    }
  }

 private:
  static size_t Home(uint64_t key, size_t mask) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  }
  size_t Home(uint64_t key) const { return Home(key, entries_.size() - 1); }
  // Find past the key's home entry.
  [[gnu::noinline]] const V* Probe(uint64_t key) const {
    for (size_t i = Home(key);; i = (i + 1) & (entries_.size() - 1)) {
      const Entry& e = entries_[i];
      if (e.value.Free()) return nullptr;
      if (e.key == key) return &e.value;
    }
  }
  void Grow() {
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    used_ = 0;
    for (const Entry& e : old)
      if (!e.value.Free()) Enter(e.key, e.value);
  }
  std::vector<Entry> entries_;
  size_t used_ = 0;
};

// A key's first place in the cells (record, position); record 0 is none.
struct Place {
  int32_t record = 0;
  int32_t pos = 0;
  bool Free() const { return record == 0; }
};
using PlaceTable = FirstTable<Place>;

// Mappings of the builder's large arrays let go by builders that ended, kept for the next
// ones: a rebuild makes its indexes again and again in the same sizes, and a fresh mapping
// costs the zeroing of every large page it touches. A few are kept (a rebuild makes up to two
// indexes at once); their untouched pages take no memory.
class SpareMappings {
 public:
  struct Kept {
    void* at = nullptr;
    size_t len = 0;
  };
  static SpareMappings& Get() {
    static SpareMappings* s = new SpareMappings;  // never destroyed: builders may outlive statics
    return *s;
  }
  // A kept mapping of at least `len` bytes (the smallest such), or null.
  void* Take(size_t len, size_t& got) {
    std::lock_guard<std::mutex> g(mu_);
    size_t best = kKept;
    for (size_t i = 0; i < kKept; ++i)
      if (kept_[i].at && kept_[i].len >= len && (best == kKept || kept_[i].len < kept_[best].len)) best = i;
    if (best == kKept) return nullptr;
    got = kept_[best].len;
    void* at = kept_[best].at;
    kept_[best] = Kept{};
    return at;
  }
  // Keeps the mapping (false: it is to be let go). When as many as are kept are held, it takes
  // the place of the smallest of them if it is larger, and that one comes back in `dropped`.
  bool Keep(void* at, size_t len, Kept* dropped) {
    std::lock_guard<std::mutex> g(mu_);
    size_t slot = kKept;
    for (size_t i = 0; i < kKept && slot == kKept; ++i)
      if (!kept_[i].at) slot = i;
    if (slot == kKept) {
      slot = 0;
      for (size_t i = 1; i < kKept; ++i)
        if (kept_[i].len < kept_[slot].len) slot = i;
      if (kept_[slot].len >= len) return false;
      *dropped = kept_[slot];
    }
    kept_[slot] = Kept{at, len};
    return true;
  }
 private:
  static constexpr size_t kKept = 3;
  std::mutex mu_;
  Kept kept_[kKept];
};

// Memory for the builder's large arrays: above a megabyte it is mapped and taken in large
// pages where the system gives them, so that filling it costs a few page faults rather than
// one every four kilobytes (a page fault is dear next to the few stores an insert makes), and
// a mapping let go is kept for the next builder.
template <class T>
struct LargePages {
  using value_type = T;
  static constexpr size_t kLarge = 1 << 20;
  LargePages() = default;
  template <class U>
  LargePages(const LargePages<U>&) {}
  // In front of the elements: the mapping's own start and length.
  struct Head {
    void* map;
    size_t len;
  };
  T* allocate(size_t n) {
    if (n * sizeof(T) >= kLarge) {
      const size_t want = files::LargeMappingLength(n * sizeof(T));
      size_t len = 0;
      void* m = SpareMappings::Get().Take(want, len);
      if (!m) {
        len = want;
        m = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) throw std::bad_alloc();
      }
      // Aligned on a large page, the mapping's start and length kept just in front of it.
      char* at = files::LargePagesIn(m, len, sizeof(Head));
      const Head h{m, len};
      std::memcpy(at - sizeof h, &h, sizeof h);
      return reinterpret_cast<T*>(at);
    }
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) >= kLarge) {
      Head h;
      std::memcpy(&h, reinterpret_cast<char*>(p) - sizeof h, sizeof h);
      SpareMappings::Kept dropped;
      if (!SpareMappings::Get().Keep(h.map, h.len, &dropped)) ::munmap(h.map, h.len);
      else if (dropped.at) ::munmap(dropped.at, dropped.len);
      return;
    }
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const LargePages<U>&) const { return true; }
};

// For the keys whose first place is settled (it can no longer move, so neither can the slot):
// the pointer slot that place names; slot 0 is none.
struct Slot {
  int32_t slot = 0;
  bool Free() const { return slot == 0; }
};
// Looked up for nearly every insert: kept sparse, so that a key is found at its home entry
// almost always (the few keys of an index take a few kilobytes).
using SlotTable = FirstTable<Slot, 16>;

// Where the key of a 16-byte field of single-byte characters stands, by the first and last
// of its characters that are no space (a, e): the key's characters are `take` bytes from
// byte `at`, read as four bytes from `base` (at most 12, so the four lie within the field)
// shifted down by `shift` bits and masked with `kept`, the rest padded with "~" (`pad`).
struct Cut {
  uint8_t base = 0, shift = 0;  // bytes, so that an entry is 16 bytes
  uint32_t kept = 0;
  uint64_t pad = 0;
};
static_assert(sizeof(Cut) == 16);
constexpr std::array<Cut, 256> MakeCuts() {
  std::array<Cut, 256> cuts{};
  for (unsigned a = 0; a < 16; ++a)
    for (unsigned e = a; e < 16; ++e) {
      const unsigned len = e - a + 1;
      const unsigned start = len > 7 ? len / 2 - 2 : 1;
      const unsigned take = std::min(3u, len - start + 1);
      const unsigned at = a + start - 1;
      Cut& c = cuts[a * 16 + e];
      c.base = static_cast<uint8_t>(std::min(at, 12u));
      c.shift = static_cast<uint8_t>(8 * (at - c.base));
      c.kept = static_cast<uint32_t>((uint64_t{1} << (8 * take)) - 1);
      c.pad = 0x7E7E7E7E7Eull & ~uint64_t{c.kept};
    }
  return cuts;
}
constexpr std::array<Cut, 256> kCuts = MakeCuts();

// Of eight single-byte characters (each below 0x80), bit i set when character i is no space.
inline unsigned Used(uint64_t w) {
  const uint64_t t = w ^ 0x2020202020202020ull;  // a space becomes 0, nothing else does
  const uint64_t high = ((t + 0x7F7F7F7F7F7F7F7Full) | t) & 0x8080808080808080ull;  // no carry: bytes < 0x80
  return static_cast<unsigned>(((high >> 7) * 0x0102040810204080ull) >> 56);
}

}  // namespace

struct IndexBuilder::Impl {
  static constexpr size_t kText = 475;
  static constexpr int kSlots = IndexPostingRecord::kSlots;
  // The build's writes on the disk once, at Finish, not at each insert.
  files::SyncBatch synced;
  std::string name;
  IndexFiles f;
  std::unique_ptr<IndexWriter> through;  // an index that had records: inserts go to its files
  std::vector<IndexCellRecord> cells;
  std::vector<int32_t> pointers;
  // Beside `pointers`, the head posting record of each slot (its index in `postings`) and how
  // many numbers it holds (kSlots also for a slot without one): an insert into a head with
  // room stores the number and this, without a look at the posting record's count, which is
  // written when a new head takes its place (full then) and, for the last heads, by Finish.
  struct Head {
    int32_t post = 0;
    int32_t n = kSlots;
  };
  std::vector<Head> heads;
  bool direct = false;  // the index is made in memory (its files open, none had records)
  // The key cell and slot files hold old records that Finish writes over (a rebuild).
  bool overwrite = false;
  // Posting records as their twenty numbers: slots 1-18, the count, the next record.
  using Posting = std::array<int32_t, 20>;
  std::vector<Posting, LargePages<Posting>> postings;

  // Where each text of one key length first stands in the cell texts, for the places that no
  // later insert can change: every place of the records before the last, and the places of
  // the last that lie wholly within its cells in use (cells are only ever added after them).
  // Places are entered in file order, so the first one stays.
  struct Table {
    PlaceTable first;
    long record = 1;  // places before (record, next) are entered
    size_t next = 0;
  };
  Table tables[9];  // by key length, 1 to 8
  // The slot of each key of the usual five characters whose first place is settled: such a
  // key's later inserts go straight to its slot.
  SlotTable settled;

  size_t Filled(long r) const {
    const int used = std::clamp<int>(cells[static_cast<size_t>(r - 1)].CellCount(), 0, kCells);
    return static_cast<size_t>(used) * 5;
  }
  // The first place of record r not entered for keys of `len` characters.
  size_t Settled(long r, size_t len) const {
    const size_t end = r < static_cast<long>(cells.size()) ? kText : Filled(r);
    return end >= len ? end - len + 1 : 0;
  }
  void Enter(Table& t, size_t len) {
    const long n = static_cast<long>(cells.size());
    while (t.record <= n) {
      const size_t limit = Settled(t.record, len);
      const char* text = reinterpret_cast<const char*>(cells[static_cast<size_t>(t.record - 1)].data());
      for (size_t p = t.next; p < limit; ++p)
        t.first.Enter(Packed(text + p, len), Place{static_cast<int32_t>(t.record), static_cast<int32_t>(p)});
      if (t.record == n) {
        t.next = std::max(t.next, limit);
        break;
      }
      ++t.record;
      t.next = 0;
    }
  }
  // The first record holding the key anywhere in its cell text, and the key's place (0-based);
  // `final` tells a settled place (one that no later insert can move).
  bool Find(std::string_view key, long& record, size_t& pos, bool& final) {
    final = false;
    const long n = static_cast<long>(cells.size());
    const size_t len = key.size();
    if (n == 0 || len > kText) return false;
    size_t from = 0;
    if (len <= sizeof(uint64_t)) {
      Table& t = tables[len];
      // Places become settled only when a cell is added or a record begins.
      if (t.record < n || t.next < Settled(n, len)) Enter(t, len);
      if (const Place* hit = t.first.Find(Packed(key.data(), len))) {
        record = hit->record;
        pos = static_cast<size_t>(hit->pos);
        final = true;
        return true;
      }
      from = Settled(n, len);
    } else {
      for (long k = 1; k < n; ++k) {
        pos = std::string_view(reinterpret_cast<const char*>(cells[static_cast<size_t>(k - 1)].data()), kText).find(key);
        if (pos != std::string_view::npos) {
          record = k;
          return true;
        }
      }
    }
    pos = std::string_view(reinterpret_cast<const char*>(cells.back().data()), kText).find(key, from);
    if (pos == std::string_view::npos) return false;
    record = n;
    return true;
  }
  int32_t NewPosting(int32_t record, int32_t next) {
    // Made in its place (a copy made on the stack first would be read back in wide loads
    // across the narrow stores just made).
    Posting& p = postings.emplace_back();
    p[0] = record;
    p[18] = 1;
    p[19] = next;
    return static_cast<int32_t>(postings.size());
  }
  void Slots(size_t n) {
    pointers.resize(n, 0);
    heads.resize(n);
  }
  // `head` (a posting record made by NewPosting, holding one number) as the head of the
  // slot's chain.
  void SetHead(long slot, int32_t head) {
    if (static_cast<long>(pointers.size()) < slot) Slots(static_cast<size_t>(slot));
    pointers[static_cast<size_t>(slot - 1)] = head;
    heads[static_cast<size_t>(slot - 1)] = Head{head - 1, 1};
  }
  // The record number into the chain of the key's slot: into its head posting record while
  // that has room, else into a new head. (Every posting record is made by NewPosting and only
  // filled here.)
  [[gnu::always_inline]] void Post(long slot, int32_t record) {
    if (static_cast<size_t>(slot - 1) < heads.size()) PostInto(slot, record);
    else NewHead(slot, record);
  }
  // Post for a slot within `heads` (every slot the settled table names: it was posted to when
  // it was entered).
  [[gnu::always_inline]] void PostInto(long slot, int32_t record) {
    if (!PostIntoHead(heads[static_cast<size_t>(slot - 1)], postings.data(), record)) NewHead(slot, record);
  }
  // The record number into the head posting record `h` names among `posts`, when it has room
  // (false when it is full: a new head is due).
  [[gnu::always_inline]] static bool PostIntoHead(Head& h, Posting* posts, int32_t record) {
    if (h.n < kSlots) [[likely]] {
      posts[h.post][static_cast<size_t>(h.n)] = record;
      ++h.n;
      return true;
    }
    return false;
  }
  [[gnu::noinline]] void NewHead(long slot, int32_t record) {
    const int32_t p = slot <= static_cast<long>(pointers.size()) ? pointers[static_cast<size_t>(slot - 1)] : 0;
    if (p > 0) postings[static_cast<size_t>(p - 1)][18] = kSlots;  // the old head, full
    SetHead(slot, NewPosting(record, p > 0 ? p : 0));
  }
  // The counts of the heads as they stand.
  void CountHeads() {
    for (size_t s = 0; s < pointers.size(); ++s)
      if (pointers[s] > 0) postings[static_cast<size_t>(heads[s].post)][18] = heads[s].n;
  }
  // AddIndexKey's insert, on the records in memory.
  void Insert(std::string_view key, int32_t record) {
    const bool usual = key.size() == 5;
    const uint64_t packed = usual ? Packed(key.data(), 5) : 0;
    if (usual) {
      if (const Slot* found = settled.Find(packed); const int32_t slot = found ? found->slot : 0) {
        Post(slot, record);
        return;
      }
    }
    long r = 0;
    int c = 0;
    size_t pos = 0;
    bool final = false;
    if (Find(key, r, pos, final)) c = static_cast<int>((pos + 1) / 5 + 1);
    if (r > 0) {
      const long slot = (r - 1) * kCells + c;
      if (usual && final) settled.Enter(packed, Slot{static_cast<int32_t>(slot)});
      Post(slot, record);
      return;
    }
    const long n = static_cast<long>(cells.size());
    if (n > 0 && cells.back().CellCount() < kCells) {
      IndexCellRecord& last = cells.back();
      const int cell = last.CellCount() + 1;
      const long slot = (n - 1) * kCells + cell;
      if (slot > kMaxCells) return;  // a cell the 16-bit cell number cannot name
      last.SetCell(cell, key);
      last.SetCellCount(static_cast<int16_t>(cell));
      SetHead(slot, NewPosting(record, 0));
      return;
    }
    const long m = n + 1;
    const long first = (m - 1) * kCells + 1;
    if (first > kMaxCells) return;
    IndexCellRecord rec;
    rec.SetCell(1, key);
    rec.SetCellCount(1);
    rec.SetSpare(0);
    cells.push_back(rec);
    const int32_t fresh = NewPosting(record, 0);
    Slots(static_cast<size_t>(m * kCells));
    SetHead(first, fresh);
  }
  void Add(std::string_view key, int32_t record) {
    if (!key.empty() && f.ok()) Insert(key, record);
  }
  // The usual field of a direct build: 16 single-byte characters whose key's place is
  // settled. Its key, as FieldKey makes it, is taken as one number, whose slot comes back;
  // the field's bytes are looked at all at once, and where its key stands is looked up by
  // where its text begins and ends, without a branch on either.
  // 0 comes back for a blank field (which gives no key), -1 for a field Quick does not take.
  // `settled` reads the table of settled keys.
  [[gnu::always_inline]] int32_t Quick(const uint8_t* field, const SlotTable::Reader& settled) const {
#ifdef __SSE2__
    // The sixteen bytes compared at once: a byte's high bit, and whether it is a space.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field));
    if (_mm_movemask_epi8(v) != 0) return -1;
    const unsigned used = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & 0xFFFFu;
#else
    uint64_t w[2];
    std::memcpy(w, field, 16);
    if (((w[0] | w[1]) & 0x8080808080808080ull) != 0) return -1;
    const unsigned used = Used(w[0]) | Used(w[1]) << 8;
#endif
    // Bit i: byte i is no space.
    if (used == 0) return 0;
    const unsigned a = static_cast<unsigned>(std::countr_zero(used));
    const unsigned e = 31 ^ static_cast<unsigned>(std::countl_zero(used));  // 31 - zeros, one instruction
    const Cut& c = kCuts[a * 16 + e];
    uint32_t four;
    std::memcpy(&four, field + c.base, 4);
    const uint64_t key = ((four >> c.shift) & c.kept) | c.pad;  // never 0: it ends in the pad
    return settled.ValueOf(key, Slot{-1}).slot;
  }
  // AddField's way for a field that Quick does not take.
  [[gnu::noinline]] void Slow(const uint8_t* field, size_t width, int32_t record);
};

IndexBuilder::IndexBuilder(const std::string& indexName, long records, bool anew) : impl_(new Impl) {
  impl_->name = indexName;
  // At most a posting record per insert; the room is only taken as the postings come (and past
  // a million the vector grows as it will).
  if (records > 0) impl_->postings.reserve(static_cast<size_t>(std::min<long>(records, 1L << 20)));
  if (anew) {
    // Every step passes over its own failure, as DeleteIndex does. The files kept are opened
    // before any goes (a change to the folder has the next open walk it again).
    IndexFiles& f = impl_->f;
    // The key cells and slots deleted as DeleteIndex deletes them (their handles let go first).
    auto dropSmall = [&] {
      f = IndexFiles();
      files::DeleteFile(IndexFilePath(indexName, "480"));
      files::DeleteFile(IndexFilePath(indexName, "4"));
    };
    f.cells = OpenCells(indexName);
    f.pointers = OpenPointers(indexName);
    // Records rewritten within the first page are written in place whole (a longer rewrite
    // would go through the files' journal): the small key cell and slot files are kept.
    constexpr long long kPage = 4096;
    const bool keep = f.cells.ok() && f.pointers.ok() && f.cells.size() <= kPage && f.pointers.size() <= kPage;
    if (keep) {
      const long n = f.cells.Count();
      if (n > 0) {
        const IndexCellRecord blank;
        std::string blanks;
        for (long k = 0; k < n; ++k) blanks.append(reinterpret_cast<const char*>(blank.data()), IndexCellRecord::kLength);
        impl_->overwrite = f.cells.WriteRange(1, blanks);
      } else {
        impl_->overwrite = true;
      }
    }
    if (!impl_->overwrite) {
      dropSmall();
      f.cells = OpenCells(indexName);
      f.pointers = OpenPointers(indexName);
    }
    // Over a rebuilt index the posting records' file stays where it is, its old records too:
    // none is reached while the key cells are blank, and Finish writes the new ones over them
    // in place (without the journal: they are reached only once the key cells are written,
    // after them) and cuts the file to them. It ends as a delete and a create would leave it,
    // without a change to the folder (which has the next opens walk it again), nor pages of
    // the file freed and taken again. One named in another letter case is deleted and made
    // again, named as spelled, as the inserts name it.
    const std::string postingsPath = IndexFilePath(indexName, "80");
    const files::fs::path postingsLocal = files::Map(postingsPath);
    const bool inPlace = impl_->overwrite && postingsLocal.filename() == indexName + ".80";
    if (inPlace) {
      f.postings = OpenPostings(indexName);
    } else {
      // The posting records' file is made again where the old one was: named as spelled, its
      // folder's walk need not look for it under another letter case.
      const bool gone = files::DeleteFile(postingsPath);
      if (gone && postingsLocal.filename() == indexName + ".80")
        f.postings = RecordFile(postingsLocal, IndexPostingRecord::kLength).Use(true, true);
      else
        f.postings = OpenPostings(indexName);
    }
    if (impl_->overwrite && !inPlace && f.postings.ok() && f.postings.size() > 0) {
      // The posting records could not go: the key cells and slots go too, as DeleteIndex
      // leaves them, and the inserts go into the records that are left.
      dropSmall();
      impl_->overwrite = false;
      f = Open(indexName);
    }
  } else {
    impl_->f = Open(indexName);
  }
  const IndexFiles& f = impl_->f;
  if (f.ok() && !impl_->overwrite && (f.cells.size() > 0 || f.pointers.size() > 0 || f.postings.size() > 0)) {
    impl_->f = IndexFiles();
    impl_->through = std::make_unique<IndexWriter>(indexName);
  }
  impl_->direct = !impl_->through && impl_->f.ok();
}
IndexBuilder::~IndexBuilder() { delete impl_; }

void IndexBuilder::Add(const std::string& textIn, int32_t record) {
  if (impl_->through) {
    impl_->through->Add(textIn, record);
    return;
  }
  const std::string key = IndexKey(textIn);
  impl_->Add(key, record);
}

void IndexBuilder::AddField(const uint8_t* field, size_t width, int32_t record) {
  AddFields(field, width, 0, 1, record);
}

void IndexBuilder::AddFields(const uint8_t* field, size_t width, size_t stride, long count, int32_t record) {
  Impl& x = *impl_;
  if (width != 16 || !x.direct) {
    for (long i = 0; i < count; ++i, field += stride, ++record) x.Slow(field, width, record);
    return;
  }
  // The fields in turn, each key worked out and its record number posted into its slot's
  // head. A key that is not settled yet goes the slow way, which may enter keys into the
  // table of settled ones: the look-ups go on through a new reader of the table after it.
  while (count > 0) {
    const SlotTable::Reader settled(x.settled);
    Impl::Head* heads = x.heads.data();
    Impl::Posting* posts = x.postings.data();
    long i = 0;
    while (i < count) {
      const int32_t s = x.Quick(field + static_cast<size_t>(i) * stride, settled);
      const int32_t r = record + static_cast<int32_t>(i);
      ++i;
      if (s > 0) {
        if (Impl::PostIntoHead(heads[s - 1], posts, r)) continue;
        x.NewHead(s, r);
        heads = x.heads.data();
        posts = x.postings.data();
      } else if (s < 0) {
        x.Slow(field + static_cast<size_t>(i - 1) * stride, width, r);
        break;
      }
    }
    field += static_cast<size_t>(i) * stride;
    record += static_cast<int32_t>(i);
    count -= i;
  }
}

void IndexBuilder::Impl::Slow(const uint8_t* field, size_t width, int32_t record) {
  Key k;
  if (through)
    through->Add(text::Trim(text::GetField(field, 1, width)), record);
  else if (FieldKey(field, width, k))
    Add(k.view(), record);
  else
    Add(IndexKey(text::Trim(text::GetField(field, 1, width))), record);
}

bool IndexBuilder::Finish() {
  Impl& x = *impl_;
  if (x.through) return x.synced.Finish();
  if (!x.f.ok()) return false;
  static_assert(sizeof(Impl::Posting) == IndexPostingRecord::kLength && sizeof(int32_t) == IndexPointerRecord::kLength &&
                sizeof(IndexCellRecord) == IndexCellRecord::kLength);
  x.CountHeads();  // the heads' counts, kept beside them while the inserts came
  // The records as the file holds them (numbers little-endian): on a little-endian machine
  // the arrays in memory are those bytes, written as they stand.
  std::string bytes;
  auto numbers = [&](const int32_t* v, size_t count) -> std::string_view {
    if constexpr (std::endian::native == std::endian::little) {
      return std::string_view(reinterpret_cast<const char*>(v), count * sizeof(int32_t));
    } else {
      bytes.assign(count * sizeof(int32_t), '\0');
      for (size_t k = 0; k < count; ++k) text::PutI32(reinterpret_cast<uint8_t*>(bytes.data()), 4 * k + 1, v[k]);
      return bytes;
    }
  };
  const std::string_view posted = numbers(x.postings.empty() ? nullptr : x.postings[0].data(), 20 * x.postings.size());
  // Over a rebuilt index, over the old records (see the constructor), then cut to the new ones.
  bool ok = posted.empty() || (x.overwrite ? x.f.postings.WriteRangeUnreached(1, posted) : x.f.postings.WriteRange(1, posted));
  if (x.overwrite) ok = x.f.postings.CutTo(static_cast<long>(x.postings.size())) && ok;
  const std::string_view heads = numbers(x.pointers.data(), x.pointers.size());
  ok = (heads.empty() || x.f.pointers.WriteRange(1, heads)) && ok;
  if (x.overwrite) ok = x.f.pointers.CutTo(static_cast<long>(x.pointers.size())) && ok;
  const std::string_view cells(reinterpret_cast<const char*>(x.cells.data()), x.cells.size() * IndexCellRecord::kLength);
  ok = (cells.empty() || x.f.cells.WriteRange(1, cells)) && ok;
  if (x.overwrite) ok = x.f.cells.CutTo(static_cast<long>(x.cells.size())) && ok;
  x.f = IndexFiles();
  return x.synced.Finish() && ok;
}

bool AddIndexKey(const std::string& indexName, const std::string& textIn, int32_t record) {
  IndexWriter w(indexName);
  return w.ok() && w.Add(textIn, record);
}

bool Lookup(const std::string& indexName, const std::string& textIn,
            const std::function<bool(const std::vector<int32_t>&)>& each) {
  const std::string key = IndexKey(textIn);
  if (key.empty()) return true;
  IndexFiles f = Open(indexName);
  if (!f.ok()) return false;
  long r = 0;
  int c = 0;
  if (!FindKey(f, key, r, c)) return false;
  if (r == 0) return true;
  IndexPointerRecord s;
  if (!Get(f.pointers, (r - 1) * kCells + c, s)) return false;
  int32_t p = s.Head();
  // A chain longer than the postings file has records runs in a circle: it ends there.
  long budget = f.postings.Count();
  std::vector<int32_t> numbers;
  while (p > 0 && budget-- > 0) {
    IndexPostingRecord post;
    if (!Get(f.postings, p, post)) return false;
    numbers.clear();
    const int count = std::min(post.Count(), static_cast<int32_t>(IndexPostingRecord::kSlots));
    for (int k = count; k >= 1; --k) numbers.push_back(post.Slot(k));
    if (!each(numbers)) break;
    p = post.Next();
  }
  return true;
}

std::vector<int32_t> LookupAll(const std::string& indexName, const std::string& textIn) {
  std::vector<int32_t> all;
  Lookup(indexName, textIn, [&](const std::vector<int32_t>& v) {
    all.insert(all.end(), v.begin(), v.end());
    return true;
  });
  return all;
}

void DeleteIndex(const std::string& indexName) {
  for (const char* ext : {"480", "4", "80"}) files::DeleteFile(IndexFilePath(indexName, ext));
}

namespace {
std::string RebuildNotePath() { return NEQC::G().QcFolder + "\\dat\\QCINDEX.~rb"; }
}  // namespace

bool NoteRebuild() { return files::ReplaceAtomic(RebuildNotePath(), "1"); }
bool RebuildNoted() { return files::Exists(RebuildNotePath()); }
bool RebuildDone() { return !RebuildNoted() || files::DeleteFile(RebuildNotePath()); }

}  // namespace DAPPP
