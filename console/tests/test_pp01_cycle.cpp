// The main cycle against the in-process controller simulator: start-up homing, moves that a
// screen requests, machine commands, a silent controller.
#include "test_pp01_fixture.h"

#include "common/controllerframe.h"
#include "console/UUPPA.h"

using consoletables::Ax;
using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {

// Whether the simulator got a request frame of this command at this register or bit.
bool Sent(const controllersim::Simulator& sim, const std::string& command, int number) {
  std::string addr;
  if (command == "51" || command == "61") controllerframe::plcDDD(number, addr);
  else controllerframe::plcmmm(number, addr);
  for (const auto& r : sim.Requests())
    if (r.size() > 9 && r.substr(3, 2) == command && r.substr(5, 4) == addr) return true;
  return false;
}

}  // namespace

TEST_F(Console, StartUpHomesAllCarriagesAndARequestedMoveReachesTheController) {
  WorkingMachine();
  auto& sim = PlugController();
  for (int a = 1; a <= 4; ++a) sim.SetAxisPosition(a, 1000 + 100 * a);
  PP01& f = Start();
  EXPECT_EQ(f.Timer1.Interval(), 30);
  EXPECT_EQ(T().HomingStep, 1);

  // Homing of all carriages: X axes first, then Y axes; afterwards the buttons come back.
  ASSERT_TRUE(app().WaitUntil([] { return T().HomingStep == 0; }, 60000));
  for (int a = 1; a <= 4; ++a) {
    EXPECT_EQ(sim.Axis(a).position, 0) << "axis " << a;
    EXPECT_EQ(Ax(a, 19), 0);
    EXPECT_EQ(Ax(a, 2), 0);
  }
  EXPECT_TRUE(f.Command3[1].Enabled());
  EXPECT_TRUE(sim.Bit(1301));           // command 18 set the tray relays
  EXPECT_EQ(sim.Value(7000), 600);      // working stirring times (parameter 64 empty)
  EXPECT_EQ(sim.Value(7004), 600);

  // A screen asks for a move of axis 1; the cycle writes it and tracks it to its end.
  int16_t ok = 0;
  UUPPA::MoveAxis(1, 2500, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(Ax(1, 17), 1);
  ASSERT_TRUE(app().WaitUntil([] { return Ax(1, 17) == 3; }, 2000));
  EXPECT_EQ(sim.Value(4100), 2500);     // distance
  EXPECT_EQ(sim.Value(4102), 1000);     // maximum speed (default)
  EXPECT_EQ(sim.Value(4104), 150);      // deceleration 300 / 2
  EXPECT_EQ(sim.Value(4106), 588);      // start speed 1000 / 1.7
  EXPECT_TRUE(Sent(sim, "70", 1111));   // towards higher positions
  ASSERT_TRUE(app().WaitUntil([] { return Ax(1, 17) == 0 && Ax(1, 3) == 0; }, 10000));
  EXPECT_EQ(Ax(1, 2), 2500);
  EXPECT_NEAR(sim.Axis(1).position, 2500, 1);
  EXPECT_EQ(T().AxisWatchdogTable[4], 1);

  // The same through a carriage move of balance 2 (axes 3 and 4), lower positions on Y later.
  UUPPA::MoveCarriageXY(2, 1200, 700, ok);
  ASSERT_TRUE(app().WaitUntil([] { return Ax(3, 17) == 0 && Ax(4, 17) == 0 && Ax(3, 3) == 0 && Ax(4, 3) == 0; },
                              10000));
  EXPECT_EQ(Ax(3, 2), 1200);
  EXPECT_EQ(Ax(4, 2), 700);
  EXPECT_NEAR(sim.Axis(4).position, 700, 1);
  EXPECT_EQ(T().PlcRetryCount, 0);
}

// The start-up posts the run relay, the tray relays and (after a long rest) the stirring start
// in one go: each of them goes out, in that order.
TEST_F(Console, EveryCommandTheStartUpPostsGoesOut) {
  WorkingMachine();
  plsdat::G().LastUse.SetDay(15);
  plsdat::G().LastUse.SetSeconds(3 * 3600);   // shut down six hours ago
  int16_t mode = 2, rec = 121;
  plsdat::LastUseStampFile(mode, rec);
  auto& sim = PlugController();
  PP01& f = Start();
  ASSERT_GT(f.StirringStart, 0);
  ASSERT_TRUE(app().WaitUntil([] { return T().HomingStep == 0 && CommandSlot() == 0; }, 60000));
  EXPECT_TRUE(T().PostedCommands.empty());
  std::vector<std::string> relays;
  for (const auto& r : sim.Requests()) {
    const std::string command = r.substr(3, 2);
    if (command != "70" && command != "71") continue;
    const int bit = std::stoi(r.substr(5, 4), nullptr, 16) - 1024;
    if (bit >= 1300 && bit <= 1313) relays.push_back(command + " " + std::to_string(bit));
  }
  EXPECT_EQ(relays, (std::vector<std::string>{"71 1300", "71 1301", "71 1302", "71 1303", "71 1304", "71 1305",
                                               "71 1306", "71 1307", "70 1311"}));
  EXPECT_TRUE(sim.Bit(1300));
  EXPECT_EQ(f.Label9[1].BackColor(), forms::QBColor(9));
}

TEST_F(Console, MachineCommandsGoOutAsRelayAndRegisterWrites) {
  WorkingMachine();
  Param(64, "5", "20");
  auto& sim = PlugController();
  PP01& f = Start();
  ASSERT_TRUE(app().WaitUntil([] { return T().HomingStep == 0; }, 60000));
  EXPECT_EQ(sim.Value(7000), 500);   // p2121(0): 500, 500, 2000
  EXPECT_EQ(sim.Value(7002), 500);
  EXPECT_EQ(sim.Value(7004), 2000);

  // Toggle tray 2 twice.
  f.Label11[2].Click();
  ASSERT_TRUE(app().WaitUntil([] { return CommandSlot() == 0; }, 500));
  EXPECT_FALSE(sim.Bit(1302));   // it was set by command 18
  f.Label11[2].Click();
  ASSERT_TRUE(app().WaitUntil([] { return CommandSlot() == 0; }, 500));
  EXPECT_TRUE(sim.Bit(1302));
  EXPECT_EQ(f.Label11[2].BackColor(), forms::QBColor(9));

  // Stirring "slow" with parameter 64 out of the command's range: 700, 700, 1000.
  Param(64, "12", "60");
  f.Label11[11].Click();
  ASSERT_TRUE(app().WaitUntil([] { return CommandSlot() == 0; }, 500));
  EXPECT_EQ(sim.Value(7000), 700);
  EXPECT_EQ(sim.Value(7004), 1000);

  // Tray lift: "降" of tray 3 with an empty balance lowers it in the simulator.
  f.Command4[9].Click();
  EXPECT_EQ(DCT(32), 2);
  ASSERT_TRUE(app().WaitUntil([&] { return sim.TrayState(3) == 2; }, 5000));
  ASSERT_TRUE(app().WaitUntil([] { return DCT(80) == 2; }, 1000));
  EXPECT_EQ(DCT(32), 3);

  // A drip posted by a screen: valve time in hundredths, then finished after its time.
  DCT(8) = 12;
  DCT(3) = 1.23f;
  DCT(4) = 1;
  ASSERT_TRUE(app().WaitUntil([] { return DCT(4) == 2; }, 500));
  EXPECT_EQ(sim.Value(2100 + 2 * 11), 123);
  ASSERT_TRUE(app().WaitUntil([] { return DCT(4) == 0; }, 3000));
}

TEST_F(Console, SilentControllerRaisesTheRetryCountOnTheMainScreen) {
  WorkingMachine();
  auto& sim = PlugController();
  sim.SetFault(controllersim::Fault::Silent);
  PP01& f = Start();
  app().Advance(20000);
  EXPECT_GT(T().PlcRetryCount, 8);
  EXPECT_EQ(f.Label4[140].Caption(), text::Format(T().PlcRetryCount, "####0"));
  EXPECT_TRUE(app().messages().empty());
  // The controller answers again: the count stops growing.
  sim.SetFault(controllersim::Fault::None);
  app().Advance(6000);
  int16_t before = T().PlcRetryCount;
  app().Advance(2000);
  EXPECT_EQ(T().PlcRetryCount, before);
}

// A homing command sent while the controller does not answer did not reach it: it goes out
// again once the controller answers, and the carriage comes home instead of waiting for good.
TEST_F(Console, HomingCommandTheControllerDidNotTakeIsSentAgain) {
  WorkingMachine();
  auto& sim = PlugController();
  Start();
  ASSERT_TRUE(app().WaitUntil([] { return T().HomingStep == 0; }, 60000));
  // The carriage of balance 2 stands off its home position (within the approach distance,
  // so that the homing command is the first one sent).
  sim.SetAxisPosition(3, 500);
  ASSERT_TRUE(app().WaitUntil([] { return Ax(3, 10) != 0; }, 2000));
  // The controller falls silent just as the homing command goes out, and answers again once
  // the command has been lost.
  UUPPA::HomeAxis(3);
  ASSERT_TRUE(app().WaitUntil([] { return Ax(3, 19) == 2; }, 2000));
  const size_t before = sim.Requests().size();
  sim.SetFault(controllersim::Fault::Silent);
  // Heard (and not acted on): the homing speed's write or the homing relay command.
  auto homeHeard = [&] {
    std::string speed, relay;
    controllerframe::plcDDD(4312, speed);
    controllerframe::plcmmm(1130, relay);
    const auto& r = sim.Requests();
    for (size_t i = before; i < r.size(); ++i) {
      if (r[i].size() <= 9) continue;
      if (r[i].substr(3, 2) == "61" && r[i].substr(5, 4) == speed) return true;
      if (r[i].substr(3, 2) == "70" && r[i].substr(5, 4) == relay) return true;
    }
    return false;
  };
  ASSERT_TRUE(app().WaitUntil(homeHeard, 10000));
  app().Advance(1000);
  EXPECT_NE(Ax(3, 19), 0);
  EXPECT_GT(sim.Axis(3).position, 0);
  sim.SetFault(controllersim::Fault::None);
  EXPECT_TRUE(app().WaitUntil([] { return Ax(3, 19) == 0; }, 20000)) << "homing state " << Ax(3, 19);
  EXPECT_EQ(sim.Axis(3).position, 0);
  EXPECT_TRUE(Sent(sim, "70", 1130));
  int16_t idle = 0;
  UUPPA::CarriageIdle(2, idle);
  EXPECT_EQ(idle, 1);
}

TEST_F(Console, ControllerPortSwitchStopsAllExchanges) {
  WorkingMachine();
  auto& sim = PlugController();
  PP01& f = Start();
  app().Advance(500);
  f.Label7[5].Click();
  size_t sent = sim.Requests().size();
  int16_t ok = 0;
  UUPPA::HomeAxis(0);
  app().Advance(2000);
  EXPECT_EQ(sim.Requests().size(), sent);
  EXPECT_EQ(f.PortUnusable[1], 1);
  (void)ok;
}

TEST_F(Console, MachineModeZeroRunsNoCycle) {
  Param(1, "1");
  auto& sim = PlugController();
  PP01& f = Start();
  app().Advance(1000);
  EXPECT_EQ(f.Timer1.Interval(), 0);
  EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(Console, EndStampsTheShutdownSendsSleepStirringAndClosesThePorts) {
  WorkingMachine();
  Param(90, "10", "120");
  auto& sim = PlugController();
  PP01& f = Start();
  app().Advance(300);
  f.Command2[2].Click();
  EXPECT_TRUE(app().Ended());
  EXPECT_EQ(sim.Value(7000), 1000);
  EXPECT_EQ(sim.Value(7004), 12000);
  int16_t mode = 1, rec = 121;
  plsdat::LastUseStampFile(mode, rec);
  EXPECT_EQ(plsdat::G().LastUse.Day(), 15);
  EXPECT_NEAR(plsdat::G().LastUse.Seconds(), 9 * 3600 + 0.3, 1.0);
  EXPECT_FALSE(f.MSComm1.PortOpen());
}

TEST_F(Console, LongRestSinceShutdownStartsATimedStirringRun) {
  struct Case {
    double hoursBefore;
    bool stirs;
  };
  for (Case c : {Case{5, true}, Case{3, false}}) {
    SCOPED_TRACE(c.hoursBefore);
    WorkingMachine();
    Param(13, "20");
    plsdat::G().LastUse.SetDay(15);
    plsdat::G().LastUse.SetSeconds(static_cast<float>((9 - c.hoursBefore) * 3600));
    int16_t mode = 2, rec = 121;
    plsdat::LastUseStampFile(mode, rec);
    PlugController();
    PP01& f = Start();
    EXPECT_EQ(f.StirringStart > 0, c.stirs);
    if (c.stirs) {
      EXPECT_TRUE(CommandSlot() == 20 || T().PostedCommands.back() == 20);
      app().Advance(1200 * 1000.0 + 100);
      EXPECT_EQ(f.Label11[0].Caption(), "0");
      EXPECT_EQ(f.StirringStart, 0);
    }
    form_.reset();
    serial::UnplugAll();
    consoletables::Reset();
  }
}

TEST_F(Console, IdleTimeIsTheRealElapsedTimeAcrossMonthEnds) {
  app().SetClock(text::DateTime{2024, 3, 1, 0, 30, 0, 0});
  // Stamp of 29 February, 23:00: one and a half hours, not two days.
  EXPECT_NEAR(UUPPA::IdleSecondsSince(29, 23 * 3600), 5400, 1);
  // Same day, earlier: the difference of the times.
  EXPECT_NEAR(UUPPA::IdleSecondsSince(1, 0), 1800, 1);
  app().SetClock(text::DateTime{2024, 3, 15, 9, 0, 0, 0});
  EXPECT_NEAR(UUPPA::IdleSecondsSince(13, 9 * 3600), 2 * 86400, 1);
  // A later time of today's day number is last month's.
  EXPECT_NEAR(UUPPA::IdleSecondsSince(15, 10 * 3600), 29 * 86400 - 3600, 1);
  // An empty stamp counts as a long rest.
  EXPECT_GE(UUPPA::IdleSecondsSince(0, 0), 86400);
}
