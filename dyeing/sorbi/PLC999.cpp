#include "dyeing/sorbi/PLC999.h"

#include "common/formlink.h"

#include <algorithm>
#include <cmath>

#include "dyeing/sorbi/SORBI.h"
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/text/text.h"

using namespace sorbi;

namespace {
std::unique_ptr<PLC999> g_link;

constexpr int16_t kPots = 1000, kStatusBoth = 204, kStatusOne = 222, kMoves = 716, kPulses = 1200,
                  kPotCommands = 1216, kCommand = 1264, kOutputs = 1280;

bool StrokeStation(int n) { return n == 2 || n == 3 || n == 5 || n == 6; }

// A reply that came whole: at least the expected characters, framed STX .. ETX, with a checksum
// that matches.
bool WholeReply(const std::string& reply, size_t expected) {
  if (reply.size() < expected || reply.size() < 4) return false;
  if (reply[0] != controllerframe::STX) return false;
  const size_t etx = reply.size() - 3;
  if (reply[etx] != controllerframe::ETX) return false;
  return controllerframe::Checksum(std::string_view(reply).substr(1, etx)) == reply.substr(etx + 1, 2);
}
}  // namespace

namespace sorbi {
PLC999& Link() {
  if (!g_link) g_link = std::make_unique<PLC999>();
  return *g_link;
}
bool LinkMade() { return g_link != nullptr; }
void ResetLink() { g_link.reset(); }
}  // namespace sorbi

PLC999::PLC999() : Form("PLC999") {
  SetCaption("PLC999");
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  BoxTimer.SetInterval(0);
  BoxTimer.OnTimer([this] { boxes_.ShowNext(); });
  controllerframe::LinkSettings settings;
  settings.replyTimeout = 0.25;
  settings.attempts = 1;
  settings.checkStatus = false;
  settings.retryPause = 0;
  controllerframe::AttachFormPort(MSComm1, linkPort_, link_, settings);
}

PLC999::~PLC999() { MSComm1.SetPortOpen(false); }

void PLC999::Form_Load() {
  auto& t = T();
  ZEVRO::LoadMachineSettings();
  const int port = static_cast<int>(SORBI::SettingNumber(33, 89, 2));
  t.PlcWordBuffer[0] = 0;
  if (port > 0) {
    t.PlcWordBuffer[0] = port;
    if (!TryOpen(port)) t.PlcWordBuffer[0] = 0;
  }
  // Only ports of the port table exist for the program, so no frame reaches a device nobody
  // configured.
  if (t.PlcWordBuffer[0] == 0)
    for (int p = 20; p >= 1; --p)
      if (serial::PortExists(p) && TryOpen(p)) {
        t.PlcWordBuffer[0] = p;
        break;
      }
  if (t.PlcWordBuffer[0] > 0) Timer1.SetInterval(50);
}

bool PLC999::TryOpen(int port) {
  const bool ok = controllerframe::OpenFormPort(MSComm1, port);
  return ok;
}

// --- frames ------------------------------------------------------------------------------------

void PLC999::plcDDD(int32_t n, std::string& address) {
  controllerframe::plcDDD(n, address);
  if (address.empty()) address = "0000";
}
void PLC999::plcmmm(int32_t n, std::string& address) { controllerframe::plcmmm(n, address); }
void PLC999::hexpp(int32_t number, std::string& highBits, std::string& lowBits) {
  controllerframe::hexpp(number, highBits, lowBits);
}
void PLC999::sw888(int16_t mode, std::string& bits, int32_t& number) { controllerframe::sw888(mode, bits, number); }

void PLC999::KPLCss(int16_t direction, int16_t count, std::span<int32_t> buffer, std::string& data) {
  if (count < 1 || count > 100 || buffer.size() < static_cast<size_t>(count) + 1) return;
  const std::string unused;
  controllerframe::KPLCss(direction, count, buffer.subspan(1), unused, data, static_cast<int16_t>(T().PlcWordWidth));
}

void PLC999::PLCPPPb2(const std::string& command, int16_t reg, int16_t count, std::string& data, int16_t& error) {
  error = 0;
  if (!MSComm1.PortOpen()) {
    error = 1;
    data.clear();
    return;
  }
  controllerframe::PLCPPPb2(link_, command, reg, count, data);
  if (!MSComm1.PortOpen()) error = 1;
}

