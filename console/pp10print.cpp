/*
 * Keeps a non-owned printer pointer and a fallback canvas in one function-local static, created on
 * first use.
 */
#include "console/pp10print.h"

namespace pp10print {

namespace {
struct State {
  print::Canvas recording;
  print::Canvas* printer = nullptr;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

print::Canvas& Printer() { return S().printer ? *S().printer : S().recording; }

void SetPrinter(print::Canvas* printer) { S().printer = printer; }

}  // namespace pp10print
