// The calibration window: the run list, the calibration table and its SAVE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "stock_fixture.h"
#include "stockmachine/KELVF.h"
#include "stockmachine/kelvbwindows.h"
#include "stockmachine/w900.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"
#include "tools/simulators/simulators.h"

using namespace machinetables;

namespace {
class Calibration : public StockMachine {
 protected:
  void TearDown() override {
    kelvbwindows::Reset();
    StockMachine::TearDown();
  }
  KELVF& Open() {
    kelvbwindows::ShowSetupWindow(8);
    return *kelvbwindows::Calibration();
  }
  static records::CalibrationTableRecord Row(int16_t n) {
    W901::CalibrationTableFile(1, n);
    return W901::G().Calibration;
  }
};
}  // namespace

TEST_F(Calibration, SaveStoresTheShortestUsableTime) {
  MS(7) = 2;
  KELVF& w = Open();
  EXPECT_EQ(T().OutputRequests[1], 1);
  EXPECT_EQ(w.Label5[0].Caption(), "-");  // nothing stored yet
  struct Case {
    std::vector<const char*> averages;  // rows 1..
    float shortest;
  } cases[] = {
      {{"20", "0.01"}, 10},                   // the second row already at 0.01 g
      {{"20", "10", "4", "2", "0.5"}, 0.8f},  // unmeasured rows count 0 g: row 6 is the first
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 25; ++i) w.Label5[i].SetCaption(i < static_cast<int>(c.averages.size()) ? c.averages[static_cast<size_t>(i)] : "");
    w.getput(0);
    const auto r = Row(1);
    EXPECT_FLOAT_EQ(r.Amount(26), c.shortest);
    EXPECT_FLOAT_EQ(r.Time(1), 10);
    EXPECT_FLOAT_EQ(r.Amount(1), 20);
    EXPECT_EQ(r.Amount(25), 0);
  }
  // All 25 rows measured above 0.01 g: the shortest time of the table.
  for (int i = 0; i < 25; ++i) w.Label5[i].SetCaption("1");
  w.getput(0);
  EXPECT_FLOAT_EQ(Row(1).Amount(26), 0.01f);
  w.getput(1);
  EXPECT_EQ(w.Label5[0].Caption(), "1.00");
  // Balance cells of rows 16..23 alternate 1 and 2; the row's balance picks the station.
  EXPECT_EQ(w.Label2[38].Caption(), "1");
  w.Label2[38].Click();
  EXPECT_EQ(w.Label2[38].Caption(), "2");
  EXPECT_EQ(w.SelectedRow, 16);
  EXPECT_EQ(w.SelectedStation, 2);
  w.Label2[43].Click();  // row 21, balance 3 -> 1
  EXPECT_EQ(w.Label2[43].Caption(), "1");
  EXPECT_EQ(w.SelectedStation, 1);
  w.Command2[1].Click();
  EXPECT_EQ(T().StopWordRequest, 1);
  EXPECT_FALSE(w.Command2[1].Enabled());
  EXPECT_TRUE(w.Command2[2].Enabled());
  w.Unload();
  EXPECT_EQ(T().OutputRequests[1], 0);
}

