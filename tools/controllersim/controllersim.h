// Controller simulator: answers ControllerFrame requests ("51", "61", "70",
// "71") from a table of 16-bit registers D0..D8191 and bits 0..5119, and models
// the dispenser console's machine: four carriage axes, seven bottle trays with
// their lift, the cup-present sensors and the drip valves.
//
// Registers are 16-bit words; a 32-bit item at D(n) is D(n) (low word) and
// D(n+1) (high word), so 32-bit and 16-bit clients are both served: the byte
// count of a request says how many bytes (two per register) are read or written.
//
// Machine map (a = axis 1..4, t = tray 1..7, n = valve 1..128; 32-bit items):
//   D3100 + 4(a-1)  read   distance travelled in the current move or homing run
//   D3102 + 4(a-1)  read   origin status: 0 = the axis is at its home position, 1 = away
//   D4100 + 100(a-1) write move: distance, maximum speed (units/s), deceleration, start speed
//   D4112 + 100(a-1) write homing speed (units/s)
//   bit 1110 + 10(a-1) "70"  start homing (runs to position 0 at the homing speed)
//   bit 1111 + 10(a-1) "70"  start the move towards higher positions
//   bit 1112 + 10(a-1) "70"  start the move towards lower positions
//   D3132 + 2(t-1)  read   lift state of tray t: 0 travelling, 1 raised (rest), 2 lowered (work)
//   D3146, D3148    read   cup present on balance 1, 2 (0 or 1; set by SetCupPresent)
//   bit 1201 + 10t "70"    raise tray t;  bit 1202 + 10t "70"  lower tray t
//   D2100 + 2(n-1)  write  valve-open time of position/pipe n in hundredths of a second:
//                          a value above 0 opens the valve for that time
//   bits 1300..1307 (run, tray relays), 1311..1313 (stirring), 1320 (alarm): kept as set
//   D130, D132..D136, D3150, D3152.., D7000..D7006: kept as written (D3150 also by SetValue)
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/controllersim/linepace.h"

namespace controllersim {

// Seconds on any scale (steady clock, virtual clock of a test).
using Clock = std::function<double()>;

enum class Fault {
  None,
  Silent,     // no reply at all
  Late,       // the reply comes after the configured delay
  BadStatus,  // the reply carries a status other than "00"
  Garble,     // the reply's characters are corrupted (status, data and checksum)
  Short,      // the reply is cut short: only its first half comes (status "00" included)
  BadSum,     // the right reply with a wrong checksum
  WrongEcho,  // a well-formed reply echoing another command
  Doubled,    // the right reply, sent twice back to back
  DoubledLater,  // the right reply, and a copy of it the fault's delay after its end
  OtherPeer,  // another peer's reply to another request comes first, then the right one
};

struct Options {
  double replyDelay = 0.005;        // seconds from a complete request to its reply
  double trayTravelSeconds = 1.0;   // time a tray takes to rise or lower
  double travelLimit = 100000;      // highest position an axis can reach
  double defaultSpeed = 1000;       // units/s when a move was written with speed 0
  double defaultHomingSpeed = 500;  // units/s when the homing speed is 0
  // Wire time of one character in seconds (bits per character / baud); 0 leaves the line
  // unpaced: a reply is there at once in full. Paced, a request counts as heard once its last
  // character would have crossed the wire, and each reply character becomes due one character
  // time after the one before (the program's port hands them over in its FIFO's groups).
  double charSeconds = 0;
  // Seconds between the hand-overs of a USB serial adapter's latency timer (0: none, the
  // receiving port's FIFO groups alone): the characters that crossed the wire reach the program
  // only at each tick of that timer, all at once, so that a reply shows up to that much late
  // and a frame queued behind another shows with it or a tick after it.
  double adapterSeconds = 0;
};

using linepace::CharSeconds;

struct AxisState {
  enum Mode { Idle, Moving, Homing };
  Mode mode = Idle;
  double position = 0;   // 0 = home
  double start = 0;      // position where the current run started
  double distance = 0;   // length of the current move
  double travelled = 0;  // distance travelled in the current run
  int dir = 0;           // +1 / -1
  double speed = 0;      // units/s of the current run
};

struct ValveOpening {
  int valve = 0;
  double start = 0;
  double seconds = 0;
};

class Simulator;

// A machine other than the console's behind the same frames, faults and pseudo-terminal: the
// model is told of every register write and brought up to the clock; with a model set the
// console's own axes, trays and valves are not run.
class Model {
 public:
  virtual ~Model() = default;
  // Words first .. first + words - 1 were just written by a "61" request.
  virtual void OnWrite(Simulator& sim, int first, int words) = 0;
  // dt seconds passed; now is the simulator's clock.
  virtual void Advance(Simulator& sim, double now, double dt) = 0;
  // A bit command ("71": set, "70": reset) was just received. With a model set the console's
  // axes and trays do not act on it.
  virtual void OnBit(Simulator& sim, int bit, bool set) {}
};

class Simulator {
 public:
  explicit Simulator(Clock clock, Options options = {});

