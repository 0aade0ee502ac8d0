#include "stockmachine/PLC09B.h"

#include "common/formlink.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/stockfiles/W901.h"
#include "platform/text/text.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "stockmachine/w900.h"

using namespace machinetables;

namespace {
std::unique_ptr<PLC09B> g_link;

constexpr int16_t kAxisStatus = 208, kInputs = 1500, kStopWord = 1646;

// A fault met inside the pass is told by the main screen (its status line and a box shown from
// the event loop): a box waiting for its OK here would hold every pass, the machine with it.
void TellOutsideThePass(const std::string& words) {
  if (MainScreenLoaded()) MainScreen().Tell(words);
  else forms::app().Post([words] { forms::MsgBox(words, forms::vbOKOnly); });
}

}  // namespace

PLC09B& Link() {
  if (!g_link) g_link = std::make_unique<PLC09B>();
  return *g_link;
}
bool LinkLoaded() { return g_link && g_link->Loaded(); }
void ResetLink() { g_link.reset(); }

PLC09B::PLC09B() : Form("PLC09B") {
  lastCount_.fill(-1);
  SetCaption("PLC09B");
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  controllerframe::LinkSettings settings;
  settings.replyTimeout = 0.5;
  settings.attempts = 1;
  settings.checkStatus = false;
  settings.retryPause = 0;
  controllerframe::AttachFormPort(MSComm1, linkPort_, link_, settings);
}

PLC09B::~PLC09B() { MSComm1.SetPortOpen(false); }

void PLC09B::Form_Load() { open123(); }

// --- loading ---------------------------------------------------------------------------------

void PLC09B::open123() {
  auto& t = T();
  auto point = [](int16_t record, int i) {
    int16_t r = record;
    W901::PositionFile(1, r, 2);
    return W901::G().Position.Value(i);
  };
  // Only kelvb's station 2 has a homing safety point.
  if (stockbuild::P().safetyPoint) {
    t.HomingSafetyPoint[1] = static_cast<float>(point(381, 1));
    t.HomingSafetyPoint[2] = static_cast<float>(point(381, 2));
  }
  for (int n = 1; n <= 12; ++n)
    for (int i = 1; i <= 4; ++i) t.ProfileTable[static_cast<size_t>(4 * n - 4 + i)] = point(static_cast<int16_t>(338 + n), i);
  for (int n = 1; n <= 6; ++n)
    for (int i = 1; i <= 4; ++i)
      t.ProfileTable[static_cast<size_t>(48 + 4 * n - 4 + i)] = point(static_cast<int16_t>(320 + n), i);
  for (int n = 1; n <= 69; ++n) MS(n) = static_cast<float>(W901::SettingNumber(33, static_cast<int16_t>(n)));
  t.BalanceSettings[0] = MS(3);
  if (!(MS(2) > 0)) MS(2) = 8;
  const int axes = AxisCount();
  for (int a = 1; a <= axes; ++a) {
    auto rec = [a](int k) { return static_cast<float>(Whole(W901::SettingNumber(11, static_cast<int16_t>((a - 1) * 10 + k)))); };
    Ax(a, 9) = rec(1);
    Ax(a, 10) = rec(2);
    Ax(a, 12) = rec(3);
    Ax(a, 8) = rec(4);
    Ax(a, 11) = rec(5);
  }
  const int balances = std::clamp(Whole(t.BalanceSettings[0]), 0, 4);
  for (int b = 1; b <= balances; ++b) {
    for (int k = 1; k <= 9; ++k) {
      float v = static_cast<float>(W901::SettingNumber(22, static_cast<int16_t>((b - 1) * 10 + k)));
      switch (k) {
        case 2: v = std::clamp(v, 1.0f, 3.0f); break;
        case 3: v = std::clamp(v, 3.0f, 8.0f); break;
        case 6: v = std::clamp(v, 0.0f, 0.02f); break;
        case 7: v = std::clamp(v, 0.85f, 1.05f); break;
        case 8: v = std::clamp(v, 1.5f, 5.0f); break;
        case 9: v = std::clamp(v, 0.0f, 0.05f); break;
        default: break;
      }
      Bs(b, k) = v;
    }
    Bs(b, 10) = 0;
  }
  for (int n = 1; n <= 90; ++n) {
    const int32_t v = Whole(W901::SettingNumber(44, static_cast<int16_t>(n)));
    if (n <= 20)
      t.SeatPositionsA[static_cast<size_t>(n)] = v;
    else if (n <= 60)
      t.SeatPositionsB[static_cast<size_t>(n - 20)] = v;
    else
      t.SettingsXXLong[static_cast<size_t>(n - 60)] = v;
  }

  // The controller's port: the one CC33 record 1 names, else the first of 20 .. 1 that opens.
  // Only ports of the port table exist for the program, so no frame reaches a device nobody
  // configured.
  openFailed_ = false;
  t.LinkWords[0] = 0;
  int16_t first = 1;
  W901::SettingFile(1, first, 33);
  const int port = static_cast<int>(text::Val(text::Left(W901::G().Setting.Value(), 2)));
  if (port > 0 && TryOpen(port)) t.LinkWords[0] = port;
  if (t.LinkWords[0] == 0)
    for (int p = 20; p >= 1; --p)
      if (p != port && serial::PortExists(p) && TryOpen(p)) {
        t.LinkWords[0] = p;
        break;
      }
  if (t.LinkWords[0] > 0) Timer1.SetInterval(30);
}

std::string PLC09B::LineStateText() const {
  const int port = T().LinkWords[0];
  if (port < 1) return controllerframe::NoControllerPortText();
  if (LineLost()) return controllerframe::LostLineText(port);
  if (LineSilent()) return controllerframe::SilentLineText(port);
  return "";
}

