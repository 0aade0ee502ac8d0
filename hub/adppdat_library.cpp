// The colour library: year files of RecipeSheetRecords, the keyword index of three key
// families per year (cells, pointers, postings), the search result list and the hand-off
// file of the recipe-sheet printer.
#include <algorithm>

#include "hub/adppdat.h"
#include "common/recio.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace adppdat {
namespace {

using recio::Round;
namespace fs = std::filesystem;
using Sheet = records::RecipeSheetRecord;
using Cells = hub::IndexCellRecord;
using Posting = hub::IndexPostingRecord;
constexpr size_t kSheetLen = Sheet::kLength;

const char* Stem(int family) { return family == 1 ? "adaa" : family == 2 ? "adbb" : "adcc"; }

// The field a key family is taken from, trimmed.
std::string KeyField(const Sheet& r, int family) {
  return text::Trim(family == 1 ? r.Code() : family == 2 ? r.Material() : r.Technician());
}

bool ReadI32(const fs::path& p, long n, int32_t& v) {
  uint8_t b[4] = {0, 0, 0, 0};
  const uint8_t zero[4] = {0, 0, 0, 0};
  if (!recio::Read(p, 4, n, b, zero)) return false;
  v = text::GetI32(b, 1);
  return true;
}

bool WriteI32(const fs::path& p, long n, int32_t v) {
  uint8_t b[4];
  const uint8_t zero[4] = {0, 0, 0, 0};
  text::PutI32(b, 1, v);
  return recio::Write(p, 4, n, b, zero);
}

// The three index files of a family and year.
struct Index {
  fs::path cells, pointers, postings;
};

// Finds the key's cell: cell record j and cell c (both 0 when not found); n receives the
// number of cell records and last the last of them.
bool FindCell(const fs::path& cellsPath, const std::string& key, long& n, long& j, int& c, Cells& last) {
  j = 0;
  c = 0;
  n = recio::Count(cellsPath, Cells::kLength, Round::Down);
  if (n < 0) return false;
  const Cells blank;
  for (long i = 1; i <= n; ++i) {
    Cells r;
    if (!recio::Read(cellsPath, Cells::kLength, i, r.data(), blank.data())) return false;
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
    if (!recio::Read(cellsPath, Cells::kLength, n, last.data(), blank.data())) return false;
  }
  return true;
}

// Appends a new posting (one record number, previous posting `previous`) at the end of
// the postings file; its record number in `at`.
bool NewPosting(const fs::path& postings, int32_t recordNumber, int32_t previous, long& at) {
  long m = recio::Count(postings, Posting::kLength, Round::Down);
  if (m < 0) return false;
  Posting p;
  p.SetValue(1, recordNumber);
  p.SetValue(19, 1);
  p.SetValue(20, previous);
  at = m + 1;
  const Posting zero;
  return recio::Write(postings, Posting::kLength, at, p.data(), zero.data());
}

}  // namespace

std::string LibraryYearPath(int year) {
  if (year == 9999) return "c:\\ROROZA\\ad9999.TXT";
  const State& s = G();
  std::string base = s.LibraryPath.empty() ? std::string("c:\\veskexe") : s.LibraryPath + "\\veskexe";
  return base + "\\data\\ad" + text::Format(year, "0000") + ".DAT";
}

std::string LibraryIndexPath(int family, int year, const char* extension) {
  return std::string("c:\\veskexe\\dat\\") + Stem(family) + text::Format(year, "0000") + extension;
}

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
  size_t start = source.size() <= 7 ? 1 : source.size() / 2 - 2;
  std::string key = source.substr(start - 1, 3);
  key.resize(5, '~');
  return key;
}

