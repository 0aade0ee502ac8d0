// pp10b: expiry labels of the stock-solution bottles. The screen shows the stock-solution
// table 30 bottles a page (code, concentration, preparation stamp, validity and the hours
// left, expired bottles in red); the print gives one line per bottle in use of a chosen range,
// in the layout kept in "pp10.dat" (heading and column positions, first line, lines per page,
// font size, spacing). The same drawing goes to the preview picture.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

namespace print {
class Canvas;
}

class pp10b : public forms::Form {
 public:
  pp10b();
  void Layout();

  // 0-5 column headers (also the printed headings), 6 range caption, 7, 8, 12, 13 captions of
  // the layout boxes 18 to 21.
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 13};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 179};   // page grid, 30 x 6
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 55};    // page buttons
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 23};    // layout 0-21, range 22, 23
  // 0 print, 1 END, 2 preview, 3 SAVE
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};
  forms::PictureBox Picture1{this, "Picture1"};

  int16_t SendToPrinter = 0;

  // One bottle as the screen and the paper show it.
  struct BottleLine {
    int16_t bottle = 0;
    std::string code;
    float motherConcentration = 0;
    float preparationConcentration = 0;
    std::string stamp;
    int16_t validity = 0;
    float remaining = -999;
    bool Printable() const { return !code.empty() && preparationConcentration > 0 && validity > 0; }
    bool Expired() const { return validity > 0 && remaining < 0; }
  };
  // Reads bottle n's stock record and its material (the shared buffers keep the last read).
  static BottleLine Derive(int16_t bottle);

  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void prints(int16_t page);
  void PUTPP(int16_t mode);
  void lisepp(int16_t mode);
  void Label3_Click(int index);
  void Command1_Click(int index);
  void Picture1_Click();
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& keyCode, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);

 private:
  void Headings(print::Canvas& preview, print::Canvas* printer);
};
