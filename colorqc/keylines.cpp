/*
 * Edits a line by cutting it at the cursor and joining the pieces, then holds the cursor in range,
 * which drawing does as well, so that a cursor a caller set freely is corrected before use.
 */
#include "colorqc/keylines.h"

#include "platform/text/text.h"

namespace colorqc {

int KeyLine::Length() const { return static_cast<int>(text::Len(text)); }

void KeyLine::Hold() {
  if (cursor > Length() + 1) cursor = Length() + 1;
  if (cursor < 1) cursor = 1;
}

// Cursor 2 in "ABCD": typing X gives "AXBCD" when inserting and "AXCD" when overwriting. Behind
// the last character both modes append.
void KeyLine::Type(const std::string& ch, bool insert) {
  const int n = Length();
  const size_t p = static_cast<size_t>(cursor);
  if (cursor > n)
    text += ch;
  else if (insert)
    text = text::Left(text, p - 1) + ch + text::Mid(text, p);
  else
    text = text::Left(text, p - 1) + ch + text::Mid(text, p + 1);
  ++cursor;
  Hold();
}

void KeyLine::Delete() {
  if (cursor >= 1 && cursor <= Length()) {
    const size_t p = static_cast<size_t>(cursor);
    text = text::Left(text, p - 1) + text::Mid(text, p + 1);
  }
  Hold();
}

void DrawKeyLine(forms::PictureBox& box, KeyLine& line) {
  line.Hold();
  box.Cls();
  box.canvas.SetCurrentX(100);
  box.canvas.SetCurrentY(30);
  const int n = line.Length();
  for (int c = 1; c <= n; ++c) {
    box.canvas.SetForeColor(forms::QBColor(c == line.cursor ? 12 : 0));
    box.canvas.Print(text::Mid(line.text, static_cast<size_t>(c), 1), false);
  }
  box.canvas.SetForeColor(forms::QBColor(0));
}

}  // namespace colorqc
