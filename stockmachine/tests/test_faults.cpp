// The station's job cycle through faults on the simulated machine: the program ended mid-dose
// and started again on the same files, the controller's line lost mid-dose and back, the disk
// refusing the queue's write for a while, and a bottle that gives nothing. What the records say
// each line received is compared with what the simulated vessels gave.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/files/testing/daycuts.h"
#include "platform/files/testing/fulldisk.h"
#include "mainscreen_fixture.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"
#include "tools/prepare/stations.h"

using namespace machinetables;

namespace {

// The simulator behind a device that can be pulled out and plugged back in (`gone`).
using PluggableDevice = controllersim::SimDevice;

// The day's power cuts come about once in this many moments (the file layer's changes and
// syncs): a few a day.
constexpr long kShortCutGap = 80, kLongCutGap = 110;

// Grams of each stock bottle the two start-data jobs K-0001 (A-1-1) and K-0002 (A-1-2) take.
struct Line {
  int32_t record;
  int line;
  int seat;  // seat of turntable 1 the bottle stands on
  double grams;
};
constexpr Line kLines[] = {{1, 1, 1, 10}, {1, 2, 2, 6}, {2, 1, 3, 8}};

class StationFaults : public KelvbMainScreen {
 protected:
  PluggableDevice& PlugPluggable() {
    PlugController();
    auto device = std::make_shared<PluggableDevice>(*sim_);
    serial::Plug(1, device);
    return *device;
  }
  // Opens the main screen and waits for the homing that the start runs.
  QZKELVB& Open() {
    QZKELVB& m = MainScreen();
    m.Show();
    EXPECT_TRUE(StartHomed());
    return m;
  }
  // The program ended and started again on an empty root and a new machine: fresh start data,
  // the controller plugged in, the main screen open and homed, the vessels' weights noted.
  QZKELVB& StartedAfresh() {
    EndProgram();
    app_ = std::make_unique<forms::HeadlessApp>();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    for (const char* f : {"c:\\roroza", "c:\\VESK09\\data", "c:\\VESKDAT", "c:\\veskexe\\data"}) files::MkDir(f);
    StartData();
    PlugController();
    QZKELVB& m = Open();
    VesselsAtStart();
    return m;
  }
  // The program ends at once and starts again on the same files and machine.
  QZKELVB& Restart() {
    EndProgram();
    return Open();
  }
  // Runs `body` in a child process, which then writes the numbers `body` gave to a note file and
  // is killed (SIGKILL: nothing of it is closed or flushed); `note` gets those numbers here.
  // `body` returns 0, or the child's exit code when the moment it waits for never came.
  void KilledChild(const std::function<int(std::vector<double>&)>& body, std::vector<double>& note) {
    const std::filesystem::path file = root_ / "child-note.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::vector<double> out;
      if (const int rc = body(out); rc != 0) ::_exit(rc);
      std::FILE* f = std::fopen(file.c_str(), "w");
      if (!f) ::_exit(8);
      for (double v : out) std::fprintf(f, "%.6f\n", v);
      if (std::fclose(f) != 0) ::_exit(8);
      ::raise(SIGKILL);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended with " << status;
    std::FILE* f = std::fopen(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    note.clear();
    for (double v = 0; std::fscanf(f, "%lf", &v) == 1;) note.push_back(v);
    std::fclose(f);
  }
  // The child's note of seat 1..10's vessels and the bottles' start weights, taken apart.
  void VesselsAndStart(std::vector<double>& out) const {
    for (int seat = 1; seat <= 10; ++seat) out.push_back(model_->Vessel(1, seat));
    for (double g : start_) out.push_back(g);
  }
  std::array<double, 10> FromNote(const std::vector<double>& note) {
    std::array<double, 10> vessels{};
    EXPECT_EQ(note.size(), 10 + start_.size());
    for (size_t i = 0; i < note.size(); ++i) (i < 10 ? vessels[i] : start_[i - 10]) = note[i];
    return vessels;
  }
  // Start data on a machine that keeps its state in the simulator's state file (where the
  // turntable and lift stand, what each vessel weighs), for a process killed and started again.
  void StartDataKeepingMachineState() {
    StartData();
    const std::filesystem::path state = root_ / "sim" / "stock-machine.state";
    adjustModel_ = [state](controllersim::StockModel::Settings& s) { s.stateFile = state.string(); };
  }
  // Time runs on `ms` in the machine and the program, then half a second more for the last answers.
  void RunOut(double ms) {
    app_->Advance(ms);
    sim_->Advance();
    app_->Advance(500);
    sim_->Advance();
  }
  // Started again once all is dosed: nothing is told and the record of (record, line, grams)
  // stays as it was.
  void ExpectAThirdStartCountsNothing(int32_t record, int line, double grams) {
    const double before = Recorded(record, line, grams);
    Restart();
    app_->Advance(5000);
    EXPECT_TRUE(app_->messages().empty()) << app_->messages().front().prompt;
    EXPECT_NEAR(Recorded(record, line, grams), before, 1e-4);
  }
  // TO 1 from position 1 of the shown tray, then 計量.
  static void Dose(QZKELVB& m) {
    m.Label11[0].Click();
    m.Command1[4].Click();
    m.Command1[8].Click();
  }
  bool RunToStop(double ms) {
    return RunUntil(
        [this] {
          QuietPoint();
          return kelvbmain::G().StationRunFlags[1] == 0;
        },
        ms);
  }
  // TO 1 and 計量, run until the station stops: it stops with nothing told and every line dosed once.
  void DoseToTheEnd(QZKELVB& m) {
    Dose(m);
    ASSERT_TRUE(RunToStop(900000));
    EXPECT_TRUE(app_->messages().empty()) << app_->messages().front().prompt;
    ExpectEveryLineDosedOnce();
  }
  // Steps the clock finely until pred holds (true) or ms passed.
  bool StepUntil(const std::function<bool()>& pred, double ms) {
    for (double t = 0; t < ms; t += 10) {
      QuietPoint();
      if (pred()) return true;
      app_->Advance(10);
    }
    return pred();
  }
  // Grams line `line` of queue record `record` received by its actual amount.
  static double Recorded(int32_t record, int line, double grams) {
    records::JobRecord r;
    files::RecordFile(W901::kMainQueue, 872).Read(record, r.data());
    const double amount = text::Val(r.Amount(line));
    return amount > 0 ? text::Val(r.ActualAmount(line)) / amount * grams : 0;
  }
  void VesselsAtStart() {
    for (size_t i = 0; i < std::size(kLines); ++i) start_[i] = model_->Vessel(1, kLines[i].seat);
  }
  double Gave(size_t i) const { return start_[i] - model_->Vessel(1, kLines[i].seat); }
  bool Told(const std::string& words) const {
    for (const auto& msg : app_->messages())
      if (msg.prompt.find(words) != std::string::npos) return true;
    return false;
  }
  // A dose of bottle `bottle` between two shots: its first shot weighed, the next not yet sent.
  static bool BetweenShots(int bottle) {
    return Whole(MainScreen().StationCycle[9]) == bottle && Whole(MainScreen().StationCycle[1]) == 26 && Dz(1, 1) == 2 &&
           Dz(1, 13) >= 1 && Dz(1, 19) > 0.5f;
  }
  // Every line's record equals what its vessel gave, and the vessels gave the lines' grams.
  void ExpectEveryLineDosedOnce() {
    for (size_t i = 0; i < std::size(kLines); ++i) {
      const Line& l = kLines[i];
      EXPECT_NEAR(Gave(i), l.grams, 0.05) << "record " << l.record << " line " << l.line;
      EXPECT_NEAR(Recorded(l.record, l.line, l.grams), Gave(i), 0.05) << "record " << l.record << " line " << l.line;
    }
  }

  // Between two turns of the event loop every call of the program has returned: with no
  // write owed, what its files hold is what it counts as done (for the day's power cuts).
  void QuietPoint() {
    if (cuts_ && MainScreen().OwedWrites.empty()) cuts_->Quiet();
  }
  // The next start on a power cut's files, in a child process of the day (DayCuts): the
  // station's own readers open every queue record, and the start takes up the owed writes and
  // the lost doses the cut holds and homes the stations.
  void StartOnACut(files::testing::DayCuts::Found& found) {
    cuts_ = nullptr;
    EndProgram();
    const long n = files::RecordFile(W901::kMainQueue, 872).Count();
    for (long r = 1; r <= n; ++r) {
      int16_t rec = static_cast<int16_t>(r), err = 0;
      W901::JobQueueFile(1, rec, 0, 0, 0, err);
      if (err != 0) found.faults.push_back("queue record " + std::to_string(r) + " does not read (" + std::to_string(err) + ")");
    }
    const size_t before = app_->messages().size();
    MainScreen().Show();
    if (!StartHomed())
      found.faults.push_back("the station does not start on it");
    for (size_t i = before; i < app_->messages().size(); ++i)
      if (app_->messages()[i].prompt.find("工作檔寫入失敗") != std::string::npos)
        found.faults.push_back("its start says: " + app_->messages()[i].prompt);
  }

  // Record 3: K-0001 again as K-0003, nothing dosed yet.
  static void AddThirdJob() {
    files::RecordFile queue(W901::kMainQueue, 872);
    records::JobRecord job;
    ASSERT_TRUE(queue.Read(1, job.data()));
    job.SetJobCode("K-0003");
    for (int line = 1; line <= 15; ++line) job.SetActualAmount(line, "0000000000");
    ASSERT_TRUE(queue.Write(3, job.data()));
  }
  // K-0001 and K-0002 dosed to the end (K-0003 taken out of its slot, for later): every seat
  // they draw from has been weighed.
  void DoseFirstTwoJobs(QZKELVB& m) {
    m.Label7[0].Click();
    m.Label11[0].Click();
    m.Command1[4].Click();
    m.Label4[5].Click();  // delete mode
    m.Label2[2].Click();
    m.Command1[8].Click();
    ASSERT_TRUE(RunToStop(900000));
    ASSERT_TRUE(app_->messages().empty()) << app_->messages().front().prompt;
    ExpectEveryLineDosedOnce();
  }
  // TO 1 from position 3: K-0003 into slot 1 (the two jobs before it are done).
  static void LoadThirdJob(QZKELVB& m) {
    m.Label7[0].Click();
    m.Label11[2].Click();
    m.Command1[4].Click();
    ASSERT_EQ(m.Label2[0].Caption(), "K-0003");
  }
  // The station started on the sample data with K-0003 queued behind K-0001 and K-0002, those
  // two dosed to the end: `one` and `two` are what the bottles of seats 1 and 2 weigh now, far
  // enough apart for a swap of them to show.
  void TwoSeatsWeighed(QZKELVB*& m, double& one, double& two) {
    StartData();
    PlugController();
    m = &Open();
    VesselsAtStart();
    ASSERT_NO_FATAL_FAILURE(AddThirdJob());
    ASSERT_NO_FATAL_FAILURE(DoseFirstTwoJobs(*m));
    one = model_->Vessel(1, 1);
    two = model_->Vessel(1, 2);
    ASSERT_GT(std::fabs(one - two), QZKELVB::kSeatWeightPlay + 1);
  }
  // The swapped bottles (seat 1 now weighing `now`, seat 2 `last`) run to the station's stop:
  // neither is drawn from, K-0003 receives nothing, and the refusal names seat 1 and both weights.
  void ExpectSwapRefused(double now, double last) {
    ASSERT_TRUE(RunToStop(600000));
    EXPECT_NEAR(model_->Vessel(1, 1), now, 0.01);
    EXPECT_NEAR(model_->Vessel(1, 2), last, 0.01);
    EXPECT_EQ(Recorded(3, 1, 10), 0);
    EXPECT_EQ(Recorded(3, 2, 6), 0);
    ASSERT_FALSE(app_->messages().empty());
    const std::string& said = app_->messages().front().prompt;
    EXPECT_NE(said.find("母液瓶重量不符"), std::string::npos) << said;
    EXPECT_NE(said.find("Seat 1 of turntable 1"), std::string::npos) << said;
    EXPECT_NE(said.find(text::Format(now, "##0.00")), std::string::npos) << said;
    EXPECT_NE(said.find(text::Format(last, "##0.00")), std::string::npos) << said;
  }

  std::array<double, std::size(kLines)> start_{};
  files::testing::DayCuts* cuts_ = nullptr;
};

}  // namespace

// Ended while bottle 162 doses (bottle 161's line done, 162's cut after its first shot) and
// started again: the slot loads what each line received, 161 is not dosed again, 162 gets only
// what it lacks; once all is dosed TO 1 takes neither job again.
TEST_F(StationFaults, RestartDosesOnlyWhatEachLineLacks) {
  StartData();
  PlugController();
  QZKELVB& m = Open();
  VesselsAtStart();
  Dose(m);
  ASSERT_TRUE(StepUntil([] { return BetweenShots(162); }, 600000));
  m.Timer1_Timer();  // the screen's last tick before the end
  const double cut = Gave(1);
  ASSERT_GT(cut, 0.5);
  ASSERT_LT(cut, 6 - 0.1);
  EXPECT_NEAR(Recorded(1, 1, 10), Gave(0), 0.05);
  EXPECT_NEAR(Recorded(1, 2, 6), cut, 0.05);

  QZKELVB& again = Restart();
  Dose(again);
  EXPECT_EQ(again.Label2[0].Caption(), "K-0001");
  EXPECT_EQ(again.Label2[1].Caption(), "K-0002");
  ASSERT_TRUE(RunToStop(900000));
  EXPECT_TRUE(app_->messages().empty()) << app_->messages().front().prompt;
  ExpectEveryLineDosedOnce();

  // Both jobs are done: started again, TO 1 puts neither into a slot.
  QZKELVB& third = Restart();
  third.Label11[0].Click();
  third.Command1[4].Click();
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(third.AssignedSlots[static_cast<size_t>(k)], 0) << k;
  EXPECT_EQ(third.Label2[0].Caption(), "");
}

// The same end as a kill of a real process: a child process doses until bottle 162 is between
// two shots and is killed (SIGKILL: nothing of it is closed or flushed); this process, which has
// not run the program, starts it on the files the child left and on the machine as the child
// left it (the simulator's state file: where the turntable and lift stand, what each vessel
// weighs). Each line is dosed once in all.
TEST_F(StationFaults, KilledProcessIsCompletedByTheNextWithoutDosingTwice) {
  StartDataKeepingMachineState();
  std::vector<double> note;
  KilledChild(
      [&](std::vector<double>& out) {
        PlugController();
        QZKELVB& m = Open();
        VesselsAtStart();
        Dose(m);
        if (!StepUntil([] { return BetweenShots(162); }, 600000)) return 3;
        m.Timer1_Timer();
        VesselsAndStart(out);
        return 0;
      },
      note);
  if (HasFatalFailure()) return;
  const std::array<double, 10> vessels = FromNote(note);
  EXPECT_NEAR(Recorded(1, 1, 10), start_[0] - vessels[0], 0.05);
  EXPECT_NEAR(Recorded(1, 2, 6), start_[1] - vessels[1], 0.05);
  EXPECT_GT(Recorded(1, 2, 6), 0.5);
  PlugController();
  for (int seat = 1; seat <= 10; ++seat) EXPECT_NEAR(model_->Vessel(1, seat), vessels[static_cast<size_t>(seat - 1)], 1e-6);
  QZKELVB& m = Open();
  ASSERT_NO_FATAL_FAILURE(DoseToTheEnd(m));
}

// Killed (SIGKILL) with a shot of bottle 162 under way, the controller living on: the valve
// runs out its time in the machine after the program is gone, grams no reading of the dead
// program saw. The next process counts them from the balance before it doses anything, tops
// the line up only by what it still lacks, and each cup equals its record within the dose's
// tolerance; a third start counts nothing again. Both builds.
class StationKills : public StationFaults {
 public:
  void Run(stockbuild::Build build) {
    stockbuild::Set(build);
    StartDataKeepingMachineState();
    std::vector<double> note;
    KilledChild(
        [&](std::vector<double>& out) {
          PlugController();
          QZKELVB& m = Open();
          VesselsAtStart();
          Dose(m);
          // The second shot of bottle 162 open, its grams not yet weighed by the program.
          if (!StepUntil([&] { return Whole(MainScreen().StationCycle[9]) == 162 && Dz(1, 1) == 3 && Dz(1, 13) == 2 &&
                                      Gave(1) > Recorded(1, 2, 6) + 0.3; },
                         600000))
            return 3;
          // The program stops here: nothing of it runs any more, the machine goes on.
          Link().Timer1.SetInterval(0);
          m.Timer1.SetInterval(0);
          RunOut(20000);
          VesselsAndStart(out);
          return 0;
        },
        note);
    if (HasFatalFailure()) return;
    const std::array<double, 10> vessels = FromNote(note);
    const double cup = start_[1] - vessels[1];
    ASSERT_GT(cup, Recorded(1, 2, 6) + 0.3);  // the shot that no reading saw went in
    ASSERT_LT(cup, 6 + 0.1);

    PlugController();
    EXPECT_NEAR(Gave(1), cup, 1e-6);  // the machine as the child left it
    QZKELVB& m = Open();
    ASSERT_TRUE(RunUntil([&] { return std::fabs(Recorded(1, 2, 6) - cup) < 0.05; }, 20000)) << Recorded(1, 2, 6) << " of " << cup;
    EXPECT_NEAR(Gave(1), cup, 1e-6);  // counted before anything was dosed
    ASSERT_TRUE(RunUntil([] { return Tt(1, 1) == 0 && St(1, 1) == 0; }, 60000));
    ASSERT_NO_FATAL_FAILURE(DoseToTheEnd(m));

    ExpectAThirdStartCountsNothing(1, 2, 6);
  }
};

TEST_F(StationKills, ShotUnderWayAtAKillIsCountedFromTheBalanceKelvb) { Run(stockbuild::Build::kelvb); }
TEST_F(StationKills, ShotUnderWayAtAKillIsCountedFromTheBalanceKelv) { Run(stockbuild::Build::kelv); }

// A bottle lifted or broken while it doses: balance 1 drops by 558 g within one shot of a 10 g
// line (and, the other case, something put on it rises by 200 g). Neither is a dose: the
// station stops in words, the line keeps what was weighed before, and the rest stays open.
TEST_F(StationFaults, SuddenMoveOfTheBalanceIsNotADose) {
  struct Case {
    double move;  // grams taken from (+) or put on (-) the vessel on the balance
    const char* words;
  };
  for (const Case c : {Case{558, "a drop"}, Case{-200, "a rise"}}) {
    SCOPED_TRACE(c.words);
    QZKELVB& m = StartedAfresh();
    Dose(m);
    ASSERT_TRUE(StepUntil([] { return BetweenShots(161); }, 600000));
    const double before = Gave(0);
    // Inside the next shot.
    ASSERT_TRUE(StepUntil([] { return Dz(1, 1) == 3 && Dz(1, 13) == 2; }, 10000));
    model_->Vessel(1, 1) -= c.move;
    ASSERT_TRUE(RunToStop(60000));
    EXPECT_TRUE(Told("天平重量突變")) << (app_->messages().empty() ? "" : app_->messages().back().prompt);
    EXPECT_TRUE(Told(c.words));
    // The shot under way ran its time into the cup: recorded with what was weighed before, so
    // that the line is not given it again; the record is what went into the cup.
    EXPECT_GT(Recorded(1, 1, 10), before + 0.5);
    EXPECT_NEAR(Recorded(1, 1, 10), Gave(0) - c.move, 0.05);
    EXPECT_NE(m.FaultState.Caption().find("天平重量突變"), std::string::npos) << m.FaultState.Caption();
    // 計量 again (the operator has put the bottle right): the line gets only what it lacks.
    model_->Vessel(1, 1) += c.move;
    app_->ClearMessages();
    m.Command1[8].Click();
    ASSERT_TRUE(RunToStop(600000));
    EXPECT_TRUE(app_->messages().empty()) << app_->messages().front().prompt;
    EXPECT_NEAR(Gave(0), 10, 0.05);
    EXPECT_NEAR(Recorded(1, 1, 10), Gave(0), 0.05);
    ResetMainScreen();
    serial::UnplugAll();
  }
}

// The controller's line is lost inside the first shot of bottle 161 (the valve open, grams going
// into the cup that no reading has seen) and the program is killed (SIGKILL) before the
// controller is back. The machine keeps its state (the simulator's state file: the bottle still
// on the lifted balance). The next process, which has not run the program, counts the cut dose
// from the balance once the controller answers and the balance has settled, before anything is
// dosed or the turntable homes: the line is topped up only by what it lacks, and a third start
// counts nothing again.
TEST_F(StationFaults, LostDoseOfAKilledProcessIsCountedAtTheNextStart) {
  StartDataKeepingMachineState();
  std::vector<double> note;
  KilledChild(
      [&](std::vector<double>& out) {
        PluggableDevice& device = PlugPluggable();
        QZKELVB& m = Open();
        VesselsAtStart();
        Dose(m);
        if (!StepUntil([&] { return Whole(MainScreen().StationCycle[9]) == 161 && Whole(MainScreen().StationCycle[1]) == 26 &&
                                    Dz(1, 1) == 3 && Dz(1, 13) == 1 && Dz(1, 19) < 0.01f && Gave(0) > 0.5; },
                       600000))
          return 3;
        device.gone = true;
        if (!RunToStop(5000) || !Told("天平讀數中斷")) return 5;
        // The shot runs out in the machine, which keeps its state; the program is killed before
        // its controller is back.
        RunOut(15000);
        if (Recorded(1, 1, 10) > 0.01) return 6;
        for (double g : start_) out.push_back(g);
        out.push_back(Gave(0));
        return 0;
      },
      note);
  if (HasFatalFailure()) return;
  ASSERT_EQ(note.size(), start_.size() + 1);
  for (size_t k = 0; k < start_.size(); ++k) start_[k] = note[k];
  const double cut = note.back();
  ASSERT_GT(cut, 0.5);
  ASSERT_LT(cut, 10 - 0.1);
  EXPECT_EQ(Recorded(1, 1, 10), 0);  // no reading saw the shot

  PlugController();
  EXPECT_NEAR(Gave(0), cut, 1e-6);  // the machine as the child left it
  QZKELVB& m = Open();
  ASSERT_TRUE(RunUntil([&] { return Recorded(1, 1, 10) > 0.5; }, 10000));
  EXPECT_NEAR(Recorded(1, 1, 10), cut, 0.05);
  EXPECT_NEAR(Gave(0), cut, 1e-6);  // counted before anything was dosed
  ASSERT_TRUE(RunUntil([] { return Tt(1, 1) == 0 && St(1, 1) == 0; }, 60000));  // homed since
  ASSERT_NO_FATAL_FAILURE(DoseToTheEnd(m));

  // Counted once: a third start finds nothing to count and leaves the records as they are.
  ExpectAThirdStartCountsNothing(1, 1, 10);
  ExpectEveryLineDosedOnce();
}

// The controller's line lost between two shots of bottle 161: the screen says so within 2 s,
// the dose ends with what was weighed before (not the whole bottle the reading of 0 would
// make), the station stops in words; the line comes back and a new start doses the rest.
TEST_F(StationFaults, LostLineKeepsTheLineOpenWithWhatWasWeighed) {
  StartData();
  PluggableDevice& device = PlugPluggable();
  QZKELVB& m = Open();
  EXPECT_EQ(m.LineState.Caption(), "");
  // The port tries a lost device again on its real-time schedule: here at every operation.
  Link().MSComm1.SetReopenInterval(1);
  VesselsAtStart();
  Dose(m);
  ASSERT_TRUE(StepUntil([] { return BetweenShots(161); }, 600000));
  const double weighed = Gave(0);
  device.gone = true;
  ASSERT_TRUE(RunUntil([&] { return m.LineState.Caption().find("控制器線路中斷") != std::string::npos; }, 2000))
      << m.LineState.Caption();
  ASSERT_TRUE(RunToStop(5000));
  EXPECT_TRUE(Told("天平讀數中斷"));
  EXPECT_NEAR(Recorded(1, 1, 10), weighed, 0.05);
  EXPECT_LT(Recorded(1, 1, 10), 10 - 0.1);

  device.gone = false;
  ASSERT_TRUE(RunUntil([&] { return m.LineState.Caption().empty(); }, 3000)) << m.LineState.Caption();
  // A controller that stops answering (its device still there) is told within 2 s too, whole.
  sim_->SetFault(controllersim::Fault::Silent);
  ASSERT_TRUE(RunUntil([&] { return !m.LineState.Caption().empty(); }, 2000));
  EXPECT_EQ(m.LineState.Caption(), controllerframe::SilentLineText(1));
  sim_->SetFault(controllersim::Fault::None);
  ASSERT_TRUE(RunUntil([&] { return m.LineState.Caption().empty(); }, 3000)) << m.LineState.Caption();
  const size_t told = app_->messages().size();
  m.Command1[8].Click();
  ASSERT_TRUE(RunToStop(900000));
  EXPECT_EQ(app_->messages().size(), told) << app_->messages().back().prompt;
  ExpectEveryLineDosedOnce();
}

// The disk refuses the queue's writes while bottle 161 doses: told once in words, the grams
// kept, and written as soon as the disk takes them again; nothing is dosed twice.
TEST_F(StationFaults, ActualAmountRefusedByAFullDiskIsWrittenLater) {
  StartData();
  PlugController();
  QZKELVB& m = Open();
  VesselsAtStart();
  Dose(m);
  ASSERT_TRUE(StepUntil([] { return Whole(MainScreen().StationCycle[9]) == 161 && Dz(1, 1) > 0; }, 600000));
  bool firstDone = false;
  {
    files::testing::FullDisk full;  // no write reaches the records' actual amounts
    ASSERT_TRUE(full.ok());
    firstDone = RunUntil([&] { return Whole(m.StationCycle[9]) == 162; }, 600000);
  }
  ASSERT_TRUE(firstDone);
  EXPECT_TRUE(Told("工作檔寫入失敗"));
  EXPECT_EQ(app_->messages().size(), 1u);
  ASSERT_TRUE(RunToStop(900000));
  EXPECT_TRUE(m.OwedWrites.empty());
  ExpectEveryLineDosedOnce();
}

// The write-failed box left open for minutes: while it waits for its OK the disk gets room
// again, the owed grams are written on their schedule, the station doses on to the next bottle,
// and the status line's words go once everything is written. The OK only acknowledges.
TEST_F(StationFaults, WriteFailedBoxLeftOpenHoldsNeitherTheWriteNorTheDosing) {
  StartData();
  PlugController();
  QZKELVB& m = Open();
  VesselsAtStart();
  Dose(m);
  ASSERT_TRUE(StepUntil([] { return Whole(MainScreen().StationCycle[9]) == 161 && Dz(1, 1) > 0; }, 600000));
  auto full = std::make_unique<files::testing::FullDisk>();
  ASSERT_TRUE(full->ok());
  bool shownInStatus = false, written = false, dosedOn = false, wordsGone = false;
  app_->AnswerNextWith([&](const forms::Message& msg) {
    EXPECT_NE(msg.prompt.find("工作檔寫入失敗"), std::string::npos) << msg.prompt;
    shownInStatus = m.FaultState.Caption().find("工作檔寫入失敗") != std::string::npos;
    app_->Advance(3000);
    full.reset();  // the disk has room again; the box stays open
    written = RunUntil([&] { return m.OwedWrites.empty() && Recorded(1, 1, 10) > 0.5; }, 5000);
    wordsGone = RunUntil([&] { return m.FaultState.Caption().empty(); }, 2000);
    dosedOn = RunUntil([&] { return Whole(m.StationCycle[9]) == 162 && Dz(1, 1) > 0; }, 600000);
    return forms::vbOK;
  });
  ASSERT_TRUE(RunUntil([&] { return !app_->messages().empty(); }, 600000));
  full.reset();
  EXPECT_TRUE(shownInStatus);
  EXPECT_TRUE(written);
  EXPECT_TRUE(wordsGone) << m.FaultState.Caption();
  EXPECT_TRUE(dosedOn);
  ASSERT_TRUE(RunToStop(900000));
  EXPECT_EQ(app_->messages().size(), 1u) << app_->messages().back().prompt;
  ExpectEveryLineDosedOnce();
}

// The lost-line box left open: the controller comes back while it waits for its OK, and the
// words of the lost line go from the screen within seconds, not when the box is answered.
TEST_F(StationFaults, LostLineWordsGoWhileItsBoxIsStillOpen) {
  StartData();
  PluggableDevice& device = PlugPluggable();
  QZKELVB& m = Open();
  Link().MSComm1.SetReopenInterval(1);
  VesselsAtStart();
  Dose(m);
  ASSERT_TRUE(StepUntil([] { return BetweenShots(161); }, 600000));
  bool lostShown = false, wordsGone = false;
  app_->AnswerNextWith([&](const forms::Message& msg) {
    EXPECT_NE(msg.prompt.find("天平讀數中斷"), std::string::npos) << msg.prompt;
    lostShown = m.LineState.Caption().find("控制器線路中斷") != std::string::npos;
    device.gone = false;
    wordsGone = RunUntil([&] { return m.LineState.Caption().empty(); }, 5000);
    app_->Advance(60000);  // the box stays open a minute more
    return forms::vbOK;
  });
  device.gone = true;
  ASSERT_TRUE(RunUntil([&] { return !app_->messages().empty(); }, 10000));
  EXPECT_TRUE(lostShown);
  EXPECT_TRUE(wordsGone) << m.LineState.Caption();
  m.Command1[8].Click();
  ASSERT_TRUE(RunToStop(900000));
  ExpectEveryLineDosedOnce();
}

// The disk is full while bottle 161 doses and stays full until the process is killed (SIGKILL)
// as bottle 162 begins: line 1's grams never reached the queue, but were kept in the station's
// owed-writes file (its room made at the start). The next process writes them at its start,
// before anything is dosed, and doses only bottle 162's line and the second job.
TEST_F(StationFaults, OwedWriteOfAKilledProcessIsWrittenAtTheNextStart) {
  StartData();
  std::vector<double> note;
  KilledChild(
      [&](std::vector<double>& out) {
        PlugController();
        QZKELVB& m = Open();
        VesselsAtStart();
        Dose(m);
        if (!StepUntil([] { return Whole(MainScreen().StationCycle[9]) == 161 && Dz(1, 1) > 0; }, 600000)) return 3;
        // No write reaches the queue's actual amounts; the owed-writes file's first record fits.
        struct rlimit old {};
        if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return 5;
        struct rlimit small = old;
        small.rlim_cur = 64;
        std::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 5;
        if (!RunUntil([&] { return Whole(m.StationCycle[9]) == 162; }, 600000)) return 6;
        m.Timer1_Timer();
        if (m.OwedWrites.size() != 1 || m.OwedWrites.begin()->second.kept != 1) return 7;
        // The test's own note of the vessels for the next process; the program runs no more.
        ::setrlimit(RLIMIT_FSIZE, &old);
        VesselsAndStart(out);
        return 0;
      },
      note);
  if (HasFatalFailure()) return;
  const std::array<double, 10> vessels = FromNote(note);
  const double first = start_[0] - vessels[0];
  ASSERT_NEAR(first, 10, 0.05);
  EXPECT_EQ(Recorded(1, 1, 10), 0);  // the full disk kept it out of the queue
  EXPECT_EQ(files::FileLen(QZKELVB::kOwedFile), 16 * 32);

  adjustModel_ = [&](controllersim::StockModel::Settings& s) {
    for (size_t i = 0; i < 10; ++i) s.vessels[0][i] = vessels[i];
  };
  PlugController();
  QZKELVB& m = Open();
  EXPECT_NEAR(Recorded(1, 1, 10), first, 0.01);
  EXPECT_TRUE(m.OwedWrites.empty());
  ASSERT_NO_FATAL_FAILURE(DoseToTheEnd(m));

  // Written, its record is free: a third start finds nothing owed.
  QZKELVB& third = Restart();
  EXPECT_TRUE(third.OwedWrites.empty());
  EXPECT_TRUE(app_->messages().empty());
}

// Where the owed write cannot be kept on disk either, the message says that it is lost if the
// program ends before the queue takes it; it is written all the same once the disk has room.
TEST_F(StationFaults, OwedWriteThatCannotBeKeptOnDiskIsToldSo) {
  StartData();
  // Something that is no record file stands in the owed-writes file's place.
  std::filesystem::create_directories(files::Map(QZKELVB::kOwedFile));
  PlugController();
  QZKELVB& m = Open();
  VesselsAtStart();
  Dose(m);
  ASSERT_TRUE(StepUntil([] { return Whole(MainScreen().StationCycle[9]) == 161 && Dz(1, 1) > 0; }, 600000));
  bool firstDone = false;
  {
    files::testing::FullDisk full;
    ASSERT_TRUE(full.ok());
    firstDone = RunUntil([&] { return Whole(m.StationCycle[9]) == 162; }, 600000);
  }
  ASSERT_TRUE(firstDone);
  ASSERT_EQ(app_->messages().size(), 1u);
  const std::string& said = app_->messages().front().prompt;
  EXPECT_NE(said.find("工作檔寫入失敗"), std::string::npos) << said;
  EXPECT_NE(said.find("lost if the program ends"), std::string::npos) << said;
  ASSERT_TRUE(RunToStop(900000));
  EXPECT_TRUE(m.OwedWrites.empty());
  ExpectEveryLineDosedOnce();
}

// Bottle 162 is empty: its dose runs out of time with nothing given; the station stops and says
// which bottle and line and what was dosed, instead of trying it again for ever.
TEST_F(StationFaults, BottleThatGivesNothingStopsTheStation) {
  StartData();
  adjustModel_ = [](controllersim::StockModel::Settings& s) { s.vessels[0][1] = 0; };
  PlugController();
  QZKELVB& m = Open();
  VesselsAtStart();
  Dose(m);
  ASSERT_TRUE(RunToStop(900000));
  ASSERT_EQ(app_->messages().size(), 1u);
  const std::string& said = app_->messages().front().prompt;
  EXPECT_NE(said.find("母液瓶未出料"), std::string::npos) << said;
  EXPECT_NE(said.find("瓶號 162"), std::string::npos) << said;
  EXPECT_NE(said.find("line 2"), std::string::npos) << said;
  EXPECT_NE(said.find("gave 0.00 g"), std::string::npos) << said;
  EXPECT_NEAR(Recorded(1, 1, 10), 10, 0.05);
  EXPECT_EQ(Recorded(1, 2, 6), 0);
  EXPECT_NEAR(Gave(2), 0, 1e-9);  // bottle 163 waits for the operator
}

// A working day of station 1: jobs of one or two lines from the bottles of turntable 1 put
// into the slots by TO 1 and dosed, with a fault in most rounds (the program ended and started
// again mid-dose, the line lost mid-dose and back, the line lost and the program ended before
// it is back, the disk refusing writes for a while, the controller silent for 11 s; on the long
// day also the program killed inside a shot, a bottle knocked, the controller started again
// behind a line that stays open inside a shot and mid-turn, two bottles swapped by hand). At the
// end every line's record equals its grams and each bottle
// gave what its lines record: nothing twice, nothing recorded that did not go in. The power goes
// at a few random moments of the day: each cut, opened by the next start, holds every dose
// reported written. 50 jobs with DYELAB_LONG_TESTS=1, 8 otherwise.
TEST_F(StationFaults, WorkingDayWithFaultsRecordsWhatWasDosed) {
  const bool long_ = std::getenv("DYELAB_LONG_TESTS") != nullptr && std::string(std::getenv("DYELAB_LONG_TESTS")) == "1";
  const int jobs = long_ ? 50 : 8;
  StartData();
  PluggableDevice& device = PlugPluggable();
  // Jobs at records 1..jobs (group A, trays 1..3), goods 20 g: amount a % of a 1 % stock is
  // 20 a g of it. Codes of bottles 161..164 (seats 1..4).
  const char* codes[4] = {"SR-301", "SY-302", "SB-303", "SK-304"};
  struct Want {
    int32_t record;
    int line;
    int seat;
    double grams;
  };
  std::vector<Want> want;
  for (int n = 1; n <= jobs; ++n) {
    records::JobRecord r;
    r.SetJobCode("D-" + std::to_string(n));
    r.SetMaterial("COTTON");
    const int lines = n % 3 == 0 ? 1 : 2;
    for (int j = 1; j <= lines; ++j) {
      const int c = (n + j) % 4;
      const double amount = 0.2 + 0.05 * ((n * 7 + j * 3) % 7);
      r.SetComponentCode(j, codes[c]);
      r.SetAmount(j, text::Format(amount, "0000.00000"));
      r.SetActualAmount(j, "0000000000");
      want.push_back({n, j, c + 1, amount * 20});
    }
    r.SetGoodsWeight("20");
    r.SetTotalBath("200");
    r.SetStatus("0000000");
    ASSERT_TRUE(files::RecordFile(W901::kMainQueue, 872).Write(n, r.data()));
  }
  // Power cuts at random moments of the day (the whole day runs in this process: one model
  // from here to the end covers every write of the station), each opened by the next start.
  files::testing::DayCuts cuts(root_, "stock day: ", 20260301, long_ ? kLongCutGap : kShortCutGap);
  cuts.Start({{W901::kMainQueue, 872}, {QZKELVB::kOwedFile, QZKELVB::kOwedLength}, {QZKELVB::kLostFile, QZKELVB::kLostLength}},
             [this](const std::filesystem::path&, const std::map<std::string, std::string>&,
                    files::testing::DayCuts::Found& found) { StartOnACut(found); });
  cuts_ = &cuts;
  QZKELVB* m = &Open();
  Link().MSComm1.SetReopenInterval(1);
  std::array<double, 5> start{};
  for (int seat = 1; seat <= 4; ++seat) start[static_cast<size_t>(seat)] = model_->Vessel(1, seat);
  std::array<double, 11> others{};
  for (int seat = 5; seat <= 10; ++seat) others[static_cast<size_t>(seat)] = model_->Vessel(1, seat);
  auto unfinished = [&]() -> int32_t {
    for (int n = 1; n <= jobs; ++n)
      if (!m->JobFinished(n)) return n;
    return 0;
  };
  int restarts = 0, losses = 0, lostRestarts = 0, fullDisks = 0, silences = 0, rounds = 0, told = 0;
  int shotKills = 0, jumps = 0, jumpsTold = 0, openRestarts = 0, swaps = 0, swapsRefused = 0;
  // Grams that left a bottle into no cup (a bottle knocked: taken off the balance by hand).
  std::array<double, 5> knocked{};
  while (int32_t next = unfinished()) {
    QuietPoint();
    ASSERT_LT(rounds, 6 * jobs) << "job " << next << " is never finished";
    bool assigned = false;
    for (int k = 1; k <= 16; ++k) assigned = assigned || m->AssignedSlots[static_cast<size_t>(k)] > 0;
    if (!assigned) {
      // Labels of finished slots emptied (delete mode on TO 1), then TO 1 from the first job
      // not yet done.
      m->Label4[5].Click();
      m->Command1[4].Click();
      m->Label7[(next - 1) / 24].Click();
      m->Label11[(next - 1) % 24].Click();
      m->Command1[4].Click();
    }
    // 1 restart, 2 lost line, 3 silent controller, 4 full disk (its box left open for 20 s
    // while the machine runs on), 5 lost line and the program ended before it is back, 6 the
    // program killed with a shot under way (the machine gives it out), 7 the bottle knocked on
    // the balance inside a shot, 8 the controller started again inside a shot behind a line
    // that stays open, 9 the same while the turntable turns, 10 the bottles of seats 1 and 2
    // swapped by hand before 計量 (7..10 the long day only), 0 none
    const int fault = ++rounds % (long_ ? 11 : 7);
    // The two of seats 1..4 whose bottles weigh the most apart, of those the station has
    // weighed since this program started (it keeps a seat's last weight in memory).
    int sa = 1, sb = 2;
    auto apart = [&](int a, int b) {
      return m->SeatWeight[static_cast<size_t>(a)] > 0 && m->SeatWeight[static_cast<size_t>(b)] > 0
                 ? std::fabs(model_->Vessel(1, a) - model_->Vessel(1, b))
                 : 0.0;
    };
    for (int a = 1; a <= 4; ++a)
      for (int b = a + 1; b <= 4; ++b)
        if (apart(a, b) > apart(sa, sb)) {
          sa = a;
          sb = b;
        }
    if (fault == 10 && apart(sa, sb) > QZKELVB::kSeatWeightPlay + 1) {
      std::swap(model_->Vessel(1, sa), model_->Vessel(1, sb));
      const double beforeA = model_->Vessel(1, sa), beforeB = model_->Vessel(1, sb);
      const size_t toldBefore = app_->messages().size();
      m->Command1[8].Click();
      ASSERT_TRUE(RunToStop(900000));
      bool refused = false;
      for (size_t i = toldBefore; i < app_->messages().size(); ++i)
        refused = refused || app_->messages()[i].prompt.find("母液瓶重量不符") != std::string::npos;
      // Nothing was drawn from a swapped bottle: a line of either seat was refused in words.
      EXPECT_NEAR(model_->Vessel(1, sa), beforeA, 0.01) << "seat " << sa;
      EXPECT_NEAR(model_->Vessel(1, sb), beforeB, 0.01) << "seat " << sb;
      swapsRefused += refused ? 1 : 0;
      ++swaps;
      std::swap(model_->Vessel(1, sa), model_->Vessel(1, sb));
      ASSERT_TRUE(RunUntil([&] { return m->OwedWrites.empty(); }, 3000));
      continue;
    }
    m->Command1[8].Click();
    if (fault == 8 || fault == 9) {
      const bool turning = fault == 9;
      if (!StepUntil(
              [turning] {
                return turning ? Tt(1, 1) == 4 && Ax(RotationAxis(1), 1) == 1 && Ax(RotationAxis(1), 5) == 1
                               : Whole(MainScreen().StationCycle[1]) == 26 && Dz(1, 1) == 3 && Dz(1, 13) >= 1 &&
                                     T().ValveTimes[1] > 0;
              },
              600000)) {
        ASSERT_TRUE(RunToStop(900000));
        continue;
      }
      model_->RestartController(*sim_);
      ++openRestarts;
      ASSERT_TRUE(RunToStop(900000));
      // A cut dose stops the station in words; a cut turn is made again and the station goes on.
      if (!turning) ++told;
      ASSERT_TRUE(RunUntil([&] { return m->OwedWrites.empty(); }, 3000));
      continue;
    }
    if (fault == 6 || fault == 7) {
      if (!StepUntil([] { return Whole(MainScreen().StationCycle[1]) == 26 && Dz(1, 1) == 3 && Dz(1, 13) >= 1 &&
                                 T().ValveTimes[1] > 0; },
                     600000)) {
        ASSERT_TRUE(RunToStop(900000));
        continue;
      }
      if (fault == 6) {
        // Nothing of the program runs any more; the shot runs out in the machine.
        Link().Timer1.SetInterval(0);
        m->Timer1.SetInterval(0);
        app_->Advance(20000);
        sim_->Advance();
        EndProgram();
        m = &Open();
        Link().MSComm1.SetReopenInterval(1);
        ++shotKills;
        continue;
      }
      const int seat = model_->StationSeat(1);
      model_->Vessel(1, seat) -= 60;
      ++jumps;
      ASSERT_TRUE(RunToStop(60000));
      app_->Advance(3000);
      sim_->Advance();
      // The knock took 60 g off the bottle into no cup; the shot under way went into the cup
      // and is recorded by its valve time.
      knocked[static_cast<size_t>(std::clamp(seat, 0, 4))] += 60;
      jumpsTold += m->FaultState.Caption().find("天平重量突變") != std::string::npos ? 1 : 0;
      ASSERT_TRUE(RunUntil([&] { return m->OwedWrites.empty(); }, 3000));
      continue;
    }
    if (fault != 0 && StepUntil([] { return Whole(MainScreen().StationCycle[1]) == 26 && Dz(1, 1) == 2 && Dz(1, 13) >= 1 &&
                                            Dz(1, 19) > 0.5f; },
                                600000)) {
      if (fault == 1) {
        m->Timer1_Timer();
        m = &Restart();
        Link().MSComm1.SetReopenInterval(1);
        ++restarts;
        continue;
      }
      if (fault == 5) {
        // The cut dose waits on disk: the next start counts it once the line is back.
        device.gone = true;
        ASSERT_TRUE(RunToStop(5000));
        ++told;
        m->Timer1_Timer();
        EndProgram();
        device.gone = false;
        m = &Open();
        Link().MSComm1.SetReopenInterval(1);
        ++lostRestarts;
        continue;
      }
      if (fault == 2) {
        device.gone = true;
        ASSERT_TRUE(RunToStop(5000));
        ++losses;
        ++told;
        device.gone = false;
        ASSERT_TRUE(RunUntil([&] { return m->LineState.Caption().empty(); }, 5000));
        continue;
      }
      if (fault == 3) {
        // The controller stops answering for 11 s (its device stays).
        // The dose waits, told on the main screen, and goes on once the controller answers.
        sim_->SetFault(controllersim::Fault::Silent);
        // Two seconds of the event loop, as a window's loop runs them (a single jump of the
        // clock would end inside the link's wait, before the screen's next tick).
        for (int k = 0; k < 20; ++k) app_->Advance(100);
        EXPECT_EQ(m->LineState.Caption(), controllerframe::SilentLineText(1));
        app_->Advance(9000);
        EXPECT_EQ(kelvbmain::G().StationRunFlags[1], 1);
        sim_->SetFault(controllersim::Fault::None);
        ++silences;
      } else {
        {
          files::testing::FullDisk full;
          ASSERT_TRUE(full.ok());
          app_->AnswerNext(forms::vbOK, 20000);
          app_->Advance(3000);
        }
        ++fullDisks;
      }
    }
    ASSERT_TRUE(RunToStop(900000));
    ASSERT_TRUE(RunUntil([&] { return m->OwedWrites.empty(); }, 3000));
  }
  cuts_ = nullptr;
  cuts.End();
  std::printf("stock day: %s (%ld moments)\n", cuts.Summary().c_str(), cuts.moments());
  EXPECT_EQ(cuts.lost(), 0);
  EXPECT_TRUE(cuts.faults().empty()) << cuts.faults().size() << " faults at power cuts, the first:\n" << cuts.FirstFaults();
  for (const auto& msg : app_->messages())
    if (msg.prompt.find("天平讀數中斷") == std::string::npos && msg.prompt.find("工作檔寫入失敗") == std::string::npos &&
        msg.prompt.find("天平重量突變") == std::string::npos && msg.prompt.find("控制器重新啟動") == std::string::npos &&
        msg.prompt.find("母液瓶重量不符") == std::string::npos)
      ADD_FAILURE() << "unexpected message: " << msg.prompt;
  std::array<double, 5> recorded{};
  std::array<int, 5> linesOf{};
  double worst = 0;
  int shortLines = 0, doubled = 0, wrongGrams = 0, wrongBottle = 0;
  for (const Want& w : want) {
    const double got = Recorded(w.record, w.line, w.grams);
    recorded[static_cast<size_t>(w.seat)] += got;
    ++linesOf[static_cast<size_t>(w.seat)];
    worst = std::max(worst, std::fabs(got - w.grams));
    if (got < w.grams - 0.05) ++shortLines;
    if (got > w.grams + 0.05) ++(got > 1.5 * w.grams ? doubled : wrongGrams);
    EXPECT_NEAR(got, w.grams, 0.05) << "job " << w.record << " line " << w.line;
  }
  // The day's lines are drawn from seats 1..4 only: any other bottle that gave is a wrong one.
  for (int seat = 5; seat <= 10; ++seat)
    if (model_->Vessel(1, seat) < others[static_cast<size_t>(seat)] - 0.01) {
      ++wrongBottle;
      ADD_FAILURE() << "seat " << seat << " gave " << others[static_cast<size_t>(seat)] - model_->Vessel(1, seat) << " g";
    }
  double worstBottle = 0;
  for (int seat = 1; seat <= 4; ++seat) {
    const double gave = start[static_cast<size_t>(seat)] - model_->Vessel(1, seat) - knocked[static_cast<size_t>(seat)];
    worstBottle = std::max(worstBottle, std::fabs(gave - recorded[static_cast<size_t>(seat)]));
    // Each line's record is the difference of two balance readings of 0.01 g, either of which
    // may be a digit off the true weight: over a day's lines those digits add up as a random
    // walk, a few hundredths of a gram; a line dosed twice or a shot gone unrecorded is grams.
    const double tolerance = std::max(0.05, 0.02 * std::sqrt(linesOf[static_cast<size_t>(seat)]));
    if (std::fabs(gave - recorded[static_cast<size_t>(seat)]) > tolerance) ++wrongBottle;
    EXPECT_NEAR(gave, recorded[static_cast<size_t>(seat)], tolerance) << "seat " << seat << ", "
                                                                      << linesOf[static_cast<size_t>(seat)] << " lines";
  }
  int lossesTold = 0;
  for (const auto& msg : app_->messages()) lossesTold += msg.prompt.find("天平讀數中斷") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lossesTold, told);
  EXPECT_EQ(jumpsTold, jumps);
  std::printf("stock day: %d jobs, %zu lines, %d rounds; faults: %d restarts mid-dose, %d kills inside a shot, %d lost "
              "lines, %d lost lines with a restart before they were back, %d silent controllers, %d full disks (box left "
              "open), %d bottles knocked (%d told), %d controllers started again behind an open line, %d bottles swapped "
              "by hand (%d refused in words); lost %d, doubled %d, wrong bottle %d, wrong grams %d; worst line %.3f g from "
              "its grams, worst bottle %.3f g from its records\n",
              jobs, want.size(), rounds, restarts, shotKills, losses, lostRestarts, silences, fullDisks, jumps, jumpsTold,
              openRestarts, swaps, swapsRefused,
              shortLines, doubled, wrongBottle, wrongGrams, worst, worstBottle);
}

