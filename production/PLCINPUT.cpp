#include "production/PLCINPUT.h"

#include "common/formlink.h"

#include <algorithm>
#include <cmath>

#include "platform/text/text.h"
#include "production/DRAW3.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/prodtables.h"

using prodtables::T;

namespace {
std::unique_ptr<PLCINPUT> g_link;

constexpr int16_t kStopWord = 500, kAlarm = 556, kAxisStatus = 212, kAxisMove = 708, kAux4 = 300, kAux7 = 301;
constexpr int16_t kSigns = 206, kWeights = 196, kBalanceCommand = 702, kCalibration = 699, kInputs = 233;
constexpr int16_t kOutputsA = 900, kOutputsB = 400;
constexpr int16_t kInputs2 = 242, kInputs2B = 247;  // the two-unit machine's input blocks

float& Axis(int k, int element) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + element)]; }
int32_t Round(double v) { return text::CLng(v); }
float StartStamp() {
  const float now = prodtables::Now();
  return now > 0 ? now : 0.01f;
}
}  // namespace

namespace lundr {
PLCINPUT& Link() {
  if (!g_link) g_link = std::make_unique<PLCINPUT>();
  return *g_link;
}
bool LinkLoaded() { return g_link && g_link->Loaded(); }
void ResetLink() { g_link.reset(); }
}  // namespace lundr

PLCINPUT::PLCINPUT() : Form("PLCINPUT") {
  SetCaption("PLCINPUT");
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Timer2[0].SetInterval(0);
  Timer2.OnTimer([this](int i) { Timer2_Timer(i); });
  controllerframe::LinkSettings settings;
  settings.replyTimeout = 0.5;
  settings.attempts = 1;
  settings.checkStatus = false;
  settings.retryPause = 0;
  controllerframe::AttachFormPort(MSComm1, linkPort_, link_, settings);
  link_.onLineState = [this](bool silent) {
    if (lineShown) lineShown(silent);
  };
}

PLCINPUT::~PLCINPUT() { MSComm1.SetPortOpen(false); }

int PLCINPUT::Port() const { return T().PlcWordBuffer[0]; }

// --- port start-up ----------------------------------------------------------------------------

void PLCINPUT::Form_Load() {
  auto& t = T();
  QZQZ::LoadMachineConfig();
  t.PlcWordBuffer[0] = 0;
  // lundr keeps its port in store 44 row 1; the two-unit machine in store 21 row 38 (the
  // axis-4 field of position 16 on its panel).
  const bool two = QZQZ::TwoUnit();
  const int configured = two ? text::CInt(QZQZ::StoreNumber(21, 38, 20)) : text::CInt(QZQZ::StoreNumber(44, 1, 20));
  if (configured > 0) {
    t.PlcWordBuffer[0] = configured;
    if (!TryOpen(configured)) t.PlcWordBuffer[0] = 0;
  }
  // Only the ports of the port table exist for the program: the search never writes to a
  // device nobody configured.
  if (t.PlcWordBuffer[0] == 0)
    for (int p = 20; p >= 1; --p)
      if (p != configured && serial::PortExists(p) && TryOpen(p)) {
        t.PlcWordBuffer[0] = p;
        break;
      }
  t.StartupStopRequest = 1;
  if (t.PlcWordBuffer[0] > 0) {
    Timer1.SetInterval(two ? 10 : 30);
    Timer2[0].SetInterval(two ? 10 : 30);
    t.StartupStopRequest = 0;
  }
  // The two-unit machine sends no stop of every axis at the start.
  if (two) t.StartupStopRequest = -1;
  for (int i = 1; i <= 3; ++i) t.AlarmSignalTable[static_cast<size_t>(i)] = static_cast<float>(QZQZ::StoreNumber(44, static_cast<int16_t>(24 + i), 6));
}

bool PLCINPUT::TryOpen(int port) {
  const bool ok = controllerframe::OpenFormPort(MSComm1, port);
  return ok;
}

// --- frames -----------------------------------------------------------------------------------

