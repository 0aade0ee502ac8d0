// LISTS: the hits of the last usage-log search from HitPrintRange: a preview of up to 51 hits
// on activation, and the print of the whole range (35 rows on the first page, 36 on the
// others).
#pragma once
#include "platform/forms/forms.h"

namespace print {
class Canvas;
}

struct LISTS : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 6};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 1};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};
  forms::PictureBox Picture1{this, "Picture1"};

  LISTS();
  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void PRINTS();
  void lPRINTS();
  void pvbvb();

 private:
  void Layout();
  // One hit's row at y; false when the hit cannot be read.
  bool DrawRow(print::Canvas& c, int32_t hit, double y);
};
