/*
 * Runs the form that browses, searches, edits and saves a library of colour recipes kept by year.
 * LibraryYear picks the year, and CurrentLibraryRecord is the shared buffer: library and search
 * calls fill it, SAVEPP(1, ...) shows it in the boxes, and SAVEPP(0, ...) fills it from the boxes
 * and writes it. Label1[20] carries state too, since its caption is the record number the next
 * save writes. Search results are fetched by rank through LibrarySearchList, and print2 shows them
 * as a page or one at a time. Dye lookups share CurrentDyeMaster, so a successful one replaces the
 * dye found before it.
 */
#include "hub/ADPPE.h"


#include "common/vbdat.h"
#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/fieldwords.h"
#include "hub/okc.h"
#include "platform/files/files.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

namespace {

// Gives "" when the store call fails, so a caption without a record goes blank and the form
// carries on.
std::string TextRecord(int n) {
  int16_t mode = 1, rec = static_cast<int16_t>(n), set = 0;
  if (!vbdat::TextStoreFile(mode, rec, set)) return "";
  return vbdat::G().TextStoreResult;
}

// Recipe lines count from 1 to 15: codes sit in the odd boxes 13 to 41, amounts in the even boxes
// 14 to 42. Text1_LostFocus holds the inverse of this formula, so the two must change together.
int CodeBox(int line) { return 11 + 2 * line; }
int AmountBox(int line) { return 12 + 2 * line; }

// Finds a dye by code (any case); true with the record in CurrentDyeMaster.
bool FindDye(const std::string& code) {
  // Starts at 0 so that a call which returns true without setting a number still counts as not
  // found.
  int16_t number = 0;
  std::string key = code;
  return adppdat::DyeMasterFile(5, number, key) && number > 0;
}

// Reads CurrentDyeMaster, so it must follow a successful FindDye. A unit other than "%" is shown
// as g/l.
std::string UnitLabel() { return text::Trim(adppdat::G().CurrentDyeMaster.Unit()) == "%" ? "%" : "g/l"; }

}  // namespace

std::string ADPPE::InstalledDeletionWord() {
  return files::ConfigValue("hollck.txt", "LibraryDeleteWord", "zorzor");
}

