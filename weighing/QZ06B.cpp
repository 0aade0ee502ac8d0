// QZ06B: start-up, buttons, toggles, the queue list and the text boxes.
#include "weighing/QZ06B.h"

#include <memory>

#include "platform/files/files.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"
#include "weighing/GANTLA.h"
#include "weighing/GANTLB.h"
#include "weighing/TTBB01.h"
#include "weighing/TTBB02.h"
#include "weighing/a2006dat.h"
#include "weighing/gantltables.h"

using namespace gantl;  // the station's forms and their accessors

namespace {
std::unique_ptr<QZ06B> g_main;

// Characters 7 (flag) and 8 (busy) of an axis status text; blank before the first poll.
char StatusChar(int axis, size_t pos) {
  const std::string& s = gantl::G().AxisStatusText[static_cast<size_t>(axis)];
  // An axis with no status text yet reads as a blank, which is not '0', so the home check before
  // the stock screen refuses it just like an axis away from home. Positions count from 0: pos 6 is
  // the seventh character.
  return s.size() > pos ? s[pos] : ' ';
}
}  // namespace

// The screen is built on the first call and the same object is returned until ResetMainScreen
// destroys it; a reference kept across that reset dangles, and the next call builds a new screen
// with fresh state.
QZ06B& gantl::MainScreen() {
  if (!g_main) g_main = std::make_unique<QZ06B>();
  return *g_main;
}
void gantl::ResetMainScreen() { g_main.reset(); }

