/*
 * Shows one kind of data at a time for 180 bottles and lets some kinds be edited and written back.
 * Loading puts the dye codes beside the bottles, and each activation selects the first kind.
 * Selecting a kind refills Values and copies it into the boxes, while saving reads the boxes
 * directly. Values is indexed by bottle number from 1, whereas the controls count from 0.
 */
#include "stockmachine/KELVH.h"

#include <fstream>
#include <iterator>

#include "common/records/dyemaster.h"
#include "common/stockfiles/W901.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "stockmachine/KELVC.h"

namespace {
constexpr int kCyan = 3, kGrey = 8, kLightBlue = 9, kLightRed = 12;
const char* const kKinds[30] = {"濃度 ", "%  g/l  D/A", "上次排液時間", "製液實際濃度", "製液時間", "製液量",
                                "剩餘量", "已攪拌秒", "------", "------", "------", "製液限量", "冷水%",
                                "製液攪拌分", "0 自動製液  1手", "0 即製液 1 需要時", "存放時限 ", "可不攪拌秒",
                                "攪拌秒", "------", "加助劑  g/l", " 稀釋瓶號", "底限量", "------", "允差(g)",
                                "校正碼", "洗次 / 已洗次", "排液秒", "------", "------"};
}  // namespace

KELVH::KELVH() : Form("KELVH") {
  SetCaption("母液資料");
  SetSize(19000, 12500);
  for (int i = 0; i < 30; ++i) {
    // SelectKind parses the kind number back out of this caption, so it must stay a plain number.
    Label4[i].SetCaption(std::to_string(i + 1));
    Label4[i].SetBackColor(kCyan);
    Label2[i].SetCaption(kKinds[i]);
  }
  Text1[181].SetPasswordChar("*");
  Command1[0].SetCaption("END");
  Command1[1].SetCaption("SAVE");
  Command1[2].SetCaption("TO");
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(false);
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label4.OnClick([this](int i) { SelectKind(i); });
  Label2.OnClick([this](int i) { SelectKind(i); });
  Label1.OnClick([this](int i) { Highlight(i); });
  Label3.OnClick([this](int i) { Highlight(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void KELVH::Form_Load() {
  CenterOnScreen();
  // Kind 0 fetches the dye codes. They must reach Label3 before SelectKind empties Values, since
  // TO and Highlight read them there later.
  getput2(0);
  for (int b = 1; b <= 180; ++b) {
    Label1[b - 1].SetCaption(text::Format(b, "##0"));
    Label1[b - 1].SetBackColor(kGrey);
    Label3[b - 1].SetCaption(Values[static_cast<size_t>(b)]);
  }
}

void KELVH::Form_Activate() {
  Text1[180].SetFocus();
  SelectKind(0);
}

bool KELVH::CodeTyped(int index) const { return text::Trim(Text1[index].Text()) == text::Trim(StockTechnicianCode()); }

void KELVH::SelectKind(int index) {
  for (int i = 0; i < 30; ++i) Label4[i].SetBackColor(i == index ? kLightRed : kCyan);
  // getput writes just the bottles it finds in the master, so values of the former kind would
  // linger without this.
  std::fill(Values.begin(), Values.end(), std::string());
  for (int b = 0; b < 180; ++b) Text1[b].SetText("");
  SelectedKind = static_cast<int16_t>(text::Val(Label4[index].Caption()));
  GETSSSP(SelectedKind, 0, 0);
  for (int b = 1; b <= 180; ++b) Text1[b - 1].SetText(Values[static_cast<size_t>(b)]);
  // index counts from 0, so above 10 means kinds 12 to 30, the range GETSSSP writes.
  const bool allowed = CodeTyped(181) && index > 10;
  Command1[1].SetEnabled(allowed);
  Command1[2].SetEnabled(allowed);
}

void KELVH::GETSSSP(int kind, int /*spare*/, int mode) {
  if (mode == 0) {
    if (kind > 2)
      W901::BottleDataFile(0, 0, static_cast<int16_t>(kind), Values);
    else
      getput(kind, Values);
    return;
  }
  // Text1_LostFocus enables SAVE whatever kind is selected, so this check keeps kinds below 12
  // from being written.
  if (kind < 12) return;
  bool ok = true;
  std::vector<std::string> unused;
  for (int b = 1; b <= 180; ++b) {
    W901::G().BottleData.SetValue(text::Left(text::Trim(Text1[b - 1].Text()), 10));
    // The call stands before && so that the remaining bottles are still written after one fails.
    ok = W901::BottleDataFile(2, static_cast<int16_t>(b), static_cast<int16_t>(kind), unused) && ok;
  }
  if (!ok) forms::MsgBox(W901::BottleDataPath(kind) + " 寫入失敗", forms::vbOKOnly | forms::vbCritical);
}

// If the file cannot be opened, the loop does not run and the entries stay as passed in. When
// several records name the same bottle, the last one read wins.
void KELVH::getput(int kind, std::vector<std::string>& values) {
  if (values.size() < 181) values.resize(181);
  std::ifstream in(files::Map(W901::kDyeMaster), std::ios::binary);
  records::DyeMasterRecord r;
  while (in.read(reinterpret_cast<char*>(r.data()), static_cast<std::streamsize>(r.kLength))) {
    float conc[7] = {};
    int bottle[7] = {};
    for (int e = 1; e <= 6; ++e) {
      conc[e] = r.Concentration(e);
      bottle[e] = r.Bottle(e);
    }
    // Entries 5 and 6 get an extra range check: a concentration of 150 is dropped here but would
    // pass in entries 1 to 4.
    for (int e = 5; e <= 6; ++e)
      if (conc[e] < 0 || conc[e] > 100 || bottle[e] < 1 || bottle[e] > 1000) {
        conc[e] = 0;
        bottle[e] = 0;
      }
    for (int e = 1; e <= 6; ++e) {
      // Bottles above 180 have no row in the window. The negated comparison also rejects a NaN.
      if (!(conc[e] > 0) || bottle[e] < 1 || bottle[e] > 180) continue;
      std::string& v = values[static_cast<size_t>(bottle[e])];
      if (kind == 0) v = text::Trim(r.Code());
      if (kind == 1) v = text::Format(conc[e], "##0.0##");
      if (kind == 2) v = std::string(r.Kind() == "D" ? "D" : "A") + "   " + (text::Trim(r.Unit()) == "%" ? "%" : "g/l");
    }
  }
}

void KELVH::getput2(int kind) {
  if (kind == 0 || kind == 1) getput(kind, Values);
}

void KELVH::Highlight(int index) {
  for (int b = 0; b < 180; ++b) Label1[b].SetBackColor(kGrey);
  Label1[index].SetBackColor(kLightBlue);
  const std::string code = text::Trim(Label3[index].Caption());
  if (code.empty()) return;
  for (int b = 0; b < 180; ++b)
    Label3[b].SetBackColor(text::Trim(Label3[b].Caption()) == code ? forms::QBColor(kLightRed) : forms::RGB(60, 60, 60));
}

void KELVH::Command1_Click(int index) {
  switch (index) {
    case 0:
      Command1[0].SetEnabled(false);
      Unload();
      Command1[0].SetEnabled(true);
      break;
    case 1:
      GETSSSP(SelectedKind, 0, 1);
      break;
    // Fills just the boxes of bottles that have a dye code; nothing reaches the file until SAVE.
    case 2: {
      const std::string value = text::Trim(Text1[180].Text());
      if (!value.empty())
        for (int b = 0; b < 180; ++b)
          if (!text::Trim(Label3[b].Caption()).empty()) Text1[b].SetText(value);
      Text1[180].SetText("");
      break;
    }
    default:
      break;
  }
}

// The code is accepted from any box. The buttons then stay enabled until SelectKind checks again,
// and that looks at box 181 alone.
void KELVH::Text1_LostFocus(int index) {
  if (!CodeTyped(index)) return;
  Command1[1].SetEnabled(true);
  Command1[2].SetEnabled(true);
  // The code typed into a value field does not stay there as a value.
  if (index != 181) Text1[index].SetText("");
}
