// The settings screens: the coordinate and stepper screen (boxes, fills, jog, the code, the turn
// test, the in/out test on the simulated machine), the process settings screen, the direct
// loading of a pot, the heating-program editor and the run history.
#include "dyeing/sorbi/DQ0DD.h"
#include "dyeing/sorbi/RD88B.h"
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/dq0cc.h"
#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/tests/sorbi_fixture.h"

using namespace sorbi;

namespace {

// The three screens are reset before the base class tears down, so none is carried over into the
// next test.
class SorbiScreens : public Sorbi {
 protected:
  void TearDown() override {
    ResetProcessSettings();
    ResetProgramEditor();
    ResetRunHistory();
    Sorbi::TearDown();
  }
  // The coordinate screen on the prepared machine with the link loaded (no main screen).
  RD88A& Open() {
    Prepared();
    Plug();
    Start();
    op777::LoadPotSettings();
    RD88A& rd = CoordinateScreen();
    rd.Show();
    return rd;
  }
  // Setting the text by code does not run the box's focus handler, so it is called here by hand;
  // the handler checks the code.
  static void Code(RD88A& rd, const std::string& code = "7316284059") {
    rd.Text1[87].SetText(code);
    rd.Text1_LostFocus(87);
  }
  // Starts the in/out test of the selected pot and, once it waits for input A (after its closing
  // step, which clears the carriage), puts a cup on the carriage as the operator does.
  bool StartTest(RD88A& rd) {
    // Returns false if step 3 is not reached within 60 s, so callers have to assert the result.
    rd.Command2_Click(16);
    if (!RunUntil([&] { return rd.InOutTestTable[1] == 3; }, 60000)) return false;
    model_->SetCarrying(1, true);
    return true;
  }
  // Reads through the shared T().Setting buffer and returns the record with its padding; callers
  // trim it or compare all ten characters.
  static std::string Record(int16_t file, int16_t record) {
    int16_t r = record;
    SORBI::SettingFile(1, r, file);
    return T().Setting.Value();
  }
};

}  // namespace

// Boxes 24 and 28 are positions 1 and 5, four steps apart: (300 - 100) / 4 = 50, carried on to
// position 8 at 450. The carriage value of position 5 is copied to all eight rows.
TEST_F(SorbiScreens, FillOneToFiveSpreadsThePotDriveRowsAndSavesWithTheCode) {
  RD88A& rd = Open();
  Code(rd);
  rd.Text1[24].SetText("100");
  rd.Text1[28].SetText("300");
  rd.Text1[4].SetText("21000");
  rd.Command1_Click(3);
  const char* inner[] = {"100", "150", "200", "250", "300", "350", "400", "450"};
  for (int k = 0; k <= 7; ++k) {
    EXPECT_EQ(text::Trim(rd.Text1[24 + k].Text()), inner[k]) << k;
    EXPECT_EQ(text::Trim(rd.Text1[k].Text()), "21000") << k;
  }
  // A box is saved in the record one above its index, so box 25 is record 26.
  EXPECT_EQ(text::Trim(Record(22, 26)), "150");
  EXPECT_EQ(text::Trim(Record(22, 3)), "21000");
  EXPECT_FALSE(rd.Command1[3].Enabled());
}

// Boxes 32 and 40 are outer positions 1 and 9, half a circle apart. The step is 800 / 8 = 100 and
// runs on through box 47 at 1500.
TEST_F(SorbiScreens, FillOneToNineSpreadsTheOuterRows) {
  RD88A& rd = Open();
  Code(rd);
  rd.Text1[32].SetText("0");
  rd.Text1[40].SetText("800");
  rd.Command1_Click(4);
  for (int k = 0; k <= 7; ++k) {
    EXPECT_EQ(text::Trim(rd.Text1[32 + k].Text()), std::to_string(100 * k)) << k;
    EXPECT_EQ(text::Trim(rd.Text1[40 + k].Text()), std::to_string(800 + 100 * k)) << k;
  }
  EXPECT_EQ(text::Trim(Record(22, 34)), "100");
}

