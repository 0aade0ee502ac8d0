// QZKELVD: where the transfer log window's controls stand. The days with their record counts on
// top; the 35 record numbers of the list beside the values of the selected record (values 1..20,
// groups A, B, C); the paging buttons and "end" below.
#include "common/fieldwords.h"
#include "platform/forms/layout.h"
#include "stockmachine/AD2007E.h"

void QZKELVD::Layout() {
  using namespace forms::lay;
  std::vector<Node> days;
  for (int d = 0; d <= 30; ++d) {
    days.push_back(Cell(Label5[d]).Chars(2));
    days.push_back(Cell(Label6[d]).Chars(6).Says({"888888"}));   // the day's record count
  }
  Node list = Group("記錄 Records", Grid(5, Each(Label3)).Sample("-88888").Uniform());
  std::vector<Node> values;
  for (int k = 1; k <= 8; ++k) values.push_back(Text(std::to_string(k)));
  // The record's values are 16-bit numbers.
  const std::vector<std::string> value = {std::string(records::kWidestWord)};
  for (int i = 0; i < 16; ++i) values.push_back(Cell(Label2[i]).Chars(3).Says(value));
  std::vector<Node> groups = {Text("")};
  for (int k = 1; k <= 5; ++k) groups.push_back(Text(std::to_string(k)));
  const char* const names[] = {"A", "B", "C"};
  for (int g = 0; g < 3; ++g) {
    groups.push_back(Text(names[g]));
    for (int i = 0; i < 5; ++i) groups.push_back(Cell(Label1[47 + 5 * g + i]).Chars(3).Says(value));
  }
  Node record = Group("選擇記錄 Selected record",
                      Col({Grid(8, values), Grid(4, Join({{Text("17"), Text("18"), Text("19"), Text("20")}, Each(Label2, 16, 19)})).Chars(3).Says(value),
                           Grid(6, groups)}));
  Node paging = Group("翻頁 Pages", Col({Row(Each(Command1, 1, 4)), Row(Each(Command1, 5, 8)), Cell(Command1[9])}));
  SetLayout(Col({Group("日 Days", Grid(16, days)), Row({list, record}), Row({paging, Cell(Command1[0])})}));
}
