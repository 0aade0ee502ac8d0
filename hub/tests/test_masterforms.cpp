// The dye master editor, its list window, and the colour-library editor with its hand-offs,
// driven headless on a fresh data root.
#include <gtest/gtest.h>

#include "fixture.h"
#include "hub/ADPPE.h"
#include "hub/adppd_services.h"
#include "hub/listaaa.h"
#include "hub/vesk00.h"
#include "platform/forms/headless.h"
#include "platform/launch/launch.h"
#include "platform/print/print.h"

namespace {

using records::DyeMasterRecord;

// Gives the editors reset hub globals and a reset printer, and helpers that write and read dye
// master records directly, so a test can check the file apart from what the screen shows.
class MasterForms : public HubFiles {
 protected:
  void SetUp() override {
    HubFiles::SetUp();
    hollck::Reset();
    print::ResetPrinter();
  }
  void TearDown() override {
    // A test may install a recorder that refers to its own local variables. Those are gone once
    // the test body ends, so the recorder must be dropped before anything else can start a
    // program.
    launch::ClearRecorder();
    HubFiles::TearDown();
  }
  // Writes a master record of the current set.
  void Dye(int16_t n, const std::string& code, std::vector<std::pair<float, int16_t>> stocks, const std::string& unit = "%",
           const std::string& kind = "D", const std::string& price = "") {
    DyeMasterRecord r;
    r.SetCode(code);
    // The stocks go into slots 1, 2 and so on in the order given, as pairs of concentration and
    // bottle. They are not sorted here, so a test can store orders and gaps that the editor's own
    // save would change.
    for (size_t i = 0; i < stocks.size(); ++i) {
      r.SetConcentration(static_cast<int>(i + 1), stocks[i].first);
      r.SetBottle(static_cast<int>(i + 1), stocks[i].second);
    }
    r.SetUnit(unit);
    r.SetKind(kind);
    r.SetPrice(price);
    adppdat::G().CurrentDyeMaster = r;
    std::string key;
    // A failed assertion in a helper leaves only the helper; the calling test runs on with the
    // failure recorded.
    ASSERT_TRUE(adppdat::DyeMasterFile(2, n, key));
  }
  DyeMasterRecord Read(int16_t n) {
    std::string key;
    // Reading replaces CurrentDyeMaster, so whatever a test had placed there before is lost.
    adppdat::DyeMasterFile(1, n, key);
    return adppdat::G().CurrentDyeMaster;
  }
  // Focus into a box, replace its text, and leave it (the leave checks run).
  static void Enter(forms::TextBox& box, forms::TextBox& next, const std::string& t) {
    // The order matters: the box must hold the focus before the text changes, because the checks
    // run when the focus moves on to `next`.
    box.SetFocus();
    box.SetText(t);
    next.SetFocus();
  }
  forms::HeadlessApp app;
};

// --- dye master editor ---------------------------------------------------------------------

TEST_F(MasterForms, SaveSortsStockSolutionsAndAdvancesToTheNextRow) {
  // The list has 12 rows to a page, so row index 4 on the first page is record 5. Save stays
  // disabled until box 39 is left holding the operator code.
  vesk00 f;
  f.OperatorPassword = "4711";
  f.Show();
  f.Label2_Click(4);   // record 5
  ASSERT_EQ(f.Label1[12].Caption(), "5");
  EXPECT_FALSE(f.Command1[0].Enabled());
  Enter(f.Text1[39], f.Text1[35], "4711");
  ASSERT_TRUE(f.Command1[0].Enabled());
  f.Text1[0].SetText("BLUE 7");
  // The three stocks are typed as 1/11, 0/12 and 5/13, concentration before bottle. Saving puts
  // the highest concentration first and drops the one with zero, which gives 5/13, 1/11 and an
  // empty third slot with bottle 0.
  f.Text1[1].SetText("1");  f.Text1[2].SetText("11");
  f.Text1[3].SetText("0");  f.Text1[4].SetText("12");
  f.Text1[5].SetText("5");  f.Text1[6].SetText("13");
  f.Text1[9].SetText("D");  f.Text1[10].SetText("%");
  f.Text1[13].SetText("Blue name");
  f.Command1[0].Click();
  DyeMasterRecord r = Read(5);
  EXPECT_EQ(text::Trim(r.Code()), "BLUE 7");
  EXPECT_FLOAT_EQ(r.Concentration(1), 5);  EXPECT_EQ(r.Bottle(1), 13);
  EXPECT_FLOAT_EQ(r.Concentration(2), 1);  EXPECT_EQ(r.Bottle(2), 11);
  EXPECT_FLOAT_EQ(r.Concentration(3), 0);  EXPECT_EQ(r.Bottle(3), 0);
  EXPECT_EQ(text::Trim(r.Name()), "Blue name");
  EXPECT_EQ(f.Label1[12].Caption(), "6");
  // The list shows the saved record in its row, found again with its sorted stocks.
  EXPECT_EQ(f.Label3[12 * 4 + 0].Caption(), "BLUE 7");
  EXPECT_EQ(f.Label3[12 * 4 + 1].Caption(), "5");
  EXPECT_EQ(f.Label3[12 * 4 + 2].Caption(), "13");
  EXPECT_EQ(f.Label4[12].ForeColor(), forms::QBColor(10));   // bottle 13 marked in use
}

// Row index 11 is the last of a page. From page 2 that is record 36, and the save moves on to row
// 0 of page 3, record 37. Pages 21 and 54 go back to page 0 and not on to 22 and 55.
TEST_F(MasterForms, SavingTheLastRowOfAPageShowsTheNextPage) {
  struct Case { int page; int expect; } cases[] = {{2, 3}, {21, 0}, {54, 0}};
  vesk00 f;
  f.OperatorPassword = "1";
  f.Show();
  // One correct entry of the code is enough for all the saves in the loop; changing the page or
  // the row does not lock the button again.
  Enter(f.Text1[39], f.Text1[35], "1");
  for (auto c : cases) {
    f.Label6_Click(c.page);
    f.Label2_Click(11);
    f.Command1[0].Click();
    EXPECT_EQ(f.RecordPage, c.expect) << c.page;
    EXPECT_EQ(f.CurrentRow, 0);
  }
}

// Records 5 and 9 supply the codes and bottles that the entries for record 7 collide with. A
// rejected code is emptied, while a rejected bottle becomes 0.
TEST_F(MasterForms, LeavingFieldsChecksCodesBottlesAndKinds) {
  Dye(5, "RED", {{2, 30}, {1, 31}});
  Dye(9, "YEL", {{2, 40}, {0, 0}, {0, 0}, {0, 0}, {1, 50}});
  vesk00 f;
  f.Show();
  f.Label2_Click(6);   // record 7
  Enter(f.Text1[0], f.Text1[1], "RED");
  EXPECT_EQ(f.Text1[0].Text(), "");
  // A record may keep its own code: the duplicate check leaves out the record being edited.
  f.Label2_Click(4);   // record 5 itself
  Enter(f.Text1[0], f.Text1[1], "RED");
  EXPECT_EQ(f.Text1[0].Text(), "RED");
  f.Label2_Click(6);
  Enter(f.Text1[2], f.Text1[3], "30");   // stock 1 of record 5
  EXPECT_EQ(f.Text1[2].Text(), "0");
  // Bottle 50 is accepted because it occurs only as a fifth stock; the bottle 30 refused above is
  // a first stock.
  Enter(f.Text1[2], f.Text1[3], "50");   // only stock 5 of record 9
  EXPECT_EQ(f.Text1[2].Text(), "50");
  // Label1(15) switches the bottle check off, so bottle 30 now passes. The entries after it show
  // that the limits on concentration, kind and unit hold all the same: 100.5, "x" and "g" are
  // emptied.
  f.Label1_Click(15);                    // checks off
  Enter(f.Text1[4], f.Text1[5], "30");
  EXPECT_EQ(f.Text1[4].Text(), "30");
  Enter(f.Text1[1], f.Text1[2], "100.5");
  EXPECT_EQ(f.Text1[1].Text(), "");
  Enter(f.Text1[9], f.Text1[10], "x");
  EXPECT_EQ(f.Text1[9].Text(), "");
  Enter(f.Text1[10], f.Text1[11], "g");
  EXPECT_EQ(f.Text1[10].Text(), "");
}

TEST_F(MasterForms, UnchangedSavedBottleAboveRecord200IsKept) {
  Dye(201, "GRN", {{2, 500}, {1, 600}});
  vesk00 f;
  f.Show();
  // Page 16 starts at record 16 x 12 + 1 = 193, so row index 8 is record 201. Its saved bottles
  // 500 and 600 are typed again unchanged and must not count as clashing with themselves.
  f.Label6_Click(16);   // records 193-204
  f.Label2_Click(8);    // record 201
  ASSERT_EQ(f.Label1[12].Caption(), "201");
  Enter(f.Text1[2], f.Text1[3], "500");
  EXPECT_EQ(f.Text1[2].Text(), "500");
  Enter(f.Text1[4], f.Text1[5], "600");
  EXPECT_EQ(f.Text1[4].Text(), "600");
  // A changed bottle still meets the spacing test against the record's own bottles.
  Enter(f.Text1[2], f.Text1[3], "510");
  EXPECT_EQ(f.Text1[2].Text(), "0");
}

TEST_F(MasterForms, HiddenSaveLabelNeedsTheOperatorCodeAndShowsNoCode) {
  vesk00 f;
  f.OperatorPassword = "4711";
  f.Show();
  // Clicking the label with box 39 empty must neither enable the save button nor fill the code
  // into the box for the operator to see.
  f.Label1_Click(20);
  EXPECT_FALSE(f.Command1[0].Enabled());
  EXPECT_EQ(f.Text1[39].Text(), "");
  // The text is set without leaving the box, so it is the click on the label that checks the code
  // here and not the leave check.
  f.Text1[39].SetText("4711");
  f.Label1_Click(20);
  EXPECT_TRUE(f.Command1[0].Enabled());
}

// With no operator code configured (what a prepared root has) an empty box unlocks nothing:
// neither the save button (by the hidden label or by leaving the box) nor the price toggle.
TEST_F(MasterForms, NoOperatorCodeConfiguredUnlocksNothing) {
  vesk00 f;
  f.OperatorPassword = "";
  f.Show();
  f.Label2_Click(4);
  f.Label1_Click(20);
  EXPECT_FALSE(f.Command1[0].Enabled());
  Enter(f.Text1[39], f.Text1[35], "");
  EXPECT_FALSE(f.Command1[0].Enabled());
  // Remembers whether the price is drawn in colour 0 at the start. The later comparisons are made
  // against that state, so the test holds whichever way the screen opens.
  const bool shown = f.Text1[14].ForeColor() == forms::QBColor(0);
  for (int i = 0; i < 5; ++i) f.Label3_Click(138);
  f.Label1_Click(18);
  EXPECT_EQ(f.Text1[14].ForeColor() == forms::QBColor(0), shown);
  // The same box with the code configured and typed unlocks both.
  f.OperatorPassword = "4711";
  Enter(f.Text1[39], f.Text1[35], "4711");
  EXPECT_TRUE(f.Command1[0].Enabled());
  f.Label1_Click(18);
  EXPECT_NE(f.Text1[14].ForeColor() == forms::QBColor(0), shown);
}

// Equality alone is not enough: two empty codes are equal and still must not match, or an
// installation with no code set would be open to everyone.
TEST(OperatorCode, AnEmptyCodeNeverMatches) {
  EXPECT_FALSE(hollck::OperatorCodeMatches("", ""));
  EXPECT_FALSE(hollck::OperatorCodeMatches("4711", ""));
  EXPECT_FALSE(hollck::OperatorCodeMatches("", "4711"));
  EXPECT_FALSE(hollck::OperatorCodeMatches("4712", "4711"));
  EXPECT_TRUE(hollck::OperatorCodeMatches("4711", "4711"));
}

// A master file is whole when its size is a multiple of the 256-byte record. The 300 bytes tried
// first are one record and 44 bytes over, so the copy is refused and the station's own file stays
// byte for byte as it was; 768 bytes make three records and are taken.
TEST_F(MasterForms, CopyTakesOnlyAWholeMasterFileFromTheStation) {
  Dye(1, "OWN", {{1, 1}});
  std::string own = Bytes("C:\\VESKEXE\\DATA\\VESK50.80");
  std::filesystem::create_directories(root_ / "shares/STATION1/C/VESKEXE/DATA");
  {
    vesk00 f;
    f.Show();
    PutBytes(f.StationFilePath(1), std::string(300, 'x'));
    f.Command1[2].Click();
    EXPECT_EQ(f.Label1[16].BackColor(), forms::QBColor(12));
    EXPECT_EQ(Bytes("C:\\VESKEXE\\DATA\\VESK50.80"), own);
    EXPECT_FALSE(f.Command1[2].Enabled());
  }
  // The attempt leaves the copy button disabled even when it was refused, so the second try needs
  // a new form.
  vesk00 g;
  g.Show();
  std::string whole(256 * 3, '\0');
  whole.replace(0, 3, "STA");
  PutBytes(g.StationFilePath(1), whole);
  g.Command1[2].Click();
  EXPECT_EQ(g.Label1[16].BackColor(), forms::QBColor(9));
  EXPECT_EQ(Bytes("C:\\VESKEXE\\DATA\\VESK50.80"), whole);
}

// The selector is global, so the choice outlives the form, and the master path follows it to the
// file of set 3.
TEST_F(MasterForms, ChoosingASetStaysInForce) {
  vesk00 f;
  f.Show();
  f.Label8_Click(2);
  f.Unload();
  EXPECT_EQ(adppdat::G().DataSetSelector, 3);
  EXPECT_NE(adppdat::DyeMasterPath().find("vesk50C.80"), std::string::npos);
}

// --- master list --------------------------------------------------------------------------

std::vector<std::string> Texts(const std::vector<print::Op>& ops) {
  // Keeps the drawing order and skips ops that print no text, so the size is the number of printed
  // texts and the index is the position in the list.
  std::vector<std::string> t;
  for (auto& o : ops)
    if (o.kind == print::OpKind::Print) t.push_back(o.text);
  return t;
}

// Records 1 to 130 each use the bottle of their own number. Record 131 takes over bottle 7, so
// there are still 130 bottles to list: 120 fit the picture and the first page, and the remaining
// 10 go to the second.
TEST_F(MasterForms, ListByBottleShowsThreeColumnsAndPrintsTheRest) {
  for (int16_t n = 1; n <= 130; ++n) Dye(n, "C" + std::to_string(n), {{1.5f, n}});
  Dye(131, "LATER", {{2.0f, 7}});   // a later record overwrites bottle 7
  // Numbered settings 63 and 64 hold the paper length and width in tenths of a millimetre; opening
  // the list passes them to the printer setup.
  int16_t r63 = 63, r64 = 64;
  adppdat::G().CurrentNumberedSetting.SetText20("2970");
  adppdat::NumberedSettingFile(2, r63, 80);
  adppdat::G().CurrentNumberedSetting.SetText20("2100");
  adppdat::NumberedSettingFile(2, r64, 80);
  listaaa l;
  l.Show();
  auto shown = Texts(l.Picture1.canvas.ops);
  ASSERT_EQ(shown.size(), 120u);
  EXPECT_EQ(shown[0], "001   C1           1.5000   D   %  ");
  EXPECT_EQ(shown[6], "007   LATER        2.0000   D   %  ");
  EXPECT_EQ(print::Printer().Setup().lengthTenthMm, 2970);
  EXPECT_EQ(print::Printer().Setup().widthTenthMm, 2100);
  l.Command1[2].Click();
  ASSERT_FALSE(print::Printer().documents.empty());
  auto pages = print::Pages(print::Printer().documents.back().ops);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 120u);
  EXPECT_EQ(pages[1].size(), 10u);
  // The second page starts again at the first position, 400, 400, and does not carry on from where
  // the first page stopped.
  EXPECT_DOUBLE_EQ(pages[1][0]->state.currentX, 400);
  EXPECT_DOUBLE_EQ(pages[1][0]->state.currentY, 400);
  EXPECT_FALSE(l.Loaded());
}

