// The usage search with its hit list and prints, the chemical usage list, the chemical master
// editor, the stock-solution table viewer and the per-station chemical table.
#include "production/masterdata/ADwcc.h"
#include "production/masterdata/LIST2.h"
#include "production/masterdata/LISTS.h"
#include "production/masterdata/QZAD3.h"
#include "production/masterdata/QZADX.h"
#include "production/masterdata/adccb.h"
#include "production/recipes/LISTADD.h"
#include "production/recipes/input22.h"
#include "production/qz66666.h"
#include "recipes_fixture.h"
#include "tools/prepare/stations.h"

namespace {
// The cases add their usage under this month, and the search screen and the master editor must
// open on it by themselves, since no case picks a month on them. The usage list gets it through
// UsageMonthKey instead.
const std::string kMonth = "202403";

}  // namespace

class MasterData : public Recipes {};

// Record i has day i. Odd records are DYE and even ones AUX, and 1 to 4 carry serial R-1, so R-1
// together with DYE leaves records 3 and 1, newest first.
TEST_F(MasterData, SearchByKeysAndDayRangeNewestFirst) {
  for (int i = 1; i <= 6; ++i)
    AppendUsage(kMonth, U(i % 2 ? "DYE" : "AUX", 10.0f * i, 10.0f * i + 1, 0.5f, i, 1, 0, i <= 4 ? "R-1" : "R-2"));
  adccb& f = lundr::UsageSearch();
  f.Show();
  EXPECT_EQ(f.Label13[14].Caption(), "6");  // March's count
  EXPECT_EQ(f.Label2[0].Caption(), "6");    // the month's page: newest first
  struct Case {
    const char* serial;
    const char* code;
    const char* first;
    const char* last;
    std::vector<int32_t> hits;
  } cases[] = {
      {"", "", "", "", {6, 5, 4, 3, 2, 1}},
      {"R-1", "", "", "", {4, 3, 2, 1}},
      {"R-1", "DYE", "", "", {3, 1}},
      {"", "", "2", "4", {4, 3, 2}},
      {"", "", "5", "3", {}},
      {"", "", "2", "", {6, 5, 4, 3, 2, 1}},  // one day box: the range is off
      {"R-", "", "", "", {}},                  // whole fields only
  };
  // The form stays open across the cases, so each case writes all four boxes, blanks included;
  // otherwise a key of the previous case would still narrow the search.
  for (const auto& c : cases) {
    f.Text1[0].SetText(c.serial);
    f.Text1[3].SetText(c.code);
    f.Text1[6].SetText(c.first);
    f.Text1[7].SetText(c.last);
    f.stonnnn(0, "");
    // Mode 0 gives back the number of hits in n; mode 1 below reads one hit into SearchHitRow. The
    // size is asserted first, so the loop reads only hits that exist.
    int32_t n = 0;
    ADCC::SearchHitFile(0, n);
    ASSERT_EQ(static_cast<size_t>(n), c.hits.size()) << c.serial << c.code << c.first << c.last;
    for (size_t i = 0; i < c.hits.size(); ++i) {
      // Hit records count from 1. A hit names its usage record by row and month, which is what the
      // expected lists hold.
      int32_t h = static_cast<int32_t>(i + 1);
      ADCC::SearchHitFile(1, h);
      EXPECT_EQ(ADCC::G().SearchHitRow.Row(), c.hits[i]);
      EXPECT_EQ(ADCC::G().SearchHitRow.Month(), kMonth);
    }
    if (!c.hits.empty()) {
      EXPECT_TRUE(f.Command1[4].Enabled());
    }
  }
}

TEST_F(MasterData, DeleteWordRemovesTheMonthOnlyInItsTwoForms) {
  AppendUsage(kMonth, U("DYE", 10, 10));
  adccb& f = lundr::UsageSearch();
  f.Show();
  // Both spellings run one after the other on the same month, and the checks below see the state
  // after the second.
  for (const char* w : {"QwzQwz", "qwzqwz"}) {
    f.Text1[10].SetText(w);
    f.Label13_Click(2);
  }
  EXPECT_EQ(f.Label13[14].Caption(), "0");
  EXPECT_EQ(f.Text1[10].Text(), "");
}

