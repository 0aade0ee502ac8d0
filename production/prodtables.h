// The production machine's shared tables: the controller link's word buffer, the axis,
// balance, output and input tables that the 30 ms cycle exchanges with the controller, the
// configuration the loader fills, the command blocks the screens post to and the tables of
// the pipe-and-hole map. One program-wide set, as every screen and the cycle use it; Reset()
// brings it back to the start-up state (tests call it between cases).
//
// The two-unit program builds the same tables in; its smaller counts are only the numbers it
// loads into them.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace prodtables {

struct Tables {
  // --- controller link ---------------------------------------------------------------------
  // Element 0: the COM port in use (0 = no controller port open); 1..100 the items of the
  // exchange in progress.
  std::array<int32_t, 101> PlcWordBuffer{};
  int16_t PlcWordWidth = 16;
  // 1 until a port opened, 0 once the cycle was started, -1 after the first pass acted on it.
  int16_t StartupStopRequest = 1;

  // --- axes ----------------------------------------------------------------------------------
  // Axis k (1..7) owns elements (k-1)*20+1 .. (k-1)*20+20.
  std::array<float, 141> ProductionAxisTable{};
  int16_t StepperAxisCount = 7;
  std::array<int16_t, 8> AxisHomedFlags{};
  int16_t StopWordRequest = -1;
  int16_t StopWordActive = 0;
  // Two alarm-signal channels: 1..3 and 4..6; pending while its first element is 0 or more.
  std::array<float, 7> AlarmSignalTable{};

  // --- balances ------------------------------------------------------------------------------
  // Balance a (1..5) owns elements (a-1)*10+1 .. +10 (ring 1-3, setting 4, tolerance 5, last
  // sample time 6, interval 7, stability 8, ring index 9, weight 10).
  std::array<float, 51> BalanceTable{};
  std::array<float, 6> BalanceCommandTable{};
  std::array<float, 6> BalanceCalibrationIndex{};  // element 0: the balance that asks (0 none)
  std::array<float, 6> BalanceCalibrationFlags{};  // element i > 0: balance i's request pending
  std::array<float, 6> BalanceCheckResults{};

  // --- inputs and outputs --------------------------------------------------------------------
  std::array<int16_t, 15> PlcInputWords{};   // input words 1..14
  std::array<int16_t, 13> PlcInputWordsB{};  // input words 15..24 at 1..10
  std::array<float, 89> OutputTableA{};      // outputs 1..44, start times at 44 + k
  std::array<float, 59> OutputTableB{};      // outputs 1..29, start times at 29 + k
  int16_t OutputStartOffsetA = 44;
  int16_t OutputStartOffsetB = 29;
  int16_t OutputResetRequest = 0;

  // --- water tanks and stirring ----------------------------------------------------------------
  std::array<float, 2> WaterSupplyFlag{};
  std::array<float, 3> TankFillRequests{};
  std::array<float, 2> TankReference{-99999, -99999};
  std::array<float, 4> TankFillTimes{};
  // Two-unit machine: 190 once its tank-full input has read 1 since the start (0 before).
  std::array<float, 1> TankLevelMark{};
  float TankLowLevel = 90;
  int16_t TankHighLevel = 150;
  std::array<float, 441> MeteringPortTable{};
  int16_t StirStopFlag = 1;
  float LastStirRestart = 0;

  // --- machine configuration (store 44 and the others) ------------------------------------------
  int16_t MachineMode = 1;
  int16_t ConfiguredBalances = 0;
  int16_t BucketCount = 1;
  int16_t PipeCount = 9;
  int16_t DrainPosition = 15;
  int16_t BucketWashChoice = 0;
  int16_t BottomWaterPercent = 50;
  int16_t MachineConfigRow21 = 0;
  std::string DefaultTypeSelection = "D";
  std::string MaxWeighingText = "12000";
  float EmptyBucketWeight = 10;
  float MinimumClearance = 2;
  std::array<int16_t, 6> BalanceMinusFlags{};
  std::array<std::string, 6> BalanceDisplayFormats{};
  std::array<float, 6> BalanceScaleFactors{};
  int16_t CalibrationPosition = 0;  // two-unit machine: store 21 row 99
  std::array<float, 101> DeliverySettings{};
  std::array<int16_t, 16> PositionEnableFlags{};
  std::array<int16_t, 18> PositionAxis3Targets{};
  std::array<int16_t, 18> PositionAxis4Targets{};
  std::array<int16_t, 3> ManualSwitchFlags{};

  // --- command blocks (state element 0) ---------------------------------------------------------
  std::array<float, 21> HomingBlock{};
  std::array<float, 21> PositionMoveBlock{};
  std::array<float, 101> MeteringBlocks{};
  std::array<float, 21> TransferBlock{};
  std::array<float, 121> BucketBlocks{};
  std::array<float, 31> DeliveryBlock{};

  // --- pipe-and-hole map ------------------------------------------------------------------------
  std::array<float, 13> PipeTargetTable{};
  std::array<float, 13> PipeReadyTable{};
  std::array<int16_t, 13> PipeLockTable{};
  std::array<int16_t, 13> PipeExclusionFlags{};
  std::array<float, 13> PipeParkTable{};
  std::array<float, 13> PipeRestTable{};
  std::array<int16_t, 13> PipeHoleTable{};
  std::array<int32_t, 181> HoleXTable{};   // position h at element h - 1
  std::array<int32_t, 181> HoleYTable{};
  std::array<int32_t, 182> HoleZTable{};   // position h at element h
  std::array<int32_t, 61> PipeOffsetTable{};
  std::string AssignedHoleMarks = std::string(181, ' ');

  // --- operator state ---------------------------------------------------------------------------
  int16_t PauseState = 0;
  int16_t PositionsConfirmed = 0;
  // 1 origin switches in force, 2 out of force (the manual control panel); 0 nothing asked.
  int16_t OriginSwitchRequest = 0;
};

Tables& T();
void Reset();

// Seconds since midnight now, and the time since `start` (+86400 across midnight).
float Now();
float Elapsed(float start);

}  // namespace prodtables
