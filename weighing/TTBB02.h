// TTBB02: the stock-solution preparation "母液泡制": from the cup capacity, the concentration of
// the dye material and the concentration wanted it computes dye and liquid, then guides one
// preparation through the weighing dialog: the dye by hand, the liquid coarse and fine through
// the liquid outlets, and shows the amounts added and the concentration reached.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

struct TTBB02 : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 18};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 47};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 2};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 3}};
  forms::Timer Timer1{this, "Timer1"};

  int16_t CycleState = 0;
  float StateTime = 0;
  float ReferenceWeight = 0;
  std::string KeypadValue = "1";
  int16_t LiquidPosition = 0;
  int16_t FirstActivateDone = 0;
  float FineTarget = 0;

  TTBB02();
  void Form_Load();
  void Form_Activate();
  void gggttt(int16_t& mode, float& liquid);
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& keyCode, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);
  void Timer1_Timer();

 private:
  void Layout();
  void Step();
  void Finish();
  void ClearResults();
  void Prompt(int n);
  void MoveToLiquid();
  void OpenDialog(float mode, float left, float top, float target, float outlet, float largest, float limit, float tolerance,
                  bool setLimits);
  void CancelOpenDialog();
};

namespace gantl {
TTBB02& StockScreen();
void ResetStockScreen();
}  // namespace gantl
