// The carriages bring the bottles a cup needs from the rack to free seats of the turntable and
// send them back when their lines are done, on the simulated robot; the typed cup and the
// failures of a transfer.
#include <cmath>

#include "platform/text/text.h"
#include "robot/tests/robot_fixture.h"

namespace rp = robot::plsdat;

namespace {

// Grams of stock solution and the stored amounts of the rack recipe (A-1 position 4, record
// 28): 0.2, 0.15 and 0.1 % of 1 % stocks on 10 g of goods.
constexpr int32_t kRackRecipe = 28;
const double kRackAmounts[] = {0.2, 0.15, 0.1};

void ExpectStored(int32_t record, const double* amounts, int lines) {
  int32_t r = record;
  ASSERT_TRUE(rp::RecipeJobFile(1, r, 1));
  for (int m = 1; m <= lines; ++m) {
    const double a = amounts[m - 1];
    EXPECT_NEAR(text::Val(rp::G().Job.ActualAmount(m)), a, a * 0.02) << "record " << record << " line " << m;
  }
}

// Cups assigned by the range boxes to balance b (1, 2): positions from..to of tray A-1.
void Assign(NEWQZAD& f, int b, int from, int to) {
  f.Text1[2].SetText(std::to_string(from));
  f.Text1[3].SetText(std::to_string(to));
  f.Command2[b - 1].Click();
}

}  // namespace

TEST_F(Robot, ThreeRackBottlesAreBroughtToSeatsDrippedAndSentBack) {
  StartData();
  auto& machine = Machine();
  Places({25, 26, 27});
  NEWQZAD& f = Start();
  Assign(f, 1, 4, 4);
  ASSERT_EQ(f.CupJobRecords[0], kRackRecipe);
  f.Command1[11].Click();
  // A brought bottle shows in white on its seat, a fixed one in yellow.
  ASSERT_TRUE(RunUntil([&] { return f.Label18[3].Caption() == " 25" || f.Label18[3].Caption() == "25"; }, 60));
  EXPECT_EQ(f.Label18[3].ForeColor(), forms::QBColor(15));
  EXPECT_EQ(f.Label18[0].ForeColor(), forms::QBColor(14));
  EXPECT_EQ(f.Label18[0].Caption(), text::Format(1, "##0"));
  // Its seat gets its grams only once the bottle stands there.
  EXPECT_TRUE(text::Trim(f.Label19[3].Caption()).empty() || machine.SeatBottle(1, 4) == 25);
  int seen = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        for (int seat = 4; seat <= 6; ++seat)
          if (!text::Trim(f.Label19[seat - 1].Caption()).empty() && text::Val(f.Label19[seat - 1].Caption()) > 0.05 &&
              machine.SeatBottle(1, seat) <= 0)
            ++seen;  // grams to drip at a seat without its bottle
        return f.ST(1) == 0;
      },
      900));
  EXPECT_EQ(seen, 0);
  EXPECT_TRUE(app().messages().empty()) << app().messages().front().prompt;
  ExpectStored(kRackRecipe, kRackAmounts, 3);
  // Every bottle is back in its rack place, the seats are empty, the gripper holds nothing.
  for (int bottle : {25, 26, 27}) EXPECT_EQ(machine.RackBottle(bottle), bottle);
  double dripped = 0;
  for (int seat = 4; seat <= 6; ++seat) {
    EXPECT_EQ(machine.SeatBottle(1, seat), 0) << "seat " << seat;
    EXPECT_TRUE(text::Trim(f.Label18[seat - 1].Caption()).empty());
    dripped += machine.Dripped(1, seat);
  }
  EXPECT_NEAR(dripped, 4.5, 0.1);
  EXPECT_EQ(machine.Holding(1), 0);
  EXPECT_EQ(f.RobotAxisTable[117], 0);
}

