// The metering-port calibration QZADX9: switching by hand, the run value, saving the
// calibration pairs, and its three runs on the tables and on the simulated machine.
#include "production/setup/QZADX9.h"
#include "cfg_fixture.h"
#include "tools/prepare/stations.h"

using prodtables::T;

namespace {
constexpr const char* kCode = "7316284059*";

// Output A or B k: on-time and start time.
float OnA(int k) { return T().OutputTableA[static_cast<size_t>(k)]; }
float OnB(int k) { return T().OutputTableB[static_cast<size_t>(k)]; }
void RunA(int k, float s) {
  T().OutputTableA[static_cast<size_t>(k)] = s;
  T().OutputTableA[static_cast<size_t>(44 + k)] = 10;
}
}  // namespace

class Calibration : public Setup {
 public:
  QZADX9& Screen() {
    QZADX9& s = cfgkit::CalibrationScreen();
    s.Show();
    s.Timer1.SetInterval(0);  // the tests step the screen themselves
    return s;
  }
  // Time passes; the screen's timer steps once.
  void Tick(QZADX9& s, double ms = 1100) {
    app_->Advance(ms);
    s.Timer1_Timer();
  }
};

TEST_F(Calibration, OnLabelsLimitTheMeteringOutputsOnly) {
  QZADX9& s = Screen();
  s.Label3_Click(16);  // 1500 s
  ASSERT_EQ(s.SelectedTime, 1500);
  s.Label5_Click(2);
  EXPECT_EQ(OnA(3), 600);
  EXPECT_EQ(T().OutputTableA[47], 0);
  EXPECT_EQ(s.SelectedTarget, 3);  // the port is selected as test target too
  s.Label10_Click(2);
  EXPECT_EQ(OnB(3), 1500);
  // A running output is not restarted; a port that is off is never switched on.
  RunA(4, 20);
  s.Label5_Click(3);
  EXPECT_EQ(OnA(4), 20);
  T().MeteringPortTable[(5 - 1) * 10 + 8] = 1;
  s.Label5_Click(4);
  s.Label10_Click(4);
  EXPECT_LE(OnA(5), 0);
  EXPECT_LE(OnB(5), 0);
  s.Form_Activate();
  EXPECT_EQ(s.Label4[5].ForeColor(), forms::QBColor(12));
  EXPECT_EQ(s.Label9[4].ForeColor(), forms::QBColor(12));
}

TEST_F(Calibration, OffLabelsOfTheWashAndFillRowsSwitchTheirOwnOutputs) {
  QZADX9& s = Screen();
  for (int k : {13, 14, 41}) RunA(k, 30);
  s.Label6_Click(12);  // wash row: A14
  EXPECT_EQ(OnA(14), 0);
  EXPECT_EQ(OnA(13), 30);
  s.Label6_Click(13);  // fill row: A13
  EXPECT_EQ(OnA(13), 0);
  EXPECT_EQ(OnA(41), 30);
  // In calibrate mode the off labels of the rows do nothing, the stirrers' still work.
  RunA(2, 30);
  T().OutputTableB[2] = 30;
  T().OutputTableB[31] = 10;
  s.Label1_Click(45);
  s.Label6_Click(1);
  EXPECT_EQ(OnA(2), 30);
  s.Label11_Click(1);
  EXPECT_EQ(OnB(2), 0);
}

TEST_F(Calibration, RunValueFollowsTheMode) {
  QZADX9& s = Screen();
  struct Case {
    int time;      // Label3 index
    int mode;      // 54 time, 55 metering
    const char* shown;
  } cases[] = {{9, 54, "15.0"}, {6, 54, "6.0"}, {5, 55, "50.0"}, {14, 55, "300.0"}};
  for (const auto& c : cases) {
    s.Label1_Click(c.mode);
    s.Label3_Click(c.time);
    s.Label1_Click(53);
    EXPECT_EQ(s.Label1[53].Caption(), c.shown) << c.time << " " << c.mode;
  }
  s.Label1[53].SetCaption("100");
  s.Label1_Click(54);
  EXPECT_EQ(s.Label1[53].Caption(), "10");
  s.Label1_Click(55);
  EXPECT_EQ(s.Label1[53].Caption(), "50");
}

