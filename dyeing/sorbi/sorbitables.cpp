#include "dyeing/sorbi/sorbitables.h"

#include <cmath>
#include <memory>

namespace sorbi {

namespace {
std::unique_ptr<Tables> g_tables;
}

Tables& T() {
  if (!g_tables) g_tables = std::make_unique<Tables>();
  return *g_tables;
}

// In place, so that references to the tables stay good.
void ResetTables() {
  if (g_tables)
    *g_tables = Tables{};
  else
    g_tables = std::make_unique<Tables>();
}

// The timer is a Single, as the stamps kept in the tables are: a stamp taken now never lies
// ahead of the timer read just after it.
double Now() { return static_cast<float>(text::Timer()); }

int SetOf(int pot) { return pot <= T().PotCounts[1] ? 1 : 2; }

int Whole(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace sorbi