QZ06B::QZ06B() : Form("QZ06B") {
  SetCaption("配方傳送計量程式");
  static const char* const kButtons[11] = {"End", "歸零", "計量", "重新啟動", "緊急停止", "加入",
                                           "DEL", "save", "製母液", "操作設定", "配方輸入"};
  for (int i = 0; i <= 10; ++i) Command1[i].SetCaption(kButtons[i]);
  Command1[3].SetEnabled(false);
  Command1[6].SetEnabled(false);
  Command2[0].SetCaption("-");
  Command2[1].SetCaption("+");
  static const char* const kHeadings[20] = {"No.",      "料號 Code", "濃度 Amount", "單位", "種類",   "瓶號",  "母液濃度",
                                            "計量 g",   "差 g",      "差 %",        "位置", "濃度 %", "料號",  "差",
                                            "單位",     "種類",      "瓶號",        "濃度", "佇列",   "頁"};
  for (int i = 0; i <= 19; ++i) Label1[i].SetCaption(kHeadings[i]);
  // Headings without a column of their own on this screen.
  for (int i : {6, 8, 10, 18, 19}) {
    Label1[i].SetVisible(false);
    Label1[i].Move(0, 0, 15, 15);
  }
  Label1[11].SetBackColor(9);
  Label1[17].SetBackColor(8);
  Label3[0].SetCaption("0");
  for (int n = 1; n <= 15; ++n) Label3[n].SetCaption(text::Format(n, "#0"));
  Label10[0].SetCaption("位置");
  for (int k = 1; k <= 15; ++k) Label10[k].SetCaption(text::Format(k, "#0"));
  for (int i = 0; i <= 10; ++i) Label20[i].SetCaption(text::Format(i + 1, "#0"));
  Label21[2].SetCaption("DEL");
  static const char* const kIndicators[9] = {"放物重", "-", "0.00", "", "補量", "", "停止攪拌", "暫停", "中止"};
  for (int i = 0; i <= 8; ++i) Label15[i].SetCaption(kIndicators[i]);
  static const char* const kDeviations[7] = {"0", "0.01", "0.02", "0.03", "0.04", "0.05", "0.06"};
  for (int i = 0; i <= 6; ++i) Label16[i].SetCaption(kDeviations[i]);
  for (int i = 7; i <= 13; ++i) Label16[i].SetCaption("0");
  for (auto* a : {&Label2, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label11, &Label12, &Label13, &Label17})
    a->ForEach([](int, forms::Label& l) { l.SetBorderStyle(1); });
  Label14.ForEach([](int, forms::Label& l) { l.SetBorderStyle(1); });
  Label18.ForEach([](int, forms::Label& l) { l.SetBorderStyle(1); });
  for (int i : {1, 2, 3, 5}) Label15[i].SetBorderStyle(1);

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label14.OnClick([this](int i) { Label14_Click(i); });
  Label15.OnClick([this](int i) { Label15_Click(i); });
  Label19.OnClick([this](int i) { Label19_Click(i); });
  Label20.OnClick([this](int i) { Label20_Click(i); });
  Label21.OnClick([this](int i) { Label21_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& k, int s) { Text1_KeyDown(i, k, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  // Both timers stay stopped until they are needed: Form_Activate starts Timer1, and the abort
  // click starts Timer2, which stops itself when its sequence ends.
  Timer1.SetInterval(0);
  Timer2.SetInterval(0);
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Timer2.OnTimer([this] { Timer2_Timer(); });
  BoxTimer.SetInterval(0);
  BoxTimer.OnTimer([this] { ShowBoxes(); });
  Layout();
}

void QZ06B::Prompt(int n) {
  // A number outside 0 to 18 leaves the prompt that is already showing.
  if (n >= 0 && n <= 18) Label15[3].SetCaption(gantl::G().PromptTable[static_cast<size_t>(n)]);
}

void QZ06B::Form_Load() {
  // The station's folders; a failure shows later as a file that cannot be read.
  for (const char* folder : {"c:\\roroza", "c:\\veskexe\\data"}) files::MkDir(folder);
  Link().Load();
  CycleState = 0;
  PlacedWeightToggle = 0;
  gantld::gantld();
  int16_t record = 101;
  if (!a2006dat::SettingsFile(1, record)) Label15[3].SetCaption("設定檔 vesk10.80 無法讀取 Settings file unreadable");
  CenterOnScreen();
  FirstActivateDone = 0;
  CycleRecord[0] = 0;
  CyclePaused = 0;
  StirStopToggle = 0;
  AbortState = 0;
  // Each page button carries the first queue record of its page: button 0 shows 1, button 1 shows
  // 61, button 20 shows 1201. Label19_Click reads the number back from the caption, so the caption
  // is data and not just decoration.
  for (int p = 0; p <= 20; ++p) Label19[p].SetCaption(text::Format(60 * p + 1, "###0"));
}

void QZ06B::Form_Activate() {
  PUTGET(0);
  // No yield here: the window system activates the window while it delivers the click that
  // activated it, and a click taken from the queue inside that delivery is lost (the button
  // sees its release before its press). The cycle timer yields on every tick anyway.
  Timer1.SetInterval(30);
  // Later activations, such as the return from the stock screen or the manual panel, only refresh
  // the count and restart Timer1. The first one also selects calculation mode 0, the first queue
  // page with its first job, and layout 1; InActivation is set around these calls.
  if (FirstActivateDone == 0) {
    InActivation = true;
    Label1_Click(11);
    Label19_Click(0);
    Label20_Click(0);
    PUTGET(1);
    InActivation = false;
    FirstActivateDone = 1;
  }
}

// The zeroing, weighing and recipe entry buttons go off together when a cycle starts and come back
// in state 15 of the cycle or at the end of the abort sequence.
void QZ06B::SetGateButtons(bool on) {
  Command1[1].SetEnabled(on);
  Command1[2].SetEnabled(on);
  Command1[10].SetEnabled(on);
}

void QZ06B::Command1_Click(int index) {
  auto& g = gantl::G();
  switch (index) {
    case 0:
      forms::EndProgram(0);
    case 1:
      if (CycleState > 0) return;
      // Entry 6 belongs to axis 1 and entry 12 to axis 2. An axis whose entry is not 0 gets no
      // homing request, the same test the cycle makes in state 14.
      if (g.StationAxisTable[6] == 0) g.HomingRequest[1] = 1;
      if (g.StationAxisTable[12] == 0) g.HomingRequest[2] = 1;
      break;
    case 2: {
      int16_t missing = 0, lines = 0;
      P1515B(missing, lines);
      if (CycleState > 0) {
        // A press that starts nothing says why (in a box shown from the event loop's outermost
        // level: the cycle goes on meanwhile).
        boxes_.Add("計量進行中 Job " + text::Trim(ShownJobCode) + " is being weighed (cycle state " +
                   std::to_string(CycleState) + "): 計量 starts nothing until it ends or is aborted");
        return;
      }
      // A job whose every line holds its grams is done: weighing it again would put a second
      // recipe into a cup and write over its record. Its weighed amounts are cleared first (the
      // difference heading) when it is to be weighed again.
      if (JobWeighed(SelectedRecord)) {
        forms::MsgBox("工作已計量完成 Job " + text::Trim(ShownJobCode) + " (queue record " + std::to_string(SelectedRecord) +
                          ") has been weighed: every line holds its grams. It is not weighed again; to weigh it anew, "
                          "clear its weighed amounts first (差 heading)",
                      forms::vbExclamation);
        return;
      }
      SetGateButtons(false);
      // This only arms the cycle: the next Timer1 tick finds a state other than 0 and calls
      // AADDPP, which begins by homing both axes.
      CycleState = 1;
      // Form_Load clears entry 0, so the first start after loading sends the command word and
      // stamps the time; a start that finds the entry at 1 leaves the earlier stamp alone.
      if (CycleRecord[0] == 0) {
        g.CommandWordTable[0] = 1;
        g.CommandWordTable[1] = 1;
        CycleRecord[0] = 1;
        CycleRecord[1] = gantl::Now();
        CycleRecord[2] = CycleRecord[3] = 0;
      }
      break;
    }
    case 3:
      // Restart and emergency stop enable each other, so only the one that can follow is offered.
      // The request is 2 to run and 1 to stop, the same values the abort uses.
      Command1[4].SetEnabled(true);
      Command1[3].SetEnabled(false);
      g.OutputRequest[0] = 2;
      break;
    case 4:
      Command1[3].SetEnabled(true);
      Command1[4].SetEnabled(false);
      g.OutputRequest[0] = 1;
      break;
    case 5:
      if (CycleState > 0) return;
      PUTGET(2);
      // The count stays blank only until PUTGET(0) runs again from the cycle timer.
      Label21[0].SetCaption("");
      break;
    case 6: {
      // The whole queue goes: never while a job of it is being weighed.
      if (!Command1[6].Enabled() || CycleState > 0) return;
      int32_t r = 0;
      a2006dat::JobQueueFile(3, r, 0);
      Label19_Click(0);
      break;
    }
    case 7: {
      // Text boxes 36 to 50 hold the bottle numbers of positions 1 to 15, so position 1 is box 36
      // and position 15 is box 50.
      for (int k = 1; k <= 15; ++k) g.StationSettings.SetSingle(k, static_cast<float>(text::Val(Text1[35 + k].Text())));
      int16_t r = SelectedLayout;
      a2006dat::SettingsFile(2, r);
      // StationSettings is one shared buffer. Record 101 is read back after the layout is saved,
      // because the cycle takes its hand or station dosing flags from whatever record the buffer
      // holds.
      r = 101;
      a2006dat::SettingsFile(1, r);
      break;
    }
    case 8:
      if (StatusChar(1, 6) != '0' || StatusChar(2, 6) != '0') {
        Label15[3].SetCaption("軸不在原點, 請先歸零 Axes not at home: zero them first");
        return;
      }
      // With Timer1 stopped, the live weight, the queue count and the retry of failed writes all
      // pause while the other screen is in front; Form_Activate starts it again.
      Timer1.SetInterval(0);
      StockScreen().Show();
      break;
    case 9:
      if (CycleState > 0) return;
      Timer1.SetInterval(0);
      ManualPanel().Show();
      break;
    case 10:
      if (CycleState >= 1) return;
      if (!launch::Shell("c:\\veskexe\\hollck.exe")) Label15[3].SetCaption("配方輸入程式無法啟動 hollck.exe cannot be started");
      break;
    default:
      break;
  }
}

void QZ06B::Command2_Click(int index) {
  if (index == 1) {
    if (CycleState > 0 && CycleState != 134) return;
    // The pages form a ring of 21 times 60 rows: a step forward from page 20, row 59 lands on page
    // 0, row 0, and a step back from there returns to page 20, row 59.
    if (++QueueRow > 59) {
      QueueRow = 0;
      if (++QueuePage > 20) QueuePage = QueueRow = 0;
    }
    if (CycleState == 134) CycleState = 3;
  } else {
    if (CycleState > 0) return;
    if (--QueueRow < 0) {
      QueueRow = 59;
      if (--QueuePage < 0) {
        QueuePage = 20;
        QueueRow = 59;
      }
    }
  }
  // While this is set, Label19_Click changes the page without selecting its first row, which would
  // load that job and overwrite QueueRow. The wanted row is then selected by the second call.
  PageStepBusy = 1;
  const int16_t row = QueueRow;
  Label19_Click(QueuePage);
  Label14_Click(row);
  PageStepBusy = 0;
  if (CycleState > 0) {
    Command2[0].SetEnabled(false);
    Command2[1].SetEnabled(false);
  }
}

void QZ06B::Label1_Click(int index) {
  if (index == 11) {
    CalcMode = 0;
    // Headings without a column of their own on this screen.
  for (int i : {6, 8, 10, 18, 19}) {
    Label1[i].SetVisible(false);
    Label1[i].Move(0, 0, 15, 15);
  }
  Label1[11].SetBackColor(9);
    Label1[17].SetBackColor(8);
    KZPCCC();
  } else if (index == 17) {
    CalcMode = 1;
    Label1[11].SetBackColor(8);
    Label1[17].SetBackColor(9);
    pj333B();
  } else if (index == 13) {
    // The order matters: the weighed amounts are cleared, then the goods note is dropped so that
    // the goods step will run again, and only then is the row selected anew to show the cleared
    // job.
    printa(8, SelectedRecord);
    DropGoodsNote();
    Label14_Click(QueueRow);
  }
}

void QZ06B::Label14_Click(int index) {
  // A row can be clicked while idle or in state 134, where the cycle waits for the cup to be
  // lifted. In state 134 only the highlight moves; the job is loaded and becomes the selected
  // record only when the cycle is idle.
  if (!(CycleState < 1 || CycleState == 134)) return;
  for (int i = 0; i <= 59; ++i) Label14[i].SetBackColor(0);
  Label14[index].SetBackColor(12);
  // The caption is the record number itself: row 5 of page 2 shows 126, since that page begins at
  // 121. An empty caption gives 0 and selects nothing.
  const int32_t r = static_cast<int32_t>(text::Val(Label14[index].Caption()));
  if (r > 0 && CycleState == 0) {
    QueueRow = static_cast<int16_t>(index);
    printa(0, r);
    SelectedRecord = r;
  }
}

void QZ06B::Label15_Click(int index) {
  auto& g = gantl::G();
  switch (index) {
    case 0:
      if (CycleState > 0) return;
      PlacedWeightToggle = PlacedWeightToggle == 0 ? 1 : 0;
      Label15[0].SetCaption(PlacedWeightToggle == 1 ? "-" : "放物重");
      // The job is shown again so that its figures are worked out with the new setting.
      if (SelectedRecord > 0) printa(0, SelectedRecord);
      break;
    case 2:
      ShowWeighDialog();
      break;
    case 6:
      StirStopToggle = StirStopToggle == 0 ? 1 : 0;
      Label15[6].SetBackColor(StirStopToggle == 1 ? 12 : 0);
      g.CommandWordTable[0] = 1;
      g.CommandWordTable[1] = StirStopToggle;
      break;
    case 7:
      // A pause makes AADDPP return before its state switch, so the state is kept and the cycle
      // goes on from it; the live weight and the write retries continue in Timer1_Timer.
      CyclePaused = CyclePaused == 0 ? 1 : 0;
      Label15[7].SetBackColor(CyclePaused == 1 ? 12 : 0);
      break;
    case 8:
      // The state must be saved before it is cleared. Timer2_Timer uses it to tell whether a cup
      // stands on the balance (7 to 134) and whether a line was being weighed (11), whose grams
      // still have to be recorded.
      AbortFromState = CycleState;
      CycleState = 0;
      Label3[0].SetCaption("0");
      g.OutputRequest[0] = 1;
      // A weighing left running would dose on once the station runs again.
      if (WeighDialogOpen()) g.WeighCancelRequest = 1;
      AbortState = 1;
      AbortStamp = gantl::Now();
      Timer2.SetInterval(30);
      break;
    default:
      break;
  }
}

void QZ06B::Label19_Click(int index) {
  if (CycleState > 0) return;
  for (int i = 0; i <= 20; ++i) Label19[i].SetBackColor(0);
  Label19[index].SetBackColor(12);
  const int base = static_cast<int>(text::Val(Label19[index].Caption()));
  // The captions must be set before PUTGET(1), which reads the record numbers from them to look up
  // the job codes.
  for (int i = 0; i <= 59; ++i) Label14[i].SetCaption(text::Format(base + i, "###0"));
  PUTGET(1);
  if (PageStepBusy != 1) Label14_Click(0);
  QueuePage = static_cast<int16_t>(index);
}

void QZ06B::Label20_Click(int index) {
  if (CycleState > 0) return;
  auto& g = gantl::G();
  for (int i = 0; i <= 10; ++i) Label20[i].SetBackColor(0);
  Label20[index].SetBackColor(9);
  SelectedLayout = static_cast<int16_t>(text::Val(Label20[index].Caption()));
  SelectedLayoutButton = static_cast<int16_t>(index);
  int16_t r = SelectedLayout;
  a2006dat::SettingsFile(1, r);
  for (int k = 1; k <= 15; ++k) {
    const float v = g.StationSettings.Single(k);
    // A position without a bottle, stored as a value below 1, is shown as an empty box rather than
    // as 0.
    Text1[35 + k].SetText(v < 1 ? std::string() : text::Format(text::CInt(v), "##0"));
  }
  P1515();
  // The layout was read into the shared settings buffer only to fill the boxes, so record 101 is
  // put back for the cycle.
  r = 101;
  a2006dat::SettingsFile(1, r);
}

void QZ06B::Label21_Click(int index) {
  if (index != 2 || CycleState > 0) return;
  // Deleting the queue takes two steps: this label arms the DEL button and a second click on it
  // disarms it again.
  DeleteArm = DeleteArm == 0 ? 1 : 0;
  Label21[2].SetBackColor(DeleteArm == 1 ? 12 : 0);
  Command1[6].SetEnabled(DeleteArm == 1);
}

// Mode 0 only refreshes the count in Label21[0]. Mode 2 first adds to the queue and then continues
// as mode 1, which shows the queue's length and the job code beside each row of the page.
void QZ06B::PUTGET(int16_t mode) {
  int32_t n = 0;
  if (mode == 0) {
    a2006dat::JobQueueFile(0, n, 2);
    Label21[0].SetCaption(text::Format(n, "###0"));
    return;
  }
  if (mode == 2) a2006dat::JobQueueFile(0, n, 1);
  if (mode != 1 && mode != 2) return;
  a2006dat::JobQueueFile(0, n, 4);
  Label21[1].SetCaption(text::Format(n, "###0"));
  for (int i = 0; i <= 59; ++i) {
    int32_t r = static_cast<int32_t>(text::Val(Label14[i].Caption()));
    // Rows past the end of the queue are blanked: with 75 records, the page starting at 61 fills
    // rows 0 to 14 and clears the rest.
    if (r > n || r < 1) {
      Label18[i].SetCaption("");
    } else {
      // Each read replaces the shared QueueJob, so after the loop it holds the last job listed,
      // not the selected one.
      a2006dat::JobQueueFile(1, r, 0);
      Label18[i].SetCaption(text::Trim(gantl::G().QueueJob.JobCode()));
    }
  }
}

// --- text boxes: overtype, Enter to the next box, Up to the previous one --------------------

void QZ06B::Text1_GotFocus(int index) {
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

void QZ06B::Text1_KeyPress(int index, int& key) {
  if (key == forms::vbKeyReturn) return;
  // Selecting the one character after the caret makes the typed key replace it, which gives
  // overtyping. GotFocus puts the caret at the start for this; Enter is let through because it
  // only moves the focus.
  Text1[index].SetSelLength(1);
}

void QZ06B::Text1_KeyDown(int index, int& keyCode, int) {
  if (keyCode == forms::vbKeyReturn) {
    // Enter goes round from box 50 to box 0, while Up stops at box 0. Moving the focus also runs
    // Text1_LostFocus for the box being left, so its entry is checked and the recipe recalculated.
    Text1[index == 50 ? 0 : index + 1].SetFocus();
  } else if (keyCode == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}

void QZ06B::Text1_LostFocus(int index) {
  // With the eleventh layout button chosen, leaving a box neither checks the entry nor
  // recalculates. The return comes before InLostFocus is set, so the flag cannot be left on.
  if (SelectedLayoutButton == 10) return;
  InLostFocus = true;
  if (index >= 36 && index <= 50) {
    const int b = text::CInt(text::Val(Text1[index].Text()));
    // Bottle numbers run from 1 to 900 after rounding; 0, 901 or plain letters empty the box. The
    // recipe is recalculated in either case.
    if (b < 1 || b > 900) Text1[index].SetText("");
    else P1515();
  }
  KZPCCC();
  InLostFocus = false;
}
