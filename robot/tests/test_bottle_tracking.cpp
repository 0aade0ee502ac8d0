// The robot keeps track of its rack bottles over many cups on the simulated robot: after every
// cup each seat label names what the seat holds, and every bottle brought ends in its rack
// place, also across a stop in the middle of a transfer; a line that waits for a seat or for a
// bottle in use on the other side is said in the balance's status line and never freezes the
// cycle.
#include <cmath>

#include "platform/text/text.h"
#include "robot/tests/rack_recipes.h"

namespace rp = robot::plsdat;

using namespace rack;

class Bottles : public Robot {
 protected:
  // Every seat label of turntable b names the bottle the machine's seat holds (empty: none).
  void ExpectSeatsAsMachine(int b, const std::string& when) {
    for (int k = 1; k <= 12; ++k) {
      const int label = text::CInt(text::Val(form_->Label18[12 * (b - 1) + k - 1].Caption()));
      EXPECT_EQ(label, std::max(model_->SeatBottle(b, k), 0)) << when << ": turntable " << b << " seat " << k;
    }
  }
  void ExpectRackWhole(int from, int to, const std::string& when) {
    for (int bottle = from; bottle <= to; ++bottle) EXPECT_EQ(model_->RackBottle(bottle), bottle) << when;
    EXPECT_EQ(model_->Holding(1), 0) << when;
    EXPECT_EQ(model_->Holding(2), 0) << when;
  }
  bool Idle(int b) { return form_->ST(b) == 0; }
};

TEST_F(Bottles, TheRackRecipeTenTimesInARowPutsEveryBottleBack) {
  StartData();
  Machine();
  Places({25, 26, 27});
  NEWQZAD& f = Start();
  for (int run = 1; run <= 10; ++run) {
    const std::string when = "cup " + std::to_string(run);
    Reopen(kRackRecipe);
    Assign(f, 1, 4, 4);
    f.Command1[11].Click();
    ASSERT_TRUE(RunUntil([&] { return Idle(1); }, 900)) << when;
    ASSERT_TRUE(app().messages().empty()) << when << ": " << app().messages().front().prompt;
    ExpectStored(kRackRecipe, kRackAmounts, 3, when);
    ExpectSeatsAsMachine(1, when);
    ExpectRackWhole(25, 27, when);
  }
}

TEST_F(Bottles, BothBalancesRepeatTheirRackRecipesAndKeepTrack) {
  StartData();
  WriteSecondRecipe();
  Machine();
  Places({25, 26, 27, 28, 29, 30});
  NEWQZAD& f = Start();
  for (int run = 1; run <= 4; ++run) {
    const std::string when = "cups " + std::to_string(run);
    Reopen(kRackRecipe);
    Reopen(kSecondRecipe);
    Assign(f, 1, 4, 4);
    Assign(f, 2, 5, 5);
    f.Command1[11].Click();
    f.Command1[12].Click();
    ASSERT_TRUE(RunUntil([&] { return Idle(1) && Idle(2); }, 900)) << when;
    ASSERT_TRUE(app().messages().empty()) << when << ": " << app().messages().front().prompt;
    ExpectStored(kRackRecipe, kRackAmounts, 3, when);
    ExpectStored(kSecondRecipe, kSecondAmounts, 3, when);
    ExpectSeatsAsMachine(1, when);
    ExpectSeatsAsMachine(2, when);
    ExpectRackWhole(25, 30, when);
  }
}

// The operator stops the balance while its carriage is at a step of a transfer, and starts it
// again with 計量 (which homes the turntable): the transfer ends where its labels say.
TEST_F(Bottles, AStopAndRestartInTheMiddleOfATransferKeepsTheBottlesWhereTheLabelsSay) {
  struct Case {
    int step;          // the carriage's step when the operator stops
    bool backToRack;   // the transfer is a send-back
  } cases[] = {{2, false}, {5, false}, {8, false}, {11, false}, {2, true}, {8, true}, {11, true}};
  for (const Case& c : cases) {
    const std::string when = "stopped at step " + std::to_string(c.step) + (c.backToRack ? " of a send-back" : "");
    TearDown();
    SetUp();
    StartData();
    Machine();
    Places({25, 26, 27});
    NEWQZAD& f = Start();
    Assign(f, 1, 4, 4);
    f.Command1[11].Click();
    // A send-back is one whose bottle is a brought one leaving its seat (the request's place
    // kind is the rack's).
    ASSERT_TRUE(RunUntil(
        [&] {
          const bool back = f.RobotAxisTable[22] == 3;
          return f.RobotAxisTable[117] == 1 && back == c.backToRack && f.TransferStep[1] == c.step;
        },
        600))
        << when;
    f.Command1[15].Click();  // 停
    Run(3);
    f.Command1[11].Click();  // 計量
    ASSERT_TRUE(RunUntil([&] { return Idle(1); }, 900)) << when;
    ASSERT_TRUE(app().messages().empty()) << when << ": " << app().messages().front().prompt;
    ExpectStored(kRackRecipe, kRackAmounts, 3, when);
    ExpectSeatsAsMachine(1, when);
    ExpectRackWhole(25, 27, when);
  }
}

