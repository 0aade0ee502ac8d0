// The main screen's metering cycle, its queue and its stock choice, on the shared tables (the
// link is not polling: the tests set the weight and the axis status themselves).
#include <gtest/gtest.h>

#include "station_fixture.h"
#include "weighing/QZ06B.h"
#include <cstdlib>

#include "platform/launch/launch.h"
#include "weighing/TTBB01.h"
#include "weighing/TTBB02.h"

using namespace gantl;  // the station's forms and their accessors

namespace {

void Master(int16_t n, const std::string& code, std::initializer_list<std::pair<float, int16_t>> stocks,
            const std::string& kind = "D", const std::string& unit = "%") {
  records::DyeMasterRecord r;
  r.bytes.fill(0);
  r.SetCode(code);
  int s = 1;
  for (auto [c, b] : stocks) {
    r.SetConcentration(s, c);
    r.SetBottle(s, b);
    ++s;
  }
  r.SetKind(kind);
  r.SetUnit(unit);
  files::RecordFile f(a2006dat::kDyeMasterFile, 256);
  ASSERT_TRUE(f.Write(n, r.data()));
}

records::JobRecord Job(const std::string& code, std::initializer_list<std::pair<const char*, const char*>> lines,
                       const char* goods = "10", const char* ratio = "10", const char* bath = "100") {
  records::JobRecord j;
  j.SetJobCode(code);
  j.SetMaterial("COTTON");
  int n = 1;
  for (auto [c, a] : lines) {
    j.SetComponentCode(n, c);
    j.SetAmount(n, a);
    ++n;
  }
  for (int m = 1; m <= 15; ++m) {
    if (m >= n) j.SetAmount(m, "0000.00000");
    j.SetActualAmount(m, "0000000000");
  }
  j.SetVolume("150");
  j.SetGoodsWeight(goods);
  j.SetLiquorRatio(ratio);
  j.SetTotalBath(bath);
  return j;
}

void Queue(int n, const records::JobRecord& j) {
  files::RecordFile f(a2006dat::kQueueFile, 872);
  ASSERT_TRUE(f.Write(n, j.data()));
}

class Screen : public Station {
 protected:
  void SetUp() override {
    Station::SetUp();
    ResetMainScreen();
    ResetWeighDialog();
    WriteSettings(9);  // no such port: the link does not poll
    Master(1, "RD01", {{5, 11}, {1, 12}, {0.2f, 13}});
    Master(2, "AUX1", {{10, 21}}, "A", "g/l");
    Master(3, "BL02", {{1, 31}});
  }
  void TearDown() override {
    ResetWeighDialog();
    ResetMainScreen();
    Station::TearDown();
  }
  QZ06B& Open() {
    QZ06B& s = MainScreen();
    s.Show();
    app_->Advance(60);
    // The station answers: both units at home and idle, a still balance.
    auto& g = gantl::G();
    g.PlcPortNumber = 3;
    g.AxisStatusText[1] = g.AxisStatusText[2] = "00000000";
    Balance(0);
    return s;
  }
  static void Balance(float grams) {
    gantl::G().BalanceWeight[1] = grams;
    gantl::G().BalanceState[1] = 2;
  }
};

}  // namespace

TEST_F(Screen, JobShownWithItsStockChoice) {
  Queue(1, Job("J-1", {{"RD01", "2"}, {"AUX1", "2"}, {"rd01", "0.5"}}, "10", "20", "200"));
  QZ06B& s = Open();
  s.Label14_Click(0);
  EXPECT_EQ(s.Text1[0].Text(), "J-1");
  EXPECT_EQ(s.Text1[5].Text(), "200.0");
  // 2 % on 10 g from 5 %: 4 g; 2 g/l of a 10 % auxiliary in 200 ml: 4 g; 0.5 % -> 1 % gives 5 g.
  EXPECT_EQ(s.Label5[0].Caption(), "11");
  EXPECT_EQ(s.Label7[0].Caption(), "04.00");
  EXPECT_EQ(s.Label4[1].Caption(), "A");
  EXPECT_EQ(s.Label7[1].Caption(), "04.00");
  EXPECT_EQ(s.Label5[2].Caption(), "12");
  EXPECT_EQ(s.Label7[2].Caption(), "05.00");
  // 200 - 10 (goods placed) - 13 g of solutions.
  EXPECT_EQ(s.Label15[5].Caption(), "177.0");
  EXPECT_EQ(s.Label15[1].Caption(), s.Text1[4].Text());
}

