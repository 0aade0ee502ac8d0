// kelvb's job cycle when its controller, the simulated machine running as a process of its own
// on a pseudo-terminal, is killed mid-dose and started again on the same device path. The
// machine's physical state (what each vessel holds) outlives the controller in the simulator's
// state file, from which the test reads what really went out of each bottle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/stockfiles/W901.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "stockmachine/PLC09B.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "tools/controllersim/restartrelay.h"
#include "tools/controllersim/simprocess.h"
#include "stock_fixture.h"
#include "tools/prepare/prepare.h"
#include "tools/simulators/simulators.h"

namespace {

namespace fs = std::filesystem;
using namespace machinetables;

int argc = 1;
char arg0[] = "stockmachine_tests";
char* argv[] = {arg0, nullptr};

// The start data's two jobs: queue record, line, seat of turntable 1, grams.
struct Line {
  int32_t record;
  int line;
  int seat;
  double grams;
};
constexpr Line kLines[] = {{1, 1, 1, 10}, {1, 2, 2, 6}, {2, 1, 3, 8}};

// Grams in the vessel on seat `seat` of turntable 1 as the simulator's state file holds them.
double Vessel(const fs::path& state, int seat) {
  std::ifstream in(state);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string what;
    int t = 0, s = 0;
    double g = 0;
    if (f >> what >> t >> s >> g && what == "vessel" && t == 1 && s == seat) return g;
  }
  return -1;
}

double Recorded(int32_t record, int line, double grams) {
  records::JobRecord r;
  files::RecordFile(W901::kMainQueue, 872).Read(record, r.data());
  const double amount = text::Val(r.Amount(line));
  return amount > 0 ? text::Val(r.ActualAmount(line)) / amount * grams : 0;
}

// The test's own machine runs the same cycle in less time: its drain valves give 4 g/s (the
// prepared machine's 2 g/s twice over) and the station's calibration rows say so, its balance
// lifts travel in 0.2 s (0.8 s), the turntables' axes run at up to 20000 steps/s, and the
// balances are read every 0.1 s (0.3 s) so that a weight settles sooner. Seat turns, shots,
// their weighing and the counting of a cut dose go as on the prepared machine.
constexpr double kDrainRate = 4;
const std::vector<std::string> kFasterMachine = {"--drain-rate", "4", "--carriage-seconds", "0.2"};
void FasterMachine() {
  for (int16_t axis = 1; axis <= 8; ++axis) {
    W901::G().Setting.SetValue("20000");
    int16_t r = static_cast<int16_t>((axis - 1) * 10 + 1);
    ASSERT_TRUE(W901::SettingFile(2, r, 11));
  }
  for (int16_t row = 1; row <= 2; ++row) WriteCalibrationRow(row, kDrainRate);
  W901::G().Setting.SetValue("0.1");
  int16_t r = 4;
  ASSERT_TRUE(W901::SettingFile(2, r, 33));
}

// The controller is killed between two shots of bottle 161 (the first shot weighed), inside
// its first shot (the valve open, grams going out that no reading has seen), or as turntable 1
// turns bottle 162 to the outlet (its seat reached or nearly so, the program not yet told).
enum class Kill { BetweenShots, InsideShot, AtASeat };
// A prepared station root of the build with its controller simulator as a process of its own,
// serving `dev` (the program's COM1) directly, or behind a relay that keeps the line open.
struct Rig {
  std::string exe, program;
  fs::path root, station, state;
  std::string dev;
  std::vector<std::string> args;
};
void Prepare(Rig& rig, stockbuild::Build build, bool relay) {
  rig.exe = controllersim::SimProcess::Program("dyelab-controllersim");
  if (rig.exe.empty()) GTEST_SKIP() << "no dyelab-controllersim";
  rig.program = build == stockbuild::Build::kelvb ? "kelvb" : "kelv";
  stockbuild::Set(build);
  std::random_device rd;
  rig.root = fs::temp_directory_path() / ("dl_stockrestart_" + std::to_string(rd()) + std::to_string(rd()));
  const char* src = std::getenv("DYELAB_SOURCE");
  ASSERT_NE(src, nullptr);
  prepare::Result prepared;
  ASSERT_TRUE(prepare::Prepare(rig.root, fs::path(src) / "catalog", prepared));
  rig.station = rig.root / "stations" / rig.program;
  files::SetRoot(rig.station);
  for (const auto& s : simulators::Needed(rig.program))
    if (s.kind == simulators::Simulator::Kind::Controller && s.port == 1) rig.args = s.arguments;
  ASSERT_GE(rig.args.size(), 2u);
  rig.dev = (rig.station / "dev" / "com1").string();
  rig.state = rig.station / "sim" / "stock-machine.state";
  fs::create_directories(rig.station / "dev");
  fs::create_directories(rig.state.parent_path());
  {
    std::ofstream table(rig.station / "config" / "ports.txt");
    table << "1\t" << rig.dev << controllersim::SimProcess::kInstantWord << "\n";
  }
  ASSERT_NE(std::find(rig.args.begin(), rig.args.end(), rig.state.string()), rig.args.end());
  W901::Reset();
  FasterMachine();
  if (::testing::Test::HasFatalFailure()) return;
  rig.args.insert(rig.args.end(), kFasterMachine.begin(), kFasterMachine.end());
  rig.args.insert(rig.args.end(), controllersim::SimProcess::kUnpaced.begin(), controllersim::SimProcess::kUnpaced.end());
  // Behind a relay the simulator serves a device of its own (the last argument, which the relay
  // takes); the program opens the relay's.
  rig.args.insert(rig.args.end(), {"--link", relay ? (rig.station / "dev" / "controller").string() : rig.dev});
}