// 中止 while a shot of bottle 161 is under way: the shot is weighed and no new one given, the
// line records what went into the cup, and 計量 later doses only what it lacks.
TEST_F(StationFaults, StopMidDoseRecordsWhatWentIntoTheCup) {
  StartData();
  PlugController();
  QZKELVB& m = Open();
  VesselsAtStart();
  Dose(m);
  ASSERT_TRUE(StepUntil([] { return Whole(MainScreen().StationCycle[9]) == 161 && Dz(1, 1) == 3 && Dz(1, 13) == 1; }, 600000));
  m.Command1[1].Click();
  ASSERT_TRUE(RunToStop(60000));
  app_->Advance(5000);
  EXPECT_TRUE(app_->messages().empty()) << app_->messages().front().prompt;
  const double cut = Gave(0);
  ASSERT_GT(cut, 0.5);
  ASSERT_LT(cut, 10 - 0.1);
  EXPECT_NEAR(Recorded(1, 1, 10), cut, 0.05);
  EXPECT_NEAR(Gave(1), 0, 1e-9);

  m.Command1[8].Click();
  ASSERT_TRUE(RunToStop(900000));
  EXPECT_TRUE(app_->messages().empty()) << app_->messages().front().prompt;
  ExpectEveryLineDosedOnce();
}

