// ferra_2, the two-unit machine of line 2: its folders and stores, its loader, its message box
// and job finishing, its cycle on the two-unit simulated machine, and its panel.
#include <fstream>
#include <iterator>

#include "prod_fixture.h"
#include "production/QZAD5X5B.h"
#include "production/setup/QZADX7.h"
#include "production/setup/QZADX9.h"
#include "production/prodsetup.h"
#include "production/setup/setupscreens.h"
#include "tools/prepare/stations.h"

using prodtables::T;

namespace {
float& Ax(int k, int e) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + e)]; }
float& M(int k) { return T().MeteringBlocks[static_cast<size_t>(k)]; }
}  // namespace

class TwoUnit : public Production {
 protected:
  void SetUp() override {
    Production::SetUp();
    ferra2::ResetPanel();
    QZQZ::G().LineNumber = 2;
    QZQZ::G().UnitBaseFolder = QZQZ::kUnitBaseFolder;
  }
  void TearDown() override {
    cfgkit::ResetSetupScreens();
    prodsetup::ResetDoors();
    ferra2::ResetPanel();
    Production::TearDown();
  }
  // The program killed: what it held in memory is gone (the line and unit folder set again as
  // its start sets them), its files and the machine stay.
  void Kill() {
    cfgkit::ResetSetupScreens();
    prodsetup::ResetDoors();
    ferra2::ResetPanel();
    lundr::ResetLink();
    ForgetProgramMemory();
    QZQZ::G().LineNumber = 2;
    QZQZ::G().UnitBaseFolder = QZQZ::kUnitBaseFolder;
  }
  // The controller on COM 4 (store 21 row 38), four axes with speeds and travel.
  static void Machine(int port = 4) {
    Store(21, 38, std::to_string(port));
    AxesWithTravel(4);
  }
  controllersim::Simulator& PlugTwoUnit(int port = 4) {
    controllersim::ProductionModel::Settings s;
    s.twoUnit = true;
    s.balances = 3;
    return PlugController(port, s);
  }
  // Every pass of the cycle until the predicate holds (at most `ms` of virtual time).
  bool RunUntil(const std::function<bool()>& done, int ms = 60000) {
    for (int t = 0; t < ms && !done(); t += 10) app_->Advance(10);
    return done();
  }
};

// --- folders and stores -------------------------------------------------------------------------

TEST_F(TwoUnit, StoresLiveInTheUnitFolderWithTheirOwnRowCounts) {
  struct Case {
    int16_t store;
    const char* file;
    int16_t rows;
  } cases[] = {{11, "No.2_12.DAT", 160}, {23, "No.2_24.DAT", 0}, {20, "No.2_21.DAT", 0}, {78, "No.2_79.DAT", 0},
               {35, "No.2_36.DAT", 12}, {77, "No.2_78.DAT", 100}};
  for (const auto& c : cases) {
    int16_t op = 0, row = -1, store = c.store;
    ASSERT_TRUE(QZQZ::ConfigStoreFile(op, row, store));
    EXPECT_EQ(row, c.rows) << c.store;
    EXPECT_TRUE(std::filesystem::exists(files::Map(std::string("D:\\di2zi2\\DATM\\") + c.file))) << c.file;
  }
  EXPECT_FALSE(std::filesystem::exists(files::Map("D:\\di2zi\\DATM\\No.2_12.DAT")));
  // The jobs and queues stay under the base folder.
  EXPECT_EQ(newpp::JobPath(2), "D:\\di2zi\\DAT2\\toabcd2.dat");
  int32_t r = 0;
  QZQZ::CalibrationHistoryFile(2, r, 3);
  EXPECT_TRUE(std::filesystem::exists(files::Map("D:\\di2zi2\\DATM\\TWNo.2_03.DAT")));
}

TEST_F(TwoUnit, LoaderClampsAndFixedCounts) {
  struct Balance {
    const char* row1;
    float interval;
  } intervals[] = {{"2.0", 1.5f}, {"0", 0.5f}, {"0.1", 0.25f}, {"1", 1}};
  for (const auto& c : intervals) {
    Store(22, 11, c.row1);  // balance 2
    QZQZ::LoadMachineConfig();
    EXPECT_FLOAT_EQ(T().BalanceTable[17], c.interval) << c.row1;
  }
  struct Valve {
    const char* row10;
    float interval;
  } valves[] = {{"60", 120}, {"90000", 43200}, {"600", 600}};
  for (const auto& c : valves) {
    Store(34, 30, c.row10);  // output 3
    QZQZ::LoadMachineConfig();
    EXPECT_FLOAT_EQ(T().MeteringPortTable[30], c.interval) << c.row10;
  }
  Store(44, 4, "7");  // lundr's counts are not read
  Store(21, 99, "07");
  Store(21, 27, "1200");
  Store(22, 23, "-");  // balance 3 meters by loss
  Store(22, 24, "2");
  QZQZ::LoadMachineConfig();
  Store(21, 27, "40000");
  QZQZ::LoadMachineConfig();
  EXPECT_EQ(T().PositionAxis4Targets[4], 1200);
  EXPECT_EQ(T().StepperAxisCount, 4);
  EXPECT_EQ(T().ConfiguredBalances, 3);
  EXPECT_EQ(T().OutputStartOffsetA, 15);
  EXPECT_EQ(T().OutputStartOffsetB, 14);
  EXPECT_EQ(T().CalibrationPosition, 7);
  EXPECT_EQ(T().BalanceMinusFlags[3], 1);
  EXPECT_EQ(T().BalanceDisplayFormats[3], "######0.00");
  EXPECT_FLOAT_EQ(T().BalanceScaleFactors[3], 100);
  EXPECT_EQ(T().MaxWeighingText, "12000");
}

TEST_F(TwoUnit, LongRunStampsOfStore35) {
  // The clock stands at 15 March 2024 09:00.
  struct Case {
    const char* stamp;
    float value;
  } cases[] = {{"031500100", 100}, {"031400100", 32400}, {"031000100", -43200}, {"", -43200}};
  for (const auto& c : cases) {
    Store(35, 1, c.stamp);
    QZQZ::LoadMachineConfig();
    EXPECT_NEAR(T().MeteringPortTable[6], c.value, 1) << c.stamp;
  }
}

TEST_F(TwoUnit, HoursSinceStampOnTheCalendar) {
  struct Case {
    text::DateTime now;
    const char* stamp;
    float hours;
  } cases[] = {{{2024, 3, 3, 11, 15, 0, 0}, "202403021030", 24.75f},
               {{2024, 3, 1, 10, 0, 0, 0}, "202402281000", 48},
               {{2023, 3, 1, 10, 0, 0, 0}, "202302281000", 24}};
  for (const auto& c : cases) {
    app_->SetClock(c.now);
    int32_t r = 0;
    QZQZ::CalibrationHistoryFile(3, r, 1);
    files::RecordFile f(QZQZ::CalibrationHistoryPath(1), 30);
    std::string row = text::PadRight(c.stamp, 30);
    ASSERT_TRUE(f.Write(1, reinterpret_cast<const uint8_t*>(row.data())));
    float hours = 0;
    QZQZ::HoursSinceStamp(1, 1, hours);
    EXPECT_NEAR(hours, c.hours, 0.01) << c.stamp;
  }
}

