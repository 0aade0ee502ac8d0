/*
 * Plays a machine of stepping axes, two air-driven lifts, two turntables, valves, grippers and
 * four balances behind a simulated controller's registers. OnWrite turns register writes into
 * moves and valve end times; Advance then carries them forward by one time slice, and a gripper
 * move that ends there calls Gripped, which shifts grams between a place and a hand. Publish
 * writes the resulting status and weights back to the registers. Weights live in the settings
 * themselves, so the state file read at construction overrides what the arguments gave. Axes,
 * valves and turntables are numbered from 1, and a negative weight marks an empty hand or an empty
 * place 8.
 */
#include "tools/controllersim/stockmodel.h"
#include "tools/controllersim/statefile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace controllersim {

namespace {
// Addresses count words and every item is 32 bits, so neighbouring items lie 2 apart. Axis n has
// its move block at 716 + 8(n-1) and its status at 208 + 6(n-1): axis 3 is moved at 732 and
// reports at 220.
constexpr int kMoveBase = 716, kStatusBase = 208, kBalances = 184, kValves = 500, kGroup = 520;
constexpr int kInputs = 1500, kStopWord = 1646;
constexpr int kValveCount = 20;
}  // namespace

StockModel::StockModel(Simulator& sim) : StockModel(sim, Settings()) {}

// LoadState has to come before Publish, so that the first registers a controller reads already
// show the restored machine.
StockModel::StockModel(Simulator& sim, Settings settings) : sim_(sim), settings_(settings) {
  settings_.axes = std::clamp(settings_.axes, 1, 25);
  LoadState();
  Publish(sim_);
}

// "axis N POSITION LIFT", "vessel T SEAT GRAMS", "balance3 G", "balance4 G", "place8 G",
// "carried S G" and "loose X Y G" lines; a line that does not read leaves that part as the
// settings give it. Loose vessels of the file replace those of the settings.
void StockModel::LoadState() {
  // A directory that cannot be made is ignored here, and a missing state file simply leaves the
  // settings in force, as on a first start.
  if (settings_.stateFile.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(settings_.stateFile).parent_path(), ec);
  std::ifstream in(settings_.stateFile);
  if (!in) return;
  std::string line;
  // Set by the first "noloose" or "loose" line, so that the vessels of the settings are dropped
  // once and the following "loose" lines add to each other.
  bool loose = false;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string what;
    if (!(f >> what)) continue;
    double a = 0, b = 0, c = 0;
    if (what == "axis" && f >> a >> b >> c && a >= 1 && a <= 25 && std::isfinite(b)) {
      Axis& x = axes_[static_cast<size_t>(a)];
      // The start is set along with the position because Advance works out positions from the
      // start. A lift is restored at rest: 2 stays 2, everything else becomes 0.
      x.position = x.start = std::clamp(b, 0.0, settings_.travelLimit);
      x.lift = x.liftTarget = c == 2 ? 2 : 0;
    } else if (what == "vessel" && f >> a >> b >> c && a >= 1 && a <= 2 && b >= 1 && b <= 10 && std::isfinite(c)) {
      settings_.vessels[static_cast<size_t>(a - 1)][static_cast<size_t>(b - 1)] = c;
    } else if (what == "balance3" && f >> a && std::isfinite(a)) {
      settings_.balance3 = a;
    } else if (what == "balance4" && f >> a && std::isfinite(a)) {
      settings_.balance4 = a;
    } else if (what == "place8" && f >> a && std::isfinite(a)) {
      settings_.place8 = a;
    } else if (what == "carried" && f >> a >> b && a >= 0 && a <= 2 && std::isfinite(b)) {
      carried_[static_cast<size_t>(a)] = b;
    } else if (what == "loose" && f >> a >> b >> c && std::isfinite(c)) {
      if (!loose) settings_.loose.clear();
      loose = true;
      settings_.loose.push_back({a, b, c});
    } else if (what == "noloose") {
      settings_.loose.clear();
      loose = true;
    }
  }
}

