// A valve bench for the calibration tool, on top of the controller simulator: writing register
// 410 makes the output last selected through register 500 deliver for that many hundredths of a
// second into a balance on a second line. The amount follows the shot time after a dead time
// and the fill level of the bottle; the balance sends "ST,+00012.34  g" lines, "US,..." while
// the delivered liquid settles. Faults: a silent controller, a dry valve, a silent balance.
//
//   controllersim::Simulator sim(clock);
//   controllersim::ValveBench bench(sim, clock);
//   serial::Plug(1, bench.Controller());
//   serial::Plug(2, bench.Balance());
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"

namespace controllersim {

class ValveBench {
 public:
  using ClockFn = std::function<double()>;   // seconds
  ValveBench(Simulator& sim, ClockFn clock) : sim_(sim), clock_(std::move(clock)) {
    controller_ = std::make_shared<ControllerLine>(*this);
    balance_ = std::make_shared<BalanceLine>(*this);
  }

  // Grams per second of an open valve, the dead time before liquid flows, and the fill factor
  // of the bottle (1 full; lower levels deliver less).
  double rate = 2.0, deadTime = 0.01, fill = 1.0;
  // How long the reading moves after the liquid arrived.
  double settle = 0.4;
  bool silentController = false, dryValve = false, silentBalance = false;

  std::shared_ptr<serial::Device> Controller() { return controller_; }
  std::shared_ptr<serial::Device> Balance() { return balance_; }
  double Weight() const { return weight_; }
  void SetWeight(double g) { weight_ = g; }
  int SelectedOutput() const { return selected_; }
  int Shots() const { return shots_; }
  double LastShotSeconds() const { return lastShot_; }

  // The balance line as it is sent now (without CR LF).
  std::string Line() {
    Update();
    char line[40];
    std::snprintf(line, sizeof line, "%s,%+09.2f  g", clock_() < stableFrom_ ? "US" : "ST", weight_);
    return line;
  }
  // Takes in the requests the controller received since the last call and lets delivered
  // liquid arrive; the lines' readers and the simulator program call it.
  void Update() {
    const auto& r = sim_.Requests();
    for (; seen_ < r.size(); ++seen_) Request(r[seen_]);
    if (pending_ != 0 && clock_() >= pendingAt_) {
      weight_ += std::round(pending_ * 100) / 100;
      pending_ = 0;
    }
  }

  // Grams a shot of `seconds` delivers.
  double Amount(double seconds) const {
    if (dryValve) return 0;
    return rate * std::max(0.0, seconds - deadTime) * fill;
  }

 private:
  struct ControllerLine : serial::Device {
    explicit ControllerLine(ValveBench& b) : bench(b) {}
    ValveBench& bench;
    bool open = false;
    int Open(const serial::LineSettings&, bool, bool) override {
      open = true;
      return 0;
    }
    void Close() override { open = false; }
    bool Write(std::string_view bytes) override {
      if (!open) return false;
      if (bench.silentController) return true;
      bench.sim_.Receive(bytes);
      bench.Update();
      return true;
    }
    bool Read(std::string& append) override {
      if (!open) return false;
      bench.Update();
      append += bench.sim_.TakeOutput();
      return true;
    }
    // Replies come at once unless the bench's simulator paces its line.
    bool Timed() const override { return bench.sim_.CharSecondsOfLine() > 0; }
  };
  struct BalanceLine : serial::Device {
    explicit BalanceLine(ValveBench& b) : bench(b) {}
    ValveBench& bench;
    bool open = false;
    double lastLine = -1;
    int Open(const serial::LineSettings&, bool, bool) override {
      open = true;
      lastLine = bench.clock_();
      return 0;
    }
    void Close() override { open = false; }
    bool Write(std::string_view) override { return open; }
    bool Read(std::string& append) override {
      if (!open) return false;
      bench.Update();
      const double now = bench.clock_();
      if (bench.silentBalance) {
        lastLine = now;
        return true;
      }
      // Ten lines a second.
      while (now - lastLine >= 0.1) {
        lastLine += 0.1;
        append += bench.Line() + "\r\n";
      }
      return true;
    }
  };

  // Watches the writes of registers 500 (output selection) and 410 (timed shot).
  void Request(const std::string& frame) {
    if (frame.size() < 19 || frame[0] != '\x02' || frame.compare(3, 2, "61") != 0) return;
    const std::string address = frame.substr(5, 4);
    const std::string data = frame.substr(11, 8);
    auto value = [&] {
      long v = 0;
      for (int k = 3; k >= 0; --k) v = v * 256 + std::stol(data.substr(static_cast<size_t>(2 * k), 2), nullptr, 16);
      return v;
    };
    if (address == "1FE8") {   // register 500
      const long v = value();
      const int byte = static_cast<int>(v / 256), mask = static_cast<int>(v % 256);
      selected_ = 0;
      for (int p = 1; p <= 8; ++p)
        if (mask == (1 << (8 - p))) selected_ = (byte - 1) * 8 + p;
    } else if (address == "1F34" && selected_ > 0) {   // register 410
      const double seconds = value() / 100.0;
      ++shots_;
      lastShot_ = seconds;
      const double now = clock_();
      pendingAt_ = now + seconds;
      pending_ += Amount(seconds);
      stableFrom_ = std::max(stableFrom_, now + seconds + settle);
      if (seconds > 0) stableFrom_ = std::max(stableFrom_, now + 0.05);
    }
  }
  Simulator& sim_;
  ClockFn clock_;
  std::shared_ptr<ControllerLine> controller_;
  std::shared_ptr<BalanceLine> balance_;
  double weight_ = 0, pending_ = 0, pendingAt_ = 0, stableFrom_ = 0, lastShot_ = 0;
  int selected_ = 0, shots_ = 0;
  size_t seen_ = 0;
};

}  // namespace controllersim