// --- message box and job finishing --------------------------------------------------------------

TEST_F(TwoUnit, BoxWithoutTimerAndItsTwoPatterns) {
  noyes& box = noyesbox::Box();
  T().AlarmSignalTable = {0, -1, -1, -1, -1, -1, -1};
  app_->OnNextModal([&](forms::Form&) {
    EXPECT_TRUE(box.Command1[0].Enabled());
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(box.Command1[i].Enabled());
    EXPECT_EQ(box.BackColor(), forms::QBColor(12));
    EXPECT_EQ(T().AlarmSignalTable[1], -1);
    app_->Advance(120000);  // it never closes by itself
    EXPECT_TRUE(box.Visible());
    box.Command1[0].Click();
  });
  EXPECT_EQ(noyesbox::Show("1000120000", "T"), "1");
  // Patterns other than 1 and 2 set nothing; pattern 2 is channel 2.
  noyesbox::ApplyAlarmPattern(5);
  EXPECT_EQ(T().AlarmSignalTable[1], -1);
  noyesbox::ApplyAlarmPattern(2);
  EXPECT_FLOAT_EQ(T().AlarmSignalTable[4], 600);
  EXPECT_FLOAT_EQ(T().AlarmSignalTable[6], 1.5f);
}

TEST_F(TwoUnit, YesNoBoxSendsChannelOneAndClearsIt) {
  Machine();
  PlugTwoUnit();
  Start();
  app_->Advance(100);
  T().AlarmSignalTable = {0, -1, 0, 0, -1, 0, 0};
  noyes& box = noyesbox::Box();
  app_->OnNextModal([&](forms::Form&) {
    EXPECT_TRUE(box.Command1[2].Enabled());
    EXPECT_TRUE(box.Command1[3].Enabled());
    EXPECT_FALSE(box.Command1[0].Enabled());
    app_->Advance(200);  // the cycle runs while the box is open
    box.Command1[3].Click();
  });
  EXPECT_EQ(noyesbox::Show("0011121000", "?"), "4");
  app_->Advance(200);
  const auto w = Writes(556);
  ASSERT_GE(w.size(), 2u);
  EXPECT_EQ(w[w.size() - 2], (std::vector<int32_t>{6000, 30, 15}));
  EXPECT_EQ(w.back(), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(T().AlarmSignalTable[4], -1);  // channel 2 untouched
}

// The tank question of the pause switch, clicked while a pass of the cycle waits for a reply,
// stops no cycle: the exchange goes on under the box and its alarm (channel 1: 600, 3, 1.5) is
// sent while it stands; the answer sends zeros.
TEST_F(TwoUnit, TheCycleGoesOnWhileTheTankQuestionWaits) {
  Machine();
  PlugTwoUnit();
  PLCINPUT& link = Start();
  app_->Advance(200);
  T().WaterSupplyFlag[0] = 1;
  T().TankLevelMark[0] = 0;
  int16_t ok = 0;
  InsidePass click(link, [&] { QZQZ::CheckBalanceReadings(ok); });
  bool asked = false;
  app_->OnNextModal([&](forms::Form&) {
    asked = true;
    const size_t before = sim_->Requests().size();
    app_->Advance(3000);
    EXPECT_GT(sim_->Requests().size(), before + 100);
    const auto w = Writes(556);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back(), (std::vector<int32_t>{6000, 30, 15}));
    noyesbox::Box().Command1[2].Click();
  });
  app_->Advance(500);
  EXPECT_TRUE(asked);
  EXPECT_EQ(ok, 1);
  app_->Advance(200);
  EXPECT_EQ(Writes(556).back(), (std::vector<int32_t>{0, 0, 0}));
}

// A box opened from inside the pass that runs under the tank question (a click's failure box
// while that pass waits for a reply) holds the cycle no more than the question does: the
// requests go on under both and an alarm raised meanwhile (channel 1: 600, 3, 1.5) is sent.
TEST_F(TwoUnit, TheCycleGoesOnUnderABoxOverTheTankQuestion) {
  Machine();
  PlugTwoUnit();
  PLCINPUT& link = Start();
  app_->Advance(200);
  T().WaterSupplyFlag[0] = 1;
  T().TankLevelMark[0] = 0;
  int16_t ok = 0;
  InsidePass click(link, [&] { QZQZ::CheckBalanceReadings(ok); });
  std::unique_ptr<InsidePass> over;
  bool boxed = false;
  size_t requests = 0;
  std::vector<int32_t> alarm;
  app_->OnNextModal([&](forms::Form&) {
    over = std::make_unique<InsidePass>(link, [&] { forms::MsgBox("工作無法寫入 The job could not be written"); }, true);
    app_->AnswerNextWith([&](const forms::Message&) {
      boxed = true;
      T().AlarmSignalTable = {0, 0, 0, 0, 0, 0, 0};
      app_->Advance(200);
      noyesbox::ApplyAlarmPattern(1);
      const size_t before = sim_->Requests().size();
      app_->Advance(3000);
      requests = sim_->Requests().size() - before;
      const auto w = Writes(556);
      if (!w.empty()) alarm = w.back();
      return forms::vbOK;
    });
    app_->Advance(1000);
    noyesbox::Box().Command1[2].Click();
  });
  app_->Advance(6000);
  ASSERT_TRUE(boxed);
  EXPECT_GT(requests, 100u);
  EXPECT_EQ(alarm, (std::vector<int32_t>{6000, 30, 15}));
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(link.HeldDepth(), 0);
}

namespace {
// A job of the line with the given stations (hole 13 + j), targets and actuals, written as the
// job screens write it, with its six queue records.
void WriteJob(const std::vector<std::pair<float, float>>& rows) {
  auto& job = newpp::G().JobRow;
  job = prodrecords::ProductionJobRecord();
  for (size_t j = 0; j < rows.size(); ++j) {
    job.SetStation(static_cast<int>(j + 1), static_cast<int16_t>(13 + j));
    job.SetTarget(static_cast<int>(j + 1), rows[j].first);
  }
  int32_t r = 0;
  int16_t e = 0;
  newpp::JobFile(2, r, 2, e);
  ASSERT_EQ(e, 0);
}
}  // namespace

