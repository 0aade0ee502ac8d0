/*
 * Measures how much each step time delivers, for one bottle column and nine pipe columns, and
 * stores the table. A column button prepares a run and sets RunState to 1; from then on the timer
 * refreshes the balance display and calls ppcccc, which advances the run by at most one state per
 * tick. Averages are collected in the captions of Label4, and putget moves them between the screen
 * and the calibration record. Saving is enabled only once all 30 steps are done, while a failure
 * ends the run through FailRun.
 */
#include "console/PP06.h"

#include <cmath>

#include "common/vbdat.h"
#include "console/UUPPA.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/uuppa_messages.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

// Used as captions and parsed back by Label2_Click, so each entry must stay a plain number. The
// order fixes the row of each step in the stored record.
const std::array<const char*, 30> PP06::kStepTimes = {
    "10",   "7.5",  "5",    "3.5",  "2",    "1.5",  "1",    "0.8",  "0.6",  "0.4",
    "0.35", "0.3",  "0.25", "0.20", "0.18", "0.16", "0.14", "0.13", "0.12", "0.11",
    "0.10", "0.09", "0.08", "0.07", "0.06", "0.05", "0.04", "0.03", "0.02", "0.01"};
// Short steps are repeated more often before averaging. The largest value is 10, the number of
// cells for single weights.
const std::array<int, 30> PP06::kBottleRepeats = {1, 1, 1, 1, 1, 2, 2, 3, 4, 4, 4, 4, 4, 5, 5,
                                                  5, 6, 6, 6, 7, 7, 8, 8, 9, 9, 9, 9, 9, 10, 10};

namespace {

constexpr int kBlack = 0, kGrey = 8, kLightBlue = 9, kLightCyan = 11, kLightRed = 12, kYellow = 14;

std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 0;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return vbdat::G().TextStoreResult;
}

// A float resolves seconds of the day to about 0.008 s near midnight, fine enough for the waits of
// half a second and more.
float Now() { return static_cast<float>(text::Timer()); }

// Seconds from a stamp of the clock of seconds since midnight; a stamp from before midnight
// counts across it.
double Since(float stamp) { return text::ElapsedSince(stamp); }

int16_t Whole(const std::string& s) { return text::CInt(text::Val(s)); }

}  // namespace

PP06::PP06() : Form("PP06") {
  Layout();
  SetSize(15000, 10500);
  for (int s = 0; s < 30; ++s) {
    Label1[s].SetCaption(std::to_string(s + 1));
    Label2[s].SetCaption(kStepTimes[static_cast<size_t>(s)]);
    Label2[s].SetForeColor(kYellow);
    Label2[s].SetBackColor(kBlack);
  }
  // Repeat counts: the bottle column as in the step table, one drip per step for the pipes.
  for (int c = 0; c <= 9; ++c)
    for (int s = 0; s < 30; ++s)
      Label5[30 * c + s].SetCaption(std::to_string(c == 0 ? kBottleRepeats[static_cast<size_t>(s)] : 1));
  for (int i = 0; i <= 9; ++i) {
    Label7[i].SetCaption(std::to_string(i + 1));
    Label7[i].SetBackColor(kGrey);
  }
  Text1[0].SetText("1");
  Label8[0].SetCaption("1");
  Label8[1].SetCaption("2");
  Command1[1].SetEnabled(false);
  Timer1.SetInterval(0);

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  // Elements 0 and 1 choose the balance; the higher ones are readouts and ignore clicks.
  Label8.OnClick([this](int i) { if (i <= 1) Label8_Click(i); });
}

void PP06::pvbvb() {
  SetCaption(Catalogue(711));
  for (int i = 0; i <= 9; ++i) Command2[i].SetCaption(Catalogue(static_cast<int16_t>(712 + i)));
  Command1[1].SetCaption(Catalogue(722));
  Command1[2].SetCaption(Catalogue(723));
}

void PP06::Form_Load() {
  CenterOnScreen();
  FirstActivation = 0;
  Timer1.SetInterval(10);
  // The stock-solution station drips its cold small pipe like a bottle.
  if (MS(44) == 9)
    for (int s = 0; s < 30; ++s) Label5[180 + s].SetCaption(Label5[s].Caption());
}

