/*
 * Drains the chosen bottles over one or two balances, or flushes selected water pipes, as a state
 * machine stepped by a 50 ms timer. Clicks set the choices and starting states; Timer1_Timer then
 * refreshes the displays through PTTBB and lets GOGOGO take one step per active balance.
 * DrainTable holds both balances, balance 1 from 0 and balance 2 from 50: +1 is the current
 * bottle, +2 the last, +11 the state, +31 the batch count and +38 the flag to go on after a batch.
 * RunMode is 1 while draining and 2 while flushing, and neither can be started during the other.
 */
#include "console/PP08.h"

#include <algorithm>
#include <cmath>

#include "common/vbdat.h"
#include "console/UUPPA.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/screenutil.h"
#include "console/uuppa_messages.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {

constexpr int kBlack = 0, kLightGrey = 7, kLightBlue = 9, kLightGreen = 10, kLightRed = 12, kLightYellow = 14,
              kWhite = 15;

// The captions in these three lists are also the values: a click reads the number back from the
// label with Val, so the texts must stay plain numbers.
const char* const kDripTimes[] = {"0.1", "0.2", "0.3", "0.4", "0.5", "0.75", "1", "2", "3", "5", "6", "7", "8", "9"};
const char* const kBatchSizes[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "30", "40", "50"};
const char* const kFlushTimes[] = {"50", "100", "200", "500", "1000", "2000"};

std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 1;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return vbdat::G().TextStoreResult;
}

// Text of a numbered message, in the language in use.
std::string MessageText(int16_t code) {
  int16_t mode = 1, set = 0, record = UUPPA::MessageOfCode(code).record;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return vbdat::G().TextStoreResult;
}

// Seconds since a stamp of the clock of seconds since midnight, counted across midnight.
double Since(float stamp) { return text::ElapsedSince(stamp); }

void Message(int16_t code) {
  int16_t fatal = 0;
  std::string s;
  UUPPA::ShowMessageByCode(code, 0, fatal, s);
}

// True when every bottle 1..n stands at some position of the bottle map.
bool AllMapped(int n, int& missing) {
  // At most 120 map positions are searched, fewer if MS(36) is lower. On failure, missing holds
  // the lowest bottle number without a position.
  const int positions = std::min(120, static_cast<int>(text::CInt(MS(36))));
  for (int bottle = 1; bottle <= n; ++bottle) {
    bool found = false;
    for (int p = 1; p <= positions && !found; ++p) found = T().BottleMapTable[static_cast<size_t>(p)] == bottle;
    if (!found) {
      missing = bottle;
      return false;
    }
  }
  return true;
}

}  // namespace

