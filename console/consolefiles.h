// The main screen's and the motion services' view of the console's record files: small calls
// over the plsdat file procedures (each opens, reads or writes one record and closes the file).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace consolefiles {

// Machine parameter n (record n of the parameter file): its two 8-character fields.
void MachineParameter(int16_t n, std::string& first, std::string& second);

// Last-use stamp record: day of month and seconds since midnight.
void ReadLastUseStamp(int16_t record, int16_t& day, float& seconds);
void WriteLastUseStamp(int16_t record, int16_t day, float seconds);

// Position coordinate record: X and Y for balance 1 and 2, the position's own dose tolerance.
struct Position {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, tolerance = 0;
};
void ReadPosition(int16_t record, Position& p);

// Drip calibration record 1 as loaded (the buffer the dispensing screens read): the 30
// valve-open times and, for water pipe 121..129, its 30 amount steps.
float DripCalibrationTime(int i);               // i = 1..30
float DripCalibrationPipeStep(int16_t pipe, int i);

// Distance correction of an axis move (-888: the axis is not calibrated).
int16_t CompensateAxisTarget(int16_t axis, int16_t distance, int16_t direction);

// Bottle stock record n: read, let `change` modify (filled, remaining, estimate), stamp and write.
struct BottleStock {
  float filled = 0, remaining = 0, estimate = 0;
  std::string updated;   // 12 digits yyyymmddhhmm
};
bool ReadBottleStock(int16_t n, BottleStock& s);
void WriteBottleStock(int16_t n, const BottleStock& s);

// Records in the current month's dispensing-history file.
int32_t HistoryCountThisMonth();

// Messages of the road's failures (text set 2 of the console's catalogue).
inline constexpr int16_t kHistoryFailedText = 2305;
inline constexpr int16_t kQueueFailedText = 2306;
inline constexpr int16_t kCardFailedText = 2307;
inline constexpr int16_t kUnknownDyeText = 2308;
inline constexpr int16_t kRunningCloseText = 2309;
inline constexpr int16_t kUnfinishedText = 2310;
inline constexpr int16_t kNothingToDispenseText = 2311;
inline constexpr int16_t kBeyondReachText = 2312;
inline constexpr int16_t kCardsMissingText = 2313;
inline constexpr int16_t kHistoryLaterText = 2314;
// The trimmed text of a record of the console's catalogue ("" when it cannot be read); the
// catalogue's record buffers are left as they were.
std::string CatalogueText(int16_t record);

// Valves the console opened, noted on the disk before each opening: the controller closes a
// valve on its own timer, so one opened by a console that was killed runs on into whatever
// stands under it while the next start goes on. One record per balance's drip and water pipe
// (slot 1..10), each its valve, its open time and when it was sent.
inline constexpr const char* kOpenValvesFile = "c:\\veskexe\\dat\\valves.dat";
// Notes valve n opened now for `seconds` in `slot`; false when the note could not be written.
bool NoteValveOpen(int slot, int16_t n, float seconds);
// Whether the last note failed (told in the dispensing screen's status line).
bool ValveNoteFailing();
inline int DripSlot(int16_t balance) { return balance == 2 ? 6 : 1; }
inline int PipeSlot(int16_t pipe) { return pipe <= 124 ? 2 + (pipe - 121) : 7 + (pipe - 125); }
struct OpenValve {
  int16_t valve = 0;
  double secondsLeft = 0;
};
// The noted valves whose time may not be out yet, with the seconds each may still run (never
// more than its open time: a clock that went back since the note counts its whole time).
std::vector<OpenValve> ValvesStillOpen();

// The numbered-message service (a message box; ends the program for fatal codes).
void ShowMessage(int16_t code);

}  // namespace consolefiles
