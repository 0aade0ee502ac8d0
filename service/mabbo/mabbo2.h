// Form mabbo2 of the calibration tool mabbo: measures what a dosing valve delivers for 24 shot
// times at five fill levels of its bottle (calibration sets 1 to 20), stores the step tables,
// doses target amounts with them and tests the dosing. The controller opens the valves on one
// serial line, a balance weighs what they deliver on another.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

class krrr1;

class mabbo2 : public forms::Form {
 public:
  mabbo2();
  ~mabbo2() override;
  void Layout();

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 5};     // level-class lamps
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 23};    // steps
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 23};    // step amounts
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 22};    // shot numbers
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 23};    // shot amounts, average
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 14};    // displays
  forms::ControlArray<forms::Label> Label7{this, "Label7", 1, 20};    // test rows
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 26};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 20};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 21};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 20};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 5};   // controller port
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 5};   // first balance
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 5};   // second balance
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 17};
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 24};  // sets, levels
  forms::ControlArray<forms::Label> Label17{this, "Label17", 0, 1};   // level mode
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", {0, 3}};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 8};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 1};
  forms::Timer Timer1{this, "Timer1"};
  serial::Port MSComm1;   // controller
  serial::Port MSComm2;   // balance

  // Link state.
  int16_t PlcPort = 0, BalancePort1 = 0, BalancePort2 = 0;
  float CurrentWeight = 0, StableSeconds = 0, SettleSeconds = 2.0f, Tare = 0, TargetAmount = 0;
  double UnstableSince = 0, DoseStart = 0;
  bool DoseStarted = false;   // a dose has started since the screen opened
  int16_t StopRequest = 0;
  // Window state.
  float StepTime = 0;
  int16_t SelectedStep = 0, TableSet = 1, CurrentRecord = 1, LevelMode = 1, OutputNumber = 0;
  std::array<float, 121> LevelTimes{}, LevelAmounts{};   // 1..120
  int16_t SettingsFlag = 1, FirstActivation = 0;
  int16_t RunCount = 0, OutOfToleranceCount = 0;
  float LargestError = 0;

  // The longest a run or dose waits for a stable balance before it stops.
  static constexpr double kStableLimit = 60.0;
  // The message of a balance that did not settle within kStableLimit.
  static std::string StableLimitText();

  void Form_Load();
  void Form_Activate();
  void PLCPPP(const std::string& command, const std::string& frame, std::string& reply, int32_t& value);
  void mscppp();
  void Timer1_Timer();
  void PPPBBB1(int n);
  void PPPBBB0(int mode, int n);
  void StopPulse();
  void PPCCCC(float t, float& amount);
  void PUTGET(int16_t mode, int16_t n);
  void adppp(int s);
  void EEEOFF(int on);
  void PPCCCB(int16_t& record, float& target, int16_t& shots, float& seconds, float& delivered);
  void PPCC20();
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Label2_Click(int i);
  void Label12_Click(int i);
  void Label13_Click(int i);
  void Label14_Click(int i);
  void Label16_Click(int i);
  void Label17_Click(int i);

  // The tolerance of a dose, and whether a test dose's error counts as out of tolerance.
  static float Tolerance(float target) { return target >= 3 ? 0.025f : 0.015f; }
  static bool OutOfTolerance(float error);
  // Shots a step of `t` seconds is measured with.
  static int ShotsFor(float t);
  // The allowance after a shot of `t` seconds for the liquid to reach the balance.
  static float Allowance(float t);

  std::unique_ptr<krrr1> NameTable;

 private:
  // Waits for the balance to have been stable for SettleSeconds (strictly longer when
  // `beyond`). False when STOS was pressed or the balance did not settle within the limit; the
  // latter stops the run as STOS does and says why.
  bool WaitStable(bool beyond);
  void Stos(const std::string& reason);
  int OutputOfBox() const;
  void ChoosePort(int device, int i);
  void Write(int16_t reg, int32_t value);
};
