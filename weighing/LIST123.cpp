/*
 * Shows an editing grid of print positions beside a two-step picker of numbered slots. Choosing a
 * block relabels the hundred slot cells and selects the first; the choice is kept only as captions
 * and colours. The text boxes form one run of indexes, which the layout and the Enter and Up keys
 * rely on. PRINTSSS sends a fixed page to the printer and takes nothing from the grid.
 */
#include "weighing/LIST123.h"

#include "platform/forms/layout.h"
#include "platform/print/print.h"
#include "platform/text/text.h"


LIST123::LIST123() : Form("LIST123") {
  SetCaption("LIST123");
  Label1[0].SetCaption("~");
  for (int r = 1; r <= 24; ++r) Label1[r].SetCaption(text::Format(r, "#0"));
  // The first five head the columns of the grid, the other six the page boxes 120 to 125.
  static const char* const kHeadings[11] = {"X", "Y", "大小", "顏色", "字", "X", "X 間隔", "Y", "Y 間隔", "頁", "全字"};
  for (int i = 0; i <= 10; ++i) Label2[i].SetCaption(kHeadings[i]);
  Command1[0].SetCaption("End");
  Command1[1].SetCaption("SAVE");
  Label3.ForEach([](int, forms::Label& l) { l.SetBorderStyle(1); });
  Label4.ForEach([](int, forms::Label& l) { l.SetBorderStyle(1); });
  OnLoad([this] { Form_Load(); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& k, int s) { Text1_KeyDown(i, k, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Layout();
}

void LIST123::Layout() {
  using namespace forms::lay;
  std::vector<Node> rows{Gap(10, 10)};
  for (int i = 0; i <= 4; ++i) rows.push_back(Cell(Label2[i]));
  for (int r = 0; r < 24; ++r) {
    rows.push_back(Cell(Label1[r + 1]));
    // Box 5 * r + c is column c of row r, so the 24 rows take 0 to 119; the fifth column is wider,
    // like page box 125.
    for (int c = 0; c < 5; ++c) rows.push_back(Cell(Text1[5 * r + c]).Chars(c == 4 ? 12 : 5));
  }
  std::vector<Node> page;
  for (int i = 5; i <= 10; ++i) page.push_back(Cell(Label2[i]));
  for (int i = 120; i <= 125; ++i) page.push_back(Cell(Text1[i]).Chars(i == 125 ? 12 : 5));
  SetLayout(Row({
      Col({Group("列印位置 Print positions", Grid(6, rows)), Group("頁 Page", Row({Cell(Label1[0]), Grid(6, page)})),
           Row({Cell(Command1[0]), Cell(Command1[1])})}),
      // The slot numbers follow the chosen block (1..6000).
      Col({Group("區塊 Blocks", Grid(6, Each(Label4)).Uniform().Says({"88"})),
           Group("編號 Slots", Grid(10, Each(Label3)).Uniform().Chars(5).Says({"8888"})),
           Cell(Picture1).W(1200).H(600)}),
  }));
}

void LIST123::Form_Load() { Label4_Click(0); }

// Block b covers slots b * 100 - 99 to b * 100: block 3 gives 201 to 300, block 60 ends at 6000.
// The captions are set before the clicked one is parsed.
void LIST123::Label4_Click(int index) {
  for (int i = 0; i <= 59; ++i) {
    Label4[i].SetCaption(text::Format(i + 1, "##0"));
    Label4[i].SetBackColor(0);
  }
  Label4[index].SetBackColor(9);
  const int b = static_cast<int>(text::Val(Label4[index].Caption()));
  for (int i = 0; i <= 99; ++i) Label3[i].SetCaption(text::Format(b * 100 - 99 + i, "####0"));
  Label3_Click(0);
}

void LIST123::Label3_Click(int index) {
  for (int i = 0; i <= 99; ++i) Label3[i].SetBackColor(0);
  Label3[index].SetBackColor(12);
}

void LIST123::Command1_Click(int index) {
  // Ends the whole program, not just this form.
  if (index == 0) forms::EndProgram(0);
  // "SAVE" stores nothing yet.
}

void LIST123::Text1_GotFocus(int index) {
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

void LIST123::Text1_KeyPress(int index, int& key) {
  if (key == forms::vbKeyReturn) return;
  Text1[index].SetSelLength(1);
}

void LIST123::Text1_KeyDown(int index, int& keyCode, int) {
  if (keyCode == forms::vbKeyReturn) {
    // Box 125 is the last, so Enter moves on to the SAVE button there, if it is enabled; index + 1
    // would run past the array.
    if (index > 124) {
      if (Command1[1].Enabled()) Command1[1].SetFocus();
    } else {
      Text1[index + 1].SetFocus();
    }
  } else if (keyCode == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}

void LIST123::PRINT55() {
  for (int r = 0; r < 24; ++r)
    if (!text::Trim(Text1[5 * r + 4].Text()).empty()) Picture1.canvas.SetFillColor(forms::QBColor(0));
}

// Places each text by setting X and Y before Print: "000" at the top, the page number at the foot.
// EndDoc comes last because it closes the print job.
void LIST123::PRINTSSS() {
  print::Canvas& p = print::Printer();
  p.SetForeColor(forms::QBColor(0));
  p.SetCurrentX(200);
  p.SetCurrentY(60);
  p.Print("000");
  p.SetFontSize(1);
  p.SetFontSize(9);
  p.SetCurrentX(11000);
  p.SetCurrentY(15550);
  p.Print("-" + text::Format(1, " ### ") + "-");
  p.SetCurrentX(0);
  p.SetCurrentY(15550);
  p.Print("");
  p.SetFontSize(9);
  p.EndDoc();
  SetMousePointer(0);
}
