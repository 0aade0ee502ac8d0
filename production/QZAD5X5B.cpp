#include "production/QZAD5X5B.h"

#include <algorithm>
#include <memory>

#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/PLCINPUT.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/prodtables.h"

using prodtables::T;

namespace {
std::unique_ptr<QZAD5X5B> g_panel;
constexpr const char* kTextFolder = "D:\\QZ2013\\vbpp\\";
float& Axis(int k, int e) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + e)]; }
int32_t Whole(double v) { return text::CLng(v); }
void Request(int16_t& result, int16_t axis, double target) {
  int32_t p = Whole(target);
  QZQZ::RequestAxisMove(result, axis, p);
}
std::string Row(int16_t store, int16_t row) {
  int16_t op = 1, r = row, s = store;
  if (!QZQZ::ConfigStoreFile(op, r, s)) return std::string(20, ' ');
  return QZQZ::G().ConfigStoreRow;
}
}  // namespace

namespace ferra2 {
std::string TechnicianCode() { return files::ConfigValue("production.txt", "TechnicianCode", "7316284059*"); }
QZAD5X5B& Panel() {
  if (!g_panel) g_panel = std::make_unique<QZAD5X5B>();
  return *g_panel;
}
bool PanelMade() { return g_panel != nullptr; }
void ResetPanel() { g_panel.reset(); }
}  // namespace ferra2

