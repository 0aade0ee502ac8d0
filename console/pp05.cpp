/*
 * Drives the calibration of one axis as a small state machine on a timer. Choosing an axis loads
 * its record into twelve rows; the start button checks the distances and sets RunState to 1, and
 * from then on Timer1 calls PP111, which goes on to the next step when the axis stands idle. PP111
 * works on the axis through the shared table Ax and leaves its measurements in the captions of
 * Label2 and Label3. They reach the record when Save writes those captions back through getput.
 */
#include "console/pp05.h"

#include "common/vbdat.h"
#include "console/UUPPA.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/screenutil.h"
#include "console/uuppa_messages.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::MS;
using consoletables::T;

namespace {

constexpr int kGrey = 8;
const forms::Color kPointBlue = forms::RGB(0, 0, 200);
const forms::Color kMeasureBlue = forms::RGB(0, 0, 250);
const forms::Color kChosen = forms::RGB(230, 0, 0);

std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 0;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return vbdat::G().TextStoreResult;
}

// A blank box counts as 0 here, and the run skips a point whose distance is 0.
int16_t Whole(const std::string& s) { return text::CInt(text::Val(s)); }

// Catalogue record of the message shown when a point keeps measuring a negative error.
constexpr int16_t kFailedRunRecord = 701;

}  // namespace