PP08::PP08() : Form("PP08") {
  SetSize(15000, 10000);
  for (int i = 0; i <= 13; ++i) {
    Label4[i].SetCaption(kDripTimes[i]);
    Label5[i].SetCaption(kBatchSizes[i]);
  }
  for (int i = 0; i <= 5; ++i) Label9[i].SetCaption(kFlushTimes[i]);
  for (int i = 0; i <= 7; ++i) Label8[i].SetCaption(std::to_string(121 + i));
  Label7[0].SetCaption("TO");
  Label7[1].SetCaption("TO");
  Label3[8].SetCaption("X");
  Label3[9].SetCaption("Y");
  Label10[0].SetBackColor(kLightGreen);
  Label10[1].SetBackColor(kLightRed);
  Command1[2].SetCaption("~   2");
  Command1[2].SetEnabled(false);
  for (int i = 0; i <= 3; ++i) Text1[i].SetTabIndex(i);
  Timer1.SetInterval(0);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void PP08::Form_Load() {
  CenterOnScreen();
  for (int i = 0; i <= 119; ++i) Label1[i].SetCaption(text::Format(i + 1, "##0"));
  DrainTable[11] = DrainTable[61] = DrainTable[31] = DrainTable[81] = 0;
  RunMode = 0;
  BalanceMark = {0, 0};
  BottleSkipped.fill(0);
  // The marks were just cleared, so these calls toggle them to 1 and both balance names open in
  // light blue.
  Label6_Click(0);
  Label6_Click(1);
}

void PP08::Form_Activate() {
  pvbvb();
  // Presets by list position: 200 s flush, 2 s drip, batches of 10. Label4_Click recolours the
  // bottle cells through ppaagg, and p5p9(0) at the end replaces those colours with green and lets
  // every bottle take part.
  Label9_Click(2);
  Label4_Click(7);
  Label5_Click(9);
  Timer1.SetInterval(50);
  p5p9(0);
}

void PP08::pvbvb() {
  SetCaption(Catalogue(741));
  Label6[0].SetCaption(Catalogue(742));
  Label6[1].SetCaption(Catalogue(743));
  Command1[0].SetCaption(Catalogue(744));
  Command1[1].SetCaption(Catalogue(745));
}

// Shared way out for the End button and a finished flush. Both states go to 0 and the timer stops
// before Unload, so a tick still in progress takes no further draining step.
void PP08::EndForm() {
  for (int i = 0; i <= 6; ++i) T().TrayRelayTable[static_cast<size_t>(i)] = 71;
  CommandSlot() = 10;
  DrainTable[11] = 0;
  DrainTable[61] = 0;
  Timer1.SetInterval(0);
  Unload();
}

void PP08::Command1_Click(int index) {
  auto& t = T();
  if (index == 1) {
    EndForm();
    return;
  }
  if (index == 2) {
    if (RunMode == 1) return;
    Command1[0].SetEnabled(false);
    Command1[2].SetEnabled(false);
    FlushStart = static_cast<float>(text::Timer());
    RunMode = 2;
    return;
  }
  if (index != 0 || RunMode == 2) return;
  for (int i = 0; i <= 6; ++i) t.TrayRelayTable[static_cast<size_t>(i)] = 70;
  CommandSlot() = 10;
  const int N = text::CInt(MS(36));
  if (N < 40) {
    // Too few bottle positions configured: say so and do not start; the console goes on.
    forms::MsgBox(MessageText(4), forms::vbOKOnly);
    return;
  }
  RunMode = 1;
  Command1[0].SetEnabled(false);
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = static_cast<float>(text::Val(Text1[i].Text()));
  DrainTable[1] = v[0];
  DrainTable[2] = v[1];
  DrainTable[51] = v[2];
  DrainTable[52] = v[3];
  // With two balances and four empty boxes the bottles are split in halves: 60 positions give
  // 1..30 and 31..60. Balance 1's last bottle is cut to N - 20, so a typed 1..60 becomes 1..40;
  // the halves fit this limit from N = 40 up, the minimum checked above.
  if (t.BalanceCount == 2) {
    if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) {
      DrainTable[1] = 1;
      DrainTable[2] = static_cast<float>(N / 2);
      DrainTable[51] = static_cast<float>(N / 2 + 1);
      DrainTable[52] = static_cast<float>(N);
    }
    DrainTable[11] = 1;
    DrainTable[61] = 1;
    if (DrainTable[2] > N - 20) DrainTable[2] = static_cast<float>(N - 20);
  } else {
    if (v[0] == 0 && v[1] == 0) {
      DrainTable[1] = 1;
      DrainTable[2] = static_cast<float>(N);
    }
    DrainTable[11] = 1;
  }
  for (int c : {0, 50}) {
    // A range without a last bottle drains nothing on that balance; an empty first box with
    // a last bottle starts at bottle 1.
    if (DrainTable[static_cast<size_t>(c + 2)] < 1) DrainTable[static_cast<size_t>(c + 11)] = 0;
    else if (DrainTable[static_cast<size_t>(c + 1)] < 1) DrainTable[static_cast<size_t>(c + 1)] = 1;
    // A last bottle below the first is raised to it, so 10..4 drains bottle 10 alone.
    if (DrainTable[static_cast<size_t>(c + 2)] < DrainTable[static_cast<size_t>(c + 1)])
      DrainTable[static_cast<size_t>(c + 2)] = DrainTable[static_cast<size_t>(c + 1)];
    if (DrainTable[static_cast<size_t>(c + 2)] > N) DrainTable[static_cast<size_t>(c + 2)] = static_cast<float>(N);
  }
  if (DrainTable[11] == 0 && DrainTable[61] == 0) {
    RunMode = 0;
    Command1[0].SetEnabled(true);
  }
  // The boxes now show the ranges as adjusted, which are the ones the run uses.
  Text1[0].SetText(text::Format(DrainTable[1], "###0"));
  Text1[1].SetText(text::Format(DrainTable[2], "###0"));
  Text1[2].SetText(text::Format(DrainTable[51], "###0"));
  Text1[3].SetText(text::Format(DrainTable[52], "###0"));
}