void ColourLibraryFile(int16_t& mode, int32_t& record, int16_t year, int16_t& errorFlag) {
  State& s = G();
  errorFlag = 0;
  auto step = [&](bool ok) { if (!ok) errorFlag = 1; return ok; };
  const Sheet blank;
  if (mode == 5) {
    fs::path p = recio::Open(kSheetHandOffPath);
    if (!step(!p.empty())) return;
    long n = recio::Count(p, kSheetLen, Round::Down);
    if (!step(n >= 0)) return;
    step(recio::Write(p, kSheetLen, n + 1, s.CurrentLibraryRecord.data(), blank.data()));
    mode = static_cast<int16_t>(std::min<long>(n, 32767));
    return;
  }
  if (year < 2002) {
    if (mode == 0) record = 0;
    return;
  }
  fs::path p = recio::Open(LibraryYearPath(year));
  step(!p.empty());
  long count = 0;
  if (!p.empty()) {
    count = recio::Count(p, kSheetLen, Round::Down);
    if (!step(count >= 0)) count = 0;
  }
  switch (mode) {
    case 0:
      record = static_cast<int32_t>(count);
      break;
    case 1:
      if (record > 0) {
        Sheet r;
        if (record <= count && step(recio::Read(p, kSheetLen, record, r.data(), blank.data()))) {
          s.CurrentLibraryRecord = r;
        } else {
          record = static_cast<int32_t>(count + 1);
          s.CurrentLibraryRecord.SetCode("");
          s.CurrentLibraryRecord.SetMaterial("");
        }
      }
      break;
    case 2:
      if (record > 0 && !p.empty()) step(recio::Write(p, kSheetLen, record, s.CurrentLibraryRecord.data(), blank.data()));
      break;
    case 3: {
      int family = static_cast<int>(record);
      if (family != 1 && family != 2) break;
      for (const char* ext : {".480", ".4", ".80"}) {
        fs::path ip = files::Map(LibraryIndexPath(family, year, ext));
        std::error_code ec;
        if (fs::exists(ip, ec)) step(recio::Remove(ip));
      }
      for (long i = 1; i <= count; ++i) {
        Sheet r;
        if (!step(recio::Read(p, kSheetLen, i, r.data(), blank.data()))) continue;
        s.CurrentLibraryRecord = r;
        std::string key = KeyField(r, family);
        step(AddLibraryKey(static_cast<int16_t>(family), key, static_cast<int32_t>(i), year));
      }
      break;
    }
    case 4:
      step(!p.empty() && recio::Remove(p));
      break;
    default:
      break;
  }
  // A year without records leaves no file behind (except right after a write).
  if (!(mode == 2 && record > 0) && !p.empty()) {
    std::error_code ec;
    if (fs::exists(p, ec) && recio::Count(p, kSheetLen, Round::Down) == 0) step(recio::Remove(p));
  }
}

bool AddLibraryKey(int16_t family, std::string& txt, int32_t record, int16_t year) {
  txt = text::Trim(txt);
  if (txt.empty() || year < 2000 || year > 9999) return true;
  std::string key = LibraryKey(txt);
  if (key.empty()) return true;
  fs::path cells = recio::Open(LibraryIndexPath(family, year, ".480"));
  fs::path pointers = recio::Open(LibraryIndexPath(family, year, ".4"));
  fs::path postings = recio::Open(LibraryIndexPath(family, year, ".80"));
  if (cells.empty() || pointers.empty() || postings.empty()) return false;
  long n = 0, j = 0;
  int c = 0;
  Cells last;
  if (!FindCell(cells, key, n, j, c, last)) return false;
  long at = 0;
  if (j != 0) {
    long ptr = (j - 1) * Cells::kCells + c;
    if (ptr > 32767) return false;
    int32_t P = 0;
    if (!ReadI32(pointers, ptr, P)) return false;
    Posting post;
    const Posting zero;
    if (P > 0 && !recio::Read(postings, Posting::kLength, P, post.data(), zero.data())) return false;
    int32_t used = P > 0 ? std::clamp<int32_t>(post.Used(), 0, Posting::kSlots) : Posting::kSlots;
    if (used < Posting::kSlots) {
      post.SetValue(used + 1, record);
      post.SetValue(19, used + 1);
      return recio::Write(postings, Posting::kLength, P, post.data(), zero.data());
    }
    if (!NewPosting(postings, record, P, at)) return false;
    return WriteI32(pointers, ptr, static_cast<int32_t>(at));
  }
  if (n > 0 && last.Used() < Cells::kCells) {
    int cnew = std::max<int>(last.Used(), 0) + 1;
    long ptr = (n - 1) * Cells::kCells + cnew;
    if (ptr > 32767) return false;
    last.SetCell(cnew, key);
    last.SetUsed(static_cast<int16_t>(cnew));
    if (!recio::Write(cells, Cells::kLength, n, last.data(), Cells().data())) return false;
    if (!NewPosting(postings, record, 0, at)) return false;
    return WriteI32(pointers, ptr, static_cast<int32_t>(at));
  }
  long v = n + 1;
  long first = (v - 1) * Cells::kCells + 1;
  if (first > 32767) return false;
  Cells fresh;
  fresh.SetCell(1, key);
  fresh.SetUsed(1);
  if (!recio::Write(cells, Cells::kLength, v, fresh.data(), Cells().data())) return false;
  if (!NewPosting(postings, record, 0, at)) return false;
  for (long k = 0; k < Cells::kCells; ++k)
    if (!WriteI32(pointers, first + k, 0)) return false;
  return WriteI32(pointers, first, static_cast<int32_t>(at));
}