std::vector<std::string> PLC09B::LineStateSamples() {
  return {controllerframe::LostLineText(20), controllerframe::SilentLineText(20), controllerframe::NoControllerPortText()};
}

bool PLC09B::TryOpen(int port) {
  const bool ok = controllerframe::OpenFormPort(MSComm1, port);
  if (!ok) openFailed_ = true;
  return ok;
}

// --- frames ------------------------------------------------------------------------------------

void PLC09B::plcDDD(int32_t reg, std::string& text) { controllerframe::plcDDD(reg, text); }

void PLC09B::KPLCss(int16_t direction, int16_t count, std::span<int32_t> items, std::string& text) {
  if (count < 1 || count > 100 || items.size() < static_cast<size_t>(count) + 1) return;
  if (direction == 0) {
    std::string unused;
    controllerframe::KPLCss(0, count, items.subspan(1), unused, text, 32);
    return;
  }
  controllerframe::DecodeLow28(count, items.subspan(1), text);
}

void PLC09B::PLCPPPb2(const std::string& command, int16_t reg, int16_t count, std::string& text, int16_t& error) {
  error = 0;
  if (!MSComm1.PortOpen()) {
    error = 1;
    text.clear();
    return;
  }
  controllerframe::PLCPPPb2(link_, command, reg, count, text);
  if (!MSComm1.PortOpen()) error = 1;
}

void PLC09B::opokaaa(int16_t command, int16_t count, int16_t reg, std::string& text, int16_t& error) {
  auto& words = T().LinkWords;
  if (command == 61) {
    KPLCss(0, count, words, text);
    PLCPPPb2("61", reg, count, text, error);
  } else if (command == 51) {
    text.clear();
    PLCPPPb2("51", reg, count, text, error);
    KPLCss(1, count, words, text);
  }
}

void PLC09B::NoteAxisWrite(int16_t reg, int16_t count) {
  const int first = 716, axes = 21;
  if (reg < first || reg >= first + 8 * axes || (reg - first) % 8 != 0 || (count != 4 && count != 1)) return;
  const size_t n = static_cast<size_t>((reg - first) / 8 + 1);
  if (!moveWritten_[n]) countAtWrite_[n] = lastCount_[n];
  moveWritten_[n] = true;
}

bool PLC09B::CountsStartedAgain(int axes) {
  const auto& w = T().LinkWords;
  bool again = false;
  for (int n = 1; n <= axes; ++n) {
    const size_t un = static_cast<size_t>(n);
    const int32_t busy = w[static_cast<size_t>(3 * n - 2)], count = w[static_cast<size_t>(3 * n)];
    if (busy < 0 || busy > 1 || count < 0) continue;
    // A controller holds an axis's count of its last move until the next move starts; one
    // started again has counted nothing.
    if (moveWritten_[un]) {
      // A move written counts from 0 again; it is taken once the controller shows it (busy,
      // or a count other than the one before it), so that a reply that crossed the line before
      // the controller took the move is never read as a restart after it.
      if (busy == 1 || count != countAtWrite_[un] || countAtWrite_[un] <= 0) moveWritten_[un] = false;
    } else if (lastCount_[un] > 0 && count < lastCount_[un]) {
      again = true;
    }
    lastCount_[un] = count;
  }
  return again;
}

void PLC09B::Write(int16_t reg, int16_t count) {
  NoteAxisWrite(reg, count);
  std::string text;
  int16_t error = 0;
  opokaaa(61, count, reg, text, error);
}

bool PLC09B::Read(int16_t reg, int16_t count) {
  std::string text;
  int16_t error = 0;
  opokaaa(51, count, reg, text, error);
  return error == 0 && !text.empty();
}

// --- the pass ------------------------------------------------------------------------------------

void PLC09B::Timer1_Timer() {
  // A tick while a pass waits for the controller starts no second, interleaved pass.
  if (passRunning_) return;
  Pass();
}

void PLC09B::Pass() {
  passRunning_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{passRunning_};
  if (LineLost()) {
    lineWasLost_ = true;
    // What the controller counted before the loss says nothing about the one reached next.
    lastCount_.fill(-1);
  }
  restarted_ = false;
  adlc7a();
  adlc7a2();
  adlc7d();
  adlc7b();
  get888();
  to5555as(1);
  to5555as(2);
  w2233(1);
  w2233(2);
  for (int u = 1; u <= 4; ++u)
    if (Tu(u, 1) > 0) bbbtttc(u);
  for (int d = 1; d <= 3; ++d)
    if (Dz(d, 1) > 0) autoad(d);
  restarted_ = false;
  forms::DoEvents();
}

float NextShot(float rest, float dosed, float lastShot, float lastTime, int shots, float factor, float ratioBound) {
  if (rest > 40 || lastTime == 30) return rest * 0.9f;
  if (lastShot <= 0.5f && shots != 1) return rest * factor;
  float ratio = dosed > 0 ? lastShot / dosed : ratioBound;
  if (ratio > ratioBound) ratio = ratioBound;
  if (ratio < 0.65f) ratio = 0.65f;
  return ratio * rest * factor;
}

