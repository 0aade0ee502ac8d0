/*
 * Shows the stock-solution table thirty lines at a time, either as four fixed pages counted
 * upwards or counted down from the last row. Label4_Click sets ViewMode and starts the matching
 * listing: Label1_Click for the fixed pages, printss for the descending view. Both read one table
 * row after another into the shared ADCC::G().StockSolutionRow and let FillLine copy it into the
 * line's labels, so a read has to come directly before each FillLine. The row numbers in
 * Label1(10) to Label1(39) also serve as state: printss and Label3_Click take their position from
 * those captions.
 */
#include "production/masterdata/QZADX.h"

#include "common/fieldwords.h"
#include "common/vbdat.h"
#include "production/recipes/screenshare.h"
#include "production/ADCC.h"

namespace {

using prodshare::CatalogueCaption;

using text::Format;
using text::Trim;
using text::Val;

}  // namespace

QZADX::QZADX() : Form("QZADX") {
  SetCaption("母液表 Stock solutions");
  SetControlBox(false);
  // Label1 is declared without a range, so its elements exist only once loaded here. Numbers 345
  // and 347 are left out and must not be indexed.
  for (int i = 0; i <= 344; ++i) Label1.Load(i);
  for (int i : {346, 348, 349}) Label1.Load(i);
  const char* heads[10] = {"代碼 Code", "容量", "母液 %", "配製 %", "冷水 %", "熱水 %", "時間 Time", "%", "差異 %", "限 Limit"};
  for (int c = 0; c < 10; ++c) Label1[c].SetCaption(heads[c]);
  Label1[346].SetCaption("NAME");
  Label1[348].SetCaption("--");
  Label1[349].SetCaption("-");
  for (int k = 0; k < 30; ++k) {
    Label1[10 + k].SetBackColor(0);
    Label1[10 + k].SetForeColor(15);
    Label1[10 + k].SetAlignment(forms::vbRightJustify);
    for (int c = 0; c < 10; ++c) {
      Label1[40 + 10 * k + c].SetBackColor(7);
      Label1[40 + 10 * k + c].SetForeColor(0);
    }
    Label3[k].SetBackColor(0);
    Label3[k].SetForeColor(15);
    Label3[30 + k].SetBackColor(0);
    Label3[30 + k].SetForeColor(15);
    Label2[k].SetBackColor(7);
  }
  for (int p = 0; p < 4; ++p) {
    Label1[340 + p].SetCaption(std::to_string(p + 1));
    Label1[340 + p].SetBackColor(0);
    Label1[340 + p].SetForeColor(15);
    Label1[340 + p].SetAlignment(forms::vbCenter);
  }
  Label4[0].SetCaption("1");
  Label4[1].SetCaption("2");
  for (int i = 0; i < 2; ++i) {
    Label4[i].SetForeColor(15);
    Label4[i].SetBackColor(1);
    Label4[i].SetAlignment(forms::vbCenter);
  }
  Command1[0].SetCaption("END");
  Command1[1].SetCaption("+");
  Command1[2].SetCaption("-");
  Command1[3].SetCaption("0");
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Layout();
}

