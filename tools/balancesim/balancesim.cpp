// Balance simulator on a pseudo-terminal.
#include "tools/balancesim/balancesim.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace balancesim {

LineFormat LineFormat::ForReadingRule(std::string_view searchText, int valueOffset,
                                      int valueLength, int decimals, int lineLength) {
  LineFormat f;
  f.decimals = decimals;
  f.valueWidth = std::max(1, valueLength);
  int body = std::max(0, lineLength - 2);
  if (searchText == "\r" || searchText == "\n") {
    // The marker is the line end of the line before: CR at q, LF at q + 1, this line's first
    // character at q + 2.
    int column = searchText == "\r" ? valueOffset - 1 : valueOffset;
    f.valueColumn = std::max(1, column);
    body = std::max(body, f.valueColumn - 1 + f.valueWidth);
    f.text = std::string(static_cast<size_t>(body), ' ');
    return f;
  }
  int s = static_cast<int>(searchText.size());
  // The programs take blanks off the ends of a reply, so a line that starts with the
  // blank-padded weight would shift it: such a line starts with a lead character instead.
  int searchAt = std::max(1, 1 - valueOffset);  // 1-based position of the marker
  bool lead = searchAt + valueOffset == 1;
  if (lead) ++searchAt;
  f.valueColumn = searchAt + valueOffset;
  body = std::max({body, searchAt - 1 + s, f.valueColumn - 1 + f.valueWidth});
  f.text = std::string(static_cast<size_t>(body), ' ');
  if (lead) {
    char c = '*';
    for (char k : std::string_view("*#W=")) {
      if (searchText.find(k) == std::string_view::npos) {
        c = k;
        break;
      }
    }
    f.text[0] = c;
  }
  f.text.replace(static_cast<size_t>(searchAt - 1), static_cast<size_t>(s), searchText);
  return f;
}

LineFormat LineFormat::ForConsole(int lineLength, int column, int decimals) {
  LineFormat f;
  lineLength = std::max(lineLength, 4);
  column = std::clamp(column, 1, lineLength - 2);
  f.text = std::string(static_cast<size_t>(lineLength - 2), ' ');
  const size_t lead = std::min<size_t>(3, static_cast<size_t>(column - 1));
  f.text.replace(0, lead, "ST,", 0, lead);
  f.valueColumn = column;
  const int slot = lineLength - 2 - column + 1;  // characters from the column to the line end
  f.valueWidth = slot > 3 ? slot - 3 : slot;     // room for " g " after the weight
  if (slot > 3) f.text.replace(static_cast<size_t>(column - 1 + f.valueWidth), 2, " g");
  f.decimals = decimals;
  return f;
}

std::string FormatLine(const LineFormat& f, double weight) {
  char num[64];
  std::snprintf(num, sizeof num, "%.*f", std::clamp(f.decimals, 0, 6), weight);
  std::string value(num);
  size_t w = static_cast<size_t>(std::max(1, f.valueWidth));
  if (value.size() < w) value.insert(0, w - value.size(), ' ');
  else value = value.substr(value.size() - w);  // too wide: the lowest digits stay
  std::string line = f.text;
  size_t at = static_cast<size_t>(std::max(1, f.valueColumn) - 1);
  if (line.size() < at + w) line.resize(at + w, ' ');
  line.replace(at, w, value);
  return line + "\r\n";
}

Balance::Balance(LineFormat format) : format_(std::move(format)) {}

Balance::~Balance() {
  Stop();
  if (slaveKeep_ >= 0) ::close(slaveKeep_);
  if (master_ >= 0) ::close(master_);
}

bool Balance::Open() {
  if (master_ >= 0) return true;
  int m = -1, s = -1;
  char name[256];
  if (openpty(&m, &s, name, nullptr, nullptr) != 0) return false;
  struct termios t;
  if (tcgetattr(s, &t) == 0) {
    cfmakeraw(&t);  // CR LF reach the program as sent
    tcsetattr(s, TCSANOW, &t);
  }
  fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
  fcntl(m, F_SETFD, FD_CLOEXEC);
  fcntl(s, F_SETFD, FD_CLOEXEC);
  master_ = m;
  slaveKeep_ = s;
  slavePath_ = name;
  return true;
}

void Balance::SetWeight(double g) {
  std::lock_guard<std::mutex> lock(mu_);
  weight_ = g;
}
double Balance::Weight() const {
  std::lock_guard<std::mutex> lock(mu_);
  return weight_;
}
void Balance::SetStable(bool stable) {
  std::lock_guard<std::mutex> lock(mu_);
  stable_ = stable;
}
bool Balance::Stable() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stable_;
}

