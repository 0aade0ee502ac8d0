// The recipe-line cells (insert, close-up, water line), the position set, the job-code lookup,
// quick slots, code-table expansion, the keys of the entry boxes and the colour-data exchange.
#include "hub/ccm.h"
#include "hub/tests/test_adppd_fixture.h"

namespace {
// A recipe line as a test writes it: code and amount text of the box ("" = empty).
struct Line {
  std::string code;
  std::string amount;
};

// The recipe on screen: lines 1.. as given, the rest empty; boxes filled by the grid redraw
// and then set exactly as given (a blank code with an amount is not shown by the grid).
void ShowLines(adppd& f, const std::vector<Line>& lines) {
  records::JobRecord& j = adppdat::G().CurrentJob;
  j.ClearRecipe(true);
  j.SetJobCode("JOB");
  for (size_t i = 0; i < lines.size(); ++i) {
    int k = static_cast<int>(i) + 1;
    j.SetComponentCode(k, lines[i].code);
    j.SetAmount(k, lines[i].amount.empty() ? "0" : text::Format(text::Val(lines[i].amount), "0000.00000"));
  }
  f.PRINTS1();
  for (size_t i = 0; i < lines.size(); ++i) {
    int k = static_cast<int>(i) + 1;
    f.Text1[2 * k + 6].SetText(lines[i].code);
    f.Text1[2 * k + 7].SetText(lines[i].amount);
  }
}

// Codes of CurrentJob's lines 1..15, "." for a blank code.
std::string JobCodes() {
  std::string s;
  for (int k = 1; k <= 15; ++k) {
    std::string c = text::Trim(adppdat::G().CurrentJob.ComponentCode(k));
    s += (c.empty() ? "." : c) + (k < 15 ? " " : "");
  }
  return s;
}

std::vector<Line> Filled(int n) {
  std::vector<Line> v;
  for (int k = 1; k <= n; ++k) v.push_back({"C" + std::to_string(k), std::to_string(k)});
  return v;
}

// One version of a row written into the store with its slot order and name-index entry.
void SaveRow(int page, int group, int row, const std::string& code, const std::string& bottles = "",
             int version = 1, const std::string& order = "1000000000") {
  records::JobRecord& j = adppdat::G().CurrentJob;
  j.ClearRecipe(true);
  j.SetJobCode(code);
  j.SetComponentCode(1, "C1");
  j.SetAmount(1, "0001.00000");
  if (!bottles.empty()) j.SetBottleChoices(bottles);
  int32_t rec = adppd::StoreBase(page, group, row) + version;
  adppdat::LocalJobFile(2, rec, 1);
  adppdat::G().CurrentSlotOrder.SetOrder(order);
  int32_t n = adppd::RowNumber(page, group, row);
  adppdat::SlotOrderFile(2, n);
  std::string addr = std::string(1, static_cast<char>('A' + page)) + std::to_string(group + 1) +
                     text::Format(row + 1, "00");
  std::string entry = code + std::string(30 - code.size(), ' ') + addr + " ";
  int16_t r16 = static_cast<int16_t>(n), cnt = 0;
  adppdat::JobNameIndexFile(1, r16, entry, rec, cnt);
}

std::string StoredCode(int page, int group, int row, int version = 1) {
  int32_t rec = adppd::StoreBase(page, group, row) + version;
  adppdat::LocalJobFile(1, rec, 1);
  return text::Trim(adppdat::G().CurrentJob.JobCode());
}

std::string OrderOf(int page, int group, int row) {
  int32_t n = adppd::RowNumber(page, group, row);
  adppdat::SlotOrderFile(1, n);
  return adppdat::G().CurrentSlotOrder.Order();
}

hub::JobNameRecord NameEntry(int page, int group, int row) {
  int16_t n = static_cast<int16_t>(adppd::RowNumber(page, group, row));
  int32_t num = 0;
  int16_t cnt = 0;
  adppdat::JobNameIndexFile(5, n, "", num, cnt);
  return adppdat::G().CurrentJobName;
}
}  // namespace

class AdppdMore : public AdppdTest {
 protected:
  void Dyes() {
    for (int16_t n = 1; n <= 15; ++n) PutDye(n, "C" + std::to_string(n), "D", "%", 100, n);
  }
};

