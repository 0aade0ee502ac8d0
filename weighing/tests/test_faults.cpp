// The station's cycle through faults on the simulated station with its operator: an abort while
// he pours by hand, the program ended mid-job and started again on the same files, a bottle
// missing from the layout, and the controller's line lost. What the record says each line got is
// compared with what the simulated outlets and the operator put into the cup.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/files/testing/daycuts.h"
#include "platform/files/testing/fulldisk.h"
#include "station_fixture.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"
#include "weighing/QZ06B.h"
#include "weighing/TTBB01.h"
#include "weighing/TTBB02.h"

using namespace gantl;  // the station's forms and their accessors

namespace {

// The simulator behind a device that can be pulled out and plugged back in (`gone`).
using PluggableDevice = controllersim::SimDevice;

// The day's power cuts come about once in this many moments (the file layer's changes and
// syncs): a few a day.
constexpr long kShortCutGap = 200, kLongCutGap = 400;

class StationFaults : public QueuedJobStation {
 protected:
  // The station keeps its state in a file, so that a restarted controller finds it.
  void PlugStation() override {
    settings_.stateFile = (root_ / "sim" / "station-machine.state").string();
    PlugController();
  }
  QZ06B& Open() {
    QZ06B& s = OpenJob();
    EXPECT_EQ(s.Text1[0].Text(), "G-0001");
    return s;
  }
  // The program ends at once and starts again on the same files and station.
  QZ06B& Restart() {
    CloseAll();
    gantl::Reset();
    return Open();
  }
  static double Recorded(int line) {
    int32_t r = 1;
    a2006dat::JobQueueFile(1, r, 0);
    return text::Val(gantl::G().QueueJob.ActualAmount(line));
  }
  bool Idle(QZ06B& s, double ms) {
    return RunUntil(
        [&] {
          QuietPoint(s);
          return s.CycleState == 0 && s.AbortState == 0;
        },
        ms);
  }
  // Between two turns of the event loop every call of the program has returned: with no
  // write pending, what its files hold is what it counts as done (for the day's power cuts).
  void QuietPoint(const QZ06B& s) {
    if (cuts_ && !s.WritePending) cuts_->Quiet();
  }
  // The next start on a power cut's files, in a child process of the day (DayCuts): the
  // station's own reader opens every queue record, and the start shows the first job.
  void StartOnACut(files::testing::DayCuts::Found& found) {
    cuts_ = nullptr;
    CloseAll();
    gantl::Reset();
    int32_t count = 0;
    a2006dat::JobQueueFile(0, count, 0);
    for (int32_t r = 1; r <= count; ++r) {
      int32_t rec = r;
      gantl::G().QueueJob = records::JobRecord{};
      a2006dat::JobQueueFile(1, rec, 0);
      if (!gantl::G().QueueJob.HasCrLf() || text::Trim(gantl::G().QueueJob.JobCode()).empty())
        found.faults.push_back("queue record " + std::to_string(r) + " does not read as a job");
    }
    QZ06B& s = MainScreen();
    s.Show();
    app_->Advance(300);
    s.Label14_Click(0);
    if (s.Text1[0].Text() != "G-0001") found.faults.push_back("its start shows job \"" + s.Text1[0].Text() + "\" first");
  }
  // Poured by hand into the cup so far (the outlets' grams subtracted).
  double HandPoured(double cupStart) const {
    double outlets = 0;
    for (int n = 1; n <= 130; ++n) outlets += model_->Delivered(n);
    return model_->Weight() - cupStart - outlets;
  }
  // The simulated controller on its station (from the state file when it has one).
  void PlugController() {
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    model_ = std::make_unique<controllersim::StationModel>(*sim_, settings_);
    device_ = std::make_shared<PluggableDevice>(*sim_);
    serial::Plug(prepare::kGantlControllerPort, device_);
  }
  // The controller ends at once, its device going with it, and after `gapMs` a new one starts
  // on the station it left: registers and pulses under way are gone, the cup and what the
  // outlets gave stand as the state file has them.
  void RestartController(double gapMs) {
    device_->gone = true;
    model_.reset();
    retired_.push_back(std::move(sim_));  // the pulled device still names it
    app_->Advance(gapMs);
    PlugController();
  }
  // The controller started again behind an adapter that keeps the port open: its line never
  // falls silent; its registers and the pulses under way are gone, the station stands as its
  // state file has it (the carriage's step counter counting from where it stands).
  void RestartControllerBehindTheAdapter() {
    model_.reset();
    model_ = std::make_unique<controllersim::StationModel>(*sim_, settings_);
  }
  files::testing::DayCuts* cuts_ = nullptr;
  std::shared_ptr<PluggableDevice> device_;
  std::vector<std::unique_ptr<controllersim::Simulator>> retired_;
};

}  // namespace

