// KELVG: where the coordinate window's controls stand. The page of forty places in two halves
// on the left with the page, kind and station choice above it; the selected place, its gripper
// and lift values, take or put, jog and the station's moves in the middle; the pick and put
// values, service places and turntable seats on the right (kelvb adds its points 377..381).
#include "platform/forms/layout.h"
#include "stockmachine/KELVG.h"
#include "stockmachine/stockbuild.h"

// Builds the window as nested rows, columns and grids of nodes and hands the finished tree to
// SetLayout. The numbers are control indexes, so each block must keep to the Text1 range of its
// data: 0 to 159 for the page, 160 for the code, 161 to 184 for the picks, 185 to 256 for the
// service places, 257 to 260 for the selected place, 261 to 292 for the seats and 293 to 306 for
// the extra points.
void KELVG::Layout() {
  using namespace forms::lay;
  // The second build gets eight page labels instead of six and has neither Command1[3] nor the
  // points 377 to 381.
  const bool second = stockbuild::Second();
  // Row r owns Text1[4r] to Text1[4r + 3], so half(0) covers boxes 0 to 79 and half(20) covers 80
  // to 159. The five headings must match the five cells of a row, or the grid shifts.
  auto half = [&](int first) {
    std::vector<Node> g = {Text("瓶位"), Text("X"), Text("Y"), Text("下降座標"), Text("--")};
    for (int r = first; r < first + 20; ++r) {
      g.push_back(Cell(Label2[r]).Chars(3).Says({"888"}));   // the page's place numbers
      for (int i = 0; i < 4; ++i) g.push_back(Cell(Text1[4 * r + i]).Chars(5));
    }
    return Grid(5, g);
  };
  std::vector<Node> choice = {Text("頁 Page")};
  for (int k = 0; k < (second ? 8 : 6); ++k) choice.push_back(Cell(Label3[k]).Chars(3).Says({"888"}));
  Node table = Group("瓶位座標 Bottle places",
                     Col({Row(choice),
                          Row({Text("種類"), Cell(Label1[10]), Cell(Label1[11]), Cell(Label1[12]), Text("站 Station"),
                               Cell(Label4[0]).Chars(2), Cell(Label4[1]).Chars(2)}),
                          Row({half(0), half(20)}),
                          Row({Text("密碼 Code"), Cell(Text1[160]).Chars(10), Cell(Command1[1])})}));

  std::vector<Node> steps = Each(Label6);
  std::vector<Node> moveRow = {Cell(Command1[2]), Cell(Command1[5]), Cell(Command1[6])};
  // Inserting at position 1 puts this button between Command1[2] and Command1[5].
  if (!second) moveRow.insert(moveRow.begin() + 1, Cell(Command1[3]));
  // X is shown by Label1[88] and Y by Label1[87], the reverse of index order. The two gaps fill
  // the button row up to the grid's four columns, which keeps Command2[1] under the third box.
  Node place = Group("位置 Selected place",
                     Col({Row({Text("X"), Cell(Label1[88]).Sample("888888"), Text("Y"), Cell(Label1[87]).Sample("888888")}),
                          Grid(4, Join({Each(Label1, 79, 82),
                                        {Cell(Text1[257]).Chars(5), Cell(Text1[258]).Chars(5), Cell(Text1[259]).Chars(5),
                                         Cell(Text1[260]).Chars(5)},
                                        {Cell(Command2[0]), Gap(0, 0), Cell(Command2[1]), Gap(0, 0)}})),
                          Row({Text("取 / 放"), Cell(Label1[83]).Chars(2), Cell(Label1[84]).Chars(2)}), Row(moveRow)}));
  Node jog = Group("移動 Jog", Col({Cells(Command3), Grid(4, steps).Uniform()}));

  std::vector<Node> picks = {Text(""), Text("抓"), Text("張"), Text("升"), Cell(Label1[30])};
  static const char* const kPicks[] = {"321 1 母液瓶", "322 1 計量位", "323 2 母液瓶", "324", "325 2 粉体瓶", "326"};
  for (int k = 0; k < 6; ++k) {
    picks.push_back(Text(kPicks[k]));
    for (int i = 0; i < 4; ++i) picks.push_back(Cell(Text1[161 + 4 * k + i]).Chars(5));
  }
  std::vector<Node> service = {Text(""), Text(""), Text("X"), Text("Y"), Text("抓"), Text("張"), Text("升"), Text("降")};
  // Eight nodes per place: two labels and six boxes. Place n = 2 takes Label1[69], Label1[57] and
  // Text1[197] to Text1[202].
  for (int n = 0; n < 12; ++n) {
    service.push_back(Cell(Label1[67 + n]).Chars(2));
    service.push_back(Cell(Label1[55 + n]).Sample("加水天平"));
    for (int i = 0; i < 6; ++i) service.push_back(Cell(Text1[185 + 6 * n + i]).Chars(5));
  }
  // k runs on through both turntables, so the second one starts at k = 8 with Text1[277] and
  // Text1[278].
  auto seats = [&](int first, const char* title) {
    std::vector<Node> g = {Text(""), Text("X"), Text("Y")};
    for (int k = first; k < first + 8; ++k) {
      g.push_back(Cell(Label5[k]).Chars(2));
      g.push_back(Cell(Text1[261 + 2 * k]).Chars(5));
      g.push_back(Cell(Text1[262 + 2 * k]).Chars(5));
    }
    return Group(title, Grid(3, g));
  };
  std::vector<Node> middle = {place, jog, Row({seats(0, "1 轉盤行車位座標"), seats(8, "2 轉盤行車座標")})};
  if (!second) {
    std::vector<Node> points = {Text(""), Text("X"), Text("Y"), Text("Z")};
    for (int k = 0; k < 4; ++k) {
      points.push_back(Cell(Label1[105 + k]).Chars(2));
      for (int i = 0; i < 3; ++i) points.push_back(Cell(Text1[293 + 3 * k + i]).Chars(5));
    }
    middle.push_back(Row({Group("377-380", Grid(4, points)),
                          Group("381", Row({Cell(Text1[305]).Chars(5), Cell(Text1[306]).Chars(5)}))}));
  }
  middle.push_back(Row({Cell(Command1[11]), Cell(Command1[0])}));
  Node right = Col({Group("取放 Pick and put", Grid(5, picks)), Group("服務位 Service places", Grid(8, service))});
  SetLayout(Row({table, Col(middle), right}));
}
