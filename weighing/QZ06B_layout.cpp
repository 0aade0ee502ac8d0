// QZ06B: where the main screen's controls stand.
#include "platform/forms/layout.h"
#include "weighing/GANTLA.h"
#include "weighing/QZ06B.h"
#include "weighing/gantltables.h"

using namespace gantl;  // the station's forms and their accessors

namespace {
// A job code of the length the queue list is laid out for (longer ones are cut there and shown
// whole in the label's tooltip), and a dye code of the master's full 12 characters.
constexpr std::string_view kListedJobCode = "LAB-0001-XX1";
constexpr std::string_view kWidestDyeCode = "RB-0019-XX-1";
}  // namespace

void QZ06B::Layout() {
  using namespace forms::lay;
  // Live readings, the cycle's state, counts, the lines' and bottles' values and the prompt
  // come and go: each is sized from its longest words, never from the words of the moment.
  // The recipe grid: line number, code, amount, unit, kind, bottle, stock %, grams, differences.
  std::vector<Node> recipe{Cell(Label1[0]), Cell(Label1[1]), Cell(Label1[2]), Cell(Label1[3]), Cell(Label1[4]),
                           Cell(Label1[5]), Cell(Label1[11]), Cell(Label1[7]), Cell(Label1[13]), Cell(Label1[9])};
  for (int n = 1; n <= 15; ++n) {
    const int i = n - 1;
    recipe.push_back(Cell(Label3[n]).Chars(2));
    recipe.push_back(Cell(Text1[5 + n]).Chars(12));
    recipe.push_back(Cell(Text1[20 + n]).Chars(7));
    recipe.push_back(Cell(Label2[i]).Sample("g/l"));
    recipe.push_back(Cell(Label4[i]).Chars(1).Says({"A", "D"}));
    recipe.push_back(Cell(Label5[i]).Chars(3).Says({"888"}));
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
    bottles.push_back(Cell(Label11[i]).Chars(12).Says({kWidestDyeCode}));
    bottles.push_back(Cell(Label12[i]).Sample("88.8888"));
    bottles.push_back(Cell(Label13[i]).Chars(1).Says({"%", "g"}));
    bottles.push_back(Cell(Label17[i]).Chars(1).Says({"A", "D"}));
  }
  // The prompt line: every prompt of the table and the words the screen gives it.
  std::vector<std::string> prompts(gantld::Prompts().begin(), gantld::Prompts().end());
  for (const char* w : {"設定檔 vesk10.80 無法讀取 Settings file unreadable", "軸不在原點, 請先歸零 Axes not at home: zero them first",
                        "配方輸入程式無法啟動 hollck.exe cannot be started", "-------------------"})
    prompts.emplace_back(w);
  // The counts of weighings within each deviation band.
  std::vector<Node> counts;
  for (int i = 7; i <= 13; ++i) counts.push_back(Cell(Label16[i]).Says({"888"}));
  std::vector<Node> queue;
  for (int i = 0; i <= 59; ++i) {
    queue.push_back(Cell(Label14[i]).Chars(4).Says({"8888"}));
    queue.push_back(Cell(Label18[i]).Chars(12).Says({kListedJobCode}));
  }
  SetLayout(Col({
      Row({
          Group("配方 Job", Grid(6, {Text("代號"), Cell(Text1[0]).Chars(14), Text("料"), Cell(Text1[1]).Chars(14), Text("杯"),
                                     Cell(Text1[2]).Chars(5), Text("浴比"), Cell(Text1[3]).Chars(7), Text("布重"),
                                     Cell(Text1[4]).Chars(7), Text("總液"), Cell(Text1[5]).Chars(7)})),
          Group("天平 Balance", Grid(4, {Cell(Label15[0]).Says({"放物重", "-"}), Cell(Label15[1]).Sample("8888.88"),
                                         Cell(Label15[2]).Says({"-8888.88"}), Cell(Label3[0]).Chars(3).Says({"888"}), Cell(Label15[4]),
                                         Cell(Label15[5]).Sample("-8888.88"), Cell(Label15[6]), Cell(Label15[7])})),
          Group("計量準確度 Accuracy", Grid(7, Join({Each(Label16, 0, 6), counts})).Uniform()),
      }),
      Row({
          Col({Group("配方 Recipe", Grid(10, recipe)),
               // The prompt and the line's state on a line each; the faults wrap over their lines.
               Group("提示 Prompt", Col({Row({Cell(Label15[3]).Says(prompts).W(7200), Cell(Label15[8])}),
                                       Cell(LineState).Says(GANTLA::LineStateSamples()).W(7200),
                                       Cell(FaultState).Says(FaultWordsAtTheirLongest()).W(7200).Lines(5)})),
               Group("操作 Operation", Grid(6, Each(Command1)))}),
          Col({Group("瓶位 Bottles", Grid(6, bottles)), Group("瓶位組 Layouts", Grid(6, Each(Label20)).Uniform())}),
          Col({Group("佇列 Queue", Grid(8, queue)),
               Group("頁 Pages", Grid(7, Each(Label19)).Uniform().Chars(4).Says({"8888"})),
               Row({Cell(Command2[0]).W(500), Cell(Command2[1]).W(500), Text("待加"), Cell(Label21[0]).Chars(4).Says({"8888"}),
                    Text("佇列"), Cell(Label21[1]).Chars(4).Says({"8888"}), Cell(Label21[2])})}),
      }),
  }));
}
