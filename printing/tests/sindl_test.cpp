// The recipe-sheet printer: field entry and weights, the import of the hub's hand-over, the
// sheet files, the archive screen, the designer, the ruled-line editor, the name lists, the
// drawing and the print runs.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "printing/sindl/KKFFf.h"
#include "printing/sindl/LISPQ.h"
#include "printing/sindl/Line2.h"
#include "printing/sindl/p235.h"
#include "printing/tests/printing_fixture.h"
#include "tools/prepare/prepare.h"

namespace {

namespace fs = std::filesystem;
using printingtest::Texts;

// Checks the recipe-sheet printer mostly through its window, by setting fields and clicking
// controls as an operator would. Tests prepare files first, then call Open, whose first activation
// loads the layout and imports a waiting hand-over. The window and the file procedures share the
// buffers in p235::G(), so a read made by a test also replaces what the window has loaded there.
// Results are checked in the fields, in records read back from disk and in the recorded print
// operations.
class Sindl : public printingtest::Root {
 protected:
  void SetUp() override {
    Root::SetUp();
    p235::Reset();
    // The sheet procedures report failure when their folder is missing, and the base fixture does
    // not create these two.
    for (const char* d : {"c:\\sindl", "c:\\zevivaze"}) files::MkDir(d);
  }
  std::unique_ptr<LISPQ> Open() {
    // Anything the first activation should find, such as a hand-over, archived sheets or a changed
    // layout, has to be on disk before this call.
    auto w = std::make_unique<LISPQ>();
    w->Show();
    return w;
  }
  // Types a text into a field and leaves it.
  void Enter(LISPQ& w, int field, const std::string& t) {
    // Setting the text alone runs no check. The rules of a field are applied when it loses the
    // focus, so both steps are needed; tests that want an unchecked value use SetText by itself.
    w.Text1[field].SetText(t);
    w.Text1_LostFocus(field);
  }
  // Appends sheets to the archive of a month, field 148 of sheet r given by `number`.
  void Sheets(int year, int month, int count, const std::function<std::string(int)>& number = nullptr) {
    // Records 1 to count are written by number, so a second call for the same month starts over at
    // record 1.
    for (int r = 1; r <= count; ++r) {
      p235::G().SheetBuffer = p235::SheetArchiveRecord{};
      p235::G().SheetBuffer.SetField(148, number ? number(r) : "S" + std::to_string(r));
      p235::G().SheetBuffer.SetField(149, "CODE" + std::to_string(r));
      // The procedure takes the record number by reference, so it gets a copy and not the loop
      // counter.
      int32_t rec = r;
      ASSERT_TRUE(p235::SheetArchiveFile(2, rec, static_cast<int16_t>(year), static_cast<int16_t>(month)));
    }
  }
  std::vector<std::string> List(LISPQ& w) {
    std::vector<std::string> v;
    for (int i = 0; i < 26; ++i) v.push_back(text::Trim(w.Label3[i].Caption()));
    return v;
  }
  // Appends a hand-over as the hub does.
  void Handoff(const records::RecipeSheetRecord& r) {
    // Hand-overs are added at the end of the file, which makes the last record the newest, the one
    // RecipeHandoffFile reads.
    ASSERT_TRUE(files::AppendBytes(p235::kHandoffPath,
                                   std::string_view(reinterpret_cast<const char*>(r.data()), r.kLength)));
  }
  records::RecipeSheetRecord Recipe() {
    // The four lines are chosen for the import rules: a dye, an auxiliary between two dyes, an
    // amount with more decimals than the field shows, and an amount of 0 that must be left out.
    records::RecipeSheetRecord r;
    r.SetCode("RC-2024-77");
    r.SetMaterial("COTTON");
    r.SetTechnician("LEE");
    r.SetComponentCode(1, "LR-101");
    r.SetAmount(1, "1.5");
    r.SetUnit(1, "%");
    r.SetKind(1, "D");
    r.SetComponentCode(2, "AS-201");
    r.SetAmount(2, "40");
    r.SetUnit(2, "g/l");
    r.SetKind(2, "A");
    r.SetComponentCode(3, "LY-102");
    r.SetAmount(3, "0.12345");
    r.SetUnit(3, "%");
    r.SetKind(3, "D");
    r.SetComponentCode(4, "ZERO");
    r.SetAmount(4, "0");
    r.SetKind(4, "D");
    r.SetCrLf();
    return r;
  }
};

// --- fields and weights ------------------------------------------------------------------

TEST_F(Sindl, FieldRules) {
  auto w = Open();
  struct Case {
    int field;
    std::string typed, kept;
  };
  // The 15 recipe lines lie in blocks of 15 fields: code from 0, name from 15, amount from 30,
  // unit from 45, strength from 60, weight from 75 and kind from 90. An amount may be 100 but not
  // 100.01, and 0 is cleared while -5 stays. A strength of 1000 is already too high.
  const std::vector<Case> cases = {
      {30, "100", "100"},    {30, "100.01", ""}, {30, "0", ""},      {30, "-5", "-5"},  {30, "12345678901", ""},
      {60, "1000", ""},      {60, "0", ""},      {60, "50", "50"},   {90, "d", "D"},    {90, "a", "A"},
      {90, "x", ""},         {45, "", "g/l"},    {45, "G/L", "g/l"}, {45, "%", "%"},    {142, "10001", ""},
      {142, "2.5", "2.5"},
  };
  for (const auto& c : cases) {
    Enter(*w, c.field, c.typed);
    EXPECT_EQ(w->Text1[c.field].Text(), c.kept) << c.field << " " << c.typed;
  }
}

TEST_F(Sindl, Weights) {
  auto w = Open();
  struct Case {
    std::string base, auxBase, percent, amount, unit, strength, kind, weight;
  };
  // The first row is 2.5 * 1.2 * 10 = 30 and the second 40 * 2 / 1000 = 0.08. A percentage of -10
  // takes 30 down to 27, and a strength of 50 doubles it to 60. A missing base, an unknown unit or
  // an unknown kind leaves the weight empty.
  const std::vector<Case> cases = {
      {"2.5", "", "", "1.2", "%", "", "D", "30.000"},
      {"", "40", "", "2", "g/l", "", "A", "0.080"},
      {"", "40", "", "2", "g/l", "", "a", "0.080"},     // an auxiliary in either case
      {"2.5", "", "-10", "1.2", "%", "", "D", "27.000"},
      {"2.5", "", "", "1.2", "%", "50", "D", "60.000"},
      {"", "40", "", "2", "g/L", "", "A", "0.080"},
      {"", "40", "", "2", "kg", "", "A", ""},
      {"", "", "", "1.2", "%", "", "D", ""},            // no base
      {"2.5", "", "", "1.2", "%", "", "X", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount + c.unit + c.kind);
    // The same window serves all rows, so the fields are cleared first; otherwise the strength of
    // 50 would also enter the rows after it.
    w->clsasss();
    // The texts are set without leaving the fields, so values the entry rules would change, such
    // as the kind "a" or the unit "kg", reach the calculation as they are.
    w->Text1[142].SetText(c.base);
    w->Text1[143].SetText(c.auxBase);
    w->Text1[147].SetText(c.percent);
    w->Text1[30].SetText(c.amount);
    w->Text1[45].SetText(c.unit);
    w->Text1[60].SetText(c.strength);
    w->Text1[90].SetText(c.kind);
    w->pprrdd7();
    EXPECT_EQ(w->Text1[75].Text(), c.weight);
  }
}

TEST_F(Sindl, ImportOntoPresetKinds) {
  Master(1, "LR-101", "D", "%", "");
  Handoff(Recipe());
  auto w = Open();   // the first activation imports onto the (empty) template: kinds are set in order
  EXPECT_EQ(w->Text1[0].Text(), "LR-101");
  EXPECT_EQ(w->Text1[1].Text(), "AS-201");
  EXPECT_EQ(w->Text1[2].Text(), "LY-102");
  EXPECT_EQ(w->Text1[91].Text(), "A");
  EXPECT_EQ(w->Text1[3].Text(), "") << "a line without amount is not imported";
  EXPECT_EQ(w->Text1[149].Text(), "RC-2024-77");
  EXPECT_EQ(w->Text1[152].Text(), "LEE");
  // Preset kinds: dyes take lines 1 and 2, the auxiliary line 11.
  w->clsasss();
  for (int n = 0; n < 15; ++n) w->Text1[90 + n].SetText(n < 10 ? "D" : "A");
  int16_t count = 0;
  w->getppp(count);
  // The count is the number of records in the hand-over file, not the number of lines imported.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(w->Text1[0].Text(), "LR-101");
  EXPECT_EQ(w->Text1[1].Text(), "LY-102");
  // AS-201 is the second line of the recipe but the first auxiliary, so it goes to index 10 and
  // its amount to 30 + 10 = 40.
  EXPECT_EQ(w->Text1[10].Text(), "AS-201");
  EXPECT_EQ(w->Text1[30].Text(), "1.5");
  // Amounts show at least one decimal and at most four: 0.12345 becomes 0.1235 and 40 becomes
  // 40.0.
  EXPECT_EQ(w->Text1[31].Text(), "0.1235");
  EXPECT_EQ(w->Text1[40].Text(), "40.0");
  EXPECT_EQ(text::Trim(w->Text1[45].Text()), "%");
  // Every line taken: the record's lines are dropped.
  w->clsasss();
  for (int n = 0; n < 15; ++n) w->Text1[n].SetText("X" + std::to_string(n));
  w->getppp(count);
  EXPECT_EQ(w->Text1[30].Text(), "");
}

TEST_F(Sindl, CodeLooksUpItsName) {
  files::RecordFile f(p235::kDyeMasterPath, 256);
  records::DyeMasterRecord d;
  // The code is stored with leading blanks and typed in small letters, since the look-up trims and
  // ignores case.
  d.SetRaw(1, 12, "  RD-101");
  d.SetName("試驗紅");
  ASSERT_TRUE(f.Write(1, d.data()));
  auto w = Open();
  Enter(*w, 0, "rd-101");
  EXPECT_EQ(w->Text1[15].Text(), "試驗紅");
  // A name already in the field wins over the one from the master, so an operator's own wording
  // survives a change of code.
  w->Text1[16].SetText("KEEP");
  Enter(*w, 1, "rd-101");
  EXPECT_EQ(w->Text1[16].Text(), "KEEP");
}

// --- files ---------------------------------------------------------------------------------

TEST_F(Sindl, FileSizesAndDefaults) {
  int16_t layout = 0;
  ASSERT_TRUE(p235::SheetLineFile(0, layout));
  EXPECT_EQ(layout, 18);
  // 18 records of 12798 bytes make 230364. Counting alone is enough to create the file at its full
  // size.
  EXPECT_EQ(Size(p235::kLinePath), 230364);
  layout = 18;
  ASSERT_TRUE(p235::SheetLineFile(1, layout));
  // Slots run from 0 to 576, so this is the last one. Kind 1 there shows that a default record is
  // not just zero bytes.
  EXPECT_EQ(p235::G().LineBuffer.Kind(576), 1);
  EXPECT_EQ(p235::G().LineBuffer.Width(0), 1);
  // The list number selects the file and has to be set before the call. The file is filled up at
  // once: 1200 entries of 54 bytes make 64800.
  p235::G().NameListNo = 13;
  int16_t rec = 0;
  ASSERT_TRUE(p235::NameListFile(0, rec));
  EXPECT_EQ(Size("c:\\sindl\\namek13.dat"), 64800);
  layout = 0;
  ASSERT_TRUE(p235::SheetLayoutFile(0, layout));
  layout = 3;
  ASSERT_TRUE(p235::SheetLayoutFile(1, layout));
  EXPECT_EQ(p235::G().LayoutBuffer.Size(235), 9);
}

TEST_F(Sindl, ShortFilesAreFilledUpKeepingTheirRecords) {
  p235::SheetLayoutRecord l;
  l.SetX(5, 1234);
  files::RecordFile f(p235::kLayoutPath, 3404);
  ASSERT_TRUE(f.Write(1, l.data()));
  // Two records stand for a short file. The count has to add records 3 to 18 and leave these two
  // alone, which the reads of record 2 and record 18 show.
  ASSERT_TRUE(f.Write(2, l.data()));
  int16_t layout = 0;
  ASSERT_TRUE(p235::SheetLayoutFile(0, layout));
  EXPECT_EQ(layout, 18);
  layout = 2;
  ASSERT_TRUE(p235::SheetLayoutFile(1, layout));
  EXPECT_EQ(p235::G().LayoutBuffer.X(5), 1234);
  layout = 18;
  ASSERT_TRUE(p235::SheetLayoutFile(1, layout));
  EXPECT_EQ(p235::G().LayoutBuffer.Size(5), 9);
}

TEST_F(Sindl, MonthFiles) {
  // The start value of 77 proves that counting an absent month sets 0 and does not merely leave
  // the number as it was.
  int32_t record = 77;
  ASSERT_TRUE(p235::SheetArchiveFile(0, record, 2009, 3));
  EXPECT_EQ(record, 0);
  EXPECT_FALSE(Exists("c:\\zevivaze\\k0903.dat"));
  // Month 0 is the template store. It lies in c:\sindl and is created with one blank record for
  // each of the 18 layouts.
  ASSERT_TRUE(p235::SheetArchiveFile(0, record, 2009, 0));
  EXPECT_EQ(record, 18);
  EXPECT_EQ(Size("c:\\sindl\\k0900.dat"), 18 * 7094);
  // A year or month outside the range is no error: the call returns true and leaves the record at
  // 5. Callers cannot take the result as proof that something was read.
  for (auto [year, month] : std::vector<std::pair<int16_t, int16_t>>{{2004, 1}, {2106, 1}, {2010, 13}}) {
    record = 5;
    ASSERT_TRUE(p235::SheetArchiveFile(0, record, year, month));
    EXPECT_EQ(record, 5);
  }
  EXPECT_EQ(files::ListDir("c:\\zevivaze").size(), 0u);
  record = 0;
  ASSERT_TRUE(p235::SheetArchiveFile(2, record, 2009, 4));
  EXPECT_FALSE(Exists("c:\\zevivaze\\k0904.dat")) << "record 0 writes nothing";
}

TEST_F(Sindl, SearchByPrefix) {
  // Only the first two match "AB". The stored text is compared without its leading blank, "A" is
  // too short, and "ab12" fails because case counts here, unlike in the dye-code look-up.
  const std::vector<std::string> numbers = {"AB12", " AB", "A", "ab12"};
  Sheets(2024, 8, 4, [&](int r) { return numbers[static_cast<size_t>(r - 1)]; });
  auto& g = p235::G();
  g.SearchField = 148;
  g.SearchText = "AB";
  int32_t rec = 0;
  ASSERT_TRUE(p235::SheetScanFile(4, rec, 2024, 8));
  // Hits are listed from the end of the file, so record 2 comes before record 1, and unused places
  // hold 0.
  EXPECT_EQ(g.SearchHits[1], 2);
  EXPECT_EQ(g.SearchHits[2], 1);
  EXPECT_EQ(g.SearchHits[3], 0);
  // 40 matching sheets: the 27 newest.
  Sheets(2024, 9, 40, [](int) { return "AB"; });
  ASSERT_TRUE(p235::SheetScanFile(4, rec, 2024, 9));
  EXPECT_EQ(g.SearchHits[1], 40);
  // The 27 newest of 40 are records 40 down to 14, since 40 - 26 = 14. Hit 27 is the last that is
  // filled.
  EXPECT_EQ(g.SearchHits[27], 14);
  EXPECT_EQ(g.SearchHits[29], 0);
}

TEST_F(Sindl, HandoffOfAThousandRecordsIsDeletedAfterReading) {
  // The two sizes lie on either side of the limit. At 999 the file has to stay; at 1000 it goes,
  // but only after its last record was read.
  for (int n : {999, 1000}) {
    SCOPED_TRACE(n);
    files::DeleteFile(p235::kHandoffPath);
    std::string bytes;
    records::RecipeSheetRecord r;
    for (int i = 1; i <= n; ++i) {
      r.SetCode("R" + std::to_string(i));
      bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
    }
    // The file is built in memory and put in place in one step, which avoids a thousand separate
    // appends.
    ASSERT_TRUE(files::ReplaceAtomic(p235::kHandoffPath, bytes));
    int16_t count = 0;
    ASSERT_TRUE(p235::RecipeHandoffFile(count));
    EXPECT_EQ(count, n);
    EXPECT_EQ(text::Trim(p235::G().HandoffBuffer.Code()), "R" + std::to_string(n));
    EXPECT_EQ(Exists(p235::kHandoffPath), n < 1000);
  }
}

TEST_F(Sindl, ProposedSheetNumber) {
  app_->SetClock(text::DateTime{2008, 2, 14, 10, 0, 0, 0});
  auto w = Open();
  struct Case {
    std::string last, proposed;
  };
  // The number after the last sheet is proposed even when that sheet is from the day before:
  // 080213012 gives 080213013 on the 14th. A last number of eight digits gives no proposal. In an
  // empty month the number starts with the date as yymmdd and 001.
  for (const Case& c : std::vector<Case>{{"080213012", "080213013"}, {"12345678", ""}, {"", "080214001"}}) {
    files::DeleteFile("c:\\zevivaze\\k0802.dat");
    // The first sheet holds "x", so a proposal can only come from the last one. Without a last
    // number no month file exists at all.
    if (!c.last.empty()) Sheets(2008, 2, 2, [&](int r) { return r == 2 ? c.last : std::string("x"); });
    w->TIMEPPP();
    EXPECT_EQ(w->Text1[148].Text(), c.proposed) << c.last;
  }
}

TEST_F(Sindl, AFileThatCannotBeOpenedIsReported) {
  auto w = Open();
  // The folder is removed after the window has opened, so that the failure belongs to the click
  // and not to the start.
  fs::remove_all(files::Map("c:\\sindl"));
  app_->ClearMessages();
  w->Label2_Click(4);
  ASSERT_FALSE(app_->messages().empty());
  // Choosing a layout also reads its template, and templates are kept under year 2005 and month 0,
  // hence k0500.dat.
  EXPECT_NE(app_->messages().front().prompt.find("k0500.dat"), std::string::npos);
}

// --- archive screen --------------------------------------------------------------------------

TEST_F(Sindl, MonthListAndPaging) {
  // The screen has 26 rows, so 30 sheets show as 30 down to 5. Label1[23] holds the number the
  // next save will use.
  Sheets(2024, 8, 30);
  auto w = Open();
  auto list = List(*w);
  EXPECT_EQ(list.front(), "30");
  EXPECT_EQ(list.back(), "5");
  EXPECT_EQ(w->Label1[23].Caption(), "31");
  w->Command2[0].Click();   // "-"
  list = List(*w);
  EXPECT_EQ(list[0], "4");
  EXPECT_EQ(list[3], "1");
  EXPECT_EQ(list[4], "-");
  w->Command2[1].Click();   // "+"
  list = List(*w);
  // Paging back up begins at 29 and not at 30: the lowest number of the page just left, 4, stays
  // visible as the last row.
  EXPECT_EQ(list.front(), "29");
  EXPECT_EQ(list.back(), "4");
  // An empty month.
  w->Label4[2].Click();
  EXPECT_EQ(w->Label1[23].Caption(), "1");
  EXPECT_EQ(List(*w)[0], "-");
}

TEST_F(Sindl, SaveRecallAndOverwrite) {
  Sheets(2024, 8, 7);
  auto w = Open();
  w->Text1[149].SetText("NEW");
  // The save button is locked until a sheet is ready, so the test unlocks it by hand before
  // clicking.
  w->Command1[4].SetEnabled(true);
  w->Command1[4].Click();
  int32_t count = 0;
  ASSERT_TRUE(p235::SheetArchiveFile(0, count, 2024, 8));
  EXPECT_EQ(count, 8);
  int32_t eight = 8;
  ASSERT_TRUE(p235::SheetArchiveFile(1, eight, 2024, 8));
  EXPECT_EQ(text::Trim(p235::G().SheetBuffer.Field(149)), "NEW");
  // Recall sheet 7 (row 1 of the list now showing 8..), select it as the save target, save.
  w->Label3[1].Click();
  EXPECT_EQ(w->Text1[149].Text(), "CODE7");
  // A recall alone does not make the sheet a save target; without this click the next save would
  // be added as record 9.
  w->Label1[26].Click();
  w->Text1[149].SetText("CHANGED");
  w->Command1[4].SetEnabled(true);
  w->Command1[4].Click();
  ASSERT_TRUE(p235::SheetArchiveFile(0, count, 2024, 8));
  // The count stays at 8 because the second save replaced record 7.
  EXPECT_EQ(count, 8);
  int32_t rec = 7;
  ASSERT_TRUE(p235::SheetArchiveFile(1, rec, 2024, 8));
  EXPECT_EQ(text::Trim(p235::G().SheetBuffer.Field(149)), "CHANGED");
  // Entry 0 of the queue holds the number of entries. Both saves are queued, the overwritten sheet
  // included.
  EXPECT_EQ(w->SavedQueue[0].record, 2);
}

TEST_F(Sindl, SaveWithoutARecordNumberQueuesNothing) {
  auto w = Open();
  // Without a number there is no record to save to, so the queue must stay empty or a later
  // automatic print would ask for a sheet that was not saved.
  w->Label1[23].SetCaption("");
  w->Command1[4].SetEnabled(true);
  w->Command1[4].Click();
  EXPECT_EQ(w->SavedQueue[0].record, 0);
}

// --- designer ----------------------------------------------------------------------------------

TEST_F(Sindl, AttributeEntry) {
  auto w = Open();
  // The attribute boxes act on the field that last had the focus, so all the values below go to
  // field 5.
  w->Text1[5].SetFocus();
  struct Case {
    int box;
    std::string typed, shown;
    int stored;
  };
  // The limits are inclusive: colour 15, size 500 and tab -999 are taken, while 16, 501 and 236
  // are cleared and store 0. A position may have decimals; the box keeps 1200.6 and the layout
  // stores 1201.
  const std::vector<Case> cases = {
      {238, "16", "", 0},   {238, "-1", "", 0},     {238, "15", "15", 15}, {239, "501", "", 0},
      {239, "500", "500", 500}, {240, "-999", "-999", -999}, {240, "-5", "-5", -5}, {240, "236", "", 0},
      {236, "1200.6", "1200.6", 1201},
  };
  const auto& L = p235::G().LayoutBuffer;
  for (const auto& c : cases) {
    Enter(*w, c.box, c.typed);
    EXPECT_EQ(w->Text1[c.box].Text(), c.shown) << c.box << " " << c.typed;
    int stored = c.box == 236 ? L.X(5) : c.box == 238 ? L.Colour(5) : c.box == 239 ? L.Size(5) : L.Tab(5);
    EXPECT_EQ(stored, c.stored) << c.box << " " << c.typed;
  }
}

TEST_F(Sindl, UnlockedLayoutIsSavedUnderTheNewNumber) {
  auto w = Open();
  w->Label2[2].Click();   // layout 3, locked: loaded
  // These changes exist only in the shared buffers. Choosing a layout while locked would load over
  // them.
  p235::G().LayoutBuffer.SetX(10, 4321);
  p235::G().LineBuffer.SetSlot(1, 100, 100, 900, 100, 1);
  w->Text1[201].SetText("TEMPLATE OF 7");
  // After PUT a click on a layout number changes just the number. That is how layout 3, as edited,
  // can be stored as layout 7.
  w->Label7[1].Click();   // PUT
  w->Label2[6].Click();   // layout 7: nothing loaded
  EXPECT_EQ(p235::G().LayoutBuffer.X(10), 4321);
  w->Command1[2].Click();
  EXPECT_FALSE(w->Command1[2].Enabled());
  // The buffers are read back from disk here, so the values below come from the files and not from
  // the edit above.
  int16_t layout = 7;
  ASSERT_TRUE(p235::SheetLayoutFile(1, layout));
  EXPECT_EQ(p235::G().LayoutBuffer.X(10), 4321);
  layout = 7;
  ASSERT_TRUE(p235::SheetLineFile(1, layout));
  EXPECT_EQ(p235::G().LineBuffer.X2(1), 900);
  // The template went to the template store, whatever year the screen shows.
  int32_t rec = 7;
  ASSERT_TRUE(p235::SheetArchiveFile(1, rec, p235::kTemplateYear, 0));
  EXPECT_EQ(text::Trim(p235::G().SheetBuffer.Field(201)), "TEMPLATE OF 7");
  w->Label5[0].Click();   // another year
  // The fields are emptied so that the caption can only return from the template file.
  w->clsasss();
  w->Label2[6].Click();   // locked: loads layout 7 and its template back
  EXPECT_EQ(w->Text1[201].Text(), "TEMPLATE OF 7");
  int32_t count = 0;
  ASSERT_TRUE(p235::SheetArchiveFile(0, count, 2024, 8));
  EXPECT_EQ(count, 0) << "no template lands in a month's archive";
}

TEST_F(Sindl, EnterTargets) {
  auto w = Open();
  w->Text1[235].SetFocus();
  // Tab target 0 means the next field, so Enter leads from 235 to 236. A target of -999 leads to
  // the save button and unlocks it.
  w->Text1[235].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(w->Text1[236].HasFocus());
  p235::G().LayoutBuffer.SetTab(235, -999);
  w->Text1[235].SetFocus();
  w->Text1[235].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(w->Command1[4].HasFocus());
  EXPECT_TRUE(w->Command1[4].Enabled());
}

// --- drawing -----------------------------------------------------------------------------------

TEST_F(Sindl, PreviewOriginAndPrinterPositions) {
  auto w = Open();
  auto& L = p235::G().LayoutBuffer;
  // The field lies beyond the first preview screen. With the origin at 10000 the preview shows it
  // at 12000 - 10000 = 2000, while the printer, which has no origin, keeps 12000.
  L.SetX(201, 12000);
  L.SetY(201, 3000);
  L.SetX(202, 0);
  L.SetY(202, 0);
  w->Text1[201].SetText("FAR");
  w->Text1[202].SetText("NOWHERE");
  w->Label6_Click(1);   // origin X 10000
  w->PPCCA(4);
  auto shown = Texts(w->Picture1.canvas.ops, "FAR");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->x1, 2000);
  ASSERT_FALSE(print::Printer().documents.empty());
  const auto& doc = print::Printer().documents.back().ops;
  auto printed = Texts(doc, "FAR");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0]->x1, 12000);
  EXPECT_TRUE(Texts(doc, "NOWHERE").empty()) << "a field at 0, 0 is not printed";
}

