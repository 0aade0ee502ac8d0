/*
 * Models where each pipe's carriage must stand for its arm to reach a hole, and uses that to
 * decide which pipe may move and when. BuildMapLayout must run first, because it supplies the
 * coordinates, carriage homes and arm length that the geometry reads. A move is then judged in
 * layers: CheckPipeReach finds the carriage point, CheckPipePath looks for pipes in the way,
 * PipeClearance measures two arms against each other and CountPipeConflicts sums this over the
 * other pipes. MapCycleStep runs these checks on the requests in PipeTargetTable and starts one
 * transfer at a time through TransferBlock. The state is shared, and its planning flag switches
 * hole and carriage access to a second set of tables.
 */
#include "production/DRAW3.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/prodtables.h"

namespace DRAW3 {

namespace {
State g_state;

int16_t Round16(float v) { return text::CInt(v); }
// While element 0 is nonzero, HoleOf, CarX and CarY work on the planned tables, so the same checks
// can run on a plan without touching the live positions.
bool Planning() { return g_state.PlannedPipeHoleTable[0] != 0; }
// Returns 0 for a pipe number outside 1..12, which callers treat as a pipe without a hole.
int16_t HoleOf(int k) {
  if (k < 1 || k > 12) return 0;
  return Planning() ? g_state.PlannedPipeHoleTable[static_cast<size_t>(k)] : prodtables::T().PipeHoleTable[static_cast<size_t>(k)];
}
// Returns a reference, so callers also write through it. The index is not checked and must be
// 1..12: element 0 of CarriageX is the arm length, not a pipe.
float& CarX(int k) { return Planning() ? g_state.PlannedCarriageX[static_cast<size_t>(k)] : g_state.CarriageX[static_cast<size_t>(k)]; }
float& CarY(int k) { return Planning() ? g_state.PlannedCarriageY[static_cast<size_t>(k)] : g_state.CarriageY[static_cast<size_t>(k)]; }
bool ValidPosition(int h) { return h >= 1 && h <= 181; }
// These are the pipes that BuildMapLayout homes at the left X, the first of each pair there.
bool LeftGroup(int p) { return p == 1 || p == 2 || p == 3 || p == 4 || p == 9 || p == 11; }

// Polar point of a map point about a centre (rounded to whole map units).
void PolarAbout(float cx, float cy, float x, float y, float& angle, float& distance) {
  ConvertPolarXY(1, angle, distance, kRadius, Round16(cx), Round16(cy), x, y);
}
void PolarOfPosition(int h, float cx, float cy, float& angle, float& distance) {
  float x = g_state.MapPositionX[static_cast<size_t>(h)], y = g_state.MapPositionY[static_cast<size_t>(h)];
  PolarAbout(cx, cy, x, y, angle, distance);
}
// Position 85 is column 7, row 7, the middle of the 13 by 13 grid at map point (9650, 3900). It
// serves as the common origin for distances between two positions.
float Centre(bool x) { return x ? g_state.MapPositionX[85] : g_state.MapPositionY[85]; }
// Both points must be polar about the same centre, otherwise the result means nothing.
float DistanceOf(float a1, float d1, float a2, float d2) {
  float chord = 0, height = 0, distance = 0;
  PolarDistance(a1, d1, 34, a2, d2, 34, chord, height, distance);
  return distance;
}

void Say(int16_t record, const char* prefix) {
  noyesbox::Show(prefix, noyesbox::CatalogueText(record) + "    - ");
}
}  // namespace

State& G() { return g_state; }
// Also clears the layout and the planning flag, so BuildMapLayout has to run again before any
// geometry is used.
void Reset() { g_state = State{}; }
// Read from the live table even while planning; PlannedCarriageX has no arm length in element 0.
float ArmLength() { return g_state.CarriageX[0]; }

// Holes count down each column. For n = 14 the division gives column 2, row 1. For n = 13 it gives
// column 2, row 0, which the correction turns into column 1, row 13.
void ColumnRow(int16_t n, int16_t& column, int16_t& row) {
  column = static_cast<int16_t>(n / 13 + 1);
  row = static_cast<int16_t>(n % 13);
  if (row == 0) {
    column = static_cast<int16_t>(column - 1);
    row = 13;
  }
}

void BuildMapLayout() {
  auto& s = g_state;
  auto& t = prodtables::T();
  for (int n = 1; n <= 169; ++n) {
    const int c = (n - 1) / 13 + 1, r = (n - 1) % 13 + 1;
    s.MapPositionX[static_cast<size_t>(n)] = static_cast<float>(6950 + 450 * (c - 1));
    s.MapPositionY[static_cast<size_t>(n)] = static_cast<float>(1200 + 450 * (r - 1));
  }
  {
    float angle = 0, distance = 0;
    // Holes 1 and 13 lie 12 x 450 = 5400 map units apart, which is 90 percent of the radius 6000.
    // The arm length is this 90 scaled by rest / park, or 90 itself when park is 0, which also
    // avoids the division by zero.
    PolarOfPosition(13, s.MapPositionX[1], s.MapPositionY[1], angle, distance);
    const float park = t.PipeParkTable[0], rest = t.PipeRestTable[0];
    s.CarriageX[0] = park != 0 ? rest / park * distance : distance;
  }
  // A zero minimum would let touching arms pass, so 3.5 is put into the shared table itself, where
  // CountPipeConflicts reads it.
  if (t.MinimumClearance == 0) t.MinimumClearance = 3.5f;
  s.CarriageY[0] = t.MinimumClearance;
  // Each extra position is placed relative to a hole, so the grid loop has to come first. Position
  // 171, for example, starts from hole 27 at (7850, 1200) and lands at (8075, 300), half a column
  // to the right and two rows above the grid.
  struct Extra {
    int position, hole;
    float dx, dy;
  } extras[] = {{170, 1, 0, -900},     {171, 27, 450 / 2, -900},   {172, 66, 0, -900},    {173, 13, 0, 900},
                {174, 39, 450 / 2, 900}, {175, 78, 0, 900},        {176, 157, 0, -900},   {177, 131, -450 / 2, -900},
                {178, 92, 0, -900},    {179, 169, 0, 900},         {180, 143, -450 / 2, 900}, {181, 104, 0, 900}};
  for (const auto& e : extras) {
    s.MapPositionX[static_cast<size_t>(e.position)] = s.MapPositionX[static_cast<size_t>(e.hole)] + e.dx;
    s.MapPositionY[static_cast<size_t>(e.position)] = s.MapPositionY[static_cast<size_t>(e.hole)] + e.dy;
  }
  // The rails stand 675 units outside the grid, at X 6275 and 13025. The six levels run evenly
  // from Y 1070 to 6730, in steps of 1132.
  const float left = s.MapPositionX[1] - 675, right = s.MapPositionX[157] + 675;
  const float y0 = s.MapPositionY[1] - 130, y1 = s.MapPositionY[13] + 130;
  const int pairs[7][2] = {{0, 0}, {9, 10}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {11, 12}};
  for (int j = 1; j <= 6; ++j) {
    const float level = y0 + static_cast<float>(j - 1) * (y1 - y0) / 5;
    s.PipeHomeX[static_cast<size_t>(pairs[j][0])] = left;
    s.PipeHomeY[static_cast<size_t>(pairs[j][0])] = level;
    s.PipeHomeX[static_cast<size_t>(pairs[j][1])] = right;
    s.PipeHomeY[static_cast<size_t>(pairs[j][1])] = level;
  }
  auto& hy = s.PipeHomeY;
  // The order matters: pipes 1 and 5 take the top level from 9 and 10 before those two are moved
  // to the middle. Pipes 9 and 10 end at (3334 + 4466) / 2 = 3900, level with the centre row.
  hy[1] = hy[9];
  hy[4] = hy[11];
  hy[5] = hy[10];
  hy[8] = hy[12];
  hy[9] = (hy[2] + hy[3]) / 2;
  hy[10] = hy[9];
}

// Every mode reloads the bucket holes, rest holes and park positions. Modes 2, 8 and 9 also reset
// all pipe holes to park, and mode 8 then puts pipes 1 to 8 at their rest holes. A stored value of
// 0 or less keeps the entry already in the table.
void LoadPipePositions(int16_t mode) {
  auto& s = g_state;
  auto& t = prodtables::T();
  for (int b = 1; b <= 8; ++b) {
    const double v = QZQZ::StoreNumber(88, static_cast<int16_t>(96 + b), 3);
    if (v > 0) s.BucketHoleTable[static_cast<size_t>(b)] = text::CInt(v);
    const double w = QZQZ::StoreNumber(88, static_cast<int16_t>(72 + b), 3);
    if (w > 0) s.BucketSecondHoleTable[static_cast<size_t>(b)] = text::CInt(w);
  }
  for (int k = 1; k <= 12; ++k) {
    const double v = QZQZ::StoreNumber(88, static_cast<int16_t>(84 + k), 3);
    if (v > 0) t.PipeRestTable[static_cast<size_t>(k)] = static_cast<float>(text::CInt(v));
  }
  // Element 0 is left alone, because BuildMapLayout uses it to scale the arm.
  for (int k = 1; k <= 12; ++k) t.PipeParkTable[static_cast<size_t>(k)] = kParkPositions[k];
  auto setHole = [&](int k, int16_t h) {
    if (Planning())
      s.PlannedPipeHoleTable[static_cast<size_t>(k)] = h;
    else
      t.PipeHoleTable[static_cast<size_t>(k)] = h;
  };
  if (mode == 2 || mode == 8 || mode == 9)
    for (int k = 1; k <= 12; ++k) setHole(k, kParkPositions[k]);
  if (mode == 8)
    for (int k = 1; k <= 8; ++k) setHole(k, static_cast<int16_t>(t.PipeRestTable[static_cast<size_t>(k)]));
  if ((mode == 8 || mode == 9) && !Planning())
    for (int k = 1; k <= t.PipeCount && k <= 12; ++k) {
      // The hole travels through the shared PipeHoleValue, so it must be set before each call.
      // Planned holes are kept out of this step.
      QZQZ::G().PipeHoleValue = t.PipeHoleTable[static_cast<size_t>(k)];
      QZQZ::PipeHoleFile(2, static_cast<int16_t>(k), 0);
    }
}

// Slides the carriage along X from its home until its distance to the hole equals the arm length.
// The point found is stored for the pipe even when the move is blocked, so a caller that only asks
// a question must save and restore it. Invalid arguments return unblocked and store nothing.
void CheckPipeReach(int16_t p, int16_t h, int16_t& blocked) {
  blocked = 0;
  if (p == 0 || h == 0 || p < 1 || p > 12 || !ValidPosition(h)) return;
  const float cx = g_state.MapPositionX[static_cast<size_t>(h)], cy = g_state.MapPositionY[static_cast<size_t>(h)];
  float bx = g_state.PipeHomeX[static_cast<size_t>(p)];
  const float by = g_state.PipeHomeY[static_cast<size_t>(p)];
  // Measured about the hole and not the carriage, because PolarAbout rounds the centre to whole
  // units and would swallow the finest carriage steps.
  auto error = [&](float x) {
    float angle = 0, distance = 0, px = x, py = by;
    PolarAbout(cx, cy, px, py, angle, distance);
    return std::fabs(ArmLength() - distance);
  };
  // Each round tries forward, then backward, undoes the step that made the error worse and halves
  // the step, until the error is below 0.1 or the step is down to 0.1. With an arm of 90, pipe 1
  // at home (6275, 1070) and hole 1 at (6950, 1200), forward steps only worsen the error, so the
  // carriage goes left and settles near X 1552. The guard bounds all loops together.
  float err = error(bx), step = 500;
  int guard = 0;
  bool found = err < 0.1f;
  while (!found && step > 0.1f && ++guard < 100000) {
    // Forward.
    bool back = false;
    while (err >= 0.1f && ++guard < 100000) {
      bx += step;
      const float e2 = error(bx);
      if (e2 <= err) {
        err = e2;
        continue;
      }
      bx -= step;
      back = true;
      break;
    }
    if (err < 0.1f) break;
    if (!back) break;
    // Backward.
    while (err >= 0.1f && ++guard < 100000) {
      bx -= step;
      const float e2 = error(bx);
      if (e2 <= err) {
        err = e2;
        continue;
      }
      bx += step;
      step /= 2;
      break;
    }
    if (err < 0.1f) break;
  }
  CarX(p) = bx;
  CarY(p) = by;
  const float home = g_state.PipeHomeX[static_cast<size_t>(p)];
  // A carriage may stand at its home or farther out from the grid, never inward of it.
  if (LeftGroup(p) ? bx > home : bx < home) blocked = 1;
  int16_t clear = 0;
  CheckPipePath(p, h, clear);
  if (clear != 1) blocked = 1;
}

// Looks for pipes of the opposite side inside the band of rows between the present hole and the
// new one. Example: pipe 2 goes from hole 16 (column 2, row 3) to hole 70 (column 6, row 5). A
// right-hand pipe at hole 57 (column 5, row 5) blocks it; one at hole 83 (column 7, row 5) does
// not.
void CheckPipePath(int16_t p, int16_t h, int16_t& clear) {
  clear = 0;
  const auto& t = prodtables::T();
  int16_t c1, r1, c2, r2;
  ColumnRow(HoleOf(p), c1, r1);
  ColumnRow(h, c2, r2);
  const int16_t low = std::min(r1, r2), high = std::max(r1, r2);
  const bool side = p == 1 || p == 2 || p == 3 || p == 4 || p == 9;
  // A move back towards the pipe's own side withdraws the arm, so no other pipe is examined.
  if (side ? c2 < c1 : c2 > c1) {
    clear = 1;
    return;
  }
  static const int kRight[] = {5, 6, 7, 8, 10}, kLeft[] = {1, 2, 3, 4, 9};
  for (int q : side ? kRight : kLeft) {
    if (q > t.PipeCount) continue;
    const int16_t g = HoleOf(q);
    if (g <= 0) continue;
    int16_t c, r;
    ColumnRow(g, c, r);
    const bool across = side ? c <= std::max(c1, c2) : c >= std::min(c1, c2);
    if (across && r >= low && r <= high) return;
  }
  clear = 1;
}

// Finds the smallest distance between the two arms, with p placed at h and q where its stored
// carriage point says. Rejected arguments leave clearance and done as the caller set them; a
// blocked reach gives 999 with done at 0.
void PipeClearance(int16_t p, int16_t h, int16_t q, int16_t g, float& clearance, int16_t& done) {
  if (q <= 0 || p == 0 || p > 12 || q > 12 || !ValidPosition(h) || !ValidPosition(g)) return;
  done = 0;
  const float savedX = CarX(p), savedY = CarY(p);
  int16_t blocked = 0;
  CheckPipeReach(p, h, blocked);
  auto restore = [&] {
    if (savedX >= 0) CarX(p) = savedX;
    if (savedY >= 0) CarY(p) = savedY;
  };
  if (blocked) {
    CarX(p) = savedX;
    CarY(p) = savedY;
    clearance = 999;
    return;
  }
  const float px = CarX(p), py = CarY(p), qx = CarX(q), qy = CarY(q);
  float a1 = 0, l1 = 0, a2 = 0, l2 = 0;
  PolarOfPosition(h, px, py, a1, l1);
  PolarOfPosition(g, qx, qy, a2, l2);
  const float mx = Centre(true), my = Centre(false);
  {
    // The search starts from the distance between the two arm ends.
    float ah = 0, dh = 0, ag = 0, dg = 0;
    PolarOfPosition(h, mx, my, ah, dh);
    PolarOfPosition(g, mx, my, ag, dg);
    clearance = DistanceOf(ah, dh, ag, dg);
  }
  // Takes the points t1 and t2 along the arms from their carriages and re-expresses both about the
  // map centre, so that DistanceOf can compare them.
  auto trial = [&](float t1, float t2) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, aa = a1, bb = a2, d1 = t1, d2 = t2;
    ConvertPolarXY(2, aa, d1, kRadius, Round16(px), Round16(py), x1, y1);
    ConvertPolarXY(2, bb, d2, kRadius, Round16(qx), Round16(qy), x2, y2);
    float c1 = 0, e1 = 0, c2 = 0, e2 = 0;
    PolarAbout(mx, my, x1, y1, c1, e1);
    PolarAbout(mx, my, x2, y2, c2, e2);
    return DistanceOf(c1, e1, c2, e2);
  };
  // Descent over the two lengths: both points inward or outward together, or one alone. A move
  // repeats while it helps, and the step halves when none of the six does, from 6 down to about
  // 0.19. Lengths stay between 0 and the arm end.
  float s1 = l1, s2 = l2, step = 6;
  int guard = 0;
  while (step > 0.1f && ++guard < 10000) {
    bool improved = false;
    for (int move = 0; move < 6; ++move) {
      for (;;) {
        float t1 = s1, t2 = s2;
        bool allowed = false;
        switch (move) {
          case 0: t1 -= step, t2 -= step, allowed = t1 >= 0 && t2 >= 0; break;
          case 1: t1 += step, t2 += step, allowed = t2 < l2 && t1 < l1; break;
          case 2: t2 -= step, allowed = t2 >= 0; break;
          case 3: t2 += step, allowed = t2 < l2; break;
          case 4: t1 -= step, allowed = t1 >= 0; break;
          default: t1 += step, allowed = t1 < l1; break;
        }
        if (!allowed) break;
        const float d = trial(t1, t2);
        // The improvement must be strict, otherwise equal distances could keep this loop running.
        if (!(d < clearance)) break;
        clearance = d;
        s1 = t1;
        s2 = t2;
        improved = true;
      }
    }
    if (!improved) step /= 2;
  }
  restore();
  done = 1;
}

