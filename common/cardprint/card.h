// The drawing of a dispensed-recipe card, shared by the card window (tres) and the hub's label
// window (hub::tres): both show a history record in the same labels and place its texts by the
// same layout boxes, so one card comes out alike from either.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/print/canvas.h"
#include "platform/text/text.h"

namespace cardprint {

// Decimal alignment of an amount column: the number formatted "###0.0###" put into a field of
// ten blanks so that its point stands in column 5. Numbers of five or more digits before the
// point are given as formatted.
std::string AlignAmount(double value);

// The canvases a card goes to: the preview and, while printing, the printer.
class CardPen {
 public:
  CardPen(print::Canvas& preview, print::Canvas* printer) : preview_(preview), printer_(printer) {}
  // A card with its origin at (x, y): black text of the given size on a transparent fill.
  void Start(int32_t x, int32_t y, int32_t fontSize);
  // Text at (x, y) of the card; nothing where either is 0 (an item the layout leaves out).
  void Text(int32_t x, int32_t y, const std::string& s);

 private:
  print::Canvas& preview_;
  print::Canvas* printer_;
};

// Cells of cards on a page, from the layout boxes: steps across and down (boxes 20 and 21),
// cards a row (box 23, 1 to 5) and rows a page (box 24, at least 1).
struct CardGrid {
  int32_t x = 300, y = 300, dx = 0, dy = 0;
  int32_t perRow = 1, rows = 1, j = 1, i = 1;