TEST_F(Calibration, SaveWritesTheRoundedPairs) {
  Store(34, 131, "8");
  Store(34, 132, "123.4");
  Store(34, 401, "77");
  QZADX9& s = Screen();
  EXPECT_EQ(s.Label7[12].Caption(), "8");
  EXPECT_EQ(s.Label8[12].Caption(), "123.4");
  EXPECT_EQ(s.Label7[13].Caption(), "");  // the fill row's seconds are not loaded back
  const char* seconds[4] = {"2.5", "3.5", "0.7", ""};
  for (int i = 0; i < 4; ++i) s.Label7[i].SetCaption(seconds[i]);
  s.Label8[0].SetCaption("12.34");
  s.Label7[13].SetCaption("4.5");
  s.Label8[12].SetCaption("999");
  s.Command1[3].Click();  // locked
  EXPECT_EQ(text::Trim(Row(34, 1)), "");
  s.Text1[0].SetText(kCode);
  s.Text1_LostFocus(0);
  ASSERT_TRUE(s.Command1[3].Enabled());
  s.Command1_Click(3);
  EXPECT_EQ(Row(34, 1), text::PadRight("02", 20));
  EXPECT_EQ(text::Trim(Row(34, 11)), "04");
  EXPECT_EQ(text::Trim(Row(34, 21)), "01");
  EXPECT_EQ(text::Trim(Row(34, 31)), "00");
  EXPECT_EQ(text::Trim(Row(34, 2)), "0012.3");
  EXPECT_EQ(text::Trim(Row(34, 131)), "08");
  EXPECT_EQ(text::Trim(Row(34, 132)), "123.4");  // the wash row's grams are never saved
  EXPECT_EQ(text::Trim(Row(34, 401)), "04");
}

// The technician code typed into its box and taken with Enter enables Save, as Tab does; a
// wrong code enables nothing either way.
TEST_F(Calibration, EnterInTheCodeBoxTakesTheCodeAsTabDoes) {
  struct Case {
    const char* code;
    int key;
    bool enabled;
  } cases[] = {{kCode, forms::vbKeyReturn, true}, {kCode, forms::vbKeyTab, true}, {"1234", forms::vbKeyReturn, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + (c.key == forms::vbKeyReturn ? " Enter" : " Tab"));
    QZADX9& s = Screen();
    ASSERT_FALSE(s.Command1[3].Enabled());
    s.Text1[0].SetFocus();
    s.Text1[0].Type(c.code);
    s.Text1[0].PressKey(c.key);
    EXPECT_EQ(s.Command1[3].Enabled(), c.enabled);
    s.Command1_Click(0);
  }
}

TEST_F(Calibration, TheCodeLabelActsOnlyWithTheCodeTyped) {
  QZADX9& s = Screen();
  s.Label8_Click(13);
  EXPECT_FALSE(s.Command1[3].Enabled());
  EXPECT_EQ(s.Text1[0].Text(), "");
  s.Text1[0].SetText(kCode);
  s.Label8_Click(13);
  EXPECT_TRUE(s.Command1[3].Enabled());
}

TEST_F(Calibration, CycleTestOpensThePortsInTurn) {
  QZADX9& s = Screen();
  s.Label4_Click(0);
  std::vector<int> opened;
  for (int i = 0; i < 14; ++i) {
    Tick(s, 1100);
    for (int k = 1; k <= 12; ++k)
      if (OnA(k) == 1 && T().OutputTableA[static_cast<size_t>(44 + k)] == 0) {
        opened.push_back(k);
        T().OutputTableA[static_cast<size_t>(k)] = -1;  // the cycle ran it
      }
  }
  ASSERT_GE(opened.size(), 13u);
  for (size_t i = 0; i < opened.size(); ++i) EXPECT_EQ(opened[i], static_cast<int>(i % 12) + 1);
  s.Label4_Click(0);
  EXPECT_EQ(s.CycleTestPort, 0);
}

// --- the runs on the tables -------------------------------------------------------------------------

