/*
 * Simulates the dyeing machine in ticks: a register write sets a goal and passing time carries it
 * out. OnWrite turns a written block into a running move, a heating end time or a feeder cup;
 * Advance then moves the drives, works a cup when a stroke ends, and updates the temperatures.
 * Both finish in Publish, which copies the state back into the registers that are read. Pots, sets
 * and drives count from 1 as array indexes, and 0 stands for none.
 */
#include "tools/controllersim/dyeingmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace controllersim {

namespace {
constexpr int kItems = 1000, kStatus = 204, kMoves = 716, kPulses = 1200, kCommands = 1216;
int Carriage(int s) { return s == 1 ? 4 : 1; }
int FirstStroke(int s) { return s == 1 ? 5 : 2; }
int SecondStroke(int s) { return s == 1 ? 6 : 3; }
}  // namespace

DyeingModel::DyeingModel(Simulator& sim) : DyeingModel(sim, Settings()) {}

// The default layout applies only when no pot has a set. Assigning a single pot beforehand
// suppresses it, and the other pots then stay off the machine.
DyeingModel::DyeingModel(Simulator& sim, Settings settings) : sim_(sim), settings_(settings) {
  bool anyPot = false;
  for (int p = 1; p <= 8; ++p) anyPot = anyPot || settings_.setOf[static_cast<size_t>(p)] != 0;
  if (!anyPot) {
    // The prepared machine: pots 1..4 on set 1, 5..8 on set 2, pot g of a set faced from
    // carriage 20000 g - 1000 to 20000 g + 7000.
    for (int p = 1; p <= 8; ++p) {
      // Pot 6 gives g = 2, so it is faced from 39000 to 47000 on set 2.
      const int g = (p - 1) % 4 + 1;
      settings_.setOf[static_cast<size_t>(p)] = p <= 4 ? 1 : 2;
      settings_.carriageRange[static_cast<size_t>(p)] = {20000.0 * g - 1000, 20000.0 * g + 7000};
    }
  }
  // The temperatures must be filled before Publish, which puts readings into the registers ahead
  // of the first tick.
  temps_.fill(settings_.ambient);
  Publish(sim_);
}

// Publishes at once, unlike SetTemperature and SetCarrying, whose values reach the registers with
// the next Publish.
void DyeingModel::SetCall(int p, int word) {
  if (p >= 1 && p <= 8) calls_[static_cast<size_t>(p)] = word;
  Publish(sim_);
}

int DyeingModel::CupsIn(int p) const {
  int n = 0;
  for (const auto& [key, v] : cups_) n += std::get<0>(key) == p ? v : 0;
  return n;
}

// Both range ends count as in front. Where ranges of one set overlap, the lowest pot number wins.
int DyeingModel::PotInFront(int s) const {
  const double x = drives_[static_cast<size_t>(Carriage(s))].position;
  for (int p = 1; p <= 8; ++p) {
    if (settings_.setOf[static_cast<size_t>(p)] != s) continue;
    const auto& r = settings_.carriageRange[static_cast<size_t>(p)];
    if (x >= r.first && x <= r.second) return p;
  }
  return 0;
}

void DyeingModel::Stroke(int s, bool put) {
  const int p = PotInFront(s);
  bool& carrying = carrying_[static_cast<size_t>(s)];
  if (put) {
    if (!carrying || !settings_.putIn) return;
    carrying = false;
    if (p == 0) return;  // nothing in front: the cup is dropped
    // Positions are rounded to whole steps so that they can serve as an exact map key: pot 1 with
    // the carriage at 20000 and its drive at 1500.4 gives (1, 20000, 1500). A take finds the cup
    // only if both drives round to the same steps again.
    const auto key = std::make_tuple(p, std::lround(drives_[static_cast<size_t>(Carriage(s))].position),
                                     std::lround(drives_[static_cast<size_t>(p + 6)].position));
    cups_[key] = 1;
    return;
  }
  if (carrying || !settings_.takeOut || p == 0) return;
  const auto key = std::make_tuple(p, std::lround(drives_[static_cast<size_t>(Carriage(s))].position),
                                   std::lround(drives_[static_cast<size_t>(p + 6)].position));
  auto it = cups_.find(key);
  if (it == cups_.end()) return;
  cups_.erase(it);
  carrying = true;
}

