/*
 * Reads captions and keeps window positions through the shared record buffers of vbdat and
 * adppdat, so each call replaces what those buffers held.
 */
#include "hub/hubdialogs.h"

#include "common/vbdat.h"
#include "hub/adppdat.h"
#include "platform/text/text.h"

namespace hubdlg {

std::string CatalogText(int16_t record) {
  int16_t mode = 1, rec = record, set = 0;
  if (!vbdat::TextStoreFile(mode, rec, set)) return "";
  return vbdat::G().TextStoreResult;
}

double Elapsed(double now, double start) { return text::ElapsedSince(start, now); }

bool ReadWindowPosition(int16_t record, int& left, int& top) {
  int16_t r = record;
  if (!adppdat::NumberedSettingFile(1, r, 77)) return false;
  std::string t = adppdat::G().CurrentNumberedSetting.Text20();
  left = static_cast<int>(text::Val(text::Mid(t, 1, 5)));
  top = static_cast<int>(text::Val(text::Mid(t, 6, 5)));
  return true;
}

// Left 120 and top 45 are stored as "0012000045"; each number must fit five columns, because
// ReadWindowPosition cuts the text there.
void WriteWindowPosition(int16_t record, int left, int top) {
  int16_t r = record;
  adppdat::G().CurrentNumberedSetting.SetText20(text::Format(left, "00000") + text::Format(top, "00000"));
  adppdat::NumberedSettingFile(2, r, 77);
}

}  // namespace hubdlg
