// ControllerFrame: the ASCII request/reply frames of the serial link to the
// programmable controller, their checksum, the register/bit address builders,
// the item codec and the exchange procedure with its retries.
//
// Request: STX "00" <command> <address:4 hex> [<byte count:2 hex> [data]] ETX <sum:2 hex>
//   command "51" read registers, "61" write registers, "70" reset a bit, "71" set a bit.
//   The byte count and data follow only for "51"/"61"; data only for "61".
//   The checksum is the low byte of the sum of the character codes after STX
//   up to and including ETX, as two upper-case hex digits.
// Reply:   STX "00" <command> <status:2> [data] ETX <sum:2 hex>; status "00" = accepted.
//   Data start at character 8 (1-based, STX being character 1).
//
// Register n (0..8191) is addressed as 7168 + 2n, bit n (0..5119) as 1024 + n.
// Items are 32-bit values (8 hex digits, byte count = 4 x items) for the
// dispenser console; some programs use 16-bit items (4 hex digits, byte count
// = 2 x items). Values are written least significant byte first.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace serial {
bool WaitForInput(double maxMs);  // platform/serial: sleeps on the open lines
}

namespace controllerframe {

inline constexpr char STX = '\x02';
inline constexpr char ETX = '\x03';

// ---- address builders and bit-text converters ------------------------------

// Register number -> 4-digit upper-case hex address (7168 + 2n); empty for
// numbers outside 0..8191.
void plcDDD(int32_t number, std::string& address);
// Bit number -> 4-digit upper-case hex address (1024 + n); empty for numbers
// outside 0..5119. Formed as (n div 8 + 128) * 8 + n mod 8 through the bit texts.
void plcmmm(int32_t number, std::string& address);
// A number 0..65535 -> the 8-character bit texts ("0"/"1", most significant
// bit first) of its high and of its low byte.
void hexpp(int32_t number, std::string& highBits, std::string& lowBits);
// mode 1: 8-character bit text (most significant bit first) -> number;
// mode 2: number 0..255 -> 8-character bit text.
void sw888(int16_t mode, std::string& bits, int32_t& number);

// ---- frame building --------------------------------------------------------

// Two upper-case hex digits of the low byte of the sum of the character codes.
std::string Checksum(std::string_view text);
// Frames a body ("00" + command + address + ...): STX body ETX checksum.
std::string FrameBody(std::string_view body);
// The full request frame. number is a register number for "51"/"61" and a bit
// number for "70"/"71"; items counts the data items of "51"/"61"; data holds
// the encoded items of "61"; width is 32 or 16 (bits per item).
std::string BuildRequest(std::string_view command, int32_t number, int32_t items,
                         std::string_view data, int width = 32);
// Characters of the reply to the request: 10, or 10 + 2 x data bytes for "51".
int ExpectedReplyLength(std::string_view command, int32_t items, int width = 32);
// True when characters 6 and 7 of the reply are "00".
bool ReplyAccepted(std::string_view reply);
// True when reply is one whole frame answering a request with this command: STX, "00", the
// command echoed, the status, ETX at its place and the right checksum, exactly `length`
// characters in all, and (with checkStatus) status "00". Anything else -- a cut or doubled
// reply, another request's reply, a garbled one -- is no answer.
bool WholeReply(std::string_view reply, std::string_view command, int length, bool checkStatus = true);

// ---- item codec --------------------------------------------------------------

// direction 0: encode table[0..items-1] into data (replacing it);
// direction non-zero: decode items from the reply in data into table[0..items-1]
// (item i starts at character 8 + digits x (i - 1); missing characters decode as 0).
// items outside 1..255 do nothing; entries beyond the table are left out.
// text is not used. width 32: 8 hex digits per item, signed 32-bit;
// width 16: 4 hex digits per item (the low 16 bits), decoded as signed 16-bit;
// width kWidth28: 8 hex digits per item like 32, but decoded as the low 28 bits only (the top
// hex digit is ignored, so a value is never negative).
inline constexpr int16_t kWidth28 = 28;
void KPLCss(int16_t direction, int16_t items, std::span<int32_t> table,
            const std::string& text, std::string& data, int16_t width);

// The reading of 32-bit reply items that the stock-solution and production machines use:
// item i (1-based, its digits from character 8i) is the value of its low 28 bits, built as
// hex "1" + the low digit of the top byte + the lower three bytes (most significant first)
// minus 10000000 hex; the highest digit is ignored. Missing characters add nothing, so an
// item of an empty reply reads -268435455. Items go to table[0..items-1].
void DecodeLow28(int16_t items, std::span<int32_t> table, const std::string& reply);

// ---- the exchange ------------------------------------------------------------

// The part of a serial port the exchange needs. Any operation may throw; the
// exchange skips a step that throws and goes on.
struct Port {
  virtual ~Port() = default;
  // Make the next Input() return everything received (no character limit).
  virtual void SetInputLenAll() {}
  // Drop whatever was received and not yet taken (a reply that came after its exchange
  // gave up), so that it is never read as the answer to the next request.
  virtual void ClearInput() { Input(); }
  virtual void Output(const std::string& text) = 0;
  virtual int InBufferCount() = 0;
  virtual std::string Input() = 0;
  // Seconds one character takes on the line (0: not known, or a line of a test without wire
  // time: replies there cannot be told apart by their timing).
  virtual double CharSeconds() { return 0; }
  // A reply of n characters is awaited (0: none): the line need wake a waiting program only
  // when that many are there.
  virtual void AwaitCount(int) {}
  // The device went away (a USB adapter pulled, the simulator's pseudo-terminal gone): no
  // reply can come until it is back, so an attempt on it ends at once.
  virtual bool LineLost() { return false; }
  // Sleeps until bytes may have arrived or `seconds` passed, running no window events (a wait
  // of a few character times); false at once when the port has nothing to sleep on.
  virtual bool SleepForInput(double) { return false; }
};

// The link's view of a serial control (serial::Port or alike): InputLen 0
// before each attempt, Output, InBufferCount and Input.
template <class SerialPort>
class PortOf : public Port {
 public:
  explicit PortOf(SerialPort& port) : port_(port) {}
  void SetInputLenAll() override { port_.SetInputLen(0); }
  void ClearInput() override {
    if constexpr (requires { port_.SetInBufferCount(0); }) port_.SetInBufferCount(0);
    else port_.Input();
  }
  void Output(const std::string& text) override { port_.Output(text); }
  int InBufferCount() override { return port_.InBufferCount(); }
  std::string Input() override { return port_.Input(); }
  double CharSeconds() override {
    if constexpr (requires { port_.Timed(); })
      if (!port_.Timed()) return 0;
    if constexpr (requires { port_.CharSeconds(); }) return port_.CharSeconds();
    else return 0;
  }
  void AwaitCount(int n) override {
    if constexpr (requires { port_.AwaitCount(n); }) port_.AwaitCount(n);
  }
  bool LineLost() override {
    if constexpr (requires { port_.LineLost(); }) return port_.LineLost();
    else return false;
  }
  bool SleepForInput(double seconds) override {
    if constexpr (requires { port_.Timed(); }) {
      if (!port_.Timed()) return false;
      return serial::WaitForInput(seconds * 1000);
    } else {
      return false;
    }
  }

