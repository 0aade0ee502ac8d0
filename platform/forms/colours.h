// What the screen shows of a control's colours, and what a form's description asks its
// controls to hold: used by the views and the layout check.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

namespace forms {

// The colours a text is shown in and on (packed RGB). Colours that carry a state must stay
// apart on the screen, so a fore colour below kReadableContrast on its ground is not replaced
// by black or white: it is shown as the nearest colour of its own hue that reads (darker or
// lighter); where there is none (black, white, greys, or a hue that would have to become near
// black or white) the text keeps its colour and the ground under it becomes a black or white
// band (`band`).
struct ShownColors {
  uint32_t fore = 0, ground = 0;
  bool band = false;
};
ShownColors ReadableColors(uint32_t fore, uint32_t ground);

// The ground a control's text stands on as the form set it: its back colour, or the form's
// for a transparent label.
uint32_t GroundOf(const Control& c);
// What the control's text is shown in and on: the fore colour on its ground when it reads;
// otherwise ReadableColors for a fore colour the form set, and black or white (whichever reads
// better) for the default lettering on a back colour the form set. Control::ShownForeColor is
// its fore colour.
ShownColors ShownColorsOf(const Control& c);

// The sample texts (the widest values of a field) and, for a status label, the longest words
// (Says) the form's description gives a control.
std::vector<std::string> SamplesOf(const Form& f, const Control& c);

}  // namespace forms
