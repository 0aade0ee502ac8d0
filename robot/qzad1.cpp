/*
 * Moves one page of parameter records at a time between a file and the boxes on screen.
 * Label3_Click sets Page, rewrites the row names and numbers for it and calls prints(0) to read
 * the records; SAVE calls prints(1) to send the same rows back. Both directions go record by
 * record through the buffer behind MachineParameter(). Neither a change of page nor END stores
 * edits, so they are lost unless SAVE came before.
 */
#include "robot/qzad1.h"

#include "platform/text/text.h"
#include "robot/plsdat.h"

namespace rp = robot::plsdat;

namespace {
constexpr int kBlack = 0, kLightBlue = 9;

// Names of the rows of page 1 (record = row + 1).
const char* const kPage1[64] = {
    "PLC COM", "天平 1 COM", "天平 2 COM", "行車抖動糾正系數 1", "2", "3", "4", "5", "6", "7", "8",
    "行車允許誤差數 1", "2", "3", "4", "5", "6", "7", "8", "台車歸零誤差數", "1", "2", "3", "4", "5", "6", "7", "8",
    "杯位實際間隔 mm", "設定間隔脈衝數", "X 第一線起始位", "X 第 2 線起始位", "Y 第一線起始位", "轉盤 1 脈衝座標",
    "轉盤 2 脈衝座標", "第 1- 2 圈杯數", "實際第1-2圈半徑 mm", "1 2 台車 安全總數", "天平使用 1 不用  0", "XY  總體調整",
    "滴液最小誤差", "天平穩定指定時間", "滴定最小秒數", "滴定最大秒數", " 台車最高位置 1", "2", "3", "4", "5", "6", "7",
    "8", "1 2 排瓶位數", "3      4", "5     6", "7     8", "9   10", "11      12", "13      14", "15      16",
    "17       18", "19       20", "", ""};

struct PageName {
  int page;
  const char* row0;
};
const PageName kPageNames[] = {{2, "瓶位座標"},
                               {3, "瓶位座標"},
                               {4, "瓶位座標"},
                               {5, "轉盤(1)瓶位圓方向脈衝數"},
                               {6, "轉盤(1)瓶位 XY 座標"},
                               {7, "轉盤(1)滴杯方向座標"},
                               {8, "轉盤(1)滴杯 XY 座標"},
                               {9, "轉盤(2)瓶位方向座標"},
                               {10, "轉盤(2)瓶位 XY 座標"},
                               {11, "轉盤(2)滴杯方向座標"},
                               {12, "轉盤(2)滴杯 XY 座標"}};
const char* const kPage4Row32 = "機悈抓子下降秒數";
const char* const kRow63 = "加水口圓方向脈衝數";   // pages 5 and 9
}  // namespace

