// Serial control, port table, fake and termios devices.
#include "platform/serial/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/files/files.h"
#include "platform/forms/forms.h"

namespace serial {

namespace detail {
bool SetCustomBaud(int fd, int baud);
bool SetMinimumCount(int fd, int count);
}

namespace {

std::string TrimBlanks(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

bool ParseInt(std::string_view s, int& out) {
  std::string t = TrimBlanks(s);
  if (t.empty() || t.size() > 9) return false;
  int v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

struct Registry {
  std::mutex mu;
  std::map<int, std::shared_ptr<Device>> fakes;
  // Ports open on each device. A plugged device is one object for every port opened on its
  // number: it is closed when the last of them closes, as a real line opened twice has a
  // descriptor for each open and closing one leaves the other working.
  std::map<const Device*, int> opens;
  // Port numbers a test said answer at once (SetInstantPeer).
  std::map<int, bool> instant;
};
// Never destroyed: a port held by an object of static storage (a program's global link form)
// closes at exit, after function statics made later than it are gone, and closing erases its
// device from here.
Registry& Reg() {
  static Registry* r = new Registry;
  return *r;
}
bool AnyPortOpen() {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  return !r.opens.empty();
}

std::shared_ptr<Device> PluggedDevice(int n) {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.fakes.find(n);
  return it == r.fakes.end() ? nullptr : it->second;
}

speed_t SpeedConstant(int baud) {
  switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
  }
}

// Slave side of a pseudo-terminal (Unix 98 pty slaves have majors 136 to 143).
bool IsPseudoTerminal(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned m = major(st.st_rdev);
  return m >= 136 && m <= 143;
}

long long Nanoseconds(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool IsPseudoTerminalNode(const struct stat& st) {
  if (!S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m >= 136 && m <= 143;
}

}  // namespace

// --- settings text -----------------------------------------------------------------------

bool LineSettings::Parse(std::string_view text, LineSettings& out) {
  std::string parts[4];
  int n = 0;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    if (n == 4) return false;
    parts[n++] = TrimBlanks(text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                              : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (n < 3) return false;
  LineSettings s;
  if (!ParseInt(parts[0], s.baud) || s.baud < 50 || s.baud > 4000000) return false;
  if (parts[1].size() != 1) return false;
  char p = static_cast<char>(parts[1][0] & ~0x20);  // upper case
  if (p != 'N' && p != 'E' && p != 'O' && p != 'M' && p != 'S') return false;
  s.parity = p;
  if (!ParseInt(parts[2], s.dataBits) || s.dataBits < 4 || s.dataBits > 8) return false;
  if (s.dataBits == 4) s.dataBits = 5;  // termios has no 4-bit characters
  s.stopBits = 1;
  if (n == 4 && !parts[3].empty()) {
    if (parts[3] == "1") s.stopBits = 1;
    else if (parts[3] == "2" || parts[3] == "1.5") s.stopBits = 2;
    else return false;
  }
  out = s;
  return true;
}

double LineSettings::CharSeconds() const {
  return static_cast<double>(1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits) / baud;
}

// --- port table and registry -------------------------------------------------------------

namespace {

// The port table's line of port n: its device (empty when the line names none) and whether it
// says "instant" after the device. False when the table has no line for n.
bool PortTableLine(int n, std::string& device, bool& instant) {
  std::ifstream in(files::Root() / "config" / "ports.txt");
  std::string line;
  while (std::getline(in, line)) {
    line = TrimBlanks(line);
    size_t tab = line.find_first_of("\t ");
    int num = 0;
    if (!ParseInt(line.substr(0, tab), num) || num != n) continue;
    std::string rest = tab == std::string::npos ? std::string() : TrimBlanks(line.substr(tab + 1));
    instant = false;
    constexpr std::string_view kInstant = "instant";
    if (rest == kInstant) {
      instant = true;
      rest.clear();
    } else if (rest.size() > kInstant.size() && rest.compare(rest.size() - kInstant.size(), kInstant.size(), kInstant) == 0 &&
               (rest[rest.size() - kInstant.size() - 1] == '\t' || rest[rest.size() - kInstant.size() - 1] == ' ')) {
      instant = true;
      rest = TrimBlanks(rest.substr(0, rest.size() - kInstant.size()));
    }
    device = rest;
    return true;
  }
  return false;
}

}  // namespace

std::string DevicePath(int n) {
  std::string dev;
  bool instant = false;
  if (!PortTableLine(n, dev, instant)) return {};
  if (dev.empty()) dev = "/dev/ttyS" + std::to_string(n - 1);
  return dev;
}

bool InstantPeer(int n) {
  {
    auto& r = Reg();
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.instant.find(n);
    if (it != r.instant.end()) return it->second;
  }
  std::string dev;
  bool instant = false;
  return PortTableLine(n, dev, instant) && instant;
}

void SetInstantPeer(int n, bool instant) {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  r.instant[n] = instant;
}

void ClearInstantPeers() {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  r.instant.clear();
}

bool PortExists(int n) { return PluggedDevice(n) != nullptr || !DevicePath(n).empty(); }

void Plug(int n, std::shared_ptr<Device> device) {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  r.fakes[n] = std::move(device);
}

void Unplug(int n) {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  r.fakes.erase(n);
}

void UnplugAll() {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  r.fakes.clear();
}

// --- fake device -------------------------------------------------------------------------

void FakePort::Feed(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  pending_.append(bytes);
}
std::string FakePort::Written() const {
  std::lock_guard<std::mutex> lock(mu_);
  return written_;
}
void FakePort::ClearWritten() {
  std::lock_guard<std::mutex> lock(mu_);
  written_.clear();
}
bool FakePort::IsOpen() const {
  std::lock_guard<std::mutex> lock(mu_);
  return open_;
}
bool FakePort::Dtr() const {
  std::lock_guard<std::mutex> lock(mu_);
  return dtr_;
}
bool FakePort::Rts() const {
  std::lock_guard<std::mutex> lock(mu_);
  return rts_;
}
LineSettings FakePort::Settings() const {
  std::lock_guard<std::mutex> lock(mu_);
  return settings_;
}
int FakePort::OpenCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return opens_;
}

int FakePort::Open(const LineSettings& s, bool dtr, bool rts) {
  std::lock_guard<std::mutex> lock(mu_);
  if (failOpen) return failOpen;
  if (gone) return kInvalidPortNumber;
  if (open_) return kPortAlreadyOpen;
  open_ = true;
  settings_ = s;
  dtr_ = dtr;
  rts_ = rts;
  ++opens_;
  return 0;
}

void FakePort::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  open_ = false;
  dtr_ = rts_ = false;
}

bool FakePort::Write(std::string_view bytes) {
  std::function<std::string(std::string_view)> r;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (failIo || gone) return false;
    written_.append(bytes);
    r = responder;
  }
  // The responder runs unlocked so that it may call Feed or read the fake itself.
  if (r) {
    std::string answer = r(bytes);
    Feed(answer);
  }
  return true;
}

bool FakePort::Read(std::string& append) {
  std::lock_guard<std::mutex> lock(mu_);
  if (gone) pending_.clear();  // what a pulled device had not handed over is lost with it
  if (failIo || gone) return false;
  append += pending_;
  pending_.clear();
  return true;
}

void FakePort::Flush() {
  std::lock_guard<std::mutex> lock(mu_);
  pending_.clear();
}

void FakePort::SetDtr(bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  dtr_ = on;
}
void FakePort::SetRts(bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  rts_ = on;
}

// --- the open termios devices, for WaitForInput ------------------------------------------

namespace {

// How fast a line's characters come in, as far as the waits have seen. A real line brings them
// no faster than its settings allow, so that the rest of a long reply cannot be whole before its
// characters' time on the line: a wait sleeps that time without watching the line, where the
// line discipline would wake it at every group of characters the line hands over (a program
// at rest that polls its machine would be woken hundreds of times a second). A pseudo-terminal
// whose other end does not pace its output (a simulator in a test) brings a reply at once: the
// first sleep for a reply lasts half its time on the line, so that a reply that is whole by
// then shows the line faster than its speed, and once that is seen again and again the line is
// watched throughout (until a long reply is seen coming in at the line's speed again). What is
// seen here only decides how a wait sleeps, never which reply is taken: for the controller link a
// line is paced by its baud unless a test declared its peer instant (InstantPeer).
enum class Pace { Unknown, Paced, Fast };

// Characters a line may hand over in one group, ahead of the line's time for them (a receive
// FIFO, a simulated port's word).
constexpr int kGroupChars = 16;
// The least reply a wait judges the line's pace by, and the least rest of a reply it sleeps
// ahead for: long enough to tell a line of its speed from one without any.
constexpr int kJudgedChars = 2 * kGroupChars;
// Replies in a row seen faster than the line can carry them, before the line is taken as not
// paced. (The count a sleep begins with can miss characters the system had not yet handed to
// the line discipline on a busy machine, so that a paced line may once seem fast.)
constexpr int kTooFastSeen = 3;

struct Watched {
  const void* device;
  int fd;
  double charSeconds = 0;   // one character's time on the line
  int wakeCount = 1;        // characters that should wake a sleeper (VMIN)
  int lineCount = 1;        // what the line discipline was last given
  unsigned reads = 0;       // Read calls so far
  bool seenReadable = false;
  unsigned seenAt = 0;      // `reads` when poll last found the device readable
  Pace pace = Pace::Unknown;
  int tooFast = 0;          // replies in a row seen faster than the line can carry them
  bool fresh = false;       // a reply is awaited that no sleep has waited for yet
  // The present sleep: from `since`, for `wakeCount` characters of which `queued` were there
  // already; `ahead`: not watching the line.
  double since = 0;
  int queued = 0;
  bool ahead = false;
};
struct Watch {
  std::mutex mu;
  std::vector<Watched> open;
};
Watch& Watching() {
  static Watch* w = new Watch;  // never destroyed, as the port registry (a line may close at exit)
  return *w;
}

// (The port that opens the device makes WaitForInput the window layer's waiter.)
void StartWatching(const void* device, int fd, double charSeconds) {
  auto& w = Watching();
  std::lock_guard<std::mutex> lock(w.mu);
  Watched e{device, fd};
  e.charSeconds = charSeconds;
  w.open.push_back(e);
}
void StopWatching(const void* device) {
  auto& w = Watching();
  std::lock_guard<std::mutex> lock(w.mu);
  std::erase_if(w.open, [&](const Watched& e) { return e.device == device; });
}
// Runs f on the entry of an open device, under the table's lock.
template <class F>
void WithEntry(const void* device, F f) {
  auto& w = Watching();
  std::lock_guard<std::mutex> lock(w.mu);
  for (auto& e : w.open)
    if (e.device == device) f(e);
}
void WantWakeCount(const void* device, int n) {
  WithEntry(device, [n](Watched& e) {
    // The count falls as a reply comes in, and rises when the next one is awaited.
    if (n > e.wakeCount) e.fresh = true;
    e.wakeCount = n;
  });
}
void CountRead(const void* device) {
  WithEntry(device, [](Watched& e) { ++e.reads; });
}

// Characters the line discipline holds unread; 0 when it cannot tell.
int Queued(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? std::max(0, n) : 0;
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What the end of a sleep tells of the line's pace.
void JudgePace(Watched& e, bool readable, double now) {
  if (e.charSeconds <= 0) return;
  const double slept = now - e.since;
  bool tooFast = false;
  if (readable) {
    // A whole reply seen coming in: in its characters' time on the line (or later, where the
    // other end was slow to answer), or well before.
    const int came = e.wakeCount - e.queued;
    if (came < kJudgedChars) return;
    tooFast = slept < (came - kGroupChars) * e.charSeconds;
    if (!tooFast) e.pace = Pace::Paced;
  } else if (e.ahead) {
    // Slept ahead: did more come in than the line can carry in the time slept?
    tooFast = Queued(e.fd) - e.queued > slept / e.charSeconds + kGroupChars;
  } else {
    return;
  }
  e.tooFast = tooFast ? std::min(e.tooFast + 1, kTooFastSeen) : 0;
  if (e.tooFast >= kTooFastSeen) e.pace = Pace::Fast;
}

}  // namespace

bool WaitForInput(double maxMs) {
  using Clock = std::chrono::steady_clock;
  auto& w = Watching();
  std::vector<pollfd> fds;  // the lines watched (not those slept on ahead)
  const double begin = Seconds();
  double boundSeconds = std::max(0.0, maxMs) / 1000;
  {
    std::unique_lock<std::mutex> lock(w.mu);
    if (w.open.empty()) {
      lock.unlock();
      // A fake line brings its bytes without anything to sleep on: the caller looks again soon.
      if (AnyPortOpen()) return false;
      // No line open at all: nothing can arrive, the whole bound is a sleep.
      forms::SleepFor(maxMs);
      return true;
    }
    for (auto& e : w.open) {
      e.ahead = false;
      // Bytes nobody took since the last wait would end every sleep at once.
      if (e.seenReadable && e.seenAt == e.reads) continue;
      // A reply of known length wakes the sleeper when it is whole, not at each character
      // (a line that refuses it goes on waking at every character.)
      if (e.wakeCount != e.lineCount) {
        detail::SetMinimumCount(e.fd, e.wakeCount);
        e.lineCount = e.wakeCount;
      }
      e.since = begin;
      e.queued = e.wakeCount >= kJudgedChars ? Queued(e.fd) : 0;
      // On a paced line the rest of a long reply cannot be whole before its time on the line:
      // sleep until the last character of it can be there (for a reply just awaited, half that
      // time); the wait's caller looks and waits again.
      const int rest = e.wakeCount - e.queued;
      if (e.pace == Pace::Paced && rest >= kJudgedChars) {
        e.ahead = true;
        boundSeconds = std::min(boundSeconds, (rest - 1) * e.charSeconds / (e.fresh ? 2 : 1));
      } else {
        fds.push_back(pollfd{e.fd, POLLIN, 0});
      }
      e.fresh = false;
    }
  }
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(boundSeconds));
  // The pace the sleep showed, and the lines found readable.
  auto judge = [&](const std::vector<pollfd>& polled) {
    const double now = Seconds();
    std::lock_guard<std::mutex> lock(w.mu);
    for (auto& e : w.open) {
      if (e.seenReadable && e.seenAt == e.reads) continue;
      bool readable = false;
      for (const auto& p : polled)
        if (p.fd == e.fd && (p.revents & POLLIN)) readable = true;
      JudgePace(e, readable, now);
      if (readable) {
        e.seenReadable = true;
        e.seenAt = e.reads;
      }
      e.ahead = false;
    }
  };
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now()).count();
    if (left <= 0) {
      judge({});
      return true;
    }
    const timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    // With no device left to watch this is a plain sleep.
    const int n = ::ppoll(fds.empty() ? nullptr : fds.data(), fds.size(), &wait, nullptr);
    if (n < 0 && errno != EINTR) {
      judge({});
      return true;
    }
    if (n <= 0) continue;
    bool arrived = false;
    std::vector<pollfd> still;
    for (const auto& p : fds) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) continue;  // other end gone: poll returns at once
      if (p.revents & POLLIN) arrived = true;
      still.push_back(pollfd{p.fd, POLLIN, 0});
    }
    if (arrived) {
      judge(fds);
      return true;
    }
    fds.swap(still);
  }
}

