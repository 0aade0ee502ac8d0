// The stock-solution run of pp10 on the simulated station: the arithmetic of the planned
// powder, the total and the hand-added auxiliary, a whole preparation that records the bottle,
// and the refusals and stops.
#include <regex>

#include "test_pp10_fixture.h"

using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {

void Enter(pp10& f, const std::string& cap, const std::string& mother, const std::string& prep,
           const std::string& cold) {
  f.Text2[0].SetText(cap);
  f.Text2[1].SetText(mother);
  f.Text2[2].SetText(prep);
  f.Text2[3].SetText(cold);
  f.gggttt();
}

}  // namespace

TEST_F(StockStation, PlannedPowderFollowsCapacityAndConcentrations) {
  StockParameters();
  pp10 f;
  f.Show();
  struct Case {
    const char *cap, *mother, *prep;
    float planned;
  } cases[] = {{"1000", "100", "1", 10}, {"500", "10", "0.2", 10}, {"1000", "50", "1", 20}, {"800", "0", "1", 0},
               {"800", "100", "0", 0}};
  for (const auto& c : cases) {
    Enter(f, c.cap, c.mother, c.prep, "50");
    EXPECT_FLOAT_EQ(f.PlannedPowder, c.planned) << c.cap << " " << c.mother << " " << c.prep;
  }
  Enter(f, "1000", "100", "1", "50");
  EXPECT_EQ(f.Label1[24].Caption(), "10.00");
  EXPECT_EQ(f.Label1[9].Caption(), "1000.0");
  EXPECT_EQ(f.Label1[10].Caption(), "10.0");
}

TEST_F(StockStation, WholePreparationFillsTheCupAndRecordsTheBottle) {
  StockParameters();
  Master(1, "RED-1", 1.0f, 5, "72", "2");
  StartStation();
  ASSERT_TRUE(app().WaitUntil([] { return T().HomingStep == 0; }, 60000));
  ASSERT_EQ(MS(44), 9);
  pp10& f = OpenScreen();
  EXPECT_EQ(T().DataSetSelector, 1);
  f.Label2_Click(4);   // bottle 5
  EXPECT_EQ(f.SelectedBottle, 5);
  EXPECT_EQ(f.Text2[5].Text(), "RED-1");
  EXPECT_EQ(f.Label8[0].Caption(), "2.00");
  Enter(f, "1000", "100", "1", "50");
  EXPECT_FLOAT_EQ(f.PlannedPowder, 10);

  f.Command1_Click(3);
  EXPECT_EQ(f.PreparationState, 1);
  ASSERT_TRUE(Run(5000, [&] { return f.PreparationState == 2; }));
  Run(2500);
  // The cup: 50 g.
  cup_.weight = 50;
  ASSERT_TRUE(Run(5000, [&] { return f.PreparationState == -34; }));
  EXPECT_FLOAT_EQ(f.CupGross, 50);
  // Base water: pipe 127 for 1 s at 100 g/s.
  ASSERT_TRUE(Run(10000, [&] { return f.PreparationState == 399; }));
  EXPECT_NEAR(f.BaseWaterWeight, 100, 0.5);
  EXPECT_FLOAT_EQ(f.TargetWeight, 10);
  EXPECT_EQ(T().Register3150Request, 1);   // the machine's key is polled

  // The powder: 10.2 g gives a total of 1020 g.
  cup_.weight += 10.2;
  ASSERT_TRUE(Run(5000, [&] { return f.Command1[4].Enabled(); }));
  EXPECT_EQ(f.Label4[0].Caption(), "1020.00");
  Run(1200);
  f.Command1_Click(4);
  ASSERT_TRUE(Run(5000, [&] { return f.PreparationState == -323; }));
  EXPECT_FLOAT_EQ(f.PowderWeight, 10.2f);
  EXPECT_NEAR(f.HacTargetTotal, 1020, 0.01);
  EXPECT_NEAR(f.TargetWeight, 2.04, 0.0001);   // 2 g/l of 1020 g
  EXPECT_EQ(f.Label8[0].Caption(), "2.04");

  // The auxiliary by hand, then the water.
  cup_.weight += 2.04;
  ASSERT_TRUE(Run(10000, [&] { return f.PreparationState == 5 || f.PreparationState == -5; }));
  EXPECT_NEAR(f.TargetWeight, 1020, 0.01);
  EXPECT_FLOAT_EQ(MS(3), 50);   // from now on the net counts all in the cup
  ASSERT_TRUE(Run(180000, [&] { return f.PreparationState == 7; }));
  const double net = cup_.weight - 50;
  EXPECT_NEAR(net, 1020, 0.3);   // the last top-up is at least the valve's shortest opening

  const records::StockSolutionRecord r = ReadStock(5);
  EXPECT_EQ(r.Entry1(), 1000);
  EXPECT_FLOAT_EQ(r.Entry2(), 100);
  EXPECT_FLOAT_EQ(r.Entry3(), 1);
  EXPECT_EQ(r.Entry4(), 50);
  EXPECT_NEAR(r.ActualConcentration(), net / 1020, 0.0001);
  EXPECT_LE(std::fabs(r.Deviation()), 0.03);
  EXPECT_EQ(f.BackColor(), forms::RGB(0, 0, 250));   // within the tolerance
  const std::string stamp = r.Stamp();
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(2024/03/15 09:\d\d    )"))) << "[" << stamp << "]";
  EXPECT_EQ(f.Label1[29].Caption(), stamp.substr(0, 16));
  EXPECT_EQ(f.RecentBottles[1], 5);
  EXPECT_EQ(f.RecentPowderFlags[1], 1);
  EXPECT_EQ(f.Label2[4].BackColor(), forms::QBColor(12));

  // The alarm repeats until the cup is taken away; then the screen is idle again.
  cup_.weight = 0;
  ASSERT_TRUE(Run(5000, [&] { return f.PreparationState == 0; }));
  EXPECT_TRUE(f.Command1[3].Enabled());
  EXPECT_FALSE(f.Command1[4].Enabled());
}