// The panel below the sheet keeps its rows as the screen has them (one shift for all of them),
// and the preview and the attribute table, which cover the sheet, leave free the switches that
// turn them off and the origin and pointer read-outs used while they are shown.
TEST_F(Sindl, PanelRowsAndWhatTheOverlaysLeaveFree) {
  auto w = Open();
  // Tops are compared as distances from the first row of layout numbers, so the panel may move as
  // a whole. Label1[15] must lie 8880 - 8520 = 360 below that row; left edges are compared as they
  // are.
  const int base = w->Label2[0].Top();
  struct Row {
    forms::Control* c;
    int left, top;   // as on the screen, from the first row of layout numbers
  };
  const Row rows[] = {{&w->Label1[15], 480, 8880},  {&w->Text1[240], 4320, 9120}, {&w->Label1[21], 1320, 9600},
                      {&w->Label5[3], 480, 10320},  {&w->Label4[11], 5160, 10320}, {&w->Command2[1], 6120, 10080},
                      {&w->Label3[25], 14160, 10320}, {&w->Label1[26], 7560, 9600},  {&w->Label7[1], 6240, 9240},
                      {&w->Label1[38], 14160, 8520}, {&w->Command1[0], 13800, 9000}, {&w->Label1[39], 9240, 9480}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.c->FullName());
    EXPECT_EQ(r.c->Left(), r.left);
    EXPECT_EQ(r.c->Top() - base, r.top - 8520);
  }
  // Two controls are apart when one ends before the other begins, on either axis. Edges that just
  // touch count as apart.
  auto apart = [](const forms::Control& a, const forms::Control& b) {
    return a.Left() + a.Width() <= b.Left() || b.Left() + b.Width() <= a.Left() || a.Top() + a.Height() <= b.Top() ||
           b.Top() + b.Height() <= a.Top();
  };
  for (int mode : {1, 2}) {
    w->PPCCA(static_cast<int16_t>(mode));
    // The picture is one unit wide while hidden. Without this check the comparison below would
    // pass with no overlay on the screen.
    ASSERT_GT(w->Picture1.Width(), 1);
    for (forms::Control* c : std::initializer_list<forms::Control*>{&w->Command1[1], &w->Command1[5], &w->Label1[28],
                                                                   &w->Label1[29], &w->Label6[0], &w->Label6[3]})
      EXPECT_TRUE(apart(*c, w->Picture1)) << c->FullName() << " under the overlay of mode " << mode;
    w->PPCCA(0);
  }
}

