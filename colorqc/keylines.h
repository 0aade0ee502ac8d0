// The text lines of the on-screen keyboard and keypad: a line with its cursor (1 to length + 1,
// length + 1 behind the last character), typing in overwrite or insert mode, Home, End, Del,
// and drawing a line into its box with the character at the cursor in light red.
#pragma once
#include <string>

#include "platform/forms/forms.h"

namespace colorqc {

struct KeyLine {
  std::string text;   // UTF-8; positions count characters
  int cursor = 1;

  int Length() const;
  void Hold();                                    // cursor between 1 and length + 1
  void ToEnd() { cursor = Length() + 1; }
  void Type(const std::string& ch, bool insert);  // then cursor + 1, held at length + 1
  void Delete();                                  // the character at the cursor, when there is one
};

// Clears the box and writes the line from 100 twips left and 30 twips down.
void DrawKeyLine(forms::PictureBox& box, KeyLine& line);

}  // namespace colorqc