namespace {
// Speed of a move of `distance` steps: proportional up to the full-speed distance (capped at
// the travel limit; kelv: at least a third of the travel), between the start speed and the
// maximum speed (at most the build's top speed).
bool RampSpeed(int n, int32_t distance, int32_t& speed) {
  const auto& build = stockbuild::P();
  const int32_t start = Whole(Ax(n, 10));
  const int32_t max = std::min<int32_t>(Whole(Ax(n, 9)), build.topSpeed);
  double ramp = Whole(Ax(n, 12));
  if (Whole(Ax(n, 11)) < ramp) ramp = Whole(Ax(n, 11));
  if (build.rampAtLeastThirdOfTravel && ramp < Ax(n, 11) / 3.0) ramp = Ax(n, 11) / 3.0;
  if (ramp <= 0) return false;
  double ratio = static_cast<double>(distance) / ramp;
  if (ratio > 1) ratio = 1;
  speed = Whole(ratio * (max - start) + start);
  return true;
}

// Axis n's three words of the last status reply (busy, moving, counted steps) into its row; false,
// with the row left as it was, when the busy word is neither 0 nor 1.
bool TakeAxisStatus(int n) {
  const auto& w = T().LinkWords;
  const int32_t busy = w[static_cast<size_t>(3 * n - 2)];
  if (busy < 0 || busy > 1) return false;
  Ax(n, 5) = static_cast<float>(busy);
  Ax(n, 6) = static_cast<float>(w[static_cast<size_t>(3 * n - 1)]);
  Ax(n, 13) = static_cast<float>(w[static_cast<size_t>(3 * n)]);
  return true;
}
}  // namespace

void PLC09B::adlc7a() {
  auto& w = T().LinkWords;
  const int axes = std::min(AxisCount(), 21);
  if (axes <= 0) return;
  std::string reply;
  int16_t error = 0;
  opokaaa(51, static_cast<int16_t>(3 * axes), kAxisStatus, reply, error);
  // Only a whole reply tells the counts: a reply cut short reads its missing items as small
  // numbers.
  if (error == 0 && reply.size() >= static_cast<size_t>(8 * 3 * axes + 8) && CountsStartedAgain(axes)) {
    // The controller started again while its line stayed open: its moves under way are gone
    // and where each axis stands is not known. It is handled as a lost line that came back:
    // the screens learn every axis again, and a dose under way is counted from the balance.
    restarted_ = true;
    // The doses under way end here, before anything else of the program runs (the waits of
    // this pass yield to the screens): their bottles stay on the lifted balances until the
    // cut doses are weighed.
    for (int d = 1; d <= 3; ++d)
      if (Dz(d, 1) > 0) CutDose(d, true);
    ++T().ControllerBack;
    ++T().ControllerRestarts;
    for (int n = 1; n <= axes; ++n) TakeAxisStatus(n);
    return;
  }
  const double now = Now();
  for (int n = 1; n <= axes; ++n) {
    if (!TakeAxisStatus(n)) continue;
    if (Ax(n, 1) != 1 || !(Since(Ax(n, 2)) > 1.5)) continue;
    if (Ax(n, 6) != 0 && (Ax(n, 13) < Ax(n, 7) || Ax(n, 18) != 1)) {
      // Stall watch: a move the controller ended short is closed at the counted distance.
      if (Ax(n, 16) != Ax(n, 13)) {
        Ax(n, 17) = static_cast<float>(now);
        Ax(n, 16) = Ax(n, 13);
        Ax(n, 18) = 1;
      } else if (Since(Ax(n, 17)) > 2.5 && Ax(n, 5) == 0) {
        if (Ax(n, 18) == 1) {
          if (Whole(Ax(n, 4)) > Whole(Ax(n, 3)))
            Ax(n, 3) = Ax(n, 3) + Ax(n, 13);
          else
            Ax(n, 3) = Ax(n, 3) - Ax(n, 13);
        }
        Ax(n, 4) = Ax(n, 3);
        Ax(n, 5) = 0;
        Ax(n, 18) = 0;
        Ax(n, 7) = 0;
        Ax(n, 13) = 0;
        Ax(n, 16) = -999;
      }
      continue;
    }
    if (Ax(n, 5) != 0) continue;
    if (Ax(n, 6) == 0) {
      Ax(n, 3) = 0;
      Ax(n, 4) = 0;
    }
    Ax(n, 3) = Ax(n, 4);
    Ax(n, 1) = 0;
    Ax(n, 5) = 0;
    Ax(n, 18) = 0;
    Ax(n, 7) = 0;
    Ax(n, 13) = 0;
    Ax(n, 16) = -999;
  }
  for (int n = 1; n <= axes; ++n) {
    if (Ax(n, 1) != 0 || Whole(Ax(n, 4)) == Whole(Ax(n, 3))) continue;
    const int32_t target = Whole(Ax(n, 4)), position = Whole(Ax(n, 3));
    const int32_t direction = target > position ? 1 : 2;
    const int32_t distance = target > position ? target - position : position - target;
    int32_t speed = 0;
    if (!RampSpeed(n, distance, speed)) continue;
    Ax(n, 7) = static_cast<float>(distance);
    w[1] = direction;
    w[2] = speed;
    w[3] = distance;
    w[4] = std::clamp(Whole(Ax(n, 8)), 6, 40) * 100;
    Write(static_cast<int16_t>(716 + 8 * (n - 1)), 4);
    Ax(n, 2) = static_cast<float>(Now());
    Ax(n, 1) = 1;
    Ax(n, 13) = 0;
    Ax(n, 17) = static_cast<float>(Now());
    Ax(n, 16) = -999;
    Ax(n, 18) = 0;
  }
}