TEST_F(Sindl, RuledLinesWidthsAndOffsets) {
  auto w = Open();
  auto& S = p235::G().LineBuffer;
  // The window has loaded the lines of its layout into this buffer, and they would be counted
  // among the shapes.
  S.Reset();
  // The last two arguments are kind and width. Widths 7 and 0 both print as 1, while 3 is kept.
  // Slot 4 has no extent and draws nothing.
  S.SetSlot(1, 1000, 1000, 3000, 1000, 1, 7);
  S.SetSlot(2, 1000, 2000, 3000, 2500, 4, 0);
  // For a circle X2 is the radius. The offset moves the centre from 3000 to 3100 but leaves the
  // 500 alone.
  S.SetSlot(3, 3000, 2000, 500, 0, 0, 3);
  S.SetSlot(4, 0, 0, 0, 0, 1);
  S.SetOffsetX(100);
  w->PPCCA(4);
  const auto& doc = print::Printer().documents.back().ops;
  std::vector<const print::Op*> shapes;
  for (const auto& op : doc)
    if (op.kind == print::OpKind::Line || op.kind == print::OpKind::Box || op.kind == print::OpKind::Circle)
      shapes.push_back(&op);
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0]->x1, 1100);
  EXPECT_EQ(shapes[0]->x2, 3100);
  EXPECT_EQ(shapes[0]->state.drawWidth, 1);
  EXPECT_EQ(shapes[1]->kind, print::OpKind::Box);
  EXPECT_EQ(shapes[1]->x1, 1100);
  EXPECT_EQ(shapes[1]->state.drawWidth, 1);
  EXPECT_EQ(shapes[2]->kind, print::OpKind::Circle);
  EXPECT_EQ(shapes[2]->x1, 3100);
  EXPECT_EQ(shapes[2]->x2, 500) << "a circle's radius takes no offset";
  EXPECT_EQ(shapes[2]->state.drawWidth, 3);
}

