/*
 * Simulates a dosing machine whose interface is a set of 16-bit registers. Register writes reach
 * OnWrite, which turns them into axis moves, output end times and weight resets. Advance carries
 * those through each time step, moving water between tanks and buckets and axes along their
 * travel. Both end their register work with Publish, which copies the state back for the
 * controller to read. settings_ is more than configuration: its weights, rinse water and pipe
 * positions are live state that changes as the simulation runs.
 */
#include "tools/controllersim/productionmodel.h"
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
// These are the addresses of item 1, so item k is found by adding a stride times (k - 1).
constexpr int kStatus = 212, kMove = 708, kStop = 500, kAlarm = 556, kSigns = 206, kWeights = 196;
constexpr int kAux4 = 300;
// Except for kInputs, these bases lie one below item 1 and the item number is added directly:
// output A1 is D901, while input word 13 is 233 + 13 - 1 = D245.
constexpr int kCommands = 702, kCalibration = 699, kInputs = 233, kOutputsA = 900, kOutputsB = 400;
bool Within(int reg, int first, int words) { return reg >= first && reg < first + words; }
}  // namespace

ProductionModel::ProductionModel(Simulator& sim) : ProductionModel(sim, Settings()) {}

// The saved state is loaded over the given settings, so a stored weight wins over one passed in.
// Loading comes before Publish so that the first registers read already show the restored machine.
ProductionModel::ProductionModel(Simulator& sim, Settings settings) : sim_(sim), settings_(settings) {
  settings_.balances = std::clamp(settings_.balances, 0, settings_.twoUnit ? 3 : 5);
  LoadState();
  Publish(sim_);
}

// "axis K POSITION", "weight B GRAMS" and "rinse M GRAMS" lines; a line that does not read
// leaves that part as the settings give it.
void ProductionModel::LoadState() {
  if (settings_.stateFile.empty()) return;
  std::error_code ec;
  // The error_code form keeps a failure from throwing. If the file then cannot be opened, the loop
  // reads no lines and the settings stand.
  std::filesystem::create_directories(std::filesystem::path(settings_.stateFile).parent_path(), ec);
  std::ifstream in(settings_.stateFile);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string what;
    int k = 0;
    double v = 0;
    if (!(f >> what >> k >> v) || !std::isfinite(v)) continue;
    // The clamp keeps an axis inside the present travel even if the file was written with a longer
    // one: 45000 becomes 40000 at the default limit.
    if (what == "axis" && k >= 1 && k <= 7) axes_[static_cast<size_t>(k)].position = std::clamp(v, 0.0, settings_.travelLimit);
    if (what == "weight" && k >= 1 && k <= 5) settings_.weights[static_cast<size_t>(k)] = v;
    if (what == "rinse" && k >= 1 && k <= 2) settings_.rinseWater[static_cast<size_t>(k)] = v;
  }
}

// Written through a scratch file and a rename, so that a simulator killed meanwhile leaves the
// last whole state; only when it changed, at most every quarter second.
void ProductionModel::SaveState(double now) {
  // savedAt_ starts at -1, which lets the first save through at once. A change skipped by the time
  // limit is not lost, since Advance calls again on every step.
  if (settings_.stateFile.empty() || (savedAt_ >= 0 && now - savedAt_ < 0.25)) return;
  savedAt_ = now;
  std::ostringstream out;
  // The default six significant digits would round a tank weight such as 180000.4 g to 180000.
  out.precision(10);
  for (int k = 1; k <= 7; ++k) out << "axis " << k << " " << axes_[static_cast<size_t>(k)].position << "\n";
  for (int b = 1; b <= 5; ++b) out << "weight " << b << " " << settings_.weights[static_cast<size_t>(b)] << "\n";
  for (int m = 1; m <= 2; ++m) out << "rinse " << m << " " << settings_.rinseWater[static_cast<size_t>(m)] << "\n";
  SaveStateText(settings_.stateFile, out.str(), saved_);
}

void ProductionModel::SetWeight(int balance, double grams) {
  if (balance < 1 || balance > 5) return;
  settings_.weights[static_cast<size_t>(balance)] = grams;
  Publish(sim_);
}

// An unknown balance gives 0, which a caller cannot tell from an empty one.
double ProductionModel::Weight(int balance) const {
  return balance >= 1 && balance <= 5 ? settings_.weights[static_cast<size_t>(balance)] : 0;
}

// Bit number and word number are the same, so bit 0 stays unused. No code clears a bit, so a word
// set here stays manual for the life of the model.
void ProductionModel::SetInput(int word, int value) {
  if (word < 1 || word > 24) return;
  manualInputs_ |= 1u << word;
  sim_.SetWord(kInputs + word - 1, static_cast<uint16_t>(value));
}

