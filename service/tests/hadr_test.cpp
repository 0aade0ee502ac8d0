// The device-table tool: entries, caption steps, codes, copy, END's hand-back signal, the line
// test and live reading, the automatic format search and the port search, on fake ports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/serialdevice.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "service/hadr/HADR.h"

namespace {

namespace fs = std::filesystem;

// A balance that answers readably only on the line format it is set to; on any other it sends
// the same number of garbled characters.
class FormatBalance : public serial::Device {
 public:
  // The format the balance is set to; a test fills it in before plugging the balance.
  serial::LineSettings own;
  bool silent = false;
  std::string line = "ST,+00012.34  g\r\n";
  // Opening succeeds on a wrong format too, as on a real line: the mismatch shows only in what is
  // read.
  int Open(const serial::LineSettings& s, bool, bool) override {
    open_ = s;
    isOpen_ = true;
    return 0;
  }
  void Close() override { isOpen_ = false; }
  bool Write(std::string_view) override { return true; }
  bool Read(std::string& append) override {
    // A closed port fails the read; a silent one succeeds and appends nothing.
    if (!isOpen_ || silent) return isOpen_;
    // All four settings must agree; one difference is enough to garble the line.
    const bool match = open_.baud == own.baud && open_.parity == own.parity && open_.dataBits == own.dataBits &&
                       open_.stopBits == own.stopBits;
    // Four lines of 17 characters per read. The garbled answer is just as long, so a search that
    // merely counted characters would accept a wrong format.
    for (int i = 0; i < 4; ++i) append += match ? line : std::string(line.size(), '\x7f');
    return true;
  }