bool FindLibraryKey(int16_t family, std::string& txt, int32_t& count, int16_t year) {
  State& s = G();
  if (year < 2000) return true;
  std::string key = LibraryKey(txt);
  if (key.empty()) return true;
  fs::path cells = files::Map(LibraryIndexPath(family, year, ".480"));
  fs::path pointers = files::Map(LibraryIndexPath(family, year, ".4"));
  fs::path postings = files::Map(LibraryIndexPath(family, year, ".80"));
  std::error_code ec;
  if (!fs::exists(cells, ec)) return true;  // the family's index is empty
  long n = 0, j = 0;
  int c = 0;
  Cells last;
  if (!FindCell(cells, key, n, j, c, last)) return false;
  if (n == 0) return true;
  fs::path list = recio::Open(kSearchListPath);
  if (list.empty()) return false;
  fs::path yearFile = files::Map(LibraryYearPath(year));
  int32_t B = 0;
  if (j != 0 && !ReadI32(pointers, (j - 1) * Cells::kCells + c, B)) return false;
  count = 0;
  // A chain can hold no more postings than the file has; a longer walk means a damaged chain.
  long guard = std::max<long>(recio::Count(postings, Posting::kLength, Round::Down), 0);
  const Posting zero;
  const Sheet blank;
  while (B > 0 && guard-- > 0) {
    Posting post;
    if (!recio::Read(postings, Posting::kLength, B, post.data(), zero.data())) return false;
    int32_t used = std::clamp<int32_t>(post.Used(), 0, Posting::kSlots);
    for (int32_t v = used; v >= 1; --v) {
      int32_t rec = post.Value(v);
      Sheet r;
      if (rec >= 1 && fs::exists(yearFile, ec)) {
        if (!recio::Read(yearFile, kSheetLen, rec, r.data(), blank.data())) return false;
      }
      s.CurrentLibraryRecord = r;
      if (KeyField(r, family) != txt) continue;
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

bool LibrarySearchList(int16_t& index, int16_t year) {
  if (index == -1) {
    fs::path p = files::Map(kSearchListPath);
    std::error_code ec;
    if (fs::exists(p, ec)) return recio::Remove(p);
    return true;
  }
  fs::path p = recio::Open(kSearchListPath);
  if (p.empty()) return false;
  long n = recio::Count(p, 4, Round::Down);
  if (n < 0) return false;
  if (index > n || index < 1) {
    index = -9;
    return true;
  }
  int32_t rec = 0;
  if (!ReadI32(p, index, rec)) return false;
  int16_t mode = 1, err = 0;
  ColourLibraryFile(mode, rec, year, err);
  return err == 0;
}

}  // namespace adppdat
