/*
 * Shows the 68 rows of the code table on one form and edits them one at a time. Clicking a row
 * number loads that row into the edit boxes; Save writes the boxes back, redraws the grid and
 * moves on to the next row. prints does the transfers through the shared CurrentCodeTable, which
 * each read overwrites, so a row is read again right before it is shown or changed. SelectedRow
 * ties the boxes to the row they came from.
 */
#include "hub/codep.h"

#include "hub/adppdat.h"
#include "platform/text/text.h"

namespace {
const char* kHeadings[14] = {"Code", "%  or  g/l", "1   <", "+", "2    <", "+", "3   <", "+",
                             "4   <", "+", "5   <", "+", "6   <", "+"};
// Values of 0 or less count as not set: the grid shows a dash for them, the edit boxes (Box) stay
// empty.
std::string Cell(float v) { return v > 0 ? text::Format(v, "###0.0###") : "-"; }
std::string Box(float v) { return v > 0 ? text::Format(v, "###0.0###") : ""; }
// Column c of a row: 0 name, 1 default, 2i limit of band i, 2i + 1 amount of band i.
float Number(const hub::CodeTableRecord& r, int c) {
  if (c == 1) return r.Default();
  // Integer halving pairs the columns: 2 and 3 belong to band 1, 12 and 13 to band 6. Column 0 is
  // the name and must not be asked for here.
  return c % 2 == 0 ? r.Limit(c / 2) : r.Value(c / 2);
}
bool ReadRow(int16_t row) {
  // CodeTableFile takes the record number by reference, hence the copy. Callers use the row from
  // CurrentCodeTable; the name and amount returned here are dropped.
  int16_t r = row;
  std::string name;
  float amount = 0;
  return adppdat::CodeTableFile(1, r, name, amount);
}
}  // namespace

