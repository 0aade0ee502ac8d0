// The bottle choice, the code-table editor, the code picker, the line-name window, the
// line-by-line weighing dialog and the queue-count query.
#include <fstream>
#include <iterator>

#include "hub/codep.h"
#include "hub/hubdialogs.h"
#include "hub/hubhistory.h"
#include "hub/name15.h"
#include "hub/namess.h"
#include "hub/p1234.h"
#include "hub/pp03t.h"
#include "hub/tests/test_adppd_fixture.h"

namespace {

// A dye master entry with stock entries 1..6 (concentration 0 = entry not used).
void PutStockDye(int16_t n, const std::string& code, const std::string& kind, const std::string& unit,
                 std::array<float, 6> conc, const std::string& calcKind = " ") {
  records::DyeMasterRecord r{};
  r.SetCode(code);
  r.SetKind(kind);
  r.SetCalculationKind(calcKind);
  r.SetUnit(unit);
  r.SetName("Name of " + code);
  for (int k = 1; k <= 6; ++k) {
    r.SetConcentration(k, conc[static_cast<size_t>(k - 1)]);
    r.SetBottle(k, static_cast<int16_t>(10 * k));
  }
  adppdat::G().CurrentDyeMaster = r;
  std::string key = code;
  adppdat::DyeMasterFile(2, n, key);
}

void RecipeLine(int line, const std::string& code, const std::string& amount) {
  records::JobRecord& j = adppdat::G().CurrentJob;
  j.SetComponentCode(line, code);
  j.SetAmount(line, amount);
}

// Queues the job `jobCode` at a row (from 0) of page B, group 3 in the first queue file, with
// one recipe line when `code` is given.
void QueueAtGroupRow(int row, const std::string& jobCode, const char* code = nullptr, const char* amount = nullptr) {
  records::JobRecord& j = adppdat::G().CurrentJob;
  j.ClearRecipe(true);
  j.SetJobCode(jobCode);
  if (code) RecipeLine(1, code, amount);
  int16_t mode = 2, rec = static_cast<int16_t>(adppd::RowNumber(1, 2, row)), result = 0;
  adppdat::JobFileAtPath(mode, rec, "c:\\ROROZA\\AD000.DAT", result);
}

float CodeLookup(int16_t row, float dyeTotal) {
  std::string name;
  float amount = dyeTotal;
  adppdat::CodeTableFile(3, row, name, amount);
  return amount;
}

}  // namespace

class DialogsMore : public AdppdTest {};

