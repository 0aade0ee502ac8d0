// Record procedures of the card window: the month's dispensing history (a set of three files
// read by one record number) and the print-layout file of the card layouts.
//
// They follow the console's history and layout procedures so that the card window can be built
// into a program without the console's machine cycle; the record buffers are this module's own.
#pragma once
#include <cstdint>
#include <string>

#include "common/records/history.h"
#include "common/records/printlayout.h"

namespace cardprint {
namespace plsdat {

inline constexpr const char* kHistoryFolder = "c:\\ROROZA2\\";
inline constexpr const char* kLayoutFolder = "c:\\veskexe\\data\\";
inline constexpr int32_t kFailed = -999;

struct State {
  records::DispenseHistoryRecord History;          // A<name>.dat record buffer
  records::DispenseHistoryAmountsRecord Amounts;   // b<name>.dat record buffer
  records::DispenseHistoryWeightsRecord Weights;   // c<name>.dat record buffer
  records::PrintLayoutRecord Layout;               // layout buffer
};

State& G();
void Reset();

// c:\ROROZA2\<letter><name>.dat (letter "A", "b" or "c").
std::string HistoryPath(const std::string& letter, const std::string& name);

// History set <name> (yymm). Mode 0: the record count of the A file into `record`. Mode 1: reads
// record `record` of the three files into the buffers when it is not above the count. Mode 2:
// stamps the present date and time into the history buffer and writes the three buffers at
// `record` (0: appended, the new number returned). Mode 5: deletes the A and the c file.
// Missing files are created empty. A failing step does not stop the others; -999 is returned
// in `record` at the end.
void DispenseHistoryFile(int16_t mode, int32_t& record, const std::string& name);

// Layout file c:\veskexe\data\<name>. Nothing happens unless record > 0. A file of fewer than
// 12 records is first extended to 12 with copies of the layout buffer. Mode 0: the record count
// into `record`; mode 1: reads the record into the buffer; mode 2: writes the buffer there.
// False when the file cannot be opened, read or written.
bool PrintLayoutFile(int16_t mode, int16_t& record, const std::string& name);

}  // namespace plsdat
}  // namespace cardprint