TEST_F(TwoUnit, FinishJobByTolerance) {
  T().DeliverySettings[8] = 5;
  T().DeliverySettings[9] = 0.05f;
  struct Case {
    float target, actual;
    bool finished;
  } cases[] = {{100, 90, false}, {100, 120, true}, {100, 97, true}, {0, 0, true}};
  for (const auto& c : cases) {
    int32_t none = 0;
    int16_t err = 0;
    newpp::JobFile(5, none, 2, err);
    WriteJob({{c.target, 0}});
    // The metered amount comes back into the queue record of group 2 (holes 13..24).
    int32_t row = 1;
    int16_t e = 0;
    newpp::DeliveryQueueFile(1, row, 2, 2, e);
    newpp::G().QueueRow.SetActual(1, c.actual);
    const float start = newpp::G().QueueRow.StartTime();
    newpp::DeliveryQueueFile(2, row, 2, 2, e);
    EXPECT_EQ(e, 0);
    int32_t jobs = 0;
    newpp::JobFile(11, jobs, 2, e);
    ASSERT_EQ(jobs, 1);
    const auto& job = newpp::G().JobRow;
    EXPECT_EQ(job.State() == 2, c.finished) << c.target << " " << c.actual;
    EXPECT_EQ(job.Actual(1), c.finished ? c.actual : 0.0f);
    // The rewrite queues nothing again; the queue record keeps its own values.
    int32_t queued = 0;
    newpp::DeliveryQueueFile(0, queued, 2, 2, e);
    EXPECT_EQ(queued, 1);
    newpp::DeliveryQueueFile(1, row, 2, 2, e);
    EXPECT_EQ(newpp::G().QueueRow.Actual(1), c.actual);
    EXPECT_EQ(newpp::G().QueueRow.StartTime(), c.finished ? 0.0f : start);
  }
}

// --- the cycle on the two-unit machine ----------------------------------------------------------

TEST_F(TwoUnit, PortFromStore21AndTenMillisecondCycle) {
  Machine(4);
  PlugTwoUnit(4);
  PLCINPUT& link = Start();
  EXPECT_EQ(T().PlcWordBuffer[0], 4);
  EXPECT_EQ(link.Timer1.Interval(), 10);
  app_->Advance(100);
  // No stop of the axes at the start; twelve status words of four axes.
  EXPECT_TRUE(Writes(708).empty());
  bool twelve = false;
  for (const auto& r : sim_->Requests()) twelve = twelve || r.find("00511DA818") != std::string::npos;
  EXPECT_TRUE(twelve);
}

TEST_F(TwoUnit, HandshakeValues) {
  Machine();
  PlugTwoUnit();
  Start();
  app_->Advance(50);
  struct Case {
    int16_t value, after;
    size_t writes;
  } cases[] = {{1, -1, 1}, {-999, -1, 0}, {-5, -5, 0}, {0, -1, 1}};
  for (const auto& c : cases) {
    const size_t before = Writes(500).size();
    T().StopWordRequest = c.value;
    app_->Advance(30);
    EXPECT_EQ(T().StopWordRequest, c.after) << c.value;
    EXPECT_EQ(Writes(500).size() - before, c.writes) << c.value;
  }
}

TEST_F(TwoUnit, MoveSpeedsAreClampedToTwoHundredAndSixThousand) {
  Machine();
  Store(11, 4, "1");
  Store(11, 14, "75");
  PlugTwoUnit();
  Start();
  model_->SetAxisPosition(1, 100);
  model_->SetAxisPosition(2, 100);
  app_->Advance(50);
  Ax(1, 3) = 100;
  Ax(2, 3) = 100;
  Ax(1, 4) = 600;
  Ax(1, 1) = 1;
  Ax(2, 4) = 600;
  Ax(2, 1) = 1;
  app_->Advance(50);
  ASSERT_FALSE(Writes(708).empty());
  ASSERT_FALSE(Writes(712).empty());
  EXPECT_EQ(Writes(708)[0], (std::vector<int32_t>{1, 3000, 500, 200}));
  EXPECT_EQ(Writes(712)[0], (std::vector<int32_t>{1, 3000, 500, 6000}));
}

TEST_F(TwoUnit, BalanceWeightsAndSigns) {
  Machine();
  PlugTwoUnit();
  model_->settings().noise = 0;
  Start();
  model_->SetWeight(1, -1234.5);
  model_->SetWeight(2, 1234.5);
  model_->SetWeight(3, 123.45);
  app_->Advance(100);
  EXPECT_FLOAT_EQ(T().BalanceTable[10], -1234.5f);
  EXPECT_FLOAT_EQ(T().BalanceTable[20], 1234.5f);
  EXPECT_FLOAT_EQ(T().BalanceTable[30], 123.45f);
}

TEST_F(TwoUnit, OutputWordsAndThePumpAfterTheWaterValve) {
  Machine();
  PlugTwoUnit();
  Start();
  model_->SetAxisPosition(3, 19000);
  app_->Advance(50);
  auto& A = T().OutputTableA;
  A[3] = 0.25f;
  A[18] = 0;
  A[14] = 8;
  A[29] = 0;
  app_->Advance(20);
  EXPECT_EQ(Writes(903).back(), std::vector<int32_t>{25});
  EXPECT_EQ(Writes(914).back(), std::vector<int32_t>{80});
  T().DeliveryBlock[17] = 20;
  A[13] = 1;
  A[28] = 0;
  app_->Advance(500);
  EXPECT_TRUE(Writes(413).empty());  // not before the water valve has closed
  app_->Advance(600);
  ASSERT_FALSE(Writes(413).empty());
  EXPECT_EQ(Writes(413).back(), std::vector<int32_t>{200});
  EXPECT_EQ(T().DeliveryBlock[17], -987);
  EXPECT_GT(T().OutputTableB[27], 0);
}

TEST_F(TwoUnit, InputsFromD242AndTheSecondBlockOnRequest) {
  Machine();
  PlugTwoUnit();
  Start();
  model_->SetInput(10, 1);  // D242, the tank full
  model_->SetInput(11, 0);
  model_->SetInput(13, 7);  // neither 0 nor 1
  model_->SetInput(14, 1);  // D246, the interlock
  sim_->SetWord(247, 1);
  app_->Advance(50);
  EXPECT_EQ(T().PlcInputWords[10], 1);
  EXPECT_EQ(T().PlcInputWords[11], 0);
  EXPECT_EQ(T().PlcInputWords[13], -1);
  EXPECT_EQ(T().PlcInputWords[14], 1);
  EXPECT_EQ(T().PlcInputWordsB[1], 0);  // not read yet
  T().PlcInputWordsB[0] = 1;
  app_->Advance(50);
  EXPECT_EQ(T().PlcInputWordsB[1], 1);
  // The tank-full input marks the tank while the filling is on, and stops A15.
  T().WaterSupplyFlag[0] = 1;
  T().OutputTableA[15] = 60;
  T().OutputTableA[30] = 0;
  app_->Advance(30);
  EXPECT_EQ(T().TankLevelMark[0], 190);
  int16_t ok = 0;
  QZQZ::CheckBalanceReadings(ok);
  EXPECT_EQ(ok, 1);
}

TEST_F(TwoUnit, ResetsClearFifteenAndFourteenOutputs) {
  Machine();
  PlugTwoUnit();
  Start();
  app_->Advance(50);
  T().OutputResetRequest = 2;
  app_->Advance(20);
  EXPECT_TRUE(Writes(901).empty());
  ASSERT_EQ(Writes(401).size(), 1u);
  EXPECT_EQ(Writes(401)[0].size(), 14u);
  T().OutputResetRequest = 9;
  app_->Advance(20);
  ASSERT_EQ(Writes(901).size(), 1u);
  EXPECT_EQ(Writes(901)[0].size(), 15u);
}

