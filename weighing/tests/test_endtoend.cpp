// The whole station on its start data against the simulated station with its operator: a job
// queued as the hub writes it weighed from homing to recording, and a stock solution prepared.
#include <gtest/gtest.h>

#include "station_fixture.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"
#include "weighing/QZ06B.h"
#include "weighing/TTBB01.h"
#include "weighing/TTBB02.h"

using namespace gantl;  // the station's forms and their accessors

namespace {

// Runs the station program on the simulator. The app's clock drives both sides, so Advance and
// RunUntil move the program and the machine together without real waiting.
class Line : public Station {
 protected:
  void SetUp() override {
    Station::SetUp();
    // The forms are reached through free functions and outlive the fixture object, so they are
    // reset here and again in TearDown. Otherwise one test's captions and cycle state could reach
    // the next.
    ResetMainScreen();
    ResetWeighDialog();
    ResetStockScreen();
    std::vector<std::string> added;
    ASSERT_TRUE(prepare::AddGantlStartData(added));
    // The app counts milliseconds and the simulator seconds: 1500 ms becomes 1.5 s.
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    controllersim::StationModel::Settings s;
    s.flow[122] = 400;
    s.operatorOn = true;
    model_ = std::make_unique<controllersim::StationModel>(*sim_, s);
    // The device is built on *sim_, so the simulator has to exist before the port is plugged and
    // must outlive its use.
    serial::Plug(prepare::kGantlControllerPort, std::make_shared<controllersim::SimDevice>(*sim_));
  }
  void TearDown() override {
    // Undoes SetUp in reverse order: the forms go first, while the base fixture is still up.
    ResetStockScreen();
    ResetWeighDialog();
    ResetMainScreen();
    Station::TearDown();
  }
};


}  // namespace

TEST_F(Line, JobWeighedFromHomingToRecording) {
  files::RecordFile q(a2006dat::kQueueFile, 872);
  const records::JobRecord job = HubJob();
  ASSERT_TRUE(q.Write(1, job.data()));
  QZ06B& s = MainScreen();
  s.Show();
  app_->Advance(300);
  // Rows count from 0 and queue records from 1, so row 0 selects the record written above.
  s.Label14_Click(0);
  ASSERT_EQ(s.Text1[0].Text(), "G-0001");
  // Pulsed at position 1 (10 g), by hand at position 5 (5 g), pulsed at position 9 (1 g).
  EXPECT_EQ(s.Label7[0].Caption(), "10.00");
  EXPECT_EQ(s.Label7[1].Caption(), "05.00");
  EXPECT_EQ(s.Label7[2].Caption(), "01.00");
  EXPECT_EQ(s.Label15[5].Caption(), "74.0");
  s.Command1_Click(2);
  ASSERT_EQ(s.CycleState, 1);
  // Keeps each state once per stay: a state is added only when it differs from the last one. The
  // empty() test comes first because back() needs an element. The check afterwards asks that each
  // listed state occurred, not in which order.
  std::vector<int16_t> states;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (states.empty() || states.back() != s.CycleState) states.push_back(s.CycleState);
        return s.CycleState == 0;
      },
      900000))
      << "stuck in state " << s.CycleState << " prompt " << s.Label15[3].Caption() << " cup " << model_->CupOn()
      << " pouring " << model_->Pouring() << " weight " << model_->Weight() << " dialog "
      << (WeighDialogOpen() ? WeighDialog().State() : -1) << " shown " << gantl::G().BalanceWeight[1] << "/"
      << gantl::G().BalanceState[1];
  // Homing, cup, goods, three lines, coarse and fine liquid, park, cup off, record, home.
  for (int16_t st : {2, 5, 6, 7, 8, 9, 10, 11, 12, 121, 122, 13, 133, 134, 135, 14, 15})
    EXPECT_NE(std::find(states.begin(), states.end(), st), states.end()) << "state " << st;
  int32_t r = 1;
  // Reads record 1 back from the queue file into the global QueueJob, so the amounts below are
  // those on file. The reference taken next shows whatever record is loaded there last.
  a2006dat::JobQueueFile(1, r, 0);
  const records::JobRecord& done = gantl::G().QueueJob;
  const double want[3] = {10, 5, 1};
  for (int m = 1; m <= 3; ++m) {
    EXPECT_NEAR(text::Val(done.ActualAmount(m)), want[m - 1], 0.12) << m;
    EXPECT_EQ(done.ActualAmount(m).size(), 10u);
  }
  EXPECT_EQ(done.ActualAmount(4), "00000.0000");
  EXPECT_EQ(done.JobCode(), job.JobCode());
  EXPECT_GT(model_->Delivered(1), 9.8);
  EXPECT_EQ(model_->Delivered(5), 0);  // poured by hand
  // Coarse and fine outlets share the liquid, shown as 74.0 before the start, so only their sum is
  // bounded.
  EXPECT_GT(model_->Delivered(122) + model_->Delivered(121), 70);
  EXPECT_FALSE(model_->CupOn());
  EXPECT_EQ(model_->CarriagePosition(), 0);
  EXPECT_TRUE(s.Command1[2].Enabled());
}

