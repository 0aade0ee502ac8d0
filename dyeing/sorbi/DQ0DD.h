// DQ0DD: the heating-program editor of sorbi. It edits the 20 segments (minutes and end
// temperature) of one program of RD00.DAT through op777.HeatingProgramFile, saves only those
// (the record's other fields stay as they are) and reloads the pot settings, so that pots using
// the program run the new segments.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

struct DQ0DD : forms::Form {
  forms::Label Label1{this, "Label1"};
  forms::TextBox Text1{this, "Text1"};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 19};
  forms::ControlArray<forms::TextBox> Text2{this, "Text2", 0, 19};
  forms::ControlArray<forms::TextBox> Text3{this, "Text3", 0, 19};
  forms::Label Label3{this, "Label3"};
  forms::Label Label4{this, "Label4"};
  forms::Label Label5{this, "Label5"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};

  DQ0DD();
  void Form_Load();
  void Command1_Click(int i);
  // Shows program n (1..): its segments into the boxes.
  void LoadProgram(int n);
  int Program = 1;
};

namespace sorbi {

void ShowProgramEditor();
DQ0DD* ProgramEditor();
void ResetProgramEditor();

}  // namespace sorbi