TEST_F(TwoUnit, PumpRefusedUnlessAxisThreeStandsFar) {
  Machine();
  PlugTwoUnit();
  Start();
  model_->SetAxisPosition(3, 1000);
  app_->Advance(50);
  std::string shown;
  app_->OnNextModal([&](forms::Form& f) {
    shown = noyesbox::MessageBoxString();
    static_cast<noyes&>(f).Command1[0].Click();
  });
  T().OutputTableB[13] = 20;
  T().OutputTableB[27] = 0;
  app_->Advance(20);
  EXPECT_EQ(T().OutputTableB[13], -1);
  EXPECT_TRUE(Writes(413).empty());
  EXPECT_EQ(shown.substr(0, 10), "1000120000");
}

class TwoUnitMetering : public TwoUnit {
 protected:
  void SetUpMachine() {
    Machine();
    Store(34, 1, "10");
    Store(34, 2, "300");
    Store(34, 5, "0.9");
    Store(22, 1, "0.5");
    Store(22, 5, "0.2");
    Store(22, 8, "0.5");
    PlugTwoUnit();
    model_->SetAxisPosition(1, 1000);  // station 1: the interlock is made
    model_->SetWeight(1, 500);
    Start();
    app_->Advance(3000);
  }
  void Meter(float grams) {
    M(7) = 1;
    M(8) = 600;
    M(11) = grams;
    M(12) = 0;
    M(16) = 1;
    M(14) = 0;
    M(1) = 1;
  }
};

TEST_F(TwoUnitMetering, FirstPulseOfThreeSecondsThenWithinTolerance) {
  SetUpMachine();
  Meter(100);
  ASSERT_TRUE(RunUntil([] { return M(14) >= 1; }));
  EXPECT_NEAR(M(18), 3.0f, 0.001f);
  ASSERT_TRUE(RunUntil([] { return M(1) == 0; }));
  EXPECT_EQ(M(10), 10);
  EXPECT_NEAR(M(20), 100, 0.5);
}

TEST_F(TwoUnitMetering, WithoutTheInterlockNothingIsMetered) {
  SetUpMachine();
  model_->SetInput(14, 0);
  app_->Advance(50);
  Meter(100);
  app_->Advance(50);
  EXPECT_EQ(M(1), 0);
  EXPECT_EQ(M(10), 999);
  EXPECT_EQ(M(14), 0);
  ASSERT_FALSE(app_->messages().empty());
  EXPECT_EQ(app_->messages().back().prompt.rfind("2336  <<<  ", 0), 0u);
}

TEST_F(TwoUnit, MeteringByWeightLossAndStoppedByTheReset) {
  PLCINPUT& link = Start();
  Store(22, 3, "-");
  Store(34, 1, "10");
  Store(34, 2, "300");
  QZQZ::LoadMachineConfig();
  struct Case {
    int16_t reset;
    float state, code, pulses;
  } cases[] = {{0, 1, 0, 2}, {1, 0, 999, 1}};
  for (const auto& c : cases) {
    const float now = prodtables::Now();
    M(1) = 1, M(7) = 1, M(8) = 600, M(11) = 100, M(12) = 0.5f, M(16) = 1, M(10) = 0;
    M(14) = 1, M(19) = 500, M(3) = 500, M(17) = 90, M(18) = 3, M(2) = now - 6, M(13) = now - 6;
    T().BalanceTable[10] = 440;  // the balance lost 60 g
    T().BalanceTable[8] = 3;
    T().PlcInputWords[14] = 1;
    T().OutputResetRequest = c.reset;
    link.z9bbb(1);
    EXPECT_FLOAT_EQ(M(20), 60) << c.reset;
    EXPECT_EQ(M(1), c.state) << c.reset;
    EXPECT_EQ(M(10), c.code) << c.reset;
    EXPECT_EQ(M(14), c.pulses) << c.reset;
  }
}

// --- panel ------------------------------------------------------------------------------------

TEST_F(TwoUnit, PanelStartsLineTwoAndGuardsItsFields) {
  Machine();
  PlugTwoUnit();
  Store(21, 99, "");
  QZAD5X5B& p = ferra2::Panel();
  p.Show();
  app_->Advance(50);
  EXPECT_EQ(p.Caption(), "<<<   2 A   >>>");
  EXPECT_EQ(QZQZ::G().UnitBaseFolder, "D:\\di2zi2");
  EXPECT_EQ(T().PauseState, 1);
  EXPECT_EQ(p.JogStep(), 30);
  EXPECT_EQ(p.LoweringMode, 1);
  EXPECT_EQ(p.Label2[3].BackColor(), forms::QBColor(9));
  EXPECT_EQ(p.Text1[39].Text(), "0");
  struct Field {
    int index;
    const char* text;
    bool kept;
  } fields[] = {{38, "13", false}, {38, "100", false}, {38, "12", true}, {39, "16", false}, {39, "015", false}, {39, "15", true}};
  for (const auto& f : fields) {
    p.Text1[f.index].SetText(f.text);
    p.Text1_LostFocus(f.index);
    EXPECT_EQ(p.Text1[f.index].Text(), f.kept ? f.text : "") << f.index << " " << f.text;
  }
  // The code fills in nothing: save stays shut until the setting's code is typed.
  p.Label6[2].Click();
  EXPECT_FALSE(p.Command1[7].Enabled());
  EXPECT_EQ(p.Text1[0].Text(), "");
  p.Text1[0].SetText("7316284059*");
  p.Text1_LostFocus(0);
  EXPECT_TRUE(p.Command1[7].Enabled());
  // The delivery sequence screen of line 2 waits minimised; the panel hands over to it.
  ASSERT_TRUE(ferra2::DeliveryScreenMade());
  EXPECT_EQ(ferra2::DeliveryScreen().WindowState(), 1);
  p.Command1[21].Click();
  EXPECT_EQ(p.WindowState(), 1);
  EXPECT_EQ(ferra2::DeliveryScreen().WindowState(), 0);
  ferra2::DeliveryScreen().Command1[0].Click();
  EXPECT_EQ(p.WindowState(), 0);
  EXPECT_EQ(ferra2::DeliveryScreen().WindowState(), 1);
  // A blank sleep-stirring digit refuses the stirring switch.
  app_->OnNextModal([&](forms::Form& f) { static_cast<noyes&>(f).Command1[0].Click(); });
  p.Label2[0].Click();
  EXPECT_EQ(T().StirStopFlag, 1);
}

