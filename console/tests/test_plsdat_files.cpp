// Settings, position, stock and calibration files; stock-bottle computations.
#include "common/plsdatfiles.h"
#include "console/tests/test_plsdat_fixture.h"
#include "platform/text/text.h"

namespace {

using Files = ConsoleFiles;

// Exercises the file routines of plsdat against a temporary data root, and checks the stock-bottle
// and axis computations that read those files. The routines take mode and record by reference and
// pass data through the shared buffers of plsdat::G(): here mode 0 returns a count, 1 reads, 2
// writes and 3 deletes, while the dye master is searched with modes 6 and 8. A round trip
// therefore fills a buffer, writes it, calls plsdat::Reset() and reads again, so a value left in
// memory cannot pass for one read from disk. The Calibration and Master fixtures prepare the
// tables their tests compute from.
TEST_F(Files, MachineParametersExtendTo64BlankRecords) {
  auto& g = plsdat::G();
  int16_t mode = 1, rec = 9;
  // The junk has to be overwritten by the read of a file that does not exist yet, which shows that
  // the buffer really gets the blank record.
  g.MachineParameter.SetFirst("junk");
  ASSERT_TRUE(plsdat::MachineParameterFile(mode, rec));
  EXPECT_EQ(g.MachineParameter.First(), std::string(8, ' '));
  EXPECT_EQ(Bytes(plsdat::kMachineParameterFile), std::string(64 * 16, ' '));

  // A file of 50 records keeps them and gains 51..64.
  std::string fifty;
  for (int i = 1; i <= 50; ++i) fifty += text::PadRight(std::to_string(i), 16);
  PutBytes(plsdat::kMachineParameterFile, fifty);
  mode = 0;
  ASSERT_TRUE(plsdat::MachineParameterFile(mode, rec));
  EXPECT_EQ(rec, 64);
  EXPECT_EQ(Bytes(plsdat::kMachineParameterFile), fifty + std::string(14 * 16, ' '));

  g.MachineParameter.SetFirst("650");
  g.MachineParameter.SetSecond("E71505");
  mode = 2;
  // Record 70 lies past the 64 existing ones, so this write also has to lengthen the file.
  rec = 70;
  ASSERT_TRUE(plsdat::MachineParameterFile(mode, rec));
  plsdat::Reset();
  mode = 1;
  ASSERT_TRUE(plsdat::MachineParameterFile(mode, rec));
  EXPECT_EQ(g.MachineParameter.Raw(1, 16), "650     E71505  ");
  mode = 1;
  rec = 80;  // beyond the end: a blank record
  ASSERT_TRUE(plsdat::MachineParameterFile(mode, rec));
  EXPECT_EQ(g.MachineParameter.Raw(1, 16), std::string(16, ' '));
}

// The reads of a start answered from one read of the file give what the file's own reads
// give: its records, blanks past its end, the count; a write in the scope reaches the file and
// the reads after it.
TEST_F(Files, MachineParametersReadAtOnceAreTheFilesOwn) {
  // The 50-record file must exist before the scope opens, because constructing ParameterReads
  // already extends it to 64 records, as the first check inside the scope shows.
  auto& g = plsdat::G();
  std::string fifty;
  for (int i = 1; i <= 50; ++i) fifty += text::PadRight(std::to_string(i), 16);
  PutBytes(plsdat::kMachineParameterFile, fifty);
  {
    plsdatfiles::ParameterReads reads;
    EXPECT_EQ(Bytes(plsdat::kMachineParameterFile), fifty + std::string(14 * 16, ' '));
    int16_t mode = 0, rec = 0;
    ASSERT_TRUE(plsdat::MachineParameterFile(mode, rec));
    EXPECT_EQ(rec, 64);
    struct Case {
      int16_t record;
      std::string raw;
    };
    // Records 7 and 50 hold data, 51 is one of the blanks added by the extension, and 80 is past
    // the end. The junk set before each read exposes one that leaves the buffer untouched.
    for (const Case& c : {Case{7, text::PadRight("7", 16)}, Case{50, text::PadRight("50", 16)},
                          Case{51, std::string(16, ' ')}, Case{80, std::string(16, ' ')}}) {
      mode = 1;
      rec = c.record;
      g.MachineParameter.SetFirst("junk");
      ASSERT_TRUE(plsdat::MachineParameterFile(mode, rec));
      EXPECT_EQ(g.MachineParameter.Raw(1, 16), c.raw) << c.record;
    }
    mode = 1;
    // Record 0 is refused with false, unlike a number past the end, which succeeds with blanks.
    rec = 0;
    EXPECT_FALSE(plsdat::MachineParameterFile(mode, rec));
    g.MachineParameter.SetFirst("650");
    g.MachineParameter.SetSecond("E71505");
    mode = 2;
    rec = 70;
    ASSERT_TRUE(plsdat::MachineParameterFile(mode, rec));
    // Record 70 is the one just written and 66 lies in the gap that write opened between 64 and
    // 70, so it must read as blanks.
    for (int16_t r : {int16_t{70}, int16_t{66}}) {
      plsdat::Reset();
      mode = 1;
      rec = r;
      ASSERT_TRUE(plsdat::MachineParameterFile(mode, rec));
      EXPECT_EQ(g.MachineParameter.Raw(1, 16), r == 70 ? "650     E71505  " : std::string(16, ' '));
    }
  }
  // The 50 records are followed by 19 blank ones, 51 to 69, and then record 70. Checked after the
  // scope closes, this shows that nothing was written back over the file at its end.
  EXPECT_EQ(Bytes(plsdat::kMachineParameterFile), fifty + std::string(19 * 16, ' ') + "650     E71505  ");
}

TEST_F(Files, StockSolutionTableOfTheDataSet) {
  auto& g = plsdat::G();
  // The selector decides which file the call works on, so the same record 7 is written once under
  // each selector value.
  for (int16_t set : {1, 2, 3}) {
    consoletables::T().DataSetSelector = set;
    g.StockSolution = records::StockSolutionRecord{};
    g.StockSolution.SetEntry3(1.5f);
    g.StockSolution.SetStamp("2024/03/15/08/30");
    int16_t mode = 2, rec = 7;
    float age = 0;
    ASSERT_TRUE(plsdat::StockSolutionFile(mode, rec, age));
  }
  EXPECT_EQ(Size("c:\\veskexe\\data\\ADD20.DAT"), 480 * 80);
  EXPECT_EQ(Size("c:\\veskexe\\data\\ADD20b.DAT"), 480 * 80);
  // A blank record: numbers zero, the stamp blank, bytes 41-80 zero.
  std::string blank = Bytes("c:\\veskexe\\data\\ADD20.DAT").substr(0, 80);
  EXPECT_EQ(blank, std::string(20, '\0') + std::string(20, ' ') + std::string(40, '\0'));

  // The loop leaves the selector at 3. It goes back to 1 so that the read and the deletion below
  // concern ADD20.DAT.
  consoletables::T().DataSetSelector = 1;
  plsdat::Reset();
  int16_t mode = 1, rec = 7;
  float age = 0;
  ASSERT_TRUE(plsdat::StockSolutionFile(mode, rec, age));
  EXPECT_FLOAT_EQ(g.StockSolution.Entry3(), 1.5f);
  EXPECT_FLOAT_EQ(age, 0.5f);  // 08:30 to 09:00
  // Deletion follows the selector too: the table of set 1 goes and ADD20b.DAT stays.
  mode = 3;
  ASSERT_TRUE(plsdat::StockSolutionFile(mode, rec, age));
  EXPECT_FALSE(files::Exists("c:\\veskexe\\data\\ADD20.DAT"));
  EXPECT_TRUE(files::Exists("c:\\veskexe\\data\\ADD20b.DAT"));
}

TEST_F(Files, StockSolutionAge) {
  // Ages follow the calendar: 31 January to 2 March is 30 days, or 720 hours, in 2023 and 31 days,
  // or 744 hours, in 2024. The 60 days from 1 January to 1 March 2024 would be 1440 hours but come
  // back as 999. A stamp one hour ahead of the clock gives -1.
  struct Case {
    const char* stamp;
    text::DateTime now;
    float hours;
  } cases[] = {
      {"2024/03/05/10/30", {2024, 3, 6, 10, 15}, 23.75f},
      {"2024/03/06/10/15", {2024, 3, 6, 10, 45}, 0.5f},
      {"2023/01/31/10/00", {2023, 3, 2, 10, 0}, 720.0f},
      {"2024/01/31/10/00", {2024, 3, 2, 10, 0}, 744.0f},  // 29 February is a day of age
      {"2024/01/01/00/00", {2024, 3, 1, 0, 0}, 999.0f},
      {"2024/03/06/11/00", {2024, 3, 6, 10, 0}, -1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    app.SetClock(c.now);
    plsdat::G().StockSolution.SetStamp(c.stamp);
    float age = 0;
    plsdat::StockSolutionAgeHours(age);
    EXPECT_NEAR(age, c.hours, 1e-4);
  }
}

TEST_F(Files, PositionsCountAsFoundAndExtendWithTheBuffer) {
  auto& g = plsdat::G();
  // The count is the one found before the file is extended: the first call reports 0 although it
  // leaves 320 records behind, and only the second reports 320.
  int16_t mode = 0, rec = 1;
  ASSERT_TRUE(plsdat::PositionCoordinateFile(mode, rec));
  EXPECT_EQ(rec, 0);
  EXPECT_EQ(Size(plsdat::kPositionFile), 320 * 20);
  mode = 0;
  rec = 1;
  ASSERT_TRUE(plsdat::PositionCoordinateFile(mode, rec));
  EXPECT_EQ(rec, 320);

  g.Position.SetX1(1200);
  g.Position.SetY2(-40);
  g.Position.SetTolerance(0.05f);
  mode = 2;
  rec = 199;
  ASSERT_TRUE(plsdat::PositionCoordinateFile(mode, rec));
  plsdat::Reset();
  // The record number is still 199 from the write, so this reads back the same position.
  mode = 1;
  ASSERT_TRUE(plsdat::PositionCoordinateFile(mode, rec));
  EXPECT_EQ(g.Position.X1(), 1200);
  EXPECT_EQ(g.Position.Y2(), -40);
  EXPECT_FLOAT_EQ(g.Position.Tolerance(), 0.05f);
  // Record numbers below 1 do nothing.
  mode = 0;
  rec = 0;
  ASSERT_TRUE(plsdat::PositionCoordinateFile(mode, rec));
  EXPECT_EQ(rec, 0);

  // A short layout file is extended with copies of the layout buffer as it is.
  g.PrintLayout.SetValue(1, 77);
  std::string name = "tres.dat";
  mode = 0;
  rec = 1;
  ASSERT_TRUE(plsdat::PrintLayoutFile(mode, rec, name));
  EXPECT_EQ(rec, 0);
  mode = 1;
  rec = 12;
  g.PrintLayout = records::PrintLayoutRecord{};
  ASSERT_TRUE(plsdat::PrintLayoutFile(mode, rec, name));
  EXPECT_EQ(g.PrintLayout.Value(1), 77);
}

TEST_F(Files, LastUseStampsAndBottleStock) {
  auto& g = plsdat::G();
  g.LastUse.SetDay(14);
  g.LastUse.SetSeconds(61234.5f);
  // Writing record 121 into a missing file creates the full table of 192 records, and record 1
  // shows that unwritten ones are zero bytes.
  int16_t mode = 2, rec = 121;
  ASSERT_TRUE(plsdat::LastUseStampFile(mode, rec));
  EXPECT_EQ(Size(plsdat::kLastUseFile), 192 * 6);
  EXPECT_EQ(Bytes(plsdat::kLastUseFile).substr(0, 6), std::string(6, '\0'));
  plsdat::Reset();
  mode = 1;
  ASSERT_TRUE(plsdat::LastUseStampFile(mode, rec));
  EXPECT_EQ(g.LastUse.Day(), 14);
  EXPECT_FLOAT_EQ(g.LastUse.Seconds(), 61234.5f);

  g.BottleStock.SetFilled(500);
  g.BottleStock.SetRemaining(321.5f);
  g.BottleStock.SetFillTime("202403150900");
  mode = 2;
  rec = 4;
  ASSERT_TRUE(plsdat::BottleStockFile(mode, rec));
  EXPECT_EQ(Size(plsdat::kBottleStockFile), 120 * 40);
  plsdat::Reset();
  mode = 1;
  ASSERT_TRUE(plsdat::BottleStockFile(mode, rec));
  EXPECT_EQ(g.BottleStock.Filled(), 500);
  EXPECT_FLOAT_EQ(g.BottleStock.Remaining(), 321.5f);
  EXPECT_EQ(g.BottleStock.FillTime(), "202403150900");
  // The other bottles of the new table are empty, not copies of the record written first.
  rec = 5;
  ASSERT_TRUE(plsdat::BottleStockFile(mode, rec));
  EXPECT_EQ(g.BottleStock.Filled(), 0);
  EXPECT_FLOAT_EQ(g.BottleStock.Remaining(), 0.0f);
  rec = 4;
  mode = 3;
  ASSERT_TRUE(plsdat::BottleStockFile(mode, rec));
  EXPECT_FALSE(files::Exists(plsdat::kBottleStockFile));
}

TEST_F(Files, BottleMapReplacesEntriesOutsideTheBottleRange) {
  auto& map = consoletables::T().BottleMapTable;
  files::MkDir("c:\\veskexe\\data");
  int16_t mode = 1, rec = 3;
  ASSERT_TRUE(plsdat::BottleMapFile(mode, rec));  // never saved: the identity map
  for (int p = 1; p <= 120; ++p) ASSERT_EQ(map[static_cast<size_t>(p)], p);

  records::BottleMapRecord r;
  for (int p = 1; p <= 120; ++p) r.SetBottle(p, static_cast<int16_t>(200 + p));
  // Positions 7, 8 and 9 get the unusable bottles 0, -3 and 2000 and must fall back to their own
  // number. 1536 at position 10 is still accepted, so the upper limit is not the 120 positions of
  // the map.
  r.SetBottle(7, 0);
  r.SetBottle(8, -3);
  r.SetBottle(9, 2000);
  r.SetBottle(10, 1536);
  // A map takes 240 bytes, two for each of 120 positions. The leading 240 zero bytes are record 1,
  // which puts the prepared map at record 2.
  PutBytes(plsdat::kBottleMapFile, std::string(240, '\0') + std::string(reinterpret_cast<const char*>(r.data()), 240));
  rec = 2;
  ASSERT_TRUE(plsdat::BottleMapFile(mode, rec));
  EXPECT_EQ(map[7], 7);
  EXPECT_EQ(map[8], 8);
  EXPECT_EQ(map[9], 9);
  EXPECT_EQ(map[10], 1536);
  EXPECT_EQ(map[1], 201);
  // The map is stored in the "data" folder, whatever the letter case of its name.
  EXPECT_TRUE(std::filesystem::exists(root_ / "c" / "veskexe" / "data" / "PP120.DAT"));
  // Saving at record 15 of a two-record file extends it, so the count that follows is 15.
  mode = 2;
  rec = 15;
  ASSERT_TRUE(plsdat::BottleMapFile(mode, rec));
  mode = 0;
  ASSERT_TRUE(plsdat::BottleMapFile(mode, rec));
  EXPECT_EQ(rec, 15);
}

// --- calibration --------------------------------------------------------------------------

class Calibration : public ConsoleFiles {
 protected:
  // Builds the table of axis 1 with distances falling from 24000 at point 1 to 2000 at point 12.
  // The positive corrections are 120, 100, then 60, with 30 at the last point; the negative ones
  // are 40 throughout. The buffer keeps these values, so a test can change one entry and save the
  // rest for another axis.
  void SetUp() override {
    ConsoleFiles::SetUp();
    auto& cal = plsdat::G().AxisCalibration;
    for (int j = 1; j <= 12; ++j) {
      cal.SetDistance(j, static_cast<int16_t>(26000 - 2000 * j));
      cal.SetPositiveCorrection(j, static_cast<int16_t>(j == 1 ? 120 : j == 2 ? 100 : 60));
      cal.SetNegativeCorrection(j, 40);
    }
    cal.SetPositiveCorrection(12, 30);
    int16_t mode = 2, rec = 1;
    ASSERT_TRUE(plsdat::AxisCalibrationFile(mode, rec));
  }
  // The direction argument is both input and output: it goes in as 1 or -1 and comes back as the
  // corrected target or a negative error code. Working on the by-value parameter leaves the
  // caller's variable alone.
  int16_t Compensate(int16_t axis, int16_t distance, int16_t direction) {
    plsdat::CompensateAxisTarget(axis, distance, direction);
    return direction;
  }
};

TEST_F(Calibration, DistanceCorrection) {
  // 23000 lies halfway between 24000 and 22000, so its correction is 110, halfway between 120 and
  // 100, giving 22890. Above the first point the correction stays 120. Between the last two points
  // the final 30 applies without interpolation, so 3000 gives 2970. Below 2000 the target is
  // halved: 1500 becomes 750.
  struct Case {
    int16_t distance, direction, result;
  } cases[] = {
      {23000, 1, 22890}, {30000, 1, 30000 - 120}, {3000, 1, 3000 - 30}, {1500, 1, 750},
      {2001, 1, 2001 - 30}, {23000, -1, 22960}, {5000, 1, 5000 - 60},
  };
  for (const auto& c : cases) EXPECT_EQ(Compensate(1, c.distance, c.direction), c.result) << c.distance;
  EXPECT_EQ(Size(plsdat::kAxisCalibrationFile), 120 * 72);
}

TEST_F(Calibration, UncalibratedAxisAndAxesOutOfRange) {
  auto& cal = plsdat::G().AxisCalibration;
  // One bad entry is enough to reject the whole direction, even though point 5 stands at 16000,
  // far from the 5000 asked for below.
  cal.SetNegativeCorrection(5, 30000);
  int16_t mode = 2, rec = 2;
  ASSERT_TRUE(plsdat::AxisCalibrationFile(mode, rec));
  PutText(529, "AXIS NOT CALIBRATED");
  EXPECT_EQ(Compensate(2, 5000, -1), -888);
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_EQ(app.messages()[0].prompt, "AXIS NOT CALIBRATED");
  EXPECT_FALSE(app.Ended());
  EXPECT_EQ(Compensate(2, 5000, 1), 5000 - 60);  // only the other direction is bad
  EXPECT_EQ(app.messages().size(), 1u);

  // With the file gone, a call that opened it before checking the axis could create it again. Axes
  // 0 and 11 must return -999 without touching the disk.
  std::filesystem::remove(Local(plsdat::kAxisCalibrationFile));
  EXPECT_EQ(Compensate(0, 100, 1), -999);
  EXPECT_EQ(Compensate(11, 100, 1), -999);
  EXPECT_FALSE(files::Exists(plsdat::kAxisCalibrationFile));
}

TEST_F(Calibration, DripCalibrationRoundTrip) {
  auto& d = plsdat::G().DripCalibration;
  d.SetValue(1, 0.03f);
  // The index is 61 + 30 * (123 - 121) + (5 - 1) = 125, the same value that PipeStep(123, 5) reads
  // back below.
  d.SetValue(61 + 30 * 2 + 4, 12.5f);  // pipe 123, step 5
  int16_t mode = 2, rec = 1;
  ASSERT_TRUE(plsdat::DripCalibrationFile(mode, rec));
  EXPECT_EQ(Size(plsdat::kDripCalibrationFile), 5 * 1320);
  plsdat::Reset();
  mode = 1;
  ASSERT_TRUE(plsdat::DripCalibrationFile(mode, rec));
  EXPECT_FLOAT_EQ(d.ValveTime(1), 0.03f);
  EXPECT_FLOAT_EQ(d.PipeStep(123, 5), 12.5f);
  mode = 0;
  ASSERT_TRUE(plsdat::DripCalibrationFile(mode, rec));
  EXPECT_EQ(rec, 5);
}

// --- dye master and stock bottles ---------------------------------------------------------

class Master : public ConsoleFiles {
 protected:
  // Starts each test with 264 blank master records in memory. Nothing reaches the disk until
  // Save() is called, so tests fill their records first.
  void SetUp() override {
    ConsoleFiles::SetUp();
    master_.resize(264);
  }
  // Record numbers count from 1 as in the file, so r must be 1 to 264; there is no range check.
  records::DyeMasterRecord& At(int r) { return master_[static_cast<size_t>(r - 1)]; }
  void Save(const std::string& file = "c:\\veskexe\\data\\vesk50.80") {
    std::string all;
    for (const auto& m : master_) all.append(reinterpret_cast<const char*>(m.data()), m.kLength);
    PutBytes(file, all);
  }
  // Looks a code up with mode 6 and returns the record found, or 0 for none. The search order is
  // passed through the global DyeSearchBalance, and the code is padded to 12 characters first.
  int16_t Find(std::string code, int16_t order) {
    plsdat::G().DyeSearchBalance = order;
    int16_t mode = 6, rec = 0;
    float c = 0;
    code = text::PadRight(code, 12);
    EXPECT_TRUE(plsdat::DyeMasterFile(mode, rec, code, c));
    return rec;
  }
  std::vector<records::DyeMasterRecord> master_;
};

TEST_F(Master, FindByCodeFollowsTheSearchOrder) {
  At(3).SetCode("RED-1");
  At(150).SetCode("RED-1");
  At(230).SetCode("LATE");
  Save();
  // RED-1 stands in two records, so the order decides which is found: 3 with order 1, 150 with
  // order 2. Letter case is ignored. LATE at record 230 is found only with order 2.
  EXPECT_EQ(Find("RED-1", 1), 3);
  EXPECT_EQ(Find("RED-1", 2), 150);
  EXPECT_EQ(Find("red-1", 1), 3);
  EXPECT_EQ(Find("LATE", 1), 0);
  EXPECT_EQ(Find("LATE", 2), 230);
  EXPECT_EQ(Find("NONE", 2), 0);
  // The second data set has its own master.
  consoletables::T().DataSetSelector = 2;
  EXPECT_EQ(Find("RED-1", 1), 0);
}

TEST_F(Master, FindByBottle) {
  At(5).SetCode("BLUE");
  At(5).SetConcentration(2, 0.5f);
  At(5).SetBottle(2, 44);
  At(6).SetCode("GHOST");
  At(6).SetBottle(1, 45);  // no concentration: not a stock slot
  Save();
  // Mode 8 searches by bottle: the bottle number goes in through rec, and the record comes back in
  // it, together with the code and the concentration of the matching slot.
  int16_t mode = 8, rec = 44;
  std::string code;
  float c = 0;
  ASSERT_TRUE(plsdat::DyeMasterFile(mode, rec, code, c));
  EXPECT_EQ(rec, 5);
  EXPECT_EQ(code, "BLUE");
  EXPECT_FLOAT_EQ(c, 0.5f);
  rec = 45;
  ASSERT_TRUE(plsdat::DyeMasterFile(mode, rec, code, c));
  EXPECT_EQ(rec, 0);
}

TEST_F(Master, StockBottleChoice) {
  At(1).SetCode("DYE");
  At(1).SetKind("D");
  At(1).SetUnit("%");
  At(1).SetConcentration(1, 0.1f);
  At(1).SetBottle(1, 12);
  At(1).SetConcentration(2, 1.0f);
  At(1).SetBottle(2, 40);
  At(2).SetCode("AUX");
  At(2).SetKind("A");
  At(2).SetUnit("g/l");
  At(2).SetConcentration(1, 10.0f);
  At(2).SetBottle(1, 90);
  Save();
  auto& t = consoletables::T();
  t.DyeAmountFactor = 1;
  t.AuxiliaryAmountFactor = 5;  // outside 0.5..2: taken as 1
  t.MinimumStockAmount = 0;     // outside 1..10: becomes 3

  // For DYE the solution is amount * goods / concentration: 1 * 10 / 0.1 = 100. For AUX it is
  // amount * bath / (10 * concentration): 2 * 200 / 100 = 4. With amount 0.002 the two slots give
  // 0.2 and 0.02, both under the minimum of 3, so the last slot is taken.
  struct Case {
    const char* code;
    float amount;
    int16_t preferred, bottle;
    float conc, solution;
    const char* unit;
  } cases[] = {
      {"DYE", 1, 0, 12, 0.1f, 100, "%"},
      {"DYE", 1, 2, 40, 1.0f, 10, "%"},
      {"DYE", 1, 3, 12, 0.1f, 100, "%"},   // preferred slot without a concentration
      {"DYE", 1, 5, 12, 0.1f, 100, "%"},   // slot 5 is not the console's
      {"DYE", 0.002f, 0, 40, 1.0f, 0.02f, "%"},  // no slot reaches the minimum: the last one
      {"AUX", 2, 0, 90, 10, 4, "g/l"},
      {"NONE", 1, 1, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " preferred " + std::to_string(c.preferred));
    std::string code = c.code, kind, unit, unitText;
    // The -1 values show whether the outputs are set even for an unknown code, which must yield 0.
    float amount = c.amount, goods = 10, bath = 200, conc = -1, solution = -1;
    // The variable carries the preferred slot in and the chosen bottle number out; slot 2 becomes
    // bottle 40.
    int16_t bottle = c.preferred;
    plsdat::ChooseStockBottle(code, amount, goods, bath, kind, unit, unitText, bottle, conc, solution);
    EXPECT_EQ(bottle, c.bottle);
    EXPECT_FLOAT_EQ(conc, c.conc);
    EXPECT_NEAR(solution, c.solution, 1e-4);
    EXPECT_EQ(unit, c.unit);
  }
  // The corrected minimum is written back to the shared table, not just used for the calculation.
  EXPECT_FLOAT_EQ(t.MinimumStockAmount, 3);
}

}  // namespace