// ---- p1234: stock bottle choice ------------------------------------------------------------------
TEST_F(DialogsMore, BottleChoiceRowsAndPick) {
  PutStockDye(1, "RED", "D", "%", {0.5f, 0, 1, 0, 0, 2});
  PutStockDye(2, "AUXG", "A", "g/l", {0.5f, 0, 0, 0, 0, 0});
  PutStockDye(3, "DYEGL", "D", "g/l", {0.5f, 0, 0, 0, 0, 0});
  struct Case {
    const char* what;
    const char* code;
    float factor;
    std::array<const char*, 6> stock;   // Label4 captions after the fill
    const char* unit;
  } cases[] = {
      {"entries 1, 3 and 6", "RED", 1, {"10.0", "", "5.0", "", "", "2.5"}, "%"},
      {"lower-case code found", "red", 1, {"10.0", "", "5.0", "", "", "2.5"}, "%"},
      {"factor 0.5 halves", "RED", 0.5f, {"5.0", "", "2.5", "", "", "1.25"}, "%"},
      {"factor 0.05 is taken as 1", "RED", 0.05f, {"10.0", "", "5.0", "", "", "2.5"}, "%"},
      {"factor 2.5 is taken as 1", "RED", 2.5f, {"10.0", "", "5.0", "", "", "2.5"}, "%"},
      {"g/l: a tenth", "DYEGL", 1, {"1.0", "", "", "", "", ""}, "g/l"},
      {"auxiliary on the total bath", "AUXG", 1, {"10.0", "", "", "", "", ""}, "g/l"},
      {"code not in the master: no rows", "NONE", 1, {"", "", "", "", "", ""}, ""},
  };
  forms::HeadlessApp& app = *app_;
  (void)app;
  for (const Case& c : cases) {
    records::JobRecord& j = Job();
    j.ClearRecipe(true);
    j.SetGoodsWeight("0005.00000");
    j.SetTotalBath("0050.00000");
    j.SetLiquorRatio("0010.00000");
    RecipeLine(2, c.code, "0001.00000");
    hollck::G().BottleChoiceLine = 2;
    adppdat::G().DyeAmountFactor = c.factor;
    adppdat::G().AuxAmountFactor = c.factor;
    p1234 d;
    d.Show();
    for (int k = 0; k < 6; ++k) EXPECT_EQ(d.Label4[k].Caption(), c.stock[static_cast<size_t>(k)]) << c.what << k;
    EXPECT_EQ(d.Label1[1].Caption(), text::Trim(c.code)) << c.what;
    EXPECT_EQ(d.Label1[3].Caption(), "1.0") << c.what;
    EXPECT_EQ(d.Label1[12].Caption(), c.unit) << c.what;
    if (std::string(c.stock[0]).empty()) {
      d.Command1_Click(1);   // OK without a choice
      EXPECT_EQ(Job().BottleChoices(), std::string(15, ' ')) << c.what;
    } else {
      EXPECT_EQ(d.Label2[0].Caption(), "10") << c.what;
      d.Unload();
    }
  }
  // Clicking an empty row does nothing; clicking row 6 stores "6" at the line and closes.
  Job().ClearRecipe(true);
  Job().SetGoodsWeight("0005.00000");
  RecipeLine(4, "RED", "0001.00000");
  hollck::G().BottleChoiceLine = 4;
  adppdat::G().DyeAmountFactor = 1;
  p1234 d;
  d.Show();
  d.Label4_Click(1);
  EXPECT_TRUE(d.Loaded());
  EXPECT_EQ(d.ChosenEntry, 0);
  d.Label4_Click(5);
  EXPECT_FALSE(d.Loaded());
  EXPECT_EQ(Job().BottleChoices(), "   6           ");
  // Cancel after a line with no amount: nothing shown, nothing changed.
  RecipeLine(4, "RED", "0");
  p1234 e;
  e.Show();
  EXPECT_EQ(e.Label1[1].Caption(), "");
  e.Command1_Click(0);
  EXPECT_EQ(Job().BottleChoices(), "   6           ");
}

