// dorl ended at any moment (its process killed) and started again on the same simulated
// robot: what stands on the seats and hangs in the grippers is known again, the operator is
// told what was found before any cup starts, nothing is picked with a full gripper, and a
// cup taken again drips only what its lines lack.
#include <cmath>

#include "common/controllerframe.h"
#include "platform/text/text.h"
#include "robot/tests/rack_recipes.h"

namespace rp = robot::plsdat;

namespace {
using rack::Assign;
using rack::kRackAmounts;
using rack::kRackRecipe;
// Grams of 1 % stock solution the rack recipe's lines give on 10 g of goods.
const double kRackGrams[] = {2.0, 1.5, 1.0};
}  // namespace

class Restart : public rack::RackCup {
 protected:
  // The program ends without a word (its tables and screens are lost; the record and the
  // machine stay) and starts again; the operator gives balance 1 its cups again.
  NEWQZAD& KillAndStart() {
    app().ClearMessages();
    NEWQZAD& f = StartAgain();
    Assign(f, 1, 4, 4);
    return f;
  }
  // No bottle stands on a seat that neither its label nor a posted send-back names; a label
  // names a bottle the seat does not hold only for the seat a posted transfer brings it to.
  void ExpectNoBottleUnnamed(const std::string& when) {
    for (int k = 1; k <= 12; ++k) {
      const int label = text::CInt(text::Val(form_->Label18[k - 1].Caption()));
      const int held = std::max(model_->SeatBottle(1, k), 0);
      // A bottle the posted send-back takes from its seat is named by the transfer.
      const bool leaving = form_->RobotAxisTable[117] == 1 && form_->TransferReturnSeat[1] == k &&
                           form_->TransferBottle[1] == held;
      if (held > 0 && !leaving) {
        EXPECT_EQ(label, held) << when << ": seat " << k;
      }
      if (label > 0 && held == 0) {
        EXPECT_TRUE(form_->RobotAxisTable[117] == 1 && form_->TransferSeat[1] == k) << when << ": seat " << k;
      }
    }
  }
  void ExpectSeatsAsMachine(const std::string& when) {
    for (int k = 1; k <= 12; ++k) {
      const int label = text::CInt(text::Val(form_->Label18[k - 1].Caption()));
      EXPECT_EQ(label, std::max(model_->SeatBottle(1, k), 0)) << when << ": seat " << k;
    }
  }
  // The cup ends: its amounts stored, each bottle's seat dripped its line's grams once, every
  // bottle back in the rack.
  void ExpectCupDoneOnce(const std::string& when) {
    int32_t r = kRackRecipe;
    ASSERT_TRUE(rp::RecipeJobFile(1, r, 1));
    for (int m = 1; m <= 3; ++m) {
      const double a = kRackAmounts[m - 1];
      EXPECT_NEAR(text::Val(rp::G().Job.ActualAmount(m)), a, a * 0.02) << when << " line " << m;
    }
    double dripped = 0;
    for (int seat = 1; seat <= 12; ++seat) dripped += model_->Dripped(1, seat);
    EXPECT_NEAR(dripped, kRackGrams[0] + kRackGrams[1] + kRackGrams[2], 0.1) << when;
    for (int bottle = 25; bottle <= 27; ++bottle) EXPECT_EQ(model_->RackBottle(bottle), bottle) << when;
    EXPECT_EQ(model_->Holding(1), 0) << when;
    ExpectSeatsAsMachine(when);
  }
};

// Killed while the carriage carries bottle 25 to its seat; at the restart the operator is
// told, and sends it back to the rack or lets it go on to its seat.
TEST_F(Restart, ABottleInTheGripperIsFoundAndSentBackOrCarriedOn) {
  for (bool sendBack : {true, false}) {
    const std::string when = sendBack ? "sent back" : "carried on";
    TearDown();
    SetUp();
    NEWQZAD* f = &Begin();
    ASSERT_TRUE(RunUntil([&] { return f->TransferStep[1] == 8 && f->TransferBottle[1] == 25; }, 120)) << when;
    ASSERT_EQ(model_->Holding(1), 25);
    app().AnswerNext(sendBack ? forms::vbYes : forms::vbNo);
    f = &KillAndStart();
    bool told = false;
    for (const auto& m : app().messages()) told = told || m.prompt.find("台車 1 夾著 瓶號 25") != std::string::npos;
    EXPECT_TRUE(told) << when;
    EXPECT_EQ(model_->Openings(), 0) << when;  // nothing dripped before the cup is started again
    app().ClearMessages();
    f->Command1[11].Click();
    ASSERT_TRUE(RunUntil([&] { return f->ST(1) == 0; }, 900)) << when;
    EXPECT_TRUE(app().messages().empty()) << when << ": " << app().messages().front().prompt;
    ExpectCupDoneOnce(when);
  }
}

