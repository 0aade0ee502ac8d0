// The screen of the two set menus: the grid, the set menu in its two columns, the order block
// and the buttons stand where the screen has always had them; titled frames go round the grid
// and the menu columns, and the legend of the current set is a titled row under the grid.
#include "atlas/quillo/setmenu.h"
#include "platform/forms/layout.h"

namespace quillo {

void SetMenuForm::Layout() {
  using namespace forms::lay;
  // The legend: each letter with its value, then the three dye codes. The values and codes
  // change with the set: sized from the longest (a value of up to three digits, a hue in
  // degrees; a two-character code).
  std::vector<Node> legend;
  for (int k : {0, 1, 2, 3, 4, 5}) {
    Node c = Cell(Label11[k]);
    if (k % 2 == 1) c.Chars(3).Says({"888", "-88"});
    legend.push_back(c);
  }
  for (int k : {6, 7, 8}) legend.push_back(Cell(Label11[k]).Says({"WW"}));
  // The frames share their edges: the grid ends at 9000 twips, the first menu column runs from
  // 9120 to 11655, the second from 11760 to 14775 and down to entry 67 at 7800.
  SetLayout(Col({Area("色樣 Swatches", 240, 0, 8820, 10500),
                 Area("樣組選單 Set menu", 9060, 0, 2640, 10500),
                 Area("更多樣組 More sets", 11700, 0, 3330, 7845),
                 At(Group("本組 This set", Row(std::move(legend))), 240, 10560)}));
}

}  // namespace quillo
