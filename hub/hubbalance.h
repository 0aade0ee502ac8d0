// The hub's balance link: the recipe screen's balance port MSComm3, read once per tick of its
// 1 ms timer Timer1; the ring of the last readings and its stability colour; the net-weight
// label; the automatic take-over into the goods-weight box; and the hand-back watch Timer5
// that reopens the port when the device-table tool hadr has handed the table back.
//
// The reading, tare and colour live in the hub's globals (HubBalanceReading, HubBalanceTare,
// HubBalanceState); the weighing dialogs read them from there.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

namespace hubbalance {

// Longest wait for a reply, as the other balance reads wait; after it the tick counts the
// reading as unstable and ends.
inline constexpr int kReplyTimeoutMs = 1000;
// How long after starting hadr the watch begins to look at the hand-back slot.
inline constexpr double kHandBackDelaySeconds = 3;
inline constexpr int16_t kHandBackRecord = 100;
inline constexpr const char* kDeviceToolCommand = "c:\\veskexe\\HADR.exe P";

// Ring places used: below 3 becomes 3, above 5 becomes 5.
int16_t ClampStabilityWindow(int v);
// Take-over threshold: below 0 becomes 0, above 200 becomes 200.
float ClampAutoAccept(float v);

// The screen's controls the link works on.
struct Screen {
  forms::Timer* Timer1 = nullptr;       // reading timer
  forms::Timer* Timer5 = nullptr;       // hand-back watch
  forms::Label* NetLabel = nullptr;     // Label12(8)
  forms::TextBox* GoodsWeightBox = nullptr;   // Text1(5)
  // The screen's leave-box processing of the goods-weight box.
  std::function<void()> LeaveGoodsWeight;
};

// The screen's take-over settings, read on every tick.
struct Feed {
  int16_t BalanceFeedMode = -1;      // 0 or more: the balance may fill the goods-weight box
  float AutoAcceptThreshold = 0;     // net weight above which a stable reading is taken over
  int16_t BalanceFeedFlag = 0;       // 1 while the goods-weight box may be filled
  int16_t BalanceHold = 0;           // 1 suspends the filling
};

class Link {
 public:
  serial::Port MSComm3;
  // Reading rule of device entry 1.
  int16_t ReplyLength = 0;
  std::string ValueMarker;
  int16_t ValueOffset = 0;
  int16_t ValueLength = 0;
  std::string ReadingFormat = "######0";
  int16_t StabilityWindow = 3;
  std::array<float, 100> ReadingRing{};   // places 1..99
  int16_t RingPosition = 0;
  int16_t PortErrorFlag = 0;
  float DeviceToolStart = 0;

  Screen screen;
  // Where the tick reads the take-over settings (the screen's members).
  std::function<Feed()> feed;

  // Closes the port and stops Timer1; with s != 0 reopens it from device entry 1 and starts
  // Timer1 at 1 ms. Failures only set PortErrorFlag (and the hub's balance-unusable mark).
  void ppzz(int16_t s);
  // One reading (Timer1 tick).
  void Timer1_Timer();
  // Starts the device-table tool: blanks hand-back slot 100, arms Timer5, closes the port.
  void StartDeviceTool();
  // Hand-back watch (Timer5 tick).
  void Timer5_Timer();

  // Takes the value out of one reply by the reading rule; false when the rule gives no valid
  // start position.
  bool ReadValue(const std::string& reply, float& value) const;

 private:
  void MarkUnstable();
};

}  // namespace hubbalance
