// The controller link: frames and codec of the production variant, the port start-up, and
// the cycle's exchange steps against the simulated machine.
#include "prod_fixture.h"

#include "common/controllerframe.h"
#include "production/QZAD5X2.h"

using prodtables::T;

namespace {
const std::string kStx(1, '\x02'), kEtx(1, '\x03');
}

TEST_F(Production, StopWordWriteFrameIsByteExact) {
  WorkingMachine();
  PlugController();
  PLCINPUT& link = Start();
  sim_->SetFault(controllersim::Fault::None);
  T().PlcWordBuffer[1] = 1;
  std::string text;
  int16_t error = 5;
  link.opokaaa(61, 1, 500, text, error, 16);
  EXPECT_EQ(sim_->Requests().back(), kStx + "00611FE8020100" + kEtx + "E1");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(sim_->Word(500), 1);
}

TEST_F(Production, ReplyLengthsAndItemDecoding) {
  EXPECT_EQ(controllerframe::ExpectedReplyLength("51", 21, 16), 94);
  EXPECT_EQ(controllerframe::ExpectedReplyLength("51", 5, 32), 50);
  EXPECT_EQ(controllerframe::ExpectedReplyLength("61", 5, 32), 10);
  struct Case {
    std::string reply;
    int16_t width;
    int32_t item;
  } cases[] = {
      {kStx + "005100FFFF" + kEtx + "00", 16, -1},
      {kStx + "005100FFFFFFFF" + kEtx + "00", 32, 268435455},
      {kStx + "0051003412" + kEtx + "00", 16, 0x1234},
      {kStx + "00510078563412" + kEtx + "00", 32, 0x02345678},  // the top digit is not read
      {"", 16, 0},
      {"", 32, -268435455},
  };
  for (const auto& c : cases) {
    std::array<int32_t, 3> words{99, 99, 99};
    std::string text = c.reply;
    PLCINPUT::KPLCss(1, 1, words, "", text, c.width);
    EXPECT_EQ(words[1], c.item) << c.reply;
    EXPECT_EQ(words[2], 99);
  }
}

TEST_F(Production, SixteenBitItemsGoOutAsTheirLowSixteenBits) {
  std::array<int32_t, 4> words{0, 70000, -1, 65535};
  std::string text;
  PLCINPUT::KPLCss(0, 3, words, "", text, 16);
  EXPECT_EQ(text, "7011FFFFFFFF");  // 70000 = 0x11170
}

TEST_F(Production, ConfiguredPortAbsentSearchFindsTheFirstFromTwenty) {
  WorkingMachine(3);
  PlugController(5);
  PLCINPUT& link = Start();
  EXPECT_EQ(T().PlcWordBuffer[0], 5);
  EXPECT_EQ(link.Timer1.Interval(), 30);
  EXPECT_EQ(T().StartupStopRequest, 0);
}

TEST_F(Production, NoPortLeavesTheCycleStopped) {
  WorkingMachine(3);
  PLCINPUT& link = Start();
  EXPECT_EQ(T().PlcWordBuffer[0], 0);
  EXPECT_EQ(link.Timer1.Interval(), 0);
  EXPECT_EQ(T().StartupStopRequest, 1);
}

TEST_F(Production, AlarmDefaultsComeFromStore44) {
  WorkingMachine();
  Store(44, 25, "30");
  Store(44, 26, "1");
  Store(44, 27, "0.5");
  PlugController();
  Start();
  app_->Advance(40);
  ASSERT_FALSE(model_->AlarmWrites().empty());
  EXPECT_EQ(model_->AlarmWrites().front(), (std::array<int, 3>{300, 10, 5}));
  EXPECT_EQ(T().AlarmSignalTable[1], -1);
}

TEST_F(Production, CycleReadsAxesBalancesInputsAndSendsRequestsOnce) {
  WorkingMachine();
  PlugController();
  model_->SetAxisPosition(2, 0);  // axis 2 at its origin switch
  model_->SetWeight(1, 250.5);
  model_->SetWeight(3, -1.25);
  model_->SetInput(3, 1);
  model_->SetInput(23, 7);
  Start();
  T().StopWordRequest = 1;
  T().OutputTableA[5] = 1.5f;
  T().OutputTableA[49] = 0;
  app_->Advance(200);
  const auto& axes = T().ProductionAxisTable;
  EXPECT_EQ(axes[20 + 6], 0);  // word B of axis 2
  EXPECT_EQ(axes[6], 1);       // axis 1 away from its origin
  EXPECT_FLOAT_EQ(T().BalanceTable[10], 250.5f);
  EXPECT_FLOAT_EQ(T().BalanceTable[30], -1.25f);
  EXPECT_EQ(T().PlcInputWords[3], 1);
  EXPECT_EQ(T().PlcInputWordsB[9], -1);
  EXPECT_EQ(Writes(500), (std::vector<std::vector<int>>{{1}}));
  EXPECT_EQ(T().StopWordActive, 1);
  EXPECT_EQ(Writes(905), (std::vector<std::vector<int>>{{150}}));
  app_->Advance(1600);
  EXPECT_EQ(T().OutputTableA[5], -1);  // idle once its time ran out
  EXPECT_EQ(Writes(905).size(), 1u);
}