// The end of a job rings its 1 s bell with the carriage at home: the operator puts no cup on
// (and pours into none), so a stock solution prepared next sees its empty, still balance.
TEST_F(Line, StockSolutionAfterAJob) {
  files::RecordFile q(a2006dat::kQueueFile, 872);
  ASSERT_TRUE(q.Write(1, HubJob().data()));
  QZ06B& s = MainScreen();
  s.Show();
  app_->Advance(300);
  s.Label14_Click(0);
  s.Command1_Click(2);
  ASSERT_TRUE(RunUntil([&] { return s.CycleState == 0; }, 900000)) << "stuck in state " << s.CycleState;
  const std::vector<int>& bells = model_->Bells();
  // Stops the test here if no bell rang, since back() on an empty vector is undefined.
  ASSERT_FALSE(bells.empty());
  EXPECT_EQ(bells.back(), 10) << "the end-of-job bell";
  const double after = model_->Weight();
  app_->Advance(20000);
  EXPECT_FALSE(model_->CupOn());
  EXPECT_FALSE(model_->Pouring());
  EXPECT_NEAR(model_->Weight(), after, 0.001);
  s.Command1_Click(8);
  TTBB02& t = StockScreen();
  ASSERT_TRUE(t.Loaded());
  app_->Advance(100);
  t.Label1_Click(17);
  t.Command1_Click(1);
  ASSERT_EQ(t.CycleState, 1);
  ASSERT_TRUE(RunUntil([&] { return t.CycleState == 0; }, 900000))
      << "stuck in state " << t.CycleState << " cup " << model_->CupOn() << " pouring " << model_->Pouring()
      << " weight " << model_->Weight() << " state " << gantl::G().BalanceState[1];
  EXPECT_EQ(t.Label1[13].Caption(), gantl::G().PromptTable[14]);
  // The strength in percent, from the dye and liquid weighed: 2.5 g in 500 g gives 0.5.
  EXPECT_NEAR(text::Val(t.Label1[8].Caption()), 0.5, 0.001);
  EXPECT_FALSE(model_->CupOn());
}

TEST_F(Line, StockSolutionPrepared) {
  QZ06B& s = MainScreen();
  s.Show();
  app_->Advance(600);
  // The carriage must have homed before the stock screen is opened; character 6, counted from 0,
  // reads "0" by then.
  ASSERT_EQ(gantl::G().AxisStatusText[1].substr(6, 1), "0");
  s.Command1_Click(8);
  TTBB02& t = StockScreen();
  ASSERT_TRUE(t.Loaded());
  app_->Advance(100);
  EXPECT_EQ(t.Label1[6].Caption(), "2.50");
  // At 0.5 % the total is 2.5 * 100 / 0.5 = 500 g, and less the 2.5 g of dye that leaves 497.50 g
  // of liquid.
  EXPECT_EQ(t.Label1[7].Caption(), "497.50");
  t.Label1_Click(17);
  ASSERT_TRUE(t.Command1[1].Enabled());
  t.Command1_Click(1);
  ASSERT_EQ(t.CycleState, 1);
  ASSERT_TRUE(RunUntil([&] { return t.CycleState == 0; }, 900000)) << "stuck in state " << t.CycleState;
  EXPECT_EQ(t.Label1[13].Caption(), gantl::G().PromptTable[14]);
  const double dye = text::Val(t.Label1[6].Caption());
  EXPECT_NEAR(dye, 2.5, 0.15);
  const double liquid = text::Val(t.Label1[7].Caption());
  // The liquid follows the dye actually weighed, not the planned 2.50 g: 2.6 g of dye would need
  // 520 - 2.6 = 517.4 g.
  EXPECT_NEAR(liquid, dye * 100 / 0.5 - dye, 0.05);
  EXPECT_NEAR(text::Val(t.Label1[14].Caption()), liquid, 0.1);
  EXPECT_NEAR(text::Val(t.Label1[8].Caption()), 0.5, 0.001);
  EXPECT_FALSE(model_->CupOn());
}

