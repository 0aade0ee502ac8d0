// pp10c: the list of stock-solution bottles 1 to 120: for each bottle a dye-master record
// names, its code, the concentration of that stock slot, the preparation's month and day and
// the solution's age in days. Shown in three panels, drawn as a two-column page on the preview
// picture and printed.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

class pp10c : public forms::Form {
 public:
  pp10c();
  void Layout();

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 11};    // headers, four a panel
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 119};   // bottle
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 119};   // code
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 119};   // concentration
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 119};   // preparation
  // 0 END, 1 preview, 2 PRINT
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};
  forms::PictureBox Picture1{this, "Picture1"};

  void Form_Load();
  void Form_Activate();
  void prints();
  void LIST(int16_t mode);
  void LISTB(int16_t unused);
  // Age in hours of the solution in the stock-solution buffer, on the real calendar.
  void YMDDD(float& hours);
  void Command1_Click(int index);
  void Picture1_Click();

 private:
  void DrawPage(print::Canvas& c);
};
