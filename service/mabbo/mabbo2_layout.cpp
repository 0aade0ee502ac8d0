// mabbo2: where the calibration window's controls stand. At the left the step table (shot time
// and metered amount of the 24 steps) and the shots of the step being measured with their
// average; in the middle the calibration set, level and bottle, the ports, the balance and the
// register read-back; then the repeat test's rows; at the right the running dose, the test's
// totals and the buttons with the window's message.
#include "platform/forms/layout.h"
#include "service/mabbo/mabbo2.h"

// Cells go into the grids row by row, so each vector must hold a whole number of rows; one cell
// too many or too few shifts everything after it into the wrong column.
void mabbo2::Layout() {
  using namespace forms::lay;
  std::vector<Node> steps = {Cell(Label10[21]), Cell(Label8[25])};
  for (int k = 0; k < 24; ++k) {
    steps.push_back(Cell(Label2[k]).Sample("0.75"));
    steps.push_back(Cell(Label3[k]).Sample("888.88"));
  }
  Node stepTable = Group("校正表 Steps", Grid(2, steps));

  std::vector<Node> shots = {Cell(Label8[26]), Text("g")};
  // 23 numbered shots, the most ShotsFor can ask for. Label5[23] follows them on its own row as
  // the average.
  for (int k = 0; k < 23; ++k) {
    shots.push_back(Cell(Label4[k]).Chars(2));
    shots.push_back(Cell(Label5[k]).Sample("8888.88"));
  }
  shots.push_back(Text("平均 Avg"));
  shots.push_back(Cell(Label5[23]).Sample("8888.88"));
  Node shotList = Group("單次 Shots", Grid(2, shots));

  Node set = Group("校正組 Calibration set",
                   Col({Grid(5, Each(Label16, 0, 19)).Chars(2).Uniform(),
                        Row({Text("液位 Level"), Cells(Label16, 20, 24).Sample("中高")}),
                        Row({Text("每次液位數 Levels a run"), Cells(Label17).Chars(2)}),
                        Row({Cell(Label15[15]), Cell(Text1[0]).Chars(3), Text("記錄 Record"),
                             Cell(Label15[16]).Chars(3).Says({"888"})})}));

  std::vector<Node> ports = {Cell(Label8[21])};
  // Six empty cells fill up the heading row after "COM", so that each device below starts in the
  // first of the seven columns.
  for (int k = 0; k < 6; ++k) ports.push_back(Gap(0, 0));
  for (int d = 0; d < 3; ++d) {
    auto& row = d == 0 ? Label12 : d == 1 ? Label13 : Label14;
    ports.push_back(Cell(Label8[22 + d]));
    for (int k = 0; k < 6; ++k) ports.push_back(Cell(row[k]).Chars(2));
  }
  Node portChoice = Group("通訊埠 Ports", Grid(7, ports));

  // The sample for the weight has 12 characters, as many as Timer1_Timer cuts from a balance line
  // at most.
  Node balance = Group("天秤 Balance",
                       Col({Cell(Label6[0]).Sample("+00012.34  g"),
                            Grid(4, {Text("穩定 Stable s"), Cell(Label6[8]).Sample("888.8"), Text("皮重 Tare"),
                                     Cell(Label6[1]).Sample("8888.88"), Text("淨重 Net"),
                                     Cell(Label6[12]).Sample("-8888.88"), Text("倒數 Countdown"),
                                     Cell(Label6[5]).Sample("88.88"), Text("步驟值 Step"),
                                     Cell(Label6[4]).Sample("888.88")})}));
  // The samples are the lowest 32-bit value, the longest number Command2_Click can show.
  Node readBack = Group("讀回 Read back", Grid(2, {Cell(Command2[0]), Cell(Label6[6]).Sample("-2147483648"),
                                                 Cell(Command2[1]), Cell(Label6[7]).Sample("-2147483648")}));

  std::vector<Node> rows = {Text("No"), Cell(Label8[0]), Cell(Label9[0]), Cell(Label10[0]), Cell(Label11[0])};
  for (int i = 1; i <= 20; ++i) {
    rows.push_back(Cell(Label7[i]).Chars(2));
    rows.push_back(Cell(Label8[i]).Sample("888.88"));
    rows.push_back(Cell(Label9[i]).Chars(3).Says({"888"}));
    rows.push_back(Cell(Label10[i]).Sample("888.8"));
    rows.push_back(Cell(Label11[i]).Sample("-88.888"));
  }
  Node test = Group("重複測試 Repeat test",
                    Col({Grid(5, rows), Row({Text("測試次數 Tests to run"), Cell(Text1[3]).Chars(3)})}));

  std::vector<Node> dose = {Text("目標 Target"), Cell(Label6[13]).Sample("8888.88"),
                            Text("淨重 Delivered"), Cell(Label6[2]).Sample("-8888.88"),
                            Text("秒 Seconds"), Cell(Label6[3]).Sample("88888.8"),
                            Text("次 Shots"), Cell(Label6[10]).Chars(3).Says({"888"})};
  for (int k : {9, 0, 2, 4, 6, 10}) {
    // Pairs each caption with the cell PPCCCB writes. Most values sit right after their caption,
    // as 0 with 1, but the remainder's caption 9 belongs to 7 and caption 6 to K in 8. Cell 11
    // shows a percentage and gets the wider sample.
    const int value = k == 9 ? 7 : k == 6 ? 8 : k + 1;
    dose.push_back(Cell(Label15[k]));
    dose.push_back(Cell(Label15[value]).Sample(k == 10 ? "8888.8%" : "8888.88"));
  }
  // The six lamps show the class S that PPCCCB derives from the first shot. Class 6 has a lamp of
  // its own, although it doses from the fifth level's table.
  Node running = Group("計量 Dose", Col({Grid(2, dose), Row({Text("液位 Level"), Cells(Label1).Chars(1)})}));
  // The average seconds cover the current round of 20 only, since PPCC20 starts its sum anew; the
  // other three totals run on over all rounds of a test.
  Node totals = Group("統計 Totals", Grid(2, {Text("次數 Doses"), Cell(Label15[12]).Chars(4).Says({"8888"}), Text("超差 Out of tol."),
                                             Cell(Label15[13]).Chars(4).Says({"8888"}), Text("最大誤差 Max error"),
                                             Cell(Label15[14]).Sample("8888.88"), Text("平均秒 Avg s"),
                                             Cell(Label6[9]).Sample("888.8")}));

  // The texts listed for Label6[14] are the messages that WaitStable and PUTGET put there. A new
  // message for that label belongs in this list too.
  Node actions = Group("操作 Actions",
                       Col({Row({Cell(Command1[0]), Cell(Command1[8]), Cell(Command1[2])}),
                            Grid(2, {Cell(Command1[1]), Text("全部校正 All steps"), Cell(Command1[4]),
                                     Text("單步校正 Chosen step"), Cell(Command1[3]), Text("重複測試 Repeat test")}),
                            Row({Cell(Command1[5]), Cell(Command1[6]), Cell(Command1[7])}),
                            Cell(Label6[14]).Says({StableLimitText(), "ADCCC.DAT 無法寫入", "ADCCC.DAT 無法讀取"})}));

  // Label6[11] and Label15[17] appear in none of these groups; the constructor hides them.
  SetLayout(Row({stepTable, shotList, Col({set, portChoice, balance, readBack}), test,
                 Col({running, totals, actions})}));
}