void ProductionModel::SetAxisPosition(int k, double position) {
  if (k < 1 || k > 7) return;
  // Replacing the whole Axis drops any running move and sets dir to 0, which Publish accepts as
  // not having moved back towards the origin.
  axes_[static_cast<size_t>(k)] = Axis{};
  axes_[static_cast<size_t>(k)].position = std::clamp(position, 0.0, settings_.travelLimit);
  Publish(sim_);
}

// Any table letter other than 'A' is looked up as B.
bool ProductionModel::OutputOn(char table, int k) const {
  const double now = sim_.Now();
  if (table == 'A') return k >= 1 && k <= 44 && untilA_[static_cast<size_t>(k)] > now;
  return k >= 1 && k <= 29 && untilB_[static_cast<size_t>(k)] > now;
}

// These counts bound the loops over axes and outputs, so on the two-unit machine a move written
// for axis 5 starts nothing.
int ProductionModel::Axes() const { return settings_.twoUnit ? 4 : 7; }
int ProductionModel::OutputsA() const { return settings_.twoUnit ? 15 : 44; }
int ProductionModel::OutputsB() const { return settings_.twoUnit ? 14 : 29; }

// Expects the registers to hold the new values already: first and words only say which were
// touched, and the values are read back through sim.Word.
void ProductionModel::OnWrite(Simulator& sim, int first, int words) {
  const double now = sim.Now();
  for (int k = 1; k <= Axes(); ++k) {
    const int base = kMove + 4 * (k - 1);
    // A move counts only when the write covers both ends of its four-word block, for axis 2 D712
    // to D715, so a partial write cannot start one.
    if (!Within(base, first, words) || !Within(base + 3, first, words)) continue;
    Axis& a = axes_[static_cast<size_t>(k)];
    const int dir = sim.Word(base), speed = sim.Word(base + 1), distance = sim.Word(base + 2);
    // A move written during another replaces it and is measured from where the axis stands now.
    a.start = a.position;
    a.travelled = 0;
    if (dir == 0 && distance == 0) {
      a.busy = false;  // four zeros: stop where it stands
      a.distance = 0;
      continue;
    }
    // Every direction value other than 1 runs towards the origin.
    a.dir = dir == 1 ? 1 : -1;
    a.speed = speed > 0 ? speed : settings_.defaultSpeed;
    a.distance = distance;
    a.busy = distance > 0;
  }
  if (Within(kAux4, first, words)) aux4_ = sim.Word(kAux4);
  // The two-unit machine's D500 is a handshake: a 1 stops the axes and every output once.
  if (settings_.twoUnit && Within(kStop, first, words) && sim.Word(kStop) == 1) {
    // This acts once per write. Advance does not test the stop word on this machine, so a later
    // move runs even while D500 still holds 1.
    for (auto& a : axes_) a.busy = false;
    untilA_.fill(0);
    untilB_.fill(0);
  }
  if (Within(kAlarm, first, words))
    alarms_.push_back({sim.Word(kAlarm), sim.Word(kAlarm + 1), sim.Word(kAlarm + 2)});
  for (int j = 1; j <= 5; ++j) {
    if (Within(kCommands + j, first, words)) {
      const int v = sim.Word(kCommands + j);
      commands_.push_back({kCommands + j, v, now});
      // There is no separate tare offset: zeroing discards the simulated contents. After it, tank
      // 1 on balance 3 has no water for A13 until it is filled again.
      if (v == 5) settings_.weights[static_cast<size_t>(j)] = 0;
    }
    if (Within(kCalibration + j, first, words) && sim.Word(kCalibration + j) == 5) {
      calibrations_.push_back(j);
      calibratingUntil_[static_cast<size_t>(j)] = now + settings_.calibrationSeconds;
    }
  }
  for (int k = 1; k <= OutputsA(); ++k) {
    if (!Within(kOutputsA + k, first, words)) continue;
    // The same value lasts ten times longer above A12: 250 means 2.5 s on A1 but 25 s on A13.
    const double seconds = sim.Word(kOutputsA + k) / (k <= 12 ? 100.0 : 10.0);
    untilA_[static_cast<size_t>(k)] = seconds > 0 ? now + seconds : 0;
    fromA_[static_cast<size_t>(k)] = now;
    outputs_.push_back({'A', k, seconds, now});
  }
  for (int k = 1; k <= OutputsB(); ++k) {
    if (!Within(kOutputsB + k, first, words)) continue;
    const double seconds = sim.Word(kOutputsB + k) / 10.0;
    untilB_[static_cast<size_t>(k)] = seconds > 0 ? now + seconds : 0;
    outputs_.push_back({'B', k, seconds, now});
  }
  // Publishing here makes an axis read busy right after the write, without waiting for the next
  // Advance.
  Publish(sim);
}

