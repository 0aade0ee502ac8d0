// RD88A: the coordinate and stepper settings screen of sorbi. It edits the stepper parameters of
// the 14 drives (CC11), the carriage and pot-drive coordinates of the 24 cup positions of each pot,
// the carriage-set positions and the pot-group sizes (CC22); it moves drives by typed positions and
// jog buttons, sends them home, runs the closing steps, a turn test of a pot drive and the
// automatic in/out test (go88wa), and shows the machine live (Timer1). It opens the process
// settings RD88B, the heating-program editor DQ0DD and the run history dq0cc.
//
// Saving needs the technician code typed into the code box (Text1(87)); the caption "入口" only
// confirms a code that has been typed, and the fills "1 - 5", "1 - 9" and the save-at-once switch
// "即存" need it as the Save buttons do; without it they say so and change nothing.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

struct RD88A : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                            19, 20, 21, 22, 23, 36, 37, 38, 40}};
  forms::ControlArray<forms::Label> Label2{this, "Label2", {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                            15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                                            30, 31, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 40, 49};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 13};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 13};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 13};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 13};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 5};
  forms::ControlArray<forms::Label> Label10{this, "Label10", {0, 2, 4, 5}};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 9};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 6};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 7};
  forms::ControlArray<forms::Label> Label14{this, "Label14", {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                              32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47}};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 15};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 87};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 9};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                                        16, 17, 18, 20}};
  forms::ControlArray<forms::CommandButton> Command3{this, "Command3", 0, 5};
  forms::Timer Timer1{this, "Timer1"};
  // One line under the buttons for what the screen waits for or refuses.
  forms::Label Label16{this, "Label16"};

  RD88A();

  void Form_Load();
  void Timer1_Timer();
  void GETUT1(int16_t mode);
  void GETUT2(int16_t mode);
  void go88wa(int16_t& set);

  void Command1_Click(int i);
  void Command2_Click(int i);
  void Command3_Click(int i);
  void Label1_Click(int i);
  void Label2_Click(int i);
  void Label4_Click(int i);
  void Label9_Click(int i);
  void Label10_Click(int i);
  void Label11_Click(int i);
  void Label13_Click(int i);
  void Label14_Click(int i);
  void Label15_Click(int i);
  void Text1_GotFocus(int i);
  void Text1_KeyPress(int i, int& key);
  void Text1_KeyDown(int i, int& code, int shift);
  void Text1_LostFocus(int i);

  int SelectedDrive = 0, SelectedPot = 0, PotCarriageSet = 0, SelectedRow = 0, SelectedStirRow = 0;
  int32_t JogStep = 0;
  int TurnCount = 0, AutoMode = 0, SaveAtOnce = 0;
  double TurnStartTime = 0;
  std::array<int16_t, 25> SeatTestMarks{};
  std::array<float, 11> InOutTestTable{};
  // The technician code was typed into the code box and confirmed.
  bool CodeGiven = false;

 private:
  void Layout();
  bool AnyPotBusy() const;
  // Takes the box's value for drive d: limited to 0 .. the drive's element 11, set as its target.
  void TakeValue(int box, int d, int32_t v);
  void PotOutput(int value);
  void ShowMarks();
  void CloseTest(int s);
  // False, with the reason on the screen, while the technician code has not been given.
  bool NeedCode();
};

namespace sorbi {

// The message line's words: the technician code is needed first; the in/out test of carriage
// set s waits for a cup on its carriage.
std::string NeedCodeText();
std::string CupWantedText(int set);

RD88A& CoordinateScreen();
bool CoordinateScreenMade();
void ResetCoordinateScreen();

}  // namespace sorbi
