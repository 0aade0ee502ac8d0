// listaaa: the list window of the dye and chemical master. Shows the current data set by
// bottle number (bottles 1 to 300) or record by record with names in a picture box, and prints
// the list shown last with the same lines at the same positions.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

class listaaa : public forms::Form {
 public:
  listaaa();

  forms::PictureBox Picture1{this, "Picture1"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};

  // Which list was shown last: 1 by bottle, 2 by record.
  int16_t LastList = 1;

  // show 1: place the picture box and clear it; 0: clear it and shrink it out of sight.
  void LIST(int16_t show);
  // print 0 draws on screen only; 1 prints as well (then ends the document and closes).
  void LIST1(int16_t print);
  void list2(int16_t print);

  void Form_Activate();
  void Command1_Click(int index);

 private:
  void Put(double x, double y, const std::string& line, bool toPrinter);
};
