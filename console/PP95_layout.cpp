// The jog and test screen's layout: the axis choice; the steps in the order they are taken
// (home, the position and XY, the test start, STOP) with END; the 24 test slots, each with its
// count below it; the batch size and dwell choices; the errors, positions and counts of the
// test.
#include "console/PP95.h"
#include "console/longestwords.h"
#include "platform/forms/layout.h"

void PP95::Layout() {
  using namespace forms::lay;
  // The test's readings and counts: axis positions and errors (16 bits) and counts of moves.
  const std::string position = longestwords::kRegister, count = "88888";
  std::vector<Node> slots;
  for (int first : {0, 12}) {
    for (int i = first; i < first + 12; ++i) slots.push_back(Cell(Label2[i]).Chars(2));
    for (int i = first; i < first + 12; ++i) slots.push_back(Cell(Label3[i]).Chars(4).Says({count}));
  }
  Node measured = Group("測量 Measurements",
                        Grid(2, {Text("最大誤差 Largest error"), Cell(Label1[0]).Chars(5).Says({count}),
                                 Text("上次誤差 Last error"), Cell(Label1[1]).Chars(5).Says({count}),
                                 Text("起點 Start position"), Cell(Label1[8]).Chars(5).Says({position}),
                                 Text("目標 Target"), Cell(Label1[9]).Chars(5).Says({count}),
                                 Text("本批移動 Moves in the batch"), Cell(Label1[14]).Chars(4).Says({count}),
                                 Text("本槽測量 Measured in the slot"), Cell(Label5[11]).Chars(4).Says({count}),
                                 Text("繼續 Go on"), Cell(Label5[12]).Chars(1).Says({"0", "1"})}));
  SetLayout(Col({
      Row({Group("軸 Axis", Row(Each(Label4)).Chars(2).Uniform()),
           Group("步驟 Steps", Row({Cell(Command1[0]), Cell(Label1[2]), Cell(Text1[0]).Chars(6), Cell(Command1[1]),
                                    Cell(Command1[2]), Cell(Command1[3])})),
           Cell(Command1[4])}),
      Row({Col({Group("測試槽 Test slots and measurements", Grid(12, slots).Uniform()),
                Group("每批移動 Moves per batch", Row(Each(Label5, 0, 10)).Chars(2).Uniform()),
                Group("停留秒 Dwell (s)", Row(Each(Label6)).Chars(2).Uniform())}),
           measured}),
  }));
}