// Aborted while the operator pours line 2 by hand: he stops and lifts the cup, the screen
// comes back to idle, and the record holds line 1 and what line 2 had got.
TEST_F(StationFaults, AbortWhileHandPouringRecordsTheCupAndEndsIdle) {
  QZ06B& s = Open();
  s.Command1_Click(2);
  ASSERT_TRUE(RunUntil([&] { return s.CycleState == 11 && s.CurrentLine == 2 && model_->Pouring(); }, 900000))
      << s.CycleState;
  const double pouredBefore = model_->HandPoured();
  app_->Advance(1500);
  const double cupBefore = model_->Weight();
  s.Label15_Click(8);
  ASSERT_TRUE(Idle(s, 120000)) << "cycle " << s.CycleState << " abort " << s.AbortState << " pouring "
                               << model_->Pouring() << " cup " << model_->CupOn();
  EXPECT_FALSE(model_->Pouring());
  EXPECT_FALSE(model_->CupOn());
  EXPECT_NEAR(Recorded(1), model_->Delivered(1), 0.05);
  // Line 2 got what he had poured by the abort (and his stop): more than nothing, not its 5 g.
  EXPECT_GT(Recorded(2), 0.1);
  EXPECT_LT(Recorded(2), 5);
  EXPECT_LT(cupBefore - Recorded(2), 200);  // the cup did not overflow meanwhile
  // What he poured for line 2 (his first drops before the pour was seen included).
  EXPECT_NEAR(Recorded(2), model_->HandPoured() - pouredBefore, 0.1);
  EXPECT_EQ(Recorded(3), 0);
}

// Ended after line 1 and started again: the record already holds line 1, the screen shows it
// on the reloaded job, and the job started again weighs lines 2 and 3 only.
TEST_F(StationFaults, RestartWeighsOnlyTheLinesNotInTheCup) {
  QZ06B& s = Open();
  s.Command1_Click(2);
  ASSERT_TRUE(RunUntil([&] { return s.CycleState == 10 && s.CurrentLine == 2; }, 900000)) << s.CycleState;
  const double first = model_->Delivered(1);
  ASSERT_GT(first, 9.8);
  EXPECT_NEAR(Recorded(1), first, 0.05);

  QZ06B& again = Restart();
  EXPECT_NE(again.Label8[0].Caption(), "");  // line 1 is in the cup
  EXPECT_EQ(again.Label8[1].Caption(), "");
  again.Command1_Click(2);
  ASSERT_TRUE(Idle(again, 900000)) << again.CycleState;
  // The goods weighed again set each line's target anew (grams per gram of goods): line 1 is
  // at most topped up by the difference, never weighed a second time.
  EXPECT_LT(model_->Delivered(1) - first, 0.2);
  EXPECT_NEAR(Recorded(1), model_->Delivered(1), 0.05);
  // Within what a hand pour stops at (0.12 g past its target at most).
  for (int n = 1; n <= 3; ++n) EXPECT_NEAR(Recorded(n), again.LineTarget[static_cast<size_t>(n)], 0.12) << n;
  EXPECT_NEAR(Recorded(3), model_->Delivered(9), 0.05);
}

// The same through a real kill: a child process weighs line 1 and is killed (SIGKILL) as the
// carriage goes to line 2; this process, which has not run the program, starts it on the files
// the child left: line 1 is not given again, lines 2 and 3 are weighed.
TEST_F(StationFaults, KilledProcessIsCompletedByTheNextWithoutWeighingTwice) {
  const std::filesystem::path snapshot = root_ / "delivered.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QZ06B& s = Open();
    s.Command1_Click(2);
    if (!RunUntil([&] { return s.CycleState == 10 && s.CurrentLine == 2; }, 900000)) ::_exit(3);
    std::FILE* f = std::fopen(snapshot.c_str(), "w");
    std::fprintf(f, "%.6f %.6f\n", model_->Delivered(1), model_->Delivered(9));
    std::fclose(f);
    ::raise(SIGKILL);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended with " << status;
  double first = 0, ninth = 0;
  {
    std::FILE* f = std::fopen(snapshot.c_str(), "r");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fscanf(f, "%lf %lf", &first, &ninth), 2);
    std::fclose(f);
  }
  ASSERT_GT(first, 9.8);
  EXPECT_NEAR(Recorded(1), first, 0.05);
  EXPECT_EQ(Recorded(2), 0);
  QZ06B& s = Open();
  EXPECT_NE(s.Label8[0].Caption(), "");  // line 1 is in the cup
  s.Command1_Click(2);
  ASSERT_TRUE(Idle(s, 900000)) << s.CycleState;
  // The goods went into the cup before the kill: the job taken up again does not ask for them
  // a second time, so the operator's hand gives line 2 only.
  EXPECT_NEAR(model_->HandPoured(), Recorded(2), 0.1);
  EXPECT_LT(model_->Delivered(1), 0.2);
  EXPECT_NEAR(Recorded(1), first + model_->Delivered(1), 0.05);
  for (int n = 1; n <= 3; ++n) EXPECT_NEAR(Recorded(n), s.LineTarget[static_cast<size_t>(n)], 0.12) << n;
  EXPECT_NEAR(Recorded(3), ninth + model_->Delivered(9), 0.05);
  for (const auto& msg : app_->messages()) ADD_FAILURE() << msg.prompt;
}