void PP08::Label1_Click(int index) {
  // Cells count from 0, bottles from 1. The 3 is neither all-on nor all-off, so p5p9 only
  // recolours.
  BottleSkipped[static_cast<size_t>(index + 1)] = BottleSkipped[static_cast<size_t>(index + 1)] == 0 ? 1 : 0;
  p5p9(3);
}

void PP08::Label10_Click(int index) { p5p9(static_cast<int16_t>(index)); }

void PP08::p5p9(int16_t s) {
  if (s == 0 || s == 1)
    for (int i = 1; i <= 120; ++i) BottleSkipped[static_cast<size_t>(i)] = s;
  for (int i = 0; i <= 119; ++i)
    Label1[i].SetForeColor(BottleSkipped[static_cast<size_t>(i + 1)] == 1 ? kLightRed : kLightGreen);
  forms::DoEvents();
}

void PP08::Label4_Click(int index) {
  // The drip time cannot change during a drain, so the colour bands in state 6 match the time the
  // drip was started with.
  if (RunMode == 1) return;
  for (int i = 0; i <= 13; ++i) Label4[i].SetBackColor(kBlack);
  Label4[index].SetBackColor(kLightRed);
  DripTime = static_cast<float>(text::Val(Label4[index].Caption()));
  ppaagg();
}

void PP08::Label5_Click(int index) {
  for (int i = 0; i <= 13; ++i) Label5[i].SetBackColor(kBlack);
  Label5[index].SetBackColor(kLightRed);
  BatchSize = text::CInt(text::Val(Label5[index].Caption()));
}

void PP08::Label9_Click(int index) {
  for (int i = 0; i <= 5; ++i) Label9[i].SetBackColor(kLightGrey);
  Label9[index].SetBackColor(kLightRed);
  FlushSeconds = text::CInt(text::Val(Label9[index].Caption()));
}

void PP08::Label6_Click(int index) {
  int16_t& m = BalanceMark[static_cast<size_t>(index)];
  m = static_cast<int16_t>(m + 1);
  if (m > 1) m = 0;
  for (int i = 0; i <= 1; ++i) Label6[i].SetBackColor(BalanceMark[static_cast<size_t>(i)] == 1 ? kLightBlue : kBlack);
}

void PP08::Label8_Click(int index) {
  if (index > 7 || RunMode == 1) return;
  PipeSelected[static_cast<size_t>(index)] = PipeSelected[static_cast<size_t>(index)] == 0 ? 1 : 0;
  bool any = false;
  for (int i = 0; i <= 7; ++i) {
    Label8[i].SetBackColor(PipeSelected[static_cast<size_t>(i)] == 1 ? kLightBlue : kBlack);
    if (PipeSelected[static_cast<size_t>(i)] == 1) any = true;
  }
  // The flush button needs at least one selected pipe; taking the last one away sets RunMode to 0
  // and so stops a running flush.
  Command1[2].SetEnabled(any);
  if (!any) RunMode = 0;
}

void PP08::ppaagg() {
  const int N = text::CInt(MS(36));
  // The purge lookup needs every bottle in the bottle map; one that is missing would end the
  // console, so the preview is refused with the lookup's message instead.
  int missing = 0;
  if (!AllMapped(std::min(N, 120), missing)) {
    forms::MsgBox("bb220ppp ??????");
    return;
  }
  for (int a = 1; a <= 120; ++a) {
    if (a > N) {
      Label2[a - 1].SetCaption("---");
      continue;
    }
    // The answer is read from DCT(9) straight after the call: nonzero paints the bottle number
    // white, 0 green.
    UUPPA::IdlePurgeAmount(1, static_cast<int16_t>(a), DripTime);
    Label1[a - 1].SetForeColor(DCT(9) != 0 ? kWhite : kLightGreen);
  }
}

