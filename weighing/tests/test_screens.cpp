// The stock-solution screen's calculation and refusals, and the manual panel's settings and
// requests, on the shared tables.
#include <gtest/gtest.h>

#include "station_fixture.h"
#include "weighing/GANTLB.h"
#include "weighing/TTBB01.h"
#include "weighing/TTBB02.h"

using namespace gantl;  // the station's forms and their accessors

namespace {

class Screens : public Station {
 protected:
  void SetUp() override {
    Station::SetUp();
    ResetStockScreen();
    ResetManualPanel();
    ResetWeighDialog();
    WriteSettings(9);
  }
  void TearDown() override {
    ResetStockScreen();
    ResetManualPanel();
    ResetWeighDialog();
    Station::TearDown();
  }
};

}  // namespace

TEST_F(Screens, StockSolutionCalculation) {
  struct Case {
    const char *cup, *stock, *target, *dye, *liquid;
  } cases[] = {{"500", "100", "0.5", "2.50", "497.50"}, {"100", "10", "20", "???", "???"}};
  for (const Case& c : cases) {
    TTBB02& t = StockScreen();
    t.Show();
    t.Text1[0].SetText(c.cup);
    t.Text1[1].SetText(c.stock);
    t.Text1[2].SetText(c.target);
    int16_t mode = 0;
    float liquid = 0;
    t.gggttt(mode, liquid);
    EXPECT_EQ(t.Label1[6].Caption(), c.dye) << c.cup << "/" << c.stock << "/" << c.target;
    EXPECT_EQ(t.Label1[7].Caption(), c.liquid) << c.cup << "/" << c.stock << "/" << c.target;
    ResetStockScreen();
  }
  // The dye actually added: the liquid follows it.
  TTBB02& t = StockScreen();
  t.Show();
  t.Label1[6].SetCaption("2.60");
  int16_t mode = 1;
  float liquid = 0;
  t.gggttt(mode, liquid);
  EXPECT_EQ(t.Label1[7].Caption(), "517.40");
}

TEST_F(Screens, StockSolutionStartRefusedWithoutEnoughDye) {
  TTBB02& t = StockScreen();
  t.Show();
  app_->Advance(60);
  t.Label1_Click(17);
  t.Text1[0].SetText("100");
  t.Text1[1].SetText("10");
  t.Text1[2].SetText("20");
  t.Text1_LostFocus(2);
  t.Command1_Click(1);
  EXPECT_EQ(t.CycleState, 0);
  // The liquid position is chosen once.
  t.Label1_Click(18);
  EXPECT_EQ(t.LiquidPosition, 17);
}

TEST_F(Screens, StockSolutionCoarseStepFromFortyOneGrams) {
  struct Case {
    const char* dye;  // dye added at 100 % for 0.5 %: liquid = dye x 199
    int16_t next;
  } cases[] = {{"0.20", 9}, {"0.21", 8}};  // 39.80 g and 41.79 g of liquid
  for (const Case& c : cases) {
    TTBB02& t = StockScreen();
    t.Show();
    app_->Advance(60);
    auto& g = gantl::G();
    g.AxisStatusText[1] = g.AxisStatusText[2] = "00000000";
    t.CycleState = 99;
    g.WeighRequest[9] = 1;
    g.WeighRequest[8] = static_cast<float>(text::Val(c.dye));
    t.Timer1_Timer();
    EXPECT_EQ(t.CycleState, c.next) << c.dye;
    ResetStockScreen();
  }
  // Exactly 40 g of liquid skips the coarse step.
  TTBB02& t = StockScreen();
  t.Show();
  app_->Advance(60);
  t.Text1[0].SetText("500");
  t.Text1[1].SetText("40.5");
  t.Text1[2].SetText("0.5");
  auto& g = gantl::G();
  g.AxisStatusText[1] = g.AxisStatusText[2] = "00000000";
  t.CycleState = 99;
  g.WeighRequest[9] = 1;
  g.WeighRequest[8] = 0.5f;  // 0.5 x 40.5 / 0.5 - 0.5 = 40 g
  t.Timer1_Timer();
  EXPECT_EQ(t.Label1[7].Caption(), "40.00");
  EXPECT_EQ(t.CycleState, 9);
}

