// Module plcne of the robot: the controller value codec and the address texts (both on the
// shared controller frame code), and the access procedure of the robot's stock-solution table.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "common/records/stocksolution.h"

namespace robot::plcne {

inline constexpr const char* kStockSolutionFile = "c:\\veskexe\\data\\ADD20.DAT";

// direction 0 encodes values[0..count-1] (values 1..count) into text, replacing it; any other
// direction decodes the reply in text (item j from character 8 + 8(j - 1) for width 32,
// 8 + 4(j - 1) for width 16) into them; missing digits (the failure reply "-99") give 0.
// A count outside 1..255 changes nothing.
void ConvertValues(int16_t direction, int16_t count, std::span<int32_t> values, std::string& text, int16_t width = 32);
// The same under the name the main screen uses; the fourth argument is not used.
inline void PackValues(int16_t direction, int16_t count, std::span<int32_t> values, const std::string&,
                       std::string& text, int16_t width = 32) {
  ConvertValues(direction, count, values, text, width);
}
// Four hex digits of 7168 + 2n for 0 <= n <= 8191, else empty.
void RegisterAddress(int32_t n, std::string& text);
// Four hex digits of 1024 + n for 0 <= n <= 5119, else empty.
void BitAddress(int32_t n, std::string& text);

struct State {
  records::StockSolutionRecord StockSolution;
};
State& G();
void Reset();

// Operation 0 count, 1 read, 2 write, 3 delete the file. A file of fewer than 480 records is
// first filled up to 480 blank ones. False when the file cannot be opened, read or written.
bool StockSolutionFile(int16_t operation, int16_t& record);

}  // namespace robot::plcne
