// Module linep: order-file and closing-state access.
#include "hub/linep.h"

#include <cstring>
#include <vector>

#include "hub/adppd_services.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace linep {

namespace {
State g_state;
constexpr size_t kLen = records::LineOrderRecord::kLength;
// Record numbers and the count travel in int16_t, so a longer file could not be addressed.
constexpr long kMaxRecords = 32767;

// The file's records: each line up to and including its CR LF. A trailing piece without CR LF
// is a record when it holds more than half a record (exactly half: the count rounds to even).
struct Lines {
  // Each item keeps its own CR LF, so joining the items gives back the lines unchanged, whatever
  // their length.
  std::vector<std::string> items;
};

bool Split(const std::string& bytes, Lines& out) {
  size_t start = 0;
  for (;;) {
    size_t eol = bytes.find("\r\n", start);
    if (eol == std::string::npos) break;
    out.items.push_back(bytes.substr(start, eol + 2 - start));
    start = eol + 2;
  }
  size_t rest = bytes.size() - start;
  if (rest > 0) {
    size_t whole = out.items.size();
    // Half a record after 3 whole ones makes 3.5, which rounds to 4 and counts; after 2 it makes
    // 2.5, which rounds to 2 and does not.
    bool counts = 2 * rest > kLen || (2 * rest == kLen && whole % 2 == 1);
    if (counts) out.items.push_back(bytes.substr(start));
  }
  return true;
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

// `mode` carries the request in and the failure out, so a caller must set it again after -9999.
// Each mode first opens and reads the whole file, so even a delete creates a missing file before
// removing it.
void LineOrderFileAccess(int16_t& mode, int16_t& record, const std::string& path) {
  const int16_t m = mode;
  files::Mapped where = files::MapPath(path);
  std::error_code ec;
  auto fail = [&] { mode = kFail; };
  // The folder must already exist; only the file itself is created.
  if (where.local.empty() || !where.reachable() || !std::filesystem::is_directory(where.local.parent_path(), ec)) {
    fail();
    return;
  }
  // Opening creates a missing file empty.
  if (!std::filesystem::exists(where.local, ec) && !files::ReplaceAtomic(where.local, "")) {
    fail();
    return;
  }
  std::string bytes;
  if (!files::ReadAll(path, bytes)) {
    fail();
    return;
  }
  Lines lines;
  Split(bytes, lines);
  const long count = static_cast<long>(lines.items.size());
  if (count > kMaxRecords) {
    fail();
    return;
  }
  switch (m) {
    case 0:
      record = static_cast<int16_t>(count);
      return;
    case 1: {
      if (record <= 0) {
        fail();
        return;
      }
      records::LineOrderRecord r;   // past the end: a blank record
      if (record <= count) r.FromLine(lines.items[record - 1]);
      g_state.CurrentLineOrder = r;
      return;
    }
    case 2: {
      if (record < 0) {
        fail();
        return;
      }
      // Held in a long so that appending to 32767 records gives 32768 and is refused, not wrapped.
      long n = record == 0 ? count + 1 : record;
      if (n > kMaxRecords) {
        fail();
        return;
      }
      const std::string line = g_state.CurrentLineOrder.ToLine();
      // Existing bytes stay untouched here, and an empty file qualifies too. Writing record 6 to a
      // file of 3 appends blanks for 4 and 5, then the line.
      if (n > count && bytes.size() % kLen == 0 && bytes.size() == static_cast<size_t>(count) * kLen) {
        // A file of whole hub records: the new record goes after the last one.
        std::string gap;
        const std::string blank = records::LineOrderRecord{}.ToLine();
        for (long k = count + 1; k < n; ++k) gap += blank;
        if (!files::AppendBytes(path, gap + line)) {
          fail();
          return;
        }
      } else {
        while (static_cast<long>(lines.items.size()) < n) lines.items.push_back(records::LineOrderRecord{}.ToLine());
        // A replaced line may differ in length from the old one, so the whole file is rebuilt; the
        // other lines keep their text.
        lines.items[n - 1] = line;
        std::string all;
        for (const auto& l : lines.items) all += l;
        if (!files::ReplaceAtomic(where.local, all)) {
          fail();
          return;
        }
      }
      // Reached only after a successful write, so a failure leaves the record argument and the
      // buffer alone.
      if (record == 0) record = static_cast<int16_t>(n);
      g_state.CurrentLineOrder.SetCrLf();
      return;
    }
    case 3:
      if (!files::DeleteFile(path)) fail();
      return;
    default:
      return;
  }
}

// The value lives in hollck's state, so Reset here does not clear it. No failure is reported: a
// record of 0 or below does nothing in modes 1 and 2.
void ClosingStateFile(int16_t mode, int16_t record) {
  files::RecordFile f(kClosingStatePath, 4);
  const uint8_t zero[4] = {0, 0, 0, 0};
  float& value = hollck::G().ClosingStateValue;
  if (mode == 1 && record > 0) {
    uint8_t b[4];
    // A failed read keeps the previous ClosingStateValue.
    if (f.Read(record, b, zero)) value = text::GetF32(b, 1);
  } else if (mode == 2 && record > 0) {
    uint8_t b[4];
    text::PutF32(b, 1, value);
    f.Write(record, b, zero);
  } else if (mode == 3) {
    f.Delete();
  }
}

std::string InstallationSetting(const std::string& name, const std::string& fallback) {
  // Nothing is cached here; each call asks for the setting again.
  return files::ConfigValue("hollck.txt", name, fallback);
}

}  // namespace linep