void PLC999::opokaaa(int16_t& command, int16_t& count, int16_t& reg, std::string& reply, int16_t& error) {
  auto& t = T();
  t.PlcWordWidth = 32;
  replyGood_ = false;
  if (command == 61) {
    std::string data;
    KPLCss(0, count, t.PlcWordBuffer, data);
    PLCPPPb2("61", reg, count, data, error);
    reply = data;
    replyGood_ = WholeReply(reply, 10);
  } else if (command == 51) {
    reply.clear();
    PLCPPPb2("51", reg, count, reply, error);
    // Only a whole reply is decoded: a silent or garbled controller changes no table.
    if (WholeReply(reply, static_cast<size_t>(10 + 8 * count))) {
      replyGood_ = true;
      KPLCss(1, count, t.PlcWordBuffer, reply);
    }
  }
}

void PLC999::Write(int16_t reg, int16_t count) {
  std::string reply;
  int16_t command = 61, c = count, r = reg, error = 0;
  opokaaa(command, c, r, reply, error);
}

bool PLC999::Read(int16_t reg, int16_t count) {
  std::string reply;
  int16_t command = 51, c = count, r = reg, error = 0;
  opokaaa(command, c, r, reply, error);
  return replyGood_;
}

// --- the cycle ---------------------------------------------------------------------------------

void PLC999::Timer1_Timer() {
  if (inTick_) return;
  inTick_ = true;
  auto& t = T();
  QQ11A();
  if (std::fabs(Now() - t.TemperatureFilterTable[0]) > 1.5) TemperatureFilter();
  // The planners step on the carriage inputs: in a tick whose read did not come whole they wait
  // (a cup that the last answer did not show is not taken as missing), and the wait for a cup
  // at the carriage does not run out while the controller does not answer.
  const bool planners = inputsFresh_;
  if (!planners) HoldCupWaits();
  int16_t s1 = 1, s2 = 2;
  if (planners && t.PositionResetRequest[1] > 0) CW777A(s1);
  s1 = 1;
  if (planners && t.TurntableRequests[1] > 0) CW123123(s1);
  if (planners && t.TurntableRequests[6] > 0) CW123123(s2);
  wwww212121();
  s1 = 1, s2 = 2;
  if (planners && t.CupTransferRequests[1] > 0) CW111A(s1);
  if (planners && t.CupTransferRequests[11] > 0) CW111A(s2);
  s1 = 1, s2 = 2;
  if (planners && t.CupMoveSequences[1] > 0) CW33312(s1);
  if (planners && t.CupMoveSequences[11] > 0) CW33312(s2);
  adlc7a(0);
  inTick_ = false;
}

void PLC999::QQ11A() {
  auto& t = T();
  inputsFresh_ = Read(kPots, 24);
  if (inputsFresh_) {
    const double now = Now();
    for (size_t i = 1; i <= 24; ++i) {
      const int32_t item = t.PlcWordBuffer[i];
      if (item >= 5000 || item < -20) continue;
      t.PlcInputValues[i] = i <= 8 ? static_cast<float>(item / 10.0 + t.TemperatureOffsets[i]) : static_cast<float>(item);
      if (i >= 9 && i <= 16 && t.PlcInputValues[i] == 1) {
        t.PlcInputValues[i] = 0;
        const size_t k = i - 8;
        if (t.PotCallTimes[k] == 0 && static_cast<int>(k) <= t.PotCounts[0] &&
            Elapsed(t.PotCallGuardTimes[k], now) > 3.0) {
          t.PotCallTimes[k] = static_cast<float>(now + 0.0001);
          t.PotCallGuardTimes[k] = static_cast<float>(now);
        }
      }
    }
  }
  for (size_t s = 1; s <= 8; ++s) {
    if (t.PotPulseTable[s] > 0 && t.PotPulseTable[s + 8] == 0) {
      t.PlcWordBuffer[1] = Whole(static_cast<double>(t.PotPulseTable[s]) * 10);
      Write(static_cast<int16_t>(kPulses + 2 * (s - 1)), 1);
      t.PotPulseTable[s + 8] = static_cast<float>(Now() + 0.001);
    } else if (t.PotPulseTable[s + 8] > 0 && Elapsed(t.PotPulseTable[s + 8], Now()) >= t.PotPulseTable[s]) {
      t.PotPulseTable[s] = 0;
      t.PotPulseTable[s + 8] = 0;
    }
  }
  for (int p = 1; p <= t.PotCounts[0]; ++p) {
    const size_t q = static_cast<size_t>(3 * (p - 1));
    if (t.PotCommandQueue[q + 1] > 0) {
      // Taken from the queue before the write, so that a command queued while the write waits
      // for its reply is sent on the next tick rather than cleared with this one.
      for (size_t k = 1; k <= 3; ++k) t.PlcWordBuffer[k] = Whole(static_cast<double>(t.PotCommandQueue[q + k]) * 10);
      t.PotCommandQueue[q + 1] = 0;
      Write(static_cast<int16_t>(kPotCommands + 6 * (p - 1)), 3);
    }
  }
  if (t.ControllerCommandValue >= 0) {
    t.PlcWordBuffer[1] = Whole(t.ControllerCommandValue);
    t.ControllerCommandValue = -1;
    Write(kCommand, 1);
  }
}

