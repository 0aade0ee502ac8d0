// Module W901 of the history browser: its history set (the dispensing history that it browses,
// kept in c:\QZ07EXE\DATM with the amounts and weights companions in c:\ROROZA2), a single
// history file named by a full path (the watched file), the card layouts in tres.dat, a lookup
// of the dye master by code and the numbered settings store.
#pragma once
#include <cstdint>
#include <string>

#include "common/numberedsettings.h"
#include "common/records/dyemaster.h"
#include "common/records/history.h"
#include "common/records/printlayout.h"

namespace W901 {

inline constexpr const char* kHistoryFolder = "c:\\QZ07EXE\\DATM\\";
inline constexpr const char* kCompanionFolder = "c:\\ROROZA2\\";
inline constexpr const char* kDyeMasterPath = "c:\\veskexe\\data\\vesk50.80";
inline constexpr int32_t kFailed = -999;

// The weights companion as this program writes it: 30 Singles, target weight x 100 of lines
// 1 to 15, then weighed weight x 100 of lines 1 to 15.
struct BrowserWeightsRecord : records::FixedRecord<120> {
  float Target(int line) const { return F32(1 + 4 * (line - 1)); }
  void SetTarget(int line, float v) { SetF32(1 + 4 * (line - 1), v); }
  float Weighed(int line) const { return F32(61 + 4 * (line - 1)); }
  void SetWeighed(int line, float v) { SetF32(61 + 4 * (line - 1), v); }
};

struct State {
  records::DispenseHistoryRecord History;
  records::DispenseHistoryAmountsRecord Amounts;
  BrowserWeightsRecord Weights;
  records::PrintLayoutRecord Layout;
  records::DyeMasterRecord DyeMaster;
  records::NumberedSettingRecord Setting;
};
State& G();
void Reset();

// c:\QZ07EXE\DATM\A<name>.dat, c:\ROROZA2\b<name>.dat, c:\ROROZA2\c<name>.dat.
std::string HistoryPath(const std::string& letter, const std::string& name);

// The amounts and weights companions lie in the console's folder under the console's names,
// and the console appends to them as it dispenses: both hold the console's 60-byte records
// (the weights as 16-bit hundredths, given to the screen as this program's Singles).
inline constexpr size_t kCompanionRecordLength = 60;

// Where a write of history record `record` puts its companion record in a companion file of
// `companionBytes` bytes: at the same number when that lies past every record in the file,
// else appended after them, so that no record another program wrote is ever overwritten.
long CompanionRecord(long record, long long companionBytes);

// Where the companions of each history record of a set were written: c:\QZ07EXE\DATM\A<name>.pos,
// one record per history record, two 32-bit numbers (little-endian): the amounts record and
// the weights record. A record of zeros, or none, stands for the history record's own number.
inline constexpr size_t kCompanionPlaceLength = 8;
std::string CompanionPlacesPath(const std::string& name);

// History set `name` (yymm). Mode 0: record := count of the A file; 1: reads record of the
// three files (the companions from where they were written); 2: record 0 appends, stamps the
// history record and writes the three buffers (the companions where CompanionRecord puts
// them, noted in the place index); 5: deletes the A and c files and the place index, the b
// file stays. Every call leaves the three files in place (mode 5 excepted). Record := -999 when any
// step failed.
void HistorySetFile(int16_t& mode, int32_t& record, const std::string& name);

// A file of 640-byte history records at `path`: mode 0 counts, 2 writes the history buffer
// (record 0 appends; no stamping), 3 deletes. failed := 1 when anything failed.
void PlainHistoryFile(int16_t& mode, int32_t& record, const std::string& path, int16_t& failed);

// Card layouts c:\veskexe\data\<name> (the card printer's procedure, on this module's buffer).
bool PrintLayoutFile(int16_t mode, int16_t& record, const std::string& name);

// Mode 6: record := the first of dye-master records 1 to 200 whose 12-character code field,
// lower-cased, equals `key` lower-cased (not trimmed), 0 when none; stock entries 5 and 6 of a
// found record are cleared unless their concentration lies in 0..100 and bottle in 1..1000.
// False when the master cannot be read.
bool DyeMasterLookup(int16_t& mode, int16_t& record, const std::string& key, int32_t& value);

// The numbered settings store with this program's default counts.
bool NumberedSettingFile(int16_t& mode, int16_t& record, int16_t& file);

}  // namespace W901