// ---- codep: code-table editor --------------------------------------------------------------------
TEST_F(DialogsMore, CodeTableEditor) {
  codep d;
  d.Show();
  // A new file: every number cell "-" and every name empty.
  EXPECT_EQ(d.Label3[0].Caption(), "");
  EXPECT_EQ(d.Label3[1].Caption(), "-");
  EXPECT_EQ(d.Label3[447].Caption(), "-");
  EXPECT_EQ(d.Label3[483].Caption(), "");
  EXPECT_FALSE(d.Command1[0].Enabled());
  EXPECT_EQ(d.SelectedRow, 1);
  // A note in row 3 that the editor does not show must survive a save.
  {
    int16_t r = 3;
    std::string nm;
    float a = 0;
    adppdat::CodeTableFile(1, r, nm, a);
    adppdat::G().CurrentCodeTable.SetNote("KEEP THIS NOTE");
    adppdat::CodeTableFile(2, r, nm, a);
  }
  d.Label2_Click(2);
  // Name box: empty disables Save, a name enables it.
  d.Text1[0].SetText("");
  d.Text1_LostFocus(0);
  EXPECT_FALSE(d.Command1[0].Enabled());
  d.Text1[0].SetText("  SODA ");
  d.Text1_LostFocus(0);
  EXPECT_TRUE(d.Command1[0].Enabled());
  d.Text1[1].SetText("5");
  d.Text1[2].SetText("2");
  d.Text1[3].SetText("10");
  d.Text1[4].SetText("0");   // band 2 limit 0: skipped
  d.Text1[5].SetText("99");
  d.Text1[6].SetText("4");
  d.Text1[7].SetText("20");
  d.Command1_Click(0);
  EXPECT_EQ(d.SelectedRow, 4);   // the next row is ready
  EXPECT_EQ(d.Label2[3].BackColor(), forms::QBColor(9));
  // The grid shows the saved row.
  EXPECT_EQ(d.Label3[2 * 14 + 0].Caption(), "SODA");
  EXPECT_EQ(d.Label3[2 * 14 + 1].Caption(), "5.0");
  EXPECT_EQ(d.Label3[2 * 14 + 2].Caption(), "2.0");
  EXPECT_EQ(d.Label3[2 * 14 + 4].Caption(), "-");
  EXPECT_EQ(d.Label3[2 * 14 + 5].Caption(), "99.0");
  // The lookup of the saved row.
  struct Look {
    float total, amount;
  } looks[] = {{1.5f, 10}, {3, 20}, {6, 20}, {0, 5}};
  for (auto& l : looks) EXPECT_FLOAT_EQ(CodeLookup(3, l.total), l.amount) << l.total;
  {
    int16_t r = 3;
    std::string nm;
    float a = 0;
    adppdat::CodeTableFile(1, r, nm, a);
    EXPECT_EQ(text::Trim(adppdat::G().CurrentCodeTable.Note()), "KEEP THIS NOTE");
    EXPECT_EQ(adppdat::G().CurrentCodeTable.Name(), "SODA" + std::string(16, ' '));
  }
  // Selecting a row loads its boxes; numbers not above 0 are empty boxes.
  d.Label2_Click(2);
  EXPECT_EQ(d.Text1[0].Text(), "SODA");
  EXPECT_EQ(d.Text1[2].Text(), "2.0");
  EXPECT_EQ(d.Text1[4].Text(), "");
  // A group row shows its name; saving row 68 wraps to row 1.
  d.Label2_Click(67);
  d.Text1[0].SetText("050607");
  d.Command1_Click(0);
  EXPECT_EQ(d.SelectedRow, 1);
  EXPECT_EQ(d.Label3[68 + 415].Caption(), "050607");
  // Enter walks the boxes, from box 13 to Save while it is enabled; Up goes back.
  d.Text1[12].SetFocus();   // the name box, left empty, disables Save on the way
  EXPECT_FALSE(d.Command1[0].Enabled());
  d.Command1[0].SetEnabled(true);
  int key = forms::vbKeyReturn;
  d.Text1_KeyDown(12, key, 0);
  EXPECT_TRUE(d.Text1[13].HasFocus());
  key = forms::vbKeyReturn;
  d.Text1_KeyDown(13, key, 0);
  EXPECT_TRUE(d.Command1[0].HasFocus());
  d.Text1[5].SetFocus();
  key = forms::vbKeyUp;
  d.Text1_KeyDown(5, key, 0);
  EXPECT_TRUE(d.Text1[4].HasFocus());
  d.Unload();
}

// ---- namess: code picker -----------------------------------------------------------------------
TEST_F(DialogsMore, CodePicker) {
  for (int16_t n = 1; n <= 80; ++n) PutDye(n, "D" + std::to_string(n), "D", "%", 1, n);
  auto& codes = hollck::G().NamePickerCodes;
  for (auto& c : codes) c = std::string(20, ' ');
  codes[0] = "D1";
  codes[1] = "D2";
  codes[2] = "D78";   // on page 2
  {
    namess d;
    d.Show();
    EXPECT_EQ(d.Label2[0].Caption(), "D1");
    EXPECT_EQ(d.Label3[0].Caption(), "Dye D1");
    EXPECT_EQ(d.Label1[76].Caption(), "77");
    EXPECT_EQ(d.SelectedLine, 4);
    EXPECT_EQ(d.Label5[3].BackColor(), forms::QBColor(12));
    EXPECT_EQ(d.Label2[0].ForeColor(), forms::QBColor(11));
    EXPECT_EQ(d.Label2[4].ForeColor(), forms::QBColor(15));
    d.Label2_Click(4);   // D5 into line 4, line 5 next
    EXPECT_EQ(d.Label6[3].Caption(), "D5");
    EXPECT_EQ(d.SelectedLine, 5);
    EXPECT_EQ(d.Label2[4].ForeColor(), forms::QBColor(11));
    // Page 2 shows records 78..; D78 marked; back on page 1 D5 is marked again.
    d.Label4_Click(1);
    EXPECT_EQ(d.Label2[0].Caption(), "D78");
    EXPECT_EQ(d.Label2[0].ForeColor(), forms::QBColor(11));
    EXPECT_EQ(d.Label2[3].Caption(), "");   // past the end of the master
    d.Label4_Click(0);
    EXPECT_EQ(d.Label2[4].ForeColor(), forms::QBColor(11));
    // Clearing a line keeps the marks until the next pick.
    d.Label6_Click(0);
    EXPECT_EQ(d.Label6[0].Caption(), "");
    EXPECT_EQ(d.Label2[0].ForeColor(), forms::QBColor(11));
    d.Command1_Click(2);
    EXPECT_FALSE(d.Loaded());
  }
  EXPECT_EQ(codes[0], std::string(20, ' '));
  EXPECT_EQ(codes[3], "D5" + std::string(18, ' '));
  EXPECT_EQ(codes[2], "D78" + std::string(17, ' '));
  // All 15 lines filled: no line selected and picks do nothing until a line is chosen.
  for (int i = 0; i < 15; ++i) codes[static_cast<size_t>(i)] = "D" + std::to_string(i + 1);
  namess d;
  d.Show();
  EXPECT_EQ(d.SelectedLine, 0);
  d.Label2_Click(30);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(d.Label6[i].Caption(), "D" + std::to_string(i + 1));
  d.Label5_Click(14);
  d.Label2_Click(30);
  EXPECT_EQ(d.Label6[14].Caption(), "D31");
  // Closed any other way: the list stays as the recipe screen filled it.
  d.Unload();
  EXPECT_EQ(text::Trim(codes[14]), "D15");
}