TEST_F(Calibration, MeteringRunDrawsItsBarAndEnds) {
  QZADX9& s = Screen();
  auto& t = T();
  t.DeliverySettings[8] = 0.5f;
  t.BalanceTable[8] = 3;
  t.BalanceTable[10] = 100;
  s.Label4_Click(1);
  s.Label1_Click(55);
  s.Label1[53].SetCaption("50");
  s.Command1_Click(6);
  EXPECT_FALSE(s.Command1[6].Enabled());
  EXPECT_EQ(s.MeteringRun[0], 1);
  Tick(s);
  EXPECT_EQ(t.DeliveryBlock[0], 1);
  EXPECT_EQ(t.DeliveryBlock[4], 5);
  EXPECT_EQ(t.DeliveryBlock[1], 2);  // position "1" is the sequence's position 2
  EXPECT_EQ(OnB(1), 300);            // the port's stirrer
  // The sequence brings the carriage to metering position 1 and ends.
  t.DeliveryBlock[0] = 0;
  t.DeliveryBlock[16] = 1;
  Tick(s, 2000);
  EXPECT_EQ(s.MeteringRun[0], 2);
  Tick(s, 4000);
  ASSERT_EQ(s.MeteringRun[0], 3);
  const auto& mb = t.MeteringBlocks;
  EXPECT_EQ(mb[1], 1);
  EXPECT_EQ(mb[3], 100);
  EXPECT_EQ(mb[7], 1);
  EXPECT_EQ(mb[8], 220);
  EXPECT_EQ(mb[10], -77);
  EXPECT_EQ(mb[11], 50);
  EXPECT_FLOAT_EQ(mb[12], 0.5f);
  EXPECT_EQ(mb[16], 1);
  EXPECT_EQ(s.Label3[3].Caption(), "---");
  t.MeteringBlocks[19] = 100;
  t.MeteringBlocks[20] = 25;
  Tick(s);
  EXPECT_EQ(s.Label1[30].Caption(), "100.0");
  EXPECT_EQ(s.Label1[31].Caption(), "25.0");
  const auto& ops = s.Picture1[0].canvas.ops;
  std::vector<print::Op> boxes;
  for (const auto& op : ops)
    if (op.kind == print::OpKind::FilledBox) boxes.push_back(op);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NEAR(boxes[0].y2, 8055 - 6846.75, 0.01);                 // the target band
  EXPECT_NEAR(boxes[1].y2, 8055 - 0.9 * 6846.75, 0.01);           // 90 %
  EXPECT_NEAR(boxes[2].y1, 8055 - 0.5 * 6846.75, 0.01);           // halfway with 25 of 50 g
  EXPECT_NEAR(boxes[2].y2, 8055, 0.01);
  t.MeteringBlocks[1] = 0;
  t.MeteringBlocks[10] = 1;
  Tick(s);
  EXPECT_EQ(s.MeteringRun[0], 0);
  EXPECT_EQ(OnB(1), 0);
  for (int i : {6, 7, 1}) EXPECT_TRUE(s.Command1[i].Enabled()) << i;
}

// Runs that cannot go on end at once with a message and give their buttons back.
TEST_F(Calibration, RunsThatCannotGoOnEndWithAMessage) {
  struct Case {
    const char* name;
    std::function<void(Calibration&, QZADX9&)> play;
    std::function<bool(QZADX9&)> ended;
  };
  const Case cases[] = {
      {"metering of the wash row",
       [](Calibration&, QZADX9& s) {
         s.Label1_Click(35);
         s.Label1_Click(55);
         s.Command1_Click(6);
       },
       [](QZADX9& s) { return s.MeteringRun[0] == 0; }},
      {"metering with the carriage at neither position",
       [](Calibration& c, QZADX9& s) {
         s.Label4_Click(2);
         s.Label1_Click(55);
         s.Command1_Click(6);
         c.Tick(s);
         T().DeliveryBlock[0] = 0;
         T().DeliveryBlock[16] = 0;
         c.Tick(s);
       },
       [](QZADX9& s) { return s.MeteringRun[0] == 0; }},
      {"metering on a balance that never settles",
       [](Calibration& c, QZADX9& s) {
         s.Label4_Click(2);
         s.Label1_Click(55);
         s.Command1_Click(6);
         c.Tick(s);
         T().DeliveryBlock[0] = 0;
         T().DeliveryBlock[16] = 2;
         T().BalanceTable[18] = 12;
         for (int i = 0; i < 70 && s.MeteringRun[0] > 0; ++i) c.Tick(s, 1000);
       },
       [](QZADX9& s) { return s.MeteringRun[0] == 0 && T().MeteringBlocks[21] == 0; }},
      {"timed shot on a balance that never settles",
       [](Calibration& c, QZADX9& s) {
         s.Label4_Click(2);
         s.Command1_Click(6);
         c.Tick(s);
         T().DeliveryBlock[0] = 0;
         T().DeliveryBlock[16] = 1;
         T().BalanceTable[8] = 12;
         for (int i = 0; i < 80 && s.TimedRun[0] > 0; ++i) c.Tick(s, 1000);
       },
       [](QZADX9& s) { return s.TimedRun[0] == 0 && OnA(2) <= 0; }},
      {"wash run without a drain position",
       [](Calibration& c, QZADX9& s) {
         T().DrainPosition = 0;
         s.Command1_Click(1);
         c.Tick(s);
       },
       [](QZADX9& s) { return s.WashRun[0] == 0 && T().DeliveryBlock[0] == 0; }},
  };
  for (const auto& k : cases) {
    cfgkit::ResetSetupScreens();
    prodtables::Reset();
    QZADX9& s = Screen();
    std::string shown;
    app_->OnNextModal([&](forms::Form&) {
      shown = noyesbox::MessageBoxString();
      noyesbox::Box().Command1[0].Click();
    });
    k.play(*this, s);
    EXPECT_TRUE(k.ended(s)) << k.name;
    EXPECT_FALSE(shown.empty()) << k.name;
    for (int i : {0, 1, 6, 7}) EXPECT_TRUE(s.Command1[i].Enabled()) << k.name << " button " << i;
  }
}