void PLC999::TemperatureFilter() {
  auto& t = T();
  auto& f = t.TemperatureFilterTable;
  for (int p = 1; p <= t.PotCounts[0]; ++p) {
    const size_t b = static_cast<size_t>(15 * (p - 1));
    f[b + 11] += 1;
    if (f[b + 11] > 9 || f[b + 11] < 1) f[b + 11] = 1;
    f[b + static_cast<size_t>(Whole(f[b + 11]))] = t.PlcInputValues[static_cast<size_t>(p)];
    int bestCount = 0;
    double bestSum = 0;
    for (size_t j = 1; j <= 9; ++j) {
      int count = 0;
      double sum = 0;
      for (size_t i = 1; i <= 9; ++i)
        if (std::fabs(f[b + i] - f[b + j]) < 1.0) {
          ++count;
          sum += f[b + i];
        }
      if (count > bestCount) {
        bestCount = count;
        bestSum = sum;
      }
    }
    f[b + 10] = static_cast<float>(bestSum / bestCount);
  }
  f[0] = static_cast<float>(Now());
}

void PLC999::wwww212121() {
  auto& t = T();
  // A port write waits for its reply letting the window system run, and the main screen's cycle
  // may ask for another output state meanwhile (the start-up switches the swinging pots off). So
  // each step takes its new state before its write and goes on after it only while the state is
  // still the one it set: the request made during the write is the one that stands.
  for (int i = 1; i <= t.PotCounts[0]; ++i) {
    const int n = i + 6;
    auto& state = t.PotOutputStates[static_cast<size_t>(i)];
    if (!(St(n, 1) == 0 && St(n, 5) == 0) || state < 1) continue;
    if (state == 1) {
      St(n, 4) = St(n, 11) * 0.05f;
      state = 2;
      return;
    }
    if (state == 2) {
      state = 3;
      St(n, 20) = std::clamp(St(n, 20), 1.0f, 15.0f);
      t.PotOutputSteps[static_cast<size_t>(i)] = Whole(St(n, 11) * St(n, 20));
      t.PlcWordBuffer[1] = 1;
      Write(static_cast<int16_t>(kOutputs + 2 * (i - 1)), 1);
      if (state != 3) continue;
    }
    if (state == 3) {
      St(n, 4) += static_cast<float>(t.PotOutputSteps[static_cast<size_t>(i)]);
      state = 4;
    } else if (state == 4) {
      St(n, 4) -= static_cast<float>(t.PotOutputSteps[static_cast<size_t>(i)]);
      state = 3;
    } else if (state == 5) {
      St(n, 3) = St(n, 4) = 2;
      state = 0;
      St(n, 1) = 5;
      t.PlcWordBuffer[1] = 0;
      Write(static_cast<int16_t>(kOutputs + 2 * (i - 1)), 1);
    }
  }
}

