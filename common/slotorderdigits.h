// The slot-order digits of the hub's recipe store: characters 1-9 of a slot's order record
// give the order in which its nine versions were stored (0 free, 1 oldest); character 10 is
// not part of the order. Used by the hub and by the atlas generator that writes the store.
#pragma once
#include <cstdint>
#include <string>

namespace adppdat {

// -1: the first free position (the oldest when all are used); -2: the newest (1 when none);
// -3: renumber, then as -2; n > 0: position n becomes the newest; 0: the first free position
// (the oldest one freed when all nine are used) becomes the newest.
void SlotOrderDigits(int16_t mode, std::string& text, int16_t& result);

}  // namespace adppdat
