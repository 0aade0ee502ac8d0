#include "colorqc/vbdatm.h"

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace VBDATM {
namespace {

using files::RecordFile;
using files::RecordHandle;
using records::CatalogueTextRecord;

State g_state;

// The number in columns 66-70 of a record: 0 when blank or not a number.
int NumberOf(const CatalogueTextRecord& r) { return static_cast<int>(text::Val(r.Field3())); }

// Record n into the buffer, NULs of the text as blanks; the trimmed text is the result.
bool ReadText(const RecordHandle& h, long n, long count, bool endTest) {
  State& s = g_state;
  if (n < 1) return false;
  if (endTest && n > count) {
    s.CatalogueRecordBuffer.Blank(CatalogueTextRecord::kText, CatalogueTextRecord::kTextW);
    s.CatalogueTextResult = "???";
    return true;
  }
  CatalogueTextRecord r;
  if (!h.ReadOrBlank(n, r.data())) return false;
  for (size_t i = 0; i < CatalogueTextRecord::kTextW; ++i)
    if (r.bytes[i] == 0) r.bytes[i] = ' ';
  s.CatalogueRecordBuffer = r;
  s.CatalogueTextResult = text::Trim(r.Text60());
  return true;
}

bool CatalogueStep(const std::string& path, long atLeast, int16_t mode, int16_t& n) {
  State& s = g_state;
  s.CatalogueFileName = path;
  RecordHandle h = RecordFile(path, CatalogueTextRecord::kLength).Use(true, true);
  if (!h.ok()) return false;
  long count = h.Count();
  if (count < 0) return false;
  if (atLeast > 0 && count < atLeast) {
    const CatalogueTextRecord blank;
    if (!h.ExtendTo(atLeast, blank.data())) return false;
    count = atLeast;
  }
  switch (mode) {
    case 0:
      n = static_cast<int16_t>(count > 32767 ? 32767 : count);
      return true;
    case 1:
      return ReadText(h, n, count, true);
    case 2:
      return n <= 0 || h.Write(n, s.CatalogueRecordBuffer.data());
    case 3: {
      CatalogueTextRecord r;
      if (!h.ReadOrBlank(1, r.data())) return false;
      s.LanguageNumber = static_cast<int16_t>(NumberOf(r));
      n = s.LanguageNumber;
      return true;
    }
    default:
      return true;
  }
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

std::string CaptionCataloguePath(int language) {
  return g_state.CatalogueFolder + "QZKIN" + std::to_string(language) + ".QZ";
}
std::string MessageCataloguePath(int language) {
  return std::string(kMessageFolder) + "QZKIN" + std::to_string(language) + ".KIN";
}

void CaptionCatalogueText(int16_t mode, int16_t& n, int16_t& error, std::string& text) {
  error = 0;
  const int language = mode == 3 ? 1 : g_state.LanguageNumber;
  if (!CatalogueStep(CaptionCataloguePath(language), kCaptionRecords, mode, n)) {
    error = 1;
    return;
  }
  if (mode == 1) text = g_state.CatalogueTextResult;
}

void MessageCatalogueText(int16_t mode, int16_t& n, int16_t& error, std::string& text) {
  error = 0;
  if (g_state.LanguageNumber <= 0) {
    int16_t one = 1;
    LanguageSettingFile(1, one, error);
    if (error) return;
  }
  const std::string path = MessageCataloguePath(g_state.LanguageNumber);
  if (!CatalogueStep(path, 0, mode, n)) {
    error = 1;
    return;
  }
  if (mode == 0 && n == 0) files::DeleteFile(path);  // asking leaves no empty catalogue behind
  if (mode == 1) text = g_state.CatalogueTextResult;
}

void LanguageSettingFile(int16_t mode, int16_t& n, int16_t& error) {
  error = 0;
  State& s = g_state;
  s.CatalogueFileName = kLanguageSettingPath;
  RecordHandle h = RecordFile(kLanguageSettingPath, CatalogueTextRecord::kLength).Use(true, true);
  long count = h.ok() ? h.Count() : -1;
  const CatalogueTextRecord blank;
  if (count < 0 || (count < kLanguageRecords && !h.ExtendTo(kLanguageRecords, blank.data()))) {
    error = 1;
    return;
  }
  auto inRange = [](int v) { return v >= 1 && v <= 16; };
  if (mode == 1) {
    if (!ReadText(h, n, count, false)) {
      error = 1;
      return;
    }
    if (n == 1) {
      int v = NumberOf(s.CatalogueRecordBuffer);
      s.LanguageNumber = static_cast<int16_t>(inRange(v) ? v : 1);
    }
  } else if (mode == 2) {
    if (n == 1) {
      if (!inRange(s.LanguageNumber)) s.LanguageNumber = 1;
      s.CatalogueRecordBuffer = CatalogueTextRecord{};
      s.CatalogueRecordBuffer.SetField3(std::to_string(s.LanguageNumber));
    }
    if (n > 0 && !h.Write(n, s.CatalogueRecordBuffer.data())) error = 1;
  }
}

void LoadLanguage() {
  int16_t n = 0, error = 0;
  std::string t;
  CaptionCatalogueText(3, n, error, t);
}

std::string Caption(int16_t record) {
  int16_t error = 0;
  std::string t;
  CaptionCatalogueText(1, record, error, t);
  return g_state.CatalogueTextResult;
}

std::string Message(int16_t record) {
  int16_t error = 0;
  std::string t;
  MessageCatalogueText(1, record, error, t);
  return g_state.CatalogueTextResult;
}

}  // namespace VBDATM