QZAD5X5B::QZAD5X5B() : Form("QZAD5X5B") {
  SetControlBox(false);
  for (int i : {1, 2, 3, 12, 13, 14, 19}) Command1[i].SetCaption(i == 1 ? "~" : "0");
  Command1[20].SetCaption("1");
  Command1[4].SetCaption("Y ~ 0");
  Command1[5].SetCaption("Z ~ 0");
  Command1[9].SetVisible(false);
  // This machine has three balances.
  Label3[3].SetVisible(false);
  Label3[4].SetVisible(false);
  for (int i = 0; i <= 6; ++i) Command2[i].SetCaption("+");
  for (int i = 7; i <= 13; ++i) Command2[i].SetCaption("-");
  const char* steps[] = {"10", "20", "30", "50", "100", "500"};
  for (int i = 0; i <= 5; ++i) Label1[i].SetCaption(steps[i]);
  Label2[1].SetCaption("供水");
  Label2[2].SetCaption("END");
  Label2[3].SetCaption("COM");
  Label2[5].SetCaption("降");
  Label2[13].SetCaption("1");
  Label2[14].SetCaption("2");
  for (int i = 0; i <= 4; ++i) Label3[i].SetCaption(std::to_string(i + 1));
  Label4[5].SetCaption("Y");
  Label4[6].SetCaption("Z");
  for (int i : {0, 1, 2, 3}) Label5[i].SetCaption("0");
  Label5[7].SetCaption("-");
  for (int i : {7, 9}) Label6[i].SetCaption("on");
  for (int i : {8, 10}) Label6[i].SetCaption("off");
  for (int i = 0; i <= 6; ++i)
    if (i != 2) Label6[i].SetCaption("0");
  for (int i = 0; i <= 17; ++i) Label7[i].SetCaption(std::to_string(i + 1));
  for (int i = 0; i <= 2; ++i) Label8[i].SetCaption(std::to_string(i + 1));
  for (int i = 5; i <= 8; ++i) Label8[i].SetCaption(std::to_string(i - 4));
  for (int i = 0; i <= 14; ++i) {
    Label9[i].SetCaption("on");
    Label10[i].SetCaption("off");
  }
  for (auto* l : {&Label2, &Label7, &Label1, &Label9, &Label10})
    for (int i : l->Indexes()) (*l)[i].SetAlignment(forms::vbCenter);
  Command1[0].SetEnabled(false);
  Command1[7].SetEnabled(false);
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });

  using namespace forms::lay;
  std::vector<Node> axes;
  for (int k = 1; k <= 4; ++k)
    axes.push_back(Row({Cell(Label8[k + 4]).W(500), Cell(Label6[k - 1]).Chars(9), Cell(Label5[k - 1]).Chars(3),
                        Cell(Command2[k + 6]).W(500), Cell(Command2[k - 1]).W(500)}));
  std::vector<Node> positions;
  for (int p = 1; p <= 18; ++p) {
    positions.push_back(Cell(Label7[p - 1]).W(500));
    positions.push_back(Cell(Text1[4 + p]).Chars(6));
    // Positions 16 and 17's axis-4 fields are the port and the drain position (Commands).
    positions.push_back(p == 16 || p == 17 ? Gap(1, 1) : Cell(Text1[22 + p]).Chars(6));
  }
  std::vector<Node> switches;
  for (int i = 0; i <= 14; ++i) switches.push_back(Col({Cell(Label9[i]).W(520), Cell(Label10[i]).W(520)}));
  std::vector<Node> more;
  for (int i = 41; i <= 85; ++i)
    if (i < 77 || i > 79) more.push_back(Cell(Text1[i]).Chars(6));
  SetLayout(Row({
      Col({Group("軸 Axes", Col({Col(axes), Cells(Label1), Row({Cell(Command1[3]), Cell(Command1[2]), Cell(Command1[4]), Cell(Command1[5])})})),
           Group("天平 Balances", Col({Row({Cell(Label8[0]).W(400), Cell(Label3[0]).Chars(9), Cell(Label8[1]).W(400), Cell(Label3[1]).Chars(9),
                                            Cell(Label8[2]).W(400), Cell(Label3[2]).Chars(9)}),
                                       Row({Cell(Label2[11]), Cell(Text1[3]).Chars(6), Cell(Label2[12]), Cell(Text1[4]).Chars(6)}),
                                       Row({Cell(Label2[9]), Cell(Text1[1]).Chars(6), Cell(Label2[10]), Cell(Text1[2]).Chars(6)})})),
           Group("模式 Modes", Col({Row({Cell(Label2[0]), Cell(Text1[86]).Chars(2), Cell(Label2[1]), Cell(Label2[5]), Cell(Label2[6])}),
                                     Row({Cell(Label2[8]), Cell(Label2[13]).W(400), Cell(Label2[14]).W(400), Cell(Label4[17]), Cell(Label5[7]).W(400)}),
                                     Row({Cell(Label6[7]), Cell(Label6[8]), Cell(Label6[9]), Cell(Label6[10])})})),
           Group("操作 Commands", Col({Row({Cell(Command1[8]), Cell(Command1[21]), Cell(Command1[19]), Cell(Command1[20])}),
                                        Row({Cell(Label2[2]), Cell(Command1[0]), Cell(Command1[7]), Cell(Text1[0]).Chars(12)}),
                                        Row({Cell(Label2[3]), Cell(Text1[38]).Chars(3), Cell(Label2[4]), Cell(Text1[39]).Chars(3)})}))}),
      Col({Group("位置 Positions (Y, Z)", Col({Row({Cell(Label4[5]), Cell(Label4[6]), Cell(Command1[1])}), Grid(9, positions)})),
           Group("位置開關 Position switches", Row(switches))}),
      Col({Group("設定 Set-up", Col({Row({Cell(Command1[6]), Cell(Command1[11]), Cell(Command1[16])}),
                                      Row({Cell(Command1[18]), Cell(Command1[10]), Cell(Command1[22])}),
                                      Row({Cell(Command1[15]), Cell(Command1[17]), Cell(Label4[1])}),
                                      Row({Cell(Label4[2]), Cell(Label4[16]), Cell(Label4[18])})})),
           Group("其他軸 Axes 5..7", Col({Row({Cell(Command1[12]), Cell(Command1[13]), Cell(Command1[14]), Cell(Label4[19])}),
                                          Row({Cell(Label6[4]).Chars(6), Cell(Command2[11]), Cell(Command2[4]), Cell(Label6[5]).Chars(6),
                                               Cell(Command2[12]), Cell(Command2[5]), Cell(Label6[6]).Chars(6), Cell(Command2[13]), Cell(Command2[6])}),
                                          Row({Cell(Label2[46]), Cell(Text1[77]).Chars(6), Cell(Label2[47]), Cell(Text1[78]).Chars(6),
                                               Cell(Label2[48]), Cell(Text1[79]).Chars(6)})})),
           Group("時間 Times", Row({Cell(Label2[22]), Cell(Label2[23]), Cell(Label2[24]), Cell(Label2[7])})),
           Group("其他設定 Settings 41..85", Grid(7, more))}),
  }));
}

