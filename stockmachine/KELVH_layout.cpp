// KELVH: where the stock-solution data window's controls stand. The 180 bottle rows (number, dye
// code, value of the selected kind) in seven columns of 26 in bottle order; the thirty kind
// selectors with their names beside them; the "TO" value above its button, the access code above
// "SAVE", and "END".
#include <algorithm>

#include "platform/forms/layout.h"
#include "stockmachine/KELVH.h"

void KELVH::Layout() {
  using namespace forms::lay;
  constexpr int kRows = 26;
  std::vector<Node> columns;
  for (int first = 0; first < 180; first += kRows) {
    std::vector<Node> g = {Text("瓶"), Text("染料"), Text("值")};
    for (int b = first; b < std::min(first + kRows, 180); ++b) {
      // Bottle numbers and the dye codes of the master (12 characters at most) are read in.
      g.push_back(Cell(Label1[b]).Chars(3).Says({"888"}));
      g.push_back(Cell(Label3[b]).Chars(7).Says({"RB-0019-XX-1"}));
      g.push_back(Cell(Text1[b]).Chars(7));
    }
    columns.push_back(Grid(3, g));
  }
  std::vector<Node> kinds;
  for (int i = 0; i < 30; ++i) {
    kinds.push_back(Cell(Label4[i]).Chars(2));
    kinds.push_back(Cell(Label2[i]).Sample("0 自動製液  1手"));
  }
  Node buttons = Col({Group("TO", Col({Cell(Text1[180]).Chars(10), Cell(Command1[2])})),
                      Group("密碼 Code", Col({Cell(Text1[181]).Chars(10), Cell(Command1[1])})), Cell(Command1[0]),
                      Cell(Label5)});
  SetLayout(Row({Group("母液瓶 Stock bottles", Row(columns)), Group("資料種類 Kinds", Grid(2, kinds)), buttons}));
}