TEST_F(TwoUnit, StopComesBackOnceTheResetWasSent) {
  Machine();
  PlugTwoUnit();
  QZAD5X5B& p = ferra2::Panel();
  p.Show();
  app_->Advance(50);
  p.Command1[8].Click();
  EXPECT_FALSE(p.Command1[8].Enabled());
  EXPECT_EQ(T().OutputResetRequest, 9);
  app_->Advance(50);
  EXPECT_TRUE(p.Command1[8].Enabled());
  EXPECT_EQ(Writes(901).size(), 1u);
  EXPECT_EQ(Writes(500).back(), std::vector<int32_t>{1});
}

TEST_F(TwoUnit, JogWithinZeroAndTheTravel) {
  Machine();
  PlugTwoUnit();
  QZAD5X5B& p = ferra2::Panel();
  p.Show();
  app_->Advance(50);
  p.Label1_Click(5);  // 500
  ASSERT_EQ(p.JogStep(), 500);
  Ax(3, 3) = 300;
  p.Command2_Click(9);  // axis 3 back
  EXPECT_EQ(Ax(3, 4), 0);
  EXPECT_EQ(Ax(3, 1), 1);
  Ax(2, 3) = 19800;
  p.Command2_Click(1);  // axis 2 forward
  EXPECT_EQ(Ax(2, 4), 20000);
  Ax(1, 1) = 0;
  p.Command2_Click(4);  // axis 5: none on this machine
  EXPECT_EQ(Ax(5, 1), 0);
}

// Homing axis 1 or 3 waits for its partner axis; the panel says so in words instead of doing
// nothing, and homes the axis once the partner is at its origin.
TEST_F(TwoUnit, HomingThatMustWaitForItsPartnerSaysWhy) {
  Machine();
  PlugTwoUnit();
  QZAD5X5B& p = ferra2::Panel();
  p.Show();
  model_->SetAxisPosition(2, 5000);
  model_->SetAxisPosition(4, 5000);
  app_->Advance(100);
  ASSERT_NE(Ax(2, 6), 0);
  struct Case {
    int button, axis;
    const char* says;
  } cases[] = {{3, 1, "home axis 2 first"}, {4, 3, "home axis 4 first"}};
  for (const auto& c : cases) {
    std::string shown;
    app_->OnNextModal([&](forms::Form& f) {
      shown = noyesbox::MessageBoxString();
      static_cast<noyes&>(f).Command1[0].Click();
    });
    p.Command1[c.button].Click();
    EXPECT_NE(shown.find(c.says), std::string::npos) << c.button << ": " << shown;
    EXPECT_EQ(Ax(c.axis, 1), 0) << c.button;
  }
  // With axis 2 at its origin, axis 1 homes without a word.
  model_->SetAxisPosition(2, 0);
  app_->Advance(100);
  ASSERT_EQ(Ax(2, 6), 0);
  const size_t modals = app_->modalsShown().size();
  p.Command1[3].Click();
  EXPECT_EQ(app_->modalsShown().size(), modals);
  EXPECT_GT(Ax(1, 1), 0);
}

// --- a prepared station root, end to end --------------------------------------------------------

TEST_F(TwoUnit, PreparedMachineMetersAJobOnItsDeliveryScreenAndFinishesIt) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddFerra2StartData(added));
  PlugTwoUnit(4);
  model_->SetWeight(3, 150000);  // the supply tank
  QZAD5X5B& panel = ferra2::Panel();
  panel.Show();
  app_->Advance(500);
  ASSERT_EQ(T().PlcWordBuffer[0], 4);
  EXPECT_EQ(panel.Label2[3].BackColor(), forms::QBColor(9));
  // Water supply on, then the pause left (going on before the tank was seen full).
  panel.Label2[1].Click();
  app_->OnNextModal([](forms::Form&) { noyesbox::Box().Command1[2].Click(); });
  panel.Label2[6].Click();
  ASSERT_EQ(T().PauseState, 0);

  // A job of position 5 with three stations of hole group 2, written as lundr writes jobs,
  // from recipe 1 of the month.
  auto& job = newpp::G().JobRow;
  job = prodrecords::ProductionJobRecord();
  const float targets[] = {60, 40, 30};
  for (int j = 1; j <= 3; ++j) {
    job.SetStation(j, static_cast<int16_t>(12 + j));
    job.SetTarget(j, targets[j - 1]);
    job.SetRecipeLine(j, static_cast<int16_t>(j));
  }
  job.SetState(1);
  job.SetRecipeMonth("202403");
  job.SetRecipeRow(1);
  int32_t jobRow = 0;
  int16_t e = 0;
  newpp::JobFile(2, jobRow, 5, e);
  ASSERT_EQ(e, 0);
  int32_t recipeRow = 1;
  newpp::G().RecipeRow = prodrecords::ProductionRecipeRecord();
  newpp::RecipeMonthFile(2, recipeRow, e, "202403", "");
  ASSERT_EQ(e, 0);
  auto bytes = [](const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const auto recipeFile = files::Map(newpp::RecipeMonthPath("202403"));
  const std::string recipe = bytes(recipeFile);

  // The delivery sequence of line 2 serves position 5: meters the rows through valves 1..3,
  // has the bucket delivered and writes the actuals back.
  QZAD5X4& delivery = ferra2::DeliveryScreen();
  bool served = false, delivered = false;
  int32_t jobs = 0;
  for (int i = 0; i < 9000; ++i) {
    app_->Advance(100);
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && !noyesbox::Box().Visible()) noyesbox::Box().Unload();
    served = served || delivery.SequenceState[1] == 5;
    delivered = delivered || delivery.FollowUpState[0] == 2;
    newpp::JobFile(11, jobs, 5, e);
    if (served && delivery.SequenceState[0] == 1 && newpp::G().JobRow.State() == 2) break;
  }
  EXPECT_TRUE(served);
  EXPECT_TRUE(delivered);
  EXPECT_LT(model_->Weight(1), 100);  // the bucket was emptied
  const auto done = newpp::G().JobRow;
  ASSERT_EQ(done.State(), 2) << noyesbox::MessageBoxString();
  EXPECT_EQ(done.FinishStamp().size(), 6u);
  EXPECT_NE(done.FinishStamp(), "      ");
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(done.Actual(j), targets[j - 1], 1) << j;
  EXPECT_EQ(bytes(recipeFile), recipe);  // the recipe file is untouched
  // The rewrite queued nothing again.
  int32_t queued = 0;
  newpp::DeliveryQueueFile(0, queued, 5, 2, e);
  EXPECT_EQ(queued, 1);
}

TEST_F(TwoUnit, PanelOpensTheSetUpScreensOfLineTwo) {
  Machine();
  PlugTwoUnit();
  QZAD5X5B& p = ferra2::Panel();
  p.Show();
  app_->Advance(50);
  struct Door {
    int button;
    const char* form;
  } doors[] = {{6, "QZ09A2"}, {11, "QZ09A"}, {16, "QZ09F"}, {18, "QZ09A3"}, {10, "QZADX7"}, {22, "QZADX9"}};
  for (const auto& d : doors) {
    p.Command1[d.button].Click();
    forms::Form* f = cfgkit::LoadedForm(d.form);
    ASSERT_NE(f, nullptr) << d.form;
    EXPECT_TRUE(f->Visible()) << d.form;
  }
  // The buttons naming screens this program does not have are shut.
  EXPECT_FALSE(p.Command1[15].Enabled());
  EXPECT_FALSE(p.Command1[17].Enabled());
  EXPECT_EQ(QZQZ::G().LineNumber, 2);
}

