// krrr1: where the name table's controls stand. One grid of six columns: the column captions, the
// edit row of the chosen entry under them and the page's twelve rows (number button and the five
// fields); the page buttons and the two buttons below.
#include "platform/forms/layout.h"
#include "service/mabbo/krrr1.h"

void krrr1::Layout() {
  using namespace forms::lay;
  // The widest text of each column: the entry number, then the fields at their full width in bytes.
  const char* const widest[6] = {"288", "MMMMMMMMMMMMMMMMMMMM", "MMMMMMMM", "MMMMMMMM", "888888888888",
                                 "888888888888"};
  std::vector<Node> table;
  for (int c = 0; c < 6; ++c) table.push_back(Cell(Label1[c]));
  for (int c = 0; c < 6; ++c) table.push_back(Cell(Text1[c]).Sample(widest[c]));
  for (int r = 0; r < 12; ++r) {
    table.push_back(Cell(Label2[r]).Sample(widest[0]));
    for (int c = 0; c < 5; ++c) table.push_back(Cell(Label3[5 * r + c]).Sample(widest[c + 1]));
  }
  SetLayout(Col({Group("名稱表 Name table", Grid(6, table)),
                 Group("頁 Page", Grid(12, Each(Label4)).Chars(2).Uniform()),
                 forms::lay::Row({Cell(Command1[0]), Cell(Command1[1])})}));
}
