// The weighing station's program-wide tables: the link's request and status tables, the record
// buffers of the file layer, the weighing request block of the weighing dialog and the prompt
// table. Every screen of the station reads and writes them; only the link form (GANTLA) sends
// them to the controller.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/records/dyemaster.h"
#include "common/records/jobrecord.h"
#include "common/records/stationsetting.h"

namespace gantl {

struct State {
  // --- link (GANTLA) --------------------------------------------------------------------
  std::array<int32_t, 101> LinkValueBuffer{};  // (0) 1 = the port failed to open; (1..8) values read
  int16_t PlcPortNumber = 0;                   // -99 when the port could not be opened
  std::array<float, 3> BalanceWeight{};        // (1) grams
  std::array<int16_t, 3> BalanceState{};       // (1) 2 stable, 12 moving
  std::string WeightRing = std::string(60, ' ');
  std::array<int16_t, 5> LinkLayout{};
  std::array<int16_t, 61> StationAxisTable{};  // six per axis: slow, fast, reference, current, target, busy
  std::array<std::string, 3> AxisStatusText{};
  std::array<float, 3> AxisCommandTime{};
  std::array<int16_t, 21> HomingRequest{};
  std::array<float, 41> PulseTable{};          // (0) display time; slots 1, 2: outlet, amount, length, start
  std::array<int16_t, 13> CommandWordTable{};
  std::array<float, 3> OutputRequest{};        // (0) 1 stop, other > 0 run; (1) bell seconds
  int16_t LastPollTries = 0;                   // failed attempts of the last poll read

  // --- file layer (a2006dat) ----------------------------------------------------------------
  records::WeighingStationSettingRecord StationSettings{};
  records::DyeMasterRecord StationDyeMaster{};
  records::JobRecord QueueJob{};

  // --- weighing dialog (TTBB01) -----------------------------------------------------------
  std::array<float, 14> WeighRequest{};
  int16_t WeighCancelRequest = 0;
  // Grams a cancelled weighing had put into the cup (its result says only "cancelled", -1).
  float WeighCancelledGrams = 0;
  // The balance reading the cancelled weighing stood on before it began (-1: it had not begun):
  // a pulse given before the cancel goes on to its end, so the cycle counts the line from it
  // once the balance has settled.
  float WeighCancelledTare = -1;
  int16_t DoseWarning = 0;

  // --- prompts (gantld) --------------------------------------------------------------------
  std::array<std::string, 19> PromptTable{};
};

State& G();
void Reset();

// The station's clock: seconds since midnight as a single.
float Now();
// Seconds since a stamp of that clock, forwards across midnight. A stamp a few milliseconds
// ahead of the clock (rounded to a single) counts as no time.
double Since(float stamp);

// Station position k's carriage position and positioner target (Single k rounded, Integer k - 1).
void MoveToStation(int k);

}  // namespace gantl

namespace gantld {
// Fills PromptTable.
void gantld();
// The prompts gantld puts into PromptTable, in order.
const std::array<const char*, 19>& Prompts();
}  // namespace gantld
