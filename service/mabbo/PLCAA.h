// Module PLCAA of the calibration tool mabbo: its controller frames, one 32-bit value each.
#pragma once
#include <cstdint>
#include <string>

namespace PLCAA {

// One request in `frame` (station "00", byte count "04", one value least significant byte
// first), or an empty frame when the command or address is not valid: "51"/"61" need a
// register 1..8191, "70"/"71" a bit 1..5119.
void BuildFrame(std::string& station, const std::string& command, int16_t address, int32_t value, std::string& frame);

// Output n (1..168): byte (n + 7) / 8 and mask 2^(8 - position), position 1 the high bit.
// False outside 1..168.
bool OutputBits(int n, int& byteNumber, int& mask);

}  // namespace PLCAA
