// A working day of the robot on the simulated machine: rack recipes on both balances, cup
// after cup, with faults on the way: dorl killed while a seat drips and while a carriage
// carries a bottle, the controller silent for 21 s, the cycle held up by a box left open during
// a dose, the plug of the machine's lines pulled for 6 s while a carriage carries a bottle, and
// the machine's simulator ended (while a seat drips, and while a carriage carries a bottle) and
// started again on the machine it left.
// Each cup's stored amounts equal what the simulator dripped at its seats, no cup is dripped
// twice, and no bottle stands where the screen does not say. The short day (four rounds) runs
// always; DYELAB_LONG_TESTS=1 runs 22 rounds (44 cups) and prints its figures.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "platform/text/text.h"
#include "robot/tests/rack_recipes.h"

using namespace rack;

namespace {

enum class Fault {
  None,
  KillWhileDripping,
  KillWhileCarrying,
  SilentController,
  BoxDuringADose,
  LineLost,
  SimulatorRestart,
  SimulatorRestartWhileCarrying
};

const char* Name(Fault f) {
  switch (f) {
    case Fault::KillWhileDripping: return "dorl killed while a seat drips";
    case Fault::KillWhileCarrying: return "dorl killed while a carriage carries a bottle";
    case Fault::SilentController: return "the controller silent for 21 s";
    case Fault::BoxDuringADose: return "a box open 30 s during a dose";
    case Fault::LineLost: return "the machine's lines pulled for 6 s while a carriage carries a bottle";
    case Fault::SimulatorRestart: return "the simulator ended while a seat drips and started again";
    case Fault::SimulatorRestartWhileCarrying:
      return "the simulator ended while a carriage carries a bottle and started again";
    default: return "none";
  }
}

}  // namespace

class RobotDay : public Robot {
 protected:
  NEWQZAD& KillAndStart() { return StartAgain(); }
  // The grams the bottle of line m (1..3) of balance b's recipe dripped so far.
  double Dripped(int b, int m) const { return model_->DrippedFromBottle((b == 1 ? 24 : 27) + m); }
};

