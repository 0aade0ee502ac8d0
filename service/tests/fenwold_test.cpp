// The serial-port tester: frames and checksums, the command tester with its preset store, the
// receive monitor's frames and grid, the receive log, the settings panel and the two-press end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/serial/serial.h"
#include "service/fenwold/SVV1.h"
#include "service/fenwold/fenwold.h"
#include "tools/controllersim/simdevice.h"
#include "tools/prepare/prepare.h"

namespace {

namespace fs = std::filesystem;
using fenwold::mosk600;

// Each test runs in a root folder of its own with two fake ports plugged, 1 for the command tester
// and the receive log and 5 for the receive monitor. Timers run when a test calls app_->Advance,
// so a test decides how many ticks pass between feeding bytes and looking at the window.
class Fenwold : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps test processes that run side by side out of each other's
    // folders.
    root_ = fs::temp_directory_path() / ("fenwold-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    files::SetRoot(root_);
    files::MkDir("c:\\COM_DAT");
    // The store record and the two row counters are static and outlive a window; without these
    // resets a test would start on the row where the one before it stopped.
    SVV1::Reset();
    serial::UnplugAll();
    mosk600::CurrentRow = 0;
    fenwold::mosk600b::NextRow = 0;
    // Port 3 has to stay unplugged, as FailedPortIsRedUntilAGoodOne uses it as the port that
    // cannot be opened.
    for (int p : {1, 5}) {
      ports_[p] = std::make_shared<serial::FakePort>();
      serial::Plug(p, ports_[p]);
    }
    app_ = std::make_unique<forms::HeadlessApp>();
  }
  void TearDown() override {
    app_.reset();
    serial::UnplugAll();
    // The error_code overload reports a failed removal in ec instead of throwing, so clean-up
    // cannot end the test run.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
  // Indexed by port number; the slots other than 1 and 5 stay null.
  std::shared_ptr<serial::FakePort> ports_[9];
  std::unique_ptr<forms::HeadlessApp> app_;
};

// With sw 0 the text is trimmed and sent bare; with sw 1 it stands between STX and ETX, and mode 2
// adds two hex digits before ETX. They are the low byte of the sum of the text's bytes plus
// offset: "abc" is 97 + 98 + 99 = 294, with offset 2 it is 296 = 0x128, so "28".
TEST_F(Fenwold, Frames) {
  struct Case {
    std::string typed;
    int sw, mode, offset;
    std::string frame;
  };
  // The literals are split after \x02 because a, b and c are hex digits and would otherwise be
  // read as part of the escape.
  const std::vector<Case> cases = {
      {" abc ", 0, 2, 2, "abc"},
      {"", 0, 2, 2, ""},
      {"abc", 1, 1, 2, "\x02" "abc\x03"},
      {"abc", 1, 2, 2, "\x02" "abc28\x03"},
      {"abc", 1, 2, 3, "\x02" "abc29\x03"},
      {"", 1, 2, 3, "\x02" "03\x03"},   // a checksum below 16 keeps its leading 0
  };
  for (const auto& c : cases) EXPECT_EQ(mosk600::Frame(c.typed, c.sw, c.mode, c.offset), c.frame) << c.typed;
  // A long text and double-byte characters still give two digits.
  EXPECT_EQ(mosk600::Frame(std::string(5000, 'z') + "試驗", 1, 2, 2).size(), 5000 + 4 + 4u);
}

TEST_F(Fenwold, CommandTesterSendsAndShowsTheReply) {
  mosk600 w;
  w.Show();
  EXPECT_EQ(ports_[1]->OpenCount(), 1) << "the defaults open the port once";
  EXPECT_EQ(w.Label6[0].Caption(), "19200,E,7,1") << "the controller's line";
  // Read from the port itself, so the test sees what was really opened and not just what the
  // caption says.
  const serial::LineSettings line = ports_[1]->Settings();
  EXPECT_EQ(line.baud, 19200);
  EXPECT_EQ(line.parity, 'E');
  EXPECT_EQ(line.dataBits, 7);
  EXPECT_EQ(line.stopBits, 1);
  // Showing the window is enough to create the preset store at its full size.
  EXPECT_EQ(files::FileLen(SVV1::kStorePath), 84000);
  // This caption is a toggle: the same click further down switches framing off again.
  w.Label7[0].Click();   // framing on; mode 2, offset 2 from the activation
  w.Text2.SetText("abc");
  w.Command1[1].Click();
  // The carriage return follows the frame and is not part of the checksum.
  EXPECT_EQ(ports_[1]->Written(), "\x02" "abc28\x03\r");
  ports_[1]->Feed("\x02" "0051FF\x03" "A1");
  app_->Advance(40);     // a tick finds the reply and waits for a quiet time
  app_->Advance(1200);
  EXPECT_EQ(w.Text1.Text(), "\x02" "0051FF\x03" "A1");
  w.Label7[0].Click();   // off again
  ports_[1]->ClearWritten();
  // An empty box without framing still sends the bare carriage return.
  w.Text2.SetText("");
  w.Command1[1].Click();
  EXPECT_EQ(ports_[1]->Written(), "\r");
}

// A preset's record number is page index * 20 + row index + 1. Row index 2 is record 3 on the
// first page and 1 * 20 + 2 + 1 = 23 on page 2, which is why these two records are read back.
TEST_F(Fenwold, PresetsSaveTheChosenRow) {
  mosk600 w;
  w.Show();
  w.Command1[4].Click();   // no row chosen: nothing
  int16_t rec = 3;
  ASSERT_TRUE(SVV1::PresetFile(1, rec));
  // A record that was never saved reads as blanks, so the save without a chosen row left no trace
  // in it.
  EXPECT_EQ(SVV1::G().Preset.Name(), std::string(100, ' '));
  w.Label9[1].Click();    // page 2
  w.Text3[2].SetText("READ D100");
  w.Text4[2].SetText("00510010");
  w.Label8[2].Click();
  EXPECT_EQ(w.Text2.Text(), "00510010");
  EXPECT_TRUE(w.Command1[4].Enabled());
  // The note stored with a preset is taken from the reply box, not from a field in the row.
  w.Text1.SetText("reply");
  w.Command1[4].Click();
  // Saving disables the button again; a row has to be chosen before the next save.
  EXPECT_FALSE(w.Command1[4].Enabled());
  rec = 23;
  ASSERT_TRUE(SVV1::PresetFile(1, rec));
  EXPECT_EQ(text::Trim(SVV1::G().Preset.Name()), "READ D100");
  EXPECT_EQ(text::Trim(SVV1::G().Preset.Note()), "reply");
  // Page 30 lies past the store's end: blank rows, and the program goes on.
  w.Label9[29].Click();
  // The first row here would be record 29 * 20 + 1 = 581.
  EXPECT_EQ(w.Text3[0].Text(), "");
}

TEST_F(Fenwold, UnusableStoreDoesNotStopTheTester) {
  // The folder goes before the window is shown, so the store can be neither opened nor created.
  fs::remove_all(files::Map("c:\\COM_DAT"));
  mosk600 w;
  w.Show();
  EXPECT_EQ(w.Text1.Text(), "COMP.DAT 無法讀寫");
  // No expectation follows: the test passes if the click returns without throwing.
  w.Command1[5].Click();   // "i5"
}

TEST_F(Fenwold, FailedPortIsRedUntilAGoodOne) {
  mosk600 w;
  w.Show();
  // The second argument is a zero-based choice, so 2 means port 3 and the 0 further down means
  // port 1.
  w.Choose(4, 2);   // port 3 does not exist
  EXPECT_EQ(w.PortFailed, 1);
  EXPECT_EQ(w.Text2.BackColor(), forms::RGB(255, 0, 0));
  EXPECT_EQ(w.Label6[0].Caption(), "19200,E,7,1") << "the controller's line";
  // Port 1 still reports the settings of its earlier opening, as the failed choice did not touch
  // them.
  const serial::LineSettings line = ports_[1]->Settings();
  EXPECT_EQ(line.baud, 19200);
  EXPECT_EQ(line.parity, 'E');
  EXPECT_EQ(line.dataBits, 7);
  EXPECT_EQ(line.stopBits, 1);
  ports_[1]->ClearWritten();
  w.Text2.SetText("x");
  w.Command1[1].Click();
  // While the choice has failed, nothing may go out on the port used before.
  EXPECT_EQ(ports_[1]->Written(), "");
  app_->Advance(100);   // polling a closed port does nothing
  w.Choose(4, 0);
  EXPECT_EQ(w.PortFailed, 0);
  EXPECT_EQ(w.Text2.BackColor(), forms::RGB(0, 0, 0));
}

// END takes two presses with a timer tick between them. The first arms it, the tick turns the box
// red, and a press counts as the second only after that, so a double click cannot close the
// window.
TEST_F(Fenwold, TwoPressEnd) {
  mosk600 w;
  w.Show();
  w.Command1[3].Click();
  w.Command1[3].Click();   // before the tick: ignored
  EXPECT_TRUE(w.Loaded());
  app_->Advance(40);
  EXPECT_EQ(w.Text1.BackColor(), forms::RGB(255, 0, 0));
  w.Command1[3].Click();
  EXPECT_FALSE(w.Loaded());
  // Closing must release the port, or no other window could open it.
  EXPECT_FALSE(ports_[1]->IsOpen());
}

// A frame is L = 17 characters, 15 of text plus CR and LF, and goes to the next of 11 rows. Twelve
// lines are fed: k = 10 lands in row 10 and k = 11 wraps to row 0, over the text of k = 0.
TEST_F(Fenwold, MonitorRowsAndGrid) {
  fenwold::mosk600b w;
  w.Show();
  EXPECT_EQ(w.Label6[0].Caption(), "9600,E,7,1");
  EXPECT_TRUE(ports_[5]->IsOpen());
  EXPECT_EQ(w.L, 17);
  for (int k = 0; k < 12; ++k) {
    ports_[5]->Feed("ST,+0012.3" + std::to_string(k % 10) + " g  \r\n");
    app_->Advance(35);
  }
  EXPECT_EQ(w.Text1[0].Text(), "ST,+0012.31 g  ") << "the twelfth line came back to the first row";
  EXPECT_EQ(w.Text1[1].Text(), "ST,+0012.31 g  ");
  EXPECT_EQ(w.Text1[10].Text(), "ST,+0012.30 g  ");
  EXPECT_EQ(w.Label8[0].Caption(), "S");
  // The grid shows a character in Label8 and its code in Label9; index 15 is the sixteenth
  // character, the CR, code 13. Cells from index L on show "-".
  EXPECT_EQ(w.Label9[15].Caption(), "13");
  EXPECT_EQ(w.Label8[17].Caption(), "-");
  // Part of a line waits for the rest.
  ports_[5]->Feed("ST,+00");
  app_->Advance(35);
  // Six characters are fewer than L, so they stay in the port's buffer until the frame is
  // complete.
  EXPECT_EQ(w.MSComm1.InBufferCount(), 6);
  ports_[5]->Feed("99.99 g  \r\n");
  // K is the first character shown: with K = 4 the leading "ST," is dropped.
  w.Label10[3].Click();   // K = 4
  app_->Advance(35);
  EXPECT_EQ(w.Text1[1].Text(), "+0099.99 g  ");
  // Frame lengths that leave no text never stop the monitor.
  w.Label7[0].Click();
  ports_[5]->Feed("abc\r\n");
  app_->Advance(70);
  w.Label7[3].Click();
  // L = 4 leaves two characters of text, so a start at the sixth lies past its end; the monitor
  // has to take that as empty text.
  w.Label10[5].Click();   // K = 6 beyond L = 4
  ports_[5]->Feed("ab\r\n");
  app_->Advance(70);
}

TEST_F(Fenwold, MonitorSendLines) {
  fenwold::mosk600b w;
  w.Show();
  // Drops whatever showing the window may have sent, so the check below sees the typed line alone.
  ports_[5]->ClearWritten();
  w.Text2[0].SetFocus();
  w.Text2[0].Type("Q");
  w.Text2[0].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(w.Text2[1].HasFocus());
  EXPECT_EQ(ports_[5]->Written(), "Q\r");
}

// Chunks of 65 characters do not divide 3000: 46 of them make 2990 and the 47th would make 3055,
// so 50 chunks force a restart.
TEST_F(Fenwold, LogRestartsPastThreeThousand) {
  fenwold::mosk600c w;
  w.Show();
  for (int k = 0; k < 50; ++k) {
    ports_[1]->Feed(std::string(65, static_cast<char>('a' + k % 26)));
    app_->Advance(35);
    app_->Advance(100);
  }
  EXPECT_LE(w.LogText.size(), 3000u);
  EXPECT_EQ(w.Text1.Text(), w.LogText);
  const size_t before = w.LogText.size();
  ports_[1]->Feed(std::string(65, 'z'));
  app_->Advance(135);
  // Depending on how full the log was, the chunk is either appended or begins a new log; in both
  // cases it is kept whole.
  EXPECT_TRUE(w.LogText.size() == before + 65 || w.LogText == std::string(65, 'z'));
  w.Command1[0].Click();
  EXPECT_EQ(w.Text1.Text(), "");
}

// The first three captions each open one window, held by the start window, and the fourth ends the
// application.
TEST_F(Fenwold, StartWindow) {
  fenwold::comppp start;
  start.Show();
  EXPECT_TRUE(fs::is_directory(files::Map("c:\\COM_DAT")));
  start.Label1[0].Click();
  start.Label1[1].Click();
  start.Label1[2].Click();
  EXPECT_TRUE(start.Tester->Visible());
  EXPECT_TRUE(start.Monitor->Visible());
  EXPECT_TRUE(start.Log->Visible());
  start.Label1[3].Click();
  EXPECT_TRUE(app_->Ended());
}

}  // namespace

