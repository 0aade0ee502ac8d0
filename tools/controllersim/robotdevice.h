// A balance line of the robot model as a serial device: plug it in for the balance's port
// number and the robot program reads the model's weight lines in-process.
#pragma once
#include <string>
#include <string_view>

#include "platform/serial/serial.h"
#include "tools/controllersim/robotmodel.h"

namespace controllersim {

class RobotBalanceDevice : public serial::Device {
 public:
  RobotBalanceDevice(RobotModel& model, int balance) : model_(model), balance_(balance) {}
  int Open(const serial::LineSettings&, bool, bool) override {
    open_ = true;
    return 0;
  }
  void Close() override { open_ = false; }
  bool Write(std::string_view) override { return open_; }
  bool Read(std::string& append) override {
    if (!open_) return false;
    append += model_.TakeLine(balance_);
    return true;
  }

 private:
  RobotModel& model_;
  int balance_;
  bool open_ = false;
};

}  // namespace controllersim
