// KELVF: the valve calibration window: run list, balance and station selections, the
// measurement table of the selected calibration row (ad26.DAT), its SAVE, the live balances and
// the machine's stop and start. The stirrers stand while it is open.
#pragma once
#include <array>

#include "platform/forms/forms.h"

struct KELVF : forms::Form {
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 48};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 24};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 24};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 199};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 23};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 16};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 7};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 4, 42};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 45};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 7};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 5};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 1, 2};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};  // top-water run
  forms::Timer Timer3{this, "Timer3"};  // measurement loop
  forms::Timer Timer4{this, "Timer4"};  // water-cup run
  forms::Timer Timer5{this, "Timer5"};  // balance-3 bottle run
  forms::Timer Timer6{this, "Timer6"};  // standard-cup run
  forms::Timer Timer7{this, "Timer7"};  // powder run
  forms::Timer Timer8{this, "Timer8"};  // repeat-dose run
  forms::Timer Timer9{this, "Timer9"};  // water-flow run

  KELVF();
  void Layout();
  void Form_Load();
  void Form_Unload(int& cancel);
  void Timer1_Timer();
  void clsscl(int s);
  void getput(int s);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label8_Click(int index);
  void Label9_Click(int index);
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Timer2_Timer();
  void Timer3_Timer();
  void Timer4_Timer();
  void Timer5_Timer();
  void Timer6_Timer();
  void Timer7_Timer();
  void Timer8_Timer();
  void Timer9_Timer();
  // A water amount as general setting 27 or 28: "000.00" in characters 1..6, then blanks.
  static bool StoreWaterAmount(int16_t record, float grams);
  void StartMeasurement(int balance, int valve);

  int16_t SelectedRow = 1, RowBalance = 1, SelectedBalance = 1, SelectedStation = 1, SelectedSeat = 1;
  bool AutoWaterChoice = true;
  int16_t DoseMode = 2, RunStation = 0, RunKind = 0, CupWarning = 0;
  std::array<float, 21> RunSteps{};
  std::array<float, 8> MeasureBlock{};
  std::array<float, 8> RowValues{};

 private:
  float& Run(int block, int k) { return RunSteps[static_cast<size_t>((block - 1) * 5 + k)]; }
  void EndRun(int block);
};