TEST_F(Calibration, TopWaterAndWaterCupRunsEndWithOk) {
  struct Case {
    int row;
    double perSecond;  // what the calibrated valve gives on the simulated machine
  } cases[] = {{1, 5.0}, {2, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    kelvbwindows::Reset();
    ResetLink();
    machinetables::Reset();
    WorkingMachine();
    Setting(33, 8, "120");
    Setting(33, 9, "35");
    PlugController();
    model_->Vessel(1, 1) = 155;  // an empty metering cup on seat 1
    model_->settings().noise = 0;
    Start();
    KELVF& w = Open();
    w.Label2[c.row - 1].Click();
    w.Command1[3].Click();
    EXPECT_FALSE(w.Command1[3].Enabled());
    ASSERT_TRUE(RunUntil([&] { return w.RunSteps[1] == 0 && w.Command1[2].Enabled() == false; }, 3000000));
    EXPECT_EQ(w.Label1[30].Caption(), "ok");
    ASSERT_TRUE(w.Command1[1].Enabled());
    w.Command1[1].Click();
    const auto r = Row(static_cast<int16_t>(c.row));
    EXPECT_NEAR(r.Amount(1), 10 * c.perSecond, 0.05);
    EXPECT_NEAR(r.Amount(4), 1 * c.perSecond, 0.05);
    EXPECT_FLOAT_EQ(r.Time(4), 1);
    // The dosing request times a dose from the saved row.
    float time = 0;
    w900::RequestValveDose(static_cast<int16_t>(c.row), static_cast<float>(4 * c.perSecond), time, 3, 0.01f);
    EXPECT_NEAR(time, 4, 0.05);
    serial::UnplugAll();
  }
}

TEST_F(Calibration, RepeatDoseRunDosesTwentyFourTimes) {
  WorkingMachine();
  Setting(33, 8, "120");
  Setting(33, 9, "35");
  PlugController();
  model_->Vessel(1, 1) = 215;  // the metering cup with 60 g of water on seat 1
  model_->settings().noise = 0;
  Start();
  KELVF& w = Open();
  w.Label2[0].Click();
  w.Label8[0].Click();  // time mode
  w.Text1[0].SetText("1");
  w.Command1[4].Click();
  ASSERT_TRUE(RunUntil([&] { return w.RunSteps[1] == 0 && !w.Command1[2].Enabled(); }, 600000));
  for (int i = 0; i < 24; ++i) EXPECT_NEAR(text::Val(w.Label7[i].Caption()), 2.0, 0.02) << i;
  EXPECT_NEAR(model_->Vessel(1, 1), 215 - 48, 0.2);
  EXPECT_EQ(w.Label1[30].Caption(), "");  // no cup had to be fetched
  // Balance 4: the run ends at its second step.
  w.Label1_Click(7);
  w.Command1[4].Click();
  ASSERT_TRUE(RunUntil([&] { return !w.Command1[2].Enabled(); }, 20000));
  EXPECT_EQ(w.Label7[0].Caption(), "");
}

// The repeat-dose run in weight mode names the calibration row in element 14 of the dosing
// unit only when a calibration-cup position is given; without one the element stays.
TEST_F(Calibration, RepeatDoseInWeightModeKeepsTheRowWithoutACalibrationCup) {
  KELVF& w = Open();
  w.Label2[2].Click();   // row 3
  ASSERT_EQ(w.SelectedRow, 3);
  for (auto [cup, want] : {std::pair{"0", 77.0f}, std::pair{"1", 3.0f}}) {
    SCOPED_TRACE(cup);
    Dz(1, 14) = 77;
    Dz(1, 1) = 0;
    w.DoseMode = 2;
    w.SelectedBalance = 1;
    w.RunStation = 1;
    w.Text1[0].SetText("2");
    w.Text1[3].SetText(cup);
    w.RunSteps[1] = 101;
    w.RunSteps[2] = -100000;   // the step was entered long ago
    w.Timer8_Timer();
    EXPECT_EQ(w.RunSteps[1], 102);
    EXPECT_FLOAT_EQ(Dz(1, 5), 2);
    EXPECT_FLOAT_EQ(Dz(1, 1), 1) << "the unit is started";
    EXPECT_FLOAT_EQ(Dz(1, 14), want);
  }
}

TEST_F(Calibration, WaterAmountsAndThePowderRun) {
  ASSERT_TRUE(KELVF::StoreWaterAmount(27, 123.456f));
  int16_t n = 27;
  W901::SettingFile(1, n, 33);
  EXPECT_EQ(W901::G().Setting.Value(), "123.46" + std::string(14, ' '));
  EXPECT_DOUBLE_EQ(W901::SettingNumber(33, 27), 123.46);

  WorkingMachine();
  PlugController();
  model_->settings().noise = 0;
  Start();
  KELVF& w = Open();
  // The water-flow run without a take-cup position halts at its second step.
  w.Label2[9].Click();
  w.Text1[2].SetText("0");
  w.Command1[3].Click();
  app_->Advance(8000);
  EXPECT_EQ(w.RunSteps[1], 999);
  w.Command1[2].Click();  // 取消
  EXPECT_EQ(w.RunSteps[1], 0);
  w.Text1[0].SetText("3");  // grams per dose
  w.Text1[4].SetText("2");  // knocking: total time
  w.Text1[7].SetText("1");  // tolerance
  w.Command1[5].Click();
  ASSERT_TRUE(RunUntil([&] { return w.RunSteps[6] == 0 && !w.Command1[2].Enabled(); }, 1200000))
      << "step " << w.RunSteps[6];
  for (int i = 0; i < 24; ++i) EXPECT_GE(text::Val(w.Label7[i].Caption()), 3) << i;
  EXPECT_TRUE(w.Command1[1].Enabled());
}

TEST_F(Calibration, StandardCupRunEndsEarlyWithoutACup) {
  WorkingMachine();
  Setting(33, 8, "120");
  Setting(33, 9, "35");
  PlugController();
  model_->settings().noise = 0;
  Start();
  KELVF& w = Open();
  // Balance 4: the run ends at its second step.
  w.Label2[15].Click();
  w.Label1_Click(7);
  w.Command1[3].Click();
  ASSERT_TRUE(RunUntil([&] { return !w.Command1[2].Enabled(); }, 30000));
  EXPECT_EQ(w.RunSteps[1], 0);
  EXPECT_EQ(w.Label1[30].Caption(), "");
  kelvbwindows::Reset();
  // Row 16 on balance 1: seat 2 holds a stock bottle, not a cup holder: the run ends with a
  // message about the cup and without "ok".
  KELVF& again = Open();
  again.Label2[15].Click();
  EXPECT_EQ(again.SelectedSeat, 2);
  again.Command1[3].Click();
  ASSERT_TRUE(RunUntil([&] { return !again.Command1[2].Enabled(); }, 600000));
  EXPECT_EQ(again.Label1[30].Caption().rfind("轉盤杯座", 0), 0u);
  EXPECT_FALSE(again.Command1[1].Enabled());
}

TEST_F(Calibration, BalanceThreeBottleRunMeasuresValveSeven) {
  WorkingMachine();
  Setting(33, 9, "35");
  PlugController();
  model_->settings().noise = 0;
  model_->settings().balance3 = 35;  // the empty metering bottle at place 7
  Start();
  KELVF& w = Open();
  w.Label2[10].Click();  // row 11 "冷 1"
  EXPECT_EQ(w.SelectedStation, 2);
  w.Text1[2].SetText("3");
  w.Command1[3].Click();
  ASSERT_TRUE(RunUntil([&] { return !w.Command1[2].Enabled(); }, 3000000));
  EXPECT_EQ(w.Label1[30].Caption(), "ok");
  EXPECT_NEAR(text::Val(w.Label5[0].Caption()), 50, 0.05);  // 10 s of valve 7 at 5 g/s
  w.Command1[1].Click();
  EXPECT_NEAR(Row(11).Amount(1), 50, 0.05);
}

// The water-flow run on the station's start data: the station carries the empty metering
// bottle from its place 1 onto balance 3, to the water place 8 and back for each valve, and
// home again; the run ends with both amounts stored.
TEST_F(Calibration, WaterFlowRunCarriesTheBottleAndEnds) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddKelvbStartData(added));
  adjustModel_ = [](controllersim::StockModel::Settings& s) {
    ASSERT_TRUE(controllersim::StockModel::LoadPlaces(files::Map("c:\\VESK09\\data\\BBXYZ.222").string(), s));
    s.loose.push_back({12000, 30000, 35});
    s.noise = 0;
  };
  PlugController();
  Start();
  KELVF& w = Open();
  w.Label2[9].Click();
  w.Text1[2].SetText("1");
  w.Command1[3].Click();
  ASSERT_TRUE(RunUntil([&] { return w.RunSteps[1] == 0 && !w.Command1[2].Enabled(); }, 1800000))
      << "step " << w.RunSteps[1] << ", station " << St(2, 1);
  // 20 s of each valve at 5 g/s into the bottle at place 8.
  EXPECT_NEAR(text::Val(w.Label6[0].Caption()), 100, 0.05);
  EXPECT_NEAR(text::Val(w.Label6[1].Caption()), 100, 0.05);
  EXPECT_NEAR(W901::SettingNumber(33, 28), 100, 0.05);
  // The bottle is back at its place with the water of both valves.
  ASSERT_EQ(model_->settings().loose.size(), 1u) << model_->Carried(2) << " " << model_->settings().balance3 << " " << model_->settings().place8;
  EXPECT_NEAR(model_->settings().loose[0].grams, 235, 0.1);
  EXPECT_DOUBLE_EQ(model_->settings().loose[0].x, 12000);
  EXPECT_EQ(model_->Carried(2), -1);
}

