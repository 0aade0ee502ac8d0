/*
 * Browses and edits the numbered records of the text store, 20 a page, working with two sets at
 * once. The browsed set is vbdat's TextStoreSet and fills the rows; EditorTargetSet feeds the edit
 * line at index 20 and receives Save. Picking a browsed set draws a page, drawing a page picks its
 * first row, and picking a row reads the edit line. Records pass through Store and vbdat's single
 * CurrentMessage buffer, so values must be taken from it before the next call. Leaving a row and
 * pressing Save both write, and both depend on the technician code.
 */
#include "common/vbppp.h"

#include <vector>

#include "common/fieldwords.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

using forms::vbKeyReturn;
using forms::vbKeyUp;

// The fallback is an empty code, which CodeTyped never accepts, so an installation without one can
// browse but not write.
std::string InstallationTechnicianCode() { return files::ConfigLine("technician-code.txt", ""); }

vbppp::vbppp(bool inHub) : Form("vbppp"), inHub_(inHub) {
  SetDefaultTitle("參數編輯 Parameter store editor");
  SetCaption("~");
  for (int i = 0; i <= 11; ++i) {
    Label1[i].SetCaption(std::to_string(i + 1));
    Label1[i].SetAlignment(forms::vbCenter);
    Label1[i].SetBorderStyle(1);
    Label1[i].SetForeColor(15);
    Label4[i].SetCaption(std::to_string(i + 1));
    Label4[i].SetAlignment(forms::vbCenter);
    Label4[i].SetBorderStyle(1);
    Label4[i].SetForeColor(15);
  }
  if (inHub_) {
    // Loaded before Layout, which places the whole of Label4; blank and in the form's colour, it
    // blends into the background.
    Label4.Load(12);
    Label4[12].SetCaption("");
    Label4[12].SetBackColor(BackColor());
  }
  for (int j = 0; j <= 20; ++j) {
    Label2[j].SetAlignment(forms::vbRightJustify);
    Label2[j].SetForeColor(15);
    Text1[j].SetOvertype(true);
    Text3[j].SetOvertype(true);
  }
  for (int p = 0; p <= 119; ++p) {
    Label3[p].SetAlignment(forms::vbCenter);
    Label3[p].SetBorderStyle(1);
    Label3[p].SetForeColor(15);
  }
  Text2[0].SetPasswordChar("*");
  for (int i = 0; i <= 3; ++i) Text2[i].SetOvertype(true);
  static const char* const caps[] = {"print", "~", "end", "save", "cls"};
  for (int i = 0; i <= 4; ++i) Command1[i].SetCaption(caps[i]);
  Command1[1].SetEnabled(false);
  Command1[4].SetEnabled(false);
  Command1[3].SetEnabled(false);
  Label6.SetCaption("");
  Label6.SetBorderStyle(1);
  if (!inHub_) {
    Label6.SetVisible(false);
    Label6.SetEnabled(false);
  }
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label6.OnClick([this] { Label6_Click(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text2.OnGotFocus([this](int i) { Text2_GotFocus(i); });
  Text2.OnKeyDown([this](int i, int& c, int s) { Text2_KeyDown(i, c, s); });
  Text2.OnKeyPress([this](int i, int& k) { Text2_KeyPress(i, k); });
  Text2.OnLostFocus([this](int i) { Text2_LostFocus(i); });
  Text3.OnGotFocus([this](int i) { Text3_GotFocus(i); });
  Text3.OnKeyDown([this](int i, int& c, int s) { Text3_KeyDown(i, c, s); });
  Text3.OnKeyPress([this](int i, int& k) { Text3_KeyPress(i, k); });
  Text3.OnLostFocus([this](int i) { Text3_LostFocus(i); });
}

void vbppp::Layout() {
  using namespace forms::lay;
  constexpr int kTextChars = 64;   // a record's text: captions and messages of up to 80 characters
  // The edit line stands under the rows in their columns; the widths of the number columns are
  // fixed so that it lines up with the grid of the rows, whose headings are wider.
  constexpr int kRecordW = 1000, kNumberW = 1300;
  // One flat list for Grid(3), filled row by row: three headings, then label, text and number for
  // 20 rows, 63 nodes. The push order fixes the columns.
  std::vector<Node> page = {Text("記錄 No."), Text("內容 Text"), Text("數值 Number")};
  for (int j = 0; j <= 19; ++j) {
    page.push_back(Cell(Label2[j]).Sample("2400").W(kRecordW));
    page.push_back(Cell(Text1[j]).Chars(kTextChars));
    page.push_back(Cell(Text3[j]).Sample(records::kWidestWord).W(kNumberW));
  }
  Node edit = Row({Cell(Label2[20]).Sample("2400").W(kRecordW), Cell(Text1[20]).Chars(kTextChars),
                   Cell(Text3[20]).Sample(records::kWidestWord).W(kNumberW), Cell(Label5[3]).Sample("2400")});
  Node pages = Grid(20, Each(Label3)).Uniform();
  Node pageButtons = Group("頁 Pages (first record)", inHub_ ? Row({pages, Col({Text("下頁 Next"), Cell(Label6).W(600)})}) : pages);
  std::vector<Node> names;
  for (int i = 0; i <= 2; ++i) {
    names.push_back(Text("語言 " + std::to_string(i + 1)));
    // A catalogue entry's names change as the entry number is typed: each up to the record's
    // 60 bytes, in letters or in double-byte characters, wrapping over two lines.
    names.push_back(Cell(Label5[i])
                        .Says({"LABORATORY DISPENSING CATALOGUE OF REACTIVE DYES, SET 2026-B",
                               "實驗室滴液配色中心目錄活性染料分散染料酸性染料助劑第二版本本"})
                        .W(5000)
                        .Lines(2));
  }
  Node catalogue = Col({Row({Text("目錄號 Entry"), Cell(Text2[1]).Chars(6)}), Grid(2, names)});
  SetLayout(Row({
      Col({Group("記錄 Records of the browsed set, 20 a page",
                 Col({Grid(3, page), Text("編輯列 Edit line, read from and saved into the target set"), edit})),
           pageButtons}),
      Col({Group("瀏覽組 Browsed set", Grid(12, Each(Label1)).Uniform()), Group("寫入組 Target set", Grid(13, Each(Label4)).Uniform()),
           Group("技術員密碼 Technician code", Cell(Text2[0]).Chars(10)), Group("目錄名稱 Catalogue names", catalogue),
           Group("備用 Spare boxes", Grid(2, Join({Each(Text2, 2, 3), Each(Text4)})).Chars(10)),
           Group("按鈕 Buttons", Grid(2, Each(Command1)))}),
  }));
}

// mode and set are copies, so a set of 0 is resolved inside the store without changing the
// caller's; record stays a reference because mode 0 returns the count in it. A failure is only
// remembered here, so a page of 20 failed reads ends in one message from ReportFailure.
bool vbppp::Store(int16_t mode, int16_t& record, int16_t set) {
  if (vbdat::TextStoreFile(mode, record, set)) return true;
  storeFailed_ = true;
  return false;
}

void vbppp::ReportFailure() {
  if (!storeFailed_) return;
  // Cleared before the message, so the outer calls of a chain such as Form_Activate, Label1_Click,
  // Label3_Click find nothing left to report.
  storeFailed_ = false;
  int16_t set = vbdat::G().TextStoreSet;
  forms::MsgBox("參數檔無法讀寫 " + vbdat::TextStorePath(set == 0 ? 2 : set));
}

std::string vbppp::ph654(int16_t n, int16_t l) {
  int16_t mode = 1;
  if (!vbdat::CatalogueTextFile(mode, n, l)) return "";
  return text::Trim(vbdat::G().CurrentCatalogueText.Text60());
}

void vbppp::Form_Load() {
  CenterOnScreen();
  for (int p = 0; p <= 119; ++p) Label3[p].SetCaption(text::Format(p * 20 + 1, "##0"));
  TechnicianCode = InstallationTechnicianCode();
}

void vbppp::Form_Activate() {
  int16_t rec = 1000;
  vbdat::State& v = vbdat::G();
  // Record 1000 of set 1 names the target set in its number: 1 to 12 count, others such as 0 or 13
  // fall to 2. If the read fails, a TextStoreSet already in range is kept.
  if (Store(1, rec, 1)) {
    int16_t n = v.CurrentMessage.Number();
    v.TextStoreSet = (n > 12 || n < 1) ? 2 : n;
  } else if (v.TextStoreSet < 1 || v.TextStoreSet > 12) {
    v.TextStoreSet = 2;
  }
  // The target comes first: Label1_Click overwrites TextStoreSet with 2 and reads the edit line
  // from EditorTargetSet. With 3 stored, the form opens with target 3 and browsed set 2.
  Label4_Click(v.TextStoreSet - 1);
  Label1_Click(1);
  ReportFailure();
}

// Index i browses set i + 1. TextStoreSet must change before the page is drawn, since the page
// reads pass set 0, which the store takes as TextStoreSet.
void vbppp::Label1_Click(int i) {
  for (int k = 0; k <= 11; ++k) Label1[k].SetBackColor(0);
  Label1[i].SetBackColor(9);
  vbdat::G().TextStoreSet = static_cast<int16_t>(i + 1);
  int16_t count = 0;
  Store(0, count, 0);
  Label3_Click(0);
  Label2_Click(0);
  ReportFailure();
}

void vbppp::Label4_Click(int i) {
  if (i == 12) {
    // The hidden label of the hub unlocks Save only as the code box does.
    UnlockSave();
    return;
  }
  for (int k = 0; k <= 11; ++k) Label4[k].SetBackColor(0);
  Label4[i].SetBackColor(9);
  EditorTargetSet = static_cast<int16_t>(i + 1);
}

// Row j of page p, counted from 1, holds record 20 * p + j: page 49, row 17 is 997, and the
// highest, page 119, row 20, is 2400. Ends by picking the first row, so the edit line follows the
// page.
void vbppp::Label3_Click(int p) {
  Text4[0].SetText("");
  Text4[1].SetText("");
  for (int k = 0; k <= 119; ++k) Label3[k].SetBackColor(0);
  Label3[p].SetBackColor(9);
  EditorPage = static_cast<int16_t>(p);
  int set = vbdat::G().TextStoreSet;
  for (int j = 1; j <= 20; ++j) {
    int16_t r = static_cast<int16_t>(20 * p + j);
    Label2[j - 1].SetCaption(text::Format(r, "##0"));
    if (Store(1, r, 0)) {
      const vbdat::State& v = vbdat::G();
      // A masked record shows kMask in place of its text; WriteRow and Save recognise the
      // unchanged mask and keep what is stored.
      Text1[j - 1].SetText(Masked(set, r) ? kMask : text::Trim(v.TextStoreResult));
      int16_t n = v.CurrentMessage.Number();
      Text3[j - 1].SetText(n != 0 ? text::Format(n, "##0") : "");
    } else {
      // Emptied so that text of the page before doesn't stand beside the new record number.
      Text1[j - 1].SetText("");
      Text3[j - 1].SetText("");
    }
  }
  Label2_Click(0);
  ReportFailure();
}

void vbppp::Label2_Click(int j) {
  if (j < 0 || j > 19) return;
  for (int k = 0; k <= 19; ++k) Label2[k].SetBackColor(8);
  Label2[j].SetBackColor(9);
  EditorRow = static_cast<int16_t>(j);
  int16_t r = static_cast<int16_t>(text::CInt(text::Val(Label2[j].Caption())));
  Label2[20].SetCaption(text::Format(r, "##0"));
  // Reset first, so a failed read leaves an empty text and 0, not the previous record.
  Text1[20].SetText("");
  Text3[20].SetText("0");
  if (r > 0 && Store(1, r, EditorTargetSet)) {
    const vbdat::State& v = vbdat::G();
    Text1[20].SetText(Masked(EditorTargetSet, r) ? kMask : text::Trim(v.TextStoreResult));
    Text3[20].SetText(text::Format(v.CurrentMessage.Number(), "##0"));
  }
  Label5[3].SetCaption(text::Format(r, "###0"));
}

void vbppp::Label6_Click() {
  if (!inHub_) return;
  int p = EditorPage + 1;
  if (p > 119) p = 0;
  Label3_Click(p);
}

void vbppp::Command1_Click(int i) {
  if (i == 2) {
    Unload();
    return;
  }
  if (i != 3) return;
  int16_t r = static_cast<int16_t>(text::CInt(text::Val(Label2[20].Caption())));
  std::string t = text::Trim(Text1[20].Text());
  int16_t number = text::CInt(text::Val(Text3[20].Text()));
  if (r > 0) {
    if (Masked(EditorTargetSet, r) && t == kMask) {
      // The password was not retyped: keep the stored text.
      int16_t rr = r;
      // The read refills CurrentMessage with the stored record. When it fails, r = 0 cancels the
      // write, so the mask isn't stored in place of the text.
      if (Store(1, rr, EditorTargetSet)) t = text::Trim(vbdat::G().CurrentMessage.Text80());
      else r = 0;
    }
  }
  if (r > 0) {
    // Built aside and put into the shared buffer last, because mode 2 writes whatever
    // CurrentMessage holds and the mask branch may have just refilled it.
    records::MessageRecord m;
    m.SetText80(t);
    m.SetNumber(number);
    vbdat::G().CurrentMessage = m;
    Store(2, r, EditorTargetSet);
  }
  ++EditorRow;
  if (EditorRow <= 19) {
    Label2_Click(EditorRow);
  } else {
    ++EditorPage;
    if (EditorPage < 79) Label3_Click(EditorPage);
  }
  Text1[20].SetFocus();
  ReportFailure();
}

bool vbppp::CodeTyped() const {
  // Blanks around the typed code are ignored, case is not. An empty stored code matches nothing,
  // not even an empty box.
  return !TechnicianCode.empty() && text::Trim(Text2[0].Text()) == TechnicianCode;
}

void vbppp::UnlockSave() {
  if (CodeTyped()) Command1[3].SetEnabled(true);
}

// Writes a row back into the browsed set, text and number together whichever box was left, changed
// or not. The code is checked at each write, so emptying the code box stops row writes at once.
void vbppp::WriteRow(int row) {
  if (!CodeTyped()) return;
  int16_t r = static_cast<int16_t>(text::CInt(text::Val(Label2[row].Caption())));
  if (r <= 0) return;
  int set = vbdat::G().TextStoreSet;
  std::string t = text::Trim(Text1[row].Text());
  if (Masked(set, r) && t == kMask) {
    int16_t rr = r;
    if (!Store(1, rr, 0)) return;
    t = text::Trim(vbdat::G().CurrentMessage.Text80());
  }
  records::MessageRecord m;
  m.SetText80(t);
  m.SetNumber(text::CInt(text::Val(Text3[row].Text())));
  vbdat::G().CurrentMessage = m;
  Store(2, r, 0);
  ReportFailure();
}

void vbppp::Text1_GotFocus(int i) {
  Text1[i].SetMaxLength(0);
  Text1[i].SetSelStart(0);
}

void vbppp::Text1_KeyDown(int i, int& code, int) {
  if (code == vbKeyUp && i > 0) Text1[i - 1].SetFocus();
}

void vbppp::Text1_KeyPress(int i, int& key) {
  if (key != vbKeyReturn) return;
  key = 0;
  // Row 19 leads on to the edit line at 20; from there Return goes to Save, if it is enabled.
  if (i < 20) Text1[i + 1].SetFocus();
  else if (Command1[3].Enabled()) Command1[3].SetFocus();
}

void vbppp::Text1_LostFocus(int i) {
  // The edit line belongs to the target set and is written by Save alone.
  if (i < 20) WriteRow(i);
}

void vbppp::Text3_GotFocus(int i) {
  Text3[i].SetMaxLength(0);
  Text3[i].SetSelStart(0);
}

void vbppp::Text3_KeyDown(int i, int& code, int) {
  if (code == vbKeyUp && i > 0) Text3[i - 1].SetFocus();
}

void vbppp::Text3_KeyPress(int i, int& key) {
  if (key != vbKeyReturn) return;
  key = 0;
  if (i < 20) Text3[i + 1].SetFocus();
  else if (Command1[3].Enabled()) Command1[3].SetFocus();
}

void vbppp::Text3_LostFocus(int i) {
  if (i < 20) WriteRow(i);
}

void vbppp::Text2_GotFocus(int i) {
  Text2[i].SetMaxLength(0);
  // Entering a box empties it. For box 0 this withdraws the typed code, so rows stop being written
  // until it is typed again.
  Text2[i].SetText("");
  Text2[i].SetSelStart(0);
}

void vbppp::Text2_KeyDown(int i, int& code, int) {
  if (code == vbKeyUp && i > 0) Text2[i - 1].SetFocus();
}

void vbppp::Text2_KeyPress(int i, int& key) {
  if (key != vbKeyReturn) return;
  key = 0;
  if (i == 0) {
    if (CodeTyped()) Command1[3].SetEnabled(true);
    else Text2[1].SetFocus();
  } else if (i == 2) {
    Text2[3].SetFocus();
  }
}

void vbppp::Text2_LostFocus(int i) {
  if (i != 1) {
    UnlockSave();
    return;
  }
  int16_t n = text::CInt(text::Val(Text2[1].Text()));
  // Entry 0, or no number, keeps the names on show. Entry 2 reads record 2 of QZKIN1.QZ, QZKIN2.QZ
  // and QZKIN3.QZ.
  if (n > 0) {
    Label5[0].SetCaption(ph654(n, 1));
    Label5[1].SetCaption(ph654(n, 2));
    Label5[2].SetCaption(ph654(n, 3));
  }
}