void PLCINPUT::plcDDD(int32_t reg, std::string& address) { controllerframe::plcDDD(reg, address); }
void PLCINPUT::plcmmm(int32_t bit, std::string& address) { controllerframe::plcmmm(bit, address); }
void PLCINPUT::hexpp(int32_t number, std::string& high, std::string& low) { controllerframe::hexpp(number, high, low); }
void PLCINPUT::sw888(int16_t mode, std::string& bits, int32_t& number) { controllerframe::sw888(mode, bits, number); }

void PLCINPUT::KPLCss(int16_t direction, int16_t count, std::span<int32_t> words, const std::string& unused,
                      std::string& text, int16_t width) {
  if (count < 1 || count > 255 || words.size() < 2) return;
  const int16_t n = static_cast<int16_t>(std::min<size_t>(static_cast<size_t>(count), words.size() - 1));
  if (direction == 0) {
    // A 16-bit item goes out as its low 16 bits (four digits), whatever its value.
    controllerframe::KPLCss(0, n, words.subspan(1), unused, text, width);
    return;
  }
  if (width == 32)
    controllerframe::DecodeLow28(n, words.subspan(1), text);
  else
    controllerframe::KPLCss(1, n, words.subspan(1), unused, text, 16);
}

void PLCINPUT::PLCPPPb2(const std::string& commandText, int16_t reg, int16_t count, std::string& dataText, int16_t& errorFlag) {
  errorFlag = 0;
  if (!MSComm1.PortOpen()) {
    errorFlag = 1;
    dataText.clear();
    return;
  }
  link_.settings.width = T().PlcWordWidth;
  controllerframe::PLCPPPb2(link_, commandText, reg, count, dataText);
  if (!MSComm1.PortOpen()) errorFlag = 1;
}

void PLCINPUT::opokaaa(int16_t command, int16_t count, int16_t reg, std::string& text, int16_t& errorFlag, int16_t width) {
  auto& t = T();
  t.PlcWordWidth = width;
  if (command == 61) {
    KPLCss(0, count, t.PlcWordBuffer, "", text, width);
    PLCPPPb2("61", reg, count, text, errorFlag);
  } else if (command == 51) {
    text.clear();
    PLCPPPb2("51", reg, count, text, errorFlag);
    lastReadComplete_ = static_cast<int>(text.size()) >= controllerframe::ExpectedReplyLength("51", count, width);
    KPLCss(1, count, t.PlcWordBuffer, "", text, width);
  }
}

void PLCINPUT::WriteWords(int16_t reg, std::initializer_list<int32_t> values) {
  auto& b = T().PlcWordBuffer;
  size_t i = 1;
  for (int32_t v : values) b[i++] = v;
  std::string text;
  int16_t error = 0;
  opokaaa(61, static_cast<int16_t>(values.size()), reg, text, error, 16);
}

void PLCINPUT::WriteZeros(int16_t reg, int16_t count) {
  auto& b = T().PlcWordBuffer;
  for (int i = 1; i <= count; ++i) b[static_cast<size_t>(i)] = 0;
  std::string text;
  int16_t error = 0;
  opokaaa(61, count, reg, text, error, 16);
}

bool PLCINPUT::ReadWords(int16_t reg, int16_t count, int16_t width) {
  std::string text;
  int16_t error = 0;
  opokaaa(51, count, reg, text, error, width);
  return lastReadComplete_;
}

// --- the cycle ----------------------------------------------------------------------------------

template <class F>
void PLCINPUT::RunStep(uint32_t step, F&& f) {
  if (stepsOn_ & step) return;
  stepsOn_ |= step;
  struct Off {
    uint32_t& on;
    uint32_t step;
    ~Off() { on &= ~step; }
  } off{stepsOn_, step};
  f();
}

PLCINPUT::PassMark PLCINPUT::MarkNow() {
  const forms::App& a = forms::app();
  return PassMark{a.TopModal(), a.BoxesOpen()};
}

bool PLCINPUT::InnermostPassHeld() const {
  if (passes_.empty()) return false;
  const PassMark& mark = passes_.back();
  const forms::App& a = forms::app();
  const forms::Form* top = a.TopModal();
  return (top && top != mark.modal) || a.BoxesOpen() > mark.boxes;
}

