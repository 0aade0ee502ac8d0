// Record procedures of the card window: the month's dispensing history (a set of three files
// read by one record number) and the print-layout file of the card layouts.
//
// They are the console's history and layout procedures (common/plsdatfiles.h), called with
// record buffers of this module's own, so that the card window can be built into a program
// without the console's machine cycle.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/plsdatfiles.h"
#include "common/records/history.h"
#include "common/records/printlayout.h"

namespace cardprint {
namespace plsdat {

inline constexpr const char* kHistoryFolder = plsdatfiles::kHistoryFolder;
inline constexpr const char* kLayoutFolder = plsdatfiles::kLayoutFolder;
inline constexpr int32_t kFailed = plsdatfiles::kFailed;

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

// History set <name> (yymm) into and from the buffers above: plsdatfiles::DispenseHistoryFile.
// Mode 0 counts, 1 reads, 2 stamps and writes (record 0 appends), 5 deletes the set; record
// -999 when any step failed.
void DispenseHistoryFile(int16_t mode, int32_t& record, const std::string& name);

// Records of history set <name> read at once for a run of cards or a list page: each as
// DispenseHistoryFile's read (mode 1) of it would leave the buffers (a companion shorter than
// the history gives zeros past its end).
struct HistoryRun {
  std::string name;
  int32_t first = 0, count = 0;  // the records held: first .. first + count - 1
  std::vector<records::DispenseHistoryRecord> history;
  std::vector<records::DispenseHistoryAmountsRecord> amounts;
  std::vector<records::DispenseHistoryWeightsRecord> weights;
  bool Holds(const std::string& set, int32_t record) const {
    return count > 0 && set == name && record >= first && record < first + count;
  }
};

// Records first..last of set <name> (fewer where the history ends) into `run`, one read of
// each file. False, and `run` empty, when a file is missing or a read failed: the records are
// then read one by one, which makes a missing file and tells a failed read.
bool ReadHistoryRun(const std::string& name, int32_t first, int32_t last, HistoryRun& run);

// Layout file c:\veskexe\data\<name> into and from the layout buffer:
// plsdatfiles::PrintLayoutFile. Nothing happens unless record > 0.
bool PrintLayoutFile(int16_t mode, int16_t& record, const std::string& name);

}  // namespace plsdat
}  // namespace cardprint