void PLC999::bbbeee(int16_t pot, float first, float second, float third) {
  if (pot < 1) return;
  auto& t = T();
  // Each value x 10 from the Single's own value: 0.05 is a little above a half and gives 1.
  t.PlcWordBuffer[1] = Whole(static_cast<double>(first) * 10.0);
  t.PlcWordBuffer[2] = Whole(static_cast<double>(second) * 10.0);
  t.PlcWordBuffer[3] = Whole(static_cast<double>(third) * 10.0);
  Write(static_cast<int16_t>(kPotCommands + 6 * (pot - 1)), 3);
}

int32_t PLC999::MoveSpeed(int n, double distance) {
  const int top = std::min(Whole(St(n, 9)), 20000), start = Whole(St(n, 10)), ramp = Whole(St(n, 12));
  // A ramp distance of 0 runs every move at the maximum speed.
  const double share = ramp > 0 ? std::min(1.0, distance / ramp) : 1.0;
  return Whole(share * (top - start) + start);
}

int32_t PLC999::MoveAcceleration(int n) { return std::clamp(Whole(St(n, 8)), 6, 60) * 100; }

std::string PLC999::HomingDiagnostic(int station) {
  return "驅動回原點沒有進展 Homing made no progress: station " + text::Format(station, "000");
}

bool PLC999::SendMove(int n, int dir, int32_t speed, int32_t distance, int32_t accel) {
  auto& t = T();
  t.PlcWordBuffer[1] = dir;
  t.PlcWordBuffer[2] = speed;
  t.PlcWordBuffer[3] = distance;
  t.PlcWordBuffer[4] = accel;
  Write(static_cast<int16_t>(kMoves + 8 * (n - 1)), 4);
  return replyGood_;
}

