#include "weighing/GANTLA.h"

#include "common/formlink.h"

#include <algorithm>
#include <cmath>

#include "platform/text/text.h"
#include "weighing/a2006dat.h"
#include "weighing/gantltables.h"

using namespace gantl;  // the station's forms and their accessors

namespace {
std::unique_ptr<GANTLA> g_link;

constexpr int16_t kReadBlock = 996, kPulseBase = 2000, kCarriage = 3000, kPositioner = 3006;
constexpr int16_t kStirWord = 4000, kStopWord = 5000, kBell = 5002, kStirTimes = 7000;

// Pulse length (s) and grams of the reference outlet, grams falling.
constexpr float kPulseSeconds[30] = {10,   7.5f, 5.0f, 3.5f, 2.0f, 1.5f, 1.0f, 0.8f, 0.6f, 0.4f,
                                     0.35f, 0.3f, 0.25f, 0.2f, 0.18f, 0.16f, 0.14f, 0.13f, 0.12f, 0.11f,
                                     0.1f, 0.09f, 0.08f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f, 0.01f};
constexpr float kPulseGrams[30] = {40.6f, 30.0f, 19.55f, 13.5f, 7.6f, 5.61f, 3.7f, 2.92f, 2.14f, 1.4f,
                                   1.2f,  1.01f, 0.82f,  0.63f, 0.55f, 0.48f, 0.4f, 0.37f, 0.33f, 0.29f,
                                   0.25f, 0.21f, 0.18f,  0.15f, 0.12f, 0.09f, 0.06f, 0.04f, 0.02f, 0.01f};
}  // namespace

GANTLA& gantl::Link() {
  if (!g_link) g_link = std::make_unique<GANTLA>();
  return *g_link;
}
void gantl::ResetLink() { g_link.reset(); }
bool gantl::LinkMade() { return g_link != nullptr; }

GANTLA::GANTLA() : Form("GANTLA") {
  SetCaption("GANTLA");
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  controllerframe::LinkSettings settings;
  settings.replyTimeout = 1.0;
  settings.attempts = 4;
  settings.checkStatus = true;
  settings.retryPause = 0.1;
  settings.width = controllerframe::kWidth28;
  controllerframe::AttachFormPort(MSComm1, linkPort_, link_, settings);
}

GANTLA::~GANTLA() { MSComm1.SetPortOpen(false); }

std::string GANTLA::LineStateText() {
  const int port = gantl::G().PlcPortNumber;
  if (port == -99 || port < 1) return controllerframe::NoControllerPortText();
  if (!gantl::LinkMade()) return "";
  const GANTLA& link = gantl::Link();
  if (link.LineLost()) return controllerframe::LostLineText(port);
  // An exchange takes up to four attempts of a second each: the words come with the first
  // attempt left unanswered, not only once the whole exchange has failed.
  if (link.LineSilent() || link.link_.failedInRow > 0) return controllerframe::SilentLineText(port);
  if (link.recovering_) return RestartText(port);
  return "";
}

bool GANTLA::LineDown() {
  if (!gantl::LinkMade()) return false;
  const GANTLA& link = gantl::Link();
  return link.MSComm1.PortOpen() &&
         (link.LineLost() || link.LineSilent() || link.link_.failedInRow > 0 || link.recovering_);
}

bool GANTLA::CarriageJumped(int at) const {
  if (lastCarriage_ < 0) return false;
  const auto& sat = gantl::G().StationAxisTable;
  int lo = lastCarriage_, hi = lastCarriage_;
  // A move under way (or one the line lost) may have taken it anywhere between its start and
  // its target; homing anywhere down to the switch.
  if (sat[6] > 0 || carriageMoveBroken_ || sat[4] != sat[5] || gantl::G().HomingRequest[1] > 0) {
    lo = std::min({lo, static_cast<int>(sat[4]), static_cast<int>(sat[5])});
    hi = std::max({hi, static_cast<int>(sat[4]), static_cast<int>(sat[5])});
    if (gantl::G().HomingRequest[1] > 0) lo = 0;
  }
  return at < lo - 2 || at > hi + 2;
}

bool GANTLA::AxesAtRest() {
  const auto& g = gantl::G();
  const auto& sat = g.StationAxisTable;
  const auto busy = [&](int axis) {
    const std::string& st = g.AxisStatusText[static_cast<size_t>(axis)];
    return st.size() > 7 && st[7] != '0';
  };
  return sat[6] == 0 && sat[12] == 0 && sat[4] == sat[5] && sat[10] == sat[11] && g.HomingRequest[1] == 0 &&
         g.HomingRequest[2] == 0 && !busy(1) && !busy(2);
}

