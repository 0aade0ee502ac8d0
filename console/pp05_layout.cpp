// The carriage calibration screen's layout: the axis choice across the top; the twelve points
// (number, distance, error up, error down) under their headings; beside them the chosen
// axis's motion parameters, the run step and the buttons.
#include "console/longestwords.h"
#include "console/pp05.h"
#include "platform/forms/layout.h"

void pp05::Layout() {
  using namespace forms::lay;
  SetDefaultTitle("台車校正 Carriage calibration");
  std::vector<Node> points = {Text("點 Point"), Text("距離 Distance"), Text("上行誤差 Error up"), Text("下行誤差 Error down")};
  for (int k = 0; k <= 11; ++k) {
    points.push_back(Cell(Label1[k]).Chars(2));
    points.push_back(Cell(Text1[k]).Chars(6));
    // Errors up and down: what was measured (16 bits) or the stored correction.
    points.push_back(Cell(Label2[k]).Chars(4).Says({longestwords::kRegister}));
    points.push_back(Cell(Label3[k]).Chars(4).Says({longestwords::kRegister}));
  }
  std::vector<Node> parameters;
  for (int i = 0; i <= 5; ++i) {
    parameters.push_back(Cell(Label4[i]));
    parameters.push_back(Cell(Label5[i]).Chars(5).Says({longestwords::kRegister}));
  }
  SetLayout(Col({
      Group("軸 Axis", Row(Each(Label6)).Chars(2).Uniform()),
      Row({Group("校正點 Calibration points", Grid(4, points)),
           Col({Group("軸參數 Axis parameters", Grid(2, parameters)), Group("步驟 Run step", Cell(Label7).Chars(2).Says({"5"})),
                Grid(2, {Cell(Command1[2]), Cell(Command1[1]), Cell(Command1[3]), Cell(Command1[0])})})}),
  }));
}