bool QZAD5X5B::CodeTyped() const {
  const std::string code = text::Trim(Text1[0].Text());
  return !code.empty() && code == ferra2::TechnicianCode();
}

void QZAD5X5B::Form_Load() {
  auto& q = QZQZ::G();
  auto& t = T();
  // 1-3. The window keeps no close command; line 2; sleep stirring suspended.
  SetControlBox(false);
  q.LineNumber = 2;
  SetCaption("<<<   " + text::Format(q.LineNumber, "0") + " A   >>>");
  t.StirStopFlag = 1;
  // 4-6. Every failing step from here on is passed over (folders that exist stay).
  q.LineNumber = 2;
  for (const char* f : {"D:\\di2zi", "D:\\di2zi\\DAT", "D:\\di2zi\\DATM", "D:\\di2zi\\DATa", "D:\\di2zi\\DAT2", "D:\\di2zi\\DAT3"})
    files::MkDir(f);
  q.BaseFolder = QZQZ::kBaseFolder;
  files::MkDir("D:\\QZ2013");
  files::MkDir("D:\\QZ2013\\vbpp");
  vbdat::G().TextStoreFolder = kTextFolder;
  if (q.LineNumber >= 2) {
    for (const char* f : {"D:\\di2zi2", "D:\\di2zi2\\DAT", "D:\\di2zi2\\DATM", "D:\\di2zi2\\DATa", "D:\\di2zi2\\DAT2", "D:\\di2zi2\\DAT3"})
      files::MkDir(f);
    q.UnitBaseFolder = QZQZ::kUnitBaseFolder;
  }
  // 7-8. The controller window, then the window's place.
  lundr::Link().Load();
  SCGET234(1);
  // 9. The delivery sequence starts paused.
  t.PauseState = 0;
  Label2_Click(6);
  // 11. Jog step 10, the settings, jog step 30, lowering mode on.
  Label1_Click(0);
  putget(0);
  Label1_Click(2);
  Label2_Click(5);
  // 12.
  {
    const std::string r = Row(21, 100);
    t.ManualSwitchFlags[1] = !r.empty() && r[0] == '1' ? 1 : 0;
    t.ManualSwitchFlags[2] = r.size() > 1 && r[1] == '1' ? 1 : 0;
  }
  // 13.
  Timer1.SetInterval(10);
  pvbvb();
}

void QZAD5X5B::Form_Activate() {
  Label2[0].SetBackColor(T().StirStopFlag == 0 ? 9 : 0);
  Label2[3].SetBackColor(T().PlcWordBuffer[0] != 0 ? 9 : 12);
}

void QZAD5X5B::pvbvb() {
  auto text = [](int16_t n) { return noyesbox::CatalogueText(n); };
  auto put = [&](auto& c, int16_t n) {
    const std::string s = text(n);
    if (!s.empty()) c.SetCaption(s);
  };
  put(Label2[0], 632);
  put(Label2[0], 609);
  put(Label2[4], 1978);
  put(Label2[6], 2209);
  put(Label2[7], 609);
  put(Label2[8], 1183);
  put(Label2[9], 2388);
  put(Label2[10], 2389);
  put(Label2[11], 742);
  put(Label2[12], 743);
  put(Label2[22], 470);
  put(Label2[23], 471);
  put(Label2[24], 472);
  put(Label2[46], 118);
  put(Label2[47], 119);
  put(Label2[48], 2178);
  put(Label4[1], 1969);
  put(Label4[2], 1968);
  put(Label4[16], 1973);
  put(Label4[17], 1965);
  put(Label4[18], 1971);
  put(Label4[19], 1965);
  put(Command1[0], 80);
  put(Command1[6], 746);
  put(Command1[7], 41);
  put(Command1[8], 2237);
  put(Command1[10], 1970);
  put(Command1[11], 1961);
  put(Command1[15], 2380);
  put(Command1[16], 100);
  put(Command1[17], 2268);
  put(Command1[18], 1050);
  put(Command1[21], 2027);
  put(Command1[22], 1969);
  // Screens this build does not contain, and the set-up screens not yet built in, stay shut.
  for (int i : {6, 10, 11, 15, 16, 17, 18, 21, 22}) Command1[i].SetEnabled(false);
}

