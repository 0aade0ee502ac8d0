/*
 * Shows and edits the machine parameters, two text fields each, and stores them through plsdat.
 * Form_Activate fills the captions, reads the records and then puts dashes over the unused fields,
 * in that order. Text1_LostFocus decides what is saved during editing: leaving an operator field
 * stores the operator's fields at once. A matching technician code sets accessFlag_, which enables
 * the Save button and widens that immediate store to all parameters.
 */
#include "console/PP09.h"

#include <algorithm>

#include "common/vbdat.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/screenutil.h"
#include "platform/files/files.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

namespace {

// Parameters neither of whose fields the console uses.
constexpr int kBothUnused[] = {8, 10, 11, 12, 18, 23, 30, 31, 49, 59, 65, 66, 69, 71, 74, 75, 76, 77, 78, 81, 82, 83};
// Parameters whose second field the console does not use.
constexpr int kSecondUnused[] = {4,  5,  6,  7,  13, 20, 21, 22, 29, 34, 35, 36, 37, 38, 48,
                                 50, 51, 55, 57, 58, 60, 61, 62, 68, 79, 80, 84, 85, 86, 89};
// Operator parameters stored at once: both fields, the first field only, the second only.
constexpr int kOperatorBoth[] = {9, 52, 56, 86, 90};
constexpr int kOperatorFirst[] = {29, 48};
constexpr int kOperatorSecond[] = {32};

constexpr const char* kUnused = "---";

template <size_t N>
bool In(const int (&list)[N], int v) {
  return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

// Parameters count from 1 and boxes from 0, two per parameter: parameter 11 has boxes 20 and 21.
int FirstBox(int p) { return 2 * (p - 1); }
int SecondBox(int p) { return 2 * (p - 1) + 1; }

std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 0;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return vbdat::G().TextStoreResult;
}

}  // namespace

std::string TechnicianAccessCode() {
  return files::ConfigLine("console-technician.txt", kDefaultTechnicianAccessCode);
}

// The ninety parameters in four columns (number, caption, first and second field), the access
// code and the buttons below.
void PP09::Layout() {
  using namespace forms::lay;
  std::vector<Node> columns;
  // Steps of 23 start the columns at 0, 23, 46 and 69, so the last column holds 21 rows.
  for (int first = 0; first < kParameters; first += 23) {
    std::vector<Node> g = {Text("#"), Text("參數 Parameter"), Text("1"), Text("2")};
    for (int i = first; i < std::min(first + 23, kParameters); ++i) {
      g.push_back(Cell(Label1[i]).Chars(2));
      g.push_back(Cell(Label2[i]).W(2400));
      g.push_back(Cell(Text1[FirstBox(i + 1)]).Chars(6));
      g.push_back(Cell(Text1[SecondBox(i + 1)]).Chars(6));
    }
    columns.push_back(Grid(4, g));
  }
  SetLayout(Col({
      Group("機台參數 Machine parameters", Row(columns)),
      Row({Group("技術員密碼 Technician code", Cell(Text1[kAccessBox]).Chars(10)), Cell(Command1[0]), Cell(Command1[1])}),
  }));
}

