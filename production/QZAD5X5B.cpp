#include "production/QZAD5X5B.h"

#include <algorithm>
#include <memory>

#include "common/controllerframe.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/PLCINPUT.h"
#include "production/QZAD5X4.h"
#include "production/QZQZ.h"
#include "production/newpp.h"
#include "production/noyes.h"
#include "production/prodsetup.h"
#include "production/prodtables.h"
#include "production/prodwords.h"
#include "production/setup/setupscreens.h"

using prodtables::T;

namespace {
std::unique_ptr<QZAD5X5B> g_panel;
std::unique_ptr<QZAD5X4> g_delivery;
constexpr const char* kTextFolder = "D:\\QZ2013\\vbpp\\";
constexpr int16_t kStore = 21;
// The link label's room: the control group's width, lines enough for the longest fault.
constexpr int kLineTwips = 5400;
constexpr int kLineLines = 6;
QZAD5X5B& Of(QZAD5X5& f) { return static_cast<QZAD5X5B&>(f); }
float AxisWord(int k, int element) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + element)]; }
// Why homing axis 1 or 3 cannot start yet (empty when it can): on this machine the carriage
// (axis 1) moves only with the suction pipe (axis 2) at its origin, and axis 3 only once axis 4
// has been homed and stands at its origin. The move request refuses these without a word; the
// buttons say why.
std::string HomingRefusal(int axis) {
  if (T().PlcWordBuffer[0] == 0) return std::string();
  if (axis == 1 && AxisWord(2, 6) != 0) return "軸 1 須待軸 2 回原點 Axis 1 waits: home axis 2 first";
  if (axis == 3 && (AxisWord(4, 6) != 0 || T().HomingBlock[1] == 0)) return "軸 3 須待軸 4 回原點 Axis 3 waits: home axis 4 first";
  return std::string();
}
void Request(int16_t axis, double target) {
  int16_t result = 0;
  int32_t p = text::CLng(target);
  QZQZ::RequestAxisMove(result, axis, p);
}
}  // namespace

namespace ferra2 {

QZAD5X5Variant PanelVariant() {
  QZAD5X5Variant v;
  v.formName = "QZAD5X5B";
  v.title = "<<<   2 A   >>>";
  v.jogSteps = {10, 20, 30, 50, 100, 500};
  v.firstStep = 0;
  v.loadedStep = 2;
  v.timerMs = 10;
  v.release = false;
  v.balances = 3;
  v.store = [](QZAD5X5& f, int mode) { Of(f).Store(mode); };
  v.positionClick = [](QZAD5X5& f, int index) { return Of(f).Label7_Click(index); };
  v.label2Click = [](QZAD5X5& f, int index) { Of(f).Label2_Click(index); };
  v.tick = [](QZAD5X5& f) { Of(f).Tick(); };
  v.layout = [](QZAD5X5&) {};  // the two-unit panel lays out its own controls
  return v;
}

DeliveryScreenVariant DeliveryVariant() {
  DeliveryScreenVariant v;
  v.Line = 2;
  v.QuestionPrefix = "0011120000";
  v.EndButton = true;
  v.OnEnd = [] {
    if (PanelMade()) Panel().SetWindowState(0);
  };
  v.SetsDeliveryElements12And7 = true;
  v.EmptyingElement12 = 5;
  v.EmptyingElement7 = 25;
  return v;
}

QZAD5X5B& Panel() {
  if (!g_panel) g_panel = std::make_unique<QZAD5X5B>();
  return *g_panel;
}
bool PanelMade() { return g_panel != nullptr; }
QZAD5X4& DeliveryScreen() {
  if (!g_delivery) g_delivery = std::make_unique<QZAD5X4>(DeliveryVariant());
  return *g_delivery;
}
bool DeliveryScreenMade() { return g_delivery != nullptr; }
void ResetPanel() {
  g_delivery.reset();
  g_panel.reset();
}

}  // namespace ferra2