TEST_F(StockStation, RunRefusesToStartWithoutPlannedPowderOrPassword) {
  StockParameters();
  Text(783, "no powder");
  Text(784, "password");
  MS(44) = 9;
  pp10 f;
  f.Show();
  Enter(f, "1000", "0", "1", "50");
  f.Command1_Click(3);
  EXPECT_EQ(f.PreparationState, 0);
  EXPECT_EQ(f.Label4[5].Caption(), "no powder");
  EXPECT_TRUE(f.Command1[3].Enabled());

  // With a password set the run writes the record only for the one who typed it.
  T().StockSolutionPassword = "k9";
  Enter(f, "1000", "100", "1", "50");
  f.Command1_Click(3);
  EXPECT_EQ(f.PreparationState, 0);
  EXPECT_EQ(f.Label4[5].Caption(), "password");
  f.Text2[6].SetText(" k9 ");
  f.Command1_Click(3);
  EXPECT_EQ(f.PreparationState, 1);
}

TEST_F(StockStation, StopAndCancelTakeBackWaterNotYetSent) {
  StockParameters();
  MS(44) = 9;
  pp10 f;
  f.Show();
  struct Case {
    bool emergency;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    // Pipe 127 asked for and not sent; pipe 128 already running in the controller.
    DCT(62) = 4.0f;
    DCT(66) = 0;
    DCT(63) = 3.0f;
    DCT(67) = 100.0f;
    f.PreparationState = 5;
    if (c.emergency) {
      f.Label5_Click(0);
      EXPECT_EQ(f.PreparationState, 7);
      EXPECT_EQ(CommandSlot(), 3);
    } else {
      f.Command1_Click(1);
      EXPECT_EQ(f.PreparationState, 0);
      EXPECT_EQ(T().Register3150Request, 2);
    }
    EXPECT_EQ(DCT(62), 0) << c.emergency;
    EXPECT_EQ(DCT(63), 3.0f) << c.emergency;
  }
}

TEST_F(StockStation, HandAddedAuxiliaryThatNeverSettlesEndsTheRun) {
  StockParameters("0");
  Master(1, "RED-1", 1.0f, 1, "72", "2");
  Text(785, "not steady");
  StartStation();
  ASSERT_TRUE(app().WaitUntil([] { return T().HomingStep == 0; }, 60000));
  pp10& f = OpenScreen();
  Enter(f, "1000", "100", "1", "50");
  f.Command1_Click(3);
  ASSERT_TRUE(Run(5000, [&] { return f.PreparationState == 2; }));
  Run(2500);
  cup_.weight = 50;
  ASSERT_TRUE(Run(5000, [&] { return f.PreparationState == 399; }));
  cup_.weight += 10;
  Run(3000);
  f.Command1_Click(4);
  ASSERT_TRUE(Run(5000, [&] { return f.PreparationState == -323; }));
  EXPECT_NEAR(f.TargetWeight, 2.0, 0.0001);
  // The auxiliary is in, but the balance keeps swinging: no water, nothing recorded.
  cup_.weight += 2.0;
  cup_.stable = false;
  ASSERT_TRUE(Run(40000, [&] { return f.PreparationState == 0; }));
  EXPECT_EQ(f.BackColor(), forms::RGB(150, 150, 150));
  EXPECT_EQ(ReadStock(1).Stamp(), std::string(20, ' '));
  EXPECT_NEAR(cup_.weight, 62, 0.001);
}