TEST_F(Production, OutputScalesPerTable) {
  WorkingMachine();
  PlugController();
  Start();
  app_->Advance(40);
  T().OutputTableA[20] = 1.5f;
  T().OutputTableB[7] = 2;
  app_->Advance(100);
  EXPECT_EQ(Writes(920), (std::vector<std::vector<int>>{{15}}));
  EXPECT_EQ(Writes(407), (std::vector<std::vector<int>>{{20}}));
  EXPECT_TRUE(model_->OutputOn('B', 7));
}

TEST_F(Production, BalanceSignsDecideWhichWeightsAreTaken) {
  WorkingMachine();
  Store(44, 6, "3");
  PlugController();
  Start();
  T().BalanceTable[20] = 77;  // balance 2's last weight
  model_->SetWeight(1, 1234.5);
  model_->SetWeight(2, 5);
  model_->SetWeight(3, -123.45);
  model_->settings().signless = 1 << 2;
  app_->Advance(200);
  EXPECT_FLOAT_EQ(T().BalanceTable[10], 1234.5f);
  EXPECT_FLOAT_EQ(T().BalanceTable[30], -123.45f);
  EXPECT_FLOAT_EQ(T().BalanceTable[20], 77);
}

TEST_F(Production, NoValidSignSendsNoCommandsAndChangesNoWeight) {
  WorkingMachine();
  PlugController();
  model_->settings().noValidSign = true;
  model_->SetWeight(1, 50);
  Start();
  T().BalanceCommandTable[1] = 0.5f;
  app_->Advance(200);
  EXPECT_EQ(T().BalanceTable[10], 0);
  EXPECT_FLOAT_EQ(T().BalanceCommandTable[1], 0.5f);
  EXPECT_TRUE(Writes(703).empty());
  // Signs back: the weight is taken and the zero command goes out once (the controller
  // zeroes the balance).
  model_->settings().noValidSign = false;
  model_->SetWeight(1, 50);
  app_->Advance(35);
  EXPECT_FLOAT_EQ(T().BalanceTable[10], 50);
  app_->Advance(100);
  EXPECT_EQ(Writes(703), (std::vector<std::vector<int>>{{5}}));
  EXPECT_EQ(T().BalanceCommandTable[1], 0);
  EXPECT_EQ(T().BalanceTable[10], 0);
}

TEST_F(Production, CalibrationRequestGoesOutOnce) {
  WorkingMachine();
  PlugController();
  Start();
  T().BalanceCalibrationFlags[2] = 1;
  T().BalanceCalibrationIndex[0] = 2;
  app_->Advance(100);
  EXPECT_EQ(model_->Calibrations(), std::vector<int>{2});
  EXPECT_EQ(T().BalanceCalibrationIndex[0], 0);
}

TEST_F(Production, SilentControllerChangesNoTable) {
  WorkingMachine();
  PlugController();
  Start();
  app_->Advance(100);
  T().ProductionAxisTable[1] = 2;  // axis 1 moving
  T().ProductionAxisTable[3] = 500;
  T().ProductionAxisTable[4] = 900;
  T().ProductionAxisTable[7] = 400;
  T().BalanceTable[10] = 12;
  T().PlcInputWords[2] = 1;
  sim_->SetFault(controllersim::Fault::Silent);
  app_->Advance(5000);
  EXPECT_EQ(T().ProductionAxisTable[1], 2);
  EXPECT_EQ(T().ProductionAxisTable[3], 500);
  EXPECT_EQ(T().BalanceTable[10], 12);
  EXPECT_EQ(T().PlcInputWords[2], 1);
}