void PLCINPUT::Timer1_Timer() {
  // A tick that falls due while a pass waits for the controller starts no second pass.
  if (passRunning_) return;
  passRunning_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{passRunning_};
  PassOn on(passes_, MarkNow());
  auto& t = T();
  RunStep(kSignals, [&] { adlc7d(0); });
  RunStep(kHoming, [&] { adlc7a2(0); });
  RunStep(kAxes, [&] { adlc7a(0); });
  auto meterings = [&](int16_t channels) {
    RunStep(kMetering, [&] {
      for (int16_t c = 1; c <= channels; ++c) {
        const size_t base = static_cast<size_t>((c - 1) * 20);
        if (t.MeteringBlocks[base + 1] > 0 && t.MeteringBlocks[base + 7] > 0) z9bbb(c);
      }
    });
  };
  if (QZQZ::TwoUnit()) {
    // No machine mode and no pipe steps; the balances are read before the meterings and
    // the outputs switched after them.
    if (t.PositionMoveBlock[0] > 0) to15to();
    if (t.HomingBlock[0] > 0) PH6921(4);
    RunStep(kBalances, [&] { h6543(); });
    meterings(QZQZ::Bounds().Balances);
    RunStep(kInputsOutputs, [&] { bt121212(); });
    if (t.DeliveryBlock[0] > 0) p222222p();
    forms::DoEvents();
    return;
  }
  if (t.MachineMode == 2) {
    if (t.HomingBlock[4] > 0) PH6921(7);
    if (t.TransferBlock[0] > 0) to121to();
    for (int16_t b = 1; b <= t.BucketCount; ++b)
      if (t.BucketBlocks[static_cast<size_t>((b - 1) * 10)] > 0) dcc12cc(b);
    DRAW3::MapCycleStep();
  }
  if (t.PositionMoveBlock[0] > 0) to15to();
  if (t.HomingBlock[0] > 0) PH6921(4);
  RunStep(kInputsOutputs, [&] { bt121212(); });
  if (t.DeliveryBlock[0] > 0) p222222p();
  RunStep(kBalances, [&] { h6543(); });
  meterings(std::min<int16_t>(t.ConfiguredBalances, 5));
  forms::DoEvents();
}

// The pass under a box. It runs only while the innermost pass running waits below a box that
// waits for its answer (any modal form or message box opened since that pass began: the box, or
// a screen a click opened meanwhile); a pass that only waits for a reply is left alone. A pass
// under a box that comes to wait below a box of its own is served the same way, by the next
// timer. The sequences, the position move and the homing search wait for the answer, as the
// step that asked does; what holds the machine safe goes on.
void PLCINPUT::Timer2_Timer(int) {
  if (!passRunning_ || !InnermostPassHeld()) return;
  // This timer stays in its tick while the pass it starts runs: the next one serves a question
  // that this pass comes to wait below.
  const int next = heldDepth_ + 1;
  if (!Timer2.Exists(next)) Timer2.Load(next);
  if (Timer2[next].Interval() != Timer2[0].Interval()) Timer2[next].SetInterval(Timer2[0].Interval());
  ++heldDepth_;
  struct Done {
    int& depth;
    ~Done() { --depth; }
  } done{heldDepth_};
  PassOn on(passes_, MarkNow());
  ++heldPasses_;
  HeldPass();
}

void PLCINPUT::HeldPass() {
  auto& t = T();
  const bool two = QZQZ::TwoUnit();
  // The alarm signal goes out even when the waiting pass is inside its step: a signal is
  // marked sent only when the table still holds what went out.
  adlc7d(0);
  RunStep(kAxes, [&] { adlc7a(0); });
  if (two) RunStep(kBalances, [&] { h6543(); });
  RunStep(kInputsOutputs, [&] { bt121212(); });
  if (!two) RunStep(kBalances, [&] { h6543(); });
  const int16_t channels = two ? QZQZ::Bounds().Balances : std::min<int16_t>(t.ConfiguredBalances, 5);
  RunStep(kMetering, [&] {
    for (int16_t c = 1; c <= channels; ++c) {
      const size_t base = static_cast<size_t>((c - 1) * 20);
      if (t.MeteringBlocks[base + 1] > 0 && t.MeteringBlocks[base + 7] > 0) z9bbb(c);
    }
  });
}