void PLC09B::adlc7a2() {
  auto& w = T().LinkWords;
  const int axes = std::min(AxisCount(), 21);
  for (int n = 1; n <= axes; ++n) {
    if (!(Ax(n, 5) == 0 && Ax(n, 1) > 4)) continue;
    if (Ax(n, 6) == 0) Ax(n, 1) = 8;
    if (Ax(n, 1) == 5) {
      Ax(n, 13) = -999;
      if (Ax(n, 3) > 300) {
        // Fast approach toward home; an axis without a ramp (full-speed distance and travel
        // limit 0) has no approach speed and goes straight to the search.
        const int32_t distance = Whole(Ax(n, 3)) - Whole(Ax(n, 11) * 0.002);
        int32_t speed = 0;
        if (distance > 0 && RampSpeed(n, distance, speed)) {
          w[1] = 2;
          w[2] = speed;
          w[3] = distance;
          w[4] = std::clamp(Whole(Ax(n, 8)), 6, 30) * 100;
          Write(static_cast<int16_t>(716 + 8 * (n - 1)), 4);
          Ax(n, 2) = static_cast<float>(Now());
        }
      }
      Ax(n, 1) = 6;
    } else if (Ax(n, 1) == 6 && Since(Ax(n, 2)) > 1.0) {
      w[1] = 2;
      w[2] = Whole(Ax(n, 10));
      w[3] = Whole(Ax(n, 11) * 1.05);
      w[4] = Whole(Ax(n, 8) * 100);
      Write(static_cast<int16_t>(716 + 8 * (n - 1)), 4);
      Ax(n, 2) = static_cast<float>(Now());
      Ax(n, 1) = 7;
    } else if (Ax(n, 1) == 7 && Since(Ax(n, 2)) > 2.5) {
      if (Ax(n, 19) != Ax(n, 13) || Ax(n, 6) == 0) {
        Ax(n, 19) = Ax(n, 13);
        Ax(n, 2) = static_cast<float>(Now());
      } else {
        TellOutsideThePass("adlc7a2  原點復歸未到原點感應器  軸 " + text::Format(n, "000"));
        Ax(n, 1) = 8;
        Ax(n, 19) = Ax(n, 13);
        Ax(n, 2) = static_cast<float>(Now());
      }
    }
    if (Ax(n, 1) == 8) {
      for (int k : {1, 3, 4, 7, 5, 18, 13}) Ax(n, k) = 0;
      Ax(n, 16) = -999;
    }
  }
}

void PLC09B::adlc7d() {
  auto& t = T();
  auto& w = t.LinkWords;
  auto send1 = [&](int16_t reg, int32_t v) {
    w[1] = v;
    Write(reg, 1);
  };
  for (int i = 1; i <= 2; ++i)
    if (t.CarriageRequests[static_cast<size_t>(i)] > 0) {
      send1(i == 1 ? 716 : 748, Whole(t.CarriageRequests[static_cast<size_t>(i)]));
      t.CarriageRequests[static_cast<size_t>(i)] = 0;
    }
  if (t.StopWordRequest >= 0) {
    send1(kStopWord, t.StopWordRequest);
    t.StopWordRequest = -1;
  }
  for (int a : {1, 4}) {
    if (t.SetpointRequests[static_cast<size_t>(a)] < 0) continue;
    for (int i = 0; i < 3; ++i) w[static_cast<size_t>(1 + i)] = Whole(t.SetpointRequests[static_cast<size_t>(a + i)] * 10);
    Write(a == 1 ? 1648 : 1654, 3);
    t.SetpointRequests[static_cast<size_t>(a)] = -1;
  }
  const auto& build = stockbuild::P();
  if (build.extraWrites && t.SettingsWriteRequest >= 0) {
    for (int i = 0; i < 4; ++i) w[static_cast<size_t>(1 + i)] = Whole(MS(50 + i));
    Write(7016, 4);
    t.SettingsWriteRequest = -1;
  }
  auto& h = t.HeaterBlock;
  if (!build.extraWrites) {
    // No heater on this machine.
  } else if (h[0] > 0 && h[3] == 0) {
    h[3] = static_cast<float>(Now() + 0.001);
    send1(1660, Whole(h[0]));
  } else if (h[3] > 0 && Since(h[3]) > h[0]) {
    h[0] = 0;
    h[3] = 0;
  }
  struct Cb {
    std::array<int16_t, 3>* block;
    int16_t onOff, times;
  };
  const Cb blocks[] = {{&t.ControlBlock1, 1644, build.controlTimesRegister}, {&t.ControlBlock2, 1642, 7008},
                       {&t.ControlBlock3, 1640, 7004}};
  for (const Cb& cb : blocks) {
    if (cb.block != &t.ControlBlock1 && !build.extraWrites) break;
    auto& b = *cb.block;
    if (b[0] >= 0) {
      send1(cb.onOff, b[0]);
      b[0] = -1;
    }
    if (!(b[1] < 0 && b[2] < 0)) {
      w[1] = b[1] * 10;
      w[2] = b[2] * 10;
      Write(cb.times, 2);
      b[1] = -1;
      b[2] = -1;
    }
  }
  auto& o = t.OutputRequests;
  if (o[0] >= 0) {
    send1(1600, o[0]);
    o[0] = -1;
  }
  const int stirrers = std::min(StirrerCount(), 20);
  for (int i = 1; i <= stirrers; ++i)
    if (o[static_cast<size_t>(i)] >= 0) {
      send1(static_cast<int16_t>(1604 + 2 * (i - 1)), o[static_cast<size_t>(i)]);
      o[static_cast<size_t>(i)] = -1;
    }
  if (o[21] >= 0) {
    send1(1602, o[21]);
    o[21] = -1;
  }
  if (o[22] >= 0) {
    w[1] = o[22] * 10;
    w[2] = o[23] * 10;
    Write(7000, 2);
    o[22] = -1;
  }
}