// A job with a line whose code has no stock-solution bottle is not taken: the operator is told
// the job and its line, nothing of it is dosed, and the next job is dosed as usual; on both
// builds.
TEST_F(StationFaults, JobWithALineNoBottleCanDoseIsRefusedInWords) {
  for (auto build : {stockbuild::Build::kelvb, stockbuild::Build::kelv}) {
    SCOPED_TRACE(build == stockbuild::Build::kelv ? "kelv" : "kelvb");
    stockbuild::Set(build);
    EndProgram();
    serial::UnplugAll();
    const size_t before = app_->messages().size();
    const std::filesystem::path root = root_ / stockbuild::P().program;
    std::filesystem::create_directories(root);
    files::SetRoot(root);
    StartData();
    {
      files::RecordFile queue(W901::kMainQueue, 872);
      records::JobRecord job;
      ASSERT_TRUE(queue.Read(1, job.data()));
      job.SetComponentCode(2, "ZZ-NONE");
      ASSERT_TRUE(queue.Write(1, job.data()));
    }
    PlugController();
    QZKELVB& m = Open();
    VesselsAtStart();
    Dose(m);
    ASSERT_TRUE(RunToStop(900000));
    ASSERT_EQ(app_->messages().size(), before + 1);
    const std::string& said = app_->messages().back().prompt;
    EXPECT_NE(said.find("無母液瓶 K-0001"), std::string::npos) << said;
    EXPECT_NE(said.find("line 2 (ZZ-NONE)"), std::string::npos) << said;
    EXPECT_NEAR(Gave(0), 0, 1e-9);
    EXPECT_EQ(Recorded(1, 1, 10), 0);
    EXPECT_NEAR(Gave(2), 8, 0.05);
    EXPECT_NEAR(Recorded(2, 1, 8), Gave(2), 0.05);
  }
}

