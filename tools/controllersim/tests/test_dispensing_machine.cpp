// The controller simulator program as a whole dispensing machine: the controller and two
// balances on the data root's ports, opened as the console opens them; what the valves
// dispense shows on the balance lines.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "common/controllerframe.h"
#include "common/records/fixedrecord.h"
#include "platform/files/files.h"
#include "platform/serial/serial.h"

extern char** environ;

namespace fs = std::filesystem;
namespace cf = controllerframe;

namespace {

// One position of the position table: X1, Y1, X2, Y2 and three numbers not used here.
struct Place : records::FixedRecord<20> {};

class DispensingMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("DYELAB_BIN");
    exe_ = std::string(bin ? bin : ".") + "/dyelab-controllersim";
    if (!fs::exists(exe_)) GTEST_SKIP() << "no " << exe_;
    char tmpl[] = "/tmp/dyelab-dispensing-XXXXXX";
    root_ = mkdtemp(tmpl);
    fs::create_directories(root_ / "config");
    {
      std::ofstream table(root_ / "config" / "ports.txt");
      for (int n = 1; n <= 3; ++n) table << n << "\t" << (root_ / "dev" / ("com" + std::to_string(n))).string() << "\n";
    }
    // Position 5 is at X 2000, Y 1500 for balance 1; position 105 at X 4000, Y 1500 for balance 2.
    std::string table;
    for (int n = 1; n <= 120; ++n) {
      Place p;
      if (n == 5) {
        p.SetI16(1, 2000);
        p.SetI16(3, 1500);
      }
      if (n == 105) {
        p.SetI16(5, 4000);
        p.SetI16(7, 1500);
      }
      table.append(reinterpret_cast<const char*>(p.data()), p.kLength);
    }
    std::ofstream(root_ / "pbt.DAT", std::ios::binary) << table;
    files::SetRoot(root_);
  }
  void TearDown() override {
    controller_.SetPortOpen(false);
    for (auto& b : balance_) b.SetPortOpen(false);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    files::SetRoot({});
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  // Starts the program with DYELAB_ROOT at the test's root; true once it printed its lines.
  bool Start(std::vector<std::string> args) {
    args.insert(args.begin(), exe_);
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"DYELAB_ROOT=" + root_.string()};
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("DYELAB_ROOT=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = posix_spawn(&pid_, exe_.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      pid_ = -1;
      return false;
    }
    pollfd p{out[0], POLLIN, 0};
    while (std::count(printed_.begin(), printed_.end(), '\n') < 3 && poll(&p, 1, 5000) > 0) {
      char buf[256];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      printed_.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    return std::count(printed_.begin(), printed_.end(), '\n') == 3;
  }

  // Opens the controller and the balances with the console's line settings.
  void OpenPorts() {
    ASSERT_TRUE(controller_.SetCommPort(1));
    ASSERT_TRUE(controller_.SetSettings("19200,E,7,1"));
    ASSERT_TRUE(controller_.SetPortOpen(true)) << controller_.LastError();
    for (int b = 0; b < 2; ++b) {
      ASSERT_TRUE(balance_[b].SetCommPort(2 + b));
      ASSERT_TRUE(balance_[b].SetSettings("9600,E,7,1"));
      ASSERT_TRUE(balance_[b].SetPortOpen(true)) << balance_[b].LastError();
    }
  }

  // One request and its whole reply; true when the controller accepted it.
  bool Exchange(const std::string& request, int replyLength) {
    if (!controller_.Output(request)) return false;
    std::string reply;
    for (int i = 0; i < 300 && static_cast<int>(reply.size()) < replyLength; ++i) {
      reply += controller_.Input();
      if (static_cast<int>(reply.size()) < replyLength) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return static_cast<int>(reply.size()) == replyLength && cf::ReplyAccepted(reply);
  }
  bool Write(int n, std::vector<int32_t> values) {
    std::string data;
    cf::KPLCss(0, static_cast<int16_t>(values.size()), values, "", data, 32);
    return Exchange(cf::BuildRequest("61", n, static_cast<int32_t>(values.size()), data),
                    cf::ExpectedReplyLength("61", static_cast<int32_t>(values.size())));
  }
  bool Command(int bit) { return Exchange(cf::BuildRequest("70", bit, 0, ""), cf::ExpectedReplyLength("70", 0)); }
  // Moves axis a by `distance` (negative: towards lower positions) at 5000 units/s.
  bool Move(int a, int distance) {
    return Write(4100 + 100 * (a - 1), {std::abs(distance), 5000, 0, 5000}) &&
           Command(1110 + 10 * (a - 1) + (distance > 0 ? 1 : 2));
  }
  // Opens valve n for `seconds`.
  bool OpenValve(int n, double seconds) { return Write(2100 + 2 * (n - 1), {static_cast<int32_t>(seconds * 100)}); }

  // The weight of the latest whole line of balance b (1, 2): the console's line of 17
  // characters, the weight from column 4.
  double Weight(int b) {
    std::string& got = lines_[b - 1];
    got += balance_[b - 1].Input();
    size_t end = got.rfind("\r\n");
    if (end == std::string::npos || end < 15) return -1e9;
    const std::string line = got.substr(end - 15, 17);
    got.erase(0, end + 2);
    last_[b - 1] = std::atof(line.substr(3, 12).c_str());
    return last_[b - 1];
  }
  // Waits up to `seconds` for the weight of balance b to meet `ok`; the last weight read.
  double WaitWeight(int b, const std::function<bool(double)>& ok, double seconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    last_[b - 1] = -1e9;
    while (std::chrono::steady_clock::now() < until) {
      if (double w = Weight(b); w > -1e8 && ok(w)) return w;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last_[b - 1];
  }

  std::string exe_;
  fs::path root_;
  pid_t pid_ = -1;
  std::string printed_;
  serial::Port controller_;
  serial::Port balance_[2];
  std::string lines_[2];
  double last_[2] = {-1e9, -1e9};
};

TEST_F(DispensingMachine, ValvesDispenseIntoTheCupOnTheBalanceUnderThem) {
  ASSERT_TRUE(Start({"--port", "1", "--balance-port", "2", "--balance-port", "3", "--positions",
                     (root_ / "pbt.DAT").string(), "--cup-place", "1", "800", "--cup-place", "2", "800",
                     "--cup-delay", "0.3", "--drip-rate", "5"}))
      << printed_;
  EXPECT_NE(printed_.find("\nbalance 1 /dev/"), std::string::npos) << printed_;
  EXPECT_NE(printed_.find("\nbalance 2 /dev/"), std::string::npos) << printed_;
  OpenPorts();
  EXPECT_NEAR(WaitWeight(1, [](double w) { return w == 0; }), 0, 1e-9);

  // The carriage of balance 1 comes to rest at the cup place: the operator puts a 30 g cup on.
  ASSERT_TRUE(Move(2, 800));
  EXPECT_NEAR(WaitWeight(1, [](double w) { return w > 29; }), 30, 1e-9);

  // Over position 5 its valve drips into the cup: about 5 g/s for 0.6 s.
  ASSERT_TRUE(Move(1, 2000));
  ASSERT_TRUE(Move(2, 700));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ASSERT_TRUE(OpenValve(5, 0.6));
  const double filled = WaitWeight(1, [](double w) { return w > 32.8; });
  EXPECT_GT(filled, 32.8);
  const double settled = WaitWeight(1, [](double) { return false; }, 1.0);
  EXPECT_LT(settled, 33.2);
  // The valve of position 105 has no balance under it: its drops are lost.
  ASSERT_TRUE(OpenValve(105, 0.5));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_NEAR(WaitWeight(2, [](double) { return true; }), 0, 1e-9);
  EXPECT_NEAR(WaitWeight(1, [](double) { return true; }), settled, 1e-9);

  // Water pipe 125 fills balance 2 (20 g/s) whatever its carriage does.
  ASSERT_TRUE(OpenValve(125, 0.5));
  const double water = WaitWeight(2, [](double w) { return w > 9; });
  EXPECT_GT(water, 9);
  EXPECT_LT(water, 11);

  // Back at the cup place the filled cup is taken off.
  ASSERT_TRUE(Move(2, -700));
  EXPECT_NEAR(WaitWeight(1, [](double w) { return w == 0; }), 0, 1e-9);

  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int n = 2; n <= 3; ++n)
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "dev" / ("com" + std::to_string(n))))) << n;
}

