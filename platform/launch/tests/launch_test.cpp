#include <gtest/gtest.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/launch/launch.h"

namespace fs = std::filesystem;

namespace {

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dyelab-launch-XXXXXX";
    root_ = mkdtemp(tmpl);
    files::SetRoot(root_);
    bin_ = root_ / "bin";
    fs::create_directories(bin_);
    fs::create_directories(root_ / "config");
    oldBin_ = std::getenv("DYELAB_BIN") ? std::getenv("DYELAB_BIN") : "";
    setenv("DYELAB_BIN", bin_.c_str(), 1);
    MakeExecutable(bin_ / "sindl");
    MakeExecutable(bin_ / "hollck");
    std::ofstream(root_ / "config" / "programs.txt")
        << "# outside programs\n"
        << "specread\t/opt/colour/specread --port \"/dev/tty S0\"\n"
        << "FORMSYNC\t/usr/bin/formsync\r\n";
    launch::SetRecorder([this](const launch::Start& s) {
      starts_.push_back(s);
      return true;
    });
  }
  void TearDown() override {
    launch::ClearRecorder();
    files::SetRoot({});
    if (oldBin_.empty())
      unsetenv("DYELAB_BIN");
    else
      setenv("DYELAB_BIN", oldBin_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static void MakeExecutable(const fs::path& p, const std::string& body = "#!/bin/sh\nexit 0\n") {
    std::ofstream(p) << body;
    fs::permissions(p, fs::perms::owner_all);
  }
  fs::path root_, bin_;
  std::string oldBin_;
  std::vector<launch::Start> starts_;
};

}  // namespace

