/*
 * Turns each balance mask, then each extra one, into its widest text, keeping only the mask's
 * decimals.
 */
#include "production/prodwords.h"

#include "production/QZQZ.h"

namespace prodwords {

std::vector<std::string> BalanceWeights(int wholePlaces, const std::vector<std::string>& extra) {
  std::vector<std::string> masks = QZQZ::BalanceFormats();
  masks.insert(masks.end(), extra.begin(), extra.end());
  std::vector<std::string> out;
  for (const std::string& mask : masks) {
    const size_t point = mask.find('.');
    const std::string decimals = point == std::string::npos ? "" : mask.substr(point);
    // With wholePlaces 5, a mask "0.00" becomes "#####.00" and one without a point becomes
    // "#####".
    out.push_back(records::WidestNumber(std::string(static_cast<size_t>(wholePlaces), '#') + decimals));
  }
  return out;
}

}  // namespace prodwords
