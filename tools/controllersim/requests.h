// What a program wrote to a simulated controller, read back from the request frames the
// simulator kept: the items of the "61" write frames at one register.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/controllerframe.h"

namespace controllersim {

// Items of every "61" frame written at register reg, in order. Items are `width` bytes (4: 32-bit
// items, 2: 16-bit items), each sent low byte first as two hex digits a byte.
inline std::vector<std::vector<int32_t>> WrittenItems(const std::vector<std::string>& requests, int reg,
                                                      int width = 4) {
  std::vector<std::vector<int32_t>> out;
  std::string address;
  controllerframe::plcDDD(reg, address);
  const size_t digits = static_cast<size_t>(2 * width);
  for (const std::string& f : requests) {
    if (f.size() < 14 || f.substr(3, 2) != "61" || f.substr(5, 4) != address) continue;
    const std::string data = f.substr(11, f.size() - 14);
    std::vector<int32_t> items;
    for (size_t i = 0; i + digits <= data.size(); i += digits) {
      uint32_t v = 0;
      for (int b = width - 1; b >= 0; --b)
        v = v * 256 + static_cast<uint32_t>(std::stoul(data.substr(i + 2 * static_cast<size_t>(b), 2), nullptr, 16));
      items.push_back(static_cast<int32_t>(v));
    }
    out.push_back(items);
  }
  return out;
}

}  // namespace controllersim
