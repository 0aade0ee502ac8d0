#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/serial/serial.h"

namespace fs = std::filesystem;
using serial::LineSettings;
using serial::Port;

namespace {

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dyelab-serial-XXXXXX";
    root_ = mkdtemp(tmpl);
    files::SetRoot(root_);
    serial::UnplugAll();
  }
  void TearDown() override {
    serial::UnplugAll();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    files::SetRoot({});
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Table(const std::string& text) {
    fs::create_directories(root_ / "config");
    std::ofstream(root_ / "config" / "ports.txt") << text;
  }
  // A pseudo-terminal whose slave is named in the port table as `port`.
  std::string Pty(int port) {
    char name[256];
    EXPECT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    Table("1\t/dev/null-not-a-tty\n" + std::to_string(port) + "\t" + name + "\n");
    return name;
  }
  // A new pseudo-terminal whose name `link` points to, as a simulator started anew links its
  // line (an old link is replaced); its name goes to `name`. Returns the master, -1 if none.
  static int LinkedTerminal(const fs::path& link, char (&name)[256]) {
    int m = -1, sl = -1;
    if (openpty(&m, &sl, name, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return -1;
    }
    close(sl);
    fs::remove(link);
    fs::create_symlink(name, link);
    return m;
  }
  // The first byte read from `fd` within about a second, 0 if none came.
  static char ReadOneByte(int fd) {
    char c = 0;
    for (int i = 0; i < 200 && read(fd, &c, 1) != 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return c;
  }
  std::string ReadMaster(size_t want) {
    std::string got;
    char buf[256];
    for (int i = 0; i < 200 && got.size() < want; ++i) {
      fcntl(master_, F_SETFL, O_NONBLOCK);
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return got;
  }
  static int WaitCount(Port& p, int want) {
    int n = 0;
    for (int i = 0; i < 200 && (n = p.InBufferCount()) < want; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return n;
  }
  fs::path root_;
  int master_ = -1, slave_ = -1;
};

TEST(LineSettingsTest, ParsesTheSettingsTexts) {
  struct Case {
    const char* text;
    bool ok;
    int baud;
    char parity;
    int data, stop;
  } cases[] = {
      {"19200,E,7,1", true, 19200, 'E', 7, 1}, {"9600,E,7,1", true, 9600, 'E', 7, 1},
      {"9600,N,8,1", true, 9600, 'N', 8, 1},   {"9600,E,7", true, 9600, 'E', 7, 1},
      {"28800,e,7,2", true, 28800, 'E', 7, 2}, {" 2400 , O , 8 , 1.5", true, 2400, 'O', 8, 2},
      {"9600,E,7,", true, 9600, 'E', 7, 1},    {"9600,X,7,1", false, 0, 0, 0, 0},
      {"9600,E,9,1", false, 0, 0, 0, 0},       {"9600,E", false, 0, 0, 0, 0},
      {"abc,E,7,1", false, 0, 0, 0, 0},        {"9600,E,7,1,1", false, 0, 0, 0, 0},
      {"9600,E,7,3", false, 0, 0, 0, 0},       {"", false, 0, 0, 0, 0},
  };
  for (auto& c : cases) {
    LineSettings s;
    ASSERT_EQ(LineSettings::Parse(c.text, s), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(s.baud, c.baud) << c.text;
    EXPECT_EQ(s.parity, c.parity) << c.text;
    EXPECT_EQ(s.dataBits, c.data) << c.text;
    EXPECT_EQ(s.stopBits, c.stop) << c.text;
  }
}

// The wire time of one character: start bit, data bits, parity bit unless none, stop bits.
TEST(LineSettingsTest, CharSeconds) {
  auto charSeconds = [](std::string_view text) {
    LineSettings s;
    return LineSettings::Parse(text, s) ? s.CharSeconds() : 0.0;
  };
  EXPECT_DOUBLE_EQ(charSeconds("19200,E,7,1"), 10.0 / 19200);
  EXPECT_DOUBLE_EQ(charSeconds("9600,E,8,1"), 11.0 / 9600);
  EXPECT_DOUBLE_EQ(charSeconds("9600,N,8,2"), 11.0 / 9600);
  EXPECT_DOUBLE_EQ(charSeconds("9600,E,7"), 10.0 / 9600);
  EXPECT_EQ(charSeconds("fast"), 0);
}

TEST_F(SerialTest, RealPortExchangesBytesThroughAPseudoTerminal) {
  Pty(3);
  Port p;
  ASSERT_TRUE(p.SetCommPort(3));
  ASSERT_TRUE(p.SetSettings("19200,E,7,1"));
  p.SetDTREnable(true);
  p.SetRTSEnable(true);
  ASSERT_TRUE(p.SetPortOpen(true)) << p.LastError();
  EXPECT_TRUE(p.PortOpen());

  // The line is raw: CR and LF pass unchanged in both directions.
  ASSERT_TRUE(p.Output("@00RD0100\r\n"));
  EXPECT_EQ(ReadMaster(11), "@00RD0100\r\n");

  ASSERT_EQ(write(master_, "ST, 12.34 g\r\n\x01", 14), 14);
  EXPECT_EQ(WaitCount(p, 14), 14);
  p.SetInputLen(4);
  EXPECT_EQ(p.Input(), "ST, ");
  EXPECT_EQ(p.InBufferCount(), 10);
  p.SetInputLen(0);
  EXPECT_EQ(p.Input(), std::string("12.34 g\r\n\x01"));
  EXPECT_EQ(p.InBufferCount(), 0);

  // Emptying the receive buffer drops what already arrived.
  ASSERT_EQ(write(master_, "old", 3), 3);
  WaitCount(p, 3);
  ASSERT_TRUE(p.SetInBufferCount(0));
  EXPECT_EQ(p.InBufferCount(), 0);
  ASSERT_EQ(write(master_, "new", 3), 3);
  WaitCount(p, 3);
  EXPECT_EQ(p.Input(), "new");

  // The line is set up as asked (a pseudo-terminal keeps 8 data bits without parity).
  struct termios t;
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_FALSE(t.c_iflag & ICRNL);

  // New settings on the open port, at a speed termios has no constant for.
  ASSERT_TRUE(p.SetSettings("28800,E,7,1")) << p.LastError();
  EXPECT_TRUE(p.PortOpen());
  ASSERT_TRUE(p.Output("again"));
  EXPECT_EQ(ReadMaster(5), "again");

  ASSERT_TRUE(p.SetPortOpen(false));
  EXPECT_FALSE(p.PortOpen());
}

TEST_F(SerialTest, OnlyPortsOfThePortTableExist) {
  Pty(3);
  EXPECT_TRUE(serial::PortExists(3));
  EXPECT_TRUE(serial::PortExists(1));  // named, even if its device is unusable
  EXPECT_FALSE(serial::PortExists(2));
  Port p;
  ASSERT_TRUE(p.SetCommPort(2));
  EXPECT_FALSE(p.SetPortOpen(true));
  EXPECT_EQ(p.LastError(), serial::kInvalidPortNumber);
  EXPECT_FALSE(p.PortOpen());
  // Named, but the device cannot be opened.
  ASSERT_TRUE(p.SetCommPort(1));
  EXPECT_FALSE(p.SetPortOpen(true));
  EXPECT_EQ(p.LastError(), serial::kInvalidPortNumber);
  // No table at all: no ports.
  fs::remove(root_ / "config" / "ports.txt");
  ASSERT_TRUE(p.SetCommPort(3));
  EXPECT_FALSE(p.SetPortOpen(true));
  EXPECT_FALSE(serial::PortExists(3));
}

TEST_F(SerialTest, MisuseIsReportedAsTheControlDoes) {
  Pty(4);
  Port p;
  p.SetCommPort(4);
  EXPECT_FALSE(p.Output("x"));
  EXPECT_EQ(p.LastError(), serial::kPortNotOpen);
  EXPECT_EQ(p.Input(), "");
  EXPECT_EQ(p.LastError(), serial::kPortNotOpen);
  EXPECT_EQ(p.InBufferCount(), 0);
  EXPECT_EQ(p.LastError(), serial::kPortNotOpen);
  EXPECT_TRUE(p.SetPortOpen(false));  // closing a closed port is fine
  EXPECT_EQ(p.LastError(), 0);

  EXPECT_FALSE(p.SetSettings("9600,Q,7,1"));
  EXPECT_EQ(p.LastError(), serial::kInvalidPropertyValue);
  EXPECT_EQ(p.Settings(), "9600,N,8,1");  // kept

  ASSERT_TRUE(p.SetPortOpen(true));
  EXPECT_FALSE(p.SetPortOpen(true));
  EXPECT_EQ(p.LastError(), serial::kPortAlreadyOpen);
  EXPECT_FALSE(p.SetCommPort(3));
  EXPECT_EQ(p.LastError(), serial::kPortAlreadyOpen);
  EXPECT_EQ(p.CommPort(), 4);

  // Another program (here another control) cannot take the same line.
  Port q;
  q.SetCommPort(4);
  EXPECT_FALSE(q.SetPortOpen(true));
  EXPECT_EQ(q.LastError(), serial::kPortAlreadyOpen);
  p.SetPortOpen(false);
  EXPECT_TRUE(q.SetPortOpen(true));
}

TEST_F(SerialTest, FakeDeviceAnswersWhatTheTestScripts) {
  auto fake = std::make_shared<serial::FakePort>();
  fake->responder = [](std::string_view out) -> std::string {
    if (out == "Q\r\n") return "+0012.50 g\r\n";
    return "";
  };
  serial::Plug(7, fake);
  EXPECT_TRUE(serial::PortExists(7));  // not in any table

  Port p;
  p.SetCommPort(7);
  p.SetSettings("9600,E,7");
  p.SetDTREnable(true);
  ASSERT_TRUE(p.SetPortOpen(true));
  EXPECT_TRUE(fake->IsOpen());
  EXPECT_TRUE(fake->Dtr());
  EXPECT_FALSE(fake->Rts());
  EXPECT_EQ(fake->Settings().parity, 'E');
  EXPECT_EQ(fake->Settings().dataBits, 7);

  ASSERT_TRUE(p.Output("Q\r\n"));
  EXPECT_EQ(p.InBufferCount(), 12);
  EXPECT_EQ(p.Input(), "+0012.50 g\r\n");
  p.Output("nothing");
  EXPECT_EQ(fake->Written(), "Q\r\nnothing");
  fake->Feed("late");
  EXPECT_EQ(p.InBufferCount(), 4);
  p.SetInBufferCount(0);
  EXPECT_EQ(p.Input(), "");

  // A failing line.
  fake->failIo = true;
  EXPECT_FALSE(p.Output("x"));
  EXPECT_EQ(p.LastError(), serial::kPortNotOpen);
  fake->failIo = false;

  p.SetPortOpen(false);
  EXPECT_FALSE(fake->IsOpen());
  fake->failOpen = serial::kPortAlreadyOpen;
  EXPECT_FALSE(p.SetPortOpen(true));
  EXPECT_EQ(p.LastError(), serial::kPortAlreadyOpen);
  EXPECT_EQ(fake->OpenCount(), 1);

  serial::Unplug(7);
  EXPECT_FALSE(p.SetPortOpen(true));
  EXPECT_EQ(p.LastError(), serial::kInvalidPortNumber);
}

// Sleeping on the open lines (what a program waiting for a reply does): bytes that arrive end
// the sleep long before its bound; bytes nobody took yet, a line whose other end is gone and a
// fake line do not end it (a loop around it would spin).
TEST_F(SerialTest, WaitForInputSleepsUntilBytesArrive) {
  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  };
  // Processor time of this thread: a sleep takes next to none, a spin all of its time.
  auto cpuMs = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000 + static_cast<double>(ts.tv_nsec) / 1e6;
  };
  auto fake = std::make_shared<serial::FakePort>();
  serial::Plug(7, fake);
  Port f;
  f.SetCommPort(7);
  ASSERT_TRUE(f.SetPortOpen(true));
  EXPECT_FALSE(serial::WaitForInput(50));  // a fake line: nothing to sleep on

  Pty(3);
  Port p;
  p.SetCommPort(3);
  ASSERT_TRUE(p.SetPortOpen(true));
  auto t = Clock::now();
  EXPECT_TRUE(serial::WaitForInput(100));  // nothing arrives: the whole bound
  EXPECT_GE(msSince(t), 100);

  auto writeLater = [&](const char* bytes) {
    return std::thread([this, bytes] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      EXPECT_EQ(write(master_, bytes, strlen(bytes)), static_cast<ssize_t>(strlen(bytes)));
    });
  };
  std::thread writer = writeLater("ACK\r");
  t = Clock::now();
  EXPECT_TRUE(serial::WaitForInput(30000));
  EXPECT_LT(msSince(t), 10000);
  writer.join();

  // Not taken yet: they do not end the next sleep; once taken, new bytes do again.
  t = Clock::now();
  double cpu = cpuMs();
  EXPECT_TRUE(serial::WaitForInput(100));
  EXPECT_GE(msSince(t), 100);
  EXPECT_LT(cpuMs() - cpu, 30);
  EXPECT_EQ(p.Input(), "ACK\r");
  writer = writeLater("X");
  t = Clock::now();
  EXPECT_TRUE(serial::WaitForInput(30000));
  EXPECT_LT(msSince(t), 10000);
  writer.join();
  EXPECT_EQ(p.Input(), "X");

  // The simulator is gone: poll reports the hang-up at once, the sleep still lasts its bound.
  close(master_);
  master_ = -1;
  t = Clock::now();
  cpu = cpuMs();
  EXPECT_TRUE(serial::WaitForInput(100));
  EXPECT_GE(msSince(t), 100);
  EXPECT_LT(cpuMs() - cpu, 30);
  EXPECT_EQ(p.InBufferCount(), 0);

  p.SetPortOpen(false);
  EXPECT_FALSE(serial::WaitForInput(50));
}

// A reply of known length wakes a sleeper once it is whole, however its characters come in;
// what arrived before can be read at any time, and it counts towards the awaited length.
TEST_F(SerialTest, AnAwaitedReplyWakesTheSleeperWhenItIsWhole) {
  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  };
  Pty(3);
  Port p;
  p.SetCommPort(3);
  ASSERT_TRUE(p.SetPortOpen(true));
  p.AwaitCount(10);
  ASSERT_EQ(write(master_, "01234", 5), 5);
  auto t = Clock::now();
  EXPECT_TRUE(serial::WaitForInput(100));  // half a reply: the whole bound
  EXPECT_GE(msSince(t), 100);
  EXPECT_EQ(WaitCount(p, 5), 5);  // read at once all the same
  ASSERT_EQ(write(master_, "567", 3), 3);
  t = Clock::now();
  EXPECT_TRUE(serial::WaitForInput(100));  // 8 of 10, 5 of them taken into the port
  EXPECT_GE(msSince(t), 100);
  std::thread machine([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(write(master_, "89", 2), 2);
  });
  t = Clock::now();
  EXPECT_TRUE(serial::WaitForInput(30000));  // the tenth character ends the sleep
  EXPECT_LT(msSince(t), 10000);
  machine.join();
  EXPECT_EQ(p.Input(), "0123456789");

  // Nothing awaited: one character wakes the sleeper again.
  p.AwaitCount(0);
  machine = std::thread([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(write(master_, "A", 1), 1);
  });
  t = Clock::now();
  EXPECT_TRUE(serial::WaitForInput(30000));
  EXPECT_LT(msSince(t), 10000);
  machine.join();
  EXPECT_EQ(p.Input(), "A");
  {
    // A scope awaits its count and lets go of it when it ends.
    serial::Awaiting awaiting(p, 3);
    ASSERT_EQ(write(master_, "B", 1), 1);
    t = Clock::now();
    EXPECT_TRUE(serial::WaitForInput(60));
    EXPECT_GE(msSince(t), 60);
  }
  t = Clock::now();
  EXPECT_TRUE(serial::WaitForInput(30000));
  EXPECT_LT(msSince(t), 10000);
  EXPECT_EQ(p.Input(), "B");
}

// One exchange as a program makes it: a request, then sleeps on the line until the reply of
// `reply` characters is whole. The machine answers in groups of 8 characters, each when the line
// has carried it (paced), or all at once (a simulator that does not pace its line).
struct Exchanged {
  double ms;     // from the request to the whole reply
  long wakes;    // times the waiting thread was woken (voluntary context switches)
  std::string got;
};
Exchanged Exchange(Port& p, int master, int reply, bool paced) {
  using Clock = std::chrono::steady_clock;
  const std::string text = [&] {
    std::string t;
    for (int i = 0; i < reply; ++i) t += static_cast<char>('A' + i % 26);
    return t;
  }();
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  const auto t = Clock::now();
  p.AwaitCount(reply);
  p.Output("?");
  std::thread machine([&] {
    for (size_t at = 0; at < text.size(); at += 8) {
      if (paced) std::this_thread::sleep_until(t + std::chrono::duration<double>(p.CharSeconds() * static_cast<double>(at + 8)));
      const std::string group = text.substr(at, 8);
      EXPECT_EQ(write(master, group.data(), group.size()), static_cast<ssize_t>(group.size()));
    }
  });
  for (int i = 0; i < 1000 && p.InBufferCount() < reply; ++i) serial::WaitForInput(1000);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  getrusage(RUSAGE_THREAD, &after);
  machine.join();
  p.AwaitCount(0);
  char drop[64];
  fcntl(master, F_SETFL, O_NONBLOCK);
  while (read(master, drop, sizeof drop) > 0) {
  }
  return {ms, after.ru_nvcsw - before.ru_nvcsw, p.Input()};
}

// On a line whose replies come at its speed, a program waiting for a long reply sleeps until
// the reply can be whole instead of being woken at every group of characters the line hands
// over; the reply is whole all the same.
TEST_F(SerialTest, AWaitForALongReplyOnAPacedLineSleepsItsTimeOnTheLine) {
  Pty(3);
  Port p;
  p.SetCommPort(3);
  ASSERT_TRUE(p.SetSettings("9600,N,8,1"));
  ASSERT_TRUE(p.SetPortOpen(true));
  const Exchanged first = Exchange(p, master_, 192, true);  // the wait learns the line's pace
  EXPECT_EQ(first.got.size(), 192u);
  for (int i = 0; i < 3; ++i) {
    const Exchanged e = Exchange(p, master_, 192, true);
    EXPECT_EQ(e.got, first.got);
    // 24 groups of 8 characters in 200 ms: once at the end of its sleep, once for the last
    // group or two, and a few to spare (a watched line wakes it at each group).
    EXPECT_LE(e.wakes, 8) << "exchange " << i;
  }
  // Replies at once for a while (the line is then watched throughout), then at the line's speed
  // again: the wait takes the line as paced once more.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Exchange(p, master_, 192, false).got, first.got);
  EXPECT_EQ(Exchange(p, master_, 192, true).got, first.got);
  EXPECT_LE(Exchange(p, master_, 192, true).wakes, 8);
}

// A line that brings its replies faster than its speed (a simulator that does not pace it, even
// one that did before) is watched again: a wait ends as soon as the reply is whole, however long
// the reply's time on the line.
TEST_F(SerialTest, AWaitOnALineFasterThanItsSpeedEndsWhenTheReplyIsWhole) {
  Pty(3);
  Port p;
  p.SetCommPort(3);
  ASSERT_TRUE(p.SetSettings("1200,N,8,1"));  // 40 characters: a third of a second on the line
  ASSERT_TRUE(p.SetPortOpen(true));
  EXPECT_GE(Exchange(p, master_, 40, true).ms, 250);  // paced: the wait takes the line as paced
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Exchange(p, master_, 40, false).got.size(), 40u);
  double ms = 0;
  for (int i = 0; i < 3; ++i) ms += Exchange(p, master_, 40, false).ms;
  EXPECT_LT(ms, 300);  // the three replies together in less than one reply's time on the line

  // A line that never answered at its speed is never slept on.
  p.SetPortOpen(false);
  ASSERT_TRUE(p.SetPortOpen(true));
  ms = 0;
  for (int i = 0; i < 3; ++i) ms += Exchange(p, master_, 40, false).ms;
  EXPECT_LT(ms, 300);
}

