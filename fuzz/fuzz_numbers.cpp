// Val and Format: any text read as a number, any mask applied to any value (the first eight
// bytes give the value, the rest split into the text and the mask at the first NUL).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double v = 0;
  if (size >= 8) {
    std::memcpy(&v, data, 8);
    data += 8;
    size -= 8;
  }
  std::string rest(reinterpret_cast<const char*>(data), size);
  size_t cut = rest.find('\0');
  std::string number = rest.substr(0, cut);
  std::string mask = cut == std::string::npos ? std::string("0.00") : rest.substr(cut + 1);
  if (mask.size() > 64) mask.resize(64);  // masks of the programs are short
  double parsed = text::Val(number);
  (void)text::Format(v, mask);
  (void)text::Format(parsed, mask);
  (void)text::CInt(parsed);
  (void)text::CLng(v);
  (void)text::Str(parsed);
  std::string utf8 = text::FromCp950(number);
  (void)text::ToCp950(utf8);
  (void)text::Trim(utf8);
  return 0;
}