// K-0002 stands in a slot of station 1 when another job is written over its queue record (the
// hub asked to replace a job not yet dosed and was answered Yes): the slot drops K-0002 in
// words, nothing of the new job is dosed into that cup, and a job in another slot is dosed to
// its grams. Replaced before 計量 and while the station doses K-0001 in the slot before it.
TEST_F(StationFaults, SlotWhoseRecordWasReplacedIsDroppedInWords) {
  for (const bool midRun : {false, true}) {
    SCOPED_TRACE(midRun ? "replaced while K-0001 doses" : "replaced before 計量");
    QZKELVB& m = StartedAfresh();
    auto replace = [] {
      files::RecordFile queue(W901::kMainQueue, 872);
      records::JobRecord job;
      ASSERT_TRUE(queue.Read(2, job.data()));
      job.SetJobCode("K-0009");
      ASSERT_TRUE(queue.Write(2, job.data()));
    };
    if (midRun) {
      Dose(m);  // K-0001 into slot 1, K-0002 into slot 2
      ASSERT_EQ(m.Label2[1].Caption(), "K-0002");
      ASSERT_TRUE(StepUntil([] { return BetweenShots(161); }, 600000));
      replace();
    } else {
      m.Label11[1].Click();
      m.Command1[4].Click();
      ASSERT_EQ(m.Label2[0].Caption(), "K-0002");
      replace();
      m.Command1[8].Click();
    }
    ASSERT_TRUE(RunToStop(900000));
    EXPECT_TRUE(Told("工作槽已取消")) << (app_->messages().empty() ? "" : app_->messages().back().prompt);
    EXPECT_TRUE(Told("K-0002")) << (app_->messages().empty() ? "" : app_->messages().back().prompt);
    EXPECT_TRUE(Told("K-0009"));
    EXPECT_EQ(m.Label2[midRun ? 1 : 0].Caption(), "");
    EXPECT_NEAR(Gave(2), 0, 0.01);  // bottle 163: the line of record 2
    EXPECT_EQ(Recorded(2, 1, 8), 0);
    if (midRun) {
      EXPECT_NEAR(Gave(0), 10, 0.05);
      EXPECT_NEAR(Gave(1), 6, 0.05);
      EXPECT_NEAR(Recorded(1, 1, 10), Gave(0), 0.05);
      EXPECT_NEAR(Recorded(1, 2, 6), Gave(1), 0.05);
    }
    ResetMainScreen();
    serial::UnplugAll();
  }
}

