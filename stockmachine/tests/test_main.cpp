// The main screen with the machine core on the virtual clock: slots, the tray list, and whole
// runs of a station against the simulated machine from the station's start data.
#include <gtest/gtest.h>

#include "mainscreen_fixture.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"
#include "tools/prepare/stations.h"

using namespace machinetables;

namespace {

class MainScreenTest : public KelvbMainScreen {
 protected:
  static void Job(int32_t record, const std::string& name, std::initializer_list<std::pair<const char*, const char*>> lines,
                  const char* goods = "20", const char* bath = "200", const char* status = "0000000") {
    records::JobRecord r;
    r.SetJobCode(name);
    int i = 1;
    for (auto [code, amount] : lines) {
      r.SetComponentCode(i, code);
      r.SetAmount(i, amount);
      r.SetActualAmount(i, "0000000000");
      ++i;
    }
    r.SetGoodsWeight(goods);
    r.SetTotalBath(bath);
    r.SetStatus(status);
    files::RecordFile f(W901::kMainQueue, 872);
    ASSERT_TRUE(f.Write(record, r.data()));
  }
  QZKELVB& Open() {
    QZKELVB& m = MainScreen();
    m.Show();
    return m;
  }
  void Road();
};

}  // namespace

TEST_F(MainScreenTest, SlotsPerStationFromTheSettings) {
  struct Case {
    const char* value;
    int slots;
  } cases[] = {{"", 6}, {"4", 6}, {"10", 10}};
  for (const Case& c : cases) {
    ResetMainScreen();
    ResetLink();
    Setting(33, 11, c.value);
    EXPECT_EQ(Open().SlotsPerStation, c.slots) << c.value;
  }
}

TEST_F(MainScreenTest, ToOneFillsFreeSlotsFromTheSelectedPosition) {
  StartData();
  for (int p = 16; p <= 23; ++p) Job(p + 1, "J" + std::to_string(p), {{"SR-301", "0000.50000"}});
  QZKELVB& m = Open();
  m.Label11[20].Click();
  m.Command1[4].Click();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.Label2[i].Caption(), "J" + std::to_string(20 + i)) << i;
  EXPECT_EQ(m.Label2[4].Caption(), "");
  EXPECT_EQ(m.AssignedSlots[1], 21);
  EXPECT_EQ(m.AssignedSlots[4], 24);
  EXPECT_EQ(kelvbmain::G().SelectedPosition, 23);
  // All slots used: nothing more is assigned.
  for (int i = 4; i < 8; ++i) m.Label2[i].SetCaption("busy");
  m.Label11[16].Click();
  m.Command1[4].Click();
  EXPECT_EQ(m.AssignedSlots[5], 0);
}

TEST_F(MainScreenTest, LoadingSlotsWaterAndFreedSlots) {
  StartData();
  Job(1, "W1", {{"SR-301", "0000.50000"}, {"SY-302", "0000.30000"}});
  Job(2, "W2", {{"SR-301", "0000.50000"}}, "20", "200", "-99999");
  Job(3, "W3", {{"SR-301", "0000.00010"}});  // every line below 0.025 g
  QZKELVB& m = Open();
  m.AssignedSlots[1] = 1;
  m.AssignedSlots[2] = 2;
  m.AssignedSlots[3] = 3;
  m.AssignedSlots[4] = 1;  // assigned, not loaded
  // Each slot's label shows its job, as TO 1 leaves it.
  for (int k = 1; k <= 4; ++k) m.Label2[k - 1].SetCaption(k == 4 ? "W1" : "W" + std::to_string(k));
  for (int k = 1; k <= 3; ++k) {
    m.LoadedSlots[static_cast<size_t>(k)] = m.AssignedSlots[static_cast<size_t>(k)];
    m.rd0001(1, k, 0);
  }
  const int B1 = QZKELVB::Base(1, 1), B2 = QZKELVB::Base(1, 2);
  EXPECT_EQ(m.LineBottle[static_cast<size_t>(B1)], 161);
  EXPECT_NEAR(m.LineQuantity[static_cast<size_t>(B1)], 10, 1e-4);
  EXPECT_NEAR(m.LineQuantity[static_cast<size_t>(B1 + 1)], 6, 1e-4);
  EXPECT_NEAR(m.LineQuantity[static_cast<size_t>(B1 + 15)], 184, 1e-3);  // water: bath - lines
  EXPECT_EQ(m.LineQuantity[static_cast<size_t>(B2 + 15)], 0);             // "-99999": no water
  // The slot without open lines is free; the one assigned but not yet loaded keeps its job.
  EXPECT_EQ(m.LoadedSlots[3], 0);
  EXPECT_EQ(m.AssignedSlots[3], 0);
  EXPECT_EQ(m.AssignedSlots[4], 1);
  // Needed bottles listed once, in order of first use.
  EXPECT_EQ(m.Label5[0].Caption(), "161");
  EXPECT_EQ(m.Label5[1].Caption(), "162");
  EXPECT_EQ(m.Label5[2].Caption(), "");
  m.Label2[16].Click();
  EXPECT_EQ(m.Label2[48].Caption(), "161");
  EXPECT_EQ(m.Label2[49].Caption(), "10.00");
  EXPECT_EQ(m.Label4[9].Caption(), "184.00");
  EXPECT_EQ(m.SeatState[1], 161);   // seat 1 holds a needed bottle
  EXPECT_EQ(m.SeatState[3], -163);  // seat 3's bottle is not needed
}