// Nothing of an earlier program is left in this process: its tables, link, screens and windows
// are gone and no line is plugged in.
void ForgetProgram() {
  W901::Reset();
  machinetables::Reset();
  kelvbmain::Reset();
  vbdat::Reset();
  ResetLink();
  ResetMainScreen();
  kelvbwindows::Reset();
  serial::UnplugAll();
}

void KillMidDose(Kill when, stockbuild::Build build = stockbuild::Build::kelvb) {
  const bool insideShot = when == Kill::InsideShot;
  Rig rig;
  Prepare(rig, build, false);
  if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
  const std::string& exe = rig.exe;
  const std::vector<std::string>& args = rig.args;
  const fs::path& root = rig.root;
  const fs::path& station = rig.station;
  const fs::path& state = rig.state;
  controllersim::SimProcess sim;
  ASSERT_TRUE(sim.Start(exe, args, station.string()));

  {
    qtview::QtApp app(argc, argv);
    ForgetProgram();
    std::vector<std::string> boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    closer.start(20);
    auto told = [&](const std::string& words) {
      for (const auto& b : boxes)
        if (b.find(words) != std::string::npos) return true;
      return false;
    };
    auto stopped = [] { return kelvbmain::G().StationRunFlags[1] == 0; };

    QZKELVB& m = MainScreen();
    m.Show();
    ASSERT_TRUE(app.WaitUntil([] { return St(1, 1) == 0 && Tt(1, 1) == 0 && St(2, 1) == 0; }, 90000));
    ASSERT_TRUE(app.WaitUntil([&] { return Vessel(state, 1) > 0; }, 2000));
    std::array<double, std::size(kLines)> start{};
    for (size_t i = 0; i < std::size(kLines); ++i) start[i] = Vessel(state, kLines[i].seat);
    auto gave = [&](size_t i) { return start[i] - Vessel(state, kLines[i].seat); };
    std::array<double, 11> others{};
    for (int seat = 4; seat <= 10; ++seat) others[static_cast<size_t>(seat)] = Vessel(state, seat);

    m.Label11[0].Click();
    m.Command1[4].Click();
    m.Command1[8].Click();
    auto dosing161 = [] { return Whole(MainScreen().StationCycle[9]) == 161 && Whole(MainScreen().StationCycle[1]) == 26; };
    if (when == Kill::AtASeat) {
      // Bottle 161's line done, turntable 1 turning to bottle 162's seat.
      ASSERT_TRUE(app.WaitUntil([&] { return Whole(MainScreen().StationCycle[9]) == 162 && Tt(1, 1) >= 3 && gave(0) > 9.9; },
                                120000));
      sim.Kill();
      ASSERT_TRUE(app.WaitUntil([&] { return m.LineState.Caption().find("控制器線路中斷") != std::string::npos; }, 2000))
          << m.LineState.Caption();
      app.WaitUntil([] { return false; }, 1500);
      ASSERT_TRUE(sim.Start(exe, args, station.string()));
      ASSERT_TRUE(app.WaitUntil([&] { return m.LineState.Caption().empty(); }, 20000)) << m.LineState.Caption();
      // A dose begun while the line was down ends as lost and stops the station: started again.
      if (stopped()) m.Command1[8].Click();
      ASSERT_TRUE(app.WaitUntil(stopped, 240000));
      app.WaitUntil([] { return false; }, 300);
      // Every line from its own bottle; no other bottle gave anything.
      for (size_t i = 0; i < std::size(kLines); ++i) {
        const Line& l = kLines[i];
        EXPECT_NEAR(gave(i), l.grams, 0.05) << "record " << l.record << " line " << l.line;
        EXPECT_NEAR(Recorded(l.record, l.line, l.grams), gave(i), 0.05) << "record " << l.record << " line " << l.line;
      }
      for (int seat = 4; seat <= 10; ++seat) EXPECT_NEAR(Vessel(state, seat), others[static_cast<size_t>(seat)], 0.01) << "seat " << seat;
      for (const auto& b : boxes)
        if (b.find("天平讀數中斷") == std::string::npos) ADD_FAILURE() << b;
    } else if (insideShot) {
      ASSERT_TRUE(app.WaitUntil(
          [&] { return dosing161() && Dz(1, 1) == 3 && Dz(1, 13) == 1 && Dz(1, 19) < 0.01f && gave(0) > 0.5; }, 120000));
    } else {
      ASSERT_TRUE(app.WaitUntil(
          [&] { return dosing161() && Dz(1, 1) == 2 && Dz(1, 13) >= 1 && Dz(1, 19) > 0.5f; }, 120000));
    }
    if (when != Kill::AtASeat) {
    const float lastReading = Dz(1, 19);
    sim.Kill();
    // What the vessel gave as its state file holds it: the state the controller starts again
    // from.
    const double weighed = gave(0);
    ASSERT_GT(weighed, 0.5);
    ASSERT_TRUE(app.WaitUntil([&] { return m.LineState.Caption().find("控制器線路中斷") != std::string::npos; }, 2000))
        << m.LineState.Caption();
    ASSERT_TRUE(app.WaitUntil(stopped, 15000));
    EXPECT_TRUE(app.WaitUntil([&] { return told("天平讀數中斷"); }, 5000));
    // Until the controller is back, the record holds what a reading saw.
    EXPECT_NEAR(Recorded(1, 1, 10), lastReading, 0.05);
    if (!insideShot) {
      EXPECT_NEAR(Recorded(1, 1, 10), weighed, 0.05);
    }
    EXPECT_LT(Recorded(1, 1, 10), 10 - 0.1);

    // The controller starts again on the same device: reached again, the line state clears and
    // 計量 doses what each line lacks.
    ASSERT_TRUE(sim.Start(exe, args, station.string()));
    // Reached again on the reopen schedule; a loaded machine can be slow to start the simulator
    // (patience, not a time the program must keep).
    ASSERT_TRUE(app.WaitUntil([&] { return m.LineState.Caption().empty(); }, 20000)) << m.LineState.Caption();
    const size_t before = boxes.size();
    m.Command1[8].Click();
    ASSERT_TRUE(app.WaitUntil([&] { return !stopped(); }, 2000));
    ASSERT_TRUE(app.WaitUntil(stopped, 240000));
    app.WaitUntil([] { return false; }, 300);
    EXPECT_EQ(boxes.size(), before) << boxes.back();
    for (size_t i = 0; i < std::size(kLines); ++i) {
      const Line& l = kLines[i];
      EXPECT_NEAR(gave(i), l.grams, 0.05) << "record " << l.record << " line " << l.line;
      EXPECT_NEAR(Recorded(l.record, l.line, l.grams), gave(i), 0.05) << "record " << l.record << " line " << l.line;
    }
    }
    m.Timer1.SetInterval(0);
    ResetMainScreen();
    stockbuild::Set(stockbuild::Build::kelvb);
    kelvbwindows::Reset();
    ResetLink();
  }
  sim.Kill();
  serial::UnplugAll();
  std::error_code ec;
  fs::remove_all(root, ec);
}