// Written through a scratch file and a rename, so that a simulator killed meanwhile leaves the
// last whole state; only when it changed, at most every tenth of a second.
void StockModel::SaveState(double now) {
  // A negative savedAt_ means nothing was saved yet. A change skipped by the time limit is not
  // lost, since the text is built afresh from the whole machine at a later call.
  if (settings_.stateFile.empty() || (savedAt_ >= 0 && now - savedAt_ < 0.1)) return;
  savedAt_ = now;
  std::ostringstream out;
  // With the default 6 digits a position of 1234567 would be written as 1.23457e+06 and come back
  // 3 steps off.
  out.precision(12);
  for (int n = 1; n <= settings_.axes; ++n) {
    const Axis& x = axes_[static_cast<size_t>(n)];
    // State 1 is a lift under way; it is written as its target, so a restart finds it arrived.
    out << "axis " << n << " " << x.position << " " << (x.lift == 1 ? x.liftTarget : x.lift) << "\n";
  }
  for (int t = 1; t <= 2; ++t)
    for (int seat = 1; seat <= 10; ++seat)
      out << "vessel " << t << " " << seat << " " << settings_.vessels[static_cast<size_t>(t - 1)][static_cast<size_t>(seat - 1)] << "\n";
  out << "balance3 " << settings_.balance3 << "\nbalance4 " << settings_.balance4 << "\nplace8 " << settings_.place8 << "\n";
  for (int st = 0; st <= 2; ++st) out << "carried " << st << " " << carried_[static_cast<size_t>(st)] << "\n";
  // Written even when loose vessels follow: with none left, this line alone keeps those of the
  // settings from coming back at the next start.
  out << "noloose\n";
  for (const auto& l : settings_.loose) out << "loose " << l.x << " " << l.y << " " << l.grams << "\n";
  SaveStateText(settings_.stateFile, out.str(), saved_);
}

// Resets the whole axis, so a move under way is dropped and the lift state goes back to its
// default too.
void StockModel::SetAxisPosition(int n, double position) {
  if (n < 1 || n > 25) return;
  Axis& a = axes_[static_cast<size_t>(n)];
  a = Axis{};
  a.position = a.start = std::clamp(position, 0.0, settings_.travelLimit);
  Publish(sim_);
}

// Takes a write of some words beginning at register first. Axes respond only to a block that
// begins exactly at their own base, while valves are found anywhere inside the written range.
void StockModel::OnWrite(Simulator& sim, int first, int words) {
  const double now = sim.Now();
  // A move block: four items at the axis's block.
  for (int n = 1; n <= settings_.axes; ++n) {
    const int base = kMoveBase + 8 * (n - 1);
    if (n == 1 || n == 5) {
      if (first == base && words == 2) {
        Axis& a = axes_[static_cast<size_t>(n)];
        const int32_t word = sim.Value(base);
        // Word 1 sends the lift to state 2 and word 2 to state 0; another word keeps the current
        // target. On a lift at rest that changes nothing, but any such write to a lift under way
        // starts its travel time again.
        const int target = word == 1 ? 2 : word == 2 ? 0 : a.liftTarget;
        if (target != a.lift || a.lift == 1) {
          a.liftTarget = target;
          a.lift = 1;
          a.busy = true;
          a.liftArrive = now + settings_.carriageSeconds;
        }
      }
      // Lifts never take the four-item move block below.
      if (first == base) continue;
    }
    if (first != base || words < 8) continue;
    Axis& a = axes_[static_cast<size_t>(n)];
    const int32_t dir = sim.Value(base), speed = sim.Value(base + 2), dist = sim.Value(base + 4);
    a.dir = dir == 1 ? 1 : -1;
    a.speed = speed > 0 ? speed : settings_.defaultSpeed;
    a.distance = dist > 0 ? dist : 0;
    // Position is always start plus travelled, so both are reset together; a new move during an
    // old one goes on from where the axis stands.
    a.travelled = 0;
    a.start = a.position;
    // The stalled axis ends its move early and reports not busy: distance 2000 with a fraction of
    // 0.5 stops after 1000 steps. -1 means no stall.
    a.stopAfter = n == settings_.stallAxis ? a.distance * settings_.stallFraction : -1;
    // A move of no distance never becomes busy, so Advance skips it and a gripper neither takes
    // nor puts.
    a.busy = a.distance > 0;
  }
  for (int i = 1; i <= kValveCount; ++i) {
    const int reg = kValves + 2 * (i - 1);
    if (reg < first || reg >= first + words) continue;
    const int32_t v = sim.Value(reg);
    // Zero does not close a valve already open; its pulse runs to its end.
    if (v <= 0) continue;
    // Valves 1 and 2 count in milliseconds, the others in hundredths of a second: 500 opens valve
    // 1 for 0.5 s but valve 3 for 5 s.
    const double seconds = v / (i <= 2 ? 1000.0 : 100.0);
    // A second pulse replaces the end time and is not added to what is left of the first.
    valveUntil_[static_cast<size_t>(i)] = now + seconds;
    openings_.push_back({i, seconds});
  }
  if (first == kGroup) {
    const int32_t v = sim.Value(kGroup);
    if (v > 0) {
      groupUntil_ = now + v / 100.0;
      openings_.push_back({0, v / 100.0});
    }
  }
  Publish(sim);
}

