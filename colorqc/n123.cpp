/*
 * Runs a keypad form on which up to four numbers are typed and passed back through elements 1 to 4
 * of the shared KeyboardTexts. The first activation copies those texts into LineTexts; keys and
 * clicks then edit the line CurrentLine names, and PPP redraws it. The OK button writes all four
 * lines back and unloads the form. Controls count from 0 but lines and texts from 1, so handlers
 * convert between index and CurrentLine.
 */
#include "colorqc/n123.h"

#include "colorqc/qcshared.h"
#include "platform/text/text.h"

n123::n123() : Form("n123") {
  SetCaption("!!!");
  for (int m = 0; m <= 3; ++m) {
    Label4[m].SetCaption(std::to_string(m + 1));
    Label4[m].SetAlignment(forms::vbCenter);
    Label4[m].SetBorderStyle(1);
    Label4[m].SetBackColor(forms::QBColor(7));
    Label6[m].SetCaption("+");
    Label6[m].SetAlignment(forms::vbCenter);
    Label6[m].SetBorderStyle(1);
    Label6[m].SetBackColor(forms::QBColor(15));
    Picture1[m].SetBackColor(forms::QBColor(11));
  }
  for (int d = 0; d <= 9; ++d) Command1[d].SetCaption(std::to_string(d));
  Command1[10].SetCaption(".");
  Command5.SetCaption("Enter");
  Command4.SetCaption("Cancel");
  Command2.SetCaption("Ok  ( End )");
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Picture1.OnClick([this](int i) { Picture1_Click(i); });
  Command5.OnClick([this] { Command5_Click(); });
  Command4.OnClick([this] { Command4_Click(); });
  Command2.OnClick([this] { Command2_Click(); });
  Layout();
}

void n123::Layout() {
  using namespace forms::lay;
  std::vector<Node> lines;
  for (int m = 0; m <= 3; ++m)
    lines.push_back(Row({Cell(Label4[m]).Chars(2), Cell(Label6[m]).Chars(2).Says({"+", "-"}), Cell(Picture1[m]).W(3600).H(420)}));
  auto key = [this](int d) { return Cell(Command1[d]).W(700).H(560); };
  SetLayout(Col({
      Group("數值 Lines", Col(lines)),
      Group("按鍵 Keys", Row({Col({Row({key(7), key(8), key(9)}), Row({key(4), key(5), key(6)}),
                                   Row({key(1), key(2), key(3)}), Row({Cell(Command1[0]).W(1400).H(560), key(10)})}),
                              Cell(Command5).W(1000).H(2240)})),
      Row({Cell(Command4), Gap(600, 0), Cell(Command2)}),
  }));
}

void n123::Form_Load() {
  CenterOnScreen();
  LineCount = 4;
  Activating = 1;
}

// Redraws the line CurrentLine names, which must be 1 to 4 because it also picks the picture box.
// While Activating is 1, the cursor is first moved to the end.
void n123::PPP() {
  colorqc::KeyLine& l = LineTexts[static_cast<size_t>(CurrentLine)];
  if (Activating == 1) l.ToEnd();
  colorqc::DrawKeyLine(Picture1[CurrentLine - 1], l);
}

void n123::Form_Activate() {
  // A later activation must not load the shared texts again, as that would overwrite what has been
  // typed.
  if (activated_) return;
  activated_ = true;
  auto& texts = colorqc::G().KeyboardTexts;
  // A text whose value is 0 becomes an empty line, so typing does not continue behind an old zero.
  for (int f = 1; f <= 4; ++f)
    if (text::Val(texts[static_cast<size_t>(f)]) == 0) texts[static_cast<size_t>(f)].clear();
  for (int f = 1; f <= 4; ++f) {
    CurrentLine = static_cast<int16_t>(f);
    LineTexts[static_cast<size_t>(f)].text = text::Trim(texts[static_cast<size_t>(f)]);
    LineTexts[static_cast<size_t>(f)].ToEnd();
    PPP();
  }
  Label4_Click(0);
  Activating = 0;
}

void n123::Command1_Click(int index) {
  const std::string ch = index == 10 ? "." : std::to_string(index);
  LineTexts[static_cast<size_t>(CurrentLine)].Type(ch, false);
  PPP();
}

// Makes a line current, highlights its number and redraws it. Other handlers call this to change
// lines so that highlight and CurrentLine agree.
void n123::Label4_Click(int index) {
  for (int m = 0; m <= 3; ++m) Label4[m].SetBackColor(forms::QBColor(7));
  Label4[index].SetBackColor(forms::QBColor(14));
  CurrentLine = static_cast<int16_t>(index + 1);
  LineTexts[static_cast<size_t>(CurrentLine)].ToEnd();
  PPP();
}

void n123::Label6_Click(int index) { Label6[index].SetCaption(Label6[index].Caption() == "+" ? "-" : "+"); }

void n123::Picture1_Click(int index) {
  // Emptied before Label4_Click, whose redraw then shows the blank line.
  LineTexts[static_cast<size_t>(index + 1)] = colorqc::KeyLine{};
  Label4_Click(index);
}

void n123::Command5_Click() { Label4_Click(CurrentLine % LineCount); }

// Empties and redraws all four lines, then returns to the first; the form stays open.
void n123::Command4_Click() {
  for (int f = 1; f <= 4; ++f) {
    LineTexts[static_cast<size_t>(f)] = colorqc::KeyLine{};
    CurrentLine = static_cast<int16_t>(f);
    PPP();
  }
  Label4_Click(0);
}

void n123::Command2_Click() {
  auto& texts = colorqc::G().KeyboardTexts;
  for (int f = 1; f <= 4; ++f) {
    std::string& line = LineTexts[static_cast<size_t>(f)].text;
    // The sign label takes effect here, as a minus put before the typed text.
    if (text::Trim(Label6[f - 1].Caption()) == "-") line = "-" + line;
    texts[static_cast<size_t>(f)] = text::Trim(line);
  }
  Unload();
}
