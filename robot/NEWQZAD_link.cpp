// NEWQZAD: the machine tables with their defaults and the one exchange with the controller.
#include "common/controllerframe.h"
#include "platform/text/text.h"
#include "robot/NEWQZAD.h"
#include "robot/plcne.h"
#include "robot/robotlink.h"

namespace plcne = robot::plcne;

void NEWQZAD::ptptpt() {
  static const int16_t kBits[] = {1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 0, 1111, 1112};
  for (int i = 0; i <= 12; ++i) RobotBitTable[static_cast<size_t>(i)] = kBits[i];
  for (int k = 1; k <= 18; ++k) RobotReadRegisterTable[static_cast<size_t>(k)] = static_cast<int16_t>(3100 + 2 * (k - 1));
  static const int16_t kRegs[] = {4100, 4102, 4104, 4106, 4108, 4110, 4112, 4114, 4118};
  for (int i = 0; i <= 8; ++i) RobotAxisRegisterTable[static_cast<size_t>(21 + i)] = kRegs[i];
  ST(0) = 0;
  ST(3) = 1000;
  ST(4) = 1;
  ST(5) = 1;
  ST(12) = 1;
  ST(23) = 1;
  ST(24) = 1;
  ST(32) = 100;
  ST(39) = 1;
  for (int b = 0; b <= 1; ++b) {
    const int c = 20 * b;
    ST(51 + c) = static_cast<int16_t>(701 + 100 * b);
    for (int w = 0; w <= 4; ++w) {
      ST(52 + c + w) = static_cast<int16_t>(791 + 100 * b + w);
      ST(58 + c + w) = static_cast<int16_t>(6000 + 10 * b + 2 * w);
    }
    ST(57 + c) = static_cast<int16_t>(5000 + 2 * b);
  }
  static const int16_t kLimit[] = {4800, 4800, 2000, 2000, 1800, 1800, 1800, 1800};
  static const int16_t kGroup[] = {3, 47, 27, 71, 37, 81, 17, 61};
  for (int n = 1; n <= 8; ++n) {
    Ax(n, 1) = kLimit[n - 1];
    Ax(n, 4) = kGroup[n - 1];
    Ax(n, 15) = n == 1 ? 15 : 0;
    Ax(n, 6) = 1;
    Ax(n, 7) = 1;
    Ax(n, 16) = -1;
  }
}

void NEWQZAD::PLCPPPb2(const std::string& command, int16_t address, int16_t count, std::string& data) {
  if ((command != "51" && command != "61" && command != "70" && command != "71") || address <= 0) return;
  // One frame on the link at a time: an exchange asked for while another waits for its
  // reply (a click handled during that wait) is sent when the link is free again.
  if (exchangeDepth_ > 0) {
    std::string copy = data;
    deferred_.push_back([this, command, address, count, copy]() mutable { PLCPPPb2(command, address, count, copy); });
    data = "-99";
    return;
  }
  ++exchangeDepth_;
  const bool ok = robotlink::Exchange(MSComm1, command, address, count, data);
  --exchangeDepth_;
  lastExchangeOk_ = ok;
  if (!ok) readBackDue_ = true;
  // A failed exchange says in words that the controller does not answer, or that its line is
  // lost (the device went away; it is opened again on its schedule); once it answers again the
  // words go, and the failure mark "< PLC ? >" stays: it tells that an exchange was lost.
  const std::string silent = controllerframe::SilentLineText(MSComm1.CommPort());
  const std::string lost = controllerframe::LostLineText(MSComm1.CommPort());
  if (!ok) {
    Label4[2].SetCaption(MSComm1.LineLost() ? lost : silent);
  } else if (Label4[2].Caption() == silent || Label4[2].Caption() == lost) {
    Label4[2].SetCaption("< PLC ? >");
  }
  RunDeferred();
}

void NEWQZAD::RunDeferred() {
  while (exchangeDepth_ == 0 && !deferred_.empty()) {
    auto next = std::move(deferred_.front());
    deferred_.erase(deferred_.begin());
    next();
  }
}

void NEWQZAD::BitCommand(const char* command, int16_t bit) {
  std::string data;
  PLCPPPb2(command, bit, 0, data);
}

void NEWQZAD::WriteValues(int16_t reg, int16_t n) {
  std::string data;
  plcne::ConvertValues(0, n, std::span<int32_t>(RobotWriteBuffer).subspan(1), data, 32);
  PLCPPPb2("61", reg, n, data);
}

bool NEWQZAD::ReadValues(int16_t reg, int16_t n) {
  std::string data;
  PLCPPPb2("51", reg, n, data);
  plcne::ConvertValues(1, n, std::span<int32_t>(RobotReadBuffer).subspan(1), data, 32);
  return data != "-99";
}
