#include "tools/controllersim/controllersim.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "common/controllerframe.h"

namespace controllersim {

namespace {

constexpr int kRegisterBase = 7168;  // address of D0
constexpr int kBitBase = 1024;       // address of bit 0

// Register map of the console's machine (see the header).
constexpr int kAxisStatusBase = 3100;   // + 4(a-1): travelled, +2: origin status
constexpr int kAxisMoveBase = 4100;     // + 100(a-1): distance, speed, deceleration, start speed
constexpr int kAxisHomingSpeed = 4112;  // + 100(a-1)
constexpr int kAxisRelayBase = 1110;    // + 10(a-1): homing, +1 move up, +2 move down
constexpr int kTrayStatusBase = 3132;   // + 2(t-1)
constexpr int kTrayRelayBase = 1201;    // + 10t: raise, +1 lower
constexpr int kValveBase = 2100;        // + 2(n-1)

int ParseHex(std::string_view s, bool& ok) {
  if (s.empty()) ok = false;
  int v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else {
      ok = false;
      return 0;
    }
    v = v * 16 + d;
  }
  return v;
}

std::string HexByte(unsigned v) {
  static const char* const kDigits = "0123456789ABCDEF";
  return std::string{kDigits[(v >> 4) & 0xF], kDigits[v & 0xF]};
}

std::string Reply(const std::string& command, const std::string& status, const std::string& data = {}) {
  return controllerframe::FrameBody("00" + command + status + data);
}

}  // namespace

Simulator::Simulator(Clock clock, Options options)
    : clock_(std::move(clock)), options_(options), words_(kRegisters, 0), bits_(kBits, false) {
  last_ = clock_();
  PublishStatus();
}

void Simulator::SetFaultAfter(int skip, Fault fault, int count, double delay, std::string status) {
  SetFault(fault, count, delay, std::move(status));
  faultSkip_ = skip > 0 ? skip : 0;
}

void Simulator::SetFault(Fault fault, int count, double delay, std::string status) {
  fault_ = fault;
  faultCount_ = fault == Fault::None ? 0 : count;
  faultDelay_ = delay;
  faultStatus_ = std::move(status);
  faultSkip_ = 0;
}

void Simulator::Receive(std::string_view bytes) {
  Advance();
  inbox_.append(bytes);
  for (;;) {
    size_t stx = inbox_.find(controllerframe::STX);
    if (stx == std::string::npos) {
      inbox_.clear();
      return;
    }
    inbox_.erase(0, stx);
    size_t etx = inbox_.find(controllerframe::ETX);
    if (etx == std::string::npos) return;
    // A serial-port tester's frame: STX, the request, its two checksum digits before ETX, CR.
    // It is answered as the same request in the controller's own frame.
    if (inbox_.size() > etx + 1 && inbox_[etx + 1] == '\r' && etx >= 3) {
      const std::string body = inbox_.substr(1, etx - 3);
      inbox_.erase(0, etx + 2);
      std::string own = std::string(1, controllerframe::STX) + body + controllerframe::ETX;
      HandleFrame(own + controllerframe::Checksum(own.substr(1)));
      continue;
    }
    if (inbox_.size() < etx + 3) return;
    // A second STX before the ETX: the first frame was cut off; start again there.
    size_t restart = inbox_.find(controllerframe::STX, 1);
    if (restart != std::string::npos && restart < etx) {
      inbox_.erase(0, restart);
      continue;
    }
    std::string frame = inbox_.substr(0, etx + 3);
    inbox_.erase(0, etx + 3);
    HandleFrame(frame);
  }
}

