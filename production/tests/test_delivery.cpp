// The delivery sequence screen's step machine on the tables: the test plays the machine (a
// posted delivery run ends at once, a posted metering delivers its portion, or fails with the
// code given) and the clock.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include "delivery_fixture.h"
#include "prod_fixture.h"
#include "production/QZAD5X4.h"

using prodtables::T;

namespace {

struct Row {
  int16_t station;
  float target;
};

// A job of position p whose rows go into the queues.
void WriteJob(int16_t position, const std::vector<Row>& rows) {
  auto& job = newpp::G().JobRow;
  job = prodrecords::ProductionJobRecord();
  for (size_t k = 1; k <= rows.size(); ++k) {
    job.SetStation(static_cast<int>(k), rows[k - 1].station);
    job.SetTarget(static_cast<int>(k), rows[k - 1].target);
  }
  job.SetState(1);
  job.SetStartTime(prodtables::Now());
  int32_t row = 0;
  int16_t error = 0;
  newpp::JobFile(2, row, position, error);
  ASSERT_EQ(error, 0);
}

struct Served {
  std::vector<float> portions;   // the amounts asked for, in order
  std::vector<int> deliveriesBefore;  // deliveries posted before each portion
  int deliveries = 0;
  std::vector<std::array<float, 4>> requests;  // S+7, S+8, S+10, S+15 of each metering
};

// Steps the screen until it is back at step 1 after serving, or `calls` calls.
// `amount` (when given) is what a metering that failed delivered.
Served Drive(forms::HeadlessApp& app, QZAD5X4& s, std::function<float(int)> result = nullptr, int calls = 400,
             std::function<float(int)> amount = nullptr) {
  Served run;
  auto& t = T();
  auto& d = t.DeliveryBlock;
  bool serving = false;
  for (int i = 0; i < calls; ++i) {
    app.Advance(1100);
    if (s.FollowUpState[0] > 0) s.p15to15();
    s.adadad();
    auto& m = t.MeteringBlocks;
    const size_t S = static_cast<size_t>(20 * (d[16] - 1));
    if (m[S + 1] == 1) {
      run.portions.push_back(m[S + 11]);
      run.deliveriesBefore.push_back(run.deliveries);
      run.requests.push_back({m[S + 7], m[S + 8], m[S + 10], m[S + 15]});
      const float code = result ? result(static_cast<int>(run.portions.size())) : 10;
      m[S + 20] = code == 10 ? m[S + 11] : amount ? amount(static_cast<int>(run.portions.size())) : 0;
      t.BalanceTable[static_cast<size_t>(10 * d[16])] += m[S + 20];
      m[S + 1] = 0;
      m[S + 10] = code;
    }
    if (d[0] == 1 || d[0] == 88) {
      if (d[0] == 1 && d[4] == 7) ++run.deliveries;
      if (d[0] == 88) t.BalanceTable[static_cast<size_t>(10 * d[16])] = 0;
      d[16] = 1;
      d[0] = 0;
    }
    serving = serving || s.SequenceState[0] > 2;
    if (serving && s.SequenceState[0] == 1) break;
  }
  return run;
}

class Delivery : public DeliveryLine {};

}  // namespace

TEST_F(Delivery, PortionsOfARowAndTheDeliveriesBetweenThem) {
  struct Case {
    std::vector<Row> rows;
    std::vector<float> portions;
    std::vector<int> deliveriesBefore;
  } cases[] = {
      {{{1, 12000}}, {12000}, {0}},
      {{{1, 25000}}, {12000, 12000, 1000}, {0, 1, 2}},
      {{{1, 12050}}, {50, 12000}, {0, 1}},
      {{{1, 5000}, {2, 3000}}, {3000, 5000}, {0, 0}},  // the smaller first, into the same bucket
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.portions.front());
    ResetAll();
    T().DeliverySettings[8] = 0.5f;
    T().DeliverySettings[9] = 0.001f;
    WriteJob(1, c.rows);
    QZAD5X4& s = Screen();
    const Served run = Drive(*app_, s);
    EXPECT_EQ(run.portions, c.portions);
    EXPECT_EQ(run.deliveriesBefore, c.deliveriesBefore);
    EXPECT_EQ(run.deliveries, c.deliveriesBefore.back() + 1);  // and the bucket at the end
    // The record is complete: written back, and no longer chosen.
    int32_t rows = 0;
    int16_t error = 0;
    newpp::DeliveryQueueFile(11, rows, 1, 1, error);
    EXPECT_EQ(newpp::G().QueueRow.StartTime(), 0);
    for (size_t k = 1; k <= c.rows.size(); ++k)
      EXPECT_FLOAT_EQ(newpp::G().QueueRow.Actual(static_cast<int>(k)), c.rows[k - 1].target);
  }
}

