#include "production/recipes/screenshare.h"

#include "common/vbdat.h"
#include "platform/text/text.h"

namespace prodshare {

namespace {
Shared g_shared;
}

Shared& S() { return g_shared; }
void Reset() { g_shared = Shared{}; }

}  // namespace prodshare

namespace prodshare {

std::string CatalogueCaption(int16_t record, const std::string& fallback) {
  int16_t mode = 1, rec = record, set = 0;
  if (!vbdat::TextStoreFile(mode, rec, set)) return fallback;
  const std::string t = text::Trim(vbdat::G().TextStoreResult);
  return t.empty() ? fallback : t;
}

}  // namespace prodshare
