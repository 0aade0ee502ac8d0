// The production machine after faults, through its own cycle on the simulated machine: a
// controller that stops answering while a row is metering, a queue file that cannot be
// written, a metering that ends short of its target.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <tuple>

#include "prod_fixture.h"
#include "platform/files/testing/fulldisk.h"
#include "production/QZAD5X4.h"
#include "production/recipestandin.h"
#include "tools/prepare/stations.h"

using prodtables::T;

namespace {

const std::string kMonth = "202403";

// The start data's machine with recipe 1 of the month put on position 8 (three rows of group
// 1), the delivery screen ready to serve it.
class Faults : public Production {
 protected:
  void SetUp() override {
    Production::SetUp();
    std::vector<std::string> added;
    ASSERT_TRUE(prepare::AddLundrStartData(added));
    Plug();
    model_->SetWeight(3, 150000);
    model_->SetWeight(5, 150000);
    StartProgram();
    PutJob(8);
  }
  virtual void Plug() { PlugController(1); }
  // The program's start on the machine as it stands: the operator switches the water supply
  // on and releases the pause.
  void StartProgram() {
    QZAD5X2& main = lundr::MainScreen();
    main.Show();
    app_->Advance(500);
    main.Label19[5].Click();
    app_->OnNextModal([](forms::Form&) { noyesbox::Box().Command1[2].Click(); });
    main.Label19[7].Click();
    ASSERT_EQ(T().PauseState, 0);
  }
  // The program killed: everything it held in memory is gone, its files and the machine stay.
  void KillProgram() {
    lundr::ResetMainScreen();
    lundr::ResetLink();
    lundr::ResetRecipeEntryStandIn();
    ForgetProgramMemory();
    vbdat::Reset();
    vbdat::G().TextStoreFolder = "D:\\QZ2013\\vbpp\\";
  }
  // A recipe of the month (row `recipe`, three or four rows of group 1) handed over and put on
  // position p.
  void PutJob(int16_t p, int recipe = 1) {
    QZAD5X2& main = lundr::MainScreen();
    int32_t before = 0;
    int16_t error = 0;
    newpp::JobFile(0, before, p, error);
    main.Command1[5].Click();
    RecipeStandIn& entry = lundr::RecipeEntryStandIn();
    entry.Text1[0].SetText(kMonth);
    entry.Text1[1].SetText(std::to_string(recipe));
    entry.Command1[1].Click();
    app_->Advance(100);
    main.Command1[12].Click();
    main.Label17[p - 1].Click();
    int32_t jobs = 0;
    newpp::JobFile(11, jobs, p, error);
    ASSERT_EQ(jobs, before + 1) << "no job was put on position " << p;
    ASSERT_EQ(newpp::G().JobRow.State(), 1);
  }

  // What the simulated balances took through each metering valve (its station's row), and the
  // deliveries of buckets.
  struct Run {
    std::array<double, 13> taken{};  // by metering output
    int deliveries = 0;
    bool finished = false;
  };
  // Runs the machine for at most `ms`, calling `each` every 100 ms; stops once the job is
  // finished and the screen is back at its first step.
  Run Serve(double ms, const std::function<void(double)>& each = nullptr, int16_t position = 8) {
    Run run;
    serving_ = &run;
    QZAD5X4& s = lundr::DeliveryScreen();
    std::array<double, 3> last{0, model_->Weight(1), model_->Weight(2)};
    int open = 0;  // the valve that poured last
    bool delivering = false;
    int16_t error = 0;
    int32_t jobs = 0;
    for (double at = 0; at < ms; at += 100) {
      app_->Advance(100);
      if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && !noyesbox::Box().Visible()) noyesbox::Box().Unload();
      // A valve pours into the bucket of the station axis 1 stands at.
      int now = 0;
      for (int k = 1; k <= 12; ++k)
        if (model_->OutputOn('A', k)) now = k;
      const int into = model_->Station();
      for (int b = 1; b <= 2; ++b) {
        const double w = model_->Weight(b), gain = w - last[static_cast<size_t>(b)];
        const int valve = now > 0 ? now : open;
        if (b == into && gain > 0 && valve > 0) run.taken[static_cast<size_t>(valve)] += gain;
        last[static_cast<size_t>(b)] = w;
      }
      open = now;
      if (each) each(at);
      if (stop_) {
        stop_ = false;
        break;
      }
      const bool d = T().DeliveryBlock[0] > 0 && T().DeliveryBlock[4] == 7;
      if (d && !delivering) ++run.deliveries;
      delivering = d;
      newpp::JobFile(11, jobs, position, error);
      if (s.SequenceState[0] == 1 && newpp::G().JobRow.State() == 2) {
        run.finished = true;
        break;
      }
    }
    return run;
  }
  Run* serving_ = nullptr;  // the run Serve keeps, for its `each`
  bool stop_ = false;       // set by an `each`: Serve returns after it
  prodrecords::DeliveryQueueRecord Record() {
    int32_t rows = 0;
    int16_t error = 0;
    newpp::DeliveryQueueFile(11, rows, 8, 1, error);
    return newpp::G().QueueRow;
  }
};

