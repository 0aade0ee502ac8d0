#include "hub/list2b.h"

#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace {

layoutprint::Shape List2bShape() {
  return layoutprint::Shape{
      "list2b", 205, 30,
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 26, 28, 30, 34, 38, 42, 46, 50, 60, 70, 80, 90},
      22, 117, 161, 5, adppdat::PathSettingsFileB};
}

}  // namespace

list2b::list2b() : LayoutForm(List2bShape()) {
  SetCaption("色庫資料列印 ");
  SetSize(15360, 11200);
  for (int i = 0; i <= 32; ++i) Label3[i].Move(120 + i * 380, 60, 360, 280);
  const layoutprint::BoxMetrics m{520, 280, 1200, 300, 700};
  for (int k = 0; k <= 15; ++k)
    PlaceRow(m, k, m.top + k * m.rowStep, {22 + 2 * k, 23 + 2 * k, 117 + k, 161 + k, 54 + 2 * k, 55 + 2 * k, 133 + k, 177 + k});
  for (int j = 0; j <= 5; ++j)
    PlaceRow(m, 16 + j, m.top + 16 * m.rowStep + 200 + j * m.rowStep,
             {86 + 2 * j, 87 + 2 * j, 149 + j, 193 + j, 98 + j, 155 + j, 199 + j});
  PlaceColumn(m, 104, 116, 7600);
  PlaceSpare(m, 8300);
  for (int i = 0; i <= 29; ++i) Label2[i].Move(10700 + (i % 5) * 460, 700 + (i / 5) * 320, 420, 290);
  Label1[34].SetCaption("搬移");
  Label1[34].Move(10700, 2750, 900, 300);
  Label1[19].Move(10700, 3150, 1100, 300);
  Label1[27].Move(11900, 3150, 1100, 300);
  static const char* const caps[] = {"SAVE", "Print", "End", "P", "清除"};
  for (int i = 0; i <= 4; ++i) {
    Command1[i].SetCaption(caps[i]);
    Command1[i].Move(10700 + (i % 2) * 1300, 3600 + (i / 2) * 520, 1200, 460);
  }
  Label1[0].SetCaption("標題列印字");
  Label1[9].SetCaption("標題列印字");
  static const char* const heads[] = {"X", "Y", "顏色", "大小"};
  for (int i = 0; i < 4; ++i) {
    Label1[5 + i].SetCaption(heads[i]);
    Label1[1 + i].SetCaption(heads[i]);
    Label1[10 + i].SetCaption(heads[i]);
  }
  Label1[29].SetCaption("----- ");
}

void list2b::pvbvb() {
  static const int labels[] = {0, 5, 6, 7, 8, 1, 2, 3, 4, 21, 22, 23, 17, 18, 20, 9, 10, 11, 12, 13, 14, 15, 16, 24, 25, 26, 34, 29};
  static const int buttons[] = {0, 4, 3, 1, 2};
  ShowCaptions(181, labels, buttons);
}

void list2b::Form_Activate() {
  pvbvb();
  const std::string& req = hollck::G().PrintRequest;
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
      if (PreviewShown == 1) PUTPP(1);
      else Unload();
      break;
    case 3:
      PrintToPrinter = 0;
      PUTPP(0);
      break;
    case 4:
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
    int32_t r = rec;
    adppdat::ColourLibraryFile(mode1, r, year, err);
    ppkkkk(g.X, g.Y);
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
    if (!adppdat::DyeMasterFile(5, found, key) || found <= 0) continue;
    const records::DyeMasterRecord& m = adppdat::G().CurrentDyeMaster;
    d.Item(code, 98, 105, 155, 199, offset);
    d.Item(text::Format(amount, "##0.0###"), 99, 105, 156, 200, offset);
    d.Item(text::Trim(m.Unit()) == "%" ? "%" : "g/l", 100, 105, 157, 201, offset);
    d.Item(m.Kind(), 101, 105, 158, 202, offset);
    offset += spacing;
  }
}
