// The turntable coordinates window of both builds, and kelv's coordinate window and manual
// panel where they differ from kelvb's.
#include <gtest/gtest.h>

#include "stock_fixture.h"
#include "stockmachine/KELVD.h"
#include "stockmachine/KELVG.h"
#include "stockmachine/QZKELVA.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"

using namespace machinetables;
using stockbuild::Build;

namespace {
class Turntables : public StockMachine {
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
  KELVD& Open() {
    kelvbwindows::ShowSetupWindow(4);
    return *kelvbwindows::TurntablePositions();
  }
  static std::string Record(int n) {
    int16_t r = static_cast<int16_t>(n);
    W901::SettingFile(1, r, 44);
    return W901::G().Setting.Value();
  }
};
}  // namespace

TEST_F(Turntables, ButtonsTurnHomeBeforeARowIsChosenAndHomeButtonsOfEachBuild) {
  struct Case {
    Build build;
    bool homeStaysEnabled;
  } cases[] = {{Build::kelvb, true}, {Build::kelv, false}};
  for (const Case& c : cases) {
    kelvbwindows::Reset();
    machinetables::Reset();
    stockbuild::Set(c.build);
    MS(7) = 3;
    KELVD& w = Open();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(T().OutputRequests[static_cast<size_t>(i)], 1);  // stirrers off
    // "執行" of turntable 1 before any row was clicked: a turn home.
    w.Command1[6].Click();
    EXPECT_EQ(Tt(1, 1), 1);
    EXPECT_EQ(Tt(1, 3), 0);
    EXPECT_EQ(Tt(1, 4), 4);
    EXPECT_FALSE(w.Command1[6].Enabled());
    // A row click chooses its position and enables the button again.
    w.Text1[13].SetText("4321");
    w.Label2[13].Click();
    EXPECT_TRUE(w.Command1[5].Enabled());
    w.Command1[5].Click();
    EXPECT_EQ(Tt(2, 3), 4321);
    EXPECT_FALSE(w.Command1[5].Enabled());
    // Home of turntable 2 while its cycle runs does nothing; afterwards it posts a turn home.
    w.Command1[11].Click();
    EXPECT_EQ(Tt(2, 3), 4321);
    Tt(2, 1) = 0;
    w.Command1[11].Click();
    EXPECT_EQ(Tt(2, 3), 0);
    EXPECT_EQ(w.Command1[11].Enabled(), c.homeStaysEnabled);
    Ax(3, 6) = 1;
    w.Command1[12].Click();
    EXPECT_EQ(Ax(3, 1), 5);
    EXPECT_EQ(w.Command1[12].Enabled(), c.homeStaysEnabled);
    // Whatever closes the window starts the stirrers again.
    w.UserClose();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(T().OutputRequests[static_cast<size_t>(i)], 0);
  }
}

TEST_F(Turntables, CodeBoxAndSaveOfAllRecords) {
  Setting(44, 95, "12.5");
  KELVD& w = Open();
  EXPECT_EQ(w.Label4[4].Caption(), "12.5");
  EXPECT_FALSE(w.Command1[1].Enabled());
  struct Case {
    const char* typed;
    const char* left;
    bool saves;
  } cases[] = {{"1234567", "", false}, {" 123456 ", "123456", false}, {"7316284059", "7316284059", true}};
  for (const Case& c : cases) {
    w.Text1[90].SetText(c.typed);
    w.Text1_LostFocus(90);
    EXPECT_EQ(w.Text1[90].Text(), c.left) << c.typed;
    EXPECT_EQ(w.Command1[1].Enabled(), c.saves) << c.typed;
  }
  // The code in a position box is too long for a position.
  w.Text1[3].SetText("7316284059");
  w.Text1_LostFocus(3);
  EXPECT_EQ(w.Text1[3].Text(), "");
  w.Text1[11].SetText(" 12 ");
  w.Command1[1].Click();
  EXPECT_FALSE(w.Command1[1].Enabled());
  EXPECT_EQ(Record(12), "12" + std::string(18, ' '));
  EXPECT_EQ(Record(95), "12.5" + std::string(16, ' '));
  int16_t n = 0;
  W901::SettingFile(0, n, 44);
  EXPECT_EQ(n, 110);
}

TEST_F(Turntables, AutomaticWeighingVisitsTheFirstNineSeatRows) {
  WorkingMachine();
  stockbuild::Set(Build::kelv);
  PlugController();
  model_->Vessel(1, 9) = 250;
  Start();
  KELVD& w = Open();
  w.Command1[2].Click();
  EXPECT_FALSE(w.Command1[2].Enabled());
  EXPECT_TRUE(w.Command1[4].Enabled());
  ASSERT_TRUE(RunUntil([&] { return w.Weighing[1] == 0; }, 600000));
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(text::Val(w.Label4[i].Caption()), 600, 0.05) << i;
  EXPECT_NEAR(text::Val(w.Label4[8].Caption()), 250, 0.05);
  EXPECT_EQ(w.Label4[9].Caption(), "");
  EXPECT_TRUE(w.Command1[2].Enabled());
  EXPECT_FALSE(w.Command1[4].Enabled());
  ASSERT_TRUE(RunUntil([] { return Tt(1, 1) == 0; }, 60000));
  EXPECT_EQ(model_->StationSeat(1), 0);  // turned home at the end
}

