// QZAD5X5: the production machine's manual control panel. Live state of the stepper axes, the
// balances and the interlocks; homing, jogs and moves to taught positions; which of positions
// 1..15 may be used; stop and release; the doors to the parameter, test and calibration
// screens. The taught values live in config store 21 (rows 1..85, 100 and 101).
//
// The two-unit program's main panel is this form with its differences given as a variant:
// the axes and balances shown come from QZQZ::Bounds() (its line), the rest from
// QZAD5X5Variant (jog steps, timer, the release button, hooks for its own rows, labels and
// position clicks).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

struct QZAD5X5;

struct QZAD5X5Variant {
  std::string formName = "QZAD5X5";
  std::string title = "Form1";
  // Captions of Label1 (the jog steps), the one chosen before and the one chosen after loading.
  std::vector<int> jogSteps = {5, 10, 30, 50, 100, 200, 500, 1000};
  int firstStep = 0, loadedStep = 5;
  int timerMs = 30;
  // Command1(9) releases a stop; without it the stop button works once per load.
  bool release = true;
  // Balances 1..n shown; 0: by the line (4, or 5 in mode 2, on line 1; else 3).
  int balances = 0;
  // Extra store rows: called after rows 1..85, 100 and 101 are written (mode 2) or read (0).
  std::function<void(QZAD5X5&, int mode)> store;
  // A click on Label7(i) the variant handles itself (true: done, the plain move is skipped).
  std::function<bool(QZAD5X5&, int index)> positionClick;
  // Clicks of Label2 indexes the variant adds, and extra timer work.
  std::function<void(QZAD5X5&, int index)> label2Click;
  std::function<void(QZAD5X5&)> tick;
  // Layout of the window; the default is lundr's panel.
  std::function<void(QZAD5X5&)> layout;

  static QZAD5X5Variant Lundr() { return {}; }
};

struct QZAD5X5 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 22};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 13};
  forms::ControlArray<forms::Label> Label1{this, "Label1"};
  forms::ControlArray<forms::Label> Label2{this, "Label2", {9, 10, 11, 12, 22, 23, 24, 46, 47, 48}};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 4};
  forms::ControlArray<forms::Label> Label4{this, "Label4", {1, 2, 6, 16, 18, 19}};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 7};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 10};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 17};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 11};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 14};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 14};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 85};
  forms::Timer Timer1{this, "Timer1"};

  explicit QZAD5X5(QZAD5X5Variant variant = QZAD5X5Variant::Lundr());
  void Form_Load();
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Label9_Click(int index);
  void Label10_Click(int index) { Label9_Click(index); }
  void Text1_LostFocus(int index);
  void Timer1_Timer();
  // mode 2 saves rows 1..85, 100 and 101 of store 21, then (any mode) loads them.
  void putget(int mode);
  void pvbvb();

  const QZAD5X5Variant& variant() const { return variant_; }
  int JogStep() const { return jogStep_; }
  int SelectedPosition() const { return selected_; }
  // Axes shown: QZQZ::Bounds().Axes.
  int Axes() const;
  void PaintEnableFlags();

 private:
  void Move(int axis, int box, forms::Label* highlight = nullptr, forms::Label* other = nullptr);
  QZAD5X5Variant variant_;
  int jogStep_ = 200;
  int selected_ = 0;
};

namespace lundr {
// The panel of the program, shown modeless (made on first use).
QZAD5X5& ManualPanel();
void OpenQZAD5X5();
bool ManualPanelMade();
void ResetManualPanel();
}  // namespace lundr
