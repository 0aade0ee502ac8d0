#include "common/controllerframe.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <thread>

namespace controllerframe {

namespace {

std::string Hex(uint32_t value, int digits) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    out[static_cast<size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;  // a stray character counts as nothing
}

// Two hex characters of text at index i (0-based) as a byte; missing ones count as 0.
uint32_t ByteAt(const std::string& text, size_t i) {
  uint32_t hi = i < text.size() ? static_cast<uint32_t>(HexDigit(text[i])) : 0;
  uint32_t lo = i + 1 < text.size() ? static_cast<uint32_t>(HexDigit(text[i + 1])) : 0;
  return hi * 16 + lo;
}

bool IsRegisterCommand(std::string_view command) { return command == "51" || command == "61"; }

int BytesPerItem(int width) { return width == 16 ? 2 : 4; }

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Runs one step of the exchange; a port error skips the step.
template <class F>
void Step(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

void plcDDD(int32_t number, std::string& address) {
  if (number < 0 || number >= 8192) {
    address.clear();
    return;
  }
  address = Hex(static_cast<uint32_t>(7168 + 2 * number), 4);
}

void hexpp(int32_t number, std::string& highBits, std::string& lowBits) {
  int32_t hi = (number >> 8) & 0xFF;
  int32_t lo = number & 0xFF;
  sw888(2, highBits, hi);
  sw888(2, lowBits, lo);
}

void sw888(int16_t mode, std::string& bits, int32_t& number) {
  if (mode == 1) {
    int32_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = v * 2 + (i < bits.size() && bits[i] == '1' ? 1 : 0);
    number = v;
  } else if (mode == 2) {
    bits.assign(8, '0');
    for (int i = 0; i < 8; ++i)
      if ((number >> (7 - i)) & 1) bits[static_cast<size_t>(i)] = '1';
  }
}

void plcmmm(int32_t number, std::string& address) {
  if (number < 0 || number >= 5120) {
    address.clear();
    return;
  }
  // Byte (n div 8 + 128) and bit (n mod 8) of the bit's address: byte x 8 + bit.
  int32_t byte = number / 8 + 128;
  int32_t bit = number % 8;
  std::string high, low;
  hexpp(byte, high, low);
  int32_t byteValue = 0, highValue = 0;
  sw888(1, low, byteValue);
  sw888(1, high, highValue);
  int32_t value = (highValue * 256 + byteValue) * 8 + bit;
  address = Hex(static_cast<uint32_t>(value), 4);
}

std::string Checksum(std::string_view text) {
  uint32_t sum = 0;
  for (char c : text) sum += static_cast<unsigned char>(c);
  return Hex(sum & 0xFF, 2);
}

std::string FrameBody(std::string_view body) {
  std::string tail(body);
  tail += ETX;
  std::string frame(1, STX);
  frame += tail;
  frame += Checksum(tail);
  return frame;
}

std::string BuildRequest(std::string_view command, int32_t number, int32_t items,
                         std::string_view data, int width) {
  std::string address;
  bool registers = IsRegisterCommand(command);
  if (registers)
    plcDDD(number, address);
  else
    plcmmm(number, address);
  std::string body = "00";
  body += command;
  body += address;
  if (registers) {
    body += Hex(static_cast<uint32_t>(BytesPerItem(width) * items) & 0xFF, 2);
    if (command == "61") body += data;
  }
  return FrameBody(body);
}

int ExpectedReplyLength(std::string_view command, int32_t items, int width) {
  if (command == "51") return 10 + 2 * BytesPerItem(width) * items;
  return 10;
}

bool ReplyAccepted(std::string_view reply) {
  return reply.size() >= 7 && reply.substr(5, 2) == "00";
}

bool WholeReply(std::string_view reply, std::string_view command, int length, bool checkStatus) {
  if (length < 10 || static_cast<int>(reply.size()) != length) return false;
  const size_t etx = reply.size() - 3;
  if (reply[0] != STX || reply[etx] != ETX) return false;
  if (reply.substr(1, 2) != "00" || reply.substr(3, 2) != command) return false;
  if (checkStatus && reply.substr(5, 2) != "00") return false;
  // No control character (a second STX or ETX: frames run together) inside the frame.
  for (size_t i = 1; i < etx; ++i)
    if (static_cast<unsigned char>(reply[i]) < 0x20) return false;
  return Checksum(reply.substr(1, etx)) == reply.substr(etx + 1, 2);
}

std::string SilentLineText(int port) {
  return "控制器無回應 The controller on COM" + std::to_string(port) + " does not answer";
}

std::string NoControllerPortText() { return "找不到控制器埠 No controller port was found"; }

std::string LostLineText(int port) {
  return "控制器線路中斷 The line to the controller on COM" + std::to_string(port) + " is lost; it is tried again";
}

void KPLCss(int16_t direction, int16_t items, std::span<int32_t> table,
            const std::string& /*text*/, std::string& data, int16_t width) {
  if (items < 1 || items > 255) return;
  const int bytes = BytesPerItem(width);
  const size_t n = std::min(static_cast<size_t>(items), table.size());
  if (direction == 0) {
    data.clear();
    for (size_t i = 0; i < n; ++i) {
      uint32_t v = static_cast<uint32_t>(table[i]);
      for (int b = 0; b < bytes; ++b) data += Hex((v >> (8 * b)) & 0xFF, 2);
    }
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    // Item i starts at character 8 (index 7) + 2 * bytes * i.
    size_t start = 7 + static_cast<size_t>(2 * bytes) * i;
    uint32_t v = 0;
    for (int b = bytes - 1; b >= 0; --b) v = v * 256 + ByteAt(data, start + 2 * static_cast<size_t>(b));
    if (width == 16)
      table[i] = static_cast<int16_t>(static_cast<uint16_t>(v));
    else if (width == kWidth28)
      table[i] = static_cast<int32_t>(v & 0x0FFFFFFFu);
    else
      table[i] = static_cast<int32_t>(v);
  }
}

void DecodeLow28(int16_t items, std::span<int32_t> table, const std::string& reply) {
  if (items < 1) return;
  const size_t n = std::min(static_cast<size_t>(items), table.size());
  auto chars = [&](size_t from, size_t count) {
    std::string out;
    for (size_t k = from; k < from + count && k < reply.size(); ++k) out += reply[k];
    return out;
  };
  for (size_t i = 1; i <= n; ++i) {
    const size_t at = 8 * i - 1;  // character 8i, 0-based
    const std::string digits = "1" + chars(at + 7, 1) + chars(at + 4, 2) + chars(at + 2, 2) + chars(at, 2);
    int64_t v = 0;
    for (char c : digits) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
      if (!hex) break;
      v = v * 16 + HexDigit(c);
    }
    table[i - 1] = static_cast<int32_t>(v - 268435456);
  }
}

void PlainWait(const std::function<bool()>& pred, double timeoutSeconds) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (pred && pred()) return;
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed.count() > timeoutSeconds) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void CountFailedAttempt(int16_t& retryCount) {
  if (retryCount >= kRetryCountLimit)
    retryCount = 1;
  else
    ++retryCount;
}

namespace {

void SetLineState(Link& link, bool silent) {
  if (link.silent == silent) return;
  link.silent = silent;
  if (link.onLineState) link.onLineState(silent);
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bursts a quiet wait drops at most, whatever its clock says (a clock that is not the wait's
// own must not keep it going for ever).
constexpr int kMostBursts = 10000;

}  // namespace

bool AwaitQuiet(Port& port, const WaitFn& wait, const std::function<double()>& clock, double quiet,
                double bound) {
  Step([&] { port.ClearInput(); });
  if (quiet <= 0) return true;
  auto gone = [&] {
    bool g = false;
    Step([&] { g = port.LineLost(); });
    return g;
  };
  auto count = [&] {
    int n = 0;
    Step([&] { n = port.InBufferCount(); });
    return n;
  };
  const double begin = clock();
  Step([&] { port.AwaitCount(1); });
  bool quietNow = false;
  for (int burst = 0; burst < kMostBursts; ++burst) {
    // A wait that ends without a byte has seen the line quiet for the whole time.
    wait([&] { return count() > 0 || gone(); }, quiet);
    if (gone() || count() == 0) {
      quietNow = true;  // a lost line brings nothing until it is back, and then an empty line
      break;
    }
    Step([&] { port.ClearInput(); });
    if (clock() - begin >= bound) break;
  }
  Step([&] { port.AwaitCount(0); });
  return quietNow;
}

double OwedGuardSeconds(const LinkSettings& s, double charSeconds, int replyChars) {
  if (charSeconds <= 0) return 0;
  const double group = std::max(charSeconds * std::min(replyChars, kHandOverChars), kAdapterSeconds);
  return group + charSeconds * kGuardSpareChars + s.turnaround;
}

double EarliestReplySeconds(double charSeconds, int requestChars, int replyChars) {
  if (charSeconds <= 0) return 0;
  return charSeconds * (requestChars + replyChars);
}

double TimelyReplySeconds(const LinkSettings& s, double charSeconds, int requestChars, int replyChars,
                          double handOverSeconds) {
  if (charSeconds <= 0) return 0;
  return EarliestReplySeconds(charSeconds, requestChars, replyChars) + s.turnaround +
         std::max(charSeconds * kHandOverChars, handOverSeconds);
}

double ReplyHoldSeconds(const LinkSettings& s, double charSeconds, int requestChars, int replyChars,
                        double sinceSend) {
  if (charSeconds <= 0) return 0;
  // A reply to this request shows no sooner than the request's wire time, the controller's
  // turnaround and its first hand-over after the send; a frame whole before that is held until
  // then, so that the reply the controller queued behind it shows.
  const double guard = OwedGuardSeconds(s, charSeconds, replyChars);
  const double first = charSeconds * (requestChars + 1) + s.turnaround + guard;
  return std::max(first - sinceSend, guard);
}

double FollowingFrameSeconds(const LinkSettings& s, double charSeconds, int replyChars, double handOverSeconds) {
  if (charSeconds <= 0) return 0;
  return std::max(charSeconds * std::min(replyChars, kHandOverChars), handOverSeconds) +
         charSeconds * kGuardSpareChars + s.turnaround;
}

namespace {

// One frame's shape, `length` characters from STX to ETX and its sum, whatever it says.
bool OneFrame(std::string_view text, int length) {
  if (length < 10 || static_cast<int>(text.size()) != length) return false;
  return text.front() == STX && text[text.size() - 3] == ETX;
}

}  // namespace

bool PLCPPPb2(Link& link, const std::string& command, int16_t number, int16_t items,
              std::string& data) {
  if (link.unusable && link.unusable()) return false;
  // An exchange asked for by an event that runs while another one waits for its reply (the
  // waits let events run): it first lets the other's reply come and drops it, then talks; the
  // other, back from its wait, sees that the line was used meanwhile: its attempt counts as no
  // failure of the line.
  const bool nested = link.depth > 0;
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(link.depth);
  ++link.generation;
  const LinkSettings& s = link.settings;
  const std::string frame = BuildRequest(command, number, items, data, s.width);
  const int expected = ExpectedReplyLength(command, items, s.width);
  const WaitFn wait = link.wait ? link.wait : WaitFn(PlainWait);
  const std::function<double()> clock = link.clock ? link.clock : std::function<double()>(SteadySeconds);
  Port* port = link.port;

  auto lost = [&] {
    bool gone = false;
    if (port) Step([&] { gone = port->LineLost(); });
    return gone;
  };
  auto held = [&] {
    int count = 0;
    Step([&] { count = port->InBufferCount(); });
    return count;
  };
  auto charTime = [&] {
    double c = 0;
    if (port) Step([&] { c = port->CharSeconds(); });
    return c;
  };
  // The latest a reply to a request sent at `sentAt` may show, late by a time-out past its own:
  // the request's and the reply's wire time, two time-outs, the turnaround and the port's
  // hand-over.
  auto lateBound = [&](double sentAt, int chars) {
    const double c = charTime();
    return sentAt + c * (static_cast<double>(frame.size()) + 1 + chars) + 2 * s.replyTimeout + s.turnaround +
           (c > 0 ? kAdapterSeconds : 0);
  };
  // A reply may be owed from now on; longest: the longest reply that may still come.
  auto owe = [&](int longest) {
    if (!link.owed) link.drainChars = 0;
    link.owed = true;
    link.owedAt = clock();
    link.drainChars = std::max(link.drainChars, longest);
  };

  if (nested && port && !lost()) {
    AwaitQuiet(*port, wait, clock, charTime() * link.awaitedChars + s.turnaround, s.replyTimeout);
    owe(link.awaitedChars);
  }
  // A reply to an unanswered attempt of an earlier exchange may still come: it would be taken
  // for this request's. Let the line fall quiet until it can no longer come, for at most one
  // time-out: a reply later than that past its own time-out is not waited for (a frame that
  // comes after the send is then told by when it comes, or held). A dead line owes nothing.
  const bool dead = link.deadInRow >= std::max(2, s.attempts);
  if (dead) link.owedUntil = link.lateUntil = 0;
  if (!nested && port && !lost() && !dead && clock() < std::max(link.owedUntil, link.lateUntil)) {
    const double guard = OwedGuardSeconds(s, charTime(), link.drainChars);
    const double bound = clock() + s.replyTimeout;
    Step([&] { port->ClearInput(); });
    Step([&] { port->AwaitCount(1); });
    double lastByte = -1;
    for (int burst = 0; burst < kMostBursts; ++burst) {
      const double left = std::max(std::min(link.owedUntil, bound), link.lateUntil) - clock();
      if (left <= 0 || lost()) break;
      wait([&] { return held() > 0 || lost(); }, left);
      if (held() == 0) continue;
      // Something came: dropped, and the line must stay quiet for the guard after it.
      Step([&] { port->ClearInput(); });
      link.deadInRow = 0;
      owe(expected);
      lastByte = clock();
      link.owedUntil = std::max(link.owedUntil, lastByte + guard);
    }
    Step([&] { port->AwaitCount(0); });
    // Waited for (or for as long as it is waited for): a reply that started before this
    // exchange's request was heard is whole sooner than its reply could be, and told by that.
    // A line that was quiet for the guard at the end owes nothing more.
    link.owedUntil = link.lateUntil = 0;
    if (!lost() && !link.settlePending && held() == 0 && (lastByte < 0 || clock() - lastByte >= guard)) {
      link.owed = false;
      link.drainChars = 0;
    }
  }
  bool unansweredHere = false;  // an attempt of this exchange went unanswered
  for (int attempt = 0; attempt < s.attempts; ++attempt) {
    bool accepted = false;
    bool sent = false;
    int generation = link.generation;
    const double attemptStart = clock();
    // An operation on a lost line tries to open its device again (on the port's own schedule).
    if (port && lost()) held();
    if (port && !lost()) {
      // Bytes that came after the last exchange ended (a late or doubled reply, noise) are no
      // answer to anything: a reply may be owed, and the line must fall quiet before a request
      // goes out.
      if (held() > 0) {
        link.settlePending = true;
        link.deadInRow = 0;
        owe(expected);
      }
      bool quiet = true;
      if (link.settlePending) {
        // What came may go on: the line is quiet once a guard passed without a byte (a frame
        // queued behind another follows it within that).
        quiet = AwaitQuiet(*port, wait, clock, OwedGuardSeconds(s, charTime(), link.drainChars), s.replyTimeout);
        link.settlePending = !quiet;
      }
      if (quiet) {
        Step([&] { port->SetInputLenAll(); });
        Step([&] { port->ClearInput(); });
        Step([&] { port->AwaitCount(expected); });
        const double sentAt = clock();
        link.sentAt = sentAt;
        ++link.sends;
        link.awaitedChars = expected;
        generation = link.generation;
        Step([&] { port->Output(frame); });
        sent = true;
        // The wait is measured from the sending of the frame. On a lost line (the device went
        // away) no reply can come: the attempt ends at once.
        const double c = charTime();
        const int requestChars = static_cast<int>(frame.size());
        // A reply to this request crosses the line after the request did: the request's and the
        // reply's characters at the line's baud. A line without wire time (c = 0: a test's device
        // or a peer the test declared instant) tells nothing by timing.
        const double earliest = sentAt + EarliestReplySeconds(c, requestChars, expected);
        double handOver = 0;
        Step([&] { handOver = port->HandOverSeconds(); });
        std::string reply;
        bool staleCame = false;  // a frame that was not this request's reply came and was dropped
        bool heldOut = false;    // a frame held came with bytes behind it and nothing whole after
        bool lateFrame = false;  // the frame taken was whole later than a timely reply
        for (int frames = 0;; ++frames) {
          const double left = sentAt + s.replyTimeout - clock();
          if (!lost() && left > 0) wait([&] { return held() >= expected || lost(); }, left);
          const double wholeAt = clock();
          reply.clear();
          Step([&] { reply = port->Input(); });
          const bool more = frames < kMostBursts && link.generation == generation;
          // A frame whole sooner than that is another request's (a copy of the reply before, a
          // late reply of an earlier attempt): it is dropped, a reply may be owed, and the wait
          // for this request's own reply goes on.
          if (c > 0 && wholeAt < earliest && more && OneFrame(TrimBlanks(reply), expected)) {
            staleCame = true;
            owe(expected);
            continue;
          }
          data = TrimBlanks(reply);
          accepted = WholeReply(data, command, expected, s.checkStatus);
          heldOut = false;
          // A reply whole later than the controller's turnaround and the port's hand-over after
          // the earliest it could be began later than a reply to this request would have: it may
          // be a frame the controller sent after it heard the request (a copy of the reply
          // before), with this request's reply behind it. It is held as while a reply is owed.
          lateFrame = c > 0 && wholeAt > sentAt + TimelyReplySeconds(s, c, requestChars, expected, handOver);
          // A read's reply the same, byte for byte, as the reply the exchange before took may be
          // a copy of that one which the controller began just as this request was heard: its
          // timing is a reply's. It is held too (this request's reply would be behind it).
          const bool copyLike = c > 0 && command == "51" && data == link.lastReply;
          if (!accepted || !(link.owed || lateFrame || copyLike)) break;
          // This frame is this request's only when nothing comes after it. Hold it for the
          // guard, in which a reply that the controller queued behind an older frame shows, and at
          // least until a reply to this request could have shown (a frame whole before that may
          // have left before the request was heard).
          // (A copy-like reply, on a clean link and in time, is held only for the frame that would
          // follow it: a FIFO's group or the port's known hand-over, two characters and the
          // turnaround.)
          const double hold = link.owed || lateFrame ? ReplyHoldSeconds(s, c, requestChars, expected, clock() - sentAt)
                                                     : FollowingFrameSeconds(s, c, expected, handOver);
          Step([&] { port->AwaitCount(1); });
          const double until = clock() + hold;
          for (;;) {
            if (held() > 0 || lost()) break;
            const double holdLeft = until - clock();
            if (holdLeft <= 0) break;
            // A few character times: slept on the line itself, without the window events a
            // wait runs first (they would cost more than the hold).
            bool slept = false;
            Step([&] { slept = port->SleepForInput(holdLeft); });
            if (!slept) {
              wait([&] { return held() > 0 || lost(); }, holdLeft);
              break;
            }
          }
          Step([&] { port->AwaitCount(expected); });
          if (held() == 0 && !lost()) break;  // nothing after it: the reply
          // Bytes behind it: the frame was another request's, and what follows may be this
          // request's reply (queued behind it), awaited in the time left.
          accepted = false;
          heldOut = true;
          staleCame = true;
          owe(expected);
          if (lost() || !more) break;
        }
        if (heldOut) link.settlePending = true;
        if (reply.empty() && !staleCame) {
          if (link.deadInRow < 1000000) ++link.deadInRow;
        } else {
          link.deadInRow = 0;
        }
        if (accepted && (link.owed || staleCame)) {
          if (unansweredHere && (lateFrame || staleCame || c <= 0)) {
            // A frame later than this attempt's reply would be, after an unanswered attempt (or
            // any frame, on a line without wire time, where timing tells nothing): it may have
            // been the earlier attempt's reply, late, and this attempt's own may still come, as
            // late. The next exchange waits for it in full. (A timely reply on a paced line is
            // this attempt's own: only the earlier attempt's may still come, until owedUntil.)
            link.lateUntil = std::max(link.lateUntil, lateBound(sentAt, expected));
          } else if (!unansweredHere && !staleCame &&
                     clock() - link.owedAt >= s.replyTimeout + charTime() * link.drainChars + s.turnaround) {
            // A clean exchange after the time anything owed could take: nothing is owed now.
            link.owed = false;
            link.drainChars = 0;
          }
        } else if (!accepted) {
          // Timed out, cut, refused, or more than one frame: a reply may still be on its way, and
          // what came may go on.
          if (!reply.empty()) link.settlePending = true;
          owe(std::max(expected, static_cast<int>(reply.size())));
          if (static_cast<int>(reply.size()) < expected) unansweredHere = true;
          // Its reply, late by up to a time-out past its own, starts by then.
          if (static_cast<int>(reply.size()) < expected)
            link.owedUntil = std::max(link.owedUntil, sentAt + c * (requestChars + 1) + 2 * s.replyTimeout);
        }
        Step([&] { port->AwaitCount(0); });
        // Another exchange used the line during this one's wait (and dropped its reply first):
        // an attempt it spoiled is no failure of the line.
        if (!accepted && link.generation != generation) {
          wait([] { return false; }, s.retryPause);
          continue;
        }
      }
    }
    if (accepted) {
      link.lastReply = data;
      link.failedInRow = 0;
      SetLineState(link, false);
      return true;
    }
    data.clear();
    if (link.retryCount) CountFailedAttempt(*link.retryCount);
    if (link.failedInRow == 0) link.failingSince = attemptStart;
    if (link.failedInRow < 1000000) ++link.failedInRow;
    if (port && !sent && !lost()) owe(expected);  // the line never fell quiet
    // Silent once the controller gave no answer for kSilentSeconds, or once as many attempts
    // as an exchange makes failed in a row, whatever becomes of this exchange.
    if (link.failedInRow >= std::max(1, s.attempts) || clock() - link.failingSince >= kSilentSeconds)
      SetLineState(link, true);
    if (link.onFailedAttempt) link.onFailedAttempt();
    wait([] { return false; }, s.retryPause);
  }
  link.lastReply.clear();  // this exchange took none
  return false;
}

}  // namespace controllerframe