void PLCINPUT::p0000xyz(int16_t mode, int16_t a) {
  auto& t = T();
  if (mode == 1) {
    const int first = a == 0 ? 1 : a, last = a == 0 ? t.StepperAxisCount : a;
    for (int i = first; i <= last; ++i) {
      if (i < 1 || i > 7) continue;
      Axis(i, 1) = 0;
      WriteZeros(static_cast<int16_t>(kAxisMove + 4 * (i - 1)), 4);
    }
  } else if (mode == 4) {
    const int k = a == 7 ? 7 : 4;
    if (Axis(k, 3) > 50) {
      WriteWords(k == 7 ? kAux7 : kAux4, {1});
      forms::app().Sleep(500);
      Axis(k, 4) = Axis(k, 11) / 2;
      Axis(k, 1) = 1;
    }
  }
}

void PLCINPUT::adlc7d(int) {
  auto& t = T();
  if (t.StartupStopRequest >= 0) {
    p0000xyz(1, t.StartupStopRequest);
    t.StartupStopRequest = -1;
  }
  // D500: lundr's stop word, the two-unit machine's handshake value (-999 withdraws a
  // pending value; it is not read back).
  if (t.StopWordRequest >= 0) {
    WriteWords(kStopWord, {t.StopWordRequest});
    t.StopWordRequest = -1;
  }
  if (QZQZ::TwoUnit()) {
    if (t.StopWordRequest == -999) t.StopWordRequest = -1;
  } else if (ReadWords(kStopWord, 1)) {
    t.StopWordActive = t.PlcWordBuffer[1] == 1 ? 1 : 0;
  }
  for (size_t first : {size_t{1}, size_t{4}}) {
    auto& a = t.AlarmSignalTable;
    if (a[first] < 0) continue;
    const float sent[3] = {a[first], a[first + 1], a[first + 2]};
    WriteWords(kAlarm, {Round(sent[0] * 10), Round(sent[1] * 10), Round(sent[2] * 10)});
    // A box opened or answered while the write waited for its reply set new values: they go
    // out next.
    if (a[first] == sent[0] && a[first + 1] == sent[1] && a[first + 2] == sent[2]) a[first] = -1;
  }
}

void PLCINPUT::adlc7a2(int) {
  auto& t = T();
  const bool two = QZQZ::TwoUnit();
  for (int k = 1; k <= t.StepperAxisCount && k <= QZQZ::Bounds().Axes; ++k) {
    float& state = Axis(k, 1);
    if (state <= 4 || Axis(k, 5) != 0) continue;
    const bool aux = k == 4 || k == 7;
    const int16_t auxReg = k == 4 ? kAux4 : kAux7;
    const int16_t move = static_cast<int16_t>(kAxisMove + 4 * (k - 1));
    if (k == 4 && t.HomingBlock[1] == 0) {
      state = 0;
      t.HomingBlock[0] = 1;
      return;
    }
    if (k == 7 && t.HomingBlock[5] == 0) {
      state = 0;
      t.HomingBlock[4] = 1;
      return;
    }
    // At the origin switch: lundr counts the homing done when it stands away from 0, the
    // two-unit machine when it stands at 0 (otherwise it backs off and searches).
    if (Axis(k, 6) == 0 && (two ? Axis(k, 3) <= 0 : Axis(k, 3) > 0)) state = 8;
    if (state == 5) {
      if (Axis(k, 3) > 200) {
        if (aux) {
          WriteWords(auxReg, {1});
          forms::app().Sleep(300);
        }
        const int32_t distance = Round(Axis(k, 3)) - std::max<int32_t>(100, Round(Axis(k, 11) * 0.025));
        const int32_t accel = std::clamp<int32_t>(Round(Axis(k, 8)), 6, 30) * 100;
        WriteWords(move, {2, Round(Axis(k, 9)), distance, accel});
        Axis(k, 2) = prodtables::Now();
      }
      state = 6;
    } else if (state == 6) {
      if (prodtables::Elapsed(Axis(k, 2)) > 1.0f) {
        if (aux) {
          WriteWords(auxReg, {0});
          forms::app().Sleep(300);
        }
        const int32_t distance = std::min<int32_t>(Round(Axis(k, 11) * 1.05), 32000);
        WriteWords(move, {2, Round(Axis(k, 10)), distance, Round(Axis(k, 8) * 100)});
        Axis(k, 2) = prodtables::Now();
        Axis(k, 19) = -999;  // the first check of the search only notes where it stands
        state = 7;
      }
    } else if (state == 7) {
      if (prodtables::Elapsed(Axis(k, 2)) > 2.0f) {
        const float b = Axis(k, 6) == 4 ? 0 : Axis(k, 6);
        if (b == 0) {
          state = 8;
          return;
        }
        if (Axis(k, 13) != Axis(k, 19)) {
          Axis(k, 19) = Axis(k, 13);
          Axis(k, 2) = prodtables::Now();
        } else {
          p0000xyz(1, static_cast<int16_t>(k));
          const std::string answer = noyesbox::Show(two ? "1100120000" : "1100125000", noyesbox::CatalogueText(1123));
          if (answer == "1") {
            Axis(k, 3) = 0;
            Axis(k, 4) = 0;
            Axis(k, 1) = 5;
          } else {
            t.AxisHomedFlags[static_cast<size_t>(k)] = -999;
            Axis(k, 1) = 0;
          }
          return;
        }
      }
    }
    if (state == 8) {
      if (aux) WriteWords(auxReg, {1});
      t.AxisHomedFlags[static_cast<size_t>(k)] = 1;
      WriteZeros(move, 4);
      for (int e : {1, 3, 4, 7, 5, 13, 18}) Axis(k, e) = 0;
      Axis(k, 16) = -999;
    }
  }
}

