// Module UUPPA: the services through which the console's screens move the carriages, ask for
// drips and water, look up bottles and read the balances. None of them talks to the
// controller or to a port: they post requests into the shared tables (consoletables.h) that
// the main cycle of PP01 carries out, and read what the cycle stored there.
// (The numbered-message service UUPPA::ShowMessageByCode lives in its own file.)
#pragma once
#include <cstdint>

namespace UUPPA {

// --- balance service ---------------------------------------------------------------------
// mode -9 reset, -2 tare, -3 net since the reference, 0 restart the settle timing,
// 1 current weight, 2 take the reference, 3 net weight with the drift check.
// ok = 1 when value is valid.
void BalanceReading(int16_t balance, int16_t mode, int16_t& ok, float& value);

// --- motion ------------------------------------------------------------------------------
void AbortAxisMove(int16_t axis);              // 0 = axes 1..4
void HomeAxis(int16_t axis);                   // 0 = axes 1..4
void MoveCarriageToPosition(int16_t balance, int16_t position, int16_t& ok);
void MoveAxis(int16_t axis, int16_t target, int16_t& ok);
void MoveCarriageXY(int16_t balance, int16_t x, int16_t y, int16_t& ok);
void MoveAxisWithClearance(int16_t axis, int16_t target, int16_t& ok);
void CarriageIdle(int16_t balance, int16_t& idle);
void AxisIdle(int16_t axis, int16_t& idle);

// --- bottles and drips --------------------------------------------------------------------
void BottlePosition(int16_t bottle, int16_t& position);
// The same look-up without ending the program: false when no position holds the bottle.
bool FindBottlePosition(int16_t bottle, int16_t& position);
void BottleTargetXY(int16_t balance, int16_t bottle, int16_t cup, int16_t layout, int16_t& x,
                    int16_t& y, float& tolerance);
void DripTimeForAmount(int16_t n, float amount, float& time, float factor, int16_t balance);
// The valve time DripTimeForAmount gives for an amount, without posting a drip.
inline constexpr float kLongestDrip = 120;
float ValveTimeForAmount(int16_t n, float amount, float factor);
// Grams a drip of the longest valve time gives from bottle n by its drip calibration: what a
// drip asked for more is held to.
float LongestDripAmount(int16_t n);
// The largest target (grams) that bottle n can dose within the drip count and the drip limit
// when it gives what its drip calibration says (at most 400 g).
float DripLimitReach(int16_t n, float tolerance);
void StartDrip(int16_t n, float time, int16_t balance);
void SelectTrayForPosition(int16_t balance, int16_t position);
void IdlePurgeAmount(int16_t balance, int16_t bottle, float amount);
void UpdateBottleStock(int16_t mode, int16_t n, float value);
void AdjustDripFactor(int16_t count, float& requested, float remaining, float& fraction,
                      int16_t bottle);

// Idle seconds since a last-use stamp (day of month and seconds since midnight, as the
// console stores them) up to now. The elapsed time is measured on the calendar: a stamp
// from an earlier month or a later day than today is taken as the most recent date with
// that day of the month not after today.
double IdleSecondsSince(int16_t stampDay, float stampSeconds);

}  // namespace UUPPA
