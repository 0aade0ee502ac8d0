#include <gtest/gtest.h>

#include <cmath>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/controllerframe.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/ptyserver.h"
#include "tools/controllersim/simport.h"

namespace cf = controllerframe;
using controllersim::Fault;
using controllersim::Simulator;

namespace {

// The console's side of the link against the simulator on a virtual clock.
struct Machine : ::testing::Test {
  double now = 100;
  Simulator sim{[this] { return now; }};
  controllersim::SimPort port{sim};
  int16_t retries = 0;
  cf::Link link;

  void SetUp() override {
    link.port = &port;
    link.retryCount = &retries;
    link.clock = [this] { return now; };
    link.wait = [this](const std::function<bool()>& pred, double timeout) {
      const double start = now;
      while (!pred() && now - start <= timeout) now += 0.005;
    };
  }
  std::vector<int32_t> Read(int n, int items) {
    std::string reply;
    cf::PLCPPPb2(link, "51", static_cast<int16_t>(n), static_cast<int16_t>(items), reply);
    std::vector<int32_t> out(static_cast<size_t>(items));
    cf::KPLCss(1, static_cast<int16_t>(items), out, "", reply, 32);
    return out;
  }
  int32_t Read1(int n) { return Read(n, 1)[0]; }
  bool Write(int n, std::vector<int32_t> values) {
    std::string data;
    cf::KPLCss(0, static_cast<int16_t>(values.size()), values, "", data, 32);
    return cf::PLCPPPb2(link, "61", static_cast<int16_t>(n), static_cast<int16_t>(values.size()), data);
  }
  bool Relay(const char* command, int bit) {
    std::string data;
    return cf::PLCPPPb2(link, command, static_cast<int16_t>(bit), 0, data);
  }
  void Run(double seconds) {
    now += seconds;
    sim.Advance();
  }
};

TEST_F(Machine, RegistersAndBitsRoundTrip) {
  EXPECT_TRUE(Write(7000, {600, 600, 300}));
  EXPECT_EQ(Read(7000, 3), (std::vector<int32_t>{600, 600, 300}));
  EXPECT_TRUE(Write(130, {-1}));
  EXPECT_EQ(Read1(130), -1);
  EXPECT_EQ(sim.Word(130), 0xFFFF);
  EXPECT_EQ(sim.Word(131), 0xFFFF);
  EXPECT_TRUE(Relay("71", 1300));
  EXPECT_TRUE(sim.Bit(1300));
  EXPECT_TRUE(Relay("70", 1300));
  EXPECT_FALSE(sim.Bit(1300));
  EXPECT_EQ(retries, 0);
  // A 16-bit client sees the same registers word by word.
  link.settings.width = 16;
  std::string reply;
  cf::PLCPPPb2(link, "51", 7000, 2, reply);
  std::vector<int32_t> words(2);
  cf::KPLCss(1, 2, words, "", reply, 16);
  EXPECT_EQ(words, (std::vector<int32_t>{600, 0}));
}

TEST_F(Machine, CarriageMovesReportTravelAndOrigin) {
  // Axis 2: move 3000 up at 1000 units/s.
  ASSERT_TRUE(Write(4200, {3000, 1000, 150, 588}));
  ASSERT_TRUE(Relay("70", 1121));
  EXPECT_TRUE(sim.Bit(1121) == false);
  Run(1.0);
  std::vector<int32_t> s = Read(3100, 8);
  EXPECT_NEAR(s[2], 1000, 20);  // travelled, axis 2
  EXPECT_EQ(s[3], 1);           // away from home
  EXPECT_EQ(s[0], 0);           // axis 1 untouched, at home
  EXPECT_EQ(s[1], 0);
  Run(3.0);
  EXPECT_EQ(Read1(3104), 3000);
  EXPECT_EQ(Read1(3104), 3000);  // the move has ended: the travel no longer changes
  EXPECT_DOUBLE_EQ(sim.Axis(2).position, 3000);

  // Down 1000: the travel counts from 0 again.
  ASSERT_TRUE(Write(4200, {1000, 1000, 150, 588}));
  ASSERT_TRUE(Relay("70", 1122));
  EXPECT_LT(Read1(3104), 50);
  Run(2.0);
  EXPECT_EQ(Read1(3104), 1000);
  EXPECT_DOUBLE_EQ(sim.Axis(2).position, 2000);

  // Homing at 500 units/s: away until it reaches the home position.
  ASSERT_TRUE(Write(4212, {500}));
  ASSERT_TRUE(Relay("70", 1120));
  Run(2.0);
  EXPECT_EQ(Read1(3106), 1);
  Run(2.5);
  EXPECT_EQ(Read1(3106), 0);
  EXPECT_EQ(sim.Axis(2).position, 0);
  EXPECT_EQ(retries, 0);
}

TEST_F(Machine, MoveBelowHomeStopsAtTheSwitch) {
  sim.SetAxisPosition(1, 400);
  ASSERT_TRUE(Write(4100, {1000, 1000, 150, 588}));
  ASSERT_TRUE(Relay("70", 1112));
  Run(2.0);
  EXPECT_EQ(Read(3100, 2), (std::vector<int32_t>{400, 0}));
}

TEST_F(Machine, TraysFollowTheirLiftBits) {
  EXPECT_EQ(Read(3132, 7), std::vector<int32_t>(7, 1));  // all raised
  ASSERT_TRUE(Relay("70", 1232));                          // lower tray 3
  EXPECT_EQ(Read1(3136), 0);                               // travelling
  Run(1.1);
  EXPECT_EQ(Read1(3136), 2);
  ASSERT_TRUE(Relay("70", 1232));  // already lowered: stays
  EXPECT_EQ(Read1(3136), 2);
  ASSERT_TRUE(Relay("70", 1231));  // raise
  Run(1.1);
  EXPECT_EQ(Read1(3136), 1);
  sim.SetCupPresent(2, true);
  std::vector<int32_t> status = Read(3132, 12);
  EXPECT_EQ(status[7], 0);
  EXPECT_EQ(status[8], 1);
  // Relays of the bottle trays keep what was sent.
  ASSERT_TRUE(Relay("71", 1303));
  EXPECT_TRUE(sim.Bit(1303));
}

TEST_F(Machine, DripValveOpensForTheWrittenTime) {
  double flow = 0;
  sim.SetFlowHook([&](int valve, double seconds) {
    EXPECT_EQ(valve, 5);
    flow += seconds;
  });
  ASSERT_TRUE(Write(2108, {123}));  // position 5: 1.23 s
  ASSERT_EQ(sim.ValveOpenings().size(), 1u);
  EXPECT_EQ(sim.ValveOpenings()[0].valve, 5);
  EXPECT_DOUBLE_EQ(sim.ValveOpenings()[0].seconds, 1.23);
  EXPECT_TRUE(sim.ValveOpen(5));
  for (int i = 0; i < 50; ++i) Run(0.03);
  EXPECT_FALSE(sim.ValveOpen(5));
  EXPECT_NEAR(flow, 1.23, 0.04);
  Write(2100 + 2 * 127, {0});  // a time of 0 opens nothing
  EXPECT_EQ(sim.ValveOpenings().size(), 1u);
}

struct FaultCase {
  const char* name;
  Fault fault;
  int count;
  bool accepted;
  int retries;
  bool executed;
  double seconds;  // duration of a failed exchange
};

TEST_F(Machine, FaultsCountAsFailedAttempts) {
  const std::vector<FaultCase> cases = {
      {"silent", Fault::Silent, -1, false, 4, false, 4 * 1.1},
      {"silent twice", Fault::Silent, 2, true, 2, true, 0},
      {"bad status", Fault::BadStatus, -1, false, 4, false, 4 * 0.105},
      {"garbled", Fault::Garble, -1, false, 4, true, 4 * 0.105},
      // The late reply comes during the second attempt with that attempt's own reply queued
      // behind it: two frames at once are no answer; the third attempt is.
      {"late once", Fault::Late, 1, true, 2, true, 0},
      {"cut short", Fault::Short, -1, false, 4, true, 4 * 1.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    retries = 0;
    sim.SetBit(1300, false);
    sim.TakeOutput();
    sim.SetFault(c.fault, c.count);
    const size_t before = sim.Requests().size();
    const double start = now;
    EXPECT_EQ(Relay("71", 1300), c.accepted);
    EXPECT_EQ(retries, c.retries);
    EXPECT_EQ(sim.Bit(1300), c.executed);
    if (!c.accepted) {
      EXPECT_EQ(sim.Requests().size() - before, 4u);
      // The retry rule's time: each attempt's wait and the pause after it, nothing more.
      EXPECT_NEAR(now - start, c.seconds, 0.06);
    }
    sim.SetFault(Fault::None);
    now += 2;
  }
}

// A reply that comes after its exchange gave up is dropped before the next request goes out:
// it is never read as the answer to a request for another register.
TEST_F(Machine, ALateReplyIsNotTakenForTheAnswerToTheNextRequest) {
  sim.SetValue(100, 111);
  sim.SetValue(200, 222);
  // Each reply comes 1.05 s after its request: just after the wait of 1 s gave up, during the
  // pause before the next attempt.
  sim.SetFault(Fault::Late, 4, 1.05);
  std::string reply;
  EXPECT_FALSE(cf::PLCPPPb2(link, "51", 100, 1, reply));
  EXPECT_EQ(retries, 4);
  EXPECT_GT(sim.OutputCount(), 0);  // the last late reply is waiting in the port
  EXPECT_EQ(Read1(200), 222);
  EXPECT_EQ(retries, 4);
}

// A reply shorter than the request asks for is a failed attempt, even with status "00": the
// request is sent again and the items are read from the complete reply, not taken as 0.
TEST_F(Machine, AReplyCutShortIsAFailedAttemptAndIsAskedAgain) {
  for (int i = 0; i < 12; ++i) sim.SetValue(1000 + 2 * i, 100 + i);
  sim.SetFault(Fault::Short, 1);
  const std::vector<int32_t> items = Read(1000, 12);
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(sim.Requests().size(), 2u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(items[static_cast<size_t>(i)], 100 + i) << i;
}

TEST_F(Machine, BadRequestsAreRefused) {
  struct Case {
    std::string frame, status;
  };
  auto frame = [](const std::string& body) { return cf::FrameBody(body); };
  std::string badSum = frame("00710914");
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  const std::vector<Case> cases = {
      {badSum, "02"},
      {frame("00990914"), "01"},
      {frame("0071FFFF"), "03"},
      {frame("00511C01" "04"), "03"},     // odd address
      {frame("00615BFE" "08" "00000000" "00000000"), "03"},  // past the last register
      {frame("00611C00" "04" "0000"), "03"},                 // data shorter than the count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    sim.Receive("noise" + c.frame);
    now += 0.01;
    std::string reply = sim.TakeOutput();
    ASSERT_GE(reply.size(), 10u);
    EXPECT_EQ(reply.substr(5, 2), c.status);
    EXPECT_EQ(reply.substr(reply.size() - 2), cf::Checksum(reply.substr(1, reply.size() - 3)));
  }
}

TEST_F(Machine, RepliesCarryAValidChecksum) {
  sim.SetValue(3150, 7);
  sim.Receive(cf::BuildRequest("51", 3150, 1, ""));
  now += 0.01;
  std::string reply = sim.TakeOutput();
  EXPECT_EQ(reply, cf::FrameBody("005100" "07000000"));
}

// A raw termios port on a device path, as the console's serial layer would open it.
struct DevicePort : cf::Port {
  int fd = -1;
  std::string pending;
  explicit DevicePort(const std::string& path) {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      termios t{};
      tcgetattr(fd, &t);
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
  }
  ~DevicePort() override {
    if (fd >= 0) ::close(fd);
  }
  void Pump() {
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) pending.append(buf, static_cast<size_t>(n));
  }
  void Output(const std::string& text) override {
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      throw std::runtime_error("write");
  }
  int InBufferCount() override {
    Pump();
    return static_cast<int>(pending.size());
  }
  std::string Input() override {
    Pump();
    std::string out;
    out.swap(pending);
    return out;
  }
};

double WallClock() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

TEST(ControllerSimPty, ExchangeOverAPseudoTerminal) {
  Simulator sim(WallClock);
  controllersim::PtyServer server(sim);
  const std::string link = (std::filesystem::temp_directory_path() /
                            ("plcsim-" + std::to_string(::getpid()))).string();
  std::string error;
  ASSERT_TRUE(server.Open(link, error)) << error;
  std::atomic<bool> stop{false};
  std::thread serve([&] {
    while (!stop) server.Poll(2);
  });

  int16_t retries = 0;
  {
    DevicePort port(link);
    ASSERT_GE(port.fd, 0);
    cf::Link l;
    l.port = &port;
    l.retryCount = &retries;
    std::vector<int32_t> values = {600, -600, 300};
    std::string data;
    cf::KPLCss(0, 3, values, "", data, 32);
    EXPECT_TRUE(cf::PLCPPPb2(l, "61", 7000, 3, data));
    std::string reply;
    EXPECT_TRUE(cf::PLCPPPb2(l, "51", 7000, 3, reply));
    EXPECT_EQ(reply.size(), 34u);
    std::vector<int32_t> back(3);
    cf::KPLCss(1, 3, back, "", reply, 32);
    EXPECT_EQ(back, values);
  }
  stop = true;
  serve.join();
  EXPECT_EQ(retries, 0);
  server.Close();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(ControllerSimPty, ProgramPrintsItsDeviceAndAnswers) {
  const char* bin = std::getenv("DYELAB_BIN");
  const std::string exe = std::string(bin ? bin : ".") + "/dyelab-controllersim";
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << "no " << exe;
  // The device comes from the port table of the data root.
  const auto root = std::filesystem::temp_directory_path() / ("plcsim-prog-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "config");
  const std::string link = (root / "dev" / "controller").string();
  {
    std::ofstream table(root / "config" / "ports.txt");
    table << "1\t/dev/ttyS0\n5\t" << link << "\n";
  }
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  std::vector<std::string> args = {exe, "--port", "5"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  std::vector<std::string> env = {"DYELAB_ROOT=" + root.string()};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("DYELAB_ROOT=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);

  std::string line;
  pollfd p{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 5000) > 0) {
    char buf[128];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  EXPECT_EQ(line.rfind("/dev/", 0), 0u) << line;
  {
    DevicePort port(link);
    EXPECT_GE(port.fd, 0);
    cf::Link l;
    l.port = &port;
    std::string data;
    EXPECT_TRUE(cf::PLCPPPb2(l, "71", 1300, 0, data));
    EXPECT_EQ(data.substr(0, 7), "\x02" "007100");
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  std::filesystem::remove_all(root);
}

// The robot's simulator paces its line as the console's does, and hands its characters over as
// a USB adapter's latency timer when told (--pacing on --adapter-ms 16): a read of the 18 values
// the robot polls takes the wire time at the baud the line was opened with, its characters
// coming in the adapter's groups.
TEST(ControllerSimPty, RobotSimulatorPacesItsLineThroughAnAdapter) {
  const char* bin = std::getenv("DYELAB_BIN");
  const std::string exe = std::string(bin ? bin : ".") + "/dyelab-controllersim";
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << "no " << exe;
  const auto root = std::filesystem::temp_directory_path() / ("plcsim-robot-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "dev");
  const std::string link = (root / "dev" / "com1").string();
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  std::vector<std::string> args = {exe,       "--model",      "robot", "--link",       link, "--balance-link", "-",
                                   "--pacing", "on",          "--line", "19200,E,7,1", "--adapter-ms", "16"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 5000) > 0) {
    char buf[128];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  ASSERT_EQ(line.rfind("/dev/", 0), 0u) << line;
  {
    DevicePort port(link);
    ASSERT_GE(port.fd, 0);
    termios t{};
    tcgetattr(port.fd, &t);
    cfsetspeed(&t, B19200);
    tcsetattr(port.fd, TCSANOW, &t);
    const std::string request = cf::BuildRequest("51", 3100, 18, "");
    ASSERT_EQ(::write(port.fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    const auto begin = std::chrono::steady_clock::now();
    std::string reply;
    int groups = 0;
    while (reply.size() < 154 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(2)) {
      char buf[256];
      const ssize_t n = ::read(port.fd, buf, sizeof buf);
      if (n > 0) {
        reply.append(buf, static_cast<size_t>(n));
        ++groups;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_EQ(reply.size(), 154u);
    EXPECT_TRUE(cf::WholeReply(reply, "51", 154));
    const double wire = (18.0 + 154.0) * 10.0 / 19200;
    EXPECT_GE(took, wire * 0.95);
    // In 16 ms groups: a few hand-overs, not one a character or a FIFO's group.
    EXPECT_LE(groups, static_cast<int>(wire / 0.016) + 3);
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  std::filesystem::remove_all(root);
}

}  // namespace

// --- line speed ------------------------------------------------------------------------------

TEST(LineSpeed, CharacterTimesFollowTheFraming) {
  struct Case {
    const char* settings;
    double seconds;
  } cases[] = {{"19200,E,7,1", 10.0 / 19200}, {"9600,E,8,1", 11.0 / 9600}, {"9600,N,8,1", 10.0 / 9600},
               {"2400,O,7,2", 11.0 / 2400},   {"9600,E,7", 10.0 / 9600}};
  for (const auto& c : cases) {
    linepace::Framing f;
    ASSERT_TRUE(linepace::ParseFraming(c.settings, f)) << c.settings;
    EXPECT_DOUBLE_EQ(linepace::CharSeconds(f), c.seconds) << c.settings;
  }
  linepace::Framing f;
  for (const char* bad : {"", "19200", "abc,E,7,1", "19200,X,7,1", "19200,E,9,1"})
    EXPECT_FALSE(linepace::ParseFraming(bad, f)) << bad;
}

// Paced, a reply crosses the wire one character per character time, after its request has
// crossed it (a 12-item read at 19200 7E1 is 18 + 106 characters), and the port hands the
// characters over in groups of 8, the last ones when the reply is complete.
TEST_F(Machine, PacedRepliesComeCharacterByCharacterAfterTheRequestsWireTime) {
  const double ct = 10.0 / 19200;
  sim.SetCharSeconds(ct);
  const std::string request = cf::BuildRequest("51", 3100, 12, "");
  const size_t replyLength = static_cast<size_t>(cf::ExpectedReplyLength("51", 12));
  const double start = now;
  sim.Receive(request);
  const double first = start + ct * static_cast<double>(request.size()) + 0.005 + ct;  // reply delay 5 ms
  now = first - 1e-6;
  EXPECT_EQ(sim.OutputCount(), 0);
  // The first group is there when its 8th character has crossed.
  EXPECT_NEAR(sim.SecondsToNextOutput(), 7 * ct + 1e-6, 1e-9);
  now = first + 6.5 * ct;
  EXPECT_EQ(sim.OutputCount(), 0);
  now = first + 9.5 * ct;
  EXPECT_EQ(sim.OutputCount(), 8);
  std::string got = sim.TakeOutput();
  EXPECT_EQ(got.size(), 8u);
  EXPECT_NEAR(sim.SecondsToNextOutput(), 5.5 * ct, 1e-9);
  // The tail of 106 (two characters after the 13th group) comes with the reply's last.
  now = first + (static_cast<double>(replyLength) - 1.5) * ct;
  EXPECT_EQ(sim.OutputCount(), 104 - 8);
  now = first + static_cast<double>(replyLength) * ct;
  got += sim.TakeOutput();
  EXPECT_EQ(got.size(), replyLength);
  EXPECT_EQ(sim.SecondsToNextOutput(), -1);
  // A second request waits for the line: its reply does not overlap the first.
  sim.SetCharSeconds(0);
  sim.Receive(request);
  now += 0.005;
  EXPECT_EQ(sim.TakeOutput().size(), replyLength);
}

// Through a USB adapter's latency timer the characters that crossed the wire come only at its
// ticks, all at once: a 12-item reply (55 ms on the wire) in four groups 16 ms apart, never
// before its wire time, and a frame queued behind it with its last group or a tick later.
TEST_F(Machine, AnAdapterHandsCharactersOverAtItsTicks) {
  const double ct = 10.0 / 19200;
  sim.SetCharSeconds(ct);
  sim.SetAdapterSeconds(0.016);
  now = 100.0 + 0.016 * 0.25;  // a quarter of the way to the next tick
  const std::string request = cf::BuildRequest("51", 3100, 12, "");
  sim.Receive(request);
  sim.Receive(cf::BuildRequest("71", 1300, 0, ""));
  const double first = now + ct * static_cast<double>(request.size()) + 0.005 + ct;
  std::vector<std::pair<double, size_t>> groups;  // (clock, characters) of each hand-over
  size_t total = 0;
  for (int step = 0; step < 2000 && total < 116; ++step) {
    now += 0.0001;
    const std::string got = sim.TakeOutput();
    if (!got.empty()) {
      groups.emplace_back(now, got.size());
      total += got.size();
    }
    const double next = sim.SecondsToNextOutput();
    if (next > 0) {
      // The next hand-over is announced for a tick.
      const double at = std::fmod(now + next, 0.016);
      EXPECT_TRUE(at < 1e-6 || at > 0.016 - 1e-6) << at;
    }
  }
  ASSERT_EQ(total, 116u);
  ASSERT_GE(groups.size(), 4u);
  for (size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE(i);
    // Each hand-over falls on a tick (within the test's 0.1 ms steps) ...
    const double phase = std::fmod(groups[i].first, 0.016);
    EXPECT_TRUE(phase < 0.00011 || phase > 0.016 - 0.00001) << phase;
    // ... and brings only characters that crossed the wire by then.
    size_t upTo = 0;
    for (size_t k = 0; k <= i; ++k) upTo += groups[k].second;
    EXPECT_LE(first + ct * static_cast<double>(std::min<size_t>(upTo, 106) - 1), groups[i].first + 1e-9);
  }
  // The reply is whole no sooner than its wire time and at most a tick after it.
  size_t seen = 0;
  double whole = 0;
  for (const auto& [at, n] : groups) {
    seen += n;
    if (seen >= 106 && whole == 0) whole = at;
  }
  EXPECT_GE(whole, first + 105 * ct - 1e-9);
  EXPECT_LE(whole, first + 105 * ct + 0.016 + 0.0002);
}

// Over a pseudo-terminal the simulator takes the baud the client opened the line with.
TEST(ControllerSimPty, PacedLineTakesTheWireTimeOfTheBaudItWasOpenedWith) {
  Simulator sim(WallClock);
  controllersim::PtyServer server(sim);
  server.SetPacing(true, linepace::Framing{});
  const std::string link = (std::filesystem::temp_directory_path() /
                            ("plcsim-paced-" + std::to_string(::getpid()))).string();
  std::string error;
  ASSERT_TRUE(server.Open(link, error)) << error;
  std::atomic<bool> stop{false};
  std::thread serve([&] {
    while (!stop) server.Poll(2);
  });
  {
    DevicePort port(link);
    ASSERT_GE(port.fd, 0);
    termios t{};
    tcgetattr(port.fd, &t);
    cfsetspeed(&t, B9600);
    tcsetattr(port.fd, TCSANOW, &t);
    cf::Link l;
    l.port = &port;
    std::string reply;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(cf::PLCPPPb2(l, "51", 3100, 12, reply));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double wire = (18.0 + 106.0) * 10.0 / 9600;
    // Never faster than the wire (a lower bound only: a loaded machine may be slower).
    EXPECT_GE(took, wire * 0.95);
    EXPECT_EQ(reply.size(), 106u);
  }
  stop = true;
  serve.join();
  server.Close();
}