PP09::PP09() : Form("PP09") {
  // The access box lies outside the parameter fields and has to be loaded before it is placed
  // further down.
  Text1.Load(kAccessBox);
  // Three columns of thirty parameters: number, caption, first and second field.
  constexpr int kRow = 300, kTop = 120, kCol = 5000;
  SetSize(3 * kCol + 300, kTop + 30 * kRow + 1300);
  for (int i = 0; i < kParameters; ++i) {
    // Index 35 falls in the second column, sixth row: left is 120 + 5000 = 5120 and top is 120 + 5
    // * 300 = 1620.
    int left = 120 + (i / 30) * kCol, top = kTop + (i % 30) * kRow;
    Label1[i].Move(left, top, 450, kRow - 20);
    Label1[i].SetCaption(std::to_string(i + 1));
    Label1[i].SetAlignment(forms::vbRightJustify);
    Label2[i].Move(left + 500, top, 2400, kRow - 20);
    Text1[FirstBox(i + 1)].Move(left + 2950, top, 950, kRow - 20);
    Text1[SecondBox(i + 1)].Move(left + 3950, top, 950, kRow - 20);
  }
  for (int i = 0; i < 2 * kParameters; ++i) Text1[i].SetTabIndex(i);
  int bottom = kTop + 30 * kRow + 200;
  Text1[kAccessBox].Move(120, bottom, 2400, 360);
  Text1[kAccessBox].SetPasswordChar("*");
  Text1[kAccessBox].SetTabIndex(2 * kParameters);
  Command1[0].Move(3 * kCol - 3000, bottom, 1300, 480);
  Command1[0].SetCaption("SAVE");
  Command1[0].SetEnabled(false);
  Command1[1].Move(3 * kCol - 1500, bottom, 1300, 480);
  Command1[1].SetCaption("END");
  Command1[1].SetTabIndex(2 * kParameters + 2);
  Command1[0].SetTabIndex(2 * kParameters + 1);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyPress([this](int i, int& key) { Text1_KeyPress(i, key); });
  Text1.OnKeyDown([this](int i, int& code, int shift) { Text1_KeyDown(i, code, shift); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

// An even index is a first field. Index 56 is the first field of parameter 29 and qualifies; 57,
// its second field, does not.
bool PP09::IsOperatorField(int index) {
  if (index < 0 || index >= 2 * kParameters) return false;
  int p = index / 2 + 1;
  bool first = index % 2 == 0;
  return In(kOperatorBoth, p) || (first && In(kOperatorFirst, p)) || (!first && In(kOperatorSecond, p));
}

bool PP09::FieldUnused(int parameter, int field) {
  if (In(kBothUnused, parameter)) return true;
  return field == 2 && In(kSecondUnused, parameter);
}

void PP09::Form_Load() {
  // Access lasts from a matching code until the form is loaded again.
  accessFlag_ = 0;
  CenterOnScreen();
}

void PP09::Form_Activate() {
  pvbvb();
  if (accessFlag_ == 1) Command1[0].SetEnabled(true);
  prints(0);
  MarkUnused();
}

void PP09::pvbvb() {
  SetCaption(Catalogue(361));
  for (int i = 0; i < kParameters; ++i) Label2[i].SetCaption(Catalogue(static_cast<int16_t>(362 + i)));
  // These fixed captions replace catalogue texts, so they must follow the loop. The index is one
  // below the parameter number: Label2[69] belongs to parameter 70.
  Label2[69].SetCaption(" 12345 ");
  Label2[71].SetCaption("PLC 19200,E,7");
  Label2[72].SetCaption("9600, EN78:1704");
  Label2[78].SetCaption("( D ) + - % ");
  Label2[79].SetCaption("( A ) + - % ");
  Label2[80].SetCaption("1 ~ XY");
  Label2[81].SetCaption("2 ~ XY");
  Label2[83].SetCaption("777");
  Label2[84].SetCaption(" HAC +-% ");
  Label2[87].SetCaption("0000000 or 1111111");
}

// Must run after pvbvb and prints(0), which would otherwise write captions and file values over
// the dashes.
void PP09::MarkUnused() {
  for (int p = 1; p <= kParameters; ++p) {
    if (FieldUnused(p, 1)) Text1[FirstBox(p)].SetText(kUnused);
    if (FieldUnused(p, 2)) Text1[SecondBox(p)].SetText(kUnused);
    if (FieldUnused(p, 1) && FieldUnused(p, 2)) Label2[p - 1].SetCaption(" -------- ");
  }
}

void PP09::prints(int16_t mode) {
  plsdat::State& s = plsdat::G();
  if (mode == 0) {
    // Cleared first, so that after a failed read the remaining boxes do not show old values.
    for (int i = 0; i < 2 * kParameters; ++i) Text1[i].SetText("");
    for (int16_t p = 1; p <= kParameters; ++p) {
      int16_t m = 1, r = p;
      if (!plsdat::MachineParameterFile(m, r)) return;
      Text1[FirstBox(p)].SetText(text::Trim(s.MachineParameter.First()));
      Text1[SecondBox(p)].SetText(text::Trim(s.MachineParameter.Second()));
      // MarkUnused puts dashes over these two boxes, so the record is kept here for prints(1) to
      // write its values back.
      if (p == 11) parameter11_ = s.MachineParameter;
    }
    return;
  }
  if (mode != 1) return;
  // Focus leaves the boxes before they are read, because a box being edited was emptied by
  // Text1_GotFocus and gets its old text back in Text1_LostFocus.
  Command1[1].SetFocus();
  for (int16_t p = 1; p <= kParameters; ++p) {
    std::string first = text::Trim(Text1[FirstBox(p)].Text());
    std::string second = text::Trim(Text1[SecondBox(p)].Text());
    if (p == 11) {
      // Shown as not in use; keep what the file held unless someone typed a value in.
      if (first == kUnused) first = text::Trim(parameter11_.First());
      if (second == kUnused) second = text::Trim(parameter11_.Second());
    }
    // A fresh record, so nothing of the previous parameter stays in it.
    s.MachineParameter = records::MachineParameterRecord{};
    s.MachineParameter.SetFirst(first);
    s.MachineParameter.SetSecond(second);
    int16_t m = 2, r = p;
    if (!plsdat::MachineParameterFile(m, r)) return;
  }
}

// Reads each record before changing it, so a field that is not the operator's keeps the file's
// value: for parameter 29 only the first field is replaced. A failed read or write ends the loop,
// with earlier parameters already stored.
void PP09::SaveOperatorFields() {
  plsdat::State& s = plsdat::G();
  for (int16_t p = 1; p <= kParameters; ++p) {
    bool first = IsOperatorField(FirstBox(p)), second = IsOperatorField(SecondBox(p));
    if (!first && !second) continue;
    int16_t m = 1, r = p;
    if (!plsdat::MachineParameterFile(m, r)) return;
    if (first) s.MachineParameter.SetFirst(text::Trim(Text1[FirstBox(p)].Text()));
    if (second) s.MachineParameter.SetSecond(text::Trim(Text1[SecondBox(p)].Text()));
    m = 2;
    if (!plsdat::MachineParameterFile(m, r)) return;
  }
}

void PP09::Text1_GotFocus(int index) {
  forms::TextBox& t = Text1[index];
  // The old text is kept for Text1_LostFocus; one variable serves all boxes because only one has
  // the focus at a time.
  focusText_ = text::Trim(t.Text());
  t.SetText("");
  screenutil::TypeOver(t);
}

void PP09::Text1_KeyPress(int index, int& key) {
  if (key == forms::vbKeyReturn) {
    key = 0;
    if (index == 2 * kParameters - 1 || index == kAccessBox) Command1[1].SetFocus();
    else Text1[index + 1].SetFocus();
    return;
  }
  if (key == forms::vbKeyBack) {
    Text1[index].SetSelLength(0);  // backspace removes the character before the cursor
    return;
  }
  // Letters become capitals in every box, the access box included: code 97 for a turns into 65.
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
}

void PP09::Text1_KeyDown(int index, int& code, int /*shift*/) {
  if (code != forms::vbKeyUp) return;
  code = 0;
  // Up does nothing in the first box or in the access box.
  if (index > 0 && index < 2 * kParameters) Text1[index - 1].SetFocus();
}

void PP09::Text1_LostFocus(int index) {
  forms::TextBox& t = Text1[index];
  // A box left empty gets its old text back, so a field is blanked by typing 0.
  if (t.Text().empty()) t.SetText(focusText_);
  else if (t.Text() == "0") t.SetText("");
  // The code is compared whenever a box loses the focus, before the store below, so a match
  // already counts for that store.
  if (Text1[kAccessBox].Text() == TechnicianAccessCode()) {
    accessFlag_ = 1;
    Command1[0].SetEnabled(true);
  }
  // Other fields are not stored on leaving them; they wait for the next full save.
  if (!IsOperatorField(index)) return;
  // Without the technician code only the operator's own fields are stored.
  if (accessFlag_ == 1) prints(1);
  else SaveOperatorFields();
}

void PP09::Command1_Click(int index) {
  if (index == 0) {
    prints(1);
  } else if (index == 1) {
    // Closing writes no parameters itself, so edits that were not stored before are dropped.
    consoletables::T().MainButtonsRequest = 2;
    Unload();
  }
}