TEST_F(Delivery, MeteringRequestOfEachLine) {
  struct Case {
    int16_t line, station;
    float output;
  } cases[] = {{1, 7, 7}, {2, 14, 2}};
  for (const auto& c : cases) {
    ResetAll();
    DeliveryScreenVariant v;
    v.Line = c.line;
    QZAD5X4& s = Screen(v);
    WriteJob(3, {{c.station, 800}});
    const Served run = Drive(*app_, s);
    ASSERT_EQ(run.requests.size(), 1u) << c.line;
    EXPECT_EQ(run.requests[0][0], c.output);
    EXPECT_EQ(run.requests[0][1], 120);
    EXPECT_EQ(run.requests[0][2], -77);
    EXPECT_EQ(run.requests[0][3], c.output);
    EXPECT_EQ(s.Caption(), "<<<   " + std::to_string(c.line) + "   >>>");
  }
}

// Each finished portion is in the queue record at once: a program end before the position is
// done leaves what was metered recorded.
TEST_F(Delivery, AFinishedPortionIsRecordedAtOnce) {
  WriteJob(1, {{1, 25000}});
  QZAD5X4& s = Screen();
  auto& t = T();
  for (int i = 0; i < 100 && !(s.SequenceState[0] == 14 && s.RowActuals[1] > 0); ++i) {
    app_->Advance(1100);
    s.adadad();
    if (t.DeliveryBlock[0] == 1) {
      t.DeliveryBlock[16] = 1;
      t.DeliveryBlock[0] = 0;
    }
    if (t.MeteringBlocks[1] == 1) {
      t.MeteringBlocks[20] = t.MeteringBlocks[11];
      t.MeteringBlocks[1] = 0;
      t.MeteringBlocks[10] = 10;
    }
  }
  ASSERT_EQ(s.SequenceState[0], 14);  // the position is not done: a delivery and two portions follow
  int32_t rows = 0;
  int16_t error = 0;
  newpp::DeliveryQueueFile(11, rows, 1, 1, error);
  EXPECT_FLOAT_EQ(newpp::G().QueueRow.Actual(1), 12000);
  EXPECT_GT(newpp::G().QueueRow.StartTime(), 0);
}

TEST_F(Delivery, SixFailuresFillTheBlockListAndPause) {
  WriteJob(1, {{1, 500}, {2, 600}, {3, 700}, {4, 800}, {5, 900}, {6, 1000}, {7, 1100}});
  QZAD5X4& s = Screen();
  Drive(*app_, s, [](int) { return 996.0f; }, 200);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(s.Text1[i].Text(), text::Format(i + 1, "#0")) << i;
  EXPECT_EQ(s.SequenceState[12], 1);
  EXPECT_EQ(s.Label5[2].BackColor(), forms::QBColor(12));
}

TEST_F(Delivery, BlockBoxesKeepOnlyStationsOfTheGroup) {
  QZAD5X4& s = Screen();
  s.Show();
  struct Case {
    const char* typed;
    const char* kept;
  } cases[] = {{"7", "7"}, {"13", ""}, {"007", ""}, {"ab", ""}, {"12", "12"}};
  for (const auto& c : cases) {
    s.Text1[0].SetText(c.typed);
    s.Text1_LostFocus(0);
    EXPECT_EQ(s.Text1[0].Text(), c.kept) << c.typed;
  }
}

TEST_F(Delivery, FullBucketQuestionOnlyAbove500Grams) {
  struct Case {
    float b1, b2;
    bool asked;
  } cases[] = {{500, 0, false}, {500.1f, 0, true}, {0, 900, true}};
  for (const auto& c : cases) {
    ResetAll();
    WriteJob(1, {{1, 800}});
    QZAD5X4& s = Screen();
    T().BalanceTable[10] = c.b1;
    T().BalanceTable[20] = c.b2;
    bool asked = false;
    app_->OnNextModal([&](forms::Form&) {
      asked = true;
      noyesbox::Box().Command1[3].Click();  // No: on to the position
    });
    app_->Advance(1100);
    s.adadad();
    EXPECT_EQ(asked, c.asked) << c.b1 << " " << c.b2;
    EXPECT_EQ(T().DeliveryBlock[4], 5);  // the run to the position
    EXPECT_EQ(T().DeliveryBlock[11], 1);
  }
}