// The list by record leaves out stocks with concentration zero, so bottle 12 is missing between 11
// and 13. A record with no stock left, such as NOCONC, gets no line at all.
TEST_F(MasterForms, ListByRecordShowsGroupsOfUsedStocks) {
  Dye(1, "A1", {{2.5f, 10}, {1, 11}, {0, 12}, {0.5f, 13}});
  Dye(2, "NOCONC", {{0, 20}});
  listaaa l;
  l.Show();
  l.Command1[1].Click();
  auto shown = Texts(l.Picture1.canvas.ops);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "A1          D  %       (  2.50  ,010  )   (  1.00  ,011  )   (  0.50  ,013  )     ");
  EXPECT_EQ(l.LastList, 2);
}

// --- colour library editor --------------------------------------------------------------------

class LibraryForms : public MasterForms {
 protected:
  // The base SetUp has to run first, because it resets the hub globals and would wipe the
  // technician name set here. The job has one line in % and one in g/l, so the cost covers both
  // ways of calculating, and its save stamp places it in the year 2024.
  void SetUp() override {
    MasterForms::SetUp();
    Dye(1, "RED", {{1, 1}}, "%", "D", "200");
    Dye(2, "SALT", {{1, 2}}, "G/L", "A", "5");
    records::JobRecord& j = adppdat::G().CurrentJob;
    j = records::JobRecord{};
    j.SetJobCode("J100");
    j.SetMaterial("COTTON");
    j.SetComponentCode(1, "RED");
    j.SetAmount(1, "0001.50000");
    j.SetComponentCode(2, "SALT");
    j.SetAmount(2, "0020.00000");
    j.SetSaveStamp("202403150900");
    hollck::G().TechnicianName = "WANG";
  }
};