 private:
  SerialPort& port_;
};

// Wait, letting other events run, until pred() holds or timeoutSeconds passed.
// For a plain pause pred always returns false.
using WaitFn = std::function<void(const std::function<bool()>& pred, double timeoutSeconds)>;

// A wait without an event loop: polls pred every millisecond on the steady clock.
void PlainWait(const std::function<bool()>& pred, double timeoutSeconds);

struct LinkSettings {
  double replyTimeout = 1.0;  // seconds from sending
  int attempts = 4;           // attempts in all
  bool checkStatus = true;    // a reply counts only with status "00"; without the check the
                              // status characters are not looked at (the frame's shape,
                              // echo and sum always are)
  double retryPause = 0.1;    // pause after each failed attempt
  double turnaround = 0.01;   // seconds the controller may take before it starts a reply
  int width = 32;             // bits per item (16, 32, or kWidth28: 32-bit items read back
                              // as their low 28 bits)
};

// The most failed attempts PlcRetryCount shows; the next failure counts 1 again.
inline constexpr int16_t kRetryCountLimit = 30000;
// Adds one failed attempt: 29999 -> 30000 -> 1.
void CountFailedAttempt(int16_t& retryCount);

struct Link {
  Port* port = nullptr;
  LinkSettings settings;
  WaitFn wait;                       // empty: PlainWait
  std::function<bool()> unusable;    // true: the port is not usable, nothing is sent
  int16_t* retryCount = nullptr;     // failed attempts (PlcRetryCount); may be null

  // Line state, kept across exchanges. The line is silent once as many attempts in a row as
  // one exchange makes have failed, and answering again with the next accepted reply.
  int failedInRow = 0;
  bool silent = false;
  std::function<void(bool silent)> onLineState;  // called when the line state changes
  std::function<void()> onFailedAttempt;         // called after each failed attempt, at once

