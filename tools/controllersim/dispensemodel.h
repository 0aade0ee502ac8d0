// Dispensing model for the controller simulator: an open drip valve adds weight to the balance
// whose carriage stands over it, at a chosen rate with a little noise; a water pipe adds water
// to its own balance (pipes 121..124 balance 1, 125..128 balance 2); a dry bottle adds nothing.
// The weights are what the simulated balances report.
//
// A drip valve of the machine as it is built gives what the standard drip bottle gives
// (standardBottle): not a fixed rate, but the bottle's amount for the time the valve has been
// open in this opening, from 0.01 g in 0.01 s to 40.6 g in 10 s (the bottle's calibration
// table), and 4.06 g a second for longer openings. The console's calibration of that bottle
// holds the same amounts at the same times, so a drip asked for gives what was asked.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "tools/controllersim/controllersim.h"

namespace controllersim {

class DispenseModel {
 public:
  explicit DispenseModel(Simulator& sim) : sim_(sim) {
    sim_.SetFlowHook([this](int valve, double seconds) { Flow(valve, seconds); });
  }
  ~DispenseModel() { sim_.SetFlowHook(nullptr); }
  DispenseModel(const DispenseModel&) = delete;
  DispenseModel& operator=(const DispenseModel&) = delete;

  // Grams per second of a valve (default: drip valves dripRate, pipes pipeRate).
  void SetRate(int valve, double gramsPerSecond) { rate_[valve] = gramsPerSecond; }
  void SetDry(int valve, bool dry) { dry_[valve] = dry; }
  double dripRate = 0.5;
  double pipeRate = 20;
  // Drip valves without a rate of their own give the standard drip bottle's amounts.
  bool standardBottle = false;

  // Valve-open times (s) of the standard drip bottle's calibration steps and the grams it
  // gives at each, largest first.
  static constexpr double kBottleTimes[30] = {10,   7.5,  5,    3.5,  2,    1.5,  1,    0.8,  0.6,  0.4,
                                              0.35, 0.3,  0.25, 0.2,  0.18, 0.16, 0.14, 0.13, 0.12, 0.11,
                                              0.10, 0.09, 0.08, 0.07, 0.06, 0.05, 0.04, 0.03, 0.02, 0.01};
  static constexpr double kBottleGrams[30] = {40.6, 30,   19.55, 13.5, 7.6,  5.61, 3.7,  2.92, 2.14, 1.4,
                                              1.2,  1.01, 0.82,  0.63, 0.55, 0.48, 0.4,  0.37, 0.33, 0.29,
                                              0.25, 0.21, 0.18,  0.15, 0.12, 0.09, 0.06, 0.04, 0.02, 0.01};
  // Grams the standard drip bottle has given after `seconds` of one opening.
  static double StandardBottleGrams(double seconds) {
    if (seconds <= 0) return 0;
    if (seconds >= kBottleTimes[0]) return seconds * kBottleGrams[0] / kBottleTimes[0];
    if (seconds <= kBottleTimes[29]) return seconds * kBottleGrams[29] / kBottleTimes[29];
    int i = 1;
    while (kBottleTimes[i] > seconds) ++i;   // kBottleTimes[i] <= seconds < kBottleTimes[i - 1]
    const double f = (seconds - kBottleTimes[i]) / (kBottleTimes[i - 1] - kBottleTimes[i]);
    return kBottleGrams[i] + f * (kBottleGrams[i - 1] - kBottleGrams[i]);
  }
  double noise = 0.02;   // relative, each flow step drawn in +-noise

  // Where a balance's carriage stands (axis positions) when it is over drip valve n, and how
  // far off (cup offsets included) it may stand and still catch the drops.
  void SetSpot(int valve, int balance, double x, double y) { spots_[{valve, balance}] = {x, y}; }
  double reach = 250;

  double Weight(int balance) const { return weight_[balance & 3]; }
  void SetWeight(int balance, double grams) { weight_[balance & 3] = grams; }
  void Add(int balance, double grams) { weight_[balance & 3] += grams; }
  // Grams valve n delivered into balance b since the start.
  double Delivered(int balance, int valve) const {
    auto it = delivered_.find({valve, balance});
    return it == delivered_.end() ? 0 : it->second;
  }
  // Sets the tally, for a model taken up from another process's copy of the machine.
  void SetDelivered(int balance, int valve, double grams) { delivered_[{valve, balance}] = grams; }