// A job whose every line holds its grams is not weighed again: 計量 is refused in words and
// nothing moves; once its weighed amounts are cleared (the difference heading) it starts, and
// a press while it runs says why it starts nothing.
TEST_F(StationFaults, FinishedJobIsRefusedInWords) {
  QZ06B& s = Open();
  records::JobRecord j = HubJob();
  for (int n = 1; n <= 3; ++n) j.SetActualAmount(n, text::Format(text::Val(s.Label7[n - 1].Caption()), "00000.0000"));
  ASSERT_TRUE(files::RecordFile(a2006dat::kQueueFile, 872).Write(1, j.data()));
  s.Label14_Click(0);
  s.Command1_Click(2);
  app_->Advance(3000);
  EXPECT_EQ(s.CycleState, 0);
  ASSERT_EQ(app_->messages().size(), 1u);
  EXPECT_NE(app_->messages()[0].prompt.find("工作已計量完成"), std::string::npos) << app_->messages()[0].prompt;
  EXPECT_NE(app_->messages()[0].prompt.find("G-0001"), std::string::npos);
  for (int n = 1; n <= 3; ++n) EXPECT_GT(Recorded(n), 0.5) << n;
  s.Label1_Click(13);
  EXPECT_EQ(Recorded(1), 0);
  s.Command1_Click(2);
  EXPECT_GT(s.CycleState, 0);
  EXPECT_EQ(app_->messages().size(), 1u);
  // Pressed again while the cycle runs: nothing starts, and a box says why.
  app_->Advance(100);
  s.Command1_Click(2);
  app_->Advance(100);
  ASSERT_EQ(app_->messages().size(), 2u);
  EXPECT_NE(app_->messages()[1].prompt.find("計量進行中"), std::string::npos) << app_->messages()[1].prompt;
  s.Label15_Click(8);
  EXPECT_TRUE(Idle(s, 120000));
}

// The weighing of line 3 cancelled (C) while outlet 9 pulses, and the program ended and started
// again: the record holds lines 1 and 2 and what line 3 had got, the restarted screen shows
// lines 1 and 2 in the cup, and the job weighed again gives line 3 only what it lacks.
TEST_F(StationFaults, CancelAtLine3IsRecordedAndARestartWeighsOnlyWhatIsMissing) {
  QZ06B& s = Open();
  s.Command1_Click(2);
  // Inside the first pulse: it goes on to its end after the cancel.
  ASSERT_TRUE(RunUntil([&] { return s.CycleState == 11 && s.CurrentLine == 3 && model_->Delivered(9) > 0.3; }, 900000))
      << s.CycleState;
  const double first = model_->Delivered(1), atCancel = model_->Delivered(9);
  ASSERT_TRUE(WeighDialogOpen());
  WeighDialog().Command1_Click(1);
  // The line is counted once its pulse has ended; the cycle would then weigh it on.
  ASSERT_TRUE(RunUntil([&] { return s.CycleState == 10; }, 10000)) << s.CycleState;
  const double ninth = model_->Delivered(9);
  ASSERT_GT(ninth, atCancel + 0.05);  // the pulse went on after the cancel
  ASSERT_LT(ninth, s.LineTarget[3] - 0.05);
  EXPECT_NEAR(Recorded(1), first, 0.05);
  EXPECT_NEAR(Recorded(2), s.LineTarget[2], 0.12);
  EXPECT_NEAR(Recorded(3), ninth, 0.02);  // what the cancelled weighing had put in

  QZ06B& again = Restart();
  // Lines 1 and 2 in the cup lack nothing; line 3 lacks what the cancel left out.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(again.Label8[i].Caption(), "") << i;
    EXPECT_NEAR(text::Val(again.Label8[i].Caption()), 0, 0.12) << i;
  }
  EXPECT_NEAR(text::Val(again.Label8[2].Caption()), text::Val(again.Label7[2].Caption()) - Recorded(3), 0.011);
  const double poured = model_->HandPoured();
  again.Command1_Click(2);
  ASSERT_TRUE(Idle(again, 900000)) << again.CycleState;
  EXPECT_LT(model_->Delivered(1) - first, 0.2);  // at most topped up to a goods weighed anew
  EXPECT_NEAR(Recorded(1), model_->Delivered(1), 0.05);
  EXPECT_NEAR(Recorded(3), model_->Delivered(9), 0.05);
  for (int n = 1; n <= 3; ++n) EXPECT_NEAR(Recorded(n), again.LineTarget[static_cast<size_t>(n)], 0.12) << n;
  // By hand only the goods again and what line 2 may lack against them.
  EXPECT_LT(model_->HandPoured() - poured, text::Val(again.Text1[4].Text()) + 0.3);
  for (const auto& msg : app_->messages()) ADD_FAILURE() << msg.prompt;
}

