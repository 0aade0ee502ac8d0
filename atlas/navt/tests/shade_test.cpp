// Shade-adjustment records, the keypad panel and the record browser with its card.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "atlas/model/SOLID_0.h"
#include "atlas/navt/MOD123.h"
#include "atlas/navt/mod3.h"
#include "atlas/navt/shadeadjust.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace {

// Gives each test an empty directory of its own as file root, named after the process id and the
// test, so that tests run in separate processes do not touch each other's records.
class ShadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("navt_shade_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    files::MkDir("C:\\MODQZ\\DAT");
    print::ResetPrinter();
    // The keypad state outlives a test within the process, so values and results left by an
    // earlier test are wiped here.
    navt::Keypad() = {};
  }
  void TearDown() override {
    files::SetRoot({});
    std::filesystem::remove_all(root_);
  }
  // Appends n records named by `name(i)` to file `file`.
  void Fill(int file, int n, const std::function<std::string(int)>& name) {
    // Changes just the name in the shared buffer, so whatever a test stored in the other fields
    // beforehand is written into the records as well. The card test relies on this. A failed
    // ASSERT leaves Fill but not the calling test.
    auto& b = DATA::ShadeBuffer();
    for (int i = 1; i <= n; ++i) {
      b.SetName(name(i));
      int16_t op = 2, r = 0;
      DATA::ShadeAdjustFile(op, r, static_cast<int16_t>(file));
      ASSERT_EQ(op, 2);
    }
  }
  forms::HeadlessApp app_;
  std::filesystem::path root_;
};

TEST_F(ShadeTest, CountsTakeWholeRecordsAndOnlyEmptyFilesGo) {
  struct Case {
    long long bytes;
    int count;
    bool stays;
  };
  // A record is 626 bytes, so 1565 bytes are 2.5 records and 2191 are 3.5. Expecting 2 and 3
  // proves that the broken last record is dropped and not rounded up.
  const Case cases[] = {{1565, 2, true}, {2191, 3, true}, {0, 0, false}};
  for (const auto& c : cases) {
    files::ReplaceAtomic(navt::ShadeAdjustPath(3), std::string(static_cast<size_t>(c.bytes), 'x'));
    // Starting n at -1 shows that a count of 0 was really written by the call.
    int16_t op = 0, n = -1;
    DATA::ShadeAdjustFile(op, n, 3);
    EXPECT_EQ(n, c.count) << c.bytes;
    EXPECT_EQ(files::Exists(navt::ShadeAdjustPath(3)), c.stays) << c.bytes;
  }
  // Counting a missing file makes none.
  int16_t op = 0, n = -1;
  DATA::ShadeAdjustFile(op, n, 7);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(files::Exists(navt::ShadeAdjustPath(7)));
}

TEST_F(ShadeTest, AppendRefusedPast9999Records) {
  // Fills the file exactly to the limit, so the next append would be record 10000. The refusal
  // shows in op, and the unchanged length shows that nothing was written.
  files::ReplaceAtomic(navt::ShadeAdjustPath(1), std::string(9999 * 626, ' '));
  int16_t op = 2, n = 0;
  DATA::ShadeAdjustFile(op, n, 1);
  EXPECT_EQ(op, -9999);
  EXPECT_EQ(files::FileLen(navt::ShadeAdjustPath(1)), 9999LL * 626);
}

