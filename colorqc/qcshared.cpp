/*
 * Holds the one shared state; a reset restores its defaults.
 */
#include "colorqc/qcshared.h"

namespace colorqc {
namespace {
Shared g_shared;
}
Shared& G() { return g_shared; }
void ResetShared() { g_shared = Shared{}; }
}  // namespace colorqc
