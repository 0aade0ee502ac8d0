#include "weighing/TTBB01.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/forms/layout.h"
#include "platform/text/text.h"
#include "weighing/GANTLA.h"
#include "weighing/gantltables.h"

using namespace gantl;  // the station's forms and their accessors

namespace {
std::unique_ptr<TTBB01> g_dialog;
}

TTBB01& gantl::WeighDialog() {
  if (!g_dialog) g_dialog = std::make_unique<TTBB01>();
  return *g_dialog;
}
void gantl::ShowWeighDialog() { WeighDialog().Show(); }
bool gantl::WeighDialogOpen() { return g_dialog && g_dialog->Loaded(); }
void gantl::ResetWeighDialog() { g_dialog.reset(); }

TTBB01::TTBB01() : Form("TTBB01") {
  SetCaption("計量程式");
  static const char* const kHeadings[4] = {"計量開始重", "計量重", "尚須秤重", "已秤重"};
  for (int i = 0; i < 4; ++i) Label2[i].SetCaption(kHeadings[i]);
  static const char* const kFieldHeadings[5] = {"重量 Weight", "方式 Mode", "秒 Seconds", "次數 Pulses", "係數 Factor"};
  for (int i = 0; i < 5; ++i) {
    Label3[i].SetCaption(kFieldHeadings[i]);
    Label3[i].SetBackColor(forms::RGB(240, 240, 240));
  }
  Command1[0].SetCaption("OK");
  Command1[1].SetCaption("C");
  Picture1.SetWidth(1215);
  Picture1.SetHeight(6135);
  for (int i = 0; i <= 8; ++i) {
    Label1[i].SetBorderStyle(1);
    Label1[i].SetAlignment(forms::vbRightJustify);
  }
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Layout();
}

void TTBB01::Layout() {
  using namespace forms::lay;
  // The group titles are drawn in black or white as reads on the state's back colour. The
  // weights, the dosing mode, its seconds, pulses and factor are live readings: sized from their
  // longest words.
  const char* kValue = "-8888.88";
  SetLayout(Row({
      Col({Group("重量 Weights", Grid(2, {Cell(Label3[0]), Cell(Label1[0]).Says({kValue}), Cell(Label2[0]),
                                          Cell(Label1[1]).Says({kValue}), Cell(Label2[1]), Cell(Label1[2]).Says({kValue}),
                                          Cell(Label2[2]), Cell(Label1[3]).Says({kValue}), Cell(Label2[3]),
                                          Cell(Label1[8]).Says({kValue})})),
           Group("秤量 Dosing", Grid(2, {Cell(Label3[1]), Cell(Label1[4]).Says({"自動秤量", "手動秤量"}), Cell(Label3[2]),
                                        Cell(Label1[5]).Says({"888.8"}), Cell(Label3[3]), Cell(Label1[6]).Says({"888", "---"}),
                                        Cell(Label3[4]), Cell(Label1[7]).Says({"888.88"})}))}),
      Col({Group("進度 Progress", Cell(Picture1).W(1215).H(6135)),
           Row({Cell(Command1[0]).W(900), Cell(Command1[1]).W(900)})}),
  }));
}

void TTBB01::Form_Load() {
  auto& w = gantl::G().WeighRequest;
  if (w[1] > 0 && w[2] > 0) {
    Move(static_cast<int>(w[1]), static_cast<int>(w[2]));
    w[1] = w[2] = 0;
  } else {
    Move(1600, 4200);
  }
  // A cancel meant for an earlier dialog does not reach this one.
  gantl::G().WeighCancelRequest = 0;
  gantl::G().WeighCancelledGrams = 0;
  gantl::G().WeighCancelledTare = -1;
  stopRequest_ = 0;
  lineBroke_ = false;
  factor_ = 0;
  lastSignal_ = 0;
  state_ = w[3] > 0.02f ? 1 : 0;
  Command1[0].SetEnabled(true);
  Command1[1].SetEnabled(true);
  for (int i = 0; i <= 8; ++i) Label1[i].SetCaption("");
  Timer1.SetInterval(30);
  if (w[11] < 40) w[11] = 40;
  if (w[12] < 100) w[12] = 100;
}

