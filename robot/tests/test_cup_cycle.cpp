// The whole cup cycle on the simulated robot: recipes assigned to both balances, every cup
// dripped to its end tolerance and its amounts stored in the recipe store.
#include <cmath>

#include "platform/text/text.h"
#include "robot/tests/robot_fixture.h"

namespace rp = robot::plsdat;

TEST_F(Robot, BothBalancesDripTheSampleRecipesAndStopByThemselves) {
  StartData();
  auto& machine = Machine();
  Places({25, 26, 27});
  // Keep the four records as they are before the run, to compare the other fields.
  const int32_t records[] = {1, 10, 19, 28};
  std::vector<records::JobRecord> before;
  for (int32_t rec : records) {
    int32_t r = rec;
    ASSERT_TRUE(rp::RecipeJobFile(1, r, 1));
    before.push_back(rp::G().Job);
  }
  NEWQZAD& f = Start();
  EXPECT_EQ(f.Label4[27].Caption(), "A1.01");
  EXPECT_EQ(f.TraySlotRecords[0], 1);
  EXPECT_EQ(f.TraySlotRecords[1], 10);
  EXPECT_EQ(f.TraySlotRecords[2], 19);
  EXPECT_EQ(f.TraySlotRecords[3], 28);
  EXPECT_EQ(f.TraySlotRecords[4], 0);
  f.Command2[0].Click();   // TO 1
  f.Command2[1].Click();   // TO 2
  EXPECT_EQ(f.CupJobRecords[0], 1);
  EXPECT_EQ(f.CupJobRecords[2], 19);
  EXPECT_EQ(f.CupJobRecords[12], 1);
  EXPECT_EQ(f.CupJobRecords[3], 28);
  EXPECT_EQ(f.CupJobRecords[4], 0);
  f.Command1[11].Click();
  f.Command1[12].Click();
  ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0 && f.ST(2) == 0; }, 900)) << "cycles still running";
  // The only messages tell that a balance waits for a rack bottle the other one uses.
  for (const auto& m : app().messages()) EXPECT_NE(m.prompt.find("瓶子在另一個轉盤使用"), std::string::npos) << m.prompt;
  // Every line of every cup was dripped: its seat's bottle got about its stock amount twice
  // (once per balance), and the stored amounts sit in field 5 with every other field unchanged.
  for (size_t i = 0; i < before.size(); ++i) {
    int32_t r = records[i];
    ASSERT_TRUE(rp::RecipeJobFile(1, r, 1));
    const records::JobRecord after = rp::G().Job;
    for (int m = 1; m <= 15; ++m) {
      const double amount = text::Val(before[i].Amount(m));
      const std::string stored = text::Trim(after.ActualAmount(m));
      if (amount > 0) {
        EXPECT_NEAR(text::Val(stored), amount, amount * 0.02) << "record " << r << " line " << m;
      }
    }
    records::JobRecord a = after, b = before[i];
    a.Fill(records::JobRecord::kActuals, 150, ' ');
    b.Fill(records::JobRecord::kActuals, 150, ' ');
    EXPECT_TRUE(a == b) << "record " << r << " changed outside field 5";
  }
  for (int b = 1; b <= 2; ++b) {
    EXPECT_NEAR(machine.Dripped(b, 1), 3.0, 0.05);   // RED-101 of cup 1
    EXPECT_NEAR(machine.Dripped(b, 11), 4.0, 0.05);  // BRN-111 of cup 3
    EXPECT_NEAR(machine.Dripped(b, 10), 4.0, 0.05);  // GRN-110
    // The rack bottles of cup 4 (2, 1.5 and 1 g) on the free seats 4 to 6.
    EXPECT_NEAR(machine.Dripped(b, 4) + machine.Dripped(b, 5) + machine.Dripped(b, 6), 4.5, 0.1);
  }
  for (int bottle : {25, 26, 27}) EXPECT_EQ(machine.RackBottle(bottle), bottle);
}

TEST_F(Robot, ASeatThatDoesNotDripStopsItsBalanceAndGoesOnAfterARestart) {
  StartData();
  auto& machine = Machine();
  machine.SetDrySeat(1, 7, true);  // BLK-107, first line of cup 2
  NEWQZAD& f = Start();
  f.Text1[2].SetText("2");
  f.Text1[3].SetText("2");
  f.Command2[0].Click();
  app().AnswerNext(forms::vbOK);
  f.Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0; }, 200));
  ASSERT_EQ(app().messages().size(), 1u);
  EXPECT_EQ(app().messages()[0].prompt, "<<<<<    滴液不正常 ??? 請檢查 !   >>>>>");
  EXPECT_FALSE(app().Ended());
  EXPECT_TRUE(Sim().Bit(1107));        // the drip bit is set back
  EXPECT_EQ(f.RobotAxisTable[248], 4);  // the seat keeps its step
  EXPECT_EQ(f.RobotAxisTable[246], 7);
  // The bottle is refilled; the restart finishes the seat and the cup.
  machine.SetDrySeat(1, 7, false);
  f.Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0; }, 300));
  EXPECT_EQ(app().messages().size(), 1u);
  int32_t job = 10;
  ASSERT_TRUE(rp::RecipeJobFile(1, job, 1));
  EXPECT_NEAR(text::Val(rp::G().Job.ActualAmount(1)), 0.25, 0.005);
  EXPECT_NEAR(text::Val(rp::G().Job.ActualAmount(2)), 0.15, 0.003);
}

TEST_F(Robot, AfterTheStockSolutionScreenThePortsOpenBeforeTheActivationBits) {
  StartData();
  Machine();
  NEWQZAD& f = Start();
  f.screens.show = [&](const char* name) {
    shown_.push_back(name);
    EXPECT_FALSE(f.MSComm1.PortOpen());
    EXPECT_FALSE(f.MSComm2[0].PortOpen());
  };
  const size_t from = Sim().Requests().size();
  f.Command1_Click(10);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "kdaaa");
  f.Form_Activate();
  EXPECT_TRUE(f.MSComm1.PortOpen());
  EXPECT_EQ(f.PortsReleased, 0);
  EXPECT_EQ(Bodies(from).size(), 4u);  // the four bits, all answered
  EXPECT_EQ(f.Label4[2].Caption(), "COM");
}