std::array<ProductionModel::Settings::Pipe, 13> ProductionModel::Settings::StartPipes() {
  // The start data's field: hole h of the 13 x 13 grid (down each column) at X = 1000 c,
  // Y = 1000 r; the park positions 170.. lie 800 steps beyond the field's first or last row.
  auto park = [](int h, bool below) {
    // Holes count down each column: hole 27 gives c = 26 / 13 + 1 = 3 and r = 26 % 13 + 1 = 1, so
    // its lower park position is X 3000, Y 200.
    const int c = (h - 1) / 13 + 1, r = (h - 1) % 13 + 1;
    return Pipe{true, 1000.0 * c, below ? 200.0 : 1000.0 * r + 800};
  };
  // Entries left untouched are not present. Entry 0 stays empty because held_ uses 0 for no pipe.
  std::array<Pipe, 13> p{};
  p[1] = park(1, true);      // position 170
  p[2] = park(27, true);     // 171
  p[3] = park(13, false);    // 173
  p[4] = park(39, false);    // 174
  p[5] = park(157, true);    // 176
  p[6] = park(131, true);    // 177
  p[7] = park(143, false);   // 180
  p[8] = park(169, false);   // 179
  p[9] = park(66, true);     // 172
  return p;
}

void ProductionModel::MovePipes() {
  const double x = axes_[6].position, y = axes_[5].position, z = axes_[7].position, reach = settings_.pipeReach;
  auto near = [&](const Settings::Pipe& p) { return p.present && std::fabs(p.x - x) <= reach && std::fabs(p.y - y) <= reach; };
  // Release is checked before gripping, so a lowered head that slides off one pipe can take hold
  // of another in the same call.
  if (held_ > 0) {
    Settings::Pipe& p = settings_.pipes[static_cast<size_t>(held_)];
    if (z <= 0) {
      p.x = x;  // lifted: the pipe goes along
      p.y = y;
    } else if (!near(p)) {
      held_ = 0;  // lowered and moved away: the pipe stays where it was set down
    }
  }
  // Where several pipes are within reach, the lowest number wins.
  if (held_ == 0 && z > 0)
    for (int k = 1; k <= 12; ++k)
      if (near(settings_.pipes[static_cast<size_t>(k)])) {
        held_ = k;
        break;
      }
}

// Only the position counts, so an axis passing through 995 to 1005 reports station 1 even while it
// is moving.
int ProductionModel::Station() const {
  const double p = axes_[1].position;
  for (int m = 1; m <= 2; ++m)
    if (std::fabs(p - settings_.stations[static_cast<size_t>(m)]) <= 5) return m;
  return 0;
}

// Overlaps the output's on-time with the step from now - dt to now. A valve opened at 10.0 for
// 0.25 s gives 10.25 - 10.2 = 0.05 s in the 0.1 s step ending at 10.3; an output that is off gives
// 0.
double ProductionModel::OpenA(int k, double now, double dt) const {
  const size_t i = static_cast<size_t>(k);
  return std::max(0.0, std::min(now, untilA_[i]) - std::max(now - dt, fromA_[i]));
}

