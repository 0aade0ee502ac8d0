// qzad1: where the parameter screen's controls stand. The twelve page buttons on top; the 64 rows
// of the page (number, name, both values) in four columns of sixteen, in record order down each
// column; the buttons below.
#include "platform/forms/layout.h"
#include "robot/qzad1.h"

void qzad1::Layout() {
  using namespace forms::lay;
  std::vector<Node> columns;
  for (int first = 0; first < 64; first += 16) {
    std::vector<Node> g;
    for (int r = first; r < first + 16; ++r) {
      // The row's parameter number ("#0" of the page's first record and the row).
      g.push_back(Cell(Label1[r]).Says({"888"}));
      // A row's name changes with the page: sized from every name it shows.
      g.push_back(Cell(Label2[r]).Says(RowNames(r)));
      g.push_back(Cell(Text1[2 * r]).Chars(6));
      g.push_back(Cell(Text1[2 * r + 1]).Chars(6));
    }
    columns.push_back(Grid(4, g));
  }
  SetLayout(Col({Group("頁 Page", Cells(Label3)), Group("機台參數 Machine parameters", Row(columns)),
                 Row(Each(Command1))}));
}