TEST_F(DispensingMachine, BalanceLinesFollowTheLineOptions) {
  // A 20-character line with the weight from column 6; balance 1 is a real one ("-").
  ASSERT_TRUE(Start({"--link", (root_ / "dev" / "com1").string(), "--balance-link", "-", "--balance-link",
                     (root_ / "dev" / "com3").string(), "--line-length", "20", "--column", "6"}))
      << printed_;
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "dev" / "com2")));
  serial::Port port;
  ASSERT_TRUE(port.SetCommPort(3));
  ASSERT_TRUE(port.SetSettings("9600,E,7,1"));
  ASSERT_TRUE(port.SetPortOpen(true)) << port.LastError();
  std::string got;
  for (int i = 0; i < 100 && got.find("\r\n", got.find("\r\n") + 2) == std::string::npos; ++i) {
    got += port.Input();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  port.SetPortOpen(false);
  const size_t first = got.find("\r\n");
  ASSERT_NE(first, std::string::npos) << got;
  const size_t second = got.find("\r\n", first + 2);
  ASSERT_NE(second, std::string::npos) << got;
  const std::string line = got.substr(first + 2, second + 2 - (first + 2));
  ASSERT_EQ(line.size(), 20u) << line;
  EXPECT_EQ(std::atof(line.substr(5, 13).c_str()), 0.0) << line;
  EXPECT_NE(line.substr(5, 13).find("0.00"), std::string::npos) << line;
}

