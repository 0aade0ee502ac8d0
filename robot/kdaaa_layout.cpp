// kdaaa: where the stock-solution preparation window's controls stand. The 160 bottle buttons
// with the message area and the buttons below them on the left; on the right the preparation
// data (each title beside its field), the master's stock entries, the balance, and the water
// pipes with the amount table.
#include "platform/forms/layout.h"
#include "robot/kdaaa.h"

void kdaaa::Layout() {
  using namespace forms::lay;
  // Labels of the array that carry nothing in this window.
  for (int i : {6, 7, 8, 9, 10, 17, 21, 22, 23, 28}) Label1[i].SetVisible(false);

  Node bottles = Group("瓶號 Bottles", Grid(20, Each(Label2)).Uniform());
  Node left = Col({bottles, Group("訊息 Messages", Cell(Picture1)), Row({Cell(Label8[0]).Sample("COM 88"), Row(Each(Command1))})});

  // The values the preparation shows: the dye's grams ("###0.00" of capacity x concentration
  // ratio), the hot water's share ("##0" of 100 less the cold), the concentration made and its
  // deviation ("##0.0000"), and when it was made (the record's stamp or the clock's).
  const std::pair<int, Node> rows[] = {
      {0, Cell(Text2[4]).Chars(12)},         {11, Cell(Text2[0]).Chars(6)},   {12, Cell(Text2[1]).Chars(6)},
      {13, Cell(Text2[2]).Chars(6)},         {14, Cell(Label1[24]).Says({"88888.88"})},
      {15, Cell(Text2[3]).Chars(6)},         {16, Cell(Label1[25]).Says({"-888"})},
      {18, Cell(Label1[26]).Says({"-888.8888"})}, {19, Cell(Label1[27]).Says({"-888.8888"})},
      {20, Cell(Label1[29]).Says({"2026/12/31 23:59:59"})}};
  std::vector<Node> data;
  for (const auto& [title, value] : rows) {
    data.push_back(Cell(Label1[title]));
    data.push_back(value);
  }
  std::vector<Node> stock = {Text("濃度 %"), Text("瓶 Bottle")};
  // The master's four entries: concentration ("#0.0###") and bottle ("##0"), or nothing.
  for (int i = 0; i < 4; ++i) {
    stock.push_back(Cell(Label3[i]).Says({"88.8888"}));
    stock.push_back(Cell(Label1[1 + i]).Says({"888"}));
  }
  Node balance = Group("天平 Balance", Grid(5, Join({{Text("目標 Target"), Text("淨重 Net"), Text("天平 Weight"),
                                                      Text("皮重 Tare"), Text("秒 s")},
                                                     {Cell(Label4[0]).Says({"-8888.88"}), Cell(Label4[1]).Says({"-88888.88", "~~~~~"}),
                                                      Cell(Label4[2]).Says({"-88888.88", "<<<  PLC ??????  >>>"}),
                                                      Cell(Label4[3]).Says({"-88888.88"}), Cell(Label4[4]).Says({"88888"})}})));
  Node water = Group("加水 Water", Col({Row({Cells(Label6), Cell(Label1[5])}), Grid(9, Each(Label7)).Uniform()}));
  Node right = Col({Group("泡製 Preparation", Grid(2, data)), Group("母液 Stock entries", Grid(2, stock)), balance, water});
  SetLayout(Row({left, right}));
}
