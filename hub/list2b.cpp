/*
 * Prints a range of colour-library records as cells on a page, with every item placed by numbers
 * held in the form's text boxes. Form_Activate takes the range from the shared PrintRequest and
 * brings up layout set 0. PUTPP then reads each record into CurrentLibraryRecord, and ppkkkk draws
 * it at the current grid cell. PrintToPrinter has to be set before PUTPP(0), as it decides whether
 * pages are sent to the printer. The box numbers in Layout and ppkkkk must agree, or a value would
 * be edited in one place and applied to another item.
 */
#include "hub/list2b.h"

#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace {

layoutprint::Shape List2bShape() {
  // Values are numbered 0 to 204, while RecordOfValue spaces the sets 210 records apart. Set 0
  // therefore ends at record 205 and set 1 starts at 211, without overlap.
  return layoutprint::Shape{
      "list2b", 205, 30,
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 26, 28, 30, 34, 38, 42, 46, 50, 60, 70, 80, 90},
      22, 117, 161, 5, adppdat::PathSettingsFileB};
}

}  // namespace

list2b::list2b() : LayoutForm(List2bShape()) {
  SetCaption("色庫資料列印 ");
  SetSize(15360, 11200);
  Label1[34].SetCaption("搬移");
  static const char* const caps[] = {"SAVE", "Print", "End", "P", "清除"};
  for (int i = 0; i <= 4; ++i) Command1[i].SetCaption(caps[i]);
  Label1[0].SetCaption("標題列印字");
  Label1[9].SetCaption("標題列印字");
  static const char* const heads[] = {"X", "Y", "顏色", "大小"};
  for (int i = 0; i < 4; ++i) {
    Label1[5 + i].SetCaption(heads[i]);
    Label1[1 + i].SetCaption(heads[i]);
    Label1[10 + i].SetCaption(heads[i]);
  }
  Label1[29].SetCaption("----- ");
  Layout();
}

// The value strip across the top; the header block (caption, X, Y, colour and size of each
// caption Ck, then of its data row); beside it the line block (caption, X, Y, colour, size,
// then X, colour and size of the line column), the page values, the layout sets, the record
// range, the copy label and the buttons.
void list2b::Layout() {
  using namespace forms::lay;
  HideLabels({28, 30, 31, 32, 33});
  std::vector<std::vector<int>> header, lines;
  // Row k lists its caption box, X, Y, colour and size, then the same four for the data. For k = 3
  // these are 28, 29, 120 and 164, then 60, 61, 136 and 180.
  for (int k = 0; k <= 15; ++k) header.push_back({k, 22 + 2 * k, 23 + 2 * k, 117 + k, 161 + k, 54 + 2 * k, 55 + 2 * k, 133 + k, 177 + k});
  for (int j = 0; j <= 5; ++j) lines.push_back({16 + j, 86 + 2 * j, 87 + 2 * j, 149 + j, 193 + j, 98 + j, 155 + j, 199 + j});
  SetLayout(Col({
      Group("數值 Values to pick", Grid(17, Each(Label3)).Chars(2)),
      Row({Group("標題與資料 Captions and data rows", Block({0, 5, 6, 7, 8, 1, 2, 3, 4}, header, 9)),
           Col({Group("配方行 Line columns", Block({9, 10, 11, 12, 13, 14, 15, 16}, lines, 8)),
                Row({Group("版面 Page", Captioned({{24, 104}, {25, 105}, {26, 106}, {21, 107}, {22, 108}, {23, 109}, {17, 110},
                                                    {18, 111}, {20, 112}, {-1, 113}, {-1, 114}, {-1, 115}, {-1, 116}})),
                     Col({Group("列印模式 Layout sets", Grid(5, Each(Label2)).Chars(2)),
                          Group("記錄 Records", Row({Cell(Label1[19]).Says({"88888888"}), Cell(Label1[29]), Cell(Label1[27]).Says({"88888888"})})),
                          Cell(Label1[34]), Grid(2, Each(Command1))})})})}),
  }));
}

void list2b::pvbvb() {
  static const int labels[] = {0, 5, 6, 7, 8, 1, 2, 3, 4, 21, 22, 23, 17, 18, 20, 9, 10, 11, 12, 13, 14, 15, 16, 24, 25, 26, 34, 29};
  static const int buttons[] = {0, 4, 3, 1, 2};
  ShowCaptions(181, labels, buttons);
}

