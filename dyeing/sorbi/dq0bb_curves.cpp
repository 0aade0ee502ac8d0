// The pot panels' curves and the direct loading of a pot.
#include <algorithm>
#include <cmath>

#include "dyeing/sorbi/SORBI.h"
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/dq0bb.h"
#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/text/text.h"

using namespace sorbi;

namespace {
size_t Z(int v) { return static_cast<size_t>(v); }
}  // namespace

// The program as a line over its minutes, from 0 degrees at the start, scaled to the picture:
// minutes across, degrees up to ten above the top temperature.
void dq0bb::LINEP(int16_t pot) {
  auto& t = T();
  const int p = pot;
  if (p < 1 || p > 8) return;
  auto& c = Picture1[p - 1].canvas;
  c.Cls();
  // Cls wiped the logged points too, so the next LINEPb has to draw the log from its start.
  DrawnLog[Z(p)] = 0;
  const size_t q = Z(20 * (p - 1));
  double total = 0, top = 0;
  for (size_t i = 1; i <= 20; ++i) {
    // A temperature of 0 ends the program, here and in the drawing loop below.
    if (t.PotProgramTemperatures[q + i] == 0) break;
    total += t.PotProgramMinutes[q + i];
    top = std::max<double>(top, t.PotProgramTemperatures[q + i]);
  }
  // The top edge has the larger value, so degrees grow upwards. Steps of 30 min to 60 and 60 min
  // to 130 give 90 across and 140 up; an empty program gets width 1, not 0.
  c.Scale(0, top + 10, std::max(total, 1.0), 0);
  const print::Color grid = print::Color::Palette(8), line = print::Color::Palette(10);
  for (int deg = 20; deg < top + 10; deg += 20) c.Line(0, deg, std::max(total, 1.0), deg, grid);
  double x = 0;
  c.SetCurrentX(0);
  c.SetCurrentY(0);
  for (size_t i = 1; i <= 20; ++i) {
    const float temp = t.PotProgramTemperatures[q + i];
    if (temp == 0) break;
    x += t.PotProgramMinutes[q + i];
    c.LineTo(x, temp, line);
  }
  Label3[p - 1].SetCaption(text::Format(Ps(p, 19), "##0"));
}

// The logged temperatures as points on the curve: the records not drawn yet, or all of them
// again when mode is not 0.
void dq0bb::LINEPb(int16_t pot, int16_t mode) {
  const int p = pot;
  if (p < 1 || p > 8) return;
  if (mode != 0) DrawnLog[Z(p)] = 0;
  int16_t m = 0, n = 0, pp = pot;
  // With m at 0 the call brings the record count back in n; the loop passes 1 to read one record
  // into T().LogValue.
  op777::TemperatureLogFile(m, n, pp);
  if (n <= 2) return;
  auto& c = Picture1[p - 1].canvas;
  const double minutesPerSlot = Ps(p, 20) / 990.0;
  const print::Color dot = print::Color::Palette(14);
  // Points start at record 3. With 10 records drawn and n at 12, just 11 and 12 are read.
  for (int r = std::max(3, DrawnLog[Z(p)] + 1); r <= n; ++r) {
    int16_t read = 1, record = static_cast<int16_t>(r);
    op777::TemperatureLogFile(read, record, pp);
    const double temp = T().LogValue / 100.0;
    if (temp <= 0) continue;
    // 990 records span the Ps 20 minutes: with 99 minutes, record 500 lands at minute 50.
    const double x = r * minutesPerSlot;
    c.Line(x, temp, x, temp, dot);
  }
  DrawnLog[Z(p)] = n;
}

