#include "production/QZAD5X2.h"

#include <memory>

#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/DRAW3.h"
#include "production/PLCINPUT.h"
#include "production/QZQZ.h"
#include "production/newpp.h"
#include "production/prodtables.h"

namespace {
std::unique_ptr<QZAD5X2> g_main;
constexpr const char* kTextFolder = "D:\\QZ2013\\vbpp\\";
}  // namespace

namespace lundr {
QZAD5X2& MainScreen() {
  if (!g_main) g_main = std::make_unique<QZAD5X2>();
  return *g_main;
}
bool MainScreenMade() { return g_main != nullptr; }
void ResetMainScreen() { g_main.reset(); }
}  // namespace lundr

QZAD5X2::QZAD5X2() : Form("QZAD5X2") {
  SetCaption("lundr 生產溶解配送機 Production machine");
  SetControlBox(false);
  Command1[0].SetCaption("結束 End");
  Command1[13].SetCaption("STOP");
  Command1[13].SetBackColor(12);
  Command1[13].SetForeColor(15);
  Label19[2].SetCaption("控制器 PLC");
  Label19[3].SetCaption("-");
  Label19[3].SetAlignment(forms::vbCenter);
  Label19[9].SetCaption(" ");
  Label19[9].SetBackColor(12);
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  using namespace forms::lay;
  SetLayout(Col({Group("控制器連線 Controller link",
                       Row({Cell(Label19[2]), Cell(Label19[3]).Chars(4), Cell(Label19[9]).W(600)})),
                 Group("操作 Commands", Row({Cell(Command1[13]).W(1600), Cell(Command1[0]).W(1600)}))}));
}

void QZAD5X2::Form_Load() {
  CenterOnScreen();
  // Every step of the start-up that fails is passed over; the next one runs.
  for (const char* folder : {"D:\\QZ2013", "D:\\QZ2013\\vbpp", "D:\\di2zi", "D:\\di2zi\\DAT", "D:\\di2zi\\DATM",
                             "D:\\di2zi\\DATa", "D:\\di2zi\\DAT2", "D:\\di2zi\\DAT3"})
    files::MkDir(folder);
  vbdat::G().TextStoreFolder = kTextFolder;
  QZQZ::G().BaseFolder = QZQZ::kBaseFolder;
  QZQZ::G().LineNumber = 1;
  lundr::Link().Load();
  getput(0);
  auto& t = prodtables::T();
  t.WaterSupplyFlag[0] = 0;
  t.TankReference = {-99999, -99999};
  t.StirStopFlag = 1;
  t.BalanceCheckResults = {0, -1, -1, -1, -1, -1};
  newpp::OutputTestValuesFile(1, 1, QZQZ::G().LineNumber);
  t.PositionsConfirmed = 0;
  ShowLink();
  Timer1.SetInterval(20);
  t.PauseState = 1;
  for (int k = 1; k <= t.PipeCount && k <= 12; ++k) {
    QZQZ::PipeHoleFile(1, static_cast<int16_t>(k), 0);
    t.PipeHoleTable[static_cast<size_t>(k)] = QZQZ::G().PipeHoleValue;
    // The carriage point of the pipe at its saved hole, which the map's checks measure against.
    int16_t blocked = 0;
    DRAW3::CheckPipeReach(static_cast<int16_t>(k), t.PipeHoleTable[static_cast<size_t>(k)], blocked);
  }
}

void QZAD5X2::ShowLink() {
  const int32_t port = prodtables::T().PlcWordBuffer[0];
  if (port == 0) {
    Label19[9].SetBackColor(12);
    Label19[3].SetCaption("-");
  } else {
    Label19[3].SetCaption("COM" + text::Trim(text::Format(port, "##0")));
    Label19[9].SetBackColor(9);
  }
}

void QZAD5X2::Timer1_Timer() { ShowLink(); }

void QZAD5X2::getput(int mode) {
  if (mode == 0) {
    QZQZ::StoreNumber(78, 1, 5);
    const std::string row = QZQZ::G().ConfigStoreRow;
    const int left = text::CInt(text::Val(text::Mid(row, 1, 5)));
    const int top = text::CInt(text::Val(text::Mid(row, 6, 5)));
    // A stored position off the screen is pulled back inside it.
    if (left > 0 && left + Width() <= forms::app().ScreenWidth()) SetLeft(left);
    if (top > 0 && top + Height() <= forms::app().ScreenHeight()) SetTop(top);
  } else {
    QZQZ::PutStoreText(78, 1, text::Format(std::max(0, Left()), "00000") + text::Format(std::max(0, Top()), "00000"));
  }
}

void QZAD5X2::Command1_Click(int index) {
  if (index == 0) {
    getput(1);
    if (!QZQZ::SaveBalanceWeights(9))
      forms::MsgBox("秤重值無法存檔 The balance weights could not be saved: " + QZQZ::ConfigStorePath(23));
    Timer1.SetInterval(0);
    forms::app().EndProgram(0);
  } else if (index == 13) {
    QZQZ::AllOutputsOff();
  }
}
