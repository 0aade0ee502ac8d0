/*
 * Shows the stock solutions thirty to a page and draws a chosen range of them as a list, on a
 * preview picture alone or on the printer as well. Derive turns a bottle number into a BottleLine
 * by way of the shared plsdat records; prints puts such lines into the grid and PUTPP draws them
 * on the canvases. The Text1 boxes are the working copy of the print layout: lisepp loads and
 * stores boxes 0 to 21, while 22 and 23 hold the range and are not stored. SendToPrinter has to be
 * set before PUTPP(0), which reads it to choose its targets.
 */
#include "console/pp10b.h"

#include <algorithm>

#include "common/vbdat.h"
#include "console/longestwords.h"
#include "console/plsdat.h"
#include "console/pp10print.h"
#include "console/screenutil.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

namespace {

constexpr int kBlack = 0, kLightGrey = 7, kLightRed = 12;
constexpr double kPageEnd = 10000;   // no line is drawn from this Y on

double Num(const std::string& s) { return text::Val(s); }

// The call leaves its text in the shared TextStoreResult, so it is copied out at once; a failed
// read gives an empty caption.
std::string CatalogueText(int16_t record) {
  int16_t mode = 1, rec = record, set = 0;
  if (!vbdat::TextStoreFile(mode, rec, set)) return "";
  return vbdat::G().TextStoreResult;
}

void Draw(print::Canvas& c, double x, double y, const std::string& s) {
  c.SetCurrentX(x);
  c.SetCurrentY(y);
  c.Print(s);
}

}  // namespace

// The page of thirty bottles in two halves under the column headings, the page buttons, the
// print layout (heading positions, column positions, first line, lines a page, font, spacing),
// the range, the buttons and the preview.
void pp10b::Layout() {
  using namespace forms::lay;
  for (int i : {9, 10, 11}) Label1[i].SetVisible(false);   // no use of their own
  // The heading labels themselves go into the first half; the second half gets plain text copies
  // of their captions, which do not follow a later caption change.
  auto half = [&](int from) {
    std::vector<Node> g;
    for (int k = 0; k <= 5; ++k) g.push_back(from == 0 ? Cell(Label1[k]) : Text(Label1[k].Caption()));
    // Row j owns the six labels from 6 * j on, so the second half starts at row 15 with label 90.
    for (int j = from; j < from + 15; ++j) {
      g.push_back(Cell(Label2[6 * j]).Chars(3).Says({"120"}));
      g.push_back(Cell(Label2[6 * j + 1]).Says({longestwords::kDyeCode}));
      g.push_back(Cell(Label2[6 * j + 2]).Sample("888.8888"));
      g.push_back(Cell(Label2[6 * j + 3]).Sample("2026/12/31 23:59"));
      g.push_back(Cell(Label2[6 * j + 4]).Chars(3).Says({"888"}));
      g.push_back(Cell(Label2[6 * j + 5]).Sample("-8888.8"));
    }
    return Grid(6, g);
  };
  std::vector<Node> heads = {Text(""), Text("X"), Text("Y"), Text("欄 X Column")};
  for (int k = 0; k <= 5; ++k) {
    // A heading without a caption is shown by its number, which keeps the row of boxes
    // identifiable before the captions are read.
    heads.push_back(Text(Label1[k].Caption().empty() ? std::to_string(k + 1) : Label1[k].Caption()));
    heads.push_back(Cell(Text1[2 * k]).Chars(5));
    heads.push_back(Cell(Text1[2 * k + 1]).Chars(5));
    heads.push_back(Cell(Text1[12 + k]).Chars(5));
  }
  SetLayout(Col({
      Group("母液瓶 Stock solutions, 30 a page", Row({half(0), half(15)})),
      Row({Group("頁 Pages (first bottle)", Grid(14, Each(Label3)).Chars(4)),
           Group("列印版面 Print layout",
                 Row({Grid(4, heads), Grid(2, {Cell(Label1[7]), Cell(Text1[18]).Chars(5), Cell(Label1[8]), Cell(Text1[19]).Chars(5),
                                               Cell(Label1[12]), Cell(Text1[20]).Chars(5), Cell(Label1[13]),
                                               Cell(Text1[21]).Chars(5)})})),
           Col({Group("範圍 Range", Col({Cell(Label1[6]), Row({Cell(Text1[22]).Chars(5), Cell(Text1[23]).Chars(5)})})),
                Grid(2, Each(Command1))})}),
  }));
}

