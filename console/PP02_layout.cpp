// The job status window's layout: the job (record, code, material, bath, goods, liquor ratio,
// volume); the fifteen components with their amount, stock bottle, concentration, solution and
// weighed amount; the water and solution totals; END.
#include "console/PP03_windows.h"
#include "platform/forms/layout.h"

void PP02::Layout() {
  using namespace forms::lay;
  constexpr const char* kName = "LAB-0001-COTTON-RED-01";
  Node job = Group("工單 Job",
                   Grid(4, {Text("記錄 Record"), Cell(Label2[6]).Chars(4), Gap(0, 0), Gap(0, 0),
                            Cell(Label2[0]), Cell(Label3[0]).Sample(kName), Cell(Label2[1]), Cell(Label3[1]).Sample(kName),
                            Cell(Label2[2]), Cell(Label3[2]).Sample("9999.0"), Cell(Label2[3]), Cell(Label3[3]).Sample("999.99"),
                            Cell(Label2[4]), Cell(Label3[4]).Sample("99999.99"), Cell(Label2[5]), Cell(Label3[5]).Chars(6)}));
  std::vector<Node> lines = {Text("染料 Dye"),         Text("用量 Amount"),     Text("瓶號 Bottle"),
                             Text("濃度 Concentration"), Text("母液 Solution (g)"), Text("實際 Weighed")};
  for (int i = 1; i <= 15; ++i) {
    lines.push_back(Cell(Label5[i]).Sample("LR-101-ABCDEFG"));
    lines.push_back(Cell(Label6[i]).Sample("99.9999"));
    lines.push_back(Cell(Label7[i]).Chars(3));
    lines.push_back(Cell(Label8[i]).Sample("99.9999"));
    lines.push_back(Cell(Label9[i]).Sample("999.99"));
    lines.push_back(Cell(Label1[i]).Sample("99.9999"));
  }
  Node totals = Group("合計 Totals", Grid(2, {Cell(Label2[7]), Cell(Label2[8]).Sample("-9999.99"),
                                              Text("工單水量 Water of the job"), Cell(Label2[9]).Sample("9999.99"),
                                              Text("母液合計 Solutions (g)"), Cell(Label2[10]).Sample("9999.99")}));
  SetLayout(Col({job, Group("成分 Components", Grid(6, lines)), Row({totals, Cell(Command1)})}));
}