TEST_F(RobotDay, CupsOverBothBalancesWithFaultsAreStoredAsDripped) {
  const char* env = std::getenv("DYELAB_LONG_TESTS");
  const bool longDay = env != nullptr && std::strcmp(env, "1") == 0;
  const int rounds = longDay ? 22 : 4;
  const Fault plan[] = {Fault::KillWhileDripping, Fault::None,           Fault::KillWhileCarrying, Fault::SilentController,
                        Fault::LineLost,          Fault::BoxDuringADose, Fault::SimulatorRestart,  Fault::KillWhileDripping,
                        Fault::SimulatorRestartWhileCarrying, Fault::SimulatorRestart, Fault::LineLost};
  const Fault shortPlan[] = {Fault::KillWhileDripping, Fault::KillWhileCarrying, Fault::SimulatorRestart,
                             Fault::SimulatorRestartWhileCarrying};
  const std::initializer_list<int> rack = {25, 26, 27, 28, 29, 30};
  StartData();
  WriteSecondRecipe();
  Machine();
  Places(rack);
  std::filesystem::create_directories(root_ / "sim");
  model_->stateFile = (root_ / "sim" / "robot-machine.state").string();
  NEWQZAD* f = &Start();
  int cups = 0, kills = 0, stops = 0, losses = 0, restarts = 0;
  double worst = 0;
  const int32_t records[3] = {0, kRackRecipe, kSecondRecipe};
  const double* amounts[3] = {nullptr, kRackAmounts, kSecondAmounts};
  for (int round = 0; round < rounds; ++round) {
    const Fault fault = longDay ? plan[round % std::size(plan)] : shortPlan[round % std::size(shortPlan)];
    const std::string when = "round " + std::to_string(round + 1) + " (" + Name(fault) + ")";
    std::array<std::array<double, 13>, 3> before{};
    for (int b = 1; b <= 2; ++b) {
      Reopen(records[b]);
      for (int m = 1; m <= 3; ++m) before[static_cast<size_t>(b)][static_cast<size_t>(m)] = Dripped(b, m);
    }
    auto startBoth = [&] {
      Assign(*f, 1, 4, 4);
      Assign(*f, 2, 5, 5);
      f->Command1[11].Click();
      f->Command1[12].Click();
    };
    startBoth();
    switch (fault) {
      case Fault::KillWhileDripping:
      case Fault::KillWhileCarrying: {
        const bool dripping = fault == Fault::KillWhileDripping;
        ASSERT_TRUE(RunUntil(
            [&] {
              return dripping ? f->RobotAxisTable[248] == 3 || f->RobotAxisTable[298] == 3
                              : f->TransferStep[1] == 8 || f->TransferStep[2] == 8;
            },
            600))
            << when;
        // A bottle found in a gripper goes on to where it was going.
        for (int i = 0; i < 2; ++i) app().AnswerNext(forms::vbNo);
        f = &KillAndStart();
        ++kills;
        app().ClearMessages();
        startBoth();
        break;
      }
      case Fault::SilentController:
        Run(5);
        Sim().SetFault(controllersim::Fault::Silent);
        Run(21);
        Sim().SetFault(controllersim::Fault::None);
        break;
      case Fault::LineLost:
        ASSERT_TRUE(RunUntil([&] { return f->TransferStep[1] == 8 || f->TransferStep[2] == 8; }, 600)) << when;
        pulled_ = true;
        Run(6);
        pulled_ = false;
        ++losses;
        break;
      case Fault::SimulatorRestart: {
        // A seat drips while every axis stands still: a move under way would be lost with the
        // controller's counts.
        const auto still = [&] {
          for (int n = 1; n <= 8; ++n)
            if (f->Ax(n, 9) != 0 || model_->AxisMoving(n)) return false;
          return true;
        };
        ASSERT_TRUE(RunUntil([&] { return (f->RobotAxisTable[248] == 3 || f->RobotAxisTable[298] == 3) && still(); }, 600))
            << when;
        RestartMachine(rack, 3);
        if (HasFatalFailure()) return;
        ++restarts;
        break;
      }
      case Fault::SimulatorRestartWhileCarrying:
        // The carriage is under way with its bottle: the restarted controller drops the move
        // part way, with its counts.
        ASSERT_TRUE(RunUntil(
            [&] {
              for (int u = 1; u <= 2; ++u)
                if (f->TransferStep[u] == 8 && f->Ax(u, 9) == 1 && f->Ax(u, 8) > 0 && model_->AxisMoving(u)) return true;
              return false;
            },
            600))
            << when;
        RestartMachine(rack, 3);
        if (HasFatalFailure()) return;
        ++restarts;
        break;
      case Fault::BoxDuringADose:
        ASSERT_TRUE(RunUntil([&] { return f->RobotAxisTable[248] == 3; }, 600)) << when;
        app().AnswerNext(forms::vbOK, 30000);
        f->Report("試驗: 訊息框開著");
        app().ClearMessages();
        break;
      default:
        break;
    }
    // A balance stopped by the fault (a carriage that did not answer in time) is started again
    // by the operator, as often as it stops.
    ASSERT_TRUE(RunUntil(
        [&] {
          for (int b = 1; b <= 2; ++b) {
            if (f->ST(b) != 0 || app().messages().empty()) continue;
            ++stops;
            app().ClearMessages();
            f->Command1[10 + b].Click();
          }
          return f->ST(1) == 0 && f->ST(2) == 0 && app().messages().empty();
        },
        1800))
        << when << ": balance 1 " << f->ST(1) << " step " << f->RobotAxisTable[210] << " drip " << f->RobotAxisTable[248]
        << " carriage " << f->TransferStep[1] << " tt busy " << f->Ax(5, 9) << " target " << f->Ax(5, 2) << " at " << f->Ax(5, 3) << " last " << f->Ax(5, 8) << " status " << f->Ax(5, 16) << " model " << model_->Position(5) << " moving " << model_->AxisMoving(5) << " hold " << f->Ax(5, 12) << " homing " << f->ST(31) << " link [" << f->Label4[2].Caption() << "] reg5000 " << Sim().Value(5000) << " grip " << model_->GripperState(1) << " req " << f->ST(25) << ", balance 2 " << f->ST(2) << " step " << f->RobotAxisTable[260]
        << " drip " << f->RobotAxisTable[298] << " carriage " << f->TransferStep[2] << ": "
        << (app().messages().empty() ? std::string("no message") : app().messages().back().prompt) << " / "
        << f->BalanceNote[0].Caption() << " / " << f->BalanceNote[1].Caption();
    for (int b = 1; b <= 2; ++b) {
      ++cups;
      int32_t r = records[b];
      ASSERT_TRUE(rp::RecipeJobFile(1, r, 1));
      for (int m = 1; m <= 3; ++m) {
        // The grams line m's bottle dripped for the cup are its stored amount of 1 % stock on
        // 10 g of goods.
        const double stored = text::Val(rp::G().Job.ActualAmount(m));
        const double grams = Dripped(b, m) - before[static_cast<size_t>(b)][static_cast<size_t>(m)];
        EXPECT_GT(stored, 0) << when << " balance " << b << " line " << m;
        EXPECT_NEAR(stored * 10, grams, 0.02) << when << " balance " << b << " line " << m;
        EXPECT_NEAR(stored, amounts[b][m - 1], amounts[b][m - 1] * 0.02) << when << " balance " << b << " line " << m;
        worst = std::max(worst, std::fabs(stored * 10 - grams));
      }
      for (int k = 1; k <= 12; ++k) {
        const int label = text::CInt(text::Val(f->Label18[12 * (b - 1) + k - 1].Caption()));
        EXPECT_EQ(label, std::max(model_->SeatBottle(b, k), 0)) << when << ": turntable " << b << " seat " << k;
      }
    }
    for (int bottle = 25; bottle <= 30; ++bottle) EXPECT_EQ(model_->RackBottle(bottle), bottle) << when;
    if (HasFailure()) break;
  }
  std::printf("robot day: %d cups over two balances, %d kills of dorl, %d lost lines, %d restarts of the "
              "simulator, %d stops started again, largest difference between stored and dripped grams %.4f g\n",
              cups, kills, losses, restarts, stops, worst);
}
