// DRAW2: the pipe-and-hole map screen. It draws the 169 holes, the extra positions, the rails
// and every delivery pipe's carriage and arm, and is the operator's tool for the pipes: the
// confirmation of where every pipe stands after the start (planning), move requests by two
// clicks (pipe, then hole), the nearest pipe to a position, locking and unlocking with the
// technician code, and the automatic position check that presses every pipe at its hole. It
// never moves a pipe itself: it writes PipeTargetTable, or the TransferBlock for the check.
#pragma once
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"

struct DRAW2 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 4, 5, 6, 8}};
  forms::ControlArray<forms::Label> Label4{this, "Label4", {0, 1, 2, 3, 4, 5, 6, 35, 36, 37, 38, 39, 40, 41, 42, 43}};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 14};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 12};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 11};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 11};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 11};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 11};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 11};
  forms::ControlArray<forms::Label> Label6{this, "Label6", {24}};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", {0}};
  forms::PictureBox Picture1{this, "Picture1"};
  forms::Timer Timer1{this, "Timer1"};

  static const std::array<int16_t, 48> MarkedHoleTable;
  int16_t MoveSelection = 0, PlanSelection = 0, LockChoice = 0, NearestMode = 0, PickedPosition = 0;
  float MouseX = 0, MouseY = 0;
  std::array<float, 13> PipeValueArray{};
  // 0 state (0 idle, 1 start, 2 next pipe, 3 await result), 1 pipe, 2 last step, 3 last blink.
  std::array<float, 4> AutoCheck{};
  float LastRefresh = 0;
  int16_t ArmFault = 0;

  DRAW2();
  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void PRINTS(int16_t mode);
  void PA000(int16_t pipe, int16_t hole);
  void PA111();
  void PA222(int16_t pipe, int16_t hole, int red, int green, int blue, int16_t& fault);
  void PA333();
  void RGBXY(float x, float y, int number, int red, int green, int blue);
  void m12k12();
  void pvbvb();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Label9_Click(int index);
  void Picture1_Click();
  // The map point (in the picture's map units) where the mouse went down.
  void Picture1_MouseMove(double x, double y);

 private:
  void Place();
  bool Planning() const;
  bool CodeTyped() const;
  // The position 1..181 nearest to the mouse point within 3 clearance units (0: none).
  int16_t NearestPosition() const;
  void CarriagePoint(int16_t pipe, float& x, float& y) const;
  void MarkPosition(int16_t position, int red, int green, int blue);
};

namespace lundr {
DRAW2& MapScreen();
bool MapScreenMade();
void ResetMapScreen();
}  // namespace lundr