// ---- name15: line names --------------------------------------------------------------------------
TEST_F(DialogsMore, LineNameWindow) {
  StandardDyes();
  adppd& f = Start();
  Job().ClearRecipe(true);
  RecipeLine(1, "R1", "0001.00000");
  RecipeLine(2, "NOTHERE", "0001.00000");
  RecipeLine(4, "AUX", "0001.00000");
  int clockMs = (23 * 3600 + 59 * 60 + 59) * 1000 + 800;
  text::SetClock([&] {
    text::DateTime t{2026, 5, 5, 0, 0, 0, 0};
    int ms = clockMs % (24 * 3600 * 1000);
    t.hour = ms / 3600000;
    t.minute = ms / 60000 % 60;
    t.second = ms / 1000 % 60;
    t.millisecond = ms % 1000;
    return t;
  });
  name15 w;
  w.RecipeScreen = &f;
  w.Show();
  EXPECT_EQ(w.Left(), 14700);
  EXPECT_EQ(w.Top(), 3700);
  w.Timer1_Timer();   // the first tick refreshes
  EXPECT_EQ(w.Label2[0].Caption(), "Dye R1");
  EXPECT_EQ(w.Label2[1].Caption(), "");   // not in the master
  EXPECT_EQ(w.Label2[2].Caption(), "");
  EXPECT_EQ(w.Label2[3].Caption(), "Dye AUX");
  // Past midnight: 0.3 s later no refresh, 0.7 s later a refresh.
  RecipeLine(3, "Y2", "0001.00000");
  clockMs += 300;
  w.Timer1_Timer();
  EXPECT_EQ(w.Label2[2].Caption(), "");
  clockMs += 400;
  w.Timer1_Timer();
  EXPECT_EQ(w.Label2[2].Caption(), "Dye Y2");
  // End centres the recipe screen horizontally.
  f.SetLeft(100);
  w.Command1_Click(0);
  EXPECT_EQ(f.Left(), (forms::ScreenWidth() - f.Width()) / 2);
  EXPECT_FALSE(w.Loaded());
}

// ---- pp03t: weighing a recipe line by line -------------------------------------------------------
TEST_F(DialogsMore, WorkingTolerance) {
  struct Case {
    float setting, tolerance;
  } cases[] = {{0.005f, 0.025f}, {0.25f, 0.025f}, {0.05f, 0.055f}, {0.01f, 0.015f}, {0.2f, 0.205f}, {0, 0.025f}};
  for (auto& c : cases) EXPECT_FLOAT_EQ(pp03t::WorkingToleranceFor(c.setting), c.tolerance) << c.setting;
}