void PLC09B::adlc7b() {
  auto& t = T();
  auto& v = t.ValveTimes;
  auto& w = t.LinkWords;
  const int n = ValveCount();
  for (int i = 1; i <= n; ++i) {
    float& time = v[static_cast<size_t>(i)];
    float& sent = v[static_cast<size_t>(n + i)];
    if (sent > 0 && time + 0.3 < Since(sent)) {
      sent = 0;
      time = 0;
    }
    if (time > 0 && sent == 0) {
      w[1] = Whole(time * (i <= 2 ? 1000 : 100));
      Write(static_cast<int16_t>(500 + 2 * (i - 1)), 1);
      sent = static_cast<float>(Now() + 0.0001);
    }
  }
  auto& gb = t.ValveGroupBlock;
  if (gb[1] > 0 && gb[4] > 0 && gb[1] + 0.3 < Since(gb[4])) {
    gb[1] = 0;
    gb[4] = 0;
  }
  if (gb[1] > 0 && gb[4] == 0) {
    for (int i = 1; i <= 3; ++i) w[static_cast<size_t>(i)] = Whole(gb[static_cast<size_t>(i)] * 100);
    Write(520, 3);
    gb[4] = static_cast<float>(Now() + 0.0001);
  }
}

// --- balances, inputs, stop word ------------------------------------------------------------------

void PLC09B::TakeBalanceReadings() {
  auto& t = T();
  const auto& w = t.LinkWords;
  const auto& build = stockbuild::P();
  float weight[5] = {};
  // Pairs (count, sign) of balances 4, 3, 2, 1; balance 4 counts 0.001 g, the others 0.01 g.
  for (int pair = 0; pair < 4; ++pair) {
    const int b = 4 - pair;
    const int32_t count = w[static_cast<size_t>(build.balancePairsFrom + 2 * pair)];
    const int32_t sign = w[static_cast<size_t>(build.balancePairsFrom + 2 * pair + 1)];
    if (sign != '+' && sign != '-') continue;
    const double g = count / (b == 4 ? 1000.0 : 100.0);
    weight[b] = static_cast<float>(sign == '-' ? -g : g);
  }
  for (int b = 1; b <= 4; ++b) {
    Br(b, 10) = weight[b];
    const int N = std::clamp(Whole(Bs(b, 3)), 0, 8);
    const float band = Bs(b, 6);
    if (N <= 0) {
      Br(b, 8) = 3;  // a balance without settings is always settled
      continue;
    }
    int ring = Whole(Br(b, 9)) + 1;
    if (ring > N || ring < 1) ring = 1;
    Br(b, 9) = static_cast<float>(ring);
    t.BalanceRing[static_cast<size_t>((b - 1) * 10 + ring)] = weight[b];
    float status = 3;
    for (int i = 1; i <= N; ++i)
      if (std::fabs(weight[b] - t.BalanceRing[static_cast<size_t>((b - 1) * 10 + i)]) > band + 1e-5f) {
        status = 12;
        break;
      }
    Br(b, 8) = status;
  }
}

void PLC09B::get888() {
  auto& t = T();
  auto& w = t.LinkWords;
  if (Since(t.BalanceReadings[0]) < MS(4)) return;
  t.BalanceReadings[0] = static_cast<float>(Now());
  const auto& build = stockbuild::P();
  // No accepted reply says nothing about the balances: the last readings stay, marked stale, so
  // that a dose never counts a weight of 0 from a silent or lost line.
  if (!Read(build.balanceRegister, build.balanceItems)) {
    if (t.BalanceStaleSince == 0) t.BalanceStaleSince = static_cast<float>(Now() + 0.0001);
  } else {
    t.BalanceStaleSince = 0;
    ++t.BalanceReplies;
    if (lineWasLost_) {
      lineWasLost_ = false;
      ++t.ControllerBack;
    }
    TakeBalanceReadings();
  }
  if (build.readsInputs) {
    Read(kInputs, 8);
    for (int i = 1; i <= 2; ++i) {
      const int32_t v = w[static_cast<size_t>(i)];
      if (v >= 0 && v <= 4999) t.HeaterBlock[static_cast<size_t>(i)] = static_cast<float>(v / 10.0);
    }
    for (int i = 3; i <= 8; ++i) {
      const int32_t v = w[static_cast<size_t>(i)];
      if (v == 0 || v == 1) t.InputFlags[static_cast<size_t>(i - 2)] = static_cast<int16_t>(v);
    }
  }
  Read(kStopWord, 1);
  // A failed read says nothing about the machine: the last known stop state stays.
  const int32_t stop = w[1];
  if (stop >= 0 && stop < 65536) t.MachineStopped = stop >= 1 ? 1 : 0;
}

// --- turntables and carriage stations ---------------------------------------------------------------

