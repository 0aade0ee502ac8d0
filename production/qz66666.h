// qz66666: the stock-solution screen. The operator chooses a chemical by its station (a grid
// of 55) or from the per-station chemical table, sees its master data and the station's row
// of the stock-solution table, enters the batch (capacity, mother-liquor, preparation, cold
// and hot water shares, each checked as its box is left) and sees the mother liquor needed;
// he chooses the buffer bucket of the run and whether balance 4 weighs by adding or taking
// away. Its 100 ms timer shows balances 4 and 5 and steps the preparation run (OPADDCCC).
#pragma once
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"

struct qz66666 : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 54};
  forms::ControlArray<forms::Label> Label4{this, "Label4", {0,  1,  2,  3,  4,  5,  6,  7,  8,  11, 13, 14, 15, 16, 17, 18, 19,
                                                            20, 21, 22, 23, 24, 27, 28, 37, 38, 46, 47, 56, 58, 59, 60, 65, 66}};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 5};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 11};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 1, 3};
  forms::ControlArray<forms::Label> Label2{this, "Label2", {0, 2, 3}};
  forms::ControlArray<forms::Label> Label5{this, "Label5", {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}};
  forms::ControlArray<forms::PictureBox> Picture1{this, "Picture1", 0, 1};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 7};
  forms::Timer Timer1{this, "Timer1"};

  int16_t StationNumber = 0;
  int16_t RunTarget = 0;
  std::array<float, 12> RunState{};
  int32_t StoredLeft = 0, StoredTop = 0;

  qz66666();
  void Form_Load();
  void Form_Activate();
  void OPADDCCC();
  void printa(int16_t mode, int16_t station);
  void pvbvb();
  void getput(int16_t mode, int16_t row = 6);
  void gggttt(int16_t& ok, float& amount, int16_t unused = 0);
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);
  void Timer1_Timer();

 private:
  void Place();
  // Where the controls stand; described again once the catalogue's words are loaded, which
  // the run's message line and the direction label take.
  void Describe();
  void Gauge(forms::PictureBox& box, float share, bool confirmMarks);
};

namespace lundr {
qz66666& StockSolutionScreen();
bool StockSolutionScreenMade();
void ResetStockSolutionScreen();
// Set by the per-station chemical table when it hands a chemical over (1), -123 while the
// stock-solution screen waits for one.
int16_t& ChemicalHandOverFlag();
}  // namespace lundr