// The controller stops answering for 25 s while the first row meters: the row's weight is
// what the balance shows once the line is back and the balance settled, the metering goes on
// to its target from there, and the job is delivered once with every row as the balance took it.
TEST_F(Faults, AControllerOutageWhileMeteringRecordsWhatTheBalanceTook) {
  double silentFrom = -1;
  bool outage = false;
  const Run run = Serve(900000, [&](double at) {
    const float* m = &T().MeteringBlocks[0];
    const int b = static_cast<int>(T().DeliveryBlock[16]);
    if (b >= 1) m = &T().MeteringBlocks[static_cast<size_t>(20 * (b - 1))];
    if (!outage && m[1] > 0 && m[20] > 50) {
      outage = true;
      silentFrom = at;
      sim_->SetFault(controllersim::Fault::Silent);
    }
    if (silentFrom >= 0 && at - silentFrom >= 25000) {
      sim_->SetFault(controllersim::Fault::None);
      silentFrom = -1;
    }
  });
  ASSERT_TRUE(outage);
  ASSERT_TRUE(run.finished) << noyesbox::MessageBoxString();
  const auto q = Record();
  const float a = T().DeliverySettings[8], r = T().DeliverySettings[9];
  for (int k = 1; k <= 12; ++k) {
    if (q.Station(k) <= 0) continue;
    EXPECT_NEAR(q.Actual(k), run.taken[static_cast<size_t>(q.Station(k))], 0.5) << "row " << k;
    EXPECT_FALSE(newpp::RowPending(q.Target(k), q.Actual(k), a, r)) << "row " << k << " " << q.Actual(k);
  }
  EXPECT_EQ(q.StartTime(), 0);
}

// The water a job takes from tank 1 is recorded whole when the program is killed in the middle of
// the job: while a later row meters (the next start meters the job on into its bucket) and four
// seconds into the delivery of its bucket once its record is complete (the next start delivers
// the held bucket).
// Either way the queue record and the job's total hold what an undisturbed job takes.
TEST_F(Faults, TheWaterOfAJobKilledMidwayIsRecordedWhole) {
  const Run first = Serve(900000);
  ASSERT_TRUE(first.finished);
  const float undisturbed = Record().TankWater();
  ASSERT_GT(undisturbed, 50);
  int recipe = 1;
  for (const char* moment : {"metering", "delivering"}) {
    SCOPED_TRACE(moment);
    model_->SetWeight(3, 150000);
    PutJob(8, ++recipe);
    int meterings = 0;
    bool wasMetering = false, killed = false;
    double deliveringSince = -1;
    Serve(900000, [&](double at) {
      const auto& d = T().DeliveryBlock;
      const int b = static_cast<int>(d[16]);
      const bool metering = (b == 1 || b == 2) && T().MeteringBlocks[static_cast<size_t>(20 * (b - 1) + 1)] > 0;
      if (metering && !wasMetering) ++meterings;
      wasMetering = metering;
      // The delivery of the job's complete bucket (its record complete).
      const bool delivering = d[0] > 0 && d[4] == 7 && Record().StartTime() == 0;
      if (delivering && deliveringSince < 0) deliveringSince = at;
      const bool now = std::string(moment) == "metering"
                           ? metering && meterings == 2 && T().MeteringBlocks[static_cast<size_t>(20 * (b - 1) + 20)] > 50
                           : delivering && at - deliveringSince >= 4000;
      if (!now) return;
      killed = true;
      stop_ = true;
    });
    ASSERT_TRUE(killed);
    KillProgram();
    StartProgram();
    // The next start asks after the bucket it finds holding the job: Yes delivers it. The job
    // is done once its record is complete and its bucket emptied.
    auto yes = [&] {
      if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && noyesbox::Box().Visible() &&
          noyesbox::MessageBoxString().find("not delivered") != std::string::npos)
        noyesbox::Box().Command1[2].Click();
    };
    const Run run = Serve(900000, [&](double) { yes(); });
    for (int i = 0; i < 3000 && (model_->Weight(1) > 100 || model_->Weight(2) > 100 || T().DeliveryBlock[0] > 0 ||
                                 lundr::DeliveryScreen().FollowUpState[0] > 0);
         ++i) {
      app_->Advance(100);
      yes();
    }
    EXPECT_LT(model_->Weight(1), 100);
    EXPECT_LT(model_->Weight(2), 100);
    ASSERT_TRUE(killed);
    std::string told;
    {
      int32_t jobs = 0;
      int16_t e = 0;
      newpp::JobFile(0, jobs, 8, e);
      for (int32_t j = 1; j <= jobs; ++j) {
        int32_t r = j;
        newpp::JobFile(1, r, 8, e);
        told += "\n  job " + std::to_string(j) + " state " + std::to_string(newpp::G().JobRow.State());
      }
      int32_t qr = 0;
      newpp::DeliveryQueueFile(0, qr, 8, 1, e);
      told += "\n  queue rows " + std::to_string(qr);
    }
    for (const auto& m : app_->messages()) told += "\n  " + m.prompt;
    ASSERT_TRUE(run.finished) << noyesbox::MessageBoxString() << ", step " << lundr::DeliveryScreen().SequenceState[0]
                              << " pause " << T().PauseState << " held " << lundr::DeliveryScreen().SequenceState[12]
                              << " notice " << notice::Text() << " start " << Record().StartTime() << " rows "
                              << Record().Actual(1) << "/" << Record().Target(1) << " " << Record().Actual(2) << "/"
                              << Record().Target(2) << " " << Record().Actual(3) << "/" << Record().Target(3) << told;
    const auto q = Record();
    EXPECT_EQ(q.StartTime(), 0);
    EXPECT_NEAR(q.TankWater(), undisturbed, 0.1f * undisturbed);
    int32_t jobs = 0;
    int16_t error = 0;
    newpp::JobFile(11, jobs, 8, error);
    EXPECT_NEAR(newpp::G().JobRow.Total(), q.TankWater(), 0.1f);
  }
}

}  // namespace