// Killed while carriage 1 carries bottle 25: the question what becomes of it opens over the
// main window once it is shown and arranged, not inside its first showing; while it stands the
// line carries frames, the balances are read and carriage 1 waits where it is with its load
// lifted.
TEST_F(Restart, TheStartUpQuestionOpensOverTheArrangedWindowAndHoldsOnlyItsCarriage) {
  NEWQZAD* f = &Begin();
  ASSERT_TRUE(RunUntil([&] { return f->TransferStep[1] == 8 && f->TransferBottle[1] == 25; }, 120));
  ASSERT_EQ(model_->Holding(1), 25);
  std::string asked;
  bool windowUp = false;
  std::vector<std::string> stale;
  size_t requestsWhileOpen = 0;
  bool weightsRead = false, carriageWaited = false;
  app().AnswerNextWith([&](const forms::Message& m) {
    if (!asked.empty()) return forms::vbOK;
    asked = m.prompt;
    windowUp = form_->Visible() && form_->FirstActivationDone == 1;
    for (const auto& [control, words] : form_->CaptionsWhenArranged()) {
      const auto* label = static_cast<const forms::Label*>(control);
      if (label->Caption() != words) stale.push_back(label->FullName() + " \"" + words + "\" -> \"" + label->Caption() + "\"");
    }
    const size_t before = Sim().Requests().size();
    form_->Label4[4].SetCaption("");
    Run(5);
    requestsWhileOpen = Sim().Requests().size() - before;
    weightsRead = !text::Trim(form_->Label4[4].Caption()).empty();
    carriageWaited = model_->Holding(1) == 25 && model_->Position(7) == 0 && form_->TransferStep[1] == 6;
    return forms::vbNo;
  });
  f = &KillAndStart();
  ASSERT_NE(asked.find("台車 1 夾著 瓶號 25: 送回瓶架 ?"), std::string::npos) << asked;
  EXPECT_TRUE(windowUp) << "the question opened inside the window's first showing";
  EXPECT_TRUE(stale.empty()) << "arranged with other words: " << stale.front();
  EXPECT_GT(requestsWhileOpen, 10u);
  EXPECT_TRUE(weightsRead);
  EXPECT_TRUE(carriageWaited);
  // What the check found follows the question.
  Run(1);
  ASSERT_EQ(app().messages().size(), 2u);
  EXPECT_NE(app().messages()[1].prompt.find("開機檢查:\n台車 1 夾著 瓶號 25"), std::string::npos) << app().messages()[1].prompt;
  // Carried on: the cup is finished with the bottle it brought.
  app().ClearMessages();
  f->Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return f->ST(1) == 0; }, 900));
  EXPECT_TRUE(app().messages().empty()) << app().messages().front().prompt;
  ExpectCupDoneOnce("carried on");
}

// Without the record nothing names what the gripper holds: the carriage does not go to pick
// with it, the balance stops in words and no bottle reaches a seat.
TEST_F(Restart, AFullGripperIsNeverSentToPick) {
  NEWQZAD* f = &Begin();
  ASSERT_TRUE(RunUntil([&] { return f->TransferStep[1] == 8 && f->TransferBottle[1] == 25; }, 120));
  form_.reset();
  ASSERT_TRUE(files::DeleteFile(NEWQZAD::kSeatRecordFile));
  f = &KillAndStart();
  ASSERT_EQ(app().messages().size(), 1u);
  EXPECT_NE(app().messages()[0].prompt.find("台車 1 的夾子夾著不明的東西"), std::string::npos) << app().messages()[0].prompt;
  app().ClearMessages();
  f->Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return f->ST(1) == 0; }, 300));
  ASSERT_EQ(app().messages().size(), 1u);
  EXPECT_NE(app().messages()[0].prompt.find("夾著東西"), std::string::npos) << app().messages()[0].prompt;
  EXPECT_EQ(model_->Holding(1), 25);
  for (int seat = 1; seat <= 12; ++seat) EXPECT_NE(model_->SeatBottle(1, seat), 25) << seat;
  EXPECT_EQ(model_->Openings(), 0);
}

