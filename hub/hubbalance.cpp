/*
 * Turns the replies of a balance on a serial port into a tared net weight, a stability colour and,
 * when the screen's settings allow it, an entry in the goods-weight box. Readings flow only after
 * ppzz has opened the port without a failure, since that is what starts Timer1. Each Timer1 tick
 * then waits for one reply, cuts the value out with ReadValue and publishes it in the hub's
 * globals. StartDeviceTool gives the port up to an outside tool, and Timer5_Timer polls until that
 * tool's flag lets ppzz take it back.
 */
#include "hub/hubbalance.h"

#include <cmath>

#include "common/serialdevice.h"
#include "hub/adppd_services.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"

namespace hubbalance {

// The limits are applied before the narrowing to 16 bits, so 70000 gives 5 and not a wrapped
// number.
int16_t ClampStabilityWindow(int v) { return static_cast<int16_t>(v < 3 ? 3 : v > 5 ? 5 : v); }
float ClampAutoAccept(float v) { return v < 0 ? 0.0f : v > 200 ? 200.0f : v; }

void Link::ppzz(int16_t s) {
  auto& g = hollck::G();
  // Each step of closing and opening goes on after a failure; a failure only leaves its mark.
  MSComm3.SetDTREnable(false);
  MSComm3.SetRTSEnable(false);
  if (!MSComm3.SetPortOpen(false)) PortErrorFlag = 1;
  if (screen.Timer1) screen.Timer1->SetInterval(0);
  if (s == 0) return;

  int16_t mode = 1, record = 1, port = 0;
  std::string settings;
  // The reading rule goes straight into the members, so a reopening also picks up a changed device
  // table.
  if (!HADRA::SerialDeviceFile(mode, record, settings, ReplyLength, ValueMarker, ValueOffset, ValueLength,
                               ReadingFormat, port)) {
    PortErrorFlag = 1;
    g.BalanceUnusable = 1;
    return;
  }
  if (port < 1 || port > 9) {
    g.BalanceUnusable = 1;
    return;
  }
  // A failed close stops counting here: from now on the mark tells only of the opening steps, and
  // BalanceUnusable is copied from it.
  PortErrorFlag = 0;
  if (!MSComm3.SetCommPort(port)) PortErrorFlag = 1;
  if (!MSComm3.SetSettings(settings)) PortErrorFlag = 1;
  MSComm3.SetDTREnable(true);
  MSComm3.SetRTSEnable(true);
  if (!MSComm3.SetPortOpen(true)) PortErrorFlag = 1;
  g.BalanceUnusable = PortErrorFlag;
  if (PortErrorFlag == 0 && screen.Timer1) screen.Timer1->SetInterval(1);
}

bool Link::ReadValue(const std::string& reply, float& value) const {
  size_t found = ValueMarker.empty() ? std::string::npos : reply.find(ValueMarker);
  long position = found == std::string::npos ? 0 : static_cast<long>(found) + 1;   // 1-based, 0 absent
  // With the marker at column 3 and an offset of 1 the value starts at column 4. Without a marker
  // the position is 0, so the offset itself is the fixed column.
  long start = position + ValueOffset;
  if (start < 1) return false;
  std::string piece;
  if (static_cast<size_t>(start) <= reply.size())
    piece = reply.substr(static_cast<size_t>(start - 1), ValueLength > 0 ? static_cast<size_t>(ValueLength) : 0);
  value = static_cast<float>(text::Val(piece));
  return true;
}

// The last good reading and the ring stay as they are; only the state and the colour change.
void Link::MarkUnstable() {
  hollck::G().HubBalanceState = 12;
  if (screen.NetLabel) screen.NetLabel->SetBackColor(12);
}

void Link::Timer1_Timer() {
  auto& g = hollck::G();
  MSComm3.SetInputLen(0);
  // Bytes left from before the tick are dropped, so the wait counts only what arrives from now on.
  MSComm3.SetInBufferCount(0);
  // The wait ends when the reply is complete, when the port was closed meanwhile (the device
  // tool or the end button) or after the time-out; the last two give no reading.
  const int16_t need = ReplyLength;
  {
    serial::Awaiting awaiting(MSComm3, need);
    forms::WaitUntil([&] { return !MSComm3.PortOpen() || MSComm3.InBufferCount() >= need; }, kReplyTimeoutMs);
  }
  if (!MSComm3.PortOpen() || MSComm3.InBufferCount() < need) {
    MarkUnstable();
    return;
  }
  std::string reply = text::Trim(MSComm3.Input());
  float reading = 0;
  if (!ReadValue(reply, reading)) return;

  if (screen.NetLabel) screen.NetLabel->SetCaption(text::Format(reading - g.HubBalanceTare, ReadingFormat));

  int16_t window = ClampStabilityWindow(StabilityWindow);
  RingPosition = static_cast<int16_t>(RingPosition + 1);
  if (RingPosition > window || RingPosition < 1) RingPosition = 1;
  // The ring holds readings before the tare, so a new tare does not disturb the stability test.
  ReadingRing[static_cast<size_t>(RingPosition)] = reading;
  // A difference of exactly 0.01 is stable; the small margin keeps it so for readings that
  // Singles cannot hold exactly (12.35 - 12.34).
  int16_t colour = 2;
  // Every place is compared with place 1 only: 12.34, 12.35, 12.33 is stable although the last two
  // differ by 0.02. Places not yet filled hold 0, so a load reads as unstable until the window is
  // full.
  for (int i = 2; i <= window; ++i)
    if (std::fabs(static_cast<double>(ReadingRing[1]) - ReadingRing[static_cast<size_t>(i)]) > 0.01 + 1e-5) colour = 12;

  if (screen.NetLabel) screen.NetLabel->SetBackColor(colour);
  g.HubBalanceState = colour;
  g.HubBalanceReading = reading;

  if (!feed) return;
  Feed f = feed();
  if (f.BalanceFeedMode >= 0) {
    if (f.AutoAcceptThreshold >= 1 && f.BalanceFeedFlag == 1 && colour == 2 && f.BalanceHold == 0 &&
        screen.NetLabel && screen.GoodsWeightBox) {
      std::string shown = screen.NetLabel->Caption();
      screen.GoodsWeightBox->SetText(shown);
      // The box follows each stable weight, but its leave processing runs only above the
      // threshold.
      if (text::Val(shown) > f.AutoAcceptThreshold && screen.LeaveGoodsWeight) screen.LeaveGoodsWeight();
    }
    forms::DoEvents();
  }
}

void Link::StartDeviceTool() {
  HADRA::G().CurrentSerialDevice = records::SerialDeviceRecord{};
  HADRA::G().CurrentSerialDevice.SetFlag(0);
  int16_t mode = 2, record = kHandBackRecord, vo = 0, vl = 0, rl = 0, port = 0;
  std::string settings, marker, format;
  HADRA::SerialDeviceFile(mode, record, settings, rl, marker, vo, vl, format, port);
  DeviceToolStart = static_cast<float>(text::Timer());
  if (screen.Timer5) screen.Timer5->SetInterval(1);
  ppzz(0);
  launch::Shell(kDeviceToolCommand);
}

void Link::Timer5_Timer() {
  if (text::ElapsedSince(DeviceToolStart) < kHandBackDelaySeconds) return;
  // Read into scratch values so that the reading rule of entry 1 stays as it is.
  int16_t mode = 1, record = kHandBackRecord, vo = 0, vl = 0, rl = 0, port = 0;
  std::string settings, marker, format;
  if (!HADRA::SerialDeviceFile(mode, record, settings, rl, marker, vo, vl, format, port)) return;
  // StartDeviceTool stored the flag as 0, so a value above 0 means the slot was written since.
  if (HADRA::G().CurrentSerialDevice.Flag() > 0) {
    ppzz(1);
    if (screen.Timer5) screen.Timer5->SetInterval(0);
  }
}

}  // namespace hubbalance