 private:
  serial::LineSettings open_;
  bool isOpen_ = false;
};

// No port is plugged in SetUp: a test plugs the devices it needs, before it presses the buttons
// that open them.
class Hadr : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("hadr-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    files::SetRoot(root_);
    files::MkDir("c:\\veskexe\\vbpp");
    HADRA::Reset();
    serial::UnplugAll();
    app_ = std::make_unique<forms::HeadlessApp>();
  }
  void TearDown() override {
    app_.reset();
    serial::UnplugAll();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The caller owns the window and lets it go before TearDown destroys the application.
  std::unique_ptr<HADR> Open() {
    auto w = std::make_unique<HADR>();
    w->Show();
    return w;
  }
  // The code is checked when its box loses the focus. SetText alone does not trigger that, so the
  // handler is called directly.
  void Unlock(HADR& w, const std::string& code = "58204729150") {
    w.Text1[16].SetText(code);
    w.Text1_LostFocus(16);
  }
  // Fills from box 0 on; boxes past the end of the list keep what they held.
  void Fill(HADR& w, const std::vector<std::string>& boxes) {
    for (size_t i = 0; i < boxes.size(); ++i) w.Text1[static_cast<int>(i)].SetText(boxes[i]);
  }
  // Entries count from 1 and take 82 bytes. The result of the read is not checked, so a test that
  // needs the entry to exist has to check the file's length or contents.
  records::SerialDeviceRecord Entry(int n) {
    records::SerialDeviceRecord r;
    files::RecordFile f(HADRA::kSerialDeviceFile, 82);
    f.Read(n, r.data());
    return r;
  }
  fs::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
};

// Clicking a caption steps its box. The baud goes round 2400, 4800, 9600 and back to 2400, while
// 19200 stays. Parity turns to E from anything but E, and the stop bit alternates between 1 and
// blank.
TEST_F(Hadr, CaptionSteps) {
  auto w = Open();
  struct Case {
    int caption;
    std::string before, after;
  };
  const std::vector<Case> cases = {{1, "19200", "19200"}, {1, "9600", "2400"}, {1, "2400", "4800"}, {1, "4800", "9600"},
                                   {2, "E", "N"},         {2, "N", "E"},       {2, "x", "E"},       {3, "8", "7"},
                                   {3, "7", "8"},         {4, "1", ""},        {4, "", "1"}};
  for (const auto& c : cases) {
    w->Text1[c.caption].SetText(c.before);
    w->Label1[c.caption].Click();
    EXPECT_EQ(w->Text1[c.caption].Text(), c.after) << c.caption << " " << c.before;
  }
}

TEST_F(Hadr, SaveNeedsACodeAndRefusesValuesThatDoNotFit) {
  auto w = Open();
  EXPECT_FALSE(w->Command1[1].Enabled());
  w->Label1[16].Click();
  EXPECT_FALSE(w->Command1[1].Enabled()) << "the NAME caption fills no code in";
  // Blanks around the code are ignored.
  Unlock(*w, " 7316284059* ");
  EXPECT_TRUE(w->Command1[1].Enabled());
  w->Label2[4].Click();
  // 115200 has six characters and the baud field five, so the save is refused with one message
  // before the file is touched.
  Fill(*w, {"4", "115200", "E", "7", "1", "17", "+", "1", "8", "", "2"});
  w->Command1[1].Click();
  EXPECT_EQ(app_->messages().size(), 1u);
  EXPECT_EQ(files::FileLen(HADRA::kSerialDeviceFile), 0) << "nothing stored";
  w->Text1[1].SetText("9600");
  // The port field holds two characters, so 123 is refused as well.
  w->Text1[0].SetText("123");
  w->Command1[1].Click();
  EXPECT_EQ(files::FileLen(HADRA::kSerialDeviceFile), 0);
  w->Text1[0].SetText("12");
  w->Command1[1].Click();
  // Label2[4] chose entry 5. Writing it into an empty file makes the file five records long.
  EXPECT_EQ(files::FileLen(HADRA::kSerialDeviceFile), 5 * 82);
  // The port is typed in the first box but stored last: five columns of baud, then parity, data
  // bits and stop bit, the reading rule, and port 12 in columns 22 and 23.
  EXPECT_EQ(Entry(5).Text80().substr(0, 23), "9600 E7117 +  1  8  212");
  EXPECT_EQ(Entry(1).Text80(), std::string(80, '\0')) << "the gap is zero bytes";
  // Read back: blank number boxes show 0.
  Fill(*w, {"3", "2400", "N", "8", "", "", "", "", "", "", ""});
  // The boxes are filled again from the stored entry after a save, so they show what was kept
  // rather than what was typed.
  w->Command1[1].Click();
  EXPECT_EQ(w->Text1[5].Text(), "0");
  EXPECT_EQ(w->Text1[10].Text(), "0");
}

// The copy caption arms the mode; the next click on an entry makes that entry the target, selects
// it and disarms the mode. Here entry 3 goes to entry 7.
TEST_F(Hadr, CopyMode) {
  auto w = Open();
  Unlock(*w, "7316284059*");
  w->Label2[2].Click();
  Fill(*w, {"4", "9600", "E", "7", "1", "17", "+", "1", "8"});
  w->Command1[1].Click();
  w->Label1[17].Click();
  EXPECT_EQ(w->CopyMode, 1);
  w->Label2[6].Click();
  EXPECT_EQ(w->CopyMode, 0);
  EXPECT_EQ(w->SelectedEntry, 7);
  EXPECT_EQ(Entry(7).Text80().substr(0, 20), Entry(3).Text80().substr(0, 20));
  // Compared on its own because the port lies beyond the twenty columns checked above.
  EXPECT_EQ(Entry(7).Port(), "4 ");
  EXPECT_EQ(w->Text1[1].Text(), "9600");
  // The table access code does not allow copying.
  Unlock(*w, "58204729150");
  w->Label1[17].Click();
  EXPECT_EQ(w->CopyMode, 0);
}

// END and the window's close box must both leave flag 1 in entry 100; a close that skipped it
// would not hand the line back.
TEST_F(Hadr, EndAndCloseHandTheLineBack) {
  for (bool byEnd : {true, false}) {
    SCOPED_TRACE(byEnd);
    // Without this the second pass would find the flag the first one wrote.
    files::DeleteFile(HADRA::kSerialDeviceFile);
    auto w = Open();
    if (byEnd) w->Command1[0].Click();
    else w->UserClose();
    auto slot = Entry(100);
    EXPECT_EQ(slot.Flag(), 1);
    // Entry 100 is the one written, so the file grows to 100 * 82 = 8200 bytes.
    EXPECT_EQ(files::FileLen(HADRA::kSerialDeviceFile), 100 * 82);
    // The window has to go before the application it runs under is replaced.
    w.reset();
    app_ = std::make_unique<forms::HeadlessApp>();
  }
}

TEST_F(Hadr, UnusablePortNumbers) {
  auto fake = std::make_shared<serial::FakePort>();
  serial::Plug(1, fake);
  auto w = Open();
  // The values just outside 1 to 20 and a text that is no number. Each gives result 2 in red,
  // starts no timer and leaves the device on port 1 closed.
  for (const char* port : {"0", "21", "x"}) {
    Fill(*w, {port, "9600", "E", "7", "1", "17"});
    w->Command1[2].Click();
    EXPECT_EQ(w->Label1[21].Caption(), "2") << port;
    EXPECT_EQ(w->Label1[21].BackColor(), print::Color::Palette(12));
    EXPECT_EQ(w->Timer1.Interval(), 0);
    EXPECT_FALSE(fake->IsOpen());
  }
  Fill(*w, {"1", "9600", "E", "7", "", "17"});
  w->Command1[2].Click();
  EXPECT_EQ(w->Label1[21].Caption(), "0");
  // A blank stop bit still opens the line, and the device gets 1.
  EXPECT_EQ(fake->Settings().stopBits, 1);
  EXPECT_EQ(w->MSComm1.Settings(), "9600,E,7") << "a three-part settings text without a stop bit";
}

// The rule is: find the text of box 6, move on by box 7, take box 8 characters, show box 10
// decimals. Here "+" is at 12, so reading starts at 13 and takes the seven characters "0012.34",
// shown as 12.34.
TEST_F(Hadr, ReadingRule) {
  auto fake = std::make_shared<serial::FakePort>();
  serial::Plug(2, fake);
  auto w = Open();
  Fill(*w, {"2", "9600", "E", "7", "1", "20", "+", "1", "7", "", "2"});
  w->Command1[2].Click();
  app_->Advance(5);
  fake->Feed("W:  1.2345 +0012.34 g  x\r\n");   // the first "+" at 12
  app_->Advance(5);
  EXPECT_EQ(w->Label1[23].Caption(), "12");
  EXPECT_EQ(w->Label1[22].Caption(), "0012.34");
  EXPECT_EQ(w->Label1[18].Caption(), "12.34");
  // Absent search text: position 0, value 0.
  Fill(*w, {"2", "9600", "E", "7", "1", "5", "#", "1", "7", "", "2"});
  w->Command1[2].Click();
  app_->Advance(5);
  fake->Feed("ST,+00012.34  g\r\n");
  app_->Advance(5);
  EXPECT_EQ(w->Label1[23].Caption(), "0");
  EXPECT_EQ(w->Label1[22].Caption(), "");
  EXPECT_EQ(w->Label1[18].Caption(), "0.0");
  // Offset -20 before the found text stops live reading.
  Fill(*w, {"2", "9600", "E", "7", "1", "5", "+", "-20", "7", "", "2"});
  w->Command1[2].Click();
  app_->Advance(5);
  fake->Feed("ST,+00012.34  g\r\n");
  app_->Advance(5);
  // "+" is at 4 here, and 4 - 20 lies before the start of the line. The timer must stop, or the
  // same unusable rule would be tried on every tick.
  EXPECT_EQ(w->Timer1.Interval(), 0);
}

TEST_F(Hadr, SilentInstrumentEndsTheCycle) {
  auto fake = std::make_shared<serial::FakePort>();
  serial::Plug(2, fake);
  auto w = Open();
  Fill(*w, {"2", "9600", "E", "7", "1", "17", "+", "1", "7"});
  w->Command1[2].Click();
  // The limit is in seconds; the extra 200 ms lets the tick that notices it run.
  app_->Advance(HADR::kCycleLimit * 1000 + 200);
  EXPECT_EQ(w->Label1[15].Caption(), "(無回應)");
  EXPECT_NE(w->Timer1.Interval(), 0) << "reading goes on with the next cycle";
}

// Each baud gives 2 parities * 2 data lengths * 2 stop settings = 8 candidates, so six bauds give
// 48. The list counts from 1; an entry is five columns of baud, then parity, data bits and stop
// bit, where a blank stop bit is a candidate of its own.
TEST_F(Hadr, CandidateList) {
  auto w = Open();
  w->AU777();
  EXPECT_EQ(w->CandidateCount, 48);
  EXPECT_EQ(w->AutoCandidates[1], "28800N81");
  EXPECT_EQ(w->AutoCandidates[5], "28800N8 ");
  EXPECT_EQ(w->AutoCandidates[48], "2400 E7 ");
  // Starts the list at 2400, the last baud, which leaves its 8 candidates.
  w->Label3[5].Click();
  w->AU777();
  EXPECT_EQ(w->CandidateCount, 8);
  EXPECT_EQ(w->AutoCandidates[1], "2400 N81");
}

// With ports 3 and 5 present the search ends on 5, the higher one, and returns it through its
// argument. It must leave the port closed, or the line test could not open it.
TEST_F(Hadr, PortSearch) {
  serial::Plug(3, std::make_shared<serial::FakePort>());
  serial::Plug(5, std::make_shared<serial::FakePort>());
  auto w = Open();
  int16_t kss = 0;
  w->N774(kss);
  EXPECT_EQ(kss, 5);
  EXPECT_EQ(w->Text1[0].Text(), "5");
  EXPECT_EQ(w->Label1[0].BackColor(), print::Color::Palette(3));
  EXPECT_FALSE(w->MSComm1.PortOpen());
  serial::UnplugAll();
  w->Text1[0].SetText("");
  w->Command1[3].Click();   // AUTO: no port, nothing starts
  EXPECT_EQ(w->Text1[0].Text(), "0");
  EXPECT_EQ(w->Label1[0].BackColor(), print::Color::Palette(12));
  EXPECT_EQ(w->AutoRunning, 0);
}

TEST_F(Hadr, AutoFindsTheBalancesFormatAndReadsTheLastCandidate) {
  auto balance = std::make_shared<FormatBalance>();
  balance->own = serial::LineSettings{2400, 'E', 7, 1};
  serial::Plug(2, balance);
  auto w = Open();
  // 9600, 4800 and 2400 remain, 3 * 8 = 24.
  w->Label3[3].Click();   // from 9600: 24 candidates
  w->Text1[0].SetText("2");
  w->Command1[3].Click();
  EXPECT_FALSE(w->Command1[3].Enabled());
  app_->Advance(10);
  // AUTO puts its own reading rule in the boxes, replacing what stood there.
  EXPECT_EQ(w->Text1[5].Text(), "100");
  EXPECT_EQ(w->Text1[6].Text(), "+");
  EXPECT_EQ(w->Text1[8].Text(), "20");
  EXPECT_EQ(w->Text1[10].Text(), "2");
  EXPECT_EQ(w->Label1[19].Caption(), "24");
  // Step through the candidates; the balance reads readably only at its own format.
  std::string foundAt;
  // At most 40 steps of 1.1 s, so a search that never ends fails the test instead of hanging it.
  for (int s = 0; s < 40 && w->AutoRunning == 1; ++s) {
    app_->Advance(1100);
    // Only the first hit is kept: the balance also reads with the blank stop bit, which opens the
    // line with 1.
    if (foundAt.empty() && w->Label1[18].Caption() == "12.34")
      foundAt = w->Text1[1].Text() + w->Text1[2].Text() + w->Text1[3].Text() + w->Text1[4].Text();
  }
  EXPECT_EQ(foundAt, "2400E71");
  EXPECT_EQ(w->AutoRunning, 0);
  // Left to run out, the search leaves its last candidate in the boxes, 2400 E 7 without a stop
  // bit, and not the one that was found.
  EXPECT_EQ(w->Text1[1].Text() + w->Text1[2].Text() + w->Text1[3].Text() + w->Text1[4].Text(), "2400E7");
  EXPECT_EQ(w->Timer1.Interval(), 0);
  EXPECT_EQ(w->BaudChoice, 3) << "the baud chosen before AUTO";
  EXPECT_TRUE(w->Command1[3].Enabled());
}

// The balance is set to the first candidate of the full list, so 300 ms are enough for a reading.
// STOP then keeps that format in the boxes and closes the port.
TEST_F(Hadr, StopKeepsTheCandidateBeingRead) {
  auto balance = std::make_shared<FormatBalance>();
  balance->own = serial::LineSettings{28800, 'N', 8, 1};
  serial::Plug(2, balance);
  auto w = Open();
  w->Text1[0].SetText("2");
  w->Command1[3].Click();
  app_->Advance(300);
  EXPECT_EQ(w->Label1[18].Caption(), "12.34");
  w->Command1[5].Click();
  EXPECT_EQ(w->AutoRunning, 0);
  EXPECT_EQ(w->Text1[1].Text(), "28800");
  EXPECT_EQ(w->Text1[2].Text(), "N");
  EXPECT_FALSE(w->MSComm1.PortOpen());
}

TEST_F(Hadr, CodesAreSettings) {
  fs::create_directories(root_ / "config");
  {
    // The inner block closes the file, and so flushes it, before the codes are read. A line is the
    // name, a tab and the value.
    std::ofstream f(root_ / "config" / "hadr.txt");
    f << "TableAccessCode\t111\nTechnicianCode\t222*\n";
  }
  EXPECT_EQ(HADR::TableAccessCode(), "111");
  EXPECT_EQ(HADR::TechnicianCode(), "222*");
}

}  // namespace

