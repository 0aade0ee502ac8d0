// PP95: carriage jog and random-move test. Homes one axis, sends it to a typed position and
// then moves it to random targets, measuring after each move (once the axis has been idle for
// the dwell time) how far the position the console holds lies from the target; between test
// slots the axis goes home.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

class PP95 : public forms::Form {
 public:
  PP95();

  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 3};              // axes
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 4};  // 0, XY, ~, STOP, END
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", {0}};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 23};             // slots
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 23};             // counts per slot
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 12};             // batch sizes, count, flag
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 10};             // dwell choices
  forms::ControlArray<forms::Label> Label1{this, "Label1", {0, 1, 2, 8, 9, 14}};
  forms::Timer Timer1{this, "Timer1"};

  // Draws before a target 150 away is given up: the interval cannot hold one.
  static constexpr int kMaxDraws = 1000;

  void Layout();
  void Form_Load();
  void Form_Activate();
  void Label4_Click(int index);
  void Label2_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index);
  void Command1_Click(int index);
  int RandomBetween(int lo, int hi);
  void GOSS();
  void Timer1_Timer();

  int16_t TestAxis = 0;
  int16_t TestSlot = 0;
  int16_t SlotMeasures = 0;
  int16_t BatchMoves = 0;
  int16_t MovesPerBatch = 0;
  int16_t DwellSeconds = 0;
  float DwellStart = 0;
  int16_t TestState = 0;
  int16_t MaxError = 0;

 private:
  bool SendAxis(int target);
  void Measure();
  void CountMeasure();
  unsigned draws_ = 0;   // draws made, mixed into the seed so draws within one clock tick differ
};