TEST(CommandLine, SplitsAsWindowsDoes) {
  struct Case {
    const char* in;
    std::vector<std::string> words;
  } cases[] = {
      {"c:\\veskexe\\sindl.exe 12 13", {"c:\\veskexe\\sindl.exe", "12", "13"}},
      {"  tresb.exe   5  ", {"tresb.exe", "5"}},
      {"\"c:\\my dir\\x.exe\" \"a b\" c", {"c:\\my dir\\x.exe", "a b", "c"}},
      {"x a\\\\b \"c\\\"d\" e\\\\\"f g\"", {"x", "a\\\\b", "c\"d", "e\\f g"}},
      {"x \"say \"\"hi\"\"\"", {"x", "say \"hi\""}},
      {"x \"\"", {"x", ""}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(launch::SplitCommandLine(c.in), c.words) << c.in;
}

TEST_F(LaunchTest, FamilyProgramsMapToTheBuiltBinary) {
  EXPECT_TRUE(launch::Shell("c:\\veskexe\\sindl.exe 12 \"a b\""));
  EXPECT_TRUE(launch::Shell("C:\\VESKEXE\\HOLLCK.EXE P"));
  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_EQ(starts_[0].program, (bin_ / "sindl").string());
  EXPECT_EQ(starts_[0].args, (std::vector<std::string>{"12", "a b"}));
  EXPECT_EQ(starts_[1].program, (bin_ / "hollck").string());
  EXPECT_EQ(starts_[1].args, (std::vector<std::string>{"P"}));
}

TEST_F(LaunchTest, OutsideProgramsGoThroughTheTable) {
  EXPECT_TRUE(launch::Shell("c:\\veskqz\\SpecRead.exe job1"));
  EXPECT_TRUE(launch::Shell("c:\\roroza\\formsync.exe C:\\ROROZA\\AD9999.TXT"));
  EXPECT_TRUE(launch::Shell("c:\\Program Files\\colour tools\\specread.exe /x"));
  ASSERT_EQ(starts_.size(), 3u);
  EXPECT_EQ(starts_[0].program, "/opt/colour/specread");
  EXPECT_EQ(starts_[0].args, (std::vector<std::string>{"--port", "/dev/tty S0", "job1"}));
  EXPECT_EQ(starts_[1].program, "/usr/bin/formsync");
  EXPECT_EQ(starts_[1].args, (std::vector<std::string>{"C:\\ROROZA\\AD9999.TXT"}));
  EXPECT_EQ(starts_[2].args, (std::vector<std::string>{"--port", "/dev/tty S0", "/x"}));
}

TEST_F(LaunchTest, UnknownOrUnbuiltProgramsAreNotStarted) {
  for (const char* cmd : {"c:\\veskqz\\hueplot.exe", "c:\\veskexe\\tarv.exe", "c:\\windows\\cmd.exe /c del x",
                          "", "   ", "c:\\veskexe\\sindl; rm -rf x"}) {
    EXPECT_FALSE(launch::Shell(cmd)) << cmd;
  }
  EXPECT_TRUE(starts_.empty());
}

TEST_F(LaunchTest, RealStartDoesNotWaitAndLeavesNoChild) {
  launch::ClearRecorder();
  fs::path marker = root_ / "started.txt";
  // The program writes its arguments and the data root it sees, after a pause.
  MakeExecutable(bin_ / "tresb",
                 "#!/bin/sh\nsleep 1\necho \"$1|$2|$DYELAB_ROOT\" > \"" + marker.string() + "\"\n");
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(launch::Shell("tresb.exe 5 \"6 7\""));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(800));
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // nothing of ours to reap
  for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream f(marker);
  std::string line;
  std::getline(f, line);
  EXPECT_EQ(line, "5|6 7|" + root_.string());
}

// A watched start is not waited for; its end and exit status are seen when asked after it
// ended, and a program that cannot be started is not started.
TEST_F(LaunchTest, AWatchedStartShowsTheExitStatusOnceItEnded) {
  launch::ClearRecorder();
  for (const auto& [body, want] : std::vector<std::pair<std::string, int>>{
           {"#!/bin/sh\nsleep 0.3\nexit 1\n", 1}, {"#!/bin/sh\nexit 0\n", 0}, {"#!/bin/sh\nkill -9 $$\n", 128 + 9}}) {
    MakeExecutable(bin_ / "tresb", body);
    launch::Watched w;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(w.Shell("c:\\veskexe\\tresb.exe 0000001000002"));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    int status = -5;
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
      ended = w.Ended(status);
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ended) << body;
    EXPECT_EQ(status, want) << body;
    EXPECT_TRUE(w.Ended(status));   // asked again: the same end
    EXPECT_EQ(status, want);
  }
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // nothing of ours left to reap
  std::ofstream(root_ / "config" / "programs.txt") << "matchmax\t/nonexistent/matchmax\n";
  launch::Watched missing;
  EXPECT_FALSE(missing.Shell("d:\\qz2013\\matchmax.exe"));
  int status = 0;
  EXPECT_FALSE(missing.Ended(status));
  // A recorded start (tests) has ended at once with status 0.
  launch::SetRecorder([](const launch::Start&) { return true; });
  launch::Watched recorded;
  ASSERT_TRUE(recorded.Shell("c:\\veskexe\\tresb.exe 0000001000002"));
  EXPECT_TRUE(recorded.Ended(status));
  EXPECT_EQ(status, 0);
}

TEST_F(LaunchTest, ExecFailureIsReported) {
  launch::ClearRecorder();
  std::ofstream(root_ / "config" / "programs.txt") << "matchmax\t/nonexistent/matchmax\n";
  EXPECT_FALSE(launch::Shell("d:\\qz2013\\matchmax.exe"));
}

