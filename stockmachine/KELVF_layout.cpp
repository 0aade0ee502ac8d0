// KELVF: where the calibration window's controls stand. The result list of the repeat-dose and
// powder runs with the dose mode, dose value and its start button at the far left; the
// measurement table (time, average, the single amounts and the dose count of each row) in the
// middle; the run list with its names and balance cells on its right; beside it the balances, the
// machine's stop and start, the cup positions and turntable seat, station and automatic water,
// the powder settings, and the run's step, message and buttons.
#include "platform/forms/layout.h"
#include "stockmachine/KELVF.h"

namespace {
// The name label of each run-list row (the labels the window uses for nothing else).
constexpr int kNameLabels[23] = {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                 28, 29, 31, 32, 33, 34, 35, 36, 37, 38, 39};
}  // namespace

void KELVF::Layout() {
  using namespace forms::lay;
  // Labels without a role in this window.
  Label1[40].SetVisible(false);
  Text1[1].SetVisible(false);
  for (int i : {6, 7, 8, 9, 10, 11, 15}) Label8[i].SetVisible(false);

  std::vector<Node> results = {Text("次"), Text("g")};
  for (int i = 0; i < 24; ++i) {
    results.push_back(Cell(Label3[25 + i]).Chars(2));
    results.push_back(Cell(Label7[i]).Says({"8888.88", "-888.888"}));   // "##0.00#", a weight
  }
  Node repeat = Group("重複計量 Repeat dose",
                      Col({Row({Cell(Label8[0]), Cell(Label8[1])}), Row({Cell(Text1[0]).Chars(6), Cell(Command1[4])}),
                           Grid(2, results)}));

  std::vector<Node> table = {Text("No"), Text("秒 s"), Text("平均 g")};
  for (int k = 1; k <= 7; ++k) table.push_back(Text(std::to_string(k)));
  table.push_back(Text("次"));
  for (int i = 0; i < 25; ++i) {
    table.push_back(Cell(Label3[i]).Chars(2));
    table.push_back(Cell(Label4[i]).Sample("0.25"));
    table.push_back(Cell(Label5[i]).Sample("888.8888"));
    for (int k = 0; k < 7; ++k) table.push_back(Cell(Label6[8 * i + k]).Says({"888.888"}));   // "##0.00#"
    table.push_back(Cell(Label6[8 * i + 7]).Chars(1));
  }
  Node measurement = Group("校正表 Calibration table", Grid(11, table));

  std::vector<Node> runs = {Text("No"), Text("名稱"), Text("天平")};
  for (int r = 0; r < 23; ++r) {
    runs.push_back(Cell(Label2[r]).Chars(2));
    runs.push_back(Cell(Label1[kNameLabels[r]]).Sample("冷水,熱水"));
    runs.push_back(Cell(Label2[23 + r]).Chars(1).Says({"1", "2"}));   // the run's balance, switched by a click
  }
  Node runList = Group("校正項目 Runs", Grid(3, runs));

  std::vector<Node> balances;
  for (int b = 0; b < 4; ++b) {
    balances.push_back(Cell(Label1[4 + b]));
    balances.push_back(Cell(Label1[8 + b]).Says({"-88888.888"}));
  }
  Node balance = Group("天平 Balances", Grid(2, balances));
  Node positions = Group("杯位 Cups",
                         Col({Grid(2, {Cell(Label8[3]), Cell(Text1[2]).Chars(4), Cell(Label8[4]), Cell(Text1[3]).Chars(4)}),
                              Cell(Label8[5]), Grid(4, Each(Label9)).Uniform()}));
  Node choices = Group("選擇 Choices", Col({Row({Cell(Label1[12]), Cell(Label1[13]).Chars(2), Cell(Label1[14]).Chars(2)}),
                                            Row({Cell(Label1[27]), Cell(Label1[41]).Chars(2), Cell(Label1[42]).Chars(2)})}));
  Node powder = Group("粉狀計量 Powder",
                      Col({Grid(2, {Cell(Label8[12]), Cell(Text1[4]).Chars(6), Cell(Label8[13]), Cell(Text1[5]).Chars(6),
                                    Cell(Label8[14]), Cell(Text1[6]).Chars(6), Cell(Label8[16]), Cell(Text1[7]).Chars(6)}),
                           Cell(Command1[5])}));
  // The run's step and its message come and go with the run: sized from every message it gives.
  Node run = Group("校正 Run", Col({Row({Text("步驟 Step"), Cell(Label8[2]).Chars(3).Says({"88"})}),
                                   Cell(Label1[30]).Says({"計量杯水 重量不足  !!", "轉盤杯座 計量杯 ?????", "轉盤杯座  計量杯 ???",
                                                          "轉盤杯座 沒計量杯 ", " 請將天平歸零", "計量杯內有液水  !!", "計量杯  ??",
                                                          "計量瓶內有液水  !!", "計量瓶  ??", "CC33.DAT 寫入失敗", "ok"}),
                                   Row({Cell(Command1[3]), Cell(Command1[2]), Cell(Command1[1]), Cell(Command1[0])})}));
  Node machine = Group("機台 Machine", Col({Cell(Command2[1]), Cell(Command2[2])}));
  // Beside the run list rather than below the table: a 25-row table leaves no room under it.
  Node settings = Col({Row({balance, machine}), Row({positions, choices}), powder, run});
  SetLayout(Row({repeat, measurement, runList, settings}));
}
