// W901: the record-file layer of the stock-solution machine. One procedure per data file, each
// working on one record buffer shared by every caller; the file is opened and closed inside each
// call. W902: the hour clock of the prepared-solution storage times.
//
// Files: "c:\VESKDAT\ADddDAT" (daily transfer logs), "c:\VESK09\data\BBXYZ.111..444" (places),
// "BB03.DAT" (prepared solutions), "CC11/CC22/CC33/CCXX.DAT" (numbered settings), "D180.nnn"
// (bottle data), "ad26.DAT" (valve calibration rows), the dye master "c:\veskexe\data\vesk50.80"
// and the two job queues "c:\roroza\AD000.DAT" (main) and "AD555.DAT" (waiting), 4608 records.
//
// The procedures return false when a file could not be reached, read or written (callers that
// do not look at it go on as the machine program does); the queue procedure also reports
// through its error flag.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/records/dyemaster.h"
#include "common/records/jobrecord.h"
#include "common/records/stockrecords.h"

namespace W901 {

inline constexpr const char* kLogFolder = "c:\\VESKDAT\\";
inline constexpr const char* kDataFolder = "c:\\VESK09\\data\\";
inline constexpr const char* kMainQueue = "c:\\roroza\\AD000.DAT";
inline constexpr const char* kWaitingQueue = "c:\\roroza\\AD555.DAT";
inline constexpr const char* kDyeMaster = "c:\\veskexe\\data\\vesk50.80";
inline constexpr int kQueueRecords = 4608;

struct State {
  // Buffer of the daily log viewer's reads.
  records::MachineDailyLogRecord DailyLog{};
  // Buffer the carriage-station cycle appends from: its fields never come from a viewer's read.
  records::MachineDailyLogRecord DailyLogAppend{};
  records::MachinePositionRecord Position{};
  records::PreparedSolutionRecord PreparedSolution{};
  records::StockMachineSettingRecord Setting{};
  records::BottleDataRecord BottleData{};
  records::CalibrationTableRecord Calibration{};
  records::DyeMasterRecord DyeMaster{};
  records::JobRecord Job{};
  // Occupancy of groups A..X (index 1..24): 15 occupied, 8 empty.
  std::array<int16_t, 25> MainQueueGroupColours{};
  std::array<int16_t, 25> WaitingQueueGroupColours{};
  // Smallest stock quantity (g) an automatic bottle choice stops at.
  float MinimumStockQuantity = 4;
  // The dye master read by DyeMasterFile and the stock choice: empty for this PC's kDyeMaster;
  // a hub checking a job for a station names the station's through its share.
  std::string DyeMasterPath;
};
State& G();
void Reset();

// Paths.
std::string DailyLogPath(int day);
std::string PositionPath(int selector);      // 1..4
std::string SettingPath(int selector);       // 11, 22, 33, 44; empty otherwise
std::string BottleDataPath(int selector);

// mode -9 deletes the logs of the ten days after today; 0 counts the records of `day`;
// 1 reads record `record` of `day` into DailyLog; 2 appends DailyLogAppend to today's log,
// stamped with the time (record receives its number).
bool DailyLogFile(int16_t mode, int32_t& record, int16_t day);
// 0 count, 1 read, 2 write, 3 delete the file.
bool PositionFile(int16_t mode, int16_t& record, int16_t selector);
bool PreparedSolutionFile(int16_t mode, int16_t& record, int16_t& status);
bool SettingFile(int16_t mode, int16_t& record, int16_t selector);
// 0 loads records 1..180 (trimmed) into list[1..180]; 1 read; 2 write.
bool BottleDataFile(int16_t mode, int16_t record, int16_t selector, std::vector<std::string>& list);
bool CalibrationTableFile(int16_t mode, int16_t& record);
// 0 count, 1 read, 7 find code (record out, 0 when none), 8 find bottle `record` (code and
// concentration out; unchanged when none).
bool DyeMasterFile(int16_t mode, int16_t& record, std::string& code, float& concentration);
// See the table of modes and selectors in the implementation. error receives -9999 when a file
// operation failed and is left as it was otherwise.
void JobQueueFile(int16_t mode, int16_t& record, int16_t selector, int16_t first, int16_t last,
                  int16_t& error);
// Blanks the queue buffer's job fields (a free slot).
void BlankJob(records::JobRecord& job);

// The number a setting holds: its first six characters read as a number (blank reads 0).
double SettingNumber(int16_t selector, int16_t record);

// Stock amounts of one recipe line.
void StockAmount(int16_t kind, float base, float concentration, float amount, float& component,
                 float& quantity);
void LineDispenseAmount(const std::string& code, float amount, float goodsWeight, float bathVolume,
                        std::string& type, std::string& unit, std::string& storedUnit,
                        int16_t& entryBottle, float& concentration, float& quantity);

}  // namespace W901

namespace W902 {
// Hours since 1900 on a calendar without leap days (the stamps' scale). With stamp 0 the stamp
// receives now and elapsed is left alone; otherwise elapsed receives the real hours since the
// stamp's moment (0 when the clock stands before it).
void ElapsedHours(float& stamp, float& elapsed);
// The stamp scale of a date and time.
double HoursOf(int year, int month, int day, int hour, int minute);
}  // namespace W902
