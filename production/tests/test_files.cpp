// Record files of the production machine: job distribution into the delivery queues, the
// finishing of jobs, recipes and the component amounts.
#include "prod_fixture.h"

using prodtables::T;

namespace {
// A chemical master row.
void Chemical(int16_t row, const std::string& code, float concentration, const std::string& unit, const std::string& type) {
  auto& m = ADCC::G().ChemicalMasterRow;
  m = prodrecords::ChemicalMasterRecord();
  m.SetCode(code);
  m.SetConcentration(concentration);
  m.SetUnit(unit);
  m.SetType(type);
  int16_t r = row, e = 0;
  ADCC::ChemicalMasterFile(2, r, e, "");
  ASSERT_EQ(e, 0);
}

// Appends a job for a position with rows (station, target, recipe line).
int32_t AppendJob(int16_t position, std::vector<std::tuple<int16_t, float, int16_t>> rows, const std::string& month = "",
                  int32_t recipeRow = 0) {
  auto& j = newpp::G().JobRow;
  j = prodrecords::ProductionJobRecord();
  int k = 1;
  for (auto [s, target, line] : rows) {
    j.SetStation(k, s);
    j.SetTarget(k, target);
    j.SetRecipeLine(k, line);
    ++k;
  }
  j.SetState(1);
  j.SetPosition(position);
  j.SetRecipeMonth(month);
  j.SetRecipeRow(recipeRow);
  int32_t row = 0;
  int16_t e = 0;
  newpp::JobFile(2, row, position, e);
  EXPECT_EQ(e, 0);
  return row;
}

// Writes actual weights into queue record `row` of a group and updates it.
void Deliver(int16_t position, int16_t group, int32_t row, std::vector<float> actuals, float water = 0) {
  int32_t r = row;
  int16_t e = 0;
  newpp::DeliveryQueueFile(1, r, position, group, e);
  ASSERT_EQ(e, 0);
  auto& q = newpp::G().QueueRow;
  for (size_t j = 0; j < actuals.size(); ++j)
    if (q.Station(static_cast<int>(j + 1)) > 0) q.SetActual(static_cast<int>(j + 1), actuals[j]);
  q.SetTankWater(water);
  r = row;
  newpp::DeliveryQueueFile(2, r, position, group, e);
  ASSERT_EQ(e, 0);
}
}  // namespace

TEST_F(Production, NewJobAppendsOneRecordToEachOfTheSixQueues) {
  AppendJob(3, {{5, 1000, 1}, {17, 200, 2}});
  for (int16_t g = 1; g <= 6; ++g) {
    EXPECT_TRUE(std::filesystem::exists(files::Map(newpp::DeliveryQueuePath(3, g)))) << g;
    int32_t row = 0;
    int16_t e = 0;
    newpp::DeliveryQueueFile(11, row, 3, g, e);
    EXPECT_EQ(row, 1);
    const auto& q = newpp::G().QueueRow;
    if (g == 1) {
      EXPECT_EQ(q.Station(1), 5);
      EXPECT_EQ(q.Target(1), 1000);
      EXPECT_EQ(q.Station(2), 0);
      EXPECT_GT(q.StartTime(), 0);
    } else if (g == 2) {
      EXPECT_EQ(q.Station(2), 17);
      EXPECT_EQ(q.Target(2), 200);
      EXPECT_GT(q.StartTime(), 0);
    } else {
      EXPECT_EQ(q.StartTime(), 0);
    }
  }
  EXPECT_EQ(newpp::DeliveryQueuePath(3, 1), "D:\\di2zi\\DAT2\\qzn031.dat");
}

TEST_F(Production, DeviationLimitsOfJobRows) {
  struct Case {
    float target, actual;
    bool pending;
  } cases[] = {{1000, 990, false}, {1000, 900, true}, {1000, 1100, false}, {0, 0, false}, {100, 96, false}, {10, 4, true}};
  for (const auto& c : cases) EXPECT_EQ(newpp::RowPending(c.target, c.actual, 5, 0.02f), c.pending) << c.target << " " << c.actual;
}

