// Module NEQC: the record files of the QC station's standards database, one routine per file,
// each opening its file, acting by mode and closing it again, with one program-wide buffer per
// record type that the routines read into and write from. A write carries whatever the buffer
// holds in the fields the caller did not set.
//
// Every routine returns false when a file step failed (a missing folder, a read of record 0
// where that is an error, a full disk); the caller decides what that means.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "colorqc/qcrecords.h"

namespace NEQC {

inline constexpr const char* kQcRootFolder = "c:\\hwexly";
inline constexpr const char* kQcFolder = "C:\\HWEXLY\\NEQC";
// The screens' lists hold this many items (slots 1..500).
inline constexpr int kListSlots = 500;

struct State {
  std::string QcRootFolder = kQcRootFolder;
  std::string QcFolder = kQcFolder;
  colorqc::QcStandardRecord CurrentStandard;
  colorqc::QcStandardDetailRecord CurrentStandardDetail;
  colorqc::QcNoteRecord CurrentNote;
  colorqc::QcCurveRecord CurveRecordBuffer;
  colorqc::ReportSettingsRecord ReportSettingsBuffer;
};
State& G();
void Reset();

// Paths of the files (Windows paths below QcRootFolder).
std::string StandardPath();        // \NEQC\QC60.qzs
std::string StandardDetailPath();  // \NEQC\QC100.qzs
std::string NotePath();            // \NEQC\QC30.qzs
std::string CurvePath();           // \NEQC\QC32.qzs
std::string ScratchCurvePath();    // \NEQC\QC32b.dat
// The four database files in the order a compaction replaces them (standards, details,
// entries, curves): a set replaced as one.
std::vector<std::string> DatabasePaths();
// Finishes or undoes a compaction that a kill cut between its renames (files::FinishSet):
// false when it cannot be done, and the database files may not belong together.
bool FinishDatabaseReplacement();
std::string HueChartPointPath();   // \dat\QC333.dat
std::string ReportSettingsPath();  // \NEQC\QC150.qzs (root "C:\HWEXLY" when none is set)

// Mode 0 count, 1 read, 2 write, 3 toggle the delete mark (standards) / delete the file
// (scratch curves). A read or write below record 1 does nothing where the file allows it.
bool StandardFile(int16_t mode, int32_t& record);
bool StandardDetailFile(int16_t mode, int32_t& record);
bool NoteFile(int16_t mode, int32_t& record);
// Mode 2 with a record number below 1 appends: the number becomes count + 1 and comes back.
bool CurveFile(int16_t mode, int32_t& record);
bool ScratchCurveFile(int16_t mode, int32_t& record);
// Records first.. first+count-1 of the curve file in one read under one lock: the whole
// records the file holds of them (fewer at its end). False when the file cannot be read.
bool ReadCurveRecords(int32_t first, int32_t count, std::string& bytes);
// The file is brought up to 20 records first; mode 0 gives the count found at opening.
bool ReportSettingsFile(int16_t mode, int16_t& record);
// Mode 1 reads the point into the three values, mode 2 writes them.
bool HueChartPointFile(int16_t mode, int16_t record, float& first, float& second, float& value);
// Points 1..count of the chart point file in one read under one lock (a missing file is made
// empty): the whole records the file holds of them. False when the file cannot be read.
bool ReadHueChartPoints(int16_t count, std::string& bytes);
// Point n of those bytes into the three values, as a mode 1 read gives them; false (the values
// untouched) when the bytes do not hold it.
bool TakeHueChartPoint(const std::string& bytes, int16_t n, float& first, float& second, float& value);

// The colour settings of the run from QcRootFolder\DD004.qzs (records of one single, rounded:
// 1 illuminant, 2 observer, 13 formula; a missing record is 0) into colorqc::G(), and the
// header text of DD100.qzs record 1. Both files are created empty when missing. An illuminant
// outside 1..10 becomes 6, an observer below 2 becomes 10, a formula outside 0..3 becomes 0.
bool ColourSettingsFile(int16_t unused, std::string& header);

// Walking a list: how it ended.
enum class Walk { Complete, TooLong, Loop, FileError };
// Record numbers of a standard's details from its first detail on (at most kListSlots), and of
// a detail's batch entries. Each record read passes through the shared buffer.
Walk DetailList(int32_t first, std::vector<int32_t>& out);
Walk EntryList(int32_t first, std::vector<int32_t>& out);

// Rewrites a list from slots 1..500 (slots[0] unused; 0 = empty slot), from the last slot to
// the first: `fill(slot, record)` puts the record into the shared buffer (by default the record
// is read), its next field is set to the record written just before (0 for the first one) and
// it is written. `head` receives the new head, so the list follows the slot order.
bool RewriteDetailList(const std::vector<int32_t>& slots, int32_t& head,
                       const std::function<bool(int slot, int32_t record)>& fill = nullptr);
bool RewriteEntryList(const std::vector<int32_t>& slots, int32_t& head,
                      const std::function<bool(int slot, int32_t record)>& fill = nullptr);

// A negative curve reference names a curve measured since the start (QC32b.dat): it is copied
// to the end of QC32.qzs and the reference becomes that record. Other references stay.
bool PromoteCurve(int32_t& ref);

}  // namespace NEQC
