/*
 * Edits numbered sets of ten parameters in three tables that share one form: ParameterTableForm
 * does the loading, saving and key handling, and the derived tables supply title, row captions and
 * checks. Clicking a set label reads its ten store rows into the boxes; Save writes the boxes back
 * to the current set and reloads the machine configuration. Save starts disabled at load and opens
 * once the code box holds the code. In the valve table the copy label turns the next set click
 * into a write of the shown boxes.
 */
#include "production/setup/QZ09A.h"

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/prodsetup.h"
#include "production/setup/cfgkit.h"

namespace {
constexpr int kCodeBox = 10;
}

// The label arrays are built before store_ and sets_, so their bounds come from the parameters.
// Store 34 gets an eleventh label, the copy switch.
ParameterTableForm::ParameterTableForm(const char* name, int16_t store, int sets)
    : Form(name), Label7(this, "Label7", 0, store == 34 ? 10 : 9), Label8(this, "Label8", 0, sets - 1), store_(store), sets_(sets) {
  for (int i = 0; i < sets; ++i) {
    Label8[i].SetCaption(std::to_string(i + 1));
    Label8[i].SetAlignment(forms::vbCenter);
    Label8[i].SetBackColor(0);
    Label8[i].SetForeColor(15);
  }
  for (int i = 0; i <= kCodeBox; ++i) cfgkit::OvertypeBox(Text1[i]);
  Text1[kCodeBox].SetPasswordChar("*");
  Text1[kCodeBox].SetForeColor(9);
  Label7[9].SetForeColor(9);
  if (IsValveTable()) {
    Label7[10].SetCaption("COPY");
    Label7[10].SetBackColor(0);
    Label7[10].SetForeColor(15);
    Label7[10].SetAlignment(forms::vbCenter);
  }
  // Title and RowCaptions are virtual and belong to the derived tables, so they are left to the
  // load event: during this constructor the derived part does not exist yet.
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });

  using namespace forms::lay;
  std::vector<Node> rows;
  for (int r = 0; r <= 9; ++r) rows.push_back(Row({Cell(Label7[r]).W(3000), Cell(Text1[r]).Chars(10)}));
  std::vector<Node> tools = {Cell(Text1[kCodeBox]).Chars(12)};
  if (IsValveTable()) tools.push_back(Cell(Label7[10]).W(900));
  tools.push_back(Cell(Command1[1]).W(1400));
  tools.push_back(Cell(Command1[0]).W(1400));
  SetLayout(Col({Group("組 Sets", Grid(16, Each(Label8)).Uniform()), Group("參數 Parameters", Col(rows)),
                 Group("存檔 Save", Row(tools))}));
}

void ParameterTableForm::Form_Load() {
  CenterOnScreen();
  files::MkDir("c:\\QZ09AD");
  files::MkDir("c:\\QZ09AD\\DATM");
  // Must come before Label8_Click(0) below: in the valve table, with the copy switch still on,
  // that click would write the boxes over set 1 instead of loading it.
  copy_ = 0;
  if (IsValveTable()) Label7[10].SetBackColor(0);
  Command1[1].SetEnabled(false);
  Text1[kCodeBox].SetText("");
  Label8_Click(0);
  pvbvb();
}

void ParameterTableForm::pvbvb() {
  SetCaption(Title());
  cfgkit::Caption(Command1[0], 80, "結束 END");
  cfgkit::Caption(Command1[1], 41, "存檔 SAVE");
  RowCaptions();
}

void ParameterTableForm::WriteSet(int set) {
  for (int r = 1; r <= 10; ++r) {
    // Set 3, row 4 goes to store row 10 * 2 + 4 = 24.
    if (!QZQZ::PutStoreText(store_, StoreRow(set, r), text::Left(text::Trim(Text1[r - 1].Text()), 20))) {
      // A failed row ends the save: rows written before it stay written and the configuration is
      // not reloaded.
      forms::MsgBox("參數無法存檔 The parameters could not be saved: " + QZQZ::ConfigStorePath(store_));
      return;
    }
  }
  QZQZ::LoadMachineConfig();
}

void ParameterTableForm::Label8_Click(int index) {
  const int set = index + 1;
  // Leaves before anything changes, so a click on a set that does not respond keeps the old
  // selection and an armed copy.
  if (index < 0 || index >= sets_ || !Responds(set)) return;
  for (int i = 0; i < sets_; ++i) Label8[i].SetBackColor(0);
  Label8[index].SetBackColor(9);
  current_ = index;
  // The boxes still show the set copied from. They are written to the clicked set, which becomes
  // the current one, and the copy switches off after this one set, even when the write fails.
  if (IsValveTable() && copy_ != 0) {
    WriteSet(set);
    copy_ = 0;
    Label7[10].SetBackColor(0);
    return;
  }
  for (int r = 1; r <= 10; ++r) {
    QZQZ::StoreNumber(store_, StoreRow(set, r), 20);
    Text1[r - 1].SetText(text::Trim(QZQZ::G().ConfigStoreRow));
  }
  AfterSetLoaded();
}

void ParameterTableForm::Command1_Click(int index) {
  if (index == 0) Unload();
  else if (index == 1 && Command1[1].Enabled()) WriteSet(CurrentSet());
}

void ParameterTableForm::Label7_Click(int index) {
  // The caption of the tenth row doubles as this switch.
  if (index == 9) {
    // The quick-fill label acts only once the code has been typed.
    if (cfgkit::IsCode(Text1[kCodeBox].Text())) Command1[1].SetEnabled(true);
  } else if (index == 10 && IsValveTable() && Command1[1].Enabled()) {
    // Reached only with Save open; a second click calls the copy off.
    copy_ = copy_ == 0 ? 1 : 0;
    Label7[10].SetBackColor(copy_ != 0 ? 12 : 0);
  }
}

