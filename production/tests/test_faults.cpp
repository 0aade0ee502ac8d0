// The production machine after faults, through its own cycle on the simulated machine: a
// controller that stops answering while a row is metering, a queue file that cannot be
// written, a metering that ends short of its target.
#include <signal.h>
#include <sys/resource.h>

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
    QZAD5X2& main = lundr::MainScreen();
    main.Show();
    app_->Advance(500);
    main.Label19[5].Click();
    app_->OnNextModal([](forms::Form&) { noyesbox::Box().Command1[2].Click(); });
    main.Label19[7].Click();
    ASSERT_EQ(T().PauseState, 0);
    main.Command1[5].Click();
    RecipeStandIn& entry = lundr::RecipeEntryStandIn();
    entry.Text1[0].SetText(kMonth);
    entry.Text1[1].SetText("1");
    entry.Command1[1].Click();
    app_->Advance(100);
    main.Command1[12].Click();
    main.Label17[7].Click();
    int32_t jobs = 0;
    int16_t error = 0;
    newpp::JobFile(11, jobs, 8, error);
    ASSERT_EQ(jobs, 1);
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
