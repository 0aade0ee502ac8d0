// The stock-solution screen's layout: the buttons across the top; the bottle grid (seven
// columns of twenty, numbered down each column) with its pages and data sets; the entries of
// the preparation, the dye's four stock bottles, the weighing and the result; the water pipes,
// the machine state, the password and the stations; the recent preparations and the fill
// gauge; the status line at the foot.
#include "console/pp10.h"
#include "platform/forms/layout.h"

void pp10::Layout() {
  using namespace forms::lay;
  // Labels of the design without a role of their own.
  for (int i : {7, 8, 26, 27, 28}) Label1[i].SetVisible(false);
  std::vector<Node> bottles;
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 7; ++c) bottles.push_back(Cell(Label2[20 * c + r]).Chars(4).Says({"1680"}));
  constexpr const char* kWeight = "99999.99";
  Node preparation = Group("配製 Preparation",
                           Grid(3, {Cell(Label1[11]), Cell(Text2[0]).Chars(6), Gap(0, 0),
                                    Cell(Label1[12]), Cell(Text2[1]).Chars(6), Cell(Label1[9]).Sample("1000.0 g/l"),
                                    Cell(Label1[13]), Cell(Text2[2]).Chars(6), Cell(Label1[10]).Sample("1000.0 g/l"),
                                    Cell(Label1[15]), Cell(Text2[3]).Chars(6), Gap(0, 0),
                                    Cell(Label1[16]), Cell(Text2[4]).Chars(6), Gap(0, 0),
                                    Cell(Label1[2]), Cell(Text2[5]).Chars(12), Cell(Label8[0]).Sample("999.99")}));
  Node stock = Group("染料的母液瓶 The dye's stock bottles",
                     Grid(4, Join({Each(Label3, 0, 3), Each(Label1, 3, 6)})).Says({"888.8888"}));
  Node weighing = Group("稱量 Weighing",
                        Grid(2, {Cell(Label1[14]), Cell(Label1[24]).Sample(kWeight),
                                 Text("手動粉重 Powder by hand (g)"), Cell(Text2[7]).Chars(8),
                                 Text("總重 Total solution (g)"), Cell(Label4[0]).Sample(kWeight),
                                 Text("剩餘 Still to add (g)"), Cell(Label4[1]).Sample(kWeight),
                                 Text("天平 1 毛重 Balance 1 gross (g)"), Cell(Label4[2]).Sample(kWeight),
                                 Text("皮重 Tare (g)"), Cell(Label4[3]).Sample(kWeight),
                                 Text("讀數秒 Seconds since reading"), Cell(Label4[4]).Chars(6).Says({"8888.8"}),
                                 Cell(Label6[3]), Cell(Label6[4]).Sample(kWeight)}));
  Node result = Group("結果 Result", Grid(2, {Cell(Label1[18]), Cell(Label1[0]).Says({"888.8888", "-888.8888"}),
                                               Cell(Label1[19]), Cell(Label1[1]).Says({"888.8888", "-888.8888"}),
                                               Text("配製時間 Prepared"), Cell(Label1[29]).Sample("2024/12/31 23:59")}));
  std::vector<Node> stations;
  for (int i : kStationLabels) stations.push_back(Cell(Label1[i]));
  std::vector<Node> recent = {Text("瓶號"), Text("分"), Text("秒"), Text("粉")};
  for (int i = 0; i <= 22; ++i) {
    recent.push_back(Cell(Label9[i]).Chars(4).Says({"1680"}));
    recent.push_back(Cell(Label10[i]).Chars(4).Says({"8888"}));
    recent.push_back(Cell(Label11[i]).Chars(2).Says({"59"}));
    recent.push_back(Cell(Label12[i]).Chars(1).Says({"0", "1"}));
  }
  SetLayout(Col({
      Row(Each(Command1)),
      Row({Col({Group("母液瓶 Stock bottles", Grid(7, bottles)), Group("頁 Pages", Grid(6, Each(Label7)).Chars(4)),
                Group("資料集 Data set", Cells(Label13).Chars(2))}),
           Col({preparation, stock, weighing, result}),
           Col({Group("水管 Water pipes", Col({Cell(Label6[0]), Cell(Label6[1]), Cell(Label6[2]), Cell(Label6[5]).Chars(3)})),
                Group("機器 Machine", Col(Each(Label5))), Group("密碼 Password", Cell(Text2[6]).Chars(10)),
                Group("站 Stations", Grid(2, stations))}),
           Group("最近配製 Recent", Grid(4, recent)), Group("液位 Fill", Cell(Picture1).W(735).H(7375))}),
      Cell(Label4[5]).Says(StatusLineWords()).W(12000),
  }));
}
