// The draining screen's layout: the 120 bottles, ten to a row, each number with the grams its
// drip gave beside it; beside them the two balances (their bottle ranges, weights, carriage
// X/Y and sequence status) and the all-bottles squares; below, the drip time and batch size
// choices and the flush (pipes, total time, time left, its start button); the buttons at the
// foot.
#include "console/PP08.h"
#include "console/longestwords.h"
#include "console/uuppa_messages.h"
#include "platform/forms/layout.h"

void PP08::Layout() {
  using namespace forms::lay;
  SetDefaultTitle("自動排液 Automatic draining");
  // The bottle and result cells are painted by their caption colour (green, red, white, yellow):
  // on black those colours read.
  for (int i = 0; i <= 119; ++i) {
    Label1[i].SetBackColor(0);
    Label2[i].SetBackColor(0);
  }
  std::vector<Node> bottles;
  for (int i = 0; i <= 119; ++i) {
    bottles.push_back(Cell(Label1[i]).Chars(3));
    bottles.push_back(Cell(Label2[i]).Sample("999.99"));
  }
  // Each balance's step of the moment, as the draining tells it.
  std::vector<std::string> status;
  for (int16_t code : {-1, -2, -4, -7, -21, -24, -26, -27}) {
    int16_t fatal = 0;
    std::string words;
    UUPPA::ShowMessageByCode(code, 0, fatal, words);
    status.push_back(words);
  }
  const std::vector<std::string> weight = {longestwords::kWeight, "---"};
  const std::string position = longestwords::kRegister;
  Node balances = Group(
      "天平 Balances",
      Grid(3, {Gap(0, 0), Cell(Label6[0]), Cell(Label6[1]),
               Text("瓶號 Bottles"), Row({Cell(Text1[0]).Chars(4), Cell(Label7[0]), Cell(Text1[1]).Chars(4)}),
               Row({Cell(Text1[2]).Chars(4), Cell(Label7[1]), Cell(Text1[3]).Chars(4)}),
               Text("參考重 Reference (g)"), Cell(Label3[0]).Says(weight), Cell(Label3[6]).Says(weight),
               Text("重量 Weight (g)"), Cell(Label3[1]).Says(weight), Cell(Label3[7]).Says(weight),
               Text("滴出 Net (g)"), Cell(Label3[2]).Says({"-888.88"}), Cell(Label3[5]).Says({"-888.88"}),
               Cell(Label3[8]), Cell(Label3[3]).Chars(5).Says({position}), Cell(Label3[10]).Chars(5).Says({position}),
               Cell(Label3[9]), Cell(Label3[4]).Chars(5).Says({position}), Cell(Label3[11]).Chars(5).Says({position}),
               Text("狀態 Status"), Cell(Label3[12]).Says(status), Cell(Label3[13]).Says(status)}));
  Node all = Group("全部瓶 All bottles", Grid(2, {Text("全部參加 All take part"), Cell(Label10[0]).W(600),
                                                  Text("全部略過 Skip all"), Cell(Label10[1]).W(600)}));
  Node drip = Group("滴液時間 Drip time (s)", Grid(7, Each(Label4)).Chars(4).Uniform());
  Node batch = Group("每批瓶數 Bottles per batch", Grid(7, Each(Label5)).Chars(3).Uniform());
  Node flush = Group("沖洗水管 Pipe flush",
                     Grid(2, {Text("水管 Pipes"), Row(Each(Label8, 0, 7)).Chars(3),
                              Text("總時間 Total (s)"), Row(Each(Label9)).Chars(4),
                              Text("剩餘 Left (s)"), Row({Cell(Label8[8]).Sample("99999"), Cell(Command1[2])})}));
  SetLayout(Col({
      Row({Group("瓶號與滴出 g Bottles and grams drained", Grid(20, bottles)), Col({balances, all})}),
      Row({drip, batch, flush}),
      Row({Cell(Command1[0]), Cell(Command1[1])}),
  }));
}