TEST_F(Calibration, StopEndsTheWashAndMeteringRunsButNotTheTimedShot) {
  QZADX9& s = Screen();
  s.Command1_Click(1);
  EXPECT_TRUE(s.Command1[2].Enabled());
  EXPECT_FALSE(s.Command1[0].Enabled());
  Tick(s);
  EXPECT_EQ(T().DeliveryBlock[0], 1);
  EXPECT_EQ(T().DeliveryBlock[14], 6000);
  EXPECT_EQ(T().DeliveryBlock[11], 15);
  EXPECT_EQ(T().DeliveryBlock[1], 1);
  // While the wash run is active the labels do nothing.
  s.Label1_Click(14);
  EXPECT_LE(OnA(13), 0);
  s.TimedRun[0] = 3;
  for (int k : {1, 13, 14, 15}) RunA(k, 50);
  T().OutputTableB[3] = 50;
  T().OutputTableB[32] = 10;
  s.Command1_Click(2);
  EXPECT_EQ(T().DeliveryBlock[0], 0);
  EXPECT_EQ(s.WashRun[0], 0);
  EXPECT_EQ(T().StirStopFlag, 1);
  for (int k : {1, 13, 14, 15}) EXPECT_EQ(OnA(k), 0) << k;
  EXPECT_EQ(OnB(3), 0);
  EXPECT_EQ(s.TimedRun[0], 3);
  EXPECT_TRUE(s.Command1[0].Enabled());
}

// The screen of the two-unit program indexes no output or balance past its machine.
TEST_F(Calibration, TheTwoUnitMachineKeepsToItsBounds) {
  QZQZ::G().LineNumber = 2;
  auto& t = T();
  t.OutputTableA[40] = 7;
  t.OutputTableA[41] = 7;
  t.MachineMode = 2;
  t.BalanceTable[50] = 123;
  QZADX9& s = Screen();
  s.Command1_Click(10);
  EXPECT_EQ(t.OutputTableA[40], 7);
  EXPECT_EQ(t.OutputTableA[41], 7);
  s.Label1_Click(42);
  EXPECT_EQ(t.OutputTableA[41], 7);
  Tick(s);
  EXPECT_EQ(s.Label1[28].Caption(), "----");
}

// --- on the simulated machine -----------------------------------------------------------------------

class CalibrationOnTheMachine : public Calibration {
 protected:
  void SetUp() override {
    Calibration::SetUp();
    WorkingMachine();
    Store(21, 2, "1000");  // suction pipe lowered
    Store(21, 3, "1000");  // metering position 1: the machine's station 1
    Store(21, 4, "3000");  // metering position 2: station 2
    for (int b = 1; b <= 5; ++b) {
      Store(22, static_cast<int16_t>((b - 1) * 10 + 1), "0.3");
      Store(22, static_cast<int16_t>((b - 1) * 10 + 4), "1");
    }
    PlugController(1);
    Start();
    app_->Advance(300);
  }
  QZADX9& Running() {
    QZADX9& s = cfgkit::CalibrationScreen();
    s.Show();
    return s;
  }
};

