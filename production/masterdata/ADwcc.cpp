/*
 * Shows the 600 chemical records in 20 pages of 30, edits the selected one, sums its use from the
 * monthly usage log and jogs axes 2 and 3. The click handlers form a chain: a month click builds
 * MonthKey, sums the log into Totals and opens the first page, a page click fills the list and
 * selects its first row, and a row click fills the edit boxes and the daily amounts. Captions
 * carry data between these steps, since handlers read row numbers, years and jog steps back from
 * them. Saving stays disabled until a technician code is entered.
 */
#include "production/masterdata/ADwcc.h"

#include <cmath>

#include "common/fieldwords.h"
#include "common/vbdat.h"
#include "production/ADCC.h"
#include "production/QZQZ.h"
#include "production/masterdata/LIST2.h"
#include "production/masterdata/masterforms.h"
#include "production/prodcodes.h"
#include "production/recipes/screenshare.h"

namespace {

using prodshare::CatalogueCaption;

using text::Format;
using text::Trim;
using text::Val;

const forms::Color kGrey = forms::RGB(128, 128, 128);
const forms::Color kBlue = forms::RGB(0, 0, 255);
const forms::Color kRed = forms::RGB(255, 0, 0);

// Operation 0 returns the number of log rows in n. A failed call counts as 0, so the loops over a
// month's log simply do not run.
int32_t LogCount(const std::string& month) {
  int32_t n = 0;
  int16_t e = 0;
  ADCC::UsageLogFile(0, n, e, month);
  return e ? 0 : n;
}

// The record lands in the shared ADCC::G().ChemicalMasterRow, which the next read replaces, so a
// caller must use or copy it before reading another row.
void ReadMaster(int row) {
  int16_t r = static_cast<int16_t>(row), e = 0;
  ADCC::ChemicalMasterFile(1, r, e, "");
}

// The pairs and numbers the list shows: 0..50000, others as 0.
constexpr int32_t kMostShown = 50000;
// Only the list goes through this. The edit boxes take the record's own number, so an out-of-range
// value shown as 0 in the list is not turned into 0 by a save.
int32_t Shown(int32_t v) { return v < 0 || v > kMostShown ? 0 : v; }
// The write failure the bottom line reports.
constexpr const char* kWriteFailed = "寫入失敗 Write failed";

}  // namespace

