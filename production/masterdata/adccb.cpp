/*
 * Browses one month's usage log and searches it by code, remarks and day. Picking a year, then a
 * month, sets MonthString, which names the log that is read, and lists its records newest first; a
 * search instead fills a hit file with the numbers of the matching records. ListMode tells the two
 * apart: 0 pages through the log itself, 1 through the hits. Either way printppp labels the pages,
 * Label16_Click puts 32 record numbers into Label2, and print333 reads those captions back to fill
 * the other columns. The search lets events run as it goes, which is how the stop button reaches
 * it.
 */
#include "production/masterdata/adccb.h"

#include <cmath>

#include "common/fieldwords.h"
#include "common/vbdat.h"
#include "production/ADCC.h"
#include "production/masterdata/ADwcc.h"
#include "production/masterdata/LISTS.h"
#include "production/masterdata/masterforms.h"
#include "production/prodcodes.h"
#include "production/recipes/screenshare.h"

namespace {

using prodshare::CatalogueCaption;

using text::Format;
using text::Trim;
using text::Val;

const forms::Color kGrid = forms::RGB(192, 192, 192);
const forms::Color kGrey = forms::RGB(128, 128, 128);
const forms::Color kBlue = forms::RGB(0, 0, 255);
const forms::Color kRed = forms::RGB(255, 0, 0);

// Number of records in the log of a month given as six digits, such as "202403". An error from the
// log call counts as an empty month, so callers need no check of their own.
int32_t LogCount(const std::string& month) {
  int32_t n = 0;
  int16_t e = 0;
  ADCC::UsageLogFile(0, n, e, month);
  return e ? 0 : n;
}

// A key compared with a whole field: cut to the field's width and padded with blanks.
bool FieldIs(const std::string& field, const std::string& key, size_t width) {
  // The whole field has to match, not just its beginning: in a six-character field the key "AB"
  // finds "AB" but not "ABC".
  return field == text::PadRight(key, width);
}

}  // namespace

