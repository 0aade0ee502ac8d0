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
      22, 117, 161, 5};
}

constexpr int kBoxW = 520, kBoxH = 280, kCapW = 1200;

}  // namespace

list2b::list2b() : LayoutForm(List2bShape()) {
  SetCaption("色庫資料列印 ");
  SetSize(15360, 11200);
  for (int i = 0; i <= 32; ++i) Label3[i].Move(120 + i * 380, 60, 360, 280);
  auto box = [this](int v, int left, int top) { Text1[v].Move(left, top, kBoxW, kBoxH); };
  for (int k = 0; k <= 15; ++k) {
    int top = 700 + k * 300;
    Text1[k].Move(120, top, kCapW, kBoxH);
    int x = 120 + kCapW + 60;
    for (int v : {22 + 2 * k, 23 + 2 * k, 117 + k, 161 + k, 54 + 2 * k, 55 + 2 * k, 133 + k, 177 + k}) {
      box(v, x, top);
      x += kBoxW + 40;
    }
  }
  for (int j = 0; j <= 5; ++j) {
    int top = 700 + 16 * 300 + 200 + j * 300;
    Text1[16 + j].Move(120, top, kCapW, kBoxH);
    int x = 120 + kCapW + 60;
    for (int v : {86 + 2 * j, 87 + 2 * j, 149 + j, 193 + j, 98 + j, 155 + j, 199 + j}) {
      box(v, x, top);
      x += kBoxW + 40;
    }
  }
  for (int v = 104; v <= 116; ++v) box(v, 7600, 700 + (v - 104) * 300);
  int spare = 0;
  for (int v = 0; v < 205; ++v) {
    if (Text1[v].HasPosition()) continue;
    box(v, 8300 + (spare % 4) * (kBoxW + 40), 700 + (spare / 4) * 300);
    ++spare;
  }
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

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Picture1.OnClick([this] { PUTPP(1); });
}

std::string list2b::ReadRecord(int16_t record) {
  adppdat::PathSettingsFileB(1, record);
  return adppdat::G().CurrentPathSetting.Text40();
}

void list2b::WriteRecord(int16_t record, const std::string& t) {
  adppdat::G().CurrentPathSetting.SetText40(text::PadRight(t, 40));
  adppdat::PathSettingsFileB(2, record);
}

void list2b::Form_Load() {
  SetLeft((forms::ScreenWidth() - Width()) / 2);
  SetTop((forms::ScreenHeight() - Height()) / 2 - 100);
  PUTPP(1);
  CopyArmed = 0;
  CopySourceSet = 0;
}

void list2b::pvbvb() {
  SetCaption(TextRecord(181));
  static const int labels[] = {0, 5, 6, 7, 8, 1, 2, 3, 4, 21, 22, 23, 17, 18, 20, 9, 10, 11, 12, 13, 14, 15, 16, 24, 25, 26, 34, 29};
  int rec = 182;
  for (int l : labels) Label1[l].SetCaption(TextRecord(rec++));
  static const int buttons[] = {0, 4, 3, 1, 2};
  for (int b : buttons) Command1[b].SetCaption(TextRecord(rec++));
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
  for (int k = 0; k <= 29; ++k) Label2[k].SetBackColor(k == i ? 9 : 0);
  LayoutSet = static_cast<int16_t>(i);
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
  layoutprint::Grid g;
  g.firstX = layoutprint::Number32(Value(107)).value_or(0);
  g.firstY = layoutprint::Number32(Value(108)).value_or(0);
  g.stepX = layoutprint::Number32(Value(109)).value_or(0);
  g.stepY = layoutprint::Number32(Value(110)).value_or(0);
  g.across = layoutprint::Number16(Value(111)).value_or(0);
  g.down = layoutprint::Number16(Value(112)).value_or(0);
  g.Start();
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
  layoutprint::Drawer d = MakeDrawer();
  d.Origin(cellX, cellY);
  const records::RecipeSheetRecord& r = adppdat::G().CurrentLibraryRecord;
  for (int k = 0; k <= 15; ++k) d.Item(text::Trim(Value(k)), 22 + 2 * k, 23 + 2 * k, 117 + k, 161 + k);
  static const int fields[13] = {1, 2, 21, 10, 20, 22, 24, 25, 23, 7, 11, 12, 13};
  for (int row = 0; row <= 12; ++row)
    d.Item(text::Trim(r.Field(fields[row])), 54 + 2 * row, 55 + 2 * row, 133 + row, 177 + row);
  for (int j = 0; j <= 3; ++j) d.Item(text::Trim(Value(16 + j)), 86 + 2 * j, 87 + 2 * j, 149 + j, 193 + j);
  auto sep = layoutprint::Number16(Value(21));
  d.Item(sep && *sep > 0 ? std::string(static_cast<size_t>(*sep), '-') : std::string(), 96, 97, 154, 198);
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