namespace {

// The command tester against the simulated controller: a read request framed with the
// checksum before ETX is answered in the controller's own frame.
TEST_F(Fenwold, CommandTesterReadsARegisterOfTheSimulatedController) {
  // The simulator reads the application's clock, so Advance moves the window's timers and the
  // controller together.
  controllersim::Simulator sim([this] { return app_->NowMs() / 1000.0; });
  sim.SetValue(500, 7);
  serial::Unplug(1);
  serial::Plug(1, std::make_shared<controllersim::SimDevice>(sim));
  mosk600 w;
  w.Show();
  w.Label7[0].Click();
  // Station 00, command 51, address 1FE8, 04 bytes. The address is 0x1C00 + 2 * 500, as a register
  // takes two bytes.
  w.Text2.SetText("00511FE804");   // read register 500
  w.Command1[1].Click();
  for (int i = 0; i < 40 && w.Text1.Text().empty(); ++i) app_->Advance(50);
  // The value 7 comes back as four bytes, low byte first: 07000000.
  EXPECT_EQ(w.Text1.Text().substr(0, 15), "\x02" "00510007000000");
}

}  // namespace

namespace {

// The start data must be in place before the window is shown. Its first preset holds the same
// request for register 500 as the test above.
TEST_F(Fenwold, PreparedRootHasAPresetThatReadsTheController) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddServiceStartData(added));
  EXPECT_EQ(files::FileLen(SVV1::kStorePath), 84000);
  mosk600 w;
  w.Show();
  w.Label8[0].Click();
  EXPECT_EQ(w.Text2.Text(), "00511FE804");
}

}  // namespace
