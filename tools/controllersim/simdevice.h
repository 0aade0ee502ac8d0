// The simulator as a serial device: plug it in for a port number
// (serial::Plug(n, std::make_shared<controllersim::SimDevice>(sim))) and a
// program that opens that port talks to the simulated controller in-process. A paced device
// gives the simulator the wire time of the line settings the port is opened with, so replies
// come at the line's real speed on the simulator's clock; unpaced (the default, for fast
// tests) they are there at once. Setting `gone` pulls the device out (reads and writes fail as a
// lost line, opening fails) until it is cleared.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"

namespace controllersim {

class SimDevice : public serial::Device {
 public:
  explicit SimDevice(Simulator& sim, bool paced = false) : sim_(sim), paced_(paced) {}
  int Open(const serial::LineSettings& line, bool, bool) override {
    if (gone) return serial::kInvalidPortNumber;
    if (paced_) sim_.SetCharSeconds(CharSeconds(line.baud, line.parity, line.dataBits, line.stopBits));
    open_ = true;
    return 0;
  }
  void Close() override { open_ = false; }
  bool Write(std::string_view bytes) override {
    if (!open_ || gone) return false;
    sim_.Receive(bytes);
    return true;
  }
  bool Read(std::string& append) override {
    if (!open_ || gone) return false;
    append += sim_.TakeOutput();
    return true;
  }
  bool Lost() const override { return gone; }
  bool IsOpen() const { return open_; }
  std::atomic<bool> gone{false};
  bool Timed() const override { return paced_; }
  // The adapter the simulator hands its characters over as (the test's choice, so known here).
  double HandOverSeconds() const override { return paced_ ? sim_.AdapterSeconds() : 0; }

 private:
  Simulator& sim_;
  bool paced_ = false;
  bool open_ = false;
};

}  // namespace controllersim