// The controller forgets its moves, pulses and stop word, while the positions, the lifts and all
// weights stay as the machine has them.
void StockModel::RestartController(Simulator& sim) {
  for (int n = 1; n <= settings_.axes; ++n) {
    Axis& a = axes_[static_cast<size_t>(n)];
    if (n == 1 || n == 5) {
      // The two-position lifts are driven by air: one under way ends where it was going.
      if (a.lift == 1) a.lift = a.liftTarget;
    }
    const double position = a.position;
    const int lift = a.lift;
    // Clearing the axis drops speed, distance and busy; only the place and the lift saved just
    // above are put back.
    a = Axis{};
    a.position = a.start = position;
    a.lift = a.liftTarget = lift;
  }
  valveUntil_.fill(0);
  groupUntil_ = 0;
  for (int n = 1; n <= settings_.axes && n <= 21; ++n)
    for (int k = 0; k < 8; k += 2) sim.SetValue(kMoveBase + 8 * (n - 1) + k, 0);
  for (int i = 1; i <= kValveCount; ++i) sim.SetValue(kValves + 2 * (i - 1), 0);
  for (int k = 0; k < 6; k += 2) sim.SetValue(kGroup + k, 0);
  sim.SetValue(kStopWord, 0);
  Publish(sim);
}

// Gives the seat (1 to 10) standing at turntable t's station, or 0 when none is within 5 steps.
// Axis 2 turns table 1 and axis 6 table 2. A seat position of 0 counts as not set, except for seat
// 1, which may really stand at 0.
int StockModel::StationSeat(int t) const {
  const double p = axes_[static_cast<size_t>(t == 1 ? 2 : 6)].position;
  const auto& seats = settings_.seats[static_cast<size_t>(t - 1)];
  for (int i = 0; i < 10; ++i)
    if (std::fabs(p - seats[static_cast<size_t>(i)]) <= 5 && (seats[static_cast<size_t>(i)] != 0 || i == 0)) return i + 1;
  return 0;
}

double StockModel::Weight(int balance) const {
  if (balance == 3) return settings_.balance3;
  if (balance == 4) return settings_.balance4;
  const Axis& lift = axes_[static_cast<size_t>(balance == 1 ? 1 : 5)];
  // Balances 1 and 2 feel a vessel only with their lift fully in state 2 and a seat at the
  // station; otherwise they read 0.
  if (lift.lift != 2) return 0;
  const int seat = StationSeat(balance);
  if (seat == 0) return 0;
  return settings_.vessels[static_cast<size_t>(balance - 1)][static_cast<size_t>(seat - 1)];
}

