// The robot in real (offscreen) windows on its prepared station root: the main screen opens
// its three screens through its buttons, each in a window closed by its own end button, and
// a cup assigned and started by clicks is dripped on the simulated robot.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "robot/NEWQZAD.h"
#include "robot/plcne.h"
#include "robot/plsdat.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/robotdevice.h"
#include "tools/controllersim/robotmodel.h"
#include "tools/controllersim/simdevice.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"

namespace {

namespace fs = std::filesystem;
namespace rp = robot::plsdat;

int argc = 1;
char arg0[] = "robot_tests";
char* argv[] = {arg0, nullptr};

class RobotWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("dl_dorlwin_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root_);
    const char* src = std::getenv("DYELAB_SOURCE");
    ASSERT_NE(src, nullptr);
    prepare::Result r;
    ASSERT_TRUE(prepare::Prepare(root_, fs::path(src) / "catalog", r))
        << (r.problems.empty() ? std::string() : r.problems.front());
    files::SetRoot(root_ / prepare::StationFolder("dorl"));
    rp::Reset();
    robot::plcne::Reset();
    // A quick machine: the drip valve gives 5 g/s, the balance settles at once.
    int16_t rec = 1;
    ASSERT_TRUE(rp::MeteringCalibrationFile(1, rec));
    for (int k = 1; k <= 30; ++k) rp::G().Metering.SetAmount(k, 5 * rp::G().Metering.Time(k));
    ASSERT_TRUE(rp::MeteringCalibrationFile(2, rec));
    rp::MachineParameter().SetFirst("0.2");
    rp::MachineParameter().SetSecond("");
    rec = 42;
    ASSERT_TRUE(rp::MachineParameterFile(2, rec));
    serial::UnplugAll();
    app_ = std::make_unique<qtview::QtApp>(argc, argv);
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    model_ = std::make_unique<controllersim::RobotModel>(*sim_);
    model_->dripRate = 5;
    model_->speedFactor = 8;
    model_->settleSeconds = 0.05;
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(*sim_));
    serial::Plug(2, std::make_shared<controllersim::RobotBalanceDevice>(*model_, 1));
    serial::Plug(3, std::make_shared<controllersim::RobotBalanceDevice>(*model_, 2));
    // Message boxes and the secondary screens would wait for a person: note and close them.
    closer_ = std::make_unique<QTimer>();
    QObject::connect(closer_.get(), &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes_.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
        return;
      }
      forms::Form* top = app_->TopModal();
      if (top != lastTop_) clicks_ = 0;
      lastTop_ = top;
      if (!top || top == main_.get() || !app_->WindowOf(*top)) return;
      if (clicks_ == 0) shown_.push_back(top->Name() + (app_->WindowOf(*top)->windowTitle().isEmpty() ? "" : " shown"));
      if (clicks_++ % 10 != 0) return;  // clicked; it is closing
      forms::Control* end = top->FindControl("Command1", top->Name() == "kdaaa" ? 0 : 1);
      if (auto* b = end ? qobject_cast<QAbstractButton*>(app_->WidgetOf(*end)) : nullptr) b->click();
    });
    closer_->start(50);
  }
  void TearDown() override {
    closer_.reset();
    main_.reset();
    serial::UnplugAll();
    model_.reset();
    sim_.reset();
    app_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  bool Click(forms::Control& c) {
    auto* b = qobject_cast<QAbstractButton*>(app_->WidgetOf(c));
    if (!b || !b->isEnabled() || !b->isVisible()) return false;
    b->click();
    return true;
  }

  fs::path root_;
  std::unique_ptr<qtview::QtApp> app_;
  std::unique_ptr<controllersim::Simulator> sim_;
  std::unique_ptr<controllersim::RobotModel> model_;
  std::unique_ptr<QTimer> closer_;
  std::unique_ptr<NEWQZAD> main_;
  std::vector<std::string> boxes_, shown_;
  forms::Form* lastTop_ = nullptr;
  int clicks_ = 0;
};

TEST_F(RobotWindow, MainScreenOpensItsScreensAndDripsACup) {
  main_ = std::make_unique<NEWQZAD>();
  main_->Show();
  ASSERT_NE(app_->WindowOf(*main_), nullptr);
  ASSERT_EQ(main_->Timer1.Interval(), 50);
  ASSERT_TRUE(app_->WaitUntil([this] { return main_->Ax(1, 9) == 0 && main_->Ax(5, 9) == 0; }, 5000));
  EXPECT_EQ(main_->Label4[2].Caption(), "COM");
  // A folder of this run's own: another run at once writes its own picture.
  const fs::path png = fs::temp_directory_path() / ("dyelab_robot_screens-" + std::to_string(::getpid())) / "NEWQZAD.png";
  fs::create_directories(png.parent_path());
  EXPECT_TRUE(app_->SavePng(*main_, png.string()));
  for (int button : {9, 6, 10}) {
    const size_t before = shown_.size();
    lastTop_ = nullptr;  // the next screen may be made where the last one was
    clicks_ = 0;
    ASSERT_TRUE(Click(main_->Command1[button])) << button;
    ASSERT_TRUE(app_->WaitUntil([&] { return shown_.size() > before && !app_->TopModal(); }, 5000)) << button;
  }
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[0], "qzad1 shown");
  EXPECT_EQ(shown_[1], "QZAD2 shown");
  EXPECT_EQ(shown_[2], "kdaaa shown");
  // The ports came back after the stock-solution screen.
  ASSERT_TRUE(app_->WaitUntil([this] { return main_->MSComm1.PortOpen(); }, 2000));

  main_->Text1[2].SetText("1");
  main_->Text1[3].SetText("1");
  ASSERT_TRUE(Click(main_->Command2[0]));
  ASSERT_EQ(main_->CupJobRecords[0], 1);
  ASSERT_TRUE(Click(main_->Command1[11]));
  ASSERT_TRUE(app_->WaitUntil([this] { return main_->ST(1) == 0; }, 60000)) << "seat " << main_->RobotAxisTable[246];
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_NEAR(model_->Dripped(1, 1), 3.0, 0.1);  // real time: a drop more or less
  int32_t job = 1;
  ASSERT_TRUE(rp::RecipeJobFile(1, job, 1));
  EXPECT_GT(text::Val(rp::G().Job.ActualAmount(3)), 0.09);
}

}  // namespace