std::string GANTLA::RestartText(int port) {
  return "控制器重新啟動 The controller on COM" + std::to_string(port) + " started again; homing the carriage";
}

std::vector<std::string> GANTLA::LineStateSamples() {
  return {controllerframe::LostLineText(20), controllerframe::SilentLineText(20), controllerframe::NoControllerPortText(),
          RestartText(20)};
}

void GANTLA::Form_Load() {
  auto& g = gantl::G();
  int16_t record = records::WeighingStationSettingRecord::kSettingsRecord;
  a2006dat::SettingsFile(1, record);
  g.PlcPortNumber = text::CInt(g.StationSettings.Single(22));
  g.StationAxisTable[4] = 0;
  g.StationAxisTable[5] = 0;
  const bool failed = !controllerframe::OpenFormPort(MSComm1, g.PlcPortNumber);
  g.LinkValueBuffer[0] = failed ? 1 : 0;
  if (failed) {
    g.PlcPortNumber = -99;
    Timer1.SetInterval(0);
  } else {
    Timer1.SetInterval(30);
  }
  g.CommandWordTable[11] = text::CInt(g.StationSettings.Single(23));
  g.CommandWordTable[12] = text::CInt(g.StationSettings.Single(24));
  g.CommandWordTable[0] = 1;
  g.CommandWordTable[1] = 0;
  g.OutputRequest[0] = -1;
}

bool GANTLA::PLCPPPb2(const std::string& command, int16_t address, int16_t count, std::string& data,
                      int16_t& tries) {
  int16_t failed = 0;
  link_.retryCount = &failed;
  const bool ok = controllerframe::PLCPPPb2(link_, command, address, count, data);
  link_.retryCount = nullptr;
  tries = failed;
  return ok;
}

void GANTLA::KPLCss(int16_t direction, int16_t count, std::span<int32_t> values, std::string& text) {
  if (count < 1 || count > 255) return;
  if (values.size() < 2) return;
  controllerframe::KPLCss(direction == 1 ? 1 : 0, count, values.subspan(1), text, text, controllerframe::kWidth28);
}

void GANTLA::PeeCCC(float amount, float& seconds) {
  int found = 0;
  for (int i = 1; i <= 30; ++i)
    if (kPulseGrams[i - 1] < amount) {
      found = i;
      break;
    }
  double s;
  if (found > 1) {
    const double si = kPulseSeconds[found - 1], sp = kPulseSeconds[found - 2];
    const double gi = kPulseGrams[found - 1], gp = kPulseGrams[found - 2];
    s = si + (sp - si) * (amount - gi) / (gp - gi);
  } else {
    s = amount / 40.6 * 10;
  }
  seconds = static_cast<float>(std::min(s, 100.0));
}

bool GANTLA::Write(int16_t reg, int16_t count) {
  std::string data;
  KPLCss(0, count, std::span<int32_t>(gantl::G().LinkValueBuffer), data);
  int16_t tries = 0;
  return PLCPPPb2("61", reg, count, data, tries);
}

void GANTLA::Timer1_Timer() {
  // Two ticks never overlap: a tick that falls due while one waits for the controller (other
  // timers run inside that wait) is left out.
  if (tickRunning_) return;
  tickRunning_ = true;
  try {
    Tick();
  } catch (...) {
    tickRunning_ = false;
    throw;
  }
  tickRunning_ = false;
}