namespace {

bool LongRun() {
  const char* v = std::getenv("DYELAB_LONG_TESTS");
  return v && *v && std::string(v) != "0";
}

// A working day of the machine with faults: jobs on positions 8 to 15, the program killed and
// started again while a row meters and once four seconds into the delivery of a complete job's
// bucket (the next start delivers it on the operator's Yes), the controller silent for 25 s while a row meters, the
// disk full for 30 s when a portion's weight is to be written. At the end every row's recorded
// weight is what the simulated balance took for it, and no job's bucket was delivered twice.
// A finished position takes a second job once its first is done; a recipe whose rows were all
// metered is not put on again, so a second round puts the month's other recipes on.
// DYELAB_LONG_TESTS=1 runs a job on each of the eight positions and a second one on positions
// 8 and 9 (ten jobs); the suite runs positions 8 and 9 and a second job on 8.
TEST_F(Faults, ADayOfJobsWithKillsAnOutageAndAFullDisk) {
  // (position, round): the rounds' jobs; the recipe of a second round's job.
  std::vector<std::pair<int16_t, int>> plan;
  std::map<std::pair<int, int>, int> recipeOf;
  for (int16_t p = 8; p <= (LongRun() ? 15 : 9); ++p) plan.push_back({p, 1});
  for (int16_t p = 8; p <= (LongRun() ? 9 : 8); ++p) {
    plan.push_back({p, 2});
    recipeOf[{p, 2}] = p - 6;  // recipes 2 and 3
  }
  std::map<int, int> round;  // position -> the round of the job on it now
  for (const auto& [p, r] : plan)
    if (r == 1) {
      if (p != 8) PutJob(p);  // the fixture put position 8's job on already
      round[p] = 1;
    }
  std::map<std::pair<int, int>, prodrecords::ProductionJobRecord> finished;
  std::mt19937 rng(4711);
  // (position, round, station) -> grams the balance took; (position, round) -> deliveries.
  std::map<std::tuple<int, int, int>, double> taken;
  std::map<std::pair<int, int>, int> deliveries;
  std::array<double, 3> last{0, model_->Weight(1), model_->Weight(2)};
  int lastServed = 0;
  int open = 0, kills = 0, outages = 0, fullDisks = 0, meterings = 0;
  bool wasMetering = false, delivering = false, toldFull = false;
  int deliveryKills = 0, takenUp = 0;
  double deliveringSince = 0;
  std::pair<int, int> cutJob{0, 0};
  double silentUntil = -1, fullUntil = -1;
  struct rlimit roomy {};
  ::getrlimit(RLIMIT_FSIZE, &roomy);
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  // Notes the jobs finished and puts the second rounds on; true when every job is done.
  auto roundOf = [&](int p) {
    const auto it = round.find(p);
    return it == round.end() ? 0 : it->second;
  };
  auto done = [&] {
    for (auto& [p, r] : round) {
      if (p < 1 || finished.count({p, r})) continue;
      int32_t rows = 0;
      int16_t error = 0;
      newpp::JobFile(11, rows, static_cast<int16_t>(p), error);
      if (newpp::G().JobRow.State() != 2) continue;
      finished[{p, r}] = newpp::G().JobRow;
      if (std::find(plan.begin(), plan.end(), std::make_pair(static_cast<int16_t>(p), r + 1)) != plan.end()) {
        PutJob(static_cast<int16_t>(p), recipeOf[{p, r + 1}]);
        ++r;
      }
    }
    return finished.size() == plan.size();
  };
  double at = 0;
  for (; at < 3600000 && !(lundr::DeliveryScreen().SequenceState[0] == 1 && done()); at += 100) {
    app_->Advance(100);
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && !noyesbox::Box().Visible()) noyesbox::Box().Unload();
    // The bucket a killed program left undelivered is delivered on the operator's Yes.
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded() &&
        noyesbox::MessageBoxString().find("not delivered") != std::string::npos) {
      ++takenUp;
      noyesbox::Box().Command1[2].Click();
    }
    QZAD5X4& s = lundr::DeliveryScreen();
    // A fresh start serves no position until it has chosen one: what the valve of the killed
    // program poured meanwhile is the position's it was serving.
    if (s.SequenceState[1] > 0) lastServed = static_cast<int>(s.SequenceState[1]);
    const int served = lastServed;
    int now = 0;
    for (int k = 1; k <= 12; ++k)
      if (model_->OutputOn('A', k)) now = k;
    const int into = model_->Station();
    for (int b = 1; b <= 2; ++b) {
      const double w = model_->Weight(b), gain = w - last[static_cast<size_t>(b)];
      const int valve = now > 0 ? now : open;
      if (b == into && gain > 0 && valve > 0) taken[{served, roundOf(served), valve}] += gain;
      last[static_cast<size_t>(b)] = w;
    }
    open = now;
    const bool d = T().DeliveryBlock[0] > 0 && T().DeliveryBlock[4] == 7;
    if (d && !delivering) {
      const int p = static_cast<int>(T().DeliveryBlock[11]);
      // The delivery a kill cut short is given again for the job it carried (the position may
      // hold the next round's job by then).
      if (cutJob.first == p) {
        ++deliveries[cutJob];
        cutJob = {0, 0};
      } else {
        ++deliveries[{p, roundOf(p)}];
      }
      deliveringSince = at;
    }
    delivering = d;
    // Killed once four seconds into the delivery of a job whose record is complete: the cut
    // delivery was not given, the next start gives it.
    if (d && deliveryKills == 0 && at - deliveringSince >= 4000) {
      const int p = static_cast<int>(T().DeliveryBlock[11]);
      int32_t qrows = 0;
      int16_t qerror = 0;
      newpp::DeliveryQueueFile(11, qrows, static_cast<int16_t>(p), 1, qerror);
      if (qerror == 0 && qrows > 0 && newpp::G().QueueRow.StartTime() == 0) {
        ++deliveryKills;
        cutJob = {p, roundOf(p)};
        --deliveries[cutJob];
        KillProgram();
        StartProgram();
        delivering = wasMetering = false;
        continue;
      }
    }
    // The faults, each on its own metering.
    const int b = static_cast<int>(T().DeliveryBlock[16]);
    const bool metering = (b == 1 || b == 2) && T().MeteringBlocks[static_cast<size_t>(20 * (b - 1) + 1)] > 0;
    if (metering && !wasMetering) ++meterings;
    wasMetering = metering;
    if (silentUntil >= 0 && at >= silentUntil) {
      sim_->SetFault(controllersim::Fault::None);
      silentUntil = -1;
    }
    if (notice::Shown() && notice::Text().find("cannot be written") != std::string::npos) {
      toldFull = true;
      notice::Box().Command1.Click();
    }
    if (fullUntil >= 0 && at >= fullUntil) {
      ::setrlimit(RLIMIT_FSIZE, &roomy);
      fullUntil = -1;
    }
    if (!metering || silentUntil >= 0 || fullUntil >= 0) continue;
    const float part = T().MeteringBlocks[static_cast<size_t>(20 * (b - 1) + 20)];
    if (outages == 0 && meterings == 2 && part > 50) {
      ++outages;
      sim_->SetFault(controllersim::Fault::Silent);
      silentUntil = at + 25000;
    } else if (fullDisks == 0 && meterings >= 4 && part > 0.95f * T().MeteringBlocks[static_cast<size_t>(20 * (b - 1) + 11)]) {
      ++fullDisks;
      struct rlimit none = roomy;
      none.rlim_cur = 0;
      ::setrlimit(RLIMIT_FSIZE, &none);
      fullUntil = at + 30000;
    } else if (kills < (LongRun() ? 3 : 1) && meterings == 6 + 3 * kills && part > 100 &&
               std::uniform_int_distribution<int>(0, 9)(rng) == 0) {
      ++kills;
      KillProgram();
      StartProgram();
      wasMetering = false;
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &roomy);
  std::signal(SIGXFSZ, oldSignal);
  std::string told;
  for (const auto& m : app_->messages()) told += "\n  " + m.prompt;
  ASSERT_TRUE(done()) << "not every job was finished after " << at / 1000 << " s: " << finished.size() << " of "
                      << plan.size() << ", step " << lundr::DeliveryScreen().SequenceState[0] << " at position "
                      << lundr::DeliveryScreen().SequenceState[1] << ", paused " << lundr::DeliveryScreen().SequenceState[12]
                      << ", pause " << T().PauseState << ", kills " << kills << ", outages " << outages << ", full disks "
                      << fullDisks << ", last question " << noyesbox::MessageBoxString() << ", messages:" << told;
  EXPECT_EQ(outages, 1);
  EXPECT_EQ(fullDisks, 1);
  EXPECT_EQ(deliveryKills, 1);
  EXPECT_EQ(takenUp, deliveryKills) << "the undelivered bucket was not named at the next start";
  // Every bucket was emptied.
  EXPECT_LT(model_->Weight(1), 100);
  EXPECT_LT(model_->Weight(2), 100);
  EXPECT_TRUE(toldFull) << "the full disk met no write";
  const float a = T().DeliverySettings[8], r2 = T().DeliverySettings[9];
  int rows = 0;
  for (const auto& [p, r] : plan) {
    const auto& job = finished[{p, r}];
    for (int k = 1; k <= 12; ++k) {
      if (job.Station(k) <= 0) continue;
      ++rows;
      EXPECT_NEAR(job.Actual(k), (taken[{p, r, job.Station(k)}]), 0.5) << "position " << p << " round " << r << " row " << k;
      EXPECT_FALSE(newpp::RowPending(job.Target(k), job.Actual(k), a, r2)) << "position " << p << " row " << k;
    }
    EXPECT_EQ((deliveries[{p, r}]), 1) << "position " << p << " round " << r;
  }
  std::printf("lundr day: %d jobs, %d rows, %d meterings, %d kills while metering, %d kill mid-delivery (its bucket "
              "named and delivered at the next start: %d), %d outage of 25 s, %d full disk of 30 s, %.0f s of machine "
              "time; every row's weight as the balance took it, every bucket delivered once, buckets at the end %.0f g "
              "and %.0f g\n",
              static_cast<int>(plan.size()), rows, meterings, kills, deliveryKills, takenUp, outages, fullDisks, at / 1000,
              model_->Weight(1), model_->Weight(2));
}

}  // namespace