void PP08::Status(int16_t b, int16_t code) {
  int16_t fatal = 0;
  std::string s;
  UUPPA::ShowMessageByCode(code, 0, fatal, s);
  Label3[b == 1 ? 12 : 13].SetCaption(s);
}

void PP08::PTTBB(int16_t b) {
  const int c = b == 1 ? 0 : 50;
  forms::Label& weight = Label3[b == 1 ? 1 : 7];
  weight.SetBackColor(text::CInt(MS(c)) & 15);
  weight.SetCaption(text::Format(MS(c + 2), "####0.00"));
  // The net cell follows the live weight only in states 4 to 6, after state 3 has taken the
  // reference; otherwise it keeps its last text.
  const int state = text::CInt(DrainTable[static_cast<size_t>(c + 11)]);
  if (state >= 4 && state <= 6) Label3[b == 1 ? 2 : 5].SetCaption(text::Format(MS(c + 2) - MS(c + 3), "##0.00"));
  forms::DoEvents();
}

// Takes one step of the sequence for balance b. A step that has to wait returns with the state
// unchanged and is tried again on the next tick, so the form is not held up. States 1, 101 to 103
// and 105 to 110 prepare the balance, 2 to 7 handle one bottle, 8 and 9 send the axes home.
void PP08::GOGOGO(int16_t b) {
  auto& t = T();
  const int c = b == 1 ? 0 : 50;
  const int16_t xAxis = b == 1 ? 1 : 3, yAxis = static_cast<int16_t>(xAxis + 1);
  int w = 1;
  // w picks the tray entries DCT(29 + w) and DCT(77 + w). Balance 2 takes it from the table, with
  // 5 for a value outside 1..7, which gives DCT(34) and DCT(82).
  if (b == 2) w = (t.TrayBalanceTable[7] >= 1 && t.TrayBalanceTable[7] <= 7) ? t.TrayBalanceTable[7] : 5;
  auto at = [this, c](int k) -> float& { return DrainTable[static_cast<size_t>(c + k)]; };
  float& state = at(11);
  forms::Label& reference = Label3[b == 1 ? 0 : 6];
  int16_t idle = 0;
  UUPPA::CarriageIdle(b, idle);
  if (idle == 0) return;
  int16_t ok = 0;
  float value = 0;
  switch (text::CInt(state)) {
    case 1: {
      bool homed = false;
      for (int16_t a : {xAxis, yAxis})
        if (Ax(a, 10) != 0) {
          UUPPA::AbortAxisMove(a);
          homed = true;
        }
      if (homed) Status(b, -2);
      state = 101;
      break;
    }
    case 101: {
      bool clear = true;
      // A limit of 2 or more is compared with the size of the reading, so -3 fails a limit of 2
      // just as 3 does. A smaller limit leaves the decision to the flag in DCT(85) or DCT(86).
      if (t.EmptyBalanceLimit >= 2) {
        UUPPA::BalanceReading(b, 1, ok, value);
        if (ok != 1) return;
        clear = std::fabs(value) <= text::CInt(t.EmptyBalanceLimit);
      } else {
        clear = DCT(b == 1 ? 85 : 86) != 1;
      }
      if (!clear) {
        Label3[b == 1 ? 12 : 13].SetCaption("");
        Message(34);
        return;
      }
      state = 102;
      break;
    }
    case 102:
      UUPPA::MoveAxisWithClearance(xAxis, text::CInt(DCT(b == 1 ? 40 : 90)), ok);
      if (ok == 0) {
        Status(b, -24);
        return;
      }
      state = 103;
      break;
    case 103:
      Status(b, -7);
      UUPPA::BalanceReading(b, 2, ok, value);
      if (ok != 1) return;
      reference.SetCaption(text::Format(value, "###0.0#"));
      Status(b, -1);
      state = 105;
      break;
    case 105:
      DCT(29 + w) = 2;
      Status(b, -27);
      state = 106;
      break;
    case 106:
      // Waits until the tray entry shows 2, the value asked for in state 105, before a cup is
      // looked for.
      if (DCT(77 + w) == 2) state = 107;
      break;
    case 107:
      Status(b, -7);
      state = 108;
      break;
    case 108:
      UUPPA::BalanceReading(b, 3, ok, value);
      if (ok != 1) return;
      // The cup is found by its gain over the reference. Below the threshold the reference is set
      // to the present reading, so slow drift does not add up to a cup.
      if (value >= t.CupPresentThreshold) {
        state = 109;
      } else {
        MS(c + 3) = MS(c + 2);
        reference.SetCaption(text::Format(MS(c + 3), "###0.0#"));
      }
      break;
    case 109: {
      Status(b, -21);
      const int16_t holder = text::CInt(t.YParkTarget);
      if (holder < 1000) Message(32);
      UUPPA::MoveAxis(yAxis, holder, ok);
      if (ok == 0) return;
      state = 110;
      break;
    }
    case 110:
      DCT(29 + w) = 1;
      Status(b, -26);
      state = 2;
      break;
    case 2: {
      int n = text::CInt(at(1));
      // Skipped bottles are passed without a move: with 5 and 6 skipped, a start at 5 goes on to
      // 7. The test on n keeps the index inside BottleSkipped, and running past the last bottle
      // leads to state 8.
      while (n >= 0 && n <= 120 && BottleSkipped[static_cast<size_t>(n)] == 1 && at(1) <= at(2)) {
        at(1) += 1;
        n = text::CInt(at(1));
      }
      if (at(1) > at(2) || n < 1 || n > 120) {
        state = 8;
        break;
      }
      Label1[n - 1].SetBackColor(kLightBlue);
      auto& rec = plsdat::G().Position;
      int16_t m = 1, r = static_cast<int16_t>(n);
      if (!plsdat::PositionCoordinateFile(m, r)) return;
      const int16_t X = b == 1 ? rec.X1() : rec.X2(), Y = b == 1 ? rec.Y1() : rec.Y2();
      Label3[b == 1 ? 3 : 10].SetCaption(text::Format(X, "###0"));
      Label3[b == 1 ? 4 : 11].SetCaption(text::Format(Y, "###0"));
      // Without a positive Y for this balance the bottle gets no drip, though state 7 still counts
      // it towards the batch.
      if (Y <= 0) {
        state = 7;
        break;
      }
      UUPPA::MoveAxis(yAxis, Y, ok);
      UUPPA::MoveAxisWithClearance(xAxis, X, ok);
      if (ok == 0) {
        Status(b, -24);
        UUPPA::AbortAxisMove(xAxis);
        return;
      }
      Status(b, -2);
      Label3[b == 1 ? 1 : 7].SetCaption("---");
      state = 3;
      break;
    }
    case 3:
      Status(b, -7);
      // Each bottle gets its own reference, as the cup may still hold what earlier bottles gave.
      UUPPA::BalanceReading(b, 2, ok, value);
      if (ok != 1) return;
      reference.SetCaption(text::Format(value, "###0.0#"));
      Status(b, -4);
      state = 4;
      break;
    case 4:
      UUPPA::StartDrip(text::CInt(at(1)), DripTime, b);
      state = 5;
      break;
    case 5: {
      // Weighing waits until the drip's entry, DCT(4) or DCT(54), is no longer above 0.
      if (DCT(c + 4) > 0) return;
      int16_t k = 0;
      float v = 0;
      UUPPA::BalanceReading(0, -9, k, v);
      state = 6;
      break;
    }
    case 6: {
      UUPPA::BalanceReading(b, 3, ok, value);
      if (ok != 1) return;
      const int n = text::CInt(at(1));
      // The weight is the difference of two readings and carries float noise (2.80 g may come
      // out as 2.799995): the bands are judged on the weight as the cell shows it.
      const double shown = text::Round(value, 2);
      // For a 2 s drip the limits are 2.80 g and 5.60 g: less is red, more is black, and the
      // limits themselves still count as yellow.
      int colour = kLightYellow;
      if (shown > text::Round(2.8 * DripTime, 2)) colour = kBlack;
      if (shown < text::Round(1.4 * DripTime, 2)) colour = kLightRed;
      if (n >= 1 && n <= 120) {
        Label2[n - 1].SetCaption(text::Format(value, "###0.0#"));
        Label2[n - 1].SetForeColor(colour);
        // The last use is stamped only above 2 g; a shown 2.00 leaves the old stamp.
        if (shown > 2) {
          plsdat::G().LastUse.SetDay(static_cast<int16_t>(text::Now().day));
          plsdat::G().LastUse.SetSeconds(static_cast<float>(text::Timer()));
          int16_t m = 2, r = static_cast<int16_t>(n);
          plsdat::LastUseStampFile(m, r);
        }
      }
      state = 7;
      break;
    }
    case 7:
      at(1) += 1;
      if (at(1) > at(2)) {
        state = 8;
        break;
      }
      // With a batch of 10, the tenth bottle clears the count and sets the flag at 38, so states 8
      // and 9 send the axes home and then return to state 2. After the last bottle the flag stays
      // 0 and the same two states end the run.
      at(31) += 1;
      if (text::CInt(at(31)) != BatchSize) {
        state = 2;
      } else {
        at(31) = 0;
        at(38) = 1;
        state = 8;
      }
      break;
    case 8:
      UUPPA::AbortAxisMove(xAxis);
      state = 9;
      break;
    case 9:
      UUPPA::AbortAxisMove(yAxis);
      if (at(38) == 1) {
        at(38) = 0;
        state = 2;
      } else {
        state = 0;
        // The run is over only when both balances have reached 0; the first to finish leaves the
        // button disabled.
        if (DrainTable[11] == 0 && DrainTable[61] == 0) {
          RunMode = 0;
          Command1[0].SetEnabled(true);
        }
      }
      break;
    default:
      break;
  }
}