TEST_F(DialogsMore, RecipeWeighedLineByLine) {
  StandardDyes();
  adppd& f = Start();
  hollck::Globals& g = hollck::G();
  g.HubBalanceState = 2;
  g.HubBalanceReading = 100;
  g.HubBalanceTare = 0;
  f.ManualWeighLimit = 0.05f;   // working tolerance 0.055
  Job().ClearRecipe(true);
  Job().SetJobCode("JOB");
  RecipeLine(1, "R1", "0001.00000");
  RecipeLine(2, "Y2", "0002.00000");
  f.PRINTS1();
  // Targets: line 1 10 g, line 2 20 g, the water line 0.
  f.Label15[0].SetCaption("10");
  f.Label15[1].SetCaption("20");
  f.Label1[16].SetCaption("0");
  pp03t d(&f);
  d.Show();
  EXPECT_FLOAT_EQ(d.WorkingTolerance, 0.055f);
  EXPECT_EQ(d.Label3[0].Caption(), "R1");
  EXPECT_EQ(d.Label4[1].Caption(), "2.0");
  EXPECT_EQ(d.Label1[1].Caption(), "JOB");
  EXPECT_EQ(d.CurrentLine, 1);   // the first line with a target
  EXPECT_FLOAT_EQ(g.HubBalanceTare, 100);
  EXPECT_EQ(d.Label10[0].BackColor(), forms::QBColor(5));
  // Weigh 8 g of line 1 and change to line 2: 8 g are counted.
  g.HubBalanceReading = 108;
  d.Label10_Click(1);
  EXPECT_EQ(d.CurrentLine, 2);
  EXPECT_FLOAT_EQ(d.WeighedAmounts[1], 8);
  EXPECT_EQ(d.Label10[0].Caption(), "2.00");
  // Back to line 1 with only 0.02 g: not counted.
  g.HubBalanceReading = 108.015625f;
  d.Label10_Click(0);
  EXPECT_FLOAT_EQ(d.WeighedAmounts[2], 0);
  EXPECT_EQ(d.CurrentLine, 1);
  // "ok" with line 2 unweighed writes nothing.
  d.Command1_Click(2);
  EXPECT_FALSE(d.Loaded());
  EXPECT_EQ(f.Text1[9].Text(), "1.0");
  EXPECT_EQ(f.Label16[0].Caption(), "0.0");

  // A second run: each line reached on the balance stops and moves on; all done shows "< ok >".
  g.HubBalanceReading = 0;
  pp03t e(&f);
  e.Show();
  ASSERT_EQ(e.CurrentLine, 1);
  g.HubBalanceReading = 10;   // exactly the target
  e.Timer1_Timer();
  EXPECT_EQ(e.CurrentLine, 2);
  EXPECT_FLOAT_EQ(e.WeighedAmounts[1], 10);
  EXPECT_FLOAT_EQ(g.HubBalanceTare, 10);
  // A line within the tolerance cannot be chosen again.
  e.Label10_Click(0);
  EXPECT_EQ(e.CurrentLine, 2);
  g.HubBalanceReading = 40;   // 30 g on a 20 g target: 1.5 times the amount
  e.Timer1_Timer();
  EXPECT_EQ(e.AllDone, 1);
  EXPECT_EQ(e.CurrentLine, 0);
  EXPECT_EQ(e.Label1[20].Caption(), "< ok >");
  e.Command1_Click(2);
  EXPECT_EQ(f.Label16[0].Caption(), "1.0");
  EXPECT_EQ(f.Label16[1].Caption(), "2.0");
  EXPECT_EQ(f.Text1[9].Text(), "1.0");
  EXPECT_EQ(f.Text1[11].Text(), "3.0");
}

// Each line of the list is one row of its table, lines in order; the water line carries the
// water caption in the code column.
TEST_F(DialogsMore, RecipeWeighingLinesAreRowsOfTheTable) {
  pp03t d;
  d.Show();
  for (int i = 0; i <= 15; ++i) {
    SCOPED_TRACE(i);
    forms::Label* row[] = {&d.Label2[i], &d.Label4[i], &d.Label5[i], &d.Label6[i], &d.Label7[i], &d.Label8[i], &d.Label9[i], &d.Label10[i]};
    for (size_t c = 1; c < std::size(row); ++c) {
      EXPECT_EQ(row[c]->Top(), row[0]->Top());
      EXPECT_GT(row[c]->Left(), row[c - 1]->Left());
    }
    if (i > 0) {
      EXPECT_GT(d.Label2[i].Top(), d.Label2[i - 1].Top());
    }
    if (i < 15) {
      EXPECT_EQ(d.Label3[i].Left(), d.Label1[21].Left());
    }
  }
  EXPECT_EQ(d.Label1[21].Top(), d.Label2[15].Top());
  EXPECT_FALSE(d.Label3[15].Visible());
  // The current line, the balance and the buttons stand right of the list.
  for (int i : {15, 18, 20}) EXPECT_GT(d.Label1[i].Left(), d.Label10[0].Left() + d.Label10[0].Width()) << i;
  EXPECT_GT(d.Command1[0].Top(), d.Label1[20].Top());
  d.Command1_Click(1);
}