namespace {

// COM 1 wired to whichever simulated controller runs now; none while it is restarting.
class Wire : public serial::Device {
 public:
  controllersim::Simulator* sim = nullptr;
  int Open(const serial::LineSettings&, bool, bool) override { return 0; }
  void Close() override {}
  bool Write(std::string_view bytes) override {
    if (sim) sim->Receive(bytes);
    return true;
  }
  bool Read(std::string& append) override {
    if (sim) append += sim->TakeOutput();
    return true;
  }
  // The simulated controllers answer at once: no wire time on this line.
  bool Timed() const override { return sim && sim->CharSecondsOfLine() > 0; }
};

// The machine's controller as a program of its own that keeps the machine in a state file: a
// restart loses its registers (the homing it was told of among them), not where the axes stand
// or what the balances hold.
class ControllerRestarts : public Faults {
 protected:
  void Plug() override {
    // The questions' catalogue texts name their records, so that the test tells them apart.
    for (int16_t n : {1121, 1122, 1123, 1124, 1130, 1131, 1138, 1139, 1143, 1144, 1145, 1996}) {
      vbdat::G().CurrentMessage = records::MessageRecord();
      vbdat::G().CurrentMessage.SetText80("Q" + std::to_string(n));
      int16_t mode = 2, record = n, set = 0;
      ASSERT_TRUE(vbdat::TextStoreFile(mode, record, set));
    }
    settings_.stateFile = (root_ / "machine.txt").string();
    wire_ = std::make_shared<Wire>();
    Make();
    serial::Plug(1, wire_);
  }
  void Make() {
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    model_ = std::make_unique<controllersim::ProductionModel>(*sim_, settings_);
    sim_->SetModel(model_.get());
    wire_->sim = sim_.get();
  }
  // The controller's process ends; `gap` ms later it is started again.
  void Restart(double gap) {
    wire_->sim = nullptr;
    model_.reset();
    sim_.reset();
    app_->Advance(gap);
    Make();
  }
  controllersim::ProductionModel::Settings settings_;
  std::shared_ptr<Wire> wire_;
};

// The controller restarted twice while the job is served, before its meterings and after them:
// the program asks after axis 4 standing away from its origin at most once a restart (a move the
// restart cut may also be asked about), goes on, and the job is delivered once with every row
// as the balance took it.
TEST_F(ControllerRestarts, TheAxis4QuestionComesAtMostOnceARestart) {
  std::vector<std::string> asked;
  const size_t shownBefore = app_->modalsShown().size();
  int restarts = 0;
  double closedSince = -1;
  int meterings = 0;
  bool wasMetering = false;
  const Run run = Serve(900000, [&](double at) {
    if (app_->modalsShown().size() > shownBefore + asked.size()) asked.push_back(noyesbox::MessageBoxString());
    const int b = static_cast<int>(T().DeliveryBlock[16]);
    const bool metering = (b == 1 || b == 2) && T().MeteringBlocks[static_cast<size_t>(20 * (b - 1) + 1)] > 0;
    if (metering && !wasMetering) ++meterings;
    wasMetering = metering;
    bool open = false;
    for (int k = 1; k <= 12; ++k) open = open || model_->OutputOn('A', k);
    if (open || metering) {
      closedSince = -1;
      return;
    }
    if (closedSince < 0) closedSince = at;
    // Once while the head runs to the position, once after the meterings (the delivery).
    const bool due = restarts == 0 ? meterings == 0 && at >= 3000 : meterings >= 1 && at - closedSince >= 1000;
    if (restarts < 2 && due) {
      ++restarts;
      Restart(3000);
      closedSince = -1;
    }
  });
  std::string questions;
  for (const auto& q : asked) questions += "\n  " + q;
  ASSERT_EQ(restarts, 2);
  ASSERT_TRUE(run.finished) << noyesbox::MessageBoxString() << questions;
  // The questions after axis 4 standing away from its origin.
  const auto axis4 = std::count_if(asked.begin(), asked.end(), [](const std::string& q) {
    return q.find("Q1122") != std::string::npos || q.find("Q1124") != std::string::npos;
  });
  EXPECT_LE(axis4, restarts) << questions;
  EXPECT_EQ(run.deliveries, 1);
  const auto q = Record();
  for (int k = 1; k <= 12; ++k) {
    if (q.Station(k) <= 0) continue;
    EXPECT_NEAR(q.Actual(k), run.taken[static_cast<size_t>(q.Station(k))], 0.5) << "row " << k;
  }
}

}  // namespace

