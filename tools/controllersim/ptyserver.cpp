/*
 * Carries bytes between a Simulator and whatever opens the slave side of a pseudo-terminal. Open
 * builds the line and undoes a failed attempt through Close, so it can be called again. Poll is
 * the pump to call over and over: it waits, hands request bytes to the simulator, then writes the
 * reply characters that are due. Both descriptors are -1 while closed, which makes Poll return at
 * once and lets Close run twice.
 */
#include "tools/controllersim/ptyserver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace controllersim {

PtyServer::~PtyServer() { Close(); }

bool PtyServer::Open(const std::string& link, std::string& error) {
  Close();
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = std::string("pseudo-terminal: ") + std::strerror(errno);
    Close();
    return false;
  }
  const char* name = ptsname(master_);
  if (!name) {
    error = "pseudo-terminal: no slave name";
    Close();
    return false;
  }
  slave_ = name;
  slaveKeep_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY);
  if (slaveKeep_ >= 0) {
    // Raw line: no echo, no translation of CR/LF, no signals from STX/ETX.
    termios t{};
    if (tcgetattr(slaveKeep_, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(slaveKeep_, TCSANOW, &t);
    }
  }
  // Poll reads until nothing is left; on a blocking master that last read would stall the caller.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (!link.empty()) {
    struct stat st{};
    // lstat looks at the link itself, so a link left dangling by an earlier run is still found and
    // replaced.
    if (lstat(link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        error = "not a symbolic link, left alone: " + link;
        Close();
        return false;
      }
      ::unlink(link.c_str());
    }
    std::error_code ec;
    const auto parent = std::filesystem::path(link).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (symlink(slave_.c_str(), link.c_str()) != 0) {
      error = "cannot link " + link + ": " + std::strerror(errno);
      Close();
      return false;
    }
    // Kept only once the link is made, so that Close on the failure paths above removes no link of
    // another owner.
    link_ = link;
  }
  return true;
}

void PtyServer::Poll(int timeoutMs) {
  if (master_ < 0) return;
  pollfd p{master_, POLLIN, 0};
  double wait = timeoutMs / 1000.0;
  const double next = sim_.SecondsToNextOutput();
  // A negative value leaves the caller's wait as it is. With timeoutMs 5 and 0.002 s to go the
  // wait is 2 ms; below 0.1 ms it becomes zero.
  if (next >= 0 && next < wait) wait = next < 0.0001 ? 0 : next;
  timespec ts{static_cast<time_t>(wait), static_cast<long>((wait - static_cast<double>(static_cast<time_t>(wait))) * 1e9)};
  if (::ppoll(&p, 1, &ts, nullptr) > 0 && (p.revents & POLLIN)) {
    // The line's speed as the client opened it, taken when its request comes.
    if (paced_) sim_.SetCharSeconds(linepace::CharSecondsOfLine(slaveKeep_ >= 0 ? slaveKeep_ : master_, framing_));
    char buf[512];
    for (;;) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      sim_.Receive(std::string_view(buf, static_cast<size_t>(n)));
    }
  }
  std::string out = sim_.TakeOutput();
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::write(master_, out.data() + done, out.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The line's buffer is full: give the client up to 10 ms to read, then try the rest again.
      pollfd w{master_, POLLOUT, 0};
      ::poll(&w, 1, 10);
    } else {
      break;
    }
  }
}

void PtyServer::Close() {
  if (!link_.empty()) {
    struct stat st{};
    if (lstat(link_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link_.c_str());
    link_.clear();
  }
  if (slaveKeep_ >= 0) ::close(slaveKeep_);
  if (master_ >= 0) ::close(master_);
  slaveKeep_ = master_ = -1;
  slave_.clear();
}

}  // namespace controllersim