TEST_F(CalibrationOnTheMachine, ATimedShotCalibratesAPort) {
  model_->settings().valveRate[3] = 41.5 / 6;
  QZADX9& s = Running();
  s.Label4_Click(3);
  s.Label1_Click(45);  // calibrate mode
  s.Label3_Click(6);   // 6 s
  s.Label1_Click(53);
  ASSERT_EQ(s.Label1[53].Caption(), "6.0");
  s.Command1_Click(6);
  ASSERT_EQ(s.TimedRun[0], 1);
  bool shot = false;
  for (int i = 0; i < 1200 && s.TimedRun[0] > 0; ++i) {
    app_->Advance(50);
    shot = shot || OnA(3) == 6;
  }
  EXPECT_EQ(s.TimedRun[0], 0);
  EXPECT_TRUE(shot);
  EXPECT_EQ(model_->Station(), 1);
  EXPECT_NEAR(model_->Weight(1), 41.5, 0.001);
  EXPECT_EQ(s.Label8[2].Caption(), "41.5");
  EXPECT_EQ(s.Label7[2].Caption(), "6.0");
  EXPECT_EQ(s.Label1[31].Caption(), "41.5");
  app_->Advance(500);
  EXPECT_FALSE(model_->OutputOn('B', 3));  // the stirrer stopped with the run
  s.Text1[0].SetText(kCode);
  s.Text1_LostFocus(0);
  s.Command1_Click(3);
  EXPECT_EQ(text::Trim(Row(34, 21)), "06");
  EXPECT_EQ(text::Trim(Row(34, 22)), "0041.5");
}

TEST_F(CalibrationOnTheMachine, WithoutCalibrateModeTheShotOnlyShowsTheWeights) {
  model_->settings().valveRate[5] = 10;
  QZADX9& s = Running();
  s.Label4_Click(5);
  s.Label3_Click(4);  // 2 s
  s.Label1_Click(53);
  const std::string seconds = s.Label7[4].Caption(), grams = s.Label8[4].Caption();
  s.Command1_Click(6);
  for (int i = 0; i < 1200 && s.TimedRun[0] > 0; ++i) app_->Advance(50);
  EXPECT_EQ(s.TimedRun[0], 0);
  EXPECT_EQ(s.Label1[31].Caption(), "20.0");
  EXPECT_EQ(s.Label7[4].Caption(), seconds);
  EXPECT_EQ(s.Label8[4].Caption(), grams);
}

TEST_F(CalibrationOnTheMachine, AMeteringRunMetersByTheCalibratedFlow) {
  Store(34, 11, "10");
  Store(34, 12, "300");  // port 2: 30 g/s as the machine's valve gives
  Store(34, 15, "0.9");
  QZQZ::LoadMachineConfig();
  QZADX9& s = Running();
  s.Label4_Click(2);
  s.Label1_Click(55);
  s.Label3_Click(13);  // 150
  s.Label1_Click(53);
  ASSERT_EQ(s.Label1[53].Caption(), "150.0");
  s.Command1_Click(6);
  bool metering = false;
  for (int i = 0; i < 3000 && s.MeteringRun[0] > 0; ++i) {
    app_->Advance(50);
    metering = metering || s.MeteringRun[0] == 3;
  }
  EXPECT_TRUE(metering);
  EXPECT_EQ(s.MeteringRun[0], 0);
  EXPECT_NEAR(model_->Weight(1), 150, 5);
  EXPECT_TRUE(s.Command1[6].Enabled());
}

// The wash run on the prepared machine: the whole delivery sequence once, from the drain
// position, and the buttons back when it is over.
TEST_F(Setup, AWashRunGoesThroughTheDeliverySequenceOnThePreparedMachine) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  PlugController(1);
  model_->SetWeight(1, 3000);  // the bucket at station 2 holds what the run drains
  model_->SetWeight(3, 120000);
  Start();
  app_->Advance(500);
  QZADX9& s = cfgkit::CalibrationScreen();
  s.Show();
  s.Command1_Click(1);
  bool started = false;
  float highest = 0;
  for (int i = 0; i < 6000 && s.WashRun[0] > 0; ++i) {
    app_->Advance(100);
    started = started || T().DeliveryBlock[0] > 0;
    highest = std::max(highest, T().DeliveryBlock[0]);
  }
  EXPECT_TRUE(started);
  EXPECT_EQ(s.WashRun[0], 0);
  EXPECT_EQ(T().DeliveryBlock[0], 0);
  EXPECT_GE(highest, 8) << noyesbox::MessageBoxString();
  EXPECT_NE(T().DeliveryBlock[1], -999) << "aborted: " << noyesbox::MessageBoxString();
  for (int i : {0, 1, 7}) EXPECT_TRUE(s.Command1[i].Enabled()) << i;
  // The metering run's button follows the chosen target on every tick once no run is going
  // (the run's own last tick gives every button back; the ticks after it set this one).
  app_->Advance(100);
  EXPECT_EQ(s.Command1[6].Enabled(), s.SelectedTarget > 0);
  EXPECT_FALSE(s.Command1[2].Enabled());
}