void PP08::Timer1_Timer() {
  PTTBB(1);
  if (DrainTable[11] > 0) GOGOGO(1);
  // PTTBB lets events run, so an End click may have closed the form since the tick began.
  if (!Loaded()) return;
  if (T().Balance2PortNumber > 0) {
    PTTBB(2);
    if (DrainTable[61] > 0) GOGOGO(2);
  }
  if (RunMode != 2) return;
  // Elapsed times count across midnight, so a flush started before it still ends.
  const double elapsed = Since(FlushStart);
  if (elapsed > FlushSeconds) {
    EndForm();
    return;
  }
  Label8[8].SetCaption(text::Format(FlushSeconds - elapsed, "####0"));
  // A flush cycle lasts the batch number plus the drip time in seconds: with 10 and 2, the pipes
  // are opened again after more than 12 s. A LastFlushCycle of 0 means that a new cycle may begin.
  if (LastFlushCycle != 0 && Since(LastFlushCycle) > BatchSize + DripTime) LastFlushCycle = 0;
  if (LastFlushCycle != 0) return;
  bool any = false;
  for (int i = 0; i <= 7; ++i) {
    if (PipeSelected[static_cast<size_t>(i)] != 1) continue;
    any = true;
    // Pipes 121..124 use DCT(10..13) and pipes 125..128 use DCT(60..63). Pipe 126 has index 5, so
    // its time goes to DCT(61), and only while DCT(65) is 0.
    const int slot = i <= 3 ? 10 + i : 60 + (i - 4);
    if (DCT(slot + 4) == 0) DCT(slot) = DripTime;
  }
  if (any) LastFlushCycle = static_cast<float>(text::Timer());
}

void PP08::Text1_GotFocus(int index) {
  screenutil::StartEntry(Text1[index], PreviousText);
}

void PP08::Text1_KeyDown(int index, int& code, int) {
  screenutil::UpToPrevious(Text1, index, code);
}

void PP08::Text1_KeyPress(int index, int& key) {
  if (key != forms::vbKeyReturn) return;
  // Return is swallowed and moves to the next box, or from the last box to the drain button.
  key = 0;
  if (index == 3) Command1[0].SetFocus();
  else Text1[index + 1].SetFocus();
}

void PP08::Text1_LostFocus(int index) {
  screenutil::EndEntry(Text1[index], PreviousText);
}