// Loads cups through timed states, one call at a time: 1 checks for a place and asks for the
// output off, 2 gives the pot's drive its target, 3 books the cup and waits for a further call, 4
// waits a last 3 s, 99 switches the output on. PotLoadSteps has five entries per pot, among them
// the state, the time of the last step, the start of the wait and the place under way. Nothing
// moves on while drive p + 6 is busy.
void dq0bb::in8888(int16_t& pot) {
  auto& t = T();
  const int p = pot;
  if (p < 1 || p > 8) return;
  const size_t i = Z(5 * (p - 1)), ps = Z(p);
  auto& state = PotLoadSteps[i + 1];
  if (state == 0) return;
  const int d = p + 6;
  if (St(d, 1) > 0 || St(d, 5) > 0) return;
  const double now = Now();
  const double elapsed = Elapsed(PotLoadSteps[i + 2], now);
  auto place = [&] {
    int16_t result = 0, full = 0;
    ZEVRO::FindSeatForNewCup(pot, result, full);
    return result;
  };
  if (state == 1) {
    if (!(elapsed > 1)) return;
    if (place() == 0) {
      state = 0;
      t.PotCallTimes[ps] = 0;
      return;
    }
    if (t.PotOutputStates[ps] > 0) t.PotOutputStates[ps] = 5;
    PotLoadSteps[i + 2] = static_cast<float>(now);
    state = 2;
    return;
  }
  if (state == 2) {
    if (!(elapsed > 1)) return;
    if (t.PotMoveCounts[ps] >= t.PotMoveLimit) {
      // The state stays 2, so the check at the top holds the loading back until this entry is 0
      // again.
      St(d, 1) = 5;
      return;
    }
    if (t.PotOutputStates[ps] > 0) return;
    PotLoadSteps[i + 3] = static_cast<float>(now);
    const int j = place();
    if (j == 0) {
      state = 99;
      return;
    }
    // Settings run 16 to a pot: pot 2, place 3 reads 410 + 16 + 3 = 429.
    St(d, 4) = static_cast<float>(SORBI::SettingNumber(22, static_cast<int16_t>(410 + 16 * (p - 1) + j), 6));
    PotLoadSteps[i + 5] = static_cast<float>(j);
    PotLoadSteps[i + 2] = static_cast<float>(now);
    state = 3;
    return;
  }
  if (state == 3) {
    if (!(elapsed > 1)) return;
    if (PotLoadSteps[i + 5] > 0) {
      const int j = Whole(PotLoadSteps[i + 5]);
      PotLoadSteps[i + 5] = 0;
      t.PotCallTimes[ps] = 0;
      // 0 means free, so the small addition keeps a cup booked at exactly midnight from being
      // lost.
      t.PotOuterPositionsA[Z(16 * (p - 1) + j)] = static_cast<float>(now + 0.001);
      t.PotOuterPositionsB[Z(16 * (p - 1) + j)] = 0;
      if (t.PotProgramState[ps] == 0) {
        t.PotProgramState[ps] = 1;
        Ps(p, 12) = static_cast<float>(now);
        Ps(p, 11) = 1;
      }
    }
    if (t.PotCallTimes[ps] > 0) {
      state = 2;
      return;
    }
    double w = Elapsed(PotLoadSteps[i + 3], now);
    // 20 is past the 10 s limit, so a full pot does not wait for another cup.
    if (place() == 0) w = 20;
    auto& queue = t.PotCommandQueue[Z(3 * (p - 1) + 1)];
    if (w < 10) {
      if (queue == 0) {
        queue = 0.05f;
        t.PotCommandQueue[Z(3 * (p - 1) + 2)] = 0.05f;
        t.PotCommandQueue[Z(3 * (p - 1) + 3)] = 0;
      }
      return;
    }
    if (queue > 0) return;
    queue = 3;
    t.PotCommandQueue[Z(3 * (p - 1) + 2)] = 3;
    t.PotCommandQueue[Z(3 * (p - 1) + 3)] = 0;
    PotLoadSteps[i + 2] = static_cast<float>(now);
    state = 4;
    return;
  }
  if (state == 4) {
    if (!(elapsed > 3)) return;
    if (t.PotCallTimes[ps] > 0) {
      state = 2;
      return;
    }
    // The next block runs in this same call.
    state = 99;
  }
  if (state == 99) {
    if (!(Elapsed(PotLoadSteps[i + 2], now) > 1)) return;
    t.PotOutputStates[ps] = 1;
    state = 0;
    t.PotCallTimes[ps] = 0;
  }
}