QZAD5X5B::QZAD5X5B() : QZAD5X5(ferra2::PanelVariant()) {
  // The two-unit panel's own controls.
  static const std::pair<int, const char*> kLabel2[] = {{0, "睡眠攪拌"}, {1, "供水"}, {2, "END"}, {3, "COM"}, {4, "排水位置"},
                                                        {5, "降"}, {6, "暫停"}, {7, "睡眠攪拌"}, {8, "計量桶清洗"},
                                                        {13, "1"}, {14, "2"}};
  for (const auto& [i, c] : kLabel2) {
    auto& l = Label2.Load(i);
    l.SetCaption(c);
    l.SetBackColor(0);
    l.SetForeColor(15);
    l.SetAlignment(forms::vbCenter);
  }
  for (int i : {5, 17}) {
    auto& l = Label4.Load(i);
    l.SetCaption(i == 5 ? "Y" : "步進歸零");
    l.SetBackColor(0);
    l.SetForeColor(15);
    l.SetAlignment(forms::vbCenter);
  }
  Text1.Load(86);
  // This machine has three balances and four axes.
  for (int b = 3; b <= 4; ++b) Label3[b].SetVisible(false);
  for (int i : {3, 4}) Label8[i].SetVisible(false);
  for (int i = 9; i <= 11; ++i) Label8[i].SetVisible(false);
  Command1[9].SetVisible(false);
  // Every box of rows 1..85 is a setting of store 21.
  for (int b = 41; b <= 85; ++b) Text1[b].SetVisible(true);

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });

  using namespace forms::lay;
  std::vector<Node> axes;
  static const char* const kAxis[] = {"", "1 天平站 Stations", "2 吸管 Suction", "3 Y", "4 Z"};
  static const int kHome[] = {0, 3, 2, 4, 5};
  for (int k = 1; k <= 4; ++k) {
    axes.push_back(Text(kAxis[k]));
    axes.push_back(Cell(Label5[k - 1]).Chars(3).Says({prodwords::kWord}));
    axes.push_back(Cell(Label6[k - 1]).Chars(8).Says({prodwords::kWord}));
    axes.push_back(Cell(Label8[k + 4]).Chars(2));
    axes.push_back(Cell(Command2[k + 6]).W(450));
    axes.push_back(Cell(Command2[k - 1]).W(450));
    axes.push_back(Cell(Command1[kHome[k]]).W(900));
  }
  const std::vector<std::string> weights = prodwords::BalanceWeights(prodwords::kStoredWeightPlaces);
  // The link label: the line's state, or the faults the delivery screen keeps shown; its own
  // room in the control group, the longest of these wrapping inside it.
  const std::string heldCode(30, 'W');
  const std::string held = QZAD5X4::HeldBucketWords(2, 15, heldCode, 99999);
  const std::string queue = newpp::DeliveryQueuePath(15, 2);
  const std::vector<std::string> line = {controllerframe::NoControllerPortText(), controllerframe::SilentLineText(88),
                                         QZAD5X4::UnwrittenWeightsWords(queue), QZAD5X4::UnwrittenCutWords(queue),
                                         QZAD5X4::UnrecordedBucketsWords(QZAD5X4::BucketMarkPath()),
                                         QZAD5X4::BucketDeliveredWords(held, 15), QZAD5X4::BucketKeptWords(held),
                                         QZAD5X4::BucketKeptWords(QZAD5X4::RinseWaterWords(2, 15, 99999))};
  std::vector<Node> positions;
  for (int i = 0; i < 18; ++i) {
    positions.push_back(Cell(Label7[i]).Chars(2));
    positions.push_back(Cell(Text1[i + 5]).Chars(6));
    // Positions 16 and 17's axis-4 fields are the port and the drain position (Control).
    positions.push_back(i == 15 || i == 16 ? Gap(10, 10) : Cell(Text1[i + 23]).Chars(6));
    if (i < 15) {
      positions.push_back(Cell(Label9[i]));
      positions.push_back(Cell(Label10[i]));
    } else {
      positions.push_back(Gap(10, 10));
      positions.push_back(Gap(10, 10));
    }
  }
  std::vector<Node> moves = {Cell(Label2[9]), Cell(Text1[1]).Chars(6), Cell(Label2[10]), Cell(Text1[2]).Chars(6),
                             Cell(Label2[11]), Cell(Text1[3]).Chars(6), Cell(Label2[12]), Cell(Text1[4]).Chars(6)};
  std::vector<Node> others;
  for (int i = 41; i <= 85; ++i)
    if (i < 77 || i > 79) others.push_back(Cell(Text1[i]).Chars(5));
  std::vector<Node> doors;
  for (int i : {6, 11, 16, 18, 10, 22, 15, 17, 21}) doors.push_back(Cell(Command1[i]));
  for (int i : {1, 2, 16, 18}) doors.push_back(Cell(Label4[i]));
  SetLayout(Row({Col({Group("軸 Axes", Grid(7, axes)), Group("步距 Jog step", Cells(Label1)), Group("移動 Moves", Grid(4, moves)),
                      Group("天平 Balances", Grid(3, {Cell(Label3[0]).Chars(9).Says(weights), Cell(Label3[1]).Chars(9).Says(weights),
                                                     Cell(Label3[2]).Chars(9).Says(weights),
                                                     Cell(Label8[0]).Chars(2), Cell(Label8[1]).Chars(2), Cell(Label8[2]).Chars(2)})),
                      Group("模式 Modes", Grid(4, {Cell(Label2[0]), Cell(Text1[86]).Chars(2), Cell(Label2[1]), Cell(Label2[5]),
                                                   Cell(Label2[6]), Cell(Label2[8]), Cell(Label2[13]).Chars(2), Cell(Label2[14]).Chars(2),
                                                   Cell(Label4[17]), Text("吸管 Pipe down ok"), Cell(Label5[7]).Chars(2).Says({"1", "-"}),
                                                   Gap(10, 10)}))}),
                 Col({Group("位置 Positions  Y / Z / 使用 in use", Col({Row({Cell(Label4[5]).W(600), Cell(Label4[6]).W(600),
                                                                             Cell(Command1[1]).W(600)}),
                                                                        Grid(10, positions)})),
                      // Axes 5..7 are not on this machine: their buttons and moves are refused.
                      Group("其他軸 Axes 5..7 (none here)",
                            Grid(6, {Cell(Label2[46]), Cell(Text1[77]).Chars(6), Cell(Label2[47]), Cell(Text1[78]).Chars(6),
                                     Cell(Label2[48]), Cell(Text1[79]).Chars(6), Cell(Label5[4]).Chars(3), Cell(Label6[4]).Chars(6),
                                     Cell(Label5[5]).Chars(3), Cell(Label6[5]).Chars(6), Cell(Label5[6]).Chars(3), Cell(Label6[6]).Chars(6),
                                     Cell(Command2[11]).W(450), Cell(Command2[4]).W(450), Cell(Command2[12]).W(450),
                                     Cell(Command2[5]).W(450), Cell(Command2[13]).W(450), Cell(Command2[6]).W(450),
                                     Cell(Command1[12]), Cell(Command1[13]), Cell(Command1[14]), Cell(Label4[19]), Gap(10, 10),
                                     Gap(10, 10)}))}),
                 Col({Group("控制 Control", Col({Grid(4, {Cell(Command1[8]), Cell(Command1[19]), Cell(Command1[20]), Gap(10, 10),
                                                          Cell(Label2[3]), Cell(Text1[38]).Chars(3), Cell(Label2[4]),
                                                          Cell(Text1[39]).Chars(3)}),
                                                 Cell(LineLabel).Says(line).W(kLineTwips).Lines(kLineLines)})),
                      Group("開關 Switches", Grid(3, {Text("1"), Cell(Label6[7]), Cell(Label6[8]), Text("2"), Cell(Label6[9]),
                                                     Cell(Label6[10])})),
                      Group("時間 Times", Row({Cell(Label2[22]), Cell(Label2[23]), Cell(Label2[24]), Cell(Label2[7])})),
                      Group("畫面 Screens", Grid(3, doors)),
                      Group("其他設定 Settings 41..85", Grid(7, others)),
                      Group("存檔 Save", Row({Cell(Text1[0]).Chars(12), Cell(Command1[7]), Cell(Label2[2]), Cell(Command1[0])}))})}));
}