// Killed at moments of the cup: each line ends at its target once, the simulator's grams
// equal the stored ones, the seats are known again.
TEST_F(Restart, ACupKilledAndStartedAgainDripsOnlyWhatItsLinesLack) {
  struct Case {
    const char* when;
    int dripStep;      // the drip control's step at the kill (0: any)
    int finished;      // lines finished at the kill, at least
    int transferStep;  // the carriage's step at the kill (0: any)
  } cases[] = {
      {"during a dose", 3, 0, 0},
      {"at a weighing", 4, 0, 0},
      {"one line dripped", 0, 1, 0},
      {"two lines dripped, a bottle going back", 0, 2, 8},
      {"all dripped, the last bottle going back", 0, 3, 4},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    NEWQZAD* f = &Begin();
    auto finished = [&] {
      int n = 0;
      for (int m = 1; m <= 3; ++m) {
        const std::string d = text::Trim(f->Label11[74 + m].Caption());
        n += !d.empty() && d != "~~~" && d != "----";
      }
      return n;
    };
    ASSERT_TRUE(RunUntil(
        [&] {
          return (c.dripStep == 0 || f->RobotAxisTable[248] == c.dripStep) && finished() >= c.finished &&
                 (c.transferStep == 0 || (f->RobotAxisTable[117] == 1 && f->TransferStep[1] == c.transferStep));
        },
        600))
        << c.when;
    Run(0.05);
    f = &KillAndStart();
    ExpectNoBottleUnnamed(std::string(c.when) + ", at the restart");
    app().ClearMessages();  // what the start-up found (a bottle in the gripper) was said
    f->Command1[11].Click();
    ASSERT_TRUE(RunUntil([&] { return f->ST(1) == 0; }, 900)) << c.when;
    EXPECT_TRUE(app().messages().empty()) << c.when << ": " << app().messages().front().prompt;
    ExpectCupDoneOnce(c.when);
  }
}


