// Entry boxes of the console's settings and calibration screens. A box taking the focus is
// emptied for the new value, typed over from its start; the up arrow goes to the box before;
// a box left empty gets back what it showed, and a 0 leaves it empty.
#pragma once
#include <string>

#include "platform/forms/forms.h"
#include "platform/text/text.h"

namespace screenutil {

// Typing replaces the box's text from its start, at any length.
inline void TypeOver(forms::TextBox& box) {
  box.SetMaxLength(0);
  box.SetOvertype(true);
  box.SetSelStart(0);
}

// A box taking the focus: `previous` keeps its text, the box is emptied and typed over.
inline void StartEntry(forms::TextBox& box, std::string& previous) {
  previous = box.Text();
  box.SetText("");
  TypeOver(box);
}

// A box losing the focus: left empty (blanks only) it shows `previous` again; "0" empties it.
inline void EndEntry(forms::TextBox& box, const std::string& previous) {
  if (text::Trim(box.Text()).empty()) box.SetText(previous);
  else if (box.Text() == "0") box.SetText("");
}

// Up arrow in box `index`: the key is used up and the box before takes the focus (none
// before the first).
inline void UpToPrevious(forms::ControlArray<forms::TextBox>& boxes, int index, int& code) {
  if (code == forms::vbKeyUp && index > 0) {
    code = 0;
    boxes[index - 1].SetFocus();
  }
}

}  // namespace screenutil
