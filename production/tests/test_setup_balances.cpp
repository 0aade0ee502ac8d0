// Balance calibration QZ09F, the balance check QZADX6 and the stirrer-output test QZADX7.
#include "production/setup/QZ09F.h"
#include "production/setup/QZADX6.h"
#include "production/setup/QZADX7.h"
#include "cfg_fixture.h"

using prodtables::T;

namespace {
// Typed into a screen's code box, it opens the buttons that stay disabled without it.
constexpr const char* kCode = "7316284059*";

// Row 0 appends. The twelve blanks keep the place of the stamp, which is filled from the clock on
// storing, so the clock must stand at the wanted date before the call.
void AppendHistory(int16_t file, const std::string& tail) {
  QZQZ::G().CalibrationHistoryRow = std::string(12, ' ') + tail;
  int32_t row = 0;
  ASSERT_TRUE(QZQZ::CalibrationHistoryFile(2, row, file));
}
// The row passes through the shared CalibrationHistoryRow, the same buffer AppendHistory writes
// from. The text is returned by value, so a later call does not change it.
std::string HistoryRow(int16_t file, int32_t row) {
  QZQZ::CalibrationHistoryFile(1, row, file);
  return QZQZ::G().CalibrationHistoryRow;
}
// Mode 0 hands the row count back through n. File 0 holds the intervals, and a file with a
// balance's number holds its calibrations.
int32_t HistoryRows(int16_t file) {
  int32_t n = 0;
  QZQZ::CalibrationHistoryFile(0, n, file);
  return n;
}
}  // namespace

class BalanceCalibration : public Setup {
 protected:
  // Interval 0 stops the screen's own timer, so that advancing the clock ticks nothing and each
  // Timer1_Timer call in a test is exactly one tick.
  QZ09F& Screen() {
    QZ09F& f = cfgkit::BalanceCalibrationScreen();
    f.Show();
    f.Timer1.SetInterval(0);
    return f;
  }
  // The machine cycle sends the pending request.
  static void CycleSends(int b) { T().BalanceCalibrationFlags[static_cast<size_t>(b)] = 0; }
  // Balance b has its reading in cell 10 * b and its state two cells before: balance 1 uses cells
  // 10 and 8. State 3 is settled, 12 is restless.
  void Reading(int b, float grams, bool settled = true) {
    T().BalanceTable[static_cast<size_t>(10 * b)] = grams;
    T().BalanceTable[static_cast<size_t>(10 * b - 2)] = settled ? 3.0f : 12.0f;
  }
};

// A calibration becomes a history row only when three things hold: the machine cycle has taken the
// request, the reading is settled, and it lies above 50.
TEST_F(BalanceCalibration, RecordsOnlyASentCalibrationOnASettledReadingAbove50) {
  QZ09F& f = Screen();
  f.Text1[6].SetText(kCode);
  f.Text1_LostFocus(6);
  ASSERT_TRUE(f.Command1[1].Enabled());
  // Settled and above 50 before the request is even posted, so this old reading would pass the
  // weight check by itself.
  Reading(1, 120);
  f.Command1_Click(1);
  auto& t = T();
  EXPECT_EQ(t.BalanceCalibrationFlags[1], 4);
  EXPECT_EQ(t.BalanceCalibrationFlags[0], 1);
  EXPECT_EQ(t.BalanceCalibrationIndex[0], 1);
  EXPECT_FALSE(f.Command1[1].Enabled());
  // A second click while the request is pending posts nothing.
  t.BalanceCalibrationFlags[1] = 3;
  // The flag was set to 3 because a click posts 4: a repeated post would show as a changed value.
  f.Command1_Click(1);
  EXPECT_EQ(t.BalanceCalibrationFlags[1], 3);
  // Not yet sent: the old reading above 50 is not the calibration.
  f.Timer1_Timer();
  EXPECT_EQ(f.Label1[0].Caption(), "=====");
  EXPECT_EQ(HistoryRows(1), 0);
  CycleSends(1);
  // The steps build on each other and their order counts. The first still shows the old 120, the
  // second sits exactly on the limit, the third is heavy enough but restless, and only 50.01 meets
  // every condition.
  struct Step {
    float grams;
    bool settled;
    bool recorded;
  } steps[] = {{120, true, false} /* right after the send */, {50, true, false}, {70, false, false}, {50.01f, true, true}};
  for (const auto& s : steps) {
    app_->Advance(600);
    Reading(1, s.grams, s.settled);
    f.Timer1_Timer();
    EXPECT_EQ(HistoryRows(1) == 1, s.recorded) << s.grams;
  }
  // Twelve characters of stamp, ten of reading and eight blanks make a row of 30. The few seconds
  // advanced leave the stamp at 09:00.
  EXPECT_EQ(HistoryRow(1, 1), "202403150900" + std::string("0000050.01") + std::string(8, ' '));
  EXPECT_FALSE(f.Loaded());  // the screen closes itself after recording
}

