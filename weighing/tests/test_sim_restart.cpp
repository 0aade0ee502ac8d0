// The weighing station's job cycle on a freshly prepared station root when its controller, the
// simulated station running as a process of its own on a pseudo-terminal, is killed while a
// line is weighed and started again on the same device path, and when the station program
// itself (a child process) is killed mid-line while the controller lives on. The station (its
// balance, the cup, what every outlet gave) outlives its controller in the simulator's state
// file, from which the test reads what really went into the cup.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "platform/files/files.h"
#include "platform/files/testing/powercut.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "station_fixture.h"
#include "tools/controllersim/simprocess.h"
#include "tools/prepare/prepare.h"
#include "tools/simulators/simulators.h"
#include "weighing/GANTLA.h"
#include "weighing/QZ06B.h"
#include "weighing/TTBB01.h"
#include "weighing/TTBB02.h"
#include "weighing/a2006dat.h"
#include "weighing/gantltables.h"

namespace {

namespace fs = std::filesystem;
using namespace gantl;

int argc = 1;
char arg0[] = "weighing_tests";
char* argv[] = {arg0, nullptr};

// The station as its state file holds it: "delivered N G" per outlet, "poured G", "weight G".
struct StationState {
  std::map<int, double> delivered;
  double poured = 0, weight = 0;
  double Outlet(int n) const {
    auto it = delivered.find(n);
    return it == delivered.end() ? 0 : it->second;
  }
};

StationState ReadState(const fs::path& file) {
  StationState s;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string what;
    f >> what;
    if (what == "delivered") {
      int n = 0;
      double g = 0;
      if (f >> n >> g) s.delivered[n] = g;
    } else if (what == "poured") {
      f >> s.poured;
    } else if (what == "weight") {
      f >> s.weight;
    }
  }
  return s;
}

// How far a line may end from its target: a pulsed line within the weighing's tolerance and
// the last pulse's spread, a hand-poured one (line 2) where the operator stops. In real time
// the guide's stop signal comes at least 0.75 s after its signal before, in which he may pour
// at a quarter of his rate (0.25 g/s).
double Tolerance(int line) { return line == 2 ? 0.2 : 0.12; }

double Recorded(int line, int32_t record = 1) {
  int32_t r = record;
  a2006dat::JobQueueFile(1, r, 0);
  return text::Val(gantl::G().QueueJob.ActualAmount(line));
}

void CloseAll() {
  ResetStockScreen();
  ResetWeighDialog();
  ResetMainScreen();
  ResetLink();
}

// Closes the program's forms before the event loop that shows them goes, also when an
// assertion leaves the test early.
struct ClosedAtEnd {
  ~ClosedAtEnd() { CloseAll(); }
};

