// The robot's simulator as a process of its own on pseudo-terminals, killed as if its plug
// were pulled and started again on the same device paths: dorl tells the lost line in words,
// shows both balances' weights as not live, and reaches the controller and the balances again
// once they are back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/controllerframe.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "robot/NEWQZAD.h"
#include "robot/plcne.h"
#include "robot/plsdat.h"
#include "tools/controllersim/simprocess.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"

namespace {

namespace fs = std::filesystem;

int argc = 1;
char arg0[] = "robot_tests";
char* argv[] = {arg0, nullptr};

class RobotLineBack : public ::testing::Test {
 protected:
  void TearDown() override {
    closer_.reset();
    main_.reset();
    sim_.Kill();
    serial::UnplugAll();
    app_.reset();
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  // A prepared dorl station with the robot's simulator on its ports (keeping its machine in
  // <station>/sim/robot-machine.state) and dorl's main screen on it; what the program says in
  // boxes is noted and each box closed.
  void StartStation() {
    exe_ = controllersim::SimProcess::Program("dyelab-controllersim");
    if (exe_.empty()) GTEST_SKIP() << "no dyelab-controllersim";
    const char* src = std::getenv("DYELAB_SOURCE");
    ASSERT_NE(src, nullptr);
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("dl_dorlback_" + std::to_string(rd()) + std::to_string(rd()));
    prepare::Result r;
    ASSERT_TRUE(prepare::Prepare(root_, fs::path(src) / "catalog", r))
        << (r.problems.empty() ? std::string() : r.problems.front());
    station_ = root_ / prepare::StationFolder("dorl");
    files::SetRoot(station_);
    fs::create_directories(station_ / "dev");
    const std::string dev[3] = {(station_ / "dev" / "com1").string(), (station_ / "dev" / "com2").string(),
                                (station_ / "dev" / "com3").string()};
    {
      std::ofstream table(station_ / "config" / "ports.txt");
      for (int n = 0; n < 3; ++n)
        table << n + 1 << '\t' << dev[n] << (n == 0 ? controllersim::SimProcess::kInstantWord : "") << '\n';
    }
    args_ = {"--model",        "robot", "--link",          dev[0], "--balance-link", dev[1], "--balance-link", dev[2],
             "--machine-state", (station_ / "sim" / "robot-machine.state").string(), "--speed-factor", "10",
             "--pacing",        "off"};
    ASSERT_TRUE(StartSimulator());

    robot::plsdat::Reset();
    robot::plcne::Reset();
    serial::UnplugAll();
    app_ = std::make_unique<qtview::QtApp>(argc, argv);
    closer_ = std::make_unique<QTimer>();
    QObject::connect(closer_.get(), &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes_.push_back(box->text().toStdString());
        box->done(QMessageBox::No);
      }
    });
    closer_->start(50);
    main_ = std::make_unique<NEWQZAD>();
    main_->Show();
    ASSERT_TRUE(main_->MSComm1.PortOpen());
  }
  bool StartSimulator() { return sim_.Start(exe_, args_, station_.string(), 3); }
  void Wait(int ms) {
    app_->WaitUntil([] { return false; }, ms);
  }
  // The machine as the simulator keeps it: "what a b c" lines of its state file.
  std::map<std::string, double> MachineState() {
    std::map<std::string, double> out;
    std::ifstream in(station_ / "sim" / "robot-machine.state");
    std::string line;
    while (std::getline(in, line)) {
      const size_t last = line.rfind(' ');
      if (last != std::string::npos) out[line.substr(0, last)] = std::atof(line.c_str() + last + 1);
    }
    return out;
  }

  fs::path root_, station_;
  std::string exe_;
  std::vector<std::string> args_;
  controllersim::SimProcess sim_;
  std::unique_ptr<qtview::QtApp> app_;
  std::unique_ptr<QTimer> closer_;
  std::unique_ptr<NEWQZAD> main_;
  std::vector<std::string> boxes_;
};

