// Form Line2: the ruled-line editor of the recipe-sheet layouts. Edits the line set LineBuffer
// (577 slots of lines, rectangles and circles and two offsets) page by page, 24 slots a page,
// previews it and stores it as the line set of a chosen layout.
#pragma once
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"

class Line2 : public forms::Form {
 public:
  Line2();

  forms::PictureBox Picture1{this, "Picture1"};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 23};   // slot numbers
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 97};   // coordinates, offsets
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 23};   // colour
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 23};   // kind
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 23};   // width
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 23};   // pages
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 16};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 7};    // preview origin
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 17};   // layouts
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 6};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 1};

  std::array<int16_t, 577> HiddenSlots{};
  int16_t EditLayoutNo = 1, EditMode = 0;
  int32_t ViewOriginX = 0, ViewOriginY = 0;

  void ppppp();
  void CLSS(int n);
  void prints(int first);

  void Form_Activate();
  void Text1_LostFocus(int index);
  void Text1_KeyPress(int index, int& key);
  void Text1_KeyDown(int index, int& code, int shift);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Label8_Click(int index);
  void Command1_Click(int index);
  void Command2_Click(int index);
  // The page position under the pointer over the preview, in Label6(4) and Label6(5).
  void Picture1_MouseMove(double x, double y);

 private:
  int FirstSlot() const;
  int SlotOfRow(int r) const;
  void ShowPage() { prints(FirstSlot()); }
};
