/*
 * Keeps the one set of values the screens pass to one another, and adds two helpers: a catalogue
 * text with a fallback, and the styling of the month-view heads. A value written into the set
 * stays there until it is overwritten or Reset runs.
 */
#include "production/recipes/screenshare.h"

#include "common/vbdat.h"
#include "platform/text/text.h"

namespace prodshare {

namespace {
Shared g_shared;
}

Shared& S() { return g_shared; }
// Assigns over the same object, so references from S() stay valid.
void Reset() { g_shared = Shared{}; }

}  // namespace prodshare

namespace prodshare {

std::string CatalogueCaption(int16_t record, const std::string& fallback) {
  int16_t mode = 1, rec = record, set = 0;
  if (!vbdat::TextStoreFile(mode, rec, set)) return fallback;
  const std::string t = text::Trim(vbdat::G().TextStoreResult);
  return t.empty() ? fallback : t;
}

void StyleMonthHeads(forms::ControlArray<forms::Label>& years, forms::ControlArray<forms::Label>& months,
                     forms::ControlArray<forms::Label>& days) {
  const forms::Color grey = forms::RGB(128, 128, 128);
  for (int i = 0; i < 8; ++i) {
    years[i].SetBackColor(grey);
    years[i].SetForeColor(15);
  }
  for (int i = 0; i < 24; ++i) {
    months[i].SetBackColor(grey);
    months[i].SetForeColor(15);
    months[i].SetAlignment(forms::vbCenter);
    // Labels 12 to 23 are styled but keep their captions.
    if (i < 12) months[i].SetCaption(std::to_string(i + 1));
  }
  for (int i = 0; i < 31; ++i) {
    days[i].SetCaption(std::to_string(i + 1));
    days[i].SetBackColor(grey);
    days[i].SetForeColor(15);
    days[i].SetAlignment(forms::vbCenter);
  }
}

}  // namespace prodshare
