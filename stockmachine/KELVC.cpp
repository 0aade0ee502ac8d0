/*
 * Edits the machine settings, which are kept under three selectors: 11 for the motors and 22 for
 * the balances, both in groups of ten records, and 33 for the 69 general values. Form_Load fills
 * the general boxes once, while Label4_Click loads a group and remembers its number for the later
 * save. Get and Put pass values through the shared W901::G().Setting. Boxes 0 to 9 hold the motor
 * group, 10 to 19 the balance group, 20 to 88 the general values and 89 the code that saving asks
 * for.
 */
#include "stockmachine/KELVC.h"

#include "common/stockfiles/W901.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {
constexpr int kBlack = 0, kLightBlue = 9, kWhite = 15;

std::string Get(int16_t selector, int record) {
  int16_t r = static_cast<int16_t>(record);
  W901::SettingFile(1, r, selector);
  return text::Trim(W901::G().Setting.Value());
}
bool Put(int16_t selector, int record, const std::string& value) {
  // Trimming comes before the cut, so leading blanks do not use up the 20 characters kept.
  W901::G().Setting.SetValue(text::Left(text::Trim(value), 20));
  int16_t r = static_cast<int16_t>(record);
  return W901::SettingFile(2, r, selector);
}

const char* const kMotor[10] = {"最高速率", "最底速率", "全速距離", "加減速秒", "最大距離", "", "", "", "", ""};
const char* const kBalance[10] = {" 精確度(小數點)", " 穩定秒 ", "穩定計錄次", "校正最高稱重", "最小稱重",
                                  "穩定差重", "計量校正系數", "最大二次校正數", "計量準確度 g", ""};
// The number is the record under selector 33 and sits at index n + 19, so 40 belongs to Label3[59]
// and Text1[59]. Numbers left out here get no caption but are still loaded and saved.
const std::pair<int, const char*> kGeneral[] = {
    {1, "COM"}, {2, "步進馬達數"}, {3, "天平數"}, {4, "讀天平間隔秒"}, {5, "台車碰狀安全系數"},
    {6, "電磁閥數"}, {7, "攪拌馬達數"}, {8, "杯托重 g"}, {9, "母液杯重g"}, {10, "熱水箱溫度"},
    {11, " 計量杯位"}, {14, "小行車安全移動距"}, {25, "1  下冷水  10 秒 g"}, {26, "2  下冷水  10 秒 g"},
    {27, "冷水 20  秒 g"}, {28, "熱水 20 秒 g"}, {34, "警報總時間"}, {35, "動作時間"}, {36, "停止時間"},
    {37, " 粉狀總時間"}, {38, "敲打時間"}, {39, "停止時間"}, {40, "誤差 %"}, {43, "天平 3 杯蓋 升差座標"},
    {44, "天平 4 杯蓋 升差座標"}, {45, "攪拌杯蓋升差座標"}, {46, "洗杯座杯蓋 升差座標"},
    {50, "1 天平上下時間"}, {51, "2 天平上下時間"}, {52, "1電磁閥前後時間"}, {53, "2電磁閥前後時間"},
    {57, "20 快速攪拌 正反時間"}, {58, "20 快速攪拌 停止時間"}, {59, "2 快速攪拌 正反時間"},
    {60, "2 快速攪拌 停止時間"}, {61, "4 快速攪拌 正反時間"}, {62, "4 快速攪拌 停止時間"},
    {63, "母液杯攪拌 正反時間"}, {64, "母液杯攪拌 停止時間"}, {67, "警報總時間"}, {68, "動作時間"},
    {69, "停止時間"}};
}  // namespace

std::string StockTechnicianCode() { return files::ConfigLine("stock-technician.txt", "7316284059"); }