// The standard-cup run on a seat whose cup holder has no cup: station 1 brings the cup from
// its take-cup place onto the seat (turned to the far side of the turntable), the run fills
// and measures, and the cup goes back to its place; the holder stays on the seat.
TEST_F(Calibration, StandardCupRunFetchesTheCupAndTakesItBack) {
  WorkingMachine();
  Setting(33, 8, "120");
  Setting(33, 9, "35");
  CalibrationRow(16, 2.0);
  Position(1, 1, 6000, 20000);                // station 1's take-cup place
  Position(2, 321, 1500, 300, 500, 6000);     // grip, open, raise, lower
  Position(2, 322, 1500, 300, 500, 6000);
  Position(2, 365, 9000, 20000);              // turntable 1's place 5, across from the station
  adjustModel_ = [](controllersim::StockModel::Settings& s) {
    s.turntablePlaces[0][4] = {9000, 20000};
    s.loose.push_back({6000, 20000, 35});
    s.vessels[0][1] = 120;  // seat 2: the cup holder alone
    s.holders[0][1] = 120;
    s.noise = 0;
  };
  PlugController();
  Start();
  KELVF& w = Open();
  w.Label2[15].Click();
  ASSERT_EQ(w.SelectedSeat, 2);
  w.Text1[2].SetText("1");
  w.Command1[3].Click();
  ASSERT_TRUE(RunUntil([&] { return !w.Command1[2].Enabled(); }, 3000000)) << "step " << w.RunSteps[1];
  EXPECT_EQ(w.Label1[30].Caption(), "ok");
  // The cup is back at its place with what the run left in it; the holder stays on the seat.
  ASSERT_EQ(model_->settings().loose.size(), 1u) << model_->Carried(1);
  EXPECT_DOUBLE_EQ(model_->settings().loose[0].x, 6000);
  EXPECT_GT(model_->settings().loose[0].grams, 35);
  EXPECT_EQ(model_->Vessel(1, 2), 120);
}

