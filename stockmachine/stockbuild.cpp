/*
 * Holds the program-wide build choice and maps it to one of two constant profiles, kelvb until Set
 * is called.
 */
#include "stockmachine/stockbuild.h"

namespace stockbuild {

namespace {
constexpr Profile kKelvb{"kelvb", 20000, false, 184, 8, 1, true, true, 7012, 0.5, 0.5, true, true, 9, true, true};
constexpr Profile kKelv{"kelv", 12000, true, 180, 14, 3, false, false, 7004, 3.0, 1.5, false, false, 5, false, false};
Build g_build = Build::kelvb;
}  // namespace

// A reference kept across Set still shows the earlier build's values.
const Profile& P() { return g_build == Build::kelv ? kKelv : kKelvb; }
Build Current() { return g_build; }
void Set(Build b) { g_build = b; }

}  // namespace stockbuild