TEST_F(SerialTest, TableLines) {
  Table("# comment\n2\t/dev/ttyUSB0\r\n5\n 9 \t /tmp/x y\n3\t/tmp/sim/com3\tinstant\n4 instant\n");
  EXPECT_EQ(serial::DevicePath(2), "/dev/ttyUSB0");
  EXPECT_EQ(serial::DevicePath(5), "/dev/ttyS4");
  EXPECT_EQ(serial::DevicePath(9), "/tmp/x y");
  EXPECT_EQ(serial::DevicePath(1), "");
  // "instant" after the device: a test's word that the peer there answers at once.
  EXPECT_EQ(serial::DevicePath(3), "/tmp/sim/com3");
  EXPECT_EQ(serial::DevicePath(4), "/dev/ttyS3");
  EXPECT_TRUE(serial::InstantPeer(3));
  EXPECT_TRUE(serial::InstantPeer(4));
  EXPECT_FALSE(serial::InstantPeer(2));
  EXPECT_FALSE(serial::InstantPeer(9));
}

// A real line is paced by its baud: its characters take their wire time for the controller link,
// whatever comes over it, unless the test declared its peer instant (in the port table, or
// SetInstantPeer) before the port was opened.
TEST_F(SerialTest, OnlyADeclaredPeerIsInstant) {
  const std::string name = Pty(3);
  Port p;
  ASSERT_TRUE(p.SetCommPort(3));
  ASSERT_TRUE(p.SetSettings("19200,E,7,1"));
  ASSERT_TRUE(p.SetPortOpen(true));
  EXPECT_TRUE(p.Timed());
  // Bytes that come at once do not make the line unpaced.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(write(master_, "0123456789012345678901234567890123456789", 40), 40);
    WaitCount(p, 40);
    p.Input();
  }
  EXPECT_TRUE(p.Timed());
  ASSERT_TRUE(p.SetPortOpen(false));
  Table("3\t" + name + "\tinstant\n");
  ASSERT_TRUE(p.SetPortOpen(true));
  EXPECT_FALSE(p.Timed());
  ASSERT_TRUE(p.SetPortOpen(false));
  serial::SetInstantPeer(3, false);
  ASSERT_TRUE(p.SetPortOpen(true));
  EXPECT_TRUE(p.Timed());
  ASSERT_TRUE(p.SetPortOpen(false));
  serial::ClearInstantPeers();
  Table("3\t" + name + "\n");
  serial::SetInstantPeer(3, true);
  ASSERT_TRUE(p.SetPortOpen(true));
  EXPECT_FALSE(p.Timed());
  ASSERT_TRUE(p.SetPortOpen(false));
  serial::ClearInstantPeers();
}

}  // namespace