TEST_F(TwoUnit, TwoPulseMeteringWithoutTheWaterValvesFlowEndsLow) {
  PLCINPUT& link = Start();
  auto& d = T().DeliveryBlock;
  d[0] = 51;
  d[3] = 0;
  d[15] = 500;
  d[2] = prodtables::Now() - 10;
  T().MeteringPortTable[121] = 0;  // output 13's calibration is never loaded
  T().MeteringPortTable[122] = 0;
  const float before = T().OutputTableA[13];
  link.p222222p();
  EXPECT_EQ(d[3], -99);
  EXPECT_EQ(d[4], 2);
  EXPECT_EQ(T().OutputTableA[13], before);  // no pulse of the water valve
}

TEST_F(TwoUnit, SilentControllerNeitherFinishesMovesNorZeroesPositions) {
  Machine();
  PlugTwoUnit();
  Start();
  model_->SetAxisPosition(3, 5000);
  app_->Advance(50);
  Ax(3, 3) = 5000;
  Ax(3, 4) = 9000;
  Ax(3, 1) = 1;
  app_->Advance(30);
  ASSERT_EQ(Ax(3, 1), 2);
  sim_->SetFault(controllersim::Fault::Silent);
  app_->Advance(4000);
  EXPECT_EQ(Ax(3, 1), 2);     // still under way
  EXPECT_EQ(Ax(3, 3), 5000);  // not taken as ended at the origin
  EXPECT_EQ(T().PlcInputWords[14], 1);  // the inputs keep what was read
}

// The panel tells a silent controller in words under its control buttons, and takes them away
// once it answers again.
TEST_F(TwoUnit, PanelTellsASilentControllerInWords) {
  Machine();
  PlugTwoUnit();
  QZAD5X5B& p = ferra2::Panel();
  p.Show();
  app_->Advance(500);
  ASSERT_NE(T().PlcWordBuffer[0], 0);
  EXPECT_EQ(p.LineLabel.Caption(), "");
  sim_->SetFault(controllersim::Fault::Silent);
  app_->Advance(8000);
  EXPECT_EQ(p.LineLabel.Caption(), controllerframe::SilentLineText(T().PlcWordBuffer[0]));
  EXPECT_EQ(p.LineLabel.BackColor(), forms::QBColor(12));
  EXPECT_EQ(p.Label2[3].BackColor(), forms::QBColor(12));
  sim_->SetFault(controllersim::Fault::None);
  app_->Advance(5000);
  EXPECT_EQ(p.LineLabel.Caption(), "");
  EXPECT_EQ(p.Label2[3].BackColor(), forms::QBColor(9));
}

// --- the set-up screens on the two-unit machine ---------------------------------------------------

// The calibration and output-test screens switch the outputs of line 2's tables: output k of
// table A with its start time at 15 + k, of table B at 14 + k.
class TwoUnitSetup : public TwoUnit {
 protected:
  void SetUp() override {
    TwoUnit::SetUp();
    std::vector<std::string> added;
    ASSERT_TRUE(prepare::AddFerra2StartData(added));
    PlugTwoUnit(4);
    model_->SetWeight(3, 150000);
    ferra2::Panel().Show();
    app_->Advance(500);
    ASSERT_EQ(T().PlcWordBuffer[0], 4);
  }
  QZADX9& Calibration() {
    QZADX9& s = cfgkit::CalibrationScreen();
    s.Show();
    return s;
  }
  // Every value written to D(reg), one word a frame.
  std::vector<int32_t> Words(int reg) const {
    std::vector<int32_t> v;
    for (const auto& w : Writes(reg))
      if (!w.empty()) v.push_back(w.front());
    return v;
  }
};

TEST_F(TwoUnitSetup, ATimedShotPoursAndIsWeighed) {
  model_->settings().valveRate[3] = 41.5 / 6;
  QZADX9& s = Calibration();
  s.Label4_Click(3);
  s.Label1_Click(45);  // calibrate mode
  s.Label3_Click(6);   // 6 s
  s.Label1_Click(53);
  ASSERT_EQ(s.Label1[53].Caption(), "6.0");
  s.Command1_Click(6);
  ASSERT_EQ(s.TimedRun[0], 1);
  bool started = false;
  for (int i = 0; i < 2400 && s.TimedRun[0] > 0; ++i) {
    app_->Advance(50);
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && !noyesbox::Box().Visible()) noyesbox::Box().Unload();
    started = started || T().OutputTableA[18] > 0;
  }
  EXPECT_EQ(s.TimedRun[0], 0) << noyesbox::MessageBoxString();
  EXPECT_TRUE(started);                             // A3 ran, timed at element 18
  EXPECT_EQ(Words(903), std::vector<int32_t>{600});  // one frame: 6 s in hundredths
  EXPECT_TRUE(Writes(944).empty() && Writes(947).empty());
  EXPECT_EQ(T().OutputTableA[3], -1);                // idle again after its time
  EXPECT_FALSE(Words(403).empty());                  // the port's stirrer ran with the shot
  EXPECT_NEAR(model_->Weight(1) + model_->Weight(2), 41.5, 1);
  EXPECT_EQ(s.Label8[2].Caption(), "41.5");
  EXPECT_EQ(s.Label7[2].Caption(), "6.0");
  // Saved, the port keeps what it poured in its time.
  s.Text1[0].SetText("7316284059*");
  s.Text1_LostFocus(0);
  s.Command1_Click(3);
  EXPECT_EQ(text::Trim(prodsetup::StoreRow(34, 21)), "06");
  EXPECT_EQ(text::Trim(prodsetup::StoreRow(34, 22)), "0041.5");
}

// The first calibration shot on a fresh root asks nothing: the start data's machine stands
// with every axis where the shot's way expects it.
TEST_F(TwoUnitSetup, TheFirstShotOnAFreshRootAsksNothing) {
  model_->settings().valveRate[3] = 41.5 / 6;
  QZADX9& s = Calibration();
  s.Label4_Click(3);
  s.Label1_Click(45);
  s.Label3_Click(6);
  s.Label1_Click(53);
  const size_t modalsBefore = app_->modalsShown().size();
  std::vector<std::string> asked;
  s.Command1_Click(6);
  for (int i = 0; i < 2400 && s.TimedRun[0] > 0; ++i) {
    app_->Advance(50);
    while (asked.size() < app_->modalsShown().size() - modalsBefore)
      asked.push_back(app_->modalsShown()[modalsBefore + asked.size()] + ": " + noyesbox::MessageBoxString() + " " + noyesbox::Box().Label1[0].Caption());
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && !noyesbox::Box().Visible()) noyesbox::Box().Unload();
  }
  std::string questions;
  for (const auto& q : asked) questions += "\n  " + q;
  EXPECT_TRUE(asked.empty()) << asked.size() << " questions:" << questions;
  EXPECT_EQ(s.TimedRun[0], 0);
}

