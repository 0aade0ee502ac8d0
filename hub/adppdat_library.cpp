// The colour library: year files of RecipeSheetRecords, the keyword index of three key
// families per year (cells, pointers, postings), the search result list and the hand-off
// file of the recipe-sheet printer.
#include <algorithm>

#include "hub/adppdat.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace adppdat {
namespace {

using files::RecordFile;
using files::RecordHandle;
using Sheet = records::RecipeSheetRecord;
using Cells = hub::IndexCellRecord;
using Posting = hub::IndexPostingRecord;
constexpr size_t kSheetLen = Sheet::kLength;

const char* Stem(int family) { return family == 1 ? "adaa" : family == 2 ? "adbb" : "adcc"; }

// The field a key family is taken from, trimmed.
std::string KeyField(const Sheet& r, int family) {
  return text::Trim(family == 1 ? r.Code() : family == 2 ? r.Material() : r.Technician());
}

// A random-access open for one call: made empty when missing and its folder is there.
RecordHandle OpenFile(const std::string& winPath, size_t len) { return RecordFile(winPath, len).Use(true, true); }
// An open for reading only; a missing file gives a failed handle.
RecordHandle OpenExisting(const std::string& winPath, size_t len) { return RecordFile(winPath, len).Use(); }

bool ReadI32(const RecordHandle& p, long n, int32_t& v) {
  uint8_t b[4] = {0, 0, 0, 0};
  const uint8_t zero[4] = {0, 0, 0, 0};
  if (!p.ReadOrBlank(n, b, zero)) return false;
  v = text::GetI32(b, 1);
  return true;
}

bool WriteI32(RecordHandle& p, long n, int32_t v) {
  uint8_t b[4];
  const uint8_t zero[4] = {0, 0, 0, 0};
  text::PutI32(b, 1, v);
  return p.Write(n, b, zero);
}

// Finds the key's cell: cell record j and cell c (both 0 when not found); n receives the
// number of cell records and last the last of them.
bool FindCell(const RecordHandle& cellsFile, const std::string& key, long& n, long& j, int& c, Cells& last) {
  // The scan stops at the first match. A match in record 2 of 5 leaves `last` at record 2, hence
  // the extra read after the loop. An empty file gives true with n, j and c at 0.
  j = 0;
  c = 0;
  n = cellsFile.Count();
  if (n < 0) return false;
  const Cells blank;
  for (long i = 1; i <= n; ++i) {
    Cells r;
    if (!cellsFile.ReadOrBlank(i, r.data(), blank.data())) return false;
    if (j == 0) {
      for (int k = 1; k <= Cells::kCells; ++k) {
        if (r.Cell(k) == key) { j = i; c = k; break; }
      }
    }
    last = r;
    if (j != 0) break;
  }
  if (j != 0 && j != n) {
    // `last` must be the last record for the callers that add a key
    if (!cellsFile.ReadOrBlank(n, last.data(), blank.data())) return false;
  }
  return true;
}

// Appends a new posting (one record number, previous posting `previous`) at the end of
// the postings file; its record number in `at`.
bool NewPosting(RecordHandle& postings, int32_t recordNumber, int32_t previous, long& at) {
  long m = postings.Count();
  if (m < 0) return false;
  Posting p;
  // Slot 1 takes the record number, element 19 the count of slots in use and element 20 the link
  // to the older posting, where 0 ends the chain.
  p.SetValue(1, recordNumber);
  p.SetValue(19, 1);
  p.SetValue(20, previous);
  at = m + 1;
  const Posting zero;
  return postings.Write(at, p.data(), zero.data());
}

}  // namespace

std::string LibraryYearPath(int year) {
  if (year == 9999) return "c:\\ROROZA\\ad9999.TXT";
  const State& s = G();
  std::string base = s.LibraryPath.empty() ? std::string("c:\\veskexe") : s.LibraryPath + "\\veskexe";
  return base + "\\data\\ad" + text::Format(year, "0000") + ".DAT";
}

