// The station copy of the stock-solution tables, the expiry labels of pp10b and the list of
// pp10c, checked on the recorded drawing operations.
#include <fstream>

#include "test_pp10_fixture.h"

using consoletables::T;

TEST_F(StockStation, CopySendsBothTablesToEveryReachableStation) {
  // Station 1 under the default share folder, station 2 mounted elsewhere through the share
  // table, stations 3 to 6 switched off.
  std::filesystem::create_directories(root_ / "shares" / "DIPC1" / "C");
  const auto mounted = root_ / "mnt" / "dipc2";
  std::filesystem::create_directories(mounted);
  std::filesystem::create_directories(root_ / "config");
  {
    std::ofstream t(root_ / "config" / "shares.txt");
    t << "\\\\DIPC2\\C\t" << mounted.string() << "\n";
  }
  pp10 f;
  f.Show();
  // Only data set 1 exists yet.
  Stock(7, 100, 1, "2024/03/15 08:00");
  f.COPYSSS();
  EXPECT_TRUE(files::Exists("\\\\DIPC1\\C\\VESKEXE\\DATA\\ADD20.DAT"));
  EXPECT_TRUE(std::filesystem::exists(mounted / "VESKEXE" / "DATA" / "ADD20.DAT"));
  EXPECT_EQ(f.Label1[17].BackColor(), forms::QBColor(12));   // data set 2 missing
  EXPECT_EQ(f.Label1[20].BackColor(), forms::QBColor(12));
  for (int l : {21, 22, 23, 25}) EXPECT_EQ(f.Label1[l].BackColor(), forms::QBColor(12)) << l;

  T().DataSetSelector = 2;
  Stock(8, 50, 2, "2024/03/15 08:30");
  f.COPYSSS();
  EXPECT_EQ(f.Label1[17].BackColor(), forms::QBColor(9));
  EXPECT_EQ(f.Label1[20].BackColor(), forms::QBColor(9));
  for (int l : {21, 22, 23, 25}) EXPECT_EQ(f.Label1[l].BackColor(), forms::QBColor(12)) << l;
  std::string a, b;
  ASSERT_TRUE(files::ReadAll("c:\\veskexe\\data\\ADD20b.DAT", a));
  ASSERT_TRUE(files::ReadAll("\\\\DIPC2\\C\\VESKEXE\\DATA\\ADD20b.DAT", b));
  EXPECT_EQ(a, b);
  EXPECT_TRUE(f.Command1[7].Enabled());
}

namespace {

// Layout: bottle heading at (100, 100), columns, first line Y, lines per page, font, spacing.
void Layout(int16_t firstY, int16_t perPage, int16_t font, int16_t spacing) {
  auto& l = plsdat::G().PrintLayout;
  l = records::PrintLayoutRecord();
  l.SetValue(1, 100);
  l.SetValue(2, 100);
  const int16_t x[6] = {100, 600, 1800, 3000, 5000, 6000};
  for (int k = 0; k < 6; ++k) l.SetValue(13 + k, x[k]);
  l.SetValue(19, firstY);
  l.SetValue(20, perPage);
  l.SetValue(21, font);
  l.SetValue(22, spacing);
  int16_t mode = 2, rec = 1;
  std::string name = "pp10.dat";
  ASSERT_TRUE(plsdat::PrintLayoutFile(mode, rec, name));
}

}  // namespace

