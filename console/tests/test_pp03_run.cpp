// The dispensing run on the simulated machine (fixture in test_pp03_run_fixture.h).
#include <chrono>
#include <ctime>
#include <functional>
#include <set>
#include <thread>

#include "common/cardprint/tres.h"
#include "common/records/printlayout.h"
#include "console/PP01.h"
#include "console/tests/test_pp03_run_fixture.h"
#include "platform/files/testing/fulldisk.h"
#include "tools/prepare/prepare.h"

TEST_F(Dispensing, TwoJobsOnTwoBalancesAreDispensedRecordedAndHandedBack) {
  const std::vector<Dye> jobA = {{"D1", 1, 1.0}, {"D2", 2, 0.5}, {"D3", 3, 0.2}};
  const std::vector<Dye> jobB = {{"E1", 101, 0.8}, {"E2", 102, 0.4}, {"E3", 103, 0.3}};
  QueueJob("JOB-A", jobA, 5);
  QueueJob("JOB-B", jobB, 6);
  PP03& f = OpenScreen();
  Slot(0, 1);    // tray 1, balance 1
  Slot(12, 2);   // tray 4, balance 2
  EXPECT_EQ(T().QueueSlotRecords[0], 1);
  EXPECT_EQ(T().QueueSlotRecords[12], 2);
  f.Label28_Click(0);
  f.Label28_Click(3);
  ASSERT_EQ(f.Label28[0].Caption(), "ON");
  ASSERT_EQ(f.Label28[3].Caption(), "ON");
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && f.StepCells[21] == 5 && !cupOn_[1] && !cupOn_[2]; };
  ASSERT_TRUE(Run(400000, finished)) << "steps " << f.StepCells[1] << " " << f.StepCells[21];
  EXPECT_EQ(f.Label28[0].Caption(), "OK");
  EXPECT_EQ(f.Label28[3].Caption(), "OK");

  // History: one record per job, in the order the trays finished.
  std::string name = "2403";
  int16_t mode = 0;
  int32_t count = 0;
  plsdat::DispenseHistoryFile(mode, count, name);
  ASSERT_EQ(count, 2);
  std::string a;
  files::ReadAll(std::string(plsdat::kHistoryFolder) + "A2403.dat", a);
  ASSERT_EQ(a.size(), 2u * 640);
  for (int32_t n = 1; n <= 2; ++n) {
    mode = 1;
    int32_t rec = n;
    plsdat::DispenseHistoryFile(mode, rec, name);
    const auto hist = plsdat::G().History;
    const auto weights = plsdat::G().HistoryWeights;
    const std::string raw(reinterpret_cast<const char*>(hist.data()), 640);
    const bool isA = text::Trim(hist.JobCode()) == "JOB-A-1";
    EXPECT_TRUE(isA || text::Trim(hist.JobCode()) == "JOB-B-1") << hist.JobCode();
    EXPECT_EQ(raw.substr(0, 30), text::PadRight(isA ? "JOB-A-1" : "JOB-B-1", 30));
    EXPECT_EQ(raw.substr(605, 12), "202403150" + raw.substr(614, 3)) << raw.substr(605, 12);
    EXPECT_EQ(raw.substr(638, 2), "\r\n");
    const auto& dyes = isA ? jobA : jobB;
    const int balance = isA ? 1 : 2;
    const int32_t queueRecord = isA ? 1 : 2;
    const records::JobRecord job = QueueRecord(queueRecord);
    EXPECT_EQ(text::Trim(job.ResultText()), "2403" + std::to_string(n));
    for (size_t i = 0; i < dyes.size(); ++i) {
      const int line = static_cast<int>(i) + 1;
      const double target = dyes[i].percent * 10;  // grams of 1 % stock for 10 g goods
      const double weighed = model_->Delivered(balance, dyes[i].bottle);
      EXPECT_NEAR(weighed, target, 0.035) << dyes[i].code;
      EXPECT_NEAR(weights.Weighed(line) / 100.0, weighed, 0.03) << dyes[i].code;
      EXPECT_EQ(weights.Target(line), std::lround(target * 100));
      const double actual = text::Val(job.ActualAmount(line));
      EXPECT_NEAR(actual, dyes[i].percent * weights.Weighed(line) / 100.0 / target, 0.0005);
      EXPECT_NEAR(actual, dyes[i].percent, dyes[i].percent * 0.035 / target);
      EXPECT_EQ(hist.Amount(line), job.ActualAmount(line));
      EXPECT_EQ(hist.ComponentCode(line), job.ComponentCode(line));
      EXPECT_EQ(hist.BottleOfLine(line), dyes[i].bottle);
    }
    // Water: bath 100 g less the stock solutions, within the water tolerance.
    double solutions = 0;
    for (const auto& d : dyes) solutions += d.percent * 10;
    EXPECT_NEAR(model_->Delivered(balance, balance == 1 ? 121 : 125), 100 - solutions, 3);
    EXPECT_EQ(job.Status(), "0000.00");
  }

  // Cards: started when the cups were taken off; the End button, pressed within 5 s of the
  // last start, hands over what is left. Every record is printed exactly once.
  ASSERT_GE(starts_.size(), 1u);
  f.Command3_Click(1);
  std::vector<int> printed;
  for (const auto& s : starts_) {
    EXPECT_NE(s.program.find("tresb"), std::string::npos);
    ASSERT_EQ(s.args.size(), 1u);
    ASSERT_EQ(s.args[0].size(), 13u) << s.args[0];
    EXPECT_EQ(s.args[0][0], '0');
    for (int r = std::stoi(s.args[0].substr(1, 6)); r <= std::stoi(s.args[0].substr(7, 6)); ++r) printed.push_back(r);
  }
  EXPECT_EQ(printed, (std::vector<int>{1, 2}));
  EXPECT_EQ(T().CardPrintState[1], 2);

  // Compaction hands the finished jobs back to the recipe store.
  const records::JobRecord q1 = QueueRecord(1), q2 = QueueRecord(2);
  int16_t m0 = 0, sel = 2;
  int32_t r0 = 0;
  plsdat::JobQueueFile(m0, r0, sel);
  std::string store;
  files::ReadAll(kStore, store);
  ASSERT_GE(store.size(), 6u * 872);
  for (auto [q, slot] : {std::pair{q1, 5}, std::pair{q2, 6}}) {
    records::JobRecord back;
    std::copy_n(reinterpret_cast<const uint8_t*>(store.data()) + (slot - 1) * 872, 872, back.data());
    EXPECT_EQ(text::Trim(back.JobCode()), text::Trim(q.JobCode()));
    for (int line = 1; line <= 3; ++line) EXPECT_EQ(back.ActualAmount(line), q.ActualAmount(line));
  }
}