// --- start-up ---------------------------------------------------------------------------------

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
  cfgkit::RegisterScreens();
  // 7. The controller window: machine configuration, link and cycle.
  lundr::Link().Load();
  // The port box and the words under it follow the controller line.
  lundr::Link().lineShown = [this](bool silent) { ShowLineWords(silent); };
  // 11-13 (the panel's load): jog step 10, the settings, jog step 30, the 10 ms display and
  // the captions; then the window's place.
  QZAD5X5::Form_Load();
  SCGET234(1);
  // 9. The delivery sequence starts paused.
  t.PauseState = 0;
  Label2_Click(6);
  // 10. The delivery sequence screen, shown and minimised.
  QZAD5X4& delivery = ferra2::DeliveryScreen();
  delivery.Show();
  delivery.SetWindowState(1);
  // The sequence's fault (a queue file that cannot be written, a bucket held) in the line's
  // words while the line itself is well.
  delivery.faultShown = [this] { ShowLineWords(lundr::LinkLoaded() && lundr::Link().LineSilent()); };
  // 11. Lowering mode on.
  LoweringMode = 0;
  Label2_Click(5);
  // Captions of the two-unit panel's own controls.
  using prodsetup::Caption;
  Caption(Label2[0], 632);
  Caption(Label2[0], 609);
  Caption(Label2[4], 1978);
  Caption(Label2[6], 2209);
  Caption(Label2[7], 609);
  Caption(Label2[8], 1183);
  Caption(Label4[1], 1969);
  Caption(Label4[2], 1968);
  Caption(Label4[17], 1965);
  Caption(Command1[21], 2027);
  Caption(Command1[22], 1969);
  // END waits for its arming; screens this program does not contain stay shut.
  Command1[0].SetEnabled(false);
  for (int i : {15, 17}) Command1[i].SetEnabled(false);
  for (int i : {2, 16, 18}) Label4[i].SetEnabled(false);
}

