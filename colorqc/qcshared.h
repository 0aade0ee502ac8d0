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
  // Colour settings of the run (read at start, changed by the main screen's options).
  int16_t IlluminantIndex = 6;     // 1..10: A, B, C, D50, D55, D65, D75, U3000, CWF, TL84
  int16_t ObserverAngle = 10;      // 2 or 10
  int16_t DifferenceFormula = 0;   // 0 "CMC 2:1", 1 "CIE 1976", 2 "CIE 1994", 3 "CMC 1:1"
  int16_t CaptionMode = 1;         // 1 catalogue captions, 2 built-in English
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
