// sorbi's cycle against the controller's fault modes: while a fault spoils replies the pot
// temperatures stay those of right replies, the cycle goes on, and the coordinate screen's port
// box tells a silent line in words within 2 s and no more once replies come back.
#include "dyeing/sorbi/tests/sorbi_fixture.h"

#include "common/controllerframe.h"
#include "tools/controllersim/cyclefaults.h"

using namespace sorbi;

namespace {

using controllersim::FaultCase;

class SorbiFault : public Sorbi, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SorbiFault, CycleKeepsRightValuesAndTellsTheLine) {
  const FaultCase& c = GetParam();
  Prepared();
  controllersim::Simulator& sim = Plug(false);
  sim.SetValue(1000, 523);  // pot 1 at 52.3 degrees
  PLC999& link = Start();
  ASSERT_EQ(T().PlcWordBuffer[0], 1);
  RD88A& screen = CoordinateScreen();
  screen.Load();
  app_->Advance(1000);
  auto& t = T();
  ASSERT_NEAR(t.PlcInputValues[1], 52.3f, 1e-3);
  ASSERT_EQ(screen.Label1[9].Caption(), "1");

  const size_t before = sim.Requests().size();
  const double start = app_->NowMs() / 1000.0;
  double silentShown = -1;
  bool valuesRight = true;
  sim.SetFault(c.fault, c.requests, c.delay);
  for (int step = 0; step < 200; ++step) {  // 10 s
    app_->Advance(50);
    valuesRight = valuesRight && std::fabs(t.PlcInputValues[1] - 52.3f) < 1e-3;
    // Told whole on the message line, the port box red.
    if (silentShown < 0 && screen.Label16.Caption() == controllerframe::SilentLineText(1) &&
        screen.Label1[9].Caption() == "無回應")
      silentShown = app_->NowMs() / 1000.0;
  }
  EXPECT_TRUE(valuesRight);
  EXPECT_GT(sim.Requests().size(), before + 8);  // the cycle went on asking
  if (c.fault == controllersim::Fault::Silent) {
    // One attempt of 0.25 s: told within 2 s of its failure.
    ASSERT_GE(silentShown, 0);
    EXPECT_LE(silentShown - start, 0.3 + 2.0);
    EXPECT_EQ(screen.Label1[9].BackColor(), forms::QBColor(12));
  }
  sim.SetFault(controllersim::Fault::None);

  // Replies come back: the port box shows the port again and new values are taken.
  sim.SetValue(1000, 601);
  app_->Advance(3000);
  EXPECT_EQ(screen.Label1[9].Caption(), "1");
  EXPECT_EQ(screen.Label16.Caption(), "");
  EXPECT_FALSE(link.LineSilent());
  EXPECT_NEAR(t.PlcInputValues[1], 60.1f, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Modes, SorbiFault, ::testing::ValuesIn(controllersim::kCycleFaults),
                         controllersim::FaultCaseName());

}  // namespace