TEST_F(BalanceCalibration, HistoryPagesTwelveRowsAtATime) {
  // Row i holds 100 + i, so the newest row, number 30, is recognised by its 130.0 at the top of
  // the page.
  for (int i = 1; i <= 30; ++i) AppendHistory(2, text::Format(100 + i, "0000000.00"));
  QZ09F& f = Screen();
  f.Label1_Click(2);
  EXPECT_EQ(f.Label6[0].Caption(), "30");
  EXPECT_EQ(f.Label7[4].Caption(), "130.0");
  EXPECT_EQ(f.Label7[0].Caption(), "2024");
  EXPECT_EQ(f.Label7[1].Caption(), "03");
  struct Page {
    int button;
    int top, bottom;
  } pages[] = {{7, 30, 19}, {6, 18, 7}, {6, 12, 1}, {5, 24, 13}, {5, 30, 19}};
  // Button 7 shows the newest page, 6 goes twelve rows back and 5 twelve forward, both held at the
  // ends. From top row 18 a step back would reach 6, but the page stops at 12 to stay full; from
  // 24 a step forward would reach 36 and stops at 30.
  for (const auto& p : pages) {
    f.Command1_Click(p.button);
    EXPECT_EQ(f.Label6[0].Caption(), std::to_string(p.top)) << p.button;
    EXPECT_EQ(f.Label6[11].Caption(), std::to_string(p.bottom)) << p.button;
  }
  // A balance without history: "-" rows and empty cells.
  f.Label1_Click(3);
  EXPECT_EQ(f.Label6[0].Caption(), "-");
  EXPECT_EQ(f.Label7[4].Caption(), "");
}

TEST_F(BalanceCalibration, IntervalsShowTheLastSavedValues) {
  QZ09F& f = Screen();
  // Pressed through the control and not through its handler: without the code a press must store
  // nothing.
  f.Command1[4].Click();
  EXPECT_EQ(HistoryRows(0), 0);
  // The last cell of the grid opens Save only with the code typed.
  f.Label7_Click(71);
  EXPECT_FALSE(f.Command1[4].Enabled());
  f.Text1[6].SetText(kCode);
  f.Label7_Click(71);
  ASSERT_TRUE(f.Command1[4].Enabled());
  // A leading zero is dropped, five digits empty the box, text without a number becomes 0 and a
  // fraction is rounded to whole days.
  struct Box {
    int box;
    const char* typed;
    const char* kept;
  } boxes[] = {{0, "0365", "365"}, {1, "12345", ""}, {2, "30", "30"}, {3, "abc", "0"}, {4, "7.6", "8"}};
  for (const auto& b : boxes) {
    Enter(f.Text1[b.box], b.typed, [&] { f.Text1_LostFocus(b.box); });
    EXPECT_EQ(f.Text1[b.box].Text(), b.kept) << b.typed;
  }
  f.Command1_Click(4);
  EXPECT_FALSE(f.Command1[4].Enabled());
  // One save appends a block of six rows, one per balance, with the interval as four digits after
  // the stamp. The next save adds another block instead of replacing the first, hence 12 rows
  // later.
  EXPECT_EQ(HistoryRows(0), 6);
  EXPECT_EQ(text::Mid(HistoryRow(0, 1), 13, 4), "0365");
  f.Text1[0].SetText("90");
  f.Text1[2].SetText("45");
  f.Command1[4].SetEnabled(true);
  f.Command1_Click(4);
  EXPECT_EQ(HistoryRows(0), 12);
  EXPECT_EQ(f.Label3[0].Caption(), "90");
  EXPECT_EQ(f.Label3[2].Caption(), "45");
  EXPECT_EQ(f.Label3[1].Caption(), "-");
  // Balances count from 1 and boxes from 0: balance 5 has the 8 left in box 4, which the second
  // save stored again.
  EXPECT_EQ(QZ09F::StoredInterval(5), 8);
}

