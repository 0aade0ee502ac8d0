// The robot's simulator as a process of its own on pseudo-terminals, killed as if its plug
// were pulled and started again on the same device paths: dorl tells the lost line in words,
// shows both balances' weights as not live, and reaches the controller and the balances again
// once they are back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/controllerframe.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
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

  fs::path root_;
  controllersim::SimProcess sim_;
  std::unique_ptr<qtview::QtApp> app_;
  std::unique_ptr<QTimer> closer_;
  std::unique_ptr<NEWQZAD> main_;
  std::vector<std::string> boxes_;
};

TEST_F(RobotLineBack, TheLostLineIsToldAndTheRobotIsReachedAgain) {
  const std::string exe = controllersim::SimProcess::Program("dyelab-controllersim");
  if (exe.empty()) GTEST_SKIP() << "no dyelab-controllersim";
  const char* src = std::getenv("DYELAB_SOURCE");
  ASSERT_NE(src, nullptr);
  std::random_device rd;
  root_ = fs::temp_directory_path() / ("dl_dorlback_" + std::to_string(rd()) + std::to_string(rd()));
  prepare::Result r;
  ASSERT_TRUE(prepare::Prepare(root_, fs::path(src) / "catalog", r))
      << (r.problems.empty() ? std::string() : r.problems.front());
  const fs::path station = root_ / prepare::StationFolder("dorl");
  files::SetRoot(station);
  fs::create_directories(station / "dev");
  const std::string dev[3] = {(station / "dev" / "com1").string(), (station / "dev" / "com2").string(),
                              (station / "dev" / "com3").string()};
  {
    std::ofstream table(station / "config" / "ports.txt");
    for (int n = 0; n < 3; ++n) table << n + 1 << '\t' << dev[n] << '\n';
  }
  const std::vector<std::string> args = {"--model", "robot", "--link", dev[0], "--balance-link", dev[1],
                                         "--balance-link", dev[2]};
  ASSERT_TRUE(sim_.Start(exe, args, station.string(), 3)) << sim_.output;

  robot::plsdat::Reset();
  robot::plcne::Reset();
  serial::UnplugAll();
  app_ = std::make_unique<qtview::QtApp>(argc, argv);
  // What the start-up finds is said in boxes: note and close them.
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
  NEWQZAD& f = *main_;
  ASSERT_TRUE(f.MSComm1.PortOpen());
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
    ASSERT_TRUE(sim_.Start(exe, args, station.string(), 3)) << sim_.output;
    ASSERT_TRUE(asked([&] { return f.Label4[2].Caption() == "< PLC ? >" && !f.MSComm1.LineLost(); }, 100))
        << "round " << round << ": " << f.Label4[2].Caption();
    // The balances' simulator starts again beside the controller's; on a loaded machine the first
    // settled weights can take a while (the wait is patience, not a time the program must keep).
    ASSERT_TRUE(app_->WaitUntil([&] { return f.Label4[4].BackColor() == live && f.Label4[5].BackColor() == live; },
                                20000))
        << "round " << round << ": the weights are not live again";
  }
  EXPECT_GE(f.MSComm1.LineLosses(), 2);
}

}  // namespace