  template <class Box>
  static CardGrid FromBoxes(Box box) {
    CardGrid g;
    g.dx = box(20);
    g.dy = box(21);
    g.perRow = std::clamp<int32_t>(box(23), 1, 5);
    g.rows = std::max<int32_t>(box(24), 1);
    return g;
  }
  // To the next cell after a card. A full page goes on to a new printer page when `printer` is
  // given; without one (the preview shows one page) false: drawing stops.
  bool Advance(print::Canvas* printer);
};

// Empties the fifteen line labels of a record display (Label3/4/5/6/9/16); the amount column
// gets the text colour `amountColour`.
template <class Window>
void ClearCardLines(Window& w, int amountColour) {
  for (int i = 0; i < 15; ++i) {
    for (auto* a : {&w.Label3, &w.Label4, &w.Label5, &w.Label6, &w.Label9, &w.Label16}) (*a)[i].SetCaption("");
    w.Label4[i].SetForeColor(amountColour);
  }
}

// The captions that both windows give alike: line numbers, months, layout numbers, quick
// ranges, the X and Y labels, the weights-view switch, and the search, test-save and delete
// buttons.
template <class Window>
void CardCaptions(Window& w) {
  static const char* const kQuickRanges[10] = {"48", "36", "30", "24", "18", "8", "12", "4", "2", "1"};
  for (int i = 0; i < 15; ++i) w.Label2[i].SetCaption(std::to_string(i + 1));
  for (int m = 0; m < 12; ++m) w.Label13[m].SetCaption(text::Format(m + 1, "00"));
  for (int b = 0; b < 8; ++b) w.Label10[b].SetCaption(std::to_string(b + 1));
  for (int i = 0; i < 10; ++i) w.Label11[i].SetCaption(kQuickRanges[i]);
  w.Label1[34].SetCaption("X");
  w.Label1[35].SetCaption("Y");
  w.Label1[50].SetCaption("c");
  w.Command1[2].SetCaption("~");
  w.Command1[3].SetCaption("測試存檔");
  w.Command1[5].SetCaption("KILL");
}

// The window opened: no preview (its canvas parked), the amounts view, the texts read.
template <class Window>
void StartCardWindow(Window& w, int16_t& weightsView) {
  w.CenterOnScreen();
  w.PreviewShown = 0;
  weightsView = 0;
  w.PrintToPrinter = 0;
  w.PUTPP(1);
  w.pvbvb();
}

// The events that both windows handle alike, each to the window's procedure of its name.
template <class Window>
void ConnectCardEvents(Window& w) {
  w.OnLoad([&w] { w.Form_Load(); });
  w.Command1.OnClick([&w](int i) { w.Command1_Click(i); });
  w.Label1.OnClick([&w](int i) { w.Label1_Click(i); });
  w.Label7.OnClick([&w](int i) { w.Label7_Click(i); });
  w.Label10.OnClick([&w](int i) { w.Label10_Click(i); });
  w.Label11.OnClick([&w](int i) { w.Label11_Click(i); });
  w.Label12.OnClick([&w](int i) { w.Label12_Click(i); });
  w.Label13.OnClick([&w](int i) { w.Label13_Click(i); });
  w.Label14.OnClick([&w](int i) { w.Label13_Click(i); });
  w.Label15.OnClick([&w](int i) { w.Label15_Click(i); });
  w.Picture1.OnClick([&w] { w.Picture1_Click(); });
  w.Text2.OnGotFocus([&w](int i) { w.Text2_GotFocus(i); });
  w.Text2.OnKeyDown([&w](int i, int& code, int shift) { w.Text2_KeyDown(i, code, shift); });
  w.Text2.OnKeyPress([&w](int i, int& key) { w.Text2_KeyPress(i, key); });
  w.Text2.OnLostFocus([&w](int i) { w.Text2_LostFocus(i); });
}

// Record display, line `line` (1 to 15) of history record h: its bottle mark, code and kind.
template <class Window, class History>
void ShowLineCodes(Window& w, int line, const History& h) {
  const int i = line - 1;
  w.Label16[i].SetCaption(text::Format(h.bytes[History::kBottleMarks - 1 + i], "###0"));
  w.Label3[i].SetCaption(h.ComponentCode(line));
  w.Label6[i].SetCaption(h.Kind(line));
}

// Record display, the amounts of line `line`: as dispensed and as ordered with the unit, or in
// the weights view the weighed and the target weight (grams) and their difference. Each
// window gives them in the precision it computes them in.
template <class Window, class T>
void ShowLineAmounts(Window& w, int line, bool weightsView, T actual, T ordered, T weighed, T target, T difference,
                     const std::string& unit) {
  const int i = line - 1;
  if (!weightsView) {
    w.Label4[i].SetCaption(text::Format(actual, "##0.0###"));
    w.Label9[i].SetCaption(text::Format(ordered, "###0.0###"));
    w.Label5[i].SetCaption(unit);
  } else {
    w.Label4[i].SetCaption(text::Format(weighed, "##0.00"));
    w.Label9[i].SetCaption(text::Format(target, "##0.00"));
    w.Label5[i].SetCaption(text::Format(difference, "#0.00"));
  }
}

// The colour of a line's amount: light grey within 2 % of the ordered amount, else light red
// when the weighed weight is more than 0.02 g off its target, light yellow when it is not.
template <class T>
int ToleranceColour(T actual, T ordered, T difference) {
  const T deviation = std::abs(T(1) - actual / ordered) * T(100);
  if (!(deviation > T(2))) return 7;
  return difference > T(0.02) ? 12 : 14;
}

// Record display, the header of history record h: job code, material, text, liquor ratio,
// goods weight, total bath and the stamp.
template <class Window, class History>
void ShowCardHeader(Window& w, const History& h) {
  w.Label1[1].SetCaption(h.JobCode());
  w.Label1[3].SetCaption(h.Material());
  w.Label1[5].SetCaption(h.Text20());
  w.Label1[7].SetCaption(h.LiquorRatio());
  w.Label1[9].SetCaption(h.GoodsWeight());
  w.Label1[11].SetCaption(h.TotalBath());
  w.Label1[15].SetCaption(h.Year());
  w.Label1[16].SetCaption(h.Month());
  w.Label1[17].SetCaption(h.Day());
  w.Label1[18].SetCaption(h.Hour());
  w.Label1[19].SetCaption(h.Minute());
}

// The print run's range from the range boxes (43 and 44): at most 100 records from the first,
// within the month's `count` records, written back into the boxes.
template <class Window>
void PrintRange(Window& w, int32_t count, int32_t& first, int32_t& last) {
  first = text::CLng(text::Val(w.Text2[43].Text()));
  last = text::CLng(text::Val(w.Text2[44].Text()));
  if (last < first) last = first;
  if (last - first >= 100) last = first + 99;
  if (count < first) first = count;
  if (count < last) last = count;
  if (last < first) last = first;
  w.Text2[43].SetText(text::Format(first, "####0"));
  w.Text2[44].SetText(text::Format(last, "####0"));
}

// A quick range chosen (Label11 `index`, its caption the number of records): the last records
// of the month's `count()` in the range boxes, the print buttons ready.
template <class Window, class Count>
void ChooseQuickRange(Window& w, int index, Count count) {
  for (int k = 0; k <= 9; ++k) w.Label11[k].SetBackColor(0);
  w.Label11[index].SetBackColor(9);
  const int32_t n = count();
  if (n <= 0) return;
  const int32_t first = std::max<int32_t>(n - text::CLng(text::Val(w.Label11[index].Caption())) + 1, 1);
  w.Text2[43].SetText(text::Format(first, "###0"));
  w.Text2[44].SetText(text::Format(n, "###0"));
  w.Command1[6].SetEnabled(true);
  w.Command1[7].SetEnabled(true);
  w.Command1[6].SetFocus();
}

// The list's first record after a page step from `shown` (60 on, or back): 60 at the least,
// the month's `count` at the most.
inline int32_t PageStep(int32_t shown, bool forward, int32_t count) {
  int32_t n = shown + (forward ? 60 : -60);
  if (n < 60) n = 60;
  if (n > count) n = count;
  return n;
}

// The month's record count, shown and taken as the first record of the list.
template <class Window>
void ShowListCount(Window& w, int32_t count) {
  const std::string s = text::Format(count, "####0");
  w.Label1[25].SetCaption(s);
  w.Text1.SetText(s);
}

// The list page: sixty records from the one in Text1 down, each with its job code in the
// colour of its worst line (`show(r, colour)` shows record r and gives that colour,
// `jobCode()` the code of the record shown); then the first of them is shown.
template <class Window, class Show, class JobCode>
void FillList(Window& w, Show show, JobCode jobCode) {
  int32_t n = text::CLng(text::Val(w.Text1.Text()));
  for (int i = 0; i < 60; ++i, --n) {
    if (n < 1) {
      w.Label7[i].SetCaption("");
      w.Label8[i].SetCaption("");
      continue;
    }
    w.Label7[i].SetCaption(text::Format(n, "####0"));
    int16_t colour = 7;
    show(n, colour);
    w.Label8[i].SetCaption(text::Trim(jobCode()));
    w.Label8[i].SetForeColor(colour);
  }
  w.Label7_Click(0);
}

// The buttons that both windows handle alike: 0 and 1 page the list (the month holding
// `count()` records), 2 searches, 4 closes the preview (or, with none shown, the window by
// `close()`), 6 previews the range, 8 saves the layout. False for the others.
template <class Window, class Count, class Close>
bool CardCommand(Window& w, int index, Count count, Close close) {
  switch (index) {
    case 0:
    case 1: {
      const int32_t n = count();
      w.Text1.SetText(text::Format(PageStep(text::CLng(text::Val(w.Text1.Text())), index == 0, n), "####0"));
      w.PRINTSS(1);
      return true;
    }
    case 2:
      w.j8889();
      return true;
    case 4:
      if (w.PreviewShown == 1) w.PUTPP(1);
      else close();
      return true;
    case 6:
      w.PrintToPrinter = 0;
      w.PUTPP(0);
      return true;
    case 8:
      w.lisepp(2);
      return true;
    default:
      return false;
  }
}

// The print button: the range (or the records picked) drawn on the printer, the range boxes
// emptied after.
template <class Window>
void PrintOnPrinter(Window& w) {
  w.Command1[7].SetEnabled(false);
  w.PrintToPrinter = 1;
  w.PUTPP(0);
  w.Text2[43].SetText("");
  w.Text2[44].SetText("");
}

// The test record of the window's test save: fifteen lines "K-101".. of amounts n + k / 1000
// (ordered as `ordered(k)` gives them), dyes on lines 1-9, auxiliaries after, and a header of
// liquor ratio 20, 9.99 g goods and a bath of 1234.56.
template <class History, class Amounts, class Ordered>
void FillTestRecord(History& h, Amounts& amounts, int n, Ordered ordered) {
  h.SetJobCode("NAME-" + std::to_string(n));
  h.SetMaterial("KIND-" + std::to_string(n));
  for (int k = 1; k <= 15; ++k) {
    h.SetComponentCode(k, "K-" + text::Str(k + 100));
    h.SetAmount(k, text::Format(k / 1000.0 + n, "0000.00000"));
    amounts.SetOrderedAmount(k, ordered(k));
    h.SetUnit(k, k <= 9 ? "%" : "g/l");
    h.SetKind(k, k <= 9 ? "D" : "A");
  }
  h.SetLiquorRatio("20");
  h.SetGoodsWeight("09.99");
  h.SetTotalBath("1234.56");
}

// Draws card r at (x, y) from the record display of window `w` (header values in Label1, the
// fifteen lines in Label3/4/5/6/9/16) by its layout boxes, `box(i)` being the value of box i.
// `afterCaptions` draws what the window adds after the layout captions.
template <class Window, class Box, class Extra>
void DrawCard(Window& w, CardPen& pen, int32_t r, int32_t x, int32_t y, Box box, Extra afterCaptions) {
  pen.Start(x, y, std::clamp<int32_t>(box(22), 6, 36));
  auto cap = [&w](int i) { return text::Trim(w.Label1[i].Caption()); };
  pen.Text(box(39), box(40), "No. " + cap(46) + text::Format(r, "#####0"));
  for (int k = 0; k < 7; ++k) pen.Text(box(25 + 2 * k), box(26 + 2 * k), cap(27 + k));
  afterCaptions();
  for (int k = 0; k < 6; ++k) pen.Text(box(2 * k), box(2 * k + 1), cap(1 + 2 * k));
  pen.Text(box(12), box(13), cap(15) + "\\" + cap(16) + "\\" + cap(17) + " " + cap(18) + ":" + cap(19));
  int32_t lineY = box(15);
  for (int i = 0; i < 15; ++i) {
    std::string code = text::Trim(w.Label3[i].Caption());
    double amount = text::Val(w.Label4[i].Caption());
    if (code.empty() || !(amount > 0)) continue;
    pen.Text(box(14), lineY, code);
    pen.Text(box(16), lineY, AlignAmount(amount));
    pen.Text(box(41), lineY, AlignAmount(text::Val(w.Label9[i].Caption())));
    pen.Text(box(17), lineY, text::Trim(w.Label5[i].Caption()));
    pen.Text(box(18), lineY, text::Trim(w.Label6[i].Caption()));
    pen.Text(box(45), lineY, text::Trim(w.Label16[i].Caption()));
    lineY += box(19);
  }
}

}  // namespace cardprint
