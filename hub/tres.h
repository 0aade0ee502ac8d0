// hub::tres: the hub's recipe label form. It browses one month of the dispensing history,
// shows a record with its fifteen lines, tolerance colours and price, lets the operator pick
// records or a range, and draws one label per record on a grid, as a preview or on the
// printer. Where each text stands comes from the 46 layout boxes; 43 of them are kept as
// eight layout blocks of "tres.dat".
//
// The card printer's window of the same name (common/cardprint) reads the console's history
// files and has no prices, picks or deletion; this one reads through the hub's record layer.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"
#include "platform/print/canvas.h"

namespace hub {

class tres : public forms::Form {
 public:
  tres();

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 51};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 14};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 14};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 14};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 14};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 59};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 59};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 14};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 7};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 9};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 9};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 11};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 11};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 39};
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 14};
  forms::ControlArray<forms::TextBox> Text2{this, "Text2", 0, 45};
  forms::TextBox Text1{this, "Text1"};
  forms::TextBox Text3{this, "Text3"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 8};
  forms::PictureBox Picture1{this, "Picture1"};

  // ---- state ----------------------------------------------------------------------------
  std::string SelectedYear;
  int16_t SelectedMonth = 1;
  std::string HistorySetName;
  int32_t ShownRecord = 0;
  std::array<int32_t, 101> SelectedRecords{};   // 1..100
  int16_t WeightView = 0;
  int16_t PreviewShown = 0;
  int16_t PrintToPrinter = 0;
  int16_t LayoutBlock = 1;
  std::string EditedBoxText;
  int32_t TestCounter = 0;
  static constexpr const char* kLayoutFile = "tres.dat";

  // ---- procedures -----------------------------------------------------------------------
  void Form_Load();
  void Form_Activate() {}
  void pvbvb();
  void PRINTSS(int16_t mode);
  void PRINTS2(int32_t r, int16_t& colour);
  void code(float& price);
  void j8889();
  void PUTPP(int16_t mode);
  void ppkkkk(int32_t r, int32_t x, int32_t y);
  void lisepp(int16_t mode);
  void Picture1_Click() { PUTPP(1); }
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label7_Click(int index);
  void Label8_Click(int index);
  void Label10_Click(int index);
  void Label11_Click(int index);
  void Label12_Click(int index);
  void Label13_Click(int index);
  void Label15_Click(int index);
  void Text2_GotFocus(int index);
  void Text2_KeyDown(int index, int& code, int shift);
  void Text2_KeyPress(int index, int& key);
  void Text2_LostFocus(int index);

  // The printer the labels go to while PrintToPrinter is 1.
  print::Canvas& Printer();

 private:
  int32_t Box(int index) const;
  int32_t SetCount();
  void PaintPicks();
};

}  // namespace hub
