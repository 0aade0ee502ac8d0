// QZ06B: the 30 ms cycle timer (live weight and the metering cycle AADDPP), the deviation
// histogram and the abort sequence of Timer2.
#include <algorithm>
#include <cmath>

#include "platform/text/text.h"
#include "weighing/GANTLA.h"
#include "weighing/QZ06B.h"
#include "weighing/TTBB01.h"
#include "weighing/gantltables.h"

using namespace gantl;  // the station's forms and their accessors

namespace {

char StatusChar(int axis, size_t pos) {
  const std::string& s = gantl::G().AxisStatusText[static_cast<size_t>(axis)];
  return s.size() > pos ? s[pos] : ' ';
}
bool BothHome() { return StatusChar(1, 6) == '0' && StatusChar(2, 6) == '0' && gantl::G().HomingRequest[1] == 0; }
bool Stable() { return gantl::G().BalanceState[1] != 12; }
float Weight() { return gantl::G().BalanceWeight[1]; }
// Hand (1) or station (0) dosing of a settings row.
float ModeOfRow(int k) { return gantl::G().StationSettings.Flag(k) == "A" ? 0.0f : 1.0f; }

}  // namespace

void QZ06B::OpenDialog(std::initializer_list<std::pair<int, float>> values) {
  auto& w = gantl::G().WeighRequest;
  for (auto [i, v] : values) w[static_cast<size_t>(i)] = v;
  // A dialog still open from a click on the weight starts again with this request.
  if (WeighDialogOpen()) WeighDialog().Unload();
  WeighDialog().BeforePulse = nullptr;
  ShowWeighDialog();
}

void QZ06B::Timer1_Timer() {
  auto& g = gantl::G();
  const std::string line = GANTLA::LineStateText();
  if (LineState.Caption() != line) LineState.SetCaption(line);
  LineState.SetBackColor(line.empty() ? BackColor() : forms::QBColor(12));
  Label15[2].SetCaption(text::Format(g.BalanceWeight[1], "##0.00"));
  Label15[2].SetBackColor(g.BalanceState[1]);
  if (g.PlcPortNumber == -99) {
    Label15[2].SetBackColor(12);
    g.BalanceWeight[1] = 9999.99f;
    g.BalanceState[1] = 12;
    return;
  }
  PUTGET(0);
  // Weighed amounts the disk refused are written again, once a second, until it takes them.
  if (WritePending && gantl::Since(WriteTriedAt) > 1) printa(9, 0);
  if (FaultIsWrite && !WritePending) {
    FaultIsWrite = false;
    FaultState.SetCaption("");
  }
  if (CycleState != 0) AADDPP();
  forms::DoEvents();
}

void QZ06B::PP7777() {
  const auto& w = gantl::G().WeighRequest;
  const double d = text::Val(text::Format(std::fabs(w[8] - w[3]), "0.00"));
  const int h = static_cast<int>(std::lround(d * 100));
  if (h >= 0 && h <= 5) ++DeviationCounts[static_cast<size_t>(h + 1)];
  else ++DeviationCounts[7];
  for (int i = 1; i <= 7; ++i) Label16[6 + i].SetCaption(text::Format(DeviationCounts[static_cast<size_t>(i)], "##0"));
}