// The main screen tells a silent controller in words beneath the switches, and takes them
// away once it answers again; the port box keeps the port's name.
TEST_F(Production, MainScreenTellsASilentControllerInWords) {
  WorkingMachine();
  PlugController();
  Start();
  QZAD5X2& m = lundr::MainScreen();
  m.Show();
  app_->Advance(500);
  ASSERT_EQ(m.Label19[3].Caption(), "COM1");
  EXPECT_FALSE(m.LineLabel.Visible());
  sim_->SetFault(controllersim::Fault::Silent);
  app_->Advance(8000);
  EXPECT_EQ(m.Label19[3].Caption(), "COM1");
  EXPECT_EQ(m.LineLabel.Caption(), controllerframe::SilentLineText(1));
  EXPECT_TRUE(m.LineLabel.Visible());
  EXPECT_EQ(m.LineLabel.BackColor(), forms::QBColor(12));
  sim_->SetFault(controllersim::Fault::None);
  app_->Advance(5000);
  EXPECT_EQ(m.LineLabel.Caption(), "");
  EXPECT_FALSE(m.LineLabel.Visible());
  EXPECT_EQ(m.Label19[9].BackColor(), forms::QBColor(9));
}

TEST_F(Production, LateReplyIsNotReadAsTheNextOne) {
  WorkingMachine();
  PlugController();
  model_->SetInput(1, 1);
  PLCINPUT& link = Start();
  link.Timer1.SetInterval(0);
  sim_->SetWord(500, 7);
  sim_->SetFault(controllersim::Fault::Late, 1, 0.7);
  EXPECT_FALSE(link.ReadWords(500, 1));  // its reply comes 0.7 s after the request
  app_->Advance(400);
  EXPECT_TRUE(link.ReadWords(233, 24));
  EXPECT_EQ(T().PlcWordBuffer[1], 1);
  EXPECT_EQ(T().PlcWordBuffer[2], 0);
}

TEST_F(Production, BadStatusReplyChangesNoTable) {
  WorkingMachine();
  PlugController();
  model_->SetInput(1, 1);
  Start();
  app_->Advance(100);
  EXPECT_EQ(T().PlcInputWords[1], 1);
  model_->SetInput(1, 0);
  sim_->SetFault(controllersim::Fault::BadStatus);
  app_->Advance(1000);
  EXPECT_EQ(T().PlcInputWords[1], 1);
  sim_->SetFault(controllersim::Fault::None);
  app_->Advance(100);
  EXPECT_EQ(T().PlcInputWords[1], 0);
}

// Reset 9 zeroes D901..D939 and D401..D427 in two writes: the outputs those words run go idle
// (B26 and B27 with them, in the table as in the controller); A40..A44 and B28/B29 run on.
TEST_F(Production, ResetNineStopsTheOutputsOfItsTwoWritesOnly) {
  WorkingMachine();
  PlugController();
  Start();
  app_->Advance(40);
  for (int k : {5, 39, 40, 42, 44}) T().OutputTableA[static_cast<size_t>(k)] = 30;
  for (int k : {3, 26, 27, 28, 29}) T().OutputTableB[static_cast<size_t>(k)] = 30;
  app_->Advance(100);
  for (int k : {40, 42, 44}) ASSERT_TRUE(model_->OutputOn('A', k)) << k;
  const size_t writesBefore = sim_->Requests().size();
  T().OutputResetRequest = 9;
  app_->Advance(40);
  for (int k : {5, 39}) EXPECT_EQ(T().OutputTableA[static_cast<size_t>(k)], -1) << k;
  for (int k : {3, 26, 27}) EXPECT_EQ(T().OutputTableB[static_cast<size_t>(k)], -1) << k;
  for (int k : {40, 42, 44}) {
    EXPECT_EQ(T().OutputTableA[static_cast<size_t>(k)], 30) << k;
    EXPECT_GT(T().OutputTableA[static_cast<size_t>(44 + k)], 0) << k;
    EXPECT_TRUE(model_->OutputOn('A', k)) << k;
  }
  for (int k : {28, 29}) {
    EXPECT_EQ(T().OutputTableB[static_cast<size_t>(k)], 30) << k;
    EXPECT_TRUE(model_->OutputOn('B', k)) << k;
  }
  EXPECT_EQ(Writes(901).back(), std::vector<int>(39, 0));
  EXPECT_EQ(Writes(401).back(), std::vector<int>(27, 0));
  // No other zero write came with the reset.
  const std::vector<std::string> after(sim_->Requests().begin() + static_cast<std::ptrdiff_t>(writesBefore), sim_->Requests().end());
  for (int reg : {940, 428}) EXPECT_TRUE(controllersim::WrittenItems(after, reg, 2).empty()) << reg;
  for (int k : {5, 39}) EXPECT_FALSE(model_->OutputOn('A', k)) << k;
  for (int k : {3, 26, 27}) EXPECT_FALSE(model_->OutputOn('B', k)) << k;
  EXPECT_EQ(T().OutputResetRequest, 0);
}