// Filling the boxes is not enough to store them: record 26 has to stay as it was. Neither caption
// may supply a code or switch on saving, and a wrong code leaves the save button disabled too.
TEST_F(SorbiScreens, WithoutTheTypedCodeNothingIsSavedAndTheCaptionGivesNoCode) {
  RD88A& rd = Open();
  const std::string before = Record(22, 26);
  rd.Text1[24].SetText("100");
  rd.Text1[28].SetText("300");
  rd.Command1_Click(3);
  EXPECT_EQ(Record(22, 26), before);
  rd.Label1_Click(11);  // "入口"
  EXPECT_FALSE(rd.Command1[1].Enabled());
  EXPECT_FALSE(rd.Command1[2].Enabled());
  rd.Label1_Click(15);  // "即存"
  EXPECT_EQ(rd.SaveAtOnce, 0);
  Code(rd, "1234");
  EXPECT_FALSE(rd.Command1[2].Enabled());
  // The focus handler is not called here, so the click on the caption has to read the code box
  // itself.
  rd.Text1[87].SetText("7316284059");
  rd.Label1_Click(11);
  EXPECT_TRUE(rd.Command1[1].Enabled());
  EXPECT_TRUE(rd.Command1[2].Enabled());
}

// Each refused click must say why, both in one message and on the status line, and leave the file
// unchanged.
TEST_F(SorbiScreens, WithoutTheCodeTheFillsAndSaveAtOnceSayTheCodeIsNeeded) {
  RD88A& rd = Open();
  const struct {
    const char* what;
    std::function<void()> click;
  } cases[] = {
      {"1 - 5", [&] { rd.Command1_Click(3); }},
      {"1 - 9", [&] { rd.Command1_Click(4); }},
      {"即存", [&] { rd.Label1_Click(15); }},
  };
  for (const auto& c : cases) {
    // Messages and status line are emptied on each round, so what is found belongs to this click
    // and not to the one before.
    app_->ClearMessages();
    rd.Label16.SetCaption("");
    const std::string before = Record(22, 26);
    rd.Text1[24].SetText("100");
    rd.Text1[28].SetText("300");
    c.click();
    ASSERT_EQ(app_->messages().size(), 1u) << c.what;
    EXPECT_NE(app_->messages()[0].prompt.find("technician code"), std::string::npos) << c.what;
    EXPECT_NE(rd.Label16.Caption().find("technician code"), std::string::npos) << c.what;
    EXPECT_EQ(Record(22, 26), before) << c.what;
  }
  EXPECT_EQ(rd.SaveAtOnce, 0);
  Code(rd);
  EXPECT_EQ(rd.Label16.Caption(), "") << "the code given clears the line";
  app_->ClearMessages();
  rd.Command1_Click(3);
  EXPECT_TRUE(app_->messages().empty());
}

// At step 3 the test waits for a cup without a time limit in view: two more seconds change nothing
// but leave the request on the status line.
TEST_F(SorbiScreens, TheInOutTestAsksForItsCupAndTheTechniciansCupStartsIt) {
  RD88A& rd = Open();
  rd.Label2_Click(0);
  rd.Command2_Click(16);
  ASSERT_TRUE(RunUntil([&] { return rd.InOutTestTable[1] == 3; }, 60000));
  app_->Advance(2000);
  EXPECT_EQ(rd.InOutTestTable[1], 3) << "no cup on the carriage";
  EXPECT_NE(rd.Label16.Caption().find("Put a cup on carriage 1"), std::string::npos);
  // The simulated technician puts the cup on after the carriage has waited at the pot.
  model_->settings().handCup = 3;
  // Seats are tested in order, so a mark on seat 2 shows that the test has gone on past the first
  // one.
  ASSERT_TRUE(RunUntil([&] { return rd.SeatTestMarks[2] == 1; }, 60000));
  EXPECT_EQ(rd.Label16.Caption(), "");
  rd.Command2_Click(17);
  // The start button is enabled again only when the closing step is through, so it serves as the
  // sign that the test has ended.
  ASSERT_TRUE(RunUntil([&] { return rd.Command2[16].Enabled(); }, 60000));
}

