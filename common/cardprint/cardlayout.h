// The card window's layout, shared by the card printer's window (common/cardprint) and the
// hub's label form of the same name: the record with its fifteen lines on the left, the
// month's record list beside it, the year, month and range choosers on the right, the card
// layout values and the search along the bottom. W is either window; both have the same
// controls.
#pragma once
#include <utility>
#include <vector>

#include "common/fieldwords.h"
#include "common/records/history.h"
#include "platform/forms/layout.h"

namespace cardprint {

// The description, with `extras` (groups of a window's own controls) below the choices in the
// right-hand column: the card preview covers the left of the window, and what a window adds
// must not lie over it.
template <class W>
forms::lay::Node CardWindowLayout(W& w, std::vector<forms::lay::Node> extras = {}) {
  using namespace forms::lay;
  using records::FullFieldWords;
  using H = records::DispenseHistoryRecord;
  // Every value shown changes with the record, the month and the clicks: each label is sized
  // from the longest words it can be given (a record's field at its full length, a number at
  // its format's width).
  // The record: captions beside their values (the job code, material and text, long fields,
  // each on a row of its own), then the lines under their headings.
  std::vector<Node> header;
  const size_t longFields[3] = {H::kCodeW, H::kMaterialW, H::kText20W};
  for (int k = 0; k < 3; ++k)
    header.push_back(Row({Cell(w.Label1[2 * k]).Chars(4), Cell(w.Label1[2 * k + 1]).Says(FullFieldWords(longFields[k]))}));
  const std::vector<std::string> shortFields[4] = {
      FullFieldWords(H::kLiquorRatioW), FullFieldWords(H::kGoodsWeightW), FullFieldWords(H::kTotalBathW), {}};
  std::vector<Node> numbers;
  for (int k = 6; k < 14; ++k) {
    Node c = Cell(w.Label1[k]).Chars(k % 2 ? 10 : 4);
    if (k % 2 && k < 12) c.Says(shortFields[(k - 6) / 2]);
    numbers.push_back(c);
  }
  header.push_back(Grid(4, numbers));
  std::vector<Node> stamp = {Cell(w.Label1[14]), Cell(w.Label1[15]).Says(FullFieldWords(4))};
  for (int i = 16; i <= 19; ++i) stamp.push_back(Cell(w.Label1[i]).Says(FullFieldWords(2)));
  std::vector<std::string> unit = FullFieldWords(3);   // a unit, or a difference in the weights view
  unit.push_back("888.88");
  std::vector<Node> lines;
  for (int i : {50, 20, 21, 22, 23, 26, 48}) lines.push_back(Cell(w.Label1[i]));
  for (int r = 0; r < 15; ++r) {
    lines.push_back(Cell(w.Label2[r]).Chars(2));
    lines.push_back(Cell(w.Label3[r]).Chars(10).Says(FullFieldWords(20)));
    lines.push_back(Cell(w.Label4[r]).Says({"8888.8888"}));
    lines.push_back(Cell(w.Label5[r]).Chars(3).Says(unit));
    lines.push_back(Cell(w.Label6[r]).Chars(2).Says({"W"}));
    lines.push_back(Cell(w.Label9[r]).Says({"8888.8888"}));
    lines.push_back(Cell(w.Label16[r]).Chars(3).Says({"888"}));
  }
  Node record = Group("配方 Record", Col({Col(header), Grid(6, stamp).Chars(5), Grid(7, lines)}));

  // The sixty list rows in three columns of twenty.
  std::vector<Node> list;
  for (int r = 0; r < 20; ++r)
    for (int third = 0; third < 3; ++third) {
      list.push_back(Cell(w.Label7[r + 20 * third]).Chars(4).Says({"88888"}));
      list.push_back(Cell(w.Label8[r + 20 * third]).Chars(11).Says(FullFieldWords(H::kCodeW)));
    }
  Node records = Group("本月記錄 Records of the month",
                       Col({Grid(6, list), Row({Cell(w.Label1[24]), Cell(w.Label1[25]).Chars(5).Says({"88888"}), Cell(w.Text1).Chars(5),
                                                           Cell(w.Command1[0]), Cell(w.Command1[1])})}));

  std::vector<Node> months;
  for (int m = 0; m < 12; ++m) {
    months.push_back(Cell(w.Label13[m]).Chars(2));
    months.push_back(Cell(w.Label14[m]).Chars(4).Says({"88888"}));
  }
  // The search with its forty hits stands beside the card layout values, below the rest.
  Node search = Group("搜尋 Search", Col({Row({Cell(w.Text3).Chars(12), Cell(w.Command1[2]), Cell(w.Picture1)}),
                                          Grid(8, Each(w.Label15)).Chars(5).Says({"88888"})}));
  Node choose = Col({
      Group("年 Year", Grid(5, Each(w.Label12)).Chars(4)),
      Group("月 Month (count)", Grid(8, months)),
      Group("快速範圍 Quick ranges", Grid(5, Each(w.Label11)).Chars(3)),
      Group("版面 Card layout", Cells(w.Label10).Chars(2)),
      Row({Cell(w.Command1[6]), Cell(w.Command1[7]), Cell(w.Command1[3]), Cell(w.Command1[5]), Cell(w.Command1[8]),
           Cell(w.Command1[4])}),
  });
  for (auto& e : extras) choose.children.push_back(std::move(e));

  // Card layout values: the header items (X, Y of the text and of its caption), the line items,
  // the record and old-recipe positions, the cup number and the print range.
  std::vector<Node> items = {Text("")};
  for (int k = 0; k < 7; ++k) items.push_back(Cell(w.Label1[27 + k]));
  items.push_back(Cell(w.Label1[36]));
  items.push_back(Cell(w.Label1[34]));
  for (int k = 0; k < 7; ++k) items.push_back(Cell(w.Text2[2 * k]).Chars(5));
  items.push_back(Cell(w.Text2[14]).Chars(5));
  items.push_back(Cell(w.Label1[35]));
  for (int k = 0; k < 7; ++k) items.push_back(Cell(w.Text2[2 * k + 1]).Chars(5));
  items.push_back(Cell(w.Text2[15]).Chars(5));
  items.push_back(Text("X"));
  for (int k = 0; k < 7; ++k) items.push_back(Cell(w.Text2[25 + 2 * k]).Chars(5));
  items.push_back(Cell(w.Label1[49]));
  items.push_back(Text("Y"));
  for (int k = 0; k < 7; ++k) items.push_back(Cell(w.Text2[26 + 2 * k]).Chars(5));
  items.push_back(Cell(w.Text2[45]).Chars(5));
  std::vector<Node> lineItems;
  for (int k = 0; k < 9; ++k) {
    lineItems.push_back(Cell(w.Label1[37 + k]));
    lineItems.push_back(Cell(w.Text2[16 + k]).Chars(5));
  }
  Node layoutValues = Group(
      "卡片版面 Card layout values",
      Row({Grid(9, items), Grid(6, lineItems),
           Grid(2, {Cell(w.Label1[46]).Says({"8888"}), Cell(w.Label1[47]), Cell(w.Text2[39]).Chars(5), Cell(w.Text2[41]).Chars(5),
                    Cell(w.Text2[40]).Chars(5), Cell(w.Text2[42]).Chars(5)}),
           Col({Text("範圍 Range"), Cell(w.Text2[43]).Chars(6), Cell(w.Text2[44]).Chars(6)})}));

  return Col({Row({record, records, choose}), Row({layoutValues, search})});
}

}  // namespace cardprint
