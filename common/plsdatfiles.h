// The dispensing history and print-layout procedures of module plsdat, with the small
// record-file steps the plsdat procedures share. The console builds them into its plsdat
// module; the card window (and with it the card printer) calls the same procedures with record
// buffers of its own, without the console's machine cycle.
//
// Each call opens its file(s), does one operation and closes them.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/records/history.h"
#include "common/records/machineparam.h"
#include "common/records/printlayout.h"
#include "platform/files/files.h"

namespace plsdatfiles {

inline constexpr const char* kHistoryFolder = "c:\\ROROZA2\\";
inline constexpr const char* kLayoutFolder = "c:\\veskexe\\data\\";
inline constexpr const char* kMachineParameterFile = "c:\\veskexe\\data\\plc8.DAT";
inline constexpr int32_t kFailed = -999;

// --- record-file steps ----------------------------------------------------------------------

// A record of N zero bytes (the blank of the binary formats).
template <size_t N>
const uint8_t* Zeros() {
  static const std::array<uint8_t, N> z{};
  return z.data();
}

// A record of N spaces (the blank of the text formats).
template <size_t N>
const uint8_t* Blanks() {
  static const std::array<uint8_t, N> b = [] {
    std::array<uint8_t, N> a;
    a.fill(' ');
    return a;
  }();
  return b.data();
}

// Record count of a random-access file: its length over the record length, to the nearest
// whole number; -1 when the length cannot be read.
long CountOf(const files::RecordFile& f);

// Brings a short file up to `size` records of `fill`; `before` gets the count found.
bool Extend(const files::RecordFile& f, long size, const uint8_t* fill, long& before);

// A record count as a 16-bit record argument (32767 at the most).
using files::Clip16;

// mode 1 reads into `buf`, mode 2 writes it; past the end a read gives `blank`. Other modes
// do nothing. False on a record below 1 or a file failure (the buffer then stays as it was).
template <class R>
bool ReadOrWrite(const files::RecordFile& f, int16_t mode, long record, R& buf, const uint8_t* blank) {
  if (mode == 1) {
    if (record < 1) return false;
    long n = CountOf(f);
    if (n < 0) return false;
    R r;
    if (record > n) {
      std::copy(blank, blank + R::kLength, r.bytes.begin());
    } else if (!f.Read(record, r.data(), blank)) {
      return false;
    }
    buf = r;
    return true;
  }
  if (mode == 2) {
    if (record < 1) return false;
    return f.Write(record, buf.data(), blank);
  }
  return true;
}

// Creates an empty file when it is missing (a random-access open does).
bool OpenCreate(const std::string& winPath);

// --- the procedures -------------------------------------------------------------------------

// c:\ROROZA2\<letter><name>.dat (letter "A", "b" or "c").
std::string HistoryPath(const std::string& letter, const std::string& name);

// History set `name` (yymm; "A", "b", "c" + name + ".dat"), read into and written from the
// three buffers given. Mode 0: record := the A file's count. Mode 1: reads record of the three
// files when the A file has at least one record and record is not above its count. Mode 2:
// record 0 appends (count + 1); stamps the history buffer and writes the three buffers at
// record. Mode 5: deletes the set. A failing step does not stop the others; record := -999
// when anything failed.
void DispenseHistoryFile(int16_t mode, int32_t& record, const std::string& name,
                         records::DispenseHistoryRecord& history,
                         records::DispenseHistoryAmountsRecord& amounts,
                         records::DispenseHistoryWeightsRecord& weights);

// Layout file c:\veskexe\data\<name>, read into and written from `layout`. Nothing happens
// unless record > 0. A file of fewer than 12 records is first extended to 12 with copies of
// the buffer. Mode 0: record := the count found before the extension; mode 1 reads the record,
// mode 2 writes the buffer there. False when the file cannot be opened, read or written.
bool PrintLayoutFile(int16_t mode, int16_t& record, const std::string& name, records::PrintLayoutRecord& layout);

// --- machine parameters and stock amounts (the console's and the robot's) -------------------

// "plc8.DAT" (filled to 64 blank records first): mode 0 record := the count (64 at least),
// 1 reads record `record` into buf, 2 writes buf there. False on a file failure.
bool MachineParameterFile(int16_t& mode, int16_t& record, records::MachineParameterRecord& buf);
// While one lives, this thread's MachineParameterFile calls are answered from one read of the
// whole file made when it began (after the same filling to 64 records): for a screen's start
// that reads some forty parameters one call each. A write goes to the file and, once written,
// to the copy. Where the file could not be read whole, the calls go to the file as without it.
class ParameterReads {
 public:
  ParameterReads();
  ~ParameterReads();
  ParameterReads(const ParameterReads&) = delete;
  ParameterReads& operator=(const ParameterReads&) = delete;
  struct Copy;

 private:
  std::unique_ptr<Copy> copy_;
  Copy* outer_;
};
// The stock amount of one recipe line: an auxiliary (auxiliary != 0) in the bath `base`, a dye
// in the goods weight `base` (its amount `dyeAmount`); `solution` the stock solution to dose.
void StockAmount(int16_t& auxiliary, float& base, float& concentration, float& amount, float& dyeAmount,
                 float& solution);

}  // namespace plsdatfiles
