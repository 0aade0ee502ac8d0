// The recipe entry screen: line amounts, saving, find and search, code proposals, deviations,
// copy slots, the hand-over to the main screen and the copy of a month to another PC.
#include <fstream>
#include <functional>

#include "production/recipes/AZ123.h"
#include "production/recipes/input22.h"
#include "recipes_fixture.h"

namespace {
const std::string kMonth = "202403";  // the fixture's clock stands in March 2024
}

class RecipeEntry : public Recipes {
 protected:
  void SetUp() override {
    Recipes::SetUp();
    Chemical(1, "DYE", 50, "%", "D", 3);
    Chemical(2, "AUX", 100, "g", "A", 7);
    QZQZ::LoadMachineConfig();
  }
  input22& Open() {
    input22& f = lundr::RecipeEntry();
    f.Show();
    // The focus starts in the code box; the tests work from the code box of the technician.
    f.Text1[56].SetFocus();
    f.CLSSS();
    return f;
  }
  // Types into box i as the operator does: focus, type, leave for box `next`.
  static void Enter(input22& f, int i, const std::string& text, int next) {
    f.Text1[i].SetFocus();
    f.Text1[i].Type(text);
    f.Text1[next].SetFocus();
  }
};

TEST_F(RecipeEntry, LineAmountsFromTheChemicalMaster) {
  struct Case {
    const char* code;
    const char* fabric;
    const char* total;
    const char* amount;
    const char* weight;
    const char* type;
    const char* unit;
  } cases[] = {
      {"DYE", "200", "0", "1.5", "6000.0", "D", "%"},   // 200 kg x 1.5 % at 50 %
      {"AUX", "1", "2000", "2", "4000.0", "A", "g"},    // 2000 kg bath x 2 g/l at 100 %
      {"NONE", "200", "2000", "3", "0.0", "", ""},      // not in the master
  };
  input22& f = Open();
  for (const auto& c : cases) {
    f.Text1[5].SetText(c.fabric);
    f.Text1[7].SetText(c.total);
    f.Text1[9].SetText(c.code);
    f.Text1[24].SetText(c.amount);
    f.Label2[0].SetCaption("");
    f.Label3[0].SetCaption("");
    f.printC();
    EXPECT_EQ(f.Text1[39].Text(), c.weight) << c.code;
    EXPECT_EQ(f.Label2[0].Caption(), c.type) << c.code;
    EXPECT_EQ(f.Label3[0].Caption(), c.unit) << c.code;
  }
}

TEST_F(RecipeEntry, RatioTimesFabricGivesTheBathAndTheLineWeights) {
  input22& f = Open();
  Enter(f, 5, "150", 6);
  Enter(f, 6, "8", 7);
  EXPECT_EQ(f.Text1[7].Text(), "1200.0");
  f.Text1[9].SetText("AUX");
  f.Text1[24].SetText("2");
  f.printC();
  EXPECT_EQ(f.Text1[39].Text(), "2400.0");
}

