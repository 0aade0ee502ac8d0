// The production machine's 16-bit link when the controller's device goes away and comes back:
// the simulated machine, a process of its own on a pseudo-terminal, is killed as a pulled plug
// and started again on the same device path. The link keeps its port, tells the lost line, and
// its passes are answered again once the machine is back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "production/PLCINPUT.h"
#include "production/QZQZ.h"
#include "production/prodtables.h"
#include "tools/controllersim/simprocess.h"

namespace {

namespace fs = std::filesystem;

int argc = 1;
char arg0[] = "production_tests";
char* argv[] = {arg0, nullptr};

TEST(ProductionLineBack, LinkReachesItsControllerAgain) {
  const std::string exe = controllersim::SimProcess::Program("dyelab-controllersim");
  if (exe.empty()) GTEST_SKIP() << "no dyelab-controllersim";
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("dl_prodback_" + std::to_string(rd()) + std::to_string(rd()));
  files::SetRoot(root);
  const std::string dev = (root / "dev" / "com1").string();
  fs::create_directories(root / "dev");
  fs::create_directories(root / "config");
  {
    std::ofstream table(root / "config" / "ports.txt");
    table << "1\t" << dev << controllersim::SimProcess::kInstantWord << "\n";
  }
  QZQZ::PutStoreText(44, 1, "1");
  QZQZ::PutStoreText(44, 6, "5");
  controllersim::SimProcess sim;
  const std::vector<std::string> args = {"--link", dev, "--model", "production", "--pacing", "off"};
  ASSERT_TRUE(sim.Start(exe, args, root.string()));
  {
    qtview::QtApp app(argc, argv);
    serial::UnplugAll();
    lundr::ResetLink();
    PLCINPUT& link = lundr::Link();
    link.Load();
    ASSERT_TRUE(link.MSComm1.PortOpen());
    app.WaitUntil([] { return false; }, 1000);
    ASSERT_FALSE(link.LineSilent());

    sim.Kill();
    ASSERT_TRUE(app.WaitUntil([&] { return link.MSComm1.LineLost() && link.LineSilent(); }, 2000));
    EXPECT_TRUE(link.MSComm1.PortOpen());
    app.WaitUntil([] { return false; }, 500);

    ASSERT_TRUE(sim.Start(exe, args, root.string()));
    // The restarted simulator is reached on the link's reopen schedule; on a loaded machine its
    // start can take a while (patience, not a time the link must keep).
    ASSERT_TRUE(app.WaitUntil([&] { return !link.MSComm1.LineLost() && !link.LineSilent(); }, 20000));
    app.WaitUntil([] { return false; }, 500);
    EXPECT_FALSE(link.LineSilent());
    link.Timer1.SetInterval(0);
    lundr::ResetLink();
  }
  serial::UnplugAll();
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