// Two bottles swapped between seats by hand after the station has weighed both (K-0001 dosed
// from seats 1 and 2): the next job's line of seat 1 finds a bottle at the outlet that does not
// weigh what seat 1's bottle last weighed less what was drawn since. Nothing is drawn from it;
// the station stops in words naming the seat and both weights.
TEST_F(StationFaults, BottleSwappedByHandIsNotDrawnFrom) {
  QZKELVB* weighed = nullptr;
  double one = 0, two = 0;
  ASSERT_NO_FATAL_FAILURE(TwoSeatsWeighed(weighed, one, two));
  QZKELVB& m = *weighed;
  std::swap(model_->Vessel(1, 1), model_->Vessel(1, 2));
  m.Label4[5].Click();
  m.Command1[4].Click();  // the finished slots' labels emptied
  m.Label11[2].Click();
  m.Command1[4].Click();
  ASSERT_EQ(m.Label2[0].Caption(), "K-0003");
  m.Command1[8].Click();
  ExpectSwapRefused(two, one);
}

// The same swap made while the program is down: the program is ended once K-0001 and K-0002
// are dosed, bottles 161 and 162 change seats, and the next start refuses to draw from seat 1
// in the same words; nothing is drawn and K-0003 has received nothing.
TEST_F(StationFaults, BottleSwappedWhileTheProgramWasDownIsNotDrawnFrom) {
  QZKELVB* weighed = nullptr;
  double one = 0, two = 0;
  ASSERT_NO_FATAL_FAILURE(TwoSeatsWeighed(weighed, one, two));
  EndProgram();
  std::swap(model_->Vessel(1, 1), model_->Vessel(1, 2));
  QZKELVB& again = Open();
  ASSERT_NO_FATAL_FAILURE(LoadThirdJob(again));
  again.Command1[8].Click();
  ExpectSwapRefused(two, one);
}

