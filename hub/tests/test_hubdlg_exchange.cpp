// The colour exchange files of module ccm, the mailbox records of the launch buttons, the
// answer watches with a stand-in outside program, and the metered-history look-up.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "hub/adppd.h"
#include "hub/ccm.h"
#include "hub/hubhistory.h"
#include "hub/hublaunch.h"
#include "hub/tests/fixture.h"
#include "platform/forms/headless.h"
#include "platform/launch/launch.h"

namespace {

// These tests call the exchange, launcher and history code directly and check the raw bytes left
// on disk, the module globals and the boxes and captions of the recipe screen. The modules keep
// their buffers and counters in globals, so the fixture resets hollck, ccm and hublaunch before
// each test. File tests use this fixture as it is, while the launcher tests derive from it and add
// a loaded screen. Timers are not waited for: a test sets the interval, calls the timer handler
// itself and reads the interval afterwards, where 0 means that the watch has ended.
class Exchange : public HubFiles {
 protected:
  void SetUp() override {
    HubFiles::SetUp();
    hollck::Reset();
    ccm::Reset();
    hublaunch::Reset();
  }
  // Records are 20 bytes and counted from 1, so record 6 starts at byte 100. A file that ends
  // before the record's start makes substr throw.
  std::string Mailbox(int record) { return Bytes("C:\\RR300.300").substr(static_cast<size_t>(20 * (record - 1)), 20); }
};

TEST_F(Exchange, StrengthSumAndStores) {
  // A flat curve of 50 gives 0.25 a point, in keeping with (1-R)²/2R at R = 0.5, and 41 points add
  // up to 10.25.
  std::array<float, 41> curve{};
  curve.fill(50);
  float sum = 0, max = 0;
  ccm::StrengthSum(curve, sum, max);
  EXPECT_NEAR(sum, 10.25, 1e-5);
  EXPECT_NEAR(max, 0.25, 1e-6);
  curve.fill(100);
  // A reading of 0 must add nothing to the sum, although such a formula would divide by zero
  // there; the points at 100 give 0 as well.
  curve[0] = 0;
  ccm::StrengthSum(curve, sum, max);
  EXPECT_EQ(sum, 0);

  auto& x = ccm::G().ExchangeBuffer;
  // The values 1, 101 to 4001 differ at each point, so a curve stored shifted or cut short shows
  // up.
  for (size_t i = 0; i < 41; ++i) x.Reflectance[i] = static_cast<int16_t>(100 * i + 1);
  ccm::ReflectanceStoreFile(1, 7, "1");
  // Writing record 7 alone already leaves a file of full length: 41464 records of 41 two-byte
  // values.
  EXPECT_EQ(Size("C:\\Veskqz\\rrr41b.111"), 41464LL * 82);
  std::string b = Bytes("C:\\Veskqz\\rrr41b.111");
  // Record 7 starts after 6 * 82 = 492 bytes, and LeI16 counts bytes from 1, so +1 is the first
  // point and +81 the last. Record 6 before it must still be zero.
  EXPECT_EQ(LeI16(b, 6 * 82 + 1), 1);
  EXPECT_EQ(LeI16(b, 6 * 82 + 81), 4001);
  EXPECT_EQ(LeI16(b, 5 * 82 + 1), 0);
  // Cleared so that the 4001 read back can only come from the file.
  x.Reflectance.fill(0);
  ccm::ReflectanceStoreFile(2, 7, "1");
  EXPECT_EQ(x.Reflectance[40], 4001);

  x.Colour = {10, 20, 30};
  ccm::ColourTripletFile(1, 3, "2");
  EXPECT_EQ(Size("C:\\Veskqz\\rgb2.dat"), 41464LL * 6);
  x.Colour = {0, 0, 0};
  ccm::ColourTripletFile(2, 3, "2");
  EXPECT_EQ(x.Colour[2], 30);

  // Here mode 2 writes record n, mode 0 puts the number of records into n and mode 3 empties the
  // file. Writing only record 5 therefore counts as five records.
  int16_t n = 5;
  ccm::B().CurrentMatchResult.SetJobCode("J1");
  ASSERT_TRUE(ccm::MatchResultFile(2, n));
  ASSERT_TRUE(ccm::MatchResultFile(0, n));
  EXPECT_EQ(n, 5);
  ASSERT_TRUE(ccm::MatchResultFile(3, n));
  ASSERT_TRUE(ccm::MatchResultFile(0, n));
  EXPECT_EQ(n, 0);
}

TEST_F(Exchange, UnreachableMatchFileIsPassedOver) {
  // d: is a file instead of a folder: the answer file cannot be reached.
  std::filesystem::remove_all(root_ / "d");
  std::ofstream(root_ / "d") << "x";
  int16_t n = 9;
  EXPECT_FALSE(ccm::MatchResultFile(0, n));
  // A failed count also sets n to 0, so the 9 passed in does not survive as a record count.
  EXPECT_EQ(n, 0);
  n = 1;
  EXPECT_FALSE(ccm::MatchResultFile(2, n));
  EXPECT_FALSE(ccm::MatchResultFile(1, n));
}

TEST_F(Exchange, MailboxCurvePoints) {
  auto& x = ccm::G().ExchangeBuffer;
  // Point p holds 999 + p and is written in hundredths: point 3 is 1002, giving "010.02". Records
  // 71 to 86 are 16 places for points 3 to 33, which makes every second point.
  for (size_t i = 0; i < 41; ++i) x.Reflectance[i] = static_cast<int16_t>(1000 + i);
  int16_t base = 70, err = 5;
  ccm::LaunchMailboxFile(3, base, 70, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Size("C:\\RR300.300"), 86 * 20);
  EXPECT_EQ(Mailbox(71), "010.02              ");   // point 3
  EXPECT_EQ(Mailbox(86), "010.32              ");   // point 33
}

// The recipe screen for the launcher and the look-ups, loaded headless.
class Screen : public Exchange {
 protected:
  void SetUp() override {
    Exchange::SetUp();
    app_ = std::make_unique<forms::HeadlessApp>(text::DateTime{2024, 3, 15, 9, 0, 0, 0});
    f_ = std::make_unique<adppd>();
    f_->Load();
  }
  void TearDown() override {
    // The recorder may hold references to locals of a finished test, so it goes first. The form is
    // then destroyed while the application object still exists.
    launch::ClearRecorder();
    f_.reset();
    app_.reset();
    Exchange::TearDown();
  }
  std::unique_ptr<forms::HeadlessApp> app_;
  std::unique_ptr<adppd> f_;
};

TEST_F(Screen, MatchingRequestWritesTheMailbox) {
  adppd& f = *f_;
  f.Text1[1].SetText("JOB-1");
  f.Text1[2].SetText("COTTON");
  f.Text1[8].SetText("ABCDEFGHIJKLMNO");   // 15 characters: 12 go into the mailbox
  // A line's record is 12 characters of code and 8 of amount, so the amount is cut to "1234.567".
  f.Text1[9].SetText("1234.567890");
  f.Text1[10].SetText("R2");
  f.Text1[11].SetText("0.5");
  // A blank mask selects no line, and then the lines are all written.
  f.LineSelectionMask = std::string(20, ' ');
  std::vector<std::string> started;
  launch::SetRecorder([&](const launch::Start& s) { started.push_back(s.program); return true; });
  hublaunch::WriteMatchingRequest(f);
  EXPECT_EQ(Mailbox(49), "YYYYY               ");
  EXPECT_EQ(Mailbox(6), "JOB-1               ");
  EXPECT_EQ(Mailbox(5), "COTTON              ");
  EXPECT_EQ(Mailbox(24), "ABCDEFGHIJKL1234.567");
  EXPECT_EQ(Mailbox(25), "R2          0.5     ");
  EXPECT_EQ(Mailbox(42), "111            003  ");

  // Only the selected lines are written.
  f.LineSelectionMask = " 1" + std::string(18, ' ');
  f.Text1[11].SetText("0.75");
  f.Text1[9].SetText("9");
  hublaunch::WriteMatchingRequest(f);
  EXPECT_EQ(Mailbox(25), "R2          0.75    ");
  EXPECT_EQ(Mailbox(24), "ABCDEFGHIJKL1234.567");
  EXPECT_EQ(Mailbox(42), " 1             003  ");
}

TEST_F(Screen, MeasurementRequestAndHandBack) {
  hublaunch::G().MeasurementSequence = 100;
  hublaunch::WriteMeasurementRequest(8);
  // The sequence number starts again at 1 after 100.
  EXPECT_EQ(hublaunch::G().MeasurementSequence, 1);
  std::string b = Bytes("C:\\rrr41.rrr");
  ASSERT_EQ(b.size(), 3u * 82);
  EXPECT_EQ(LeI16(b, 1), -999);
  EXPECT_EQ(LeI16(b, 3), 1);
  EXPECT_EQ(LeI16(b, 79), 1);
  EXPECT_EQ(LeI16(b, 81), 999);

  // The hand-off with 3 records keeps Timer2 waiting; with 4 it is taken over.
  adppd& f = *f_;
  f.Timer2.SetInterval(1);
  hublaunch::Timer2_Timer(f);
  EXPECT_EQ(f.Timer2.Interval(), 1);
  auto write = [&](int16_t rec, int positives, int16_t value) {
    auto& x = ccm::G().ExchangeBuffer.Reflectance;
    x.fill(0);
    for (int i = 0; i < positives; ++i) x[static_cast<size_t>(i)] = value;
    ccm::MeasurementHandOffFile(1, rec);
  };
  // 15 positive points are too few for a curve and the standard stays 0; the 16 in record 2 are
  // enough, and 5000 becomes 50.
  write(1, 15, 5000);
  write(2, 16, 5000);
  write(3, 3, 120);
  write(4, 0, 0);
  hublaunch::Timer2_Timer(f);
  EXPECT_EQ(f.Timer2.Interval(), 0);
  EXPECT_EQ(ccm::G().StandardCurve[0], 0);
  EXPECT_FLOAT_EQ(ccm::G().SampleCurve[0], 50);
  // The sample has 16 points of 50 at 0.25 each, which makes 4.00.
  EXPECT_EQ(f.Label1[32].Caption(), "4.00");
  EXPECT_EQ(hublaunch::G().MeasuredColours[4], 120);
  EXPECT_FALSE(Exists("C:\\rrr41.rrr"));
  EXPECT_EQ(Mailbox(91), "050.00              ");
}

TEST_F(Screen, AnswerWatchWithStandInProgram) {
  adppd& f = *f_;
  // The stand-in matching program writes a recipe for line 2, then marks it ready with "KKKKK".
  std::filesystem::path script = root_ / "matchsix.sh";
  // The shell knows nothing of the mapped C: drive, so the script gets the real path.
  std::string box = files::Map("C:\\RR300.300").string();
  {
    // The block closes the stream, so the script is complete on disk before it is started. In the
    // script, conv=notrunc keeps the other mailbox records, and the mark in record 49 comes last
    // so that the watch cannot read a half-written recipe.
    std::ofstream s(script);
    s << "#!/bin/sh\n"
      << "printf 'Y-77        2.5     ' | dd of='" << box << "' bs=20 seek=24 conv=notrunc 2>/dev/null\n"
      << "printf 'KKKKK               ' | dd of='" << box << "' bs=20 seek=48 conv=notrunc 2>/dev/null\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "programs.txt") << "matchsix\t/bin/sh " << script.string() << "\n";
  f.LineSelectionMask = " 1" + std::string(18, ' ');
  f.Text1[10].SetText("R2");
  f.Text1[11].SetText("1");
  hublaunch::Command2_Click(f, 1);
  EXPECT_EQ(f.Timer3.Interval(), 10);
  for (int i = 0; i < 200 && f.Timer3.Interval() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    hublaunch::Timer3_Timer(f);
  }
  EXPECT_EQ(f.Timer3.Interval(), 0);
  EXPECT_EQ(Mailbox(25), "Y-77        2.5     ");
  EXPECT_EQ(f.Text1[10].Text(), "Y-77");
  EXPECT_EQ(f.Text1[11].Text(), "2.5");
}

TEST_F(Screen, MatchmaxRequestAndImport) {
  adppd& f = *f_;
  f.Text1[1].SetText("J-9");
  f.Text1[8].SetText("B1");
  f.Text1[9].SetText("1.5");
  f.Label10[0].SetCaption("D");
  int16_t rec = hublaunch::getputs(f, 1);
  EXPECT_EQ(rec, 1);
  ccm::MatchResultRecord& m = ccm::B().CurrentMatchResult;
  int16_t one = 1;
  ASSERT_TRUE(ccm::MatchResultFile(1, one));
  EXPECT_EQ(text::Trim(m.DyeCode(1)), "B1");
  EXPECT_EQ(m.Amount(1), "001.50000");
  EXPECT_EQ(m.Amount(2), "000.00000");

  // The answer arrives as record 2 with two usable lines.
  hublaunch::G().AwaitedAnswerRecord = rec;
  f.Timer3.SetInterval(10);
  hublaunch::Timer3_Timer(f);
  EXPECT_EQ(f.Timer3.Interval(), 10);
  m.SetDyeCode(1, "C1");
  m.SetAmount(1, "002.00000");
  m.SetDyeCode(2, "C2");
  m.SetAmount(2, "000.25000");
  int16_t two = 2;
  ASSERT_TRUE(ccm::MatchResultFile(2, two));
  hublaunch::Timer3_Timer(f);
  EXPECT_EQ(f.Timer3.Interval(), 0);
  EXPECT_EQ(hublaunch::G().AwaitedAnswerRecord, 0);
  EXPECT_EQ(f.Text1[8].Text(), "C1");
  EXPECT_EQ(f.Text1[11].Text(), "0.25");
}

// History month files with a code in given months.
void WriteHistory(int year, int month, const std::vector<std::string>& codes) {
  files::RecordFile file(hubhistory::HistoryPath(year, month), records::DispenseHistoryRecord::kLength);
  long n = 1;
  for (const auto& c : codes) {
    records::DispenseHistoryRecord h;
    h.SetJobCode(c);
    // The component code carries the month, so a test can tell which month's file the job was
    // loaded from.
    h.SetComponentCode(1, "DYE" + std::to_string(month));
    h.SetAmount(1, "0001.25000");
    file.Write(n++, h.data());
  }
}

TEST_F(Exchange, HistoryLookupNewestExactMatchWithinTheMonthLimits) {
  text::DateTime today{2024, 3, 15, 9, 0, 0, 0};
  WriteHistory(2024, 3, {"OTHER", "K-1", "x"});
  WriteHistory(2024, 2, {"K-1"});
  // The result is the record number within the month file, or 0 when nothing is found. March is
  // searched before February, so K-1 is record 2 there and brings DYE3.
  EXPECT_EQ(hubhistory::FindInHistory("K-1", today), 2);
  EXPECT_EQ(text::Trim(adppdat::G().CurrentJob.ComponentCode(1)), "DYE3");
  EXPECT_EQ(hubhistory::FindInHistory("k-1", today), 0);   // exact comparison
  EXPECT_EQ(hubhistory::HistoryPath(2024, 1), "c:\\QZ07EXE\\DATM\\A2401.dat");

  // Eleven empty months in a row end the search even when older files exist.
  WriteHistory(2022, 12, {"OLD"});   // 15 months back, after 12 empty months
  EXPECT_EQ(hubhistory::FindInHistory("OLD", today), 0);
  WriteHistory(2023, 6, {"MID"});
  WriteHistory(2023, 10, {"x"});
  // From 2024-01 back: 2024-01 .. 2023-11 empty (3), 2023-10 file, 2023-09..07 (6), 2023-06 found.
  EXPECT_EQ(hubhistory::FindInHistory("MID", today), 1);
  // 37 months at most: 2021-03 is the 37th month back from 2024-03, 2021-02 the 38th.
  for (int y = 2021; y <= 2024; ++y)
    for (int mo = 1; mo <= 12; ++mo) {
      if (y == 2024 && mo > 3) break;
      // With a file in each month from 2021-01 to 2024-03, no run of empty months can end the
      // search, and only the limit on months decides.
      WriteHistory(y, mo, {y == 2021 && mo <= 3 ? "EDGE" + std::to_string(mo) : "fill"});
    }
  EXPECT_EQ(hubhistory::FindInHistory("EDGE3", today), 1);
  EXPECT_EQ(hubhistory::FindInHistory("EDGE2", today), 0);
}

}  // namespace