TEST_F(Production, RequestedMoveRunsToItsTargetAndFinishes) {
  WorkingMachine();
  PlugController();
  model_->SetAxisPosition(1, 1000);
  Start();
  app_->Advance(40);  // the start-up stop of every axis has gone out
  T().ProductionAxisTable[3] = 1000;
  T().ProductionAxisTable[4] = 4000;
  T().ProductionAxisTable[8] = 75;  // acceleration, clamped to 60
  T().ProductionAxisTable[1] = 1;
  app_->Advance(100);
  ASSERT_FALSE(Writes(708).empty());
  EXPECT_EQ(Writes(708).back(), (std::vector<int>{1, 3000, 3000, 6000}));
  app_->Advance(3000);
  EXPECT_EQ(T().ProductionAxisTable[1], 0);
  EXPECT_EQ(T().ProductionAxisTable[3], 4000);
  EXPECT_DOUBLE_EQ(model_->AxisAt(1).position, 4000);
}

TEST_F(Production, MoveToThePositionItStandsAtSendsNothing) {
  WorkingMachine();
  PlugController();
  PLCINPUT& link = Start();
  app_->Advance(40);
  link.Timer1.SetInterval(0);  // the steps are called one by one here
  T().ProductionAxisTable[3] = 700;
  T().ProductionAxisTable[4] = 700.2f;
  T().ProductionAxisTable[1] = 1;
  T().ProductionAxisTable[21] = 1;  // axis 2 waits for the next pass
  T().ProductionAxisTable[23] = 1000;
  T().ProductionAxisTable[24] = 2000;
  lundr::Link().adlc7a();
  EXPECT_EQ(T().ProductionAxisTable[1], 0);
  EXPECT_EQ(T().ProductionAxisTable[21], 1);
  EXPECT_TRUE(Writes(708).empty() || Writes(708).back() == std::vector<int>(4, 0));
  lundr::Link().adlc7a();
  EXPECT_EQ(T().ProductionAxisTable[21], 2);
}

TEST_F(Production, HomingApproachSearchAndOrigin) {
  WorkingMachine();
  Store(11, 4, "75");  // axis 1's acceleration
  PlugController();
  model_->SetAxisPosition(1, 5000);
  Start();
  app_->Advance(40);
  T().ProductionAxisTable[3] = 5000;
  T().ProductionAxisTable[1] = 5;
  app_->Advance(40);
  ASSERT_FALSE(Writes(708).empty());
  // Approach: down to max(100, 2.5 % of the travel) above the origin, acceleration 75 -> 30.
  EXPECT_EQ(Writes(708).back(), (std::vector<int>{2, 3000, 5000 - 500, 3000}));
  app_->Advance(8000);
  EXPECT_EQ(T().AxisHomedFlags[1], 1);
  EXPECT_EQ(T().ProductionAxisTable[1], 0);
  EXPECT_EQ(T().ProductionAxisTable[3], 0);
  EXPECT_DOUBLE_EQ(model_->AxisAt(1).position, 0);
}

// A question that waits for its answer does not stop the cycle: the pass below the box waits,
// and the exchange goes on under it (the axes, inputs, outputs and balances are read, and the
// box's alarm signal is sent while it stands). Two questions: one a step of the cycle asks (the
// delivery run finds the head at its origin), one a click brought in while the pass waited for
// a reply (the pause switch asks whether the water tanks may be left).
TEST_F(Production, TheCycleGoesOnWhileAQuestionWaits) {
  for (int ask : {0, 1}) {
    SCOPED_TRACE(ask == 0 ? "delivery run" : "pause switch");
    ResetAll();
    WorkingMachine();
    PlugController();
    PLCINPUT& link = Start();
    app_->Advance(200);
    auto& t = T();
    std::unique_ptr<InsidePass> click;
    if (ask == 0) {
      t.DeliveryBlock[2] = prodtables::Now() - 10;
      t.DeliveryBlock[0] = 8;
    } else {
      t.WaterSupplyFlag[0] = 1;
      t.TankReference = {-99999, -99999};
      click = std::make_unique<InsidePass>(link, [] {
        int16_t ok = 0;
        QZQZ::CheckBalanceReadings(ok);
        EXPECT_EQ(ok, 1);
      });
    }
    bool asked = false;
    app_->OnNextModal([&](forms::Form&) {
      asked = true;
      const size_t before = sim_->Requests().size();
      const size_t alarms = Writes(556).size();
      app_->Advance(3000);
      EXPECT_GT(sim_->Requests().size(), before + 100);
      const auto w = Writes(556);
      ASSERT_GT(w.size(), alarms);
      EXPECT_EQ(w.back(), (std::vector<int32_t>{50, 10, 5}));  // pattern 4 on channel 1
      noyesbox::Box().Command1[noyesbox::Box().Command1[0].Enabled() ? 0 : 2].Click();
    });
    app_->Advance(500);
    EXPECT_TRUE(asked);
    EXPECT_GT(link.HeldPasses(), 0);
    app_->Advance(200);
    EXPECT_EQ(Writes(556).back(), (std::vector<int32_t>{0, 0, 0}));
    click.reset();
  }
}

