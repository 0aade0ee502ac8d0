// QZADX8: the buffer buckets' water. Per bucket its switch, pump, input signal and the state
// of the delivery pipe of the same number; the bucket pumps, the water pump (armed first) and
// the water-supply fill valve run for a chosen step time; water added by weight at the drain
// position through the delivery run's water entry; a bucket drained by a spare pipe through
// the bucket run; buckets switched off in config store 57 row 183.
#pragma once
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"

struct QZADX8 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 5, 6}};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 1};
  forms::ControlArray<forms::Label> Label1{this, "Label1", {12}};
  forms::ControlArray<forms::Label> Label3{this, "Label3", {0, 1, 2, 3, 4, 5, 6, 7, 8, 12}};
  forms::ControlArray<forms::Label> Label4{this, "Label4", {12}};
  forms::ControlArray<forms::Label> Label6{this, "Label6", {0, 1, 2, 3, 4, 5, 6, 7, 12}};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 7};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 7};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 7};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 11};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 15};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 180};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 7};
  forms::ControlArray<forms::Label> Label19{this, "Label19", 0, 7};
  forms::Timer Timer1{this, "Timer1"};

  QZADX8();
  void Form_Load();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label3_Click(int index);
  void Label8_Click(int index);
  void Label9_Click(int index);
  void Label12_Click(int index);
  void Label13_Click(int index);
  void Label14_Click(int index);
  void Label15_Click(int index);
  void Label19_Click(int index);
  void Text1_LostFocus(int index);
  void Timer1_Timer();

  void pc222ab();   // one step of the add-water sequence
  void pccc3BBB();  // one step of the drain sequence
  void STOP1();
  void co1212();
  void opoktww();
  void pvbvb();

  int SelectedBucket() const { return bucket_; }
  int SelectedPipe() const { return pipe_; }
  int SelectedHole() const { return hole_; }
  float StepTime() const { return step_; }
  bool Armed() const { return arm_; }
  int AddStep() const { return static_cast<int>(addStep_); }
  int DrainStep() const { return static_cast<int>(drainStep_); }

 private:
  void Buttons(bool on);
  int bucket_ = 0, pipe_ = 0, hole_ = 0;
  float step_ = 3;
  bool arm_ = false;
  float addStep_ = 0, addTime_ = 0, drainStep_ = 0, lastMap_ = 0;
  bool mapShown_ = false;
  std::array<float, 13> conflicts_{};
};

namespace lundr {
QZADX8& BucketWater();
// Shows the buffer-bucket screen modeless (made on first use).
void OpenQZADX8();
bool BucketWaterMade();
void ResetBucketWater();
}  // namespace lundr