TEST_F(Screen, SolutionsThatDoNotFitTryFewerStocks) {
  Master(4, "BIG1", {{50, 41}, {20, 42}, {0.5f, 43}});
  // Bath 100 ml, goods 10 g: 60 g (3 % from 0.5 %) + 35 g of solutions leave -5 ml; the largest
  // line may try two stocks only and takes its 20 % stock (1.5 g).
  Queue(1, Job("J-2", {{"BIG1", "3"}, {"BL02", "3.5"}}));
  QZ06B& s = Open();
  s.Label14_Click(0);
  EXPECT_EQ(s.Label5[0].Caption(), "42");
  EXPECT_EQ(s.Label7[0].Caption(), "01.50");
  EXPECT_EQ(s.Label7[1].Caption(), "35.00");
  EXPECT_EQ(s.Label15[5].Caption(), "53.5");
}

TEST_F(Screen, NextLineAndStoredAmounts) {
  Queue(1, Job("J-3", {{"RD01", "2.5"}, {"RD01", "0.001"}, {"RD01", "2"}}));
  QZ06B& s = Open();
  s.Label14_Click(0);
  float rest = 0;
  s.dd111(0, rest);
  s.LineTarget[1] = 5, s.LineWeighed[1] = 5;
  s.LineTarget[2] = 0.01f;
  s.LineTarget[3] = 4, s.LineWeighed[3] = 1;
  s.CurrentLine = 1;
  s.dd111(1, rest);
  EXPECT_FLOAT_EQ(rest, 3);
  EXPECT_EQ(s.CurrentLine, 3);
  // The weighed amounts go into the job that was shown.
  s.LineWeighed.fill(0);
  s.LineWeighed[1] = 1.5f;
  s.LineWeighed[2] = 0.25f;
  s.printa(9, 0);
  int32_t r = 1;
  a2006dat::JobQueueFile(1, r, 0);
  EXPECT_EQ(gantl::G().QueueJob.ActualAmount(1), "00001.5000");
  EXPECT_EQ(gantl::G().QueueJob.ActualAmount(2), "00000.2500");
  EXPECT_EQ(gantl::G().QueueJob.ActualAmount(3), "00000.0000");
  // The record now holds another job: nothing is written, and the prompt says so.
  Queue(1, Job("OTHER", {{"RD01", "1"}}));
  s.LineWeighed[1] = 9;
  s.printa(9, 0);
  a2006dat::JobQueueFile(1, r, 0);
  EXPECT_EQ(gantl::G().QueueJob.ActualAmount(1), "0000000000");
  EXPECT_EQ(s.Label15[3].Caption(), gantl::G().PromptTable[18]);
}

TEST_F(Screen, BottlePositionsChooseTheStock) {
  QZ06B& s = Open();
  s.Text1[4].SetText("10");
  s.Text1[3].SetText("10");
  s.Text1[6].SetText("RD01");
  s.Text1[21].SetText("2.5");
  s.Text1[36].SetText("11");  // RD01 at 5 %
  s.Text1[37].SetText("12");  // RD01 at 1 %
  s.Text1[38].SetText("901");
  s.Text1_LostFocus(38);
  EXPECT_EQ(s.Text1[38].Text(), "");
  s.P1515();
  EXPECT_EQ(s.Label11[0].Caption(), "RD01");
  EXPECT_EQ(s.Label12[1].Caption(), "1.0");
  s.Label1_Click(17);
  // 2.5 % on 10 g: the 5 % bottle gives 5 g (> 3 g) and is taken.
  EXPECT_EQ(s.Label5[0].Caption(), "11");
  EXPECT_EQ(s.Label7[0].Caption(), "5.00");
  s.Text1[21].SetText("1");
  s.pj333B();
  EXPECT_EQ(s.Label5[0].Caption(), "12");
  EXPECT_EQ(s.Label7[0].Caption(), "10.00");
  s.Text1[21].SetText("0.2");
  s.pj333B();
  EXPECT_EQ(s.Label5[0].Caption(), "12");
  EXPECT_EQ(s.Label7[0].Caption(), "2.00");
}