void Simulator::HandleFrame(const std::string& frame) {
  requests_.push_back(frame);
  Fault fault = Fault::None;
  if (faultSkip_ > 0) {
    --faultSkip_;
  } else if (faultCount_ != 0) {
    fault = fault_;
    if (faultCount_ > 0 && --faultCount_ == 0) fault_ = Fault::None;
  }
  const double now = clock_();
  std::string reply;
  switch (fault) {
    case Fault::Silent:
      return;  // not heard: nothing done, nothing answered
    case Fault::BadStatus: {
      std::string command = frame.size() >= 5 ? frame.substr(3, 2) : "";
      reply = Reply(command, faultStatus_);
      break;
    }
    default:
      reply = Answer(frame);
      break;
  }
  // Paced, the request is heard when its last character has crossed the wire (its bytes
  // reach a pseudo-terminal all at once) and the first reply character takes one character
  // time after the reply delay.
  const double ct = options_.charSeconds;
  const double heard = now + ct * static_cast<double>(frame.size());
  double due = heard + options_.replyDelay + ct;
  if (fault == Fault::Late) due = heard + faultDelay_ + ct;
  if (fault == Fault::Garble) {
    // Every character between STX and ETX shifted by one: the status no longer
    // reads "00", the data and the checksum are wrong.
    for (size_t i = 1; i + 3 < reply.size(); ++i) reply[i] = static_cast<char>(reply[i] + 1);
  }
  if (fault == Fault::Short) reply.resize(std::max<size_t>(7, reply.size() / 2));
  if (fault == Fault::BadSum && reply.size() >= 2) {
    char& last = reply.back();
    last = last == '0' ? '1' : '0';
  }
  if (fault == Fault::WrongEcho && reply.size() >= 10) {
    const std::string other = reply.substr(3, 2) == "51" ? "61" : "51";
    reply = controllerframe::FrameBody("00" + other + reply.substr(5, reply.size() - 8));
  }
  if (fault == Fault::Doubled) reply += reply;
  if (fault == Fault::OtherPeer) {
    // What another peer on the line would have been told: a read of one item (its value
    // stands out) when this request was no read, else a bit command's acknowledgement.
    const bool read = frame.size() >= 5 && frame.substr(3, 2) == "51";
    reply = (read ? Reply("71", "00") : Reply("51", "00", "78563412")) + reply;
  }
  // Replies leave in order: one never overtakes an earlier one, nor shares the line with it.
  if (!outbox_.empty()) due = std::max(due, outbox_.back().End() + ct);
  const double adapter = options_.adapterSeconds;
  outbox_.push_back({due, reply, ct, 0, adapter});
  // The copy is queued now, so that a request heard before it is sent is answered after it
  // (the controller sends one frame at a time, in order).
  if (fault == Fault::DoubledLater)
    outbox_.push_back({outbox_.back().End() + ct + faultDelay_, reply, ct, 0, adapter});
}

std::string Simulator::Answer(const std::string& frame) {
  // frame: STX body ETX sum sum
  const size_t etx = frame.size() - 3;
  const std::string body = frame.substr(1, etx - 1);
  const std::string command = body.size() >= 4 ? body.substr(2, 2) : "";
  if (controllerframe::Checksum(frame.substr(1, etx)) != frame.substr(etx + 1, 2))
    return Reply(command, "02");
  if (body.size() < 8) return Reply(command, "03");
  bool ok = true;
  const int address = ParseHex(body.substr(4, 4), ok);
  if (!ok) return Reply(command, "03");

  if (command == "70" || command == "71") {
    const int bit = address - kBitBase;
    if (body.size() != 8 || bit < 0 || bit >= kBits) return Reply(command, "03");
    OnBitCommand(bit, command == "71");
    return Reply(command, "00");
  }
  if (command != "51" && command != "61") return Reply(command, "01");

  const int reg = (address - kRegisterBase) / 2;
  if (address < kRegisterBase || (address - kRegisterBase) % 2 != 0 || body.size() < 10)
    return Reply(command, "03");
  const int bytes = ParseHex(body.substr(8, 2), ok);
  if (!ok || bytes % 2 != 0 || reg + bytes / 2 > kRegisters) return Reply(command, "03");
  const int count = bytes / 2;

  if (command == "51") {
    if (body.size() != 10) return Reply(command, "03");
    std::string data;
    for (int i = 0; i < count; ++i) {
      uint16_t w = words_[static_cast<size_t>(reg + i)];
      data += HexByte(w & 0xFF);
      data += HexByte(w >> 8);
    }
    return Reply(command, "00", data);
  }
  const std::string data = body.substr(10);
  if (data.size() != static_cast<size_t>(4 * count)) return Reply(command, "03");
  std::vector<uint16_t> values(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    int lo = ParseHex(data.substr(static_cast<size_t>(4 * i), 2), ok);
    int hi = ParseHex(data.substr(static_cast<size_t>(4 * i + 2), 2), ok);
    values[static_cast<size_t>(i)] = static_cast<uint16_t>(hi * 256 + lo);
  }
  if (!ok) return Reply(command, "03");
  for (int i = 0; i < count; ++i) words_[static_cast<size_t>(reg + i)] = values[static_cast<size_t>(i)];
  OnRegisterWrite(reg, count);
  return Reply(command, "00");
}