// The disk full from line 3 to the end of the job: the refused write is told once, the screen
// does not clear it, and once the disk has room again the record gets every line without a
// new weighing.
TEST_F(StationFaults, WeighedAmountsTheDiskRefusedAreWrittenOnceItHasRoom) {
  QZ06B& s = Open();
  s.Command1_Click(2);
  ASSERT_TRUE(RunUntil([&] { return s.CycleState == 11 && s.CurrentLine == 3; }, 900000)) << s.CycleState;
  const double line2 = Recorded(2);
  ASSERT_GT(line2, 0);
  {
    files::testing::FullDisk full;
    ASSERT_TRUE(full.ok());
    ASSERT_TRUE(Idle(s, 900000)) << s.CycleState;
    app_->Advance(3000);
  }
  int told = 0;
  for (const auto& msg : app_->messages()) {
    if (msg.prompt.find("工作檔寫入失敗") != std::string::npos) ++told;
    else ADD_FAILURE() << msg.prompt;
  }
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(s.WritePending);
  EXPECT_EQ(Recorded(3), 0);  // not yet on the disk
  app_->Advance(1500);
  EXPECT_FALSE(s.WritePending);
  EXPECT_NEAR(Recorded(3), model_->Delivered(9), 0.05);
  EXPECT_NEAR(Recorded(3), s.LineTarget[3], 0.12);
  EXPECT_NEAR(Recorded(1), model_->Delivered(1), 0.05);
  EXPECT_EQ(Recorded(2), line2);
}

// The write-failed box left open: while it waits for its OK the disk gets room, the weighed
// amounts are written on their schedule, the job goes on to its end and the status line's words
// go. The OK only acknowledges.
TEST_F(StationFaults, WriteFailedBoxLeftOpenHoldsNeitherTheWriteNorTheJob) {
  QZ06B& s = Open();
  s.Command1_Click(2);
  ASSERT_TRUE(RunUntil([&] { return s.CycleState == 11 && s.CurrentLine == 2; }, 900000)) << s.CycleState;
  auto full = std::make_unique<files::testing::FullDisk>();
  ASSERT_TRUE(full->ok());
  bool shownInStatus = false, written = false, wordsGone = false, done = false;
  app_->AnswerNextWith([&](const forms::Message& msg) {
    EXPECT_NE(msg.prompt.find("工作檔寫入失敗"), std::string::npos) << msg.prompt;
    shownInStatus = s.FaultState.Caption().find("工作檔寫入失敗") != std::string::npos;
    app_->Advance(3000);
    full.reset();  // room again; the box stays open
    written = RunUntil([&] { return !s.WritePending && Recorded(2) > 0.5; }, 5000);
    wordsGone = RunUntil([&] { return s.FaultState.Caption().empty(); }, 2000);
    done = Idle(s, 900000);
    return forms::vbOK;
  });
  ASSERT_TRUE(RunUntil([&] { return !app_->messages().empty(); }, 900000));
  full.reset();
  EXPECT_TRUE(shownInStatus);
  EXPECT_TRUE(written);
  EXPECT_TRUE(wordsGone) << s.FaultState.Caption();
  EXPECT_TRUE(done) << s.CycleState;
  for (int n = 1; n <= 3; ++n) EXPECT_NEAR(Recorded(n), s.LineTarget[static_cast<size_t>(n)], 0.12) << n;
  EXPECT_EQ(app_->messages().size(), 1u) << app_->messages().back().prompt;
}