void DyeingModel::OnWrite(Simulator& sim, int first, int words) {
  const double now = sim.Now();
  for (int n = 1; n <= 14; ++n) {
    const int base = kMoves + 8 * (n - 1);
    // A move starts only if the write begins at the drive's own first register and covers all
    // eight.
    if (first != base || words < 8) continue;
    Drive& d = drives_[static_cast<size_t>(n)];
    const int32_t dir = sim.Value(base), speed = sim.Value(base + 2), dist = sim.Value(base + 4);
    d.dir = dir == 1 ? 1 : -1;
    d.speed = speed > 0 ? speed : settings_.defaultSpeed;
    d.distance = dist > 0 ? dist : 0;
    d.travelled = 0;
    // Positions are computed from start, so a move written to a busy drive replaces the old one
    // from where the drive stands.
    d.start = d.position;
    d.busy = d.distance > 0;
  }
  for (int p = 1; p <= 8; ++p) {
    const int pulse = kPulses + 2 * (p - 1);
    // A pulse register may lie anywhere in the written block, so one write can heat several pots.
    if (pulse >= first && pulse < first + words) {
      const int32_t v = sim.Value(pulse);
      // A value of 25 written at time 100 heats until 102.5. A new pulse replaces the old end
      // time, while zero leaves a running pulse alone.
      if (v > 0) heatUntil_[static_cast<size_t>(p)] = now + v / 10.0;
    }
    const int command = kCommands + 6 * (p - 1);
    if (command == first && words >= 6 && settings_.feeder && sim.Value(command) == 1 &&
        sim.Value(command + 2) == 1 && sim.Value(command + 4) == 1) {
      const int s = settings_.setOf[static_cast<size_t>(p)];
      // The set is checked first because it indexes the arrays that follow. The carriage must also
      // have left position 0.
      if (s >= 1 && s <= 2 && drives_[static_cast<size_t>(Carriage(s))].position > 0 && !carrying_[static_cast<size_t>(s)] &&
          settings_.feederCups > 0) {
        carrying_[static_cast<size_t>(s)] = true;
        --settings_.feederCups;
      }
    }
  }
  Publish(sim);
}

void DyeingModel::Advance(Simulator& sim, double now, double dt) {
  for (int n = 1; n <= 14; ++n) {
    Drive& d = drives_[static_cast<size_t>(n)];
    if (!d.busy) continue;
    double limit = d.distance;
    // With a fraction of 0.5, a move of 1000 steps ends after 500.
    if (n == settings_.stallDrive) limit = std::min(limit, d.distance * settings_.stallFraction);
    double travelled = d.travelled + d.speed * dt;
    bool ended = false;
    if (travelled >= limit) {
      travelled = limit;
      ended = true;
    }
    double pos = d.start + d.dir * travelled;
    // A move down then ends at 50, so the home word stays 1.
    const double floor = n == settings_.noHomeDrive ? 50.0 : 0.0;
    if (pos <= floor || pos >= settings_.travelLimit) {
      pos = std::clamp(pos, floor, settings_.travelLimit);
      // Counts the steps really made: 1000 down from 300 ends at 0 with 300 travelled.
      travelled = std::fabs(pos - d.start);
      ended = true;
    }
    d.travelled = travelled;
    d.position = pos;
    if (ended) {
      d.busy = false;
      // A stroke drive that reached its stroke works the cup.
      if (d.dir == 1 && d.position > 0)
        for (int s = 1; s <= 2; ++s) {
          if (n == FirstStroke(s)) Stroke(s, true);
          if (n == SecondStroke(s)) Stroke(s, false);
        }
    }
  }
  if (settings_.handCup > 0)
    for (int s = 1; s <= 2; ++s) Hand(s, now);
  for (int p = 1; p <= 8; ++p) {
    const size_t i = static_cast<size_t>(p);
    // The part of the tick that the pulse covers, negative once it is over. A tick from 10.0 to
    // 10.5 with a pulse ending at 10.2 heats for 0.2 seconds.
    const double heat = std::min(now, heatUntil_[i]) - (now - dt);
    if (heat > 0) {
      const double h = std::min(heat, dt);
      temps_[i] += settings_.heatRate * h;
      heated_[i] += h;
    }
    // Cooling also runs in heated ticks. The cap at 1 makes a very long tick land on ambient
    // instead of passing it.
    temps_[i] += (settings_.ambient - temps_[i]) * std::min(1.0, settings_.coolRate * dt);
  }
  Publish(sim);
}