TEST_F(Robot, APickAtAnEmptyRackPlaceStopsTheBalanceAndDripsNothing) {
  StartData();
  auto& machine = Machine();
  Places({26, 27});  // bottle 25 is not in the rack
  NEWQZAD& f = Start();
  Assign(f, 1, 4, 4);
  f.Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0; }, 120));
  ASSERT_EQ(app().messages().size(), 1u);
  const std::string& said = app().messages()[0].prompt;
  EXPECT_NE(said.find("天平 1 停止"), std::string::npos) << said;
  EXPECT_NE(said.find("瓶號 25"), std::string::npos) << said;
  EXPECT_NE(said.find("沒有夾到"), std::string::npos) << said;
  EXPECT_EQ(f.RobotAxisTable[117], 1);  // the request stays posted
  EXPECT_EQ(machine.Openings(), 0);
  EXPECT_TRUE(text::Trim(f.Label19[3].Caption()).empty());
  int32_t r = kRackRecipe;
  ASSERT_TRUE(rp::RecipeJobFile(1, r, 1));
  EXPECT_EQ(text::Val(rp::G().Job.ActualAmount(1)), 0);
  // The bottle is put into its place: the next start picks it and finishes the cup.
  double v = 0, s = 0;
  rp::ParameterValues(64 + 25, v, s);
  machine.SetRackPlace(25, text::CInt(v), text::CInt(s), 25);
  f.Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0; }, 900));
  EXPECT_EQ(app().messages().size(), 1u);
  ExpectStored(kRackRecipe, kRackAmounts, 3);
}

TEST_F(Robot, APlaceOnATakenSeatStopsTheBalanceAndKeepsTheBottleInTheGripper) {
  StartData();
  auto& machine = Machine();
  Places({25, 26, 27});
  machine.SetSeatBottle(1, 4, 99);  // something stands on the first free seat
  NEWQZAD& f = Start();
  Assign(f, 1, 4, 4);
  f.Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0; }, 120));
  ASSERT_EQ(app().messages().size(), 1u);
  EXPECT_NE(app().messages()[0].prompt.find("無法在"), std::string::npos) << app().messages()[0].prompt;
  EXPECT_EQ(machine.Holding(1), 25);
  EXPECT_EQ(f.RobotAxisTable[117], 1);
  EXPECT_EQ(machine.Openings(), 0);
}

// 歸零 pressed while a carriage is under way stops its balance in the operator's words, not as a
// place the carriage cannot reach, and says where the bottle is: still to be picked on the way
// to the rack, in the gripper on the way to the seat.
TEST_F(Robot, HomePressedDuringATransferSaysItStoppedTheTransfer) {
  struct Case {
    int16_t step;      // the transfer step at which 歸零 is pressed
    bool held;         // the gripper holds the bottle then
  };
  for (const Case c : {Case{2, false}, Case{8, true}}) {
    SCOPED_TRACE(c.step);
    StartData();
    auto& machine = Machine();
    Places({25, 26, 27});
    NEWQZAD& f = Start();
    Assign(f, 1, 4, 4);
    f.Command1[11].Click();
    ASSERT_TRUE(RunUntil([&] { return f.TransferStep[1] == c.step; }, 120));
    f.Command1[3].Click();  // 歸零
    ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0; }, 120));
    ASSERT_EQ(app().messages().size(), 1u);
    const std::string& said = app().messages()[0].prompt;
    EXPECT_NE(said.find("天平 1 停止: 按了歸零, 台車 1 停止搬運 瓶號 25"), std::string::npos) << said;
    EXPECT_EQ(said.find("到不了"), std::string::npos) << said;
    EXPECT_NE(said.find(c.held ? "瓶號 25 還在夾子裡" : "還沒有取"), std::string::npos) << said;
    EXPECT_EQ(machine.Holding(1), c.held ? 25 : 0);
    EXPECT_EQ(machine.Openings(), 0);
    TearDown();
    SetUp();
  }
}

