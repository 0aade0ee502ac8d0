/*
 * Builds the coordinate screen and ties its controls to handlers that keep a current drive, pot,
 * row and jog step for one another. Choosing a drive or pot loads its boxes through GETUT1 or
 * GETUT2, and the same two functions write the boxes back. A typed coordinate and a jog end up in
 * the same place: Text1_LostFocus checks the row and the strokes, then TakeValue limits the number
 * and hands it to the drive. A pot has to be selected before its carriage set and pot drive are
 * known, and saving also depends on the technician code being accepted.
 */
#include "dyeing/sorbi/RD88A.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "dyeing/sorbi/DQ0DD.h"
#include "dyeing/sorbi/PLC999.h"
#include "dyeing/sorbi/RD88B.h"
#include "dyeing/sorbi/SORBI.h"
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/dq0cc.h"
#include "dyeing/sorbi/sorbitables.h"
#include "common/controllerframe.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

using namespace sorbi;

namespace {
// The single instance, made by the first CoordinateScreen call. ResetCoordinateScreen destroys it,
// so a reference obtained earlier must not be used afterwards.
std::unique_ptr<RD88A> g_screen;

// The number at the start of the first n characters of a box's trimmed text.
double Num(const std::string& s, size_t n = 9) { return text::Val(text::Left(text::Trim(s), n)); }
}  // namespace

namespace sorbi {
std::string NeedCodeText() { return "請先輸入技術員密碼 The technician code is needed first"; }
std::string CupWantedText(int set) {
  return "請放一杯於行車 " + std::to_string(set) + " 上 Put a cup on carriage " + std::to_string(set);
}
RD88A& CoordinateScreen() {
  if (!g_screen) g_screen = std::make_unique<RD88A>();
  return *g_screen;
}
bool CoordinateScreenMade() { return g_screen != nullptr; }
void ResetCoordinateScreen() { g_screen.reset(); }
}  // namespace sorbi