TEST_F(TwoUnitSetup, AMeteringRunMetersThroughThePortsOutput) {
  QZADX9& s = Calibration();
  s.Label4_Click(2);
  s.Label1_Click(55);
  s.Label3_Click(13);  // 150
  s.Label1_Click(53);
  ASSERT_EQ(s.Label1[53].Caption(), "150.0");
  const double before = model_->Weight(1) + model_->Weight(2);
  s.Command1_Click(6);
  bool metering = false;
  for (int i = 0; i < 4000 && s.MeteringRun[0] > 0; ++i) {
    app_->Advance(50);
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && !noyesbox::Box().Visible()) noyesbox::Box().Unload();
    metering = metering || s.MeteringRun[0] == 3;
  }
  EXPECT_TRUE(metering);
  EXPECT_EQ(s.MeteringRun[0], 0) << noyesbox::MessageBoxString();
  const auto pulses = Words(902);
  ASSERT_FALSE(pulses.empty());
  for (int32_t w : pulses) EXPECT_GT(w, 0);
  EXPECT_NEAR(model_->Weight(1) + model_->Weight(2) - before, 150, 5);
  EXPECT_FALSE(model_->OutputOn('B', 2));  // the stirrer stopped with the run
}

TEST_F(TwoUnitSetup, TheStirrerTestSwitchesTheStirrerOnAndOff) {
  QZADX7& f = cfgkit::OutputTestScreen();
  f.Show();
  f.Label6_Click(5);  // 50 s
  f.Label3_Click(4);  // port 5
  EXPECT_EQ(T().OutputTableB[5], 50);
  app_->Advance(100);
  EXPECT_EQ(Words(405), std::vector<int32_t>{500});  // 50 s in tenths
  EXPECT_TRUE(model_->OutputOn('B', 5));
  EXPECT_GT(T().OutputTableB[19], 0);  // started, at 14 + 5
  EXPECT_TRUE(Writes(434).empty());
  EXPECT_EQ(f.Label3[4].BackColor(), forms::QBColor(12));
  EXPECT_NE(f.Label5[4].Caption(), "--");
  EXPECT_LE(text::Val(f.Label5[4].Caption()), 50);
  f.Label4_Click(4);
  app_->Advance(100);
  EXPECT_EQ(Words(405), (std::vector<int32_t>{500, 0}));
  EXPECT_FALSE(model_->OutputOn('B', 5));
  EXPECT_EQ(f.Label5[4].Caption(), "--");
}

namespace {

// The two-unit machine's start data with its simulated machine, a job put on the line, and the
// program killed and started again on what it left.
class TwoUnitKills : public TwoUnit {
 protected:
  void SetUp() override {
    TwoUnit::SetUp();
    std::vector<std::string> added;
    ASSERT_TRUE(prepare::AddFerra2StartData(added));
    PlugTwoUnit(4);
    model_->SetWeight(3, 150000);
    Start();
  }
  void Start() {
    QZAD5X5B& panel = ferra2::Panel();
    panel.Show();
    app_->Advance(500);
    panel.Label2[1].Click();
    app_->OnNextModal([](forms::Form&) { noyesbox::Box().Command1[2].Click(); });
    panel.Label2[6].Click();
    ASSERT_EQ(T().PauseState, 0);
  }
  static void PutJob(int16_t position, const std::vector<float>& targets) {
    auto& job = newpp::G().JobRow;
    job = prodrecords::ProductionJobRecord();
    for (size_t j = 1; j <= targets.size(); ++j) {
      job.SetStation(static_cast<int>(j), static_cast<int16_t>(12 + j));
      job.SetTarget(static_cast<int>(j), targets[j - 1]);
    }
    job.SetState(1);
    job.SetStartTime(prodtables::Now());
    int32_t row = 0;
    int16_t e = 0;
    newpp::JobFile(2, row, position, e);
    ASSERT_EQ(e, 0);
  }
  static prodrecords::DeliveryQueueRecord Record(int16_t position) {
    int32_t rows = 0;
    int16_t e = 0;
    newpp::DeliveryQueueFile(11, rows, position, 2, e);
    return newpp::G().QueueRow;
  }
  // The machine runs until `until` holds (at most `ms`); every box is noted and `answer` gives
  // the button a question gets (-1: left standing).
  bool Run(const std::function<bool(double)>& until, const std::function<int(const std::string&)>& answer, double ms = 900000) {
    answer_ = answer;
    for (double at = 0; at < ms; at += 100) {
      // A question shown modally (the screens' own) gets the same answer.
      if (!armed_) {
        armed_ = true;
        app_->OnNextModal([this](forms::Form&) {
          armed_ = false;
          const std::string s = noyesbox::MessageBoxString();
          asked.push_back(s);
          const int button = answer_ ? answer_(s) : -1;
          if (button >= 0 && noyesbox::Box().Loaded()) noyesbox::Box().Command1[button].Click();
        });
      }
      app_->Advance(100);
      if (noyesbox::BoxMade() && noyesbox::Box().Loaded()) {
        if (!noyesbox::Box().Visible()) {
          noyesbox::Box().Unload();
        } else {
          const std::string s = noyesbox::MessageBoxString();
          if (asked.empty() || asked.back() != s) asked.push_back(s);
          const int button = answer(s);
          if (button >= 0) noyesbox::Box().Command1[button].Click();
        }
      }
      if (until(at)) return true;
    }
    return false;
  }
  std::vector<std::string> asked;
  std::function<int(const std::string&)> answer_;
  bool armed_ = false;
};

// The two-unit program ended without a word (killed) four seconds after position 5's record
// was complete, its bucket not yet delivered, with position 6's job waiting; the controller and
// the machine live on. The next start names position 5's bucket, delivers it there on Yes before
// anything meters into it, and then serves position 6; at the end both buckets are empty.
TEST_F(TwoUnitKills, AKillMidDeliveryHasTheBucketDeliveredBeforeTheNextJob) {
  PutJob(5, {600, 400});
  app_->Advance(1000);
  PutJob(6, {300, 200});
  // Position 5 is metered; four seconds after its record is complete the program dies.
  double completeAt = -1;
  for (double at = 0; at < 900000; at += 100) {
    app_->Advance(100);
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded() && !noyesbox::Box().Visible()) noyesbox::Box().Unload();
    if (completeAt < 0 && Record(5).StartTime() == 0) completeAt = at;
    if (completeAt >= 0 && at - completeAt >= 4000) break;
  }
  ASSERT_GE(completeAt, 0) << "position 5 was not metered";
  const int full = model_->Weight(1) > model_->Weight(2) ? 1 : 2;
  ASSERT_GT(model_->Weight(full), 500) << "the bucket was delivered already";
  Kill();
  Start();
  std::vector<std::string> events;
  std::string asked, panelWords;
  bool delivering = false, wasMetering = false, finished = false;
  double bucketAtFirstMetering = -1;
  QZAD5X4& delivery = ferra2::DeliveryScreen();
  for (double at = 0; at < 900000 && !finished; at += 100) {
    app_->Advance(100);
    if (noyesbox::BoxMade() && noyesbox::Box().Loaded()) {
      if (!noyesbox::Box().Visible()) {
        noyesbox::Box().Unload();
      } else if (noyesbox::MessageBoxString().find("not delivered") != std::string::npos) {
        asked = noyesbox::MessageBoxString();
        panelWords = ferra2::Panel().LineLabel.Caption();
        noyesbox::Box().Command1[2].Click();
      }
    }
    const auto& d = T().DeliveryBlock;
    const bool dd = d[0] > 0 && d[4] == 7;
    if (dd && !delivering) events.push_back("deliver " + std::to_string(static_cast<int>(d[11])));
    delivering = dd;
    const int b = static_cast<int>(d[16]);
    const bool metering = (b == 1 || b == 2) && T().MeteringBlocks[static_cast<size_t>(20 * (b - 1) + 1)] > 0;
    if (metering && !wasMetering) {
      events.push_back("meter " + std::to_string(static_cast<int>(delivery.SequenceState[1])));
      if (bucketAtFirstMetering < 0) bucketAtFirstMetering = model_->Weight(full);
    }
    wasMetering = metering;
    int32_t jobs = 0;
    int16_t e = 0;
    newpp::JobFile(11, jobs, 6, e);
    finished = delivery.SequenceState[0] == 1 && newpp::G().JobRow.State() == 2;
  }
  std::string order;
  for (const auto& e : events) order += " " + e;
  ASSERT_TRUE(finished) << noyesbox::MessageBoxString() << "\nevents:" << order;
  EXPECT_NE(asked.find("position 5"), std::string::npos) << asked;
  // The panel tells it in the line's words while the question stands.
  EXPECT_NE(panelWords.find("position 5"), std::string::npos) << panelWords;
  EXPECT_TRUE(ferra2::Panel().LineLabel.Caption().empty()) << ferra2::Panel().LineLabel.Caption();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "deliver 5") << order;
  EXPECT_LT(bucketAtFirstMetering, 100) << order;
  EXPECT_LT(model_->Weight(1), 100);
  EXPECT_LT(model_->Weight(2), 100);
}