void PLCINPUT::adlc7a(int) {
  auto& t = T();
  const int axes = QZQZ::Bounds().Axes;
  t.StepperAxisCount = static_cast<int16_t>(axes);
  // A reply that did not come in full leaves every axis as it was: its zeros would read as
  // "idle at the origin" and end the moves in progress at position 0.
  if (ReadWords(kAxisStatus, static_cast<int16_t>(3 * axes))) {
    const auto words = t.PlcWordBuffer;
    for (int k = 1; k <= axes; ++k) {
      const int32_t a = words[static_cast<size_t>(3 * k - 2)], b = words[static_cast<size_t>(3 * k - 1)],
                    c = words[static_cast<size_t>(3 * k)];
      if (a != 0 && a != 1) continue;
      Axis(k, 5) = static_cast<float>(a);
      Axis(k, 6) = static_cast<float>(b);
      Axis(k, 13) = static_cast<float>(c);
      if (Axis(k, 1) != 2 || prodtables::Elapsed(Axis(k, 2)) <= 1.5f) continue;
      const bool finished = b == 0 || (Axis(k, 13) >= Axis(k, 7) && Axis(k, 18) == 1);
      if (finished) {
        if (k != 4 && k != 7 && b == 0) {
          Axis(k, 3) = 0;
          Axis(k, 4) = 0;
        }
        Axis(k, 3) = Axis(k, 4);
        for (int e : {1, 5, 13, 7, 18}) Axis(k, e) = 0;
        WriteZeros(static_cast<int16_t>(kAxisMove + 4 * (k - 1)), 4);
        Axis(k, 16) = -999;
      } else if (Axis(k, 13) != Axis(k, 16)) {
        Axis(k, 16) = Axis(k, 13);
        Axis(k, 17) = prodtables::Now();
        Axis(k, 18) = 1;
      } else if (prodtables::Elapsed(Axis(k, 17)) > 2.5f) {
        // Stalled: the axis stands where its counted steps took it.
        if (Axis(k, 18) == 1) Axis(k, 3) += Axis(k, 4) > Axis(k, 3) ? Axis(k, 13) : -Axis(k, 13);
        Axis(k, 4) = Axis(k, 3);
        for (int e : {5, 18, 7, 13}) Axis(k, e) = 0;
        Axis(k, 16) = -999;
      }
    }
  }
  for (int k = 1; k <= axes; ++k) {
    if (Axis(k, 1) != 1) continue;
    const int32_t target = Round(Axis(k, 4)), position = Round(Axis(k, 3));
    const int32_t distance = std::abs(target - position);
    if (distance == 0) {
      Axis(k, 1) = 0;
      return;
    }
    Axis(k, 7) = static_cast<float>(distance);
    const int32_t accel = std::clamp<int32_t>(Round(Axis(k, 8)), 2, 60) * 100;
    WriteWords(static_cast<int16_t>(kAxisMove + 4 * (k - 1)), {target > position ? 1 : 2, Round(Axis(k, 9)), distance, accel});
    Axis(k, 2) = prodtables::Now();
    Axis(k, 1) = 2;
    Axis(k, 13) = 0;
    Axis(k, 17) = prodtables::Now();
    Axis(k, 16) = -999;
    Axis(k, 18) = 0;
  }
}

