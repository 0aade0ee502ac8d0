/*
 * Guides an operator through one batch of stock solution, from the recipe fields to the
 * concentration reached. While the cycle is idle, clicks and edits run gggttt, which turns cup
 * size and the two concentrations into grams of dye and liquid. The start button sets CycleState,
 * and the timer then drives Step, which homes, waits for the cup and opens the weighing dialog for
 * the dye, the coarse liquid and the fine liquid. Screen and dialog exchange targets and results
 * through the shared WeighRequest array. The label captions are working storage as well: later
 * states read amounts back from them, rounded as displayed.
 */
#include "weighing/TTBB02.h"

#include <memory>

#include "platform/forms/layout.h"
#include "platform/text/text.h"
#include "weighing/TTBB01.h"
#include "weighing/gantltables.h"

using namespace gantl;  // the station's forms and their accessors

namespace {
std::unique_ptr<TTBB02> g_stock;

// A position beyond the end of the status text gives a blank. That is not '0', so the homing waits
// in Step (states 2 and 14) hold until the text is long enough.
char StatusChar(int axis, size_t pos) {
  const std::string& s = gantl::G().AxisStatusText[static_cast<size_t>(axis)];
  return s.size() > pos ? s[pos] : ' ';
}
double V(const std::string& s) { return text::Val(s); }
}  // namespace

// Built on first use and kept; a reference taken here is dead after ResetStockScreen.
TTBB02& gantl::StockScreen() {
  if (!g_stock) g_stock = std::make_unique<TTBB02>();
  return *g_stock;
}
void gantl::ResetStockScreen() { g_stock.reset(); }