void TTBB01::Command1_Click(int index) {
  auto& w = gantl::G().WeighRequest;
  if (index == 0) {
    Command1[0].SetEnabled(false);
    stopRequest_ = 1;
  } else if (index == 1) {
    KeepCancelledGrams();
    w[9] = 1;
    w[8] = -1;
    Timer1.SetInterval(0);
    Unload();
  }
}

void TTBB01::KeepCancelledGrams() {
  auto& g = gantl::G();
  const float gained = state_ > 1 ? g.BalanceWeight[1] - g.WeighRequest[2] : 0;
  g.WeighCancelledGrams = gained > 0 ? gained : 0;
  g.WeighCancelledTare = state_ > 1 ? g.WeighRequest[2] : -1;
  // A pulse asked for and not yet given is not given any more.
  if (g.PulseTable[4] == 0) g.PulseTable[1] = g.PulseTable[2] = g.PulseTable[3] = 0;
}

void TTBB01::Finish(float gained) {
  auto& w = gantl::G().WeighRequest;
  w[8] = gained;
  w[9] = 1;
  Timer1.SetInterval(0);
  Unload();
}

void TTBB01::RequestPulse() {
  auto& g = gantl::G();
  auto& w = g.WeighRequest;
  const int outlet = text::CInt(w[4]);
  float c = g.StationSettings.Single(outlet == 121 ? 18 : outlet == 122 ? 19 : 17);
  // An outlet without a flow setting is taken as the reference outlet (40.6 g in 10 s), not as
  // one that needs a pulse of the longest length.
  if (!(c > 0)) c = 40.6f;
  g.PulseTable[1] = w[4];
  g.PulseTable[2] = w[5] * 40.6f / c;
  g.PulseTable[3] = 0;
  g.PulseTable[4] = 0;
}

