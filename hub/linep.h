// Module linep: the line-order file that goes to the production dispensing line, and the
// hub's closing-state file.
#pragma once
#include <cstdint>
#include <string>

#include "common/records/lineorder.h"

namespace linep {

inline constexpr int16_t kFail = -9999;
inline constexpr const char* kDefaultOrderPath = "C:\\LINE3\\adline.TXT";
inline constexpr const char* kClosingStatePath = "C:\\VESKEXE\\WEXLY\\W120.DAT";

struct State {
  // Record buffer of the order file; blank until a record is read through it.
  records::LineOrderRecord CurrentLineOrder;
};
State& G();
void Reset();

// The order file at `path`, one record a line ending in CR LF. Mode 0: record := the count;
// 1: reads record `record` into CurrentLineOrder; 2: writes CurrentLineOrder as record
// `record` (0 appends and returns the new number); 3: deletes the file. A missing file is
// created empty. Lines are found by their CR LF, so that a file the colour-order generator
// wrote with its shorter lines is read field by field. Any failure: mode := -9999, the buffer
// and the record argument unchanged.
void LineOrderFileAccess(int16_t& mode, int16_t& record, const std::string& path);

// "C:\VESKEXE\WEXLY\W120.DAT", 4-byte Singles. Mode 1 reads record `record` (above 0) into
// ClosingStateValue, 2 writes ClosingStateValue there, 3 deletes the file.
void ClosingStateFile(int16_t mode, int16_t record);

// One installation setting of the hub's history and line-order forms from
// <root>/config/hollck.txt ("name <TAB> value" a line, '#' starts a comment); `fallback` when
// the file or the name is missing.
std::string InstallationSetting(const std::string& name, const std::string& fallback);

}  // namespace linep
