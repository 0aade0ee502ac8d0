// QZ06B: where the main screen's controls stand.
#include "platform/forms/layout.h"
#include "weighing/GANTLA.h"
#include "weighing/QZ06B.h"

using namespace gantl;  // the station's forms and their accessors

namespace {
// A cell that holds every text of the controller line's state whole.
forms::lay::Node LineCell(forms::lay::Node cell) {
  for (const std::string& t : GANTLA::LineStateSamples()) cell.Sample(t);
  return cell;
}
}  // namespace

void QZ06B::Layout() {
  using namespace forms::lay;
  // The recipe grid: line number, code, amount, unit, kind, bottle, stock %, grams, differences.
  std::vector<Node> recipe{Cell(Label1[0]), Cell(Label1[1]), Cell(Label1[2]), Cell(Label1[3]), Cell(Label1[4]),
                           Cell(Label1[5]), Cell(Label1[11]), Cell(Label1[7]), Cell(Label1[13]), Cell(Label1[9])};
  for (int n = 1; n <= 15; ++n) {
    const int i = n - 1;
    recipe.push_back(Cell(Label3[n]).Chars(2));
    recipe.push_back(Cell(Text1[5 + n]).Chars(12));
    recipe.push_back(Cell(Text1[20 + n]).Chars(7));
    recipe.push_back(Cell(Label2[i]).Sample("g/l"));
    recipe.push_back(Cell(Label4[i]).Chars(1));
    recipe.push_back(Cell(Label5[i]).Chars(3));
    recipe.push_back(Cell(Label6[i]).Sample("88.8888"));
    recipe.push_back(Cell(Label7[i]).Sample("8888.88"));
    recipe.push_back(Cell(Label8[i]).Sample("-888.88"));
    recipe.push_back(Cell(Label9[i]).Sample("-888.8"));
  }
  // The bottles at the station's positions.
  std::vector<Node> bottles{Cell(Label10[0]), Cell(Label1[16]), Cell(Label1[12]), Cell(Label1[17]), Cell(Label1[14]),
                            Cell(Label1[15])};
  for (int k = 1; k <= 15; ++k) {
    const int i = k - 1;
    bottles.push_back(Cell(Label10[k]).Chars(2));
    bottles.push_back(Cell(Text1[35 + k]).Chars(3));
    bottles.push_back(Cell(Label11[i]).Chars(12));
    bottles.push_back(Cell(Label12[i]).Sample("88.8888"));
    bottles.push_back(Cell(Label13[i]).Chars(1));
    bottles.push_back(Cell(Label17[i]).Chars(1));
  }
  std::vector<Node> queue;
  for (int i = 0; i <= 59; ++i) {
    queue.push_back(Cell(Label14[i]).Chars(4));
    queue.push_back(Cell(Label18[i]).Chars(12));
  }
  SetLayout(Col({
      Row({
          Group("配方 Job", Grid(6, {Text("代號"), Cell(Text1[0]).Chars(14), Text("料"), Cell(Text1[1]).Chars(14), Text("杯"),
                                     Cell(Text1[2]).Chars(5), Text("浴比"), Cell(Text1[3]).Chars(7), Text("布重"),
                                     Cell(Text1[4]).Chars(7), Text("總液"), Cell(Text1[5]).Chars(7)})),
          Group("天平 Balance", Grid(4, {Cell(Label15[0]), Cell(Label15[1]).Sample("8888.88"), Cell(Label15[2]).Sample("-8888.88"),
                                         Cell(Label3[0]).Chars(3), Cell(Label15[4]), Cell(Label15[5]).Sample("-8888.88"),
                                         Cell(Label15[6]), Cell(Label15[7])})),
          Group("計量準確度 Accuracy", Grid(7, Each(Label16)).Uniform()),
      }),
      Row({
          Col({Group("配方 Recipe", Grid(10, recipe)),
               Group("提示 Prompt", Col({Row({Cell(Label15[3]).Sample(" 杯號錯誤 ??? 天平台車歸零中   請稍候 !").W(6500), Cell(Label15[8])}),
                                       LineCell(Cell(LineState)), Cell(FaultState).W(6500)})),
               Group("操作 Operation", Grid(6, Each(Command1)))}),
          Col({Group("瓶位 Bottles", Grid(6, bottles)), Group("瓶位組 Layouts", Grid(6, Each(Label20)).Uniform())}),
          Col({Group("佇列 Queue", Grid(8, queue)),
               Group("頁 Pages", Grid(7, Each(Label19)).Uniform().Chars(4)),
               Row({Cell(Command2[0]).W(500), Cell(Command2[1]).W(500), Text("待加"), Cell(Label21[0]).Chars(4), Text("佇列"),
                    Cell(Label21[1]).Chars(4), Cell(Label21[2])})}),
      }),
  }));
}
