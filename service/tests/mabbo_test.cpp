// The valve calibration tool: its frames, outputs and shot times, the balance reading, the
// calibration run on the valve bench, the step tables, the dose and the repeat test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "service/mabbo/PLCAA.h"
#include "service/mabbo/adppdat.h"
#include "service/mabbo/krrr1.h"
#include "service/mabbo/mabbo2.h"
#include "tools/controllersim/valvemodel.h"

namespace {

namespace fs = std::filesystem;

// The window works against a simulated controller and a valve bench whose balance shows what the
// valve delivers. All of them run on the application's clock, so a calibration of many shots needs
// no real waiting.
class Mabbo : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("mabbo-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    files::SetRoot(root_);
    files::MkDir("c:\\veskexe\\data");
    adppdat::Reset();
    serial::UnplugAll();
    app_ = std::make_unique<forms::HeadlessApp>();
    clock_ = [this] { return app_->NowMs() / 1000.0; };
    sim_ = std::make_unique<controllersim::Simulator>(clock_);
    bench_ = std::make_unique<controllersim::ValveBench>(*sim_, clock_);
    bench_->SetWeight(50);
    serial::Plug(1, bench_->Controller());
    serial::Plug(2, bench_->Balance());
    // Ports: controller 1, first balance 2.
    adppdat::ValveCalibrationRecord ports;
    // Record 300 of the calibration file holds port numbers in its step-time fields: field 1 the
    // controller, field 2 the first balance, field 3 the second balance.
    ports.SetStepTime(1, 1);
    ports.SetStepTime(2, 2);
    adppdat::G().Valve = ports;
    // The file routine takes the record number by reference and so needs a variable. Mode 0
    // creates the file, 1 reads a record into G().Valve, 2 writes it from there.
    int16_t rec = 300;
    EXPECT_TRUE(adppdat::ValveCalibrationFile(2, rec));
  }
  // Users go before what they use: the window before the bench, the bench before the simulator it
  // refers to, and the application last because the clock reads it.
  void TearDown() override {
    w_.reset();
    bench_.reset();
    sim_.reset();
    app_.reset();
    serial::UnplugAll();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The window stays in w_ until the next Open or TearDown. In a second Open the new window is
  // constructed before the old one is destroyed, and is shown after that.
  mabbo2& Open() {
    w_ = std::make_unique<mabbo2>();
    w_->Show();
    app_->Advance(3000);   // the balance settles
    return *w_;
  }
  // A linear table of `rate` grams per second for record n.
  void Table(int16_t n, double rate) {
    adppdat::ValveCalibrationRecord r;
    const float times[24] = {10, 7.5f, 5, 3, 1.5f, 1, 0.75f, 0.5f, 0.4f, 0.35f, 0.3f, 0.25f,
                             0.2f, 0.15f, 0.12f, 0.1f, 0.09f, 0.08f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f};
    // Steps count from 1. With a rate of 2, step 1 of 10 s gets 20 g and step 16 of 0.1 s gets 0.2
    // g.
    for (int k = 1; k <= 24; ++k) {
      r.SetStepTime(k, times[k - 1]);
      r.SetStepAmount(k, static_cast<float>(rate * times[k - 1]));
    }
    adppdat::G().Valve = r;
    ASSERT_TRUE(adppdat::ValveCalibrationFile(2, n));
  }
  fs::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
  std::function<double()> clock_;
  std::unique_ptr<controllersim::Simulator> sim_;
  std::unique_ptr<controllersim::ValveBench> bench_;
  std::unique_ptr<mabbo2> w_;
};

// A register's address is 0x1C00 + 2 * number, so 410 gives 1F34; commands 70 and 71 use 0x400 +
// number, so 300 gives 052C. Values follow as four bytes, low byte first: 384 = 0x180 is 80010000.
// The two digits after ETX are the low byte of the sum from the station up to and including ETX.
TEST_F(Mabbo, Frames) {
  struct Case {
    std::string command;
    int address;
    int32_t value;
    std::string frame;
  };
  // The last four have a number out of range or a command that is not known; the frame is then
  // empty, so nothing can be sent by mistake.
  const std::vector<Case> cases = {
      {"61", 410, 250, "\x02" "00611F3404FA000000\x03" "B3"},
      {"51", 500, 0, "\x02" "00511FE804\x03" "21"},
      {"70", 300, 0, "\x02" "0070052C\x03" "A4"},
      {"61", 500, 384, "\x02" "00611FE80480010000\x03" "AB"},
      {"70", 601, 0, "\x02" "00700659\x03" "9E"},
      {"61", 8192, 1, ""},
      {"70", 5120, 0, ""},
      {"51", 0, 0, ""},
      {"52", 10, 0, ""},
  };
  for (const auto& c : cases) {
    // Both start with wrong contents to show that the call sets the station to 00 and clears the
    // frame even when it refuses.
    std::string station = "99", frame = "x";
    PLCAA::BuildFrame(station, c.command, static_cast<int16_t>(c.address), c.value, frame);
    EXPECT_EQ(frame, c.frame) << c.command << " " << c.address;
    EXPECT_EQ(station, "00");
  }
  std::string station, frame;
  // The highest register: 0x1C00 + 2 * 8191 = 0x5BFE. The four digits start after STX, station and
  // command.
  PLCAA::BuildFrame(station, "51", 8191, 0, frame);
  EXPECT_EQ(frame.substr(5, 4), "5BFE");
  PLCAA::BuildFrame(station, "71", 5119, 0, frame);
  EXPECT_EQ(frame.substr(5, 4), "17FF");
  int b = 0, m = 0;
  // Outputs are grouped by eight, the first of a group having mask 128 and the eighth mask 1. 168
  // is the eighth of group 21.
  EXPECT_TRUE(PLCAA::OutputBits(168, b, m));
  EXPECT_EQ(b, 21);
  EXPECT_EQ(m, 1);
  EXPECT_FALSE(PLCAA::OutputBits(0, b, m));
  EXPECT_FALSE(PLCAA::OutputBits(169, b, m));
}

TEST_F(Mabbo, ShotTimesAndCounts) {
  auto& w = Open();
  for (auto [t, reg] : std::vector<std::pair<float, int>>{{0.02f, 2}, {0.35f, 35}, {10.0f, 1000}}) {
    // The shot's amount is measured from the tare, so it is set afresh before each shot.
    w.Tare = w.CurrentWeight;
    float amount = 0;
    w.PPCCCC(t, amount);
    // Register 410 takes the shot time in hundredths of a second: 0.35 s is 35.
    EXPECT_EQ(sim_->Value(410), reg) << t;
  }
  std::vector<int> shots;
  for (int k = 0; k < 24; ++k) shots.push_back(mabbo2::ShotsFor(static_cast<float>(text::Val(w.Label2[k].Caption()))));
  // Short steps deliver little, so they are repeated more often: once at 10 s, 22 times at 0.02 s.
  EXPECT_EQ(shots, (std::vector<int>{1, 1, 1, 2, 3, 4, 5, 6, 7, 7, 7, 8, 8, 9, 9, 9, 10, 10, 12, 14, 16, 18, 20, 22}));
  EXPECT_FLOAT_EQ(mabbo2::Allowance(3), 0);
  EXPECT_FLOAT_EQ(mabbo2::Allowance(0.02f), 2);
}

TEST_F(Mabbo, OutputsSwitchByTheBottleBox) {
  auto& w = Open();
  w.Text1[0].SetText("9");
  w.Command1[5].Click();   // ON
  // Output 9 is the first of group 2: group number in the high byte, mask 128 in the low byte. OFF
  // sends the same group with mask 0.
  EXPECT_EQ(sim_->Value(500), 2 * 256 + 128);
  w.Command1[6].Click();   // OFF
  EXPECT_EQ(sim_->Value(500), 2 * 256);
  w.Text1[0].SetText("169");
  w.Command1[5].Click();
  EXPECT_EQ(sim_->Value(500), 2 * 256) << "an output beyond 168 sends nothing";
}

TEST_F(Mabbo, BalanceLines) {
  // The bench's balance is replaced by a fake port so that the test can feed lines of its own.
  serial::Unplug(2);
  auto fake = std::make_shared<serial::FakePort>();
  serial::Plug(2, fake);
  auto& w = Open();
  fake->Feed("ST,+00012.34  g\r\n");
  app_->Advance(500);
  EXPECT_FLOAT_EQ(w.CurrentWeight, 12.34f);
  EXPECT_EQ(w.Label6[0].BackColor(), print::Color::Palette(9));
  // US marks a moving weight: the value is still taken over, but the colour changes and the stable
  // time starts again from 0.
  fake->Feed("US,+00013.00  g\r\n");
  app_->Advance(500);
  EXPECT_FLOAT_EQ(w.CurrentWeight, 13.0f);
  EXPECT_EQ(w.Label6[0].BackColor(), print::Color::Palette(12));
  EXPECT_FLOAT_EQ(w.StableSeconds, 0);
  fake->Feed("ST no comma\r\n");
  app_->Advance(500);
  // A line without a comma is dropped and the last weight stays.
  EXPECT_FLOAT_EQ(w.CurrentWeight, 13.0f);
}

TEST_F(Mabbo, TheDoseSecondsCountOnlyFromADose) {
  auto& w = Open();
  app_->Advance(500);
  EXPECT_EQ(text::Trim(w.Label6[3].Caption()), "0.0") << "no dose yet";
  w.Label16[1].Click();
  w.Command1[1].Click();  // calibrate the 24 steps
  EXPECT_EQ(text::Trim(w.Label6[3].Caption()), "0.0") << "a calibration is no dose";
  w.Command1[0].Click();
  w.Label16[1].Click();
  int16_t record = 6, shots = 0;
  float target = 1.0f, seconds = 0, delivered = 0;
  w.PPCCCB(record, target, shots, seconds, delivered);
  app_->Advance(500);
  // The bound would catch a count taken from some other starting point than the dose.
  EXPECT_LT(text::Val(w.Label6[3].Caption()), 3600) << "seconds since the dose started";
  EXPECT_GT(text::Val(w.Label6[3].Caption()), 0);
}

// A set is five records, one per level: set 3 starts at 11, and choosing its fourth level gives
// 14. LevelAmounts holds 24 steps per level, so level 5, step 1 is at 4 * 24 + 1 and holds 15 * 10
// = 150 g.
TEST_F(Mabbo, SetsAndLevels) {
  for (int16_t n = 11; n <= 15; ++n) Table(n, n);
  auto& w = Open();
  w.Label16[2].Click();
  EXPECT_EQ(w.Label15[16].Caption(), "11");
  EXPECT_FLOAT_EQ(w.LevelAmounts[1], 110);
  EXPECT_FLOAT_EQ(w.LevelAmounts[4 * 24 + 1], 150);
  w.Label16[23].Click();
  EXPECT_EQ(w.Label15[16].Caption(), "14");
  // A port already taken by another device is refused; the second balance's port is stored.
  w.Label13[0].Click();
  // Port 1 belongs to the controller, so the choice is refused and the balance stays on 2.
  EXPECT_EQ(w.BalancePort1, 2);
  w.Label14[3].Click();
  int16_t rec = 300;
  ASSERT_TRUE(adppdat::ValveCalibrationFile(1, rec));
  // Label14[3] means port 4, kept in field 3 of record 300.
  EXPECT_FLOAT_EQ(adppdat::G().Valve.StepTime(3), 4);
}

// A first shot decides whether the valve delivers enough. The rates are written as grams per 3 s:
// 4.9 g ends the run after that one shot, 5.0 g lets the 22 shots of the 0.02 s step follow.
TEST_F(Mabbo, PreShotDecides) {
  for (auto [rate, goesOn] : std::vector<std::pair<double, bool>>{{4.9 / 3, false}, {5.0 / 3, true}}) {
    SCOPED_TRACE(rate);
    // Without dead time the delivered amount is exactly rate * time, which the limit needs.
    bench_->deadTime = 0;
    bench_->rate = rate;
    auto& w = Open();
    w.Label2[23].Click();   // 0.02 s
    const int before = bench_->Shots();
    w.Command1[4].Click();
    EXPECT_EQ(bench_->Shots() - before, goesOn ? 1 + 22 : 1);
    EXPECT_TRUE(w.Command1[0].Enabled());
  }
}

TEST_F(Mabbo, CalibratesADosesWithinTolerance) {
  auto& w = Open();
  w.Label16[1].Click();   // set 2, level "高": record 6
  EXPECT_EQ(w.Label15[16].Caption(), "6");
  w.Command1[1].Click();  // all 24 steps
  for (int k = 0; k < 24; ++k) EXPECT_FALSE(w.Label3[k].Caption().empty()) << k;
  w.Command1[0].Click();
  int16_t rec = 6;
  ASSERT_TRUE(adppdat::ValveCalibrationFile(1, rec));
  // The valve gives 2 g per second after 0.01 s of dead time: 19.98 g at step 1 and 0.18 g at step
  // 16.
  EXPECT_NEAR(adppdat::G().Valve.StepAmount(1), 2.0 * (10 - 0.01), 0.02);
  EXPECT_NEAR(adppdat::G().Valve.StepAmount(16), 2.0 * (0.1 - 0.01), 0.02);
  // Dose 1.00 g with the new table.
  w.Label16[1].Click();
  // Choosing the set again loads the table just stored, which the dose then works from.
  int16_t record = 6, shots = 0;
  float target = 1.0f, seconds = 0, delivered = 0;
  w.PPCCCB(record, target, shots, seconds, delivered);
  EXPECT_NEAR(delivered, 1.0, mabbo2::Tolerance(1.0f));
  EXPECT_GE(shots, 1);
  EXPECT_LE(shots, 13);
}

// A run of one step must not clear the others: step 1 still shows the amount from the stored
// table, which is what lets the save pass. Step 9 is measured anew, 2 * (0.4 - 0.01) = 0.78 g.
TEST_F(Mabbo, OneStepRunKeepsTheOtherSteps) {
  Table(1, 2);
  auto& w = Open();
  w.Label2[8].Click();
  w.Command1[4].Click();
  EXPECT_FALSE(w.Label3[0].Caption().empty());
  EXPECT_FALSE(w.Label3[8].Caption().empty());
  w.Command1[0].Click();   // all steps 1-20 hold amounts: stored
  int16_t rec = 1;
  ASSERT_TRUE(adppdat::ValveCalibrationFile(1, rec));
  EXPECT_NEAR(adppdat::G().Valve.StepAmount(9), 2.0 * (0.4 - 0.01), 0.02);
}

TEST_F(Mabbo, SaveNeedsStepsOneToTwenty) {
  auto& w = Open();
  // Index 19 is step 20. With that single gap nothing is stored, and record 1 still reads as zero;
  // gaps in steps 21 to 24 do not stop the save.
  for (int k = 0; k < 24; ++k) w.Label3[k].SetCaption(k == 19 ? "" : "1.00");
  w.Command1[0].Click();
  int16_t rec = 1;
  ASSERT_TRUE(adppdat::ValveCalibrationFile(1, rec));
  EXPECT_EQ(adppdat::G().Valve.StepAmount(1), 0);
  for (int k = 0; k < 24; ++k) w.Label3[k].SetCaption(k >= 20 ? "" : "1.00");
  w.Command1[0].Click();
  ASSERT_TRUE(adppdat::ValveCalibrationFile(1, rec));
  EXPECT_FLOAT_EQ(adppdat::G().Valve.StepAmount(1), 1);
}

TEST_F(Mabbo, DoseRules) {
  Table(1, 2);
  // Below 3 g a dose may be off by 0.015 g, from 3 g on by 0.025 g.
  EXPECT_FLOAT_EQ(mabbo2::Tolerance(2.99f), 0.015f);
  EXPECT_FLOAT_EQ(mabbo2::Tolerance(3.0f), 0.025f);
  // The limit itself still passes, on both sides of zero.
  EXPECT_FALSE(mabbo2::OutOfTolerance(0.025f));
  EXPECT_TRUE(mabbo2::OutOfTolerance(0.026f));
  EXPECT_FALSE(mabbo2::OutOfTolerance(-0.025f));
  auto& w = Open();
  // 77 is a marker: finding it unchanged shows that the call returned before it set its results.
  int16_t record = 1, shots = 77;
  float target = 0.015f, seconds = 0, delivered = 0;
  const int before = bench_->Shots();
  w.PPCCCB(record, target, shots, seconds, delivered);
  EXPECT_EQ(shots, 77) << "no dose below 0.02 g";
  EXPECT_EQ(bench_->Shots(), before);
  w.StopRequest = 0;   // the start-up's STOS
  // The first shot tells the level class.
  for (auto [rate, S] : std::vector<std::pair<double, int>>{{1.8, 2}, {1.2, 6}}) {
    bench_->deadTime = 0;
    bench_->rate = rate;
    w.Label16[0].Click();
    target = 1.0f;
    w.PPCCCB(record, target, shots, seconds, delivered);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(w.Label1[k].BackColor(), print::Color::Palette(k == S - 1 ? 10 : 0)) << rate;
  }
  // A valve that hardly delivers: at most 13 shots.
  bench_->rate = 0.01;
  // At 0.01 g per second 5 g is out of reach, so the limit on shots is what ends the dose.
  target = 5.0f;
  w.PPCCCB(record, target, shots, seconds, delivered);
  EXPECT_EQ(shots, 13);
  // A dry valve: six failed shots.
  bench_->dryValve = true;
  // When shots add no weight at all, the dose gives up earlier, after six.
  target = 1.0f;
  w.PPCCCB(record, target, shots, seconds, delivered);
  EXPECT_EQ(shots, 6);
}

TEST_F(Mabbo, SilentBalanceStopsTheRunWithTheReason) {
  // Set before the window opens, so no weight has ever been received when the run starts.
  bench_->silentBalance = true;
  auto& w = Open();
  w.Label2[8].Click();
  w.Command1[4].Click();
  EXPECT_EQ(w.StopRequest, 1);
  EXPECT_NE(w.Label6[14].Caption().find("天秤"), std::string::npos);
  // The run has to stop before the valve opens, as nothing could be weighed.
  EXPECT_EQ(bench_->Shots(), 0);
  // The buttons must come back after an aborted run, or the window could only be closed.
  EXPECT_TRUE(w.Command1[1].Enabled());
}

TEST_F(Mabbo, RepeatTestCountsTheDoses) {
  Table(1, 2);
  auto& w = Open();
  w.Label16[0].Click();
  w.Label2[23].Click();   // 0.02 g targets: no dose takes place, the rows still count
  w.Text1[3].SetText("1");
  w.Text1[0].SetText("3");
  w.Command1[3].Click();
  // A single start runs 20 rows, counts them in RunCount and Label15[12], and takes Text1[3] from
  // 1 down to 0.
  EXPECT_EQ(w.RunCount, 20);
  EXPECT_EQ(w.Label15[12].Caption(), "20");
  EXPECT_EQ(w.Text1[3].Text(), "0");
}

TEST_F(Mabbo, ValveFiles) {
  int16_t n = 0;
  // Removed because SetUp has already made the file by writing record 300.
  fs::remove(files::Map(adppdat::kCalibrationPath));
  ASSERT_TRUE(adppdat::ValveCalibrationFile(0, n));
  EXPECT_EQ(n, 300);
  // 192 bytes are 24 step times and 24 amounts of four bytes each.
  EXPECT_EQ(files::FileLen(adppdat::kCalibrationPath), 300 * 192);
  adppdat::NameTableRecord r;
  r.SetField(1, "KEEP");
  files::RecordFile f(adppdat::kNameTablePath, 60);
  // The table starts half as long as it should be. Creating it must extend it to 300 records and
  // keep what is there, which record 150, the last one written, shows.
  for (int k = 1; k <= 150; ++k) ASSERT_TRUE(f.Write(k, r.data()));
  ASSERT_TRUE(adppdat::NameTableFile(0, n));
  EXPECT_EQ(files::FileLen(adppdat::kNameTablePath), 300 * 60);
  n = 150;
  ASSERT_TRUE(adppdat::NameTableFile(1, n));
  EXPECT_EQ(text::Trim(adppdat::G().Name.Field(1)), "KEEP");
}

TEST_F(Mabbo, NameTableWindow) {
  krrr1 k;
  k.Show();
  k.Text1[1].SetFocus();
  k.Text1[1].Type("abc");
  // Moving the focus away is what turns the typed text into capitals.
  k.Text1[2].SetFocus();
  EXPECT_EQ(k.Text1[1].Text(), "ABC");
  k.Command1[0].Click();
  int16_t n = 1;
  ASSERT_TRUE(adppdat::NameTableFile(1, n));
  EXPECT_EQ(text::Trim(adppdat::G().Name.Field(1)), "ABC");
  // A save goes on to the next entry, so names can be typed one after the other.
  EXPECT_EQ(k.Entry, 2);
  k.Label4[23].Click();
  k.ChooseRow(11);
  k.Command1[0].Click();
  // After the save in this row the window goes back to the first page and entry 1.
  EXPECT_EQ(k.Page, 0);
  EXPECT_EQ(k.Entry, 1);
}

}  // namespace
