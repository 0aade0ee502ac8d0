/*
 * Edits the 108 hole numbers of config store 88 and passes some of them to the pipe map. Text1[r]
 * stands for store row r, twelve rows to a column: 1-72 are the six drain destinations, 73-84
 * drain, 85-96 stir and 97-108 wash, while Text1[0] takes the code. Loading fills the boxes from
 * the store, Save writes them and reads them back, and the end button copies the stored drain,
 * stir and wash rows into the shared tables before it unloads. Save and cls start disabled until
 * the code is accepted.
 */
#include "production/qz1166.h"

#include <memory>
#include <vector>

#include "platform/text/text.h"
#include "production/DRAW3.h"
#include "production/QZQZ.h"
#include "production/prodsetup.h"
#include "production/prodtables.h"
#include "production/prodwords.h"

namespace {
std::unique_ptr<qz1166> g_form;
constexpr int16_t kStore = 88;
const std::vector<int>& Suggestions(int column) {
  static const std::vector<int> kColumns[10] = {
      {},
      {5, 2, 18, 15, 27, 28, 40, 41, 3, 16, 4, 17},
      {148, 161, 145, 158, 146, 159, 147, 160, 131, 132, 118, 119},
      {10, 23, 11, 24, 12, 25, 9, 22, 38, 39, 51, 52},
      {153, 166, 154, 167, 155, 168, 152, 165, 142, 143, 129, 130},
      {},
      {},
      {14, 19, 21, 26, 144, 149, 151, 156},
      {1, 6, 8, 13, 157, 162, 164, 169, 7, 163},
      {7, 20, 33, 46, 163, 150, 137, 124},
  };
  // Entry 0 is empty and serves both "no column chosen yet" and a number out of range.
  return kColumns[column >= 1 && column <= 9 ? column : 0];
}
}  // namespace

namespace lundr {
qz1166& WashSettings() {
  if (!g_form) g_form = std::make_unique<qz1166>();
  return *g_form;
}
void Openqz1166() { WashSettings().Show(); }
bool WashSettingsMade() { return g_form != nullptr; }
void ResetWashSettings() { g_form.reset(); }
}  // namespace lundr

qz1166::qz1166() : Form("qz1166") {
  SetCaption("清洗 攪拌 排液 Wash, stir and drain");
  Command1[0].SetCaption("end");
  Command1[1].SetCaption("save");
  Command1[2].SetCaption("cls");
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(false);
  Text1[0].SetPasswordChar("*");
  static const char* const kColumns[] = {"1", "2", "3", "4", "5", "6", "排液", "攪拌", "清洗"};
  for (int i = 0; i <= 20; ++i) {
    // Labels 0-8 are the column headings; 9-20 are the twelve places for suggestions, with a dash
    // for an empty one.
    Label1[i].SetCaption(i <= 8 ? kColumns[i] : "-");
    Label1[i].SetBackColor(0);
    Label1[i].SetForeColor(15);
    Label1[i].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i <= 83; ++i) {
    // Seven sets of twelve row numbers: label 13 is the second of its set and shows 2.
    Label2[i].SetCaption(std::to_string(i % 12 + 1));
    Label2[i].SetAlignment(forms::vbRightJustify);
  }
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  prodsetup::OvertypeBoxes(Text1, [this](int i) {
    // Enter runs from the code box through the destinations to box 72 and then back to the code
    // box. From box 73 on it goes to Save, or stays where it is while Save is disabled.
    if (i <= 71)
      Text1[i + 1].SetFocus();
    else if (i == 72)
      Text1[0].SetFocus();
    else if (Command1[1].Enabled())
      Command1[1].SetFocus();
  });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });

  using namespace forms::lay;
  std::vector<Node> cells = {Gap(10, 10), Cell(Label1[0]), Cell(Label1[1]), Gap(10, 10), Cell(Label1[2]), Cell(Label1[3]),
                             Gap(10, 10), Cell(Label1[4]), Cell(Label1[5]), Gap(10, 10), Cell(Label1[6]), Gap(10, 10),
                             Cell(Label1[7]), Gap(10, 10), Cell(Label1[8]), Gap(10, 10)};
  for (int r = 0; r < 12; ++r) {
    auto box = [&](int first) { return Cell(Text1[first + r]).Chars(4); };
    auto row = [&](int set) { return Cell(Label2[set * 12 + r]).Chars(2); };
    // Each pass must add exactly 16 cells, as the heading line does, or the rows of the grid
    // shift. For r = 2 the drain box is Text1[75].
    for (Node n : {row(0), box(1), box(13), row(1), box(25), box(37), row(2), box(49), box(61), row(3), box(73), row(4), box(85),
                   row(5), box(97), row(6)})
      cells.push_back(n);
  }
  SetLayout(Col({Group("洞號 Holes: 1 - 6 排液目的地 drain destinations; 排液 drain, 攪拌 stir, 清洗 wash",
                       Grid(16, cells)),
                 Group("建議 Suggestions", Cells(Label1, 9, 20).Says({prodwords::kHole, "-"})),
                 Group("存檔 Save", Row({Cell(Text1[0]).Chars(12), Cell(Command1[1]), Cell(Command1[2]), Cell(Command1[0])}))}));
}

