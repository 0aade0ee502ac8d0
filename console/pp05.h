// pp05: carriage calibration. For one axis it moves from home to 8 % of the travel, up by
// each of up to twelve distances and back down, uncorrected, and measures how far the axis
// went beyond (or fell short of) each target; Save stores the distances and the two rows of
// errors in the axis's record of "plc30.DAT", from which the move sender corrects later moves.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class pp05 : public forms::Form {
 public:
  pp05();

  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};  // End, Save, Calibrate, ~
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 11};             // distances
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 11};             // point numbers
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 11};             // errors up
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 11};             // errors down
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 5};              // parameter captions
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 5};              // parameter values
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 8};              // axes
  forms::Label Label7{this, "Label7"};                                         // run state
  forms::Timer Timer1{this, "Timer1"};

  // Measurements of one point that may come out negative before the run is given up.
  static constexpr int kPointAttempts = 5;

  void Layout();
  void pvbvb();
  void getput(int16_t mode, int16_t axis);
  void PP111();
  void Label6_Click(int index);
  void Command1_Click(int index);
  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);

  int16_t RunState = 0;
  int16_t PointIndex = 0;
  int16_t Axis = 1;
  int16_t RememberedTolerance = 0;
  int16_t CupSpacingX = 0, CupSpacingY = 0;
  std::string PreviousText;
  int16_t PointAttempts = 0;   // measurements of the current point so far

 private:
  void EndRun();
};