void ParameterTableForm::Text1_GotFocus(int index) { cfgkit::BoxGotFocus(Text1[index]); }

void ParameterTableForm::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyReturn) {
    // In the valve table Enter runs round the boxes: 9 leads to the code box and that back to box
    // 0. In the other tables box 9 and the code box lead to Save, if it is open.
    if (IsValveTable()) {
      Text1[index == kCodeBox ? 0 : index + 1].SetFocus();
    } else if (index <= 8) {
      Text1[index + 1].SetFocus();
    } else if (Command1[1].Enabled()) {
      Command1[1].SetFocus();
    }
  } else if (code == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}

void ParameterTableForm::Text1_LostFocus(int index) {
  forms::TextBox& box = Text1[index];
  if (index == kCodeBox) {
    if (cfgkit::IsCode(box.Text())) {
      Command1[1].SetEnabled(true);
      return;
    }
  }
  // A right code has returned above, so what arrives here from the code box is a wrong one. Eight
  // characters or more are cleared without a row check.
  if (IsValveTable() && text::Len(text::Trim(box.Text())) >= 8) {
    box.SetText("");
    return;
  }
  if (index < kCodeBox) CheckRow(index);
}

// --- the stepper axes -----------------------------------------------------------------------------

QZ09A::QZ09A() : ParameterTableForm("QZ09A", 11, 16) {}

std::string QZ09A::Title() { return "步進系數"; }

void QZ09A::RowCaptions() {
  cfgkit::Caption(Label7[0], 1762, "最高速 Highest rate");
  cfgkit::Caption(Label7[1], 1763, "最低速 Lowest rate");
  Label7[2].SetCaption("-----");
  cfgkit::Caption(Label7[3], 1765, "加減速秒 Accel. s");
  cfgkit::Caption(Label7[4], 1766, "最大距離 Largest distance");
  for (int r = 5; r <= 9; ++r) Label7[r].SetCaption("---");
}

// --- the balances ---------------------------------------------------------------------------------

QZ09A2::QZ09A2() : ParameterTableForm("QZ09A2", 22, 16) {}

std::string QZ09A2::Title() { return cfgkit::CaptionText(2119, "天平參數 Balance parameters"); }

void QZ09A2::RowCaptions() {
  cfgkit::Caption(Label7[0], 1157, "穩定間隔 s Stability interval");
  cfgkit::Caption(Label7[1], 2111, "天平係數 Balance factor");
  Label7[2].SetCaption("+  or   -");
  cfgkit::Caption(Label7[3], 1156, "小數位 Decimals");
  cfgkit::Caption(Label7[4], 1161, "穩定差 g Stability diff.");
  Label7[5].SetCaption("On 1 Off 0");
  Label7[6].SetCaption(cfgkit::CaptionText(2369, "最小秤量 Lowest weight") + " g");
  cfgkit::Caption(Label7[7], 2375, "計量誤差 g Tolerance");
  cfgkit::Caption(Label7[8], 2281, "誤差 % Tolerance");
  Label7[9].SetCaption(cfgkit::CaptionText(2371, "空重 Empty weight") + " g");
}

void QZ09A2::CheckRow(int index) {
  // Off is kept as an empty text: a typed 0 is cleared just like anything else that is not 1.
  if (index == 5 && Text1[5].Text() != "1") Text1[5].SetText("");
}

void QZ09A2::AfterSetLoaded() {
  if (Text1[5].Text() != "1") Text1[5].SetText("");
}

// --- the metering valves --------------------------------------------------------------------------

QZ09A3::QZ09A3() : ParameterTableForm("QZ09A3", 34, 48) {}

std::string QZ09A3::Title() { return cfgkit::CaptionText(2120, "計量閥參數 Valve parameters"); }

// 27 of the 48 sets can be chosen. A click on 13, for instance, does nothing.
bool QZ09A3::Responds(int set) const {
  return (set >= 1 && set <= 12) || set == 14 || (set >= 28 && set <= 39) || set == 41 || set == 44;
}

void QZ09A3::RowCaptions() {
  cfgkit::Caption(Label7[0], 1192, "最長校正秒 Longest s");
  cfgkit::Caption(Label7[1], 1193, "校正量 Calibration g");
  cfgkit::Caption(Label7[2], 1194, "0.00g 高秒");
  cfgkit::Caption(Label7[3], 1195, "  0.02g 底秒  ");
  Label7[4].SetCaption("0.75 ~ 0.95");
  Label7[5].SetCaption("0  ~  0.02");
  Label7[6].SetCaption("---");
  Label7[7].SetCaption("0 = on  1 = off");
  cfgkit::Caption(Label7[8], 445, "攪拌 Stirring");
  cfgkit::Caption(Label7[9], 607, "暫停 Pause");
}

void QZ09A3::CheckRow(int index) {
  forms::TextBox& box = Text1[index];
  const double v = text::Val(box.Text());
  switch (index) {
    case 0: if (v > 20) box.SetText(""); break;
    case 1: if (v > 6000) box.SetText(""); break;
    case 2:
    case 3: if (v > 0.06) box.SetText(""); break;
    // 0.8 stays as typed; 0.5, 1.2 and an empty box, which counts as 0, become 0.95.
    case 4: if (v > 1 || v < 0.75) box.SetText("0.95"); break;
    case 5: if (v < 0 || v > 0.02) box.SetText(""); break;
    default: break;
  }
}
