// The job list, the pipe-and-hole map and the stock-solution screen, on their tables and
// record files.
#include <fstream>

#include "prod_fixture.h"
#include "production/DRAW2.h"
#include "production/qz66666.h"
#include "production/qzprint.h"

using prodtables::T;

namespace {
void WriteJob(int16_t position, int16_t firstStation, int rows, float start) {
  auto& job = newpp::G().JobRow;
  job = prodrecords::ProductionJobRecord();
  for (int k = 1; k <= rows; ++k) {
    job.SetStation(k, static_cast<int16_t>(firstStation + k - 1));
    job.SetTarget(k, 100);
  }
  job.SetState(1);
  job.SetStartTime(start);
  int32_t row = 0;
  int16_t error = 0;
  newpp::JobFile(2, row, position, error);
  ASSERT_EQ(error, 0);
}
}  // namespace

TEST_F(Production, JobListOrdersRunningJobsAndFillsGroupColumns) {
  WriteJob(5, 1, 12, 30000);
  app_->Advance(1000);
  WriteJob(2, 1, 12, 30000);  // the same start time: the lower position is first
  WriteJob(9, 1, 2, 20000);   // started earlier
  qzprint& list = lundr::JobList();
  list.print3();
  EXPECT_EQ(list.Label9[8].Caption(), "1");
  EXPECT_EQ(list.Label9[1].Caption(), "2");
  EXPECT_EQ(list.Label9[4].Caption(), "3");
  EXPECT_EQ(list.Label3[1].ForeColor(), forms::QBColor(15));
  list.print4();
  // Group 1: position 5's record was queued first, then position 2's; 24 stations, 22 shown.
  EXPECT_EQ(list.Label23[210].Caption(), "1");
  EXPECT_EQ(list.Label23[221].Caption(), "12");
  EXPECT_EQ(list.Label23[222].Caption(), "1");
  EXPECT_EQ(list.Label23[231].Caption(), "10");
  EXPECT_EQ(list.Label23[232].Caption(), "");  // group 2's column
}

TEST_F(Production, JobListFinishesACompleteJobWithItsStamp) {
  WriteJob(3, 1, 1, 1000);
  auto& job = newpp::G().JobRow;
  job.SetActual(1, 100);
  int32_t row = 1;
  int16_t error = 0;
  newpp::JobFile(2, row, 3, error);
  qzprint& list = lundr::JobList();
  list.print3();
  EXPECT_EQ(list.Label3[2].ForeColor(), forms::QBColor(11));
  newpp::JobFile(11, row, 3, error);
  EXPECT_EQ(newpp::G().JobRow.State(), 2);
  EXPECT_EQ(newpp::G().JobRow.FinishStamp(), "150900");
}

TEST_F(Production, MapClickShowsRowAndColumnOfTheHole) {
  DRAW3::BuildMapLayout();
  DRAW2& map = lundr::MapScreen();
  struct Case {
    int16_t hole;
    const char *row, *column;
  } cases[] = {{13, "13", "1"}, {14, "1", "2"}};
  for (const auto& c : cases) {
    map.Picture1_MouseMove(DRAW3::G().MapPositionX[static_cast<size_t>(c.hole)], DRAW3::G().MapPositionY[static_cast<size_t>(c.hole)]);
    map.Picture1_Click();
    EXPECT_EQ(map.Label3[12].Caption(), std::to_string(c.hole));
    EXPECT_EQ(map.Label4[4].Caption(), c.row) << c.hole;
    EXPECT_EQ(map.Label4[6].Caption(), c.column) << c.hole;
  }
  map.Picture1_MouseMove(-20000, -20000);  // far from every position
  map.Picture1_Click();
  EXPECT_EQ(map.Label3[12].Caption(), "0");
}

// Lock and unlock change the pipe's entries only when the question is confirmed, and only
// with the technician code typed; the two fill labels act only once the code is there.
TEST_F(Production, MapLockNeedsTheCodeAndTheConfirmation) {
  std::filesystem::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "lundr.txt") << "TechnicianCode\t4711\n";
  auto& t = T();
  t.PipeCount = 9;
  t.PipeReadyTable[2] = 1;
  t.PipeTargetTable[2] = 0;
  DRAW2& map = lundr::MapScreen();
  map.Label5_Click(11);  // fill label without a code typed: nothing
  EXPECT_EQ(map.Text1[0].Text(), "");
  EXPECT_EQ(t.TransferBlock[6], 0);
  map.Label4_Click(2);
  EXPECT_EQ(map.LockChoice, 0);
  map.Text1[0].SetText("4711");
  struct Case {
    int button;
    float ready, target;
    int16_t lock;
  } cases[] = {{2, 1, 0, 0}, {1, 0, -99, 1}};
  for (const auto& c : cases) {
    map.Label4_Click(2);  // lock
    ASSERT_EQ(map.LockChoice, 2);
    app_->OnNextModal([&](forms::Form&) { noyesbox::Box().Command1[c.button - 1].Click(); });
    map.Label7_Click(1);
    EXPECT_EQ(t.PipeReadyTable[2], c.ready) << c.button;
    EXPECT_EQ(t.PipeTargetTable[2], c.target) << c.button;
    EXPECT_EQ(t.PipeLockTable[2], c.lock) << c.button;
  }
  QZQZ::StoreNumber(20, 2, 1);
  EXPECT_EQ(QZQZ::G().ConfigStoreRow.substr(0, 1), "1");
}

