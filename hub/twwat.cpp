/*
 * Runs one weighing as a small state machine driven by a 10 ms timer: state 1 waits for a stable
 * reading and takes it as tare, state 2 shows the live net weight, state 3 waits for the balance
 * to settle, and state 4 hands over the result and closes. WeighResult carries the target in and
 * the net weight out. The captions are part of the data path: the target is read back from
 * Label1[3] and the result from Label1[4], so both are rounded to two decimals.
 */
#include "hub/twwat.h"

#include <vector>

#include "hub/adppd_services.h"
#include "hub/hubdialogs.h"
#include "platform/text/text.h"

namespace {
constexpr int16_t kPositionRecord = 7;
// A balance state of 2 counts as stable; the tare and the hand-over both wait for it.
bool Stable() { return hollck::G().HubBalanceState == 2; }
float Reading() { return hollck::G().HubBalanceReading; }
}  // namespace

twwat::twwat() : Form("twwat") {
  SetDefaultTitle("秤重 Weighing");
  // The bar is drawn in twips of the picture box: the target mark near its top, the bar
  // growing up from 4655.
  Picture1.Move(120, 120, 615, 4700);
  for (int i = 0; i <= 5; ++i) {
    Label1[i].SetBorderStyle(1);
    Label1[i].SetAlignment(forms::vbRightJustify);
  }
  Command1[2].SetCaption("0");
  Layout();
  // Interval 0 keeps the timer off until Form_Load has put the target into its label.
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

void twwat::Layout() {
  using namespace forms::lay;
  // The balance's live readings and what the form works out from them come and go with every
  // tick: each is sized from the widest reading "##0.00" shows on a lab balance, and tare and
  // remainder from their "---" while the balance settles.
  constexpr const char* kWeight = "-8888.88";
  // The heads follow the index order of Label1, which the loop below pairs up one by one.
  static const char* const kHeads[] = {"毛重 Gross", "皮重 Tare", "剩餘 Remainder", "目標 Target", "淨重 Net", "狀態 State"};
  std::vector<Node> readings;
  for (int i = 0; i <= 5; ++i) {
    readings.push_back(Text(kHeads[i]));
    readings.push_back(i == 5 ? Cell(Label1[i]).Says({"888"}) : Cell(Label1[i]).Says({kWeight, "---"}).Chars(8));
  }
  // In a row the picture keeps its own size (a group alone would widen it to its title).
  SetLayout(Row({Group("進度 Bar", Row({Cell(Picture1)})),
                 Col({Group("秤重 Balance (g)", Grid(2, readings)), Group("按鈕 Buttons", Grid(2, Each(Command1)))})}));
}

void twwat::Form_Load() {
  CenterOnScreen();
  Label1[3].SetCaption(text::Format(hollck::G().WeighResult, "##0.00"));
  Timer1.SetInterval(10);
  State = 1;
  Command1[0].SetCaption(hubdlg::CatalogText(1294));
  Command1[1].SetCaption(hubdlg::CatalogText(1293));
  int left = Left(), top = Top();
  if (hubdlg::ReadWindowPosition(kPositionRecord, left, top)) {
    int sw = forms::ScreenWidth(), sh = forms::ScreenHeight();
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    // Keeps the form's corner at least 3800 twips from the right edge: on a screen 15360 wide, a
    // saved left of 14000 becomes 11560.
    if (left > sw - 3800) left = sw - 3800;
    if (top > sh - 2200) top = sh - 2200;
    Move(left, top);
  }
  // Taken after the move, so that Close saves a position only when the form was moved since.
  LoadedLeft = Left();
  LoadedTop = Top();
}

void twwat::Timer1_Timer() {
  double now = text::Timer();
  Label1[0].SetCaption(text::Format(Reading(), "##0.00"));
  // The balance state number itself serves as the colour number.
  Label1[0].SetBackColor(hollck::G().HubBalanceState);
  Label1[5].SetCaption(text::Format(State, "##0"));
  switch (State) {
    case 1:
      Label1[1].SetCaption("---");
      Label1[2].SetCaption("---");
      if (Stable()) {
        Tare = Reading();
        Label1[1].SetCaption(text::Format(Tare, "##0.00"));
        StateStart = now;
        State = 2;
      }
      break;
    case 2:
      // The first second after the tare is skipped. Then, with a tare of 12.30, a reading of 37.80
      // and a target of 50.00, the net is 25.50 and the remainder 24.50; overfilling makes the
      // remainder negative.
      if (hubdlg::Elapsed(now, StateStart) > 1) {
        float net = Reading() - Tare;
        float target = static_cast<float>(text::Val(Label1[3].Caption()));
        Label1[2].SetCaption(text::Format(target - net, "##0.00"));
        Label1[4].SetCaption(text::Format(net, "##0.00"));
        DrawBar(net, target);
      }
      break;
    // The net label is no longer refreshed from here on, so the weight handed over is the last one
    // shown in state 2.
    case 3:
      if (hubdlg::Elapsed(now, StateStart) > 1) {
        SetBackColor(14);
        if (Stable()) {
          StateStart = now;
          State = 4;
        }
      }
      break;
    case 4:
      // Stability is asked for again after the three seconds, on the tick that closes the form.
      if (hubdlg::Elapsed(now, StateStart) > 3 && Stable()) {
        hollck::G().WeighResult = static_cast<float>(text::Val(Label1[4].Caption()));
        Close();
      }
      break;
    default:
      break;
  }
}

void twwat::DrawBar(float net, float target) {
  auto& c = Picture1.canvas;
  c.Cls();
  c.Line(0, 598.25, 615, 698.25, forms::QBColor(12), print::LineKind::FilledBox);
  // At net equal to target the bar is 3956.75 high and its top, 698.25, meets the lower edge of
  // the target mark; half the target gives 1978.375. A zero target draws no height instead of
  // dividing by zero.
  double h = target != 0 ? net / target * 3956.75 : 0;
  c.Line(153.75, 4655 - h, 430.5, 4655, forms::QBColor(10), print::LineKind::FilledBox);
}

void twwat::Command1_Click(int index) {
  switch (index) {
    case 0:
      // While weighing, the button only starts the settling states, which close the form
      // themselves; it is disabled so that a second click cannot take the direct way out below.
      if (State == 2) {
        Command1[0].SetEnabled(false);
        State = 3;
        return;
      }
      hollck::G().WeighResult = static_cast<float>(text::Val(Label1[4].Caption()));
      SetBackColor(8);
      Close();
      break;
    case 1:
      hollck::G().WeighResult = -99;
      SetBackColor(8);
      Close();
      break;
    case 2:
      // Takes a new tare without changing the state: in state 2 the next net weight uses it, while
      // in state 1 the first stable reading replaces it.
      Tare = Reading();
      Label1[1].SetCaption(text::Format(Tare, "##0.00"));
      break;
    default:
      break;
  }
}

void twwat::Close() {
  // The timer stops first, so that no further tick works on a form being closed.
  Timer1.SetInterval(0);
  if (Left() != LoadedLeft || Top() != LoadedTop) hubdlg::WriteWindowPosition(kPositionRecord, Left(), Top());
  Unload();
}