// A prepared lab root with gantl's station root, the hub's job in its queue and the station's
// controller simulator as `./dyelab run gantl` starts it (with its state file), on a fixed
// device path.
class StationRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = controllersim::SimProcess::Program("dyelab-controllersim");
    if (exe_.empty()) GTEST_SKIP() << "no dyelab-controllersim";
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("dl_gantlrestart_" + std::to_string(rd()) + std::to_string(rd()));
    const char* src = std::getenv("DYELAB_SOURCE");
    ASSERT_NE(src, nullptr);
    prepare::Result prepared;
    ASSERT_TRUE(prepare::Prepare(root_, fs::path(src) / "catalog", prepared));
    station_ = root_ / "stations" / "gantl";
    files::SetRoot(station_);
    for (const auto& s : simulators::Needed("gantl"))
      if (s.kind == simulators::Simulator::Kind::Controller) args_ = s.arguments;
    ASSERT_FALSE(args_.empty());
    state_ = station_ / "sim" / "station-machine.state";
    ASSERT_NE(std::find(args_.begin(), args_.end(), state_.string()), args_.end());
    const std::string dev = (station_ / "dev" / "com3").string();
    fs::create_directories(station_ / "dev");
    {
      std::ofstream table(station_ / "config" / "ports.txt");
      table << prepare::kGantlControllerPort << "\t" << dev << controllersim::SimProcess::kInstantWord << "\n";
    }
    args_.insert(args_.end(), {"--link", dev});
    args_.insert(args_.end(), controllersim::SimProcess::kUnpaced.begin(), controllersim::SimProcess::kUnpaced.end());
    ASSERT_TRUE(files::RecordFile(a2006dat::kQueueFile, 872).Write(1, HubJob().data()));
    ASSERT_TRUE(sim_.Start(exe_, args_, station_.string()));
  }
  void TearDown() override {
    sim_.Kill();
    serial::UnplugAll();
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  // The program as it starts: its main screen shown, the hub's job chosen; with noGoods the
  // operator puts no goods on the balance (the placed-weight toggle), which spares the goods'
  // weighing.
  static QZ06B& Open(qtview::QtApp& app, bool noGoods = false) {
    CloseAll();
    gantl::Reset();
    serial::UnplugAll();
    QZ06B& s = MainScreen();
    s.Show();
    app.WaitUntil([] { return false; }, 300);
    if (noGoods) s.Label15_Click(0);
    s.Label14_Click(0);
    EXPECT_EQ(s.Text1[0].Text(), "G-0001");
    return s;
  }

  // Message boxes are answered and kept.
  void AnswerBoxes(QTimer& closer) {
    QObject::connect(&closer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes_.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    closer.start(20);
  }

  // Line 1 of the hub's job is being weighed at outlet 1 and has had more than `grams`.
  bool WeighingLine1(qtview::QtApp& app, QZ06B& s, double grams, int ms) {
    return app.WaitUntil(
        [&] { return s.CycleState == 11 && s.CurrentLine == 1 && ReadState(state_).Outlet(1) > grams; }, ms);
  }

  // After the job: each line holds its target, each outlet gave what its line records, and
  // the screen shows every line in the cup.
  void ExpectJobWhole(QZ06B& s) {
    const StationState st = ReadState(state_);
    EXPECT_NEAR(Recorded(1), st.Outlet(1), 0.05);
    EXPECT_NEAR(Recorded(3), st.Outlet(9), 0.05);
    EXPECT_EQ(st.Outlet(5), 0);  // line 2 is poured by hand
    for (int n = 1; n <= 3; ++n) EXPECT_NEAR(Recorded(n), s.LineTarget[static_cast<size_t>(n)], Tolerance(n)) << n;
    for (int i = 0; i < 3; ++i) EXPECT_NE(s.Label8[i].Caption(), "") << i;
    for (const auto& b : boxes_) ADD_FAILURE() << "message: " << b;
  }

  std::string exe_;
  std::vector<std::string> args_;
  fs::path root_, station_, state_;
  controllersim::SimProcess sim_;
  std::vector<std::string> boxes_;

  // The program in a child process: the station's form opened and its job started, then killed
  // (SIGKILL) once `until` says so; `until` returns 0 for the kill, or the child's exit code when
  // the moment never came.
  void KilledInChild(const std::function<int(qtview::QtApp&, QZ06B&)>& until, bool noGoods = true) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      qtview::QtApp app(argc, argv);
      ClosedAtEnd closed;
      QTimer closer;
      AnswerBoxes(closer);
      QZ06B& s = Open(app, noGoods);
      s.Command1_Click(2);
      if (const int rc = until(app, s); rc != 0) ::_exit(rc);
      ::raise(SIGKILL);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended with " << status;
  }
};

}  // namespace