TEST_F(Robot, TwoBalancesServeTheirOwnTransfersAtOnce) {
  StartData();
  // A second rack recipe for balance 2 on bottles 28..30 at A-1 position 5 (record 37).
  std::string dyes;
  ASSERT_TRUE(files::ReadAll(rp::kDyeMasterFile, dyes));
  const char* codes[] = {"RED-128", "YEL-129", "BLU-130"};
  for (int i = 0; i < 3; ++i) {
    records::DyeMasterRecord d;
    d.SetCode(codes[i]);
    d.SetConcentration(1, 1);
    d.SetBottle(1, static_cast<int16_t>(28 + i));
    d.SetKind("D");
    d.SetUnit("%");
    dyes.append(reinterpret_cast<const char*>(d.data()), d.kLength);
  }
  ASSERT_TRUE(files::ReplaceAtomic(rp::kDyeMasterFile, dyes));
  int32_t rec = kRackRecipe;
  ASSERT_TRUE(rp::RecipeJobFile(1, rec, 1));
  records::JobRecord job = rp::G().Job;
  job.SetJobCode("DORL-A1-5");
  const double amounts2[] = {0.1, 0.25, 0.15};
  for (int m = 1; m <= 3; ++m) {
    job.SetComponentCode(m, codes[m - 1]);
    job.SetAmount(m, text::Format(amounts2[m - 1], "0000.00000"));
  }
  rp::G().Job = job;
  rec = 37;
  ASSERT_TRUE(rp::RecipeJobFile(2, rec, 1));
  std::string orders;
  ASSERT_TRUE(files::ReadAll(rp::kSlotOrderFile, orders));
  orders.replace(40, 10, "1000000000");
  ASSERT_TRUE(files::ReplaceAtomic(rp::kSlotOrderFile, orders));

  auto& machine = Machine();
  Places({25, 26, 27, 28, 29, 30});
  NEWQZAD& f = Start();
  Assign(f, 1, 4, 4);
  Assign(f, 2, 5, 5);
  ASSERT_EQ(f.CupJobRecords[12], 37);
  f.Command1[11].Click();
  f.Command1[12].Click();
  bool together = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        together = together || (f.RobotAxisTable[117] == 1 && f.RobotAxisTable[167] == 1 && f.TransferStep[1] > 0 &&
                                f.TransferStep[2] > 0);
        return f.ST(1) == 0 && f.ST(2) == 0;
      },
      900));
  EXPECT_TRUE(together) << "the two carriages never travelled at the same time";
  EXPECT_TRUE(app().messages().empty()) << app().messages().front().prompt;
  ExpectStored(kRackRecipe, kRackAmounts, 3);
  ExpectStored(37, amounts2, 3);
  for (int bottle = 25; bottle <= 30; ++bottle) EXPECT_EQ(machine.RackBottle(bottle), bottle);
  double dripped2 = 0;
  for (int seat = 4; seat <= 6; ++seat) dripped2 += machine.Dripped(2, seat);
  EXPECT_NEAR(dripped2, 5.0, 0.1);
}

TEST_F(Robot, ATypedCupIsBroughtWhenItWaitsAndIgnoredWhenDone) {
  StartData();
  StillController();
  // Cup 3 (record 10) is done, cup 5 (record 19) waits.
  int32_t rec = 10;
  ASSERT_TRUE(rp::RecipeJobFile(1, rec, 1));
  rp::G().Job.SetActualAmount(1, "0.25");
  ASSERT_TRUE(rp::RecipeJobFile(2, rec, 1));
  NEWQZAD& f = Start();
  f.ST(31) = 0;
  f.CupJobRecords[2] = 10;
  f.CupJobRecords[4] = 19;
  f.ST(1) = 1;
  f.Text1[4].SetText("3");
  f.ppddd(1);
  EXPECT_EQ(f.RobotAxisTable[244], 5);
  EXPECT_EQ(f.RobotAxisTable[117], 0);
  EXPECT_EQ(f.Text1[4].Text(), "");
  // Typed while it waits: cup 5 is taken with a transfer of the cup onto the balance.
  f.RobotAxisTable[210] = 1;
  f.CupJobRecords[0] = 1;
  f.Text1[4].SetText("5");
  f.ppddd(1);
  EXPECT_EQ(f.RobotAxisTable[244], 5);
  EXPECT_EQ(f.RobotAxisTable[117], 1);
  EXPECT_EQ(f.RobotAxisTable[17], f.TransferSourceX[4]);
  EXPECT_EQ(f.RobotAxisTable[18], f.TransferSourceY[4]);
  EXPECT_EQ(f.RobotAxisTable[19], f.TransferTargetX[0]);
  EXPECT_EQ(f.RobotAxisTable[20], f.TransferTargetY[0]);
  EXPECT_EQ(f.RobotAxisTable[21], 2);
  EXPECT_EQ(f.RobotAxisTable[22], 4);
  // No seat is dripped before the cup stands on the balance.
  f.autob(5);
  EXPECT_EQ(f.RobotAxisTable[248], 0);
  EXPECT_EQ(f.RobotAxisTable[246], 0);
}