// --- termios device ----------------------------------------------------------------------

namespace {

// The latency timer of a USB serial adapter behind the device path (through its links), as its
// driver reports it in milliseconds (/sys/class/tty/<name>/device/latency_timer); 0 for a line
// that has none (a serial port's FIFO, a pseudo-terminal, a driver that does not say).
double AdapterLatency(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  if (ec) return 0;
  std::ifstream in(std::filesystem::path("/sys/class/tty") / real.filename() / "device" / "latency_timer");
  int ms = 0;
  if (!(in >> ms) || ms <= 0 || ms > 255) return 0;
  return ms / 1000.0;
}

}  // namespace

int TtyDevice::Open(const LineSettings& s, bool dtr, bool rts) {
  if (fd_ >= 0) return kPortAlreadyOpen;
  int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY ? kPortAlreadyOpen : kInvalidPortNumber;
  // A serial line belongs to one program at a time.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return kPortAlreadyOpen;
  }
  struct termios t;
  if (tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return kInvalidPortNumber;
  }
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  switch (s.parity) {
    case 'E': t.c_cflag |= PARENB; break;
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'M': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  speed_t sp = SpeedConstant(s.baud);
  if (sp) cfsetspeed(&t, sp);
  if (tcsetattr(fd, TCSANOW, &t) != 0 && !(errno == EINVAL && IsPseudoTerminal(fd))) {
    // A pseudo-terminal keeps 8 data bits without parity whatever is asked, and the C
    // library reports that as EINVAL; the rest of the settings did take.
    ::close(fd);
    return kInvalidPortNumber;
  }
  if (!sp && !detail::SetCustomBaud(fd, s.baud)) {
    ::close(fd);
    return kInvalidPropertyValue;
  }
  fd_ = fd;
  lost_ = false;
  handOver_ = AdapterLatency(path_);
  SetDtr(dtr);
  SetRts(rts);
  StartWatching(this, fd_, s.CharSeconds());
  return 0;
}

