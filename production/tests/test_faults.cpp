// The production machine after faults, through its own cycle on the simulated machine: a
// controller that stops answering while a row is metering, a queue file that cannot be
// written, a metering that ends short of its target.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <tuple>

#include "prod_fixture.h"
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
    PlugController(1);
    model_->SetWeight(3, 150000);
    model_->SetWeight(5, 150000);
    StartProgram();
    PutJob(8);
  }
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
    noyesbox::Reset();
    prodtables::Reset();
    QZQZ::Reset();
    ADCC::Reset();
    newpp::Reset();
    DRAW3::Reset();
    vbdat::Reset();
    vbdat::G().TextStoreFolder = "D:\\QZ2013\\vbpp\\";
  }
  // Recipe 1 of the month handed over and put on position p (three rows of group 1).
  void PutJob(int16_t p) {
    QZAD5X2& main = lundr::MainScreen();
    main.Command1[5].Click();
    RecipeStandIn& entry = lundr::RecipeEntryStandIn();
    entry.Text1[0].SetText(kMonth);
    entry.Text1[1].SetText("1");
    entry.Command1[1].Click();
    app_->Advance(100);
    main.Command1[12].Click();
    main.Label17[p - 1].Click();
    int32_t jobs = 0;
    int16_t error = 0;
    newpp::JobFile(11, jobs, p, error);
    ASSERT_GE(jobs, 1);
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
  Run Serve(double ms, const std::function<void(double)>& each = nullptr) {
    Run run;
    QZAD5X4& s = lundr::DeliveryScreen();
    std::array<double, 3> last{0, model_->Weight(1), model_->Weight(2)};
    int open = 0;  // the valve that poured last
    bool delivering = false;
    int16_t error = 0;
    int32_t jobs = 0;
    for (double at = 0; at < ms; at += 100) {
      app_->Advance(100);
      if (each) each(at);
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
      const bool d = T().DeliveryBlock[0] > 0 && T().DeliveryBlock[4] == 7;
      if (d && !delivering) ++run.deliveries;
      delivering = d;
      newpp::JobFile(11, jobs, 8, error);
      if (s.SequenceState[0] == 1 && newpp::G().JobRow.State() == 2) {
        run.finished = true;
        break;
      }
    }
    return run;
  }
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

}  // namespace

namespace {

bool LongRun() {
  const char* v = std::getenv("DYELAB_LONG_TESTS");
  return v && *v && std::string(v) != "0";
}

// A working day of the machine with faults: jobs on positions 8 to 15, the program killed and
// started again while a row meters, the controller silent for 25 s while a row meters, the
// disk full for 30 s when a portion's weight is to be written. At the end every row's recorded
// weight is what the simulated balance took for it, and no job's bucket was delivered twice.
// DYELAB_LONG_TESTS=1 runs a job on each of the eight positions; the suite runs three.
TEST_F(Faults, ADayOfJobsWithKillsAnOutageAndAFullDisk) {
  const int jobs = LongRun() ? 8 : 3;
  // (position, round): one job on each of positions 8 to 15.
  std::vector<std::pair<int16_t, int>> plan;
  for (int16_t p = 8; p <= 15 && static_cast<int>(plan.size()) < jobs; ++p) plan.push_back({p, 1});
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
  bool wasMetering = false, delivering = false;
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
        PutJob(static_cast<int16_t>(p));
        ++r;
      }
    }
    return finished.size() == plan.size();
  };
  double at = 0;
  for (; at < 3600000 && !(lundr::DeliveryScreen().SequenceState[0] == 1 && done()); at += 100) {
    app_->Advance(100);
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && !noyesbox::Box().Visible()) noyesbox::Box().Unload();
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
      ++deliveries[{p, roundOf(p)}];
    }
    delivering = d;
    // The faults, each on its own metering.
    const int b = static_cast<int>(T().DeliveryBlock[16]);
    const bool metering = (b == 1 || b == 2) && T().MeteringBlocks[static_cast<size_t>(20 * (b - 1) + 1)] > 0;
    if (metering && !wasMetering) ++meterings;
    wasMetering = metering;
    if (silentUntil >= 0 && at >= silentUntil) {
      sim_->SetFault(controllersim::Fault::None);
      silentUntil = -1;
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
  int toldFull = 0;
  for (const auto& m : app_->messages()) toldFull += m.prompt.find("cannot be written") != std::string::npos ? 1 : 0;
  EXPECT_GE(toldFull, 1) << "the full disk met no write";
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
  std::printf("lundr day: %d jobs, %d rows, %d meterings, %d kills, %d outage of 25 s, %d full disk of 30 s, %.0f s "
              "of machine time; every row's weight as the balance took it, every bucket delivered once\n",
              static_cast<int>(plan.size()), rows, meterings, kills, outages, fullDisks, at / 1000);
}

}  // namespace