codep::codep() : Form("codep") {
  SetDefaultTitle("代碼表 Code table");
  SetSize(15300, 10800);
  for (int c = 0; c <= 13; ++c) {
    Label1[c].SetCaption(kHeadings[c]);
    Label1[c].Move(600 + (c == 0 ? 0 : 1800 + 900 * (c - 1)), 60, c == 0 ? 1700 : 860, 280);
    Text1[c].Move(600 + (c == 0 ? 0 : 1800 + 900 * (c - 1)), 9600, c == 0 ? 1700 : 860, 300);
  }
  for (int i = 0; i <= 67; ++i) {
    Label2[i].SetCaption(text::Format(i + 1, "00"));
    if (i < 32) Label2[i].Move(60, 380 + 270 * i, 480, 250);
    else {
      Label2[i].Move(60 + 2500 * ((i - 32) / 9), 380 + 270 * (32 + (i - 32) % 9), 480, 250);
      // Label3 is one run: 32 rows of 14 fill 0 to 447, and the group names follow from 448 (i =
      // 32) to 483.
      Label3[i + 416].Move(600 + 2500 * ((i - 32) / 9), 380 + 270 * (32 + (i - 32) % 9), 1800, 250);
    }
  }
  for (int r = 1; r <= 32; ++r)
    for (int c = 0; c <= 13; ++c)
      Label3[(r - 1) * 14 + c].Move(600 + (c == 0 ? 0 : 1800 + 900 * (c - 1)), 380 + 270 * (r - 1), c == 0 ? 1700 : 860, 250);
  Command1[0].SetCaption("Save");
  Command1[1].SetCaption("End");
  Command1[0].Move(12000, 10000, 1200, 400);
  Command1[1].Move(13400, 10000, 1200, 400);
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& k, int s) { Text1_KeyDown(i, k, s); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

// The 32 single rows as a table under the column headings, with the edit boxes of the selected
// row as its last line, in the same columns; the 36 group rows beside it, two columns of
// selector and name; the buttons below them.
void codep::Layout() {
  using namespace forms::lay;
  constexpr const char* kNumber = "100.25";  // a limit or an amount as the edit boxes take it
  // The table is read again after each save: a row's name at the record's 20 bytes, a limit or
  // an amount as "###0.0###" shows it.
  const std::vector<std::string> kName = {"XXXXXXXXXXXXXXXXXXXX", "醋酸元明粉純鹼用量表"};
  constexpr const char* kShown = "1000.0000";
  // The grid is 15 wide, so each line must add exactly 15 nodes: a heading or row number, then 14
  // columns. Cell given a control makes a layout node; Cell given a float is the text helper
  // above.
  std::vector<Node> table = {Text("#")};
  for (int c = 0; c <= 13; ++c) table.push_back(Cell(Label1[c]));
  for (int r = 0; r < 32; ++r) {
    table.push_back(Cell(Label2[r]).Chars(2));
    table.push_back(Cell(Label3[r * 14]).Says(kName).Chars(12));
    for (int c = 1; c <= 13; ++c) table.push_back(Cell(Label3[r * 14 + c]).Says({kShown, "-"}));
  }
  table.push_back(Text("編輯 Edit"));
  table.push_back(Cell(Text1[0]).Chars(12));
  for (int c = 1; c <= 13; ++c) table.push_back(Cell(Text1[c]).Sample(kNumber));
  std::vector<Node> groups;
  for (int i = 32; i <= 67; ++i) {
    groups.push_back(Cell(Label2[i]).Chars(2));
    groups.push_back(Cell(Label3[i + 416]).Says({"01020304050607080910"}));
  }
  SetLayout(Row({Group("單項 Rows 1-32: chemical, default and six bands (limit <, amount +)", Grid(15, table)),
                 Col({Group("組合 Group rows 33-68: row numbers in pairs", Grid(4, groups)), Cells(Command1)})}));
}

void codep::Form_Load() {
  CenterOnScreen();
  // Save stays off until the name box is left with text in it.
  Command1[0].SetEnabled(false);
}

void codep::Form_Activate() {
  prints(0, 0);
  // Filling the grid leaves row 68 in CurrentCodeTable; selecting row 1 reads that row again and
  // fills the boxes.
  Label2_Click(0);
}

void codep::prints(int16_t mode, int16_t row) {
  hub::CodeTableRecord& r = adppdat::G().CurrentCodeTable;
  if (mode == 0) {
    for (int16_t n = 1; n <= 68; ++n) {
      ReadRow(n);
      if (n <= 32) {
        Label3[(n - 1) * 14].SetCaption(text::Trim(r.Name()));
        for (int c = 1; c <= 13; ++c) Label3[(n - 1) * 14 + c].SetCaption(Cell(Number(r, c)));
      } else {
        // Matches the constructor's i + 416, since n is i + 1: row 33 goes to 448, row 68 to 483.
        Label3[n + 415].SetCaption(text::Trim(r.Name()));
      }
    }
  } else if (mode == 1) {
    ReadRow(row);
    Text1[0].SetText(text::Trim(r.Name()));
    for (int c = 1; c <= 13; ++c) Text1[c].SetText(Box(Number(r, c)));
  } else if (mode == 2) {
    // Only the fields edited here change; the rest of the record stays as read.
    ReadRow(row);
    r.SetName(text::PadRight(text::Trim(Text1[0].Text()), 20));
    r.SetDefault(static_cast<float>(text::Val(Text1[1].Text())));
    for (int i = 1; i <= 6; ++i) {
      r.SetLimit(i, static_cast<float>(text::Val(Text1[2 * i].Text())));
      r.SetValue(i, static_cast<float>(text::Val(Text1[2 * i + 1].Text())));
    }
    int16_t rec = row;
    std::string name;
    float amount = 0;
    adppdat::CodeTableFile(2, rec, name, amount);
  }
}

void codep::Label2_Click(int index) {
  for (int i = 0; i <= 67; ++i) Label2[i].SetBackColor(0);
  Label2[index].SetBackColor(9);
  SelectedRow = static_cast<int16_t>(index + 1);
  prints(1, SelectedRow);
}

void codep::Command1_Click(int index) {
  if (index == 1) {
    // End closes without writing, so edits not yet saved are lost.
    Unload();
    return;
  }
  // The save must come first, because selecting the next row refills the boxes. The grid is read
  // again afterwards to show the new values.
  prints(2, SelectedRow);
  int16_t next = static_cast<int16_t>(SelectedRow + 1);
  if (next > 68) next = 1;
  prints(0, 0);
  Label2_Click(next - 1);
}

void codep::Text1_GotFocus(int index) {
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
  // With the caret at the start, typing replaces the old value instead of going in front of it.
  Text1[index].SetOvertype(true);
}

void codep::Text1_KeyDown(int index, int& keyCode, int) {
  if (keyCode == forms::vbKeyReturn) {
    // Zeroing keyCode uses up the key. Return in the last box moves to Save only when that is
    // enabled; otherwise the focus stays.
    keyCode = 0;
    if (index < 13) Text1[index + 1].SetFocus();
    else if (Command1[0].Enabled()) Command1[0].SetFocus();
  } else if (keyCode == forms::vbKeyUp) {
    keyCode = 0;
    if (index > 0) Text1[index - 1].SetFocus();
  }
}

void codep::Text1_LostFocus(int index) {
  // Only the name decides whether Save is enabled; leaving it blank turns Save off again, whatever
  // the number boxes hold.
  if (index == 0) Command1[0].SetEnabled(!text::Trim(Text1[0].Text()).empty());
}
