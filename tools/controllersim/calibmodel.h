// Calibration model of the console's machine, on top of the controller simulator: carriages
// that go beyond (or fall short of) every move by a set number of counts, and drip valves that
// deliver a set weight per second of opening onto a balance. Plug it in instead of SimDevice:
//
//   controllersim::Simulator sim(clock);
//   auto dev = std::make_shared<controllersim::CalibDevice>(sim);
//   dev->SetAxisError(1, 7);          // axis 1 ends every move 7 counts too far
//   dev->SetDripRate(0, 2.5);         // every valve: 2.5 g per second open
//   serial::Plug(1, dev);
//   ... balance line: dev->Weight(1)
//
// Moves: when a move start command (bit 1111 / 1112 + 10(a-1)) arrives, the distance written
// before it is lengthened by the axis's error (an undershoot shortens it, not below 0), so
// the distance travelled that the console reads back is the distance sent plus the error.
// Homing is not affected: it runs to the home switch.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "common/controllerframe.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"

namespace controllersim {

class CalibDevice : public serial::Device {
 public:
  explicit CalibDevice(Simulator& sim) : sim_(sim) {
    sim_.SetFlowHook([this](int valve, double seconds) { Flow(valve, seconds); });
  }

  // Counts every move of axis a (1..4) ends beyond its target; negative: short of it.
  void SetAxisError(int a, double counts) {
    if (a >= 1 && a <= Simulator::kAxes) error_[static_cast<size_t>(a - 1)] = counts;
  }
  double AxisError(int a) const { return a >= 1 && a <= Simulator::kAxes ? error_[static_cast<size_t>(a - 1)] : 0; }

  // Grams a valve delivers per second open; valve 0 sets every valve without a rate of its own.
  void SetDripRate(int valve, double gramsPerSecond) {
    if (valve == 0) {
      defaultRate_ = gramsPerSecond;
    } else if (valve >= 1 && valve <= Simulator::kValves) {
      rate_[static_cast<size_t>(valve)] = gramsPerSecond;
      hasRate_[static_cast<size_t>(valve)] = true;
    }
  }
  // The balance (1 or 2) the drips fall onto.
  void SetDripBalance(int balance) { dripBalance_ = balance == 2 ? 2 : 1; }
  double Weight(int balance) const { return weight_[balance == 2 ? 1 : 0]; }
  void SetWeight(int balance, double grams) { weight_[balance == 2 ? 1 : 0] = grams; }

  // --- serial::Device ------------------------------------------------------------------
  int Open(const serial::LineSettings&, bool, bool) override {
    open_ = true;
    return 0;
  }
  void Close() override { open_ = false; }
  bool Write(std::string_view bytes) override {
    if (!open_) return false;
    inbox_.append(bytes);
    // Frames are handed over one by one, so a move start sees the distance written before it.
    for (;;) {
      const size_t etx = inbox_.find(controllerframe::ETX);
      if (etx == std::string::npos || inbox_.size() < etx + 3) break;
      std::string frame = inbox_.substr(0, etx + 3);
      inbox_.erase(0, etx + 3);
      BeforeFrame(frame);
      sim_.Receive(frame);
    }
    return true;
  }
  bool Read(std::string& append) override {
    if (!open_) return false;
    append += sim_.TakeOutput();
    return true;
  }
  // The replies take wire time only when the simulator paces its line (SetCharSeconds); else
  // they are there at once, as the test chose.
  bool Timed() const override { return sim_.CharSecondsOfLine() > 0; }

 private:
  static constexpr int kBitBase = 1024;  // address of bit 0

  void BeforeFrame(const std::string& frame) {
    const size_t stx = frame.find(controllerframe::STX);
    if (stx == std::string::npos || frame.size() < stx + 9) return;
    if (frame.compare(stx + 3, 2, "70") != 0) return;
    int address = 0;
    for (size_t i = stx + 5; i < stx + 9; ++i) {
      const char ch = frame[i];
      const int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
      if (d < 0) return;
      address = address * 16 + d;
    }
    const int bit = address - kBitBase;
    for (int a = 1; a <= Simulator::kAxes; ++a) {
      const int base = 1110 + 10 * (a - 1);
      if (bit != base + 1 && bit != base + 2) continue;
      const double e = error_[static_cast<size_t>(a - 1)];
      if (e == 0) return;
      const int reg = 4100 + 100 * (a - 1);
      const double d = sim_.Value(reg) + e;
      sim_.SetValue(reg, static_cast<int32_t>(std::lround(std::max(0.0, d))));
      return;
    }
  }

  void Flow(int valve, double seconds) {
    const size_t v = static_cast<size_t>(valve);
    const double rate = valve >= 1 && valve <= Simulator::kValves && hasRate_[v] ? rate_[v] : defaultRate_;
    weight_[static_cast<size_t>(dripBalance_ - 1)] += rate * seconds;
  }

  Simulator& sim_;
  bool open_ = false;
  std::string inbox_;
  std::array<double, Simulator::kAxes> error_{};
  std::array<double, Simulator::kValves + 1> rate_{};
  std::array<bool, Simulator::kValves + 1> hasRate_{};
  double defaultRate_ = 0;
  int dripBalance_ = 1;
  std::array<double, 2> weight_{};
};

}  // namespace controllersim
