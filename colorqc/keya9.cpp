/*
 * Edits texts by mouse: key clicks change the line that CurrentLine names through KeyLine's own
 * methods, and PPP then redraws it with its cursor marks. Form_Activate fills the lines once, and
 * a line is selected through Label4_Click, which puts the cursor at its end. LineTexts and
 * CurrentLine count from 1 while Picture1 and Label4 count from 0, so the handlers shift by one.
 * Changes stay in LineTexts until Command2_Click copies them out.
 */
#include "colorqc/keya9.h"

#include "colorqc/qcshared.h"
#include "platform/text/text.h"

namespace {
// Key numbers run row by row: 7 rows of 13, then the right column (the space key last).
constexpr const char* kKeys =
    "0123456789!\"#"
    "$%&'()*+,-./:"
    ";<=>?@[\\]^_`{"
    "ABCDEFGHIJKLM"
    "NOPQRSTUVWXYZ"
    "abcdefghijklm"
    "nopqrstuvwxyz"
    "|~} ";
}  // namespace

// Builds each one-character string on first use and keeps it in a static array, so the returned
// pointer stays valid. The index must lie in 0 to 94; key 39, for example, is "A", after three
// rows of 13.
const char* keya9::KeyCharacter(int i) {
  static std::string one[95];
  if (one[i].empty()) one[i] = std::string(1, kKeys[i]);
  return one[i].c_str();
}