// Killed while a drip valve is open and started again with the same --machine-state: the
// controller lived on while its line was gone, so the valve's own timer ran out meanwhile and the
// cup holds the whole drip; the carriage still stands at the valve and the cup is still on.
TEST_F(DispensingMachine, KilledMidDripAndStartedAgainTheMachineHasRunOnItsValveTimer) {
  const std::vector<std::string> args = {"--port", "1", "--balance-port", "2", "--balance-port", "3", "--positions",
                                         (root_ / "pbt.DAT").string(), "--cup-place", "1", "800", "--cup-delay",
                                         "0.3", "--drip-rate", "5", "--machine-state",
                                         (root_ / "sim" / "dispensing.state").string()};
  ASSERT_TRUE(Start(args)) << printed_;
  OpenPorts();
  ASSERT_TRUE(Move(2, 800));
  EXPECT_NEAR(WaitWeight(1, [](double w) { return w > 29; }), 30, 1e-9);
  ASSERT_TRUE(Move(1, 2000));
  ASSERT_TRUE(Move(2, 700));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ASSERT_TRUE(OpenValve(5, 1.2));   // about 6 g
  const double atKill = WaitWeight(1, [](double w) { return w > 31; });
  ASSERT_GT(atKill, 31);
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  printed_.clear();
  ASSERT_TRUE(Start(args)) << printed_;
  controller_.SetPortOpen(false);
  for (auto& b : balance_) b.SetPortOpen(false);
  lines_[0].clear();
  OpenPorts();
  const double after = WaitWeight(1, [](double w) { return w > 35; });
  EXPECT_NEAR(after, 36, 0.3) << "at the kill " << atKill;
  EXPECT_NEAR(WaitWeight(1, [](double) { return false; }, 0.5), after, 0.011);   // the valve is shut
  // Still at the valve: another drip goes into the same cup.
  ASSERT_TRUE(OpenValve(5, 0.2));
  EXPECT_NEAR(WaitWeight(1, [&](double w) { return w > after + 0.9; }), after + 1, 0.1);
}

}  // namespace
