// op777: the run files of sorbi and the per-pot heating arithmetic.
//   c:\RD09\data\RD00.DAT        heating programs (HeatingProgramRecord, record = program number)
//   c:\RD09\data\OP1000.<ppp>    temperature log of a running pot (PotTemperatureLogRecord)
//   c:\RD09\data\OP024.<ppp>     run-state snapshot of a pot (PotRunStateRecord, record 1)
//   c:\RD09\d12\OP<yyyy><mm>.<ppp> monthly run history of a pot (RunHistoryRecord)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace op777 {

// mode 0: record = number of records; 1: reads the record into T().LogValue; 2: writes
// T().LogValue as the record when record > 2 (then the timer as record 2), else as record 3
// (then the timer as record 1); 5: fills the log of T().History (the file is kept: the caller
// deletes it once the history record holding it is on the disk); 3: deletes. Only a write makes
// a missing file; a write that fails is marked in T().LogWriteFailed.
void TemperatureLogFile(int16_t& mode, int16_t& record, int16_t& pot);
// mode 0: record = number of records; 1: reads record (> 0) into T().History; 2: stamps day,
// hour and minute and appends T().History, record = the number it was written as, 0 when the
// append failed; 3: deletes. A file left without records is deleted.
void RunHistoryFile(int16_t& mode, int16_t& record, const std::string& name);
// mode 0: record = number of records; 1: reads the record into T().Program; 2: writes it.
// error = 1 when a step failed.
void HeatingProgramFile(int16_t& mode, int16_t& record, int16_t& error);

void LoadPotSettings();
void LoadPotPrograms();
// mode 0: record = count; 1: restores the pot from record (mode 3 and record 0 when the snapshot
// is older than 1800 s); 2: saves the pot into record; 3: deletes the file.
void RunStateFile(int16_t& mode, int16_t& record, int16_t& pot);
void UpdateSetPoint(int16_t& pot);
void HeatingControlStep(int16_t& pot);

// A finished run whose history record the disk refused keeps the files the record is made of:
// the pot's log and snapshot are renamed to c:\RD09\data\<history file name>.<ddhhmm>[A-Z]
// .LOG / .RUN (the day, hour and minute of T().History's stamp), out of the way of the pot's next
// run, until the record is written. KeepWaitingRun returns that common name without the
// extension ("" when the pot has neither file or they could not be renamed); WaitingRuns lists
// those on the disk, oldest first by name; WaitingRecord builds T().History from one (its log,
// the program of its snapshot, its stamp) with the pot and history file name it goes to, false
// when the name is not a waiting run's; DropWaitingRun deletes its files.
std::string KeepWaitingRun(int pot, const std::string& name);
std::vector<std::string> WaitingRuns();
bool WaitingRecord(const std::string& base, int& pot, std::string& name);
void DropWaitingRun(const std::string& base);

// "OP" + yyyy + mm + "." + ppp of today's run history of the pot.
std::string HistoryName(int pot, int year, int month);
std::string PotSuffix(int pot);

}  // namespace op777