TEST_F(RobotLineBack, TheLostLineIsToldAndTheRobotIsReachedAgain) {
  StartStation();
  if (IsSkipped() || HasFatalFailure()) return;
  NEWQZAD& f = *main_;
  const std::string silent = controllerframe::SilentLineText(1), lost = controllerframe::LostLineText(1);
  auto weighing = [&] { return f.Label4[4].BackColor() == f.Label4[5].BackColor() && !f.Label4[4].Caption().empty(); };
  ASSERT_TRUE(app_->WaitUntil([&] { return f.Ax(1, 9) == 0 && f.Ax(5, 9) == 0; }, 5000));
  app_->WaitUntil([] { return false; }, 1500);
  ASSERT_NE(f.Label4[2].Caption(), silent);
  ASSERT_TRUE(weighing());
  const auto live = f.Label4[4].BackColor();

  // The machine at rest is asked nothing; the cycle's read of the axes is what finds the line.
  auto asked = [&](const std::function<bool()>& done, int tries) {
    for (int i = 0; i < tries; ++i) {
      f.ReadValues(f.RobotReadRegisterTable[1], 18);
      if (done()) return true;
      app_->WaitUntil([] { return false; }, 200);
    }
    return done();
  };
  for (int round = 1; round <= 2; ++round) {
    sim_.Kill();
    ASSERT_TRUE(asked([&] { return f.Label4[2].Caption() == lost; }, 10))
        << "round " << round << ": " << f.Label4[2].Caption();
    EXPECT_TRUE(f.MSComm1.LineLost());
    EXPECT_TRUE(f.MSComm1.PortOpen());  // still the program's port, opened again on its schedule
    ASSERT_TRUE(app_->WaitUntil([&] { return f.Label4[4].BackColor() != live && f.Label4[5].BackColor() != live; },
                                5000))
        << "round " << round << ": the weights are shown as live";
    ASSERT_TRUE(StartSimulator()) << sim_.output;
    ASSERT_TRUE(asked([&] { return f.Label4[2].Caption() == "< PLC ? >" && !f.MSComm1.LineLost(); }, 300))
        << "round " << round << ": " << f.Label4[2].Caption();
    // The balances' simulator starts again beside the controller's; on a loaded machine the first
    // settled weights can take a while (the wait is patience, not a time the program must keep).
    ASSERT_TRUE(app_->WaitUntil([&] { return f.Label4[4].BackColor() == live && f.Label4[5].BackColor() == live; },
                                60000))
        << "round " << round << ": the weights are not live again";
  }
  EXPECT_GE(f.MSComm1.LineLosses(), 2);
}