void PLC09B::to5555as(int t) {
  auto& tb = T();
  const auto& build = stockbuild::P();
  // car: the balance lift moved by its request word (1 out, 2 home); rot: the rotation; lift:
  // the axis the cycle sends to the turntable's valve position.
  const int rot = RotationAxis(t), car = CarriageAxis(t), lift = TurntableLift(t);
  if (Tt(t, 1) == 0) return;
  if (build.waitsForAllAxes && (!Idle(car) || !Idle(rot) || !Idle(lift))) return;
  if (!(Since(Tt(t, 2)) > build.seatStep)) return;
  auto stamp = [&] { Tt(t, 2) = static_cast<float>(Now()); };
  int16_t refused = 0, done = 0;
  int state = Whole(Tt(t, 1));
  if (state == 1) {
    if (tb.TurntableLocks[static_cast<size_t>(t)] > 0) return;
    // kelvb homes the lift only when it is away; kelv always asks (the request answers at once
    // for an axis at home).
    if (Tt(t, 4) != 99 && (!build.waitsForAllAxes || !AtHome(lift))) {
      vbdat::RequestAxisHoming(static_cast<int16_t>(lift), refused, done);
      Tt(t, 1) = 2;
      stamp();
      return;
    }
    Tt(t, 1) = 2;
    state = 2;
  }
  if (state == 2) {
    if (!Idle(rot)) return;
    if (!AtHome(car)) {
      tb.CarriageRequests[static_cast<size_t>(t)] = 2;
      stamp();
      Tt(t, 1) = 3;
      return;
    }
    Tt(t, 1) = 3;
    state = 3;
  }
  if (state == 3) {
    if (!AtHome(car)) return;
    if (Tt(t, 3) != 0) {
      w900::RequestAxisMove(Whole(Tt(t, 3)), static_cast<int16_t>(rot), refused);
      Tt(t, 1) = 4;
      stamp();
      return;
    }
    if (!AtHome(rot)) {
      vbdat::RequestAxisHoming(static_cast<int16_t>(rot), refused, done);
      if (refused != 0) return;
      Tt(t, 1) = 4;
      stamp();
      return;
    }
    Tt(t, 1) = 4;
    state = 4;
  }
  if (state == 4) {
    if (!Idle(rot)) return;
    if (Tt(t, 4) == 4) {
      Tt(t, 1) = 0;
      return;
    }
    if (!Settled(t)) return;
    Tt(t, 5) = Weight(t);
    tb.CarriageRequests[static_cast<size_t>(t)] = 1;
    Tt(t, 1) = 5;
    return;
  }
  if (state == 5) {
    if (Ax(car, 6) != 2) return;
    if (Tt(t, 4) == 99) {
      Tt(t, 1) = 6;
      state = 6;
    } else {
      w900::RequestAxisMove(tb.SettingsXXLong[static_cast<size_t>(2 + t)], static_cast<int16_t>(lift), refused);
      stamp();
      Tt(t, 1) = 6;
      return;
    }
  }
  if (state == 6) {
    if (!Idle(lift) || !Settled(t)) return;
    Tt(t, 5) = Weight(t) - Tt(t, 5);
    Tt(t, 1) = 0;
    Tt(t, 4) = 0;
  }
}

void PLC09B::LogStation(int s, int16_t value) {
  auto& log = W901::G().DailyLogAppend;
  log.SetStationValue(s, value);
  int32_t record = 0;
  W901::DailyLogFile(2, record, 0);
  if (s == 1) {
    T().TurntableLocks[1] = 0;
    T().TurntableLocks[2] = 0;
  }
}