namespace {

// The program killed for real: a child process serves the job on position 8 until a row is
// metering or the bucket is being delivered and is killed there (SIGKILL: nothing of it is
// closed or flushed). Its simulated controller ends with it; the machine stays as it stood (its
// state file, the balances as the child's simulator had them). The program is then started
// again in this process on the files the child left: every row's recorded weight is what the
// balance took in both lives, and the bucket is delivered once.
TEST_F(ControllerRestarts, AKilledProcessIsTakenUpByTheNextStart) {
  enum class At { Metering, Delivery };
  for (const At at : {At::Metering, At::Delivery}) {
    SCOPED_TRACE(at == At::Metering ? "killed while a row meters" : "killed while the bucket is delivered");
    if (at == At::Delivery) {
      // A fresh job on a fresh position for the second case.
      PutJob(9, 2);
    }
    const int16_t position = at == At::Metering ? 8 : 9;
    const std::filesystem::path snapshot = root_ / ("killed" + std::to_string(position) + ".txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Serve(900000, [&](double) {
        const Run& run = *serving_;
        const int b = static_cast<int>(T().DeliveryBlock[16]);
        bool due = false;
        if (at == At::Metering) {
          const bool metering = (b == 1 || b == 2) && T().MeteringBlocks[static_cast<size_t>(20 * (b - 1) + 1)] > 0;
          due = metering && T().MeteringBlocks[static_cast<size_t>(20 * (b - 1) + 20)] > 100;
        } else {
          due = T().DeliveryBlock[0] > 0 && T().DeliveryBlock[4] == 7;
        }
        if (!due || lundr::DeliveryScreen().SequenceState[1] != position) return;
        std::FILE* f = std::fopen(snapshot.c_str(), "w");
        if (!f) ::_exit(3);
        for (int b2 = 1; b2 <= 5; ++b2) std::fprintf(f, "%.6f\n", model_->Weight(b2));
        for (int k = 1; k <= 12; ++k) std::fprintf(f, "%.6f\n", run.taken[static_cast<size_t>(k)]);
        // The delivery under way counts as given.
        std::fprintf(f, "%d\n", run.deliveries + (at == At::Delivery ? 1 : 0));
        std::fclose(f);
        ::raise(SIGKILL);
      }, position);
      ::_exit(4);  // served to the end without meeting the moment
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended with " << status;
    std::array<double, 6> weights{};
    std::array<double, 13> before{};
    int delivered = 0;
    {
      std::FILE* f = std::fopen(snapshot.c_str(), "r");
      ASSERT_NE(f, nullptr);
      for (int b = 1; b <= 5; ++b) ASSERT_EQ(std::fscanf(f, "%lf", &weights[static_cast<size_t>(b)]), 1);
      for (int k = 1; k <= 12; ++k) ASSERT_EQ(std::fscanf(f, "%lf", &before[static_cast<size_t>(k)]), 1);
      ASSERT_EQ(std::fscanf(f, "%d", &delivered), 1);
      std::fclose(f);
    }
    // This process forgets what it held of the program before the child was made and starts
    // it afresh, with a controller started again on the machine as the child left it.
    KillProgram();
    wire_->sim = nullptr;
    model_.reset();
    sim_.reset();
    Make();
    for (int b = 1; b <= 5; ++b) model_->SetWeight(b, weights[static_cast<size_t>(b)]);
    StartProgram();
    const Run run = Serve(900000, nullptr, position);
    ASSERT_TRUE(run.finished) << noyesbox::MessageBoxString();
    EXPECT_EQ(delivered + run.deliveries, 1);
    int32_t rows = 0;
    int16_t error = 0;
    newpp::DeliveryQueueFile(11, rows, position, 1, error);
    const auto q = newpp::G().QueueRow;
    int checked = 0;
    for (int k = 1; k <= 12; ++k) {
      if (q.Station(k) <= 0) continue;
      const size_t v = static_cast<size_t>(q.Station(k));
      EXPECT_NEAR(q.Actual(k), before[v] + run.taken[v], 0.5) << "row " << k;
      EXPECT_FALSE(newpp::RowPending(q.Target(k), q.Actual(k), T().DeliverySettings[8], T().DeliverySettings[9]))
          << "row " << k;
      ++checked;
    }
    EXPECT_GE(checked, 3);
    EXPECT_EQ(q.StartTime(), 0);
  }
}

}  // namespace