void Simulator::OnBitCommand(int bit, bool set) {
  bits_[static_cast<size_t>(bit)] = set;
  if (model_) {
    model_->OnBit(*this, bit, set);
    return;
  }
  if (set) return;  // the machine acts on reset commands
  for (int a = 1; a <= kAxes; ++a) {
    const int base = kAxisRelayBase + 10 * (a - 1);
    if (bit == base) StartHoming(a);
    if (bit == base + 1) StartMove(a, +1);
    if (bit == base + 2) StartMove(a, -1);
  }
  for (int t = 1; t <= kTrays; ++t) {
    const int base = kTrayRelayBase + 10 * t;
    if (bit != base && bit != base + 1) continue;
    Tray& tray = trays_[static_cast<size_t>(t - 1)];
    const int target = bit == base ? 1 : 2;
    if (tray.state == target && tray.target == target) continue;
    tray.target = target;
    tray.state = 0;
    tray.arrive = clock_() + options_.trayTravelSeconds;
  }
  PublishStatus();
}

void Simulator::OnRegisterWrite(int first, int words) {
  if (model_) {
    model_->OnWrite(*this, first, words);
    return;
  }
  const double now = clock_();
  for (int w = first; w < first + words; ++w) {
    if (w < kValveBase || (w - kValveBase) % 2 != 0) continue;
    const int n = (w - kValveBase) / 2 + 1;
    if (n > kValves) continue;
    const int32_t hundredths = Value(w);
    if (hundredths <= 0) continue;
    Valve& v = valves_[static_cast<size_t>(n)];
    v.start = now;
    v.until = now + hundredths / 100.0;
    openings_.push_back({n, now, hundredths / 100.0});
  }
}

void Simulator::StartMove(int a, int dir) {
  AxisState& ax = axes_[static_cast<size_t>(a - 1)];
  const int base = kAxisMoveBase + 100 * (a - 1);
  const int32_t dist = Value(base);
  const int32_t speed = Value(base + 2);
  ax.start = ax.position;
  ax.travelled = 0;
  ax.distance = dist > 0 ? dist : 0;
  ax.dir = dir;
  ax.speed = speed > 0 ? speed : options_.defaultSpeed;
  ax.mode = ax.distance > 0 ? AxisState::Moving : AxisState::Idle;
}

void Simulator::StartHoming(int a) {
  AxisState& ax = axes_[static_cast<size_t>(a - 1)];
  const int32_t speed = Value(kAxisHomingSpeed + 100 * (a - 1));
  ax.start = ax.position;
  ax.travelled = 0;
  ax.distance = ax.position;
  ax.dir = -1;
  ax.speed = speed > 0 ? speed : options_.defaultHomingSpeed;
  ax.mode = ax.position > 0 ? AxisState::Homing : AxisState::Idle;
}

void Simulator::Advance() {
  const double now = clock_();
  const double dt = now - last_;
  if (dt <= 0) {
    last_ = std::min(last_, now);
    return;
  }
  if (model_) {
    model_->Advance(*this, now, dt);
    last_ = now;
    return;
  }
  for (AxisState& ax : axes_) {
    if (ax.mode == AxisState::Idle) continue;
    ax.travelled += ax.speed * dt;
    if (ax.travelled >= ax.distance) {
      ax.travelled = ax.distance;
      ax.mode = AxisState::Idle;
    }
    double pos = ax.start + ax.dir * ax.travelled;
    if (pos <= 0 || pos >= options_.travelLimit) {
      // End switch (home at 0, the far end at the travel limit): the axis stops there.
      pos = std::clamp(pos, 0.0, options_.travelLimit);
      ax.travelled = std::fabs(pos - ax.start);
      ax.mode = AxisState::Idle;
    }
    ax.position = pos;
  }
  for (Tray& tray : trays_)
    if (tray.state == 0 && now >= tray.arrive) tray.state = tray.target;
  for (int n = 1; n <= kValves; ++n) {
    const Valve& v = valves_[static_cast<size_t>(n)];
    const double open = std::min(now, v.until) - std::max(last_, v.start);
    if (open > 0 && flowHook_) flowHook_(n, open);
  }
  last_ = now;
  PublishStatus();
}