// --- settings ---------------------------------------------------------------------------------

void QZAD5X5B::putget(int16_t mode) {
  auto& t = T();
  auto put = [](int16_t row, const std::string& s) { QZQZ::PutStoreText(21, row, s); };
  if (mode == 2) {
    for (int16_t i = 1; i <= 85; ++i) put(i, text::Trim(Text1[i].Text()));
    put(99, text::Format(text::Val(Text1[39].Text()), "00") + text::Format(text::Val(Text1[86].Text()), "0"));
    put(100, std::string(t.ManualSwitchFlags[1] == 1 ? "1" : "0") + (t.ManualSwitchFlags[2] == 1 ? "1" : "0"));
    std::string enabled;
    for (size_t i = 1; i <= 15; ++i) enabled += t.PositionEnableFlags[i] == 1 ? '1' : '0';
    put(101, enabled);
  }
  for (int16_t i = 1; i <= 85; ++i) Text1[i].SetText(text::Trim(Row(21, i)));
  const std::string r99 = Row(21, 99);
  Text1[39].SetText(text::Format(text::Val(text::Mid(r99, 1, 2)), "#0"));
  const double sleep = text::Val(text::Mid(r99, 3, 1));
  Text1[86].SetText(text::Format(sleep, "0"));
  t.MeteringPortTable[0] = static_cast<float>(sleep);
  const std::string r100 = Row(21, 100);
  t.ManualSwitchFlags[1] = !r100.empty() && r100[0] == '1' ? 1 : 0;
  t.ManualSwitchFlags[2] = r100.size() > 1 && r100[1] == '1' ? 1 : 0;
  const std::string r101 = Row(21, 101);
  for (int i = 1; i <= 15; ++i) {
    const bool on = static_cast<size_t>(i) <= r101.size() && r101[static_cast<size_t>(i - 1)] == '1';
    t.PositionEnableFlags[static_cast<size_t>(i)] = on ? 1 : 0;
    Label9[i - 1].SetBackColor(on ? 9 : 0);
    Label10[i - 1].SetBackColor(on ? 0 : 12);
  }
}

void QZAD5X5B::SCGET234(int16_t mode) {
  const int16_t row = static_cast<int16_t>(QZQZ::G().LineNumber + 10);
  if (mode == 1) {
    const int W = forms::ScreenWidth(), H = forms::ScreenHeight();
    const std::string r = Row(77, row);
    int left = Whole(text::Val(text::Mid(r, 1, 5))), top = Whole(text::Val(text::Mid(r, 6, 5)));
    left = std::max(0, std::min(left, W - 3800));
    top = std::max(0, std::min(top, H - 2200));
    Move(left, top);
    KeptLeft = left;
    KeptTop = top;
  } else if (mode == 2) {
    if ((Left() != KeptLeft || Top() != KeptTop) && Left() >= 0) {
      if (QZQZ::PutStoreText(77, row, text::Format(Left(), "00000") + text::Format(Top(), "00000"))) {
        KeptLeft = Left();
        KeptTop = Top();
      }
    }
  }
}

// --- buttons ----------------------------------------------------------------------------------