void PLC09B::w2233(int s) {
  auto& tb = T();
  const auto& build = stockbuild::P();
  const int X = AxisX(s), Y = AxisY(s), lift = StationLift(s), grip = Gripper(s);
  if (St(s, 1) == 0) return;
  if (build.waitsForAllAxes && (!Idle(X) || !Idle(Y) || !Idle(lift) || !Idle(grip))) return;
  if (!(Since(St(s, 2)) > build.stationStep)) return;
  auto stamp = [&] { St(s, 2) = static_cast<float>(Now()); };
  auto S = [&](int k) { return Whole(St(s, k)); };
  // The axes a step waits for (kelvb's steps have waited for all four above).
  auto idle = [](std::initializer_list<int> axes) {
    for (int a : axes)
      if (!Idle(a)) return false;
    return true;
  };
  int16_t refused = 0, done = 0, detour = 0;
  auto move = [&](int32_t p, int axis) {
    w900::RequestAxisMove(p, static_cast<int16_t>(axis), refused);
    return refused == 0;
  };
  const bool safety = build.safetyPoint;
  const float ys = tb.HomingSafetyPoint[2];
  int state = S(1);
  if (state == 1) {
    if (!idle({lift})) return;
    if (tb.InputFlags[static_cast<size_t>(s + 4)] == 0) vbdat::RequestAxisHoming(static_cast<int16_t>(grip), refused, done);
    if (!AtHome(lift)) {
      vbdat::RequestAxisHoming(static_cast<int16_t>(lift), refused, done);
      St(s, 1) = 2;
      stamp();
      return;
    }
    St(s, 1) = 2;
    state = 2;
  }
  switch (state) {
    case 2:
      if (!idle({grip})) return;
      if (S(7) == 0 && S(8) == 0) {
        if (safety && s == 2 && Ax(Y, 3) > ys) {
          Ax(X, 4) = tb.HomingSafetyPoint[1];
          Ax(Y, 4) = tb.HomingSafetyPoint[2];
          return;
        }
        if (safety) {
          w900::StationTwoDetour(static_cast<int16_t>(s), 0, 0, detour);
          if (detour == 1) {
            stamp();
            return;
          }
        }
        int16_t r1 = 0, r2 = 0, home1 = 0, home2 = 0;
        if (safety) {
          if (!AtHome(X)) {
            vbdat::RequestAxisHoming(static_cast<int16_t>(X), r1, home1);
            stamp();
          }
          vbdat::RequestAxisHoming(static_cast<int16_t>(Y), r2, home2);
          if (r1 != 0 || r2 != 0) return;
          St(s, 1) = 3;
          stamp();
          return;
        }
        vbdat::RequestAxisHoming(static_cast<int16_t>(Y), r2, home2);
        vbdat::RequestAxisHoming(static_cast<int16_t>(X), r1, home1);
        if (r1 != 0 || r2 != 0) return;
        St(s, 1) = 3;
        // Both already home: the next step may follow at once.
        if (!(home1 == 1 && home2 == 1)) {
          stamp();
          return;
        }
        state = 3;
        break;
      }
      if (safety && s == 2 && Ax(Y, 3) > ys && Ax(Y, 4) < ys) {
        Ax(X, 4) = tb.HomingSafetyPoint[1];
        Ax(Y, 4) = tb.HomingSafetyPoint[2];
        return;
      }
      if (safety && s == 2) {
        w900::StationTwoDetour(2, S(8), S(7), detour);
        if (detour == 1) {
          stamp();
          return;
        }
      }
      if (!move(S(7), Y) || !move(S(8), X) || !move(S(6), grip)) return;
      St(s, 1) = 3;
      stamp();
      return;
    default:
      break;
  }
  switch (state) {
    case 3:
      if (!idle({Y, X})) return;
      if (S(11) == 3) {
        St(s, 1) = 0;
        return;
      }
      if (!idle({grip})) return;
      if (move(S(4), lift)) {
        St(s, 1) = 5;
        stamp();
      }
      return;
    case 5:
      if (!idle({lift})) return;
      if (S(11) == 5) {
        St(s, 1) = 0;
        return;
      }
      move(S(5), grip);
      St(s, 1) = 6;
      stamp();
      return;
    case 6:
      if (!idle({grip})) return;
      move(S(3), lift);
      St(s, 1) = 7;
      stamp();
      return;
    case 7:
      if (!idle({lift})) return;
      // The pick is logged once, however often the place move below has to be retried.
      if (tb.StationLogged[static_cast<size_t>(s)] == 0) {
        LogStation(s, tb.TransferCodes[static_cast<size_t>(s)]);
        tb.StationLogged[static_cast<size_t>(s)] = 1;
      }
      if (S(11) == 7) {
        St(s, 1) = 0;
        tb.StationLogged[static_cast<size_t>(s)] = 0;
        return;
      }
      if (safety && s == 2) {
        w900::StationTwoDetour(2, S(10), S(9), detour);
        if (detour == 1) {
          stamp();
          return;
        }
      }
      if (!move(S(9), Y) || !move(S(10), X)) return;
      tb.StationLogged[static_cast<size_t>(s)] = 0;
      St(s, 1) = 8;
      stamp();
      return;
    case 8:
      if (!idle({Y, X})) return;
      if (S(11) == 8) {
        St(s, 1) = 0;
        return;
      }
      if (move(S(14), lift)) {
        St(s, 1) = 9;
        stamp();
      }
      return;
    case 9:
      if (!idle({lift})) return;
      if (S(11) == build.stopAtDestinationLowered) {
        St(s, 1) = 0;
        return;
      }
      move(S(16), grip);
      St(s, 1) = 10;
      stamp();
      return;
    case 10:
      if (!idle({grip})) return;
      if (move(S(13), lift)) {
        St(s, 1) = 11;
        stamp();
      }
      return;
    case 11:
      if (!idle({lift})) return;
      LogStation(s, 0);
      St(s, 1) = 0;
      return;
    default:
      return;
  }
}

// --- timed fill units and weight dosing ---------------------------------------------------------------

void PLC09B::bbbtttc(int u) {
  auto& tb = T();
  const int n = ValveCount();
  const double dt = Since(Tu(u, 2));
  const int b = std::clamp(Whole(Tu(u, 6)), 1, 4);
  const float weight = Weight(b);
  const float gain = weight - Tu(u, 4);
  const double elapsed = Since(Tu(u, 7));
  auto valve = [&](int k) -> float& {
    const int i = Whole(k == 0 ? Tu(u, 3) : Tu(u, 3) + n);
    return tb.ValveTimes[static_cast<size_t>(std::clamp(i, 0, 40))];
  };
  const int state = Whole(Tu(u, 1));
  if (state == 1 && dt > 1.5) {
    if (u <= 3) {
      if (valve(0) == 0) {
        valve(0) = 20;
        valve(1) = 0;
      }
    } else if (tb.ValveGroupBlock[4] == 0 && tb.ValveGroupBlock[1] == 0) {
      for (int i = 1; i <= 3; ++i) tb.ValveGroupBlock[static_cast<size_t>(i)] = tb.TimedUnitGroup[static_cast<size_t>(i)];
    }
    if (gain > 0 || elapsed > Tu(u, 8)) {
      if (u <= 3) {
        valve(0) = 0;
        valve(1) = 0;
      } else {
        tb.ValveGroupBlock[4] = 0;
        tb.ValveGroupBlock[1] = 1;
        tb.ValveGroupBlock[2] = 0;
        tb.ValveGroupBlock[3] = 1;
      }
      Tu(u, 1) = 2;
      Tu(u, 2) = static_cast<float>(Now());
    }
  } else if (state == 2 && dt > 1.5 && Settled(b)) {
    Tu(u, 9) = weight;
    if (elapsed > Tu(u, 8)) {
      Tu(u, 1) = 0;
      Tu(u, 10) = -999;
      return;
    }
    Tu(u, 10) = 0;
    if (gain >= 0 || Tu(u, 4) - weight < Tu(u, 5)) {
      Tu(u, 1) = 0;
    } else {
      valve(0) = 0;
      valve(1) = 0;
      Tu(u, 1) = 1;
    }
  }
}