void Simulator::PublishStatus() {
  for (int a = 1; a <= kAxes; ++a) {
    const AxisState& ax = axes_[static_cast<size_t>(a - 1)];
    const int base = kAxisStatusBase + 4 * (a - 1);
    SetValue(base, static_cast<int32_t>(std::floor(ax.travelled + 1e-9)));
    SetValue(base + 2, ax.position <= 0 ? 0 : 1);
  }
  for (int t = 1; t <= kTrays; ++t)
    SetValue(kTrayStatusBase + 2 * (t - 1), trays_[static_cast<size_t>(t - 1)].state);
}

std::string Simulator::TakeOutput() {
  Advance();
  const double now = clock_();
  std::string out;
  while (!outbox_.empty()) {
    Pending& p = outbox_.front();
    const size_t due = p.HandedOver(now);
    if (due > p.taken) {
      out.append(p.bytes, p.taken, due - p.taken);
      p.taken = due;
    }
    if (p.taken < p.bytes.size()) break;
    outbox_.pop_front();
  }
  return out;
}

double Simulator::SecondsToNextOutput() {
  const double now = clock_();
  for (const Pending& p : outbox_) {
    const size_t due = p.HandedOver(now);
    if (due > p.taken) return 0;
    if (due < p.bytes.size()) {
      if (p.adapter > 0) {
        // The adapter's next tick after the next character crossed the wire.
        const double crossed = p.due + p.perChar * static_cast<double>(std::max(due, p.taken));
        const double tick = std::ceil(std::max(crossed, now) / p.adapter - 1e-9) * p.adapter;
        return std::max(0.0, tick - now);
      }
      // When the character that completes the next group crosses the wire.
      const size_t next = p.perChar > 0 ? linepace::NextHandOver(due, p.bytes.size()) : due + 1;
      return p.due + p.perChar * static_cast<double>(next - 1) - now;
    }
  }
  return -1;
}

size_t Simulator::Pending::DueCount(double now) const {
  if (now < due) return 0;
  if (perChar <= 0) return bytes.size();
  // A small allowance keeps a character whose time is now (up to rounding) from waiting a poll.
  const double n = std::floor((now - due) / perChar + 1e-9) + 1;
  return n >= static_cast<double>(bytes.size()) ? bytes.size() : static_cast<size_t>(n);
}

size_t Simulator::Pending::HandedOver(double now) const {
  if (adapter > 0) {
    // Everything that crossed the wire by the adapter's latest tick, at once.
    const double tick = std::floor(now / adapter + 1e-9) * adapter;
    return std::max(taken, DueCount(tick));
  }
  const size_t due = DueCount(now);
  return perChar > 0 ? std::max(taken, linepace::HandedOver(due, bytes.size())) : due;
}

int Simulator::OutputCount() {
  Advance();
  const double now = clock_();
  size_t count = 0;
  for (const Pending& p : outbox_) {
    const size_t due = p.HandedOver(now);
    count += due - std::min(due, p.taken);
    if (due < p.bytes.size()) break;
  }
  return static_cast<int>(count);
}

uint16_t Simulator::Word(int n) const {
  return n >= 0 && n < kRegisters ? words_[static_cast<size_t>(n)] : 0;
}

void Simulator::SetWord(int n, uint16_t value) {
  if (n >= 0 && n < kRegisters) words_[static_cast<size_t>(n)] = value;
}

int32_t Simulator::Value(int n) const {
  return static_cast<int32_t>(static_cast<uint32_t>(Word(n)) | (static_cast<uint32_t>(Word(n + 1)) << 16));
}

void Simulator::SetValue(int n, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  SetWord(n, static_cast<uint16_t>(v & 0xFFFF));
  SetWord(n + 1, static_cast<uint16_t>(v >> 16));
}

bool Simulator::Bit(int n) const { return n >= 0 && n < kBits && bits_[static_cast<size_t>(n)]; }

void Simulator::SetBit(int n, bool on) {
  if (n >= 0 && n < kBits) bits_[static_cast<size_t>(n)] = on;
}

const AxisState& Simulator::Axis(int a) const {
  return axes_[static_cast<size_t>(std::clamp(a, 1, kAxes) - 1)];
}

void Simulator::SetAxisPosition(int a, double position) {
  if (a < 1 || a > kAxes) return;
  AxisState& ax = axes_[static_cast<size_t>(a - 1)];
  ax = AxisState{};
  ax.position = ax.start = std::clamp(position, 0.0, options_.travelLimit);
  PublishStatus();
}

