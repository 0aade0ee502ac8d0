/*
 * Refuses non-positive sizes before touching the printer; any orientation other than 2 becomes
 * portrait.
 */
#include "hub/list77.h"

#include "platform/print/print.h"

namespace list77 {

bool SetPaper(int32_t orientation, int16_t length, int16_t width) {
  if (length <= 0 || width <= 0) return false;
  print::Printer().SetPaper(orientation == 2 ? 2 : 1, length, width);
  return true;
}

}  // namespace list77
