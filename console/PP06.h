// PP06: drip calibration. For 30 fixed valve-open times it drips the standard drip bottle or
// one of the water pipes 121..129 a fixed number of times onto balance 1 or 2, weighs every
// drip and keeps the mean per time; Save stores the times and the ten columns of means in
// record 1 of "plc24a.DAT", which the dispensing-time calculation interpolates in.
#pragma once
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"

class PP06 : public forms::Form {
 public:
  PP06();

  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 9};   // columns 0..9
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {1, 2}}; // Save, End
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", {0}};                // position box
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 29};              // step numbers
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 29};              // step times
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 299};             // results
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 299};             // repeat counts
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 9};               // readings
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 9};               // drip numbers
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 3};               // ref, weight, net, status
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 3};               // balances, elapsed, time
  forms::Timer Timer1{this, "Timer1"};

  // Valve-open times of the 30 steps and the drips averaged per step for the bottle.
  static const std::array<const char*, 30> kStepTimes;
  static const std::array<int, 30> kBottleRepeats;

  void pvbvb();
  void putget(int16_t mode);
  void ppcccc();
  void Label2_Click(int index);
  void Label8_Click(int index);
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();

  // --- state of the screen -------------------------------------------------------------
  float RunState = 0;
  float Column = 0;
  float StepTime = 0;
  float BalanceOffset = 0;
  float StateStamp = 0;
  float DripStamp = 0;
  float Blink = 0;
  float BlinkStamp = 0;
  int16_t StepIndex = 0;
  int16_t DripCounter = 0;
  int16_t EnteredPosition = 0;
  int16_t DripPosition = 0;
  int16_t FirstActivation = 0;

 private:
  // Where the controls stand (PP06_layout.cpp).
  void Layout();
  // Ends a run that cannot go on: the message of `code` in a box (the console goes on), both
  // carriage axes home, and the column buttons back for a new run.
  void FailRun(int16_t code);
  void SetStatus(int16_t code);
};