// Balance 1 has one free seat for three rack bottles, and its first bottle is the one balance 2
// uses first: its lines wait, for longer than a seat's drip limit, while both balances run.
// Every box that might come stays open a minute (the cycle stands still meanwhile); none comes.
TEST_F(Bottles, WaitingLinesAreSaidInTheStatusLineAndBothBalancesGoOn) {
  StartData();
  int16_t set = 1;
  ASSERT_TRUE(rp::FixedBottleFile(1, set));
  for (int seat = 5; seat <= 12; ++seat) rp::G().FixedBottles.SetBottle(1, seat, static_cast<int16_t>(40 + seat));
  ASSERT_TRUE(rp::FixedBottleFile(2, set));
  WriteSecondRecipe(25, 1.0);
  auto& machine = Machine();
  machine.settleSeconds = 2;
  machine.speedFactor = 0.3;
  Places({25, 26, 27, 29, 30});
  NEWQZAD& f = Start();
  Assign(f, 1, 4, 4);
  Assign(f, 2, 5, 5);
  for (int i = 0; i < 20; ++i) app().AnswerNext(forms::vbOK, 60000);
  f.Command1[12].Click();
  ASSERT_TRUE(RunUntil([&] { return f.RobotAxisTable[167] == 1; }, 60));  // balance 2 fetches bottle 25
  f.Command1[11].Click();
  std::vector<std::string> said;
  double firstWait = -1, lastWait = -1;  // seconds
  ASSERT_TRUE(RunUntil(
      [&] {
        const std::string& note = f.BalanceNote[0].Caption();
        if (!note.empty() && (said.empty() || said.back() != note)) said.push_back(note);
        if (note.find("瓶號 25 等待中") != std::string::npos) {
          lastWait = app().NowMs() / 1000;
          if (firstWait < 0) firstWait = lastWait;
        }
        return Idle(1) && Idle(2);
      },
      1800));
  ASSERT_TRUE(app().messages().empty()) << app().messages().front().prompt;
  EXPECT_GT(lastWait - firstWait, 70) << "line 1 did not wait longer than a seat's drip limit";
  bool otherSide = false, noSeat = false;
  for (const std::string& s : said) {
    otherSide = otherSide || s == "天平 1: 瓶號 25 等待中, 瓶子在另一個轉盤使用 (第 1 行)";
    noSeat = noSeat || s.find("轉盤上沒有空座位") != std::string::npos;
  }
  EXPECT_TRUE(otherSide);
  EXPECT_TRUE(noSeat);
  EXPECT_EQ(f.BalanceNote[0].Caption(), "");  // the cup is done: nothing waits
  ExpectStored(kRackRecipe, kRackAmounts, 3, "balance 1");
  const double second[] = {1.0, 0.25, 0.15};
  ExpectStored(kSecondRecipe, second, 3, "balance 2");
  ExpectSeatsAsMachine(1, "end");
  ExpectSeatsAsMachine(2, "end");
  ExpectRackWhole(25, 27, "end");
}

// A pick at an empty rack place stops the balance while another seat is being dripped; the
// operator puts the bottle back and starts the balance again long after: the seat gets its
// time again and the cup ends without a drip alarm.
TEST_F(Bottles, AResumeAfterAnEmptyPickGivesTheInterruptedSeatItsTimeAgain) {
  StartData();
  auto& machine = Machine();
  Places({25, 27});  // bottle 26 is not in the rack
  NEWQZAD& f = Start();
  Assign(f, 1, 4, 4);
  f.Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return Idle(1); }, 300));
  ASSERT_EQ(app().messages().size(), 1u);
  EXPECT_NE(app().messages()[0].prompt.find("瓶號 26"), std::string::npos) << app().messages()[0].prompt;
  EXPECT_GT(f.RobotAxisTable[248], 0) << "the stop came with no seat being dripped";
  Run(90);
  double v = 0, s = 0;
  rp::ParameterValues(64 + 26, v, s);
  machine.SetRackPlace(26, text::CInt(v), text::CInt(s), 26);
  f.Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return Idle(1); }, 900));
  EXPECT_EQ(app().messages().size(), 1u) << app().messages().back().prompt;
  ExpectStored(kRackRecipe, kRackAmounts, 3, "after the resume");
  ExpectSeatsAsMachine(1, "end");
  ExpectRackWhole(25, 27, "end");
}

// Balance 1 stops on an empty rack place and its box stays open for 80 s, the cycle going on
// under it; balance 2 was dripping and carrying: it goes on without a false time-out.
TEST_F(Bottles, ABoxLeftOpenDoesNotCountOnTheOtherBalancesTimeLimits) {
  StartData();
  WriteSecondRecipe();
  Machine();
  Places({25, 27, 28, 29, 30});  // bottle 26 is not in the rack
  NEWQZAD& f = Start();
  Assign(f, 1, 4, 4);
  Assign(f, 2, 5, 5);
  bool busy = false;
  app().AnswerNextWith([&](const forms::Message&) {
    busy = f.RobotAxisTable[298] > 0 || f.RobotAxisTable[167] > 0;
    Run(80);
    return forms::vbOK;
  });
  f.Command1[11].Click();
  f.Command1[12].Click();
  ASSERT_TRUE(RunUntil([&] { return Idle(1) && Idle(2) && !app().messages().empty(); }, 900));
  EXPECT_TRUE(busy) << "balance 2 was neither dripping nor carrying when balance 1 stopped";
  ASSERT_EQ(app().messages().size(), 1u) << app().messages().back().prompt;
  EXPECT_NE(app().messages()[0].prompt.find("天平 1 停止"), std::string::npos) << app().messages()[0].prompt;
  ExpectStored(kSecondRecipe, kSecondAmounts, 3, "balance 2");
}