// Killed (SIGKILL) between two shots of bottle 162 while it doses K-0003, its seat weighed
// before (by K-0001): the next process counts the cut dose from the balance and doses on from
// the same bottle, lighter now by what the cut dose drew, without taking it for another one.
// Every line of the three jobs is dosed once.
TEST_F(StationFaults, KillMidDoseOfAWeighedSeatDosesOnWithoutARefusal) {
  StartDataKeepingMachineState();
  std::vector<double> note;
  KilledChild(
      [&](std::vector<double>& out) {
        PlugController();
        QZKELVB& m = Open();
        VesselsAtStart();
        AddThirdJob();
        DoseFirstTwoJobs(m);
        if (HasFailure()) return 7;
        m.Label4[5].Click();
        m.Command1[4].Click();  // the finished slots' labels emptied
        LoadThirdJob(m);
        if (HasFailure()) return 7;
        m.Command1[8].Click();
        // Far enough into the dose that the bottle weighs well off what its seat weighed before.
        if (!StepUntil([] { return BetweenShots(162) && Dz(1, 19) > QZKELVB::kSeatWeightPlay + 0.5f; }, 600000)) return 3;
        m.Timer1_Timer();
        VesselsAndStart(out);
        return 0;
      },
      note);
  if (HasFatalFailure()) return;
  const std::array<double, 10> vessels = FromNote(note);
  ASSERT_GT(Recorded(3, 2, 6), QZKELVB::kSeatWeightPlay + 0.5);
  ASSERT_LT(Recorded(3, 2, 6), 6 - 0.1);
  PlugController();
  EXPECT_NEAR(model_->Vessel(1, 2), vessels[1], 1e-6);
  QZKELVB& m = Open();
  ASSERT_TRUE(RunUntil([] { return Tt(1, 1) == 0 && St(1, 1) == 0; }, 60000));
  ASSERT_NO_FATAL_FAILURE(LoadThirdJob(m));
  m.Command1[8].Click();
  ASSERT_TRUE(RunToStop(900000));
  EXPECT_TRUE(app_->messages().empty()) << app_->messages().front().prompt;
  EXPECT_NEAR(Recorded(3, 1, 10), 10, 0.05);
  EXPECT_NEAR(Recorded(3, 2, 6), 6, 0.05);
  EXPECT_NEAR(Gave(0), 20, 0.1);
  EXPECT_NEAR(Gave(1), 12, 0.1);
}