// The two-unit machine's inputs and its one tank: the tank-full input (element 10) stops the
// filling valve A15 and marks the tank; D242..D246 are input elements 10..14 (14 the interlock
// of the meterings, the suction pipe and the delivery block), D247..D258 the second block,
// read while the output test asks for it.
void PLCINPUT::TwoUnitInputs() {
  auto& t = T();
  auto& A = t.OutputTableA;
  const size_t oa = static_cast<size_t>(QZQZ::Bounds().OutputsA);
  if (t.WaterSupplyFlag[0] == 1 && t.WaterSupplyFlag[1] == 0) {
    if (t.TankFillRequests[1] == 1) {
      A[15] = 0;
      A[oa + 15] = 0;
      t.TankFillRequests[1] = 2;
    } else if (t.TankFillRequests[1] == 0 && t.PlcInputWords[10] == 1) {
      if (A[oa + 15] > 0) {
        A[15] = 0;
        A[oa + 15] = 0;
      }
      t.TankLevelMark[0] = 190;
    }
  }
  auto keep = [](int32_t v) { return static_cast<int16_t>(v == 0 || v == 1 ? v : -1); };
  if (ReadWords(kInputs2, 5))
    for (size_t i = 10; i <= 14; ++i) t.PlcInputWords[i] = keep(t.PlcWordBuffer[i - 9]);
  if (t.PlcInputWordsB[0] == 1 && ReadWords(kInputs2B, 12))
    for (size_t i = 1; i <= 12; ++i) t.PlcInputWordsB[i] = keep(t.PlcWordBuffer[i]);
}

