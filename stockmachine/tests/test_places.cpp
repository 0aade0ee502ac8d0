// The bottle and cup coordinates window.
#include <gtest/gtest.h>

#include "stock_fixture.h"
#include "stockmachine/KELVG.h"
#include "stockmachine/kelvbwindows.h"

using namespace machinetables;

namespace {
class Places : public StockMachine {
 protected:
  void TearDown() override {
    kelvbwindows::Reset();
    StockMachine::TearDown();
  }
};
}  // namespace

TEST_F(Places, PagesCodeJogTravelAndStirrers) {
  MS(7) = 3;
  for (int i = 1; i <= 3; ++i) T().OutputRequests[static_cast<size_t>(i)] = -1;
  kelvbwindows::ShowSetupWindow(5);
  KELVG& w = *kelvbwindows::Places();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(T().OutputRequests[static_cast<size_t>(i)], 1);  // stirrers off
  EXPECT_FALSE(w.Command1[1].Enabled());
  // The code typed into a coordinate field empties it and enables nothing.
  w.Text1[0].SetText("7316284059");
  w.Text1_LostFocus(0);
  EXPECT_EQ(w.Text1[0].Text(), "");
  EXPECT_FALSE(w.Command1[1].Enabled());
  w.Text1[160].SetText("7316284059");
  w.Text1_LostFocus(160);
  EXPECT_TRUE(w.Command1[1].Enabled());
  // Page 6 of file 2: records 201..240.
  w.Label1[11].Click();
  w.Label3[5].Click();
  EXPECT_EQ(w.Label2[0].Caption(), "201");
  w.Text1[0].SetText("1234");
  w.Text1[1].SetText("-5");
  w.Command1[1].Click();
  EXPECT_FALSE(w.Command1[1].Enabled());
  int16_t n = 201;
  W901::PositionFile(1, n, 2);
  EXPECT_EQ(W901::G().Position.Value(1), 1234);
  EXPECT_EQ(W901::G().Position.Value(2), -5);
  n = 0;
  W901::PositionFile(0, n, 2);
  EXPECT_EQ(n, 320);
  // A coordinate of 0 or below shows blank.
  w.Label3[5].Click();
  EXPECT_EQ(w.Text1[1].Text(), "");
  // "x-" with a step larger than the target: 0.
  Ax(14, 4) = 100;
  w.Label4[1].Click();
  w.Command3[1].Click();
  EXPECT_EQ(Ax(14, 4), 0);
  // "1 ~ 0" with station 2 selected sends station 2 home to X 0, Y 0.
  St(2, 7) = 500;
  w.Command1[5].Click();
  EXPECT_EQ(St(2, 1), 1);
  EXPECT_EQ(St(2, 7), 0);
  EXPECT_EQ(St(2, 11), 3);
  // Any close starts the stirrers again.
  w.Unload();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(T().OutputRequests[static_cast<size_t>(i)], 0);
}

// A jog moves the carriage when the axis's state and busy word are both 0 or less (-1 is at
// rest too); a state or busy word above 0 refuses it.
TEST_F(Places, JogWhenStateAndBusyAreZeroOrLess) {
  kelvbwindows::ShowSetupWindow(5);
  KELVG& w = *kelvbwindows::Places();
  w.Label6[5].Click();
  Ax(10, 11) = 100000;   // travel of the axis
  struct Case {
    float state, busy;
    bool moves;
  };
  const Case cases[] = {{0, 0, true}, {-1, 0, true}, {0, -1, true}, {-1, -1, true}, {1, 0, false}, {0, 1, false}, {2, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.busy));
    Ax(10, 1) = c.state;
    Ax(10, 5) = c.busy;
    Ax(10, 4) = 500;
    w.Command3[0].Click();   // x+ of station 1
    EXPECT_EQ(Ax(10, 4), c.moves ? static_cast<float>(500 + w.Step) : 500.0f);
  }
}