TEST_F(Production, FinishedJobStampsAndWritesTheRecipe) {
  T().DeliverySettings[8] = 5;
  T().DeliverySettings[9] = 0.02f;
  // The recipe of the job: row 1 of March 2024.
  newpp::G().RecipeRow = prodrecords::ProductionRecipeRecord();
  newpp::G().RecipeRow.SetCode("R-1");
  int32_t rr = 1;
  int16_t e = 0;
  newpp::RecipeMonthFile(2, rr, e, "202403", "");
  ASSERT_EQ(e, 0);
  app_->SetClock({2024, 3, 15, 9, 7, 0, 0});
  AppendJob(3, {{5, 1000, 2}, {7, 0, 0}, {6, 500, 4}}, "202403", 1);
  Deliver(3, 1, 1, {990, 0, 400});
  newpp::JobFile(11, rr, 3, e);
  // 400 of 500 is short: the queue record is not complete and the job is left alone.
  EXPECT_EQ(newpp::G().JobRow.State(), 1);
  EXPECT_EQ(newpp::G().JobRow.Actual(1), 0);
  int32_t q = 1;
  newpp::DeliveryQueueFile(1, q, 3, 1, e);
  EXPECT_GT(newpp::G().QueueRow.StartTime(), 0);  // still pending
  Deliver(3, 1, 1, {990, 0, 499}, 12.5f);
  newpp::DeliveryQueueFile(1, q, 3, 1, e);
  EXPECT_EQ(newpp::G().QueueRow.StartTime(), 0);
  newpp::JobFile(11, rr, 3, e);
  const auto& job = newpp::G().JobRow;
  EXPECT_EQ(job.State(), 2);
  EXPECT_EQ(job.FinishStamp(), "150907");
  EXPECT_FLOAT_EQ(job.Total(), 12.5f);
  rr = 1;
  newpp::RecipeMonthFile(1, rr, e, "202403", "");
  EXPECT_EQ(newpp::G().RecipeRow.Actual(2), " 990     ");
  EXPECT_EQ(newpp::G().RecipeRow.Actual(4), " 499     ");
  EXPECT_EQ(newpp::G().RecipeRow.Actual(1), "         ");
}

TEST_F(Production, QueueRecordFinishesTheJobItWasWrittenFor) {
  T().DeliverySettings[8] = 5;
  T().DeliverySettings[9] = 0.02f;
  AppendJob(2, {{3, 100, 0}});
  AppendJob(2, {{3, 800, 0}});  // appended while the first is still being delivered
  Deliver(2, 1, 1, {100});
  int32_t row = 1;
  int16_t e = 0;
  newpp::JobFile(1, row, 2, e);
  EXPECT_EQ(newpp::G().JobRow.State(), 2);
  EXPECT_EQ(newpp::G().JobRow.Actual(1), 100);
  row = 2;
  newpp::JobFile(1, row, 2, e);
  EXPECT_EQ(newpp::G().JobRow.State(), 1);
  EXPECT_EQ(newpp::G().JobRow.Actual(1), 0);
}

TEST_F(Production, OnlyASixDigitMonthNamesARecipeFile) {
  T().DeliverySettings[8] = 5;
  AppendJob(1, {{2, 10, 1}}, "..\\..\\x", 1);
  Deliver(1, 1, 1, {10});
  int32_t row = 1;
  int16_t e = 0;
  newpp::JobFile(1, row, 1, e);
  EXPECT_EQ(newpp::G().JobRow.State(), 2);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
    EXPECT_NE(entry.path().extension(), ".666") << entry.path();
}

TEST_F(Production, CloseAndDeleteJobs) {
  AppendJob(4, {{1, 10, 0}});
  int32_t row = 0;
  int16_t e = 0;
  newpp::JobFile(21, row, 4, e);
  newpp::JobFile(11, row, 4, e);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(newpp::G().JobRow.State(), 0);
  EXPECT_EQ(newpp::G().JobRow.StartTime(), -1);
  EXPECT_FALSE(std::filesystem::exists(files::Map(newpp::DeliveryQueuePath(4, 1))));
  newpp::JobFile(5, row, 4, e);
  EXPECT_FALSE(std::filesystem::exists(files::Map(newpp::JobPath(4))));
  newpp::JobFile(0, row, 4, e);
  EXPECT_EQ(row, 0);
}