  // An operator at the machine, for a simulator that runs on its own: a cup of cupGrams goes on
  // balance b when its carriage has come to rest at the cup place (Y axis at y) and stood there
  // cupDelay seconds; once the carriage has been away and comes back to rest there, the cup is
  // taken off with what was dispensed into it. The operator also answers the console's call
  // (its alarm: the alarm time it writes to D7006, which the controller's timer runs down):
  // a balance at rest at its cup place whose cup was taken off there gets a new one cupDelay
  // after a call that came since, so a console started again mid-run that asks for a cup where
  // the old one was taken off gets it.
  // Call Tend regularly with the clock in seconds.
  void SetCupPlace(int balance, double y) { cup_[balance & 3].place = y; cup_[balance & 3].tended = true; }
  double cupGrams = 30;
  double cupDelay = 3;
  double cupPlaceTolerance = 30;
  bool CupOn(int balance) const { return cup_[balance & 3].on; }
  void Tend(double now) {
    if (sim_.Word(kAlarmTime) != 0) {
      sim_.SetWord(kAlarmTime, 0);
      for (int b = 1; b <= 2; ++b) cup_[b].calledAt = now;
    }
    for (int b = 1; b <= 2; ++b) {
      Cup& c = cup_[b];
      if (!c.tended) continue;
      const AxisState& x = sim_.Axis(2 * b - 1);
      const AxisState& y = sim_.Axis(2 * b);
      const bool there = std::fabs(y.position - c.place) <= cupPlaceTolerance;
      const bool moving = x.mode != AxisState::Idle || y.mode != AxisState::Idle ||
                          x.position != c.lastX || y.position != c.lastY;
      c.lastX = x.position;
      c.lastY = y.position;
      if (moving || !there) {
        if (c.on && !there) c.away = true;
        c.restSince = -1;
        c.acted = false;
        continue;
      }
      if (c.restSince < 0) c.restSince = now;
      // Called while at rest with no cup on (after the cup was taken off, or with none there):
      // a cup goes on cupDelay after the call.
      if (c.acted && !c.on && c.calledAt > c.actedAt && now - c.calledAt >= cupDelay) {
        weight_[b] += cupGrams;
        c.on = true;
        c.away = false;
        c.actedAt = now;
        c.calledAt = -1;
        continue;
      }
      // At rest at the cup place since restSince: act once per stay.
      if (c.acted || now - c.restSince < cupDelay) continue;
      c.acted = true;
      c.actedAt = now;
      if (!c.on) {
        weight_[b] += cupGrams;
        c.on = true;
        c.away = false;
      } else if (c.away) {
        weight_[b] = 0;
        c.on = false;
      }
    }
  }

  // The balances' weights, what each valve delivered into each balance and the cups, as text
  // ("weight B G", "delivered V B G", "cup B ON AWAY ACTED"), and the model taken up from it:
  // for a simulator started again on the machine it left.
  std::string StateText() const {
    std::ostringstream out;
    out.precision(17);
    for (int b = 1; b <= 2; ++b) {
      out << "weight " << b << " " << weight_[b] << "\n";
      const Cup& c = cup_[b];
      out << "cup " << b << " " << c.on << " " << c.away << " " << c.acted << "\n";
    }
    for (const auto& [key, grams] : delivered_) out << "delivered " << key.first << " " << key.second << " " << grams << "\n";
    return out.str();
  }
  void TakeState(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string what;
      int b = 0, v = 0;
      double g = 0;
      if (!(f >> what)) continue;
      if (what == "weight" && f >> b >> g && b >= 1 && b <= 2 && std::isfinite(g)) {
        weight_[b] = g;
      } else if (what == "cup" && f >> b && b >= 1 && b <= 2) {
        Cup& c = cup_[b];
        int on = 0, away = 0, acted = 0;
        if (f >> on >> away >> acted) {
          c.on = on != 0;
          c.away = away != 0;
          c.acted = acted != 0;
        }
      } else if (what == "delivered" && f >> v >> b >> g && std::isfinite(g)) {
        delivered_[{v, b}] = g;
      }
    }
  }

  // The balance under valve n now (0: none, the drops are lost).
  int BalanceUnder(int valve) const {
    if (valve >= 121 && valve <= 124) return 1;
    if (valve >= 125 && valve <= 128) return 2;
    for (int b = 1; b <= 2; ++b) {
      auto it = spots_.find({valve, b});
      if (it == spots_.end()) continue;
      const double x = sim_.Axis(2 * b - 1).position, y = sim_.Axis(2 * b).position;
      if (std::fabs(x - it->second[0]) <= reach && std::fabs(y - it->second[1]) <= reach) return b;
    }
    return 0;
  }

 private:
  void Flow(int valve, double seconds) {
    if (dry_[valve]) return;
    const int b = BalanceUnder(valve);
    if (b == 0) return;
    auto r = rate_.find(valve);
    double rate = r != rate_.end() ? r->second : (valve > 120 ? pipeRate : dripRate);
    seed_ = seed_ * 1103515245u + 12345u;
    const double u = ((seed_ >> 8) & 0xFFFF) / 65535.0 * 2 - 1;
    double grams = rate * seconds * (1 + noise * u);
    if (standardBottle && r == rate_.end() && valve <= 120) {
      // Where in its opening the valve is: the time written to its register, less what is
      // left of it (the opening ends with this step when the valve is shut now).
      const double total = sim_.Value(kValveTimeBase + 2 * (valve - 1)) / 100.0;
      const double end = std::max(seconds, total - sim_.ValveSecondsLeft(valve));
      grams = (StandardBottleGrams(end) - StandardBottleGrams(end - seconds)) * (1 + noise * u);
    }
    weight_[b] += grams;
    delivered_[{valve, b}] += grams;
  }

  struct Cup {
    bool tended = false;    // the operator looks after this balance
    double place = 0;
    bool on = false;        // a cup stands on the balance
    bool away = false;      // the carriage left the cup place since the cup went on
    double lastX = -1, lastY = -1;
    double restSince = -1;  // clock when the carriage came to rest at the cup place; -1 not there
    bool acted = false;     // the operator already acted during this stay
    double actedAt = -1;    // clock of the operator's last act
    double calledAt = -1;   // clock of the console's last call (alarm) not yet answered
  };

  static constexpr int kAlarmTime = 7006;   // the alarm time the console writes before its alarm
  static constexpr int kValveTimeBase = 2100;  // valve n's open time, hundredths, at 2100 + 2(n-1)
  Simulator& sim_;
  std::array<Cup, 4> cup_{};
  std::map<int, double> rate_;
  std::map<int, bool> dry_;
  std::map<std::pair<int, int>, std::array<double, 2>> spots_;
  std::map<std::pair<int, int>, double> delivered_;
  std::array<double, 4> weight_{};
  uint32_t seed_ = 2024;
};

}  // namespace controllersim