void QZADX::Layout() {
  using namespace forms::lay;
  using records::FullField;
  using records::WidestNumber;
  // The grid is filled row by row, 14 nodes to a row: the number, ten cells, two marks and Label2.
  // Headings and lines must keep the same count and order, or everything after the change slips
  // sideways.
  std::vector<Node> grid = {Text("No.")};
  for (int c = 0; c < 10; ++c) grid.push_back(Cell(Label1[c]));
  grid.push_back(Cell(Label1[348]));
  grid.push_back(Cell(Label1[349]));
  grid.push_back(Cell(Label1[346]));
  // A line's cells are sized from the widest words its record can give them (FillLine), never
  // from the page shown: the name and the date at their fields' full length, the 16-bit
  // numbers (the cold share and the rest of 100), the percentages and the differences.
  const std::string number = WidestNumber("####0");
  const std::vector<std::string> words[10] = {{FullField(20)},
                                              {number},
                                              {WidestNumber("###0.0##", false)},
                                              {WidestNumber("###0.00##", false)},
                                              {number},
                                              {number},
                                              {FullField(20)},
                                              {WidestNumber("###0.00")},
                                              {WidestNumber("###0.00")},
                                              {}};
  const int chars[10] = {12, 4, 7, 7, 4, 4, 16, 6, 6, 4};
  const std::string row = WidestNumber("####0", false);   // a row of the table, 16 bits
  for (int k = 0; k < 30; ++k) {
    grid.push_back(Cell(Label1[10 + k]).Chars(3).Says({row}));
    for (int c = 0; c < 10; ++c) {
      Node cell = Cell(Label1[40 + 10 * k + c]).Chars(chars[c]);
      if (!words[c].empty()) cell.Says(words[c]);
      grid.push_back(cell);
    }
    grid.push_back(Cell(Label3[k]).Chars(1).Says({"0", "1"}));
    grid.push_back(Cell(Label3[30 + k]).Chars(1).Says({"0", "1"}));
    grid.push_back(Cell(Label2[k]).Chars(8));
  }
  SetLayout(Col({Row({Group("頁 Pages", Row(Join({Each(Label1, 340, 343)}))),
                      Group("排列 View", Row({Cell(Label4[0]).Chars(2), Cell(Label4[1]).Chars(2), Cell(Command1[1]).W(420),
                                              Cell(Command1[2]).W(420), Cell(Command1[3]).W(420)})),
                      Group("列數 Rows", Cell(Label1[344]).Chars(5).Says({row})), Cell(Command1[0])}),
                 Group("母液表 Stock-solution table", Grid(14, grid))}));
}

// Call 0 hands the row count back through its second argument, a 16-bit number.
int QZADX::Rows() {
  int16_t n = 0;
  ADCC::StockSolutionTableFile(0, n);
  return n;
}

void QZADX::Form_Load() {
  CenterOnScreen();
  // Picks the fixed pages, which also lists rows 1 to 30 through Label1_Click(340).
  Label4_Click(0);
  Label1[344].SetCaption(Format(Rows(), "####0"));
  pvbvb();
}

void QZADX::pvbvb() {
  // Catalogue record for each heading. The 0 for column 7 is skipped, so that heading keeps the
  // "%" given in the constructor.
  const int16_t recs[10] = {18, 768, 769, 770, 771, 772, 2326, 0, 2324, 73};
  for (int c = 0; c < 10; ++c)
    if (recs[c] > 0) Label1[c].SetCaption(CatalogueCaption(recs[c], Label1[c].Caption()));
  Label1[346].SetCaption(CatalogueCaption(1851, Label1[346].Caption()));
  Command1[0].SetCaption(CatalogueCaption(80, Command1[0].Caption()));
}

void QZADX::Label4_Click(int i) {
  Label4[0].SetBackColor(forms::RGB(0, 0, 128));
  Label4[1].SetBackColor(forms::RGB(0, 0, 128));
  Label4[i].SetBackColor(forms::RGB(255, 0, 0));
  // ViewMode has to be set before the listing starts, because Label1_Click returns at once unless
  // it is 0.
  ViewMode = i;
  const bool newest = i == 1;
  // The three paging buttons work only in the descending view; the fixed pages are turned with
  // Label1(340) to Label1(343).
  for (int b = 1; b <= 3; ++b) Command1[b].SetEnabled(newest);
  if (newest) printss(3);
  else Label1_Click(340);
}

void QZADX::ClearLine(int k) {
  for (int c = 0; c < 10; ++c) Label1[40 + 10 * k + c].SetCaption("");
  Label3[k].SetCaption("");
  Label3[30 + k].SetCaption("");
  Label2[k].SetCaption("");
}

