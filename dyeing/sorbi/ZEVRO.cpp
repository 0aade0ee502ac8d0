#include "dyeing/sorbi/ZEVRO.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dyeing/sorbi/SORBI.h"
#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/files/files.h"
#include "platform/forms/forms.h"
#include "platform/text/text.h"

namespace ZEVRO {

using namespace sorbi;

void LoadMachineSettings() {
  auto& t = T();
  int limit = static_cast<int>(SORBI::SettingNumber(22, 393, 1));
  if (limit == 0) limit = 5;
  t.PotMoveLimit = std::clamp(limit, 3, 10);
  t.PotCounts[3] = static_cast<int16_t>(SORBI::SettingNumber(22, 394, 1));
  t.PotCounts[1] = static_cast<int16_t>(SORBI::SettingNumber(22, 395, 2));
  t.PotCounts[2] = static_cast<int16_t>(SORBI::SettingNumber(22, 396, 2));
  t.PotCounts[0] = static_cast<int16_t>(std::clamp(t.PotCounts[1] + t.PotCounts[2], 1, 8));
  for (int i = 1; i <= 8; ++i)
    t.PotGroupSelect[static_cast<size_t>(i)] = static_cast<int16_t>(SORBI::SettingNumber(22, static_cast<int16_t>(396 + i), 1));
  const int first = (t.PotCounts[1] > 0 && t.PotCounts[2] > 0) ? 1 : 4;
  for (int n = first; n <= t.PotCounts[0] + 6; ++n) {
    auto rec = [n](int j) { return static_cast<float>(Whole(SORBI::SettingNumber(11, static_cast<int16_t>(10 * (n - 1) + j), 6))); };
    St(n, 9) = rec(1);
    St(n, 10) = rec(2);
    St(n, 12) = rec(3);
    St(n, 8) = rec(4);
    St(n, 11) = rec(5);
    St(n, 20) = rec(7);
  }
  for (int i = 1; i <= 8; ++i)
    t.MachineSettings[static_cast<size_t>(i)] = static_cast<float>(SORBI::SettingNumber(22, static_cast<int16_t>(384 + i), 9));
}

namespace {

// Steps 1-3 of the two position moves: the drives idle, the second stroke drive at home.
bool DrivesReady(int pot) {
  const int s = SetOf(pot), x = CarriageDrive(s), g = SecondStroke(s), pd = PotDrive(pot);
  if (!Idle(x) || !Idle(pd) || !Idle(g)) return false;
  if (!AtHome(g)) {
    SendHome(g);
    return false;
  }
  return true;
}

void PostMoves(int pot, int r, int16_t& result) {
  auto& t = T();
  const int s = SetOf(pot);
  St(CarriageDrive(s), 4) = static_cast<float>(Whole(SORBI::SettingNumber(22, static_cast<int16_t>(r), 9)));
  St(PotDrive(pot), 4) = static_cast<float>(Whole(SORBI::SettingNumber(22, static_cast<int16_t>(r + 24), 9)));
  result = 0;
  ++t.SeatSearchCount;
  t.PotGroupBusy[static_cast<size_t>(s)] = static_cast<int16_t>(pot);
}

// Seconds a cup still has to stay at a position.
double Remaining(float stamp, int32_t seconds) { return seconds - Elapsed(stamp, Now()); }

}  // namespace

void MoveToPotPosition(int16_t& pot, int16_t& outer, int16_t& inner, int16_t& result) {
  result = 1;
  if (pot < 1 || pot > 8 || !DrivesReady(pot)) return;
  if (T().PotMoveCounts[static_cast<size_t>(pot)] >= T().PotMoveLimit) {
    SendHome(PotDrive(pot));
    return;
  }
  if (outer > 0 && inner > 0) return;
  const int r = 48 * (pot - 1) + (inner > 0 ? inner : 8 + outer);
  PostMoves(pot, r, result);
}

void MoveToPositionCode(int16_t& pot, int16_t& code, int16_t& result) {
  result = 1;
  if (pot < 1 || pot > 8 || code < 1 || code > 24 || !DrivesReady(pot)) return;
  PostMoves(pot, 48 * (pot - 1) + code, result);
}

void FindFreeSeat(int16_t& pot, std::span<int16_t> occupancy, int16_t& result, int16_t& count) {
  auto& t = T();
  const int n = count;
  result = 0;
  if (n < 1 || occupancy.size() < static_cast<size_t>(n) + 1) return;
  auto occ = [&occupancy](int k) -> int16_t& { return occupancy[static_cast<size_t>(k)]; };
  bool some = false;
  for (int k = 1; k <= n; ++k) some = some || occ(k) > 0;
  for (int k = 1; k <= n; ++k) {
    const bool blocked = n == 8 ? t.PotInnerPositionCodes[static_cast<size_t>(8 * (pot - 1) + k)] == 1
                                : t.PotOuterPositionCodes[static_cast<size_t>(16 * (pot - 1) + k)] == 1;
    if (blocked) occ(k) = 1;
  }
  if (!some) {
    // A place by the clock's seconds; when every place is blocked there is none to wait for.
    bool any = false;
    for (int k = 1; k <= n; ++k) any = any || occ(k) == 0;
    if (!any) return;
    for (;;) {
      int s = text::Now().second % n;
      if (s == 0) s = n;
      if (occ(s) == 0) {
        result = static_cast<int16_t>(s);
        return;
      }
      forms::DoEvents();
    }
  }
  std::vector<int> run(static_cast<size_t>(n) + 1, 0);
  for (int l = 1; l <= n; ++l) {
    int c = 0, k = l;
    for (int i = 0; i < n; ++i) {
      if (occ(k) != 1) break;
      ++c;
      k = k == n ? 1 : k + 1;
    }
    run[static_cast<size_t>(l)] = c;
  }
  int best = 1;
  for (int l = 2; l <= n; ++l)
    if (run[static_cast<size_t>(l)] > run[static_cast<size_t>(best)]) best = l;
  for (int tries = 0; tries <= n; ++tries) {
    int c = best + n / 2;
    if (c > n) c -= n;
    if (occ(c) == 0) {
      result = static_cast<int16_t>(c);
      break;
    }
    best = best == n ? 1 : best + 1;
  }
  if (result > 0) occ(result) = 1;
}

void FindSeatForNewCup(int16_t& pot, int16_t& result, int16_t& full) {
  auto& t = T();
  result = 0;
  full = 0;
  const size_t o = static_cast<size_t>(16 * (pot - 1)), i8 = static_cast<size_t>(8 * (pot - 1));
  int n = 0;
  for (size_t j = 1; j <= 16; ++j) {
    n += t.PotOuterPositionsA[o + j] > 0;
    n += t.PotOuterPositionsB[o + j] > 0;
    n += t.PotOuterPositionCodes[o + j] == 1;
  }
  for (size_t k = 1; k <= 8; ++k) n += t.PotInnerPositions[i8 + k] > 0;
  if (n >= 16) {
    full = 1;
    return;
  }
  std::array<int16_t, 17> occ{};
  for (size_t j = 1; j <= 16; ++j) occ[j] = (t.PotOuterPositionsA[o + j] > 0 || t.PotOuterPositionsB[o + j] > 0) ? 1 : 0;
  int16_t count = 16;
  FindFreeSeat(pot, occ, result, count);
}

void FindDueCoolSeat(int16_t& pot, int16_t& result) {
  auto& t = T();
  result = 0;
  const size_t o = static_cast<size_t>(16 * (pot - 1));
  double best = 9999;
  int at = 0;
  for (size_t j = 1; j <= 16; ++j) {
    if (!(t.PotOuterPositionsB[o + j] > 0)) continue;
    const double r = Remaining(t.PotOuterPositionsB[o + j], t.PotOuterPositionTimesB[o + j]);
    if (r < best) {
      best = r;
      at = static_cast<int>(j);
    }
  }
  if (at > 0 && best < t.DueMarginSeconds) result = static_cast<int16_t>(at);
}

void FindDueHoldPosition(int16_t& pot, int16_t& due, int16_t& freeOuter) {
  auto& t = T();
  const size_t o = static_cast<size_t>(16 * (pot - 1)), i8 = static_cast<size_t>(8 * (pot - 1));
  double best = 9999;
  int at = 0;
  for (size_t k = 1; k <= 8; ++k) {
    if (!(t.PotInnerPositions[i8 + k] > 0)) continue;
    const double r = Remaining(t.PotInnerPositions[i8 + k], t.PotInnerPositionTimes[i8 + k]);
    if (r < best) {
      best = r;
      at = static_cast<int>(k);
    }
  }
  if (at > 0 && best < t.DueMarginSeconds) due = static_cast<int16_t>(at);
  bool cooling = false;
  for (size_t j = 1; j <= 16; ++j) cooling = cooling || t.PotOuterPositionTimesB[o + j] > 0;
  if (!cooling) {
    freeOuter = -999;
    return;
  }
  std::array<int16_t, 17> occ{};
  for (size_t j = 1; j <= 16; ++j) occ[j] = (t.PotOuterPositionsA[o + j] > 0 || t.PotOuterPositionsB[o + j] > 0) ? 1 : 0;
  int16_t count = 16;
  FindFreeSeat(pot, occ, freeOuter, count);
}

void FindDueStirSeat(int16_t& pot, int16_t& due, int16_t& freeInner) {
  auto& t = T();
  const int p = pot;
  if (!(Ps(p, 26) < 60 * Ps(p, 3) || Ps(p, 9) != 0)) {
    due = 0;
    freeInner = 0;
    return;
  }
  const size_t o = static_cast<size_t>(16 * (p - 1)), i8 = static_cast<size_t>(8 * (p - 1));
  double best = 9999;
  int at = 0;
  for (size_t j = 1; j <= 16; ++j) {
    if (!(t.PotOuterPositionsA[o + j] > 0)) continue;
    const double r = Remaining(t.PotOuterPositionsA[o + j], t.PotOuterPositionTimesA[o + j]);
    if (r < best) {
      best = r;
      at = static_cast<int>(j);
    }
  }
  if (at > 0 && best < t.DueMarginSeconds) due = static_cast<int16_t>(at);
  std::array<int16_t, 9> occ{};
  int inside = 0;
  for (size_t k = 1; k <= 8; ++k) {
    occ[k] = t.PotInnerPositions[i8 + k] > 0 ? 1 : 0;
    inside += occ[k];
  }
  if (inside == 8) {
    due = 0;
    freeInner = 0;
    return;
  }
  int16_t count = 8;
  FindFreeSeat(pot, occ, freeInner, count);
}

namespace {
// The pot's log and snapshot go once its history record is on the disk.
void DropRunFiles(int16_t pot) {
  int16_t mode = 3, r = 0, p = pot;
  op777::TemperatureLogFile(mode, r, p);
  mode = 3;
  op777::RunStateFile(mode, r, p);
}
}  // namespace

void ArchiveRun(int16_t& pot, int16_t& record) {
  auto& t = T();
  int16_t mode = 5, r = 0, p = pot;
  op777::TemperatureLogFile(mode, r, p);
  const size_t q = static_cast<size_t>(20 * (pot - 1));
  for (int i = 1; i <= 20; ++i) {
    t.History.SetProgram(i, static_cast<int16_t>(Whole(t.PotProgramMinutes[q + i])));
    t.History.SetProgram(20 + i, static_cast<int16_t>(Whole(t.PotProgramTemperatures[q + i])));
  }
  t.History.SetProgramNumber(static_cast<int16_t>(Whole(Ps(pot, 1))));
  const text::DateTime now = text::Now();
  const std::string name = op777::HistoryName(pot, now.year, now.month);
  mode = 2;
  int16_t written = record;
  op777::RunHistoryFile(mode, written, name);
  if (written > 0) {
    DropRunFiles(pot);
    return;
  }
  // Not on the disk (a full disk): the record is kept as built and tried again, and the log and
  // the snapshot it was made from stay on the disk, renamed as the run's waiting files, until it
  // is written: a start after a kill builds it from them again.
  t.PendingArchives.push_back({pot, name, t.History, op777::KeepWaitingRun(pot, name)});
  t.ArchiveRetryTime = Now();
}

void TakeWaitingArchives() {
  auto& t = T();
  const records::RunHistoryRecord held = t.History;
  bool taken = false;
  for (const std::string& base : op777::WaitingRuns()) {
    bool known = false;
    for (const auto& a : t.PendingArchives) known = known || a.waiting == base;
    int pot = 0;
    std::string name;
    if (known || !op777::WaitingRecord(base, pot, name)) continue;
    t.PendingArchives.push_back({pot, name, t.History, base});
    taken = true;
  }
  t.History = held;
  // Tried at the next round of the cycle.
  if (taken) t.ArchiveRetryTime = Now() - 11;
}

void RetryArchives() {
  auto& t = T();
  if (t.PendingArchives.empty()) return;
  const double now = Now();
  if (std::fabs(now - t.ArchiveRetryTime) <= 10) return;
  t.ArchiveRetryTime = now;
  const records::RunHistoryRecord held = t.History;
  while (!t.PendingArchives.empty()) {
    Tables::PendingArchive& a = t.PendingArchives.front();
    files::RecordFile f(std::string("c:\\RD09\\d12\\") + a.name, records::RunHistoryRecord::kLength);
    files::MkDir("c:\\RD09\\d12");
    if (f.Append(a.record.data()) <= 0) {
      if (f.exists() && f.Count() <= 0) f.Delete();
      break;
    }
    const int16_t pot = static_cast<int16_t>(a.pot);
    const std::string waiting = a.waiting;
    t.PendingArchives.erase(t.PendingArchives.begin());
    if (!waiting.empty()) {
      op777::DropWaitingRun(waiting);
      continue;
    }
    // Kept under the pot's own names: a pot that has begun another run since writes its log and
    // snapshot anew, and those are kept.
    bool again = t.PotProgramState[static_cast<size_t>(pot)] != 0;
    for (const auto& other : t.PendingArchives) again = again || other.pot == pot;
    if (!again) DropRunFiles(pot);
  }
  t.History = held;
}

void ClearPotPositions(int16_t& pot) {
  auto& t = T();
  const int p = pot;
  if (p < 1 || p > 8) return;
  const size_t o = static_cast<size_t>(16 * (p - 1)), i8 = static_cast<size_t>(8 * (p - 1));
  t.PotTransferFlags[static_cast<size_t>(p)] = 0;
  for (size_t j = 1; j <= 16; ++j) t.PotOuterPositionsA[o + j] = t.PotOuterPositionsB[o + j] = 0, t.PotOuterPositionCodes[o + j] = 0;
  for (size_t k = 1; k <= 8; ++k) t.PotInnerPositions[i8 + k] = 0, t.PotInnerPositionCodes[i8 + k] = 0;
  t.PotProgramState[static_cast<size_t>(p)] = 0;
  Ps(p, 11) = 0;
  Ps(p, 12) = 0;
  const size_t e = static_cast<size_t>(10 * (SetOf(p) - 1));
  t.CupMoveSequences[e + 1] = 0;
  t.CupTransferRequests[e + 1] = 0;
}

namespace {
// The time stamps of pot p's position c (1..8 inner, 9..24 outer): the inner one, or the outer
// ones of kind A (stirring) and B (cooling).
float* InnerSeat(int p, int c) { return c >= 1 && c <= 8 ? &T().PotInnerPositions[static_cast<size_t>(8 * (p - 1) + c)] : nullptr; }
float* OuterSeat(int p, int c, bool a) {
  if (c < 9 || c > 24) return nullptr;
  auto& table = a ? T().PotOuterPositionsA : T().PotOuterPositionsB;
  return &table[static_cast<size_t>(16 * (p - 1) + c - 8)];
}
bool Occupied(int p, int c) {
  if (float* in = InnerSeat(p, c)) return *in > 0;
  return *OuterSeat(p, c, true) > 0 || *OuterSeat(p, c, false) > 0;
}
}  // namespace

int16_t TransferUnderWay(int pot) {
  auto& t = T();
  if (pot < 1 || pot > 8) return 0;
  const size_t e = static_cast<size_t>(10 * (SetOf(pot) - 1));
  const int state = Whole(t.CupTransferRequests[e + 1]);
  if (state == 0 || state == 35 || Whole(t.CupTransferRequests[e + 8]) != pot) return 0;
  const int o = Whole(t.CupTransferRequests[e + 3]), i = Whole(t.CupTransferRequests[e + 4]);
  const int outer = o > 0 ? o + 8 : 0;
  int from = 0, to = 0;
  if (state <= 3) from = outer > 0 ? outer : i;                 // taken out of the machine
  else if (state >= 10 && state <= 14) from = i, to = outer;    // from the pot to cool
  else if (state >= 20 && state <= 24) from = outer, to = i;    // from stirring into the pot
  else if (state >= 31) to = i > 0 ? i : outer;                 // a new cup from the feeder
  if (from == 0 && to == 0) return 0;
  // Left its from position: cleared there, or a feeder's cup on the carriage.
  const bool left = from > 0 ? !Occupied(pot, from) : state == 34;
  return static_cast<int16_t>((left ? 20000 : 10000) + 100 * from + to);
}

void SettleTransfer(int pot, int code, bool held) {
  if (pot < 1 || pot > 8 || code <= 0) return;
  const int stage = code / 10000, from = code / 100 % 100, to = code % 100;
  if (held) {
    // On the carriage when the program ended: the restart's closing step put it down off the
    // positions, or it is there still. Neither position holds it.
    if (float* in = InnerSeat(pot, from)) *in = 0;
    if (float* a = OuterSeat(pot, from, true)) *a = 0, *OuterSeat(pot, from, false) = 0;
    return;
  }
  if (stage != 2 || to == 0 || Occupied(pot, to)) return;
  // It had left its from position and the carriage is empty: it was put down at its to
  // position, as a cooling cup when it came from the pot, a stirring one from the feeder.
  const float placed = static_cast<float>(Now() + 0.001);
  if (float* in = InnerSeat(pot, to)) *in = placed;
  else *OuterSeat(pot, to, from == 0) = placed;
}

}  // namespace ZEVRO