// Element 0 receives the number of conflicts, elements 1 and up the clearance to each pipe. The
// pipe itself, locked pipes and pipes without a hole stay at -99 and are not counted.
void CountPipeConflicts(std::span<float> result, int16_t p, int16_t h) {
  if (result.size() < 13) return;
  const auto& t = prodtables::T();
  result[0] = 0;
  if (p == 0 || h == 0) return;
  // The count is a question about a move, not the move itself: the reach checks below place
  // the carriage of p at h, and the carriage point of p for its own hole is put back at the
  // end, so that later counts (of other pipes, against p) see p where it stands.
  const bool own = p >= 1 && p <= 12;
  const float savedX = own ? CarX(p) : 0, savedY = own ? CarY(p) : 0;
  for (int i = 1; i <= t.PipeCount && i <= 12; ++i) {
    result[static_cast<size_t>(i)] = -99;
    const int16_t g = HoleOf(i);
    if (i == p || g <= 0 || t.PipeLockTable[static_cast<size_t>(i)] != 0) continue;
    // Starts at -99 so that a comparison PipeClearance rejects falls below the minimum and counts
    // as a conflict.
    float clearance = result[static_cast<size_t>(i)];
    int16_t done = 0;
    PipeClearance(p, h, static_cast<int16_t>(i), g, clearance, done);
    result[static_cast<size_t>(i)] = clearance;
    int16_t blocked = 0;
    // Asked again because a blocked reach comes back from PipeClearance as 999, which would pass
    // the minimum test.
    CheckPipeReach(p, h, blocked);
    if (clearance < t.MinimumClearance || blocked) result[0] += 1;
  }
  if (own) {
    CarX(p) = savedX;
    CarY(p) = savedY;
  }
}