// The simulator process killed three times during a rack cup, twice while a seat drips with the
// carriages at rest and once while the carriage brings a bottle to its seat, and started again
// on the machine it left (its registers, open valve and move under way lost): the cup goes on
// once the line is back, each line ends at its target once, the grams
// the simulated machine dripped from each bottle are the stored ones, and every bottle is back
// in the rack with the seats as the screen says.
TEST_F(RobotLineBack, ACupGoesOnOnceAcrossRestartsOfTheSimulator) {
  StartStation();
  if (IsSkipped() || HasFatalFailure()) return;
  NEWQZAD& f = *main_;
  const auto atRest = [&] {
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8})
      if (f.Ax(n, 9) != 0) return false;
    return true;
  };
  ASSERT_TRUE(app_->WaitUntil(atRest, 30000));
  // The rack recipe DORL-A1-4 (bottles 25..27) at A-1 position 4, on balance 1.
  f.Text1[2].SetText("4");
  f.Text1[3].SetText("4");
  f.Command2[0].Click();
  f.Command1[11].Click();
  const auto finished = [&] {
    int n = 0;
    for (int m = 1; m <= 3; ++m) {
      const std::string d = text::Trim(f.Label11[74 + m].Caption());
      n += !d.empty() && d != "~~~" && d != "----";
    }
    return n;
  };
  // A balance stopped by a loss (said in a box) is started again by the operator.
  size_t seen = 0;
  int starts = 0;
  const auto operatorStarts = [&] {
    if (f.ST(1) != 0 || boxes_.size() <= seen || starts >= 6) return false;
    seen = boxes_.size();
    ++starts;
    f.Command1[11].Click();
    return true;
  };
  const auto said = [&] {
    std::string all;
    for (const auto& b : boxes_) all += " [" + b + "]";
    return all;
  };
  // On a loaded machine the last line can drip only while a carriage takes the previous bottle
  // back, so the cup may end before a third moment with the carriages at rest comes: the kills
  // that landed are then the test's (never fewer than two).
  int kills = 0;
  for (int kill = 0; kill < 3; ++kill) {
    const auto ended = [&] { return kill >= 2 && f.ST(1) <= 0 && finished() == 3 && boxes_.size() <= seen; };
    ASSERT_TRUE(app_->WaitUntil(
        [&] {
          operatorStarts();
          if (ended()) return true;
          if (f.ST(1) <= 0) return false;
          // Second: while the carriage brings a bottle to its seat, under way.
          if (kill == 1) return f.TransferStep[1] == 8 && f.Ax(1, 9) == 1 && f.Ax(1, 8) > 0;
          return f.RobotAxisTable[248] == 3 && finished() >= kill / 2 && f.TransferStep[1] == 0 && f.Ax(1, 9) == 0 &&
                 f.Ax(3, 9) == 0 && f.Ax(7, 9) == 0;
        },
        180000))
        << "kill " << kill + 1 << ": drip " << f.RobotAxisTable[248] << " finished " << finished() << " ST " << f.ST(1)
        << " carriage " << f.TransferStep[1] << ":" << said();
    if (ended()) {
      std::printf("the cup ended before kill %d could land\n", kill + 1);
      break;
    }
    ++kills;
    sim_.Kill();
    Wait(1500);
    ASSERT_TRUE(StartSimulator()) << sim_.output;
  }
  ASSERT_TRUE(app_->WaitUntil([&] { return !operatorStarts() && f.ST(1) == 0; }, 300000))
      << "starts " << starts << ":" << said();
  Wait(500);
  ASSERT_FALSE(operatorStarts()) << said();
  EXPECT_EQ(f.ST(1), 0);
  EXPECT_GE(f.MSComm1.LineLosses(), kills);
  const double amounts[] = {0.2, 0.15, 0.1};
  int32_t record = 28;
  ASSERT_TRUE(robot::plsdat::RecipeJobFile(1, record, 1));
  const auto machine = MachineState();
  for (int m = 1; m <= 3; ++m) {
    const double stored = text::Val(robot::plsdat::G().Job.ActualAmount(m));
    EXPECT_NEAR(stored, amounts[m - 1], amounts[m - 1] * 0.02) << "line " << m;
    const auto grams = machine.find("bottle " + std::to_string(24 + m));
    ASSERT_NE(grams, machine.end()) << "line " << m;
    EXPECT_NEAR(stored * 10, grams->second, 0.02) << "line " << m;
  }
  for (int bottle = 25; bottle <= 27; ++bottle) {
    const auto place = machine.find("rack " + std::to_string(bottle));
    ASSERT_NE(place, machine.end());
    EXPECT_EQ(place->second, bottle);
  }
  EXPECT_TRUE(machine.count("carriage 1 0")) << "the gripper of carriage 1 holds nothing";
  // The seats without a fixed bottle are free on the machine and on the screen.
  for (int k = 4; k <= 6; ++k) {
    const auto seat = machine.find("seat 1 " + std::to_string(k));
    EXPECT_TRUE(seat == machine.end() || seat->second <= 0) << "seat " << k;
    EXPECT_EQ(text::Trim(f.Label18[k - 1].Caption()), "") << "seat " << k;
  }
}

}  // namespace
