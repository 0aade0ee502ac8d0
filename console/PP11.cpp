/*
 * Edits a map that assigns a bottle number to each of 120 positions, one page of 40 at a time.
 * Choosing a map reads its record into the shared BottleMapTable; choosing a page writes the
 * position numbers into the Label1 captions, which prints then uses to match boxes with table
 * entries. Edits live only in the boxes until SAVE calls prints(2), so changing map or page before
 * that drops them. The operator password enables SAVE and is also checked by the copy switch,
 * which turns the next map click into a write.
 */
#include "console/PP11.h"

#include <cmath>

#include "common/vbdat.h"
#include "console/consoletables.h"
#include "console/longestwords.h"
#include "console/plsdat.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

using consoletables::T;

namespace {

constexpr int kBlack = 0, kLightRed = 12;

// The text arrives in the shared TextStoreResult, so it is copied out at once; a record that
// cannot be read gives an empty caption.
std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 0;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return text::Trim(vbdat::G().TextStoreResult);
}

}  // namespace

// The map and page choosers over the page's forty positions (two columns of twenty rows:
// position, bottle, material, concentration, unit), the copy switch, password and buttons below.
void PP11::Layout() {
  using namespace forms::lay;
  auto half = [&](int from) {
    std::vector<Node> g = {Text("位置 Pos."), Text("瓶 Bottle"), Text("代碼 Code"), Text("濃度 Conc."), Text("單位")};
    for (int j = from; j < from + 20; ++j) {
      // Position, bottle, and the bottle's dye code, concentration and unit from the dye master.
      g.push_back(Cell(Label1[j]).Chars(3).Says({"120"}));
      g.push_back(Cell(Text1[j]).Chars(4));
      g.push_back(Cell(Label2[j]).Says({longestwords::kDyeCode}));
      g.push_back(Cell(Label3[j]).Says({"88.8888"}));
      g.push_back(Cell(Label4[j]).Chars(3).Says({"g/l", "克/"}));
    }
    return Grid(5, g);
  };
  SetLayout(Col({
      Row({Group("瓶位表 Bottle map", Cells(Label7).Chars(2)), Group("頁 Page", Cells(Label6).Chars(1))}),
      Group("瓶位 Positions of the page", Row({half(0), half(20)})),
      Row({Group("複製 Copy", Cell(Label8)), Group("密碼 Password", Cell(Text1[kPasswordBox]).Chars(8)),
           Cell(Command1[0]), Cell(Command1[1])}),
  }));
}