TEST_F(Screen, LiquidStepsFineOnlyOrCoarseFirst) {
  struct Case {
    const char* liquid;
    int16_t state;
    float outlet, largest, tolerance;
  } cases[] = {{"60.0", 122, 121, 40, 0.02f}, {"60.5", 12, 122, 400, 30}};
  for (const Case& c : cases) {
    QZ06B& s = Open();
    s.LineTarget.fill(0);
    s.Label15[5].SetCaption(c.liquid);
    s.CycleState = 9;
    app_->Advance(40);
    EXPECT_EQ(s.CycleState, c.state) << c.liquid;
    app_->Advance(1100);
    ASSERT_TRUE(WeighDialogOpen()) << c.liquid;
    const auto& w = gantl::G().WeighRequest;
    EXPECT_EQ(w[4], c.outlet) << c.liquid;
    EXPECT_EQ(w[11], c.largest) << c.liquid;
    EXPECT_FLOAT_EQ(w[13], c.tolerance) << c.liquid;
    EXPECT_FLOAT_EQ(w[3], static_cast<float>(text::Val(c.liquid))) << c.liquid;
    EXPECT_EQ(w[12], 100) << c.liquid;  // a 30 s limit runs as 100 s
    WeighDialog().Command1_Click(1);
    ResetWeighDialog();
    ResetMainScreen();
    gantl::Reset();
    ResetLink();
    WriteSettings(9);
  }
}

TEST_F(Screen, CupMustComeOffByMoreThanTenGrams) {
  QZ06B& s = Open();
  s.CycleState = 134;
  s.ReferenceWeight = 120;
  Balance(111);
  app_->Advance(200);
  EXPECT_EQ(s.CycleState, 134);
  Balance(109);
  app_->Advance(60);
  EXPECT_EQ(s.CycleState, 135);
  EXPECT_EQ(gantl::G().StationAxisTable[5], 100);
}

TEST_F(Screen, DeviationHistogram) {
  QZ06B& s = Open();
  auto& w = gantl::G().WeighRequest;
  w[3] = 5;
  for (float got : {5.004f, 5.05f, 4.93f}) {
    w[8] = got;
    s.PP7777();
  }
  EXPECT_EQ(s.Label16[7].Caption(), "1");   // "0"
  EXPECT_EQ(s.Label16[12].Caption(), "1");  // "0.05"
  EXPECT_EQ(s.Label16[13].Caption(), "1");  // "0.06" and more
  EXPECT_EQ(s.Label16[8].Caption(), "0");
}

TEST_F(Screen, RunningCycleRefusesDeleteHubAndHoming) {
  Queue(1, Job("J-1", {{"RD01", "2"}}));
  QZ06B& s = Open();
  s.Label21_Click(2);
  EXPECT_TRUE(s.Command1[6].Enabled());
  s.CycleState = 5;
  s.Command1_Click(6);
  int32_t n = 0;
  a2006dat::JobQueueFile(0, n, 0);
  EXPECT_EQ(n, 1);
  s.Command1_Click(1);
  EXPECT_EQ(gantl::G().HomingRequest[1], 0);
  s.CycleState = 0;
  s.Command1_Click(6);
  a2006dat::JobQueueFile(0, n, 0);
  EXPECT_EQ(n, 0);
}