TEST_F(LibraryForms, SaveFindsTheRecordByKeywordAndKeepsBoxesOnFailure) {
  ADPPE f;
  f.Show();
  EXPECT_EQ(f.LibraryYear, 2024);
  EXPECT_EQ(f.Text1[0].Text(), "J100");
  EXPECT_EQ(f.Label3[0].Caption(), "%");
  EXPECT_EQ(f.Label3[1].Caption(), "g/l");
  EXPECT_EQ(f.Label1[24].Caption(), "3.10");   // 1.5/100*200 + 20/1000*5
  // Label1(20) shows the record number the next save will use: 1 while the library is empty, 2
  // after the first save.
  EXPECT_EQ(f.Label1[20].Caption(), "1");
  f.Command1[2].Click();
  EXPECT_EQ(f.Label1[18].BackColor(), forms::QBColor(9));
  EXPECT_EQ(f.Text1[0].Text(), "");
  EXPECT_EQ(f.Label1[20].Caption(), "2");
  // Mode 1 reads a library record into CurrentLibraryRecord. The stored unit is the "g/l" of the
  // screen, although the master holds "G/L".
  int16_t m = 1, err = 0;
  int32_t rec = 1;
  adppdat::ColourLibraryFile(m, rec, 2024, err);
  EXPECT_EQ(text::Trim(adppdat::G().CurrentLibraryRecord.Code()), "J100");
  EXPECT_EQ(text::Trim(adppdat::G().CurrentLibraryRecord.Unit(2)), "g/l");

  f.Text1[0].SetText("J100");
  f.Label1_Click(0);
  f.Command1[3].Click();
  EXPECT_EQ(f.Label1[19].Caption(), "1");
  EXPECT_EQ(f.Label8[0].Caption(), "J100");
  EXPECT_EQ(f.Label9[0].Caption(), "COTTON");
  // Shown from the library, the lines carry the record's own unit and kind.
  EXPECT_EQ(f.Label3[1].Caption(), "g/l");
  EXPECT_EQ(f.Label4[1].Caption(), "A");

  // A write that fails keeps what the operator typed.
  adppdat::G().LibraryPath = "\\\\NOWHERE\\X";
  f.Text1[0].SetText("J200");
  f.Command1[2].Click();
  EXPECT_EQ(f.Label1[18].BackColor(), forms::QBColor(12));
  EXPECT_EQ(f.Text1[0].Text(), "J200");
}

