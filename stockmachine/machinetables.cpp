#include "stockmachine/machinetables.h"

#include <cmath>

#include "platform/text/text.h"

namespace machinetables {

namespace {
Tables g;

void StartValues(Tables& t) {
  // The three strong stirrers send nothing until asked.
  for (auto* cb : {&t.ControlBlock1, &t.ControlBlock2, &t.ControlBlock3}) {
    (*cb)[0] = -1;
    (*cb)[1] = -1;
  }
  // No axis has a count seen yet.
  for (int n = 1; n <= 25; ++n) t.StepperAxes[static_cast<size_t>((n - 1) * 20 + 16)] = -999;
}
}  // namespace

Tables& T() { return g; }

void Reset() {
  g = Tables{};
  StartValues(g);
}

int AxisCount() {
  int n = Whole(MS(2));
  return n < 0 ? 0 : n > 25 ? 25 : n;
}
int ValveCount() {
  int n = Whole(MS(6));
  return n < 0 ? 0 : n > 20 ? 20 : n;
}
int StirrerCount() {
  int n = Whole(MS(7));
  return n < 0 ? 0 : n > 20 ? 20 : n;
}

int32_t Whole(double v) { return text::CLng(v); }

double Now() { return text::Timer(); }
double Since(double since) { return text::ElapsedSince(since, text::Timer()); }

// Start values at program load.
struct Init {
  Init() { StartValues(g); }
} init;

}  // namespace machinetables