// Line 2's bottle missing from the layout: it is poured by hand with the guide, and the
// operator stops at its target instead of pouring on.
TEST_F(StationFaults, BottleMissingFromTheLayoutIsPouredByHandToItsTarget) {
  QZ06B& s = Open();
  const int bottle = text::CInt(text::Val(s.Label5[1].Caption()));
  for (int k = 1; k <= 15; ++k)
    if (text::CInt(text::Val(s.Text1[35 + k].Text())) == bottle) s.Text1[35 + k].SetText("");
  s.KZPCCC();
  EXPECT_EQ(s.Label5[1].BackColor(), forms::QBColor(12));  // shown as missing
  s.Command1_Click(2);
  ASSERT_TRUE(Idle(s, 900000)) << s.CycleState;
  EXPECT_NEAR(Recorded(2), s.LineTarget[2], 0.12);
  EXPECT_EQ(model_->Delivered(5), 0);  // no outlet took part
  EXPECT_NEAR(Recorded(1), model_->Delivered(1), 0.05);
}

// The controller's device lost: the main screen says so in words within 2 s; back, it is reached
// again and the words go.
TEST_F(StationFaults, LostLineIsShownOnTheMainScreenAndReachedAgain) {
  QZ06B& s = Open();
  EXPECT_EQ(s.LineState.Caption(), "");
  Link().MSComm1.SetReopenInterval(1);
  device_->gone = true;
  ASSERT_TRUE(RunUntil([&] { return s.LineState.Caption().find("控制器線路中斷") != std::string::npos; }, 2000))
      << s.LineState.Caption();
  device_->gone = false;
  ASSERT_TRUE(RunUntil([&] { return s.LineState.Caption().empty(); }, 5000)) << s.LineState.Caption();
  // A silent controller (the simulator stopped) is told within 2 s too.
  sim_->SetFault(controllersim::Fault::Silent);
  ASSERT_TRUE(RunUntil([&] { return s.LineState.Caption().find("控制器無回應") != std::string::npos; }, 2000))
      << s.LineState.Caption();
  sim_->SetFault(controllersim::Fault::None);
  ASSERT_TRUE(RunUntil([&] { return s.LineState.Caption().empty(); }, 10000)) << s.LineState.Caption();
}

// The controller killed while the carriage brings the cup to line 1's bottle and started again
// on its station 3 s later: the carriage stood where the kill left it, and is moved on to the
// row before the outlet gives anything.
TEST_F(StationFaults, CarriageCutShortByAControllerRestartIsMovedOnBeforeThePulses) {
  QZ06B& s = Open();
  // The port is opened again at once on the test's clock, not after a second of the machine's.
  Link().MSComm1.SetReopenInterval(1);
  s.Command1_Click(2);
  auto& sat = gantl::G().StationAxisTable;
  ASSERT_TRUE(RunUntil(
      [&] { return s.CycleState == 10 && s.CurrentLine == 1 && model_->CarriageMoving() && model_->CarriagePosition() > 100; },
      900000))
      << s.CycleState;
  const int16_t row = sat[5];
  ASSERT_GT(std::abs(model_->CarriagePosition() - row), 50);
  app_->Advance(100);
  RestartController(3000);
  ASSERT_LT(std::fabs(model_->CarriagePosition() - row), 2000);
  ASSERT_GT(std::fabs(model_->CarriagePosition() - row), 2);  // stopped short
  ASSERT_TRUE(RunUntil([&] { return model_->Delivered(1) > 0; }, 120000)) << s.CycleState;
  EXPECT_NEAR(model_->CarriagePosition(), row, 0.5);
  ASSERT_TRUE(Idle(s, 900000)) << s.CycleState;
  EXPECT_NEAR(Recorded(1), model_->Delivered(1), 0.05);
}