keya9::keya9() : Form("keya9") {
  SetCaption("!!!");
  Command6.SetCaption("Enter");
  Command5.SetCaption("Enter");
  Command4.SetCaption("Cancel");
  Command3[4].SetCaption("Del");
  Command3[0].SetCaption("Home");
  Command3[3].SetCaption("End");
  Label3.SetCaption("+");
  Label3.SetAlignment(forms::vbCenter);
  Label3.SetBorderStyle(1);
  Label3.SetBackColor(forms::QBColor(7));
  for (int m = 0; m <= 2; ++m) {
    Label4[m].SetCaption(std::to_string(m + 1));
    Label4[m].SetAlignment(forms::vbCenter);
    Label4[m].SetBorderStyle(1);
    Label4[m].SetBackColor(forms::QBColor(7));
    Picture1[m].SetBackColor(forms::QBColor(11));
  }
  for (int p = 0; p <= 17; ++p) {
    Label1[p].SetCaption(std::to_string(p + 1));
    Label1[p].SetAlignment(forms::vbCenter);
    Label1[p].SetBackColor(forms::QBColor(7));
  }
  Command2.SetCaption("ok  ( End )");
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command3.OnClick([this](int i) { Command3_Click(i); });
  Command4.OnClick([this] { Command4_Click(); });
  Command5.OnClick([this] { Command5_Click(); });
  Command6.OnClick([this] { Command6_Click(); });
  Command2.OnClick([this] { Command2_Click(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label3.OnClick([this] { Label3_Click(); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Picture1.OnClick([this](int i) { Picture1_Click(i); });
  Layout();
}

// The grid takes keys 0 to 90 in rows of 13 and the side column 91 to 94, which must agree with
// the order in kKeys.
void keya9::Layout() {
  using namespace forms::lay;
  std::vector<Node> lines;
  for (int m = 0; m <= 2; ++m) lines.push_back(Row({Cell(Label4[m]).Chars(2), Cell(Picture1[m]).W(7200).H(420)}));
  // The marks of the cursor's positions; the last one shows the length of the current line.
  std::vector<Node> marks = Each(Label1);
  marks.back().Says({"888"});
  lines.push_back(Row(marks).Uniform());
  SetLayout(Col({
      Group("按鍵 Keys",
            Col({Cell(Command6).W(13800),
                 Row({Grid(13, Each(Command1, 0, 90)).Uniform().W(900).H(420), Col(Each(Command1, 91, 94)).W(900).H(420)}),
                 Cell(Command5).W(13800)})),
      Row({Group("編輯 Editing", Col({Cell(Command4), Row({Cell(Command3[4]), Cell(Label3).Chars(2)}),
                                     Row({Cell(Command3[0]), Cell(Command3[3])})})),
           Group("文字 Lines", Col(lines)), Cell(Command2)}),
  }));
}

void keya9::Form_Load() {
  CenterOnScreen();
  // A lone "&" in a caption marks an access key; doubled it shows itself.
  for (int i = 0; i <= 94; ++i) Command1[i].SetCaption(std::string(KeyCharacter(i)) == "&" ? "&&" : KeyCharacter(i));
}

void keya9::Draw(int line) {
  colorqc::KeyLine& l = LineTexts[static_cast<size_t>(line)];
  // Must come before the marks: it holds the cursor between 1 and length + 1, so the mark index
  // below cannot go negative. Lines other than the current one get their text drawn but leave the
  // marks alone.
  colorqc::DrawKeyLine(Picture1[line - 1], l);
  if (line != CurrentLine) return;
  for (int p = 0; p <= 17; ++p) Label1[p].SetBackColor(forms::QBColor(7));
  // Positions past 18 share the last mark: cursor 25 lights index 17.
  Label1[std::min(l.cursor, 18) - 1].SetBackColor(forms::QBColor(14));
  Label1[17].SetCaption(std::to_string(l.Length()));
}

void keya9::PPP() { Draw(CurrentLine); }

void keya9::Form_Activate() {
  // A fresh form per opening: the lines come from the caller once.
  if (activated_) return;
  activated_ = true;
  auto& texts = colorqc::G().KeyboardTexts;
  for (int f = 1; f <= 3; ++f) {
    LineTexts[static_cast<size_t>(f)].text = text::Trim(texts[static_cast<size_t>(f)]);
    LineTexts[static_cast<size_t>(f)].ToEnd();
    Draw(f);
  }
  Label4_Click(0);
}

void keya9::Command1_Click(int index) {
  LineTexts[static_cast<size_t>(CurrentLine)].Type(KeyCharacter(index), InsertMode == 1);
  PPP();
}

void keya9::Command3_Click(int index) {
  colorqc::KeyLine& l = LineTexts[static_cast<size_t>(CurrentLine)];
  if (index == 0) l.cursor = 1;
  else if (index == 3) l.ToEnd();
  else if (index == 4) l.Delete();
  l.Hold();
  PPP();
}

void keya9::Command4_Click() {
  const int16_t keep = CurrentLine;
  for (int f = 1; f <= 3; ++f) {
    LineTexts[static_cast<size_t>(f)] = colorqc::KeyLine{};
    CurrentLine = static_cast<int16_t>(f);
    Draw(f);
  }
  CurrentLine = keep;
  Label4_Click(0);
}

void keya9::Command5_Click() { Label4_Click(CurrentLine % 3); }
void keya9::Command6_Click() { Command5_Click(); }

void keya9::Command2_Click() {
  auto& texts = colorqc::G().KeyboardTexts;
  for (int f = 1; f <= 3; ++f) texts[static_cast<size_t>(f)] = text::Trim(LineTexts[static_cast<size_t>(f)].text);
  Unload();
}

void keya9::Label1_Click(int index) {
  // May point past the text; PPP corrects it while drawing. With 4 characters, a click on mark 10
  // ends at cursor 5.
  LineTexts[static_cast<size_t>(CurrentLine)].cursor = index + 1;
  PPP();
}

void keya9::Label3_Click() {
  InsertMode = InsertMode == 0 ? 1 : 0;
  Label3.SetBackColor(forms::QBColor(InsertMode == 1 ? 14 : 7));
}

void keya9::Label4_Click(int index) {
  for (int m = 0; m <= 2; ++m) Label4[m].SetBackColor(forms::QBColor(7));
  Label4[index].SetBackColor(forms::QBColor(14));
  CurrentLine = static_cast<int16_t>(index + 1);
  LineTexts[static_cast<size_t>(CurrentLine)].ToEnd();
  PPP();
}

// A click on a line's box empties that line before selecting it; a click on its number only
// selects.
void keya9::Picture1_Click(int index) {
  LineTexts[static_cast<size_t>(index + 1)] = colorqc::KeyLine{};
  Label4_Click(index);
}