TEST_F(RecipeEntry, SavedRowFieldByField) {
  RecipeRow(kMonth, 1, "OLD");
  input22& f = Open();
  EXPECT_EQ(f.Label1[11].Caption(), "2");  // a new recipe goes after the last row
  const char* head[9] = {"R-77", "N1", "N2", "N3", "COTTON", "200", "8", "1600", "NO-5"};
  for (int i = 0; i < 9; ++i) f.Text1[i].SetText(head[i]);
  f.Text1[9].SetText("DYE");
  f.Text1[24].SetText("1.5");
  f.Text1[39].SetText("6000.0");
  f.Label2[0].SetCaption("D");
  f.Label3[0].SetCaption("%");
  f.Label9[0].SetCaption("50");
  f.Command1[2].Click();
  const auto r = ReadRecipe(kMonth, 2);
  EXPECT_EQ(r.Raw(1, 30), text::PadRight("R-77", 30));
  EXPECT_EQ(r.Raw(31, 18), "N1    N2    N3    ");
  EXPECT_EQ(r.Raw(49, 30), text::PadRight("COTTON", 30));
  EXPECT_EQ(r.Raw(79, 10), "200       ");
  EXPECT_EQ(r.Raw(89, 6), "8     ");
  EXPECT_EQ(r.Raw(95, 10), "1600      ");
  EXPECT_EQ(r.Raw(105, 12), text::PadRight("NO-5", 12));
  EXPECT_EQ(r.Raw(117, 6), kMonth);
  EXPECT_EQ(r.Raw(123, 2), " 0");
  EXPECT_EQ(r.Raw(125, 20), text::PadRight("DYE", 20));
  EXPECT_EQ(r.Raw(425, 8), "1.5     ");
  EXPECT_EQ(r.Raw(545, 9), "6000.0   ");
  EXPECT_EQ(r.Raw(680, 9), "00000.000");  // not loaded: no actual weights yet
  EXPECT_EQ(r.Raw(689, 9), "00000.000");
  EXPECT_EQ(r.Raw(815, 1), "D");
  EXPECT_EQ(r.Raw(830, 1), "%");
  EXPECT_EQ(r.Raw(845, 4), "50  ");
  EXPECT_EQ(r.Raw(905, 8), std::string(8, ' '));
  EXPECT_EQ(r.Raw(913, 5), "00002");
  EXPECT_EQ(r.Raw(918, 13), std::string(13, ' '));
  EXPECT_EQ(r.Raw(931, 2), "\r\n");
  // The screen is cleared and offers the row after the new last one.
  EXPECT_EQ(f.Text1[0].Text(), "");
  EXPECT_EQ(f.Label1[11].Caption(), "3");
}

TEST_F(RecipeEntry, ShownRecipeIsRewrittenInPlaceKeepingItsActualWeights) {
  RecipeRow(kMonth, 1, "R1", false, true, "100.0", "98.5");
  input22& f = Open();
  f.Label5_Click(0);
  EXPECT_EQ(f.Label1[11].Caption(), "1");
  // Paging reads other rows into the shared buffer; the save still keeps row 1's weights.
  RecipeRow(kMonth, 2, "R2", false, false, "50.0", "49");
  f.p9222(1);
  f.Text1[1].SetText("NEW");
  f.Command1[2].Click();
  const auto r = ReadRecipe(kMonth, 1);
  EXPECT_EQ(text::Trim(r.Text(31, 6)), "NEW");
  EXPECT_EQ(text::Trim(r.Actual(1)), "98.5");
  EXPECT_EQ(r.Raw(124, 1), "0");  // saving loses the done mark
  EXPECT_EQ(text::Trim(r.Code()), "R1");
}

TEST_F(RecipeEntry, SaveToRowZeroIsRefusedAndTheEntryStays) {
  RecipeRow(kMonth, 1, "R1");
  input22& f = Open();
  Enter(f, 0, "MISSING", 1);
  EXPECT_EQ(f.Label1[11].Caption(), "0");
  f.Text1[0].SetText("MISSING");
  f.Text1[4].SetText("WOOL");
  f.Command1[2].Click();
  int32_t n = 0;
  int16_t e = 0;
  newpp::RecipeMonthFile(0, n, e, kMonth, "");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(f.Text1[4].Text(), "WOOL");
  EXPECT_EQ(f.Text1[0].Text(), "MISSING");
}

TEST_F(RecipeEntry, FindTakesTheNewestExactMatchSearchTakesPrefixesWithoutDeletedRows) {
  RecipeRow(kMonth, 1, "A1");
  RecipeRow(kMonth, 2, "A12");
  RecipeRow(kMonth, 3, "A1", true);
  RecipeRow(kMonth, 4, "B1");
  input22& f = Open();
  Enter(f, 0, "A1", 1);
  EXPECT_EQ(f.Label1[11].Caption(), "3");  // deleted, shown as an empty screen
  EXPECT_EQ(f.Text1[0].Text(), "");
  f.Text1[0].SetText("A1");
  std::string t;
  f.to7to7(t);
  EXPECT_EQ(f.Label7[0].Caption(), "2");
  EXPECT_EQ(f.Label7[1].Caption(), "1");
  EXPECT_EQ(f.Label7[2].Caption(), "-");
  EXPECT_EQ(f.FirstOpenHit, 2);
}