qzad1::qzad1() : forms::Form("qzad1") {
  SetCaption("機台參數 Machine parameters");
  SetSize(16000, 11000);
  for (int i = 0; i <= 11; ++i) {
    Label3[i].SetCaption(std::to_string(i + 1));
    Label3[i].SetWidth(500);
    Label3[i].SetBorderStyle(1);
  }
  // Row r owns boxes 2r and 2r + 1: row 5 has boxes 10 and 11.
  for (int r = 0; r <= 63; ++r) {
    Label1[r].SetWidth(450);
    Label2[r].SetWidth(1900);
    Text1[2 * r].SetWidth(900);
    Text1[2 * r + 1].SetWidth(900);
    Text1[2 * r].SetOvertype(true);
    Text1[2 * r + 1].SetOvertype(true);
  }
  Command1[0].SetCaption("SAVE");
  Command1[1].SetCaption("END");
  Command1[2].SetCaption("瓶位計算");
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& k, int s) { Text1_KeyDown(i, k, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
}

// Must list each name Label3_Click can put on row r, since Layout sizes the name cell from this
// list; row 0 gets twelve. A row outside 0..63 gives an empty list.
std::vector<std::string> qzad1::RowNames(int r) {
  std::vector<std::string> names;
  if (r < 0 || r > 63) return names;
  names.emplace_back(kPage1[r]);
  if (r == 0)
    for (const PageName& p : kPageNames) names.emplace_back(p.row0);
  if (r == 32) names.emplace_back(kPage4Row32);
  if (r == 63) names.emplace_back(kRow63);
  return names;
}

void qzad1::Form_Load() { CenterOnScreen(); }

// Activation goes back to page 1 and reads it from the file again, replacing unsaved text.
void qzad1::Form_Activate() { Label3_Click(0); }

void qzad1::Label3_Click(int index) {
  for (int i = 0; i <= 11; ++i) Label3[i].SetBackColor(i == index ? kLightBlue : kBlack);
  Page = static_cast<int16_t>(index + 1);
  // Names left by the page before are blanked first; the steps below then fill in the few rows
  // this page names.
  for (int r = 0; r <= 63; ++r) Label2[r].SetCaption(Page == 1 ? kPage1[r] : "");
  for (const PageName& p : kPageNames)
    if (p.page == Page) Label2[0].SetCaption(p.row0);
  if (Page == 4) Label2[32].SetCaption(kPage4Row32);
  if (Page == 5 || Page == 9) Label2[63].SetCaption(kRow63);
  // Pages 2 to 4 number on as 1..192, the others start at 1; page 4's row 32 shows 161.
  const int start = Page == 3 ? 65 : Page == 4 ? 129 : 1;
  for (int r = 0; r <= 63; ++r) Label1[r].SetCaption(text::Format(start + r, "#0"));
  prints(0);
}

void qzad1::prints(int16_t mode) {
  for (int r = 0; r <= 63; ++r) {
    // Pages lie end to end in the file: page 3, row 5 is record 64 * 2 + 5 + 1 = 134, and page 12
    // ends at 768.
    int16_t record = static_cast<int16_t>(64 * (Page - 1) + r + 1);
    if (mode == 0) {
      Text1[2 * r].SetText("");
      Text1[2 * r + 1].SetText("");
      if (!rp::MachineParameterFile(1, record)) {
        forms::MsgBox("機器參數檔 plc8.DAT 無法讀取", forms::vbOKOnly);
        return;
      }
      Text1[2 * r].SetText(text::Trim(rp::MachineParameter().First()));
      Text1[2 * r + 1].SetText(text::Trim(rp::MachineParameter().Second()));
    } else if (mode == 1) {
      // Outer blanks go first, then text past 8 characters is cut off.
      rp::MachineParameter().SetFirst(text::Left(text::Trim(Text1[2 * r].Text()), 8));
      rp::MachineParameter().SetSecond(text::Left(text::Trim(Text1[2 * r + 1].Text()), 8));
      // Rows are written one by one, so a failure leaves the page's earlier rows stored; the
      // message names the first that is not.
      if (!rp::MachineParameterFile(2, record)) {
        forms::MsgBox("機器參數檔 plc8.DAT 無法寫入: 第 " + std::to_string(record) + " 筆起沒有存", forms::vbOKOnly);
        return;
      }
    }
  }
}

void qzad1::Command1_Click(int index) {
  if (index == 0) {
    prints(1);
  } else if (index == 1) {
    Unload();
  } else if (index == 2) {
    std::string why;
    if (!rp::BuildPositionTable(why)) forms::MsgBox("瓶位計算沒有寫入: " + why, forms::vbOKOnly);
  }
}

void qzad1::Text1_GotFocus(int index) { Text1[index].SetSelStart(0); }

void qzad1::Text1_KeyPress(int index, int& key) {
  Text1[index].SetSelLength(1);
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
}

void qzad1::Text1_KeyDown(int index, int& keyCode, int) {
  if (keyCode == forms::vbKeyReturn) {
    // Return steps through both fields of a row, then to the next row; box 127 leads on to SAVE.
    if (index < 127)
      Text1[index + 1].SetFocus();
    else
      Command1[0].SetFocus();
  } else if (keyCode == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}