void QZ06B::AADDPP() {
  auto& g = gantl::G();
  auto& sat = g.StationAxisTable;
  auto& w = g.WeighRequest;
  if (StatusChar(1, 7) != '0' || StatusChar(2, 7) != '0') return;
  // The cycle holds while the controller does not answer: the weight and the axes it would go
  // on from are the last ones read, not the station's.
  if (GANTLA::LineDown()) return;
  Label3[0].SetCaption(text::Format(CycleState, "#0"));
  if (CyclePaused > 0) return;
  if (g.DoseWarning > 0) {
    g.DoseWarning = 0;
    Prompt(15);
  }
  const double since = gantl::Since(CycleStamp);
  auto stamp = [&] { CycleStamp = gantl::Now(); };
  switch (CycleState) {
    case 1:
      Prompt(2);
      g.HomingRequest[1] = g.HomingRequest[2] = 1;
      sat[11] = 0;
      Command2[0].SetEnabled(false);
      Command2[1].SetEnabled(false);
      stamp();
      CycleState = 2;
      break;
    case 2:
      if (since > 1 && BothHome()) CycleState = 3;
      break;
    case 3:
      dd111(0, LineRemaining);
      Label15[3].SetBackColor(8);
      Prompt(2);
      gantl::MoveToStation(16);
      stamp();
      CycleState = 5;
      break;
    case 5:
      Prompt(9);
      if (Stable()) {
        // The cup still stands as the program left it: a pulse it gave just before it ended
        // is counted now, before anything else goes into the cup or the cup is lifted.
        CountNotedPulse();
        ReferenceWeight = Weight();
        g.OutputRequest[1] = 0.5f;
        CycleState = 6;
      }
      break;
    case 6: {
      Prompt(7);
      Command2[0].SetEnabled(false);
      Command2[1].SetEnabled(false);
      if (!Stable()) break;
      const float d = Weight() - ReferenceWeight;
      if (d < -0.5f) {
        CycleState = 5;
      } else if (d > 5) {
        const double v = text::Val(Label15[1].Caption());
        float goods = 0;
        if (v <= 0.02) {
          CycleState = 9;
        } else if (GoodsInTheCup(goods)) {
          // The job taken up again: its goods are in the cup already, weighed before the kill
          // or the abort; the lines go on with the targets those goods gave.
          if (goods > 0) {
            Text1[4].SetText(text::Format(goods, "#0.00"));
            KZPCCC();
          }
          dd111(0, LineRemaining);
          CycleState = 9;
        } else {
          g.OutputRequest[1] = 0.5f;
          ReferenceWeight = Weight();
          CycleState = 7;
        }
      }
      break;
    }
    case 7:
      Prompt(4);
      // Goods already in the cup from a pour cut short: only the rest is asked for.
      OpenDialog({{0, 1}, {1, 2600}, {2, 2600}, {3, static_cast<float>(text::Val(Label15[1].Caption())) - GoodsSoFar},
                  {4, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 40}, {12, 100}, {13, 0.02f}});
      WeighDialog().BeforePulse = [this](float gained, float balance) { GoodsBeforePour(gained, balance); };
      Label15[0].SetBackColor(12);
      g.CommandWordTable[0] = 1;
      g.CommandWordTable[1] = 1;
      CycleState = 8;
      break;
    case 8:
      if (w[9] == 0) break;
      if (w[8] == -1) {
        CycleState = 6;
        break;
      }
      Label15[3].SetBackColor(8);
      w[8] += GoodsSoFar;
      GoodsSoFar = 0;
      Text1[4].SetText(text::Format(w[8], "#0.00"));
      NoteGoods(w[8]);
      DropPulseNote();  // the goods are noted whole
      KZPCCC();
      dd111(0, LineRemaining);
      CycleState = 9;
      break;
    case 9: {
      dd111(1, LineRemaining);
      Label15[0].SetBackColor(8);
      if (LineRemaining != 0) {
        w[3] = LineRemaining;
        BottlePosition = 0;
        for (int k = 1; k <= 15 && BottlePosition == 0; ++k)
          if (text::CInt(text::Val(Text1[35 + k].Text())) == LineBottle[static_cast<size_t>(CurrentLine)])
            BottlePosition = static_cast<int16_t>(k);
        const int row = BottlePosition > 0 ? BottlePosition : 13;
        gantl::MoveToStation(row);
        // A bottle missing from the layout has no outlet at the station: its line is poured by
        // hand, with the guide's signals and the stop at the target.
        w[0] = BottlePosition > 0 ? ModeOfRow(row) : 1.0f;
        Prompt(2);
        stamp();
        CycleState = 10;
      } else {
        const float t = static_cast<float>(text::Val(Label15[5].Caption()));
        if (t <= 0.02f) {
          w[9] = 1;
          CycleState = 13;
        } else if (t > 60) {
          gantl::MoveToStation(14);
          w[0] = ModeOfRow(14);
          stamp();
          CycleState = 12;
        } else {
          gantl::MoveToStation(13);
          w[3] = t;
          w[8] = 0;
          w[0] = ModeOfRow(15);
          stamp();
          CycleState = 122;
        }
      }
      break;
    }
    case 10:
      if (since > 1) {
        Prompt(4);
        OpenDialog({{1, 0}, {2, 0}, {4, static_cast<float>(BottlePosition)}, {8, 0}, {9, 0}, {11, 40}, {12, 100}, {13, 0.02f}});
        LineInProgress = 0;
        WeighDialog().BeforePulse = [this](float gained, float balance) { LineBeforePulse(gained, balance); };
        CycleState = 11;
      }
      break;
    case 11: {
      if (w[9] != 1) break;
      // A cancelled weighing (-1) still counts what it had put into the cup: with its pulse
      // under way given to its end and the balance settled, what the balance shows above the
      // weighing's start.
      if (w[8] == -1 && g.WeighCancelledTare >= 0) {
        if (g.PulseTable[1] > 0 || g.PulseTable[4] > 0 || !Stable()) break;
        g.WeighCancelledGrams = std::max(0.0f, Weight() - g.WeighCancelledTare);
      }
      g.WeighCancelledTare = -1;
      const float got = w[8] > 0 ? w[8] : w[8] == -1 ? g.WeighCancelledGrams : 0;
      g.WeighCancelledGrams = 0;
      LineInProgress = 0;
      if (got > 0) {
        LineWeighed[static_cast<size_t>(CurrentLine)] += got;
        PP7777();
        // Each line is recorded as it goes into the cup, so that a kill or an abort leaves the
        // record with what the cup holds.
        printa(9, 0);
      }
      // The pulse note goes only once the record holds the line: a power cut between the two
      // finds one or the other. A record the disk refused is in memory, written again on its
      // schedule; the note then stands on this line's grams and the balance now.
      if (WritePending) NotePour(CurrentLine, LineWeighed[static_cast<size_t>(CurrentLine)], Weight());
      else DropPulseNote();
      stamp();
      CycleState = 9;
      break;
    }
    case 12:
      if (since >= 1 && sat[6] == 0) {
        Label15[4].SetBackColor(12);
        Prompt(4);
        OpenDialog({{1, 0}, {2, 0}, {3, static_cast<float>(text::Val(Label15[5].Caption()))}, {4, 122}, {8, 0}, {9, 0},
                    {10, 0}, {11, 400}, {12, 30}, {13, 30}});
        stamp();
        CycleState = 121;
      }
      break;
    case 121:
      if (since >= 1 && w[9] != 0) {
        gantl::MoveToStation(13);
        w[0] = ModeOfRow(15);
        stamp();
        CycleState = 122;
      }
      break;
    case 122:
      if (since >= 1 && sat[6] == 0) {
        const float r = w[3] - w[8];
        if (r <= 0.02f) {
          w[9] = 1;
          CycleState = 13;
        } else {
          Label15[4].SetBackColor(12);
          Prompt(4);
          OpenDialog({{1, 0}, {2, 0}, {3, r}, {4, 121}, {8, 0}, {9, 0}, {10, 0}, {11, 40}, {12, 100}, {13, 0.02f}});
          CycleState = 13;
        }
      }
      break;
    case 13:
      if (w[9] != 0) {
        gantl::MoveToStation(16);
        Prompt(2);
        stamp();
        CycleState = 133;
      }
      break;
    case 133:
      if (since > 1) {
        Prompt(17);
        ReferenceWeight = Weight();
        g.OutputRequest[1] = 0.5f;
        if (Command2[1].Enabled()) Command2[1].SetFocus();
        CycleState = 134;
      }
      break;
    case 134:
      if (!Stable()) break;
      Command2[1].SetEnabled(true);
      if (Weight() - ReferenceWeight < -10) {
        sat[5] = 100;
        sat[11] = 0;
        stamp();
        CycleState = 135;
      }
      break;
    case 135:
      if (since >= 1 && sat[6] < 1) CycleState = 14;
      break;
    case 14:
      if (w[9] != 0) {
        printa(9, 0);
        Label15[4].SetBackColor(8);
        Prompt(2);
        if (sat[6] == 0) g.HomingRequest[1] = 1;
        if (sat[12] == 0) g.HomingRequest[2] = 1;
        stamp();
        CycleState = 15;
      }
      break;
    case 15:
      if (since > 1 && BothHome()) {
        DropGoodsNote();  // the job is done, its cup taken away
        Label15[3].SetCaption("-------------------");
        g.OutputRequest[1] = 1;
        SetGateButtons(true);
        Command2[0].SetEnabled(true);
        Command2[1].SetEnabled(true);
        g.CommandWordTable[0] = 1;
        g.CommandWordTable[1] = 0;
        CycleState = 0;
        Label3[0].SetCaption("0");   // the cycle does not run while idle: the label shows it here
      }
      break;
    default:
      break;
  }
}

