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
  // Seconds one character takes on the line (0: not known).
  virtual double CharSeconds() { return 0; }
  // A reply of n characters is awaited (0: none): the line need wake a waiting program only
  // when that many are there.
  virtual void AwaitCount(int) {}
  // The device went away (a USB adapter pulled, the simulator's pseudo-terminal gone): no
  // reply can come until it is back, so an attempt on it ends at once.
  virtual bool LineLost() { return false; }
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

  // A failed attempt's reply may still be on its way: before the next send the link waits
  // its wire time and the turnaround, then drops what came in.
  bool drainPending = false;
  int drainChars = 0;
};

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
// drops what is waiting in the port (after a failed attempt: once that attempt's reply would
// have ended), then sends; only one whole frame (WholeReply) answers it, so no item of a cut,
// doubled, stale or corrupt reply is ever read.
// Returns true when a reply was accepted
// (the procedure itself gives no result; callers read data).
// With the port unusable it returns at once and leaves data as it was.
bool PLCPPPb2(Link& link, const std::string& command, int16_t number, int16_t items,
              std::string& data);

}  // namespace controllerframe