TEST_F(LibraryForms, DuplicateCodeAsksAndARefusalWritesNothing) {
  ADPPE f;
  f.Show();
  f.Command1[2].Click();
  // The first save emptied the boxes; PRINTS1 fills them from the current job again, so the next
  // save meets the code J100 already in the library.
  f.PRINTS1();
  // The dialog hands its answer back through the global OkcChoice: 0 refuses and 1 saves the
  // duplicate.
  app.OnNextModal([](forms::Form&) { hollck::G().OkcChoice = 0; });
  f.Command1[2].Click();
  EXPECT_EQ(app.modalsShown().size(), 1u);
  int16_t m = 0, err = 0;
  int32_t n = 0;
  // Mode 0 returns the number of records in `n`: still 1 after the refusal, 2 after the consent.
  adppdat::ColourLibraryFile(m, n, 2024, err);
  EXPECT_EQ(n, 1);
  app.OnNextModal([](forms::Form&) { hollck::G().OkcChoice = 1; });
  // The boxes are not filled again before this save, so it relies on the refusal having left the
  // entries in place.
  f.Command1[2].Click();
  adppdat::ColourLibraryFile(m, n, 2024, err);
  EXPECT_EQ(n, 2);
}

// A click on a year row only chooses the year unless box 48 holds the deletion word, in which case
// that year's file is removed. The word is cleared after one use, so the last click, on row 18,
// leaves the file of 2023 alone.
TEST_F(LibraryForms, YearDeleteNeedsTheWordAndClearsIt) {
  ADPPE f;
  f.Show();
  f.Command1[2].Click();
  f.PRINTS1();
  f.Command1[2].Click();
  ASSERT_TRUE(Exists(adppdat::LibraryYearPath(2024)));
  ASSERT_TRUE(true);
  // Year 2023 (row 18) gets a record too.
  f.YearRow_Click(18, true);
  f.PRINTS1();
  f.Command1[2].Click();
  ASSERT_TRUE(Exists(adppdat::LibraryYearPath(2023)));
  f.Text1[48].SetText("zorzor");
  f.YearRow_Click(19, true);
  EXPECT_FALSE(Exists(adppdat::LibraryYearPath(2024)));
  EXPECT_EQ(f.Label6[19].Caption(), "0");
  EXPECT_EQ(f.Text1[48].Text(), "");
  f.YearRow_Click(18, true);
  EXPECT_TRUE(Exists(adppdat::LibraryYearPath(2023)));
}