PP11::PP11() : Form("PP11") {
  SetSize(12000, 9000);
  for (int k = 0; k <= 14; ++k) Label7[k].SetCaption(std::to_string(k + 1));
  for (int k = 0; k <= 2; ++k) Label6[k].SetCaption(std::to_string(k + 1));
  for (int j = 0; j <= 39; ++j) {
    Label1[j].SetCaption(text::Format(j + 1, "##0"));
    // Rows 0..19 form the left column, 20..39 the right one.
    const int col = j / 20, row = j % 20;
    // Box 25 is column 1, row 5, so it lands at x = 600 + 5400 = 6000 and y = 900 + 5 * 330 =
    // 2550.
    const int x = 600 + col * 5400, y = 900 + row * 330;
    Label1[j].Move(x, y, 600, 300);
    Text1[j].Move(x + 650, y, 700, 300);
    Label2[j].Move(x + 1400, y, 1700, 300);
    Label3[j].Move(x + 3150, y, 1000, 300);
    Label4[j].Move(x + 4200, y, 600, 300);
  }
  Text1[kPasswordBox].SetPasswordChar("*");
  for (int i = 0; i <= kPasswordBox; ++i) Text1[i].SetTabIndex(i);
  Label8.SetCaption("COPY");
  Command1[0].SetCaption("SAVE");
  Command1[0].SetEnabled(false);
  Command1[1].SetCaption("END");
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label8.OnClick([this] { Label8_Click(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void PP11::Form_Load() {
  CenterOnScreen();
  CopyFlag = 0;
}

void PP11::Form_Activate() {
  pvbvb();
  // BottleMapSet counts from 1 and the label index from 0, hence the minus one below; a value
  // outside 1..15 falls back to map 1. Label7_Click reloads the record and returns to the first
  // page on each activation.
  int16_t set = T().BottleMapSet;
  if (set < 1 || set > 15) set = 1;
  Label7_Click(set - 1);
}

void PP11::pvbvb() {
  SetCaption(Catalogue(831));
  Command1[0].SetCaption(Catalogue(832));
  Command1[1].SetCaption(Catalogue(833));
}

void PP11::Label7_Click(int index) {
  auto& t = T();
  // The write has to come before the read further down, which would replace the shown map with the
  // clicked one. With map 2 shown and label index 4 clicked, record 5 receives map 2. Clearing the
  // flag makes one arming copy once.
  if (CopyFlag == 1) {
    // The map shown (as last read or saved) becomes the clicked map.
    int16_t mode = 2, rec = static_cast<int16_t>(index + 1);
    plsdat::BottleMapFile(mode, rec);
    Label8.SetBackColor(kBlack);
    CopyFlag = 0;
  }
  for (int k = 0; k <= 14; ++k) Label7[k].SetBackColor(kBlack);
  Label7[index].SetBackColor(kLightRed);
  CurrentMap = static_cast<int16_t>(index + 1);
  t.BottleMapSet = CurrentMap;
  int16_t mode = 1, rec = CurrentMap;
  plsdat::BottleMapFile(mode, rec);
  Label6_Click(0);
}

void PP11::Label6_Click(int index) {
  for (int k = 0; k <= 2; ++k) Label6[k].SetBackColor(kBlack);
  Label6[index].SetBackColor(kLightRed);
  // prints takes the positions from these captions, so they are set first. Page index 2 gives 81
  // for j = 1 and 120 for j = 40.
  for (int j = 1; j <= 40; ++j) Label1[j - 1].SetCaption(text::Format(40 * index + j, "##0"));
  prints(1);
}

void PP11::ShowMaterial(int row, int16_t bottle) {
  // Blanked first, so that a row without a bottle or with a failed lookup does not keep the
  // previous material.
  Label2[row].SetCaption("");
  Label3[row].SetCaption("");
  Label4[row].SetCaption("");
  if (bottle <= 0) return;
  int16_t mode = 8, rec = bottle;
  std::string code;
  float concentration = 0;
  if (!plsdat::DyeMasterFile(mode, rec, code, concentration) || rec <= 0) return;
  Label2[row].SetCaption(code);
  Label3[row].SetCaption(text::Format(concentration, "#0.0###"));
  Label4[row].SetCaption(text::Left(plsdat::G().DyeMaster.Unit(), 3));
}

void PP11::prints(int16_t mode) {
  auto& table = T().BottleMapTable;
  if (mode == 1) {
    for (int j = 0; j <= 39; ++j) {
      const int p = text::CInt(text::Val(Label1[j].Caption()));
      if (p < 1 || p > 120) continue;
      int16_t bottle = table[static_cast<size_t>(p)];
      // An entry below 1 counts as the position's own number: position 57 with entry 0 shows 57,
      // and a save then stores 57.
      if (bottle < 1) bottle = static_cast<int16_t>(p);
      Text1[j].SetText(text::Format(bottle, "##0"));
      ShowMaterial(j, bottle);
    }
    return;
  }
  if (mode != 2) return;
  // A number that does not fit a map entry refuses the whole save: the box is marked and
  // gets the focus, and nothing is written.
  for (int j = 0; j <= 39; ++j) {
    const double v = std::round(text::Val(Text1[j].Text()));
    if (v < -32768 || v > 32767) {
      Text1[j].SetBackColor(kLightRed);
      Text1[j].SetFocus();
      return;
    }
  }
  // On the second page row 0 has the caption 41, so its box goes to table[41]; the entries of the
  // other pages stay as they are.
  for (int j = 0; j <= 39; ++j) {
    const int p = text::CInt(text::Val(Label1[j].Caption()));
    if (p < 1 || p > 120) continue;
    table[static_cast<size_t>(p)] = text::CInt(text::Val(Text1[j].Text()));
  }
  int16_t m = 2, rec = CurrentMap;
  plsdat::BottleMapFile(m, rec);
}

void PP11::Label8_Click() {
  if (text::Trim(Text1[kPasswordBox].Text()) != T().OperatorPassword) return;
  // Clicking again before a map is chosen disarms the copy.
  CopyFlag = CopyFlag == 0 ? 1 : 0;
  Label8.SetBackColor(CopyFlag == 1 ? kLightRed : kBlack);
}

void PP11::Command1_Click(int index) {
  if (index == 0) prints(2);
  else if (index == 1) Unload();
}

void PP11::Text1_GotFocus(int index) {
  forms::TextBox& t = Text1[index];
  RememberedText = text::Trim(t.Text());
  t.SetText("");
  t.SetMaxLength(0);
  t.SetOvertype(true);
  t.SetSelStart(0);
}

void PP11::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyUp && index > 0) {
    code = 0;
    Text1[index - 1].SetFocus();
  }
}

void PP11::Text1_KeyPress(int index, int& key) {
  if (key != forms::vbKeyReturn) return;
  key = 0;
  if (index < kPasswordBox) Text1[index + 1].SetFocus();
  else Command1[1].SetFocus();
}

void PP11::Text1_LostFocus(int index) {
  forms::TextBox& t = Text1[index];
  // A typed 0 becomes an empty entry, and an empty entry brings back the text remembered by
  // Text1_GotFocus.
  if (text::Trim(t.Text()) == "0") t.SetText("");
  if (text::Trim(t.Text()).empty()) t.SetText(RememberedText);
  if (index < kPasswordBox) {
    const double v = text::Val(t.Text());
    // The range is tested before the conversion to int16_t: 40000, for example, is passed on as
    // bottle 0, which blanks the material cells.
    ShowMaterial(index, v > 0 && v <= 32767 ? static_cast<int16_t>(text::CInt(v)) : 0);
    return;
  }
  if (text::Trim(t.Text()) == T().OperatorPassword) {
    Command1[0].SetEnabled(true);
    Command1[0].SetFocus();
  }
}