TEST_F(Robot, ABottleWithoutARackPlaceIsSaidAndItsLineLeftOpen) {
  StartData();
  StillController();
  NEWQZAD& f = Start();
  f.ST(31) = 0;
  f.CupJobRecords[0] = 1;
  f.ST(1) = 1;
  f.ppddd(1);  // steps 0 to 3: the fixed bottles serve lines 1 to 3
  // Line 3 names bottle 130, which no rack place holds.
  f.Label11[32].SetCaption("130");
  f.Label11[77].SetCaption("");
  f.Label17[2].SetCaption("");
  f.Label19[2].SetCaption("");
  f.RobotAxisTable[210] = 3;
  f.ppddd(1);
  // Said in the balance's status line; no box stops the cycle.
  EXPECT_TRUE(app().messages().empty());
  EXPECT_NE(f.BalanceNote[0].Caption().find("瓶號 130 沒有瓶架位置"), std::string::npos) << f.BalanceNote[0].Caption();
  EXPECT_EQ(f.RobotAxisTable[117], 0);
  EXPECT_EQ(f.ST(1), 1);  // the balance goes on with the other lines
  EXPECT_EQ(f.Label11[77].Caption(), "----");
  // The cup stays open: the check goes back to the lines, it is not stored.
  for (int i = 0; i < 5; ++i) f.ppddd(1);
  EXPECT_NE(f.RobotAxisTable[210], 6);
  EXPECT_TRUE(app().messages().empty());
  EXPECT_NE(f.BalanceNote[0].Caption().find("瓶號 130 沒有瓶架位置"), std::string::npos) << f.BalanceNote[0].Caption();
}

TEST_F(Robot, ALineWithoutAFreeSeatKeepsTheCupOpenAndSaysWhichBottleWaits) {
  StartData();
  // Every seat of turntable 1 holds a fixed bottle: no seat is free for the rack bottles.
  int16_t set = 1;
  ASSERT_TRUE(rp::FixedBottleFile(1, set));
  for (int seat = 1; seat <= 12; ++seat) rp::G().FixedBottles.SetBottle(1, seat, static_cast<int16_t>(seat));
  ASSERT_TRUE(rp::FixedBottleFile(2, set));
  StillController();
  NEWQZAD& f = Start();
  f.ST(31) = 0;
  f.CupJobRecords[0] = kRackRecipe;
  f.ST(1) = 1;
  for (int i = 0; i < 8; ++i) f.ppddd(1);
  // Said in the balance's status line while it waits; no box stops the cycle.
  EXPECT_TRUE(app().messages().empty());
  EXPECT_EQ(f.BalanceNote[0].Caption(), "天平 1: 瓶號 25 等待中, 轉盤上沒有空座位 (第 1 行)");
  EXPECT_EQ(f.RobotAxisTable[117], 0);
  EXPECT_GE(f.RobotAxisTable[210], 3);
  EXPECT_LE(f.RobotAxisTable[210], 5);
  EXPECT_EQ(f.ST(1), 1);
  EXPECT_EQ(f.Label11[30].Caption(), "25");
}