TEST_F(MasterData, HitListPrintsOnPagesOf35And36) {
  for (int i = 1; i <= 100; ++i) AppendUsage(kMonth, U("DYE", 10, 12, -150, 1, 1));
  adccb& f = lundr::UsageSearch();
  f.Show();
  f.stonnnn(0, "");
  f.Text1[9].SetText("100");
  // The handler has to be registered before the click that opens the hit list, because it runs
  // while that list is up as a modal form. It counts the preview rows and then presses the print
  // button itself.
  app_->OnNextModal([](forms::Form& form) {
    auto& l = static_cast<LISTS&>(form);
    size_t rows = 0;
    // A row prints exactly one text at x 1300, so counting the prints there counts the rows,
    // whatever else is drawn.
    for (const auto& op : l.Picture1.canvas.ops)
      if (op.kind == print::OpKind::Print && op.state.currentX == 1300) ++rows;
    EXPECT_EQ(rows, 51u);  // the preview: first to first + 50
    l.Command1[1].Click();
  });
  f.Command1[4].Click();
  ASSERT_FALSE(print::Printer().documents.empty());
  const auto& ops = print::Printer().documents.back().ops;
  std::vector<size_t> pages;
  for (const auto& page : print::Pages(ops)) {
    size_t n = 0;
    for (const print::Op* op : page)
      if (op->kind == print::OpKind::Print && op->state.currentX == 1300) ++n;
    pages.push_back(n);
  }
  // 35 + 36 + 29 = 100, so no hit is lost or printed twice at a page break. The first page holds
  // one row fewer than a full later page.
  EXPECT_EQ(pages, (std::vector<size_t>{35, 36, 29}));
  EXPECT_TRUE(HasText(ops, "99.99%", 5800));  // |-150| capped
  EXPECT_TRUE(HasText(ops, "2.0", 4750));
}

// The difference is the third figure of U minus the second: 1300 - 100 = 1200 is capped to 999.0,
// and 90 - 100 = -10.0 is printed at x 4700 instead of 4750.
TEST_F(MasterData, HitListCapsTheDifferenceAndMovesNegativesLeft) {
  AppendUsage(kMonth, U("DYE", 100, 1300, 5, 1, 1));
  AppendUsage(kMonth, U("DYE", 100, 90, 5, 1, 1));
  adccb& f = lundr::UsageSearch();
  f.Show();
  f.stonnnn(0, "");
  // The list is opened here without the search screen's print button, so the range of hits to show
  // is set by hand, before Show draws the preview.
  prodshare::S().HitPrintRange = {1, 2};
  LISTS& l = lundr::HitList();
  l.Show();
  EXPECT_TRUE(HasText(l.Picture1.canvas.ops, "-10.0", 4700));
  EXPECT_TRUE(HasText(l.Picture1.canvas.ops, "999.0", 4750));
}

TEST_F(MasterData, UsageListTotalsByConcentration) {
  Chemical(1, "DYE", 40, "%", "D");
  Chemical(2, "AUX", 100, "g", "A");
  // Metered grams count by their concentration: 250 g at 40 % gives the 100 expected for row 1.
  // Row 2 gets 80 g at 100 %, and the -5 record leaves that total alone instead of lowering it to
  // 75.
  AppendUsage(kMonth, U("DYE", 250, 250, 0, 1, 1, 40));
  AppendUsage(kMonth, U("AUX", 80, 80, 0, 1, 2, 0));    // concentration 0 counts as 100
  AppendUsage(kMonth, U("AUX", -5, 80, 0, 1, 2, 0));    // nothing metered
  AppendUsage(kMonth, U("XX", 50, 50, 0, 1, 700, 100));  // a row the master cannot hold
  // The list takes its month from this shared key, so it has to be set before Show builds the
  // totals.
  prodshare::S().UsageMonthKey = kMonth;
  LIST2& l = lundr::UsageList();
  l.Show();
  EXPECT_FLOAT_EQ(l.Totals[1], 100);
  EXPECT_FLOAT_EQ(l.Totals[2], 80);
  const auto& ops = l.Picture1.canvas.ops;
  EXPECT_TRUE(HasText(ops, "g :  100.0", 4600));
  EXPECT_TRUE(HasText(ops, "kg :  0.1", 6600));
  EXPECT_TRUE(HasText(ops, "40.0%", 2900));
  // Two used rows of seven prints each, plus one further print, make 15. An unused row slipping in
  // would raise the count.
  EXPECT_EQ(Printed(ops).size(), 1u + 2 * 7);  // mode 2: the used rows only
  l.Command1[3].Click();                        // every master row printed
  const auto& doc = print::Printer().documents.back().ops;
  std::vector<size_t> pages;
  for (const auto& page : print::Pages(doc)) {
    size_t n = 0;
    for (const print::Op* op : page)
      if (op->kind == print::OpKind::Print && op->state.currentX == 700 && op->text.find("<<<") == std::string::npos) ++n;
    pages.push_back(n);
  }
  // Asserted rather than expected, because the next lines index the first two pages.
  ASSERT_EQ(pages.size(), 17u);
  EXPECT_EQ(pages[0], 35u);
  EXPECT_EQ(pages[1], 36u);
  EXPECT_TRUE(HasText(doc, "---", 4600));
}