TTBB02::TTBB02() : Form("TTBB02") {
  SetCaption("母液泡制");
  static const std::pair<int, const char*> kCaptions[] = {
      {0, "杯容量 g"}, {1, "母液濃度%"}, {2, "製作濃度%"}, {9, "色料重"},     {10, "液料重"},   {4, "加液量"},
      {11, "實際濃度"}, {16, "加液量位置"}, {17, "121 ~122"}, {18, "124"}, {6, "???"}, {7, "-"},
      {5, "-"},        {12, "-"},         {14, "-"},        {8, "-"},      {15, "-"},      {3, "0.00"}};
  for (auto [i, c] : kCaptions) Label1[i].SetCaption(c);
  for (int i : {3, 5, 6, 7, 8, 12, 14, 15, 17, 18}) Label1[i].SetBorderStyle(1);
  static const char* const kKeys[48] = {"10000", "5000", "2000", "1500", "1200", "1000", "900",   "800",  "700",   "600",
                                        "500",   "400",  "300",  "200",  "100",  "70",   "50",    "40",   "30",    "25",
                                        "20",    "15",   "10",   "7.5",  "5",    "3",    "2.5",   "2",    "1",     "0.75",
                                        "0.5",   "0.4",  "0.3",  "0.2",  "0.1",  "0.075", "0.05", "0.04", "0.03",  "0.02",
                                        "0.01",  "0.005", "0.002", "0.001", "0.0005", "0.0002", "0.0001", "0"};
  for (int i = 0; i < 48; ++i) {
    Label2[i].SetCaption(kKeys[i]);
    Label2[i].SetBorderStyle(1);
    Label2[i].SetAlignment(forms::vbCenter);
  }
  Text1[0].SetText("500");
  Text1[1].SetText("100");
  Text1[2].SetText("0.5");
  Command1[0].SetCaption("End");
  Command1[1].SetCaption("加色料");
  Command1[3].SetCaption("放棄");
  // Starting stays locked until Label1_Click has recorded a liquid position, which MoveToLiquid
  // needs to choose its station.
  Command1[1].SetEnabled(false);
  Command1[3].SetEnabled(false);
  // The timer stays off until Form_Activate gives it an interval.
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& k, int s) { Text1_KeyDown(i, k, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Layout();
}

void TTBB02::Layout() {
  using namespace forms::lay;
  SetLayout(Row({
      Col({
          Group("配方 Recipe", Grid(2, {Cell(Label1[0]), Cell(Text1[0]).Chars(7), Cell(Label1[1]), Cell(Text1[1]).Chars(7),
                                          Cell(Label1[2]), Cell(Text1[2]).Chars(7), Cell(Label1[9]), Cell(Label1[6]).Sample("99999.99"),
                                          Cell(Label1[10]), Cell(Label1[7]).Sample("99999.99")})),
          Group("加液 Liquid", Grid(4, {Cell(Label1[4]), Cell(Label1[5]).Sample("99999.99"), Cell(Label1[12]).Sample("99999.99"),
                                          Cell(Label1[14]).Sample("99999.99"), Cell(Label1[11]), Cell(Label1[8]).Sample("99.0000"),
                                          Cell(Label1[15]).Sample("99999.99"), Gap(10, 10), Cell(Label1[16]), Cell(Label1[17]),
                                          Cell(Label1[18]), Gap(10, 10)})),
          // The balance's reading and the prompt line (any prompt of the table) are sized from their
          // longest words.
          Group("天平 Balance", Row({Cell(Label1[3]).Says({"-9999.99"}),
                                     Cell(Label1[13]).Says(std::vector<std::string>(gantld::Prompts().begin(), gantld::Prompts().end()))})),
          Row({Cell(Command1[1]), Cell(Command1[3]), Cell(Command1[0])}),
      }),
      Group("數字 Keypad", Grid(6, Each(Label2)).Uniform()),
  }));
}

void TTBB02::Prompt(int n) { Label1[13].SetCaption(gantl::G().PromptTable[static_cast<size_t>(n)]); }

void TTBB02::Form_Load() {
  CenterOnScreen();
  Move(Left() + 2000, Top() - 200);
  LiquidPosition = 0;
  CycleState = 0;
  FirstActivateDone = 0;
  gantl::G().WeighCancelRequest = 0;
}

void TTBB02::Form_Activate() {
  Timer1.SetInterval(30);
  // The screen is activated again when it returns to the front, so the timer is restarted each
  // time, but the setup below runs once per load. Repeating the mode 0 calculation during a cycle
  // would replace the weighed dye with the computed one.
  if (FirstActivateDone != 0) return;
  FirstActivateDone = 1;
  // Key 28 carries "1", the same value KeypadValue starts with, so highlight and value agree.
  Label2_Click(28);
  int16_t mode = 0;
  float liquid = 0;
  gggttt(mode, liquid);
}

// Mode 0 computes the dye from the recipe and then the liquid; any other mode keeps the dye in
// Label1[6], which state 99 has set to the weighed grams, and computes the liquid alone. With cup
// 500, stock 100 % and target 0.5 %, dye is 500 * 0.5 / 100 = 2.50 and liquid 2.50 * 100 / 0.5 -
// 2.50 = 497.50. If 2.60 g were really weighed, the liquid becomes 517.40, which keeps the target
// concentration.
void TTBB02::gggttt(int16_t& mode, float& liquid) {
  if (mode == 0) {
    Label1[6].SetCaption("???");
    const float cup = static_cast<float>(V(Text1[0].Text()));
    const float stock = static_cast<float>(V(Text1[1].Text()));
    const float target = static_cast<float>(V(Text1[2].Text()));
    // Leaving here does not touch liquid, which is why callers set it to 0 first.
    if (!(stock > 0 && target > 0)) return;
    const float dye = cup * target / stock;
    if (dye < cup) Label1[6].SetCaption(text::Format(dye, "###0.00"));
  }
  Label1[7].SetCaption("???");
  const float stock = static_cast<float>(V(Text1[1].Text()));
  const float target = static_cast<float>(V(Text1[2].Text()));
  const float dye = static_cast<float>(V(Label1[6].Caption()));
  float computed = 0;
  if (dye > 0 && stock > 0 && target > 0) {
    computed = dye * stock / target - dye;
    Label1[7].SetCaption(text::Format(computed, "###0.00"));
  }
  liquid = computed;
}

// Label1[6] is left out on purpose: the start button tests its dye amount right after this call,
// and state 7 uses it as the target.
void TTBB02::ClearResults() {
  for (int i : {7, 5, 12, 8, 13, 14, 15}) Label1[i].SetCaption("-");
}

void TTBB02::CancelOpenDialog() {
  // Only a dialog open now is told to cancel; a later one starts without it.
  if (WeighDialogOpen()) gantl::G().WeighCancelRequest = 1;
}

void TTBB02::Command1_Click(int index) {
  auto& g = gantl::G();
  if (index == 1) {
    g.WeighCancelRequest = 0;
    ClearResults();
    SetBackColor(8);
    // Under half a gram of dye the cycle does not start, and the buttons stay as they were.
    if (V(Label1[6].Caption()) < 0.5) return;
    Command1[3].SetEnabled(true);
    Command1[1].SetEnabled(false);
    CycleState = 1;
  } else if (index == 3) {
    Command1[1].SetEnabled(true);
    Command1[3].SetEnabled(false);
    // Entry 2 is not cleared: an open dialog keeps its tare there and still needs it to work out
    // the grams already poured when it handles the cancel on its next tick.
    for (int i : {0, 1, 3, 4, 8, 9, 10}) g.WeighRequest[static_cast<size_t>(i)] = 0;
    CancelOpenDialog();
    CycleState = 0;
    SetBackColor(12);
    int16_t mode = 0;
    float liquid = 0;
    gggttt(mode, liquid);
  } else if (index == 0) {
    CancelOpenDialog();
    CycleState = 0;
    Timer1.SetInterval(0);
    Unload();
  }
}

void TTBB02::Label1_Click(int index) {
  // The recipe and the liquid position are frozen while a cycle runs, because later states read
  // them again.
  if (CycleState != 0) return;
  ClearResults();
  const double k = V(KeypadValue);
  if (index == 0) {
    // Cups below 100 g are refused, as are stock concentrations above 100 % further down. The
    // results have been cleared by then and are not computed again.
    if (k < 100) return;
    Text1[0].SetText(KeypadValue);
  } else if (index == 1) {
    if (k > 100) return;
    Text1[1].SetText(KeypadValue);
  } else if (index == 2) {
    Text1[2].SetText(KeypadValue);
  } else if ((index == 17 || index == 18) && LiquidPosition == 0) {
    // The first choice holds until the form is loaded again, since a further click on 17 or 18
    // finds LiquidPosition already set.
    LiquidPosition = static_cast<int16_t>(index);
    Label1[index].SetBackColor(9);
    Command1[1].SetEnabled(true);
  }
  int16_t mode = 0;
  float liquid = 0;
  gggttt(mode, liquid);
}

void TTBB02::Label2_Click(int index) {
  for (int i = 0; i < 48; ++i) Label2[i].SetBackColor(0);
  Label2[index].SetBackColor(9);
  KeypadValue = Label2[index].Caption();
}

void TTBB02::Text1_GotFocus(int index) {
  if (CycleState != 0) return;
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

void TTBB02::Text1_KeyPress(int index, int& key) {
  if (key == forms::vbKeyReturn) return;
  // Selecting the character after the caret makes the typed one replace it, so typing overwrites
  // the old number from the start, where Text1_GotFocus put the caret.
  Text1[index].SetSelLength(1);
}

void TTBB02::Text1_KeyDown(int index, int& keyCode, int) {
  if (keyCode == forms::vbKeyReturn) {
    // Return walks down the three fields and then to the start button if it is unlocked; leaving a
    // field recomputes the amounts through Text1_LostFocus.
    if (index < 2) Text1[index + 1].SetFocus();
    else if (Command1[1].Enabled()) Command1[1].SetFocus();
  } else if (keyCode == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}

void TTBB02::Text1_LostFocus(int) {
  if (CycleState != 0) return;
  int16_t mode = 0;
  float liquid = 0;
  gggttt(mode, liquid);
}

void TTBB02::MoveToLiquid() {
  gantl::MoveToStation(LiquidPosition == 17 ? 13 : 16);
}

// Hands one weighing to the dialog. left and top travel in entries 1 and 2, which the dialog reads
// as it loads; unless both are positive it uses its own default place. Without setLimits, entries
// 11 to 13 keep their earlier values, which a hand pour does not use.
void TTBB02::OpenDialog(float mode, float left, float top, float target, float outlet, float largest, float limit,
                        float tolerance, bool setLimits) {
  auto& g = gantl::G();
  auto& w = g.WeighRequest;
  w[0] = mode;
  w[1] = left;
  w[2] = top;
  w[3] = target;
  w[4] = outlet;
  // The done flag must be 0 before the dialog shows, or the waiting state would take the previous
  // weighing's result for this one.
  w[8] = w[9] = w[10] = 0;
  if (setLimits) {
    w[11] = largest;
    w[12] = limit;
    w[13] = tolerance;
  }
  if (mode == 1 && outlet > 0) g.OutputRequest[1] = 1;
  // The dialog picks up a request while loading, so one still open is closed first.
  if (WeighDialogOpen()) WeighDialog().Unload();
  ShowWeighDialog();
}

// Ends the cycle for success and cancel alike. The -1 in entry 8 has to be read before the entries
// are cleared; after a cancelled fine step it is still there when state 14 gets here.
void TTBB02::Finish() {
  auto& g = gantl::G();
  auto& w = g.WeighRequest;
  const bool failed = w[8] == -1;
  for (int i : {1, 0, 3, 4, 8, 9, 10}) w[static_cast<size_t>(i)] = 0;
  if (!failed) {
    Prompt(14);
    SetBackColor(8);
    g.OutputRequest[1] = 0.5f;
  } else {
    Prompt(2);
    SetBackColor(12);
    g.OutputRequest[1] = 3;
  }
  Command1[1].SetEnabled(true);
  Command1[3].SetEnabled(false);
  CycleState = 0;
}

void TTBB02::Timer1_Timer() {
  auto& g = gantl::G();
  Label1[3].SetCaption(text::Format(g.BalanceWeight[1], "##0.00"));
  Label1[3].SetBackColor(g.BalanceState[1]);
  // A dialog that is still in front keeps this screen waiting (its timer comes back when the
  // screen is active again; without a window system that is when the dialog has closed).
  if (WeighDialogOpen()) return;
  Step();
}

// Advances the cycle by at most one wait per tick. Normal order is 1, 2, 3, 5, 6, 7, 99, 8, 9, 10,
// 11, 12, 133, 134, 13, 14. The elapsed time is taken once on entry, so a stamp made in a state
// counts from the next tick.
void TTBB02::Step() {
  auto& g = gantl::G();
  auto& w = g.WeighRequest;
  auto& sat = g.StationAxisTable;
  if (text::Val(std::string(1, StatusChar(1, 7))) != 0 || text::Val(std::string(1, StatusChar(2, 7))) > 0) return;
  const double elapsed = gantl::Since(StateTime);
  auto stamp = [&] { StateTime = gantl::Now(); };
  const bool stable = g.BalanceState[1] != 12;
  const float weight = g.BalanceWeight[1];
  switch (CycleState) {
    case 1:
      Prompt(2);
      g.HomingRequest[1] = 1;
      sat[11] = 0;
      stamp();
      CycleState = 2;
      break;
    case 2:
      // The half second gives the request time to show in the status text; without it an old '0'
      // could pass for finished homing.
      if (!(elapsed > 0.5 && StatusChar(1, 6) == '0' && StatusChar(2, 6) == '0' && g.HomingRequest[1] == 0)) break;
      CycleState = 3;
      [[fallthrough]];
    case 3:
      Prompt(2);
      gantl::MoveToStation(16);
      CycleState = 5;
      break;
    case 5:
      if (stable) {
        ReferenceWeight = weight;
        g.OutputRequest[1] = 1;
        CycleState = 6;
      }
      break;
    // Waits for the cup. A gain of more than 5 g over the reference counts as the cup being put
    // on: from 0.10 to 85.30 g is 85.20, so it goes on. A drop of more than 0.5 g means something
    // was taken off the pan, so state 5 takes a new reference.
    case 6:
      Prompt(7);
      if (stable && weight - ReferenceWeight < -0.5f) {
        CycleState = 5;
      } else if (stable && weight - ReferenceWeight > 5) {
        g.OutputRequest[1] = 1;
        ReferenceWeight = weight;
        CycleState = 7;
      }
      break;
    case 7:
      Prompt(12);
      CycleState = 99;
      OpenDialog(1, 2600, 1600, static_cast<float>(V(Label1[6].Caption())), 0, 0, 0, 0, false);
      break;
    case 99: {
      // Entry 8 means grams only once the done flag is set; while it runs, the dialog keeps its
      // start time there.
      if (w[9] == 0) break;
      if (w[8] == -1) {
        Finish();
        break;
      }
      Label1[6].SetCaption(text::Format(w[8], "#0.00"));
      // Any error in the hand-poured dye is made good by recomputing the liquid from the weighed
      // grams.
      int16_t mode = 1;
      float liquid = 0;
      gggttt(mode, liquid);
      Label1[7].SetCaption(text::Format(liquid, "#0.00"));
      if (liquid > 40) {
        Prompt(2);
        MoveToLiquid();
        stamp();
        CycleState = 8;
      } else {
        // Little liquid: no coarse step; the fine step takes all of it.
        Label1[5].SetCaption("0");
        // Poses as a finished coarse weighing of 0 g, so state 9 passes the whole amount on to the
        // fine step.
        w[8] = 0;
        w[9] = 1;
        CycleState = 9;
      }
      break;
    }
    case 8:
      if (elapsed >= 1) {
        Prompt(4);
        CycleState = 9;
        // Flag "A" selects automatic pulses, anything else a hand pour. The tolerance of 30 g ends
        // the automatic coarse step early: of 517.40 g it may leave up to 30 g to the fine step.
        OpenDialog(g.StationSettings.Flag(14) != "A" ? 1 : 0, 2600, 1600, static_cast<float>(V(Label1[7].Caption())), 122,
                   400, 180, 30, true);
      }
      break;
    case 9: {
      if (w[9] == 0) break;
      if (w[8] == -1) {
        Finish();
        break;
      }
      const float coarse = w[8];
      Label1[5].SetCaption(text::Format(coarse, "#0.00"));
      const float remainder = static_cast<float>(V(Label1[7].Caption())) - coarse;
      // Stays 0 when the fine step is skipped, so the total in state 12 is the coarse amount
      // alone.
      Label1[12].SetCaption("0");
      stamp();
      if (remainder <= 0.02f) {
        CycleState = 12;
      } else {
        Label1[12].SetCaption(text::Format(remainder, "#0.00"));
        FineTarget = remainder;
        Prompt(2);
        MoveToLiquid();
        CycleState = 10;
      }
      break;
    }
    case 10:
      if (elapsed > 1 && !(sat[6] > 0)) {
        Prompt(4);
        CycleState = 11;
        OpenDialog(g.StationSettings.Flag(13) != "A" ? 1 : 0, 0, 0, FineTarget, 121, 40, 180, 0.02f, true);
      }
      break;
    case 11:
      if (w[9] == 0) break;
      // A cancel here still homes through states 13 and 14 before Finish reports it.
      if (w[8] == -1) {
        CycleState = 13;
        break;
      }
      Label1[12].SetCaption(text::Format(w[8], "#0.00"));
      gantl::MoveToStation(16);
      stamp();
      CycleState = 12;
      break;
    case 12: {
      if (!(elapsed >= 1 && sat[6] < 1)) break;
      const float liquid = static_cast<float>(V(Label1[7].Caption()));
      if (liquid > 0) {
        const float total = static_cast<float>(V(Label1[5].Caption()) + V(Label1[12].Caption()));
        const float dye = static_cast<float>(V(Label1[6].Caption()));
        Label1[14].SetCaption(text::Format(total, "#0.00"));
        Label1[15].SetCaption(text::Format(liquid - total, "#0.00"));
        const float target = static_cast<float>(V(Text1[2].Text()));
        // The dye is fixed, so concentration falls as the total mass grows. With target 0.5, dye
        // 2.60, liquid 517.40 and 518.40 really added, it is 0.5 * 520.00 / 521.00 = 0.4990, and
        // Label1[15] shows -1.00.
        Label1[8].SetCaption(text::Format(target * (dye + liquid) / (dye + total), "#0.0000"));
      }
      CycleState = 133;
      [[fallthrough]];
    }
    case 133:
      Prompt(16);
      ReferenceWeight = weight;
      g.OutputRequest[1] = 0.3f;
      CycleState = 134;
      break;
    // A drop of more than 10 g from the filled weight means the cup has been lifted off; homing
    // waits for that.
    case 134:
      if (stable && weight - ReferenceWeight < -10) CycleState = 13;
      break;
    case 13:
      Prompt(2);
      if (sat[6] == 0) g.HomingRequest[1] = 1;
      if (sat[12] == 0) g.HomingRequest[2] = 1;
      stamp();
      CycleState = 14;
      break;
    case 14:
      if (elapsed > 1 && StatusChar(1, 6) == '0' && StatusChar(2, 6) == '0' && g.HomingRequest[1] == 0) Finish();
      break;
    default:
      break;
  }
}