// The plug of the controller's and balances' lines is pulled while a seat drips and put back
// after 6 s: the lost line is told, the weights are not shown as live, no old weight is taken
// as the dose's result, and the cup goes on (started again by the operator where the loss
// stopped it) with each line dripped once.
TEST_F(Restart, APulledLineIsToldAndTheCupGoesOnOnceItIsBack) {
  struct Case {
    const char* when;
    int dripStep;      // the drip control's step at the pull (0: any)
    int transferStep;  // the carriage's step at the pull (0: any)
    // An axis seen travelling at the pull (0: none asked for); -1 and -2: axis 1 with its
    // target set and not started yet (-1: its answers then come late, -2: the plug is pulled)
    int movingAxis;
    bool homed;        // the moving axis is homed on the machine while the line is gone
  } cases[] = {
      {"during a dose", 3, 0, 0, false},
      {"at a weighing", 4, 0, 0, false},
      // The line goes while the carriage is under way to the bottle and to the seat: the
      // machine finishes the move unseen.
      {"while the carriage goes to the bottle", 0, 2, 1, false},
      {"while the carriage brings the bottle", 0, 8, 1, false},
      {"while the carriage crosses to the seat", 0, 8, 3, false},
      // The controller drops the move and the axis goes home (as a controller started anew
      // stands at home): where the axis stands is read back before anything moves.
      {"while the carriage goes to the bottle, homed meanwhile", 0, 2, 1, true},
      {"while the carriage brings the bottle, homed meanwhile", 0, 8, 3, true},
      // The carriage's start is carried out but its answer, and the next ones, come too late:
      // the move is not made twice.
      {"at the carriage's start, answers late", 0, 2, -1, false},
      // The line goes as the carriage's targets are set, before its start: the start is never
      // heard, and the axis still shows the count of the move before (to the bottle). Where it
      // stands is found by homing it; the bottle is then set down at its seat.
      {"before the carriage's start to the seat", 0, 8, -2, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    NEWQZAD* f = &Begin();
    ASSERT_TRUE(RunUntil(
        [&] {
          return (c.dripStep == 0 || f->RobotAxisTable[248] == c.dripStep) &&
                 (c.transferStep == 0 || (f->RobotAxisTable[117] == 1 && f->TransferStep[1] == c.transferStep)) &&
                 (c.movingAxis <= 0 || (f->Ax(c.movingAxis, 9) == 1 && f->Ax(c.movingAxis, 8) > 0)) &&
                 (c.movingAxis >= 0 || (f->Ax(1, 9) == 0 && std::abs(f->Ax(1, 2) - f->Ax(1, 3)) > 100));
        },
        600))
        << c.when;
    if (c.movingAxis == -1) {
      Sim().SetFault(controllersim::Fault::Late, 4, 1.5);
      Run(3);
      ASSERT_TRUE(RunUntil([&] { return !model_->AxisMoving(1) && f->Ax(1, 9) == 0; }, 60)) << c.when;
      EXPECT_NEAR(f->Ax(1, 3), model_->Position(1), f->Ax(1, 15) + 30) << c.when;
    } else {
      pulled_ = true;
      if (c.homed) model_->OnBit(Sim(), 1100 + 100 * (c.movingAxis - 1), false);
      EXPECT_TRUE(RunUntil([&] { return f->Label4[2].Caption() == controllerframe::LostLineText(1); }, 6))
          << c.when << ": " << f->Label4[2].Caption();
      EXPECT_TRUE(RunUntil([&] { return f->Label4[4].BackColor() == forms::QBColor(8); }, 3)) << c.when;
      Run(6);
      pulled_ = false;
    }
    int starts = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
          if (f->ST(1) == 0 && !app().messages().empty() && starts < 5) {
            ++starts;
            app().ClearMessages();
            f->Command1[11].Click();
          }
          return f->ST(1) == 0 && app().messages().empty();
        },
        900))
        << c.when << ": starts " << starts << " ST " << f->ST(1) << " step " << f->TransferStep[1] << " drip "
        << f->RobotAxisTable[248] << " hold " << model_->Holding(1) << " link " << f->Label4[2].Caption() << " : "
        << (app().messages().empty() ? std::string("no message") : app().messages().back().prompt) << " / "
        << f->BalanceNote[0].Caption();
    ExpectCupDoneOnce(c.when);
    // Where the program takes the carriage and the turntable to stand is where they stand.
    for (int n : {1, 3, 5})
      EXPECT_NEAR(f->Ax(n, 3), model_->Position(n), f->Ax(n, 15) + 30) << c.when << ": axis " << n;
  }
}