TEST_F(Line, WeakOutletWarnsAndStuckCarriageHolds) {
  files::RecordFile q(a2006dat::kQueueFile, 872);
  ASSERT_TRUE(q.Write(1, HubJob().data()));
  // Outlet 1 gives a sixth of its flow: the dialog's factor goes above 4.5 and the cycle asks
  // for a look at the bottle.
  model_->settings().weak[1] = 6;
  QZ06B& s = MainScreen();
  s.Show();
  app_->Advance(300);
  s.Label14_Click(0);
  s.Command1_Click(2);
  // Latched, because the prompt may change again. The wait also ends when the cycle does, so a job
  // that never warns fails at the check below without using up the time limit.
  bool warned = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        warned = warned || s.Label15[3].Caption() == gantl::G().PromptTable[15];
        return warned || s.CycleState == 0;
      },
      900000));
  EXPECT_TRUE(warned);
  // The carriage reports busy for ever: the cycle waits and does not go on.
  model_->settings().stuckBusy = true;
  const int16_t state = s.CycleState;
  app_->Advance(20000);
  EXPECT_EQ(s.CycleState, state);
  // Character 7, counted from 0, is the busy mark, which shows that the program did read the stuck
  // carriage.
  EXPECT_EQ(gantl::G().AxisStatusText[1].substr(7, 1), "1");
}

TEST_F(Line, SilentControllerLeavesTheTablesAndRecovers) {
  QZ06B& s = MainScreen();
  s.Show();
  app_->Advance(600);
  auto& g = gantl::G();
  ASSERT_EQ(g.AxisStatusText[1].substr(6, 2), "00");
  // Asks for a move to 1200. The fault is set before the clock advances, so the request meets a
  // controller that is already silent.
  g.StationAxisTable[5] = 1200;
  sim_->SetFault(controllersim::Fault::Silent);
  app_->Advance(10000);
  EXPECT_EQ(model_->CarriagePosition(), 0);
  EXPECT_EQ(g.StationAxisTable[6], 0);
  EXPECT_GT(g.LastPollTries, 0);
  for (auto fault : {controllersim::Fault::Garble, controllersim::Fault::Late, controllersim::Fault::BadStatus}) {
    sim_->SetFault(fault, -1, 1.5);
    app_->Advance(5000);
    EXPECT_EQ(model_->CarriagePosition(), 0);
  }
  sim_->SetFault(controllersim::Fault::None);
  // The target is not written again: the request made before the faults must still go out once
  // answers return. Entry 4 then reads the position reached and entry 6 is back at 0.
  ASSERT_TRUE(RunUntil([&] { return g.StationAxisTable[4] == 1200 && g.StationAxisTable[6] == 0; }, 20000));
  EXPECT_EQ(model_->CarriagePosition(), 1200);
}

TEST_F(Line, DryOutletDeliversNothing) {
  model_->settings().dry.insert(3);
  QZ06B& s = MainScreen();
  s.Show();
  app_->Advance(600);
  auto& g = gantl::G();
  const double before = model_->Weight();
  g.PulseTable[1] = 3;
  g.PulseTable[3] = 2;
  app_->Advance(3000);
  // One pulse was carried out, so the unchanged weight comes from the dry outlet and not from a
  // lost command.
  EXPECT_EQ(model_->Pulses(), 1);
  EXPECT_EQ(model_->Weight(), before);
  // The same request on outlet 4, which is not dry, as a cross-check: here the weight has to rise
  // by more than 5 g.
  g.PulseTable[1] = 4;
  g.PulseTable[3] = 2;
  app_->Advance(3000);
  EXPECT_GT(model_->Weight(), before + 5);
}