// A line that more than one port may open at once, as the simulators' lines can: it echoes.
class SharedLine : public serial::Device {
 public:
  bool open = false;
  int Open(const serial::LineSettings&, bool, bool) override {
    open = true;
    return 0;
  }
  void Close() override { open = false; }
  bool Write(std::string_view bytes) override {
    if (!open) return false;
    echo_ += bytes;
    return true;
  }
  bool Read(std::string& append) override {
    if (!open) return false;
    append += echo_;
    echo_.clear();
    return true;
  }

 private:
  std::string echo_;
};

// A screen that opens the line for itself and closes it when it goes must not take the line
// from the screen below it, which opened it again meanwhile: the device stays open, and
// talks, until the last port on it closes.
TEST_F(SerialTest, ClosingOnePortOfALineLeavesTheOtherWorking) {
  auto line = std::make_shared<SharedLine>();
  serial::Plug(7, line);
  Port screen, below;
  screen.SetCommPort(7);
  below.SetCommPort(7);
  ASSERT_TRUE(screen.SetPortOpen(true));
  ASSERT_TRUE(below.SetPortOpen(true));
  ASSERT_TRUE(screen.SetPortOpen(false));
  EXPECT_TRUE(line->open);
  ASSERT_TRUE(below.Output("hi"));
  EXPECT_EQ(below.Input(), "hi");
  {
    Port gone;  // a port destroyed open counts as closed
    gone.SetCommPort(7);
    ASSERT_TRUE(gone.SetPortOpen(true));
  }
  EXPECT_TRUE(line->open);
  ASSERT_TRUE(below.SetPortOpen(false));
  EXPECT_FALSE(line->open);
}

