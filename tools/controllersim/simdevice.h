// The simulator as a serial device: plug it in for a port number
// (serial::Plug(n, std::make_shared<controllersim::SimDevice>(sim))) and a
// program that opens that port talks to the simulated controller in-process.
#pragma once

#include <string>
#include <string_view>

#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"

namespace controllersim {

class SimDevice : public serial::Device {
 public:
  explicit SimDevice(Simulator& sim) : sim_(sim) {}
  int Open(const serial::LineSettings&, bool, bool) override {
    open_ = true;
    return 0;
  }
  void Close() override { open_ = false; }
  bool Write(std::string_view bytes) override {
    if (!open_) return false;
    sim_.Receive(bytes);
    return true;
  }
  bool Read(std::string& append) override {
    if (!open_) return false;
    append += sim_.TakeOutput();
    return true;
  }
  bool IsOpen() const { return open_; }

 private:
  Simulator& sim_;
  bool open_ = false;
};

}  // namespace controllersim
