#include "colorqc/vbdatm.h"

#include <algorithm>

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

// A record read into the buffer, NULs of the text as blanks; the trimmed text is the result.
void Take(CatalogueTextRecord r) {
  for (size_t i = 0; i < CatalogueTextRecord::kTextW; ++i)
    if (r.bytes[i] == 0) r.bytes[i] = ' ';
  g_state.CatalogueRecordBuffer = r;
  g_state.CatalogueTextResult = text::Trim(r.Text60());
}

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
  Take(r);
  return true;
}

// The catalogue at `path` open, brought up to `atLeast` records first; `count` gets its
// records. A failed handle when a step of that failed.
RecordHandle OpenCatalogue(const std::string& path, long atLeast, long& count) {
  g_state.CatalogueFileName = path;
  RecordHandle h = RecordFile(path, CatalogueTextRecord::kLength).Use(true, true);
  count = h.ok() ? h.Count() : -1;
  if (count < 0) return RecordHandle();
  if (atLeast > 0 && count < atLeast) {
    const CatalogueTextRecord blank;
    if (!h.ExtendTo(atLeast, blank.data())) return RecordHandle();
    count = atLeast;
  }
  return h;
}

// One step of a catalogue call on the catalogue open (`count` records).
bool Step(RecordHandle& h, long count, int16_t mode, int16_t& n) {
  State& s = g_state;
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

bool CatalogueStep(const std::string& path, long atLeast, int16_t mode, int16_t& n) {
  long count = 0;
  RecordHandle h = OpenCatalogue(path, atLeast, count);
  return h.ok() && Step(h, count, mode, n);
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

std::vector<std::string> Captions(int16_t first, int16_t count) {
  State& s = g_state;
  // LoadLanguage's step on catalogue 1, whose handle serves the captions too when they come
  // from it.
  long records = 0;
  RecordHandle h = OpenCatalogue(CaptionCataloguePath(1), kCaptionRecords, records);
  int16_t language = 0;
  if (h.ok()) Step(h, records, 3, language);
  if (!h.ok() || s.LanguageNumber != 1) h = OpenCatalogue(CaptionCataloguePath(s.LanguageNumber), kCaptionRecords, records);
  // The records the catalogue holds, in one read.
  std::string bytes;
  const long held = std::clamp<long>(records - first + 1, 0, count);
  if (h.ok() && (first < 1 || !h.ReadRange(first, held, bytes))) bytes.clear();
  std::vector<std::string> out;
  for (int16_t i = 0; i < count; ++i) {
    CatalogueTextRecord r;
    if (h.ok() && r.TakeFrom(bytes, i + 1)) {
      Take(r);
    } else if (h.ok()) {
      ReadText(h, first + i, records, true);
    }
    out.push_back(s.CatalogueTextResult);
  }
  return out;
}

std::string Message(int16_t record) {
  int16_t error = 0;
  std::string t;
  MessageCatalogueText(1, record, error, t);
  return g_state.CatalogueTextResult;
}

}  // namespace VBDATM
