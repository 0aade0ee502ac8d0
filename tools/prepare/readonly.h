// Test helper: runs a piece of a test on a data root part of which cannot be written. Tests run
// as root, which ignores permission bits, so the folder is made read-only the way a full or
// failed disk behaves: the test forks, the child enters a private mount namespace and binds the
// folder read-only onto itself; what the child finds goes back to the test as text.
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace readonly {

// "" when `body` found everything as it should be (it returns "" then), "skip: ..." when no
// private mount namespace can be made here, else what `body` reported.
inline std::string Run(const std::filesystem::path& folder, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "skip: no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "skip: no fork";
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    const std::string f = folder.string();
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(f.c_str(), f.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, f.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      out = "skip: no private read-only mount (needs root)";
    } else {
      out = body();
    }
    ssize_t w = ::write(fds[1], out.data(), out.size());
    (void)w;
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "the child ended abnormally";
  return got;
}

// Collects what a child found wrong.
struct Findings {
  std::string text;
  void Check(bool ok, const std::string& what) {
    if (!ok) text += what + "\n";
  }
};

}  // namespace readonly