void list2b::Form_Activate() {
  pvbvb();
  const std::string& req = hollck::G().PrintRequest;
  // The request has fixed columns: 1 to 10 first record, 11 to 20 last record, 21 to 24 the year,
  // which PUTPP reads. Text that is no number counts as 0.
  FirstRecord = layoutprint::Number32(text::Mid(req, 1, 10)).value_or(0);
  LastRecord = layoutprint::Number32(text::Mid(req, 11, 10)).value_or(0);
  Label1[19].SetCaption(text::Format(FirstRecord, "#######0"));
  Label1[27].SetCaption(text::Format(LastRecord, "#######0"));
  Label3_Click(9);
  Label2_Click(0);
  Command1[3].SetFocus();
}

void list2b::Label2_Click(int i) {
  MarkSet(i);
  // With a copy armed by "搬移", the click on a set copies to it instead of loading it.
  getput(CopyArmed == 0 ? 1 : 3);
}

void list2b::Label1_Click(int i) {
  switch (i) {
    case 0:
      for (int k = 0; k <= 21; ++k) Text1[k].SetText(TextRecord(215 + k));
      break;
    case 7: FillColours(); break;
    case 8: FillSizes(); break;
    case 34: ArmCopy(); break;
    default: break;
  }
}

void list2b::Command1_Click(int i) {
  switch (i) {
    case 0: getput(2); break;
    case 1:
      PrintToPrinter = 1;
      PUTPP(0);
      PUTPP(1);
      break;
    case 2:
      // The first click closes an open preview, and the next one leaves the form.
      if (PreviewShown == 1) PUTPP(1);
      else Unload();
      break;
    case 3:
      PrintToPrinter = 0;
      PUTPP(0);
      break;
    case 4:
      // The sixteen header captions in boxes 0 to 15 stay, as do boxes 144 to 149.
      for (int k = 16; k <= 204; ++k)
        if (k < 144 || k >= 150) Text1[k].SetText("");
      break;
    default: break;
  }
}

void list2b::PUTPP(int16_t mode) {
  if (mode == 1) {
    HidePreviewArea();
    PreviewShown = 0;
    forms::DoEvents();
    return;
  }
  ShowPreviewArea();
  PreviewShown = 1;
  forms::DoEvents();
  layoutprint::Grid g = ReadGrid(107);
  int16_t year = layoutprint::Number16(text::Mid(hollck::G().PrintRequest, 21, 4)).value_or(0);
  for (int32_t rec = FirstRecord; rec <= LastRecord; ++rec) {
    int16_t mode1 = 1, err = 0;
    // The call takes its record number by reference, so it gets a copy and cannot disturb the
    // loop.
    int32_t r = rec;
    adppdat::ColourLibraryFile(mode1, r, year, err);
    ppkkkk(g.X, g.Y);
    // Advance must come first in the condition: it moves to the next cell, which the preview needs
    // too.
    if (g.Advance() && PrintToPrinter == 1) print::Printer().NewPage();
  }
  if (PrintToPrinter == 1) print::Printer().EndDoc();
}

void list2b::ppkkkk(int32_t cellX, int32_t cellY) {
  layoutprint::Drawer d = MakeDrawer(cellX, cellY);
  const records::RecipeSheetRecord& r = adppdat::G().CurrentLibraryRecord;
  for (int k = 0; k <= 15; ++k) d.Item(text::Trim(Value(k)), 22 + 2 * k, 23 + 2 * k, 117 + k, 161 + k);
  static const int fields[13] = {1, 2, 21, 10, 20, 22, 24, 25, 23, 7, 11, 12, 13};
  for (int row = 0; row <= 12; ++row)
    d.Item(text::Trim(r.Field(fields[row])), 54 + 2 * row, 55 + 2 * row, 133 + row, 177 + row);
  for (int j = 0; j <= 3; ++j) d.Item(text::Trim(Value(16 + j)), 86 + 2 * j, 87 + 2 * j, 149 + j, 193 + j);
  d.Item(Dashes(21), 96, 97, 154, 198);
  double offset = 0;
  double spacing = layoutprint::Number16(Value(106)).value_or(0);
  for (int n = 1; n <= 15; ++n) {
    std::string code = text::Trim(r.ComponentCode(n));
    float amount = static_cast<float>(text::Val(r.Amount(n)));
    if (code.empty() || !(amount > 0)) continue;
    int16_t found = 0;
    std::string key = code;
    // A component whose code is not found in the dye master is left out, since unit and kind are
    // taken from there.
    if (!adppdat::DyeMasterFile(5, found, key) || found <= 0) continue;
    const records::DyeMasterRecord& m = adppdat::G().CurrentDyeMaster;
    d.Item(code, 98, 105, 155, 199, offset);
    d.Item(text::Format(amount, "##0.0###"), 99, 105, 156, 200, offset);
    d.Item(text::Trim(m.Unit()) == "%" ? "%" : "g/l", 100, 105, 157, 201, offset);
    d.Item(m.Kind(), 101, 105, 158, 202, offset);
    offset += spacing;
  }
}