// The two-unit program's variant: its question prefix, the emptying run's elements 12 and 7
// and the "end" button.
TEST_F(Delivery, TwoUnitVariantEmptiesWithItsOwnElements) {
  bool ended = false;
  DeliveryScreenVariant v;
  v.Line = 2;
  v.QuestionPrefix = "0011120000";
  v.EndButton = true;
  v.OnEnd = [&] { ended = true; };
  v.SetsDeliveryElements12And7 = true;
  QZAD5X4& s = Screen(v);
  WriteJob(1, {{14, 800}});
  T().BalanceTable[10] = 900;
  std::string prefix;
  app_->OnNextModal([&](forms::Form&) {
    prefix = noyesbox::MessageBoxString().substr(0, 10);
    noyesbox::Box().Command1[2].Click();  // Yes: empty the bucket first
  });
  app_->Advance(1100);
  s.adadad();
  EXPECT_EQ(prefix, "0011120000");
  EXPECT_EQ(T().DeliveryBlock[12], 5);
  EXPECT_EQ(T().DeliveryBlock[7], 25);
  EXPECT_EQ(T().DeliveryBlock[1], 1);
  EXPECT_EQ(s.SequenceState[0], 2);
  s.Show();
  s.Command1[0].Click();
  EXPECT_TRUE(ended);
  EXPECT_EQ(s.WindowState(), 1);
}

// A step stamped at 23:59:59.5 waits its second across midnight.
TEST_F(Delivery, AStepWaitsItsSecondAcrossMidnight) {
  WriteJob(1, {{1, 800}});
  QZAD5X4& s = Screen();
  app_->SetClock(text::DateTime{2024, 3, 15, 23, 59, 59, 500});
  s.SequenceState[2] = prodtables::Now();
  app_->Advance(600);  // 00:00:00.1: 0.6 s have passed
  s.adadad();
  EXPECT_EQ(s.SequenceState[0], 1);
  app_->Advance(500);
  s.adadad();
  EXPECT_EQ(s.SequenceState[0], 4);  // the position was chosen and its run started
  EXPECT_EQ(s.SequenceState[1], 1);
}

// The disk full when a portion's weight is to be written: the failure is told naming the
// queue file, the sequence holds at the job (no delivery, no further metering), and once the
// disk has room the weight is written and the job completed.
TEST_F(Delivery, AFailedQueueWriteIsToldAndHoldsTheJobUntilItIsWritten) {
  WriteJob(1, {{1, 300}, {2, 400}});
  QZAD5X4& s = Screen();
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit none = old;
  none.rlim_cur = 0;
  bool full = false;
  const Served held = Drive(*app_, s, [&](int) {
    full = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    return 10.0f;
  }, 30);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  ASSERT_TRUE(full);
  EXPECT_EQ(held.portions.size(), 1u);  // nothing more was metered
  EXPECT_EQ(held.deliveries, 0);
  EXPECT_TRUE(s.WriteOwed);
  // Told once in a notice that holds nothing, and in the status line while it lasts.
  EXPECT_TRUE(app_->messages().empty());
  EXPECT_TRUE(notice::Shown());
  const auto& told = notice::Told();
  EXPECT_EQ(std::count_if(told.begin(), told.end(),
                          [](const std::string& t) { return t.find(newpp::DeliveryQueuePath(1, 1)) != std::string::npos; }),
            1);  // once, not at every retry
  EXPECT_TRUE(s.StatusLabel.Visible());
  EXPECT_NE(s.StatusLabel.Caption().find("cannot be written"), std::string::npos) << s.StatusLabel.Caption();
  int32_t rows = 0;
  int16_t error = 0;
  newpp::DeliveryQueueFile(11, rows, 1, 1, error);
  EXPECT_FLOAT_EQ(newpp::G().QueueRow.Actual(1), 0);  // not written yet
  // The disk has room again: the weight is written, and the job goes on from there.
  const Served rest = Drive(*app_, s);
  EXPECT_FALSE(s.WriteOwed);
  EXPECT_FALSE(s.StatusLabel.Visible());
  EXPECT_EQ(rest.portions, (std::vector<float>{400}));
  newpp::DeliveryQueueFile(11, rows, 1, 1, error);
  EXPECT_FLOAT_EQ(newpp::G().QueueRow.Actual(1), 300);
  EXPECT_FLOAT_EQ(newpp::G().QueueRow.Actual(2), 400);
  EXPECT_EQ(newpp::G().QueueRow.StartTime(), 0);
}