void PP06::Form_Activate() {
  pvbvb();
  // Later activations refresh the captions only; loading again would overwrite averages not yet
  // saved.
  if (FirstActivation != 0) return;
  CommandSlot() = 4;
  putget(0);
  Label8_Click(0);
  SetStatus(-3);
  FirstActivation = 1;
}

void PP06::SetStatus(int16_t code) {
  int16_t fatal = 0;
  std::string s;
  UUPPA::ShowMessageByCode(code, 0, fatal, s);
  Label6[3].SetCaption(s);
}

// Mode 0 loads, other modes save. Values 1 to 30 hold the step times and column c follows from 30
// * (c + 1) + 1, so column 2, step 5 is value 95 and label 64. Loading shows values of 0 or less
// as blanks and leaves the step captions alone.
void PP06::putget(int16_t mode) {
  auto& rec = plsdat::G().DripCalibration;
  int16_t m = 0, r = 1;
  if (mode == 0) {
    m = 1;
    if (!plsdat::DripCalibrationFile(m, r)) return;
    for (int s = 1; s <= 30; ++s) {
      for (int c = 0; c <= 9; ++c) {
        float v = rec.Value(30 * (c + 1) + s);
        Label4[30 * c + s - 1].SetCaption(v > 0 ? text::Format(v, "##0.00") : "");
      }
      forms::DoEvents();
    }
    return;
  }
  for (int s = 1; s <= 30; ++s) {
    rec.SetValue(s, static_cast<float>(text::Val(Label2[s - 1].Caption())));
    for (int c = 0; c <= 9; ++c)
      rec.SetValue(30 * (c + 1) + s, static_cast<float>(text::Val(Label4[30 * c + s - 1].Caption())));
  }
  m = 2;
  plsdat::DripCalibrationFile(m, r);
}

// Also called by ppcccc before each drip, so a run sets its own step time whatever was clicked
// before.
void PP06::Label2_Click(int index) {
  for (int s = 0; s < 30; ++s) Label2[s].SetBackColor(kBlack);
  Label2[index].SetBackColor(kLightRed);
  StepTime = static_cast<float>(text::Val(Label2[index].Caption()));
}

void PP06::Label8_Click(int index) {
  Label8[0].SetBackColor(kBlack);
  Label8[1].SetBackColor(kBlack);
  Label8[index].SetBackColor(kLightBlue);
  // Balance 2 uses the slots 50 higher, for example MS(52) where balance 1 uses MS(2).
  BalanceOffset = static_cast<float>(50 * index);
}

void PP06::Command2_Click(int index) {
  // Runs whose check drip could never deliver are refused here, with the message the run
  // would end on: pipe 129 has no water slot, the stock-solution station drips a bottle at
  // no position, and a bottle position above 120 names no bottle valve.
  const bool noDrip = index == 9 || (index == 0 && (MS(44) == 9 || Whole(Text1[0].Text()) > 120));
  if (noDrip) {
    UUPPA::NumberedMessage m = UUPPA::MessageOfCode(12);
    forms::MsgBox(Catalogue(m.record), forms::vbOKOnly);
    return;
  }
  // Column buttons stay off until the run fails or its result is saved, so two runs cannot
  // overlap.
  for (int i = 0; i <= 9; ++i) Command2[i].SetEnabled(false);
  Command1[1].SetEnabled(false);
  RunState = 0;
  Column = 0;
  StepTime = 0;
  StateStamp = 0;
  DripStamp = 0;
  BlinkStamp = 0;
  Blink = 0;
  for (int s = 0; s < 30; ++s) Label4[30 * index + s].SetCaption("");
  Column = static_cast<float>(index);
  DripPosition = static_cast<int16_t>(index == 0 ? 0 : 120 + index);
  // Pipe column 3 gives 123. It is written to the box as well because state 4 takes the position
  // from there again.
  if (index > 0) Text1[0].SetText(text::Format(DripPosition, "##0"));
  // Hands the run to the timer, which ignores it while RunState is 0.
  RunState = 1;
  StepIndex = 0;
  Command1[2].SetFocus();
}

void PP06::Command1_Click(int index) {
  if (index == 1) {
    putget(1);
    Command1[1].SetEnabled(false);
    for (int i = 0; i <= 9; ++i) Command2[i].SetEnabled(true);
  } else if (index == 2) {
    CommandSlot() = 3;
    T().MainButtonsRequest = 2;
    // Stopped before unloading, so a run in progress gets no further tick.
    Timer1.SetInterval(0);
    Unload();
  }
}