TEST_F(BalanceCalibration, DaysLeftCountOnTheCalendar) {
  Store(44, 1, "0");
  AppendHistory(0, "0010");  // balance 1: every 10 days
  for (int n = 2; n <= 6; ++n) AppendHistory(0, "0000");
  AppendHistory(1, "0000100.00");  // calibrated 2024-03-15 09:00
  // Set after the rows are appended, because their stamps come from the clock. From 15 March 09:00
  // to 18 March 21:00 is 3.5 days, which leaves 6.5 of the 10.
  app_->SetClock({2024, 3, 18, 21, 0, 0, 0});
  QZ09F& f = Screen();
  EXPECT_EQ(f.Label5[0].Caption(), "3.5");  // days since the calibration
  // After a minute the same label changes from the days passed to the days left; the 61 seconds
  // are too short to alter the rounded value.
  app_->Advance(61000);
  f.Timer1_Timer();
  EXPECT_EQ(f.Label5[0].Caption(), "6.50");  // days left
}

// Row 6 has no balance behind it, so the handlers, called directly, must leave every flag at 0
// even though this code opens button 2.
TEST_F(BalanceCalibration, BalanceRowsPastTheMachinePostNothing) {
  QZ09F& f = Screen();
  f.Text1[6].SetText("8061779360");
  f.Text1_LostFocus(6);
  EXPECT_TRUE(f.Command1[2].Enabled());
  EXPECT_FALSE(f.Command1[4].Enabled());
  f.Label1_Click(6);
  f.Command1_Click(1);
  f.Command1_Click(2);
  f.Command1_Click(3);
  f.Timer1_Timer();
  EXPECT_EQ(f.Label1[0].Caption(), "-");
  for (float v : T().BalanceCalibrationFlags) EXPECT_EQ(v, 0);
  EXPECT_NE(T().BalanceCalibrationIndex[0], 6);
  // On the two-unit machine balances 4 and 5 are past it too.
  QZQZ::G().LineNumber = 2;
  // Cleared so that the 3 expected at the end can only come from the click on row 3, the last
  // balance this machine has.
  T().BalanceCalibrationIndex = {};
  f.Label1_Click(4);
  f.Command1_Click(2);
  EXPECT_EQ(T().BalanceCalibrationFlags[4], 0);
  f.Label1_Click(3);
  f.Command1_Click(2);
  EXPECT_EQ(T().BalanceCalibrationFlags[3], 0.5f);
  EXPECT_EQ(T().BalanceCalibrationIndex[0], 3);
}

// The click on label 7 only asks for a snapshot; the first settled tick takes it. Label 8 then
// shows the distance from it: 11 - 10.5 = 0.50.
TEST_F(BalanceCalibration, SnapshotWaitsForASettledReading) {
  QZ09F& f = Screen();
  Reading(1, 10, false);
  f.Label1_Click(7);
  f.Timer1_Timer();
  EXPECT_EQ(f.Label1[7].Caption(), "---");
  Reading(1, 10.5f, true);
  f.Timer1_Timer();
  EXPECT_EQ(f.Label1[7].Caption(), "10.50");
  Reading(1, 11, true);
  f.Timer1_Timer();
  EXPECT_EQ(f.Label1[8].Caption(), "0.50");
}