// Leaves pipe at 0 and distance at 99999 when no pipe qualifies. Pipes that are excluded, already
// requested, locked or not ready get -9999 in result.
void FindNearestPipe(int16_t position, int16_t& pipe, float& distance, std::span<float> result) {
  const auto& t = prodtables::T();
  pipe = 0;
  distance = 99999;
  if (!ValidPosition(position) || result.size() < 13) return;
  float a0 = 0, d0 = 0;
  PolarOfPosition(position, Centre(true), Centre(false), a0, d0);
  const int last = std::min<int>(t.BucketCount, 12);
  for (int k = 1; k <= last; ++k) {
    const size_t i = static_cast<size_t>(k);
    if (t.PipeExclusionFlags[i] != 0 || t.PipeTargetTable[i] != 0 || t.PlcInputWords[i] != 0 || t.PipeLockTable[i] != 0 ||
        t.PipeReadyTable[i] != 1) {
      result[i] = -9999;
      continue;
    }
    int16_t hole = HoleOf(k);
    // Pipes 1, 4, 5 and 8 are measured from fixed holes in columns 2 and 12, rows 1 and 13,
    // wherever they stand now.
    if (k == 1) hole = 14;
    if (k == 4) hole = 26;
    if (k == 5) hole = 144;
    if (k == 8) hole = 156;
    if (!ValidPosition(hole)) {
      result[i] = -9999;
      continue;
    }
    float a = 0, d = 0;
    PolarOfPosition(hole, Centre(true), Centre(false), a, d);
    const float dist = DistanceOf(a0, d0, a, d);
    result[i] = dist;
    if (dist < distance) {
      distance = dist;
      pipe = static_cast<int16_t>(k);
    }
  }
  if (pipe == 0) return;
  // When another pipe is within 0.1 of the best, the clock decides: even seconds take the other
  // pipe. The same call can therefore give different answers.
  for (int j = 1; j <= last; ++j) {
    const float r = result[static_cast<size_t>(j)];
    if (r >= 0 && j != pipe && std::fabs(distance - r) <= 0.1f) {
      if (text::Now().second % 2 == 0) pipe = static_cast<int16_t>(j);
      break;
    }
  }
}