TEST_F(LibraryForms, DeletionWordIsAnInstallationSetting) {
  std::filesystem::create_directories(root_ / "config");
  // The stream is a temporary that closes at the end of this statement, so the setting is in the
  // file before it is read.
  std::ofstream(root_ / "config" / "hollck.txt") << "LibraryDeleteWord\tgone\n";
  EXPECT_EQ(ADPPE::InstalledDeletionWord(), "gone");
}

TEST_F(LibraryForms, HandOffsCopyARangeWithDefaultsAndStartThePrograms) {
  ADPPE f;
  f.Show();
  f.Command1[2].Click();
  f.PRINTS1();
  f.Command1[2].Click();
  // The range runs from 1 to 0, an end below its start, and copies just record 1. The copy is read
  // back as year 9999, with the reshade count and the colour value filled in by default.
  f.Text1[49].SetText("1");
  f.Text1[50].SetText("0");
  f.Command1[6].Click();
  int16_t m = 1, err = 0;
  int32_t r = 1;
  adppdat::ColourLibraryFile(m, r, 9999, err);
  EXPECT_EQ(adppdat::G().CurrentLibraryRecord.ReshadeCount(), "01");
  EXPECT_EQ(adppdat::G().CurrentLibraryRecord.Rgb(), "0000000001");
  EXPECT_EQ(f.Label1[22].Caption(), "1");
  EXPECT_EQ(f.Text1[49].Text(), "");

  std::vector<std::string> started;
  // The recorder receives the program starts, and returning true reports them as successful. It
  // refers to the local `started`, so it must not outlive this test.
  launch::SetRecorder([&](const launch::Start& s) {
    started.push_back(s.program);
    return true;
  });
  std::filesystem::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "programs.txt") << "formsync\t/bin/true\n";
  f.Command1[7].Click();
  EXPECT_EQ(f.Label1[22].Caption(), "---");
  f.Command1[8].Click();
  EXPECT_FALSE(Exists("c:\\ROROZA\\ad9999.TXT"));
  f.Command1[9].Click();
  EXPECT_EQ(Size(adppdat::kSheetHandOffPath), 832);
}

