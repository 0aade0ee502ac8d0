// PP01: where the main screen's controls stand. Axes and their state on the left, the target,
// position and drip-time lists in the middle with the lines' words below them, trays, balances,
// relays and run state on the right, the screen and machine buttons along the bottom.
#include "common/controllerframe.h"
#include "console/PP01.h"
#include "console/consolefiles.h"
#include "console/longestwords.h"

namespace {

// The lines' words, longest of each kind: every line lost at once, a silent controller, or ports
// that cannot be opened, each with a card printer start that failed (its longest command line,
// nine cards). They wrap over the label's lines; longer lists of failed starts are cut inside it.
constexpr int kLineLabelWidth = 6600;
std::vector<std::string> LineLabelWords() {
  std::string card = consolefiles::CatalogueText(consolefiles::kCardFailedText);
  if (card.empty()) card = "card not printed";
  card += "  9000101000102000103000104000105000106000107000108000109  (tried again)";
  const std::string lost =
      controllerframe::LostLineText(10) + "; " + PP01::BalanceLostText(11) + "; " + PP01::BalanceLostText(12);
  return {lost + "; " + card, controllerframe::SilentLineText(10) + "; " + card,
          PP01::PortsNotOpenText(" COM10 COM11 COM12") + "; " + card};
}

}  // namespace