// A device that goes away and comes back: every operation says the line is lost (8020) while it
// is gone, the port stays open for the program, and the line is opened again on its own once the
// device is back (here: at once, the reopen interval set to 0 and Reopen() called; then through
// the interval).
TEST(SerialPort, LostLineIsReopenedWhenTheDeviceComesBack) {
  auto fake = std::make_shared<serial::FakePort>();
  serial::Plug(9, fake);
  serial::Port p;
  ASSERT_TRUE(p.SetCommPort(9));
  ASSERT_TRUE(p.SetPortOpen(true));
  fake->Feed("half a rep");
  fake->gone = true;
  EXPECT_EQ(p.InBufferCount(), 0);
  EXPECT_EQ(p.LastError(), serial::kLineLost);
  EXPECT_TRUE(p.LineLost());
  EXPECT_TRUE(p.PortOpen());
  EXPECT_FALSE(fake->IsOpen());
  EXPECT_FALSE(p.Output("Q"));
  EXPECT_EQ(p.LastError(), serial::kLineLost);
  EXPECT_FALSE(p.Reopen());
  EXPECT_EQ(p.LineLosses(), 1);

  fake->gone = false;
  p.SetReopenInterval(0);
  EXPECT_FALSE(p.Output("Q"));  // no automatic attempt with the interval at 0
  EXPECT_TRUE(p.Reopen());
  EXPECT_FALSE(p.LineLost());
  EXPECT_EQ(fake->OpenCount(), 2);
  // What arrived before the loss is not taken as what the device says now.
  EXPECT_EQ(p.InBufferCount(), 0);
  ASSERT_TRUE(p.Output("Q"));

  // Through the interval: the first operation after it opens the line again.
  p.SetReopenInterval(1);
  fake->gone = true;
  EXPECT_FALSE(p.Output("Q"));
  fake->gone = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(p.Output("Q"));
  EXPECT_EQ(p.LineLosses(), 2);

  // A passing write failure is not a lost line.
  fake->failIo = true;
  EXPECT_FALSE(p.Output("x"));
  EXPECT_EQ(p.LastError(), serial::kPortNotOpen);
  EXPECT_FALSE(p.LineLost());
  fake->failIo = false;
  p.SetPortOpen(false);
  EXPECT_FALSE(p.PortOpen());
  serial::Unplug(9);
}

