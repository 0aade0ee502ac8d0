// QZKELVA: where the manual panel's controls stand. The eighteen axes on the left, the axis
// names, homing of stations and turntables and the step values beside them; stirring, strong
// stirrers, valves, alarms, balances and the link on the right; the window buttons on top.
// kelv's machine has one strong stirrer and neither heater nor photo eyes: those controls are
// hidden there and left out of its layout.
#include "platform/forms/layout.h"
#include "stockmachine/PLC09B.h"
#include "stockmachine/QZKELVA.h"
#include "stockmachine/stockbuild.h"

void QZKELVA::Layout() {
  using namespace forms::lay;
  const bool second = stockbuild::Second();
  std::vector<Node> axes = {Text("軸 Axis"), Text("原點"), Text("號"), Text("位置 Entry"), Text("原點字"),
                            Text("目前位置"), Text("目標")};
  for (int k = 0; k <= 17; ++k) {
    axes.push_back(Cell(Label5[k]).Chars(2));
    axes.push_back(Cell(Command1[k]));
    axes.push_back(k <= 15 ? Cell(Label1[k]).Chars(2) : Text(""));
    axes.push_back(Cell(Text1[k]).Chars(6));
    axes.push_back(Cell(Label2[k]).Chars(1).Says({"0", "1", "2"}));
    axes.push_back(Cell(Label6[k]).Sample("-8888888"));
    axes.push_back(Cell(Label7[k]).Sample("-8888888"));
  }
  Node names = Group("軸名 Axis names (1-4 / 5-8, 9-12 / 13-16, 17, 18)", Grid(2, Each(Label3, 0, 9)));
  Node homing = Group("原點 Home (station 1, 2; turntable 1, 2)",
                      Row({Text("行車"), Cell(Command1[18]), Cell(Command1[19]), Text("轉盤"), Cell(Command1[20]),
                           Cell(Command1[21])}));
  Node steps = Group("步進 Step", Grid(6, Each(Label4)).Uniform());

  std::vector<Node> stirrers;
  for (int k = 16; k <= 23; ++k) stirrers.push_back(Cell(Label1[k]).Chars(3));
  for (int k = 18; k <= 25; ++k) stirrers.push_back(Cell(Label2[k]).Sample("OFF"));
  Node stirring = Group("攪拌 Stirring", Col({
                                            Row({Cell(Label3[10]), Cell(Label3[11]), Cell(Label3[12]), Cell(Label3[13]),
                                                 Cell(Label3[14])}),
                                            Row({Cell(Label3[15]), Cell(Text1[18]).Chars(3), Cell(Label3[16]),
                                                 Cell(Text1[19]).Chars(3)}),
                                            Grid(8, stirrers),
                                        }));
  std::vector<Node> strong = {Row({Cell(Label3[17]), Cell(Label3[18]), Cell(Label3[19]), Cell(Label3[20]),
                                   Cell(Text1[20]).Chars(3), Cell(Label3[21]), Cell(Text1[21]).Chars(3)})};
  if (!second) {
    strong.push_back(Row({Cell(Label3[47]), Cell(Label3[48]), Cell(Label3[49]), Cell(Label3[50]),
                          Cell(Text1[32]).Chars(3), Cell(Label3[51]), Cell(Text1[33]).Chars(3)}));
    strong.push_back(Row({Cell(Label3[52]), Cell(Label3[53]), Cell(Label3[54]), Cell(Label3[55]),
                          Cell(Text1[34]).Chars(3), Cell(Label3[56]), Cell(Text1[35]).Chars(3)}));
  }
  Node strongGroup = Group("強力攪拌 Strong stirring", Col(strong));

  std::vector<Node> valveCells = {Cell(Label3[22]), Cell(Label3[23]), Cell(Label3[24])};
  Node valves = Group("電磁閥 Valves", Col({
                                          Row(valveCells),
                                          Grid(5, Join({Each(Label3, 25, 33), {Cell(Label3[46])}})).Uniform(),
                                          Row({Cell(Label3[34]), Cell(Text1[31]).Chars(4), Cell(Label3[45])}),
                                          Row({Cell(Label3[35]), Cell(Text1[22]).Chars(4), Cell(Text1[23]).Chars(4),
                                               Cell(Text1[24]).Chars(4)}),
                                      }));
  Node alarms = Group("警鈴 Alarms", Col({
                                        Row({Cell(Label3[36]), Cell(Text1[25]).Chars(3), Cell(Text1[26]).Chars(3),
                                             Cell(Text1[27]).Chars(3)}),
                                        Row({Cell(Label3[37]), Cell(Text1[28]).Chars(3), Cell(Text1[29]).Chars(3),
                                             Cell(Text1[30]).Chars(3)}),
                                    }));
  // Live readings and the line's state are sized from their longest words: the port box shows
  // the controller's port, or in words that the line does not answer; those words wrap inside it.
  Node balances = Group("天平 Balances 1-4", Row({Cell(Label3[44]), Cell(Label3[40]).Says({"-88888.888"}),
                                                  Cell(Label3[41]).Says({"-88888.888"}), Cell(Label3[42]).Says({"-88888.888"}),
                                                  Cell(Label3[43]).Says({"-88888.888"})}));
  std::vector<std::string> line = PLC09B::LineStateSamples();
  line.push_back("88");
  Node link = Group("連線 Link", Row({Cell(Label3[38]), Cell(Label3[39]).Says(line).W(9000).Lines(2)}));
  std::vector<Node> sensors = {Cell(Label2[26]), Cell(Label2[27]), Cell(Label2[28])};
  if (second) {
    sensors.push_back(Cell(Label2[29]));
  } else {
    for (int k = 29; k <= 36; ++k) sensors.push_back(Cell(Label2[k]).Sample("機械手電眼"));
    sensors.push_back(Cell(Label3[57]).Sample("8888.8"));
    sensors.push_back(Cell(Label3[58]).Sample("8888.8"));
    sensors.push_back(Cell(Label3[59]).Chars(3));
  }
  Node sensorGroup = Group(second ? "杯眼 加水 Sensors" : "電眼 加熱 Sensors and heater", Grid(6, sensors));

  SetLayout(Col({
      Row({Cells(Command2), link}),
      Row({Group("軸 Axes", Grid(7, axes)), Col({names, homing, steps, balances}),
           Col({stirring, strongGroup, valves, alarms, sensorGroup})}),
  }));
}
