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
  // Seconds one character takes on the line (0: a line of a test without wire time, or a peer a
  // test declared instant: replies there cannot be told apart by their timing). A real line is
  // always paced by its baud.
  virtual double CharSeconds() { return 0; }
  // Seconds between the port's hand-overs of what came, when it holds characters back longer
  // than a FIFO's few: a USB serial adapter's latency timer (0: none known; a reply that comes
  // later than a FIFO would hand it over is then held, see PLCPPPb2).
  virtual double HandOverSeconds() { return 0; }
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
  double HandOverSeconds() override {
    if constexpr (requires { port_.HandOverSeconds(); }) return port_.HandOverSeconds();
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

  // Line state, kept across exchanges. The line is silent once the failed attempts in a row
  // have lasted kSilentSeconds (the controller gave no answer that long) or were as many as one
  // exchange makes, and answering again with the next accepted reply.
  int failedInRow = 0;
  double failingSince = 0;  // clock at the start of the first failed attempt in a row
  bool silent = false;
  std::function<void(bool silent)> onLineState;  // called when the line state changes
  std::function<void()> onFailedAttempt;         // called after each failed attempt, at once

  // A reply may be owed: an attempt failed, a reply was refused, or bytes came that no request
  // asked for, at owedAt on the clock. While one may be, every whole reply is held for the guard
  // (OwedGuardSeconds) and taken only when nothing follows it; a clean exchange (taken after
  // that hold, a reply time-out and what a reply takes to cross after the latest such event)
  // ends it. drainChars: the longest reply that may still be on its way.
  bool owed = false;
  double owedAt = 0;
  int drainChars = 0;
  // Bytes came in the last failed attempt or since: before the next send the line must be quiet
  // for the guard (AwaitQuiet), dropping what comes.
  bool settlePending = false;
  // An attempt went unanswered: its reply may come, late, until this clock (its time-out, and a
  // time-out and its reply's wire time more). An exchange that starts before then first lets
  // the line fall quiet up to then (for at most one time-out), dropping what comes, unless the
  // line is dead.
  double owedUntil = 0;
  // A frame later than a reply would be answered an attempt after an unanswered one: it may have
  // been that attempt's reply, and this attempt's own may come as late, until this clock. The
  // next exchange lets the line fall quiet until then in full.
  double lateUntil = 0;
  // Attempts in a row in which nothing at all came: as many as an exchange makes (at least two)
  // is a dead controller, which owes no reply.
  int deadInRow = 0;
  // Seconds on the clock the waits run on (empty: the steady clock). A hold is shortened by the
  // time a reply already took, so it must be the wait's own clock.
  std::function<double()> clock;
  // The reply the latest exchange took (empty: none yet, or it took none).
  std::string lastReply;
  // The clock when the latest request went out (-1: none yet), and the requests sent so far.
  double sentAt = -1;
  unsigned long sends = 0;
  // Exchanges running (one inside another's wait: an event that ran meanwhile), exchanges
  // started so far, and the reply length the latest one awaits.
  int depth = 0;
  int generation = 0;
  int awaitedChars = 0;
};