TEST_F(RecipeEntry, SearchShowsTheTwentyFourNewestHits) {
  for (int32_t r = 1; r <= 30; ++r) RecipeRow(kMonth, r, "X" + std::to_string(r), false, r == 30);
  input22& f = Open();
  f.Text1[0].SetText("X");
  std::string t;
  f.to7to7(t);
  EXPECT_EQ(f.Label7[0].Caption(), "30");
  EXPECT_EQ(f.Label7[0].ForeColor(), forms::QBColor(7));  // done
  EXPECT_EQ(f.Label7[23].Caption(), "7");
  EXPECT_EQ(f.FirstOpenHit, 29);
}

TEST_F(RecipeEntry, CodeProposals) {
  struct Case {
    const char* last;
    int day;
    const char* proposal;
  } cases[] = {
      {"202405150007", 15, "202405150008"}, {"202405150007", 16, "202405160001"}, {"20240515007", 15, "20240515008"},
      {"20240515007", 16, "20240516001"},   {"202401150099", 15, "202401150100"}, {"2024051500", 15, ""},
      {"ABCD05150007", 15, ""},             {"", 16, "202405160001"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(input22::ProposeCode(c.last, text::DateTime{2024, 5, c.day, 8, 0, 0, 0}), c.proposal) << c.last;
}

TEST_F(RecipeEntry, EmptyCodeBoxProposesTheNextCode) {
  RecipeRow(kMonth, 1, "202403150041");
  input22& f = Open();
  f.Text1[0].SetFocus();
  f.Text1[1].SetFocus();
  EXPECT_EQ(f.Text1[0].Text(), "202403150042");
}

TEST_F(RecipeEntry, DeviationRedOnlyBeyondBothLimits) {
  auto& ds = prodtables::T().DeliverySettings;
  ds[8] = 2;
  ds[9] = 0.02f;
  struct Case {
    const char* target;
    const char* actual;
    const char* text;
    int colour;
  } cases[] = {
      {"100", "95", "5.00", 12},    // 5 g and 5 %: beyond both
      {"100", "99", "1.00", 15},    // 1 g: within the grams
      {"1000", "990", "1.00", 15},  // 10 g but 1 %: within the share
      {"100", "105", "-5.00", 15},  // over-delivery
      {"100", "0", "---", 15},      // not metered yet
  };
  input22& f = Open();
  for (const auto& c : cases) {
    RecipeRow(kMonth, 1, "R", false, false, c.target, c.actual);
    f.PRINTS(1);
    EXPECT_EQ(f.Label3[15].Caption(), c.text) << c.target << " " << c.actual;
    EXPECT_EQ(f.Label3[15].ForeColor(), forms::QBColor(c.colour)) << c.target << " " << c.actual;
  }
  RecipeRow(kMonth, 1, "R", false, false, "1000", "950");
  f.PRINTS(1);
  f.Label1_Click(15);
  EXPECT_EQ(f.Label3[15].Caption(), "50g");
}

TEST_F(RecipeEntry, LineWithoutTargetKeepsItsCode) {
  RecipeRow(kMonth, 1, "R", false, false, "0", "0");
  input22& f = Open();
  f.PRINTS(1);
  EXPECT_EQ(f.Text1[9].Text(), "DYE");
  EXPECT_EQ(f.Label3[15].Caption(), "");
  f.Command1[2].Click();
  EXPECT_EQ(text::Trim(ReadRecipe(kMonth, 1).LineCode(1)), "DYE");
}

TEST_F(RecipeEntry, CopySlotsStoreAndLoadAndTheMinusShortcut) {
  input22& f = Open();
  f.Text1[0].SetText("KEEP");
  f.Text1[4].SetText("SILK");
  f.Text1[9].SetText("DYE");
  f.Text1[24].SetText("2");
  f.Label12_Click(28);  // copy armed
  f.Label12_Click(4);   // store into slot 5
  EXPECT_FALSE(f.CopyArmed);
  EXPECT_EQ(text::Trim(ReadRecipe("copy", 5).Code()), "");
  EXPECT_EQ(text::Trim(ReadRecipe("copy", 5).Text(49, 30)), "SILK");
  f.CLSSS();
  f.Text1[0].SetText("MINE");
  Enter(f, 9, "-5", 10);
  EXPECT_EQ(f.Text1[4].Text(), "SILK");
  EXPECT_EQ(f.Text1[0].Text(), "MINE");  // the code box keeps its code
  EXPECT_TRUE(f.Text1[24].HasFocus());
  f.Text1[25].SetFocus();  // left untouched, the amount box keeps the pasted amount
  EXPECT_EQ(f.Text1[24].Text(), "2");
}

TEST_F(RecipeEntry, DeleteAndRestoreThroughTheList) {
  RecipeRow(kMonth, 1, "R1");
  input22& f = Open();
  f.Label12_Click(29);
  f.Label5_Click(0);
  EXPECT_EQ(ReadRecipe(kMonth, 1).Raw(930, 1), "9");
  EXPECT_EQ(f.Text1[0].Text(), "");
  f.Label12_Click(28);
  f.Label5_Click(0);
  EXPECT_EQ(ReadRecipe(kMonth, 1).Raw(930, 1), "0");
}

TEST_F(RecipeEntry, HandOverOnlyOfAStoredRecipe) {
  RecipeRow(kMonth, 1, "R1");
  RecipeRow(kMonth, 2, "R2", true);
  input22& f = Open();
  for (int32_t row : {0, 2}) {
    f.PRINTS(row);
    f.Command1[3].Click();
    EXPECT_TRUE(f.Visible()) << row;
    EXPECT_EQ(recipehandover::G().RecipeHandOverRow, 0) << row;
  }
  f.PRINTS(1);
  f.Command1[3].Click();
  EXPECT_FALSE(f.Visible());
  EXPECT_EQ(recipehandover::G().RecipeHandOverRow, 1);
  EXPECT_EQ(recipehandover::G().RecipeHandOverMonth, kMonth);
  // Opened again, the screen starts afresh; END hands nothing over.
  input22& g = Open();
  EXPECT_EQ(g.Label1[11].Caption(), "3");
  g.Command1[0].Click();
  EXPECT_EQ(recipehandover::G().RecipeHandOverRow, 0);
}

TEST_F(RecipeEntry, CodeLabelsFillNothingIn) {
  input22& f = Open();
  f.Label1_Click(11);
  EXPECT_EQ(f.Text1[56].Text(), "");
  f.Label1_Click(19);
  EXPECT_FALSE(f.ResetArmed);
  f.Label1_Click(21);
  EXPECT_EQ(f.EntryMode, 0);
  f.Text1[56].SetText("7316284059*");
  f.Label1_Click(21);
  EXPECT_EQ(f.EntryMode, 21);
  EXPECT_EQ(QZQZ::StoreNumber(66, 2, 2), 21);
}

// The technician code opens input mode and arms nothing: a list click while lines are typed
// asks before it shows the stored row, and showing a row never rewrites its actual weights.
TEST_F(RecipeEntry, AListClickAsksBeforeItReplacesTypedLinesAndWritesNothing) {
  RecipeRow(kMonth, 1, "P-0001", false, false, "500.0", "0498.500");
  input22& f = Open();
  ASSERT_EQ(f.Label5[0].Caption(), "1");
  const std::string before = ReadRecipe(kMonth, 1).Raw(1, 932);
  Enter(f, 56, "7316284059*", 0);
  EXPECT_FALSE(f.ResetArmed);
  f.Label1_Click(21);
  ASSERT_EQ(f.EntryMode, 21);
  Enter(f, 0, "R-100", 5);
  Enter(f, 5, "200", 6);
  // Answered no: the typed recipe stays, the row is neither shown nor written.
  app_->AnswerNext(forms::vbNo);
  f.Label5_Click(0);
  ASSERT_EQ(app_->messages().size(), 1u);
  EXPECT_NE(app_->messages().back().prompt.find("replace it by row 1?"), std::string::npos);
  EXPECT_EQ(f.Text1[0].Text(), "R-100");
  EXPECT_EQ(f.Text1[5].Text(), "200");
  EXPECT_EQ(ReadRecipe(kMonth, 1).Raw(1, 932), before);
  // Answered yes: row 1 is shown as stored, its actual weight untouched.
  app_->AnswerNext(forms::vbYes);
  f.Label5_Click(0);
  EXPECT_EQ(f.Text1[0].Text(), "P-0001");
  EXPECT_EQ(ReadRecipe(kMonth, 1).Raw(680, 9), "0498.500 ");
  EXPECT_EQ(ReadRecipe(kMonth, 1).Raw(1, 932), before);
  // Shown and not typed over: the next click asks nothing.
  const size_t asked = app_->messages().size();
  f.Label5_Click(0);
  EXPECT_EQ(app_->messages().size(), asked);
  EXPECT_EQ(ReadRecipe(kMonth, 1).Raw(1, 932), before);
}

// Every action that would clear typed, unsaved lines or show another recipe in their place asks
// the list click's question first: a month or year click, the clear labels, a search hit, the
// gram view of the shown row. No keeps the typed lines and the month; yes goes on.
TEST_F(RecipeEntry, EveryActionThatDropsTypedLinesAsksFirst) {
  RecipeRow(kMonth, 1, "P-0001", false, false, "500.0", "0498.500");
  struct Case {
    const char* what;
    const char* replaceBy;
    std::function<void(input22&)> act;
    bool changesMonth;
  } cases[] = {
      {"month 2", "replace it by the recipes of month 202402?", [](input22& f) { f.Label15[1].Click(); }, true},
      {"month 2 by its count", "replace it by the recipes of month 202402?", [](input22& f) { f.Label11[1].Click(); }, true},
      {"year", "replace it by the recipes of month 202201?", [](input22& f) { f.Label10[1].Click(); }, true},
      {"clear label", "replace it by an empty recipe?", [](input22& f) { f.Label1[14].Click(); }, false},
      {"clear button", "replace it by an empty recipe?", [](input22& f) { f.Command1[11].Click(); }, false},
      {"search hit", "replace it by row 1?", [](input22& f) { f.Label7[0].Click(); }, false},
      {"gram view", "replace it by row 1?", [](input22& f) { f.Label1[15].Click(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    input22& f = Open();
    f.Label10_Click(3);
    f.Label15_Click(2);
    ASSERT_EQ(f.SelectedMonthString, kMonth);
    f.Label5_Click(0);   // row 1 shown
    ASSERT_EQ(f.ShownRow, 1);
    f.Label7[0].SetCaption("1");   // a search hit naming row 1
    Enter(f, 5, "200", 6);
    ASSERT_TRUE(f.Unsaved);
    app_->ClearMessages();
    app_->AnswerNext(forms::vbNo);
    c.act(f);
    ASSERT_EQ(app_->messages().size(), 1u);
    EXPECT_NE(app_->messages().back().prompt.find("The typed recipe is not saved: " + std::string(c.replaceBy)), std::string::npos)
        << app_->messages().back().prompt;
    EXPECT_EQ(f.Text1[5].Text(), "200");
    EXPECT_EQ(f.SelectedMonthString, kMonth);
    app_->AnswerNext(forms::vbYes);
    c.act(f);
    EXPECT_NE(f.Text1[5].Text(), "200");
    EXPECT_EQ(f.SelectedMonthString != kMonth, c.changesMonth);
    EXPECT_FALSE(f.Unsaved);
  }
}

// While lines are filled from the chemical list, a click on a chemical fills the line: the
// typed recipe stays and no stored row is read or written.
TEST_F(RecipeEntry, AChemicalClickAfterTheCodeFillsTheLineOnly) {
  RecipeRow(kMonth, 1, "P-0001", false, false, "500.0", "0498.500");
  input22& f = Open();
  const std::string before = ReadRecipe(kMonth, 1).Raw(1, 932);
  Enter(f, 56, "7316284059*", 0);
  f.Label1_Click(21);
  Enter(f, 0, "R-100", 5);
  Enter(f, 5, "200", 9);
  f.Text1[9].Type("");
  ASSERT_TRUE(f.ChemicalListMode);
  f.Label5_Click(1);  // chemical row 2, AUX
  EXPECT_TRUE(app_->messages().empty());
  EXPECT_EQ(f.Text1[0].Text(), "R-100");
  EXPECT_EQ(f.Text1[5].Text(), "200");
  EXPECT_EQ(f.Text1[9].Text(), "AUX");
  EXPECT_EQ(ReadRecipe(kMonth, 1).Raw(1, 932), before);
}

// In start mode a code that is not found clears the screen; SAVE then writes nothing and
// says so.
TEST_F(RecipeEntry, ASaveThatWritesNothingSaysSo) {
  RecipeRow(kMonth, 1, "P-0001");
  input22& f = Open();
  Enter(f, 0, "NEW-CODE", 5);
  ASSERT_EQ(f.Text1[0].Text(), "");
  ASSERT_EQ(f.Label1[11].Caption(), "0");
  f.Command1_Click(2);
  ASSERT_FALSE(app_->messages().empty());
  EXPECT_NE(app_->messages().back().prompt.find("Not saved"), std::string::npos);
  EXPECT_NE(f.Label1[17].Caption().find("Not saved"), std::string::npos);
  int32_t rows = 0;
  int16_t e = 0;
  newpp::RecipeMonthFile(0, rows, e, kMonth, "");
  EXPECT_EQ(rows, 1);
}

TEST_F(RecipeEntry, KeypadFillsTheBox) {
  input22& f = Open();
  f.Text1[4].SetText("OLD");
  app_->OnNextModal([](forms::Form& k) {
    auto& pad = static_cast<AZ123&>(k);
    pad.Command1[54].Click();  // clear
    pad.Command1[17].Click();  // A
    pad.Command1[16].Click();  // OK
  });
  f.Text1[5].SetText("150");
  f.Label1_Click(12);  // material: the keypad, then the focus on the fabric weight
  EXPECT_EQ(f.Text1[4].Text(), "A");
  EXPECT_TRUE(f.Text1[5].HasFocus());
  f.Text1[6].SetFocus();  // left without typing: the fabric weight is back
  EXPECT_EQ(f.Text1[5].Text(), "150");
}

// --- the copy to another PC ---------------------------------------------------------------------

class RecipeCopy : public RecipeEntry {
 protected:
  void SetUp() override {
    RecipeEntry::SetUp();
    other_ = root_ / "otherpc";
    std::filesystem::create_directories(other_);
    std::filesystem::create_directories(root_ / "config");
    std::ofstream(root_ / "config" / "shares.txt") << "\\\\OTHERPC\\c\t" << other_.string() << "\n";
  }
  std::filesystem::path OtherFile() const { return other_ / "adcc" / "DAT3" / ("G" + kMonth + ".666"); }
  std::string Path() const { return "\\\\OTHERPC\\c\\adcc\\DAT3\\G" + kMonth + ".666"; }
  void OtherRows(int n, const std::string& code) {
    for (int32_t r = 1; r <= n; ++r) {
      prodrecords::ProductionRecipeRecord rec;
      rec.SetCode(code + std::to_string(r));
      files::RecordFile(Path(), 932).Write(r, rec.data());
    }
  }
  long Rows() const {
    std::error_code ec;
    const auto s = std::filesystem::file_size(OtherFile(), ec);
    return ec ? -1 : static_cast<long>(s / 932);
  }
  input22& Named() {
    input22& f = Open();
    f.Text1[55].SetText("OTHERPC");
    f.openmm();
    return f;
  }
  std::filesystem::path other_;
};

TEST_F(RecipeCopy, CopyCases) {
  struct Case {
    int mine;
    int theirs;  // -1: no file
    const char* box;
    long after;
    const char* first;  // code of the other PC's row 1 afterwards
  } cases[] = {
      {5, 2, nullptr, 5, "T1"},  // only the rows after theirs
      {5, 5, nullptr, 5, "T1"},  // the same count: nothing
      {5, 6, "---", 6, "T1"},    // they have more: nothing, whatever the box says
      {5, 6, "0", 6, "T1"},
      {5, 3, "0", 5, "T1"},      // 0 counts as their own count
      {5, -1, nullptr, 5, "M1"}, // no file there: the whole file
      {0, 2, nullptr, 2, "T1"},  // this month empty: nothing
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(other_ / "adcc");
    std::filesystem::create_directories(other_ / "adcc" / "DAT3");
    int16_t e = 0;
    int32_t z = 0;
    newpp::RecipeMonthFile(3, z, e, kMonth, "");
    for (int32_t r = 1; r <= c.mine; ++r) RecipeRow(kMonth, r, "M" + std::to_string(r));
    if (c.theirs >= 0) OtherRows(c.theirs, "T");
    Drop();
    input22& f = Named();
    if (c.box) f.Text1[54].SetText(c.box);
    f.COPYSSS();
    EXPECT_EQ(Rows(), c.after) << c.mine << "/" << c.theirs;
    prodrecords::ProductionRecipeRecord first;
    files::RecordFile(Path(), 932).Read(1, first.data());
    EXPECT_EQ(text::Trim(first.Code()), c.first) << c.mine << "/" << c.theirs;
    if (c.after > 0) {
      EXPECT_EQ(f.Text1[54].Text(), std::to_string(c.after)) << c.mine << "/" << c.theirs;
    }
  }
}

TEST_F(RecipeCopy, CopiedRowsGoToTheirOwnRowsWithTheNameFieldBlank) {
  for (int32_t r = 1; r <= 3; ++r) {
    RecipeRow(kMonth, r, "M" + std::to_string(r), r == 3);
    auto rec = ReadRecipe(kMonth, r);
    rec.SetRaw(918, 12, "PCNAME");
    newpp::G().RecipeRow = rec;
    int16_t e = 0;
    int32_t row = r;
    newpp::RecipeMonthFile(2, row, e, kMonth, "");
  }
  std::filesystem::create_directories(other_ / "adcc" / "DAT3");
  OtherRows(1, "T");
  input22& f = Named();
  EXPECT_EQ(f.Text1[54].Text(), "1");
  f.COPYSSS();
  prodrecords::ProductionRecipeRecord r3;
  files::RecordFile(Path(), 932).Read(3, r3.data());
  EXPECT_EQ(text::Trim(r3.Code()), "M3");
  EXPECT_EQ(r3.Raw(918, 12), std::string(12, ' '));
  EXPECT_EQ(r3.Raw(930, 1), "9");  // the deleted mark travels
}

TEST_F(RecipeCopy, CountingCreatesNothingAndBadNamesReachNothing) {
  RecipeRow(kMonth, 1, "M1");
  input22& f = Named();
  EXPECT_EQ(f.Text1[54].Text(), "0");
  EXPECT_EQ(f.Text1[54].BackColor(), forms::QBColor(0));
  EXPECT_FALSE(std::filesystem::exists(OtherFile()));
  for (const char* bad : {"..", "OTHERPC\\c\\..\\..", "a/b", "x y"}) {
    f.Text1[55].SetText(bad);
    f.openmm();
    EXPECT_EQ(f.Text1[54].BackColor(), forms::QBColor(1)) << bad;
    f.COPYSSS();
  }
  EXPECT_EQ(input22::OtherPcPath("..", kMonth), "");
  EXPECT_FALSE(std::filesystem::exists(OtherFile()));
  // An unreachable PC shows 0 on blue.
  f.Text1[55].SetText("NOSUCHPC");
  f.openmm();
  EXPECT_EQ(f.Text1[54].Text(), "0");
  EXPECT_EQ(f.Text1[54].BackColor(), forms::QBColor(1));
}