// Covers the time from now - dt to now. The stop word holds axes and lifts, which stay busy and go
// on once it is cleared; valve pulses run on by the clock.
void StockModel::Advance(Simulator& sim, double now, double dt) {
  const bool stopped = sim.Value(kStopWord) >= 1;
  for (int n = 1; n <= settings_.axes; ++n) {
    Axis& a = axes_[static_cast<size_t>(n)];
    if (n == 1 || n == 5) {
      if (a.lift == 1 && now >= a.liftArrive && !stopped) {
        a.lift = a.liftTarget;
        a.busy = false;
      }
      continue;
    }
    if (!a.busy || stopped) continue;
    const bool gripper = n == 12 || n == 16;
    double limit = a.distance;
    if (a.stopAfter >= 0) limit = std::min(limit, a.stopAfter);
    double travelled = a.travelled + a.speed * dt;
    if (travelled >= limit) {
      travelled = limit;
      a.busy = false;
    }
    double pos = a.start + a.dir * travelled;
    if (pos <= 0 || pos >= settings_.travelLimit) {
      // End switches: home at 0, the far end at the travel limit.
      pos = std::clamp(pos, 0.0, settings_.travelLimit);
      // The travelled steps are counted again from the clamped position: a move down of 500 from
      // 300 ends at 0 with 300 travelled.
      travelled = std::fabs(pos - a.start);
      a.busy = false;
    }
    a.travelled = travelled;
    a.position = pos;
    // Called once, in the step that ends the move. The hand's other axes have lower numbers, so
    // they have already been advanced in this step.
    if (gripper && !a.busy) Gripped(n == 12 ? 1 : 2, a.dir > 0);
  }
  // Valves: the drain valves empty the vessel at their turntable's station seat, the water
  // valves fill it, the group fills balance 4's vessel.
  for (int i = 1; i <= 6; ++i) {
    // The part of this time slice in which the valve was open: at now 10.0 with dt 0.1, a pulse
    // ending at 9.95 counts for 0.05 s. Zero or less means it was closed throughout.
    const double open = std::min(now, valveUntil_[static_cast<size_t>(i)]) - (now - dt);
    if (open <= 0) continue;
    const int t = (i == 1 || i == 3 || i == 4) ? 1 : 2;
    const int seat = StationSeat(t);
    if (seat == 0) continue;
    double& v = Vessel(t, seat);
    // A drain empties what stands in the seat's cup holder, never the holder itself.
    if (i <= 2)
      v = std::max(settings_.holders[static_cast<size_t>(t - 1)][static_cast<size_t>(seat - 1)],
                   v - settings_.drainRate * std::min(open, dt));
    else
      v += settings_.fillRate * std::min(open, dt);
  }
  // Valves 9 and 10 fill the vessel at place 8.
  for (int i = 9; i <= 10; ++i) {
    const double open = std::min(now, valveUntil_[static_cast<size_t>(i)]) - (now - dt);
    // A negative place 8 has no vessel, so nothing is added there.
    if (open > 0 && settings_.place8 >= 0) settings_.place8 += settings_.fillRate * std::min(open, dt);
  }
  // Cold-water valves 7 and 8 fill the vessel at place 7, on balance 3.
  for (int i = 7; i <= 8; ++i) {
    const double open = std::min(now, valveUntil_[static_cast<size_t>(i)]) - (now - dt);
    if (open > 0) settings_.balance3 += settings_.fillRate * std::min(open, dt);
  }
  const double group = std::min(now, groupUntil_) - (now - dt);
  if (group > 0) settings_.balance4 += settings_.fillRate * std::min(group, dt);
  Publish(sim);
  SaveState(now);
}