// One program per data root: a second start finds the lock of the first; the lock goes with
// the first process, also when it is killed; other programs and other roots are free.
TEST(InstanceLock, ASecondStartOnTheSameRootIsRefusedUntilTheFirstEnds) {
  char tmpl[] = "/tmp/dyelab-lock-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  files::SetRoot(root);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    const char ok = launch::HoldInstanceLock("tarv") ? '1' : '0';
    ssize_t w = write(ready[1], &ok, 1);
    (void)w;
    pause();   // holds the lock until it is killed
    _exit(0);
  }
  char got = 0;
  ASSERT_EQ(read(ready[0], &got, 1), 1);
  EXPECT_EQ(got, '1');
  EXPECT_FALSE(launch::HoldInstanceLock("tarv"));
  EXPECT_FALSE(launch::HoldInstanceLock("TARV"));
  EXPECT_NE(launch::AlreadyRunningText("tarv").find(root.string()), std::string::npos);
  EXPECT_TRUE(launch::HoldInstanceLock("hollck"));   // another program
  EXPECT_TRUE(launch::HoldInstanceLock("hollck"));   // held already: still this process's
  const fs::path other = root / "stations" / "kelvb";
  files::SetRoot(other);
  EXPECT_TRUE(launch::HoldInstanceLock("tarv"));     // another data root
  files::SetRoot(root);
  kill(first, SIGKILL);
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_TRUE(launch::HoldInstanceLock("tarv"));     // the system released the dead one's lock
  close(ready[0]);
  close(ready[1]);
  std::error_code ec;
  fs::remove_all(root, ec);
}

// The lock file holds its holder's process number and nothing else, whatever the last holder
// left there: a longer number, a shorter one, or none.
TEST(InstanceLock, TheFileHoldsTheHoldersNumberOnly) {
  char tmpl[] = "/tmp/dyelab-lock-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  files::SetRoot(root);
  const std::string mine = std::to_string(getpid()) + "\n";
  const char* programs[] = {"pellow", "vantry", "kelvb"};
  const std::string left[] = {"123456789012345678\n", "7\n", ""};
  for (int i = 0; i < 3; ++i) {
    const fs::path p = launch::InstanceLockPath(programs[i]);
    fs::create_directories(p.parent_path());
    if (!left[i].empty()) std::ofstream(p, std::ios::binary) << left[i];
    ASSERT_TRUE(launch::HoldInstanceLock(programs[i]));
    std::ifstream in(p, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, mine) << programs[i];
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

// A station program runs on its station root wherever it is started from: the lab root, its
// own station root or another station's root; every other program stays on the caller's root.
TEST_F(LaunchTest, StationProgramsStartOnTheirStationRoots) {
  for (const char* p : {"gantl", "kelvb", "kelv", "dorl", "lundr", "ferra_2", "sorbi"}) MakeExecutable(bin_ / p);
  const fs::path kelvb = root_ / "stations" / "kelvb";
  struct Case {
    fs::path from;
    const char* command;
    fs::path root;
  } cases[] = {
      {root_, "c:\\veskexe\\gantl.exe", root_ / "stations" / "gantl"},
      {root_, "C:\\VESKEXE\\KELVB.EXE", kelvb},
      {root_, "c:\\veskexe\\ferra_2.exe", root_ / "stations" / "ferra_2"},
      {root_, "c:\\veskexe\\sindl.exe 12 13", root_},
      {kelvb, "c:\\veskexe\\hollck.exe P", kelvb},    // the station's own hub
      {kelvb, "c:\\veskexe\\kelvb.exe", kelvb},
      {kelvb, "c:\\veskexe\\dorl.exe", root_ / "stations" / "dorl"},
      {root_ / "stations" / "gantl" / "", "c:\\veskexe\\gantl.exe", root_ / "stations" / "gantl" / ""},
  };
  for (const auto& c : cases) {
    files::SetRoot(c.from);
    starts_.clear();
    ASSERT_TRUE(launch::Shell(c.command)) << c.command;
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].root, c.root) << c.command << " from " << c.from;
  }
  EXPECT_EQ(launch::StationOfRoot(kelvb), "kelvb");
  EXPECT_EQ(launch::StationOfRoot(root_), "");
  EXPECT_EQ(launch::LabRoot(kelvb), root_);
}

// The started process itself sees the station root as its data root.
TEST_F(LaunchTest, RealStartOfAStationProgramRunsOnItsStationRoot) {
  launch::ClearRecorder();
  fs::path marker = root_ / "seen.txt";
  MakeExecutable(bin_ / "gantl", "#!/bin/sh\necho \"$DYELAB_ROOT\" > " + marker.string() + ".tmp && mv " +
                                     marker.string() + ".tmp " + marker.string() + "\n");
  ASSERT_TRUE(launch::Shell("c:\\veskexe\\gantl.exe"));
  for (int i = 0; i < 500 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, (root_ / "stations" / "gantl").string());
}

