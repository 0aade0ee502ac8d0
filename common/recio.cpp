/*
 * Turns a path and a record length into single record operations, each on a files::RecordFile of
 * its own. No handle is kept between calls, so a count may be out of date by the next one.
 */
#include "common/recio.h"

#include "platform/files/files.h"

namespace recio {

namespace {
// 27 bytes at length 10 count as 2 records with Down, 3 with Nearest.
files::Rounding Of(Round r) { return r == Round::Down ? files::Rounding::Down : files::Rounding::Nearest; }
}  // namespace

fs::path Open(const std::string& winPath) {
  fs::path p = files::Map(winPath);
  if (p.empty()) return {};
  // Length 1 will do: no record is read or written here.
  if (!files::RecordFile(winPath, 1).Open()) return {};
  return p;
}

long Count(const fs::path& p, size_t len, Round r) {
  files::RecordHandle h = files::RecordFile(p, len).Use();
  return h.ok() ? h.Count(Of(r)) : -1;
}

bool Read(const fs::path& p, size_t len, long n, uint8_t* buf, const uint8_t* blank) {
  if (n < 1) return false;
  files::RecordHandle h = files::RecordFile(p, len).Use();
  return h.ok() && h.ReadOrBlank(n, buf, blank);
}

bool Write(const fs::path& p, size_t len, long n, const uint8_t* buf, const uint8_t* gap) {
  if (n < 1) return false;
  return files::RecordFile(p, len).Write(n, buf, gap);
}

bool Extend(const fs::path& p, size_t len, long count, const uint8_t* blank) {
  return files::RecordFile(p, len).ExtendTo(count, blank);
}

bool Remove(const fs::path& p) { return !p.empty() && files::RecordFile(p, 1).Delete(); }

bool Remove(const std::string& winPath) { return files::DeleteFile(winPath); }

Counted OpenCounted(const std::string& winPath, size_t len, Round r) {
  Counted f;
  f.path = Open(winPath);
  // After a failed Open the count keeps its initial -1.
  if (!f.path.empty()) f.count = Count(f.path, len, r);
  return f;
}

bool ExtendShort(const fs::path& p, size_t len, long& count, long below, long size, const uint8_t* fill) {
  // With below 1 and size 12, an empty file grows to 12 records but one of 3 stays at 3.
  if (count >= below) return true;
  if (!Extend(p, len, size, fill)) return false;
  count = size;
  return true;
}

}  // namespace recio