// The controller killed while a line is weighed (outlet 1 pulsing line 1; with
// DYELAB_LONG_TESTS=1 also outlet 9 pulsing line 3 and the operator pouring line 2 by hand, one
// job each): the main screen tells it in words within 2 s and holds; started again, it is
// reached, the line goes on from what the balance shows and each job ends with every line's
// grams what the station gave.
TEST_F(StationRestart, ControllerKilledMidLineAndStartedAgain) {
  struct KillPoint {
    int line;
    int outlet;     // 0: poured by hand
    double grams;   // given in this line before the kill
  };
  std::vector<KillPoint> points = {{1, 1, 2}};
  const char* longEnv = std::getenv("DYELAB_LONG_TESTS");
  if (longEnv != nullptr && std::string(longEnv) == "1") points.insert(points.end(), {{3, 9, 0.3}, {2, 0, 1.5}});
  {
    files::RecordFile q(a2006dat::kQueueFile, 872);
    records::JobRecord j = HubJob();
    for (size_t k = 2; k <= points.size(); ++k) {
      j.SetJobCode("G-" + text::Format(static_cast<int>(k), "0000"));
      ASSERT_TRUE(q.Write(static_cast<int32_t>(k), j.data()));
    }
  }
  qtview::QtApp app(argc, argv);
  ClosedAtEnd closed;
  QTimer closer;
  AnswerBoxes(closer);
  QZ06B& s = Open(app, true);  // these real-time tests spare the goods' weighing
  for (size_t k = 1; k <= points.size(); ++k) {
    const KillPoint& p = points[k - 1];
    const int32_t record = static_cast<int32_t>(k);
    s.Label14_Click(static_cast<int>(k - 1));
    ASSERT_EQ(s.SelectedRecord, record);
    const StationState before = ReadState(state_);
    s.Command1_Click(2);
    const double poured = before.poured;
    ASSERT_TRUE(app.WaitUntil(
        [&] {
          if (s.CycleState != 11 || s.CurrentLine != p.line) return false;
          const StationState now = ReadState(state_);
          return p.outlet > 0 ? now.Outlet(p.outlet) - before.Outlet(p.outlet) > p.grams : now.poured - poured > p.grams;
        },
        240000))
        << "job " << k << " state " << s.CycleState;
    sim_.Kill();
    ASSERT_TRUE(app.WaitUntil([&] { return s.LineState.Caption().find("控制器線路中斷") != std::string::npos; }, 2000))
        << "'" << s.LineState.Caption() << "'";
    const StationState atKill = ReadState(state_);
    app.WaitUntil([] { return false; }, 3000);
    EXPECT_EQ(s.CycleState, 11);  // held, not gone on from the last reading
    if (p.outlet > 0) {  // nothing recorded that did not go in
      EXPECT_LE(Recorded(p.line, record), atKill.Outlet(p.outlet) - before.Outlet(p.outlet) + 0.01);
    }
    ASSERT_TRUE(sim_.Start(exe_, args_, station_.string()));
    // Reached again on the reopen schedule; a loaded machine can be slow to start the simulator
    // (patience, not a time the program must keep).
    ASSERT_TRUE(app.WaitUntil([&] { return s.LineState.Caption().empty(); }, 20000)) << s.LineState.Caption();
    ASSERT_TRUE(app.WaitUntil([&] { return s.CycleState == 0; }, 300000)) << "job " << k << " state " << s.CycleState;
    const StationState st = ReadState(state_);
    const double gave1 = st.Outlet(1) - before.Outlet(1), gave9 = st.Outlet(9) - before.Outlet(9);
    EXPECT_NEAR(Recorded(1, record), gave1, 0.05) << k;
    EXPECT_NEAR(Recorded(3, record), gave9, 0.05) << k;
    EXPECT_EQ(st.Outlet(5), 0);  // line 2 is poured by hand
    for (int n = 1; n <= 3; ++n)
      EXPECT_NEAR(Recorded(n, record), s.LineTarget[static_cast<size_t>(n)], Tolerance(n)) << k << " " << n;
    for (int i = 0; i < 3; ++i) EXPECT_NE(s.Label8[i].Caption(), "") << k << " " << i;
    std::printf("controller restart at line %d: outlet 1 %.3f g for %.2f g recorded, line 2 %.2f g for %.2f g, outlet 9 "
                "%.3f g for %.2f g\n",
                p.line, gave1, Recorded(1, record), Recorded(2, record), s.LineTarget[2], gave9, Recorded(3, record));
  }
  for (const auto& b : boxes_) ADD_FAILURE() << "message: " << b;
  s.Timer1.SetInterval(0);
  CloseAll();
}