// The abort sequence: one second after the stop the station runs again, both units home, the
// carriage brings the cup to position 13 where the operator takes it off, what was weighed is
// recorded, and the units home again; the screen is then idle as after a job.
void QZ06B::Timer2_Timer() {
  auto& g = gantl::G();
  auto& sat = g.StationAxisTable;
  const double since = gantl::Since(AbortStamp);
  auto stamp = [&] { AbortStamp = gantl::Now(); };
  switch (AbortState) {
    case 1:
      if (since > 1) {
        g.OutputRequest[0] = 2;
        AbortState = 2;
      }
      break;
    case 2:
      Prompt(2);
      g.HomingRequest[1] = g.HomingRequest[2] = 1;
      sat[11] = 0;
      stamp();
      AbortState = 3;
      break;
    case 3:
      if (since > 1 && BothHome()) AbortState = 4;
      break;
    case 4:
      Label15[3].SetBackColor(8);
      Prompt(2);
      gantl::MoveToStation(13);
      stamp();
      AbortState = 5;
      break;
    case 5:
      // The carriage stands at position 13: the cup, when one is on, is taken off there.
      if (since > 1 && sat[6] == 0 && sat[4] == sat[5] && StatusChar(1, 7) == '0') {
        // A cup stands on the balance from the cup check until it is lifted at the end.
        if (AbortFromState >= 7 && AbortFromState <= 134) {
          ReferenceWeight = Weight();
          // The line weighing at the abort: its pulse under way has ended by now, and the cup
          // shows what the line got above the weighing's start (taken again in state 6 once
          // the balance has settled, until the cup is lifted).
          if (AbortFromState == 11 && g.WeighCancelledTare >= 0)
            g.WeighCancelledGrams = std::max(0.0f, Weight() - g.WeighCancelledTare);
          Prompt(17);
          g.OutputRequest[1] = 0.5f;
          AbortState = 6;
        } else {
          AbortState = 7;
        }
      }
      break;
    case 6:
      if (Stable() && Weight() - ReferenceWeight < -10) {
        g.WeighCancelledTare = -1;
        AbortState = 7;
      } else if (Stable() && AbortFromState == 11 && g.WeighCancelledTare >= 0) {
        g.WeighCancelledGrams = std::max(0.0f, Weight() - g.WeighCancelledTare);
      }
      break;
    case 7:
      // The abort cancelled any dialog that was open; with none open there is nothing to wait
      // for (the done flag may still be 0 when no dialog has answered since the start).
      if (!WeighDialogOpen()) {
        // The line weighing when the abort came keeps what it had put into the cup.
        if (AbortFromState == 11 && g.WeighCancelledGrams > 0 && CurrentLine >= 1 && CurrentLine <= 15)
          LineWeighed[static_cast<size_t>(CurrentLine)] += g.WeighCancelledGrams;
        g.WeighCancelledGrams = 0;
        g.WeighCancelledTare = -1;
        LineInProgress = 0;
        bool weighed = false;
        for (int n = 1; n <= 15; ++n) weighed = weighed || LineWeighed[static_cast<size_t>(n)] > 0;
        if (weighed) printa(9, 0);
        DropPulseNote();
        Label15[4].SetBackColor(8);
        Prompt(2);
        if (sat[6] == 0) g.HomingRequest[1] = 1;
        if (sat[12] == 0) g.HomingRequest[2] = 1;
        stamp();
        AbortState = 8;
      }
      break;
    case 8:
      if (since > 1 && BothHome()) {
        Prompt(0);
        SetGateButtons(true);
        Command2[0].SetEnabled(true);
        Command2[1].SetEnabled(true);
        g.CommandWordTable[0] = 1;
        g.CommandWordTable[1] = 0;
        AbortState = 0;
        Timer2.SetInterval(0);
      }
      break;
    default:
      Timer2.SetInterval(0);
      break;
  }
}
