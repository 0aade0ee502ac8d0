// QZKELVB: where the main screen's controls stand. The queue on the left (view, group, tray,
// the 24 positions of the tray with job name and worst line); the job slots of both stations
// with their numbers between them and the lines of the shown slot below, mirrored for station 2;
// on the right each station's pause, buttons, needed bottles and turntable seats, the balances,
// the axis lamps under the unit names, the modes with the stations' water and the program's
// buttons; the controller line's state and the stations' faults in words at the far right.
#include "platform/forms/layout.h"
#include "stockmachine/PLC09B.h"
#include "stockmachine/QZKELVB.h"

void QZKELVB::Layout() {
  using namespace forms::lay;
  // Job codes in the lists and slots, live readings, bottle numbers and the cycle's state are
  // sized from their longest words, never from the words of the moment.
  const std::vector<std::string> code = {std::string(kListedJobCode)};
  std::vector<Node> positions = {Text("位"), Text("名稱"), Text("計量重"), Text("已計量"), Text("差")};
  for (int k = 0; k < 24; ++k) {
    positions.push_back(Cell(Label11[k]).Chars(2));
    positions.push_back(Cell(Label12[k]).Chars(12).Says(code));
    for (auto* a : {&Label13, &Label14}) positions.push_back(Cell((*a)[k]).Sample("-8888.88"));
    // The worst line's deviation in per cent ("##0.0%").
    positions.push_back(Cell(Label15[k]).Samples({"-8888.88", "8888.8%"}));
  }
  Node queue = Group("工作 Queue",
                     Col({Row({Cell(Label4[3]).Chars(3), Cell(Label4[2]), Text("No"), Cell(Label4[4]).Chars(5).Says({"8888"})}),
                          Grid(12, Each(Label3)).Uniform(), Cells(Label7), Grid(5, positions)}));

  std::vector<Node> slots = {Text("1"), Text("No"), Text("2")};
  for (int k = 0; k < 16; ++k) {
    slots.push_back(Cell(Label2[k]).Chars(12).Says(code));
    slots.push_back(Cell(Label2[16 + k]).Chars(2));
    slots.push_back(Cell(Label2[32 + k]).Chars(12).Says(code));
  }
  Node slotGroup = Group("工作槽 Job slots", Grid(3, slots));

  std::vector<Node> lines = Join({Each(Label1, 16, 18), {Text("No")}, Each(Label1, 19, 21)});
  for (int j = 0; j < 15; ++j) {
    lines.push_back(Cell(Label2[48 + 3 * j]).Chars(3).Says({"888"}));
    lines.push_back(Cell(Label2[49 + 3 * j]).Sample("8888.88"));
    lines.push_back(Cell(Label2[50 + 3 * j]).Sample("8888.88"));
    lines.push_back(Cell(Label2[93 + j]).Chars(2));
    lines.push_back(Cell(Label2[108 + 3 * j]).Sample("8888.88"));
    lines.push_back(Cell(Label2[109 + 3 * j]).Sample("8888.88"));
    lines.push_back(Cell(Label2[110 + 3 * j]).Chars(3).Says({"888"}));
  }
  Node lineGroup = Group("配方行 Lines", Grid(7, lines));
  // The water of each station stands beside the modes: below the lines it would make the
  // window too high for a title bar above it on the screen.
  Node water = Group("水 Water", Row({Text("1"), Cell(Label4[9]).Sample("8888.88"), Gap(150, 0), Text("2"),
                                      Cell(Label4[10]).Sample("8888.88")}));

  auto station = [&](int s) {
    const int i = s - 1;
    std::vector<Node> seats;
    for (int k = 0; k < 8; ++k) seats.push_back(Cell(Label8[8 * i + k]).Chars(3).Says({"888"}));
    std::vector<Node> needed;
    for (int h = 0; h < 20; ++h) needed.push_back(Cell(Label5[20 * i + h]).Chars(3).Says({"888"}));
    // Station 1's pause label shows the state of the station cycle processed last in a tick.
    Node pause = s == 1 ? Cell(Label4[0]).Says({"暫停", "88"}) : Cell(Label4[1]);
    return Group(s == 1 ? "站 1 Station 1" : "站 2 Station 2",
                 Col({Row({pause, Cell(Command1[8 + i]), Cell(Command1[1 + i]), Cell(Command1[4 + i])}),
                      Text("需要瓶 Bottles needed"), Grid(10, needed).Uniform(), Text("轉盤 Turntable"),
                      Grid(8, seats).Uniform()}));
  };
  Node balances = Group("天平 Balances", Grid(4, Each(Label2, 165, 168)).Says({"-88888.888"}));
  Node axes = Group("軸 Axes", Col({Grid(8, Each(Label1, 22, 29)).Uniform(),
                                    Grid(8, Each(Label6, 0, 15)).Uniform().Says({"0", "1", "2"})}));
  // The line's state and the faults wrap inside a column of their own: the longest fault
  // (a bottle of the wrong weight, a dose cut by a restart) takes its lines there and moves
  // nothing; longer words still are cut and shown whole in the label's tooltip.
  Node messages = Group("訊息 Messages", Col({Cell(LineState).Says(PLC09B::LineStateSamples()).W(4500).Lines(3),
                                                Cell(FaultState).Says(FaultWordsAtTheirLongest()).W(4500).Lines(16)}));
  Node modes = Group("模式 Modes", Row({Cell(Label4[5]), Cell(Label4[6]), Cell(Label4[13])}));
  std::vector<Node> buttons;
  for (int i : {3, 6, 7, 10, 11, 12, 13, 14, 15, 16}) buttons.push_back(Cell(Command1[i]));
  Node program = Group("操作 Operation", Col({Grid(5, buttons).Uniform(), Row({Cell(Label6[16]), Cell(Command1[0])})}));
  SetLayout(Row({queue, Col({slotGroup, lineGroup}), Col({station(1), station(2), balances, axes, Row({modes, water}), program}),
                 messages}));
}
