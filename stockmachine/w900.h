// Device requests of the stock-solution machine: each checks that the unit is free and that
// the units around it allow the action, posts the request into the machine tables and answers
// at once (0 accepted, 1 refused or busy). The poll cycle carries the request out.
#pragma once
#include <cstdint>

namespace vbdat {
// Homing of stepper axis n. refused = 1 when busy or an interlock forbids; done = 1 when the
// axis was busy (refused 1) or is already at home (refused 0).
void RequestAxisHoming(int16_t n, int16_t& refused, int16_t& done);
}  // namespace vbdat

namespace w900 {

void RequestAxisMove(int32_t p, int16_t n, int16_t& refused);
// The two Y carriages on one track: their positions as fractions of their travel limits must
// stay below the clearance setting together.
void CheckCarriageClearance(int16_t n, int32_t p, int16_t& refused);
// Keeps carriage station 2 clear of its homing safety point; detour = 1 when a preliminary
// move was posted (or is needed first).
void StationTwoDetour(int16_t s, int32_t x, int32_t y, int16_t& detour);
// k = 99: the whole machine; k = 0 or 1: station n's positioner and carriage; k = 0 or 2:
// turntable n.
void RequestStationHoming(int16_t k, int16_t n, int16_t& refused);
// k = 1, 2: seat n of turntable k with mode v; k = 3 / 7: stored position n of axis 3 / 7.
void RequestSeatMove(int16_t k, int16_t n, int16_t v, int16_t& refused);
// Pick at a source and place at a destination with carriage station s.
void RequestTransfer(int16_t s, int16_t sourceKind, int16_t destinationKind, int16_t sourcePosition,
                     int16_t destinationPosition, int16_t stopState, int16_t& refused);
// Open time of valve v for a grams from calibration row c, at least m and at most 30 s,
// posted into ValveTimes[v].
void RequestValveDose(int16_t c, float a, float& time, int16_t v, float m);

}  // namespace w900
