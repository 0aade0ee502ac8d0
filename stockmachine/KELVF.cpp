#include "stockmachine/KELVF.h"

#include "platform/text/text.h"
#include "stockmachine/W901.h"
#include "stockmachine/machinetables.h"

using namespace machinetables;

namespace {
constexpr int kBlack = 0, kLightGrey = 7, kLightBlue = 9, kLightRed = 12;
const char* const kTimes[25] = {"10",   "5",    "2",    "1",    "0.8",  "0.5",  "0.4",  "0.3",  "0.25",
                                "0.2",  "0.18", "0.16", "0.14", "0.12", "0.11", "0.1",  "0.09", "0.08",
                                "0.07", "0.06", "0.05", "0.04", "0.03", "0.02", "0.01"};
const int kDoses[25] = {1, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7};
struct RunRow {
  const char* name;
  int balance;
};
const RunRow kRuns[23] = {{"上冷水 ", 1}, {"加水杯", 1},  {"---", 1},     {"---", 1},    {"上冷水", 2},   {" 加水杯", 2},
                          {"---", 2},     {"", 2},        {"", 3},        {"冷水,熱水", 3}, {"冷 1", 3}, {"冷 2", 3},
                          {"粉狀計量", 4}, {"粉狀計量", 4}, {"粉狀計量", 4}, {"標準杯", 1}, {"標準杯", 1}, {"標準杯", 1},
                          {"標準杯", 2},  {"標準杯", 2},  {"標準杯", 3},  {"標準杯", 3}, {"標準杯", 3}};
float Num(const std::string& s) { return static_cast<float>(text::Val(text::Trim(s))); }
}  // namespace