void TTBB01::Timer1_Timer() {
  auto& g = gantl::G();
  auto& w = g.WeighRequest;
  if (g.WeighCancelRequest == 1) {
    g.WeighCancelRequest = 0;
    KeepCancelledGrams();
    w[9] = 1;
    w[8] = -1;
    Timer1.SetInterval(0);
    Unload();
    return;
  }
  const float now = gantl::Now();
  const float weight = g.BalanceWeight[1];
  Label1[0].SetCaption(text::Format(weight, "##0.00"));
  Label1[0].SetBackColor(g.BalanceState[1]);
  float gained = 0;
  if (state_ > 1) {
    gained = weight - w[2];
    const float remaining = w[3] - gained;
    Label1[3].SetCaption(text::Format(remaining, "###0.00"));
    Picture1.Cls();
    if (w[3] > 0) {
      const double bar = gained / w[3] * 5214.75;
      // Acoustic guide.
      if (w[0] == 1) {
        const float r = gained / w[3];
        float length = 0, interval = 0;
        if (r > 0.8f && r <= 0.9f) length = 0.1f, interval = 5;
        else if (r > 0.9f && r < 1) length = 0.3f, interval = 5;
        else if (r >= 1) length = 0.2f, interval = 0.75f;
        if (length > 0 && (lastSignal_ == 0 || gantl::Since(lastSignal_) > interval)) {
          lastSignal_ = now;
          g.OutputRequest[1] = length;
        }
      }
      Picture1.canvas.Line(0, 820.25, 1215, 920.25, forms::QBColor(12), print::LineKind::FilledBox);
      Picture1.canvas.Line(303.75, 6135 - bar, 850.5, 6135, forms::QBColor(10), print::LineKind::FilledBox);
      Label1[6].SetCaption(text::Format(w[7], "##0"));
    }
  } else {
    Label1[3].SetCaption("---");
  }
  Label1[8].SetCaption(text::Format(gained, "###0.00"));
  forms::DoEvents();
  if (!Loaded()) return;
  // While the controller does not answer, the weight shown is the last one read, not what is in
  // the cup: nothing is taken from it (no tare, no pulse sized, no line finished) until the line
  // is back and the balance reads afresh.
  if (GANTLA::LineDown()) {
    lineBroke_ = true;
    return;
  }
  // Nothing is dosed or weighed while the carriage is on its way (a move given again after a
  // controller restart stopped it short): the cup is not yet under the outlet.
  if (!GANTLA::AxesAtRest() && (state_ == 1 || state_ == 3)) return;

  switch (state_) {
    case 1:
      SetBackColor(12);
      if (g.BalanceState[1] == 2) {
        w[2] = g.BalanceWeight[1];
        Label1[1].SetCaption(text::Format(w[2], "##0.00"));
        Label1[2].SetCaption(text::Format(w[3], "##0.00"));
        Label1[8].SetCaption("-");
        SetBackColor(1);
        state_ = 2;
      }
      break;
    case 2:
      if (w[0] == 0) {
        Label1[4].SetCaption("自動秤量");
        Command1[0].SetEnabled(false);
        state_ = 3;
      } else {
        Label1[6].SetCaption("---");
        Label1[4].SetCaption("手動秤量");
        Command1[1].SetEnabled(true);
        w[8] = now;
        // A hand pour is noted at its start, so that what it put in is counted from the
        // balance should the program end before it does.
        if (BeforePulse) BeforePulse(0, w[2]);
        state_ = 10;
      }
      break;
    case 3:
      w[5] = std::min(w[3] > 0.5f ? w[3] * 0.65f : w[3] * 0.85f, w[11]);
      w[6] = w[2];
      w[7] = 1;
      if (BeforePulse) BeforePulse(0, w[6]);
      RequestPulse();
      state_ = 4;
      w[10] = now;
      w[8] = now;
      break;
    case 4: {
      Label1[5].SetCaption(text::Format(gantl::Since(w[8]), "##0.0"));
      if (gantl::Since(w[10]) < 2 || g.PulseTable[4] > 0 || g.BalanceState[1] == 12) break;
      if (stopRequest_) {
        Finish(gained);
        break;
      }
      w[7] += 1;
      const float remaining = w[3] - gained;
      if (remaining <= w[13] || gantl::Since(w[8]) > w[12]) {
        Finish(gained);
        break;
      }
      g.DoseWarning = 0;
      const float gain = weight - w[6];
      float factor;
      if (lineBroke_) {
        // The pulse under way when the line broke may have been cut (a controller started
        // again closes its valves): what it gave sizes nothing, the next pulse goes on with
        // the factor of the pulses before.
        lineBroke_ = false;
        factor = factor_ > 0 ? factor_ : 1;
      } else if (gain == 0) {
        factor = 1;
        g.DoseWarning = 3;
      } else {
        factor = w[5] / gain;
      }
      if (factor > 5) g.DoseWarning = 3;
      else if (factor > 4.5f) g.DoseWarning = 2;
      factor = std::clamp(factor, 0.65f, 2.5f);
      if (g.DoseWarning > 0) g.OutputRequest[1] = g.DoseWarning;
      factor_ = factor;
      Label1[7].SetCaption(text::Format(factor, "##0.00"));
      w[5] = std::min(remaining * factor * 0.96f, w[11]);
      w[6] = weight;
      if (BeforePulse) BeforePulse(gained, w[6]);
      RequestPulse();
      w[10] = now;
      break;
    }
    case 10:
      Label1[5].SetCaption(text::Format(gantl::Since(w[8]), "##0.0"));
      if (g.BalanceState[1] == 12) break;
      if (stopRequest_) {
        Finish(gained);
        break;
      }
      if (gained > w[3]) {
        SetBackColor(12);
        state_ = 11;
        w[10] = now;
      }
      break;
    case 11:
      if (gantl::Since(w[10]) >= 5 && g.BalanceState[1] != 12) Finish(gained);
      break;
    default:
      break;
  }
}
