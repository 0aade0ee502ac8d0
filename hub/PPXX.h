// PPXX: the slots whose recipe carries the job name in JobListName, from the job-name index;
// a click on a row hands its recipe-store record back in PickedJobRecord. Button "~"
// rebuilds the index from the slot order file and the recipe store.
#pragma once
#include "platform/forms/forms.h"

class PPXX : public forms::Form {
 public:
  PPXX();
  forms::ControlArray<forms::Label> Label1{this, "Label1", 1, 12};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 12};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 1, 12};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};

  void Layout();
  void Form_Load();
  void Form_Activate();
  void prints();
  void SOVVV();
  void Label1_Click(int index);
  void Command1_Click(int index);
};