TEST_F(Screen, RowSteppingWraps) {
  QZ06B& s = Open();
  s.QueuePage = 20;
  s.QueueRow = 59;
  s.Command2_Click(1);
  EXPECT_EQ(s.QueuePage, 0);
  EXPECT_EQ(s.QueueRow, 0);
  s.Command2_Click(0);
  EXPECT_EQ(s.QueuePage, 20);
  EXPECT_EQ(s.QueueRow, 59);
  EXPECT_EQ(s.Label14[59].Caption(), "1260");
}

TEST_F(Screen, AbortEndsIdleWithTheAmountsRecorded) {
  Queue(1, Job("J-1", {{"RD01", "2"}}));
  QZ06B& s = Open();
  s.Label14_Click(0);
  auto& g = gantl::G();
  s.CycleState = 11;
  s.LineWeighed[1] = 2.5f;
  g.WeighRequest[9] = 1;
  Balance(130);
  s.Label15_Click(8);
  EXPECT_EQ(s.CycleState, 0);
  EXPECT_EQ(g.OutputRequest[0], 1);
  app_->Advance(1100);
  EXPECT_EQ(g.OutputRequest[0], 2);  // run again after a second
  g.OutputRequest[0] = 0;
  // The link homes the units.
  ASSERT_TRUE(RunUntil([&] { return s.AbortState == 3; }, 500));
  g.HomingRequest[1] = g.HomingRequest[2] = 0;
  ASSERT_TRUE(RunUntil([&] { return s.AbortState == 5; }, 2000));
  EXPECT_EQ(g.StationAxisTable[5], 13000);
  // The carriage reaches position 13.
  g.StationAxisTable[4] = g.StationAxisTable[5];
  ASSERT_TRUE(RunUntil([&] { return s.AbortState == 6; }, 2000));
  EXPECT_EQ(g.OutputRequest[0], 0);  // the stop stays off
  Balance(10);
  ASSERT_TRUE(RunUntil([&] { return s.AbortState == 8; }, 2000));
  int32_t r = 1;
  a2006dat::JobQueueFile(1, r, 0);
  EXPECT_EQ(g.QueueJob.ActualAmount(1), "00002.5000");
  g.HomingRequest[1] = g.HomingRequest[2] = 0;
  ASSERT_TRUE(RunUntil([&] { return s.AbortState == 0; }, 2000));
  EXPECT_EQ(s.Timer2.Interval(), 0);
  EXPECT_TRUE(s.Command1[2].Enabled());
  EXPECT_EQ(g.OutputRequest[0], 0);
}

// An abort before any weighing dialog has answered (the done flag still 0, as after the start)
// ends idle from every state before the goods weighing, with nothing recorded.
TEST_F(Screen, AbortBeforeAnyWeighingEndsIdle) {
  Queue(1, Job("J-1", {{"RD01", "2"}}));
  QZ06B& s = Open();
  s.Label14_Click(0);
  auto& g = gantl::G();
  for (int from : {1, 2, 3, 5, 6}) {
    SCOPED_TRACE(from);
    g.WeighRequest[9] = 0;
    s.CycleState = static_cast<int16_t>(from);
    s.Label15_Click(8);
    EXPECT_EQ(s.CycleState, 0);
    app_->Advance(1100);
    // The link homes the units and the carriage reaches each target at once.
    ASSERT_TRUE(RunUntil(
        [&] {
          g.HomingRequest[1] = g.HomingRequest[2] = 0;
          g.StationAxisTable[4] = g.StationAxisTable[5];
          return s.AbortState == 0;
        },
        4000))
        << "stuck in abort state " << s.AbortState;
    EXPECT_EQ(s.Timer2.Interval(), 0);
    EXPECT_TRUE(s.Command1[1].Enabled());
    EXPECT_TRUE(s.Command1[2].Enabled());
    int32_t r = 1;
    a2006dat::JobQueueFile(1, r, 0);
    EXPECT_EQ(g.QueueJob.ActualAmount(1), "0000000000");
  }
}