namespace {

// The frames' titles stand on a line of their own: every control inside a frame starts a title
// line (300 twips) below the frame's top, and nothing stands below the form's client area.
TEST_F(Hadr, FrameTitlesHaveALineAboveTheFirstCaptions) {
  auto w = Open();
  ASSERT_EQ(w->Groups().size(), 4u);
  for (const auto& g : w->Groups()) {
    int inside = 0;
    for (const forms::Control* c : w->Controls()) {
      if (c->kind() == forms::Kind::Timer || !c->Visible()) continue;
      // Sideways a control must fit completely, but vertically only its top has to lie in the
      // frame. One that hangs out at the bottom therefore still counts as inside and fails the
      // height check below.
      const bool within = c->Left() >= g.left && c->Left() + c->Width() <= g.left + g.width && c->Top() >= g.top &&
                          c->Top() < g.top + g.height;
      if (!within) continue;
      ++inside;
      EXPECT_GE(c->Top(), g.top + 300) << g.title << ": " << c->FullName();
      EXPECT_LE(c->Top() + c->Height(), g.top + g.height) << g.title << ": " << c->FullName();
    }
    // A frame that matched no control would otherwise pass without anything having been checked.
    EXPECT_GT(inside, 0) << g.title;
  }
  for (const forms::Control* c : w->Controls()) {
    if (c->kind() == forms::Kind::Timer || !c->Visible()) continue;
    EXPECT_LE(c->Top() + c->Height(), w->ScaleHeight()) << c->FullName();
  }
}

}  // namespace
