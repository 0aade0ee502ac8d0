// NEWQZAD: where the main screen's controls stand. The machine block (modes, balances, status
// cells, the buttons) and the job side (pages, groups, trays, positions, cups, range entry) on
// the left with the turntable seats below; the two recipe panels and the bottle grid in the
// middle; the manual panel (carriage, axes, number grid choice, turntable, gripper, calibration
// record, entries) on the right.
#include "common/controllerframe.h"
#include "platform/forms/layout.h"
#include "robot/NEWQZAD.h"

namespace {
// First label of each axis's display group (target, state, "+", "-", "0", "1", "2"), axes 1-8.
constexpr int kAxisLabels[8] = {3, 47, 27, 71, 37, 81, 17, 61};

}  // namespace

void NEWQZAD::Layout() {
  using namespace forms::lay;
  SetDefaultTitle("dorl 滴液機 Drip-dispensing robot");
  // The axis display labels between the groups carry nothing.
  std::vector<bool> used(88, false);
  for (int b : kAxisLabels)
    for (int k = 0; k < 7; ++k) used[static_cast<size_t>(b + k)] = true;
  for (int i : {10, 11, 12, 54, 55, 56}) used[static_cast<size_t>(i)] = true;
  for (int i = 0; i <= 87; ++i)
    if (!used[static_cast<size_t>(i)]) Label1[i].SetVisible(false);

  // Machine: modes, balances in use, the status cells and the buttons, the link's state and the
  // balances' notes. The link label's words come and go with the controller: its own line,
  // as wide as the group, its longest words wrapping over two lines.
  const std::vector<std::string> link = {"< PLC ? >", controllerframe::SilentLineText(88),
                                         controllerframe::LostLineText(88)};
  // The status cells: a balance's weight as its line gives it (nine characters), targets,
  // tares and what a line still lacks ("###0.00"), seconds and factors, or "-----".
  std::vector<Node> status;
  for (int i : {3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30})
    status.push_back(Cell(Label4[i]).Says({"+0000.000", "-88888.88", "-----"}));
  // The ports of the controller and the balances ("#0").
  for (int i = 0; i <= 2; ++i) status.push_back(Cell(Label5[i]).Says({"88"}).Chars(3));
  Node machine = Group("機台 Machine",
                       Col({Row({Cell(Label4[0]), Cell(Label4[1]), Cell(Label4[31]), Cell(Label4[11]), Cell(Label4[14])}),
                            Grid(5, status),
                            Grid(5, {Cell(Command1[11]), Cell(Command1[15]), Cell(Command1[12]), Cell(Command1[17]),
                                     Cell(Command1[3]), Cell(Command1[9]), Cell(Command1[6]), Cell(Command1[10]),
                                     Cell(Command1[0])}),
                            Cell(Label4[2]).Says(link).W(900).Lines(2),
                            Cell(BalanceNote[0]).Says({"天平 1: 瓶號 120 等待中, 瓶子在另一個轉盤使用 (第 15 行)"}),
                            Cell(BalanceNote[1]).Says({"天平 2: 瓶號 120 等待中, 瓶子在另一個轉盤使用 (第 15 行)"})}));

  // Jobs: page, group, tray, the tray's positions, the cups of both balances, range entry.
  Node jobs = Group("托盤與杯 Trays and cups",
                    Col({Row({Text("頁 Page"), Cells(Label13).Chars(2), Text("盤 Tray"), Cells(Label15).Chars(1),
                              Cell(Label4[27]).Says({"W8.88"})}),
                         Row({Text("組 Group"), Grid(12, Each(Label14)).Chars(1)}),
                         Row({Text("位 Position"), Grid(12, Each(Label8)).Chars(2)}),
                         Row({Text("天平1 Cups"), Grid(12, Each(Label16, 0, 11)).Chars(2)}),
                         Row({Text("天平2 Cups"), Grid(12, Each(Label16, 12, 23)).Chars(2)}),
                         Row({Cell(Label4[16]), Cell(Label4[17]), Text("範圍 Range"), Cell(Text1[2]).Chars(3),
                              Cell(Text1[3]).Chars(3), Cell(Command2[0]), Cell(Command2[1])})}));

  // Turntable seats: seat, recipe line ("#0"), bottle ("##0", "?" not known), grams to drip
  // (the line's stock solution, then what it still lacks).
  auto seats = [&](int t) {
    std::vector<Node> g = {Text("座"), Text("行"), Text("瓶"), Text("g")};
    for (int i = 12 * t; i < 12 * t + 12; ++i) {
      g.push_back(Cell(Label6[i]).Chars(2));
      g.push_back(Cell(Label17[i]).Says({"15"}).Chars(2));
      g.push_back(Cell(Label18[i]).Says({"888", "?"}).Chars(3));
      g.push_back(Cell(Label19[i]).Says({"888.8888", "-888.88"}));
    }
    return Grid(4, g);
  };
  Node turntables = Group("轉盤 1, 2: 座 seat, 行 line, 瓶 bottle, g", Row({seats(0), seats(1)}));
  Node fixed = Group("固定瓶組 Fixed bottle set", Grid(12, Each(Label20)).Chars(2));

  // A value cell of a grid: as wide as `room` says, whatever its words of the moment.
  auto within = [&](forms::Label& l, const std::vector<std::string>& words, const char* room) {
    return Cell(l).Says(words).W(forms::PreferredSize(l, {room}, 0, 0, false).width);
  };
  // Recipe panel of a balance: header captions and values (the cup's volume and liquor ratio
  // "####0", the goods "#0.0#", the bath "##0.0", the water to add "#0.0###"), job code and
  // material, then the component lines, six cells of fifteen lines: the component code, its
  // amount ("#0.0###"), bottle ("##0"), the bottle's concentration ("#0.0###"), the stock
  // solution to drip ("#00.00", once dripped "###0.0###") and what was dripped ("~~~" while it
  // drips, "----" when it cannot be, then the grams it lacks "###0.00"). Balance 1's panel runs
  // code to result left to right, balance 2's the other way round.
  const std::vector<std::string> amount = {"88.8888"}, bottle = {"888"}, solution = {"888.88", "88.8888"},
                                 result = {"-888.88", "~~~", "----"};
  auto recipe = [&](int b) {
    const int h = 13 * b, c = 90 * b;
    std::vector<Node> head;
    for (int k : {9, 7, 5, 3, 1}) head.push_back(Cell(Label12[h + k]));
    const std::pair<int, std::vector<std::string>> values[] = {
        {10, {"88888"}}, {8, {"88888"}}, {6, {"888.88"}}, {4, {"8888.8"}}, {2, {"-888.8888"}}};
    for (const auto& [k, words] : values) head.push_back(within(Label12[h + k], words, "888.8"));
    const std::vector<std::string>* kinds[6] = {nullptr, &amount, &bottle, &amount, &solution, &result};
    std::vector<Node> lines;
    for (int line = 0; line < 15; ++line)
      for (int col = 0; col < 6; ++col) {
        const int kind = b == 0 ? col : 5 - col;
        forms::Label& cell = Label11[c + 15 * col + line];
        lines.push_back(kind == 0 ? Cell(cell).Sample("LR-101-XX") : within(cell, *kinds[kind], "888.88"));
      }
    return Group(b == 0 ? "天平1 配方 Balance 1 recipe" : "天平2 配方 Balance 2 recipe",
                 Col({Row({Cell(Label12[h + 12]).Sample("LAB-0001-XX"), Cell(Label12[h + 11]).Sample("COTTON-X"),
                           Cell(Label12[h]).Chars(3)}),
                      Grid(5, head), Row({Grid(6, lines), Cell(Picture1[b])})}));
  };
  std::vector<Node> bottles;
  for (int k = 0; k < 100; ++k) {
    bottles.push_back(Cell(Label2[k]).Chars(3));
    bottles.push_back(Cell(Label3[k]).Sample("LR-1010"));
  }
  Node grid = Group("瓶格 Bottles (number and value), 數字表 number grid",
                    Col({Row({Text("顯示 View"), Cell(Label4[32]), Cell(Label4[33]), Cell(Label4[34]), Text("範圍 Range"),
                              Cells(Label7).Chars(2)}),
                         Grid(16, bottles)}));

  // Manual panel.
  std::vector<Node> axes = {Text("軸 Axis"), Text("目標 Target"), Text(""), Text(""), Text(""), Text(""), Text(""), Text("")};
  // Each axis: its target and the count it stands at ("###0", "---" while it homes).
  for (int a = 0; a < 8; ++a) {
    axes.push_back(Cell(Label9[a]).Chars(1));
    const int b = kAxisLabels[a];
    axes.push_back(Cell(Label1[b]).Says({"-888888", "---"}));
    axes.push_back(Cell(Label1[b + 1]).Says({"-32768", "---"}));
    for (int k = 2; k < 7; ++k) axes.push_back(Cell(Label1[b + k]).Chars(1));
  }
  Node manual = Group(
      "手動 Manual panel",
      Col({Row({Text("台車 Carriage"), Cell(Label21[0]), Cell(Label21[1]), Cell(Label21[2]), Cell(Label21[3])}),
           Grid(8, axes),
           // The number picked for each gripper ("####0").
           Row({Text("抓子 Gripper 1"), Cell(Label1[10]).Says({"-32768"}), Cell(Label1[11]), Cell(Label1[12]),
                Text("2"), Cell(Label1[54]).Says({"-32768"}), Cell(Label1[55]), Cell(Label1[56])}),
           Row({Text("轉盤 Turntable"), Grid(8, Each(Label22)).Chars(2)}),
           // The descent's cell shows the depth chosen ("#0.00").
           Row({Text("下降 Descent"), Grid(5, Join({Each(Label23, 0, 7), {Cell(Label23[8]).Says({"抓子下降", "-88.88"}),
                                                                     Cell(Label23[9])}})).Chars(2)}),
           Row({Text("校正記錄 Record"), Cells(Label10).Chars(1)}),
           Row({Cell(Text1[0]).Chars(6), Cell(Text1[1]).Chars(6), Cell(Text1[4]).Chars(6), Cell(Text1[5]).Chars(6),
                Cell(Text1[6]).Chars(6)}),
           Row({Cell(Command1[2]), Cell(Command1[1]), Cell(Command1[4]), Cell(Command1[7]), Cell(Command1[8])})}));

  SetLayout(Row({
      Col({machine, jobs, fixed}),
      Col({Row({recipe(0), recipe(1)}), grid}),
      Col({manual, turntables}),
  }));
}
