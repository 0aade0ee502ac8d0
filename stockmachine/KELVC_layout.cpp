// KELVC: where the settings window's controls stand. The motor block (its ten values above the
// 28 group selectors, four rows of seven) above the balance block on the left, each with its
// SAVE; the 69 general settings in columns on the right with their SAVE; the code field and
// "END" at the bottom.
#include "platform/forms/layout.h"
#include "stockmachine/KELVC.h"

void KELVC::Layout() {
  using namespace forms::lay;
  auto field = [&](std::vector<Node>& g, int i) {
    g.push_back(Cell(Label2[i]).Chars(2));
    g.push_back(Cell(Label3[i]));
    g.push_back(Cell(Text1[i]).Chars(7));
  };
  auto block = [&](int title, int first, int selectors, int save) {
    std::vector<Node> values;
    for (int k = 0; k < 5; ++k) {
      field(values, first + k);
      field(values, first + 5 + k);
    }
    return Group(Label1[title].Caption(), Col({Grid(6, values), Grid(7, Each(Label4, selectors, selectors + 27)).Uniform(),
                                               Cell(Command1[save])}));
  };
  // The general settings in three columns of 23, records in order down each column.
  std::vector<Node> columns;
  for (int first = 1; first <= 69; first += 23) {
    std::vector<Node> g;
    for (int n = first; n < first + 23; ++n) field(g, n + 19);
    columns.push_back(Grid(3, g));
  }
  Label1[0].SetVisible(false);
  Label1[1].SetVisible(false);
  Node general = Group("一般設定 General settings", Col({Row(columns), Cell(Command1[3])}));
  SetLayout(Col({Row({Col({block(0, 0, 0, 1), block(1, 10, 28, 2)}), general}),
                 Row({Text("密碼 Code"), Cell(Text1[89]).Chars(10), Cell(Command1[0])})}));
}
