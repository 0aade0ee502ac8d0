// PP06: where the drip calibration screen's controls stand. The table of the thirty steps
// (step, time, a result per column) under the column buttons, the repeat counts beside it,
// the balance readings and the buttons on the right.
#include "console/PP06.h"

void PP06::Layout() {
  using namespace forms::lay;
  std::vector<Node> table = {Text("步 Step"), Text("時間 Time")};
  for (int c = 0; c < 10; ++c) table.push_back(Cell(Command2[c]));
  for (int s = 0; s < 30; ++s) {
    table.push_back(Cell(Label1[s]).Chars(2));
    table.push_back(Cell(Label2[s]).Sample("888.88"));
    for (int c = 0; c < 10; ++c) table.push_back(Cell(Label4[10 * s + c]).Sample("88.88"));
  }
  table.push_back(Text("讀數 Reading"));
  table.push_back(Text(""));
  for (int c = 0; c < 10; ++c) table.push_back(Cell(Label3[c]).Sample("888.88"));
  table.push_back(Text("滴數 Drips"));
  table.push_back(Text(""));
  for (int c = 0; c < 10; ++c) table.push_back(Cell(Label7[c]).Chars(4));
  std::vector<Node> repeats;
  for (int s = 0; s < 30; ++s)
    for (int c = 0; c < 10; ++c) repeats.push_back(Cell(Label5[10 * s + c]).Chars(2));
  SetLayout(Row({
      Group("計量校正 Drip calibration", Grid(12, table)),
      Group("次數 Repeats", Grid(10, repeats)),
      Col({Group("天平 Balance", Grid(1, Join({Each(Label6), Each(Label8)})).Sample("-8888.88")),
           Group("位置 Position", Cell(Text1[0]).Chars(5)), Cells(Command1)}),
  }));
}
