// AD2007E: where the job sheet's controls stand. The job (name, kind, total bath, goods weight,
// liquor ratio, volume) on top; the fifteen lines (code, amount, bottle, stock concentration,
// quantity, actual amount) below; the record number, water to add, the totals, technician, the
// seconds left and the close button at the bottom.
#include "platform/forms/layout.h"
#include "stockmachine/AD2007E.h"
#include "stockmachine/QZKELVB.h"

void AD2007E::Layout() {
  using namespace forms::lay;
  // The sheet shows one job record after another: each field is sized from its longest value
  // (the text fields at their full width, in Latin letters and in Chinese), never from the job
  // of the moment.
  const std::vector<std::string> widest = {
      std::string(QZKELVB::kWidestJobCode),  // job code, 30 characters
      "COTTON/POLYESTER 65/35 TWILL-X",      // material, 30 characters
      "8888.8",                              // total bath ("##0.0")
      "888.88",                              // goods weight ("#0.0#")
      "88888.88",                            // liquor ratio ("####0.0#")
      "88888",                               // volume ("####0")
  };
  std::vector<Node> head;
  for (int i = 0; i < 6; ++i) head.push_back(Cell(Label2[i]).Sample("浴比 Ratio"));
  for (int i = 0; i < 6; ++i) {
    Node value = Cell(Label3[i]).Chars(i < 2 ? 12 : 7).Says({widest[static_cast<size_t>(i)]});
    if (i == 1) value.Says({"棉聚酯混紡斜紋布染色試樣第一號"});   // 15 Chinese characters fill its 30 bytes
    head.push_back(value);
  }
  std::vector<Node> lines = {Text("No"),          Text("代碼 Code"),   Text("量 Amount"), Text("瓶 Bottle"),
                             Text("濃度 Conc."), Text("計量 Quantity"), Text("實際 Actual")};
  for (int k = 0; k < 15; ++k) {
    lines.push_back(Cell(Label4[k]).Chars(2));
    lines.push_back(Cell(Label5[k]).Chars(12).Says({"REACTIVE-RED-195-150"}));   // 20 characters
    lines.push_back(Cell(Label6[k]).Sample("88.8888"));
    lines.push_back(Cell(Label7[k]).Chars(3).Says({"888"}));
    lines.push_back(Cell(Label8[k]).Sample("88.8888"));
    lines.push_back(Cell(Label9[k]).Sample("888.88"));
    lines.push_back(Cell(Label1[k]).Sample("88.8888"));
  }
  Node bottom = Row({Group("記錄 Record", Cell(Label2[6]).Chars(5).Says({"8888"})),
                     Group("加水 Water", Row({Cell(Label2[7]), Cell(Label2[8]).Sample("-8888.88")})),
                     Group("合計 Totals", Row({Cell(Label2[9]).Chars(7).Says({"8888.88"}), Cell(Label2[10]).Sample("8888.88")})),
                     // The technician's 20 characters, or ten Chinese ones; the seconds left.
                     Group("技術員 Technician", Cell(Label2[12]).Chars(10).Says({"TECHNICIAN-NAME-0001", "技術員王大明染色試驗"})),
                     Cell(Label2[11]).Chars(2).Says({"9"}), Cell(Command1)});
  SetLayout(Col({Group("工作 Job", Grid(6, head)), Group("配方 Lines", Grid(7, lines)), bottom}));
}