TEST_F(MainScreenTest, TrayListDeviationColours) {
  StartData();
  struct Case {
    const char* actual;  // of amount 0.5 (10 g target)
    const char* shown;
    int colour;
  } cases[] = {
      {"0000.50000", "0.0%", 8},
      {"0000.49500", "1.0%", 12},
      {"0000.49700", "0.6%", 9},
      {"0000.52500", "5.0%", 12},
  };
  int p = 0;
  for (const Case& c : cases) {
    records::JobRecord r;
    r.SetJobCode("T" + std::to_string(p));
    r.SetComponentCode(1, "SR-301");
    r.SetAmount(1, "0000.50000");
    r.SetActualAmount(1, c.actual);
    r.SetGoodsWeight("20");
    files::RecordFile(W901::kMainQueue, 872).Write(p + 1, r.data());
    ++p;
  }
  QZKELVB& m = Open();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(text::Trim(m.Label15[i].Caption()), cases[i].shown) << i;
    EXPECT_EQ(m.Label15[i].BackColor(), forms::QBColor(cases[i].colour)) << i;
  }
  EXPECT_EQ(m.Label15[5].Caption(), "-");
}

// The road of two jobs through station 1, from the start data to the stopped station.
void MainScreenTest::Road() {
  StartData();
  PlugController();
  std::string before;
  ASSERT_TRUE(files::ReadAll(W901::kMainQueue, before));
  QZKELVB& m = Open();
  ASSERT_TRUE(RunUntil([] { return St(1, 1) == 0 && Tt(1, 1) == 0 && St(2, 1) == 0; }, 60000));
  EXPECT_EQ(m.Label12[0].Caption(), "K-0001");
  EXPECT_EQ(m.Label12[1].Caption(), "K-0002");
  m.Command1[4].Click();  // TO 1
  EXPECT_EQ(m.Label2[0].Caption(), "K-0001");
  EXPECT_EQ(m.Label2[1].Caption(), "K-0002");
  m.Label2[16].Click();   // the lines of slot 1 on the line tables (nothing loaded yet)
  EXPECT_EQ(m.Label2[49].Caption(), "");
  m.Command1[8].Click();  // 計量
  EXPECT_FALSE(m.Command1[8].Enabled());
  EXPECT_EQ(kelvbmain::G().StationRunFlags[1], 1);
  const double vessel1 = model_->Vessel(1, 1), vessel2 = model_->Vessel(1, 2), vessel3 = model_->Vessel(1, 3);
  ASSERT_TRUE(RunUntil([] { return kelvbmain::G().StationRunFlags[1] == 0; }, 900000))
      << "station " << St(1, 1) << ", turntable " << Tt(1, 1) << ", dosing " << Dz(1, 1);
  EXPECT_TRUE(app_->messages().empty()) << app_->messages().front().prompt;
  EXPECT_TRUE(m.Command1[8].Enabled());
  // Each bottle's seat came to the station and gave its lines: 10 g, 6 g, 8 g.
  EXPECT_NEAR(vessel1 - model_->Vessel(1, 1), 10, 0.04);
  EXPECT_NEAR(vessel2 - model_->Vessel(1, 2), 6, 0.04);
  EXPECT_NEAR(vessel3 - model_->Vessel(1, 3), 8, 0.04);
  EXPECT_EQ(m.AssignedSlots[1], 0);
  EXPECT_EQ(m.AssignedSlots[2], 0);
  // The line table of slot 1 followed the doses: every line it shows has nothing left.
  int shown = 0;
  for (int j = 0; j < 15; ++j) {
    if (m.Label2[48 + 3 * j].Caption().empty()) continue;
    ++shown;
    EXPECT_EQ(text::Trim(m.Label2[50 + 3 * j].Caption()), "0.00") << "line " << j + 1;
  }
  EXPECT_GT(shown, 0);
  // The queue keeps the jobs as they were but for the actual amounts of the dosed lines, which
  // the tray list reads back as the worst line's target and metered grams.
  std::string after;
  ASSERT_TRUE(files::ReadAll(W901::kMainQueue, after));
  ASSERT_EQ(after.size(), before.size());
  for (size_t n = 0; n * 872 < after.size(); ++n) {
    records::JobRecord b, a;
    std::copy_n(before.data() + n * 872, 872, b.bytes.begin());
    std::copy_n(after.data() + n * 872, 872, a.bytes.begin());
    EXPECT_EQ(std::string(before, n * 872, 510), std::string(after, n * 872, 510)) << "record " << n + 1;
    EXPECT_EQ(std::string(before, n * 872 + 660, 212), std::string(after, n * 872 + 660, 212)) << "record " << n + 1;
    for (int j = 1; j <= 15; ++j) {
      const double amount = text::Val(b.Amount(j));
      if (n >= 2 || text::Trim(b.ComponentCode(j)).empty() || !(amount > 0)) {
        EXPECT_EQ(a.ActualAmount(j), b.ActualAmount(j)) << "record " << n + 1 << " line " << j;
        continue;
      }
      EXPECT_NEAR(text::Val(a.ActualAmount(j)) / amount, 1, 0.01) << "record " << n + 1 << " line " << j;
    }
  }
  for (int h = 0; h < 2; ++h) {
    EXPECT_NE(m.Label13[h].Caption(), "-") << h;
    EXPECT_NE(m.Label14[h].Caption(), "-") << h;
    EXPECT_NE(m.Label15[h].Caption().find('%'), std::string::npos) << m.Label15[h].Caption();
  }
}

