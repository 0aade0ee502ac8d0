// The widest balance weights the production screens size their read-outs from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "production/prodwords.h"

namespace {

TEST(ProdWords, BalanceWeightsTakeEveryDisplayMaskAtTheirPlaces) {
  // Five digits before the point, with none to four decimals.
  EXPECT_EQ(prodwords::BalanceWeights(prodwords::kReadingPlaces),
            (std::vector<std::string>{"-88888", "-88888.8", "-88888.88", "-88888.888", "-88888.8888"}));
  const std::vector<std::string> stored = prodwords::BalanceWeights(prodwords::kStoredWeightPlaces, {"####0.0"});
  // Guards the index below. The five built-in masks come first, then the one passed in, whose five
  // places are widened to seven: -8888888.8.
  ASSERT_EQ(stored.size(), 6u);
  EXPECT_EQ(stored.front(), "-8888888");
  EXPECT_EQ(stored[4], "-8888888.8888");
  EXPECT_EQ(stored.back(), "-8888888.8") << "a screen's own mask takes the stored weight's places too";
}

}  // namespace