KELVC::KELVC() : Form("KELVC") {
  SetCaption("機台設定");
  SetSize(15000, 11000);
  Label1[0].SetCaption("步進馬達設定");
  Label1[1].SetCaption("天平設定");
  for (int k = 0; k < 10; ++k) {
    Label2[k].SetCaption(std::to_string(k + 1));
    Label2[10 + k].SetCaption(std::to_string(k + 1));
    Label3[k].SetCaption(kMotor[k]);
    Label3[10 + k].SetCaption(kBalance[k]);
  }
  for (int n = 1; n <= 69; ++n) Label2[n + 19].SetCaption(std::to_string(n));
  for (auto [n, c] : kGeneral) Label3[n + 19].SetCaption(c);
  for (int g = 0; g < 28; ++g) {
    for (int b : {0, 28}) {
      Label4[b + g].SetCaption(std::to_string(g + 1));
      Label4[b + g].SetForeColor(kWhite);
      Label4[b + g].SetBackColor(kBlack);
    }
  }
  Text1[89].SetPasswordChar("*");
  Command1[0].SetCaption("END");
  for (int i = 1; i <= 3; ++i) Command1[i].SetCaption("SAVE");
  Layout();
  OnLoad([this] { Form_Load(); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
}

void KELVC::Form_Load() {
  CenterOnScreen();
  for (int n = 1; n <= 69; ++n) Text1[n + 19].SetText(Get(33, n));
  // These stand in for clicks on group 1 of both sets; they also set MotorGroup and BalanceGroup,
  // which saving depends on.
  Label4_Click(0);
  Label4_Click(28);
}

void KELVC::Label4_Click(int index) {
  if (index < 0 || index > 55) return;
  const bool motor = index <= 27;
  const int first = motor ? 0 : 28;
  const int16_t group = static_cast<int16_t>(text::Val(Label4[index].Caption()));
  (motor ? MotorGroup : BalanceGroup) = group;
  for (int i = first; i < first + 28; ++i) Label4[i].SetBackColor(kBlack);
  Label4[index].SetBackColor(kLightBlue);
  // Group 3 with k 4 is record (3 - 1) * 10 + 4 = 24. Unsaved typing in the group shown before is
  // overwritten.
  for (int k = 1; k <= 10; ++k)
    Text1[(motor ? 0 : 10) + k - 1].SetText(Get(motor ? 11 : 22, (group - 1) * 10 + k));
}

bool KELVC::CodeTyped() const { return text::Trim(Text1[89].Text()) == text::Trim(StockTechnicianCode()); }

void KELVC::Command1_Click(int index) {
  // END comes ahead of the code check, so the form can be left without the code.
  if (index == 0) {
    Command1[0].SetEnabled(false);
    Unload();
    Command1[0].SetEnabled(true);
    return;
  }
  // Settings that move the machine are saved only by the technician.
  if (!CodeTyped()) {
    forms::MsgBox("請輸入技術員密碼", forms::vbOKOnly | forms::vbExclamation);
    return;
  }
  bool ok = true;
  // Put stands to the left of && so that a failed write does not stop the remaining ones; ok stays
  // false and a single message follows.
  if (index == 1)
    for (int k = 1; k <= 10; ++k) ok = Put(11, (MotorGroup - 1) * 10 + k, Text1[k - 1].Text()) && ok;
  if (index == 2)
    for (int k = 1; k <= 10; ++k) ok = Put(22, (BalanceGroup - 1) * 10 + k, Text1[k + 9].Text()) && ok;
  if (index == 3)
    for (int n = 1; n <= 69; ++n) ok = Put(33, n, Text1[n + 19].Text()) && ok;
  if (!ok) forms::MsgBox("設定檔寫入失敗", forms::vbOKOnly | forms::vbCritical);
}

void KELVC::Text1_GotFocus(int index) { Text1[index].SetSelStart(0); }

void KELVC::Text1_KeyPress(int index, int& key) {
  // Selecting one character makes the typed key replace it: with the caret before 125, a 9 gives
  // 925. Keys below 32, such as Backspace, select nothing.
  if (key >= 32) Text1[index].SetSelLength(1);
}

void KELVC::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyReturn) {
    // Box 89 is the last one, so Enter moves on to the first SAVE button there.
    if (index >= 89)
      Command1[1].SetFocus();
    else
      Text1[index + 1].SetFocus();
  } else if (code == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}
