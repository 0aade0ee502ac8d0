#include "production/prodtables.h"

#include "platform/text/text.h"

namespace prodtables {

namespace {
Tables g_tables;

void Initialise(Tables& t) {
  t = Tables{};
  // Outputs start idle: nothing is switched until a screen or a sequence asks.
  for (int k = 1; k <= 44; ++k) t.OutputTableA[static_cast<size_t>(k)] = -1;
  for (int k = 1; k <= 29; ++k) t.OutputTableB[static_cast<size_t>(k)] = -1;
  for (int a = 1; a <= 7; ++a) t.ProductionAxisTable[static_cast<size_t>((a - 1) * 20 + 16)] = -999;
  t.AlarmSignalTable[4] = -1;  // channel 2 has nothing to send at start
  t.BalanceCheckResults = {0, -1, -1, -1, -1, -1};
}

struct Init {
  Init() { Initialise(g_tables); }
} g_init;
}  // namespace

Tables& T() { return g_tables; }
void Reset() { Initialise(g_tables); }

float Now() { return static_cast<float>(text::Timer()); }

float Elapsed(float start) {
  float d = Now() - start;
  if (d < 0) d += 86400;
  return d;
}

}  // namespace prodtables