bool Balance::Command(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
    line.remove_suffix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  std::string word(line.substr(0, line.find(' ')));
  std::string rest = word.size() < line.size() ? std::string(line.substr(word.size() + 1)) : "";
  if (word == "stable") {
    SetStable(true);
    return true;
  }
  if (word == "unstable") {
    SetStable(false);
    return true;
  }
  if (word == "w" || word == "weight" || word == "add") {
    char* end = nullptr;
    double v = std::strtod(rest.c_str(), &end);
    if (rest.empty() || end == rest.c_str()) return false;
    std::lock_guard<std::mutex> lock(mu_);
    weight_ = word == "add" ? weight_ + v : v;
    return true;
  }
  return false;
}

std::string Balance::NextLine() {
  double w;
  {
    std::lock_guard<std::mutex> lock(mu_);
    w = weight_;
    if (!stable_) {
      seed_ = seed_ * 1103515245u + 12345u;
      // -0.05 .. +0.05 g, never closer than 0.02 g to the true weight.
      double r = static_cast<double>((seed_ >> 16) % 1000) / 1000.0;  // 0 .. 1
      double off = 0.02 + 0.03 * r;
      w += ((seed_ >> 8) & 1) ? off : -off;
    }
  }
  return FormatLine(format_, w);
}

namespace detail {
int LineSpeed(int fd);
bool TwoStopBits(int fd);
}  // namespace detail

void Balance::SetOwnLine(int baud, int stopBits) {
  std::lock_guard<std::mutex> lock(mu_);
  ownBaud_ = baud;
  ownStopBits = stopBits;
}

bool Balance::LineMatches() const {
  int baud, stops;
  {
    std::lock_guard<std::mutex> lock(mu_);
    baud = ownBaud_;
    stops = ownStopBits;
  }
  if (baud <= 0 || master_ < 0) return true;
  return detail::LineSpeed(master_) == baud && detail::TwoStopBits(master_) == (stops == 2);
}
namespace {
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

bool Balance::SendLine() {
  if (master_ < 0) return false;
  std::string line = NextLine();
  if (!LineMatches())
    for (size_t i = 0; i + 2 < line.size(); ++i) line[i] = static_cast<char>(0x80 | ((line[i] * 7 + 13) & 0x7f));
  if (lineSpeed_) charSeconds_ = linepace::CharSecondsOfLine(slaveKeep_ >= 0 ? slaveKeep_ : master_, framing_);
  if (charSeconds_ > 0) {
    // A line still going out when the next is due: the balance sends the new one after it,
    // but never keeps more than a second's worth (nobody reading the line).
    if (queued_.empty()) nextDue_ = SteadySeconds() + charSeconds_;
    if (static_cast<double>(queued_.size()) * charSeconds_ < 1.0) queued_ += line;
    Pump();
    return true;
  }
  ssize_t n = ::write(master_, line.data(), line.size());
  // A full buffer (nobody reading) drops the line, as a balance on an idle line would.
  return n == static_cast<ssize_t>(line.size());
}

bool Balance::SendRaw(const std::string& text) {
  if (master_ < 0) return false;
  ssize_t n = ::write(master_, text.data(), text.size());
  return n == static_cast<ssize_t>(text.size());
}

void Balance::SetCharSeconds(double seconds) {
  lineSpeed_ = false;
  charSeconds_ = seconds > 0 ? seconds : 0;
}

void Balance::PaceAtLineSpeed(const linepace::Framing& framing) {
  framing_ = framing;
  lineSpeed_ = true;
  charSeconds_ = linepace::CharSecondsOfLine(slaveKeep_ >= 0 ? slaveKeep_ : master_, framing_);
}

double Balance::Pump() {
  if (queued_.empty() || master_ < 0) return -1;
  const double now = SteadySeconds();
  size_t due = 0;
  if (now >= nextDue_) due = charSeconds_ > 0 ? static_cast<size_t>((now - nextDue_) / charSeconds_) + 1 : queued_.size();
  if (due > queued_.size()) due = queued_.size();
  // The program's port hands the characters over in its receive FIFO's groups.
  if (charSeconds_ > 0) due = linepace::HandedOver(due, queued_.size());
  if (due > 0) {
    ssize_t n = ::write(master_, queued_.data(), due);
    if (n < 0) n = static_cast<ssize_t>(due);  // nobody reading: the characters are lost on the line
    queued_.erase(0, static_cast<size_t>(n));
    nextDue_ += charSeconds_ * static_cast<double>(n);
  }
  if (queued_.empty()) return -1;
  const size_t next = charSeconds_ > 0 ? linepace::NextHandOver(0, queued_.size()) : 1;
  return std::max(0.0, nextDue_ + charSeconds_ * static_cast<double>(next - 1) - now);
}

void Balance::Start(int intervalMs) {
  if (running_.exchange(true)) return;
  if (!Open()) {
    running_ = false;
    return;
  }
  thread_ = std::thread([this, intervalMs] {
    while (running_) {
      SendLine();
      std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, intervalMs)));
    }
  });
}

void Balance::Stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

}  // namespace balancesim