TEST_F(Screen, ButtonsAndTheirGates) {
  for (int i = 1; i <= 5; ++i) Queue(i, Job("Q" + std::to_string(i), {{"RD01", "1"}}));
  files::RecordFile w(a2006dat::kWaitingFile, 872);
  for (int i = 1; i <= 2; ++i) ASSERT_TRUE(w.Write(i, Job("W" + std::to_string(i), {{"RD01", "1"}}).data()));
  QZ06B& s = Open();
  // The hub is found among the built programs (the test suite names their folder).
  if (!std::getenv("DYELAB_BIN")) {
    std::error_code ec;
    const auto bin = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin";
    setenv("DYELAB_BIN", bin.c_str(), 1);
  }
  std::vector<std::string> started;
  launch::SetRecorder([&](const launch::Start& st) {
    started.push_back(st.program);
    return true;
  });
  // Add: the waiting jobs go behind the queue.
  s.Command1_Click(5);
  EXPECT_EQ(s.Label21[1].Caption(), "7");
  EXPECT_EQ(s.Label18[6].Caption(), "W2");
  EXPECT_EQ(s.Label21[0].Caption(), "");
  EXPECT_FALSE(files::Exists(a2006dat::kWaitingFile));
  // Home while the carriage moves: the positioner only.
  auto& g = gantl::G();
  g.StationAxisTable[6] = 1;
  s.Command1_Click(1);
  EXPECT_EQ(g.HomingRequest[1], 0);
  EXPECT_EQ(g.HomingRequest[2], 1);
  g.StationAxisTable[6] = 0;
  // Stock solution with the carriage away from home: nothing.
  g.AxisStatusText[1] = "00123410";
  s.Command1_Click(8);
  EXPECT_EQ(s.Timer1.Interval(), 30);
  EXPECT_NE(s.Label15[3].Caption().find("not at home"), std::string::npos) << "the refusal is said";
  EXPECT_FALSE(StockScreen().Visible());
  // The hub: not during a cycle.
  s.CycleState = 3;
  s.Command1_Click(10);
  EXPECT_TRUE(started.empty());
  s.CycleState = 0;
  s.Command1_Click(10);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(std::filesystem::path(started[0]).filename(), "hollck");
  launch::ClearRecorder();
}

namespace {

// The state label follows the cycle back to idle, at the end of a job and on an abort.
TEST_F(Screen, StateLabelShowsIdleAfterTheCycle) {
  Queue(1, Job("J-1", {{"RD01", "2"}}));
  QZ06B& s = Open();
  s.Label14_Click(0);
  s.CycleState = 15;
  app_->Advance(1200);
  ASSERT_TRUE(RunUntil([&] { return s.CycleState == 0; }, 2000));
  app_->Advance(60);
  EXPECT_EQ(s.Label3[0].Caption(), "0");
  s.CycleState = 6;
  app_->Advance(60);
  EXPECT_EQ(s.Label3[0].Caption(), "6");
  s.Label15_Click(8);
  EXPECT_EQ(s.Label3[0].Caption(), "0");
}

// The activation (after the start, and whenever a dialog it opened closes) takes no pending
// window event: the click that activated the window is being delivered at that moment, and a
// click handled inside that delivery is lost.
TEST_F(Screen, ActivationTakesNoPendingEvents) {
  Queue(1, Job("J-1", {{"RD01", "2"}}));
  QZ06B& s = Open();
  for (int first : {1, 0}) {   // a later activation, and the first one that fills the screen
    SCOPED_TRACE(first);
    s.FirstActivateDone = static_cast<int16_t>(first);
    bool ran = false;
    app_->Post([&] { ran = true; });
    s.Form_Activate();
    EXPECT_FALSE(ran);
    EXPECT_EQ(s.Timer1.Interval(), 30);
    EXPECT_EQ(s.FirstActivateDone, 1);
    app_->Advance(60);
    EXPECT_TRUE(ran);
  }
  EXPECT_EQ(s.Text1[0].Text(), "J-1") << "the first activation showed the queue's first job";
}

}  // namespace
