// The two layout prints: items at the positions of their values, the page grid, and the
// layout sets in their files.
#include <gtest/gtest.h>

#include "fixture.h"
#include "hub/Listp.h"
#include "hub/adppd_services.h"
#include "hub/list2b.h"
#include "platform/forms/headless.h"
#include "platform/print/print.h"
#include "platform/print/testing/printserver.h"

namespace {

// Each layout test starts with reset hub globals, a reset printer and one dye master record, RED.
// The recipe lines written later name that code, so a code other than RED has no master record
// here.
class LayoutPrints : public HubFiles {
 protected:
  void SetUp() override {
    HubFiles::SetUp();
    hollck::Reset();
    print::ResetPrinter();
    records::DyeMasterRecord d;
    d.SetCode("RED");
    d.SetConcentration(1, 1);
    d.SetBottle(1, 5);
    d.SetUnit("%");
    d.SetKind("D");
    d.SetName("RED NAME");
    // The record goes to the file by way of the global: CurrentDyeMaster is filled first, then
    // DyeMasterFile with mode 2 writes it as record n, here 1.
    adppdat::G().CurrentDyeMaster = d;
    int16_t n = 1;
    std::string key;
    adppdat::DyeMasterFile(2, n, key);
  }
  // Finds the first Print op of `text` in the ops.
  static const print::Op* Find(const std::vector<const print::Op*>& page, const std::string& t) {
    // The whole text has to match, so "JOB0- " is found only with its trailing dash and blank, and
    // "LIB1" does not hit "LIB12". A null result means nothing on that page was drawn with exactly
    // this text, which the tests also use to prove absence.
    for (auto* o : page)
      if (o->text == t) return o;
    return nullptr;
  }
  static std::vector<const print::Op*> All(const std::vector<print::Op>& ops) {
    // The result points into `ops` and copies nothing, so the list of ops must outlive it and stay
    // unchanged while the pointers are used.
    std::vector<const print::Op*> v;
    for (auto& o : ops)
      if (o.kind == print::OpKind::Print) v.push_back(&o);
    return v;
  }
  forms::HeadlessApp app;
};

void Job(int32_t rec, const std::string& code, bool lines) {
  records::JobRecord j;
  j.SetJobCode(code);
  j.SetTotalBath("0120.00000");
  j.SetGoodsWeight("0010.00000");
  if (lines) {
    j.SetComponentCode(1, "RED");
    j.SetAmount(1, "0001.00000");
    j.SetComponentCode(3, "RED");
    j.SetAmount(3, "0002.00000");
  }
  adppdat::G().CurrentJob = j;
  adppdat::LocalJobFile(2, rec, 1);
}

// Fills boxes by index without moving the focus through them. The index is the value's number in
// the layout, so each pair reads as value number and setting.
void SetValues(layoutprint::LayoutForm& f, std::initializer_list<std::pair<int, const char*>> v) {
  for (auto& [i, t] : v) f.Text1[i].SetText(t);
}

// Values 95 to 98 give cells 4000 wide and 6000 high, 3 across and 2 down, so 6 jobs fit a page
// and 8 jobs need two. Values 93 and 94 shift the first cell by 50 and 60, which shows up as a
// scale origin of -50, -60.
TEST_F(LayoutPrints, JobPrintPutsItemsAtTheirValuesAndBreaksPagesAfterTheLastCell) {
  for (int k = 0; k < 8; ++k) Job(100 + k, "JOB" + std::to_string(k), k == 0);
  hollck::Globals& g = hollck::G();
  // Jobs sit in the even rows 0 to 14. The empty rows between them use no cell: the job in row 6
  // is still the fourth one printed.
  for (int k = 0; k < 8; ++k) g.PrintRowRecords[static_cast<size_t>(2 * k)] = 100 + k;   // gaps between
  Listp f;
  f.Show();
  SetValues(f, {{46, "300"}, {47, "200"}, {113, "9"}, {153, "10"},      // D2
                {82, "100"}, {79, "1000"}, {131, "0"}, {171, "9"},       // L1
                {91, "240"}, {58, "2000"}, {59, "3000"}, {159, "9"},     // line spacing, D8
                {93, "50"}, {94, "60"}, {95, "4000"}, {96, "6000"}, {97, "3"}, {98, "2"}});
  f.Command1[1].Click();
  ASSERT_FALSE(print::Printer().documents.empty());
  auto pages = print::Pages(print::Printer().documents.back().ops);
  ASSERT_EQ(pages.size(), 2u);
  const print::Op* d2 = Find(pages[0], "JOB0- ");
  ASSERT_NE(d2, nullptr);
  EXPECT_DOUBLE_EQ(d2->state.currentX, 300);
  EXPECT_DOUBLE_EQ(d2->state.currentY, 200);
  EXPECT_DOUBLE_EQ(d2->state.scaleLeft, -50);
  EXPECT_DOUBLE_EQ(d2->state.scaleTop, -60);
  EXPECT_EQ(d2->state.foreColor, print::Color::Palette(9));
  // Lines 1 and 3 printed, 150 below value 79 and one spacing further.
  std::vector<double> ys;
  for (auto* o : pages[0])
    if (o->text == "RED" && o->state.scaleLeft == -50 && o->state.scaleTop == -60) ys.push_back(o->state.currentY);
  ASSERT_EQ(ys.size(), 2u);
  EXPECT_DOUBLE_EQ(ys[0], 1150);
  EXPECT_DOUBLE_EQ(ys[1], 1390);
  // Cell 4 opens the second row, cell 7 the second page at the first position.
  const print::Op* c4 = Find(pages[0], "JOB3- ");
  ASSERT_NE(c4, nullptr);
  EXPECT_DOUBLE_EQ(c4->state.scaleLeft, -50);
  // The fourth cell is column 0 of row 1, so its top is 60 + 1 x 6000 = 6060, negated as the scale
  // origin.
  EXPECT_DOUBLE_EQ(c4->state.scaleTop, -6060);
  const print::Op* c7 = Find(pages[1], "JOB6- ");
  ASSERT_NE(c7, nullptr);
  EXPECT_DOUBLE_EQ(c7->state.scaleLeft, -50);
  EXPECT_DOUBLE_EQ(c7->state.scaleTop, -60);
  // Jobs 0 to 7 are all that exist, so a JOB8 here would be a cell drawn beyond the marked rows.
  EXPECT_EQ(Find(pages[1], "JOB8- "), nullptr);
  EXPECT_FALSE(f.Command1[1].Enabled());
}

// With no row marked for printing, the form falls back to CurrentJob. This button draws on the
// form's own picture, so the ops are read from its canvas and not from a printer document.
TEST_F(LayoutPrints, NoMarkedRowDrawsTheCurrentJobOnceWithWaterToAdd) {
  Listp f;
  f.Show();
  records::JobRecord j;
  j.SetJobCode("ONE");
  j.SetTotalBath("0120.00000");
  adppdat::G().CurrentJob = j;
  SetValues(f, {{58, "100"}, {59, "100"}, {159, "9"}, {46, "0"}, {78, "10"}, {79, "10"}, {18, "12"}, {169, "9"}});
  f.Command1[3].Click();
  auto ops = All(f.Picture1.canvas.ops);
  EXPECT_NE(Find(ops, "120.00"), nullptr);
  EXPECT_NE(Find(ops, "------------"), nullptr);
  EXPECT_EQ(Find(ops, "ONE- "), nullptr);   // X value 0: not drawn
}

// The boxes fall back in different ways. Box 100 turns 7, 15 and 16 into 0, box 140 moves to the
// nearest limit (3 becomes 4, 150 becomes 99), box 20 drops to 0 above 15000 or for text, and box
// 5 turns letters into capitals.
TEST_F(LayoutPrints, EntryRulesNormaliseTheBoxes) {
  Listp f;
  f.Show();
  struct Case { int box; const char* typed; const char* shown; } cases[] = {
      {100, "16", "0"}, {100, "7", "0"}, {100, "15", "0"}, {100, "14", "14"}, {140, "3", "4"}, {140, "150", "99"},
      {20, "15001", "0"}, {20, "15000", "15000"}, {20, "abc", "0"}, {5, "text", "TEXT"}};
  for (auto c : cases) {
    f.Text1[c.box].SetFocus();
    f.Text1[c.box].Type(c.typed);
    // Moving the focus to the neighbouring box is what makes the form check the entry; until then
    // the typed text stands.
    f.Text1[c.box + 1].SetFocus();
    EXPECT_EQ(f.Text1[c.box].Text(), c.shown) << c.box << " " << c.typed;
  }
  // A box that is entered and left with nothing typed in between must keep its text.
  f.Text1[30].SetText("77");
  f.Text1[30].SetFocus();
  f.Text1[31].SetFocus();
  EXPECT_EQ(f.Text1[30].Text(), "77");
}

TEST_F(LayoutPrints, LayoutSetsSaveLoadAndCopy) {
  {
    Listp f;
    f.Show();
    f.Label2_Click(2);
    f.Text1[20].SetText("1234");
    f.Command1[0].Click();
    f.Label1_Click(34);          // arm a copy of set 2
    f.Label2_Click(12);          // into set 12
    EXPECT_EQ(f.Text1[20].Text(), "1234");
    // The copy disarms itself, so the next click on a set only opens that set.
    EXPECT_EQ(f.CopyArmed, 0);
  }
  // Reads the value back from the file, which shows that the copy wrote set 12 itself, with no
  // further press of the save button.
  int16_t rec = Listp::RecordOfValue(12, 20);
  adppdat::PathSettingsFile(1, rec);
  EXPECT_EQ(text::Trim(adppdat::G().CurrentPathSetting.Text40()), "1234");
  Listp g;
  g.Show();                      // opens the set chosen last without a copy
  EXPECT_EQ(g.LayoutSet, 2);
  g.Label2_Click(12);
  EXPECT_EQ(g.Text1[20].Text(), "1234");
}

// Each record has three lines: one in the master, one unknown to it, and one in small letters. The
// unknown line is left out and takes no space, while "red" still finds RED, so the amounts 1.5 and
// 12.0 stand at 1000 and 1000 + 240.
TEST_F(LayoutPrints, LibraryPrintWalksTheRangeAndItsLines) {
  for (int k = 1; k <= 12; ++k) {
    records::RecipeSheetRecord r;
    r.SetCode("LIB" + std::to_string(k));
    r.SetComponentCode(1, "RED");
    r.SetAmount(1, "0001.50000");
    r.SetComponentCode(2, "NOTINMASTER");
    r.SetAmount(2, "0001.00000");
    r.SetComponentCode(3, "red");
    r.SetAmount(3, "0012.00000");
    adppdat::G().CurrentLibraryRecord = r;
    int16_t m = 2, err = 0;
    int32_t n = k;
    adppdat::ColourLibraryFile(m, n, 2024, err);
  }
  // The request is a fixed-column text: first record at 0, last record at 10, each seven digits,
  // and the year at 20, with blanks elsewhere.
  std::string req(100, ' ');
  req.replace(0, 7, "0000001");
  req.replace(10, 7, "0000012");
  req.replace(20, 4, "2024");
  hollck::G().PrintRequest = req;
  list2b f;
  f.Show();
  EXPECT_EQ(f.FirstRecord, 1);
  EXPECT_EQ(f.LastRecord, 12);
  SetValues(f, {{54, "100"}, {55, "200"}, {133, "0"}, {177, "9"},
                {98, "100"}, {99, "900"}, {105, "1000"}, {106, "240"}, {155, "0"}, {156, "0"}, {199, "9"}, {200, "9"},
                {107, "0"}, {108, "0"}, {109, "4000"}, {110, "5000"}, {111, "3"}, {112, "2"}});
  f.Command1[1].Click();
  auto pages = print::Pages(print::Printer().documents.back().ops);
  ASSERT_EQ(pages.size(), 2u);
  const print::Op* first = Find(pages[0], "LIB1");
  ASSERT_NE(first, nullptr);
  EXPECT_DOUBLE_EQ(first->state.currentX, 100);
  EXPECT_DOUBLE_EQ(first->state.currentY, 200);
  std::vector<std::pair<std::string, double>> amounts;
  for (auto* o : pages[0])
    if (o->state.scaleLeft == 0 && o->state.scaleTop == 0 && o->state.currentX == 900) amounts.push_back({o->text, o->state.currentY});
  ASSERT_EQ(amounts.size(), 2u);
  EXPECT_EQ(amounts[0].first, "1.5");
  EXPECT_DOUBLE_EQ(amounts[0].second, 1000);
  EXPECT_EQ(amounts[1].first, "12.0");
  EXPECT_DOUBLE_EQ(amounts[1].second, 1240);
  EXPECT_NE(Find(pages[1], "LIB12"), nullptr);
  // Six cells fill a page, so LIB6 closes the first page and LIB7 opens the second.
  EXPECT_EQ(Find(pages[1], "LIB6"), nullptr);
  // End hides a shown preview first.
  f.Command1[3].Click();
  f.Command1[2].Click();
  EXPECT_TRUE(f.Loaded());
  f.Command1[2].Click();
  EXPECT_FALSE(f.Loaded());
}

// The job list goes to the print queue that the data root names, all its pages.
TEST_F(LayoutPrints, JobListReachesTheNamedPrintQueue) {
  std::string why = printserver::PrintServer::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  printserver::PrintServer server;
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  ASSERT_TRUE(files::ReplaceAtomic(files::Root() / "config" / "printer.txt", server.Queue() + "\n"));
  // SetUp reset the printer before printer.txt existed, so it is reset again now that the file
  // names the test queue.
  print::ResetPrinter();
  for (int k = 0; k < 8; ++k) Job(100 + k, "清單" + std::to_string(k), k == 0);
  hollck::Globals& g = hollck::G();
  for (int k = 0; k < 8; ++k) g.PrintRowRecords[static_cast<size_t>(2 * k)] = 100 + k;
  Listp f;
  f.Show();
  SetValues(f, {{46, "300"}, {47, "200"}, {113, "9"}, {153, "10"},
                {82, "100"}, {79, "1000"}, {131, "0"}, {171, "9"},
                {91, "240"}, {58, "2000"}, {59, "3000"}, {159, "9"},
                {93, "50"}, {94, "60"}, {95, "4000"}, {96, "6000"}, {97, "3"}, {98, "2"}});
  f.Command1[1].Click();
  ASSERT_FALSE(print::Printer().documents.empty());
  const auto& doc = print::Printer().documents.back();
  EXPECT_TRUE(doc.sentToPrinter) << doc.printerError;
  // The queue works on its own time, so the test waits for one output before it compares the PDF
  // with the recorded pages.
  auto out = server.WaitForOutputs(1, 20);
  ASSERT_EQ(out.size(), 1u) << "the queue produced no PDF";
  EXPECT_EQ(printserver::PdfPages(out[0]), static_cast<int>(print::Pages(doc.ops).size()));
  std::string text = printserver::PdfText(out[0]);
  for (int k = 0; k < 8; ++k)
    EXPECT_NE(text.find("清單" + std::to_string(k)), std::string::npos) << k << text;
}

}  // namespace