// The controller started again inside the first pulse of line 1 with its line never silent:
// the restart shows in its readings (the carriage's counter starts again where it stands), is
// told in words and handled as a lost line: the carriage is homed and brought back before
// anything more is weighed, the pulse the restart cut is counted from the balance and sizes no
// later pulse, and line 1 ends at its target with what outlet 1 gave.
TEST_F(StationFaults, ControllerRestartSeenInItsReadingsIsHandledAsALostLine) {
  QZ06B& s = Open();
  s.Command1_Click(2);
  auto& g = gantl::G();
  ASSERT_TRUE(RunUntil([&] { return s.CycleState == 11 && s.CurrentLine == 1 && model_->Delivered(1) > 1 && g.PulseTable[4] > 0; },
                       900000))
      << s.CycleState;
  const int16_t row = g.StationAxisTable[5];
  app_->Advance(60);  // the state file has the pour so far
  RestartControllerBehindTheAdapter();
  ASSERT_LT(model_->Delivered(1), 5);  // the first pulse (6.5 g) was cut short
  ASSERT_TRUE(RunUntil([&] { return s.LineState.Caption().find("控制器重新啟動") != std::string::npos; }, 2000))
      << "'" << s.LineState.Caption() << "'";
  const double cut = model_->Delivered(1);
  // No pulse until the carriage stands at line 1's row again.
  ASSERT_TRUE(RunUntil([&] { return model_->Delivered(1) > cut + 0.01; }, 120000)) << s.CycleState;
  EXPECT_NEAR(model_->CarriagePosition(), row, 0.5);
  EXPECT_EQ(s.LineState.Caption(), "");
  ASSERT_TRUE(Idle(s, 900000)) << s.CycleState;
  EXPECT_GE(Link().RestartsSeen(), 1);
  EXPECT_NEAR(Recorded(1), model_->Delivered(1), 0.05);
  EXPECT_NEAR(Recorded(1), s.LineTarget[1], 0.12);
  for (int n = 1; n <= 3; ++n) EXPECT_NEAR(Recorded(n), s.LineTarget[static_cast<size_t>(n)], 0.12) << n;
  for (const auto& msg : app_->messages()) ADD_FAILURE() << msg.prompt;
}