void TtyDevice::Close() {
  if (fd_ < 0) return;
  StopWatching(this);
  ::close(fd_);  // also releases the lock
  fd_ = -1;
}

bool TtyDevice::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  size_t done = 0;
  int spins = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && ++spins < 1000) {
      // Output queue full: let the line drain for a moment.
      usleep(1000);
      continue;
    }
    // A full output queue is a stalled peer; a device error is a device that went away.
    if (n < 0 && errno != EAGAIN) lost_ = true;
    return false;
  }
  return true;
}

bool TtyDevice::Read(std::string& append) {
  if (fd_ < 0) return false;
  CountRead(this);
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      append.append(buf, static_cast<size_t>(n));
      // A short read took all there was: asking again would only hear EAGAIN.
      if (static_cast<size_t>(n) < sizeof buf) return true;
      continue;
    }
    if (n == 0) {
      // Nothing, or a hung-up line (the far end of a pseudo-terminal closed reads as an end of
      // file here): the hang-up shows in poll.
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        lost_ = true;
        return false;
      }
      return true;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    // Any other error (EIO: the far end of a pseudo-terminal is gone, a USB adapter pulled)
    // means this descriptor will never carry bytes again: the line is lost.
    lost_ = true;
    return false;
  }
}

void TtyDevice::Flush() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void TtyDevice::SetModemLine(int bit, bool on) {
  if (fd_ < 0) return;
  int b = bit;
  // Pseudo-terminals have no modem lines: the request fails and is of no consequence.
  (void)ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &b);
}
void TtyDevice::SetWakeCount(int n) {
  // The line discipline counts to 255 at most; a longer reply wakes at its 255th character.
  // The count is set on the line only when a wait goes to sleep on it.
  if (fd_ >= 0) WantWakeCount(this, std::clamp(n, 1, 255));
}

