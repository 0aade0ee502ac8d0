// The job status window's layout: the job (record, code, material, bath, goods, liquor ratio,
// volume); the fifteen components with their amount, stock bottle, concentration, solution and
// weighed amount; the water and solution totals; END.
#include "console/PP03_windows.h"
#include "console/longestwords.h"
#include "platform/forms/layout.h"

void PP02::Layout() {
  using namespace forms::lay;
  using namespace longestwords;
  // The job's fields at their full width: the window shows any queue record without moving.
  const std::vector<std::string> number = {kNumberField, kNegativeNumberField};
  Node job = Group("工單 Job",
                   Grid(4, {Text("記錄 Record"), Cell(Label2[6]).Chars(4).Says({"88888"}), Gap(0, 0), Gap(0, 0),
                            Cell(Label2[0]), Cell(Label3[0]).Says({kJobCode}), Cell(Label2[1]),
                            Cell(Label3[1]).Says({kMaterial, kMaterialWide}), Cell(Label2[2]), Cell(Label3[2]).Says(number),
                            Cell(Label2[3]), Cell(Label3[3]).Says(number), Cell(Label2[4]), Cell(Label3[4]).Says(number),
                            Cell(Label2[5]), Cell(Label3[5]).Chars(6).Says(number)}));
  std::vector<Node> lines = {Text("染料 Dye"),         Text("用量 Amount"),     Text("瓶號 Bottle"),
                             Text("濃度 Concentration"), Text("母液 Solution (g)"), Text("實際 Weighed")};
  for (int i = 1; i <= 15; ++i) {
    lines.push_back(Cell(Label5[i]).Says({kComponentCode}));
    lines.push_back(Cell(Label6[i]).Says(number));
    lines.push_back(Cell(Label7[i]).Chars(3).Says({kRegister}));
    lines.push_back(Cell(Label8[i]).Says({"8888.8888"}));
    lines.push_back(Cell(Label9[i]).Says({"88888.88", "88.8%"}));
    lines.push_back(Cell(Label1[i]).Says(number));
  }
  Node totals = Group("合計 Totals", Grid(2, {Cell(Label2[7]), Cell(Label2[8]).Says(number),
                                              Text("工單水量 Water of the job"), Cell(Label2[9]).Says({"8888888.0"}),
                                              Text("母液合計 Solutions (g)"), Cell(Label2[10]).Says(number)}));
  SetLayout(Col({job, Group("成分 Components", Grid(6, lines)), Row({totals, Cell(Command1)})}));
}
