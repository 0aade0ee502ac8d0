// QZAD2: where the fixed-bottle window's controls stand. The 36 set buttons on top; the twelve
// seats of each turntable (seat, bottle number, material code, stock concentration, unit, type)
// side by side under the turntable's title; the buttons below.
#include "common/fieldwords.h"
#include "platform/forms/layout.h"
#include "robot/QZAD2.h"

void QZAD2::Layout() {
  using namespace forms::lay;
  auto turntable = [&](int t) {
    std::vector<Node> g;
    for (int k = 12 * t; k < 12 * t + 12; ++k) {
      // What the dye master gives the seat's bottle: its code, concentration ("#0.0###"),
      // unit and kind, at their fields' full length.
      g.push_back(Cell(Label1[k]).Chars(2));
      g.push_back(Cell(Text1[k]).Chars(4));
      g.push_back(Cell(Label4[k]).Says(records::FullFieldWords(12, 'W')));
      g.push_back(Cell(Label5[k]).Says({"88.8888"}));
      g.push_back(Cell(Label6[k]).Says(records::FullFieldWords(3, 'W')));
      g.push_back(Cell(Label7[k]).Says(records::FullFieldWords(1, 'W')));
    }
    // The title label is the group's title.
    Label3[t].SetVisible(false);
    return Group(Label3[t].Caption(), Grid(6, g));
  };
  SetLayout(Col({Group("組 Sets", Grid(18, Each(Label2)).Uniform()), Row({turntable(0), turntable(1)}),
                 Row(Each(Command1))}));
}