TEST_F(MasterData, MasterEditorSavesTheEditedFieldsAndMovesOn) {
  Chemical(30, "OLD", 20, "%", "D", 9);
  ADwcc& f = lundr::ChemicalMasterEditor();
  f.Show();
  f.Label14_Click(0);
  // The click index counts from 0, so 29 selects row 30, the last row of its page; saving it
  // therefore has to turn the page.
  f.Label2_Click(29);
  EXPECT_EQ(f.Text1[0].Text(), "OLD");
  EXPECT_FALSE(f.Command1[1].Enabled());
  // The save button stays disabled until box 5 is filled and left; moving the focus to box 0 is
  // what triggers the check.
  f.Text1[5].SetFocus();
  f.Text1[5].SetText("7316284059*");
  f.Text1[0].SetFocus();
  ASSERT_TRUE(f.Command1[1].Enabled());
  f.Text1[0].SetText("new");
  f.Text1[3].SetText("25.5");
  f.Text1[7].SetText("1234.5");
  f.Label1_Click(8);  // % -> g
  f.Command1[1].Click();
  // Mode 1 reads the row back from the file into the shared record, so the checks see what was
  // stored and not what the screen shows.
  int16_t r = 30, e = 0;
  ADCC::ChemicalMasterFile(1, r, e, "");
  const auto& m = ADCC::G().ChemicalMasterRow;
  EXPECT_EQ(text::Trim(m.Code()), "new");
  EXPECT_FLOAT_EQ(m.Concentration(), 25.5f);
  EXPECT_EQ(m.I32(90), 1234);  // halves to even
  EXPECT_EQ(m.Unit(), "g");
  EXPECT_EQ(m.Station(), 9);  // fields of the station table stay
  EXPECT_EQ(f.Page, 1);       // row 30 of page 1 moves on to page 2, row 1
  EXPECT_EQ(f.Label1[15].Caption(), "31");
}

TEST_F(MasterData, MasterEditorMonthTotalsDayColumnAndRange) {
  AppendUsage(kMonth, U("DYE", 1000, 2000, 0, 3, 1, 50));
  AppendUsage(kMonth, U("DYE", 0, 1000, 0, 5, 1, 0));
  AppendUsage(kMonth, U("DYE", 100, 100, 0, 0, 1, 100));
  ADwcc& f = lundr::ChemicalMasterEditor();
  f.Show();
  EXPECT_EQ(f.Label10[0].Caption(), "600.00");  // 500 at day 3 + 100 at day 0
  EXPECT_EQ(f.Label22[2].Caption(), "1.0");     // 2000 g at 50 %
  EXPECT_EQ(f.Label22[4].Caption(), "1.0");     // nothing metered, but specified
  // The day labels count from 0, so index 14 is the 15th. Today starts out marked and only two
  // days can be marked at a time, so it has to go before days 3 and 5 can both be chosen.
  f.Label13_Click(14);                          // unmark the 15th (today)
  f.Label13_Click(2);
  EXPECT_EQ(f.Label1[23].Caption(), "0.0");  // one day marked
  f.Label13_Click(4);
  // Days 3 and 5 are marked now, and their specified amounts add up: 1.0 kg + 1.0 kg = 2.0.
  EXPECT_EQ(f.Label1[23].Caption(), "2.0");
  f.Label13_Click(9);  // a third day cannot be marked
  EXPECT_EQ(f.DayMarks[10], 0);
}

TEST_F(MasterData, GroupMovesOnlyAxesTheMachineHas) {
  auto& t = prodtables::T();
  t.PlcWordBuffer[0] = 1;
  // The axis table has 20 entries per axis. Only axes 1 to 7 are filled, so axis 8 is the first
  // one beyond the machine.
  for (int k = 1; k <= 7; ++k) t.ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + 11)] = 20000;
  QZQZ::PutStoreText(44, 5, "6");
  QZQZ::PutStoreText(55, 12, "1500");
  // Fields 12 and 52 are ten times the group plus the position 2 chosen below. Group 5 gets a
  // stored figure too, so its refusal cannot come from an empty field.
  QZQZ::PutStoreText(55, 52, "1700");
  ADwcc& f = lundr::ChemicalMasterEditor();
  f.Show();
  f.Label4[0].SetCaption("2");
  f.Label5[0].SetCaption("1");
  f.Label4_Click(0);
  EXPECT_EQ(t.ProductionAxisTable[3 * 20 + 4], 1500);  // group 1: axis 4
  EXPECT_EQ(t.ProductionAxisTable[3 * 20 + 1], 1);
  f.Label5[0].SetCaption("5");
  // This is a copy of the whole table, so the comparison after the click shows that no entry of
  // any axis changed.
  const auto before = t.ProductionAxisTable;
  f.Label4_Click(0);  // group 5 would be axis 8
  EXPECT_EQ(t.ProductionAxisTable, before);
}

