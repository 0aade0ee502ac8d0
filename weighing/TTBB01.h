// TTBB01: the automatic weighing dialog. It brings the amount of WeighRequest(3) onto the
// balance, by outlet pulses sized from what the previous pulses delivered (mode 0) or by the
// operator's pouring under an acoustic guide (other modes), and hands the weighed grams back in
// WeighRequest(8) with the done flag WeighRequest(9) (-1: cancelled).
#pragma once
#include <cstdint>
#include <functional>

#include "platform/forms/forms.h"

struct TTBB01 : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 8};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 3};
  // Headings of the weight, mode, seconds, pulses and factor fields (readable on any background).
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 4};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};
  forms::PictureBox Picture1{this, "Picture1"};
  forms::Timer Timer1{this, "Timer1"};

  TTBB01();
  void Form_Load();
  void Command1_Click(int index);
  void Timer1_Timer();

  int16_t State() const { return state_; }
  // Called before each pulse (and as a hand pour begins) with the grams the weighing has put in
  // so far and the balance reading they stand at (set by the cycle that opened the dialog, for
  // its lines).
  std::function<void(float gained, float balance)> BeforePulse;
  float LastFactor() const { return factor_; }

 private:
  void Layout();
  void RequestPulse();
  void Finish(float gained);
  int16_t state_ = 0;
  // A cancel keeps what the weighing had put into the cup (WeighCancelledGrams).
  void KeepCancelledGrams();
  int16_t stopRequest_ = 0;
  float lastSignal_ = 0;
  float factor_ = 0;
  // The controller line broke since the last pulse was sized.
  bool lineBroke_ = false;
};

namespace gantl {
// The program's one weighing dialog; shown modeless by the cycles.
TTBB01& WeighDialog();
void ShowWeighDialog();
bool WeighDialogOpen();
void ResetWeighDialog();
}  // namespace gantl
