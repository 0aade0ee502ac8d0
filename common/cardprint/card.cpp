/*
 * Draws card text on the preview and, if given, the printer; the pen shifts each canvas's origin
 * per card so layout positions stay card-relative, and the grid supplies the next origin.
 */
#include "common/cardprint/card.h"

namespace cardprint {

std::string AlignAmount(double value) {
  std::string t = text::Format(value, "###0.0###");
  size_t dot = t.find('.');
  int p = dot == std::string::npos ? static_cast<int>(t.size()) + 1 : static_cast<int>(dot) + 1;
  // For "12.5" the point is character 3, so the text starts in column 3 and its point lands in
  // column 5.
  int start = 6 - p;  // 1-based column of the text in the field
  if (start < 1) return t;
  std::string field(10, ' ');
  for (size_t k = 0; k < t.size() && start - 1 + k < field.size(); ++k) field[start - 1 + k] = t[k];
  return field;
}

void CardPen::Start(int32_t x, int32_t y, int32_t fontSize) {
  for (print::Canvas* c : {&preview_, printer_}) {
    if (!c) continue;
    c->SetScaleLeft(-x);
    c->SetScaleTop(-y);
    c->SetFontSize(fontSize);
    c->SetForeColor(print::Color::Palette(0));
    c->SetFillStyle(print::kFillTransparent);
  }
}

void CardPen::Text(int32_t x, int32_t y, const std::string& s) {
  if (x == 0 || y == 0) return;
  for (print::Canvas* c : {&preview_, printer_}) {
    if (!c) continue;
    c->SetCurrentX(x);
    c->SetCurrentY(y);
    c->Print(s);
  }
}

bool CardGrid::Advance(print::Canvas* printer) {
  // j is 1-based: with perRow 3, two calls step right and the third wraps to x 300.
  if (j < perRow) {
    x += dx;
    ++j;
    return true;
  }
  x = 300;
  j = 1;
  ++i;
  if (i > rows) {
    if (!printer) return false;
    printer->NewPage();
    y = 300;
    i = 1;
  } else {
    y += dy;
  }
  return true;
}

}  // namespace cardprint
