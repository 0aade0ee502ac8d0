// LISPQ: where the sheet screen's controls stand.
//
// The sheet (notes column, line grid, batch row, header blocks) and the panel below it (field
// attributes, layout numbers, the sheet's number and Save, the print range, the clock, the month
// archive) keep their fixed places. The rows of the sheet stand 240 and 360 twips apart, closer
// than their boxes must be high for the text they hold, so the upper part is stretched by 9/8 and
// the panel moved down to match, with room above its blocks for their frames' titles. The
// buttons of the preview, the designer, the sheet and the name lists and the archive's search
// switches follow as titled groups: the designer's beside the clock, the others in a row under
// the month list.
#include "platform/forms/layout.h"
#include "printing/sindl/LISPQ.h"

namespace {

// Upper part (the sheet) and lower part (the panel below it).
constexpr int Sheet(int top) { return top * 9 / 8; }
constexpr int kLowerShift = 1320;
constexpr int Panel(int top) { return top + kLowerShift; }

}  // namespace

void LISPQ::Layout() {
  // The sheet: line grid, batch row, header blocks, notes.
  const int colLeft[7] = {5640, 7200, 10320, 11520, 12120, 12840, 14160};
  const int colWidth[7] = {1560, 3120, 1200, 600, 720, 1320, 600};
  for (int c = 0; c < 7; ++c) {
    Text1[105 + c].Move(colLeft[c], Sheet(360), colWidth[c], 270);
    for (int n = 0; n < 15; ++n) Text1[15 * c + n].Move(colLeft[c], Sheet(720 + 240 * n), colWidth[c], 270);
  }
  for (int n = 0; n < 15; ++n) {
    Label1[n].Move(5160, Sheet(720 + 240 * n), 420, 240);
    Label1[n].SetCaption(std::to_string(n + 1));
  }
  const int batchLeft[9] = {5160, 6480, 7560, 8640, 9840, 11040, 11880, 12600, 13320};
  const int batchWidth[9] = {1320, 1080, 1080, 1200, 1200, 840, 720, 720, 840};
  for (int k = 0; k < 9; ++k) {
    Text1[112 + k].Move(batchLeft[k], Sheet(4440), batchWidth[k], 270);
    Text1[139 + k].Move(batchLeft[k], Sheet(4680), batchWidth[k], 270);
  }
  for (int k = 0; k < 9; ++k) {
    Text1[121 + k].Move(5160, Sheet(5160 + 360 * k), 1695, 375);
    Text1[148 + k].Move(6960, Sheet(5160 + 360 * k), 3255, 375);
    Text1[130 + k].Move(10320, Sheet(5160 + 360 * k), 1695, 375);
    Text1[157 + k].Move(12120, Sheet(5160 + 360 * k), 2655, 375);
  }
  for (int k = 0; k < 35; ++k) {
    Text1[166 + k].Move(480, Sheet(360 + 240 * k), 1560, 270);
    Text1[201 + k].Move(2040, Sheet(360 + 240 * k), 3000, 270);
  }
  for (int i = 0; i <= 235; ++i) Text1[i].SetFontSize(i >= 121 && i <= 165 && !(i >= 139 && i <= 147) ? 12 : 9);

  // Attribute boxes and the current field.
  const int attrLeft[5] = {480, 1680, 2880, 3600, 4320};
  const char* const attrCaps[5] = {"X", "Y", "Color", "S", "Tab"};
  for (int k = 0; k < 5; ++k) {
    Label1[15 + k].Move(attrLeft[k], Panel(8880), k < 2 ? 1140 : 660, 240);
    Label1[15 + k].SetCaption(attrCaps[k]);
    Text1[236 + k].Move(attrLeft[k], Panel(9120), k < 2 ? 1140 : 660, 375);
    Text1[236 + k].SetFontSize(12);
  }
  Label1[20].Move(480, Panel(9600), 780, 300);
  Label1[21].Move(1320, Panel(9600), 3600, 300);

  // Layout numbers and GET / PUT.
  for (int k = 0; k < 18; ++k) {
    Label2[k].Move(5160 + 360 * (k % 6), Panel(8520 + 240 * (k / 6)), 330, 240);
    Label2[k].SetCaption(std::to_string(k + 1));
  }
  Label7[0].Move(5160, Panel(9240), 960, 240);
  Label7[0].SetCaption("GET");
  Label7[1].Move(6240, Panel(9240), 960, 240);
  Label7[1].SetCaption("PUT");

  // Archive: years, months, paging, list; the sheet's record numbers and its Save.
  for (int k = 0; k < 6; ++k) Label5[k].Move(480 + 720 * (k % 3), Panel(10080 + 240 * (k / 3)), 660, 240);
  for (int k = 0; k < 12; ++k) {
    Label4[k].Move(2760 + 480 * (k % 6), Panel(10080 + 240 * (k / 6)), 420, 240);
    Label4[k].SetCaption(std::to_string(k + 1));
  }
  const char* const paging[3] = {"-", "+", "0"};
  for (int k = 0; k < 3; ++k) {
    Command2[k].Move(5640 + 480 * k, Panel(10080), 420 - (k == 2 ? 60 : 0), 480);
    Command2[k].SetCaption(paging[k]);
  }
  for (int k = 0; k < 26; ++k) Label3[k].Move(6960 + 600 * (k % 13), Panel(10080 + 240 * (k / 13)), 570, 240);
  Label1[23].Move(7560, Panel(8520), 1080, 300);
  Label1[26].Move(7560, Panel(9600), 1080, 300);
  Command1[4].Move(7560, Panel(8880), 1080, 600);
  Command1[4].SetCaption("Save");

  // Printing: the range (its second box one box height below the first), Print, Auto and the
  // count of queued sheets.
  Text1[241].Move(9240, Panel(8520), 1080, 270);
  Text1[242].Move(9240, Panel(8790), 1080, 270);
  Command1[3].Move(9240, Panel(9090), 1080, 390);
  Command1[3].SetCaption("Print");
  Label1[39].Move(9240, Panel(9480), 1080, 240);
  Label1[39].SetCaption("Auto");
  Label1[40].Move(9240, Panel(9720), 1080, 240);

  // Clock and End.
  const int clockLeft[6] = {10680, 11640, 12240, 12960, 13560, 14160};
  for (int k = 0; k < 6; ++k) Label1[33 + k].Move(clockLeft[k], Panel(8520), k == 0 ? 900 : 540, 300);
  Command1[0].Move(13800, Panel(9000), 1080, 600);
  Command1[0].SetCaption("End");

  // Captions of the grouped controls.
  Label1[24].SetCaption("X");
  Label1[25].SetCaption("Y");
  const char* const origins[4] = {"0", "10000", "0", "10000"};
  for (int k = 0; k < 4; ++k) Label6[k].SetCaption(origins[k]);
  Label1[22].SetCaption("X");
  Label1[27].SetCaption("Y");
  const char* const search[3] = {"No.", "Code", "Kind"};
  for (int k = 0; k < 3; ++k) Label1[30 + k].SetCaption(search[k]);
  struct Button {
    int index;
    const char* caption;
  };
  for (const Button& b : {Button{1, "XY ~"}, Button{2, "Save"}, Button{5, "~"}, Button{6, "~"}, Button{7, "~ 0"},
                          Button{8, "~ 0"}, Button{9, "Line"}})
    Command1[b.index].SetCaption(b.caption);
  for (int k = 10; k <= 16; ++k) Command1[k].SetCaption("~");
  Picture1.Move(0, 0, 1, 1);

  // Chooser labels: black until chosen, white text so every state stays readable.
  auto panel = [](forms::Label& l) {
    l.SetBackColor(0);
    l.SetForeColor(15);
  };
  for (auto* a : {&Label2, &Label3, &Label4, &Label5, &Label6, &Label7})
    a->ForEach([&](int, forms::Label& l) { panel(l); });
  for (int i : {23, 26, 30, 31, 32, 39}) panel(Label1[i]);
  Text1.ForEach([](int, forms::TextBox& t) { t.SetOvertype(true); });
  Text1[13].SetOvertype(false);

  using namespace forms::lay;
  // The grouped controls. The preview's and the attribute table's switches, the origin and
  // the pointer's position over the preview stay outside the area the preview covers.
  const Node preview = Group("預覽 Preview", Row({Cell(Command1[5]), Cell(Command1[1]), Cell(Label1[24]), Cell(Label6[0]),
                                                 Cell(Label6[1]), Cell(Label1[25]), Cell(Label6[2]), Cell(Label6[3])}));
  // The pointer's position follows the mouse: sized from the widest position the preview gives.
  const Node pointer = Group("游標 Pointer", Row({Cell(Label1[22]), Cell(Label1[28]).Says({"88888", "-8888"}), Cell(Label1[27]),
                                                Cell(Label1[29]).Says({"88888", "-8888"})}));
  const Node design = Group("版面設計 Layout design", Row({Cell(Command1[2]), Cell(Command1[8]), Cell(Command1[9])}));
  const Node sheet = Group("配方單 Sheet", Row({Cell(Command1[6]), Cell(Command1[7])}));
  const Node names = Group("名單 Name lists", Cells(Command1, 10, 16));
  const Node find = Group("搜尋 Search", Cells(Label1, 30, 32));

  // The flow starts at the form's margin (120) and stands its parts 120 apart: the empty
  // room before the designer's group and before the row of groups puts them right of the print
  // block under the clock, and under the month list.
  constexpr int kFlow = 120, kFlowGap = 120;
  constexpr int kDesignLeft = 11040, kDesignTop = Panel(8520) + 330;
  constexpr int kRowTop = Panel(10560) + 30, kRowLeft = 405;
  SetLayout(Col({
      // Frames of the fixed blocks.
      Area("備註 Notes", 405, 90, 4650, 9900 - 90),
      Area("配方單 Recipe sheet", 5100, 90, 9750, Panel(8190) - 30 - 90),
      Area("欄位屬性 Field attributes", 405, Panel(8595), 4650, Panel(9900) + 45 - Panel(8595)),
      Area("版面 Layouts", 5100, Panel(8190), 2280, Panel(9480) + 60 - Panel(8190)),
      Area("單號 Sheet no.", 7470, Panel(8190), 1650, Panel(9900) + 60 - Panel(8190)),
      Area("列印 Print", 9165, Panel(8190), 1230, Panel(9960) + 60 - Panel(8190)),
      // The grouped controls.
      Gap(0, kDesignTop - kFlow - kFlowGap),
      Row({Gap(kDesignLeft - kFlow - kFlowGap, kRowTop - kDesignTop - kFlowGap), Col({design})}),
      Row({Gap(kRowLeft - kFlow - kFlowGap, 0), preview, pointer, sheet, names, find}),
  }));
}
