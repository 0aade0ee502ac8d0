/*
 * Runs the recipe entry screen, where a month's recipes are listed, shown, typed, saved, copied,
 * deleted, reset and handed over for metering. Year and month clicks set SelectedMonthString;
 * CLSSS then clears the boxes, lists the month and puts the next free row in Label1(11), which
 * SaveRecipe and HandOver read back. PRINTS fills the boxes from a stored row and keeps it in
 * ShownRecord, while file reads and writes pass through the shared row behind Recipe(). Leaving a
 * box drives lookup, checking and recalculation. Unsaved protects typed lines, and Busy silences
 * the focus handlers while code fills the boxes.
 */
#include "production/recipes/input22.h"

#include <cmath>

#include "common/fieldwords.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "production/ADCC.h"
#include "production/QZQZ.h"
#include "production/masterdata/QZAD3.h"
#include "production/masterdata/QZADX.h"
#include "production/masterdata/masterforms.h"
#include "production/newpp.h"
#include "production/prodcodes.h"
#include "production/prodtables.h"
#include "production/opsdoors.h"
#include "production/recipehandover.h"
#include "production/recipes/AZ123.h"
#include "production/recipes/LISTADD.h"
#include "production/recipes/recipeforms.h"
#include "production/recipes/screenshare.h"

namespace {

using prodshare::CatalogueCaption;

using text::Format;
using text::Trim;
using text::Val;

// Fields of the recipe head: Text1(i) for i = 0..8 (code, notes 1-3, material, fabric weight,
// liquor ratio, total bath, recipe number), position and width in the record.
constexpr int kHeadPos[9] = {1, 31, 37, 43, 49, 79, 89, 95, 105};
// Each position plus its width gives the next position, as in 1 + 30 = 31; the last field ends at
// 116, right before the month text that SaveRecipe writes at 117.
constexpr int kHeadWidth[9] = {30, 6, 6, 6, 30, 10, 6, 10, 12};

// The component fields are stored column by column, 15 entries each, with k counting from 1.
// CodePos(1) is 125 and CodePos(15) is 405, so the codes end at 424 and the amounts begin at 425.
// Changing a width or the number of lines moves every block behind it and makes stored files
// unreadable.
size_t CodePos(int k) { return static_cast<size_t>(125 + 20 * (k - 1)); }
size_t AmountPos(int k) { return static_cast<size_t>(425 + 8 * (k - 1)); }
size_t TargetPos(int k) { return static_cast<size_t>(545 + 9 * (k - 1)); }
size_t ActualPos(int k) { return static_cast<size_t>(680 + 9 * (k - 1)); }
size_t TypePos(int k) { return static_cast<size_t>(815 + (k - 1)); }
size_t UnitPos(int k) { return static_cast<size_t>(830 + (k - 1)); }
size_t ConcentrationPos(int k) { return static_cast<size_t>(845 + 4 * (k - 1)); }

// One row shared with the rest of the program: each successful read replaces its content. Copy it
// before reading another row if the first is still needed, as PRINTS does with ShownRecord.
prodrecords::ProductionRecipeRecord& Recipe() { return newpp::G().RecipeRow; }

// The message line's words (Label1(17)) besides the row a search reaches.
constexpr const char* kNoCode = "未存 Not saved: no recipe code";
constexpr const char* kRowZero = "未存 Not saved: row 0";
constexpr const char* kWriteFailed = "寫入失敗 Write failed";
constexpr const char* kSettingNotSaved = "設定未存 Setting not saved";
constexpr const char* kNoRecipe = "無配方 No recipe";
constexpr const char* kDeleted = "已刪除 Deleted";

// The general number format: as few digits as the value needs.
std::string General(double v) { return Trim(text::StrSingle(static_cast<float>(v))); }

// The file routine returns the number of rows through n. A failing call counts as an empty month,
// so a caller can't tell the two apart.
int32_t Count(const std::string& month) {
  int32_t n = 0;
  int16_t e = 0;
  newpp::RecipeMonthFile(0, n, e, month, "");
  return e ? 0 : n;
}

// Leaves the record in Recipe(). The month is a text such as "202405", or "copy" for the file that
// holds the copy slots.
bool ReadRecipe(const std::string& month, int32_t row) {
  int16_t e = 0;
  newpp::RecipeMonthFile(1, row, e, month, "");
  return e == 0;
}

// Writes whatever Recipe() holds at that moment, so the row must be filled immediately before the
// call.
bool WriteRecipe(const std::string& month, int32_t row) {
  int16_t e = 0;
  newpp::RecipeMonthFile(2, row, e, month, "");
  return e == 0;
}

}  // namespace

