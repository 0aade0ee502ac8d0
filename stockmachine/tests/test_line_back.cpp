// The stock-solution machines' link when the controller's device goes away and comes back: the
// simulated machine, a process of its own on a pseudo-terminal, is killed as a pulled plug and
// started again on the same device path. The link keeps its port, tells the lost line, and
// its poll pass is answered again once the machine is back, for both builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "stockmachine/PLC09B.h"
#include "common/stockfiles/W901.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "tools/controllersim/simprocess.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"

namespace {

namespace fs = std::filesystem;

int argc = 1;
char arg0[] = "stockmachine_tests";
char* argv[] = {arg0, nullptr};

class StockLineBack : public ::testing::TestWithParam<stockbuild::Build> {
 protected:
  void TearDown() override {
    ResetLink();
    serial::UnplugAll();
    stockbuild::Set(stockbuild::Build::kelvb);
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  fs::path root_;
};

TEST_P(StockLineBack, LinkReachesItsControllerAgain) {
  const std::string exe = controllersim::SimProcess::Program("dyelab-controllersim");
  if (exe.empty()) GTEST_SKIP() << "no dyelab-controllersim";
  stockbuild::Set(GetParam());
  std::random_device rd;
  root_ = fs::temp_directory_path() / ("dl_stockback_" + std::to_string(rd()) + std::to_string(rd()));
  const char* src = std::getenv("DYELAB_SOURCE");
  ASSERT_NE(src, nullptr);
  prepare::Result r;
  ASSERT_TRUE(prepare::Prepare(root_, fs::path(src) / "catalog", r));
  const fs::path station = root_ / prepare::StationFolder(stockbuild::P().program);
  files::SetRoot(station);
  const std::string dev = (station / "dev" / "com1").string();
  fs::create_directories(station / "dev");
  {
    std::ofstream table(station / "config" / "ports.txt");
    table << "1\t" << dev << controllersim::SimProcess::kInstantWord << "\n";
  }
  controllersim::SimProcess sim;
  const std::vector<std::string> args = {"--link", dev, "--model", "stock", "--axes", "18", "--pacing", "off"};
  ASSERT_TRUE(sim.Start(exe, args, station.string()));

  qtview::QtApp app(argc, argv);
  W901::Reset();
  machinetables::Reset();
  ResetLink();
  serial::UnplugAll();
  PLC09B& link = Link();
  link.Load();
  ASSERT_TRUE(link.MSComm1.PortOpen());
  app.WaitUntil([] { return false; }, 1000);
  ASSERT_FALSE(link.LineSilent());

  sim.Kill();
  ASSERT_TRUE(app.WaitUntil([&] { return link.MSComm1.LineLost() && link.LineSilent(); }, 2000));
  EXPECT_TRUE(link.MSComm1.PortOpen());  // still the program's port, opened again on schedule
  app.WaitUntil([] { return false; }, 500);

  ASSERT_TRUE(sim.Start(exe, args, station.string()));
  // Reached again on the link's reopen schedule; on a loaded machine the simulator's start can
  // take a while (patience, not a time the link must keep).
  ASSERT_TRUE(app.WaitUntil([&] { return !link.MSComm1.LineLost() && !link.LineSilent(); }, 20000));
  app.WaitUntil([] { return false; }, 500);
  EXPECT_FALSE(link.LineSilent());
  EXPECT_GE(link.MSComm1.LineLosses(), 1);
  link.Timer1.SetInterval(0);
  ResetLink();
}

INSTANTIATE_TEST_SUITE_P(Builds, StockLineBack, ::testing::Values(stockbuild::Build::kelvb, stockbuild::Build::kelv),
                         [](const ::testing::TestParamInfo<stockbuild::Build>& info) {
                           return std::string(info.param == stockbuild::Build::kelvb ? "kelvb" : "kelv");
                         });

}  // namespace
