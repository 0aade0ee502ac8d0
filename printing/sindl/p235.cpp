/*
 * Keeps sheets, layouts, line sets and name lists in files of fixed-length records numbered from
 * 1, and reads the recipe handoff and the dye master. Data passes through the buffers of one
 * shared State, which the caller fills before a write and finds filled after a read. An op number
 * picks the action: 0 counts, 1 reads and, depending on the procedure, 2 writes, 3 deletes or 4
 * searches. False reports a file that failed, not an entry that was not found.
 */
#include "printing/sindl/p235.h"

#include <cctype>
#include <filesystem>

#include "platform/files/files.h"
#include "platform/forms/forms.h"
#include "platform/text/text.h"

namespace p235 {
namespace {

namespace fs = std::filesystem;
State g_state;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool InRange(int year, int month) { return year >= 2005 && year <= 2105 && month >= 0 && month <= 12; }

// A file of `size` records of `fill` at least: a new one written whole, a short one filled up.
// `f` gets the file opened for the call, `count` its records.
template <class R>
bool FillUp(const std::string& path, long size, const R& fill, files::RecordHandle& f, long& count) {
  const files::RecordFile rf(path, R::kLength);
  f = rf.Use(true, true);
  if (!f.ok()) return false;
  count = f.Count();
  if (count < size) {
    // A partial last record is completed from the defaults rather than shifting the records.
    if (f.size() != static_cast<long long>(count) * static_cast<long long>(R::kLength)) {
      // The handle is let go before the file is cut and opened again afterwards. With 100-byte
      // records, 250 bytes and a count of 2, the file is cut to 200 and the defaults start at
      // record 3.
      f = files::RecordHandle();
      std::error_code ec;
      fs::resize_file(rf.path(), static_cast<uintmax_t>(count) * R::kLength, ec);
      if (ec) return false;
      f = rf.Use(true, true);
      if (!f.ok()) return false;
    }
    if (!f.ExtendTo(size, fill.data())) return false;
    count = size;
  }
  return true;
}

// FillUp runs before every op, so even a count creates a missing file, and after a delete the next
// call starts again from defaults. Reading or writing a record below 1 does nothing and returns
// true.
template <class R>
bool FixedFile(const std::string& path, long size, int16_t op, int16_t& record, R& buf) {
  files::RecordHandle f;
  long count = 0;
  if (!FillUp(path, size, R{}, f, count)) return false;
  bool ok = true;
  if (op == 0) record = files::Clip16(count);
  else if (op == 1 && record >= 1) ok = files::ReadInto(f, record, buf, R{}.data());
  else if (op == 2 && record >= 1) ok = f.Write(record, buf.data(), R{}.data());
  else if (op == 3) {
    f = files::RecordHandle();
    ok = files::RecordFile(path, R::kLength).Delete();
  }
  return ok;
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

// Month 0 stands for the template file: 2024 gives k2400.dat in the template folder, while month 3
// gives k2403.dat in the archive folder. Out of range the path is empty, and the callers then
// return true without touching a file.
std::string SheetPath(int year, int month) {
  if (!InRange(year, month)) return {};
  return std::string(month == 0 ? kTemplateFolder : kArchiveFolder) + "k" + text::Format(year % 100, "00") +
         text::Format(month, "00") + ".dat";
}

std::string NameListPath(int list) { return std::string(kTemplateFolder) + "namek" + std::to_string(list) + ".dat"; }

// A month without a file reads as empty: count 0, or a blank sheet for op 1. The month 0 file is
// instead filled with kLayouts blank records when it has none.
bool SheetArchiveFile(int16_t op, int32_t& record, int16_t year, int16_t month) {
  const std::string path = SheetPath(year, month);
  if (path.empty()) return true;
  constexpr size_t kLen = SheetArchiveRecord::kLength;
  // A month file comes into existence with the first sheet written to it.
  if (month != 0 && !files::Exists(path) && !(op == 2 && record >= 1)) {
    if (files::Map(path).empty() || !fs::is_directory(files::Map(path).parent_path())) return false;
    if (op == 0) record = 0;
    if (op == 1 && record >= 1) {
      g_state.SheetBuffer = SheetArchiveRecord{};
      g_state.SearchHits[0] = record;
    }
    return true;
  }
  const files::RecordFile rf(path, kLen);
  files::RecordHandle f = rf.Use(true, true);
  if (!f.ok()) return false;
  long count = f.Count();
  if (month == 0 && count == 0) {
    if (!f.ExtendTo(kLayouts, SheetArchiveRecord{}.data())) return false;
    count = kLayouts;
  }
  bool ok = true;
  if (op == 0) {
    record = static_cast<int32_t>(count);
  } else if (op == 1 && record >= 1) {
    ok = files::ReadInto(f, record, g_state.SheetBuffer, SheetArchiveRecord{}.data());
    g_state.SearchHits[0] = record;
  } else if (op == 2 && record >= 1) {
    ok = f.Write(record, g_state.SheetBuffer.data(), SheetArchiveRecord{}.data());
    g_state.SearchHits[0] = record;
  }
  // Counting also removes a month file that holds no records. The handle is released before the
  // delete.
  if ((op == 0 && count == 0) || op == 3) {
    f = files::RecordHandle();
    rf.Delete();
  }
  return ok;
}

bool SheetScanFile(int16_t op, int32_t& record, int16_t year, int16_t month) {
  const std::string path = SheetPath(year, month);
  if (path.empty()) return true;
  constexpr size_t kLen = SheetArchiveRecord::kLength;
  if (!files::Exists(path)) {
    // Nothing to scan; the archive's own procedure is the one that makes month files.
    for (int i = 1; i <= 26; ++i) g_state.SearchHits[i] = 0;
    if (op == 0) record = 0;
    return !files::Map(path).empty();
  }
  const files::RecordHandle f = files::RecordFile(path, kLen).Use();
  if (!f.ok()) return false;
  const long count = f.Count();
  if (count == 0) {
    for (int i = 1; i <= 26; ++i) g_state.SearchHits[i] = 0;
    if (op == 0) record = 0;
    return true;
  }
  if (op == 0) {
    record = static_cast<int32_t>(count);
  } else if (op == 1 && record >= 1) {
    return files::ReadInto(f, record, g_state.ScanBuffer, SheetArchiveRecord{}.data());
  } else if (op == 4) {
    for (int i = 1; i <= 26; ++i) g_state.SearchHits[i] = 0;
    int hits = 0, examined = 0;
    // Copied because DoEvents below lets other handlers run, and they may change SearchText during
    // the scan.
    const std::string key = g_state.SearchText;
    const size_t L = text::Len(key);
    // Goes from the highest record number down, so the latest records are found first. The key
    // must match the start of the trimmed field, case included: AB finds ABC but not XAB.
    for (long n = count; n >= 1; --n) {
      if (!files::ReadInto(f, n, g_state.ScanBuffer, SheetArchiveRecord{}.data())) return false;
      std::string t = text::Trim(g_state.ScanBuffer.Field(g_state.SearchField));
      std::string s = text::Len(t) >= L ? text::Left(t, L) : std::string();
      if (s == key) {
        ++hits;
        g_state.SearchHits[hits] = static_cast<int32_t>(n);
        if (hits >= 27) break;
      }
      // Every 21 records the position is published in SearchHits[29] and waiting events are
      // handled; 0 there marks a completed scan.
      if (++examined % 21 == 0) {
        g_state.SearchHits[29] = static_cast<int32_t>(n);
        forms::DoEvents();
      }
    }
    g_state.SearchHits[29] = 0;
  }
  return true;
}

bool SheetLayoutFile(int16_t op, int16_t& layout) {
  return FixedFile(kLayoutPath, kLayouts, op, layout, g_state.LayoutBuffer);
}

bool SheetLineFile(int16_t op, int16_t& layout) { return FixedFile(kLinePath, kLayouts, op, layout, g_state.LineBuffer); }

// NameListNo picks the file, so it must be set before the call.
bool NameListFile(int16_t op, int16_t& record) {
  return FixedFile(NameListPath(g_state.NameListNo), kNames, op, record, g_state.NameBuffer);
}

bool RecipeHandoffFile(int16_t& count) {
  count = 0;
  if (!files::Exists(kHandoffPath)) return !files::Map(kHandoffPath).empty();
  const files::RecordFile rf(kHandoffPath, records::RecipeSheetRecord::kLength);
  files::RecordHandle f = rf.Use();
  if (!f.ok()) return false;
  const long n = f.Count();
  count = files::Clip16(n);
  if (n >= 1 && !files::ReadInto(f, n, g_state.HandoffBuffer, records::RecipeSheetRecord{}.data())) return false;
  // From 1000 records on, the file is deleted once its last record has been read; count still
  // gives the number it had.
  if (n >= 1000) {
    f = files::RecordHandle();
    rf.Delete();
  }
  return true;
}

// Gives the record number, or 0 with a true return when nothing matches. The code is only
// lower-cased here, not trimmed, so it must come without outer blanks.
bool FindDye(int16_t& result, const std::string& code) {
  result = 0;
  const std::string key = Lower(code);
  if (!files::Exists(kDyeMasterPath)) return true;
  const files::RecordHandle f = files::RecordFile(kDyeMasterPath, records::DyeMasterRecord::kLength).Use();
  if (!f.ok()) return false;
  const long n = f.Count();
  for (long r = 1; r <= n && r <= 32767; ++r) {
    records::DyeMasterRecord d;
    if (!f.Read(r, d.data())) return false;
    d.SetCode(text::Trim(d.Code()));
    // Set for each record passed, so after a miss DyeBuffer holds the last one read and not a
    // match.
    g_state.DyeBuffer = d;
    if (Lower(text::Trim(d.Code())) == key) {
      result = static_cast<int16_t>(r);
      return true;
    }
  }
  return true;
}

}  // namespace p235
