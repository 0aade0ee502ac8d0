#include "printing/sindl/p235.h"

#include <cctype>
#include <filesystem>

#include "common/recio.h"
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
template <class R>
bool FillUp(const std::string& path, long size, const R& fill, recio::Counted& f) {
  f = recio::OpenCounted(path, R::kLength, recio::Round::Nearest);
  if (f.count < 0) return false;
  if (f.count < size) {
    // A partial last record is completed from the defaults rather than shifting the records.
    std::error_code ec;
    fs::resize_file(f.path, static_cast<uintmax_t>(f.count) * R::kLength, ec);
    if (ec || !recio::Extend(f.path, R::kLength, size, fill.data())) return false;
    f.count = size;
  }
  return true;
}

template <class R>
bool FixedFile(const std::string& path, long size, int16_t op, int16_t& record, R& buf) {
  recio::Counted f;
  if (!FillUp(path, size, R{}, f)) return false;
  bool ok = true;
  if (op == 0) record = recio::Clip16(f.count);
  else if (op == 1 && record >= 1) ok = recio::ReadInto(f.path, record, buf, R{}.data());
  else if (op == 2 && record >= 1) ok = recio::Write(f.path, R::kLength, record, buf.data(), R{}.data());
  else if (op == 3) ok = recio::Remove(f.path);
  return ok;
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

std::string SheetPath(int year, int month) {
  if (!InRange(year, month)) return {};
  return std::string(month == 0 ? kTemplateFolder : kArchiveFolder) + "k" + text::Format(year % 100, "00") +
         text::Format(month, "00") + ".dat";
}

std::string NameListPath(int list) { return std::string(kTemplateFolder) + "namek" + std::to_string(list) + ".dat"; }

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
  recio::Counted f = recio::OpenCounted(path, kLen, recio::Round::Nearest);
  if (f.count < 0) return false;
  if (month == 0 && f.count == 0) {
    if (!recio::Extend(f.path, kLen, kLayouts, SheetArchiveRecord{}.data())) return false;
    f.count = kLayouts;
  }
  bool ok = true;
  if (op == 0) {
    record = static_cast<int32_t>(f.count);
  } else if (op == 1 && record >= 1) {
    ok = recio::ReadInto(f.path, record, g_state.SheetBuffer, SheetArchiveRecord{}.data());
    g_state.SearchHits[0] = record;
  } else if (op == 2 && record >= 1) {
    ok = recio::Write(f.path, kLen, record, g_state.SheetBuffer.data(), SheetArchiveRecord{}.data());
    g_state.SearchHits[0] = record;
  }
  if ((op == 0 && f.count == 0) || op == 3) recio::Remove(f.path);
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
  fs::path p = files::Map(path);
  long count = recio::Count(p, kLen, recio::Round::Nearest);
  if (count < 0) return false;
  if (count == 0) {
    for (int i = 1; i <= 26; ++i) g_state.SearchHits[i] = 0;
    if (op == 0) record = 0;
    return true;
  }
  if (op == 0) {
    record = static_cast<int32_t>(count);
  } else if (op == 1 && record >= 1) {
    return recio::ReadInto(p, record, g_state.ScanBuffer, SheetArchiveRecord{}.data());
  } else if (op == 4) {
    for (int i = 1; i <= 26; ++i) g_state.SearchHits[i] = 0;
    int hits = 0, examined = 0;
    const std::string key = g_state.SearchText;
    const size_t L = text::Len(key);
    for (long n = count; n >= 1; --n) {
      if (!recio::ReadInto(p, n, g_state.ScanBuffer, SheetArchiveRecord{}.data())) return false;
      std::string t = text::Trim(g_state.ScanBuffer.Field(g_state.SearchField));
      std::string s = text::Len(t) >= L ? text::Left(t, L) : std::string();
      if (s == key) {
        ++hits;
        g_state.SearchHits[hits] = static_cast<int32_t>(n);
        if (hits >= 27) break;
      }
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

bool NameListFile(int16_t op, int16_t& record) {
  return FixedFile(NameListPath(g_state.NameListNo), kNames, op, record, g_state.NameBuffer);
}

bool RecipeHandoffFile(int16_t& count) {
  count = 0;
  if (!files::Exists(kHandoffPath)) return !files::Map(kHandoffPath).empty();
  fs::path p = files::Map(kHandoffPath);
  long n = recio::Count(p, records::RecipeSheetRecord::kLength, recio::Round::Nearest);
  if (n < 0) return false;
  count = recio::Clip16(n);
  if (n >= 1 && !recio::ReadInto(p, n, g_state.HandoffBuffer, records::RecipeSheetRecord{}.data())) return false;
  if (n >= 1000) recio::Remove(p);
  return true;
}

bool FindDye(int16_t& result, const std::string& code) {
  result = 0;
  const std::string key = Lower(code);
  if (!files::Exists(kDyeMasterPath)) return true;
  files::RecordFile f(kDyeMasterPath, records::DyeMasterRecord::kLength);
  long n = f.Count(files::Rounding::Nearest);
  if (n < 0) return false;
  for (long r = 1; r <= n && r <= 32767; ++r) {
    records::DyeMasterRecord d;
    if (!f.Read(r, d.data())) return false;
    d.SetCode(text::Trim(d.Code()));
    g_state.DyeBuffer = d;
    if (Lower(text::Trim(d.Code())) == key) {
      result = static_cast<int16_t>(r);
      return true;
    }
  }
  return true;
}

}  // namespace p235