// A metering that failed short of its target: the bucket is not delivered without the
// operator's word. No holds the sequence with the bucket where it is; Yes delivers it, and
// the position is not served again, not even after a restart.
TEST_F(Delivery, AShortRowIsDeliveredOnlyWithTheOperatorsWord) {
  struct Case {
    int button;  // 2 Yes, 3 No
    int deliveries;
    bool paused, complete;
  } cases[] = {{3, 0, true, false}, {2, 1, false, true}};
  for (const auto& c : cases) {
    ResetAll();
    WriteJob(1, {{2, 300}});
    QZAD5X4& s = Screen();
    std::string question;
    app_->OnNextModal([&](forms::Form&) {
      question = noyesbox::MessageBoxString();
      noyesbox::Box().Command1[c.button].Click();
    });
    const Served run = Drive(*app_, s, [](int) { return 995.0f; }, 40, [](int) { return 270.0f; });
    SCOPED_TRACE(c.button);
    EXPECT_NE(question.find("30.0 g"), std::string::npos) << question;
    EXPECT_EQ(run.deliveries, c.deliveries);
    EXPECT_EQ(s.SequenceState[12] == 1, c.paused);
    int32_t rows = 0;
    int16_t error = 0;
    newpp::DeliveryQueueFile(11, rows, 1, 1, error);
    EXPECT_FLOAT_EQ(newpp::G().QueueRow.Actual(1), 270);
    EXPECT_EQ(newpp::G().QueueRow.StartTime() == 0, c.complete);
    if (!c.complete) continue;
    // A restart: a fresh screen with an empty block list does not take the position up again.
    lundr::ResetDeliveryScreen();
    QZAD5X4& again = Screen();
    const Served after = Drive(*app_, again, nullptr, 20);
    EXPECT_TRUE(after.portions.empty());
    EXPECT_EQ(after.deliveries, 0);
  }
}

// A short row let go while another row of its record waits on the block list: a restart (a
// fresh screen, its block list empty) meters the waiting row and does not top the row let go
// up; the record completes with the short row as the balance took it.
TEST_F(Delivery, AShortRowLetGoStaysLetGoAcrossARestartWhileItsRecordIsOpen) {
  WriteJob(1, {{2, 300}, {3, 400}});
  QZAD5X4& s = Screen();
  s.Text1[6].SetText("3");  // station 3 waits (its bottle is being filled)
  app_->OnNextModal([&](forms::Form&) { noyesbox::Box().Command1[2].Click(); });
  const Served first = Drive(*app_, s, [](int) { return 995.0f; }, 40, [](int) { return 270.0f; });
  EXPECT_EQ(first.portions, (std::vector<float>{300}));
  EXPECT_EQ(first.deliveries, 1);
  int32_t rows = 0;
  int16_t error = 0;
  newpp::DeliveryQueueFile(11, rows, 1, 1, error);
  EXPECT_FLOAT_EQ(newpp::G().QueueRow.Actual(1), 270);
  ASSERT_NE(newpp::G().QueueRow.StartTime(), 0);  // station 3 is still to do
  ASSERT_TRUE(files::Exists(QZAD5X4::LetGoPath()));

  lundr::ResetDeliveryScreen();
  QZAD5X4& again = Screen();
  const Served after = Drive(*app_, again, nullptr, 40);
  EXPECT_EQ(after.portions, (std::vector<float>{400}));
  EXPECT_EQ(after.deliveries, 1);
  newpp::DeliveryQueueFile(11, rows, 1, 1, error);
  EXPECT_FLOAT_EQ(newpp::G().QueueRow.Actual(1), 270);
  EXPECT_FLOAT_EQ(newpp::G().QueueRow.Actual(2), 400);
  EXPECT_EQ(newpp::G().QueueRow.StartTime(), 0);
  EXPECT_FALSE(files::Exists(QZAD5X4::LetGoPath()));  // nothing left for a later record
}

// The water taken from tank 1 since the position's first portion, as the screen shows it: what
// the tank lost, and nothing (never a negative amount) once it has refilled above the weight
// it started at.
TEST_F(Delivery, WaterTakenNeverShowsLessThanNothing) {
  QZAD5X4& s = Screen();
  auto& t = T();
  t.PauseState = 0;
  struct Case {
    float now;
    const char* shown;
  } cases[] = {{300, "200"}, {499, "1"}, {500, ""}, {874, ""}};
  for (const Case& c : cases) {
    s.SequenceState[11] = 1;
    s.SequenceState[13] = 500;
    t.BalanceTable[30] = c.now;
    s.Timer1_Timer();
    EXPECT_EQ(s.Label14[6].Caption(), "500") << c.now;
    EXPECT_EQ(s.Label14[8].Caption(), c.shown) << c.now;
  }
}