TEST_F(ShadeTest, KeypadTypingAndSteps) {
  auto& k = navt::Keypad();
  k.KeypadValues = {0, 2.5f, 1, 0, 0, 0, 0};
  navt::MOD123 f;
  f.Show();
  EXPECT_EQ(f.Label1[3].Caption(), "2.5");
  EXPECT_EQ(f.Label1[5].Caption(), "");   // a given value of 0 has no new value
  f.Label1[3].Click();
  for (int key : {4, 9, 10, 4}) f.Command1[key].Click();   // 5, 0, ".", 5
  EXPECT_EQ(f.Label1[3].Caption(), "50.5");
  // The extra digit is refused and the entry stays as typed before it.
  f.Command1[0].Click();   // 1: 50.51 rounds to 51
  EXPECT_EQ(f.Label1[3].Caption(), "50.5");
  // Key 13 takes back one character, which leaves the decimal point standing at the end.
  f.Command1[13].Click();
  EXPECT_EQ(f.Label1[3].Caption(), "50.");
  // Steps: 2.5 raised twice by 10 percent.
  f.Label1[6].Click();
  f.Label2[10].Click();
  // The percentages add up, 10 + 10 = 20, and are applied to the given 2.5 and not to the typed
  // "50.": 2.5 * 1.2 = 3.0.
  f.Command2[0].Click();
  f.Command2[0].Click();
  EXPECT_EQ(f.Label1[6].Caption(), "20.0");
  EXPECT_EQ(f.Label1[3].Caption(), "3.0");
  // Down by 500 percent stops at -100.
  f.Label2[27].Click();
  // This steps the second value, which was given as 1; at -100 percent nothing is left of it,
  // hence 0.0.
  f.Command2[3].Click();
  EXPECT_EQ(f.Label1[7].Caption(), "-100.0");
  EXPECT_EQ(f.Label1[4].Caption(), "0.0");
  f.Command1[12].Click();
  EXPECT_EQ(k.KeypadResult[0], "OK");
  EXPECT_EQ(k.KeypadResult[1], "3.0");
  EXPECT_FALSE(f.Loaded());
}

TEST_F(ShadeTest, KeypadAdditionModeAndCancel) {
  auto& k = navt::Keypad();
  // The leading 1 selects the addition mode; the first test has 0 there with the same 2.5 and 1
  // behind it.
  k.KeypadValues = {1, 2.5f, 1, 1, 0, 0, 0};
  // Marker texts make it visible that cancelling leaves the earlier results in place.
  k.KeypadResult = {"", "x", "y", "z"};
  navt::MOD123 f;
  f.Show();
  EXPECT_EQ(f.Label1[3].Caption(), "");   // bases are 0 in the addition mode
  f.Label2[10].Click();
  f.Command2[0].Click();
  f.Command2[0].Click();
  EXPECT_EQ(f.Label1[6].Caption(), "20.0");
  // Here the result is the amount to add and not the new total: 20 percent of 2.5 is 0.5.
  EXPECT_EQ(f.Label1[3].Caption(), "0.5");
  f.Command1[11].Click();
  EXPECT_EQ(k.KeypadResult[0], "");
  EXPECT_EQ(k.KeypadResult[1], "x");
}

TEST_F(ShadeTest, BrowserListsNewestFirstWithinTheLimit) {
  Fill(0, 10, [](int i) { return "R" + std::to_string(i); });
  navt::mod3 f;
  f.Show();
  EXPECT_EQ(f.Label4[0].Caption(), "10");
  EXPECT_EQ(f.Label4[1].Caption(), "0");
  f.Label7[2].Click();   // limit 3
  f.Label4[0].Click();
  EXPECT_EQ(f.Label6[0].Caption(), "10");
  EXPECT_EQ(f.Label6[1].Caption(), "9");
  EXPECT_EQ(f.Label6[2].Caption(), "8");
  EXPECT_EQ(f.Label6[3].Caption(), "-");
  // Listing a file also chooses its newest record for printing.
  EXPECT_EQ(f.PrintRecord, 10);
}

TEST_F(ShadeTest, BrowserNamesViewAndNameFilter) {
  // Records 1 to 3 are "Old"; from 4 on even numbers are "Blue" and odd ones "blue". The 36 newest
  // are 5 to 40, which hold 18 of each spelling and no "Old".
  Fill(2, 40, [](int i) { return i <= 3 ? "Old" : (i % 2 ? "blue" : "Blue"); });
  Fill(5, 2, [](int) { return "BLUE"; });
  navt::mod3 f;
  f.Show();
  f.Label2[2].Click();   // names among the 36 newest records
  EXPECT_EQ(f.Label3[0].Caption(), "Blue");
  EXPECT_EQ(f.Label4[0].Caption(), "18");
  EXPECT_EQ(f.Label3[1].Caption(), "blue");
  EXPECT_EQ(f.Label3[2].Caption(), "");
  f.Label3[0].Click();   // the filter ignores case
  // The filter counts over the whole file and not just the 36 newest: records 4 to 40 make 37.
  EXPECT_EQ(f.Label4[2].Caption(), "37");
  EXPECT_EQ(f.Label4[5].Caption(), "2");
  EXPECT_EQ(f.Label4[0].Caption(), "0");
}

