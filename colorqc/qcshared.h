// Program-wide hand-over state of the QC station's dialogs: the search dialog's job, criteria
// and results, the keyboards' texts, the compaction's outcome and the transfer dialog's count.
// Callers set what a dialog reads before showing it and read its results after it returns.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "colorqc/qcrecords.h"

namespace colorqc {

// The search criteria: code, field A and field B as in a standard, the two detail texts and
// QTY as in a detail (full field widths, so the comparisons are over the padded fields).
struct SearchCriteriaRecord {
  QcStandardRecord standard;
  QcStandardDetailRecord detail;
};

struct Shared {
  // Search dialog neqcb.
  std::string SearchMode;
  std::string SearchAutoRun;
  SearchCriteriaRecord SearchCriteria;
  std::string SearchSilent;
  std::array<std::string, 3> SearchFieldFlags;
  int32_t SearchHitCount = 0;
  int32_t SearchFirstHit = 0;
  int16_t SearchButton = 0;
  // On-screen keyboard keya9 (elements 1..3) and keypad n123 (1..4).
  std::array<std::string, 5> KeyboardTexts;
  // Compaction dialog delpp: 1 after a run replaced the database files.
  int16_t CompactionDone = 0;
  // Transfer dialog TOTOTO: entries of the main screen's batch.
  int32_t TransferEntryCount = 0;
};

Shared& G();
void ResetShared();

}  // namespace colorqc
