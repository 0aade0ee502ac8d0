/*
 * Shows the machine configuration as 48 boxes, box i holding row i + 1 of store 44, and opens
 * other screens. Form_Load fills the boxes and locks Save and three of the doors; Unlock opens
 * them once the code is recognised, either on leaving the code box or on a click on the last
 * caption. Boxes with limits are corrected as they lose focus, and Save writes the boxes as they
 * stand and reloads the configuration.
 */
#include "production/setup/QZ09C.h"

#include <algorithm>
#include <memory>

#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/setup/QZADX9.h"
#include "production/prodsetup.h"
#include "production/setup/cfgkit.h"
#include "production/setup/setupscreens.h"

namespace {
std::unique_ptr<QZ09C> g_screen;

// Row captions: a catalogue record (with its own wording as the fallback) or a fixed text.
struct RowCaption {
  // 0 means that text is shown as it is; above 0, text is the fallback for the catalogue record.
  int16_t record;
  const char* text;
};
// The order is that of the store: entry i captions box i, which is row i + 1. Moving an entry
// would put its caption beside another row's value.
const RowCaption kRows[48] = {
    {0, "COM "},         {0, "Language  1 ~ 3"}, {120, "轉盤數 Turntables"},   {473, "步進軸數 Stepper axes"},
    {1262, "B 輸出數 B outputs"}, {2379, "天平數 Balances"}, {1050, "A 輸出數 A outputs"}, {217, "機型 Mode"},
    {0, "----"},         {0, "A  D  AD"},        {1132, "清洗時間 Wash time"}, {2369, "最大秤量 Max weighing"},
    {609, "睡眠攪拌 Sleep stir"}, {1983, "底水 % Base water"}, {1981, "緩衝桶數 Buckets"}, {1769, "計量時限 s"},
    {2312, "加水桶下限 Min"}, {2311, "加水桶上限 Max"}, {2331, "水箱容量 kg"}, {2330, "排水延遲 s"},
    {0, "-----"},        {1978, "排水位置 Drain pos."}, {0, ""},              {1127, "配送管數 Pipes"},
    {0, "com 1"},        {0, "com 2"},           {0, "com 3"},               {0, "com 4"},
    {0, "com 5"},        {0, "com 6"},           {0, ""},                    {2003, "備用 Reserve 1"},
    {2004, "備用 Reserve 2"}, {2005, "備用 Reserve 3"}, {2009, "備用 Reserve 4"}, {0, "--"},
    {0, "--"},           {0, "--"},              {0, "--"},                  {0, "--"},
    {0, ""},             {0, "----"},            {0, ""},                    {1975, "空桶重 g Empty bucket"},
    {1976, "孔距 Hole spacing"}, {1989, "臂長 Arm length"}, {0, "DE( 12 ~ 121 )"}, {0, "--"},
};
// First index after the 48 settings, so the loop in Save stops short of it and the code is not
// stored.
constexpr int kCodeBox = 48;
}  // namespace

namespace cfgkit {
QZ09C& ConfigScreen() {
  if (!g_screen) g_screen = std::make_unique<QZ09C>();
  return *g_screen;
}
void ShowConfigScreen() { ConfigScreen().Show(); }
void ResetConfigScreen() { g_screen.reset(); }
}  // namespace cfgkit