// --- print runs --------------------------------------------------------------------------------

TEST_F(Sindl, RangeAndQueuePrints) {
  auto& L = p235::G().LayoutBuffer;
  Sheets(2024, 8, 30);
  L.Reset();
  // Field 149 is the only one with a position, so each printed sheet shows just its code. The
  // layout is stored before Open because the window loads it from disk.
  L.SetX(149, 500);
  L.SetY(149, 500);
  int16_t one = 1;
  ASSERT_TRUE(p235::SheetLayoutFile(2, one));
  auto w = Open();
  Enter(*w, 241, "3");
  Enter(*w, 242, "7");
  EXPECT_EQ(w->Text1[241].Text(), "") << "3 is below the listed numbers";
  // The entry rule has just refused 3, so it is set without leaving the field. The run then keeps
  // to the listed numbers 30 to 5 and prints 5, 6 and 7 out of 3 to 7.
  w->Text1[241].SetText("3");
  w->Command1[3].Click();
  std::vector<std::string> printed;
  for (const auto& d : print::Printer().documents)
    for (const auto* op : Texts(d.ops, "CODE")) printed.push_back(op->text);
  EXPECT_EQ(printed, (std::vector<std::string>{"CODE5", "CODE6", "CODE7"}));
  EXPECT_EQ(w->Text1[242].Text(), "");

  // Three saves, a change of month, then "Auto": the queue in saving order, from its month.
  print::ResetPrinter();
  for (const char* code : {"Q1", "Q2", "Q3"}) {
    w->Text1[149].SetText(code);
    w->Command1[4].SetEnabled(true);
    w->Command1[4].Click();
  }
  EXPECT_EQ(w->Label1[40].Caption(), "3");
  // The month on screen changes after the saves. The queue keeps the month of each sheet, so the
  // run must still read them from August.
  w->Label4[0].Click();   // January
  w->Label1[39].Click();
  EXPECT_EQ(w->AutoPrint, 1);
  w->Command1[3].Click();
  printed.clear();
  for (const auto& d : print::Printer().documents)
    for (const auto* op : Texts(d.ops, "Q")) printed.push_back(op->text);
  EXPECT_EQ(printed, (std::vector<std::string>{"Q1", "Q2", "Q3"}));
  EXPECT_EQ(w->Label1[40].Caption(), "0");
  // The automatic mode ends with the run, and the queue is emptied so that the same sheets are not
  // printed twice.
  EXPECT_EQ(w->AutoPrint, 0);
  w->Label1[39].Click();
  EXPECT_EQ(w->AutoPrint, 0) << "an empty queue changes nothing";
}