// The frame carries no request number, so the time between exchanges tells a reply its
// request. The controller answers each request once, in order, one frame at a time: a second
// frame can only be queued behind a reply that came late to a request whose attempt timed out,
// or behind bytes no request asked for, and the link knows when either has happened. So:
// - a reply to a request crosses the line after the request did: a frame whole sooner after the
//   send than the request's and the reply's characters at the line's baud (EarliestReplySeconds)
//   is another request's (a copy of the reply before, a late reply): it is dropped, a reply is
//   owed from then on, and the wait for this request's own reply goes on. A real port is always
//   paced by its baud: only a line without wire time (CharSeconds 0: a test's device, or a peer
//   a test declared instant) is not judged so, and the link never decides from the traffic that
//   a line is not paced;
// - a clean exchange pays nothing: its reply is taken the moment it is whole, when it is exactly
//   one whole frame, whole no later than the controller's turnaround and the port's hand-over
//   after the earliest (TimelyReplySeconds: a FIFO's group, or the latency timer of an adapter
//   the port knows of). One whole later began later than this request's reply would have: it
//   may be a frame the controller sent after it heard the request, this request's reply behind
//   it, and it is held as below (a reply late by an adapter the port does not know of costs that
//   hold, never a wrong reply). A read's reply the same, byte for byte, as the one the exchange
//   before took is held for the frame that would follow it (FollowingFrameSeconds): a copy of
//   that one which the controller began within its turnaround after it heard this request has a
//   reply's timing, and this request's reply would be right behind it;
// - after a failed attempt, a refused reply, or bytes found in the input before a send (the
//   link is then "owed"), every whole reply is held for the guard, and at least until a reply to
//   its request could have shown (ReplyHoldSeconds); a byte in the hold means the frame was
//   another request's, with this request's reply behind it: the frame is dropped and what follows
//   is awaited in the time the attempt has left (and held in turn). The link stays
//   owed until an exchange is taken after the hold a reply time-out and the wire time of the
//   longest reply still owed after the latest such event (a reply late by up to a time-out past
//   its own comes in that time);
// - after a failed attempt that saw bytes, the next send waits until the line was quiet for
//   the guard, at most a reply time-out (a line that never falls quiet fails the attempt
//   without a send); a silent attempt is followed by the retry pause alone: the next attempt
//   asks the same, so a late reply to the first is an answer to it, and a dead controller's
//   exchange takes its attempts' time-outs and pauses and no more;
// - an exchange that starts while a reply to an unanswered attempt of an earlier one may still
//   come (late by up to a time-out past its own) lets the line fall quiet until then, dropping
//   what comes, for at most one reply time-out; a dead line (every attempt of an exchange, and at
//   least two, brought nothing) owes nothing and is not waited for.
// The guard covers what lies between two frames that follow each other on the line: the
// controller's turnaround, a few characters, and the receiving port's hand-over -- the FIFO's
// groups of kHandOverChars characters, or a USB serial adapter's latency timer, which hands what
// came over every 16 ms (32 ms in a slower setting): kAdapterSeconds.
inline constexpr int kHandOverChars = 8;
inline constexpr int kGuardSpareChars = 2;
inline constexpr double kAdapterSeconds = 0.032;
inline constexpr double kSilentSeconds = 0.95;
// The guard: the longer of a FIFO's group (min(replyChars, kHandOverChars) characters) and an
// adapter's hand-over, kGuardSpareChars characters and the controller's turnaround.
double OwedGuardSeconds(const LinkSettings& s, double charSeconds, int replyChars);
// Seconds in which a frame queued behind a whole one shows on a port that hands characters over
// as a FIFO does, or with its known hand-over (handOverSeconds): the group, kGuardSpareChars
// characters and the turnaround (0 on a line without wire time).
double FollowingFrameSeconds(const LinkSettings& s, double charSeconds, int replyChars, double handOverSeconds = 0);
// Seconds after the send before which a reply of replyChars to a request of requestChars cannot
// be whole: both at the line's baud (0 on a line without wire time).
double EarliestReplySeconds(double charSeconds, int requestChars, int replyChars);
// Seconds after the send by which a reply that the controller began within its turnaround is
// whole and handed over: the earliest, the turnaround, and the longer of a FIFO's kHandOverChars
// characters and the port's known hand-over (handOverSeconds: an adapter's latency timer); 0 on
// a line without wire time.
double TimelyReplySeconds(const LinkSettings& s, double charSeconds, int requestChars, int replyChars,
                          double handOverSeconds = 0);
// Seconds a whole reply is held while a reply is owed (or came late), `sinceSend` seconds after
// its request was sent: the guard, and at least until the request's wire time, a character, the
// controller's turnaround and the guard after the send. A line without wire time (charSeconds
// 0) is not held.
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
// only one whole frame (WholeReply), whole no sooner than it could have crossed the line after
// the request, with nothing after it in its hold answers it (see above), so no item of a cut,
// doubled, late or corrupt reply is ever read.
// Returns true when a reply was accepted
// (the procedure itself gives no result; callers read data).
// With the port unusable it returns at once and leaves data as it was. Called while another
// exchange on the link waits (from an event that runs meanwhile), it first lets the other's reply
// come and drops it; the other's attempt then counts as no failed attempt (it asks again when it
// has attempts left).
bool PLCPPPb2(Link& link, const std::string& command, int16_t number, int16_t items,
              std::string& data);

}  // namespace controllerframe