// The index stays on c: even when LibraryPath moves the year files elsewhere; family 2, year 2024
// and ".4" give adbb2024.4.
std::string LibraryIndexPath(int family, int year, const char* extension) {
  return std::string("c:\\veskexe\\dat\\") + Stem(family) + text::Format(year, "0000") + extension;
}

// Different texts can share a key, so a hit proves nothing until the full field is compared. Once
// a double-byte character is present, ordinary single-byte characters drop out and only digits
// count: "AB" followed by bytes A4 40 gives 65536 - 42048 = 23488, cut to "234" and filled up to
// "234~~".
std::string LibraryKey(const std::string& txt) {
  std::string b = text::ToCp950(txt);
  std::string digits;
  for (size_t i = 0; i < b.size();) {
    auto c = static_cast<uint8_t>(b[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < b.size()) {
      int code = c * 256 + static_cast<uint8_t>(b[i + 1]) - 65536;  // negative
      digits += std::to_string(-code);
      i += 2;
    } else {
      if (c > 254) digits += std::to_string(c);
      ++i;
    }
  }
  std::string source = digits.empty() ? text::Trim(b) : digits;
  if (source.empty()) return {};
  // Up to seven characters the key takes the first three, beyond that three from near the middle:
  // "ABC123456" starts at 9 / 2 - 2 = 2 and gives "BC1~~".
  size_t start = source.size() <= 7 ? 1 : source.size() / 2 - 2;
  std::string key = source.substr(start - 1, 3);
  key.resize(5, '~');
  return key;
}

// CurrentLibraryRecord is the buffer for what is read or written. mode and record are outputs too:
// mode 0 returns the count in record, mode 1 may move record to the next free number and mode 5
// returns a count in mode. Once errorFlag is 1, later successes don't clear it.
void ColourLibraryFile(int16_t& mode, int32_t& record, int16_t year, int16_t& errorFlag) {
  State& s = G();
  errorFlag = 0;
  auto step = [&](bool ok) { if (!ok) errorFlag = 1; return ok; };
  const Sheet blank;
  if (mode == 5) {
    RecordHandle p = RecordFile(kSheetHandOffPath, kSheetLen).Use(true, true, true);
    if (!step(p.ok())) return;
    long n = p.Count();
    if (!step(n >= 0)) return;
    step(p.Write(n + 1, s.CurrentLibraryRecord.data(), blank.data()));
    // Returns the count before the append: a file of 4 records gets record 5 and mode becomes 4.
    // The cap keeps it within int16_t.
    mode = static_cast<int16_t>(std::min<long>(n, 32767));
    return;
  }
  if (year < 2002) {
    if (mode == 0) record = 0;
    return;
  }
  const std::string yearPath = LibraryYearPath(year);
  RecordHandle p = OpenFile(yearPath, kSheetLen);
  step(p.ok());
  long count = 0;
  if (p.ok()) {
    count = p.Count();
    if (!step(count >= 0)) count = 0;
  }
  switch (mode) {
    case 0:
      record = static_cast<int32_t>(count);
      break;
    case 1:
      if (record > 0) {
        Sheet r;
        if (record <= count && step(p.ReadOrBlank(record, r.data(), blank.data()))) {
          s.CurrentLibraryRecord = r;
        } else {
          // A number past the end, or a failed read, becomes a new sheet: with 12 records, 40
          // turns into 13. Only code and material are blanked; the other fields keep what the
          // buffer held.
          record = static_cast<int32_t>(count + 1);
          s.CurrentLibraryRecord.SetCode("");
          s.CurrentLibraryRecord.SetMaterial("");
        }
      }
      break;
    case 2:
      if (record > 0 && p.ok()) step(p.Write(record, s.CurrentLibraryRecord.data(), blank.data()));
      break;
    case 3: {
      // In this mode record carries the key family to rebuild, not a record number.
      int family = static_cast<int>(record);
      if (family != 1 && family != 2) break;
      // The old index must go first: AddLibraryKey only adds, so records already indexed would be
      // listed twice.
      for (const char* ext : {".480", ".4", ".80"}) {
        const std::string ip = LibraryIndexPath(family, year, ext);
        if (files::Exists(ip)) step(files::DeleteFile(ip));
      }
      // Rising order puts the highest record numbers at the head of each chain, where
      // FindLibraryKey starts. An unreadable record is flagged and skipped.
      for (long i = 1; i <= count; ++i) {
        Sheet r;
        if (!step(p.ReadOrBlank(i, r.data(), blank.data()))) continue;
        s.CurrentLibraryRecord = r;
        std::string key = KeyField(r, family);
        step(AddLibraryKey(static_cast<int16_t>(family), key, static_cast<int32_t>(i), year));
      }
      break;
    }
    case 4:
      step(p.ok());
      if (p.ok()) {
        p = RecordHandle();
        step(files::DeleteFile(yearPath));
      }
      break;
    default:
      break;
  }
  // A year without records leaves no file behind (except right after a write).
  if (!(mode == 2 && record > 0) && p.ok()) {
    // OpenFile creates a missing year file, so merely counting a year would otherwise leave an
    // empty one.
    p = RecordHandle();
    RecordFile y(yearPath, kSheetLen);
    if (y.exists() && y.Count() == 0) step(y.Delete());
  }
}

// Finds or makes the key's cell, follows its pointer to the newest posting, then fills a free slot
// there or puts a new posting in front. Blank text and years outside 2000 to 9999 count as success
// with nothing written. txt comes back trimmed.
bool AddLibraryKey(int16_t family, std::string& txt, int32_t record, int16_t year) {
  txt = text::Trim(txt);
  if (txt.empty() || year < 2000 || year > 9999) return true;
  std::string key = LibraryKey(txt);
  if (key.empty()) return true;
  RecordHandle cells = OpenFile(LibraryIndexPath(family, year, ".480"), Cells::kLength);
  RecordHandle pointers = OpenFile(LibraryIndexPath(family, year, ".4"), 4);
  RecordHandle postings = OpenFile(LibraryIndexPath(family, year, ".80"), Posting::kLength);
  if (!cells.ok() || !pointers.ok() || !postings.ok()) return false;
  long n = 0, j = 0;
  int c = 0;
  Cells last;
  if (!FindCell(cells, key, n, j, c, last)) return false;
  long at = 0;
  if (j != 0) {
    // Cells are numbered through the whole cell file and the pointer record has the same number:
    // cell 2 of record 3 uses pointer 2 * kCells + 2.
    long ptr = (j - 1) * Cells::kCells + c;
    if (ptr > 32767) return false;
    int32_t P = 0;
    if (!ReadI32(pointers, ptr, P)) return false;
    Posting post;
    const Posting zero;
    if (P > 0 && !postings.ReadOrBlank(P, post.data(), zero.data())) return false;
    // A cell without a posting (P is 0) is treated as full, which leads to NewPosting with 0 as
    // the link. This also serves a cell whose pointer was never set after a failed write.
    int32_t used = P > 0 ? std::clamp<int32_t>(post.Used(), 0, Posting::kSlots) : Posting::kSlots;
    if (used < Posting::kSlots) {
      post.SetValue(used + 1, record);
      post.SetValue(19, used + 1);
      return postings.Write(P, post.data(), zero.data());
    }
    // The posting is written before the pointer moves to it, so a failure in between leaves the
    // old chain intact.
    if (!NewPosting(postings, record, P, at)) return false;
    return WriteI32(pointers, ptr, static_cast<int32_t>(at));
  }
  if (n > 0 && last.Used() < Cells::kCells) {
    int cnew = std::max<int>(last.Used(), 0) + 1;
    long ptr = (n - 1) * Cells::kCells + cnew;
    if (ptr > 32767) return false;
    last.SetCell(cnew, key);
    last.SetUsed(static_cast<int16_t>(cnew));
    if (!cells.Write(n, last.data(), Cells().data())) return false;
    if (!NewPosting(postings, record, 0, at)) return false;
    return WriteI32(pointers, ptr, static_cast<int32_t>(at));
  }
  long v = n + 1;
  long first = (v - 1) * Cells::kCells + 1;
  if (first > 32767) return false;
  Cells fresh;
  fresh.SetCell(1, key);
  fresh.SetUsed(1);
  if (!cells.Write(v, fresh.data(), Cells().data())) return false;
  if (!NewPosting(postings, record, 0, at)) return false;
  // Pointers for the whole new cell record are laid down as 0, so its free cells lead to no
  // posting; the first then gets the real number.
  for (long k = 0; k < Cells::kCells; ++k)
    if (!WriteI32(pointers, first + k, 0)) return false;
  return WriteI32(pointers, first, static_cast<int32_t>(at));
}

// Lists the records whose field equals txt, latest added first. Returns made before the list is
// opened leave count as passed in, so the caller should set it beforehand. CurrentLibraryRecord is
// overwritten with each record examined.
bool FindLibraryKey(int16_t family, std::string& txt, int32_t& count, int16_t year) {
  State& s = G();
  if (year < 2000) return true;
  std::string key = LibraryKey(txt);
  if (key.empty()) return true;
  if (!files::Exists(LibraryIndexPath(family, year, ".480"))) return true;  // the family's index is empty
  RecordHandle cells = OpenExisting(LibraryIndexPath(family, year, ".480"), Cells::kLength);
  if (!cells.ok()) return false;
  RecordHandle pointers = OpenExisting(LibraryIndexPath(family, year, ".4"), 4);
  RecordHandle postings = OpenExisting(LibraryIndexPath(family, year, ".80"), Posting::kLength);
  long n = 0, j = 0;
  int c = 0;
  Cells last;
  if (!FindCell(cells, key, n, j, c, last)) return false;
  if (n == 0) return true;
  RecordHandle list = OpenFile(kSearchListPath, 4);
  if (!list.ok()) return false;
  RecordHandle yearFile = OpenExisting(LibraryYearPath(year), kSheetLen);
  int32_t B = 0;
  if (j != 0 && !ReadI32(pointers, (j - 1) * Cells::kCells + c, B)) return false;
  count = 0;
  // A chain can hold no more postings than the file has; a longer walk means a damaged chain.
  long guard = std::max<long>(postings.Count(), 0);
  const Posting zero;
  const Sheet blank;
  while (B > 0 && guard-- > 0) {
    Posting post;
    if (!postings.ReadOrBlank(B, post.data(), zero.data())) return false;
    int32_t used = std::clamp<int32_t>(post.Used(), 0, Posting::kSlots);
    for (int32_t v = used; v >= 1; --v) {
      int32_t rec = post.Value(v);
      Sheet r;
      if (rec >= 1 && yearFile.ok()) {
        if (!yearFile.ReadOrBlank(rec, r.data(), blank.data())) return false;
      }
      s.CurrentLibraryRecord = r;
      // Records sharing the short key are sorted out here. The field is trimmed but txt is not, so
      // txt must arrive trimmed.
      if (KeyField(r, family) != txt) continue;
      // -9 asks for the first match only: its number replaces the -9, no list entry is written and
      // count stays as it is.
      if (s.FirstMatchRecord == -9) {
        s.FirstMatchRecord = rec;
        return true;
      }
      ++count;
      if (!WriteI32(list, count, rec)) return false;
    }
    B = post.Previous();
  }
  return true;
}

// Steps through what FindLibraryKey listed: index can be raised from 1 until it comes back as -9.
// The list holds bare record numbers, so year must be the one searched. The sheet arrives in
// CurrentLibraryRecord through mode 1 of ColourLibraryFile.
bool LibrarySearchList(int16_t& index, int16_t year) {
  if (index == -1) {
    if (files::Exists(kSearchListPath)) return files::DeleteFile(kSearchListPath);
    return true;
  }
  RecordHandle p = OpenFile(kSearchListPath, 4);
  if (!p.ok()) return false;
  long n = p.Count();
  if (n < 0) return false;
  if (index > n || index < 1) {
    index = -9;
    return true;
  }
  int32_t rec = 0;
  if (!ReadI32(p, index, rec)) return false;
  p = RecordHandle();
  int16_t mode = 1, err = 0;
  ColourLibraryFile(mode, rec, year, err);
  return err == 0;
}

}  // namespace adppdat
