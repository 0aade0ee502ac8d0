/*
 * Runs a repeated positioning test on one axis, driven by a timer. The buttons unlock one another
 * in order: axis, home, typed position, start. From then on each tick calls GOSS, which carries
 * out at most one step of TestState once the axis has stood idle for the dwell time. The states
 * send a random target, measure it, return to the start position and measure there. The start and
 * the current target live only in the captions of Label1[8] and Label1[9], so those labels are
 * part of the test's data.
 */
#include "console/PP95.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "common/vbdat.h"
#include "console/UUPPA.h"
#include "console/consoletables.h"
#include "console/uuppa_messages.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::DCT;

namespace {

constexpr int kBlack = 0, kGrey = 8, kLightBlue = 9, kLightRed = 12;

const char* const kBatch[] = {"1", "2", "3", "5", "7", "10", "15", "20", "25", "30", "35"};
const char* const kDwell[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "15"};

// Catalogue record of the message shown when the axis's travel leaves no room for the test.
constexpr int16_t kNoRoomRecord = 702;

std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 0;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return vbdat::G().TextStoreResult;
}

double Since(float stamp) { return text::ElapsedSince(stamp); }

int16_t Whole(const std::string& s) { return text::CInt(text::Val(s)); }

}  // namespace

PP95::PP95() : Form("PP95") {
  SetDefaultTitle("台車點動 Carriage jog");
  SetSize(12000, 7000);
  static const char* const kAxes[] = {"A1", "B1", "A2", "B2"};
  for (int i = 0; i <= 3; ++i) Label4[i].SetCaption(kAxes[i]);
  static const char* const kButtons[] = {"0", "XY", "~", "STOP", "END"};
  for (int i = 0; i <= 4; ++i) Command1[i].SetCaption(kButtons[i]);
  for (int i = 0; i <= 2; ++i) Command1[i].SetEnabled(false);
  for (int i = 0; i <= 23; ++i) Label2[i].SetCaption(std::to_string(i + 1));
  for (int i = 0; i <= 10; ++i) {
    Label5[i].SetCaption(kBatch[i]);
    Label6[i].SetCaption(kDwell[i]);
  }
  Label1[2].SetCaption("X  or  Y");
  Timer1.SetInterval(0);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  // Label5[11] and Label5[12] hold a count and a flag; a click there must not be taken as a batch
  // size.
  Label5.OnClick([this](int i) { if (i <= 10) Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

void PP95::Form_Load() {
  CenterOnScreen();
  Timer1.SetInterval(30);
}

void PP95::Form_Activate() {
  // Index 3 is 5 moves a batch and index 0 of the dwell choices is 1 second.
  Label5_Click(3);
  Label6_Click(0);
}

// Picking an axis ends a running test and locks the later steps again, so the new axis has to go
// home before it can be sent anywhere.
void PP95::Label4_Click(int index) {
  for (int i = 0; i <= 3; ++i) Label4[i].SetBackColor(kBlack);
  Label4[index].SetBackColor(kLightBlue);
  TestAxis = static_cast<int16_t>(index + 1);
  TestState = 0;
  MaxError = 0;
  Command1[0].SetEnabled(true);
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(false);
  Label2_Click(0);
}

void PP95::Label2_Click(int index) {
  for (int i = 0; i <= 23; ++i) Label2[i].SetBackColor(kGrey);
  Label2[index].SetBackColor(kLightBlue);
  TestSlot = static_cast<int16_t>(index);
}

void PP95::Label5_Click(int index) {
  for (int i = 0; i <= 10; ++i) Label5[i].SetBackColor(kBlack);
  Label5[index].SetBackColor(kLightBlue);
  MovesPerBatch = Whole(Label5[index].Caption());
}

void PP95::Label6_Click(int index) {
  for (int i = 0; i <= 10; ++i) Label6[i].SetBackColor(kBlack);
  Label6[index].SetBackColor(kLightBlue);
  DwellSeconds = Whole(Label6[index].Caption());
}

// Only axes 1 and 3 go through the clearance check, which refuses the other numbers. False means
// the move was refused; GOSS then keeps its state and tries again after another dwell.
bool PP95::SendAxis(int target) {
  int16_t ok = 0;
  if (TestAxis == 1 || TestAxis == 3) UUPPA::MoveAxisWithClearance(TestAxis, static_cast<int16_t>(target), ok);
  else UUPPA::MoveAxis(TestAxis, static_cast<int16_t>(target), ok);
  return ok != 0;
}

void PP95::Command1_Click(int index) {
  switch (index) {
    case 0:
      UUPPA::HomeAxis(TestAxis);
      Command1[0].SetEnabled(false);
      Command1[1].SetEnabled(true);
      Command1[1].SetFocus();
      break;
    case 1: {
      if (Whole(Text1[0].Text()) < 300) Text1[0].SetText("500");
      int16_t idle = 0;
      UUPPA::AxisIdle(TestAxis, idle);
      // A busy axis or a refused move leaves the buttons as they are, so the click can be
      // repeated.
      if (idle == 0) return;
      if (!SendAxis(Whole(Text1[0].Text()))) return;
      // An empty target counts as 0 in GOSS, and since random targets start at 300 the first draw
      // is always far enough away.
      Label1[9].SetCaption("");
      Command1[2].SetEnabled(true);
      Command1[2].SetFocus();
      Command1[1].SetEnabled(false);
      break;
    }
    case 2:
      // The start is the position held at this moment, not the typed one; state 3 sends the axis
      // back to it.
      Label1[8].SetCaption(text::Format(Ax(TestAxis, 2), "####0"));
      Command1[0].SetEnabled(false);
      Command1[1].SetEnabled(false);
      SlotMeasures = 0;
      BatchMoves = 0;
      TestState = 1;
      break;
    case 3:
      TestState = 0;
      break;
    case 4:
      TestState = 0;
      Timer1.SetInterval(0);
      // The main screen disabled its calibration buttons when it opened this screen.
      consoletables::T().MainButtonsRequest = 2;
      Unload();
      break;
    default:
      break;
  }
}

int PP95::RandomBetween(int lo, int hi) {
  // Reseeded from the clock before every draw: hundredths of seconds since midnight, of
  // its first six digits the last four.
  std::string digits = std::to_string(static_cast<long long>(std::floor(text::Timer() * 100)));
  // At 45296.78 s the digits are "4529678", cut to "452967", of which "2967" goes into the seed.
  // Shortly after midnight there are fewer digits and all of them are used.
  digits = digits.substr(0, 6);
  const std::string last4 = digits.size() > 4 ? digits.substr(digits.size() - 4) : digits;
  std::mt19937 gen(static_cast<unsigned>(text::Val(last4)) * 7919u + draws_++);
  const double r = std::uniform_real_distribution<double>(0.0, 1.0)(gen);
  // r lies below 1, so both ends can be drawn: 300 to 700 gives 401 equally wide steps.
  return static_cast<int>(std::floor((hi - lo + 1) * r + lo));
}

// Compares the target in the caption with the held position: target 812 and position 809 give 3.
// The largest error is kept until another axis is picked.
void PP95::Measure() {
  const int err = std::abs(Whole(Label1[9].Caption()) - Ax(TestAxis, 2));
  Label1[1].SetCaption(text::Format(err, "####0"));
  if (err > MaxError) MaxError = static_cast<int16_t>(err);
  Label1[0].SetCaption(text::Format(MaxError, "####0"));
}

void PP95::CountMeasure() {
  SlotMeasures++;
  Label5[11].SetCaption(text::Format(SlotMeasures, "###0"));
  Label3[TestSlot].SetCaption(text::Format(SlotMeasures, "###0"));
}

void PP95::GOSS() {
  int16_t idle = 0;
  UUPPA::AxisIdle(TestAxis, idle);
  if (idle == 0) return;
  // 0 marks a dwell not yet begun. The first idle tick stamps it, and clearing it below gives the
  // next step a full dwell of its own.
  if (DwellStart == 0) DwellStart = static_cast<float>(text::Timer());
  if (Since(DwellStart) < DwellSeconds) return;
  DwellStart = 0;
  switch (TestState) {
    case 1: {
      const int lo = 300, hi = Ax(TestAxis, 5) - 300;
      const int current = Whole(Label1[9].Caption());
      int target = 0;
      // Some whole number of lo..hi must lie 150 or more from the current target.
      bool found = false;
      // With a travel of 800 the range is 300 to 500; from 400 neither 250 nor 550 lies inside it,
      // so nothing is drawn.
      const bool room = hi >= lo && (current - 150 >= lo || current + 150 <= hi);
      for (int k = 0; room && k < kMaxDraws && !found; ++k) {
        target = RandomBetween(lo, hi);
        found = std::abs(target - current) >= 150;
      }
      if (!found) {
        // The travel is too short for targets 150 apart: the test stops instead of drawing
        // for ever.
        TestState = 0;
        // The state is already 0 here, so a timer tick while the box is open would not enter GOSS
        // again.
        forms::MsgBox(Catalogue(kNoRoomRecord), forms::vbOKOnly);
        return;
      }
      if (!SendAxis(target)) return;
      Label1[9].SetCaption(text::Format(target, "###0"));
      BatchMoves++;
      Label1[14].SetCaption(text::Format(BatchMoves, "###0"));
      TestState = 2;
      break;
    }
    case 2:
      CountMeasure();
      Measure();
      // BatchMoves already includes the move just measured. A batch of 5 started from state 1
      // gives 7 measurements: five here, one more in state 3 and one back at the start in state 4.
      if (BatchMoves < MovesPerBatch) {
        Label1[14].SetBackColor(kGrey);
        TestState = 1;
      } else {
        BatchMoves = 0;
        Label1[14].SetBackColor(kLightBlue);
        TestState = 3;
      }
      break;
    case 3: {
      CountMeasure();
      Measure();
      const int start = Whole(Label1[8].Caption());
      if (!SendAxis(start)) return;
      Label1[9].SetCaption(text::Format(start, "###0"));
      TestState = 4;
      break;
    }
    case 4:
      Measure();
      CountMeasure();
      // The caption was set by Timer1_Timer on an earlier tick. "1" runs another batch in the same
      // slot, and the slot's count goes on.
      if (Label5[12].Caption() == "1") {
        TestState = 1;
        break;
      }
      UUPPA::HomeAxis(TestAxis);
      TestSlot++;
      SlotMeasures = 0;
      // After the last slot the index stays at 23, within the label arrays, and the test ends.
      if (TestSlot >= 24) {
        TestSlot = 23;
        TestState = 0;
        break;
      }
      Label2_Click(TestSlot);
      BatchMoves = 0;
      Label1[14].SetBackColor(kLightBlue);
      TestState = 3;
      break;
    default:
      break;
  }
}

void PP95::Timer1_Timer() {
  if (TestState > 0) GOSS();
  // The form may have been unloaded during GOSS, and then the labels must not be touched.
  if (!Loaded()) return;
  const float flag = DCT((TestAxis == 1 || TestAxis == 2) ? 85 : 86);
  Label5[12].SetCaption(flag != 0 ? "1" : "0");
  Label5[12].SetBackColor(flag != 0 ? kLightRed : kBlack);
}
