#include "tools/controllersim/robotmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace controllersim {

namespace {
constexpr int kMoveBlock = 4100, kCount = 3100, kStatus = 3102;
constexpr int kHoming = 1100, kForward = 1101, kBackward = 1102;
constexpr int kDripRegister[3] = {0, 5000, 5002};
constexpr int kDripBit[3] = {0, 701, 801};
constexpr int kPipeRegister[3] = {0, 6000, 6010};
constexpr int kPipeBit[3] = {0, 791, 891};
}  // namespace

RobotModel::RobotModel(Simulator& sim) : sim_(sim) {
  for (int b = 1; b <= 2; ++b) pipeRates_[{b, 91}] = 1;
  sim_.SetModel(this);
  Publish();
}

RobotModel::~RobotModel() { sim_.SetModel(nullptr); }

void RobotModel::OnBit(Simulator&, int bit, bool set) {
  if (bit == 1109 && operatorOn) {
    if (set) {
      if (operatorStage_ == 4) SetWeight(1, 0);
      operatorStage_ = 1;
      operatorStamp_ = now_;
    } else {
      operatorStage_ = 0;
    }
  }
  if (set) return;  // the machine acts on "70"
  for (int n = 1; n <= 8; ++n) {
    const int off = 100 * (n - 1);
    if (bit == kHoming + off) StartHoming(n);
    if (bit == kForward + off) StartMove(n, +1);
    if (bit == kBackward + off) StartMove(n, -1);
  }
  for (int b = 1; b <= 2; ++b) {
    if (bit >= kDripBit[b] && bit < kDripBit[b] + 90) {
      const int32_t hundredths = sim_.Value(kDripRegister[b]);
      Timed& t = drips_[{b, bit - kDripBit[b]}];
      t.reg = kDripRegister[b];
      ++openings_;
      if (hundredths > 0) t.until = now_ + hundredths / 100.0;
      else sim_.SetValue(kDripRegister[b], 0);
    }
    if (bit >= kPipeBit[b] && bit < kPipeBit[b] + 5) {
      const int w = bit - kPipeBit[b];
      const int reg = kPipeRegister[b] + 2 * w;
      const int32_t hundredths = sim_.Value(reg);
      Timed& t = pipes_[{b, 90 + w}];
      t.reg = reg;
      ++openings_;
      if (hundredths > 0) t.until = now_ + hundredths / 100.0;
    }
  }
  Publish();
}

void RobotModel::OnWrite(Simulator&, int first, int words) {
  // 0 written into the register of a running valve or pipe stops it.
  for (auto* valves : {&drips_, &pipes_})
    for (auto& [key, t] : *valves)
      if (t.until >= 0 && t.reg >= first && t.reg < first + words && sim_.Value(t.reg) == 0) t.until = -1;
}

void RobotModel::StartMove(int n, int dir) {
  Axis& a = axes_[Slot(n)];
  const int off = 100 * (n - 1);
  const int32_t dist = sim_.Value(kMoveBlock + off);
  const int32_t speed = sim_.Value(kMoveBlock + off + 2);
  int error = 0;
  auto e = errors_.find(n);
  if (e != errors_.end() && e->second) error = e->second(dir, dist);
  a.start = a.position;
  a.travelled = 0;
  a.length = std::max(0, dist + error);
  a.dir = dir;
  a.speed = (speed > 0 ? speed : defaultSpeed) * speedFactor;
  a.mode = a.length > 0 ? 1 : 0;
}

void RobotModel::StartHoming(int n) {
  Axis& a = axes_[Slot(n)];
  a.start = a.position;
  a.travelled = 0;
  a.length = a.position;
  a.dir = -1;
  a.speed = homingSpeed * speedFactor;
  a.mode = a.position > 0 ? 2 : 0;
  if (a.mode == 0) a.position = 0;
}

double RobotModel::Noisy(double grams) {
  seed_ = seed_ * 1103515245u + 12345u;
  const double u = ((seed_ >> 8) & 0xFFFF) / 65535.0 * 2 - 1;
  return grams * (1 + noise * u);
}

void RobotModel::SetWeight(int balance, double grams) {
  weight_[balance & 3] = grams;
  changed_[balance & 3] = now_;
}

void RobotModel::Flow(int balance, double grams, double now) {
  weight_[balance & 3] += grams;
  changed_[balance & 3] = now;
}

void RobotModel::Advance(Simulator&, double now, double dt) {
  for (Axis& a : axes_) {
    if (a.mode == 0) continue;
    a.travelled = std::min(a.length, a.travelled + a.speed * dt);
    a.position = std::max(0.0, a.start + a.dir * a.travelled);
    if (a.travelled >= a.length || (a.mode == 2 && a.position <= 0)) {
      if (a.mode == 2) a.position = 0;
      a.mode = 0;
    }
  }
  auto run = [&](std::map<std::pair<int, int>, Timed>& valves, bool pipes) {
    for (auto& [key, t] : valves) {
      if (t.until < 0) continue;
      const double from = now_, to = std::min(now, t.until);
      if (to > from) {
        const auto [b, ch] = key;
        bool dry;
        double rate;
        if (pipes) {
          auto r = pipeRates_.find(key);
          rate = r != pipeRates_.end() ? r->second : pipeRate;
          dry = dryPipe_[key];
        } else {
          rate = dripRate;
          dry = dry_[{b, ch + 1}];
        }
        if (!dry) {
          const double g = Noisy(rate * (to - from));
          Flow(b, g, to);
          if (!pipes) dripped_[{b, ch + 1}] += g;
        }
      }
      if (now >= t.until) {
        t.until = -1;
        sim_.SetValue(t.reg, 0);
      }
    }
  };
  run(drips_, false);
  run(pipes_, true);
  if (operatorStage_ >= 1 && operatorStage_ <= 3 && now - operatorStamp_ >= operatorDelay) {
    if (operatorStage_ == 1) Flow(1, cupGrams, now);
    if (operatorStage_ == 2) Flow(1, dyeGrams, now);
    if (operatorStage_ == 3) sim_.SetValue(4118, 1);
    ++operatorStage_;
    operatorStamp_ = now;
  }
  now_ = now;
  Publish();
}

void RobotModel::Publish() {
  for (int n = 1; n <= 8; ++n) {
    const Axis& a = axes_[Slot(n)];
    sim_.SetValue(kCount + 4 * (n - 1), static_cast<int32_t>(std::floor(a.travelled + 1e-9)));
    sim_.SetValue(kStatus + 4 * (n - 1), a.mode != 0 ? 2 : (a.position <= 0 ? 0 : 1));
  }
}

bool RobotModel::Stable(int balance) const {
  return !restless_[balance & 3] && now_ - changed_[balance & 3] >= settleSeconds;
}

double RobotModel::Dripped(int balance, int seat) const {
  auto it = dripped_.find({balance, seat});
  return it == dripped_.end() ? 0 : it->second;
}

std::string RobotModel::Line(double grams, bool stable) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s,%+09.3f  g\r\n", stable ? "ST" : "US", grams);
  return buf;
}

std::string RobotModel::TakeLine(int balance) {
  sim_.Advance();
  const int b = balance & 3;
  if (silent_[b] || now_ - lastLine_[b] < lineInterval) return {};
  lastLine_[b] = now_;
  return Line(weight_[b], Stable(b));
}

}  // namespace controllersim
