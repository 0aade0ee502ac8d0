// Controller replies as they come off the line: the status test, the item decoder at both
// widths and the bit text of a byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/controllerframe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int16_t items = static_cast<int16_t>(data[0]);
  const int16_t width = (data[1] & 1) ? 16 : 32;
  std::string reply(reinterpret_cast<const char*>(data + 2), size - 2);
  (void)controllerframe::ReplyAccepted(reply);
  (void)controllerframe::Checksum(reply);
  std::array<int32_t, 300> table{};
  std::string text;
  std::string in = reply;
  controllerframe::KPLCss(1, items, table, text, in, width);
  // Re-encoding what was decoded must stay inside the buffer too.
  std::string out;
  controllerframe::KPLCss(0, items, table, text, out, width);
  std::string bits = reply.substr(0, 8);
  int32_t n = 0;
  controllerframe::sw888(1, bits, n);
  std::string hi, lo;
  controllerframe::hexpp(n, hi, lo);
  return 0;
}