void PLC999::adlc7a(int16_t) {
  auto& t = T();
  const bool both = t.PotCounts[1] > 0 && t.PotCounts[2] > 0;
  const int first = both ? 1 : 4, last = t.PotCounts[0] + 6;
  const int16_t stations = static_cast<int16_t>(last - first + 1);
  // Pass 1: status and end of moves (only from a whole reply).
  const bool fresh = Read(both ? kStatusBoth : kStatusOne, static_cast<int16_t>(3 * stations));
  if (fresh) {
    const double now = Now();
    std::array<int32_t, 43> w{};
    std::copy_n(t.PlcWordBuffer.begin() + 1, 3 * stations, w.begin() + 1);
    for (int n = first; n <= last; ++n) {
      const size_t at = static_cast<size_t>(3 * (n - first));
      const int32_t w1 = w[at + 1], w2 = w[at + 2], w3 = w[at + 3];
      if (w1 != 0 && w1 != 1) continue;
      St(n, 5) = static_cast<float>(w1);
      St(n, 6) = static_cast<float>(w2);
      St(n, 13) = static_cast<float>(w3);
      // A move the controller did not answer may not have been heard (a controller that stopped
      // answering hears nothing). Until the drive shows it moved (busy, steps or home switch
      // changed) the move is not taken as ended: once 1.5 s have passed without a sign of it, it
      // was not heard and is sent again, rather than taken as done where the drive never went.
      Unanswered& u = unanswered_[static_cast<size_t>(n)];
      reportedSteps_[static_cast<size_t>(n)] = static_cast<float>(w3);
      if (u.move && St(n, 1) == 1) {
        if (w1 == 1 || St(n, 13) != u.steps || St(n, 6) != u.home) {
          u.move = false;
        } else {
          if (Elapsed(St(n, 2), now) > 1.5) {
            u.move = false;
            St(n, 1) = 0;
            if (n >= 7 && t.PotMoveCounts[static_cast<size_t>(n - 6)] > 0) --t.PotMoveCounts[static_cast<size_t>(n - 6)];
          }
          continue;
        }
      }
      if (St(n, 1) != 1 || !(Elapsed(St(n, 2), now) > 1.5)) continue;
      if (St(n, 6) != 0 && (St(n, 13) < St(n, 7) || St(n, 18) != 1)) {
        if (St(n, 13) != St(n, 16)) {
          St(n, 17) = static_cast<float>(now);
          St(n, 16) = St(n, 13);
          St(n, 18) = 1;
        } else if (Elapsed(St(n, 17), now) > 2.5 && St(n, 5) == 0) {
          if (St(n, 18) == 1) St(n, 3) = Whole(St(n, 4)) > Whole(St(n, 3)) ? St(n, 3) + St(n, 13) : St(n, 3) - St(n, 13);
          St(n, 4) = St(n, 3);
          if (StrokeStation(n)) {
            St(n, 1) = 5;
          } else {
            St(n, 5) = St(n, 18) = St(n, 7) = St(n, 13) = 0;
            St(n, 16) = -999;
          }
        }
      } else if (St(n, 5) == 0) {
        if (St(n, 6) == 0) St(n, 3) = St(n, 4) = 0;
        St(n, 3) = St(n, 4);
        if (StrokeStation(n)) {
          St(n, 1) = 5;
        } else {
          St(n, 1) = 0;
          St(n, 5) = St(n, 15) = St(n, 18) = St(n, 7) = St(n, 13) = 0;
          St(n, 16) = -999;
        }
      }
    }
  }
  // Pass 2: start of moves.
  for (int n = first; n <= last; ++n) {
    if (St(n, 1) != 0 || Whole(St(n, 3)) == Whole(St(n, 4))) continue;
    if (n >= 7) ++t.PotMoveCounts[static_cast<size_t>(n - 6)];
    const bool up = Whole(St(n, 4)) > Whole(St(n, 3));
    const double distance = up ? St(n, 4) - St(n, 3) : St(n, 3) - St(n, 4);
    St(n, 7) = static_cast<float>(distance);
    Unanswered& u = unanswered_[static_cast<size_t>(n)];
    u.steps = reportedSteps_[static_cast<size_t>(n)];
    u.home = St(n, 6);
    u.move = !SendMove(n, up ? 1 : 2, MoveSpeed(n, distance), Whole(distance), MoveAcceleration(n));
    const double now = Now();
    St(n, 2) = static_cast<float>(now);
    St(n, 1) = 1;
    St(n, 13) = 0;
    St(n, 17) = static_cast<float>(now);
    St(n, 16) = -999;
    St(n, 18) = 0;
  }
  // Pass 3: homing, on what the controller reports in this tick only: while it does not answer
  // no drive is judged home or stuck from what it said before. A return move or a homing search
  // that the controller did not answer may not have been heard, so it is sent again (both run
  // towards the home switch and end there, so a second one does no harm); a drive is taken as
  // home without its switch only after a search it heard made no progress, and then its
  // position is told as not known until a homing reaches the switch.
  if (!fresh) return;
  for (int n = first; n <= last; ++n) {
    if (St(n, 5) != 0 || !(St(n, 1) > 4)) continue;
    if (St(n, 6) == 0) {
      St(n, 1) = 8;
      t.StationPositionUnknown[static_cast<size_t>(n)] = 0;
    }
    if (St(n, 1) == 5) {
      if (n >= 7) t.PotMoveCounts[static_cast<size_t>(n - 6)] = 0;
      St(n, 13) = -999;
      if (St(n, 3) > 300) {
        const double distance = StrokeStation(n) ? St(n, 3) + 1 : St(n, 3) - 100;
        const bool heard = SendMove(n, 2, MoveSpeed(n, distance), Whole(distance), MoveAcceleration(n));
        St(n, 2) = static_cast<float>(Now());
        if (!heard) continue;
      }
      St(n, 1) = 6;
    }
    if (St(n, 1) == 6 && Elapsed(St(n, 2), Now()) > 1.0) {
      const bool heard = SendMove(n, 2, Whole(St(n, 10)), Whole(St(n, 11) * 1.05), Whole(St(n, 8) * 100));
      St(n, 2) = static_cast<float>(Now());
      if (!heard) continue;
      St(n, 1) = 7;
    }
    if (St(n, 1) == 7 && Elapsed(St(n, 2), Now()) > 3.5) {
      if (St(n, 13) == St(n, 19) && St(n, 6) != 0) {
        St(n, 1) = 8;
        t.StationPositionUnknown[static_cast<size_t>(n)] = 1;
        boxes_.Add(HomingDiagnostic(n));
      }
      St(n, 19) = St(n, 13);
      St(n, 2) = static_cast<float>(Now());
    }
    if (St(n, 1) == 8) {
      St(n, 1) = 0;
      St(n, 3) = St(n, 4) = St(n, 7) = St(n, 5) = St(n, 18) = St(n, 15) = St(n, 13) = 0;
      St(n, 16) = -999;
    }
  }
}
