#include "colorqc/dappp.h"

#include <cstdlib>
#include <map>
#include <string_view>
#include <unordered_map>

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

IndexFiles Open(const std::string& name) {
  IndexFiles f;
  f.cells = RecordFile(IndexFilePath(name, "480"), IndexCellRecord::kLength).Use(true, true);
  f.pointers = RecordFile(IndexFilePath(name, "4"), IndexPointerRecord::kLength).Use(true, true);
  f.postings = RecordFile(IndexFilePath(name, "80"), IndexPostingRecord::kLength).Use(true, true);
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

}  // namespace DAPPP
