// PLCINPUT: the production machine's hidden controller window. Its load reads the machine
// configuration and opens the controller port; its 30 ms timer runs the machine cycle, the
// only code that exchanges frames with the controller.
//
// Line "19200,E,7,1", DTR and RTS on. One attempt per exchange, at most 0.5 s for the reply
// (events run meanwhile), no check of the reply's status or sum; 16-bit items as signed
// words, 32-bit items as their low 28 bits. Input left over from an earlier exchange is
// dropped before each request, and a read whose reply did not come in full changes no table.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/controllerframe.h"
#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

struct PLCINPUT : forms::Form {
  forms::Timer Timer1{this, "Timer1"};
  // The cycle under a box: while a pass waits for the answer to a question (a box shown by one
  // of its steps, or by a screen whose click came while the pass waited for a reply), these
  // timers run the exchange of the machine tables on their own -- alarm signal and stop word,
  // the axis watch, inputs, outputs and the tank-fill stop, the balances -- and the meterings,
  // each step only when no waiting pass is inside it. A pass under a box may itself come to
  // wait below a question: one timer more than the passes held is always loaded, so that
  // questions stacked on questions stop no machine either.
  forms::ControlArray<forms::Timer> Timer2{this, "Timer2", 0, 0};
  serial::Port MSComm1;

  PLCINPUT();
  ~PLCINPUT() override;

  void Form_Load();
  void Timer1_Timer();
  void Timer2_Timer(int index);
  // Passes run under a box since the program started.
  int HeldPasses() const { return heldPasses_; }
  // Passes under a box running now (each below the box that holds the pass under it).
  int HeldDepth() const { return heldDepth_; }

  // command 61: PlcWordBuffer[1..count] written from the register on; 51: read into it.
  void opokaaa(int16_t command, int16_t count, int16_t reg, std::string& text, int16_t& errorFlag, int16_t width);
  void PLCPPPb2(const std::string& commandText, int16_t reg, int16_t count, std::string& dataText, int16_t& errorFlag);
  // direction 1: reply into words[1..count]; 0: words[1..count] into data digits.
  static void KPLCss(int16_t direction, int16_t count, std::span<int32_t> words, const std::string& unused,
                     std::string& text, int16_t width);
  static void plcDDD(int32_t reg, std::string& address);
  static void plcmmm(int32_t bit, std::string& address);
  static void hexpp(int32_t number, std::string& high, std::string& low);
  static void sw888(int16_t mode, std::string& bits, int32_t& number);

  // The steps of the cycle that exchange the machine tables.
  void adlc7d(int unused = 0);
  void adlc7a2(int unused = 0);
  void adlc7a(int unused = 0);
  void bt121212();
  // The two-unit machine's tank-full stop and its input reads (part of bt121212).
  void TwoUnitInputs();
  void h6543();
  // mode 1: stop axis a (0: all); mode 4: release and centre axis 4 (7 with a = 7).
  void p0000xyz(int16_t mode, int16_t a);
  // One step of the pre-homing of axis 4 or 7 (HomingBlock).
  void PH6921(int16_t k);
  // One step of the position move (PositionMoveBlock): axis 3, then axis 4, to a position.
  void to15to();
  // Axes 5 and 6 to their targets in one frame.
  void p565656(int32_t x5, int32_t x6);
  // One step of the metering by weight of channel c (MeteringBlocks).
  void z9bbb(int16_t c);
  // One step of the pipe transfer (TransferBlock).
  void to121to();
  // One step of the delivery run (DeliveryBlock).
  void p222222p();
  // One step of the rinse of buffer bucket b (BucketBlocks).
  void dcc12cc(int16_t b);
  // The pre-homing of axis 4 / 7 has cleared the axis's auxiliary word for its search.
  std::array<bool, 8> PreHomingAuxCleared{};
  // Per bucket: since when its sequence waits for a pipe request to be served (0: not).
  std::array<float, 13> PipeWaitSince{};

  // The weight decrease of the first six samples of the last emptying check.
  std::array<float, 6> DrainSampleLog{};
  // Since when the delivery run waits for its tank balance to settle (0: not waiting).
  float DeliverySettleSince = 0;
  bool DrainSampled = false;
  // The tank-1 filling was already held off when the delivery run began (the delivery
  // sequence screen holds it while it measures the water a position takes): the run's end
  // then leaves the hold to its holder.
  bool DeliveryFillHeld = false;

  // Per metering channel 1..5: since when it waits for its balance to settle (0 not
  // waiting), the valve's lead time, the pulses in a row without flow, the slow-flow pause.
  std::array<float, 6> SettleTimer{};
  std::array<float, 6> ValveLeadTime{};
  std::array<int16_t, 6> NoFlowCount{};
  std::array<float, 6> SlowFlowTimer{};
  // The line went silent while the channel's metering ran (its readings since are stale).
  std::array<bool, 6> SilentDuring{};
  std::array<float, 6> SilentSince{};

  // Writes / reads values at a register (16-bit unless said), through PlcWordBuffer.
  void WriteWords(int16_t reg, std::initializer_list<int32_t> values);
  void WriteZeros(int16_t reg, int16_t count);
  // True when the reply came in full.
  bool ReadWords(int16_t reg, int16_t count, int16_t width = 16);

  bool PassRunning() const { return passRunning_; }
  bool LastReadComplete() const { return lastReadComplete_; }
  // The controller has not answered as many attempts in a row as one exchange makes.
  bool LineSilent() const { return link_.silent; }
  // Told at once when the line goes silent or answers again (the screen's port box).
  std::function<void(bool silent)> lineShown;
  int Port() const;

 private:
  bool TryOpen(int port);
  std::unique_ptr<controllerframe::PortOf<serial::Port>> linkPort_;
  controllerframe::Link link_;
  bool passRunning_ = false;
  bool lastReadComplete_ = false;
  // The steps of the pass now running (bits of Step below): a pass under a box leaves them out.
  enum Step : uint32_t { kSignals = 1, kHoming = 2, kAxes = 4, kInputsOutputs = 8, kBalances = 16, kMetering = 32 };
  uint32_t stepsOn_ = 0;
  // Each pass running, the cycle's own first: the modal form on top and the boxes open when it
  // began. Only a form or a box opened since holds the pass (it is nested inside the pass's
  // wait for a reply or inside one of its steps).
  struct PassMark {
    const forms::Form* modal = nullptr;
    int boxes = 0;
  };
  std::vector<PassMark> passes_;
  static PassMark MarkNow();
  // A pass's mark stands while the pass runs.
  struct PassOn {
    std::vector<PassMark>& passes;
    PassOn(std::vector<PassMark>& p, const PassMark& m) : passes(p) { passes.push_back(m); }
    ~PassOn() { passes.pop_back(); }
    PassOn(const PassOn&) = delete;
    PassOn& operator=(const PassOn&) = delete;
  };
  // The innermost pass running waits below a form or box opened since it began.
  bool InnermostPassHeld() const;
  int heldPasses_ = 0;
  int heldDepth_ = 0;
  // Runs step `s` (metering channel c for kMetering) unless a waiting pass is inside it.
  template <class F>
  void RunStep(uint32_t s, F&& f);
  void HeldPass();
};

// The one controller window of the program (loaded by the main screen).
// The program's one link form (namespaced: other machine programs have their own).
namespace lundr {
PLCINPUT& Link();
bool LinkLoaded();
void ResetLink();
}  // namespace lundr