// The seat weights file cannot be written (a folder stands at its name): told once in words
// while the station doses to the end, tried again on the owed writes' schedule, and written
// once it can be; the words go then, and the next start takes the weights up.
TEST_F(StationFaults, SeatWeightsRefusedByTheDiskAreWrittenLater) {
  StartData();
  const std::filesystem::path file = files::Map(QZKELVB::kSeatsFile);
  std::filesystem::create_directories(file / "in the way");
  PlugController();
  QZKELVB& m = Open();
  VesselsAtStart();
  Dose(m);
  ASSERT_TRUE(RunToStop(900000));
  ExpectEveryLineDosedOnce();
  ASSERT_EQ(app_->messages().size(), 1u);
  EXPECT_NE(app_->messages().front().prompt.find("母液瓶重量未存"), std::string::npos) << app_->messages().front().prompt;
  EXPECT_NE(m.FaultState.Caption().find("母液瓶重量未存"), std::string::npos) << m.FaultState.Caption();
  std::filesystem::remove_all(file);
  ASSERT_TRUE(RunUntil([&] { return m.FaultState.Caption().empty(); }, 5000)) << m.FaultState.Caption();
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  QZKELVB& again = Restart();
  for (const Line& l : kLines)
    EXPECT_NEAR(again.SeatWeight[static_cast<size_t>(l.seat)], model_->Vessel(1, l.seat), 0.05) << l.seat;
}

