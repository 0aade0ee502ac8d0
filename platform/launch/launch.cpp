// Program starts: command-line splitting, mapping to local executables and a detached
// start (double fork) so that no child is left to reap.
#include "platform/launch/launch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/text.h"

extern char** environ;

namespace launch {

namespace fs = std::filesystem;

namespace {

const char* const kFamily[] = {"hollck", "tarv",     "kelvb", "kelv",   "dorl",   "gantl",
                               "vantry", "lundr",    "ferra_2", "sorbinew", "sorbi", "pelmr",
                               "navt",   "quillo",   "tresb", "wexly",  "sindl",  "orrine",
                               "mabbo",  "fenwold",  "hadr",  "pellow"};

std::function<bool(const Start&)>& Recorder() {
  static std::function<bool(const Start&)> r;
  return r;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// "c:\veskexe\HADR.exe" -> "hadr"
std::string ProgramName(std::string_view path) {
  size_t slash = path.find_last_of("\\/");
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  return Lower(text::Trim(base));
}

// Words of a table command: blanks separate, single or double quotes group, a backslash
// outside single quotes takes the next character as it is.
std::vector<std::string> SplitPosix(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  bool have = false;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < s.size()) {
        cur.push_back(s[++i]);
      } else {
        cur.push_back(c);
      }
    } else if (Blank(c)) {
      if (have) out.push_back(cur);
      cur.clear();
      have = false;
    } else if (c == '"' || c == '\'') {
      quote = c;
      have = true;
    } else if (c == '\\' && i + 1 < s.size()) {
      cur.push_back(s[++i]);
      have = true;
    } else {
      cur.push_back(c);
      have = true;
    }
  }
  if (have) out.push_back(cur);
  return out;
}

std::string FamilyBinary(const std::string& name) {
  std::vector<fs::path> dirs;
  if (const char* b = std::getenv("DYELAB_BIN"); b && *b) dirs.emplace_back(b);
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) dirs.push_back(self.parent_path());
  for (const auto& d : dirs) {
    fs::path p = d / name;
    if (::access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

// The table's command for a program name, split into words; empty when not listed.
std::vector<std::string> TableCommand(const std::string& name) {
  std::ifstream f(files::Root() / "config" / "programs.txt", std::ios::binary);
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos || line[a] == '#') continue;
    size_t sep = line.find_first_of(" \t", a);
    if (sep == std::string::npos) continue;
    if (Lower(line.substr(a, sep - a)) != name) continue;
    std::vector<std::string> words = SplitPosix(line.substr(sep + 1));
    if (!words.empty()) return words;
  }
  return {};
}

// Maps one program path and its arguments; false when the program is unknown.
bool MapProgram(std::string_view path, std::vector<std::string> args, Start& start) {
  std::string name = ProgramName(path);
  if (name.empty()) return false;
  start.root = RootFor(name, files::Root());
  if (IsFamilyProgram(name)) {
    std::string bin = FamilyBinary(name);
    if (bin.empty()) return false;
    start.program = bin;
    start.args = std::move(args);
    return true;
  }
  std::vector<std::string> cmd = TableCommand(name);
  if (cmd.empty()) return false;
  start.program = cmd[0];
  start.args.assign(cmd.begin() + 1, cmd.end());
  start.args.insert(start.args.end(), args.begin(), args.end());
  return true;
}