// A working day of the station: the hub's job weighed again and again, with a fault in most
// jobs: the program ended after line 1 and started again, an abort while line 2 is poured by
// hand and the job started again, the controller's line lost for a moment, the controller
// killed inside a pulse of line 1 and started again on its station after 3 s, line 3's weighing
// cancelled (C) inside its pulse and the program ended and started again, the controller silent
// for 10 s inside line 1, the disk refusing writes for a while. Each job's lines hold their
// targets and what the outlets gave in that job: nothing twice, nothing recorded that did not
// go in. The power goes at a few random moments of the day: each cut, opened by the next start,
// holds every write-back reported done. Also the controller started again inside a pulse of
// line 1 with its line never silent (seen only in its readings), and the program ended while the
// operator puts the goods into the cup. 54 jobs with DYELAB_LONG_TESTS=1, 9 otherwise.
TEST_F(StationFaults, WorkingDayWithFaultsRecordsWhatWasWeighed) {
  const char* longEnv = std::getenv("DYELAB_LONG_TESTS");
  const int jobs = longEnv != nullptr && std::string(longEnv) == "1" ? 54 : 9;  // one page of the queue list
  {
    files::RecordFile q(a2006dat::kQueueFile, 872);
    records::JobRecord j;
    ASSERT_TRUE(q.Read(1, j.data()));
    for (int n = 2; n <= jobs; ++n) {
      j.SetJobCode("G-" + text::Format(n, "0000"));
      ASSERT_TRUE(q.Write(n, j.data()));
    }
  }
  // Power cuts at random moments of the day (the whole day runs in this process: one model
  // from here to the end covers every write of the station), each opened by the next start.
  files::testing::DayCuts cuts(root_, "weighing day: ", 20260302, jobs > 9 ? kLongCutGap : kShortCutGap);
  cuts.Start({{a2006dat::kQueueFile, 872}, {a2006dat::kGoodsNoteFile, 0}, {a2006dat::kPulseNoteFile, 0}},
             [this](const std::filesystem::path&, const std::map<std::string, std::string>&,
                    files::testing::DayCuts::Found& found) { StartOnACut(found); });
  cuts_ = &cuts;
  QZ06B* s = &MainScreen();
  s->Show();
  app_->Advance(300);
  Link().MSComm1.SetReopenInterval(1);
  auto select = [&](int n) {
    s->Label14_Click(n - 1);
    ASSERT_EQ(s->SelectedRecord, n);
  };
  auto recorded = [](int32_t record, int line) {
    a2006dat::JobQueueFile(1, record, 0);
    return text::Val(gantl::G().QueueJob.ActualAmount(line));
  };
  // The program ends at once and is started again on job n.
  auto restartProgram = [&](int n) {
    CloseAll();
    gantl::Reset();
    s = &MainScreen();
    s->Show();
    app_->Advance(300);
    Link().MSComm1.SetReopenInterval(1);
    select(n);
    s->Command1_Click(2);
  };
  // Inside a pulse of outlet `outlet` for line `line`, after at least `grams` more.
  auto insidePulse = [&](int line, int outlet, double grams) {
    const double before = model_->Delivered(outlet);
    return RunUntil(
        [&] {
          QuietPoint(*s);
          return s->CycleState == 11 && s->CurrentLine == line && model_->Delivered(outlet) > before + grams &&
                 gantl::G().PulseTable[4] > 0;
        },
        900000);
  };
  auto lineShown = [&] { return !s->LineState.Caption().empty(); };
  int restarts = 0, aborts = 0, losses = 0, controllerRestarts = 0, cancels = 0, silences = 0, fullDisks = 0;
  int unseenRestarts = 0, goodsKills = 0;
  double worst = 0, worstOutlet = 0;
  int goodsTwice = 0, refused = 0, lostLines = 0, doubled = 0, wrongGrams = 0;
  for (int n = 1; n <= jobs; ++n) {
    const double outlet1 = model_->Delivered(1), outlet9 = model_->Delivered(9);
    const double hand0 = model_->HandPoured();
    QuietPoint(*s);
    select(n);
    s->Command1_Click(2);
    const int fault = n % 9;
    if (fault == 1) {
      ASSERT_TRUE(RunUntil([&] { return s->CycleState == 10 && s->CurrentLine == 2; }, 900000)) << s->CycleState;
      restartProgram(n);
      ++restarts;
    } else if (fault == 2) {
      ASSERT_TRUE(RunUntil([&] { return s->CycleState == 11 && s->CurrentLine == 2 && model_->Pouring(); }, 900000));
      app_->Advance(1000);
      s->Label15_Click(8);
      ASSERT_TRUE(Idle(*s, 120000)) << "abort " << s->AbortState;
      s->Command1_Click(2);
      ++aborts;
    } else if (fault == 3) {
      // Lost between two pulses of line 1 (outlet 1 has begun to give).
      const double before = model_->Delivered(1);
      ASSERT_TRUE(RunUntil([&] { return s->CycleState == 11 && s->CurrentLine == 1 && model_->Delivered(1) > before + 1; },
                           900000));
      device_->gone = true;
      app_->Advance(1500);
      EXPECT_NE(s->LineState.Caption(), "");
      device_->gone = false;
      ++losses;
    } else if (fault == 4) {
      ASSERT_TRUE(insidePulse(1, 1, 1));
      device_->gone = true;
      ASSERT_TRUE(RunUntil(lineShown, 2000)) << "job " << n;
      RestartController(3000);
      ++controllerRestarts;
    } else if (fault == 5) {
      ASSERT_TRUE(insidePulse(3, 9, 0.2));
      WeighDialog().Command1_Click(1);
      ASSERT_TRUE(RunUntil([&] { return s->CycleState == 10; }, 10000)) << s->CycleState;
      restartProgram(n);
      ++cancels;
    } else if (fault == 6) {
      ASSERT_TRUE(insidePulse(1, 1, 1));
      sim_->SetFault(controllersim::Fault::Silent);
      ASSERT_TRUE(RunUntil(lineShown, 2000)) << "job " << n;
      app_->Advance(10000);
      EXPECT_NE(s->LineState.Caption(), "");
      sim_->SetFault(controllersim::Fault::None);
      ++silences;
    } else if (fault == 7) {
      // Started again behind an adapter that keeps the port open: seen only in its readings.
      ASSERT_TRUE(insidePulse(1, 1, 1));
      const int seen = Link().RestartsSeen();
      RestartControllerBehindTheAdapter();
      ASSERT_TRUE(RunUntil([&] { return Link().RestartsSeen() > seen; }, 2000)) << "job " << n;
      ++unseenRestarts;
    } else if (fault == 8) {
      // The program ends while the operator puts the goods into the cup.
      const double poured = model_->HandPoured();
      ASSERT_TRUE(RunUntil(
          [&] {
            QuietPoint(*s);
            return s->CycleState == 8 && WeighDialogOpen() && WeighDialog().State() == 10 &&
                   model_->HandPoured() - poured > 3;
          },
          900000))
          << "job " << n << " state " << s->CycleState;
      restartProgram(n);
      ++goodsKills;
    } else {
      ASSERT_TRUE(RunUntil([&] { return s->CycleState == 11; }, 900000));
      {
        files::testing::FullDisk full;
        ASSERT_TRUE(full.ok());
        app_->Advance(3000);
      }
      ++fullDisks;
    }
    ASSERT_TRUE(Idle(*s, 900000)) << "job " << n << " state " << s->CycleState << " dialog "
                                  << (WeighDialogOpen() ? WeighDialog().State() : -1) << " w9 " << gantl::G().WeighRequest[9]
                                  << " w8 " << gantl::G().WeighRequest[8] << " balance " << gantl::G().BalanceWeight[1] << "/"
                                  << gantl::G().BalanceState[1] << " pulse " << gantl::G().PulseTable[1] << ","
                                  << gantl::G().PulseTable[4] << " tries " << gantl::G().LastPollTries << " line '"
                                  << s->LineState.Caption() << "' cup " << model_->CupOn() << " pouring " << model_->Pouring()
                                  << " sim " << model_->Weight();
    app_->Advance(1500);  // a write the disk refused goes out
    EXPECT_FALSE(s->WritePending) << "job " << n;
    for (int line = 1; line <= 3; ++line) {
      const double got = recorded(n, line), target = s->LineTarget[static_cast<size_t>(line)];
      worst = std::max(worst, std::fabs(got - target));
      if (got > 1.5 * target) ++doubled;
      else if (got < target - 0.12) ++lostLines;
      else if (got > target + 0.12) ++wrongGrams;
      EXPECT_NEAR(got, target, 0.12) << "job " << n << " line " << line;
    }
    // What the outlets gave in this job is what its lines record (rounded to 0.01 g).
    const double gave1 = model_->Delivered(1) - outlet1, gave9 = model_->Delivered(9) - outlet9;
    worstOutlet = std::max({worstOutlet, std::fabs(recorded(n, 1) - gave1), std::fabs(recorded(n, 3) - gave9)});
    EXPECT_NEAR(recorded(n, 1), gave1, 0.03) << "job " << n << " fault " << fault;
    EXPECT_NEAR(recorded(n, 3), gave9, 0.03) << "job " << n << " fault " << fault;
    EXPECT_EQ(model_->Delivered(5), 0);
    // The operator's hand gave the goods (10 g) once and line 2: goods asked for again would be
    // a second 10 g.
    const double goods = model_->HandPoured() - hand0 - recorded(n, 2);
    if (goods > 13) ++goodsTwice;
    EXPECT_LT(goods, 13) << "job " << n << " fault " << fault << ": the goods were asked for again";
    // The finished job is not weighed again.
    const size_t told = app_->messages().size();
    s->Command1_Click(2);
    app_->Advance(500);
    const bool refusedNow = s->CycleState == 0 && app_->messages().size() == told + 1 &&
                            app_->messages().back().prompt.find("工作已計量完成") != std::string::npos;
    refused += refusedNow ? 1 : 0;
    EXPECT_TRUE(refusedNow) << "job " << n;
    if (s->CycleState != 0) {
      s->Label15_Click(8);
      ASSERT_TRUE(Idle(*s, 120000));
    }
  }
  // Only outlets 1 and 9 of the bottle positions hold the job's bottles (the water outlets above
  // 100 give the liquid to add): any other that gave is a wrong bottle.
  int wrongBottle = 0;
  for (int k = 2; k <= 100; ++k)
    if (k != 9 && model_->Delivered(k) > 0) {
      ++wrongBottle;
      ADD_FAILURE() << "outlet " << k << " gave " << model_->Delivered(k) << " g";
    }
  double line1 = 0, line3 = 0;
  for (int n = 1; n <= jobs; ++n) {
    line1 += recorded(n, 1);
    line3 += recorded(n, 3);
  }
  // Rounded to 0.01 g per record.
  EXPECT_NEAR(line1, model_->Delivered(1), 0.01 * jobs);
  EXPECT_NEAR(line3, model_->Delivered(9), 0.01 * jobs);
  cuts_ = nullptr;
  cuts.End();
  std::printf("weighing day: %s (%ld moments)\n", cuts.Summary().c_str(), cuts.moments());
  EXPECT_EQ(cuts.lost(), 0);
  EXPECT_TRUE(cuts.faults().empty()) << cuts.faults().size() << " faults at power cuts, the first:\n" << cuts.FirstFaults();
  for (const auto& msg : app_->messages())
    if (msg.prompt.find("工作檔寫入失敗") == std::string::npos && msg.prompt.find("工作已計量完成") == std::string::npos)
      ADD_FAILURE() << "unexpected message: " << msg.prompt;
  std::printf("weighing day: %d jobs; faults: %d restarts after a line, %d aborts while pouring, %d lost lines, %d "
              "controller restarts inside a pulse, %d cancels at line 3 with a restart, %d silent controllers, %d full "
              "disks, %d controller restarts seen only in its readings, %d program ends in the goods pour; %d finished "
              "jobs refused in words, goods asked twice %d; lost %d, doubled %d, wrong bottle %d, wrong "
              "grams %d; worst line %.3f g from its target, worst job %.3f g between a line's record and what its outlet "
              "gave; outlet 1 %.2f g for %.2f g recorded, outlet 9 %.2f g for %.2f g\n",
              jobs, restarts, aborts, losses, controllerRestarts, cancels, silences, fullDisks, unseenRestarts, goodsKills,
              refused, goodsTwice,
              lostLines, doubled, wrongBottle, wrongGrams, worst, worstOutlet, model_->Delivered(1), line1,
              model_->Delivered(9), line3);
}