// ---- insert and close-up of recipe lines -------------------------------------------------------
TEST_F(AdppdMore, InsertEmptyLine) {
  Dyes();
  struct Case {
    const char* what;
    std::vector<Line> lines;
    int index;   // clicked cell, line = index + 1
    const char* codes;
  } cases[] = {
      {"line 1 of a full recipe: all move down, line 15 is lost", Filled(15), 0,
       ". C1 C2 C3 C4 C5 C6 C7 C8 C9 C10 C11 C12 C13 C14"},
      {"line 15 moves nothing", Filled(15), 14, "C1 C2 C3 C4 C5 C6 C7 C8 C9 C10 C11 C12 C13 C14 C15"},
      {"line 2 of three lines", Filled(3), 1, "C1 . C2 C3 . . . . . . . . . . ."},
      {"a blank code with an amount counts as empty", {{"C1", "1"}, {"", "5"}, {"C3", "3"}}, 1,
       "C1 . . C3 . . . . . . . . . . ."},
      {"a code with amount 0 counts as empty", {{"C1", "1"}, {"C2", "0"}, {"C3", "3"}}, 0,
       ". C1 . C3 . . . . . . . . . . ."},
  };
  adppd& f = Start();
  for (const Case& c : cases) {
    ShowLines(f, c.lines);
    f.Label10_Click(c.index);
    EXPECT_EQ(JobCodes(), c.codes) << c.what;
  }
  // Amounts move with their codes, formatted; the emptied line holds "0".
  ShowLines(f, {{"C1", "1.5"}, {"C2", "2.25"}});
  f.Label10_Click(0);
  EXPECT_EQ(Job().Amount(2), "0001.50000");
  EXPECT_EQ(Job().Amount(3), "0002.25000");
  EXPECT_EQ(text::Trim(Job().Amount(1)), "0");
  EXPECT_EQ(f.Text1[8].Text(), "");
  EXPECT_EQ(f.Text1[10].Text(), "C1");
  EXPECT_EQ(f.Text1[11].Text(), "1.5");
}

TEST_F(AdppdMore, CloseUpEmptyLines) {
  Dyes();
  struct Case {
    const char* what;
    std::vector<Line> lines;
    int index;
    const char* codes;
  } cases[] = {
      {"one gap", {{"C1", "1"}, {"", ""}, {"C3", "3"}, {"C4", "4"}}, 0, "C1 C3 C4 . . . . . . . . . . . ."},
      {"two adjacent gaps: one closes per click",
       {{"C1", "1"}, {"", ""}, {"", ""}, {"C4", "4"}, {"C5", "5"}}, 0, "C1 . C4 C5 . . . . . . . . . . ."},
      {"a blank code with an amount is a gap", {{"C1", "1"}, {"", "5"}, {"C3", "3"}}, 0,
       "C1 C3 . . . . . . . . . . . . ."},
      {"lines above the clicked one stay", {{"C1", "1"}, {"", ""}, {"C3", "3"}, {"", ""}, {"C5", "5"}}, 2,
       "C1 . C3 C5 . . . . . . . . . . ."},
      {"no gap: nothing moves", Filled(15), 0, "C1 C2 C3 C4 C5 C6 C7 C8 C9 C10 C11 C12 C13 C14 C15"},
  };
  adppd& f = Start();
  for (const Case& c : cases) {
    ShowLines(f, c.lines);
    f.Label13_Click(c.index);
    EXPECT_EQ(JobCodes(), c.codes) << c.what;
  }
  ShowLines(f, {{"C1", "1"}, {"", ""}, {"C3", "3.75"}});
  f.Label13_Click(0);
  EXPECT_EQ(Job().Amount(2), "0003.75000");
  EXPECT_EQ(text::Val(Job().Amount(3)), 0);
  EXPECT_EQ(text::Trim(Job().ComponentCode(3)), "");
  EXPECT_EQ(f.Text1[10].Text(), "C3");   // the grid shows the closed-up lines
  EXPECT_EQ(f.Text1[12].Text(), "");
}

// Insert and Left in a line box give the box its previous text back, then insert or close up.
TEST_F(AdppdMore, InsertAndLeftKeysInLineBoxes) {
  Dyes();
  adppd& f = Start();
  ShowLines(f, Filled(3));
  f.Text1[10].SetFocus();   // line 2's code box: emptied on focus
  EXPECT_EQ(f.Text1[10].Text(), "");
  int key = forms::vbKeyInsert;
  f.Text1_KeyDown(10, key, 0);
  EXPECT_EQ(JobCodes(), "C1 . C2 C3 . . . . . . . . . . .");
  key = forms::vbKeyLeft;
  f.Text1_KeyDown(10, key, 0);
  EXPECT_EQ(JobCodes(), "C1 C2 C3 . . . . . . . . . . . .");
  // Line 15's boxes have no insert or close-up.
  ShowLines(f, {{"C1", "1"}, {"", ""}, {"C3", "3"}});
  for (int box : {36, 37}) {
    key = forms::vbKeyLeft;
    f.Text1_KeyDown(box, key, 0);
    key = forms::vbKeyInsert;
    f.Text1_KeyDown(box, key, 0);
    EXPECT_EQ(JobCodes(), "C1 . C3 . . . . . . . . . . . .") << box;
  }
}