void TtyDevice::SetDtr(bool on) { SetModemLine(TIOCM_DTR, on); }
void TtyDevice::SetRts(bool on) { SetModemLine(TIOCM_RTS, on); }

// --- the control -------------------------------------------------------------------------

Port::~Port() {
  if (device_) SetPortOpen(false);
}

bool Port::SetCommPort(int n) {
  if (device_ || lost_) return Fail(kPortAlreadyOpen);
  if (n < 1 || n > 16383) return Fail(kInvalidPortNumber);
  if (n != port_) line_ = LineIdentity{};
  port_ = n;
  error_ = 0;
  return true;
}

bool Port::SetSettings(std::string_view text) {
  LineSettings s;
  if (!LineSettings::Parse(text, s)) return Fail(kInvalidPropertyValue);
  settings_ = s;
  settingsText_ = std::string(text);
  error_ = 0;
  if (device_) {
    // New line settings on an open port: reopen the device with them.
    device_->Close();
    int err = device_->Open(settings_, dtr_, rts_);
    if (err) {
      device_.reset();
      buffer_.clear();
      return Fail(err);
    }
    if (awaited_ > 0) UpdateWakeCount();
  }
  return true;
}

void Port::SetDTREnable(bool on) {
  dtr_ = on;
  if (device_) device_->SetDtr(on);
}