TEST_F(Sindl, EmptyRangePrintsTheSheetOnScreen) {
  auto w = Open();
  // The position is set after Open, since loading the layout would have replaced it.
  p235::G().LayoutBuffer.SetX(149, 500);
  p235::G().LayoutBuffer.SetY(149, 500);
  w->Text1[149].SetText("ON SCREEN");
  w->Command1[3].Click();
  ASSERT_EQ(print::Printer().documents.size(), 1u);
  EXPECT_EQ(Texts(print::Printer().documents.back().ops, "ON SCREEN").size(), 1u);
}

// --- ruled-line editor and name lists ------------------------------------------------------

TEST_F(Sindl, LineEditor) {
  auto w = Open();
  w->Command1[9].Click();
  Line2& e = *w->LineEditor;
  e.Text1[0].SetText("40000");
  e.Text1_LostFocus(0);
  EXPECT_EQ(e.Text1[0].Text(), "");
  // The editor starts at slot 1. A refused coordinate leaves the slot at 0, whereas 32000 is still
  // accepted.
  EXPECT_EQ(p235::G().LineBuffer.X1(1), 0);
  e.Text1[1].SetText("32000");
  e.Text1_LostFocus(1);
  EXPECT_EQ(p235::G().LineBuffer.Y1(1), 32000);
  // Both start colours have to give 0 after the same click, so the result does not depend on the
  // colour before.
  for (int16_t from : {14, 4}) {
    p235::G().LineBuffer.SetColour(1, from);
    e.Label2[0].Click();
    EXPECT_EQ(p235::G().LineBuffer.Colour(1), 0) << from;
  }
  // PUT, layout 7, Save: written as record 7.
  e.Label6[14].Click();
  e.Label8[6].Click();
  EXPECT_EQ(e.Label6[15].Caption(), "1");
  e.Command1[1].Click();
  int16_t layout = 7;
  ASSERT_TRUE(p235::SheetLineFile(1, layout));
  EXPECT_EQ(p235::G().LineBuffer.Y1(1), 32000);
  e.Text1[96].SetFocus();
  // Enter moves from box to box, and the last one, 97, leads back to box 0.
  e.Text1[96].PressKey(forms::vbKeyReturn);
  e.Text1[97].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(e.Text1[0].HasFocus());
}

