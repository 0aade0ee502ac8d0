/*
 * Builds request frames through controllerframe, leaving the frame empty for a bad command or
 * address, and finds the byte and mask of an output bit.
 */
#include "service/mabbo/PLCAA.h"

#include <span>

#include "common/controllerframe.h"

namespace PLCAA {

void BuildFrame(std::string& station, const std::string& command, int16_t address, int32_t value, std::string& frame) {
  station = "00";
  frame.clear();
  if (address <= 0) return;
  if (command == "51" || command == "61") {
    if (address >= 8192) return;
    std::string data;
    // Only "61" carries a value; "51" goes out with empty data.
    if (command == "61") {
      int32_t table[1] = {value};
      controllerframe::KPLCss(0, 1, std::span<int32_t>(table), "", data, 32);
    }
    frame = controllerframe::BuildRequest(command, address, 1, data, 32);
  } else if (command == "70" || command == "71") {
    if (address >= 5120) return;
    frame = controllerframe::BuildRequest(command, address, 0, "", 32);
  }
}

bool OutputBits(int n, int& byteNumber, int& mask) {
  if (n < 1 || n > 168) return false;
  byteNumber = (n + 7) / 8;
  // Output 10 lies in byte 2 at position 2, so its mask is 1 << 6, or 64.
  const int position = (n - 1) % 8 + 1;
  mask = 1 << (8 - position);
  return true;
}

}  // namespace PLCAA
