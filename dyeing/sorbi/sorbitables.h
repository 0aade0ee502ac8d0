// The program-wide tables of sorbi: what the link form, the planners, the main screen and the
// modules share. Element 0 is unused unless a comment says otherwise; indexes follow the
// machine's numbering (pots 1..8, stations 1..14, positions 1..24).
//
// Stations (StationTable, 20 values per station n at 20(n-1)+k): 1..3 the drives of carriage set
// 2 (carriage, first stroke, second stroke), 4..6 those of set 1, 7..14 the drives of pots 1..8.
// k: 1 state (0 idle, 1 moving, 5 go home, 6 return sent, 7 homing search, 8 home), 2 time of the
// last command, 3 position, 4 target, 5 busy word, 6 home word (0 = at the home switch), 7 move
// distance, 8 acceleration, 9 maximum speed, 10 start speed, 11 homing distance / swing base,
// 12 ramp distance, 13 steps done, 15 cleared at a move end, 16 last steps done seen, 17 time of
// that change, 18 progress seen, 19 steps done at the last homing check, 20 swing multiplier.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dyeing/sorbi/sorbirecords.h"

namespace sorbi {

struct Tables {
  // --- controller link -----------------------------------------------------------------------
  std::array<int32_t, 101> PlcWordBuffer{};   // 0: COM port in use; 1..: items of an exchange
  int PlcWordWidth = 32;
  std::array<int16_t, 4> PotCounts{};          // 0 pots, 1 group 1, 2 group 2, 3 direct loading
  std::array<float, 45> PlcInputValues{};      // 1..8 temperatures, 9..16 call words, 17..24 inputs
  std::array<float, 9> TemperatureOffsets{};
  std::array<float, 121> TemperatureFilterTable{};
  std::array<float, 13> PotCallTimes{};
  std::array<float, 9> PotCallGuardTimes{};
  std::array<float, 17> PotPulseTable{};
  std::array<float, 25> PotCommandQueue{};
  float ControllerCommandValue = 0;
  std::array<float, 501> StationTable{};
  std::array<int16_t, 9> PotOutputStates{};
  std::array<int32_t, 9> PotOutputSteps{};
  std::array<int16_t, 9> PotMoveCounts{};

  // --- planners --------------------------------------------------------------------------------
  std::array<float, 21> CupTransferRequests{};
  std::array<float, 21> CupMoveSequences{};
  std::array<float, 11> TurntableRequests{};
  std::array<float, 11> PositionResetRequest{};
  std::array<int16_t, 9> PotTransferFlags{};
  std::array<int16_t, 9> PotTransferNumbers{};
  std::array<float, 9> PotProgramState{};
  std::array<int16_t, 9> PotEnabled{};
  std::array<int16_t, 3> PotGroupBusy{};
  // 1 once a closing step of set s put down a cup its carriage held (input A on); a start's
  // closing step puts down the cup a transfer cut short left on the carriage.
  std::array<int16_t, 3> CarriageCupPutDown{};
  // Per pot, the transfer its last snapshot recorded (ZEVRO::TransferUnderWay).
  std::array<int16_t, 9> SavedTransfer{};
  int SeatSearchCount = 0;
  // Stations whose homing search made no progress and that were taken as home without being
  // seen at their home switch: 1 until a homing reaches it (the main screen tells them).
  std::array<int16_t, 15> StationPositionUnknown{};

  // --- machine settings ---------------------------------------------------------------------------
  int PotMoveLimit = 5;
  std::array<float, 9> MachineSettings{};
  std::array<int16_t, 9> PotGroupSelect{};
  std::array<int16_t, 65> PotInnerPositionCodes{};
  std::array<int16_t, 129> PotOuterPositionCodes{};

  // --- pot programs and runs ------------------------------------------------------------------------
  std::array<float, 241> PotSettings{};
  std::array<float, 161> PotProgramMinutes{};
  std::array<float, 161> PotProgramTemperatures{};
  std::array<float, 9> RateSampleTemperatures{}, RateSampleTimes{}, PotPeakRiseRates{}, PotRiseRates{};

  // --- cups -----------------------------------------------------------------------------------------
  std::array<float, 65> PotInnerPositions{};
  std::array<float, 129> PotOuterPositionsA{}, PotOuterPositionsB{};
  std::array<int32_t, 65> PotInnerPositionTimes{};
  std::array<int32_t, 129> PotOuterPositionTimesA{}, PotOuterPositionTimesB{};
  std::array<int16_t, 193> PotPositionFlags{};
  std::array<int16_t, 9> PotCupCounts{}, PotDueCups{}, PotDueInnerCups{};
  int DueMarginSeconds = 15;
  std::array<int16_t, 3> CarriageServedPot{};
  std::array<float, 21> TransferSubStates{};
  std::array<float, 81> TransferSubTimes{};
  std::array<int16_t, 9> PotAutoCall{};

  // --- shared record buffers of the file procedures ------------------------------------------------
  records::DyeingSettingRecord Setting;
  records::HeatingProgramRecord Program;
  records::RunHistoryRecord History;
  records::PotRunStateRecord RunState;
  float LogValue = 0;

  // --- writes that did not reach the disk (told on the main screen) -------------------------------
  // A finished run whose history record could not be appended: the record as built, the file it
  // goes to, tried again until it is written; the pot's log and snapshot are kept meanwhile, as
  // the run's waiting files `waiting` (op777::KeepWaitingRun), or under the pot's own names when
  // they could not be renamed ("").
  struct PendingArchive {
    int pot = 0;
    std::string name;
    records::RunHistoryRecord record;
    std::string waiting;
  };
  std::vector<PendingArchive> PendingArchives;
  double ArchiveRetryTime = 0;
  // 1 while the last write of a pot's temperature log / run-state snapshot failed.
  std::array<int16_t, 9> LogWriteFailed{}, SnapshotWriteFailed{};
};

Tables& T();
void ResetTables();

// Station n's element k of StationTable.
inline float& St(int n, int k) { return T().StationTable[static_cast<size_t>(20 * (n - 1) + k)]; }
// Pot p's element k of PotSettings.
inline float& Ps(int p, int k) { return T().PotSettings[static_cast<size_t>(30 * (p - 1) + k)]; }

// Seconds from stamp s to now on the clock of seconds since midnight (across midnight too).
inline double Elapsed(double s, double now) {
  const double d = now - s;
  return d < 0 ? d + 86400 : d;
}
// The timer: seconds since midnight.
double Now();
// A station is idle when its state and its busy word are both 0 or less; at home when its home
// word is 0.
inline bool Idle(int n) { return St(n, 1) <= 0 && St(n, 5) <= 0; }
inline bool AtHome(int n) { return St(n, 6) == 0; }
inline void SendHome(int n) { St(n, 1) = 5; }
// The carriage set of pot p (1 or 2) and the set's drives.
int SetOf(int pot);
inline int CarriageDrive(int s) { return s == 1 ? 4 : 1; }
inline int FirstStroke(int s) { return s == 1 ? 5 : 2; }
inline int SecondStroke(int s) { return s == 1 ? 6 : 3; }
inline int PotDrive(int p) { return p + 6; }
// Controller input A..D (0..3) of set s.
inline float Input(int s, int which) { return T().PlcInputValues[static_cast<size_t>((s == 1 ? 17 : 21) + which)]; }
// Rounded to the nearest, halves to even.
int Whole(double v);

}  // namespace sorbi