// On the simulated machine: the request goes out as D700, the balance calibrates and the
// calibrated reading is recorded.
TEST_F(BalanceCalibration, ACalibrationEndsOnTheSimulatedMachine) {
  WorkingMachine();
  PlugController(1);
  model_->SetWeight(1, 200);
  Start();
  app_->Advance(2000);
  // Opened without Screen(), which would stop the timer: here the screen must tick by itself to
  // record the reading and close.
  QZ09F& f = cfgkit::BalanceCalibrationScreen();
  f.Show();
  f.Text1[6].SetText(kCode);
  f.Text1_LostFocus(6);
  f.Command1_Click(1);
  bool restless = false;
  // At most 20 seconds, in steps of 50 ms so that the short restless phase of balance 1 is not
  // jumped over.
  for (int i = 0; i < 400 && f.Loaded(); ++i) {
    app_->Advance(50);
    restless = restless || T().BalanceTable[8] == 12;
  }
  EXPECT_FALSE(f.Loaded());
  EXPECT_TRUE(restless);
  ASSERT_EQ(model_->Calibrations().size(), 1u);
  EXPECT_EQ(model_->Calibrations()[0], 1);
  ASSERT_EQ(HistoryRows(1), 1);
  EXPECT_EQ(text::Mid(HistoryRow(1, 1), 13, 10), "0000200.00");
}

// --- the balance check --------------------------------------------------------------------------

class BalanceCheck : public Setup {
 protected:
  // The timer keeps running here, so the tests advance the clock a little to let the screen take
  // in new values.
  QZADX6& Screen() {
    QZADX6& f = cfgkit::BalanceCheckScreen();
    f.Show();
    return f;
  }
};

// The reading must lie strictly inside the limit, on either side of zero: 0.99 passes and 1.0 does
// not on balance 1, while balance 3 accepts -9.5 and refuses 10.
TEST_F(BalanceCheck, ConfirmsAReadingCloseToZero) {
  auto& t = T();
  t.MachineMode = 2;
  // A result of -1 is open and 0 is confirmed. Cell 0 sums them up: the screen holds it at -9
  // until all five balances are confirmed.
  t.BalanceCheckResults = {0, -1, -1, -1, -1, -1};
  for (int b = 1; b <= 5; ++b) t.BalanceDisplayFormats[static_cast<size_t>(b)] = "######0.00";
  QZADX6& f = Screen();
  EXPECT_EQ(t.BalanceCheckResults[0], -9);
  EXPECT_EQ(f.Label1[0].BackColor(), forms::QBColor(12));
  f.Text1[0].SetText(kCode);
  f.Text1_LostFocus(0);
  struct Case {
    int b;
    float reading;
    bool confirmed;
  } cases[] = {{1, 1.0f, false}, {1, 0.99f, true}, {2, -0.5f, true}, {3, 10, false}, {3, -9.5f, true}, {5, 9, true}};
  for (const auto& c : cases) {
    t.BalanceCheckResults[static_cast<size_t>(c.b)] = -1;
    t.BalanceTable[static_cast<size_t>(10 * c.b)] = c.reading;
    app_->Advance(20);
    f.Command1_Click(c.b);
    EXPECT_EQ(t.BalanceCheckResults[static_cast<size_t>(c.b)] == 0, c.confirmed) << c.b << " " << c.reading;
  }
  // No case above confirms balance 4, so it is set by hand as the last open one; the next tick
  // then clears cell 0.
  t.BalanceCheckResults[4] = 0;
  app_->Advance(20);
  EXPECT_EQ(t.BalanceCheckResults[0], 0);
  EXPECT_EQ(f.Label1[0].BackColor(), forms::QBColor(0));
}

