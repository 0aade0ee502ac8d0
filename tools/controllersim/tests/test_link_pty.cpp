// The shared controller link against a paced controller on a pseudo-terminal, in real time:
// the simulator paces its characters at 19200 7E1 as a UART does (optionally handed over in a
// USB adapter's 16 ms or 32 ms groups, which the port does not know of), and the link runs
// through a serial::Port on the pseudo-terminal's slave with the settings of each program's link:
// the console's (four attempts of 1 s, status checked), kelvb's (one attempt of 0.5 s, 32-bit
// items), lundr's (the same with 16-bit items), the robot's (one attempt of 1 s, status
// checked, asked again while less than 0.5 s passed since the first send), sorbi's (one attempt
// of 0.25 s) and gantl's (four attempts of 1 s, status checked, 28-bit items). Every reply the
// link accepts is the controller's right reply to its own request, byte for byte.
//
// The suite runs a copy of a reply at the plain baud on each link. DYELAB_LONG_TESTS=1 runs every
// fault case of the link tests on every link, at the plain baud and through both adapter groups
// (DYELAB_PTY_RUNS times, default 3); it prints each case's accepted and wrong replies.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "common/controllerframe.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/linepace.h"
#include "tools/controllersim/ptyserver.h"

namespace cf = controllerframe;
using controllersim::Fault;
using controllersim::Simulator;

