// The line speed a program set on the slave side of a pseudo-terminal, read through the
// master (Linux keeps one set of line settings for both sides). Kept apart because
// <asm/termbits.h> clashes with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace balancesim::detail {

int LineSpeed(int fd) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return 0;
  return static_cast<int>(t.c_ospeed);
}

bool TwoStopBits(int fd) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  return (t.c_cflag & CSTOPB) != 0;
}

}  // namespace balancesim::detail