void PP06::Timer1_Timer() {
  const int b = text::CInt(BalanceOffset);
  Label8[2].SetCaption(text::Format(text::ElapsedSince(MS(b + 1)), "##0.0"));
  // The mask keeps the colour number within 0 to 15.
  Label6[1].SetBackColor(text::CInt(MS(b + 0)) & 15);
  Label6[1].SetCaption(text::Format(MS(b + 2), "####0.00"));
  if (Since(BlinkStamp) > 1) {
    Blink += 1;
    if (Blink > 1) Blink = 0;
    BlinkStamp = Now();
  }
  Label6[3].SetForeColor(Blink != 0 ? kLightRed : kLightCyan);
  // The net weight, current less reference, is shown only while the balance's flag slot is 1.
  if (MS(b + 4) == 1) Label6[2].SetCaption(text::Format(MS(b + 2) - MS(b + 3), "##0.00"));
  else Label6[2].SetCaption("-----");
  if (RunState > 0) ppcccc();
  forms::DoEvents();
}

// Ends the run before the message box opens, so a tick arriving meanwhile cannot continue it. Axes
// 1 and 2 belong to balance 1, axes 3 and 4 to balance 2. Saving stays disabled, so a partly
// filled column is not stored from here.
void PP06::FailRun(int16_t code) {
  UUPPA::NumberedMessage m = UUPPA::MessageOfCode(code);
  RunState = 0;
  StepIndex = 0;
  DripCounter = 0;
  const int16_t xAxis = BalanceOffset == 0 ? 1 : 3;
  UUPPA::AbortAxisMove(xAxis);
  UUPPA::AbortAxisMove(static_cast<int16_t>(xAxis + 1));
  CommandSlot() = 2;
  for (int i = 0; i <= 9; ++i) Command2[i].SetEnabled(true);
  forms::MsgBox(Catalogue(m.record), forms::vbOKOnly);
}