TEST_F(StockStation, LabelPrintGoesOnOnTheNextPageAndMarksExpiredBottles) {
  T().DataSetSelector = 1;
  for (int b = 1; b <= 30; ++b) {
    char code[16];
    std::snprintf(code, sizeof code, "D%02d", b);
    Master(b, code, 1.0f, static_cast<int16_t>(b), "72");
    Stock(static_cast<int16_t>(b), 100, 1, b == 3 ? "2024/03/11 17:00" : "2024/03/15 08:00");
  }
  Stock(31, 100, 1, "2024/03/15 08:00");   // no material: never printed
  Layout(300, 30, 9, 400);
  pp10b f;
  f.Show();
  // The screen: bottle 3 prepared 88 h ago has run out, bottle 1 has 71 h left.
  EXPECT_EQ(f.Label2[0].Caption(), "1");
  EXPECT_EQ(f.Label2[1].Caption(), "D01");
  EXPECT_EQ(f.Label2[2].Caption(), "100.0");
  EXPECT_EQ(f.Label2[3].Caption(), "2024/03/15 08:00    ");
  EXPECT_EQ(f.Label2[5].Caption(), "71.0");
  EXPECT_EQ(f.Label2[6 * 2 + 5].Caption(), "-16.0");
  EXPECT_EQ(f.Label2[6 * 2 + 5].BackColor(), forms::QBColor(12));
  EXPECT_EQ(f.Label2[5].BackColor(), forms::QBColor(0));

  f.Label1[0].SetCaption(" Bottle ");
  f.Text1[22].SetText("1");
  f.Text1[23].SetText("40");
  f.Command1_Click(0);
  ASSERT_EQ(printer_.documents.size(), 1u);
  const auto pages = PrintedPages(printer_.documents[0]);
  // 300 + 24 x 400 = 9900 is the last line a page has room for: 25 lines, then the next page.
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].size(), 1u + 25 * 6);
  EXPECT_EQ(pages[0][0].text, "Bottle");
  EXPECT_EQ(pages[0][0].x, 100);
  EXPECT_EQ(pages[0][0].y, 100);
  EXPECT_EQ(pages[0][1].text, "1");
  EXPECT_EQ(pages[0][1].y, 300);
  EXPECT_EQ(pages[0][3].text, "1.0");    // paper shows the preparation concentration
  EXPECT_EQ(pages[0][3].x, 1800);
  EXPECT_EQ(pages[0][6].text, "71.0");
  EXPECT_EQ(pages[0][6].x, 6000);
  EXPECT_EQ(pages[0][6 * 24 + 1].text, "25");
  EXPECT_EQ(pages[0][6 * 24 + 1].y, 9900);
  ASSERT_EQ(pages[1].size(), 1u + 5 * 6);
  EXPECT_EQ(pages[1][1].text, "26");
  EXPECT_EQ(pages[1][1].y, 300);
  EXPECT_EQ(pages[1].back().text, "71.0");
  EXPECT_EQ(f.Text1[23].Text(), "40");
  // The preview alone keeps to the first page.
  f.Command1_Click(2);
  int previewLines = 0;
  for (const auto& op : f.Picture1.canvas.ops)
    if (op.kind == print::OpKind::Print && op.state.currentX == 100 && op.text != "Bottle") {
      ++previewLines;
    }
  EXPECT_EQ(previewLines, 25);
  EXPECT_EQ(printer_.documents.size(), 1u);
}

TEST_F(StockStation, ListShowsAgesInRealDaysAndPrintsTwoColumns) {
  T().DataSetSelector = 1;
  for (int b = 1; b <= 61; ++b) {
    char code[16];
    std::snprintf(code, sizeof code, "C%02d", b);
    Master(b, code, 0.5f, static_cast<int16_t>(b), "72");
  }
  // Now 2024/03/15 09:00. Across 29 February: 17 days and 1 hour.
  Stock(1, 100, 1, "2024/02/27 08:00");
  Stock(2, 100, 1, "2024/03/13 21:00");   // 36 h: 1.5 days go to 2
  Stock(3, 100, 1, "2024/03/12 21:00");   // 60 h: 2.5 days go to 2
  Stock(4, 100, 1, "2024/03/15 08:15");   // 45 minutes: 0 days
  pp10c f;
  f.Show();
  EXPECT_EQ(f.Label3[0].Caption(), "C01");
  EXPECT_EQ(f.Label4[0].Caption(), "0.5");
  EXPECT_EQ(f.Label5[0].Caption(), "02/27 - 17");
  EXPECT_EQ(f.Label5[1].Caption(), "03/13 - 2");
  EXPECT_EQ(f.Label5[2].Caption(), "03/12 - 2");
  EXPECT_EQ(f.Label5[3].Caption(), "03/15 - 0");
  EXPECT_EQ(f.Label2[61].Caption(), "62");
  EXPECT_EQ(f.Label3[61].Caption(), "---");
  EXPECT_EQ(f.Label4[61].Caption(), "");

  printer_.SetScaleLeft(-300);   // what another form left there
  f.Command1_Click(2);
  ASSERT_EQ(printer_.documents.size(), 1u);
  const auto pages = PrintedPages(printer_.documents[0]);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 1u + 61 * 4);
  EXPECT_EQ(pages[0][0].x, 1300);
  EXPECT_EQ(pages[0][0].y, 300);
  EXPECT_EQ(pages[0][1].text, "1");
  EXPECT_EQ(pages[0][1].x, 1200);
  EXPECT_EQ(pages[0][1].y, 700);
  EXPECT_EQ(pages[0][2].text, "C01");
  EXPECT_EQ(pages[0][2].x, 1700);
  EXPECT_EQ(pages[0][3].x, 2900);
  EXPECT_EQ(pages[0][4].text, "02/27 - 17");
  EXPECT_EQ(pages[0][4].x, 3700);
  const auto& last = pages[0][1 + 60 * 4];
  EXPECT_EQ(last.text, "61");
  EXPECT_EQ(last.x, 5400);
  EXPECT_EQ(last.y, 700);
  for (const auto& op : printer_.documents[0]) {
    if (op.kind == print::OpKind::Print) {
      EXPECT_EQ(op.state.scaleLeft, 0);
    }
  }
}