QZ09C::QZ09C() : Form("QZ09C") {
  SetCaption("設定");
  SetSize(12720, 10400);
  for (int i = 0; i <= 47; ++i) {
    // Box 24 starts the second column at the top, y 360; box 25 lies below it at 360 + 360 * 1 =
    // 720.
    const int column = i < 24 ? 0 : 1, y = 360 + 360 * (i % 24);
    const int x = column == 0 ? 3360 : 8640;
    // The number and the caption stand to the left of the box: for a box at 3360 they begin at 120
    // and 600.
    Label9[i].Move(x - 3240, y, 420, 300);
    Label9[i].SetCaption(std::to_string(i + 1));
    Label9[i].SetAlignment(forms::vbRightJustify);
    Label7[i].Move(x - 2760, y, 2700, 300);
    Text1[i].Move(x, y, 1560, 300);
    cfgkit::OvertypeBox(Text1[i]);
  }
  Label7[47].SetForeColor(9);
  Text1[kCodeBox].SetPasswordChar("*");
  Text1[kCodeBox].SetForeColor(9);
  cfgkit::OvertypeBox(Text1[kCodeBox]);
  Layout();
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

// The two columns of settings keep their places (boxes at x 3360 and 8640, rows 360 apart from
// 360), each in a titled frame; the code box stands below the left column in a frame of its own
// whose bottom makes the window the 10400 twips high it is given at load; the doors to the other
// screens stand beside the columns.
void QZ09C::Layout() {
  using namespace forms::lay;
  // 360 + 8280 + 300 + 90 = 9030: top of the first box, 23 steps, the height of the last box and a
  // margin.
  constexpr int kColumnsBottom = 360 + 360 * 23 + 300 + 90;
  constexpr int kClientBottom = 10400 - 2 * kFrameTwips - kTitleTwips - 120;   // less the layout's margin
  SetLayout(Row({
      Area("機台設定 1 - 24 Machine settings", 30, 45, 5010, kColumnsBottom - 45),
      Area("機台設定 25 - 48 Machine settings", 5280, 45, 5040, kColumnsBottom - 45),
      Area("技術員密碼 Technician code", 30, kColumnsBottom + 60, 5010, kClientBottom - kColumnsBottom - 60),
      At(Text1[kCodeBox], 3360, kColumnsBottom + 330, 1560, 300),
      Gap(10200, 0),
      Group("功能 Functions", Col(Each(Command1)).W(2040).H(480)),
  }));
}

void QZ09C::Form_Load() {
  SetHeight(10400);
  CenterOnScreen();
  for (int row = 1; row <= 48; ++row) {
    // StoreNumber leaves the row's text in ConfigStoreRow, so it must be taken before the next
    // read overwrites it.
    QZQZ::StoreNumber(44, static_cast<int16_t>(row), 20);
    Text1[row - 1].SetText(text::Trim(QZQZ::G().ConfigStoreRow));
  }
  Text1[kCodeBox].SetText("");
  for (int i : {1, 2, 3, 5}) Command1[i].SetEnabled(false);
  for (int i : {0, 4, 6, 7}) Command1[i].SetEnabled(true);
  pvbvb();
}

void QZ09C::pvbvb() {
  for (int i = 0; i <= 47; ++i) {
    const RowCaption& c = kRows[i];
    std::string caption = c.record > 0 ? cfgkit::CaptionText(c.record, c.text) : c.text;
    if (i == 7) caption += "  1 ~ 3";
    Label7[i].SetCaption(caption);
  }
  cfgkit::Caption(Command1[0], 80, "結束 END");
  cfgkit::Caption(Command1[1], 41, "存檔 SAVE");
  cfgkit::Caption(Command1[2], 34, "站別化學品 Stations");
  cfgkit::Caption(Command1[3], 2042, "用量查詢 Usage");
  cfgkit::Caption(Command1[4], 1048, "手動 Manual");
  Command1[5].SetCaption("2");
  Command1[6].SetCaption("座標");
  Command1[7].SetCaption("計量桶清空");
}

void QZ09C::Unlock() {
  // Buttons 4 and 6 are open already; 1, 2, 3 and 5 are the ones this frees. They stay open until
  // the form is loaded again.
  for (int i = 1; i <= 6; ++i) Command1[i].SetEnabled(true);
}

void QZ09C::Save() {
  for (int row = 1; row <= 48; ++row) {
    const std::string value = text::Left(text::Trim(Text1[row - 1].Text()), 20);
    // The first failure ends the save: earlier rows stay written and no reload follows.
    if (!QZQZ::PutStoreText(44, static_cast<int16_t>(row), value)) {
      forms::MsgBox("設定無法存檔 The configuration could not be saved: " + QZQZ::ConfigStorePath(44));
      return;
    }
  }
  QZQZ::LoadMachineConfig();
}

void QZ09C::Command1_Click(int index) {
  switch (index) {
    case 0:
      // The recipe entry screen minimised itself when it opened this one.
      if (forms::Form* recipe = cfgkit::LoadedForm("input22")) recipe->SetWindowState(0);
      Unload();
      break;
    case 1: Save(); break;
    case 2: prodsetup::Open("QZAD3"); break;
    case 3: prodsetup::Open("adccb"); break;
    case 4: prodsetup::Open("QZAD5X5"); break;
    case 5: prodsetup::Open("ADwcc"); break;
    case 6: prodsetup::Open("QZADSX6"); break;
    case 7: cfgkit::ShowScreen("QZADX9"); break;
    default: break;
  }
}

void QZ09C::Label7_Click(int index) {
  // The quick-fill label acts only once the code has been typed.
  if (index == 47 && cfgkit::IsCode(Text1[kCodeBox].Text())) Unlock();
}

void QZ09C::Text1_GotFocus(int index) { cfgkit::BoxGotFocus(Text1[index]); }

void QZ09C::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyReturn) {
    // Enter on box 46 still moves to box 47. From box 47 and from the code box it goes to Save,
    // and does nothing while Save is closed.
    if (index <= 46) Text1[index + 1].SetFocus();
    else if (Command1[1].Enabled()) Command1[1].SetFocus();
  } else if (code == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}

void QZ09C::Text1_LostFocus(int index) {
  forms::TextBox& box = Text1[index];
  const std::string typed = box.Text();
  switch (index) {
    case 7: {
      if (text::Len(typed) > 1) box.SetText("");
      const double v = text::Val(typed);
      if (v < 1 || v > 2) box.SetText("1");
      break;
    }
    case 10: {
      // Two characters or more count as 7, which the limit below turns into 5: typed 12 gives 5. A
      // single digit from 0 to 5 keeps its text.
      const double v = text::Len(typed) > 1 ? 7 : text::Val(typed);
      const int n = text::CInt(v);
      if (n > 5) box.SetText("5");
      else if (n < 0) box.SetText("0");
      break;
    }
    case 16:
    case 17: {
      // Box 16 takes 80 to 120 and box 17 takes 130 to 180. In box 16 an entry of 75 becomes 80,
      // 300 becomes 120, and an empty box counts as 0 and becomes 80.
      const int low = index == 16 ? 80 : 130, high = index == 16 ? 120 : 180;
      if (text::Len(typed) > 3) {
        // Four characters or more are cleared, not limited, and the break leaves the box empty.
        box.SetText("");
        break;
      }
      const int n = text::CInt(text::Val(typed));
      if (n > high) box.SetText(std::to_string(high));
      else if (n < low) box.SetText(std::to_string(low));
      break;
    }
    case 46:
      // Held between 2.65 and 4.5 and shown with one decimal: 9 gives 4.5 and 3.14 gives 3.1.
      box.SetText(text::Format(std::clamp(static_cast<float>(text::Val(typed)), 2.65f, 4.5f), "##0.0"));
      break;
    case kCodeBox:
      if (cfgkit::IsCode(typed)) Unlock();
      break;
    default:
      break;
  }
}