// Questions stacked on a question stop no cycle either: a second question opened from inside
// the pass that runs under the first (a box a click brings while that pass waits for a reply,
// or a question of one of its steps) is served by a pass of its own, the steps a waiting pass is
// inside left out. First the delivery run's question with a plain message box over it, then a
// screen a click opened with the production box over it.
TEST_F(Production, TheCycleGoesOnUnderStackedQuestions) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind == 0 ? "a message box over the delivery run's question" : "a question over a screen");
    ResetAll();
    WorkingMachine();
    PlugController();
    PLCINPUT& link = Start();
    app_->Advance(200);
    auto& t = T();
    forms::Form screen("screen");
    std::unique_ptr<InsidePass> first, second;
    int depthAtSecond = 0, heldUnderSecond = 0;
    size_t requestsUnderSecond = 0;
    std::vector<int32_t> alarmUnderSecond;
    // Under the second question: the cycle's requests and the alarm the moment asks for.
    auto underSecond = [&](int pattern) {
      depthAtSecond = link.HeldDepth();
      if (pattern > 0) noyesbox::ApplyAlarmPattern(pattern);
      const size_t before = sim_->Requests().size();
      const int held = link.HeldPasses();
      app_->Advance(3000);
      requestsUnderSecond = sim_->Requests().size() - before;
      heldUnderSecond = link.HeldPasses() - held;
      const auto w = Writes(556);
      if (!w.empty()) alarmUnderSecond = w.back();
    };
    bool secondAsked = false;
    if (kind == 0) {
      t.DeliveryBlock[2] = prodtables::Now() - 10;
      t.DeliveryBlock[0] = 8;
      app_->OnNextModal([&](forms::Form&) {
        second = std::make_unique<InsidePass>(
            link, [&] { forms::MsgBox("工作無法寫入 The job could not be written"); }, true);
        app_->AnswerNextWith([&](const forms::Message&) {
          secondAsked = true;
          underSecond(1);
          return forms::vbOK;
        });
        app_->Advance(1000);
        noyesbox::Box().Command1[noyesbox::Box().Command1[0].Enabled() ? 0 : 2].Click();
      });
    } else {
      first = std::make_unique<InsidePass>(link, [&] { screen.Show(forms::vbModal); });
      app_->OnNextModal([&](forms::Form&) {
        second = std::make_unique<InsidePass>(link, [&] { noyesbox::Show("0011124000", "?"); }, true);
        app_->Advance(1000);
        screen.Hide();
      });
      app_->OnNextModal([&](forms::Form&) {
        secondAsked = true;
        // The question's own alarm (pattern 4) goes out under it.
        underSecond(0);
        noyesbox::Box().Command1[2].Click();
      });
    }
    app_->Advance(6000);
    ASSERT_TRUE(secondAsked);
    EXPECT_EQ(depthAtSecond, 1);   // asked from inside the pass under the first question
    EXPECT_GT(heldUnderSecond, 10);
    EXPECT_GT(requestsUnderSecond, 100u);
    EXPECT_EQ(alarmUnderSecond, (kind == 0 ? std::vector<int32_t>{6000, 30, 15} : std::vector<int32_t>{50, 10, 5}));
    // Every question answered: the passes under them ended, the cycle runs on its own.
    EXPECT_EQ(link.HeldDepth(), 0);
    const size_t before = sim_->Requests().size();
    app_->Advance(1000);
    EXPECT_GT(sim_->Requests().size(), before + 20);
    first.reset();
    second.reset();
  }
}
