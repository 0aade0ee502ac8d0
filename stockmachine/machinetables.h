// The machine tables of the stock-solution machine: the whole state of the machine as the link
// window's poll cycle keeps it, and the requests the screens post into it. Block tables hold
// units side by side: element k of unit u is at (u - 1) x block + k; index 0 is no unit's.
//
// Axis roles: turntable t: carriage axis 1/5 (two positions), rotation 2/6, lift 4/8;
// positioners 3 (station 1) and 7 (station 2); carriage station s: Y 9/13 (one shared track),
// X 10/14, lift 11/15, gripper 12/16; further axes 17, 18.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace machinetables {

struct Tables {
  std::array<float, 501> StepperAxes{};      // 20 per axis, axes 1..25
  std::array<float, 41> StationBlocks{};     // 20 per carriage station; [0] transfer value
  std::array<float, 11> TurntableBlocks{};   // 5 per turntable
  std::array<float, 61> DosingBlocks{};      // 20 per weight-dosing unit, 1..3; +19 grams
                                             // measured so far in the running dose
  std::array<float, 41> TimedUnitBlocks{};   // 10 per timed fill unit, 1..4
  std::array<float, 4> TimedUnitGroup{};
  std::array<float, 41> BalanceReadings{};   // [0] time of the last read; per balance: +8 status,
                                             // +9 ring position, +10 weight
  // Time the balance readings stopped coming (a read without an accepted reply), 0 while they
  // come; the readings keep their last values meanwhile.
  float BalanceStaleSince = 0;
  // Dosing unit d's last dose ended because its balance reading was lost (its grams, Dz(d, 6),
  // are what was measured before the loss).
  std::array<int16_t, 4> DoseReadingLost{};
  // For such a dose: the weight on its balance before its first shot (its tare), or -1 where no
  // shot had been given, and the size of the shot last asked for.
  std::array<float, 4> DoseLostTare{-1, -1, -1, -1};
  std::array<float, 4> DoseLostShot{};
  // Balance replies taken since the start (each fills one place of every balance's ring).
  int32_t BalanceReplies = 0;
  // Dosing unit d waits for its balance readings to come back (the controller silent).
  std::array<int16_t, 4> DoseHeld{};
  // The station asked dosing unit d to end (its stop button): the shot under way is weighed,
  // no new one is given, and the dose ends with what it weighed.
  std::array<int16_t, 4> DoseEndRequested{};
  // Dosing unit d's last dose ended because its balance moved by more than the outlet can give
  // in a shot (a bottle lifted, knocked or broken, something put on the balance): the move in
  // grams (a jump up is negative), 0 when none. Its grams, Dz(d, 6), are what was weighed before
  // and the shot under way, which the valve gave into the cup by its open time (DoseJumpShot).
  std::array<float, 4> DoseJump{};
  std::array<float, 4> DoseJumpShot{};
  // Times the controller was reached again after its line was lost (a controller started again
  // knows nothing of the moves it had under way: the screens learn the axes again).
  int32_t ControllerBack = 0;
  // Of those, times the controller was seen started again while its line stayed open (its
  // axis counters started again with no move asked).
  int32_t ControllerRestarts = 0;
  // Dosing unit d's last dose was cut by such a restart (its DoseReadingLost is set too).
  std::array<int16_t, 4> DoseCutByRestart{};
  std::array<float, 41> BalanceRing{};       // per balance: the last N readings (+1 .. +N)
  std::array<float, 41> BalanceSettings{};   // [0] number of balances; 10 per balance
  std::array<float, 71> MachineSettings{};   // CC33 records 1..69
  std::array<int32_t, 21> SeatPositionsA{};  // CCXX 1..20
  std::array<int32_t, 41> SeatPositionsB{};  // CCXX 21..60
  std::array<int32_t, 31> SettingsXXLong{};  // CCXX 61..90
  std::array<int32_t, 73> ProfileTable{};    // BBXYZ.222 339..350, then 321..326
  std::array<float, 3> HomingSafetyPoint{};  // BBXYZ.222 record 381: [1] X, [2] Y
  std::array<float, 5> ClearancePoints{};    // BBXYZ.222 337 ([1] X, [2] Y) and 336 ([3], [4])
  std::array<int32_t, 101> LinkWords{};      // [0] port in use; [1..] items of an exchange
  std::array<float, 41> ValveTimes{};        // [i] open time, [n + i] time the open was sent
  std::array<float, 5> ValveGroupBlock{};
  std::array<int16_t, 25> OutputRequests{};
  std::array<float, 7> SetpointRequests{};
  std::array<float, 4> HeaterBlock{};
  std::array<int16_t, 7> InputFlags{};
  int16_t MachineStopped = 0;
  // Pending value for register 1646 (the machine stop word). -1: nothing to send; only the
  // stop and start buttons post it, so a program start never releases a machine stop.
  int16_t StopWordRequest = -1;
  float SettingsWriteRequest = 0;
  std::array<int16_t, 3> ControlBlock1{}, ControlBlock2{}, ControlBlock3{};
  std::array<float, 3> CarriageRequests{};
  std::array<int16_t, 3> TurntableLocks{};
  std::array<int16_t, 3> TurntableSeat{};
  std::array<int16_t, 3> TransferCodes{};
  // Step 7 of a station's transfer has written its log record (one record per step).
  std::array<int16_t, 3> StationLogged{};
};