TEST_F(MasterData, StockTableViewsPagesAndNewestFirst) {
  prodrecords::StockSolutionRecord s;
  s.SetI16(1, 500);
  s.SetF32(3, 20);
  s.SetF32(7, 5);
  s.SetI16(11, 30);
  s.SetText(21, 20, "2024/03/15 08:30");
  s.SetText(53, 20, "DYE");
  ADCC::G().StockSolutionRow = s;
  int16_t r = 2;
  ADCC::StockSolutionTableFile(2, r);
  prodrecords::StockSolutionRecord partial;
  partial.SetI16(1, 100);
  ADCC::G().StockSolutionRow = partial;
  r = 3;
  ADCC::StockSolutionTableFile(2, r);
  QZADX& f = lundr::StockTable();
  f.Show();
  EXPECT_EQ(f.Label1[344].Caption(), "72");
  // A cell's index is 40 + 10 * (row - 1) + column, so row 2 starts at 50 in this view.
  EXPECT_EQ(f.Label1[40 + 10 + 0].Caption(), "DYE");
  EXPECT_EQ(f.Label1[40 + 10 + 4].Caption(), "30");
  EXPECT_EQ(f.Label1[40 + 10 + 5].Caption(), "70");
  EXPECT_EQ(f.Label1[40 + 20 + 1].Caption(), "");  // a partial row shows only its number
  f.Label4_Click(1);
  EXPECT_EQ(f.Label1[10].Caption(), "72");
  f.Command1_Click(2);
  f.Command1_Click(2);
  EXPECT_EQ(f.Label1[10].Caption(), "30");
  EXPECT_EQ(f.Label1[40 + 10 * 27 + 1].Caption(), "100");  // row 3 in full here
  // Three steps back after two forward: the view has to stop at the newest row, 72.
  f.Command1_Click(1);
  f.Command1_Click(1);
  f.Command1_Click(1);
  EXPECT_EQ(f.Label1[10].Caption(), "72");
}

TEST_F(MasterData, StationTablePickHandsTheChemicalOver) {
  Chemical(5, "PICKED", 30, "%", "D", 12);
  auto& flag = lundr::ChemicalHandOverFlag();
  // This value, set before Show, opens the table for picking: a click on a row then hands the
  // chemical over and hides the form instead of selecting the row for editing. The flag is a
  // reference, so the answer is read from the same variable.
  flag = -123;
  QZAD3& f = lundr::StationChemicals();
  f.Show();
  EXPECT_EQ(f.Text1[1].Text(), "");  // no row selected while picking
  f.Label2_Click(4);
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(f.Visible());
  EXPECT_EQ(text::Trim(ADCC::G().ChemicalMasterRow.Code()), "PICKED");
}

