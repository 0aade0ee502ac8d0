// KELVB: where the prepared stock-solution window's controls stand. The page choice, the refill
// and clear switches and the buttons on top; the 32 rows of the page in two halves of sixteen
// (bottle, code, concentration, type, hours stored, time limit, stored and remaining amount, the
// powder times, difference and spare value), each half under the column heads; the machine's
// general settings for the powder times below.
#include "platform/forms/layout.h"
#include "stockmachine/KELVB.h"

void KELVB::Layout() {
  using namespace forms::lay;
  auto half = [&](int first, bool heads) {
    std::vector<Node> g = {Text("瓶")};
    for (int i = 0; i <= 10; ++i) g.push_back(heads ? Cell(Label1[i]) : Text(Label1[i].Caption()));
    g.push_back(heads ? Cell(Label1[12]) : Text(Label1[12].Caption()));
    // The rows' bottle numbers follow the page; kind, hours stored and remaining amount come
    // from the records ("####0.0"): each is sized from its longest value.
    for (int r = first; r < first + 16; ++r) {
      g.push_back(Cell(Label2[r]).Chars(3).Says({"888"}));
      g.push_back(Cell(Text1[9 * r]).Chars(7));
      g.push_back(Cell(Text1[9 * r + 1]).Chars(7));
      g.push_back(Cell(Label3[3 * r]).Chars(1).Says({"D", "A", "W"}));
      g.push_back(Cell(Label3[3 * r + 1]).Chars(7).Says({"88888.8"}));
      g.push_back(Cell(Text1[9 * r + 2]).Chars(6));
      g.push_back(Cell(Text1[9 * r + 3]).Chars(6));
      g.push_back(Cell(Label3[3 * r + 2]).Chars(6).Says({"88888.8"}));
      for (int k = 4; k <= 8; ++k) g.push_back(Cell(Text1[9 * r + k]).Chars(4));
    }
    return Grid(13, g);
  };
  std::vector<Node> pages;
  for (Node& n : Each(Label4)) pages.push_back(n.Chars(3));
  Node top = Row({Group("頁 Page", Row(pages)), Group("存放量 / 清除 Refill / clear", Row({Cell(Label1[11]), Cell(Label1[13])})),
                  Group("密碼 Code", Cell(Text1[320]).Chars(10)), Cell(Command1[1]), Cell(Command1[0])});
  Node reference = Group("一般設定 General settings (37-40)",
                         Grid(4, {Text("總時間"), Text("敲"), Text("停"), Text("差 %"), Cell(Text1[288]).Chars(4),
                                  Cell(Text1[289]).Chars(4), Cell(Text1[290]).Chars(4), Cell(Text1[291]).Chars(4)}));
  SetLayout(Col({top, Group("泡製原料 Prepared stock solutions", Row({half(0, true), half(16, false)})), reference}));
}