RD88A::RD88A() : Form("RD88A") {
  SetCaption("座標輸入 Coordinates");
  SetSize(10710 + 2 * kFrameTwips, 10530 + kTitleTwips + kFrameTwips);
  Layout();
  // The timer stays off until Form_Load has found a positive port number.
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Command3.OnClick([this](int i) { Command3_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Label14.OnClick([this](int i) { Label14_Click(i); });
  Label15.OnClick([this](int i) { Label15_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyPress([this](int i, int& key) { Text1_KeyPress(i, key); });
  Text1.OnKeyDown([this](int i, int& code, int shift) { Text1_KeyDown(i, code, shift); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void RD88A::Layout() {
  SetBackColor(7);
  auto label = [](forms::Label& l, int x, int y, int w, const std::string& caption, int h = 230) {
    l.Move(x, y, w, h);
    l.SetCaption(caption);
    l.SetBackColor(0);
    l.SetForeColor(15);
    l.SetAlignment(forms::vbCenter);
  };
  auto box = [](forms::TextBox& t, int x, int y, int w, int h = 230) {
    t.Move(x, y, w, h);
    t.SetOvertype(true);
    t.SetFontSize(7);
  };
  auto button = [](forms::CommandButton& b, int x, int y, int w, int h, const std::string& caption) {
    b.Move(x, y, w, h);
    b.SetCaption(caption);
  };
  // Stepper parameters of the selected drive.
  label(Label1[3], 360, 360, 2400, "步進馬達設定");
  const char* rows[10] = {"最高速率", "最底速率", "全速距離", "加減速秒", "最大距離", "", "正反轉圈數", "", "", ""};
  // Row r ties three index ranges together: Label2[33 + r], Label3[39 + r] and Text1[59 + r].
  // GETUT1 relies on boxes 60 to 69 being in this order.
  for (int r = 1; r <= 10; ++r) {
    const int y = 600 + 240 * (r - 1);
    label(Label2[33 + r], 360, y, 450, std::to_string(r));
    label(Label3[39 + r], 840, y, 2200, rows[r - 1]);
    box(Text1[59 + r], 3120, y, 1100);
  }
  for (int i = 0; i <= 14; ++i)
    label(Label4[i], 360 + 480 * (i % 5), 3120 + 240 * (i / 5), 450, i < 14 ? std::to_string(i + 1) : "-");
  button(Command1[1], 2880, 3120, 1200, 450, "SAVE");
  // Station table.
  label(Label1[37], 360, 3960, 2000, " 行車  2");
  label(Label1[36], 360, 5160, 2000, " 行車  1");
  // Row n stands for drive n + 1: drives 1 to 3 belong to carriage set 2, drives 4 to 6 to set 1,
  // and drives 7 to 14 to pots 1 to 8. Row 4, for example, is drive 5 at y = 5640.
  for (int n = 0; n <= 13; ++n) {
    const int y = n < 3 ? 4320 + 240 * n : n < 6 ? 5400 + 240 * (n - 3) : 6240 + 240 * (n - 6);
    label(Label5[n], 360, y, 330, std::to_string(n + 1));
    label(Label6[n], 720, y, 450, "");
    label(Label7[n], 1200, y, 1150, "");
    label(Label8[n], 2400, y, 1150, "");
    button(Command2[n], 3600, y, 600, 230, "0");
    Command2[n].SetFontSize(7);
  }
  for (int p = 0; p <= 7; ++p) {
    const int x = 360 + 960 * (p % 4), y = p < 4 ? 8280 : 9000;
    label(Label14[32 + p], x, y, 900, std::to_string(p + 1));
    label(Label14[40 + p], x, y + 240, 900, "");
  }
  label(Label1[8], 360, 9720, 900, "COM");
  label(Label1[9], 360, 9960, 900, "");
  button(Command2[14], 1320, 9720, 900, 450, "1~ 0");
  button(Command2[15], 2280, 9720, 900, 450, "2 ~ 0");
  button(Command1[5], 3240, 9720, 1500, 450, "歷史追蹤");
  button(Command1[8], 5160, 9720, 1500, 450, "設定");
  button(Command1[9], 7080, 9720, 1500, 450, "升溫模式");
  button(Command1[0], 9000, 9720, 1500, 450, "END");
  label(Label16, 3240, 10200, 7260, "");
  Label16.SetForeColor(12);
  // Inner positions.
  button(Command1[3], 4320, 290, 800, 295, "1 - 5");
  label(Label1[0], 5160, 360, 1000, "X  行車");
  label(Label1[1], 6240, 360, 1000, "Y 轉盤");
  label(Label1[14], 7320, 360, 600, "移出");
  // Inner position i keeps its X in Text1[i] and its Y in Text1[24 + i]. The jog and focus
  // handlers compute the boxes from the row by this same offset of 24.
  for (int i = 0; i <= 7; ++i) {
    const int y = 600 + 240 * i;
    label(Label2[i], 4320, y, 800, "8 - " + std::to_string(i + 1));
    box(Text1[i], 5160, y, 1000);
    box(Text1[24 + i], 6240, y, 1000);
    label(Label13[i], 7320, y, 400, "1");
  }
  const char* steps[10] = {"2", "4", "12", "25", "50", "100", "150", "200", "500", "1000"};
  for (int i = 0; i <= 9; ++i) label(Label11[i], 4320 + 600 * (i % 5), 2640 + 240 * (i / 5), 560, steps[i]);
  const char* jog[6] = {"X +", "X -", "Y +", "Y -", "Y +", "Y -"};
  for (int i = 0; i <= 3; ++i) button(Command3[i], 5160 + 560 * i, 3120, 540, 400, jog[i]);
  label(Label1[15], 7440, 2640, 900, "即存");
  label(Label1[23], 7440, 3120, 900, "入攪拌");
  button(Command3[4], 7440, 3360, 560, 230, jog[4]);
  button(Command3[5], 8040, 3360, 560, 230, jog[5]);
  Command3[4].SetFontSize(7);
  Command3[5].SetFontSize(7);
  button(Command1[4], 4320, 3240, 800, 300, "1 - 9");
  // Outer positions.
  for (int j = 0; j <= 15; ++j) {
    // Outer position j uses three boxes: X in Text1[8 + j], Y in Text1[32 + j] and the stirring
    // value in Text1[71 + j].
    const int y = 3600 + 240 * j;
    label(Label2[8 + j], 4320, y, 450, std::to_string(j + 1));
    box(Text1[8 + j], 4800, y, 1000);
    box(Text1[32 + j], 5880, y, 1150);
    box(Text1[71 + j], 7080, y, 1000);
    label(Label15[j], 8160, y, 420, std::to_string(j + 1));
  }
  // Carriage-set positions.
  const int drives[8] = {4, 5, 6, 0, 1, 2, 3, 0};
  const int heads[8] = {16, 17, 18, 19, 20, 21, 7, 10};
  const char* names[8] = {"1 移出 1", "1 推入", "1 推出", "1移出 2", "2 移出 1", "2 推入", "2 推出", "2 移出 2"};
  for (int k = 0; k <= 7; ++k) {
    const int y = 7560 + 240 * k;
    // This caption is also data: Label2_Click reads the drive number back from it, and 0 makes the
    // row unselectable.
    label(Label2[24 + k], 4320, y, 450, std::to_string(drives[k]));
    label(Label1[heads[k]], 5160, y, 1000, names[k]);
    box(Text1[48 + k], 6240, y, 1000);
  }
  // Right column.
  button(Command1[6], 8040, 330, 1100, 450, "即停");
  button(Command1[7], 9360, 330, 1100, 450, "起動");
  button(Command2[18], 8040, 1200, 500, 1100, "0");
  const char* turns[6] = {"1", "2", "3", "5", "10", "15"};
  for (int i = 0; i <= 5; ++i) label(Label9[i], 8640 + 600 * (i % 3), 1200 + 240 * (i / 3), 560, turns[i]);
  button(Command2[20], 8640, 1680, 1700, 420, "轉盤起動");
  label(Label1[4], 8640, 2160, 700, "0");
  label(Label1[5], 9480, 2160, 700, "1");
  box(Text1[70], 8640, 2520, 1200);
  Text1[70].SetText("17950");
  label(Label1[6], 8640, 3000, 760, "");
  label(Label1[22], 9480, 3000, 760, "");
  label(Label1[2], 8640, 3600, 800, "移次");
  box(Text1[56], 9480, 3600, 800);
  label(Label1[11], 8640, 3840, 800, "入口");
  box(Text1[57], 9480, 3840, 800);
  label(Label1[12], 8640, 4200, 1000, "1  盤數");
  box(Text1[58], 9720, 4200, 800);
  label(Label1[13], 8640, 4440, 1000, "2  盤數");
  box(Text1[59], 9720, 4440, 800);
  button(Command1[2], 8640, 4760, 1200, 420, "SAVE");
  box(Text1[87], 8640, 5280, 1700, 300);
  Text1[87].SetPasswordChar("*");
  label(Label1[38], 8640, 5640, 900, "手動");
  label(Label1[40], 8640, 6000, 900, "自動");
  button(Command2[16], 8640, 6420, 1900, 450, "自動出入測試");
  button(Command2[17], 8640, 7000, 900, 400, "取消");
  label(Label12[0], 9600, 7080, 700, "");
  for (int i = 0; i <= 7; ++i) {
    label(Label14[i], 7440 + 360 * i, 7560, 340, std::to_string(i + 1));
    label(Label14[8 + i], 7440 + 360 * i, 7920, 340, "");
    Label14[8 + i].SetFontSize(7);
  }
  for (int i = 2; i <= 5; ++i) label(Label12[i], 7440 + 720 * (i - 2), 8280, 680, "0");
  label(Label12[1], 7440, 8520, 680, "1");
  label(Label12[6], 8880, 8520, 680, "2");
  label(Label10[0], 7440, 8880, 1300, "推入");
  label(Label10[2], 8880, 8880, 1300, "推出");
  label(Label10[4], 7440, 9240, 1300, "移出  0");
  label(Label10[5], 8880, 9240, 1300, "移出  2");
  // Both Save buttons start disabled and are enabled by Text1_LostFocus once the code box holds
  // the right code.
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(false);
  Command2[17].SetEnabled(false);
  // The message line under the buttons: what the screen refuses or waits for, or a controller
  // that does not answer; sized from the longest of these.
  using namespace forms::lay;
  SetLayout(At(Cell(Label16)
                   .Says({NeedCodeText(), CupWantedText(2), controllerframe::SilentLineText(99)})
                   .W(7260)
                   .Lines(1),
               3240, 10200));
}

bool RD88A::AnyPotBusy() const {
  for (int p = 1; p <= 8; ++p)
    if (T().PotProgramState[static_cast<size_t>(p)] >= 1) return true;
  return false;
}

void RD88A::Form_Load() {
  CenterOnScreen();
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(false);
  Command2[16].SetEnabled(true);
  Command2[17].SetEnabled(false);
  // Each load withdraws the code, so it has to be confirmed again before anything is saved.
  CodeGiven = false;
  InOutTestTable.fill(0);
  const int32_t port = T().PlcWordBuffer[0];
  Label1[9].SetCaption(text::Format(port, "###0"));
  Label1[9].SetBackColor(port > 0 ? 8 : 12);
  if (port > 0) Timer1.SetInterval(50);
  // Starting choices, made through the click handlers so that colours and fields agree; index 4
  // gives a jog step of 50.
  Label11_Click(4);
  Label4_Click(0);
  // If pot 1 can be selected, this also moves the drive selection from drive 1 to drive 7, the
  // drive of that pot.
  Label14_Click(0);
  Label1_Click(38);
  Label9_Click(0);
  // Sends 0 to the selected pot's output, so loading the screen writes to the controller unless a
  // pot is busy or none is selected.
  Label1_Click(4);
  Label1_Click(38);
}

// --- files -------------------------------------------------------------------------------------

void RD88A::GETUT1(int16_t mode) {
  // Mode 2 stores the ten boxes and other modes load them; with no drive selected there is no
  // record range to use.
  if (SelectedDrive < 1) return;
  for (int r = 1; r <= 10; ++r) {
    // Ten records per drive, numbered from 1: drive 7, row 3 is record 10 * 6 + 3 = 63.
    const int16_t record = static_cast<int16_t>(10 * (SelectedDrive - 1) + r);
    if (mode == 2) {
      SORBI::PutSetting(11, record, text::Trim(Text1[59 + r].Text()));
    } else {
      int16_t rec = record;
      SORBI::SettingFile(1, rec, 11);
      // The value read arrives in the shared Setting field, so it must be taken before the next
      // SettingFile call.
      Text1[59 + r].SetText(text::Trim(T().Setting.Value()));
    }
  }
}

void RD88A::GETUT2(int16_t mode) {
  const int p = SelectedPot;
  if (p < 1) return;
  // One helper serves both directions, which keeps the record numbers for loading and saving
  // identical.
  auto io = [&](forms::TextBox& box, int record) {
    if (mode == 2) {
      SORBI::PutSetting(22, static_cast<int16_t>(record), text::Trim(box.Text()));
    } else {
      int16_t r = static_cast<int16_t>(record);
      SORBI::SettingFile(1, r, 22);
      box.SetText(text::Trim(T().Setting.Value()));
    }
  };
  // Boxes 0 to 47 belong to the pot, 48 records each: pot 2, box 5 is record 48 + 5 + 1 = 54, and
  // pot 8 ends at 384.
  for (int k = 0; k <= 47; ++k) io(Text1[k], 48 * (p - 1) + k + 1);
  // Records 385 to 396 do not depend on the pot, so saving under one pot changes these boxes for
  // the others too.
  for (int k = 48; k <= 59; ++k) io(Text1[k], 385 + (k - 48));
  for (int n = 0; n <= 7; ++n) {
    const int16_t record = static_cast<int16_t>(397 + n);
    if (mode == 2) {
      SORBI::PutSetting(22, record, text::Trim(Label13[n].Caption()));
    } else {
      int16_t r = record;
      SORBI::SettingFile(1, r, 22);
      Label13[n].SetCaption(text::Left(T().Setting.Value(), 1));
    }
  }
  // The stirring values are per pot again, 16 records each from 411: pot 3 starts at 443. Changing
  // the 16 or the base would shift the stored values of the pots.
  for (int j = 0; j <= 15; ++j) io(Text1[71 + j], 16 * (p - 1) + 411 + j);
}

// --- selections --------------------------------------------------------------------------------

void RD88A::Label4_Click(int i) {
  // Index 14 carries "-" instead of a drive number and is ignored.
  if (i < 0 || i > 13) return;
  for (int k = 0; k <= 13; ++k) Label4[k].SetBackColor(0);
  Label4[i].SetBackColor(9);
  SelectedDrive = static_cast<int>(Num(Label4[i].Caption()));
  // Loading replaces whatever is in boxes 60 to 69, including edits not yet saved.
  GETUT1(0);
}

void RD88A::Label14_Click(int i) {
  auto& t = T();
  // The pot must not change during an in/out test. A disabled pot, or one beyond PotCounts[0],
  // leaves the old selection standing.
  if (InOutTestTable[0] > 0 || i > 7 || i < 0) return;
  const int p = i + 1;
  if (t.PotEnabled[static_cast<size_t>(p)] == 0 || p > t.PotCounts[0]) return;
  for (int k = 0; k <= 7; ++k) Label14[k].SetBackColor(0);
  Label14[i].SetBackColor(9);
  // Must precede GETUT2, which computes its records from SelectedPot.
  SelectedPot = static_cast<int>(Num(Label14[i].Caption()));
  Text1[70].SetText(text::Format(St(p + 6, 11), "######0"));
  GETUT2(0);
  // Label4 indexes start at 0 and pot p uses drive p + 6, hence p + 5: pot 1 selects index 6,
  // drive 7.
  Label4_Click(p + 5);
  // Pots up to PotCounts[1] are served by carriage set 1 and the rest by set 2. The focus, jog and
  // closing handlers choose their drives from this field.
  PotCarriageSet = p > t.PotCounts[1] ? 2 : 1;
  Label12[1].SetBackColor(PotCarriageSet == 1 ? 9 : 0);
  Label12[6].SetBackColor(PotCarriageSet == 1 ? 0 : 9);
}

void RD88A::Label2_Click(int i) {
  if (InOutTestTable[0] > 0 || i > 31 || i < 0) return;
  // The rows of the far carriage positions have no drive of their own (drive 0): no selection.
  const int drive = i >= 24 ? static_cast<int>(Num(Label2[i].Caption())) : 0;
  if (i >= 24 && drive < 1) return;
  for (int k = 0; k <= 31; ++k) Label2[k].SetBackColor(0);
  // Rows count from 1, leaving 0 for "none": 1 to 8 are inner, 9 to 24 outer and 25 to 32 carriage
  // positions.
  SelectedRow = i + 1;
  if (i >= 24) {
    Label4_Click(drive - 1);
    return;
  }
  // In manual mode the click only selects the row for typing and jogging; in automatic mode it
  // also moves the machine there.
  if (AutoMode != 1 || SelectedPot < 1) return;
  // One of inner and outer stays 0, which tells the two rings apart. Index 10 has the caption "3"
  // and gives outer 3, inner 0.
  int16_t pot = static_cast<int16_t>(SelectedPot), inner = 0, outer = 0, result = 0;
  if (i <= 7)
    inner = static_cast<int16_t>(i + 1);
  else
    outer = static_cast<int16_t>(Num(Label2[i].Caption()));
  ZEVRO::MoveToPotPosition(pot, outer, inner, result);
  // The row lights up only when the move reports 0; the row remains selected either way.
  if (result == 0) Label2[i].SetBackColor(9);
}

void RD88A::Label15_Click(int i) {
  for (int k = 0; k <= 15; ++k) Label15[k].SetBackColor(0);
  Label15[i].SetBackColor(9);
  // Remembered for jog buttons 4 and 5, which shift the stirring box of this row.
  SelectedStirRow = i;
  if (SelectedPot >= 1) St(SelectedPot + 6, 4) = static_cast<float>(Num(Text1[i + 71].Text()));
}

void RD88A::Label11_Click(int i) {
  for (int k = 0; k <= 9; ++k) Label11[k].SetBackColor(0);
  Label11[i].SetBackColor(9);
  JogStep = Whole(Num(Label11[i].Caption()));
}

void RD88A::Label9_Click(int i) {
  for (int k = 0; k <= 5; ++k) Label9[k].SetBackColor(0);
  Label9[i].SetBackColor(9);
  TurnCount = static_cast<int>(Num(Label9[i].Caption()));
}

// Changes the caption only; it reaches the file with the next GETUT2(2). Anything other than "1"
// turns into "1".
void RD88A::Label13_Click(int i) { Label13[i].SetCaption(text::Trim(Label13[i].Caption()) == "1" ? "2" : "1"); }

// --- boxes -------------------------------------------------------------------------------------

void RD88A::Text1_GotFocus(int i) {
  Text1[i].SetMaxLength(0);
  // With overtype on, starting at the first character lets a new number replace the old one digit
  // by digit.
  Text1[i].SetSelStart(0);
}

void RD88A::Text1_KeyPress(int i, int& key) {
  if (key == forms::vbKeyReturn) {
    // Clearing the key swallows Return, leaving it only to move the focus. Leaving the box then
    // runs Text1_LostFocus, which takes the value.
    key = 0;
    if (i <= 47) {
      if (Command1[2].Enabled()) Command1[2].SetFocus();
      else Command3[2].SetFocus();
    } else if (i <= 86) {
      Text1[i + 1].SetFocus();
    } else if (Command1[3].Enabled()) {
      Command1[3].SetFocus();
    }
  }
}

void RD88A::Text1_KeyDown(int i, int& code, int) {
  if (code == forms::vbKeyUp && i > 0) {
    code = 0;
    Text1[i - 1].SetFocus();
  }
}

void RD88A::TakeValue(int box, int d, int32_t v) {
  const int32_t top = Whole(St(d, 11));
  // The upper limit is applied before the lower one, so a limit of 0 gives 0. With a limit of
  // 17950, an entry of 18000 becomes 17950.
  if (v > top) v = top;
  if (v < 1) v = 0;
  St(d, 4) = static_cast<float>(v);
  // The limited number goes back into the box so that a later save stores what the drive was
  // given.
  Text1[box].SetText(text::Format(v, "#####0"));
}

void RD88A::Text1_LostFocus(int i) {
  const std::string c = text::Trim(Text1[87].Text());
  const bool code = !c.empty() && c == SORBI::TechnicianCode();
  if (i == 87) {
    // Leaving the code box with a wrong or empty entry withdraws an earlier acceptance. The Save
    // buttons are not disabled here, which is why their handlers test CodeGiven themselves.
    CodeGiven = code;
    if (code) {
      Label16.SetCaption("");
      Command1[1].SetEnabled(true);
      Command1[2].SetEnabled(true);
    }
    return;
  }
  if (AnyPotBusy()) return;
  // A save disables its own button; leaving another box while the right code is still typed
  // enables it again.
  if (code) {
    Command1[1].SetEnabled(true);
    Command1[2].SetEnabled(true);
  }
  Command1[3].SetEnabled(true);
  Command1[4].SetEnabled(true);
  const int32_t v = Whole(Num(Text1[i].Text()));
  const int s = PotCarriageSet == 2 ? 2 : 1;
  const int s1 = FirstStroke(s), x = CarriageDrive(s);
  // Pots 1 to 8 use drives 7 to 14; 0 means no pot is selected.
  const int pd = SelectedPot >= 1 ? SelectedPot + 6 : 0;
  if (i <= 23) {
    // X moves the carriage only for the selected row and with the set's first stroke at home.
    // Otherwise the text stays as typed and no target is set.
    if (i + 1 != SelectedRow || !AtHome(s1)) return;
    TakeValue(i, x, v);
  } else if (i <= 47) {
    // Box 24 pairs with row 1, so box 30 counts only while row 7 is selected. Y turns the pot
    // drive and therefore needs a pot.
    if (i - 23 != SelectedRow || !AtHome(s1) || pd == 0) return;
    TakeValue(i, pd, v);
  } else if (i == 48 || i == 51) {
    // Of the carriage-set boxes, 48 and 51 drive carriage 4, and 52 and 55 drive carriage 1. The
    // stroke boxes between them fall through to the return and move nothing.
    TakeValue(i, 4, v);
  } else if (i == 52 || i == 55) {
    TakeValue(i, 1, v);
  } else if (i >= 71 && i <= 86) {
    if (pd > 0) TakeValue(i, pd, v);
  } else {
    return;
  }
  // Save-at-once covers the X and Y coordinates only, but GETUT2 then writes its whole set of
  // boxes.
  if (i <= 47 && SaveAtOnce == 1 && CodeGiven) GETUT2(2);
}

// --- buttons -----------------------------------------------------------------------------------

void RD88A::Command1_Click(int i) {
  switch (i) {
    case 0:
      // Stopped before unloading so that no further tick works on a closing screen.
      Timer1.SetInterval(0);
      Unload();
      // Picks up settings stored while the screen was open; skipped while a pot runs so that its
      // values do not change midway.
      if (!AnyPotBusy()) ZEVRO::LoadMachineSettings();
      return;
    case 1:
      if (AnyPotBusy() || !CodeGiven) return;
      GETUT1(2);
      Command1[1].SetEnabled(false);
      ZEVRO::LoadMachineSettings();
      return;
    case 2:
      if (AnyPotBusy() || !CodeGiven) return;
      GETUT2(2);
      Command1[2].SetEnabled(false);
      ZEVRO::LoadMachineSettings();
      return;
    case 3: {
      if (AnyPotBusy() || !NeedCode()) return;
      // Positions 1 and 5 give the Y values a and b, and position 5 gives the X shared by the
      // eight inner positions.
      const int32_t a = Whole(Num(Text1[24].Text())), b = Whole(Num(Text1[28].Text())), c = Whole(Num(Text1[4].Text()));
      for (int k = 0; k <= 7; ++k) Text1[k].SetText(text::Format(c, "#####0"));
      // A quarter of the distance from 1 to 5. With a = 1000 and b = 3000 the step is 500:
      // positions 2 to 4 get 1500 to 2500, and 6 to 8 get 3500 to 4500.
      const int32_t step = Whole((b - a) / 4.0);
      for (int k = 1; k <= 3; ++k) {
        Text1[24 + k].SetText(text::Format(a + k * step, "#####0"));
        Text1[28 + k].SetText(text::Format(b + k * step, "#####0"));
      }
      // Stored at once, but the machine settings are not reloaded here; a later Save or closing
      // the screen does that.
      GETUT2(2);
      Command1[3].SetEnabled(false);
      return;
    }
    case 4: {
      if (AnyPotBusy() || !NeedCode()) return;
      const int32_t a = Whole(Num(Text1[32].Text())), b = Whole(Num(Text1[40].Text())), c = Whole(Num(Text1[16].Text()));
      for (int k = 8; k <= 23; ++k) Text1[k].SetText(text::Format(c, "#####0"));
      // The same fill for the 16 outer positions, from positions 1 and 9. With a = 1000 and b =
      // 9000 the step is 1000, and position 16 gets 16000.
      const int32_t step = Whole((b - a) / 8.0);
      for (int k = 1; k <= 7; ++k) {
        Text1[32 + k].SetText(text::Format(a + k * step, "#####0"));
        Text1[40 + k].SetText(text::Format(b + k * step, "#####0"));
      }
      GETUT2(2);
      Command1[4].SetEnabled(false);
      return;
    }
    case 5: ShowRunHistory(); return;
    case 8: ShowProcessSettings(); return;
    case 9: ShowProgramEditor(); return;
    // These two commands have no busy check, so they also work while a pot program is running.
    case 6: T().ControllerCommandValue = 1; return;
    case 7: T().ControllerCommandValue = 0; return;
    default: return;
  }
}

void RD88A::Command3_Click(int i) {
  const int p = SelectedPot;
  const int x = PotCarriageSet == 2 ? 1 : 4;
  // Without a pot or a row selected the jog has nothing to move.
  if (p < 1 || (SelectedRow == 0 && i <= 3)) return;
  // A jog needs both the pot drive and the set's carriage idle, whichever axis is pressed; a
  // refusal colours both axis headings 12.
  if (AnyPotBusy() || !Idle(p + 6) || !Idle(x)) {
    Label1[0].SetBackColor(12);
    Label1[1].SetBackColor(12);
    Link().bbbeee(static_cast<int16_t>(p), 1, 1, 0);
    return;
  }
  Label1[0].SetBackColor(8);
  Label1[1].SetBackColor(8);
  const int r = SelectedRow;
  // -1 marks an axis the row does not have: rows 25 to 32 have a single box, so the Y buttons do
  // nothing there.
  int xBox = -1, yBox = -1;
  if (r >= 1 && r <= 24) {
    // Row 9, the first outer position, gives boxes 8 and 32.
    xBox = r - 1;
    yBox = r + 23;
  } else if (r >= 25 && r <= 32) {
    xBox = r + 23;
  }
  auto shift = [this](int box, int32_t by) {
    int32_t v = Whole(Num(Text1[box].Text())) + by;
    if (v < 0) v = 0;
    Text1[box].SetText(text::Format(v, "#####0"));
    // Running the focus handler puts a jog through the same row, stroke and limit checks as
    // typing, including save-at-once.
    Text1_LostFocus(box);
  };
  switch (i) {
    // X jogs are four times as long as Y jogs: a step of 50 shifts X by 200.
    case 0: if (xBox >= 0) shift(xBox, 4 * JogStep); break;
    case 1: if (xBox >= 0) shift(xBox, -4 * JogStep); break;
    case 2: if (yBox >= 0) shift(yBox, JogStep); break;
    case 3: if (yBox >= 0) shift(yBox, -JogStep); break;
    case 4: shift(SelectedStirRow + 71, JogStep); break;
    case 5: shift(SelectedStirRow + 71, -JogStep); break;
    default: break;
  }
}

void RD88A::Command2_Click(int i) {
  auto& t = T();
  auto& T5 = t.TurntableRequests;
  // TurntableRequests holds five elements per set, so the closing request is element 1 for set 1
  // and element 6 for set 2. A value above 0 means one is already under way.
  auto closingIdle = [&T5](int s) { return T5[static_cast<size_t>(5 * (s - 1) + 1)] <= 0; };
  // Cancel comes before the busy test below, which would otherwise refuse it. Raising element 0
  // also blocks pot and row selection and the other buttons here.
  if (i == 17) {
    Command2[17].SetEnabled(false);
    InOutTestTable[0] = 1;
    return;
  }
  if (InOutTestTable[0] > 0 || AnyPotBusy()) return;
  if (i == 0 || i == 3) {
    // The carriage stations, drives 1 and 4, start the closing steps of their set instead of a
    // plain SendHome.
    const int s = i == 0 ? 2 : 1;
    if (closingIdle(s)) T5[static_cast<size_t>(5 * (s - 1) + 1)] = 1;
  } else if (i == 1 || i == 2 || i == 4 || i == 5) {
    const int n = i + 1, s = n <= 3 ? 2 : 1;
    // A stroke drive goes home only while both carriages stand still and its set is not closing.
    if (closingIdle(s) && Idle(1) && Idle(4) && Idle(n)) SendHome(n);
  } else if (i >= 6 && i <= 13) {
    const int n = i + 1, pot = n - 6;
    // A pot may turn home only with the strokes of its group withdrawn: drives 5 and 6 for pots 1
    // to 4, drives 2 and 3 for pots 5 to 8.
    const bool homes = pot <= 4 ? AtHome(5) && AtHome(6) : AtHome(2) && AtHome(3);
    if (homes && Idle(n)) SendHome(n);
  } else if (i == 14 || i == 15) {
    const int s = i == 14 ? 1 : 2;
    if (closingIdle(s)) {
      T5[static_cast<size_t>(5 * (s - 1) + 3)] = 0;
      T5[static_cast<size_t>(5 * (s - 1) + 1)] = 1;
    }
  } else if (i == 18) {
    const int s = PotCarriageSet == 2 ? 2 : 1;
    if (closingIdle(s) && SelectedPot >= 1) {
      // The pot number is filled in before the request is raised, so the request is complete once
      // it becomes visible; for set 2 these are elements 9 and 6.
      T5[static_cast<size_t>(5 * (s - 1) + 4)] = static_cast<float>(SelectedPot);
      T5[static_cast<size_t>(5 * (s - 1) + 1)] = 1;
    }
  } else if (i == 20) {
    if (SelectedPot < 1) return;
    // Switches the pot output to 1 before the target is set. The target is box 70 times the turns:
    // 17950 with 3 turns gives 53850.
    Label1_Click(5);
    St(SelectedPot + 6, 4) = static_cast<float>(Whole(Num(Text1[70].Text()) * TurnCount));
    TurnStartTime = Now();
  } else if (i == 16) {
    SeatTestMarks.fill(0);
    for (int k = 0; k <= 23; ++k) Label2[k].SetForeColor(15);
    Command2[16].SetEnabled(false);
    Command2[17].SetEnabled(true);
    // The test begins at element 6 for a pot of carriage set 2 and at element 1 for set 1.
    if (SelectedPot > t.PotCounts[1])
      InOutTestTable[6] = 1;
    else
      InOutTestTable[1] = 1;
  }
}

void RD88A::Label10_Click(int i) {
  if (AnyPotBusy() || SelectedPot < 1) return;
  const bool first = SelectedPot <= T().PotCounts[1];
  // b is where the set's block in MachineSettings begins: elements 2 to 4 serve set 1 and 6 to 8
  // set 2, in the order push in, push out, move out.
  const int x = first ? 4 : 1, b = first ? 2 : 6, s = first ? 1 : 2;
  if (!Idle(x)) return;
  auto& m = T().MachineSettings;
  if (i == 0) {
    St(FirstStroke(s), 4) = m[static_cast<size_t>(b)];
    Label10[0].SetBackColor(9);
    Label10[2].SetBackColor(0);
  } else if (i == 2) {
    St(SecondStroke(s), 4) = m[static_cast<size_t>(b + 1)];
    Label10[0].SetBackColor(0);
    Label10[2].SetBackColor(9);
  } else if (i == 4 || i == 5) {
    St(x, 4) = i == 4 ? 5 : m[static_cast<size_t>(b + 2)];
    Label10[4].SetBackColor(0);
    Label10[5].SetBackColor(0);
    Label10[i].SetBackColor(9);
  }
}

// The pot output of the selected pot: the value written twice, 0.3 s apart, without yielding
// between the writes.
void RD88A::PotOutput(int value) {
  if (SelectedPot < 1) return;
  auto& t = T();
  // Two registers apart per pot: pot 3 uses 1280 + 4 = 1284.
  const int16_t reg = static_cast<int16_t>(1280 + 2 * (SelectedPot - 1));
  for (int k = 0; k < 2; ++k) {
    if (k == 1) forms::Sleep(300);
    // The value travels in PlcWordBuffer[1] rather than as an argument, so it is put there again
    // before each write.
    t.PlcWordBuffer[1] = value;
    std::string reply;
    int16_t command = 61, count = 1, r = reg, error = 0;
    Link().opokaaa(command, count, r, reply, error);
  }
  Label1[4].SetBackColor(value == 0 ? 9 : 0);
  Label1[5].SetBackColor(value == 0 ? 0 : 9);
}

bool RD88A::NeedCode() {
  if (CodeGiven) return true;
  const std::string why = NeedCodeText();
  // The reason stays on the message line after the box is closed, until Text1_LostFocus accepts
  // the code and clears it.
  Label16.SetCaption(why);
  forms::MsgBox(why, forms::vbExclamation);
  return false;
}

void RD88A::Label1_Click(int i) {
  if (i == 11) {
    // Confirms a code typed into the box; the caption gives no code of its own.
    Text1_LostFocus(87);
    return;
  }
  if (AnyPotBusy()) return;
  switch (i) {
    // Copies the X of position 1 to position 5, which is where the "1 - 5" fill takes its common
    // X; case 16 does the same for "1 - 9".
    case 0: Text1[4].SetText(Text1[0].Text()); break;
    case 16: Text1[16].SetText(Text1[8].Text()); break;
    case 23: {
      const int32_t a = Whole(Num(Text1[32].Text())), b = Whole(Num(Text1[40].Text()));
      // Takes the outer spacing but starts from box 71. The step stays fractional and each row is
      // computed from the base, so rounding does not build up: base 500 and step 1000 end at
      // 15500.
      const double step = (b - a) / 8.0;
      const int32_t base = Whole(Num(Text1[71].Text()));
      for (int f = 1; f <= 16; ++f) Text1[70 + f].SetText(text::Format(base + (f - 1) * step, "#####0"));
      break;
    }
    case 15:
      if (!NeedCode()) return;
      SaveAtOnce = SaveAtOnce ? 0 : 1;
      Label1[15].SetBackColor(SaveAtOnce ? 12 : 0);
      break;
    case 4: PotOutput(0); break;
    case 5: PotOutput(1); break;
    case 8: Link().bbbeee(1, 3, 1, 0.5f); break;
    // The headings of the two rows without a drive number send their carriage to the typed
    // position: drive 4 here, drive 1 in case 10.
    case 19: St(4, 4) = static_cast<float>(Num(Text1[51].Text())); break;
    case 10: St(1, 4) = static_cast<float>(Num(Text1[55].Text())); break;
    case 38:
      AutoMode = 0;
      Label1[38].SetBackColor(9);
      Label1[40].SetBackColor(0);
      break;
    case 40:
      AutoMode = 1;
      Label1[38].SetBackColor(0);
      Label1[40].SetBackColor(9);
      break;
    default: break;
  }
}
