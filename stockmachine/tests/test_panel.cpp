// The manual operation panel on the simulated machine.
#include <gtest/gtest.h>

#include "stock_fixture.h"
#include "stockmachine/QZKELVA.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"

using namespace machinetables;

namespace {
class Panel : public StockMachine {
 protected:
  void SetUp() override {
    StockMachine::SetUp();
    kelvbmain::Reset();
    kelvbwindows::Reset();
  }
  void TearDown() override {
    kelvbwindows::Reset();
    StockMachine::TearDown();
  }
  QZKELVA& Open() {
    kelvbwindows::ShowManualPanel();
    return *kelvbwindows::ManualPanel();
  }
};
}  // namespace

TEST_F(Panel, JogTargetsStayWithinTheirBounds) {
  WorkingMachine();
  PlugController();
  Start();
  Ax(3, 11) = 30000;
  QZKELVA& p = Open();
  p.Label4[7].Click();  // 40
  p.Label2[2].Click();
  EXPECT_EQ(Ax(3, 4), 100);
  ASSERT_TRUE(RunUntil([] { return Ax(3, 1) == 0 && Ax(3, 3) == 100; }, 10000));
  p.Label4[29].Click();  // 60000
  p.Label1[2].Click();
  EXPECT_EQ(Ax(3, 4), 30000);
  EXPECT_EQ(p.Text1[2].Text(), "30000");
  // Six characters or more: the previous text comes back.
  ASSERT_TRUE(RunUntil([] { return Ax(3, 1) == 0 && Ax(3, 3) == 30000; }, 30000));
  p.Text1[2].SetFocus();
  p.Text1[2].SetText("123456");
  p.Text1_LostFocus(2);
  EXPECT_EQ(p.Text1[2].Text(), "30000");
  // The stirrer numbers move nothing.
  const float before = Ax(17, 4);
  p.Label1[16].Click();
  EXPECT_EQ(Ax(17, 4), before);
  // The panel homes an axis on the machine.
  p.Command1[2].Click();
  ASSERT_TRUE(RunUntil([] { return Ax(3, 1) == 0 && Ax(3, 3) == 0; }, 60000));
  EXPECT_DOUBLE_EQ(model_->AxisAt(3).position, 0);
}

TEST_F(Panel, ValvesStirrersAndTheStopWord) {
  WorkingMachine();
  Setting(33, 7, "6");
  Start();
  QZKELVA& p = Open();
  p.Text1[31].SetText("3");
  kelvbmain::G().StationRunFlags[1] = 1;
  p.Label3[33].Click();  // cold water while a station runs: nothing
  EXPECT_EQ(T().ValveTimes[9], 0);
  p.Label3[46].Click();  // hot water at any time
  EXPECT_EQ(T().ValveTimes[10], 3);
  p.Text1[31].SetText("5");
  p.Label3[46].Click();  // open already: not restarted
  EXPECT_EQ(T().ValveTimes[10], 3);
  kelvbmain::G().StationRunFlags[1] = 0;
  p.Label3[11].Click();
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(p.Label2[17 + k].Caption(), "ON") << k;
  EXPECT_EQ(p.Label2[24].Caption(), "---");
  EXPECT_EQ(p.Label2[25].Caption(), "---");
  EXPECT_EQ(T().OutputRequests[3], 0);
  p.Command2[1].Click();
  EXPECT_EQ(T().StopWordRequest, 1);
  EXPECT_TRUE(p.Command2[2].Enabled());
  p.Command2[2].Click();
  EXPECT_EQ(T().StopWordRequest, 0);
}