TEST_F(Sindl, NameListsPickAndSave) {
  auto w = Open();
  w->Command1[12].Click();   // list 5
  KKFFf& k = *w->NameLists;
  EXPECT_EQ(p235::G().NameListNo, 5);
  // A page has 40 names, so page 30 begins at 29 * 40 + 1 = 1161 and ends at 1200.
  k.Label2[29].Click();
  EXPECT_EQ(k.Label1[0].Caption(), "1161");
  EXPECT_EQ(k.Label1[39].Caption(), "1200");
  k.Text1[3].SetText("NAME 1164");
  k.Command1[2].Click();
  // A successful save moves on to the next page. Staying at 1161 shows that nothing was saved.
  EXPECT_EQ(k.Label1[0].Caption(), "1161") << "Save stays locked without the code";
  k.Text1[40].SetText(" 7316284059 ");
  // The code is checked when its box is left, and the blanks around it do not matter.
  k.Text1_LostFocus(40);
  k.Command1[2].Click();
  EXPECT_EQ(k.Label1[0].Caption(), "1") << "after page 30 the first page";
  k.Label2[29].Click();
  EXPECT_EQ(k.Text1[3].Text(), "NAME 1164");
  k.Label1[5].Click();   // an empty box: nothing
  EXPECT_EQ(p235::G().NameListNo, 5);
  k.Label1[3].Click();   // picked: the list number + 1 and the name, then the sheet takes it
  EXPECT_EQ(text::Trim(p235::G().ChosenName), "NAME 1164");
  // The pick travels through shared state: the list number goes from 5 to 6 and the name waits in
  // ChosenName. The activation of the sheet puts it into field 161 and sets the number back to 0,
  // so that it is taken once.
  if (p235::G().NameListNo == 6) w->Form_Activate();
  EXPECT_EQ(w->Text1[161].Text(), "NAME 1164");
  EXPECT_EQ(p235::G().NameListNo, 0);
  // A name number typed into field 152 takes entry 7 of list 3.
  p235::G().NameListNo = 3;
  p235::G().NameBuffer.SetName("SEVENTH");
  int16_t e = 7;
  ASSERT_TRUE(p235::NameListFile(2, e));
  Enter(*w, 152, "7");
  EXPECT_EQ(w->Text1[152].Text(), "SEVENTH");
  // The lists end at entry 1200, so 12345 is no entry number and stays as typed.
  Enter(*w, 152, "12345");
  EXPECT_EQ(w->Text1[152].Text(), "12345");
}