// The simulator killed and started again: the far end of the pseudo-terminal goes away (reads
// give EIO) and a new one appears under the same name (the port table names a link). The port
// tells the loss and talks on the new terminal once it is there.
TEST_F(SerialTest, PseudoTerminalGoneAndBackUnderItsLink) {
  char first[256], second[256];
  const fs::path link = root_ / "com4";
  const int m1 = LinkedTerminal(link, first);
  ASSERT_GE(m1, 0);
  Table("4\t" + link.string() + "\n");
  Port p;
  ASSERT_TRUE(p.SetCommPort(4));
  ASSERT_TRUE(p.SetPortOpen(true));
  p.SetReopenInterval(0);
  ASSERT_TRUE(p.Output("A"));
  close(m1);
  EXPECT_EQ(p.InBufferCount(), 0);
  EXPECT_TRUE(p.LineLost());
  EXPECT_EQ(p.LastError(), serial::kLineLost);

  const int m2 = LinkedTerminal(link, second);
  ASSERT_GE(m2, 0);
  ASSERT_TRUE(p.Reopen());
  ASSERT_TRUE(p.Output("B"));
  EXPECT_EQ(ReadOneByte(m2), 'B');
  ASSERT_EQ(write(m2, "ok", 2), 2);
  EXPECT_EQ(WaitCount(p, 2), 2);
  EXPECT_EQ(p.Input(), "ok");
  p.SetPortOpen(false);
  close(m2);
}

