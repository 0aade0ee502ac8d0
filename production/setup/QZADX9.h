// QZADX9: the metering-port calibration screen of the production machine. The technician
// switches the metering outputs, the stirrers and the water outputs by hand, moves the
// carriage and the suction pipe, keeps each port's calibration pair (seconds and the grams the
// port gave in them) and saves the pairs into configuration store 34. Three runs step on the
// screen's 10 ms timer: the wash run (PPPWWWA), the metering run by weight (dddccc) and the
// timed shot (dddaaa), which in calibrate mode measures a port's pair on the balance.
#pragma once
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"

struct QZADX9 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 4, 6, 7, 9, 10, 12}};
  // Actions and read-outs (indexes 21, 44, 46 and 52 are not used).
  forms::ControlArray<forms::Label> Label1{this, "Label1", {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                                            17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                                                            35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 47, 48, 49, 50, 51, 53, 54,
                                                            55, 56}};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 3};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 19};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 12};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 13};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 13};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 13};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 13};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 11};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 11};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 11};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 59};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 11};
  forms::ControlArray<forms::PictureBox> Picture1{this, "Picture1", 0, 1};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 1};
  forms::Timer Timer1{this, "Timer1"};

  QZADX9();
  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index);
  void Label8_Click(int index);
  void Label10_Click(int index);
  void Label11_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_LostFocus(int index);
  void Timer1_Timer();

  // One step of the wash run, of the metering run and of the timed run.
  void PPPWWWA();
  void dddccc();
  void dddaaa();
  void Save();

  // Screen state.
  float SelectedTime = 0;
  int16_t SelectedTarget = 0;   // 1..12 a port, 13 the wash row, 14 the fill row
  int16_t RunMode = 54;         // 54 time mode, 55 metering mode
  int16_t PositionChoice = 50;  // 50 metering position "1", 51 "2"
  int16_t CalibrateMode = 0;
  int16_t CycleTestPort = 0;
  float CycleTestTime = 0;
  // Per run: 0 state, 1 since when it waits for a settled balance (0 not waiting), 2 step
  // start, 3 the reading before the shot (the metering run: its balance), 4 the run's target.
  std::array<float, 5> WashRun{};
  std::array<float, 5> MeteringRun{};
  std::array<float, 5> TimedRun{};

  // A run that waits longer than this for a settled balance ends with a message.
  static constexpr float kSettleLimit = 60;

 private:
  void RunButtons(bool on);
  void EndMeteringRun(const std::string& why);
  void DrawBar(int b, float metered, float target);
  float RunValue() const;
  bool Settled(int b) const;
  bool WaitedTooLong(std::array<float, 5>& run);
};

namespace cfgkit {
QZADX9& CalibrationScreen();
}