// Considers pipes 9 and 10 alone. Each must be ready, unlocked and without a request, and must
// reach the bucket's hole without a conflict; if neither can, pipe stays 0 and a message is shown.
void ChooseSparePipe(int16_t b, int16_t& pipe) {
  const auto& t = prodtables::T();
  pipe = 0;
  auto candidate = [&](int k) {
    const size_t i = static_cast<size_t>(k);
    return t.PipeTargetTable[i] == 0 && t.PipeReadyTable[i] == 1 && t.PipeLockTable[i] == 0;
  };
  bool nine = candidate(9), ten = t.PipeCount > 9 && candidate(10);
  const int16_t h = b >= 0 && b <= 8 ? g_state.BucketHoleTable[static_cast<size_t>(b)] : 0;
  std::array<float, 13> result{};
  if (nine) {
    CountPipeConflicts(result, 9, h);
    if (result[0] >= 1) nine = false;
  }
  if (ten) {
    CountPipeConflicts(result, 10, h);
    if (result[0] >= 1) ten = false;
  }
  if (nine && ten)
    pipe = h > 4 ? 10 : 9;
  else if (nine)
    pipe = 9;
  else if (ten)
    pipe = 10;
  else
    Say(1170, "1000121000");
}

bool SetTransferCoordinates(int16_t p, int16_t s, int16_t t) {
  auto& tb = prodtables::T().TransferBlock;
  const auto& tables = prodtables::T();
  if (!ValidPosition(s) || !ValidPosition(t) || p < 1 || p > 12) return false;
  // X and Y tables start at element 0 for hole 1, the Z table at element 1.
  auto X = [&](int n) { return static_cast<int32_t>(tables.HoleXTable[static_cast<size_t>(n - 1)]); };
  auto Y = [&](int n) { return static_cast<int32_t>(tables.HoleYTable[static_cast<size_t>(n - 1)]); };
  auto Z = [&](int n) { return static_cast<int32_t>(tables.HoleZTable[static_cast<size_t>(n)]); };
  auto offset = [&](int i) { return static_cast<int32_t>(tables.PipeOffsetTable[static_cast<size_t>(i)]); };
  // This Y distance sets the points beside the source and target holes: it is added for holes 1 to
  // 13 and subtracted for the others.
  const int32_t e9 = text::CLng(tb[9]);
  // The sums are taken wide: a coordinate near the end of the travel with its offset must not
  // wrap around into a move to the other end.
  const int32_t v12 = s <= 13 ? Y(s) + e9 : Y(s) - e9;
  const int32_t v11 = offset(p + 36) + X(s), v14 = offset(p + 48) + Y(s);
  const int32_t v15 = offset(p) + X(t), v16 = offset(p + 12) + Y(t), v17 = Z(t) + offset(p + 24);
  const int32_t v19 = t <= 13 ? Y(t) + e9 : Y(t) - e9;
  // Axis 5 carries Y, axis 6 X and axis 7 Z.
  auto within = [&](int axis, int32_t v) {
    // Element 11 of the axis's block of 20, so element 91 for axis 5. A travel of 0 or less means
    // no upper limit, but negative targets are still refused.
    const float travel = tables.ProductionAxisTable[static_cast<size_t>((axis - 1) * 20 + 11)];
    return v >= 0 && (travel <= 0 || static_cast<float>(v) <= travel);
  };
  if (!within(5, v12) || !within(5, v14) || !within(5, v16) || !within(5, v19) || !within(6, v11) || !within(6, v15) ||
      !within(7, v17)) {
    noyesbox::Show("1000121000", "管 " + std::to_string(p) + " 目標超出行程 Pipe " + std::to_string(p) + ": hole " +
                                      std::to_string(t) + " lies outside the axes' travel");
    return false;
  }
  // Written after all checks have passed, so a refused transfer leaves the block unchanged.
  tb[12] = static_cast<float>(v12);
  tb[11] = static_cast<float>(v11);
  tb[14] = static_cast<float>(v14);
  tb[15] = static_cast<float>(v15);
  tb[16] = static_cast<float>(v16);
  tb[17] = static_cast<float>(v17);
  tb[19] = static_cast<float>(v19);
  return true;
}

