#include "production/prodwords.h"

#include "platform/text/text.h"
#include "production/QZQZ.h"

namespace prodwords {

std::vector<std::string> BalanceWeights(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  std::vector<std::string> masks = QZQZ::BalanceFormats();
  masks.insert(masks.end(), extra.begin(), extra.end());
  for (const std::string& mask : masks) out.push_back(text::Format(-8888888.8888, mask));
  return out;
}

}  // namespace prodwords