TEST_F(ShadeTest, CardOnThePictureAndOnPaper) {
  auto& b = DATA::ShadeBuffer();
  // The last nine digits are a colour, three digits per channel: 100, 150, 200. The card paints
  // them as the disc and leaves them out of the printed header.
  b.SetHeaderText("00   YA RA BA 2024-03-15 09:00    D= 30  C= 20  H= 60        100150200");
  b.SetStartSwatch(5);
  b.SetTotalSeconds(90.4f);
  // A step with swatch 0 is left off the card, so clearing the 20 steps first means that just
  // steps 1 and 3, set below, are printed.
  for (int i = 1; i <= 20; ++i) b.SetStepSwatch(i, 0);
  b.SetStepSwatch(1, 5), b.SetStepMethod(1, 1), b.SetStepSeconds(1, 12.5f), b.SetStepPercent(1, 40);
  b.SetStepDeltaE1(1, 2), b.SetStepDeltaE2(1, 1.2f), b.SetStepTrend(1, "012");
  b.SetStepSwatch(3, 7), b.SetStepMethod(3, 3), b.SetStepIncrementChanged(3, 1), b.SetStepPercent(3, 60);
  // The buffer must be complete by now, since Fill writes it to the file as it stands.
  Fill(4, 1, [](int) { return "Card"; });
  navt::mod3 f;
  f.Show();
  f.Label4[4].Click();
  std::vector<std::string> texts;
  bool disc = false;
  for (const auto& op : f.Picture1.canvas.ops) {
    if (op.kind == print::OpKind::Print) texts.push_back(op.text);
    if (op.kind == print::OpKind::Circle && op.x1 == 700 && op.y1 == 950 && op.state.fillColor == print::Color::Rgb(100, 150, 200))
      disc = true;
  }
  EXPECT_TRUE(disc);
  // Two heading lines, two step lines and two lines of averages.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0], "00   YA RA BA 2024-03-15 09:00    D= 30  C= 20  H= 60        ");
  EXPECT_EQ(texts[1].substr(0, 11), "Name : Card");
  EXPECT_EQ(texts[2], "01:  012.5  TWM-0  012    05-05   DE: 2.00  ~  1.20      40.0  ");
  EXPECT_EQ(texts[3].substr(0, 18), "03:  000.0  +++-1 ");
  // The mean of the two step percentages, (40 + 60) / 2.
  EXPECT_EQ(texts[4], "50.0");
  // The total is rounded before it is divided by the two steps: 90 / 2 = 45.0, where 90.4 / 2
  // would give 45.2.
  EXPECT_EQ(texts[5], "90  ~  45.0");
  f.Command1[0].Click();
  ASSERT_EQ(print::Printer().documents.size(), 1u);
  // Printing clears the choice, which is why the second click below adds no document.
  EXPECT_EQ(f.PrintRecord, 0);
  f.Command1[0].Click();   // nothing chosen again: nothing printed
  EXPECT_EQ(print::Printer().documents.size(), 1u);
}

}  // namespace

#include "atlas/navt/dep.h"

namespace {

TEST_F(ShadeTest, DifferenceTableAroundTheCentre) {
  navt::dep f;
  f.Show();
  EXPECT_EQ(f.Label3[0].Caption(), "0.00");
  // The six neighbours of the centre lie at one distance, 0.42 * 1.2 = 0.504, shown with two
  // decimals.
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(f.Label3[k].Caption(), f.Label3[1].Caption()) << k;
  EXPECT_EQ(f.Label3[1].Caption(), text::Format(0.42 * 1.2, "0.00"));
  EXPECT_EQ(f.Label2[0].BackColor(), forms::QBColor(9));
  // Clicking a swatch makes it the new centre: its own difference becomes 0 and the highlight
  // leaves swatch 0.
  f.Label2[7].Click();
  EXPECT_EQ(f.Label3[7].Caption(), "0.00");
  EXPECT_EQ(f.Label2[0].BackColor(), forms::QBColor(8));
}

TEST_F(ShadeTest, ChartDrawsTheGridInsideChroma100) {
  SOLID_0::Reset();
  navt::pxy666 f;
  f.Show();
  // Ring k holds 6k points, so 1 + 6 * (1 + 2 + ... + 14) = 1 + 6 * 105 = 631.
  EXPECT_EQ(f.DrawnPoints, 631);   // the centre and rings 1 to 14
  f.Command1[1].Click();
  EXPECT_FALSE(f.Loaded());
}

}  // namespace
