// QZADSX7: teaching the delivery positions and pipes. The 181 positions (the 13 x 13 hole grid
// and 12 extra positions) with X, Y, Z in config store 57 rows 1..181, the transfer
// parameters in row 182 and five offsets per pipe in rows 201..212 and 221..232. Jogs, homing
// and moves of the arm's axes 5 (Y), 6 (X) and 7 (Z), the grid computed from its four corner
// holes, pipe assignment through PipeTargetTable and the automatic reach test that walks one
// pipe over the holes.
#pragma once
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"

struct QZADSX7 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 21, 22, 23, 24}};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1"};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 180};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 9};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 7};
  forms::ControlArray<forms::Label> Label4{this, "Label4", {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22,
                                                            23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 36}};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 11};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 5};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 2};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 11};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 11};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};

  QZADSX7();
  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label6_Click(int index);
  void Label9_Click(int index);
  void Text1_LostFocus(int index);
  void Timer1_Timer();
  void Timer2_Timer();

  void PRINTS();
  void print3();
  void PRINT5();
  // 1: the grid from the four corners; false (and a message) when a value leaves 16 bits.
  bool putget(int mode);
  void pvbvb();

  int CurrentPosition() const { return current_; }
  int JogStep() const { return jogStep_; }
  // The automatic test: state, pipe, step time, test hole.
  const std::array<float, 4>& TestBlock() const { return test_; }
  bool MoveOnClick() const { return moveOnClick_; }

 private:
  int16_t Conflicts(int pipe, int position);
  void Jog(int axis, int box, bool up);
  void StopTest();
  void SaveAll();
  int current_ = 0;
  int jogStep_ = 300;
  bool moveOnClick_ = false, pressLimit_ = false, fastTest_ = false;
  bool activated_ = false, codeEntered_ = false;
  std::array<float, 13> conflicts_{};
  std::array<float, 4> test_{};
  int16_t startHole_ = 0;  // where the test pipe stood when the test began
};

namespace lundr {
QZADSX7& PipeCoordinates();
// Shows the pipe-coordinate screen modeless (made on first use).
void OpenQZADSX7();
bool PipeCoordinatesMade();
void ResetPipeCoordinates();
}  // namespace lundr