// ---- D63999: queue count of a page and group -----------------------------------------------------
TEST_F(DialogsMore, QueueCountQuery) {
  StandardDyes();
  adppd& f = Start();
  // Queue jobs at the fixed records of page B, group 3, rows 1 and 5; row 7 without lines.
  for (int row : {0, 4}) QueueAtGroupRow(row, "Q" + std::to_string(row), "R1", "0001.00000");
  QueueAtGroupRow(6, "Q6");
  f.Label2_Click(0);
  f.Label3_Click(1);
  f.Label4_Click(3);
  f.Text1[38].SetText("C:");
  struct Case {
    const char *page, *group;
    const char* count;               // Label20(6) and (7)
    const char *box42, *box43;       // boxes afterwards
  } cases[] = {
      {"B", "3", "2", "B", "3"},
      {"b", "3", "2", "b", "3"},   // lower case counts as B (the box itself is not changed here)
      {"B", "4", "0", "B", "4"},
      {"Y", "3", "0", "", "3"},
      {"B", "9", "0", "B", ""},
      {"B", "0", "0", "B", ""},
      {"B", "12", "0", "B", ""},
      {"", "3", "0", "", "3"},
      {"B", "", "0", "B", ""},
      {"@", "3", "0", "", "3"},    // before A: refused like after X
  };
  for (const Case& c : cases) {
    f.Text1[42].SetText(c.page);
    f.Text1[43].SetText(c.group);
    hubhistory::D63999(f);
    std::string what = std::string(c.page) + "/" + c.group;
    EXPECT_EQ(f.Label20[6].Caption(), c.count) << what;
    EXPECT_EQ(f.Label20[7].Caption(), c.count) << what;
    EXPECT_EQ(f.Text1[42].Text(), c.box42) << what;
    EXPECT_EQ(f.Text1[43].Text(), c.box43) << what;
    // The selection of the screen is back as it was.
    EXPECT_EQ(f.CurrentPage, 0) << what;
    EXPECT_EQ(f.CurrentGroup, 1) << what;
    EXPECT_EQ(f.CurrentRow, 3) << what;
    EXPECT_EQ(f.CurrentPageLetter, "A") << what;
  }
  // The indicator: 7 (second queue) when jobs are counted, else 6.
  f.Text1[42].SetText("B");
  f.Text1[43].SetText("3");
  hubhistory::D63999(f);
  EXPECT_EQ(hollck::G().QueueChoice, 2);
  f.Text1[43].SetText("4");
  hubhistory::D63999(f);
  EXPECT_EQ(hollck::G().QueueChoice, 1);
}

// Bytes this thread has read from files so far (the kernel's count of its read calls).
long long BytesReadByThisThread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long long v = 0;
  while (io >> key >> v)
    if (key == "rchar:") return v;
  return -1;
}

// Both counts of the group are of the same 24 rows: the query reads them once.
TEST_F(DialogsMore, QueueCountReadsTheRowsOnce) {
  StandardDyes();
  adppd& f = Start();
  // Rows 1 and 6 hold jobs; row 24 a job without lines, so that the file holds all 24 rows.
  for (int row : {0, 5}) QueueAtGroupRow(row, "Q" + std::to_string(row), "R1", "0001.00000");
  QueueAtGroupRow(23, "Q23");
  f.Text1[38].SetText("C:");
  f.Text1[42].SetText("B");
  f.Text1[43].SetText("3");
  hubhistory::D63999(f);  // a first query, so that the path's mapping is remembered
  const long long before = BytesReadByThisThread();
  if (before < 0) GTEST_SKIP() << "no read counts for this thread";
  hubhistory::D63999(f);
  const long long read = BytesReadByThisThread() - before;
  EXPECT_EQ(f.Label20[6].Caption(), "2");
  EXPECT_EQ(f.Label20[7].Caption(), "2");
  EXPECT_GE(read, 24LL * static_cast<long long>(records::JobRecord::kLength));
  EXPECT_LT(read, 2LL * 24 * static_cast<long long>(records::JobRecord::kLength));
}