TEST_F(Production, RecipeMonthFindsTheLaterRowAndLeavesNoEmptyFile) {
  int32_t row = 0;
  int16_t e = 0;
  newpp::RecipeMonthFile(0, row, e, "202401", "");
  EXPECT_EQ(row, 0);
  EXPECT_FALSE(std::filesystem::exists(files::Map(newpp::RecipeMonthPath("202401"))));
  for (int32_t r = 1; r <= 3; ++r) {
    newpp::G().RecipeRow = prodrecords::ProductionRecipeRecord();
    newpp::G().RecipeRow.SetCode(r == 2 ? "B" : "A");
    int32_t w = r;
    newpp::RecipeMonthFile(2, w, e, "202401", "");
  }
  newpp::RecipeMonthFile(7, row, e, "202401", "A");
  EXPECT_EQ(row, 3);
  newpp::RecipeMonthFile(7, row, e, "202401", "C");
  EXPECT_EQ(row, 0);
}

TEST_F(Production, ComponentAmounts) {
  Chemical(1, "AUX50", 50, "%", "A");
  Chemical(2, "auxg", 50, "g", "A");
  Chemical(3, "DYE20", 20, "%", "D");
  struct Case {
    std::string code;
    float line, fabric, bath;
    float amount;
    std::string type, unit;
  } cases[] = {
      {"aux50", 2, 0, 100, 4000, "A", "%"},
      {" AUXG ", 2, 0, 100, 400, "A", "g"},
      {"DYE20", 1.5f, 200, 0, 15000, "D", "%"},
      {"NONE", 1, 100, 100, 0, "", ""},
  };
  for (const auto& c : cases) {
    std::string type, unit;
    float concentration = -1, amount = -1;
    int16_t row = -1;
    newpp::ComputeComponentAmount(c.code, c.line, c.fabric, c.bath, type, unit, concentration, amount, row);
    EXPECT_FLOAT_EQ(amount, c.amount) << c.code;
    EXPECT_EQ(type, c.type) << c.code;
    EXPECT_EQ(unit, c.unit) << c.code;
  }
}

TEST_F(Production, ChemicalMasterStationTables) {
  auto& m = ADCC::G().ChemicalMasterRow;
  m = prodrecords::ChemicalMasterRecord();
  m.SetCode("red 1");
  m.SetStation(7);
  m.SetStationValue(3);
  int16_t row = 2, e = 0;
  ADCC::ChemicalMasterFile(2, row, e, "");
  ADCC::ChemicalMasterFile(0, row, e, "");
  EXPECT_EQ(row, 600);
  ADCC::ChemicalMasterFile(8, row, e, "");
  EXPECT_EQ(ADCC::G().ChemicalRowCodes[2], "RED 1");
  EXPECT_EQ(ADCC::G().ChemicalRowStations[2], 7);
  EXPECT_EQ(ADCC::G().ChemicalRowValues[2], 3);
  ADCC::ChemicalMasterFile(7, row, e, "Red 1");
  EXPECT_EQ(row, 2);
  ADCC::ChemicalMasterFile(1, row = 9, e, "");
  EXPECT_EQ(ADCC::G().ChemicalMasterRow.Concentration(), 100);  // a blank row
}

TEST_F(Production, UsageLogAppendsStamped) {
  app_->SetClock({2024, 3, 5, 7, 9, 0, 0});
  ADCC::G().UsageLogRow.SetCode("X");
  int32_t row = 0;
  int16_t e = 0;
  ADCC::UsageLogFile(2, row, e, "202403");
  EXPECT_EQ(row, 1);
  ADCC::UsageLogFile(1, row, e, "202403");
  EXPECT_EQ(ADCC::G().UsageLogRow.Stamp(), "050709");
}

TEST_F(Production, PreSizedFiles) {
  int16_t row = 0;
  ASSERT_TRUE(ADCC::StockSolutionTableFile(0, row));
  EXPECT_EQ(row, 72);
  ASSERT_TRUE(newpp::TextLinesFile(1, 5, 3));
  EXPECT_EQ(std::filesystem::file_size(files::Map(newpp::TextLinesPath(3))), 320u * 80);
  ASSERT_TRUE(newpp::PrintLayoutFile(1, 5));
  EXPECT_EQ(std::filesystem::file_size(files::Map(newpp::PrintLayoutPath())), 576u * 80);
  newpp::G().OutputTestValues.SetValue(3, 1.5f);
  ASSERT_TRUE(newpp::OutputTestValuesFile(2, 1));
  newpp::G().OutputTestValues = prodrecords::OutputTestValuesRecord();
  ASSERT_TRUE(newpp::OutputTestValuesFile(1, 1));
  EXPECT_EQ(newpp::G().OutputTestValues.Value(3), 1.5f);
}