int Simulator::TrayState(int t) const {
  return t >= 1 && t <= kTrays ? trays_[static_cast<size_t>(t - 1)].state : 0;
}

void Simulator::SetCupPresent(int balance, bool present) {
  if (balance == 1 || balance == 2) SetValue(kTrayStatusBase + 2 * (6 + balance), present ? 1 : 0);
}

bool Simulator::ValveOpen(int n) const {
  if (n < 1 || n > kValves) return false;
  const double now = clock_();
  const Valve& v = valves_[static_cast<size_t>(n)];
  return now >= v.start && now < v.until;
}

double Simulator::ValveSecondsLeft(int n) const {
  if (!ValveOpen(n)) return 0;
  return valves_[static_cast<size_t>(n)].until - clock_();
}

void Simulator::OpenValve(int n, double seconds) {
  if (n < 1 || n > kValves || seconds <= 0) return;
  Advance();
  const double now = clock_();
  Valve& v = valves_[static_cast<size_t>(n)];
  v.start = now;
  v.until = now + seconds;
  openings_.push_back({n, now, seconds});
}

// "clock T", "word N V" (words not 0), "bit N" (bits set), "axis A MODE POSITION START DISTANCE
// TRAVELLED DIR SPEED", "tray T STATE TARGET ARRIVE" and "valve N START UNTIL" (valves whose
// time runs out after the clock) lines.
std::string Simulator::MachineStateText() const {
  std::ostringstream out;
  out.precision(17);
  out << "clock " << last_ << "\n";
  for (int n = 0; n < kRegisters; ++n)
    if (words_[static_cast<size_t>(n)] != 0) out << "word " << n << " " << words_[static_cast<size_t>(n)] << "\n";
  for (int n = 0; n < kBits; ++n)
    if (bits_[static_cast<size_t>(n)]) out << "bit " << n << "\n";
  for (int a = 0; a < kAxes; ++a) {
    const AxisState& x = axes_[static_cast<size_t>(a)];
    out << "axis " << a + 1 << " " << static_cast<int>(x.mode) << " " << x.position << " " << x.start << " "
        << x.distance << " " << x.travelled << " " << x.dir << " " << x.speed << "\n";
  }
  for (int t = 0; t < kTrays; ++t) {
    const Tray& tr = trays_[static_cast<size_t>(t)];
    out << "tray " << t + 1 << " " << tr.state << " " << tr.target << " " << tr.arrive << "\n";
  }
  for (int n = 1; n <= kValves; ++n) {
    const Valve& v = valves_[static_cast<size_t>(n)];
    if (v.until > last_) out << "valve " << n << " " << v.start << " " << v.until << "\n";
  }
  return out.str();
}

void Simulator::TakeMachineState(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  double clock = -1;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string what;
    if (!(f >> what)) continue;
    if (what == "clock") {
      f >> clock;
    } else if (what == "word") {
      int n = -1, v = 0;
      if (f >> n >> v && n >= 0 && n < kRegisters) words_[static_cast<size_t>(n)] = static_cast<uint16_t>(v);
    } else if (what == "bit") {
      int n = -1;
      if (f >> n && n >= 0 && n < kBits) bits_[static_cast<size_t>(n)] = true;
    } else if (what == "axis") {
      int a = 0, mode = 0;
      AxisState x;
      if (f >> a >> mode >> x.position >> x.start >> x.distance >> x.travelled >> x.dir >> x.speed && a >= 1 &&
          a <= kAxes && mode >= 0 && mode <= 2) {
        x.mode = static_cast<AxisState::Mode>(mode);
        axes_[static_cast<size_t>(a - 1)] = x;
      }
    } else if (what == "tray") {
      int t = 0;
      Tray tr;
      if (f >> t >> tr.state >> tr.target >> tr.arrive && t >= 1 && t <= kTrays) trays_[static_cast<size_t>(t - 1)] = tr;
    } else if (what == "valve") {
      int n = 0;
      Valve v;
      if (f >> n >> v.start >> v.until && n >= 1 && n <= kValves) valves_[static_cast<size_t>(n)] = v;
    }
  }
  // The machine ran on while nobody saw it: the next advance brings it from the saved clock
  // to now (moves go on, valve timers run out).
  if (clock >= 0 && clock <= clock_()) last_ = clock;
}

}  // namespace controllersim