// Sets default captions, colours and handlers. The captions are the fallback that pvbvb hands to
// the catalogue lookup, and several of them are also data that the click handlers read back with
// Val.
input22::input22() : Form("input22") {
  SetCaption("配方輸入 Recipe entry");
  SetControlBox(false);
  for (int i = 0; i <= 56; ++i) Text1[i].SetOvertype(true);
  Text1[56].SetPasswordChar("*");
  Label1[0].SetCaption("編碼 Code");
  Label1[1].SetCaption("註 1");
  Label1[2].SetCaption("註 2");
  Label1[3].SetCaption("註 3");
  Label1[4].SetCaption("布重 kg");
  Label1[5].SetCaption("浴比 Ratio");
  Label1[6].SetCaption("總浴量 kg");
  Label1[7].SetCaption("配方號 No.");
  Label1[8].SetCaption("代碼 Chemical");
  Label1[9].SetCaption("配方 Amount");
  Label1[10].SetCaption("計量重 g");
  Label1[11].SetCaption("0");
  Label1[12].SetCaption("材質 Material");
  Label1[13].SetCaption("濃度 %");
  Label1[14].SetCaption("1");
  Label1[15].SetCaption("差異 Deviation");
  Label1[16].SetCaption("stop");
  Label1[17].SetCaption("-");
  Label1[18].SetCaption(" ");
  Label1[19].SetCaption("重置 Reset");
  Label1[20].SetCaption("\\\\  name");
  Label1[21].SetCaption("輸入 Input");
  Label1[22].SetCaption("計量 Metering");
  Label1[23].SetCaption("0");
  Label1[24].SetCaption("auto");
  Label1[25].SetCaption("auto");
  Label1[26].SetCaption("COM");
  Label1[27].SetCaption("母液 Stock");
  Label1[28].SetCaption("CLOSE");
  Label1[29].SetCaption("No.");
  for (int i : {9, 10, 13, 18, 23, 26}) Label1[i].SetBorderStyle(0);
  for (int k = 0; k < 15; ++k) {
    Label4[k].SetCaption(std::to_string(k + 1));
    Label4[k].SetAlignment(forms::vbCenter);
    // Label3 carries two columns: 0 to 14 hold the unit of a line, 15 to 29 its deviation.
    for (auto* l : {&Label2[k], &Label3[k], &Label3[k + 15], &Label9[k], &Label14[k]}) {
      l->SetBorderStyle(1);
      l->SetBackColor(0);
      l->SetForeColor(15);
    }
  }
  for (int i = 0; i < 26; ++i) {
    Label5[i].SetBackColor(0);
    Label5[i].SetForeColor(15);
    Label5[i].SetAlignment(forms::vbRightJustify);
    Label6[i].SetBackColor(1);
    Label6[i].SetForeColor(11);
  }
  for (int i = 0; i < 24; ++i) {
    // The dash evaluates to 0, which is how Label7_Click recognises a hit cell without a row.
    Label7[i].SetCaption("-");
    Label7[i].SetBackColor(0);
    Label7[i].SetForeColor(15);
    Label7[i].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i < 5; ++i) Label8[i].SetCaption(std::to_string(i + 1));
  for (int i = 0; i < 12; ++i) {
    Label11[i].SetCaption(std::to_string(i + 1));
    Label11[i].SetAlignment(forms::vbCenter);
    Label15[i].SetBackColor(8);
    Label15[i].SetForeColor(15);
    Label15[i].SetAlignment(forms::vbRightJustify);
  }
  for (int i = 0; i < 4; ++i) {
    Label10[i].SetBackColor(8);
    Label10[i].SetForeColor(15);
    Label10[i].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i < 28; ++i) {
    // The caption is the slot number itself; Label12_Click reads it back, so it must stay numeric.
    Label12[i].SetCaption(std::to_string(i + 1));
    Label12[i].SetBackColor(0);
    Label12[i].SetForeColor(15);
    Label12[i].SetAlignment(forms::vbCenter);
  }
  Label12[28].SetCaption("copy");
  Label12[29].SetCaption("DEL");
  for (int i : {28, 29}) {
    Label12[i].SetBackColor(0);
    Label12[i].SetForeColor(15);
  }
  // These labels are clicked like buttons, so they get a border and the dark background that the
  // switching code later changes.
  for (int i : {11, 14, 16, 17, 19, 21, 22, 24, 25, 28}) {
    Label1[i].SetBackColor(0);
    Label1[i].SetForeColor(15);
    Label1[i].SetBorderStyle(1);
  }
  Command1[0].SetCaption("END");
  Command1[1].SetCaption("COPY");
  Command1[2].SetCaption("SAVE");
  Command1[3].SetCaption("計量 Metering");
  Command1[4].SetCaption("搜尋 Search");
  Command1[5].SetCaption("+");
  Command1[6].SetCaption("-");
  Command1[7].SetCaption("基本資料 Base data");
  Command1[8].SetCaption("設定 Settings");
  Command1[9].SetCaption("0");
  Command1[11].SetCaption("CLS");
  Command1[12].SetCaption("列印 Print");
  // Stays off until a click on Label1(20) or the switch to input mode enables it.
  Command1[1].SetEnabled(false);

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  Label12.OnClick([this](int i) { Label12_Click(i); });
  Label15.OnClick([this](int i) { Label15_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Layout();
}

// Builds the screen in three columns: list, entry area, and copy slots with months. Each cell
// reserves room for the longest text it can show, so filling a label later doesn't need a new
// layout.
void input22::Layout() {
  using namespace forms::lay;
  using records::FullField;
  using records::WidestNumber;
  // The labels the code fills from records, counts and the list are sized from the widest
  // words they can take, never from the recipe of the moment. A month's file holds fewer than
  // 100 000 recipes: its rows and counts. The list shows recipe codes or chemical codes at
  // their fields' full length.
  const std::string row = WidestNumber("####0", false);
  const std::string code = FullField(30);
  std::vector<Node> list;
  for (int i = 0; i < 26; ++i) {
    // Number and text are added in pairs because the grid has two columns; the order of this list
    // decides which cell stands beside which.
    list.push_back(Cell(Label5[i]).Chars(5).Says({row}));
    list.push_back(Cell(Label6[i]).Chars(14).Says({code}));
  }
  Node left = Group("清單 List",
                    Col({Row({Cell(Label1[26]), Cell(Label1[27]), Cell(Label1[14]).Chars(3).Says({"888"}),
                              Cell(Command1[5]).W(420), Cell(Command1[6]).W(420), Cell(Command1[9]).W(420)}),
                         Cells(Label8), Grid(2, list)}));
  std::vector<Node> hits;
  for (int i = 0; i < 24; ++i) hits.push_back(Cell(Label7[i]).Chars(5).Says({"-", row}));
  // The message line: the row a search has reached, or why a recipe was not saved or handed
  // over.
  const std::vector<std::string> messages = {"-", row, kNoCode, kRowZero, kWriteFailed, kSettingNotSaved, kNoRecipe, kDeleted};
  Node search = Group("搜尋 Search", Col({Row({Cell(Command1[4]), Cell(Label1[16]), Cell(Label1[17]).Chars(5).Says(messages),
                                                Cell(Label1[24])}),
                                           Grid(8, hits).Uniform()}));
  Node commands = Group("操作 Commands",
                        Col({Row({Cell(Command1[3]), Cell(Label1[25]), Cell(Label1[21]), Cell(Label1[22]),
                                  Cell(Label1[19])}),
                             Row({Cell(Label1[11]).Chars(5).Says({row}), Cell(Label1[18]).Chars(8).Says({FullField(8)}),
                                  Cell(Command1[2]), Cell(Command1[11]), Cell(Command1[8]), Cell(Command1[7]),
                                  Cell(Command1[12])})}));
  // Five columns in four rows: labels, boxes, labels, boxes. The first label row and the first box
  // row have four entries each, so a gap fills the fifth place and keeps the later rows aligned.
  Node head = Group("配方 Recipe",
                    Grid(5, {Cell(Label1[0]), Cell(Label1[1]), Cell(Label1[2]), Cell(Label1[3]), Gap(0, 0),
                             Cell(Text1[0]).Chars(14), Cell(Text1[1]).Chars(6), Cell(Text1[2]).Chars(6),
                             Cell(Text1[3]).Chars(6), Gap(0, 0), Cell(Label1[12]), Cell(Label1[4]), Cell(Label1[5]),
                             Cell(Label1[6]), Cell(Label1[7]), Cell(Text1[4]).Chars(14), Cell(Text1[5]).Chars(7),
                             Cell(Text1[6]).Chars(5), Cell(Text1[7]).Chars(7), Cell(Text1[8]).Chars(10)}));
  std::vector<Node> lines = {Text(" "),         Cell(Label1[8]), Cell(Label1[9]),  Text("D/A"),
                             Text("%/g"),       Cell(Label1[10]), Cell(Label1[15]), Cell(Label1[13]),
                             Cell(Label1[29])};
  // A line's type and unit (one character), its deviation (in grams in the general format,
  // seven digits, or in percent), the chemical's concentration (as stored, four characters,
  // or in the general format) and its station.
  const std::vector<std::string> deviation = {"---", "-0.1234567g", WidestNumber("####0.00")};
  const std::vector<std::string> concentration = {FullField(4), "0.1234567"};
  // Each pass adds nine cells in the order of the nine headings above. A new column needs a
  // heading, a cell here and a larger column count in the grid call, or all following cells shift.
  for (int k = 0; k < 15; ++k) {
    lines.push_back(Cell(Label4[k]).Chars(2));
    lines.push_back(Cell(Text1[k + 9]).Chars(12));
    lines.push_back(Cell(Text1[k + 24]).Chars(7));
    lines.push_back(Cell(Label2[k]).Chars(2).Says({"W"}));
    lines.push_back(Cell(Label3[k]).Chars(2).Says({"W", "%"}));
    lines.push_back(Cell(Text1[k + 39]).Chars(8));
    lines.push_back(Cell(Label3[k + 15]).Chars(8).Says(deviation));
    lines.push_back(Cell(Label9[k]).Chars(5).Says(concentration));
    lines.push_back(Cell(Label14[k]).Chars(3).Says({"88"}));
  }
  Node middle = Col({Row({search, commands}), head, Group("配方行 Lines", Grid(9, lines))});
  std::vector<Node> months;
  for (int i = 0; i < 12; ++i) {
    months.push_back(Cell(Label11[i]).Chars(3));
    months.push_back(Cell(Label15[i]).Chars(5).Says({row}));   // the month's recipes
  }
  Node right = Col({Group("複製 Copy slots", Col({Grid(7, Each(Label12, 0, 27)).Uniform(),
                                                  Row({Cell(Label12[28]), Cell(Label12[29])})})),
                    Group("年月 Months", Col({Cells(Label10).Chars(4), Grid(4, months)})),
                    Group("其他電腦 Other PC", Col({Row({Cell(Label1[20]), Cell(Text1[55]).Chars(10)}),
                                                 Row({Cell(Text1[54]).Chars(5), Cell(Label1[23]).Chars(5).Says({row}),
                                                      Cell(Command1[1])})})),
                    Group("結束 End", Row({Cell(Text1[56]).Chars(11), Cell(Label1[28]), Cell(Command1[0])}))});
  SetLayout(Row({left, middle, right}));
}

// --- loading, activation ------------------------------------------------------------------

void input22::Form_Load() {
  // Brings the screen to a neutral state before anything is listed: nothing armed, no mode chosen,
  // no recipe loaded.
  CenterOnScreen();
  SelectedYear = SelectedMonth = 0;
  SelectedMonthString.clear();
  RecipeLoaded = false;
  ShownRow = 0;
  ChemicalListMode = false;
  FocusedBox = -1;
  StopRequest = CopyArmed = DeleteArmed = ResetArmed = false;
  EntryMode = 0;
  GramView = Busy = KeypadOpening = false;
  KeypadBox = 0;
  AutoSearch = AutoMetering = false;
  FirstOpenHit = 0;
  TextBeforeFocus.clear();
  HandOverRefused.clear();
  ShownRecord = prodrecords::ProductionRecipeRecord();
  Text1[55].SetText("");
  Text1[56].SetText("");
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(true);
  Command1[3].SetEnabled(true);
  for (int i : {19, 21, 22, 24, 25}) Label1[i].SetBackColor(0);
  Label12[28].SetBackColor(0);
  Label12[29].SetBackColor(0);
  const text::DateTime now = text::Now();
  // The four labels run from three years back up to this year; in 2024 they read 2021, 2022, 2023
  // and 2024. They must be filled before the click below, which takes the year from the caption.
  for (int i = 0; i < 4; ++i) Label10[i].SetCaption(Format(now.year - (3 - i), "###0"));
  // Choosing the year also selects January, so the current month has to be clicked afterwards.
  Label10_Click(3);
  Label15_Click(now.month - 1);
  pvbvb();
}

// Takes over the keypad's result when the screen becomes active again. KeypadBox holds the box
// index plus one, so 0 means that no keypad entry is waiting.
void input22::Form_Activate() {
  forms::DoEvents();
  KeypadOpening = false;
  if (KeypadBox > 0) {
    const int box = KeypadBox - 1;
    // Cleared before the text is taken over, so that a further activation doesn't enter the same
    // keypad text twice.
    KeypadBox = 0;
    // The box with the focus keeps what it had when it got it.
    const std::string focused = TextBeforeFocus;
    // Text1_LostFocus compares with TextBeforeFocus and restores from it, so it must hold the old
    // text of the keypad's box and not that of the box with the focus.
    TextBeforeFocus = Text1[box].Text();
    Text1[box].SetText(prodshare::S().KeypadText);
    // Runs the same checks and calculations as if the operator had typed the text and left the
    // box.
    Text1_LostFocus(box);
    TextBeforeFocus = focused;
  }
}

// Replaces captions with catalogue texts. Each pair is a control index and a catalogue record, and
// the present caption goes along as the second argument.
void input22::pvbvb() {
  const std::pair<int, int16_t> labels[] = {{0, 2076}, {1, 2003}, {2, 2004}, {3, 2005}, {12, 2019}, {4, 2006},
                                            {5, 2007}, {6, 2008},  {7, 2009}, {8, 2010}, {9, 2011},  {10, 2014},
                                            {13, 2015}, {15, 441}, {16, 83},  {21, 642}, {22, 2027}, {19, 90}};
  for (const auto& [i, rec] : labels) Label1[i].SetCaption(CatalogueCaption(rec, Label1[i].Caption()));
  Label12[29].SetCaption(CatalogueCaption(949, Label12[29].Caption()));
  Label12[28].SetCaption(CatalogueCaption(81, Label12[28].Caption()));
  const std::pair<int, int16_t> buttons[] = {{1, 81}, {3, 2027}, {7, 34}, {8, 2089}, {4, 2026}, {0, 80}, {12, 2018}};
  for (const auto& [i, rec] : buttons) Command1[i].SetCaption(CatalogueCaption(rec, Command1[i].Caption()));
}

// --- years, months, listing ---------------------------------------------------------------

// Typed lines that are not saved go only when the operator agrees: `zh` and `en` name what
// is shown in their place (a row, a month, an empty recipe).
bool input22::MayDropTyped(const std::string& zh, const std::string& en) {
  // Without unsaved lines there is no question. Otherwise the caller must give up its action when
  // the answer is not yes; the flag itself is cleared later, by CLSSS or PRINTS.
  if (!Unsaved) return true;
  return forms::MsgBox("輸入的配方未存,以" + zh + " 取代? The typed recipe is not saved: replace it by " + en + "?",
                       forms::vbYesNo) == forms::vbYes;
}

bool input22::MayDropTypedFor(int32_t row) {
  return MayDropTyped("列 " + Format(row, "0"), "row " + Format(row, "0"));
}

bool input22::MayDropTypedForMonth(int16_t year, int month) {
  const std::string m = Format(year, "0000") + Format(month, "00");
  return MayDropTyped("月份 " + m, "the recipes of month " + m);
}

bool input22::MayDropTypedForEmpty() { return MayDropTyped("空白配方", "an empty recipe"); }

void input22::Label10_Click(int i) {
  // The question names month 1 because choosing a year always continues with January.
  if (!MayDropTypedForMonth(static_cast<int16_t>(Val(Label10[i].Caption())), 1)) return;
  for (int k = 0; k < 4; ++k) Label10[k].SetBackColor(8);
  Label10[i].SetBackColor(9);
  SelectedYear = static_cast<int16_t>(Val(Label10[i].Caption()));
  ShowYearCounts();
  SelectMonth(0);
}

// Counts each month of the year with a call of its own for each month's file, and leaves the label
// blank where nothing is stored.
void input22::ShowYearCounts() {
  for (int m = 1; m <= 12; ++m) {
    const int32_t n = Count(Format(SelectedYear, "0000") + Format(m, "00"));
    Label15[m - 1].SetCaption(n > 0 ? Format(n, "####0") : "");
  }
}

void input22::Label15_Click(int i) {
  if (!MayDropTypedForMonth(SelectedYear, i + 1)) return;
  SelectMonth(i);
}

// Switches month without asking, so callers must have settled unsaved lines first. The month text
// has to be set before CLSSS, which counts and lists by it.
void input22::SelectMonth(int i) {
  for (int k = 0; k < 12; ++k) Label15[k].SetBackColor(8);
  Label15[i].SetBackColor(9);
  SelectedMonth = static_cast<int16_t>(i + 1);
  SelectedMonthString = Format(SelectedYear, "0000") + Format(SelectedMonth, "00");
  CLSSS();
}

// Prepares an empty recipe in the selected month. Boxes 54 to 56 are left alone, so the typed
// technician code and the other computer's name survive.
void input22::CLSSS() {
  Unsaved = false;
  for (int i = 0; i <= 53; ++i) Text1[i].SetText("");
  for (int k = 0; k < 15; ++k) {
    Label2[k].SetCaption("");
    Label3[k].SetCaption("");
    Label3[k + 15].SetCaption("");
    Label9[k].SetCaption("");
    Label14[k].SetCaption("");
  }
  for (int i = 0; i < 26; ++i) {
    Label5[i].SetCaption("");
    Label6[i].SetCaption("");
    Label6[i].SetForeColor(11);
  }
  const int32_t n = Count(SelectedMonthString);
  Label1[23].SetCaption(Format(n, "###0"));
  // The next free row becomes the target of a save: with 37 stored recipes the label shows 38.
  // SaveRecipe and HandOver take the row from this caption.
  Label1[11].SetCaption(Format(n + 1, "###0"));
  // With no recipe loaded, SaveRecipe writes zero actual weights in place of those in ShownRecord.
  RecipeLoaded = false;
  if (SelectedMonth >= 1) Label15[SelectedMonth - 1].SetCaption(Format(n, "###0"));
  openmm();
  ChemicalListMode = false;
  ListRecipes(n);
}

// The number is coloured by field 123, the code by 930 and 124. The deletion mark is tested first,
// so a deleted recipe gets colour 0 even if it was also marked as done.
void input22::ColourListLine(int line, const std::string& c930, const std::string& c124, const std::string& c123) {
  Label5[line].SetForeColor(c123 == "1" ? 11 : 15);
  Label6[line].SetForeColor(c930 == "9" ? 0 : c124 == "1" ? 7 : 11);
}

// Lists downwards from the start row, newest first: a start of 40 fills the 26 lines with rows 40
// to 15. Deleted recipes stay in the list, which is what allows a click to restore them.
void input22::ListRecipes(int32_t start) {
  int line = 0;
  for (int32_t row = start; row >= 1 && line < 26; --row, ++line) {
    // An unreadable row still uses up its line, which stays blank, so line and row number keep a
    // fixed distance.
    if (!ReadRecipe(SelectedMonthString, row)) continue;
    const auto& r = Recipe();
    Label5[line].SetCaption(Format(row, "####0"));
    Label6[line].SetCaption(Trim(r.Code()));
    ColourListLine(line, r.Raw(930, 1), r.Raw(124, 1), r.Raw(123, 1));
  }
}

// Pages the recipe list by 26 rows, counted from the number in the top line, which must be read
// before the lines are cleared. Direction 1 goes to newer rows, any other value to older ones.
void input22::p9222(int direction) {
  const int32_t b = static_cast<int32_t>(Val(SelectedMonth >= 1 ? Label15[SelectedMonth - 1].Caption() : ""));
  const int32_t c = static_cast<int32_t>(Val(Label5[0].Caption()));
  for (int i = 0; i < 26; ++i) {
    Label5[i].SetCaption("");
    Label6[i].SetCaption("");
    Label6[i].SetForeColor(11);
  }
  int32_t h = direction == 1 ? c + 26 : c - 26;
  // Keeps the oldest page full. With 100 recipes, paging back gives tops of 100, 74 and 48; the
  // next would be 22 and is raised to 26, showing rows 26 to 1. The month's count limits the other
  // end.
  if (h < 26) h = 26;
  ListRecipes(std::min(b, h));
}

// --- the chemical list --------------------------------------------------------------------

void input22::ssuu7777() {
  const int start = static_cast<int>(Val(Label1[14].Caption()));
  for (int i = 0; i < 26; ++i) {
    const int row = start + i;
    if (row > 600) continue;
    int16_t r = static_cast<int16_t>(row), e = 0;
    ADCC::ChemicalMasterFile(1, r, e, "");
    Label5[i].SetCaption(Format(row, "##0"));
    Label6[i].SetCaption(Trim(ADCC::G().ChemicalMasterRow.Code()));
    Label6[i].SetForeColor(11);
  }
}

void input22::p9111(int direction) {
  int start = static_cast<int>(Val(Label1[14].Caption())) + (direction == 1 ? 26 : -26);
  if (start < 1) start = 1;
  // The chemical list ends at row 600, and 575 + 25 = 600 makes this the last start that fills all
  // 26 lines.
  if (start > 575) start = 575;
  Label1[14].SetCaption(Format(start, "##0"));
  ssuu7777();
}

void input22::Label8_Click(int k) {
  if (!ChemicalListMode) return;
  // The five labels jump by hundreds: the first starts the list at row 100, the fifth at row 500.
  Label1[14].SetCaption(Format((k + 1) * 100, "##0"));
  ssuu7777();
}

// --- showing and computing -----------------------------------------------------------------

bool input22::RecordDeleted() const { return Recipe().Raw(930, 1) == "9"; }

// Shows a stored row and drops what was typed, so callers ask first through MayDropTyped. Row 0 is
// allowed: it empties the boxes and leaves 0 in Label1(11), which SaveRecipe and HandOver refuse.
void input22::PRINTS(int32_t row) {
  Unsaved = false;
  for (int i = 0; i <= 53; ++i) Text1[i].SetText("");
  for (int k = 0; k < 15; ++k) {
    Label2[k].SetCaption("");
    Label3[k].SetCaption("");
    Label3[k + 15].SetCaption("");
    Label9[k].SetCaption("");
    Label14[k].SetCaption("");
  }
  Label1[11].SetCaption(Format(row, "###0"));
  if (row <= 0) return;
  RecipeLoaded = true;
  ShownRow = row;
  ReadRecipe(SelectedMonthString, row);
  // This copy outlives later reads of the shared row; SaveRecipe takes the actual weights and
  // field 905 from it.
  ShownRecord = Recipe();
  // A deleted recipe leaves the boxes empty, although its row counts as loaded and shown.
  if (RecordDeleted()) return;
  const prodrecords::ProductionRecipeRecord r = ShownRecord;
  for (int i = 0; i <= 8; ++i)
    Text1[i].SetText(Trim(r.Text(static_cast<size_t>(kHeadPos[i]), static_cast<size_t>(kHeadWidth[i]))));
  Label1[18].SetCaption(r.Text(905, 8));
  const auto& a = ADCC::G();
  const auto& settings = prodtables::T().DeliverySettings;
  for (int k = 1; k <= 15; ++k) {
    const std::string code = Trim(r.Text(CodePos(k), 20));
    Text1[k + 8].SetText(code);
    Label14[k - 1].SetCaption("");
    if (!code.empty()) {
      // The station table is searched with the code in capitals and the first match ends the
      // search. Station 0 leaves the cell blank.
      const std::string key = text::UCase(code);
      for (int j = 1; j <= 48; ++j)
        if (a.ChemicalRowCodes[static_cast<size_t>(j)] == key) {
          const int16_t station = a.ChemicalRowStations[static_cast<size_t>(j)];
          if (station != 0) Label14[k - 1].SetCaption(Format(station, "##"));
          break;
        }
    }
    // Done only when no other handler is at work: ValidateLine empties a code that the chemical
    // master doesn't know. The type, unit and concentration it fills in are replaced below by
    // those of the record. While Busy is set, the stored code is shown unchecked.
    if (!Busy) ValidateLine(k + 8);
    Text1[k + 23].SetText(Trim(r.Text(AmountPos(k), 8)));
    const double t = Val(r.Text(TargetPos(k), 9));
    Text1[k + 38].SetText(t > 0 ? Format(t, "####0.0") : "");
    const double act = Val(r.Text(ActualPos(k), 9));
    std::string dev = "---";
    int colour = 15;
    // A deviation needs both weights. A target of 200.0 and an actual of 190.0 give d = 10 and a
    // ratio of 0.05, shown as "5.00" or, in gram view, as "10g". With a target but no actual
    // weight the dashes stay.
    if (t > 0 && act > 0) {
      const double d = t - act;
      const double ratio = d / t;
      dev = GramView ? General(d) + "g" : Format(ratio * 100, "####0.00");
      // Only a shortfall is highlighted, and it must exceed both the absolute limit in settings 8
      // and the relative one in settings 9. An overdose gives a negative d and keeps the normal
      // colour.
      if (d > 0 && d > settings[8] && std::fabs(ratio) > settings[9]) colour = 12;
    } else if (t == 0) {
      // A line without a target keeps its code, so that saving the recipe again keeps it.
      dev = "";
    }
    Label3[k + 14].SetCaption(dev);
    Label3[k + 14].SetForeColor(colour);
    Label2[k - 1].SetCaption(r.Text(TypePos(k), 1));
    Label3[k - 1].SetCaption(r.Text(UnitPos(k), 1));
    Label9[k - 1].SetCaption(r.Text(ConcentrationPos(k), 4));
  }
  // Recalculates the weights once the needed head fields are present. The deviations above were
  // already worked out from the stored targets and are not changed by this.
  if (Val(Text1[5].Text()) > 0 && (Val(Text1[6].Text()) > 0 || Val(Text1[7].Text()) > 0)) printC();
}

// Calculates the weight of each line from its amount, the fabric weight and the total bath. It
// works on the boxes and labels alone, so it serves typed and stored recipes alike; the ratio box
// is not read here.
void input22::printC() {
  const float fabric = static_cast<float>(Val(Text1[5].Text()));
  const float total = static_cast<float>(Val(Text1[7].Text()));
  for (int k = 1; k <= 15; ++k) {
    const std::string code = Trim(Text1[k + 8].Text());
    // A line without a code loses its type, unit and weight, so no leftovers of a removed chemical
    // are saved.
    if (code.empty()) {
      Label2[k - 1].SetCaption("");
      Label3[k - 1].SetCaption("");
      Text1[k + 38].SetText("");
      continue;
    }
    // Type and unit go in as shown and are written back after the call, since the calculation
    // receives them as variables.
    std::string type = Label2[k - 1].Caption(), unit = Label3[k - 1].Caption();
    float concentration = 0, weight = 0;
    int16_t row = 0;
    newpp::ComputeComponentAmount(code, static_cast<float>(Val(Text1[k + 23].Text())), fabric, total, type, unit,
                                  concentration, weight, row);
    Label2[k - 1].SetCaption(type);
    Label3[k - 1].SetCaption(unit);
    Text1[k + 38].SetText(Format(weight, "####0.0"));
  }
}

// Looks up a code box in the chemical master; i must be 9 to 23, because i - 9 selects the line's
// labels. A match fills in type, unit and concentration and keeps the name in the tag. An unknown
// code is erased, and the next printC clears the line's type, unit and weight.
void input22::ValidateLine(int i) {
  int16_t row = 0, e = 0;
  ADCC::ChemicalMasterFile(7, row, e, Trim(Text1[i].Text()));
  if (row > 0) {
    const auto& m = ADCC::G().ChemicalMasterRow;
    Text1[i].SetTag(Trim(m.Name()));
    Label2[i - 9].SetCaption(m.Type());
    Label3[i - 9].SetCaption(m.Unit());
    Label9[i - 9].SetCaption(General(m.Concentration()));
  } else {
    Text1[i].SetText("");
    Text1[i].SetTag("");
  }
}

// --- the boxes ------------------------------------------------------------------------------

void input22::Text1_GotFocus(int i) {
  if (Busy) return;
  TextBeforeFocus = Text1[i].Text();
  Text1[i].SetText("");
  Text1[i].SetMaxLength(0);
  Text1[i].SetSelStart(0);
  // Kept after the box is left: a click in the chemical list uses it to know which code box to
  // fill.
  FocusedBox = static_cast<int16_t>(i);
  // Entering the first code box switches the list from recipes to chemicals, starting at row 1.
  if (i == 9) {
    ChemicalListMode = true;
    Label1[14].SetCaption("1");
    ssuu7777();
  }
}

void input22::Text1_KeyDown(int i, int& code, int) {
  if (code == forms::vbKeyUp && i > 0) Text1[i - 1].SetFocus();
}

void input22::Text1_KeyPress(int i, int& key) {
  // Selecting the character at the cursor makes the typed one replace it.
  Text1[i].SetSelLength(1);
  // Space jumps to the next group instead of the next box: head to codes, codes to amounts,
  // amounts to weights, weights to the save button. Setting the key to 0 keeps the blank out of
  // the text.
  if (key == forms::vbKeySpace) {
    key = 0;
    if (i <= 8) Text1[9].SetFocus();
    else if (i <= 23) Text1[24].SetFocus();
    else if (i <= 38) Text1[39].SetFocus();
    else if (i <= 53) Command1[2].SetFocus();
    else Text1[i > 55 ? 0 : i + 1].SetFocus();
    return;
  }
  if (key == forms::vbKeyReturn) {
    key = 0;
    // Enter moves one box on, and box 56 wraps round to box 0.
    Text1[i > 55 ? 0 : i + 1].SetFocus();
  }
}

// Decides what leaving the code box means: find and show a recipe, or propose a new code if the
// box is empty. With handled set, Text1_LostFocus stops at once, because the box has its final
// text or the screen is gone.
void input22::CodeBoxLeft(const std::string& s, bool& handled) {
  handled = false;
  if (!s.empty() || EntryMode == 21 || KeypadOpening) {
    FirstOpenHit = 0;
    // The automatic search leaves the newest matching recipe that isn't done in FirstOpenHit. In
    // input mode the hits are still listed, but the typed code stays and no recipe is shown.
    if (AutoSearch) {
      std::string t;
      to7to7(t);
    }
    if (Busy || EntryMode == 21) return;
    Busy = true;
    int32_t row = FirstOpenHit;
    // Without an open hit the code is looked up through the month file; a row still at 0 means no
    // match, and PRINTS then empties the screen.
    if (row == 0) {
      int16_t e = 0;
      newpp::RecipeMonthFile(7, row, e, SelectedMonthString, s);
    }
    if (!(row > 0 ? MayDropTypedFor(row) : MayDropTypedForEmpty())) {
      Busy = false;
      return;
    }
    PRINTS(row);
    Busy = false;
    // Automatic metering passes on a recipe that isn't marked as done, unless the box was left
    // because the keypad is opening. HandOver may refuse, so visibility tells whether the screen
    // was closed.
    if (row > 0 && ShownRecord.Raw(124, 1) != "1" && AutoMetering && !KeypadOpening) {
      HandOver();
      handled = !Visible();
    }
    return;
  }
  // An empty code box proposes the next code of the month.
  const int32_t n = Count(SelectedMonthString);
  std::string last;
  if (n > 0 && ReadRecipe(SelectedMonthString, n)) last = Trim(Recipe().Code());
  const std::string proposal = ProposeCode(last, text::Now());
  if (proposal.empty()) return;
  Text1[0].SetText(proposal);
  handled = true;
}

// Continues the numbering of the month's last code. For "202405170012" on the 17th it returns
// "202405170013"; on the 18th of May 2024 it returns "202405180001". An empty result means that no
// proposal can be made.
std::string input22::ProposeCode(const std::string& last, const text::DateTime& today) {
  const std::string date = Format(today.year, "0000") + Format(today.month, "00") + Format(today.day, "00");
  // A month without recipes starts the day's numbering.
  if (last.empty()) return date + "0001";
  const size_t len = text::Len(last);
  const double year = Val(text::Left(last, 4));
  // A code that is too short or doesn't begin with a plausible year follows some other scheme, so
  // it is not continued.
  if (len < 11 || !(year > 2000 && year < 3000)) return "";
  // Characters 7 and 8 are the day. The last four characters are raised as a number, which also
  // suits codes of 11 characters: "20240517012" splits into "2024051" and "7012" and becomes
  // "20240517013".
  if (static_cast<int>(Val(text::Mid(last, 7, 2))) == today.day)
    return text::Left(last, len - 4) + Format(Val(text::Right(last, 4)) + 1, "0000");
  return date + (len == 11 ? "001" : "0001");
}

// Central handler for a box that loses the focus. An empty box gets its old text back, while typed
// text is checked and may start calculations. It is also called directly after keypad entry.
void input22::Text1_LostFocus(int i) {
  if (Busy) return;
  const std::string s = Trim(Text1[i].Text());
  // SaveRecipe switches the button off at its start; leaving a head, code or amount box switches
  // it on again.
  if (i <= 38) Command1[2].SetEnabled(true);
  if (i == 0) {
    bool handled = false;
    CodeBoxLeft(s, handled);
    if (handled) return;
  }
  // The technician code opens the code labels (input and metering mode, the reset); it arms
  // no reset by itself, so that the next list click only shows the row it names.
  if (i == 56 && prodcodes::IsTechnicianCode(s)) return;
  // A typed line counts as unsaved; the code box only in input mode, where a typed code stays
  // (otherwise leaving it shows the recipe found by the code).
  if (i <= 53 && (i > 0 || EntryMode == 21) && !s.empty() && s != Trim(TextBeforeFocus)) Unsaved = true;
  if (i == 55 && prodcodes::IsTechnicianCode(Text1[56].Text())) {
    // A box passed through without typing keeps its name, and that name is stored.
    if (s.empty()) Text1[55].SetText(TextBeforeFocus);
    StoreRow(66, 1, Trim(Text1[55].Text()));
    return;
  }
  if (!s.empty()) {
    // A typed 0 is the way to empty a box, since leaving it blank restores the old text.
    if (s == "0") Text1[i].SetText("");
    if (i == 5 || i == 6) {
      // Fabric weight times ratio gives the total bath: 120 kg at ratio 8 shows "960.0". This
      // replaces a total typed by hand.
      Text1[7].SetText(Format(Val(Text1[6].Text()) * Val(Text1[5].Text()), "####0.0#"));
      if (i == 6) Text1[8].SetFocus();
    }
    // A negative number in the first code box stands for a copy slot: "-5" gives n = 5 and acts
    // like a click on slot 5, whose index is 4.
    if (i == 9 && text::Len(s) <= 3) {
      const double v = Val(text::Left(s, 4));
      const int n = text::CInt(-v);
      if (v < 0 && n >= 1 && n <= 28) {
        Label12_Click(n - 1);
        Text1[24].SetFocus();
        return;
      }
    }
    // The box is read again, not s, because a typed 0 has just emptied it.
    if (i >= 9 && i <= 23 && !Trim(Text1[i].Text()).empty()) ValidateLine(i);
    if (Val(Text1[5].Text()) > 0 && (Val(Text1[6].Text()) > 0 || Val(Text1[7].Text()) > 0)) printC();
    return;
  }
  Text1[i].SetText(TextBeforeFocus);
}

// --- search --------------------------------------------------------------------------------

void input22::to7to7(std::string& searchText) {
  const std::string t = Trim(Text1[0].Text());
  searchText = t;
  if (t.empty()) return;
  files::RecordFile f(newpp::RecipeMonthPath(SelectedMonthString), 932);
  const long n = f.Count();
  StopRequest = false;
  for (int i = 0; i < 24; ++i) {
    Label7[i].SetCaption("-");
    Label7[i].SetForeColor(15);
  }
  FirstOpenHit = 0;
  int hits = 0;
  const size_t len = text::Len(t);
  for (long row = n; row >= 1; --row) {
    prodrecords::ProductionRecipeRecord r;
    if (f.Read(row, r.data()) && r.Raw(930, 1) != "9" && text::Left(r.Code(), len) == t) {
      const bool done = r.Raw(124, 1) == "1";
      Label7[hits].SetCaption(Format(row, "###0"));
      Label7[hits].SetForeColor(done ? 7 : 15);
      // The first open hit is the one with the highest row, as the search runs from the end.
      // CodeBoxLeft shows it.
      if (!done && FirstOpenHit == 0) FirstOpenHit = static_cast<int32_t>(row);
      if (++hits == 24) break;
    }
    if (StopRequest) break;
    Label1[17].SetCaption(Format(static_cast<double>(row), "###0"));
    // Lets clicks through during the search; this is how the stop labels can set StopRequest. It
    // also means that other handlers may run in the middle of this loop.
    forms::DoEvents();
    if (!Visible()) break;  // the screen was closed meanwhile
  }
}

void input22::Label7_Click(int i) {
  const int32_t row = static_cast<int32_t>(Val(Label7[i].Caption()));
  if (row > 0 && MayDropTypedFor(row)) PRINTS(row);
}

// --- saving --------------------------------------------------------------------------------

void input22::SaveRecipe() {
  // Switched off first, so that a second click can't save again before a box has been left.
  Command1[2].SetEnabled(false);
  if (Trim(Text1[0].Text()).empty()) {
    // Nothing to write without a code (a code that was not found clears the screen).
    Label1[17].SetCaption(kNoCode);
    forms::MsgBox("未存: 配方沒有代碼 Not saved: the recipe has no code");
    return;
  }
  const int32_t row = static_cast<int32_t>(Val(Label1[11].Caption()));
  if (row < 1) {
    // Row 0 is what a find without a match shows: nothing is written and the entry stays.
    Label1[17].SetCaption(kRowZero);
    forms::MsgBox("未存: 列 0 Not saved: row 0 names no row of the month");
    return;
  }
  prodrecords::ProductionRecipeRecord r;
  for (int i = 0; i <= 8; ++i)
    r.SetText(static_cast<size_t>(kHeadPos[i]), static_cast<size_t>(kHeadWidth[i]), Trim(Text1[i].Text()));
  r.SetRaw(123, 1, " ");
  // Saving marks the recipe as not done, so the search counts it as open again.
  r.SetRaw(124, 1, "0");
  for (int k = 1; k <= 15; ++k) {
    r.SetText(CodePos(k), 20, Trim(Text1[k + 8].Text()));
    r.SetText(AmountPos(k), 8, Trim(Text1[k + 23].Text()));
    r.SetText(TargetPos(k), 9, Trim(Text1[k + 38].Text()));
    r.SetText(TypePos(k), 1, Trim(Label2[k - 1].Caption()));
    r.SetText(UnitPos(k), 1, Trim(Label3[k - 1].Caption()));
    r.SetText(ConcentrationPos(k), 4, Trim(Label9[k - 1].Caption()));
    // The actual weights have no boxes of their own. They are carried over from the loaded record,
    // or set to zero for a new recipe.
    r.SetRaw(ActualPos(k), 9, RecipeLoaded ? ShownRecord.Raw(ActualPos(k), 9) : "00000.000");
  }
  r.SetRaw(905, 8, RecipeLoaded ? ShownRecord.Raw(905, 8) : "");
  // The record carries its own row number and month: row 42 is stored as "00042", the month as a
  // text such as "202405".
  r.SetRaw(913, 5, Format(row, "00000"));
  r.SetText(117, 6, SelectedMonthString);
  r.SetRaw(918, 12, "");
  r.SetRaw(930, 1, " ");
  Recipe() = r;
  if (!WriteRecipe(SelectedMonthString, row)) {
    Label1[17].SetCaption(kWriteFailed);
    forms::MsgBox("配方無法寫入 The recipe could not be written: " + newpp::RecipeMonthPath(SelectedMonthString));
    return;
  }
  // Clears for the next recipe, resets Unsaved and shows the new entry in the list.
  CLSSS();
}

// A failed write shows up in the message line and nowhere else; the switch or name on the screen
// keeps its new state.
void input22::StoreRow(int16_t store, int16_t row, const std::string& value) {
  if (!QZQZ::PutStoreText(store, row, value)) Label1[17].SetCaption(kSettingNotSaved);
}

// --- the list --------------------------------------------------------------------------------

void input22::Label5_Click(int i) {
  for (int k = 0; k < 26; ++k) Label5[k].SetBackColor(0);
  Label5[i].SetBackColor(9);
  const int32_t row = static_cast<int32_t>(Val(Label5[i].Caption()));
  // A click that shows a stored row in place of typed, unsaved lines asks first.
  const bool shows = row > 0 && !CopyArmed && (DeleteArmed || ResetArmed || !ChemicalListMode);
  if (shows && !MayDropTypedFor(row)) return;
  if (CopyArmed) {
    CopyArmed = false;
    Label12[28].SetBackColor(0);
    if (row > 0 && ReadRecipe(SelectedMonthString, row)) {
      // With copy armed, a list click removes the deletion mark, so a deleted recipe counts as
      // present again.
      Recipe().SetRaw(930, 1, "0");
      WriteRecipe(SelectedMonthString, row);
      Label6[i].SetForeColor(14);
    }
    return;
  }
  // Stops the focus handlers from reacting and lets PRINTS show stored codes without checking
  // them.
  Busy = true;
  forms::Control* focusTo = nullptr;
  if (DeleteArmed) {
    DeleteArmed = false;
    Label12[29].SetBackColor(0);
    if (row > 0 && ReadRecipe(SelectedMonthString, row)) {
      // Deleting only marks the record. The rows behind it keep their numbers, and the content
      // remains available for restoring.
      Recipe().SetRaw(930, 1, "9");
      WriteRecipe(SelectedMonthString, row);
      Label6[i].SetForeColor(0);
      PRINTS(row);
    }
  } else if (ResetArmed) {
    if (row > 0) {
      // PRINTS reads the row into the shared record, which is then changed and written. The write
      // must come before the loop below, whose reads replace the shared record.
      PRINTS(row);
      auto& r = Recipe();
      for (int k = 1; k <= 15; ++k) r.SetRaw(ActualPos(k), 9, "0000.000");
      r.SetRaw(905, 8, "");
      WriteRecipe(SelectedMonthString, row);
      for (int line = 0; line < 26; ++line) {
        const int32_t listed = static_cast<int32_t>(Val(Label5[line].Caption()));
        if (listed < 1 || !ReadRecipe(SelectedMonthString, listed)) continue;
        const auto& l = Recipe();
        ColourListLine(line, l.Raw(930, 1), l.Raw(124, 1), l.Raw(123, 1));
      }
    }
    ResetArmed = false;
    Label1[19].SetBackColor(0);
    // Shown once more because the loop has read other rows and the first display still had the old
    // weights.
    if (row > 0) PRINTS(row);
  } else if (ChemicalListMode) {
    if (FocusedBox >= 9 && FocusedBox <= 23) {
      Text1[FocusedBox].SetText(Trim(Label6[i].Caption()));
      if (!Trim(Text1[FocusedBox].Text()).empty()) Unsaved = true;
      if (!Trim(Text1[FocusedBox].Text()).empty()) ValidateLine(FocusedBox);
      if (Val(Text1[5].Text()) > 0 && (Val(Text1[6].Text()) > 0 || Val(Text1[7].Text()) > 0)) printC();
      // The focus goes on to the next code box, so successive clicks fill successive lines. After
      // the last line it stays.
      if (FocusedBox < 23) focusTo = &Text1[FocusedBox + 1];
    }
  } else if (row > 0) {
    PRINTS(row);
  }
  // Must be off before the focus moves, or Text1_GotFocus would return early and not note the new
  // box.
  Busy = false;
  // The focus moves once the click is handled, as the window system would do it.
  if (focusTo) focusTo->SetFocus();
}

void input22::Label4_Click(int i) {
  // Empties just the code; the line's type, unit and weight follow at the next printC.
  if (ChemicalListMode) Text1[i + 9].SetText("");
}

// --- copy slots ------------------------------------------------------------------------------

void input22::Label12_Click(int i) {
  if (i == 28) {
    CopyArmed = !CopyArmed;
    Label12[28].SetBackColor(CopyArmed ? 12 : 0);
    return;
  }
  if (i == 29) {
    DeleteArmed = !DeleteArmed;
    Label12[29].SetBackColor(DeleteArmed ? 12 : 0);
    return;
  }
  for (int k = 0; k < 28; ++k) Label12[k].SetBackColor(0);
  Label12[i].SetBackColor(9);
  const int32_t n = static_cast<int32_t>(Val(Label12[i].Caption()));
  pscopyss(CopyArmed ? 2 : 1, n);
  // Copy applies to a single slot click, so the next click loads again.
  CopyArmed = false;
  Label12[28].SetBackColor(0);
}

// Mode 1 loads slot n into the boxes, mode 2 stores the boxes in it. Slots are rows of the "copy"
// file and share the recipe record's layout.
void input22::pscopyss(int mode, int32_t n) {
  if (mode == 1 && n >= 1) {
    if (!ReadRecipe("copy", n)) return;
    const prodrecords::ProductionRecipeRecord r = Recipe();
    // Starts at 1 so that the code box keeps its text: a slot supplies the content, not the code.
    for (int i = 1; i <= 8; ++i)
      Text1[i].SetText(Trim(r.Text(static_cast<size_t>(kHeadPos[i]), static_cast<size_t>(kHeadWidth[i]))));
    Label1[18].SetCaption(r.Text(905, 8));
    for (int k = 1; k <= 15; ++k) {
      Text1[k + 8].SetText(Trim(r.Text(CodePos(k), 20)));
      Text1[k + 23].SetText(Trim(r.Text(AmountPos(k), 8)));
      Text1[k + 38].SetText(Trim(r.Text(TargetPos(k), 9)));
      Label3[k + 14].SetCaption("-");
      Label2[k - 1].SetCaption(r.Text(TypePos(k), 1));
      Label3[k - 1].SetCaption(r.Text(UnitPos(k), 1));
      Label9[k - 1].SetCaption(r.Text(ConcentrationPos(k), 4));
    }
  } else if (mode == 2 && n > 0) {
    auto& r = Recipe();
    // The slot is stored without a code, matching the load, which doesn't read one.
    r.SetRaw(1, 30, "");
    for (int i = 1; i <= 8; ++i)
      r.SetText(static_cast<size_t>(kHeadPos[i]), static_cast<size_t>(kHeadWidth[i]), Trim(Text1[i].Text()));
    for (int k = 1; k <= 15; ++k) {
      r.SetText(CodePos(k), 20, Trim(Text1[k + 8].Text()));
      r.SetText(AmountPos(k), 8, Trim(Text1[k + 23].Text()));
      r.SetText(TargetPos(k), 9, Trim(Text1[k + 38].Text()));
      r.SetText(TypePos(k), 1, Trim(Label2[k - 1].Caption()));
      r.SetText(UnitPos(k), 1, Trim(Label3[k - 1].Caption()));
      r.SetText(ConcentrationPos(k), 4, Trim(Label9[k - 1].Caption()));
      // Measured weights belong to the original batch and are not taken into the slot.
      r.SetRaw(ActualPos(k), 9, "00000.000");
    }
    r.SetRaw(905, 8, "");
    r.SetRaw(918, 12, "");
    if (!WriteRecipe("copy", n)) Label1[17].SetCaption(kWriteFailed);
  }
}

// --- hand-over, buttons, labels ----------------------------------------------------------------

void input22::HandOver() {
  // After a clear this is the count plus one, so an empty screen is refused: with 37 recipes, row
  // 38 lies beyond the end.
  const int32_t row = static_cast<int32_t>(Val(Label1[11].Caption()));
  HandOverRefused.clear();
  // Only a stored recipe that is not deleted goes to the main screen.
  if (row < 1) HandOverRefused = kNoRecipe;
  else if (row > Count(SelectedMonthString) || !ReadRecipe(SelectedMonthString, row)) HandOverRefused = kNoRecipe;
  else if (RecordDeleted()) HandOverRefused = kDeleted;
  if (!HandOverRefused.empty()) {
    Label1[17].SetCaption(HandOverRefused);
    return;
  }
  // Row and month are passed on, not the boxes, so the stored version of the recipe is what
  // counts.
  recipehandover::HandOver(row, SelectedMonthString);
  // Closes the screen; CodeBoxLeft notices this through Visible().
  Unload();
}

void input22::Command1_Click(int index) {
  switch (index) {
    case 0:
      // Leaving by this button withdraws the hand-over before the screen closes.
      recipehandover::Cancel();
      Unload();
      break;
    case 1:
      COPYSSS();
      break;
    case 2:
      SaveRecipe();
      break;
    case 3:
      HandOver();
      break;
    case 4: {
      std::string t;
      to7to7(t);
      break;
    }
    case 5:
    case 6:
      // The same two buttons page whichever list is showing.
      if (ChemicalListMode) p9111(index == 5 ? 1 : 0);
      else p9222(index == 5 ? 1 : 0);
      break;
    case 7:
      lundr::StationChemicals().Show();
      break;
    case 8:
      // Minimised only when the configuration screen is there to restore it.
      if (opsdoors::D().MachineSetup) SetWindowState(1);
      opsdoors::ShowMachineSetup();
      break;
    case 9:
    case 11:
      // In the chemical list, button 9 returns to the first row. In the recipe list it acts like
      // the clear button, after a question if lines are unsaved.
      if (index == 9 && ChemicalListMode) {
        Label1[14].SetCaption("1");
        ssuu7777();
      } else if (MayDropTypedForEmpty()) {
        CLSSS();
      }
      break;
    case 12:
      lundr::RecipeSheet().Show();
      break;
    default:
      break;
  }
}

void input22::Label1_Click(int index) {
  // Read once for all cases: the reset and both mode switches do nothing without the technician
  // code in box 56.
  const bool code = prodcodes::IsTechnicianCode(Text1[56].Text());
  switch (index) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 12: {
      // Maps a label to its head box: label 4 belongs to box 5, label 12 to box 4. The -1 entries
      // are indexes that this case doesn't receive.
      static const int box[13] = {0, 1, 2, 3, 5, 6, 7, 8, -1, -1, -1, -1, 4};
      const int b = box[index];
      // Must be set before the focus moves, because leaving the code box would otherwise propose a
      // code or start automatic metering. Form_Activate resets it and collects the text.
      KeypadOpening = true;
      KeypadBox = static_cast<int16_t>(b + 1);
      prodshare::S().KeypadText = Trim(Text1[b].Text());
      Text1[b + 1].SetFocus();
      lundr::Keypad().Show(forms::vbModal);
      break;
    }
    case 8:
      ChemicalListMode = true;
      Label1[14].SetCaption("1");
      ssuu7777();
      break;
    case 11:
      // The label fills the code box only for someone who has already typed the code: it
      // gives nobody the code.
      if (code) Text1[56].SetText(prodcodes::TechnicianCode());
      break;
    case 14:
      if (ChemicalListMode) {
        Label1[14].SetCaption("1");
        ssuu7777();
      } else if (MayDropTypedForEmpty()) {
        CLSSS();
      }
      break;
    case 15:
      // The deviations are redrawn by reading the recipe again, which would lose typed lines,
      // hence the question.
      if (ShownRow > 0 && MayDropTypedFor(ShownRow)) {
        GramView = !GramView;
        PRINTS(ShownRow);
      }
      break;
    case 16:
    case 17:
      StopRequest = true;
      break;
    case 19:
      if (code) {
        ResetArmed = !ResetArmed;
        Label1[19].SetBackColor(ResetArmed ? 12 : 0);
      }
      break;
    case 20:
      Command1[1].SetEnabled(true);
      break;
    case 21:
      // Input mode: codes typed in the first box are kept and not looked up.
      if (code) {
        StoreRow(66, 2, "21");
        Command1[2].SetEnabled(true);
        Command1[1].SetEnabled(true);
        Label1[21].SetBackColor(9);
        Label1[22].SetBackColor(0);
        EntryMode = 21;
      }
      break;
    case 22:
      // Metering mode: saving and copying are switched off here, and leaving the code box looks
      // the recipe up again.
      if (code) {
        StoreRow(66, 2, "22");
        Command1[1].SetEnabled(false);
        Command1[2].SetEnabled(false);
        Command1[3].SetEnabled(true);
        Label1[21].SetBackColor(0);
        Label1[22].SetBackColor(9);
        EntryMode = 22;
      }
      break;
    case 24:
      AutoSearch = !AutoSearch;
      StoreRow(44, 51, AutoSearch ? "1" : "0");
      Label1[24].SetBackColor(AutoSearch ? 9 : 0);
      break;
    case 25:
      AutoMetering = !AutoMetering;
      StoreRow(44, 52, AutoMetering ? "1" : "0");
      Label1[25].SetBackColor(AutoMetering ? 9 : 0);
      break;
    case 27:
      // The stock-solution table, for a look at what was prepared.
      lundr::StockTable().Show();
      break;
    case 28:
      prodtables::T().OutputResetRequest = 9;
      break;
    default:
      break;
  }
}
