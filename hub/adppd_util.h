// Small helpers of the main screen's handlers: values of texts, settings reads, text fields.
#pragma once
#include <cstdint>
#include <string>

#include "common/vbdat.h"
#include "hub/adppdat.h"
#include "platform/text/text.h"

namespace adppd_util {

// Value of a text as a Single: its leading decimal number, 0 when there is none.
inline float Val(const std::string& s) { return static_cast<float>(text::Val(s)); }

// A Single as the text it converts to, without a leading blank.
inline std::string SingleText(float v) { return text::Trim(text::StrSingle(v)); }

// Reads text record `record` of `set` (0 = the current set) into CurrentMessage.
inline bool ReadText(int16_t record, int16_t set) {
  int16_t m = 1, r = record, s = set;
  return vbdat::TextStoreFile(m, r, s);
}

// Messages of the road's failures (text set 2 of the hub).
inline constexpr int16_t kSaveFailedText = 2301;
inline constexpr int16_t kMeterFailedText = 2302;
inline constexpr int16_t kShareRefusedText = 2303;
inline constexpr int16_t kSingleSendRefusedText = 2304;

// The trimmed text of record `record` of the caption set; `fallback` when it is blank or
// cannot be read, so that a failure is never shown as an empty box.
inline std::string CatalogueText(int16_t record, const std::string& fallback) {
  vbdat::State& tv = vbdat::G();
  const auto kept = tv.CurrentMessage;
  const std::string keptResult = tv.TextStoreResult;
  std::string t;
  if (ReadText(record, 0)) t = text::Trim(tv.CurrentMessage.Text80());
  tv.CurrentMessage = kept;
  tv.TextStoreResult = keptResult;
  return t.empty() ? fallback : t;
}

// Numbered setting QZ44 record n; the record buffer's text (the previous one when unreadable).
inline std::string NumberedSetting(int16_t n) {
  adppdat::NumberedSettingFile(1, n, 44);
  return adppdat::G().CurrentNumberedSetting.Text20();
}

// The amount text of the store: "0000.00000", cut to the field's ten characters.
inline std::string AmountText(double v) { return text::Left(text::Format(v, "0000.00000"), 10); }
// The same for the value of a box's text (read as the double the text gives).
inline std::string AmountOf(const std::string& boxText) { return AmountText(text::Val(boxText)); }

}  // namespace adppd_util
