// Values the production machine's recipe and master-data screens hand to one another: set
// by one screen just before it shows the other, read when the other loads or when the first
// is activated again. One program-wide set; Reset() for tests.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

namespace prodshare {

struct Shared {
  // The text the recipe entry screen gives the keypad, and what the keypad gives back.
  std::string KeypadText;
  // The text-line file the recipe sheet asks the text-line editor to open (0..23), and the
  // line picked there: "???" while a pick is pending, the text after a pick, else empty.
  int16_t TextFileNumber = 0;
  std::string PickedLineText;
  // First and last search hit the hit list prints.
  std::array<int32_t, 2> HitPrintRange{};
  // The usage-log month (yyyymm) the chemical usage list totals.
  std::string UsageMonthKey;
};

Shared& S();
void Reset();

}  // namespace prodshare

namespace prodshare {
// Catalogue text `record` of the program's text set, trimmed; `fallback` when the record
// cannot be read or is empty.
std::string CatalogueCaption(int16_t record, const std::string& fallback);
// The heads of a usage-log month view (the usage search and the chemical master): the 8 year
// labels, the 24 month labels (the first 12 numbered) and the 31 numbered day labels, white
// on grey.
void StyleMonthHeads(forms::ControlArray<forms::Label>& years, forms::ControlArray<forms::Label>& months,
                     forms::ControlArray<forms::Label>& days);
}  // namespace prodshare