TEST_F(SorbiScreens, TheCodeComesFromTheSettingsFile) {
  RD88A& rd = Open();
  std::filesystem::create_directories(root_ / "config");
  // The file is written after the screen was opened, so the code must be looked up when it is
  // checked, not when the screen loads. A code in the file replaces the built-in one, which is
  // then refused.
  std::ofstream(root_ / "config" / "sorbi.txt") << "TechnicianCode\t4242\n";
  Code(rd);
  EXPECT_FALSE(rd.CodeGiven);
  Code(rd, "4242");
  EXPECT_TRUE(rd.CodeGiven);
}

// For the selected row, leaving the box limits the number to 0 up to the drive's range, here
// 20000, writes it back to the box and sends the drive there. Text without a number counts as 0.
TEST_F(SorbiScreens, ATypedCoordinateIsLimitedToTheDrivesRange) {
  RD88A& rd = Open();
  St(4, 11) = 20000;
  rd.Label2_Click(0);
  struct Case {
    const char* typed;
    const char* shown;
    float target;
  };
  const Case cases[] = {{"99999", "20000", 20000}, {"-5", "0", 0}, {"abc", "0", 0}, {"12345", "12345", 12345}};
  for (const Case& c : cases) {
    rd.Text1[0].SetText(c.typed);
    rd.Text1_LostFocus(0);
    EXPECT_EQ(text::Trim(rd.Text1[0].Text()), c.shown) << c.typed;
    EXPECT_EQ(St(4, 4), c.target) << c.typed;
  }
  // A box of a row that is not selected moves nothing.
  St(4, 4) = 0;
  rd.Text1[1].SetText("5000");
  rd.Text1_LostFocus(1);
  EXPECT_EQ(St(4, 4), 0);
  EXPECT_EQ(rd.Text1[1].Text(), "5000");
}

// One jog moves the carriage by 4 * 50 = 200, from 1000 to 1200, and the pot drive by 50, from 500
// to 550. Each new value goes both to the box and to the target of the drive, 4 for the carriage
// and 7 for pot 1.
TEST_F(SorbiScreens, JogMovesTheCarriageFourStepsAndThePotOne) {
  RD88A& rd = Open();
  ASSERT_EQ(rd.JogStep, 50);
  rd.Label2_Click(0);
  rd.Text1[0].SetText("1000");
  rd.Text1[24].SetText("500");
  rd.Command3_Click(0);
  EXPECT_EQ(text::Trim(rd.Text1[0].Text()), "1200");
  EXPECT_EQ(St(4, 4), 1200);
  rd.Command3_Click(2);
  EXPECT_EQ(text::Trim(rd.Text1[24].Text()), "550");
  EXPECT_EQ(St(7, 4), 550);
}

TEST_F(SorbiScreens, TheFarCarriageRowsAndAJogWithoutARowDoNothing) {
  RD88A& rd = Open();
  rd.Text1[0].SetText("1000");
  rd.Command3_Click(0);
  EXPECT_EQ(rd.Text1[0].Text(), "1000");
  // Label2 counts from 0 and SelectedRow from 1, so index 2 selects row 3. Indexes 27 and 31 must
  // leave that selection alone.
  rd.Label2_Click(2);
  rd.Label2_Click(27);
  EXPECT_EQ(rd.SelectedRow, 3);
  rd.Label2_Click(31);
  EXPECT_EQ(rd.SelectedRow, 3);
}

class SorbiScreensAtMidnight : public SorbiScreens {
 protected:
  void SetUp() override { Begin(text::DateTime{2009, 1, 15, 23, 59, 50, 0}); }
};