void Port::SetRTSEnable(bool on) {
  rts_ = on;
  if (device_) device_->SetRts(on);
}

void Port::ReleaseDevice() {
  if (!device_) return;
  bool last = true;
  {
    auto& r = Reg();
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.opens.find(device_.get());
    if (it != r.opens.end() && --it->second > 0) last = false;
    else if (it != r.opens.end()) r.opens.erase(it);
  }
  if (last) device_->Close();
  device_.reset();
}

// What a device path leads to now: the link (if it is one) and the pseudo-terminal behind it.
namespace {
bool LookAt(const std::string& path, bool& link, struct stat& linkSt, std::string& target, struct stat& node) {
  link = lstat(path.c_str(), &linkSt) == 0 && S_ISLNK(linkSt.st_mode);
  target = path;
  if (link) {
    std::error_code ec;
    target = std::filesystem::read_symlink(path, ec).string();
    if (ec) return false;
  }
  return stat(path.c_str(), &node) == 0;
}
}  // namespace

void Port::NoteLine(const std::string& path) {
  line_ = LineIdentity{};
  bool link = false;
  struct stat linkSt{}, node{};
  std::string target;
  if (!LookAt(path, link, linkSt, target, node) || !IsPseudoTerminalNode(node)) return;
  line_.known = true;
  line_.path = path;
  line_.link = link;
  if (link) {
    line_.linkDev = static_cast<unsigned long>(linkSt.st_dev);
    line_.linkIno = static_cast<unsigned long>(linkSt.st_ino);
    line_.linkMtimeNs = Nanoseconds(linkSt.st_mtim);
  }
  line_.target = target;
  line_.rdev = static_cast<unsigned long>(node.st_rdev);
  line_.bornNs = Nanoseconds(node.st_ctim);
}