// ---- the water line --------------------------------------------------------------------------
TEST_F(AdppdMore, WaterLine) {
  Dyes();
  struct Case {
    const char* what;
    int16_t autoWeigh;
    std::vector<Line> lines;
    std::vector<std::pair<std::string, std::string>> cells;   // Label14, Label15 per line
    int line;                                                  // 0 = nothing written
    const char* amount;
  } cases[] = {
      {"f = 12.5 writes 27.50", -1, {{"C1", "12.5"}}, {{"100", "0"}}, 2, "27.50"},
      {"stock deducted below 100 %", -1, {{"C1", "20"}}, {{"50", "10"}}, 2, "25.00"},
      {"two lines, the first gap is taken", -1, {{"C1", "5"}, {"", ""}, {"C3", "5"}}, {{"100", "0"}, {"", ""}, {"100", "0"}},
       2, "30.00"},
      {"a blank code with an amount is no gap and not counted", -1, {{"C1", "10"}, {"", "7"}},
       {{"100", "0"}, {"", ""}}, 3, "30.00"},
      {"f = 39 writes nothing", -1, {{"C1", "39"}}, {{"100", "0"}}, 0, ""},
      {"f = 0 writes nothing", -1, {}, {}, 0, ""},
      {"f below 0 writes nothing", -1, {{"C1", "2"}}, {{"50", "10"}}, 0, ""},
      {"no empty line", -1, Filled(15), {}, 0, ""},
      {"only with a negative balance setting", 0, {{"C1", "12.5"}}, {{"100", "0"}}, 0, ""},
  };
  adppd& f = Start();
  for (const Case& c : cases) {
    f.AutoWeighSetting = c.autoWeigh;
    ShowLines(f, c.lines);
    for (int k = 1; k <= 15; ++k) {
      f.Label14[k - 1].SetCaption(k <= static_cast<int>(c.cells.size()) ? c.cells[k - 1].first : "");
      f.Label15[k - 1].SetCaption(k <= static_cast<int>(c.cells.size()) ? c.cells[k - 1].second : "");
    }
    if (c.lines.size() == 15) {   // 15 lines with 1 % each: f is 120, cells 100 %
      for (int k = 1; k <= 15; ++k) f.Label14[k - 1].SetCaption("100");
    }
    const std::string before = JobCodes();
    int idx = 9;
    f.Label20_Click(idx);
    if (c.line == 0) {
      EXPECT_EQ(JobCodes(), before) << c.what;
      continue;
    }
    EXPECT_EQ(text::Trim(Job().ComponentCode(c.line)), "WATER") << c.what;
    EXPECT_EQ(Job().Amount(c.line), text::Format(text::Val(c.amount), "0000.00000")) << c.what;
    EXPECT_EQ(f.Text1[2 * c.line + 7].Text().substr(0, 2), std::string(c.amount).substr(0, 2)) << c.what;
  }
}

// ---- the position set ------------------------------------------------------------------------
TEST_F(AdppdMore, PositionStoreRecallAndDelete) {
  Dyes();
  SaveRow(2, 2, 11, "CJOB", "", 1, "1200000000");   // page C, group 3, row 12: versions 1 and 2
  {
    records::JobRecord& j = adppdat::G().CurrentJob;
    j.SetJobCode("CJOB2");
    int32_t rec = adppd::StoreBase(2, 2, 11) + 2;
    adppdat::LocalJobFile(2, rec, 1);
  }
  adppd& f = Start();
  // Store position 3 from page C, group 3, row 12 (version 2 loaded: the newest).
  f.Label2_Click(2);
  f.Label3_Click(2);
  f.Label4_Click(11);
  ASSERT_EQ(f.LoadVersion, 2);
  int i = 2;
  f.Label25_Click(i);
  EXPECT_EQ(f.PositionStoreArmed, 1);
  EXPECT_EQ(f.Label25[2].BackColor(), forms::QBColor(12));
  f.Label27_Click(2);
  hub::PositionSetRecord& set = adppdat::G().CurrentPositionSet;
  EXPECT_EQ(text::Trim(set.JobCode(3)), "CJOB2");
  EXPECT_EQ(text::Trim(set.RowAddress(3)), "C312");
  EXPECT_EQ(set.Record(3), adppd::StoreBase(2, 2, 11) + 2);
  EXPECT_EQ(set.Version(3), 2);
  EXPECT_EQ(f.Label27[2].Caption(), "CJOB2");
  EXPECT_EQ(f.PositionStoreArmed, 0);
  EXPECT_EQ(f.SelectedPosition, 0);   // the first blank position
  EXPECT_EQ(f.Label26[0].BackColor(), forms::QBColor(9));

  // Recall: another row first, then position 3 brings page C, group 3, row 12 back with its
  // newest version, whatever the position holds.
  set.SetVersion(3, 1);
  set.SetRecord(3, adppd::StoreBase(2, 2, 11) + 1);
  f.Label2_Click(0);
  EXPECT_EQ(f.CurrentPage, 0);
  f.Label27_Click(2);
  EXPECT_EQ(f.CurrentPage, 2);
  EXPECT_EQ(f.CurrentGroup, 2);
  EXPECT_EQ(f.CurrentRow, 11);
  EXPECT_EQ(f.LoadVersion, 2);
  EXPECT_EQ(text::Trim(Job().JobCode()), "CJOB2");
  EXPECT_EQ(f.SelectedPosition, 2);   // the Label26 action of the same index
  EXPECT_EQ(f.RecallInProgress, 0);

  // A blank position does nothing and keeps the arms.
  i = 5;
  f.Label25_Click(i);
  EXPECT_EQ(f.PositionDeleteArmed, 1);
  f.Label27_Click(10);
  EXPECT_EQ(f.PositionDeleteArmed, 0);   // delete of a blank position: still the delete step
  f.PositionDeleteArmed = 0;
  f.Label27_Click(10);   // not armed, blank caption: nothing
  EXPECT_EQ(f.CurrentRow, 11);

  // Delete position 3.
  i = 5;
  f.Label25_Click(i);
  f.Label27_Click(2);
  EXPECT_EQ(text::Trim(set.JobCode(3)), "");
  EXPECT_EQ(text::Trim(set.RowAddress(3)), "");
  EXPECT_EQ(set.Record(3), 0);
  EXPECT_EQ(f.Label27[2].Caption(), "");
  EXPECT_EQ(f.PositionDeleteArmed, 0);
  EXPECT_EQ(f.Label25[5].BackColor(), forms::QBColor(0));

  // Store armed with an empty recipe: nothing stored, the arms go off.
  Job().ClearRecipe(true);
  f.PRINTS1();
  i = 3;
  f.Label25_Click(i);
  f.Label27_Click(4);
  EXPECT_EQ(text::Trim(set.JobCode(5)), "");
  EXPECT_EQ(f.PositionStoreArmed, 0);
  // Store and delete arms exclude each other.
  i = 2;
  f.Label25_Click(i);
  i = 5;
  f.Label25_Click(i);
  EXPECT_EQ(f.PositionStoreArmed, 0);
  EXPECT_EQ(f.PositionDeleteArmed, 1);
  // Label27 does nothing while a move is armed.
  f.MoveRequest = 1;
  f.Label27_Click(0);
  EXPECT_EQ(f.PositionDeleteArmed, 1);
  f.MoveRequest = 0;
}