// The record says rack bottles 29 and 39 stand on seats 4 and 5 (dorl ended between cups):
// at the start the operator is asked whether they go back to the rack. Taken, the carriage
// brings both back before anything drips, and the next cup fetches its bottles again; declined,
// the cup's lines on bottles 39 and 29 drip where they stand and the cycle sends them back
// once done. Either way each line is dripped once, as stored, and every bottle is where the
// screen says.
TEST_F(Restart, RackBottlesLeftOnSeatsAreOfferedForTheRack) {
  for (bool sendBack : {true, false}) {
    const std::string when = sendBack ? "sent back" : "kept";
    TearDown();
    SetUp();
    StartData();
    rack::WriteSecondRecipe(39);   // lines on bottles 39, 29 and 30, at A-1 position 5
    Machine();
    Places({25, 26, 27, 30});
    model_->SetSeatBottle(1, 4, 29);
    model_->SetSeatBottle(1, 5, 39);
    ASSERT_TRUE(files::ReplaceAtomic(NEWQZAD::kSeatRecordFile, "1 S 0 0 0 29 39 0 0 0 0 0 0 0\n"));
    app().AnswerNext(sendBack ? forms::vbYes : forms::vbNo);
    NEWQZAD& f = Start();
    Run(1);
    ASSERT_EQ(app().messages().size(), 1u) << when;
    EXPECT_EQ(app().messages()[0].prompt, "轉盤 1 的座位上有瓶架的瓶子: 瓶號 29 (座位 4), 瓶號 39 (座位 5): 送回瓶架 ?");
    app().ClearMessages();
    // Both stay named on their seats until the carriage takes them.
    EXPECT_EQ(text::Trim(f.Label18[3].Caption()), "29") << when;
    EXPECT_EQ(text::Trim(f.Label18[4].Caption()), "39") << when;
    Assign(f, 1, 5, 5);
    f.Command1[11].Click();
    int openingsWhenBack = -1;
    double seatsDrippedFirst = -1;
    ASSERT_TRUE(RunUntil(
        [&] {
          if (openingsWhenBack < 0 && model_->RackBottle(29) == 29 && model_->RackBottle(39) == 39)
            openingsWhenBack = model_->Openings();
          if (seatsDrippedFirst < 0 && model_->Openings() > 0)
            seatsDrippedFirst = model_->RackBottle(29) + model_->RackBottle(39);
          return f.ST(1) == 0;
        },
        900))
        << when;
    EXPECT_TRUE(app().messages().empty()) << when << ": " << app().messages().front().prompt;
    if (sendBack) {
      EXPECT_EQ(openingsWhenBack, 0) << "both back in the rack before anything dripped";
    } else {
      EXPECT_EQ(seatsDrippedFirst, 0) << "both on their seats when the cup began to drip";
      EXPECT_GT(model_->Dripped(1, 4), 0) << "bottle 29 dripped where it stood";
      EXPECT_GT(model_->Dripped(1, 5), 0) << "bottle 39 dripped where it stood";
    }
    int32_t r = rack::kSecondRecipe;
    ASSERT_TRUE(rp::RecipeJobFile(1, r, 1));
    const int bottles[] = {39, 29, 30};
    for (int m = 1; m <= 3; ++m) {
      const double stored = text::Val(rp::G().Job.ActualAmount(m));
      EXPECT_NEAR(stored, rack::kSecondAmounts[m - 1], rack::kSecondAmounts[m - 1] * 0.02) << when << " line " << m;
      EXPECT_NEAR(stored * 10, model_->DrippedFromBottle(bottles[m - 1]), 0.02) << when << " line " << m;
    }
    for (int bottle : {29, 30, 39}) EXPECT_EQ(model_->RackBottle(bottle), bottle) << when;
    EXPECT_EQ(model_->SeatBottle(1, 4), 0) << when;
    EXPECT_EQ(model_->SeatBottle(1, 5), 0) << when;
    EXPECT_EQ(model_->Holding(1), 0) << when;
    ExpectSeatsAsMachine(when);
  }
}

// dorl ended during a dose of balance 1 and its cup is lighter when it starts again: the
// question whether the line is dripped anew waits for its answer without holding the machine;
// balance 2 drips its cup meanwhile.
TEST_F(Restart, TheQuestionOfALighterCupHoldsOnlyItsOwnBalance) {
  NEWQZAD* f = &Begin();
  ASSERT_TRUE(RunUntil([&] { return f->RobotAxisTable[248] == 3; }, 600));
  form_.reset();
  Run(3);
  model_->AddWeight(1, -3);   // the cup was emptied a little while dorl was away
  f = &KillAndStart();
  app().ClearMessages();
  Assign(*f, 2, 1, 1);
  f->Command1[12].Click();
  ASSERT_TRUE(RunUntil([&] { return model_->Dripped(2, 1) > 0.05; }, 300));
  auto dripped2 = [&] {
    double g = 0;
    for (int seat = 1; seat <= 12; ++seat) g += model_->Dripped(2, seat);
    return g;
  };
  double whileOpen = -1;
  bool balance2Done = false;
  std::string asked;
  app().AnswerNextWith([&](const forms::Message& m) {
    asked = m.prompt;
    const double at = dripped2();
    Run(30);
    whileOpen = dripped2() - at;
    balance2Done = f->ST(2) == 0;
    return forms::vbYes;
  });
  f->Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return !asked.empty(); }, 300));
  EXPECT_NE(asked.find("杯子比中斷前輕"), std::string::npos) << asked;
  EXPECT_TRUE(whileOpen > 0.1 || balance2Done) << "balance 2 dripped " << whileOpen << " g while the question was open";
  // Answered yes, balance 1 drips the line anew; nothing is asked twice.
  auto dripped1 = [&] {
    double g = 0;
    for (int seat = 1; seat <= 12; ++seat) g += model_->Dripped(1, seat);
    return g;
  };
  const double before = dripped1();
  EXPECT_TRUE(RunUntil([&] { return dripped1() > before + 0.05; }, 120));
  EXPECT_EQ(app().messages().size(), 1u);
}