void PLCINPUT::bt121212() {
  auto& t = T();
  const bool two = QZQZ::TwoUnit();
  const auto n = QZQZ::Bounds();
  const size_t oa = static_cast<size_t>(n.OutputsA), ob = static_cast<size_t>(n.OutputsB);
  auto& A = t.OutputTableA;
  auto& B = t.OutputTableB;
  if (two) {
    TwoUnitInputs();
  } else {
    if (ReadWords(kInputs, 24)) {
      const auto words = t.PlcWordBuffer;
      auto keep = [](int32_t v) { return static_cast<int16_t>(v == 0 || v == 1 ? v : -1); };
      for (int i = 1; i <= 14; ++i) t.PlcInputWords[static_cast<size_t>(i)] = keep(words[static_cast<size_t>(i)]);
      for (int i = 15; i <= 24; ++i) t.PlcInputWordsB[static_cast<size_t>(i - 14)] = keep(words[static_cast<size_t>(i)]);
    }
    // Water tanks: tank 1 on balance 3 filled by A15, tank 2 on balance 5 filled by A42.
    struct Tank {
      size_t request, reference, times, output;
      float weight;
      int16_t full;
      int16_t message;
      const char* prefix;
    };
    auto supervise = [&](const Tank& k) {
      auto running = [&] { return A[44 + k.output] > 0; };
      auto off = [&] {
        A[k.output] = 0;
        A[44 + k.output] = 0;
      };
      if (t.TankFillRequests[k.request] == 1) {
        t.TankFillRequests[k.request] = 2;
        off();
      }
      if (t.TankFillRequests[k.request] != 0) return;
      if (running() && prodtables::Elapsed(t.TankFillTimes[k.times]) > 10 && k.weight < t.TankFillTimes[k.times + 1] + 0.15f) {
        t.TankFillTimes[k.times] = prodtables::Now();
        t.TankFillTimes[k.times + 1] = k.weight;
        noyesbox::Show(k.prefix, noyesbox::CatalogueText(k.message), false);
      }
      if (k.full == 1) {
        if (running()) off();
        t.TankReference[k.reference] = k.weight;
      } else if (!running() && A[k.output] <= 0 &&
                 (t.TankReference[k.reference] == -99999 || 190 - (t.TankReference[k.reference] - k.weight) < t.TankLowLevel)) {
        A[k.output] = 60;
        A[44 + k.output] = 0;
        t.TankFillTimes[k.times] = prodtables::Now();
        t.TankFillTimes[k.times + 1] = k.weight;
      }
    };
    if (t.WaterSupplyFlag[0] == 1) supervise({1, 0, 0, 15, t.BalanceTable[30], t.PlcInputWordsB[9], 1188, "1000124050"});
    if (t.WaterSupplyFlag[0] == 1 && t.MachineMode != 2)
      supervise({2, 1, 2, 42, t.BalanceTable[50], t.PlcInputWordsB[10], 1189, "1000128050"});
  }

  // Resets: the outputs whose run times the reset zeroes in the controller go idle. On lundr's
  // machine the reset reaches D901..D939 and D401..D427 only: outputs A40..A44 and B28/B29 keep
  // running, in the controller as in the table. B26 and B27 lie within the zeroed words, so they
  // go idle in the table as well; left running there, the table would count as running two
  // outputs the controller has already stopped.
  if (t.OutputResetRequest == 1 || t.OutputResetRequest == 9) {
    const size_t last = two ? oa : 39;
    for (size_t k = 1; k <= last; ++k) {
      A[k] = -1;
      A[oa + k] = 0;
    }
    WriteZeros(901, static_cast<int16_t>(last));
  }
  if (t.OutputResetRequest == 2 || t.OutputResetRequest == 9) {
    const size_t last = two ? ob : 27;
    for (size_t k = 1; k <= last; ++k) {
      B[k] = -1;
      B[ob + k] = 0;
    }
    WriteZeros(401, static_cast<int16_t>(last));
  }
  t.OutputResetRequest = 0;
  t.OutputStartOffsetA = n.OutputsA;
  t.OutputStartOffsetB = n.OutputsB;

  auto startB13 = [&] {
    B[13] = t.DeliveryBlock[17];
    t.DeliveryBlock[17] = -987;
    WriteWords(static_cast<int16_t>(kOutputsB + 13), {Round(B[13] * 10)});
    B[ob + 13] = StartStamp();
  };
  for (int k = 1; k <= n.OutputsA; ++k) {
    const size_t i = static_cast<size_t>(k), s = oa + i;
    if (A[s] > 0) {
      const float elapsed = prodtables::Elapsed(A[s]);
      if (!two && k == 13 && t.DeliveryBlock[17] > 0) {
        // lundr starts the transfer pump shortly before the water valve closes.
        float lead = 1;
        if (t.DeliveryBlock[20] == -77) {
          lead = 0.1f;
          t.DeliveryBlock[20] = 0;
        }
        if (!(A[i] - lead > elapsed)) startB13();
      } else if (elapsed > A[i] + 0.03f) {
        A[i] = -1;
        A[s] = 0;
        // The two-unit machine starts the pump once the water valve has closed.
        if (two && k == 13 && t.DeliveryBlock[17] > 0) startB13();
      }
    }
    if (A[i] >= 0 && A[s] == 0) {
      WriteWords(static_cast<int16_t>(kOutputsA + k), {Round(A[i] * (k <= 12 ? 100 : 10))});
      A[s] = StartStamp();
    }
  }

  bool restarted = false;
  for (int k = 1; k <= n.OutputsB; ++k) {
    const size_t i = static_cast<size_t>(k), s = ob + i, o = static_cast<size_t>((k - 1) * 10);
    const bool idle = !(B[s] > 0) && !(B[i] >= 0 && B[s] == 0);
    if (B[s] > 0 && prodtables::Elapsed(B[s]) > B[i] + 0.3f) {
      if (k <= 12 && B[i] > 20) {
        const float end = prodtables::Now();
        t.MeteringPortTable[o + 6] = end;
        const text::DateTime now = text::Now();
        QZQZ::PutStoreText(35, static_cast<int16_t>(k),
                           text::Format(now.month, "00") + text::Format(now.day, "00") + text::Format(std::floor(end), "00000"));
      }
      B[i] = -1;
      B[s] = 0;
    }
    if (B[i] >= 0 && B[s] == 0) {
      // The transfer pump runs only with the suction pipe's axes clear: lundr's axis 4 at 80 %
      // of its travel, the two-unit machine's axis 3; either with axis 3 away from its origin.
      const int far = two ? 3 : 4;
      if (k <= 12 && t.MeteringPortTable[o + 8] == 1) {
        // The port's stirrer is blocked: the request waits.
      } else if (k == 13 && B[i] > 0.1f &&
                 !(Axis(3, 6) != 0 && Axis(far, 3) >= Round(0.8 * Axis(far, 11)))) {
        B[i] = -1;
        B[s] = 0;
        noyesbox::Show(two ? "1000120000" : "1000121000", noyesbox::CatalogueText(1165));
        return;
      } else {
        WriteWords(static_cast<int16_t>(kOutputsB + k), {Round(B[i] * 10)});
        B[s] = StartStamp();
      }
    }
    if (k <= 12 && idle && !restarted && prodtables::Elapsed(t.LastStirRestart) > 2 && t.MeteringPortTable[0] == 1 &&
        t.StirStopFlag == 0 && prodtables::Elapsed(t.MeteringPortTable[o + 6]) > t.MeteringPortTable[o + 10]) {
      B[i] = t.MeteringPortTable[o + 9];
      B[s] = 0;
      restarted = true;
      t.LastStirRestart = prodtables::Now();
    }
  }
}