// Formats the row now in StockSolutionRow and does not read the table itself, so the caller must
// have read the wanted row just before. Nine of the ten cells are written; the last cell, both
// marks and Label2 are left as they are.
void QZADX::FillLine(int k, int row) {
  const auto& r = ADCC::G().StockSolutionRow;
  // Only the cold share is stored. The hot share is the rest of 100, so a cold share of 35 shows
  // 65 beside it.
  const int16_t cold = r.I16(11);
  const std::string cells[9] = {Trim(r.Text(53, 20)),
                                Format(r.I16(1), "###0"),
                                Format(r.F32(3), "###0.0##"),
                                Format(r.F32(7), "###0.00##"),
                                Format(cold, "###0"),
                                Format(100 - cold, "###0"),
                                r.Text(21, 20),
                                Format(r.F32(13), "###0.00"),
                                Format(r.F32(17), "###0.00")};
  for (int c = 0; c < 9; ++c) Label1[40 + 10 * k + c].SetCaption(cells[c]);
  (void)row;
}

void QZADX::Label1_Click(int index) {
  // Every Label1 element reports its clicks here, so headings, cells and row numbers are turned
  // away, as are the page labels while the descending view is on.
  if (index < 340 || index > 343 || ViewMode != 0) return;
  const int p = index - 340;
  for (int i = 340; i <= 343; ++i) Label1[i].SetBackColor(0);
  Label1[index].SetBackColor(forms::RGB(0, 0, 255));
  for (int i = 40; i <= 339; ++i) Label1[i].SetCaption("");
  for (int k = 0; k < 30; ++k) {
    // Page label 342 gives p = 2 and so rows 61 to 90. The four pages always cover rows 1 to 120,
    // whatever the table's row count.
    const int row = 30 * p + 1 + k;
    Label1[10 + k].SetCaption(Format(row, "##0"));
    int16_t r = static_cast<int16_t>(row);
    ADCC::StockSolutionTableFile(1, r);
    const auto& s = ADCC::G().StockSolutionRow;
    // A row is shown only if its first three numbers are all above zero; otherwise the line keeps
    // its row number and the rest is blanked. The descending view has no such test and shows every
    // row from 1 up.
    if (s.I16(1) > 0 && s.F32(3) > 0 && s.F32(7) > 0) FillLine(k, row);
    else ClearLine(k);
  }
}

// Works out the row for the top line from the number now shown there, then lists downwards. With
// 100 rows, button 3 shows 100 to 71 and button 2 then shows 70 to 41.
void QZADX::printss(int button) {
  const int rows = Rows();
  int top = static_cast<int>(Val(Label1[10].Caption()));
  if (button == 1) top += 30;
  else if (button == 2) top -= 30;
  else top = rows;
  // The order of the two limits matters for short tables. With 12 rows the top is first raised to
  // 30 and then cut to 12, so the list starts at the last row; the other way round it would start
  // at 30, past the end.
  if (top < 30) top = 30;
  if (top > rows) top = rows;
  for (int k = 0; k < 30; ++k) {
    const int row = top - k;
    // Lines below row 1 lose their number too, so a later click on one of their marks finds row 0
    // and stops.
    if (row < 1) {
      Label1[10 + k].SetCaption("");
      ClearLine(k);
      continue;
    }
    Label1[10 + k].SetCaption(Format(row, "##0"));
    int16_t r = static_cast<int16_t>(row);
    ADCC::StockSolutionTableFile(1, r);
    FillLine(k, row);
  }
}

void QZADX::Command1_Click(int index) {
  if (index == 0) Unload();
  else printss(index);
}

void QZADX::Label3_Click(int i) {
  // A blank mark also turns to "1", and the caption changes before the row is checked, so marks on
  // empty lines toggle as well.
  Label3[i].SetCaption(Label3[i].Caption() == "1" ? "0" : "1");
  const int row = static_cast<int>(Val(Label1[10 + i % 30].Caption()));
  if (row < 1) return;
  // The mark has no field: the row is written back as it is.
  int16_t r = static_cast<int16_t>(row);
  // The row is read again first because the shared buffer may hold another one, usually the last
  // row listed. Nothing is written when the read reports failure.
  if (ADCC::StockSolutionTableFile(1, r)) ADCC::StockSolutionTableFile(2, r);
}