// Moves a vessel between hand s and whatever lies under it. Fixed places are tried first, then the
// turntable places, then the loose vessels, all within 5 steps in x and y. A place at 0,0 counts
// as not set.
void StockModel::Gripped(int s, bool closed) {
  // Only a lowered hand takes or puts (the lift more than 1000 steps down).
  if (axes_[static_cast<size_t>(s == 1 ? 11 : 15)].position <= 1000) return;
  const double x = axes_[static_cast<size_t>(s == 1 ? 10 : 14)].position;
  const double y = axes_[static_cast<size_t>(s == 1 ? 9 : 13)].position;
  auto at = [&](const Settings::Point& p) { return (p.x != 0 || p.y != 0) && std::fabs(p.x - x) <= 5 && std::fabs(p.y - y) <= 5; };
  double& held = carried_[static_cast<size_t>(s)];
  if (closed == (held >= 0)) return;  // closing a full hand, opening an empty one
  // The vessel slot at this place: balances 3 and 4 and place 8 hold one vessel each (0 or -1
  // when empty), a turntable place the seat standing there.
  double* slot = nullptr;
  double fixed = 0;  // what stays at the place
  bool emptyIsZero = true;
  if (at(settings_.place7)) slot = &settings_.balance3;
  else if (at(settings_.place6)) slot = &settings_.balance4;
  else if (at(settings_.place8At)) {
    slot = &settings_.place8;
    emptyIsZero = false;
  }
  for (int t = 0; t < 2 && !slot; ++t)
    for (int k = 0; k < 8 && !slot; ++k)
      if (at(settings_.turntablePlaces[static_cast<size_t>(t)][static_cast<size_t>(k)])) {
        const int station = StationSeat(t + 1);
        // The places stay still while the table turns, so the seat at place k shifts with the seat
        // at the station: with seat 3 there, k = 2 finds seat 5 and k = 7 wraps round to seat 2.
        // With no seat at the station the table is taken as unturned.
        const int seat = station == 0 ? k + 1 : (station - 1 + k) % 8 + 1;
        slot = &Vessel(t + 1, seat);
        fixed = settings_.holders[static_cast<size_t>(t)][static_cast<size_t>(seat - 1)];
      }
  // Place 8 marks empty with -1, so a vessel of 0 g can still be picked up there.
  const double empty = emptyIsZero ? 0 : -1;
  if (slot) {
    // Taking leaves the holder behind: a seat of 250 g with an 80 g holder gives the hand 170 g
    // and keeps 80. Putting counts a negative slot as 0, so 120 g set on an empty place 8 makes
    // 120, not 119.
    if (closed) {
      if (*slot - fixed <= empty) return;
      held = *slot - fixed;
      *slot = fixed > 0 ? fixed : empty;
    } else {
      *slot = (*slot > 0 ? *slot : 0) + held;
      held = -1;
    }
    return;
  }
  auto& loose = settings_.loose;
  if (closed) {
    for (size_t i = 0; i < loose.size(); ++i)
      if (std::fabs(loose[i].x - x) <= 5 && std::fabs(loose[i].y - y) <= 5) {
        held = loose[i].grams;
        loose.erase(loose.begin() + static_cast<long>(i));
        return;
      }
    return;
  }
  // A vessel let go anywhere else stays there as a loose one, which a hand closing at that place
  // can take again.
  loose.push_back({x, y, held});
  held = -1;
}

// Fails only when the file cannot be opened; a record that cannot be read in full gives a default
// point.
bool StockModel::LoadPlaces(const std::string& path, Settings& settings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // MachinePositionRecord: four 32-bit values (least significant byte first) and 4 characters.
  auto point = [&](int record) {
    unsigned char r[20] = {};
    // A read past the end leaves the stream failed, and without this the seek for the next record
    // would fail as well.
    in.clear();
    // Records are 20 bytes and numbered from 1, so record 370 begins at byte 7380.
    in.seekg(static_cast<std::streamoff>(record - 1) * 20);
    if (!in.read(reinterpret_cast<char*>(r), 20)) return Settings::Point{};
    auto value = [&](int i) {
      const unsigned char* b = r + 4 * (i - 1);
      // The top byte is shifted as unsigned to keep clear of signed overflow, and the cast back
      // restores negatives: FE FF FF FF gives -2.
      return static_cast<double>(static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24));
    };
    return Settings::Point{value(1), value(2)};
  };
  settings.place6 = point(370);
  settings.place7 = point(371);
  settings.place8At = point(372);
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 8; ++k)
      settings.turntablePlaces[static_cast<size_t>(t)][static_cast<size_t>(k)] = point(361 + 8 * t + k);
  return true;
}