QZAD5X5B::~QZAD5X5B() {
  if (lundr::LinkLoaded()) lundr::Link().lineShown = nullptr;
  if (ferra2::DeliveryScreenMade()) ferra2::DeliveryScreen().faultShown = nullptr;
}

void QZAD5X5B::Form_Activate() {
  Label2[0].SetBackColor(T().StirStopFlag == 0 ? 9 : 0);
  ShowLineWords(lundr::LinkLoaded() && lundr::Link().LineSilent());
}

void QZAD5X5B::ShowLineWords(bool silent) {
  const int32_t port = T().PlcWordBuffer[0];
  Label2[3].SetBackColor(silent || port == 0 ? 12 : 9);
  const std::string words = port == 0 ? controllerframe::NoControllerPortText()
                            : silent  ? controllerframe::SilentLineText(port)
                            : ferra2::DeliveryScreenMade() ? ferra2::DeliveryScreen().Fault()
                                                           : "";
  LineLabel.SetCaption(words);
  LineLabel.SetBackColor(words.empty() ? BackColor() : forms::QBColor(12));
}

void QZAD5X5B::SCGET234(int16_t mode) {
  const int16_t row = static_cast<int16_t>(QZQZ::G().LineNumber + 10);
  if (mode == 1) {
    const std::string r = prodsetup::StoreRow(77, row);
    int left = text::CInt(text::Val(text::Mid(r, 1, 5))), top = text::CInt(text::Val(text::Mid(r, 6, 5)));
    left = std::max(0, std::min(left, forms::ScreenWidth() - 3800));
    top = std::max(0, std::min(top, forms::ScreenHeight() - 2200));
    forms::Form::Move(left, top);
    KeptLeft = left;
    KeptTop = top;
  } else if (mode == 2 && (Left() != KeptLeft || Top() != KeptTop) && Left() >= 0) {
    if (prodsetup::PutRow(77, row, text::Format(Left(), "00000") + text::Format(Top(), "00000"))) {
      KeptLeft = Left();
      KeptTop = Top();
    }
  }
}

