// The main screen's recipe display, job panel and window position, on a data root without a
// controller; the form is driven without its start-up where a case needs only its methods.
#include "prod_fixture.h"
#include "production/QZAD5X4.h"

using prodtables::T;

namespace {
const std::string kMonth = "202403";

struct Line {
  const char* code;
  const char* target;
  const char* actual;
  const char* kind;
};

void WriteRecipe(int32_t row, const std::vector<Line>& lines, const std::string& code = "R-TEST") {
  auto& r = newpp::G().RecipeRow;
  r = prodrecords::ProductionRecipeRecord();
  r.SetCode(code);
  for (size_t k = 1; k <= lines.size(); ++k) {
    r.SetLineCode(static_cast<int>(k), lines[k - 1].code);
    r.SetText(545 + 9 * (k - 1), 9, lines[k - 1].target);
    r.SetActual(static_cast<int>(k), lines[k - 1].actual);
    r.SetText(815 + (k - 1), 1, lines[k - 1].kind);
  }
  int16_t error = 0;
  newpp::RecipeMonthFile(2, row, error, kMonth, "");
  ASSERT_EQ(error, 0);
}

// Chemical-master rows 1..n at stations 1..n.
void Stations(std::initializer_list<const char*> codes) {
  int i = 1;
  for (const char* c : codes) {
    ADCC::G().ChemicalRowCodes[static_cast<size_t>(i)] = c;
    ADCC::G().ChemicalRowStations[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    ++i;
  }
}
}  // namespace

TEST_F(Production, RecipeLinesShowTheirMeteringState) {
  Stations({"R1", "R2", "R3"});
  WriteRecipe(1, {{"R1", "100", "95", "D"}, {"R2", "100", "102", "D"}, {"R3", "50", "", "A"}, {"NOSTATION", "50", "", "A"},
                  {"R1", "0", "", "D"}});
  struct Case {
    float absolute, relative;
    int status1;
  } cases[] = {{2, 0.03f, 2}, {6, 0.03f, 3}};
  for (const auto& c : cases) {
    T().DeliverySettings[8] = c.absolute;
    T().DeliverySettings[9] = c.relative;
    QZAD5X2& m = lundr::MainScreen();
    m.ShownRecipeMonth = kMonth;
    m.PRINTS(1);
    EXPECT_EQ(m.Label5[0].Caption(), "5.00");
    EXPECT_EQ(m.LineStatus[1], c.status1) << c.absolute;
    EXPECT_EQ(m.Label20[0].BackColor(), forms::QBColor(c.status1 == 2 ? 3 : 8));
    EXPECT_EQ(m.Label5[1].Caption(), "-2.00");
    EXPECT_EQ(m.LineStatus[2], 3);
    EXPECT_EQ(m.Label22[2].Caption(), "50.0");
    EXPECT_EQ(m.Label4[2].Caption(), "");
    EXPECT_EQ(m.Label5[2].Caption(), "---");
    EXPECT_EQ(m.LineStatus[3], 1);
    EXPECT_EQ(m.Label20[2].BackColor(), forms::QBColor(1));
    EXPECT_EQ(m.Label20[3].BackColor(), forms::QBColor(5));  // no station
    EXPECT_EQ(m.Label20[4].Caption(), "");                    // target 0: no code, no status
    EXPECT_EQ(m.LineStatus[5], 0);
    EXPECT_EQ(m.Label1[56].Caption(), "1");
  }
}

TEST_F(Production, NavigationWaitsForARecipe) {
  WriteRecipe(1, {{"R1", "100", "", "D"}}, "FIRST");
  WriteRecipe(2, {{"R1", "100", "", "D"}}, "SECOND");
  QZAD5X2& m = lundr::MainScreen();
  for (int i : {2, 3, 4}) m.Command1_Click(i);
  EXPECT_EQ(m.Label18[0].Caption(), "");
  m.ShownRecipeMonth = kMonth;
  m.PRINTS(1);
  struct Step {
    int button;
    const char* code;
  } steps[] = {{3, "FIRST"}, {2, "SECOND"}, {2, "SECOND"}, {3, "FIRST"}, {4, "SECOND"}};
  for (const auto& s : steps) {
    m.Command1_Click(s.button);
    EXPECT_EQ(m.Label18[0].Caption(), s.code) << s.button;
  }
}

TEST_F(Production, ToTakesTheLinesOfTheChosenKind) {
  Stations({"R1", "R2", "R3"});
  T().DeliverySettings[8] = 2;
  T().DeliverySettings[9] = 0.03f;
  WriteRecipe(1, {{"R1", "100", "", "D"}, {"R2", "100", "", "A"}, {"R3", "100", "100", "D"}, {"R2", "200", "150", "D"}});
  QZAD5X2& m = lundr::MainScreen();
  m.ShownRecipeMonth = kMonth;
  m.PRINTS(1);
  struct Case {
    const char* kind;
    std::vector<int> lines;
  } cases[] = {{"D", {1, 4}}, {"AD", {1, 2, 4}}, {"A", {2}}};
  for (const auto& c : cases) {
    m.KindFilter = c.kind;
    m.Command1_Click(12);
    std::vector<int> taken;
    for (int k = 1; k <= m.PanelLines[0]; ++k) taken.push_back(m.PanelLines[static_cast<size_t>(k)]);
    EXPECT_EQ(taken, c.lines) << c.kind;
    EXPECT_EQ(m.Label2[0].BackColor(), forms::QBColor(c.lines.front() == 1 ? 12 : 0));
  }
  // Armed delete: "to" disarms it and empties the panel.
  m.DeleteMode = 1;
  m.Command1_Click(12);
  EXPECT_EQ(m.DeleteMode, 0);
  EXPECT_EQ(m.PanelLines[0], 0);
}

TEST_F(Production, JobTakesTheRecipeValuesAndStartsBlank) {
  Stations({"R1"});
  WriteRecipe(1, {{"R1", "0.04", "", "D"}, {"R1", "1234.56", "", "D"}});
  QZAD5X2& m = lundr::MainScreen();
  // A job with nothing to meter writes nothing.
  m.PUT12(2, 4);
  int32_t jobs = 0;
  int16_t error = 0;
  newpp::JobFile(0, jobs, 4, error);
  EXPECT_EQ(jobs, 0);
  // The previous contents of the job buffer do not leak into a new job.
  newpp::G().JobRow.SetFinishStamp("999999");
  newpp::G().JobRow.SetRecipeCode("OLD");
  m.ShownRecipeMonth = kMonth;
  m.PRINTS(1);
  m.KindFilter = "AD";
  m.Command1_Click(12);
  m.SelectedListRow = 3;
  m.PUT12(2, 4);
  newpp::JobFile(11, jobs, 4, error);
  ASSERT_EQ(jobs, 1);
  const auto& job = newpp::G().JobRow;
  EXPECT_FLOAT_EQ(job.Target(1), 0.04f);      // not "    0.0" from the caption
  EXPECT_FLOAT_EQ(job.Target(2), 1234.56f);
  EXPECT_EQ(job.RecipeLine(2), 2);
  EXPECT_EQ(job.HoleListRow(), 3);
  EXPECT_EQ(job.FinishStamp(), "      ");
  EXPECT_EQ(text::Trim(job.RecipeCode()), "R-TEST");
  EXPECT_EQ(job.State(), 1);
  EXPECT_EQ(m.Label10[0].Caption(), "");
}

TEST_F(Production, PanelHoldsTwelveOfMoreMarkedLines) {
  std::vector<Line> lines;
  for (int k = 0; k < 15; ++k) lines.push_back({"R1", "100", "", "D"});
  Stations({"R1"});
  WriteRecipe(1, lines);
  QZAD5X2& m = lundr::MainScreen();
  m.ShownRecipeMonth = kMonth;
  m.PRINTS(1);
  m.KindFilter = "AD";
  m.Command1_Click(12);
  EXPECT_EQ(m.PanelLines[0], 12);
  EXPECT_EQ(m.PanelLines[12], 12);
}

TEST_F(Production, WindowPositionRow) {
  app_->SetScreenSize(15360, 11520);
  Store(78, 1, "1200003000");
  QZAD5X2& m = lundr::MainScreen();
  m.getput(0);
  EXPECT_EQ(m.Left(), 11560);
  EXPECT_EQ(m.Top(), 3000);
  // End without a move writes nothing; a move writes both figures.
  Store(78, 1, "");
  m.getput(0);
  m.getput(1);
  QZQZ::StoreNumber(78, 1, 5);
  EXPECT_EQ(QZQZ::G().ConfigStoreRow, std::string(20, ' '));
  m.Move(12000, 3000);
  m.getput(1);
  QZQZ::StoreNumber(78, 1, 5);
  EXPECT_EQ(QZQZ::G().ConfigStoreRow, "1200003000" + std::string(10, ' '));
  m.Move(-300, 3000);
  m.getput(1);
  QZQZ::StoreNumber(78, 1, 5);
  EXPECT_EQ(QZQZ::G().ConfigStoreRow.substr(0, 10), "0000003000");
}

// The deliver request asks about the job of the position clicked.
TEST_F(Production, DeliverRequestAsksAboutThePositionsOwnJob) {
  QZAD5X2& m = lundr::MainScreen();
  T().MachineMode = 2;
  m.PositionJobStates[3] = 1;  // position 3: an open job
  m.PositionJobStates[1] = 2;
  m.Label23[2].SetCaption("4");
  m.DeliverMode = 1;
  app_->OnNextModal([](forms::Form&) { noyesbox::Box().Command1[1].Click(); });  // cancel
  m.Label23_Click(2);
  EXPECT_EQ(noyesbox::MessageBoxString(), "2");
  EXPECT_EQ(T().BucketBlocks[20], 0);
}

// The job-position refresh finishes a complete job as a completed queue record finishes it:
// with its stamp, and its actual weights go into the recipe; the position's state is kept
// under the position's own number.
TEST_F(Production, JobRefreshFinishesACompleteJobWithStampAndRecipe) {
  WriteRecipe(1, {{"R1", "100", "", "D"}});
  auto& job = newpp::G().JobRow;
  job = prodrecords::ProductionJobRecord();
  job.SetStation(1, 1);
  job.SetTarget(1, 100);
  job.SetActual(1, 99.5f);
  job.SetRecipeLine(1, 1);
  job.SetRecipeMonth(kMonth);
  job.SetRecipeRow(1);
  job.SetRecipeCode("R-TEST");
  job.SetState(1);
  job.SetStartTime(1000);
  int32_t row = 0;
  int16_t error = 0;
  newpp::JobFile(2, row, 2, error);
  T().DeliverySettings[8] = 2;
  T().DeliverySettings[9] = 0.03f;
  QZAD5X2& m = lundr::MainScreen();
  m.pprint1();
  EXPECT_EQ(m.Label7[1].Caption(), "R-TEST");
  EXPECT_EQ(m.Label7[1].ForeColor(), forms::QBColor(11));
  EXPECT_EQ(m.PositionJobStates[2], 2);
  EXPECT_EQ(m.PositionJobStates[1], 0);
  newpp::JobFile(11, row, 2, error);
  EXPECT_EQ(newpp::G().JobRow.State(), 2);
  EXPECT_EQ(newpp::G().JobRow.FinishStamp(), "150900");
  row = 1;
  newpp::RecipeMonthFile(1, row, error, kMonth, "");
  EXPECT_NEAR(text::Val(newpp::G().RecipeRow.Actual(1)), 99.5, 0.01);
  m.pprint1();
  EXPECT_EQ(m.Label7[1].ForeColor(), forms::QBColor(8));  // finished: grey from now on
}

// A first start on an empty data root: the folders, the window at (0, 0), paused, the
// delivery sequence screen loaded and minimised, no balance checked; a second start runs alike.
TEST_F(Production, FirstStartIsPausedWithTheDeliveryScreenMinimised) {
  for (int run = 0; run < 2; ++run) {
    ResetAll();
    QZAD5X2& m = lundr::MainScreen();
    m.Show();
    app_->Advance(100);
    EXPECT_TRUE(std::filesystem::is_directory(files::Map("D:\\di2zi\\DAT3")));
    EXPECT_EQ(m.Left(), 0);
    EXPECT_EQ(m.Top(), 0);
    EXPECT_EQ(T().PauseState, 1);
    EXPECT_EQ(m.Label19[7].BackColor(), forms::QBColor(12));
    EXPECT_EQ(T().StirStopFlag, 1);
    EXPECT_EQ(T().BalanceCheckResults[3], -1);
    EXPECT_TRUE(lundr::DeliveryScreenMade());
    EXPECT_EQ(lundr::DeliveryScreen().WindowState(), 1);
    EXPECT_EQ(lundr::DeliveryScreen().SequenceState[0], 1);
    EXPECT_FALSE(m.ControlBox());
    EXPECT_EQ(m.Label19[3].Caption(), "-");  // no controller
    EXPECT_EQ(m.LineLabel.Caption(), "找不到控制器埠 No controller port was found");
    EXPECT_TRUE(app_->messages().empty());
  }
}
