// The main road of one production job on the simulated machine with the start data: a recipe
// handed over from the recipe entry, "to", position 8 clicked (the job and its six queue
// records written), the delivery sequence screen runs to the position, meters every row
// within the limits into the bucket, has it delivered and writes the actuals back; the job
// is then finished with its stamp and the recipe holds the actual weights.
#include "prod_fixture.h"
#include "production/QZAD5X4.h"
#include "production/qzprint.h"
#include "production/recipestandin.h"
#include "tools/prepare/stations.h"

using prodtables::T;

namespace {
const std::string kMonth = "202403";
}

TEST_F(Production, OneJobFromRecipeToDelivery) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  // The questions of the way carry their record numbers, so that a question asked is named.
  for (int16_t rec : {1122, 1124, 1130, 1131, 1144, 1996, 1997, 2384, 1143, 1162}) {
    vbdat::G().CurrentMessage.SetText80("Q" + std::to_string(rec));
    int16_t mode = 2, r = rec, set = 0;
    vbdat::TextStoreFile(mode, r, set);
  }
  PlugController(1);
  model_->SetWeight(3, 150000);  // water tank 1
  model_->SetWeight(5, 150000);  // water tank 2
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  ASSERT_EQ(T().PauseState, 1);
  // The operator switches the water supply on and releases the pause (going on without the
  // tank references).
  main.Label19[5].Click();
  app_->OnNextModal([](forms::Form&) { noyesbox::Box().Command1[2].Click(); });
  main.Label19[7].Click();
  ASSERT_EQ(T().PauseState, 0);

  // The recipe entry hands recipe 1 of the month over.
  main.Command1[5].Click();
  RecipeStandIn& entry = lundr::RecipeEntryStandIn();
  ASSERT_TRUE(entry.Visible());
  EXPECT_EQ(entry.List1.ListCount(), 3);
  entry.Text1[0].SetText(kMonth);
  entry.Text1[1].SetText("1");
  entry.Command1[1].Click();
  app_->Advance(100);
  EXPECT_EQ(main.WindowState(), 0);
  EXPECT_EQ(main.Label18[0].Caption(), "P-0001 紅 Red");
  EXPECT_EQ(main.Label20[0].Caption(), "R-101");
  EXPECT_EQ(main.Label21[0].Caption(), "1");
  EXPECT_EQ(main.Label22[2].Caption(), "3000.0");

  main.Command1[12].Click();  // "to": every line of the kinds chosen ("AD")
  EXPECT_EQ(main.PanelLines[0], 3);
  EXPECT_EQ(main.Label9[2].Caption(), "NACL");
  main.Label17[7].Click();  // position 8: the panel becomes its job
  int32_t jobs = 0;
  int16_t error = 0;
  newpp::JobFile(11, jobs, 8, error);
  ASSERT_EQ(jobs, 1);
  EXPECT_EQ(newpp::G().JobRow.State(), 1);
  EXPECT_EQ(newpp::G().JobRow.RecipeMonth(), kMonth);
  EXPECT_FLOAT_EQ(newpp::G().JobRow.Target(3), 3000);
  for (int16_t g = 1; g <= 6; ++g) {
    int32_t rows = 0;
    newpp::DeliveryQueueFile(0, rows, 8, g, error);
    EXPECT_EQ(rows, 1) << g;
  }
  EXPECT_EQ(main.Label10[0].Caption(), "");  // the panel was emptied

  // The delivery sequence screen serves position 8 and writes the actuals back, with no
  // question on its way: the start data's machine stands at its origins with rinse water enough.
  QZAD5X4& delivery = lundr::DeliveryScreen();
  bool served = false, delivered = false;
  const size_t modalsBefore = app_->modalsShown().size();
  std::vector<std::string> asked;
  float tankAtHold = -1;  // tank 1 when the filling was first held off for the job
  for (int i = 0; i < 9000; ++i) {
    app_->Advance(100);
    while (asked.size() < app_->modalsShown().size() - modalsBefore)
      asked.push_back(app_->modalsShown()[modalsBefore + asked.size()] + ": " + noyesbox::MessageBoxString() + " (delivery " +
                      text::Format(T().DeliveryBlock[0], "0") + ", position move " + text::Format(T().PositionMoveBlock[0], "0") + ")");
    if (tankAtHold < 0 && delivery.HoldsTankFill) tankAtHold = T().BalanceTable[30];
    // A question the run asked on its way (axis 2 not yet at its origin) was let pass: the box
    // is closed as its button would close it.
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && !noyesbox::Box().Visible()) noyesbox::Box().Unload();
    served = served || delivery.SequenceState[1] == 8;
    delivered = delivered || delivery.FollowUpState[0] == 2;
    newpp::JobFile(11, jobs, 8, error);
    if (getenv("ROADLOG") && i % 50 == 0) printf("%d step=%g d0=%g d16=%g f0=%g m1=%g m10=%g m20=%g w1=%g w2=%g box=%s\n", i, delivery.SequenceState[0], T().DeliveryBlock[0], T().DeliveryBlock[16], delivery.FollowUpState[0], T().MeteringBlocks[1], T().MeteringBlocks[10], T().MeteringBlocks[20], T().BalanceTable[10], T().BalanceTable[20], noyesbox::MessageBoxString().c_str());
    if (getenv("ROADMAX") && i > atoi(getenv("ROADMAX"))) break;
    if (served && delivery.SequenceState[0] == 1 && newpp::G().JobRow.State() == 2) break;
  }
  EXPECT_TRUE(served);
  EXPECT_TRUE(delivered);
  EXPECT_LT(model_->Weight(1), 100);  // the bucket was emptied
  std::string questions;
  for (const auto& q : asked) questions += "\n  " + q;
  EXPECT_TRUE(asked.empty()) << asked.size() << " questions:" << questions;
  const auto job = newpp::G().JobRow;
  ASSERT_EQ(job.State(), 2) << noyesbox::MessageBoxString();
  EXPECT_EQ(job.FinishStamp().size(), 6u);
  EXPECT_NE(job.FinishStamp(), "      ");
  const float a = T().DeliverySettings[8], r = T().DeliverySettings[9];
  for (int k = 1; k <= 3; ++k) EXPECT_FALSE(newpp::RowPending(job.Target(k), job.Actual(k), a, r)) << k << " " << job.Actual(k);
  int32_t queue = 0;
  newpp::DeliveryQueueFile(11, queue, 8, 1, error);
  EXPECT_EQ(newpp::G().QueueRow.StartTime(), 0);  // complete: not chosen again
  // The water the job took from tank 1: what the tank lost, never a negative amount, in the
  // queue record and in the job's total.
  const float water = newpp::G().QueueRow.TankWater();
  EXPECT_GT(water, 0);
  EXPECT_NEAR(water, tankAtHold - T().BalanceTable[30], 50);
  EXPECT_NEAR(job.Total(), water, 0.1);
  int32_t row = 1;
  newpp::RecipeMonthFile(1, row, error, kMonth, "");
  for (int k = 1; k <= 3; ++k)
    EXPECT_NEAR(text::Val(newpp::G().RecipeRow.Actual(k)), job.Actual(k), 0.05) << k;

  // The job list shows the job finished: grey, not running, no pending station.
  main.Command1[11].Click();
  app_->Advance(50);
  qzprint& list = lundr::JobList();
  EXPECT_EQ(list.Label3[7].Caption(), "P-0001 紅 Red");
  EXPECT_EQ(list.Label3[7].ForeColor(), forms::QBColor(8));
  EXPECT_EQ(list.Label9[7].Caption(), "");
  EXPECT_EQ(list.Label23[7 * 12].Caption(), "");
}