adccb::adccb() : Form("adccb") {
  SetCaption("用量查詢 Usage search");
  SetControlBox(false);
  for (auto* col : {&Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10, &Label11,
                    &Label14, &Label17, &Label18, &Label19, &Label20, &Label21, &Label22})
    for (int k = 0; k < 32; ++k) {
      (*col)[k].SetBackColor(kGrid);
      (*col)[k].SetForeColor(0);
    }
  for (int k = 0; k < 90; ++k) {
    Label16[k].SetBackColor(0);
    Label16[k].SetForeColor(15);
    Label16[k].SetAlignment(forms::vbRightJustify);
  }
  prodshare::StyleMonthHeads(Label12, Label13, Label15);
  const char* heads[31] = {"代碼 Code", "類 Type", "配方 Amount", "差重 Diff.", "%",         "日 Day",   "註 3",
                           "規定重 Spec.", "計量重 Spec.", "年 Year", "月 Month", "編碼 Code", "分 Min.", "註 1",
                           "時 Hour",   "號 No.",   "註 2",       "濃度 Conc.", "序號 Serial", "註 1",     "註 2",
                           "代碼 Code", "年 Year",  "月 Month",    "日 Day",     "",          "",         "",
                           "檔號 Row",  "0",        "0"};
  for (int i = 0; i <= 30; ++i) Label1[i].SetCaption(heads[i]);
  // Captions set from here on replace those of the table above: number 8 becomes the day heading
  // of the search keys.
  Label1[7].SetCaption("規定重 Spec.");
  Label1[8].SetCaption("日 Day");
  Label1[27].SetCaption("---");
  Label1[27].SetBackColor(0);
  Label1[27].SetForeColor(kGrid);
  Text1[6].SetText("1");
  for (int i = 0; i <= 10; ++i) Text1[i].SetOvertype(true);
  Command1[0].SetCaption("End");
  Command1[1].SetCaption("搜尋 Search");
  Command1[2].SetCaption("用量 Usage");
  Command1[3].SetCaption("清除 Clear");
  Command1[4].SetCaption("列印 Print");
  Command1[5].SetCaption("S");
  Command1[7].SetCaption("---");
  // Search, print and stop start disabled. Search is enabled by picking a day, by clicking a
  // filled code or remark cell, or by leaving one of the boxes 0 to 7; print and stop are enabled
  // by a search.
  for (int i : {1, 4, 5}) Command1[i].SetEnabled(false);

  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label12.OnClick([this](int i) { Label12_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Label15.OnClick([this](int i) { Label15_Click(i); });
  Label16.OnClick([this](int i) { Label16_Click(i); });
  // Clicks on these five columns copy the cell into a search key. The column's address is captured
  // because CellClick tells the columns apart by it.
  for (auto* col : {&Label17, &Label18, &Label19, &Label3, &Label8})
    col->OnClick([this, col](int i) { CellClick(*col, i); });
  // Clicking a key's heading moves the focus to its box; the pairs are heading number and box
  // number.
  Label1.OnClick([this](int i) {
    const std::pair<int, int> to[] = {{11, 0}, {13, 1}, {16, 2}, {21, 3}, {24, 6}, {8, 7}};
    for (const auto& [l, b] : to)
      if (l == i) Text1[b].SetFocus();
  });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnKeyDown([this](int i, int& code, int) {
    if (code == forms::vbKeyUp && i > 0) Text1[i - 1].SetFocus();
  });
  Layout();
}

void adccb::Layout() {
  using namespace forms::lay;
  using records::FullField;
  using records::WidestNumber;
  // Seventeen headings, in the same order as the columns listed in cols below. A column moved in
  // one list has to be moved in the other, or its heading stands over the wrong values.
  std::vector<Node> grid = {Cell(Label1[7]),  Cell(Command1[7]), Cell(Label1[0]),  Cell(Label1[1]),  Cell(Label1[2]),
                            Cell(Label1[3]),  Cell(Label1[4]),   Cell(Label1[5]),  Cell(Label1[14]), Cell(Label1[12]),
                            Cell(Label1[15]), Cell(Label1[17]),  Cell(Label1[18]), Cell(Label1[19]), Cell(Label1[20]),
                            Cell(Label1[6]),  Cell(Label1[28])};
  // A column is sized from the widest words its field can give it, never from the records of
  // the page shown: amounts and values ("###0.0###"), the percentage, the record number, the
  // stamp's day, hour and minute, the integers and the texts (the chemical and recipe codes
  // as wide as the list has room for; longer ones are cut in their cell, whole in its tooltip).
  // The specified weight, the amount and the concentration are never negative, the
  // difference and its percentage are (a metering off by 1000 % or more is no metering). A
  // month's log holds fewer than 100 000 meterings: its record numbers, pages and counts.
  const std::string amount = WidestNumber("###0.0###", false);
  const std::vector<std::string> difference = {WidestNumber("###0.0###")};
  const std::string integer = "88888";
  struct Column {
    forms::ControlArray<forms::Label>* labels;
    int chars;
    std::vector<std::string> words;
  };
  const Column cols[17] = {{&Label21, 5, {amount}},
                           {&Label2, 4, {"-", WidestNumber("####0", false)}},
                           {&Label3, 9, {FullField(12)}},
                           {&Label4, 1, {"W"}},
                           {&Label5, 6, {amount}},
                           {&Label6, 6, difference},
                           {&Label7, 5, {WidestNumber("##0.0#")}},
                           {&Label8, 2, {FullField(2)}},
                           {&Label9, 2, {FullField(2)}},
                           {&Label10, 2, {FullField(2)}},
                           {&Label11, 3, {integer}},
                           {&Label14, 4, {amount}},
                           {&Label17, 11, {FullField(12)}},
                           {&Label18, 6, {FullField(6)}},
                           {&Label19, 6, {FullField(6)}},
                           {&Label20, 6, {FullField(6)}},
                           {&Label22, 3, {integer}}};
  for (int k = 0; k < 32; ++k)
    for (const Column& c : cols) grid.push_back(Cell((*c.labels)[k]).Chars(c.chars).Says(c.words));
  // Label13 holds the months in 0 to 11 and their record counts in 12 to 23, so each month is
  // followed by the element twelve further on.
  std::vector<Node> months;
  for (int i = 0; i < 12; ++i) {
    months.push_back(Cell(Label13[i]).Chars(2));
    months.push_back(Cell(Label13[i + 12]).Chars(4).Says({WidestNumber("####0", false)}));   // the month's records
  }
  std::vector<Node> keys = {Cell(Label1[11]), Cell(Text1[0]).Chars(12), Cell(Label1[13]), Cell(Text1[1]).Chars(6),
                            Cell(Label1[16]), Cell(Text1[2]).Chars(6),  Cell(Label1[21]), Cell(Text1[3]).Chars(12),
                            Cell(Label1[22]), Cell(Text1[4]).Chars(4),  Cell(Label1[23]), Cell(Text1[5]).Chars(3),
                            Cell(Label1[24]), Cell(Text1[6]).Chars(3),  Cell(Label1[8]),  Cell(Text1[7]).Chars(3)};
  // The search's progress ("examined:found"), the month's or the hits' count and the sum.
  const std::string counted = WidestNumber("####0", false);
  Node right = Col({Group("頁 Pages", Grid(9, Each(Label16)).Uniform().Says({"-", WidestNumber("####0", false)})),
                    Group("年 Year", Row({Cell(Label1[9]), Grid(4, Each(Label12)).Uniform()})),
                    // The month heading wraps over the two rows of months beside it.
                    Group("月 Month", Row({Cell(Label1[10]).Wrap(750), Grid(12, months)})),
                    Group("日 Day", Grid(8, Each(Label15)).Uniform()),
                    Group("條件 Keys", Grid(4, keys)),
                    Group("列印 Print", Grid(6, {Cell(Text1[8]).Chars(6), Cell(Text1[9]).Chars(6), Cell(Text1[10]).Chars(8),
                                                 Cell(Label1[29]).Chars(7).Says({counted}),
                                                 Cell(Label1[30]).Chars(7).Says({WidestNumber("#####0")}),
                                                 Cell(Label1[27]).Says({"---", counted + ":" + counted}),
                                                 Cell(Command1[1]), Cell(Command1[5]), Cell(Command1[3]), Cell(Command1[4]),
                                                 Cell(Command1[2]), Cell(Command1[0])}))});
  SetLayout(Row({Group("紀錄 Records", Grid(17, grid)), right}));
}

void adccb::Form_Load() {
  CenterOnScreen(-200);
  // The value -9 keeps Label12_Click from opening January on its own, so only the present month is
  // listed while the form loads.
  ListMode = -9;
  const text::DateTime now = text::Now();
  // The present year is last: in 2024 the eight labels run from 2017 to 2024, which is why label 7
  // is picked next.
  for (int i = 0; i < 8; ++i) Label12[i].SetCaption(Format(now.year - (7 - i), "###0"));
  Label12_Click(7);
  ListMode = 0;
  Label13_Click(now.month - 1);
  // Marks today and enables the search, which the month click just before had disabled. The day it
  // writes into Text1(7) is emptied again on the next line, so the first search is not limited by
  // day.
  Label15_Click(now.day - 1);
  Text1[7].SetText("");
  StopRequest = false;
  pvbvb();
}

void adccb::pvbvb() {
  SetCaption(CatalogueCaption(2041, Caption()));
  const std::pair<int, int16_t> labels[] = {{7, 2047},  {0, 2064},  {1, 2048},  {2, 2011},  {3, 2049},  {5, 2046},
                                            {14, 2050}, {12, 2051}, {15, 2052}, {17, 2053}, {18, 2076}, {19, 2054},
                                            {20, 2055}, {6, 2056},  {28, 2057}, {9, 2043},  {10, 2044}, {11, 2076},
                                            {13, 2054}, {16, 2055}, {21, 2064}, {22, 2045}, {23, 2044}, {24, 2046},
                                            {8, 2046}};
  for (const auto& [i, rec] : labels) Label1[i].SetCaption(CatalogueCaption(rec, Label1[i].Caption()));
  const std::pair<int, int16_t> buttons[] = {{1, 2026}, {2, 2042}, {3, 2016}, {4, 2018}};
  for (const auto& [i, rec] : buttons) Command1[i].SetCaption(CatalogueCaption(rec, Command1[i].Caption()));
}

// Selects a year, refreshes the record counts of its twelve months and then opens January, except
// during loading.
void adccb::Label12_Click(int i) {
  for (int k = 0; k < 8; ++k) Label12[k].SetBackColor(kGrey);
  Label12[i].SetBackColor(kBlue);
  Year = static_cast<int16_t>(Val(Label12[i].Caption()));
  for (int m = 1; m <= 12; ++m) {
    const int32_t n = LogCount(Format(Year, "0000") + Format(m, "00"));
    // The count for month m is in Label13(m + 11): January in 12, December in 23. Months without
    // records stay blank.
    Label13[m + 11].SetCaption(n > 0 ? Format(n, "####0") : "");
  }
  Text1[4].SetText(Format(Year, "###0"));
  if (ListMode != -9) Label13_Click(0);
}

void adccb::Label13_Click(int i) {
  // Elements from 12 up are the record counts, not months.
  if (i > 11) return;
  for (int k = 0; k < 12; ++k) Label13[k].SetBackColor(kGrey);
  Label13[i].SetBackColor(kBlue);
  const std::string word = Trim(Text1[10].Text());
  // The box is emptied before its word is tested, so a word works for one month click and has to
  // be typed again for the next.
  Text1[10].SetText("");
  Month = static_cast<int16_t>(Val(Label13[i].Caption()));
  MonthString = Format(Year, "0000") + Format(Month, "00");
  // An accepted word makes call 5 on the log of the month just picked. This comes before the count
  // is taken, so the count and pages below show the log as that call leaves it.
  if (prodcodes::IsLogDeleteWord(word)) {
    int32_t r = 0;
    int16_t e = 0;
    ADCC::UsageLogFile(5, r, e, MonthString);
  }
  const int32_t n = LogCount(MonthString);
  Label13[i + 12].SetCaption(Format(n, "####0"));
  Text1[5].SetText(Format(Month, "###0"));
  Text1[7].SetText("");
  Label1[29].SetCaption(Format(n, "######0"));
  // Must be set before printppp, which would otherwise number the pages as search hits.
  ListMode = 0;
  printppp(n);
  // Remembered so that Clear can open the same month again.
  SelectedMonthIndex = i;
  Command1[1].SetEnabled(false);
  Label1[27].SetCaption("---");
}

void adccb::Label15_Click(int i) {
  for (int k = 0; k < 31; ++k) Label15[k].SetBackColor(kGrey);
  Label15[i].SetBackColor(kBlue);
  Day = static_cast<int16_t>(Val(Label15[i].Caption()));
  // A click sets only the last day of the range; the first day is in Text1(6). With "1" there,
  // clicking 12 searches days 1 to 12.
  Text1[7].SetText(Format(Day, "###0"));
  Command1[1].SetEnabled(true);
}

// Blanks every column except the record numbers in Label2, and takes the red off the percentage
// column.
void adccb::ClearGrid() {
  for (auto* col : {&Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10, &Label11, &Label14,
                    &Label17, &Label18, &Label19, &Label20, &Label21, &Label22})
    for (int k = 0; k < 32; ++k) (*col)[k].SetCaption("");
  for (int k = 0; k < 32; ++k) Label7[k].SetBackColor(kGrid);
}

// Runs the search over the log of MonthString; any mode but 0 does nothing. The year and month
// boxes are not read.
void adccb::stonnnn(int mode, const std::string&) {
  if (mode != 0) return;
  ClearGrid();
  StopRequest = false;
  ListMode = 1;
  // Stop is available only while the loop runs, and search is disabled for that time so that a
  // second one cannot start inside DoEvents.
  Command1[5].SetEnabled(true);
  Command1[1].SetEnabled(false);
  const std::string keys[4] = {Trim(Text1[0].Text()), Trim(Text1[1].Text()), Trim(Text1[2].Text()), Trim(Text1[3].Text())};
  const int first = static_cast<int>(Val(Text1[6].Text())), last = static_cast<int>(Val(Text1[7].Text()));
  int32_t r0 = 0;
  // Has to come before the loop: hits are added one by one below, and the count taken afterwards
  // is that of the whole hit file.
  ADCC::SearchHitFile(3, r0);
  for (int k = 0; k < 90; ++k) Label16[k].SetCaption("");
  const int32_t n = LogCount(MonthString);
  float sum = 0;
  int32_t examined = 0, found = 0;
  // Going from the last record down makes hit 1 the newest match.
  for (int32_t r = n; r >= 1; --r) {
    int32_t row = r;
    int16_t e = 0;
    ADCC::UsageLogFile(1, row, e, MonthString);
    const auto& u = ADCC::G().UsageLogRow;
    // All conditions must hold together, and a blank key sets none. A record that could not be
    // read is never a hit.
    bool hit = !e;
    hit = hit && (keys[0].empty() || FieldIs(u.Text(89, 30), keys[0], 30));
    hit = hit && (keys[1].empty() || FieldIs(u.Text(119, 6), keys[1], 6));
    hit = hit && (keys[2].empty() || FieldIs(u.Text(125, 6), keys[2], 6));
    hit = hit && (keys[3].empty() || FieldIs(u.Text(1, 20), keys[3], 20));
    // The day range counts only when both ends are above zero; a blank box gives 0 and so switches
    // the limit off. Both ends are included.
    if (hit && first > 0 && last > 0) {
      const int day = static_cast<int>(Val(u.Text(83, 2)));
      hit = day >= first && day <= last;
    }
    if (hit) {
      // Adds up the weight shown in Label21, for hits only.
      sum += u.F32(144);
      auto& h = ADCC::G().SearchHitRow;
      h.SetMonth(MonthString);
      h.SetRow(r);
      int32_t w = 0;
      ADCC::SearchHitFile(2, w);
      ++found;
    }
    // Every 20 records the progress is shown, such as "40:3" for 3 hits among 40 examined, and
    // waiting events are handled. Without DoEvents the stop click could not set StopRequest until
    // the loop had ended.
    if (++examined % 20 == 0) {
      Label1[27].SetCaption(Format(examined, "######0") + ":" + Format(found, "######0"));
      forms::DoEvents();
      // A stop keeps the hits found so far.
      if (StopRequest) break;
    }
  }
  Label1[30].SetCaption(Format(sum, "#####0"));
  Command1[1].SetEnabled(true);
  Command1[5].SetEnabled(false);
  int32_t hits = 0;
  ADCC::SearchHitFile(0, hits);
  if (hits == 0) {
    Label1[27].SetCaption("---");
    return;
  }
  Label1[27].SetCaption(Format(hits, "######0"));
  ListMode = 1;
  printppp(hits);
  Text1[8].SetText("1");
  // The print range is preset to all hits only below 100, so 57 hits give 1 to 57. From 100 on,
  // the upper box keeps what it held.
  if (hits < 100) Text1[9].SetText(Format(hits, "######0"));
  Command1[4].SetEnabled(true);
}

// Labels each page with its first record and opens the first page. A log of 100 records gives 100,
// 68, 36 and 4, since it is shown downwards; 100 hits give 1, 33, 65 and 97. Unused pages show
// "-". The 90 pages reach 2880 entries.
void adccb::printppp(int32_t n) {
  for (int k = 0; k < 90; ++k) {
    const int32_t v = ListMode == 1 ? 1 + 32 * k : n - 32 * k;
    const bool shown = ListMode == 1 ? v <= n : v >= 1;
    Label16[k].SetCaption(shown ? Format(v, "######0") : "-");
  }
  Label16_Click(0);
}

void adccb::Label16_Click(int i) {
  for (int k = 0; k < 90; ++k) Label16[k].SetBackColor(0);
  Label16[i].SetBackColor(kRed);
  // The page's start is read from its caption; "-" gives 0.
  const int32_t s = static_cast<int32_t>(Val(Label16[i].Caption()));
  int32_t h = 0;
  ADCC::SearchHitFile(0, h);
  // An unused page of a hit list leaves the grid as it was. In the month list the same click goes
  // on with numbers below 1 and so empties the grid.
  if (ListMode == 1 && s == 0) return;
  for (int k = 0; k < 32; ++k) {
    int32_t rec = 0;
    if (ListMode == 1) {
      // Hits are numbered upwards and each one is looked up for its log record. With 40 hits the
      // page starting at 33 fills eight lines and shows "-" on the rest.
      int32_t hit = s + k;
      if (hit <= h && ADCC::SearchHitFile(1, hit)) rec = ADCC::G().SearchHitRow.Row();
    } else {
      rec = s - k;
    }
    Label2[k].SetCaption(rec < 1 ? "-" : Format(rec, "####0"));
  }
  print333();
}

// Fills the grid from the record numbers in Label2, so those captions must be set first. The
// records come from the log of MonthString, for a hit list too.
void adccb::print333() {
  for (int k = 0; k < 32; ++k) {
    const int32_t rec = static_cast<int32_t>(Val(Label2[k].Caption()));
    if (rec < 1) {
      for (auto* col : {&Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10, &Label11, &Label14,
                        &Label17, &Label18, &Label19, &Label20, &Label21, &Label22})
        (*col)[k].SetCaption("");
      Label7[k].SetBackColor(kGrid);
      continue;
    }
    int32_t row = rec;
    int16_t e = 0;
    ADCC::UsageLogFile(1, row, e, MonthString);
    const auto& u = ADCC::G().UsageLogRow;
    Label3[k].SetCaption(Trim(u.Text(1, 20)));
    Label6[k].SetCaption(Format(u.F32(75), "###0.0###"));
    const float pct = u.F32(79);
    Label7[k].SetCaption(Format(pct, "###0.0#"));
    // The sign does not matter: -0.45 turns red just as 0.45 does, while 0.25 keeps the grid
    // colour.
    Label7[k].SetBackColor(std::fabs(pct) > 0.3f ? kRed : kGrid);
    Label8[k].SetCaption(Trim(u.Text(83, 2)));
    Label9[k].SetCaption(Trim(u.Text(85, 2)));
    Label10[k].SetCaption(Trim(u.Text(87, 2)));
    Label17[k].SetCaption(Trim(u.Text(89, 30)));
    Label18[k].SetCaption(Trim(u.Text(119, 6)));
    Label19[k].SetCaption(Trim(u.Text(125, 6)));
    Label20[k].SetCaption(Trim(u.Text(131, 6)));
    Label4[k].SetCaption(Trim(u.Text(137, 1)));
    Label11[k].SetCaption(Format(u.I16(138), "###0"));
    Label14[k].SetCaption(Format(u.F32(140), "###0.0###"));
    Label21[k].SetCaption(Format(u.F32(144), "###0.0###"));
    // A number of zero or below is shown as a blank cell.
    const int16_t master = u.I16(148);
    Label22[k].SetCaption(master > 0 ? Format(master, "###0") : "");
    Label5[k].SetCaption(Format(u.F32(150), "###0.0###"));
  }
}

void adccb::Clear() {
  ClearGrid();
  Command1[4].SetEnabled(false);
  Text1[8].SetText("---");
  Text1[9].SetText("---");
  // Text1(6) is emptied as well, so the day limit stays off until a first day is entered again.
  // Boxes 4 and 5 are rewritten by the year and month clicks and are left alone.
  for (int i : {0, 1, 2, 3, 6, 7}) Text1[i].SetText("");
  StopRequest = false;
  for (int k = 0; k < 90; ++k) Label16[k].SetCaption("");
  // Goes last: it returns ListMode to 0, lists the month again and disables the search.
  Label13_Click(SelectedMonthIndex);
}

void adccb::Command1_Click(int index) {
  switch (index) {
    case 0:
      Unload();
      break;
    case 1:
      stonnnn(0, "");
      break;
    case 2:
      lundr::ChemicalMasterEditor().Show();
      break;
    case 3:
      Clear();
      break;
    case 4: {
      auto& range = prodshare::S().HitPrintRange;
      // The range is handed to the hit list through shared state, so it is stored before that form
      // opens. "---" or a blank gives 0, and then nothing is shown; the range must start at 1 or
      // above and not run backwards.
      range = {static_cast<int32_t>(Val(Text1[8].Text())), static_cast<int32_t>(Val(Text1[9].Text()))};
      if (range[1] >= range[0] && range[0] > 0) lundr::HitList().Show(forms::vbModal);
      break;
    }
    case 5:
      // Only raises the flag; the running search sees it after its next DoEvents and keeps the
      // hits found so far.
      StopRequest = true;
      break;
    default:
      break;
  }
}

// Copies the clicked cell into the key box of its column. An empty cell empties the box, but only
// a filled one enables the search.
void adccb::CellClick(forms::ControlArray<forms::Label>& column, int i) {
  const std::string t = Trim(column[i].Caption());
  int box = -1;
  if (&column == &Label17) box = 0;
  else if (&column == &Label18) box = 1;
  else if (&column == &Label19) box = 2;
  else if (&column == &Label3) box = 3;
  // The day column fills the last day of the range and leaves the search button as it is.
  if (&column == &Label8) {
    Text1[7].SetText(t);
    return;
  }
  if (box < 0) return;
  Text1[box].SetText(t);
  if (!t.empty()) Command1[1].SetEnabled(true);
}

void adccb::Text1_GotFocus(int i) {
  // Kept for Text1_LostFocus, which may put it back. One field is enough, since only one box has
  // the focus at a time.
  TextAtFocus = Text1[i].Text();
  Text1[i].SetMaxLength(0);
  Text1[i].SetSelStart(0);
}

void adccb::Text1_KeyPress(int i, int& key) {
  // Selects the character after the cursor, so that the typed one replaces it.
  Text1[i].SetSelLength(1);
  if (key != forms::vbKeyReturn) return;
  // Enter is swallowed and moves on instead: from box 7 to the search button if that is enabled,
  // from box 10 to the print button, otherwise to the next box.
  key = 0;
  if (i == 10) {
    if (Command1[4].Enabled()) Command1[4].SetFocus();
  } else if (i == 7 && Command1[1].Enabled()) {
    Command1[1].SetFocus();
  } else if (i < 10) {
    Text1[i + 1].SetFocus();
  }
}

void adccb::Text1_LostFocus(int i) {
  const std::string t = Trim(Text1[i].Text());
  // A box left blank gets back the text it had on entry, and the year and month boxes always do,
  // because they only mirror the labels clicked. To empty a key, type 0: "AB" deleted comes back,
  // "AB" overwritten by a lone 0 is gone.
  if (t.empty() || i == 4 || i == 5) Text1[i].SetText(TextAtFocus);
  else if (t == "0") Text1[i].SetText("");
  if (i <= 7) Command1[1].SetEnabled(true);
}