// A simulator killed with its link left behind: the system hands the name of its pseudo-terminal
// to the next program that opens one. The port never takes that other program's line -- not on
// its own schedule, not opened afresh -- and follows the link again once it is made anew.
TEST_F(SerialTest, ALinkLeftByAnEndedSimulatorLeadsNowhere) {
  char first[256], name[256], second[256];
  const fs::path link = root_ / "com4";
  const int m1 = LinkedTerminal(link, first);
  ASSERT_GE(m1, 0);
  Table("4\t" + link.string() + "\n");
  Port p;
  ASSERT_TRUE(p.SetCommPort(4));
  ASSERT_TRUE(p.SetPortOpen(true));
  p.SetReopenInterval(0);
  close(m1);
  EXPECT_EQ(p.InBufferCount(), 0);
  ASSERT_TRUE(p.LineLost());
  // Another program's pseudo-terminal under the old name (the lowest free one is handed out).
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::vector<int> others;
  int mo = -1;
  for (int i = 0; i < 64 && mo < 0; ++i) {
    int m, sl;
    ASSERT_EQ(openpty(&m, &sl, name, nullptr, nullptr), 0);
    close(sl);
    if (std::string(name) == first) mo = m;
    else others.push_back(m);
  }
  for (int m : others) close(m);
  if (mo < 0) GTEST_SKIP() << "the system handed out no pseudo-terminal named " << first;
  fcntl(mo, F_SETFL, O_NONBLOCK);

  EXPECT_FALSE(p.Reopen());
  EXPECT_TRUE(p.LineLost());
  EXPECT_FALSE(p.Output("C"));
  Port fresh;
  ASSERT_TRUE(fresh.SetCommPort(4));
  EXPECT_FALSE(fresh.SetPortOpen(true));
  EXPECT_EQ(fresh.LastError(), serial::kInvalidPortNumber);
  char c = 0;
  EXPECT_NE(read(mo, &c, 1), 1);  // nothing reached the other program's line

  // The simulator started again links its new line: the port takes it up.
  const int m2 = LinkedTerminal(link, second);
  ASSERT_GE(m2, 0);
  ASSERT_TRUE(p.Reopen());
  ASSERT_TRUE(p.Output("B"));
  EXPECT_EQ(ReadOneByte(m2), 'B');
  p.SetPortOpen(false);
  close(m2);
  close(mo);
}