TEST_F(Screens, ActualConcentrationFromWhatWasAdded) {
  TTBB02& t = StockScreen();
  t.Show();
  app_->Advance(60);
  auto& g = gantl::G();
  g.AxisStatusText[1] = g.AxisStatusText[2] = "00000000";
  t.Text1[2].SetText("0.5");
  t.Label1[6].SetCaption("2.50");
  t.Label1[7].SetCaption("497.50");
  t.Label1[5].SetCaption("400.00");
  t.Label1[12].SetCaption("87.50");  // 10 g short
  t.CycleState = 12;
  t.StateTime = gantl::Now() - 2;
  t.Timer1_Timer();
  EXPECT_EQ(t.Label1[14].Caption(), "487.50");
  EXPECT_EQ(t.Label1[15].Caption(), "10.00");
  // Less liquid than planned: the solution comes out stronger, 0.5 x 500 / 490.
  EXPECT_EQ(t.Label1[8].Caption(), "0.5102");
}

TEST_F(Screens, PanelLoadsAndSavesTheSettings) {
  auto& s = gantl::G().StationSettings;
  s.SetInteger(3, 0);
  s.SetInteger(4, 4);
  s.SetFlag(5, " ");
  int16_t r = 101;
  ASSERT_TRUE(a2006dat::SettingsFile(2, r));
  GANTLB& p = ManualPanel();
  p.Show();
  app_->Advance(60);
  EXPECT_EQ(p.Text1[0].Text(), "1000");
  EXPECT_EQ(p.Text1[16].Text(), "40.60");
  EXPECT_EQ(p.Label4[2].Caption(), "1");
  EXPECT_EQ(p.Label4[3].Caption(), "1");
  EXPECT_EQ(p.Label5[4].Caption(), "F");
  // The first activation started the stirrer with the loaded times and homed the axes.
  EXPECT_EQ(gantl::G().CommandWordTable[11], 7);
  EXPECT_EQ(gantl::G().HomingRequest[1], 1);
  p.Text1[21].SetText("");
  p.Label4_Click(0);
  p.Command1_Click(10);
  gantl::G().StationSettings = {};
  ASSERT_TRUE(a2006dat::SettingsFile(1, r));
  EXPECT_EQ(s.Single(22), 0);
  EXPECT_EQ(s.Integer(1), 2);
  EXPECT_EQ(s.Integer(3), 1);
  EXPECT_EQ(s.Flag(5), "F");
  EXPECT_EQ(s.Note(), std::string(20, ' '));
}

TEST_F(Screens, PanelRequests) {
  GANTLB& p = ManualPanel();
  p.Show();
  app_->Advance(60);
  auto& g = gantl::G();
  g.HomingRequest[1] = g.HomingRequest[2] = 0;
  g.PlcPortNumber = 3;
  // The travel target of the keypad, refused while the carriage moves.
  p.Label2_Click(41);
  EXPECT_EQ(p.Label3[4].Caption(), "7000");
  g.StationAxisTable[6] = 1;
  p.Command1_Click(6);
  EXPECT_EQ(g.StationAxisTable[5], 0);
  p.Command1_Click(5);
  EXPECT_EQ(g.HomingRequest[1], 0);
  EXPECT_EQ(g.HomingRequest[2], 1);
  g.StationAxisTable[6] = 0;
  p.Command1_Click(6);
  EXPECT_EQ(g.StationAxisTable[5], 7000);
  // A test drip of the 32 s key runs 20 s through the outlet of the row clicked.
  p.Label1_Click(12);
  EXPECT_EQ(p.SelectedPosition, 121);
  p.Label2_Click(17);
  p.Command1_Click(2);
  g.BalanceState[1] = 2;
  g.BalanceWeight[1] = 50;
  app_->Advance(60);
  EXPECT_EQ(g.PulseTable[1], 121);
  EXPECT_EQ(g.PulseTable[3], 20);
  EXPECT_EQ(p.DripState, 2);
}
