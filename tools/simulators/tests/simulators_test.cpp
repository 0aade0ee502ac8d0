/*
 * Exercises the choice of simulators for a program, the rewriting of the port table, and the real
 * launcher process end to end. The fixture prepares a throwaway data root, and the launcher tests
 * fork dyelab-simulators on it, poll its output for "ready", talk to the simulated machines
 * through serial::Port and stop the launcher with SIGTERM. The port table tests need no process:
 * they write a ports.txt by hand, call PointPortTable and compare the whole file. The root set
 * with files::SetRoot is global state that Needed and the serial calls read, so a test sets it
 * before them and clears it at the end.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "common/controllerframe.h"
#include "common/records/machineparam.h"
#include "common/serialdevice.h"
#include "platform/files/files.h"
#include "platform/serial/serial.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"
#include "tools/simulators/simulators.h"

namespace fs = std::filesystem;

namespace {

// Owns one temporary directory tree and at most one launcher process at a time. Station tests move
// root_ to a folder below the prepared root, while base_ stays put, so cleanup still covers the
// whole tree.
class SimulatorsTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body but TearDown still runs, which is why pid_ starts at
  // -1 and base_ is set first.
  void SetUp() override {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the six X characters
    // in place.
    char tmpl[] = "/tmp/dyelab-simulators-XXXXXX";
    base_ = mkdtemp(tmpl);
    root_ = base_ / "root";
    fs::create_directories(base_ / "catalog");
    prepare::Result r;
    ASSERT_TRUE(prepare::Prepare(root_, base_ / "catalog", r));
    files::SetRoot(root_);
  }
  // Runs after failed tests too, so it has to cope with a launcher that is still running. The
  // process is killed and reaped before its directory is removed, and the process-wide serial,
  // device table and root state is reset so that the next test starts from nothing.
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    serial::UnplugAll();
    HADRA::Reset();
    files::SetRoot({});
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  // Gives an empty string for a file that cannot be opened. WaitReady depends on this, since it
  // may poll before the child has created its output file, and so does the /proc scan, where a
  // process can vanish between listing and reading.
  static std::string Slurp(const fs::path& p) {
    std::ifstream f(p);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  }
  // lstat examines the link itself rather than its target, so a dangling link still counts as a
  // link.
  static bool IsLink(const fs::path& p) {
    struct stat st{};
    return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  // Starts the launcher; its output goes to a file that the test reads.
  void Launch(const std::string& program) {
    // DYELAB_BIN names the directory with the built programs; without it the launcher is looked
    // for in the current directory.
    const char* bin = std::getenv("DYELAB_BIN");
    std::string exe = std::string(bin ? bin : ".") + "/dyelab-simulators";
    out_ = base_ / "launcher.out";
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // From here to execl the code runs in the child. It leaves through _exit so that the test
      // process's exit handlers and buffered output are not run a second time: 126 means that the
      // output file could not be opened, 127 that the launcher could not be executed.
      if (!freopen(out_.c_str(), "w", stdout)) _exit(126);
      execl(exe.c_str(), exe.c_str(), "--root", root_.c_str(), "--program", program.c_str(), nullptr);
      _exit(127);
    }
  }
  // Polls for about 5 s (100 rounds of 50 ms). It gives up early when the launcher has exited, and
  // then sets pid_ to -1, because the process is already reaped and TearDown must not signal a
  // number the system may have given to another process.
  bool WaitReady() {
    for (int i = 0; i < 100; ++i) {
      if (Slurp(out_).find("ready\n") != std::string::npos) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Returns the raw wait status, to be read with WIFEXITED and WEXITSTATUS, or -1 after about 5 s;
  // WIFEXITED is false for -1 on Linux, so a launcher that hangs fails the callers' checks. On
  // that timeout pid_ is kept and TearDown kills the process. Call it only while pid_ holds a
  // started launcher: kill with -1 would signal all processes the user may signal.
  int StopAndWait() {
    kill(pid_, SIGTERM);
    int status = -1;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  fs::path base_, root_, out_;
  // -1 stands for no child to signal or reap.
  pid_t pid_ = -1;
};

// Ports 1, 2 and 3 come from machine parameters 1 to 3 of the prepared root: the controller, then
// balances 1 and 2.
TEST_F(SimulatorsTest, TarvControllerAnswersThroughThePortTableAndGoesOnSigterm) {
  Launch("tarv");
  ASSERT_TRUE(WaitReady()) << Slurp(out_);
  for (int port : {1, 2, 3}) {
    fs::path link = simulators::LinkPath(root_, port);
    EXPECT_EQ(serial::DevicePath(port), link.string());
    EXPECT_TRUE(IsLink(link)) << link;
  }

  // The controller port, opened as the console opens it, answers a register read.
  serial::Port port;
  ASSERT_TRUE(port.SetCommPort(1));
  ASSERT_TRUE(port.SetSettings("19200,E,7,1"));
  ASSERT_TRUE(port.SetPortOpen(true)) << port.LastError();
  std::string request = controllerframe::BuildRequest("51", 100, 2, "");
  ASSERT_TRUE(port.Output(request));
  const int need = controllerframe::ExpectedReplyLength("51", 2);
  std::string reply;
  // Serial input arrives in pieces, so the loop collects until the expected length is there or
  // about 2 s have passed. The length check after it reports a timeout together with whatever
  // arrived.
  for (int i = 0; i < 200 && static_cast<int>(reply.size()) < need; ++i) {
    reply += port.Input();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(static_cast<int>(reply.size()), need) << reply;
  EXPECT_EQ(reply[0], controllerframe::STX);
  EXPECT_TRUE(controllerframe::ReplyAccepted(reply)) << reply;
  // The last two characters are the checksum, and it covers what lies between them and the leading
  // STX. In a reply of 10 characters that is substr(1, 7), characters 1 to 7, with the checksum in
  // 8 and 9.
  EXPECT_EQ(reply.substr(reply.size() - 2),
            controllerframe::Checksum(reply.substr(1, reply.size() - 3)));

  // A balance port sends the console's 17-character lines.
  serial::Port balance;
  ASSERT_TRUE(balance.SetCommPort(2));
  ASSERT_TRUE(balance.SetSettings("9600,E,7,1"));
  ASSERT_TRUE(balance.SetPortOpen(true));
  std::string lines;
  for (int i = 0; i < 100 && lines.find("\r\n") == std::string::npos; ++i) {
    lines += balance.Input();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(lines.find("\r\n"), std::string::npos);
  port.SetPortOpen(false);
  balance.SetPortOpen(false);

  int status = StopAndWait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // fs::exists follows a link and is false for one whose pseudo-terminal has gone, so IsLink is
  // asked as well to catch a dangling link left behind.
  for (int port : {1, 2, 3}) EXPECT_FALSE(fs::exists(simulators::LinkPath(root_, port)) ||
                                          IsLink(simulators::LinkPath(root_, port)))
      << port;
}

TEST_F(SimulatorsTest, TarvBalancesWeighWhatTheControllerValvesDispense) {
  // The controller simulator serves the balances: the launcher names their links and the
  // machine's places for it.
  auto needed = simulators::Needed("tarv");
  std::vector<simulators::Simulator> balances;
  for (const auto& s : needed)
    if (s.kind == simulators::Simulator::Kind::Balance) balances.push_back(s);
  ASSERT_EQ(balances.size(), 2u);
  auto args = simulators::DispensingArguments(root_, balances);
  // Gives the value that follows an option, passing over the first `skip` occurrences, or an empty
  // string when there is none. It captures args by reference, so it also reads the list assigned
  // to args further down.
  auto after = [&](const std::string& option, size_t skip = 0) {
    auto it = std::find(args.begin(), args.end(), option);
    for (size_t k = 0; k < skip && it != args.end(); ++k) it = std::find(it + 1, args.end(), option);
    return it != args.end() && it + 1 != args.end() ? *(it + 1) : std::string();
  };
  EXPECT_EQ(after("--balance-link"), simulators::LinkPath(root_, balances[0].port).string());
  EXPECT_EQ(after("--balance-link", 1), simulators::LinkPath(root_, balances[1].port).string());
  EXPECT_EQ(after("--positions"), files::Map("c:\\veskexe\\data\\pbt.DAT").string());
  // The first value after the option is the balance number, and its Y follows. DispensingArguments
  // leaves out a balance whose field in parameter 33 is blank, so finding "1" first also shows
  // that the first field is filled.
  EXPECT_EQ(after("--cup-place"), "1");
  // Balance 2 alone: balance 1 has no line there.
  args = simulators::DispensingArguments(root_, {balances[1]});
  // The highest balance number hosted is 2, so two links are still emitted, "-" for balance 1 and
  // then the real one. Without the placeholder balance 2 would move into the first position.
  EXPECT_EQ(after("--balance-link"), "-");

  Launch("tarv");
  ASSERT_TRUE(WaitReady()) << Slurp(out_);
  EXPECT_NE(Slurp(out_).find("fed by the controller's valves"), std::string::npos) << Slurp(out_);
  serial::Port controller, balance;
  ASSERT_TRUE(controller.SetCommPort(1));
  ASSERT_TRUE(controller.SetSettings("19200,E,7,1"));
  ASSERT_TRUE(controller.SetPortOpen(true)) << controller.LastError();
  ASSERT_TRUE(balance.SetCommPort(2));
  ASSERT_TRUE(balance.SetSettings("9600,E,7,1"));
  ASSERT_TRUE(balance.SetPortOpen(true)) << balance.LastError();
  // Water pipe 121 runs into balance 1 for half a second (valve time in hundredths).
  std::vector<int32_t> time = {50};
  std::string data;
  controllerframe::KPLCss(0, 1, time, "", data, 32);
  // The timer of pipe 121 lies at 2100 + 2 * 120 = 2340, two registers further for each pipe after
  // the first.
  ASSERT_TRUE(controller.Output(controllerframe::BuildRequest("61", 2100 + 2 * 120, 1, data)));
  double weight = 0;
  std::string got;
  for (int i = 0; i < 300 && weight < 5; ++i) {
    got += balance.Input();
    size_t end = got.rfind("\r\n");
    // A whole line is 15 characters and CR LF, so a line end before index 15 belongs to a fragment
    // caught when the port was opened. For "ST,+0000.000  g" the CR stands at 15 and the 12
    // characters before it start at index 3, the sign; atof stops at the blanks before the unit.
    if (end != std::string::npos && end >= 15) {
      weight = std::atof(got.substr(end - 12, 12).c_str());
      // Drops the text up to and including the line just read, and keeps the start of the next
      // line for the following round.
      got.erase(0, end + 2);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(weight, 5);
  controller.SetPortOpen(false);
  balance.SetPortOpen(false);
  int status = StopAndWait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int port : {1, 2, 3}) EXPECT_FALSE(IsLink(simulators::LinkPath(root_, port))) << port;
}

// The controller simulator killed with kill -9: the launcher removes its link and those of the
// balances it served, so that no program opening one of those ports follows a link to a
// pseudo-terminal the system may hand to another program.
TEST_F(SimulatorsTest, AKilledSimulatorsLinksAreRemoved) {
  Launch("tarv");
  ASSERT_TRUE(WaitReady()) << Slurp(out_);
  for (int port : {1, 2, 3}) ASSERT_TRUE(IsLink(simulators::LinkPath(root_, port))) << port;
  // The launcher's controller simulator.
  pid_t child = -1;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = Slurp(e.path() / "stat");
    // The process name in a stat file stands in parentheses and may itself contain one, so the
    // last closing parenthesis marks its end.
    const size_t close = stat.rfind(')');
    // Linux cuts the name to 15 characters, "dyelab-controll" for the controller simulator, so the
    // search uses a shorter beginning without the closing parenthesis. An empty stat text of a
    // process that has just ended is passed over here too.
    if (close == std::string::npos || stat.find("(dyelab-control") == std::string::npos) continue;
    // After the parenthesis come a blank, the one-letter state and another blank, which puts the
    // parent's process id at close + 4. Comparing it with pid_ keeps simulators started by
    // somebody else from being killed.
    if (std::atoi(stat.c_str() + close + 4) == pid_) child = std::atoi(name.c_str());
  }
  ASSERT_GT(child, 0);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Starts true in each round and is cleared by any link still present, so the loop ends early
    // only when all three are gone in the same round.
    gone = true;
    for (int port : {1, 2, 3}) gone = gone && !IsLink(simulators::LinkPath(root_, port));
  }
  for (int port : {1, 2, 3}) EXPECT_FALSE(IsLink(simulators::LinkPath(root_, port))) << port;
}

TEST_F(SimulatorsTest, HollckBalanceFollowsDeviceEntryOne) {
  auto needed = simulators::Needed("hollck");
  ASSERT_EQ(needed.size(), 1u);
  EXPECT_EQ(needed[0].port, prepare::kHubBalancePort);
  Launch("hollck");
  ASSERT_TRUE(WaitReady()) << Slurp(out_);
  // Read with the hub's own rule: the weight after "ST," in a 17-character reply.
  int16_t mode = 1, record = 1, replyLength = 0, offset = 0, length = 0, number = 0;
  std::string settings, search, format;
  ASSERT_TRUE(HADRA::SerialDeviceFile(mode, record, settings, replyLength, search, offset, length, format, number));
  serial::Port port;
  ASSERT_TRUE(port.SetCommPort(number));
  ASSERT_TRUE(port.SetSettings(settings));
  ASSERT_TRUE(port.SetPortOpen(true));
  std::string got;
  // Twice the reply length holds one complete reply even when reading begins in the middle of one:
  // with 17 characters, the next reply starts at index 16 at the latest and ends within 34.
  for (int i = 0; i < 100 && got.size() < 2u * static_cast<size_t>(replyLength); ++i) {
    got += port.Input();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  size_t at = got.find(search);
  ASSERT_NE(at, std::string::npos) << got;
  ASSERT_LE(at + offset + length, got.size());
  // The offset counts from the start of the search text, not from the end of it.
  std::string value = got.substr(at + offset, static_cast<size_t>(length));
  EXPECT_NE(value.find_first_of("0123456789"), std::string::npos) << value;
  port.SetPortOpen(false);
  StopAndWait();
  EXPECT_FALSE(IsLink(simulators::LinkPath(root_, number)));
}

// The launcher is expected to end by itself with status 0, with no signal sent, and to leave the
// port table exactly as it was.
TEST_F(SimulatorsTest, ProgramWithoutMachinesNeedsNothing) {
  std::string before = Slurp(root_ / "config" / "ports.txt");
  Launch("tresb");
  int status = -1;
  for (int i = 0; i < 100 && pid_ > 0; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
    else std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(pid_, -1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Slurp(root_ / "config" / "ports.txt"), before);
}

// Checks the plan without starting a launcher. The station's controller comes first and the hub's
// balance is appended after it, so the indexes below depend on that order.
TEST_F(SimulatorsTest, GantlStationControllerAndTheHubsBalanceOnItsStationRoot) {
  files::SetRoot(root_ / "stations" / "gantl");
  const auto sims = simulators::Needed("gantl");
  ASSERT_EQ(sims.size(), 2u);
  EXPECT_EQ(sims[0].kind, simulators::Simulator::Kind::Controller);
  EXPECT_EQ(sims[0].port, prepare::kGantlControllerPort);
  EXPECT_NE(std::find(sims[0].arguments.begin(), sims[0].arguments.end(), "station"), sims[0].arguments.end());
  EXPECT_NE(std::find(sims[0].arguments.begin(), sims[0].arguments.end(), "--station-operator"), sims[0].arguments.end());
  EXPECT_EQ(sims[0].line, "19200,E,7,1");
  EXPECT_EQ(sims[1].kind, simulators::Simulator::Kind::Balance);
  EXPECT_EQ(sims[1].port, prepare::kHubBalancePort);
}

TEST(PortTable, RealDevicesAreLeftAndOtherLinesKept) {
  char tmpl[] = "/tmp/dyelab-porttable-XXXXXX";
  fs::path root = mkdtemp(tmpl);
  files::SetRoot(root);
  fs::create_directories(root / "config");
  // The stream is a temporary that is destroyed at the end of this statement, so the file is
  // flushed and closed before PointPortTable reads it.
  std::ofstream(root / "config" / "ports.txt") << "# comment\n"
                                                  "1\t/dev/pts/7\n"      // an earlier simulator
                                                  "2\t/dev/ttyUSB0\n"    // real hardware
                                                  "3\n"                  // the machine's own line
                                                  "5\t/dev/ttyS4\n";
  std::vector<int> skipped;
  // Port 1 is rewritten where it stands, 2 and 3 are skipped in table order, 4 has no line yet and
  // is appended at the end, and 5 was not asked for and stays.
  ASSERT_TRUE(simulators::PointPortTable(root, {1, 2, 3, 4}, skipped));
  EXPECT_EQ(skipped, (std::vector<int>{2, 3}));
  std::ifstream in(root / "config" / "ports.txt");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "# comment\n1\t" + (root / "dev/com1").string() + "\n2\t/dev/ttyUSB0\n3\n5\t/dev/ttyS4\n4\t" +
                     (root / "dev/com4").string() + "\n");
  files::SetRoot({});
  fs::remove_all(root);
}

// Controllers served by simulators that do not pace their lines: their lines say "instant"
// after the link, for the programs' links (serial::InstantPeer); a later paced start drops it.
TEST(PortTable, UnpacedControllersAreToldInstant) {
  char tmpl[] = "/tmp/dyelab-instant-XXXXXX";
  fs::path root = mkdtemp(tmpl);
  files::SetRoot(root);
  fs::create_directories(root / "config");
  std::ofstream(root / "config" / "ports.txt") << "2\t/dev/ttyUSB0\n";
  std::vector<int> skipped;
  // Port 2 is listed as instant but belongs to a real device, so its line is left alone and gets
  // no "instant".
  ASSERT_TRUE(simulators::PointPortTable(root, {1, 2, 3}, skipped, {1, 2}));
  EXPECT_EQ(skipped, (std::vector<int>{2}));
  std::ifstream in(root / "config" / "ports.txt");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "2\t/dev/ttyUSB0\n1\t" + (root / "dev/com1").string() + "\tinstant\n3\t" + (root / "dev/com3").string() +
                     "\n");
  EXPECT_TRUE(serial::InstantPeer(1));
  EXPECT_FALSE(serial::InstantPeer(2));
  EXPECT_FALSE(serial::InstantPeer(3));
  EXPECT_EQ(serial::DevicePath(1), (root / "dev/com1").string());
  // PointPortTable only appends to the list, so the 2 from the first call would otherwise still be
  // in it.
  skipped.clear();
  ASSERT_TRUE(simulators::PointPortTable(root, {1, 3}, skipped));
  EXPECT_TRUE(skipped.empty());
  EXPECT_FALSE(serial::InstantPeer(1));
  files::SetRoot({});
  fs::remove_all(root);
}

// A root moved or copied from elsewhere: its table names the old root's links, which get
// this root's simulators; a real device whose name only looks alike stays.
TEST(PortTable, LinksOfAMovedRootArePointedAtThisRoot) {
  char tmpl[] = "/tmp/dyelab-moved-XXXXXX";
  fs::path root = mkdtemp(tmpl);
  files::SetRoot(root);
  fs::create_directories(root / "config");
  std::ofstream(root / "config" / "ports.txt") << "1\t/home/old/.local/share/dyelab/dev/com1\n"
                                                  "2\t/srv/lab/dev/com2\n"
                                                  "3\t/dev/com3x\n";
  std::vector<int> skipped;
  // The first two paths lie outside this root but end in dev/comN, which marks them as links of
  // another root. The third stays for two reasons: it begins with /dev/, and its name has a letter
  // after the digits.
  ASSERT_TRUE(simulators::PointPortTable(root, {1, 2, 3}, skipped));
  EXPECT_EQ(skipped, (std::vector<int>{3}));
  std::ifstream in(root / "config" / "ports.txt");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "1\t" + (root / "dev/com1").string() + "\n2\t" + (root / "dev/com2").string() + "\n3\t/dev/com3x\n");
  files::SetRoot({});
  fs::remove_all(root);
}

}  // namespace

namespace {

TEST_F(SimulatorsTest, DorlRobotAndItsBalancesRunOnTheStationRoot) {
  // Both roots have to move together: root_ is what Launch hands to the launcher, while Needed
  // reads the settings below files::Root().
  root_ = root_ / "stations" / "dorl";
  files::SetRoot(root_);
  const auto needed = simulators::Needed("dorl");
  ASSERT_EQ(needed.size(), 3u);
  EXPECT_EQ(needed[0].arguments, (std::vector<std::string>{"--model", "robot", "--machine-state",
                                                           (root_ / "sim" / "robot-machine.state").string()}));
  Launch("dorl");
  ASSERT_TRUE(WaitReady()) << Slurp(out_);
  // The robot's status register of turntable 1 reads "at home".
  serial::Port port;
  ASSERT_TRUE(port.SetCommPort(1));
  ASSERT_TRUE(port.SetSettings("19200,E,7,1"));
  ASSERT_TRUE(port.SetPortOpen(true)) << port.LastError();
  ASSERT_TRUE(port.Output(controllerframe::BuildRequest("51", 3118, 1, "")));
  const int need = controllerframe::ExpectedReplyLength("51", 1);
  std::string reply;
  for (int i = 0; i < 200 && static_cast<int>(reply.size()) < need; ++i) {
    reply += port.Input();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(static_cast<int>(reply.size()), need) << reply;
  EXPECT_TRUE(controllerframe::ReplyAccepted(reply)) << reply;
  EXPECT_EQ(reply.substr(7, 8), "00000000");
  // Balance 2 sends the robot's weight lines.
  serial::Port balance;
  ASSERT_TRUE(balance.SetCommPort(3));
  ASSERT_TRUE(balance.SetSettings("9600,E,7,1"));
  ASSERT_TRUE(balance.SetPortOpen(true));
  std::string lines;
  for (int i = 0; i < 100 && lines.find("\r\n") == std::string::npos; ++i) {
    lines += balance.Input();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(lines.find(",+0000.000  g\r\n"), std::string::npos) << lines;
  port.SetPortOpen(false);
  balance.SetPortOpen(false);
  int status = StopAndWait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

// Each simulator paces its line by the settings the program opens it with: the console's
// controller and balances by parameters 72 and 73 (defaults 19200 and 9600 baud, E,7,1).
TEST_F(SimulatorsTest, LinesArePacedByTheProgramsLineSettings) {
  // Gives the line of the first simulator of a kind. "none" keeps a missing simulator apart from
  // an empty line, which is a valid value meaning the simulator's default pace.
  auto line = [](const std::vector<simulators::Simulator>& v, simulators::Simulator::Kind k) {
    for (const auto& s : v)
      if (s.kind == k) return s.line;
    return std::string("none");
  };
  using K = simulators::Simulator::Kind;
  auto needed = simulators::Needed("tarv");
  EXPECT_EQ(line(needed, K::Controller), "19200,E,7,1");
  EXPECT_EQ(line(needed, K::Balance), "9600,E,7,1");
  auto put = [](int16_t n, const std::string& first, const std::string& second) {
    records::MachineParameterRecord r;
    r.SetFirst(first);
    r.SetSecond(second);
    files::RecordFile("c:\\veskexe\\data\\plc8.DAT", r.kLength).Write(n, r.data());
  };
  put(72, "9600", "E8");
  // The six-character code splits into frame "N8", line length 17 and weight column 04. A code of
  // any other length yields no frame, and the balance line then falls back to 9600,E,7,1 whatever
  // the baud rate says.
  put(73, "2400", "N81704");
  needed = simulators::Needed("tarv");
  EXPECT_EQ(line(needed, K::Controller), "9600,E,8,1");
  EXPECT_EQ(line(needed, K::Balance), "2400,N,8,1");
  std::vector<simulators::Simulator> balances;
  for (const auto& s : needed)
    if (s.kind == K::Balance) balances.push_back(s);
  auto args = simulators::DispensingArguments(root_, balances);
  auto it = std::find(args.begin(), args.end(), "--balance-line");
  ASSERT_NE(it, args.end());
  EXPECT_EQ(*(it + 1), "2400,N,8,1");
}

namespace {

TEST_F(SimulatorsTest, SorbiSampleDyeingMachineRunsOnTheStationRoot) {
  root_ = root_ / "stations" / "sorbi";
  files::SetRoot(root_);
  const auto needed = simulators::Needed("sorbi");
  ASSERT_EQ(needed.size(), 1u);
  EXPECT_EQ(needed[0].port, 1);
  EXPECT_EQ(needed[0].arguments, (std::vector<std::string>{"--model", "dyeing", "--hand-cup", "5"}));
  Launch("sorbi");
  ASSERT_TRUE(WaitReady()) << Slurp(out_);
  // Pot 1 reads the ambient 22 degrees (x 10, a little noise).
  serial::Port port;
  ASSERT_TRUE(port.SetCommPort(1));
  ASSERT_TRUE(port.SetSettings("19200,E,7,1"));
  ASSERT_TRUE(port.SetPortOpen(true)) << port.LastError();
  ASSERT_TRUE(port.Output(controllerframe::BuildRequest("51", 1000, 1, "")));
  const int need = controllerframe::ExpectedReplyLength("51", 1);
  std::string reply;
  for (int i = 0; i < 200 && static_cast<int>(reply.size()) < need; ++i) {
    reply += port.Input();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(static_cast<int>(reply.size()), need) << reply;
  // The register comes low byte first from character 7. A value of 220 is hex 00DC and arrives as
  // "DC00", so the two pairs are swapped before conversion.
  const int32_t tenths = static_cast<int32_t>(std::stoul(reply.substr(9, 2) + reply.substr(7, 2), nullptr, 16));
  EXPECT_NEAR(tenths, 220, 1);
  port.SetPortOpen(false);
  int status = StopAndWait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The two-unit production machine on its station root: the controller on the port of its
// store 21 row 38 (COM 4 in the start data), four axes whose status words stand at D212.
TEST_F(SimulatorsTest, TwoUnitProductionMachineRunsOnItsOwnPort) {
  root_ = root_ / "stations" / "ferra_2";
  files::SetRoot(root_);
  std::vector<std::string> added;
  // The start data must be in place before Needed is called, since that reads the port from the
  // store and returns an empty list for a port below 1.
  ASSERT_TRUE(prepare::AddFerra2StartData(added));
  const auto needed = simulators::Needed("ferra_2");
  ASSERT_EQ(needed.size(), 1u);
  EXPECT_EQ(needed[0].port, 4);
  EXPECT_NE(std::find(needed[0].arguments.begin(), needed[0].arguments.end(), "--two-unit"), needed[0].arguments.end());
  Launch("ferra_2");
  ASSERT_TRUE(WaitReady()) << Slurp(out_);
  serial::Port port;
  ASSERT_TRUE(port.SetCommPort(4));
  ASSERT_TRUE(port.SetSettings("19200,E,7,1"));
  ASSERT_TRUE(port.SetPortOpen(true)) << port.LastError();
  ASSERT_TRUE(port.Output(controllerframe::BuildRequest("51", 212, 12, "")));
  const int need = controllerframe::ExpectedReplyLength("51", 12);
  std::string reply;
  for (int i = 0; i < 300 && static_cast<int>(reply.size()) < need; ++i) {
    reply += port.Input();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(static_cast<int>(reply.size()), need) << reply;
  // Axis 1 stands away from its origin: word B of axis 1 (item 2) reads 1.
  EXPECT_EQ(reply.substr(7 + 4, 4), "0100");
  port.SetPortOpen(false);
  int status = StopAndWait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// The production machines keep their machine across a restart of the controller: axis 1
// sent to its origin switch still stands there when the simulators program has been stopped
// and started again (a fresh machine stands away from it).
TEST_F(SimulatorsTest, ProductionMachinesOutliveARestartOfTheirController) {
  // root_ is reassigned in each pass, so the prepared root is kept here to build both station
  // paths from.
  const fs::path top = root_;
  for (const std::string program : {"lundr", "ferra_2"}) {
    SCOPED_TRACE(program);
    // The output file has the same name for both programs, and an old "ready" in it would let
    // WaitReady return before the new launcher has started its simulators.
    if (!out_.empty()) fs::remove(out_);
    root_ = top / "stations" / program;
    files::SetRoot(root_);
    if (program == "ferra_2") {
      std::vector<std::string> added;
      ASSERT_TRUE(prepare::AddFerra2StartData(added));
    }
    const auto needed = simulators::Needed(program);
    ASSERT_EQ(needed.size(), 1u);
    const fs::path state = root_ / "sim" / (program + "-machine.state");
    auto exchange = [&](serial::Port& port, const std::string& request, int need) {
      if (!port.Output(request)) return std::string();
      std::string reply;
      for (int i = 0; i < 300 && static_cast<int>(reply.size()) < need; ++i) {
        reply += port.Input();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return reply;
    };
    // Word B of axis 1 (0: at the origin switch), as the controller reports it.
    auto axis1Away = [&](serial::Port& port) {
      const std::string reply =
          exchange(port, controllerframe::BuildRequest("51", 212, 3, "", 16), controllerframe::ExpectedReplyLength("51", 3, 16));
      // Seven characters precede the data and each word takes four, so word B is at 7 + 4 = 11 and
      // ends at 15. Its low byte comes first: "0100" is 1, away from the origin. A short reply
      // gives "none", which matches neither state.
      return reply.size() >= 15 ? reply.substr(11, 4) : std::string("none");
    };
    auto open = [&](serial::Port& port) {
      return port.SetCommPort(needed[0].port) && port.SetSettings("19200,E,7,1") && port.SetPortOpen(true);
    };
    Launch(program);
    ASSERT_TRUE(WaitReady()) << Slurp(out_);
    {
      serial::Port port;
      ASSERT_TRUE(open(port)) << port.LastError();
      // Establishes the fresh state first; without it the reading after the restart would prove
      // nothing.
      ASSERT_EQ(axis1Away(port), "0100");
      // Axis 1 down to its origin switch: direction 2, speed, distance, acceleration.
      std::vector<int32_t> move{2, 20000, 40000, 100};
      std::string data;
      controllerframe::KPLCss(0, 4, move, "", data, 16);
      const std::string reply =
          exchange(port, controllerframe::BuildRequest("61", 708, 4, data, 16), controllerframe::ExpectedReplyLength("61", 4, 16));
      ASSERT_TRUE(controllerframe::ReplyAccepted(reply)) << reply;
      std::string at;
      // The assignment inside the condition keeps the last reading for the assertion that follows
      // the loop.
      for (int i = 0; i < 100 && (at = axis1Away(port)) != "0000"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_EQ(at, "0000");
      // The restarted controller can know the position only from the state file, so the test waits
      // for the axis to be written there before it stops the launcher.
      for (int i = 0; i < 100 && Slurp(state).find("axis 1 0\n") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_NE(Slurp(state).find("axis 1 0\n"), std::string::npos) << Slurp(state);
      port.SetPortOpen(false);
    }
    // Stopped and started again: the axis stands where it was.
    const int stopped = StopAndWait();
    ASSERT_TRUE(WIFEXITED(stopped)) << stopped;
    fs::remove(out_);  // the first start's "ready" is not the second's
    Launch(program);
    ASSERT_TRUE(WaitReady()) << Slurp(out_);
    {
      serial::Port port;
      ASSERT_TRUE(open(port)) << port.LastError();
      // A machine that had started afresh would report "0100" here, as it did before the move.
      EXPECT_EQ(axis1Away(port), "0000");
      port.SetPortOpen(false);
    }
    const int status = StopAndWait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