// Killed while a row meters: the next start takes the cut metering up and the bucket's mark
// holds what the bucket holds; the panel's question whether to empty the full bucket first,
// answered Yes, empties it at its job's position (no alarm of a head at no stop, no second
// round), and the job is finished with every row as metered.
TEST_F(TwoUnitKills, AKillMidMeteringKeepsTheBucketsMarkAndYesEmptiesItAtItsPosition) {
  PutJob(5, {1200, 900});
  // A row meters into a bucket that holds more than 700 g: the program dies with part of it
  // poured.
  ASSERT_TRUE(Run(
      [&](double) {
        const int b = static_cast<int>(T().DeliveryBlock[16]);
        if (b != 1 && b != 2) return false;
        const float* m = &T().MeteringBlocks[static_cast<size_t>(20 * (b - 1))];
        return m[1] > 0 && m[20] > 100 && model_->Weight(b) > 700;
      },
      [](const std::string&) { return -1; }));
  const int full = static_cast<int>(T().DeliveryBlock[16]);
  Kill();
  Start();
  QZAD5X4& delivery = ferra2::DeliveryScreen();
  // Once the cut metering is taken up, the mark holds the job's rows: what the bucket took.
  ASSERT_TRUE(Run(
      [&](double) {
        const auto q = Record(5);
        return q.Actual(2) > 100 && delivery.Buckets[static_cast<size_t>(full)].position == 5 &&
               !files::Exists(QZAD5X4::MeterMarkPath());
      },
      [](const std::string&) { return -1; }, 60000));
  const auto q = Record(5);
  EXPECT_NEAR(delivery.Buckets[static_cast<size_t>(full)].grams, q.Actual(1) + q.Actual(2), 2);
  // The job goes on; a question after a full bucket is answered Yes, any other Yes as well.
  int alarms = 0;
  bool emptiedFirst = false;
  const bool done = Run(
      [&](double) {
        emptiedFirst = emptiedFirst || (T().DeliveryBlock[0] == 9 && T().DeliveryBlock[11] == 5);
        int32_t jobs = 0;
        int16_t e = 0;
        newpp::JobFile(11, jobs, 5, e);
        if (T().DeliveryBlock[1] == -999) ++alarms;
        return delivery.SequenceState[0] == 1 && newpp::G().JobRow.State() == 2 && model_->Weight(1) < 100 &&
               model_->Weight(2) < 100 && T().DeliveryBlock[0] == 0;
      },
      [](const std::string& s) { return s.size() > 2 && s[2] == '1' ? 2 : 0; });
  std::string questions;
  for (const auto& a : asked) questions += "\n  " + a;
  ASSERT_TRUE(done) << questions;
  EXPECT_EQ(alarms, 0) << "a delivery run aborted:" << questions;
  EXPECT_TRUE(emptiedFirst) << questions;
  // The question after the full bucket was asked and answered Yes once.
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](const std::string& a) { return a.rfind("0011", 0) == 0; }), 1)
      << questions;
  for (int k = 1; k <= 2; ++k) EXPECT_FALSE(newpp::RowPending(Record(5).Target(k), Record(5).Actual(k), 5, 0.01f)) << k;
}

// Killed while the rinse water of a delivered job stands in its bucket: the next start does not
// offer it as goods metered for the position; it says it is the position's rinse water, and Yes
// empties it there.
TEST_F(TwoUnitKills, RinseWaterLeftByAKillIsToldAsRinseWater) {
  PutJob(5, {600, 400});
  // The rinse pulse has poured and the second emptying waits for its start.
  bool rinsed = false;
  ASSERT_TRUE(Run(
      [&](double) {
        rinsed = rinsed || T().DeliveryBlock[0] == 11;
        return rinsed && T().DeliveryBlock[0] == 8 && std::max(model_->Weight(1), model_->Weight(2)) > 200;
      },
      [](const std::string&) { return -1; }));
  Kill();
  Start();
  asked.clear();
  QZAD5X4& delivery = ferra2::DeliveryScreen();
  const bool emptied = Run([&](double) { return model_->Weight(1) < 100 && model_->Weight(2) < 100 && T().DeliveryBlock[0] == 0 &&
                                            delivery.FollowUpState[0] == 0; },
                           [](const std::string& s) { return s.find("rinse water") != std::string::npos ? 2 : -1; }, 300000);
  std::string questions;
  for (const auto& a : asked) questions += "\n  " + a;
  ASSERT_FALSE(asked.empty());
  EXPECT_NE(asked.front().find("rinse water of position 5"), std::string::npos) << questions;
  for (const auto& a : asked) EXPECT_EQ(a.find("metered for position"), std::string::npos) << questions;
  EXPECT_TRUE(emptied) << questions;
}

}  // namespace
