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
  std::vector<Node> status;
  for (int i : {3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30})
    status.push_back(Cell(Label4[i]).Sample("+0000.000"));
  for (int i = 0; i <= 2; ++i) status.push_back(Cell(Label5[i]).Chars(3));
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
                              Cell(Label4[27]).Sample("A1.01")}),
                         Row({Text("組 Group"), Grid(12, Each(Label14)).Chars(1)}),
                         Row({Text("位 Position"), Grid(12, Each(Label8)).Chars(2)}),
                         Row({Text("天平1 Cups"), Grid(12, Each(Label16, 0, 11)).Chars(2)}),
                         Row({Text("天平2 Cups"), Grid(12, Each(Label16, 12, 23)).Chars(2)}),
                         Row({Cell(Label4[16]), Cell(Label4[17]), Text("範圍 Range"), Cell(Text1[2]).Chars(3),
                              Cell(Text1[3]).Chars(3), Cell(Command2[0]), Cell(Command2[1])})}));

  // Turntable seats: seat, recipe line, bottle, grams to drip.
  auto seats = [&](int t) {
    std::vector<Node> g = {Text("座"), Text("行"), Text("瓶"), Text("g")};
    for (int i = 12 * t; i < 12 * t + 12; ++i) {
      g.push_back(Cell(Label6[i]).Chars(2));
      g.push_back(Cell(Label17[i]).Chars(2));
      g.push_back(Cell(Label18[i]).Chars(3));
      g.push_back(Cell(Label19[i]).Sample("888.88"));
    }
    return Grid(4, g);
  };
  Node turntables = Group("轉盤 1, 2: 座 seat, 行 line, 瓶 bottle, g", Row({seats(0), seats(1)}));
  Node fixed = Group("固定瓶組 Fixed bottle set", Grid(12, Each(Label20)).Chars(2));

  // Recipe panel of a balance: header captions and values, job code and material, then the
  // component lines, six cells of fifteen lines.
  auto recipe = [&](int b) {
    const int h = 13 * b, c = 90 * b;
    std::vector<Node> head;
    for (int k : {9, 7, 5, 3, 1}) head.push_back(Cell(Label12[h + k]));
    for (int k : {10, 8, 6, 4, 2}) head.push_back(Cell(Label12[h + k]).Sample("888.8"));
    std::vector<Node> lines;
    for (int line = 0; line < 15; ++line)
      for (int col = 0; col < 6; ++col) lines.push_back(Cell(Label11[c + 15 * col + line]).Sample(col == 0 ? "LR-101-XX" : "888.88"));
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
  for (int a = 0; a < 8; ++a) {
    axes.push_back(Cell(Label9[a]).Chars(1));
    const int b = kAxisLabels[a];
    axes.push_back(Cell(Label1[b]).Sample("-888888"));
    for (int k = 1; k < 7; ++k) axes.push_back(Cell(Label1[b + k]).Chars(k == 1 ? 3 : 1));
  }
  Node manual = Group(
      "手動 Manual panel",
      Col({Row({Text("台車 Carriage"), Cell(Label21[0]), Cell(Label21[1]), Cell(Label21[2]), Cell(Label21[3])}),
           Grid(8, axes),
           Row({Text("抓子 Gripper 1"), Cell(Label1[10]).Chars(5), Cell(Label1[11]), Cell(Label1[12]),
                Text("2"), Cell(Label1[54]).Chars(5), Cell(Label1[55]), Cell(Label1[56])}),
           Row({Text("轉盤 Turntable"), Grid(8, Each(Label22)).Chars(2)}),
           Row({Text("下降 Descent"), Grid(5, Each(Label23)).Chars(2)}),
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
