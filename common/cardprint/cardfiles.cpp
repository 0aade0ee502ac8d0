#include "common/cardprint/cardfiles.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace cardprint {
namespace plsdat {
namespace {

namespace fs = std::filesystem;

State g_state;

// Opens a random-access file as the programs do: created empty when missing (its folder must
// exist). Returns the mapped path, or an empty path when the file cannot be had.
fs::path OpenRandom(const std::string& winPath) {
  fs::path p = files::Map(winPath);
  if (p.empty()) return {};
  std::error_code ec;
  if (!fs::is_directory(p.parent_path(), ec)) return {};
  if (!fs::exists(p, ec)) {
    std::ofstream f(p, std::ios::binary | std::ios::app);
    if (!f) return {};
  }
  return p;
}

// Record count: file length / record length, to the nearest whole number (halves to even);
// -1 when the length cannot be read.
long CountOf(const fs::path& p, size_t len) {
  std::error_code ec;
  auto size = fs::file_size(p, ec);
  if (ec) return -1;
  return static_cast<long>(std::nearbyint(static_cast<double>(size) / static_cast<double>(len)));
}

// Reads record n; past the end of the file the buffer is zero-filled, as a read beyond the
// last record gives. False only when the file cannot be read.
template <class R>
bool ReadRecord(const fs::path& p, long n, R& rec) {
  R zero;
  zero.bytes.fill(0);
  files::RecordFile f(p, R::kLength);
  if (f.Read(n, rec.data(), zero.data())) return true;
  return f.exists() && f.Count() >= 0 && n > f.Count();
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

std::string HistoryPath(const std::string& letter, const std::string& name) {
  return std::string(kHistoryFolder) + letter + name + ".dat";
}

void DispenseHistoryFile(int16_t mode, int32_t& record, const std::string& name) {
  State& s = g_state;
  bool failed = false;
  // Each step stands on its own: a failure is noted and the procedure goes on.
  fs::path a = OpenRandom(HistoryPath("A", name));
  fs::path b = OpenRandom(HistoryPath("b", name));
  fs::path c = OpenRandom(HistoryPath("c", name));
  if (a.empty() || b.empty() || c.empty()) failed = true;
  long count = a.empty() ? -1 : CountOf(a, records::DispenseHistoryRecord::kLength);
  if (count < 0) failed = true;

  switch (mode) {
    case 0:
      record = static_cast<int32_t>(count);
      break;
    case 1:
      if (record < 1) {
        failed = true;
      } else if (count >= 0 && record <= count) {
        if (a.empty() || !ReadRecord(a, record, s.History)) failed = true;
        if (b.empty() || !ReadRecord(b, record, s.Amounts)) failed = true;
        if (c.empty() || !ReadRecord(c, record, s.Weights)) failed = true;
      }
      break;
    case 2: {
      if (record == 0) record = static_cast<int32_t>(count < 0 ? 1 : count + 1);
      if (record < 1) {
        failed = true;
        break;
      }
      s.History.Stamp(text::Now());
      records::DispenseHistoryAmountsRecord zeroB;
      records::DispenseHistoryWeightsRecord zeroC;
      records::DispenseHistoryRecord blankA;
      if (a.empty() || !files::RecordFile(a, blankA.kLength).Write(record, s.History.data(), blankA.data()))
        failed = true;
      if (b.empty() || !files::RecordFile(b, zeroB.kLength).Write(record, s.Amounts.data(), zeroB.data()))
        failed = true;
      if (c.empty() || !files::RecordFile(c, zeroC.kLength).Write(record, s.Weights.data(), zeroC.data()))
        failed = true;
      break;
    }
    case 5: {
      std::error_code ec;
      if (a.empty() || !fs::remove(a, ec)) failed = true;
      if (c.empty() || !fs::remove(c, ec)) failed = true;
      break;
    }
    default:
      break;
  }
  if (failed) record = kFailed;
}

bool PrintLayoutFile(int16_t mode, int16_t& record, const std::string& name) {
  if (record <= 0) return true;
  State& s = g_state;
  fs::path p = OpenRandom(std::string(kLayoutFolder) + name);
  if (p.empty()) return false;
  files::RecordFile f(p, records::PrintLayoutRecord::kLength);
  long count = CountOf(p, records::PrintLayoutRecord::kLength);
  if (count < 0) return false;
  if (count < 12) {
    if (!f.ExtendTo(12, s.Layout.data())) return false;
    count = 12;
  }
  switch (mode) {
    case 0:
      record = static_cast<int16_t>(count > 32767 ? 32767 : count);
      return true;
    case 1:
      return ReadRecord(p, record, s.Layout);
    case 2:
      return f.Write(record, s.Layout.data(), records::PrintLayoutRecord{}.data());
    default:
      return true;
  }
}

}  // namespace plsdat
}  // namespace cardprint