// The controller started again behind a line that stays open (a relay keeps the program's
// pseudo-terminal while the simulator is killed and started again at once, well inside the
// silence limit): nothing says the line was lost. The restart shows in what the controller
// reports, its axis counters begun again with no move asked, and is handled as a lost line
// is: a shot under way is counted from the balance, not given again; a turn under way is not
// sent again from where the turntable stopped but the turntable is homed and turned again.
// Every line is dosed from its own bottle to its grams and the turntable ends on a seat.
enum class Restart { InsideShot, MidTurn };
void RestartBehindARelay(Restart when, stockbuild::Build build) {
  Rig rig;
  Prepare(rig, build, true);
  if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
  const int rot = RotationAxis(1);
  if (when == Restart::MidTurn) {
    // Turntable 1 turns slowly, so that the restart finds it between two seats.
    W901::G().Setting.SetValue("1500");
    int16_t r = static_cast<int16_t>((rot - 1) * 10 + 1);
    ASSERT_TRUE(W901::SettingFile(2, r, 11));
  }
  controllersim::SimProcess sim;
  ASSERT_TRUE(sim.Start(rig.exe, rig.args, rig.station.string()));
  controllersim::RestartRelay relay;
  ASSERT_TRUE(relay.Start(rig.dev, rig.args.back()));
  {
    qtview::QtApp app(argc, argv);
    ForgetProgram();
    std::vector<std::string> boxes;
    bool lostShown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (MainScreenLoaded() && MainScreen().LineState.Caption().find("控制器線路中斷") != std::string::npos) lostShown = true;
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    closer.start(20);
    auto stopped = [] { return kelvbmain::G().StationRunFlags[1] == 0; };
    QZKELVB& m = MainScreen();
    m.Show();
    ASSERT_TRUE(app.WaitUntil([] { return St(1, 1) == 0 && Tt(1, 1) == 0 && St(2, 1) == 0; }, 90000));
    ASSERT_TRUE(app.WaitUntil([&] { return Vessel(rig.state, 1) > 0; }, 2000));
    std::array<double, std::size(kLines)> start{};
    for (size_t i = 0; i < std::size(kLines); ++i) start[i] = Vessel(rig.state, kLines[i].seat);
    auto gave = [&](size_t i) { return start[i] - Vessel(rig.state, kLines[i].seat); };
    std::array<double, 11> others{};
    for (int seat = 4; seat <= 10; ++seat) others[static_cast<size_t>(seat)] = Vessel(rig.state, seat);
    m.Label11[0].Click();
    m.Command1[4].Click();
    m.Command1[8].Click();
    if (when == Restart::InsideShot) {
      // Inside the first shot of bottle 161: the valve open, grams going out unweighed.
      ASSERT_TRUE(app.WaitUntil(
          [&] {
            return Whole(MainScreen().StationCycle[9]) == 161 && Whole(MainScreen().StationCycle[1]) == 26 && Dz(1, 1) == 3 &&
                   Dz(1, 13) == 1 && Dz(1, 19) < 0.01f && gave(0) > 0.5;
          },
          120000));
    } else {
      // Bottle 161's and 162's lines done, turntable 1 under way to bottle 163's seat.
      ASSERT_TRUE(app.WaitUntil(
          [&] { return Whole(MainScreen().StationCycle[9]) == 163 && Ax(rot, 1) == 1 && Ax(rot, 5) == 1 && gave(1) > 5.9; },
          240000));
    }
    sim.Kill();
    ASSERT_TRUE(sim.Start(rig.exe, rig.args, rig.station.string()));
    ASSERT_TRUE(app.WaitUntil([&] { return relay.Connections() >= 2; }, 5000));
    ASSERT_TRUE(app.WaitUntil(stopped, 240000));
    // Its words come in a box shown from the event loop.
    if (when == Restart::InsideShot) app.WaitUntil([&] { return !boxes.empty(); }, 5000);
    if (when == Restart::InsideShot && !boxes.empty()) {
      // Stopped on the cut dose: 計量 again counts it from the balance first, then each line
      // gets what it lacks.
      app.WaitUntil([] { return false; }, 500);
      m.Command1[8].Click();
      ASSERT_TRUE(app.WaitUntil([&] { return !stopped(); }, 2000));
      ASSERT_TRUE(app.WaitUntil(stopped, 240000));
    }
    app.WaitUntil([] { return false; }, 300);
    EXPECT_FALSE(lostShown) << "the relay's line was declared lost";
    // Seen in what the controller reports, not in a silent line, and told.
    EXPECT_EQ(T().ControllerRestarts, 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.front().find("控制器重新啟動"), std::string::npos) << boxes.front();
    for (size_t i = 0; i < std::size(kLines); ++i) {
      const Line& l = kLines[i];
      EXPECT_NEAR(gave(i), l.grams, 0.05) << "record " << l.record << " line " << l.line;
      EXPECT_NEAR(Recorded(l.record, l.line, l.grams), gave(i), 0.05) << "record " << l.record << " line " << l.line;
    }
    for (int seat = 4; seat <= 10; ++seat)
      EXPECT_NEAR(Vessel(rig.state, seat), others[static_cast<size_t>(seat)], 0.01) << "seat " << seat;
    for (const auto& b : boxes)
      if (b.find("控制器重新啟動") == std::string::npos) ADD_FAILURE() << b;
    // The turntable stands on a seat, where the simulated machine has it.
    {
      std::ifstream in(rig.state);
      std::string line;
      double at = -1;
      while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string what;
        int n = 0;
        double p = 0;
        if (f >> what >> n >> p && what == "axis" && n == rot) at = p;
      }
      bool onSeat = false;
      for (int seat = 1; seat <= 8; ++seat) onSeat = onSeat || std::fabs(at - T().SeatPositionsA[static_cast<size_t>(seat)]) <= 5;
      EXPECT_TRUE(onSeat) << "turntable 1 stands at " << at;
    }
    m.Timer1.SetInterval(0);
    ResetMainScreen();
    stockbuild::Set(stockbuild::Build::kelvb);
    kelvbwindows::Reset();
    ResetLink();
  }
  relay.Stop();
  sim.Kill();
  serial::UnplugAll();
  std::error_code ec;
  fs::remove_all(rig.root, ec);
}