// The calibration runs on a freshly prepared station root, against the simulated machine with
// the arguments the simulators program starts it with for that root: each run reaches its end.
TEST_F(Calibration, RunsOnAPreparedStationRootReachTheirEnds) {
  const char* src = std::getenv("DYELAB_SOURCE");
  ASSERT_NE(src, nullptr);
  prepare::Result prepared;
  ASSERT_TRUE(prepare::Prepare(root_, std::filesystem::path(src) / "catalog", prepared));
  files::SetRoot(root_ / "stations" / "kelvb");
  std::vector<std::string> args;
  for (const auto& s : simulators::Needed("kelvb"))
    if (s.kind == simulators::Simulator::Kind::Controller && s.port == 1) args = s.arguments;
  ASSERT_GE(args.size(), 2u);
  ASSERT_EQ(args[1], "stock");
  adjustModel_ = [&args](controllersim::StockModel::Settings& s) {
    s = {};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    bool ok = true;
    for (int i = 2; i < static_cast<int>(argv.size()); ++i)
      ASSERT_TRUE(controllersim::StockModel::ParseArgument(static_cast<int>(argv.size()), argv.data(), i, s, ok)) << argv[static_cast<size_t>(i)];
    ASSERT_TRUE(ok);
    s.stateFile.clear();  // each case on a fresh machine
  };
  struct Case {
    const char* what;
    int row;
    int seat;          // seat selector, -1: the row's own
    const char* take;  // take-cup and calibration-cup positions
    const char* calCup;
    const char* message;  // at the end
    int button = 3;       // calibrate; 5: the powder run's start
  } cases[] = {
      {"standard cup on the empty holder of seat 8", 16, 7, "1", "", "ok"},
      {"standard cup on turntable 2, row 19", 19, 7, "1", "", "ok"},
      {"standard cup on turntable 2, row 20", 20, 7, "1", "", "ok"},
      {"water flow", 10, -1, "1", "", nullptr},
      {"standard cup, bottle path on balance 3", 21, -1, "1", "2", nullptr},
      {"powder", 13, -1, "1", "", nullptr, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kelvbwindows::Reset();
    ResetLink();
    serial::UnplugAll();
    W901::Reset();
    machinetables::Reset();
    PlugController();
    Start();
    KELVF& w = Open();
    w.Label2[c.row - 1].Click();
    if (c.seat >= 0) w.Label9_Click(c.seat);
    w.Text1[2].SetText(c.take);
    w.Text1[3].SetText(c.calCup);
    w.Command1[c.button].Click();
    ASSERT_TRUE(w.Command1[2].Enabled());
    ASSERT_TRUE(RunUntil([&] { return !w.Command1[2].Enabled(); }, 3000000))
        << "steps " << w.RunSteps[1] << " " << w.RunSteps[6] << " " << w.RunSteps[11] << ", " << w.Label1[30].Caption()
        << ", stations " << St(1, 1) << " " << St(2, 1);
    if (c.message) {
      EXPECT_EQ(w.Label1[30].Caption(), c.message);
    }
    if (c.button == 5) {
      for (int i = 0; i < 24; ++i) EXPECT_GT(text::Val(w.Label7[i].Caption()), 0) << i;
    }
    if (c.row >= 16 && c.row <= 20) {
      // The standard cup is back at its take-cup place; the holder stays on seat 8 of the
      // row's turntable.
      bool back = false;
      for (const auto& v : model_->settings().loose) back = back || (v.x == 3000 && v.y == 40000 && v.grams >= 35);
      EXPECT_TRUE(back) << model_->Carried(1);
      EXPECT_NEAR(model_->Vessel(c.row <= 18 ? 1 : 2, 8), 120, 0.01);
    }
    if (c.row == 10) {
      EXPECT_NEAR(W901::SettingNumber(33, 28), 100, 0.5);
    }
    if (c.row == 21) {
      // The metering bottle went onto balance 3 and back to station 2's take-cup place.
      bool back = false;
      for (const auto& v : model_->settings().loose) back = back || (v.x == 12000 && v.y == 30000);
      EXPECT_TRUE(back) << model_->Carried(2);
      // The valve group pours at balance 4's place, so the loop's priming dose stays short.
      EXPECT_EQ(w.Label1[30].Caption().rfind("計量杯水 重量不足", 0), 0u);
    }
  }
}