// Fills the block for a pipe at the hole it already occupies, always from the live table. It does
// not set element 0, so the start is left to the caller.
void SetPipeTransferTarget(int16_t p) {
  auto& t = prodtables::T();
  auto& tb = t.TransferBlock;
  if (p < 1 || p > 12) return;
  const int h = t.PipeHoleTable[static_cast<size_t>(p)];
  if (!ValidPosition(h)) return;
  const float e9 = tb[9];
  const float y = static_cast<float>(t.HoleYTable[static_cast<size_t>(h - 1)]);
  const float x = static_cast<float>(t.HoleXTable[static_cast<size_t>(h - 1)]);
  tb[12] = h <= 13 ? y + e9 : y - e9;
  tb[11] = static_cast<float>(t.PipeOffsetTable[static_cast<size_t>(p + 36)]) + x;
  tb[14] = static_cast<float>(t.PipeOffsetTable[static_cast<size_t>(p + 48)]) + y;
  tb[17] = static_cast<float>(t.HoleZTable[static_cast<size_t>(h)]);
  tb[19] = y + e9;
  // SetTransferCoordinates refuses negative values, so -1 cannot be confused with a target Y it
  // has written.
  tb[16] = -1;
  tb[3] = 1;
  tb[20] = p;
}

// Takes the lowest-numbered pipe whose request is free of conflicts. In PipeTargetTable a positive
// value is a request, 0 none, -9 a transfer under way and -99 a refusal.
void MapCycleStep() {
  auto& t = prodtables::T();
  auto& tb = t.TransferBlock;
  // A running transfer owns the block, so nothing in it may change until element 0 is back at 0 or
  // below.
  if (tb[0] > 0) return;
  int16_t chosen = 0;
  std::array<float, 13> result{};
  for (int i = 1; i <= t.PipeCount && i <= 12; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (t.PipeReadyTable[k] != 1 || t.PipeTargetTable[k] <= 0 || t.PipeLockTable[k] != 0) continue;
    CountPipeConflicts(result, static_cast<int16_t>(i), static_cast<int16_t>(t.PipeTargetTable[k]));
    if (result[0] == 0) {
      chosen = static_cast<int16_t>(i);
      break;
    }
  }
  if (chosen == 0) return;
  const size_t k = static_cast<size_t>(chosen);
  // The request stays in the table and is tried again on the next pass. Until the output is off,
  // this pipe also holds back requests of higher-numbered pipes.
  if (chosen <= 9 && t.OutputTableB[static_cast<size_t>(t.OutputStartOffsetB) + k] > 0) {
    // The pipe still delivers: said once for this request, then the step waits quietly.
    if (g_state.ReportedBusyPipe != chosen) {
      g_state.ReportedBusyPipe = chosen;
      Say(static_cast<int16_t>(chosen == 9 ? 27 : chosen + 14), "1000124000");
    }
    return;
  }
  if (g_state.ReportedBusyPipe == chosen) g_state.ReportedBusyPipe = 0;
  tb[20] = chosen;
  const int16_t s = t.PipeHoleTable[k];
  const int16_t target = static_cast<int16_t>(t.PipeTargetTable[k]);
  if (s <= 0) return;
  if (s == target) {
    t.PipeTargetTable[k] = 0;
    return;
  }
  if (!SetTransferCoordinates(chosen, s, target)) {
    t.PipeTargetTable[k] = -99;  // refused: the screens show the pipe's fault
    return;
  }
  // -9 keeps this step from taking the request twice, and being nonzero it also keeps the pipe out
  // of FindNearestPipe and ChooseSparePipe.
  t.PipeTargetTable[k] = -9;
  t.PipeHoleTable[k] = target;
  // The carriage point follows the pipe to its new hole.
  int16_t blocked = 0;
  // Called for the carriage point it stores; the blocked result is not used, since the conflict
  // count above already covered the move.
  CheckPipeReach(chosen, target, blocked);
  tb[3] = 1;
  // Set last, because a positive element 0 starts the transfer and the coordinates must be
  // complete by then.
  tb[0] = 1;
}

}  // namespace DRAW3
