// The arm position screen's layout: the seven trays (tray button, serving carriage, X of
// carriage 1 and of carriage 2) under their headings, with the carriages' Y and the tray count
// beside them; the target (typed X/Y, the position reached) with the X steps; the teaching
// cycle's buttons in the order they are taken (Move, Lower, Raise, Home); password, Save, End.
#include "console/longestwords.h"
#include "console/ppw7.h"
#include "platform/forms/layout.h"

void ppw7::Layout() {
  using namespace forms::lay;
  SetDefaultTitle("手臂座標教導 Arm positions");
  std::vector<Node> trays = {Text("盤 Tray"), Cell(Label2[0]), Cell(Label2[1]), Cell(Label2[2])};
  for (int t = 0; t <= 6; ++t) {
    trays.push_back(Cell(Label1[t]).Chars(2));
    // The tray's kind and its stored or reached X positions (16 bits).
    trays.push_back(Cell(Label3[t]).Chars(1).Says({"0", "1", "2"}));
    trays.push_back(Cell(Label4[t]).Chars(5).Says({longestwords::kRegister}));
    trays.push_back(Cell(Label4[7 + t]).Chars(5).Says({longestwords::kRegister}));
  }
  Node target = Group("目標 Target",
                      Grid(3, {Gap(0, 0), Text("目標 Target"), Text("目前 At"),
                               Cell(Label2[3]), Cell(Text1[0]).Chars(6), Cell(Label2[5]).Chars(5).Says({longestwords::kRegister}),
                               Cell(Label2[4]), Cell(Text1[1]).Chars(6), Cell(Label2[6]).Chars(5).Says({longestwords::kRegister})}));
  SetLayout(Col({
      Row({Group("托盤 Trays", Grid(4, trays)),
           Col({Group("台車 Y Carriage Y", Grid(2, {Cell(Label2[7]), Cell(Label2[8]), Cell(Label2[9]).Chars(5).Says({longestwords::kRegister}),
                                                    Cell(Label2[10]).Chars(5).Says({longestwords::kRegister})})),
                Group("盤數 Tray count", Row(Each(Label5)).Chars(2).Uniform())}),
           Col({target, Group("X 步進 X steps", Grid(7, Each(Label7)).Chars(3).Uniform())})}),
      Row({Group("教導 Teaching", Row({Cell(Command1[0]), Cell(Command1[4]), Cell(Command1[5]), Cell(Command1[1])})),
           Group("密碼 Password", Cell(Text1[2]).Chars(10)), Cell(Command1[2]), Cell(Command1[3])}),
  }));
}