void QZAD5X5B::Command1_Click(int index) {
  auto& t = T();
  int16_t result = 0;
  switch (index) {
    case 0:
      SCGET234(2);
      forms::EndProgram(0);
    case 1: {
      const double a = text::Val(Text1[5].Text()), b = text::Val(Text1[19].Text());
      if (a == 0 || b == 0 || !(b > a)) return;
      const double step = (b - a) / 14;
      for (int i = 1; i <= 15; ++i) Text1[4 + i].SetText(text::Format(a + (i - 1) * step, "###0"));
      if (text::Val(Text1[23].Text()) > 0)
        for (int i = 24; i <= 37; ++i) Text1[i].SetText(Text1[23].Text());
      return;
    }
    case 2: Request(result, 2, 0); return;
    case 3: Request(result, 1, 0); return;
    case 4: Request(result, 3, 0); return;
    case 5: Request(result, 4, 0); return;
    case 12: Request(result, 5, 0); return;
    case 13: Request(result, 6, 0); return;
    case 14: Request(result, 7, 0); return;
    case 7: putget(2); return;
    case 8:
      // Every output of both tables off and the controller told; the button waits until the
      // cycle has sent the reset, then may be pressed again.
      t.OutputResetRequest = 9;
      t.StopWordRequest = 1;
      Command1[8].SetEnabled(false);
      return;
    case 19:
    case 20:
      t.OriginSwitchRequest = static_cast<int16_t>(index - 18);
      Command1[19].SetEnabled(false);
      Command1[20].SetEnabled(false);
      return;
    default:
      return;
  }
}

void QZAD5X5B::Command2_Click(int n) {
  const int k = n <= 6 ? n + 1 : n - 6;
  if (k < 1 || k > QZQZ::Bounds().Axes) return;
  const int h = (k - 1) * 20;
  auto& a = T().ProductionAxisTable;
  auto e = [&](int i) -> float& { return a[static_cast<size_t>(h + i)]; };
  if (e(1) > 0 || e(5) > 0) return;
  if (n >= 7) {
    e(4) = std::max(0.0f, e(3) - static_cast<float>(JogStep));
  } else {
    e(4) = std::min(e(3) + static_cast<float>(JogStep), e(11));
  }
  e(1) = 1;
}

void QZAD5X5B::Label1_Click(int index) {
  for (int i = 0; i <= 5; ++i) Label1[i].SetBackColor(0);
  Label1[index].SetBackColor(9);
  JogStep = Whole(text::Val(Label1[index].Caption()));
}

void QZAD5X5B::Label2_Click(int index) {
  auto& t = T();
  int16_t result = 0;
  switch (index) {
    case 0:
      if (t.MeteringPortTable[0] == 0) {
        noyesbox::Show("1000120000", noyesbox::CatalogueText(1148));
        return;
      }
      t.StirStopFlag = t.StirStopFlag == 0 ? 1 : 0;
      Label2[0].SetBackColor(t.StirStopFlag == 1 ? 0 : 9);
      if (t.StirStopFlag == 1)
        for (size_t k = 1; k <= 12; ++k) {
          t.OutputTableB[k] = 0;
          t.OutputTableB[14 + k] = 0;
        }
      return;
    case 1:
      t.WaterSupplyFlag[0] = t.WaterSupplyFlag[0] == 1 ? 0 : 1;
      Label2[1].SetBackColor(t.WaterSupplyFlag[0] == 1 ? 9 : 0);
      if (t.WaterSupplyFlag[0] == 0) {
        t.OutputTableA[15] = 0;
        t.OutputTableA[30] = 0;
      }
      return;
    case 2:
      EndArmed = EndArmed ? 0 : 1;
      Command1[0].SetEnabled(EndArmed == 1);
      Label2[2].SetBackColor(EndArmed ? 12 : 0);
      return;
    case 5:
      LoweringMode = LoweringMode ? 0 : 1;
      Label2[5].SetBackColor(LoweringMode ? 9 : 0);
      return;
    case 6:
      if (t.PauseState == 1) {
        int16_t ok = 0;
        QZQZ::CheckBalanceReadings(ok);
        if (ok != 1) return;
        t.PauseState = 0;
        Label2[6].SetBackColor(0);
      } else {
        t.PauseState = 1;
        Label2[6].SetBackColor(12);
      }
      return;
    case 8:
      if (t.PauseState == 1) {
        WashMode = WashMode ? 0 : 1;
        Label2[8].SetBackColor(WashMode ? 12 : 0);
      } else {
        WashMode = 0;
        Label2[8].SetBackColor(0);
      }
      WashBucket = 0;
      Label2[13].SetBackColor(8);
      Label2[14].SetBackColor(8);
      return;
    case 9:
    case 10:
      Request(result, 2, text::Val(Text1[index - 8].Text()));
      if (result == 0) {
        Label2[index].SetBackColor(9);
        Label2[index == 9 ? 10 : 9].SetBackColor(0);
      }
      return;
    case 11:
    case 12:
      Request(result, 1, text::Val(Text1[index - 8].Text()));
      if (result == 0) {
        Label2[index].SetBackColor(9);
        Label2[index == 11 ? 12 : 11].SetBackColor(0);
      }
      return;
    case 13:
    case 14:
      if (!WashMode) return;
      WashBucket = index - 12;
      Label2[index].SetBackColor(14);
      Label2[index == 13 ? 14 : 13].SetBackColor(8);
      return;
    case 46:
    case 47:
    case 48:
      Request(result, static_cast<int16_t>(index - 41), text::Val(Text1[index + 31].Text()));
      return;
    default:
      return;
  }
}