void GANTLA::Tick() {
  auto& g = gantl::G();
  auto& sat = g.StationAxisTable;
  ++ticks_;
  g.LinkLayout[1] = 4;
  g.LinkLayout[2] = 1;
  g.LinkLayout[3] = 2;
  g.LinkLayout[4] = 1;
  sat[1] = 300;
  sat[2] = 2000;
  sat[3] = 4000;

  // 1. The read block: 3 items per axis and 2 per weight value, ending at D1011.
  const int16_t items = static_cast<int16_t>(3 * g.LinkLayout[3] + 2 * g.LinkLayout[2]);
  std::string data;
  int16_t tries = 0;
  PLCPPPb2("51", static_cast<int16_t>(1000 - 4 * g.LinkLayout[2]), items, data, tries);
  g.LastPollTries = tries;
  if (tries != 0) {
    // A move under way when the controller stops answering may be cut short (a controller
    // started again has stopped its axes): it is checked against the readings once they come.
    if (sat[6] > 0) carriageMoveBroken_ = true;
    if (sat[12] > 0) positionerMoveBroken_ = true;
    return;
  }
  KPLCss(1, items, std::span<int32_t>(g.LinkValueBuffer), data);
  const auto item = [&](int i) { return g.LinkValueBuffer[static_cast<size_t>(i)]; };
  const float now = gantl::Now();

  // A controller started again, seen in its readings whether or not its line fell silent: its
  // valves closed and its moves stopped, and its carriage counts from where it stands. What the
  // tables hold of the carriage is no longer where it is: it is homed and sent back to where it
  // was to stand, and meanwhile the line counts as down (no tare, no pulse sized, no line
  // finished on these readings).
  if (CarriageJumped(item(3))) {
    ++restartsSeen_;
    if (!recovering_) recoverTarget_ = g.HomingRequest[1] > 0 ? 0 : sat[5];
    recovering_ = true;
    sentBack_ = false;
    carriageMoveBroken_ = false;
    sat[6] = 0;
    g.AxisCommandTime[1] = 0;
    g.HomingRequest[1] = 1;
  }
  lastCarriage_ = item(3);

  // 2. Weight display, at most every 0.35 s.
  if (std::fabs(now - g.PulseTable[0]) > 0.35f) {
    std::string shown = text::Format(item(1) / 100.0, "###0.00");
    if (item(2) == 45) shown = "-" + shown;
    int slot = g.LinkLayout[0] + 1;
    if (slot > g.LinkLayout[1] || slot > 5) slot = 1;
    g.LinkLayout[0] = static_cast<int16_t>(slot);
    g.WeightRing.replace(static_cast<size_t>(12 * (slot - 1)), 12, text::PadRight(shown, 12));
    const auto ring = [&](int s) { return text::Val(g.WeightRing.substr(static_cast<size_t>(12 * (s - 1)), 12)); };
    const double first = ring(1);
    g.BalanceState[1] = (ring(2) == first && ring(3) == first && ring(4) == first) ? 2 : 12;
    g.BalanceWeight[1] = static_cast<float>(text::Val(shown));
    g.PulseTable[0] = now;
  }

  // 3. Axis status and move completion.
  for (int k = 1; k <= 2; ++k) {
    const int j = 3 * k;
    std::string st(8, ' ');
    st.replace(0, 6, text::Left(text::Format(item(j), "000000"), 6));
    const std::string pair = text::Left(text::Format(item(j + 1), "0") + text::Format(item(j + 2), "0"), 2);
    st.replace(6, pair.size(), pair);
    g.AxisStatusText[static_cast<size_t>(k)] = st;
    const size_t b = static_cast<size_t>(6 * k);
    if (sat[b] > 0 && gantl::Since(g.AxisCommandTime[static_cast<size_t>(k)]) > 1 && st[7] == '0') {
      if (st[6] == '0' && g.HomingRequest[static_cast<size_t>(k)] >= 1) {
        g.HomingRequest[static_cast<size_t>(k)] = 0;
        g.AxisCommandTime[static_cast<size_t>(k)] = 0;
        sat[b - 2] = sat[b - 1] = sat[b] = 0;
      } else if (k == 1) {
        sat[6] = 0;
        g.AxisCommandTime[1] = 0;
        // A carriage stopped short by a controller restart is moved on from where it stands.
        const int at = item(j);
        sat[4] = static_cast<int16_t>(carriageMoveBroken_ && std::abs(at - sat[5]) > 2 ? at : sat[5]);
        carriageMoveBroken_ = false;
      }
    }
  }
  const std::string& a1 = g.AxisStatusText[1];
  const std::string& a2 = g.AxisStatusText[2];

  // 4. Axis 2 reaches its index.
  if (sat[12] > 0 && a2[7] == '0' && text::Val(a2.substr(6, 1)) == sat[11] && gantl::Since(g.AxisCommandTime[2]) > 1) {
    g.AxisCommandTime[2] = 0;
    sat[12] = 0;
    sat[10] = sat[11];
    positionerMoveBroken_ = false;
  } else if (sat[12] > 0 && positionerMoveBroken_ && a2[7] == '0' && gantl::Since(g.AxisCommandTime[2]) > 1) {
    // Its move was lost with a controller restart: it is given again (step 7).
    g.AxisCommandTime[2] = 0;
    sat[12] = 0;
    sat[10] = static_cast<int16_t>(text::Val(a2.substr(6, 1)));
    positionerMoveBroken_ = false;
  }

  // 5. Homing requests.
  if (g.HomingRequest[1] >= 1) {
    if (a1[6] == '0') {
      g.HomingRequest[1] = 0;
      g.AxisCommandTime[1] = 0;
      sat[4] = sat[5] = sat[6] = 0;
    } else if (sat[6] == 0) {
      sat[4] = 5000;
      sat[5] = 0;
    }
  }
  if (g.HomingRequest[2] > 0) {
    if (a2[6] == '0') {
      g.HomingRequest[2] = 0;
      g.AxisCommandTime[2] = 0;
      sat[10] = sat[11] = sat[12] = 0;
    } else {
      sat[10] = 2;
      sat[11] = 0;
    }
  }

  // After a controller restart: once homed, the carriage goes back to where it was to stand.
  if (recovering_ && g.HomingRequest[1] == 0) {
    if (!sentBack_) {
      sat[5] = recoverTarget_;
      sentBack_ = true;
    } else if (sat[6] == 0 && sat[4] == sat[5] && a1[7] == '0') {
      recovering_ = false;
    }
  }
  // 6. Carriage move. A move the controller did not take stays pending for the next tick.
  if (sat[6] == 0 && a1[7] == '0' && std::abs(sat[5] - sat[4]) >= 1) {
    const int distance = std::abs(sat[5] - sat[4]);
    const double ratio = sat[3] > 0 ? static_cast<double>(distance) / sat[3] : 0;
    int speed = text::CLng(sat[1] + (sat[2] - sat[1]) * ratio);
    if (g.HomingRequest[1] > 0) speed = sat[1];
    g.LinkValueBuffer[1] = sat[5] > sat[4] ? 1 : 2;
    g.LinkValueBuffer[2] = speed;
    g.LinkValueBuffer[3] = distance;
    if (Write(kCarriage, 3)) {
      g.AxisCommandTime[1] = gantl::Now();
      sat[6] = 1;
    }
  }
  // 7. Axis 2 move.
  if (sat[12] == 0 && sat[10] != sat[11]) {
    g.LinkValueBuffer[1] = 1;
    g.LinkValueBuffer[2] = 2;
    g.LinkValueBuffer[3] = sat[11];
    if (Write(kPositioner, 3)) {
      g.AxisCommandTime[2] = gantl::Now();
      sat[12] = 1;
    }
  }
  // 8. Stirring times, once.
  if (g.CommandWordTable[11] > 0 && g.CommandWordTable[12] > 0) {
    g.LinkValueBuffer[1] = g.CommandWordTable[11] * 10;
    g.LinkValueBuffer[2] = g.CommandWordTable[12] * 10;
    Write(kStirTimes, 2);
    g.CommandWordTable[11] = g.CommandWordTable[12] = 0;
  }
  // 9. Stirrer word, every tick.
  if (g.CommandWordTable[0] == 1) {
    g.LinkValueBuffer[1] = g.CommandWordTable[1];
    Write(kStirWord, 1);
  }
  // 10. Pulse slots.
  for (int m = 1; m <= 2; ++m) {
    float& outlet = g.PulseTable[static_cast<size_t>(4 * m - 3)];
    float& amount = g.PulseTable[static_cast<size_t>(4 * m - 2)];
    float& length = g.PulseTable[static_cast<size_t>(4 * m - 1)];
    float& start = g.PulseTable[static_cast<size_t>(4 * m)];
    const float t0 = gantl::Now();
    if (start > 0) {
      if (t0 < start) start = t0;
      if (t0 - start > length + 0.33f) outlet = amount = length = start = 0;
    } else if (start == 0 && outlet > 0 && (amount > 0 || length > 0)) {
      float t = length;
      if (amount > 0) PeeCCC(amount, t);
      t = std::max(t * 0.9f, 0.03f);
      const int n = text::CInt(outlet);
      g.LinkValueBuffer[1] = text::CLng(static_cast<double>(t) * 100);
      if (n >= 1 && n <= 3096) Write(static_cast<int16_t>(kPulseBase + 2 * (n - 1)), 1);
      outlet = amount = 0;
      start = gantl::Now() + 0.00001f;
    }
  }
  // 11. Stop / run and bell. A stop or run the controller did not take stays pending.
  if (g.OutputRequest[0] > 0) {
    g.LinkValueBuffer[1] = g.OutputRequest[0] == 1 ? 1 : 0;
    if (Write(kStopWord, 1)) g.OutputRequest[0] = 0;
  }
  if (g.OutputRequest[1] > 0) {
    g.LinkValueBuffer[1] = text::CLng(static_cast<double>(g.OutputRequest[1]) * 10);
    Write(kBell, 1);
    g.OutputRequest[1] = 0;
  }
}