TEST_F(SorbiScreensAtMidnight, TheTurnTestIsTimedAcrossMidnight) {
  RD88A& rd = Open();
  rd.Label9_Click(3);
  // Both timers are stopped, so the only tick of the turn test is the one called below.
  Link().Timer1.SetInterval(0);
  rd.Timer1.SetInterval(0);
  St(7, 1) = 1;  // the pot drive still turns
  rd.TurnStartTime = Now();
  app_->Advance(20000);
  rd.Timer1_Timer();
  EXPECT_NE(rd.TurnStartTime, 0);
  // The start lies near the end of one day and the tick in the next, where the seconds of the day
  // are smaller. A plain difference would be negative; the caption must still show about 20.
  EXPECT_NEAR(text::Val(rd.Label1[6].Caption()), 20, 1);
}

// Label14 counts from 0, so index 2 is pot 3, which is switched off, and index 5 is pot 6.
// Selecting pot 6 also sets its carriage set, 2, and its drive, 6 + 6 = 12.
TEST_F(SorbiScreens, APotNotInUseCannotBeSelected) {
  RD88A& rd = Open();
  ASSERT_EQ(rd.SelectedPot, 1);
  T().PotEnabled[3] = 0;
  rd.Label14_Click(2);
  EXPECT_EQ(rd.SelectedPot, 1);
  rd.Label14_Click(5);
  EXPECT_EQ(rd.SelectedPot, 6);
  EXPECT_EQ(rd.PotCarriageSet, 2);
  EXPECT_EQ(rd.SelectedDrive, 12);
}