// Target 1.00 g, tolerance 0.025 g, machine parameter 48 = 0.9, an exact bottle: the first drip
// asks for 0.70 g; 0.70 g delivered makes the portion 0.9, so the second drip asks for 0.27 g of
// the remaining 0.30 g. A dry bottle gives nothing until the drip limit drops its job, which is
// recorded with what the other lines really received.
TEST_F(Dispensing, DosingLoopConvergesAndADryBottleDropsItsJob) {
  model_->noise = 0;
  model_->SetDry(1, true);
  // Balance 1 takes its bottles from the far end: 3, 2, then the dry bottle 1.
  QueueJob("JOB-C", {{"D1", 1, 0.5}, {"D2", 2, 0.2}, {"D3", 3, 0.1}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  // The job lost a line: its tray does not turn "OK".
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "???"; };
  ASSERT_TRUE(Run(600000, finished)) << "step " << f.StepCells[1];

  std::vector<double> d1;
  for (const auto& o : sim_->ValveOpenings())
    if (o.valve == 3) d1.push_back(o.seconds * 0.5);   // grams asked for, at 0.5 g/s
  ASSERT_GE(d1.size(), 2u);
  EXPECT_NEAR(d1[0], 0.70, 0.003);
  EXPECT_NEAR(d1[1], 0.27, 0.003);
  EXPECT_NEAR(model_->Delivered(1, 3), 1.0, 0.025);

  // The dry bottle: drips until the accumulated valve time passes the drip limit (60 s).
  int dry = 0;
  for (const auto& o : sim_->ValveOpenings()) dry += o.valve == 1;
  EXPECT_GE(dry, 4);
  EXPECT_EQ(model_->Delivered(1, 1), 0);
  EXPECT_EQ(f.Label29[0].BackColor(), forms::QBColor(8));   // the tray's boxes greyed at its end
  EXPECT_EQ(T().QueueSlotRecords[0], 0);                    // dropped from its box

  // The job is still recorded: the dosed lines with their weighed amounts, the dry one with 0;
  // its water was cancelled with it.
  const records::JobRecord job = QueueRecord(1);
  EXPECT_EQ(job.ActualAmount(1), "0000.00000");
  EXPECT_NEAR(text::Val(job.ActualAmount(2)), 0.2, 0.2 * 0.025 / 2);
  EXPECT_NEAR(text::Val(job.ActualAmount(3)), 0.1, 0.1 * 0.025);
  EXPECT_EQ(model_->Delivered(1, 121), 0);
  ReadDispenseHistory(1);
  EXPECT_EQ(plsdat::G().HistoryWeights.Weighed(1), 0);
  EXPECT_NEAR(plsdat::G().HistoryWeights.Weighed(2), 200, 3);
  EXPECT_NEAR(plsdat::G().HistoryWeights.Weighed(3), 100, 3);
}

// The bands of finished doses and the accuracy log: bottle 3 gives half as much again as its
// calibration, so that its first drip (70 % of 2.00 g asked) already delivers about 2.10 g: a
// dose 0.04 g or more over its target counts in band 4 and is logged; the exact bottle 1 doses
// within 0.01 g and counts in band 1.
TEST_F(Dispensing, AnOvershootCountsInBandFourAndIsLogged) {
  model_->noise = 0;
  model_->SetRate(3, 0.5 * 1.5);
  QueueJob("JOB-D", {{"D1", 1, 0.1}, {"D3", 3, 0.2}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK"; };
  ASSERT_TRUE(Run(600000, finished));
  EXPECT_GE(model_->Delivered(1, 3), 2.04);
  const auto& byBottle = PP03shared::S().BandCountsByBottle;
  EXPECT_EQ(byBottle[4][3], 1);
  EXPECT_EQ(byBottle[1][3] + byBottle[2][3] + byBottle[3][3], 0);
  EXPECT_EQ(byBottle[1][1], 1);
  EXPECT_EQ(f.AccuracyBandCounts[4], 1);
  EXPECT_EQ(f.AccuracyBandCounts[1], 1);
  EXPECT_EQ(f.Label26[23].Caption(), text::Format(1, "###0"));
  EXPECT_EQ(f.Label26[20].Caption(), text::Format(1, "###0"));
  // Only the overshoot is logged, with its bottle, day and deviation.
  int16_t mode = 0;
  int32_t count = 0;
  ASSERT_TRUE(plsdat::AccuracyLogFile(mode, count));
  ASSERT_EQ(count, 1);
  mode = 1;
  int32_t r = 1;
  ASSERT_TRUE(plsdat::AccuracyLogFile(mode, r));
  const auto& log = plsdat::G().AccuracyLog;
  EXPECT_EQ(log.Bottle(), 3);
  EXPECT_EQ(log.Stamp() / 10000, 15);    // day of month
  EXPECT_NEAR(log.Error(), model_->Delivered(1, 3) - 2.0, 0.015);
  EXPECT_NEAR(log.Target(), 2.0f, 1e-4);
}

namespace {
using dispensing::HistoryCount;
std::vector<std::string> CardArguments(const std::vector<launch::Start>& starts) {
  std::vector<std::string> args;
  for (const auto& s : starts) {
    EXPECT_NE(s.program.find("tresb"), std::string::npos);
    args.push_back(s.args.empty() ? "" : s.args[0]);
  }
  return args;
}
}  // namespace

// A balance with water setting 0 adds no water: its cups are marked 999 and the job is
// recorded with the no-water value 9999.
TEST_F(Dispensing, WaterSettingZeroSkipsTheWaterPhaseAndRecordsTheJob) {
  Param(56, "0", "1");
  QueueJob("JOB-W", {{"D1", 1, 0.5}, {"D2", 2, 0.3}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK"; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1];
  EXPECT_EQ(model_->Delivered(1, 121), 0);
  EXPECT_NEAR(model_->Delivered(1, 1), 5.0, 0.035);
  EXPECT_NEAR(model_->Delivered(1, 2), 3.0, 0.035);
  const records::JobRecord job = QueueRecord(1);
  EXPECT_EQ(job.Status(), "9999.00");
  EXPECT_NEAR(text::Val(job.ActualAmount(1)), 0.5, 0.5 * 0.035 / 5);
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_EQ(text::Trim(job.ResultText()), "24031");
}

// Card setting 2: the records go to the card printer in whole batches of two as the trays are
// taken off; the End button then finds nothing left.
TEST_F(Dispensing, CardSettingInBatchesHandsOverWholeBatchesOnly) {
  Param(32, "60", "-2");
  QueueJob("JOB-1", {{"D1", 1, 0.2}}, 5);
  QueueJob("JOB-2", {{"D2", 2, 0.2}}, 6);
  QueueJob("JOB-3", {{"D3", 3, 0.2}}, 6);
  PP03& f = OpenScreen();
  ASSERT_EQ(T().CardPrintState[0], 2);
  Slot(0, 1);
  Slot(4, 2);
  f.Label28_Click(0);
  f.Label28_Click(1);
  f.Command3_Click(0);
  std::vector<size_t> startsAtFirstTray;
  auto finished = [&] {
    if (f.Label28[0].Caption() == "OK" && startsAtFirstTray.empty() && f.Label28[1].Caption() != "OK")
      startsAtFirstTray.push_back(starts_.size());
    return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[1].Caption() == "OK";
  };
  ASSERT_TRUE(Run(600000, finished)) << "step " << f.StepCells[1];
  ASSERT_EQ(HistoryCount(), 2);
  ASSERT_EQ(startsAtFirstTray.size(), 1u);
  EXPECT_EQ(startsAtFirstTray[0], 0u);    // one record: no whole batch yet
  EXPECT_EQ(CardArguments(starts_), (std::vector<std::string>{"0000001000002"}));
  EXPECT_EQ(T().CardPrintState[1], 2);
  app().Advance(6000);
  f.Command3_Click(1);
  EXPECT_EQ(starts_.size(), 1u);
}

// The printed count is taken from the month's history once, at start-up: showing the main
// screen again reloads the parameters but keeps what was not yet printed for the End button.
TEST_F(Dispensing, ShowingTheMainScreenAgainKeepsUnprintedRecordsForTheEndButton) {
  Param(32, "60", "-4");
  auto append = [](int n) {
    for (int i = 0; i < n; ++i) {
      std::string name = "2403";
      int16_t mode = 2;
      int32_t rec = 0;
      plsdat::G().History = records::DispenseHistoryRecord{};
      plsdat::DispenseHistoryFile(mode, rec, name);
      ASSERT_GT(rec, 0);
    }
  };
  append(10);
  PP03& f = OpenScreen();
  ASSERT_EQ(T().CardPrintState[0], 4);
  ASSERT_EQ(T().CardPrintState[1], 10);
  append(2);  // two jobs dispensed since, fewer than a batch
  form_->Hide();
  form_->Show();
  app().Advance(100);
  EXPECT_EQ(T().CardPrintState[1], 10);
  f.Command3_Click(1);
  EXPECT_EQ(CardArguments(starts_), (std::vector<std::string>{"0000011000012"}));
}

// A run killed after writing history records and before handing their cards over left the
// count it handed over beside the history: the next start hands over the rest, while a count
// kept in an earlier month says nothing about this one.
TEST_F(Dispensing, AStartAfterAKillHandsOverTheCardsTheKilledRunDidNot) {
  struct Case {
    const char* kept;
    std::vector<std::string> cards;
    bool historyUnreadableAtStart = false;   // the start found no history to count (a full disk)
  };
  for (const Case& c : {Case{"2403 10\n", {"0000011000012"}}, Case{"2402 3\n", {}}, Case{"2403 12\n", {}, true}}) {
    SCOPED_TRACE(c.kept);
    TearDown();
    SetUp();
    starts_.clear();
    Param(32, "60", "-4");
    for (int i = 0; i < 12; ++i) {
      std::string name = "2403";
      int16_t mode = 2;
      int32_t rec = 0;
      plsdat::G().History = records::DispenseHistoryRecord{};
      plsdat::DispenseHistoryFile(mode, rec, name);
      ASSERT_GT(rec, 0);
    }
    ASSERT_TRUE(files::ReplaceAtomic(std::string(plsdat::kHistoryFolder) + "cards.txt", c.kept));
    const std::string history = files::Map(std::string(plsdat::kHistoryFolder) + "A2403.dat").string();
    if (c.historyUnreadableAtStart) {
      std::filesystem::rename(history, history + ".aside");
      std::filesystem::create_directory(history);
    }
    PP03& f = OpenScreen();
    if (c.historyUnreadableAtStart) {
      std::filesystem::remove(history);
      std::filesystem::rename(history + ".aside", history);
    }
    f.Command3_Click(1);
    EXPECT_EQ(CardArguments(starts_), c.cards);
  }
}

// Card setting 105: only the jobs dispensed more than 5 % off are handed over, as a list, when
// their cups are taken off; the End button then has nothing written since.
TEST_F(Dispensing, CardSettingOfTheListHandsOverOnlyJobsOutOfTolerance) {
  Param(32, "60", "-105");
  model_->noise = 0;
  model_->SetRate(3, 0.5 * 2);            // the first drip delivers 40 % too much
  QueueJob("JOB-OK", {{"D1", 1, 0.2}}, 5);
  QueueJob("JOB-OFF", {{"D3", 3, 0.2}}, 6);
  PP03& f = OpenScreen();
  ASSERT_EQ(T().CardPrintState[0], 105);
  Slot(0, 1);
  Slot(1, 2);
  f.Label28_Click(0);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK"; };
  ASSERT_TRUE(Run(600000, finished)) << "step " << f.StepCells[1];
  ASSERT_EQ(HistoryCount(), 2);
  const std::string off = text::Trim(QueueRecord(2).ResultText());
  ASSERT_EQ(off.substr(0, 4), "2403");
  const int history = std::stoi(off.substr(4));
  EXPECT_EQ(CardArguments(starts_), (std::vector<std::string>{"1" + text::Format(history, "000000")}));
  EXPECT_EQ(PP03shared::S().CardPrintList, (std::array<int32_t, 8>{}));
  EXPECT_EQ(T().CardPrintState[1], 2);
  f.Command3_Click(1);
  EXPECT_EQ(starts_.size(), 1u);
}

// An abort during dosing is taken at the next drip request: the carriage returns, no water is
// added, the job is not recorded and the tray shows "???"; a click on the tray state clears it.
TEST_F(Dispensing, AnAbortedBalanceLeavesItsJobUnrecordedAndItsTrayMarked) {
  QueueJob("JOB-X", {{"D1", 1, 1.0}, {"D2", 2, 0.5}, {"D3", 3, 0.2}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  ASSERT_TRUE(Run(400000, [&] { return f.StepCells[1] == 28; })) << "step " << f.StepCells[1];
  f.Label7_Click(2);
  EXPECT_EQ(MS(10), 1);
  EXPECT_EQ(f.Label7[2].BackColor(), forms::QBColor(12));
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "???"; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1] << " " << f.StepCells[21] << " run "
                                     << f.RunActive << " cup " << cupOn_[1] << " " << f.Label28[0].Caption();
  EXPECT_EQ(f.Label28[0].Caption(), "???");
  EXPECT_EQ(MS(10), 0);
  EXPECT_EQ(MS(19), 0);
  EXPECT_EQ(f.Label7[2].BackColor(), forms::QBColor(0));
  EXPECT_EQ(model_->Delivered(1, 121), 0);
  EXPECT_LT(model_->Delivered(1, 1) + model_->Delivered(1, 2), 15.0);   // not every line dosed
  EXPECT_EQ(HistoryCount(), 0);
  const records::JobRecord job = QueueRecord(1);
  for (int line = 1; line <= 3; ++line) EXPECT_EQ(job.ActualAmount(line), "0000000000") << line;
  EXPECT_TRUE(starts_.empty());
  // Recovery: the tray is switched off and its boxes emptied; the job can be set again.
  f.Label28_Click(0);
  EXPECT_EQ(f.Label28[0].Caption(), "OFF");
  EXPECT_EQ(f.Text1[0].Text(), "");
  EXPECT_EQ(T().QueueSlotRecords[0], 0);
  Slot(0, 1);
  EXPECT_EQ(T().QueueSlotRecords[0], 1);
}

// Bottles across the other carriage's side of the rail: a move that would not keep the
// clearance is refused and the balance holds or yields until the other carriage is out of the
// way. Both jobs are finished and the carriages never come closer than the clearance.
TEST_F(Dispensing, CarriagesHoldAndYieldWhenTheirMovesWouldNotKeepClear) {
  for (auto [p, x] : {std::pair{2, 5500}, std::pair{3, 5600}}) {
    Position(static_cast<int16_t>(p), static_cast<int16_t>(x), 1500, 0, 0);
    model_->SetSpot(p, 1, x, 1500);
  }
  for (auto [p, x] : {std::pair{101, 4000}, std::pair{102, 3900}}) {
    Position(static_cast<int16_t>(p), 0, 0, static_cast<int16_t>(x), 1500);
    model_->SetSpot(p, 2, x, 1500);
  }
  QueueJob("JOB-L", {{"D2", 2, 0.3}, {"D3", 3, 0.4}}, 5);
  QueueJob("JOB-R", {{"E1", 101, 0.5}, {"E2", 102, 0.3}}, 6);
  PP03& f = OpenScreen();
  Slot(0, 1);
  Slot(12, 2);
  f.Label28_Click(0);
  f.Label28_Click(3);
  f.Command3_Click(0);
  double closest = 0;
  bool held = false;
  auto finished = [&] {
    closest = std::max(closest, (consoletables::Ax(1, 2) + consoletables::Ax(3, 2)) / 9000.0);
    const auto& sh = PP03shared::S();
    held = held || sh.CarriageBlocked == 1 || sh.PendingLineTable[2] != 0 || sh.PendingLineTable[3] != 0;
    return f.StepCells[1] == 5 && f.StepCells[21] == 5 && !cupOn_[1] && !cupOn_[2] &&
           f.Label28[0].Caption() == "OK" && f.Label28[3].Caption() == "OK";
  };
  ASSERT_TRUE(Run(600000, finished)) << "steps " << f.StepCells[1] << " " << f.StepCells[21];
  EXPECT_TRUE(held);
  EXPECT_GT(closest, 0.5);
  EXPECT_LE(closest, 0.98 + 1e-6);
  EXPECT_NEAR(model_->Delivered(1, 2), 3.0, 0.035);
  EXPECT_NEAR(model_->Delivered(1, 3), 4.0, 0.035);
  EXPECT_NEAR(model_->Delivered(2, 101), 5.0, 0.035);
  EXPECT_NEAR(model_->Delivered(2, 102), 3.0, 0.035);
  EXPECT_EQ(HistoryCount(), 2);
}

// A single-cup run picked on the cup-mode label while the balance waits: the tray is armed,
// the lone job is dispensed with its water, and the label returns to four cups.
TEST_F(Dispensing, ASingleCupRunDispensesTheLoneJobAndReturnsToFourCups) {
  QueueJob("JOB-S", {{"D1", 1, 0.4}}, 5);
  PP03& f = OpenScreen();
  Slot(2, 1);
  f.Command3_Click(0);
  ASSERT_TRUE(Run(60000, [&] { return f.StepCells[1] == 5; }));
  f.Label30[0].Click();
  ASSERT_EQ(f.Label28[0].Caption(), "ON");
  ASSERT_EQ(f.SingleCupPosition[0], 3);
  ASSERT_EQ(text::Trim(f.Label30[0].Caption()), "1");
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK"; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1];
  EXPECT_EQ(text::Trim(f.Label30[0].Caption()), "4");
  EXPECT_EQ(f.SingleCupPosition[0], 0);
  EXPECT_NEAR(model_->Delivered(1, 1), 4.0, 0.035);
  EXPECT_NEAR(model_->Delivered(1, 123), 96, 3);   // the water pipe of cup 3
  EXPECT_EQ(HistoryCount(), 1);
}

// A water addition that failed is recorded so that it can be told from a good one: with what
// reached the cup when something did, with the no-water value 9999 when nothing did; in both
// the all-pipes-at-once and the pipe-by-pipe mode (where a pipe step gives up after 240 s: the
// test ages the running step instead of waiting).
TEST_F(Dispensing, AFailedWaterAdditionIsRecordedApartFromAGoodOne) {
  struct Case {
    const char* mode;
    double rate;         // grams per second of the water pipe (normal 20)
    bool nothing;        // nothing reached the cup
  } cases[] = {
      {"0", 0, true},
      {"0", 10, false},
      {"777", 0, true},
      {"777", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + " rate " + std::to_string(c.rate));
    TearDown();
    SetUp();
    Param(84, c.mode);
    model_->noise = 0;
    model_->SetRate(121, c.rate);
    QueueJob("JOB-W", {{"D1", 1, 0.5}}, 5);   // 95 g of water
    PP03& f = OpenScreen();
    Slot(0, 1);
    f.Label28_Click(0);
    f.Command3_Click(0);
    double stepSeen = -1;
    auto finished = [&] {
      auto& phase = PP03shared::S().WaterPhase[0];
      if (phase == 103 && f.WaterStep[0] > 0) {
        if (stepSeen < 0) stepSeen = app().NowMs();
        if (app().NowMs() - stepSeen > 8000) MS(15) -= 240;   // the step has run its 240 s
      }
      return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK";
    };
    ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1];
    ASSERT_EQ(HistoryCount(), 1);
    const records::JobRecord job = QueueRecord(1);
    const double delivered = model_->Delivered(1, 121);
    if (c.nothing) {
      EXPECT_EQ(delivered, 0);
      EXPECT_EQ(job.Status(), "9999.00");
    } else {
      ASSERT_GT(delivered, 0.5);
      ASSERT_LT(delivered, 90);
      EXPECT_NEAR(text::Val(job.Status()), delivered, 0.05) << job.Status();
    }
  }
}

// A water head of two cups ("24": pipes over cups 2 and 4) waters cups 2 and 4, moves by twice
// the cup offset and waters cups 1 and 3 through the same pipes: every cup gets its water once.
TEST_F(Dispensing, ATwoCupWaterHeadGivesEachCupItsWaterOnce) {
  for (const char* mode : {"0", "777"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    TearDown();
    SetUp();
    Param(84, mode);
    Param(28, "24", "");
    model_->noise = 0;
    // Water of cups 1..4: 55, 75, 95, 115 g (bath less 5 g of stock solution).
    QueueJob("JOB-1", {{"D1", 1, 0.5}}, 3, "60");
    QueueJob("JOB-2", {{"D1", 1, 0.5}}, 4, "80");
    QueueJob("JOB-3", {{"D1", 1, 0.5}}, 5, "100");
    QueueJob("JOB-4", {{"D1", 1, 0.5}}, 6, "120");
    PP03& f = OpenScreen();
    for (int box = 0; box < 4; ++box) Slot(box, box + 1);
    f.Label28_Click(0);
    f.Command3_Click(0);
    auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK"; };
    ASSERT_TRUE(Run(900000, finished)) << "step " << f.StepCells[1];
    ASSERT_EQ(HistoryCount(), 4);
    EXPECT_EQ(model_->Delivered(1, 121), 0);
    EXPECT_EQ(model_->Delivered(1, 123), 0);
    EXPECT_NEAR(model_->Delivered(1, 122), 75 + 55, 3);
    EXPECT_NEAR(model_->Delivered(1, 124), 115 + 95, 3);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(QueueRecord(r).Status(), "0000.00") << r;
  }
}

// --- the road's mends -------------------------------------------------------------------------

using dispensing::Shown;

class RoadDispensing : public Dispensing {
 protected:
  // The virtual clock restarted at `h:m:s` of 15 March; the machine was last used a minute
  // before, so no idle purge or stirring comes in between.
  void ClockAt(int h, int m, int s) {
    app_.reset();
    app_ = std::make_unique<forms::HeadlessApp>(text::DateTime{2024, 3, 15, h, m, s, 0});
    const float seconds = static_cast<float>(h * 3600 + m * 60 + s);
    for (int16_t p : {1, 2, 3, 101, 102, 103}) consolefiles::WriteLastUseStamp(p, 15, seconds - 60);
    plsdat::G().LastUse.SetDay(15);
    plsdat::G().LastUse.SetSeconds(seconds - 60);
    int16_t mode = 2, rec = 121;
    plsdat::LastUseStampFile(mode, rec);
  }
};

// A run whose weighing goes on past midnight: the balance service and the step timers count
// across it, the job is dispensed and recorded (before, it hung in "稱重中" and ended with the
// balance's 120-second alarm).
TEST_F(RoadDispensing, RunAcrossMidnightIsDispensedAndRecorded) {
  // A weighing of this job starts just before midnight and is read just after it.
  ClockAt(23, 59, 48);
  QueueJob("JOB-M", {{"D1", 1, 1.0}, {"D2", 2, 0.5}, {"D3", 3, 0.2}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  const double started = text::Timer();
  const double startMs = app().NowMs();
  ASSERT_GT(started, 23 * 3600.0 + 59 * 60) << "the run must start before midnight";
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK"; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1] << " " << f.Label17[14].Caption();
  EXPECT_LT(text::Timer(), started) << "the run must end after midnight";
  // As long as the same run in the day: no balance waits out its alarm time.
  EXPECT_LT(app().NowMs() - startMs, 90000);
  EXPECT_EQ(text::Now().day, 16);
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_NEAR(model_->Delivered(1, 1), 10.0, 0.035);
  for (const auto& m : app().messages()) EXPECT_EQ(m.prompt.find("120"), std::string::npos) << m.prompt;
}

// A queued job naming a dye the console does not know: its tray is refused with a message that
// names the code, the tray stops, and the other tray's job is dispensed.
TEST_F(RoadDispensing, JobWithAnUnknownDyeIsRefusedOnItsTray) {
  QueueJob("JOB-X", {{"D1", 1, 0.5}, {"NODYE", 0, 0.5}}, 5);
  QueueJob("JOB-Y", {{"D2", 2, 0.5}}, 6);
  PP03& f = OpenScreen();
  Slot(0, 1);   // tray 1
  Slot(4, 2);   // tray 2, same balance
  f.Label28_Click(0);
  f.Label28_Click(1);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[1].Caption() == "OK"; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1];
  EXPECT_FALSE(app().Ended());
  EXPECT_TRUE(Shown(app(), "NODYE"));
  EXPECT_TRUE(Shown(app(), "unknown dye"));
  EXPECT_EQ(f.Label28[0].Caption(), "OFF");
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_NEAR(model_->Delivered(1, 2), 5.0, 0.035);
  EXPECT_NEAR(model_->Delivered(1, 1), 0, 1e-9);
}

// Closing the screen while a tray runs is refused with a message; once the run is over End
// closes it, and the screen opened again offers Start.
TEST_F(RoadDispensing, ClosingMidRunIsRefusedAndEndThenReopenGivesStartBack) {
  QueueJob("JOB-C", {{"D1", 1, 0.5}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  ASSERT_FALSE(f.Command3[0].Enabled());
  ASSERT_TRUE(Run(100000, [&] { return f.StepCells[1] > 7; }));
  f.UserClose();
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(Shown(app(), "END"));
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK"; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1];
  EXPECT_EQ(HistoryCount(), 1);
  ASSERT_TRUE(f.Command3[1].Enabled());
  f.Command3_Click(1);
  EXPECT_FALSE(f.Loaded());
  f.Show();
  EXPECT_TRUE(f.Command3[0].Enabled());
  EXPECT_TRUE(f.Command3[1].Enabled());
}

// Enter in a slot box moves to the next box; from the last box of trays 1 to 6 to the
// recipe-entry button; arrow up goes back.
TEST_F(RoadDispensing, EnterInASlotBoxMovesOn) {
  PP03& f = OpenScreen();
  f.Text1[0].SetFocus();
  f.Text1[0].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(f.Text1[1].HasFocus());
  f.Text1[1].PressKey(forms::vbKeyUp);
  EXPECT_TRUE(f.Text1[0].HasFocus());
  f.Text1[23].SetFocus();
  f.Text1[23].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(f.Command3[4].HasFocus());
}

// A finished job whose history cannot be written (the history folder is read-only): a message
// says so and the tray does not turn "OK".
TEST_F(RoadDispensing, JobThatCannotBeRecordedIsShownAndItsTrayIsNotOk) {
  QueueJob("JOB-R", {{"D1", 1, 0.5}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  // The empty history set must exist before its folder turns read-only.
  const std::filesystem::path history = files::Map(plsdat::kHistoryFolder);
  ASSERT_FALSE(history.empty());
  const std::string found = readonly::Run(history, [&] {
    readonly::Findings r;
    f.Command3_Click(0);
    auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1]; };
    r.Check(Run(400000, finished), "the run did not finish");
    r.Check(f.Label28[0].Caption() == "???", "the tray shows " + f.Label28[0].Caption());
    r.Check(Shown(app(), "history not written"), "no message names the failed history");
    r.Check(HistoryCount() <= 0, "a history record was written");
    return r.text;
  });
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");
}

// The same road on a line paced at its real speed (19200 baud 7E1: a status read of the cycle
// takes about 60 ms of wire time, past the 30 ms tick): the job is dispensed within its
// tolerance and recorded, and no exchange of the whole run needs a second attempt.
class PacedDispensing : public Dispensing {
 protected:
  PacedDispensing() { pacedLine_ = true; }
};

TEST_F(PacedDispensing, AJobIsDispensedOnAPacedLineWithoutATimeOut) {
  const std::vector<Dye> job = {{"D1", 1, 1.0}, {"D2", 2, 0.5}};
  QueueJob("JOB-A", job, 5);
  PP03& f = OpenScreen();
  ASSERT_GT(sim_->CharSecondsOfLine(), 0);
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1]; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1];
  EXPECT_EQ(f.Label28[0].Caption(), "OK");
  EXPECT_EQ(T().PlcRetryCount, 0);
  std::string name = "2403";
  int16_t mode = 0;
  int32_t count = 0;
  plsdat::DispenseHistoryFile(mode, count, name);
  EXPECT_EQ(count, 1);
  for (const Dye& d : job) EXPECT_NEAR(model_->Delivered(1, d.bottle), d.percent * 10, 0.035) << d.code;
}

// --- jobs that cannot be dispensed, cut short or recorded with nothing ------------------------

namespace {

std::string Reserved(const records::JobRecord& j) {
  return j.Text(records::JobRecord::kReserved, records::JobRecord::kReservedW);
}

}  // namespace

// A bottle that gives a fifth of what its calibration says reaches the drip limit on its 20 g
// line: the line keeps the grams weighed into the cup (the drip asked for at the limit is not
// sent), the job is marked not finished on the screen, in its queue record and its history
// record, its error counts the short line, and it is never offered to a fill again.
TEST_F(RoadDispensing, ALineCutShortAtTheDripLimitKeepsWhatWasWeighed) {
  model_->noise = 0;
  model_->SetRate(1, 0.1);
  QueueJob("JOB-L", {{"D1", 1, 2.0}, {"D2", 2, 0.5}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  ASSERT_EQ(T().QueueSlotRecords[0], 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "???"; };
  ASSERT_TRUE(Run(600000, finished)) << "step " << f.StepCells[1] << " " << f.Label28[0].Caption();
  ASSERT_EQ(HistoryCount(), 1);
  ReadDispenseHistory(1);
  const auto hist = plsdat::G().History;
  const auto weights = plsdat::G().HistoryWeights;
  const double cut = model_->Delivered(1, 1);
  ASSERT_GT(cut, 1.0);
  ASSERT_LT(cut, 19.0);
  EXPECT_NEAR(weights.Weighed(1) / 100.0, cut, 0.03);
  EXPECT_EQ(weights.Target(1), 2000);
  EXPECT_NEAR(weights.Weighed(2) / 100.0, model_->Delivered(1, 2), 0.03);
  const records::JobRecord job = QueueRecord(1);
  EXPECT_NEAR(text::Val(job.ActualAmount(1)), 2.0 * weights.Weighed(1) / 2000.0, 0.0005);
  EXPECT_EQ(Reserved(job), plsdat::kUnfinishedMark);
  EXPECT_EQ(hist.Text(records::DispenseHistoryRecord::kReserved, records::DispenseHistoryRecord::kReservedW),
            plsdat::kUnfinishedMark);
  EXPECT_EQ(text::Trim(job.ResultText()), "24031");
  EXPECT_TRUE(Shown(app(), "not finished"));
  EXPECT_TRUE(Shown(app(), "JOB-L"));
  // The queue list's error column: the short line is far off.
  f.Label1_Click(0);
  EXPECT_GT(text::Val(f.Label20[0].Caption()), 50) << f.Label20[0].Caption();
  // Offered again? The tray is cleared and filled from the queue: the job stays out.
  f.Label28_Click(0);
  f.Label27_Click(0);
  EXPECT_EQ(f.Text1[0].Text(), "");
  EXPECT_EQ(T().QueueSlotRecords[0], 0);
}

// A one-line job whose bottle is dry is given up at the drip limit with nothing weighed: it is
// recorded once (all amounts 0, not finished), a fill passes it by, and the compaction hands it
// back to the file it came from instead of keeping it for good.
TEST_F(RoadDispensing, AJobGivenUpWithNothingWeighedIsRecordedOnceAndHandedBack) {
  model_->SetDry(1, true);
  QueueJob("JOB-D", {{"D1", 1, 0.5}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "???"; };
  ASSERT_TRUE(Run(600000, finished)) << "step " << f.StepCells[1];
  EXPECT_EQ(HistoryCount(), 1);
  const records::JobRecord job = QueueRecord(1);
  EXPECT_EQ(job.ActualAmount(1), "0000.00000");
  EXPECT_EQ(Reserved(job), plsdat::kUnfinishedMark);
  for (int round = 0; round < 2; ++round) {
    f.Label28_Click(0);
    f.Label27_Click(0);
    EXPECT_EQ(f.Text1[0].Text(), "") << round;
    EXPECT_EQ(f.Label28[0].Caption(), "OFF") << round;
  }
  int16_t m0 = 0, sel = 2;
  int32_t r0 = 0;
  plsdat::JobQueueFile(m0, r0, sel);
  int16_t mc = 0, s0 = 0;
  int32_t count = 0;
  plsdat::JobQueueFile(mc, count, s0);
  EXPECT_EQ(count, 0);
  std::string store;
  files::ReadAll(kStore, store);
  ASSERT_GE(store.size(), 5u * 872);
  records::JobRecord back;
  std::copy_n(reinterpret_cast<const uint8_t*>(store.data()) + 4 * 872, 872, back.data());
  EXPECT_EQ(text::Trim(back.JobCode()), "JOB-D");
  EXPECT_EQ(Reserved(back), plsdat::kUnfinishedMark);
}

// What the machine cannot dispense is refused in words when the job is set in a box or a tray
// is filled, naming the lines; a job whose lines lie within the dose tolerance has nothing left
// to dose and is taken, as is one with a line it can dispense.
TEST_F(RoadDispensing, AJobTheMachineCannotDispenseIsRefusedNamingItsLines) {
  struct Case {
    const char* code;
    std::vector<Dye> dyes;
    const char* told;   // nullptr: taken
    const char* line;
  } cases[] = {
      {"TINY", {{"D1", 1, 0.001}, {"D2", 2, 0.002}}, nullptr, nullptr},
      {"HUGE", {{"D1", 1, 0.5}, {"D3", 3, 15.0}}, "more than the machine delivers", "D3 150.000 g"},
      {"MIXED", {{"D1", 1, 0.001}, {"D2", 2, 0.5}}, nullptr, nullptr},
  };
  int n = 0;
  for (const auto& c : cases) QueueJob(c.code, c.dyes, ++n);
  PP03& f = OpenScreen();
  for (int r = 1; r <= n; ++r) {
    const auto& c = cases[r - 1];
    const size_t before = app().messages().size();
    Slot(0, r);
    if (c.told == nullptr) {
      EXPECT_EQ(T().QueueSlotRecords[0], r) << c.code;
      EXPECT_EQ(app().messages().size(), before) << c.code;
      f.Label24_Click(0);
      continue;
    }
    EXPECT_EQ(T().QueueSlotRecords[0], 0) << c.code;
    EXPECT_EQ(f.Text1[0].Text(), "") << c.code;
    ASSERT_EQ(app().messages().size(), before + 1) << c.code;
    const std::string said = app().messages().back().prompt;
    EXPECT_NE(said.find(c.told), std::string::npos) << said;
    EXPECT_NE(said.find(c.code), std::string::npos) << said;
    EXPECT_NE(said.find(c.line), std::string::npos) << said;
  }
  // A fill takes only the jobs it can dispense.
  f.Label27_Click(0);
  EXPECT_EQ(T().QueueSlotRecords[0], 1);
  EXPECT_EQ(T().QueueSlotRecords[1], 3);
  for (int k = 2; k < 4; ++k) EXPECT_EQ(T().QueueSlotRecords[k], 0) << k;
}

// A job whose every line lies within its dose tolerance (here one line of 0.01 g, the
// tolerance 0.025 g) has each line done as it stands: it goes through the tray, is recorded as
// dispensed with nothing weighed and is handed back at the compaction, not refused at each fill.
TEST_F(RoadDispensing, AJobWhoseLinesAreWithinTheirToleranceIsRecordedAndHandedBack) {
  QueueJob("TINY-1", {{"D1", 1, 0.001}}, 5);
  PP03& f = OpenScreen();
  f.Label27_Click(0);
  ASSERT_EQ(T().QueueSlotRecords[0], 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK"; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1] << " tray " << f.Label28[0].Caption();
  EXPECT_FALSE(Shown(app(), "nothing to dispense"));
  ASSERT_EQ(HistoryCount(), 1);
  EXPECT_EQ(text::Trim(QueueRecord(1).ResultText()), "24031");
  EXPECT_EQ(text::Val(QueueRecord(1).ActualAmount(1)), 0);
  EXPECT_EQ(model_->Delivered(1, 1), 0);
  // Handed back: the compaction takes it out of the queue into its store slot.
  int16_t m0 = 0, sel = 2;
  int32_t r0 = 0;
  plsdat::JobQueueFile(m0, r0, sel);
  std::string store;
  files::ReadAll(kStore, store);
  ASSERT_GE(store.size(), 5u * 872);
  records::JobRecord back;
  std::copy_n(reinterpret_cast<const uint8_t*>(store.data()) + 4 * 872, 872, back.data());
  EXPECT_EQ(text::Trim(back.JobCode()), "TINY-1");
  EXPECT_EQ(text::Trim(QueueRecord(1).JobCode()), "");
  // The next fill finds nothing to offer.
  f.Label27_Click(0);
  EXPECT_EQ(T().QueueSlotRecords[0], 0);
}

// The keep of a recording that cannot be written (its file blocked by a folder of the same
// name) stops the recording: neither the history nor the queue record is written without it, the
// operator is told, and both are written once the keep stands on the disk.
TEST_F(RoadDispensing, AKeepThatFailsStopsTheRecordingUntilItIsKept) {
  QueueJob("JOB-K", {{"D1", 1, 0.5}}, 5);
  const std::filesystem::path blocked = files::Map(plsdat::kPendingRecordFile);
  std::filesystem::remove(blocked);
  std::filesystem::create_directories(blocked);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "???"; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1] << " tray " << f.Label28[0].Caption();
  EXPECT_TRUE(Shown(app(), "recording not kept on the disk"));
  Run(5000, [] { return false; });
  EXPECT_LE(HistoryCount(), 0);
  EXPECT_EQ(text::Trim(QueueRecord(1).ResultText()), "");
  EXPECT_NE(f.FaultLabel.Caption().find("recordings not kept on the disk"), std::string::npos) << f.FaultLabel.Caption();
  // Not offered again meanwhile: a fill of the balance's other tray leaves it out.
  f.Label27_Click(1);
  EXPECT_EQ(T().QueueSlotRecords[4], 0);
  // The keep can be written again: then the history and the queue record follow.
  std::filesystem::remove(blocked);
  ASSERT_TRUE(Run(10000, [&] { return HistoryCount() == 1; }));
  Run(3000, [] { return false; });
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_EQ(text::Trim(QueueRecord(1).ResultText()), "24031");
  EXPECT_NEAR(text::Val(QueueRecord(1).ActualAmount(1)), 0.5, 0.01);
  EXPECT_EQ(f.Label28[0].Caption(), "OK");
}

// A history that cannot be written (its file is blocked by a folder of the same name): the job
// is kept with its history set, stays out of fills and compactions, and is written once the
// history can be, also by a console started again; then it goes back to its file.
TEST_F(RoadDispensing, AFailedHistoryWriteIsKeptAndWrittenWhenItCanBe) {
  QueueJob("JOB-H", {{"D1", 1, 0.5}}, 5);
  const std::filesystem::path blocked = files::Map(std::string(plsdat::kHistoryFolder) + "A2403.dat");
  std::filesystem::create_directories(blocked);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "???"; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1];
  EXPECT_TRUE(Shown(app(), "history not written"));
  EXPECT_EQ(text::Trim(QueueRecord(1).ResultText()), "");
  EXPECT_NEAR(text::Val(QueueRecord(1).ActualAmount(1)), 0.5, 0.01);
  ASSERT_TRUE(files::Exists(plsdat::kPendingRecordFile));
  // Compacted meanwhile: the job stays, nothing goes back without its history.
  int16_t m0 = 0, sel = 2;
  int32_t r0 = 0;
  plsdat::JobQueueFile(m0, r0, sel);
  std::string store;
  files::ReadAll(kStore, store);
  records::JobRecord back;
  std::copy_n(reinterpret_cast<const uint8_t*>(store.data()) + 4 * 872, 872, back.data());
  EXPECT_EQ(text::Trim(back.JobCode()), "");
  EXPECT_EQ(text::Trim(QueueRecord(1).JobCode()), "JOB-H");
  // A console started again finds the kept recording in its file.
  plsdat::G().PendingRecords.clear();
  plsdat::G().PendingRecordsLoaded = false;
  Run(5000, [] { return false; });
  EXPECT_LE(HistoryCount(), 0);
  std::filesystem::remove(blocked);
  ASSERT_TRUE(Run(10000, [&] { return HistoryCount() == 1; }));
  Run(3000, [] { return false; });
  EXPECT_TRUE(Shown(app(), "history written now"));
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_EQ(text::Trim(QueueRecord(1).ResultText()), "24031");
  // The kept file holds no recording any more (its room stays for the next one).
  plsdat::G().PendingRecords.clear();
  plsdat::G().PendingRecordsLoaded = false;
  plsdat::LoadPendingRecords();
  EXPECT_TRUE(plsdat::G().PendingRecords.empty());
  plsdat::JobQueueFile(m0, r0, sel);
  files::ReadAll(kStore, store);
  std::copy_n(reinterpret_cast<const uint8_t*>(store.data()) + 4 * 872, 872, back.data());
  EXPECT_EQ(text::Trim(back.JobCode()), "JOB-H");
}

// The card printer's note of cards it could not write is told on the dispensing screen, once.
TEST_F(RoadDispensing, CardsThePrinterCouldNotWriteAreTold) {
  PP03& f = OpenScreen();
  (void)f;
  ASSERT_TRUE(files::AppendBytes(tres::kMissingCardsFile, "2403\t0000011000014\tthe disk is full\r\n2403\t2000037000041\tthe disk is full\r\n"));
  Run(3000, [] { return false; });
  size_t told = 0;
  for (const auto& m : app().messages())
    if (m.prompt.find("cards missing") != std::string::npos) {
      ++told;
      EXPECT_NE(m.prompt.find("2403 11-14"), std::string::npos) << m.prompt;
      EXPECT_NE(m.prompt.find("2403 37, 41"), std::string::npos) << m.prompt;
    }
  EXPECT_EQ(told, 1u);
  EXPECT_FALSE(files::Exists(tres::kMissingCardsFile));
}

// A cup left on the balance (the console started again mid-run) is tared with; when the
// operator takes it off while the balance waits for its cups, the balance tares again, and the
// fresh cup put on then counts: the run goes on instead of waiting for a cup for good.
TEST_F(Dispensing, ACupTakenOffWhileWaitingForCupsIsTaredAgain) {
  QueueJob("JOB-O", {{"D1", 1, 0.5}}, 5);
  model_->Add(1, 45);   // the old cup, with what it had received
  cupOn_[1] = true;
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  ASSERT_TRUE(Run(100000, [&] { return f.StepCells[1] == 15; })) << "step " << f.StepCells[1];
  model_->SetWeight(1, 0);
  for (int i = 0; i < 30; ++i) {
    bal1_->Feed(Line(model_->Weight(1)));
    bal2_->Feed(Line(model_->Weight(2)));
    app().Advance(100);
  }
  cupOn_[1] = false;
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK"; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1];
  EXPECT_NEAR(model_->Delivered(1, 1), 5.0, 0.035);
  EXPECT_EQ(HistoryCount(), 1);
}

// A valve whose time runs on from before a restart (the controller closes it on its own timer)
// drips into the cup once the carriage stands at its bottle, before the line's first drip: the
// grams count for the line, only the rest is dripped, and the history holds what the cup got,
// also when the left-over drip alone gives more than the line asked for.
TEST_F(Dispensing, GramsALeftOverDripGivesAtTheBottleCountForTheLine) {
  struct Case {
    double leftOverSeconds;   // at 0.5 g/s, from the time the carriage sets off
    bool moreThanAsked;       // the left-over drip alone gives more than the line's 5 g
  };
  for (const Case c : {Case{6, false}, Case{16, true}}) {
    SCOPED_TRACE(c.leftOverSeconds);
    TearDown();
    SetUp();
    model_->noise = 0;
    QueueJob("LEFT-1", {{"D2", 2, 0.5}}, 5);   // 5 g of bottle 2
    PP03& f = OpenScreen();
    Slot(0, 1);
    f.Label28_Click(0);
    f.Command3_Click(0);
    // The valve opens as the carriage sets off for the bottle.
    ASSERT_TRUE(Run(60000, [&] { return f.StepCells[1] >= 22 && f.StepCells[1] < 26; }));
    sim_->OpenValve(2, c.leftOverSeconds);
    auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1]; };
    ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1];
    if (c.moreThanAsked) {
      EXPECT_GT(model_->Delivered(1, 2), 5.5);
    } else {
      EXPECT_NEAR(model_->Delivered(1, 2), 5.0, 0.04);
    }
    ASSERT_EQ(HistoryCount(), 1);
    ReadDispenseHistory(1);
    EXPECT_NEAR(plsdat::G().HistoryWeights.Weighed(1) / 100.0, model_->Delivered(1, 2), 0.03);
  }
}

// The start data's drip calibration on the machine it is prepared for (drip valves that give
// the standard drip bottle's amounts): a recipe of big and small lines is dispensed within the
// dose tolerance, every line's first drip gives less than the line asks for, and no drip comes
// near the 120 s valve limit.
TEST_F(Dispensing, ThePreparedCalibrationDosesBigAndSmallLinesWithinTheirTolerance) {
  ASSERT_TRUE(files::ReplaceAtomic(plsdat::kDripCalibrationFile, prepare::DripCalibrationBytes()));
  model_->standardBottle = true;
  // Grams: 165, 108.84 and 26.16 on balance 1; 0.48, 0.33 and 0.04 on balance 2.
  const std::vector<Dye> big = {{"D1", 1, 16.5}, {"D2", 2, 10.884}, {"D3", 3, 2.616}};
  const std::vector<Dye> small = {{"E1", 101, 0.048}, {"E2", 102, 0.033}, {"E3", 103, 0.004}};
  QueueJob("BIG-1", big, 5, "400");
  QueueJob("SMALL-1", small, 6);
  PP03& f = OpenScreen();
  Slot(0, 1);
  Slot(12, 2);
  f.Label28_Click(0);
  f.Label28_Click(3);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && f.StepCells[21] == 5 && !cupOn_[1] && !cupOn_[2]; };
  ASSERT_TRUE(Run(900000, finished)) << "steps " << f.StepCells[1] << " " << f.StepCells[21];
  EXPECT_EQ(f.Label28[0].Caption(), "OK");
  EXPECT_EQ(f.Label28[3].Caption(), "OK");
  for (const auto* dyes : {&big, &small})
    for (const Dye& d : *dyes) {
      const int balance = d.bottle > 100 ? 2 : 1;
      const double target = d.percent * 10;
      EXPECT_NEAR(model_->Delivered(balance, d.bottle), target, 0.035) << d.code << " asked " << target;
      double first = -1;
      for (const auto& o : sim_->ValveOpenings()) {
        if (o.valve != d.bottle) continue;
        if (first < 0) first = o.seconds;
        EXPECT_LT(o.seconds, 60) << d.code;
      }
      ASSERT_GT(first, 0) << d.code;
      EXPECT_LE(controllersim::DispenseModel::StandardBottleGrams(first), target) << d.code << " first drip " << first << " s";
    }
  EXPECT_EQ(HistoryCount(), 2);
}

// A balance line lost during a run is told on the dispensing screen, which covers the main
// screen, in the main screen's words and in red; the words go when the line is back.
TEST_F(Dispensing, ALostLineIsToldOnTheDispensingScreenUntilItIsBack) {
  QueueJob("LINE-1", {{"D1", 1, 2.0}, {"D2", 2, 1.0}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  ASSERT_TRUE(Run(60000, [&] { return f.StepCells[1] >= 20; }));
  EXPECT_EQ(f.LineLabel.Caption(), "");
  bal1_->gone = true;
  const std::string lost = PP01::BalanceLostText(2);
  ASSERT_TRUE(Run(400, [&] { return f.LineLabel.Caption() == lost; })) << "told as \"" << f.LineLabel.Caption() << "\"";
  EXPECT_EQ(f.LineLabel.BackColor(), forms::QBColor(12));
  EXPECT_TRUE(f.LineLabel.Visible());
  Run(3000, [] { return false; });
  EXPECT_EQ(f.LineLabel.Caption(), lost);
  bal1_->gone = false;
  // The serial layer tries a lost device again once a second of the wall clock.
  ASSERT_TRUE(Run(8000, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return f.LineLabel.Caption().empty();
  })) << "still told as \"" << f.LineLabel.Caption() << "\"";
  EXPECT_EQ(f.LineLabel.BackColor(), forms::QBColor(8));
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1]; };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1];
  EXPECT_EQ(HistoryCount(), 1);
}

// Lines bigger than the longest valve time gives (120 s at 0.5 g/s: 60 g): a drip is asked for
// no more than that time gives, and the line is dispensed within its tolerance instead of the
// next drip being sized as if the bottle had given too little (108.84 g became 120 g, 165 g 180 g).
TEST_F(Dispensing, LinesBeyondTheLongestValveTimeAreDispensedWithinTheirTolerance) {
  Param(32, "300", "-1");   // the prepared machine's drip limit
  const std::vector<Dye> big = {{"D1", 1, 10.884}, {"D2", 2, 16.5}};
  QueueJob("BIG-2", big, 5, "400");
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1]; };
  ASSERT_TRUE(Run(1500000, finished)) << "step " << f.StepCells[1];
  EXPECT_EQ(f.Label28[0].Caption(), "OK");
  for (const Dye& d : big) EXPECT_NEAR(model_->Delivered(1, d.bottle), d.percent * 10, 0.035) << d.code;
  for (const auto& o : sim_->ValveOpenings()) {
    if (o.valve <= 2) {
      EXPECT_LE(o.seconds, UUPPA::kLongestDrip);
    }
  }
  EXPECT_EQ(HistoryCount(), 1);
}

// The balance loses the cup's weight in the middle of a small line (a balance started again
// without it, as the simulated controller's hosted balances are on a restart): no drip is sized
// from that reading, which would make the line seem to lack more than its whole target (0.48 g
// became 163.91 g). The job is recorded as not finished, and the operator told in words.
TEST_F(Dispensing, AReadingFallenBelowTheTareSizesNoDrip) {
  QueueJob("FALL-1", {{"D1", 1, 0.048}}, 5);   // 0.48 g
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  ASSERT_TRUE(Run(120000, [&] { return f.StepCells[1] == 28; })) << "step " << f.StepCells[1];
  ASSERT_TRUE(Run(20000, [&] { return DCT(4) == 0; }));
  const double cup = model_->Weight(1);
  model_->SetWeight(1, 0);   // the balance reads zero with the cup and its first drip on it
  ASSERT_TRUE(Run(400000, [&] { return f.StepCells[1] == 41; })) << "step " << f.StepCells[1];
  model_->SetWeight(1, -cup);   // the operator takes the cup off
  cupOn_[1] = false;
  ASSERT_TRUE(Run(60000, [&] { return f.StepCells[1] == 5; })) << "step " << f.StepCells[1];
  EXPECT_LE(model_->Delivered(1, 1), 0.48 + 0.025);
  for (const auto& o : sim_->ValveOpenings()) {
    if (o.valve == 1) {
      EXPECT_LT(o.seconds, 0.48 / 0.5) << "a drip of " << o.seconds << " s for a 0.48 g line";
    }
  }
  EXPECT_TRUE(Shown(app(), "reads")) << "the fallen reading told";
  EXPECT_TRUE(Shown(app(), "FALL-1"));
  ASSERT_EQ(HistoryCount(), 1);
  ReadDispenseHistory(1);
  EXPECT_EQ(plsdat::G().History.Text(records::DispenseHistoryRecord::kReserved, 6), plsdat::kUnfinishedMark);
}

// A card printer that cannot be started holds no machine: the box, one per failure run, waits
// for OK while the cycle goes on and the next tray is dispensed; the words stay in the status
// line, the start is made again on its schedule, and the first start that works hands over
// every card not handed over and clears the words.
TEST_F(Dispensing, AFailingCardPrinterStartLeavesTheCycleRunningAndIsToldOnce) {
  bool failing = true;
  int tries = 0;
  launch::SetRecorder([&](const launch::Start& s) {
    ++tries;
    if (failing) return false;
    starts_.push_back(s);
    return true;
  });
  PP03& f = TwoTraysStarted();
  bool secondTrayUnderTheBox = false;
  std::string wordsUnderTheBox, promptOfTheBox;
  app().AnswerNextWith([&](const forms::Message& m) {
    const size_t requests = sim_->Requests().size();
    promptOfTheBox = m.prompt;
    secondTrayUnderTheBox = Run(400000, [&] { return f.Label28[1].Caption() == "OK"; });
    EXPECT_GT(sim_->Requests().size(), requests);
    wordsUnderTheBox = f.FaultLabel.Caption();
    return forms::vbOK;
  });
  f.Command3_Click(0);
  auto finished = [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[1].Caption() == "OK"; };
  ASSERT_TRUE(Run(800000, finished)) << "step " << f.StepCells[1];
  EXPECT_TRUE(secondTrayUnderTheBox);
  EXPECT_EQ(HistoryCount(), 2);
  EXPECT_NE(promptOfTheBox.find("0000001000001"), std::string::npos) << promptOfTheBox;
  // Tried again at the second tray's end: its words name both cards.
  EXPECT_NE(wordsUnderTheBox.find("0000001000002"), std::string::npos) << wordsUnderTheBox;
  // Tried again on its schedule while failing, told in one box.
  Run(12000, [] { return false; });
  EXPECT_GE(tries, 3);
  int boxes = 0;
  for (const auto& m : app().messages()) boxes += m.prompt.find("tried again") != std::string::npos;
  EXPECT_EQ(boxes, 1);
  EXPECT_NE(f.FaultLabel.Caption().find("0000001000002"), std::string::npos) << f.FaultLabel.Caption();
  EXPECT_EQ(f.FaultLabel.BackColor(), forms::QBColor(12));
  EXPECT_EQ(T().CardPrintState[1], 0);
  // The printer can be started again: both cards go over in one start, the words are cleared.
  failing = false;
  Run(8000, [&] { return !starts_.empty(); });
  EXPECT_EQ(CardArguments(starts_), (std::vector<std::string>{"0000001000002"}));
  EXPECT_EQ(T().CardPrintState[1], 2);
  Run(200, [] { return false; });
  EXPECT_EQ(f.FaultLabel.Caption(), "");
  // A later failure is a new run: told again, here by the End button, after the run. Its card
  // stays for the next start.
  failing = true;
  std::string name = "2403";
  int16_t mode = 2;
  int32_t rec = 0;
  plsdat::G().History = records::DispenseHistoryRecord{};
  plsdat::DispenseHistoryFile(mode, rec, name);
  ASSERT_EQ(rec, 3);
  f.Command3_Click(1);
  boxes = 0;
  for (const auto& m : app().messages()) boxes += m.prompt.find("tried again") != std::string::npos;
  EXPECT_EQ(boxes, 2);
  EXPECT_TRUE(Shown(app(), "0000003000003"));
  EXPECT_EQ(T().CardPrintState[1], 2);
  // The dispensing screen is closed: the main screen's status line keeps the words.
  app().Advance(500);
  EXPECT_NE(form_->LineLabel.Caption().find("0000003000003"), std::string::npos) << form_->LineLabel.Caption();
  EXPECT_EQ(form_->LineLabel.BackColor(), forms::QBColor(12));
}

// A handed-over count that cannot be noted beside the history is told in the status line while
// the cycle goes on, not in a box inside it; the card itself was handed over.
TEST_F(Dispensing, ACountNotNotedBesideTheHistoryIsToldInTheStatusLine) {
  std::filesystem::create_directories(files::Map(std::string(plsdat::kHistoryFolder) + "cards.txt"));
  QueueJob("JOB-1", {{"D1", 1, 0.2}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  ASSERT_TRUE(Run(400000, [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK"; }));
  Run(200, [] { return false; });
  EXPECT_EQ(CardArguments(starts_), (std::vector<std::string>{"0000001000001"}));
  EXPECT_TRUE(app().messages().empty()) << app().messages().front().prompt;
  EXPECT_NE(f.FaultLabel.Caption().find("not noted in"), std::string::npos) << f.FaultLabel.Caption();
}

// The last drops of a line's drip still fall when it has been weighed (here its valve runs on
// for a second while the carriage starts for the next bottle): they are that line's, and the
// small line dispensed next is weighed from its own tare, not given them as if they were its own.
TEST_F(Dispensing, LateDropsOfALineAreNotWeighedIntoTheNextLine) {
  model_->noise = 0;
  QueueJob("JOB-T", {{"D1", 1, 0.02}, {"D2", 2, 0.5}}, 5);   // 0.20 g of D1, 5 g of D2 (dispensed first)
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  bool tail = false;
  double weighed2 = 0, weighed1 = 0;
  auto finished = [&] {
    if (!tail && f.LineWeighed[2] > 0) {
      tail = true;
      model_->SetRate(2, 10);
      sim_->OpenValve(2, 1.0);
    }
    if (f.LineWeighed[1] > 0) weighed1 = f.LineWeighed[1];
    if (f.LineWeighed[2] > 0) weighed2 = f.LineWeighed[2];
    return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "OK";
  };
  ASSERT_TRUE(Run(400000, finished)) << "step " << f.StepCells[1];
  ASSERT_TRUE(tail);
  ASSERT_GT(model_->Delivered(1, 2) - 5.0, 0.3) << "no late drops reached the cup";
  // Each line holds what its bottle gave.
  EXPECT_NEAR(weighed1, model_->Delivered(1, 1), 0.03);
  EXPECT_NEAR(weighed1, 0.2, 0.035);
  EXPECT_NEAR(weighed2, model_->Delivered(1, 2), 0.03);
  ReadDispenseHistory(1);
  EXPECT_NEAR(plsdat::G().HistoryWeights.Weighed(1) / 100.0, model_->Delivered(1, 1), 0.03);
  EXPECT_NEAR(plsdat::G().HistoryWeights.Weighed(2) / 100.0, model_->Delivered(1, 2), 0.03);
}

// The console is killed while a drip runs into the cup of a tray (the controller's timer lets
// the valve run on); the cup stays on the balance. The console started again waits for the
// valve, counts the cup from the balance and records the job as not finished with what went
// into it, drip in flight included, instead of showing its own grams and offering it again.
TEST_F(Dispensing, ACupLeftOnTheBalanceByAKillIsCountedFromTheBalanceAndRecorded) {
  model_->noise = 0;
  QueueJob("JOB-M", {{"D1", 1, 0.5}}, 5);   // 5 g: a first drip of 3.5 g, seconds of valve time
  PP03* f = &OpenScreen();
  Slot(0, 1);
  f->Label28_Click(0);
  f->Command3_Click(0);
  ASSERT_TRUE(Run(400000, [&] { return sim_->ValveSecondsLeft(1) > 2; })) << "step " << f->StepCells[1];
  const double atKill = model_->Delivered(1, 1);
  KillConsole();
  ASSERT_TRUE(cupOn_[1]);
  f = &OpenScreen();
  EXPECT_TRUE(Shown(app(), "stopped while a tray"));
  ASSERT_TRUE(Run(60000, [&] { return Shown(app(), "counted from the balance:"); }));
  const double delivered = model_->Delivered(1, 1);
  // The valve ran on after the kill (until the restart's homing took the cup from under it).
  EXPECT_GT(delivered, atKill + 0.1);
  ASSERT_EQ(HistoryCount(), 1);
  ReadDispenseHistory(1);
  EXPECT_NEAR(plsdat::G().HistoryWeights.Weighed(1) / 100.0, delivered, 0.03) << "the drip in flight is in the record";
  EXPECT_EQ(text::Trim(plsdat::G().History.Text(records::DispenseHistoryRecord::kReserved, 6)), text::Trim(plsdat::kUnfinishedMark));
  EXPECT_EQ(text::Trim(QueueRecord(1).ResultText()), "24031");
  // Not offered again into a new cup.
  f->Label27_Click(1);
  EXPECT_EQ(T().QueueSlotRecords[4], 0);
}

// The dispensing window opened after a stop mid-tray shows the tray's box while its status
// lines already hold long words (a valve left open, cards not printed): once the box is closed
// the window is laid out as it is without those words, no wider and with nothing moved.
TEST_F(Dispensing, WordsInTheStatusLinesWhenTheWindowIsLaidOutDoNotMoveIt) {
  PP03* f = &OpenScreen();
  const int width = f->Width(), height = f->Height();
  const int left = f->Label28[0].Left(), balance2 = f->Label19[7].Left();
  pp03_.reset();
  PP03shared::S().CardWords = "卡片未產生 (cards missing): 2403 1-20 (the card printer ended with status 1); 2403 21-40 "
                              "(the card printer ended with status 1); 2403 41-60 (the card printer ended with status 1)"
                              "  (handed to the card printer again)";
  ASSERT_TRUE(files::ReplaceAtomic("c:\\veskexe\\dat\\ontray.txt", "balance 1, tray 1: LR-101 (0.00 of 7.11 g, not recorded)\n"));
  pp03_ = std::make_unique<PP03>();
  f = pp03_.get();
  f->Show();
  EXPECT_TRUE(Shown(app(), "stopped while a tray"));
  EXPECT_NE(f->FaultLabel.Caption().find("cards missing"), std::string::npos) << f->FaultLabel.Caption();
  EXPECT_EQ(f->Width(), width);
  EXPECT_EQ(f->Height(), height);
  EXPECT_EQ(f->Label28[0].Left(), left);
  EXPECT_EQ(f->Label19[7].Left(), balance2);
}

// The printer's note of the cards it wrote is given up only once the console's own note of the
// starts still owed stands on the disk: a note that cannot be written keeps both, and is
// written on a later round; a console stopped between them hands no printed card over again.
TEST_F(Dispensing, ThePrintersNoteStaysUntilTheStartsOwedAreNoted) {
  PP03& f = OpenScreen();
  auto& sh = PP03shared::S();
  const std::string month = text::Yymm(text::Now());
  const std::string note = std::string(plsdat::kHistoryFolder) + "cards.txt";
  sh.CardStarts.push_back({month, "0000001000002", nullptr, ""});
  ASSERT_TRUE(files::ReplaceAtomic(note, month + " 0\n" + month + " 0000001000002\n"));
  ASSERT_TRUE(files::ReplaceAtomic(tres::kPrintedCardsFile, month + "\t0000001000002\r\n"));
  {
    // The disk is full: the note cannot be written.
    files::testing::FullDisk full(4);
    ASSERT_TRUE(full.ok());
    f.FollowCardStarts();
  }
  EXPECT_TRUE(sh.CardStarts.empty()) << "the printed start is still owed";
  std::string kept;
  ASSERT_TRUE(files::ReadAll(note, kept));
  EXPECT_NE(kept.find("0000001000002"), std::string::npos) << kept;
  EXPECT_TRUE(files::Exists(tres::kPrintedCardsFile)) << "the printer's note went before the console's note stood";
  // Room again: the next round writes the note, then lets the printer's go.
  f.FollowCardStarts();
  ASSERT_TRUE(files::ReadAll(note, kept));
  EXPECT_EQ(kept, month + " 0\n");
  EXPECT_FALSE(files::Exists(tres::kPrintedCardsFile));
}

// A card printer that starts and then fails (it cannot open its printer or its files) prints
// no card: the console learns it from the printer's exit status, tells it, and hands the cards
// to the printer again; once the real printer works, every dispensed job has its card.
TEST_F(Dispensing, CardsOfAPrinterThatStartsAndFailsArePrintedByTheNextStart) {
  // The real card printer reads the month of the system date: the run's clock is put there.
  const std::time_t wall = std::time(nullptr);
  std::tm real{};
  localtime_r(&wall, &real);
  app().SetClock({real.tm_year + 1900, real.tm_mon + 1, 15, 9, 0, 0, 0});
  const std::string month = text::Yymm(text::Now());
  const std::filesystem::path tresb = root_ / "bin" / "tresb", log = root_ / "tresb.log";
  std::error_code ec;
  std::filesystem::path realTresb = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin" / "tresb";
  ASSERT_TRUE(std::filesystem::exists(realTresb)) << realTresb;
  auto printer = [&](const std::string& body) {
    std::filesystem::remove(tresb, ec);
    { std::ofstream(tresb) << "#!/bin/sh\necho \"$@\" >> '" << log.string() << "'\n" << body << "\n"; }
    std::filesystem::permissions(tresb, std::filesystem::perms::owner_all);
  };
  printer("exit 1");
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The card layout the printer draws with: the job code and the date on a card.
  records::PrintLayoutRecord layout;
  for (const auto& [value, v] : std::vector<std::pair<int, int16_t>>{
           {1, 1000}, {2, 200}, {13, 1000}, {14, 950}, {21, 5800}, {22, 5300}, {23, 8}, {24, 2}, {25, 3}, {26, 100}, {27, 200}})
    layout.SetValue(value, v);
  ASSERT_TRUE(files::ReplaceAtomic("c:\\veskexe\\data\\tres.dat", std::string(reinterpret_cast<const char*>(layout.data()), layout.kLength)));
  launch::ClearRecorder();
  PP03& f = TwoTraysStarted();
  f.Command3_Click(0);
  ASSERT_TRUE(Run(800000, [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[1].Caption() == "OK"; }))
      << "step " << f.StepCells[1] << " trays " << f.Label28[0].Caption() << " " << f.Label28[1].Caption() << " \""
      << f.FaultLabel.Caption() << "\" " << f.Label17[14].Caption();
  auto count = [&] {
    std::string name = month;
    int16_t mode = 0;
    int32_t n = 0;
    plsdat::DispenseHistoryFile(mode, n, name);
    return n;
  };
  ASSERT_EQ(count(), 2);
  // Wall time for the printer's processes to end, on the housekeeping schedule of the clock.
  auto runFor = [&](const std::function<bool()>& until) {
    for (int i = 0; i < 300; ++i) {
      Run(1000, [] { return false; });
      if (until()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  ASSERT_TRUE(runFor([&] { return f.FaultLabel.Caption().find("status 1") != std::string::npos; })) << f.FaultLabel.Caption();
  EXPECT_NE(f.FaultLabel.Caption().find(month + " 1-"), std::string::npos) << f.FaultLabel.Caption();
  EXPECT_TRUE(runFor([&] { return Shown(app(), "status 1"); }));
  // The note beside the history keeps the starts not printed, for a start after a stop.
  std::string note;
  ASSERT_TRUE(files::ReadAll(std::string(plsdat::kHistoryFolder) + "cards.txt", note));
  EXPECT_NE(note.find("\n" + month + " 0000001"), std::string::npos) << note;
  // The printer works again: the cards it did not print are printed, the words go.
  printer("'" + realTresb.string() + "' \"$@\" >> '" + log.string() + ".out' 2>&1; rc=$?; echo \"rc $rc $DYELAB_ROOT\" >> '" + log.string() + "'; exit $rc");
  ASSERT_TRUE(runFor([&] { return PP03shared::S().CardStarts.empty() && f.FaultLabel.Caption().empty(); }))
      << f.FaultLabel.Caption();
  // The End button hands over what the batch rule left.
  f.Command3_Click(1);
  ASSERT_TRUE(runFor([&] {
    f.FollowCardStarts();   // the screen is closed: followed as the next screen's cycle does
    return PP03shared::S().CardStarts.empty();
  }));
  std::set<int> printed;
  std::string done;
  ASSERT_TRUE(files::ReadAll(std::string(plsdat::kHistoryFolder) + "cards.txt", done));
  EXPECT_EQ(done, month + " 2\n");
  // The cards went out as documents of the real printer.
  int pdfs = 0;
  for (const auto& e : std::filesystem::directory_iterator(root_ / "print", ec)) pdfs += e.path().extension() == ".pdf";
  EXPECT_GE(pdfs, 1) << std::ifstream(log).rdbuf();
  // Every record went through a run of the working printer that ended with status 0 (its
  // wrapper notes "rc 0" after the run's arguments).
  std::ifstream in(log);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.size() >= 13 && l[0] == '0' && lines[i + 1].rfind("rc 0 ", 0) == 0)
      for (int n = std::stoi(l.substr(1, 6)); n <= std::stoi(l.substr(7, 6)); ++n) printed.insert(n);
  }
  EXPECT_EQ(printed, (std::set<int>{1, 2}));
}

// The console is killed while a long drip of bottle 101 runs for the second cup (the
// controller lives on and closes the valve on its own timer); the first cup's small line of the
// same bottle was dispensed before. The console started again offers both jobs again: no tray
// starts, and no new cup goes under bottle 101, until the valve left open has shut, and the
// small line gets what it asks, not the left-over drip.
TEST_F(Dispensing, AValveLeftOpenByAKilledConsoleIsWaitedOutBeforeACupGoesUnderIt) {
  model_->noise = 0;
  QueueJob("SMALL-1", {{"E1", 101, 0.02}}, 5);   // 0.20 g
  QueueJob("BIG-1", {{"E1", 101, 3.0}}, 6);      // 30 g: a first drip of 21 g, 42 s
  PP03* f = &OpenScreen();
  Slot(12, 1);
  Slot(13, 2);
  f->Label28_Click(3);
  f->Command3_Click(0);
  ASSERT_TRUE(Run(400000, [&] { return sim_->ValveSecondsLeft(101) > 30; })) << "step " << f->StepCells[21];
  // The kill: the console's memory is gone, the controller and its valve timer run on.
  KillConsole();
  // The operator takes the half-dispensed cups off, as the restart asks.
  model_->SetWeight(2, 0);
  cupOn_[2] = false;
  const double leftAtRestart = sim_->ValveSecondsLeft(101);
  const double startedAt = app().NowMs() / 1000.0;
  f = &OpenScreen();
  EXPECT_TRUE(Shown(app(), "stopped while a tray"));
  f->Command3_Click(0);
  Slot(12, 1);
  Slot(13, 2);
  f->Label28_Click(3);
  ASSERT_EQ(f->Label28[3].Caption(), "ON");
  // The wait is told in the status line; no cup goes on before the valve has shut.
  ASSERT_TRUE(Run(5000, [&] { return f->FaultLabel.Caption().find("valve 101 left open") != std::string::npos; }))
      << f->FaultLabel.Caption();
  double cupAt = -1;
  auto finished = [&] {
    if (cupAt < 0 && cupOn_[2]) cupAt = app().NowMs() / 1000.0;
    return f->StepCells[21] == 5 && !cupOn_[2] && HistoryCount() == 2;
  };
  ASSERT_TRUE(Run(600000, finished)) << "step " << f->StepCells[21];
  EXPECT_GE(cupAt - startedAt, leftAtRestart - 0.5);
  EXPECT_EQ(f->FaultLabel.Caption(), "");
  for (int32_t n = 1; n <= 2; ++n) {
    ReadDispenseHistory(n);
    const auto& w = plsdat::G().HistoryWeights;
    const bool small = text::Trim(plsdat::G().History.JobCode()) == "SMALL-1-1";
    EXPECT_NEAR(w.Weighed(1) / 100.0, small ? 0.20 : 30.0, 0.035) << plsdat::G().History.JobCode();
  }
}

// A history that cannot be written when a tray ends: its box is left open while the machine
// goes on. The status line tells the kept recording while the box waits, the balance's next
// tray is dispensed meanwhile, and OK only acknowledges: the words stay until the history is
// written, and go then.
TEST_F(Dispensing, AHistoryBoxLeftOpenHoldsNeitherTheNextTrayNorTheStatusLine) {
  QueueJob("JOB-1", {{"D1", 1, 0.5}}, 5);
  QueueJob("JOB-2", {{"D2", 2, 0.3}}, 6);   // 3 g
  const std::filesystem::path blocked = files::Map(std::string(plsdat::kHistoryFolder) + "A2403.dat");
  std::filesystem::create_directories(blocked);
  PP03& f = OpenScreen();
  Slot(0, 1);   // tray 1
  Slot(4, 2);   // tray 2, the same balance
  f.Label28_Click(0);
  f.Label28_Click(1);
  f.Command3_Click(0);
  bool told = false, nextDispensed = false, toldAfter = false;
  std::string said;
  app().AnswerNextWith([&](const forms::Message& m) {
    said = m.prompt;
    told = f.FaultLabel.Caption().find("history not written") != std::string::npos &&
           f.FaultLabel.Caption().find("JOB-1") != std::string::npos;
    // The box stays open while the next tray's cup is dispensed.
    nextDispensed = Run(400000, [&] { return std::fabs(model_->Delivered(1, 2) - 3.0) < 0.03 && f.StepCells[1] >= 30; });
    toldAfter = f.FaultLabel.Caption().find("JOB-1") != std::string::npos;
    return forms::vbOK;
  });
  ASSERT_TRUE(Run(400000, [&] { return !said.empty(); })) << "step " << f.StepCells[1];
  EXPECT_NE(said.find("history not written  JOB-1"), std::string::npos) << said;
  EXPECT_TRUE(told) << f.FaultLabel.Caption();
  EXPECT_TRUE(nextDispensed) << "step " << f.StepCells[1];
  EXPECT_TRUE(toldAfter) << f.FaultLabel.Caption();
  EXPECT_EQ(f.FaultLabel.BackColor(), forms::QBColor(12));
  // Acknowledged: the words stay while the recordings are kept, and go once they are written.
  Run(3000, [] { return false; });
  EXPECT_NE(f.FaultLabel.Caption().find("JOB-1"), std::string::npos) << f.FaultLabel.Caption();
  std::filesystem::remove(blocked);
  ASSERT_TRUE(Run(400000, [&] { return HistoryCount() == 2 && f.FaultLabel.Caption().empty(); }))
      << "history " << HistoryCount() << ", status \"" << f.FaultLabel.Caption() << "\"";
}

// The note of a valve opening, read by a later start: the seconds it may still run, by the
// clock of that start (a start on another day finds it shut; a clock gone back since the note
// counts the valve's whole time, never more).
TEST_F(Console, AValveNoteTellsTheSecondsTheValveMayStillRun) {
  struct Case {
    double afterSeconds;   // from the note to the reading
    double left;           // -1: not open any more
  };
  const Case cases[] = {{0.5, 39.5}, {39.9, 0.1}, {40.1, -1}, {-600, 40}, {86400 + 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.afterSeconds);
    app().SetClock(text::DateTime{2024, 3, 15, 23, 59, 30, 0});
    ASSERT_TRUE(consolefiles::NoteValveOpen(consolefiles::DripSlot(2), 101, 40));
    ASSERT_TRUE(consolefiles::NoteValveOpen(consolefiles::PipeSlot(125), 125, 2));
    text::DateTime later{2024, 3, 15, 23, 59, 30, 0};
    const double at = 23 * 3600 + 59 * 60 + 30 + c.afterSeconds;
    const long long ms = static_cast<long long>(std::llround(at * 1000));
    const long long day = ms >= 0 ? ms / 86400000 : -1;
    later.day += static_cast<int>(day);
    const long long rest = ms - day * 86400000;
    later.hour = static_cast<int>(rest / 3600000);
    later.minute = static_cast<int>(rest / 60000 % 60);
    later.second = static_cast<int>(rest / 1000 % 60);
    later.millisecond = static_cast<int>(rest % 1000);
    app().SetClock(later);
    const auto open = consolefiles::ValvesStillOpen();
    if (c.left < 0) {
      for (const auto& v : open) EXPECT_NE(v.valve, 101);
      continue;
    }
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(open.front().valve, 101);
    EXPECT_NEAR(open.front().secondsLeft, c.left, 0.01);
  }
}
