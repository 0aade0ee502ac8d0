/*
 * Tests a simulated balance from its text up to its serial line. The first tests format weights
 * and read them back with two small parsers, ReadByRule and ReadFixed, which return -1e9 when a
 * reply does not fit, so a bad line fails the comparison. The fixture tests then put the balance's
 * pseudo-terminal into a port table under a temporary root and read it through serial::Port, first
 * with the balance in this process, then with the built tool as a child process. The last test
 * drives SendLine and Pump itself to time the characters.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/files/files.h"
#include "platform/serial/serial.h"
#include "tools/balancesim/balancesim.h"

namespace fs = std::filesystem;
using balancesim::Balance;
using balancesim::FormatLine;
using balancesim::LineFormat;

namespace {

// The reading rule of a device-table entry applied to a reply, as the hub and the
// device-table tool read it: trimmed reply, first occurrence of the marker, value cut out.
double ReadByRule(std::string reply, const std::string& search, int offset, int length) {
  while (!reply.empty() && reply.front() == ' ') reply.erase(0, 1);
  while (!reply.empty() && reply.back() == ' ') reply.pop_back();
  size_t pos = reply.find(search);
  if (pos == std::string::npos) return -1e9;
  // The offset counts from the marker's first character and may be negative, for a value that
  // stands before its marker.
  long start = static_cast<long>(pos) + offset;
  if (start < 0) return -1e9;
  return std::atof(reply.substr(static_cast<size_t>(start), static_cast<size_t>(length)).c_str());
}

// The console's fixed line: L characters with CR LF, weight from column c.
double ReadFixed(const std::string& line, int L, int c) {
  // The size is checked first, because substr throws when its start lies beyond the end of the
  // line.
  if (line.size() != static_cast<size_t>(L) || line.substr(L - 2) != "\r\n") return -1e9;
  // Column c counts from 1. For L = 17 and c = 4 this cuts 12 characters from index 3, up to but
  // not including CR LF; atof stops at the unit.
  return std::atof(line.substr(static_cast<size_t>(c - 1), static_cast<size_t>(L - c - 1)).c_str());
}

TEST(BalanceLine, ConsoleLineByDefault) {
  LineFormat f;
  EXPECT_EQ(FormatLine(f, 12.34), "ST,    12.34 g \r\n");
  for (double w : {0.0, 12.345, -3.5, 1234.5, 999999.99, 0.004}) {
    std::string line = FormatLine(f, w);
    ASSERT_EQ(line.size(), 17u) << w;
    EXPECT_NEAR(ReadFixed(line, 17, 4), std::round(w * 100) / 100, 1e-9) << line;
  }
}

TEST(BalanceLine, ConsoleLinesOfOtherLengthsAndColumns) {
  EXPECT_EQ(FormatLine(LineFormat::ForConsole(), 12.34), FormatLine(LineFormat{}, 12.34));
  for (auto [L, c] : {std::pair{17, 4}, {20, 6}, {14, 1}, {19, 4}}) {
    LineFormat f = LineFormat::ForConsole(L, c, 2);
    for (double w : {0.0, 30.25, -1.5}) {
      std::string line = FormatLine(f, w);
      ASSERT_EQ(line.size(), static_cast<size_t>(L)) << L << "/" << c;
      EXPECT_NEAR(ReadFixed(line, L, c), w, 1e-9) << line;
    }
  }
}

TEST(BalanceLine, LinesForReadingRules) {
  struct Case {
    std::string search;
    int offset, length, decimals, lineLength;
  } cases[] = {
      {",", 1, 9, 2, 17}, {"ST,", 3, 8, 3, 20}, {"g", -9, 8, 2, 14},
      {"\r", 3, 8, 1, 15}, {"\n", 2, 7, 2, 12},  {"+", 1, 7, 0, 17},
  };
  for (auto& c : cases) {
    LineFormat f = LineFormat::ForReadingRule(c.search, c.offset, c.length, c.decimals, c.lineLength);
    // A reply caught in the middle of the stream: the tail of one line, then whole lines.
    std::string line = FormatLine(f, 56.78);
    std::string stream = line.substr(line.size() / 2) + line + line;
    // The expected value is rounded to the case's decimals: 56.78 becomes 56.8 with one and 57
    // with none.
    double want = std::round(56.78 * std::pow(10, c.decimals)) / std::pow(10, c.decimals);
    // With "g" the value precedes the marker, so a cut-off tail could hold the g without its
    // digits; such rules are checked on whole lines only.
    if (c.search == "\r" || c.search == "\n" || c.search == "+") {
      EXPECT_NEAR(ReadByRule(stream, c.search, c.offset, c.length), want, 1e-9) << c.search;
    }
    EXPECT_NEAR(ReadByRule(line + line, c.search, c.offset, c.length), want, 1e-9) << c.search;
    EXPECT_GE(line.size(), static_cast<size_t>(c.lineLength)) << c.search;
  }
}

TEST(BalanceLine, UnstableReadingsLeaveTheStabilityBand) {
  Balance b;
  b.SetWeight(20);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ReadFixed(b.NextLine(), 17, 4), 20, 1e-9);
  b.SetStable(false);
  // No reading is near -1, so the first one counts as a change.
  double prev = -1;
  int changes = 0;
  for (int i = 0; i < 50; ++i) {
    double v = ReadFixed(b.NextLine(), 17, 4);
    // Readings have two decimals, so these bounds admit deviations of 0.02 to 0.05; the extra
    // 0.0001 absorbs floating-point error.
    EXPECT_GT(std::fabs(v - 20), 0.015);
    EXPECT_LE(std::fabs(v - 20), 0.0501);
    changes += v != prev;
    prev = v;
  }
  EXPECT_GT(changes, 25);
}

TEST(BalanceLine, Commands) {
  Balance b;
  EXPECT_TRUE(b.Command("w 12.5\n"));
  EXPECT_DOUBLE_EQ(b.Weight(), 12.5);
  EXPECT_TRUE(b.Command("add -2.5"));
  EXPECT_DOUBLE_EQ(b.Weight(), 10);
  EXPECT_TRUE(b.Command("weight 3"));
  EXPECT_TRUE(b.Command("unstable"));
  EXPECT_FALSE(b.Stable());
  EXPECT_TRUE(b.Command("stable"));
  EXPECT_TRUE(b.Stable());
  EXPECT_FALSE(b.Command("w"));
  EXPECT_FALSE(b.Command("w abc"));
  EXPECT_FALSE(b.Command("tare"));
  // The rejected commands must leave the weight as it was.
  EXPECT_DOUBLE_EQ(b.Weight(), 3);
}

// Gives each test its own root directory, so the port table it writes cannot touch a real one.
class BalancePortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dyelab-balance-XXXXXX";
    root_ = mkdtemp(tmpl);
    files::SetRoot(root_);
  }
  void TearDown() override {
    files::SetRoot({});
    // With an error code, remove_all reports a failed removal instead of throwing out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Table(int n, const std::string& dev) {
    fs::create_directories(root_ / "config");
    std::ofstream(root_ / "config" / "ports.txt") << n << "\t" << dev << "\n";
  }
  // Waits for at least `n` characters and returns everything received.
  static std::string Receive(serial::Port& p, int n) {
    // Gives up after 400 waits of 5 ms, about two seconds, so the result may be shorter than n.
    for (int i = 0; i < 400 && p.InBufferCount() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return p.Input();
  }
  // The last whole 17-character line in what was received.
  static double LastLine(const std::string& got) {
    size_t end = got.rfind("\r\n");
    // A whole line has 15 characters before its CR LF. Any 34 characters in a row from the stream
    // contain one, which is why the tests ask for 34.
    if (end == std::string::npos || end < 15) return -1e9;
    return ReadFixed(got.substr(end - 15, 17), 17, 4);
  }
  fs::path root_;
};

TEST_F(BalancePortTest, ProgramReadsTheSimulatedBalanceThroughItsPort) {
  Balance b;
  b.SetWeight(12.34);
  ASSERT_TRUE(b.Open());
  Table(2, b.SlavePath());
  b.Start(5);

  serial::Port p;
  p.SetCommPort(2);
  ASSERT_TRUE(p.SetSettings("9600,E,7,1"));
  p.SetDTREnable(true);
  p.SetRTSEnable(true);
  ASSERT_TRUE(p.SetPortOpen(true)) << p.LastError();
  p.SetInBufferCount(0);
  EXPECT_NEAR(LastLine(Receive(p, 34)), 12.34, 1e-9);

  b.SetWeight(250.5);
  // Lines with the old weight may still be under way; the pause lets them arrive before the count
  // is reset.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  p.SetInBufferCount(0);
  EXPECT_NEAR(LastLine(Receive(p, 34)), 250.5, 1e-9);

  // The balance goes on when the program closes and reopens its port.
  p.SetPortOpen(false);
  ASSERT_TRUE(p.SetPortOpen(true));
  p.SetInBufferCount(0);
  EXPECT_NEAR(LastLine(Receive(p, 34)), 250.5, 1e-9);
  b.Stop();
}

TEST_F(BalancePortTest, ReadableOnlyAtItsOwnLine) {
  Balance b;
  b.SetWeight(12.34);
  b.SetOwnLine(9600, 1);
  ASSERT_TRUE(b.Open());
  Table(2, b.SlavePath());
  b.Start(5);
  struct Case {
    const char* settings;
    bool readable;
  };
  // Speed and stop bits decide here: 9600,N,8 is readable although its parity and data bits differ
  // from 9600,E,7,1.
  for (const Case& c : {Case{"2400,E,7,1", false}, Case{"9600,E,7,2", false}, Case{"28800,N,8,1", false},
                        Case{"9600,E,7,1", true}, Case{"9600,N,8", true}}) {
    SCOPED_TRACE(c.settings);
    serial::Port p;
    p.SetCommPort(2);
    ASSERT_TRUE(p.SetSettings(c.settings));
    ASSERT_TRUE(p.SetPortOpen(true)) << p.LastError();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    p.SetInBufferCount(0);
    const double v = LastLine(Receive(p, 34));
    if (c.readable) EXPECT_NEAR(v, 12.34, 1e-9);
    else EXPECT_NE(v, 12.34);
  }
  b.Stop();
}

TEST_F(BalancePortTest, ToolPrintsItsSlavePathAndTakesCommands) {
  const char* bin = std::getenv("DYELAB_BIN");
  fs::path tool = fs::path(bin ? bin : "") / "dyelab-balancesim";
  if (!bin || !fs::exists(tool)) GTEST_SKIP() << "dyelab-balancesim not built";

  int out[2], in[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(in), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(in[0], 0);
    close(out[0]);
    // A copy of the write end left in the child would keep its standard input from ever reaching
    // end of file.
    close(in[1]);
    setenv("DYELAB_ROOT", root_.c_str(), 1);
    execl(tool.c_str(), tool.c_str(), "--weight", "7.5", "--interval", "5", "--register", "4",
          static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit skips the exit handlers and buffered output copied from
    // the test process.
    _exit(127);
  }
  // Without this the read of the path below would block forever if the tool died early.
  close(out[1]);
  close(in[0]);
  // The tool ends with the test, whatever happens in between.
  struct Reap {
    pid_t pid;
    int fds[2];
    ~Reap() {
      int status;
      // Zero means the child is still running. Once the test has collected it, waitpid returns -1
      // and no signal goes to a stale process id.
      if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      close(fds[0]);
      close(fds[1]);
    }
  } reap{pid, {out[0], in[1]}};

  std::string path;
  char ch;
  while (read(out[0], &ch, 1) == 1 && ch != '\n') path += ch;
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

  // --register put the slave into the port table as port 4.
  serial::Port p;
  p.SetCommPort(4);
  ASSERT_TRUE(p.SetPortOpen(true)) << p.LastError();
  p.SetInBufferCount(0);
  EXPECT_NEAR(LastLine(Receive(p, 34)), 7.5, 1e-9);

  ASSERT_EQ(write(in[1], "w 42.25\n", 8), 8);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  p.SetInBufferCount(0);
  EXPECT_NEAR(LastLine(Receive(p, 34)), 42.25, 1e-9);

  ASSERT_EQ(write(in[1], "quit\n", 5), 5);
  int status = 0;
  pid_t done = 0;
  // Polls for up to two seconds; on a timeout done stays 0 and the assertion below fails.
  for (int i = 0; i < 200 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(done, pid) << "the tool did not quit";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

// Paced at 2400 baud 7E1 a 17-character line takes about 71 ms: it arrives a few characters
// at a time, never all at once.
TEST(BalancePacing, LineCharactersGoOutAtTheLineSpeed) {
  Balance b;
  ASSERT_TRUE(b.Open());
  int fd = ::open(b.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios t{};
  tcgetattr(fd, &t);
  // In the default mode the terminal would hold back input until a line end and turn CR into LF.
  cfmakeraw(&t);
  cfsetspeed(&t, B2400);
  tcsetattr(fd, TCSANOW, &t);
  linepace::Framing framing;  // E,7,1
  b.PaceAtLineSpeed(framing);
  b.SetWeight(12.34);
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(b.SendLine());
  std::string got;
  size_t firstRead = 0;
  while (got.size() < 17) {
    // A positive result is the wait in seconds until the next call; otherwise the loop sleeps 500
    // microseconds.
    const double next = b.Pump();
    char buf[64];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
      if (firstRead == 0) firstRead = got.size();
    }
    if (std::chrono::steady_clock::now() - begin > std::chrono::seconds(2)) break;
    std::this_thread::sleep_for(std::chrono::microseconds(next > 0 ? static_cast<int>(next * 1e6) : 500));
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  ::close(fd);
  EXPECT_EQ(got, FormatLine(LineFormat{}, 12.34));
  EXPECT_LT(firstRead, 17u);
  // A 7E1 character is 10 bits with start, parity and stop, about 4.17 ms at 2400 baud; the 16
  // gaps between 17 characters make about 67 ms.
  EXPECT_GE(took, 16 * 10.0 / 2400);
}
