// The balance line after the cycle was held up: the newest complete line is the weight, a line
// that was not stable among those that waited restarts the settle clock, a silent line shows
// its weight as not live, and a seat's overshoot never becomes a negative amount.
#include "platform/text/text.h"
#include "robot/tests/robot_fixture.h"

namespace {
std::string Lines(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line;
  return out;
}
}  // namespace

TEST_F(Robot, TheNewestCompleteLineIsTheWeightAfterABacklog) {
  Param(2, "2");
  auto bal = PlugFake(2);
  NEWQZAD& f = Start();
  struct Case {
    std::string backlog;
    float weight;
    bool settleRestarted;
  } cases[] = {
      // Settled before a dose, moving during it, settled after it.
      {Lines("ST,+0010.000  g\r\n", 40) + Lines("US,+0012.000  g\r\n", 10) + "ST,+0014.900  g\r\n", 14.9f, true},
      // Only settled lines, the last one cut short by the read.
      {Lines("ST,+0010.000  g\r\n", 20) + "ST,+0014.900  g\r\nST,+001", 14.9f, false},
      // A single line without its line end, as before.
      {"ST,+0012.345  g", 12.345f, false},
  };
  for (const Case& c : cases) {
    const float before = static_cast<float>(text::Timer()) - 5;
    f.DS(18) = 1;
    f.DS(19) = before;
    bal->Feed(c.backlog);
    f.autoc(0);
    EXPECT_FLOAT_EQ(f.DS(18), c.weight) << c.backlog.substr(c.backlog.size() - 20);
    if (c.settleRestarted)
      EXPECT_GT(f.DS(19), before + 4);
    else
      EXPECT_FLOAT_EQ(f.DS(19), before);
  }
}

TEST_F(Robot, ASilentBalanceLineShowsItsWeightAsNotLive) {
  Param(2, "2");
  auto bal = PlugFake(2);
  NEWQZAD& f = Start();
  bal->Feed("ST,+0012.345  g\r\n");
  f.autoc(0);
  EXPECT_EQ(f.Label4[4].BackColor(), forms::QBColor(2));
  Run(2);
  f.autoc(0);
  EXPECT_EQ(f.Label4[4].BackColor(), forms::QBColor(8));
  EXPECT_EQ(f.Label4[4].Caption(), "+0012.345");  // the last weight stays, greyed
  bal->gone = true;  // the adapter is pulled
  Run(2);
  f.autoc(0);
  EXPECT_EQ(f.Label4[4].BackColor(), forms::QBColor(8));
  bal->gone = false;  // plugged in again: the port opens again and the weights are live
  ASSERT_TRUE(f.MSComm2[0].Reopen());  // (the layer tries once a second of real time)
  bal->Feed("ST,+0013.000  g\r\n");
  f.autoc(0);
  EXPECT_EQ(f.Label4[4].Caption(), "+0013.000");
  EXPECT_EQ(f.Label4[4].BackColor(), forms::QBColor(2));
}

// A seat of target 2.00 g on a tare of 10 g weighed at 14.90 g (overshot by 2.90 g): the line's
// amount is what was given, never negative.
TEST_F(Robot, AnOvershootLargerThanTheTargetIsStoredAsTheAmountGiven) {
  StartData();
  StillController();
  auto bal = PlugFake(2);
  NEWQZAD& f = Start();
  f.ST(31) = 0;
  // The balance line gives the settled weight now.
  bal->Feed("ST,+0014.900  g\r\n");
  f.autoc(0);
  f.Label17[0].SetCaption("1");
  f.Label11[15].SetCaption("0.2");   // line 1's amount
  f.Label11[30].SetCaption("1");     // its bottle
  f.RobotAxisTable[246] = 1;
  f.RobotAxisTable[248] = 4;
  f.DS(0) = 2;
  f.DS(7) = 10;
  f.DS(18) = 14.9f;
  f.DS(15) = 0.015f;
  f.DS(9) = static_cast<float>(text::Timer());
  f.DS(19) = static_cast<float>(text::Timer()) - 30;
  f.autob(5);
  EXPECT_EQ(f.RobotAxisTable[248], 0);
  EXPECT_EQ(text::Trim(f.Label11[75].Caption()), "-2.90");
  EXPECT_NEAR(text::Val(f.Label11[60].Caption()), 0.2 * 4.9 / 2, 1e-4) << f.Label11[60].Caption();
}