TEST_F(MasterData, StationTableSavesWithTheCodeKeepsGramsAndReloads) {
  Chemical(40, "C40", 20, "%", "D", 3);
  Chemical(41, "OLD41", 20, "%", "D", 4);
  // The coordinate is patched into the shared record, which must still hold row 41 from the
  // Chemical call just before; mode 2 then writes it back. Another record read in between would
  // end up in row 41.
  ADCC::G().ChemicalMasterRow.SetI32(90, 777);  // an H coordinate of the master editor
  int16_t r41 = 41, e41 = 0;
  ADCC::ChemicalMasterFile(2, r41, e41, "");
  QZAD3& f = lundr::StationChemicals();
  f.Show();
  f.Label13_Click(1);
  // Index 7 on the second page is row 40, so that page begins at row 33 and row 41 is position 9.
  f.Label2_Click(7);
  EXPECT_EQ(f.Text1[1].Text(), "C40");
  f.Label1_Click(9);  // the caption gives nobody the code
  EXPECT_FALSE(f.Command1[1].Enabled());
  f.Text1[0].SetFocus();
  f.Text1[0].SetText("8061779360*");
  f.Text1[6].SetFocus();
  ASSERT_TRUE(f.Command1[1].Enabled());
  f.Label1_Click(5);  // % -> g/l
  f.Text1[5].SetFocus();  // the unit box is checked on leaving: grams stay grams
  EXPECT_EQ(f.Text1[6].Text(), "g/l");
  f.Text1[5].SetText("2");
  f.Command1[1].Click();
  int16_t r = 40, e = 0;
  ADCC::ChemicalMasterFile(1, r, e, "");
  // The screen showed g/l, but the record keeps plain g.
  EXPECT_EQ(ADCC::G().ChemicalMasterRow.Unit(), "g");
  EXPECT_EQ(ADCC::G().ChemicalMasterRow.Station(), 2);
  EXPECT_EQ(f.Position, 9);  // moved on to row 41
  EXPECT_FALSE(f.Command1[1].Enabled());
  // Row 41 is saved with its own coordinates, whatever the list read after selecting it.
  f.Text1[1].SetText("C41");
  // Box 0 is not typed again for this row: changing box 1 and leaving it is enough to enable the
  // save button.
  f.Text1[2].SetFocus();
  ASSERT_TRUE(f.Command1[1].Enabled());
  f.Command1[1].Click();
  r = 41;
  ADCC::ChemicalMasterFile(1, r, e, "");
  EXPECT_EQ(text::Trim(ADCC::G().ChemicalMasterRow.Code()), "C41");
  EXPECT_EQ(ADCC::G().ChemicalMasterRow.I32(90), 777);
  f.Command1[0].Click();
  // Row 1 was never given a chemical, so its station is 0 after the reload.
  EXPECT_EQ(ADCC::G().ChemicalRowStations[1], 0);
  EXPECT_EQ(text::Trim(ADCC::G().ChemicalRowCodes[40]), "C40");  // the configuration was reloaded
}

// A fresh station root: the usage views have this month's meterings of the start master.
TEST_F(MasterData, StartDataGivesAMonthOfUsage) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  adccb& f = lundr::UsageSearch();
  f.Show();
  EXPECT_EQ(f.Label1[29].Caption(), "90");  // 15 days, two recipes of three chemicals each
  EXPECT_EQ(f.Label3[0].Caption().empty(), false);
  // The serial is copied from the first recipe listed, so the search must find just that recipe's
  // three chemicals and none of the other 87 records.
  f.Text1[0].SetText(f.Label17[0].Caption());
  f.stonnnn(0, "");
  EXPECT_EQ(f.Label1[27].Caption(), "3");
  prodshare::S().UsageMonthKey = kMonth;
  LIST2& l = lundr::UsageList();
  l.Show();
  for (int r = 1; r <= 6; ++r) EXPECT_GT(l.Totals[static_cast<size_t>(r)], 0) << r;
}

// Captions come from the catalogue by their record numbers.
TEST_F(MasterData, CaptionsFromTheCatalogue) {
  // The assertion inside a lambda leaves only the lambda, so a failed write is reported but the
  // case runs on.
  auto put = [](int16_t record, const std::string& t) {
    vbdat::G().CurrentMessage.SetText80(t);
    int16_t mode = 2, rec = record, set = 0;
    ASSERT_TRUE(vbdat::TextStoreFile(mode, rec, set));
  };
  put(80, "R80");
  put(41, "R41");
  put(2041, "R2041");
  put(2077, "R2077");
  put(1851, "R1851");
  put(949, "R949");
  put(142, "R142");
  QZAD3& station = lundr::StationChemicals();
  station.Show();
  EXPECT_EQ(station.Command1[0].Caption(), "R80");
  EXPECT_EQ(station.Command1[1].Caption(), "R41");
  adccb& search = lundr::UsageSearch();
  search.Show();
  EXPECT_EQ(search.Caption(), "R2041");
  prodshare::S().HitPrintRange = {1, 1};
  LISTS& hits = lundr::HitList();
  hits.Show();
  EXPECT_EQ(hits.Command1[0].Caption(), "R2077");
  QZADX& stock = lundr::StockTable();
  stock.Show();
  EXPECT_EQ(stock.Label1[346].Caption(), "R1851");
  ADwcc& master = lundr::ChemicalMasterEditor();
  master.Show();
  // Record 41 serves the save button of both this editor and the station table.
  EXPECT_EQ(master.Command1[1].Caption(), "R41");
  input22& entry = lundr::RecipeEntry();
  entry.Show();
  EXPECT_EQ(entry.Label12[29].Caption(), "R949");
  LISTADD& sheet = lundr::RecipeSheet();
  sheet.Show();
  EXPECT_EQ(sheet.Command1[1].Caption(), "R142");
}