// Follows saved values to where they are used: the parameter to the state of drive 4, the
// coordinate to the target of a later move.
TEST_F(SorbiScreens, SavedParametersAndCoordinatesReachTheLink) {
  RD88A& rd = Open();
  Code(rd);
  rd.Label4_Click(3);
  rd.Text1[60].SetText("15000");
  rd.Text1_LostFocus(60);
  rd.Command1_Click(1);
  EXPECT_EQ(St(4, 9), 15000);
  rd.Text1[0].SetText("33000");
  rd.Text1_LostFocus(0);
  rd.Text1_LostFocus(87);
  rd.Command1_Click(2);
  int16_t pot = 1, outer = 0, inner = 1, result = 0;
  // The target is cleared so that the drive can take a move and the 33000 below can only come from
  // the saved coordinate.
  St(4, 4) = 0;
  ZEVRO::MoveToPotPosition(pot, outer, inner, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(St(4, 4), 33000);
}

// With the pot drive idle the tick ends the test: 5 turns in 20 s are 15.0 a minute, the start
// time goes back to 0 and the pot output is switched off.
TEST_F(SorbiScreens, TheTurnTestShowsSecondsAndTurnsAMinute) {
  RD88A& rd = Open();
  rd.Label9_Click(3);
  ASSERT_EQ(rd.TurnCount, 5);
  rd.TurnStartTime = Now() - 20;
  rd.Timer1_Timer();
  EXPECT_EQ(rd.Label1[6].Caption(), "20");
  EXPECT_EQ(rd.Label1[22].Caption(), "15.0");
  EXPECT_EQ(rd.TurnStartTime, 0) << "the pot drive is idle: the turns are done";
  EXPECT_EQ(Writes(1280).back(), std::vector<int32_t>{0});
}

TEST_F(SorbiScreens, ThePotOutputSwitchWritesTwice300msApart) {
  RD88A& rd = Open();
  // Opening the screen may already have written to 1280, so only writes added by the click are
  // counted.
  const size_t before = Writes(1280).size();
  const double t0 = app_->NowMs();
  rd.Label1_Click(5);
  EXPECT_GE(app_->NowMs() - t0, 300);
  const auto writes = Writes(1280);
  ASSERT_EQ(writes.size(), before + 2);
  EXPECT_EQ(writes.back(), std::vector<int32_t>{1});
  EXPECT_EQ(rd.Label1[5].BackColor().ToRgb(), forms::QBColor(9).ToRgb());
}

// Runs all 24 seats of the pot, 8 inner and 16 outer. Mark 1 stands for a seat that passed, and
// its row label changes colour with it.
TEST_F(SorbiScreens, TheInOutTestRunsOverTheSeatsOfThePotAndCloses) {
  RD88A& rd = Open();
  rd.Label2_Click(0);
  ASSERT_TRUE(StartTest(rd));
  EXPECT_FALSE(rd.Command2[16].Enabled());
  // The step alone is not enough: the test is over when the step is 0 and the start button is
  // enabled again.
  ASSERT_TRUE(RunUntil([&] { return rd.InOutTestTable[1] == 0 && rd.Command2[16].Enabled(); }, 400000));
  for (int n = 1; n <= 24; ++n) {
    EXPECT_EQ(rd.SeatTestMarks[static_cast<size_t>(n)], 1) << n;
    EXPECT_EQ(rd.Label2[n - 1].ForeColor().ToRgb(), forms::QBColor(11).ToRgb()) << n;
  }
  EXPECT_EQ(rd.AutoMode, 1);
  EXPECT_FALSE(rd.Command2[17].Enabled());
  EXPECT_FALSE(model_->Carrying(1)) << "the closing step puts the cup down at the carriage's home";
  EXPECT_TRUE(app_->messages().empty());
}

// Index 9 is seat 10. The test begins there, and the seats before it stay unmarked, which is
// different from failed.
TEST_F(SorbiScreens, TheInOutTestStartsAtTheSelectedRow) {
  RD88A& rd = Open();
  rd.Label2_Click(9);
  ASSERT_TRUE(StartTest(rd));
  ASSERT_TRUE(RunUntil([&] { return rd.SeatTestMarks[10] == 1; }, 60000));
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(rd.SeatTestMarks[static_cast<size_t>(n)], 0) << n;
  rd.Command2_Click(17);
  ASSERT_TRUE(RunUntil([&] { return rd.Command2[16].Enabled(); }, 60000));
  EXPECT_EQ(rd.InOutTestTable[0], 0);
}

// Index 24 lies just past the 24 seat rows, so there is no seat to test. The test still starts and
// waits for its cup, then goes to the closing step without marking a seat.
TEST_F(SorbiScreens, WithACarriageSetRowSelectedTheTestClosesAtOnce) {
  RD88A& rd = Open();
  rd.Label2_Click(24);
  EXPECT_EQ(rd.SelectedDrive, 4);
  ASSERT_TRUE(StartTest(rd));
  ASSERT_TRUE(RunUntil([&] { return rd.Command2[16].Enabled(); }, 60000));
  for (int n = 1; n <= 24; ++n) EXPECT_EQ(rd.SeatTestMarks[static_cast<size_t>(n)], 0) << n;
}

TEST_F(SorbiScreens, ATestStoppedByItsRetriesClosesAndTheScreenTakesClicksAgain) {
  RD88A& rd = Open();
  // The simulated machine no longer puts the cup in, so seat 1 uses up its retries and gets mark
  // 2. The test must then close by itself, or the screen would go on refusing pot selection.
  model_->settings().putIn = false;
  rd.Label2_Click(0);
  ASSERT_TRUE(StartTest(rd));
  ASSERT_TRUE(RunUntil([&] { return rd.Command2[16].Enabled(); }, 120000));
  EXPECT_EQ(rd.SeatTestMarks[1], 2);
  EXPECT_FALSE(rd.Command2[17].Enabled());
  EXPECT_EQ(rd.InOutTestTable[0], 0);
  rd.Label14_Click(1);
  EXPECT_EQ(rd.SelectedPot, 2) << "pot selection works again";
}

// Box n belongs to record n + 81, so box 15 is record 96, the program number of pot 1. The box
// shows 8 of the 10 characters, but a save takes up to 10 from it, and an empty box saves ten
// blanks.
TEST_F(SorbiScreens, ProcessSettingsShowEightCharactersSaveTenAndNeverStoreTheCode) {
  Prepared();
  Setting(33, 96, "123456789A");
  Setting(33, 95, "SECRET");
  ShowProcessSettings();
  RD88B& f = *ProcessSettingsScreen();
  EXPECT_EQ(f.Text1[15].Text(), "12345678");
  EXPECT_EQ(f.Text1[14].Text(), "");
  EXPECT_EQ(f.Text1[8].Text(), "1");  // record 89, the controller port
  EXPECT_FALSE(f.Command1[1].Enabled());
  f.Label1_Click(18);
  EXPECT_FALSE(f.Command1[1].Enabled()) << "the COM caption gives no code of its own";
  f.Text1[14].SetText("7316284059");
  f.Text1_LostFocus(14);
  ASSERT_TRUE(f.Command1[1].Enabled());
  f.Text1[15].SetText("ABCDEFGHIJKL");
  f.Text1[16].SetText("");
  f.Command1_Click(1);
  EXPECT_EQ(Record(33, 96), "ABCDEFGHIJ");
  EXPECT_EQ(Record(33, 97), std::string(10, ' '));
  // Box 14 takes the code, and its record 95 is saved as blanks, so neither the old content nor
  // the typed code remains in the file.
  EXPECT_EQ(Record(33, 95), std::string(10, ' '));
  EXPECT_EQ(Ps(2, 1), 1) << "the blank program number of pot 2 loads as 1";
}

// Index 1 is pot 2, whose records begin after 48: marks at 48 + position, counters 24 further on.
// Clicks change only PositionCodeRow; the file changes with the save, which needs the code.
TEST_F(SorbiScreens, ThePositionTableTogglesAndSavesTheCodesWithoutTheCounters) {
  Prepared();
  Setting(44, 48 + 3, "1");
  Setting(44, 48 + 24 + 3, "000007");
  ShowProcessSettings();
  RD88B& f = *ProcessSettingsScreen();
  f.Label6_Click(1);
  EXPECT_EQ(f.PositionCodeRow[3], 1);
  EXPECT_EQ(f.Label5[2].Caption(), "7");
  EXPECT_EQ(f.Label3[2].BackColor().ToRgb(), forms::QBColor(12).ToRgb());
  f.Label3_Click(2);  // "OFF" of a row already off turns it on
  EXPECT_EQ(f.PositionCodeRow[3], 0);
  f.Label4_Click(5);
  EXPECT_EQ(f.PositionCodeRow[6], 1);
  f.Command1_Click(2);
  EXPECT_EQ(Record(44, 48 + 3), "1         ") << "no save without the code";
  f.Text1[14].SetText("7316284059");
  f.Text1_LostFocus(14);
  f.Command1_Click(2);
  EXPECT_EQ(Record(44, 48 + 3), "0         ");
  EXPECT_EQ(Record(44, 48 + 6), "1         ");
  // The counter shares the file with the marks, so a save of the marks must leave it as it was.
  EXPECT_EQ(text::Trim(Record(44, 48 + 24 + 3)), "000007");
}

TEST_F(Sorbi, DirectLoadingDropsTheCallOfAPotWithoutRoom) {
  auto& t = T();
  t.PotCounts = {2, 2, 0, 1};
  dq0bb main;
  // All 16 outer places are taken, so the new call finds no room. Step and call time are both
  // cleared; a step left at 1 would keep the pot in loading.
  for (size_t j = 1; j <= 16; ++j) t.PotOuterPositionsA[j] = 100;
  t.PotCallTimes[1] = 5;
  t.PotOutputStates[1] = 3;
  main.PotLoadSteps[1] = 1;
  int16_t pot = 1;
  main.in8888(pot);
  EXPECT_EQ(main.PotLoadSteps[1], 0);
  EXPECT_EQ(t.PotCallTimes[1], 0);
  EXPECT_EQ(t.PotOutputStates[1], 3) << "the output is left as it was";
}

TEST_F(Sorbi, DirectLoadingPutsSuccessiveCallsIntoSuccessivePlaces) {
  Prepared();
  Setting(22, 394, "1");
  Setting(22, 395, "2");
  Setting(22, 396, "0");
  Plug();
  dq0bb& main = MainScreen();
  main.Show();
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 4; }, 120000));
  auto& t = T();
  // Counts the taken outer places of pot 1; a place is taken when its start time is above 0.
  auto stirring = [&] {
    int n = 0;
    for (size_t j = 1; j <= 16; ++j) n += t.PotOuterPositionsA[j] > 0;
    return n;
  };
  model_->SetCall(1, 1);
  bool swungBetween = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        // Swinging between the two cups would be over by the time the wait ends, so it is noted on
        // each check while just one cup is in.
        if (stirring() == 1 && t.PotOutputStates[1] >= 1 && t.PotOutputStates[1] <= 4) swungBetween = true;
        return stirring() == 2;
      },
      120000));
  // The call is held until the second cup is in. Only after its release can loading run out, step
  // 0, and the pot swing again.
  model_->SetCall(1, 0);
  EXPECT_FALSE(swungBetween);
  EXPECT_EQ(t.CarriageServedPot[1], 0) << "no carriage loading";
  EXPECT_EQ(t.PotProgramState[1], 1);
  ASSERT_TRUE(RunUntil([&] { return main.PotLoadSteps[1] == 0; }, 60000));
  EXPECT_GE(t.PotOutputStates[1], 1) << "the pot swings again";
  EXPECT_FALSE(Writes(1216).empty());
}