void DyeingModel::Hand(int s, double now) {
  const size_t k = static_cast<size_t>(s);
  const int p = PotInFront(s);
  const auto idle = [this](int n) { return !drives_[static_cast<size_t>(n)].busy; };
  const bool waiting = p > 0 && !carrying_[k] && idle(Carriage(s)) && idle(FirstStroke(s)) && idle(SecondStroke(s)) &&
                       idle(p + 6);
  // Any interruption restarts the full wait; -1 marks that no wait is running.
  if (!waiting) {
    waitingSince_[k] = -1;
    return;
  }
  if (waitingSince_[k] < 0) waitingSince_[k] = now;
  if (now - waitingSince_[k] >= settings_.handCup) {
    carrying_[k] = true;
    waitingSince_[k] = -1;
  }
}

void DyeingModel::Publish(Simulator& sim) {
  for (int p = 1; p <= 8; ++p) {
    // The unsigned arithmetic wraps, and the fixed seed makes the noise repeat for the same
    // sequence of Publish calls.
    seed_ = seed_ * 1103515245u + 12345u;
    // Maps the remainder 0..2000 to -1..1.
    const double r = ((seed_ >> 8) % 2001) / 1000.0 - 1.0;
    sim.SetValue(kItems + 2 * (p - 1), static_cast<int32_t>(std::lround((temps_[static_cast<size_t>(p)] + r * settings_.noise) * 10)));
    sim.SetValue(kItems + 2 * (p + 7), calls_[static_cast<size_t>(p)]);
  }
  for (int s = 1; s <= 2; ++s) {
    const int at = kItems + 2 * (16 + 4 * (s - 1));
    const int carrying = carrying_[static_cast<size_t>(s)] ? 1 : 0;
    int front = 0;
    const int p = PotInFront(s);
    if (p > 0)
      front = cups_.count(std::make_tuple(p, std::lround(drives_[static_cast<size_t>(Carriage(s))].position),
                                          std::lround(drives_[static_cast<size_t>(p + 6)].position)))
                  ? 1
                  : 0;
    sim.SetValue(at, carrying);
    sim.SetValue(at + 2, carrying);
    sim.SetValue(at + 4, front);
    sim.SetValue(at + 6, carrying);
  }
  for (int n = 1; n <= 14; ++n) {
    const Drive& d = drives_[static_cast<size_t>(n)];
    const int base = kStatus + 6 * (n - 1);
    sim.SetValue(base, d.busy ? 1 : 0);
    sim.SetValue(base + 2, d.position <= 0 ? 0 : 1);
    // Partial steps are not counted; the small addition keeps rounding error from turning 1000
    // into 999.
    sim.SetValue(base + 4, static_cast<int32_t>(std::floor(d.travelled + 1e-9)));
  }
}

// Returns true when the argument belongs to this model, even if its value is bad. ok is only ever
// cleared here, so the caller must set it to true first.
bool DyeingModel::ParseArgument(int argc, char** argv, int& i, Settings& s, bool& ok) {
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
  if (a == "--pot-range") {
    // P,SET,LOW,HIGH: pot P on carriage set SET, faced from carriage LOW to HIGH.
    if (!next(v)) return true;
    std::stringstream in(v);
    std::string item;
    std::vector<double> x;
    while (std::getline(in, item, ',')) x.push_back(std::atof(item.c_str()));
    // Anything but four values yields pot 0, which the range check rejects.
    const int p = x.size() == 4 ? static_cast<int>(x[0]) : 0;
    if (p < 1 || p > 8) {
      ok = false;
      return true;
    }
    s.setOf[static_cast<size_t>(p)] = static_cast<int>(x[1]);
    s.carriageRange[static_cast<size_t>(p)] = {x[2], x[3]};
  } else if (a == "--heat-rate" || a == "--cool-rate" || a == "--ambient") {
    if (next(v)) (a == "--heat-rate" ? s.heatRate : a == "--cool-rate" ? s.coolRate : s.ambient) = std::atof(v.c_str());
  } else if (a == "--hand-cup") {
    if (next(v)) s.handCup = std::atof(v.c_str());
  } else if (a == "--stall-drive") {
    if (next(v)) s.stallDrive = std::atoi(v.c_str());
  } else if (a == "--no-home-drive") {
    if (next(v)) s.noHomeDrive = std::atoi(v.c_str());
  } else {
    return false;
  }
  return true;
}

const char* DyeingModel::Usage() {
  return "--model dyeing [--pot-range P,SET,LOW,HIGH]... [--heat-rate C] [--cool-rate R] [--ambient C] "
         "[--stall-drive N] [--no-home-drive N] [--hand-cup SECONDS]";
}

}  // namespace controllersim