// A row holds a job when a line has a code and an amount whose value is above 0, however
// the amount is written.
TEST_F(DialogsMore, QueueCountLineTest) {
  StandardDyes();
  adppd& f = Start();
  struct Case {
    const char* code;
    const char* amount;
    bool counted;
  } cases[] = {
      {"R1", "0001.00000", true},  {"R1", "0000000000", false}, {"R1", "   -1.5", false},
      {"R1", "+2", true},          {"R1", " 1 2", true},        {"R1", "0.0.5", false},
      {"R1", "0.00000001", true},  {"R1", "1E-50", false},      {"R1", "1E2", true},
      {"R1", "D1", false},         {"R1", "", false},           {"R1", "-0", false},
      {"", "0001.00000", false},   {"紅", "0001.00000", true},  {"R1", "5紅", true},
      {"R1", "紅5", false},        {" X", "0.5", true},         {"R1", ".5", true},
  };
  for (const Case& c : cases) {
    // Rows 1-24 of page B, group 3 empty, then the case in row 1.
    files::ReplaceAtomic("c:\\ROROZA\\AD000.DAT", std::string());
    QueueAtGroupRow(0, "Q", c.code, c.amount);
    f.Text1[38].SetText("C:");
    f.Text1[42].SetText("B");
    f.Text1[43].SetText("3");
    hubhistory::D63999(f);
    const std::string what = std::string(c.code) + "/" + c.amount;
    EXPECT_EQ(f.Label20[6].Caption(), c.counted ? "1" : "0") << what;
    EXPECT_EQ(f.Label20[7].Caption(), c.counted ? "1" : "0") << what;
  }
}

// The count of a group leaves the job buffer as reading the group's rows one by one through it
// leaves it: holding the last row of the group the queue holds, or as it was when the queue
// holds none of them.
TEST_F(DialogsMore, QueueCountLeavesTheLastRowReadInTheJobBuffer) {
  StandardDyes();
  adppd& f = Start();
  f.Text1[38].SetText("C:");
  struct Case {
    int row;            // queued now in page B, group 3 (-1: the queue emptied)
    const char* code;   // its line's code, or no line
    int16_t count;      // jobs counted in the group
    const char* left;   // the job code in the buffer afterwards
  } cases[] = {
      {0, "R1", 1, "Q0"},        // the queue ends at the group's first row
      {5, "R1", 2, "Q5"},        // ... at its sixth
      {23, nullptr, 2, "Q23"},   // ... at its last, a job without lines
      {-1, nullptr, 0, "KEEP"},  // the queue holds no row of the group
  };
  for (const Case& c : cases) {
    if (c.row < 0) files::ReplaceAtomic("c:\\ROROZA\\AD000.DAT", std::string());
    else QueueAtGroupRow(c.row, "Q" + std::to_string(c.row), c.code, c.code ? "0001.00000" : nullptr);
    Job().SetJobCode("KEEP");
    f.CurrentPage = 1;
    f.CurrentGroup = 2;
    int16_t count = -1;
    f.pvesk(-98, count);
    EXPECT_EQ(count, c.count) << c.row;
    EXPECT_EQ(text::Trim(Job().JobCode()), c.left) << c.row;
  }
}

// The count reads the queue's jobs through the job buffer; the working recipe stays as it was.
TEST_F(DialogsMore, QueueCountKeepsTheWorkingRecipe) {
  StandardDyes();
  adppd& f = Start();
  QueueAtGroupRow(0, "QUEUED", "Y2", "0003.00000");
  f.Text1[38].SetText("C:");
  Job().ClearRecipe(true);
  Job().SetJobCode("WORK");
  RecipeLine(1, "R1", "0001.00000");
  f.PRINTS1();
  for (auto* d63999 : {+[](adppd& a) { hubhistory::D63999(a); }, +[](adppd& a) { Services().D63999(a); }}) {
    f.Text1[42].SetText("B");
    f.Text1[43].SetText("3");
    d63999(f);
    EXPECT_EQ(f.Label20[6].Caption(), "1");
    EXPECT_EQ(text::Trim(Job().JobCode()), "WORK");
    EXPECT_EQ(text::Trim(Job().ComponentCode(1)), "R1");
  }
}