namespace {

double WallClock() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool LongTests() {
  const char* v = std::getenv("DYELAB_LONG_TESTS");
  return v && *v && std::string(v) != "0";
}

struct Profile {
  const char* name;
  double timeout;
  int attempts;
  bool checkStatus;
  double pause;
  int width;
  bool askAgain;  // the robot's rule: a failed exchange is made again within 0.5 s of its first send
};

const Profile kProfiles[] = {
    {"console", 1.0, 4, true, 0.1, 32, false},
    {"kelvb", 0.5, 1, false, 0, 32, false},
    {"lundr", 0.5, 1, false, 0, 16, false},
    {"robot", 1.0, 1, true, 0, 32, true},
    {"sorbi", 0.25, 1, false, 0, 32, false},
    {"gantl", 1.0, 4, true, 0.1, cf::kWidth28, false},
};

// A paced controller on a pseudo-terminal, served on a thread of its own.
class PacedPeer {
 public:
  explicit PacedPeer(double adapter) : sim_(WallClock), server_(sim_) {
    server_.SetPacing(true, linepace::Framing{});
    sim_.SetAdapterSeconds(adapter);
    static std::atomic<int> serial{0};
    path_ = (std::filesystem::temp_directory_path() /
             ("plcsim-pty-" + std::to_string(::getpid()) + "-" + std::to_string(++serial))).string();
    std::string error;
    ok_ = server_.Open(path_, error);
    thread_ = std::thread([this] {
      while (!stop_) {
        {
          std::lock_guard<std::mutex> lock(mu_);
          server_.Poll(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
  }
  ~PacedPeer() {
    stop_ = true;
    thread_.join();
    server_.Close();
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  template <class F>
  void With(F f) {
    std::lock_guard<std::mutex> lock(mu_);
    f(sim_);
  }

 private:
  Simulator sim_;
  controllersim::PtyServer server_;
  std::string path_;
  bool ok_ = false;
  std::mutex mu_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A program's link on the peer's line.
struct PtyLink {
  static constexpr int kPort = 41;
  Profile profile;
  serial::Port com;
  std::unique_ptr<cf::PortOf<serial::Port>> port;
  cf::Link link;
  int16_t retries = 0;

  bool Open(const std::string& path, const Profile& p) {
    profile = p;
    serial::Plug(kPort, std::make_shared<serial::TtyDevice>(path));
    if (!com.SetCommPort(kPort) || !com.SetSettings("19200,E,7,1") || !com.SetPortOpen(true)) return false;
    port = std::make_unique<cf::PortOf<serial::Port>>(com);
    link.port = port.get();
    link.retryCount = &retries;
    link.settings.replyTimeout = p.timeout;
    link.settings.attempts = p.attempts;
    link.settings.checkStatus = p.checkStatus;
    link.settings.retryPause = p.pause;
    link.settings.width = p.width;
    link.wait = [](const std::function<bool()>& pred, double seconds) {
      const double until = WallClock() + seconds;
      while (!pred()) {
        const double left = until - WallClock();
        if (left <= 0) return;
        if (!serial::WaitForInput(std::min(left, 0.002) * 1000)) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    };
    link.clock = WallClock;
    return true;
  }
  ~PtyLink() {
    com.SetPortOpen(false);
    serial::Unplug(kPort);
  }

  // One exchange as the program makes it.
  bool Exchange(const std::string& command, int16_t number, int16_t items, std::string& data) {
    const std::string request = data;
    double start = -1;
    for (;;) {
      data = request;
      const unsigned long before = link.sends;
      if (cf::PLCPPPb2(link, command, number, items, data)) return true;
      if (!profile.askAgain) return false;
      if (start < 0) start = link.sends != before ? link.sentAt : WallClock();
      if (WallClock() - start >= 0.5) return false;
    }
  }
};

std::string Items(int first, int n, int step, int width) {
  std::string items;
  for (int i = 0; i < n; ++i) {
    std::vector<int32_t> one = {first + step * i};
    std::string hex;
    cf::KPLCss(0, 1, one, "", hex, static_cast<int16_t>(width));
    items += hex;
  }
  return items;
}

// One round of mixed exchanges (a long read, a write, a bit, reads of one shape one after the
// other, where a copy of the reply before would fit); counts the accepted replies and the wrong
// ones among them.
void Round(PtyLink& l, int round, int& accepted, int& wrong) {
  const int w = l.profile.width;
  auto take = [&](bool ok, const std::string& reply, const std::string& body) {
    if (!ok) return;
    ++accepted;
    // kelvb and lundr do not look at the status (by their Parts): the controller's refusal of
    // this very request is its reply to it.
    const std::string refused = cf::FrameBody(body.substr(0, 4) + "01");
    if (!l.profile.checkStatus && body.size() == 6 && reply == refused) return;
    if (reply != cf::FrameBody(body)) {
      ++wrong;
      std::printf("    wrong: %s for %s\n", reply.c_str() + 1, body.c_str());
    }
  };
  // Twelve 32-bit values from D5000: as 16-bit items, their low and high words.
  std::string longRead;
  for (int i = 0; i < 12; ++i)
    longRead += w == 16 ? Items(i % 2 == 0 ? 1000 + 7 * (i / 2) : 0, 1, 0, w) : Items(1000 + 7 * i, 1, 0, w);
  std::string reply;
  take(l.Exchange("51", 5000, 12, reply), reply, "005100" + longRead);
  std::vector<int32_t> values = {round, 2 * round, 3 * round};
  std::string data;
  cf::KPLCss(0, 3, values, "", data, static_cast<int16_t>(w));
  take(l.Exchange("61", 7000, 3, data), data, "006100");
  std::string none;
  take(l.Exchange("71", 1300, 0, none), none, "007100");
  for (int reg : {100, 300, 100}) {
    reply.clear();
    take(l.Exchange("51", static_cast<int16_t>(reg), 1, reply), reply, "005100" + Items(reg == 100 ? 1111 : 3333, 1, 0, w));
  }
}

void SetValues(Simulator& sim) {
  for (int i = 0; i < 12; ++i) sim.SetValue(5000 + 2 * i, 1000 + 7 * i);
  sim.SetValue(100, 1111);
  sim.SetValue(300, 3333);
}

struct PtyCase {
  const char* name;
  Fault fault;
  int requests;
  double delay;
  bool pastTimeout = false;  // Late: the delay counts from the attempt's time-out
};

// The fault cases of the link tests: late, doubled, copies, silent, refused, garbled and split
// replies.
const PtyCase kCases[] = {
    {"Late", Fault::Late, 4, 1.5},
    {"LateBy50ms", Fault::Late, 4, 0.05, true},
    {"LateBy500ms", Fault::Late, 4, 0.5, true},
    {"Doubled", Fault::Doubled, 6, 0},
    {"DoubledGap0ms", Fault::DoubledLater, 6, 0},
    {"DoubledGap2ms", Fault::DoubledLater, 6, 0.002},
    {"DoubledGap5ms", Fault::DoubledLater, 6, 0.005},
    {"DoubledGap10ms", Fault::DoubledLater, 6, 0.01},
    {"DoubledGap15ms", Fault::DoubledLater, 6, 0.015},
    {"DoubledGap30ms", Fault::DoubledLater, 6, 0.03},
    {"DoubledGap80ms", Fault::DoubledLater, 6, 0.08},
    {"DoubledGap150ms", Fault::DoubledLater, 6, 0.15},
    {"DoubledGap200ms", Fault::DoubledLater, 6, 0.2},
    {"OtherPeer", Fault::OtherPeer, 6, 0},
    {"Silent", Fault::Silent, 6, 0},
    {"Refused", Fault::BadStatus, 6, 0},
    {"Garble", Fault::Garble, 6, 0},
    {"BadSum", Fault::BadSum, 6, 0},
    {"WrongEcho", Fault::WrongEcho, 6, 0},
    {"Short", Fault::Short, 6, 0},
};

// Runs a case on a fresh line: a clean round, the fault over two rounds, then clean rounds in
// which every exchange is answered again.
void RunCase(const PtyCase& c, const Profile& p, double adapter, int& accepted, int& wrong, int& after) {
  PacedPeer peer(adapter);
  ASSERT_TRUE(peer.ok());
  PtyLink l;
  ASSERT_TRUE(l.Open(peer.path(), p));
  peer.With(SetValues);
  int a = 0, w = 0;
  Round(l, 0, a, w);
  wrong += w;
  const double delay = c.pastTimeout ? p.timeout + c.delay : c.delay;
  peer.With([&](Simulator& sim) { sim.SetFault(c.fault, c.requests, delay); });
  for (int r = 1; r <= 2; ++r) Round(l, r, accepted, wrong);
  peer.With([&](Simulator& sim) { sim.SetFault(Fault::None); });
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(1000 * (2 * p.timeout + delay))));
  a = 0;
  for (int r = 3; r <= 4; ++r) Round(l, r, a, wrong);
  after += a;
}

std::string AdapterName(double adapter) { return std::to_string(static_cast<int>(adapter * 1000 + 0.5)) + "ms"; }

// In the suite: a reply and its copy at once, 2 ms, 12 ms (the copy begins as the next request
// is heard) and 150 ms after it, at the plain baud, on each program's link: the read of register
// 300 after the read of register 100 whose reply came twice gives 300's value or nothing, never
// 100's.
TEST(PacedPtyLink, CopyOfAReplyIsNeverTheNextRequestsReply) {
  for (const Profile& p : kProfiles)
    for (double gap : {0.0, 0.002, 0.012, 0.15}) {
      SCOPED_TRACE(std::string(p.name) + " gap " + std::to_string(gap));
      PacedPeer peer(0);
      ASSERT_TRUE(peer.ok());
      PtyLink l;
      ASSERT_TRUE(l.Open(peer.path(), p));
      peer.With(SetValues);
      std::string reply;
      ASSERT_TRUE(l.Exchange("51", 300, 1, reply));
      peer.With([&](Simulator& sim) { sim.SetFault(Fault::DoubledLater, 1, gap); });
      reply.clear();
      if (l.Exchange("51", 100, 1, reply)) {
        EXPECT_EQ(reply, cf::FrameBody("005100" + Items(1111, 1, 0, p.width)));
      }
      reply.clear();
      if (l.Exchange("51", 300, 1, reply)) {
        EXPECT_EQ(reply, cf::FrameBody("005100" + Items(3333, 1, 0, p.width)));
      }
    }
}

// With DYELAB_LONG_TESTS: every fault case on the link of the parameter, at the plain baud and
// through both adapter groups, DYELAB_PTY_RUNS times.
class PacedPtyFaults : public ::testing::TestWithParam<Profile> {};

TEST_P(PacedPtyFaults, NoWrongValue) {
  if (!LongTests()) GTEST_SKIP() << "DYELAB_LONG_TESTS=1 runs every fault case in real time";
  const Profile& p = GetParam();
  const char* runsText = std::getenv("DYELAB_PTY_RUNS");
  const int runs = runsText && std::atoi(runsText) > 0 ? std::atoi(runsText) : 3;
  int wrongAll = 0;
  for (int run = 1; run <= runs; ++run)
    for (double adapter : {0.0, 0.016, 0.032}) {
      int wrongRun = 0, cases = 0;
      for (const PtyCase& c : kCases) {
        SCOPED_TRACE(std::string(p.name) + " " + c.name + " adapter " + AdapterName(adapter) + " run " +
                     std::to_string(run));
        int accepted = 0, wrong = 0, after = 0;
        RunCase(c, p, adapter, accepted, wrong, after);
        EXPECT_EQ(wrong, 0);
        // The link goes on: once the fault is over every exchange is answered (12 a run).
        EXPECT_EQ(after, 12);
        std::printf("%s run %d adapter %s %-16s %2d accepted in the fault, %d wrong, %2d of 12 after\n", p.name, run,
                    AdapterName(adapter).c_str(), c.name, accepted, wrong, after);
        std::fflush(stdout);
        wrongRun += wrong;
        ++cases;
      }
      std::printf("%s run %d adapter %s: %d cases, %d wrong values\n", p.name, run, AdapterName(adapter).c_str(), cases,
                  wrongRun);
      wrongAll += wrongRun;
    }
  EXPECT_EQ(wrongAll, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, PacedPtyFaults, ::testing::ValuesIn(kProfiles),
                         [](const ::testing::TestParamInfo<Profile>& info) { return std::string(info.param.name); });

}  // namespace
