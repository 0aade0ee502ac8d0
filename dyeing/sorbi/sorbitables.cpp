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

void ResetTables() { g_tables = std::make_unique<Tables>(); }

double Now() { return text::Timer(); }

int SetOf(int pot) { return pot <= T().PotCounts[1] ? 1 : 2; }

int Whole(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace sorbi