namespace {

// The program killed for real four seconds after the last portion of position 8's job was
// written (its queue record complete, the bucket full and on its way to the delivery), with
// the job of position 9 waiting. The next start names position 8's bucket and, on Yes,
// delivers it to position 8 before anything meters into it; position 9's job is then served
// as usual, and at the end both buckets are empty and neither question of a full bucket nor
// the pre-homing alarm came back again and again.
TEST_F(ControllerRestarts, AKillMidDeliveryHasTheBucketDeliveredBeforeTheNextJob) {
  PutJob(9, 2);
  const std::filesystem::path snapshot = root_ / "killed-delivery.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    double completeAt = -1;
    Serve(900000, [&](double at) {
      if (completeAt < 0 && Record().StartTime() == 0) completeAt = at;
      if (completeAt < 0 || at - completeAt < 4000) return;
      std::FILE* f = std::fopen(snapshot.c_str(), "w");
      if (!f) ::_exit(3);
      for (int b = 1; b <= 5; ++b) std::fprintf(f, "%.6f\n", model_->Weight(b));
      std::fclose(f);
      ::raise(SIGKILL);
    });
    ::_exit(4);  // served to the end without meeting the moment
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended with " << status;
  std::array<double, 6> weights{};
  {
    std::FILE* f = std::fopen(snapshot.c_str(), "r");
    ASSERT_NE(f, nullptr);
    for (int b = 1; b <= 5; ++b) ASSERT_EQ(std::fscanf(f, "%lf", &weights[static_cast<size_t>(b)]), 1);
    std::fclose(f);
  }
  ASSERT_EQ(Record().StartTime(), 0) << "position 8's record is complete";
  const int full = weights[1] > weights[2] ? 1 : 2;
  ASSERT_GT(weights[static_cast<size_t>(full)], 500) << "the bucket was not delivered yet";

  KillProgram();
  wire_->sim = nullptr;
  model_.reset();
  sim_.reset();
  Make();
  for (int b = 1; b <= 5; ++b) model_->SetWeight(b, weights[static_cast<size_t>(b)]);
  // Every question is noted; the one after the undelivered bucket, which stands without
  // holding the machine, is answered Yes.
  std::vector<std::string> asked;
  int scripted = 0, modal = 0;
  auto script = [&] {
    ++scripted;
    app_->OnNextModal([&](forms::Form&) {
      ++modal;
      asked.push_back(noyesbox::MessageBoxString());
    });
  };
  const size_t messagesBefore = app_->messages().size();
  StartProgram();
  script();
  std::vector<std::string> events;  // "deliver P" / "meter P", in order, after the start
  bool delivering = false, wasMetering = false;
  double bucketAtFirstMetering = -1;
  const Run run = Serve(900000, [&](double) {
    if (modal >= scripted) script();
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && noyesbox::Box().Visible() &&
        noyesbox::MessageBoxString().find("not delivered") != std::string::npos) {
      asked.push_back(noyesbox::MessageBoxString());
      noyesbox::Box().Command1[2].Click();
    }
    const auto& d = T().DeliveryBlock;
    const bool dd = d[0] > 0 && d[4] == 7;
    if (dd && !delivering) events.push_back("deliver " + std::to_string(static_cast<int>(d[11])));
    delivering = dd;
    const int b = static_cast<int>(d[16]);
    const bool metering = (b == 1 || b == 2) && T().MeteringBlocks[static_cast<size_t>(20 * (b - 1) + 1)] > 0;
    if (metering && !wasMetering) {
      events.push_back("meter " + std::to_string(static_cast<int>(lundr::DeliveryScreen().SequenceState[1])));
      if (bucketAtFirstMetering < 0) bucketAtFirstMetering = model_->Weight(full);
    }
    wasMetering = metering;
  }, 9);
  std::string questions, order;
  for (const auto& q : asked) questions += "\n  " + q;
  for (const auto& e : events) order += " " + e;
  ASSERT_TRUE(run.finished) << noyesbox::MessageBoxString() << questions << "\nevents:" << order;
  // The bucket was named with its position, and delivered there before any metering.
  ASSERT_FALSE(asked.empty());
  EXPECT_NE(asked.front().find("position 8"), std::string::npos) << questions;
  ASSERT_GE(events.size(), 2u) << order;
  EXPECT_EQ(events.front(), "deliver 8") << order;
  EXPECT_LT(bucketAtFirstMetering, 100) << "metered on top of the undelivered bucket:" << order;
  EXPECT_EQ(std::count(events.begin(), events.end(), "deliver 8"), 1) << order;
  for (const auto& q : asked) EXPECT_EQ(q.find("Q1143"), std::string::npos) << "a full bucket was asked about:" << questions;
  // Both buckets are empty at the end.
  EXPECT_LT(model_->Weight(1), 100);
  EXPECT_LT(model_->Weight(2), 100);
  // Position 9's job is recorded as its balance took it.
  int32_t rows = 0;
  int16_t error = 0;
  newpp::DeliveryQueueFile(11, rows, 9, 1, error);
  const auto q = newpp::G().QueueRow;
  for (int k = 1; k <= 12; ++k) {
    if (q.Station(k) <= 0) continue;
    EXPECT_NEAR(q.Actual(k), run.taken[static_cast<size_t>(q.Station(k))], 0.5) << "row " << k;
  }
  int alarms = 0;
  for (size_t i = messagesBefore; i < app_->messages().size(); ++i)
    alarms += app_->messages()[i].prompt.rfind("2166", 0) == 0 ? 1 : 0;
  EXPECT_LE(alarms, 1);
}

}  // namespace

