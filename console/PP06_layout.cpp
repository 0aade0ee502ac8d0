// PP06: where the drip calibration screen's controls stand. The table of the thirty steps
// (step, time, a result per column) under the column buttons, the repeat counts beside it,
// the balance readings and the buttons on the right.
#include "console/PP06.h"
#include "console/longestwords.h"
#include "console/uuppa_messages.h"

void PP06::Layout() {
  using namespace forms::lay;
  // The balance's readings and the step the calibration is at (its message of the moment).
  const std::string weight = longestwords::kWeight;
  std::vector<std::string> steps;
  for (int16_t code = -6; code <= -1; ++code) {
    int16_t fatal = 0;
    std::string words;
    UUPPA::ShowMessageByCode(code, 0, fatal, words);
    steps.push_back(words);
  }
  std::vector<Node> table = {Text("步 Step"), Text("時間 Time")};
  for (int c = 0; c < 10; ++c) table.push_back(Cell(Command2[c]));
  for (int s = 0; s < 30; ++s) {
    table.push_back(Cell(Label1[s]).Chars(2));
    table.push_back(Cell(Label2[s]).Sample("888.88"));
    for (int c = 0; c < 10; ++c) table.push_back(Cell(Label4[10 * s + c]).Says({"888.88"}));
  }
  table.push_back(Text("讀數 Reading"));
  table.push_back(Text(""));
  for (int c = 0; c < 10; ++c) table.push_back(Cell(Label3[c]).Says({"888.88"}));
  table.push_back(Text("滴數 Drips"));
  table.push_back(Text(""));
  for (int c = 0; c < 10; ++c) table.push_back(Cell(Label7[c]).Chars(4));
  std::vector<Node> repeats;
  for (int s = 0; s < 30; ++s)
    for (int c = 0; c < 10; ++c) repeats.push_back(Cell(Label5[10 * s + c]).Chars(2));
  SetLayout(Row({
      Group("計量校正 Drip calibration", Grid(12, table)),
      Group("次數 Repeats", Grid(10, repeats)),
      Col({Group("天平 Balance", Col({Cell(Label6[0]).Says({weight}), Cell(Label6[1]).Says({weight}),
                                      Cell(Label6[2]).Says({weight, "-----"}), Cell(Label6[3]).Says(steps),
                                      Cell(Label8[0]), Cell(Label8[1]), Cell(Label8[2]).Says({"8888.8"}),
                                      Cell(Label8[3]).Says({"888.88"})})),
           Group("位置 Position", Cell(Text1[0]).Chars(5)), Cells(Command1)}),
  }));
}