TEST_F(Sindl, TechnicianCodeIsASetting) {
  files::MkDir("c:\\x");
  fs::create_directories(root_ / "config");
  {
    // The braces close the stream, and so write it out, before the setting is read. Name and value
    // are separated by a tab.
    std::ofstream f(root_ / "config" / "sindl.txt");
    f << "TechnicianCode\t1234\n";
  }
  EXPECT_EQ(KKFFf::TechnicianCode(), "1234");
}

// --- a prepared root ------------------------------------------------------------------------

TEST_F(Sindl, HandoffIsImportedWeighedSavedAndPrinted) {
  const char* source = std::getenv("DYELAB_SOURCE");
  // The test needs the catalog from the source tree. Without the variable it is skipped rather
  // than failed.
  if (!source) GTEST_SKIP() << "run through ctest";
  prepare::Result prepared;
  ASSERT_TRUE(prepare::Prepare(root_, fs::path(source) / "catalog", prepared));
  Handoff(Recipe());
  auto w = Open();
  EXPECT_EQ(w->Text1[0].Text(), "LR-101") << "the dye on the first line preset for dyes";
  EXPECT_EQ(w->Text1[10].Text(), "AS-201") << "the auxiliary on the first line preset for auxiliaries";
  EXPECT_EQ(w->Text1[15].Text(), "試驗紅 LR");
  EXPECT_EQ(w->Text1[75].Text(), "150.000");   // 10 g at 1.5 %, in mg
  EXPECT_EQ(w->Text1[85].Text(), "4.000");     // 100 ml at 40 g/l, in g
  EXPECT_EQ(w->Text1[148].Text(), "240815001");
  w->Command1[4].SetEnabled(true);
  w->Command1[4].Click();
  int32_t rec = 1;
  ASSERT_TRUE(p235::SheetArchiveFile(1, rec, 2024, 8));
  EXPECT_EQ(text::Trim(p235::G().SheetBuffer.Field(148)), "240815001");
  EXPECT_TRUE(Exists("c:\\zevivaze\\k2408.dat"));
  // The save has queued the sheet, so the automatic mode prints it from the archive and not from
  // the screen.
  w->Label1[39].Click();
  w->Command1[3].Click();
  ASSERT_EQ(print::Printer().documents.size(), 1u);
  const auto& doc = print::Printer().documents.back();
  EXPECT_TRUE(fs::exists(doc.pdf));
  EXPECT_EQ(Texts(doc.ops, "RC-2024-77").size(), 1u);
  EXPECT_EQ(Texts(doc.ops, "150.000").size(), 1u);
  EXPECT_EQ(Texts(doc.ops, "4.000").size(), 1u);
  size_t shapes = 0;
  for (const auto& op : doc.ops) shapes += op.kind == print::OpKind::Line || op.kind == print::OpKind::Box;
  EXPECT_GE(shapes, 10u);
}