pp05::pp05() : Form("pp05") {
  SetSize(12000, 7500);
  // The distances fall from row to row, as the start check demands, and the blank twelfth counts
  // as 0. They stay in the boxes if the axis record cannot be read; otherwise getput replaces
  // them.
  static const char* const kDesign[] = {"2300", "1900", "1600", "1300", "1000", "448",
                                        "224",  "112",  "56",   "28",   "14",   ""};
  for (int k = 0; k <= 11; ++k) {
    Text1[k].SetText(kDesign[k]);
    Label1[k].SetCaption(std::to_string(k + 1));
  }
  static const char* const kAxes[] = {"A1", "B1", "A2", "B2", "-", "-", "-", "-", "-"};
  // The axis choosers are black, the chosen one red: white text keeps them readable.
  for (int i = 0; i <= 8; ++i) {
    Label6[i].SetCaption(kAxes[i]);
    Label6[i].SetBackColor(0);
    Label6[i].SetForeColor(15);
  }
  Command1[3].SetCaption("~");
  // Save stays closed until a run has gone through its twelve points; PP111 opens it then.
  Command1[1].SetEnabled(false);
  Timer1.SetInterval(0);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void pp05::pvbvb() {
  SetCaption(Catalogue(691));
  for (int i = 0; i <= 5; ++i) Label4[i].SetCaption(Catalogue(static_cast<int16_t>(692 + i)));
  Command1[2].SetCaption(Catalogue(698));
  Command1[1].SetCaption(Catalogue(699));
  Command1[0].SetCaption(Catalogue(700));
}

void pp05::Form_Load() {
  SetTop((forms::ScreenHeight() - Height()) / 2);
  SetLeft((forms::ScreenWidth() - Width()) / 2 + 3500);
  // The calibration moves are made without cup offsets.
  CupSpacingX = text::CInt(MS(29));
  CupSpacingY = text::CInt(MS(30));
  // The two saved values go back into the table when End is pressed.
  MS(29) = 0;
  MS(30) = 0;
  Timer1.SetInterval(50);
  RunState = 0;
  PointIndex = 0;
}

void pp05::Form_Activate() {
  pvbvb();
  Label6_Click(0);
}

void pp05::Label6_Click(int index) {
  for (int i = 0; i <= 8; ++i) Label6[i].SetBackColor(0);
  Label6[index].SetBackColor(kChosen);
  Axis = static_cast<int16_t>(index + 1);
  getput(1, Axis);
  Command1[2].SetFocus();
}

// Mode 1 brings the axis parameters and the record to the screen; mode 2 takes the twelve rows
// back into the shared record and writes it. Other modes do nothing.
void pp05::getput(int16_t mode, int16_t axis) {
  auto& rec = plsdat::G().AxisCalibration;
  int16_t m = 1, r = axis;
  if (mode == 1) {
    static const int kElements[] = {12, 13, 14, 15, 5, 7};
    for (int i = 0; i <= 5; ++i) Label5[i].SetCaption(text::Format(Ax(axis, kElements[i]), "####0"));
    if (!plsdat::AxisCalibrationFile(m, r)) return;
    // Zero and values out of range show as a blank. Mode 2 reads a blank as 0, so an out-of-range
    // value becomes 0 at the next Save.
    auto shown = [](int16_t v, int hi) { return (v == 0 || v < -300 || v > hi) ? std::string() : std::to_string(v); };
    for (int k = 1; k <= 12; ++k) {
      Text1[k - 1].SetText(shown(rec.Distance(k), 21150));
      Label2[k - 1].SetCaption(shown(rec.PositiveCorrection(k), 1150));
      Label3[k - 1].SetCaption(shown(rec.NegativeCorrection(k), 1150));
    }
    // The first distance does not come from the record but is 85 % of element 5. With 2000 there
    // it is 2000 - 300 = 1700; the run starts at 8 %, 160, so the highest target is near 1860 and
    // stays inside the travel.
    const int L = Ax(axis, 5);
    Text1[0].SetText(text::Format(L - text::CInt(0.15 * L), "####0"));
    return;
  }
  if (mode != 2) return;
  for (int k = 1; k <= 12; ++k) {
    rec.SetDistance(k, Whole(Text1[k - 1].Text()));
    rec.SetPositiveCorrection(k, Whole(Label2[k - 1].Caption()));
    rec.SetNegativeCorrection(k, Whole(Label3[k - 1].Caption()));
  }
  m = 2;
  plsdat::AxisCalibrationFile(m, r);
}

void pp05::Command1_Click(int index) {
  switch (index) {
    case 0:
      MS(29) = CupSpacingX;
      MS(30) = CupSpacingY;
      T().MainButtonsRequest = 2;
      Timer1.SetInterval(0);
      Unload();
      break;
    case 1:
      Command1[1].SetEnabled(false);
      getput(2, Axis);
      Command1[2].SetEnabled(true);
      break;
    case 2: {
      Command1[0].SetFocus();
      if (Ax(Axis, 7) < 5) {
        // The axis cannot be calibrated with so fine a tolerance: say so and do not start.
        forms::MsgBox(Catalogue(UUPPA::MessageOfCode(22).record), forms::vbOKOnly);
        return;
      }
      // Distances may not grow from one row to the next. With 2300, 1900, 2000 the third box is
      // cleared and the run does not start.
      for (int k = 1; k <= 11; ++k) {
        if (Whole(Text1[k].Text()) > Whole(Text1[k - 1].Text())) {
          Text1[k].SetText("");
          return;
        }
      }
      // Kept because the run puts its own tolerance, 6, into element 7; EndRun restores this one.
      RememberedTolerance = Ax(Axis, 7);
      Command1[2].SetEnabled(false);
      Command1[0].SetFocus();
      RunState = 1;
      PointIndex = 0;
      PointAttempts = 0;
      break;
    }
    case 3: {
      auto& rec = plsdat::G().AxisCalibration;
      // The record is read first and just its distances change, so the stored corrections survive
      // this button.
      int16_t m = 1, r = Axis;
      if (!plsdat::AxisCalibrationFile(m, r)) return;
      for (int k = 1; k <= 12; ++k) rec.SetDistance(k, Whole(Text1[k - 1].Text()));
      m = 2;
      plsdat::AxisCalibrationFile(m, r);
      Command1[3].SetEnabled(false);
      break;
    }
    default:
      break;
  }
}

void pp05::EndRun() {
  RunState = 0;
  PointIndex = 0;
  PointAttempts = 0;
  Ax(Axis, 7) = RememberedTolerance;
  UUPPA::AbortAxisMove(Axis);
}

// Takes one step per tick. A point goes through states 1 to 5: stop, go to the start position,
// move up, measure and move down, measure and judge. A state that asks for a move leaves the
// result to the next state, which waits for the axis to be idle.
void pp05::PP111() {
  Label7.SetCaption(text::Format(RunState, "#0"));
  int16_t idle = 0;
  UUPPA::AxisIdle(Axis, idle);
  if (idle == 0 || Ax(Axis, 19) != 0) return;
  const int k = PointIndex;
  const int16_t d = Whole(Text1[k].Text());
  auto request = [this](int target) {
    Ax(Axis, 16) = 1;
    Ax(Axis, 8) = 0;
    Ax(Axis, 17) = 1;
    Ax(Axis, 1) = static_cast<int16_t>(target);
  };
  switch (RunState) {
    case 1:
      Ax(Axis, 7) = 6;
      // The point rows turn grey, the point and error being measured dark blue: white text
      // from here on keeps them readable.
      for (int i = 0; i <= 11; ++i) {
        for (auto* a : {&Label1, &Label2, &Label3}) {
          (*a)[i].SetBackColor(kGrey);
          (*a)[i].SetForeColor(15);
        }
      }
      Label1[k].SetBackColor(kPointBlue);
      Ax(Axis, 16) = 1;
      Ax(Axis, 8) = 0;
      UUPPA::AbortAxisMove(Axis);
      if (Ax(Axis, 10) == 0) RunState = 2;
      break;
    case 2:
      request(text::CInt(0.08 * Ax(Axis, 5)));
      RunState = 3;
      break;
    case 3:
      if (d <= Ax(Axis, 7)) {
        // A point without a distance the main loop would send: nothing to measure there.
        Label2[k].SetCaption(text::Format(0, "##0"));
        Label3[k].SetCaption(text::Format(0, "##0"));
        // No move was asked for, so state 5 can follow in the same tick; it measures nothing at
        // this distance and the zeros stand.
        RunState = 5;
        PP111();
        return;
      }
      // The target counts from the position really reached. At 161 with d = 1700 it is 1861, and
      // stopping at 1865 gives an error of 4 up. The way back then aims at 165, and stopping at
      // 163 gives 2 down.
      request(Ax(Axis, 2) + d);
      for (int i = 0; i <= 11; ++i) Label2[i].SetBackColor(kGrey);
      Label2[k].SetBackColor(kMeasureBlue);
      RunState = 4;
      break;
    case 4:
      // The error has to be taken before request overwrites element 1 with the next target.
      Label2[k].SetCaption(text::Format(Ax(Axis, 2) - Ax(Axis, 1), "##0"));
      request(Ax(Axis, 2) - d);
      Label2[k].SetBackColor(kGrey);
      for (int i = 0; i <= 11; ++i) Label3[i].SetBackColor(kGrey);
      Label3[k].SetBackColor(kMeasureBlue);
      RunState = 5;
      break;
    case 5: {
      if (d > Ax(Axis, 7)) Label3[k].SetCaption(text::Format(Ax(Axis, 1) - Ax(Axis, 2), "##0"));
      bool negative = false;
      for (int i = 0; i <= 11; ++i)
        if (text::Val(Label2[i].Caption()) < 0 || text::Val(Label3[i].Caption()) < 0) negative = true;
      // A negative error leaves PointIndex alone, so state 1 starts the same point again.
      if (!negative) {
        PointIndex++;
        PointAttempts = 0;
      } else if (++PointAttempts >= kPointAttempts) {
        // An axis that keeps falling short of its targets cannot be calibrated this way: the
        // run is given up instead of measuring the same point for ever.
        EndRun();
        // RunState is already 0 here, so a timer tick while the message is open takes no step.
        Command1[2].SetEnabled(true);
        forms::MsgBox(Catalogue(kFailedRunRecord), forms::vbOKOnly);
        return;
      }
      if (PointIndex == 12) {
        EndRun();
        Command1[1].SetEnabled(true);
        Command1[1].SetFocus();
        return;
      }
      RunState = 1;
      break;
    }
    default:
      break;
  }
}

void pp05::Timer1_Timer() {
  if (RunState > 0) PP111();
  forms::DoEvents();
}

void pp05::Text1_GotFocus(int index) {
  screenutil::StartEntry(Text1[index], PreviousText);
}

void pp05::Text1_KeyDown(int index, int& code, int) {
  screenutil::UpToPrevious(Text1, index, code);
}

void pp05::Text1_KeyPress(int index, int& key) {
  if (key != forms::vbKeyReturn) return;
  key = 0;
  if (index == 11) Command1[2].SetFocus();
  else Text1[index + 1].SetFocus();
}

void pp05::Text1_LostFocus(int index) {
  screenutil::EndEntry(Text1[index], PreviousText);
}