void PP01::Layout() {
  using namespace forms::lay;
  SetDefaultTitle("滴液配色系統 Drip dispensing");
  // Readings the cycle writes: axis registers (16 bits, a position the sum of two), balance
  // weights, counts. Each cell is as wide as the largest value its format can give.
  const std::vector<std::string> axisValue = {longestwords::kRegister, "----", "0"};
  const std::vector<std::string> weight = {longestwords::kWeight};
  const std::vector<std::string> count = {"88888"};
  // The axes: one column per axis A1 B1 A2 B2, one row per value.
  std::vector<Node> axes = {Text("")};
  for (int a = 0; a < 4; ++a) axes.push_back(Cell(Command1[a]));
  auto axisRow = [&](const char* heading, auto cell) {
    axes.push_back(Text(heading));
    for (int a = 0; a < 4; ++a) axes.push_back(cell(a));
  };
  axisRow("目標 Target", [&](int a) { return Cell(Text1[a]).Chars(6); });
  axisRow("取用 Take", [&](int a) { return Cell(Label1[a]).Chars(6); });
  static const char* const kAxisValues[] = {"位置 Position", "行程 Limit",  "距離 Distance",
                                            "速度 Speed",    "減速 Decel.", "起速 Start speed"};
  for (int k = 0; k < 6; ++k) axisRow(kAxisValues[k], [&](int a) { return Cell(Label3[6 * a + k]).Chars(6).Says(axisValue); });
  axisRow("已走 Travelled", [&](int a) { return Cell(Label2[a]).Chars(6).Says(axisValue); });
  axisRow("剩餘 Remaining", [&](int a) { return Cell(Label2[4 + a]).Chars(6).Says(axisValue); });
  std::vector<Node> lamps = {Text("")};
  static const char* const kLamps[] = {"上", "下", "原0", "原1", "原2", "移", "歸"};
  for (const char* l : kLamps) lamps.push_back(Text(l));
  static const char* const kAxisNames[] = {"A1", "B1", "A2", "B2"};
  for (int a = 0; a < 4; ++a) {
    lamps.push_back(Text(kAxisNames[a]));
    for (int k = 0; k < 7; ++k) lamps.push_back(Cell(Label21[7 * a + k]).W(20 * 15));
  }
  Node left = Col({
      Group("軸 Axes", Grid(5, axes)),
      Group("軸狀態 Axis lamps (up, down, origin 0-2, move, home)", Grid(8, lamps)),
      Row({Group("歸零軸 Homing axis", Cells(Label10).Chars(2)), Group("台車 Carriage", Cells(Label13).Chars(2))}),
      Group("軸目標 Axis targets", Grid(11, Each(Label8)).Uniform()),
  });

  Node middle = Col({
      Group("瓶位 Bottle positions", Col({
                                        Grid(14, Each(Label4, 0, 139)).Uniform().Chars(3),
                                        Row({Text("重試 Retries"), Cell(Label4[140]).Chars(4).Says(count), Text("位置 Position"),
                                             Cell(Text2[6]).Chars(4), Text("X"), Cell(Label7[8]).Chars(5).Says(axisValue), Text("Y"),
                                             Cell(Label7[9]).Chars(5).Says(axisValue)}),
                                    })),
      Group("滴液時間 Drip time (s)", Col({
                                          Grid(7, Each(Label15)).Uniform().Chars(4),
                                          Row({Text("台車1 Carriage 1"), Cell(Text3[0]).Chars(6), Text("台車2 Carriage 2"),
                                               Cell(Text3[1]).Chars(6)}),
                                      })),
      Group("線路 Lines", Cell(LineLabel).Says(LineLabelWords()).W(kLineLabelWidth).Lines(5)),
  });

  // The trays: number, lift state (three lamps), raise and lower buttons per tray.
  std::vector<Node> trays = {Text("托盤 Tray")};
  for (int t = 0; t < 7; ++t) trays.push_back(Cell(Label14[t]).Chars(2));
  static const char* const kLift[] = {"升 Up", "中 Mid", "降 Down"};
  for (int r = 0; r < 3; ++r) {
    trays.push_back(Text(kLift[r]));
    for (int t = 0; t < 7; ++t) trays.push_back(Cell(Label6[3 * t + r]).H(14 * 15));
  }
  trays.push_back(Text(""));
  for (int t = 0; t < 7; ++t) trays.push_back(Cell(Command4[t]));
  trays.push_back(Text(""));
  for (int t = 7; t < 14; ++t) trays.push_back(Cell(Command4[t]));
  std::vector<Node> balances = {Text(""), Text("天平1 Balance 1"), Text("天平2 Balance 2"),
                                Text("重量 Weight"), Cell(Label5[0]).Says(weight), Cell(Label5[1]).Says(weight),
                                Text("淨重 Net"),   Cell(Label5[2]).Says(weight), Cell(Label5[3]).Says(weight),
                                Text("杯 Cup"),     Cell(Label5[8]).Chars(2).Says({"0", "1"}), Cell(Label5[9]).Chars(2).Says({"0", "1"}),
                                Text("滴液 Drip"),  Cell(Label19[0]).Says({"888.88"}), Cell(Label19[1]).Says({"888.88"}),
                                Text("重開 Reopen"), Cell(Label18[0]).Chars(4).Says(count), Cell(Label18[1]).Chars(4).Says(count)};
  Node right = Col({
      Group("托盤 Trays", Col({Grid(8, trays), Cells(Command4, 14, 16)})),
      Group("天平 Balances", Col({Grid(3, balances), Cells(Label12).Sample("Drip dispensing 2")})),
      Group("繼電器與攪拌 Tray relays and stirring",
            Col({Row({Text("時間 Time"), Cell(Label11[0]).Chars(5).Says({"8888"})}), Grid(7, Each(Label11, 1, 7)).Uniform().Chars(2),
                 Cells(Label11, 8, 13).Chars(3)})),
      Group("運轉 Run", Col({Grid(4, {Cell(Label9[0]), Cell(Label9[1]), Text("D3150"), Cell(Label16).Chars(6).Says({longestwords::kRegister, "---"}),
                                      Text("控制器埠 Port"), Cell(Label7[5]).Chars(3).Says({"888"}), Text("警鈴 Alarm"), Cell(Text2[3]).Chars(4),
                                      Cell(Label7[0]).Chars(4), Cell(Label7[6]).Chars(4).Says({"888"}), Cell(Label7[7]).Chars(4).Says({"888"}),
                                      Cell(Label7[10]).Chars(4).Says(weight), Cell(Label7[11]).Chars(4).Says(weight)})})),
  });

  SetLayout(Col({
      Row({left, middle, right}),
      Group("畫面 Screens", Cells(Command3)),
      Group("機台 Machine", Cells(Command2)),
  }));
}
