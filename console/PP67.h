// PP67: the bottle stock table. For each of the 120 bottle positions: the amount filled, the
// amount left, the hours since the fill and the remaining amount estimated from the way the
// bottle drips ("TTBB2.DAT", one record per position). A click on a row's amount records a
// refill of the chosen amount, a click on its number clears the bottle; the whole table is
// cleared after the operator password.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class PP67 : public forms::Form {
 public:
  PP67();
  void Layout();

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 19};   // column headings
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 119};  // bottle position
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 119};  // amount filled
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 119};  // remaining
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 119};  // hours since the fill
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 119};  // estimated remaining
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 11};   // hour limits
  forms::ControlArray<forms::Label> Label7{this, "Label7", 1, 19};   // fill amounts
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 0};    // password
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};

  float FillAmount = 900;
  float HourLimit = 4;

  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void prints();
  // Hours since the fill time (which = 0) or the last update time (other) of the record in
  // the bottle stock buffer; -99 when there is no stamp, 999 at most.
  float YMDDD(int16_t which);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Command1_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);

 private:
  int16_t StockColour(float amount, float hours) const;
  void WriteBottle(int16_t bottle, int16_t filled, float amount, const std::string& stamp);
};
