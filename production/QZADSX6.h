// QZADSX6: the delivery-hole table. 135 entries of config store 56, each a hole of the 13 x 13
// grid ("0000" in characters 1-4) and a name of up to 16 characters (5-20); the grid shows the
// holes taken by entries, the built-in reserved holes (letters A..D), the stir and drain holes
// of the wash settings ("T" and their number) and the middle row ("-").
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

struct QZADSX6 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 135};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 134};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 134};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 168};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 3};

  QZADSX6();
  void Form_Load();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label10_Click(int index);
  void Label11_Click(int index);
  void Text1_LostFocus(int index);

  // 2 saves the table and reloads the machine configuration; every mode then loads it.
  void putget(int mode);
  void PRINT48();
  void PRINTS();
  void pvbvb();

  // Table place 1..48 of a reserved hole, 0 when the hole is not reserved.
  static int ReservedPlace(int hole);
  int PickedHole() const { return picked_; }

 private:
  bool HoleUsed(int hole) const;
  int picked_ = 0;
  bool delete_ = false, add_ = false;
};

namespace lundr {
QZADSX6& HoleTable();
void OpenQZADSX6();
bool HoleTableMade();
void ResetHoleTable();
}  // namespace lundr
