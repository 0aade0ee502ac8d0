// Small helpers of record procedures by mapped path: opening a file as the programs do for
// random access (created empty when missing, which needs its folder), counting with the
// rounding a file asks for, and reads that give a blank record past the end. Every call goes
// through the record layer of platform/files (its locks, its check that the path stays within
// the data root, its reopen of a replaced file); procedures that make several calls on one
// file are better written on files::RecordHandle, which opens the file once.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace recio {

namespace fs = std::filesystem;

// Mapped path of an opened file, or empty when the folder is not there or the file could
// not be created.
fs::path Open(const std::string& winPath);
enum class Round { Down, Nearest };
// Number of records; -1 when the file cannot be read.
long Count(const fs::path& p, size_t len, Round r);
// Reads record n (n >= 1). A record past the end, or the missing part of a partial last
// record, comes from `blank`. False when the file could not be read or n < 1.
bool Read(const fs::path& p, size_t len, long n, uint8_t* buf, const uint8_t* blank);
// Writes record n (n >= 1); a gap before it is filled with `gap`.
bool Write(const fs::path& p, size_t len, long n, const uint8_t* buf, const uint8_t* gap);
// Appends copies of `blank` up to `count` records; existing records untouched.
bool Extend(const fs::path& p, size_t len, long count, const uint8_t* blank);
bool Remove(const fs::path& p);
bool Remove(const std::string& winPath);

// A record count as a 16-bit record argument (32767 at the most).
inline int16_t Clip16(long n) { return static_cast<int16_t>(n > 32767 ? 32767 : n); }

// A file opened (Open) and its records of one length counted (Count); count -1 when the file
// could not be opened or read.
struct Counted {
  fs::path path;
  long count = -1;
};
Counted OpenCounted(const std::string& winPath, size_t len, Round r);

// A file of fewer than `below` records is extended with copies of `fill` to `size` records and
// `count` becomes `size`. False when it could not be extended (count then unchanged).
bool ExtendShort(const fs::path& p, size_t len, long& count, long below, long size, const uint8_t* fill);

// Reads record n (Read: past the end `blank`) into `buf`, which stays as it was on a failure.
template <class R>
bool ReadInto(const fs::path& p, long n, R& buf, const uint8_t* blank) {
  R r;
  if (!Read(p, R::kLength, n, r.data(), blank)) return false;
  buf = r;
  return true;
}

}  // namespace recio