bool Port::ForeignLine(const std::string& path) const {
  bool link = false;
  struct stat linkSt{}, node{};
  std::string target;
  if (!LookAt(path, link, linkSt, target, node)) return false;  // nothing there: the open fails anyway
  // A link is made to a pseudo-terminal that is there: one older than the pseudo-terminal it
  // names was made for an earlier one of that name, whose program ended.
  if (link && IsPseudoTerminalNode(node) && Nanoseconds(linkSt.st_mtim) < Nanoseconds(node.st_ctim)) return true;
  if (!line_.known || path != line_.path) return false;
  // A link made again (a simulator started anew links its new line) is followed.
  if (link != line_.link || target != line_.target) return false;
  if (link && (static_cast<unsigned long>(linkSt.st_dev) != line_.linkDev ||
               static_cast<unsigned long>(linkSt.st_ino) != line_.linkIno ||
               Nanoseconds(linkSt.st_mtim) != line_.linkMtimeNs))
    return false;
  // The same link to the same name: it is the line only while the pseudo-terminal is the one
  // that was there (made at the same time).
  return !IsPseudoTerminalNode(node) || static_cast<unsigned long>(node.st_rdev) != line_.rdev ||
         Nanoseconds(node.st_ctim) != line_.bornNs;
}

int Port::OpenDevice() {
  std::shared_ptr<Device> dev = PluggedDevice(port_);
  std::string path;
  if (!dev) {
    path = DevicePath(port_);
    if (path.empty()) return kInvalidPortNumber;
    // A link left behind by a program that ended names a pseudo-terminal the system may have
    // handed to another program: never take that line for this port's.
    if (ForeignLine(path)) return kInvalidPortNumber;
    dev = std::make_shared<TtyDevice>(path);
  }
  int err = dev->Open(settings_, dtr_, rts_);
  if (err) return err;
  if (!path.empty()) NoteLine(path);
  instant_ = InstantPeer(port_);
  {
    auto& r = Reg();
    std::lock_guard<std::mutex> lock(r.mu);
    ++r.opens[dev.get()];
  }
  // From now a waiting program sleeps through this layer, which knows when a line is open.
  forms::SetInputWaiter(&WaitForInput);
  device_ = std::move(dev);
  buffer_.clear();
  if (awaited_ > 0) UpdateWakeCount();
  return 0;
}

