// Failures on the main road are shown in words and never shown as done: a save whose store
// cannot be written, a single send of a recipe the save would refuse, a prepared root that
// starts on the local queue with the default header.
#include "hub/tests/test_adppd_fixture.h"
#include "hub/ccm.h"
#include "hub/hublaunch.h"
#include "tools/prepare/readonly.h"

namespace {

bool Shown(const forms::HeadlessApp& app, const std::string& part) {
  for (const auto& m : app.messages())
    if (m.prompt.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST_F(AdppdTest, PreparedRootStartsOnTheLocalQueueWithTheDefaultHeader) {
  StandardDyes();
  adppd& f = Start();
  EXPECT_EQ(f.Text1[38].Text(), "C:");
  EXPECT_EQ(adppd::QueuePath(f.Text1[38].Text()), "c:\\ROROZA\\AD000.DAT");
  // A new recipe takes the header of job-pad record 101: 200 ml cup, 1:10, 10 g.
  Enter(1, "NEW1");
  Enter(2, "COTTON");
  EXPECT_EQ(f.Text1[3].Text(), "200");
  EXPECT_EQ(text::Val(f.Text1[4].Text()), 10);
  EXPECT_EQ(text::Val(f.Text1[5].Text()), 10);
  // Stations 2 to 7 are the station PCs of the line; their labels select their shares, and
  // each share leads to that station's root.
  const char* stations[] = {"kelvb", "kelv", "gantl", "dorl", "lundr", "sorbi"};
  for (int s = 2; s <= 7; ++s) {
    int i = s;
    f.Label24_Click(i);
    std::string pc = stations[s - 2];
    for (char& c : pc) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(f.Text1[38].Text(), pc + "\\C");
    EXPECT_EQ(i, s);
    EXPECT_EQ(files::Map("\\\\" + f.Text1[38].Text() + "\\ROROZA"), root_ / "stations" / stations[s - 2] / "c" / "ROROZA");
  }
}

// A prepared root mounted read-only: the screen starts on it and reads its texts and
// settings, with no message that they cannot be read.
TEST_F(AdppdTest, ReadOnlyPreparedRootStartsAndReadsItsTexts) {
  StandardDyes();
  std::string found = readonly::Run(root_, [&] {
    readonly::Findings r;
    adppd& f = Start();
    for (const auto& m : app_->messages()) r.Check(false, "shown: " + m.prompt);
    r.Check(f.Text1[38].Text() == "C:", "the queue path is " + f.Text1[38].Text());
    r.Check(f.Text1[3].Text().empty() || f.Text1[3].Text() == "200", "the cup is " + f.Text1[3].Text());
    return r.text;
  });
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");
}

TEST_F(AdppdTest, SaveThatDoesNotReachTheStoreLeavesTheRowAndSaysSo) {
  StandardDyes();
  adppd& f = Start();
  EnterRecipe("RO-1");
  ASSERT_TRUE(f.Command1[1].Enabled());
  const std::string storeBefore = Bytes("c:\\veskexe\\dAT\\AD001.DAT");
  ASSERT_FALSE(storeBefore.empty());
  const std::filesystem::path store = files::Map("c:\\veskexe\\dAT\\AD001.DAT").parent_path();
  const int16_t row = f.CurrentRow;
  const std::string caption = f.Label5[row].Caption();
  std::string found = readonly::Run(store, [&] {
    readonly::Findings r;
    app_->ClearMessages();
    f.Command1[1].Click();
    r.Check(f.CurrentRow == row, "the row moved on");
    r.Check(f.Label5[row].Caption() == caption, "the row shows the job as saved: " + f.Label5[row].Caption());
    r.Check(Shown(*app_, "save failed"), "no message names the failed save");
    r.Check(Bytes("c:\\veskexe\\dAT\\AD001.DAT") == storeBefore, "the store changed");
    return r.text;
  });
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");
  // With the store writable again the same save goes through.
  f.Command1[1].Click();
  EXPECT_EQ(f.Label5[row].Caption(), "RO-1");
}

TEST_F(AdppdTest, SingleSendAppliesTheSaveChecks) {
  StandardDyes();
  adppd& f = Start();
  struct Case {
    const char* what;
    const char* code;
    const char* amount;
  } cases[] = {
      {"an unknown dye code", "NOPE", "1"},
      {"more bath than the cup holds", "R1", "1"},
  };
  for (const auto& c : cases) {
    app_->ClearMessages();
    Enter(1, "ONE");
    Enter(2, "COTTON");
    Enter(3, std::string(c.what).find("cup") != std::string::npos ? "10" : "100");
    Enter(4, "10");
    Enter(5, "5");
    Enter(8, c.code);
    Enter(9, c.amount);
    ASSERT_NE(f.SaveBlockLevel, 0) << c.what;
    f.Command1[3].Click();
    EXPECT_TRUE(Shown(*app_, "not sent")) << c.what;
    EXPECT_EQ(Bytes("c:\\ROROZA\\AD000.DAT").size(), 0u) << c.what;
  }
  // A recipe the save takes is sent.
  Enter(3, "100");
  Enter(8, "R1");
  Enter(9, "1");
  ASSERT_EQ(f.SaveBlockLevel, 0);
  f.Command1[3].Click();
  EXPECT_EQ(Bytes("c:\\ROROZA\\AD000.DAT").size(), 872u);
}

TEST_F(AdppdTest, MeteringThatDoesNotReachTheQueueIsRedAndSaysSo) {
  StandardDyes();
  adppd& f = Start();
  Enter(1, "RO-2");
  Enter(2, "COTTON");
  Enter(3, "100");
  Enter(4, "10");
  Enter(5, "5");
  Enter(8, "R1");
  Enter(9, "1");
  f.Command1[1].Click();
  ASSERT_EQ(f.Label5[0].Caption(), "RO-2");
  f.Label4_Click(0);
  const std::filesystem::path queue = files::Map("c:\\ROROZA");
  std::string found = readonly::Run(queue, [&] {
    readonly::Findings r;
    app_->ClearMessages();
    f.Command1[2].Click();
    r.Check(f.Label12[6].BackColor() == forms::QBColor(12), "the status label is not red");
    r.Check(Shown(*app_, "metering failed"), "no message names the failed metering");
    r.Check(Bytes("c:\\ROROZA\\AD000.DAT").empty(), "a job reached the queue");
    return r.text;
  });
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");
}

// The measurement buttons start the measuring program once for a measurement still awaited:
// presses while it runs rewrite the request in the hand-off file (the newest one for that copy
// to answer) and start no second copy. Once its answer was taken, the next press starts the
// program anew; a copy that ended without answering does not hold back the next press either;
// a program that cannot be started is told at each press, and no wait is left running.
TEST_F(AdppdTest, TheMeasuringProgramRunsOnceForAnAwaitedMeasurement) {
  // The launch buttons and the measurement's answer watch as the program installs them.
  struct Launching : TestServices {
    void Command2_Click(adppd& f, int index) override { hublaunch::Command2_Click(f, index); }
    void Timer2_Timer(adppd& f) override { hublaunch::Timer2_Timer(f); }
  } services;
  SetServices(&services);
  hublaunch::Reset();
  adppd& f = Start();
  int starts = 0;
  bool works = true;
  launch::SetRecorder([&](const launch::Start&) {
    ++starts;
    return works;
  });
  app_->ClearMessages();
  f.Command2[8].Click();
  f.Command2[8].Click();
  f.Command2[9].Click();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(f.Timer2.Interval(), 1);
  const std::string request = Bytes("C:\\rrr41.rrr");
  ASSERT_EQ(request.size(), 2u * 82) << "a sample's request: record 2 carries the standard, no record 3";
  auto value = [&](size_t i) {   // value i (1-based) of record 1
    return static_cast<int16_t>(static_cast<uint8_t>(request[2 * i - 2]) |
                                (static_cast<uint8_t>(request[2 * i - 1]) << 8));
  };
  EXPECT_EQ(value(2), 3) << "the sequence of the last request";
  EXPECT_EQ(value(40), 2) << "a sample asked for last";

  // The running copy answers: a sample curve in record 2, four records in all.
  auto write = [&](int16_t rec, int positives, int16_t v) {
    auto& x = ccm::G().ExchangeBuffer.Reflectance;
    x.fill(0);
    for (int i = 0; i < positives; ++i) x[static_cast<size_t>(i)] = v;
    ccm::MeasurementHandOffFile(1, rec);
  };
  write(1, 0, 0);
  write(2, 41, 4000);
  write(3, 3, 100);
  write(4, 0, 0);
  app_->Advance(10);
  EXPECT_EQ(f.Timer2.Interval(), 0);
  EXPECT_FLOAT_EQ(ccm::G().SampleCurve[0], 40);
  f.Command2[8].Click();
  EXPECT_EQ(starts, 2) << "the answered copy does not hold back the next measurement";

  // That copy ends without answering: the next press starts one again.
  launch::EndRecordedStarts();
  f.Command2[9].Click();
  EXPECT_EQ(starts, 3);
  EXPECT_TRUE(app_->messages().empty());

  // Starts that fail: told at each press, the wait stopped.
  launch::EndRecordedStarts();
  works = false;
  for (int index : {8, 9}) {
    f.Command2[index].Click();
    EXPECT_EQ(f.Timer2.Interval(), 0) << "button " << index;
  }
  ASSERT_EQ(app_->messages().size(), 2u);
  for (const auto& m : app_->messages())
    EXPECT_NE(m.prompt.find("specreads.exe was not started"), std::string::npos) << m.prompt;
  EXPECT_EQ(starts, 5);
}