// Row 99 of store 21: the drain position (characters 1-2) and the sleep-stirring digit (3).
void QZAD5X5B::Store(int mode) {
  if (mode == 2)
    prodsetup::PutRow(kStore, 99, text::Format(text::Val(Text1[39].Text()), "00") + text::Format(text::Val(Text1[86].Text()), "0"));
  const std::string r = prodsetup::StoreRow(kStore, 99);
  Text1[39].SetText(text::Format(text::Val(text::Mid(r, 1, 2)), "#0"));
  const double sleep = text::Val(text::Mid(r, 3, 1));
  Text1[86].SetText(text::Format(sleep, "0"));
  T().MeteringPortTable[0] = static_cast<float>(sleep);
}

// --- controls ---------------------------------------------------------------------------------

void QZAD5X5B::Command1_Click(int index) {
  switch (index) {
    case 0:
      SCGET234(2);
      forms::EndProgram(0);
    case 15:
    case 17:
      return;  // screens this program does not contain
    case 21:
      SetWindowState(1);
      ferra2::DeliveryScreen().SetWindowState(0);
      return;
    case 22:
      prodsetup::Open("QZADX9");
      return;
    case 3:
    case 4: {
      const std::string why = HomingRefusal(index == 3 ? 1 : 3);
      if (!why.empty()) {
        noyesbox::Show("1000120000", why);
        return;
      }
      QZAD5X5::Command1_Click(index);
      return;
    }
    default:
      QZAD5X5::Command1_Click(index);
      return;
  }
}

void QZAD5X5B::Label2_Click(int index) {
  auto& t = T();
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
      // Outside a pause the wash mode is simply off.
      WashMode = t.PauseState == 1 && !WashMode ? 1 : 0;
      Label2[8].SetBackColor(WashMode ? 12 : 0);
      WashBucket = 0;
      Label2[13].SetBackColor(8);
      Label2[14].SetBackColor(8);
      return;
    case 13:
    case 14:
      if (!WashMode) return;
      WashBucket = index - 12;
      Label2[index].SetBackColor(14);
      Label2[index == 13 ? 14 : 13].SetBackColor(8);
      return;
    default:
      return;
  }
}

void QZAD5X5B::Label4_Click(int index) {
  auto& d = T().DeliveryBlock;
  switch (index) {
    case 6:
      if (SelectedPosition >= 1) Request(4, text::Val(Text1[22 + SelectedPosition].Text()));
      return;
    case 17:
      if (!(d[0] > 0)) d[0] = 1;  // a run of the delivery block from its first step
      return;
    case 2:
    case 16:
    case 18:
    case 19:
      return;  // screens this program does not contain, and no action
    default:
      QZAD5X5::Label4_Click(index);
      return;
  }
}

// A position click: a wash delivery in wash mode, otherwise a move of axis 3 or, in lowering
// mode, the position move of axes 3 and 4.
bool QZAD5X5B::Label7_Click(int i) {
  auto& t = T();
  const int p = i + 1;
  Label7.ForEach([](int, forms::Label& l) { l.SetBackColor(0); });
  SelectedPosition = p;  // the position of the Z button
  if (WashMode && WashBucket > 0 && t.PauseState == 1) {
    if (t.DeliveryBlock[0] > 0 || p > 15) return true;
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
    return true;
  }
  Label7[i].SetBackColor(9);
  if (LoweringMode) {
    if (!(t.PositionMoveBlock[0] > 0)) {
      t.PositionMoveBlock[3] = static_cast<float>(p);
      t.PositionMoveBlock[0] = 1;
    }
  } else {
    Request(3, text::Val(Text1[i + 5].Text()));
  }
  return true;
}

void QZAD5X5B::Text1_LostFocus(int index) {
  QZAD5X5::Text1_LostFocus(index);
  const std::string s = Text1[index].Text();
  if (index == 38 && (s.size() >= 3 || text::Val(s) > 12)) Text1[38].SetText("");
  if (index == 39 && (s.size() > 2 || text::Val(s) > 15)) Text1[39].SetText("");
}

void QZAD5X5B::Tick() {
  auto& t = T();
  // The stop button comes back once the cycle has sent the reset.
  if (!Command1[8].Enabled() && t.OutputResetRequest == 0) Command1[8].SetEnabled(true);
  for (int i = 0; i <= 2; ++i) Label8[i].SetBackColor(0);
  Label4[18].SetBackColor(t.ConfiguredBalances == 0 ? 12 : 0);
}
