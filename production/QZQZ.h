// Module QZQZ of the production machine: the numbered configuration stores (rows of 20
// characters, No.<line>_<NN>.DAT), the loader that turns them into the shared tables, the
// balance weights saved at exit, the pipe-hole file, the stamped calibration histories and
// the hour arithmetic on their stamps; also the all-outputs stop and the two small message
// procedures every screen uses.
//
// The data folder and the line number are parameters of the program: "D:\di2zi" and line 1
// for lundr; the two-unit program works as line 2 and keeps its configuration stores and
// calibration histories in a folder tree of their own (UnitBaseFolder "D:\di2zi2"), its jobs
// and queues under BaseFolder as lundr does.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QZQZ {

inline constexpr const char* kBaseFolder = "D:\\di2zi";
inline constexpr const char* kUnitBaseFolder = "D:\\di2zi2";

struct State {
  std::string BaseFolder = kBaseFolder;
  int16_t LineNumber = 1;
  // Folder of the stores and histories from line 2 on; empty: BaseFolder.
  std::string UnitBaseFolder;
  std::string ConfigStoreRow = std::string(20, ' ');  // shared row buffer of the stores
  int16_t PipeHoleValue = 0;
  std::string CalibrationHistoryRow = std::string(30, ' ');
};

State& G();
void Reset();

// The machine's bounds by line: line 1 (lundr) has 7 axes, 5 balances, 44 A and 29 B
// outputs and metering blocks 0..100; line 2 (the two-unit program) 4 axes, 3 balances,
// 15 A and 14 B outputs and metering blocks 0..60. Screens index nothing past them.
struct LineBounds {
  int16_t Axes;
  int16_t Balances;
  int16_t OutputsA;
  int16_t OutputsB;
  int16_t LastMeteringBlock;
};
// The two-unit program (line 2) and its differences from lundr's machine.
inline bool TwoUnit() { return G().LineNumber == 2; }
inline LineBounds Bounds() {
  if (G().LineNumber == 2) return {4, 3, 15, 14, 60};
  return {7, 5, 44, 29, 100};
}

// Folder of the configuration stores and calibration histories of the line.
std::string StoreFolder();

// File of store n: <StoreFolder>\DATM\No.<line>_<n+1 as two digits>.DAT.
std::string ConfigStorePath(int16_t store);
// Rows a store is created with (0 for stores that are created empty).
int16_t ConfigStoreCreatedRows(int16_t store);

// operation 0: row := number of rows; 1: row into ConfigStoreRow (a row past the end reads
// blank); 2: ConfigStoreRow written as row (a row past the end extends the file); 3: delete.
// A missing or empty store is first created with its blank rows. False when the file cannot
// be read or written.
bool ConfigStoreFile(int16_t& operation, int16_t& row, int16_t& store);
// The number in the first `chars` characters of a store row (blanks skipped, no digits 0).
double StoreNumber(int16_t store, int16_t row, size_t chars);
// Writes text at the start of an otherwise blank row.
bool PutStoreText(int16_t store, int16_t row, const std::string& text);

// Fills the machine configuration and the tables from the stores, with every clamp.
void LoadMachineConfig();
// The display masks of a balance's weight, by its decimals 0..4 (store 22, parameter 4).
const std::vector<std::string>& BalanceFormats();
// Store 23: balance weights (rows 1..5) and the exit stamp with the flag (row 100).
bool SaveBalanceWeights(int16_t flag);

// <BaseFolder>\DATM\xyz<file>.DAT, 2-byte rows, at least 200 of them. operation 5 zeroes
// rows 1..200; 1 reads row into PipeHoleValue; 2 writes PipeHoleValue as row.
bool PipeHoleFile(int16_t operation, int16_t row, int16_t file);
std::string PipeHolePath(int16_t file);

// <StoreFolder>\DATM\TWNo.<line>_<NN>.DAT, 30-character rows stamped yyyymmddhhnn.
// operation 0: row := count; 1: row into CalibrationHistoryRow (30 blanks past the end);
// 2: stamp and append; 3: delete. Counting or reading an empty history leaves no file.
bool CalibrationHistoryFile(int16_t operation, int32_t& row, int16_t file);
std::string CalibrationHistoryPath(int16_t file);
// Hours since the stamp of that history row on the calendar, at most 99999 (also for a
// blank or missing row).
void HoursSinceStamp(int32_t row, int16_t file, float& hours);

// The one gate of every single-axis move or homing request: result 0 posted (or no
// controller link), -1 refused by an interlock or because the axis is busy. target is
// clamped to the axis's travel (written back), and 0 or less is a homing request (0 back).
void RequestAxisMove(int16_t& result, int16_t axis, int32_t& target);
// The plain message box of a catalogue text: "<n>  <<<  <text> ?  >>>", OK only.
void PlainMessage(int16_t record);

// Every output off on the next pass (A13, A14, B13, B28, B29 kept), periodic stirring
// stopped, the machine's stop word requested.
void AllOutputsOff();
// Message 1187 in the common box, modal.
void ShowMessage1187();
// 1: the water supply is on and both tanks were seen full (line 2: its tank), or the operator
// goes on anyway.
void CheckBalanceReadings(int16_t& result);

}  // namespace QZQZ