void StockModel::Publish(Simulator& sim) {
  for (int n = 1; n <= settings_.axes && n <= 21; ++n) {
    const Axis& a = axes_[static_cast<size_t>(n)];
    const int base = kStatusBase + 6 * (n - 1);
    sim.SetValue(base, a.busy ? 1 : 0);
    int home = a.position <= 0 ? 0 : 1;
    // A lift reports its state here instead: 0 or 2 at rest, 1 under way.
    if (n == 1 || n == 5) home = a.lift;
    sim.SetValue(base + 2, home);
    // The small addition keeps rounding in the summed steps from losing one: 99.9999999999 reads
    // 100, not 99.
    sim.SetValue(base + 4, static_cast<int32_t>(std::floor(a.travelled + 1e-9)));
  }
  // Balances 4, 3, 2, 1 with a little noise on each reading.
  for (int pair = 0; pair < 4; ++pair) {
    const int b = 4 - pair;
    // Each call draws four numbers from this sequence, so the same seed and the same calls give
    // the same noise.
    seed_ = seed_ * 1103515245u + 12345u;
    const double r = ((seed_ >> 8) % 2001) / 1000.0 - 1.0;  // -1 .. 1
    double w = Weight(b) + r * settings_.noise;
    // Balance 4 counts thousandths of a gram, the others hundredths: 12.34 g reads 12340 there and
    // 1234 elsewhere.
    const double unit = b == 4 ? 1000.0 : 100.0;
    const int32_t count = static_cast<int32_t>(std::llround(std::fabs(w) * unit));
    sim.SetValue(kBalances + 4 * pair, count);
    // The sign is a character code in an item of its own; a count of 0 always carries '+', even
    // when noise took the weight just below zero.
    sim.SetValue(kBalances + 4 * pair + 2, w < 0 && count != 0 ? '-' : '+');
  }
  sim.SetValue(kInputs, 250);
  sim.SetValue(kInputs + 2, 260);
  for (int i = 3; i <= 8; ++i) sim.SetValue(kInputs + 2 * (i - 1), 1);
}

// Returns true for a known option even when its value is bad, which only ok tells. It never sets
// ok to true, so the caller must do that beforehand. On return i stands at the last argument used.
bool StockModel::ParseArgument(int argc, char** argv, int& i, Settings& s, bool& ok) {
  const std::string a = argv[i];
  auto next = [&](std::string& out) {
    if (i + 1 >= argc) {
      ok = false;
      return false;
    }
    out = argv[++i];
    return true;
  };
  std::string v;
  // Fills a table of 2 rows of 10 in order: the 13th number goes to row 1, column 2. A short list
  // leaves the rest as it was, numbers beyond 20 are ignored, and text that is no number gives 0.
  auto list = [&](auto& table) {
    std::stringstream in(v);
    std::string item;
    size_t k = 0;
    while (std::getline(in, item, ',') && k < 20) {
      table[k / 10][k % 10] = static_cast<std::remove_reference_t<decltype(table[0][0])>>(std::atof(item.c_str()));
      ++k;
    }
  };
  if (a == "--seats") {
    if (next(v)) list(s.seats);
  } else if (a == "--vessels") {
    if (next(v)) list(s.vessels);
  } else if (a == "--holders") {
    if (next(v)) list(s.holders);
  } else if (a == "--drain-rate" || a == "--fill-rate" || a == "--noise" || a == "--carriage-seconds") {
    if (next(v)) {
      const double x = std::atof(v.c_str());
      (a == "--drain-rate" ? s.drainRate : a == "--fill-rate" ? s.fillRate : a == "--noise" ? s.noise : s.carriageSeconds) = x;
    }
  } else if (a == "--places") {
    if (next(v) && !LoadPlaces(v, s)) ok = false;
  } else if (a == "--vessel-at") {
    // X,Y,G: a vessel of G grams standing at a place.
    if (next(v)) {
      double x = 0, y = 0, g = 0;
      if (std::sscanf(v.c_str(), "%lf,%lf,%lf", &x, &y, &g) == 3)
        s.loose.push_back({x, y, g});
      else
        ok = false;
    }
  } else if (a == "--axes") {
    // At most 21 here, the number of axes that Publish reports.
    if (next(v)) s.axes = std::clamp(std::atoi(v.c_str()), 1, 21);
  } else if (a == "--stall") {
    if (next(v)) s.stallAxis = std::atoi(v.c_str());
  } else if (a == "--machine-state") {
    if (next(v)) s.stateFile = v;
  } else {
    return false;
  }
  return true;
}

const char* StockModel::Usage() {
  return "--model stock [--seats P1,..,P20] [--vessels G1,..,G20] [--drain-rate G] [--fill-rate G] "
         "[--noise G] [--carriage-seconds S] [--axes N] [--stall AXIS] [--places BBXYZ.222] [--vessel-at X,Y,G]... "
         "[--holders G1,..,G20] [--machine-state FILE]";
}

}  // namespace controllersim
