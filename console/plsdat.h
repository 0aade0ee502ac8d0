// Module plsdat: the console's record files, one procedure per file. Each call opens its
// file, does one operation and closes it; every file has one shared record buffer here
// (callers fill the buffer and write, or read and take the fields).
//
// Procedures whose failures the callers handle return false on a file failure (the record
// argument and the buffer then stay as they were). The job queue ends silently on a failure;
// the dispensing history reports it as record -999.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/records/dyemaster.h"
#include "common/records/history.h"
#include "common/records/jobrecord.h"
#include "common/records/machineparam.h"
#include "common/records/printlayout.h"
#include "common/records/stocksolution.h"
#include "common/plsdatfiles.h"
#include "console/plsdat_records.h"

namespace plsdat {

// Files of the job queue, the history and the accuracy log.
inline constexpr const char* kQueueFile = "c:\\roroza\\AD000.DAT";
inline constexpr const char* kSecondQueueFile = "c:\\roroza\\AD111.DAT";
// Written by a compaction that merges the second queue file, just before the new queue is
// renamed into place, and removed when the second file is gone: a compaction killed between
// the two steps is finished by the next call (the merged jobs leave the second file).
inline constexpr const char* kMergeMarkerFile = "c:\\roroza\\AD111.MRK";
inline constexpr const char* kHistoryFolder = plsdatfiles::kHistoryFolder;
inline constexpr const char* kAccuracyLogFile = "c:\\veskexe\\dat\\ddaddp.dat";
inline constexpr const char* kMachineParameterFile = plsdatfiles::kMachineParameterFile;
inline constexpr const char* kPositionFile = "c:\\veskexe\\data\\pbt.DAT";
inline constexpr const char* kLastUseFile = "c:\\veskexe\\data\\pDs.DAT";
inline constexpr const char* kBottleMapFile = "c:\\veskexe\\datA\\PP120.DAT";
inline constexpr const char* kBottleStockFile = "c:\\veskexe\\dat\\TTBB2.DAT";
inline constexpr const char* kAxisCalibrationFile = "c:\\veskexe\\data\\plc30.DAT";
inline constexpr const char* kDripCalibrationFile = "c:\\veskexe\\data\\plc24a.DAT";

// Accuracy log: above this many records the newest kAccuracyLogKept are kept.
inline constexpr long kAccuracyLogLimit = 2240;
inline constexpr long kAccuracyLogKept = 1501;

// A dispensed job whose recording did not go through (a disk full, a folder gone): its history
// set and its queue record as they are to be written, kept until they are.
struct PendingRecord {
  std::string name;   // history set ("yymm")
  records::DispenseHistoryRecord history;
  records::DispenseHistoryAmountsRecord amounts;
  records::DispenseHistoryWeightsRecord weights;
  records::JobRecord job;        // the queue record with its amounts, as it is to be written
  bool historyWritten = false;   // only the queue record is still to be written
  int32_t record = 0;            // where the job stood in the queue (renumbered since, maybe)
  // The first history record the set may have reached: a write that failed on a full disk can
  // still reach the file later (its journal replayed once there is room), at this number or
  // after it.
  int32_t from = 1;
  int slot = -1;                 // its place in kPendingRecordFile (-1: none yet)
};
inline constexpr const char* kPendingRecordFile = "c:\\veskexe\\dat\\pendhist.dat";

struct State {
  // Recordings still to be written; kept in kPendingRecordFile as well whenever it can be.
  std::vector<PendingRecord> PendingRecords;
  bool PendingRecordsLoaded = false;
  bool PendingRecordsSaved = true;   // the list as it is stands in kPendingRecordFile
  records::JobRecord CurrentJob;                       // the job buffer of the queue files
  records::DispenseHistoryRecord History;
  records::DispenseHistoryAmountsRecord HistoryAmounts;
  records::DispenseHistoryWeightsRecord HistoryWeights;
  records::AccuracyLogRecord AccuracyLog;
  records::MachineParameterRecord MachineParameter;
  records::StockSolutionRecord StockSolution;
  records::PrintLayoutRecord PrintLayout;
  records::PositionCoordinateRecord Position;
  records::LastUseStampRecord LastUse;
  records::BottleStockRecord BottleStock;
  records::AxisCalibrationRecord AxisCalibration;
  records::DripCalibrationRecord DripCalibration;
  records::DyeMasterRecord DyeMaster;
  // 2: the find-by-code search runs from record 264 down to 1; else from 1 up to 200.
  int16_t DyeSearchBalance = 0;
};

State& G();
void Reset();

// --- job queue, history, accuracy log ----------------------------------------------------

// A job whose result text names its history record ("yymm" and the record number) was
// dispensed and recorded: it is never dispensed again.
bool RecordedInHistory(const records::JobRecord& job);
// The mark of a job recorded without all of its lines: the job's and its history record's
// six reserved characters.
inline constexpr const char* kUnfinishedMark = "未完成";
// What tells one queued job from another through renumbering: its code, save stamp, return
// path and return record.
std::string JobIdentity(std::string_view jobBytes);
// True when the job (its 872 bytes) has a recording still to be written.
bool IsPending(std::string_view jobBytes);
// The same for a job known by its JobIdentity.
bool IsPendingIdentity(const std::string& identity);
// The recording kept for the job (its 872 bytes), or null.
const PendingRecord* FindPending(std::string_view jobBytes);
// Reads the pending recordings of an earlier run (once), and writes the list back. The file
// keeps room for a few recordings ahead, written in place, so that a recording kept on a full
// disk still reaches it (false when it did not: PendingRecordsSaved tells it too).
void LoadPendingRecords();
bool SavePendingRecords();
// The record of history set `name` that holds `history` (every byte but its time stamp), from
// record `from` on; 0 when there is none, -1 when the set cannot be read.
int32_t FindHistoryRecord(const std::string& name, const records::DispenseHistoryRecord& history, int32_t from);

// mode -1 clears the job buffer. selector 0 = "AD000.DAT" (0 count, 1 read, 2 write with
// CR LF, 3 delete), 1 = "AD111.DAT" (0, 1, 3), 2 = queue compaction.
// Mode 2 sets record := -999 when the record could not be written; mode 1 when it could not
// be read (tried again while another program holds the queue), the job buffer then unchanged.
void JobQueueFile(int16_t& mode, int32_t& record, int16_t& selector);
// History set `name` ("A", "b", "c" + name + ".dat"): 0 count, 1 read the three records,
// 2 write them (record 0 appends; the history record is stamped), 5 delete the set.
// record := -999 when anything failed.
void DispenseHistoryFile(int16_t& mode, int32_t& record, std::string& name);
// Rotation first, then 0 count, 1 read, 2 append, 3 delete.
bool AccuracyLogFile(int16_t& mode, int32_t& record);

// --- settings, positions, stock -----------------------------------------------------------

std::string StockSolutionPath();           // "ADD20.DAT" for data set 1, else "ADD20b.DAT"
std::string DyeMasterPath();               // "vesk50.80" for data set 1, else "vesk50b.80"

bool MachineParameterFile(int16_t& mode, int16_t& record);
bool StockSolutionFile(int16_t& mode, int16_t& record, float& age);
bool PrintLayoutFile(int16_t& mode, int16_t& record, std::string& name);
bool PositionCoordinateFile(int16_t& mode, int16_t& record);
bool LastUseStampFile(int16_t& mode, int16_t& record);
// Reads into and writes from consoletables' BottleMapTable.
bool BottleMapFile(int16_t& mode, int16_t& record);
bool BottleStockFile(int16_t& mode, int16_t& record);
// Age in hours of the solution in the stock-solution buffer (999 when older than 999 hours).
void StockSolutionAgeHours(float& age);

// --- calibration, master, stock bottles ---------------------------------------------------

bool AxisCalibrationFile(int16_t& mode, int16_t& record);
bool DripCalibrationFile(int16_t& mode, int16_t& record);
// direction: in the sign of the move, out the corrected distance, -999 or -888.
void CompensateAxisTarget(int16_t& axis, int16_t& distance, int16_t& direction);
// 0 count, 1 read, 6 find by code, 8 find by bottle.
bool DyeMasterFile(int16_t& mode, int16_t& record, std::string& code, float& concentration);
void StockAmount(int16_t& auxiliary, float& base, float& concentration, float& amount, float& dyeAmount,
                 float& solution);
void ChooseStockBottle(std::string& code, float& amount, float& goodsWeight, float& totalBath, std::string& kind,
                       std::string& unit, std::string& unitText, int16_t& bottle, float& concentration,
                       float& solution);

}  // namespace plsdat