void PLC09B::CutDose(int d, bool weighLater) {
  auto& tb = T();
  const int state = Whole(Dz(d, 1));
  const size_t ud = static_cast<size_t>(std::clamp(d, 1, 3));
  Dz(d, 6) = state >= 2 ? Dz(d, 19) : 0;
  Dz(d, 1) = 0;
  tb.DoseHeld[ud] = 0;
  tb.DoseReadingLost[ud] = 1;
  // Only a lost device (or a controller started again) leaves the cup's weight to be read
  // once it answers; readings that came back not fitting the dose say nothing more about it.
  tb.DoseLostTare[ud] = state >= 2 && weighLater ? Dz(d, 12) : -1;
  tb.DoseCutByRestart[ud] = restarted_ ? 1 : 0;
  tb.DoseLostShot[ud] = state >= 2 ? std::max(Dz(d, 16), 0.0f) : 0;
}

void PLC09B::autoad(int d) {
  auto& tb = T();
  const double dt = Since(Dz(d, 2));
  const int b = std::clamp(Whole(Dz(d, 4)), 1, 4);
  Dz(d, 15) = Bs(b, 7);
  const float weight = Weight(b);
  // Valves 1 and 2 drain the vessel standing on balances 1 and 2; water and powder are weighed
  // into the vessels on balances 3 and 4.
  const float dosed = b <= 2 ? Dz(d, 12) - weight : weight - Dz(d, 12);
  int state = Whole(Dz(d, 1));
  // While the readings are stale nothing is weighed: a dose is never closed on a weight the
  // line did not deliver. A lost device (the controller gone, perhaps restarted) ends the dose
  // with what was measured before the loss, and says so. A controller that only stops
  // answering holds the dose; when its readings come back and settle, the dose goes on from
  // them if they fit what it can have given meanwhile (the shot under way at most), and ends as
  // lost otherwise.
  auto& held = tb.DoseHeld[static_cast<size_t>(std::clamp(d, 1, 3))];
  auto endLost = [&] { CutDose(d, LineLost() || restarted_); };
  if (tb.BalanceStaleSince > 0 || ((LineLost() || restarted_) && state >= 1)) {
    if (LineLost() || restarted_) endLost();
    else held = 1;
    return;
  }
  if (held != 0) {
    if (!Settled(b)) return;
    held = 0;
    if (state >= 2 && (dosed < Dz(d, 19) - 0.05f || dosed > Dz(d, 19) + 2 * std::max(Dz(d, 16), 0.0f) + 0.1f)) {
      endLost();
      return;
    }
  }
  auto& endAsked = tb.DoseEndRequested[static_cast<size_t>(std::clamp(d, 1, 3))];
  if (endAsked != 0 && state <= 2) {
    // Asked to end before a shot: nothing more goes in.
    endAsked = 0;
    Dz(d, 6) = state >= 2 ? Dz(d, 19) : 0;
    Dz(d, 1) = 0;
    return;
  }
  if (!(dt > 1.5)) return;
  if (state == 1) {
    if (!Settled(b)) return;
    Dz(d, 11) = static_cast<float>(Now());
    Dz(d, 12) = weight;
    Dz(d, 18) = weight;
    Dz(d, 19) = 0;
    Dz(d, 13) = 0;
    Dz(d, 16) = Dz(d, 5) * 0.65f;
    Dz(d, 1) = 2;
    // The first shot follows on the next pass: the station's cycle keeps the dose's tare on disk
    // in between, so that a program killed with that shot under way counts it at its next start.
    return;
  }
  if (state == 2) {
    const int cal = Whole(Dz(d, 14));
    if (cal < 1) {
      // A unit without a calibration code cannot dose: it ends with nothing dosed.
      Dz(d, 6) = 0;
      Dz(d, 1) = 0;
      TellOutsideThePass("<<<   ad5995    校正碼    P%=0  >>>");
      return;
    }
    float time = 0;
    w900::RequestValveDose(static_cast<int16_t>(cal), Dz(d, 16), time, static_cast<int16_t>(Whole(Dz(d, 3))), Dz(d, 9));
    Dz(d, 17) = time;
    Dz(d, 13) = Dz(d, 13) + 1;
    Dz(d, 1) = 3;
    Dz(d, 2) = static_cast<float>(Now());
    return;
  }
  if (state == 3) {
    const int v = std::clamp(Whole(Dz(d, 3)), 0, 40);
    if (tb.ValveTimes[static_cast<size_t>(v)] > 0 || !Settled(b)) return;
    const float rest = Dz(d, 5) - dosed;
    const double elapsed = Since(Dz(d, 11));
    // A shot gives about what it was asked for; a balance that moved by far more (or up, for a
    // drain) in that time has not weighed a dose. The shot itself ran its open time into the
    // cup all the same: the dose ends with what was weighed before and that shot, counted by
    // what its open time gives, so that the line is not dosed those grams again.
    const float gain = dosed - Dz(d, 19), shot = std::max(Dz(d, 16), 0.0f);
    if (gain > 3 * shot + 0.5f || gain < -0.5f) {
      tb.DoseJump[static_cast<size_t>(std::clamp(d, 1, 3))] = gain;
      tb.DoseJumpShot[static_cast<size_t>(std::clamp(d, 1, 3))] = shot;
      endAsked = 0;
      Dz(d, 6) = Dz(d, 19) + shot;
      Dz(d, 1) = 0;
      return;
    }
    Dz(d, 19) = dosed;
    if (rest <= Dz(d, 7) || rest <= 0 || elapsed > Dz(d, 8) || endAsked != 0) {
      endAsked = 0;
      Dz(d, 6) = dosed;
      Dz(d, 1) = 0;
      return;
    }
    Dz(d, 16) = NextShot(rest, dosed, Dz(d, 16), Dz(d, 17), Whole(Dz(d, 13)), Dz(d, 15), Bs(b, 8));
    Dz(d, 1) = 2;
  }
}