// The request for the list print has the first and last record in seven digits each and the year,
// with three blanks between them. An empty start means the newest record, a start beyond the end
// is brought back to 3, and an end that is empty or below the start becomes the start.
TEST_F(LibraryForms, PrintRangeFillsThePrintRequest) {
  ADPPE f;
  f.Show();
  for (int i = 0; i < 3; ++i) {
    f.PRINTS1();
    // Each save gets its own code, so no duplicate question comes up.
    f.Text1[0].SetText("J" + std::to_string(i));
    f.Command1[2].Click();
  }
  struct Case { const char* first; const char* last; const char* want; } cases[] = {
      {"", "", "0000003   0000003   2024"}, {"2", "", "0000002   0000002   2024"},
      {"2", "1", "0000002   0000002   2024"}, {"9", "", "0000003   0000003   2024"}};
  for (auto c : cases) {
    f.Text1[45].SetText(c.first);
    f.Text1[46].SetText(c.last);
    f.Command1[5].Click();
    EXPECT_EQ(hollck::G().PrintRequest.substr(0, 24), c.want) << c.first << "/" << c.last;
  }
}

// The frame whose title starts with `title`, as the last arrangement drew it.
const forms::GroupBox* Frame(const forms::Form& f, const std::string& title) {
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test. The pointer leads into the form's own groups; it is null when no frame fits, so
  // callers check it before use.
  for (const auto& g : f.Groups())
    if (g.frame && g.title.rfind(title, 0) == 0) return &g;
  return nullptr;
}
// Bottom and Right give the first position past the control. In the checks below, "greater or
// equal" therefore lets neighbours touch but not overlap.
int Bottom(const forms::Control& c) { return c.Top() + c.Height(); }
int Right(const forms::Control& c) { return c.Left() + c.Width(); }