Tables& T();
// Every table back to its start values.
void Reset();

// Element k of axis n, station s, turntable t, dosing unit d, timed unit u, balance b.
inline float& Ax(int n, int k) { return T().StepperAxes[static_cast<size_t>((n - 1) * 20 + k)]; }
inline float& St(int s, int k) { return T().StationBlocks[static_cast<size_t>((s - 1) * 20 + k)]; }
inline float& Tt(int t, int k) { return T().TurntableBlocks[static_cast<size_t>((t - 1) * 5 + k)]; }
inline float& Dz(int d, int k) { return T().DosingBlocks[static_cast<size_t>((d - 1) * 20 + k)]; }
inline float& Tu(int u, int k) { return T().TimedUnitBlocks[static_cast<size_t>((u - 1) * 10 + k)]; }
inline float& Bs(int b, int k) { return T().BalanceSettings[static_cast<size_t>((b - 1) * 10 + k)]; }
inline float& Br(int b, int k) { return T().BalanceReadings[static_cast<size_t>((b - 1) * 10 + k)]; }
inline float& MS(int n) { return T().MachineSettings[static_cast<size_t>(n)]; }

// An axis is idle when its command state and busy flag are both 0 or less; at home when its
// home flag reads 0.
inline bool Idle(int n) { return Ax(n, 1) <= 0 && Ax(n, 5) <= 0; }
inline bool AtHome(int n) { return Ax(n, 6) == 0; }
inline float Weight(int b) { return Br(b, 10); }
inline bool Settled(int b) { return Br(b, 8) != 12; }

// Number of polled axes, timed valves and stirrer motors as whole numbers.
int AxisCount();
int ValveCount();
int StirrerCount();

// Axis roles.
inline int RotationAxis(int t) { return t == 1 ? 2 : 6; }
inline int CarriageAxis(int t) { return t == 1 ? 1 : 5; }
inline int TurntableLift(int t) { return t == 1 ? 4 : 8; }
inline int Positioner(int s) { return s == 1 ? 3 : 7; }
inline int AxisY(int s) { return s == 1 ? 9 : 13; }
inline int AxisX(int s) { return s == 1 ? 10 : 14; }
inline int StationLift(int s) { return s == 1 ? 11 : 15; }
inline int Gripper(int s) { return s == 1 ? 12 : 16; }

// Whole number, halves to even.
int32_t Whole(double v);
// Seconds since midnight (the tables' clock) and the seconds from `since` to now across midnight.
double Now();
double Since(double since);

}  // namespace machinetables
