// The private print server of the print tests: a cupsd with its own configuration under a
// temporary folder. The PDF driver reads its settings only from the system's configuration
// folder; its queue gets a settings file of its own there, named after the queue (unique per
// run) and removed again, so the system's own PDF printer keeps its settings.
#include "platform/print/testing/printserver.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace printserver {

namespace {

// Unavailable() checks all four paths before Start() creates anything. Start() later copies the
// driver model into the server's own ppd folder under the queue's name.
constexpr const char* kServer = "/usr/sbin/cupsd";
constexpr const char* kDriver = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kDriverConfigFolder = "/etc/cups";
constexpr const char* kDriverModel = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";

// A file that cannot be opened also gives false: the stream stays in its failed state through the
// insertion.
bool Write(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
  return static_cast<bool>(out);
}

// Binding to port 0 makes the kernel pick an unused loopback port, and getsockname reads back
// which one. The socket is closed before returning so that the server can bind the port itself. 0
// means that no port was found.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// A completed TCP connection is enough to count as an answer; nothing is sent.
bool Answers(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// Returns what the command wrote to standard output. The exit status is dropped, so a command that
// fails without output looks like one that had nothing to say; PdfPages() turns that into 0.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace

// An empty result means the server can run here; otherwise the text is the reason, which Start()
// hands on as its error.
std::string PrintServer::Unavailable() {
  std::error_code ec;
  if (!fs::exists(kServer, ec)) return "the print server (cups) is not installed";
  if (!fs::exists(kDriver, ec) || !fs::exists(kDriverModel, ec))
    return "the PDF printer driver (printer-driver-cups-pdf) is not installed";
  if (geteuid() != 0) return "the PDF printer driver runs only for a server started as root";
  if (access(kDriverConfigFolder, W_OK) != 0) return std::string(kDriverConfigFolder) + " is not writable";
  return {};
}

bool PrintServer::Start(std::string& error) {
  error = Unavailable();
  if (!error.empty()) return false;
  // mkdtemp replaces the X's in place, so this has to be a writable array.
  char tmpl[] = "/tmp/dyelab-printserver-XXXXXX";
  if (!mkdtemp(tmpl)) {
    error = "no temporary folder";
    return false;
  }
  dir_ = tmpl;
  // The process id keeps test programs running side by side apart: process 4242 gets the queue
  // dyelabtest4242 and the driver settings file cups-pdf-dyelabtest4242.conf.
  queue_ = "dyelabtest" + std::to_string(getpid());
  port_ = FreePort();
  std::error_code ec;
  for (const char* sub : {"conf/ppd", "spool", "cache", "state", "log", "tmp", "out", "driverspool"})
    fs::create_directories(dir_ / sub, ec);
  // The server drops to the "lp" user for its filters; they write into these folders.
  for (const char* sub : {"tmp", "out", "driverspool", "spool", "cache"})
    fs::permissions(dir_ / sub, fs::perms::all | fs::perms::sticky_bit, ec);
  // mkdtemp makes the folder for its owner alone. Without read and search permission here, the lp
  // user could not reach the subfolders opened up above.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec, ec);
  std::string d = dir_.string();
  bool ok = Write(dir_ / "conf/cups-files.conf",
                  "ServerRoot " + d + "/conf\n"
                  "RequestRoot " + d + "/spool\n"
                  "CacheDir " + d + "/cache\n"
                  "StateDir " + d + "/state\n"
                  "TempDir " + d + "/tmp\n"
                  "AccessLog " + d + "/log/access_log\n"
                  "ErrorLog " + d + "/log/error_log\n"
                  "PageLog " + d + "/log/page_log\n"
                  "User lp\nGroup lp\nSystemGroup root\nSandboxing Relaxed\n") &&
            Write(dir_ / "conf/cupsd.conf",
                  "Listen 127.0.0.1:" + std::to_string(port_) + "\n"
                  "LogLevel info\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                  "MaxJobs 0\nPreserveJobHistory Off\n"
                  "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n") &&
            Write(dir_ / "conf/printers.conf",
                  "<Printer " + queue_ + ">\nInfo dyelab test queue\nDeviceURI cups-pdf:/" + queue_ + "\n"
                  "State Idle\nAccepting Yes\nShared No\n"
                  // The PostScript step renders through cairo, which keeps the text of the
                  // document (fonts with their Unicode map), so the PDF out of the queue reads.
                  "Option pdftops-renderer pdftocairo\n</Printer>\n");
  // The server looks for a queue's driver description under the queue's name. The result is tested
  // at once because the next call overwrites `ec`.
  fs::copy_file(kDriverModel, dir_ / "conf/ppd" / (queue_ + ".ppd"), ec);
  if (ec) ok = false;
  fs::permissions(dir_ / "conf/printers.conf", fs::perms::owner_read | fs::perms::owner_write, ec);
  // Remembered before the file is written, so that Stop() also removes a partly written one.
  driverConfig_ = fs::path(kDriverConfigFolder) / ("cups-pdf-" + queue_ + ".conf");
  ok = ok && Write(driverConfig_, "Out " + d + "/out\nAnonDirName " + d + "/out\nSpool " + d +
                                      "/driverspool\nUserUMask 0000\nLabel 1\n");
  if (!ok) {
    error = "the server's configuration could not be written under " + d;
    Stop();
    return false;
  }
  // Both paths are built before the fork, leaving the child nothing to do but change its group and
  // start the server.
  std::string c = (dir_ / "conf/cupsd.conf").string(), s = (dir_ / "conf/cups-files.conf").string();
  pid_ = fork();
  if (pid_ == 0) {
    // A process group of its own lets Stop() signal the whole group without hitting the test
    // program.
    setpgid(0, 0);
    // -f keeps the server in the foreground, so pid_ stays the server's own process and waitpid
    // can follow it.
    execl(kServer, kServer, "-f", "-c", c.c_str(), "-s", s.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and buffered output copied from
    // the parent, which then sees the child end in the wait loop below.
    _exit(127);
  }
  if (pid_ < 0) {
    error = "the server could not be started";
    Stop();
    return false;
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Answers(port_)) {
    int status;
    // The child is reaped here, so pid_ is cleared to keep Stop() from signalling that number. The
    // folder stays until Stop() or the destructor runs, which leaves the log named in the message
    // readable.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error = "the server ended at once (see " + d + "/log/error_log)";
      return false;
    }
    if (std::chrono::steady_clock::now() > until) {
      error = "the server did not answer within 10 s";
      Stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Done only once the server answers. The lpstat run by WaitForOutputs() inherits this setting.
  PointClientsAt("127.0.0.1:" + std::to_string(port_));
  return true;
}

// Can be called again, or after a Start() that failed halfway: each part is skipped when there is
// nothing to undo.
void PrintServer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status;
    // Allows up to 100 waits of 20 ms, about 2 s, for an orderly end before the kill.
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) != pid_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The negative number addresses the process group made in Start().
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  std::error_code ec;
  if (!driverConfig_.empty()) fs::remove(driverConfig_, ec);
  driverConfig_.clear();
  if (!dir_.empty() && !getenv("DYELAB_KEEP_PRINTSERVER")) fs::remove_all(dir_, ec);
}

PrintServer::~PrintServer() { Stop(); }

// A missing folder gives an empty list. Sorting is by path, as directory order is unspecified, so
// it need not follow the order of printing.
std::vector<fs::path> PrintServer::Outputs() const {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir_ / "out", ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".pdf") out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

// On a timeout this returns whatever is there, possibly fewer than `count`, so the caller checks
// the size. The folder is read before the deadline is tested, so even 0 seconds gives one look.
std::vector<fs::path> PrintServer::WaitForOutputs(size_t count, double seconds) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  std::vector<fs::path> out;
  while (true) {
    out = Outputs();
    if (out.size() >= count) {
      // The driver writes its file in steps; the job is done when the server has no job left.
      std::string jobs = Shell("lpstat -o 2>/dev/null");
      // lpstat -o lists unfinished jobs by queue name and number, so finding the name means that a
      // job is still under way.
      if (jobs.find(queue_) == std::string::npos) return out;
    }
    if (std::chrono::steady_clock::now() > until) return out;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// An empty `server` removes the setting, and clients go back to their default server.
void PointClientsAt(const std::string& server) {
  if (server.empty())
    unsetenv("CUPS_SERVER");
  else
    setenv("CUPS_SERVER", server.c_str(), 1);
  // The client library keeps the server it looked up first; when it is loaded already (by the
  // print support), make it look again.
  if (void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD)) {
    using SetServer = void (*)(const char*);
    // A null server makes the library drop its remembered name and work out the default again,
    // which takes in CUPS_SERVER.
    if (auto set = reinterpret_cast<SetServer>(dlsym(lib, "cupsSetServer"))) set(nullptr);
    dlclose(lib);
  }
}

std::string PdfText(const fs::path& pdf) { return Shell("pdftotext -enc UTF-8 '" + pdf.string() + "' - 2>/dev/null"); }

// The blank in the sscanf pattern matches any run of spaces, so "Pages:          3" gives 3.
// Without such a line the result is 0.
int PdfPages(const fs::path& pdf) {
  std::string out = Shell("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  size_t at = out.find("Pages:");
  int pages = 0;
  if (at != std::string::npos) std::sscanf(out.c_str() + at, "Pages: %d", &pages);
  return pages;
}

}  // namespace printserver