TEST_F(AdppdMore, PositionAddressesThatDoNotDecode) {
  Dyes();
  SaveRow(1, 0, 0, "BJOB");
  adppd& f = Start();
  struct Case {
    const char* addr;
    int page, group, row;   // expected selection afterwards (start: C, 2, 5)
  } cases[] = {
      {"B11", 1, 0, 0},     // page B, group 1, row 1
      {"B91", 1, 2, 4},     // group 9: only the page choice (RecallInProgress: no group/row choice)
      {"B1", 1, 0, 0},      // no row: only the group choice, which draws rows 24 .. 1
      {"Z11", 0, 0, 0},     // letter after X: page A
      {"b324", 1, 2, 23},   // lower case letter
  };
  hub::PositionSetRecord& set = adppdat::G().CurrentPositionSet;
  for (const Case& c : cases) {
    f.Label2_Click(2);
    f.Label3_Click(2);
    f.Label4_Click(4);
    set.SetJobCode(1, "X");
    set.SetRowAddress(1, c.addr);
    int16_t m = 5, n = 1;
    f.GETAD24X(m, n);
    EXPECT_EQ(f.CurrentPage, c.page) << c.addr;
    EXPECT_EQ(f.CurrentGroup, c.group) << c.addr;
    EXPECT_EQ(f.CurrentRow, c.row) << c.addr;
    EXPECT_EQ(f.RecallInProgress, 0);
  }
}