ADPPE::ADPPE() : Form("ADPPE") {
  SetCaption("色庫資料");
  // The caption comes from the text store on activation; without a record there the design title stays.
  SetDefaultTitle("色庫資料");
  SetSize(15360, 11400);
  for (int i = 0; i <= 51; ++i) Text1[i].SetOvertype(true);
  Text1[48].SetPasswordChar("*");
  for (int k = 0; k < 15; ++k) Label2[k].SetCaption(std::to_string(k + 1));
  for (int i = 0; i <= 15; ++i) Label10[i].SetCaption(std::to_string(i + 1));
  Label1[23].SetCaption("~ 30");
  // The position in this list is the button's number and its case in Command1_Click. pvbvb later
  // replaces captions 0 to 5 from the text store; 6 to 9 keep these.
  static const char* const caps[] = {"End", "修護", "SAVE", "搜尋", "清除", "Print", "save",
                                     " c:\\roroza\\formsync.exe   ( AD9999.TXT)", "Del", "List - 2"};
  for (int i = 0; i <= 9; ++i) Command1[i].SetCaption(caps[i]);
  DeletionWord = InstalledDeletionWord();
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  // Clicks on a year or on its count pass true, which allows the year to be deleted; Form_Activate
  // passes false.
  Label5.OnClick([this](int i) { YearRow_Click(i, true); });
  Label6.OnClick([this](int i) { YearRow_Click(i, true); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

// Top to bottom: the record's fields (boxes 0-3, 4-11, then the additional text and the
// remark, each box beside its caption); the fifteen recipe lines with the result pages and the
// buttons below them, the result list, the year list, and beside them the library path above
// the hand-offs (there rather than at the foot, so that the window in its frame keeps to the
// height of a 900 pixel screen); at the foot the cost, stamp, print range, record number and
// result count beside the recent record numbers with the number box.
void ADPPE::Layout() {
  using namespace forms::lay;
  for (auto* a : {&Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label10, &Label11})
    a->ForEach([](int, forms::Label& l) { l.SetAlignment(forms::vbCenter); });
  // Caption and box numbers agree up to 6 and then differ: caption 12 belongs to box 7, caption 17
  // to box 12.
  auto field = [&](int label, int box, int chars) { return std::vector<Node>{Cell(Label1[label]), Cell(Text1[box]).Chars(chars)}; };
  Node record = Col({
      Row(Join({field(0, 0, 30), field(1, 1, 30), field(2, 2, 32), field(3, 3, 20)})),
      Row(Join({field(4, 4, 16), field(5, 5, 10), field(6, 6, 6), field(12, 7, 6), field(13, 8, 2), field(14, 9, 3),
                field(15, 10, 4), field(16, 11, 4)})),
      Row(Join({field(23, 51, 30), field(17, 12, 60)})),
  });
  // The grid is five cells wide, so the two gaps fill the header above the unit and kind columns;
  // without them each recipe line would shift.
  std::vector<Node> recipe = {Text("#"), Cell(Label1[7]), Cell(Label1[8]), Gap(0, 0), Gap(0, 0)};
  for (int k = 1; k <= 15; ++k) {
    recipe.push_back(Cell(Label2[k - 1]).Chars(2));
    recipe.push_back(Cell(Text1[CodeBox(k)]).Chars(20));
    recipe.push_back(Cell(Text1[AmountBox(k)]).Sample("88888.8888"));
    recipe.push_back(Cell(Label3[k - 1]).Samples({"%", "g/l", "G/L"}));
    recipe.push_back(Cell(Label4[k - 1]).Samples({"D", "A"}));
  }
  // A result page's rows change with every search and page: code and material at the
  // library record's full 30 bytes, in letters or in double-byte characters.
  std::vector<Node> results = {Text("#"), Cell(Label1[9]), Cell(Label1[10])};
  for (int r = 0; r <= 19; ++r) {
    results.push_back(Cell(Label7[r]).Says({"320"}));
    results.push_back(Cell(Label8[r]).Says({hub::fieldwords::kJobCode, hub::fieldwords::kJobCodeWide}));
    results.push_back(Cell(Label9[r]).Says({hub::fieldwords::kMaterial, hub::fieldwords::kMaterialWide}));
  }
  std::vector<Node> years = {Cell(Label1[11]), Text("筆數")};
  for (int i = 0; i <= 19; ++i) {
    years.push_back(Cell(Label5[i]).Sample("0000"));
    years.push_back(Cell(Label6[i]).Sample("8888888"));
  }
  std::vector<Node> buttons;
  for (int i : {4, 1, 2, 3, 0}) buttons.push_back(Cell(Command1[i]));
  SetLayout(Col({
      Group("色庫資料 Colour record", record),
      Row({Col({Group("配方 Recipe lines 1-15", Grid(5, recipe)),
                Row({Group("頁 Result pages", Grid(4, Each(Label10)).Chars(2).Uniform()), Group("按鈕 Buttons", Grid(3, buttons))})}),
           Group("搜尋結果 Search results", Grid(3, results)), Group("年度 Years", Grid(2, years)),
           Col({Group("路徑 Library path", Col({Cell(Text1[48]).Chars(10), Cell(Label1[18]), Cell(Text1[47]).Chars(40)})),
                Group("交付 Hand-offs", Col({Row({Cell(Command1[8]), Cell(Text1[49]).Chars(7), Cell(Text1[50]).Chars(7),
                                                  Cell(Command1[6]), Cell(Label1[22]).Says({"888888", "---"})}),
                                             Cell(Command1[7]), Cell(Command1[9])}))})}),
      Row({Group("成本, 日期, 列印, 筆號 Cost, date, print range, record number, results",
                 Row({Cell(Label1[24]).Says({"888888.00"}), Cell(Text1[43]).Sample("2026\\12\\31 23:59"), Cell(Command1[5]),
                      Cell(Text1[45]).Chars(7), Cell(Text1[46]).Chars(7), Cell(Label1[20]).Says({"8888888"}),
                      Cell(Label1[19]).Says({"8888888", "~~~"})})),
           Group("最近筆號 Recent records",
                 // The record number box beside its caption: above it, the window would be too
                 // high for a title bar above it on a 900 pixel screen.
                 Row({Cell(Label1[21]), Cell(Text1[44]).Chars(7), Grid(13, Each(Label11)).Says({"888888", "-88"}).Uniform()}))}),
  }));
}

// The count comes back through the argument that carries a record number in other modes. It starts
// at 0, which is the answer if the call leaves it alone.
int32_t ADPPE::YearCount(int16_t year) {
  int16_t mode = 0, err = 0;
  int32_t count = 0;
  adppdat::ColourLibraryFile(mode, count, year, err);
  return count;
}

// Label11[25] shows top and the labels before it count down. With top = 10, label 15 shows 0 and
// label 0 shows -15; Label11_Click ignores such numbers.
void ADPPE::ShowRecentFrom(int32_t top) {
  for (int i = 25; i >= 0; --i) Label11[i].SetCaption(std::to_string(top - (25 - i)));
}

void ADPPE::pvbvb() {
  SetCaption(TextRecord(121));
  // Records 122 to 134 go to these labels in order, so the gap in the numbering matters: record
  // 129 belongs to label 12, not 7.
  static const int captionLabels[] = {0, 1, 2, 3, 4, 5, 6, 12, 13, 14, 15, 16, 17};
  for (int k = 0; k < 13; ++k) Label1[captionLabels[k]].SetCaption(TextRecord(122 + k));
  Label1[7].SetCaption(TextRecord(135));
  Label1[8].SetCaption(TextRecord(136));
  Label1[9].SetCaption(TextRecord(137));
  Label1[10].SetCaption(TextRecord(138));
  Label1[11].SetCaption(TextRecord(139));
  Label1[21].SetCaption(TextRecord(140));
  Label1[18].SetCaption(TextRecord(141));
  static const int buttons[] = {5, 4, 1, 2, 3, 0};   // records 142 .. 147
  for (int k = 0; k < 6; ++k) Command1[buttons[k]].SetCaption(TextRecord(142 + k));
}

void ADPPE::Form_Load() {
  SetLeft((forms::ScreenWidth() - Width()) / 2);
  SetTop((forms::ScreenHeight() - Height()) / 2 - 100);
  // Path setting 3 holds the library path; Text1_LostFocus writes the same record back when the
  // path is changed.
  int16_t rec = 3;
  adppdat::PathSettingsFile(1, rec);
  adppdat::G().LibraryPath = text::Trim(adppdat::G().CurrentPathSetting.Text40());
  Text1[47].SetText(adppdat::G().LibraryPath);
}

void ADPPE::Form_Activate() {
  // The opening steps run once per opening: coming back from the form's own dialogs (the
  // confirmation, the library print) keeps what the operator has on the form.
  if (activated_) return;
  activated_ = true;
  Label1[22].SetCaption(text::Format(YearCount(9999), "#####0"));
  pvbvb();
  LibraryYear = static_cast<int16_t>(text::Now().year);
  int32_t count = YearCount(LibraryYear);
  Label1[20].SetCaption(text::Format(count + 1, "#####0"));
  ShowRecentFrom(count);
  // The last row is the current year and the first lies 19 years back: 2024 gives 2005 to 2024.
  for (int i = 19; i >= 0; --i) {
    int16_t y = static_cast<int16_t>(LibraryYear - (19 - i));
    Label5[i].SetCaption(text::Format(y, "0000"));
    Label6[i].SetCaption(text::Format(YearCount(y), "######0"));
  }
  // Needs the year captions set above, because it reads the year from the row. It also clears the
  // boxes, so PRINTS1 must come after it or the job's recipe would be wiped.
  YearRow_Click(19, false);
  PRINTS1();
  Label1_Click(0);
  Text1[4].SetFocus();
}

// Sets unit and kind from the dye master. An empty or unknown code leaves the labels of the line
// as they are.
void ADPPE::LookUpLine(int line) {
  std::string c = text::Trim(Text1[CodeBox(line)].Text());
  if (c.empty() || !FindDye(c)) return;
  Label3[line - 1].SetCaption(UnitLabel());
  Label4[line - 1].SetCaption(adppdat::G().CurrentDyeMaster.Kind());
}

void ADPPE::PRINTS1() {
  const records::JobRecord& job = adppdat::G().CurrentJob;
  Text1[0].SetText(text::Trim(job.JobCode()));
  Text1[1].SetText(text::Trim(job.Material()));
  Text1[3].SetText(hollck::G().TechnicianName);
  std::string st = job.SaveStamp();
  // Cuts the stamp by position, counting from 1: "20240305" becomes "2024/03/05".
  Text1[43].SetText(text::Mid(st, 1, 4) + "/" + text::Mid(st, 5, 2) + "/" + text::Mid(st, 7, 2));
  for (int k = 1; k <= 15; ++k) {
    std::string c = text::Trim(job.ComponentCode(k));
    float amount = static_cast<float>(text::Val(job.Amount(k)));
    Text1[CodeBox(k)].SetText(c);
    Text1[AmountBox(k)].SetText("");
    Label3[k - 1].SetCaption("");
    Label4[k - 1].SetCaption("");
    // The amount appears only for a line that has both a code and a positive amount; unit and kind
    // then come from the dye master, not from the job.
    if (amount > 0 && !c.empty()) {
      Text1[AmountBox(k)].SetText(text::Format(amount, "#####0.0###"));
      LookUpLine(k);
    }
  }
  float total = 0;
  code(total);
  Label1[24].SetCaption(text::Format(total, "####0.00"));
}

// Sums the cost of the lines on the form, with unit and price taken from the dye master rather
// than the labels. An amount of 2 in % at price 300 gives 2 / 100 * 300 = 6; 20 in g/l at price 50
// gives 20 / 1000 * 50 = 1; the total is 7.
void ADPPE::code(float& total) {
  double sum = 0;
  for (int k = 1; k <= 15; ++k) {
    std::string c = text::Trim(Text1[CodeBox(k)].Text());
    double amount = text::Val(Text1[AmountBox(k)].Text());
    // Written as !(amount > 0) so that a value that is not a number is skipped as well as zero and
    // negatives. Lines with an unknown dye add nothing.
    if (c.empty() || !(amount > 0) || !FindDye(c)) continue;
    const records::DyeMasterRecord& m = adppdat::G().CurrentDyeMaster;
    double part = text::Trim(m.Unit()) == "%" ? amount / 100.0 : amount / 1000.0;
    sum += part * text::Val(m.Price());
  }
  total = static_cast<float>(sum);
}

// With s = 1 it shows a record: number record of the given year, or for 0 whatever
// CurrentLibraryRecord already holds. Otherwise it saves the form, ignoring record and year in
// favour of Label1[20] and LibraryYear, and returns true only once the record is written.
bool ADPPE::SAVEPP(int16_t s, int32_t record, int16_t year) {
  adppdat::State& st = adppdat::G();
  records::RecipeSheetRecord& r = st.CurrentLibraryRecord;
  if (s == 1) {
    if (record > 0) {
      int16_t mode = 1, err = 0;
      adppdat::ColourLibraryFile(mode, record, year, err);
      // From here a save goes back to this record instead of adding a new one.
      Label1[20].SetCaption(text::Format(record, "######0"));
    }
    for (int b = 0; b <= 12; ++b) Text1[b].SetText(text::Trim(r.Field(kFieldOfBox[b])));
    Text1[51].SetText(text::Trim(r.Field(26)));
    for (int k = 1; k <= 15; ++k) {
      Text1[CodeBox(k)].SetText(text::Trim(r.ComponentCode(k)));
      Text1[AmountBox(k)].SetText("");
      float amount = static_cast<float>(text::Val(r.Amount(k)));
      // The line labels follow the record shown, so that saving it again writes its own units.
      Label3[k - 1].SetCaption("");
      Label4[k - 1].SetCaption("");
      if (amount > 0) {
        Text1[AmountBox(k)].SetText(text::Format(amount, "#0.0###"));
        Label3[k - 1].SetCaption(text::Trim(r.Unit(k)));
        Label4[k - 1].SetCaption(text::Trim(r.Kind(k)));
      }
    }
    Text1[43].SetText(r.Year() + "\\" + r.Month() + "\\" + r.Day() + " " + r.Hour() + ":" + r.Minute());
    float total = 0;
    code(total);
    Label1[24].SetCaption(text::Format(total, "####0.00"));
    return true;
  }

  std::string c = text::Trim(Text1[0].Text());
  if (c.empty()) return false;
  const std::string& path = st.LibraryPath;
  // The check for an existing code is skipped when the library path begins with two backslashes,
  // the form of a network path.
  if (path.empty() || path.rfind("\\\\", 0) != 0) {
    // Reset first, so that a match left by an earlier search is not taken for one of this code.
    st.FirstMatchRecord = -9;
    int32_t n = 0;
    std::string key = c;
    adppdat::FindLibraryKey(1, key, n, LibraryYear);
    if (st.FirstMatchRecord > 0) {
      hollck::Globals& hg = hollck::G();
      hg.OkcMessage = TextRecord(148);
      // Preset to a refusal: unless the dialog changes the choice to 1, nothing is saved.
      hg.OkcChoice = 2;
      okc box;
      box.Show(forms::vbModal);
      if (hg.OkcChoice != 1) return false;
    }
  }
  // A recipe without a single valid line is not saved. The fill also has to precede the stamp, as
  // both go into the same shared record.
  if (FillRecordFromForm() == 0) return false;
  text::DateTime now = text::Now();
  r.SetStamp(now.year, now.month, now.day, now.hour, now.minute);
  r.SetCrLf();
  int32_t rec = text::CLng(text::Val(Label1[20].Caption()));
  // Counted before the write, because afterwards a new record would be included and no longer look
  // new.
  int32_t count = YearCount(LibraryYear);
  int16_t mode = 2, err = 0;
  int32_t wr = rec;
  adppdat::ColourLibraryFile(mode, wr, LibraryYear, err);
  bool failed = err != 0 || rec <= 0;
  Label1[18].SetBackColor(failed ? 12 : 9);
  if (failed) return false;
  // Search keys are added for new records only. With 40 records, saving as 41 adds three keys,
  // while saving over 12 adds none. Families 1, 2 and 3 take boxes 0, 1 and 3, the same pairing
  // the search uses.
  if (count < rec) {
    std::string k1 = text::Trim(Text1[0].Text()), k2 = text::Trim(Text1[1].Text()), k3 = text::Trim(Text1[3].Text());
    adppdat::AddLibraryKey(1, k1, rec, LibraryYear);
    adppdat::AddLibraryKey(2, k2, rec, LibraryYear);
    adppdat::AddLibraryKey(3, k3, rec, LibraryYear);
  }
  // Counts again after the write so that Label1[20] offers the next free number and the following
  // save appends.
  int16_t m0 = 0;
  err = 0;
  int32_t n = 0;
  adppdat::ColourLibraryFile(m0, n, LibraryYear, err);
  Label1[20].SetBackColor(err != 0 ? 12 : 0);
  Label1[20].SetCaption(text::Format(n + 1, "#####0"));
  ShowRecentFrom(n);
  return true;
}

// Copies the boxes into CurrentLibraryRecord without writing it, and returns how many lines have
// both a code and a positive amount.
int ADPPE::FillRecordFromForm() {
  records::RecipeSheetRecord& r = adppdat::G().CurrentLibraryRecord;
  for (int b = 0; b <= 11; ++b) r.SetField(kFieldOfBox[b], text::Trim(Text1[b].Text()));
  r.SetField(26, text::Trim(Text1[51].Text()));
  r.SetField(27, "");
  r.SetField(28, text::Trim(Text1[12].Text()));
  int valid = 0;
  for (int k = 1; k <= 15; ++k) {
    std::string c = text::Trim(Text1[CodeBox(k)].Text());
    double v = text::Val(Text1[AmountBox(k)].Text());
    r.SetComponentCode(k, c);
    // Stored at fixed width, so 2.5 becomes "0002.50000". This happens before the amount is zeroed
    // for a missing code: such a line keeps its amount but is not counted and gets no unit or
    // kind.
    r.SetAmount(k, text::Format(v, "0000.00000"));
    if (c.empty()) v = 0;
    if (v > 0) {
      // Taken from the labels, which hold either the dye master's values or those of the record
      // last shown.
      r.SetUnit(k, text::Trim(Label3[k - 1].Caption()));
      r.SetKind(k, text::Trim(Label4[k - 1].Caption()));
      ++valid;
    } else {
      r.SetUnit(k, "");
      r.SetKind(k, "");
    }
  }
  return valid;
}

// Selects the year of row i, clears the form and offers that year's next number. A click by the
// operator with the deletion word in box 48 first deletes the year's library.
void ADPPE::YearRow_Click(int i, bool byOperator) {
  for (int k = 0; k <= 19; ++k) {
    Label5[k].SetBackColor(k == i ? 9 : 0);
    Label6[k].SetBackColor(k == i ? 9 : 0);
  }
  LibraryYear = static_cast<int16_t>(text::CInt(text::Val(Label5[i].Caption())));
  std::string word = text::Trim(Text1[48].Text());
  // An empty word must be ruled out, or it would match an empty box and every click on a year
  // would delete it. The upper-case form is accepted because Text1_KeyPress turns typed letters
  // into capitals.
  if (byOperator && !DeletionWord.empty() && (word == DeletionWord || word == text::UCase(DeletionWord))) {
    int16_t mode = 4, err = 0;
    int32_t rec = 0;
    adppdat::ColourLibraryFile(mode, rec, LibraryYear, err);
    Label6[i].SetCaption("0");
    // One word deletes one year: a further click needs the word typed again.
    Text1[48].SetText("");
  }
  // Runs after LibraryYear is set, since clearing counts the records of that year.
  Command1_Click(4);
  int32_t count = YearCount(LibraryYear);
  Label1[20].SetCaption(text::Format(count + 1, "#####0"));
  ShowRecentFrom(count);
}

void ADPPE::Label11_Click(int i) {
  int32_t n = text::CLng(text::Val(Label11[i].Caption()));
  if (n > 0) SAVEPP(1, n, LibraryYear);
}

// Chooses the search key by its caption: 0, 1 and 3 become families 1, 2 and 3. Other captions do
// nothing.
void ADPPE::Label1_Click(int i) {
  if (i != 0 && i != 1 && i != 3) return;
  SearchFamily = static_cast<int16_t>(i == 0 ? 1 : i == 1 ? 2 : 3);
  for (int k : {0, 1, 3}) Label1[k].SetBackColor(k == i ? 9 : 8);
}

void ADPPE::Label10_Click(int i) {
  for (int k = 0; k <= 15; ++k) Label10[k].SetBackColor(k == i ? 9 : 0);
  // Ranks run on across pages: i = 1 shows 21 to 40, and the last page ends at 15 * 20 + 20 = 320.
  // They must be set before print2(0), which reads them back from the captions.
  for (int r = 0; r <= 19; ++r) Label7[r].SetCaption(std::to_string(i * 20 + r + 1));
  print2(0);
  Label7_Click(0);
}

void ADPPE::Label7_Click(int i) {
  for (int k = 0; k <= 19; ++k) Label7[k].SetBackColor(k == i ? 9 : 0);
  print2(static_cast<int16_t>(text::CInt(text::Val(Label7[i].Caption()))));
}

// For n above 0 it shows the result of that rank in the boxes; for 0 it fills the twenty rows of
// the page from the ranks in Label7.
void ADPPE::print2(int16_t n) {
  if (n > 0) {
    // Emptied first, so that a rank with no result leaves no earlier recipe standing.
    for (int b = 0; b <= 43; ++b) Text1[b].SetText("");
    int16_t idx = n;
    // An index of -9 marks a rank without a result. Otherwise the record is already in
    // CurrentLibraryRecord, so 0 shows it without another read.
    if (adppdat::LibrarySearchList(idx, LibraryYear) && idx != -9) SAVEPP(1, 0, LibraryYear);
    return;
  }
  // Counts down so that row 1 is read last and, if it has a result, is the record shown after the
  // loop.
  for (int r = 20; r >= 1; --r) {
    Label8[r - 1].SetCaption("");
    Label9[r - 1].SetCaption("");
    int16_t idx = text::CInt(text::Val(Label7[r - 1].Caption()));
    if (idx < 1) continue;
    if (adppdat::LibrarySearchList(idx, LibraryYear) && idx != -9) {
      Label8[r - 1].SetCaption(text::Trim(adppdat::G().CurrentLibraryRecord.Code()));
      Label9[r - 1].SetCaption(text::Trim(adppdat::G().CurrentLibraryRecord.Material()));
    }
  }
  SAVEPP(1, 0, LibraryYear);
}

void ADPPE::Command1_Click(int i) {
  adppdat::State& st = adppdat::G();
  switch (i) {
    case 0:
      Unload();
      break;
    case 1: {
      int16_t del = -1;
      adppdat::LibrarySearchList(del, LibraryYear);
      Label1[19].SetCaption("~~~");
      // In mode 3 the record argument carries the key family, here 1 and then 2.
      for (int32_t fam : {1, 2}) {
        int16_t mode = 3, err = 0;
        int32_t f = fam;
        adppdat::ColourLibraryFile(mode, f, LibraryYear, err);
      }
      print2(0);
      break;
    }
    case 2:
      // The boxes are emptied for the next colour only when this one was written.
      if (SAVEPP(0, 0, LibraryYear))
        for (int b = 0; b <= 42; ++b) Text1[b].SetText("");
      break;
    case 3: {
      int16_t del = -1;
      adppdat::LibrarySearchList(del, LibraryYear);
      Label1[19].SetCaption("~~~");
      if (SearchFamily < 1) break;
      int box = SearchFamily == 1 ? 0 : SearchFamily == 2 ? 1 : 3;
      // Read before the results are shown, because print2 empties the search boxes.
      SearchText = text::Trim(Text1[box].Text());
      // DoEvents below lets waiting clicks run; with these buttons disabled, none of them can
      // start a second search, a repair or a save in the middle of this one.
      for (int b : {1, 2, 3}) Command1[b].SetEnabled(false);
      st.FirstMatchRecord = 0;
      int32_t count = 0;
      std::string key = SearchText;
      adppdat::FindLibraryKey(SearchFamily, key, count, LibraryYear);
      Label1[19].SetCaption(text::Format(count, "######0"));
      forms::DoEvents();
      for (int b : {1, 2, 3}) Command1[b].SetEnabled(true);
      Label10_Click(0);
      break;
    }
    case 4: {
      int32_t count = YearCount(LibraryYear);
      Label1[20].SetCaption(text::Format(count + 1, "#####0"));
      records::RecipeSheetRecord& r = st.CurrentLibraryRecord;
      // Blanks the record in memory only; SAVEPP(1, 0, ...) then shows it, which empties the
      // recipe. The stored library is untouched.
      for (int f : {1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 15}) r.SetField(f, "");
      for (int k = 1; k <= 15; ++k) {
        r.SetComponentCode(k, "");
        r.SetAmount(k, "");
        r.SetUnit(k, "");
        r.SetKind(k, "");
      }
      SAVEPP(1, 0, LibraryYear);
      break;
    }
    case 5: PrintRange(); break;
    case 6: CopyRange(); break;
    case 7: StartRecipeUpdate(); break;
    case 8: DeleteHandOff(); break;
    case 9: HandToSheetPrinter(); break;
    default: break;
  }
}

// Empties the box for fresh typing and keeps the old text in PreviousText, which Text1_LostFocus
// puts back if nothing was typed.
void ADPPE::Text1_GotFocus(int i) {
  forms::TextBox& b = Text1[i];
  b.SetMaxLength(0);
  b.SetSelStart(0);
  PreviousText = text::Trim(b.Text());
  b.SetText("");
}

void ADPPE::Text1_KeyDown(int i, int& c, int) {
  if (c != forms::vbKeyUp || i == 0) return;
  // Follows the screen order backwards: box 51 lies between 11 and 12, so 12 goes to 51 and 51 to
  // 11.
  int to = i == 51 ? 11 : i == 12 ? 51 : i - 1;
  Text1[to].SetFocus();
}

void ADPPE::Text1_KeyPress(int i, int& key) {
  if (key == forms::vbKeyReturn) {
    // Clearing the key swallows Return, so the box does not receive it as well.
    key = 0;
    if (i == 11) Text1[51].SetFocus();
    else if (i == 51) Text1[12].SetFocus();
    else if (i >= 43 && i <= 48) Command1[2].SetFocus();
    else if (i == 50) Command1[6].SetFocus();
    else if (i < 51) Text1[i + 1].SetFocus();
    return;
  }
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
}

void ADPPE::Text1_LostFocus(int i) {
  forms::TextBox& b = Text1[i];
  if (b.Text().empty()) b.SetText(PreviousText);
  if (i >= 13 && i <= 41 && i % 2 == 1) {
    // Turns the code box back into its line: 13 gives 1, 41 gives 15.
    LookUpLine((i - 11) / 2);
  } else if (i == 47) {
    // A new path is stored, and used from then on, only if box 48 holds a matching operator code;
    // otherwise the setting stays as it was.
    if (hollck::OperatorCodeMatches(text::Trim(Text1[48].Text()), OperatorPassword)) {
      std::string p = text::Trim(Text1[47].Text());
      adppdat::G().CurrentPathSetting.SetText40(p);
      int16_t rec = 3;
      adppdat::PathSettingsFile(2, rec);
      adppdat::G().LibraryPath = p;
    }
  } else if (i == 44) {
    int32_t n = text::CLng(text::Val(Text1[44].Text()));
    int32_t count = YearCount(LibraryYear);
    if (n > 0 && n <= count) {
      SAVEPP(1, n, LibraryYear);
      // The list ends just before the record shown: for n = 30 it runs from 4 to 29.
      ShowRecentFrom(n - 1);
      Command1[3].SetFocus();
    } else {
      Text1[44].SetText("");
    }
  }
}