  // A refused reply of the right length: before the next send the link waits the wire time
  // of what may follow it and the turnaround, then drops what came in.
  bool drainPending = false;
  int drainChars = 0;
  // An attempt timed out, or its reply came with more bytes than one frame: before the next
  // send the line must be quiet for the attempt's time-out, the wire time of drainChars and the
  // turnaround (AwaitQuiet).
  bool quietPending = false;
  // Seconds on the clock the waits run on (empty: the steady clock). A hold is shortened by the
  // time a reply already took, so it must be the wait's own clock.
  std::function<double()> clock;
  // Exchanges running (one inside another's wait: an event that ran meanwhile), exchanges
  // started so far, and the reply length the latest one awaits.
  int depth = 0;
  int generation = 0;
  int awaitedChars = 0;
};

// The frame carries no request number, so the time between exchanges tells a reply its
// request:
// - every send is preceded by emptying the input; bytes found there, after the last exchange
//   ended, make the line wait for quiet as after a time-out;
// - after an attempt that timed out (or whose reply was cut or came with more than one frame)
//   the next send waits until the line was quiet for the attempt's own time-out, the wire time
//   of its reply and the turnaround, dropping what comes, at most kQuietBound times that; a
//   line that never falls quiet fails the attempt without a send. A reply late by up to one
//   time-out past its own is so dropped; one later still comes in a later exchange's wait,
//   where it is refused with the reply queued behind it, unless that reply is late as well;
// - a whole reply is held for the guard, and at least until a reply to this request could
//   have shown (ReplyHoldSeconds: a frame whole before that may have left before the request
//   was heard, and the controller's reply then comes behind it); a byte in the hold makes the
//   reply doubtful: the attempt fails and is asked again after quiet.
// What is caught of a doubled reply (its copy `gap` seconds after the first) is a property of
// the line, through the guard: the receiving port hands characters over in groups of
// kHandOverChars, so a frame that follows another shows kHandOverChars + 1 character times
// after the other's end at the earliest, and the guard is min(reply, kHandOverChars) +
// kGuardSpareChars character times (10, 5.2 ms, at 19200 baud 7E1). A copy with a gap under
// kGuardSpareChars character times shows in its own exchange's hold and fails that exchange; a
// longer one shows before the next send (and the line waits for quiet) or comes in the next
// exchange's wait with the controller's reply to that request queued behind it, which shows in
// that hold. So every gap from 0 on is caught by a controller that sends one frame at a time and
// answers a request at once after a frame it had queued before it; a copy that comes alone
// later than that answer goes to the exchange after, and so on, and is never taken. The shortest
// caught gap is thus 0 and none escapes: a copy right behind its reply is more than one frame
// or shows in the guard; 0 to kGuardSpareChars character times, in the guard; longer, at the
// next send's emptying or behind the next request's own reply.
// A paced reply is whole only after the request's wire time, the turnaround and its own wire
// time, so its hold is the guard alone (the "could have shown" part is spent already). A frame
// whole sooner after the input was emptied than the wire time of all but kHandOverChars of its
// characters (a port keeps back fewer than a group) crossed no wire: a simulator that does not
// pace its output, where timing tells no reply its request (as on a line without wire time) and
// the link does not hold.
inline constexpr int kHandOverChars = 8;
inline constexpr int kGuardSpareChars = 2;
inline constexpr double kQuietBound = 3;
// Seconds a whole reply is held, `sinceSend` seconds after its request was sent: the guard of
// min(replyChars, kHandOverChars) + kGuardSpareChars character times, and at least until the
// request's wire time, a character, the controller's turnaround and the guard after the send. A line without wire time
// (charSeconds 0: a test's device that answers at once), or whose reply was whole sooner than
// the wire time of all but kHandOverChars of its characters, is not held.
double ReplyHoldSeconds(const LinkSettings& s, double charSeconds, int requestChars, int replyChars,
                        double sinceSend);
// Drops what arrives until the line was quiet for `quiet` seconds; false when it was not
// quiet within `bound` seconds of `clock`. A lost line counts as quiet.
bool AwaitQuiet(Port& port, const WaitFn& wait, const std::function<double()>& clock, double quiet,
                double bound);

// Words for a link label: the controller on port COMn does not answer.
std::string SilentLineText(int port);
// Words for a link label: no port with a controller was found.
std::string NoControllerPortText();
// Words for a link label: the serial device of port COMn went away (it is opened again on its
// schedule).
std::string LostLineText(int port);

// One exchange: command "51", "61", "70" or "71"; number: register or bit;
// items: item count of "51"/"61"; data: in the encoded items of "61", out the
// accepted reply (trimmed of blanks), or empty when none was accepted. Each attempt first
// lets the line fall quiet after a failure and drops what is waiting in the port, then sends;
// only one whole frame (WholeReply) with nothing after it in its hold answers it (see above),
// so no item of a cut, doubled, late or corrupt reply is ever read.
// Returns true when a reply was accepted
// (the procedure itself gives no result; callers read data).
// With the port unusable it returns at once and leaves data as it was. Called while another
// exchange on the link waits (from an event that runs meanwhile), it first lets the other's reply
// come and drops it; the other's attempt then counts as no failed attempt (it asks again when it
// has attempts left).
bool PLCPPPb2(Link& link, const std::string& command, int16_t number, int16_t items,
              std::string& data);

}  // namespace controllerframe