KELVF::KELVF() : Form("KELVF") {
  SetCaption("校正程式");
  SetSize(19000, 12500);
  for (int i = 0; i < 25; ++i) {
    Label3[i].SetCaption(std::to_string(i + 1));
    Label4[i].SetCaption(kTimes[i]);
    Label6[8 * i + 7].SetCaption(std::to_string(kDoses[i]));
  }
  for (int i = 0; i < 24; ++i) Label3[25 + i].SetCaption(std::to_string(i + 1));
  Label8[0].SetCaption("時間");
  Label8[1].SetCaption("計量");
  Label8[3].SetCaption("取杯位");
  Label8[4].SetCaption("校正杯位");
  Label8[5].SetCaption("計量轉盤位置選擇");
  Label8[12].SetCaption("總時間");
  Label8[13].SetCaption("敲時間");
  Label8[14].SetCaption("停時間");
  Label8[16].SetCaption("差 %");
  for (int i = 0; i < 8; ++i) Label9[i].SetCaption(std::to_string(i + 1));
  const char* balances[] = {"天平 1  ( 3200g )", "天平 2  ( 3200g )", "天平 3 ( 3200g )", "天平 4  ( 500g )"};
  for (int i = 0; i < 4; ++i) Label1[4 + i].SetCaption(balances[i]);
  Label1[12].SetCaption("1 or 2");
  Label1[13].SetCaption("1");
  Label1[14].SetCaption("2");
  Label1[27].SetCaption("自動加水");
  Label1[41].SetCaption("是");
  Label1[42].SetCaption("否");
  for (int r = 0; r < 23; ++r) {
    Label2[r].SetCaption(std::to_string(r + 1));
    Label2[23 + r].SetCaption(std::to_string(kRuns[r].balance));
  }
  // Row names beside the run list, on the labels the window uses for nothing else.
  static const int kNameLabels[23] = {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                      28, 29, 31, 32, 33, 34, 35, 36, 37, 38, 39};
  for (int r = 0; r < 23; ++r) Label1[kNameLabels[r]].SetCaption(kRuns[r].name);
  Text1[0].SetText("3");
  const char* buttons[] = {"END", "SAVE", "取消", "校正", "起動", "起動"};
  for (int i = 0; i < 6; ++i) Command1[i].SetCaption(buttons[i]);
  Command2[1].SetCaption("急停");
  Command2[2].SetCaption("起動");
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(false);
  Command2[2].SetEnabled(false);
  OnLoad([this] { Form_Load(); });
  OnUnload([this](int& cancel) { Form_Unload(cancel); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
}

void KELVF::Form_Load() {
  CenterOnScreen();
  Label2_Click(0);
  Label1_Click(41);
  Label9_Click(0);
  Label8_Click(1);
  for (int i = 1; i <= StirrerCount(); ++i) T().OutputRequests[static_cast<size_t>(i)] = 1;
  for (int i = 0; i < 4; ++i) Text1[4 + i].SetText(text::Format(MS(37 + i), "#0.0#"));
  Timer1.SetInterval(30);
}

// Whatever closes the window starts the stirrers again.
void KELVF::Form_Unload(int& /*cancel*/) {
  for (int i = 1; i <= StirrerCount(); ++i) T().OutputRequests[static_cast<size_t>(i)] = 0;
  Timer1.SetInterval(0);
}

void KELVF::Timer1_Timer() {
  SetBackColor(T().MachineStopped == 1 ? kLightRed : kLightGrey);
  for (int b = 1; b <= 4; ++b) {
    Label1[b + 7].SetCaption(text::Format(Br(b, 10), "####0.00#"));
    const int status = Whole(Br(b, 8));
    Label1[b + 7].SetBackColor(status >= 0 && status <= 15 ? status : kLightRed);
  }
}

void KELVF::clsscl(int s) {
  if (s != 0) {
    for (int i : {5, 4, 3, 1}) Command1[i].SetEnabled(false);
    Command1[2].SetEnabled(true);
    return;
  }
  RunKind = 0;
  Command1[2].SetEnabled(false);
  Command1[5].SetEnabled(true);
  Command1[4].SetEnabled(true);
}

void KELVF::getput(int s) {
  auto& cal = W901::G().Calibration;
  int16_t rec = SelectedRow;
  if (s == 0) {
    for (int i = 0; i < 25; ++i) {
      cal.SetTime(i + 1, Num(Label4[i].Caption()));
      cal.SetAmount(i + 1, Num(Label5[i].Caption()));
    }
    // The shortest usable time: the row before the first one (from the second on) that gives
    // 0.01 g or less; without one, the shortest time of the table.
    float shortest = Num(Label4[24].Caption());
    for (int i = 1; i < 25; ++i)
      if (Num(Label5[i].Caption()) <= 0.01f) {
        shortest = Num(Label4[i - 1].Caption());
        break;
      }
    cal.SetAmount(26, shortest);
    if (!W901::CalibrationTableFile(2, rec)) forms::MsgBox("ad26.DAT 寫入失敗", forms::vbOKOnly | forms::vbCritical);
    Command1[1].SetEnabled(false);
    return;
  }
  for (int i = 0; i < 25; ++i)
    for (int k = 0; k < 7; ++k) Label6[8 * i + k].SetCaption("");
  W901::CalibrationTableFile(1, rec);
  for (int i = 0; i < 25; ++i) {
    const float a = cal.Amount(i + 1);
    Label5[i].SetCaption(a > 0 ? text::Format(a, "##0.00##") : "-");
  }
}

void KELVF::Label1_Click(int n) {
  if (n >= 4 && n <= 7) {
    for (int i = 4; i <= 7; ++i) Label1[i].SetBackColor(kBlack);
    Label1[n].SetBackColor(kLightBlue);
    SelectedBalance = static_cast<int16_t>(n - 3);
    n = SelectedBalance == 2 || SelectedBalance == 3 ? 14 : 13;
  }
  if (n == 13 || n == 14) {
    Label1[13].SetBackColor(kBlack);
    Label1[14].SetBackColor(kBlack);
    Label1[n].SetBackColor(kLightBlue);
    SelectedStation = static_cast<int16_t>(n == 13 ? 1 : 2);
  } else if (n == 41 || n == 42) {
    Label1[41].SetBackColor(kBlack);
    Label1[42].SetBackColor(kBlack);
    Label1[n].SetBackColor(kLightBlue);
    AutoWaterChoice = n == 41;
  }
}

void KELVF::Label2_Click(int n) {
  if (n >= 38 && n <= 45) {
    int v = Whole(Num(Label2[n].Caption())) + 1;
    if (v > 2) v = 1;
    Label2[n].SetCaption(text::Format(v, "0"));
  }
  if (n > 22) n -= 23;
  for (int i = 0; i <= 22; ++i) Label2[i].SetBackColor(kBlack);
  Label2[n].SetBackColor(kLightBlue);
  SelectedRow = static_cast<int16_t>(Num(Label2[n].Caption()));
  RowBalance = static_cast<int16_t>(Num(Label2[n + 23].Caption()));
  if (RowBalance >= 1 && RowBalance <= 4) Label1_Click(RowBalance + 3);
  getput(1);
  const bool firstSeat = SelectedRow == 1 || SelectedRow == 2 || SelectedRow == 5 || SelectedRow == 6;
  Label9_Click(firstSeat ? 0 : 1);
}

void KELVF::Label8_Click(int n) {
  if (n > 1) return;
  Label8[0].SetBackColor(kBlack);
  Label8[1].SetBackColor(kBlack);
  Label8[n].SetBackColor(kLightBlue);
  DoseMode = static_cast<int16_t>(n == 0 ? 1 : 2);
}

void KELVF::Label9_Click(int n) {
  for (int i = 0; i < 8; ++i) Label9[i].SetBackColor(kBlack);
  SelectedSeat = static_cast<int16_t>(Num(Label9[n].Caption()));
  Label9[n].SetBackColor(kLightBlue);
}

void KELVF::Command1_Click(int index) {
  switch (index) {
    case 0:
      Command1[0].SetEnabled(false);
      Unload();
      Command1[0].SetEnabled(true);
      break;
    case 1:
      getput(0);
      Command1[1].SetEnabled(false);
      Command1[3].SetEnabled(true);
      break;
    case 2:
      clsscl(0);
      break;
    case 3:
    case 4:
    case 5: {
      const int r = SelectedRow;
      const bool hasRun = index != 3 || r == 1 || r == 2 || r == 5 || r == 6 || r == 10 || r == 11 || r == 12 || r >= 16;
      // The calibration runs are not part of this build: say so instead of starting nothing.
      if (hasRun) Label1[30].SetCaption("校正程序 本版尚未提供");
      break;
    }
    default:
      break;
  }
}

void KELVF::Command2_Click(int index) {
  if (index == 1) {
    T().StopWordRequest = 1;
    Command2[1].SetEnabled(false);
    Command2[2].SetEnabled(true);
  } else if (index == 2) {
    T().StopWordRequest = 0;
    Command2[1].SetEnabled(true);
    Command2[2].SetEnabled(false);
  }
}
