// The device-table tool against the simulated balance on a pseudo-terminal: the automatic search
// finds the line the balance is set to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/serialdevice.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "service/hadr/HADR.h"
#include "tools/balancesim/balancesim.h"

namespace {

namespace fs = std::filesystem;

// Two clocks run here: the window's timers follow app.Advance, while the balance sends from its
// own thread in real time through the pseudo-terminal.
TEST(HadrOnTheSimulatedBalance, AutoFindsItsLine) {
  fs::path root = fs::temp_directory_path() / ("hadr-sim-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "config");
  files::SetRoot(root);
  files::MkDir("c:\\veskexe\\vbpp");
  HADRA::Reset();
  balancesim::Balance b(balancesim::LineFormat::ForReadingRule("+", 1, 8, 2, 20));
  b.SetWeight(12.34);
  b.SetOwnLine(4800, 1);
  ASSERT_TRUE(b.Open());
  // Maps port 2 to the terminal. The path is known only once the balance is open, and the file
  // must be there before the window looks for the port.
  std::ofstream(root / "config" / "ports.txt") << 2 << "\t" << b.SlavePath() << "\n";
  b.Start(5);
  {
    // The inner block destroys the window and then the application before the balance stops and
    // the folder is removed.
    forms::HeadlessApp app;
    HADR w;
    w.Show();
    w.Label3[3].Click();   // from 9600
    w.Text1[0].SetText("2");
    w.Text1[7].SetText("1");
    w.Command1[3].Click();
    std::string found;
    // Bounded at 2000 * 50 ms = 100 s of application time; the 2 ms sleep gives the balance's
    // thread real time to deliver bytes.
    for (int i = 0; i < 2000 && w.AutoRunning == 1 && found.empty(); ++i) {
      app.Advance(50);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // The format is copied the moment the right weight shows, because the search goes on to the
      // next candidate by itself.
      if (w.Label1[18].Caption() == "12.34") found = w.Text1[1].Text() + "," + w.Text1[2].Text() + "," + w.Text1[3].Text();
    }
    EXPECT_EQ(found, "4800,N,8");
    w.Command1[5].Click();
    EXPECT_EQ(w.Text1[1].Text(), "4800") << "STOP leaves the format found in the boxes";
    w.Text1[16].SetText("58204729150");
    w.Text1_LostFocus(16);
    w.Command1[1].Click();
    records::SerialDeviceRecord r;
    files::RecordFile f(HADRA::kSerialDeviceFile, 82);
    ASSERT_TRUE(f.Read(1, r.data()));
    // The baud field is five characters wide and padded with a blank.
    EXPECT_EQ(r.Baud(), "4800 ");
  }
  b.Stop();
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