// The program (a child process) killed (SIGKILL) while outlet 1 gives line 1 its second pulse, the controller
// living on: the grams line 1 had by its last reading are in the record, the pulse under way is
// counted from the balance when the job is taken up again (this process, which has not run the
// program), and the rest of the job is weighed: line 1 gets only what it lacks.
TEST_F(StationRestart, ProgramKilledMidLineIsTakenUpByTheNext) {
  // The first pulse gives about two thirds of the line's 10 g.
  KilledInChild([&](qtview::QtApp& app, QZ06B& s) { return WeighingLine1(app, s, 7.2, 240000) ? 0 : 3; });
  if (HasFatalFailure()) return;
  {
    qtview::QtApp app(argc, argv);
    ClosedAtEnd closed;
    // The controller gives the pulse it had been given to its end.
    app.WaitUntil([] { return false; }, 3000);
    const StationState left = ReadState(state_);
    ASSERT_GT(left.Outlet(1), 7.2);
    EXPECT_LT(Recorded(1), 7.2);  // the grams of the pulse before; the one under way is not yet
    EXPECT_GT(Recorded(1), 5);
    QTimer closer;
    AnswerBoxes(closer);
    QZ06B& s = Open(app, true);
    s.Command1_Click(2);
    ASSERT_TRUE(app.WaitUntil([&] { return s.CycleState == 0; }, 300000)) << "state " << s.CycleState;
    ExpectJobWhole(s);
    const StationState st = ReadState(state_);
    std::printf("program killed mid-line: outlet 1 %.3f g for %.2f g recorded (%.2f g at the kill), outlet 9 %.3f g "
                "for %.2f g\n",
                st.Outlet(1), Recorded(1), left.Outlet(1), st.Outlet(9), Recorded(3));
    s.Timer1.SetInterval(0);
    CloseAll();
  }
}

// The same while the operator pours line 2 by hand (DYELAB_LONG_TESTS=1 only, it runs in real
// time): he pours on with nobody to guide him until the taken-up job asks for the cup, and the
// record of line 2 is all that he poured for it, counted from the balance; it is not poured again.
TEST_F(StationRestart, ProgramKilledInAHandPourIsTakenUpByTheNext) {
  const char* longEnv = std::getenv("DYELAB_LONG_TESTS");
  if (longEnv == nullptr || std::string(longEnv) != "1") GTEST_SKIP() << "DYELAB_LONG_TESTS=1 runs it";
  const fs::path mark = root_ / "line2.txt";
  KilledInChild([&](qtview::QtApp& app, QZ06B& s) {
    if (!app.WaitUntil([&] { return s.CycleState == 11 && s.CurrentLine == 2 && WeighDialogOpen(); }, 240000)) return 3;
    const double start = ReadState(state_).poured;
    std::ofstream(mark) << start << "\n";
    return app.WaitUntil([&] { return ReadState(state_).poured - start > 1.5; }, 60000) ? 0 : 6;
  });
  if (HasFatalFailure()) return;
  double before = 0;
  std::ifstream(mark) >> before;
  {
    qtview::QtApp app(argc, argv);
    ClosedAtEnd closed;
    EXPECT_NEAR(Recorded(1), ReadState(state_).Outlet(1), 0.05);
    EXPECT_EQ(Recorded(2), 0);
    QTimer closer;
    AnswerBoxes(closer);
    QZ06B& s = Open(app, true);
    s.Command1_Click(2);
    ASSERT_TRUE(app.WaitUntil([&] { return s.CycleState == 0; }, 300000)) << "state " << s.CycleState;
    const StationState st = ReadState(state_);
    EXPECT_NEAR(Recorded(1), st.Outlet(1), 0.05);
    EXPECT_NEAR(Recorded(3), st.Outlet(9), 0.05);
    EXPECT_NEAR(Recorded(2), st.poured - before, 0.1);
    EXPECT_GT(Recorded(2), s.LineTarget[2] - Tolerance(2));
    for (const auto& b : boxes_) ADD_FAILURE() << "message: " << b;
    std::printf("program killed in a hand pour: line 2 %.2f g recorded for %.2f g poured (target %.2f g)\n", Recorded(2),
                st.poured - before, s.LineTarget[2]);
    s.Timer1.SetInterval(0);
    CloseAll();
  }
}

