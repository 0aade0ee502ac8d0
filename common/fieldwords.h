// The longest words a label showing a record's field or a number can be given. Forms size the
// labels that show record fields, readings and counts from these, never from the values of the
// moment, so that no record and no reading moves a control.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace records {

// A text field of `bytes` bytes at its full length in digits (or in `letter`s).
inline std::string FullField(size_t bytes, char letter = '8') { return std::string(bytes, letter); }

// A text field at its full length in digits (or in `letter`s: 'W' for a field of capitals) and
// in Chinese characters (two bytes each in the records' code page), whichever a font shows wider.
inline std::vector<std::string> FullFieldWords(size_t bytes, char letter = '8') {
  std::vector<std::string> words = {FullField(bytes, letter)};
  std::string cjk;
  for (size_t i = 0; i < bytes / 2; ++i) cjk += "國";
  if (!cjk.empty()) words.push_back(cjk);
  return words;
}

// The widest words a number shown in `format` (text::Format's "#", "0" and ".") can take: every
// place an 8, with a minus sign unless the value is never negative ("###0.0##" -> "-8888.888").
inline std::string WidestNumber(std::string_view format, bool negative = true) {
  std::string out = negative ? "-" : "";
  for (char c : format)
    if (c == '#' || c == '0') out += '8';
    else if (c == '.') out += '.';
  return out;
}

// The widest signed 16-bit word a controller reports, shown whole.
inline constexpr std::string_view kWidestWord = "-32768";

}  // namespace records
