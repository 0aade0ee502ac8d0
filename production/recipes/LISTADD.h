// LISTADD: the recipe sheet of the recipe the entry screen shows: its component lines, a rule,
// the head fields on up to four lines, the date and up to 24 free text items of one layout
// page, drawn as a preview in Picture1 and printed. Five sets of sheet settings live in config
// store 33; the free items on 24 layout pages of <base>\DAT3\GNEPP.777; item values can be
// filled from the text-line files through the text-line editor.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

namespace print {
class Canvas;
}

struct LISTADD : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 17};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 51};
  forms::ControlArray<forms::Label> Label2{this, "Label2", {0, 1, 2, 3, 4, 5, 6, 7, 14, 15, 16}};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 4};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 4};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 23};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 23};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 47};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 4};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 23};
  forms::PictureBox Picture1{this, "Picture1"};

  LISTADD();
  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Label8_Click(int index);
  void Text1_LostFocus(int index);

  void pu666();
  void listss2();
  void PRINT7(int mode, int targetPage = 0);
  void p9p();
  void pvbvb();

  int CurrentSet = 0;
  int TypeFilter = 16;
  int Page = 1;
  int SelectedRow = 1;
  int CopyCounter = 0;
  int FlagsChanged = 0;
  int PickRow = 0;

 private:
  void Layout();
  void Disarm();
  // Draws the sheet on a canvas: the preview (Picture1) or the printout.
  void Compose(print::Canvas& c, bool printout);
};