TEST_F(SorbiScreens, AnEditedProgramIsRunArchivedListedAndDrawn) {
  Prepared();
  Setting(22, 395, "2");
  Setting(22, 396, "0");
  ShowProgramEditor();
  DQ0DD& editor = *ProgramEditor();
  EXPECT_EQ(text::Trim(editor.Text3[1].Text()), "98.0");
  // All 20 segments are written, so nothing of the default program remains. Two segments of 2
  // minutes give the total of 4 checked below.
  for (int i = 0; i <= 19; ++i) {
    editor.Text2[i].SetText(i < 2 ? "2" : "0");
    editor.Text3[i].SetText(i == 0 ? "40" : i == 1 ? "45" : "0");
  }
  editor.Command1_Click(1);
  // The buffer is emptied first, so the name checked below must come from the file.
  T().Program = records::HeatingProgramRecord();
  int16_t mode = 1, record = 1, error = 0;
  op777::HeatingProgramFile(mode, record, error);
  EXPECT_EQ(text::Trim(T().Program.Name()), "98度標準") << "only the segments are saved";
  Plug();
  // One cup is enough: the archive file appears when the run of the pot is finished, and the call
  // is withdrawn as soon as the carriage serves the pot.
  model_->settings().feederCups = 1;
  dq0bb& main = MainScreen();
  main.Show();
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 4; }, 120000));
  EXPECT_EQ(Ps(1, 20), 4);
  model_->SetCall(1, 1);
  ASSERT_TRUE(RunUntil([&] { return T().CarriageServedPot[1] == 1; }, 10000));
  model_->SetCall(1, 0);
  ASSERT_TRUE(RunUntil([&] { return files::Exists("c:\\RD09\\d12\\OP200901.001"); }, 1800000, 100));
  ShowRunHistory();
  dq0cc& history = *RunHistoryScreen();
  history.Text1.SetText("1");
  history.Text2.SetText("200901");
  history.Command1_Click(0);
  ASSERT_EQ(history.List1.ListCount(), 1);
  EXPECT_NE(history.List1.List(0).find("程式 1"), std::string::npos) << history.List1.List(0);
  size_t lines = 0;
  // The curve cannot be compared as a picture, so the recorded drawing operations are counted;
  // more than 5 lines must have been drawn.
  for (const auto& op : history.Picture1.canvas.ops) lines += op.kind == print::OpKind::Line;
  EXPECT_GT(lines, 5u);
}