TEST_F(LibraryForms, ScreenStacksFieldsLinesListsAndHandOffsInTheirOrder) {
  ADPPE f;
  f.Show();
  EXPECT_EQ(f.WindowTitle(), "色庫資料");
  // Boxes 0-3 on one row, 4-11 on the next, the additional text and the remark below them.
  for (int b = 1; b <= 3; ++b) {
    EXPECT_EQ(f.Text1[b].Top(), f.Text1[0].Top()) << b;
    EXPECT_GT(f.Text1[b].Left(), f.Text1[b - 1].Left()) << b;
  }
  for (int b = 5; b <= 11; ++b) EXPECT_EQ(f.Text1[b].Top(), f.Text1[4].Top()) << b;
  EXPECT_GE(f.Text1[4].Top(), Bottom(f.Text1[0]));
  EXPECT_EQ(f.Text1[12].Top(), f.Text1[51].Top());
  EXPECT_GT(f.Text1[12].Left(), f.Text1[51].Left());
  EXPECT_GE(f.Text1[51].Top(), Bottom(f.Text1[4]));
  // The fifteen lines below the fields; the result list and the year list beside them.
  const forms::GroupBox* lines = Frame(f, "配方");
  ASSERT_NE(lines, nullptr);
  for (int k = 1; k <= 15; ++k) {
    const forms::Control& code = f.Text1[11 + 2 * k];
    EXPECT_EQ(f.Text1[12 + 2 * k].Top(), code.Top()) << k;
    EXPECT_EQ(f.Label3[k - 1].Top(), code.Top()) << k;
    EXPECT_GE(code.Left(), lines->left);
    EXPECT_LE(Right(f.Label4[k - 1]), lines->left + lines->width) << k;
    EXPECT_GE(code.Top(), Bottom(f.Text1[12])) << k;
  }
  for (int r = 0; r <= 19; ++r) {
    EXPECT_GE(f.Label7[r].Left(), lines->left + lines->width) << r;
    EXPECT_GE(f.Label5[r].Left(), Right(f.Label9[r])) << r;
    EXPECT_EQ(f.Label8[r].Top(), f.Label7[r].Top()) << r;
    EXPECT_EQ(f.Label6[r].Top(), f.Label5[r].Top()) << r;
  }
  // Below the lines the page buttons, four rows of four, and the buttons 4, 1, 2, 3 and 0.
  const int line15 = Bottom(f.Text1[42]);
  for (int i = 0; i <= 15; ++i) {
    EXPECT_GE(f.Label10[i].Top(), line15) << i;
    // i - i % 4 is the first button of the row: 4 for buttons 4 to 7, so each button is compared
    // with the start of its own row.
    EXPECT_EQ(f.Label10[i].Top(), f.Label10[i - i % 4].Top()) << i;
  }
  for (int i : {4, 1, 2, 3, 0}) EXPECT_GE(f.Command1[i].Top(), line15) << i;
  // Beside the year list, below the fields, the path (box 48, the path caption, box 47) above
  // the hand-offs (button 8, boxes 49 and 50, button 6 and Label1(22) in a row, buttons 7 and
  // 9 below them): at the foot, below a 15th row, they would make the window too high for a
  // title bar above it on a 900 pixel screen.
  const forms::GroupBox* path = Frame(f, "路徑");
  const forms::GroupBox* handOffs = Frame(f, "交付");
  ASSERT_NE(path, nullptr);
  ASSERT_NE(handOffs, nullptr);
  EXPECT_GE(handOffs->top, path->top + path->height);
  for (const forms::GroupBox* g : {path, handOffs}) {
    EXPECT_GE(g->left, Right(f.Label6[0])) << g->title;
    EXPECT_GE(g->top, Bottom(f.Text1[12])) << g->title;
  }
  EXPECT_GE(f.Label1[18].Top(), Bottom(f.Text1[48]));
  EXPECT_GE(f.Text1[47].Top(), Bottom(f.Label1[18]));
  const forms::Control* row[] = {&f.Command1[8], &f.Text1[49], &f.Text1[50], &f.Command1[6], &f.Label1[22]};
  for (int k = 0; k < 5; ++k) {
    EXPECT_GE(row[k]->Top(), Bottom(f.Text1[47])) << row[k]->FullName();
    EXPECT_GE(row[k]->Left(), handOffs->left) << row[k]->FullName();
    if (k > 0) {
      EXPECT_EQ(row[k]->Top(), row[0]->Top()) << row[k]->FullName();
      EXPECT_GE(row[k]->Left(), Right(*row[k - 1])) << row[k]->FullName();
    }
  }
  EXPECT_GE(f.Command1[7].Top(), Bottom(f.Command1[8]));
  EXPECT_GE(f.Command1[9].Top(), Bottom(f.Command1[7]));
  EXPECT_LE(Bottom(f.Command1[9]), handOffs->top + handOffs->height);
  // At the foot the cost row with the recent record numbers beside it in two rows of thirteen.
  int middle = 0;
  // The lowest edge among these controls marks the end of the middle part; everything in the foot
  // has to start at or below it.
  for (const forms::Control* c : std::vector<const forms::Control*>{&f.Label10[15], &f.Label5[0], &f.Label7[19], &f.Command1[0]})
    middle = std::max(middle, Bottom(*c));
  for (const forms::Control* c : std::vector<const forms::Control*>{&f.Label1[24], &f.Text1[43], &f.Command1[5], &f.Text1[45],
                                  &f.Text1[46], &f.Label1[20], &f.Label1[19], &f.Text1[44], &f.Label11[0]})
    EXPECT_GE(c->Top(), middle) << c->FullName();
  for (int i = 1; i <= 25; ++i) EXPECT_EQ(f.Label11[i].Top(), f.Label11[i < 13 ? 0 : 13].Top()) << i;
  EXPECT_GT(f.Label11[13].Top(), f.Label11[0].Top());
  EXPECT_GT(f.Label11[0].Left(), Right(f.Text1[44]));
  EXPECT_GE(f.Label11[0].Left(), Right(f.Label1[19]));
  const int foot = std::max(Bottom(f.Label11[25]), Bottom(f.Text1[46]));
  for (const forms::Control* c : f.Controls()) {
    // Hidden controls are passed over, as they take no room on the screen. Visible ones may reach
    // at most 120 below the foot, which catches a control left lying under the arranged part.
    if (c->Visible()) {
      EXPECT_LE(Bottom(*c), foot + 120) << c->FullName();
    }
  }
}

}  // namespace