// The program (a child process) killed while the operator puts the goods into the cup (4 g of
// its 10 g in): the goods under way were noted from the pour's tare on, so the job taken up
// again counts them from the balance and asks only for what is missing. The cup holds the
// job's goods once (no second 10 g), the lines are weighed for the goods in the cup, and nothing
// is said.
TEST_F(StationRestart, ProgramKilledInTheGoodsPourAsksOnlyTheRest) {
  const fs::path mark = root_ / "goods.txt";
  KilledInChild(
      [&](qtview::QtApp& app, QZ06B& s) {
        if (!app.WaitUntil([&] { return s.CycleState == 8 && WeighDialogOpen() && WeighDialog().State() == 10; }, 240000))
          return 3;
        const double start = ReadState(state_).poured;
        std::ofstream(mark) << start << "\n";
        return app.WaitUntil([&] { return ReadState(state_).poured - start > 4; }, 60000) ? 0 : 6;
      },
      false);
  if (HasFatalFailure()) return;
  double before = 0;
  std::ifstream(mark) >> before;
  {
    qtview::QtApp app(argc, argv);
    ClosedAtEnd closed;
    QTimer closer;
    AnswerBoxes(closer);
    QZ06B& s = Open(app, false);
    s.Command1_Click(2);
    // The goods step is what this test is about: with DYELAB_LONG_TESTS=1 the job is weighed
    // to its end on those goods.
    const char* longEnv = std::getenv("DYELAB_LONG_TESTS");
    const bool whole = longEnv != nullptr && std::string(longEnv) == "1";
    ASSERT_TRUE(app.WaitUntil([&] { return whole ? s.CycleState == 0 : s.CycleState >= 9 && s.CycleState <= 11; }, 300000))
        << "state " << s.CycleState;
    const StationState st = ReadState(state_);
    const double goods = st.poured - before - (whole ? Recorded(2) : 0);
    const double shown = text::Val(s.Text1[4].Text());
    std::printf("program killed in the goods pour: %.2f g of goods poured in all, %.2f g taken as the goods\n", goods,
                shown);
    EXPECT_LT(goods, 13) << "the goods were asked for again";
    EXPECT_GE(shown, 10);
    EXPECT_NEAR(shown, goods, 0.1);
    if (whole) ExpectJobWhole(s);
    for (const auto& b : boxes_) ADD_FAILURE() << "message: " << b;
    s.Timer1.SetInterval(0);
    CloseAll();
  }
}

