// A line that stays open while the controller behind it starts again: a real controller behind a
// USB adapter reboots without the adapter's device going away. For tests: the relay serves a
// pseudo-terminal of its own at `link` (the device path the program opens) and passes every byte
// between it and the simulator's device at `upstream` (the simulator's --link path). When the
// simulator is killed, the relay's own line stays open and simply carries nothing; once the
// simulator serves `upstream` again, the relay opens it again and carries on. The program sees
// a controller that was silent for a moment, never a lost line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace controllersim {

class RestartRelay {
 public:
  RestartRelay() = default;
  RestartRelay(const RestartRelay&) = delete;
  RestartRelay& operator=(const RestartRelay&) = delete;
  ~RestartRelay() { Stop(); }

  // Opens the relay's pseudo-terminal, links `link` to it (replacing a link there, never
  // another kind of file) and starts carrying bytes to and from `upstream`. False when the
  // pseudo-terminal or the link cannot be made.
  bool Start(const std::string& link, const std::string& upstream) {
    Stop();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return Fail();
    const char* name = ptsname(master_);
    if (!name) return Fail();
    const std::string slave = name;
    // Held open, so that the program's close and open again never hang the line up.
    slaveKeep_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (slaveKeep_ < 0) return Fail();
    Raw(slaveKeep_);
    std::error_code ec;
    if (std::filesystem::is_symlink(link, ec)) std::filesystem::remove(link, ec);
    if (std::filesystem::exists(link, ec) || ::symlink(slave.c_str(), link.c_str()) != 0) return Fail();
    link_ = link;
    upstream_ = upstream;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    CloseUp();
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
    if (master_ >= 0) ::close(master_);
    slaveKeep_ = master_ = -1;
    if (!link_.empty()) {
      std::error_code ec;
      if (std::filesystem::is_symlink(link_, ec)) std::filesystem::remove(link_, ec);
      link_.clear();
    }
  }

  // Times the relay opened the simulator's device (1 after the first, 2 after a restart, ...).
  int Connections() const { return connections_; }
  // True while the simulator's device is open.
  bool Connected() const { return up_ >= 0; }

 private:
  static void Raw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
  }
  bool Fail() {
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
    if (master_ >= 0) ::close(master_);
    slaveKeep_ = master_ = -1;
    return false;
  }
  void CloseUp() {
    if (up_ >= 0) ::close(up_);
    up_ = -1;
  }
  static bool WriteAll(int fd, const char* p, ssize_t n) {
    while (n > 0) {
      const ssize_t w = ::write(fd, p, static_cast<size_t>(n));
      if (w <= 0) return false;
      p += w;
      n -= w;
    }
    return true;
  }
  void Run() {
    auto lastTry = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    char buf[512];
    while (running_) {
      if (up_ < 0 && std::chrono::steady_clock::now() - lastTry > std::chrono::milliseconds(20)) {
        lastTry = std::chrono::steady_clock::now();
        up_ = ::open(upstream_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (up_ >= 0) {
          Raw(up_);
          ++connections_;
        }
      }
      pollfd p[2] = {{master_, POLLIN, 0}, {up_, POLLIN, 0}};
      const int n = ::poll(p, up_ >= 0 ? 2 : 1, 10);
      if (n <= 0) continue;
      if (p[0].revents & POLLIN) {
        const ssize_t r = ::read(master_, buf, sizeof buf);
        // While the simulator is away what the program sends goes nowhere, as into a rebooting
        // controller.
        if (r > 0 && up_ >= 0 && !WriteAll(up_, buf, r)) CloseUp();
      }
      if (up_ >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        const ssize_t r = ::read(up_, buf, sizeof buf);
        if (r > 0) WriteAll(master_, buf, r);
        else if (r == 0 || (errno != EAGAIN && errno != EINTR)) CloseUp();
      }
    }
  }

  int master_ = -1, slaveKeep_ = -1, up_ = -1;
  std::string link_, upstream_;
  std::atomic<bool> running_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace controllersim