// Liquids flow first, using the axis positions from the end of the previous step; the axes move
// afterwards.
void ProductionModel::Advance(Simulator& sim, double now, double dt) {
  const bool stopped = !settings_.twoUnit && sim.Word(kStop) == 1;
  auto& w = settings_.weights;
  const int station = Station();
  auto on = [&](char table, int k) { return table == 'A' ? untilA_[static_cast<size_t>(k)] > now : untilB_[static_cast<size_t>(k)] > now; };
  // A stop holds back the metering valves but not their timers, so pouring time that passes during
  // a stop is not made up.
  if (station > 0 && !stopped)
    for (int k = 1; k <= 12; ++k)
      if (k != settings_.dryValve) w[static_cast<size_t>(station)] += settings_.valveRate[static_cast<size_t>(k)] * OpenA(k, now, dt);
  // Water: tank 1 feeds A13 (into the bucket at the station) and fills by A15; tank 2 by A42.
  if (on('A', 15)) w[3] += settings_.tankFillRate * dt;
  if (on('A', 42)) w[5] += settings_.tankFillRate * dt;
  if (station > 0) {
    // The bucket not being dosed: station 1 gives balance 2, station 2 gives balance 1.
    const size_t b = static_cast<size_t>(3 - station);
    if (OpenA(13, now, dt) > 0 && w[3] > 0) {
      // Limiting the pour to what the tank holds keeps this step from taking it below zero, and
      // the bucket gains exactly what the tank loses.
      const double g = std::min(w[3], settings_.waterRate * OpenA(13, now, dt));
      w[3] -= g;
      w[b] += g;
    }
    w[b] += settings_.rinseRate * OpenA(14, now, dt);
    if (on('B', 13) && axes_[2].position > 0) w[b] = std::max(0.0, w[b] - settings_.pumpRate * dt);
  }
  // The spare pipes' fill outputs: pipe 9 by B27, pipe 10 by B28, into the bucket under it.
  for (int s = 9; s <= 10; ++s) {
    if (!on('B', s == 9 ? 27 : 28) || w[5] <= 0) continue;
    const double g = std::min(w[5], settings_.rinseFillRate * dt);
    w[5] -= g;
    const Settings::Pipe& p = settings_.pipes[static_cast<size_t>(s)];
    for (int b = 1; b <= 2; ++b) {
      const Settings::Pipe& at = settings_.bucketAt[static_cast<size_t>(b)];
      if (p.present && std::fabs(p.x - at.x) <= settings_.pipeReach && std::fabs(p.y - at.y) <= settings_.pipeReach) {
        settings_.rinseWater[static_cast<size_t>(b)] += g;
        break;
      }
    }
  }
  for (int b = 1; b <= 2; ++b) {
    double& water = settings_.rinseWater[static_cast<size_t>(b)];
    if (on('B', 14 + b)) water = std::max(0.0, water - settings_.drainRate * dt);
  }
  auto input = [&](int word, bool v) {
    if (!(manualInputs_ & (1u << word))) sim.SetWord(kInputs + word - 1, v ? 1 : 0);
  };
  if (settings_.twoUnit) {
    // The two-unit machine's elements 10..14 stand at the registers of lundr's words 10..14.
    input(10, w[3] >= settings_.tankFull);
    input(14, station > 0);
  } else {
    input(23, w[3] >= settings_.tankFull);
    input(24, w[5] >= settings_.tankFull);
    input(14, station > 0);
    input(15, settings_.rinseWater[1] >= settings_.levelFull);
    input(16, settings_.rinseWater[2] >= settings_.levelFull);
  }
  for (int k = 1; k <= Axes(); ++k) {
    Axis& a = axes_[static_cast<size_t>(k)];
    // A stopped axis keeps its busy flag and its progress, so the move resumes when the stop word
    // clears.
    if (!a.busy || stopped) continue;
    double limit = a.distance;
    if (k == settings_.stallAxis) limit = a.distance / 2;
    double travelled = std::min(a.travelled + a.speed * dt, limit);
    double pos = a.start + a.dir * travelled;
    if (pos <= 0 || pos >= settings_.travelLimit) {
      // The origin switch and the far end stop the axis.
      pos = std::clamp(pos, 0.0, settings_.travelLimit);
      // The step count is cut to the distance really covered: 1500 steps down from 1000 ends at 0
      // with 1000 travelled.
      travelled = std::fabs(pos - a.start);
      a.busy = false;
    }
    if (travelled >= limit) a.busy = false;
    a.travelled = travelled;
    a.position = pos;
  }
  if (!settings_.twoUnit) {
    // Must follow the axis loop, because it needs the new head position, and precede input 13,
    // which depends on held_.
    MovePipes();
    input(13, !settings_.noPress && held_ > 0 && axes_[7].position >= settings_.pressDepth);
  }
  Publish(sim);
  SaveState(now);
}

