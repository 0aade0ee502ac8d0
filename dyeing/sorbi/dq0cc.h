// dq0cc: the run-history browser of sorbi. It lists the runs of a chosen pot and month from
// c:\RD09\d12\OP<yyyy><mm>.<ppp> (op777.RunHistoryFile) and draws the chosen run's program as a
// line and its temperature log as points.
#pragma once
#include <string>
#include <vector>

#include "platform/forms/forms.h"

struct dq0cc : forms::Form {
  forms::Label Label1{this, "Label1"};
  forms::TextBox Text1{this, "Text1"};
  forms::Label Label2{this, "Label2"};
  forms::TextBox Text2{this, "Text2"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};
  forms::ListBox List1{this, "List1"};
  forms::PictureBox Picture1{this, "Picture1"};
  forms::Label Label3{this, "Label3"};

  dq0cc();
  void Form_Load();
  void Command1_Click(int i);
  void List1_Click();
  // Lists the runs of pot `pot` in the month (yyyymm); their number.
  int ListRuns(int pot, int year, int month);
  // Draws run `record` of the listed file.
  void DrawRun(int record);

  std::string FileName;
};

namespace sorbi {

void ShowRunHistory();
dq0cc* RunHistoryScreen();
void ResetRunHistory();

}  // namespace sorbi