TEST_F(BalanceCheck, OutsideModeTwoBalancesFourAndFiveAreNotRead) {
  auto& t = T();
  t.MachineMode = 1;
  t.BalanceCheckResults = {0, -1, -1, -1, -1, -1};
  // A reading of 0 would be confirmed at once if balance 5 were read, so the refusal below comes
  // from the mode alone.
  t.BalanceTable[50] = 0;
  QZADX6& f = Screen();
  f.Label1_Click(5);  // the code label without the code typed
  EXPECT_FALSE(f.Command1[1].Enabled());
  f.Text1[0].SetText(kCode);
  f.Label1_Click(5);  // the code label: the code is typed, the buttons open
  EXPECT_TRUE(f.Command1[5].Enabled());
  app_->Advance(30);
  EXPECT_EQ(f.Label2[4].Caption(), "----");
  f.Command1_Click(5);
  EXPECT_EQ(t.BalanceCheckResults[5], -1);
  // Zero commands: only for a balance that is read, never for balance 4, only with the code.
  f.Label2_Click(3);
  f.Label2_Click(4);
  EXPECT_EQ(t.BalanceCommandTable[4], 0);
  EXPECT_EQ(t.BalanceCommandTable[5], 0);
  // Labels count from 0 and balances from 1: label 1 posts for balance 2.
  f.Label2_Click(1);
  EXPECT_EQ(t.BalanceCommandTable[2], 0.5f);
  t.BalanceCommandTable[2] = 0.7f;  // still pending: not repeated
  f.Label2_Click(1);
  EXPECT_EQ(t.BalanceCommandTable[2], 0.7f);
  f.Text1[0].SetText("wrong");
  f.Label2_Click(0);
  EXPECT_EQ(t.BalanceCommandTable[1], 0);
}

// The upper limit depends on the box: 16 is too much for box 2 but fits box 4. A refused entry
// empties the box instead of being cut to the limit.
TEST_F(BalanceCheck, TestWeightBoxesHaveTheirRanges) {
  T().MachineMode = 2;
  QZADX6& f = Screen();
  struct Case {
    int box;
    const char* typed;
    const char* kept;
  } cases[] = {{2, "16", ""}, {4, "16", "16"}, {1, "15", "15"}, {3, "201", ""}, {5, "-1", ""}, {4, "12345678", ""}};
  for (const auto& c : cases) {
    Enter(f.Text1[c.box], c.typed, [&] { f.Text1_LostFocus(c.box); });
    EXPECT_EQ(f.Text1[c.box].Text(), c.kept) << c.box << " " << c.typed;
  }
}

TEST_F(BalanceCheck, TheZeroCommandReachesTheSimulatedBalance) {
  WorkingMachine();
  PlugController(1);
  model_->SetWeight(2, 3.4);
  Start();
  app_->Advance(1000);
  T().MachineMode = 2;
  QZADX6& f = Screen();
  f.Text1[0].SetText(kCode);
  f.Text1_LostFocus(0);
  f.Label2_Click(1);
  // Time for the machine cycle to send the command and read the balance again; the confirmation
  // below needs the new zero, not the old 3.4.
  app_->Advance(2000);
  EXPECT_EQ(model_->Weight(2), 0);
  ASSERT_FALSE(model_->BalanceCommands().empty());
  EXPECT_EQ(model_->BalanceCommands().back().reg, 704);
  EXPECT_EQ(model_->BalanceCommands().back().value, 5);
  f.Command1_Click(2);
  EXPECT_EQ(T().BalanceCheckResults[2], 0);
}

// --- the stirrer-output test --------------------------------------------------------------------

class OutputTest : public Setup {
 protected:
  QZADX7& Screen() {
    QZADX7& f = cfgkit::OutputTestScreen();
    f.Show();
    return f;
  }
};

