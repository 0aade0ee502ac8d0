/*
 * Builds and runs the settings form, a single object made on first show. Loading it locks both
 * saves, selects pot 1 and reads CC33 into the text boxes; typing the matching code enables the
 * saves. GETPUT carries the CC33 boxes in both directions, and GETPUT2 does the same for the
 * selected pot's position rows in CC44, through PositionCodeRow. Clicks on the position rows
 * change only the screen and that array until SAVE writes them.
 */
#include "dyeing/sorbi/RD88B.h"

#include <memory>

#include "dyeing/sorbi/SORBI.h"
#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

using namespace sorbi;

namespace {
// Null until the first show. ResetProcessSettings destroys the form, so a pointer got from
// ProcessSettingsScreen must not be kept past it.
std::unique_ptr<RD88B> g_screen;
}

namespace sorbi {
void ShowProcessSettings() {
  if (!g_screen) g_screen = std::make_unique<RD88B>();
  g_screen->Show();
}
RD88B* ProcessSettingsScreen() { return g_screen.get(); }
void ResetProcessSettings() { g_screen.reset(); }
}  // namespace sorbi

RD88B::RD88B() : Form("RD88B") {
  SetCaption("製程設定 Process settings");
  Layout();
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyPress([this](int i, int& key) { Text1_KeyPress(i, key); });
  Text1.OnKeyDown([this](int i, int& code, int shift) { Text1_KeyDown(i, code, shift); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void RD88B::Layout() {
  SetBackColor(7);
  auto label = [](forms::Label& l, int x, int y, int w, const std::string& caption) {
    l.Move(x, y, w, 260);
    l.SetCaption(caption);
    l.SetBackColor(0);
    l.SetForeColor(15);
    l.SetAlignment(forms::vbCenter);
  };
  auto box = [](forms::TextBox& t, int x, int y, int w) {
    t.Move(x, y, w, 290);
    t.SetOvertype(true);
  };
  // Six values shown only.
  for (int c = 0; c <= 5; ++c) {
    label(Label7[c], 240 + 1320 * c, 240, 400, std::to_string(c + 1));
    label(Label8[c], 680 + 1320 * c, 240, 800, "");
  }
  // Machine values: CC33 records 81..94 (Text1(8) record 89, the controller port).
  const int heads[14] = {10, 11, 12, 14, 15, 13, 16, 17, 18, 21, 22, 23, 24, 25};
  for (int k = 0; k <= 13; ++k) {
    const int x = 240 + 1000 * (k % 7), y = 660 + 600 * (k / 7);
    label(Label1[heads[k]], x, y, 940, heads[k] == 18 ? "COM" : "---");
    box(Text1[k], x, y + 270, 940);
  }
  // The per-pot grid.
  const int columns[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 19, 20};
  const char* captions[11] = {"模式", "校正", "拒入", "分升度", "分消度", "感應秒", "餘升", "攪拌分", "保溫分", "降溫分", "允用"};
  for (int c = 0; c <= 10; ++c) label(Label1[columns[c]], 840 + 760 * c, 1980, 720, captions[c]);
  for (int p = 1; p <= 8; ++p) {
    const int y = 2280 + 300 * (p - 1);
    label(Label6[p - 1], 240, y, 500, std::to_string(p));
    // Boxes run down the pots within a column: pot 3 in the fifth column (c = 4) is 15 + 32 + 2 =
    // box 49, which GETPUT keeps in CC33 record 81 + 49 = 130. The last box is 102.
    for (int c = 0; c <= 10; ++c) box(Text1[15 + 8 * c + (p - 1)], 840 + 760 * c, y, 720);
  }
  label(Label1[0], 9480, 240, 3000, "轉盤入座杯使用設定");
  for (int i = 0; i <= 23; ++i) {
    const int y = 540 + 270 * i;
    // Rows 0 to 7 are the inner positions 1 to 8; the outer ones start again at 1, so row 11
    // (position 12) shows 4.
    label(Label2[i], 9480, y, 500, std::to_string(i < 8 ? i + 1 : i - 7));
    label(Label4[i], 10040, y, 600, "ON");
    label(Label3[i], 10700, y, 600, "OFF");
    label(Label5[i], 11360, y, 1100, "");
  }
  box(Text1[14], 240, 4920, 1800);
  Text1[14].SetPasswordChar("*");
  const char* buttons[4] = {"END", "SAVE", "SAVE", "CLS"};
  const int xs[4] = {7200, 2280, 9480, 4680};
  const int ys[4] = {5640, 4920, 7080, 4920};
  for (int i = 0; i <= 3; ++i) {
    Command1[i].Move(xs[i], ys[i], 1400, 420);
    Command1[i].SetCaption(buttons[i]);
  }
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(false);

  // Where they stand: the values shown, the machine values and the per-pot grid with the code,
  // its SAVE and CLS on the left; the selected pot's position table with its SAVE on the right.
  using namespace forms::lay;
  std::vector<Node> shown;
  for (int c = 0; c <= 5; ++c) {
    shown.push_back(Cell(Label7[c]).Chars(2));
    // A setting of four characters.
    shown.push_back(Cell(Label8[c]).Chars(5).Says({"9999", "-999"}));
  }
  std::vector<Node> machine;
  for (int row = 0; row < 2; ++row) {
    for (int k = 7 * row; k < 7 * row + 7; ++k) machine.push_back(Cell(Label1[heads[k]]));
    for (int k = 7 * row; k < 7 * row + 7; ++k) machine.push_back(Cell(Text1[k]).Chars(6));
  }
  // The empty text fills the corner above the pot numbers; without it the eleven captions would
  // slip one column in the grid of twelve.
  std::vector<Node> pots = {Text("")};
  for (int c = 0; c <= 10; ++c) pots.push_back(Cell(Label1[columns[c]]));
  for (int p = 1; p <= 8; ++p) {
    pots.push_back(Cell(Label6[p - 1]));
    for (int c = 0; c <= 10; ++c) pots.push_back(Cell(Text1[15 + 8 * c + (p - 1)]).Chars(4));
  }
  std::vector<Node> positions;
  for (int i = 0; i <= 23; ++i) {
    for (auto* a : {&Label2, &Label4, &Label3}) positions.push_back(Cell((*a)[i]).Chars(3));
    // The selected pot's use count of the position: a setting of six characters.
    positions.push_back(Cell(Label5[i]).Chars(6).Says({"999999", "-99999"}));
  }
  Node left = Col({Group("顯示 Values", Grid(12, shown)), Group("機台 Machine", Grid(7, machine)),
                   Group("各鍋 Pots", Grid(12, pots)),
                   Row({Group("密碼 Code", Cell(Text1[14]).Chars(10)), Cell(Command1[1]), Cell(Command1[3]), Cell(Command1[0])})});
  Node right = Group("入座杯 Cup positions", Col({Cell(Label1[0]), Grid(4, positions), Cell(Command1[2])}));
  SetLayout(Row({left, right}));
}

void RD88B::Form_Load() {
  CenterOnScreen();
  // Locked at each load, as g_screen keeps the same object after Unload and a code typed earlier
  // must not carry over.
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(false);
  Label6_Click(0);
  GETPUT(1);
}

void RD88B::GETPUT(int16_t mode) {
  if (mode == 1) {
    for (int c = 1; c <= 6; ++c)
      Label8[c - 1].SetCaption(text::Format(Whole(SORBI::SettingNumber(33, static_cast<int16_t>(c), 4)), "####0"));
    for (int k = 0; k <= 102; ++k) {
      int16_t r = static_cast<int16_t>(81 + k);
      // The record arrives in the shared T().Setting, which the next SettingFile read overwrites,
      // so it is taken into the box at once.
      SORBI::SettingFile(1, r, 33);
      Text1[k].SetText(text::Trim(text::Left(T().Setting.Value(), 8)));
    }
    // The loop also put record 95 into the code box; it is emptied so that the code has to be
    // typed.
    Text1[14].SetText("");
  } else if (mode == 2) {
    // The code box's slot (record 95) is written blank: the code is never stored.
    for (int k = 0; k <= 102; ++k)
      SORBI::PutSetting(33, static_cast<int16_t>(81 + k), k == 14 ? "" : text::Trim(Text1[k].Text()));
  }
}

// Code 0 means the position is in use and lights ON; another value lights OFF. Labels count from
// 0, PositionCodeRow from 1.
void RD88B::ColourRow(int i) {
  const bool on = PositionCodeRow[static_cast<size_t>(i + 1)] == 0;
  Label4[i].SetBackColor(on ? 9 : 0);
  Label3[i].SetBackColor(on ? 0 : 12);
}

void RD88B::GETPUT2(int16_t mode) {
  if (SelectedSeatPot < 1) return;
  // Each pot has 48 records: 24 use codes, then 24 counters. Pot 2, position 5 has its code in
  // record 53 and its counter in 77. Saving writes the codes only and leaves the counters.
  const int b = 48 * (SelectedSeatPot - 1);
  for (int i = 1; i <= 24; ++i) {
    if (mode == 1) {
      PositionCodeRow[static_cast<size_t>(i)] = static_cast<int16_t>(SORBI::SettingNumber(44, static_cast<int16_t>(b + i), 1));
      ColourRow(i - 1);
      Label5[i - 1].SetCaption(text::Format(Whole(SORBI::SettingNumber(44, static_cast<int16_t>(b + 24 + i), 6)), "####0"));
    } else {
      SORBI::PutSetting(44, static_cast<int16_t>(b + i), PositionCodeRow[static_cast<size_t>(i)] != 0 ? "1" : "0");
    }
  }
}

void RD88B::Label3_Click(int i) { Label4_Click(i); }

void RD88B::Label4_Click(int i) {
  auto& code = PositionCodeRow[static_cast<size_t>(i + 1)];
  // Turns 0 to 1 and 1 to 0; a larger digit read from the file also falls to 0.
  code = code + 1 > 1 ? 0 : static_cast<int16_t>(code + 1);
  ColourRow(i);
}

// Reading the new pot overwrites PositionCodeRow, so switches of the former pot that were not
// saved are lost.
void RD88B::Label6_Click(int i) {
  for (int k = 0; k <= 7; ++k) Label6[k].SetBackColor(9);
  Label6[i].SetBackColor(12);
  SelectedSeatPot = static_cast<int>(text::Val(Label6[i].Caption()));
  GETPUT2(1);
}

void RD88B::Command1_Click(int i) {
  switch (i) {
    case 0: Unload(); return;
    case 1:
      if (!Command1[1].Enabled()) return;
      GETPUT(2);
      op777::LoadPotSettings();
      return;
    case 2:
      if (!Command1[2].Enabled()) return;
      GETPUT2(2);
      return;
    default: return;
  }
}

void RD88B::Label1_Click(int i) {
  // Confirms a code typed into the box; the caption gives no code of its own.
  if (i == 18) Text1_LostFocus(14);
}

void RD88B::Text1_GotFocus(int i) {
  // Zero sets no length limit; with the caret at the start and overtype set in Layout, typing
  // replaces the old value.
  Text1[i].SetMaxLength(0);
  Text1[i].SetSelStart(0);
}

void RD88B::Text1_KeyPress(int i, int& key) {
  if (key != forms::vbKeyReturn) return;
  key = 0;
  // The last box, 102, goes on to the code box, since there is no box 103.
  Text1[i > 101 ? 14 : i + 1].SetFocus();
}

void RD88B::Text1_KeyDown(int i, int& code, int) {
  if (code == forms::vbKeyUp && i > 0) {
    code = 0;
    Text1[i - 1].SetFocus();
  }
}

// Also called by a click on COM. The test for empty comes first, so a blank box never unlocks the
// saves.
void RD88B::Text1_LostFocus(int i) {
  if (i != 14) return;
  const std::string c = text::Trim(Text1[14].Text());
  if (!c.empty() && c == SORBI::TechnicianCode()) {
    Command1[1].SetEnabled(true);
    Command1[2].SetEnabled(true);
  }
}