ADwcc::ADwcc() : Form("ADwcc") {
  SetCaption("化學品主檔 Chemical master");
  SetControlBox(false);
  const char* fixed[24] = {"代碼 Code", "1 - 8", "1 - 6", "濃度 Conc.", "g/l %", "D/A", "0/1", "用量 Usage",
                           "%",         "D",     "0",     "g",          "年 Year", "月 Month", "日 Day", "0",
                           "kg",        "名稱 Name", "",  "H",          "Z",     "0",          "kg",      "0.0"};
  for (int i = 0; i < 24; ++i) Label1[i].SetCaption(fixed[i]);
  for (int i : {8, 9, 10, 15, 19, 20, 21, 23}) {
    Label1[i].SetBackColor(0);
    Label1[i].SetForeColor(15);
    Label1[i].SetBorderStyle(1);
  }
  for (int r = 0; r < 30; ++r) {
    Label2[r].SetBackColor(kBlue);
    Label2[r].SetForeColor(15);
    Label2[r].SetAlignment(forms::vbRightJustify);
    for (auto* a : {&Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10, &Label15, &Label16, &Label20}) {
      (*a)[r].SetBackColor(7);
      (*a)[r].SetForeColor(0);
    }
  }
  // Twenty pages of 30 rows reach row 600, the same upper bound that print333 and printww apply to
  // Totals.
  for (int i = 0; i < 20; ++i) {
    Label14[i].SetCaption(std::to_string(i + 1));
    Label14[i].SetBackColor(kBlue);
    Label14[i].SetForeColor(15);
    Label14[i].SetAlignment(forms::vbCenter);
  }
  prodshare::StyleMonthHeads(Label11, Label12, Label13);
  for (int i = 0; i < 31; ++i) {
    Label22[i].SetBackColor(0);
    Label22[i].SetForeColor(11);
  }
  // These captions are also the step values: Label21_Click parses the clicked one into JogStep, so
  // each must stay a plain number.
  const char* steps[12] = {"1", "5", "10", "20", "50", "100", "300", "600", "1000", "2000", "5000", "1000"};
  for (int i = 0; i < 12; ++i) {
    Label21[i].SetCaption(steps[i]);
    Label21[i].SetBackColor(kGrey);
    Label21[i].SetForeColor(15);
    Label21[i].SetAlignment(forms::vbCenter);
  }
  for (int i : Text1.Indexes()) Text1[i].SetOvertype(true);
  Text1[5].SetPasswordChar("*");
  Command1[0].SetCaption("END");
  Command1[1].SetCaption("SAVE");
  Command1[3].SetCaption("Print");
  Command1[4].SetCaption("座標 Coordinates");
  Command1[1].SetEnabled(false);
  Command2[1].SetCaption("H +");
  Command2[2].SetCaption("H -");
  Command2[0].SetCaption("Z +");
  Command2[4].SetCaption("Z -");
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  Label12.OnClick([this](int i) { Label12_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Label14.OnClick([this](int i) { Label14_Click(i); });
  Label21.OnClick([this](int i) { Label21_Click(i); });
  // The target is read from the list cell, so a cell that is blank or 0 gives target 0, which
  // RequestAxisMove treats as homing.
  Label16.OnClick([this](int i) {
    int16_t result = 0;
    int32_t target = text::CLng(Val(Label16[i].Caption()));
    QZQZ::RequestAxisMove(result, 2, target);
  });
  Label20.OnClick([this](int i) {
    int16_t result = 0;
    int32_t target = text::CLng(Val(Label20[i].Caption()));
    QZQZ::RequestAxisMove(result, 3, target);
  });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  // The caret starts at the first character, and the key handler below selects one character
  // before each key takes effect, so typing replaces the old text in place.
  Text1.OnGotFocus([this](int i) {
    Text1[i].SetMaxLength(0);
    Text1[i].SetSelStart(0);
  });
  // Return is swallowed and moves on to the next box. The search goes by position in Indexes(), so
  // gaps in the box numbers do not matter. Box 8 ends the chain and passes the focus to SAVE when
  // that is enabled.
  Text1.OnKeyPress([this](int i, int& key) {
    Text1[i].SetSelLength(1);
    if (key != forms::vbKeyReturn) return;
    key = 0;
    if (i == 8) {
      if (Command1[1].Enabled()) Command1[1].SetFocus();
    } else {
      const std::vector<int> order = Text1.Indexes();
      for (size_t k = 0; k + 1 < order.size(); ++k)
        if (order[k] == i) Text1[order[k + 1]].SetFocus();
    }
  });
  // The search starts at position 1, so the up key does nothing in the first box.
  Text1.OnKeyDown([this](int i, int& code, int) {
    if (code != forms::vbKeyUp) return;
    const std::vector<int> order = Text1.Indexes();
    for (size_t k = 1; k < order.size(); ++k)
      if (order[k] == i) Text1[order[k - 1]].SetFocus();
  });
  Layout();
}

void ADwcc::Layout() {
  using namespace forms::lay;
  using records::FullField;
  using records::WidestNumber;
  // The list's cells, the usage totals and the edit's marks are sized from the widest words
  // the records can give them, never from the page shown: 600 rows; the code at its field's
  // full length; the pairs and numbers up to
  // kMostShown; the concentration (at most 100); a chemical's use in a month under 10 t, in
  // grams and kilograms; one-character marks.
  const std::string shown = std::to_string(kMostShown);
  const std::vector<std::string> mark = {"W", "%"};
  std::vector<Node> list = {Text("No."),   Text("代碼 Code"), Text("1-8"), Text("1-6"), Text("濃度"), Text("%g"),
                            Text("DA"),    Text("01"),        Text("H"),   Text("Z"),   Cell(Label1[11]), Cell(Label1[16])};
  // Each pass must add exactly twelve cells in the order of the twelve headings above, because
  // Grid(12, list) places them purely by count. Leaving one out would shift every later row.
  for (int r = 0; r < 30; ++r) {
    list.push_back(Cell(Label2[r]).Chars(3).Says({WidestNumber("##0", false)}));
    list.push_back(Cell(Label3[r]).Chars(12).Says({FullField(20)}));
    list.push_back(Cell(Label4[r]).Chars(2).Says({shown}));
    list.push_back(Cell(Label5[r]).Chars(2).Says({shown}));
    list.push_back(Cell(Label6[r]).Chars(6).Says({WidestNumber("##0.0##", false)}));
    list.push_back(Cell(Label7[r]).Chars(1).Says(mark));
    list.push_back(Cell(Label8[r]).Chars(1).Says(mark));
    list.push_back(Cell(Label9[r]).Chars(1).Says(mark));
    list.push_back(Cell(Label16[r]).Chars(5).Says({shown}));
    list.push_back(Cell(Label20[r]).Chars(5).Says({shown}));
    list.push_back(Cell(Label10[r]).Chars(8).Says({WidestNumber("######0.00", false)}));
    list.push_back(Cell(Label15[r]).Chars(8).Says({WidestNumber("###0.0000", false)}));
  }
  Node edit = Group("編輯 Edit",
                    Grid(4, {Cell(Label1[0]), Cell(Text1[0]).Chars(12), Cell(Label1[17]), Cell(Text1[4]).Chars(14),
                             Cell(Label1[1]), Cell(Text1[1]).Chars(2), Cell(Label1[2]), Cell(Text1[2]).Chars(2),
                             Cell(Label1[3]), Cell(Text1[3]).Chars(6), Text("No."),
                             Cell(Label1[15]).Chars(4).Says({WidestNumber("##0", false)}), Cell(Label1[4]),
                             Cell(Label1[8]).Chars(2).Says(mark), Cell(Label1[5]), Cell(Label1[9]).Chars(2).Says(mark),
                             Cell(Label1[6]), Cell(Label1[10]).Chars(2).Says(mark), Cell(Text1[5]).Chars(11),
                             Cell(Command1[1])}));
  Node jog = Group("手動 Jog", Col({Grid(6, Each(Label21)).Uniform(),
                                   Row({Cell(Label1[19]), Cell(Text1[7]).Chars(6), Cell(Command2[1]), Cell(Command2[2])}),
                                   Row({Cell(Label1[20]), Cell(Text1[8]).Chars(6), Cell(Command2[0]), Cell(Command2[4]),
                                        Cell(Label1[21])})}));
  std::vector<Node> months;
  // Cells 0 to 11 are the month buttons and 12 to 23 their log counts, so the grid of twelve
  // columns puts each count directly under its month.
  for (int i = 0; i < 24; ++i) {
    Node m = Cell(Label12[i]).Chars(i < 12 ? 2 : 4);
    if (i >= 12) m.Says({WidestNumber("####0", false)});   // the month's log, under 100 000 meterings
    months.push_back(m);
  }
  std::vector<Node> days;
  // Day button and amount alternate, so the eight columns hold four days per line.
  for (int i = 0; i < 31; ++i) {
    days.push_back(Cell(Label13[i]).Chars(2));
    days.push_back(Cell(Label22[i]).Chars(6).Says({WidestNumber("###0.0###", false)}));   // the day's use, kg
  }
  Node usage = Group("用量 Usage", Col({Row({Cell(Label1[12]), Row(Each(Label11)).Uniform()}),
                                         Row({Cell(Label1[13]), Grid(12, months)}), Cell(Label1[14]),
                                         Grid(8, days),
                                         Row({Cell(Label1[22]), Cell(Label1[23]).Chars(8).Says({WidestNumber("###0.0##", false)})})}));
  Node right = Col({Group("頁 Pages", Grid(10, Each(Label14)).Uniform()), edit, jog, usage,
                    Row({Cell(Command1[3]), Cell(Command1[4]), Cell(Command1[0]), Cell(Label1[7]),
                         Cell(Label1[18]).Says({"-", kWriteFailed})})});
  SetLayout(Row({Group("化學品 Chemicals", Grid(12, list)), right}));
}

// The order matters: the year must be set before the month click builds MonthKey, and that click
// fills the daily amounts the day click adds up. DayMarks is cleared first because a day click
// toggles, and a mark left from an earlier load could be switched off instead of on.
void ADwcc::Form_Load() {
  CenterOnScreen();
  ChemicalMasterUnlocked = false;
  Command1[1].SetEnabled(false);
  Text1[5].SetText("");
  DayMarks.fill(0);
  // The limit comes from the first two characters of store 44, row 5, and is capped at 6. A blank
  // row gives 0, and then Text1_LostFocus clears any positive number typed in box 2.
  GroupLimit = static_cast<int16_t>(std::min(6.0, QZQZ::StoreNumber(44, 5, 2)));
  const text::DateTime now = text::Now();
  // The last button is the current year and the first lies seven years back: in 2024 they run from
  // 2017 to 2024.
  for (int i = 0; i < 8; ++i) Label11[i].SetCaption(Format(now.year - (7 - i), "###0"));
  Label11_Click(7);
  Label12_Click(now.month - 1);
  Label13_Click(now.day - 1);
  Label21_Click(5);
  pvbvb();
}

void ADwcc::pvbvb() {
  const std::pair<int, int16_t> labels[] = {{0, 2010}, {3, 2053}, {7, 2042}, {17, 2028}, {12, 2043}, {13, 2044}, {14, 2046}};
  for (const auto& [i, rec] : labels) Label1[i].SetCaption(CatalogueCaption(rec, Label1[i].Caption()));
  Command1[0].SetCaption(CatalogueCaption(80, Command1[0].Caption()));
  Command1[1].SetCaption(CatalogueCaption(41, Command1[1].Caption()));
  Command1[4].SetCaption(CatalogueCaption(1064, Command1[4].Caption()));
}

// Sets Year and refreshes the twelve log counts only. MonthKey, the totals and the list stay on
// the former month until a month is clicked.
void ADwcc::Label11_Click(int i) {
  for (int k = 0; k < 8; ++k) Label11[k].SetBackColor(kGrey);
  Label11[i].SetBackColor(kBlue);
  Year = static_cast<int16_t>(Val(Label11[i].Caption()));
  for (int m = 1; m <= 12; ++m) {
    const int32_t n = LogCount(Format(Year, "0000") + Format(m, "00"));
    Label12[m + 11].SetCaption(n > 0 ? Format(n, "####0") : "");
  }
}

// The count cells share this control array, so indexes above 11 are ignored. Totals must be summed
// before the page click, because printww only displays what print333 left there.
void ADwcc::Label12_Click(int i) {
  if (i > 11) return;
  for (int k = 0; k < 12; ++k) Label12[k].SetBackColor(kGrey);
  Label12[i].SetBackColor(kBlue);
  Month = static_cast<int16_t>(Val(Label12[i].Caption()));
  MonthKey = Format(Year, "0000") + Format(Month, "00");
  Label12[i + 12].SetCaption(Format(LogCount(MonthKey), "####0"));
  print333();
  Label14_Click(0);
}

// Sums the month's use per master row in one pass over the log, so that paging through the list
// needs no further log reads. Log rows that cannot be read, have no positive amount or name a
// master row outside 1 to 600 are skipped.
void ADwcc::print333() {
  Totals.fill(0);
  const int32_t n = LogCount(MonthKey);
  for (int32_t j = 1; j <= n; ++j) {
    // The file call takes the row number by reference, so it gets a copy and the loop counter
    // stays untouched.
    int32_t r = j;
    int16_t e = 0;
    ADCC::UsageLogFile(1, r, e, MonthKey);
    if (e) continue;
    const auto& u = ADCC::G().UsageLogRow;
    const int16_t row = u.I16(148);
    if (u.F32(71) <= 0 || row < 1 || row > 600) continue;
    // The amount is scaled by a percentage, and a stored 0 counts as 100. An amount of 250 adds
    // 200 at 80 percent and the full 250 at 0.
    float f = u.F32(140);
    if (f == 0) f = 100;
    Totals[static_cast<size_t>(row)] += f / 100 * u.F32(71);
  }
}

void ADwcc::Label14_Click(int i) {
  for (int k = 0; k < 20; ++k) Label14[k].SetBackColor(kBlue);
  Label14[i].SetBackColor(kRed);
  Page = i;
  // Page index 1 gives rows 31 to 60 and index 19 gives 571 to 600. printww and Label2_Click read
  // the row numbers back from these captions, so they must be set before either is called.
  for (int r = 0; r < 30; ++r) Label2[r].SetCaption(Format(30 * i + 1 + r, "####0"));
  printww();
  Label2_Click(0);
  if (ChemicalMasterUnlocked) Command1[1].SetEnabled(true);
}

void ADwcc::printww() {
  for (int r = 0; r < 30; ++r) {
    const int row = static_cast<int>(Val(Label2[r].Caption()));
    ReadMaster(row);
    const auto& m = ADCC::G().ChemicalMasterRow;
    Label3[r].SetCaption(m.Code());
    Label4[r].SetCaption(Format(Shown(m.I32(21)), "#####0"));
    Label5[r].SetCaption(Format(Shown(m.I32(25)), "#####0"));
    const float c = m.Concentration();
    // A concentration above 100 or below 0.0001, including 0, is listed as 100. The edit box shows
    // the record's own figure.
    Label6[r].SetCaption(Format(c > 100 || c < 0.0001f ? 100 : c, "###0.0##"));
    Label7[r].SetCaption(m.Unit());
    Label8[r].SetCaption(m.Type());
    Label9[r].SetCaption(m.Text(35, 1));
    Label16[r].SetCaption(Format(Shown(m.I32(90)), "#####"));
    Label20[r].SetCaption(Format(Shown(m.I32(94)), "#####"));
    // Row numbers outside 1 to 600 use slot 0, which print333 clears and never adds to, so their
    // usage cells stay blank.
    const float t = Totals[static_cast<size_t>(row >= 1 && row <= 600 ? row : 0)];
    Label10[r].SetCaption(t != 0 ? Format(t, "###0.00") : "");
    Label15[r].SetCaption(t != 0 ? Format(t / 1000, "###0.0000") : "");
  }
}

// Makes list line i the edited record. The row number goes to Label1[15], where saving finds it,
// and RowOnPage remembers the line so that a save can move on to the next one.
void ADwcc::Label2_Click(int i) {
  for (int k = 0; k < 30; ++k) Label2[k].SetBackColor(kBlue);
  Label2[i].SetBackColor(kRed);
  const int row = static_cast<int>(Val(Label2[i].Caption()));
  ReadMaster(row);
  if (row == 0) return;
  // This is a copy because the shared row changes with each read. Saving starts from it, so fields
  // without an edit box keep their values.
  Selected = ADCC::G().ChemicalMasterRow;
  const auto& m = Selected;
  Text1[0].SetText(Trim(m.Code()));
  Text1[1].SetText(Format(m.I32(21), "#####0"));
  Text1[2].SetText(Format(m.I32(25), "#####0"));
  Text1[3].SetText(Format(m.Concentration(), "#0.0###"));
  Text1[4].SetText(Trim(m.Name()));
  Text1[7].SetText(Format(m.I32(90), "#####0"));
  Text1[8].SetText(Format(m.I32(94), "#####0"));
  Label1[8].SetCaption(m.Text(33, 1));
  Label1[9].SetCaption(m.Text(34, 1));
  Label1[10].SetCaption(m.Text(35, 1));
  Label1[15].SetCaption(Format(row, "####0"));
  if (ChemicalMasterUnlocked) Command1[1].SetEnabled(true);
  RowOnPage = i;
  print3131(row);
}

// Splits the month's use of one master row by day, reading the whole log again at each selection.
// The day is the two characters at 83, and anything outside 1 to 31 is skipped. An amount of 500
// at 50 percent adds 250, shown as 0.25 after the division by 1000.
void ADwcc::print3131(int row) {
  std::array<float, 32> d{};
  const int32_t n = LogCount(MonthKey);
  for (int32_t j = 1; j <= n; ++j) {
    int32_t r = j;
    int16_t e = 0;
    ADCC::UsageLogFile(1, r, e, MonthKey);
    if (e) continue;
    const auto& u = ADCC::G().UsageLogRow;
    if (u.I16(148) != row) continue;
    const int day = static_cast<int>(Val(u.Text(83, 2)));
    if (day < 1 || day > 31) continue;
    float f = u.F32(140);
    if (f == 0) f = 100;
    d[static_cast<size_t>(day)] += f / 100 * u.F32(144);
  }
  for (int k = 1; k <= 31; ++k)
    Label22[k - 1].SetCaption(d[static_cast<size_t>(k)] > 0 ? Format(d[static_cast<size_t>(k)] / 1000, "##0.0###") : "");
}

// Toggles the clicked day's mark and totals the range between two marks, both ends included. A
// third day is ignored until one of the two is clicked again. With days 5 and 9 marked the sum
// covers 5 to 9; with only day 5 marked, last stays 0 and the total is 0.
void ADwcc::Label13_Click(int i) {
  for (int k = 0; k < 31; ++k) Label13[k].SetBackColor(kGrey);
  int marked = 0;
  for (int k = 1; k <= 31; ++k) marked += DayMarks[static_cast<size_t>(k)];
  const int day = static_cast<int>(Val(Label13[i].Caption()));
  auto& mark = DayMarks[static_cast<size_t>(day)];
  if (mark) mark = 0;
  else if (marked < 2) mark = 1;
  int first = 0, last = 0;
  for (int k = 1; k <= 31; ++k)
    if (DayMarks[static_cast<size_t>(k)]) {
      Label13[k - 1].SetBackColor(kBlue);
      if (first == 0) first = k;
      else last = k;
    }
  double total = 0;
  if (first > 0 && last > 0)
    for (int k = first; k <= last; ++k) total += Val(Label22[k - 1].Caption());
  Label1[23].SetCaption(Format(total, "###0.0##"));
}

void ADwcc::Command1_Click(int index) {
  if (index == 0) {
    Unload();
  } else if (index == 1) {
    const int row = static_cast<int>(Val(Label1[15].Caption()));
    if (row == 0) return;
    // The edits go into a copy of the selected record, which then replaces the shared row, because
    // operation 2 writes whatever that row holds.
    prodrecords::ChemicalMasterRecord m = Selected;
    m.SetCode(Trim(Text1[0].Text()));
    m.SetI32(21, text::CLng(Val(Text1[1].Text())));
    m.SetI32(25, text::CLng(Val(Text1[2].Text())));
    m.SetI32(90, text::CLng(Val(Text1[7].Text())));
    m.SetI32(94, text::CLng(Val(Text1[8].Text())));
    m.SetConcentration(static_cast<float>(Val(Text1[3].Text())));
    m.SetName(Trim(Text1[4].Text()));
    m.SetText(33, 1, Label1[8].Caption());
    m.SetText(34, 1, Label1[9].Caption());
    m.SetText(35, 1, Label1[10].Caption());
    ADCC::G().ChemicalMasterRow = m;
    int16_t r = static_cast<int16_t>(row), e = 0;
    ADCC::ChemicalMasterFile(2, r, e, "");
    // After a successful write the page and row clicks below enable the button again while the
    // form is unlocked. After a failed one it stays disabled until another row or page is chosen
    // or the code is entered again.
    Command1[1].SetEnabled(false);
    if (e) {
      Label1[18].SetCaption(kWriteFailed);
      return;
    }
    Label1[18].SetCaption("");
    int next = RowOnPage + 1, page = Page;
    if (next > 29) {
      next = 0;
      if (++page > 19) page = 0;
    }
    Label14_Click(page);
    Label2_Click(next);
  } else if (index == 3) {
    // The usage list is modal, so its month has to be handed over before it is shown.
    prodshare::S().UsageMonthKey = MonthKey;
    lundr::UsageList().Show(forms::vbModal);
  } else if (index == 4) {
    // No coordinate screen belongs to this program: the button says so.
    Label1[18].SetCaption("-");
  }
}

// RequestAxisMove writes the clamped target back, so the box shows the position really requested.
// After a refusal the box keeps its old number, and the next jog starts from there. A box of -1
// means nothing is displayed.
void ADwcc::MoveAxis(int16_t axis, int32_t target, int box) {
  int16_t result = 0;
  QZQZ::RequestAxisMove(result, axis, target);
  if (result != -1 && box >= 0) Text1[box].SetText(Format(target, "#####0"));
}

// Buttons 1 and 2 jog axis 2 through box 7, and the others jog axis 3 through box 8. The step is
// added to the number in the box, not to a measured position. With 50 in the box and a step of
// 100, a minus jog gives -50, which becomes 0 and so requests homing.
void ADwcc::Command2_Click(int index) {
  const int box = index == 1 || index == 2 ? 7 : 8;
  const int16_t axis = box == 7 ? 2 : 3;
  const double sign = index == 1 || index == 0 ? 1 : -1;
  double v = std::round(Val(Text1[box].Text()) + sign * JogStep);
  if (v < 0) v = 0;
  MoveAxis(axis, static_cast<int32_t>(v), box);
}

// Cells 8 to 10 only change their captions, which reach the record when it is saved, whereas 19 to
// 21 request movement at once.
void ADwcc::Label1_Click(int index) {
  const std::string c = Trim(Label1[index].Caption());
  switch (index) {
    case 8: Label1[8].SetCaption(c == "%" ? "g" : "%"); break;
    case 9: Label1[9].SetCaption(c == "D" ? "A" : "D"); break;
    // Blank and 1 turn into 0, and 0 turns into 1, so after the first click the cell alternates
    // between the two. Any other character is blanked first.
    case 10: Label1[10].SetCaption(c.empty() || c == "1" ? "0" : c == "0" ? "1" : ""); break;
    case 19: MoveAxis(2, text::CLng(Val(Text1[7].Text())), -1); break;
    case 20: MoveAxis(3, text::CLng(Val(Text1[8].Text())), -1); break;
    case 21:
      MoveAxis(2, 0, -1);
      MoveAxis(3, 0, -1);
      break;
    default: break;
  }
}

// Moves the axis of the row's group to the position stored for its place. Group 2 with place 5
// reads store 55, row 25, and moves axis 5. With seven axes groups 1 to 4 pass the check, with
// four axes only group 1.
void ADwcc::Label4_Click(int r) {
  int g = text::CInt(Val(Label5[r].Caption())), p = text::CInt(Val(Label4[r].Caption()));
  if (g < 0 || g > 6) g = 0;
  if (p < 0 || p > 8) p = 0;
  // Group g moves axis g + 3: only groups whose axis the machine has.
  if (g <= 0 || p <= 0 || g + 3 > QZQZ::Bounds().Axes) return;
  // A store row without digits reads as 0, so the request becomes a homing one.
  const int32_t target = static_cast<int32_t>(QZQZ::StoreNumber(55, static_cast<int16_t>(10 * g + p), 6));
  int16_t result = 0;
  int32_t t = target;
  QZQZ::RequestAxisMove(result, static_cast<int16_t>(g + 3), t);
}

void ADwcc::Label21_Click(int i) {
  for (int k = 0; k < 12; ++k) Label21[k].SetBackColor(kGrey);
  Label21[i].SetBackColor(kBlue);
  JogStep = static_cast<float>(Val(Label21[i].Caption()));
}

// Boxes 1 and 2 accept at most two characters and a value up to 8 or GroupLimit; otherwise the box
// is emptied. With 12 in box 1 the length passes but the value fails. An empty box is accepted and
// is saved as 0.
void ADwcc::Text1_LostFocus(int i) {
  const std::string t = Trim(Text1[i].Text());
  if (i == 1 && !(text::Len(t) < 3 && Val(t) <= 8)) Text1[1].SetText("");
  if (i == 2 && !(text::Len(t) < 3 && Val(t) <= GroupLimit)) Text1[2].SetText("");
  // The unlock lasts until the form is loaded again; a wrong code entered later does not take it
  // back.
  if (i == 5 && prodcodes::IsTechnicianCode(t)) {
    ChemicalMasterUnlocked = true;
    Command1[1].SetEnabled(true);
  }
}