TEST_F(Robot, ARackBottleIsPostedToTheLoadingPointOfItsSeatAsTheTurntableStands) {
  StartData();
  StillController();
  NEWQZAD& f = Start();
  f.ST(31) = 0;
  f.CupJobRecords[0] = kRackRecipe;
  f.ST(1) = 1;
  // The turntable stands with seat 5 at the drip station: the free seat 4 is loading point
  // 4 - 6 + 12 + 1 = 11.
  f.Ax(5, 3) = f.Ax(5, 2) = f.CupPositionTable[4];
  f.ppddd(1);
  EXPECT_EQ(f.RobotAxisTable[117], 1);
  EXPECT_EQ(f.RobotAxisTable[17], f.BottlePositionX[25]);
  EXPECT_EQ(f.RobotAxisTable[18], f.BottlePositionY[25]);
  EXPECT_EQ(f.RobotAxisTable[19], f.TransferTargetX[10]);
  EXPECT_EQ(f.RobotAxisTable[20], f.TransferTargetY[10]);
  EXPECT_EQ(f.RobotAxisTable[21], 3);
  EXPECT_EQ(f.RobotAxisTable[22], 2);
  EXPECT_EQ(f.Ax(5, 12), 1);
  EXPECT_EQ(text::Trim(f.Label18[3].Caption()), "25");
  EXPECT_EQ(f.Label18[3].ForeColor(), forms::QBColor(15));
  EXPECT_EQ(f.Label17[3].Caption(), "1");
  EXPECT_TRUE(text::Trim(f.Label19[3].Caption()).empty());  // its grams come with the bottle
  EXPECT_EQ(f.Label11[75].Caption(), "~~~");
}

// The box that tells balance 1 stopped (歸零 while its carriage carries a bottle) waits for
// its OK without holding the machine: while it stands open the line carries frames and
// balance 2 goes on dripping its cup.
TEST_F(Robot, TheOtherBalanceGoesOnWhileTheBoxOfOneStandsOpen) {
  StartData();
  auto& machine = Machine();
  Places({25, 26, 27});
  NEWQZAD& f = Start();
  Assign(f, 1, 4, 4);   // a rack recipe: carriage 1 brings its bottles
  Assign(f, 2, 1, 1);   // the fixed bottles of turntable 2 serve this one
  ASSERT_EQ(f.CupJobRecords[0], kRackRecipe);
  ASSERT_EQ(f.CupJobRecords[12], 1);
  f.Command1[12].Click();
  f.Command1[11].Click();
  auto dripped2 = [&] {
    double g = 0;
    for (int seat = 1; seat <= 12; ++seat) g += machine.Dripped(2, seat);
    return g;
  };
  ASSERT_TRUE(RunUntil([&] { return f.TransferStep[1] == 8; }, 120));
  ASSERT_GT(f.ST(2), 0);
  const double before = dripped2();
  ASSERT_LT(before, 5.0) << "balance 2 finished its cup before the test could hold a box open";
  size_t framesWhileOpen = 0;
  double drippedWhileOpen = 0;
  bool balance2Done = false;
  app().AnswerNextWith([&](const forms::Message&) {
    const size_t frames = Sim().Requests().size();
    const double at = dripped2();
    Run(60);   // the operator reads the box for a minute
    framesWhileOpen = Sim().Requests().size() - frames;
    drippedWhileOpen = dripped2() - at;
    balance2Done = f.ST(2) == 0;
    return forms::vbOK;
  });
  f.Command1[3].Click();  // 歸零
  ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0 && !app().messages().empty(); }, 120));
  ASSERT_EQ(app().messages().size(), 1u);
  EXPECT_NE(app().messages()[0].prompt.find("天平 1 停止: 按了歸零"), std::string::npos) << app().messages()[0].prompt;
  EXPECT_GT(framesWhileOpen, 100u) << "the line carried no frames while the box stood open";
  EXPECT_TRUE(drippedWhileOpen > 0.1 || balance2Done)
      << "balance 2 dripped " << drippedWhileOpen << " g in the minute the box of balance 1 stood open";
  EXPECT_EQ(machine.Holding(1), 25);
}
