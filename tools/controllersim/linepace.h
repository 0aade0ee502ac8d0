// Line speed of a simulated serial line: how long one character takes on the wire.
//
// A character is a start bit, the data bits, a parity bit unless the parity is none, and the
// stop bits: 10 bits for 7E1 and 8N1, 11 for 8E1 and 7E2. The simulators release each reply
// character one character time after the one before, so that a program meets the wire time of
// its line. A pseudo-terminal keeps the baud that the program opened its port with but not the
// data bits, parity and stop bits (it always reports 8N1), so the framing comes from the
// simulator's own settings and the baud from the line as opened.
//
// The receiving port hands characters over as a serial port with a receive FIFO does: in
// groups of its trigger level (8), the last characters of a burst at their own time (a real
// port waits a few character times more for those; the model does not, so that no reply takes
// longer than its wire time).
#pragma once

#include <termios.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace linepace {

struct Framing {
  int baud = 19200;  // used while the line reports no baud of its own
  char parity = 'E';
  int dataBits = 7;
  int stopBits = 1;
};

inline double CharSeconds(int baud, char parity, int dataBits, int stopBits) {
  if (baud <= 0) return 0;
  const bool parityBit = !(parity == 'N' || parity == 'n');
  const int bits = 1 + dataBits + (parityBit ? 1 : 0) + (stopBits >= 2 ? 2 : 1);
  return static_cast<double>(bits) / baud;
}

inline double CharSeconds(const Framing& f) { return CharSeconds(f.baud, f.parity, f.dataBits, f.stopBits); }

// "19200,E,7,1" (the stop bits may be left out: one). False when the text does not parse;
// `out` is then left as it was.
inline bool ParseFraming(std::string_view text, Framing& out) {
  std::string parts[4];
  int k = 0;
  for (char c : text) {
    if (c == ',') {
      if (++k > 3) return false;
    } else if (c != ' ') {
      parts[k] += c;
    }
  }
  if (k < 2 || parts[1].size() != 1) return false;
  Framing f;
  f.baud = std::atoi(parts[0].c_str());
  f.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
  f.dataBits = std::atoi(parts[2].c_str());
  f.stopBits = k == 3 ? static_cast<int>(std::atof(parts[3].c_str()) + 0.5) : 1;
  if (f.baud <= 0 || f.dataBits < 5 || f.dataBits > 8 || f.stopBits < 1 ||
      std::string_view("NEOMS").find(f.parity) == std::string_view::npos)
    return false;
  out = f;
  return true;
}

// The baud a terminal's settings name; 0 for none or one this table does not know.
inline int BaudOf(speed_t s) {
  switch (s) {
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

// Character time of the line on terminal `fd` (either side of a pseudo-terminal): its baud
// as opened, with the framing's bits; the framing's own baud when the line names none.
inline double CharSecondsOfLine(int fd, const Framing& f) {
  Framing line = f;
  termios t{};
  if (fd >= 0 && tcgetattr(fd, &t) == 0) {
    const int baud = BaudOf(cfgetospeed(&t));
    if (baud > 0) line.baud = baud;
  }
  return CharSeconds(line);
}

// Characters of the receive FIFO's trigger level.
inline constexpr size_t kReceiveGroup = 8;

// Of a burst of `total` characters whose first `due` have crossed the wire, how many the port
// has handed over: whole groups, and the rest once the burst is complete.
inline size_t HandedOver(size_t due, size_t total) {
  if (due >= total) return total;
  return due - due % kReceiveGroup;
}

// The character count at which the port hands over next, `taken` having been handed over.
inline size_t NextHandOver(size_t taken, size_t total) {
  const size_t next = (taken / kReceiveGroup + 1) * kReceiveGroup;
  return next < total ? next : total;
}

// Whether the simulator programs pace their lines when no switch says: on, unless the
// environment's DYELAB_SIM_PACING is "off" (as the test suite sets it).
inline bool PacingByDefault() {
  const char* v = std::getenv("DYELAB_SIM_PACING");
  return !(v && std::string_view(v) == "off");
}

}  // namespace linepace
