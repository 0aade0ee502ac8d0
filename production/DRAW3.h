// Module DRAW3: the plane model of the pipe-and-hole map. 169 holes in 13 columns of 13 and
// 12 extra positions; every delivery pipe hangs from a carriage on the left or the right rail
// and swings an arm of one length. Conversions between map x/y and polar points, carriage
// positions, the clearance between two arms, the choice of pipes, the transfer coordinates and
// the cycle step that turns pipe requests into transfers. All arithmetic is in 32-bit floats.
//
// Map units: X to the right, Y downwards. Distances of polar points are in percent units
// (percent of the reference radius 6000); clearances in clearance units (0.42 of that).
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "common/DRAW3.h"

namespace DRAW3 {

inline constexpr float kPi = 3.141593f;
inline constexpr float kRadius = 6000;

struct State {
  std::array<float, 182> MapPositionX{}, MapPositionY{};   // positions 1..181
  std::array<float, 13> PipeHomeX{}, PipeHomeY{};          // carriage home points
  std::array<float, 13> CarriageX{}, CarriageY{};          // X(0) ArmLength, Y(0) MinimumClearance
  std::array<float, 13> PlannedCarriageX{}, PlannedCarriageY{};
  std::array<int16_t, 13> PlannedPipeHoleTable{};          // element 0: the planning flag
  std::array<int16_t, 9> BucketHoleTable{};
  std::array<int16_t, 9> BucketSecondHoleTable{};
  // The pipe whose delivery output the cycle step has reported as still on (0: none), so
  // that the message comes once per request and not on every pass.
  int16_t ReportedBusyPipe = 0;
};
State& G();
void Reset();

inline constexpr int16_t kParkPositions[13] = {0, 170, 171, 173, 174, 176, 177, 180, 179, 172, 178, 173, 179};

// ConvertPolarXY and PolarDistance: the polar geometry of common/DRAW3.h.
void BuildMapLayout();
void LoadPipePositions(int16_t mode);
void CheckPipeReach(int16_t pipe, int16_t hole, int16_t& blocked);
void CheckPipePath(int16_t pipe, int16_t hole, int16_t& clear);
void PipeClearance(int16_t pipe, int16_t hole, int16_t other, int16_t otherHole, float& clearance, int16_t& done);
void CountPipeConflicts(std::span<float> result, int16_t pipe, int16_t hole);
void FindNearestPipe(int16_t position, int16_t& pipe, float& distance, std::span<float> result);
void ChooseSparePipe(int16_t bucket, int16_t& pipe);
// Fills the transfer coordinates; false (and a message) when a target lies outside the travel
// of its axis: the transfer is then not started.
bool SetTransferCoordinates(int16_t pipe, int16_t source, int16_t target);
void SetPipeTransferTarget(int16_t pipe);
void MapCycleStep();

// Column and row (1..13) of hole n.
void ColumnRow(int16_t n, int16_t& column, int16_t& row);
// The ArmLength and MinimumClearance of the layout.
float ArmLength();

}  // namespace DRAW3