TEST_F(AdppdMore, PositionSetSaveBrowseAndNew) {
  Dyes();
  SaveRow(0, 0, 0, "AJOB");
  adppd& f = Start();
  EXPECT_EQ(f.Label25[2].Caption(), "0");
  EXPECT_EQ(f.Label25[3].Caption(), "1");
  hub::PositionSetRecord& set = adppdat::G().CurrentPositionSet;
  // A set whose positions have record 0 is not saved and stays on screen.
  set.SetJobCode(1, "ONLYCODE");
  int16_t m = 0, n = 0;
  f.GETAD24X(m, n);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(text::Trim(set.JobCode(1)), "ONLYCODE");
  int16_t count = 0;
  adppdat::PositionSetFile(0, count);
  EXPECT_EQ(count, 0);

  // Saves fill positions 1, 2, ... through SelectedPosition.
  text::SetClock([] { return text::DateTime{2026, 3, 7, 9, 5, 0, 0}; });
  set.Clear();
  f.Label4_Click(0);
  for (int p = 0; p < 2; ++p) {
    m = 4;
    f.GETAD24X(m, n);
  }
  EXPECT_EQ(text::Trim(set.JobCode(1)), "AJOB");
  EXPECT_EQ(text::Trim(set.JobCode(2)), "AJOB");
  EXPECT_EQ(set.Record(2), f.SaveRecord);
  EXPECT_EQ(f.SelectedPosition, 2);
  f.Text1[42].SetText("b");
  f.Text1[43].SetText("3");
  m = 0;
  f.GETAD24X(m, n);
  adppdat::PositionSetFile(0, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(f.Label25[2].Caption(), "1");
  EXPECT_EQ(f.Label25[3].Caption(), "2");
  EXPECT_EQ(text::Trim(set.JobCode(1)), "");   // a new, empty set follows
  // Browse back to set 1: "-" from 2.
  f.Command3_Click(1);
  EXPECT_EQ(f.Label25[3].Caption(), "1");
  EXPECT_EQ(f.Label27[0].Caption(), "AJOB");
  EXPECT_EQ(f.Label20[8].Caption(), "03070905");
  EXPECT_EQ(f.Text1[42].Text(), "b");
  EXPECT_EQ(f.Text1[43].Text(), "3");
  EXPECT_TRUE(f.Command3[0].Enabled());
  EXPECT_EQ(f.SelectedPosition, 2);
  // "-" on set 1 stays on set 1.
  f.Command3_Click(1);
  EXPECT_EQ(f.Label25[3].Caption(), "1");
  EXPECT_EQ(f.Label27[0].Caption(), "AJOB");
  // "+" past the last set starts a new one.
  f.Command3_Click(0);
  EXPECT_EQ(f.Label25[3].Caption(), "2");
  EXPECT_EQ(f.Label27[0].Caption(), "");
  // Saving a loaded set overwrites its record.
  f.Command3_Click(1);
  set.SetJobCode(5, "FIVE");
  set.SetRecord(5, 7);
  m = 0;
  f.GETAD24X(m, n);
  adppdat::PositionSetFile(0, count);
  EXPECT_EQ(count, 1);
  int16_t one = 1;
  adppdat::PositionSetFile(1, one);
  EXPECT_EQ(text::Trim(set.JobCode(5)), "FIVE");
}

// ---- job-code lookup and move ------------------------------------------------------------------
TEST_F(AdppdMore, JobCodeMovesTheSavedRowHere) {
  Dyes();
  SaveRow(1, 2, 4, "MOVEME");   // B, 3, 5
  SaveRow(0, 0, 0, "HERE");
  adppd& f = Start();
  f.Label2_Click(0);
  f.Label3_Click(0);
  f.Label4_Click(0);
  f.Text1[1].SetFocus();
  f.Text1[1].SetText("MOVEME");
  f.Text1_LostFocus(1);
  EXPECT_EQ(f.Label1[35].Caption(), "1");
  EXPECT_EQ(f.MoveRequest, 0);
  EXPECT_EQ(text::Trim(Job().JobCode()), "MOVEME");
  EXPECT_EQ(f.Text1[1].Text(), "MOVEME");
  EXPECT_EQ(StoredCode(0, 0, 0), "MOVEME");    // the former version is overwritten
  EXPECT_EQ(StoredCode(1, 2, 4), "");          // the old row is empty
  EXPECT_EQ(OrderOf(1, 2, 4), "0000000000");
  EXPECT_EQ(OrderOf(0, 0, 0).substr(0, 1), "1");
  hub::JobNameRecord here = NameEntry(0, 0, 0);
  EXPECT_EQ(text::Trim(here.Name()), "MOVEME");
  EXPECT_EQ(here.RowAddress(), "A101 ");
  hub::JobNameRecord old = NameEntry(1, 2, 4);
  EXPECT_EQ(text::Trim(old.Name()), "");
  EXPECT_EQ(old.Record(), 0);
}

TEST_F(AdppdMore, JobCodeLookupCases) {
  Dyes();
  struct Case {
    const char* what;
    int16_t lookup;
    const char* typed;
    const char* count;        // Label1(35) afterwards
    const char* jobCode;      // CurrentJob's job code afterwards
    bool loadsTwin;           // the saved job TWIN (row B 1 1) is in CurrentJob
    const char* bottles;      // bottle choices afterwards (when loaded)
  } cases[] = {
      {"the job of the row on screen stays", 0, "OWN", "1", "OWN", false, ""},
      {"an unknown name is the job code", 0, "NEW", "0", "NEW", false, ""},
      {"a bad position code: no move", 0, "BADPOS", "1", "BADPOS", false, ""},
      {"'*' loads with automatic bottles", 1, "*TWIN", "0", "TWIN", true, "               "},
      {"'+' loads with stored bottles", 1, "+TWIN", "0", "TWIN", true, "12             "},
      {"'*' of an unknown name", 1, "*NONE", "0", "*NONE", false, ""},
      {"a plain name is counted only", 1, "TWIN", "2", "TWIN", false, ""},
      {"'/' with two characters is a job code", 0, "/AB", "0", "/AB", false, ""},
  };
  SaveRow(0, 0, 0, "OWN");
  SaveRow(1, 0, 0, "TWIN", "12");
  SaveRow(1, 0, 1, "TWIN", "34");
  // A name entry whose position code names no row.
  {
    int16_t r = 4000;
    int32_t rec = 99;
    int16_t cnt = 0;
    adppdat::JobNameIndexFile(1, r, "BADPOS" + std::string(24, ' ') + "Y901 ", rec, cnt);
  }
  adppd& f = Start();
  for (const Case& c : cases) {
    f.Label4_Click(0);
    f.JobNameLookup = c.lookup;
    f.Text1[1].SetText(c.typed);
    f.Text1_LostFocus(1);
    EXPECT_EQ(f.Label1[35].Caption(), c.count) << c.what;
    EXPECT_EQ(text::Trim(Job().JobCode()), c.jobCode) << c.what;
    EXPECT_EQ(f.MoveRequest, 0) << c.what;
    if (c.loadsTwin) {
      EXPECT_EQ(Job().BottleChoices(), c.bottles) << c.what;
      EXPECT_EQ(f.Text1[8].Text(), "C1") << c.what;
    }
    EXPECT_EQ(StoredCode(0, 0, 0), "OWN") << c.what;   // (reads into CurrentJob)
  }
  // A name saved twice: counted 2 and the first row found (B 1 1) is moved here.
  f.JobNameLookup = 0;
  f.Label4_Click(0);
  f.Text1[1].SetText("TWIN");
  f.Text1_LostFocus(1);
  EXPECT_EQ(f.Label1[35].Caption(), "2");
  EXPECT_EQ(Job().BottleChoices().substr(0, 2), "12");
  EXPECT_EQ(StoredCode(1, 0, 0), "");
  EXPECT_EQ(StoredCode(1, 0, 1), "TWIN");
}

TEST_F(AdppdMore, HistoryTakeOverNotFoundEmptiesTheBox) {
  adppd& f = Start();
  f.Text1[1].SetText("/ABC");
  f.Text1_LostFocus(1);
  EXPECT_EQ(f.Text1[1].Text(), "");
  EXPECT_EQ(text::Trim(Job().JobCode()), "");
}

// ---- quick slots ---------------------------------------------------------------------------------
TEST_F(AdppdMore, QuickSlotStoreAndRecall) {
  Dyes();
  adppd& f = Start();
  ShowLines(f, {{"C1", "1"}, {"C2", "2"}});
  Job().SetJobCode("QUICK");
  Job().SetGoodsWeight("0005.00000");
  Job().SetBottleChoices("12");
  int i = 20;
  f.Label1_Click(i);
  EXPECT_EQ(f.MemoryStoreArmed, 1);
  f.Label19_Click(6);   // stores into slot 7
  EXPECT_EQ(f.MemoryStoreArmed, 0);
  EXPECT_EQ(f.Label19[6].BackColor(), forms::QBColor(9));
  // Recall of slot 7 through "-7" in an empty job-code box.
  Job().ClearRecipe(true);
  f.PRINTS1();
  f.Text1[1].SetFocus();
  f.Text1[1].Type("-7");
  f.Text1[1].PressKey(forms::vbKeyReturn);
  EXPECT_EQ(text::Trim(Job().JobCode()), "");   // the code is blanked
  EXPECT_EQ(text::Trim(Job().ComponentCode(2)), "C2");
  EXPECT_EQ(Job().GoodsWeight(), "0005.00000");
  EXPECT_EQ(Job().BottleChoices(), std::string(15, ' '));   // stored with automatic choice
  EXPECT_EQ(f.Text1[1].Text(), "");
  EXPECT_EQ(f.Label19[6].BackColor(), forms::QBColor(9));
  // "-48" is no shortcut: it stays in the box.
  f.Text1[1].SetFocus();
  f.Text1[1].SetText("");
  f.Text1[1].Type("-48");
  f.Text1[1].PressKey(forms::vbKeyReturn);
  EXPECT_EQ(f.Label19[47].BackColor(), forms::QBColor(0));
}

// ---- keys of the job-code box ------------------------------------------------------------------
TEST_F(AdppdMore, JobCodeBoxKeys) {
  adppd& f = Start();
  f.Label2_Click(1);
  f.Label3_Click(1);
  f.Label4_Click(4);
  // Enter in an empty box 1 writes the row's default code and moves to box 2.
  f.Text1[1].SetFocus();
  f.Text1[1].SetText("");
  int key = 13;
  f.EntryBackup = "";
  f.Text1_KeyPress(1, key);
  EXPECT_EQ(f.Text1[1].Text(), "B205");
  // Up on row 0 and Down on row 23 keep the row.
  struct Case {
    int from, keyCode, to;
  } cases[] = {{0, forms::vbKeyUp, 0}, {23, forms::vbKeyDown, 23}, {5, forms::vbKeyUp, 4}, {5, forms::vbKeyDown, 6}};
  for (const Case& c : cases) {
    f.Label4_Click(c.from);
    int k = c.keyCode;
    f.Text1_KeyDown(1, k, 0);
    EXPECT_EQ(f.CurrentRow, c.to) << c.from;
  }
}

// ---- code-table entries and groups -------------------------------------------------------------
TEST_F(AdppdMore, CodeTableEntriesAndGroups) {
  Dyes();
  PutDye(16, "AUX", "A", "g/l", 100, 16);
  auto row = [](int16_t n, const std::string& name, float def, float limit1 = 0, float value1 = 0) {
    hub::CodeTableRecord& r = adppdat::G().CurrentCodeTable;
    r = hub::CodeTableRecord{};
    r.SetName(name);
    r.SetDefault(def);
    r.SetLimit(1, limit1);
    r.SetValue(1, value1);
    std::string nm;
    float a = 0;
    adppdat::CodeTableFile(2, n, nm, a);
  };
  for (int16_t n = 1; n <= 6; ++n) row(n, "T" + std::to_string(n), static_cast<float>(n));
  row(20, "T20", 20);
  row(5, "T5", 5, 2, 50);           // dye total below 2: 50, else the last band (50) too
  row(40, "0102", 0);               // group: entries 1 and 2, then blanks
  row(41, "010203040506", 0);       // six members
  row(42, "01990203", 0);           // stops at 99
  struct Case {
    const char* what;
    const char* typed;
    int line;
    const char* codes;   // lines 1..15 afterwards
    int focusBox;        // box with the focus afterwards, -1 = not checked, 99 = save button
  } cases[] = {
      {"-5 on line 3 fills line 3, focus to line 4", "-5", 3, "C1 C2 T5 . . . . . . . . . . . .", 14},
      {"-20 fills line 3, focus stays", "-20", 3, "C1 C2 T20 . . . . . . . . . . . .", -1},
      {"-40 group fills lines 3 and 4, focus to save", "-40", 3, "C1 C2 T1 T2 . . . . . . . . . . .", 99},
      {"six members on line 13: three dropped", "-41", 13, "C1 C2 . . . . . . . . . . T1 T2 T3", 99},
      {"a member that is no entry ends the list", "-42", 3, "C1 C2 T1 . . . . . . . . . . . .", 99},
      {"-69 is an ordinary code", "-69", 3, "C1 C2 -69 . . . . . . . . . . . .", -1},
      {"5 is an ordinary code", "5", 3, "C1 C2 5 . . . . . . . . . . . .", -1},
      {"-1234 is an ordinary code", "-1234", 3, "C1 C2 -1234 . . . . . . . . . . . .", -1},
  };
  adppd& f = Start();
  for (const Case& c : cases) {
    ShowLines(f, {{"C1", "1"}, {"C2", "0.5"}});
    f.Text1[2 * c.line + 6].SetFocus();
    f.Text1[2 * c.line + 6].SetText(c.typed);
    f.Text1_LostFocus(2 * c.line + 6);
    EXPECT_EQ(JobCodes(), c.codes) << c.what;
    if (c.focusBox == 99) {
      EXPECT_TRUE(f.Command1[1].HasFocus()) << c.what;
    } else if (c.focusBox >= 0) {
      EXPECT_TRUE(f.Text1[c.focusBox].HasFocus()) << c.what;
    }
  }
  // The amount follows the band of the dye total typed before (1.5 below the limit 2).
  ShowLines(f, {{"C1", "1"}, {"C2", "0.5"}});
  f.Text1[12].SetText("-5");
  f.Text1_LostFocus(12);
  EXPECT_EQ(Job().Amount(3), "0050.00000");
  // Without dye lines the default amount.
  ShowLines(f, {{"AUX", "1"}});
  f.Text1[10].SetText("-5");
  f.Text1_LostFocus(10);
  EXPECT_EQ(Job().Amount(2), "0005.00000");
}

// ---- colour-data exchange ------------------------------------------------------------------------
TEST_F(AdppdMore, ColourExchangeOfTheRow) {
  adppd& f = Start();
  f.Label4_Click(2);
  const int32_t n = adppd::RowNumber(0, 0, 2);
  ccm::Exchange& ex = ccm::G().ExchangeBuffer;
  auto putCurve = [&](int32_t rec, const std::string& set, int positives, std::array<int16_t, 3> rgb) {
    ex.Reflectance.fill(0);
    for (int i = 0; i < positives; ++i) ex.Reflectance[static_cast<size_t>(i)] = static_cast<int16_t>(2000 + 10 * i);
    ex.Colour = rgb;
    ccm::CurveFile(1, rec, set);
    ccm::ColourFile(1, rec, set);
  };
  // 15 values above 0: nothing shown.
  putCurve(n, "1", 15, {100, 100, 100});
  f.Label1[29].SetCaption("keep");
  f.Label5[2].SetBackColor(forms::QBColor(8));
  f.rrpprrr(0);
  EXPECT_EQ(f.Label1[29].Caption(), "keep");
  EXPECT_EQ(f.Label5[2].BackColor(), forms::QBColor(8));
  EXPECT_EQ(f.SwatchColours[0], 0);
  // 16 values: strength shown and the swatch painted; white text below a sum of 400.
  putCurve(n, "1", 16, {100, 50, 20});
  f.rrpprrr(0);
  EXPECT_NE(f.Label1[29].Caption(), "keep");
  EXPECT_EQ(f.SwatchColours[0], 100);
  EXPECT_EQ(f.Label5[2].BackColor(), forms::RGB(100, 50, 20));
  EXPECT_EQ(f.Label5[2].ForeColor(), forms::QBColor(15));
  putCurve(n, "1", 41, {200, 200, 100});
  f.rrpprrr(0);
  EXPECT_EQ(f.Label5[2].ForeColor(), forms::QBColor(0));
  // A colour of 0, 0, 0 leaves the swatch as it was.
  putCurve(n, "1", 41, {0, 0, 0});
  f.rrpprrr(0);
  EXPECT_EQ(f.Label5[2].BackColor(), forms::RGB(200, 200, 100));

  // Store both: reflectance x 100 rounded halves to even.
  auto& c = ccm::G();
  c.StandardCurve.fill(0);
  c.SampleCurve.fill(0);
  c.StandardCurve[0] = 0.125f;   // 12.5 -> 12
  c.StandardCurve[1] = 0.135f;   // 13.5 -> 14
  c.SampleCurve[0] = 0.5f;
  f.SwatchColours = {1, 2, 3, 4, 5, 6};
  f.Label1[21].SetCaption("21");
  f.rrpprrr(2);
  ex.Reflectance.fill(-1);
  ccm::CurveFile(2, n, "1");
  EXPECT_EQ(ex.Reflectance[0], 12);
  EXPECT_EQ(ex.Reflectance[1], 14);
  ccm::ColourFile(2, n, "1");
  EXPECT_EQ(ex.Colour, (std::array<int16_t, 3>{1, 2, 3}));
  ccm::CurveFile(2, 21, "2");
  EXPECT_EQ(ex.Reflectance[0], 50);
  ccm::ColourFile(2, 21, "2");
  EXPECT_EQ(ex.Colour, (std::array<int16_t, 3>{4, 5, 6}));

  // Clear, then show: nothing for the row, the colour records stay.
  putCurve(n, "1", 41, {9, 9, 9});
  putCurve(adppd::StoreBase(0, 0, 2) + 4, "2", 41, {7, 7, 7});
  f.rrpprrr(3);
  f.Label1[29].SetCaption("none");
  f.rrpprrr(0);
  EXPECT_EQ(f.Label1[29].Caption(), "none");
  ccm::CurveFile(2, adppd::StoreBase(0, 0, 2) + 4, "2");
  for (int16_t v : ex.Reflectance) EXPECT_EQ(v, 0);
  ccm::ColourFile(2, n, "1");
  EXPECT_EQ(ex.Colour, (std::array<int16_t, 3>{9, 9, 9}));
}

// ---- keys of the line boxes ----------------------------------------------------------------------
TEST_F(AdppdMore, LineBoxKeys) {
  Dyes();
  adppd& f = Start();
  ShowLines(f, {{"C1", "1"}, {"C2", "2"}});
  Job().SetVolume("1000");
  Job().SetGoodsWeight("0010.00000");
  Job().SetTotalBath("0500.00000");
  f.PRINTS1();
  ASSERT_TRUE(f.Command1[1].Enabled());
  // Right in boxes 10..43 goes to the save button; in box 9 it does nothing.
  struct Case {
    int box;
    bool toSave;
  } rights[] = {{9, false}, {10, true}, {43, true}};
  for (const Case& c : rights) {
    f.Text1[c.box].SetFocus();
    int key = forms::vbKeyRight;
    f.Text1_KeyDown(c.box, key, 0);
    EXPECT_EQ(f.Command1[1].HasFocus(), c.toSave) << c.box;
  }
  // Up from an amount box: the typed text stays on screen, CurrentJob keeps its amount.
  f.Text1[11].SetFocus();
  f.Text1[11].SetText("7");
  int upKey = forms::vbKeyUp;
  f.Text1_KeyDown(11, upKey, 0);
  EXPECT_TRUE(f.Text1[10].HasFocus());
  EXPECT_EQ(f.Text1[11].Text(), "7");
  EXPECT_EQ(Job().Amount(2), "0002.00000");
  // Space in an amount box enables and focuses the save button; in box 8 it is typed.
  struct Space {
    int box;
    bool toSave;
  } spaces[] = {{9, true}, {37, true}, {8, false}, {38, false}};
  for (const Space& c : spaces) {
    f.Text1[c.box].SetFocus();
    f.Command1[1].SetEnabled(false);
    int key = 32;
    f.Text1_KeyPress(c.box, key);
    EXPECT_EQ(key, c.toSave ? 0 : 32) << c.box;
    EXPECT_EQ(f.Command1[1].HasFocus(), c.toSave) << c.box;
    f.Command1[1].SetEnabled(true);
  }
  // Enter walks down the amount column while the next code is filled.
  struct Enter {
    int box, next;
  } enters[] = {{9, 11}, {11, 12}, {8, 9}, {1, 2}};
  for (const Enter& c : enters) {
    f.Text1[c.box].SetFocus();
    f.EntryBackup = "X";
    int key = 13;
    f.Text1_KeyPress(c.box, key);
    EXPECT_TRUE(f.Text1[c.next].HasFocus()) << c.box;
  }
  // A lower-case letter is typed in upper case.
  int key = 'q';
  f.Text1_KeyPress(8, key);
  EXPECT_EQ(key, 'Q');
}