void qz1166::Form_Load() {
  CenterOnScreen();
  column_ = 0;
  putget5(0);
}

// Mode 2 saves the boxes first; any other mode only fills them from the store.
void qz1166::putget5(int mode) {
  int16_t op = 0, row = 0, store = kStore;
  QZQZ::ConfigStoreFile(op, row, store);
  if (mode == 2) {
    bool ok = true;
    for (int r = 1; r <= 108; ++r) {
      const int32_t n = prodsetup::Whole(text::Trim(Text1[r].Text()));
      // PutRow stands before `&& ok`, so the remaining rows are still written after one has
      // failed. A number outside 1 to 169 is stored as an empty text.
      ok = prodsetup::PutRow(kStore, static_cast<int16_t>(r), n >= 1 && n <= 169 ? text::Format(n, "###") : "") && ok;
    }
    Command1[1].SetEnabled(false);
    if (!ok) prodsetup::Say("存檔失敗 The settings could not be saved: " + QZQZ::ConfigStorePath(kStore));
  }
  // Runs after a save as well, so the boxes show what the store holds and not what was typed.
  for (int r = 1; r <= 108; ++r)
    Text1[r].SetText(text::Format(prodsetup::Whole(text::Mid(prodsetup::StoreRow(kStore, static_cast<int16_t>(r)), 1, 3)), "###"));
}

// Reads the store and not the boxes, so edits that were not saved have no effect. A row without a
// positive number leaves the table's present value standing.
void qz1166::p7k11() {
  auto& d = DRAW3::G();
  auto& t = prodtables::T();
  auto value = [](int r) { return prodsetup::Whole(text::Mid(prodsetup::StoreRow(kStore, static_cast<int16_t>(r)), 1, 3)); };
  for (int b = 1; b <= 8; ++b) {
    // Rows 97-104 are the wash holes and 73-80 the drain holes of buckets 1 to 8; the last four
    // rows of both columns are not used here.
    if (const int v = value(96 + b); v > 0) d.BucketHoleTable[static_cast<size_t>(b)] = static_cast<int16_t>(v);
    if (const int v = value(72 + b); v > 0) d.BucketSecondHoleTable[static_cast<size_t>(b)] = static_cast<int16_t>(v);
  }
  for (int k = 1; k <= 12; ++k)
    if (const int v = value(84 + k); v > 0) t.PipeRestTable[static_cast<size_t>(k)] = static_cast<float>(v);
}

void qz1166::Command1_Click(int index) {
  switch (index) {
    case 0:
      p7k11();
      Unload();
      return;
    case 1: putget5(2); return;
    case 2:
      for (int r = 1; r <= 108; ++r) Text1[r].SetText("");
      return;
    default: return;
  }
}

// A heading (0-8) selects its column and lists that column's suggestions. Label 9, the first
// suggestion, copies the whole list into the boxes, but only for drain, stir and wash; labels
// 10-20 do nothing.
void qz1166::Label1_Click(int index) {
  if (index <= 8) {
    for (int i = 0; i <= 8; ++i) Label1[i].SetBackColor(0);
    Label1[index].SetBackColor(9);
    column_ = index + 1;
  } else if (index != 9) {
    return;
  }
  for (int i = 9; i <= 20; ++i) Label1[i].SetCaption("-");
  if (index == 9 && column_ < 7) return;
  const auto& s = Suggestions(column_);
  for (size_t i = 0; i < s.size() && i < 12; ++i) Label1[9 + static_cast<int>(i)].SetCaption(text::Format(s[i], "###"));
  if (index != 9) return;
  // Columns 7, 8 and 9 start at boxes 73, 85 and 97. A list of eight, as for wash, fills 97-104
  // and leaves 105-108 as they were.
  const int first = column_ == 7 ? 73 : column_ == 8 ? 85 : 97;
  for (size_t i = 0; i < s.size(); ++i) Text1[first + static_cast<int>(i)].SetText(text::Format(s[i], "###"));
}

void qz1166::Label2_Click(int index) {
  // Only the last row number, at the foot of the rightmost set, reacts.
  if (index != 83) return;
  // Only whoever has typed the code: the label is a shortcut to the check, not a way in.
  if (!prodsetup::IsCode(Text1[0].Text())) return;
  Text1[0].SetText(prodsetup::TechnicianCode());
  Command1[1].SetEnabled(true);
  Command1[2].SetEnabled(true);
}

void qz1166::Text1_LostFocus(int index) {
  const std::string s = text::Trim(Text1[index].Text());
  if (index == 0 && prodsetup::IsCode(s)) {
    Command1[1].SetEnabled(true);
    Command1[2].SetEnabled(true);
    return;
  }
  // Clears text of four or more characters or a value above 169: 169 stays, 170 goes. A code that
  // fails the check in box 0 falls under the same rule. Zero or less may stay in the box, but
  // saving stores it as empty.
  if (s.size() >= 4 || prodsetup::Whole(s) > 169) Text1[index].SetText("");
}