TEST_F(MainScreenTest, StationDosesBothJobsAndStopsByItself) { Road(); }

// kelv's link and sequencers on the same main screen and machine.
TEST_F(MainScreenTest, KelvDosesBothJobsAndStopsByItself) {
  stockbuild::Set(stockbuild::Build::kelv);
  Road();
}

TEST_F(MainScreenTest, StartWithoutSlotsStopsAtOnce) {
  StartData();
  PlugController();
  QZKELVB& m = Open();
  m.Command1[8].Click();
  ASSERT_TRUE(RunUntil([] { return kelvbmain::G().StationRunFlags[1] == 0; }, 5000));
  EXPECT_TRUE(m.Command1[8].Enabled());
  EXPECT_FALSE(m.Command1[1].Enabled());
}

TEST_F(MainScreenTest, ABottleOnNoSeatStopsTheStation) {
  StartData();
  Job(3, "FAR", {{"TR-311", "0000.50000"}});  // a turntable 2 bottle, put into station 1
  PlugController();
  QZKELVB& m = Open();
  ASSERT_TRUE(RunUntil([] { return St(1, 1) == 0 && Tt(1, 1) == 0; }, 60000));
  m.Label11[2].Click();
  m.Label2[0].Click();
  EXPECT_EQ(m.AssignedSlots[1], 3);
  m.Command1[8].Click();
  ASSERT_TRUE(RunUntil([] { return kelvbmain::G().StationRunFlags[1] == 0; }, 20000));
  ASSERT_FALSE(app_->messages().empty());
  EXPECT_NE(app_->messages().back().prompt.find("171"), std::string::npos);
}

TEST_F(MainScreenTest, StartDataHoldTheFixedPositionsAndPowderValveTimes) {
  StartData();
  Start();
  EXPECT_EQ(T().SettingsXXLong[3], 5000);  // turntable valve positions of axes 4 and 8
  EXPECT_EQ(T().SettingsXXLong[6], 4000);  // powder valve position of axis 17
  EXPECT_EQ(T().SettingsXXLong[10], 4000); // cold and hot water position of axis 18
  for (int n : {5, 6}) EXPECT_LE(T().SettingsXXLong[static_cast<size_t>(n)], Ax(17, 11));
  for (int n : {8, 9, 10}) EXPECT_LE(T().SettingsXXLong[static_cast<size_t>(n)], Ax(18, 11));
  EXPECT_FLOAT_EQ(MS(37), 2);
  EXPECT_FLOAT_EQ(MS(40), 0.2f);
}