// The direction label names the direction the screen opens with, in the catalogue's words.
TEST_F(Production, StockScreenOpensWithTheDirectionOfTheFlag) {
  auto put = [](int16_t record, const std::string& t) {
    vbdat::G().CurrentMessage.SetText80(t);
    int16_t mode = 2, rec = record, set = 0;
    ASSERT_TRUE(vbdat::TextStoreFile(mode, rec, set));
  };
  put(1989, "PLUS-TEXT");
  put(1990, "MINUS-TEXT");
  struct Case {
    int16_t flag;
    const char* caption;
    int lit, dark;
  } cases[] = {{1, "MINUS-TEXT", 3, 2}, {0, "PLUS-TEXT", 2, 3}};
  for (const auto& c : cases) {
    T().BalanceMinusFlags[4] = c.flag;
    qz66666& s = lundr::StockSolutionScreen();
    s.Show();
    EXPECT_EQ(s.Label4[19].Caption(), c.caption) << c.flag;
    EXPECT_EQ(s.Label7[c.lit].BackColor(), forms::QBColor(9)) << c.flag;
    EXPECT_EQ(s.Label7[c.dark].BackColor(), forms::QBColor(0)) << c.flag;
    EXPECT_EQ(T().BalanceMinusFlags[4], c.flag);
    s.Unload();
  }
}

TEST_F(Production, StockScreenTakesAHandedOverChemical) {
  auto& m = ADCC::G().ChemicalMasterRow;
  m.SetCode("R-101");
  m.SetName("Red");
  m.SetConcentration(20);
  m.SetUnit("%");
  m.SetType("D");
  m.SetStation(4);
  qz66666& s = lundr::StockSolutionScreen();
  s.Show();
  lundr::ChemicalHandOverFlag() = 1;
  s.Form_Activate();
  EXPECT_EQ(lundr::ChemicalHandOverFlag(), 0);
  EXPECT_EQ(s.Text1[3].Text(), "20.0");
  EXPECT_EQ(s.Text1[5].Text(), "0");
  EXPECT_EQ(s.Label4[46].Caption(), "150.0");
  EXPECT_EQ(s.Label4[47].Caption(), "30.0");
  EXPECT_EQ(s.Label4[16].Caption(), "%");
  EXPECT_EQ(s.StationNumber, 4);
  struct Case {
    int box;
    const char* typed;
    const char* kept;
  } cases[] = {{2, "120", "100"}, {2, "12345", ""}, {4, "30", "30"}, {4, "1000", ""}};
  for (const auto& c : cases) {
    s.Text1[c.box].SetText(c.typed);
    s.Text1_LostFocus(c.box);
    EXPECT_EQ(s.Text1[c.box].Text(), c.kept) << c.typed;
  }
  s.Text1[4].SetText("30");
  s.Text1_LostFocus(4);
  EXPECT_EQ(s.Text1[5].Text(), "70");
}

// Before the first confirmation the bucket-water and coordinate buttons refuse with message
// 1187; the confirmation makes every pipe with a hole ready, clears its fault marker, saves the
// holes and closes the screen.
TEST_F(Production, MapConfirmationMakesThePipesReady) {
  auto& t = T();
  t.PipeCount = 3;
  for (int k = 1; k <= 3; ++k) {
    QZQZ::G().PipeHoleValue = static_cast<int16_t>(10 * k);
    QZQZ::PipeHoleFile(2, static_cast<int16_t>(k), 0);
  }
  t.PipeTargetTable[2] = -99;
  DRAW2& map = lundr::MapScreen();
  map.Show();
  EXPECT_EQ(DRAW3::G().PlannedPipeHoleTable[0], 1);  // planning at the first opening
  EXPECT_EQ(map.Label4[0].BackColor(), forms::QBColor(12));
  map.Command1[2].Click();
  EXPECT_EQ(noyesbox::MessageBoxString().substr(0, 10), "1000128000");
  EXPECT_FALSE(map.Command1[5].Enabled());
  map.Label4_Click(0);  // no code typed: confirm stays disabled
  EXPECT_FALSE(map.Command1[5].Enabled());
  map.Text1[0].SetText("7316284059*");
  map.Label4_Click(0);
  ASSERT_TRUE(map.Command1[5].Enabled());
  DRAW3::G().PlannedPipeHoleTable[3] = 44;  // pipe 3 planned at hole 44, as a map click plans it
  map.Label3[2].SetCaption("44");
  map.Command1[5].Click();
  EXPECT_EQ(t.PositionsConfirmed, 1);
  EXPECT_EQ(t.TransferBlock[6], 1);
  EXPECT_EQ(t.PipeTargetTable[2], 0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(t.PipeReadyTable[static_cast<size_t>(k)], 1) << k;
  EXPECT_EQ(t.PipeHoleTable[3], 44);
  QZQZ::PipeHoleFile(1, 3, 0);
  EXPECT_EQ(QZQZ::G().PipeHoleValue, 44);
  EXPECT_FALSE(map.Loaded());
}
