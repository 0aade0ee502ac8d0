// pp03t: weighs a whole recipe by hand on the hub balance, line by line (15 components and a
// water line): tares for each line, counts the remainder down, stops the operator when a
// line is reached, and on "ok" writes the amounts that match the weights really put on the
// balance back into the recipe screen.
#pragma once
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"

class adppd;

class pp03t : public forms::Form {
 public:
  explicit pp03t(adppd* recipe = nullptr);
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 21};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 15};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 15};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 15};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 15};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 15};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 15};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 15};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 15};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 15};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};
  forms::Timer Timer1{this, "Timer1"};

  adppd* Recipe = nullptr;
  std::array<float, 17> WeighedAmounts{};   // lines 1..16
  int16_t CurrentLine = 0;
  float LineRemainder = 0;
  int16_t AllDone = 0;
  int16_t SelectBusy = 0;
  int16_t TickBusy = 0;   // a tick that yields must not be entered again by the next tick
  float WorkingTolerance = 0.025f;
  float Tare = 0;

  // The weighing tolerance turned into the working tolerance (0.02 outside 0.01..0.2, + 0.005).
  static float WorkingToleranceFor(float setting);

  // The recipe's header, the line list, the current line with the balance and the buttons,
  // each in a titled frame.
  void Layout();
  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void Label10_Click(int index);
  void Command1_Click(int index);
  int16_t NextLine() const;
  void SelectLine(int16_t k);
  void WriteBack();

 private:
  void Tick();
  float Target(int line) const;
  void WaitStable();
};