namespace {

// A caller's one copy: while the program it started runs, a start asked for again starts
// nothing; once it has ended (the handle follows the real process, not a timer), the next
// start is made. The program started is a real process that ends when told.
TEST_F(LaunchTest, OneCopyStartsAgainOnlyAfterTheStartedProgramEnded) {
  launch::ClearRecorder();
  const fs::path stop = root_ / "stop", count = root_ / "count.txt";
  MakeExecutable(bin_ / "tresb", "#!/bin/sh\necho x >> \"" + count.string() + "\"\nwhile [ ! -e \"" +
                                     stop.string() + "\" ]; do sleep 0.01; done\n");
  auto lines = [&] {
    std::ifstream f(count);
    return std::count(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>(), '\n');
  };
  launch::OneCopy copy;
  EXPECT_FALSE(copy.Running());
  ASSERT_EQ(copy.Shell("c:\\veskexe\\tresb.exe"), launch::OneCopy::Result::Started);
  EXPECT_TRUE(copy.Running());
  for (int i = 0; i < 50; ++i) EXPECT_EQ(copy.Shell("c:\\veskexe\\tresb.exe"), launch::OneCopy::Result::StillRunning);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // still nothing of ours to reap
  std::ofstream(stop) << "";
  for (int i = 0; i < 1000 && copy.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(copy.Running());
  EXPECT_EQ(lines(), 1);
  fs::remove(stop);
  ASSERT_EQ(copy.Shell("c:\\veskexe\\tresb.exe"), launch::OneCopy::Result::Started);
  for (int i = 0; i < 1000 && lines() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(lines(), 2);
  std::ofstream(stop) << "";
  for (int i = 0; i < 1000 && copy.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(copy.Running());
}

// A start that cannot be made (unknown, not built, exec failing) is to be told once however
// often it is asked again, and told again after a start that worked.
TEST_F(LaunchTest, OneCopyFailureIsToldOnceUntilAStartWorks) {
  std::ofstream(root_ / "config" / "programs.txt") << "matchmax\t/nonexistent/matchmax\n";
  struct Case {
    const char* command;
    bool recorded;
  };
  for (const Case& c : {Case{"c:\\veskexe\\tarv.exe", true}, Case{"d:\\qz2013\\matchmax.exe", false}}) {
    if (!c.recorded) launch::ClearRecorder();
    launch::OneCopy copy;
    int told = 0;
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(copy.Shell(c.command), launch::OneCopy::Result::Failed) << c.command;
      if (copy.TellFailure()) ++told;
    }
    EXPECT_EQ(told, 1) << c.command;
    EXPECT_FALSE(copy.Running());
  }
  // Recorded: the test's stand-in for a program that runs until the test ends it.
  launch::SetRecorder([this](const launch::Start& s) {
    starts_.push_back(s);
    return s.program.find("sindl") != std::string::npos;
  });
  launch::OneCopy copy;
  EXPECT_EQ(copy.Shell("c:\\veskexe\\hollck.exe"), launch::OneCopy::Result::Failed);
  EXPECT_TRUE(copy.TellFailure());
  EXPECT_EQ(copy.Shell("c:\\veskexe\\sindl.exe"), launch::OneCopy::Result::Started);
  EXPECT_FALSE(copy.TellFailure());
  EXPECT_EQ(copy.Shell("c:\\veskexe\\sindl.exe"), launch::OneCopy::Result::StillRunning);
  launch::EndRecordedStarts();
  EXPECT_FALSE(copy.Running());
  EXPECT_EQ(copy.Shell("c:\\veskexe\\hollck.exe"), launch::OneCopy::Result::Failed);
  EXPECT_TRUE(copy.TellFailure()) << "a new run of failures is told again";
  EXPECT_EQ(starts_.size(), 3u);
}

}  // namespace