void QZAD5X5B::Label3_Click(int index) {
  if (index > 2) return;
  float& c = T().BalanceCommandTable[static_cast<size_t>(index + 1)];
  if (c == 0) c = 0.5f;
}

void QZAD5X5B::Label4_Click(int index) {
  auto& t = T();
  if (index == 6 && SelectedPosition > 0) {
    int16_t result = 0;
    Request(result, 4, text::Val(Text1[22 + SelectedPosition].Text()));
  } else if (index == 17 && !(t.DeliveryBlock[0] > 0)) {
    t.DeliveryBlock[0] = 1;
  }
}

void QZAD5X5B::Label6_Click(int index) {
  auto& t = T();
  switch (index) {
    case 2:
      // Only a code the technician typed is checked again here: the panel fills in nothing.
      if (!text::Trim(Text1[0].Text()).empty()) Text1_LostFocus(0);
      return;
    case 7: t.ManualSwitchFlags[1] = 0; return;
    case 8: t.ManualSwitchFlags[1] = 1; return;
    case 9: t.ManualSwitchFlags[2] = 0; return;
    case 10: t.ManualSwitchFlags[2] = 1; return;
    default: return;
  }
}

void QZAD5X5B::Label7_Click(int i) {
  auto& t = T();
  const int p = i + 1;
  for (int j = 0; j <= 17; ++j) Label7[j].SetBackColor(0);
  SelectedPosition = p;
  if (WashMode && WashBucket > 0 && t.PauseState == 1) {
    if (t.DeliveryBlock[0] > 0 || p > 15) return;
    if (t.PositionEnableFlags[static_cast<size_t>(p)] == 1) {
      auto& d = t.DeliveryBlock;
      d[4] = 0;
      d[3] = 2;
      d[11] = static_cast<float>(p);
      d[14] = 6000;
      d[1] = static_cast<float>(WashBucket);
      d[0] = 1;
      Label7[i].SetBackColor(9);
    } else {
      noyesbox::Show("1000120000", noyesbox::CatalogueText(1182));
    }
    return;
  }
  Label7[i].SetBackColor(9);
  const double target = text::Val(Text1[i + 5].Text());
  if (LoweringMode) {
    if (!(t.PositionMoveBlock[0] > 0)) {
      t.PositionMoveBlock[3] = static_cast<float>(p);
      t.PositionMoveBlock[0] = 1;
    }
  } else {
    int16_t result = 0;
    Request(result, 3, target);
  }
}