TEST_F(Sindl, ThePointerPositionShowsOverBothPreviews) {
  auto w = Open();
  w->Command1[5].Click();   // the preview
  ASSERT_EQ(w->OverlayShown, 1);
  w->Label6_Click(1);   // origin X 10000
  // The read-out is the rounded pointer plus the origin: 500.4 gives 500 + 10000 = 10500.
  w->Picture1.MouseMove(0, 500.4, 1200.6);
  EXPECT_EQ(text::Trim(w->Label1[28].Caption()), std::to_string(500 + w->ViewOffsetX));
  EXPECT_EQ(text::Trim(w->Label1[29].Caption()), std::to_string(1201 + w->ViewOffsetY));
  EXPECT_EQ(w->ViewOffsetX, 10000);
  w->Command1[9].Click();
  Line2& e = *w->LineEditor;
  p235::G().LineBuffer.SetOffsetX(30);
  p235::G().LineBuffer.SetOffsetY(-20);
  e.Label7[2].Click();   // origin X 10000
  e.Label7[5].Click();   // origin Y 5000
  e.Picture1.MouseMove(0, 100, 200);
  // The editor also counts the line offsets in: 100 + 10000 + 30 = 10130 and 200 + 5000 - 20 =
  // 5180.
  EXPECT_EQ(text::Trim(e.Label6[4].Caption()), "10130");
  EXPECT_EQ(text::Trim(e.Label6[5].Caption()), "5180");
}

TEST_F(Sindl, ALayoutSavedWithARecipeOnScreenKeepsItsLinesFreeForTheNextHandoff) {
  const char* source = std::getenv("DYELAB_SOURCE");
  if (!source) GTEST_SKIP() << "run through ctest";
  prepare::Result prepared;
  ASSERT_TRUE(prepare::Prepare(root_, fs::path(source) / "catalog", prepared));
  Handoff(Recipe());
  {
    auto w = Open();
    ASSERT_EQ(w->Text1[0].Text(), "LR-101");
    const std::string kind0 = w->Text1[90].Text();
    w->Text1[201].SetText("FIXED CAPTION");
    w->Label7[1].Click();   // PUT
    w->Command1[2].Click(); // save layout 1 with its template
    int32_t rec = w->LayoutNo;
    ASSERT_TRUE(p235::SheetArchiveFile(1, rec, p235::kTemplateYear, p235::kTemplateMonth));
    const auto& t = p235::G().SheetBuffer;
    // The recipe's own content, code, name, amount, unit and weight, must be blank in the
    // template. A code left there would mark its line as taken for later imports.
    for (int l = 0; l < 15; ++l)
      for (int base : {0, 15, 30, 45, 75}) EXPECT_EQ(text::Trim(t.Field(base + l)), "") << base + l;
    EXPECT_EQ(text::Trim(t.Field(90)), kind0) << "the kind preset stays";
    EXPECT_EQ(text::Trim(t.Field(201)), "FIXED CAPTION");
  }
  auto next = Recipe();
  next.SetComponentCode(1, "LR-555");
  Handoff(next);
  auto w = Open();
  EXPECT_EQ(w->Text1[0].Text(), "LR-555") << "the first dye line was free for the next recipe";
  EXPECT_EQ(w->Text1[10].Text(), "AS-201");
}

}  // namespace

namespace {

// A printer whose end of document tries the clicks an operator could make while the run yields.
class ClickingPrinter : public print::PrinterCanvas {
 public:
  std::function<void()> during;
  void EndDoc() override {
    // The clicks come before the document is closed, while the sheet's print run is still under
    // way.
    if (during) during();
    print::PrinterCanvas::EndDoc();
  }
};

class BusySheet : public LISPQ {
 public:
  ClickingPrinter printer;
  // The sheet asks for its printer through this virtual method, so the run ends in the EndDoc
  // above without further changes to the window.
  print::Canvas& Printer() override { return printer; }
};

TEST_F(Sindl, ARunningPrintRefusesSearchesAndRecalls) {
  Sheets(2024, 8, 3);
  BusySheet w;
  w.Show();
  int tries = 0;
  w.printer.during = [&] {
    ++tries;
    w.Label1[30].Click();   // a search would overwrite the scan buffer
    w.Label3[0].Click();    // a recall would replace the sheet being printed
  };
  w.Text1[149].SetText("PRINTING");
  w.Command1[3].Click();
  // Shows that the clicks really took place; otherwise the checks below would pass without testing
  // anything.
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(p235::G().SearchField, 0);
  EXPECT_EQ(w.Label1[26].Caption(), "");
  EXPECT_EQ(w.Text1[149].Text(), "PRINTING");
  // Afterwards the same clicks work.
  w.Label3[0].Click();
  EXPECT_EQ(w.Label1[26].Caption(), "3");
}

}  // namespace