  // Bytes from the client; complete requests are answered (the reply becomes
  // due replyDelay later, or as a fault says).
  void Receive(std::string_view bytes);
  // Reply bytes due by now, removed from the output.
  std::string TakeOutput();
  // Count of reply bytes due by now.
  int OutputCount();
  // Seconds until the next reply character falls due (0: one is due now); -1 when no reply
  // is waiting.
  double SecondsToNextOutput();
  // Brings the machine model up to the clock (Receive and TakeOutput do it too).
  void Advance();

  // Paces the line (see Options::charSeconds); 0 turns pacing off.
  void SetCharSeconds(double seconds) { options_.charSeconds = seconds > 0 ? seconds : 0; }
  double CharSecondsOfLine() const { return options_.charSeconds; }
  // Hands the line's characters over in adapter-sized groups (see Options::adapterSeconds).
  void SetAdapterSeconds(double seconds) { options_.adapterSeconds = seconds > 0 ? seconds : 0; }
  double AdapterSeconds() const { return options_.adapterSeconds; }

  // The next `count` requests (-1: all until changed) are answered with the
  // fault. delay: how late a Late reply comes (seconds after the request was heard), the gap
  // before a DoubledLater copy; status: the BadStatus status.
  void SetFault(Fault fault, int count = -1, double delay = 1.5, std::string status = "01");
  // The same, for the requests that come after the next `skip` ones (which are answered).
  void SetFaultAfter(int skip, Fault fault, int count = -1, double delay = 1.5, std::string status = "01");

  // Registers and bits.
  uint16_t Word(int n) const;
  void SetWord(int n, uint16_t value);
  int32_t Value(int n) const;  // 32-bit item at D(n)
  void SetValue(int n, int32_t value);
  bool Bit(int n) const;
  void SetBit(int n, bool on);

  // Machine model.
  const AxisState& Axis(int a) const;             // a = 1..4
  void SetAxisPosition(int a, double position);   // stops the axis there
  int TrayState(int t) const;                     // t = 1..7
  void SetCupPresent(int balance, bool present);  // balance 1 or 2
  bool ValveOpen(int n) const;
  // Seconds valve n stays open from now (0: shut).
  double ValveSecondsLeft(int n) const;
  // Opens valve n for `seconds` from now as a valve-time write does: for a machine taken up
  // from another copy of it (the valve's own timer still runs there).
  void OpenValve(int n, double seconds);
  // The machine's whole state (registers, bits, axes, trays, valve timers and the clock it was
  // taken at) as text, and the machine taken up from such a text: for a simulator killed and
  // started again on the machine it left, as a controller whose line was pulled lives on.
  std::string MachineStateText() const;
  void TakeMachineState(const std::string& text);
  const std::vector<ValveOpening>& ValveOpenings() const { return openings_; }
  // Called while a valve is open with the seconds it was open since the last
  // advance: the place for a dispensing model (an open drip valve adds weight).
  using FlowHook = std::function<void(int valve, double seconds)>;
  void SetFlowHook(FlowHook hook) { flowHook_ = std::move(hook); }

  // Runs another machine's model instead of the console's (null: the console again).
  void SetModel(Model* model) { model_ = model; }
  double Now() const { return clock_(); }

  // Request frames received, complete and as sent (STX .. checksum).
  const std::vector<std::string>& Requests() const { return requests_; }

  static constexpr int kRegisters = 8192;
  static constexpr int kBits = 5120;
  static constexpr int kAxes = 4;
  static constexpr int kTrays = 7;
  static constexpr int kValves = 128;

 private:
  struct Pending {
    double due;           // when the first character is there (unpaced: the whole reply)
    std::string bytes;
    double perChar = 0;   // paced: seconds from one character to the next
    size_t taken = 0;     // characters already handed out
    double adapter = 0;   // seconds between an adapter's hand-overs (0: none)
    // Characters due by `now`, counted from the start of the reply.
    size_t DueCount(double now) const;
    // Of those, the ones the receiving port has handed over (paced: in its FIFO's groups).
    size_t HandedOver(double now) const;
    double End() const { return due + perChar * static_cast<double>(bytes.size() > 0 ? bytes.size() - 1 : 0); }
  };
  struct Tray {
    int state = 1;       // 0 travelling, 1 raised, 2 lowered
    int target = 1;
    double arrive = 0;   // clock when the travel ends
  };
  struct Valve {
    double start = 0;
    double until = 0;
  };

  void HandleFrame(const std::string& frame);
  std::string Answer(const std::string& frame);
  void OnBitCommand(int bit, bool set);
  void OnRegisterWrite(int first, int words);
  void StartMove(int a, int dir);
  void StartHoming(int a);
  void PublishStatus();

  Clock clock_;
  Options options_;
  std::vector<uint16_t> words_;
  std::vector<bool> bits_;
  std::string inbox_;
  std::deque<Pending> outbox_;
  std::vector<std::string> requests_;

  Fault fault_ = Fault::None;
  int faultCount_ = 0;
  double faultDelay_ = 1.5;
  std::string faultStatus_ = "01";
  int faultSkip_ = 0;

  double last_ = 0;
  std::array<AxisState, kAxes> axes_{};
  std::array<Tray, kTrays> trays_{};
  std::array<Valve, kValves + 1> valves_{};
  std::vector<ValveOpening> openings_;
  FlowHook flowHook_;
  Model* model_ = nullptr;
};

}  // namespace controllersim