// No seat weights kept (a fresh root), or a file of them that does not read: every seat is not
// known, the station doses at once, and the weights it weighed are what the next start takes up.
TEST_F(StationFaults, SeatWeightsNotKeptAreWeighedAfresh) {
  for (const char* kept : {"", "01000123.4567 garbled\r\n"}) {
    SCOPED_TRACE(kept);
    EndProgram();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    for (const char* f : {"c:\\roroza", "c:\\VESK09\\data", "c:\\VESKDAT", "c:\\veskexe\\data"}) files::MkDir(f);
    StartData();
    if (*kept) {
      ASSERT_TRUE(files::ReplaceAtomic(QZKELVB::kSeatsFile, kept));
    }
    PlugController();
    QZKELVB& m = Open();
    VesselsAtStart();
    for (int seat = 1; seat <= 16; ++seat) EXPECT_EQ(m.SeatWeight[static_cast<size_t>(seat)], 0) << seat;
    ASSERT_NO_FATAL_FAILURE(DoseToTheEnd(m));
    QZKELVB& again = Restart();
    for (const Line& l : kLines)
      EXPECT_NEAR(again.SeatWeight[static_cast<size_t>(l.seat)], model_->Vessel(1, l.seat), 0.05) << l.seat;
    ResetMainScreen();
    serial::UnplugAll();
  }
}