void PLCINPUT::h6543() {
  auto& t = T();
  const int16_t n = std::clamp<int16_t>(t.ConfiguredBalances, 0, QZQZ::Bounds().Balances);
  if (n < 1) return;
  if (!ReadWords(kSigns, n)) return;
  std::array<int, 6> sign{};
  int valid = 0;
  for (int i = 1; i <= n; ++i) {
    const int32_t w = t.PlcWordBuffer[static_cast<size_t>(i)];
    sign[static_cast<size_t>(i)] = w == 43 ? 1 : w == 45 ? -1 : 0;
    if (sign[static_cast<size_t>(i)] != 0) ++valid;
  }
  if (valid == 0) return;
  if (!ReadWords(kWeights, n, 32)) return;
  for (int i = 1; i <= n; ++i) {
    if (sign[static_cast<size_t>(i)] == 0) continue;
    const size_t s = static_cast<size_t>((i - 1) * 10);
    const float divisor = i == 3 || i == 5 ? 100.0f : 10.0f;
    const float w = static_cast<float>(sign[static_cast<size_t>(i)]) * static_cast<float>(t.PlcWordBuffer[static_cast<size_t>(i)]) / divisor;
    auto& b = t.BalanceTable;
    b[s + 10] = w;
    if (prodtables::Elapsed(b[s + 6]) > b[s + 7]) {
      int idx = static_cast<int>(b[s + 9]) + 1;
      if (idx < 1 || idx > 3) idx = 1;
      b[s + 9] = static_cast<float>(idx);
      b[s + static_cast<size_t>(idx)] = w;
      bool stable = true;
      for (size_t r = 1; r <= 3; ++r)
        if (std::fabs(w - b[s + r]) > b[s + 5]) stable = false;
      b[s + 8] = stable ? 3.0f : 12.0f;
      b[s + 6] = prodtables::Now();
    }
  }
  for (int j = 1; j <= n; ++j) {
    float& c = t.BalanceCommandTable[static_cast<size_t>(j)];
    if (c > 0) {
      WriteWords(static_cast<int16_t>(kBalanceCommand + j), {Round(c * 10)});
      c = 0;
    }
  }
  const int i = text::CInt(t.BalanceCalibrationIndex[0]);
  if (i > 0) {
    if (i <= QZQZ::Bounds().Balances && t.BalanceCalibrationFlags[static_cast<size_t>(i)] > 0) {
      WriteWords(static_cast<int16_t>(kCalibration + i), {5});
      t.BalanceCalibrationFlags[static_cast<size_t>(i)] = 0;
    }
    t.BalanceCalibrationIndex[0] = 0;
  }
}
