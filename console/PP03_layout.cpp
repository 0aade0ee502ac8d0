// PP03: where the dispensing screen's controls stand. The trays with their four cup slots and
// the run buttons on the left; one panel per balance (job header, component lines, weights,
// timings, fill bar); the queue list, the demand grid and the accuracy counts below.
#include "common/controllerframe.h"
#include "console/PP01.h"
#include "console/PP03.h"
#include "console/longestwords.h"

void PP03::Layout() {
  using namespace forms::lay;
  SetDefaultTitle("計量 Dispensing");
  // Job codes and materials are shown in cells of a few characters (the trays, the queue, the
  // balance headers); a longer code is cut inside its cell and shown whole in its tooltip.
  // Readings and counts take the largest value their mask gives on this screen.
  constexpr const char* kTrayJob = "LAB-0001";
  constexpr const char* kQueueJob = "LAB-000001";
  // The lists and the component lines are dark panels: their texts (white, light grey, light
  // red, light cyan) are written for a black ground.
  auto dark = [](auto& labels) {
    for (int i : labels.Indexes()) labels[i].SetBackColor(0);
  };
  for (auto* a : {&Label6, &Label10, &Label25, &Label21, &Label4, &Label20, &Label11, &Label12, &Label13, &Label14,
                  &Label15, &Label16, &Label24, &Label27, &Label28, &Label8, &Label9})
    dark(*a);

  // Trays: number, four cup slots (record box and job code), state, fill button.
  std::vector<Node> trays = {Text("托盤 Tray")};
  for (int c = 1; c <= 4; ++c) {
    trays.push_back(Text("杯" + std::to_string(c)));
    trays.push_back(Text("單號 Job"));
  }
  trays.push_back(Text("狀態 State"));
  trays.push_back(Text("填 Fill"));
  for (int t = 0; t < 7; ++t) {
    trays.push_back(Cell(Label24[t]).Chars(2));
    for (int c = 0; c < 4; ++c) {
      trays.push_back(Cell(Text1[4 * t + c]).Chars(3));
      trays.push_back(Cell(Label29[4 * t + c]).Chars(8).Says({kTrayJob}));
    }
    trays.push_back(Cell(Label28[t]).Says({"OFF", "ON", "OK", "GO", "???"}));
    trays.push_back(Cell(Label27[t]).Chars(2));
  }
  // The run's faults beside the tray clearing: kept recordings of a tray, a job not finished,
  // a card printer start failed.
  const std::string faults = "history not written, kept: H00016-1, H00017-1 (written\n"
                             "again when the disk has room); card not printed  0000001000002";
  Node trayGroup = Group("托盤與杯位 Trays and cups",
                         Col({Grid(11, trays), Row({Text("清除托盤 Clear tray"), Cell(Label27[7]).Chars(6),
                                                    Cell(FaultLabel).Says({faults})})}));

  Node runGroup = Group(
      "運轉 Run", Col({
                      Cells(Command3).Chars(3),
                      Row({Cell(Label5[0]).Chars(5), Cell(Label5[2]).Chars(5), Cell(Label7[2]).Chars(5),
                           Cell(Label7[3]).Chars(5), Cell(Label5[1]).Chars(5), Cell(Label5[3]).Chars(5).Says({"8888"}),
                           Cell(Label5[4]).Chars(5).Says({"8888"}), Cell(Label5[5]).Chars(4), Cell(Label5[7]).Chars(4)}),
                      Row({Text("密碼 Password"), Cell(Text2[0]).Chars(6), Cell(Text2[1]).Chars(6), Text("標記 Mark"),
                           Cell(Label7[6]).Chars(4), Cell(Label7[8]).Chars(4), Cell(Label5[6]).Chars(4),
                           Text("範圍 Range"), Cell(Text2[2]).Chars(4), Cell(Text2[3]).Chars(4)}),
                      Row({Text("瓶位表 Bottle map"), Cell(Label2[15]).Chars(3).Says({"0", "1"}),
                           Cell(Label2[0]).Chars(3).Says({"888"}), Text("染料係數 Dye factor"),
                           Cell(Label23[1]).Says({"888.888"}), Text("助劑係數 Aux. factor"), Cell(Label23[3]).Says({"888.888"})}),
                  }));

  // One balance: header captions over their values, the fifteen component lines, the weight and
  // timing fields, the cup markers and the fill bar.
  auto balance = [&](int b) {
    const int h = b == 0 ? 0 : 7;      // header items
    const int row0 = b == 0 ? 0 : 15;  // component lines
    const int f = b == 0 ? 0 : 6;      // dose fields
    std::vector<Node> header;
    for (int i = 0; i < 7; ++i) header.push_back(Cell(Label17[h + i]).Chars(3));
    // Job code, material, bath, liquor ratio, goods, volume, water.
    header.push_back(Cell(Label18[h]).Says({kTrayJob}));
    header.push_back(Cell(Label18[h + 1]).Says({"COTTON", "棉滌混紡"}));
    header.push_back(Cell(Label18[h + 2]).Says({"8888.8"}));
    header.push_back(Cell(Label18[h + 3]).Says({"888.8"}));
    header.push_back(Cell(Label18[h + 4]).Says({"888.88"}));
    header.push_back(Cell(Label18[h + 5]).Says({"8888"}));
    header.push_back(Cell(Label18[h + 6]).Says({"8888.88"}));
    std::vector<Node> lines = {Text("#"), Text("瓶 Pos."), Text("前 Before"), Text("滴 Drips"), Text("差 Dev."),
                               Text("閥 Valve")};
    for (int r = row0; r < row0 + 15; ++r) {
      // Line number or, in the accuracy view, bottle; dye code or position; amount or weight
      // before; bottle or drips; target or deviation; what is left (g or %) or valve time.
      lines.push_back(Cell(Label11[r]).Chars(2).Says({"888"}));
      lines.push_back(Cell(Label12[r]).Says({"LR-101-XX", "8888.88"}));
      lines.push_back(Cell(Label13[r]).Says({"8888.88", "88.8888"}));
      lines.push_back(Cell(Label14[r]).Chars(3).Says({"888"}));
      lines.push_back(Cell(Label15[r]).Says({"-88.88", "888.88"}));
      lines.push_back(Cell(Label16[r]).Says({"888.88", "88.8%"}));
    }
    std::vector<Node> weights;
    for (int i = 0; i < 7; ++i) weights.push_back(Cell(Label19[h + i]).Says({"-888.88", "-----"}));
    std::vector<Node> doses;
    for (int i = 0; i < 6; ++i) doses.push_back(Cell(Label32[f + i]).Says({"888.88"}));
    std::vector<Node> cups;
    for (int i = 0; i < 4; ++i) cups.push_back(Cell(Label22[4 * b + i]).Chars(2));
    cups.push_back(Text("杯數 Cups"));
    cups.push_back(Cell(Label30[b]).Chars(2).Says({"4"}));
    cups.push_back(Text("軸 Axis"));
    cups.push_back(Cell(Label3[2 * b]).Chars(2));
    cups.push_back(Cell(Label3[2 * b + 1]).Chars(2));
    cups.push_back(Text("瓶 Bottle"));
    cups.push_back(Cell(Label2[1 + b]).Chars(4).Says({"888"}));
    Node panel = Col({
        Grid(7, header),
        Row({Col({Grid(6, lines),
        Row({Text("重量 Weights")}),
        Grid(7, weights),
        Row({Text("劑量 Dose, time (s)"), Cell(Label32[12 + b]).Says({"888.8"}), Cell(Label32[14 + b]).Says({"888"})}),
        Grid(6, doses),
        Row(cups)}), Cell(Picture1[b]).W(615).H(6415)}),
        Row({Text("訊息 Message"), Cell(Label17[14 + b]).Says({"台車移動中 Carriage moving..."}).W(4000)}),
        Row({Text("剩餘水 Water left"), Cell(Label18[14 + b]).Says({"8888.88"})}),
    });
    return Group(b == 0 ? "天平1 Balance 1" : "天平2 Balance 2", panel);
  };

  // Queue list: two halves of twelve rows.
  std::vector<Node> queue;
  for (int half = 0; half < 2; ++half) {
    queue.push_back(Text("號"));
    queue.push_back(Text("單號 Job"));
    queue.push_back(Text("類"));
    queue.push_back(Text("材質"));
    queue.push_back(Text("物重"));
    queue.push_back(Text("誤差%"));
  }
  for (int r = 0; r < 12; ++r)
    for (int half = 0; half < 2; ++half) {
      int i = r + 12 * half;
      queue.push_back(Cell(Label6[i]).Chars(4).Says({"288"}));
      queue.push_back(Cell(Label10[i]).Chars(10).Says({kQueueJob}));
      queue.push_back(Cell(Label25[i]).Chars(2).Says({"5"}));
      queue.push_back(Cell(Label21[i]).Chars(6).Says({"COTTON", "棉滌混紡"}));
      queue.push_back(Cell(Label4[i]).Says({"888.88"}));
      queue.push_back(Cell(Label20[i]).Says({"88.88", "-"}));
    }
  Node queueGroup = Group("佇列 Queue", Col({Cells(Label1).Chars(2), Grid(12, queue)}));

  std::vector<Node> demand;
  for (int j = 0; j < 25; ++j) {
    demand.push_back(Cell(Label8[j]).Chars(3).Says({"888"}));
    demand.push_back(Cell(Label9[j]).Says({"8888.8", "88.88"}));
  }
  Node demandGroup = Group("需求 Demand (bottle, amount)", Col({Cells(Label31).Chars(2), Grid(14, demand)}));
  Node accuracyGroup = Group("精度 Accuracy",
                             Col({Grid(8, Each(Label26, 0, 14)).Chars(5), Row({Text("帶 Bands")}),
                                  Grid(4, Each(Label26, 15, 18)).Chars(5), Grid(4, Each(Label26, 20, 23)).Chars(5).Says({"88888"}),
                                  Row({Text("平均 Avg."), Cell(Label26[19]).Chars(5).Says({"88.8"}), Text("最多 Most"),
                                       Cell(Label26[24]).Chars(5).Says({"88"})})}));

  // The lines' words under the run buttons, where the operator looks during a run: the longest
  // is every line lost at once. The status lines keep their samples' size: words they hold when
  // the window is arranged (its first showing, after a box of the load closed) wrap inside them
  // and do not move the layout.
  const std::string lostLines = controllerframe::LostLineText(10) + ";\n" + PP01::BalanceLostText(11) + "; " +
                                PP01::BalanceLostText(12);
  SetLayout(Row({
      Col({trayGroup, runGroup, Cell(LineLabel).Says({lostLines, controllerframe::SilentLineText(10),
                                                                 PP01::PortsNotOpenText(" COM10 COM11 COM12")}), queueGroup}),
      Col({Row({balance(0), balance(1)}), Row({demandGroup, accuracyGroup})}),
  }));
}