void ProductionModel::Publish(Simulator& sim) {
  for (int k = 1; k <= Axes(); ++k) {
    const Axis& a = axes_[static_cast<size_t>(k)];
    const int base = kStatus + 3 * (k - 1);
    sim.SetWord(base, a.busy ? 1 : 0);
    // The arm's stops are reached moving out from the origin: an axis that stopped after a move
    // back towards the origin (the homing's approach) is off the cam's notches until it has
    // found the origin itself.
    const bool onCam = k == 4 && aux4_ == 1 && !a.busy && a.dir >= 0 && a.position <= settings_.axis4Zone;
    // Here 0 means the switch is closed. The axis named by noOrigin reads 1 even at position 0.
    sim.SetWord(base + 1, (a.position <= 0 || onCam) && k != settings_.noOrigin ? 0 : 1);
    // The cap stops a long move from wrapping round in the 16-bit word.
    sim.SetWord(base + 2, static_cast<uint16_t>(std::lround(std::min(a.travelled, 65535.0))));
  }
  for (int i = 1; i <= (settings_.twoUnit ? 3 : 5); ++i) {
    const double w = settings_.weights[static_cast<size_t>(i)];
    const bool on = i <= settings_.balances && !settings_.noValidSign && !(settings_.signless & (1 << i));
    sim.SetWord(kSigns + i - 1, static_cast<uint16_t>(on ? (w < 0 ? 45 : 43) : 0));
    // 123.4 g reads 1234 on balance 1 but 12340 on balance 3.
    const double scale = i == 3 || i == 5 ? 100.0 : 10.0;
    double noisy = w;
    const bool calibrating = sim.Now() < calibratingUntil_[static_cast<size_t>(i)];
    if (i <= 2 || i == settings_.restlessBalance || calibrating) {
      // The fixed starting seed makes the noise repeat from run to run for the same sequence of
      // calls. Unsigned overflow wraps by definition.
      seed_ = seed_ * 1103515245u + 12345u;
      const double spread = i == settings_.restlessBalance || calibrating ? 50 : settings_.noise;
      // The remainder 0..2000 maps to -1..1: 1500 gives 0.5, or 25 g at a spread of 50. Only the
      // local copy is disturbed, never the stored weight.
      noisy += (static_cast<double>((seed_ >> 8) % 2001) / 1000.0 - 1.0) * spread;
    }
    sim.SetValue(kWeights + 2 * (i - 1), static_cast<int32_t>(std::lround(std::fabs(noisy) * scale)));
  }
}

// Returns false only for an option it does not know. A missing or out-of-range value returns true
// with ok set to false; ok is never set to true here, so the caller must do that first. i is left
// on the last word consumed.
bool ProductionModel::ParseArgument(int argc, char** argv, int& i, Settings& s, bool& ok) {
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
  if (a == "--two-unit") {
    s.twoUnit = true;
  } else if (a == "--balances") {
    // The limit here is 5 whatever the machine, since --two-unit may still follow; the constructor
    // lowers it to 3.
    if (next(v)) s.balances = std::clamp(std::atoi(v.c_str()), 0, 5);
  } else if (a == "--weight") {
    std::string w;
    if (next(v) && next(w)) {
      const int b = std::atoi(v.c_str());
      // atoi gives 0 for text that is not a number, so this range check rejects that too.
      if (b < 1 || b > 5) ok = false;
      else s.weights[static_cast<size_t>(b)] = std::atof(w.c_str());
    }
  } else if (a == "--travel") {
    if (next(v)) s.travelLimit = std::atof(v.c_str());
  } else if (a == "--no-sign") {
    s.noValidSign = true;
  } else if (a == "--noise") {
    if (next(v)) s.noise = std::atof(v.c_str());
  } else if (a == "--dry-valve") {
    // Fault numbers are not range-checked: one that matches no item simply has no effect.
    if (next(v)) s.dryValve = std::atoi(v.c_str());
  } else if (a == "--restless-balance") {
    if (next(v)) s.restlessBalance = std::atoi(v.c_str());
  } else if (a == "--no-origin") {
    if (next(v)) s.noOrigin = std::atoi(v.c_str());
  } else if (a == "--no-press") {
    s.noPress = true;
  } else if (a == "--pipe") {
    std::string x, y;
    if (next(v) && next(x) && next(y)) {
      const int k = std::atoi(v.c_str());
      if (k < 1 || k > 12) ok = false;
      else s.pipes[static_cast<size_t>(k)] = {true, std::atof(x.c_str()), std::atof(y.c_str())};
    }
  } else if (a == "--valve-rate") {
    std::string g;
    if (next(v) && next(g)) {
      const int k = std::atoi(v.c_str());
      if (k < 1 || k > 12) ok = false;
      else s.valveRate[static_cast<size_t>(k)] = std::atof(g.c_str());
    }
  } else if (a == "--stall-axis") {
    if (next(v)) s.stallAxis = std::atoi(v.c_str());
  } else if (a == "--machine-state") {
    if (next(v)) s.stateFile = v;
  } else {
    return false;
  }
  return true;
}

const char* ProductionModel::Usage() {
  return "[--two-unit] [--balances N] [--weight B GRAMS]... [--travel STEPS] [--no-sign] [--stall-axis K] [--dry-valve K] "
         "[--restless-balance B] [--no-origin K] [--no-press] [--pipe K X Y]... [--valve-rate K G/S]... "
         "[--machine-state FILE]";
}

}  // namespace controllersim