// One pass of the run. Each early return leaves RunState as it is, so the same state is tried
// again on the next tick; nothing here blocks. The order is position and cup check (1 to 4), a
// check drip (5 and 6), measured drips (7, 88, 8) and the finish (10).
void PP06::ppcccc() {
  const int b = text::CInt(BalanceOffset);
  const int16_t balance = b == 0 ? 1 : 2;
  const int16_t xAxis = balance == 1 ? 1 : 3, yAxis = static_cast<int16_t>(xAxis + 1);
  if (MS(44) > 10 || MS(44) <= 0) {
    int16_t fatal = 0;
    std::string s;
    UUPPA::ShowMessageByCode(14, 0, fatal, s);
    return;
  }
  int16_t idle = 0;
  UUPPA::CarriageIdle(balance, idle);
  if (idle == 0) return;
  int16_t ok = 0;
  float value = 0;
  auto resetHistory = [] {
    int16_t k = 0;
    float v = 0;
    UUPPA::BalanceReading(0, -9, k, v);
  };
  auto stamp = [this] { StateStamp = Now(); };
  switch (static_cast<int>(RunState)) {
    case 1:
      EnteredPosition = Whole(Text1[0].Text());
      // This station skips the cup check and the carriage move, and drips at the position set by
      // Command2_Click.
      if (MS(44) == 9) {
        resetHistory();
        stamp();
        RunState = 5;
      } else {
        CommandSlot() = 19;
        UUPPA::AbortAxisMove(xAxis);
        UUPPA::AbortAxisMove(yAxis);
        SetStatus(-2);
        DripCounter = 0;
        stamp();
        RunState = 2;
      }
      break;
    case 2:
      UUPPA::BalanceReading(balance, 2, ok, value);
      if (ok != 1) return;
      Label6[0].SetCaption(text::Format(value, "##0.00"));
      SetStatus(-1);
      stamp();
      RunState = 3;
      break;
    case 3:
      if (Since(StateStamp) <= 2) return;
      UUPPA::BalanceReading(balance, 3, ok, value);
      if (ok != 1) return;
      if (value >= T().CupPresentThreshold) {
        stamp();
        RunState = 4;
      } else {
        // No cup yet: the current weight becomes the reference and the state is kept, so the wait
        // goes on from the present load.
        MS(b + 3) = MS(b + 2);
      }
      break;
    case 4: {
      // Read again because the box may have been edited during the wait for the cup.
      EnteredPosition = Whole(Text1[0].Text());
      if (EnteredPosition < 1) {
        Text1[0].SetText("1");
        EnteredPosition = 1;
      }
      if (Column == 0 && EnteredPosition > 120) {
        FailRun(12);
        return;
      }
      DripPosition = EnteredPosition;
      SetStatus(-2);
      const int16_t limit = balance == 1 ? 121 : 125;
      // Only the carriage target is capped. On balance 1, position 128 sends the carriage to 121
      // while the drip still uses 128.
      UUPPA::MoveCarriageToPosition(balance, EnteredPosition > limit ? limit : EnteredPosition, ok);
      if (ok != 1) return;
      stamp();
      RunState = 5;
      break;
    }
    case 5:
      UUPPA::BalanceReading(balance, 2, ok, value);
      if (ok != 1) return;
      SetStatus(-6);
      // Must precede StartDrip, since Command2_Click left StepTime at 0. This check drip uses the
      // longest step, and its weight is not recorded.
      Label2_Click(StepIndex);
      Label8[3].SetCaption(text::Format(StepTime, "##0.00"));
      Label6[0].SetCaption(text::Format(MS(b + 3), "####0.00"));
      UUPPA::StartDrip(DripPosition, StepTime, balance);
      DripStamp = Now();
      resetHistory();
      stamp();
      RunState = 6;
      break;
    case 6:
      if (Since(DripStamp) <= 5) return;
      UUPPA::BalanceReading(balance, 3, ok, value);
      if (ok != 1) return;
      if (value < 5) {
        // Nothing came out: an empty bottle, closed water or a pipe without a drip slot.
        FailRun(12);
        return;
      }
      stamp();
      RunState = 7;
      break;
    case 7:
      SetStatus(-4);
      for (int i = 0; i <= 9; ++i) Label7[i].SetBackColor(kGrey);
      Label7[DripCounter].SetBackColor(kLightRed);
      UUPPA::BalanceReading(balance, 2, ok, value);
      if (ok != 1) return;
      Label2_Click(StepIndex);
      Label8[3].SetCaption(text::Format(StepTime, "##0.0"));
      Label6[0].SetCaption(text::Format(MS(b + 3), "####0.00"));
      UUPPA::StartDrip(DripPosition, StepTime, balance);
      DripStamp = Now();
      stamp();
      RunState = 88;
      break;
    case 88:
      // Waits for over a second and until the balance's DCT slot has run down to 0 or less before
      // readings are collected afresh.
      if (!(Since(StateStamp) > 1 && DCT(b + 4) <= 0)) return;
      resetHistory();
      stamp();
      RunState = 8;
      break;
    case 8: {
      if (Since(StateStamp) <= 0.5) return;
      UUPPA::BalanceReading(balance, 3, ok, value);
      if (ok != 1) return;
      const int col = text::CInt(Column);
      Label3[DripCounter].SetCaption(text::Format(value, "##0.00"));
      const int n = text::CInt(text::Val(Label5[30 * col + StepIndex].Caption()));
      DripCounter++;
      // A step ends after its repeat count, and at ten drips at the latest because there are ten
      // weight cells. Two drips of 4.10 and 4.20 give 4.15. Otherwise the same step drips again.
      if (DripCounter >= n || DripCounter > 9) {
        double sum = 0;
        for (int i = 0; i < DripCounter; ++i) sum += text::Val(Label3[i].Caption());
        Label4[30 * col + StepIndex].SetCaption(text::Format(sum / DripCounter, "##0.00"));
        StepIndex++;
        DripCounter = 0;
        for (int i = 0; i <= 9; ++i) Label3[i].SetCaption("");
      }
      if (StepIndex < 30) {
        RunState = 7;
        break;
      }
      CommandSlot() = 2;
      SetStatus(-5);
      UUPPA::AbortAxisMove(xAxis);
      Command1[1].SetEnabled(true);
      // The x axis is stopped now and the y axis on a later tick, in state 10, which then ends the
      // run.
      RunState = 10;
      break;
    }
    case 10:
      UUPPA::AbortAxisMove(yAxis);
      RunState = 0;
      break;
    default:
      break;
  }
}
