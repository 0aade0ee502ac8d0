// The console's cycle against the controller's fault modes: while a fault spoils replies the
// tray states, cup sensors and D3150 on the screen stay those of right replies, the console
// goes on, the retry count is shown as it grows (a copy of a reply, dropped within its attempt,
// fails none), and a silent line is told in words at once.
#include "console/tests/test_pp01_fixture.h"

#include "common/controllerframe.h"
#include "tools/controllersim/cyclefaults.h"

namespace {

using controllersim::FaultCase;

// Looks at the screen every 50 ms of the virtual clock, also while the cycle waits for the
// controller (its waits let timers run).
struct Probe : forms::Form {
  forms::Timer Timer1{this, "Timer1"};
  std::function<void()> look;
  Probe() : Form("Probe") {
    Timer1.OnTimer([this] {
      if (look) look();
    });
  }
};

class ConsoleFault : public Console, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ConsoleFault, ScreenKeepsRightValuesAndTellsTheLine) {
  const FaultCase& c = GetParam();
  WorkingMachine();
  controllersim::Simulator& sim = PlugController(c.paced);
  sim.SetValue(3150, 1234);
  sim.SetCupPresent(1, true);
  PP01& f = Start();
  consoletables::T().Register3150Request = 1;
  app().Advance(3000);
  ASSERT_EQ(f.ControllerLine, PP01::LineState::Answering);
  ASSERT_EQ(f.Label16.Caption(), "1234");
  ASSERT_EQ(f.LineLabel.Caption(), "");

  // Every look: the values on the screen are those of right replies.
  bool valuesRight = true;
  double faultStart = 0, silentShown = -1, countShown = -1;
  Probe probe;
  probe.look = [&] {
    for (int t = 1; t <= 7; ++t) {
      const float v = consoletables::DCT(77 + t);
      valuesRight = valuesRight && v >= 0 && v <= 2;
    }
    valuesRight = valuesRight && consoletables::DCT(85) == 1 && consoletables::DCT(86) == 0;
    valuesRight = valuesRight && f.Label16.Caption() == "1234";
    const double now = app().NowMs() / 1000.0;
    if (silentShown < 0 && f.LineLabel.Caption() == controllerframe::SilentLineText(1)) silentShown = now;
    if (countShown < 0 && f.Label4[140].Caption() != "0") countShown = now;
  };
  probe.Load();
  probe.Timer1.SetInterval(50);

  faultStart = app().NowMs() / 1000.0;
  sim.SetFault(c.fault, c.requests, c.delay);
  app().Advance(c.fault == controllersim::Fault::Silent ? 12000 : 20000);
  EXPECT_TRUE(valuesRight);
  // A copy of a reply is dropped and the attempt goes on to its own reply: it need fail no
  // attempt. Every other fault does.
  const bool failsAttempts = c.fault != controllersim::Fault::DoubledLater;
  // The retry count is on the screen within 2 s of the first failed attempt (1 s time-out).
  if (failsAttempts) {
    ASSERT_GE(countShown, 0);
    EXPECT_LE(countShown - faultStart, 1.0 + 0.1 + 2.0);
  }
  if (c.fault == controllersim::Fault::Silent) {
    // Told within 2 s of the first exchange that failed in full (4 attempts of 1.1 s, each but
    // the first after the line was quiet for its time-out of 1 s and a reply's wire time).
    ASSERT_GE(silentShown, 0);
    EXPECT_LE(silentShown - faultStart, 4 * 1.2 + 3 * 1.1 + 2.0);
    EXPECT_EQ(f.LineLabel.BackColor(), forms::QBColor(12));
    sim.SetFault(controllersim::Fault::None);
  }

  // The console goes on: replies are taken again, the label no longer tells of a silent line
  // and the count stops growing.
  app().Advance(10000);
  EXPECT_EQ(f.ControllerLine, PP01::LineState::Answering);
  EXPECT_EQ(f.LineLabel.Caption(), "");
  const int16_t settled = consoletables::T().PlcRetryCount;
  if (failsAttempts) {
    EXPECT_GT(settled, 0);
  }
  app().Advance(3000);
  EXPECT_EQ(consoletables::T().PlcRetryCount, settled);
  EXPECT_EQ(f.Label4[140].Caption(), std::to_string(settled));
  EXPECT_TRUE(valuesRight);
  probe.Timer1.SetInterval(0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ConsoleFault, ::testing::ValuesIn(controllersim::kCycleFaults),
                         controllersim::FaultCaseName());
INSTANTIATE_TEST_SUITE_P(LateAndDoubled, ConsoleFault, ::testing::ValuesIn(controllersim::kLateAndDoubledFaults),
                         controllersim::FaultCaseName());

}  // namespace