// Starts the program detached. With `pidfd` the caller also gets a process handle of the
// started program (-1 when none could be made): the middle process waits until the caller
// holds it, so that the program cannot have been reaped (and its number reused) before.
// The argument and environment arrays of an exec of `s`, made before the fork (nothing is
// allocated between fork and exec). The started program works on the data root Resolve
// chose: this one, or the station root of a station program.
struct ExecArrays {
  std::vector<std::string> words, env;
  std::vector<char*> argv, envp;
  explicit ExecArrays(const Start& s) {
    words.push_back(s.program);
    words.insert(words.end(), s.args.begin(), s.args.end());
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (char** e = environ; e && *e; ++e)
      if (std::strncmp(*e, "DYELAB_ROOT=", 12) != 0) env.emplace_back(*e);
    env.push_back("DYELAB_ROOT=" + (s.root.empty() ? files::Root() : s.root).string());
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
};

bool Spawn(const Start& s, int* pidfd = nullptr) {
  ExecArrays exec(s);
  auto& argv = exec.argv;
  auto& envp = exec.envp;

  if (pidfd) *pidfd = -1;
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return false;
  // The program's process number (middle -> caller) and the caller's word that it holds the
  // handle (caller -> middle), only when a handle is wanted.
  int pidPipe[2] = {-1, -1}, ackPipe[2] = {-1, -1};
  auto closeAll = [&] {
    for (int fd : {pipefd[0], pipefd[1], pidPipe[0], pidPipe[1], ackPipe[0], ackPipe[1]})
      if (fd >= 0) ::close(fd);
  };
  if (pidfd && (::pipe2(pidPipe, O_CLOEXEC) != 0 || ::pipe2(ackPipe, O_CLOEXEC) != 0)) {
    closeAll();
    return false;
  }
  pid_t child = ::fork();
  if (child < 0) {
    closeAll();
    return false;
  }
  if (child == 0) {
    // The middle process ends at once (or once the caller holds the handle); the program runs
    // on, adopted by init.
    ::close(pipefd[0]);
    if (pidfd) {
      // Only the caller's ends stay with the caller: the word it sends ends the wait below.
      ::close(pidPipe[0]);
      ::close(ackPipe[1]);
    }
    pid_t grand = ::fork();
    if (grand == 0) {
      ::setsid();
      ::execvpe(argv[0], argv.data(), envp.data());
      int e = errno;
      (void)!::write(pipefd[1], &e, sizeof e);
      ::_exit(127);
    }
    if (grand < 0) {
      int e = errno;
      (void)!::write(pipefd[1], &e, sizeof e);
    } else if (pidPipe[1] >= 0) {
      (void)!::write(pidPipe[1], &grand, sizeof grand);
      char ack;
      while (::read(ackPipe[0], &ack, 1) < 0 && errno == EINTR) {
      }
    }
    ::_exit(0);
  }
  ::close(pipefd[1]);
  pipefd[1] = -1;
  if (pidfd) {
    ::close(pidPipe[1]);
    pidPipe[1] = -1;
    ::close(ackPipe[0]);
    ackPipe[0] = -1;
    pid_t grand = -1;
    ssize_t got;
    while ((got = ::read(pidPipe[0], &grand, sizeof grand)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof grand) && grand > 0)
      *pidfd = static_cast<int>(::syscall(SYS_pidfd_open, grand, 0));
    ::close(ackPipe[1]);   // the middle process may end now
    ackPipe[1] = -1;
    ::close(pidPipe[0]);
    pidPipe[0] = -1;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes on a successful exec; an exec error comes through it.
  int err = 0;
  ssize_t n;
  while ((n = ::read(pipefd[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(pipefd[0]);
  if (n != 0 && pidfd && *pidfd >= 0) {
    ::close(*pidfd);
    *pidfd = -1;
  }
  return n == 0;
}

// Generation of recorded starts: EndRecordedStarts ends every recorded start made before.
long long& RecordedGeneration() {
  static long long g = 0;
  return g;
}

// Programs started through a Watched whose handle was dropped before they ended: their ends
// are collected by the next calls, so that none is left a zombie for long.
std::vector<pid_t>& Unreaped() {
  static std::vector<pid_t> v;
  return v;
}

void ReapDropped() {
  auto& v = Unreaped();
  for (size_t i = 0; i < v.size();) {
    int st = 0;
    const pid_t r = ::waitpid(v[i], &st, WNOHANG);
    if (r == 0) {
      ++i;
      continue;
    }
    v.erase(v.begin() + static_cast<long>(i));
  }
}

// Starts the program as a child of the caller (one fork, a session of its own), not waited for.
// The pipe closes on a successful exec; an exec error comes through it.
bool SpawnChild(const Start& s, pid_t& pid) {
  pid = -1;
  ExecArrays exec(s);
  auto& argv = exec.argv;
  auto& envp = exec.envp;
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return false;
  }
  if (child == 0) {
    ::setsid();
    ::execvpe(argv[0], argv.data(), envp.data());
    int e = errno;
    (void)!::write(pipefd[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(pipefd[1]);
  int err = 0;
  ssize_t n;
  while ((n = ::read(pipefd[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(pipefd[0]);
  if (n != 0) {
    int st = 0;
    while (::waitpid(child, &st, 0) < 0 && errno == EINTR) {
    }
    return false;
  }
  pid = child;
  return true;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size() && Blank(s[i])) ++i;
  if (i >= s.size()) return out;
  // The program name: quoted, or up to the first blank; backslashes are plain characters.
  std::string prog;
  if (s[i] == '"') {
    size_t j = s.find('"', i + 1);
    if (j == std::string_view::npos) j = s.size();
    prog = std::string(s.substr(i + 1, j - i - 1));
    i = j < s.size() ? j + 1 : j;
  } else {
    while (i < s.size() && !Blank(s[i])) prog.push_back(s[i++]);
  }
  out.push_back(prog);
  // The arguments.
  for (;;) {
    while (i < s.size() && Blank(s[i])) ++i;
    if (i >= s.size()) break;
    std::string cur;
    bool quoted = false;
    while (i < s.size() && (quoted || !Blank(s[i]))) {
      if (s[i] == '\\') {
        size_t n = 0;
        while (i < s.size() && s[i] == '\\') ++n, ++i;
        if (i < s.size() && s[i] == '"') {
          cur.append(n / 2, '\\');
          if (n % 2) {
            cur.push_back('"');
            ++i;
          }
        } else {
          cur.append(n, '\\');
        }
      } else if (s[i] == '"') {
        if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
          cur.push_back('"');
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        cur.push_back(s[i++]);
      }
    }
    out.push_back(cur);
  }
  return out;
}

const std::vector<std::string>& StationPrograms() {
  static const std::vector<std::string> s = {"kelvb", "kelv", "dorl", "gantl", "lundr", "ferra_2", "sorbi"};
  return s;
}

bool IsStationProgram(std::string_view name) {
  const std::string n = Lower(name);
  for (const auto& s : StationPrograms())
    if (n == s) return true;
  return false;
}

std::string StationOfRoot(const fs::path& root) {
  // A program asks this of its own root again and again (each send looks where it goes): the
  // last answer of the thread is kept with the root it was for.
  thread_local std::string lastRoot, lastStation;
  thread_local bool known = false;
  if (known && root.native() == lastRoot) return lastStation;
  fs::path r = root.lexically_normal();
  if (!r.empty() && !r.has_filename()) r = r.parent_path();
  const std::string name = r.filename().string();
  std::string station;
  if (r.parent_path().filename() == "stations" && IsStationProgram(name)) station = Lower(name);
  lastRoot = root.native();
  lastStation = station;
  known = true;
  return station;
}

fs::path LabRoot(const fs::path& root) {
  fs::path r = root.lexically_normal();
  if (!r.empty() && !r.has_filename()) r = r.parent_path();
  return StationOfRoot(r).empty() ? root : r.parent_path().parent_path();
}

fs::path RootFor(std::string_view program, const fs::path& root) {
  const std::string n = Lower(program);
  if (!IsStationProgram(n) || StationOfRoot(root) == n) return root;
  return LabRoot(root) / "stations" / n;
}

bool IsFamilyProgram(std::string_view name) {
  std::string n = Lower(name);
  for (const char* f : kFamily)
    if (n == f) return true;
  return false;
}

bool Resolve(std::string_view commandLine, Start& start) {
  std::vector<std::string> words = SplitCommandLine(commandLine);
  if (words.empty()) return false;
  if (MapProgram(words[0], {words.begin() + 1, words.end()}, start)) return true;
  // An unquoted program path with blanks in it: try the longer paths, as Windows does.
  std::string_view s = commandLine;
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos || s[a] == '"') return false;
  size_t end = s.find_first_of(" \t", a);
  while (end != std::string_view::npos) {
    size_t next = s.find_first_not_of(" \t", end);
    if (next == std::string_view::npos) break;
    end = s.find_first_of(" \t", next);
    size_t stop = end == std::string_view::npos ? s.size() : end;
    std::vector<std::string> rest = SplitCommandLine("x" + std::string(s.substr(stop)));
    if (MapProgram(s.substr(a, stop - a), {rest.begin() + 1, rest.end()}, start)) return true;
  }
  return false;
}

bool Shell(std::string_view commandLine) {
  Start s;
  if (!Resolve(commandLine, s)) return false;
  if (Recorder()) return Recorder()(s);
  return Spawn(s);
}

void SetRecorder(std::function<bool(const Start&)> recorder) { Recorder() = std::move(recorder); }
void ClearRecorder() {
  Recorder() = nullptr;
  ++RecordedGeneration();
}
void EndRecordedStarts() { ++RecordedGeneration(); }

OneCopy::~OneCopy() { Forget(); }

void OneCopy::Forget() {
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
  recorded_ = -1;
}

bool OneCopy::Running() const {
  if (recorded_ >= 0) return recorded_ == RecordedGeneration();
  if (pidfd_ < 0) return false;
  // The handle turns readable when the process has ended.
  struct pollfd p{pidfd_, POLLIN, 0};
  int r;
  while ((r = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
  }
  return r == 0;
}

OneCopy::Result OneCopy::Shell(std::string_view commandLine) {
  if (Running()) return Result::StillRunning;
  Forget();
  Start s;
  bool ok = Resolve(commandLine, s);
  if (ok && Recorder()) {
    ok = Recorder()(s);
    if (ok) recorded_ = RecordedGeneration();
  } else if (ok) {
    ok = Spawn(s, &pidfd_);
  }
  if (!ok) {
    if (!failed_) told_ = false;
    failed_ = true;
    return Result::Failed;
  }
  failed_ = told_ = false;
  return Result::Started;
}

bool OneCopy::TellFailure() {
  if (!failed_ || told_) return false;
  told_ = true;
  return true;
}

Watched::~Watched() {
  if (pid_ > 0 && !ended_) Unreaped().push_back(pid_);
}

bool Watched::Shell(std::string_view commandLine) {
  ReapDropped();
  if (pid_ > 0 && !ended_) Unreaped().push_back(pid_);
  pid_ = -1;
  ended_ = false;
  status_ = -1;
  Start s;
  if (!Resolve(commandLine, s)) return false;
  if (Recorder()) {
    if (!Recorder()(s)) return false;
    ended_ = true;
    status_ = 0;
    return true;
  }
  pid_t pid = -1;
  if (!SpawnChild(s, pid)) return false;
  pid_ = pid;
  return true;
}

bool Watched::Ended(int& status) {
  if (!ended_ && pid_ > 0) {
    int st = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &st, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == pid_) {
      ended_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
    } else if (r < 0) {
      // Not ours to wait for (its end collected elsewhere): ended, its status unknown.
      ended_ = true;
      status_ = -1;
    }
  }
  if (!ended_ && pid_ <= 0) return false;
  status = status_;
  return ended_;
}

fs::path InstanceLockPath(std::string_view program) {
  return files::Root() / "locks" / (Lower(program) + ".lock");
}

bool HoldInstanceLock(std::string_view program) {
  static std::vector<std::pair<fs::path, int>> held;   // kept open until the process ends
  const fs::path p = InstanceLockPath(program);
  for (const auto& h : held)
    if (h.first == p) return true;
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return true;   // a root where no lock can be made does not stop the program
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return !taken;
  }
  // The holder's process number, for whoever looks at the file: written over the last holder's,
  // and the file cut only when that was longer (cutting a file costs the file system a
  // transaction, a good part of a millisecond, where an overwrite of a few bytes costs little).
  const std::string pid = std::to_string(::getpid()) + "\n";
  const ssize_t w = ::pwrite(fd, pid.data(), pid.size(), 0);
  struct stat st;
  if (w == static_cast<ssize_t>(pid.size()) && ::fstat(fd, &st) == 0 && st.st_size != static_cast<off_t>(pid.size()))
    (void)::ftruncate(fd, static_cast<off_t>(pid.size()));
  held.emplace_back(p, fd);
  return true;
}

std::string AlreadyRunningText(std::string_view program) {
  return std::string(program) + " is already running on the data root " + files::Root().string() +
         "; this second start ends. (" + std::string(program) + " 已在此資料目錄執行中)";
}

}  // namespace launch