TEST(StockSimulatorRestart, DoseCutByAKilledControllerIsRecordedAndFinishedOnce) { KillMidDose(Kill::BetweenShots); }

// The shot under way at the kill went into the cup unweighed: once the controller is back, the
// balance against the dose's tare counts it, and the line is topped up only by what it lacks.
TEST(StockSimulatorRestart, ShotUnderWayAtTheKillIsCountedOnceTheControllerIsBack) { KillMidDose(Kill::InsideShot); }

// The controller killed and started again as turntable 1 reaches bottle 162's seat: where the
// turntable stands is learnt again (homed) before anything is drawn, and every line is dosed
// from its own bottle, none from a neighbouring seat.
TEST(StockSimulatorRestart, ControllerRestartedAtASeatDrawsEveryLineFromItsOwnBottle) { KillMidDose(Kill::AtASeat); }

// kelv the same: its turn cut short by the restart (the turntable between seats) is made again
// before anything is drawn; no bottle is blamed for giving nothing.
TEST(StockSimulatorRestart, TurnCutShortByAControllerRestartIsMadeAgainOnKelv) {
  KillMidDose(Kill::AtASeat, stockbuild::Build::kelv);
}

}  // namespace

TEST(StockControllerRestart, ShotUnderWayIsCountedFromTheBalanceNotGivenAgain) {
  RestartBehindARelay(Restart::InsideShot, stockbuild::Build::kelvb);
}
TEST(StockControllerRestart, TurnUnderWayIsNotSentAgainFromWhereItStoppedKelvb) {
  RestartBehindARelay(Restart::MidTurn, stockbuild::Build::kelvb);
}
// kelv's slower machine the same (a minute or more each: with DYELAB_LONG_TESTS=1).
static bool LongTests() {
  const char* v = std::getenv("DYELAB_LONG_TESTS");
  return v && std::string(v) == "1";
}
TEST(StockControllerRestart, ShotUnderWayIsCountedFromTheBalanceNotGivenAgainKelv) {
  if (!LongTests()) GTEST_SKIP() << "DYELAB_LONG_TESTS=1";
  RestartBehindARelay(Restart::InsideShot, stockbuild::Build::kelv);
}
TEST(StockControllerRestart, TurnUnderWayIsNotSentAgainFromWhereItStoppedKelv) {
  if (!LongTests()) GTEST_SKIP() << "DYELAB_LONG_TESTS=1";
  RestartBehindARelay(Restart::MidTurn, stockbuild::Build::kelv);
}