// The power cut (the disk losing what was not synced, the controller going with it) at each
// moment of line 1's last pulses and of its recording at its end: each cut, with the
// controller started again on the station as the cut found it, is taken up by the next start.
// The grams in the cup are counted from the balance: line 1's record is what outlet 1 gave, and
// 計量 goes on with line 2 without dosing line 1 again. Normally the first moment inside a pulse
// and every moment of the line's end (its record written, its pulse note removed); with
// DYELAB_LONG_TESTS=1 every moment.
TEST_F(StationRestart, PowerCutInALinesLastPulsesIsCountedFromTheBalance) {
  struct Cut {
    fs::path dir;
    bool atEnd = false;  // cut as the line ends (its weighing finished), else inside a pulse
  };
  std::vector<Cut> cuts;
  {
    qtview::QtApp app(argc, argv);
    ClosedAtEnd closed;
    QTimer closer;
    AnswerBoxes(closer);
    QZ06B& s = Open(app, true);
    files::testing::PowerCut pc(station_);
    pc.OnMoment([&](long) {
      if (s.CycleState != 11 || s.CurrentLine != 1 || ReadState(state_).Outlet(1) < 9) return;
      const bool atEnd = gantl::G().WeighRequest[9] == 1;
      Cut c{root_ / ("cut" + std::to_string(cuts.size())), atEnd};
      pc.CutInto(c.dir, files::testing::PowerCut::Outcome::kSynced);
      // The machine stands as the power left it: its own state, not the PC's disk.
      std::error_code ec;
      fs::copy_file(state_, c.dir / "sim" / "station-machine.state", fs::copy_options::overwrite_existing, ec);
      cuts.push_back(c);
    });
    s.Command1_Click(2);
    ASSERT_TRUE(app.WaitUntil([&] { return s.CycleState == 11 && s.CurrentLine == 2; }, 240000)) << s.CycleState;
    pc.OnMoment({});
    sim_.Kill();
    s.Timer1.SetInterval(0);
    CloseAll();
  }
  ASSERT_FALSE(cuts.empty());
  const char* longEnv = std::getenv("DYELAB_LONG_TESTS");
  const bool every = longEnv != nullptr && std::string(longEnv) == "1";
  if (!every) {
    // The first cut inside a pulse and each one at the line's end (its record and its note).
    std::vector<Cut> some;
    for (const Cut& c : cuts)
      if (c.atEnd || (some.empty() && !c.atEnd)) some.push_back(c);
    cuts = some;
    ASSERT_GE(cuts.size(), 3u) << "no cut at the line's end";
  }
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.dir.string() + (c.atEnd ? " (at the line's end)" : " (inside a pulse)"));
    const fs::path state = c.dir / "sim" / "station-machine.state";
    std::vector<std::string> args = args_;
    std::replace(args.begin(), args.end(), state_.string(), state.string());
    ASSERT_TRUE(sim_.Start(exe_, args, c.dir.string()));
    files::SetRoot(c.dir);
    const double gave = ReadState(state).Outlet(1);
    {
      qtview::QtApp app(argc, argv);
      ClosedAtEnd closed;
      QTimer closer;
      AnswerBoxes(closer);
      QZ06B& s = Open(app, true);
      const double shown = text::Val(s.Label8[0].Caption());
      s.Command1_Click(2);
      const bool on = app.WaitUntil([&] { return s.CycleState == 11 && s.CurrentLine >= 2; }, 120000);
      EXPECT_TRUE(on) << "state " << s.CycleState << " line " << s.CurrentLine << " (差 " << shown << " shown at the start)";
      // A pulse the power cut short left the line short: it is topped up, from what the cup holds.
      const double all = ReadState(state).Outlet(1);
      EXPECT_NEAR(Recorded(1), all, 0.03) << gave << " g given before the cut";
      EXPECT_NEAR(Recorded(1), s.LineTarget[1], 0.12);
      if (c.atEnd) {
        EXPECT_LT(all - gave, 0.005) << "line 1 dosed again";
      }
      for (const auto& b : boxes_) ADD_FAILURE() << "message: " << b;
      boxes_.clear();
      std::printf("power cut %s: outlet 1 %.3f g at the cut, %.3f g in all, line 1 recorded %.3f g\n",
                  c.atEnd ? "at the line's end" : "in a pulse", gave, all, Recorded(1));
      s.Timer1.SetInterval(0);
      CloseAll();
    }
    sim_.Kill();
  }
}
