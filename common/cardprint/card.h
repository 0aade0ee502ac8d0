// The drawing of a dispensed-recipe card, shared by the card window (tres) and the hub's label
// window (hub::tres): both show a history record in the same labels and place its texts by the
// same layout boxes, so one card comes out alike from either.
#pragma once
#include <algorithm>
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
