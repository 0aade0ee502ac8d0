/*
 * Keeps the storing order of nine positions as digits in a text, where a higher digit means stored
 * later. One scan finds the lowest, the highest and the first free position, and the mode then
 * picks one of them or makes a position the newest, with renumber closing the gaps.
 */
#include "common/slotorderdigits.h"

namespace adppdat {

void SlotOrderDigits(int16_t mode, std::string& text, int16_t& result) {
  if (text.size() < 10) text.resize(10, '0');
  auto d = [&](const std::string& t, int i) {
    char c = t[static_cast<size_t>(i - 1)];
    return c >= '0' && c <= '9' ? c - '0' : 0;
  };
  // Repeatedly takes the lowest digit left, the leftmost on a tie, and gives it the next number
  // from 1, so "305" becomes "102"; character 10 and what follows are kept.
  auto renumber = [&]() {
    std::string old = text;
    std::string fresh = "000000000";
    fresh += text[9];
    fresh += text.substr(10);
    for (int k = 1;; ++k) {
      int pos = 0, low = 0;
      for (int i = 1; i <= 9; ++i) {
        int v = d(old, i);
        if (v > 0 && (pos == 0 || v < low)) { pos = i; low = v; }
      }
      if (pos == 0) break;
      fresh[static_cast<size_t>(pos - 1)] = static_cast<char>('0' + k);
      old[static_cast<size_t>(pos - 1)] = '0';
    }
    text = fresh;
  };
  if (mode == -3) renumber();
  int used = 0, firstUnused = 0, oldest = 0, oldestDigit = 0, newest = 0, newestDigit = 0;
  for (int i = 1; i <= 9; ++i) {
    int v = d(text, i);
    if (v > 0) {
      ++used;
      if (oldest == 0 || v < oldestDigit) { oldest = i; oldestDigit = v; }
      if (newest == 0 || v > newestDigit) { newest = i; newestDigit = v; }
    } else if (firstUnused == 0) {
      firstUnused = i;
    }
  }
  switch (mode) {
    case -1:
      result = static_cast<int16_t>(firstUnused != 0 ? firstUnused : oldest);
      break;
    case -2:
    case -3:
      result = static_cast<int16_t>(newest != 0 ? newest : 1);
      break;
    case 0:
      if (used + 1 > 9) {
        // With "123456789" position 1 is freed, the rest become "012345678", and writing 9 gives
        // "912345678".
        text[static_cast<size_t>(oldest - 1)] = '0';
        renumber();
        text[static_cast<size_t>(oldest - 1)] = '9';
        result = static_cast<int16_t>(oldest);
      } else {
        text[static_cast<size_t>(firstUnused - 1)] = static_cast<char>('0' + used + 1);
        result = static_cast<int16_t>(firstUnused);
      }
      break;
    default:
      if (mode >= 1 && mode <= 9) {
        // A position already in use is not counted twice: mode 1 on "213" gives "013", then "012",
        // then "312".
        if (d(text, mode) > 0) {
          text[static_cast<size_t>(mode - 1)] = '0';
          --used;
        }
        ++used;
        renumber();
        text[static_cast<size_t>(mode - 1)] = static_cast<char>('0' + used);
        result = mode;
      }
      break;
  }
}

}  // namespace adppdat
