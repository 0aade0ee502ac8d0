// The position coordinate screen's layout: the sixteen rows of the page (position number, the
// two carriages' X/Y and the three values) under their headings; beside them the page buttons,
// the page's position numbers again in two rows of eight with "1" and "2" beside the rows, the
// legend of the position numbers, the password and the buttons.
#include "console/pp04.h"
#include "platform/forms/layout.h"

void pp04::Layout() {
  using namespace forms::lay;
  SetDefaultTitle("座標輸入 Position coordinates");
  // Boxes of the design between the grid and the password box, without a role.
  // Kept at the corner, hidden, so that no arrangement places them anew.
  std::vector<Node> unused;
  for (int i = 112; i < kPasswordBox; ++i) {
    Text1[i].SetVisible(false);
    unused.push_back(At(Text1[i], 0, 0, 300, 300));
  }
  std::vector<Node> grid = Each(Label3, 0, 7);
  for (int r = 0; r <= 15; ++r) {
    grid.push_back(Cell(Label1[r]).Chars(3).Says({"256"}));   // the page's position numbers
    for (int c = 0; c < 4; ++c) grid.push_back(Cell(Text1[7 * r + c]).Chars(6));
    for (int c = 4; c < 7; ++c) grid.push_back(Cell(Text1[7 * r + c]).Chars(7));
  }
  std::vector<Node> again = {Cell(Label3[13])};
  for (int i = 0; i <= 7; ++i) again.push_back(Cell(Label4[i]).Chars(3).Says({"256"}));
  again.push_back(Cell(Label3[14]));
  for (int i = 8; i <= 15; ++i) again.push_back(Cell(Label4[i]).Chars(3).Says({"256"}));
  SetLayout(Row({
      Col(unused),
      Group("座標 Coordinates", Grid(8, grid)),
      Col({Group("頁 Pages", Grid(8, Each(Label2)).Chars(3).Uniform()),
           Group("本頁位置 Positions of the page", Grid(9, again)),
           Group("位置編號 Position numbers", Col(Each(Label3, 8, 12))),
           Group("密碼 Password", Cell(Text1[kPasswordBox]).Chars(10)),
           Row(Each(Command1))}),
  }));
}