bool Port::SetPortOpen(bool open) {
  error_ = 0;
  awaited_ = 0;
  if (!open) {
    ReleaseDevice();
    lost_ = false;
    buffer_.clear();
    return true;
  }
  if (device_ || lost_) return Fail(kPortAlreadyOpen);
  int err = OpenDevice();
  if (err) return Fail(err);
  losses_ = 0;
  return true;
}

namespace {
std::function<double()>& ScheduleClock() {
  static std::function<double()> clock;
  return clock;
}
double ScheduleNowMs() {
  if (ScheduleClock()) return ScheduleClock()();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void SetScheduleClock(std::function<double()> nowMs) { ScheduleClock() = std::move(nowMs); }

bool Port::LoseLine() {
  if (!device_ || !device_->Lost()) return Fail(kPortNotOpen);
  // The device is gone: let it go (a pseudo-terminal's slave, a pulled adapter), keep what had
  // arrived out of the buffer (a reply cut by the loss is no reply) and try again on schedule.
  ReleaseDevice();
  buffer_.clear();
  lost_ = true;
  ++losses_;
  nextTry_ = ScheduleNowMs() + reopenMs_;
  return Fail(kLineLost);
}

bool Port::Revive() {
  if (!lost_) return true;
  const double now = ScheduleNowMs();
  if (reopenMs_ > 0 && now >= nextTry_) {
    nextTry_ = now + reopenMs_;
    if (OpenDevice() == 0) {
      lost_ = false;
      return true;
    }
  }
  return Fail(kLineLost);
}

bool Port::Reopen() {
  error_ = 0;
  if (!lost_) return device_ != nullptr || Fail(kPortNotOpen);
  nextTry_ = -1e300;
  const int keep = reopenMs_;
  if (reopenMs_ == 0) reopenMs_ = 1;
  const bool up = Revive();
  reopenMs_ = keep;
  return up;
}

bool Port::Pull() {
  if (!Revive()) return false;
  if (!device_) return Fail(kPortNotOpen);
  const size_t had = buffer_.size();
  if (!device_->Read(buffer_)) return LoseLine();
  if (awaited_ > 0 && buffer_.size() != had) UpdateWakeCount();
  return true;
}

void Port::UpdateWakeCount() {
  if (!device_) return;
  const int held = static_cast<int>(std::min<size_t>(buffer_.size(), 1 << 20));
  device_->SetWakeCount(awaited_ > held ? awaited_ - held : 1);
}

void Port::AwaitCount(int n) {
  awaited_ = std::max(0, n);
  UpdateWakeCount();
}

int Port::InBufferCount() {
  error_ = 0;
  if (!Pull()) return 0;
  return static_cast<int>(buffer_.size());
}

bool Port::SetInBufferCount(int n) {
  error_ = 0;
  if (!Revive()) return false;
  if (!device_) return Fail(kPortNotOpen);
  if (n != 0) return Fail(kInvalidPropertyValue);
  device_->Flush();
  // What already reached the line discipline or the fake is dropped too.
  std::string drop;
  if (!device_->Read(drop)) return LoseLine();
  buffer_.clear();
  if (awaited_ > 0) UpdateWakeCount();
  return true;
}

bool Port::Output(std::string_view bytes) {
  error_ = 0;
  if (!Revive()) return false;
  if (!device_) return Fail(kPortNotOpen);
  if (!device_->Write(bytes)) return LoseLine();
  return true;
}

std::string Port::Input() {
  error_ = 0;
  if (!Pull()) return {};
  std::string out;
  if (inputLen_ == 0 || static_cast<size_t>(inputLen_) >= buffer_.size()) {
    out.swap(buffer_);
  } else {
    out = buffer_.substr(0, static_cast<size_t>(inputLen_));
    buffer_.erase(0, static_cast<size_t>(inputLen_));
  }
  if (awaited_ > 0) UpdateWakeCount();
  return out;
}

}  // namespace serial