TEST_F(OutputTest, ValuesAreKeptInGrams) {
  QZADX7& f = Screen();
  f.Text1[0].SetText("1.25");
  f.Text1[1].SetText("0.0004");
  f.Text1[2].SetText("x");
  f.Command1_Click(2);
  // Drops the values held in memory, so that those checked next come from the file. Typed values
  // are stored times 1000: 1.25 becomes 1250, and text that is no number becomes 0.
  newpp::Reset();
  ASSERT_TRUE(newpp::OutputTestValuesFile(1, 1, 1));
  EXPECT_FLOAT_EQ(newpp::G().OutputTestValues.Value(1), 1250);
  EXPECT_NEAR(newpp::G().OutputTestValues.Value(2), 0.4, 1e-4);
  EXPECT_EQ(newpp::G().OutputTestValues.Value(3), 0);
  f.Command1_Click(0);
  f.Show();
  EXPECT_EQ(f.Text1[0].Text(), "1.25");
  // The stored 0.4 g is too small for the decimals shown, so the box reads 0.0 although the file
  // keeps the value.
  EXPECT_EQ(f.Text1[1].Text(), "0.0");
}

TEST_F(OutputTest, StirrersStopOnTheirInputFlag) {
  auto& t = T();
  QZADX7& f = Screen();
  EXPECT_EQ(t.PlcInputWordsB[0], 1);  // the flags are read while the test is open
  // The running time is chosen first, since "on" starts a stirrer with the time selected at that
  // moment.
  f.Label6_Click(15);  // 1000 s
  f.Label3_Click(0);
  EXPECT_EQ(t.OutputTableB[1], 1000);
  // "on" leaves the flag to the controller: rows 11 and 12 keep running.
  f.Label3_Click(10);
  f.Label3_Click(11);
  app_->Advance(100);
  EXPECT_EQ(t.PlcInputWordsB[11], 0);
  EXPECT_EQ(t.OutputTableB[11], 1000);
  EXPECT_EQ(t.OutputTableB[12], 1000);
  t.PlcInputWordsB[1] = 1;
  // One tick of the screen is enough to see the raised flag and set the remaining time to 0.
  app_->Advance(40);
  EXPECT_EQ(t.OutputTableB[1], 0);
  EXPECT_EQ(f.Label2[0].BackColor(), forms::QBColor(12));
  // "on" with the flag up, or with the port's metering output running, does nothing.
  f.Label3_Click(0);
  EXPECT_EQ(t.OutputTableB[1], 0);
  t.OutputTableA[3] = 5;
  t.OutputTableA[47] = 10;
  f.Label3_Click(2);
  EXPECT_LE(t.OutputTableB[3], 0);
  // STOP switches the metering outputs off, not the stirrers; "off" does.
  f.Command1_Click(1);
  EXPECT_EQ(t.OutputTableA[3], 0);
  EXPECT_EQ(t.OutputTableB[11], 1000);
  f.Label4_Click(10);
  EXPECT_EQ(t.OutputTableB[11], 0);
}

// On lundr's machine the stirrer of port k runs by its frame at D(400 + k), timed at 29 + k.
TEST_F(OutputTest, OnTheMachineTheStirrerRunsByItsFrame) {
  WorkingMachine();
  PlugController(1);
  Start();
  app_->Advance(100);
  QZADX7& f = Screen();
  f.Label6_Click(5);  // 50 s
  f.Label3_Click(4);  // port 5
  app_->Advance(100);
  // Collects the first word of each frame written to D405, so a frame sent twice would show as an
  // extra entry.
  auto words = [&] {
    std::vector<int32_t> v;
    for (const auto& w : Writes(405))
      if (!w.empty()) v.push_back(w.front());
    return v;
  };
  // The frame carries tenths of a second: 50 s goes out as 500. Switching off sends a 0 to the
  // same register.
  EXPECT_EQ(words(), std::vector<int32_t>{500});
  EXPECT_TRUE(model_->OutputOn('B', 5));
  EXPECT_GT(T().OutputTableB[34], 0);
  EXPECT_NE(f.Label5[4].Caption(), "--");
  f.Label4_Click(4);
  app_->Advance(100);
  EXPECT_EQ(words(), (std::vector<int32_t>{500, 0}));
  EXPECT_FALSE(model_->OutputOn('B', 5));
  EXPECT_EQ(f.Label5[4].Caption(), "--");
}
