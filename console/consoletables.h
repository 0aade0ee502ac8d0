// The console's shared tables: every screen posts its requests here (carriage moves, drips,
// tray lifts, machine commands) and the main cycle of PP01 carries them out and writes back
// what the controller and the balances report. Slot numbers are the contract between the
// screens and the cycle.
//
//   MachineState and DripCommandTable: numbered by slot from 0; a per-balance pair b+k uses
//   b = 0 for balance 1 and b = 50 for balance 2.
//   AxisTable: axis a = 1..10, element e = 1..20, stored at (a-1)*20 + (e-1); use Ax(a, e).
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace consoletables {

// Slot of MachineState that holds the machine command code waiting for the main cycle.
inline constexpr int kCommandSlot = 41;

struct Tables {
  std::array<float, 100> MachineState{};
  std::array<int16_t, 200> AxisTable{};
  std::array<float, 200> DripCommandTable{};
  std::array<float, 10> TrayRelayTable{};     // 0..6: 71 = relay of tray t set, 70 = reset
  std::array<float, 100> BalanceHistory{};    // balance 1 at 0.., balance 2 at 50..; -9999 empty
  int16_t HistoryLength = 0;
  std::array<int16_t, 8> AxisWatchdogTable{}; // 0..3 move limits, 4..7 moves since homing
  std::array<int16_t, 4> AxisRetryCounts{};
  float PositionErrorLimit = 0;
  int16_t AxisCount = 0;
  std::array<int16_t, 2> SelectedBottleTray{};
  std::array<int32_t, 28> QueueSlotRecords{};
  std::array<int32_t, 8> ActiveJobRecords{};
  int16_t BalanceCount = 0;
  int16_t DataSetSelector = 0;
  std::string OperatorPassword;
  std::string StockSolutionPassword;
  int16_t PlcRetryCount = 0;
  std::array<int16_t, 8> TrayBalanceTable{};  // 0..6 balance of trays 1..7, 7 number of trays
  int16_t BottleMapSet = 0;
  std::array<int16_t, 121> BottleMapTable{};  // index = position 1..120 (0 unused)
  std::array<int32_t, 5> CardPrintState{};    // element 0 = CardPrintSetting

  // Requests between the main screen and the other screens.
  int16_t MainButtonsRequest = 0;   // 1 disable the calibration and drain buttons, 2 enable again
  int16_t MainReactivateFlag = 0;   // 1 = repeat the start-up sequence at the next activation
  int16_t MainStartupDone = 0;
  int16_t HomingStep = 0;
  int16_t Register3150Request = 0;  // 1 read D3150, 2 clear it
  int16_t Register3150Value = 0;
  std::array<int16_t, 9> Register3152Values{};  // 0 = a fresh read arrived, 1..5 values
  std::deque<int16_t> PostedCommands;          // posts waiting for CommandSlot, oldest first
  int16_t AlarmRegisterValue = 0;
  int16_t AlarmLength = 0;
  std::array<int16_t, 8> TrayDisabled{};        // index = tray 1..7
  int16_t Balance2PortNumber = 0;               // for the automatic draining screen
  // The main screen's words for lines that are lost or do not answer ("" while all answer),
  // for the screens that cover it.
  std::string LineWords;

  // Settings loaded from the machine parameters (PP01.PKSSSS).
  float MinimumStockAmount = 0;       // parameter 9: least stock amount for a stock bottle
  int16_t StirringMinutes = 0;        // parameter 13
  float MoveRetrySwitch = 0;          // parameter 19: below 1 = no re-sending of moves
  float CupPresentThreshold = 0;      // parameter 20
  float StartSpeedDivisor = 0;        // parameter 21
  std::array<std::string, 2> WaterLayout;  // parameter 28, both fields as stored
  float WaterTolerance = 0;           // parameter 29 (percent)
  std::array<float, 2> TrayYTarget{}; // parameter 33, balance 1 / 2
  float DripLimit = 0;                // parameter 32 first field
  float YParkTarget = 0;              // parameter 38
  float DispensingOption = 0;         // parameter 39 first field
  float EmptyBalanceLimit = 0;        // parameter 39 second field
  std::string QueueFileSwitch;        // parameter 50, first character
  int16_t DosingAlarmLength = 0;      // parameter 52 first field
  int16_t WaterAlarmLength = 0;       // parameter 52 second field
  float SettleWaitAtBottle = 0;       // parameter 70, whole seconds
  float WaterMode = 0;                // parameter 84 (777 = pipe by pipe)
  float DyeAmountFactor = 0;          // parameter 79
  float AuxiliaryAmountFactor = 0;    // parameter 80
};

Tables& T();
// All tables back to zero (program start).
void Reset();

// AxisTable element e (1..20) of axis a (1..10).
inline int16_t& Ax(int a, int e) { return T().AxisTable[(a - 1) * 20 + (e - 1)]; }
inline float& MS(int slot) { return T().MachineState[slot]; }
inline float& DCT(int slot) { return T().DripCommandTable[slot]; }
inline float& CommandSlot() { return T().MachineState[kCommandSlot]; }
// Posts a machine command that must not be lost: into CommandSlot when it is free, otherwise
// behind the posts already waiting. A run of posts in one go (the start-up's run relay, tray
// relays and stirring start) thus goes out in order, one command a cycle.
void PostCommand(int16_t code);
// After the main cycle has sent a command: the oldest waiting post takes the free slot.
void NextPostedCommand();

// The default operator password used when catalogue record 1000 is empty: the first line of
// <root>/config/console-password.txt (trimmed), or the installation default when that file is
// missing or empty.
std::string DefaultOperatorPassword();
inline constexpr const char* kDefaultOperatorPassword = "1234567890*";

}  // namespace consoletables