pp10b::pp10b() : Form("pp10b") {
  SetSize(11800, 9800);
  SetCaption("pp10b");
  for (int i = 0; i <= 179; ++i) {
    Label2[i].SetBackColor(kBlack);
    Label2[i].SetForeColor(kLightGrey);
  }
  Text1[22].SetFontBold(true);
  Text1[23].SetFontBold(true);
  Text1[22].SetFontSize(12);
  Text1[23].SetFontSize(12);
  // Printing and preview stay disabled until Enter is pressed in box 23, the end of the range; see
  // Text1_KeyPress.
  Command1[0].SetEnabled(false);
  Command1[2].SetEnabled(false);
  Picture1.SetBackColor(forms::RGB(220, 220, 220));
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Picture1.OnClick([this] { Picture1_Click(); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& code, int shift) { Text1_KeyDown(i, code, shift); });
  Text1.OnKeyPress([this](int i, int& key) { Text1_KeyPress(i, key); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void pp10b::Form_Load() {
  CenterOnScreen();
  // Each button shows the first bottle of its page: button 0 shows 1, button 55 shows 1651 and
  // covers up to 1680.
  for (int k = 0; k <= 55; ++k) Label3[k].SetCaption(text::Format(30 * k + 1, "###0"));
  PUTPP(1);
}

// Runs on each activation, so the grid returns to its first page and layout edits that were not
// stored are replaced by the stored values, if these can be read.
void pp10b::Form_Activate() {
  pvbvb();
  Label3_Click(0);
  lisepp(1);
  Command1[1].SetFocus();
}

void pp10b::pvbvb() {
  SetCaption(CatalogueText(801));
  for (int i = 0; i <= 5; ++i) Label1[i].SetCaption(CatalogueText(static_cast<int16_t>(802 + i)));
  Label1[7].SetCaption(CatalogueText(808));
  Label1[8].SetCaption(CatalogueText(809));
  Label1[13].SetCaption(CatalogueText(810));
  Label1[12].SetCaption(CatalogueText(811));
  Label1[6].SetCaption(CatalogueText(812));
  Command1[3].SetCaption(CatalogueText(813));
  Command1[1].SetCaption(CatalogueText(814));
  Command1[2].SetCaption(CatalogueText(815));
  Command1[0].SetCaption(CatalogueText(816));
  Layout();   // the second half repeats the headings just read
}

// Overwrites the shared StockSolution and DyeMaster records, so a caller must not expect them to
// survive the call.
pp10b::BottleLine pp10b::Derive(int16_t bottle) {
  BottleLine l;
  l.bottle = bottle;
  auto& g = plsdat::G();
  {
    int16_t mode = 1, rec = bottle;
    float age = 0;
    // A failed read resets the shared record, otherwise the previous bottle's concentrations and
    // stamp would show under this number. The age returned here is not used.
    if (!plsdat::StockSolutionFile(mode, rec, age)) g.StockSolution = records::StockSolutionRecord();
  }
  l.motherConcentration = g.StockSolution.Entry2();
  l.preparationConcentration = g.StockSolution.Entry3();
  l.stamp = g.StockSolution.Stamp();
  float age = 0;
  // Takes no bottle number, so it has to follow the load of this bottle's record.
  plsdat::StockSolutionAgeHours(age);

  int16_t mode = 8, rec = bottle;
  std::string code;
  float concentration = 0;
  // The record number is passed as a variable and tested again afterwards; without a dye the code
  // and validity keep their initial values.
  if (plsdat::DyeMasterFile(mode, rec, code, concentration) && rec > 0) {
    l.code = text::Trim(code);
    l.validity = text::CInt(text::Val(g.DyeMaster.Validity()));
  }
  // Hours left: a validity of 48 with an age of 50.5 gives -2.5. A validity of 0 means no limit is
  // known and gives the marker -999.
  l.remaining = l.validity != 0 ? l.validity - age : -999.0f;
  return l;
}

void pp10b::Label3_Click(int index) {
  for (int k = 0; k <= 55; ++k) Label3[k].SetBackColor(kBlack);
  Label3[index].SetBackColor(kLightRed);
  // Buttons count from 0, pages from 1.
  prints(static_cast<int16_t>(index + 1));
}

void pp10b::prints(int16_t page) {
  for (int i = 0; i <= 179; ++i) Label2[i].SetCaption("");
  for (int j = 0; j <= 29; ++j) {
    // Page 2 starts at 30 * 1 + 1 = 31 and ends at 60.
    const BottleLine l = Derive(static_cast<int16_t>(30 * (page - 1) + 1 + j));
    Label2[6 * j + 0].SetCaption(text::Format(l.bottle, "##0"));
    Label2[6 * j + 1].SetCaption(l.code);
    Label2[6 * j + 2].SetCaption(text::Format(l.motherConcentration, "##0.0###"));
    Label2[6 * j + 3].SetCaption(l.stamp);
    Label2[6 * j + 4].SetCaption(text::Format(l.validity, "##0"));
    Label2[6 * j + 5].SetCaption(text::Format(l.remaining, "##0.0"));
    // Both colours are set, because the labels are reused and would keep the red of the page shown
    // before.
    Label2[6 * j + 5].SetBackColor(l.Expired() ? kLightRed : kBlack);
  }
}

// Mode 1 loads the layout into the boxes, mode 2 stores it. Box i belongs to layout value i + 1,
// and a failed load leaves the boxes as they were.
void pp10b::lisepp(int16_t mode) {
  std::string name = "pp10.dat";
  auto& layout = plsdat::G().PrintLayout;
  if (mode == 1) {
    int16_t m = 1, rec = 1;
    if (!plsdat::PrintLayoutFile(m, rec, name)) return;
    for (int i = 0; i <= 21; ++i) Text1[i].SetText(text::Format(layout.Value(i + 1), "####0"));
  } else if (mode == 2) {
    for (int i = 0; i <= 21; ++i) layout.SetValue(i + 1, text::CInt(Num(Text1[i].Text())));
    int16_t m = 2, rec = 1;
    plsdat::PrintLayoutFile(m, rec, name);
  }
}

void pp10b::Headings(print::Canvas& preview, print::Canvas* printer) {
  for (int k = 0; k <= 5; ++k) {
    const std::string caption = text::Trim(Label1[k].Caption());
    const double x = Num(Text1[2 * k].Text()), y = Num(Text1[2 * k + 1].Text());
    // A coordinate of 0 leaves that heading out on both targets.
    if (x == 0 || y == 0) continue;
    Draw(preview, x, y, caption);
    if (printer) Draw(*printer, x, y, caption);
  }
}

// Mode 1 clears and hides the preview, mode 0 draws the list; other values do nothing.
void pp10b::PUTPP(int16_t mode) {
  if (mode == 1) {
    Picture1.Cls();
    Picture1.Move(1, 1, 1, 1);
    Picture1.SetVisible(false);
    return;
  }
  if (mode != 0) return;
  auto& preview = Picture1.canvas;
  Picture1.Cls();
  Picture1.Move(10, 10, 11400, 88000);
  Picture1.SetBackColor(forms::RGB(220, 220, 220));
  Picture1.SetVisible(true);

  const double font = std::clamp(Num(Text1[20].Text()), 6.0, 24.0);
  if (Num(Text1[22].Text()) > 3000) Text1[22].SetText("");
  if (Num(Text1[23].Text()) > 3000) Text1[23].SetText("");

  // A null printer means preview only; paging and closing the job depend on this pointer too.
  print::Canvas* printer = SendToPrinter == 1 ? &pp10print::Printer() : nullptr;
  for (print::Canvas* c : {&preview, printer}) {
    if (!c) continue;
    // Both targets get the same origin and font, so one set of coordinates serves both. With the
    // edge at -300, position 0 lies 300 units inside it.
    c->SetScaleLeft(-300);
    c->SetScaleTop(-300);
    c->SetFontSize(font);
    c->SetForeColor(forms::QBColor(0));
    c->SetFillStyle(print::kFillTransparent);
  }

  long first = static_cast<long>(Num(Text1[22].Text()));
  long last = static_cast<long>(Num(Text1[23].Text()));
  if (last > 1680) last = 1680;
  // A start beyond the end is moved to 30 before it: 50 and 40 become 10 and 40. The lower limit
  // is applied last because this subtraction can go below 1.
  if (first > last) first = last - 30;
  if (first < 1) first = 1;
  // The corrected range is written back so that the operator sees what is really drawn.
  Text1[22].SetText(text::Format(static_cast<double>(first), "####0"));
  Text1[23].SetText(text::Format(static_cast<double>(last), "####0"));

  Headings(preview, printer);

  double perPage = Num(Text1[19].Text());
  if (perPage > 80) perPage = 80;
  if (perPage < 1) perPage = 30;
  double spacing = Num(Text1[21].Text());
  if (spacing > 1000) spacing = 1000;
  // The minimum also guarantees that y advances, so lines cannot pile up on one spot.
  if (spacing < 50) spacing = 50;
  const double startY = Num(Text1[18].Text());
  double y = startY;
  int count = 0;
  const double x[6] = {Num(Text1[12].Text()), Num(Text1[13].Text()), Num(Text1[14].Text()),
                       Num(Text1[15].Text()), Num(Text1[16].Text()), Num(Text1[17].Text())};

  // Uses the printer without a test, so callers must check it first. Position and line count
  // restart together.
  auto newPage = [&] {
    printer->NewPage();
    y = startY;
    count = 0;
    Headings(preview, printer);
  };

  for (long n = first; n <= last; ++n) {
    const BottleLine l = Derive(static_cast<int16_t>(n));
    // Skipped before the page test, so a bottle that is not printed cannot start a new page.
    if (!l.Printable()) continue;
    // On paper a page that is full down to its end goes on on the next page, so that every
    // bottle of the range is printed.
    if (printer && y >= kPageEnd && count > 0) newPage();
    // Reached by the preview, which has no further pages, and by a start line already at the
    // limit, where count stays 0 and a new page would not help. Starting at 1000 with spacing 300,
    // the thirtieth line is at 9700 and the next would be at 10000.
    if (y >= kPageEnd) continue;
    // The list carries the preparation concentration, whereas the grid shows the mother
    // concentration.
    const std::string texts[6] = {text::Format(l.bottle, "###0"), l.code,
                                  text::Format(l.preparationConcentration, "###0.0###"), l.stamp,
                                  text::Format(l.validity, "###0"), text::Format(l.remaining, "###0.0")};
    for (int k = 0; k < 6; ++k) {
      Draw(preview, x[k], y, texts[k]);
      if (printer) Draw(*printer, x[k], y, texts[k]);
    }
    y += spacing;
    ++count;
    if (count > perPage && printer) newPage();
  }
  // Closes the print job once, after the whole range.
  if (printer) printer->EndDoc();
}

void pp10b::Command1_Click(int index) {
  switch (index) {
    case 0:
      SendToPrinter = 1;
      PUTPP(0);
      break;
    case 1:
      Unload();
      break;
    case 2:
      // Reset here because the flag keeps its value from an earlier print. Printing draws the
      // preview too.
      SendToPrinter = 0;
      PUTPP(0);
      break;
    case 3:
      lisepp(2);
      break;
    default:
      break;
  }
}

// A click on the preview closes it and uncovers the form.
void pp10b::Picture1_Click() { PUTPP(1); }

void pp10b::Text1_GotFocus(int index) {
  auto& box = Text1[index];
  screenutil::TypeOver(box);
}

void pp10b::Text1_KeyDown(int index, int& keyCode, int) {
  if (keyCode == forms::vbKeyUp && index != 0) Text1[index - 1].SetFocus();
}

void pp10b::Text1_KeyPress(int index, int& key) {
  if (key != 13) return;
  // Clears the key so that the box does not process Enter itself.
  key = 0;
  if (index == 23) {
    // Enabled before the focus moves, since a disabled button cannot take it.
    Command1[0].SetEnabled(true);
    Command1[2].SetEnabled(true);
    Command1[2].SetFocus();
  } else if (Text1.Exists(index + 1)) {
    Text1[index + 1].SetFocus();
  }
}

void pp10b::Text1_LostFocus(int index) {
  // PUTPP limits the value again, because a layout loaded by lisepp need not pass through this
  // check.
  if (index == 19 && Num(Text1[19].Text()) > 80) Text1[19].SetText("");
}