namespace {

// The disk full when the first portion's weight is to be written, and the notice of it left
// standing: the machine cycle goes on talking to the controller while it stands, the fault is in
// the status lines, the write is made again every second and succeeds (before OK) once the disk
// has room, and the job then ends as usual: no question after axis 4, no short row, one delivery.
TEST_F(ControllerRestarts, ARefusedQueueWriteHoldsNothingWhileItsNoticeStands) {
  std::unique_ptr<files::testing::FullDisk> disk;
  bool held = false;
  size_t requestsWhileOpen = 0;
  bool writtenWhileOpen = false, shownWhileFull = false, clearedAfter = false;
  auto sum = [&] {
    const auto q = Record();
    float a = 0;
    for (int k = 1; k <= 12; ++k) a += q.Station(k) > 0 ? q.Actual(k) : 0;
    return a;
  };
  // The box stands 8 s: the disk is full for the first 5 of them.
  auto holdOpen = [&] {
    held = true;
    QZAD5X4& s = lundr::DeliveryScreen();
    shownWhileFull = s.StatusLabel.Visible() && s.StatusLabel.Caption().find("cannot be written") != std::string::npos &&
                     lundr::MainScreen().LineLabel.Caption().find("cannot be written") != std::string::npos;
    const size_t before = sim_->Requests().size();
    app_->Advance(5000);
    disk.reset();
    app_->Advance(3000);
    requestsWhileOpen = sim_->Requests().size() - before;
    writtenWhileOpen = sum() > 0;
    clearedAfter = !s.StatusLabel.Visible() && lundr::MainScreen().LineLabel.Caption().empty();
  };
  // A message box of the write, were there one, stands as long.
  app_->AnswerNextWith([&](const forms::Message& m) {
    if (m.prompt.find("cannot be written") != std::string::npos && !held) holdOpen();
    return forms::vbOK;
  });
  std::vector<std::string> asked;
  int scripted = 0, modal = 0;
  const Run run = Serve(900000, [&](double) {
    if (modal >= scripted) {
      ++scripted;
      app_->OnNextModal([&](forms::Form&) {
        ++modal;
        asked.push_back(noyesbox::MessageBoxString());
      });
    }
    const int b = static_cast<int>(T().DeliveryBlock[16]);
    const float* m = &T().MeteringBlocks[static_cast<size_t>(20 * std::max(0, b - 1))];
    if (!disk && !held && (b == 1 || b == 2) && m[1] > 0 && m[20] > 0.95f * m[11]) {
      disk = std::make_unique<files::testing::FullDisk>();
      ASSERT_TRUE(disk->ok());
    }
    if (!held && notice::Shown() && notice::Text().find("cannot be written") != std::string::npos) {
      holdOpen();
      EXPECT_TRUE(notice::Shown()) << "the notice stands until OK";
      notice::Box().Command1.Click();
    }
  });
  disk.reset();
  std::string questions;
  for (const auto& q : asked) questions += "\n  " + q;
  ASSERT_TRUE(held) << "the full disk met no write";
  ASSERT_TRUE(run.finished) << noyesbox::MessageBoxString() << questions;
  EXPECT_TRUE(shownWhileFull);
  // 8 s of a 30 ms cycle: hundreds of requests.
  EXPECT_GT(requestsWhileOpen, 200u);
  EXPECT_TRUE(writtenWhileOpen) << "the weight waited for OK";
  EXPECT_TRUE(clearedAfter);
  for (const auto& q : asked)
    EXPECT_TRUE(q.find("Q1122") == std::string::npos && q.find("Q1124") == std::string::npos) << questions;
  EXPECT_EQ(run.deliveries, 1);
  const auto q = Record();
  for (int k = 1; k <= 12; ++k) {
    if (q.Station(k) <= 0) continue;
    EXPECT_NEAR(q.Actual(k), run.taken[static_cast<size_t>(q.Station(k))], 0.5) << "row " << k;
    EXPECT_FALSE(newpp::RowPending(q.Target(k), q.Actual(k), T().DeliverySettings[8], T().DeliverySettings[9])) << "row " << k;
  }
}

}  // namespace
namespace {

// One position, one stop: the head empties a bucket where the position table puts the
// position's arm (axis 4), on the normal road and when a restart delivers the held bucket.
TEST_F(Faults, BothDeliveryRoadsEmptyAtThePositionsStop) {
  PutJob(12);
  std::vector<double> stops;  // where axis 4 stood when the emptying's water valve opened
  bool on = false;
  auto watch = [&] {
    const bool a13 = model_->OutputOn('A', 13);
    if (a13 && !on && T().DeliveryBlock[11] == 12) stops.push_back(model_->AxisAt(4).position);
    on = a13;
  };
  ASSERT_TRUE(Serve(900000, [&](double) { watch(); }, 12).finished);
  ASSERT_FALSE(stops.empty());
  const double table = T().PositionAxis4Targets[11];
  for (double a4 : stops) EXPECT_NEAR(a4, table, 5) << "normal road";
  // The next job on position 12 is cut four seconds into its bucket's delivery.
  PutJob(12, 2);
  double since = -1;
  bool killed = false;
  Serve(900000, [&](double at) {
    int32_t rows = 0;
    int16_t error = 0;
    newpp::DeliveryQueueFile(11, rows, 12, 1, error);
    const bool d = T().DeliveryBlock[0] > 0 && T().DeliveryBlock[4] == 7 && newpp::G().QueueRow.StartTime() == 0;
    if (d && since < 0) since = at;
    if (d && at - since >= 4000) killed = stop_ = true;
  }, 12);
  ASSERT_TRUE(killed);
  KillProgram();
  StartProgram();
  stops.clear();
  on = false;
  for (int i = 0; i < 3000 && stops.empty(); ++i) {
    app_->Advance(100);
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && noyesbox::Box().Visible() &&
        noyesbox::MessageBoxString().find("not delivered") != std::string::npos)
      noyesbox::Box().Command1[2].Click();
    watch();
  }
  ASSERT_FALSE(stops.empty()) << "the held bucket was not emptied";
  EXPECT_NEAR(stops.front(), T().PositionAxis4Targets[11], 5) << "held-bucket road";
}

}  // namespace