void QZAD5X5B::TogglePosition(int i) {
  if (!CodeTyped()) return;
  auto& f = T().PositionEnableFlags[static_cast<size_t>(i + 1)];
  f = f == 1 ? 0 : 1;
  Label9[i].SetBackColor(f == 1 ? 9 : 0);
  Label10[i].SetBackColor(f == 1 ? 0 : 12);
}
void QZAD5X5B::Label9_Click(int i) { TogglePosition(i); }
void QZAD5X5B::Label10_Click(int i) { TogglePosition(i); }

// --- text fields ------------------------------------------------------------------------------

void QZAD5X5B::Text1_GotFocus(int index) {
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

void QZAD5X5B::Text1_KeyPress(int index, int& key) {
  Text1[index].SetSelLength(1);
  if (key == 13) {
    key = 0;
    Text1[index >= 84 ? 1 : index + 1].SetFocus();
  }
}

void QZAD5X5B::Text1_KeyDown(int index, int& code, int) {
  if (code == 38 && index > 0) Text1[index - 1].SetFocus();
}

void QZAD5X5B::Text1_LostFocus(int index) {
  if (CodeTyped()) Command1[7].SetEnabled(true);
  const std::string s = Text1[index].Text();
  if (index == 38 && (s.size() >= 3 || text::Val(s) > 12)) Text1[38].SetText("");
  if (index == 39 && (s.size() > 2 || text::Val(s) > 15)) Text1[39].SetText("");
}

// --- status display ---------------------------------------------------------------------------

void QZAD5X5B::Timer1_Timer() {
  auto& t = T();
  // The stop button comes back once the cycle has sent the reset.
  if (!Command1[8].Enabled() && t.OutputResetRequest == 0) Command1[8].SetEnabled(true);
  Label6[7].SetBackColor(t.ManualSwitchFlags[1] != 0 ? 0 : 9);
  Label6[8].SetBackColor(t.ManualSwitchFlags[1] != 0 ? 12 : 0);
  Label6[9].SetBackColor(t.ManualSwitchFlags[2] != 0 ? 0 : 9);
  Label6[10].SetBackColor(t.ManualSwitchFlags[2] != 0 ? 12 : 0);
  const bool interlock = t.PlcInputWords[14] == 1;
  Label5[7].SetCaption(interlock ? "1" : "-");
  Label5[7].SetBackColor(interlock ? 9 : 12);
  for (int i = 0; i <= 2; ++i) Label8[i].SetBackColor(0);
  for (int k = 1; k <= 4; ++k) Label8[k + 4].SetBackColor(t.AxisHomedFlags[static_cast<size_t>(k)] == 0 ? 12 : 0);
  Label4[1].SetForeColor(t.DeliveryBlock[18] != 0 && t.DeliveryBlock[19] != 0 ? 15 : 12);
  Label4[18].SetBackColor(t.ConfiguredBalances == 0 ? 12 : 0);
  for (int a = 1; a <= 3; ++a) {
    const size_t b = static_cast<size_t>(10 * a);
    const std::string& f = t.BalanceDisplayFormats[static_cast<size_t>(a)];
    Label3[a - 1].SetCaption(text::Format(t.BalanceTable[b], f.empty() ? "######0" : f));
    const int colour = static_cast<int>(t.BalanceTable[b - 2]);
    Label3[a - 1].SetBackColor(colour >= 0 && colour <= 15 ? colour : 0);
  }
  for (int k = 1; k <= 4; ++k) {
    Label5[k - 1].SetCaption(text::Format(Axis(k, 6), "0"));
    if (!(Axis(k, 1) > 0) && !(Axis(k, 5) > 0)) {
      Label6[k - 1].SetCaption(text::Format(Axis(k, 3), "#######0"));
      Label6[k - 1].SetBackColor(0);
    } else {
      Label6[k - 1].SetBackColor(12);
      const float shown = Axis(k, 3) >= Axis(k, 4) ? Axis(k, 3) - Axis(k, 13) : Axis(k, 13) + Axis(k, 3);
      Label6[k - 1].SetCaption(text::Format(shown, "#######0"));
    }
  }
}
