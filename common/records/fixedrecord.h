// Base of the fixed-length record formats: a byte array as it lies in the file, with
// field access by 1-based byte position. Text fields are CP950 on disk and UTF-8 here;
// binary fields are little-endian.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace records {

template <size_t N>
struct FixedRecord {
  static constexpr size_t kLength = N;
  std::array<uint8_t, N> bytes{};

  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }

  // Text field (UTF-8, trailing blanks as the field holds them).
  std::string Text(size_t pos, size_t width) const { return text::GetField(bytes.data(), pos, width); }
  // Writes UTF-8 text into the field: cut at the width without splitting a double-byte
  // character, padded with blanks.
  void SetText(size_t pos, size_t width, std::string_view v) { text::PutField(bytes.data(), pos, width, v); }
  // Raw bytes of a field, for byte-exact comparisons.
  std::string Raw(size_t pos, size_t width) const {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + pos - 1, width);
  }
  void SetRaw(size_t pos, size_t width, std::string_view raw, char pad = ' ') {
    for (size_t i = 0; i < width; ++i) bytes[pos - 1 + i] = static_cast<uint8_t>(i < raw.size() ? raw[i] : pad);
  }
  void Fill(size_t pos, size_t width, uint8_t b) { std::memset(bytes.data() + pos - 1, b, width); }
  void Blank(size_t pos, size_t width) { Fill(pos, width, ' '); }

  int16_t I16(size_t pos) const { return text::GetI16(bytes.data(), pos); }
  void SetI16(size_t pos, int16_t v) { text::PutI16(bytes.data(), pos, v); }
  int32_t I32(size_t pos) const { return text::GetI32(bytes.data(), pos); }
  void SetI32(size_t pos, int32_t v) { text::PutI32(bytes.data(), pos, v); }
  float F32(size_t pos) const { return text::GetF32(bytes.data(), pos); }
  void SetF32(size_t pos, float v) { text::PutF32(bytes.data(), pos, v); }

  // Record n (from 1) of `run`, records one after another as a range read brings them; false,
  // the record untouched, when the run does not hold it whole.
  bool TakeFrom(std::string_view run, long n) {
    if (n < 1 || static_cast<size_t>(n) * N > run.size()) return false;
    std::memcpy(bytes.data(), run.data() + static_cast<size_t>(n - 1) * N, N);
    return true;
  }

  void SetCrLf() { bytes[N - 2] = '\r'; bytes[N - 1] = '\n'; }
  bool operator==(const FixedRecord&) const = default;
};

}  // namespace records
