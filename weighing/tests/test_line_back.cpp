// The weighing station's controller link when the simulated station, a process of its own on a
// pseudo-terminal, is killed and started again on the same device path: the lost line is told
// in words within 2 s and the controller is reached again once it is back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/simprocess.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"
#include "weighing/GANTLA.h"
#include "weighing/gantltables.h"

namespace {

namespace fs = std::filesystem;

int argc = 1;
char arg0[] = "weighing_tests";
char* argv[] = {arg0, nullptr};

TEST(StationLineBack, LinkReachesItsControllerAgain) {
  const std::string exe = controllersim::SimProcess::Program("dyelab-controllersim");
  if (exe.empty()) GTEST_SKIP() << "no dyelab-controllersim";
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("dl_gantlback_" + std::to_string(rd()) + std::to_string(rd()));
  const char* src = std::getenv("DYELAB_SOURCE");
  ASSERT_NE(src, nullptr);
  prepare::Result r;
  ASSERT_TRUE(prepare::Prepare(root, fs::path(src) / "catalog", r));
  const fs::path station = root / prepare::StationFolder("gantl");
  files::SetRoot(station);
  const std::string dev = (station / "dev" / "com3").string();
  fs::create_directories(station / "dev");
  {
    std::ofstream table(station / "config" / "ports.txt");
    table << prepare::kGantlControllerPort << "\t" << dev << controllersim::SimProcess::kInstantWord << "\n";
  }
  controllersim::SimProcess sim;
  const std::vector<std::string> args = {"--link", dev, "--model", "station", "--pacing", "off"};
  ASSERT_TRUE(sim.Start(exe, args, station.string()));
  {
    qtview::QtApp app(argc, argv);
    gantl::Reset();
    gantl::ResetLink();
    serial::UnplugAll();
    GANTLA& link = gantl::Link();
    link.Load();
    ASSERT_TRUE(link.MSComm1.PortOpen());
    ASSERT_TRUE(app.WaitUntil([] { return GANTLA::LineStateText().empty(); }, 3000)) << GANTLA::LineStateText();
    app.WaitUntil([] { return false; }, 500);
    EXPECT_EQ(GANTLA::LineStateText(), "");

    sim.Kill();
    ASSERT_TRUE(app.WaitUntil([] { return !GANTLA::LineStateText().empty(); }, 2000));
    EXPECT_TRUE(link.LineLost()) << GANTLA::LineStateText();
    app.WaitUntil([] { return false; }, 500);

    ASSERT_TRUE(sim.Start(exe, args, station.string()));
    // Reached again on the reopen schedule; a loaded machine can be slow to start the simulator
    // (patience, not a time the program must keep).
    ASSERT_TRUE(app.WaitUntil([] { return GANTLA::LineStateText().empty(); }, 20000)) << GANTLA::LineStateText();
    app.WaitUntil([] { return false; }, 500);
    EXPECT_EQ(GANTLA::LineStateText(), "");
    EXPECT_FALSE(link.LineSilent());
    link.Timer1.SetInterval(0);
    gantl::ResetLink();
  }
  sim.Kill();
  serial::UnplugAll();
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
