// The dose statistics window's layout: the 120 bottles, ten to a row, each number with the
// count of the chosen view beside it; the view buttons (the error bands and the log) and END
// below.
#include "console/PP03_windows.h"
#include "platform/forms/layout.h"

void DD120::Layout() {
  using namespace forms::lay;
  // The counts are told apart by their caption colour (green, cyan, yellow, red, grey for
  // none): on black those colours read.
  for (int i = 0; i <= 119; ++i) Label2[i].SetBackColor(0);
  std::vector<Node> bottles;
  for (int i = 0; i <= 119; ++i) {
    bottles.push_back(Cell(Label1[i]).Chars(3));
    bottles.push_back(Cell(Label2[i]).Chars(3).Says({"8888", "-"}));   // the bottle's doses in the view
  }
  SetLayout(Col({
      Group("瓶號與次數 Bottles and doses", Grid(20, bottles)),
      Row({Group("偏差 g 檢視 View by deviation (g)", Row(Each(Label3)).Uniform()), Cell(Command1)}),
  }));
}