TEST_F(Turntables, CancelEndsTheWeighingAfterTheRunningCycle) {
  WorkingMachine();
  PlugController();
  Start();
  KELVD& w = Open();
  w.Command1[2].Click();
  ASSERT_TRUE(RunUntil([&] { return w.Weighing[1] == 3; }, 60000));
  w.Command1[4].Click();
  ASSERT_TRUE(RunUntil([&] { return w.Weighing[1] == 0; }, 60000));
  EXPECT_EQ(w.Label4[0].Caption(), "");  // the interrupted seat's weight is not shown
  EXPECT_TRUE(w.Command1[6].Enabled());
}

TEST_F(Turntables, KelvPlacesWindowPagesKindsAndStations) {
  stockbuild::Set(Build::kelv);
  kelvbwindows::ShowSetupWindow(5);
  KELVG& w = *kelvbwindows::Places();
  EXPECT_EQ(w.Label3[7].Caption(), "281");
  EXPECT_EQ(w.Label6[7].Caption(), "1200");
  EXPECT_EQ(w.Step, 1200);
  // "降" opens the saves only with the code in the code box.
  w.Label1[30].Click();
  EXPECT_FALSE(w.Command1[1].Enabled());
  w.Text1[160].SetText("7316284059");
  w.Text1_LostFocus(160);
  EXPECT_TRUE(w.Command1[1].Enabled());
  // Page 8: records 281..320, saved to exactly those numbers of station 1's file.
  w.Label3[7].Click();
  EXPECT_EQ(w.Label2[0].Caption(), "281");
  EXPECT_EQ(w.Label2[39].Caption(), "320");
  w.Text1[156].SetText("77");
  w.Command1[1].Click();
  int16_t n = 320;
  W901::PositionFile(1, n, 1);
  EXPECT_EQ(W901::G().Position.Value(1), 77);
  // "其它" chosen while station 1 is selected shows the powder file and never saves.
  w.Label1[12].Click();
  EXPECT_EQ(w.File, 3);
  w.Text1[0].SetText("55");
  w.Text1_LostFocus(0);
  ASSERT_TRUE(w.Command1[1].Enabled());
  w.Command1[1].Click();
  EXPECT_FALSE(w.Command1[1].Enabled());
  for (int16_t file : {3, 4}) {
    n = 1;
    W901::PositionFile(1, n, file);
    EXPECT_EQ(W901::G().Position.Value(1), 0) << file;
  }
  // A station chosen with "其它" is station 2 (file 4); a seat of turntable 1 station 1.
  w.Label4[0].Click();
  EXPECT_EQ(w.Station, 2);
  EXPECT_EQ(w.File, 4);
  w.Label1[10].Click();
  w.Label1[67].Click();  // a service place: station 2
  EXPECT_EQ(w.Station, 2);
  w.Label5[2].Click();
  EXPECT_EQ(w.Station, 1);
  EXPECT_EQ(w.File, 1);
  // Enter goes on from box to box and from the last seat box to the enabled SAVE.
  ASSERT_TRUE(w.Text1[4].SetFocus());
  w.Text1[4].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(w.Text1[5].HasFocus());
  w.Text1[5].PressKey(forms::vbKeyUp);
  EXPECT_TRUE(w.Text1[4].HasFocus());
  ASSERT_TRUE(w.Command1[1].Enabled());
  ASSERT_TRUE(w.Text1[292].SetFocus());
  w.Text1[292].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(w.Command1[1].HasFocus());
}

TEST_F(Turntables, KelvPanelStepsAndStirrerNumbers) {
  stockbuild::Set(Build::kelv);
  Ax(3, 11) = 50000;
  Ax(17, 11) = 50000;
  kelvbwindows::ShowManualPanel();
  QZKELVA& p = *kelvbwindows::ManualPanel();
  // kelv's panel shows the strong stirrer's times and queues nothing of its own.
  EXPECT_EQ(T().ControlBlock1[1], -1);
  EXPECT_FALSE(p.Label3.Exists(59));
  p.Label4[0].Click();
  EXPECT_EQ(p.Text1[31].Text(), "0.5");
  p.Label2[2].Click();
  EXPECT_EQ(p.Text1[2].Text(), "100");
  EXPECT_EQ(Ax(3, 4), 100);
  // The stirrer numbers move no axis.
  p.Label1[16].Click();
  EXPECT_EQ(Ax(17, 4), 0);
  // "盤座標" opens the turntable coordinates.
  p.Command2[4].Click();
  ASSERT_NE(kelvbwindows::TurntablePositions(), nullptr);
  EXPECT_TRUE(kelvbwindows::TurntablePositions()->Visible());
}
