#include "colorqc/qcshared.h"

namespace colorqc {
namespace {
Shared g_shared;
}
Shared& G() { return g_shared; }
void ResetShared() { g_shared = Shared{}; }
std::vector<std::string> FullFieldWords(size_t bytes) {
  std::string cjk;
  for (size_t i = 0; i < bytes / 2; ++i) cjk += "國";
  std::vector<std::string> words = {std::string(bytes, '8')};
  if (!cjk.empty()) words.push_back(cjk);
  return words;
}

}  // namespace colorqc
