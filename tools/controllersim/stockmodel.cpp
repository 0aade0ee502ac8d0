#include "tools/controllersim/stockmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace controllersim {

namespace {
constexpr int kMoveBase = 716, kStatusBase = 208, kBalances = 184, kValves = 500, kGroup = 520;
constexpr int kInputs = 1500, kStopWord = 1646;
constexpr int kValveCount = 20;
}  // namespace

StockModel::StockModel(Simulator& sim) : StockModel(sim, Settings()) {}

StockModel::StockModel(Simulator& sim, Settings settings) : sim_(sim), settings_(settings) {
  settings_.axes = std::clamp(settings_.axes, 1, 25);
  Publish(sim_);
}

void StockModel::SetAxisPosition(int n, double position) {
  if (n < 1 || n > 25) return;
  Axis& a = axes_[static_cast<size_t>(n)];
  a = Axis{};
  a.position = a.start = std::clamp(position, 0.0, settings_.travelLimit);
  Publish(sim_);
}

void StockModel::OnWrite(Simulator& sim, int first, int words) {
  const double now = sim.Now();
  // A move block: four items at the axis's block.
  for (int n = 1; n <= settings_.axes; ++n) {
    const int base = kMoveBase + 8 * (n - 1);
    if (n == 1 || n == 5) {
      if (first == base && words == 2) {
        Axis& a = axes_[static_cast<size_t>(n)];
        const int32_t word = sim.Value(base);
        const int target = word == 1 ? 2 : word == 2 ? 0 : a.liftTarget;
        if (target != a.lift || a.lift == 1) {
          a.liftTarget = target;
          a.lift = 1;
          a.busy = true;
          a.liftArrive = now + settings_.carriageSeconds;
        }
      }
      if (first == base) continue;
    }
    if (first != base || words < 8) continue;
    Axis& a = axes_[static_cast<size_t>(n)];
    const int32_t dir = sim.Value(base), speed = sim.Value(base + 2), dist = sim.Value(base + 4);
    a.dir = dir == 1 ? 1 : -1;
    a.speed = speed > 0 ? speed : settings_.defaultSpeed;
    a.distance = dist > 0 ? dist : 0;
    a.travelled = 0;
    a.start = a.position;
    a.stopAfter = n == settings_.stallAxis ? a.distance * settings_.stallFraction : -1;
    a.busy = a.distance > 0;
  }
  for (int i = 1; i <= kValveCount; ++i) {
    const int reg = kValves + 2 * (i - 1);
    if (reg < first || reg >= first + words) continue;
    const int32_t v = sim.Value(reg);
    if (v <= 0) continue;
    const double seconds = v / (i <= 2 ? 1000.0 : 100.0);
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
  if (lift.lift != 2) return 0;
  const int seat = StationSeat(balance);
  if (seat == 0) return 0;
  return settings_.vessels[static_cast<size_t>(balance - 1)][static_cast<size_t>(seat - 1)];
}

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
      travelled = std::fabs(pos - a.start);
      a.busy = false;
    }
    a.travelled = travelled;
    a.position = pos;
  }
  // Valves: the drain valves empty the vessel at their turntable's station seat, the water
  // valves fill it, the group fills balance 4's vessel.
  for (int i = 1; i <= 6; ++i) {
    const double open = std::min(now, valveUntil_[static_cast<size_t>(i)]) - (now - dt);
    if (open <= 0) continue;
    const int t = (i == 1 || i == 3 || i == 4) ? 1 : 2;
    const int seat = StationSeat(t);
    if (seat == 0) continue;
    double& v = Vessel(t, seat);
    if (i <= 2)
      v = std::max(0.0, v - settings_.drainRate * std::min(open, dt));
    else
      v += settings_.fillRate * std::min(open, dt);
  }
  // Cold-water valves 7 and 8 fill the vessel at place 7, on balance 3.
  for (int i = 7; i <= 8; ++i) {
    const double open = std::min(now, valveUntil_[static_cast<size_t>(i)]) - (now - dt);
    if (open > 0) settings_.balance3 += settings_.fillRate * std::min(open, dt);
  }
  const double group = std::min(now, groupUntil_) - (now - dt);
  if (group > 0) settings_.balance4 += settings_.fillRate * std::min(group, dt);
  Publish(sim);
}

void StockModel::Publish(Simulator& sim) {
  for (int n = 1; n <= settings_.axes && n <= 21; ++n) {
    const Axis& a = axes_[static_cast<size_t>(n)];
    const int base = kStatusBase + 6 * (n - 1);
    sim.SetValue(base, a.busy ? 1 : 0);
    int home = a.position <= 0 ? 0 : 1;
    if (n == 1 || n == 5) home = a.lift;
    sim.SetValue(base + 2, home);
    sim.SetValue(base + 4, static_cast<int32_t>(std::floor(a.travelled + 1e-9)));
  }
  // Balances 4, 3, 2, 1 with a little noise on each reading.
  for (int pair = 0; pair < 4; ++pair) {
    const int b = 4 - pair;
    seed_ = seed_ * 1103515245u + 12345u;
    const double r = ((seed_ >> 8) % 2001) / 1000.0 - 1.0;  // -1 .. 1
    double w = Weight(b) + r * settings_.noise;
    const double unit = b == 4 ? 1000.0 : 100.0;
    const int32_t count = static_cast<int32_t>(std::llround(std::fabs(w) * unit));
    sim.SetValue(kBalances + 4 * pair, count);
    sim.SetValue(kBalances + 4 * pair + 2, w < 0 && count != 0 ? '-' : '+');
  }
  sim.SetValue(kInputs, 250);
  sim.SetValue(kInputs + 2, 260);
  for (int i = 3; i <= 8; ++i) sim.SetValue(kInputs + 2 * (i - 1), 1);
}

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
  } else if (a == "--drain-rate" || a == "--fill-rate" || a == "--noise" || a == "--carriage-seconds") {
    if (next(v)) {
      const double x = std::atof(v.c_str());
      (a == "--drain-rate" ? s.drainRate : a == "--fill-rate" ? s.fillRate : a == "--noise" ? s.noise : s.carriageSeconds) = x;
    }
  } else if (a == "--axes") {
    if (next(v)) s.axes = std::clamp(std::atoi(v.c_str()), 1, 21);
  } else if (a == "--stall") {
    if (next(v)) s.stallAxis = std::atoi(v.c_str());
  } else {
    return false;
  }
  return true;
}

const char* StockModel::Usage() {
  return "--model stock [--seats P1,..,P20] [--vessels G1,..,G20] [--drain-rate G] [--fill-rate G] "
         "[--noise G] [--carriage-seconds S] [--axes N] [--stall AXIS]";
}

}  // namespace controllersim
