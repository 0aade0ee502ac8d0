// The drip-position screen's layout: the balance choice and the twelve page buttons, each with
// its page mark beside it; the ten rows of the page (position, X, Y) and the page's Save; the
// target of the carriage with the stored or reached X/Y, Move and Home, the test-drip times
// with Test drip, and the cups (0 large in the centre, 1 and 2 above, 3 and 4 below); the step
// buttons of X and of Y, each with its step value beside it; the cup spacings, the whole-table
// shifts, the password and End.
#include "console/PP120B.h"
#include "console/longestwords.h"
#include "platform/forms/layout.h"

void PP120B::Layout() {
  using namespace forms::lay;
  SetDefaultTitle("滴位教導 Drip positions");
  // Labels of the design that the screen never writes.
  Label3[17].SetVisible(false);
  Label3[18].SetVisible(false);
  std::vector<Node> pages;
  for (int k = 0; k <= 11; ++k) {
    pages.push_back(Cell(Label1[k]).Sample("111  ~  120"));
    pages.push_back(Cell(Label7[k]).W(300));
  }
  std::vector<Node> rows = {Text("位置 Pos."), Text("X"), Text("Y")};
  for (int r = 0; r <= 9; ++r) {
    // The page's position numbers and their stored X and Y (16 bits).
    rows.push_back(Cell(Label3[r + 2]).Chars(3).Says({"120"}));
    rows.push_back(Cell(Label4[r]).Chars(5).Says({longestwords::kRegister}));
    rows.push_back(Cell(Label5[r]).Chars(5).Says({longestwords::kRegister}));
  }
  Node target = Group("目標 Target",
                      Col({Grid(3, {Text("位置 Position"), Cell(Label3[12]).Chars(3).Says({"120"}), Gap(0, 0),
                                    Gap(0, 0), Text("目標 Target"), Text("記錄/目前 Stored/at"),
                                    Cell(Label3[13]), Cell(Text1[0]).Chars(6), Cell(Label3[15]).Chars(5).Says({longestwords::kRegister}),
                                    Cell(Label3[14]), Cell(Text1[1]).Chars(6), Cell(Label3[16]).Chars(5).Says({longestwords::kRegister})}),
                           Row({Cell(Command1[1]), Cell(Command1[2])})}));
  Node drip = Group("試滴 Test drip (s)", Col({Grid(5, Each(Label6)).Chars(3).Uniform(), Cell(Command1[3])}));
  Node cups = Group("杯位 Cup", Grid(3, {Cell(Label10[1]).Chars(2), Gap(0, 0), Cell(Label10[2]).Chars(2),
                                         Gap(0, 0), Cell(Label10[0]).W(700).H(600), Gap(0, 0),
                                         Cell(Label10[3]).Chars(2), Gap(0, 0), Cell(Label10[4]).Chars(2)}));
  auto steps = [&](int first) {
    std::vector<Node> g;
    for (int k = first; k < first + 12; ++k) {
      g.push_back(Cell(Label8[k]).Chars(2));
      g.push_back(Cell(Label9[k]).Chars(3));
      g.push_back(Cell(Label8[k + 12]).Chars(2));
      g.push_back(Cell(Label9[k + 12]).Chars(3));
    }
    return Grid(4, g);
  };
  Node spacing = Group("杯距 Cup spacing",
                       Col({Grid(5, {Text("天平 1"), Cell(Label3[19]), Cell(Text1[2]).Chars(5), Cell(Label3[20]), Cell(Text1[3]).Chars(5),
                                     Text("天平 2"), Cell(Label3[21]), Cell(Text1[4]).Chars(5), Cell(Label3[22]), Cell(Text1[5]).Chars(5)}),
                            Cell(Command1[5])}));
  Node shift = Group("全部偏移 Whole-table shift",
                     Grid(6, {Cell(Label3[0]), Cell(Label3[1]), Cell(Text1[6]).Chars(5), Cell(Label3[23]), Cell(Text1[7]).Chars(5), Cell(Command1[6]),
                              Cell(Label3[24]), Cell(Label3[25]), Cell(Text1[8]).Chars(5), Cell(Label3[26]), Cell(Text1[9]).Chars(5), Cell(Command1[7])}));
  SetLayout(Row({
      Col({Group("天平 Balance", Row(Each(Label2))), Group("頁 Pages", Grid(2, pages))}),
      Col({Group("本頁位置 Positions of the page", Grid(3, rows)), Cell(Command1[0])}),
      Col({target, drip, cups}),
      Group("X 步進 X steps", steps(0)),
      Group("Y 步進 Y steps", steps(24)),
      Col({spacing, shift, Group("密碼 Password", Cell(Text1[kPasswordBox]).Chars(10)), Cell(Command1[4])}),
  }));
}
