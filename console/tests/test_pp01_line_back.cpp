// The console's lines when their devices go away and come back: the simulated machine (the
// controller and both balances, one process on pseudo-terminals) is killed as a pulled plug and
// started again on the same device paths. The main screen tells the lost lines in words within
// 2 s, keeps its cycle going, and takes replies and balance lines again once they are back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "common/controllerframe.h"
#include "common/vbdat.h"
#include "console/PP01.h"
#include "console/consolescreens.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "tools/controllersim/simprocess.h"
#include "tools/prepare/prepare.h"

namespace {

namespace fs = std::filesystem;

int argc = 1;
char arg0[] = "console_tests";
char* argv[] = {arg0, nullptr};

class LineBack : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = controllersim::SimProcess::Program("dyelab-controllersim");
    if (exe_.empty()) GTEST_SKIP() << "no dyelab-controllersim";
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("dl_lineback_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root_);
    const char* src = std::getenv("DYELAB_SOURCE");
    ASSERT_NE(src, nullptr);
    prepare::Result r;
    ASSERT_TRUE(prepare::Prepare(root_, fs::path(src) / "catalog", r));
    files::SetRoot(root_);
    fs::create_directories(root_ / "dev");
    {
      std::ofstream table(root_ / "config" / "ports.txt");
      for (int n = 1; n <= 3; ++n) table << n << "\t" << Dev(n) << (n == 1 ? controllersim::SimProcess::kInstantWord : "") << "\n";
    }
    consoletables::Reset();
    plsdat::Reset();
    vbdat::Reset();
    consolescreens::Reset();
    serial::UnplugAll();
    ASSERT_TRUE(StartMachine());
    app_ = std::make_unique<qtview::QtApp>(argc, argv);
  }
  void TearDown() override {
    main_.reset();
    consolescreens::Reset();
    serial::UnplugAll();
    app_.reset();
    sim_.Kill();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::string Dev(int n) const { return (root_ / "dev" / ("com" + std::to_string(n))).string(); }
  bool StartMachine() {
    return sim_.Start(exe_, {"--link", Dev(1), "--balance-link", Dev(2), "--balance-link", Dev(3), "--pacing", "off"},
                      root_.string(), 3);
  }
  bool Wait(const std::function<bool()>& pred, int ms) { return app_->WaitUntil(pred, ms); }
  double Now() const { return text::Timer(); }

  std::string exe_;
  fs::path root_;
  controllersim::SimProcess sim_;
  std::unique_ptr<qtview::QtApp> app_;
  std::unique_ptr<PP01> main_;
};

TEST_F(LineBack, LostLinesAreToldAndTheConsoleGoesOnWhenTheyAreBack) {
  main_ = std::make_unique<PP01>();
  main_->screens.show = [](const char*) {};
  main_->Show();
  PP01& f = *main_;
  auto& t = consoletables::T();
  ASSERT_TRUE(Wait([&] { return f.ControllerLine == PP01::LineState::Answering && t.HomingStep == 0; }, 30000));
  ASSERT_TRUE(Wait([&] { return std::fabs(text::ElapsedSince(consoletables::MS(13))) < 0.3; }, 3000));
  EXPECT_EQ(f.LineLabel.Caption(), "");

  // The plug is pulled: every line is told lost within 2 s, the controller's first.
  sim_.Kill();
  const double pulled = Now();
  const std::string lost = controllerframe::LostLineText(1) + "; " + PP01::BalanceLostText(2) + "; " +
                           PP01::BalanceLostText(3);
  ASSERT_TRUE(Wait([&] { return f.LineLabel.Caption() == lost; }, 5000)) << f.LineLabel.Caption();
  EXPECT_LE(Now() - pulled, 2.0);
  EXPECT_EQ(f.LineLabel.BackColor(), forms::QBColor(12));
  // The ports stay open for the program: nothing was closed as unusable.
  EXPECT_EQ(f.PortUnusable[1], 0);
  EXPECT_TRUE(f.MSComm1.PortOpen());
  // The cycle goes on meanwhile (no tick waits out time-outs on a device that is gone).
  const int16_t retries = t.PlcRetryCount;
  Wait([] { return false; }, 1500);
  EXPECT_GT(t.PlcRetryCount, retries);

  // The machine comes back on the same devices: replies and balance lines are taken again and
  // the words go.
  ASSERT_TRUE(StartMachine());
  const double back = Now();
  ASSERT_TRUE(Wait([&] { return f.LineLabel.Caption().empty(); }, 8000)) << f.LineLabel.Caption();
  EXPECT_LE(Now() - back, 4.0);
  ASSERT_TRUE(Wait([&] { return f.ControllerLine == PP01::LineState::Answering; }, 5000));
  const int16_t settled = t.PlcRetryCount;
  Wait([] { return false; }, 1000);
  EXPECT_EQ(t.PlcRetryCount, settled);
  EXPECT_LT(std::fabs(text::ElapsedSince(consoletables::MS(13))), 0.3);  // balance 1 reads fresh lines
  EXPECT_LT(std::fabs(text::ElapsedSince(consoletables::MS(63))), 0.3);  // and balance 2
  EXPECT_EQ(f.BalancePortFailed[1], 0);
  EXPECT_EQ(f.BalancePortFailed[2], 0);
}

}  // namespace
