#include "common/vbdat.h"

#include "platform/files/files.h"

namespace vbdat {
namespace {

using files::RecordFile;
using files::RecordHandle;

using files::Clip16;

State g_state;

// Byte index (0-based) where a double-byte character that starts before `limit` would be
// split by cutting the bytes at `limit`; -1 when the cut splits nothing.
int SplitLead(const uint8_t* b, int limit) {
  int i = 0;
  while (i < limit) {
    if (b[i] >= 0x81 && b[i] <= 0xFE) {
      if (i + 1 >= limit) return i;
      i += 2;
    } else {
      ++i;
    }
  }
  return -1;
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

std::string TextStorePath(int set) { return g_state.TextStoreFolder + "adccm" + std::to_string(set) + ".qz"; }
std::string CataloguePath(int language) { return g_state.CatalogueFolder + "QZKIN" + std::to_string(language) + ".QZ"; }

bool TextStoreFile(int16_t& mode, int16_t& record, int16_t& set) {
  State& s = g_state;
  if (s.TextStoreSet == 0) s.TextStoreSet = 2;
  if (set == 0) set = s.TextStoreSet;
  // Records: the file length over the record length, to the nearest whole number.
  // A random-access open: made empty when missing, failing when its folder is missing.
  RecordHandle f = RecordFile(TextStorePath(set), records::MessageRecord::kLength).Use(true, true);
  long count = f.Count();
  if (count < 0) return false;
  const records::MessageRecord blank;  // 80 blanks, number 0
  if (count < 1200) {
    if (!f.ExtendTo(1200, blank.data())) return false;
    count = 1200;
  }
  if (mode == 0) {
    record = Clip16(count);
  } else if (mode == 1) {
    records::MessageRecord r;
    if (record >= 1 && record <= count) {
      if (!f.Read(record, r.data())) return false;
    } else if (record < 1) {
      return false;  // bad record number
    }
    // Characters 71-80 never reach a caption; a double-byte character cut at 70 goes too.
    r.Blank(71, 10);
    int lead = SplitLead(r.data(), 70);
    if (lead >= 0) r.bytes[lead] = ' ';
    s.CurrentMessage = r;
    s.TextStoreResult = text::Trim(r.Text(1, 70));
  } else if (mode == 2 && record > 0) {
    for (size_t i = 0; i < 80; ++i)
      if (s.CurrentMessage.bytes[i] == 0) s.CurrentMessage.bytes[i] = ' ';
    if (!f.Write(record, s.CurrentMessage.data(), blank.data())) return false;
  }
  return true;
}

bool CatalogueTextFile(int16_t& mode, int16_t& record, int16_t& language) {
  State& s = g_state;
  RecordHandle f = RecordFile(CataloguePath(language), records::CatalogueTextRecord::kLength).Use(true, true);
  long count = f.Count();
  if (count < 0) return false;
  if (mode == 0) {
    record = Clip16(count);
  } else if (mode == 1) {
    if (record < 1) return false;
    records::CatalogueTextRecord r;
    if (record <= count && !f.ReadOrBlank(record, r.data())) return false;
    for (size_t i = 0; i < 60; ++i)
      if (r.bytes[i] == 0) r.bytes[i] = ' ';
    s.CurrentCatalogueText = r;
  }
  return true;
}

}  // namespace vbdat
