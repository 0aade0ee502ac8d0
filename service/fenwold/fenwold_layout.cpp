// Where the serial-port tester's controls stand. Every tester window leads with its line-settings
// panel (a row of choices per setting, the settings last applied beside the baud row); the
// command tester has its command and reply boxes below the panel and the table of stored
// commands beside them, the receive monitor its received lines, the send lines and the frame
// choices side by side and the character grid below, the receive log its log box.
#include "platform/forms/layout.h"
#include "service/fenwold/fenwold.h"

namespace fenwold {

forms::lay::Node TesterWindow::SettingsPanel(bool quietTime) {
  using namespace forms::lay;
  std::vector<Node> rows = {
      Row({Text("速率 Baud"), Cells(Label3).Chars(5), Gap(240, 0), Text("設定 Applied"),
           Cell(Label6[0]).Sample("38400,N,8,1")}),
      Row({Text("資料位元 Data bits"), Cells(Label1).Chars(2), Gap(240, 0), Text("同位 Parity"),
           Cells(Label2).Chars(2), Gap(240, 0), Text("埠 Port"), Cells(Label4).Chars(2)}),
  };
  if (quietTime) rows.push_back(Row({Text("靜止秒 Quiet s"), Cells(Label5).Chars(4)}));
  return Group("通訊設定 Line settings", Col(rows));
}

void mosk600::Layout() {
  using namespace forms::lay;
  Node command = Group("指令 Command",
                       Col({Cell(Text2).Chars(44).Lines(4),
                            Row({Cell(Command1[0]), Cell(Command1[1]), Gap(240, 0), Text("框架 Framing"),
                                 Cells(Label7).Chars(3)})}));
  Node reply = Group("回應 Reply", Col({Cell(Text1).Chars(44).Lines(4), Row({Cell(Command1[2])})}));
  std::vector<Node> rows = {Text("No"), Text("名稱 Name"), Text("指令 Command")};
  for (int r = 0; r < 20; ++r) {
    rows.push_back(Cell(Label8[r]).Chars(2));
    rows.push_back(Cell(Text3[r]).Chars(30));
    rows.push_back(Cell(Text4[r]).Chars(58));
  }
  Node presets = Group("預設指令 Stored commands",
                       Col({Grid(3, rows), Row({Text("頁 Page"), Grid(15, Each(Label9)).Chars(2).Uniform()}),
                            Row({Cell(Command1[4]), Cell(Command1[5])})}));
  // The table beside the boxes: below them its twenty rows would not fit the screen's height.
  SetLayout(Row({Col({SettingsPanel(true), command, reply, Row({Cell(Command1[3])})}), presets}));
}

void mosk600b::Layout() {
  using namespace forms::lay;
  Node received = Group("接收行 Received lines", Col(Each(Text1))).Chars(26);
  Node send = Group("發送行 Send lines", Col(Each(Text2))).Chars(26);
  Node frame = Group("行格式 Line format",
                     Col({Row({Text("行長 Length"), Grid(12, Each(Label7)).Chars(2).Uniform()}),
                          Row({Text("起始 Start"), Cells(Label10).Chars(2)})}));
  std::vector<Node> grid = {Text("字元 Char")};
  for (int i = 0; i < 24; ++i) grid.push_back(Cell(Label8[i]).Sample("255"));
  grid.push_back(Text("碼 Code"));
  for (int i = 0; i < 24; ++i) grid.push_back(Cell(Label9[i]).Sample("255"));
  Node read = Group("讀入字元 Characters read", Grid(25, grid));
  SetLayout(Col({Row({SettingsPanel(false), Cell(Command1[3])}), Row({received, send, frame}), read}));
}

void mosk600c::Layout() {
  using namespace forms::lay;
  SetLayout(Col({Row({SettingsPanel(true), Cell(Command1[3])}),
                 Group("接收記錄 Received text", Col({Cell(Text1).Chars(90).Lines(20), Row({Cell(Command1[0])})}))}));
}

void comppp::Layout() {
  using namespace forms::lay;
  SetLayout(Col({Group("測試視窗 Testers", Grid(2, {Cell(Label1[0]), Text("指令測試 Command tester"),
                                                   Cell(Label1[1]), Text("接收監視 Receive monitor"),
                                                   Cell(Label1[2]), Text("接收記錄 Receive log")})),
                 Row({Cell(Label1[3]).Chars(6)})}));
}

}  // namespace fenwold
